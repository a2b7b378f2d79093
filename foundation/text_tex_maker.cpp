/*
 * Turns a text into a chain of textures, one node per character or icon name. MakeText walks the
 * bytes and tries the icon list first; where no icon is made, RenderGlyph fetches the character's
 * bitmap from GDI and CopyGlyph expands it into 32-bit texels. The steps hand over their data in
 * members such as charCode, glyphMetrics and glyphBuffer, so each must run before the next reads
 * them. SetFont comes before MakeText, because the glyphs are those of the font selected into the
 * context.
 */
#include "foundation/text_tex_maker.h"
#include "foundation/error_box.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d/d3dx9.h"

namespace {

// FIXED stores the fraction first and the whole part second, so {0, 1} is 1.0 and the outline is
// neither scaled nor turned.
constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
constexpr unsigned int kNewlineCode = 10;
constexpr unsigned int kSpaceCode = 32;
constexpr unsigned int kFullWidthSpaceCode = 0x8140;
constexpr int kMostIcons = 4096;  // a list longer than this is taken to be broken

// The icon whose whole name stands at the start of the text, or null.
const TextIcon* FindIcon(const TextIcon* icons, const char* text) {
    int walked = 0;
    for (const TextIcon* icon = icons; icon && walked < kMostIcons; icon = icon->next, ++walked) {
        if (!icon->name || !icon->name[0]) continue;  // an empty name would never move the cursor
        const std::size_t length = std::strlen(icon->name);
        // The first match in list order wins, not the longest: with "A" listed ahead of "AB", the
        // text "ABC" takes the icon "A".
        if (std::strncmp(text, icon->name, length) == 0) return icon;
    }
    return nullptr;
}

}  // namespace

// Each node is cut off from its successor before it is deleted, so its own destructor finds next
// empty and the calls do not nest deeper with the length.
GlyphTex::~GlyphTex() {
    // The rest of the chain first, one node at a time (no recursion however
    // long the text).
    std::unique_ptr<GlyphTex> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
    if (texture) texture->Release();
}

TextTexMaker::TextTexMaker() {
    dc = GetDC(nullptr);
    logFont.lfCharSet = SHIFTJIS_CHARSET;
    logFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    logFont.lfClipPrecision = 0;
    logFont.lfQuality = PROOF_QUALITY;
    logFont.lfPitchAndFamily = FF_MODERN | VARIABLE_PITCH;
}

TextTexMaker::~TextTexMaker() {
    ReleaseFont();
    if (dc) ReleaseDC(nullptr, dc);
}

bool TextTexMaker::SetFont(int height, const char* face) {
    if (font) return false;  // the first font stays
    logFont.lfHeight = height;
    // The copy below writes at most 31 bytes into the 32 cleared here, so the name stays
    // terminated even when it is cut.
    std::memset(logFont.lfFaceName, 0, sizeof logFont.lfFaceName);
    if (face) std::strncpy(logFont.lfFaceName, face, LF_FACESIZE - 1);
    HFONT made = CreateFontIndirectA(&logFont);
    if (!made) return false;
    HGDIOBJ replaced = SelectObject(dc, made);
    if (!replaced) {  // no screen context to select it into
        DeleteObject(made);
        return false;
    }
    // Both members are set only after the selection worked, so a non-null font always comes with
    // the object that ReleaseFont has to put back.
    font = made;
    previousFont = replaced;
    return true;
}

void TextTexMaker::ReleaseFont() {
    if (!font) return;
    // GDI does not delete a font that is still selected into a context, so the earlier one goes
    // back first.
    SelectObject(dc, previousFont);
    DeleteObject(font);
    font = nullptr;
    previousFont = nullptr;
}

// greyLevels counts the values a pixel can take, zero included: 17 means 0 to 16. It is 0 for the
// one-bit format, where CopyGlyph never divides by it.
bool TextTexMaker::SetGlyphFormat(int format) {
    glyphFormat = format;
    switch (format) {
        case GGO_BITMAP: greyLevels = 0; return true;
        case GGO_GRAY2_BITMAP: greyLevels = 5; return true;
        case GGO_GRAY4_BITMAP: greyLevels = 17; return true;
        case GGO_GRAY8_BITMAP: greyLevels = 65; return true;
        default: return false;
    }
}

