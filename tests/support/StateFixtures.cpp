/*
 * Prepares processor state for tests and judges it after a restore. writeSessionFiles puts the
 * audio on disk, and buildEditedSession loads it and changes mixer, pattern, effect and edit
 * values. savedState turns the result into a block, which can be read as text or XML, altered as
 * XML and packed again by stateBlock before restoreState applies it. inconsistency then compares
 * the processor's fields with their permitted ranges and names the first one that fails. Code here
 * that touches lane fields directly holds the lane lock.
 */
#include "support/StateFixtures.h"

#include "support/GenerationFixtures.h"
#include "support/SampleFiles.h"
#include "support/SignalMakers.h"

#include "library/SampleCategory.h"

#include <algorithm>
#include <cmath>

namespace lumbrant::test
{
namespace
{
constexpr double fileRate = 44100.0;
// Used for both the loop files and the primed host tempo, so the two agree. The loop file names
// spell the number out and have to change with it.
constexpr double sessionBpm = 124.0;

using Lane = QuorvelAudioProcessor::SampleChannel;
using BufferPtr = QuorvelAudioProcessor::BufferPtr;

/** A copy of the buffer with the frames of [from, to) reversed. */
BufferPtr reversedPart (const juce::AudioBuffer<float>& in, int from, int to)
{
    // Works on a copy, so anyone else who shares the input buffer keeps the audio unchanged. The
    // range must satisfy 0 <= from <= to <= frame count.
    auto out = std::make_shared<juce::AudioBuffer<float>> (in);
    for (int c = 0; c < out->getNumChannels(); ++c)
        std::reverse (out->getWritePointer (c) + from, out->getWritePointer (c) + to);
    return out;
}

// Each channel starts one radian after the one before, so swapped or duplicated channels show up
// in a comparison.
BufferPtr sinePiece (int channels, int frames)
{
    auto out = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            out->setSample (c, i, 0.25f * (float) std::sin (0.03 * i + c));
    return out;
}

// NaN fails both comparisons and therefore counts as outside. The three arguments must have the
// same type, which is why some callers cast.
template <typename Value>
bool within (Value v, Value lo, Value hi)
{
    return v >= lo && v <= hi;
}
} // namespace

juce::MemoryBlock savedState (QuorvelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::String stateText (const juce::MemoryBlock& block)
{
    // JUCE puts a 4-byte marker and a 4-byte little-endian text length before the XML, so fewer
    // than 9 bytes hold no text.
    if (block.getSize() < 9)
        return {};
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    // The stored length is capped at the bytes present: a 20-byte block that claims 500 yields at
    // most 12 bytes of text, with no read past its end.
    return juce::String::fromUTF8 (bytes + 8, (int) std::min (length, block.getSize() - 8));
}

// Null when the marker does not match or the text does not parse, so callers check before use.
std::unique_ptr<juce::XmlElement> stateDocument (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The inverse of stateDocument; it writes the marker and length anew, so an altered document still
// has a matching header.
juce::MemoryBlock stateBlock (const juce::XmlElement& document)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (document, block);
    return block;
}

// A file that cannot be opened gives an empty block, the same as an empty file.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

void restoreState (QuorvelAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

SessionFiles writeSessionFiles (const juce::File& folder)
{
    SessionFiles files;
    files.kickLoop = writeGrooveLoop (folder.getChildFile ("Kick Loop 124bpm.wav"), GrooveSound::kick, sessionBpm);
    files.bassLoop = writeGrooveLoop (folder.getChildFile ("Bass Loop 124bpm.wav"), GrooveSound::bass, sessionBpm);
    files.clapShot = writeWav (folder.getChildFile ("Clap One Shot.wav"), { clapOneShot (0.15, fileRate) }, fileRate);
    files.percShot = writeWav (folder.getChildFile ("Perc Tone Shot.wav"), { sineOneShot (660.0, 0.3, fileRate) },
                               fileRate);
    return files;
}

// The processor ends up with loops on lanes 0 and 5 and one-shots on lanes 1 and 3. Tempo, and the
// category and target key of lane 5, are set before the files are loaded because the bass is
// rendered for that key.
void buildEditedSession (QuorvelAudioProcessor& processor, const SessionFiles& files)
{
    primeHostTempo (processor, sessionBpm);
    processor.setChannelCategory (5, SampleCategory::sub808);
    processor.setChannelTargetKey (5, 2, false); // D major: the bass is rendered for it
    processor.loadSample (0, files.kickLoop);
    processor.loadSample (5, files.bassLoop);
    processor.loadSample (1, files.clapShot);
    processor.loadSample (3, files.percShot);

    processor.setStepCount (16);
    processor.setSwing (0.3f);
    processor.masterGain.store (0.7f);
    processor.grooveStyle.store (2);
    // A full reversal is still a permutation of 0..8, as inconsistency demands.
    processor.setRowOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    processor.setSampleVolume (2, 1.3f);
    processor.setChannelPan (1, -0.4f);
    processor.setChannelMuted (4, true);
    processor.setChannelSolo (6, true);
    processor.setChannelPlaybackEnabled (7, false);
    processor.setChannelLocked (8, true);
    processor.setChannelDensity (3, 0.9f);
    processor.setChannelCycle (3, 8);
    processor.setChannelFades (1, 0.1f, 0.2f);
    processor.setChannelTrim (1, 0.05f, 0.9f);
    processor.setStep (1, 3, true);
    processor.setStepVelocity (1, 3, 77);
    // Set after the load, unlike lane 5's category, so it replaces whatever the lane holds by
    // then.
    processor.setChannelCategory (3, SampleCategory::shaker);

    // Effects through the setters the panels use.
    QuorvelFx::Params stereo = QuorvelFx::defaults (QuorvelFx::stereo);
    stereo.on = true;
    stereo.v[4] = 60.0f; // MIX
    processor.setChannelFx (0, QuorvelFx::stereo, stereo);
    // The three lanes get nearly the same chain, but the compressor is on only for lane 1 and the
    // last equaliser option only for lane 5, so a mix-up between lanes can be noticed.
    for (int lane : { 0, 1, 5 })
    {
        // Starting from the defaults leaves the rows not set here at valid values.
        auto saturator = QuorvelFx::defaults (QuorvelFx::saturator);
        saturator.on = true;
        saturator.v[1] = 12.5f;
        processor.setChannelFx (lane, QuorvelFx::saturator, saturator);
        auto compressor = QuorvelFx::defaults (QuorvelFx::compressor);
        compressor.on = lane == 1;
        processor.setChannelFx (lane, QuorvelFx::compressor, compressor);
        auto filter = QuorvelFx::defaults (QuorvelFx::filter);
        filter.v[1] = 2500.0f;
        processor.setChannelFx (lane, QuorvelFx::filter, filter);
        auto delay = QuorvelFx::defaults (QuorvelFx::delay);
        delay.v[0] = 4.0f;
        processor.setChannelFx (lane, QuorvelFx::delay, delay);
        auto reverb = QuorvelFx::defaults (QuorvelFx::reverb);
        reverb.on = true;
        reverb.v[6] = 35.0f;
        processor.setChannelFx (lane, QuorvelFx::reverb, reverb);

        processor.setChannelEqEnabled (lane, true);
        processor.setChannelEqOptions (lane, -2.5f, lane == 5);
        // Reads a band, changes one field and writes it back. The last argument of the setter has
        // to name the same set that was read, 0 here and 3 for the next band.
        auto band = processor.getChannelEq (lane, 0)[3];
        band.gain = 4.5f;
        processor.setChannelEqBandFull (lane, 3, band, 0);
        band = processor.getChannelEq (lane, 3)[0];
        band.on = true;
        processor.setChannelEqBandFull (lane, 0, band, 3);
        processor.setChannelEqBandFull (lane, 7, { 9000.0f, -6.0f, 2.0f, QuorvelEq::highCut, 1, 0, true }, 4);

        QuorvelTransient::Params shaper;
        shaper.on = true;
        shaper.attack[0] = 0.6f;
        shaper.sustain[3] = -0.3f;
        shaper.crossover[1] = 2000.0f;
        shaper.clip = 1;
        processor.setChannelShaper (lane, shaper);
        processor.setChannelPump (lane, { true, 0.4f, 0.25f, 3, 9 });
    }

    // The calls above go through setters; from here lane fields are written directly, so the lock
    // is held until the function returns, publishRender included.
    const juce::ScopedLock lock (processor.getLaneLock());
    // One-shot edits: part of the clap reversed, a piece pasted in, two cuts. The
    // played buffer is the result, the log says how it came about.
    auto& clap = processor.lanes[1];
    // If the clap did not load, there is nothing to edit, but the counter and the publish below
    // still run.
    if (clap.current != nullptr)
    {
        const int frames = clap.current->getNumSamples();
        // Matches the logged range of 0.1 to 0.5: in a buffer of 6615 frames, frames 661 to 3306
        // are reversed. The result is a new buffer, so holders of the old pointer are not
        // disturbed.
        clap.current = reversedPart (*clap.current, frames / 10, frames / 2);
        Lane::EditOp reverse;
        reverse.t = 3;
        reverse.a = 0.1;
        reverse.b = 0.5;
        Lane::EditOp paste;
        paste.t = 2;
        paste.a = 0.6;
        paste.b = 0.7;
        paste.c = 0.2;
        // Takes the clap's channel count, so the clip stays within the one or two channels
        // inconsistency accepts.
        paste.clip = sinePiece (clap.current->getNumChannels(), 400);
        Lane::EditOp flip;
        flip.t = 8;
        // Negative and too large for 32 bits, so a save that narrows the seed will change it.
        flip.seed = -1234567890123LL;
        flip.src = 0;
        clap.editLog = { reverse, paste, flip };
        // Lower than the log's three entries, so the saved log includes one beyond the active
        // count.
        clap.active = 2;
        clap.clipCount = 1;
        clap.clipA = 0.125;
        clap.clipB = 0.375;
        // In strictly ascending order and within 0..1, the form inconsistency checks for.
        clap.cuts = { 0.25f, 0.5f };
        // The cached minima and maxima describe the buffer from before the reversal until they are
        // rebuilt.
        QuorvelAudioProcessor::buildWaveformCache (*clap.current, clap.waveMin, clap.waveMax);
    }
    ++clap.restartCounter;
    // Comes last, so that the direct writes above are in place when the render is published.
    processor.publishRender();
}

// Returns at the first failed check, so later problems stay hidden until that one is solved; an
// empty string means that none failed.
juce::String inconsistency (QuorvelAudioProcessor& processor)
{
    const auto order = processor.getRowOrder();
    auto sorted = order;
    std::sort (sorted.begin(), sorted.end());
    // After sorting, a permutation has i at position i. A duplicate shifts this: { 0, 0, 2, ... }
    // fails at position 1.
    for (int i = 0; i < QuorvelAudioProcessor::laneCount; ++i)
        if (sorted[(size_t) i] != i)
            return "row order is not a permutation";
    if (processor.stepCount.load() != 16 && processor.stepCount.load() != 32)
        return "step count";
    if (! within (processor.swing.load(), 0.0f, 1.0f) || ! within (processor.masterGain.load(), 0.0f, 4.0f)
        || ! within (processor.grooveStyle.load(), 0, 3) || processor.generateQuantize.load() != 3)
        return "globals";

    const juce::ScopedLock lock (processor.getLaneLock());
    for (int i = 0; i < QuorvelAudioProcessor::laneCount; ++i)
    {
        const auto& l = processor.lanes[(size_t) i];
        const auto lane = "lane " + juce::String (i) + ": ";
        if (! within (l.category, -1, 9))
            return lane + "category " + juce::String (l.category);
        // Subtype 0 goes with any category. A subtype from 10 to 15 must belong to the lane's own
        // category.
        if (l.subtype != 0 && ! (within (l.subtype, 10, 15) && subCategoryBase (l.subtype) == l.category))
            return lane + "subtype";
        if (! within (l.volume, 0.0f, 4.0f) || ! within (l.pan, -1.0f, 1.0f) || ! within (l.density, 0.0f, 1.0f))
            return lane + "mixer values";
        // trimEnd is bounded below by trimStart, so 0.05 and 0.9 pass while 0.6 and 0.4 fail.
        if (! within (l.fadeIn, 0.0f, 1.0f) || ! within (l.fadeOut, 0.0f, 1.0f) || ! within (l.trimStart, 0.0f, 1.0f)
            || ! within (l.trimEnd, l.trimStart, 1.0f))
            return lane + "fades or trims";
        // The finite test is needed for slip because a NaN compared with 16 is false and would
        // pass. The key shift has no range here, only finiteness.
        if (! std::isfinite (l.slip) || std::abs (l.slip) > 16.0f || ! std::isfinite (l.keyShift))
            return lane + "slip or key shift";
        if (! within (l.patternLength, 8, 32) || ! within (l.repeatCycleBeats, 1, 32) || ! within (l.targetRoot, -1, 11))
            return lane + "pattern, cycle or target";
        // These are fixed values, not ranges: one lane that differs in any of them fails, whatever
        // the session had set.
        if (l.repeatEnabled || l.sequencerEnabled || l.semitones != 0 || ! l.locked)
            return lane + "forced values";
        for (int s = 0; s < QuorvelAudioProcessor::stepSlots; ++s)
            if (! within ((int) l.stepVel[(size_t) s], 1, 127) || ! within ((int) l.stepDelay[(size_t) s], 0, 60))
                return lane + "step " + juce::String (s);
        // The upper bound is the log size itself because active counts entries: three edits allow
        // 0 to 3. The other two may also be -1.
        const int ops = (int) l.editLog.size();
        if (! within (l.active, 0, ops) || ! within (l.clipCount, -1, ops) || ! within (l.flipSrc, -1, ops))
            return lane + "edit log counts";
        // A code above 10 stays in the log as an edit that changes nothing.
        for (const auto& op : l.editLog)
            if (op.t < 1 || ! std::isfinite (op.a) || ! std::isfinite (op.b) || ! std::isfinite (op.c)
                || (op.clip != nullptr && (op.clip->getNumSamples() < 1 || ! within (op.clip->getNumChannels(), 1, 2))))
                return lane + "edit op";
        // Sorted with no equal neighbours means strictly ascending. Comparing neighbours finds
        // every duplicate only because the order is checked first.
        if (! std::is_sorted (l.cuts.begin(), l.cuts.end())
            || std::adjacent_find (l.cuts.begin(), l.cuts.end()) != l.cuts.end())
            return lane + "cuts order";
        for (float cut : l.cuts)
            if (! within (cut, 0.0f, 1.0f))
                return lane + "cut position";
        // A lane without audio is valid; only a buffer that exists must have frames and one or two
        // channels.
        if (l.current != nullptr && (l.current->getNumSamples() < 1 || ! within (l.current->getNumChannels(), 1, 2)))
            return lane + "audio shape";
        if (! within (l.pump.depth, 0.0f, 0.95f) || ! within (l.pump.release, 0.1f, 1.0f)
            || ! within (l.pump.shape, 0, 7) || ! within (l.pump.source, -1, 9))
            return lane + "pump";
        if (! within (l.eqOut, -15.0f, 15.0f))
            return lane + "equaliser output";
        for (const auto& set : l.eqBands)
            for (const auto& b : set)
                if (! within (b.freq, 20.0f, 20000.0f) || ! within (b.gain, -60.0f, 24.0f) || ! within (b.q, 0.2f, 10.0f)
                    || ! within (b.type, 0, 5) || ! within (b.slope, 0, 2) || ! within (b.reserved, 0, 4))
                    return lane + "equaliser band";
        for (int e = 0; e < QuorvelFx::effectCount; ++e)
            for (int row = 0; row < 8; ++row)
            {
                const float v = l.fx[(size_t) e].v[row];
                // Rows beyond an effect's parameter count must be exactly 0. The spec is fetched
                // for those rows too, so it has to accept row numbers up to 7.
                const bool used = row < QuorvelFx::paramCount (e);
                const auto& spec = QuorvelFx::spec (e, row);
                if (used ? ! within (v, spec.min, spec.max) : v != 0.0f)
                    return lane + "effect " + juce::String (e);
            }
        // Uses the shaper's own clamp as the measure: settings are in range if clamping leaves
        // them unchanged, so the limits need not be repeated here. A NaN fails as well, since it
        // never equals anything.
        const auto c = QuorvelTransient::clamp (l.shaper);
        const auto& s = l.shaper;
        bool same = c.sensitivity == s.sensitivity && c.length == s.length && c.mix == s.mix && c.output == s.output
                 && c.shape == s.shape && c.ceiling == s.ceiling;
        for (int k = 0; k < 3; ++k)
            same = same && c.crossover[k] == s.crossover[k];
        for (int k = 0; k < 4; ++k)
            same = same && c.attack[k] == s.attack[k] && c.sustain[k] == s.sustain[k];
        if (! same)
            return lane + "transient shaper";
    }
    return {};
}
} // namespace lumbrant::test
