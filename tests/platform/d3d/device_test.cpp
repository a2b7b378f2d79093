// The device's life: state defaults and Reset, presenting into the headless
// frame, the failure switches, textures made on another thread, draws
// waiting to be done in bands.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d/band_workers.h"
#include "platform/d3d/rasterizer_simd.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

class DeviceStateTest : public d3d_test::DeviceTest {};

TEST_F(DeviceStateTest, ResetPutsEveryStateBackToItsDefault) {
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFFFFFFFF});
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTexture(0, texture);
    texture->Release();  // the device still holds it

    D3DPRESENT_PARAMETERS p = d3d_test::GameParameters();
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    auto rs = [&](D3DRENDERSTATETYPE s) {
        DWORD v = 0;
        device->GetRenderState(s, &v);
        return v;
    };
    EXPECT_EQ(rs(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(rs(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(rs(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(rs(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));
    EXPECT_EQ(rs(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
    EXPECT_EQ(rs(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
    DWORD v = 0;
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_SELECTARG1));
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTEXF_POINT));
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTADDRESS_WRAP));
    device->GetFVF(&v);
    EXPECT_EQ(v, 0u);
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr) << "released by the reset";

    // A failed reset keeps the state.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    platform::faults::Arm("IDirect3DDevice9::Reset", D3DERR_DEVICELOST, 1);
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);
    EXPECT_EQ(rs(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    // Full screen is asked for with Windowed FALSE.
    p.Windowed = FALSE;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_FALSE(platform::headless::PresentsWindowed());
    p.Windowed = TRUE;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_TRUE(platform::headless::PresentsWindowed());
}

TEST_F(DeviceStateTest, PresentKeepsThePictureUnlessAFailureIsArmed) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00336699, 1.0f, 0);
    D3DRECT corner{0, 0, 2, 1};
    device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    auto frame = platform::headless::LastPresentedFrame();
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    EXPECT_EQ(frame.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(frame.At(1, 0), 0xFFFF0000u);
    EXPECT_EQ(frame.At(2, 0), 0xFF336699u);
    EXPECT_EQ(frame.At(639, 479), 0xFF336699u);
    EXPECT_EQ(platform::headless::PresentedFrameCount(), 1);

    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    for (HRESULT armed : {D3DERR_DEVICELOST, D3DERR_DRIVERINTERNALERROR}) {
        platform::faults::Arm("IDirect3DDevice9::Present", armed, 1);
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), armed);
    }
    EXPECT_EQ(platform::headless::PresentedFrameCount(), 1);
    EXPECT_EQ(platform::headless::LastPresentedFrame().At(2, 0), 0xFF336699u);

    platform::faults::Arm("IDirect3DDevice9::TestCooperativeLevel", D3DERR_DEVICENOTRESET, 1);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    platform::faults::Arm("IDirect3DDevice9::BeginScene", D3DERR_INVALIDCALL, 1);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL) << "already in a scene";
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "no stencil buffer";
}

// Calls the device refuses rather than read or write what is not there: a
// vertex stride shorter than its format, a clear of rectangles it is not
// given, a clear of depths on a device made without a depth buffer.
TEST_F(DeviceStateTest, CallsOnWhatIsNotThereAreRefused) {
    const std::vector<d3d_test::Vertex> quad = Quad(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
    device->BeginScene();
    for (UINT stride : {20u, 24u, 27u})
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.data(), stride), D3DERR_INVALIDCALL) << stride;
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.data(), 28), D3D_OK);
    device->EndScene();
    for (DWORD count : {1u, 2u})
        EXPECT_EQ(device->Clear(count, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL) << count;

    D3DPRESENT_PARAMETERS p = d3d_test::GameParameters();
    p.EnableAutoDepthStencil = FALSE;
    IDirect3DDevice9* flat = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &p, &flat),
              D3D_OK);
    EXPECT_EQ(flat->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(flat->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    flat->Release();
}

// The device has one swap chain of one back buffer: any other is refused, a
// second chain's first buffer and the first chain's second alike.
TEST_F(DeviceStateTest, OnlyTheFirstBackBufferOfTheFirstChainIsHandedOut) {
    const struct {
        UINT chain, index;
        HRESULT result;
    } cases[] = {{0, 0, D3D_OK}, {0, 1, D3DERR_INVALIDCALL}, {1, 0, D3DERR_INVALIDCALL}, {1, 1, D3DERR_INVALIDCALL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.chain) + ", " + std::to_string(c.index));
        IDirect3DSurface9* back = reinterpret_cast<IDirect3DSurface9*>(1);
        EXPECT_EQ(device->GetBackBuffer(c.chain, c.index, D3DBACKBUFFER_TYPE_MONO, &back), c.result);
        if (c.result != D3D_OK) {
            EXPECT_EQ(back, nullptr);
            continue;
        }
        ASSERT_NE(back, nullptr);
        back->Release();
    }
}

