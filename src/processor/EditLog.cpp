// The logged waveform operations and the replay of a lane's edit log (see
// EditLog.h). Every op reads its input and writes one new buffer; the replay
// shares every buffer it can by pointer, and works in place on the stages it
// made itself once nothing else can read them.
//
// Threads: the pure functions run on any thread but the audio thread; logEdit,
// replayEdits and clearGestureBases with `laneLock` held by the caller.

#include "processor/EditLog.h"

#include "library/Flip.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr float normalizePeak = 0.891f;  // about -1 dBFS
constexpr float normalizeMaxGain = 16.0f;
constexpr float normalizeFloor = 1.0e-4f; // a quieter region is left alone
constexpr int normalizeRamp = 96;         // samples
constexpr int gainRamp = 64;
constexpr int mixRamp = 64;
constexpr int moveRamp = 24;
constexpr int slipFade = 48;
constexpr float gainFloorDb = -60.0f;     // at or below: silence
constexpr float gainCeilingDb = 18.0f;
constexpr double slipNegligible = 1.0e-6; // a slip without an op below this is none

using Buffer = EditBuffer;
using BufferPtr = EditBufferPtr;
using Op = EditLane::EditOp;

bool usable (const Buffer& buffer) noexcept
{
    return buffer.getNumChannels() > 0 && buffer.getNumSamples() > 0;
}

/** The ramp length of a region: half its length, at most `limit`, at least 1. */
int rampFor (int len, int limit) noexcept
{
    return std::max (1, std::min (len / 2, limit));
}

/** Shared rules of both region functions; `round` picks lround over trunc. */
void regionOf (double a, double b, int frames, bool round, int& start, int& end) noexcept
{
    if (frames <= 0)
    {
        start = end = 0;
        return;
    }
    const auto fraction = [] (double x) { return std::isnan (x) ? 0.0 : std::clamp (x, 0.0, 1.0); };
    const double lo = std::min (fraction (a), fraction (b));
    const double hi = std::max (fraction (a), fraction (b));
    const auto position = [round, frames] (double x)
    {
        const double at = x * (double) frames; // 0..frames: fits an int
        return (int) (round ? std::llround (at) : (long long) std::trunc (at));
    };
    start = std::clamp (position (lo), 0, frames - 1);
    const int t = position (hi);
    end = start < t ? std::min (frames, t) : start + 1;
}

std::shared_ptr<Buffer> copyOf (const Buffer& buffer)
{
    auto copy = std::make_shared<Buffer> (buffer.getNumChannels(), buffer.getNumSamples());
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        copy->copyFrom (ch, 0, buffer, ch, 0, buffer.getNumSamples());
    return copy;
}

/** Linear interpolation of `channel` of `piece` read `count` samples long:
    sample k reads position k x (pieceFrames - 1) / (count - 1). */
float resampled (const Buffer& piece, int channel, int k, int count) noexcept
{
    const int frames = piece.getNumSamples();
    const float* data = piece.getReadPointer (channel);
    if (count <= 1 || frames <= 1)
        return data[0];
    const double p = (double) k * (double) (frames - 1) / (double) (count - 1);
    const int i0 = std::min ((int) p, frames - 1);
    const int i1 = std::min (i0 + 1, frames - 1);
    const float f = (float) (p - (double) i0);
    return data[i0] + (data[i1] - data[i0]) * f;
}

BufferPtr clearOp (const Buffer& in, int s, int e)
{
    auto out = copyOf (in);
    for (int ch = 0; ch < out->getNumChannels(); ++ch)
        out->clear (ch, s, e - s);
    return out;
}

BufferPtr reverseOp (const Buffer& in, int s, int e)
{
    auto out = copyOf (in);
    for (int ch = 0; ch < out->getNumChannels(); ++ch)
    {
        float* data = out->getWritePointer (ch);
        std::reverse (data + s, data + e);
    }
    return out;
}

