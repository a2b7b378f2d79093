#include "foundation/texture_loader.h"
#include "foundation/error_box.h"

#include <string>

#include "foundation/sprite_renderer.h"
#include "platform/d3d/d3dx9.h"
#include "platform/d3d/draw_record.h"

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
constexpr DWORD kCoreHeaderSize = 12;
constexpr DWORD kInfoHeaderSize = 40;

// Where a BMP's palette lies: the 40-byte header and its later forms keep
// the bit count at byte 28, the number of colours at byte 46 and four bytes
// an entry; the 12-byte core header keeps the bit count at byte 24 and a
// whole palette of three bytes an entry.
struct PaletteForm {
    DWORD bits = 0;
    DWORD entries = 256;
    DWORD entrySize = 4;
    DWORD at = 0;
};

bool ReadPaletteForm(const BYTE* data, DWORD size, PaletteForm& form) {
    if (!data || size < kFileHeaderSize + 4) return false;
    const DWORD infoSize = ReadU32(data + 14);
    if (infoSize > size - kFileHeaderSize) return false;
    form.at = kFileHeaderSize + infoSize;
    if (infoSize == kCoreHeaderSize) {
        form.bits = data[24] | (data[25] << 8);
        form.entrySize = 3;
        return true;
    }
    if (infoSize < kInfoHeaderSize) return false;
    form.bits = data[28] | (data[29] << 8);
    form.entries = ReadU32(data + 46);
    if (form.entries == 0 || form.entries > 256) form.entries = 256;
    return true;
}

}  // namespace

bool TexMemOpen(IDirect3DDevice9* device, const void* data, DWORD size, IDirect3DTexture9** texture,
                D3DCOLOR colourKey, PALETTEENTRY* palette, UINT width, UINT height) {
    const D3DFORMAT format = GetSpriteRenderer()->textureFormat;
    HRESULT hr = D3D_OK;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        hr = D3DXCreateTextureFromFileInMemoryEx(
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
    // A picture the layer refused as such has said so itself.
    if (MayPass(hr))
        platform::ReportRefusedPicture(data, size, "out of memory, " + std::to_string(kOpenAttempts) + " times");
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
    // The header must be there to tell the bit count.
    PaletteForm form;
    const bool known = ReadPaletteForm(data, size, form);
    if (!known || form.bits != 8) {
        platform::ReportRefusedPicture(data, size,
                                       known ? "a colour table needs a 256-colour BMP, not one of " +
                                                   std::to_string(form.bits) + " bits a pixel"
                                             : "no BMP header that tells its bit count");
        surface->Release();
        ShowErrorBox("256色BMPではありません。::LoadTexSurfaceMem");
        return false;
    }
    // Only the entries the picture has, and only those inside the buffer; a
    // palette cut short makes the load below fail.
    if (colourTable) {
        for (DWORD i = 0; i < form.entries && form.at + (i + 1) * form.entrySize <= size; ++i) {
            BYTE* entry = data + form.at + i * form.entrySize;  // blue, green, red (, reserved)
            entry[0] = colourTable[i].peBlue;
            entry[1] = colourTable[i].peGreen;
            entry[2] = colourTable[i].peRed;
            if (form.entrySize == 4) entry[3] = colourTable[i].peFlags;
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