TEST_F(DeviceStateTest, CreateDeviceChecksItsArguments) {
    IDirect3DDevice9* other = nullptr;
    D3DPRESENT_PARAMETERS p = d3d_test::GameParameters();
    EXPECT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MULTITHREADED, &p, &other),
              D3DERR_INVALIDCALL) << "no vertex processing chosen";
    EXPECT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_SW, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &other),
              D3DERR_NOTAVAILABLE);
    platform::faults::Arm("IDirect3D9::CreateDevice", D3DERR_NOTAVAILABLE, 1);
    EXPECT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &other),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(other, nullptr);
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &other),
              D3D_OK);
    D3DDEVICE_CREATION_PARAMETERS created{};
    other->GetCreationParameters(&created);
    EXPECT_EQ(created.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(created.BehaviorFlags, static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    other->Release();
}

// The picture loader thread makes and fills textures while the main thread
// draws with others, and reads the texture the main thread draws with: its
// lock finishes the main thread's waiting draws on the loader's thread.
TEST_F(DeviceStateTest, ThreadedTextureCreationWhileDrawing) {
    auto file = d3d_test::MakeBmp(24, 16, 16, std::vector<std::uint32_t>(256, 0x00FF00));
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFFFF0000});
    std::atomic<int> made{0}, read{0};
    std::thread loader([&] {
        for (int i = 0; i < 40; ++i) {
            IDirect3DTexture9* t = nullptr;
            if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 0,
                                                              0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                              D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr,
                                                              &t))) {
                ++made;
                t->Release();
            }
            D3DLOCKED_RECT locked{};
            if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
                if (*static_cast<const std::uint32_t*>(locked.pBits) == 0xFFFF0000u) ++read;
                texture->UnlockRect(0);
            }
        }
    });
    for (int frame = 0; frame < 40; ++frame) {
        ClearAll();
        device->SetTexture(0, texture);
        Fan(Quad(0, 0, 64, 64, 0.5f, 0xFFFFFFFF));
        device->SetTexture(0, nullptr);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    loader.join();
    EXPECT_EQ(made.load(), 40);
    EXPECT_EQ(read.load(), 40);
    EXPECT_EQ(platform::headless::LastPresentedFrame().At(10, 10), 0xFFFF0000u);
    texture->Release();
}

}  // namespace

