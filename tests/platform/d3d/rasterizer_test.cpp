// The rasteriser's rules, pixel by pixel: coverage and the fill rule,
// culling, depth, the alpha test, blending, texture stage and sampling.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "tests/platform/d3d/d3d_fixture.h"

namespace {

using d3d_test::Vertex;

class RasterTest : public d3d_test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        ClearAll();
    }
    // Adds 0x10 to every covered pixel's red, so double coverage shows.
    void Counting() {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
    }
    std::set<std::pair<int, int>> Covered(int w = 40, int h = 40) {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (Pixel(x, y) & 0xFFFFFF) out.insert({x, y});
        return out;
    }
    // The picture `draw` leaves, then where it wrote depths: a plain quad
    // just behind everything (depth 0.45) shows through only where it did
    // not.  `texture` is on stage 0 again afterwards.
    std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> PictureAndDepths(
        IDirect3DTexture9* texture, const std::function<void()>& draw) {
        draw();
        std::vector<std::uint32_t> picture = BackBuffer();
        device->SetTexture(0, nullptr);
        Fan(Quad(-1, -1, 641, 481, 0.45f, 0xFFFFFFFF));
        device->SetTexture(0, texture);
        return {picture, BackBuffer()};
    }
    static void ExpectSame(const std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>& a,
                           const std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>& b,
                           const std::string& where) {
        EXPECT_EQ(d3d_test::FirstDifference(a.first, b.first), "none") << "colour; " << where;
        EXPECT_EQ(d3d_test::FirstDifference(a.second, b.second), "none") << "depth; " << where;
    }
    static std::set<std::pair<int, int>> Box(int x0, int y0, int x1, int y1) {
        std::set<std::pair<int, int>> out;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) out.insert({x, y});
        return out;
    }
};

TEST_F(RasterTest, QuadsCoverPixelCentresByTheTopLeftRule) {
    struct Case {
        float x0, y0, x1, y1;
        int px0, py0, px1, py1;  // covered pixels, inclusive
    } cases[] = {
        {1.5f, 1.5f, 4.5f, 3.5f, 2, 2, 4, 3},  // edges between centres: the sprite convention
        {1.0f, 1.0f, 4.0f, 3.0f, 1, 1, 3, 2},  // edges on centres: left and top in, right and bottom out
        {1.6f, 1.4f, 4.4f, 3.6f, 2, 2, 4, 3},
        {-10.0f, -10.0f, 2.0f, 2.0f, 0, 0, 1, 1},  // clipped to the target
    };
    for (const Case& c : cases) {
        ClearAll();
        ASSERT_EQ(Fan(Quad(c.x0, c.y0, c.x1, c.y1, 0.5f, 0xFFFFFFFF)), D3D_OK);
        EXPECT_EQ(Covered(), Box(c.px0, c.py0, c.px1, c.py1)) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

TEST_F(RasterTest, SharedEdgesAreDrawnExactlyOnce) {
    Counting();
    // A fan of eight triangles around a centre on a pixel centre, its rim
    // and spokes through pixel centres and between them.
    std::vector<Vertex> fan = {{20, 20, 0.5f, 1, 0xFF100000, 0, 0}};
    const float rim[][2] = {{5, 5}, {20, 3.5f}, {35, 5}, {36.5f, 20}, {35, 35}, {20, 36.25f}, {5, 35}, {3.75f, 20}, {5, 5}};
    for (auto& p : rim) fan.push_back({p[0], p[1], 0.5f, 1, 0xFF100000, 0, 0});
    ASSERT_EQ(Fan(fan), D3D_OK);
    int covered = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const std::uint32_t p = Pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(p == 0 || p == 0x100000) << "pixel " << x << "," << y << " drawn twice";
            covered += p != 0;
        }
    EXPECT_EQ(Pixel(20, 20) & 0xFFFFFF, 0x100000u) << "the centre";
    // Two quads side by side along x = 10 and a quad split the other way
    // along the same column: no gap, no overlap.
    ClearAll();
    Fan(Quad(2.5f, 2.5f, 10.0f, 8.5f, 0.5f, 0xFF100000));
    Fan(Quad(10.0f, 2.5f, 17.5f, 8.5f, 0.5f, 0xFF100000));
    EXPECT_EQ(Covered(), Box(3, 3, 17, 8));
    for (auto [x, y] : Box(3, 3, 17, 8)) ASSERT_EQ(Pixel(x, y) & 0xFFFFFF, 0x100000u);
    EXPECT_GT(covered, 900);
}

TEST_F(RasterTest, FewerThanOneTriangleAndDegenerateTrianglesDrawNothing) {
    std::vector<Vertex> line = {{2, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {10, 10, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                {20, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    EXPECT_EQ(Fan(line), D3D_OK);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 0, line.data(), sizeof(Vertex)), D3DERR_INVALIDCALL);
    device->EndScene();
    EXPECT_TRUE(Covered().empty());
    // Outside a scene nothing is drawn.
    auto quad = Quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.data(), sizeof(Vertex)), D3DERR_INVALIDCALL);
    // Non-finite and far-away positions are refused, not drawn.
    auto wild = Quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    wild[2].x = std::numeric_limits<float>::infinity();
    Fan(wild);
    wild[2].x = 1e30f;
    Fan(wild);
    EXPECT_TRUE(Covered().empty()) << "both triangles hold the wild corner";
}

TEST_F(RasterTest, CullingFollowsWindingOnTheScreen) {
    auto ccw = Quad(12, 2, 2, 12, 0.5f, 0xFFFFFFFF);  // mirrored left-right: counter-clockwise
    struct Case {
        DWORD cull;
        bool cwDrawn, ccwDrawn;
    } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_CULLMODE, c.cull);
        ClearAll();
        Fan(Quad(2, 2, 12, 12, 0.5f, 0xFFFFFFFF));
        EXPECT_EQ(!Covered().empty(), c.cwDrawn) << c.cull;
        ClearAll();
        Fan(ccw);
        const auto none = std::set<std::pair<int, int>>{};
        EXPECT_EQ(Covered(), c.ccwDrawn ? Box(2, 2, 11, 11) : none) << c.cull;
    }
}

