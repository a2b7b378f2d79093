// The filtered row samplers behind effects drawn larger, mirrored or turned:
// every sample equals the direct bilinear mix of its four texels, whichever
// of their several-pixels-at-once ways makes it, at every vector width this
// processor has.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/rasterizer_run.h"
#include "platform/d3d/rasterizer_simd.h"

namespace {

using platform::d3d::SampleLinearRow;
using platform::d3d::SampleLinearSloped;
using platform::d3d::UseVectors;
using platform::d3d::VectorWidth;
using platform::d3d::WidestVectors;

// The bilinear sample at the 16.16 position s (already moved back by half a
// texel) between two rows, texel indices clamped to the row.
std::uint32_t Direct(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s) {
    auto clamp = [width](std::int64_t i) { return static_cast<int>(i < 0 ? 0 : (i >= width ? width - 1 : i)); };
    const int x0 = clamp(s >> 16), x1 = clamp((s >> 16) + 1), fx = static_cast<int>((s >> 8) & 0xFF);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        auto c = [shift](std::uint32_t texel) { return static_cast<int>((texel >> shift) & 0xFF); };
        const int top = c(row0[x0]) * (256 - fx) + c(row0[x1]) * fx;
        const int bottom = c(row1[x0]) * (256 - fx) + c(row1[x1]) * fx;
        out |= static_cast<std::uint32_t>((top * (256 - fy) + bottom * fy + 32768) >> 16) << shift;
    }
    return out;
}

// Every width this processor has, the widest last; the widest is in use again
// once the test ends, however it ends.
struct EveryWidth {
    ~EveryWidth() { UseVectors(WidestVectors()); }
    std::vector<VectorWidth> widths() const {
        std::vector<VectorWidth> all;
        for (VectorWidth w : {VectorWidth::kBaseline, VectorWidth::kAvx2, VectorWidth::kAvx512})
            if (w <= WidestVectors()) all.push_back(w);
        return all;
    }
};

const char* Name(VectorWidth w) {
    switch (w) {
        case VectorWidth::kBaseline: return "baseline";
        case VectorWidth::kAvx2: return "AVX2";
        case VectorWidth::kAvx512: break;
    }
    return "AVX-512";
}

// Two texture rows, the second ending its allocation (so that a read past
// the row is caught): random texels, or channels all 0 and all 255 by turns,
// the extremes of every weighed sum.
std::vector<std::uint32_t> Rows(int width, bool extremes) {
    std::vector<std::uint32_t> rows(2 * static_cast<std::size_t>(width));
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = extremes ? ((i + i / width) % 2 ? 0xFFFFFFFFu : 0u) : (seed = seed * 1664525u + 1013904223u);
    return rows;
}

