/*
 * Turns sprites, rectangles and fans into screen-space vertices and hands them to Direct3D as
 * triangle fans. A sprite passes through BuildQuad, which takes the short BuildPlainQuad path
 * without a transform and otherwise scales, turns and tilts each corner before the placement and
 * mirror flags are applied. BuildSpriteQuad gives the same corners without drawing. The draw calls
 * rely on the device state that InitRenderState sets and on the last SetBlendMode, so
 * InitRenderState comes first. They share farZ, which turns a z value into a vertex depth.
 */
#include "foundation/sprite_renderer.h"
#include "foundation/error_box.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {


// A sprite's depth value, clamped to (0, farZ], as the vertex depth.
float SpriteDepth(float z, float farZ) {
    // With farZ at 1000, z 250 gives depth 0.75 and z 1000 gives 0. A z of 0 or less becomes
    // 0.001, which keeps the depth just below 1.
    if (z <= 0.0f) z = 0.001f;
    if (z > farZ) z = farZ;
    return 1.0f - z / farZ;
}

// The corners are built as SpriteCorners (BuildSpriteQuad) or straight into
// a sprite's vertices (DrawSprite): the same fields but the depth, which a
// vertex keeps as its z.
float& DepthOf(SpriteCorner& corner) { return corner.depth; }
float& DepthOf(SpriteVertex& vertex) { return vertex.z; }

template <typename Corner>
void Put(Corner& corner, float x, float y, float depth, float u, float v) {
    corner.x = x;
    corner.y = y;
    DepthOf(corner) = depth;
    corner.u = u;
    corner.v = v;
}

// BuildSpriteQuad without a transform: the same sums in the same order, on
// the two edges of each axis.  Most of a frame's sprites come this way, and
// working on two edges rather than four corners saves some 3% of a recorded
// fight's instructions, so the placing (centring, mirroring) is kept twice;
// the draw record and the pictures of every run are the same either way.
template <typename Corner>
void BuildPlainQuad(Corner out[4], const SpriteSource& s, float x, float y, float z, int flags, float farZ) {
    const float w = s.srcW, h = s.srcH;
    float x0 = x + 0.0f, x1 = x + w;
    float y0 = y + 0.0f, y1 = y + h;
    // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift lines texels up
    // with pixels: x 10 and width 32 give edges 9.5 and 41.5, covering pixels 10 to 41.
    x0 -= 0.5f;
    x1 -= 0.5f;
    y0 -= 0.5f;
    y1 -= 0.5f;
    if (flags & DRAW_CENTER_X) {
        const float half = w * 1.0f / 2.0f;
        x0 -= half;
        x1 -= half;
    }
    if (flags & DRAW_CENTER_Y) {
        const float half = h * 1.0f / 2.0f;
        y0 -= half;
        y1 -= half;
    }
    // The placement flags add up: together with DRAW_CENTER_Y this moves the sprite up by one and
    // a half heights.
    if (flags & DRAW_BOTTOM) {
        const float whole = h * 1.0f;
        y0 -= whole;
        y1 -= whole;
    }
    // Only the positions swap, the texture coordinates stay, so the picture is mirrored. This also
    // reverses the winding of the triangles, which is why DrawSprite turns culling off for it.
    if (flags & DRAW_MIRROR_X) std::swap(x0, x1);

    const float texW = static_cast<float>(static_cast<unsigned>(s.texWidth));
    const float texH = static_cast<float>(static_cast<unsigned>(s.texHeight));
    // Texture pixels become fractions of the texture: srcX 64 and srcW 32 in a texture 256 wide
    // give left 0.25 and du 0.125, so the right edge is at 0.375.
    const float left = s.srcX / texW, top = s.srcY / texH;
    const float du = s.srcW / texW, dv = s.srcH / texH;
    float v0 = top, v1 = top + dv;
    // Swapping the texture rows instead of the positions keeps the winding, so this mirror needs
    // no change of culling.
    if (flags & DRAW_MIRROR_Y) std::swap(v0, v1);
    const float depth = SpriteDepth(z, farZ);
    // Top left, top right, bottom right, bottom left: the fan's two triangles are 0-1-2 and 0-2-3.
    Put(out[0], x0, y0, depth, left, v0);
    Put(out[1], x1, y0, depth, left + du, v0);
    Put(out[2], x1, y1, depth, left + du, v1);
    Put(out[3], x0, y1, depth, left, v1);
}

}  // namespace

