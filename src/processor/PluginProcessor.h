#pragma once

// QuorvelAudioProcessor: the plug-in's one processor. It owns the nine lanes, the
// render snapshots handed to the audio thread, the voices and effect states of the
// audio engine, the meters the editor polls, the library lists and caches, the
// generate history, the two worker threads and the log.
//
// Threads and locks:
// - The host's audio thread runs processBlock only. It takes no lock, allocates
//   nothing and reads the lanes only through the published RenderState. Only while
//   the host renders offline does a block wait for loop renders (see below).
// - Every other thread (message thread, host state thread, the two workers and the
//   short-lived threads they start) changes and reads lanes under `laneLock`, a
//   recursive critical section that also guards the library lists, the scope, the
//   render publishing and the generate stacks.
// - `libraryMutex`, `generationMutex`, `indexCacheMutex` and `preparedCacheMutex`
//   are never held together with `laneLock`: take the lane lock, release it, then
//   take the other. `logMutex` may be taken while `laneLock` is held, never the
//   other way round.
// - Every field written by one thread and read by another without a lock is an
//   atomic; meters and positions use relaxed order.
//
// The methods live in files by concern: Lifecycle.cpp, Log.cpp, Parameters.cpp,
// RenderPublish.cpp, Playback*.cpp, LaneSettings.cpp, and so on.

#include "analysis/AbortFlag.h"
#include "effects/EffectRecords.h"
#include "effects/Equaliser.h"
#include "effects/LaneFx.h"
#include "effects/ParameterTables.h"
#include "effects/SidechainPump.h"
#include "effects/TransientShaper.h"
#include "library/BackgroundWriter.h"
#include "library/IndexCache.h"
#include "library/LibraryList.h"
#include "processor/BufferReleaseQueue.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace QuorvelStateContainer
{
struct Document;
}

class QuorvelAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int laneCount = 9;
    static constexpr int stepSlots = 32;
    static constexpr int overviewColumns = 512;
    static constexpr int sidechainSlots = 11; // lanes 0..8, host beat 9, automatic 10
    static constexpr int preparedScratchSamples = 8192;

    using BufferPtr = std::shared_ptr<const juce::AudioBuffer<float>>;
    using Overview = std::array<float, overviewColumns>;

    /** Engine lane names, Kick to Top Loop. */
    static const char* laneName (int lane) noexcept;

    /** Default lane level in dB, Kick to Top Loop. */
    static float defaultChannelGain (int lane) noexcept;

    //==============================================================================
    /** An immutable decoded sample ready to commit; shared as a pointer to const. */
    struct PreparedSample
    {
        BufferPtr buffer;
        Overview waveMin {}, waveMax {};
        double sampleRate = 44100.0;
        bool isLoop = false;
        int bars = 1;
        double fileBpm = 0.0;
        double fitBpm = 0.0; // a loop whose name gives no tempo: the tempo its length was fitted against
        bool keyValid = false, keyCentsValid = false, keyMinor = false;
        int keyRoot = 0;
        double keyCents = 0.0;
        double keyConfidence = 0.0;
        juce::String name;
        juce::String path;
    };
    using PreparedPtr = std::shared_ptr<const PreparedSample>;

    //==============================================================================
    /** One lane as the user and the generator set it. Guarded by `laneLock`. */
    struct SampleChannel
    {
        /** One logged waveform edit: op code 1..10, three parameters, a seed for
            the re-chop, the stage it reads from and optional clip audio. */
        struct EditOp
        {
            int32_t t = 0;
            double a = 0.0, b = 0.0, c = 0.0;
            int64_t seed = 0;
            int32_t src = -1;
            BufferPtr clip;
        };

        /** One waveform undo entry, taken just before an edit. */
        struct EditSnapshot
        {
            BufferPtr buffer;
            std::vector<float> cuts;
            float slip = 0.0f;
            int64_t seq = 0;
            int32_t active = 0;
        };

        /** Everything that belongs to a lane's sample, captured before another
            sample replaced it. Shares its buffers with the lane. */
        struct SampleState
        {
            BufferPtr current, unedited;
            PreparedPtr loopSource; // the unstretched loop, so a restored loop can be rendered again
            BufferPtr flipSource, flipResult;
            juce::AudioBuffer<float> clipboard;
            std::vector<EditSnapshot> undoSnapshots, redoSnapshots;
            std::vector<EditOp> editLog;
            int32_t active = 0, clipCount = -1, flipSrc = -1;
            double clipA = 0.0, clipB = 0.0;
            std::vector<float> cuts;
            float slip = 0.0f;
            double rate = 44100.0;
            float fadeIn = 0.0f, fadeOut = 0.0f, trimStart = 0.0f, trimEnd = 1.0f;
            Overview waveMin {}, waveMax {};
            bool isLoop = false, keyValid = false, keyCentsValid = false, keyMinor = false;
            int32_t bars = 1, keyRoot = 0;
            double fileBpm = 0.0, fitBpm = 0.0, keyCents = 0.0;
            double loopRenderedPitch = 0.0, loopRenderedBpm = 0.0;
            float loopRenderedSwing = 0.0f;
            juce::String name, samplePath;
        };

        SampleChannel();

        BufferPtr current;                     // the buffer that plays, after all edits
        BufferPtr unedited;                    // base audio before any waveform edit
        juce::AudioBuffer<float> clipboard;    // last copied or cut piece
        std::vector<EditOp> editLog;
        int32_t active = 0;                    // editLog entries in force
        int32_t clipCount = -1;                // stage the clipboard was copied from
        double clipA = 0.0, clipB = 0.0;       // clipboard region in that stage
        int32_t flipSrc = -1;
        float slip = 0.0f;                     // circular shift, fraction of length, -1..1
        BufferPtr gestureBase;                 // buffer a slip gesture started from
        float gestureSlip = 0.0f, gestureOffset = 0.0f;
        bool slipNoWrap = false;
        BufferPtr moveBase;                    // buffer a region-move gesture started from
        BufferPtr flipSource, flipResult;
        std::vector<EditSnapshot> undoSnapshots, redoSnapshots; // at most 16 each
        std::vector<SampleState> undoStates, redoStates;        // at most 8 each
        bool sampleSwapped = false;
        int32_t gainRegionStart = -1, gainRegionEnd = -1;
        int64_t gainRegionStamp = 0;
        std::vector<float> cuts;               // cut positions, fractions 0..1
        double rate = 44100.0;                 // sample rate of `current`
        float fadeIn = 0.0f, fadeOut = 0.0f;   // fractions of the trimmed region, 0..0.49
        float trimStart = 0.0f, trimEnd = 1.0f; // played region, fractions of the buffer
        Overview waveMin {}, waveMax {};
        bool isLoop = false;
        bool searchLoop = true;
        bool repeatEnabled = false;
        int32_t repeatCycleBeats = 4;          // 1, 2, 4, 8 or 16 beats
        bool sequencerEnabled = false;
        int32_t bars = 1;
        double fileBpm = 0.0;
        double fitBpm = 0.0;                   // tempo the loop was fitted to bars against, 0: its name decided
        juce::String name;
        juce::String samplePath;
        std::array<bool, stepSlots> steps {};
        std::array<uint8_t, stepSlots> stepVel {};   // 1..127
        std::array<uint8_t, stepSlots> stepDelay {}; // 1/480 beat, 0..60
        QuorvelPump::Params pump;
        int32_t category = -1;                 // 0..9, -1 = the lane's own index
        int32_t subtype = 0;                   // sub-code 10..15 or 0
        int32_t patternLength = 16;            // 8..32
        float volume = 0.8f;                   // linear gain 0..4
        float density = 0.5f;                  // 0..1
        float pan = 0.0f;                      // -1..1
        int32_t semitones = 0;                 // fine tune, -12..12
        bool locked = true;                    // tune lock, always on in use
        int32_t targetRoot = -1;               // 0..11 (C = 0), -1 none
        bool targetMinor = false;
        bool keyValid = false, keyCentsValid = false, keyMinor = false;
        int32_t keyRoot = 0;
        double keyCents = 0.0;
        double keyShift = 0.0;                 // semitones to the target key
        bool eqOn = false;
        std::array<QuorvelEq::BandSet, QuorvelEq::setCount> eqBands {};
        int32_t eqCounter = 0;
        float eqOut = 0.0f;                    // dB, -15..15
        bool eqAdaptiveQ = false;
        std::array<QuorvelFx::Params, QuorvelFx::effectCount> fx {};
        QuorvelTransient::Params shaper;
        int32_t shaperCounter = 0;
        PreparedPtr loopSource;           // unstretched loop for re-renders
        double loopRenderedPitch = 0.0;
        double loopRenderedBpm = 0.0;
        bool levelTouched = false;
        float loopRenderedSwing = 0.0f;
        int32_t loopRenderSerial = 0;
        bool hold = false;
        bool mute = false;
        bool solo = false;
        bool playbackEnabled = true;
        int32_t restartCounter = 0;
        int32_t armCounter = 0;
        bool armOnEntry = false;
        int32_t swapCounter = 0;
        int32_t previewCounter = 0;
        int32_t trimCounter = 0;
    };


    //==============================================================================
    /** One lane's playback fields, copied from the lane when a snapshot is built. */
    struct RenderChannel
    {
        BufferPtr current;
        int32_t frames = 0;
        double rate = 44100.0;
        float fadeIn = 0.0f, fadeOut = 0.0f, trimStart = 0.0f, trimEnd = 1.0f;
        bool isLoop = false, repeatEnabled = false, sequencerEnabled = false;
        bool playbackEnabled = true, mute = false, solo = false;
        int32_t repeatCycleBeats = 4, bars = 1, patternLength = 16, semitones = 0;
        double pitch = 0.0;        // semitones + (loop ? 0 : keyShift)
        bool eqOn = false;
        std::array<QuorvelEq::BandSet, QuorvelEq::setCount> eqBands {};
        int32_t eqCounter = 0;
        float eqOut = 0.0f;
        bool eqAdaptiveQ = false;
        std::array<QuorvelFx::Params, QuorvelFx::effectCount> fx {};
        QuorvelTransient::Params shaper;
        int32_t shaperCounter = 0;
        float volume = 0.8f, pan = 0.0f;
        int32_t category = 0;      // the lane's category, or its index when unset
        std::array<bool, stepSlots> steps {};
        std::array<uint8_t, stepSlots> stepVel {};
        std::array<uint8_t, stepSlots> stepDelay {};
        QuorvelPump::Params pump;
        int32_t restartCounter = 0, armCounter = 0, previewCounter = 0, trimCounter = 0, swapCounter = 0;
        bool armOnEntry = false;

        RenderChannel();
    };

    /** The immutable snapshot the audio thread reads: nine channels and two counters. */
    struct RenderState
    {
        std::array<RenderChannel, laneCount> channels;
        int32_t transportCounter = 0;
        int32_t stepGridCounter = 0;
    };

    /** The audio thread's playback state of one lane. */
    struct VoiceState
    {
        double position = 0.0;      // read position in frames of the sounding copy
        bool active = false;
        bool armed = false;         // waits for the next sync entry point
        bool ducked = false;        // fading out for a pending generate request
        float duckGain = 1.0f;
        bool duckRising = false;    // the duck lifts: back to full level at the entry fade's pace
        int32_t seenRestart = 0, seenArm = 0, seenPreview = 0, seenTrim = 0, seenSwap = 0;
        RenderChannel copy;         // the record the voice last adopted
        RenderChannel previous;     // the record sounding when a new sample arrived
        bool entryPending = false;
        double previousPos = 0.0;
        bool previousActive = false;
        int32_t crossfadeLeft = 0;
        float crossfadeFromGain = 1.0f; // level of the previous sound as its crossfade began (the duck gain)
        int32_t deferredSamples = 0;
        bool deferredPending = false;
        float deferredGain = 1.0f;
        float triggerGain = 1.0f;
    };

    //==============================================================================
    /** The per-lane waveform data handed to the editor. */
    struct SampleView
    {
        juce::String name;
        Overview waveMin {}, waveMax {};
        int frames = 0;
        float fadeIn = 0.0f, fadeOut = 0.0f;
        double playPos = -1.0;
        float trimStart = 0.0f, trimEnd = 1.0f;
    };

    /** The sample facts of one lane. */
    struct ChannelSampleInfo
    {
        bool hasSample = false;
        bool isLoop = false;
        int bars = 0;
        double fileBpm = 0.0;
        double seconds = 0.0;
    };

    //==============================================================================
    QuorvelAudioProcessor();
    ~QuorvelAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Display reads that never wait (LaneViews.cpp). Message thread. Each only tries
    // `laneLock`: false (and `out` untouched) when another thread holds it or the
    // lane is outside 0..8, so the editor can keep what it showed last instead of
    // an empty result. getSampleView and getChannelSampleInfo answer the empty
    // record in those cases.
    bool tryGetSampleView (int lane, SampleView& out) const;
    bool tryGetChannelSampleInfo (int lane, ChannelSampleInfo& out) const;

    //==============================================================================
    // Export's read of the sample facts (BlockingReads.cpp). Message thread. Waits
    // for `laneLock`: an export must not take a lane that a worker is busy with
    // for an empty one. The empty record outside 0..8.
    ChannelSampleInfo getChannelSampleInfoBlocking (int lane) const;
    /** The waveform data as getSampleView gives it, after waiting for the lock (the
        headless host's report of an edit). */
    SampleView getSampleViewBlocking (int lane) const;

    //==============================================================================
    // Log. Any thread but the audio thread.
    void appendLog (const juce::String& message);
    /** $HOME/.config/Quorvel on Linux: the log, library list, index cache and report. */
    static juce::File dataFolder();
    static juce::File logFile();
    static juce::File libraryIndexFile();

    //==============================================================================
    // Render snapshot hand-off. The caller holds `laneLock`.
    void publishRender();

    //==============================================================================
    // Real-time playback (Playback.cpp, PlaybackVoices.cpp, PlaybackSidechain.cpp,
    // PlaybackMeters.cpp, LaneChain.cpp). processBlock runs on the audio thread
    // only and never drops the last reference to a sample buffer: it parks the
    // references its voices let go of in `bufferReleases`. releaseRetiredBuffers
    // frees them; publishRender calls it, and any thread but the audio thread may.
    void releaseRetiredBuffers();
    QuorvelBufferReleaseQueue bufferReleases;

    //==============================================================================
    // Offline render and export (export/OfflineRender.cpp, OfflineChain.cpp,
    // WavExport.cpp, MidiExport.cpp). Any thread but the audio thread; the editor
    // calls them on the message thread. A render reads the step count, master gain,
    // tempo and swing as atomics, then holds `laneLock` only while it copies the nine
    // lanes' playback records (sharing their immutable sample buffers) and their
    // stereo settings; it builds its own effect states and never touches the live
    // voices or effect states. A MIDI export renders, and so locks, once per lane.
    static constexpr double exportSampleRate = 44100.0;

    /** Renders lane 0..8, or the whole mix for -1, at 44100 Hz into `out` (2 channels).
        Raw: unity gains, mute, solo and ON ignored, the chain stops after the
        equaliser, no master stage. False, with nothing touched, for another lane or
        when the render's memory could not be had (one log line). */
    bool renderLanes (int lane, bool raw, juce::AudioBuffer<float>& out, double& tempoOut, int& categoryOut,
                      std::vector<double>* hitTimes) const;
    /** The mixed render of lane 0..8 or the mix (-1) as a 44.1 kHz 24-bit stereo WAV.
        True when every sample was written and the file replaced the target; else
        false with the cause in `failure` when given. */
    bool exportWav (const juce::File& file, int lane, juce::String* failure = nullptr) const;
    /** The transcribed notes of lane 0..8 (format 0) or of all lanes (-1, format 1) as
        a Standard MIDI File; nothing is written when no note was found ("no notes to
        write" in `failure`, when given, as every other cause of a false result). */
    bool exportMidi (const juce::File& file, int lane, int* noteCount, juce::String* report,
                     juce::String* failure = nullptr) const;
    /** A lane's playback fields as a render snapshot holds them. Lock held. */
    static RenderChannel renderChannelOf (const SampleChannel& lane, int index);

    //==============================================================================
    // Lane settings (LaneSettings.cpp). Message thread; lanes outside 0..8 are
    // ignored by setters and answered with neutral defaults by getters.
    std::array<int, laneCount> getRowOrder() const;
    void setRowOrder (const std::array<int, laneCount>& order);
    juce::String getLoadedSampleName (int lane) const;
    juce::String getLoadedSamplePath (int lane) const;
    void setChannelPlaybackEnabled (int lane, bool enabled);
    bool isChannelPlaybackEnabled (int lane) const;
    void setSampleVolume (int lane, float volume);
    float getSampleVolume (int lane) const;
    void setChannelRepeat (int lane, bool enabled);
    bool getChannelRepeat (int lane) const;
    void setChannelCycle (int lane, int beats);
    int getChannelCycle (int lane) const;
    void setChannelSequencerEnabled (int lane, bool enabled);
    bool isChannelSequencerEnabled (int lane) const;
    void setStepCount (int count);
    void setStep (int lane, int step, bool on);
    bool getStep (int lane, int step) const;
    void setStepVelocity (int lane, int step, int velocity);
    int getStepVelocity (int lane, int step) const;
    void setChannelMuted (int lane, bool muted);
    bool isChannelMuted (int lane) const;
    void setChannelSolo (int lane, bool solo);
    bool isChannelSolo (int lane) const;
    bool isChannelAudible (int lane) const;
    void setChannelPan (int lane, float pan);
    float getChannelPan (int lane) const;
    void setSwing (float amount);
    SampleView getSampleView (int lane) const;
    ChannelSampleInfo getChannelSampleInfo (int lane) const;
    void setChannelFades (int lane, float fadeInFraction, float fadeOutFraction);
    void setChannelTrim (int lane, float start, float end);
    void playSample (int lane);
    void stopSample (int lane);
    void startGroove();
    void stopGroove();

    // Generation settings of a lane (LaneSettings.cpp); none publishes a snapshot.
    void setChannelCategory (int lane, int menuCode);
    int getChannelCategory (int lane) const;
    int getChannelMenuCode (int lane) const;
    void setChannelLocked (int lane, bool hold);
    bool isChannelLocked (int lane) const;
    void setChannelDensity (int lane, float density);
    float getChannelDensity (int lane) const;
    void setChannelSearchLoop (int lane, bool searchLoop);
    bool isChannelSearchLoop (int lane) const;

    //==============================================================================
    // Tune, target key and key shift (KeySettings.cpp). Message thread, except
    // recomputeKeyShiftUnderLock, whose caller holds `laneLock` and publishes.
    void setChannelTune (int lane, int semitones);
    int getChannelTune (int lane) const;
    void setChannelTuneLocked (int lane, bool locked);
    bool isChannelTuneLocked (int lane) const;
    void setChannelTargetKey (int lane, int root, bool minor);
    int getChannelTargetRoot (int lane) const;
    bool getChannelTargetMinor (int lane) const;
    void setGlobalTargetKey (int root, bool minor);
    juce::String getChannelDetectedKeyText (int lane) const;
    double getChannelKeyShift (int lane) const;
    void recomputeKeyShiftUnderLock (int lane);
    /** A lane is melodic when its effective category is bass, synth or vocal. Lock held. */
    bool isMelodicUnderLock (int lane) const;
    /** Raises `loopRenderPending` and wakes the generation worker. Never under `laneLock`. */
    void wakeTuneWorker();

    //==============================================================================
    // Sample library: packs, scope, background indexing, the index cache and the
    // report (library/LibraryPacks.cpp, LibraryWorker.cpp, LibraryIndexing.cpp,
    // IndexCache.cpp, LibraryReport.cpp, CategoriseFile.cpp).
    // - `libraryFolders`, `removedPacks`, `removedPackPaths`, `libraryFiles`,
    //   `knownLibraryPaths`, `libraryScope` and `scopeChangeCount` are guarded by
    //   `laneLock`; `libraryJobs` by `libraryMutex`; `indexCache` and
    //   `indexCacheLoaded` by `indexCacheMutex`. None of these is held while another
    //   is taken. `libraryListChanges` is guarded by `laneLock` too.
    // - "library.xml" and "library_index.txt" are shared by every instance of the
    //   plug-in (in this host and others): saves merge this instance's changes
    //   into the file as it is, on their writer's thread (`libraryListWriter`,
    //   `indexCacheWriter`), holding the file's lock (QuorvelFileLock) only around
    //   the read and the write and waiting at most `sharedFileLockWaitMs` for it.
    //   A save that cannot take the lock is left for the next one, with a log line.
    // - The pack and scope operations may be called from any thread except the
    //   audio thread (the editor on the message thread, the state restore on the
    //   host's thread), but never with `laneLock` held: they take it and then
    //   `libraryMutex`. Methods ending in UnderLock expect `laneLock` held.
    // - indexLibraryFolder runs on the library worker (and on the caller of
    //   addLibraryFolder); its analysis threads and the index-cache writer are
    //   joined before the processor is gone.
    // A pack is an index into `libraryFolders`, never reused within a processor.

    /** One indexed file. */
    struct LibraryEntry
    {
        juce::File file;
        int category = -1;   // category or sub-code 0..15, -1 unidentified
        int pack = -1;       // index into libraryFolders
        bool isLoop = false;
    };

    /** One pack waiting for the library worker. */
    struct PackJob
    {
        int pack = -1;
        juce::File folder;
    };

    /** One cached analysis result, keyed by the file's full path (UTF-8). */
    using IndexCacheEntry = QuorvelIndexCache::Entry;

    int registerLibraryFolder (const juce::File& folder);
    void addLibraryFolderAsync (const juce::File& folder, bool userAdded);
    int addLibraryFolder (const juce::File& folder);
    void prioritiseLibraryPack (int pack);
    void removeLibraryPack (int pack);
    int getLibraryFileCount() const;
    juce::StringArray getLibraryPackNames() const;
    void setLibraryScopeSet (const std::vector<int>& packs);
    void setLibraryScope (int pack);
    std::vector<int> getLibraryScopeSet() const;
    int getLibraryScope() const;
    /** Merges this instance's pack changes into "library.xml" in the background
        (library/LibraryListFile.cpp). Any thread but the audio thread; returns at once. */
    void saveGlobalLibrary();
    /** This instance changed the pack list since the file last took its changes. */
    bool hasUnsavedLibraryListChanges() const;
    void restoreGlobalLibrary();
    /** The folder a pack path from outside (a saved state, a groove file, "library.xml")
        names: a default File unless it is absolute, not the root and longer than three
        characters. */
    static juce::File packFolderFromPath (const juce::String& path);
    /** The pack holds the entry: it is the entry's pack, or an active pack whose folder
        contains the file (nested packs). */
    bool packHoldsUnderLock (int pack, const LibraryEntry& entry) const;
    /** Generation may draw the entry: the scope is empty or a scoped pack holds it. */
    bool isInLibraryScopeUnderLock (const LibraryEntry& entry) const;

    /** Indexes one pack folder on the calling thread; the number of files added. */
    int indexLibraryFolder (int pack, const juce::File& folder);
    void loadIndexCacheIfNeeded();
    /** Merges the cache into "library_index.txt" in the background. */
    void saveIndexCache();
    void writeLibraryReport();

    /** Category or sub-code (-1 or 0..15) of one file, read through manager. Any thread
        that passes its own manager. */
    static int categoriseFileWith (juce::AudioFormatManager& manager, const juce::File& file, bool loop);
    int categoriseFile (const juce::File& file, bool loop);
    static int refineSampleCategory (const juce::File& file, int category, bool loop, double durationSeconds);

    std::vector<juce::File> libraryFolders;
    std::set<int> removedPacks;
    juce::StringArray removedPackPaths;
    std::vector<LibraryEntry> libraryFiles;
    std::unordered_set<std::string> knownLibraryPaths;
    std::set<int> libraryScope;                  // empty: the whole library
    int scopeChangeCount = 0;
    std::deque<PackJob> libraryJobs;             // front first
    std::atomic<int> pendingLibraryJobs { 0 };
    std::atomic<int> libraryChangeCount { 0 };
    QuorvelIndexCache::Map indexCache;
    std::mutex indexCacheMutex;
    bool indexCacheLoaded = false;
    /** Changes to the pack list not yet merged into "library.xml" (laneLock). */
    QuorvelLibraryList::Changes libraryListChanges;
    /** The longest a save waits for another instance's lock of a shared file. */
    static constexpr int sharedFileLockWaitMs = 2000;
    // Both writers run saves that read this processor: the destructor waits until
    // they are idle before any member goes.
    QuorvelBackgroundWriter indexCacheWriter;
    QuorvelBackgroundWriter libraryListWriter;
    std::atomic<int> analysedFileCount { 0 };    // files analysed by this processor
    std::atomic<int> indexCacheSaveCount { 0 };  // saves of the index cache started
    /** Test seam, set before any pack is queued: told the file and thread count of
        every analysis job. */
    std::function<void (int files, int threads)> analysisJobObserver;

    /** The library worker's job loop (libraryWorkerLoop's body). */
    void serveLibraryJobs();
    /** The saves' bodies, on their writer's thread. */
    void writeLibraryListMerged();
    void writeIndexCacheMerged();

    //==============================================================================
    // Offline packs (library/LibraryPacks.cpp): packs "library.xml" lists whose
    // folder was missing at start-up (an unplugged drive). They stay packs,
    // unindexed and without files, and stay in "library.xml"; a later start
    // indexes them once their folder is there, and so does adding the folder
    // again meanwhile. Guarded by `laneLock`, like the pack list.
    std::set<int> offlinePacks;
    /** Registers a listed pack whose folder is missing as an offline pack (not when
        the user removed it). Never under `laneLock`. */
    void keepOfflinePack (const juce::File& folder);

    //==============================================================================
    // Sample preparation (SamplePreparation.cpp, PreparedCache.cpp, SampleCommit.cpp,
    // SampleHistory.cpp). prepareSample and loadSample run on the message thread,
    // the host's state thread, the generation worker and its preparation threads,
    // never on the audio thread; they decode and analyse with no lock held and take
    // `laneLock` only briefly. commitPrepared and captureState expect `laneLock`
    // held by their caller. The prepared-sample cache is guarded by
    // `preparedCacheMutex` alone, which is never held together with `laneLock`.
    static constexpr int preparedCacheCapacity = 48;                           // entries
    static constexpr size_t preparedCacheByteLimit = (size_t) 512 * 1024 * 1024; // bytes of decoded audio
    static constexpr juce::int64 maxSampleFrames = 26460000;                   // ten minutes at 44100 Hz

    /** Decodes, fits and analyses a file for a lane; null on failure (one log line).
        A loop whose name gives no tempo is fitted to bars by its length against
        `fitBpm` when that is above 0 (a restore passes the tempo the saved lane was
        fitted against), else against the host tempo. */
    PreparedPtr prepareSample (int lane, const juce::File& file, double fitBpm = 0.0);
    /** Installs a prepared sample (and its loop render, if any) on a lane. Lock held;
        the caller publishes and wakes the worker when `loopRenderPending` rose. */
    void commitPrepared (int lane, const PreparedSample& prepared, BufferPtr render, double semis, double bpm,
                         float renderedSwing = -1.0f); // swing the render used; negative: `swing` now
    /** Prepares, renders and installs a file on a lane; true when it was installed.
        `fitBpm` as for prepareSample. */
    bool loadSample (int lane, const juce::File& file, double fitBpm = 0.0);
    /** The 512-column peak overview of a buffer (minima and maxima, 0 for silence). */
    static void buildWaveformCache (const juce::AudioBuffer<float>& buffer, Overview& mins, Overview& maxs);
    /** A sample-undo entry for the lane's present sample. Lock held. */
    static SampleChannel::SampleState captureState (const SampleChannel& lane);

