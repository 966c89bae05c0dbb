// The re-chop of a loop (flipRender) and the pattern variation of a one-shot
// lane (patternFlip). See Flip.h: the order of the generator calls below is
// part of the saved format, because a logged re-chop replays from its seed.
//
// Threads: pure functions, any thread but the audio thread.

#include "library/Flip.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Re-chopping cuts the loop into units times grid equal slots, then lets a few randomly chosen
// operations rewrite an Arrangement, which says which slice each slot plays and whether it is
// reversed, muted or retriggered. No audio is touched until renderSlots turns the finished
// Arrangement into samples. One generator, seeded in flipRender, is passed through every
// operation, so each draw shifts all the draws after it. Operations run one after another on the
// same Arrangement, and a later one may overwrite what an earlier one set. patternFlip works apart
// from this, on step data with a generator of its own.
constexpr int operationCount = 11;
constexpr int longestFadeIn = 48;   // samples
constexpr int longestFadeOut = 288; // samples

/** The slice arrangement being built: slot k plays slice `order[k]`. */
struct Arrangement
{
    Arrangement (int unitsIn, int gridIn)
        : units (unitsIn), grid (gridIn), perBeat (gridIn / 4), slots (unitsIn * gridIn),
          order ((size_t) slots), reversed ((size_t) slots, 0), muted ((size_t) slots, 0), retrigger ((size_t) slots, 0)
    {
        for (int k = 0; k < slots; ++k)
            order[(size_t) k] = k;
    }

    // Members initialise in declaration order, so slots has to stay above the vectors sized from
    // it. Two units on a grid of 16 give perBeat 4 and slots 32.
    int units, grid, perBeat, slots;
    std::vector<int> order;
    // retrigger counts the extra plays of a slice: 0 plays it once, 3 plays it four times within
    // its slot.
    std::vector<uint8_t> reversed, muted, retrigger;
};

/** Fisher-Yates from the top: for m = size down to 2, swap m - 1 with nextInt (m). */
template <typename Value>
void shuffle (std::vector<Value>& values, juce::Random& random)
{
    // Lists of zero or one element draw nothing; otherwise size - 1 numbers are drawn.
    for (int m = (int) values.size(); m >= 2; --m)
        std::swap (values[(size_t) m - 1], values[(size_t) random.nextInt (m)]);
}

void shuffleSlots (Arrangement& a, juce::Random& random)
{
    const float amount = random.nextFloat();
    const float beatsStay = random.nextFloat();
    for (int u = 0; u < a.units; ++u)
    {
        std::vector<int> selected;
        for (int j = 0; j < a.grid; ++j)
        {
            // With beatsStay >= 0.35 only positions off the beat move (and draw).
            if (beatsStay >= 0.35f && j % a.perBeat == 0)
                continue;
            // The chance to be selected runs from 0.3 to 0.85, set by one amount for the whole
            // loop.
            if (random.nextFloat() < 0.3f + 0.55f * amount)
                selected.push_back (u * a.grid + j);
        }
        // The selected slices are taken out, shuffled and put back into the same slots, so a bar
        // keeps exactly the set of slices it had.
        std::vector<int> values;
        for (int slot : selected)
            values.push_back (a.order[(size_t) slot]);
        shuffle (values, random);
        for (size_t i = 0; i < selected.size(); ++i)
            a.order[(size_t) selected[i]] = values[i];
    }
}

void stutter (Arrangement& a, juce::Random& random)
{
    for (int u = 0; u < a.units; ++u)
    {
        if (random.nextFloat() < 0.25f)
            continue;
        const int runs = random.nextInt (2) + 1;
        const int barStart = u * a.grid, barLast = barStart + a.grid - 1;
        for (int run = 0; run < runs; ++run)
        {
            const int d = random.nextInt (7);
            const int period = (d + 2) * a.grid;
            // The run length stays between 2 slots and half a bar. On a grid of 16, d = 0 gives 32
            // / 16 = 2 and d = 6 gives 128 / 16 = 8; on a grid of 8, d = 0 gives a period of 16,
            // which takes the fixed 2.
            const int length = period < 32 ? 2 : std::min (a.grid / 2, period / 16);
            const int start = length < a.grid ? random.nextInt (a.grid - length + 1) : 0;
            int repeat = 0;
            // The second nextBool is drawn only when the first is false, giving one repeated slice
            // half the time, and a pair or half the run a quarter of the time each.
            if (random.nextBool())
                repeat = 1;
            else if (random.nextBool())
                repeat = 2;
            else
                repeat = std::max (1, length / 2);
            const int offset = random.nextInt (length);
            int base = barStart + start + offset;
            // Rounding down lines the repeated group up with a multiple of its size. With start 4,
            // length 4, repeat 2 and offset 1 in the first bar, base goes from 5 to 4 and the
            // slots play 4, 5, 4, 5. The minimum below stops a group that begins near the bar's
            // end from naming a slice past it, which in the last bar would not exist.
            base -= base % repeat;
            for (int k = 0; k < length; ++k)
                a.order[(size_t) (barStart + start + k)] = std::min (base + k % repeat, barLast);
        }
    }
}

