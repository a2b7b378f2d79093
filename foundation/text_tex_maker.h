// Glyph text textures: a Shift-JIS text rendered character by character
// from the system font's glyph outlines into small alpha textures, returned
// as a chain of GlyphTex nodes that the caller lays out and draws with the
// sprite renderer.  The title's menus and key configuration use it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d/d3d9.h"
#include "platform/text/wingdi.h"

// One character of a text.  Deleting a node deletes the rest of its chain
// behind it first, then releases its own texture: the caller deletes the
// head to free a whole text.
class GlyphTex {
public:
    enum Kind { kGlyph = 0, kNewline = 1, kSpace = 2, kFullWidthSpace = 3, kIcon = 4 };

    GlyphTex() = default;
    virtual ~GlyphTex();
    GlyphTex(const GlyphTex&) = delete;
    GlyphTex& operator=(const GlyphTex&) = delete;

    IDirect3DTexture9* texture = nullptr;  // owned: A8R8G8B8, managed, one level
    int kind = kGlyph;
    float width = 0.0f;   // the character's advance, or the icon's width
    float height = 0.0f;  // the font's cell height, or the icon's height
    std::unique_ptr<GlyphTex> next;
};

// A picture that stands for a name in a text (no caller passes any).
struct TextIcon {
    TextIcon* next;
    IDirect3DTexture9* texture;
    const char* name;  // the text it replaces; an empty name matches nothing
    unsigned width;
    unsigned height;
};

// Made on the stack for one loading pass: SetFont, one MakeText per line,
// destroyed (which restores and deletes the font).  Main thread only.
class TextTexMaker {
public:
    TextTexMaker();
    ~TextTexMaker();
    TextTexMaker(const TextTexMaker&) = delete;
    TextTexMaker& operator=(const TextTexMaker&) = delete;

    // height and face (at most 31 bytes); false when a font is already set
    // or it cannot be made.  The title uses 36 and "MS ゴシック".
    bool SetFont(int height, const char* face);
    void ReleaseFont();
    // 1 (one bit a pixel), 4, 5 or 6 (5, 17 or 65 grey levels); false for
    // any other format.
    bool SetGlyphFormat(int format);
    // One node per character of the Shift-JIS text; null for an empty text
    // or on any failure, with nothing left allocated.
    std::unique_ptr<GlyphTex> MakeText(IDirect3DDevice9* device, const char* text, int format, TextIcon* icons);

    HDC dc = nullptr;
    LOGFONTA logFont{};
    HFONT font = nullptr;
    HGDIOBJ previousFont = nullptr;
    int glyphFormat = GGO_GRAY4_BITMAP;
    int greyLevels = 17;
    unsigned int charCode = 0;
    std::vector<std::uint8_t> glyphBuffer;
    TEXTMETRICA textMetric{};
    GLYPHMETRICS glyphMetrics{};
    std::uint32_t colour = 0xFFFFFF;

private:
    bool RenderGlyph(IDirect3DDevice9* device, GlyphTex& node);
    void CopyGlyph(const D3DLOCKED_RECT& locked, int texWidth, int texHeight) const;
};

// The icon steps of MakeText: the length of the matching icon's name when
// its picture went into the node, else 0 (the text is then rendered).
std::size_t CreateIconTex(TextIcon* icons, IDirect3DDevice9* device, const char* text, GlyphTex& node);
bool IconTexCopy(const TextIcon& icon, IDirect3DDevice9* device, GlyphTex& node);
