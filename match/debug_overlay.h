// The debug overlay: for now only the font that start-up and device
// recovery create and release.
#pragma once

#include "foundation/debug_font.h"

class DebugOverlay {
public:
    bool CreateFont(IDirect3DDevice9* device, int width, int height);

    DebugFont font;
};

DebugOverlay* GetDebugOverlay();
