#pragma once

// The equaliser panel of the selected lane: the eight bands of one of five sets
// (stereo, left, right, mid, side) edited through knobs, band tiles, a type menu
// and draggable nodes on a graph that shows the response the lane really applies
// over a live spectrum of the lane's output.
//
// The panel keeps a copy of the shown set's bands and sends every change at once,
// band by band; each refresh re-reads the processor, so changes from elsewhere
// (state restore, RESET) show up. A change is sent only to the lane the copy was
// read from, and during a gesture (a node press to its release, a knob drag) only
// to the lane noted at its start: a lane that changed meanwhile gets nothing and
// the next refresh reads the new one whole.
//
// EqPanel.cpp holds the controls and the data flow, EqGraph.cpp the graph, its
// gestures and the spectrum.
//
// Threads: message thread only. Every processor call locks inside the
// processor; the panel keeps no reference to processor data.

#include "editor/panels/EqBandColumn.h"
#include "editor/panels/EqGraphCurves.h"
#include "editor/panels/LaneGuard.h"
#include "editor/panels/PanelLooks.h"
#include "editor/widgets/CaptionFit.h"
#include "effects/Equaliser.h"
#include "processor/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class QuorvelEqPanel : public juce::Component
{
public:
    QuorvelEqPanel (QuorvelAudioProcessor& p, std::function<int()> channel, std::function<juce::String()> channelName);
    ~QuorvelEqPanel() override;

    /** Updates the spectrum, then re-reads the lane's equaliser into the controls. */
    void refresh();

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** Where band i's node is drawn in `area`. */
    juce::Point<float> nodeCentre (int band, juce::Rectangle<float> area) const;
    /** The band whose node is nearest to p and closer than 14 pixels (the lower
        band on a tie), or -1. */
    int hitNode (juce::Point<float> p) const;
    void drawSpectrum (juce::Graphics& g, juce::Rectangle<float> area, double sampleRate);
    /** Reads the lane's latest output into the smoothed spectrum; only while the
        panel is showing with FFT on. */
    void updateSpectrum();

    /** The rate every curve is drawn at: the processor's shared rate, at least 8000 Hz. */
    double curveSampleRate() const;
    /** The summed response in dB of `sections` at f. */
    static double responseDb (const QuorvelEq::Sections& sections, double f, double sampleRate) noexcept;

    static juce::String setLabel (int set);
    static juce::String typeLabel (int type);
    static juce::String frequencyText (float hz);
    static juce::String gainText (float db);

    QuorvelAudioProcessor& processor;
    std::function<int()> currentChannel;
    std::function<juce::String()> currentChannelName;

    QuorvelEq::BandSet bands = QuorvelEq::defaultBandSet();
    int selectedBand = 3;
    int lastLane = -1;
    bool dragging = false;
    bool eqOnShown = false;
    bool syncing = false;
    juce::Rectangle<float> graphArea;
    juce::Rectangle<int> infoArea;
    std::array<juce::Rectangle<int>, 4> captionAreas {};

    QuorvelPowerButton powerButton { "ON" };
    juce::TextButton resetButton { "RESET" };
    QuorvelCrispKnobLook knobLook;
    juce::Slider freqKnob, gainKnob, qKnob;
    juce::ComboBox steepnessBox, scaleBox;
    juce::Slider outputKnob;
    juce::TextButton adaptiveButton { "A-Q" }, fftButton { "FFT" };
    float outputDb = 0.0f;
    bool adaptiveQ = false;
    bool showSpectrum = true;
    float dragStartY = 0.0f, dragStartQ = 1.0f;
    std::array<std::unique_ptr<QuorvelEqBandColumn>, QuorvelEq::bandCount> tiles;
    float scale = 15.0f;
    std::array<juce::TextButton, QuorvelEq::setCount> setButtons;
    int currentSet = 0;
    std::array<bool, QuorvelEq::setCount> inUse {};
    juce::dsp::FFT fft { 11 };
    std::array<float, 1024> spectrum {};

    // The gesture under way: a node press to its release or a knob drag.
    QuorvelLaneGuard guard;

    // The captions the last paint drew: "title", "info" and each knob's
    // "<NAME>.caption" and "<NAME>.value".
    QuorvelCaption::Painted painted;

private:
    QuorvelSkin::PanelBackdrop backdrop;
    /** The lane a change may be sent to, or -1 (and `lastLane` -1) when the
        selected lane is not the one the copy came from. */
    int sendLane();
    void beginGesture();
    void endGesture();
    void switchOn (int lane);
    void push (int band, int lane);
    void syncKnobs();
    void fromKnobs (int knob);
    void fromOptions();
    void fromBoxes();
    void pickType (int entry);
    /** Moves a cut of the selected band into its range, switches on and sends it. */
    void sendCut (int lane);
    void selectSet (int set);
    void setupKnob (juce::Slider& knob, juce::Colour colour, const juce::String& tooltip);
    void toggleBand (int band, bool on);

    // Graph helpers, in EqGraph.cpp.
    float xOf (double hz, juce::Rectangle<float> area) const;
    double frequencyAt (float x, juce::Rectangle<float> area) const;
    float yOf (double db, juce::Rectangle<float> area) const;
    std::array<QuorvelEq::Sections, QuorvelEq::bandCount> designAll (double sampleRate) const;
    double nodeLevel (int band, const QuorvelEq::Sections& design, double sampleRate) const;
    void paintCaptions (juce::Graphics& g);
    void paintGraph (juce::Graphics& g);
    /** The graph's curves as the last paint computed them. */
    QuorvelEqGraphCurves curves;

    std::array<float, 4096> fftBuffer {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelEqPanel)
};
