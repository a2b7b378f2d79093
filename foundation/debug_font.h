// The small D3DX text font of the debug overlay.  (Least body for now.)
#pragma once

#include <cstdint>

struct IDirect3DDevice9;
struct ID3DXFont;

class DebugFont {
public:
    virtual bool Create(IDirect3DDevice9* device, int width, int height);
    virtual void DrawString(const char* text, int x, int y, std::uint32_t colour);
    virtual void Release();

    ID3DXFont* font = nullptr;
};
