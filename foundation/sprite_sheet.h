// A texture and its table of cell rectangles.  Every sheet owns its texture;
// there is no texture cache.
#pragma once

#include <memory>

#include "platform/d3d/d3d9.h"

// One cell of a sheet, in texture pixels.
struct SpriteCell {
    float x, y, w, h;
};

class SpriteSheet {
public:
    SpriteSheet() = default;
    SpriteSheet(const SpriteSheet&) = delete;
    SpriteSheet& operator=(const SpriteSheet&) = delete;
    ~SpriteSheet() { Release(); }

    // Releases the texture and frees the cells.
    void Release();
    // Cells for n cells (contents unset).
    bool AllocRects(int n);
    // False (and no change) when the cell index is out of range.
    bool SetRect(float x, float y, float w, float h, int cell);
    // width and height from the texture's level 0; false after a message box.
    bool QuerySize();

    int cellCount = 0;
    int width = 0;
    int height = 0;
    IDirect3DTexture9* texture = nullptr;
    std::unique_ptr<SpriteCell[]> cells;
};