// A reset puts Direct3D 9 device state back to its defaults, so this has to run again after one.
// Only the first three settings are checked; the results of the later ones do not affect the
// answer.
bool SpriteRenderer::InitRenderState(IDirect3DDevice9* device) {
    textureFormat = D3DFMT_A8R8G8B8;
    farZ = 1000.0f;
    if (FAILED(device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE))) {
        ShowErrorBox("Zバッファ設定失敗");
        return false;
    }
    if (FAILED(device->SetRenderState(D3DRS_LIGHTING, FALSE))) {
        ShowErrorBox("ライティング設定失敗");
        return false;
    }
    if (FAILED(device->SetFVF(kSpriteFvf))) {
        ShowErrorBox("FVF設定失敗");
        return false;
    }
    // Colour and alpha are both texture times vertex colour, so the diffuse colour tints a sprite
    // and its alpha fades it.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Pixels whose final alpha is 0 are dropped before they reach the depth buffer; otherwise the
    // empty parts of a sprite would leave depth there and could hide what is drawn behind them
    // later.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    SetTextureFilter(device, 0, D3DTEXF_POINT);
    // Clamping keeps samples at the texture's border from wrapping round to the opposite edge.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    SetBlendMode(device, BLEND_ALPHA);
    return true;
}

bool SpriteRenderer::SetTextureFilter(IDirect3DDevice9* device, DWORD sampler, DWORD filter) {
    device->SetSamplerState(sampler, D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, filter);
    device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, filter);
    return true;
}

void SpriteRenderer::SetBlendMode(IDirect3DDevice9* device, int mode) {
    struct Factors {
        DWORD src, dest;
    };
    // Indexed by BlendMode, so the rows must stay in the enum's order. The result is source × src
    // + screen × dest: BLEND_ADD gives source × alpha + screen, BLEND_DARKEN gives screen × (1 -
    // source), and BLEND_INVERT with a white source gives 1 - screen.
    static constexpr Factors kModes[] = {
        {0, 0},  // BLEND_NONE: factors unchanged
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA},
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
    };
    // This check must stay ahead of the table lookup, as it bounds the index.
    if (mode < BLEND_NONE || mode > BLEND_MULTIPLY) return;
    if (mode == BLEND_NONE) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        return;
    }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, kModes[mode].src);
    device->SetRenderState(D3DRS_DESTBLEND, kModes[mode].dest);
}

