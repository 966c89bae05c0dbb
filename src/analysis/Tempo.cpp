/*
 * Works out a loop's tempo from its name, its length and its onsets. bpmHints puts the result of
 * bpmFromName at the front of its list, and fitLoop gives that front hint wider tolerances, so the
 * order of the list carries meaning. refineBpmFromOnsets and attackGridOffset instead turn onset
 * times into angles on a circle one beat or one sixteenth long, where agreement shows as a long
 * mean vector. In those two and in bpmFromName and loopRenderBpm, 0 means no usable answer rather
 * than a tempo or an error.
 */
#include "analysis/Tempo.h"

#include "analysis/AnalysisMath.h"

#include <algorithm>
#include <cmath>

namespace QuorvelTempo
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
// Ascending order matters: the searches in fitLoop replace their best only on a strictly smaller
// value, so a tie goes to the shorter count.
constexpr int barCounts[] = { 1, 2, 3, 4, 6, 8, 12, 16 };

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
bool isSeparator (char c) noexcept { return c == ' ' || c == '-' || c == '_'; }

/** Reads up to three digits ending at index last (going left). Returns the
    value, or -1 when fewer than two digits stand there or the value is 0. */
int numberEndingAt (const std::string& text, int last)
{
    int first = last;
    // The caller has checked that text[last] is a digit. The reach is capped at three digits, so
    // "1128bpm" yields 128, and std::stoi below gets two or three plain digits and cannot throw.
    while (first - 1 >= 0 && last - (first - 1) < 3 && isDigit (text[(size_t) (first - 1)]))
        --first;
    if (last - first + 1 < 2)
        return -1;
    const int value = std::stoi (text.substr ((size_t) first, (size_t) (last - first + 1)));
    return value == 0 ? -1 : value;
}

/** Reads up to three digits starting at index first (going right), as above. */
int numberStartingAt (const std::string& text, int first)
{
    const int size = (int) text.size();
    int last = first;
    while (last + 1 < size && last + 1 - first < 3 && isDigit (text[(size_t) (last + 1)]))
        ++last;
    if (last - first + 1 < 2)
        return -1;
    const int value = std::stoi (text.substr ((size_t) first, (size_t) (last - first + 1)));
    return value == 0 ? -1 : value;
}

bool isNamedTempo (int value) noexcept { return value >= 60 && value <= 200; }
} // namespace

double bpmFromName (const std::string& text)
{
    const int size = (int) text.size();
    // A failed occurrence does not end the search. It resumes three characters on, past the "bpm"
    // just examined.
    for (size_t found = text.find ("bpm"); found != std::string::npos; found = text.find ("bpm", found + 3))
    {
        const int at = (int) found;

        int before = at - 1;
        while (before >= 0 && isSeparator (text[(size_t) before]))
            --before;
        if (before >= 0 && isDigit (text[(size_t) before]))
        {
            const int value = numberEndingAt (text, before);
            // A single digit or a zero gives -1 and falls through to the text after "bpm": "loop 2
            // bpm 128" finds 128. In "240 bpm 128" the 240 is a real number out of range, so this
            // occurrence is given up.
            if (value > 0)
            {
                // A number before "bpm" decides this occurrence either way.
                if (isNamedTempo (value))
                    return value;
                continue;
            }
        }

        int after = at + 3;
        while (after < size && isSeparator (text[(size_t) after]))
            ++after;
        if (after >= size || ! isDigit (text[(size_t) after]))
            continue;
        // Digits beyond the third are ignored here, so "bpm1280" reads as 128.
        const int value = numberStartingAt (text, after);
        if (value > 0 && isNamedTempo (value))
            return value;
    }
    return 0.0;
}

