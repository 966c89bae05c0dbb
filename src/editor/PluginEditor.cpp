#include "editor/PluginEditor.h"

#include "editor/EditorClock.h"
#include "editor/art/Artwork.h"
#include "editor/art/LogoSprites.h"

// Construction and teardown of the window, and the small row helpers several
// parts share. The construction order matters: the row order is copied before
// any row is configured, the layout runs once the rows exist and again after
// the first row selection, and the timer starts only when everything is built.

QuorvelAudioProcessorEditor::QuorvelAudioProcessorEditor (QuorvelAudioProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p),
      eqPanel (p, [this] { return uiToEngineLane (selectedRow); },
               [this] { return row (selectedRow).nameLabel.getText(); }),
      transientPanel (p, [this] { return uiToEngineLane (selectedRow); },
                      [this] { return row (selectedRow).nameLabel.getText(); }),
      fxPanel (p, [this] { return uiToEngineLane (selectedRow); },
               [this] { return row (selectedRow).nameLabel.getText(); }),
      fxStrip (p),
      pumpPanel (p, [this] { return uiToEngineLane (selectedRow); },
                 [this] { return row (selectedRow).nameLabel.getText(); })
{
    fxStrip.channel = [this] { return uiToEngineLane (selectedRow); };

    rowOrder = processorRef.getRowOrder();
    rowOrderSeen = processorRef.rowOrderCounter.load();

    addChildComponent (notice);
    notice.setAlwaysOnTop (true);
    addChildComponent (updateBanner);

    configureExportPills();

    artworkImage = QuorvelArtwork::drawBackground (&mascotSprites);
    logoImage = QuorvelArtwork::drawLogo();
    for (int i = 0; i < QuorvelLogoSprites::count; ++i)
        logoSprites[(size_t) i] = QuorvelLogoSprites::draw (i);

    // Every pixel is painted (the fill, then the opaque artwork): the host's
    // wrapper then never paints beneath the window first.
    setOpaque (true);

    // The design canvas is letterboxed inside whatever size the window has.
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setSize (startWidth, startHeight);

    configureTopBar();
    configureRows();
    refreshSampleNames();
    resized();
    for (juce::Component* c : { static_cast<juce::Component*> (&tuneChannelBox), static_cast<juce::Component*> (&transposeBox),
                                static_cast<juce::Component*> (&keyModeBox), static_cast<juce::Component*> (&targetKeyBox),
                                static_cast<juce::Component*> (&tuneLockToggle) })
        c->toFront (false);

    configureWaveTools();
    selectVisualChannel (0);
    resized();

    processorRef.appendLog ("EDITOR OPENED  size " + juce::String (getWidth()) + "x" + juce::String (getHeight())
                            + "  anim=" + juce::String (characterEngine.settings.enabled ? 1 : 0));
    startTimerHz (editorTimerHz);
    timerStartMs = QuorvelEditorClock::nowMs();

    mixer = std::make_unique<QuorvelMixer> (makeMixerBridge());
    mixer->setInterceptsMouseClicks (true, true);
    addChildComponent (*mixer);
    placeOnCanvas (*mixer, mixerDesign());

    setWantsKeyboardFocus (true);
    addKeyListener (this);
    mixer->addKeyListener (this);
    for (auto* child : getChildren())
        child->addKeyListener (this);

    for (int r = 0; r < rowCount; ++r)
    {
        rowMoveListeners[(size_t) r] = std::make_unique<RowMoveListener> (*this, r);
        auto& button = row (r).categoryButton;
        button.addMouseListener (rowMoveListeners[(size_t) r].get(), false);
        button.setTooltip ("Click: choose what this channel plays. Drag: move the channel to another row");
    }

    applyRowOrder();
}

QuorvelAudioProcessorEditor::~QuorvelAudioProcessorEditor()
{
    stopTimer();
    // How many of its 30 ticks a second the window got while it was open: a
    // paint that takes longer than a frame delays the next tick, so a slow
    // window shows here as fewer ticks, from the log alone.
    const double openSeconds = (QuorvelEditorClock::nowMs() - timerStartMs) * 0.001;
    processorRef.appendLog ("EDITOR CLOSED  ticks " + juce::String (polls) + " in " + juce::String (openSeconds, 2) + " s");
    closeDialogs();
    fadeInKnob.setLookAndFeel (nullptr);
    fadeOutKnob.setLookAndFeel (nullptr);
    zoomSlider.setLookAndFeel (nullptr);
    // The listeners die before the buttons they listen to.
    for (int r = 0; r < rowCount; ++r)
        if (rowMoveListeners[(size_t) r] != nullptr)
            row (r).categoryButton.removeMouseListener (rowMoveListeners[(size_t) r].get());
}

juce::String QuorvelAudioProcessorEditor::fileTagForRow (int r) const
{
    auto tag = channels[(size_t) juce::jlimit (0, 8, r)].nameLabel.getText().toUpperCase();
    tag = tag.replace (" / ", "_").replace (" ", "_").replace ("-", "_");
    return tag.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

QuorvelAudioProcessor::SampleView QuorvelAudioProcessorEditor::viewOr (
    int lane, const QuorvelAudioProcessor::SampleView& fallback) const
{
    QuorvelAudioProcessor::SampleView view;
    return processorRef.tryGetSampleView (lane, view) ? view : fallback;
}