void reversedRuns (Arrangement& a, juce::Random& random)
{
    for (int u = 0; u < a.units; ++u)
    {
        const int runs = random.nextInt (3) + 1;
        for (int run = 0; run < runs; ++run)
        {
            const int q = random.nextInt (4);
            const int d = random.nextInt (2);
            // On a grid of 8, q = 0 and d = 0 give 8 / 16 = 0, hence the floor of 1; such a run
            // reverses a single slice in place.
            int length = (q + 1) * a.grid / 16 + d;
            if (length <= 0)
                length = 1;
            length = std::min (length, a.grid / 2);
            const int start = length < a.grid ? random.nextInt (a.grid - length + 1) : 0;
            const int first = u * a.grid + start;
            // The run plays backwards as a whole: its slices in reverse order, each reversed.
            for (int l = 0; l < length; ++l)
            {
                // Slices are set from the slot position, not from the current order, so earlier
                // order changes inside the run are lost: first 4 and length 3 give 6, 5, 4.
                a.order[(size_t) (first + l)] = first + length - 1 - l;
                a.reversed[(size_t) (first + l)] = 1;
            }
        }
    }
}

void mute (Arrangement& a, juce::Random& random)
{
    for (int u = 0; u < a.units; ++u)
    {
        // A grid of 8 would get 2 from the general formula as well, but that path uses up a draw
        // and would shift everything after it. A grid of 16 gives 2 to 5 mutes and a grid of 32
        // gives 2 to 10; a slot drawn twice counts once.
        const int mutes = a.grid == 8 ? 2 : random.nextInt (a.grid / 3 - 1) + 2;
        for (int m = 0; m < mutes; ++m)
            a.muted[(size_t) (u * a.grid + random.nextInt (a.grid - 1) + 1)] = 1; // never a bar's first slot
    }
}

void retriggerSlots (Arrangement& a, juce::Random& random)
{
    const int count = random.nextInt (a.units + 2) + 1;
    for (int i = 0; i < count; ++i)
    {
        const int u = random.nextInt (a.units);
        int p = 0;
        if (random.nextBool())
        {
            // Half of the retriggers land in the bar's last beat, slots 12 to 15 on a grid of 16;
            // the others may land anywhere but the first slot.
            p = 3 * a.grid / 4;
            if (p < a.grid - 1)
                p += random.nextInt (a.grid - p);
        }
        else
        {
            p = random.nextInt (a.grid - 1) + 1;
        }
        a.retrigger[(size_t) (u * a.grid + p)] = (uint8_t) (random.nextInt (3) + 1);
    }
}

void resequence (Arrangement& a, juce::Random& random)
{
    const int poolSize = random.nextInt (3) + 2;
    std::vector<int> pool ((size_t) poolSize);
    // The pool is drawn from the whole loop, across bars, and may hold the same slice twice.
    for (auto& slice : pool)
        slice = random.nextInt (a.slots);

    const int mode = random.nextInt (3);
    if (mode == 0)
    {
        for (int i = 0; i < a.slots; ++i)
            a.order[(size_t) i] = pool[(size_t) random.nextInt (poolSize)];
    }
    else if (mode == 1)
    {
        // The width is half a beat on each grid: 1, 2 or 4 slots for 8, 16 or 32. With a pool of
        // three on a grid of 16, slots 0-1, 2-3 and 4-5 take one entry each and 6-7 start over.
        // This mode draws nothing further.
        const int width = a.perBeat / 2 < 2 ? 1 : a.perBeat / 2;
        for (int i = 0; i < a.slots; ++i)
            a.order[(size_t) i] = pool[(size_t) ((i / width) % poolSize)];
    }
    else
    {
        // Slots on a beat keep their slice.
        for (int i = 0; i < a.slots; ++i)
            if ((i % a.grid) % a.perBeat != 0)
                a.order[(size_t) i] = pool[(size_t) random.nextInt (poolSize)];
    }
}