TEST_F(RasterTest, DepthLessOrEqualLetsTheLaterOfEqualDepthsWin) {
    Fan(Quad(0, 0, 8, 8, 0.5f, 0xFFFF0000));
    Fan(Quad(0, 0, 8, 8, 0.6f, 0xFF00FF00));  // farther: hidden
    EXPECT_EQ(Pixel(4, 4), 0xFFFF0000u);
    Fan(Quad(0, 0, 8, 8, 0.5f, 0xFF0000FF));  // tie: drawn
    EXPECT_EQ(Pixel(4, 4), 0xFF0000FFu);
    Fan(Quad(0, 0, 8, 8, 0.5000001f, 0xFF00FF00));  // the same in 16 bits
    EXPECT_EQ(Pixel(4, 4), 0xFF00FF00u);
    Fan(Quad(0, 0, 8, 8, 0.49f, 0xFFFFFFFF));
    EXPECT_EQ(Pixel(4, 4), 0xFFFFFFFFu);

    // Without depth writes a near draw leaves the depth as it was.
    ClearAll();
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    Fan(Quad(0, 0, 8, 8, 0.2f, 0xFFFF0000));
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    Fan(Quad(0, 0, 8, 8, 0.9f, 0xFF00FF00));
    EXPECT_EQ(Pixel(4, 4), 0xFF00FF00u);

    // A sloped triangle against a flat one: the nearer part wins per pixel.
    ClearAll();
    Fan(Quad(0, 0, 20, 4, 0.5f, 0xFFFF0000));
    Fan({{-0.5f, 0, 0.0f, 1, 0xFF00FF00, 0, 0}, {20.5f, 0, 1.0f, 1, 0xFF00FF00, 0, 0},
         {20.5f, 4, 1.0f, 1, 0xFF00FF00, 0, 0}, {-0.5f, 4, 0.0f, 1, 0xFF00FF00, 0, 0}});
    EXPECT_EQ(Pixel(5, 2), 0xFF00FF00u);
    EXPECT_EQ(Pixel(15, 2), 0xFFFF0000u);
}

TEST_F(RasterTest, AlphaTestWritesNeitherColourNorDepth) {
    IDirect3DTexture9* texture = MakeTexture(2, 1, {0x00FFFFFF, 0xFFFFFFFF});
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTexture(0, texture);
    Fan(Quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.1f, 0xFFFFFFFF));  // left half transparent, right half white
    device->SetTexture(0, nullptr);
    Fan(Quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.9f, 0xFF0000FF));  // behind
    EXPECT_EQ(Pixel(1, 1), 0xFF0000FFu) << "transparent texels left the depth alone";
    EXPECT_EQ(Pixel(6, 1), 0xFFFFFFFFu);
    // A vertex alpha of 0 is tested too.
    Fan(Quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.0f, 0x00FF0000));
    EXPECT_EQ(Pixel(1, 1), 0xFF0000FFu);
    texture->Release();
}

