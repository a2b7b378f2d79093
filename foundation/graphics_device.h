// The Direct3D 9 object and the one device everything is drawn through: a
// 640x480 back buffer for the game window, switched between window and full
// screen, and reset when it has been lost.
#pragma once

#include "platform/core/win32.h"
#include "platform/d3d/d3d9.h"

class GraphicsDevice {
public:
    // Creates Direct3D and the device; false after a message box.
    bool Create(HWND window, int width, int height);
    // 1 hardware vertex processing (vertex shader 1.1 or later), 2 software.
    int ChooseVertexProcessing(const D3DCAPS9& caps);
    // Switches between window and full screen; always true.
    bool ToggleWindowed(HWND window);
    // Presents the back buffer and recovers a lost device: 0 presented (or
    // nothing done), 1 the device was reset, 2 still lost, -1 fatal.
    int Present();

    IDirect3D9* direct3D = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DDISPLAYMODE displayMode{};
    D3DPRESENT_PARAMETERS presentParameters{};
    int vertexProcessing = 0;

private:
    int ResetDevice();
};

GraphicsDevice* GetGraphicsDevice();

// The present parameters of the game's device: a back buffer of the given
// size in X8R8G8B8 with a 16-bit depth buffer, windowed, lockable.
D3DPRESENT_PARAMETERS GamePresentParameters(HWND window, int width, int height);
