// A picture of 0xAARRGGBB pixels, row by row, with the few drawing steps the
// layer's own windows use (message box, child controls): filled rectangles,
// blended pixels and glyphs of a face.  Private to the text library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/win32.h"
#include "platform/text/font_face.h"

namespace platform::text {

// Holds the pixels by reference, so the vector must outlive the canvas and contain at least width
// * height entries; no drawing step resizes it. The default clip reads width and height, so it
// must stay declared after them.
struct Canvas {
    std::vector<std::uint32_t>& pixels;
    int width;
    int height;
    // Drawing outside it changes nothing.
    RECT clip{0, 0, width, height};

    // The right and bottom edges are exclusive. Colour is stored as given, alpha byte included,
    // with no blending. An empty or inverted rectangle draws nothing.
    void Fill(int x0, int y0, int x1, int y1, std::uint32_t colour) {
        x0 = std::max<int>({x0, 0, clip.left});
        y0 = std::max<int>({y0, 0, clip.top});
        x1 = std::min<int>({x1, width, clip.right});
        y1 = std::min<int>({y1, height, clip.bottom});
        for (int y = y0; y < y1; ++y)
            std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + x0, std::max(0, x1 - x0), colour);
    }
    // Alpha must not exceed 255, since only values of 0 or less are rejected. The result is always
    // opaque.
    void Blend(int x, int y, std::uint32_t colour, int alpha) {
        if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
        if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) return;
        std::uint32_t& p = pixels[static_cast<std::size_t>(y) * width + x];
        std::uint32_t out = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = (p >> shift) & 0xFF;
            const int s = (colour >> shift) & 0xFF;
            // Adding 127 rounds the division to nearest: s = 0 over d = 225 at alpha 128 gives
            // (28575 + 127) / 255 = 112.
            out |= static_cast<std::uint32_t>((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
        }
        p = out;
    }
    void Glyph(const Font& font, char32_t c, int penX, int baseline, std::uint32_t colour) {
        GlyphImage glyph;
        if (!font.Render(c, GlyphStyle::Grey, glyph)) return;
        // The coverage serves as alpha. Glyph.top counts upwards from the baseline, hence the
        // subtraction.
        for (int y = 0; y < glyph.rows; ++y)
            for (int x = 0; x < glyph.width; ++x)
                Blend(penX + glyph.left + x, baseline - glyph.top + y, colour,
                      glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x]);
    }
    void Text(const Font& font, const TextLayout& layout, int left, int top, std::uint32_t colour) {
        const int lineHeight = font.Metrics().height;
        for (const PlacedChar& p : layout.chars)
            Glyph(font, p.character, left + p.x, top + p.line * lineHeight + font.Metrics().ascent, colour);
    }
    // The centre pixel counts, so radius 6 spans 13 pixels.
    void Disc(int cx, int cy, int radius, std::uint32_t colour) {
        for (int y = -radius; y <= radius; ++y)
            for (int x = -radius; x <= radius; ++x)
                if (x * x + y * y <= radius * radius) Blend(cx + x, cy + y, colour, 255);
    }
};

}  // namespace platform::text
