#pragma once

// The effect panels, the effect strip and the mixer under their own names. Their
// controls are not built yet: each panel is a transparent component at its place
// in the layout that keeps the callbacks the editor hands it and answers
// refresh(); the mixer is a hidden component. They are replaced one by one.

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

class QuorvelFxPanel : public QuorvelLanePanel
{
public:
    using QuorvelLanePanel::QuorvelLanePanel;
    std::function<void()> onClose;
};

class QuorvelFxStrip : public juce::Component
{
public:
    explicit QuorvelFxStrip (QuorvelAudioProcessor& p) : processor (p) { setInterceptsMouseClicks (false, false); }

    void refresh() {}

    QuorvelAudioProcessor& processor;
    std::function<int()> channel;
    std::function<juce::Image()> artwork;
    std::function<juce::Point<int>()> canvasOrigin;
    std::function<void (int)> onToggle, onOpen;
    int selectedEffect = -1;
    int cachedEffectBits = -1;
};

class QuorvelMixer : public juce::Component
{
public:
    /** The callbacks through which the mixer drives the rows. */
    struct Bridge
    {
        std::function<void (int)> selectRow;
    };

    explicit QuorvelMixer (Bridge b) : bridge (std::move (b)) { setWantsKeyboardFocus (false); }

    Bridge bridge;
};
