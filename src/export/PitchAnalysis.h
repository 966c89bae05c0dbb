#pragma once

// Pitch and chord analysis for the audio-to-MIDI transcription: an in-place
// complex FFT, a single-window YIN pitch estimator and a harmonic-sum chord picker.
//
// Threads: stateless free functions; any thread but the audio thread (they
// allocate small work buffers).

#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

namespace QuorvelMidiTx
{
/** Forward radix-2 transform in place, unscaled (exponent -2 pi i k n / N). The
    size must be a power of two; a size below 2 leaves the data as it is. */
void fft (std::vector<std::complex<float>>& data) noexcept;

/** YIN over one 512-sample window starting at `start`, searching about 32 Hz to
    1500 Hz. Returns (MIDI pitch, aperiodicity 0..1); (-1, 1) when the window does
    not fit in the samples, is nearly silent, or the rate leaves no lag to search. */
std::pair<double, double> yin (const std::vector<float>& samples, double sampleRate, int64_t start);

/** Up to `maxCount` simultaneous MIDI notes (33..96) in the samples from `start`,
    found on the summed spectra of up to six 8192-point frames that end by `end`.
    Ascending, without duplicates; empty when fewer than 8192 samples follow the
    start. */
std::vector<int> chordPitches (const std::vector<float>& samples, double sampleRate, int64_t start, int64_t end,
                               int maxCount);
} // namespace QuorvelMidiTx