// The device draws band by band when the picture is wanted; whatever reads
// or rewrites pixels in between sees every draw asked for before it.
class WaitingDrawTest : public d3d_test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        SetStates();
    }
    void SetStates() {
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    void Draw(const std::vector<d3d_test::Vertex>& fan) {
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, static_cast<UINT>(fan.size() - 2), fan.data(),
                                sizeof(d3d_test::Vertex));
    }
    // Fans across many bands, overlapping, blended and depth tested, clears
    // of rectangles between them, a fan of many triangles and one that is
    // no number; each draw done at once (the picture read after every one)
    // or all when the picture is wanted.
    std::vector<std::uint32_t> BusyScene(bool eachAtOnce) {
        std::vector<std::uint32_t> texels(32 * 32);
        for (std::size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<std::uint32_t>(i * 2654435761u) | (i % 3 == 0 ? 0u : 0xC0000000u);
        IDirect3DTexture9* texture = MakeTexture(32, 32, texels);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        ClearAll(0x00406080);
        device->BeginScene();
        auto settle = [&] {
            if (eachAtOnce) (void)Pixel(0, 0);
        };
        for (int i = 0; i < 24; ++i) {
            device->SetTexture(0, i % 4 == 0 ? nullptr : texture);
            device->SetRenderState(D3DRS_DESTBLEND, i % 3 == 0 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, i % 5 == 0 ? D3DTEXF_LINEAR : D3DTEXF_POINT);
            const float x = static_cast<float>(i * 23 % 500) + 0.25f, y = static_cast<float>(i * 71 % 300) - 40.5f;
            Draw(Quad(x, y, x + 90.5f, y + 230.75f, static_cast<float>(i % 7) / 7.0f, 0xFFFFFFFF - i * 0x01030507u));
            settle();
            if (i % 8 == 3) {
                const D3DRECT rects[2] = {{10, 60 + i, 200, 70 + i * 5}, {300, 0, 640, 480}};
                device->Clear(i % 16 == 3 ? 1 : 2, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FF8000 + i, 0.6f, 0);
                settle();
            }
        }
        std::vector<d3d_test::Vertex> many{{320, 240, 0.2f, 1, 0x80FFFFFF, 0.5f, 0.5f}};
        for (int k = 0; k <= 12; ++k) {
            const float angle = static_cast<float>(k) * 0.5235988f;
            many.push_back({320 + 300 * std::cos(angle), 240 + 230 * std::sin(angle), 0.2f, 1, 0x80FFFFFF, 0, 1});
        }
        Draw(many);
        settle();
        Draw({{nan, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {100, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0}, {100, nan, 0.5f, 1, 0xFFFFFFFF, 1, 1}});
        device->EndScene();
        device->SetTexture(0, nullptr);
        texture->Release();
        return BackBuffer();
    }
    void Rewrite(IDirect3DTexture9* texture, std::uint32_t texel) {
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        std::memcpy(locked.pBits, &texel, 4);
        texture->UnlockRect(0);
    }
};

TEST_F(WaitingDrawTest, ATextureRewrittenOrReleasedBetweenDrawsIsDrawnAsItWasAtEachDraw) {
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFFFF0000});
    IDirect3DTexture9* once = MakeTexture(1, 1, {0xFF00FF00});
    ClearAll();
    device->BeginScene();
    device->SetTexture(0, texture);
    Draw(Quad(0, 0, 10, 10, 0.5f, 0xFFFFFFFF));
    Rewrite(texture, 0xFF0000FF);
    Draw(Quad(10, 0, 20, 10, 0.5f, 0xFFFFFFFF));
    device->SetTexture(0, once);
    Draw(Quad(20, 0, 30, 10, 0.5f, 0xFFFFFFFF));
    device->SetTexture(0, nullptr);
    once->Release();  // gone before the picture is wanted
    device->EndScene();
    EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(Pixel(15, 5), 0xFF0000FFu);
    EXPECT_EQ(Pixel(25, 5), 0xFF00FF00u);
    texture->Release();
}

// A clear of the depths alone (a stage clears them between its layers)
// leaves the colours drawn before it where they are, and a draw after it
// passes the depth test where the one before would have hidden it.
TEST_F(WaitingDrawTest, AClearOfTheDepthsAloneKeepsThePictureDrawnBeforeIt) {
    ClearAll(0x00102030);
    device->BeginScene();
    Draw(Quad(0, 0, 20, 10, 0.2f, 0xFFFF0000));
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Draw(Quad(10, 0, 30, 10, 0.6f, 0xFF00FF00));  // behind the first
    device->EndScene();
    EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u) << "drawn before the clear";
    EXPECT_EQ(Pixel(15, 5), 0xFF00FF00u) << "the depths cleared";
    EXPECT_EQ(Pixel(35, 5), 0xFF102030u) << "the colour clear's";
}

TEST_F(WaitingDrawTest, CopyingFromTheBackBufferSeesTheDrawsBeforeIt) {
    IDirect3DTexture9* copy = MakeTexture(16, 16, std::vector<std::uint32_t>(256, 0));
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* level = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    copy->GetSurfaceLevel(0, &level);
    ClearAll(0x00102030);
    device->BeginScene();
    Draw(Quad(0, 0, 8, 16, 0.5f, 0xFFFFFF00));
    const RECT from{0, 0, 16, 16};
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, back, nullptr, &from, D3DX_FILTER_NONE, 0), D3D_OK);
    Draw(Quad(0, 0, 16, 16, 0.5f, 0xFFFF00FF));  // after the copy: not in it
    device->EndScene();
    const std::vector<std::uint32_t> copied = d3d_test::ReadLevel(copy);
    EXPECT_EQ(copied[3], 0xFFFFFF00u);
    EXPECT_EQ(copied[12] & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(Pixel(3, 3), 0xFFFF00FFu);
    level->Release();
    back->Release();
    copy->Release();
}

