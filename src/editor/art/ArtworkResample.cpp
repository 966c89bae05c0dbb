#include "editor/art/ArtworkResample.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// The renderer draws a scaled image span by span: for each span it maps the
// span's ends back into the source, steps between them in 1/256 pixel and
// blends the four source pixels around each position with weights in 1/256
// (two at the picture's edges, one beyond them). On a full row of this picture
// the spans are the first pixel and the run after it up to the last pixel. A
// scale moves nothing across rows, so each column's position and weights are
// the same on every row and each row's on every column: they are worked out
// once, and an inner pixel is the sum of two horizontal blends, which are the
// same for every output row that reads the same two source rows.

namespace
{
/** The renderer's stepping between a span's two ends (1/256 pixel). */
struct Stepper
{
    int n = 0, count = 1, step = 0, modulo = 0, remainder = 0;

    void set (int n1, int n2, int steps, int offset) noexcept
    {
        count = steps;
        step = (n2 - n1) / count;
        remainder = modulo = (n2 - n1) % count;
        n = n1 + offset;
        if (modulo <= 0)
        {
            modulo += count;
            remainder += count;
            --step;
        }
        modulo -= count;
    }

    void next() noexcept
    {
        modulo += remainder;
        n += step;
        if (modulo > 0)
        {
            modulo -= count;
            ++n;
        }
    }
};

/** Source positions of a span of `count` pixels from (x, y), as the renderer
    finds them: the pixel centres mapped back, less half a source pixel. False
    when the row position changes along the span (not a plain scale). */
bool spanPositions (const juce::AffineTransform& inverse, int x, int y, int count, int* xs, int& ys)
{
    float sx = (float) x + 0.5f, sy = (float) y + 0.5f;
    auto x1 = sx, y1 = sy;
    sx += (float) count;
    inverse.transformPoints (x1, y1, sx, sy);
    Stepper across, down;
    across.set ((int) (x1 * 256.0f), (int) (sx * 256.0f), count, -128);
    down.set ((int) (y1 * 256.0f), (int) (sy * 256.0f), count, -128);
    ys = down.n;
    for (int i = 0; i < count; ++i)
    {
        if (down.n != ys)
            return false;
        xs[i] = across.n;
        across.next();
        down.next();
    }
    return true;
}

bool inside (int v, int limit) noexcept
{
    return v >= 0 && v < limit;
}

/** One pixel as the renderer's high-quality image fill makes it. */
void generalPixel (const juce::Image::BitmapData& src, int hx, int hy, juce::uint8* out) noexcept
{
    const int maxX = src.width - 1, maxY = src.height - 1;
    const int lx = hx >> 8, ly = hy >> 8;
    const uint32_t fx = (uint32_t) (hx & 255), fy = (uint32_t) (hy & 255);
    if (inside (lx, maxX) && inside (ly, maxY))
    {
        const auto* p = src.getPixelPointer (lx, ly);
        const auto* q = p + src.lineStride;
        for (int k = 0; k < 3; ++k)
        {
            uint32_t c = 256 * 128;
            c += (256 - fx) * (256 - fy) * p[k];
            c += fx * (256 - fy) * p[k + 3];
            c += fx * fy * q[k + 3];
            c += (256 - fx) * fy * q[k];
            out[k] = (juce::uint8) (c >> 16);
        }
        return;
    }
    if (inside (lx, maxX))
    {
        const auto* p = src.getPixelPointer (lx, ly < 0 ? 0 : maxY);
        for (int k = 0; k < 3; ++k)
            out[k] = (juce::uint8) ((128 + (256 - fx) * p[k] + fx * p[k + 3]) >> 8);
        return;
    }
    if (inside (ly, maxY))
    {
        const auto* p = src.getPixelPointer (lx < 0 ? 0 : maxX, ly);
        const auto* q = p + src.lineStride;
        for (int k = 0; k < 3; ++k)
            out[k] = (juce::uint8) ((128 + (256 - fy) * p[k] + fy * q[k]) >> 8);
        return;
    }
    const auto* p = src.getPixelPointer (juce::jlimit (0, maxX, lx), juce::jlimit (0, maxY, ly));
    for (int k = 0; k < 3; ++k)
        out[k] = p[k];
}

/** The blend of one source row's two pixels around each inner column, not yet
    rounded: (256 - fx) * left + fx * right, per component. */
void blendAcross (const juce::Image::BitmapData& src, int row, const std::vector<int>& xs, int from, int to,
                  std::vector<uint16_t>& out)
{
    const auto* line = src.getLinePointer (row);
    for (int c = from; c < to; ++c)
    {
        const uint32_t fx = (uint32_t) (xs[(size_t) c] & 255);
        const auto* p = line + (xs[(size_t) c] >> 8) * 3;
        for (int k = 0; k < 3; ++k)
            out[(size_t) (c * 3 + k)] = (uint16_t) ((256 - fx) * p[k] + fx * p[k + 3]);
    }
}
} // namespace

