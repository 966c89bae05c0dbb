#include "GrooveJob.h"

#include "DemoPack.h"
#include "EditorActions.h"
#include "LaneOptions.h"
#include "StateFile.h"
#include "common/EditorSnapshot.h"
#include "common/GenerationRequests.h"
#include "common/HostTransport.h"
#include "common/WavOutput.h"

#include "analysis/RegularFile.h"
#include "library/FileReplace.h"
#include "library/SampleCategory.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace lumbrant::render
{
namespace
{
constexpr int indexingTimeoutMs = 10 * 60 * 1000;
constexpr int generateTimeoutMs = 5 * 60 * 1000;
constexpr int settleTimeoutMs = 20 * 1000; // longest real-time wait for the loops after a change

int fail (const juce::String& message, int exitCode = 1)
{
    std::cerr << "lumbrant-render: " << message << std::endl;
    return exitCode;
}

/** Restores --state-in (as a host does) or --groove-load (as the editor's LOAD
    GROOVE does). Returns an error text, empty on success. */
juce::String loadStateInput (QuorvelAudioProcessor& processor, const Options& options)
{
    if (options.grooveLoad != juce::File())
        return processor.loadGrooveFromFile (options.grooveLoad)
                   ? juce::String()
                   : "groove file refused (missing, unreadable or not a LUMBRANT groove): "
                         + options.grooveLoad.getFullPathName();

    if (options.stateIn == juce::File())
        return {};
    juce::MemoryBlock state;
    if (const auto problem = readStateFile (options.stateIn, state); problem.isNotEmpty())
        return problem;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    return {};
}

/** Writes --state-out (the host's state call) and --groove-save (the editor's SAVE
    GROOVE). Returns an error text, empty on success. */
juce::String saveStateOutput (QuorvelAudioProcessor& processor, const Options& options)
{
    if (options.stateOut != juce::File())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        juce::String failure = "the state is empty";
        if (state.isEmpty()
            || ! QuorvelFiles::replaceWithBytes (options.stateOut, state.getData(), state.getSize(), &failure))
            return "cannot write the state to " + options.stateOut.getFullPathName() + ": " + failure;
        std::cout << "state: " << state.getSize() << " bytes" << std::endl;
    }
    if (options.grooveSave != juce::File())
    {
        const auto target = options.grooveSave.withFileExtension ("lmgroove");
        if (! processor.saveGrooveToFile (options.grooveSave))
            return "cannot write the groove file " + target.getFullPathName();
        std::cout << "groove: " << target.getFullPathName() << std::endl;
        std::cout << "state: " << target.getSize() << " bytes" << std::endl;
    }
    return {};
}

/** After a restore into empty lanes: why the lane does not hold its saved file's
    audio, as " (not loaded: ...)", or nothing when it does. A restore keeps the
    path of a file that did not load, so the path alone says nothing. */
juce::String restoreNote (const QuorvelAudioProcessor::SampleChannel& lane)
{
    if (lane.unedited != nullptr)
        return {};
    const auto file = juce::File::isAbsolutePath (lane.samplePath) ? juce::File (lane.samplePath) : juce::File();
    const juce::String reason = file == juce::File() || ! file.exists() ? "file missing"
                              : ! QuorvelFiles::isRegularFile (file) ? "not a regular file"
                                                                     : "not readable as audio, see the log";
    return " (not loaded: " + reason + (lane.current != nullptr ? ", stored audio kept)" : ")");
}

/** One line per lane: its category and sample, or "empty"; after a restore
    (`restored`), a lane whose file did not load says so. */
void printLanes (QuorvelAudioProcessor& processor, bool restored = false)
{
    const juce::ScopedLock lock (processor.getLaneLock());
    for (int l = 0; l < QuorvelAudioProcessor::laneCount; ++l)
    {
        const auto& lane = processor.lanes[(size_t) l];
        if (lane.samplePath.isEmpty())
        {
            std::cout << "lane " << l << ": empty" << std::endl;
            continue;
        }
        const int code = lane.subtype != 0 ? lane.subtype : (lane.category >= 0 ? lane.category : l);
        std::cout << "lane " << l << ": " << SampleCategory::name (code) << " " << lane.samplePath
                  << (restored ? restoreNote (lane) : juce::String()) << std::endl;
    }
}

bool waitUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

/** The processor's last "GENERATE ALL ready in" log line, from that text on. */
juce::String lastReadyLine()
{
    juce::StringArray lines;
    const auto log = QuorvelAudioProcessor::logFile();
    if (QuorvelFiles::isRegularFile (log)) // a log made a pipe or device is not read back
        lines.addLines (log.loadFileAsString());
    for (int i = lines.size(); --i >= 0;)
    {
        const int at = lines[i].indexOf ("GENERATE ALL ready in ");
        if (at >= 0)
            return lines[i].substring (at).trimEnd();
    }
    return {};
}

/** The frames of `bars` bars from the first one on, through the tempo changes. */
int framesOfBars (const Options& options, double rate)
{
    std::vector<TimedChange> tempos;
    for (const auto& change : options.changes)
        if (change.kind == TimedChange::Kind::tempo)
            tempos.push_back (change);
    std::stable_sort (tempos.begin(), tempos.end(), [] (const auto& x, const auto& y) { return x.seconds < y.seconds; });

    const double beatsWanted = options.bars * 4.0;
    double beats = 0.0, seconds = 0.0, bpm = options.bpm;
    for (const auto& change : tempos)
    {
        const double span = (change.seconds - seconds) * bpm / 60.0;
        if (beats + span >= beatsWanted)
            break;
        beats += span;
        seconds = change.seconds;
        bpm = change.value;
    }
    return (int) std::lround ((seconds + (beatsWanted - beats) * 60.0 / bpm) * rate);
}

/** What an offline render paid for its loop renders: one line per block that
    waited for them, then the speed of the whole render against real time. */
struct OfflineReport
{
    int waits = 0;
    double waitedMs = 0.0;

    void wait (double atSeconds, double ms)
    {
        ++waits;
        waitedMs += ms;
        std::cout << "offline wait: block at " << juce::String (atSeconds, 3) << " s took " << juce::String (ms, 1)
                  << " ms" << std::endl;
    }

    void print (double audioSeconds, double wallSeconds) const
    {
        std::cout << "offline: " << juce::String (audioSeconds, 2) << " s of audio in " << juce::String (wallSeconds, 3)
                  << " s (" << juce::String (audioSeconds / std::max (wallSeconds, 1.0e-6), 1) << " times real time), "
                  << waits << (waits == 1 ? " wait, " : " waits, ") << juce::String (waitedMs / 1000.0, 3)
                  << " s waiting" << std::endl;
    }
};

/** Plays `frames` samples (into `out` when given), making each change at its time
    through the setters the editor uses. After a change it keeps the pace of a real
    host until the loops are re-rendered for it (or settleTimeoutMs passes), so the
    generation worker gets the time it would get while a host plays. With
    `offline` it keeps no pace at all, as a host's bounce does: the processor then
    waits for the renders itself, and each block that asked for one is reported
    with the time it took. */
void playWithChanges (QuorvelAudioProcessor& processor, HostTransport& transport, juce::AudioBuffer<float>* out,
                      int frames, int blockSize, std::vector<TimedChange> changes, bool offline)
{
    const double rate = processor.getSampleRate();
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& x, const auto& y) { return x.seconds < y.seconds; });
    const auto frameOf = [rate] (const TimedChange& change) { return (int) std::lround (change.seconds * rate); };

    size_t next = 0;
    bool pacing = false;
    double paceStartMs = 0.0;
    int paceStartFrame = 0;

    // The block before this call: when it began, and the processor's count of
    // render asks then.
    OfflineReport report;
    double blockStartMs = juce::Time::getMillisecondCounterHiRes();
    uint64_t asksBefore = processor.loopRenderAsked.load();
    int blockStartFrame = 0;
    const auto noteLastBlock = [&] (int done)
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        const uint64_t asks = processor.loopRenderAsked.load();
        if (offline && done > 0 && asks != asksBefore)
            report.wait (blockStartFrame / rate, now - blockStartMs);
        blockStartMs = now;
        asksBefore = asks;
        blockStartFrame = done;
    };

    const double startedMs = juce::Time::getMillisecondCounterHiRes();
    playBlocks (processor, transport, out, frames, blockSize, [&] (int done, int n)
    {
        noteLastBlock (done);
        if (pacing && ! offline)
        {
            const double now = juce::Time::getMillisecondCounterHiRes();
            if (lumbrant::generation::loopsSettled (processor))
                pacing = false;
            else if (now - paceStartMs > settleTimeoutMs)
            {
                std::cerr << "lumbrant-render: the loops were not re-rendered within " << settleTimeoutMs / 1000
                          << " s of a change" << std::endl;
                pacing = false;
            }
            else
            {
                const double due = paceStartMs + 1000.0 * (done - paceStartFrame) / rate;
                if (due > now)
                    std::this_thread::sleep_for (std::chrono::microseconds ((juce::int64) (1000.0 * (due - now))));
            }
        }

        for (; next < changes.size() && frameOf (changes[next]) <= done; ++next)
        {
            const auto& change = changes[next];
            if (change.kind == TimedChange::Kind::tempo)
                transport.setBpm (change.value);
            else if (change.kind == TimedChange::Kind::key)
                processor.setGlobalTargetKey (change.keyRoot, change.keyMinor);
            else
                processor.setSwing ((float) change.value);
            pacing = true;
            paceStartMs = juce::Time::getMillisecondCounterHiRes();
            paceStartFrame = done;
        }
        if (next < changes.size())
            n = std::min (n, frameOf (changes[next]) - done); // the next change starts a block
        return n;
    });
    noteLastBlock (frames);
    if (offline)
        report.print (frames / rate, (juce::Time::getMillisecondCounterHiRes() - startedMs) / 1000.0);
}