TEST_F(WaitingDrawTest, BandsDrawWhatDrawingEachAtOnceDraws) {
    const std::vector<std::uint32_t> banded = BusyScene(false), atOnce = BusyScene(true);
    EXPECT_EQ(d3d_test::FirstDifference(banded, atOnce), "none");
}

// A draw that later pictures overwrite whatever lies under them may be left
// out of a band: the picture must be what drawing each at once gives, also
// where a later picture only nearly covers (a see-through texel, a faint
// colour, a filtered edge, a depth test it fails).
TEST_F(WaitingDrawTest, DrawsUnderOpaquePicturesLeaveThePictureAsDrawingEachAtOnce) {
    std::vector<std::uint32_t> opaque(64 * 64);
    for (std::size_t i = 0; i < opaque.size(); ++i) opaque[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 40503u);
    std::vector<std::uint32_t> holed = opaque, rimmed = opaque;
    holed[64 * 40 + 20] &= 0x00FFFFFFu;  // one see-through texel
    for (int y = 0; y < 64; ++y) rimmed[static_cast<std::size_t>(y) * 64 + 63] = 0x40FFFFFFu;  // the last column
    IDirect3DTexture9* full = MakeTexture(64, 64, opaque);
    IDirect3DTexture9* holey = MakeTexture(64, 64, holed);
    IDirect3DTexture9* rim = MakeTexture(64, 64, rimmed);
    bool eachAtOnce = false;
    auto settle = [&] {
        if (eachAtOnce) (void)Pixel(0, 0);
    };
    auto draw = [&](IDirect3DTexture9* texture, float x0, float y0, float x1, float y1, float z, D3DCOLOR colour,
                    float u1 = 1) {
        device->SetTexture(0, texture);
        Draw(Quad(x0, y0, x1, y1, z, colour, 0, 0, u1, 1));
        settle();
    };
    auto blend = [&](DWORD src, DWORD dest) {
        device->SetRenderState(D3DRS_SRCBLEND, src);
        device->SetRenderState(D3DRS_DESTBLEND, dest);
    };
    // A backdrop tinted by two one-colour blends, the clear under it covered.
    auto backdrop = [&] {
        ClearAll(0x00406080);
        settle();
        device->BeginScene();
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        draw(full, -0.5f, -0.5f, 639.5f, 479.5f, 1.0f, 0xFFFFFFFF, 3.0f);
        blend(D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO);
        draw(nullptr, 0, 0, 640, 480, 1.0f, 0xFFFFFFFF);
        blend(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
        draw(nullptr, 0, 0, 640, 480, 1.0f, 0xFF26C0FF);
        blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    };
    // Five columns over the whole screen past a clear of a strip, without a
    // depth test, the second wrapping; the middle one as `flaw` makes it:
    // see-through in one texel, faint, or filtered into its see-through last
    // column.
    enum class Flaw { kNone, kHole, kFaint, kFilteredRim };
    Flaw flaw = Flaw::kNone;
    const auto columns = [&] {
        backdrop();
        const D3DRECT strip{100, 400, 620, 420};
        device->Clear(1, &strip, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0);
        settle();
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        draw(full, -0.5f, -0.5f, 127.5f, 479.5f, 0.5f, 0xFFFFFFFF);
        draw(full, 127.5f, -0.5f, 255.5f, 479.5f, 0.5f, 0xFFFFFFFF, 2.5f);
        if (flaw == Flaw::kFilteredRim) device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        draw(flaw == Flaw::kHole ? holey : flaw == Flaw::kFilteredRim ? rim : full, 255.5f, -0.5f, 383.5f, 511.5f,
             0.5f, flaw == Flaw::kFaint ? 0xFEFFFFFF : 0xFFFFFFFF, flaw == Flaw::kFilteredRim ? 63.0f / 64 : 1.0f);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        draw(full, 383.5f, -0.5f, 511.5f, 479.5f, 0.5f, 0xFFFFFFFF);
        draw(full, 511.5f, -0.5f, 639.5f, 479.5f, 0.5f, 0xFFFFFFFF);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->EndScene();
        return BackBuffer();
    };
    // A small picture, a see-through sprite over it that writes its depth
    // near the front, then an opaque picture over both that its depth test
    // keeps off the sprite.
    const auto depths = [&] {
        backdrop();
        draw(holey, 220, 120, 280, 180, 0.7f, 0xFFFFFFFF);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        draw(full, 200.25f, 100.5f, 300.25f, 200.5f, 0.1f, 0x80FFFFFF);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        draw(full, 150.5f, 50.5f, 350.5f, 250.5f, 0.5f, 0xFFFFFFFF);
        device->EndScene();
        return BackBuffer();
    };
    using Scene = std::function<std::vector<std::uint32_t>()>;
    const struct {
        const char* name;
        Flaw flaw;
        Scene scene;
    } cases[] = {
        {"covered whole", Flaw::kNone, columns},
        {"a see-through texel", Flaw::kHole, columns},
        {"a faint column", Flaw::kFaint, columns},
        {"a filtered edge", Flaw::kFilteredRim, columns},
        {"a depth test that fails", Flaw::kNone, depths},
    };
    for (const auto& c : cases) {
        flaw = c.flaw;
        eachAtOnce = false;
        const std::vector<std::uint32_t> banded = c.scene();
        eachAtOnce = true;
        EXPECT_EQ(d3d_test::FirstDifference(banded, c.scene()), "none") << c.name;
    }
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture9* t : {full, holey, rim}) t->Release();
}

