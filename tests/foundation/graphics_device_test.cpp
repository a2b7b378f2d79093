// GraphicsDevice: creation and its fallbacks, the result table of Present
// with lost-device recovery, and the switch between window and full screen.
#include <gtest/gtest.h>

#include "foundation/graphics_device.h"
#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/faults.h"
#include "platform/core/headless.h"
#include "platform/core/message_box.h"
#include "platform/core/winuser.h"
#include "platform/d3d/headless_frame.h"

namespace {

// The game keeps its device for good; a test lets it go.
void Drop(GraphicsDevice& g) {
    // TearDown also calls this on a gd that a test never created, and tests call it after a failed
    // Create, so null pointers are skipped. The device goes before the Direct3D object that made
    // it, and both pointers are cleared so that a second call finds nothing left to release.
    if (g.device) g.device->Release();
    if (g.direct3D) g.direct3D->Release();
    g.device = nullptr;
    g.direct3D = nullptr;
}

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// Gives each test the headless backend, a visible window and an uncreated gd. Tests that create a
// device per case use a GraphicsDevice of their own and drop it inside the loop.
class GraphicsDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SelectBackend(platform::BackendKind::Headless);
        platform::headless::ResetAll();
        // 1.1 is the lowest version for which Create tries hardware vertex processing; the
        // fallback cases below show 1.0 skipping that try.
        platform::headless::SetVertexShaderVersion(D3DVS_VERSION(1, 1));
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Procedure;
        wc.lpszClassName = "GraphicsDeviceTest";
        // The result is left unchecked: what the tests need is the window, and the assertion below
        // stops a test without one.
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "GraphicsDeviceTest", "test", WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                 0, 0, 646, 512, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    // Runs even when an assertion ends a test early, so a fault still armed or a changed shader
    // version does not reach the next test.
    void TearDown() override {
        Drop(gd);
        platform::faults::ClearAll();
        platform::headless::SetVertexShaderVersion(D3DVS_VERSION(1, 1));
    }
    // Texts of the boxes shown, in their recorded order. Comparing the whole list also checks how
    // many there were, so an empty list means that no message was shown.
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (auto& b : platform::headless::MessageBoxes()) out.push_back(b.text);
        return out;
    }
    // Asks the device itself what it was created with, so gd.Create must have succeeded first.
    D3DDEVICE_CREATION_PARAMETERS Created() {
        D3DDEVICE_CREATION_PARAMETERS p{};
        gd.device->GetCreationParameters(&p);
        return p;
    }
    HWND window = nullptr;
    GraphicsDevice gd;
};

