// The Direct3D 9 object and the one device everything is drawn through.
// (Least body for now: filled in with the Direct3D stand-in.)
#pragma once

#include "platform/core/win32.h"

struct IDirect3D9;
struct IDirect3DDevice9;

class GraphicsDevice {
public:
    bool Create(HWND window, int width, int height);
    bool ToggleWindowed(HWND window);
    // 0 presented, 1 reset, 2 still lost, -1 fatal.
    int Present();

    IDirect3D9* direct3D = nullptr;
    IDirect3DDevice9* device = nullptr;
};

GraphicsDevice* GetGraphicsDevice();