// Each alpha test's comparison, on both sides of its reference and at it.
TEST_F(RasterTest, EveryAlphaTestAgainstItsReference) {
    const struct {
        DWORD func;
        bool below, at, above;  // drawn for an alpha of 127, 128, 129 against 128
    } cases[] = {
        {D3DCMP_NEVER, false, false, false},   {D3DCMP_LESS, true, false, false},
        {D3DCMP_EQUAL, false, true, false},    {D3DCMP_LESSEQUAL, true, true, false},
        {D3DCMP_GREATER, false, false, true},  {D3DCMP_NOTEQUAL, true, false, true},
        {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
    };
    IDirect3DTexture9* texture = MakeTexture(3, 1, {0x7FFFFFFF, 0x80FFFFFF, 0x81FFFFFF});
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 128);
    device->SetTexture(0, texture);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.func);
        ClearAll(0xFF0000FF);
        device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        Fan(Quad(-0.5f, -0.5f, 2.5f, 0.5f, 0.5f, 0xFFFFFFFF));
        const bool drawn[3] = {c.below, c.at, c.above};
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(x, 0), drawn[x] ? 0xFFFFFFFFu : 0xFF0000FFu) << x;
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RasterTest, EveryBlendModeAgainstHandComputedValues) {
    // Destination (200, 100, 50); source (80, 160, 240) with alpha 128, and
    // with alpha 64, where a source alpha and its inverse (191) give other
    // pixels, and truncating instead of rounding shows: 80 x 191 / 255 is
    // 59.9, so 60.
    constexpr D3DCOLOR kHalf = 0x8050A0F0, kQuarter = 0x4050A0F0;
    struct Case {
        DWORD src, dest;
        D3DCOLOR source;
        std::uint32_t expected;
    } cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kHalf, 0xFF8C8291},  // alpha
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, kHalf, 0xFFF0B4AA},          // additive
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, kHalf, 0xFFB4D2FF},       // premultiplied, saturating
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, kHalf, 0xFF892503},      // darken
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, kHalf, 0xFF1161C1},     // invert
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, kHalf, 0xFF3F3F2F},         // multiply
        {D3DBLEND_ONE, D3DBLEND_ZERO, kHalf, 0xFF50A0F0},              // the source alone
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, kHalf, 0xFF3F3F2F},        // multiply the other way
        // Alpha 64: the pairs the game blends with.
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kQuarter, 0xFFAA7362},  // (80 64 + 200 191) / 255 = 170.9
        {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, kQuarter, 0xFF6E91C0},  // the other way round
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, kQuarter, 0xFFDC8C6E},
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, kQuarter, 0xFFE6EBFF},
        // Alpha 64: each factor on the source alone (the destination's factor
        // ZERO), then on the destination alone.
        {D3DBLEND_ZERO, D3DBLEND_ZERO, kQuarter, 0xFF000000},
        {D3DBLEND_ONE, D3DBLEND_ZERO, kQuarter, 0xFF50A0F0},
        {D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, kQuarter, 0xFF1964E2},     // 80 x 80 / 255 = 25.1
        {D3DBLEND_INVSRCCOLOR, D3DBLEND_ZERO, kQuarter, 0xFF373C0E},  // 80 x 175 / 255 = 54.9
        {D3DBLEND_SRCALPHA, D3DBLEND_ZERO, kQuarter, 0xFF14283C},     // 80 x 64 / 255 = 20.1
        {D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, kQuarter, 0xFF3C78B4},  // 80 x 191 / 255 = 59.9
        {D3DBLEND_DESTALPHA, D3DBLEND_ZERO, kQuarter, 0xFF50A0F0},    // the back buffer's alpha reads as 255
        {D3DBLEND_INVDESTALPHA, D3DBLEND_ZERO, kQuarter, 0xFF000000},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, kQuarter, 0xFF3F3F2F},    // 80 x 200 / 255 = 62.7
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, kQuarter, 0xFF1161C1}, // 80 x 55 / 255 = 17.3
        {D3DBLEND_SRCALPHASAT, D3DBLEND_ZERO, kQuarter, 0xFF000000},  // min(64, 255 - 255)
        {D3DBLEND_ZERO, D3DBLEND_ONE, kQuarter, 0xFFC86432},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, kQuarter, 0xFF3F3F2F},     // 200 x 80 / 255 = 62.7
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, kQuarter, 0xFF892503},  // 200 x 175 / 255 = 137.3
        {D3DBLEND_ZERO, D3DBLEND_SRCALPHA, kQuarter, 0xFF32190D},     // 200 x 64 / 255 = 50.2
        {D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, kQuarter, 0xFF964B25},  // 200 x 191 / 255 = 149.8
        {D3DBLEND_ZERO, D3DBLEND_DESTALPHA, kQuarter, 0xFFC86432},
        {D3DBLEND_ZERO, D3DBLEND_INVDESTALPHA, kQuarter, 0xFF000000},
        {D3DBLEND_ZERO, D3DBLEND_DESTCOLOR, kQuarter, 0xFF9D270A},    // 200 x 200 / 255 = 156.9
        {D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, kQuarter, 0xFF2B3D28}, // 200 x 55 / 255 = 43.1
        {D3DBLEND_ZERO, D3DBLEND_SRCALPHASAT, kQuarter, 0xFF000000},
    };
    // Each case untextured (one colour: a table of every back-buffer value
    // for the general blends, runs for the usual two) and through a white
    // texel, taken pixel by pixel.
    IDirect3DTexture9* white = MakeTexture(1, 1, {0xFFFFFFFF});
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    for (const Case& c : cases)
        for (IDirect3DTexture9* texture : {static_cast<IDirect3DTexture9*>(nullptr), white}) {
            device->SetTexture(0, nullptr);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            ClearAll();
            Fan(Quad(0, 0, 4, 4, 0.5f, 0xFFC86432));
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            device->SetRenderState(D3DRS_SRCBLEND, c.src);
            device->SetRenderState(D3DRS_DESTBLEND, c.dest);
            device->SetTexture(0, texture);
            Fan(Quad(0, 0, 4, 4, 0.5f, c.source));
            EXPECT_EQ(Pixel(1, 1), c.expected)
                << c.src << "/" << c.dest << " alpha " << (c.source >> 24) << (texture ? " textured" : "");
        }
    device->SetTexture(0, nullptr);
    white->Release();
}

