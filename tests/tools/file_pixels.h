// The pixels of the placeholder pictures as their files hold them, for the
// data set's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/win32.h"
#include "tests/platform/text/test_device.h"
#include "tools/lib/assets.h"

// The pixels of a generated BMP as the file holds them (8 bits through its
// palette, or 24 bits), rows top to bottom, 0xFFRRGGBB.
inline text_test::Texels FilePixels(const std::vector<BYTE>& file) {
    text_test::Texels t;
    if (file.size() < 54) return t;
    const int width = static_cast<int>(hm::tools::Get32(&file[18])), height = static_cast<int>(hm::tools::Get32(&file[22]));
    const int bits = hm::tools::Get16(&file[hm::tools::kBmpBitCountOffset]);
    const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) / 4 * 4;
    const BYTE* data = &file[hm::tools::Get32(&file[10])];
    t.width = static_cast<UINT>(width);
    t.height = static_cast<UINT>(height);
    t.argb.reserve(static_cast<std::size_t>(width) * height);
    std::uint32_t palette[256] = {};
    for (int i = 0; bits == 8 && i < 256; ++i) palette[i] = hm::tools::Get32(&file[hm::tools::kBmpPaletteOffset + 4 * i]) | 0xFF000000u;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = data + static_cast<std::size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x)
            t.argb.push_back(bits == 8 ? palette[row[x]] : 0xFF000000u | row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x]);
    }
    return t;
}

