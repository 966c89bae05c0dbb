// The transcription's pitch tools: the in-place FFT, single-window YIN and the
// harmonic-sum chord picker, at their edge values.

#include "export/PitchAnalysis.h"
#include "support/SignalMakers.h"
#include "support/SampleFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumbrant::test;

namespace
{
// Runs synthesised signals through the three analysis functions and compares the results with
// values known from theory. The FFT is checked against a directly summed transform, while yin and
// chordPitches are checked against the MIDI notes of the tones put in. Yin returns a fractional
// note with an aperiodicity, and -1 with 1 when it can't judge the window; chordPitches returns
// whole notes, or an empty list. The tests share no state.
constexpr double twoPi = 6.283185307179586;

std::vector<float> sine (double hz, double seconds, double rate, float level = 0.5f)
{
    return steadySine (hz, seconds, rate, level);
}
} // namespace

TEST (PitchAnalysis, FftLeavesTinyInputsAloneAndTransformsAnImpulse)
{
    std::vector<std::complex<float>> empty, one { { 3.0f, -1.0f } };
    QuorvelMidiTx::fft (empty);
    QuorvelMidiTx::fft (one);
    EXPECT_TRUE (empty.empty());
    EXPECT_EQ (one[0], std::complex<float> (3.0f, -1.0f));

    // An impulse at index 0 has a flat spectrum of ones, and the zeros elsewhere add no rounding
    // error, so exact comparison works.
    std::vector<std::complex<float>> impulse (8);
    impulse[0] = 1.0f;
    QuorvelMidiTx::fft (impulse);
    for (const auto& v : impulse)
        EXPECT_EQ (v, std::complex<float> (1.0f, 0.0f));
}

TEST (PitchAnalysis, FftMatchesTheForwardDft)
{
    std::vector<std::complex<float>> x (64);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = { (float) std::sin (0.37 * (double) i * i), (float) std::cos (1.3 * (double) i) };
    // The transform overwrites its input, and the reference sum below still needs the original x.
    auto transformed = x;
    QuorvelMidiTx::fft (transformed);
    for (size_t k = 0; k < x.size(); ++k)
    {
        // The reference is summed in double with a negative exponent and no division by the
        // length, so a flipped sign or added scaling in the FFT would fail here.
        std::complex<double> sum;
        for (size_t n = 0; n < x.size(); ++n)
            sum += std::complex<double> (x[n]) * std::polar (1.0, -twoPi * (double) (k * n) / (double) x.size());
        EXPECT_NEAR (transformed[k].real(), sum.real(), 1.0e-4) << k;
        EXPECT_NEAR (transformed[k].imag(), sum.imag(), 1.0e-4) << k;
    }
}

TEST (PitchAnalysis, YinFindsTheNoteOfASine)
{
    // The highest note spans ten lags: its dip is shallower but still clearly voiced.
    struct Case { double hz, rate, note, aperiodicity; };
    // Notes follow 69 + 12 log2(hz / 440): 220 Hz is an octave below 440, giving 57. At 1046.5 Hz
    // a period is only 11025 / 1046.5 = 10.5 samples, hence the looser limit.
    const Case cases[] = { { 220.0, 11025.0, 57.0, 0.02 }, { 55.0, 11025.0, 33.0, 0.02 },
                           { 1046.5, 11025.0, 84.0, 0.1 }, { 440.0, 44100.0, 69.0, 0.02 } };
    for (const auto& c : cases)
    {
        const auto x = sine (c.hz, 0.5, c.rate);
        const auto [pitch, aperiodicity] = QuorvelMidiTx::yin (x, c.rate, 1000);
        // The pitch is fractional; 0.05 is a twentieth of a semitone.
        EXPECT_NEAR (pitch, c.note, 0.05) << c.hz;
        EXPECT_LT (aperiodicity, c.aperiodicity) << c.hz;
    }
}

TEST (PitchAnalysis, YinGivesNoPitchWhereTheWindowIsUnusable)
{
    const auto x = sine (220.0, 0.2, 11025.0);
    const std::vector<float> silence (4000, 0.0f);
    struct Case { const char* what; const std::vector<float>* samples; double rate; int64_t start; };
    // At this rate a start needs 344 + 515 = 859 samples from there to the end. "past the end"
    // leaves 858, one too few, and the check after the loop leaves exactly 859.
    const Case cases[] = {
        { "silence", &silence, 11025.0, 0 },
        { "negative start", &x, 11025.0, -1 },
        { "past the end", &x, 11025.0, (int64_t) x.size() - 344 - 514 },
        { "no lag to search", &x, 40.0, 0 },
        { "rate not a number", &x, std::nan (""), 0 },
    };
    for (const auto& c : cases)
    {
        const auto result = QuorvelMidiTx::yin (*c.samples, c.rate, c.start);
        // Every refusal gives the same pair, so a caller can test for a negative pitch alone.
        EXPECT_EQ (result.first, -1.0) << c.what;
        EXPECT_EQ (result.second, 1.0) << c.what;
    }
    // The last start that still fits.
    EXPECT_GT (QuorvelMidiTx::yin (x, 11025.0, (int64_t) x.size() - 344 - 515).first, 0.0);
}

TEST (PitchAnalysis, ChordOfOneSineIsThatNote)
{
    const auto x = sine (440.0, 1.0, 44100.0);
    // Exact equality means no octave or other related note may join the 69, although up to four
    // were asked for.
    EXPECT_EQ (QuorvelMidiTx::chordPitches (x, 44100.0, 0, (int64_t) x.size(), 4), std::vector<int> { 69 });
}

TEST (PitchAnalysis, ChordOfThreeSinesAndTooShortInput)
{
    // Three tones at 0.3 sum to at most 0.9, so the mix stays within full scale.
    auto x = sine (261.63, 1.0, 44100.0, 0.3f);
    mixInto (x, sine (329.63, 1.0, 44100.0, 0.3f));
    mixInto (x, sine (392.0, 1.0, 44100.0, 0.3f));
    // The comparison includes order: the notes must come back from lowest to highest.
    EXPECT_EQ (QuorvelMidiTx::chordPitches (x, 44100.0, 0, (int64_t) x.size(), 4), (std::vector<int> { 60, 64, 67 }));

    // This range ends exactly at the data's end, so it is refused for its 8191-sample length and
    // not for reading past the buffer.
    EXPECT_TRUE (QuorvelMidiTx::chordPitches (x, 44100.0, (int64_t) x.size() - 8191, (int64_t) x.size(), 4).empty());
    // Far longer than the refused range above, so only the silence can explain the empty result.
    const std::vector<float> silence (20000, 0.0f);
    EXPECT_TRUE (QuorvelMidiTx::chordPitches (silence, 44100.0, 0, 20000, 4).empty());
}