TEST_F(RasterTest, TextureStageModulatesAddsOrPassesTheDiffuseColour) {
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0x80C08040});
    struct Case {
        DWORD colourOp, alphaOp;
        bool textured;
        std::uint32_t expected;  // with blending off only the colour shows
    } cases[] = {
        {D3DTOP_MODULATE, D3DTOP_MODULATE, true, 0xFF602010},  // (C0 80 40) x (80 40 40)
        {D3DTOP_ADD, D3DTOP_MODULATE, true, 0xFFFFC080},       // saturating at 255
        {D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, true, 0xFFC08040},
        {D3DTOP_SELECTARG2, D3DTOP_SELECTARG1, true, 0xFF804040},
        {D3DTOP_MODULATE, D3DTOP_MODULATE, false, 0xFF804040},  // no texture: the diffuse colour
        {D3DTOP_ADD, D3DTOP_MODULATE, false, 0xFF804040},
    };
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    for (const Case& c : cases) {
        ClearAll();
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.colourOp);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        device->SetTexture(0, c.textured ? texture : nullptr);
        Fan(Quad(0, 0, 4, 4, 0.5f, 0x80804040));
        EXPECT_EQ(Pixel(1, 1), c.expected) << c.colourOp << " textured " << c.textured;
    }
    // Alpha of the stage drives the blend: 0x80 x 0x80 = 0x40 over black.
    ClearAll();
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Fan(Quad(0, 0, 4, 4, 0.5f, 0x80FFFFFF));
    EXPECT_EQ(Pixel(1, 1), 0xFF302010u);  // (C0 80 40) x 0x40 / 255
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RasterTest, PointAndLinearSamplingWithClampedEdges) {
    // 2 x 2 texels magnified onto 8 x 8 pixels.
    const std::uint32_t t00 = 0xFF000000, t10 = 0xFFFF0000, t01 = 0xFF0000FF, t11 = 0xFFFFFFFF;
    IDirect3DTexture9* texture = MakeTexture(2, 2, {t00, t10, t01, t11});
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    Fan(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0.5f, 0xFFFFFFFF));
    EXPECT_EQ(Pixel(3, 3), t00);
    EXPECT_EQ(Pixel(4, 3), t10);
    EXPECT_EQ(Pixel(3, 4), t01);
    EXPECT_EQ(Pixel(7, 7), t11);

    // Linear: pixel i samples s = (i + 0.5) / 4 texels; the weight is the
    // eighth bit fraction of s - 0.5, clamped at both ends.
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    ClearAll();
    Fan(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0.5f, 0xFFFFFFFF));
    auto weight = [](int i) { return static_cast<int>(((i + 0.5) / 4.0 - 0.5) * 256); };  // inner pixels
    // The clamped corners keep their texel exactly; inside, the exact mix.
    EXPECT_EQ(Pixel(0, 0), t00);
    EXPECT_EQ(Pixel(1, 0), t00) << "s - 0.5 below 0 clamps to the first texel";
    EXPECT_EQ(Pixel(7, 7), t11);
    EXPECT_EQ(Pixel(7, 0), t10);
    EXPECT_EQ(Pixel(0, 7), t01);
    // Pixel 3: s = 0.875 - 0.5 = 0.375 -> weight 96; pixel 4: 0.625 -> 160.
    auto lerp = [](int a, int b, int f) { return a * (256 - f) + b * f; };
    auto bilinear = [&](int c00, int c10, int c01, int c11, int fx, int fy) {
        return (lerp(c00, c10, fx) * (256 - fy) + lerp(c01, c11, fx) * fy + 32768) >> 16;
    };
    for (auto [x, y] : {std::pair{3, 3}, std::pair{4, 3}, std::pair{3, 4}, std::pair{4, 5}, std::pair{2, 5}}) {
        const int fx = weight(x), fy = weight(y);
        const int r = bilinear(0, 255, 0, 255, fx, fy);
        const int g = bilinear(0, 0, 0, 255, fx, fy);
        const int b = bilinear(0, 0, 255, 255, fx, fy);
        EXPECT_EQ(Pixel(x, y), 0xFF000000u | (r << 16) | (g << 8) | b) << x << "," << y;
    }
    // At its own size on whole pixels every pixel samples a texel centre:
    // the texel itself, in both rows (tinted white, as sprites are drawn).
    ClearAll();
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    Fan(Quad(9.5f, 19.5f, 11.5f, 21.5f, 0.5f, 0xFFFFFFFF));
    EXPECT_EQ(Pixel(10, 20), t00);
    EXPECT_EQ(Pixel(11, 20), t10);
    EXPECT_EQ(Pixel(10, 21), t01);
    EXPECT_EQ(Pixel(11, 21), t11);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// The same 2 x 2 texels on turned sprites: an eighth turn (a diamond whose
