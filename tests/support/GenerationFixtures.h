#pragma once

// Fixture sample libraries for the generation tests and the benchmark: the
// synthesised groove loops of every lane category, written as stereo 24-bit WAV
// files with names the classifier places ("Bass Loop 3 124bpm.wav"). Plus the
// small waits a generate test needs.
//
// Threads: the makers are plain functions without shared state; the waits poll
// a processor's atomics from the calling test thread.

#include "common/GenerationRequests.h"
#include "common/GrooveLoops.h"
#include "processor/PluginProcessor.h"
#include "support/TempHome.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace lumbrant::test
{
using groove::allGrooveSounds;
using groove::categoryOf;
using groove::GrooveSound;
using groove::grooveLoop;

/** The file name of a sound's loop: "<Word> Loop <variant> <bpm>bpm.wav". */
juce::String grooveFileName (GrooveSound sound, double bpm, int variant);

/** Writes a loop as a stereo 24-bit WAV at 44100 Hz (creating the folder);
    returns the file, or a default File when it could not be written. */
juce::File writeGrooveLoop (const juce::File& file, GrooveSound sound, double bpm, int bars = 2, int variant = 0);

/** A pack with `perSound` loops of every sound (twice that of percussion, which
    two lanes draw from) at bpm in folder; the files written. */
std::vector<juce::File> writeGroovePack (const juce::File& folder, double bpm = 124.0, int perSound = 1);

/** Registers the folders as user-added packs and waits until the library
    worker has indexed every queued pack; false when timeoutMs passes first. */
bool indexPacks (QuorvelAudioProcessor& processor, const std::vector<juce::File>& folders, int timeoutMs);

/** Posts GENERATE ALL and waits until it is served; false on timeout. */
bool generateAllAndWait (QuorvelAudioProcessor& processor, int timeoutMs);

/** Runs one 512-sample block with a playing transport at bpm, so that the
    processor knows the host tempo. Prepares the processor at 44100 Hz first. */
void primeHostTempo (QuorvelAudioProcessor& processor, double bpm);
/** A processor in a HOME of its own with one indexed groove pack (`perSound`
    loops of every sound) and the host at bpm. */
struct GrooveRig
{
    explicit GrooveRig (int perSound = 2, double bpm = 124.0);

    /** A copy of lane l, taken under the lane lock. */
    QuorvelAudioProcessor::SampleChannel lane (int l);
    /** What a generate undo entry would store now. */
    QuorvelAudioProcessor::GenSnapshot capture();
    /** Posts the request and waits until it and its prefetch are done. */
    bool settle (int code);

    ScopedTempHome home;
    QuorvelAudioProcessor processor;
    juce::File pack;
    bool indexed = false;
};
} // namespace lumbrant::test
