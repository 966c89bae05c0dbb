// getStateInformation: the whole plug-in state as one block, the framework's
// binary XML container (magic, text length, one line of XML, a zero byte) around
// the document with root "QUORVEL_LIBRARY". Groove files hold the same bytes.
//
// Threads: the host's thread, or the message thread for a groove save; never the
// audio thread. The seven leading settings are atomics read before the lane lock.
// Everything else is read under `laneLock`, so lanes, packs and scope form one
// picture, but the lock is held only while the small part of the document is
// built: audio goes into it as buffer pointers (immutable once shared) and is
// encoded after the lock is released, straight into the destination block.

#include "processor/LaneAccess.h"
#include "processor/PluginProcessor.h"
#include "processor/StateAudioText.h"
#include "processor/StateContainer.h"
#include "processor/StateLimits.h"
#include "processor/StateNumberText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace
{
using BufferPtr = QuorvelAudioProcessor::BufferPtr;
using Lane = QuorvelAudioProcessor::SampleChannel;

/** Audio waiting for its text: written where its empty attribute stands. */
struct Payload
{
    juce::XmlElement* element = nullptr;
    BufferPtr audio;
    int lane = 0;
    int op = -1;          // index in the lane's edit log; -1 for the lane's edited audio
    int64_t length = 0;   // characters of its text
};

void setFlag (juce::XmlElement& e, const char* name, bool value)
{
    e.setAttribute (name, value ? 1 : 0);
}

void setReal (juce::XmlElement& e, const char* name, double value)
{
    QuorvelStateText::setRealAttribute (e, name, value);
}

template <typename Values>
juce::String joined (const Values& values)
{
    juce::String text;
    for (const auto& v : values)
        text << (text.isEmpty() ? "" : ",") << (int) v;
    return text;
}

/** Each cut as fixed-point text with 8 decimals and a ";" after it, whatever
    the locale. */
juce::String cutsText (const std::vector<float>& cuts)
{
    std::string text;
    char number[64];
    for (float cut : cuts)
    {
        const auto result = std::to_chars (number, number + sizeof (number), (double) cut, std::chars_format::fixed, 8);
        if (result.ec != std::errc())
            continue;
        text.append (number, result.ptr);
        text += ';';
    }
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

void writeShaper (juce::XmlElement& tune, const QuorvelTransient::Params& s)
{
    auto& e = *tune.createNewChildElement ("TSHAPER");
    setFlag (e, "on", s.on);
    const char* crossovers[] = { "x0", "x1", "x2" };
    for (int i = 0; i < 3; ++i)
        setReal (e, crossovers[i], s.crossover[i]);
    const char* amounts[] = { "a0", "s0", "a1", "s1", "a2", "s2", "a3", "s3" };
    for (int band = 0; band < 4; ++band)
    {
        setReal (e, amounts[2 * band], s.attack[band]);
        setReal (e, amounts[2 * band + 1], s.sustain[band]);
    }
    setReal (e, "sens", s.sensitivity);
    setReal (e, "len", s.length);
    setReal (e, "mix", s.mix);
    setReal (e, "out", s.output);
    setReal (e, "shape", s.shape);
    setFlag (e, "clip", s.clip != 0);
    setReal (e, "ceil", s.ceiling);
}

void writeEffects (juce::XmlElement& tune, const std::array<QuorvelFx::Params, QuorvelFx::effectCount>& fx)
{
    for (int effect = 0; effect < QuorvelFx::effectCount; ++effect)
    {
        const auto& record = fx[(size_t) effect];
        auto& e = *tune.createNewChildElement ("FX");
        e.setAttribute ("e", effect);
        setFlag (e, "on", record.on);
        for (int row = 0; row < QuorvelFx::paramCount (effect); ++row)
            setReal (e, ("p" + juce::String (row)).toRawUTF8(), record.v[row]);
    }
}

void writeEqualiser (juce::XmlElement& tune, const Lane& lane)
{
    for (int set = 0; set < QuorvelEq::setCount; ++set)
    {
        for (int i = 0; i < QuorvelEq::bandCount; ++i)
        {
            const auto& band = lane.eqBands[(size_t) set][(size_t) i];
            auto& e = *tune.createNewChildElement ("EQBAND");
            e.setAttribute ("set", set);
            e.setAttribute ("i", i);
            setReal (e, "freq", band.freq);
            setReal (e, "gain", band.gain);
            setReal (e, "q", band.q);
            e.setAttribute ("type", band.type);
            e.setAttribute ("slope", band.slope);
            setFlag (e, "on", band.on);
        }
    }
}

/** Edited audio is worth keeping when it differs from what the file gives (or
    carries cuts), and also when the lane has no base audio at all: then it came
    from a state whose sample file is missing and is the only copy there is. */
bool keepsEditedAudio (const Lane& lane)
{
    if (lane.current == nullptr)
        return false;
    const bool differs = lane.unedited == nullptr || lane.unedited != lane.current || ! lane.cuts.empty();
    const int channels = lane.current->getNumChannels();
    const int64_t frames = lane.current->getNumSamples();
    return differs && frames > 0 && (channels == 1 || channels == 2)
           && frames * channels <= QuorvelStateLimits::editedAudioSamples;
}

void writeEditLog (juce::XmlElement& tune, const Lane& lane, int laneIndex, std::vector<Payload>& payloads)
{
    auto& log = *tune.createNewChildElement ("EDIT_LOG");
    log.setAttribute ("active", (int) lane.active);
    log.setAttribute ("clipCount", (int) lane.clipCount);
    setReal (log, "clipA", lane.clipA);
    setReal (log, "clipB", lane.clipB);
    log.setAttribute ("flipSrc", (int) lane.flipSrc);

    for (size_t k = 0; k < lane.editLog.size(); ++k)
    {
        const auto& op = lane.editLog[k];
        auto& e = *log.createNewChildElement ("OP");
        e.setAttribute ("t", (int) op.t);
        setReal (e, "a", op.a);
        setReal (e, "b", op.b);
        setReal (e, "c", op.c);
        e.setAttribute ("seed", juce::String ((juce::int64) op.seed));
        e.setAttribute ("src", (int) op.src);

        // A clip read from an earlier stage comes back from that stage on replay.
        const bool namesEarlierStage = op.src >= 0 && op.src <= (int) k;
        if (namesEarlierStage || op.clip == nullptr)
            continue;
        const int channels = op.clip->getNumChannels();
        const int64_t frames = op.clip->getNumSamples();
        if (channels > 2 || frames * channels > QuorvelStateLimits::clipSamples)
            continue;

        e.setAttribute ("clipFrames", (int) frames);
        e.setAttribute ("clipChannels", channels);
        e.setAttribute ("clip", juce::String());
        payloads.push_back ({ &e, op.clip, laneIndex, (int) k, QuorvelStateText::encodedLength (frames * channels) });
    }
}

void writeLane (QuorvelAudioProcessor& processor, juce::XmlElement& root, int index, std::vector<Payload>& payloads)
{
    const auto& l = processor.lanes[(size_t) index];
    auto& tune = *root.createNewChildElement ("TUNE");
    tune.setAttribute ("channel", index);
    tune.setAttribute ("samplePath", l.samplePath);
    // The tempo a loop whose name gives no tempo was fitted to bars against: a
    // restore fits it the same way, whatever the host tells by then.
    if (l.fitBpm > 0.0 && l.samplePath.isNotEmpty())
        setReal (tune, "fitBpm", l.fitBpm);
    tune.setAttribute ("semitones", (int) l.semitones);
    setFlag (tune, "locked", l.locked);
    tune.setAttribute ("targetRoot", (int) l.targetRoot);
    setFlag (tune, "targetMinor", l.targetMinor);
    setFlag (tune, "eqOn", l.eqOn);
    setReal (tune, "eqOut", l.eqOut);
    setFlag (tune, "eqAdaptiveQ", l.eqAdaptiveQ);

    writeShaper (tune, l.shaper);
    auto fx = l.fx;
    fx[QuorvelFx::stereo] = processor.getStereoParams (index); // the host parameters hold the live values
    writeEffects (tune, fx);
    writeEqualiser (tune, l);

    setReal (tune, "fadeIn", l.fadeIn);
    setReal (tune, "fadeOut", l.fadeOut);
    setReal (tune, "slip", l.slip);
    setFlag (tune, "slipNoWrap", l.slipNoWrap);
    setReal (tune, "trimStart", l.trimStart);
    setReal (tune, "trimEnd", l.trimEnd);
    setFlag (tune, "searchLoop", l.searchLoop);
    tune.setAttribute ("category", (int) l.category);
    tune.setAttribute ("subtype", (int) l.subtype);
    setFlag (tune, "repeatEnabled", l.repeatEnabled);
    tune.setAttribute ("repeatCycleBeats", (int) l.repeatCycleBeats);
    setFlag (tune, "sequencerEnabled", l.sequencerEnabled);
    tune.setAttribute ("patternLength", (int) l.patternLength);
    setReal (tune, "volume", l.volume);
    setReal (tune, "pan", l.pan);
    setReal (tune, "density", l.density);
    setFlag (tune, "hold", l.hold);
    setFlag (tune, "mute", l.mute);
    setFlag (tune, "solo", l.solo);
    setFlag (tune, "playbackEnabled", l.playbackEnabled);

    juce::String steps;
    for (bool on : l.steps)
        steps << (on ? "1" : "0");
    tune.setAttribute ("steps", steps);
    tune.setAttribute ("stepVel", joined (l.stepVel));
    tune.setAttribute ("stepDelay", joined (l.stepDelay));

    setFlag (tune, "pumpOn", l.pump.on);
    setReal (tune, "pumpDepth", l.pump.depth);
    setReal (tune, "pumpRelease", l.pump.release);
    tune.setAttribute ("pumpShape", l.pump.shape);
    tune.setAttribute ("pumpSource", l.pump.source);

    if (keepsEditedAudio (l))
    {
        auto& e = *tune.createNewChildElement ("EDITED_AUDIO");
        const int channels = l.current->getNumChannels();
        const int frames = l.current->getNumSamples();
        e.setAttribute ("frames", frames);
        e.setAttribute ("channels", channels);
        e.setAttribute ("data", juce::String());
        e.setAttribute ("cuts", cutsText (l.cuts));
        payloads.push_back ({ &e, l.current, index, -1, QuorvelStateText::encodedLength ((int64_t) frames * channels) });
    }

    if (! l.editLog.empty())
        writeEditLog (tune, l, index, payloads);
}

/** The attribute that carries the checksum of a payload's audio. */
const char* checksumName (const Payload& p)
{
    return p.op < 0 ? "dataCrc" : "clipCrc";
}

void removePayload (const Payload& p)
{
    p.element->removeAttribute (checksumName (p));
    if (p.op < 0)
    {
        // The element stays, with its shape and cuts: the cuts are not lost.
        p.element->removeAttribute ("data");
        return;
    }
    for (auto* name : { "clipFrames", "clipChannels", "clip" })
        p.element->removeAttribute (name);
}

/** Each kept payload's checksum, after its element's other attributes: a reader
    that does not know it skips it, one that does refuses audio damaged since.
    Computed without the lane lock, from buffers that no one writes once shared. */
void addChecksums (const std::vector<const Payload*>& kept)
{
    for (const auto* p : kept)
        p->element->setAttribute (checksumName (*p),
                                  QuorvelStateText::checksumText (QuorvelStateText::audioChecksum (*p->audio)));
}

juce::String payloadName (const Payload& p)
{
    return "lane " + juce::String (p.lane)
         + (p.op < 0 ? juce::String (" edited audio") : " clip of edit " + juce::String (p.op));
}

/** The document's text with every payload attribute written empty. */
juce::MemoryBlock documentText (const juce::XmlElement& root)
{
    juce::MemoryBlock text;
    {
        juce::MemoryOutputStream out (text, false);
        root.writeTo (out, juce::XmlElement::TextFormat().singleLine());
    } // the stream trims the block to what it wrote when it goes
    return text;
}

/** Packs the container: the document's text with each payload's text written
    into its empty attribute, in document order. Payload attributes are the only
    empty `data` and `clip` values the document holds (every other `clip` is a
    flag, and a quote inside any value is escaped), and their text needs no
    escaping, so the block is byte for byte what the framework's own XML writer
    makes of the complete document. */
void packContainer (const juce::XmlElement& root, const std::vector<const Payload*>& kept, juce::MemoryBlock& dest)
{
    const auto text = documentText (root);
    const char* const begin = static_cast<const char*> (text.getData());
    const char* const end = begin + text.getSize();

    // Where each payload's text goes: just inside its attribute's opening quote.
    std::vector<size_t> insertAt;
    const char* from = begin;
    for (const auto* p : kept)
    {
        const std::string marker = p->op < 0 ? " data=\"\"" : " clip=\"\"";
        const char* at = std::search (from, end, marker.begin(), marker.end());
        if (at == end)
            throw std::logic_error ("payload attribute not found");
        from = at + marker.size() - 1;
        insertAt.push_back ((size_t) (from - begin));
    }

    int64_t total = (int64_t) text.getSize();
    for (const auto* p : kept)
        total += p->length;

    dest.setSize ((size_t) (8 + total + 1), false);
    char* out = static_cast<char*> (dest.getData());
    const uint32_t header[2] = { juce::ByteOrder::swapIfBigEndian (QuorvelStateContainer::magic),
                                 juce::ByteOrder::swapIfBigEndian ((uint32_t) total) };
    std::memcpy (out, header, sizeof (header));
    out += 8;

    size_t copied = 0;
    for (size_t k = 0; k < kept.size(); ++k)
    {
        std::memcpy (out, begin + copied, insertAt[k] - copied);
        out += insertAt[k] - copied;
        copied = insertAt[k];
        QuorvelStateText::writeAudioText (*kept[k]->audio, out);
        out += kept[k]->length;
    }
    std::memcpy (out, begin + copied, text.getSize() - copied);
    out += text.getSize() - copied;
    *out = 0;
}
} // namespace

void QuorvelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    try
    {
        juce::XmlElement root ("QUORVEL_LIBRARY");
        root.setAttribute ("stateVersion", stateFormatVersion);
        root.setAttribute ("grooveStyle", (int) grooveStyle.load());
        setReal (root, "masterGain", masterGain.load());
        root.setAttribute ("generateQuantize", (int) generateQuantize.load());
        setReal (root, "swing", swing.load());
        setFlag (root, "swingUser", swingUser.load());
        root.setAttribute ("stepCount", (int) stepCount.load());

        std::vector<Payload> payloads;
        {
            const juce::ScopedLock lock (laneLock);
            root.setAttribute ("rowOrder", joined (rowOrder));

            // Saved ordinals: dense over the packs the user has not removed.
            std::vector<int> ordinal (libraryFolders.size(), -1);
            int next = 0;
            for (size_t i = 0; i < libraryFolders.size(); ++i)
                if (removedPacks.count ((int) i) == 0)
                    ordinal[i] = next++;

            std::vector<int> scoped;
            for (int pack : libraryScope)
                if (pack >= 0 && pack < (int) ordinal.size() && ordinal[(size_t) pack] >= 0)
                    scoped.push_back (ordinal[(size_t) pack]);
            const bool singlePack = libraryScope.size() == 1 && scoped.size() == 1;
            root.setAttribute ("scope", singlePack ? scoped.front() : -1);
            root.setAttribute ("scopes", joined (scoped));

            for (size_t i = 0; i < libraryFolders.size(); ++i)
                if (ordinal[i] >= 0)
                    root.createNewChildElement ("PACK")->setAttribute ("path", libraryFolders[i].getFullPathName());

            for (int lane = 0; lane < laneCount; ++lane)
                writeLane (*this, root, lane, payloads);
        }

        std::vector<int64_t> lengths;
        for (const auto& p : payloads)
            lengths.push_back (p.length);
        std::vector<bool> leftOut (payloads.size(), false);
        for (size_t index : QuorvelStateText::payloadsToLeaveOut (lengths, stateAudioBudget.load()))
        {
            leftOut[index] = true;
            removePayload (payloads[index]);
            appendLog ("STATE audio left out (state too large): " + payloadName (payloads[index]) + ", "
                       + juce::String ((juce::int64) payloads[index].length) + " characters");
        }

        std::vector<const Payload*> kept;
        for (size_t i = 0; i < payloads.size(); ++i)
            if (! leftOut[i])
                kept.push_back (&payloads[i]);

        try
        {
            addChecksums (kept);
            packContainer (root, kept, destData);
        }
        catch (const std::bad_alloc&)
        {
            // Too little memory for the audio: the settings alone still make a state.
            for (const auto* p : kept)
                removePayload (*p);
            appendLog ("STATE audio left out (out of memory): " + juce::String ((int) kept.size()) + " payloads");
            packContainer (root, {}, destData);
        }
    }
    catch (...)
    {
        appendLog ("STATE save failed (out of memory)");
        destData.reset();
    }
}
