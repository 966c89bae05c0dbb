#pragma once

// The plug-in window. Message thread only. It is bound to its processor, polls
// it with a 30 Hz timer and never receives calls from it: the processor keeps no
// reference to the editor. It reads the processor only through public calls and
// atomics.
//
// Everything is designed on a 1752 x 898 canvas that is scaled uniformly into
// whatever size the window has and centred (EditorCanvas.h). The window starts
// at 1536 x 787; the host and the corner resizer may give it any size from
// 1000 x 513 to 5120 x 2880, with no aspect ratio imposed.
//
// Screen rows and lanes: screen row r shows engine lane rowOrder[r]. Every row
// control maps its row to a lane at the moment it fires; `selectedRow` is always
// a screen row.
//
// The methods live in files by concern:
// - PluginEditor.cpp: construction, teardown and the small row helpers;
// - TopBar.cpp and ChannelRows.cpp: the global controls and the nine rows;
// - EditorLayout.cpp: the layout on the design canvas;
// - PollTimer.cpp and Refreshers.cpp: the 30 Hz poll and what it copies into
//   the controls;
// - Painting.cpp, WaveformStrip.cpp, Overlays.cpp and art/MascotPainting.cpp:
//   the window's own painting beneath and above the children;
// - WaveformView.cpp, WaveGestures.cpp, WaveCommands.cpp, WaveMenu.cpp and
//   WaveKeys.cpp: the waveform view's geometry, mouse, edits, menu and keys;
//   RowReorder.cpp: row moves and channel drags;
// - ExportMenu.cpp, PackScope.cpp and StepEditor.cpp: export and drag-out, the
//   file dialogs, the pack scope and the step editor, through the seam
//   (EditorSeam.h) that tests replace;
// - panels/EffectStripBinding.cpp and mixer/MixerBinding.cpp: the effect
//   strip's and the mixer's callbacks into the rows.
// The timer base is public so the snapshot harness and tests can tick the
// window frame by frame with the editor clock.