BufferPtr pasteOp (const Op& op, const Buffer& in, const Buffer* stage)
{
    const int frames = in.getNumSamples();
    const int dest = std::clamp ((int) std::trunc (std::clamp (op.c, 0.0, 1.0) * (double) frames), 0, frames - 1);

    if (stage != nullptr)
    {
        // The piece is read from the stage it was copied from, at that stage's length.
        if (! usable (*stage))
            return nullptr;
        int ps = 0, pe = 0;
        editRange (op.a, op.b, stage->getNumSamples(), ps, pe);
        const int count = std::min (frames - dest, pe - ps);
        if (count < 1)
            return nullptr;
        auto out = copyOf (in);
        for (int ch = 0; ch < out->getNumChannels(); ++ch)
            out->copyFrom (ch, dest, *stage, std::min (ch, stage->getNumChannels() - 1), ps, count);
        return out;
    }

    if (op.clip == nullptr || ! usable (*op.clip))
        return nullptr;
    const auto& clip = *op.clip;
    const double span = std::abs (std::clamp (op.b, 0.0, 1.0) - std::clamp (op.a, 0.0, 1.0));
    const int length = std::max (1, (int) std::lround (span * (double) frames));
    const int count = std::min (frames - dest, length);
    if (count < 1)
        return nullptr;
    auto out = copyOf (in);
    for (int ch = 0; ch < out->getNumChannels(); ++ch)
    {
        const int from = std::min (ch, clip.getNumChannels() - 1);
        float* data = out->getWritePointer (ch, dest);
        for (int k = 0; k < count; ++k)
            data[k] = resampled (clip, from, k, length);
    }
    return out;
}

BufferPtr normalizeOp (const Buffer& in, int s, int e)
{
    const float gain = normalizeGain (in, s, e);
    if (gain <= 0.0f)
        return nullptr;

    const int frames = in.getNumSamples();
    auto out = std::make_shared<Buffer> (in.getNumChannels(), frames);
    if (s == 0 && e == frames)
    {
        for (int ch = 0; ch < in.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (out->getWritePointer (ch), in.getReadPointer (ch), gain, frames);
        return out;
    }
    scaleRegion (in, *out, s, e, gain, rampFor (e - s, normalizeRamp));
    return out;
}

BufferPtr gainOp (const Op& op, const Buffer& in, int s, int e)
{
    const float gain = regionGainFactor (op.c);
    auto out = std::make_shared<Buffer> (in.getNumChannels(), in.getNumSamples());
    scaleRegion (in, *out, s, e, gain, rampFor (e - s, gainRamp));
    return out;
}

BufferPtr moveOp (const Op& op, const Buffer& in)
{
    const int frames = in.getNumSamples();
    if (frames < 4)
        return nullptr;
    int s = 0, e = 0;
    moveRange (op.a, op.b, frames, s, e);
    const int len = e - s;
    const double offset = std::clamp (op.c, -1.0, 1.0);
    const int dest = (int) std::clamp (std::llround ((double) frames * offset) + s, 0LL, (long long) (frames - len));
    const int ramp = rampFor (len, moveRamp);

    auto out = copyOf (in);
    for (int ch = 0; ch < out->getNumChannels(); ++ch)
    {
        // Read from the input, so a move onto an overlapping position is exact.
        const float* from = in.getReadPointer (ch, s);
        float* to = out->getWritePointer (ch);
        juce::FloatVectorOperations::clear (to + s, len);
        for (int j = 0; j < len; ++j)
            to[dest + j] = from[j] * editRampFactor (j, len, ramp);
    }
    return out;
}

BufferPtr mixOp (const Op& op, const Buffer& in, int s, int e)
{
    if (op.clip == nullptr || ! usable (*op.clip))
        return nullptr;
    const auto& clip = *op.clip;
    const int len = e - s;
    const int ramp = rampFor (len, mixRamp);
    auto out = copyOf (in);
    for (int ch = 0; ch < out->getNumChannels(); ++ch)
    {
        const int from = std::min (ch, clip.getNumChannels() - 1);
        float* data = out->getWritePointer (ch, s);
        for (int k = 0; k < len; ++k)
            data[k] += resampled (clip, from, k, len) * editRampFactor (k, len, ramp);
    }
    return out;
}

/** `op` applied to `buffer` itself, with the result applyLoggedOp would give; for
    the replay's own stages that nothing else holds. False for the ops that need a
    copy of their input (the caller then uses applyLoggedOp). */
bool applyInPlace (const Op& op, Buffer& buffer)
{
    const int frames = buffer.getNumSamples();
    if (frames < 2 || buffer.getNumChannels() < 1 || ! std::isfinite (op.a) || ! std::isfinite (op.b)
        || ! std::isfinite (op.c))
        return false;

    int s = 0, e = 0;
    editRange (op.a, op.b, frames, s, e);
    switch (op.t)
    {
        case EditOpType::clearRange:
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.clear (ch, s, e - s);
            return true;
        case EditOpType::reverse:
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                std::reverse (buffer.getWritePointer (ch) + s, buffer.getWritePointer (ch) + e);
            return true;
        case EditOpType::regionGain:
            scaleRegion (buffer, buffer, s, e, regionGainFactor (op.c), rampFor (e - s, gainRamp));
            return true;
        case EditOpType::normalize:
        {
            const float gain = normalizeGain (buffer, s, e);
            if (gain <= 0.0f)
                return true; // left as it is
            if (s == 0 && e == frames)
                buffer.applyGain (gain);
            else
                scaleRegion (buffer, buffer, s, e, gain, rampFor (e - s, normalizeRamp));
            return true;
        }
        default:
            return false;
    }
}
} // namespace

