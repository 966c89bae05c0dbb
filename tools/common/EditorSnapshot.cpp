/*
 * Opens the plug-in editor in a real window, plays audio through its processor in steps of 1/30 s
 * and renders the component tree to a PNG. writeEditorPng drives the rest: it opens an
 * EditorWindow, resizes it, applies the row and panel choice, alternates GroovePlayer::playFrame
 * with EditorWindow::tick, then pictures the editor or a dialog. Frame timers, the update
 * configuration and the picture cache switch outlast a single call, so scope objects change them
 * and put them back. Clicks travel through the window's peer, so the window has to be open before
 * openShown is used.
 */
#include "common/EditorSnapshot.h"

#include "common/ControlList.h"
#include "editor/EditorClock.h"
#include "library/FileReplace.h"

#include <cmath>
#include <ostream>

namespace lumbrant::snapshot
{
const juce::StringArray& showNames()
{
    static const juce::StringArray names { "eq", "sidechain", "transient", "fx:0", "fx:1", "fx:2", "fx:3",
                                           "fx:4", "fx:5", "mixer", "packs", "steps" };
    return names;
}

namespace
{
// The effect panels that are always shown: --show names only the rectangle they take.
juce::Component* alwaysShownPanel (QuorvelAudioProcessorEditor& editor, const juce::String& name)
{
    if (name == "eq")
        return &editor.eqPanel;
    if (name == "sidechain")
        return &editor.pumpPanel;
    if (name == "transient")
        return &editor.transientPanel;
    return nullptr;
}
} // namespace

// Null is no failure here: "packs", "steps" and an empty name all give it, and showDialog deals
// with the two dialogs later, once the groove has played.
juce::Component* openShown (QuorvelAudioProcessorEditor& editor, const juce::String& show)
{
    if (show == "mixer")
    {
        // This toggles rather than opens, so it counts on the mixer being hidden at the call.
        editor.toggleMixer();
        return editor.mixer.get();
    }
    if (show.startsWith ("fx:"))
    {
        // A click on the row's switch when the effect is off (it switches on and
        // opens its panel), else on the row's right part.
        const int effect = show.fromFirstOccurrenceOf (":", false, false).getIntValue();
        auto& strip = editor.fxStrip;
        // The selection is a screen row while the effect state is looked up by engine lane, so the
        // row is translated first.
        const int lane = editor.uiToEngineLane (editor.getSelectedRow());
        const bool on = editor.processorRef.getChannelFx (lane, effect).on;
        const auto row = strip.rowBounds (effect);
        // 26 and 150 are positions on a strip 200 wide, scaled to the real width: on a strip of
        // 400 pixels an effect that is off is clicked at x 52, one that is on at x 300. The
        // multiplication comes first because 150 / 200 in integers would be 0.
        const int x = on ? strip.getWidth() * 150 / 200 : strip.getWidth() * 26 / 200;
        clickThroughPeer (strip, { x, row.getCentreY() });
        return &editor.fxPanel;
    }
    return alwaysShownPanel (editor, show);
}

void clickThroughPeer (juce::Component& component, juce::Point<int> at, juce::ModifierKeys modifiers)
{
    // A component that is not in a window has no peer, and the click is then dropped silently.
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return;
    const auto global = component.localPointToGlobal (at);
    const auto inPeer = peer->globalToLocal (global.toFloat());
    const auto time = juce::Time::currentTimeMillis();
    // The desktop's pointer moves too, so code that asks for the mouse position during the click
    // gets the same point as the event.
    juce::Desktop::setMousePosition (global);
    // Three events make one click: a move without the button, the press, and the release. The
    // caller's modifiers are held through all of them.
    for (const auto mods : { modifiers, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier), modifiers })
    {
        // Handlers may read this global instead of the event's own modifiers, so it is updated
        // before each event is delivered.
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }
    // Without the reset, a modifier passed for this click would still look held to later code.
    juce::ModifierKeys::currentModifiers = {};
}

juce::String displayProblem()
{
    if (! juce::Desktop::getInstance().isHeadless())
        return {};
    return "no X display to open the editor on (DISPLAY is \"" + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {})
         + "\"); run it under a virtual display: xvfb-run -a lumbrant-render ...";
}

