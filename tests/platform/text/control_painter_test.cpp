// The picture of a window's controls: each drawn in its own rectangle, with
// its font's Japanese text, its frame and its state.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/core/controls.h"
#include "platform/core/headless.h"
#include "platform/text/control_painter.h"
#include "platform/text/wingdi.h"
#include "platform/core/backend.h"
#include "platform/host/host.h"
#include "platform/host/sdl_host.h"
#include "tests/support/harness.h"

namespace {

constexpr int kWidth = 410;
constexpr int kHeight = 370;

LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

class ControlPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        hmtest::ResetHeadless();
        WNDCLASSA c{};
        c.lpfnWndProc = Proc;
        c.lpszClassName = "Painted";
        ASSERT_NE(RegisterClassA(&c), 0);
        parent = CreateWindowExA(0, "Painted", "p", WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr,
                                 nullptr);
        font = CreateFontA(12, 0, 0, 0, 0, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳゴシック");
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        DeleteObject(font);
        platform::headless::ResetAll();
    }
    HWND Make(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id = 0) {
        HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
        if (std::string(cls) != "SCROLLBAR") SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        return c;
    }
    void Paint() { platform::text::PaintControls(parent, kWidth, kHeight, pixels); }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * kWidth + x]; }
    // Dark pixels (text ink) in a rectangle; their mean x when asked.
    int Ink(int x0, int y0, int x1, int y1, double* meanX = nullptr) const {
        int n = 0;
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((At(x, y) & 0xFF) < 0x60) {
                    ++n;
                    sum += x;
                }
        if (meanX) *meanX = n ? sum / n : 0;
        return n;
    }

    HWND parent = nullptr;
    HFONT font = nullptr;
    std::vector<std::uint32_t> pixels;
};

TEST_F(ControlPainterTest, LabelsDrawTheirJapaneseTextInsideTheirRectangle) {
    Make("STATIC", "ウィンドウサイズ", 0, 15, 310, 90, 15);
    Make("STATIC", "↑", SS_CENTER | SS_SUNKEN, 40, 35, 45, 15);
    Paint();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth) * kHeight);
    // Eight full-width characters, each with ink, and nothing outside.
    for (int i = 0; i < 8; ++i) EXPECT_GT(Ink(15 + 11 * i, 310, 15 + 11 * (i + 1) + 1, 325), 4) << "character " << i;
    EXPECT_EQ(Ink(0, 0, kWidth, kHeight), Ink(15, 310, 105, 325) + Ink(40, 35, 85, 50));
    // The centred value: its arrow around the middle, in a sunken frame.
    double meanX = 0;
    EXPECT_GT(Ink(41, 36, 84, 49, &meanX), 5);
    EXPECT_NEAR(meanX, 62.5, 3.0);
    EXPECT_EQ(At(40, 40), 0xFFA0A0A0u);  // dark left edge
    EXPECT_EQ(At(84, 40), 0xFFFFFFFFu);  // light right edge
    EXPECT_EQ(At(200, 200), platform::text::kButtonFace);
}

// A key name wider than its value label ("Enter(num)", the keypad's Enter)
// is cut at the label's edges: its neighbours stay clean.
TEST_F(ControlPainterTest, TextWiderThanItsLabelIsCutAtItsEdges) {
    Make("STATIC", "Enter(num)", SS_CENTER | SS_SUNKEN, 40, 35, 45, 15);
    Paint();
    EXPECT_GT(Ink(40, 35, 85, 50), 20);
    EXPECT_EQ(Ink(0, 0, kWidth, kHeight), Ink(40, 35, 85, 50)) << "ink only inside the label";
}

// A group's caption stands in a gap of its frame's top line.
TEST_F(ControlPainterTest, AGroupsCaptionInterruptsItsFrame) {
    Make("BUTTON", "Option", BS_GROUPBOX, 5, 253, 400, 80);
    Paint();
    const int line = 253 + 6;  // half the caption's height down
    EXPECT_EQ(At(8, line), 0xFFA0A0A0u) << "the frame before the caption";
    EXPECT_EQ(At(12, line), platform::text::kButtonFace) << "the gap before the caption's text";
    EXPECT_EQ(At(300, line), 0xFFA0A0A0u) << "the frame after it";
}

