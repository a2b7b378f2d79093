// Short texts for the placeholder pictures, set in the game's own gothic
// face through the platform's GDI fonts: what a cell is for ("start",
// "Music volume"), a character's name.  A text is rendered into a coverage
// mask that the picture writers lay over their cells.
//
// One instance per thread; the fonts of each height and the glyphs drawn
// are kept for the instance's life.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hm::tools {

// Ink of a text: coverage 0..255, width × height bytes, row by row.
struct TextMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
    std::uint8_t At(int x, int y) const { return coverage[static_cast<std::size_t>(y) * width + x]; }
};

class Lettering {
public:
    Lettering();
    ~Lettering();
    Lettering(const Lettering&) = delete;
    Lettering& operator=(const Lettering&) = delete;

    // False, with the reason, when no face can be opened (no font for
    // Japanese is installed): no text can be drawn.
    bool Ready(std::string& error);

    // The text (UTF-8, one line) at a font of `height` pixels (the cell:
    // ascent and descent): its mask, as wide as the pen's travel and
    // `height` rows tall.  As in the game's texts, a character the face
    // lacks comes from the next installed font that has it; one that no
    // installed font has leaves a gap.
    TextMask Render(std::string_view text, int height);
    int Width(std::string_view text, int height);

private:
    struct Glyph;
    struct Face;
    Face* FaceOf(int height);
    const Glyph& GlyphOf(Face& face, unsigned int code);

    void* dc_ = nullptr;
    std::map<int, std::unique_ptr<Face>> faces_;
};

}  // namespace hm::tools
