// Reading BMP files held in memory into A8R8G8B8 pictures: the 40-byte
// header and its later forms (V4, V5), the 12-byte core header of OS/2
// with its 3-byte palette entries; 1, 4 and 8 bits a pixel from a palette,
// plain or RLE4 / RLE8 compressed; 16 bits (5-5-5, or any masks given as
// bit fields), 24 bits and 32 bits (plain, or bit fields with or without an
// alpha mask); rows bottom-up, or top-down where uncompressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/win32.h"

namespace platform::d3d {

// No picture can be larger than a texture, so none is decoded beyond it.
constexpr int kMaxPictureSize = 4096;

struct Picture {
    int width = 0;
    int height = 0;
    // Rows top to bottom.  Opaque but where 32-bit or 16-bit bit fields
    // give an alpha mask; pixels an RLE picture skips (delta, early end of
    // a row or of the picture) take the palette's first colour.
    std::vector<std::uint32_t> pixels;
};

// D3D_OK, D3DXERR_INVALIDDATA (not a BMP, a form not read, or damaged: `why`
// then says which, in a few words; nothing outside the `size` bytes is read)
// or E_OUTOFMEMORY.
HRESULT DecodeBmp(const void* data, std::size_t size, Picture& out, std::string* why = nullptr);

}  // namespace platform::d3d
