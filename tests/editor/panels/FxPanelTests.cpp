// The effect panel: its layout at the design size, the compressor and stereo
// meters, choice rows, the record it sends, and the stereo host gestures.

#include "editor/panels/FxPanel.h"
#include "support/HostListener.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lumbrant::test;

namespace
{
/** A panel at its design size on the display, inside a holder so a test can
    destroy the panel while the window stays. */
struct PanelRig
{
    // Members are destroyed in reverse order, so the look and the processor outlive the window,
    // the holder and the panel that use them.
    SharedLookHolder look;
    QuorvelAudioProcessor processor;
    // The panel reads this through the lambda given to it below. Assigning it mid-test therefore
    // changes the row without any call to the panel.
    int lane = 4;
    juce::Component holder;
    std::unique_ptr<QuorvelFxPanel> panel;
    std::unique_ptr<TestWindow> window;

    PanelRig()
    {
        panel = std::make_unique<QuorvelFxPanel> (processor, [this] { return lane; }, [] { return juce::String ("PERC 2"); });
        holder.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 214, 372);
        window = std::make_unique<TestWindow> (holder, 214, 372);
    }
    // Left to member order, the window would go before the panel. The reset makes the panel go
    // first, while its holder and the window still exist.
    ~PanelRig() { panel.reset(); }
};

/** Counts the gestures the host sees on one parameter. */
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    // The parameter is dereferenced at once, so it must not be null, and it must outlive this
    // object because the destructor unregisters from it.
    explicit GestureCount (juce::AudioProcessorParameter* p) : parameter (p) { parameter->addListener (this); }
    ~GestureCount() override { parameter->removeListener (this); }
    void parameterValueChanged (int, float) override {}
    // The conditional yields one of the two counters itself, not a copy, so the increment lands in
    // begins or ends.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    juce::AudioProcessorParameter* parameter;
    int begins = 0, ends = 0;
};

// Searches the processor's parameters in order. The cast skips those that carry no string ID, and
// an ID that nothing matches gives null.
juce::AudioProcessorParameter* hostParameter (QuorvelAudioProcessor& p, const juce::String& id)
{
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == id)
            return parameter;
    return nullptr;
}

// The BASS HZ knob on the stereo page at 214 x 372.
const juce::Point<float> bassHzKnob { 41.0f, 245.0f };
} // namespace

TEST (FxPanel, CompressorPageAtTheDesignSizeAndItsReductionBar)
{
    PanelRig rig;
    ASSERT_TRUE (rig.window->isReady());
    auto& panel = *rig.panel;
    panel.setEffect (QuorvelFx::compressor);

    EXPECT_EQ (panel.powerButton.getBounds(), juce::Rectangle<int> (8, 8, 54, 26));
    EXPECT_EQ (panel.resetButton.getBounds(), juce::Rectangle<int> (120, 8, 56, 26));
    EXPECT_EQ (panel.closeButton.getBounds(), juce::Rectangle<int> (180, 8, 26, 26));
    EXPECT_EQ (panel.titleArea, juce::Rectangle<int> (8, 34, 198, 22));
    EXPECT_EQ (panel.compGraph.getBounds(), juce::Rectangle<int> (8, 60, 198, 57));
    EXPECT_TRUE (panel.compGraph.isVisible());
    EXPECT_EQ (panel.meterArea, juce::Rectangle<int> (8, 350, 198, 14));
    // Cell 4 is the second cell of the second row, with three cells to a row. Its caption starts
    // at x = 8 + 66 + 2 = 76 and y = 121 + 75 + 2 = 198, and its width is 66 - 4 = 62.
    EXPECT_EQ (panel.captionAreas[4], juce::Rectangle<int> (8 + 66 + 2, 121 + 75 + 2, 62, 16)) << "66 x 75 cells";
    // The knob follows its caption directly: 198 + 16 = 214. It ends at 214 + 55 = 269, which
    // leaves 2 px before the cell's lower edge at 271.
    EXPECT_EQ (panel.knobs[4].getBounds(), juce::Rectangle<int> (76, 214, 62, 55));

    // 30 dB of reduction fills the bar and reads at most 24.
    rig.processor.compGainReduction[(size_t) rig.lane].store (-30.0f);
    const auto image = render (panel);
    // The meter spans x = 8 to 206, so a pixel at 203 has the accent colour only if the bar
    // reaches practically its full length.
    EXPECT_TRUE (pixelNear (image, 203, 352, QuorvelFxPanel::accentOf (QuorvelFx::compressor), 8));
    EXPECT_EQ (QuorvelFxPanel::reductionText (-30.0f), "GR 24.0 dB");

    // Out of range: nothing changes.
    panel.setEffect (7);
    EXPECT_EQ (panel.effect, QuorvelFx::compressor);
    EXPECT_TRUE (panel.compGraph.isVisible());

    // RESET restores the table and keeps the switch.
    auto record = rig.processor.getChannelFx (rig.lane, QuorvelFx::compressor);
    record.on = true;
    // This value has to differ from the table's -18, or the check after the click could not tell a
    // reset from no action.
    record.v[0] = -40.0f;
    rig.processor.setChannelFx (rig.lane, QuorvelFx::compressor, record);
    rig.window->click (panel.resetButton.getBounds().getCentre().toFloat());
    const auto reset = rig.processor.getChannelFx (rig.lane, QuorvelFx::compressor);
    EXPECT_TRUE (reset.on);
    EXPECT_EQ (reset.v[0], -18.0f);
    // The test makes no refresh() call between the click and this check, so the knob has to follow
    // the reset without one.
    EXPECT_EQ (panel.knobs[0].getValue(), -18.0);
}

