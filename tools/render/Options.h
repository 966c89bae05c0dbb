#pragma once

#include "common/EditorSnapshot.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class QuorvelAudioProcessor;

namespace lumbrant::render
{
/** A change to the processor that an option asks for, made through the same
    public setters the editor uses once the lanes are filled. Returns an error
    text, empty on success. */
using LaneSetting = std::function<juce::String (QuorvelAudioProcessor&)>;

/** A setting the groove job changes while it plays, `seconds` after the first bar
    (--tempo-at, --key-at, --swing-at). */
struct TimedChange
{
    enum class Kind
    {
        tempo, // the host's tempo: `value` beats per minute
        key,   // the target key of every lane: keyRoot (C = 0) and keyMinor
        swing  // the swing: `value` 0..1
    };
    Kind kind = Kind::tempo;
    double seconds = 0.0;
    double value = 0.0;
    int keyRoot = 0;
    bool keyMinor = false;
};

/** A sample file for one lane (--lane). */
struct LaneFile
{
    int lane = 0;
    juce::File file;
};

/** The command line of lumbrant-render. */
struct Options
{
    juce::String vst3Bundle;          // --vst3: host the built module
    juce::StringArray libraries;      // --library (repeatable): in-process groove job
    double bpm = 120.0;
    double seconds = 4.0;
    int bars = 8;
    juce::String key;                 // --key "A min"
    int keyRoot = -1;                 // pitch class of --key, C = 0; -1 without --key
    bool keyMinor = false;
    juce::File out;
    juce::File stateIn;               // --state-in: restore a saved state before the run
    juce::File grooveLoad;            // --groove-load: load a groove file before the run
    juce::File stateOut;              // --state-out: save the state after the run
    juce::File grooveSave;            // --groove-save: save a groove file after the run
    double sampleRate = 44100.0;
    int blockSize = 512;
    std::vector<LaneFile> laneFiles;  // --lane: lanes filled without a generate
    std::vector<LaneSetting> settings; // lane effect options and --param, in command-line order
    bool meters = false;              // --meters: print every lane's meters after the render
    juce::StringArray steps;          // --steps: generate[:lane], undo, redo, flip:lane, in order

    // --editor-png FILE [--size WxH] [--show NAME] [--select-row R] [--ticks N]:
    // a picture of the editor after the groove played (tools/common/EditorSnapshot).
    juce::File editorPng;
    juce::String editorPngName;       // FILE as given, for the printed line
    lumbrant::snapshot::Request editor;
    std::vector<TimedChange> changes; // --tempo-at, --key-at, --swing-at, in command-line order
    bool offline = false;             // --offline: a host's bounce, faster than real time
    juce::File exportWav;             // --export-wav: the processor's WAV export after the groove
    juce::File exportMidi;            // --export-midi: its MIDI export
    int exportLane = -1;              // --export-lane: 0..8, or -1 for the mix / all lanes

    // Export actions of the editor, run through an open editor once the lanes are
    // filled, instead of the render (tools/render/EditorActions).
    static constexpr int noLane = -2;
    int bounceLane = noLane;          // --bounce all|LANE: -1 or 0..8
    int copyLane = noLane;            // --copy-audio all|LANE
    double lingerSeconds = 0.0;       // --linger S: keep serving the clipboard
    juce::File exportStems;           // --export-stems DIR
    bool hasEditorActions() const { return bounceLane != noLane || copyLane != noLane || exportStems != juce::File(); }

    // --vst3 BUNDLE --editor WxH [--editor-seconds S] [--host-stopped]: the hosted
    // module's window measured instead of the render (tools/render/EditorCost).
    int editorWidth = 0, editorHeight = 0; // 0 x 0: no measurement
    double editorSeconds = 10.0;
    bool hostStopped = false;         // the transport stays stopped while the window is measured
    double editorScale = 1.0;         // --editor-scale: the display scale the host tells the module
    bool measuresEditor() const { return editorWidth > 0; }
};

/** Reads a key name: a note letter A..G (either case), an optional "#" or "b",
    then "maj", "major", "min" or "minor" (any case) after a space, as in
    "A min", "C# maj" or "Bb minor". False for anything else. */
bool parseKeyName (const juce::String& text, int& root, bool& minor);

/** A plain decimal number within lo..hi (no NaN, no infinity, no trailing text). */
bool parseNumber (const juce::String& text, double lo, double hi, double& out);

/** One step of --steps: "generate" (every lane), "generate:N", "undo", "redo" or
    "flip:N" with a lane N of 0..8. False for anything else. */
bool parseStep (const juce::String& text, juce::String& action, int& lane);

/** Parses argv; returns an error text (empty on success), or usage() for --help. */
juce::String parseOptions (const juce::StringArray& args, Options& options);

/** The option table, as --help prints it. */
juce::String usage();

/** The render is written as 32-bit float, as a host's bus carries it: a lane
    above full scale is kept, not clipped, so what the engine made can be measured. */
constexpr int renderBits = 32;

/** Process exit code for a command line that could not be read. */
constexpr int badArgumentsExitCode = 2;
} // namespace lumbrant::render
