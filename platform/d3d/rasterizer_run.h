// The rasteriser's fast span for the states sprites are drawn with: a run of
// pixels on one row whose texels follow one another along one texture row
// (a sprite drawn at its own size, mirrored or not), or all of one colour;
// one depth for the whole run; the depth test LESSEQUAL or none; the alpha
// test GREATER or none; opaque, alpha or additive blending.  It writes
// exactly the pixels and depths the general span writes (the arithmetic is
// described in d3d9.h), several pixels at a time where the processor can.
// Internal to the rasteriser; any thread may call it for its own target.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::d3d {

enum class RunBlend { kOpaque, kAlpha, kAdd };

struct PixelRun {
    std::uint32_t* colour = nullptr;        // the run's first pixel
    std::uint16_t* depth = nullptr;         // its depth; null: no depth test or write
    bool depthWrite = false;                // write `z` where a pixel is drawn (with `depth` only)
    std::uint16_t z = 0;                    // the depth of every pixel
    int alphaRef = -1;                      // a pixel is drawn only when its alpha > alphaRef
    const std::uint32_t* texels = nullptr;  // the first pixel's texel; null: every pixel is `diffuse`
    int texelStep = 1;                      // +1 or -1: where the next pixel's texel lies
    std::uint32_t diffuse = 0xFFFFFFFFu;    // multiplies the texels
    int count = 0;
    RunBlend blend = RunBlend::kOpaque;
    // How many times an additive run is drawn over itself (at least 1):
    // each pixel gets its sum that many times, saturated at each step.
    int repeat = 1;
};

void DrawPixelRun(const PixelRun& run);

// The function DrawPixelRun would call for runs with the states of `run`
// (everything but the pointers and the count), textured or not, to call
// for many such runs without choosing again.  It draws nothing for a count of 0.
using PixelRunFn = void (*)(const PixelRun&);
PixelRunFn PickPixelRun(const PixelRun& run, bool textured);

// The bilinear samples of `count` pixels between two texture rows weighted
// 256 - fy and fy: pixel k at the 16.16 position s + k ds, already moved
// back by half a texel; texel indices outside [0, width - 1] clamp.
void SampleLinearRow(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s,
                     std::int64_t ds, int count, std::uint32_t* out);

// The bilinear samples of `count` pixels of a row along which the texture
// position moves both ways (a sprite drawn turned): pixel k at the 16.16
// position (s + k ds, t + k dt), already moved back by half a texel, in a
// texture of rows `pitch` texels apart; texel indices outside it clamp.
void SampleLinearSloped(const std::uint32_t* texels, std::size_t pitch, int width, int height, std::int64_t s,
                        std::int64_t t, std::int64_t ds, std::int64_t dt, int count, std::uint32_t* out);

}  // namespace platform::d3d