namespace QuorvelArtwork
{
juce::Image resampled (const juce::Image& source, juce::Point<int> size, juce::Colour fill)
{
    juce::Image image (juce::Image::RGB, size.x, size.y, false, juce::SoftwareImageType());
    resampleInto (source, image, fill);
    return image;
}

void resampleInto (const juce::Image& source, juce::Image& image, juce::Colour fill)
{
    const int W = image.getWidth(), H = image.getHeight();
    if (W <= 0 || H <= 0)
        return;
    const auto transform = juce::AffineTransform::scale ((float) W / (float) source.getWidth(),
                                                         (float) H / (float) source.getHeight());
    const auto byRenderer = [&] (const juce::RectangleList<int>& area)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        g.setColour (fill);
        g.fillRect (W - 1, 0, 1, H);
        g.fillRect (0, H - 1, W, 1);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (source, transform);
    };

    // Near 1:1 the renderer copies rather than resamples; tiny pictures are not
    // worth the tables; a source that is not plain RGB takes the renderer's path.
    const bool nearCopy = std::abs (transform.mat00 - 1.0f) < 0.002f && std::abs (transform.mat11 - 1.0f) < 0.002f;
    if (nearCopy || W < 3 || H < 3 || ! source.isRGB() || source.getWidth() < 2 || source.getHeight() < 2)
    {
        byRenderer (juce::RectangleList<int> (image.getBounds()));
        return;
    }

    const auto inverse = transform.inverted();
    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst (image, juce::Image::BitmapData::writeOnly);
    if (src.pixelStride != 3 || dst.pixelStride != 3)
    {
        byRenderer (juce::RectangleList<int> (image.getBounds()));
        return;
    }

    // Columns 0 .. W - 2: the first pixel is a span of its own, the rest one run;
    // each row's source row, the same for both spans.
    std::vector<int> xs ((size_t) W - 1);
    std::vector<int> ys ((size_t) H - 1);
    int firstRow = 0, runRow = 0;
    bool plain = spanPositions (inverse, 0, 0, 1, xs.data(), firstRow)
                 && spanPositions (inverse, 1, 0, W - 2, xs.data() + 1, runRow);
    for (int y = 0; plain && y < H - 1; ++y)
    {
        int column = 0;
        plain = spanPositions (inverse, 0, y, 1, &column, firstRow) && spanPositions (inverse, 1, y, 1, &column, runRow)
                && firstRow == runRow;
        ys[(size_t) y] = firstRow;
    }
    if (! plain)
    {
        byRenderer (juce::RectangleList<int> (image.getBounds()));
        return;
    }

    const int maxX = src.width - 1, maxY = src.height - 1;
    // The columns whose four source pixels lie inside the source: one run in the
    // middle (the positions only grow); the others are made the general way.
    int innerFrom = 0, innerTo = W - 1;
    while (innerFrom < W - 1 && ! inside (xs[(size_t) innerFrom] >> 8, maxX))
        ++innerFrom;
    while (innerTo > innerFrom && ! inside (xs[(size_t) innerTo - 1] >> 8, maxX))
        --innerTo;
    for (int c = innerFrom; c < innerTo; ++c)
        if (! inside (xs[(size_t) c] >> 8, maxX))
            innerTo = innerFrom;

    std::vector<uint16_t> upper ((size_t) (W - 1) * 3), lower ((size_t) (W - 1) * 3);
    int upperRow = -1, lowerRow = -1;
    for (int y = 0; y < H - 1; ++y)
    {
        const int hy = ys[(size_t) y];
        auto* out = dst.getLinePointer (y);
        const int ly = hy >> 8;
        if (! inside (ly, maxY))
        {
            for (int c = 0; c < W - 1; ++c)
                generalPixel (src, xs[(size_t) c], hy, out + c * 3);
            continue;
        }
        if (upperRow != ly && lowerRow == ly)
        {
            std::swap (upper, lower); // moved down one source row
            std::swap (upperRow, lowerRow);
        }
        if (upperRow != ly)
        {
            blendAcross (src, ly, xs, innerFrom, innerTo, upper);
            upperRow = ly;
        }
        if (lowerRow != ly + 1)
        {
            blendAcross (src, ly + 1, xs, innerFrom, innerTo, lower);
            lowerRow = ly + 1;
        }

        const uint32_t fy = (uint32_t) (hy & 255);
        const uint32_t wu = 256 - fy;
        for (int c = 0; c < innerFrom; ++c)
            generalPixel (src, xs[(size_t) c], hy, out + c * 3);
        for (int i = innerFrom * 3; i < innerTo * 3; ++i)
            out[i] = (juce::uint8) ((256 * 128 + wu * upper[(size_t) i] + fy * lower[(size_t) i]) >> 16);
        for (int c = innerTo; c < W - 1; ++c)
            generalPixel (src, xs[(size_t) c], hy, out + c * 3);
    }

    // The last column and row: the picture may cover them only in part.
    juce::RectangleList<int> edges (juce::Rectangle<int> (W - 1, 0, 1, H));
    edges.add ({ 0, H - 1, W, 1 });
    byRenderer (edges);
}
} // namespace QuorvelArtwork
