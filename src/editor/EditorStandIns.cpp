#include "editor/PluginEditor.h"

// Entry points of the window's later parts: the waveform strips and their mouse
// gestures and keys, the mascots in motion, the overlays, export and drag-out,
// the groove and pack dialogs, the pack scope, the step editor, the mixer and
// the waveform edit history. Until each is built it is a stand-in here that
// does nothing (and reports nothing done), so every control that calls it is
// already wired.

void QuorvelAudioProcessorEditor::mouseMove (const juce::MouseEvent&) {}
void QuorvelAudioProcessorEditor::mouseDown (const juce::MouseEvent&) {}
void QuorvelAudioProcessorEditor::mouseDrag (const juce::MouseEvent&) {}
void QuorvelAudioProcessorEditor::mouseUp (const juce::MouseEvent&) {}
void QuorvelAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent&) {}
void QuorvelAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

bool QuorvelAudioProcessorEditor::keyPressed (const juce::KeyPress&, juce::Component*)
{
    return false;
}

void QuorvelAudioProcessorEditor::paintMascots (juce::Graphics&)
{
    // At rest the figures painted into the artwork show; nothing moves yet.
}

void QuorvelAudioProcessorEditor::paintWaveformStrip (juce::Graphics&, int, float) {}

void QuorvelAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (notice.isVisible() || ! logoImage.isValid())
        return;
    const EditorCanvas canvas (getWidth(), getHeight());
    g.setOrigin (canvas.integerOrigin());
    const float s = canvas.scale;
    g.drawImage (logoImage, juce::Rectangle<float> (2.0f, 2.0f, (float) logoImage.getWidth(),
                                                    (float) logoImage.getHeight()) * s,
                 juce::RectanglePlacement::stretchToFit);
}

void QuorvelAudioProcessorEditor::toggleMixer() {}
void QuorvelAudioProcessorEditor::stepHistory (int, bool) {}
void QuorvelAudioProcessorEditor::commitTrim (float, float) {}
void QuorvelAudioProcessorEditor::performWaveEdit (int) {}
bool QuorvelAudioProcessorEditor::flipChannel (int)
{
    return false;
}
