// The D3DX font: where DrawTextA puts ink, and what it leaves of the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/text/d3dx9font.h"
#include "tests/platform/text/test_device.h"

namespace {

using platform::headless::PresentedFrame;

// Draws text through an ID3DXFont and judges it by the pixels of the presented frame. The fixture
// gives each test a device and a font 12 rows high and 6 pixels wide on average, and the expected
// positions follow from those two sizes. Draw runs one DrawTextA call inside a frame and hands
// back the picture, which Ink reduces to a bounding box and a pixel count. Tests that need a
// background or several calls use Frame directly, and one reads the device's states back after a
// draw.
struct InkBox {
    // With no ink the box stays inside out (left 1 << 30, right -1), so a lower bound on left or
    // top holds even for an empty picture; pixels tells the two apart.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right, bottom inclusive
    int pixels = 0;
};
// Anything not black counts as ink, whatever its alpha, so this suits only frames with a black
// background. x1 and y1 are exclusive, unlike the box's own right and bottom.
InkBox Ink(const PresentedFrame& f, int x0 = 0, int y0 = 0, int x1 = 640, int y1 = 480) {
    InkBox box;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (f.At(x, y) & 0x00FFFFFF) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
                ++box.pixels;
            }
    return box;
}

class D3DXFontTest : public text_test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(D3DXCreateFontA(device, 12, 6, 0, 0, FALSE, SHIFTJIS_CHARSET, 0, 0, 0, "ＭＳ ゴシック", &font),
                  D3D_OK);
    }
    void TearDown() override {
        // TearDown runs even when SetUp's assertion failed, so font may still be null. It is
        // released before the base class takes down the device it was made on.
        if (font) font->Release();
        DeviceTest::TearDown();
    }
    PresentedFrame Draw(const char* text, RECT rect, DWORD format, D3DCOLOR colour = 0xFFFFFFFF, INT* height = nullptr) {
        return Frame([&] {
            const INT h = font->DrawTextA(nullptr, text, -1, &rect, format, colour);
            if (height) *height = h;
        });
    }
    ID3DXFont* font = nullptr;
};

TEST_F(D3DXFontTest, DrawsInkInsideTheLineFromTheTopLeft) {
    INT height = 0;
    const auto frame = Draw("FPS 60", RECT{100, 50, 640, 480}, DT_EXPANDTABS, 0xFFFFFFFF, &height);
    EXPECT_EQ(height, 12);
    const InkBox ink = Ink(frame);
    EXPECT_GT(ink.pixels, 30);
    EXPECT_GE(ink.left, 100);
    // Six characters of 6 pixels each end at 136.
    EXPECT_LE(ink.right, 100 + 6 * 6);
    EXPECT_GE(ink.top, 50);
    EXPECT_LE(ink.bottom, 50 + 12);
    // Full ink in the drawn colour.
    const auto red = Draw("FPS 60", RECT{100, 50, 640, 480}, 0, 0xFFFF0000);
    bool pureRed = false;
    // The mask covers green and blue, which red ink must leave at 0 at any coverage; one pixel of
    // exact red shows that full coverage is reached.
    for (std::uint32_t p : red.pixels) {
        EXPECT_EQ(p & 0x0000FFFF, 0u);
        pureRed = pureRed || p == 0xFFFF0000;
    }
    EXPECT_TRUE(pureRed);
}