void editRange (double a, double b, int frames, int& start, int& end) noexcept
{
    regionOf (a, b, frames, false, start, end);
}

void moveRange (double a, double b, int frames, int& start, int& end) noexcept
{
    regionOf (a, b, frames, true, start, end);
}

float regionGainFactor (double db) noexcept
{
    if (std::isnan (db))
        return 1.0f;
    const float d = std::clamp ((float) std::clamp (db, -1000.0, 1000.0), gainFloorDb, gainCeilingDb);
    return d > gainFloorDb ? std::pow (10.0f, d / 20.0f) : 0.0f;
}

float normalizeGain (const Buffer& buffer, int start, int end) noexcept
{
    start = std::clamp (start, 0, buffer.getNumSamples());
    end = std::clamp (end, start, buffer.getNumSamples());
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, start, end - start));
    if (! (peak >= normalizeFloor))
        return 0.0f;
    return std::min (normalizePeak / peak, normalizeMaxGain);
}

float editRampFactor (int j, int len, int ramp) noexcept
{
    return std::min (1.0f, (float) std::min (j, len - 1 - j) / (float) std::max (1, ramp));
}

void scaleRegion (const Buffer& in, Buffer& out, int start, int end, float gain, int ramp)
{
    const int frames = in.getNumSamples();
    const int len = end - start;
    const float full = 1.0f + (gain - 1.0f) * 1.0f; // the factor where the ramps have ended
    for (int ch = 0; ch < in.getNumChannels(); ++ch)
    {
        const float* from = in.getReadPointer (ch);
        float* to = out.getWritePointer (ch);
        if (to != from)
        {
            juce::FloatVectorOperations::copy (to, from, start);
            juce::FloatVectorOperations::copy (to + end, from + end, frames - end);
        }
        // Only the first and last `ramp` samples of the region ramp; between them the factor is 1.
        const int rampEnd = std::min (len, ramp);
        const int rampStart = std::max (rampEnd, len - ramp);
        for (int j = 0; j < rampEnd; ++j)
            to[start + j] = from[start + j] * (1.0f + (gain - 1.0f) * editRampFactor (j, len, ramp));
        juce::FloatVectorOperations::multiply (to + start + rampEnd, from + start + rampEnd, full, rampStart - rampEnd);
        for (int j = rampStart; j < len; ++j)
            to[start + j] = from[start + j] * (1.0f + (gain - 1.0f) * editRampFactor (j, len, ramp));
    }
}

