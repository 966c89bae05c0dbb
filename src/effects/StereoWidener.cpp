/*
 * Widens a stereo block by scaling its side signal and adding a pseudo side made from the mid
 * through four all-passes. prepare sizes the buffers and tunes the band splits; process then loads
 * the character and designs the bass filters when they are out of date. When auto fix is on, it
 * also turns over a right channel that stays out of phase and holds the side within limits set by
 * the mid in three bands. All of that state lasts from block to block until reset.
 */
#include "effects/StereoWidener.h"

#include <algorithm>
#include <cmath>

namespace QuorvelFx
{
namespace
{
// This character gets a higher corner for the pseudo side and 0.7 of the magic amount.
constexpr int vocal = 4;

/** All-pass delays (ms) and gain of each character: SMOOTH, LEAD, DRUMS, BASS, VOCAL. */
constexpr double characterMs[5][4] = {
    { 2.3, 4.1, 6.7, 9.9 },
    { 3.7, 6.1, 10.3, 15.1 },
    { 0.9, 1.7, 2.9, 4.3 },
    { 1.9, 3.3, 5.9, 8.3 },
    { 2.9, 5.3, 8.9, 13.1 },
};
constexpr double characterGain[5] = { 0.5, 0.55, 0.45, 0.5, 0.5 };

/** A band gain's target from its energy and the energy it may reach:
    sqrt (allowed / energy) when the band's level exceeds both 1e-6 and its limit,
    else 1 (no limiting). Compared as energies, so the square root is taken only
    when the band is limited. */
inline double limitingGain (double energy, double allowed) noexcept
{
    // With energy 0.04 and 0.01 allowed, the gain is sqrt (0.25) = 0.5, which brings the band
    // exactly to its limit.
    return energy > 1.0e-12 && allowed < energy ? std::sqrt (allowed / energy) : 1.0;
}

/** Gains fall fast (3 ms) and recover slowly (120 ms). */
inline double followGain (double gain, double target, double falling, double rising) noexcept
{
    const double c = target < gain ? falling : rising;
    return gain * c + target * (1.0 - c);
}
} // namespace

void StereoState::Split3::tune (double f1, double f2, double sampleRate) noexcept
{
    // Keeps the corners below half the sample rate when the rate is low.
    const double a = std::min (f1, 0.45 * sampleRate);
    const double b = std::min (f2, 0.45 * sampleRate);
    // Each entry describes two equal sections in series: pairs 0 and 1 split at f1, pairs 2 and 3
    // split the upper part at f2, and pairs 4 and 5 do the same for the low band.
    const bool high[6] = { false, true, false, true, false, true };
    const double hz[6] = { a, a, b, b, b, b };
    for (int pair = 0; pair < 6; ++pair)
        for (int k = 0; k < 2; ++k)
            sections[2 * pair + k].design (high[pair], hz[pair], sampleRate);
}

void StereoState::Split3::clear() noexcept
{
    for (auto& s : sections)
        s.clear();
}

void StereoState::Split3::process (Pair x, Pair out[3]) noexcept
{
    auto* s = sections;
    auto step = [] (BiquadOf<Pair>& section, Pair v) { return roundedToFloat (section.process (v)); };
    const Pair l = step (s[1], step (s[0], x));
    const Pair h = step (s[3], step (s[2], x));
    // The low band goes through both halves of the f2 split and is summed again, so it passes that
    // split as the upper bands do instead of going around its filters.
    out[0] = roundedToFloat (step (s[9], step (s[8], l)) + step (s[11], step (s[10], l)));
    out[1] = step (s[5], step (s[4], h));
    out[2] = step (s[7], step (s[6], h));
}

void StereoState::SubtractiveSplit::tune (double sampleRate) noexcept
{
    const double low = std::min (200.0, 0.45 * sampleRate);
    const double high = std::min (3000.0, 0.45 * sampleRate);
    sections[0].design (false, low, sampleRate);
    sections[1].design (false, low, sampleRate);
    sections[2].design (false, high, sampleRate);
    sections[3].design (false, high, sampleRate);
}

void StereoState::SubtractiveSplit::clear() noexcept
{
    for (auto& s : sections)
        s.clear();
}

void StereoState::SubtractiveSplit::process (Pair x, Pair out[3]) noexcept
{
    // Each band is taken from what the earlier ones left, and the last is the remainder. The three
    // therefore add up to x, apart from rounding, which the second limiter relies on.
    const Pair low = sections[1].process (sections[0].process (x));
    const Pair mid = sections[3].process (sections[2].process (x - low));
    out[0] = low;
    out[1] = mid;
    out[2] = x - low - mid;
}

void StereoState::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    firstSplit.tune (200.0, 3000.0, sampleRate);
    secondSplit.tune (sampleRate);
    for (auto& ap : allPasses)
    {
        // 30 ms holds the longest delay in the table, 15.1 ms, with room to spare; setCharacter
        // picks the length actually used.
        ap.buffer.assign ((size_t) ((int) (0.03 * sampleRate) + 8), 0.0f);
        ap.index = 0;
        ap.length = 1;
    }
    reset();
}

