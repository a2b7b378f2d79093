// Textures from picture files held in memory (BMP in practice).
#pragma once

#include "platform/d3d/d3d9.h"

// A texture of a picture file: width and height 0 take the picture's size
// rounded up to powers of two; texels equal to the colour key become
// transparent black.  A failure that can pass (out of memory) is tried
// again, up to 10000 times 5 ms apart; other failures end at once.  False
// after a message box.
bool TexMemOpen(IDirect3DDevice9* device, const void* data, DWORD size, IDirect3DTexture9** texture,
                D3DCOLOR colourKey, PALETTEENTRY* palette, UINT width, UINT height);

// Replaces the palette of a 256-colour BMP (in the caller's buffer; plain or
// RLE8, any header, the core header's three-byte entries too) by a colour
// table of 256 entries (red, green, blue, alpha) and loads the picture into
// one level of an existing texture, at its top left.  The device is not
// used.  False after a message box; a picture refused is also named, with
// the reason, on standard error.
bool LoadTexSurfaceMem(IDirect3DDevice9* device, BYTE* data, DWORD size, IDirect3DTexture9* texture,
                       D3DCOLOR colourKey, const PALETTEENTRY* colourTable, UINT level);
