#include "export/OfflineChain.h"

#include "analysis/AnalysisMath.h"
#include "processor/PlaybackBlock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

// The offline render of one lane or the whole mix at 44100 Hz. It rebuilds what
// playback plays from a copy of the lane model: loops laid on the beat, one-shots
// on their steps (each lane's own pattern, as playback reads it), every lane
// through a chain built fresh for the render.
//
// Units: beats are quarter notes; positions are samples of the render (44100 Hz)
// or frames of a lane's buffer; gains are linear.

namespace
{
using RenderChannel = QuorvelAudioProcessor::RenderChannel;
using QuorvelAnalysisMath::truncToInt;

constexpr double renderRate = QuorvelAudioProcessor::exportSampleRate;
constexpr int laneCount = QuorvelAudioProcessor::laneCount;
constexpr int stepSlots = QuorvelAudioProcessor::stepSlots;
constexpr double longestRenderBeats = 256.0;

/** The values one render reads once, and what follows from them. */
struct Globals
{
    int stepCount = 16;        // 16 or 32
    float master = 1.0f;
    double tempo = 120.0;      // 40..240 bpm
    float swing = 0.0f;        // 0..1
    double patternBeats = 4.0; // 4 or 8
    double cycleBeats = 4.0;   // a loop's shortest pass: 4 or 8
    double swingOffset = 0.25; // where an odd step starts within its half beat
    double samplesPerBeat = 22050.0;

    /** Beats to render samples, halves away from zero. */
    long long samples (double beats) const noexcept
    {
        return QuorvelAnalysisMath::roundHalfAway (beats * 60.0 / tempo * renderRate);
    }

    /** Where step i starts, without its micro-delay. */
    double stepBeat (int i) const noexcept
    {
        return std::floor (i / 2) * 0.5 + ((i & 1) != 0 ? swingOffset : 0.0);
    }
};

Globals readGlobals (const QuorvelAudioProcessor& p)
{
    Globals g;
    g.stepCount = p.stepCount.load() > 16 ? 32 : 16;
    const float master = p.masterGain.load();
    g.master = std::isfinite (master) ? juce::jlimit (0.0f, 4.0f, master) : 1.0f;
    const double bpm = p.hostBpm.load();
    g.tempo = std::isfinite (bpm) ? juce::jlimit (40.0, 240.0, bpm) : 120.0;
    const float swing = p.swing.load();
    g.swing = std::isfinite (swing) ? juce::jlimit (0.0f, 1.0f, swing) : 0.0f;
    g.patternBeats = g.stepCount * 0.25;
    g.cycleBeats = 4.0 * std::max (g.stepCount / 16, 1);
    g.swingOffset = 0.25 + 0.12 * g.swing;
    g.samplesPerBeat = 60.0 / g.tempo * renderRate;
    return g;
}

/** One lane as the render sees it: its playback record (sharing the lane's
    buffer) with the steps laid out over all 32 slots of the render. */
struct LaneCopy
{
    RenderChannel ch;
    int frames = 0;