namespace {

// SpriteRenderer::BuildSpriteQuad, built into DrawSprite too.
template <typename Corner>
[[gnu::always_inline]] inline void BuildQuad(Corner out[4], const SpriteSource& s, float x, float y, float z,
                                             const SpriteTransform* t, int flags, float farZ) {
    if (!t) return BuildPlainQuad(out, s, x, y, z, flags, farZ);
    const float w = s.srcW, h = s.srcH;
    const float texW = static_cast<float>(static_cast<unsigned>(s.texWidth));
    const float texH = static_cast<float>(static_cast<unsigned>(s.texHeight));
    const float left = s.srcX / texW, top = s.srcY / texH;
    const float du = s.srcW / texW, dv = s.srcH / texH;
    out[0].u = left;
    out[0].v = top;
    out[1].u = left + du;
    out[1].v = top;
    out[2].u = left + du;
    out[2].v = top + dv;
    out[3].u = left;
    out[3].v = top + dv;

    const float sx = t->scaleX, sy = t->scaleY;
    float px = t->pivotX, py = t->pivotY;
    // The flags add to the given pivot: for a 64 by 32 sprite with pivot (0, 0), flags 1 and 2
    // together give its centre, (32, 16).
    if (t->pivotFlags & 1) px += w / 2.0f;
    if (t->pivotFlags & 2) py += h / 2.0f;
    if (t->pivotFlags & 4) py += h;
    const float ox = t->offsetX * sx, oy = t->offsetY * sy;
    // Unturned or untilted (about half of a fight's transforms): cos 0 is 1
    // and sin of a zero is that zero, sign and all, without asking the library.
    const bool turned = t->angle != 0.0f;
    const float c = turned ? std::cos(t->angle) : 1.0f, sn = turned ? std::sin(t->angle) : t->angle;
    const float tilt = t->tilt != 0.0f ? std::sin(t->tilt) : t->tilt;
    float depth[4];
    // Corner i, (dx, dy) from the top left of the sprite as it lies in its
    // texture, placed; one corner at a time, as the compiler otherwise
    // builds the corners' offsets in memory and reads them back whole before
    // they are stored.
    auto place = [&](int i, float dx, float dy) {
        // The order matters when the scales differ. With scaleX 2, scaleY 1, a pivot and offset of
        // 0 and a quarter turn, the corner (10, 0) lands 10 below the pivot when turned first, as
        // the vertical scale applies to it, and 20 below when scaled first. Turning first can
        // therefore skew the sprite; scaling first keeps it a rectangle.
        if (t->order & 1) {
            const float a = dx + ox - px, b = dy + oy - py;
            const float rx = a * c - b * sn, ry = a * sn + b * c;
            out[i].x = x + px * sx + rx * sx;
            out[i].y = y + py * sy + ry * sy;
            // Tilt changes only the depth, not x or y. With z 100 and a sine of 0.5, a corner 40
            // below the pivot gets z 80, farther away, and one 40 above gets 120.
            depth[i] = z - tilt * ry * sy;
        } else {
            const float a = dx * sx + ox - px * sx, b = dy * sy + oy - py * sy;
            const float rx = a * c - b * sn, ry = a * sn + b * c;
            out[i].x = x + px * sx + rx;
            out[i].y = y + py * sy + ry;
            depth[i] = z - tilt * ry;
        }
    };
    place(0, 0.0f, 0.0f);
    place(1, w, 0.0f);
    place(2, w, h);
    place(3, 0.0f, h);
    // Replaces the computed x of the texture's left edge. When mirrored it is written to corners 1
    // and 2, because the swap further down carries their positions to corners 0 and 3, which hold
    // the left texture coordinate. It must therefore stay ahead of that swap.
    if (t->edgeX != 0.0f) {
        if (flags & DRAW_MIRROR_X) {
            out[1].x = x + t->edgeX;
            out[2].x = x + t->edgeX;
        } else {
            out[0].x = x - t->edgeX;
            out[3].x = x - t->edgeX;
        }
    }

    for (int i = 0; i < 4; ++i) {
        out[i].x -= 0.5f;
        out[i].y -= 0.5f;
    }
    // These shifts use the scaled but unturned size and run along the screen axes: width 64 at
    // scaleX 2 moves left by 64, whatever the angle.
    if (flags & DRAW_CENTER_X)
        for (auto* corner = out; corner != out + 4; ++corner) corner->x -= w * sx / 2.0f;
    if (flags & DRAW_CENTER_Y)
        for (auto* corner = out; corner != out + 4; ++corner) corner->y -= h * sy / 2.0f;
    if (flags & DRAW_BOTTOM)
        for (auto* corner = out; corner != out + 4; ++corner) corner->y -= h * sy;

    // The pairs are the top corners 0 and 1 and the bottom corners 2 and 3. In a turned or tilted
    // sprite the two differ in y and depth as well, so the whole position is exchanged.
    if (flags & DRAW_MIRROR_X) {
        for (int pair = 0; pair < 4; pair += 2) {
            std::swap(out[pair].x, out[pair + 1].x);
            std::swap(out[pair].y, out[pair + 1].y);
            std::swap(depth[pair], depth[pair + 1]);
        }
    }
    if (flags & DRAW_MIRROR_Y) {
        out[0].v = out[1].v = top + dv;
        out[2].v = out[3].v = top;
    }
    // Until here depth holds plain z values; each corner is clamped separately, so a strong tilt
    // flattens at the limits.
    for (int i = 0; i < 4; ++i) DepthOf(out[i]) = SpriteDepth(depth[i], farZ);
}

}  // namespace

void SpriteRenderer::BuildSpriteQuad(SpriteCorner out[4], const SpriteSource& s, float x, float y, float z,
                                     const SpriteTransform* t, int flags) {
    BuildQuad(out, s, x, y, z, t, flags, farZ);
}

