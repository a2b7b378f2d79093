// Runs the title scene frame by frame on the headless backend, with the
// generated data set, for the tests of the title and its pages.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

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
#include "platform/d3d/draw_record.h"
#include "platform/sound/headless_audio.h"
#include "tests/support/harness.h"
#include "tools/lib/manifest.h"

namespace titletest {

// The placeholder data set, shared by the test programs' processes (call it
// before the first child); every child links it into its working folder as
// "data".
inline const std::string& DataFolder() { return hmtest::SharedDataSet(); }

// Inside a child: the data folder (unless the test made one), the window and
// devices as the program makes them at start-up, and the settings files
// loaded (created with the defaults unless the test wrote them first).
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

// StartGame for the title's tests: they read what is drawn from the draw
// record, so no pixel is rasterised.
inline void StartTitle(int pads = 0) {
    platform::headless::SetRasterising(false);
    StartGame(pads);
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

// Keys of a seat of its own for each player.  The first start binds all
// four to the same keys, on which no rule can tell one seat from another;
// seat 1 keeps those keys.  Columns as the key record's: up, down, left,
// right, A, B, C, D, pause.
enum SeatKey { kSeatUp, kSeatDown, kSeatLeft, kSeatRight, kSeatA, kSeatB, kSeatC, kSeatD, kSeatPause };
inline constexpr std::uint8_t kSeatKeys[4][9] = {
    {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_Z, DIK_X, DIK_C, DIK_V, DIK_B},
    {DIK_W, DIK_S, DIK_A, DIK_D, DIK_J, DIK_K, DIK_L, DIK_SEMICOLON, DIK_P},
    {DIK_T, DIK_G, DIK_F, DIK_H, DIK_N, DIK_M, DIK_COMMA, DIK_PERIOD, DIK_O},
    {DIK_1, DIK_2, DIK_3, DIK_4, DIK_5, DIK_6, DIK_8, DIK_9, DIK_7},
};

// Inside a child, after the settings are loaded: every seat on the
// keyboard, on its own row of kSeatKeys.
inline void GiveEverySeatItsOwnKeys() {
    for (int i = 0; i < 4; ++i) {
        KeyRecord& k = GetGameInfo()->keys[i];
        const std::uint8_t* row = kSeatKeys[i];
        k = KeyRecord{};
        k.keyUp = row[kSeatUp];
        k.keyDown = row[kSeatDown];
        k.keyLeft = row[kSeatLeft];
        k.keyRight = row[kSeatRight];
        k.keyA = row[kSeatA];
        k.keyB = row[kSeatB];
        k.keyC = row[kSeatC];
        k.keyD = row[kSeatD];
        k.keyPause = row[kSeatPause];
    }
}

// The keyboard: exactly seat `seat`'s keys of these columns down.
inline void SeatKeys(int seat, std::initializer_list<SeatKey> columns) {
    platform::headless::ClearKeyboard();
    for (SeatKey c : columns) platform::headless::SetKey(kSeatKeys[seat][c], true);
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

// One word on pad 0 for a frame (U D L: the stick, A B: buttons 0 and 1),
// then a frame with nothing down.
inline void PadTap(TitleScene& scene, char key) {
    switch (key) {
        case 'U': Pad(0, 0, -32768, {}); break;
        case 'D': Pad(0, 0, 32768, {}); break;
        case 'L': Pad(0, -32768, 0, {}); break;
        case 'A': Pad(0, 0, 0, {0}); break;
        case 'B': Pad(0, 0, 0, {1}); break;
        default: ADD_FAILURE() << key;
    }
    Frame(scene);
    PadCentred(0);
    Frame(scene);
}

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

// ---- What a frame drew -------------------------------------------------------

using platform::headless::Draw;
using platform::headless::DrawnFrame;

inline DrawnFrame Drawn() { return platform::headless::LastDrawnFrame(); }

// Where a sprite was placed: the renderer puts its corners half a pixel up
// and to the left, on the pixel centres.
inline float SpriteX(const Draw& d) { return d.Left() + 0.5f; }
inline float SpriteY(const Draw& d) { return d.Top() + 0.5f; }

// A rectangle of "titleparts.bmp" in its pixels.
struct Part {
    float x, y, w, h;
};
constexpr Part kRowBar{0, 481, 640, 20};
constexpr Part kBottomBar{0, 502, 640, 20};
constexpr Part kCursorMark{312, 376, 31, 31};
constexpr Part kMenuItem[4] = {{1, 1, 310, 18}, {1, 21, 310, 18}, {1, 41, 310, 18}, {1, 61, 310, 18}};
constexpr Part kMenuHelp[4] = {{1, 321, 310, 18}, {1, 341, 310, 18}, {1, 361, 310, 18}, {1, 381, 310, 18}};
constexpr Part kLogoWords{0, 1844, 208, 21};
constexpr Part kLogoSubtitle{0, 1864, 208, 16};
constexpr Part kLogoMark{0, 1796, 208, 49};
constexpr Part kBestLabel{617, 840, 22, 13};
constexpr Part kTotalLabel{617, 855, 22, 13};
constexpr Part kPoint{629, 1020, 4, 13};
constexpr Part kDigitZero{622, 870, 11, 13};
constexpr Part kCountCaption{1, 81, 310, 18};
constexpr Part kOptionsHelp[3] = {{1, 421, 310, 18}, {1, 441, 310, 18}, {1, 461, 310, 18}};
constexpr Part kTabCaptionPlayer{312, 21, 310, 18};
constexpr Part kTabCaptionBack{312, 1, 310, 18};
constexpr Part kKeysHelpBack{312, 261, 310, 18};
constexpr Part kKeysHelpPlayer{312, 281, 327, 18};
constexpr Part kKeysHelpCapture{1, 744, 638, 18};
constexpr Part kLeftArrow{396, 840, 13, 18};
constexpr Part kRightArrow{410, 840, 13, 18};
constexpr Part kSwitchBack{312, 461, 310, 18};

// The draws of that rectangle of "titleparts.bmp".
inline std::vector<const Draw*> Parts(const DrawnFrame& frame, const Part& p) {
    return frame.Of("titleparts.bmp", p.x, p.y, p.w, p.h);
}

// True when the frame draws that rectangle exactly once, unscaled, with its
// top left at (x, y) in the colour given.
inline ::testing::AssertionResult DrawsPartAt(const DrawnFrame& frame, const Part& p, float x, float y,
                                              D3DCOLOR colour = 0xFFFFFFFFu) {
    const auto found = Parts(frame, p);
    if (found.size() != 1)
        return ::testing::AssertionFailure() << "drawn " << found.size() << " times, not once";
    const Draw& d = *found[0];
    if (SpriteX(d) != x || SpriteY(d) != y || d.Width() != p.w || d.Height() != p.h || d.Colour() != colour)
        return ::testing::AssertionFailure() << "drawn at (" << SpriteX(d) << ", " << SpriteY(d) << ") size " << d.Width()
                                             << " x " << d.Height() << " colour " << std::hex << d.Colour();
    return ::testing::AssertionSuccess();
}

// The figures of the digit pictures on row y, left to right, as
// "x:character" separated by spaces ("545:9 556:9 589:. 593:2").
inline std::string FigureRow(const DrawnFrame& frame, float y) {
    std::vector<std::pair<float, char>> found;
    for (const Draw* d : frame.Of("titleparts.bmp")) {
        if (SpriteY(*d) != y) continue;
        const auto src = d->Source();
        if (src == platform::headless::TexelRect{kPoint.x, kPoint.y, kPoint.w, kPoint.h}) {
            found.push_back({SpriteX(*d), '.'});
        } else if (src.x == kDigitZero.x && src.w == kDigitZero.w && src.h == kDigitZero.h) {
            const int digit = static_cast<int>((src.y - kDigitZero.y) / 15.0f);
            if (src.y == kDigitZero.y + 15.0f * digit && digit >= 0 && digit <= 9)
                found.push_back({SpriteX(*d), static_cast<char>('0' + digit)});
        }
    }
    std::sort(found.begin(), found.end());
    std::string row;
    for (const auto& [x, c] : found) {
        if (!row.empty()) row += ' ';
        row += std::to_string(static_cast<int>(x)) + ':' + c;
    }
    return row;
}

inline std::string FileBytes(const char* path) { return hmtest::ReadBytes(path); }

inline std::string OptionBytes(const OptionRecord& option) {
    return std::string(reinterpret_cast<const char*>(&option), sizeof option);
}

// Writes an Option.dat of the defaults with these title counters (before
// StartGame) and returns what it holds.
inline OptionRecord StoreCounters(std::int32_t total, std::int16_t carry, std::int32_t best, std::int16_t bestStep,
                                  std::int16_t bgmVolume = 8) {
    OptionRecord stored;
    BuildDefaultOption(&stored);
    stored.bgmVolume = bgmVolume;
    stored.sequenceTotal = total;
    stored.sequenceCarry = carry;
    stored.sequenceBest = best;
    stored.sequenceBestStep = bestStep;
    hmtest::WriteBytes("Option.dat", OptionBytes(stored));
    return stored;
}

// A fresh scene with player 1 on pad 0: the load, `taps` on the intro
// (PadTap), then the pad's pause ends the intro.
inline void VisitIntro(TitleScene& scene, const char* taps) {
    Frame(scene);
    for (const char* t = taps; *t; ++t) PadTap(scene, *t);
    Pad(0, 0, 0, {4});
    Frame(scene);
    PadCentred(0);
}


// A piece `w` wide of the picture at (sx, sy), 18 high as every row piece.
constexpr Part RowPiece(float sx, float sy, float w) { return {sx, sy, w, 18}; }

// True when exactly one of the frame's draws of that rectangle stands with
// its top left at (x, y), unscaled (others may stand elsewhere).
inline ::testing::AssertionResult DrawsPartOnceAt(const DrawnFrame& frame, const Part& p, float x, float y) {
    int found = 0;
    std::string places;
    for (const Draw* d : Parts(frame, p)) {
        places += " (" + std::to_string(SpriteX(*d)) + ", " + std::to_string(SpriteY(*d)) + ")";
        if (SpriteX(*d) == x && SpriteY(*d) == y && d->Width() == p.w && d->Height() == p.h) ++found;
    }
    if (found == 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << found << " draws there; drawn at" << places;
}

// True when the options page's frame shows screen mode `mode` (0 window, 1
// full screen) by its two pieces, and nothing of the other mode.
inline ::testing::AssertionResult ShowsScreenMode(const DrawnFrame& frame, int mode) {
    constexpr Part kText[2] = {{1, 221, 310, 18}, {1, 241, 310, 18}};
    constexpr Part kMark[2] = {{1, 281, 310, 18}, {1, 261, 310, 18}};
    const int other = mode == 0 ? 1 : 0;
    if (auto text = DrawsPartAt(frame, kText[mode], 240, 260); !text) return text << " (the mode's name)";
    if (auto mark = DrawsPartAt(frame, kMark[mode], 350, 260); !mark) return mark << " (the mode's mark)";
    if (!Parts(frame, kText[other]).empty() || !Parts(frame, kMark[other]).empty())
        return ::testing::AssertionFailure() << "the other mode shows as well";
    return ::testing::AssertionSuccess();
}

// From a fresh scene through the menu and `taps` onto the page `page`.
inline void ToPage(TitleScene& scene, const char* taps, int page) {
    ToMenu(scene);
    for (const char* t = taps; *t; ++t) ASSERT_EQ(Tap(scene, *t), 0) << "tap " << (t - taps) << " '" << *t << "'";
    ASSERT_EQ(scene.subState, page);
}

}  // namespace titletest