private:
    /** Pushes captureState (lane) onto the lane's sample undo (the oldest entry goes
        when 8 are held) and clears its sample redo. The caller trims the histories
        (trimHistoriesUnderLock) once the new sample is in. Lock held. */
    void pushSampleUndoUnderLock (int lane);
    /** Forgets the waveform edit state of the lane's outgoing sample: clipboard, edit
        log, snapshots, cuts, flip state and the slip and region-move gestures.
        `slip` is left to the caller. Lock held. */
    static void resetEditStateUnderLock (SampleChannel& lane);

public:
    /** The loop rendered to the lane's tempo and key, or null (analysis/LoopRender.cpp).
        semisOut and bpmOut give what it was made for. It renders with swingToUse when
        that is 0 or more (the prefetch passes prefetchSwing), else with `swing`, and
        stores the swing it used in *swingOut, which commitPrepared should record. */
    BufferPtr renderLoopForGenerate (int lane, const PreparedSample& prepared, double& semisOut,
                                     double& bpmOut, bool forGenerate, float swingToUse = -1.0f,
                                     float* swingOut = nullptr);

    /** "<category>[o]|<rounded fit tempo>|<full path>", the fit tempo being
        fitTempo (fitBpm). Lock held. */
    juce::String preparedCacheKeyUnderLock (int lane, const juce::File& file, double fitBpm = 0.0) const;
    /** The cached sample of a key, or null. Takes `preparedCacheMutex`. */
    PreparedPtr findPrepared (const juce::String& key);
    /** Inserts a sample unless its key is present, evicting the oldest keys while
        the cache would exceed its entry count or byteLimit. Takes `preparedCacheMutex`. */
    void storePrepared (const juce::String& key, PreparedPtr prepared, size_t byteLimit = preparedCacheByteLimit);

    std::map<juce::String, PreparedPtr> preparedCache; // under preparedCacheMutex
    std::vector<juce::String> preparedCacheOrder;      // keys in insertion order, oldest first
    size_t preparedCacheBytes = 0;                     // decoded audio the cache holds, bytes
    std::mutex preparedCacheMutex;

    //==============================================================================
    // Waveform edits and their histories (processor/WaveformEdits.cpp,
    // WaveformHistory.cpp, SampleHistory.cpp; the logged ops are EditLog.h).
    // - The public operations run on the message thread (the editor, the render
    //   tool) with an engine lane index; each takes `laneLock` for its whole work,
    //   audio arithmetic included, and ignores a lane outside 0..8 (false, 0 or an
    //   empty list). A refused command leaves the lane and its histories as they were.
    // - restoreState and the methods ending in UnderLock expect `laneLock` held by
    //   their caller (also the generation worker's commits and generate undo).
    // - `editSequence` numbers the edit snapshots; the editor also draws numbers
    //   from it, without a lock. A sample undo and copyChannelSample wake the
    //   generation worker only after releasing `laneLock`.
    // - The audio thread learns of new audio through the next snapshot's restart
    //   and arm counters; slip and move drags keep the voice running.

    /** Command codes of editWaveform. */
    struct WaveEditType
    {
        enum : int { split = 0, copy, cut, paste, duplicate, revert, remove, reverse, normalize };
    };

    static constexpr size_t editUndoLimit = 16;   // edit snapshots per lane
    static constexpr size_t sampleUndoLimit = 8;  // whole-sample entries per lane and direction
    static constexpr size_t defaultHistoryBudget = (size_t) 256 * 1024 * 1024; // bytes of audio per lane

    bool editWaveform (int lane, int type, float a, float b, float c);
    /** Slip and region-move gestures: a begin, then any number of sets. Each
        answers whether it was made: false for a lane without editable audio (or
        too short to move), or a set without its begin. */
    bool slipBegin (int lane);
    bool slipSet (int lane, float offset);
    bool regionMoveBegin (int lane);
    bool regionMoveSet (int lane, float start, float end, float offset);
    float getChannelSlip (int lane) const;
    bool editRegionGain (int lane, float a, float b, float gainDb);
    bool mixChannelPiece (int source, int destination, float a, float b);
    bool copyChannelSample (int source, int destination);
    float getEditClipboardFraction (int lane) const;
    std::vector<float> getWaveformCuts (int lane) const;

    /** Steps the lane's edit history, or, when that direction holds no edit, its
        sample history. True when a step was made. */
    bool undoWaveform (int lane, bool redo);
    /** Whether the last step replaced the whole sample; cleared by the call. */
    bool consumeSampleSwap (int lane);
    /** The number of the next step of that direction: its snapshot's number, 1 for
        a sample step, 0 for none. */
    int64_t getEditSeq (int lane, bool redo) const;
    void clearWaveformRedo (int lane);
    /** Puts a captured sample back on the lane and arms it. Lock held; the caller
        publishes. */
    void restoreState (int lane, const SampleChannel::SampleState& state);

    /** Bytes of audio a lane's histories may hold beyond what the lane plays;
        the oldest entries go first. Under `laneLock` (tests lower it). */
    size_t historyByteBudget = defaultHistoryBudget;