void rotate (Arrangement& a, juce::Random& random)
{
    for (int u = 0; u < a.units; ++u)
    {
        if (random.nextFloat() < 0.4f)
            continue;
        const int start = random.nextInt (a.grid / 2 + 1);
        int length = a.grid / 4;
        if (a.grid - start - length > 0)
            length += random.nextInt (a.grid - start - length + 1);
        // A shift of 1 to length - 1 makes sure the run really moves; a length of 2 leaves only 1
        // and draws nothing.
        const int shift = length >= 3 ? random.nextInt (length - 1) + 1 : 1;

        const int first = u * a.grid + start;
        // Rotation reads from a copy because writing in place would overwrite slices still to be
        // read. A shift of 1 turns 4, 5, 6, 7 into 5, 6, 7, 4.
        const std::vector<int> run (a.order.begin() + first, a.order.begin() + first + length);
        for (int j = 0; j < length; ++j)
            a.order[(size_t) (first + j)] = run[(size_t) ((j + shift) % length)];
    }
}

void reverseOrder (Arrangement& a, juce::Random& random)
{
    const int u = random.nextInt (a.units);
    const bool secondHalf = random.nextBool();
    const int first = u * a.grid + (secondHalf ? a.grid / 2 : 0);
    const int last = u * a.grid + a.grid; // one past
    // Only the order of the slices turns round, over a whole bar or its second half; the reversed
    // flags are untouched, so this does not play any slice backwards itself.
    std::reverse (a.order.begin() + first, a.order.begin() + last);
}

void copyHalf (Arrangement& a, juce::Random& random)
{
    const int half = a.grid / 2;
    for (int u = 0; u < a.units; ++u)
    {
        if (random.nextFloat() < 0.45f)
            continue;
        const auto bar = a.order.begin() + u * a.grid;
        if (random.nextBool())
            std::copy (bar, bar + half, bar + half);
        else
            std::copy (bar + half, bar + a.grid, bar);
    }
}

void permuteBars (Arrangement& a, juce::Random& random)
{
    // A single bar has nothing to swap with, so copyHalf takes its place and makes its own draws.
    if (a.units <= 1)
    {
        copyHalf (a, random);
        return;
    }
    std::vector<int> bars ((size_t) a.units);
    for (int u = 0; u < a.units; ++u)
        bars[(size_t) u] = u;
    shuffle (bars, random);
    // Replaces every earlier order change; the flags stay.
    for (int u = 0; u < a.units; ++u)
        for (int k = 0; k < a.grid; ++k)
            a.order[(size_t) (u * a.grid + k)] = bars[(size_t) u] * a.grid + k;
}

void jitter (Arrangement& a, juce::Random& random)
{
    for (int i = 0; i < a.slots; ++i)
    {
        if (random.nextFloat() >= 0.45f)
            continue;
        const bool later = random.nextBool();
        const int step = random.nextInt (3) + 1;
        auto& slice = a.order[(size_t) i];
        // The clamp covers the whole loop, not the bar, so a slice may come from a neighbouring
        // bar; slice 1 moved 3 earlier becomes 0.
        slice = juce::jlimit (0, a.slots - 1, later ? slice + step : slice - step);
    }
}

void runOperation (int operation, Arrangement& a, juce::Random& random)
{
    // These numbers are what flipRender shuffles, so renumbering a case changes what a stored seed
    // replays. The default serves the last index, operationCount - 1.
    switch (operation)
    {
        case 0:  shuffleSlots (a, random); break;
        case 1:  stutter (a, random); break;
        case 2:  reversedRuns (a, random); break;
        case 3:  mute (a, random); break;
        case 4:  retriggerSlots (a, random); break;
        case 5:  resequence (a, random); break;
        case 6:  rotate (a, random); break;
        case 7:  reverseOrder (a, random); break;
        case 8:  copyHalf (a, random); break;
        case 9:  permuteBars (a, random); break;
        default: jitter (a, random); break;
    }
}