TEST(SampleLinearRow, EverySampleIsTheDirectMixOfItsFourTexels) {
    constexpr int kWidth = 300;  // wider than one batch of columns
    constexpr std::int64_t kTexel = 65536, kThird = kTexel * 2 / 3;  // drawn at one and a half times
    constexpr std::int64_t kNineTenths = kTexel * 10 / 9, kFourFifths = kTexel * 5 / 4;  // drawn smaller
    struct Case {
        const char* what;
        std::int64_t s, ds;
        int count, fy, width = kWidth;
    } cases[] = {
        {"one and a half, inside", 5 * kTexel + 1234, kThird, 77, 100},
        {"one texel a pixel", 3 * kTexel + 40000, kTexel, 61, 255},
        {"mirrored, one and a half", 60 * kTexel + 777, -kThird, 83, 17},
        {"mirrored, one texel a pixel", 70 * kTexel + 9, -kTexel, 45, 128},
        {"slowly, many pixels a texel", 2 * kTexel, kTexel / 7, 130, 64},
        {"a still column", 9 * kTexel + 300, 0, 19, 1},
        {"starting left of the row", -5 * kTexel - 300, kThird, 50, 0},
        {"running past the right end", (kWidth - 20) * kTexel + 5, kThird, 60, 200},
        {"mirrored past the left end", 10 * kTexel + 100, -kThird, 40, 90},
        {"longer than a batch", 1 * kTexel + 17, kTexel / 2, 520, 33},
        {"minified", 4 * kTexel + 3, 3 * kTexel + 111, 70, 210},
        {"mirrored, minified", (kWidth - 3) * kTexel, -2 * kTexel - 5, 120, 5},
        {"one pixel", 8 * kTexel + 65535, kThird, 1, 77},
        {"none", 8 * kTexel, kThird, 0, 77},
        // Sixteen pixels a step, gathered from a window of up to 64 columns.
        {"sixty-four columns, one window", 10 * kTexel + 0x1234, kTexel, 63, 120},
        {"sixty-five columns, two windows", 10 * kTexel + 0x1234, kTexel, 64, 121},
        {"mirrored, sixty-five columns", 90 * kTexel + 0x1234, -kTexel, 64, 122},
        {"one step exactly", 7 * kTexel + 5, kThird, 16, 40},
        {"a step and one", 7 * kTexel + 5, kThird, 17, 41},
        {"one short of two steps", 7 * kTexel + 5, -kThird, 31, 42},
        {"one texel a pixel, seventeen columns a step", 20 * kTexel + 65535, kTexel, 33, 99},
        // At one texel a pixel every pixel has the same fx; at 0 its second column weighs nothing.
        {"one texel a pixel on the columns", 3 * kTexel + 0xFF, kTexel, 61, 90},
        {"on the columns and the rows", 3 * kTexel, kTexel, 61, 0},
        {"on the columns up to the right end", (kWidth - 30) * kTexel + 0x80, kTexel, 40, 70},
        {"one texel a pixel up to the right end", (kWidth - 30) * kTexel + 0x4000, kTexel, 40, 71},
        {"two texels a pixel", 3 * kTexel + 1000, 2 * kTexel, 40, 150},
        {"mirrored, two texels a pixel", 250 * kTexel + 65535, -2 * kTexel, 40, 150},
        {"just over two texels a pixel", 3 * kTexel, 2 * kTexel + 1, 40, 3},
        {"batches at two texels a pixel", 1 * kTexel + 0x4321, 2 * kTexel, 300, 222, 700},
        {"mirrored batches, the second clamped", 400 * kTexel + 3, -2 * kTexel, 300, 222, 700},
        // Drawn smaller down to half size: four pixels' columns from one window of eight.
        {"drawn at nine tenths", 5 * kTexel + 4321, kNineTenths, 150, 111},
        {"mirrored at four fifths", 230 * kTexel + 999, -kFourFifths, 181, 47},
        {"just over one texel a pixel", 3 * kTexel + 65535, kTexel + 1, 77, 201},
        {"mirrored, just under two texels a pixel", 290 * kTexel + 12345, -2 * kTexel + 1, 133, 19},
        {"nine tenths from left of the row", -4 * kTexel - 5, kNineTenths, 90, 12},
        {"four fifths up to the right end", (kWidth - 60) * kTexel + 777, kFourFifths, 70, 80},
        {"mirrored nine tenths past the left end", 40 * kTexel + 5, -kNineTenths, 60, 81},
        {"three pixels at four fifths", 9 * kTexel + 3, kFourFifths, 3, 30},
        {"five pixels, mirrored at nine tenths", 9 * kTexel + 3, -kNineTenths, 5, 31},
        {"nine tenths, two batches", 2 * kTexel + 31, kNineTenths, 270, 140, 700},
        {"mirrored four fifths, two batches", 600 * kTexel + 17, -kFourFifths, 300, 141, 700},
        // Rows narrower than a step's columns, clamped at both ends.
        {"a narrow row, clamped at both ends", -3 * kTexel + 100, kThird, 40, 60, 5},
        {"mirrored across a narrow row", 9 * kTexel, -kThird, 40, 61, 5},
        {"a row of one texel", -2 * kTexel, kTexel / 3, 20, 62, 1},
        {"a row sixteen wide", -2 * kTexel, kThird, 40, 63, 16},
        {"a row seventeen wide", -2 * kTexel + 1, kThird, 40, 64, 17},
        // Far from the row: 8192 texels either way in 32 bits, farther another way.
        {"from 8192 texels left to far right", -8192 * kTexel, 2 * kTexel, 4100, 7},
        {"mirrored from 8192 texels right", 8192 * kTexel, -2 * kTexel, 4100, 8},
        {"farther left, into the row", -8200 * kTexel, 2 * kTexel, 4110, 9},
    };
    EveryWidth every;
    for (VectorWidth width : every.widths()) {
        UseVectors(width);
        for (bool extremes : {false, true})
            for (const Case& c : cases) {
                const std::vector<std::uint32_t> rows = Rows(c.width, extremes);
                const std::uint32_t* row0 = rows.data();
                const std::uint32_t* row1 = rows.data() + c.width;
                std::vector<std::uint32_t> out(c.count + 1, 0xDEADBEEFu);
                SampleLinearRow(row0, row1, c.width, c.fy, c.s, c.ds, c.count, out.data());
                std::string wrong;
                for (int k = 0; k < c.count && wrong.empty(); ++k)
                    if (out[k] != Direct(row0, row1, c.width, c.fy, c.s + k * c.ds)) wrong = "pixel " + std::to_string(k);
                const std::string where = std::string(c.what) + (extremes ? ", extreme texels, " : ", ") + Name(width);
                EXPECT_EQ(wrong, "") << where;
                EXPECT_EQ(out[c.count], 0xDEADBEEFu) << where << ": wrote past the run";
            }
    }
}

