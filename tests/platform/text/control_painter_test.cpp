// The picture of a window's controls: each drawn in its own rectangle, with
// its font's Japanese text, its frame and its state.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/controls.h"
#include "platform/core/headless.h"
#include "platform/text/control_painter.h"
#include "platform/text/wingdi.h"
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

}  // namespace