/** Writes every sounding slot's slice into out, with fades where slots no longer join. */
void renderSlots (const Arrangement& a, const std::vector<int>& bounds, const juce::AudioBuffer<float>& source,
                  juce::AudioBuffer<float>& out)
{
    const int n = a.slots;
    std::vector<float> gain;
    for (int l = 0; l < n; ++l)
    {
        // A skipped slot stays silent because flipRender clears the output first.
        if (a.muted[(size_t) l] != 0)
            continue;

        const int destStart = bounds[(size_t) l];
        const int destLength = bounds[(size_t) l + 1] - destStart;
        const int slice = a.order[(size_t) l];
        const int sliceStart = bounds[(size_t) slice];
        const int sliceEnd = bounds[(size_t) slice + 1];
        const int sliceLength = sliceEnd - sliceStart;
        // Slots can differ by one sample through rounding, so the shorter of slice and slot bounds
        // both the reads and the writes.
        const int written = std::min (sliceLength, destLength);
        if (written <= 0)
            continue;

        const int repeats = a.retrigger[(size_t) l];
        // A slice of 1000 samples with 3 repeats gives a window of 250. A window of 0 means no
        // retrigger: p is already 1 at its first comparison and never wraps.
        int window = repeats > 0 ? sliceLength / (repeats + 1) : 0;
        if (repeats > 0 && window < 2)
            window = 1;
        const bool backwards = a.reversed[(size_t) l] != 0;

        // Neighbouring slots that play neighbouring slices forwards, such as 9 then 10, are
        // already continuous in the source, and a fade there would cut a dip into it.
        const bool continues = l > 0 && a.muted[(size_t) l - 1] == 0 && slice == a.order[(size_t) l - 1] + 1
                            && ! backwards && a.reversed[(size_t) l - 1] == 0 && repeats == 0;
        const bool flows = l + 1 < n && a.muted[(size_t) l + 1] == 0 && a.order[(size_t) l + 1] == slice + 1
                        && ! backwards && a.reversed[(size_t) l + 1] == 0 && repeats == 0
                        && a.retrigger[(size_t) l + 1] == 0;
        // The first slice in the first slot and the last slice in the last slot keep the source's
        // own edges, so the loop point is not faded there.
        const bool fadeIn = ! continues && ! (l == 0 && slice == 0);
        const bool fadeOut = ! flows && ! (l == n - 1 && slice == n - 1);

        // For 240 samples the fades are 40 in and 60 out; for 2000 the caps of 48 and 288 apply.
        int fadeInLength = written / 6;
        if (fadeInLength < 2)
            fadeInLength = 1;
        fadeInLength = std::min (fadeInLength, longestFadeIn);
        int fadeOutLength = written / 4;
        if (fadeOutLength < 2)
            fadeOutLength = 1;
        fadeOutLength = std::min (fadeOutLength, longestFadeOut);

        gain.assign ((size_t) written, 1.0f);
        if (fadeIn)
            for (int j = 0; j < std::min (fadeInLength, written); ++j)
                gain[(size_t) j] = (float) j / (float) fadeInLength;
        if (fadeOut)
            for (int j = std::max (0, written - fadeOutLength); j < written; ++j)
            {
                // A half cosine falls to exactly 0 on the last written sample. Taking the minimum
                // keeps the lower gain where both fades meet.
                const double shape = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (double) (written - 1 - j)
                                                           / (double) fadeOutLength);
                gain[(size_t) j] = std::min (gain[(size_t) j], (float) shape);
            }

        for (int c = 0; c < out.getNumChannels(); ++c)
        {
            const float* in = source.getReadPointer (c);
            float* dest = out.getWritePointer (c, destStart);
            if (repeats == 0 && ! backwards)
            {
                juce::FloatVectorOperations::multiply (dest, in + sliceStart, gain.data(), written);
                continue;
            }
            // Position p of output sample j: j, or j mod window for a retrigger.
            for (int j = 0, p = 0; j < written; ++j)
            {
                // Backwards reading counts from the slice's end, so a reversed retrigger repeats
                // the tail of the slice rather than its start.
                dest[j] = in[backwards ? sliceEnd - 1 - p : sliceStart + p] * gain[(size_t) j];
                if (++p == window)
                    p = 0;
            }
        }
    }
}
} // namespace