EditBuffer copyRange (const Buffer& buffer, int start, int end)
{
    start = std::clamp (start, 0, buffer.getNumSamples());
    end = std::clamp (end, start, buffer.getNumSamples());
    Buffer piece (buffer.getNumChannels(), end - start);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        piece.copyFrom (ch, 0, buffer, ch, start, end - start);
    return piece;
}

EditBufferPtr applyLoggedOp (const Op& op, const BufferPtr& current, const BufferPtr& unedited, const BufferPtr& stage,
                             int bars)
{
    if (current == nullptr || current->getNumSamples() < 2 || current->getNumChannels() < 1)
        return current;
    // A parameter that is not a number (a damaged state) cannot place anything.
    if (! std::isfinite (op.a) || ! std::isfinite (op.b) || ! std::isfinite (op.c))
        return current;

    const auto& in = *current;
    const int frames = in.getNumSamples();
    switch (op.t)
    {
        case EditOpType::slip:
            return slipBuffer (in, (int) std::lround ((double) frames * std::clamp (op.c, -1.0, 1.0)), false);
        case EditOpType::flip:
        {
            // The re-chop of the stage the op names (the audio before the first of a
            // run of FLIPs), with its own seed: the same arrangement on a new base.
            auto chopped = flipRender (stage != nullptr ? *stage : in, bars, op.seed);
            if (chopped.getNumSamples() == 0)
                return current;
            return std::make_shared<const EditBuffer> (std::move (chopped));
        }
        case EditOpType::revert:
            return unedited != nullptr ? unedited : current;
        case EditOpType::clearRange:
        case EditOpType::paste:
        case EditOpType::reverse:
        case EditOpType::normalize:
        case EditOpType::regionGain:
        case EditOpType::regionMove:
        case EditOpType::mixPiece:
            break;
        default:
            return current;
    }

    int s = 0, e = 0;
    editRange (op.a, op.b, frames, s, e);
    BufferPtr result;
    switch (op.t)
    {
        case EditOpType::clearRange: result = clearOp (in, s, e); break;
        case EditOpType::paste:      result = pasteOp (op, in, stage.get()); break;
        case EditOpType::reverse:    result = reverseOp (in, s, e); break;
        case EditOpType::normalize:  result = normalizeOp (in, s, e); break;
        case EditOpType::regionGain: result = gainOp (op, in, s, e); break;
        case EditOpType::regionMove: result = moveOp (op, in); break;
        case EditOpType::mixPiece:   result = mixOp (op, in, s, e); break;
        default: break;
    }
    return result != nullptr ? result : current;
}

double loudestStage (const std::vector<Op>& log, double base)
{
    const auto clipPeak = [] (const Op& op)
    {
        double peak = 0.0;
        if (op.clip != nullptr)
            for (int ch = 0; ch < op.clip->getNumChannels(); ++ch)
                peak = std::max (peak, (double) op.clip->getMagnitude (ch, 0, op.clip->getNumSamples()));
        return peak;
    };

    // stage[k]: the bound of stage k, stage 0 being the base (a slip without an
    // op only moves it). Every bound below follows applyLoggedOp.
    std::vector<double> stage { base };
    stage.reserve (log.size() + 1);
    double loudest = base;
    for (size_t i = 0; i < log.size(); ++i)
    {
        const auto& op = log[i];
        const double previous = stage.back();
        const bool namesStage = op.src >= 0 && (size_t) op.src <= i;
        double next = previous;
        switch (op.t)
        {
            case EditOpType::paste: // a piece of an earlier stage, or the clip resampled linearly
                next = std::max (previous, namesStage ? stage[(size_t) op.src] : clipPeak (op));
                break;
            case EditOpType::normalize: // G x peak <= 0.891 inside the region, ramps between 1 and G
                next = std::max (previous, (double) normalizePeak);
                break;
            case EditOpType::regionGain: // ramps run between 1 and the gain, which is at most +18 dB
                next = previous * std::max (1.0, (double) regionGainFactor (op.c));
                break;
            case EditOpType::flip: // slices of the named stage (or of the input) under fades of at most 1
                next = std::max (previous, namesStage ? stage[(size_t) op.src] : previous);
                break;
            case EditOpType::revert: // the base; a lane copied from another may hold a louder one, found in its log
                next = std::max (base, loudest);
                break;
            case EditOpType::mixPiece: // the clip, resampled linearly under ramps of at most 1, added
                next = previous + clipPeak (op);
                break;
            default: // clear, reverse, slip and move only move or silence samples; unknown codes do nothing
                break;
        }
        // The op computes in float: its rounding may pass the exact bound by a
        // few units in the last place (6e-8 each).
        next *= 1.0 + 1.0e-6;
        stage.push_back (next);
        loudest = std::max (loudest, next);
    }
    return loudest;
}

