// The 8-bit channel arithmetic shared by the rasteriser's spans: rounded
// products (d3d9.h describes the rounding) and packing of A8R8G8B8 pixels.
#pragma once

#include <cstdint>

namespace platform::d3d::pixel {

// Round-to-nearest product and blend sums of 8-bit channels.
inline int Div255(int x) { return (x + 127) / 255; }
inline int Sat(int x) { return x > 255 ? 255 : x; }

inline int Channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFFu); }

inline std::uint32_t Pack(int a, int r, int g, int b) {
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

// Channel by channel, alpha included.
inline std::uint32_t Modulate(std::uint32_t x, std::uint32_t y) {
    return Pack(Div255(Channel(x, 24) * Channel(y, 24)), Div255(Channel(x, 16) * Channel(y, 16)),
                Div255(Channel(x, 8) * Channel(y, 8)), Div255(Channel(x, 0) * Channel(y, 0)));
}

}  // namespace platform::d3d::pixel
