// Device contexts, fonts, text metrics and glyph bitmaps.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/faults.h"
#include "platform/text/font_face.h"
#include "platform/text/wingdi.h"

namespace {

using platform::text::Font;

// Shared by the registry, by the contexts that have it selected and by pointers handed out from
// FontOfHandle. The face is freed when the last of them lets go, which can be well after its
// handle was deleted.
struct GdiFont {
    std::unique_ptr<Font> font;  // null: the stock font without a face
    bool stock = false;
};

// The handle is stored beside the pointer because the font may be deleted while selected.
// SelectObject can then still answer the old number, even though the registry no longer knows it.
struct DeviceContext {
    std::shared_ptr<GdiFont> selected;
    std::uintptr_t selectedHandle = 0;
};

// Handles are numbers looked up here, never pointers to the objects.
struct Registry {
    // Guards every field below. NewHandle and StockFont don't lock, so the caller must already
    // hold the mutex, and since it isn't recursive they must not take it again.
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<GdiFont>> fonts;
    std::map<std::uintptr_t, DeviceContext> contexts;
    std::uintptr_t nextHandle = 0x1000;
    std::uintptr_t stockFont = 0;

    // Starting from 0x1000 the first handle is 0x1004, then 0x1008 and so on. Fonts and contexts
    // draw from the same counter, so a number never names one of each, and a deleted handle isn't
    // given out again to some newer object.
    std::uintptr_t NewHandle() {
        nextHandle += 4;
        return nextHandle;
    }
    // The font a new context starts with; made on first use.
    std::uintptr_t StockFont() {
        // The entry is stored even when Open gives null. Contexts can then still be made, but
        // metrics and glyph calls on them fail until another font is selected, and opening isn't
        // tried again because stockFont is now set.
        if (!stockFont) {
            auto font = std::make_shared<GdiFont>();
            font->font = Font::Open("", 16, 0);
            font->stock = true;
            stockFont = NewHandle();
            fonts.emplace(stockFont, std::move(font));
        }
        return stockFont;
    }
};

// Never destroyed, so calls made from other objects' destructors at exit still find a valid
// registry. Initialising the local static is thread-safe in itself.
Registry& TheRegistry() {
    static Registry* registry = new Registry;  // lives until the process ends
    return *registry;
}

std::uintptr_t Key(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// The font selected into a context, or null.
std::shared_ptr<GdiFont> SelectedFont(HDC dc) {
    // The lock covers only the lookup. The returned copy keeps the font alive, so the caller can
    // measure or render without the lock while another thread deletes or replaces the font.
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.contexts.find(Key(dc));
    if (it == r.contexts.end()) return nullptr;
    return it->second.selected;
}

bool IsIdentity(const MAT2& m) {
    // A FIXED is value plus fract / 65536, so 1.0 is value 1 with fract 0. The comparison is
    // exact: value 0 with fract 0xFFFF is refused.
    return m.eM11.value == 1 && m.eM11.fract == 0 && m.eM12.value == 0 && m.eM12.fract == 0 &&
           m.eM21.value == 0 && m.eM21.fract == 0 && m.eM22.value == 1 && m.eM22.fract == 0;
}

short ClampShort(int v) { return static_cast<short>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

HDC GetDC(HWND) {
    if (platform::faults::Take<"GetDC">()) return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // StockFont must run first: it puts the entry into the map, and DeleteObject never removes it,
    // so the indexing below finds a font instead of inserting an empty pointer.
    const std::uintptr_t stock = r.StockFont();
    const std::uintptr_t handle = r.NewHandle();
    r.contexts.emplace(handle, DeviceContext{r.fonts[stock], stock});
    return reinterpret_cast<HDC>(handle);
}

int ReleaseDC(HWND, HDC dc) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.contexts.erase(Key(dc)) ? 1 : 0;
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
    if (platform::faults::Take<"CreateFontIndirectA">() || !logFont) return nullptr;
    // strnlen stops at the end of the array, so a name that fills all 32 bytes without a
    // terminator is still read within bounds.
    const std::string_view face(logFont->lfFaceName, strnlen(logFont->lfFaceName, LF_FACESIZE));
    auto font = std::make_shared<GdiFont>();
    // Opened before the lock is taken, so loading a face doesn't hold up other threads' lookups,
    // and a failure returns before any handle is used up.
    font->font = Font::Open(face, logFont->lfHeight, logFont->lfWidth);
    if (!font->font) return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const std::uintptr_t handle = r.NewHandle();
    r.fonts.emplace(handle, std::move(font));
    return reinterpret_cast<HFONT>(handle);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // At most 31 bytes are copied into the zeroed array, so the last byte stays the terminator. A
    // null name leaves the face name empty.
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto context = r.contexts.find(Key(dc));
    auto font = r.fonts.find(Key(object));
    // Both handles are checked before anything changes, so a failed call leaves the context's
    // selection as it was.
    if (context == r.contexts.end() || font == r.fonts.end()) return nullptr;
    const std::uintptr_t previous = context->second.selectedHandle;
    context->second.selected = font->second;
    context->second.selectedHandle = font->first;
    return reinterpret_cast<HGDIOBJ>(previous);
}

BOOL DeleteObject(HGDIOBJ object) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.fonts.find(Key(object));
    if (it == r.fonts.end()) return FALSE;
    // Deleting the stock font reports success but keeps it, because later GetDC calls still hand
    // it out.
    if (!it->second->stock) r.fonts.erase(it);  // contexts keep what they hold selected
    return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
    if (platform::faults::Take<"GetTextMetricsA">() || !metrics) return FALSE;
    auto font = SelectedFont(dc);
    if (!font || !font->font) return FALSE;
    const platform::text::FontMetrics& m = font->font->Metrics();
    *metrics = TEXTMETRICA{};
    metrics->tmHeight = m.height;
    metrics->tmAscent = m.ascent;
    metrics->tmDescent = m.descent;
    metrics->tmInternalLeading = m.internalLeading;
    metrics->tmAveCharWidth = m.aveCharWidth;
    metrics->tmMaxCharWidth = m.maxCharWidth;
    metrics->tmWeight = FW_NORMAL;
    metrics->tmDigitizedAspectX = 96;
    metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFC;
    metrics->tmDefaultChar = 0x20;
    metrics->tmBreakChar = 0x20;
    metrics->tmPitchAndFamily = FF_MODERN | 0x06;  // vector, TrueType
    metrics->tmCharSet = SHIFTJIS_CHARSET;
    return TRUE;
}

DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                       LPVOID buffer, const MAT2* transform) {
    if (auto armed = platform::faults::Take<"GetGlyphOutlineA">()) return static_cast<DWORD>(*armed);
    if (!metrics || !transform || !IsIdentity(*transform)) return GDI_ERROR;
    int levels = 0;  // grey levels - 1; 0 for one bit a pixel
    switch (format) {
        case GGO_METRICS:
        case GGO_BITMAP: break;
        case GGO_GRAY2_BITMAP: levels = 4; break;
        case GGO_GRAY4_BITMAP: levels = 16; break;
        case GGO_GRAY8_BITMAP: levels = 64; break;
        default: return GDI_ERROR;
    }
    auto font = SelectedFont(dc);
    if (!font || !font->font) return GDI_ERROR;

    // A code without a mapping isn't an error here: it goes on as kNoCharacter and gets the
    // missing glyph's advance.
    const char32_t code = platform::text::Cp932CodeToUnicode(character).value_or(Font::kNoCharacter);
    platform::text::GlyphImage glyph;
    // GGO_METRICS takes the grey path, so the box it reports is that of the grey rendering, not of
    // the mono one.
    const auto style = format == GGO_BITMAP ? platform::text::GlyphStyle::Mono : platform::text::GlyphStyle::Grey;
    if (!font->font->Render(code, style, glyph)) return GDI_ERROR;

    const bool ink = glyph.width > 0 && glyph.rows > 0;
    *metrics = GLYPHMETRICS{};
    metrics->gmBlackBoxX = ink ? static_cast<UINT>(glyph.width) : 1;
    metrics->gmBlackBoxY = ink ? static_cast<UINT>(glyph.rows) : 1;
    metrics->gmptGlyphOrigin = ink ? POINT{glyph.left, glyph.top} : POINT{0, 0};
    metrics->gmCellIncX = ClampShort(glyph.advance);
    metrics->gmCellIncY = 0;
    // The metrics are already filled at this point, so a metrics query, a glyph without ink and
    // the size query below all deliver them.
    if (format == GGO_METRICS || !ink) return 0;

    // Grey rows round up to 4 bytes and mono rows to 32 bits. A glyph 10 pixels wide takes 12
    // bytes a row in grey and 4 in mono; at 33 pixels a mono row grows to 8.
    const std::size_t pitch = levels ? (static_cast<std::size_t>(glyph.width) + 3) / 4 * 4
                                     : (static_cast<std::size_t>(glyph.width) + 31) / 32 * 4;
    const std::size_t size = pitch * static_cast<std::size_t>(glyph.rows);
    if (!buffer || bufferSize == 0) return static_cast<DWORD>(size);
    if (bufferSize < size) return GDI_ERROR;

    auto* out = static_cast<std::uint8_t*>(buffer);
    // Clearing is needed because mono pixels are ORed into their bytes and the padding at the end
    // of each row is never written.
    std::memset(out, 0, size);
    for (int y = 0; y < glyph.rows; ++y) {
        const std::uint8_t* src = glyph.coverage.data() + static_cast<std::size_t>(y) * glyph.width;
        std::uint8_t* row = out + pitch * static_cast<std::size_t>(y);
        for (int x = 0; x < glyph.width; ++x) {
            // Grey rounds to the nearest level: with levels 4, coverage 31 gives 251 / 255 = 0, 32
            // gives 255 / 255 = 1, and 255 gives 4. Mono sets the bit from the left, so x = 10 is
            // 0x20 in byte 1.
            if (levels)
                row[x] = static_cast<std::uint8_t>((src[x] * levels + 127) / 255);
            else if (src[x] >= 128)
                row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        }
    }
    return static_cast<DWORD>(size);
}

namespace platform::text {

std::shared_ptr<const Font> FontOfHandle(const void* fontHandle) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.fonts.find(Key(fontHandle));
    if (it == r.fonts.end() || !it->second->font) return nullptr;
    // This pointer aims at the inner Font but shares ownership of the whole GdiFont, so the face
    // outlives DeleteObject while the caller holds it.
    return std::shared_ptr<const Font>(it->second, it->second->font.get());
}

}  // namespace platform::text
