/*
 * Turns UTF-8 text into coverage masks using the glyph bitmaps of GDI. Fonts are cached by height,
 * and glyphs by character code within each font. Width and Render take the same path, from FaceOf
 * through CodesOf to GlyphOf, so a measured width equals the width of the rendered mask. All share
 * one screen device context, held for the object's lifetime. Without a usable font, Ready reports
 * an error, Width gives 0 and Render an empty mask.
 */
#include "tools/lib/lettering.h"

#include <algorithm>

#include "platform/text/wingdi.h"

namespace hm::tools {

namespace {

// The proportional member of the gothic family reads best in short Latin
// labels; where only the fixed-pitch member is installed it stands in.
constexpr const char* kFace = "IPAPGothic";

// GetGlyphOutlineA needs a transform. Each FIXED holds the fraction first and then the whole part,
// so {0, 1} is 1.0.
constexpr MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

}  // namespace

// Left is measured from the pen and top upwards from the baseline. Advance moves the pen and may
// differ from the width of the ink.
struct Lettering::Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<std::uint8_t> coverage;  // 0..64, rows padded to four bytes
    int pitch = 0;
};

struct Lettering::Face {
    HFONT font = nullptr;
    int ascent = 0;
    std::map<unsigned int, Glyph> glyphs;
};

Lettering::Lettering() : dc_(GetDC(nullptr)) {}

Lettering::~Lettering() {
    for (auto& [height, face] : faces_)
        if (face->font) DeleteObject(face->font);
    if (dc_) ReleaseDC(nullptr, static_cast<HDC>(dc_));
}

bool Lettering::Ready(std::string& error) {
    if (dc_ && FaceOf(16)) return true;
    error = "no font for the pictures' texts: no font for Japanese is installed (the IPAGothic family, Debian's "
            "fonts-ipafont-gothic, is the one the game is set in)";
    return false;
}

Lettering::Face* Lettering::FaceOf(int height) {
    // A failed face stays in the map with a null font, so each height is tried only once.
    auto& face = faces_[height];
    if (!face) {
        face = std::make_unique<Face>();
        // A positive height asks for the height of the character cell, not of the em square, which
        // matches the mask height in Render.
        face->font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kFace);
        TEXTMETRICA metrics{};
        if (face->font && dc_ && SelectObject(static_cast<HDC>(dc_), face->font) &&
            GetTextMetricsA(static_cast<HDC>(dc_), &metrics))
            face->ascent = metrics.tmAscent;
        else if (face->font) {
            DeleteObject(face->font);
            face->font = nullptr;
        }
    }
    return face->font ? face.get() : nullptr;
}

const Lettering::Glyph& Lettering::GlyphOf(Face& face, unsigned int code) {
    // The entry is made before the outline is fetched, so a failed glyph is cached as blank and
    // not tried again. References stay valid as the map grows.
    auto [it, made] = face.glyphs.try_emplace(code);
    Glyph& g = it->second;
    if (!made) return g;
    HDC dc = static_cast<HDC>(dc_);
    // The context is shared between heights, so another face's font may still be selected.
    SelectObject(dc, face.font);
    GLYPHMETRICS metrics{};
    // Without a buffer the call returns only the size needed and the metrics; the second call
    // fetches the bitmap.
    const DWORD size = GetGlyphOutlineA(dc, code, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &kIdentity);
    if (size == GDI_ERROR) return g;
    g.advance = metrics.gmCellIncX;
    if (size == 0) return g;  // no ink: a space
    g.coverage.resize(size);
    if (GetGlyphOutlineA(dc, code, GGO_GRAY8_BITMAP, &metrics, size, g.coverage.data(), &kIdentity) != size) {
        // Width and rows are still 0 here, so Render draws nothing but still moves the pen by the
        // advance.
        g.coverage.clear();
        return g;
    }
    g.left = metrics.gmptGlyphOrigin.x;
    g.top = metrics.gmptGlyphOrigin.y;
    g.width = static_cast<int>(metrics.gmBlackBoxX);
    g.rows = static_cast<int>(metrics.gmBlackBoxY);
    g.pitch = (g.width + 3) / 4 * 4;
    return g;
}

namespace {

// The text's character codes as the GDI calls take them: a byte, or a
// Shift-JIS lead byte × 256 + its trail byte.
std::vector<unsigned int> CodesOf(std::string_view text) {
    std::string sjis;
    platform::text::ConvertCodePage(CP_UTF8, CP_SHIFT_JIS, text, sjis);
    std::vector<unsigned int> codes;
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        const auto byte = static_cast<unsigned char>(sjis[i]);
        // The trail byte is consumed here because it can have the value of an ordinary letter. The
        // bytes 82 A0 become the single code 0x82A0. A lead byte at the very end is passed on
        // alone.
        if (IsDBCSLeadByte(byte) && i + 1 < sjis.size())
            codes.push_back(byte * 256u + static_cast<unsigned char>(sjis[++i]));
        else
            codes.push_back(byte);
    }
    return codes;
}

}  // namespace

int Lettering::Width(std::string_view text, int height) {
    Face* face = FaceOf(height);
    if (!face) return 0;
    int pen = 0;
    for (unsigned int code : CodesOf(text)) pen += GlyphOf(*face, code).advance;
    return pen;
}

TextMask Lettering::Render(std::string_view text, int height) {
    TextMask mask;
    Face* face = FaceOf(height);
    if (!face) return mask;
    const std::vector<unsigned int> codes = CodesOf(text);
    // The advances are summed first because the mask's width must be known before its rows can be
    // laid out.
    for (unsigned int code : codes) mask.width += GlyphOf(*face, code).advance;
    mask.height = height;
    mask.coverage.assign(static_cast<std::size_t>(mask.width) * height, 0);
    int pen = 0;
    for (unsigned int code : codes) {
        const Glyph& g = GlyphOf(*face, code);
        for (int y = 0; y < g.rows; ++y) {
            // The ascent is the baseline's row: with ascent 14 and top 12, the glyph's first row
            // is mask row 2. Ink beyond the mask's edges is dropped.
            const int my = face->ascent - g.top + y;
            if (my < 0 || my >= height) continue;
            for (int x = 0; x < g.width; ++x) {
                const int mx = pen + g.left + x;
                if (mx < 0 || mx >= mask.width) continue;
                const int level = g.coverage[static_cast<std::size_t>(y) * g.pitch + x];
                std::uint8_t& out = mask.coverage[static_cast<std::size_t>(my) * mask.width + mx];
                // Levels of 0 to 64 are spread over 0 to 255, so 32 gives 127. Taking the larger
                // value keeps a neighbour's ink where two glyphs overlap.
                out = static_cast<std::uint8_t>(std::max<int>(out, std::min(255, level * 255 / 64)));
            }
        }
        pen += g.advance;
    }
    return mask;
}

}  // namespace hm::tools
