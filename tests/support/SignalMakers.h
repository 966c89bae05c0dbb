#pragma once

// Synthesised test audio of known tempo, timing and key: click and kick/hat
// loops on a sixteenth grid (exact, late or swung), sine one-shots at a pitch
// and chord loops in any of the 24 keys. Everything is deterministic (fixed
// noise seeds), mono unless said, at the rate given.
//
// Threads: plain functions without shared state; any test thread may call them.

#include <vector>

namespace lumbrant::test
{
/** Where the hits of a synthesised loop sit. */
struct LoopSpec
{
    double bpm = 120.0;
    int bars = 1;
    double sampleRate = 44100.0;
    double lateMs = 0.0;       // every hit this many ms after its grid line
    double swing = 0.0;        // odd sixteenths later by 0.48 x swing of a sixteenth
    double extraSeconds = 0.0; // added to (or, negative, cut from) the loop's exact length
    double attackMs = 0.5;     // fade-in of each click; 0 is an instant attack
};

/** Length in frames of the loop shape: bars x 240 / bpm seconds plus extraSeconds. */
int loopFrames (const LoopSpec& shape);

/** Time in seconds of sixteenth slot k of the shape, with swing and lateness. */
double slotTime (const LoopSpec& shape, int slot);

/** Short bright clicks (about 10 ms) on the given sixteenth slots of every bar
    (default: every beat). Tails that pass the loop's end wrap to its start. */
std::vector<float> clickLoop (const LoopSpec& shape, const std::vector<int>& slotsInBar = { 0, 4, 8, 12 });

/** Clicks (with the default attack) at explicit times in seconds, in a loop
    of the given length. */
std::vector<float> clicksAt (const std::vector<double>& timesSeconds, double lengthSeconds,
                             double sampleRate, float level = 0.8f);

/** A kick on every beat, a hat on every off-beat 8th and a soft hat on every
    odd sixteenth. The kick is short (15 ms body decay): the 1.5 ms onset
    frames follow the waveform of a low tone, so a long ringing body would
    read as a train of onsets. */
std::vector<float> kickHatLoop (const LoopSpec& shape);

/** White noise under a 300 ms decay: a sound without a pitch. */
std::vector<float> noiseOneShot (double seconds, double sampleRate);

/** A sine note at hz: 20 ms of silence, a 5 ms attack and a slow decay. */
std::vector<float> sineOneShot (double hz, double seconds, double sampleRate);

/** Four bars of I-IV-V-I (major) or i-iv-V-i (minor, harmonic V) in the key of
    root (pitch class, C = 0), one chord a bar: a bass note and a close triad of
    harmonic tones. */
std::vector<float> chordLoop (int root, bool minor, double bpm, double sampleRate);

/** The four-bar A minor chordLoop at 0.6 with a kickHatLoop of the same length
    at 0.5 over it. */
std::vector<float> chordsOverDrumsLoop (double bpm, double sampleRate);

/** The same signal on two channels, the second slightly quieter. */
std::vector<std::vector<float>> toStereo (const std::vector<float>& mono);
} // namespace lumbrant::test
