// Candidate gathering, the random draw over the tiers, and the pick tests, over
// fixture libraries written at test time.

#include "support/GenerationFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/SampleFiles.h"
#include "support/TempHome.h"

#include "library/SampleCategory.h"

#include <gtest/gtest.h>

using lumbrant::test::GrooveSound;

namespace
{
using Processor = QuorvelAudioProcessor;

/** Puts entries straight into the library lists, as indexing would have left them. */
void setLibrary (Processor& p, const std::vector<juce::File>& folders, const std::vector<Processor::LibraryEntry>& entries)
{
    // One lock covers both assignments, because the entries refer to folders by index: a reader
    // between the two lines would pair new folders with old entries.
    const juce::ScopedLock lock (p.getLaneLock());
    p.libraryFolders = folders;
    p.libraryFiles = entries;
}

Processor::CandidateLists gather (Processor& p, int lane, const juce::String& current, const juce::StringArray& exclusion)
{
    // The lane lock is held while the lists are gathered. They come back by value, so the tests
    // can use them after the lock is gone.
    const juce::ScopedLock lock (p.getLaneLock());
    return p.gatherCandidates (lane, current, exclusion, false);
}

// Keeps the order of the files, so comparing the result with an expected array checks content and
// order together, and a failure prints readable names.
juce::StringArray names (const std::vector<juce::File>& files)
{
    juce::StringArray out;
    for (const auto& f : files)
        out.add (f.getFileName());
    return out;
}
} // namespace

TEST (Candidates, MatchRankFollowsCategoryAndSubCode)
{
    struct Case { int lane, sub, file, rank; };
    const Case cases[] = {
        { 0, 0, 0, 2 },   // kick lane, kick file
        { 1, 0, 10, 2 },  // clap lane takes snares as claps
        { 4, 0, 3, 2 },   // PERC 2 draws from PERC
        { 3, 0, 4, 0 },   // but not the other way round
        { 1, 10, 10, 2 }, // snare lane: snares first
        { 1, 10, 1, 1 },  // then claps
        { 2, 11, 11, 2 }, // open-hat lane
        { 2, 11, 2, 1 },
        { 2, 11, 12, 0 }, // a shaker is no open hat
        { 0, 0, -1, 0 },  // unidentified files never match
    };
    for (const auto& c : cases)
        EXPECT_EQ (Processor::libraryMatchRank (c.lane, c.sub, c.file), c.rank) << c.lane << " " << c.sub << " " << c.file;
}

TEST (Candidates, TiersAreFreshThenTakenThenCurrent)
{
    const auto folder = lumbrant::test::freshFolder ("tiers");
    std::vector<juce::File> kicks;
    for (int v = 0; v < 3; ++v)
        kicks.push_back (lumbrant::test::writeGrooveLoop (folder.getChildFile (lumbrant::test::grooveFileName (GrooveSound::kick, 124, v)),
                                                          GrooveSound::kick, 124, 2, v));
    const auto hat = lumbrant::test::writeGrooveLoop (folder.getChildFile ("Hat Loop 1 124bpm.wav"), GrooveSound::hat, 124);
    const auto oneShot = folder.getChildFile ("Kick One Shot.wav");
    kicks[0].copyFileTo (oneShot);

    Processor p;
    // Fields are file, category, index into the folder list and loop flag. The hat drops out by
    // its category and the one-shot, a copy of a good kick loop, by its flag alone.
    setLibrary (p, { folder }, { { kicks[0], 0, 0, true }, { kicks[1], 0, 0, true }, { kicks[2], 0, 0, true },
                                 { hat, 2, 0, true }, { oneShot, 0, 0, false } });

    // Kick 0 is passed as the lane's current file and kick 1 as excluded, which leaves kick 2 as
    // the fresh one. Excluded and current files are kept in lower tiers instead of being dropped.
    const auto lists = gather (p, 0, kicks[0].getFullPathName(), { kicks[1].getFullPathName() });
    EXPECT_EQ (names (lists.fresh), juce::StringArray (kicks[2].getFileName()));
    EXPECT_EQ (names (lists.taken), juce::StringArray (kicks[1].getFileName()));
    EXPECT_EQ (names (lists.current), juce::StringArray (kicks[0].getFileName()));

    // The first tier with a file still on disk wins.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (Processor::pickExistingFile (lists), kicks[2]);
    // The lists are not gathered again after a deletion, so the pick itself has to look at the
    // disk. With kick 2 gone the fresh tier yields nothing and kick 1 is next, then kick 0, then
    // an empty File.
    kicks[2].deleteFile();
    EXPECT_EQ (Processor::pickExistingFile (lists), kicks[1]);
    kicks[1].deleteFile();
    EXPECT_EQ (Processor::pickExistingFile (lists), kicks[0]);
    kicks[0].deleteFile();
    EXPECT_EQ (Processor::pickExistingFile (lists), juce::File());

    // Nothing left on disk: the retrying pick stops at once.
    juce::File tried;
    EXPECT_EQ (p.pickAndPrepare (0, lists, tried), nullptr);
    // The out parameter reports the file that was drawn; it is empty here because no draw
    // succeeded.
    EXPECT_EQ (tried, juce::File());
}

