/*
 * Fills and empties a sheet: the cell table must be allocated before rectangles can be stored in
 * it, and the texture pointer must be set before its size can be read. Release leaves width and
 * height as they were.
 */
#include "foundation/sprite_sheet.h"
#include "foundation/error_box.h"

#include <new>

void SpriteSheet::Release() {
    if (texture) texture->Release();
    texture = nullptr;
    if (cellCount != 0) {
        cells.reset();
        cellCount = 0;
    }
}

bool SpriteSheet::AllocRects(int n) {
    if (n < 0) n = 0;
    cells.reset(new SpriteCell[static_cast<std::size_t>(n)]);
    cellCount = n;
    return true;
}

bool SpriteSheet::SetRect(float x, float y, float w, float h, int cell) {
    if (cell < 0 || cell >= cellCount) return false;
    cells[cell] = SpriteCell{x, y, w, h};
    return true;
}

bool SpriteSheet::QuerySize() {
    if (!texture) {
        ShowErrorBox("テクスチャが設定されてません");
        return false;
    }
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, &surface)) || !surface) {
        ShowErrorBox("テクスチャからサーフェイス取得失敗");
        return false;
    }
    // GetSurfaceLevel added a reference, so each way out from here on has to release the surface
    // once.
    D3DSURFACE_DESC desc{};
    if (FAILED(surface->GetDesc(&desc))) {
        surface->Release();
        ShowErrorBox("サーフェイス情報取得失敗");
        return false;
    }
    width = static_cast<int>(desc.Width);
    height = static_cast<int>(desc.Height);
    surface->Release();
    return true;
}
