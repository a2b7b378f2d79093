#include "foundation/debug_font.h"

bool DebugFont::Create(IDirect3DDevice9*, int, int) { return true; }
void DebugFont::DrawString(const char*, int, int, std::uint32_t) {}
void DebugFont::Release() { font = nullptr; }
