// D3DX 9: our own declarations of the utility calls the game makes: textures
// from BMP files held in memory, surface copies, and the plane and vector
// operations of stage collision.  The debug font (ID3DXFont,
// D3DXCreateFontA) is declared in platform/text/d3dx9font.h.
#pragma once

#include "platform/d3d/d3d9.h"

struct ID3DXFont;

// ---- Constants --------------------------------------------------------------

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;          // size from the file, rounded up to a power of two
constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;  // size from the file as it is
constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFDu;        // size from the file as it is

constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;

// The data is no picture the loaders can read.
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// ---- Textures ---------------------------------------------------------------
//
// Pictures: BMP files of every standard form (platform/d3d/bmp.h): the
// 40-byte header, V4, V5 or the 12-byte core header; 1, 4 or 8 bits per
// pixel, plain or RLE compressed, 16 bits (5-5-5 or bit fields), 24 or 32
// bits (plain or bit fields), bottom-up or top-down.  Texels become
// A8R8G8B8, opaque unless bit fields give an alpha mask (the fourth byte of
// palette entries and of plain 32-bit pixels is not alpha); a texel equal
// to a non-zero colour key (all four bytes) becomes transparent black (0).
// Only D3DX_FILTER_NONE is done, whatever filter is asked for: the picture
// goes to the top left of the destination unscaled, clipped to it, and the
// destination outside the picture becomes transparent black.  A file that
// is damaged, of another kind or of a size beyond 4096 pixels answers
// D3DXERR_INVALIDDATA at once, with a line on standard error naming the
// pack entry (platform::NameEntryBytes) and the reason; running out of
// memory answers E_OUTOFMEMORY.

// An empty texture.  width or height 0 or D3DX_DEFAULT: 256; levels 0: the
// whole chain.  Fault name "D3DXCreateTexture".
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

// A texture from a picture file in memory.  width, height 0 or D3DX_DEFAULT:
// the picture's, rounded up to powers of two.  mipLevels 0 or D3DX_DEFAULT:
// the whole chain (levels below the top are left transparent black).
// format D3DFMT_UNKNOWN: A8R8G8B8.  info (optional) receives the picture's
// own size; palette (optional) is not used for A8R8G8B8.
// Fault name "D3DXCreateTextureFromFileInMemoryEx".
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, LPCVOID data, UINT dataSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                            D3DCOLOR colourKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY* palette, IDirect3DTexture9** texture);

// Loads a picture file in memory into a surface: destRect null the whole
// surface, srcRect null the whole picture.
// Fault name "D3DXLoadSurfaceFromFileInMemory".
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette,
                                        const RECT* destRect, LPCVOID data, UINT dataSize, const RECT* srcRect,
                                        DWORD filter, D3DCOLOR colourKey, D3DXIMAGE_INFO* info);

// Copies one surface into another (rectangles null: whole surfaces); texels
// equal to a non-zero colour key become transparent black.
// Fault name "D3DXLoadSurfaceFromSurface".
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette,
                                   const RECT* destRect, IDirect3DSurface9* src, const PALETTEENTRY* srcPalette,
                                   const RECT* srcRect, DWORD filter, D3DCOLOR colourKey);

// ---- Planes and vectors -----------------------------------------------------
//
// 32-bit float arithmetic in exactly this order, no multiply-add contracted:
//   dot(a, b)   = a.x * b.x + a.y * b.y + a.z * b.z (left to right)
//   cross(a, b) = (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x)
//   D3DXVec3Normalize: len = sqrtf(dot(v, v)); (0, 0, 0) when len is 0,
//     else each component divided by len.
//   D3DXPlaneFromPoints(p1, p2, p3): n = Normalize(cross(p2 - p1, p3 - p1));
//     (a, b, c) = n, d = -dot(p1, n).
//   D3DXPlaneIntersectLine(plane, v1, v2): dir = v2 - v1;
//     den = a dir.x + b dir.y + c dir.z; null when den is 0; otherwise
//     s = (d + (a v1.x + b v1.y + c v1.z)) / den and the point is v1 - s dir.

struct D3DXVECTOR3 {
    float x, y, z;
};

struct D3DXPLANE {
    float a, b, c, d;
};

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                               const D3DXVECTOR3* p3);
// The point where the line through v1 and v2 meets the plane; null when the
// line runs parallel to it.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* plane, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2);
