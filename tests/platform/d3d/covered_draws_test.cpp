// Which waiting draws a band may leave out, and which boxes of a texture are
// opaque: the search must never leave out a draw that shows, nor call a
// box opaque that has a see-through texel.
#include "platform/d3d/covered_draws.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::d3d::DrawLayer;
using platform::d3d::FindCoveredDraws;
using platform::d3d::OpaqueBlocks;
using platform::d3d::PixelBox;

TEST(OpaqueBlocks, ABoxIsOpaqueExactlyWhenEachOfItsTexelsIs) {
    constexpr int kWidth = 150, kHeight = 20;  // rows of several words of blocks, the last block cut
    std::vector<std::uint32_t> texels(kWidth * kHeight, 0xFF123456u);
    const int holes[][2] = {{0, 0}, {15, 3}, {16, 5}, {31, 7}, {64, 9}, {100, 11}, {149, 19}};
    for (const auto& h : holes) texels[static_cast<std::size_t>(h[1]) * kWidth + h[0]] = 0xFE123456u;
    OpaqueBlocks blocks;
    blocks.Build(texels.data(), kWidth, kHeight, kWidth);
    std::uint32_t seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    for (int i = 0; i < 4000; ++i) {
        PixelBox box;
        box.x0 = next(kWidth);
        box.x1 = box.x0 + next(kWidth - box.x0);
        box.y0 = next(kHeight);
        box.y1 = box.y0 + next(kHeight - box.y0);
        bool opaque = true;
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x) opaque = opaque && texels[static_cast<std::size_t>(y) * kWidth + x] >> 24 == 0xFF;
        ASSERT_EQ(blocks.AllOpaque(texels.data(), box), opaque)
            << box.x0 << ".." << box.x1 << " x " << box.y0 << ".." << box.y1;
    }
}

TEST(FindCoveredDraws, ADrawIsLeftOutOnlyWhereLaterCoversTakeInAllItsPixels) {
    const PixelBox none{0, -1, 0, -1};
    auto plain = [&](PixelBox box) { return DrawLayer{box, none, false}; };
    auto cover = [](PixelBox box) { return DrawLayer{box, box, false}; };
    struct Case {
        const char* name;
        std::vector<DrawLayer> layers;
        std::vector<std::uint8_t> covered;  // the first layer's, band by band (two bands of 4 rows)
    } cases[] = {
        {"one cover over it", {plain({2, 5, 1, 6}), cover({0, 9, 0, 7})}, {1, 1}},
        {"covers side by side, joined", {plain({2, 7, 0, 7}), cover({0, 4, 0, 7}), cover({5, 9, 0, 7})}, {1, 1}},
        {"a column short", {plain({2, 7, 0, 7}), cover({0, 3, 0, 7}), cover({5, 9, 0, 7})}, {0, 0}},
        {"a gap filled from behind", {plain({2, 7, 0, 7}), cover({5, 9, 0, 7}), cover({0, 3, 0, 7}), cover({4, 4, 0, 7})},
         {1, 1}},
        // Two stretches apart keep only the longer: missed, never wrongly taken.
        {"a gap filled in front", {plain({2, 7, 0, 7}), cover({4, 4, 0, 7}), cover({5, 9, 0, 7}), cover({0, 3, 0, 7})},
         {0, 0}},
        {"covered in the upper band only", {plain({2, 5, 1, 6}), cover({0, 9, 0, 4})}, {1, 0}},
        {"a cover before it", {cover({0, 9, 0, 7}), plain({2, 5, 1, 6})}, {0, 0}},
        {"a draw in between does not cover", {plain({2, 5, 1, 6}), plain({0, 9, 0, 7})}, {0, 0}},
        {"kept: it writes depths", {DrawLayer{{2, 5, 1, 6}, none, true}, cover({0, 9, 0, 7})}, {0, 0}},
        {"nothing of its colour", {plain(none), cover({0, 9, 0, 7})}, {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> covered;
        FindCoveredDraws(c.layers, 4, 8, covered);
        ASSERT_EQ(covered.size(), 2 * c.layers.size()) << c.name;
        EXPECT_EQ(covered[0], c.covered[0]) << c.name << ", upper band";
        EXPECT_EQ(covered[c.layers.size()], c.covered[1]) << c.name << ", lower band";
    }
}

}  // namespace
