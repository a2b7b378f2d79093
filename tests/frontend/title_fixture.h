// Runs the title scene frame by frame on the headless backend, with the
// generated data set, for the tests of the title and its pages.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "foundation/app_window.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/settings_files.h"
#include "foundation/sound_device.h"
#include "foundation/sprite_renderer.h"
#include "frontend/title_scene.h"
#include "platform/core/dinput.h"
#include "platform/core/headless.h"
#include "platform/core/winuser.h"
#include "tests/support/harness.h"
#include "tools/lib/manifest.h"

namespace titletest {

// The placeholder data set, made once per test program (call it before the
// first child); every child links it into its working folder as "data".
inline const std::string& DataFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/hmtitle-data-XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string path = made ? std::string(made) + "/data" : std::string();
        std::string error;
        if (path.empty() || !hm::tools::GenerateDataSet(path, error)) {
            ADD_FAILURE() << "no data set: " << error;
            return std::string();
        }
        return path;
    }();
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            if (!folder.empty()) std::filesystem::remove_all(std::filesystem::path(folder).parent_path(), ec);
        }
    } cleanup;
    return folder;
}

// Inside a child: the data folder (unless the test made one), the window and devices as the program
// makes them at start-up, and the settings files loaded (created with the
// defaults unless the test wrote them first).
inline void StartGame(int pads = 0) {
    ASSERT_FALSE(DataFolder().empty());
    // A test may have made a data folder of its own first.
    if (!std::filesystem::exists("data")) {
        std::error_code ec;
        std::filesystem::create_directory_symlink(DataFolder(), "data", ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    platform::headless::SetPadCount(pads);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    AppWindow* window = GetAppWindow();
    ASSERT_NE(window->RegisterWindowClass(instance, "kv01Harumonaria", 0), 0);
    ASSERT_TRUE(window->Create(instance, "kv01Harumonaria", "Harumonaria ver1.00", SW_SHOWNORMAL));
    ASSERT_TRUE(GetGraphicsDevice()->Create(window->hwnd, 640, 480));
    ASSERT_TRUE(InitDInput(instance));
    ASSERT_TRUE(InitKeyDevice(window->hwnd));
    ASSERT_TRUE(InitJoyDevice(window->hwnd));
    ASSERT_TRUE(GetSoundDevice()->Init(window->hwnd));
    ASSERT_TRUE(GetSpriteRenderer()->InitRenderState(GetGraphicsDevice()->device));
    LoadSettings();
}

// Moves the virtual clock on to the frame timer's next due frame, as the
// main loop's sleeping turns would.
inline void ToDueFrame() {
    FrameTimer* timer = GetFrameTimer();
    for (int i = 0; i < 1000; ++i) {
        const double elapsed = static_cast<double>(static_cast<std::uint32_t>(timeGetTime() - timer->secondStart));
        if (elapsed >= static_cast<double>(timer->frames) * timer->msPerFrame) break;
        Sleep(1);
    }
}

// One frame of the scene: the virtual clock is first moved on to the next
// due frame, so every call runs exactly one frame (or the load, sub-state 0
// in every scene).
inline int Frame(Scene& scene) {
    if (scene.subState != 0) ToDueFrame();
    return scene.Run();
}

// Frames until the scene reaches `subState` (at most `limit`); how many ran.
inline int FramesUntil(Scene& scene, int subState, int limit = 2000) {
    int frames = 0;
    while (scene.subState != subState && frames < limit) {
        Frame(scene);
        ++frames;
    }
    return frames;
}

// The keyboard: exactly these DirectInput codes down.
inline void Keys(std::initializer_list<int> codes) {
    platform::headless::ClearKeyboard();
    for (int code : codes) platform::headless::SetKey(code, true);
}

// Pad `pad`: the stick at (x, y) and exactly these buttons down.
inline void Pad(int pad, LONG x, LONG y, std::initializer_list<int> buttons) {
    DIJOYSTATE state = platform::headless::CentredPadState();
    state.lX = x;
    state.lY = y;
    for (int b : buttons) state.rgbButtons[b] = 0x80;
    platform::headless::SetPadState(pad, state);
}

inline void PadCentred(int pad) { Pad(pad, 0, 0, {}); }

// A menu key pressed for one frame and released for one: U D L R (arrows),
// A (Enter), B (BackSpace), X (left and right together).  The first nonzero result of the two frames.
inline int Tap(TitleScene& scene, char key) {
    int code = 0;
    switch (key) {
        case 'U': code = 0xC8; break;
        case 'D': code = 0xD0; break;
        case 'L': code = 0xCB; break;
        case 'R': code = 0xCD; break;
        case 'A': code = 0x1C; break;
        case 'B': code = 0x0E; break;
        case 'X': code = -1; break;
        default: ADD_FAILURE() << "unknown key " << key; return 0;
    }
    if (code < 0)
        Keys({0xCB, 0xCD});
    else
        Keys({code});
    const int result = Frame(scene);
    Keys({});
    const int after = Frame(scene);
    return result != 0 ? result : after;
}

inline int TapAll(TitleScene& scene, const std::string& keys) {
    int result = 0;
    for (char k : keys) {
        result = Tap(scene, k);
        if (result != 0) break;
    }
    return result;
}

// True when the window was sent WM_DESTROY (the quit message is queued).
inline bool QuitQueued() {
    MSG msg{};
    bool quit = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_QUIT) quit = true;
    return quit;
}

// From a fresh scene through the load and the intro (skipped with player 1's
// pad when it has one, else run to its end) to the menu, its input delay over.
inline void ToMenu(TitleScene& scene) {
    Frame(scene);  // the load
    ASSERT_EQ(scene.subState, TitleScene::kIntro);
    const KeyRecord& first = GetGameInfo()->keys[0];
    if (first.device != 0) {
        Pad(first.padIndex, 0, 0, {first.keyPause});
        Frame(scene);
        PadCentred(first.padIndex);
    }
    FramesUntil(scene, TitleScene::kMenu);
    ASSERT_EQ(scene.subState, TitleScene::kMenu);
    for (int i = 0; i < 30; ++i) Frame(scene);
}

inline std::string FileBytes(const char* path) { return hmtest::ReadBytes(path); }

inline std::string OptionBytes(const OptionRecord& option) {
    return std::string(reinterpret_cast<const char*>(&option), sizeof option);
}

}  // namespace titletest
