// Which vector instructions the rasteriser's runs and row sampler use: by
// default the widest this processor has.  Every width draws exactly the same
// pixels; tests step through the narrower ones to check that they do.
// Internal to the rasteriser.
#pragma once

namespace platform::d3d {

// Baseline: SSE2 on x86-64 (one pixel at a time elsewhere); AVX2; AVX-512
// with the byte/word and 128/256-bit forms (AVX512F, BW and VL).
enum class VectorWidth { kBaseline = 0, kAvx2 = 1, kAvx512 = 2 };

// The widest this processor and this build offer.
VectorWidth WidestVectors();

// The width in use.
VectorWidth Vectors();

// Uses `width`, or the widest there is when it asks for more.  Takes effect
// for triangles set up from then on; any thread may call it.
void UseVectors(VectorWidth width);

}  // namespace platform::d3d