// An additive draw asked for again among only additive draws without depth
// writes is drawn once with its sums taken twice; the picture must be what
// drawing each at once gives, also where a draw between them blends
// otherwise or writes depth, and where the sums saturate; at every vector
// width this processor has.
TEST_F(WaitingDrawTest, AdditiveDrawsAskedForAgainLeaveThePictureAsDrawingEachAtOnce) {
    std::vector<std::uint32_t> glowTexels(64 * 64), brightTexels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int d = std::abs(x - 32) + std::abs(y - 32);
            const std::uint32_t a = d >= 48 ? 0u : static_cast<std::uint32_t>(255 - d * 5);
            glowTexels[static_cast<std::size_t>(y) * 64 + x] = a << 24 | static_cast<std::uint32_t>(x * 3 << 16 | y * 2 << 8 | 0x30);
            brightTexels[static_cast<std::size_t>(y) * 64 + x] = 0xFFC0E0F0u - static_cast<std::uint32_t>(x + y);
        }
    IDirect3DTexture9* glow = MakeTexture(64, 64, glowTexels);
    IDirect3DTexture9* bright = MakeTexture(64, 64, brightTexels);
    bool eachAtOnce = false;
    auto settle = [&] {
        if (eachAtOnce) (void)Pixel(0, 0);
    };
    auto additive = [&] {
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    };
    auto draw = [&](IDirect3DTexture9* texture, const std::vector<d3d_test::Vertex>& fan) {
        device->SetTexture(0, texture);
        Draw(fan);
        settle();
    };
    const auto aura = Quad(100.25f, 60.5f, 263.75f, 300.5f, 0.5f, 0xFF606060u);  // filtered, drawn larger
    const auto spark = Quad(140, 100, 204, 164, 0.5f, 0xFFFFFFFFu);              // at its own size
    const auto beyond = Quad(300, 200, 400, 300, 0.5f, 0xFF80FF80u, -0.5f, -0.5f, 1.5f, 1.5f);  // clamped
    std::vector<d3d_test::Vertex> shaded = Quad(320, 20, 600, 180, 0.5f, 0xFF203040u);
    shaded[2].diffuse = 0xFFFF8040u;  // a colour a pixel
    enum class Between { kAdditive, kAlphaBlend, kDepthWrite };
    const auto scene = [&](Between between) {
        ClearAll(0x00204060);
        settle();
        device->BeginScene();
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        draw(bright, Quad(0, 0, 640, 480, 0.9f, 0xFF404040u));  // a backdrop, alpha blended
        additive();
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        for (int round = 0; round < 3; ++round) {
            draw(glow, aura);
            draw(glow, Quad(110.25f, 60.5f, 250.75f, 300.5f, 0.5f, 0xFF606060u));  // another scale
            draw(bright, spark);
            if (round == 1) {
                switch (between) {
                    case Between::kAdditive: break;
                    case Between::kAlphaBlend:
                        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                        draw(glow, Quad(90, 50, 300, 320, 0.5f, 0xC0FFFFFFu));
                        additive();
                        break;
                    case Between::kDepthWrite:
                        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
                        draw(glow, Quad(120, 80, 220, 200, 0.2f, 0xFFFFFFFFu));
                        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
                        break;
                }
            }
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            draw(glow, beyond);
            draw(nullptr, shaded);
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        }
        for (int i = 0; i < 6; ++i) draw(bright, spark);  // the sums saturate
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->EndScene();
        device->SetTexture(0, nullptr);
        return BackBuffer();
    };
    const struct {
        const char* name;
        Between between;
    } cases[] = {
        {"only additive draws between", Between::kAdditive},
        {"an alpha blend between", Between::kAlphaBlend},
        {"a depth write between", Between::kDepthWrite},
    };
    using platform::d3d::VectorWidth;
    for (VectorWidth width : {VectorWidth::kBaseline, VectorWidth::kAvx2, VectorWidth::kAvx512}) {
        if (width > platform::d3d::WidestVectors()) continue;
        platform::d3d::UseVectors(width);
        for (const auto& c : cases) {
            eachAtOnce = false;
            const std::vector<std::uint32_t> waited = scene(c.between);
            eachAtOnce = true;
            EXPECT_EQ(d3d_test::FirstDifference(waited, scene(c.between)), "none")
                << c.name << ", vector width " << static_cast<int>(width);
        }
    }
    platform::d3d::UseVectors(platform::d3d::WidestVectors());
    glow->Release();
    bright->Release();
}

