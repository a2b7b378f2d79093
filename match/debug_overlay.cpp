#include "match/debug_overlay.h"

bool DebugOverlay::CreateFont(IDirect3DDevice9* device, int width, int height) {
    return font.Create(device, width, height);
}
