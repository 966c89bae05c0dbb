/*
 * Parses a MIDI file held in memory into tracks of events with absolute ticks. readMidiFile checks
 * the header, then walks each track chunk through a Reader that carries the position and one error
 * flag. Reads past the end give zeros and clear that flag, which ends the loops, so callers must
 * look at valid before trusting the tracks.
 */
#include "support/MidiFileReader.h"

namespace lumbrant::test
{
namespace
{
// Once ok is false nothing sets it back, so a run of reads can be checked once at its end.
struct Reader
{
    const uint8_t* p;
    size_t size, at = 0;
    bool ok = true;

    int byte()
    {
        if (at >= size)
        {
            ok = false;
            return 0;
        }
        return p[at++];
    }

    // The first byte is the most significant: 01 E0 gives 480. At most four bytes fit the result.
    uint32_t bigEndian (int bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | (uint32_t) byte();
        return v;
    }

    // Each byte adds seven bits, and a clear top bit ends the number: 81 48 gives 1 * 128 + 72 =
    // 200. A fourth byte that still asks for more is an error.
    uint32_t variable()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int b = byte();
            v = (v << 7) | (uint32_t) (b & 0x7F);
            if ((b & 0x80) == 0)
                return v;
        }
        ok = false;
        return v;
    }
};
} // namespace

MidiFileContent readMidiFile (const juce::File& file)
{
    MidiFileContent content;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return content;
    Reader r { static_cast<const uint8_t*> (bytes.getData()), bytes.getSize() };

    // The operands run left to right, so the tag is consumed before the length. Six bytes are the
    // three two-byte fields read next.
    if (r.bigEndian (4) != 0x4D546864 || r.bigEndian (4) != 6)
        return content;
    content.format = (int) r.bigEndian (2);
    content.trackCount = (int) r.bigEndian (2);
    content.division = (int) r.bigEndian (2);

    for (int t = 0; t < content.trackCount && r.ok; ++t)
    {
        if (r.bigEndian (4) != 0x4D54726B)
            return content;
        const size_t length = r.bigEndian (4);
        // This must follow the length read, because the chunk's data starts right after that
        // field.
        const size_t end = r.at + length;
        std::vector<MidiEvent> events;
        long long tick = 0;
        int running = 0;
        while (r.ok && r.at < end)
        {
            tick += r.variable();
            MidiEvent e;
            e.tick = tick;
            int first = r.byte();
            // A byte below 0x80 is already data, and the event reuses the last channel status.
            // With no earlier status, running is 0 and the event ends in the error branch below.
            if (first < 0x80)
            {
                e.status = running;
                e.data.push_back ((uint8_t) first);
            }
            else
            {
                e.status = first;
            }
            if (e.status == 0xFF)
            {
                e.metaType = r.byte();
                const auto length = r.variable();
                for (uint32_t i = 0; i < length; ++i)
                    e.data.push_back ((uint8_t) r.byte());
            }
            else if (e.status == 0xF0 || e.status == 0xF7)
            {
                const auto length = r.variable();
                for (uint32_t i = 0; i < length; ++i)
                    e.data.push_back ((uint8_t) r.byte());
            }
            else if (e.status >= 0x80)
            {
                running = e.status;
                const int kind = e.status & 0xF0;
                // Program change and channel pressure carry one data byte, other channel messages
                // two. The loop counts a byte already stored under running status, so it reads
                // only what is left.
                const size_t needed = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
                while (e.data.size() < needed)
                    e.data.push_back ((uint8_t) r.byte());
            }
            else
            {
                r.ok = false;
            }
            events.push_back (e);
        }
        content.tracks.push_back (std::move (events));
    }
    // A short file can leave partial tracks behind, and valid is then false.
    content.valid = r.ok && (int) content.tracks.size() == content.trackCount;
    return content;
}

juce::String metaText (const MidiEvent& event)
{
    // The length is passed because the event's bytes carry no terminating zero.
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (event.data.data()), (int) event.data.size());
}
} // namespace lumbrant::test
