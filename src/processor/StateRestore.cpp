// setStateInformation: turns a block written by getStateInformation (a host
// project's state or a groove file) back into the processor's state: packs and
// scope, row order and globals, then every lane's sample, settings, effects and
// edited audio, and finally a wake of the loop re-render for the present tempo.
//
// Threads: the host's thread, or the message thread for a groove load; never the
// audio thread, never with `laneLock` held on entry. The lane lock is held only in
// short steps (the scope lookup, the step count, each lane's settings, the final
// publish); sample loading, audio decoding and pack registration run without it.
// The generation worker's mutex is taken (by the wake) only after the lock is gone.
//
// The block is untrusted: it may come from another machine, an older version or a
// damaged file. Every value is range-checked, audio text is checked before any
// buffer is allocated, no exception leaves, and a block that is not a state of
// this plug-in changes nothing.

#include "processor/EditLog.h"
#include "processor/LaneAccess.h"
#include "processor/PluginProcessor.h"
#include "processor/StateAudioText.h"
#include "processor/StateContainer.h"
#include "processor/StateLimits.h"

#include "analysis/RegularFile.h"
#include "library/SampleCategory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using Processor = QuorvelAudioProcessor;
using BufferPtr = Processor::BufferPtr;
using Lane = Processor::SampleChannel;
using Xml = juce::XmlElement;

constexpr int tuneElementLimit = 64;             // lane elements applied per restore
constexpr size_t editOpLimit = 4096;             // logged edits kept per lane
constexpr double slipLimit = 16.0;               // lengths; keeps the shift in frames far from overflow
const std::array<int, Processor::laneCount> defaultRowOrder { { 0, 5, 2, 1, 3, 4, 6, 7, 8 } };

//==============================================================================
// Reading values. Integers saturate instead of wrapping, reals that are not
// finite take the default, and floats are narrowed only after their clamp.

/** The framework's integer reading (leading blanks, an optional minus, digits up
    to the first other character; no digits give 0), saturating at the limits. */
int64_t integerOf (const juce::String& text, int64_t lo, int64_t hi)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    uint64_t magnitude = 0;
    const uint64_t cap = (uint64_t) std::numeric_limits<int64_t>::max();
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = std::min (cap, magnitude * 10 + (uint64_t) (c - '0'));
    const int64_t value = negative ? -(int64_t) magnitude : (int64_t) magnitude;
    return std::clamp (value, lo, hi);
}

int readInt (const Xml& e, const char* name, int fallback)
{
    if (! e.hasAttribute (name))
        return fallback;
    return (int) integerOf (e.getStringAttribute (name), std::numeric_limits<int>::min(),
                            std::numeric_limits<int>::max());
}

int readInt (const Xml& e, const char* name, int fallback, int lo, int hi)
{
    return std::clamp (readInt (e, name, fallback), lo, hi);
}

double readReal (const Xml& e, const char* name, double fallback)
{
    if (! e.hasAttribute (name))
        return fallback;
    const double value = e.getDoubleAttribute (name, fallback);
    return std::isfinite (value) ? value : fallback;
}

float readFloat (const Xml& e, const char* name, double fallback, double lo, double hi)
{
    return (float) std::clamp (readReal (e, name, fallback), lo, hi);
}

/** A flag read as the framework's bool: 1, t, T, y or Y first. */
bool readBool (const Xml& e, const char* name, bool fallback)
{
    return e.getBoolAttribute (name, fallback);
}

/** A flag read as an integer that is true when not 0. */
bool readIntFlag (const Xml& e, const char* name, bool fallback)
{
    return readInt (e, name, fallback ? 1 : 0) != 0;
}

juce::StringArray piecesOf (const juce::String& text, const char* separator)
{
    juce::StringArray pieces;
    pieces.addTokens (text, separator, "");
    return pieces;
}

//==============================================================================
// Lane content read before the lane lock: audio is decoded with no lock held.

/** A sample path opened only when it names a regular file: a FIFO or a device
    would block the restore, and a relative path would depend on the host's
    working folder. */
juce::File sampleFileOf (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path) || ! path.startsWithChar ('/'))
        return {};
    juce::File file (path);
    return QuorvelFiles::isRegularFile (file) ? file : juce::File();
}

