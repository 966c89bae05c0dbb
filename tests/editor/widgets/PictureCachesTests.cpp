// Every picture the window keeps to save paint time puts on screen what drawing
// directly puts there: each cached widget or region, in the states that change
// its drawing, painted through its pictures and with them off, at display
// scales 1, 1.5 and 2, after a translucent colour was left set in the context.

#include "support/TestWindow.h"
#include "support/WaveViewRig.h"

#include <functional>
#include <vector>

using namespace lumbrant::test;

namespace
{
/** The editor at its opening size (a canvas scale below 1, so geometry falls
    between pixels) on the test display, with loops on rows 0 and 1. */
struct PictureRig
{
    QuorvelEditorClock::ScopedManual clock;
    QuorvelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> created;
    QuorvelAudioProcessorEditor* editor = nullptr;
    std::unique_ptr<TestWindow> window;

    explicit PictureRig (int width = QuorvelAudioProcessorEditor::startWidth,
                         int height = QuorvelAudioProcessorEditor::startHeight)
    {
        installLoop (processor, 0, 2, "row zero");
        installLoop (processor, 5, 4, "row one", 0.3);
        created.reset (processor.createEditorIfNeeded());
        editor = dynamic_cast<QuorvelAudioProcessorEditor*> (created.get());
        lumbrant::snapshot::resizeAsHost (*editor, width, height);
        window = std::make_unique<TestWindow> (*editor, editor->getWidth(), editor->getHeight());
        tick (3);
    }

    ~PictureRig()
    {
        editor->setPictureCachesKept (true);
        window.reset();
        created.reset();
    }

    QuorvelAudioProcessorEditor& e() { return *editor; }
    int lane (int row) { return editor->uiToEngineLane (row); }

    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            QuorvelEditorClock::tick();
            editor->timerCallback();
        }
    }

    juce::Rectangle<int> areaOf (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); }

    /** Back to the state every case starts from: idle, no fades, trims, zoom,
        peaks or pointer, every button at rest. */
    void reset()
    {
        window->release ({ 3.0f, 3.0f });
        editor->fadeInKnob.setValue (0.0, juce::sendNotificationSync);
        editor->fadeOutKnob.setValue (0.0, juce::sendNotificationSync);
        for (const int row : { 0, 1 })
            processor.setChannelTrim (lane (row), 0.0f, 1.0f);
        for (auto& position : processor.lanePlayPositions)
            position.store (-1.0f);
        for (auto& peak : processor.lanePeaks)
            peak.store (0.0f);
        processor.beatPhase = -1.0f;
        processor.masterRmsLeft = processor.masterRmsRight = 0.0f;
        processor.masterPeakLeft = processor.masterPeakRight = 0.0f;
        editor->waveZoom = 1.0;
        editor->waveCentre = 0.5;
        for (juce::Button* b : buttons())
            b->setState (juce::Button::buttonNormal);
        editor->row (0).muteToggle.setToggleState (false, juce::dontSendNotification);
        editor->generatorMascot = {};
        tick();
        editor->reloadActiveView();
    }

    std::vector<juce::Button*> buttons()
    {
        auto& e = *editor;
        return { &e.exportAudioPill, &e.dragExportPill, &e.loadGroovePill, &e.addPacksButton,
                 &e.row (0).dragButton, &e.row (0).loadButton, &e.rowFlipButtons[0] };
    }
};

/** The editor's pixels over `area` (editor pixels, whole even numbers so that
    every scale puts its corner on a whole device pixel, as a window's is) at
    `scale` device pixels per editor pixel, painted over a translucent colour
    left set in the context, with the window's pictures kept or not. */