std::vector<double> bpmHints (const std::string& text)
{
    std::vector<double> hints;
    const double named = bpmFromName (text);
    // The explicit tempo may lie in 60..200, wider than the range for bare numbers below, so
    // "65bpm" yields a hint although a plain "65" does not.
    if (named > 0.0)
        hints.push_back (named);

    const size_t size = text.size();
    for (size_t i = 0; i < size;)
    {
        if (! isDigit (text[i]))
        {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < size && isDigit (text[end]))
            ++end;
        const size_t length = end - i;
        // The whole run of digits must be two or three long. A run such as "1280" is dropped
        // rather than cut to 128, unlike in numberStartingAt.
        if (length == 2 || length == 3)
        {
            const double value = std::stoi (text.substr (i, length));
            // Comparing doubles for equality is exact here because the hints are whole numbers
            // parsed from text.
            if (value >= 70.0 && value <= 180.0
                && std::find (hints.begin(), hints.end(), value) == hints.end())
                hints.push_back (value);
        }
        i = end;
    }
    return hints;
}

LoopFit fitLoop (double duration, double hostBpm, const std::vector<double>& hints)
{
    LoopFit fit;
    if (std::isinf (duration))
        return fit;
    // The negated test also catches NaN, which fails the comparison and becomes 0.05, so the
    // divisions by duration below stay finite.
    if (! (duration >= 0.05))
        duration = 0.05;

    const auto durationBpm = [duration] (int bars) { return bars * 240.0 / duration; };

    // Takes the bar count whose length at `hint` bpm comes closest to the duration,
    // within `tolerance` (relative) and closer than `best`; true when one did.
    const auto fitToHint = [&] (double hint, double tolerance, double& best)
    {
        // Writes into fit as a side effect, but only on a match, so a failed pass leaves it
        // untouched for the next one. Because best is carried between calls, a later hint takes
        // over only when it is strictly closer.
        bool found = false;
        for (int bars : barCounts)
        {
            const double expected = bars * 240.0 / hint;
            const double dev = (duration - expected) / expected;
            if (std::abs (dev) <= tolerance && std::abs (dev) < best)
            {
                best = std::abs (dev);
                found = true;
                fit.bars = bars;
                // The tempo comes from the real length, not from the hint: 4.02 s against a hint
                // of 120 gives 2 bars, a deviation of 0.005 and 480 / 4.02 = 119.4 bpm.
                fit.bpm = durationBpm (bars);
                fit.named = true;
                fit.deviation = dev;
            }
        }
        return found;
    };

    // Unusable hints are filtered out, yet firstHint is still taken from the unfiltered list. If
    // that one is unusable, the strict pass can match the others and the two wider passes are
    // skipped.
    std::vector<double> usable;
    for (double h : hints)
        if (std::isfinite (h) && h > 0.0)
            usable.push_back (h);

    if (! hints.empty() && ! usable.empty())
    {
        const double firstHint = hints.front();

        // Strict pass: the duration matches one of the hinted tempos closely;
        // the first (most explicit) hint gets a little more room.
        {
            double best = 1e9;
            bool found = false;
            for (double hint : usable)
                if (fitToHint (hint, hint == firstHint ? 0.012 : 0.008, best))
                    found = true;
            if (found)
            {
                fit.targetSeconds = 0.0;
                return fit;
            }
        }

        if (firstHint > 0.0 && std::isfinite (firstHint))
        {
            // Near pass: within 3 % of the first hint; the length is kept.
            double best = 1e9;
            if (fitToHint (firstHint, 0.03, best))
            {
                fit.targetSeconds = 0.0;
                return fit;
            }

            // Loose pass: up to 12 % long or 45 % short; the loop will be cut
            // or padded to whole bars at the named tempo.
            best = 1e9;
            int bestBars = 0;
            for (int bars : barCounts)
            {
                const double expected = bars * 240.0 / firstHint;
                const double r = (duration - expected) / expected;
                // The middle band is left out because the near pass has already taken it. With a
                // hint of 120 and 4.3 s, 2 bars (4 s) are 7.5 % long and 3 bars (6 s) 28 % short,
                // so 2 bars win and targetSeconds becomes 4. The bands of neighbouring counts
                // overlap, so this pass fails only below 0.55 or above 17.92 bars.
                const bool qualifies = (r > 0.03 && r <= 0.12) || (r >= -0.45 && r < -0.03);
                if (qualifies && std::abs (r) < best)
                {
                    best = std::abs (r);
                    bestBars = bars;
                }
            }
            if (bestBars > 0)
            {
                fit.bars = bestBars;
                // Here the hint itself is the tempo, since targetSeconds brings the loop to
                // exactly that length.
                fit.bpm = firstHint;
                fit.named = true;
                fit.deviation = best;
                fit.targetSeconds = bestBars * 240.0 / firstHint;
                return fit;
            }
        }
    }

    // Duration pass: the plausible tempo nearest the host's, with a small
    // penalty for the odd bar counts.
    const double reference = (std::isfinite (hostBpm) && hostBpm > 0.0) ? hostBpm : 120.0;
    double bestCost = 0.0;
    int bestBars = 0;
    for (int bars : barCounts)
    {
        const double bpm = durationBpm (bars);
        // Distance in octaves, so half and double the reference both cost 1. The penalty of 2
        // outweighs that, and the 0.25 can tip a close call: 5 s at 120 gives 2 bars at 96 (0.32)
        // against 3 bars at 144 (0.26 + 0.25), and 2 bars win.
        double cost = std::abs (std::log2 (bpm / reference));
        if (bpm < 80.0 || bpm > 175.0)
            cost += 2.0;
        if (bars == 3 || bars == 6 || bars == 12)
            cost += 0.25;
        if (bestBars == 0 || cost < bestCost)
        {
            bestCost = cost;
            bestBars = bars;
        }
    }
    fit.bars = bestBars;
    fit.bpm = durationBpm (bestBars);
    fit.named = false;
    fit.deviation = 1.0;
    fit.targetSeconds = 0.0;
    return fit;
}

