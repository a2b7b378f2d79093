// The rasteriser draws with the widest vectors the processor has; every
// narrower width must draw exactly the same pixels and depths.  A busy
// picture of sprites in every state the fast runs take (each blend, tinted
// or not, mirrored, depth tested and written or not, alpha tested, runs of
// every length from 1 to past a few vector steps, filtered and scaled,
// untextured) is drawn at each width this machine has and compared.
#include <string>
#include <vector>

#include "platform/d3d/rasterizer_simd.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

using platform::d3d::UseVectors;
using platform::d3d::VectorWidth;
using platform::d3d::WidestVectors;

class VectorWidthTest : public d3d_test::DeviceTest {
protected:
    void TearDown() override {
        UseVectors(WidestVectors());
        DeviceTest::TearDown();
    }

    // The picture, then where depths were written: a plain quad just behind
    // everything shows through only where no sprite wrote its depth.
    std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> Draw(IDirect3DTexture9* texture) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00406080, 1.0f, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        std::uint32_t seed = 2024;
        auto next = [&seed](std::uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        const D3DCOLOR tints[] = {0xFFFFFFFF, 0xC0FF8040, 0x80FFFFFF, 0xFF40C0FF};
        const DWORD destBlends[] = {D3DBLEND_INVSRCALPHA, D3DBLEND_ONE};
        device->BeginScene();
        for (int i = 0; i < 400; ++i) {
            const bool textured = next(8) != 0, linear = textured && next(4) == 0;
            device->SetTexture(0, textured ? texture : nullptr);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, next(5) != 0);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, destBlends[next(2)]);
            device->SetRenderState(D3DRS_ZENABLE, next(6) != 0);
            device->SetRenderState(D3DRS_ZWRITEENABLE, next(3) != 0);
            device->SetRenderState(D3DRS_ALPHATESTENABLE, next(3) != 0);
            device->SetRenderState(D3DRS_ALPHAREF, next(3) * 60);
            device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, linear ? D3DTEXF_LINEAR : D3DTEXF_POINT);
            // Point-sampled at one texel a pixel (the run's way), filtered scaled up, down or not.
            const float w = static_cast<float>(1 + (i % 70)), h = static_cast<float>(1 + next(12));
            const float scales[] = {1.5f, 0.75f, 1.0f};
            const float scale = linear ? scales[next(3)] : 1.0f;
            const float x = static_cast<float>(next(620)) - 10.0f + 0.5f, y = static_cast<float>(next(470)) - 5.0f + 0.5f;
            const float u0 = static_cast<float>(next(32)) / 64.0f, v0 = static_cast<float>(next(16)) / 32.0f;
            const float u1 = u0 + w / scale / 64.0f, v1 = v0 + h / scale / 32.0f;
            std::vector<d3d_test::Vertex> quad =
                Quad(x, y, x + w, y + h, static_cast<float>(next(100)) / 100.0f, tints[next(4)], u0, v0, u1, v1);
            if (next(2)) {  // mirrored: the texture runs right to left
                std::swap(quad[0].u, quad[1].u);
                std::swap(quad[2].u, quad[3].u);
            }
            device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.data(), sizeof(d3d_test::Vertex));
        }
        device->EndScene();
        std::vector<std::uint32_t> picture = BackBuffer();
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        Fan(Quad(-1, -1, 641, 481, 0.995f, 0xFFFFFFFF));
        return {picture, BackBuffer()};
    }
};

TEST_F(VectorWidthTest, EveryWidthDrawsTheSamePixelsAndDepths) {
    std::vector<std::uint32_t> texels(64 * 32);
    std::uint32_t seed = 99;
    for (std::uint32_t& t : texels) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t alphas[] = {0x00000000u, 0xFF000000u, 0xFF000000u, (seed >> 24) << 24};
        t = (seed & 0x00FFFFFFu) | alphas[(seed >> 5) % 4];
    }
    IDirect3DTexture9* texture = MakeTexture(64, 32, texels);
    UseVectors(VectorWidth::kBaseline);
    const auto baseline = Draw(texture);
    for (VectorWidth width : {VectorWidth::kAvx2, VectorWidth::kAvx512}) {
        if (width > WidestVectors()) continue;
        UseVectors(width);
        const auto drawn = Draw(texture);
        EXPECT_EQ(d3d_test::FirstDifference(baseline.first, drawn.first), "none") << "colour at width " << static_cast<int>(width);
        EXPECT_EQ(d3d_test::FirstDifference(baseline.second, drawn.second), "none") << "depth at width " << static_cast<int>(width);
    }
    texture->Release();
}

