#pragma once

// The still part of one waveform strip: the beat grid, the loop's outline, the
// selected strip's upper band, the trimmed-off shade and the trim handles. It is
// drawn once into a transparent image for what it is drawn from (below) and
// blitted on every paint, in the device pixels of the context it is blitted to
// (a display of scale 2 gets a picture of twice the size, made for where the
// strip falls within a device pixel), so it is as sharp as drawing directly.
// The parts that move (play position, selection, toast, fades, cut markers,
// the selected strip's frame) are drawn over it each time.
// Stroking the outline, a thousand or more short lines, is most of a strip's
// cost, so a window that only moves its play positions never strokes it.
//
// Where the artwork is blitted unstretched, one device pixel per canvas pixel,
// the picture also keeps an opaque copy: the artwork beneath the strip with
// the still part drawn over it. paint()
// then leaves the strip out of the artwork copy and copies that picture there
// instead, so those pixels are written once, by a plain copy, not by a copy and
// a blend. Only where no row outline reaches (`copied`): the outlines are
// stroked over the artwork before the strips, and must stay beneath them.
//
// Message thread only.

#include "editor/widgets/DevicePixels.h"
#include "processor/PluginProcessor.h"

#include <juce_graphics/juce_graphics.h>

struct StripPicture
{
    /** Everything the still part is drawn from. */
    struct Source
    {
        QuorvelAudioProcessor::Overview waveMin {}, waveMax {};
        bool hasAudio = false;
        float trimStart = 0.0f, trimEnd = 1.0f;
        double start = 0.0, width = 1.0; // the visible window, loop fractions
        bool selected = false;
        float scale = 0.0f;
        int bars = 0, perBeat = 0;
        QuorvelDevicePixels device; // the device pixels it is made in

        bool operator== (const Source& o) const noexcept
        {
            return hasAudio == o.hasAudio && trimStart == o.trimStart && trimEnd == o.trimEnd && start == o.start
                   && width == o.width && selected == o.selected && scale == o.scale && bars == o.bars
                   && perBeat == o.perBeat && device == o.device && waveMin == o.waveMin && waveMax == o.waveMax;
        }
    };

    /** True when the image shows `s` at `where`. */
    bool shows (const Source& s, juce::Rectangle<int> where) const noexcept
    {
        return image.isValid() && area == where && source == s;
    }

    /** True when `opaque` shows the still picture drawn last over artwork cache `made`. */
    bool opaqueOver (int made) const noexcept
    {
        return opaque.isValid() && opaqueArtwork == made && opaqueDraw == draws;
    }

    Source source;
    juce::Image image;         // ARGB in device pixels, transparent where nothing is drawn
    juce::Rectangle<int> area; // where it lies, in the canvas-translated context
    int draws = 0;             // times it was drawn (read by tests)

    juce::Image opaque;               // RGB, `area`'s artwork with `image` over it
    int opaqueArtwork = -1;           // the artwork cache it was made over (a count of caches made)
    int opaqueDraw = -1;              // the value of `draws` when it was made
    int opaqueMakes = 0;              // times it was made (read by tests)
    juce::RectangleList<int> inked;   // the lines of `area` where `image` is not fully transparent (one to one only)
    juce::RectangleList<int> copied;  // the part of `area` copied from `opaque`: where no outline reaches
    juce::RectangleList<int> blended; // the inked part of `area` outside `copied`: `image` is blended there
    bool copiedNow = false;           // this paint copies `opaque` over `copied`
};