EditBufferPtr slipBuffer (const Buffer& in, int n, bool wrap)
{
    const int frames = in.getNumSamples();
    const int channels = in.getNumChannels();
    auto out = std::make_shared<Buffer> (channels, frames);
    // Every sample is written below, so only silence is cleared: clearing the
    // whole buffer first would write it twice.
    if (frames < 2 || channels < 1 || (! wrap && (n >= frames || n <= -frames)))
    {
        out->clear();
        return out;
    }

    if (wrap)
    {
        const int d = (int) (((long long) n % frames + frames) % frames);
        for (int ch = 0; ch < channels; ++ch)
        {
            out->copyFrom (ch, d, in, ch, 0, frames - d);
            out->copyFrom (ch, 0, in, ch, frames - d, d);
        }
        return out;
    }

    const int to = std::max (n, 0), from = std::max (-n, 0);
    const int count = frames - std::abs (n);
    const int fade = std::min (count, slipFade);
    for (int ch = 0; ch < channels; ++ch)
    {
        // The gap the shift leaves is silence: before the audio when it moves
        // later, after it when it moves earlier.
        out->clear (ch, n > 0 ? 0 : count, frames - count);
        out->copyFrom (ch, to, in, ch, from, count);
        float* data = out->getWritePointer (ch, to);
        for (int j = 0; j < fade; ++j)
            data[j] *= (float) j / (float) fade;
    }
    return out;
}

void logEdit (EditLane& lane, EditLane::EditOp op)
{
    const int size = (int) lane.editLog.size();
    const int active = std::clamp (lane.active, 0, size);
    if (active < size)
    {
        lane.editLog.erase (lane.editLog.begin() + active, lane.editLog.end());
        if (active < lane.clipCount)
            lane.clipCount = -1; // the stage the clipboard was copied from is gone
    }
    lane.editLog.push_back (std::move (op));
    lane.active = (int32_t) lane.editLog.size();
}