TEST (Candidates, ScopeSubCodesAndTopLoopNames)
{
    const auto packA = lumbrant::test::freshFolder ("pack-a");
    const auto packB = lumbrant::test::freshFolder ("pack-b");
    auto make = [] (const juce::File& folder, const char* name, GrooveSound sound)
    {
        return lumbrant::test::writeGrooveLoop (folder.getChildFile (name), sound, 124);
    };
    const auto clapA = make (packA, "Clap Loop A 124bpm.wav", GrooveSound::clap);
    const auto clapB = make (packB, "Clap Loop B 124bpm.wav", GrooveSound::clap);
    // The audio is a clap, which does not matter here: gathering goes by the category listed with
    // the entry, and this file is listed later as a snare.
    const auto snareB = make (packB, "Snare Loop B 124bpm.wav", GrooveSound::clap);
    const auto top = make (packA, "Top Loop 124bpm.wav", GrooveSound::topLoop);
    // Same sound and same category as the top loop, so the name is what tells the two apart
    // further down.
    const auto drums = make (packA, "Drum Loop 124bpm.wav", GrooveSound::topLoop);

    Processor p;
    // The third field ties clap B to folder 1, pack B; the scope set below selects by that index.
    setLibrary (p, { packA, packB }, { { clapA, 1, 0, true }, { clapB, 1, 1, true }, { top, 9, 0, true }, { drums, 9, 0, true } });

    // Whole library, then pack B alone.
    EXPECT_EQ (gather (p, 1, {}, {}).fresh.size(), 2u);
    p.setLibraryScopeSet ({ 1 });
    EXPECT_EQ (names (gather (p, 1, {}, {}).fresh), juce::StringArray (clapB.getFileName()));
    // An empty set lifts the restriction, so the snare checks that follow see both packs again.
    p.setLibraryScopeSet ({});

    // A snare lane without snare loops draws from the claps; with one, only from it.
    p.setChannelCategory (1, SampleCategory::snare);
    // Both claps have rank 1 for a snare lane, and they are taken because nothing of rank 2 is
    // listed yet.
    EXPECT_EQ (gather (p, 1, {}, {}).fresh.size(), 2u);
    {
        // The list is changed under the same lock that gather takes, and the block ends the lock
        // before the next call.
        const juce::ScopedLock lock (p.getLaneLock());
        p.libraryFiles.push_back ({ snareB, SampleCategory::snare, 1, true });
    }
    // One file of rank 2 is enough to push out both claps of rank 1; ranks are not mixed in one
    // gathering.
    EXPECT_EQ (names (gather (p, 1, {}, {}).fresh), juce::StringArray (snareB.getFileName()));

    // The top-loop lane takes only files named as top loops.
    EXPECT_EQ (names (gather (p, 8, {}, {}).fresh), juce::StringArray (top.getFileName()));
    // The lane has samples as long as the top loop is on disk. Once it is deleted the answer
    // changes although the entry is still listed, and the drum loop does not stand in for it.
    EXPECT_TRUE (p.hasCategorySamples (8));
    top.deleteFile();
    EXPECT_FALSE (p.hasCategorySamples (8));
    // The argument is a lane, not a category: both loops are listed under category 9, yet asking
    // for lane 9 finds nothing.
    EXPECT_FALSE (p.hasCategorySamples (9));
}

