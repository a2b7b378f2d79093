// The sprite renderer on the headless device: its fixed render state, blend
// modes, rectangles and fans, and a scene of every blend mode with both
// filters against a reference computed here from the pixel rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "foundation/sprite_renderer.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/harness.h"

namespace {

// Gives each test a device from DeviceTest and a renderer of its own that has already set that
// device up, so a test starts from the sprite states and changes them from there. The tests draw
// or set a state through the renderer and then ask the device, by Pixel or State, what came of it.
class SpriteRendererTest : public d3d_test::DeviceTest {
protected:
    void SetUp() override {
        // The base class comes first: the next line needs the device it provides.
        DeviceTest::SetUp();
        ASSERT_TRUE(renderer.InitRenderState(device));
        ClearAll();
    }
    // Reads the state back from the device, so a test sees what was really set and not what the
    // renderer remembers. The result is a DWORD, hence the casts of the expected constants.
    DWORD State(D3DRENDERSTATETYPE s) {
        DWORD v = 0;
        device->GetRenderState(s, &v);
        return v;
    }
    SpriteRenderer renderer;
};

TEST_F(SpriteRendererTest, InitRenderStateSetsTheFixedState) {
    EXPECT_EQ(renderer.textureFormat.load(), D3DFMT_A8R8G8B8);
    // The z that maps to depth 0, and the divisor of 1 - z / 1000 in the depths of sprites and
    // fans.
    EXPECT_EQ(renderer.farZ, 1000.0f);
    EXPECT_EQ(State(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(TRUE));
    // Together with the test being enabled this drops pixels whose alpha is not above the
    // reference value; the scene test below counts on alpha 0 leaving the target untouched.
    EXPECT_EQ(State(D3DRS_ALPHAFUNC), static_cast<DWORD>(D3DCMP_GREATER));
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(State(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(State(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    DWORD v = 0;
    device->GetFVF(&v);
    EXPECT_EQ(v, 0x144u);
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_MODULATE));
    // Clamping keeps a filtered sprite from taking in texels of its opposite edge. The reference
    // picture below clamps its texel positions for the same reason.
    device->GetSamplerState(0, D3DSAMP_ADDRESSV, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    device->GetSamplerState(0, D3DSAMP_MIPFILTER, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTEXF_POINT));
}

// A reset puts the device's states back to their defaults: the probes of
// the sprite states read those (so a test that finds them set up after a
// reset proves the set-up ran), and setting up again mends them.
TEST_F(SpriteRendererTest, AResetLosesTheSpriteStatesAndSettingUpAgainMendsThem) {
    // An empty list means that the probes found the states set up; it is compared whole, so a
    // failure prints the states that are missing.
    EXPECT_EQ(hmtest::SpriteStatesNotSetUp(device), std::vector<std::string>{});
    // A local copy, since Reset takes a pointer it may write through.
    D3DPRESENT_PARAMETERS p = d3d_test::GameParameters();
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    const auto lost = hmtest::SpriteStatesNotSetUp(device);
    // Has to be changed along with the probes when a state is added to or taken from the ones they
    // watch.
    EXPECT_EQ(lost.size(), 13u);
    for (const std::string& state : lost) EXPECT_NE(state.find("at its reset value"), std::string::npos) << state;
    ASSERT_TRUE(renderer.InitRenderState(device));
    EXPECT_EQ(hmtest::SpriteStatesNotSetUp(device), std::vector<std::string>{});
}

// Each case lets one device call fail and expects InitRenderState to stop with false and show
// exactly one box.
TEST_F(SpriteRendererTest, InitRenderStateFailuresShowTheirMessage) {
    struct Case {
        const char* call;
        const char* message;
    } cases[] = {{"IDirect3DDevice9::SetRenderState", "Zバッファ設定失敗"}, {"IDirect3DDevice9::SetFVF", "FVF設定失敗"}};
    for (const Case& c : cases) {
        platform::headless::ClearMessageBoxes();
        // The count of 1 fails just the next call of that name. For SetRenderState that is the
        // first one InitRenderState makes, so the expected message belongs to the state set first;
        // the fault is used up before the next case.
        platform::faults::Arm(c.call, D3DERR_INVALIDCALL, 1);
        EXPECT_FALSE(renderer.InitRenderState(device));
        auto boxes = platform::headless::MessageBoxes();
        // An assertion that ends the test, because the lines below index the first box.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, "ERROR!");
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    }
}

// The rows build on each other: the renderer is not set up again between them. BLEND_NONE turns
// blending off and leaves the factors of BLEND_ADD, and modes 7 and -1 leave everything as
// BLEND_INVERT set it. Moving a row therefore changes what these three must expect.
TEST_F(SpriteRendererTest, BlendModesSetTheirFactorsAndOthersChangeNothing) {
    struct Case {
        int mode;
        DWORD enable, src, dest;
    } cases[] = {
        {BLEND_ADD, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {BLEND_NONE, FALSE, D3DBLEND_SRCALPHA, D3DBLEND_ONE},  // factors unchanged
        {BLEND_PREMULTIPLIED, TRUE, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA},
        {BLEND_DARKEN, TRUE, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
        {BLEND_INVERT, TRUE, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
        {7, TRUE, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},  // no such mode
        {-1, TRUE, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
        {BLEND_MULTIPLY, TRUE, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
        {BLEND_ALPHA, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    };
    for (const Case& c : cases) {
        renderer.SetBlendMode(device, c.mode);
        EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), c.enable) << c.mode;
        EXPECT_EQ(State(D3DRS_SRCBLEND), c.src) << c.mode;
        EXPECT_EQ(State(D3DRS_DESTBLEND), c.dest) << c.mode;
    }
}

TEST_F(SpriteRendererTest, RectsAndFans) {
    device->BeginScene();
    // 4 x 2 pixels from (10, 10) cover x 10 to 13 and y 10 to 11, so the pixels at x 14 and at y
    // 12 must still be black.
    renderer.DrawRect(device, 10, 10, 4, 2, 0xFF00FF00, 0);  // z 0 counts as 0.01
    device->EndScene();
    EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u);
    EXPECT_EQ(Pixel(13, 11), 0xFF00FF00u);
    EXPECT_EQ(Pixel(14, 10), 0xFF000000u);
    EXPECT_EQ(Pixel(10, 12), 0xFF000000u);

    // Fans: the points' depths are written back; fewer than three points
    // draw nothing and read no further than the points given; three draw
    // one triangle.
    D3DXVECTOR3 one[1] = {{30, 30, 0}};
    // The short arrays hold just as many points as are passed, so reading a third point would run
    // past their end.
    D3DCOLOR oneColour[1] = {0xFFFFFFFF};
    D3DXVECTOR3 two[2] = {{30, 30, 500}, {40, 40, 1000}};
    D3DCOLOR twoColours[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    D3DXVECTOR3 square[4] = {{20, 20, 500}, {28, 20, 500}, {28, 28, 500}, {20, 28, 500}};
    D3DCOLOR colours[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
    D3DXVECTOR3 triangle[3] = {{60, 20, 500}, {68, 20, 500}, {60, 28, 500}};
    D3DCOLOR blue[3] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    device->BeginScene();
    // Stands at x 60 and beyond, outside the area counted below, so the pixels on its slanted side
    // cannot upset that count.
    renderer.DrawFan(device, triangle, blue, 3);
    renderer.DrawFan(device, one, oneColour, 1);
    renderer.DrawFan(device, two, twoColours, 2);
    // A count of 0 must leave the points alone. The next call draws the same array, and if this
    // one had already turned z 500 into 0.5, the second would turn that into 0.9995 and the check
    // of square[2] would fail.
    renderer.DrawFan(device, square, colours, 0);
    renderer.DrawFan(device, square, colours, 4);
    device->EndScene();
    // z 0 is raised to 0.01 before the conversion, for fans as for rectangles. A single point
    // draws nothing but still gets its depth.
    EXPECT_FLOAT_EQ(one[0].z, 1.0f - 0.01f / 1000.0f);
    EXPECT_FLOAT_EQ(two[0].z, 0.5f);
    EXPECT_FLOAT_EQ(two[1].z, 0.0f);
    EXPECT_FLOAT_EQ(square[2].z, 0.5f);
    EXPECT_EQ(Pixel(24, 24), 0xFFFF0000u);
    // Halfway between the two points of the second fan, where a line would have shown.
    EXPECT_EQ(Pixel(35, 35), 0xFF000000u);
    EXPECT_EQ(Pixel(61, 21), 0xFF0000FFu);
    EXPECT_EQ(Pixel(67, 27), 0xFF000000u) << "beyond its long side";
    // Catches pixels drawn anywhere they should not be: the rectangle accounts for 8 and the
    // square for 64.
    int lit = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) lit += Pixel(x, y) != 0xFF000000u;
    EXPECT_EQ(lit, 8 + 64);
}

// Swapping left and right reverses the winding of the quad, so with D3DCULL_CCW in force the
// mirrored sprite would vanish. It has to be drawn all the same, and the cull mode must be back
// afterwards for whatever is drawn next.
TEST_F(SpriteRendererTest, MirroredSpritesAreDrawnAndCullingComesBack) {
    // Red on the left and blue on the right, so two pixels are enough to tell the sprite from its
    // mirror image.
    IDirect3DTexture9* texture = MakeTexture(2, 1, {0xFFFF0000, 0xFF0000FF});
    const SpriteSource source{0, 0, 2, 1, 0xFFFFFFFF, 2, 1};
    device->BeginScene();
    renderer.DrawSprite(device, source, texture, 10, 10, 0, nullptr, 0);
    // Two rows further down, clear of the first sprite, which is one pixel high.
    renderer.DrawSprite(device, source, texture, 10, 12, 0, nullptr, DRAW_MIRROR_X);
    device->EndScene();
    EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(Pixel(11, 10), 0xFF0000FFu);
    EXPECT_EQ(Pixel(10, 12), 0xFF0000FFu) << "mirrored";
    EXPECT_EQ(Pixel(11, 12), 0xFFFF0000u);
    EXPECT_EQ(State(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    // DrawSprite must leave stage 0 empty. A texture still bound would be kept alive by the device
    // after the Release below.
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    texture->Release();
}

// Mode 1 makes a render target with its full chain of levels, mode 0 a managed texture with a
// single level. Direct3D 9 refuses a Reset while textures of the default pool exist, so the first
// kind must be released before one; managed textures outlive it.
TEST_F(SpriteRendererTest, CreateTextureModes) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_TRUE(renderer.CreateTexture(device, 64, 16, &texture, 1));
    // 64 x 16 halves down to 1 x 1 through 64, 32, 16, 8, 4, 2 and 1.
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    texture->Release();
    ASSERT_TRUE(renderer.CreateTexture(device, 64, 16, &texture, 0));
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    texture->Release();
    platform::faults::Arm("D3DXCreateTexture", E_OUTOFMEMORY, 1);
    EXPECT_FALSE(renderer.CreateTexture(device, 64, 16, &texture, 0));
    auto boxes = platform::headless::MessageBoxes();
    // Nothing clears the boxes before this, so the count also shows that the two successful calls
    // showed none.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "テクスチャ読み込み失敗");
}

// ---- Every blend mode with both filters, against a reference -------------------

struct Rgba {
    // Whole ints instead of bytes, so that products and sums above 255 survive until they are
    // divided or capped. The order is that of a D3DCOLOR, from the top byte down.
    int a, r, g, b;
};
Rgba Split(std::uint32_t c) {
    return {static_cast<int>(c >> 24), static_cast<int>((c >> 16) & 255), static_cast<int>((c >> 8) & 255),
            static_cast<int>(c & 255)};
}
// Needs every channel within 0 to 255: nothing is masked, so a green of 256 would run into red.
std::uint32_t Join(Rgba c) {
    return (static_cast<std::uint32_t>(c.a) << 24) | (static_cast<std::uint32_t>(c.r) << 16) |
           (static_cast<std::uint32_t>(c.g) << 8) | static_cast<std::uint32_t>(c.b);
}
// Multiplies two channels as fractions of 255 and rounds to nearest: 128 times 192 is 24576, over
// 255 is 96.4, giving 96. 255 leaves the other value as it is.
int Product(int x, int y) { return static_cast<int>(std::lround(std::floor((x * y) / 255.0 + 0.5))); }

// Draws the scene with the renderer, computes the same picture in plain arithmetic and compares
// all 128 x 128 pixels. The reference follows the order of the device: filter the texels, multiply
// by the tint, test the alpha, blend with what is there.
TEST_F(SpriteRendererTest, SceneOfEveryBlendModeAndFilterMatchesTheReference) {
    // Background: 16 x 16 texels, each drawn as an 8 x 8 block.
    std::vector<std::uint32_t> ground(256);
    // The factors keep the channels within a byte: 15 * 16 and (15 + 15) * 8 are both 240.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ground[y * 16 + x] = Join({255, x * 16, y * 16, (x + y) * 8});
    // The sprite: 4 x 4 texels, some transparent, of changing alpha.
    std::vector<std::uint32_t> sprite(16);
    // The multiples of 5 are the diagonal of the 4 x 4 sprite. These texels are white although
    // transparent, so a linear filter carries their colour into the neighbouring pixels, and the
    // reference must do the same.
    for (int i = 0; i < 16; ++i)
        sprite[i] = i % 5 == 0 ? 0x00FFFFFF : Join({40 + i * 13, 250 - i * 15, i * 16, 128 + i * 7});
    IDirect3DTexture9* groundTex = MakeTexture(16, 16, ground);
    IDirect3DTexture9* spriteTex = MakeTexture(4, 4, sprite);
    // Alpha and green are 192, red and blue 255, so channels that are mixed up show in the result.
    const D3DCOLOR tint = 0xC0FFC0FF;
    const SpriteTransform twice{2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const SpriteTransform eightfold{8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    device->BeginScene();
    // The background is drawn before any call of SetTextureFilter, and the reference expects
    // hard-edged blocks, so the set-up must have left the filter at nearest texel.
    renderer.SetBlendMode(device, BLEND_NONE);
    renderer.DrawSprite(device, SpriteSource{0, 0, 16, 16, 0xFFFFFFFF, 16, 16}, groundTex, 0, 0, 0,
                        &eightfold, 0);
    // Counts through the modes, so it relies on BLEND_NONE and BLEND_MULTIPLY being the first and
    // last of consecutive values. The sprites are 8 pixels wide and 17 apart, with the two filters
    // 40 rows apart: no two overlap, and the reference can work them out one by one.
    for (int mode = BLEND_NONE; mode <= BLEND_MULTIPLY; ++mode)
        for (int filter = 1; filter <= 2; ++filter) {
            renderer.SetBlendMode(device, mode);
            renderer.SetTextureFilter(device, 0, static_cast<DWORD>(filter));
            renderer.DrawSprite(device, SpriteSource{0, 0, 4, 4, tint, 4, 4}, spriteTex,
                                static_cast<float>(4 + mode * 17), static_cast<float>(4 + (filter - 1) * 40), 0,
                                &twice, 0);
        }
    device->EndScene();

    // The reference: the same picture from the pixel rules alone.
    std::vector<std::uint32_t> expected(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) expected[y * 128 + x] = ground[(y / 8) * 16 + x / 8] | 0xFF000000u;
    // Positions outside the sprite take the nearest edge texel, as clamped addressing does.
    auto texel = [&](int x, int y) {
        return Split(sprite[std::clamp(y, 0, 3) * 4 + std::clamp(x, 0, 3)]);
    };
    for (int mode = BLEND_NONE; mode <= BLEND_MULTIPLY; ++mode)
        for (int filter = 1; filter <= 2; ++filter) {
            // Must be the same positions as in the drawing loop above.
            const int left = 4 + mode * 17, top = 4 + (filter - 1) * 40;
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) {
                    // Texel position of the pixel centre: (k + 0.5) / 2.
                    Rgba t;
                    // Nearest: a texel covers two pixels each way, so pixels 0 and 1 take texel 0.
                    if (filter == 1) {
                        t = texel(i / 2, j / 2);
                    } else {
                        // The further 0.5 is taken off because a texel's colour belongs to its
                        // centre. Pixel 0 lands at -0.25, between texels -1 and 0; pixel 1 at
                        // 0.25, between 0 and 1.
                        const double s = (i + 0.5) / 2 - 0.5, u = (j + 0.5) / 2 - 0.5;
                        // The floor is needed for the negative position: a cast alone would turn
                        // -0.25 into 0 instead of -1.
                        const int x0 = static_cast<int>(std::floor(s)), y0 = static_cast<int>(std::floor(u));
                        // Weights in 256ths. Pixel 0 gets 0.75 * 256 = 192 for its right-hand
                        // texel, pixel 1 gets 64.
                        const int fx = static_cast<int>((s - x0) * 256), fy = static_cast<int>((u - y0) * 256);
                        Rgba c00 = texel(x0, y0), c10 = texel(x0 + 1, y0), c01 = texel(x0, y0 + 1),
                             c11 = texel(x0 + 1, y0 + 1);
                        // The four weights add up to 65536, so adding 32768 before the shift by 16
                        // rounds to nearest. The largest sum, 255 * 65536 + 32768, fits an int.
                        auto mix = [&](int a, int b, int c, int d) {
                            return ((a * (256 - fx) + b * fx) * (256 - fy) + (c * (256 - fx) + d * fx) * fy + 32768) >>
                                   16;
                        };
                        t = {mix(c00.a, c10.a, c01.a, c11.a), mix(c00.r, c10.r, c01.r, c11.r),
                             mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b)};
                    }
                    const Rgba d = Split(tint);
                    const Rgba s{Product(t.a, d.a), Product(t.r, d.r), Product(t.g, d.g), Product(t.b, d.b)};
                    // Skips the pixel in every mode, including BLEND_NONE, which would otherwise
                    // write its colour over the background.
                    if (s.a == 0) continue;  // the alpha test
                    std::uint32_t& out = expected[(top + j) * 128 + left + i];
                    const Rgba dst = Split(out);
                    // Source times fs plus target times fd, with factors from 0 to 255. With alpha
                    // 128, a source of 200 over 100 gives (200 * 128 + 100 * 127) / 255, which
                    // rounds to 150. BLEND_DARKEN, BLEND_INVERT and BLEND_MULTIPLY take their
                    // factor from the channel itself, not from alpha; BLEND_MULTIPLY is the
                    // default branch.
                    auto blend = [&](int sc, int dc) {
                        int fs = 0, fd = 0;
                        switch (mode) {
                            case BLEND_NONE: return sc;
                            case BLEND_ALPHA: fs = s.a, fd = 255 - s.a; break;
                            case BLEND_ADD: fs = s.a, fd = 255; break;
                            case BLEND_PREMULTIPLIED: fs = 255, fd = 255 - s.a; break;
                            case BLEND_DARKEN: fs = 0, fd = 255 - sc; break;
                            case BLEND_INVERT: fs = 255 - dc, fd = 0; break;
                            default: fs = 0, fd = sc; break;
                        }
                        // The cap is needed for sums past full brightness: under BLEND_ADD with
                        // alpha 255, 200 on 100 would be 300.
                        return std::min(255, static_cast<int>(std::floor((sc * fs + dc * fd) / 255.0 + 0.5)));
                    };
                    out = Join({255, blend(s.r, dst.r), blend(s.g, dst.g), blend(s.b, dst.b)});
                }
        }
    // Counts each wrong pixel but reports just the first nine, so a broken mode does not flood the
    // log with thousands of lines.
    int wrong = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if (Pixel(x, y) != expected[y * 128 + x] && ++wrong < 10)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << Pixel(x, y) << " expected "
                              << expected[y * 128 + x];
    EXPECT_EQ(wrong, 0);
    groundTex->Release();
    spriteTex->Release();
}

}  // namespace