TEST_F(ControlPainterTest, ButtonsAndRadiosShowTheirState) {
    Make("BUTTON", "設定保存", 0, 100, 340, 80, 20, 200);
    HWND radio = Make("BUTTON", "ウィンドウ", BS_AUTORADIOBUTTON | WS_GROUP, 120, 310, 100, 15, 157);
    Make("BUTTON", "Option", BS_GROUPBOX, 5, 253, 400, 80);
    Paint();
    const std::uint32_t face = At(102, 342);
    const std::uint32_t dot = At(126, 317);
    EXPECT_GT(Ink(100, 340, 180, 360), 20);
    EXPECT_GT(Ink(136, 310, 220, 325), 20);
    EXPECT_GT(Ink(13, 253, 60, 266), 10);  // the group's caption over its frame

    SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
    platform::controls::PostMouse(parent, WM_LBUTTONDOWN, 140, 350);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Paint();
    EXPECT_NE(At(102, 342), face);  // held down
    EXPECT_NE(At(126, 317), dot);   // the check mark
    EXPECT_EQ(At(126, 317), 0xFF000000u);
}

TEST_F(ControlPainterTest, AScrollBarsThumbStandsAtItsPosition) {
    HWND bar = Make("SCROLLBAR", "", 0, 120, 270, 150, 11, 154);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 10, 0, 0};
    std::vector<int> thumbs;
    for (int pos : {0, 5, 10}) {
        si.nPos = pos;
        SetScrollInfo(bar, SB_CTL, &si, TRUE);
        Paint();
        platform::controls::ControlInfo info;
        ASSERT_TRUE(platform::controls::Describe(bar, &info));
        const auto parts = platform::controls::ScrollBarLayout(info.rect, info.scroll, pos);
        thumbs.push_back(parts.thumb.left);
        EXPECT_EQ(At((parts.thumb.left + parts.thumb.right) / 2, 275), 0xFFCDCDCDu) << pos;
    }
    EXPECT_EQ(thumbs[0], 131);
    EXPECT_LT(thumbs[0], thumbs[1]);
    EXPECT_EQ(thumbs[2] + 11, 270 - 11);
}

// While the thumb is dragged the bar's owner has not yet moved it (the
// settings program moves its volume bars when the thumb is let go): the
// thumb is painted under the pointer, following it both ways, and the track
// shows where it stood.
TEST_F(ControlPainterTest, ADraggedThumbIsPaintedUnderThePointer) {
    HWND bar = Make("SCROLLBAR", "", 0, 120, 270, 150, 11, 154);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    // The thumb's extent on the bar's middle row.
    auto thumb = [&] {
        Paint();
        int left = -1, right = -1;
        for (int x = 120; x < 270; ++x)
            if (At(x, 275) == 0xFFCDCDCDu) {
                if (left < 0) left = x;
                right = x;
            }
        return std::pair{left, right};
    };
    const auto [left0, right0] = thumb();
    ASSERT_EQ(left0, 132) << "at 0, inside its frame";
    MSG m;
    auto mouse = [&](UINT message, int x) {
        platform::controls::PostMouse(parent, message, x, 275);
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    };
    const int grip = (left0 + right0) / 2;
    mouse(WM_LBUTTONDOWN, grip);
    // A step is 11.7 pixels: the thumb stands within half a step of the pointer.
    for (const int pointer : {grip + 60, grip + 100, grip + 20}) {
        SCOPED_TRACE(pointer);
        mouse(WM_MOUSEMOVE, pointer);
        const auto [left, right] = thumb();
        EXPECT_NEAR((left + right) / 2, pointer, 6);
        EXPECT_EQ(At(grip, 275), 0xFFE6E6E6u) << "the track where the thumb stood";
    }
    mouse(WM_LBUTTONUP, grip + 20);
    EXPECT_EQ(thumb().first, left0) << "let go, it stands where its owner left it";
}