// What the widths share (choosing a run, the tint, the blend's sums) is
// checked by hand: a row of sprite texels at their own size, 37 pixels (past
// a few vector steps, with a tail), forward and mirrored, over (200, 100, 50).
// The texels are (80, 160, 240) with alphas 64, 65, 191, 255 and 0 by turns;
// tinted by 0xC0FF8040 they are (80, 80, 60) with alphas 48, 49, 144, 192, 0.
TEST_F(VectorWidthTest, EveryWidthDrawsASpriteRowAsWorkedOutByHand) {
    constexpr int kCount = 37, kLeft = 3, kRow = 10;
    const std::uint32_t alphas[5] = {0x40, 0x41, 0xBF, 0xFF, 0x00};
    std::vector<std::uint32_t> texels(64);
    for (int i = 0; i < 64; ++i) texels[i] = alphas[i % 5] << 24 | 0x50A0F0u;
    IDirect3DTexture9* texture = MakeTexture(64, 1, texels);
    struct Case {
        const char* name;
        BOOL blend;
        DWORD destBlend;
        D3DCOLOR tint;
        DWORD alphaRef;  // with the alpha test GREATER; 0xFFFFFFFF: no test
        std::uint32_t expected[5];  // for each alpha of the texels, in turn
    } cases[] = {
        {"opaque", FALSE, D3DBLEND_ZERO, 0xFFFFFFFF, 0xFFFFFFFF,
         {0xFF50A0F0, 0xFF50A0F0, 0xFF50A0F0, 0xFF50A0F0, 0xFF50A0F0}},
        // (80 x 64 + 200 x 191) / 255 = 170.9; (80 x 65 + 200 x 190) / 255 = 169.4
        {"alpha", TRUE, D3DBLEND_INVSRCALPHA, 0xFFFFFFFF, 0xFFFFFFFF,
         {0xFFAA7362, 0xFFA97362, 0xFF6E91C0, 0xFF50A0F0, 0xFFC86432}},
        // 200 + 80 x 64 / 255 = 220.1; 100 + 160 x 65 / 255 = 140.8
        {"additive", TRUE, D3DBLEND_ONE, 0xFFFFFFFF, 0xFFFFFFFF,
         {0xFFDC8C6E, 0xFFDC8D6F, 0xFFFFDCE6, 0xFFFFFFFF, 0xFFC86432}},
        // (80 x 48 + 200 x 207) / 255 = 177.4; opaque tint 192: (80 x 192 + 200 x 63) / 255 = 109.6
        {"alpha, tinted", TRUE, D3DBLEND_INVSRCALPHA, 0xC0FF8040, 0xFFFFFFFF,
         {0xFFB16034, 0xFFB16034, 0xFF845938, 0xFF6E553A, 0xFFC86432}},
        {"additive, tinted", TRUE, D3DBLEND_ONE, 0xC0FF8040, 0xFFFFFFFF,
         {0xFFD7733D, 0xFFD7733E, 0xFFF59154, 0xFFFFA05F, 0xFFC86432}},
        // Alpha 64 is not greater than 64: left out; 65 is drawn.
        {"alpha, tested above 64", TRUE, D3DBLEND_INVSRCALPHA, 0xFFFFFFFF, 0x40,
         {0xFFC86432, 0xFFA97362, 0xFF6E91C0, 0xFF50A0F0, 0xFFC86432}},
    };
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    for (VectorWidth width : {VectorWidth::kBaseline, VectorWidth::kAvx2, VectorWidth::kAvx512}) {
        if (width > WidestVectors()) continue;
        UseVectors(width);
        for (const Case& c : cases)
            for (bool mirrored : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (mirrored ? ", mirrored" : "") + " at width " +
                             std::to_string(static_cast<int>(width)));
                device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00C86432, 1.0f, 0);
                device->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
                device->SetRenderState(D3DRS_DESTBLEND, c.destBlend);
                device->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaRef != 0xFFFFFFFF);
                device->SetRenderState(D3DRS_ALPHAREF, c.alphaRef & 0xFF);
                const float u0 = mirrored ? kCount / 64.0f : 0, u1 = mirrored ? 0 : kCount / 64.0f;
                Fan(Quad(kLeft - 0.5f, kRow - 0.5f, kLeft + kCount - 0.5f, kRow + 0.5f, 0.5f, c.tint, u0, 0, u1, 1));
                const std::vector<std::uint32_t> picture = BackBuffer();
                for (int k = -1; k <= kCount; ++k) {
                    const int texel = mirrored ? kCount - 1 - k : k;
                    const std::uint32_t wanted = k < 0 || k == kCount ? 0xFFC86432u : c.expected[texel % 5];
                    ASSERT_EQ(picture[static_cast<std::size_t>(kRow) * 640 + kLeft + k], wanted) << "pixel " << k;
                }
            }
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

}  // namespace
