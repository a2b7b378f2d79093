// Everything the game shows is drawn as pre-transformed, textured and
// coloured quads through this renderer: sprites (a rectangle of a texture,
// optionally scaled, rotated about a pivot, tilted in depth and mirrored),
// untextured rectangles and fans, with one of seven blend modes.  It also
// makes empty textures.
//
// Depth: a sprite's z runs from just above 0 (farthest) to farZ (nearest);
// the depth written is 1 - z / farZ, so a greater z draws in front.
#pragma once

#include <atomic>

#include "platform/d3d/d3d9.h"
#include "platform/d3d/d3dx9.h"

// The one vertex format of the game (FVF 0x144, 28 bytes).
struct SpriteVertex {
    float x, y, z;  // screen position; z the depth 0..1
    float rhw;      // always 1
    D3DCOLOR diffuse;
    float u, v;
};
static_assert(sizeof(SpriteVertex) == 28);

constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// What a sprite draws: a rectangle of a texture in texture pixels, the
// colour of all four corners (its alpha is the opacity) and the texture's
// size (taken as unsigned).
struct SpriteSource {
    float srcX, srcY, srcW, srcH;
    D3DCOLOR colour;
    int texWidth, texHeight;
};

// An optional placement of a sprite.
struct SpriteTransform {
    float scaleX, scaleY;
    float angle;           // radians, positive turns clockwise on the screen
    float pivotX, pivotY;  // rotation centre from the unscaled top-left corner
    float offsetX, offsetY;
    float edgeX;           // non-zero: the screen x of the texture's left edge, relative to x
    int order;             // bit 0 set: rotate then scale; clear: scale then rotate
    int pivotFlags;        // 1: + W / 2 to pivotX, 2: + H / 2 to pivotY, 4: + H to pivotY
    float tilt;            // radians: tilts the sprite in depth
};

enum : int {
    DRAW_CENTER_X = 0x01,  // x is the horizontal centre
    DRAW_CENTER_Y = 0x02,  // y is the vertical centre
    DRAW_BOTTOM = 0x04,    // y is the bottom edge
    DRAW_MIRROR_X = 0x08,  // mirrored left-right (culling off for the draw)
    DRAW_MIRROR_Y = 0x10,  // mirrored top-bottom
};

enum BlendMode : int {
    BLEND_NONE = 0,
    BLEND_ALPHA = 1,
    BLEND_ADD = 2,
    BLEND_PREMULTIPLIED = 3,
    BLEND_DARKEN = 4,
    BLEND_INVERT = 5,
    BLEND_MULTIPLY = 6,
};

// One corner of a sprite quad as BuildSpriteQuad computes it.
struct SpriteCorner {
    float x, y;
    float depth;  // the vertex depth 0..1
    float u, v;
};

class SpriteRenderer {
public:
    // Sets the formats and the fixed render state; false after a message box.
    bool InitRenderState(IDirect3DDevice9* device);
    // Min, mag and mip filter of a sampler: 1 point, 2 linear.
    bool SetTextureFilter(IDirect3DDevice9* device, DWORD sampler, DWORD filter);
    // As BlendMode; other values change nothing.
    void SetBlendMode(IDirect3DDevice9* device, int mode);
    // One sprite; (x, y) is the top-left corner before the flags' adjustments.
    void DrawSprite(IDirect3DDevice9* device, const SpriteSource& source, IDirect3DTexture9* texture, float x,
                    float y, float z, const SpriteTransform* transform, int flags);
    // The four corners of a sprite, in fan order.
    void BuildSpriteQuad(SpriteCorner out[4], const SpriteSource& source, float x, float y, float z,
                         const SpriteTransform* transform, int flags);
    void MakeVertex(SpriteVertex* vertex, float x, float y, float depth, float u, float v, D3DCOLOR colour);
    // An untextured filled rectangle.
    void DrawRect(IDirect3DDevice9* device, float x, float y, float w, float h, D3DCOLOR colour, float z);
    // An untextured fan through `count` points, one colour each; each
    // point's z is replaced by the depth computed for it.  Fewer than three
    // points draw nothing.
    void DrawFan(IDirect3DDevice9* device, D3DXVECTOR3* points, const D3DCOLOR* colours, int count);
    // An empty texture: mode 1 a render target with all mip levels in the
    // default pool; any other mode one level of usage `mode`, managed.
    // False after a message box.
    bool CreateTexture(IDirect3DDevice9* device, int width, int height, IDirect3DTexture9** texture, int mode);

    // Read by the picture loader thread while the main thread may set the
    // render state again (Alt+Enter, a reset).
    std::atomic<D3DFORMAT> textureFormat{D3DFMT_A8R8G8B8};
    float farZ = 1000.0f;
};

SpriteRenderer* GetSpriteRenderer();
