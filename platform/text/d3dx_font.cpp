// The D3DX font: FreeType glyphs in small managed textures, drawn as
// pre-transformed textured quads through the device.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/faults.h"
#include "platform/text/d3dx9font.h"
#include "platform/text/font_face.h"

namespace {

using platform::text::Font;

// The member order is the one Direct3D reads for the vertex format below: position with rhw, then
// diffuse colour, then one pair of texture coordinates. Moving a member without changing the
// format would make the device misread the vertices.
struct GlyphVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kGlyphFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// One character's picture: white texels whose alpha is the coverage.
struct GlyphPicture {
    // When this is set, width and rows are both above zero, so DrawGlyph can divide by them. The
    // font's glyph map holds the reference; copies of the struct add none.
    IDirect3DTexture9* texture = nullptr;  // null: no ink
    int width = 0;
    int rows = 0;
    // Offsets from the pen position on the baseline to the picture's corner: left counts to the
    // right, top counts upwards, which is why DrawTextA adds one and subtracts the other.
    int left = 0;
    int top = 0;
};

// Saves the device states DrawTextA changes and puts them back when done.
class SavedStates {
public:
    explicit SavedStates(IDirect3DDevice9* device) : device_(device) {
        for (Render& r : render_) device_->GetRenderState(r.state, &r.value);
        for (Stage& s : stage_) device_->GetTextureStageState(0, s.type, &s.value);
        for (Sampler& s : sampler_) device_->GetSamplerState(0, s.type, &s.value);
        device_->GetFVF(&fvf_);
        // GetTexture adds a reference to the texture it hands out, so the destructor has to
        // release it after binding it again.
        device_->GetTexture(0, &texture_);
    }
    ~SavedStates() {
        for (Render& r : render_) device_->SetRenderState(r.state, r.value);
        for (Stage& s : stage_) device_->SetTextureStageState(0, s.type, s.value);
        for (Sampler& s : sampler_) device_->SetSamplerState(0, s.type, s.value);
        device_->SetFVF(fvf_);
        device_->SetTexture(0, texture_);
        if (texture_) texture_->Release();
    }
    SavedStates(const SavedStates&) = delete;
    SavedStates& operator=(const SavedStates&) = delete;

private:
    struct Render {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    struct Stage {
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    };
    struct Sampler {
        D3DSAMPLERSTATETYPE type;
        DWORD value;
    };
    IDirect3DDevice9* device_;
    // These three tables name the states and the constructor fills in the values. They must list
    // every render, stage and sampler state SetGlyphStates touches; one set there but absent here
    // would leak into the caller's later drawing.
    Render render_[7] = {{D3DRS_ZENABLE, 0},          {D3DRS_ZWRITEENABLE, 0}, {D3DRS_ALPHATESTENABLE, 0},
                         {D3DRS_ALPHABLENDENABLE, 0}, {D3DRS_SRCBLEND, 0},     {D3DRS_DESTBLEND, 0},
                         {D3DRS_CULLMODE, 0}};
    Stage stage_[6] = {{D3DTSS_COLOROP, 0}, {D3DTSS_COLORARG1, 0}, {D3DTSS_COLORARG2, 0},
                       {D3DTSS_ALPHAOP, 0}, {D3DTSS_ALPHAARG1, 0}, {D3DTSS_ALPHAARG2, 0}};
    Sampler sampler_[4] = {{D3DSAMP_MAGFILTER, 0}, {D3DSAMP_MINFILTER, 0}, {D3DSAMP_ADDRESSU, 0},
                           {D3DSAMP_ADDRESSV, 0}};
    DWORD fvf_ = 0;
    IDirect3DBaseTexture9* texture_ = nullptr;
};

// Modulating white texels with the vertex colour leaves the text colour unchanged and multiplies
// its alpha by the coverage. With an opaque colour and a coverage of 128, about half of the pixel
// is text and half is what was there before.
void SetGlyphStates(IDirect3DDevice9* device) {
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Quads are drawn texel for pixel, so point sampling copies the coverage exactly, where
    // filtering could blur it.
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetFVF(kGlyphFvf);
}

class TextFont final : public ID3DXFont {
public:
    TextFont(IDirect3DDevice9* device, std::unique_ptr<Font> font) : device_(device), font_(std::move(font)) {
        device_->AddRef();
    }
    ~TextFont() override {
        // The textures go first, while the font's own reference still keeps the device alive.
        ForgetGlyphs();
        device_->Release();
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        // The caller receives a reference of its own and has to release it.
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

    INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR colour) override {
        if (sprite || !text) return 0;
        // Held until the drawing is done, because another thread's call could otherwise empty the
        // glyph map while a picture from it is in use.
        std::lock_guard lock(mutex_);
        // A positive count is only an upper limit: 10 with the text "abc" gives 3 bytes. Any
        // negative count measures up to the NUL.
        const std::string_view bytes(text, count < 0 ? std::strlen(text) : strnlen(text, static_cast<std::size_t>(count)));
        std::string utf8;
        if (platform::text::IsValidUtf8(bytes))
            utf8.assign(bytes);
        else
            platform::text::ConvertCodePage(CP_SHIFT_JIS, CP_UTF8, bytes, utf8);

        platform::text::LayoutOptions options;
        options.expandTabs = (format & DT_EXPANDTABS) != 0;
        options.singleLine = (format & DT_SINGLELINE) != 0;
        const auto layout = platform::text::LayoutText(*font_, platform::text::DecodeUtf8(utf8), options);

        // Without a rectangle the text starts at (0, 0) and is not clipped.
        const RECT area = rect ? *rect : RECT{0, 0, 0, 0};
        const bool clip = rect && !(format & DT_NOCLIP);
        const auto& metrics = font_->Metrics();
        {
            // Lives only for this block, so its destructor restores the caller's states on every
            // way out.
            SavedStates saved(device_);
            SetGlyphStates(device_);
            for (const auto& placed : layout.chars) {
                const GlyphPicture* glyph = GlyphFor(placed.character);
                // A space has no texture. Skipping it leaves no gap in the layout, as each
                // position was already fixed by LayoutText.
                if (!glyph || !glyph->texture) continue;
                const long x0 = static_cast<long>(area.left) + placed.x + glyph->left;
                const long y0 = static_cast<long>(area.top) + static_cast<long>(placed.line) * metrics.height +
                                metrics.ascent - glyph->top;
                DrawGlyph(*glyph, x0, y0, clip ? &area : nullptr, colour);
            }
        }
        // Counts the lines laid out, whether or not clipping hid them; an empty text still counts
        // as one line.
        return layout.lines * metrics.height;
    }

private:
    // Invalidates every pointer GlyphFor has returned, so DrawTextA finishes with each glyph
    // before it asks for the next.
    void ForgetGlyphs() {
        for (auto& [c, g] : glyphs_)
            if (g.texture) g.texture->Release();
        glyphs_.clear();
    }