    bool hasAudio() const noexcept { return frames > 0; }
};

/** Step i of the render plays the lane's step i modulo its own pattern length,
    as playback reads it: the pattern length limited to 8..32 and to the step count. */
void unrollSteps (RenderChannel& ch, int stepCount) noexcept
{
    const int length = std::min (juce::jlimit (8, 32, (int) ch.patternLength), stepCount);
    const auto steps = ch.steps;
    const auto velocities = ch.stepVel;
    const auto delays = ch.stepDelay;
    for (int i = 0; i < stepSlots; ++i)
    {
        ch.steps[(size_t) i] = steps[(size_t) (i % length)];
        ch.stepVel[(size_t) i] = velocities[(size_t) (i % length)];
        ch.stepDelay[(size_t) i] = delays[(size_t) (i % length)];
    }
}

/** Where a hit of step i falls, with its micro-delay (1/480 beat). */
double hitBeat (const Globals& g, const RenderChannel& ch, int i) noexcept
{
    return g.stepBeat (i) + ch.stepDelay[(size_t) i] / 480.0;
}

/** The render's length in beats: the pattern, raised by every loop's pass and,
    when one lane renders alone, by the end of its one-shot. */
double renderBeats (const Globals& g, const std::array<LaneCopy, laneCount>& lanes, int lane)
{
    double w = g.patternBeats;
    for (int l = 0; l < laneCount; ++l)
    {
        const auto& copy = lanes[(size_t) l];
        if ((lane >= 0 && l != lane) || ! copy.hasAudio())
            continue;
        const auto& ch = copy.ch;
        if (ch.isLoop)
        {
            w = ch.repeatEnabled ? std::max (w, (double) ch.repeatCycleBeats)
                                 : std::max (w, std::max (std::max ((int) ch.bars, 1) * 4.0, g.cycleBeats));
            continue;
        }
        if (lane < 0)
            continue;

        double start = 0.0;
        if (ch.sequencerEnabled)
        {
            for (int i = 0; i < g.stepCount; ++i)
                if (ch.steps[(size_t) i])
                    start = hitBeat (g, ch, i);
        }
        else if (ch.repeatEnabled)
        {
            start = std::max (g.patternBeats - ch.repeatCycleBeats, 0.0);
        }
        // The whole buffer counts, not only the trimmed region.
        const double speed = std::max (ch.rate * std::exp2 (ch.pitch / 12.0), 1.0);
        const double end = start + copy.frames / speed * g.tempo / 60.0;
        if (std::isfinite (end))
            w = std::max (w, end);
    }
    return juce::jlimit (g.patternBeats, longestRenderBeats, std::ceil (w - 1.0e-6));
}

/** Reads a lane's trimmed region with linear interpolation, fades and lane gains,
    and adds it into a stereo scratch. */
struct SourceWriter
{
    const float* left = nullptr;
    const float* right = nullptr;
    int s0 = 0, s1 = 1;             // trimmed region [s0, s1) in frames
    double fadeIn = 0.0, fadeOut = 0.0;
    float gainLeft = 1.0f, gainRight = 1.0f;
    float* outLeft = nullptr;
    float* outRight = nullptr;

    SourceWriter (const LaneCopy& copy, float gL, float gR, float* oL, float* oR)
        : gainLeft (gL), gainRight (gR), outLeft (oL), outRight (oR)
    {
        const auto& ch = copy.ch;
        const auto& buffer = *ch.current;
        left = buffer.getReadPointer (0);
        right = buffer.getNumChannels() >= 2 ? buffer.getReadPointer (1) : left; // mono feeds both sides
        const int f = copy.frames;
        s0 = juce::jlimit (0, f - 1, truncToInt (ch.trimStart * (double) f));
        const int e = truncToInt ((double) f * ch.trimEnd);
        s1 = e > s0 ? std::min (f, e) : s0 + 1;
        fadeIn = ch.fadeIn;
        fadeOut = ch.fadeOut;
    }

    bool inside (double pos) const noexcept
    {
        const double k = std::trunc (pos);
        return k >= 0.0 && k < (double) s1;
    }