TEST (FxPanel, FilterTypeIsAChoiceBoxReadToTheNearestEntry)
{
    PanelRig rig;
    ASSERT_TRUE (rig.window->isReady());
    auto& panel = *rig.panel;
    auto record = rig.processor.getChannelFx (rig.lane, QuorvelFx::filter);
    // 3.4 lies between two entries and rounds to 3, the fourth entry, which is the "HP 24"
    // expected below.
    record.v[0] = 3.4f;
    rig.processor.setChannelFx (rig.lane, QuorvelFx::filter, record);

    panel.setEffect (QuorvelFx::filter);
    EXPECT_FALSE (panel.compGraph.isVisible());
    EXPECT_TRUE (panel.boxes[0].isVisible());
    EXPECT_FALSE (panel.knobs[0].isVisible());
    EXPECT_EQ (panel.boxes[0].getNumItems(), 6);
    EXPECT_EQ (panel.boxes[0].getText(), "HP 24");
    EXPECT_EQ (panel.accent, juce::Colour (0xffb98200));

    // Item IDs run one above the stored value, so ID 5 is stored as 4.0. The synchronous
    // notification runs the change handler before the call returns, so the record can be read on
    // the next line.
    panel.boxes[0].setSelectedId (5, juce::sendNotificationSync); // BAND
    EXPECT_EQ (rig.processor.getChannelFx (rig.lane, QuorvelFx::filter).v[0], 4.0f);
}

TEST (FxPanel, StereoMeterBarsAndRecordsKeepWhatOtherControlsDidNotChange)
{
    PanelRig rig;
    ASSERT_TRUE (rig.window->isReady());
    auto& panel = *rig.panel;
    auto& p = rig.processor;

    auto record = p.getChannelFx (rig.lane, QuorvelFx::stereo);
    record.on = true;
    record.v[3] = 123.4f; // BASS HZ, as automation leaves it
    record.v[7] = 1.0f;   // BASS MONO on: the BASS HZ knob is live
    p.setChannelFx (rig.lane, QuorvelFx::stereo, record);
    // The record is stored before the page opens, because the test makes no later refresh() call
    // to load it into the controls.
    panel.setEffect (QuorvelFx::stereo);
    EXPECT_TRUE (panel.styleButtons[0].isVisible());
    EXPECT_FALSE (panel.knobs[1].isVisible()) << "WIDTH has no knob";
    EXPECT_EQ (panel.meterArea, juce::Rectangle<int> (8, 349, 198, 15));

    panel.knobs[4].setValue (50.0, juce::sendNotificationSync); // MIX
    const auto sent = p.getChannelFx (rig.lane, QuorvelFx::stereo);
    EXPECT_NEAR (sent.v[4], 50.0f, 0.01f);
    // Moving MIX sends a whole record, so the other fields must come from the stored one. Had BASS
    // HZ been taken from a knob showing 123, the 0.4 difference would exceed this tolerance.
    EXPECT_NEAR (sent.v[3], 123.4f, 0.01f) << "BASS HZ is not rounded to its knob";

    // Correlation 0.1: orange, 9.9 px right of the centre (107); -0.5: red, 49.5 px left.
    p.stereoMeters[(size_t) rig.lane][0].store (0.1f);
    auto image = render (panel);
    EXPECT_GT (image.getPixelAt (115, 350).getRed(), 180);
    EXPECT_GT (image.getPixelAt (115, 350).getGreen(), 100);
    EXPECT_LT (image.getPixelAt (118, 350).getRed(), 60);
    p.stereoMeters[(size_t) rig.lane][0].store (-0.5f);
    image = render (panel);
    // For -0.5 the bar ends at 107 - 49.5 = 57.5, so pixel 59 is lit and 56 is dark. The low green
    // value tells this red from the orange above.
    EXPECT_GT (image.getPixelAt (59, 350).getRed(), 180);
    EXPECT_LT (image.getPixelAt (59, 350).getGreen(), 40);
    EXPECT_LT (image.getPixelAt (56, 350).getRed(), 60);

    // BASS MONO off greys BASS HZ and sends 0.
    rig.window->click (panel.bassMonoButton.getBounds().getCentre().toFloat());
    EXPECT_FALSE (panel.knobs[3].isEnabled());
    EXPECT_EQ (p.getChannelFx (rig.lane, QuorvelFx::stereo).v[7], 0.0f);
}