// corners sit 8 pixels from its centre (20, 20), so that at pixel (x, y)
// s = (dx + dy) / 8 + 1 and t = (dy - dx) / 8 + 1 texels) and a quarter turn
// (an upright 8 x 8 square at (40, 10) whose texture runs down it: s = (y +
// 0.5) / 4, t = 2 - (x + 0.5) / 4), point sampled and filtered, clamped.
TEST_F(RasterTest, TurnedSpritesSampleTheTexelsUnderEachPixel) {
    const std::uint32_t black = 0xFF000000, red = 0xFFFF0000, blue = 0xFF0000FF, white = 0xFFFFFFFF;
    IDirect3DTexture9* texture = MakeTexture(2, 2, {black, red, blue, white});
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const std::vector<Vertex> diamond = {{20, 12, 0.5f, 1, white, 0, 0}, {28, 20, 0.5f, 1, white, 1, 0},
                                         {20, 28, 0.5f, 1, white, 1, 1}, {12, 20, 0.5f, 1, white, 0, 1}};
    const std::vector<Vertex> quarter = {{39.5f, 9.5f, 0.5f, 1, white, 0, 1}, {47.5f, 9.5f, 0.5f, 1, white, 0, 0},
                                         {47.5f, 17.5f, 0.5f, 1, white, 1, 0}, {39.5f, 17.5f, 0.5f, 1, white, 1, 1}};
    struct Sample {
        int x, y;
        std::uint32_t point, linear;
    };
    const struct {
        const char* name;
        const std::vector<Vertex>& fan;
        std::vector<Sample> samples;
    } cases[] = {
        {"an eighth turn", diamond,
         {
             {20, 20, white, 0xFF804080},  // s = t = 1: the four texels a quarter each
             {17, 20, blue, 0xFF201CDF},   // s 0.625, t 1.375: weights 32 and 224 of 256
             {20, 16, black, black},       // s = t = 0.5: on the first texel's centre
             {23, 22, red, 0xFFFF6060},    // s 1.625 clamps to the second column; t 0.875: weight 96
             {18, 23, white, 0xFF9F9FFF},  // s 1.125, t 1.625: weights 160 and 32
             {21, 17, black, 0xFF400000},  // s 0.75, t 0.5: a quarter of the way to red
         }},
        {"a quarter turn", quarter,
         {
             {40, 10, blue, blue},          // the top left shows the bottom left texel
             {47, 10, black, black},
             {40, 17, white, white},
             {47, 17, red, red},
             {42, 15, white, 0xFFDFC3DF},   // s = t = 1.375: weights 224 and 224
             {45, 12, black, 0xFF200420},   // s = t = 0.625: weights 32 and 32
             {43, 14, white, 0xFF9F649F},   // s = t = 1.125: weights 160 and 160
         }},
    };
    for (const auto& c : cases)
        for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
            SCOPED_TRACE(std::string(c.name) + (filter == D3DTEXF_LINEAR ? ", filtered" : ", point sampled"));
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
            ClearAll();
            ASSERT_EQ(Fan(c.fan), D3D_OK);
            for (const Sample& p : c.samples)
                EXPECT_EQ(Pixel(p.x, p.y), filter == D3DTEXF_LINEAR ? p.linear : p.point) << p.x << "," << p.y;
        }
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RasterTest, VertexColoursAreInterpolatedAcrossTheFan) {
    // Red from 0 at the left edge to 255 at the right over 256 pixels.
    Fan({{-0.5f, 0, 0.5f, 1, 0xFF000000, 0, 0}, {255.5f, 0, 0.5f, 1, 0xFFFF0000, 0, 0},
         {255.5f, 2, 0.5f, 1, 0xFFFF0000, 0, 0}, {-0.5f, 2, 0.5f, 1, 0xFF000000, 0, 0}});
    for (int x = 0; x < 256; x += 17) {
        const int expected = static_cast<int>((x + 0.5) * 255.0 / 256.0 + 0.5);
        EXPECT_EQ(Pixel(x, 1), 0xFF000000u | (static_cast<std::uint32_t>(expected) << 16)) << x;
    }
}