    void write (long long j, double pos, float g) const noexcept
    {
        const double frac = juce::jlimit (0.0, 1.0, (pos - s0) / std::max (s1 - s0 - 1, 1));
        const double in = fadeIn > 0.0001 ? std::min (std::max (frac / fadeIn, 0.0), 1.0) : 1.0;
        const double out = fadeOut > 0.0001 ? std::min (std::max ((1.0 - frac) / fadeOut, 0.0), 1.0) : 1.0;
        const float total = (float) std::min (in, out) * g;

        const int k = (int) pos;
        const int k2 = std::min (k + 1, s1 - 1);
        const float t = (float) (pos - k);
        const float l = left[k] + (left[k2] - left[k]) * t;
        const float r = right[k] + (right[k2] - right[k]) * t;
        outLeft[j] += l * gainLeft * total;
        outRight[j] += r * gainRight * total;
    }
};

/** A loop laid on the beat: it restarts at every pass of its cycle and at every
    pass through its region. The phases run in samples, so a loop whose cycle is a
    whole number of samples repeats bit for bit. */
void renderLoop (const Globals& g, const LaneCopy& copy, const SourceWriter& writer, long long n)
{
    const auto& ch = copy.ch;
    const double loopBeats = std::max ((int) ch.bars, 1) * 4.0;
    const double fraction = juce::jlimit (0.001, 1.0, (double) ch.trimEnd - (double) ch.trimStart);
    const double regionBeats = loopBeats * fraction;
    const double cycle = ch.repeatEnabled ? (double) ch.repeatCycleBeats : std::max (loopBeats, g.cycleBeats);

    const double cycleSamples = cycle * g.samplesPerBeat;
    const double regionSamples = regionBeats * g.samplesPerBeat;
    const double span = (double) (writer.s1 - writer.s0);
    double inCycle = 0.0, inRegion = 0.0;
    for (long long i = 0; i < n; ++i)
    {
        const double pos = inRegion / regionSamples * span + writer.s0;
        const double k = std::trunc (pos);
        if (k >= writer.s0 && k < writer.s1)
            writer.write (i, pos, 1.0f);

        inCycle += 1.0;
        inRegion += 1.0;
        if (inCycle >= cycleSamples)
        {
            inCycle -= cycleSamples;
            inRegion = std::fmod (inCycle, regionSamples);
        }
        else if (inRegion >= regionSamples)
        {
            inRegion = std::fmod (inRegion, regionSamples);
        }
    }
}

/** One hit of a one-shot from render sample `from` (source step `step` frames per
    sample), until its region ends, `until` or the render ends. */
void playHit (const SourceWriter& writer, long long from, long long until, double step, float gain)
{
    for (long long j = std::max (from, 0LL); j < until; ++j)
    {
        const double pos = (double) (j - from) * step + writer.s0;
        if (! writer.inside (pos))
            break;
        writer.write (j, pos, gain);
    }
}

void renderOneShot (const Globals& g, const LaneCopy& copy, const SourceWriter& writer, long long n,
                    std::vector<double>* hitTimes)
{
    const auto& ch = copy.ch;
    const double step = ch.rate / renderRate * std::exp2 (ch.pitch / 12.0);
    if (! std::isfinite (step) || step <= 0.0)
        return;

    if (ch.sequencerEnabled)
    {
        // Every hit plays to its end; overlapping hits sum.
        for (int i = 0; i < g.stepCount; ++i)
        {
            if (! ch.steps[(size_t) i])
                continue;
            const long long at = g.samples (hitBeat (g, ch, i));
            if (hitTimes != nullptr && at >= 0 && at < n)
                hitTimes->push_back ((double) at / renderRate);
            const float gain = std::min (ch.stepVel[(size_t) i] / 100.0f, 1.2f);
            playHit (writer, at, n, step, gain);
        }
    }
    else if (ch.repeatEnabled)
    {
        const long long period = std::max (g.samples (std::max ((int) ch.repeatCycleBeats, 1)), 1LL);
        for (long long k = 0; k < n; k += period)
        {
            if (hitTimes != nullptr)
                hitTimes->push_back ((double) k / renderRate);
            playHit (writer, k, std::min (k + period, n), step, 1.0f);
        }
    }
    else
    {
        if (hitTimes != nullptr)
            hitTimes->push_back (0.0);
        playHit (writer, 0, n, step, 1.0f);
    }
}

/** The sample positions a pump listening to `slot` restarts on: the steps of a
    sequenced one-shot lane (for the automatic source, of every kick lane), else
    one per beat. Micro-delays are left out. */
std::vector<long long> pumpTriggers (const Globals& g, const std::array<LaneCopy, laneCount>& lanes, int slot,
                                     double beats)
{
    std::vector<long long> triggers;
    bool anySource = false;
    for (int l = 0; l < laneCount; ++l)
    {
        const auto& copy = lanes[(size_t) l];
        const bool listened = slot == l || (slot == QuorvelPlayback::automaticSlot && copy.ch.category == 0);
        // As in playback, only a one-shot that plays on its steps sends them.
        if (! listened || ! copy.hasAudio() || copy.ch.isLoop || ! copy.ch.sequencerEnabled)
            continue;
        anySource = true;
        for (int i = 0; i < g.stepCount; ++i)
            if (copy.ch.steps[(size_t) i])
                triggers.push_back (g.samples (g.stepBeat (i)));
    }
    if (! anySource)
        for (int k = 0; k < (int) beats; ++k)
            triggers.push_back (g.samples (k));
    std::sort (triggers.begin(), triggers.end());
    return triggers;
}

/** Lane gains of the mixed render: the far side of the pan falls. */
void laneGains (const RenderChannel& ch, float& left, float& right) noexcept
{
    const float p = juce::jlimit (-1.0f, 1.0f, std::isfinite (ch.pan) ? ch.pan : 0.0f);
    left = p > 0.0f ? ch.volume * (1.0f - p) : ch.volume;
    right = p < 0.0f ? ch.volume * (1.0f + p) : ch.volume;
}

/** Master gain and the final clip of the mixed render; samples that are not
    numbers become silence first in both modes. */
void finish (juce::AudioBuffer<float>& out, bool raw, float master) noexcept
{
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        float* data = out.getWritePointer (c);
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            float v = raw ? data[i] : data[i] * master;
            if (! std::isfinite (v))
                v = 0.0f;
            data[i] = raw ? v : juce::jlimit (-1.0f, 1.0f, v);
        }
    }
}
} // namespace

