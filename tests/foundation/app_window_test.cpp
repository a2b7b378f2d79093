// The game window's Alt+Enter: the switch resets the device, which loses
// every state the sprites are drawn with, so the switch sets them up again;
// held down, it switches once.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/app_window.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "platform/core/backend.h"
#include "platform/d3d/headless_frame.h"
#include "platform/host/sdl_host.h"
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

// SDL tells a held key's repeats from its press; they reach the window as
// repeated key-downs, so a held Alt+Enter switches once a press there too.
TEST(AppWindow, OnTheSdlHostAHeldAltEnterSwitchesOnceAPress) {
    hmtest::RunInChild([] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::SelectBackend(platform::BackendKind::Sdl);
        hmtest::StartWindowAndDevice();
        SDL_Window* window = platform::sdl_host::GameWindow();
        ASSERT_NE(window, nullptr);
        const struct {
            const char* keyDowns;  // P a press, R an auto-repeat
            std::int16_t mode;
        } steps[] = {{"PRRR", 1}, {"R", 1}, {"PR", 0}, {"P", 1}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.keyDowns);
            for (const char* k = step.keyDowns; *k; ++k) {
                SDL_Event e{};
                e.type = SDL_KEYDOWN;
                e.key.windowID = SDL_GetWindowID(window);
                e.key.state = SDL_PRESSED;
                e.key.repeat = *k == 'R';
                e.key.keysym.scancode = SDL_SCANCODE_RETURN;
                e.key.keysym.sym = SDLK_RETURN;
                e.key.keysym.mod = KMOD_LALT;
                ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            }
            MSG msg{};
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            EXPECT_EQ(GetGameInfo()->option.screenMode, step.mode);
            EXPECT_EQ(GetGraphicsDevice()->presentParameters.Windowed != FALSE, step.mode == 0);
        }
    });
}

}  // namespace
