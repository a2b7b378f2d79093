// Sized FreeType faces shared by the GDI fonts, the D3DX font and the
// message-box window.  Everything here is private to the text library.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// The installed file of a font family, found by its exact name (no other
// family stands in for it; Font::Open falls back where it is missing).
struct FaceFile {
    std::string path;
    int index = 0;
    std::string family;
};
std::optional<FaceFile> FindFamilyFile(const std::string& family);

// The family of a face name as the game writes it (UTF-8 or Shift-JIS):
// the Japanese gothic names are the gothic family, an installed family is
// itself, anything else is the gothic family.
std::string FamilyForFaceName(std::string_view faceName);

// The family behind the Japanese gothic names: "IPAGothic".
std::string GothicFamily();

// Reads fontconfig's configuration again (FONTCONFIG_FILE and the fonts it
// names) and forgets the faces found so far and the fallback, so that the
// fallback and a character no font has are said again: for tests that
// change which fonts are installed, before any font is opened under the new
// configuration.
void ReloadFontConfiguration();

struct FontMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

// One rendered glyph: coverage 0..255 (mono: 0 or 255), `width` × `rows`
// bytes, row by row.  `left` is the box's left from the pen, `top` its top
// above the baseline; `advance` the pen's move in pixels.
struct GlyphImage {
    int width = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
    std::vector<std::uint8_t> coverage;
};

enum class GlyphStyle { Grey, Mono };

class Font {
public:
    // height and width follow LOGFONTA: height > 0 the cell, < 0 the em,
    // 0 a default cell of 16; width 0 natural, else the average width.  A
    // family that is not installed is replaced by the installed font for
    // Japanese that has the most of the characters the game's texts are
    // made of (of several, fontconfig's best match for Japanese text), said
    // once on standard error; null when no installed font covers Japanese.
    // A character the face lacks is drawn, at the same size, from the first
    // other installed font in fontconfig's order for Japanese text that has
    // it; one that no installed font has is said once on standard error.
    static std::unique_ptr<Font> Open(std::string_view faceName, int height, int width);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const FontMetrics& Metrics() const { return metrics_; }
    const std::string& Family() const { return family_; }

    // kNoCharacter stands for a code that maps to no character at all.
    static constexpr char32_t kNoCharacter = 0xFFFFFFFF;
    // A character no installed face has renders as no ink with the advance
    // of the face's missing glyph; false only when FreeType fails.
    bool Render(char32_t character, GlyphStyle style, GlyphImage& out) const;

    // The pen's move for a character, in pixels.
    int Advance(char32_t character) const;

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    FontMetrics metrics_;
    std::string family_;
};

// Where each character of a text stands: lines break at "\n" ("\r" is
// dropped) unless singleLine, tabs move to the next stop of 8 average widths
// when expandTabs (else they are characters like any other), and with
// wrapWidth > 0 a character that would cross it starts a new line (at the
// last space of the line when there is one).  At most maxLines lines.
struct PlacedChar {
    char32_t character;
    int x;
    int line;
    int advance;
};
struct LayoutOptions {
    int wrapWidth = 0;
    int maxLines = 1 << 20;
    bool expandTabs = true;
    bool singleLine = false;
};
struct TextLayout {
    std::vector<PlacedChar> chars;
    int lines = 1;  // an empty text is one line
    int width = 0;  // the right end of the widest line
};
TextLayout LayoutText(const Font& font, std::u32string_view text, const LayoutOptions& options);

// The face of a GDI font handle (CreateFontA's), or null for a handle that
// is no font.  The face stays usable while the caller holds it.
std::shared_ptr<const Font> FontOfHandle(const void* fontHandle);

// UTF-8 to code points; a broken sequence gives U+FFFD and moves one byte.
std::u32string DecodeUtf8(std::string_view text);
bool IsValidUtf8(std::string_view text);
// A Shift-JIS character code (a byte, or lead × 256 + trail) as Unicode;
// nothing when code page 932 has no such character.
std::optional<char32_t> Cp932CodeToUnicode(unsigned int code);

}  // namespace platform::text