    // The picture of a character, made on first use; null when it cannot be.
    const GlyphPicture* GlyphFor(char32_t character) {
        auto it = glyphs_.find(character);
        if (it != glyphs_.end()) return &it->second;
        constexpr std::size_t kMostGlyphs = 1024;  // a bounded cache: start over when full
        if (glyphs_.size() >= kMostGlyphs) ForgetGlyphs();

        platform::text::GlyphImage image;
        // Failures are not stored, so the character is tried again next time. A character without
        // ink succeeds with an empty picture and is stored with a null texture.
        if (!font_->Render(character, platform::text::GlyphStyle::Grey, image)) return nullptr;
        GlyphPicture picture{nullptr, image.width, image.rows, image.left, image.top};
        if (image.width > 0 && image.rows > 0) {
            IDirect3DTexture9* texture = nullptr;
            if (FAILED(D3DXCreateTexture(device_, image.width, image.rows, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         &texture)) ||
                !texture)
                return nullptr;
            D3DLOCKED_RECT locked{};
            if (FAILED(texture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) {
                texture->Release();
                return nullptr;
            }
            for (int y = 0; y < image.rows; ++y) {
                // Rows are stepped by the locked pitch in bytes, which may be larger than width ×
                // 4.
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                             static_cast<std::ptrdiff_t>(y) * locked.Pitch);
                // Coverage goes into the top byte: 0x80 becomes 0x80FFFFFF.
                for (int x = 0; x < image.width; ++x)
                    row[x] = (static_cast<std::uint32_t>(image.coverage[static_cast<std::size_t>(y) * image.width + x])
                              << 24) |
                             0x00FFFFFFu;
            }
            texture->UnlockRect(0);
            picture.texture = texture;
        }
        // Map entries stay in place when others are added, so the pointer holds until ForgetGlyphs
        // runs.
        return &glyphs_.emplace(character, picture).first->second;
    }

