// The game window's Alt+Enter: the switch resets the device, which loses
// every state the sprites are drawn with, so the switch sets them up again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/app_window.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "platform/d3d/headless_frame.h"
#include "tests/support/harness.h"

namespace {

TEST(AppWindow, AltEnterEachWaySetsTheSpriteStatesUpAgain) {
    hmtest::RunInChild([] {
        hmtest::StartWindowAndDevice();
        AppWindow* window = GetAppWindow();
        IDirect3DDevice9* device = GetGraphicsDevice()->device;
        for (const bool windowed : {false, true}) {
            SCOPED_TRACE(windowed ? "back in the window" : "to full screen");
            EXPECT_EQ(SendMessageA(window->hwnd, WM_SYSKEYDOWN, VK_RETURN, 0), 0);
            EXPECT_EQ(platform::headless::PresentsWindowed(), windowed);
            EXPECT_EQ(GetGameInfo()->option.screenMode, windowed ? 0 : 1);
            EXPECT_EQ(hmtest::SpriteStatesNotSetUp(device), std::vector<std::string>{});
        }
    });
}

}  // namespace