private:
    /** Pushes an undo snapshot of the lane's present audio and empties its redo. */
    void pushEditSnapshotUnderLock (int lane);
    /** Installs new audio as the lane's `current` with its overview and publishes. */
    void installEditUnderLock (int lane, BufferPtr audio, bool restart);

public:
    /** Drops the oldest history entries while the lane's histories hold more
        audio than `historyByteBudget`; logs when it does. Lock held. */
    void trimHistoriesUnderLock (int lane);
    //==============================================================================
    // Loop render (analysis/LoopRender.cpp, analysis/TransposeLoop.h). The prefetch
    // stores in `prefetchSwing` the swing the next generate will use while it runs
    // and -1 when it ends; any thread reads it.
    std::atomic<float> prefetchSwing { -1.0f };

    //==============================================================================
    // Loop re-render maintenance (analysis/LoopMaintenance.cpp). maintainLoopRender
    // (declared with the generation worker) runs on that worker with no lock held:
    // it takes `laneLock` to test a lane and again to install its new render, and
    // renders without it. loopBpmNeedsRender reads nothing but its arguments;
    // loopRenderDueUnderLock expects `laneLock` held. The edit log it replays onto
    // each new render is processor/EditLog.h.

    /** Whether a loop rendered for renderBpm (0: its own tempo) must be rendered
        again for the host: it starts or stops following the host, or the tempo
        differs by more than 0.03 %. A host tempo that is not a number asks
        for nothing. */
    static bool loopBpmNeedsRender (double fileBpm, double hostBpm, bool hostTempoKnown, double renderBpm);
    /** The lane holds a loop whose render no longer fits its tempo, swing or
        semitones. Lock held. */
    bool loopRenderDueUnderLock (int lane) const;
    /** loopRenderDueUnderLock of any lane. Lock held. */
    bool anyLoopRenderDueUnderLock() const;
    /** Test seam, set while no pass runs: told the lane after each re-render,
        before the pass takes the lane lock again to install it. */
    std::function<void (int lane)> loopRenderObserver;

