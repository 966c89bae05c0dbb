#include "editor/PluginEditor.h"
#include "editor/art/MascotArt.h"

// What lies beneath the child widgets: a dark fill, the artwork scaled to the
// canvas, the mascots, a glow and outline per row, the waveform strips and the
// header describing the active channel. The artwork is resampled once per
// canvas size into `artworkCache`, so a paint only blits it.

const std::array<juce::uint32, 9> QuorvelAudioProcessorEditor::laneRgb {
    { 0xffff4d02, 0xff00b4db, 0xfffeb300, 0xfffe5d02, 0xffaa5aec, 0xff51de1e, 0xff00c5e9, 0xfffeb401, 0xfffb2b8c }
};

const std::array<juce::uint32, 10> QuorvelAudioProcessorEditor::mixRgb {
    { 0xffff4d02, 0xff00b4db, 0xfffeb300, 0xfffe5d02, 0xffaa5aec, 0xff51de1e, 0xff00c5e9, 0xfffeb401, 0xfffb2b8c,
      0xfff3ead8 }
};

void QuorvelAudioProcessorEditor::rebuildArtworkCache()
{
    if (! artworkImage.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto size = EditorCanvas (getWidth(), getHeight()).artworkSize();
    artworkCache = artworkImage.rescaled (size.x, size.y, juce::Graphics::highResamplingQuality);
    QuorvelMascotArt::composeResampledAtRest (artworkCache, mascotSprites);
    dimmedArtwork = artworkCache.createCopy();
    dimmedArtwork.desaturate();
    juce::Graphics g (dimmedArtwork);
    g.fillAll (juce::Colour (0x8c0c0714));
}

void QuorvelAudioProcessorEditor::paint (juce::Graphics& g)
{
    const EditorCanvas canvas (getWidth(), getHeight());
    const float s = canvas.scale;
    const auto size = canvas.artworkSize();
    // The layout never runs here: until the timer lays the new size out, the old
    // cache is stretched over the canvas.
    const bool laidOut = getWidth() == laidOutSize.x && getHeight() == laidOutSize.y;
    if (laidOut && artworkCache.isValid()
        && (artworkCache.getWidth() != size.x || artworkCache.getHeight() != size.y))
        rebuildArtworkCache();

    g.fillAll (juce::Colour (0xff0d0b08));
    const auto origin = canvas.integerOrigin();
    g.setOrigin (origin);

    const juce::Rectangle<float> canvasArea (0.0f, 0.0f, EditorCanvas::designWidth * s, EditorCanvas::designHeight * s);
    if (artworkCache.isValid() && artworkCache.getWidth() == size.x && artworkCache.getHeight() == size.y)
        g.drawImageAt (artworkCache, 0, 0);
    else if (artworkCache.isValid())
        g.drawImage (artworkCache, canvasArea, juce::RectanglePlacement::stretchToFit);
    else if (artworkImage.isValid())
        g.drawImage (artworkImage, canvasArea, juce::RectanglePlacement::stretchToFit);

    paintMascots (g);
    paintRowFrames (g, s);
    for (int r = 0; r < rowCount; ++r)
        paintWaveformStrip (g, r, s);
    paintHeader (g, s);
}

void QuorvelAudioProcessorEditor::paintRowFrames (juce::Graphics& g, float s)
{
    for (int r = 0; r < rowCount; ++r)
    {
        const float y = EditorCanvas::rowTop (r);
        const float glow = rowGlow[(size_t) r];
        if (glow >= 0.015f)
        {
            const float pulse = 0.5f + 0.5f * std::sin ((float) r + glowPhase);
            g.setColour (juce::Colour (laneRgb[(size_t) r]).brighter (0.3f).withAlpha (0.1f + 0.3f * glow + 0.06f * pulse));
            g.drawRoundedRectangle (juce::Rectangle<float> (10.5f, y - 1.5f, 1511.0f, 57.0f) * s, 8.0f * s,
                                    2.0f + 2.5f * glow);
        }
        const auto frame = juce::Rectangle<float> (10.0f, y - 2.0f, 1512.0f, 58.0f) * s;
        if (r != selectedRow && linkedRows[(size_t) r])
        {
            g.setColour (juce::Colour (0xff7df3ff).withAlpha (0.9f));
            g.drawRoundedRectangle (frame, 8.0f * s, std::max (2.4f * s, 2.0f));
        }
        if (r == selectedRow)
        {
            g.setColour (juce::Colour (0xfffff3c4).withAlpha (0.95f));
            g.drawRoundedRectangle (frame, 8.0f * s, std::max (2.6f * s, 2.0f));
        }
    }
}

void QuorvelAudioProcessorEditor::paintHeader (juce::Graphics& g, float s)
{
    const int r = juce::jlimit (0, 8, selectedRow);
    const int lane = uiToEngineLane (r);
    QuorvelAudioProcessor::ChannelSampleInfo info;
    if (processorRef.tryGetChannelSampleInfo (lane, info))
    {
        headerInfo = info;
        headerInfoLane = lane;
    }
    else if (headerInfoLane == lane)
    {
        info = headerInfo; // the lock is busy: keep the facts shown last
    }

    juce::String sample = activeView.name;
    if (sample.isEmpty())
        sample = processorRef.getLoadedSampleName (lane);
    if (sample.isEmpty())
        sample = "NO SAMPLE LOADED";
    const bool loop = info.hasSample && info.isLoop;
    const auto key = processorRef.getChannelDetectedKeyText (lane);
    const juce::String values[] = {
        row (r).nameLabel.getText(),
        sample,
        loop && info.bars > 0 ? juce::String (info.bars) : juce::String ("-"),
        loop && info.fileBpm > 0.0
            ? juce::String (info.fileBpm, 1) + "  >  " + juce::String (processorRef.hostBpm.load(), 1)
            : juce::String ("-"),
        info.hasSample ? juce::String (info.seconds, 2) + " s" : juce::String ("-"),
        key.isNotEmpty() ? key : juce::String ("-"),
    };
    static const char* const labels[] = { "ACTIVE CHANNEL", "SAMPLE", "BARS", "FILE BPM", "LENGTH", "KEY" };
    static const float xs[] = { 282, 372, 610, 658, 786, 856 };
    static const float ws[] = { 84, 232, 44, 124, 66, 66 };

    const juce::Font labelFont (std::max (9.0f * s, 7.0f), juce::Font::bold);
    const juce::Font valueFont (std::max (12.5f * s, 9.0f), juce::Font::bold);
    for (int i = 0; i < 6; ++i)
    {
        g.setColour (juce::Colour (0xffa890d8));
        g.setFont (labelFont);
        g.drawText (labels[i], juce::Rectangle<float> (xs[i], 13.0f, ws[i], 12.0f) * s,
                    juce::Justification::centredLeft, false);
        g.setColour (i == 0 ? juce::Colour (laneRgb[(size_t) r]).darker (0.25f) : juce::Colour (0xfff0e8ff));
        g.setFont (valueFont);
        g.drawFittedText (values[i], (juce::Rectangle<float> (xs[i], 26.0f, ws[i], 22.0f) * s).toNearestInt(),
                          juce::Justification::centredLeft, 1);
    }
}
