// The device's life: state defaults and Reset, presenting into the headless
// frame, the failure switches, textures made on another thread.
#include <atomic>
#include <thread>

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
// draws with others.
TEST_F(DeviceStateTest, ThreadedTextureCreationWhileDrawing) {
    auto file = d3d_test::MakeBmp(24, 16, 16, std::vector<std::uint32_t>(256, 0x00FF00));
    std::atomic<int> made{0};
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
        }
    });
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFFFF0000});
    for (int frame = 0; frame < 40; ++frame) {
        ClearAll();
        device->SetTexture(0, texture);
        Fan(Quad(0, 0, 64, 64, 0.5f, 0xFFFFFFFF));
        device->SetTexture(0, nullptr);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    loader.join();
    EXPECT_EQ(made.load(), 40);
    EXPECT_EQ(platform::headless::LastPresentedFrame().At(10, 10), 0xFFFF0000u);
    texture->Release();
}

}  // namespace