juce::Image paintArea (QuorvelAudioProcessorEditor& e, juce::Rectangle<int> area, float scale, bool kept)
{
    e.setPictureCachesKept (kept);
    juce::Image image (juce::Image::RGB, (int) std::ceil ((float) area.getWidth() * scale),
                       (int) std::ceil ((float) area.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (-area.getPosition()).scaled (scale));
    g.setColour (juce::Colour (0x5effffff)); // as a breathing ring or a glow leaves one
    e.paintEntireComponent (g, true);
    return image;
}

/** `area` grown to even editor pixels. */
juce::Rectangle<int> evenly (juce::Rectangle<int> area)
{
    const int x0 = area.getX() - 2 - ((area.getX() % 2) + 2) % 2, y0 = area.getY() - 2 - ((area.getY() % 2) + 2) % 2;
    const int x1 = area.getRight() + 2 + area.getRight() % 2, y1 = area.getBottom() + 2 + area.getBottom() % 2;
    return { x0, y0, x1 - x0, y1 - y0 };
}

struct Difference
{
    int pixels = 0, worst = 0;
    int beyondEdge = 0; // pixels beyond three times the tolerance
    juce::Point<int> at;
    juce::Colour through, direct;
};

Difference compare (const juce::Image& through, const juce::Image& direct, int tolerance)
{
    Difference d;
    for (int y = 0; y < through.getHeight(); ++y)
        for (int x = 0; x < through.getWidth(); ++x)
        {
            const auto a = through.getPixelAt (x, y), b = direct.getPixelAt (x, y);
            const int diff = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                         std::abs (a.getBlue() - b.getBlue()) });
            if (diff > tolerance)
                ++d.pixels;
            if (diff > 3 * tolerance)
                ++d.beyondEdge;
            if (diff > d.worst)
            {
                d.worst = diff;
                d.at = { x, y };
                d.through = a;
                d.direct = b;
            }
        }
    return d;
}

struct Case
{
    const char* name;
    std::function<juce::Rectangle<int>()> setUp; // sets the state, gives the area to compare
};

/** Every case painted through the window's pictures and with them off, at
    display scales 1, 1.5 and 2, over a translucent colour left set. */
void expectSamePixels (PictureRig& rig, const std::vector<Case>& cases)
{
    // Anti-aliasing: a path drawn at another whole-pixel offset (a picture is drawn
    // at its own origin, the window at the widget's place) is flattened with other
    // float roundings, and an edge pixel here and there comes out a few levels
    // off; drawing directly one pixel further along does the same. So a handful
    // of pixels may pass the tolerance, never by more than three times it. A
    // picture that is blurred, shifted or faded differs over hundreds of pixels.
    const int tolerance = 8, edgePixels = 8;
    for (const auto& c : cases)
    {
        rig.reset();
        const auto area = c.setUp();
        // From scale 1 up: a picture kept from a paint at one scale must not stand
        // in for another.
        for (const float scale : { 1.0f, 1.5f, 2.0f })
        {
            const auto through = paintArea (rig.e(), area, scale, true);
            const auto direct = paintArea (rig.e(), area, scale, false);
            const auto d = compare (through, direct, tolerance);
            EXPECT_TRUE (d.pixels <= edgePixels && d.beyondEdge == 0) << c.name << " at " << scale << ": " << d.pixels << " of "
                                    << through.getWidth() * through.getHeight() << " pixels differ, worst at "
                                    << d.at.toString() << ": " << d.through.toDisplayString (false) << " through the pictures, "
                                    << d.direct.toDisplayString (false) << " drawn directly";
        }
    }
}

/** The effect strip with every effect but one off: five rows show the dimmed artwork. */
juce::Rectangle<int> dimmedRow (PictureRig& rig)
{
    auto record = rig.processor.getChannelFx (rig.lane (0), 1);
    record.on = true;
    rig.processor.setChannelFx (rig.lane (0), 1, record);
    rig.e().fxStrip.refresh();
    return evenly (rig.areaOf (rig.e().fxStrip));
}

