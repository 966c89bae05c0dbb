#pragma once

// Key and pitch detection for melodic samples. A one-shot first gets a single
// pitch by YIN over several windows after its onset; otherwise (and always for
// loops) a chroma profile from 16384-point spectra is matched against the
// Krumhansl-Kessler major and minor key profiles.
//
// Threads: every function here is pure and keeps no state, so any worker or
// the message thread may call it; no lock is involved. Never call from the
// audio thread: it allocates and runs FFTs.

#include <vector>

namespace QuorvelKey
{
struct Result
{
    bool valid = false;      // a key or pitch was found
    bool centsValid = false; // cents holds a measured offset (pitch path only)
    int root = 0;            // pitch class, C = 0 .. B = 11
    bool minor = false;      // minor key (the pitch path leaves it false)
    double cents = 0.0;      // measured pitch minus the root's equal-tempered pitch, -50..+50
    double confidence = 0.0; // pitch path: 1 - aperiodicity; key path: profile correlation
};

/** Analyses the first 30 s of a sample mixed to mono. channels needs
    channelCount entries. oneShot lets a single readable pitch win before the
    key profiles are tried. The default Result for fewer than 4096 frames or a
    rate below 8000 Hz. */
Result analyse (const float* const* channels, int channelCount, int frames,
                double sampleRate, bool oneShot);

/** Semitones that move a sample in the detected key to the target key, -5..+6
    (a tritone goes up). Only key signatures are compared: both keys are taken
    as the roots of their relative minors, so a sample never moves between a
    major key and its relative minor. A measured pitch offset (centsValid,
    clamped to +-50 cents) is taken off, pulling the sample to equal
    temperament. Roots are pitch classes, C = 0. */
double keyShift (int detectedRoot, bool detectedMinor, bool centsValid, double cents,
                 int targetRoot, bool targetMinor) noexcept;

namespace detail
{
/** The pitch of a one-shot: the median of the YIN pitches of seven windows
    after the onset, when at least two agree within half a semitone. */
bool monoPitch (const std::vector<float>& mono, double sampleRate, Result& out);

/** The key from a chroma of spectral peaks (30 Hz .. 5 kHz). Fills out with the
    best matching profile and returns whether its correlation reaches 0.5. */
bool chromaKey (const std::vector<float>& mono, double sampleRate, Result& out);

/** YIN over window samples from start; lags cover about 30 Hz .. 1000 Hz.
    f0 in Hz, aperiodicity 0..1 (lower is more periodic). */
bool yin (const std::vector<float>& mono, int start, int window, double sampleRate,
          double& f0, double& aperiodicity);

/** Pearson correlation of chroma[(root + i) mod 12] with profile[i]. */
double profileCorrelation (const double (&chroma)[12], const double (&profile)[12], int root);
} // namespace detail
} // namespace QuorvelKey
