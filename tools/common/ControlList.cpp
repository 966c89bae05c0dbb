/*
 * Lists what a user can currently see in the editor, with each item's name, its place in editor
 * coordinates and whether its caption is shown whole. Two tables pair the window's and the panels'
 * components with names; listControls drops the hidden ones, converts the bounds and adds the
 * captions that are painted rather than held by components. An open mixer hides what lies wholly
 * beneath it, and its own captions come last. printControls writes the result as one text line per
 * entry.
 */
#include "common/ControlList.h"

#include "editor/widgets/CaptionFit.h"
#include "effects/ParameterTables.h"

#include <ostream>

namespace lumbrant::snapshot
{
namespace
{
// A table entry. The pointer is borrowed from the editor, so a table must not outlive it or any
// rebuilding of its controls.
struct Named
{
    // May be null, as for an equaliser tile not created; listControls skips such entries.
    juce::Component* control;
    juce::String name;
};

/** Shown to a user: it and every parent up to the editor are visible. */
bool shown (const juce::Component& c, const juce::Component& editor)
{
    // Stops below the editor, whose own visibility is not asked, so this also works for an editor
    // that is not on screen, where isShowing() would be false. Passing the editor itself gives
    // true at once.
    for (auto* p = &c; p != nullptr && p != &editor; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return true;
}

// The controls outside the effect panels, hidden ones included: filtering is left to listControls.
// A control added to the editor is listed only once it is entered here.
std::vector<Named> windowControls (QuorvelAudioProcessorEditor& e)
{
    std::vector<Named> list {
        { &e.addPacksButton, "addPacks" },     { &e.saveGroovePill, "saveGroove" },
        { &e.loadGroovePill, "loadGroove" },   { &e.dragExportPill, "dragExport" },
        { &e.packScopeBox, "packScope" },      { &e.generateUndoButton, "generateUndo" },
        { &e.generateRedoButton, "generateRedo" }, { &e.generateAllButton, "generateAll" },
        { &e.mixButton, "mix" },               { &e.masterDial, "master" },
        { &e.keyModeBox, "keyMode" },          { &e.targetKeyBox, "targetKey" },
        { &e.fadeInKnob, "fadeIn" },           { &e.fadeOutKnob, "fadeOut" },
        { &e.zoomLabel, "zoomLabel" },         { &e.zoomSlider, "zoom" },
        { &e.editStepsButton, "editSteps" },   { &e.syncButton, "sync" },
        { &e.repeatButton, "repeat" },         { &e.cycleBox, "cycle" },
        { &e.gridBox, "grid" },                { &e.snapButton, "snap" },
        { &e.moveSelectButton, "moveSelect" },
    };
    // These names come from the button texts, so changing a caption also changes the listed name.
    for (size_t i = 0; i < e.waveEditButtons.size(); ++i)
        list.push_back ({ &e.waveEditButtons[i], "wave." + e.waveEditButtons[i].getButtonText() });
    // Row names count from 0: the first row's mute is "row0.mute".
    for (int r = 0; r < QuorvelAudioProcessorEditor::rowCount; ++r)
    {
        auto& c = e.row (r);
        const auto row = "row" + juce::String (r) + ".";
        const std::pair<juce::Component*, const char*> widgets[] = {
            { &c.nameLabel, "name" },     { &c.categoryButton, "category" }, { &c.holdToggle, "hold" },
            { &c.loadButton, "load" },    { &c.browserButton, "browser" },   { &c.volumeKnob, "volume" },
            { &c.panKnob, "pan" },        { &c.muteToggle, "mute" },         { &c.soloToggle, "solo" },
            { &c.generateButton, "generate" }, { &c.midiButton, "midi" },    { &c.dragButton, "drag" },
            { &c.onOffButton, "onOff" },
        };
        for (const auto& [control, name] : widgets)
            list.push_back ({ control, row + name });
        // Flip, undo and redo belong to the editor, in arrays indexed by row, not to the row
        // component, so they are added apart from the widgets above.
        list.push_back ({ &e.rowFlipButtons[(size_t) r], row + "flip" });
        list.push_back ({ &e.rowUndoButtons[(size_t) r], row + "undo" });
        list.push_back ({ &e.rowRedoButtons[(size_t) r], row + "redo" });
    }
    return list;
}

// Covers every panel whether open or not; the visibility test in listControls later leaves only
// the controls of those shown.
std::vector<Named> panelControls (QuorvelAudioProcessorEditor& e)
{
    auto& eq = e.eqPanel;
    std::vector<Named> list {
        { &eq.powerButton, "eq.power" }, { &eq.resetButton, "eq.RESET" }, { &eq.freqKnob, "eq.FREQ" },
        { &eq.gainKnob, "eq.GAIN" },     { &eq.qKnob, "eq.Q" },           { &eq.outputKnob, "eq.OUT" },
        { &eq.steepnessBox, "eq.steepness" }, { &eq.scaleBox, "eq.scale" }, { &eq.adaptiveButton, "eq.A-Q" },
        { &eq.fftButton, "eq.FFT" },
    };
    // Bands are named from 1: tiles[0] is "eq.band1".
    for (size_t i = 0; i < eq.tiles.size(); ++i)
        list.push_back ({ eq.tiles[i].get(), "eq.band" + juce::String ((int) i + 1) });
    for (auto& b : eq.setButtons)
        list.push_back ({ &b, "eq." + b.getButtonText() });

    auto& shaper = e.transientPanel;
    list.push_back ({ &shaper.powerButton, "transient.power" });
    list.push_back ({ &shaper.resetButton, "transient.RESET" });
    // Matched to shaper.knobs by position, so the order has to follow that array, and there must
    // be at least as many names as knobs: the loop runs to knobs.size().
    static const char* const shaperKnobs[] = { "ATTACK", "SUSTAIN", "SENS", "LENGTH", "MIX", "OUT", "SHAPE", "CEIL" };
    for (size_t k = 0; k < shaper.knobs.size(); ++k)
        list.push_back ({ &shaper.knobs[k], juce::String ("transient.") + shaperKnobs[k] });

    auto& pump = e.pumpPanel;
    list.push_back ({ &pump.sidechainButton, "sidechain.SIDECHAIN" });
    list.push_back ({ &pump.sourceBox, "sidechain.source" });
    list.push_back ({ &pump.depthSlider, "sidechain.DEPTH" });
    list.push_back ({ &pump.releaseSlider, "sidechain.RELEASE" });

    auto& fx = e.fxPanel;
    list.push_back ({ &fx.powerButton, "fx.power" });
    list.push_back ({ &fx.resetButton, "fx.RESET" });
    list.push_back ({ &fx.closeButton, "fx.X" });
    list.push_back ({ &fx.compGraph, "fx.graph" });
    for (int i = 0; i < QuorvelFxPanel::slotCount; ++i)
    {
        // The effect index is tested first because it may be negative, and then it must not reach
        // paramCount. Slots without a parameter get a name by number, such as "slot3", which keeps
        // the table complete.
        const bool named = fx.effect >= 0 && i < QuorvelFx::paramCount (fx.effect);
        const auto name = named ? juce::String (QuorvelFx::spec (fx.effect, i).name) : "slot" + juce::String (i);
        // The slot's knob and box share one name, since they stand for the same parameter. Both go
        // in, and the visibility test decides which is listed; if both were visible, the name
        // would appear twice.
        list.push_back ({ &fx.knobs[(size_t) i], "fx." + name });
        list.push_back ({ &fx.boxes[(size_t) i], "fx." + name });
    }
    for (auto& b : fx.styleButtons)
        list.push_back ({ &b, "fx." + b.getButtonText() });
    list.push_back ({ &fx.bassMonoButton, "fx." + fx.bassMonoButton.getButtonText() });
    return list;
}

// printControls separates its fields with spaces, so a name must not hold any: "fx.LOW CUT" would
// become "fx.LOW_CUT".
juce::String listedName (const juce::String& name)
{
    return name.replaceCharacter (' ', '_');
}
} // namespace

std::vector<ListedControl> listControls (QuorvelAudioProcessorEditor& editor)
{
    std::vector<ListedControl> out;
    // The mixer may not exist yet; without it, or with it hidden, nothing counts as covered.
    auto* mixer = editor.mixer.get();
    const bool mixerShown = mixer != nullptr && mixer->isVisible();
    // In editor coordinates, like the bounds that `add` compares with it.
    const auto mixerArea = mixerShown ? editor.getLocalArea (mixer, mixer->getLocalBounds()) : juce::Rectangle<int>();
    const auto add = [&] (const juce::String& name, juce::Rectangle<int> bounds, bool fits, bool painted)
    {
        // Only an item wholly under the mixer is dropped. With the mixer at (100, 100, 400, 300),
        // one at (120, 150, 40, 20) goes, while one at (90, 150, 40, 20) sticks out by 10 pixels
        // and stays.
        if (! (mixerShown && mixerArea.contains (bounds)))
            out.push_back ({ listedName (name), bounds, fits, painted });
    };
    const auto addPainted = [&] (const juce::String& prefix, juce::Component& painter, const QuorvelCaption::Painted& p,
                                 juce::Point<int> origin)
    {
        if (! shown (painter, editor))
            return;
        // `origin` moves a caption from the coordinates it was painted in to the painter's own,
        // before the conversion to the editor's. The panels pass none.
        for (const auto& [name, entry] : p.all())
            add (prefix + name, editor.getLocalArea (&painter, entry.area + origin), entry.whole, true);
    };
    const auto addComponents = [&] (const std::vector<Named>& list)
    {
        // The null test has to come before `shown`, which takes a reference.
        for (const auto& [control, name] : list)
            if (control != nullptr && shown (*control, editor))
                add (name, editor.getLocalArea (control, control->getLocalBounds()),
                     QuorvelCaption::shownWhole (*control), false);
    };

    addComponents (windowControls (editor));
    // The window paints from the canvas's whole-pixel origin.
    addPainted ({}, editor, editor.paintedCaptions, EditorCanvas (editor.getWidth(), editor.getHeight()).integerOrigin());
    // The strip's switches are not components of their own, so their places are asked from
    // rowBounds and their names from the effect table.
    if (shown (editor.fxStrip, editor))
        for (int i = 0; i < 6; ++i) // the switches are printed in the artwork: their captions are whole
            add ("fxStrip." + juce::String (QuorvelFx::effectName (i)),
                 editor.getLocalArea (&editor.fxStrip, editor.fxStrip.rowBounds (i)), true, true);
    // Entries keep the order in which they are added here; nothing sorts them afterwards.
    addComponents (panelControls (editor));
    addPainted ("eq.", editor.eqPanel, editor.eqPanel.painted, {});
    addPainted ("transient.", editor.transientPanel, editor.transientPanel.painted, {});
    addPainted ("sidechain.", editor.pumpPanel, editor.pumpPanel.painted, {});
    addPainted ("fx.", editor.fxPanel, editor.fxPanel.painted, {});
    if (mixerShown)
    {
        // Pushed straight to the list: these captions lie within the mixer's own area, so `add`
        // would drop them as covered. That is why listedName is called here by hand.
        for (const auto& [name, entry] : mixer->painted.all())
            out.push_back ({ listedName ("mixer." + name), editor.getLocalArea (mixer, entry.area), entry.whole, true });
    }
    return out;
}

// A line reads "control row0.mute 120 80 24 16 fits=1": name, x, y, width, height, then 1 when the
// caption is whole. Whether an entry was painted is not printed.
void printControls (const std::vector<ListedControl>& controls, std::ostream& out)
{
    for (const auto& c : controls)
        out << "control " << c.name << " " << c.bounds.getX() << " " << c.bounds.getY() << " " << c.bounds.getWidth() << " "
            << c.bounds.getHeight() << " fits=" << (c.fits ? 1 : 0) << "\n";
    out.flush();
}
} // namespace lumbrant::snapshot
