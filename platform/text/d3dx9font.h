// The D3DX font the debug texts are drawn with, as our own declarations.
//
// Glyphs come from the same FreeType faces as the GDI fonts (see wingdi.h
// for the face names) and are drawn through the device as textured quads,
// one small managed texture per character kept by the font.  DrawTextA
// saves the render, texture-stage and sampler states it changes and puts
// them back before it returns.
#pragma once

#include "platform/d3d/d3dx9.h"
#include "platform/text/wingdi.h"

struct ID3DXSprite;

// DrawTextA formats.  Text is drawn from the top left of the rectangle;
// other alignments are not drawn.
constexpr DWORD DT_TOP = 0x00000000;
constexpr DWORD DT_LEFT = 0x00000000;
constexpr DWORD DT_SINGLELINE = 0x00000020;  // "\n" does not break the line
constexpr DWORD DT_EXPANDTABS = 0x00000040;  // tabs move to stops of 8 average widths
constexpr DWORD DT_NOCLIP = 0x00000100;      // not clipped to the rectangle

struct ID3DXFont : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // Draws `count` bytes of text (-1: up to the terminating NUL; a NUL
    // always ends it) in the rectangle, clipped to it unless DT_NOCLIP.
    // The text is UTF-8 like the layer's other texts; text that is no valid
    // UTF-8 is read as Shift-JIS.  No sprite is supported (it must be
    // null).  Answers the height of the lines drawn, 0 on failure; must be
    // called between BeginScene and EndScene.
    virtual INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format,
                          D3DCOLOR colour) = 0;
    // Nothing to do: the font's textures are managed.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

// height and width as in LOGFONTA; weight, mip levels, italic, character
// set, precision, quality and pitch are accepted and not drawn.
// D3DERR_INVALIDCALL without a device or output, E_FAIL when the face
// cannot be found.  Fault name "D3DXCreateFontA".
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels,
                        BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                        DWORD pitchAndFamily, LPCSTR faceName, ID3DXFont** font);
