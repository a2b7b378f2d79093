// The small D3DX text font of the debug overlay: made at start-up and again
// around device resets and screen-mode switches, released in between.
#pragma once

#include <cstdint>

struct IDirect3DDevice9;
struct ID3DXFont;

class DebugFont {
public:
    // A font of the given cell height and average width in "ＭＳ ゴシック".
    // On failure a box "D3DXCreateFont FALSE" (caption "OK") and false; the
    // game goes on without the font.  A font still held is released first.
    virtual bool Create(IDirect3DDevice9* device, int width, int height);
    // Draws the text (UTF-8) with its top left at (x, y), tabs expanded,
    // clipped to the 640 x 480 picture; nothing without a font.
    virtual void DrawString(const char* text, int x, int y, std::uint32_t colour);
    virtual void Release();

    ID3DXFont* font = nullptr;
};

// The one debug font: the debug overlay's (match/debug_overlay.h), which the
// shell makes again around device resets and screen-mode switches and
// releases while the device is lost.  Given by the program
// (program/shell_links.cpp), as the overlay belongs to the
// match play above this folder.
DebugFont* GetDebugFont();
