#pragma once

// The editor snapshot harness: one code path for `lumbrant-render --editor-png`
// and the editor tests. It opens the plug-in's editor on the X display as a host
// does, resizes it as a host resize would (through the editor's constrainer),
// plays the groove frame by frame with a running transport while it steps the
// editor clock and ticks the editor's timer by hand (no message loop runs in
// between, so every run draws the same frames), and writes a PNG of the editor
// component.
//
// Threads: the message thread, which here also plays the host's audio
// callback. JUCE must be initialised (ScopedJuceInitialiser_GUI).

#include "common/BareDisplay.h"
#include "common/HostTransport.h"

#include "editor/PluginEditor.h"

#include <iosfwd>
#include <memory>

namespace lumbrant::snapshot
{
/** What the picture shows and how long the groove plays before it is taken. */
struct Request
{
    int width = QuorvelAudioProcessorEditor::startWidth;
    int height = QuorvelAudioProcessorEditor::startHeight;
    int ticks = 30;        // editor timer ticks, each after 1/30 s of the groove
    juce::String show;     // a panel or dialog to open first; empty for none
    int selectRow = -1;    // screen row to select first; -1 for none
    juce::File updateDocument; // answers the update check with this file's text; none: no check
    bool listControls = false; // print the window's visible controls after the picture (ControlList)
    float scale = 1.0f;        // display scale: the picture in device pixels, this many per window pixel
    bool pictureCaches = true; // false: the window draws everything directly instead of through its kept pictures
};

/** The names --show accepts. */
const juce::StringArray& showNames();

/** Opens what --show names as a user would (a panel or the mixer; the fixed
    panels need nothing); the shown component, or null. */
juce::Component* openShown (QuorvelAudioProcessorEditor& editor, const juce::String& show);

/** Empty when windows can be opened on an X display; otherwise the reason,
    naming `xvfb-run -a` as the way to run without a desktop. */
juce::String displayProblem();

/** Puts `component` on the desktop as a top-level window at its current
    bounds, maps it and waits (dispatching messages) until it shows and its
    window has the keyboard focus. False when that did not happen in time. */
bool showOnDesktop (juce::Component& component, int timeoutMs = 5000);

/** A left click at `at` (component pixels, with `modifiers` held) through the
    component's window peer, as the display delivers one. */
void clickThroughPeer (juce::Component& component, juce::Point<int> at, juce::ModifierKeys modifiers = {});

/** Resizes an editor as a host does: the size passes its constrainer first. */
void resizeAsHost (juce::AudioProcessorEditor& editor, int width, int height);

/** The component and its children drawn into an image by the software
    renderer, at `scale` image pixels per component pixel, as a display of that
    scale draws them (the image spans the whole component: 3072 x 1574 for
    1536 x 787 at 2). */
juce::Image snapshot (juce::Component& component, float scale = 1.0f);

/** Writes the image as PNG through a temporary file; an error text, empty on success. */
juce::String writePng (const juce::Image& image, const juce::File& file);

/** Plays a processor with a running transport, 1/30 s at a time. Sets itself as
    the processor's play head for its lifetime. */
class GroovePlayer
{
public:
    GroovePlayer (juce::AudioProcessor& processor, double bpm, double sampleRate, int blockSize);
    ~GroovePlayer();

    /** Plays the next 1/30 s: whole samples, their count rounded so that the
        frames never drift from the clock. */
    void playFrame();

private:
    juce::AudioProcessor& processor;
    lumbrant::render::HostTransport transport;
    double sampleRate;
    int blockSize;
    juce::int64 framesPlayed = 0;
    juce::int64 ticksPlayed = 0;
};

/** The editor the processor creates, opened on the desktop as a host opens it. */
class EditorWindow
{
public:
    /** Creates the editor (createEditorIfNeeded) and shows it; check isOpen(). */
    explicit EditorWindow (QuorvelAudioProcessor& processor, int timeoutMs = 5000);
    ~EditorWindow();

    bool isOpen() const noexcept { return open; }
    QuorvelAudioProcessorEditor& editor() noexcept { return *editorComponent; }

    /** One frame: steps the editor clock, then runs the editor's timer once. */
    void tick();

    /** Runs the message loop for `ms` with the window's frame timers (the
        editor's, the compressor graph's and the mixer's) held: tick() runs
        them by hand. Running on their own they repaint large areas; where a
        repaint takes longer than its period (a sanitizer build, a busy
        machine) the loop finds a new timer message each time it empties the
        queue and never returns. A component shown during the pump starts its
        timer as usual, so show the mixer or a panel by a click, not here. */
    void pump (int ms);

private:
    std::unique_ptr<QuorvelAudioProcessorEditor> editorComponent;
    bool open = false;
};

/** The --editor-png job, on a processor whose GENERATE ALL was served: opens
    the editor at the requested size, plays and ticks `request.ticks` frames on
    a manual editor clock, writes the PNG (at the request's display scale, with or
    without the window's kept pictures) and prints "editor png: <shownName>
    WxH" to `out`, after the window's controls when the request lists them. Returns the process exit code (1 with a message on `err`). */
int writeEditorPng (QuorvelAudioProcessor& processor, const Request& request, double bpm, double sampleRate,
                    int blockSize, const juce::File& file, const juce::String& shownName, std::ostream& out,
                    std::ostream& err);
} // namespace lumbrant::snapshot
