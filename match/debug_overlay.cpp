#include "match/debug_overlay.h"

bool DebugOverlay::CreateFont(IDirect3DDevice9* device, int width, int height) {
    return font.Create(device, width, height);
}

DebugOverlay* GetDebugOverlay() {
    static DebugOverlay* overlay = new DebugOverlay;  // lives until the process ends
    return overlay;
}
