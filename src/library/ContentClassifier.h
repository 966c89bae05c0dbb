#pragma once

// Sample categories from the sound: a few spectral and envelope features of the
// first seconds of a file, a fixed decision table that confirms, corrects or
// supplies the name category, and the one-shot sub-codes from names and length.
//
// Threads: `analyse`, the shape tests and `decide` are pure. `categoriseFileWith`
// and `refineSampleCategory` read only the file, its names and the format manager
// they are given; any number of threads may run them at once as long as each
// passes its own format manager (the library's analysis threads do). No lock is
// taken. Never call from the audio thread: they allocate and decode.

#include <juce_audio_formats/juce_audio_formats.h>

namespace QuorvelSampleClass
{
/** Content features of the first seconds of a mono signal. A default record is
    not valid and holds zeros. */
struct Features
{
    bool valid = false;
    double audibleSeconds = 0.0; // end of the last frame above -50 dB of the peak frame
    double lowShare200 = 0.0;    // energy share under a two-pole 200 Hz low-pass, 0..1
    double lowShare300 = 0.0;    // the same under 300 Hz
    double highShare2k = 0.0;    // energy share of the signal minus its two-pole 2 kHz low-pass, 0..1
    double highShare6k = 0.0;    // the same for 6 kHz
    double decaySeconds = 0.0;   // from the peak frame to the first frame under -30 dB of it
    double peakSeconds = 0.0;    // start of the loudest frame
};

/** Features of the first 6 s of samples (mono, at sampleRate Hz). The default
    record for fewer than 64 samples, a rate below 8000 Hz, near silence (energy
    below 1e-9), fewer than four 5 ms frames, or non-finite samples. */
Features analyse (const float* samples, int count, double sampleRate);

bool looksKick (const Features& f);
bool looksSnareClap (const Features& f);
bool looksPerc (const Features& f);

/** Final category 0..9 or -1 from the name category (-1 or 0..9), the loop flag,
    whether the audio could be read, the features, the file's duration in seconds
    and whether key detection found a key. */
int decide (int nameCategory, bool loop, bool readOk, const Features& f, double durationSeconds, bool keyFound);

/** Category or sub-code (-1 or 0..15) of one sample file: its names, then up to
    6 s of a loop or 1.6 s of a one-shot decoded through manager (nothing for
    files named synth, fx or top loop), then the one-shot sub-codes. */
int categoriseFileWith (juce::AudioFormatManager& manager, const juce::File& file, bool loop);

/** The sub-code the names of a one-shot give its category (and, for hi-hats,
    its length of durationSeconds); loops and categories outside 1..8 are
    returned unchanged. */
int refineSampleCategory (const juce::File& file, int category, bool loop, double durationSeconds);
} // namespace QuorvelSampleClass