/** Two decimals, without the sign of a value that rounds to zero. */
juce::String twoDecimals (double value)
{
    return juce::String (std::abs (value) < 0.005 ? 0.0 : value, 2);
}

/** The processor's own exports, as the editor's export buttons call them; each
    prints its result, note count and report. False when an asked export failed. */
bool runExports (const QuorvelAudioProcessor& processor, const Options& options)
{
    bool ok = true;
    const juce::String lane (options.exportLane);
    // A failure names its cause after the path: "(no notes to write)", "(cannot write ...)".
    const auto cause = [] (bool written, const juce::String& failure)
    {
        return written ? juce::String() : " (" + (failure.isNotEmpty() ? failure : juce::String ("unknown cause")) + ")";
    };
    if (options.exportWav != juce::File())
    {
        juce::String failure;
        const bool written = processor.exportWav (options.exportWav, options.exportLane, &failure);
        std::cout << "export wav (lane " << lane << "): " << (written ? "written " : "FAILED ")
                  << options.exportWav.getFullPathName() << cause (written, failure) << std::endl;
        ok = ok && written;
    }
    if (options.exportMidi != juce::File())
    {
        int notes = 0;
        juce::String report, failure;
        const bool written = processor.exportMidi (options.exportMidi, options.exportLane, &notes, &report, &failure);
        std::cout << "export midi (lane " << lane << "): " << (written ? "written " : "FAILED ")
                  << options.exportMidi.getFullPathName() << ", " << notes << " notes" << cause (written, failure)
                  << std::endl;
        std::cout << report;
        ok = ok && written;
    }
    return ok;
}