private:
    /** The loop flag of the first library entry for the file, when the library
        holds one. Lock held. */
    std::optional<bool> libraryLoopFlagUnderLock (const juce::File& file) const;

public:

    //==============================================================================
    // Groove generation: requests, the generation worker, candidates and pick
    // tests, generate all and generate one lane (library/GenerateRequests.cpp,
    // GenerationWorker.cpp, Candidates.cpp, PickTests.cpp, GenerateAll.cpp,
    // GenerateLaneCommit.cpp, GenerationStandIns.cpp; runParallelFor in
    // library/ParallelFor.h).
    // - queueGeneration, generateAll and generateChannel: any thread but the audio
    //   thread. They read the hold flags under `laneLock`, release it, and only then
    //   take `generationMutex`, which guards `pendingRequest` and `generationStop`.
    // - generationWorkerLoop, performGenerateAll, generateChannelInternal,
    //   performUndoRedo, prefetchNext, takePrefetch and maintainLoopRender: the
    //   generation worker only. prepareForGenerate and pickAndPrepare also run on
    //   the threads of runParallelFor; they take `laneLock` briefly themselves and
    //   must be entered without it.
    // - Methods ending in UnderLock expect `laneLock` held; so does gatherCandidates.
    // - The audio thread reads `generateRequestCounter`, `generateLaneMask` (by
    //   exchange) and `generateServedCounter` (acquire; the worker stores it with
    //   release after the commit is published) and compares the counters wrap-safe.
    // - `genUndo` and `genRedo` are guarded by `laneLock`; the tempo debounce values
    //   belong to the worker alone.

    /** A request in the worker's single slot: -2 none, -1 generate every lane not
        on hold, 0..8 one lane, -3 generate undo, -4 generate redo. */
    using GenerateRequest = int32_t;
    static constexpr GenerateRequest requestNone = -2;
    static constexpr GenerateRequest requestAll = -1;
    static constexpr GenerateRequest requestUndo = -3;
    static constexpr GenerateRequest requestRedo = -4;

    /** A lane's candidate files in library order: files no other lane uses, files
        held or just picked by another lane, and the lane's own current file. */
    struct CandidateLists
    {
        std::vector<juce::File> fresh, taken, current;
    };

    /** What one lane held before a generate-all, for generate undo. */
    struct GenLane
    {
        juce::String samplePath;
        double fitBpm = 0.0; // the tempo its loop was fitted to bars against, 0: its name decided
        std::array<bool, stepSlots> steps {};
        std::array<uint8_t, stepSlots> stepVel {};
        std::array<uint8_t, stepSlots> stepDelay {};
        int32_t patternLength = 16;
        int32_t semitones = 0;
        int32_t targetRoot = -1;
        bool searchLoop = true;
        bool regenerated = false; // the lane was not on hold
    };

    /** One generate undo entry: the nine lanes and the globals generation sets. */
    struct GenSnapshot
    {
        std::array<GenLane, laneCount> lanes;
        int32_t style = 0;
        int32_t stepCount = 32;
        float swing = 0.0f;
        bool fills = false;
    };

    /** A lane's pick prepared ahead of the next generate. */
    struct Prefetched
    {
        juce::File file;
        PreparedPtr prepared;
        BufferPtr rendered;          // loop rendered to host tempo and key, or null
        double renderPitch = 0.0;    // semitones of that render
        double renderBpm = 0.0;      // host tempo of that render
        double hostBpm = 0.0;
        bool hostTempoKnown = false;
        bool picked = false;
        bool valid = false;
        int32_t categoryKey = -1;    // effective category + 16 x sub-code
        int32_t scopeCount = -2;
        int32_t targetRoot = -2;
        int32_t tune = 0;
        bool targetMinor = false;
        float swing = -1.0f;         // negative: no render
    };

    static constexpr int generateHistoryLimit = 30; // entries in each of genUndo and genRedo

    void queueGeneration (int code);
    void generateAll();
    void generateChannel (int lane);

    void performGenerateAll();
    void generateChannelInternal (int lane, bool);
    void performUndoRedo (bool undo);
    void prefetchNext (int lane);
    /** Takes the lane's prefetched pick when it still fits the lane: true with the
        pick in `out`. Its render is null (and its swing -1) when made for another
        tempo, key or swing, and its prepared sample is null too when the loop was
        fitted to bars against another tempo than a load would use now: the caller
        prepares the file again. */
    bool takePrefetch (int lane, const juce::StringArray& exclusion, Prefetched& out);
    /** The loop re-render pass: every loop whose render no longer matches its
        lane's tempo, swing and key is rendered again. */
    void maintainLoopRender();

    CandidateLists gatherCandidates (int lane, const juce::String& currentPath, const juce::StringArray& exclusion, bool);
    bool hasCategorySamples (int lane) const;
    static juce::File pickExistingFile (const CandidateLists& lists);
    PreparedPtr pickAndPrepare (int lane, CandidateLists lists, juce::File& fileOut);
    PreparedPtr prepareForGenerate (int lane, const juce::File& file, bool strict);
    static bool nameLooksMelodic (const juce::String& text);
    static double highFrameShare (const juce::AudioBuffer<float>& buffer, double sampleRate);
    static int libraryMatchRank (int laneCategory, int subCode, int fileCategory) noexcept;

    bool laneOutsideScopeUnderLock (int lane) const;
    void clearLaneUnderLock (int lane);
    void drawNextStyle();
    void applyKickFoundationUnderLock (int lane);
    void generatePatternUnderLock (int lane);
    /** The lane's new sample enters at the next sync point: bumps the swap,
        restart and arm counters and arms the voice when `enabled` (the lane is ON). */
    void armVoiceUnderLock (int lane, bool enabled);
    /** One lane's part of a generate commit: its new sample (or, with none, its
        emptying when outside the pack scope), a new pattern and the arming.
        `shift`, `tempo` and `swing` are what the render was made for (a negative
        swing: the swing in force). */
    void commitGeneratedLaneUnderLock (int lane, const PreparedPtr& prepared, BufferPtr rendered, double shift,
                                       double tempo, float swing);
    GenSnapshot captureSnapshotUnderLock() const;

    /** The swing a drawn style brings when the user has set none. */
    static float styleSwing (int style) noexcept;

    std::atomic<bool> fillsFlag { false };
    std::atomic<int32_t> nextStyle { -1 };   // drawn ahead for the next generate-all, -1 none
    std::atomic<bool> nextFills { false };
    std::atomic<bool> generateInProgress { false };
    std::vector<GenSnapshot> genUndo, genRedo; // oldest first, under laneLock
    std::array<Prefetched, laneCount> prefetched; // written by the prefetch, read by takePrefetch

    // Tempo and swing debounce of the worker (worker thread only).
    double seenHostBpm = 0.0;
    float seenSwing = 0.0f;
    int32_t stableTempoPasses = 0;
    double renderedHostBpm = 0.0;
    float renderedSwing = 0.0f;

    //==============================================================================
    // Generate undo and redo, the prefetch and FLIP (library/GenerateUndo.cpp,
    // Prefetch.cpp, FlipChannel.cpp; the pure re-chop in library/Flip.h).
    // - restoreSnapshot: the generation worker only, entered without `laneLock`.
    // - pushGenerateUndoUnderLock and noteGenerateHistoryUnderLock: `laneLock` held.
    // - getGenerateUndoCount and getGenerateRedoCount: any thread, lock-free; they
    //   mirror the sizes of `genUndo` and `genRedo`, which change under `laneLock`,
    //   so the editor enables its generate UNDO and REDO without taking the lock.
    // - flipChannel: the message thread; it holds `laneLock` for the whole re-chop.
    // - loadSamplePack: any thread but the audio thread, never with `laneLock` held.
    // - prefetchJobObserver: a test seam, set before the first request; called on
    //   the prefetch's threads with the lane of each job that starts.

    /** What loadSamplePack reports: the library's file count and the nine lanes'
        sample names from before the generate it posts. */
    struct PackLoad
    {
        int fileCount = 0;
        std::array<juce::String, laneCount> names;
        int filledLanes = 0; // names that are not empty
    };

    void restoreSnapshot (const GenSnapshot& entry);
    /** For a generate undo (true) or redo (false): false when its stack is empty;
        otherwise `mask` gets a bit for every lane that restoring the stack's
        newest entry would change, the lanes a posted request fades out.
        `laneLock` held. */
    bool generateHistoryMaskUnderLock (bool undo, uint32_t& mask) const;
    /** Pushes the present lanes on the generate undo stack (the oldest entry goes
        past 30) and empties the redo stack. */
    void pushGenerateUndoUnderLock();
    int getGenerateUndoCount() const noexcept;
    int getGenerateRedoCount() const noexcept;
    /** A new variation of what the lane holds: a loop is re-chopped, a one-shot
        lane other than the kick gets a varied pattern. True when the lane changed. */
    bool flipChannel (int lane);
    /** Adds and indexes the folder as a pack, makes it the only pack in scope and
        posts GENERATE ALL. */
    PackLoad loadSamplePack (const juce::File& folder);

    std::function<void (int lane)> prefetchJobObserver;

