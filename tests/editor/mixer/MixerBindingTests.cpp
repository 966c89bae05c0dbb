// The mixer in the editor: its bridge lands on the rows' own controls and the
// processor, follows the row order, and never reaches a row outside 0..8.

#include "support/EditorRig.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

namespace
{
// A single press whose position is also where the button went down. Tests hand it straight to
// mouseDown or mouseDrag, which lets them change the processor between the two.
juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, 1,
             false };
}

/** An editor at the design size with its mixer shown. */
struct MixerShown
{
    // The declaration order counts: the editor reference is taken from the rig and the mixer
    // reference from the editor, so each needs the one before it.
    EditorRig rig;
    QuorvelAudioProcessorEditor& e = rig.editor();
    QuorvelMixer& mixer = *e.mixer;
    MixerShown()
    {
        lumbrant::snapshot::resizeAsHost (e, 1752, 898);
        rig.tick();
        clickMix();
    }
    // A click through the window: a posted click would need the message loop,
    // which the shown mixer's meter timer can keep busy on a slow build.
    void clickMix() { lumbrant::snapshot::clickThroughPeer (e.mixButton, e.mixButton.getLocalBounds().getCentre()); }
};
} // namespace

TEST (MixerBinding, MixTogglesTheMixerOnItsRectangle)
{
    MixerShown m;
    EXPECT_TRUE (m.mixer.isVisible());
    EXPECT_EQ (m.mixer.getBounds(), juce::Rectangle<int> (12, 144, 1508, 506));
    EXPECT_TRUE (m.e.mixButton.getToggleState());
    m.clickMix();
    EXPECT_FALSE (m.mixer.isVisible());
    EXPECT_FALSE (m.e.mixButton.getToggleState());
}

TEST (MixerBinding, AFaderClickTurnsTheRowsVolumeKnobAndTheLaneGain)
{
    MixerShown m;
    // x 71 is the middle of strip 0's fader and y 168 its top, so the knob goes to 1. The lane's
    // gain is then +12 dB: 10 to the power of 12 / 20 is 3.981.
    lumbrant::snapshot::clickThroughPeer (m.mixer, { 71, 168 });
    EXPECT_EQ (m.e.row (0).volumeKnob.getValue(), 1.0);
    EXPECT_NEAR (m.rig.processor.getSampleVolume (m.e.uiToEngineLane (0)), 3.981f, 0.001f);

    // With the rows reordered, strip 0 follows the lane the top row shows.
    m.rig.processor.setRowOrder ({ { 7, 5, 2, 1, 3, 4, 6, 0, 8 } });
    m.rig.tick();
    // Lanes 7 and 0 have changed places, so they get different levels: reading 0.25 proves that
    // the strip uses the new order and not its own number.
    m.rig.processor.laneLevels[7].store (0.25f);
    m.rig.processor.laneLevels[0].store (0.0f);
    EXPECT_EQ (m.mixer.bridge.level (0), 0.25f);
    m.rig.processor.lanePeaks[7].store (0.5f);
    m.mixer.bridge.resetPeak (0);
    EXPECT_EQ (m.rig.processor.lanePeaks[7].load(), 0.0f);
}

TEST (MixerBinding, ARowOrderAppliedMidFaderDragEndsIt)
{
    MixerShown m;
    m.mixer.mouseDown (pressAt (m.mixer, { 71.0f, 300.0f }));
    ASSERT_EQ (m.mixer.faderRow, 0);
    // The order changes while the fader is still held. Lane 5 comes to the top row, where a drag
    // that went on would write its volume.
    m.rig.processor.setRowOrder ({ { 5, 0, 2, 1, 3, 4, 6, 7, 8 } });
    m.rig.tick();
    // The tick must already have ended the drag, before another mouse event arrives. The later
    // mouseDrag then finds no fader held.
    EXPECT_EQ (m.mixer.faderRow, -1);
    const double before = m.e.row (0).volumeKnob.getValue(); // the row now shows lane 5's volume
    m.mixer.mouseDrag (pressAt (m.mixer, { 71.0f, 200.0f }));
    EXPECT_EQ (m.e.row (0).volumeKnob.getValue(), before);
}

TEST (MixerBinding, CtrlClickOnSoloAddsAPlainClickIsExclusive)
{
    MixerShown m;
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
    lumbrant::snapshot::clickThroughPeer (m.mixer, { 96, 86 });
    // Strips lie 146 px apart, so this is the same button on strip 1.
    lumbrant::snapshot::clickThroughPeer (m.mixer, { 96 + 146, 86 }, ctrl);
    EXPECT_TRUE (m.e.row (0).soloToggle.getToggleState());
    EXPECT_TRUE (m.e.row (1).soloToggle.getToggleState());
    EXPECT_TRUE (m.rig.processor.isChannelSolo (m.e.uiToEngineLane (1)));
    // A plain click on the third strip must clear both earlier solos, the one set by a plain click
    // and the one added with ctrl.
    lumbrant::snapshot::clickThroughPeer (m.mixer, { 96 + 2 * 146, 86 });
    EXPECT_FALSE (m.e.row (0).soloToggle.getToggleState());
    EXPECT_FALSE (m.e.row (1).soloToggle.getToggleState());
    EXPECT_TRUE (m.e.row (2).soloToggle.getToggleState());
    EXPECT_FALSE (m.rig.processor.isChannelSolo (m.e.uiToEngineLane (0)));
}

TEST (MixerBinding, RowsOutsideTheTableChangeNothing)
{
    MixerShown m;
    auto& b = m.mixer.bridge;
    // A peak stored beforehand makes it visible that row -1 does have one effect, the clearing of
    // the peaks.
    m.rig.processor.lanePeaks[3].store (0.5f);
    // One below the first row and one above MASTER, which is 9. Getters that return a number or a
    // flag answer with 0 or false, while colour and name use the nearest valid entry, so 10 reads
    // as MASTER and -1 as row 0.
    for (const int strip : { -1, 10 })
    {
        SCOPED_TRACE (strip);
        b.setVolume (strip, 0.1f);
        b.resetPeak (strip);
        b.setMuted (strip, true);
        b.setSoloed (strip, true);
        b.setPan (strip, 0.5f);
        b.action (strip, 0);
        b.select (strip);
        b.dragAudio (strip);
        b.copyAudio (strip);
        EXPECT_EQ (b.level (strip), 0.0f);
        EXPECT_FALSE (b.isMuted (strip) || b.isSoloed (strip) || b.isHeld (strip) || b.isOn (strip));
        EXPECT_EQ (b.getPan (strip), 0.0f);
        EXPECT_EQ (b.colour (strip), juce::Colour (QuorvelAudioProcessorEditor::mixRgb[strip < 0 ? 0 : 9]));
    }
    EXPECT_EQ (b.name (10), "MASTER");
    EXPECT_EQ (b.name (-1), m.e.row (0).nameLabel.getText());
    EXPECT_EQ (m.rig.processor.lanePeaks[3].load(), 0.0f) << "resetPeak (-1) is the header's: every peak";
    for (int r = 0; r < 9; ++r)
    {
        EXPECT_FALSE (m.e.row (r).muteToggle.getToggleState());
        EXPECT_FALSE (m.e.row (r).soloToggle.getToggleState());
    }
    // select ran with both invalid rows, so the selection must still be where it started.
    EXPECT_EQ (m.e.getSelectedRow(), 0);
}
