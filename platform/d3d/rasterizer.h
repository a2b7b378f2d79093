// The software rasteriser behind IDirect3DDevice9::DrawPrimitiveUP: one
// pre-transformed triangle at a time into a colour and a depth buffer, with
// the fixed-function pixel pipeline the game uses.  The rules and the exact
// arithmetic are described in d3d9.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/d3d/d3d9.h"

namespace platform::d3d {

struct RasterVertex {
    float x, y, z;
    std::uint32_t diffuse;
    float u, v;
};

struct RenderTarget {
    std::uint32_t* colour = nullptr;  // width * height, rows top to bottom
    std::uint16_t* depth = nullptr;   // same size, or null without a depth buffer
    int width = 0;
    int height = 0;
    // Only rows top..bottom are drawn (a band of the target); a pixel there
    // gets exactly what drawing the whole target gives it.
    int top = 0;
    int bottom = 1 << 30;
};

struct TextureView {
    const std::uint32_t* texels = nullptr;  // null: no texture
    int width = 0;
    int height = 0;
    int pitch = 0;  // texels from one row to the next (0: width)
    int Pitch() const { return pitch > 0 ? pitch : width; }
};

// The pipeline state of one draw, taken from the device's states.
struct PixelState {
    bool zEnable = true;
    bool zWrite = true;
    DWORD zFunc = D3DCMP_LESSEQUAL;
    DWORD cull = D3DCULL_CCW;
    bool alphaTest = false;
    DWORD alphaRef = 0;
    DWORD alphaFunc = D3DCMP_ALWAYS;
    bool blend = false;
    DWORD srcBlend = D3DBLEND_ONE;
    DWORD destBlend = D3DBLEND_ZERO;
    DWORD colourOp = D3DTOP_MODULATE;
    DWORD colourArg1 = D3DTA_TEXTURE;
    DWORD colourArg2 = D3DTA_CURRENT;
    DWORD alphaOp = D3DTOP_SELECTARG1;
    DWORD alphaArg1 = D3DTA_TEXTURE;
    DWORD alphaArg2 = D3DTA_CURRENT;
    D3DCOLOR textureFactor = 0xFFFFFFFF;
    TextureView texture;
    bool linear = false;
    DWORD addressU = D3DTADDRESS_WRAP;
    DWORD addressV = D3DTADDRESS_WRAP;
};

// Draws one triangle (nothing when it has no area, is culled or lies outside
// the target or the guard band of +-2^20 pixels).
void DrawTriangle(const RenderTarget& target, const PixelState& state, const RasterVertex& a,
                  const RasterVertex& b, const RasterVertex& c);

// Draws the fan a b c d: the triangles a b c and a c d, each pixel exactly
// as the two DrawTriangle calls in that order draw it.
void DrawQuad(const RenderTarget& target, const PixelState& state, const RasterVertex& a, const RasterVertex& b,
              const RasterVertex& c, const RasterVertex& d);

// Pixels x0..x1 of rows y0..y1 (none when x0 > x1 or y0 > y1); texels the
// same way, columns x0..x1 of texture rows y0..y1.
struct PixelBox {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};

// A fan set up once and then drawn a band of rows at a time: each band, in
// any order and on any thread, gets exactly the pixels DrawQuad (four
// corners) or DrawTriangle for each of its triangles in turn gives there.
class PreparedFan {
public:
    PreparedFan();
    ~PreparedFan();
    PreparedFan(const PreparedFan&) = delete;
    PreparedFan& operator=(const PreparedFan&) = delete;

    // Sets up the fan v[0], v[1] ... v[count - 1] (at least three corners)
    // with its own copy of `state`; draws nothing.
    void Prepare(const RenderTarget& target, const PixelState& state, const RasterVertex* v, std::size_t count);

    // The rows it can draw: FirstRow() > LastRow() when none.
    int FirstRow() const;
    int LastRow() const;

    // Draws its pixels of rows top..bottom (of the target it was set up for).
    void DrawRows(int top, int bottom) const;

    // Every pixel it may touch lies inside `Footprint()`.
    PixelBox Footprint() const;
    bool WritesDepth() const;

    // True when it is an upright rectangle that writes every one of its
    // pixels (`pixels`) with a value that does not depend on what lies
    // there, once every texel in `texels` (none when it reads no texture's
    // alpha) is opaque: what was drawn there before it is then lost.  With
    // a depth test, the depth buffer must hold `depth` everywhere (negative:
    // not known, and no rectangle tested against it covers).
    bool Covers(int depth, PixelBox& pixels, PixelBox& texels) const;

    // Takes `next` into this fan when both are upright rectangles of the same
    // pixels in one colour through a blend other than the usual alpha and
    // additive ones, without depth writes and meeting the same depth test:
    // this fan then draws what it and `next` drawn after it give, and `next`
    // need not be drawn.  False, and nothing changed, otherwise.  (The staff
    // roll tints its backdrop with three such rectangles in a row.)
    bool Absorb(const PreparedFan& next);

    // Draws it once more over itself, when that is only taking each pixel's
    // sum again: an additive blend (SRCALPHA, ONE) without depth writes.
    // Such draws follow one another in any order with the same result, so
    // a fan drawn again later among only such draws may instead be repeated
    // where it first was.  False, and nothing changed, otherwise.
    bool Repeatable() const;
    bool Repeat();

private:
    struct Plan;
    std::unique_ptr<Plan> plan_;
};

}  // namespace platform::d3d