/** Finite cut positions within 0..1, ascending, each once. */
std::vector<float> readCuts (const juce::String& text)
{
    std::vector<float> cuts;
    for (const auto& piece : piecesOf (text, ";"))
    {
        if (piece.isEmpty())
            continue;
        const double value = piece.getDoubleValue();
        if (std::isfinite (value) && value >= 0.0 && value <= 1.0)
            cuts.push_back ((float) value);
    }
    std::sort (cuts.begin(), cuts.end());
    cuts.erase (std::unique (cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

using Document = QuorvelStateContainer::Document;

/** Audio read from a text attribute: null when it is missing or refused, with
    the reason for a refusal. */
struct AudioRead
{
    BufferPtr audio;
    juce::String refusal;
    double peak = 0.0; // the largest magnitude of the accepted audio
};

/** The largest magnitude of the buffer's samples, or infinity when one of them
    is not a finite number (NaN included). */
double peakOf (const juce::AudioBuffer<float>& audio) noexcept
{
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const float* samples = audio.getReadPointer (c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float magnitude = std::abs (samples[i]);
            if (! (magnitude <= std::numeric_limits<float>::max()))
                return std::numeric_limits<double>::infinity();
            peak = std::max (peak, magnitude);
        }
    }
    return peak;
}

/** Audio of `channels` x `frames` from a text attribute and the checksum beside
    it. Refused when the shape is out of bounds, the text does not hold exactly
    that audio, the checksum (when the element has one) does not match, or a
    sample is not a finite number. */
AudioRead readAudio (const Document& d, const Xml& e, const char* name, const char* checksumName, int channels,
                     int frames, int64_t sampleLimit)
{
    AudioRead read;
    if (! e.hasAttribute (name))
        return read;
    if (frames <= 0 || (channels != 1 && channels != 2) || (int64_t) frames * channels > sampleLimit)
    {
        read.refusal = "its size does not match its text";
        return read;
    }
    auto audio = QuorvelStateText::decodeAudio (d.text (e, name), channels, frames);
    if (audio == nullptr)
        read.refusal = "its size does not match its text";
    else if (e.hasAttribute (checksumName)
             && QuorvelStateText::readChecksum (d.text (e, checksumName)) != QuorvelStateText::audioChecksum (*audio))
        read.refusal = "its checksum does not match";
    else if (! std::isfinite (read.peak = peakOf (*audio)))
        read.refusal = "a sample is not a finite number";
    else
        read.audio = std::move (audio);
    return read;
}

/** The loudest sample a lane's base audio can hold. A sample is prepared to a
    peak of -0.3 dBFS; a loop's render to another tempo, key or swing and its
    re-chop interpolate and crossfade that audio, which can overshoot the peak a
    little (never by a factor of 4, +12 dB). Edited audio louder than the edit
    log can make of such a base (loudestStage) is no audio the product wrote. */
constexpr double baseAudioCeiling = 4.0;

struct LaneContent
{
    const Xml* editedElement = nullptr;
    BufferPtr editedAudio;       // null when missing or refused
    std::vector<float> cuts;
    const Xml* logElement = nullptr;
    std::vector<Lane::EditOp> ops;
};

LaneContent readLaneContent (Processor& p, const Document& d, const Xml& tune, int lane)
{
    LaneContent content;
    const auto prefix = "STATE lane " + juce::String (lane) + ": ";

    // The log first: it tells how loud the edited audio can be.
    if (const auto* log = tune.getChildByName ("EDIT_LOG"))
    {
        content.logElement = log;
        int dropped = 0, beyondLimit = 0, unknown = 0, refusedClips = 0;
        juce::String firstClipRefusal;
        for (const auto* e : log->getChildWithTagNameIterator ("OP"))
        {
            const int t = readInt (*e, "t", 0);
            if (t < 1)
            {
                ++dropped;
                continue;
            }
            if (content.ops.size() >= editOpLimit)
            {
                ++beyondLimit;
                continue;
            }
            // A code this version does not know stays in the log as an edit that
            // changes nothing: the stages after it keep their numbers, which the
            // sources of later pastes and FLIPs, `active` and the clipboard name.
            if (t > EditOpType::mixPiece)
                ++unknown;
            Lane::EditOp op;
            op.t = t;
            op.a = readReal (*e, "a", 0.0);
            op.b = readReal (*e, "b", 0.0);
            op.c = readReal (*e, "c", 0.0);
            op.seed = e->hasAttribute ("seed") ? integerOf (e->getStringAttribute ("seed"),
                                                            std::numeric_limits<int64_t>::min(),
                                                            std::numeric_limits<int64_t>::max())
                                               : 0;
            op.src = readInt (*e, "src", -1);
            // A clip is audio the lane or another lane held at some moment (a
            // clipboard from stages an undo has since dropped, a piece mixed in
            // from elsewhere), so this log cannot bound its level: it is refused
            // only when damaged or not a number. Its edit stays, without it.
            auto clip = readAudio (d, *e, "clip", "clipCrc", readInt (*e, "clipChannels", 0),
                                   readInt (*e, "clipFrames", 0), QuorvelStateLimits::clipSamples);
            if (clip.refusal.isNotEmpty() && refusedClips++ == 0)
                firstClipRefusal = "edit " + juce::String ((int) content.ops.size()) + ": " + clip.refusal;
            op.clip = std::move (clip.audio);
            content.ops.push_back (std::move (op));
        }
        if (refusedClips > 0)
            p.appendLog (prefix + juce::String (refusedClips) + " clips refused (first " + firstClipRefusal
                         + "), their edits kept without them");
        if (dropped > 0)
            p.appendLog (prefix + juce::String (dropped) + " edits dropped (no edit code)");
        if (unknown > 0)
            p.appendLog (prefix + juce::String (unknown)
                         + " edits of an unknown code kept as edits that change nothing");
        if (beyondLimit > 0)
            p.appendLog (prefix + juce::String (beyondLimit) + " edits dropped (more than "
                         + juce::String ((int) editOpLimit) + ")");
    }

    if (const auto* e = tune.getChildByName ("EDITED_AUDIO"))
    {
        content.editedElement = e;
        auto edited = readAudio (d, *e, "data", "dataCrc", readInt (*e, "channels", 0), readInt (*e, "frames", 0),
                                 QuorvelStateLimits::editedAudioSamples);
        const double ceiling = edited.audio != nullptr ? loudestStage (content.ops, baseAudioCeiling) : 0.0;
        if (edited.audio != nullptr && ! (edited.peak <= ceiling))
        {
            const auto dbfs = [] (double level) { return juce::String (20.0 * std::log10 (level), 1) + " dBFS"; };
            edited.refusal = "a peak of " + dbfs (edited.peak) + ", beyond the " + dbfs (ceiling)
                           + " its edits can reach";
            edited.audio = nullptr;
        }
        content.editedAudio = std::move (edited.audio);
        content.cuts = readCuts (e->getStringAttribute ("cuts"));
        if (edited.refusal.isNotEmpty())
            p.appendLog (prefix + "edited audio refused (" + edited.refusal + ")");
    }
    return content;
}

//==============================================================================
// Lane settings, applied under the lane lock.

void readShaper (Lane& l, const Xml* e)
{
    l.shaper = QuorvelTransient::Params();
    if (e != nullptr)
    {
        auto& s = l.shaper;
        const QuorvelTransient::Params reset;
        s.on = readBool (*e, "on", false);
        const char* crossovers[] = { "x0", "x1", "x2" };
        for (int i = 0; i < 3; ++i)
            s.crossover[i] = readFloat (*e, crossovers[i], reset.crossover[i], -1.0e6, 1.0e6);
        const char* amounts[] = { "a0", "s0", "a1", "s1", "a2", "s2", "a3", "s3" };
        for (int band = 0; band < 4; ++band)
        {
            s.attack[band] = readFloat (*e, amounts[2 * band], 0.0, -1.0, 1.0);
            s.sustain[band] = readFloat (*e, amounts[2 * band + 1], 0.0, -1.0, 1.0);
        }
        s.sensitivity = readFloat (*e, "sens", reset.sensitivity, -1.0e6, 1.0e6);
        s.length = readFloat (*e, "len", reset.length, -1.0e6, 1.0e6);
        s.mix = readFloat (*e, "mix", reset.mix, -1.0e6, 1.0e6);
        s.output = readFloat (*e, "out", reset.output, -1.0e6, 1.0e6);
        s.shape = readFloat (*e, "shape", reset.shape, -1.0e6, 1.0e6);
        s.clip = readIntFlag (*e, "clip", false) ? 1 : 0;
        s.ceiling = readFloat (*e, "ceil", reset.ceiling, -1.0e6, 1.0e6);
        s = QuorvelTransient::clamp (s); // in field order, each crossover above the one below
    }
    ++l.shaperCounter;
}

void readEqualiser (Lane& l, const Xml& tune)
{
    const auto defaults = QuorvelEq::defaultBandSet();
    l.eqBands.fill (defaults);
    for (const auto* e : tune.getChildWithTagNameIterator ("EQBAND"))
    {
        const int set = readInt (*e, "set", 0, 0, QuorvelEq::setCount - 1);
        const int i = readInt (*e, "i", -1);
        if (i < 0 || i >= QuorvelEq::bandCount)
            continue;

        auto& band = l.eqBands[(size_t) set][(size_t) i];
        const auto& reset = defaults[(size_t) i];
        if (e->hasAttribute ("type"))
        {
            band.type = readInt (*e, "type", reset.type, 0, 5);
            band.slope = readInt (*e, "slope", 0, 0, 2);
            band.freq = readFloat (*e, "freq", reset.freq, 20.0, 20000.0);
            band.q = readFloat (*e, "q", reset.q, 0.2, 10.0);
            band.on = readIntFlag (*e, "on", reset.on);
        }
        else
        {
            // A band of the earlier single layout: shelves at the ends, bells between.
            band.type = i == 0 ? QuorvelEq::lowShelf : (i == 7 ? QuorvelEq::highShelf : QuorvelEq::bell);
            band.slope = 0;
            band.freq = readFloat (*e, "freq", i == 0 ? 60.0 : reset.freq, 20.0, 20000.0);
            band.q = readFloat (*e, "q", reset.q, 0.2, 10.0);
            band.on = true;
        }
        band.gain = readFloat (*e, "gain", 0.0, -60.0, 24.0);
        band.reserved = std::clamp (band.reserved, 0, 4);
    }
    ++l.eqCounter;
}

void readEffects (Processor& p, Lane& l, int lane, const Xml& tune)
{
    for (int effect = 0; effect < QuorvelFx::effectCount; ++effect)
        l.fx[(size_t) effect] = QuorvelFx::defaults (effect);
    p.setStereoParams (lane, l.fx[QuorvelFx::stereo], false);

    for (const auto* e : tune.getChildWithTagNameIterator ("FX"))
    {
        const int effect = readInt (*e, "e", -1);
        if (effect < 0 || effect >= QuorvelFx::effectCount)
            continue;
        auto record = QuorvelFx::defaults (effect);
        record.on = readBool (*e, "on", false);
        for (int row = 0; row < QuorvelFx::paramCount (effect); ++row)
        {
            const auto& spec = QuorvelFx::spec (effect, row);
            record.v[row] = readFloat (*e, ("p" + juce::String (row)).toRawUTF8(), spec.def, spec.min, spec.max);
        }
        record = QuorvelFx::clamp (effect, record);
        l.fx[(size_t) effect] = record;
        if (effect == QuorvelFx::stereo)
            p.setStereoParams (lane, record, false);
    }
}

void readPattern (Lane& l, const Xml& tune)
{
    const auto steps = tune.getStringAttribute ("steps");
    const auto velocities = piecesOf (tune.getStringAttribute ("stepVel"), ",");
    const auto delays = piecesOf (tune.getStringAttribute ("stepDelay"), ",");
    for (int i = 0; i < Processor::stepSlots; ++i)
    {
        l.steps[(size_t) i] = i < steps.length() && steps[i] == '1';
        l.stepVel[(size_t) i] = (uint8_t) (i < velocities.size() ? integerOf (velocities[i], 1, 127) : 100);
        l.stepDelay[(size_t) i] = (uint8_t) (i < delays.size() ? integerOf (delays[i], 0, 60) : 0);
    }
}

void readPump (Lane& l, const Xml& tune)
{
    l.pump.on = readBool (tune, "pumpOn", false);
    l.pump.depth = readFloat (tune, "pumpDepth", 0.5, 0.0, 0.95);
    l.pump.release = readFloat (tune, "pumpRelease", 0.5, 0.1, 1.0);
    l.pump.shape = readInt (tune, "pumpShape", 0, 0, 7);
    l.pump.source = readInt (tune, "pumpSource", -1, -1, 9);
}

/** The lane's category as restored: -1..9, anything else the lane's own index. */
int readCategory (const Xml& tune, int lane)
{
    const int category = readInt (tune, "category", lane);
    return category >= -1 && category <= SampleCategory::topLoop ? category : lane;
}

/** A sub-code is kept only under its own parent category. */
int readSubtype (const Xml& tune, int category)
{
    const int subtype = readInt (tune, "subtype", 0);
    return SampleCategory::isSubCode (subtype) && subCategoryBase (subtype) == category ? subtype : 0;
}

void rebuildOverview (Lane& l)
{
    if (l.current != nullptr)
        Processor::buildWaveformCache (*l.current, l.waveMin, l.waveMax);
}

/** The lane's audio or log came from the state rather than from a fresh load:
    edit snapshots, gesture buffers, the clipboard and the FLIP buffers belonged
    to what the lane held before and cannot be stepped back to. */
void forgetEditHistory (Lane& l)
{
    l.undoSnapshots.clear();
    l.redoSnapshots.clear();
    clearGestureBases (l);
    if (l.clipboard.getNumChannels() > 0 || l.clipboard.getNumSamples() > 0)
        l.clipboard = juce::AudioBuffer<float>();
    l.flipSource = nullptr;
    l.flipResult = nullptr;
    l.gainRegionStart = -1;
    l.gainRegionEnd = -1;
}

/** The stored slip applied to audio that does not carry it yet. */
BufferPtr slipForRestore (const BufferPtr& current, int shift, bool wrap)
{
    return current == nullptr || shift == 0 ? current : slipBuffer (*current, shift, wrap);
}

/** A loop's edits rebuilt on its fresh render. */
void replayForRestore (Lane& l)
{
    replayEdits (l, l.unedited);
}

/** Applies one TUNE element to lane c: the steps of a lane restore, in order. */
void restoreLane (Processor& p, const Document& d, const Xml& tune, int c, bool fromVersion14)
{
    const auto content = fromVersion14 ? readLaneContent (p, d, tune, c) : LaneContent();

    // What the reload is prepared, rendered and key-shifted for comes first, so a
    // lane set to BASS follows the target key from its first render on.
    const int category = readCategory (tune, c);
    {
        const juce::ScopedLock lock (p.laneLock);
        auto& l = p.lanes[(size_t) c];
        l.category = category;
        l.subtype = readSubtype (tune, category);
        l.semitones = 0;
        l.targetRoot = readInt (tune, "targetRoot", -1, -1, 11);
        l.targetMinor = readBool (tune, "targetMinor", false);
    }

    const auto savedPath = fromVersion14 ? tune.getStringAttribute ("samplePath") : juce::String();
    const auto file = sampleFileOf (savedPath);
    // A loop is fitted to bars against the tempo it was saved with, not the host's
    // (which may not be told yet): a length that fits two bar counts comes back
    // with the one it had. A value out of range or missing leaves the host's.
    const double savedFit = readReal (tune, "fitBpm", 0.0);
    const double fitBpm = savedFit >= 1.0 && savedFit <= 1000.0 ? savedFit : 0.0;
    bool loaded = false;
    if (savedPath.isNotEmpty())
    {
        loaded = file != juce::File() && p.loadSample (c, file, fitBpm);
        if (! loaded)
            p.appendLog ("STATE lane " + juce::String (c) + ": sample not loaded, path kept: " + savedPath);
    }

    const juce::ScopedLock lock (p.laneLock);
    auto& l = p.lanes[(size_t) c];
    // The lane plays what this restore loaded only when no other commit came between.
    const bool loadedHere = loaded && l.samplePath == file.getFullPathName();
    if (savedPath.isNotEmpty() && ! loadedHere)
    {
        // Saved again as it was, so the sample returns with its file and its fit.
        l.samplePath = savedPath;
        l.fitBpm = fitBpm;
    }

    l.semitones = 0;
    l.locked = true;
    l.eqOn = readBool (tune, "eqOn", false);
    l.eqOut = readFloat (tune, "eqOut", 0.0, -15.0, 15.0);
    l.eqAdaptiveQ = readIntFlag (tune, "eqAdaptiveQ", false);

    readShaper (l, tune.getChildByName ("TSHAPER"));
    readEqualiser (l, tune);
    readEffects (p, l, c, tune);
    p.recomputeKeyShiftUnderLock (c);

    l.fadeIn = readFloat (tune, "fadeIn", 0.0, 0.0, 1.0);
    l.fadeOut = readFloat (tune, "fadeOut", 0.0, 0.0, 1.0);

    bool audioFromState = false;
    const double slip = std::clamp (readReal (tune, "slip", 0.0), -slipLimit, slipLimit);
    if (std::abs (slip) > 1.0e-6 && l.current != nullptr)
    {
        l.slipNoWrap = readIntFlag (tune, "slipNoWrap", false);
        const int shift = (int) std::lround ((double) l.current->getNumSamples() * slip);
        l.current = slipForRestore (l.current, shift, ! l.slipNoWrap && l.isLoop);
        l.slip = (float) slip;
        rebuildOverview (l);
        audioFromState = ! loadedHere;
    }

    l.trimStart = readFloat (tune, "trimStart", 0.0, 0.0, 1.0);
    l.trimEnd = readFloat (tune, "trimEnd", 1.0, l.trimStart, 1.0);
    l.searchLoop = readBool (tune, "searchLoop", true);

    l.repeatEnabled = false;
    l.repeatCycleBeats = readInt (tune, "repeatCycleBeats", 4, 1, 32);
    l.sequencerEnabled = false;

    if (fromVersion14)
    {
        l.patternLength = readInt (tune, "patternLength", 16, 8, 32);
        const double defaultVolume = std::pow (10.0, Processor::defaultChannelGain (c) / 20.0);
        l.volume = readFloat (tune, "volume", defaultVolume, 0.0, 4.0);
        l.levelTouched = std::abs (l.volume - defaultVolume) > 0.001;
        l.pan = readFloat (tune, "pan", 0.0, -1.0, 1.0);
        l.density = readFloat (tune, "density", 0.5, 0.0, 1.0);
        l.hold = readBool (tune, "hold", false);
        l.mute = readBool (tune, "mute", false);
        l.solo = readBool (tune, "solo", false);
        l.playbackEnabled = readBool (tune, "playbackEnabled", true);
        readPattern (l, tune);
        readPump (l, tune);

        // A loop this restore loaded is rebuilt from its fresh render and its log,
        // so edited audio rendered at the saved tempo never plays under another.
        const bool rebuild = loadedHere && l.isLoop && l.unedited != nullptr;
        if (content.editedElement != nullptr && rebuild)
            l.cuts = content.cuts;
        else if (content.editedAudio != nullptr)
        {
            l.current = content.editedAudio;
            l.editLog.clear();
            l.active = 0;
            l.clipCount = -1;
            rebuildOverview (l);
            l.cuts = content.cuts;
            audioFromState = true;
        }

        if (content.logElement != nullptr)
        {
            const auto& log = *content.logElement;
            l.editLog = content.ops;
            const int kept = (int) l.editLog.size();
            l.active = readInt (log, "active", kept, 0, kept);
            l.clipCount = readInt (log, "clipCount", -1, -1, kept);
            l.clipA = readReal (log, "clipA", 0.0);
            l.clipB = readReal (log, "clipB", 0.0);
            l.flipSrc = readInt (log, "flipSrc", -1, -1, kept);
            audioFromState = audioFromState || ! rebuild;
        }

        if (rebuild && ! l.editLog.empty())
        {
            const auto before = l.current;
            replayForRestore (l);
            if (l.current == nullptr || l.current->getNumSamples() == 0)
                l.current = before;
            rebuildOverview (l);
        }
    }

    if (audioFromState)
        forgetEditHistory (l);

    ++l.restartCounter;
    ++l.loopRenderSerial; // a re-render begun before the restore no longer fits the lane
    p.publishRender();
}

//==============================================================================
// Packs, scope and globals.

void restorePacksAndScope (Processor& p, const Xml& root)
{
    std::set<int> scoped;
    if (root.hasAttribute ("scopes"))
    {
        for (auto piece : piecesOf (root.getStringAttribute ("scopes"), ","))
            if ((piece = piece.trim()).isNotEmpty())
                scoped.insert ((int) integerOf (piece, -1, std::numeric_limits<int>::max()));
    }
    else if (const int scope = readInt (root, "scope", -1); scope >= 0)
    {
        scoped.insert (scope);
    }

    juce::StringArray wanted;
    int ordinal = 0;
    for (const auto* pack : root.getChildWithTagNameIterator ("PACK"))
    {
        const auto path = pack->getStringAttribute ("path");
        const auto folder = Processor::packFolderFromPath (path);
        if (folder == juce::File())
            p.appendLog ("STATE pack refused: \"" + path + "\"");
        else
        {
            if (scoped.count (ordinal) > 0)
                wanted.add (folder.getFullPathName());
            // A pack on a drive that is not there now stays a pack, as the library
            // list keeps it: the next save still names it (and its place in the
            // scope), and it is indexed once its folder is back.
            if (folder.isDirectory())
                p.addLibraryFolderAsync (folder, false);
            else
                p.keepOfflinePack (folder);
        }
        ++ordinal;
    }

    std::vector<int> packs;
    {
        const juce::ScopedLock lock (p.laneLock);
        for (size_t i = 0; i < p.libraryFolders.size(); ++i)
            if (wanted.contains (p.libraryFolders[i].getFullPathName(), false))
                packs.push_back ((int) i);
    }
    p.setLibraryScopeSet (packs);
}

std::array<int, Processor::laneCount> readRowOrder (const Xml& root)
{
    const auto pieces = piecesOf (root.getStringAttribute ("rowOrder"), ",");
    if (! root.hasAttribute ("rowOrder") || pieces.size() != Processor::laneCount)
        return defaultRowOrder;
    std::array<int, Processor::laneCount> order {};
    for (int i = 0; i < Processor::laneCount; ++i)
        order[(size_t) i] = (int) integerOf (pieces[i], std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max());
    return order;
}

/** Everything after the container check; true when a lane was restored. */
bool restoreDocument (Processor& p, const Document& d)
{
    const auto& root = *d.root;
    const bool fromVersion14 = readInt (root, "stateVersion", 0) >= 14;
    if (d.skippedElements > 0)
        p.appendLog ("STATE " + juce::String (d.skippedElements) + " elements of unknown tags skipped");

    restorePacksAndScope (p, root);
    p.setRowOrder (readRowOrder (root));

    p.grooveStyle.exchange (readInt (root, "grooveStyle", 0, 0, 3));
    // Later instances know the packs this state added; a state that added none
    // leaves the file to the other instances.
    if (p.hasUnsavedLibraryListChanges())
        p.saveGlobalLibrary();

    p.masterGain.exchange (readFloat (root, "masterGain", 1.0, 0.0, 4.0));
    p.generateQuantize.exchange (3);

    if (fromVersion14)
    {
        p.swing.exchange (readFloat (root, "swing", 0.0, 0.0, 1.0));
        p.swingUser.exchange (readBool (root, "swingUser", false));

        const int steps = readInt (root, "stepCount", 32) == 32 ? 32 : 16;
        const juce::ScopedLock lock (p.laneLock);
        p.stepCount.exchange (steps);
        for (auto& l : p.lanes)
            l.patternLength = steps;
        ++p.stepGridCounter;
        p.publishRender();
    }

    int applied = 0;
    for (const auto* tune : root.getChildWithTagNameIterator ("TUNE"))
    {
        const int channel = readInt (*tune, "channel", -1);
        if (! QuorvelLaneAccess::isLane (channel))
            continue;
        if (applied == tuneElementLimit)
        {
            p.appendLog ("STATE lanes beyond " + juce::String (tuneElementLimit) + " elements ignored");
            break;
        }
        restoreLane (p, d, *tune, channel, fromVersion14);
        ++applied;
    }
    return applied > 0;
}
} // namespace

void QuorvelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    try
    {
        const auto document = QuorvelStateContainer::parse (data, (size_t) std::max (0, sizeInBytes));
        if (document.root == nullptr || ! document.root->hasTagName ("QUORVEL_LIBRARY"))
        {
            appendLog ("STATE ignored: not a state of this plug-in");
            return;
        }
        restoreStateDocument (document);
    }
    catch (...)
    {
        appendLog ("STATE ignored: out of memory while reading it");
    }
}

void QuorvelAudioProcessor::restoreStateDocument (const QuorvelStateContainer::Document& document)
{
    // An offline block waiting for the renders of the lanes this replaces waits no
    // longer; the next block waits for the restored lanes' renders instead.
    endRenderWait();
    bool lanesRestored = false;
    try
    {
        lanesRestored = restoreDocument (*this, document);
    }
    catch (const std::bad_alloc&)
    {
        appendLog ("STATE restore stopped: out of memory");
        lanesRestored = true;
    }
    catch (...)
    {
        appendLog ("STATE restore stopped: unexpected error");
        lanesRestored = true;
    }

    // One last snapshot re-evaluates the step grid; the loops reach the host's
    // tempo and key once the worker has re-rendered them.
    try
    {
        {
            const juce::ScopedLock lock (laneLock);
            ++stepGridCounter;
            publishRender();
        }
        if (lanesRestored)
            wakeTuneWorker();
    }
    catch (...)
    {
        appendLog ("STATE restore: final publish failed");
    }
}