// Three corners of three colours (and three alphas, and two alike): pixel
// (x, y) lies (x + 0.5) / 64 of the way from A to B and (y + 0.5) / 64 of
// the way from A to C, and each channel is that mix rounded.  The same
// pixels whichever corner the fan starts at and whichever way it turns.
TEST_F(RasterTest, AShadedTriangleMixesItsThreeCornersByWhereEachPixelLies) {
    struct Corner {
        float x, y;
    };
    const Corner corners[3] = {{-0.5f, -0.5f}, {63.5f, -0.5f}, {-0.5f, 63.5f}};
    constexpr int kPixels = 7;
    const int at[kPixels][2] = {{0, 0}, {62, 0}, {0, 62}, {20, 20}, {40, 3}, {3, 40}, {31, 31}};
    struct Shading {
        const char* name;
        D3DCOLOR a, b, c;
        bool alpha;  // white over black through the usual alpha blend: the alpha shows as grey
        std::uint32_t expected[kPixels];
    } shadings[] = {
        // A (240 16 64), B (0 200 128), C (48 96 255).  At (0, 0) red is
        // 240 - 240 / 128 - 192 / 128 = 236.6; at (62, 0) 4.1, 196.3, 128.0.
        {"three colours", 0xFFF01040, 0xFF00C880, 0xFF3060FF, false,
         {0xFFED1242, 0xFF04C480, 0xFF3360FB, 0xFF666592, 0xFF4E8973, 0xFF694DBC, 0xFF1B92BE}},
        // A 255, B 16, C 144: 252.3 at (0, 0), 20.7 at (62, 0), 144.7 at (0, 62).
        {"three alphas", 0xFFFFFFFF, 0x10FFFFFF, 0x90FFFFFF, true,
         {0xFFFCFCFC, 0xFF151515, 0xFF919191, 0xFF8F8F8F, 0xFF626262, 0xFFACACAC, 0xFF535353}},
        // A and B (16 240 64), C (200 32 90): only the rows differ.  At
        // (0, 62) red is 16 + 184 x 125 / 128 = 195.7.
        {"two corners alike", 0xFF10F040, 0xFF10F040, 0xFFC8205A, false,
         {0xFF11EE40, 0xFF11EE40, 0xFFC42559, 0xFF4BAD48, 0xFF1AE541, 0xFF846C50, 0xFF6B8A4D}},
    };
    const struct {
        const char* name;
        int first, second, third;  // of the corners A, B, C
    } orders[] = {{"A B C", 0, 1, 2}, {"B C A", 1, 2, 0}, {"C A B", 2, 0, 1}, {"A C B, the other way round", 0, 2, 1}};
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (const Shading& shading : shadings)
        for (const auto& order : orders) {
            SCOPED_TRACE(std::string(shading.name) + ", corners " + order.name);
            const D3DCOLOR colours[3] = {shading.a, shading.b, shading.c};
            std::vector<Vertex> fan;
            for (int i : {order.first, order.second, order.third})
                fan.push_back({corners[i].x, corners[i].y, 0.5f, 1, colours[i], 0, 0});
            ClearAll();
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, shading.alpha);
            ASSERT_EQ(Fan(fan), D3D_OK);
            for (int i = 0; i < kPixels; ++i)
                EXPECT_EQ(Pixel(at[i][0], at[i][1]), shading.expected[i]) << at[i][0] << "," << at[i][1];
        }
}