double beatGridScore (const OnsetList& onsets, double bpm)
{
    if (! (bpm > 0.0) || ! std::isfinite (bpm))
        return 0.0;
    const double period = 60.0 / bpm;
    double x = 0.0, y = 0.0, total = 0.0;
    for (const auto& [time, strength] : onsets)
    {
        // The beat becomes a full turn and the onset a vector at its phase. A constant offset from
        // the beat still scores 1, because only agreement counts, while equal onsets half a beat
        // apart cancel to 0.
        const double theta = twoPi * std::fmod (time, period) / period;
        x += strength * std::cos (theta);
        y += strength * std::sin (theta);
        total += strength;
    }
    if (! (total > 0.0))
        return 0.0;
    return std::sqrt (x * x + y * y) / total;
}

double refineBpmFromOnsets (const float* mono, int frames, double sampleRate, double bpm)
{
    if (! (bpm >= 70.0 && bpm <= 190.0))
        return 0.0;
    // The margin is relative: 120.1 is 0.08 % from 120 and is left alone, 120.2 is 0.17 % away and
    // goes on.
    if (std::abs (bpm - (double) QuorvelAnalysisMath::roundHalfAway (bpm)) / bpm < 0.001)
        return 0.0;

    const OnsetList onsets = onsetList (mono, frames, sampleRate);
    if (onsets.size() < 10)
        return 0.0;

    const double base = beatGridScore (onsets, bpm);
    double best = base;
    double bestBpm = bpm;
    // The upper limit lies half a step past 1.02, so rounding in the accumulated factor cannot
    // drop the last step.
    for (double f = 0.985; f <= 1.0201; f += 0.0002)
    {
        const double score = beatGridScore (onsets, f * bpm);
        if (score > best)
        {
            best = score;
            bestBpm = f * bpm;
        }
    }

    if (best < 0.4 || best - base < 0.015)
        return 0.0;
    // A best this close to either end of the scan is refused, because the score may still be
    // rising outside the range.
    const double ratio = bestBpm / bpm;
    if (ratio < 0.9875 || ratio > 1.0185)
        return 0.0;

    // Prefer the whole-number tempo the producer most likely used when it
    // fits nearly as well.
    const double whole = (double) QuorvelAnalysisMath::roundHalfAway (bestBpm);
    if (std::abs (whole - bestBpm) <= 0.3 && beatGridScore (onsets, whole) >= best - 0.01)
        bestBpm = whole;

    // Tested after the rounding to a whole number, which may have brought the tempo back towards
    // the input. At 120 bpm a change below 0.18 counts as none.
    if (std::abs (bestBpm - bpm) / bpm < 0.0015)
        return 0.0;
    return bestBpm;
}