bool showOnDesktop (juce::Component& component, int timeoutMs)
{
    // This creates the peer that the focus loop below needs, so it comes before getPeer().
    component.addToDesktop (0);
    component.setVisible (true);
    component.toFront (true);

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    auto* peer = component.getPeer();
    // Being visible is not enough: the loop goes on until the window also has the keyboard focus.
    // A missing peer skips the loop and makes the result false.
    while (peer != nullptr && ! (component.isShowing() && peer->isFocused()))
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        // The window takes the focus only once the display has mapped it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        peer->grabFocus();
    }
    return peer != nullptr;
}

void resizeAsHost (juce::AudioProcessorEditor& editor, int width, int height)
{
    auto bounds = editor.getBounds().withSize (width, height);
    // The last four flags name the edges being dragged: top and left no, bottom and right yes, as
    // when a user pulls the lower right corner. checkBounds may alter the bounds, so the final
    // size can differ from the one asked for.
    if (auto* constrainer = editor.getConstrainer())
        constrainer->checkBounds (bounds, editor.getBounds(), {}, false, false, true, true);
    editor.setSize (bounds.getWidth(), bounds.getHeight());
}

juce::Image snapshot (juce::Component& component, float scale)
{
    // One uniform scale, as a display's peer paints with: the framework's own
    // snapshot scales each axis by its rounded size, which differ by a fraction.
    const int w = (int) std::ceil ((float) component.getWidth() * scale);
    // Rounding up keeps a partly covered last row: a height of 787 at scale 1.5 is 1180.5, which
    // gives 1181 rows.
    const int h = (int) std::ceil ((float) component.getHeight() * scale);
    // The empty image returned here is invalid, and writePng turns that into an error text.
    if (w <= 0 || h <= 0)
        return {};
    // An opaque component covers its whole area and needs no alpha channel; for others the cleared
    // ARGB image stays transparent wherever nothing is drawn.
    juce::Image image (component.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    if (scale != 1.0f)
        g.addTransform (juce::AffineTransform::scale (scale));
    // The true ignores the component's own alpha level, so a faded component is still drawn at
    // full strength.
    component.paintEntireComponent (g, true);
    return image;
}

juce::String writePng (const juce::Image& image, const juce::File& file)
{
    if (! image.isValid())
        return "there is nothing to draw at this size";
    // The picture is encoded in memory first, so an encoder failure leaves an existing file
    // untouched.
    juce::MemoryOutputStream bytes;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, bytes))
        return "the PNG encoder failed";
    juce::String failure;
    if (! QuorvelFiles::replaceWithBytes (file, bytes.getData(), bytes.getDataSize(), &failure))
        return failure;
    return {};
}

GroovePlayer::GroovePlayer (juce::AudioProcessor& processorIn, double bpm, double sampleRateIn, int blockSizeIn)
    : processor (processorIn), transport (bpm, sampleRateIn), sampleRate (sampleRateIn), blockSize (blockSizeIn)
{
    // The processor keeps a plain pointer to this object's transport, so the player must not
    // outlive the processor, and its destructor has to take the pointer back.
    processor.setPlayHead (&transport);
}

GroovePlayer::~GroovePlayer()
{
    // Members are destroyed after this body, so the processor lets go of the transport while it
    // still exists.
    processor.setPlayHead (nullptr);
}

void GroovePlayer::playFrame()
{
    ++ticksPlayed;
    // The end position comes from the total tick count, not from adding a rounded length each
    // time. At 11025 Hz a frame is 367.5 samples: the first call plays up to 368, the second up to
    // 735, so they take 368 and 367 samples and the error never grows.
    const auto until = (juce::int64) std::llround ((double) ticksPlayed * sampleRate / 30.0);
    const int frames = (int) (until - framesPlayed);
    playBlocks (processor, transport, nullptr, frames, blockSize);
    framesPlayed = until;
}

namespace
{
/** Stops the window's frame timers for its lifetime, then starts again the
    editor's and those of the graph and mixer that are visible (they run
    exactly while visible). */
class HeldFrameTimers
{
public:
    // The interval is read before the body stops the timer, since a stopped timer reports 0. That
    // 0 also tells the destructor to leave an editor timer alone that was not running.
    explicit HeldFrameTimers (QuorvelAudioProcessorEditor& e) : editor (e), editorInterval (e.getTimerInterval())
    {
        editor.stopTimer();
        editor.fxPanel.compGraph.stopTimer();
        if (editor.mixer != nullptr)
            editor.mixer->stopTimer();
    }

