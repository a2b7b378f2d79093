#include "platform/d3d/bmp.h"

#include <cstring>
#include <new>

#include "platform/d3d/d3dx9.h"

namespace platform::d3d {
namespace {

std::uint32_t U16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t I32(const unsigned char* p) {
    std::int32_t v;
    std::uint32_t u = U32(p);
    std::memcpy(&v, &u, 4);
    return v;
}

constexpr std::uint32_t kBiRgb = 0;
constexpr std::size_t kFileHeader = 14;

}  // namespace

HRESULT DecodeBmp(const void* data, std::size_t size, Picture& out) {
    const auto* b = static_cast<const unsigned char*>(data);
    if (!b || size < kFileHeader + 40 || b[0] != 'B' || b[1] != 'M') return D3DXERR_INVALIDDATA;
    const std::uint64_t offBits = U32(b + 10);
    const std::uint64_t infoSize = U32(b + 14);
    if (infoSize < 40 || kFileHeader + infoSize > size) return D3DXERR_INVALIDDATA;
    const std::int64_t width = I32(b + 18);
    const std::int64_t rawHeight = I32(b + 22);
    const std::uint32_t bits = U16(b + 28);
    const std::uint32_t compression = U32(b + 30);
    const std::uint64_t coloursUsed = U32(b + 46);
    const bool topDown = rawHeight < 0;
    const std::int64_t height = topDown ? -rawHeight : rawHeight;
    if (width < 1 || width > kMaxPictureSize || height < 1 || height > kMaxPictureSize) return D3DXERR_INVALIDDATA;
    if (compression != kBiRgb) return D3DXERR_INVALIDDATA;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return D3DXERR_INVALIDDATA;

    std::uint32_t palette[256];
    std::uint64_t paletteCount = 0;
    const std::uint64_t paletteAt = kFileHeader + infoSize;
    if (bits <= 8) {
        const std::uint64_t most = 1u << bits;
        paletteCount = (coloursUsed == 0 || coloursUsed > most) ? most : coloursUsed;
        if (paletteAt + paletteCount * 4 > size) return D3DXERR_INVALIDDATA;
        for (std::uint64_t i = 0; i < 256; ++i) {
            if (i < paletteCount) {
                const unsigned char* e = b + paletteAt + i * 4;  // blue, green, red, reserved
                palette[i] = 0xFF000000u | (static_cast<std::uint32_t>(e[2]) << 16) |
                             (static_cast<std::uint32_t>(e[1]) << 8) | e[0];
            } else {
                palette[i] = 0xFF000000u;
            }
        }
    }
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
    const std::uint64_t pixelsAt = offBits != 0 ? offBits : paletteAt + paletteCount * 4;
    if (pixelsAt < kFileHeader + infoSize || pixelsAt > size || stride * height > size - pixelsAt)
        return D3DXERR_INVALIDDATA;

    try {
        out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    for (std::int64_t row = 0; row < height; ++row) {
        const std::int64_t fileRow = topDown ? row : height - 1 - row;
        const unsigned char* src = b + pixelsAt + static_cast<std::uint64_t>(fileRow) * stride;
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(row) * width;
        for (std::int64_t x = 0; x < width; ++x) {
            switch (bits) {
                case 1: dst[x] = palette[(src[x / 8] >> (7 - x % 8)) & 1]; break;
                case 4: dst[x] = palette[(src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF]; break;
                case 8: dst[x] = palette[src[x]]; break;
                case 24: {
                    const unsigned char* p = src + x * 3;
                    dst[x] = 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) |
                             (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
                    break;
                }
                default: {  // 32 bits: blue, green, red and an unused byte
                    const unsigned char* p = src + x * 4;
                    dst[x] = 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) |
                             (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
                    break;
                }
            }
        }
    }
    return D3D_OK;
}

}  // namespace platform::d3d