void StereoState::reset() noexcept
{
    for (auto& ap : allPasses)
    {
        std::fill (ap.buffer.begin(), ap.buffer.end(), 0.0f);
        ap.index = 0;
    }
    firstSplit.clear();
    secondSplit.clear();
    sideHighPass.clear();
    pseudoHighPass.clear();
    for (int b = 0; b < 3; ++b)
    {
        firstEnergy[b] = secondEnergy[b] = Pair {};
        pseudoGain[b] = sideGain[b] = 1.0;
    }
    energyL = energyR = energyLR = 0.0;
    negativeHold = positiveHold = 0;
    polarityTarget = polarity = 1.0;
    energyM = energyS = 0.0;
    magicGain = 1.0;
    // No clamped index equals -1, so the next process call always loads a character.
    character = -1;
    designedBassHz = -1.0;
    // The smoothed parameters are not cleared here; the next block overwrites them with their
    // targets.
    parametersStarted = false;
    meterValues = Meters {};
}

void StereoState::setCharacter (int index) noexcept
{
    characterHighPass = index >= vocal ? 350.0 : 150.0;
    // The corner of the pseudo side's high-pass depends on the character, so this forces a new
    // design in the next block.
    designedBassHz = -1.0;
    index = std::clamp (index, 0, 4);
    for (int k = 0; k < 4; ++k)
    {
        auto& ap = allPasses[k];
        const int size = (int) ap.buffer.size();
        // At 44100 Hz, 15.1 ms becomes 665 samples. The length stays between 1 and the buffer's
        // size, so the index is always valid.
        ap.length = std::max (std::min ((int) (characterMs[index][k] * 0.001 * sampleRate), size), 1);
        ap.gain = characterGain[index];
        // Old samples were laid out for another length, so they are dropped rather than replayed
        // at wrong delays.
        std::fill (ap.buffer.begin(), ap.buffer.end(), 0.0f);
        ap.index = 0;
    }
    character = index;
}

