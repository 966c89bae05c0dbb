/*
 * Turns the panel's own copy of the shown bands into pixels, and pointer gestures on those pixels
 * back into band edits. Painting, hit testing and dragging share `graphArea` and the mappings
 * `xOf`, `yOf` and `frequencyAt`, so a node is drawn where it can be grabbed. `paintGraph` fills
 * `curves` when its stored inputs no longer match and then draws from it. An edit asks `sendLane`
 * for a lane, changes `bands`, hands the band over with `push`, then calls `syncKnobs` and
 * repaints. The spectrum takes a separate path: `updateSpectrum` smooths it into `spectrum`, and
 * `drawSpectrum` reads that at the next paint.
 */
#include "editor/panels/EqPanel.h"
#include "editor/widgets/OnScreen.h"
#include "editor/widgets/PictureCaches.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The equaliser panel's graph: a log frequency axis from 20 Hz to 20 kHz, a dB
// axis of +-scale, the summed response of the shown set drawn from the engine's
// own band designs (computed again only when a band, the scale, the rate or the
// size changes), the selected band's curve and bandwidth, the band nodes and the
// spectrum behind them; and the graph's gestures.

namespace
{
using QuorvelSkin::lightText;
const juce::Colour labelText (0xddb49ce0), gridLine (0x33c9b6f2);
constexpr double logRange = 6.907755278982137; // ln 1000: 20 Hz .. 20 kHz
constexpr float nodeReach = 14.0f;

float clamp01 (double v) noexcept
{
    return (float) std::clamp (v, 0.0, 1.0);
}
} // namespace

// The rate the curves are designed for. A rate that is not finite, or one below 8000 such as 0,
// becomes 8000, so `responseDb` does not divide by zero. The relaxed load is enough because one
// number is read and nothing else depends on its order.
double QuorvelEqPanel::curveSampleRate() const
{
    const double rate = processor.sharedSampleRate.load (std::memory_order_relaxed);
    return std::isfinite (rate) ? std::max (rate, 8000.0) : 8000.0;
}

// Evaluates each second-order section on the unit circle at `f` and adds the levels in dB, which
// equals multiplying the gains of a cascade. The leading denominator coefficient is taken as 1.
// The imaginary parts leave out their minus sign because they are squared. With no sections the
// result is 0 dB.
double QuorvelEqPanel::responseDb (const QuorvelEq::Sections& sections, double f, double sampleRate) noexcept
{
    double total = 0.0;
    const double w = juce::MathConstants<double>::twoPi * f / sampleRate;
    const double c1 = std::cos (w), s1 = std::sin (w), c2 = std::cos (2.0 * w), s2 = std::sin (2.0 * w);
    for (int k = 0; k < sections.count; ++k)
    {
        const auto& s = sections.section[(size_t) k];
        const double nr = s.b0 + s.b1 * c1 + s.b2 * c2, ni = s.b1 * s1 + s.b2 * s2;
        const double dr = 1.0 + s.a1 * c1 + s.a2 * c2, di = s.a1 * s1 + s.a2 * s2;
        const double n = nr * nr + ni * ni, d = dr * dr + di * di;
        // The floors keep the division and the logarithm finite: a section that cancels `f`
        // completely counts as -300 dB instead of minus infinity. Power ratios are used, hence 10
        // and not 20 times the logarithm.
        total += 10.0 * std::log10 (std::max (n / std::max (d, 1.0e-30), 1.0e-30));
    }
    return total;
}

// Position on the logarithmic axis: 200 Hz gives ln 10 / ln 1000, a third of the width.
// Frequencies outside the axis are pinned to its edges, and zero or a negative value goes to the
// left edge without reaching the logarithm.
float QuorvelEqPanel::xOf (double hz, juce::Rectangle<float> a) const
{
    const double c = hz > 0.0 ? std::log (hz / 20.0) / logRange : 0.0;
    return a.getX() + clamp01 (c) * a.getWidth();
}

// The inverse of `xOf` inside the area: the middle gives 20 * exp(3.454), about 632 Hz. An area
// without width answers 20 Hz rather than dividing by zero.
double QuorvelEqPanel::frequencyAt (float x, juce::Rectangle<float> a) const
{
    const double c = a.getWidth() > 0.0f ? clamp01 ((x - a.getX()) / a.getWidth()) : 0.0;
    return 20.0 * std::exp (c * logRange);
}

