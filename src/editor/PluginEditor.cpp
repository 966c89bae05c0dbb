#include "editor/PluginEditor.h"

namespace
{
// The window keeps the 1752 x 898 design canvas's proportions at half size.
constexpr int designWidth = 1752;
constexpr int designHeight = 898;
} // namespace

QuorvelAudioProcessorEditor::QuorvelAudioProcessorEditor (QuorvelAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    setSize (designWidth / 2, designHeight / 2);
    startTimerHz (30);
}

QuorvelAudioProcessorEditor::~QuorvelAudioProcessorEditor()
{
    stopTimer();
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