void SpriteRenderer::MakeVertex(SpriteVertex* vertex, float x, float y, float depth, float u, float v,
                                D3DCOLOR colour) {
    *vertex = SpriteVertex{x, y, depth, 1.0f, colour, u, v};
}

void SpriteRenderer::DrawSprite(IDirect3DDevice9* device, const SpriteSource& source, IDirect3DTexture9* texture,
                                float x, float y, float z, const SpriteTransform* transform, int flags) {
    SpriteVertex vertices[4];
    // BuildQuad writes only position, depth and texture coordinates, so the other vertex fields
    // are filled here.
    for (SpriteVertex& vertex : vertices) {
        vertex.rhw = 1.0f;
        vertex.diffuse = source.colour;
    }
    BuildQuad(vertices, source, x, y, z, transform, flags, farZ);
    device->SetTexture(0, texture);
    if (flags & DRAW_MIRROR_X) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(SpriteVertex));
    // A bound texture is referenced by the device, so it is unbound once the sprite is drawn.
    device->SetTexture(0, nullptr);
    // Later draws expect the counter-clockwise culling back.
    if (flags & DRAW_MIRROR_X) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

void SpriteRenderer::DrawRect(IDirect3DDevice9* device, float x, float y, float w, float h, D3DCOLOR colour,
                              float z) {
    // Only a z of exactly 0 is replaced and nothing is clamped, so z should lie above 0 and at
    // most at farZ. With farZ at 1000, z 0 gives 0.99999, slightly in front of a sprite drawn at z
    // 0.
    const float depth = 1.0f - (z == 0.0f ? 0.01f : z) / farZ;
    SpriteVertex vertices[4];
    MakeVertex(&vertices[0], x, y, depth, 0.0f, 0.0f, colour);
    MakeVertex(&vertices[1], x + w, y, depth, 0.0f, 0.0f, colour);
    MakeVertex(&vertices[2], x + w, y + h, depth, 0.0f, 0.0f, colour);
    MakeVertex(&vertices[3], x, y + h, depth, 0.0f, 0.0f, colour);
    device->SetTexture(0, nullptr);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(SpriteVertex));
}

void SpriteRenderer::DrawFan(IDirect3DDevice9* device, D3DXVECTOR3* points, const D3DCOLOR* colours, int count) {
    if (count <= 0) return;
    std::vector<SpriteVertex> vertices(static_cast<std::size_t>(count));
    device->SetTexture(0, nullptr);
    // The caller's points are rewritten even when there are too few to draw. Passing the same
    // array again would convert twice: z 250 becomes 0.75, and then 0.99925, so z must be set
    // afresh before each call.
    for (int i = 0; i < count; ++i) {
        if (points[i].z == 0.0f) points[i].z = 0.01f;
        points[i].z = 1.0f - points[i].z / farZ;
        MakeVertex(&vertices[i], points[i].x, points[i].y, points[i].z, 0.0f, 0.0f, colours[i]);
    }
    // A fan needs three points for its first triangle.
    if (count < 3) return;
    // Each point after the second adds a triangle: 5 points make 3.
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, static_cast<UINT>(count - 2), vertices.data(), sizeof(SpriteVertex));
}

bool SpriteRenderer::CreateTexture(IDirect3DDevice9* device, int width, int height, IDirect3DTexture9** texture,
                                   int mode) {
    HRESULT hr;
    // Direct3D allows render targets only in the default pool, whose textures must be released
    // before a device reset and made again after it; managed textures survive one.
    if (mode == 1)
        hr = D3DXCreateTexture(device, static_cast<UINT>(width), static_cast<UINT>(height), 0, D3DUSAGE_RENDERTARGET,
                               textureFormat, D3DPOOL_DEFAULT, texture);
    else
        hr = D3DXCreateTexture(device, static_cast<UINT>(width), static_cast<UINT>(height), 1,
                               static_cast<DWORD>(mode), textureFormat, D3DPOOL_MANAGED, texture);
    if (FAILED(hr)) {
        ShowErrorBox("テクスチャ読み込み失敗");
        return false;
    }
    return true;
}
