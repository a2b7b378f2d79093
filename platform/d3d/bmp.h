// Reading BMP files held in memory into A8R8G8B8 pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/win32.h"

namespace platform::d3d {

// No picture can be larger than a texture, so none is decoded beyond it.
constexpr int kMaxPictureSize = 4096;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // rows top to bottom, every pixel opaque
};

// D3D_OK, D3DXERR_INVALIDDATA (not a BMP we read, or too short for what its
// headers promise) or E_OUTOFMEMORY.
HRESULT DecodeBmp(const void* data, std::size_t size, Picture& out);

}  // namespace platform::d3d