// Puts +scale at the top, 0 dB in the middle and -scale at the bottom. At a scale of 15, +7.5 dB
// gives (15 - 7.5) / 30, a quarter of the way down. Levels beyond the scale stay on the edge, so a
// band at -60 dB still has a visible node.
float QuorvelEqPanel::yOf (double db, juce::Rectangle<float> a) const
{
    return a.getY() + clamp01 ((scale - db) / (2.0 * scale)) * a.getHeight();
}

std::array<QuorvelEq::Sections, QuorvelEq::bandCount> QuorvelEqPanel::designAll (double sampleRate) const
{
    std::array<QuorvelEq::Sections, QuorvelEq::bandCount> designs;
    for (size_t i = 0; i < designs.size(); ++i)
        designs[i] = QuorvelEq::design (bands[i], sampleRate, adaptiveQ);
    return designs;
}

// The height at which a band's node sits. Types with a gain use it directly, which lets a vertical
// drag set it. A notch rests on the 0 dB line, since its response at its own centre would pull the
// node to the bottom. The cuts sit on their own curve, at the response for their frequency.
double QuorvelEqPanel::nodeLevel (int band, const QuorvelEq::Sections& design, double sampleRate) const
{
    const auto& b = bands[(size_t) band];
    if (QuorvelEq::hasGain (b.type))
        return b.gain;
    if (b.type == QuorvelEq::notch)
        return 0.0;
    return std::clamp (responseDb (design, b.freq, sampleRate), (double) -scale, (double) scale);
}

// Designs the band afresh instead of reading `curves.nodeLevels`, so a hit test is right even when
// a band has changed and no paint has followed yet.
juce::Point<float> QuorvelEqPanel::nodeCentre (int band, juce::Rectangle<float> area) const
{
    const double sr = curveSampleRate();
    const auto design = QuorvelEq::design (bands[(size_t) band], sr, adaptiveQ);
    return { xOf (bands[(size_t) band].freq, area), yOf (nodeLevel (band, design, sr), area) };
}

