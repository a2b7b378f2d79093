// The debug font: made, drawn into the frame, released; its failure box.
#include <gtest/gtest.h>

#include "foundation/debug_font.h"
#include "match/debug_overlay.h"
#include "platform/core/message_box.h"
#include "platform/text/d3dx9font.h"
#include "tests/platform/text/test_device.h"

namespace {

// Counts the pixels that are not black in a box whose right and bottom edges are left out. The
// mask drops alpha, so an opaque black pixel does not count.
int InkedPixels(const platform::headless::PresentedFrame& f, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += (f.At(x, y) & 0xFFFFFF) != 0;
    return n;
}

class DebugFontTest : public text_test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        platform::headless::ClearMessageBoxes();
    }
    void TearDown() override {
        // The font was made on the base fixture's device, so it goes first. Releasing is harmless
        // when a test has already done it.
        font.Release();
        DeviceTest::TearDown();
    }
    DebugFont font;
};

TEST_F(DebugFontTest, DrawsAShortTextIntoTheFrame) {
    ASSERT_TRUE(font.Create(device, 6, 12));
    // Cells are 6 pixels wide, so the six characters of "HP 100" fill x 8 to 44. The tab moves on
    // to column 8, which puts the x at 8 + 8 * 6 = 56.
    const auto frame = Frame([&] { font.DrawString("HP 100\tx", 8, 24, 0xFFFFFF00); });
    EXPECT_GT(InkedPixels(frame, 8, 24, 8 + 6 * 6, 24 + 12), 30);
    EXPECT_GT(InkedPixels(frame, 8 + 48, 24, 8 + 54, 24 + 12), 0) << "the tab expanded";
    EXPECT_EQ(InkedPixels(frame, 0, 0, 640, 480),
              InkedPixels(frame, 8, 24, 8 + 54, 24 + 12)) << "nothing outside the text";
    // In the given colour (yellow): red and green, never blue.
    bool yellow = false;
    // Smoothed glyph edges may be darker yellow, so one pixel of the full colour is enough, but no
    // pixel may hold blue.
    for (std::uint32_t p : frame.pixels) {
        EXPECT_EQ(p & 0xFF, 0u);
        yellow = yellow || (p & 0xFFFFFF) == 0xFFFF00;
    }
    EXPECT_TRUE(yellow);
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());
}

TEST_F(DebugFontTest, WithoutAFontNothingIsDrawn) {
    auto frame = Frame([&] { font.DrawString("before", 0, 0, 0xFFFFFFFF); });
    EXPECT_EQ(InkedPixels(frame, 0, 0, 640, 480), 0);
    ASSERT_TRUE(font.Create(device, 6, 12));
    ASSERT_TRUE(font.Create(device, 6, 12)) << "made again over a held font";
    font.Release();
    EXPECT_EQ(font.font, nullptr);
    // A second release, with the pointer already null, must do nothing.
    font.Release();
    frame = Frame([&] { font.DrawString("after", 0, 0, 0xFFFFFFFF); });
    EXPECT_EQ(InkedPixels(frame, 0, 0, 640, 480), 0);
}

TEST_F(DebugFontTest, AFailedFontShowsItsBoxAndTheGameGoesOn) {
    DebugOverlay overlay;
    platform::faults::Arm("D3DXCreateFontA", E_OUTOFMEMORY, 1);
    EXPECT_FALSE(overlay.CreateFont(device, 6, 12));
    EXPECT_EQ(overlay.font.font, nullptr);
    const auto boxes = platform::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "OK");
    EXPECT_EQ(boxes[0].text, "D3DXCreateFont FALSE");
    EXPECT_EQ(boxes[0].type, MB_OK);
    auto frame = Frame([&] { overlay.font.DrawString("x", 0, 0, 0xFFFFFFFF); });
    EXPECT_EQ(InkedPixels(frame, 0, 0, 640, 480), 0);

    // The fault was armed for one call, so the same overlay can now make its font.
    EXPECT_TRUE(overlay.CreateFont(device, 6, 12));
    // TearDown releases only the fixture's own font, so this one is released here while the device
    // still exists.
    overlay.font.Release();
}

}  // namespace
