#include "editor/PluginEditor.h"

QuorvelAudioProcessorEditor::QuorvelAudioProcessorEditor (QuorvelAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    addChildComponent (notice);
    notice.setAlwaysOnTop (true);

    // The design canvas is letterboxed inside whatever size the window has.
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setSize (startWidth, startHeight);

    startTimerHz (editorTimerHz);
}

QuorvelAudioProcessorEditor::~QuorvelAudioProcessorEditor()
{
    stopTimer();
}

void QuorvelAudioProcessorEditor::resized()
{
    notice.setBounds (getLocalBounds());
}

void QuorvelAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15171c));
    g.setColour (juce::Colour (0xffe8e2d0));
    g.setFont (28.0f);
    g.drawText ("LUMBRANT", getLocalBounds().removeFromTop (getHeight() / 2), juce::Justification::centredBottom);
    g.setFont (14.0f);
    g.drawText (processor.hostPlaying.load() ? "PLAYING" : "STOPPED",
                getLocalBounds().removeFromBottom (getHeight() / 2), juce::Justification::centredTop);
}

void QuorvelAudioProcessorEditor::timerCallback()
{
    ++polls;
    const int generation = processor.generationCounter.load (std::memory_order_relaxed);
    if (generation != shownGeneration)
    {
        shownGeneration = generation;
        repaint();
    }
}