private:
    void noteGenerateHistoryUnderLock();
    std::atomic<int> generateUndoCount { 0 }, generateRedoCount { 0 };

public:

    //==============================================================================
    // Stereo host parameters (nine per lane). getStereoParams takes no lock and is
    // safe on the audio thread; the others run on the message thread.
    QuorvelFx::Params getStereoParams (int lane) const noexcept;
    void setStereoParams (int lane, const QuorvelFx::Params& record, bool notify);
    void stereoGesture (int lane, int slot, bool begin);

    //==============================================================================
    // Lane effects: the settings of every lane's chain and the audio thread's
    // states that run it (EffectSettings.cpp, EqSettings.cpp, LaneChain.cpp).
    // - The setters and getters run on the message thread (the panels, the state
    //   restore, lumbrant-render). Setters clamp, change the lane under `laneLock`
    //   and publish; out-of-range lanes, effects, bands or sets are ignored, and
    //   getters answer with neutral records. The stereo effect's values live in its
    //   host parameters, which setChannelFx and resetChannelFx write only after
    //   releasing `laneLock` (the host may call back into the processor).
    // - getAnalyzerSnapshot takes no lock: any thread may call it.
    // - eqStates, shaperStates, laneFx, pumpStates and pumpOnsets belong to the
    //   audio thread; prepareToPlay prepares them while it is idle.
    // - nonFiniteLanes: the audio thread raises a lane's bit when it had to silence
    //   the lane's block; reportAudioThreadFaults (any thread but the audio thread;
    //   the generation worker calls it on every pass) logs each lane once.
    void setChannelFx (int lane, int effect, const QuorvelFx::Params& record);
    QuorvelFx::Params getChannelFx (int lane, int effect) const;
    void resetChannelFx (int lane, int effect);
    void setChannelPump (int lane, const QuorvelPump::Params& record);
    QuorvelPump::Params getChannelPump (int lane) const;
    void setChannelShaper (int lane, const QuorvelTransient::Params& record);
    QuorvelTransient::Params getChannelShaper (int lane) const;
    void resetChannelShaper (int lane);

    void setChannelEqEnabled (int lane, bool on);
    bool isChannelEqEnabled (int lane) const;
    void setChannelEqOptions (int lane, float outDb, bool adaptiveQ);
    void getChannelEqOptions (int lane, float& outDb, bool& adaptiveQ) const;
    void setChannelEqBand (int lane, int band, float freq, float gain, float q, int set);
    void setChannelEqBandFull (int lane, int band, const QuorvelEq::Band& record, int set);
    QuorvelEq::Band getChannelEqBand (int lane, int band) const;
    QuorvelEq::BandSet getChannelEq (int lane, int set) const;
    void resetChannelEq (int lane);
    bool getAnalyzerSnapshot (int lane, float* dst) const;

    void reportAudioThreadFaults();

    static constexpr double lowestSampleRate = 8000.0;   // prepareToPlay refuses rates outside
    static constexpr double highestSampleRate = 768000.0; // these and leaves the chain unprepared

    std::array<QuorvelEq::LaneState, laneCount> eqStates {};
    std::array<QuorvelTransient::LaneState, laneCount> shaperStates {};
    std::array<QuorvelFx::LaneFx, laneCount> laneFx {};
    std::array<QuorvelPump::LaneState, laneCount> pumpStates {};
    std::array<QuorvelPump::Onset, laneCount> pumpOnsets {};
    std::atomic<bool> effectsPrepared { false }; // set by prepareToPlay, read by the audio thread
    std::atomic<uint32_t> nonFiniteLanes { 0 };  // bit per lane, raised by the audio thread
    std::atomic<uint32_t> reportedNonFiniteLanes { 0 }; // lanes already logged

    //==============================================================================
    // Host state and groove files (StateWriter.cpp, StateRestore.cpp,
    // GrooveFiles.cpp; audio as text in StateAudioText.h).
    // - getStateInformation, setStateInformation and the groove calls run on the
    //   host's thread or the message thread, never on the audio thread and never
    //   with `laneLock` held on entry. No exception leaves them.
    // - The writer reads its seven leading settings from their atomics, builds the
    //   rest of the document under `laneLock` with the audio held only as buffer
    //   pointers (the buffers are immutable), and encodes the audio and packs the
    //   container after releasing the lock.
    // - The restore takes `laneLock` only in short steps; sample loading, audio
    //   decoding and pack registration run without it. It publishes once per
    //   restored lane and once at the end, and wakes the generation worker once,
    //   after the lock is gone.
    static constexpr int stateFormatVersion = 14;
    /** Characters of audio text a saved state may hold. Beyond it the largest
        payloads are left out (with a log line), so a state always fits the
        container's 32-bit length and the host never refuses it whole. */
    static constexpr int64_t stateAudioTextBudget = (int64_t) 512 * 1024 * 1024;
    /** The largest groove file read. */
    static constexpr int64_t grooveFileByteLimit = (int64_t) 1024 * 1024 * 1024;
    /** Writes the state to `file` with its extension replaced by "lmgroove",
        through a temporary file renamed over the target; false when nothing was
        written and the old file is left as it was. */
    bool saveGrooveToFile (const juce::File& file);
    /** Restores a state from a groove file of any extension; false, with nothing
        changed, when the file is missing, unreadable, too large or not a state. */
    bool loadGrooveFromFile (const juce::File& file);
    /** Test seam: the audio budget the next saves use. */
    std::atomic<int64_t> stateAudioBudget { stateAudioTextBudget };