    // One quad with the glyph's top left at (x0, y0), texel for pixel,
    // cut to the clip rectangle.
    void DrawGlyph(const GlyphPicture& glyph, long x0, long y0, const RECT* clip, D3DCOLOR colour) {
        long left = x0, top = y0, right = x0 + glyph.width, bottom = y0 + glyph.rows;
        if (clip) {
            left = std::max<long>(left, clip->left);
            top = std::max<long>(top, clip->top);
            right = std::min<long>(right, clip->right);
            bottom = std::min<long>(bottom, clip->bottom);
        }
        // Nothing is left after clipping, or the clip rectangle itself is empty.
        if (left >= right || top >= bottom) return;
        // Texture coordinates shrink with the clipped edges, so the glyph is cut and not squeezed.
        // A glyph 10 wide at x0 = 95 with the clip's right edge at 100 gets u0 = 0 and u1 = 0.5.
        const float u0 = static_cast<float>(left - x0) / glyph.width;
        const float u1 = static_cast<float>(right - x0) / glyph.width;
        const float v0 = static_cast<float>(top - y0) / glyph.rows;
        const float v1 = static_cast<float>(bottom - y0) / glyph.rows;
        // Pixel centres lie at whole coordinates: the quad's edges lie half a pixel before them.
        const float l = static_cast<float>(left) - 0.5f, r = static_cast<float>(right) - 0.5f;
        const float t = static_cast<float>(top) - 0.5f, b = static_cast<float>(bottom) - 0.5f;
        // Corners run clockwise from the top left, which the fan turns into two triangles sharing
        // that first corner.
        const GlyphVertex quad[4] = {
            {l, t, 0.0f, 1.0f, colour, u0, v0},
            {r, t, 0.0f, 1.0f, colour, u1, v0},
            {r, b, 0.0f, 1.0f, colour, u1, v1},
            {l, b, 0.0f, 1.0f, colour, u0, v1},
        };
        device_->SetTexture(0, glyph.texture);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(GlyphVertex));
    }

    std::mutex mutex_;
    IDirect3DDevice9* device_;
    std::unique_ptr<Font> font_;
    std::map<char32_t, GlyphPicture> glyphs_;
};

}  // namespace

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT, UINT, BOOL, DWORD, DWORD, DWORD,
                        DWORD, LPCSTR faceName, ID3DXFont** font) {
    // An armed fault answers before the arguments are checked, so it shows even for a call that
    // would be refused.
    if (auto armed = platform::faults::Take<"D3DXCreateFontA">()) {
        if (font) *font = nullptr;
        return static_cast<HRESULT>(*armed);
    }
    if (!device || !font) return D3DERR_INVALIDCALL;
    *font = nullptr;
    // Capped before the cast, since a large unsigned width could turn negative as an int. Zero
    // passes through and lets Font::Open derive the width from the height.
    const int w = width > 0x7FFF ? 0x7FFF : static_cast<int>(width);
    // Reads at most LF_FACESIZE bytes, so a name without a NUL in that range is cut there. A null
    // name becomes an empty one, which selects the Gothic family.
    auto face = Font::Open(faceName ? std::string_view(faceName, strnlen(faceName, LF_FACESIZE)) : "", height, w);
    if (!face) return E_FAIL;
    *font = new TextFont(device, std::move(face));
    return D3D_OK;
}