// Finds the nearest node less than 14 pixels away, or -1. The comparison is strict, so of two
// nodes at the same distance the lower-numbered one wins. Bands that are off can be hit too.
int QuorvelEqPanel::hitNode (juce::Point<float> p) const
{
    int best = -1;
    float bestDistance = nodeReach;
    for (int i = 0; i < QuorvelEq::bandCount; ++i)
    {
        const float d = nodeCentre (i, graphArea).getDistanceFrom (p);
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

juce::String QuorvelEqPanel::setLabel (int set)
{
    static const char* const names[] = { "STEREO", "LEFT", "RIGHT", "MID", "SIDE" };
    return names[std::clamp (set, 0, 4)];
}

juce::String QuorvelEqPanel::typeLabel (int type)
{
    static const char* const names[] = { "LOW CUT", "LOW SHELF", "BELL", "NOTCH", "HIGH SHELF", "HIGH CUT" };
    return names[std::clamp (type, 0, 5)];
}

// Below 1 kHz the fraction is cut off, not rounded: 999.9 shows as "999 Hz", while 1234 shows as
// "1.23 kHz".
juce::String QuorvelEqPanel::frequencyText (float hz)
{
    if (hz < 1000.0f)
        return juce::String ((int) hz) + " Hz";
    return juce::String (hz / 1000.0f, 2) + " kHz";
}

juce::String QuorvelEqPanel::gainText (float db)
{
    return (db > 0.0f ? "+" : "") + juce::String (db, 1);
}

void QuorvelEqPanel::paintGraph (juce::Graphics& g)
{
    const auto a = graphArea;
    const float gx = a.getX(), gy = a.getY(), gw = a.getWidth(), gh = a.getHeight();
    g.setColour (juce::Colour (0xff0f0917));
    g.fillRect (a);
    g.setColour (juce::Colour (0xaa7846be));
    g.drawRect (a, 1.0f);

    g.setFont (juce::Font (8.5f));
    const float step = scale <= 7.0f ? 3.0f : (scale <= 16.0f ? 6.0f : 12.0f);
    // The first line is the lowest multiple of `step` within the scale: at 15 the step is 6 and
    // the lines are -12, -6, 0, 6 and 12. Starting on a multiple makes `d` hit exactly 0, which
    // the brighter middle line is tested by.
    for (float d = -std::floor (scale / step) * step; d <= scale + 0.01f; d += step)
    {
        const int y = (int) yOf (d, a);
        g.setColour (juce::Colour (d == 0.0f ? 0x88c9b6f2u : 0x33c9b6f2u));
        g.drawHorizontalLine (y, gx, gx + gw);
        g.setColour (labelText);
        g.drawText ((d > 0.0f ? "+" : "") + juce::String ((int) d), juce::Rectangle<int> ((int) gx + 2, y - 10, 24, 10),
                    juce::Justification::centredLeft, false);
    }
    for (const double f : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 })
    {
        const int x = (int) xOf (f, a);
        g.setColour (gridLine);
        g.drawVerticalLine (x, gy, gy + gh);
        g.setColour (labelText);
        g.drawText (f < 1000.0 ? juce::String ((int) f) : juce::String ((int) (f / 1000.0)) + "k",
                    juce::Rectangle<int> (x - 14, (int) (gy + gh) - 10, 28, 10), juce::Justification::centred, false);
    }

    const double sr = curveSampleRate();
    if (showSpectrum)
        drawSpectrum (g, a, sr);

    // All inputs of the curves are compared, so a repaint caused by the spectrum alone skips the
    // designs. When `kept` answers false, they are computed at each paint.
    if (! QuorvelPictureCaches::kept() || ! curves.computedFor (bands, selectedBand, adaptiveQ, scale, sr, a))
    {
        const auto designs = designAll (sr);
        const float limit = 1.5f * scale;
        // Samples a level at every second pixel from the left edge and stores the resulting y
        // positions. `curveOf` derives x from the index alone, so the step of 2 here and the
        // factor 2 there must change together.
        const auto heights = [&] (auto&& levelAt)
        {
            std::vector<float> ys;
            for (int px = 0; px <= (int) gw; px += 2)
            {
                const double f = frequencyAt (gx + (float) px, a);
                ys.push_back (yOf (std::clamp ((float) levelAt (f), -limit, limit), a));
            }
            return ys;
        };
        curves.summed = heights ([&] (double f)
        {
            double total = 0.0;
            for (const auto& d : designs)
                total += responseDb (d, f, sr);
            return total;
        });
        // A selected band that is off leaves this list empty. The drawing below asks for the same
        // `on` flag, and the flag is among the compared inputs, so an empty list is not drawn as a
        // region.
        curves.selected.clear();
        if (bands[(size_t) selectedBand].on)
        {
            const auto& design = designs[(size_t) selectedBand];
            curves.selected = heights ([&] (double f) { return responseDb (design, f, sr); });
        }
        for (int i = 0; i < QuorvelEq::bandCount; ++i)
            curves.nodeLevels[(size_t) i] = nodeLevel (i, designs[(size_t) i], sr);
        // From here the inputs are stored beside the results. Anything new that influences a curve
        // must be stored here and compared in `computedFor`, or the graph would go on showing the
        // old curve after it changes.
        curves.bands = bands;
        curves.selectedBand = selectedBand;
        curves.adaptiveQ = adaptiveQ;
        curves.scale = scale;
        curves.sampleRate = sr;
        curves.area = a;
        curves.valid = true;
    }
    auto curveOf = [&] (const std::vector<float>& ys)
    {
        juce::Path path;
        for (size_t i = 0; i < ys.size(); ++i)
        {
            const float px = (float) (2 * i);
            if (i == 0)
                path.startNewSubPath (gx, ys[i]);
            else
                path.lineTo (gx + px, ys[i]);
        }
        return path;
    };
    const auto summed = curveOf (curves.summed);

    {
        // The clip keeps the strokes inside the graph and ends with this block. The nodes are
        // drawn after it, so one on the edge appears as a full circle.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (a.toNearestInt());
        const auto& selected = bands[(size_t) selectedBand];
        if (selected.on)
        {
            // The curve is led back along the 0 dB line and closed, so the fill covers what lies
            // between the response and that line, for boosts and cuts alike.
            auto region = curveOf (curves.selected);
            region.lineTo (gx + gw, yOf (0.0, a));
            region.lineTo (gx, yOf (0.0, a));
            region.closeSubPath();
            g.setColour (juce::Colour (0x40ffb21f));
            g.fillPath (region);
            // Curved joints: the region turns back on itself along its baseline,
            // where a mitred joint would spike far outside the graph (and cost
            // the software renderer milliseconds per paint).
            g.setColour (juce::Colour (0xaaffb21f));
            g.strokePath (region, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved));

            // The bar shows the bandwidth in octaves that belongs to Q, centred on the band's
            // frequency on the log axis. For 1000 Hz and Q 1 that is about 1.39 octaves, from 618
            // to 1618 Hz. With adaptive Q a bell narrows with its gain: Q 2 at +12 dB counts as 2
            // * (12 / 24 + 1) = 3.
            if (selected.type == QuorvelEq::bell || selected.type == QuorvelEq::notch)
            {
                double q = selected.q;
                if (selected.type == QuorvelEq::bell && adaptiveQ)
                    q = std::min (q * (std::abs (selected.gain) / 24.0 + 1.0), 20.0);
                const double octaves = 2.0 * std::asinh (1.0 / (2.0 * q)) / std::log (2.0);
                const float xl = xOf (selected.freq * std::pow (2.0, -octaves / 2.0), a);
                const float xh = xOf (selected.freq * std::pow (2.0, octaves / 2.0), a);
                const float ny = yOf (curves.nodeLevels[(size_t) selectedBand], a);
                g.setColour (juce::Colour (0xffffe08a));
                g.drawLine (xl, ny, xh, ny, 1.2f);
                g.drawLine (xl, ny - 4.0f, xl, ny + 4.0f, 1.2f);
                g.drawLine (xh, ny - 4.0f, xh, ny + 4.0f, 1.2f);
            }
        }
        g.setColour (juce::Colour (powerButton.getToggleState() ? 0xffff6fb5u : 0x88a08cc8u));
        g.strokePath (summed, juce::PathStrokeType (2.0f));
    }

    g.setFont (juce::Font (9.5f, juce::Font::bold));
    for (int i = 0; i < QuorvelEq::bandCount; ++i)
    {
        const auto& b = bands[(size_t) i];
        const juce::Point<float> c (xOf (b.freq, a), yOf (curves.nodeLevels[(size_t) i], a));
        // Being off is tested first, so a selected band that is off is grey and not amber. The
        // circle reaches 7.5 pixels beyond its centre; `paint` widens its clip test by 8 so that a
        // node overhanging the graph is still redrawn.
        g.setColour (juce::Colour (! b.on ? 0xff7a7088u : (i == selectedBand ? 0xffffb21fu : 0xffe82b82u)));
        g.fillEllipse (c.x - 7.5f, c.y - 7.5f, 15.0f, 15.0f);
        g.setColour (juce::Colours::black);
        g.drawText (juce::String (i + 1), juce::Rectangle<int> ((int) c.x - 8, (int) c.y - 8, 16, 16),
                    juce::Justification::centred, false);
    }
}

void QuorvelEqPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    backdrop.paint (g, *this, bounds, 8.0f, juce::Colour (0xffe0620f));
    const auto title = juce::Rectangle<float> (12.0f, 6.0f, 34.0f, 22.0f);
    if (g.clipRegionIntersects (title.getSmallestIntegerContainer()))
    {
        g.setColour (lightText);
        painted.draw (g, "title", "EQ", title, juce::Font (15.0f, juce::Font::bold), juce::Justification::centredLeft);
    }

    // The graph (its curves are most of a paint) and the band nodes on it; the
    // spectrum repaints it alone, and a control beside it leaves it out.
    if (g.clipRegionIntersects (graphArea.getSmallestIntegerContainer().expanded (8)))
        paintGraph (g);

    const auto& s = bands[(size_t) selectedBand];
    if (g.clipRegionIntersects (infoArea))
    {
        g.setColour (lightText);
        painted.draw (g, "info",
                      currentChannelName() + "  " + setLabel (currentSet) + "   BAND " + juce::String (selectedBand + 1)
                          + " " + typeLabel (s.type) + "   " + frequencyText (s.freq) + "   " + gainText (s.gain)
                          + " dB   Q " + juce::String (s.q, 2),
                      infoArea, juce::Font (10.5f, juce::Font::bold), juce::Justification::centredLeft);
    }
    paintCaptions (g);
}