/** The lower figure a few frames into the hammer's swing and its burst. */
juce::Rectangle<int> figureMoving (PictureRig& rig)
{
    rig.e().generatorMascot.kick (1.0f);
    rig.tick (4);
    EXPECT_FALSE (rig.e().generatorMascot.atRest());
    return evenly (rig.e().designToPixels ({ 0.0f, 640.0f, 230.0f, 258.0f }));
}
} // namespace

TEST (PictureCaches, EveryKeptPictureShowsWhatDrawingDirectlyShowsAtEveryScale)
{
    PictureRig rig;
    ASSERT_TRUE (rig.window->isReady());
    auto& e = rig.e();

    const auto fades = [&rig] (double in, double out)
    {
        rig.e().fadeInKnob.setValue (in, juce::sendNotificationSync);
        rig.e().fadeOutKnob.setValue (out, juce::sendNotificationSync);
        rig.tick (2); // the breathing moves on
    };
    const auto knobs = [&e] { return evenly (e.designToPixels ({ 271.0f, 92.0f, 258.0f, 50.0f })); };
    const auto strip = [&e] (int row)
    {
        return evenly (e.designToPixels ({ 360.0f, 147.0f + 56.0f * (float) row, 856.0f, 52.0f }));
    };
    const auto pointAt = [&rig] (juce::Component& c) { return rig.areaOf (c).getCentre().toFloat(); };
    const auto buttonIn = [&rig] (juce::Button& b, juce::Button::ButtonState state)
    {
        b.setState (state);
        return evenly (rig.areaOf (b));
    };

    const std::vector<Case> cases {
        { "fade knobs at 0", [&] { return knobs(); } },
        { "fade knobs at 0.2, breathing", [&] { fades (0.2, 0.2); return knobs(); } },
        { "fade knobs at 0.49, breathing", [&] { fades (0.49, 0.49); return knobs(); } },
        { "fade knob hovered", [&] { fades (0.2, 0.0); rig.window->hover (pointAt (e.fadeInKnob)); return knobs(); } },
        { "fade knob pressed", [&] { fades (0.0, 0.3); rig.window->press (pointAt (e.fadeOutKnob)); return knobs(); } },
        { "selected strip with fades", [&] { fades (0.2, 0.3); return strip (0); } },
        { "unselected strip, playing", [&] { rig.processor.lanePlayPositions[(size_t) rig.lane (1)] = 0.4f; return strip (1); } },
        { "trimmed, zoomed and scrolled strip",
          [&]
          {
              rig.processor.setChannelTrim (rig.lane (0), 0.1f, 0.8f);
              e.waveZoom = 3.0;
              e.waveCentre = 0.4;
              rig.tick();
              e.reloadActiveView();
              return strip (0);
          } },
        { "trimmed unselected strip",
          [&]
          {
              rig.processor.setChannelTrim (rig.lane (1), 0.25f, 0.6f);
              rig.tick();
              return strip (1);
          } },
        { "logo, playing", [&] { rig.processor.beatPhase = 0.3f; return evenly (e.designToPixels ({ 0.0f, 0.0f, 262.0f, 144.0f })); } },
        { "peak pills, one clipped",
          [&]
          {
              rig.processor.lanePeaks[(size_t) rig.lane (0)] = 0.5f;
              rig.processor.lanePeaks[(size_t) rig.lane (1)] = 2.0f;
              return evenly (e.designToPixels ({ 292.0f, 178.0f, 64.0f, 80.0f }));
          } },
        { "master meter, clip light on",
          [&]
          {
              rig.processor.masterRmsLeft = rig.processor.masterRmsRight = 0.3f;
              rig.processor.masterPeakLeft = 1.2f;
              rig.tick (3);
              EXPECT_GT (e.clipHold, 0);
              return evenly (e.designToPixels ({ 1586.0f, 376.0f, 162.0f, 130.0f }));
          } },
        { "printed master dial", [&] { e.masterDial.setValue (0.3, juce::dontSendNotification); return evenly (rig.areaOf (e.masterDial)); } },
        { "export pills", [&] { return evenly (rig.areaOf (e.exportAudioPill).getUnion (rig.areaOf (e.dragExportPill))); } },
        { "export pill hovered", [&] { return buttonIn (e.exportAudioPill, juce::Button::buttonOver); } },
        { "export pill pressed", [&] { return buttonIn (e.dragExportPill, juce::Button::buttonDown); } },
        { "load groove pill hovered", [&] { return buttonIn (e.loadGroovePill, juce::Button::buttonOver); } },
        { "folder pill hovered", [&] { return buttonIn (e.addPacksButton, juce::Button::buttonOver); } },
        { "folder pill pressed", [&] { return buttonIn (e.addPacksButton, juce::Button::buttonDown); } },
        { "DRAG button hovered", [&] { return buttonIn (e.row (0).dragButton, juce::Button::buttonOver); } },
        { "DRAG button pressed", [&] { return buttonIn (e.row (0).dragButton, juce::Button::buttonDown); } },
        { "LOAD button hovered", [&] { return buttonIn (e.row (0).loadButton, juce::Button::buttonOver); } },
        { "LOAD button pressed", [&] { return buttonIn (e.row (0).loadButton, juce::Button::buttonDown); } },
        { "a row's knobs, switches and buttons",
          [&]
          {
              auto& row = e.row (0);
              row.muteToggle.setToggleState (true, juce::dontSendNotification);
              row.volumeKnob.setValue (0.6, juce::dontSendNotification);
              auto area = rig.areaOf (row.nameLabel);
              for (juce::Component* c : std::initializer_list<juce::Component*> {
                       &row.categoryButton, &row.browserButton, &row.holdToggle, &row.muteToggle, &row.soloToggle,
                       &row.volumeKnob, &row.panKnob, &row.generateButton, &row.midiButton, &row.onOffButton })
                  area = area.getUnion (rig.areaOf (*c));
              return evenly (area);
          } },
        { "UNDO, REDO and FLIP, one hovered",
          [&]
          {
              e.rowFlipButtons[0].setState (juce::Button::buttonOver);
              return evenly (rig.areaOf (e.rowUndoButtons[0]).getUnion (rig.areaOf (e.rowFlipButtons[0])));
          } },
        { "equaliser panel and curves", [&] { return evenly (rig.areaOf (e.eqPanel)); } },
        { "transient and sidechain panels",
          [&] { return evenly (rig.areaOf (e.transientPanel).getUnion (rig.areaOf (e.pumpPanel))); } },
        { "effect strip, a dimmed row", [&] { return dimmedRow (rig); } },
        { "the artwork and a figure at rest", [&] { return evenly (e.designToPixels ({ 1500.0f, 130.0f, 252.0f, 240.0f })); } },
        { "a figure in motion", [&] { return figureMoving (rig); } },
    };

    expectSamePixels (rig, cases);
}

TEST (PictureCaches, TheArtworkAtADisplayScaleIsAPictureOfItsOwnWhereverTheCanvasFalls)
{
    // A window wider than the design's shape centres the canvas at an odd
    // window pixel: at a display scale of 1.5 the artwork's corner falls
    // halfway into a device pixel.
    PictureRig rig (QuorvelAudioProcessorEditor::startWidth + 67, QuorvelAudioProcessorEditor::startHeight);
    ASSERT_TRUE (rig.window->isReady());
    auto& e = rig.e();
    ASSERT_EQ (e.stripCanvasOrigin().x % 2, 1);
    const std::vector<Case> cases {
        { "the artwork and a figure at rest", [&] { return evenly (e.designToPixels ({ 1500.0f, 130.0f, 252.0f, 240.0f })); } },
        { "a figure in motion", [&] { return figureMoving (rig); } },
        { "effect strip, a dimmed row", [&] { return dimmedRow (rig); } },
        { "a strip over the artwork", [&] { return evenly (e.designToPixels ({ 360.0f, 147.0f, 856.0f, 52.0f })); } },
    };
    expectSamePixels (rig, cases);
}
