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

}  // namespace platform::d3d
