#pragma once

// What a user sees of the window's controls: every visible control of the
// editor and of the panels it shows (the mixer too), with its rectangle in
// window pixels and whether its caption was drawn whole. `lumbrant-render
// --editor-png ... --list-controls` prints it, and the layout tests compare
// it across window sizes.
//
// Captions report what the last paint drew (QuorvelCaption), so paint the
// window first (a snapshot does). Names are stable across sizes: "row3.generate",
// "eq.SIDE", "fx.TIME", "mixer.row0.volume"; blanks in them become "_".
//
// Threads: the message thread.

#include "editor/PluginEditor.h"

#include <iosfwd>
#include <vector>

namespace lumbrant::snapshot
{
struct ListedControl
{
    juce::String name;
    juce::Rectangle<int> bounds; // window pixels
    bool fits = true;            // its caption was drawn whole at the last paint
    bool painted = false;        // drawn by its panel or the window rather than a child control
};

/** The visible controls, window first, then the rows, the panels and the mixer.
    Controls the shown mixer covers are left out. */
std::vector<ListedControl> listControls (QuorvelAudioProcessorEditor& editor);

/** One line per control: "control <name> x y w h fits=<0|1>". */
void printControls (const std::vector<ListedControl>& controls, std::ostream& out);
} // namespace lumbrant::snapshot
