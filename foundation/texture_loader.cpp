#include "foundation/texture_loader.h"
#include "foundation/error_box.h"

#include "foundation/sprite_renderer.h"
#include "platform/d3d/d3dx9.h"

namespace {


constexpr int kOpenAttempts = 10000;
constexpr DWORD kRetryWaitMs = 5;

// Only running out of memory may pass by waiting; anything else (data that
// is no picture) fails the same way every time.
bool MayPass(HRESULT hr) { return hr == E_OUTOFMEMORY || hr == D3DERR_OUTOFVIDEOMEMORY; }

DWORD ReadU32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kInfoHeaderSize = 40;

}  // namespace

bool TexMemOpen(IDirect3DDevice9* device, const void* data, DWORD size, IDirect3DTexture9** texture,
                D3DCOLOR colourKey, PALETTEENTRY* palette, UINT width, UINT height) {
    const D3DFORMAT format = GetSpriteRenderer()->textureFormat;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
            device, data, size, width, height, 1, 0, format, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
            colourKey, nullptr, palette, texture);
        if (SUCCEEDED(hr)) return true;
        if (texture && *texture) {
            (*texture)->Release();
            *texture = nullptr;
        }
        if (!MayPass(hr)) break;
        Sleep(kRetryWaitMs);
    }
    ShowErrorBox("テクスチャ読み込み失敗(メモリ）::TexMemOpen");
    return false;
}

bool LoadTexSurfaceMem(IDirect3DDevice9*, BYTE* data, DWORD size, IDirect3DTexture9* texture, D3DCOLOR colourKey,
                       const PALETTEENTRY* colourTable, UINT level) {
    IDirect3DSurface9* surface = nullptr;
    if (!texture || FAILED(texture->GetSurfaceLevel(level, &surface)) || !surface) {
        ShowErrorBox("サーフェイス取得失敗。::LoadTexSurfaceMem");
        return false;
    }
    // The BITMAPINFOHEADER must be there to tell the bit count.
    const DWORD infoSize = (data && size >= kFileHeaderSize + kInfoHeaderSize) ? ReadU32(data + 14) : 0;
    if (infoSize < kInfoHeaderSize || infoSize > size - kFileHeaderSize || (data[28] | (data[29] << 8)) != 8) {
        surface->Release();
        ShowErrorBox("256色BMPではありません。::LoadTexSurfaceMem");
        return false;
    }
    // Only the entries the picture has, and only those inside the buffer; a
    // palette cut short makes the load below fail.
    DWORD entries = ReadU32(data + 46);
    if (entries == 0 || entries > 256) entries = 256;
    const DWORD paletteAt = kFileHeaderSize + infoSize;
    if (colourTable) {
        for (DWORD i = 0; i < entries && paletteAt + i * 4 + 4 <= size; ++i) {
            BYTE* entry = data + paletteAt + i * 4;  // blue, green, red, reserved
            entry[0] = colourTable[i].peBlue;
            entry[1] = colourTable[i].peGreen;
            entry[2] = colourTable[i].peRed;
            entry[3] = colourTable[i].peFlags;
        }
    }
    if (FAILED(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, data, size, nullptr, D3DX_FILTER_NONE,
                                               colourKey, nullptr))) {
        surface->Release();
        ShowErrorBox("サーフェイス書き込み失敗。::LoadTexSurfaceMem");
        return false;
    }
    surface->Release();
    return true;
}