void replayEdits (EditLane& lane, const BufferPtr& base, int* peakStages)
{
    if (peakStages != nullptr)
        *peakStages = 0;
    if (base == nullptr)
        return;

    const auto& ops = lane.editLog;
    const int n = (int) ops.size();
    const int active = std::clamp (lane.active, 0, n);
    const auto stageIndex = [n] (int k) { return std::clamp (k, 0, n); };

    // Which stages outlive the step that makes the next one: each is read until
    // its last reader (`lastRead`), and some are wanted after the replay (`kept`).
    std::vector<int> lastRead ((size_t) n + 1);
    std::vector<char> kept ((size_t) n + 1, 0);
    for (int i = 0; i <= n; ++i)
        lastRead[(size_t) i] = i; // the chain input of step i
    for (int i = 0; i < n; ++i)
        if (const int src = ops[(size_t) i].src; src >= 0 && src <= i)
            lastRead[(size_t) src] = std::max (lastRead[(size_t) src], i);
    kept[(size_t) active] = 1;
    for (const auto* history : { &lane.undoSnapshots, &lane.redoSnapshots })
        for (const auto& entry : *history)
            kept[(size_t) stageIndex (entry.active)] = 1;
    if (lane.clipCount >= 0 && lane.clipCount <= n)
        kept[(size_t) lane.clipCount] = 1;
    const bool flipContinues = active > 0 && ops[(size_t) active - 1].t == EditOpType::flip && lane.flipSrc >= 0
                            && lane.flipSrc == ops[(size_t) active - 1].src;
    if (flipContinues)
        kept[(size_t) std::min (n, (int) lane.flipSrc)] = 1;
    const int lastType = active > 0 && active == n ? ops[(size_t) n - 1].t : 0;
    const bool gestureContinues = lastType == EditOpType::slip || lastType == EditOpType::regionMove;
    if (gestureContinues)
        kept[(size_t) active - 1] = 1;

    std::vector<BufferPtr> stages ((size_t) n + 1);
    stages[0] = base;
    const bool slipOpLogged = std::any_of (ops.begin(), ops.end(), [] (const auto& op) { return op.t == EditOpType::slip; });
    if (! slipOpLogged && std::isfinite (lane.slip) && std::abs (lane.slip) > slipNegligible)
    {
        // A slip set without a logged op (an older state) shifts the base itself.
        const double shift = (double) base->getNumSamples() * std::clamp ((double) lane.slip, -1.0, 1.0);
        stages[0] = slipBuffer (*base, (int) std::lround (shift), ! lane.slipNoWrap);
    }

    std::vector<const Buffer*> alive;
    for (int i = 0; i < n; ++i)
    {
        const auto& op = ops[(size_t) i];
        auto& input = stages[(size_t) i];
        // A stage of this replay's own that nothing reads after this step is worked
        // on in place: the same result without a copy of the whole buffer.
        const bool disposable = i > 0 && lastRead[(size_t) i] <= i && ! kept[(size_t) i] && input.use_count() == 1;
        if (disposable && applyInPlace (op, const_cast<Buffer&> (*input)))
        {
            stages[(size_t) i + 1] = std::move (input);
        }
        else
        {
            const BufferPtr& named = op.src >= 0 && op.src <= i ? stages[(size_t) op.src] : nullptr;
            stages[(size_t) i + 1] = applyLoggedOp (op, input, base, named, lane.bars);
        }

        if (peakStages != nullptr)
        {
            alive.clear();
            for (const auto& stage : stages)
                if (stage != nullptr)
                    alive.push_back (stage.get());
            std::sort (alive.begin(), alive.end());
            const int count = (int) (std::unique (alive.begin(), alive.end()) - alive.begin());
            *peakStages = std::max (*peakStages, count);
        }

        for (int k = 0; k <= i; ++k)
            if (lastRead[(size_t) k] <= i && ! kept[(size_t) k])
                stages[(size_t) k] = nullptr;
    }
    if (peakStages != nullptr && n == 0)
        *peakStages = 1;

    lane.active = (int32_t) active;
    lane.current = stages[(size_t) active];

    for (auto* history : { &lane.undoSnapshots, &lane.redoSnapshots })
        for (auto& entry : *history)
            entry.buffer = stages[(size_t) stageIndex (entry.active)];

    lane.clipboard = Buffer();
    if (lane.clipCount >= 0 && lane.clipCount <= n)
    {
        const auto& stage = *stages[(size_t) lane.clipCount];
        int s = 0, e = 0;
        editRange (lane.clipA, lane.clipB, stage.getNumSamples(), s, e);
        lane.clipboard = copyRange (stage, s, e);
    }

    lane.flipSource = nullptr;
    lane.flipResult = nullptr;
    if (flipContinues)
    {
        lane.flipSource = stages[(size_t) std::min (n, (int) lane.flipSrc)];
        lane.flipResult = lane.current;
    }

    // A gesture in progress goes on from the audio before its op, on the new base.
    lane.gestureBase = lastType == EditOpType::slip ? stages[(size_t) active - 1] : nullptr;
    lane.moveBase = lastType == EditOpType::regionMove ? stages[(size_t) active - 1] : nullptr;
}

void clearGestureBases (EditLane& lane) noexcept
{
    lane.gestureBase = nullptr;
    lane.moveBase = nullptr;
}