private:
    /** Restores a parsed state whose root is "QUORVEL_LIBRARY". */
    void restoreStateDocument (const QuorvelStateContainer::Document& document);

public:

    //==============================================================================
    // Lane access for the editor, the state, the workers and tests: the lock that
    // guards the lanes and the lanes themselves. Hold `laneLock` while reading them.
    juce::CriticalSection& getLaneLock() noexcept { return laneLock; }

    //==============================================================================
    // Test seams. A stand-in worker body lets tests check the shutdown protocol
    // with a worker that ignores its stop flag for a while.
    struct WorkerHooks
    {
        std::function<void (QuorvelAudioProcessor&)> libraryBody;
        std::function<void (QuorvelAudioProcessor&)> generationBody;
        bool failGenerationStart = false;
    };
    /** Hooks picked up by the next processor constructed on this thread. */
    static void setNextWorkerHooks (WorkerHooks hooks);

    //==============================================================================
    // Shared state. Atomics unless marked plain.
    std::array<SampleChannel, laneCount> lanes;
    juce::CriticalSection laneLock;

    std::atomic<RenderState*> publishedRender { nullptr };
    std::atomic<RenderState*> renderInUse { nullptr };
    std::vector<std::unique_ptr<RenderState>> retiredRenders; // publishers only, under laneLock
    int32_t transportCounter = 0;                             // under laneLock
    int32_t stepGridCounter = 0;                              // under laneLock
    std::array<int, laneCount> rowOrder { { 0, 5, 2, 1, 3, 4, 6, 7, 8 } }; // under laneLock
    std::atomic<int32_t> rowOrderCounter { 0 };

    // Audio engine state: audio thread only (prepareToPlay runs while it is idle).
    std::array<VoiceState, laneCount> voices;
    juce::AudioBuffer<float> laneScratch; // lane l in channels 2l and 2l + 1
    double currentSampleRate = 44100.0;
    std::atomic<double> sharedSampleRate { 44100.0 };
    double internalBeat = 0.0;
    int64_t lastStepIndex = -1;
    bool wasPlaying = false, hadHostPosition = false;
    double expectedBeat = 0.0;
    int32_t seenTransportCounter = 0, seenStepGridCounter = 0;
    uint32_t seenRequestCounter = 0;
    std::array<std::vector<float>, sidechainSlots> pumpPhase;
    static constexpr double pumpIdleSamples = 1.0e9; // samples since the last trigger while none counts
    std::array<double, sidechainSlots> pumpSinceTrigger {};
    std::array<std::array<std::atomic<float>, 2048>, laneCount> analyserRing {}; // read by the equaliser panel
    std::array<std::atomic<int32_t>, laneCount> analyserWrite {};
    double masterMeanSquareLeft = 0.0, masterMeanSquareRight = 0.0;
    std::array<float, laneCount> analysisLow {}, analysisHigh {};

    // Transport, settings and counters shared with other threads.
    std::atomic<double> hostBpm { 128.0 };

    /** The host's tempo as the sample analysis takes it: within 60..200 beats
        per minute, 120 when the tempo read is not a number. */
    double clampedHostBpm() const noexcept
    {
        const double bpm = hostBpm.load();
        return std::isfinite (bpm) ? juce::jlimit (60.0, 200.0, bpm) : 120.0;
    }
    /** The tempo a loop's length is fitted to bars against: `fitBpm` within
        60..200 when it is a tempo above 0, else clampedHostBpm(); in whole beats
        per minute (halves to even, the default rounding mode), as the
        prepared-sample cache keys it, so that the key decides the fit. */
    double fitTempo (double fitBpm) const noexcept
    {
        const double tempo = std::isfinite (fitBpm) && fitBpm > 0.0 ? juce::jlimit (60.0, 200.0, fitBpm)
                                                                    : clampedHostBpm();
        return std::nearbyint (tempo);
    }
    std::atomic<bool> hostTempoKnown { false };
    std::atomic<bool> hostPlaying { false };
    std::atomic<int32_t> currentStep { -1 };
    std::atomic<float> beatPhase { -1.0f };
    std::atomic<int32_t> stepCount { 32 };
    std::atomic<float> swing { 0.0f };
    std::atomic<bool> swingUser { false };
    std::atomic<float> masterGain { 1.0f };
    std::atomic<int32_t> generateQuantize { 3 };
    std::atomic<int32_t> grooveStyle { 0 };
    // Numbers the waveform edit snapshots and the editor's trim steps. getEditSeq
    // answers 1 for "an earlier sample exists", so the first number drawn is 2:
    // a first edit never ties with a sample step.
    std::atomic<int64_t> editSequence { 1 };
    std::atomic<int32_t> flipCounter { 0 };
    std::atomic<bool> grooveRunning { false };

    // Meters: written by the audio thread, read (and some reset) by the editor.
    std::array<std::atomic<float>, laneCount> laneLevels {};
    std::array<std::atomic<float>, laneCount> lanePeaks {};
    std::array<std::atomic<float>, laneCount> lanePeakSinceRead {};
    std::array<std::array<std::atomic<float>, laneCount>, 4> laneAnalysis {}; // rms, low, mid, high
    std::array<std::atomic<float>, laneCount> lanePlayPositions {};
    std::atomic<float> masterRmsLeft { 0.0f }, masterRmsRight { 0.0f };
    std::atomic<float> masterPeakLeft { 0.0f }, masterPeakRight { 0.0f }, masterPeakHold { 0.0f };
    std::array<std::atomic<float>, laneCount> compGainReduction {};
    std::array<std::atomic<float>, laneCount> compLevel {};
    std::array<std::array<std::atomic<float>, 4>, laneCount> stereoMeters {};
    std::array<std::array<std::atomic<float>, 4>, laneCount> shaperBandGain {};
    std::array<std::atomic<float>, laneCount> shaperClip {};

    // Stereo host parameters: slot 0 the switch, slots 1..8 the values v[0..7].
    std::array<std::array<juce::RangedAudioParameter*, 9>, laneCount> stereoParams {};
    std::array<std::array<std::atomic<bool>, 9>, laneCount> stereoGestureOpen {};

    // Worker threads and their flags.
    std::thread libraryThread;
    std::mutex libraryMutex;
    std::condition_variable libraryWake;
    std::atomic<bool> libraryStop { false };
    std::atomic<bool> libraryFinished { false };
    std::condition_variable libraryDone; // signalled with `libraryMutex` when libraryFinished rises
    std::atomic<const char*> libraryWorkerStage { "idle" };

    std::thread generationThread;
    std::mutex generationMutex;
    std::condition_variable generationWake;
    std::atomic<bool> generationStop { false };
    std::atomic<int32_t> pendingRequest { -2 };
    std::atomic<uint32_t> generateLaneMask { 0 };
    std::atomic<uint32_t> generateRequestCounter { 0 };
    std::atomic<uint32_t> generateServedCounter { 0 };

    /** True once the worker has served request number `request`. The counters
        wrap, so the difference is read as signed rather than compared. */
    bool generateServed (uint32_t request) const noexcept
    {
        return (int32_t) (generateServedCounter.load (std::memory_order_acquire) - request) >= 0;
    }
    std::atomic<int32_t> generationCounter { 0 };
    std::atomic<bool> generateRequested { false };
    std::atomic<const char*> generationWorkerStage { "idle" };

    std::atomic<bool> loopRenderPending { false }; // a loop's render no longer matches its settings
    std::atomic<bool> closing { false };

    //==============================================================================
    // Offline blocks wait for loop renders (processor/OfflineRenderWait.cpp). A host
    // that renders faster than real time (isNonRealtime) would otherwise play seconds
    // of loops not yet rendered for its tempo, key or swing while the worker's
    // debounce, timed in wall-clock time, waits for them to settle.
    // - awaitLoopRenders: the audio thread, only while the host renders offline. It
    //   asks the worker for a re-render pass (raising `loopRenderPending` under
    //   `generationMutex`, held for that store only) and then waits on
    //   `renderWaitMutex`, holding no other lock, until a pass that began after the
    //   ask has finished, the wait is ended or `offlineRenderWaitLimitMs` passes.
    // - The worker takes an ask instead of its debounce, and after every pass stores
    //   the ask it covered in `loopRenderAnswered` and wakes the waiter.
    // - endRenderWait: any thread. A state restore, a posted request, releaseResources,
    //   reset and the destructor end a wait at once; nothing the waiter needs runs on
    //   the message thread, so a host that renders there still works.
    std::atomic<uint64_t> loopRenderAsked { 0 };    // asks posted by offline blocks
    std::atomic<uint64_t> loopRenderAnswered { 0 }; // the last ask a finished pass covered
    std::atomic<bool> loopRenderRunning { false };  // a worker pass is between its ask check and its end
    std::atomic<uint32_t> renderWaitEnds { 0 };     // bumped to end a wait at once
    std::atomic<int> offlineRenderWaitLimitMs { 10000 }; // longest wait of one block (tests lower it)
    std::mutex renderWaitMutex;
    std::condition_variable renderWaitWake;

    /** Ends a wait of an offline block for loop renders at once: what it waited for
        no longer fits (a new state, a generate) or the host is stopping. */
    void endRenderWait();
    /** The worker's end of a pass: records the ask it covered and wakes a waiter. */
    void answerRenderWait (uint64_t asked);
    void reset() override;
    std::mutex logMutex;

    juce::AudioFormatManager formatManager;

private:
    void stopWorkers();
    void prepareEffects (double sampleRate);
    /** Offline only: waits until the loops are rendered for the tempo, swing and
        key this block plays at. Audio thread. */
    void awaitLoopRenders (int blockSamples);

    // The tempo the last offline block saw, and what the last answered ask found
    // (audio thread only).
    struct OfflineRenderSync
    {
        double lastBlockBpm = 0.0;
        bool lastBlockKnown = false;
        bool lastBlockMoved = false;
        uint64_t overdueAsk = 0; // the last ask whose wait ran out of time
        // The tempo and swing of the last answered ask and the installs count
        // (`generationCounter`) after it.
        bool tried = false;
        uint32_t triedInstalls = 0;
        bool triedKnown = false;
        double triedBpm = 0.0;
        float triedSwing = 0.0f;
    };
    OfflineRenderSync offlineSync;
    void libraryWorkerLoop();
    void generationWorkerLoop();
    void addStereoParameters();
    void setLaneDefaults();

    WorkerHooks hooks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessor)
};