TEST (PickTests, MelodicNamesAndHighFrameShare)
{
    // Words match in three ways. "Chord" counts wherever it stands; "stab" and "arp" must begin a
    // word, so Stabby passes and Sharp does not; "pop" must be a word of its own, so Pop_Kick
    // passes, with the underscore as separator, and Popcorn does not.
    struct Case { const char* text; bool melodic; };
    const Case cases[] = {
        { "Deep Chords 124", true },      // anywhere in a word
        { "Pianoloop", true },
        { "Lead_Synth_Loop", true },
        { "Arp 1", true },
        { "Sharp Hats", false },          // "arp" inside a word
        { "Stabby Perc", true },          // word start
        { "Kick Loop Loops", false },
        { "Saxophone", true },
        { "Pop_Kick", true },
        { "Popcorn Perc", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Processor::nameLooksMelodic (c.text), c.melodic) << c.text;

    juce::AudioBuffer<float> silent (2, 44100);
    silent.clear();
    // Silence has no energy to take a share of, and the answer must be a plain 0.
    EXPECT_EQ (Processor::highFrameShare (silent, 44100.0), 0.0);
    juce::AudioBuffer<float> tooShort (1, 3000); // fewer than 8 frames of 10 ms
    tooShort.clear();
    // At 44100 Hz a 10 ms frame is 441 samples, so 3000 samples hold six whole frames. The single
    // non-zero sample makes sure that the length, and not silence, is what gives 0.
    tooShort.setSample (0, 10, 1.0f);
    EXPECT_EQ (Processor::highFrameShare (tooShort, 44100.0), 0.0);

    auto share = [] (GrooveSound sound)
    {
        // The loop goes straight from memory into the function, without a file name, so the signal
        // alone decides the result.
        const auto mono = lumbrant::test::grooveLoop (sound, 124, 2, 44100.0);
        juce::AudioBuffer<float> b (1, (int) mono.size());
        b.copyFrom (0, 0, mono.data(), (int) mono.size());
        return Processor::highFrameShare (b, 44100.0);
    };
    // The wide gap between the two limits is what lets the pick tests tell a kick from a hat by
    // brightness.
    EXPECT_LT (share (GrooveSound::kick), 0.08);
    EXPECT_GT (share (GrooveSound::hat), 0.25);
}

namespace
{
/** A processor that knows the host tempo, with its library empty. */
struct PickFixture
{
    explicit PickFixture (double bpm) { lumbrant::test::primeHostTempo (processor, bpm); }
    // Must stay declared before the processor. Members are built in this order and destroyed in
    // reverse, so the temporary home is in place when the processor is constructed and is still
    // there when it goes.
    lumbrant::test::ScopedTempHome home;
    Processor processor;
};
} // namespace

TEST (PickTests, EverySoundPassesTheStrictTestsOnItsOwnLane)
{
    PickFixture f (124.0);
    const auto folder = lumbrant::test::freshFolder ("own-lane");
    struct Case { GrooveSound sound; int lane; };
    const Case cases[] = { { GrooveSound::kick, 0 },  { GrooveSound::clap, 1 },  { GrooveSound::hat, 2 },
                           { GrooveSound::perc, 3 },  { GrooveSound::perc, 4 },  { GrooveSound::bass, 5 },
                           { GrooveSound::synth, 6 }, { GrooveSound::vocal, 7 }, { GrooveSound::topLoop, 8 } };
    for (const auto& c : cases)
    {
        // The lane doubles as the variant number, which keeps the two perc files apart. The loops
        // are written at the host's 124 bpm, so tempo cannot be a reason to reject them.
        const auto file = lumbrant::test::writeGrooveLoop (folder.getChildFile (lumbrant::test::grooveFileName (c.sound, 124, c.lane)),
                                                           c.sound, 124, 2, c.lane);
        const auto prepared = f.processor.prepareForGenerate (c.lane, file, true);
        // Has to be an ASSERT: the next line dereferences the pointer.
        ASSERT_NE (prepared, nullptr) << file.getFileName() << " on lane " << c.lane;
        EXPECT_TRUE (prepared->isLoop);
    }
}

TEST (PickTests, RejectionsByLengthNameTempoAndSignal)
{
    PickFixture f (128.0);
    const auto folder = lumbrant::test::freshFolder ("rejections");
    auto write = [&] (const juce::String& name, GrooveSound sound, double bpm, int bars = 2)
    {
        return lumbrant::test::writeGrooveLoop (folder.getChildFile (name), sound, bpm, bars);
    };

    // 3.75 s is exactly eight beats at 128 bpm, so length and tempo fit and the missing onsets are
    // what is left to reject.
    const auto steady = lumbrant::test::writeWav (folder.getChildFile ("Drone Loop 128bpm.wav"),
                                                  { lumbrant::test::steadySine (110.0, 3.75, 44100.0) }, 44100.0);

    // Strict and relaxed are the two values of the last argument of prepareForGenerate. Relaxing
    // forgives tempo, meter words, melodic names and a dark hi-hat; it does not forgive a short
    // file, a bright kick, a bass without a key or a drum loop without onsets.
    struct Case { juce::File file; int lane; bool strictPasses, relaxedPasses; const char* why; };
    // One bar at 180 bpm lasts 4 * 60 / 180 = 1.33 s. The tempo limit is 128 * 1.18 = 151.04, so
    // 150 passes the strict test and 152 does not. The files are all written while this table is
    // built, before the first case runs; two names occur twice, with the same content.
    const Case cases[] = {
        { write ("Kick Loop 180bpm.wav", GrooveSound::kick, 180, 1), 0, false, false, "1.33 s is too short" },
        { write ("Kick Loop 150bpm.wav", GrooveSound::kick, 150), 0, true, true, "150 is within 18 % of 128" },
        { write ("Kick Loop 152bpm.wav", GrooveSound::kick, 152), 0, false, true, "152 is not" },
        { write ("Groove_6-8_128.wav", GrooveSound::kick, 128), 0, false, true, "meter word" },
        { write ("Kick Chord Loop 128bpm.wav", GrooveSound::kick, 128), 0, false, true, "melodic name on a drum lane" },
        { write ("Kick Chord Loop 128bpm.wav", GrooveSound::kick, 128), 6, true, true, "melodic name on a synth lane" },
        { write ("Hat Loop 128bpm.wav", GrooveSound::hat, 128), 0, false, false, "too bright for a kick" },
        { write ("Kick Loop 128bpm.wav", GrooveSound::kick, 128), 2, false, true, "too dark for a hi-hat" },
        { write ("Kick Loop 128bpm.wav", GrooveSound::kick, 128), 5, false, false, "a bass needs a key" },
        { steady, 0, false, false, "no transients for a drum lane" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (f.processor.prepareForGenerate (c.lane, c.file, true) != nullptr, c.strictPasses) << c.why;
        EXPECT_EQ (f.processor.prepareForGenerate (c.lane, c.file, false) != nullptr, c.relaxedPasses) << c.why;
    }
}

TEST (PickTests, RetriesDropFailedFilesAndFindTheGoodOne)
{
    PickFixture f (124.0);
    const auto folder = lumbrant::test::freshFolder ("retries");
    Processor::CandidateLists lists;
    for (int v = 0; v < 4; ++v)
        lists.fresh.push_back (lumbrant::test::writeGrooveLoop (folder.getChildFile ("Hat Loop " + juce::String (v) + " 124bpm.wav"),
                                                                GrooveSound::hat, 124, 2, v));
    const auto kick = lumbrant::test::writeGrooveLoop (folder.getChildFile ("Kick Loop 124bpm.wav"), GrooveSound::kick, 124);
    // In the taken tier the kick comes up after the fresh tier is used up, which makes the number
    // of failed draws certain although the order of the hats is random.
    lists.taken.push_back (kick);

    // Four bright loops fail on the kick lane, one draw each; the fifth draw finds the kick.
    for (int round = 0; round < 3; ++round)
    {
        // Failed files are dropped inside the call and the caller's lists stay whole, so each
        // round meets the four hats again.
        juce::File tried;
        const auto prepared = f.processor.pickAndPrepare (0, lists, tried);
        ASSERT_NE (prepared, nullptr);
        EXPECT_EQ (tried, kick);
    }

    // Only bright loops: every one is tried once, then nothing is left.
    lists.taken.clear();
    juce::File tried;
    EXPECT_EQ (f.processor.pickAndPrepare (0, lists, tried), nullptr);
    // After the last failure the parameter is empty; it does not keep the hat that was tried last.
    EXPECT_EQ (tried, juce::File());
}