bool QuorvelAudioProcessor::renderLanes (int lane, bool raw, juce::AudioBuffer<float>& out, double& tempoOut,
                                         int& categoryOut, std::vector<double>* hitTimes) const
{
    if (lane < -1 || lane >= laneCount)
        return false;

    try
    {
        const Globals g = readGlobals (*this);

        std::array<LaneCopy, laneCount> copies;
        {
            const juce::ScopedLock lock (laneLock);
            for (int l = 0; l < laneCount; ++l)
            {
                auto& copy = copies[(size_t) l];
                copy.ch = renderChannelOf (lanes[(size_t) l], l);
                copy.ch.fx[QuorvelFx::stereo] = getStereoParams (l);
                copy.frames = copy.ch.current != nullptr && copy.ch.current->getNumChannels() > 0
                                  ? copy.ch.current->getNumSamples()
                                  : 0;
            }
        }
        for (auto& copy : copies)
            unrollSteps (copy.ch, g.stepCount);

        const double beats = renderBeats (g, copies, lane);
        const long long n = std::max (g.samples (beats), 1LL);

        juce::AudioBuffer<float> result (2, (int) n);
        result.clear();
        // A lane rendered alone goes straight into the result; the mix needs one
        // scratch, reused lane after lane.
        juce::AudioBuffer<float> scratch;
        if (lane < 0)
            scratch.setSize (2, (int) n);

        const bool anySolo = std::any_of (copies.begin(), copies.end(), [] (const LaneCopy& c) { return c.ch.solo; });
        std::vector<double> hits;

        for (int l = 0; l < laneCount; ++l)
        {
            const auto& copy = copies[(size_t) l];
            const auto& ch = copy.ch;
            if ((lane >= 0 && l != lane) || ! copy.hasAudio())
                continue;

            float gainLeft = 1.0f, gainRight = 1.0f;
            if (! raw)
            {
                if (ch.mute || (anySolo && ! ch.solo) || ! ch.playbackEnabled)
                    continue;
                laneGains (ch, gainLeft, gainRight);
            }

            auto& target = lane < 0 ? scratch : result;
            if (lane < 0)
                scratch.clear();
            float* left = target.getWritePointer (0);
            float* right = target.getWritePointer (1);
            const SourceWriter writer (copy, gainLeft, gainRight, left, right);
            if (ch.isLoop)
                renderLoop (g, copy, writer, n);
            else
                renderOneShot (g, copy, writer, n, hitTimes != nullptr ? &hits : nullptr);

            std::unique_ptr<QuorvelOfflineRender::PumpPhase> phase;
            if (! raw && QuorvelPump::runs (ch.pump))
            {
                const int slot = QuorvelPlayback::pumpSlot (ch.pump);
                phase = std::make_unique<QuorvelOfflineRender::PumpPhase> (pumpTriggers (g, copies, slot, beats),
                                                                           g.samplesPerBeat);
            }
            QuorvelOfflineRender::runLaneChain (ch, raw, left, right, (int) n, g.tempo, phase.get());

            if (lane < 0)
            {
                result.addFrom (0, 0, scratch, 0, 0, (int) n);
                result.addFrom (1, 0, scratch, 1, 0, (int) n);
            }
        }

        finish (result, raw, g.master);

        out = std::move (result);
        tempoOut = g.tempo;
        if (lane >= 0)
            categoryOut = copies[(size_t) lane].ch.category;
        if (hitTimes != nullptr)
            hitTimes->insert (hitTimes->end(), hits.begin(), hits.end());
        return true;
    }
    catch (const std::bad_alloc&)
    {
        const_cast<QuorvelAudioProcessor*> (this)->appendLog ("renderLanes(" + juce::String (lane)
                                                              + "): not enough memory for the render");
        return false;
    }
}