std::unique_ptr<GlyphTex> TextTexMaker::MakeText(IDirect3DDevice9* device, const char* text, int format,
                                                 TextIcon* icons) {
    if (!SetGlyphFormat(format) || !device || !text) return nullptr;
    std::unique_ptr<GlyphTex> head;
    GlyphTex* tail = nullptr;
    const auto* cursor = reinterpret_cast<const unsigned char*>(text);
    while (*cursor) {
        const bool doubleByte = IsDBCSLeadByte(cursor[0]);
        if (doubleByte && cursor[1] == 0) break;  // a lead byte without its trail byte ends the text
        auto node = std::make_unique<GlyphTex>();
        // The lead byte goes into the high half, as GDI expects: the bytes 0x81 0x40 become
        // 0x8140, the full-width space.
        charCode = doubleByte ? cursor[0] * 256u + cursor[1] : cursor[0];

        // A step of 0 means that no icon matched or that its copy failed; either way the character
        // here is rendered as text.
        std::size_t step = icons ? CreateIconTex(icons, device, reinterpret_cast<const char*>(cursor), *node) : 0;
        if (step == 0) {
            if (!RenderGlyph(device, *node)) return nullptr;  // the chain and the node go with it
            // Newlines and spaces also go through RenderGlyph and own a texture; only their kind
            // tells the caller to treat them differently.
            node->kind = charCode == kNewlineCode           ? GlyphTex::kNewline
                         : charCode == kSpaceCode           ? GlyphTex::kSpace
                         : charCode == kFullWidthSpaceCode  ? GlyphTex::kFullWidthSpace
                                                            : GlyphTex::kGlyph;
            step = doubleByte ? 2 : 1;
        }
        // The raw pointer is taken before the move, which leaves node empty.
        GlyphTex* added = node.get();
        if (tail)
            tail->next = std::move(node);
        else
            head = std::move(node);
        tail = added;
        cursor += step;
    }
    return head;
}

bool TextTexMaker::RenderGlyph(IDirect3DDevice9* device, GlyphTex& node) {
    if (!GetTextMetricsA(dc, &textMetric)) return false;

    // A character without a glyph (or a failing outline call) is an empty
    // picture of its advance.
    glyphBuffer.clear();
    glyphMetrics = GLYPHMETRICS{};
    // Without a buffer the call only reports the bytes needed and fills in the metrics. A blank
    // such as a space gives 0 and still has its advance.
    const DWORD size = GetGlyphOutlineA(dc, charCode, static_cast<UINT>(glyphFormat), &glyphMetrics, 0, nullptr,
                                        &kIdentity);
    if (size == GDI_ERROR) {
        // Zeroed metrics give an advance of 0: the node gets width 0 over a texture one texel
        // wide.
        glyphMetrics = GLYPHMETRICS{};
    } else if (size > 0) {
        glyphBuffer.resize(size);
        if (GetGlyphOutlineA(dc, charCode, static_cast<UINT>(glyphFormat), &glyphMetrics, size,
                             glyphBuffer.data(), &kIdentity) == GDI_ERROR)
            glyphBuffer.clear();
    }

    // A texture is at least one texel across (an advance of 0 stays the
    // node's width).
    const int texWidth = std::max<int>(1, glyphMetrics.gmCellIncX);
    // The height comes from the font, not the glyph, so all characters of one font share a cell
    // height and a baseline.
    const int texHeight = std::max<int>(1, textMetric.tmHeight);
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(D3DXCreateTexture(device, static_cast<UINT>(texWidth), static_cast<UINT>(texHeight), 1, 0,
                                 D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)) ||
        !texture) {
        glyphBuffer.clear();
        return false;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD)) || !locked.pBits) {
        texture->Release();
        glyphBuffer.clear();
        return false;
    }
    // Cleared row by row because Pitch can be larger than texWidth * 4. CopyGlyph writes only
    // within the black box, so everything around it must already be transparent.
    for (int y = 0; y < texHeight; ++y)
        std::memset(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch, 0,
                    static_cast<std::size_t>(texWidth) * 4);
    CopyGlyph(locked, texWidth, texHeight);
    texture->UnlockRect(0);
    glyphBuffer.clear();

    // From here the node's destructor releases the texture; the failure paths above had to do it
    // themselves.
    node.texture = texture;
    node.width = static_cast<float>(glyphMetrics.gmCellIncX);
    node.height = static_cast<float>(textMetric.tmHeight);
    return true;
}