#include "editor/DesktopSeam.h"
#include "editor/EditorCanvas.h"
#include "editor/ExportActions.h"
#include "editor/FileDialogs.h"
#include "editor/PackPicker.h"
#include "editor/Notice.h"
#include "editor/OverlayPictures.h"
#include "editor/Overlays.h"
#include "editor/SharedLook.h"
#include "editor/StripPicture.h"
#include "editor/UpdateBanner.h"
#include "editor/VolumeLaw.h"
#include "editor/WaveformGeometry.h"
#include "editor/art/MascotFx.h"
#include "editor/art/RubberHose.h"
// The effect panels, the effect strip and the mixer.
#include "editor/mixer/Mixer.h"
#include "editor/panels/EqPanel.h"
#include "editor/panels/FxPanel.h"
#include "editor/panels/FxStrip.h"
#include "editor/panels/PumpPanel.h"
#include "editor/panels/TransientPanel.h"
#include "editor/widgets/AnimatedButton.h"
#include "editor/widgets/CaptionFit.h"
#include "editor/widgets/DevicePixels.h"
#include "editor/widgets/Dial.h"
#include "editor/widgets/DragButton.h"
#include "editor/widgets/ExportPill.h"
#include "editor/widgets/FadeKnobLook.h"
#include "editor/widgets/FolderButton.h"
#include "editor/widgets/Hotspot.h"
#include "editor/widgets/LensButton.h"
#include "editor/widgets/OnOffButton.h"
#include "editor/widgets/PackScopeBox.h"
#include "editor/widgets/Toggle.h"
#include "editor/widgets/ZoomLook.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class QuorvelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer,
                                    public juce::KeyListener
{
public:
    static constexpr int startWidth = 1536, startHeight = 787;
    static constexpr int minWidth = 1000, minHeight = 513;
    static constexpr int maxWidth = 5120, maxHeight = 2880;
    /** Where the mixer covers the rows, on the design canvas. */
    static juce::Rectangle<int> mixerDesign() noexcept { return { 12, 144, 1508, 506 }; }
    static constexpr int editorTimerHz = 30;
    static constexpr int rowCount = QuorvelAudioProcessor::laneCount;

    /** Ticks between two ANIM checks, and the quiet time after which a line whose
        only news is a character state or active flag is written again. */
    static constexpr int animCheckTicks = 150;
    static constexpr double animQuietMs = 60000.0;

    /** Row colours by screen row; `mixRgb` adds the master strip's. */
    static const std::array<juce::uint32, 9> laneRgb;
    static const std::array<juce::uint32, 10> mixRgb;
    /** The fill beneath the artwork and in the margins around the canvas. */
    static constexpr juce::uint32 windowFillRgb = 0xff0d0b08;
    /** Accent colours of the row widgets, by screen row. */
    static const std::array<juce::uint32, 9> rowAccents;
    /** Category labels by code 0..15, and the codes the category menu always lists. */
    static const std::array<const char*, 16> categoryLabels;
    static const std::array<int, 11> menuOrder;

    /** The widgets of one screen row; each widget's own defaults are the row's
        starting state (the editor configures them per row). */
    struct ChannelControls
    {
        juce::Label nameLabel;
        juce::TextButton categoryButton { "SELECT" };
        juce::Label sampleLabel;
        QuorvelLensButton loadButton { "LOAD" };
        juce::TextButton browserButton { "BROWSER" };
        QuorvelOnOffButton onOffButton;
        juce::TextButton stopButton { "STOP" };
        QuorvelAnimatedButton generateButton { "GENERATE" };
        QuorvelAnimatedButton audioButton { "AUDIO" };
        QuorvelAnimatedButton midiButton { "MIDI" };
        QuorvelDragButton dragButton { "DRAG" };
        juce::TextButton loopButton { "LOOP" };
        juce::TextButton seqButton { "SEQ OFF" };
        QuorvelToggle holdToggle { "LOCK" };
        QuorvelToggle muteToggle { "MUTE" };
        QuorvelToggle soloToggle { "SOLO" };
        QuorvelDial volumeKnob;
        QuorvelDial densityKnob;
        QuorvelDial panKnob;
    };

    /** One trim history entry of a row (kept by the waveform edit history). */
    struct TrimRange
    {
        float start = 0.0f, end = 1.0f;
        int64_t seq = 0; // drawn from the processor's edit numbers, to order it against waveform edits
    };

    /** Mouse listener on a row's category button that turns a drag into a row move. */
    struct RowMoveListener : public juce::MouseListener
    {
        RowMoveListener (QuorvelAudioProcessorEditor& e, int r) : editor (e), row (r) {}
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        QuorvelAudioProcessorEditor& editor;
        int row;
    };

    explicit QuorvelAudioProcessorEditor (QuorvelAudioProcessor& processor);
    ~QuorvelAudioProcessorEditor() override;

    //==============================================================================
    // Component, timer and key listener.
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void timerCallback() override;

    //==============================================================================
    // Rows and lanes.
    int uiToEngineLane (int row) const noexcept { return rowOrder[(size_t) juce::jlimit (0, 8, row)]; }
    juce::String fileTagForRow (int row) const;
    int getSelectedRow() const noexcept { return selectedRow; }
    const std::array<int, 9>& getRowOrderCopy() const noexcept { return rowOrder; }
    ChannelControls& row (int r) noexcept { return channels[(size_t) juce::jlimit (0, 8, r)]; }
    bool isRowLinked (int r) const noexcept { return linkedRows[(size_t) juce::jlimit (0, 8, r)]; }

    //==============================================================================
    // Refreshers: copy processor state into the controls; none changes the processor.
    void updateSyncButton();
    void refreshSampleNames();
    void refreshTuneControls();
    void refreshSamplerTitle();
    void selectVisualChannel (int row);
    void applyRowOrder();
    void styleModeButtons();

    //==============================================================================
    // Row actions (also reached by tests and, later, the mixer).
    /** The category menu of a screen row, as the category button shows it. */
    juce::PopupMenu buildCategoryMenu (int row) const;
    /** The category menu's answer for a row (0 = dismissed). */
    void handleCategoryResult (int row, int result);
    /** What the sample chooser does with its file for a row. */
    void loadFileIntoRow (int row, const juce::File& file);
    void runGenerateAll();
    /** The generate undo and redo buttons from the processor's history; leaves
        them as they are while another thread holds the lane lock. */
    void pollGenerateHistory();

    //==============================================================================
    // Layout and painting.
    void placeFxPanel();
    /** Puts a panel (or the mixer) on its design rectangle under the canvas
        transform: its bounds stay the design rectangle at every window size. */
    void placeOnCanvas (juce::Component& panel, juce::Rectangle<int> design);
    void rebuildArtworkCache();
    void paintMascots (juce::Graphics& g);
    /** Keeps the window's pictures made to save paint time (the default), or has
        everything drawn directly on every paint (widgets/PictureCaches.h); repaints. */
    void setPictureCachesKept (bool keep);
    juce::Rectangle<int> designToPixels (juce::Rectangle<float> design) const
    {
        return EditorCanvas (getWidth(), getHeight()).map (design);
    }
    juce::Point<int> stripCanvasOrigin() const { return EditorCanvas (getWidth(), getHeight()).integerOrigin(); }

    //==============================================================================
    // Read by tests and the snapshot harness.
    LumbrantNotice& getNotice() noexcept { return notice; }
    int pollCount() const noexcept { return polls; }
    const juce::Image& getArtworkImage() const noexcept { return artworkImage; }
    const juce::Image& getLogoImage() const noexcept { return logoImage; }
    float getRowGlow (int r) const noexcept { return rowGlow[(size_t) juce::jlimit (0, 8, r)]; }
    float getRowLevel (int r) const noexcept { return rowLevel[(size_t) juce::jlimit (0, 8, r)]; }
    float getGlowPhase() const noexcept { return glowPhase; }
    double getLastAnimDt() const noexcept { return lastAnimDt; }
    const QuorvelAudioProcessor::SampleView& getActiveView() const noexcept { return activeView; }
    const QuorvelAudioProcessor::SampleView& getRowView (int r) const noexcept
    {
        return rowViews[(size_t) juce::jlimit (0, 8, r)];
    }
    juce::Point<int> getLaidOutSize() const noexcept { return laidOutSize; }
    /** Times row r's still strip picture was drawn (StripPicture.h). */
    int stripPictureDraws (int r) const noexcept { return stripPictures[(size_t) juce::jlimit (0, 8, r)].draws; }
    /** Times row r's opaque strip picture (the artwork beneath with the still part over it) was made. */
    int stripOpaqueMakes (int r) const noexcept { return stripPictures[(size_t) juce::jlimit (0, 8, r)].opaqueMakes; }

    //==============================================================================
    // The mixer view over the rows: MIX, the key handler and the harness show and
    // hide it (mixer/MixerBinding.cpp).
    void toggleMixer();

private:
    // Declared first so it is released last: every child draws its text in the
    // shared look's fonts until it is gone.
    juce::SharedResourcePointer<QuorvelSharedLook> sharedLook;

public:
    QuorvelAudioProcessor& processorRef;

    // The captions the window paints itself (the active channel's info labels,
    // the rows' and MASTER's peak readouts), as last painted, in pixels from the
    // canvas's whole-pixel origin (where the painting starts).
    QuorvelCaption::Painted paintedCaptions;
    /** The overlays' still pictures (the logo, the peak pills, the master meter). */
    QuorvelOverlayPictures overlayPictures;

    //==============================================================================
    // Top bar.
    QuorvelFolderButton addPacksButton { "ADD PACKS" };
    QuorvelHotspot saveLibraryButton { "SAVE" };
    QuorvelHotspot randomButton { "RANDOM" };
    QuorvelAnimatedButton generateUndoButton { "UNDO" }, generateRedoButton { "REDO" };
    QuorvelExportPill saveGroovePill { "SAVE GROOVE", QuorvelExportPill::save, juce::Colour (0xFFEC328F), "SAVE",
                                       "GROOVE" };
    QuorvelExportPill loadGroovePill { "LOAD GROOVE", QuorvelExportPill::load, juce::Colour (0xFF3FD9F0), "LOAD",
                                       "GROOVE" };
    QuorvelAnimatedButton mixButton { "MIX" };
    QuorvelHotspot prevPackButton { "PREVIOUS PACK" }, nextPackButton { "NEXT PACK" };
    QuorvelPackScopeBox packScopeBox;
    std::vector<int> packOrder;

    juce::Image artworkImage, artworkCache;
    /** The memory `artworkCache` is a section of, kept across layouts (Painting.cpp). */
    juce::Image artworkBacking;
    /** Artwork caches made so far: a strip's opaque picture names the one it was made over. */
    int artworkCachesMade = 0;
    /** The artwork in the device pixels of a paint that puts more or fewer than
        one on each canvas pixel (a display scale, a host's transform): made at the
        first such paint after a layout, for that placement (Painting.cpp). */
    juce::Image artworkDeviceCache;
    QuorvelDevicePixels artworkDeviceFor;
    juce::Point<int> artworkDeviceSize;
    /** The dimmed copy of the artwork under the effect strip, at `dimmedArea()`,
        in the pixels of the artwork's picture at `dimmedFor` (`dimmedPixels` there);
        made when the strip first draws a dimmed row after a layout. */
    juce::Image dimmedArtwork;
    QuorvelDevicePixels dimmedFor;
    juce::Rectangle<int> dimmedPixels;
    juce::Rectangle<int> dimmedArea() const;
    QuorvelFxStrip::Backdrop dimmedBackdrop (juce::Graphics& g);

    /** Where the artwork's pixels lie for a paint in `g`: its corner at the
        canvas's whole-pixel origin, so one to one at a display scale of 1. */
    QuorvelDevicePixels artworkDevicePixels (juce::Graphics& g) const;
    /** The artwork's size in the pixels `device` paints into. */
    juce::Point<int> artworkSizeIn (const QuorvelDevicePixels& device) const;
    /** The artwork and the figures at rest drawn by the renderer, in the pixels of
        the artwork's picture at `device`: what its kept picture must equal. */
    void drawArtworkDirectly (juce::Graphics& g, const QuorvelDevicePixels& device);
    /** The kept picture of the artwork for `device` (the canvas cache where pixels
        are one to one), made if it is not; null when pictures are not kept or none
        is (no artwork, or one too large to keep): the artwork is drawn directly. */
    const juce::Image* artworkPictureFor (const QuorvelDevicePixels& device);
    std::array<float, 9> rowLevel {}, rowGlow {};
    float glowPhase = 0.0f;
    QuorvelRubberHose::RubberHoseAnimationEngine characterEngine;
    QuorvelMascotFx generatorMascot;
    juce::Image logoImage;
    std::array<juce::Image, 64> logoSprites;
    std::array<juce::Image, 7> mascotSprites;

    // Timer-driven display state.
    double lastAnimMs = 0.0;
    std::array<bool, 9> rowActive {};
    int animLogCounter = 0;
    std::array<float, 2> masterFall {}, masterMeter {}, masterHold {};
    int clipHold = 0;
    float masterPeakDb = -100.0f;
    juce::String headerSignature;

    // Waveform zoom state.
    double waveZoom = 1.0;
    std::array<double, 9> rowZoom { { 1, 1, 1, 1, 1, 1, 1, 1, 1 } };
    std::array<double, 9> rowCentre { { 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5 } };

    juce::ComboBox styleBox;
    juce::Slider zoomSlider;
    juce::Label zoomLabel;
    QuorvelAnimatedButton repeatButton { "REPEAT OFF" };
    juce::ComboBox cycleBox;
    QuorvelZoomLook zoomLook;
    juce::TextButton loadSelectedButton { "LOAD SELECTED" };
    juce::Label transportLabel;
    juce::TextButton playGrooveButton { "PLAY GROOVE" }, stopGrooveButton { "STOP GROOVE" };
    QuorvelHotspot generateAllButton { "GENERATE ALL" };
    QuorvelExportPill exportAudioPill { "EXPORT AUDIO", QuorvelExportPill::audio, juce::Colour (0xFFEC328F), "EXPORT",
                                        "AUDIO" };
    QuorvelExportPill exportMidiPill { "EXPORT MIDI", QuorvelExportPill::midi, juce::Colour (0xFF3FD9F0), "EXPORT",
                                       "MIDI" };
    QuorvelExportPill dragExportPill { "DRAG TO EXPORT", QuorvelExportPill::drag, juce::Colour (0xFF3CF44A),
                                       "DRAG TO", "EXPORT" };
    juce::TextButton stepsButton { "16 STEPS" };
    QuorvelAnimatedButton editStepsButton { "EDIT STEPS" };
    QuorvelAnimatedButton syncButton { "SYNC" };

    int selectedRow = 0;
    std::array<double, 9> lastVolume { { -1, -1, -1, -1, -1, -1, -1, -1, -1 } };
    bool propagatingVolume = false;
    std::array<bool, 9> linkedRows {};

    QuorvelAudioProcessor::SampleView activeView;
    std::array<QuorvelAudioProcessor::SampleView, 9> rowViews;
    QuorvelFadeKnobLook fadeLook;
    juce::Slider fadeInKnob, fadeOutKnob;
    juce::Label fadeLabel;
    std::array<QuorvelAnimatedButton, 9> waveEditButtons { { QuorvelAnimatedButton ("TRIM"),
                                                             QuorvelAnimatedButton ("RESET"),
                                                             QuorvelAnimatedButton ("UNDO"),
                                                             QuorvelAnimatedButton ("REDO"),
                                                             QuorvelAnimatedButton ("SPLIT"),
                                                             QuorvelAnimatedButton ("COPY"),
                                                             QuorvelAnimatedButton ("CUT"),
                                                             QuorvelAnimatedButton ("PASTE"),
                                                             QuorvelAnimatedButton ("DUP") } };
    QuorvelAnimatedButton snapButton { "SNAP" };
    juce::ComboBox gridBox;
    std::array<std::vector<TrimRange>, 9> trimUndo, trimRedo;
    double selectionStart = -1.0, selectionEnd = -1.0;
    int dragZone = 0;
    double waveCentre = 0.5;
    bool moveMode = false;
    QuorvelAnimatedButton moveSelectButton { "SELECT" };
    std::unique_ptr<QuorvelMixer> mixer;
    std::array<juce::TextButton, 9> rowUndoButtons, rowRedoButtons, rowFlipButtons;
    juce::Slider swingSlider;
    QuorvelDial masterDial;
    juce::Label bpmLabel;
    juce::Label statusLabel;
    juce::ComboBox tuneChannelBox, transposeBox;
    juce::ComboBox keyModeBox, targetKeyBox;
    QuorvelToggle tuneLockToggle { "LOCK" };
    QuorvelEqPanel eqPanel;
    QuorvelTransientPanel transientPanel;
    QuorvelFxPanel fxPanel;
    QuorvelFxStrip fxStrip;
    QuorvelPumpPanel pumpPanel;
    std::array<int, 9> rowOrder { { 0, 5, 2, 1, 3, 4, 6, 7, 8 } };
    int rowOrderSeen = 0;
    int rowDragSource = -1, rowDragTarget = -1;
    juce::Point<int> rowDragPosition;
    std::array<std::unique_ptr<RowMoveListener>, 9> rowMoveListeners;
    std::array<ChannelControls, 9> channels;
    std::unique_ptr<juce::FileChooser> fileChooser;
    LumbrantNotice notice;
    LumbrantUpdate::Banner updateBanner;

    //==============================================================================
    // Export, file dialogs, pack scope and step editor (ExportMenu.cpp,
    // PackScope.cpp, StepEditor.cpp). Message thread. The seam owns the open file
    // chooser and replace question; the editor closes the pack picker's call-out
    // box and the step dialog in its destructor (closeDialogs), so no answer or
    // timer of theirs outlives it.
    std::unique_ptr<EditorSeam> seam = std::make_unique<DesktopSeam> (*this, notice, fileChooser);
    std::unique_ptr<ExportActions> exportActions = makeExportActions();
    std::unique_ptr<FileDialogs> fileDialogs = makeFileDialogs();
    std::unique_ptr<PackPicker> packPicker;       // while its box is open (or was last)
    std::unique_ptr<juce::CallOutBox> packCallOut; // modal, hidden when dismissed; deleted here
    juce::Component::SafePointer<juce::DocumentWindow> stepDialog;
    std::unique_ptr<ExportActions> makeExportActions();
    std::unique_ptr<FileDialogs> makeFileDialogs();
    /** Puts another seam in place of the desktop one (tests answer the dialogs). */
    void useSeam (std::unique_ptr<EditorSeam> replacement);
    void closeDialogs();
    void updateScopeLabel();
    void deleteLibraryPack (int pack);
    /** The ADD PACKS answer's effect on the window (FileDialogs::onPacksAdded). */
    void packsAdded();

    // Owned by the poll timer.
    int libraryChangeSeen = 0;
    bool libraryIndexingSeen = false;
    int generationSeen = 0;
    int refreshCountdown = 0;
    std::array<int, 9> modeButtonStyle {};

    //==============================================================================
    // Waveform view: geometry (WaveformView.cpp over WaveformGeometry.h), strip
    // drawing (WaveformStrip.cpp), mouse gestures (WaveGestures.cpp), edit commands
    // and the trim history (WaveCommands.cpp), the wave menu (WaveMenu.cpp), keys
    // (WaveKeys.cpp), row moves and channel drags (RowReorder.cpp). Message thread
    // only. Lane reads use the processor's try-getters: while another thread holds
    // the lane lock the strip keeps its last good view and bar count. The processor
    // calls that change audio take the lane lock themselves.
    using WaveHitZone = QuorvelWaveGeometry::WaveHitZone;
    /** What the wave menu saw when it opened; a result that finds any of it changed is ignored. */
    struct WaveMenuCapture
    {
        int row = -1, lane = -1;
        double selectionStart = -1.0, selectionEnd = -1.0;
        double at = 0.0; // snapped loop fraction under the pointer
        bool hasSelection = false;
    };

    double waveformFractionAt (juce::Point<int> p) const;
    double waveXForFraction (double f) const;
    juce::Rectangle<float> waveRectDesign() const;
    WaveHitZone waveHitTest (juce::Point<float> p) const;
    double snapMagnet (double f, double* line = nullptr) const;
    double snapFraction (double f);
    int gridPerBeatFor (int r) const;
    double gridPxPerBeat (int r) const;
    int gridDivisionsFor (int r) const;
    void updateTrimButtons();
    /** The row's lane's last good bar count: 0 when it has no audio, -1 while never read. */
    int knownBarsOfRow (int r) const;
    /** Bars for the grid and the snap: the last good count, 1 when unknown or none. */
    int gridBarsOfRow (int r) const { return std::max (1, knownBarsOfRow (r)); }
    bool selectionValid() const noexcept;
    /** Reloads `activeView` from the selected lane; a busy lock keeps the last good one. */
    void reloadActiveView();
    void cropToBar (int n);
    void changeSelectionGain (float dB);
    void nudgeLane (int sixteenths);
    void showWaveMenu (const juce::MouseEvent& e);
    WaveMenuCapture captureWaveMenu (double at) const;
    juce::PopupMenu buildWaveMenu (const WaveMenuCapture& captured) const;
    void handleWaveMenuResult (int id, const WaveMenuCapture& captured);
    void rowMoveDrag (int row, const juce::MouseEvent& e, bool release);
    void moveRow (int from, int to);
    void handleChannelDrag (int sourceRow, juce::Point<float> p, bool drop);
    /** True from a strip press to its release, or while a channel drag runs. */
    bool stripGestureRunning() const noexcept;
    bool toastShowing() const noexcept;
    /** Screen row whose band holds an editor point, -1 for none. */
    int rowAtPoint (juce::Point<float> p) const;

    double magnetLine = -1.0, waveCursor = 0.0;
    bool selecting = false, selectionGrabbed = false, selectionMoving = false, slipArmed = false, slipping = false;
    juce::Point<float> pressPoint;
    double pressFraction = 0.0;
    std::array<double, 2> selectionAtPress {}, trimAtPress {};
    float slipAtPress = 0.0f;
    juce::String toastText;
    juce::uint32 toastUntilMs = 0;
    float toastGainTotal = 0.0f;
    int channelDragRow = -1, channelDragTarget = -1;
    juce::Point<float> channelDragPointer;
    bool channelDragMix = false;
    std::array<double, 2> channelDragRange {};
    /** The row-order counter when the strip gesture began; a gesture whose lane
        moved meanwhile sends nothing more and drops nothing. */
    int gestureOrderSeen = 0;
    mutable std::array<int, 9> laneBars { { -1, -1, -1, -1, -1, -1, -1, -1, -1 } }; // by lane
    /** A slide or region move rebuilds the lane's audio on every step: a drag sends
        only its latest step once per timer tick, and its release sends the last. */
    struct PendingDragSend
    {
        bool due = false, region = false;
        float lo = 0.0f, hi = 0.0f, offset = 0.0f;
    } pendingDragSend;
    void flushDragSend();
    /** The selected lane's repeat flag and cut markers as last read (the strip and
        the hit test never wait for the lane lock to read them). */
    mutable bool shownRepeat = false;
    mutable std::vector<float> shownCuts;
    void readStripFacts() const;
    std::array<StripPicture, 9> stripPictures;
    /** Whether row r's strip shows the magnet line (which lies within the still part). */
    bool stripMagnetShown (int r) const;
    /** Whether row r's still part is blitted from its picture this paint: not while
        the magnet line shows, nor while the pictures are not kept. */
    bool stripStillFromPicture (int r) const;
    /** Makes row r's still picture current for the paint at scale s in `device`
        pixels and, when `overArtwork` (the artwork cache is blitted unstretched)
        and those are one to one, its opaque copy, and sets what of it this paint copies. */
    StripPicture& stripPictureNow (int r, float s, const QuorvelDevicePixels& device, bool overArtwork);
    /** Where a strip's paint area (canvas pixels) falls among `g`'s device pixels. */
    QuorvelDevicePixels stripDevicePixels (juce::Graphics& g, juce::Rectangle<int> area) const;
    /** The play position a strip draws now (-1: none). */
    double playPositionOf (int r) const;

private:
    void pushTrimUndo (int r);
    int64_t nextEditNumber();
    bool gestureLaneMoved() const noexcept;
    void paintWaveGrid (juce::Graphics& g, int r, juce::Rectangle<float> strip, double start, double vf, float t,
                        float s);
    void paintWaveFades (juce::Graphics& g, juce::Rectangle<float> strip, double start, double vf, float s);
    /** Row r's strip in canvas pixels at scale s. */
    static juce::Rectangle<float> stripBounds (int r, float s);
    static juce::Rectangle<int> stripPaintArea (juce::Rectangle<float> strip, float s);
    void paintStripStill (juce::Graphics& g, int r, const QuorvelAudioProcessor::SampleView& v,
                          juce::Rectangle<float> strip, double start, double vf, bool magnet, float s);
    void stripMouseDrag (const juce::MouseEvent& e, double f);
    bool waveKey (const juce::KeyPress& key);

private:
    /** What an ANIM line reports beyond the levels: playing, and per row the
        silenced, state and active flags. */
    struct AnimSummary
    {
        bool valid = false;
        bool playing = false;
        std::array<bool, 9> silenced {};
        std::array<int, 9> state {};
        std::array<bool, 9> active {};
    };

    // Construction steps (PluginEditor.cpp, TopBar.cpp, ChannelRows.cpp).
    void configureExportPills();
    void configureTopBar();
    void configureRows();
    void configureWaveTools();
    void configureFadeKnob (juce::Slider& knob, bool fadeIn);
    void onFadeChanged();
    void onVolumeChanged (int r);
    void onSoloClicked (int r);
    void showCategoryMenu (int r);
    void chooseSampleForRow (int r);
    void generateRow (int r);

    // Poll timer steps (PollTimer.cpp).
    void pollKnobsAndToggles();
    void pollGlow();
    void animate();
    void writeAnimLine (const std::array<QuorvelRubberHose::ChannelAnimationAnalysis, 9>& analyses, bool playing);
    void pollMasterMeter();
    void repaintRows();
    void repaintMovingArt();
    /** Repaints a design rectangle as the painting maps it (integer origin), with a pixel around it. */
    void repaintDrawn (juce::Rectangle<float> design);
    void pollHeader();
    void repaintContained (juce::Rectangle<float> design);
    void repaintPad2 (juce::Rectangle<float> design);

    // Painting (Painting.cpp).
    void paintRowFrames (juce::Graphics& g, float s);
    void paintHeader (juce::Graphics& g, float s);
    void paintWaveformStrip (juce::Graphics& g, int row, float s);

    // Overlays (Overlays.cpp); `paintMascots` is in art/MascotPainting.cpp.
    void paintDragFeedback (juce::Graphics& g, const EditorCanvas& canvas);
    /** The logo at the pulse of `beat`, from its picture for that step. */
    void paintLogo (juce::Graphics& g, juce::Rectangle<int> logoArea, float s, double beat);
    void paintLogoSprites (juce::Graphics& g, float s, double beat);
    /** Whether sprite row `row` of the logo sprites is drawn in the window's present state. */
    bool spriteShown (int row) const;
    void paintPeakPills (juce::Graphics& g, float s);
    void paintMasterMeter (juce::Graphics& g, float s, const QuorvelOverlays::MeterLook& look);

    /** The lane's view when the lane lock could be taken; else `fallback`. */
    QuorvelAudioProcessor::SampleView viewOr (int lane, const QuorvelAudioProcessor::SampleView& fallback) const;

    // The effect strip's and panel's callbacks (panels/EffectStripBinding.cpp) and
    // the mixer's bridge to the rows (mixer/MixerBinding.cpp).
    void configureEffectStrip();
    QuorvelMixer::Bridge makeMixerBridge();

    // Library, export, groove, step and waveform-edit entry points the controls
    // call (PackScope.cpp, ExportMenu.cpp, StepEditor.cpp, WaveCommands.cpp).
    void refreshLibrary();
    void showPackPicker();
    void showScopeContextMenu();
    void stepPackScope (int delta);
    void chooseExportDestination (int lane, bool midi);
    void showExportMenu (int lane);
    bool copyAudioToClipboard (int lane);
    void dragOutAudio (int lane);
    void dragOutMidi (int lane);
    void showGrooveSaveDialog();
    void showGrooveLoadDialog();
    void showPackFolderChooser();
    void openStepEditor();
    void stepHistory (int row, bool redo);
    void commitTrim (float start, float end);
    void performWaveEdit (int op);

    juce::Point<int> laidOutSize { -1, -1 };
    AnimSummary lastAnimWritten;
    double lastAnimWrittenMs = 0.0;
    double lastAnimDt = 0.0;
    QuorvelAudioProcessor::ChannelSampleInfo headerInfo; // last good facts of the header's lane
    int headerInfoLane = -1;
    int polls = 0;          // timer ticks since the window opened
    double timerStartMs = 0.0; // editor clock when the timer started, for the closing log line

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessorEditor)
};
