// The filtered row sampler behind effects drawn larger or mirrored: every
// sample equals the direct bilinear mix of its four texels, whichever of
// its several-pixels-at-once ways makes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/rasterizer_run.h"

namespace {

using platform::d3d::SampleLinearRow;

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

TEST(SampleLinearRow, EverySampleIsTheDirectMixOfItsFourTexels) {
    constexpr int kWidth = 300;  // wider than one batch of columns
    std::vector<std::uint32_t> rows(2 * kWidth);
    std::uint32_t seed = 12345;
    for (std::uint32_t& texel : rows) texel = seed = seed * 1664525u + 1013904223u;
    const std::uint32_t* row0 = rows.data();
    const std::uint32_t* row1 = rows.data() + kWidth;
    const std::int64_t third = 65536 * 2 / 3;  // drawn at one and a half times
    struct Case {
        const char* what;
        std::int64_t s, ds;
        int count, fy;
    } cases[] = {
        {"one and a half, inside", 5 * 65536 + 1234, third, 77, 100},
        {"one texel a pixel", 3 * 65536 + 40000, 65536, 61, 255},
        {"mirrored, one and a half", 60 * 65536 + 777, -third, 83, 17},
        {"mirrored, one texel a pixel", 70 * 65536 + 9, -65536, 45, 128},
        {"slowly, many pixels a texel", 2 * 65536, 65536 / 7, 130, 64},
        {"a still column", 9 * 65536 + 300, 0, 19, 1},
        {"starting left of the row", -5 * 65536 - 300, third, 50, 0},
        {"running past the right end", (kWidth - 20) * 65536 + 5, third, 60, 200},
        {"mirrored past the left end", 10 * 65536 + 100, -third, 40, 90},
        {"longer than a batch", 1 * 65536 + 17, 65536 / 2, 520, 33},
        {"minified", 4 * 65536 + 3, 3 * 65536 + 111, 70, 210},
        {"mirrored, minified", (kWidth - 3) * 65536, -2 * 65536 - 5, 120, 5},
        {"one pixel", 8 * 65536 + 65535, third, 1, 77},
        {"none", 8 * 65536, third, 0, 77},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> out(c.count + 1, 0xDEADBEEFu);
        SampleLinearRow(row0, row1, kWidth, c.fy, c.s, c.ds, c.count, out.data());
        std::string wrong;
        for (int k = 0; k < c.count && wrong.empty(); ++k)
            if (out[k] != Direct(row0, row1, kWidth, c.fy, c.s + k * c.ds)) wrong = "pixel " + std::to_string(k);
        EXPECT_EQ(wrong, "") << c.what;
        EXPECT_EQ(out[c.count], 0xDEADBEEFu) << c.what << ": wrote past the run";
    }
}

}  // namespace