// Ink is blended over what lies under it by its coverage: the hole of an O
// keeps the background, its strokes' soft edges mix the two colours, and no
// pixel takes more of them than one whole.
TEST_F(D3DXFontTest, InkBlendsOverTheBackgroundAndLeavesTheGapsBetweenStrokes) {
    constexpr D3DCOLOR kBackground = 0xFF0000FF;
    const auto frame = Frame([&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
        RECT rect{100, 50, 640, 480};
        font->DrawTextA(nullptr, "O", -1, &rect, 0, 0xFFFF0000);
    });
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, strongest = 0, mixed = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::uint32_t p = frame.At(x, y);
            // Untouched background is skipped, so the box and the sums below cover only pixels the
            // glyph changed.
            if (p == kBackground) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
            const int red = (p >> 16) & 0xFF, blue = p & 0xFF;
            EXPECT_EQ(p & 0xFF00FF00, 0xFF000000u) << x << "," << y;
            // Coverage 100 gives red 100 and blue 155, which add up to 255; the tolerance of 1
            // allows for each channel's rounding.
            EXPECT_NEAR(red + blue, 255, 1) << x << "," << y;
            strongest = std::max(strongest, red);
            mixed += red > 0 && red < 255;
        }
    // Also stops the test when nothing was drawn, before the centre is worked out from the
    // starting values and read far outside the frame.
    ASSERT_GE(right - left, 4) << "an O of some width";
    ASSERT_GE(bottom - top, 4);
    EXPECT_EQ(frame.At((left + right) / 2, (top + bottom) / 2), kBackground) << "the O's hole";
    EXPECT_GT(strongest, 0xC0) << "the strokes' middle";
    EXPECT_GT(mixed, 0) << "soft edges";
}

// The line's baseline lies the ascent (10 rows: 1802 of the face's 2203
// units of a 12-row cell) below its top.  The small yo ョ stands on it: its
// outline runs from height 0 to 1110 units of an em of 11.16 pixels (6.05),
// and from 498 units of a 12-pixel-wide em (2.9) right of the pen, so its
// ink starts in the pen's third column.
TEST_F(D3DXFontTest, AGlyphStandsOnItsLinesBaselineFromThePen) {
    const auto frame = Draw("ョ\nョ", RECT{100, 50, 640, 480}, 0);
    for (int line = 0; line < 2; ++line) {
        SCOPED_TRACE(line);
        // For the first line, top is 50 and the ink spans rows 54 to 59; for the second, 62 and 66
        // to 71. Searching only the line's own 12 rows keeps the other glyph out of the box.
        const int top = 50 + 12 * line;
        const InkBox ink = Ink(frame, 0, top, 640, top + 12);
        EXPECT_EQ(ink.bottom, top + 10 - 1) << "the row just above the baseline";
        EXPECT_EQ(ink.top, top + 10 - 6);
        EXPECT_EQ(ink.left, 100 + 2);
    }
}

TEST_F(D3DXFontTest, NewlinesTabsAndTheClipRectangle) {
    INT height = 0;
    // The newline at the end opens a third, empty line, which still counts: 3 x 12 = 36.
    const auto lines = Draw("A\nB\n", RECT{0, 0, 640, 480}, 0, 0xFFFFFFFF, &height);
    EXPECT_EQ(height, 36) << "three lines";
    EXPECT_GT(Ink(lines, 0, 12, 640, 24).pixels, 0);
    EXPECT_LE(Ink(lines, 0, 12, 640, 24).right, 6);
    const auto single = Draw("A\nB\n", RECT{0, 0, 640, 480}, DT_SINGLELINE, 0xFFFFFFFF, &height);
    EXPECT_EQ(height, 12) << "one line";
    EXPECT_EQ(Ink(single, 0, 12, 640, 480).pixels, 0);

    // A tab stop is 8 average widths (48 pixels) away.
    const auto tabbed = Draw("A\tB", RECT{0, 0, 640, 480}, DT_EXPANDTABS);
    // Starting at column 20 leaves out the A, which ends by column 6, so the box holds only the B.
    const InkBox b = Ink(tabbed, 20, 0, 640, 12);
    EXPECT_GE(b.left, 48);
    EXPECT_LT(b.right, 48 + 6);
    EXPECT_LT(Ink(Draw("A\tB", RECT{0, 0, 640, 480}, 0)).right, 48) << "not expanded";

    // The rectangle's right and bottom are exclusive, so the last column is 13 and the last row
    // 15. The second line would start at row 22, wholly outside.
    const auto clipped = Draw("WWWW\nWWWW", RECT{10, 10, 14, 16}, 0);
    const InkBox c = Ink(clipped);
    EXPECT_GT(c.pixels, 0);
    EXPECT_GE(c.left, 10);
    EXPECT_LE(c.right, 13);
    EXPECT_GE(c.top, 10);
    EXPECT_LE(c.bottom, 15);
    // Unclipped, four characters of 6 pixels run from 10 to about 34.
    EXPECT_GT(Ink(Draw("WWWW", RECT{10, 10, 14, 16}, DT_NOCLIP)).right, 14);
}

