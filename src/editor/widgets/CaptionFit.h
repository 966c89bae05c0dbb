#pragma once

// Captions that fit their box instead of being cut. Every caption the editor
// draws (button and label texts, knob captions, panel titles, readouts) goes
// through `QuorvelCaption::draw`: a caption wider than its box is first
// squeezed horizontally as far as its drawer allows (`minimumHorizontalScale`),
// then drawn in a smaller font, down to `smallestShrink` of its height, and
// only when even that is too wide is it cut with an ellipsis.
//
// The drawer notes on the control a caption belongs to whether it was drawn
// whole (`note`), so a check from outside (the render tool's control list, the
// layout tests) sees what a user sees.
//
// Threads: message thread only (fonts and components).

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace QuorvelCaption
{
/** The smallest font a caption shrinks to before an ellipsis: this fraction of
    the height its drawer asked for. */
constexpr float smallestShrink = 0.6f;

/** How a caption is drawn in a box: the font after squeezing and shrinking, and
    whether the caption shows whole in it (false: it is cut with an ellipsis). */
struct Fit
{
    juce::Font font;
    bool whole = true;
};

/** The font `text` is drawn in to fit `width` pixels, starting from `font`. */
Fit fit (const juce::String& text, const juce::Font& font, float width, float minimumHorizontalScale = 1.0f);

/** Draws `text` on one line in `area` with `font` fitted as above, in the
    context's colour; true when it was drawn whole. */
bool draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
           juce::Justification justification, float minimumHorizontalScale = 1.0f);
bool draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
           juce::Justification justification, float minimumHorizontalScale = 1.0f);

/** Draws a label as the framework's look does (background, text in its border
    and justification, outline), its text fitted as above and noted on it. */
void drawLabel (juce::Graphics& g, juce::Label& label, const juce::Font& font);

/** The canvas scale a component's insides are drawn at: the window sets its
    canvas scale on itself, a panel drawn in design units under the canvas
    transform sets 1 on itself, and a control takes the scale of the nearest of
    itself and its parents that has one (1 when none has). A font rule with
    limits in pixels (a smallest or largest height) takes them as design pixels
    and multiplies them by it, so the caption scales with its control. */
void setDesignScale (juce::Component& component, float scale);
float designScale (const juce::Component& control);

/** Notes on `control` whether its caption was drawn whole at its last paint. */
void note (juce::Component& control, bool whole);

/** False when a caption of `control`, or of one of its children, was cut at its
    last paint; true for controls that never drew a caption. */
bool shownWhole (const juce::Component& control);

/** The captions a component paints itself rather than through child controls
    (a panel's titles, knob captions and readouts, the mixer's painted buttons),
    each under a name, with the box it was last painted in (component pixels)
    and whether it showed whole there. */
class Painted
{
public:
    struct Entry
    {
        juce::Rectangle<int> area;
        bool whole = true;
    };

    /** Draws as `QuorvelCaption::draw` does and records the result under `name`. */
    bool draw (juce::Graphics& g, const juce::String& name, const juce::String& text, juce::Rectangle<float> area,
               const juce::Font& font, juce::Justification justification, float minimumHorizontalScale = 1.0f);
    bool draw (juce::Graphics& g, const juce::String& name, const juce::String& text, juce::Rectangle<int> area,
               const juce::Font& font, juce::Justification justification, float minimumHorizontalScale = 1.0f);

    /** Records a painted control without a caption, or one drawn another way. */
    void note (const juce::String& name, juce::Rectangle<int> area, bool whole = true);

    /** Forgets one entry (no longer painted), or every entry (the component's
        layout changed what it paints). */
    void forget (const juce::String& name) { entries.erase (name); }
    void clear() { entries.clear(); }

    /** Every entry, by name. */
    const std::map<juce::String, Entry>& all() const noexcept { return entries; }

private:
    std::map<juce::String, Entry> entries;
};
} // namespace QuorvelCaption