TEST_F(RasterTest, AQuadDrawsWhatItsTwoTrianglesDraw) {
    // Upright rectangles take a shorter way than other fans: each case is
    // drawn as one two-triangle fan and as its two triangles one by one, over
    // a picture already there, with depth and blending on; the pictures and
    // depths must be the same.
    std::vector<std::uint32_t> texels(64 * 32);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint32_t>(i * 2654435761u) | (i % 5 == 0 ? 0u : 0x80000000u);
    IDirect3DTexture9* texture = MakeTexture(64, 32, texels);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);  // texture times diffuse, as sprites
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTexture(0, texture);
    struct Case {
        float x0, y0, x1, y1, u0, v0, u1, v1;
        D3DCOLOR colour;
        DWORD destBlend, filter;
        bool reversed;               // the corners in the other turning
        D3DCOLOR bottomColour = 0;   // the lower corners' colour; 0: `colour`
    } cases[] = {
        {9.5f, 4.5f, 73.5f, 36.5f, 0, 0, 1, 1, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, D3DTEXF_POINT, false},  // a sprite
        {73.5f, 4.5f, 9.5f, 36.5f, 0, 0, 1, 1, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, D3DTEXF_POINT, true},   // mirrored
        {-20.25f, 3.75f, 30.75f, 19.25f, 0.25f, 0, 1, 0.5f, 0xC0FF8040, D3DBLEND_ONE, D3DTEXF_POINT, false},
        {600.5f, 470.5f, 664.5f, 502.5f, 0, 0, 1, 1, 0x80FFFFFF, D3DBLEND_ONE, D3DTEXF_POINT, false},  // clipped
        {2.5f, 2.5f, 130.5f, 66.5f, 0, 0, 1, 1, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, D3DTEXF_LINEAR, false},  // twice the size
        {2.5f, 2.5f, 98.5f, 50.5f, 0, 0, 1, 1, 0xFFFFFFFF, D3DBLEND_ONE, D3DTEXF_LINEAR, false},  // one and a half
        {5.3f, 6.7f, 61.1f, 17.9f, 0.1f, 0.3f, 0.7f, 0.9f, 0xFF40C0FF, D3DBLEND_INVSRCALPHA, D3DTEXF_POINT, true},
        {3.5f, 1.5f, 200.5f, 3.5f, 0, 0, 3, 1, 0xFFFFFFFF, D3DBLEND_ONE, D3DTEXF_POINT, false},  // wrapped
        {9.5f, 40.5f, 73.5f, 72.5f, -0.25f, 0, 0.75f, 1, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, D3DTEXF_POINT, false},  // off the row
        {9.5f, 40.5f, 73.5f, 72.5f, 0, 0, 1, 1, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, D3DTEXF_POINT, false, 0x7F3FBF7F},  // shaded
        {9.5f, 40.5f, 73.5f, 72.5f, 0, -0.25f, 1, 0.75f, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, D3DTEXF_POINT, false},  // rows wrap
        {9.5f, 40.5f, 73.5f, 72.5f, 0, 1, 1, 0, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, D3DTEXF_POINT, false},  // upside down
        {9.5f, 100.5f, 73.5f, 164.5f, 0, 0, 1, 1, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, D3DTEXF_POINT, false},  // twice as tall
        {-30.5f, -10.5f, 33.5f, 21.5f, 0, 0, 1, 1, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, D3DTEXF_POINT, false},  // left, top
        // Filtered pairs: off the pixel grid, clipped at each side, mirrored,
        // flipped, shrunk, and wider than one chunk of samples.
        {5.3f, 6.7f, 101.1f, 102.9f, 0, 0, 1, 1, 0xFFFFFFFF, D3DBLEND_ONE, D3DTEXF_LINEAR, false},
        {-40.5f, -20.5f, 55.5f, 27.5f, 0, 0, 1, 1, 0xFFFFFFFF, D3DBLEND_ONE, D3DTEXF_LINEAR, false},  // left, top
        {590.25f, 440.75f, 686.25f, 488.75f, 0, 0, 1, 1, 0xC0FFFFFF, D3DBLEND_ONE, D3DTEXF_LINEAR, false},  // right, bottom
        {98.5f, 2.5f, 2.5f, 50.5f, 0, 0, 1, 1, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, D3DTEXF_LINEAR, true},  // mirrored
        {2.5f, 2.5f, 98.5f, 50.5f, 1, 1, 0, 0, 0xFFFFFFFF, D3DBLEND_ONE, D3DTEXF_LINEAR, true},  // turned half round
        {2.5f, 2.5f, 44.5f, 23.5f, 0, 0, 1, 1, 0xFFFFFFFF, D3DBLEND_ONE, D3DTEXF_LINEAR, false},  // shrunk
        {10.5f, 100.5f, 630.5f, 160.5f, 0, 0, 1, 1, 0xFFFFFFFF, D3DBLEND_ONE, D3DTEXF_LINEAR, false},  // wide
    };
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_DESTBLEND, c.destBlend);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
        // Filtered like the game's effects, clamped; point sampled, wrapped.
        const DWORD address = c.filter == D3DTEXF_LINEAR ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
        std::vector<Vertex> quad = Quad(c.x0, c.y0, c.x1, c.y1, 0.4f, c.colour, c.u0, c.v0, c.u1, c.v1);
        if (c.bottomColour) quad[2].diffuse = quad[3].diffuse = c.bottomColour;
        if (c.reversed) std::swap(quad[1], quad[3]);
        auto drawn = [&](bool asTriangles) {
            return PictureAndDepths(texture, [&] {
                ClearAll(0x00406080);
                Fan(Quad(40, 10, 90, 60, 0.3f, 0xFF102030));  // nearer: hides part of the quad
                if (!asTriangles) {
                    Fan(quad);
                } else {
                    Fan({quad[0], quad[1], quad[2]});
                    Fan({quad[0], quad[2], quad[3]});
                }
            });
        };
        ExpectSame(drawn(false), drawn(true), "case at " + std::to_string(c.x0) + "," + std::to_string(c.y0));
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Turned filtered sprites (effects and glows) take a shorter way when their
// texels clamp; inside the texture, wrapping reads the same texels the
// pixel-by-pixel way does.  Each case is drawn both ways over a picture
// already there, with depth and blending on; the pictures and the depths
// they leave must be the same.
TEST_F(RasterTest, ATurnedFilteredSpriteDrawsWhatThePixelByPixelWayDraws) {
    std::vector<std::uint32_t> texels(128 * 64);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint32_t>(i * 2654435761u) | (i % 7 == 0 ? 0u : (i % 3 == 0 ? 0xFF000000u : 0x60000000u));
    IDirect3DTexture9* texture = MakeTexture(128, 64, texels);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0x40);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);  // texture times diffuse, as sprites
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTexture(0, texture);
    const struct {
        float cx, cy, size, angle;  // centre, side on the screen, turn in radians
        D3DCOLOR colour;
        DWORD destBlend;
        BOOL depthWrite;
    } cases[] = {
        {100.3f, 80.6f, 60, 0.3f, 0xFFFFFFFF, D3DBLEND_ONE, FALSE},        // an effect, additive
        {300.5f, 200.5f, 700, 2.1f, 0xFF050505, D3DBLEND_ONE, FALSE},      // a glow five times its size, nearly black
        {320.0f, 240.0f, 20, -0.7f, 0xC0FF8040, D3DBLEND_INVSRCALPHA, TRUE},  // small, tinted, writing depths
        {630.2f, 10.9f, 90, 1.5708f, 0x80FFFFFF, D3DBLEND_INVSRCALPHA, FALSE},  // a quarter turn, clipped
        {60.0f, 420.0f, 300, 3.6f, 0xFFFFFFFF, D3DBLEND_ONE, TRUE},        // turned past half, clipped
    };
    for (const auto& c : cases) {
        device->SetRenderState(D3DRS_DESTBLEND, c.destBlend);
        device->SetRenderState(D3DRS_ZWRITEENABLE, c.depthWrite);
        // The texture's inner part, away from its rim, so that wrapping meets no edge.
        const float u[4] = {0.125f, 0.75f, 0.75f, 0.125f}, v[4] = {0.1875f, 0.1875f, 0.75f, 0.75f};
        std::vector<Vertex> quad(4);
        for (int i = 0; i < 4; ++i) {
            const float corner = c.angle + 0.7853982f + 1.5707964f * static_cast<float>(i);
            quad[i] = {c.cx + c.size * 0.7071f * std::cos(corner) - 0.5f, c.cy + c.size * 0.7071f * std::sin(corner) - 0.5f,
                       0.4f, 1, c.colour, u[i], v[i]};
        }
        auto drawn = [&](DWORD address) {
            device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
            device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
            return PictureAndDepths(texture, [&] {
                ClearAll(0x00406080);
                device->SetTexture(0, nullptr);
                device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
                Fan(Quad(c.cx - 20, c.cy - 20, c.cx + 30, c.cy + 30, 0.3f, 0xFF102030));  // nearer: hides part of it
                device->SetRenderState(D3DRS_ZWRITEENABLE, c.depthWrite);
                device->SetTexture(0, texture);
                Fan(quad);
            });
        };
        ExpectSame(drawn(D3DTADDRESS_CLAMP), drawn(D3DTADDRESS_WRAP),
                   "case at " + std::to_string(c.cx) + "," + std::to_string(c.cy));
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

}  // namespace