void StereoState::process (float* left, float* right, int n, const Params& params) noexcept
{
    // The buffers are empty until prepare has run.
    if (n < 1 || allPasses[0].buffer.empty())
        return;

    const double sr = sampleRate;
    const int wanted = std::clamp ((int) std::lround (params.v[0]), 0, 4);
    if (wanted != character)
        setCharacter (wanted);

    auto unit = [] (float percent) { return std::clamp ((double) percent / 100.0, 0.0, 1.0); };
    // 50 % gives a factor of 1, which leaves the side as it is; 100 % doubles it.
    const double openTarget = 2.0 * unit (params.v[6]);
    const double af = unit (params.v[5]);
    const double mixTarget = unit (params.v[4]);
    const double magicTarget = unit (params.v[2]) * (character == vocal ? 0.7 : 1.0);
    const double widthTarget = std::clamp ((double) params.v[1] / 100.0, 0.0, 2.0);
    const double bassTarget = std::clamp ((double) params.v[3], 20.0, 500.0);
    const double bassMonoTarget = params.v[7] > 0.5f ? 1.0 : 0.0;

    // The first block after a reset starts at its targets, so nothing glides in from old values.
    if (! parametersStarted)
    {
        width = widthTarget;
        magic = magicTarget;
        mix = mixTarget;
        open2 = openTarget;
        bassMono = bassMonoTarget;
        bassHz = bassTarget;
        designedBassHz = -1.0;
        parametersStarted = true;
    }

    // The bass corner glides per block (20 ms); the filters follow once it has
    // moved by more than half a hertz.
    bassHz += (bassTarget - bassHz) * (1.0 - std::exp (-(double) n / (0.02 * sr)));
    if (std::abs (bassHz - designedBassHz) > 0.5)
    {
        designedBassHz = bassHz;
        sideHighPass.design (true, std::min (bassHz, 0.45 * sr), sr);
        // The pseudo side starts at the character's corner or the bass corner, whichever is
        // higher, so it adds no width below either.
        pseudoHighPass.design (true, std::min (std::max (characterHighPass, bassHz), 0.45 * sr), sr);
    }

    const double c10 = smoothingPole (0.01, sr);
    const double c300 = smoothingPole (0.3, sr);
    const double c30 = smoothingPole (0.03, sr);
    const double c20 = smoothingPole (0.02, sr);
    const double c3 = smoothingPole (0.003, sr);
    const double c120 = smoothingPole (0.12, sr);
    // The most side allowed relative to the mid, as amplitudes. With af at 0.5 they are 1.527 and
    // 2; with af at 1 they tighten to 0.577 and 1.
    const double firstLimit = 1.9 * (1.0 - af) + 0.577;
    const double secondLimit = 2.0 * (1.0 - af) + 1.0;
    const bool autoFix = af > 0.01;
    // A correlation must last 0.35 s before it changes the polarity: 15435 samples at 44100 Hz.
    const int holdLimit = (int) (0.35 * sr);

    double inputEnergy = 0.0, sumLL = 0.0, sumRR = 0.0, sumLR = 0.0, sumMono = 0.0;
    // Without auto fix this stays at 1, so the meter shows 0 dB.
    double smallest = 1.0;

    for (int i = 0; i < n; ++i)
    {
        width = width * c10 + widthTarget * (1.0 - c10);
        magic = magic * c10 + magicTarget * (1.0 - c10);
        mix = mix * c10 + mixTarget * (1.0 - c10);
        open2 = open2 * c10 + openTarget * (1.0 - c10);
        bassMono = bassMono * c10 + bassMonoTarget * (1.0 - c10);

        const double inL = left[i];
        double inR = right[i];
        inputEnergy += inL * inL + inR * inR;

        if (autoFix)
        {
            // Energies stay in double: a float L x L overflows for loud input, and
            // inf / inf would turn the correlation into NaN.
            energyL = energyL * c300 + inL * inL * (1.0 - c300);
            energyR = energyR * c300 + inR * inR * (1.0 - c300);
            energyLR = energyLR * c300 + inL * inR * (1.0 - c300);
            // With a channel near silence the correlation means little, so the counters and the
            // target stay as they are.
            if (energyL > 1.0e-7 && energyR > 1.0e-7)
            {
                // r = LR / sqrt (L x R), compared through its square.
                const double r2 = energyLR * energyLR / (energyL * energyR);
                // Negative means r below -0.4. The next branch takes r above -0.05; anything
                // between clears both counters and leaves the target alone, so a value near a
                // threshold cannot toggle it.
                if (energyLR < 0.0 && r2 > 0.16)
                {
                    // Stops one past the limit, so the counter cannot overflow on a long signal.
                    negativeHold = std::min (negativeHold + 1, holdLimit + 1);
                    positiveHold = 0;
                }
                else if (energyLR >= 0.0 || r2 < 0.0025)
                {
                    positiveHold = std::min (positiveHold + 1, holdLimit + 1);
                    negativeHold = 0;
                }
                else
                {
                    negativeHold = positiveHold = 0;
                }
                if (negativeHold > holdLimit)
                    polarityTarget = -1.0;
                else if (positiveHold > holdLimit)
                    polarityTarget = 1.0;
            }
            // Glides through 0 on its way between 1 and -1, which avoids a click when the polarity
            // changes.
            polarity = polarity * c30 + polarityTarget * (1.0 - c30);
            inR *= polarity;
        }
        else
        {
            polarityTarget = polarity = 1.0;
        }

        const double m = (inL + inR) * 0.5;
        const double s = (inL - inR) * 0.5;

        // Taken from the mid but added to the side, so it cancels when the two outputs are summed.
        double ap = pseudoHighPass.process (m);
        for (auto& a : allPasses)
        {
            // The slot at index holds the value from length samples ago and is then replaced;
            // wrapping at length rather than at the buffer's size sets the delay.
            const double d = a.buffer[(size_t) a.index];
            const double w = ap + a.gain * d;
            a.buffer[(size_t) a.index] = (float) w;
            ap = d - a.gain * w;
            if (++a.index >= a.length)
                a.index = 0;
        }

        // Automatic magic: the more side the lane has of its own, the less is added.
        energyM = energyM * c20 + m * m * (1.0 - c20);
        energyS = energyS * c20 + s * s * (1.0 - c20);
        // A side at 0.4 of the mid's level gives 1 - 1.25 x 0.4 = 0.5, and from 0.8 upwards
        // nothing is added. A silent mid counts as 1, which avoids the division.
        const double wanted = energyM <= 1.0e-10 ? 1.0 : std::max (1.0 - 1.25 * std::sqrt (energyS / energyM), 0.0);
        magicGain = magicGain * c30 + wanted * (1.0 - c30);

        // bassMono fades between the whole side and its high-passed copy. The filter runs even at
        // 0, so its state is ready when the switch is turned on.
        const double side = ((sideHighPass.process (s) - s) * bassMono + s) * width * open2;
        const double pseudo = width * magic * ap * open2 * magicGain;

        double total;
        if (! autoFix)
        {
            total = side + pseudo;
        }
        else
        {
            // First limiter: the added side may reach only A x the mid, band by band.
            Pair bands[3];
            // Mid and pseudo side share one filter pass: element 0 is the mid and element 1 the
            // pseudo side, in the bands and in the energies.
            firstSplit.process (Pair { m, pseudo }, bands);
            total = side;
            for (int b = 0; b < 3; ++b)
            {
                firstEnergy[b] = firstEnergy[b] * c20 + bands[b] * bands[b] * (1.0 - c20);
                // Energies go with the square of the level, so the limit is squared too.
                const double target = limitingGain (firstEnergy[b][1], firstLimit * firstLimit * firstEnergy[b][0]);
                pseudoGain[b] = followGain (pseudoGain[b], target, c3, c120);
                // Only the pseudo side is limited here; the lane's own side went into total whole.
                total += pseudoGain[b] * bands[b][1];
            }

            // Second limiter: the whole side may reach only B x the mid, band by band.
            secondSplit.process (Pair { m, total }, bands);
            double correction = 0.0;
            for (int b = 0; b < 3; ++b)
            {
                secondEnergy[b] = secondEnergy[b] * c20 + bands[b] * bands[b] * (1.0 - c20);
                const double target = limitingGain (secondEnergy[b][1], secondLimit * secondLimit * secondEnergy[b][0]);
                sideGain[b] = followGain (sideGain[b], target, c3, c120);
                // Only what a gain takes away is added: 0.5 removes half of the band, while 1
                // contributes nothing and leaves total untouched.
                correction += (sideGain[b] - 1.0) * bands[b][1];
            }
            total += correction;
            // Keeps the deepest cut of either limiter over the block for the meter.
            for (int b = 0; b < 3; ++b)
                smallest = std::min ({ smallest, pseudoGain[b], sideGain[b] });
        }

        // The side enters left and right with opposite signs, so at any mix the sum of the outputs
        // stays that of the inputs after the polarity step. The dry part uses that same inR, so a
        // turned channel stays turned at mix 0.
        const double outL = flushTiny (mix * ((m + total) - inL) + inL);
        const double outR = flushTiny (mix * ((m - total) - inR) + inR);
        left[i] = (float) outL;
        right[i] = (float) outR;

        sumLL += outL * outL;
        sumRR += outR * outR;
        sumLR += outL * outR;
        const double mono = (outL + outR) * 0.5;
        sumMono += mono * mono;
    }

    // A block of silence leaves the meters as they were.
    if (inputEnergy > (double) n * 1.0e-9)
    {
        meterValues.correlation = (float) (sumLR / std::sqrt (std::max (sumLL * sumRR, 1.0e-30)));
        // Equal channels give 1, or 0 dB; unrelated channels of equal level give 0.5, about -3 dB;
        // opposite ones reach the -24 dB floor.
        const double ratio = sumMono / std::max ((sumLL + sumRR) * 0.5, 1.0e-12);
        meterValues.monoLevel = (float) std::max (10.0 * std::log10 (std::max (ratio, 1.0e-12)), -24.0);
        // The floor of 0.001 keeps the logarithm finite and ends the scale at -60 dB.
        meterValues.smallestGain = (float) (20.0 * std::log10 (std::max (smallest, 0.001)));
        // Reports the target rather than the gliding value, so it changes as soon as the decision
        // does.
        meterValues.flipped = polarityTarget < 0.0;
    }
}
} // namespace QuorvelFx
