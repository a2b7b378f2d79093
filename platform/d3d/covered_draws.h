// Which waiting draws a band of the picture can leave out: those whose every
// pixel in the band a later draw overwrites whatever lies there (a picture
// over the whole screen hides what was drawn under it).  Worked out once a
// picture, before its bands are drawn.  Internal to platform/d3d.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d/rasterizer.h"

namespace platform::d3d {

// A waiting draw as the search sees it.
struct DrawLayer {
    PixelBox touches;        // every pixel whose colour it may change
    PixelBox covers;         // pixels whose colour it sets whatever lies there (none: x0 > x1)
    bool keep = false;       // it does more than colour (writes depths): never left out
};

// For each band of `bandRows` rows (the last one cut at `height`) and each
// layer: covered[band * layers.size() + i] is 1 when no pixel of layer i in
// the band can show, as later layers cover them all.  A row's cover is kept
// as one stretch of columns, so some covered layers may be missed; none is
// taken for covered that is not.
void FindCoveredDraws(const std::vector<DrawLayer>& layers, int bandRows, int height, std::vector<std::uint8_t>& covered);

// Which texels of a texture are opaque (alpha 255), by blocks of sixteen
// along each row, to tell quickly whether all of a box's are.
class OpaqueBlocks {
public:
    void Build(const std::uint32_t* texels, int width, int height, int pitch);
    // Whether every texel of `box` (inside the texture it was built from,
    // which must be unchanged) is opaque.
    bool AllOpaque(const std::uint32_t* texels, const PixelBox& box) const;

private:
    static constexpr int kBlock = 16;
    int pitch_ = 0, words_ = 0;         // texels from row to row, words of block bits a row
    std::vector<std::uint64_t> bits_;   // per row, bit b: texels 16 b .. 16 b + 15 (those there are) opaque
};

}  // namespace platform::d3d
