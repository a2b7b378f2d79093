// A fan set up once and drawn band by band, the bands in any order, must
// leave every pixel and depth as drawing its triangles one after another
// with DrawTriangle does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/rasterizer.h"

namespace {

using platform::d3d::DrawTriangle;
using platform::d3d::PixelState;
using platform::d3d::PreparedFan;
using platform::d3d::RasterVertex;
using platform::d3d::RenderTarget;

constexpr int kWidth = 160, kHeight = 120;

struct Buffers {
    std::vector<std::uint32_t> colour = std::vector<std::uint32_t>(kWidth * kHeight);
    std::vector<std::uint16_t> depth = std::vector<std::uint16_t>(kWidth * kHeight);
    RenderTarget Target() { return RenderTarget{colour.data(), depth.data(), kWidth, kHeight}; }
};

TEST(PreparedFan, EveryBandInAnyOrderDrawsWhatTheTrianglesDraw) {
    std::uint32_t seed = 77;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::vector<std::uint32_t> texels(32 * 16);
    for (std::uint32_t& t : texels) t = (next(256) << 24) | (next(1 << 24));
    for (int fanCase = 0; fanCase < 60; ++fanCase) {
        PixelState state;
        state.cull = D3DCULL_NONE;
        state.blend = next(3) != 0;
        state.srcBlend = D3DBLEND_SRCALPHA;
        state.destBlend = next(2) ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE;
        state.zWrite = next(2) != 0;
        state.alphaTest = next(2) != 0;
        state.alphaFunc = D3DCMP_GREATER;
        state.alphaOp = D3DTOP_MODULATE;
        state.alphaArg2 = D3DTA_DIFFUSE;
        if (next(4) != 0) state.texture = {texels.data(), 32, 16};
        state.linear = next(2) != 0;
        state.addressU = state.addressV = next(2) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
        // Upright rectangles (sprites, at their own size or scaled, mirrored)
        // and fans of three to six corners anywhere, partly off the target.
        std::vector<RasterVertex> fan;
        const D3DCOLOR colour = next(2) ? 0xFFFFFFFFu : 0xC0FF8040u;
        if (next(2)) {
            const float x = static_cast<float>(next(200)) - 20.5f, y = static_cast<float>(next(150)) - 15.5f;
            const float w = static_cast<float>(1 + next(90)), h = static_cast<float>(1 + next(90));
            const float uw = next(3) == 0 ? w / 32.0f : w / 48.0f, vh = next(3) == 0 ? h / 16.0f : h / 24.0f;
            const float z = static_cast<float>(next(100)) / 100.0f;
            fan = {{x, y, z, colour, 0, 0}, {x + w, y, z, colour, uw, 0}, {x + w, y + h, z, colour, uw, vh},
                   {x, y + h, z, colour, 0, vh}};
            if (next(2)) {
                std::swap(fan[0].u, fan[1].u);
                std::swap(fan[2].u, fan[3].u);
            }
        } else {
            const int corners = 3 + static_cast<int>(next(4));
            for (int i = 0; i < corners; ++i)
                fan.push_back({static_cast<float>(next(220)) - 30.25f, static_cast<float>(next(170)) - 25.75f,
                               static_cast<float>(next(100)) / 100.0f,
                               i % 2 ? colour : 0x80FFFFFFu - next(3) * 0x00102030u,
                               static_cast<float>(next(100)) / 50.0f, static_cast<float>(next(100)) / 50.0f});
        }
        Buffers wanted, banded;
        for (Buffers* b : {&wanted, &banded})
            for (int i = 0; i < kWidth * kHeight; ++i) {
                b->colour[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 40503u);
                b->depth[i] = static_cast<std::uint16_t>(i * 977u);
            }
        for (std::size_t i = 1; i + 1 < fan.size(); ++i) DrawTriangle(wanted.Target(), state, fan[0], fan[i], fan[i + 1]);

        PreparedFan prepared;
        prepared.Prepare(banded.Target(), state, fan.data(), fan.size());
        // Bands of a random height, drawn from the bottom up.
        const int bandRows = 1 + static_cast<int>(next(40));
        for (int top = (kHeight - 1) / bandRows * bandRows; top >= 0; top -= bandRows)
            prepared.DrawRows(top, std::min(top + bandRows, kHeight) - 1);
        const auto colourAt = std::mismatch(wanted.colour.begin(), wanted.colour.end(), banded.colour.begin()).first -
                              wanted.colour.begin();
        const auto depthAt =
            std::mismatch(wanted.depth.begin(), wanted.depth.end(), banded.depth.begin()).first - wanted.depth.begin();
        EXPECT_EQ(colourAt, kWidth * kHeight) << "case " << fanCase << ": colour at " << colourAt % kWidth << ","
                                              << colourAt / kWidth;
        EXPECT_EQ(depthAt, kWidth * kHeight) << "case " << fanCase << ": depth";
        // Nothing is drawn outside the rows it names.
        EXPECT_TRUE(prepared.FirstRow() > prepared.LastRow() || (prepared.FirstRow() >= 0 && prepared.LastRow() < kHeight))
            << "case " << fanCase;
    }
}

// A one-colour rectangle through an inverting or multiplying blend that
// follows another over the same pixels is taken into it (the staff roll's
// tints): what the taken-in fans draw must be what each drawn in turn gives,
// and a fan that differs in what it touches or how must stay apart.
TEST(PreparedFan, OneColourBlendsTakenIntoTheFanBeforeDrawWhatEachDrawsInTurn) {
    struct Layer {
        DWORD src, dest;
        D3DCOLOR colour;
        float x = 10.5f, z = 0.5f;
        bool zWrite = false;
    };
    const Layer invert{D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 0xFFFFFFFFu};
    const Layer multiply{D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0xFF26C0FFu};
    struct Case {
        const char* name;
        bool depthTest;
        std::vector<Layer> layers;
        std::size_t fans;  // how many are left to draw
    };
    Layer nearer = multiply, shifted = multiply, writing = invert, faint = multiply, alpha = multiply;
    nearer.z = 0.25f;
    shifted.x = 11.5f;
    writing.zWrite = true;
    faint.colour = 0x10FFFFFFu;  // fails the alpha test: draws nothing
    alpha.src = D3DBLEND_SRCALPHA;
    alpha.dest = D3DBLEND_INVSRCALPHA;
    Layer faintFirst = invert;
    faintFirst.colour = 0x10FFFFFFu;
    const Case cases[] = {
        {"invert, multiply, invert", true, {invert, multiply, invert}, 1},
        {"without a depth test", false, {invert, multiply, invert}, 1},
        {"another depth", true, {invert, nearer, invert}, 3},
        {"another depth, no depth test", false, {invert, nearer, invert}, 1},
        {"other pixels", true, {invert, shifted, invert}, 3},
        {"depth writes", true, {writing, multiply}, 2},
        {"the next one rejected by the alpha test", true, {invert, faint, multiply}, 1},
        {"the first one rejected by the alpha test", true, {faintFirst, multiply}, 2},
        {"an alpha blend", true, {invert, alpha, invert}, 3},
    };
    for (const Case& c : cases) {
        Buffers wanted, taken;
        for (Buffers* b : {&wanted, &taken})
            for (int i = 0; i < kWidth * kHeight; ++i) {
                b->colour[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 40503u);
                b->depth[i] = static_cast<std::uint16_t>(i * 977u);  // half in front of the fans, half behind
            }
        // A row at about the fans' own depth (0.5: 32768), where the test's
        // equality decides.
        for (Buffers* b : {&wanted, &taken})
            for (int x = 0; x < kWidth; ++x) b->depth[20 * kWidth + x] = static_cast<std::uint16_t>(32767 + x % 3);
        std::vector<std::unique_ptr<PreparedFan>> fans;
        for (const Layer& layer : c.layers) {
            PixelState state;
            state.cull = D3DCULL_NONE;
            state.zEnable = c.depthTest;
            state.zWrite = layer.zWrite;
            state.blend = true;
            state.srcBlend = layer.src;
            state.destBlend = layer.dest;
            state.alphaTest = true;
            state.alphaFunc = D3DCMP_GREATER;
            state.alphaRef = 0x20;
            const float x = layer.x, y = 5.5f, w = 120, h = 90;
            const RasterVertex fan[4] = {{x, y, layer.z, layer.colour, 0, 0},
                                         {x + w, y, layer.z, layer.colour, 0, 0},
                                         {x + w, y + h, layer.z, layer.colour, 0, 0},
                                         {x, y + h, layer.z, layer.colour, 0, 0}};
            DrawTriangle(wanted.Target(), state, fan[0], fan[1], fan[2]);
            DrawTriangle(wanted.Target(), state, fan[0], fan[2], fan[3]);
            auto prepared = std::make_unique<PreparedFan>();
            prepared->Prepare(taken.Target(), state, fan, 4);
            if (fans.empty() || !fans.back()->Absorb(*prepared)) fans.push_back(std::move(prepared));
        }
        for (const auto& fan : fans) fan->DrawRows(0, kHeight - 1);
        EXPECT_EQ(fans.size(), c.fans) << c.name;
        const auto colourAt =
            std::mismatch(wanted.colour.begin(), wanted.colour.end(), taken.colour.begin()).first - wanted.colour.begin();
        EXPECT_EQ(colourAt, kWidth * kHeight) << c.name << ": colour at " << colourAt % kWidth << ","
                                              << colourAt / kWidth;
        EXPECT_TRUE(wanted.depth == taken.depth) << c.name;
        // At the fans' own depth a pixel is drawn; just in front of it, only
        // without a depth test or by a nearer fan.
        const std::size_t equal = 20 * kWidth + 13, inFront = 20 * kWidth + 12;
        EXPECT_NE(taken.colour[equal], 0xFF000000u | static_cast<std::uint32_t>(equal * 40503u)) << c.name;
        const bool allAtHalf = std::all_of(c.layers.begin(), c.layers.end(), [](const Layer& l) { return l.z == 0.5f; });
        if (c.depthTest && allAtHalf) {
            EXPECT_EQ(taken.colour[inFront], 0xFF000000u | static_cast<std::uint32_t>(inFront * 40503u)) << c.name;
        }
    }
}

}  // namespace