TEST (FxPanel, AStereoKnobDragIsOneHostGestureEndedWhateverHappensMidDrag)
{
    enum Interruption { none, rowChange, otherEffect, hide, destroy };
    // Each interruption gets a fresh rig, so the gesture counts start from zero. The trace adds
    // the enum value to any failure message.
    for (const auto interruption : { none, rowChange, otherEffect, hide, destroy })
    {
        SCOPED_TRACE (interruption);
        PanelRig rig;
        ASSERT_TRUE (rig.window->isReady());
        auto& p = rig.processor;
        // Declared after the rig, the counter is destroyed before it and can still unregister from
        // a live parameter.
        GestureCount first (hostParameter (p, "st4_bassHz"));
        auto bassMono = p.getChannelFx (4, QuorvelFx::stereo);
        bassMono.v[7] = 1.0f; // BASS HZ is live only with BASS MONO on
        p.setChannelFx (4, QuorvelFx::stereo, bassMono);
        rig.panel->setEffect (QuorvelFx::stereo);
        ASSERT_TRUE (rig.panel->knobs[3].isEnabled());
        // Lane 6 is the one rowChange switches to. This copy, taken before the drag, shows whether
        // the rest of the drag leaks into it.
        const auto otherLane = p.getChannelFx (6, QuorvelFx::stereo);

        rig.window->press (bassHzKnob);
        rig.window->dragTo (bassHzKnob.translated (0.0f, -20.0f));
        EXPECT_EQ (first.begins, 1);
        if (interruption == rowChange)
            rig.lane = 6;
        if (interruption == otherEffect)
            rig.panel->setEffect (QuorvelFx::delay);
        if (interruption == hide)
            rig.panel->setVisible (false);
        if (interruption == destroy)
            rig.panel.reset();
        // The mouse is still down after the interruption, so this move and the release must
        // neither open a second gesture nor end the first one twice. In the destroy case the panel
        // no longer exists when they arrive.
        rig.window->dragTo (bassHzKnob.translated (0.0f, -40.0f));
        rig.window->release (bassHzKnob.translated (0.0f, -40.0f));

        EXPECT_EQ (first.begins, 1);
        EXPECT_EQ (first.ends, 1);
        EXPECT_FALSE (p.stereoGestureOpen[4][4].load());
        const auto after = p.getChannelFx (6, QuorvelFx::stereo);
        EXPECT_EQ (after.v[3], otherLane.v[3]) << "the new lane's record is unchanged";
        if (interruption == none)
        {
            // A later text-box edit is a gesture of its own.
            rig.panel->knobs[3].setValue (300.0, juce::sendNotificationSync);
            EXPECT_EQ (first.begins, 2);
            EXPECT_EQ (first.ends, 2);
        }
    }
}

TEST (FxPanel, OtherPagesMakeNoGestureCallsAndAHeldKnobIsNotRefreshed)
{
    PanelRig rig;
    ASSERT_TRUE (rig.window->isReady());
    auto& p = rig.processor;
    HostListener host;
    p.addListener (&host);
    rig.panel->setEffect (QuorvelFx::delay);
    const auto knob = rig.panel->knobs[1].getBounds().getCentre().toFloat();

    rig.window->press (knob);
    rig.window->dragTo (knob.translated (0.0f, -30.0f));
    auto record = p.getChannelFx (rig.lane, QuorvelFx::delay);
    record.v[6] = 12.0f; // MIX changed elsewhere while TIME is held
    p.setChannelFx (rig.lane, QuorvelFx::delay, record);
    // The store already holds 12 for MIX, but TIME is held, so this refresh leaves the knobs
    // alone. The same call after the release brings the value in.
    rig.panel->refresh();
    EXPECT_NE (rig.panel->knobs[6].getValue(), 12.0);
    rig.window->release (knob.translated (0.0f, -30.0f));
    rig.panel->refresh();
    EXPECT_EQ (rig.panel->knobs[6].getValue(), 12.0);
    EXPECT_EQ (host.gestureBegins + host.gestureEnds, 0);
    // The listener is a local declared after the rig and is destroyed first, so the processor must
    // drop its pointer before the test ends.
    p.removeListener (&host);
}