/** Registers the folders as user-added packs and waits for their indexing.
    With `remember`, the library list is saved at once, as the pack dialog does,
    so the folders stay registered for the plug-in. Returns an error text, empty
    on success. */
juce::String indexFolders (QuorvelAudioProcessor& processor, const std::vector<juce::File>& folders, bool remember)
{
    for (const auto& folder : folders)
        processor.addLibraryFolderAsync (folder, true);
    if (remember)
        processor.saveGlobalLibrary();

    std::vector<int> packs;
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        for (const auto& folder : folders)
            for (size_t p = 0; p < processor.libraryFolders.size(); ++p)
                if (processor.libraryFolders[p] == folder)
                    packs.push_back ((int) p);
    }
    // Generation draws from these packs only, whatever else the data folder lists.
    processor.setLibraryScopeSet (packs);

    if (! waitUntil ([&] { return processor.pendingLibraryJobs.load() == 0; }, indexingTimeoutMs))
        return "the library did not finish indexing within " + juce::String (indexingTimeoutMs / 1000) + " s";

    const juce::ScopedLock lock (processor.getLaneLock());
    for (const auto& folder : folders)
    {
        int usable = 0;
        for (const auto& entry : processor.libraryFiles)
            if (entry.category >= 0 && entry.file.isAChildOf (folder))
                ++usable;
        if (usable == 0)
            return "no usable sample in " + folder.getFullPathName()
                 + " (no WAV, AIFF, FLAC or Ogg file that the library could index and place)";
    }
    return {};
}