// The black box into the cleared texture: its top row at tmAscent - origin
// y, its left column at origin x; what falls outside the texture, and
// whatever the buffer does not hold, is left out.
void TextTexMaker::CopyGlyph(const D3DLOCKED_RECT& locked, int texWidth, int texHeight) const {
    const std::size_t boxWidth = glyphMetrics.gmBlackBoxX;
    const std::size_t boxRows = glyphMetrics.gmBlackBoxY;
    const bool oneBit = glyphFormat == GGO_BITMAP;
    // GDI pads each row to four bytes: a box 20 wide takes 4 bytes a row at one bit a pixel, and
    // one 10 wide takes 12 at a byte a pixel.
    const std::size_t pitch = oneBit ? (boxWidth + 31) / 32 * 4 : (boxWidth + 3) / 4 * 4;
    // The ascent runs down from the cell's top to the baseline and the origin's y runs up from it:
    // ascent 28 and origin 25 put the first row at 3.
    const long top = static_cast<long>(textMetric.tmAscent) - glyphMetrics.gmptGlyphOrigin.y;
    const long left = glyphMetrics.gmptGlyphOrigin.x;
    for (std::size_t row = 0; row < boxRows; ++row) {
        if (pitch == 0 || (row + 1) * pitch > glyphBuffer.size()) break;  // never past the buffer
        const long y = top + static_cast<long>(row);
        if (y < 0 || y >= texHeight) continue;
        const std::uint8_t* source = glyphBuffer.data() + row * pitch;
        auto* texels = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                         static_cast<std::ptrdiff_t>(y) * locked.Pitch);
        for (std::size_t column = 0; column < boxWidth; ++column) {
            const long x = left + static_cast<long>(column);
            // The origin's x can be negative for a glyph that reaches left of its cell; those
            // columns are dropped.
            if (x < 0 || x >= texWidth) continue;
            unsigned int alpha;
            if (oneBit) {
                // The highest bit is the leftmost pixel: column 10 is tested in byte 1 with mask
                // 0x20.
                alpha = (source[column >> 3] & (0x80u >> (column & 7))) ? 255u : 0u;
            } else {
                // Scales coverage to 0 to 255: with 17 levels, 8 gives 8 * 255 / 16 = 127 and 16
                // gives 255.
                alpha = std::min(255u, source[column] * 255u / static_cast<unsigned int>(greyLevels - 1));
            }
            // The top byte of colour is masked off so that alpha comes from the coverage alone.
            texels[x] = (alpha << 24) | (colour & 0xFFFFFFu);
        }
    }
}

std::size_t CreateIconTex(TextIcon* icons, IDirect3DDevice9* device, const char* text, GlyphTex& node) {
    const TextIcon* icon = FindIcon(icons, text);
    if (!icon) return 0;
    if (!IconTexCopy(*icon, device, node)) {
        ShowErrorBox("::CreateIconTex テキストアイコン作成失敗");
        return 0;
    }
    // Never 0, as FindIcon skips empty names, so MakeText cannot mistake a copied icon for a miss.
    return std::strlen(icon->name);
}

bool IconTexCopy(const TextIcon& icon, IDirect3DDevice9* device, GlyphTex& node) {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* source = nullptr;
    IDirect3DSurface9* target = nullptr;
    // The chain stops at the first step that fails, and pointers not reached stay null, which
    // tells the cleanup below what to release. The node gets a copy of its own; the icon's texture
    // stays with the list.
    bool copied = icon.texture && icon.width > 0 && icon.height > 0 &&
                  SUCCEEDED(D3DXCreateTexture(device, icon.width, icon.height, 1, 0, D3DFMT_A8R8G8B8,
                                              D3DPOOL_MANAGED, &texture)) &&
                  texture && SUCCEEDED(icon.texture->GetSurfaceLevel(0, &source)) && source &&
                  SUCCEEDED(texture->GetSurfaceLevel(0, &target)) && target &&
                  SUCCEEDED(D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, source, nullptr, nullptr,
                                                       D3DX_FILTER_NONE, 0));
    if (source) source->Release();
    if (target) target->Release();
    if (!copied) {
        if (texture) texture->Release();
        ShowErrorBox("::IconTexCopy アイコンデータコピー失敗");
        return false;
    }
    node.texture = texture;
    node.kind = GlyphTex::kIcon;
    node.width = static_cast<float>(icon.width);
    node.height = static_cast<float>(icon.height);
    return true;
}