// Installed, the painter has the host show the window's picture at the next
// pump after a change, not again while nothing changes, and again when the
// host says the window was exposed.
TEST_F(ControlPainterTest, TheHostShowsThePictureAfterAChangeAndAnExposure) {
    platform::text::InstallControlPainter();
    Make("BUTTON", "設定保存", 0, 100, 340, 80, 20, 200);
    MSG m;
    auto pump = [&] {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    };
    auto shownCount = [&] {
        platform::headless::WindowPicture shown;
        return platform::headless::ShownPicture(parent, &shown) ? shown.shown : 0;
    };
    pump();
    platform::headless::WindowPicture shown;
    ASSERT_TRUE(platform::headless::ShownPicture(parent, &shown));
    Paint();
    EXPECT_EQ(shown.width, kWidth);
    EXPECT_EQ(shown.height, kHeight);
    EXPECT_TRUE(shown.pixels == pixels);
    EXPECT_EQ(shown.shown, 1);
    pump();
    EXPECT_EQ(shownCount(), 1);
    platform::host::Deliver(platform::host::WindowEvent::Exposed, parent);
    pump();
    EXPECT_EQ(shownCount(), 2);
    platform::host::DeliverMouse(platform::host::MouseEvent::LeftDown, parent, 140, 350);
    pump();
    EXPECT_EQ(shownCount(), 3);  // held down
    platform::controls::SetPainter(nullptr);
}

// On the SDL host (dummy video driver): SDL's clicks reach the control under
// the pointer, the painted picture lands in the window's SDL surface and is
// put back when the window is exposed, and a child window opens no SDL window
// of its own.
int g_clicked = 0;
LRESULT CountClicks(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && LOWORD(wp) == 7 && HIWORD(wp) == BN_CLICKED) ++g_clicked;
    return DefWindowProcA(w, m, wp, lp);
}

TEST(ControlPainterSdlTest, ClicksPicturesAndExposuresGoThroughTheSdlHost) {
    hmtest::RunInChild([] {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        platform::SelectBackend(platform::BackendKind::Sdl);
        platform::text::InstallControlPainter();
        WNDCLASSA c{};
        c.lpfnWndProc = CountClicks;
        c.lpszClassName = "PaintedOnSdl";
        ASSERT_NE(RegisterClassA(&c), 0);
        HWND parent = CreateWindowExA(0, "PaintedOnSdl", "p", WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        SDL_Window* window = platform::sdl_host::GameWindow();
        ASSERT_NE(window, nullptr);
        HWND inner = CreateWindowExA(0, "PaintedOnSdl", "c", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, nullptr,
                                     nullptr, nullptr);
        EXPECT_NE(inner, nullptr);
        EXPECT_EQ(SDL_GetWindowFromID(SDL_GetWindowID(window) + 1), nullptr);
        ASSERT_NE(CreateWindowExA(0, "BUTTON", "b", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, parent,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)), nullptr, nullptr),
                  nullptr);
        MSG m;
        auto pump = [&] {
            for (int i = 0; i < 3; ++i)
                while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        };
        auto faceAt = [&](int x, int y) {
            SDL_Surface* surface = SDL_GetWindowSurface(window);
            if (!surface || SDL_LockSurface(surface) != 0) return false;
            Uint32 pixel = 0;
            std::memcpy(&pixel, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4, 4);
            SDL_UnlockSurface(surface);
            Uint8 r, g, b;
            SDL_GetRGB(pixel, surface->format, &r, &g, &b);
            return r == 0xF0 && g == 0xF0 && b == 0xF0;
        };
        pump();
        EXPECT_TRUE(faceAt(150, 80));

        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        EXPECT_FALSE(faceAt(150, 80));
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window);
        e.window.event = SDL_WINDOWEVENT_EXPOSED;
        SDL_PushEvent(&e);
        pump();
        EXPECT_TRUE(faceAt(150, 80));

        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event click{};
            click.type = type;
            click.button.windowID = SDL_GetWindowID(window);
            click.button.button = SDL_BUTTON_LEFT;
            click.button.x = 50;
            click.button.y = 20;
            SDL_PushEvent(&click);
        }
        pump();
        EXPECT_EQ(g_clicked, 1);
        DestroyWindow(parent);
    });
}

}  // namespace