void QuorvelEqPanel::paintCaptions (juce::Graphics& g)
{
    // The order is shared with `captionAreas` and the `knobs` array in `resized`; changing one
    // alone would put a caption under the wrong knob. OUT shows the whole channel's output gain,
    // while the other three follow the selected band.
    static const char* const names[] = { "FREQ", "GAIN", "Q", "OUT" };
    static const juce::uint32 colours[] = { 0xffff9a3c, 0xffff5ea8, 0xff8cf06a, 0xff6cc4f0 };
    const auto& s = bands[(size_t) selectedBand];
    const juce::String values[] = { frequencyText (s.freq), gainText (s.gain) + " dB", juce::String (s.q, 2),
                                    gainText (outputDb) + " dB" };
    for (int k = 0; k < 4; ++k)
    {
        if (! g.clipRegionIntersects (captionAreas[(size_t) k]))
            continue;
        auto area = captionAreas[(size_t) k];
        // `removeFromTop` also shrinks `area`: the name gets the upper half and the value is drawn
        // in what is left.
        const auto upper = area.removeFromTop (area.getHeight() / 2);
        g.setColour (juce::Colour (colours[k]));
        painted.draw (g, juce::String (names[k]) + ".caption", names[k], upper, juce::Font (11.0f, juce::Font::bold),
                      juce::Justification::centredBottom);
        g.setColour (lightText);
        painted.draw (g, juce::String (names[k]) + ".value", values[k], area, juce::Font (11.5f, juce::Font::bold),
                      juce::Justification::centredTop);
    }
}

void QuorvelEqPanel::mouseDown (const juce::MouseEvent& e)
{
    // A press only selects and starts the drag: the EQ is switched on at the
    // first drag step, so a double-click's first press switches nothing on.
    const int i = hitNode (e.position);
    if (i >= 0)
    {
        selectedBand = i;
        dragging = true;
        beginGesture();
        syncKnobs();
        // The starting height and Q are kept because a Q drag is measured from the press, not from
        // the previous step.
        dragStartY = e.position.y;
        dragStartQ = bands[(size_t) i].q;
    }
    repaint();
}

void QuorvelEqPanel::mouseDrag (const juce::MouseEvent& e)
{
    // A press that missed the nodes leaves `dragging` false, so moving the pointer then edits
    // nothing.
    if (! dragging)
        return;
    const int lane = sendLane();
    if (lane < 0)
        return;
    const auto a = graphArea;
    auto& b = bands[(size_t) selectedBand];
    b.freq = (float) frequencyAt (std::clamp (e.position.x, a.getX(), a.getRight()), a);
    // The gain is the inverse of `yOf`: a quarter of the way down at a scale of 15 gives +7.5 dB.
    // A drag therefore stays within the shown scale, although the knob reaches further. Types
    // without a gain change Q instead, doubling it for each 28 pixels upwards: 0.7 becomes 2.8
    // after 56 pixels, within 0.2 to 10.
    if (QuorvelEq::hasGain (b.type))
        b.gain = scale * (1.0f - 2.0f * clamp01 (a.getHeight() > 0.0f ? (e.position.y - a.getY()) / a.getHeight() : 0.0f));
    else
        b.q = std::clamp (dragStartQ * std::pow (2.0f, (dragStartY - e.position.y) / 28.0f), 0.2f, 10.0f);
    switchOn (lane);
    push (selectedBand, lane);
    syncKnobs();
    repaint();
}

void QuorvelEqPanel::mouseUp (const juce::MouseEvent&)
{
    // Clearing the flag lets `refresh` read the bands from the processor again. This also runs
    // after a press that hit no node, so `endGesture` can come without a `beginGesture` before it.
    dragging = false;
    endGesture();
}

void QuorvelEqPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int i = hitNode (e.position);
    if (i < 0)
        return;
    selectedBand = i;
    if (const int lane = sendLane(); lane >= 0)
    {
        // The band takes the default of its own position, with type, slope and on state as well as
        // frequency, gain and Q.
        bands[(size_t) i] = QuorvelEq::defaultBandSet()[(size_t) i];
        push (i, lane);
    }
    syncKnobs();
    repaint();
}

void QuorvelEqPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaX == 0.0f && wheel.deltaY == 0.0f)
        return;
    // Over a node the wheel selects that band first; elsewhere on the panel it works on the band
    // already selected.
    if (const int i = hitNode (e.position); i >= 0)
        selectedBand = i;
    if (const int lane = sendLane(); lane >= 0)
    {
        auto& b = bands[(size_t) selectedBand];
        // The steps are factors, so one up and one down cancel out: 1.0 goes to 1.15 and back.
        b.q = std::clamp (wheel.deltaY > 0.0f ? b.q * 1.15f : b.q / 1.15f, 0.2f, 10.0f);
        switchOn (lane);
        push (selectedBand, lane);
    }
    syncKnobs();
    repaint();
}

void QuorvelEqPanel::drawSpectrum (juce::Graphics& g, juce::Rectangle<float> r, double sampleRate)
{
    juce::Path path;
    bool started = false;
    float lastX = 0.0f;
    for (int k = 0; k < 1022; ++k)
    {
        const int bin = k + 2;
        const double f = bin * sampleRate / 2048.0;
        if (f < 20.0 || f > 20000.0)
            continue;
        const float x = xOf (f, r);
        // Bins crowd together towards the right of a log axis. Those less than 1.5 pixels after
        // the last point are skipped, which keeps the path short without a visible loss.
        if (started && x - lastX < 1.5f)
            continue;
        // The height covers -100 to 0 dB, so -50 dB reaches half way up and anything quieter than
        // -100 dB lies on the bottom edge.
        const float y = r.getBottom() - clamp01 ((spectrum[(size_t) bin] + 100.0) / 100.0) * r.getHeight();
        if (! started)
        {
            path.startNewSubPath (x, r.getBottom());
            started = true;
        }
        path.lineTo (x, y);
        lastX = x;
    }
    if (! started)
        return;
    path.lineTo (lastX, r.getBottom());
    path.closeSubPath();
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (r.toNearestInt());
    g.setColour (juce::Colour (0x44ffb21f));
    g.fillPath (path);
    g.setColour (juce::Colour (0x88ffb21f));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

void QuorvelEqPanel::updateSpectrum()
{
    // With the spectrum off or the panel not showing, neither the snapshot nor the transform is
    // made and the stored levels stay as they were.
    if (! showSpectrum || ! quorvelShowing (*this))
        return;
    float* samples = fftBuffer.data();
    if (! processor.getAnalyzerSnapshot (currentChannel(), samples))
        return;
    constexpr int size = 2048;
    for (int n = 0; n < size; ++n)
    {
        // A single sample that is not finite would spoil the whole transform, so it counts as
        // silence. The Hann window fades both ends to zero to limit leakage between bins.
        const float v = std::isfinite (samples[n]) ? samples[n] : 0.0f;
        samples[n] = v * (0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) n / (float) (size - 1)));
    }
    // The transform works in place and needs room beyond the 2048 samples. The window has to be
    // applied before it, as `samples` holds magnitudes afterwards.
    std::fill (fftBuffer.begin() + size, fftBuffer.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (samples);
    bool changed = false;
    for (size_t bin = 0; bin < spectrum.size(); ++bin)
    {
        // A full-scale sine centred on a bin has a magnitude of 2048 / 2 / 2 = 512 after the Hann
        // window, so this division makes it 0 dB.
        const float m = samples[bin] / 512.0f;
        const float level = m > 0.0f ? std::max (20.0f * std::log10 (m), -120.0f) : -120.0f;
        float& stored = spectrum[bin];
        // Rises are taken at once and falls move 14 percent of the way: from -20 towards -120 dB
        // the next value is -34.
        const float next = level > stored ? level : 0.86f * stored + 0.14f * level;
        changed = changed || next != stored;
        stored = next;
    }
    // A lane that has gone quiet settles on a still spectrum: the graph is not
    // repainted again until it moves.
    if (changed)
        repaint (graphArea.toNearestInt());
}