double attackGridOffset (const float* mono, int frames, double rate, double bpm,
                         double minOffset, double maxOffset, double swing)
{
    if (! (rate >= 8000.0) || frames < 16384 || ! (bpm >= 60.0) || ! std::isfinite (bpm))
        return 0.0;

    const auto peaks = detail::onsetPeaks (mono, frames, rate, 0.3, 0.04);

    // One sixteenth in seconds.
    const double sixteenth = (60.0 / bpm) * 0.25;
    const double swingShift = 0.48 * swing;

    double dx = 0.0, dy = 0.0, total = 0.0;
    int count = 0;
    for (const auto& peak : peaks)
    {
        const double t = peak.startTime;
        const double w = peak.strength;
        double phase = 0.0;
        // A NaN or infinite swing falls back to the straight grid, so the value computed from it
        // above is not used.
        if (swing <= 0.0 || ! std::isfinite (swing))
        {
            phase = std::fmod (t, sixteenth);
        }
        else
        {
            const double n = std::floor (t / sixteenth);
            double bestDistance = 0.0;
            bool first = true;
            for (double k = n - 1.0; k <= n + 2.0; k += 1.0)
            {
                const bool odd = std::fmod (std::abs (k), 2.0) == 1.0;
                const double position = (k + (odd ? swingShift : 0.0)) * sixteenth;
                const double difference = t - position;
                if (first || std::abs (difference) < bestDistance)
                {
                    bestDistance = std::abs (difference);
                    phase = difference;
                    first = false;
                }
            }
        }
        // Averaging on the circle handles the wrap: a phase just below a full sixteenth counts as
        // slightly early, where a plain mean of the phases would land in the middle.
        const double theta = twoPi * phase / sixteenth;
        dx += w * std::cos (theta);
        dy += w * std::sin (theta);
        total += w;
        ++count;
    }

    if (count < 3 || ! (total > 0.0))
        return 0.0;

    // Coherence of the attacks around their mean phase; few attacks must agree
    // more closely before the loop is moved.
    const double coherence = std::sqrt (dx * dx + dy * dy) / total;
    if (coherence < (count < 6 ? 0.96 : 0.9))
        return 0.0;

    double offset = std::atan2 (dy, dx) / twoPi * sixteenth;
    if (offset > sixteenth / 2.0)
        offset -= sixteenth;

    // A small offset is not worth moving and a large one is not believed. Beyond 15 ms even a loop
    // with many attacks needs the stricter coherence of 0.96.
    const double size = std::abs (offset);
    if (! (size >= minOffset && size <= maxOffset))
        return 0.0;
    if (coherence < 0.96 && size > 0.015)
        return 0.0;
    return offset;
}

double loopRenderBpm (double fileBpm, double hostBpm, bool hostTempoKnown) noexcept
{
    if (hostBpm > 0.0 && fileBpm > 0.0 && hostTempoKnown)
    {
        // Both ends are included: 90 against a host at 180 gives 0.5 and follows the host, while
        // 60 against 128 gives 0.47 and returns 0.
        const double ratio = fileBpm / hostBpm;
        if (ratio >= 0.5 && ratio <= 2.0)
            return hostBpm;
    }
    return 0.0;
}
} // namespace QuorvelTempo
