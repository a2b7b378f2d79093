// The filtered row sampler in 512-bit registers, for processors with AVX-512
// (F and BW): sixteen pixels a step, exactly the samples SampleLinearRow
// (rasterizer_run.h) describes.  Internal to the rasteriser.
#pragma once

#include <cstdint>

namespace platform::d3d {

// SampleLinearRow's samples for rows of at most two texels a pixel, whose
// positions lie within 8192 texels of the texture row's start and whose
// texture is at most 8192 texels wide.  Returns false, having written
// nothing, for any other row (and in builds for other processors): the
// caller samples it another way.  Call it only while `Vectors()` is
// `VectorWidth::kAvx512`; any thread may.
bool SampleLinearRowAvx512(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s,
                           std::int64_t ds, int count, std::uint32_t* out);

}  // namespace platform::d3d
