// A seeded mutation run over a real saved state (samples, edits with clips,
// effects, equaliser, pattern): bit flips, hostile values in random attributes,
// cut and doubled spans, damaged headers. Every restore must end, leave a
// consistent processor and a state that saves again; the sanitizer build checks
// for memory and undefined-behaviour faults on the way.

#include "processor/PluginProcessor.h"
#include "support/GenerationFixtures.h"
#include "support/StateFixtures.h"
#include "support/TempHome.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <random>

using namespace lumbrant::test;

namespace
{
#if defined(LUMBRANT_SANITIZED)
constexpr int mutationCount = 2000; // the sanitizers make each restore many times slower
#else
constexpr int mutationCount = 20000;
#endif

const char* const hostileValues[] = {
    "", "0", "-1", "1", "9", "10", "16", "33", "nan", "-nan", "inf", "-inf", "1e309", "-1e309", "1e-320",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999999999999", "-9223372036854775808",
    "abc", "0x10", " 7", "1,2,3", ";;;", "0.5;nan;2;", "1.5", "-0.5", "/", "/etc/passwd", "/dev/zero",
    "1000000000.", "8.AAAA", "0.", "4.+++++", "\xc3\xa9", "&amp;", "&#0;",
};

/** The state's XML text with a new value in one attribute chosen at random. */
std::string replaceValue (const std::string& text, std::mt19937& random)
{
    std::uniform_int_distribution<size_t> anywhere (0, text.size() - 1);
    const auto at = text.find ("=\"", anywhere (random));
    if (at == std::string::npos)
        return text;
    const auto end = text.find ('"', at + 2);
    if (end == std::string::npos)
        return text;
    std::string value = hostileValues[std::uniform_int_distribution<size_t> (0, std::size (hostileValues) - 1) (random)];
    juce::String escaped = juce::String::fromUTF8 (value.c_str());
    escaped = escaped.replace ("&", "&amp;").replace ("\"", "&quot;").replace ("<", "&lt;");
    return text.substr (0, at + 2) + escaped.toStdString() + text.substr (end);
}

juce::MemoryBlock containerOf (const std::string& text)
{
    juce::MemoryBlock block;
    const uint32_t header[2] = { 0x21324356, (uint32_t) text.size() };
    block.append (header, sizeof (header));
    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}

juce::MemoryBlock mutate (const juce::MemoryBlock& original, const std::string& text, std::mt19937& random)
{
    std::uniform_int_distribution<int> kind (0, 9);
    switch (kind (random))
    {
        case 0: case 1: case 2: case 3:
        {
            // Hostile values, one to four at once.
            auto changed = text;
            for (int n = std::uniform_int_distribution<int> (1, 4) (random); --n >= 0;)
                changed = replaceValue (changed, random);
            return containerOf (changed);
        }
        case 4: case 5:
        {
            // Flipped bits anywhere, the header included.
            auto block = original;
            auto* bytes = static_cast<uint8_t*> (block.getData());
            std::uniform_int_distribution<size_t> anywhere (0, block.getSize() - 1);
            for (int n = std::uniform_int_distribution<int> (1, 8) (random); --n >= 0;)
                bytes[anywhere (random)] ^= (uint8_t) (1u << std::uniform_int_distribution<int> (0, 7) (random));
            return block;
        }
        case 6:
        {
            // A span cut out.
            std::uniform_int_distribution<size_t> anywhere (0, text.size() - 1);
            const auto from = anywhere (random);
            const auto length = std::min (text.size() - from, (size_t) std::uniform_int_distribution<int> (1, 400) (random));
            return containerOf (text.substr (0, from) + text.substr (from + length));
        }
        case 7:
        {
            // A span doubled.
            std::uniform_int_distribution<size_t> anywhere (0, text.size() - 1);
            const auto from = anywhere (random);
            const auto length = std::min (text.size() - from, (size_t) std::uniform_int_distribution<int> (1, 2000) (random));
            return containerOf (text.substr (0, from + length) + text.substr (from));
        }
        case 8:
        {
            // Cut short.
            auto block = original;
            block.setSize (std::uniform_int_distribution<size_t> (0, block.getSize()) (random));
            return block;
        }
        default:
        {
            // A length that lies.
            auto block = original;
            const uint32_t lengths[] = { 0, 1, 8, 0x7fffffffu, 0x80000000u, 0xffffffffu,
                                         (uint32_t) std::uniform_int_distribution<size_t> (0, text.size() * 2) (random) };
            std::memcpy (static_cast<char*> (block.getData()) + 4, &lengths[random() % std::size (lengths)], 4);
            return block;
        }
    }
}
} // namespace

TEST (StateFuzz, TwentyThousandMutationsOfARealStateLeaveAConsistentProcessor)
{
    ScopedTempHome home;
    juce::MemoryBlock original;
    const auto folder = freshFolder ("fuzz-session");
    {
        QuorvelAudioProcessor source;
        buildEditedSession (source, writeSessionFiles (folder));
        auto document = stateDocument (savedState (source));
        ASSERT_NE (document, nullptr);
        // Three lanes keep the run short: the edited one-shot (edited audio, a log
        // with a clip), a one-shot with a sub-code, and the bass lane's effects,
        // equaliser and pump without its loop (a stretch per restore would make the
        // run minutes long; the loop path is the round-trip tests' own).
        for (auto* tune = document->getFirstChildElement(); tune != nullptr;)
        {
            auto* next = tune->getNextElement();
            const int channel = tune->getIntAttribute ("channel");
            if (tune->hasTagName ("TUNE") && channel != 1 && channel != 3 && channel != 5)
                document->removeChildElement (tune, true);
            else if (channel == 5)
                tune->setAttribute ("samplePath", "");
            tune = next;
        }
        document->createNewChildElement ("PACK")->setAttribute ("path", folder.getFullPathName());
        original = stateBlock (*document);
    }
    const auto text = stateText (original).toStdString();
    ASSERT_GT (text.size(), 1000u);

    // Every log line costs a flush to disk: the run writes none (the log file's
    // name is taken by a folder), so it measures the restore, not the disk.
    QuorvelAudioProcessor processor;
    primeHostTempo (processor, 124.0);
    ASSERT_TRUE (QuorvelAudioProcessor::logFile().deleteFile());
    ASSERT_TRUE (QuorvelAudioProcessor::logFile().createDirectory());
    std::mt19937 random (20240917u);
    const Watchdog watchdog (std::chrono::minutes (10), "the state mutation run");
    for (int i = 0; i < mutationCount; ++i)
    {
        const auto block = mutate (original, text, random);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        const auto problem = inconsistency (processor);
        ASSERT_EQ (problem, "") << "mutation " << i;
        if (i % 500 == 0)
            ASSERT_NE (stateDocument (savedState (processor)), nullptr) << "mutation " << i;
    }

    // Still a working processor: the original comes back whole.
    processor.setStateInformation (original.getData(), (int) original.getSize());
    EXPECT_EQ (inconsistency (processor), "");
    EXPECT_NE (stateDocument (savedState (processor)), nullptr);
}