    ~HeldFrameTimers()
    {
        if (editorInterval > 0)
            editor.startTimer (editorInterval);
        restart (editor.fxPanel.compGraph, QuorvelCompGraph::sampleHz);
        // The mixer is looked up again because it may have been created while the timers were
        // held.
        if (editor.mixer != nullptr)
            restart (*editor.mixer, QuorvelMixer::meterHz);
    }

private:
    template <typename TimedComponent>
    static void restart (TimedComponent& component, int hz)
    {
        // Visibility is tested now rather than remembered, so a component shown or hidden during
        // the hold ends in the right state.
        if (component.isVisible())
            component.startTimerHz (hz);
        else
            component.stopTimer();
    }

    QuorvelAudioProcessorEditor& editor;
    const int editorInterval;
};
} // namespace

EditorWindow::EditorWindow (QuorvelAudioProcessor& processor, int timeoutMs)
{
    auto* created = processor.createEditorIfNeeded();
    editorComponent.reset (dynamic_cast<QuorvelAudioProcessorEditor*> (created));
    if (editorComponent == nullptr)
    {
        // When the cast fails, the unique_ptr owns nothing, so the editor of another type is freed
        // here. Deleting null is harmless if none was created.
        delete created;
        return;
    }
    // Waiting for the display runs the message loop: the frame timers wait too.
    const HeldFrameTimers held (*editorComponent);
    // On a timeout the editor stays owned and only isOpen() reports the failure, so callers check
    // it before using the window.
    open = showOnDesktop (*editorComponent, timeoutMs);
}

EditorWindow::~EditorWindow()
{
    if (editorComponent != nullptr && editorComponent->isOnDesktop())
        editorComponent->removeFromDesktop();
    editorComponent.reset();
}