TEST_F(GraphicsDeviceTest, CreatesAWindowedDeviceAndClearsIt) {
    ASSERT_TRUE(gd.Create(window, 640, 480));
    const D3DPRESENT_PARAMETERS& p = gd.presentParameters;
    EXPECT_EQ(p.BackBufferWidth, 640u);
    EXPECT_EQ(p.BackBufferHeight, 480u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.hDeviceWindow, window);
    EXPECT_TRUE(p.Windowed);
    EXPECT_TRUE(p.EnableAutoDepthStencil);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(p.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    EXPECT_EQ(gd.vertexProcessing, 1);
    EXPECT_EQ(Created().DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(Created().BehaviorFlags,
              static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED));
    EXPECT_EQ(Created().hFocusWindow, window);
    EXPECT_EQ(gd.Present(), 0);
    // The test draws nothing itself; the middle of the 640x480 picture is expected to be opaque
    // black.
    EXPECT_EQ(platform::headless::LastPresentedFrame().At(320, 240), 0xFF000000u);
    EXPECT_TRUE(Boxes().empty());
}

// From shader version 1.1 up the tries are HAL with hardware vertex processing, HAL with software,
// then REF with software; below 1.1 the first is left out. So two failures at 2.0 end on REF,
// while two at 1.0 leave nothing to try. In rows with created false, type and processing are not
// read.
TEST_F(GraphicsDeviceTest, DeviceCreationFallsBackInItsOrder) {
    struct Case {
        DWORD shaderVersion;
        int failures;  // CreateDevice tries that fail first
        bool created;
        D3DDEVTYPE type;
        DWORD processing;
    } cases[] = {
        {D3DVS_VERSION(1, 1), 1, true, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {D3DVS_VERSION(2, 0), 2, true, D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {D3DVS_VERSION(1, 1), 3, false, D3DDEVTYPE_HAL, 0},
        {D3DVS_VERSION(1, 0), 0, true, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {D3DVS_VERSION(1, 0), 1, true, D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {D3DVS_VERSION(1, 0), 2, false, D3DDEVTYPE_HAL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        platform::headless::ClearMessageBoxes();
        platform::headless::SetVertexShaderVersion(c.shaderVersion);
        if (c.failures) platform::faults::Arm("IDirect3D9::CreateDevice", D3DERR_NOTAVAILABLE, c.failures);
        GraphicsDevice g;
        EXPECT_EQ(g.Create(window, 640, 480), c.created);
        // Follows the shader version alone, not the device obtained: at 1.1 with one failure the
        // device uses software processing, yet the value stays 1. It is set even when creation
        // fails.
        EXPECT_EQ(g.vertexProcessing, c.shaderVersion >= D3DVS_VERSION(1, 1) ? 1 : 2);
        if (c.created) {
            D3DDEVICE_CREATION_PARAMETERS p{};
            g.device->GetCreationParameters(&p);
            EXPECT_EQ(p.DeviceType, c.type);
            EXPECT_EQ(p.BehaviorFlags, c.processing | D3DCREATE_MULTITHREADED);
            EXPECT_TRUE(Boxes().empty());
        } else {
            // One message for the whole chain, however many tries failed.
            EXPECT_EQ(Boxes(), std::vector<std::string>{"Direct3Dデバイスの生成に失敗しました"});
        }
        platform::faults::ClearAll();
        Drop(g);
    }
}

TEST_F(GraphicsDeviceTest, EarlierCreationStepsShowTheirMessage) {
    struct Case {
        const char* call;
        const char* message;
    } cases[] = {
        {"Direct3DCreate9", "Direct3Dの作成に失敗しました"},
        {"IDirect3D9::GetAdapterDisplayMode", "画面モードの取得に失敗しました"},
        {"IDirect3D9::GetDeviceCaps", "デバイスの性能が取得できませんでした"},
    };
    for (const Case& c : cases) {
        platform::headless::ClearMessageBoxes();
        // Armed for a single call, which this case's Create uses up, so the next case meets only
        // its own fault.
        platform::faults::Arm(c.call, D3DERR_NOTAVAILABLE, 1);
        GraphicsDevice g;
        EXPECT_FALSE(g.Create(window, 640, 480));
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
        EXPECT_EQ(platform::headless::MessageBoxes()[0].caption, "ERROR!");
        EXPECT_EQ(platform::headless::MessageBoxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
        Drop(g);
    }
}

TEST_F(GraphicsDeviceTest, PresentResultsAndRecovery) {
    ASSERT_TRUE(gd.Create(window, 640, 480));
    // Works as a marker because no case needs 1 as a real answer.
    constexpr HRESULT kNone = 1;  // not armed
    // The first three fields are the answers forced on the device calls, the rest what Present
    // must then do. It returns 0 to go on, 1 after a successful reset, 2 while the device stays
    // lost and -1 when a reset fails with a named error. A lost device costs 100 ms, and 100 more
    // if it is still lost: 200 in the fifth row.
    struct Case {
        HRESULT present, cooperative, reset;
        int result;
        DWORD sleptMs;
        const char* message;
    } cases[] = {
        {kNone, kNone, kNone, 0, 0, nullptr},
        {E_FAIL, kNone, kNone, 0, 0, nullptr},
        {D3DERR_DRIVERINTERNALERROR, kNone, kNone, 1, 0, nullptr},
        {D3DERR_DRIVERINTERNALERROR, kNone, D3DERR_DRIVERINTERNALERROR, -1, 0, "D3DERR_DRIVERINTERNALERROR"},
        {D3DERR_DEVICELOST, D3DERR_DEVICELOST, kNone, 2, 200, nullptr},
        {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, kNone, 1, 100, nullptr},
        {D3DERR_DEVICELOST, kNone, kNone, 0, 100, nullptr},
        {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3DERR_INVALIDCALL, -1, 100, "D3DERR_INVALIDCALL"},
        {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3DERR_DEVICELOST, -1, 100, "D3DERR_DEVICELOST"},
        {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, E_OUTOFMEMORY, -1, 100, "E_OUTOFMEMORY"},
        {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3DERR_OUTOFVIDEOMEMORY, -1, 100, "D3DERR_OUTOFVIDEOMEMORY"},
        {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, E_FAIL, 0, 100, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.present << " " << c.cooperative << " " << c.reset);
        // The cases share one device, and the Reset count checked at the end is for one case, so
        // faults and counts must start afresh here.
        platform::faults::ClearAll();
        platform::headless::ClearMessageBoxes();
        platform::headless::ResetSleepRecord();
        if (c.present != kNone) platform::faults::Arm("IDirect3DDevice9::Present", c.present, 1);
        if (c.cooperative != kNone)
            platform::faults::Arm("IDirect3DDevice9::TestCooperativeLevel", c.cooperative, 1);
        if (c.reset != kNone) platform::faults::Arm("IDirect3DDevice9::Reset", c.reset, 1);
        EXPECT_EQ(gd.Present(), c.result);
        EXPECT_EQ(platform::headless::TotalSleptMs(), c.sleptMs);
        EXPECT_EQ(Boxes(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        // Reset is also counted where it was armed to fail: the last row returns 0, since E_FAIL
        // from Reset is passed over, yet Reset was called once.
        EXPECT_EQ(platform::faults::CallCount("IDirect3DDevice9::Reset"), c.result == 1 || c.reset != kNone ? 1 : 0);
    }
}

TEST_F(GraphicsDeviceTest, ALostDeviceReportsTwoUntilItCanBeReset) {
    ASSERT_TRUE(gd.Create(window, 640, 480));
    // Three frames use three of these four and all the cooperative answers, sleeping 3 x 200 = 600
    // ms. The fourth Present is lost once more but may now reset, giving 1; the fifth meets no
    // fault and gives 0.
    platform::faults::Arm("IDirect3DDevice9::Present", D3DERR_DEVICELOST, 4);
    platform::faults::Arm("IDirect3DDevice9::TestCooperativeLevel", D3DERR_DEVICELOST, 3);
    platform::headless::ResetSleepRecord();
    std::vector<int> results;
    for (int frame = 0; frame < 3; ++frame) results.push_back(gd.Present());
    EXPECT_EQ(platform::headless::TotalSleptMs(), 600u);
    platform::faults::Arm("IDirect3DDevice9::TestCooperativeLevel", D3DERR_DEVICENOTRESET, 1);
    results.push_back(gd.Present());
    results.push_back(gd.Present());
    EXPECT_EQ(results, (std::vector<int>{2, 2, 2, 1, 0}));
}

TEST_F(GraphicsDeviceTest, ToggleWindowedSwitchesStyleResetCursorAndPlace) {
    ASSERT_TRUE(gd.Create(window, 640, 480));
    // ShowCursor returns the count after its change, so raising it, subtracting one and lowering
    // it again reads the count without altering it: from 0 it returns 1, which gives 0.
    auto cursorCount = [] {
        const int count = ShowCursor(TRUE) - 1;
        ShowCursor(FALSE);
        return count;
    };
    const int shown = cursorCount();
    EXPECT_TRUE(gd.ToggleWindowed(window));
    EXPECT_FALSE(gd.presentParameters.Windowed);
    EXPECT_FALSE(platform::headless::PresentsWindowed());
    platform::headless::WindowInfo info;
    ASSERT_TRUE(platform::headless::DescribeWindow(window, &info));
    EXPECT_EQ(info.style, WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(cursorCount(), shown - 1) << "hidden in full screen";
    EXPECT_EQ(platform::faults::CallCount("IDirect3DDevice9::TestCooperativeLevel"), 1);

    EXPECT_TRUE(gd.ToggleWindowed(window));
    EXPECT_TRUE(gd.presentParameters.Windowed);
    EXPECT_TRUE(platform::headless::PresentsWindowed());
    ASSERT_TRUE(platform::headless::DescribeWindow(window, &info));
    EXPECT_EQ(info.style, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    // Centred by the picture's 640x480, not by the outer 646x512: a full-screen width of 1024
    // would put x at (1024 - 640) / 2 = 192.
    EXPECT_EQ(info.x, (GetSystemMetrics(SM_CXFULLSCREEN) - 640) / 2);
    EXPECT_EQ(info.y, (GetSystemMetrics(SM_CYFULLSCREEN) - 480) / 2);
    EXPECT_EQ(info.width, 646);
    EXPECT_EQ(info.height, 512);
    // Hiding and showing must balance exactly, or the count would drift with each switch.
    EXPECT_EQ(cursorCount(), shown);

    // A failed reset is not checked: the next Present finds the device lost.
    platform::faults::Arm("IDirect3DDevice9::Reset", D3DERR_DEVICELOST, 1);
    EXPECT_TRUE(gd.ToggleWindowed(window));
    // Unlike Present, which shows a box when its own reset fails with this same error.
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
