#pragma once

// Whether a sample file is a loop: its names, its length against plausible bar
// lengths, and the shape of 64 short loudness windows spread over the file.
//
// Threads: pure apart from reading the file through the format manager given;
// any number of threads may run it at once when each passes its own manager
// (the library's analysis threads do). No lock is taken. Never on the audio
// thread: it opens and reads the file.

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>

namespace QuorvelLoopTest
{
constexpr int windowCount = 64;

/** The lower-cased stem and parent folder name say loop: "loop", "groove",
    "_lp" or "-lp" in the text. */
bool nameHintsLoop (const juce::String& lowerText);

/** A duration in seconds fits whole bars at a usual tempo: 4, 8, 12, 16, 24, 32,
    48 or 64 beats at 90..160 bpm, or the tempo in the name (lower-cased text)
    fits it within 1.2 %. */
bool lengthIsPlausible (double durationSeconds, const juce::String& lowerText);

/** The verdict from the 64 window levels (RMS, linear): onset peaks and how many
    windows are busy, judged with or without a name hint. */
bool windowsSayLoop (const std::array<float, windowCount>& rms, bool hint, bool plausible);

/** The whole test of one file. Files whose names say one-shot, unreadable,
    empty, shorter than 1 s (1.4 s with a loop name) or longer than 45 s are
    not loops. */
bool isLoopFile (juce::AudioFormatManager& manager, const juce::File& file);
} // namespace QuorvelLoopTest
