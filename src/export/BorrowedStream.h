#pragma once

// Lends a stream to a writer that insists on owning one (the framework's audio
// format writers): the writer deletes this proxy, while the stream itself stays
// with its owner, who can still flush it and read its status after the writer
// has finished the file. Used with QuorvelFiles::replaceWithStream, which owns
// the stream on the target.
//
// Threads: whichever thread owns the stream.

#include <juce_core/juce_core.h>

class QuorvelBorrowedStream final : public juce::OutputStream
{
public:
    explicit QuorvelBorrowedStream (juce::OutputStream& streamToUse) : stream (streamToUse) {}

    void flush() override { stream.flush(); }
    bool setPosition (juce::int64 position) override { return stream.setPosition (position); }
    juce::int64 getPosition() override { return stream.getPosition(); }
    bool write (const void* data, size_t size) override { return stream.write (data, size); }

private:
    juce::OutputStream& stream;
};