TEST_F(WaitingDrawTest, ThreadedBandsDrawWhatOneThreadDraws) {
    const std::vector<std::uint32_t> one = BusyScene(false);
    for (int threads : {2, 5, 16}) {
        platform::d3d::UseDrawingThreads(threads);
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(d3d_test::FirstDifference(BusyScene(false), one), "none") << threads << " threads";
    }
    platform::d3d::UseDrawingThreads(1);
}

// With a bound set, pictures are shared out among the threads from one that
// takes a thread longer than the bound on, while sharing pays (done in three
// quarters of the time one thread took, for at most an eighth more in all)
// and until one takes less than three quarters of the bound; a second's
// pictures are drawn alone after one that did not pay, and while sharing,
// every sixteenth alone.  Without a bound, always.
TEST(DrawingThreads, PicturesAreSharedOutWhileHeavyAndWhileItPays) {
    using std::chrono::microseconds;
    const std::string alone(platform::d3d::PictureSharing::kHoldOff, '.');
    const struct {
        const char* what;
        microseconds bound;
        std::vector<int> pictures;  // what each takes one thread, in microseconds
        int sharedElapsed, sharedBands;  // a shared picture's, in tenths of what it takes one thread
        std::string drawn;               // per picture: S shared out, . alone
    } cases[] = {
        {"light", microseconds(4000), std::vector<int>(6, 3000), 4, 11, "......"},
        {"heavy, sharing pays", microseconds(4000), std::vector<int>(20, 5000), 4, 11, "." + std::string(16, 'S') + ".SS"},
        {"at the bound", microseconds(4000), std::vector<int>(3, 4000), 4, 11, ".SS"},
        {"just under it", microseconds(4000), std::vector<int>(3, 3999), 4, 11, "..."},
        {"heavy, not sooner", microseconds(4000), std::vector<int>(64, 5000), 8, 10, ".S" + alone + ".S"},
        {"heavy, dearer in all", microseconds(4000), std::vector<int>(64, 5000), 4, 12, ".S" + alone + ".S"},
        // Shared, a picture's bands add up to a tenth more than one thread takes.
        {"lighter, then light", microseconds(4000), {5000, 3000, 2000, 3000, 4000, 4000}, 4, 11, ".SS..S"},
        {"a lighter picture drawn alone while shared", microseconds(4000), [] {
             std::vector<int> p(17, 5000);
             p.insert(p.end(), 4, 3500);
             return p;
         }(), 4, 11, "." + std::string(16, 'S') + ".SSS"},
        {"no bound", microseconds(0), {100, 100, 100}, 9, 20, "SSS"},
    };
    for (const auto& c : cases) {
        platform::d3d::UseDrawingThreads(4, c.bound);
        platform::d3d::PictureSharing sharing;
        std::string drawn;
        for (int alone : c.pictures) {
            const bool shared = sharing.Next();
            const microseconds one(alone);
            if (shared)
                sharing.Drawn(one * c.sharedBands / 10, one * c.sharedElapsed / 10, true);
            else
                sharing.Drawn(one, one, false);
            drawn += shared ? 'S' : '.';
        }
        EXPECT_EQ(drawn, c.drawn) << c.what;
    }
    platform::d3d::UseDrawingThreads(1);
}