void EditorWindow::pump (int ms)
{
    // The editor must exist: this dereferences it without a check, as tick() does.
    const HeldFrameTimers held (*editorComponent);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

void EditorWindow::tick()
{
    // The clock steps first, so the callbacks below already see the new frame's time.
    QuorvelEditorClock::tick();
    editorComponent->timerCallback();
    // The compressor graph's and the mixer's own timers, once per frame while they run.
    auto& graph = editorComponent->fxPanel.compGraph;
    // A timer can count as running although no message loop delivers its callbacks; the flag
    // therefore tells whether the graph wants frames.
    if (graph.isTimerRunning())
        graph.timerCallback();
    if (auto* mixer = editorComponent->mixer.get(); mixer != nullptr && mixer->isTimerRunning())
        mixer->timerCallback();
}

namespace
{
/** While it lives, the window's update check (if a document is given) reads
    that document at once instead of asking a server. */
class UpdateAnswer
{
public:
    explicit UpdateAnswer (const juce::File& document) : saved (LumbrantUpdate::config())
    {
        // With no document the configuration stays as it was, and the destructor merely writes
        // back the same values.
        if (document == juce::File())
            return;
        auto& config = LumbrantUpdate::config();
        config.updateUrl = "https://update.invalid/";
        config.waitMs = 0;
        // The text is read once and captured by value, so each fetch gets its own copy and later
        // changes to the file have no effect.
        config.makeFetch = [text = document.loadFileAsString()]
        {
            struct FileFetch : LumbrantUpdate::Fetch
            {
                explicit FileFetch (juce::String t) : body (std::move (t)) {}
                bool get (const juce::URL&, juce::String& out, const std::function<bool()>&) override
                {
                    out = body;
                    return body.length() <= maxBytes;
                }
                void cancel() override {}
                juce::String body;
            };
            return std::make_unique<FileFetch> (text);
        };
    }
    ~UpdateAnswer() { LumbrantUpdate::config() = saved; }

    /** Waits for the check to finish, then runs the banner's timer once. */
    void show (QuorvelAudioProcessorEditor& editor) const
    {
        const auto& checker = editor.updateBanner.getChecker();
        if (checker == nullptr)
            return;
        // The wait ends after five seconds even if the thread is still busy. It sleeps instead of
        // running the message loop, which would let the window's timers fire and change the frame.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 5000.0;
        while (checker->hasThread() && juce::Time::getMillisecondCounterHiRes() < deadline)
            juce::Thread::sleep (2);
        editor.updateBanner.timerCallback();
    }

private:
    LumbrantUpdate::Config saved;
};

/** The component the picture shows: the editor, or the dialog --show opens. */
juce::Component* showDialog (QuorvelAudioProcessorEditor& editor, const juce::String& name)
{
    if (name == "packs")
    {
        // The button's handler is called directly, with no mouse event, so this does not depend on
        // where the button lies.
        editor.packScopeBox.onClick();
        return editor.packPicker.get();
    }
    if (name == "steps")
    {
        editor.editStepsButton.onClick();
        auto* dialog = editor.stepDialog.getComponent();
        // The content is pictured without the frame of the dialog window around it.
        return dialog != nullptr ? dialog->getContentComponent() : nullptr;
    }
    return &editor;
}
} // namespace

int writeEditorPng (QuorvelAudioProcessor& processor, const Request& request, double bpm, double sampleRate,
                    int blockSize, const juce::File& file, const juce::String& shownName, std::ostream& out,
                    std::ostream& err)
{
    auto fail = [&err] (const juce::String& message)
    {
        err << "lumbrant-render: " << message << std::endl;
        return 1;
    };

    if (const auto problem = displayProblem(); problem.isNotEmpty())
        return fail (problem);

    const QuorvelEditorClock::ScopedManual clock;
    // Declared before the window so that the answer is in place when the editor is created. Locals
    // are destroyed in reverse order, so the old configuration returns only after the window is
    // gone.
    const UpdateAnswer updateAnswer (request.updateDocument);
    EditorWindow window (processor);
    if (! window.isOpen())
        return fail ("the editor window did not open on the X display");
    // The switch is process-wide: the next window finds the pictures kept again.
    struct PictureCachesFor
    {
        PictureCachesFor (QuorvelAudioProcessorEditor& e, bool keep) : editor (e) { editor.setPictureCachesKept (keep); }
        ~PictureCachesFor() { editor.setPictureCachesKept (true); }
        QuorvelAudioProcessorEditor& editor;
    } const pictureCaches (window.editor(), request.pictureCaches);
    // The resize comes before openShown, whose click position is worked out from the strip's
    // current width.
    resizeAsHost (window.editor(), request.width, request.height);
    if (request.selectRow >= 0)
        window.editor().selectVisualChannel (request.selectRow);
    auto* shown = openShown (window.editor(), request.show);

    {
        // The inner scope ends the player before the picture is taken, which detaches its
        // transport from the processor.
        GroovePlayer player (processor, bpm, sampleRate, blockSize);
        for (int i = 0; i < request.ticks; ++i)
        {
            // Audio goes first, so the tick draws the state this frame's samples produced.
            player.playFrame();
            window.tick();
        }
    }

    updateAnswer.show (window.editor());
    // A dialog opens after the groove has played and is pictured alone; a panel
    // or the mixer is pictured in the window and named by its rectangle there.
    auto* pictured = showDialog (window.editor(), request.show);
    if (pictured == nullptr)
        return fail ("the " + request.show + " dialog did not open");
    const auto image = snapshot (*pictured, request.scale);
    if (const auto problem = writePng (image, file); problem.isNotEmpty())
        return fail (problem);
    if (shown != nullptr)
    {
        // The rectangle grows to whole image pixels: x from 101 to 201 at scale 1.5 is 151.5 to
        // 301.5, reported as x 151 and width 151.
        const auto r = (window.editor().getLocalArea (shown, shown->getLocalBounds()).toFloat() * request.scale)
                           .getSmallestIntegerContainer();
        // The effect number is cut off, so "fx:2" is printed as "fx".
        out << "panel " << request.show.upToFirstOccurrenceOf (":", false, false) << ": " << r.getX() << " " << r.getY()
            << " " << r.getWidth() << " " << r.getHeight() << std::endl;
    }
    if (request.listControls)
    {
        // The captions report what was painted: a dialog's picture left the window unpainted.
        if (pictured != &window.editor())
            snapshot (window.editor());
        printControls (listControls (window.editor()), out);
    }
    out << "editor png: " << shownName << " " << image.getWidth() << "x" << image.getHeight() << std::endl;
    return 0;
}
} // namespace lumbrant::snapshot