TEST_F(D3DXFontTest, JapaneseInUtf8OrShiftJisDrawsTheSame) {
    const auto utf8 = Draw("キーボード", RECT{0, 0, 640, 480}, 0);
    // The same five characters, two bytes each here against three in UTF-8; the whole pictures
    // must match, not just their extents.
    const auto sjis = Draw("\x83\x4C\x81\x5B\x83\x7B\x81\x5B\x83\x68", RECT{0, 0, 640, 480}, 0);
    EXPECT_GT(Ink(utf8).pixels, 5 * 10);
    EXPECT_LE(Ink(utf8).right, 5 * 12);
    EXPECT_EQ(utf8.pixels, sjis.pixels);
}

TEST_F(D3DXFontTest, TheDeviceStatesAreGivenBack) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    device->SetTexture(0, texture);
    // Blending off with a source factor of ONE is at odds with drawing ink by its coverage, so a
    // state the font failed to put back would show below.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    Draw("state", RECT{0, 0, 640, 480}, 0);

    DWORD v = 0;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, FALSE);
    device->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, D3DZB_TRUE);
    device->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, D3DBLEND_ONE);
    device->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, D3DTOP_SELECTARG2);
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &v);
    EXPECT_EQ(v, D3DTEXF_LINEAR);
    device->GetFVF(&v);
    EXPECT_EQ(v, D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    IDirect3DBaseTexture9* set = nullptr;
    device->GetTexture(0, &set);
    EXPECT_EQ(set, texture);
    // GetTexture added a reference, which is given back here; the texture is then unbound so that
    // the device's hold on it ends before the test's own release.
    if (set) set->Release();
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(D3DXFontTest, BadCallsDrawNothing) {
    RECT rect{0, 0, 640, 480};
    auto frame = Frame([&] {
        EXPECT_EQ(font->DrawTextA(nullptr, nullptr, -1, &rect, 0, 0xFFFFFFFF), 0);
        // The font's pointer merely serves as a sprite that is not null; the call must return 0
        // and draw nothing.
        EXPECT_EQ(font->DrawTextA(reinterpret_cast<ID3DXSprite*>(font), "x", -1, &rect, 0, 0xFFFFFFFF), 0);
        EXPECT_EQ(font->DrawTextA(nullptr, "ABC", 0, &rect, 0, 0xFFFFFFFF), 12) << "one empty line";
    });
    EXPECT_EQ(Ink(frame).pixels, 0);
    // The count stops at the text's end.
    const char text[] = "AB\0CD";
    // A count of 5 reaches past the embedded null to the D, yet the picture must equal that of
    // "AB" alone.
    const auto counted = Frame([&] { font->DrawTextA(nullptr, text, 5, &rect, 0, 0xFFFFFFFF); });
    EXPECT_EQ(counted.pixels, Draw("AB", rect, 0).pixels);

    // Starts as a junk value that is not null, so the final check can tell that a failed creation
    // cleared it.
    ID3DXFont* none = reinterpret_cast<ID3DXFont*>(1);
    EXPECT_EQ(D3DXCreateFontA(nullptr, 12, 6, 0, 0, FALSE, 0, 0, 0, 0, "x", &none), D3DERR_INVALIDCALL);
    // Armed only after the null-device call, so that the error is met by the creation with a valid
    // device.
    platform::faults::Arm("D3DXCreateFontA", E_OUTOFMEMORY, 1);
    EXPECT_EQ(D3DXCreateFontA(device, 12, 6, 0, 0, FALSE, 0, 0, 0, 0, "x", &none), E_OUTOFMEMORY);
    EXPECT_EQ(none, nullptr);
}

}  // namespace
