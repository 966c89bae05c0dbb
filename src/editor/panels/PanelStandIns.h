#pragma once

// The effect panels not built yet, under their own names: each is a transparent
// component at its place in the layout that keeps the callbacks the editor hands
// it and answers refresh(). They are replaced one by one.

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A panel that edits the selected lane's record. */
class QuorvelLanePanel : public juce::Component
{
public:
    QuorvelLanePanel (QuorvelAudioProcessor& p, std::function<int()> channel, std::function<juce::String()> name)
        : processor (p), currentChannel (std::move (channel)), currentChannelName (std::move (name))
    {
        setInterceptsMouseClicks (false, false);
    }

    /** Re-reads the selected lane's record. */
    void refresh() {}

    QuorvelAudioProcessor& processor;
    std::function<int()> currentChannel;
    std::function<juce::String()> currentChannelName;
};

class QuorvelEqPanel : public QuorvelLanePanel
{
    using QuorvelLanePanel::QuorvelLanePanel;
};

class QuorvelTransientPanel : public QuorvelLanePanel
{
    using QuorvelLanePanel::QuorvelLanePanel;
};

class QuorvelPumpPanel : public QuorvelLanePanel
{
    using QuorvelLanePanel::QuorvelLanePanel;
};