TEST_F(WaitingDrawTest, ADeviceReleasedWithDrawsWaitingDropsThem) {
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFFFF0000});
    device->BeginScene();
    device->SetTexture(0, texture);
    Draw(Quad(0, 0, 10, 10, 0.5f, 0xFFFFFFFF));
    device->EndScene();
    device->SetTexture(0, nullptr);
    texture->Release();  // the last draw from it is done now
    device->BeginScene();
    Draw(Quad(0, 0, 10, 10, 0.5f, 0xFFFFFFFF));
    device->EndScene();
    device->Release();  // with a draw waiting: dropped, nothing leaks or is read after
    device = nullptr;
}

// A picture asked for with exactly the draws of the one before it may be
// left as the buffers hold it; whatever else changed in between must still
// show: a texture rewritten, the back buffer written, the device reset, a
// picture that builds on the last (no clear, or its depth kept).
TEST_F(WaitingDrawTest, APictureDrawnAgainFromTheSameDrawsShowsWhateverChangedInBetween) {
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFFFF0000});
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    enum class Start { kWholeClear, kColourOnly, kNoClear };
    struct Case {
        const char* name;
        Start start;
        std::function<void()> between;
        std::uint32_t at0, at30;  // the second picture at (5, 5) and (30, 30)
    };
    const std::vector<Case> cases = {
        {"nothing", Start::kWholeClear, [] {}, 0xFFFF0000u, 0xFF204060u},
        {"texture rewritten", Start::kWholeClear, [&] { Rewrite(texture, 0xFF0000FF); }, 0xFF0000FFu, 0xFF204060u},
        {"back buffer written", Start::kWholeClear,
         [&] {
             D3DLOCKED_RECT locked{};
             back->LockRect(&locked, nullptr, 0);
             static_cast<std::uint32_t*>(locked.pBits)[30 * 640 + 30] = 0xFFFF00FFu;
             back->UnlockRect();
         },
         0xFFFF0000u, 0xFF204060u},
        {"device reset",
         Start::kWholeClear,
         [&] {
             D3DPRESENT_PARAMETERS p = d3d_test::GameParameters();
             ASSERT_EQ(device->Reset(&p), D3D_OK);
             device->SetFVF(d3d_test::kFvf);
             SetStates();
         },
         0xFFFF0000u, 0xFF204060u},
        {"no clear: the sum lands twice", Start::kNoClear, [] {}, 0xFFFF0000u, 0xFF306090u},
        {"depth kept: the quad fails its test", Start::kColourOnly, [] {}, 0xFF102030u, 0xFF204060u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rewrite(texture, 0xFFFF0000);
        ClearAll(0x00102030);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        auto picture = [&] {
            if (c.start == Start::kWholeClear) ClearAll(0x00102030);
            if (c.start == Start::kColourOnly) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00102030, 1.0f, 0);
            device->BeginScene();
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
            device->SetTexture(0, texture);
            Draw(Quad(0, 0, 20, 20, 0.5f, 0xFFFFFFFF));
            // Added where nothing else is drawn: twice over without a clear.
            device->SetTexture(0, nullptr);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
            Draw(Quad(25, 25, 35, 35, 0.5f, 0xFF102030));
            device->EndScene();
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        };
        picture();
        c.between();
        picture();
        const platform::headless::PresentedFrame shown = platform::headless::LastPresentedFrame();
        ASSERT_FALSE(shown.Empty());
        EXPECT_EQ(shown.At(5, 5), c.at0);
        EXPECT_EQ(shown.At(30, 30), c.at30);
    }
    back->Release();
    texture->Release();
}
