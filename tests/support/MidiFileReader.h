#pragma once

// A small Standard MIDI File reader for the export tests: the header and every
// event of every track with its absolute tick, read straight from the bytes
// (running status, meta and system exclusive events), independent of the
// framework's own MIDI file class.
//
// Threads: plain functions without shared state; any test thread may call them.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace lumbrant::test
{
struct MidiEvent
{
    long long tick = 0;
    int status = 0;             // 0x80..0xEF channel messages, 0xFF meta, 0xF0/0xF7 sysex
    int metaType = -1;          // meta events only
    std::vector<uint8_t> data;  // the bytes after the status (meta: after type and length)

    bool isNoteOn() const noexcept { return (status & 0xF0) == 0x90 && data.size() == 2 && data[1] > 0; }
    bool isNoteOff() const noexcept
    {
        return ((status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && data.size() == 2 && data[1] == 0));
    }
    int channel() const noexcept { return (status & 0x0F) + 1; } // 1..16
};

struct MidiFileContent
{
    bool valid = false;
    int format = -1, trackCount = 0, division = 0;
    std::vector<std::vector<MidiEvent>> tracks;
};

MidiFileContent readMidiFile (const juce::File& file);

/** The text of a meta event (track name and the like). */
juce::String metaText (const MidiEvent& event);
} // namespace lumbrant::test