// A row whose texture position moves both ways (a sprite drawn turned): the
// texels clamp on both axes.
TEST(SampleLinearSloped, EverySampleIsTheDirectMixOfItsFourTexels) {
    constexpr std::int64_t kTexel = 65536;
    struct Case {
        const char* what;
        std::int64_t s, t, ds, dt;
        int count, width = 96, height = 64;
    } cases[] = {
        {"turned a little, inside", 10 * kTexel + 1234, 5 * kTexel + 777, kTexel - 3000, 9000, 60},
        {"turned a quarter", 40 * kTexel + 99, 3 * kTexel + 5, 0, kTexel, 50},
        {"turned half round and more", 90 * kTexel + 12345, 60 * kTexel + 54321, -kTexel + 100, -7000, 80},
        {"drawn five times its size", 2 * kTexel + 40000, 50 * kTexel + 3, 11000, -5000, 300},
        {"drawn at a third", 1 * kTexel, 1 * kTexel, 3 * kTexel - 1, 2 * kTexel + 7, 40},
        {"from outside the left and top, across, out at the right", -20 * kTexel, -9 * kTexel + 5, 2 * kTexel - 9,
         kTexel + 300, 70},
        {"from outside the bottom, up and out at the top", 30 * kTexel + 8, 70 * kTexel, 5000, -kTexel - 11, 90},
        {"along the last column and row", 94 * kTexel + 65535, 62 * kTexel + 65535, -100, -3, 20},
        {"past the last column and row", 94 * kTexel + 5, 62 * kTexel + 5, 40000, 30000, 30},
        {"never inside", -50 * kTexel, 10 * kTexel, 3000, 2000, 25},
        {"one pixel", 5 * kTexel + 1, 5 * kTexel + 2, 1000, 1000, 1},
        {"seven pixels", 5 * kTexel + 1, 5 * kTexel + 2, 1000, 1000, 7},
        {"nine pixels", 5 * kTexel + 1, 5 * kTexel + 2, 1000, 1000, 9},
        {"none", 5 * kTexel, 5 * kTexel, 1000, 1000, 0},
        {"steps of hundreds of texels", 0, 0, 300 * kTexel, 200 * kTexel + 5, 12},
        {"a texture one texel wide", -kTexel, 3 * kTexel, 7000, 9000, 20, 1, 16},
        {"a texture one texel high", 3 * kTexel, -kTexel, 9000, 7000, 20, 16, 1},
    };
    EveryWidth every;
    for (VectorWidth width : every.widths()) {
        UseVectors(width);
        for (bool extremes : {false, true})
            for (const Case& c : cases) {
                // The rows `pitch` apart, the last ending the allocation.
                const int pitch = c.width + 3;
                std::vector<std::uint32_t> texels = Rows(pitch * c.height / 2 + 1, extremes);
                texels.resize(static_cast<std::size_t>(pitch) * (c.height - 1) + c.width);
                texels.shrink_to_fit();
                auto row = [&](std::int64_t y) {
                    return texels.data() + static_cast<std::size_t>(y < 0 ? 0 : (y >= c.height ? c.height - 1 : y)) * pitch;
                };
                std::vector<std::uint32_t> out(c.count + 1, 0xDEADBEEFu);
                SampleLinearSloped(texels.data(), static_cast<std::size_t>(pitch), c.width, c.height, c.s, c.t, c.ds, c.dt,
                                   c.count, out.data());
                std::string wrong;
                for (int k = 0; k < c.count && wrong.empty(); ++k) {
                    const std::int64_t s = c.s + k * c.ds, t = c.t + k * c.dt;
                    const int fy = static_cast<int>((t >> 8) & 0xFF);
                    if (out[k] != Direct(row(t >> 16), row((t >> 16) + 1), c.width, fy, s)) wrong = "pixel " + std::to_string(k);
                }
                const std::string where = std::string(c.what) + (extremes ? ", extreme texels, " : ", ") + Name(width);
                EXPECT_EQ(wrong, "") << where;
                EXPECT_EQ(out[c.count], 0xDEADBEEFu) << where << ": wrote past the run";
            }
    }
}

}  // namespace
