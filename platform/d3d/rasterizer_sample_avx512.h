// The filtered row sampler in 512-bit registers, for processors with AVX-512
// (F and BW): sixteen pixels a step, exactly the samples SampleLinearRow
// (rasterizer_run.h) describes.  Internal to the rasteriser.
#pragma once

#include <cstdint>

namespace platform::d3d {

// SampleLinearRow's samples.  It takes rows of at most two texels a pixel
// whose positions lie within 8192 texels of the texture row's start, of
// textures at most 8192 texels wide; any other row (and every row in builds
// for other processors) it hands to SampleLinearRowNarrow.  Call it only
// while `Vectors()` is `VectorWidth::kAvx512`; any thread may.
void SampleLinearRowAvx512(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s,
                           std::int64_t ds, int count, std::uint32_t* out);

// SampleLinearRow's samples with AVX2, SSE2 or one pixel at a time, as the
// processor has them (rasterizer_run.cpp).
void SampleLinearRowNarrow(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s,
                           std::int64_t ds, int count, std::uint32_t* out);

}  // namespace platform::d3d
