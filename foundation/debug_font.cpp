/*
 * Wraps one D3DX font whose pointer is null whenever no font is held, which lets drawing and
 * releasing do nothing in that state.
 */
#include "foundation/debug_font.h"

#include "platform/text/d3dx9font.h"

bool DebugFont::Create(IDirect3DDevice9* device, int width, int height) {
    Release();
    // A negative width is passed as 0, which leaves the choice of width to the font mapper.
    const HRESULT result = D3DXCreateFontA(device, height, width < 0 ? 0u : static_cast<UINT>(width), 0, 0, FALSE,
                                           SHIFTJIS_CHARSET, 0, 0, 0, "ＭＳ ゴシック", &font);
    if (FAILED(result) || !font) {
        font = nullptr;
        MessageBoxA(nullptr, "D3DXCreateFont FALSE", "OK", MB_OK);
        return false;
    }
    return true;
}

void DebugFont::DrawString(const char* text, int x, int y, std::uint32_t colour) {
    if (!font || !text) return;
    // Right and bottom are picture edges, not a size, so they don't depend on x and y.
    RECT area{x, y, 640, 480};
    font->DrawTextA(nullptr, text, -1, &area, DT_EXPANDTABS, colour);
}

void DebugFont::Release() {
    if (font) font->Release();
    font = nullptr;
}