/** Indexes the folders (saving the library list with `remember`) and, unless
    --steps take over, sends GENERATE ALL; returns an error text, empty on success. */
juce::String generateFrom (QuorvelAudioProcessor& processor, const std::vector<juce::File>& folders, bool remember,
                           bool sendGenerate)
{
    if (const auto problem = indexFolders (processor, folders, remember); problem.isNotEmpty())
        return problem;
    if (! sendGenerate)
        return {};

    const double requested = juce::Time::getMillisecondCounterHiRes();
    if (! generation::requestAndWait (processor, QuorvelAudioProcessor::requestAll, false, generateTimeoutMs))
        return "GENERATE ALL was not served within " + juce::String (generateTimeoutMs / 1000) + " s";
    const auto servedMs = (juce::int64) (juce::Time::getMillisecondCounterHiRes() - requested);

    printLanes (processor);

    const auto ready = lastReadyLine();
    std::cout << (ready.isNotEmpty() ? ready : "GENERATE ALL ready in " + juce::String (servedMs) + " ms") << std::endl;
    std::cout << "request served in " << servedMs << " ms" << std::endl;
    return {};
}

/** Runs the --steps in order, printing the lane lines after each; an error
    text, empty on success. A request step waits until it is served and the
    prefetch after it has finished, as between a user's clicks. */
juce::String runSteps (QuorvelAudioProcessor& processor, const juce::StringArray& steps)
{
    for (int i = 0; i < steps.size(); ++i)
    {
        juce::String action;
        int lane = -1;
        parseStep (steps[i], action, lane);
        std::cout << "step " << (i + 1) << ": " << steps[i] << std::endl;

        if (action == "flip")
        {
            bool loop = false;
            {
                const juce::ScopedLock lock (processor.getLaneLock());
                loop = processor.lanes[(size_t) lane].isLoop;
            }
            const bool changed = processor.flipChannel (lane);
            std::cout << "flip lane " << lane << ": "
                      << (! changed ? "refused" : loop ? "loop re-chopped" : "pattern varied") << std::endl;
        }
        else
        {
            const int code = action == "undo"   ? QuorvelAudioProcessor::requestUndo
                           : action == "redo"   ? QuorvelAudioProcessor::requestRedo
                           : lane >= 0          ? lane
                                                : QuorvelAudioProcessor::requestAll;
            if (! generation::requestAndWait (processor, code, true, generateTimeoutMs))
                return "step " + steps[i] + " was not served within " + juce::String (generateTimeoutMs / 1000) + " s";
            if (code == QuorvelAudioProcessor::requestAll)
                std::cout << lastReadyLine() << std::endl;
        }
        printLanes (processor);
    }
    return {};
}
} // namespace

