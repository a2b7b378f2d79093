// The D3DX texture calls: empty textures, textures and surfaces from BMP
// files in memory, and surface copies.
#include <algorithm>

#include "platform/core/faults.h"
#include "platform/d3d/bmp.h"
#include "platform/d3d/d3d_objects.h"
#include "platform/d3d/draw_record.h"
#include "platform/d3d/d3dx9.h"

namespace platform::d3d {
namespace {

// Turns BMP bytes or another surface into texels of a destination surface, all through one
// unscaled copy. A file is decoded to a picture first, its size settles the size of a new texture
// where the caller leaves it open, and the copy then fills the top level. Each public call asks
// for an armed fault before it checks its arguments. The copy works on this library's own
// surfaces, so others are refused with D3DERR_INVALIDCALL.
UINT RoundUpPow2(UINT v) {
    UINT p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Source pixels to copy: a picture or a surface, row-major.
struct Source {
    // Borrowed: the picture or surface behind it must outlive the copy.
    const std::uint32_t* pixels;
    int width;
    int height;
    int pitch;  // pixels from one row to the next
};

// Right and bottom are exclusive: {0, 0, 64, 64} fits a 64 x 64 surface, {0, 0, 65, 64} does not.
// Empty and reversed rectangles fail too.
bool InsideRect(const RECT& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width &&
           r.bottom <= height;
}

// Writes the destination rectangle: the source rectangle unscaled at its top
// left, transparent black where the source has no pixel, and texels equal to
// a non-zero colour key transparent.
HRESULT Copy(Surface& dest, const RECT* destRect, const Source& src, const RECT* srcRect, D3DCOLOR colourKey) {
    RECT d = destRect ? *destRect : RECT{0, 0, dest.Width(), dest.Height()};
    RECT s = srcRect ? *srcRect : RECT{0, 0, src.width, src.height};
    // Checked before any write, so a refused call leaves the destination as it was. A rectangle
    // that reaches outside is refused, not clipped, which keeps the indices below within both
    // buffers.
    if (!InsideRect(d, dest.Width(), dest.Height()) || !InsideRect(s, src.width, src.height))
        return D3DERR_INVALIDCALL;
    // Waiting draws may still read or write these pixels, so they must be done before the texels
    // change. Finishing a source surface is left to the caller.
    dest.FinishDrawing();
    // The part both rectangles share: a 200 x 100 picture into 256 x 256 gives w 200 and h 100,
    // and the remaining texels are cleared.
    const int w = std::min(d.right - d.left, s.right - s.left);
    const int h = std::min(d.bottom - d.top, s.bottom - s.top);
    for (int y = d.top; y < d.bottom; ++y) {
        std::uint32_t* out = dest.Pixels() + static_cast<std::size_t>(y) * dest.Pitch();
        const int sy = y - d.top;
        for (int x = d.left; x < d.right; ++x) {
            const int sx = x - d.left;
            std::uint32_t texel = 0;
            if (sy < h && sx < w) {
                // Rows are stepped by pitch, as a surface's rows may be padded. With s.top 2,
                // s.left 8, pitch 64, sy 1 and sx 3 the index is 3 * 64 + 8 + 3 = 203.
                texel = src.pixels[static_cast<std::size_t>(s.top + sy) * src.pitch + s.left + sx];
                // The key is compared with its alpha byte, so a key of 0x00FF00FF does not match
                // an opaque 0xFFFF00FF texel.
                if (colourKey != 0 && texel == colourKey) texel = 0;
            }
            out[x] = texel;
        }
    }
    return D3D_OK;
}

// Null for a null pointer or a surface of another class; callers test for both at once.
Surface* OwnSurface(IDirect3DSurface9* surface) { return dynamic_cast<Surface*>(surface); }

// A file refused as no picture we read is told of on standard error, as the
// message boxes of the callers name neither the file nor the reason.
HRESULT Decode(const void* data, std::size_t size, Picture& picture) {
    std::string why;
    const HRESULT hr = DecodeBmp(data, size, picture, &why);
    if (hr == D3DXERR_INVALIDDATA) platform::ReportRefusedPicture(data, size, why);
    return hr;
}

// Gives the picture's size, not the possibly larger texture's, and the same format whatever the
// file's bit depth.
void FillInfo(D3DXIMAGE_INFO* info, const Picture& picture) {
    if (info)
        *info = D3DXIMAGE_INFO{static_cast<UINT>(picture.width), static_cast<UINT>(picture.height), 1, 1,
                               D3DFMT_X8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_BMP};
}

}  // namespace
}  // namespace platform::d3d

using namespace platform::d3d;

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    // Cleared ahead of every early return, so a failed call leaves null and not an old pointer.
    if (texture) *texture = nullptr;
    if (HRESULT hr = Fault<"D3DXCreateTexture">(); hr != D3D_OK) return hr;
    if (!device || !texture) return D3DERR_INVALIDCALL;
    if (width == 0 || width == D3DX_DEFAULT) width = 256;
    if (height == 0 || height == D3DX_DEFAULT) height = 256;
    // The device takes 0 as the whole chain.
    if (mipLevels == D3DX_DEFAULT) mipLevels = 0;
    if (format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
    return device->CreateTexture(width, height, mipLevels, usage, format, pool, texture, nullptr);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, LPCVOID data, UINT dataSize, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD, DWORD, D3DCOLOR colourKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY*, IDirect3DTexture9** texture) {
    if (texture) *texture = nullptr;
    if (HRESULT hr = Fault<"D3DXCreateTextureFromFileInMemoryEx">(); hr != D3D_OK) return hr;
    if (!device || !data || dataSize == 0 || !texture) return D3DERR_INVALIDCALL;
    Picture picture;
    // Decoded before the texture is made: the size depends on it, and a refused file then creates
    // nothing.
    if (HRESULT hr = Decode(data, dataSize, picture); hr != D3D_OK) return hr;
    // For a picture 200 wide, 0 gives 256, D3DX_FROM_FILE gives 200 and an explicit 300 stays 300.
    auto size = [](UINT asked, int own) {
        if (asked == 0 || asked == D3DX_DEFAULT) return RoundUpPow2(static_cast<UINT>(own));
        if (asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE) return static_cast<UINT>(own);
        return asked;
    };
    width = size(width, picture.width);
    height = size(height, picture.height);
    if (mipLevels == D3DX_DEFAULT) mipLevels = 0;
    if (mipLevels == D3DX_FROM_FILE) mipLevels = 1;
    if (format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
    IDirect3DTexture9* created = nullptr;
    if (HRESULT hr = device->CreateTexture(width, height, mipLevels, usage, format, pool, &created, nullptr);
        hr != D3D_OK)
        return hr;
    IDirect3DSurface9* top = nullptr;
    created->GetSurfaceLevel(0, &top);
    Surface* surface = OwnSurface(top);
    HRESULT hr = surface ? Copy(*surface, nullptr, Source{picture.pixels.data(), picture.width, picture.height, picture.width},
                                nullptr, colourKey)
                         : D3DERR_INVALIDCALL;
    // A surface shares its texture's reference count, so this returns the reference taken with the
    // level; created still holds its own.
    if (top) top->Release();
    if (hr != D3D_OK) {
        created->Release();
        return hr;
    }
    FillInfo(info, picture);
    if (auto* own = dynamic_cast<Texture*>(created)) own->SetEntryName(EntryNameOf(data, dataSize));
    *texture = created;
    return D3D_OK;
}

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect,
                                        LPCVOID data, UINT dataSize, const RECT* srcRect, DWORD,
                                        D3DCOLOR colourKey, D3DXIMAGE_INFO* info) {
    if (HRESULT hr = Fault<"D3DXLoadSurfaceFromFileInMemory">(); hr != D3D_OK) return hr;
    Surface* surface = OwnSurface(dest);
    if (!surface || !data || dataSize == 0) return D3DERR_INVALIDCALL;
    Picture picture;
    if (HRESULT hr = Decode(data, dataSize, picture); hr != D3D_OK) return hr;
    HRESULT hr =
        Copy(*surface, destRect, Source{picture.pixels.data(), picture.width, picture.height, picture.width}, srcRect, colourKey);
    if (hr == D3D_OK) {
        FillInfo(info, picture);
        // The back buffer is owned by the device, so the cast gives null and no name is recorded.
        // An empty name leaves the texture's earlier one in place.
        if (auto* own = dynamic_cast<Texture*>(surface->Owner())) {
            if (std::string name = EntryNameOf(data, dataSize); !name.empty()) own->SetEntryName(std::move(name));
        }
    }
    return hr;
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect,
                                   IDirect3DSurface9* src, const PALETTEENTRY*, const RECT* srcRect, DWORD,
                                   D3DCOLOR colourKey) {
    if (HRESULT hr = Fault<"D3DXLoadSurfaceFromSurface">(); hr != D3D_OK) return hr;
    Surface* to = OwnSurface(dest);
    Surface* from = OwnSurface(src);
    if (!to || !from) return D3DERR_INVALIDCALL;
    // Copying within one surface could read texels that the same copy had already overwritten.
    if (to == from) return D3DERR_INVALIDCALL;
    // The source must hold its final pixels before it is read; Copy finishes only the destination.
    from->FinishDrawing();
    return Copy(*to, destRect, Source{from->Pixels(), from->Width(), from->Height(), from->Pitch()}, srcRect, colourKey);
}
