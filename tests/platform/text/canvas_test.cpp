// The picture the layer's own windows paint (message boxes, child
// controls): where a glyph's ink lands from its pen and baseline, and how its
// coverage mixes the ink's colour into what lies under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/backend.h"
#include "platform/text/canvas.h"
#include "platform/text/font_face.h"

namespace {

using platform::text::Canvas;
using platform::text::Font;

constexpr int kWidth = 64, kHeight = 96;

struct InkBox {
    int left = kWidth, top = kHeight, right = -1, bottom = -1;  // right, bottom inclusive
};
InkBox InkOf(const std::vector<std::uint32_t>& pixels, std::uint32_t background, int y0 = 0, int y1 = kHeight) {
    InkBox box;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (pixels[static_cast<std::size_t>(y) * kWidth + x] != background) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SelectBackend(platform::BackendKind::Headless);
        font = Font::Open("ＭＳ ゴシック", 36, 0);
        ASSERT_NE(font, nullptr) << "fonts-ipafont-gothic is not installed";
    }
    std::unique_ptr<Font> font;
};

// The small yo ョ stands on the baseline, 18 rows tall, its ink from 8
// pixels right of the pen (its outline runs from height 0 to 18.1 pixels and
// from 8.1 pixels on, at this size).  Each of its pixels is the ink's colour
// and the colour under it mixed by the coverage, rounded: black at coverage
// 100 over grey 240 is 240 x 155 / 255 = 145.9, so 146.
TEST_F(CanvasTest, AGlyphStandsOnItsBaselineFromItsPenAndMixesByItsCoverage) {
    struct Case {
        const char* name;
        std::uint32_t background, ink;
    } cases[] = {
        {"black on the body's grey", 0xFFF0F0F0, 0xFF000000},
        {"white on the caption's blue", 0xFF2B4F81, 0xFFFFFFFF},
    };
    platform::text::GlyphImage image;
    ASSERT_TRUE(font->Render(U'ョ', platform::text::GlyphStyle::Grey, image));
    ASSERT_EQ(image.rows, 18);
    int roundedUp = 0;  // channels where cutting the mix down would give one less
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> pixels(kWidth * kHeight, c.background);
        Canvas canvas{pixels, kWidth, kHeight};
        canvas.Glyph(*font, U'ョ', 10, 40, c.ink);
        const InkBox box = InkOf(pixels, c.background);
        EXPECT_EQ(box.bottom, 39) << "the row just above the baseline";
        EXPECT_EQ(box.top, 40 - 18);
        EXPECT_EQ(box.left, 10 + 8);
        for (int y = 0; y < image.rows; ++y)
            for (int x = 0; x < image.width; ++x) {
                const int coverage = image.coverage[static_cast<std::size_t>(y) * image.width + x];
                std::uint32_t expected = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int s = (c.ink >> shift) & 0xFF, d = (c.background >> shift) & 0xFF;
                    const double mixed = (s * coverage + d * (255 - coverage)) / 255.0;
                    roundedUp += std::lround(mixed) > static_cast<long>(mixed);
                    expected |= static_cast<std::uint32_t>(std::lround(mixed)) << shift;
                }
                const int px = 10 + image.left + x, py = 40 - image.top + y;
                ASSERT_EQ(pixels[static_cast<std::size_t>(py) * kWidth + px], expected)
                    << px << "," << py << ": coverage " << coverage;
            }
    }
    EXPECT_GT(roundedUp, 10);
}

// Lines of a text lie a cell (36 rows) apart, each glyph on its line's
// baseline, the ascent (29 rows: 1802 of the cell's 2203 units) below the
// line's top.
TEST_F(CanvasTest, EachLinesGlyphsStandOnThatLinesBaseline) {
    ASSERT_EQ(font->Metrics().ascent, 29);
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0xFFF0F0F0);
    Canvas canvas{pixels, kWidth, kHeight};
    const auto layout = platform::text::LayoutText(*font, U"ョ\nョ", {});
    canvas.Text(*font, layout, 4, 6, 0xFF000000);
    const InkBox first = InkOf(pixels, 0xFFF0F0F0, 0, 6 + 36);
    const InkBox second = InkOf(pixels, 0xFFF0F0F0, 6 + 36, kHeight);
    EXPECT_EQ(first.bottom, 6 + 29 - 1);
    EXPECT_EQ(second.bottom, 6 + 36 + 29 - 1);
    EXPECT_EQ(first.left, 4 + 8);
    EXPECT_EQ(second.left, 4 + 8);
}

}  // namespace