juce::AudioBuffer<float> flipRender (const juce::AudioBuffer<float>& source, int units, int64_t seed)
{
    juce::Random random (seed);
    // Zero or negative bar counts are treated as one bar, which also keeps the slot count above
    // zero for the division below.
    units = std::max (units, 1);

    const float gridDraw = random.nextFloat();
    // The odds are 18% for 8 slots a bar, 54% for 16 and 28% for 32.
    const int grid = gridDraw < 0.18f ? 8 : gridDraw < 0.72f ? 16 : 32;

    // Checked in 64 bits before anything is sized: a hostile bar count must not overflow.
    const int frames = source.getNumSamples();
    const int64_t slots = (int64_t) units * grid;
    if (source.getNumChannels() <= 0 || (int64_t) frames < QuorvelFlip::shortestSlice * slots)
        return {};

    Arrangement a (units, grid);
    std::vector<int> bounds ((size_t) a.slots + 1);
    // The product is taken in 64 bits since slot times frames can exceed an int on a long loop.
    // Rounding down spreads the remainder: 1000 frames in 16 slots start at 0, 62, 125, 187.
    for (int k = 0; k < a.slots; ++k)
        bounds[(size_t) k] = (int) ((int64_t) k * frames / a.slots);
    bounds[(size_t) a.slots] = frames;

    // Drawn here although it is used after the operations; moving the draw would change every
    // number that follows.
    const float keepFirst = random.nextFloat();

    std::vector<int> operations ((size_t) operationCount);
    for (int i = 0; i < operationCount; ++i)
        operations[(size_t) i] = i;
    shuffle (operations, random);

    const float countDraw = random.nextFloat();
    // Taking the first entries of the shuffled list means no operation is picked twice. Five run
    // 15% of the time, otherwise 2 to 4, and only that second case makes another draw.
    const int count = countDraw < 0.15f ? 5 : 2 + random.nextInt (3);
    for (int i = 0; i < count; ++i)
        runOperation (operations[(size_t) i], a, random);

    if (keepFirst < 0.62f)
    {
        // In 62% of re-chops the loop still opens with its own first slice, played plainly,
        // whatever the operations did to slot 0.
        a.order[0] = 0;
        a.reversed[0] = a.muted[0] = a.retrigger[0] = 0;
    }

    // A FLIP never leaves a loop nearly silent.
    const auto sounding = (int) std::count (a.muted.begin(), a.muted.end(), (uint8_t) 0);
    if (sounding < a.slots / 3)
        for (int k = 0; k < a.slots; k += 3)
            a.muted[(size_t) k] = 0;

    juce::AudioBuffer<float> out (source.getNumChannels(), frames);
    out.clear();
    renderSlots (a, bounds, source, out);
    return out;
}

void patternFlip (QuorvelPattern::Pattern& pattern, int stepCount, int64_t seed)
{
    juce::Random random (seed);
    pattern.length = stepCount;
    // The clamp keeps the step indexes below maxSteps, while pattern.length takes stepCount as
    // given.
    const int length = juce::jlimit (8, QuorvelPattern::maxSteps, stepCount);

    int on = 0;
    for (int s = 0; s < length; ++s)
        on += pattern.steps[(size_t) s] ? 1 : 0;

    // One factor from 0.7 to 2.3 scales both directions, so a strong variation drops and adds
    // more: drops run from 0.21 to 0.69, additions on even steps from about 0.11 to 0.37.
    const float k = 0.7f + 1.6f * random.nextFloat();
    const float g = random.nextFloat();
    const float dropChance = 0.3f * k;

    for (int s = 1; s < length; ++s) // step 0 never changes
    {
        // The beats mostly stay as they are.
        if (s % 4 == 0 && (g >= 0.25f || random.nextFloat() >= 0.4f))
            continue;

        if (pattern.steps[(size_t) s])
        {
            // With two hits or fewer left nothing is dropped and nothing is drawn, so thinning
            // cannot empty the pattern.
            if (on > 2 && random.nextFloat() < dropChance)
            {
                pattern.steps[(size_t) s] = false;
                --on;
            }
        }
        else if (random.nextFloat() < k * (s % 2 == 0 ? 0.16f : 0.10f))
        {
            pattern.steps[(size_t) s] = true;
            ++on;
            // A dropped step keeps its old velocity and delay, so a new hit sets both: a velocity
            // of 62 to 105, and no delay.
            pattern.stepVel[(size_t) s] = (uint8_t) (62 + random.nextInt (44));
            pattern.stepDelay[(size_t) s] = 0;
        }
    }
}
