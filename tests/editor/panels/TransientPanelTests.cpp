// The transient-shaper panel alone on the test display: layout, the knobs
// driving four bands as one, the clipper's ceiling and the scrolling display.

#include "editor/panels/TransientPanel.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumbrant::test;

namespace
{
struct TransientRig
{
    SharedLookHolder look;
    QuorvelAudioProcessor processor;
    int lane = 2;
    uint32_t now = 1000;
    QuorvelTransientPanel panel { processor, [this] { return lane; }, [] { return juce::String ("HAT"); } };
    TestWindow window { panel, 400, 228 };

    TransientRig()
    {
        panel.clock = [this] { return now; };
        panel.refresh();
    }

    juce::Slider& knob (QuorvelTransientPanel::Knob k) { return panel.knobs[(size_t) k]; }
    QuorvelTransient::Params record() const { return processor.getChannelShaper (lane); }
    void setBandGains (float db)
    {
        for (auto& g : processor.shaperBandGain[(size_t) lane])
            g.store (db);
    }
};
} // namespace

TEST (TransientPanel, KnobsDriveTheFourBandsAsOneAndSwitchTheShaperOn)
{
    TransientRig rig;
    ASSERT_TRUE (rig.window.isReady());
    EXPECT_EQ (rig.panel.displayArea, juce::Rectangle<float> (8.0f, 34.0f, 208.0f, 64.0f));

    rig.knob (QuorvelTransientPanel::attack).setValue (50.0, juce::sendNotificationSync);
    auto r = rig.record();
    EXPECT_TRUE (r.on);
    EXPECT_TRUE (rig.panel.powerButton.getToggleState());
    for (float a : r.attack)
        EXPECT_FLOAT_EQ (a, 0.5f);
    EXPECT_FLOAT_EQ (r.crossover[1], 1200.0f) << "the crossovers stay";

    // A stored record with four different attacks shows their mean.
    r.attack[0] = 0.2f, r.attack[1] = 0.4f, r.attack[2] = 0.6f, r.attack[3] = 0.8f;
    rig.processor.setChannelShaper (rig.lane, r);
    rig.panel.refresh();
    EXPECT_DOUBLE_EQ (rig.knob (QuorvelTransientPanel::attack).getValue(), 50.0);

    // CEILING below 0 turns the clipper on; all the way right turns it off and keeps the ceiling.
    rig.knob (QuorvelTransientPanel::ceiling).setValue (-3.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.record().clip, 1);
    EXPECT_FLOAT_EQ (rig.record().ceiling, -3.0f);
    rig.knob (QuorvelTransientPanel::ceiling).setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.record().clip, 0);
    EXPECT_FLOAT_EQ (rig.record().ceiling, -3.0f);
    EXPECT_EQ (rig.knob (QuorvelTransientPanel::ceiling).getTextFromValue (0.0), "OFF");

    // RESET keeps the power state.
    rig.window.click (rig.panel.resetButton.getBounds().getCentre().toFloat());
    EXPECT_TRUE (rig.record().on);
    EXPECT_FLOAT_EQ (rig.record().attack[3], 0.0f);
    EXPECT_DOUBLE_EQ (rig.knob (QuorvelTransientPanel::attack).getValue(), 0.0);
}

TEST (TransientPanel, TheDisplayScrollsTheShapersGain)
{
    TransientRig rig;
    ASSERT_TRUE (rig.window.isReady());
    auto on = rig.record();
    on.on = true;
    rig.processor.setChannelShaper (rig.lane, on);
    rig.panel.refresh(); // reads the record; no step within the same millisecond
    rig.setBandGains (6.0f);
    for (int i = 0; i < 240; ++i)
    {
        rig.now += 25;
        rig.panel.refresh();
    }
    for (float g : rig.panel.gainHistory)
        ASSERT_FLOAT_EQ (g, 6.0f);

    // The curve sits at cy - s/2 (+6 dB of 12): the stroke there, the fill below, nothing above.
    const auto image = render (rig.panel);
    const auto d = rig.panel.displayArea;
    const float cy = d.getY() + d.getHeight() / 2.0f, s = d.getHeight() / 2.0f - 3.0f;
    const int lineY = (int) (cy - s / 2.0f);
    const auto stroke = image.getPixelAt (100, lineY);
    EXPECT_GT (stroke.getRed(), 200);
    EXPECT_LT (image.getPixelAt (100, lineY - 4).getRed(), 120);

    // Refreshes 10 ms apart shift once; the millisecond count may wrap.
    rig.setBandGains (1.0f);
    rig.now += 25;
    rig.panel.refresh();
    rig.setBandGains (2.0f);
    rig.now += 10;
    rig.panel.refresh();
    rig.now += 10;
    rig.panel.refresh();
    EXPECT_FLOAT_EQ (rig.panel.gainHistory[239], 1.0f);
    EXPECT_FLOAT_EQ (rig.panel.gainHistory[238], 6.0f);
    rig.panel.lastShiftMs = 0xfffffff0u;
    rig.now = 10;
    rig.panel.refresh();
    EXPECT_FLOAT_EQ (rig.panel.gainHistory[239], 2.0f) << "26 ms across the wrap";

    // Meters that are not numbers count as 0 dB.
    rig.setBandGains (std::numeric_limits<float>::quiet_NaN());
    rig.processor.shaperClip[(size_t) rig.lane].store (std::numeric_limits<float>::infinity());
    rig.now += 30;
    rig.panel.refresh();
    EXPECT_EQ (rig.panel.gainHistory[239], 0.0f);
    EXPECT_EQ (rig.panel.clipHistory[239], 0.0f);

    // With the shaper off, zeros enter.
    on.on = false;
    rig.processor.setChannelShaper (rig.lane, on);
    rig.panel.refresh();
    rig.setBandGains (6.0f);
    rig.now += 30;
    rig.panel.refresh();
    EXPECT_EQ (rig.panel.gainHistory[239], 0.0f);
}

TEST (TransientPanel, ALaneChangedDuringAKnobDragGetsNothing)
{
    TransientRig rig;
    ASSERT_TRUE (rig.window.isReady());
    const auto knob = rig.knob (QuorvelTransientPanel::attack).getBounds().getCentre().toFloat();
    rig.window.press (knob);
    rig.window.dragTo (knob.translated (0.0f, -20.0f));
    EXPECT_TRUE (rig.record().on);
    rig.lane = 4;
    rig.panel.refresh();
    rig.window.dragTo (knob.translated (0.0f, -40.0f));
    rig.window.release (knob.translated (0.0f, -40.0f));
    EXPECT_FALSE (rig.processor.getChannelShaper (4).on);
    EXPECT_FLOAT_EQ (rig.processor.getChannelShaper (4).attack[0], 0.0f);
}