int runGrooveJob (const Options& options)
{
    // Lanes given one by one, or a state or groove file, are all that plays: no
    // generate, no demo pack. A state's folders are still indexed as packs.
    const bool stateInput = options.stateIn != juce::File() || options.grooveLoad != juce::File();
    const bool generate = ! stateInput && (! options.libraries.isEmpty() || options.laneFiles.empty());
    std::vector<juce::File> folders;
    if (options.libraries.isEmpty() && generate)
    {
        const auto demo = demoPackFolder();
        const auto problem = writeDemoPack (demo);
        if (problem.isNotEmpty())
            return fail (problem);
        std::cout << "demo pack: " << demo.getFullPathName() << std::endl;
        folders.push_back (demo);
    }
    for (const auto& path : options.libraries)
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        if (! folder.isDirectory())
            return fail ("library folder not found: " + folder.getFullPathName());
        folders.push_back (folder);
    }

    std::unique_ptr<QuorvelAudioProcessor> processor;
    try
    {
        processor = std::make_unique<QuorvelAudioProcessor>();
    }
    catch (const std::exception& e)
    {
        return fail (juce::String ("the processor could not start: ") + e.what());
    }

    const double rate = options.sampleRate;
    const int blockSize = options.blockSize;
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    // A host's bounce tells the plug-in before it prepares it.
    processor->setNonRealtime (options.offline);
    processor->prepareToPlay (rate, blockSize);

    // One block with the transport running tells the processor the host tempo,
    // which the picks (and the samples a state reloads) are fitted and warped to.
    // A host that opens a session restores the state before any block has told
    // the tempo; an offline render of a state does the same.
    if (! (options.offline && stateInput))
    {
        HostTransport priming (options.bpm, rate);
        processor->setPlayHead (&priming);
        playBlocks (*processor, priming, nullptr, blockSize, blockSize);
        processor->setPlayHead (nullptr);
    }

    if (stateInput)
    {
        if (! folders.empty())
            if (const auto problem = indexFolders (*processor, folders, true); problem.isNotEmpty())
                return fail (problem);
        if (const auto problem = loadStateInput (*processor, options); problem.isNotEmpty())
            return fail (problem, badArgumentsExitCode);
        printLanes (*processor, true);
    }

    if (options.keyRoot >= 0)
        processor->setGlobalTargetKey (options.keyRoot, options.keyMinor);

    // The demo pack is the tool's own: only the user's folders are remembered.
    if (generate)
        if (const auto problem = generateFrom (*processor, folders, ! options.libraries.isEmpty(), options.steps.isEmpty());
            problem.isNotEmpty())
            return fail (problem);

    for (const auto& laneFile : options.laneFiles)
    {
        if (! processor->loadSample (laneFile.lane, laneFile.file))
            return fail ("could not load " + laneFile.file.getFullPathName() + " into lane " + juce::String (laneFile.lane)
                         + " (see the log)");
        std::cout << "lane " << laneFile.lane << ": " << laneFile.file.getFullPathName() << std::endl;
    }

    if (const auto problem = runSteps (*processor, options.steps); problem.isNotEmpty())
        return fail (problem);

    for (const auto& setting : options.settings)
        if (const auto problem = setting (*processor); problem.isNotEmpty())
        {
            std::cerr << "lumbrant-render: " << problem << std::endl;
            return badArgumentsExitCode;
        }

    // The transport stops, then starts from beat 0, as when the user presses play:
    // every lane starts on its own (a lane loaded while it ran would wait).
    {
        juce::AudioBuffer<float> stopped (2, blockSize);
        juce::MidiBuffer midi;
        processor->processBlock (stopped, midi);
    }

    if (options.hasEditorActions())
        return runEditorActions (*processor, options);

    if (options.editorPngName.isNotEmpty())
        return snapshot::writeEditorPng (*processor, options.editor, options.bpm, rate, blockSize,
                                         options.editorPng, options.editorPngName, std::cout, std::cerr);

    const int frames = framesOfBars (options, rate);
    juce::AudioBuffer<float> out (2, frames);
    out.clear();
    HostTransport transport (options.bpm, rate);
    processor->setPlayHead (&transport);
    playWithChanges (*processor, transport, &out, frames, blockSize, options.changes, options.offline);
    processor->setPlayHead (nullptr);

    // What each loop lane holds at the end: the tempo, shift and swing of its render.
    {
        const juce::ScopedLock lock (processor->getLaneLock());
        for (int l = 0; l < QuorvelAudioProcessor::laneCount; ++l)
        {
            const auto& lane = processor->lanes[(size_t) l];
            if (lane.isLoop && lane.loopSource != nullptr)
                std::cout << "lane " << l << ": rendered " << twoDecimals (lane.loopRenderedBpm) << " bpm shift "
                          << twoDecimals (lane.loopRenderedPitch) << " swing " << twoDecimals (lane.loopRenderedSwing)
                          << std::endl;
        }
    }

    if (options.meters)
        printMeters (*processor, std::cout);

    if (const auto problem = wav::writeWav (options.out, out, rate, renderBits); problem.isNotEmpty())
        return fail (problem);
    std::cout << "wrote " << options.out.getFullPathName() << " (" << options.bars << " bars at " << options.bpm
              << " bpm)" << std::endl;
    if (! runExports (*processor, options))
        return 2;

    if (const auto problem = saveStateOutput (*processor, options); problem.isNotEmpty())
        return fail (problem);
    return 0;
}
} // namespace lumbrant::render
