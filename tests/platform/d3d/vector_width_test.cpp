// The rasteriser draws with the widest vectors the processor has; every
// narrower width must draw exactly the same pixels and depths.  A busy
// picture of sprites in every state the fast runs take (each blend, tinted
// or not, mirrored, depth tested and written or not, alpha tested, runs of
// every length from 1 to past a few vector steps, filtered and scaled,
// untextured) is drawn at each width this machine has and compared.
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

}  // namespace
