// The debug overlay: for now only the font that start-up and device
// recovery create and release.
#pragma once

#include "foundation/debug_font.h"

class DebugOverlay {
public:
    // Makes the debug font (DebugFont::Create).
    bool CreateFont(IDirect3DDevice9* device, int width, int height);

    DebugFont font;
};

// The single instance, made on first use and never destroyed.
DebugOverlay* GetDebugOverlay();
