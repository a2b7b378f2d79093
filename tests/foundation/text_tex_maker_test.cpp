// Glyph text textures: the chain a text makes, texture sizes and texels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/sjis.h"
#include "foundation/text_tex_maker.h"
#include "platform/core/message_box.h"
#include "tests/platform/text/test_device.h"

namespace {

using text_test::ReadTexture;

// GetGlyphOutlineA requires a transform. FIXED stores its fraction before its whole part, so {0,
// 1} is 1.0 and this matrix leaves the outline unscaled and unrotated.
constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// Flattens the chain by following next. The pointers are borrowed, so head must outlive the
// vector; a null head gives an empty one.
std::vector<const GlyphTex*> Nodes(const std::unique_ptr<GlyphTex>& head) {
    std::vector<const GlyphTex*> nodes;
    for (const GlyphTex* n = head.get(); n; n = n->next.get()) nodes.push_back(n);
    return nodes;
}

// A maker with the title's font, on a headless device.
class TextTexMakerTest : public text_test::DeviceTest {
protected:
    // The base set-up comes first. Clearing the boxes lets a test count exactly those it causes,
    // and the ASSERT keeps a test body from running without a font.
    void SetUp() override {
        DeviceTest::SetUp();
        platform::headless::ClearMessageBoxes();
        ASSERT_TRUE(maker.SetFont(36, "MS ゴシック"));
    }
    // The advance GDI gives a Shift-JIS character code.
    int Advance(unsigned int code) {
        // With size 0 and no buffer the call fills in only the metrics. gm starts zeroed, so a
        // call that fails without writing to it reads as advance 0.
        GLYPHMETRICS gm{};
        GetGlyphOutlineA(maker.dc, code, GGO_GRAY4_BITMAP, &gm, 0, nullptr, &kIdentity);
        return gm.gmCellIncX;
    }
    TextTexMaker maker;
};

struct TextCase {
    const char* name;
    std::string text;  // Shift-JIS
    // Parallel to codes, with one entry for each expected node rather than for each byte: 0 is a
    // rendered character, 1 a newline, 2 a space and 3 a full-width space.
    std::vector<int> kinds;
    std::vector<unsigned int> codes;
};

TEST_F(TextTexMakerTest, EveryCharacterGetsANodeWithATextureOfItsAdvance) {
    const TextCase cases[] = {
        {"spaces", "A B", {0, 2, 0}, {'A', ' ', 'B'}},
        {"newline", "A\nB", {0, 1, 0}, {'A', '\n', 'B'}},
        {"full-width space", "\x81\x40", {3}, {0x8140}},
        {"kana", hm::Utf8ToSjis("キーボード"), {0, 0, 0, 0, 0}, {0x834C, 0x815B, 0x837B, 0x815B, 0x8368}},
        {"half-width kana", "\xB1", {0}, {0xB1}},
        {"lead byte before the end", "A\x83", {0}, {'A'}},
        // Trail bytes past 0x7F, and lead bytes at the ends of both ranges.
        {"trail bytes past 0x7F", hm::Utf8ToSjis("日ム↑"), {0, 0, 0}, {0x93FA, 0x8380, 0x81AA}},
        {"lead bytes of both ranges", hm::Utf8ToSjis("漾龠滌"), {0, 0, 0}, {0xE040, 0xEA9E, 0x9FFC}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto head = maker.MakeText(device, c.text.c_str(), 5, nullptr);
        const auto nodes = Nodes(head);
        // Must be an ASSERT, because the loop below indexes kinds and codes by node number.
        ASSERT_EQ(nodes.size(), c.kinds.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(nodes[i]->kind, c.kinds[i]);
            EXPECT_EQ(nodes[i]->height, 36.0f);
            const int advance = Advance(c.codes[i]);
            EXPECT_GT(advance, 0);
            EXPECT_EQ(nodes[i]->width, static_cast<float>(advance));
            ASSERT_NE(nodes[i]->texture, nullptr);
            const auto texels = ReadTexture(nodes[i]->texture);
            // The texture is exactly as wide as the advance, not rounded up to a power of two, so
            // texel columns map one to one to pixels of the cell.
            EXPECT_EQ(texels.width, static_cast<UINT>(advance));
            EXPECT_EQ(texels.height, 36u);
            // Glyphs have ink; newlines and spaces are clear.
            EXPECT_EQ(texels.Inked() > 0, c.kinds[i] == 0) << i;
        }
    }
}

TEST_F(TextTexMakerTest, NothingForAnEmptyTextOrABadFormat) {
    EXPECT_EQ(maker.MakeText(device, "", 5, nullptr), nullptr);
    EXPECT_EQ(maker.MakeText(device, "\x83", 5, nullptr), nullptr) << "a lone lead byte";
    // 2 is GGO_NATIVE, which yields outline curves instead of a bitmap. The accepted formats are
    // GGO_BITMAP (1) and the three grey ones (4, 5, 6).
    EXPECT_FALSE(maker.SetGlyphFormat(2));
    EXPECT_EQ(maker.MakeText(device, "A", 2, nullptr), nullptr);
    for (int format : {1, 4, 5, 6}) EXPECT_TRUE(maker.SetGlyphFormat(format)) << format;
    // Holds because 6, the 65-level format, comes last in the loop above; another order would
    // leave a different count.
    EXPECT_EQ(maker.greyLevels, 65);
}

// Rebuilds each texture independently from GDI's own bitmap and compares every texel, covering
// placement, row padding and the scaling of grey levels to alpha.
TEST_F(TextTexMakerTest, TexelAlphasFollowTheGreyLevels) {
    struct Case {
        int format;
        int levels;  // 0: one bit a pixel
    };
    const unsigned int code = 0x8341;  // ア
    for (const Case& c : {Case{1, 0}, Case{4, 5}, Case{5, 17}, Case{6, 65}}) {
        SCOPED_TRACE(c.format);
        GLYPHMETRICS gm{};
        // The first call asks for the buffer size, the second fetches the bits. Both use the same
        // format, since the size depends on it.
        const DWORD size = GetGlyphOutlineA(maker.dc, code, c.format, &gm, 0, nullptr, &kIdentity);
        ASSERT_NE(size, GDI_ERROR);
        std::vector<std::uint8_t> bits(size);
        GetGlyphOutlineA(maker.dc, code, c.format, &gm, size, bits.data(), &kIdentity);
        TEXTMETRICA tm{};
        GetTextMetricsA(maker.dc, &tm);

        auto head = maker.MakeText(device, "\x83\x41", c.format, nullptr);
        ASSERT_NE(head, nullptr);
        const auto texels = ReadTexture(head->texture);
        ASSERT_EQ(texels.width, static_cast<UINT>(gm.gmCellIncX));
        ASSERT_EQ(texels.height, static_cast<UINT>(tm.tmHeight));
        // GDI pads each row to four bytes. A box 18 pixels wide takes (18 + 3) / 4 * 4 = 20 bytes
        // a row in grey, and (18 + 31) / 32 * 4 = 4 bytes at one bit a pixel.
        const std::size_t pitch = c.levels ? (gm.gmBlackBoxX + 3) / 4 * 4 : (gm.gmBlackBoxX + 31) / 32 * 4;
        std::vector<std::uint32_t> expected(texels.argb.size(), 0);
        for (UINT r = 0; r < gm.gmBlackBoxY; ++r)
            for (UINT col = 0; col < gm.gmBlackBoxX; ++col) {
                // The glyph origin's y counts upwards from the baseline while rows count
                // downwards. With an ascent of 29 and an origin 18 above the baseline, the box
                // starts at row 11.
                const long y = tm.tmAscent - gm.gmptGlyphOrigin.y + static_cast<long>(r);
                const long x = gm.gmptGlyphOrigin.x + static_cast<long>(col);
                // Ink may reach outside the cell, as the black box is not bound to the advance;
                // such pixels are dropped, not wrapped into the next row.
                if (y < 0 || x < 0 || y >= static_cast<long>(texels.height) || x >= static_cast<long>(texels.width))
                    continue;
                const std::uint8_t* row = bits.data() + r * pitch;
                // The top level maps to 255: of 17 levels, level 8 gives 8 * 255 / 16 = 127. In
                // the one-bit form the leftmost pixel is the highest bit, so column 10 is bit 5 of
                // byte 1.
                const unsigned alpha =
                    c.levels ? row[col] * 255u / (c.levels - 1) : ((row[col / 8] >> (7 - col % 8)) & 1) * 255u;
                // Pixels of the black box are white even at alpha 0 (0x00FFFFFF), whereas texels
                // outside it stay 0. The comparison below tells the two apart.
                expected[static_cast<std::size_t>(y) * texels.width + x] = alpha << 24 | 0xFFFFFF;
            }
        EXPECT_EQ(texels.argb, expected);
        // Keeps two blank pictures from passing as a match.
        EXPECT_GT(texels.Inked(), 20);
    }
}

// A glyph's texture is its cell: the baseline lies the ascent (29 rows of
// 36: 1802 of the face's 2203 units) below its top.  The small yo ョ stands
// on the baseline, 18 rows tall, 8 columns in; the low line _ lies in the
// fourth row under it (its outline 3.2 to 4.0 pixels down).  Every row of
// both holds ink at full alpha (16 of 16 grey levels).
TEST_F(TextTexMakerTest, AGlyphStandsOnTheBaselineOfItsTexture) {
    struct Case {
        const char* name;
        const char* text;  // Shift-JIS
        int left, top, bottom;  // the ink's columns and rows, inclusive
    } cases[] = {
        {"small yo", "\x83\x87", 8, 29 - 18, 28},
        {"low line", "_", 0, 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto head = maker.MakeText(device, c.text, 5, nullptr);
        ASSERT_NE(head, nullptr);
        const auto texels = ReadTexture(head->texture);
        ASSERT_EQ(texels.height, 36u);
        // Start values no texel can have, so a texture without ink fails all three comparisons
        // below.
        int left = 1 << 30, top = 1 << 30, bottom = -1;
        for (UINT y = 0; y < texels.height; ++y) {
            bool full = false;
            for (UINT x = 0; x < texels.width; ++x) {
                const std::uint32_t alpha = texels.At(x, y) >> 24;
                if (alpha == 0) continue;
                left = std::min(left, static_cast<int>(x));
                top = std::min(top, static_cast<int>(y));
                bottom = std::max(bottom, static_cast<int>(y));
                full = full || alpha == 255;
            }
            // The extremes alone would miss a gap or a faint row in the middle, so each row
            // between top and bottom needs a texel of full alpha.
            if (static_cast<int>(y) >= c.top && static_cast<int>(y) <= c.bottom) {
                EXPECT_TRUE(full) << "row " << y;
            }
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
    }
}

TEST_F(TextTexMakerTest, ACharacterWithoutAGlyphIsAnEmptyTextureOfItsAdvance) {
    // 0x01 is no glyph of the face; an outline call that fails gives no ink
    // and no advance; neither reads past the (empty) glyph buffer.
    auto lacking = maker.MakeText(device, "\x01", 5, nullptr);
    ASSERT_NE(lacking, nullptr);
    EXPECT_EQ(ReadTexture(lacking->texture).Inked(), 0);
    EXPECT_EQ(ReadTexture(lacking->texture).width, static_cast<UINT>(Advance(0x01)));

    // The fault is spent on A's outline call, so B shows that one failure does not spoil the rest
    // of the text.
    platform::faults::Arm("GetGlyphOutlineA", static_cast<std::int64_t>(GDI_ERROR), 1);
    auto failed = maker.MakeText(device, "AB", 5, nullptr);
    const auto nodes = Nodes(failed);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->width, 0.0f);
    const auto texels = ReadTexture(nodes[0]->texture);
    // The node reports width 0, yet its texture is one texel wide, since a texture cannot have
    // zero width.
    EXPECT_EQ(texels.width, 1u);
    EXPECT_EQ(texels.Inked(), 0);
    EXPECT_GT(ReadTexture(nodes[1]->texture).Inked(), 0) << "the next character renders again";
}

// Unlike a failed outline, a failed texture or text-metrics call gives up the whole text rather
// than returning part of a chain. The last call shows that the maker stays usable.
TEST_F(TextTexMakerTest, ATextureFailureGivesNothing) {
    platform::faults::Arm("D3DXCreateTexture", E_OUTOFMEMORY, 1);
    EXPECT_EQ(maker.MakeText(device, "AB", 5, nullptr), nullptr);
    platform::faults::Arm("GetTextMetricsA", 0, 1);
    EXPECT_EQ(maker.MakeText(device, "AB", 5, nullptr), nullptr);
    EXPECT_NE(maker.MakeText(device, "AB", 5, nullptr), nullptr);
}

TEST_F(TextTexMakerTest, TheFirstFontStays) {
    // A second SetFont is refused while a font is set, and the height of 36 below confirms that
    // the first is still selected.
    EXPECT_FALSE(maker.SetFont(12, "MS ゴシック"));
    auto head = maker.MakeText(device, "A", 5, nullptr);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->height, 36.0f);

    TextTexMaker fresh;
    fresh.ReleaseFont();  // no font: nothing to do
    platform::faults::Arm("CreateFontIndirectA", 0, 1);
    EXPECT_FALSE(fresh.SetFont(36, "MS ゴシック"));
    EXPECT_TRUE(fresh.SetFont(24, "ＭＳ ゴシック")) << "a failed SetFont leaves no font set";
    // The other maker's font has no effect on this one.
    EXPECT_EQ(maker.MakeText(device, "A", 5, nullptr)->height, 36.0f);
}

TEST_F(TextTexMakerTest, IconsStandForTheirNames) {
    IDirect3DTexture9* picture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &picture, nullptr), D3D_OK);
    TextIcon empty{nullptr, picture, "", 8, 4};  // matches nothing (and never stalls the cursor)
    // Linked to the empty icon, so a search that passes this one goes on to the empty name. That
    // happens at x and y in the text below.
    TextIcon button{&empty, picture, "[A]", 8, 4};

    auto head = maker.MakeText(device, "x[A]y", 5, &button);
    auto nodes = Nodes(head);
    // Five characters become three nodes, because the three of [A] are replaced by one picture
    // that keeps its own 8 by 4 size instead of the font's height.
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1]->kind, GlyphTex::kIcon);
    EXPECT_EQ(nodes[1]->width, 8.0f);
    EXPECT_EQ(nodes[1]->height, 4.0f);
    EXPECT_EQ(ReadTexture(nodes[1]->texture).width, 8u);

    // A copy that fails is reported and the name is rendered as text.
    platform::faults::Arm("D3DXLoadSurfaceFromSurface", E_FAIL, 1);
    head = maker.MakeText(device, "[A]", 5, &button);
    EXPECT_EQ(Nodes(head).size(), 3u);
    const auto boxes = platform::headless::MessageBoxes();
    // The copy and its caller each report the failure, the inner one first. The successful call
    // before it added no box.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "::IconTexCopy アイコンデータコピー失敗");
    EXPECT_EQ(boxes[1].text, "::CreateIconTex テキストアイコン作成失敗");
    EXPECT_EQ(boxes[1].caption, "ERROR!");
    EXPECT_EQ(boxes[1].type, MB_OK | MB_ICONERROR);
    // The icons hold this bare pointer, so it is released only after the last MakeText that uses
    // them.
    picture->Release();
}

TEST(GlyphTexChainTest, AVeryLongChainIsFreedWithoutRecursion) {
    auto head = std::make_unique<GlyphTex>();
    // Appending through a tail pointer avoids walking the chain for each of the million nodes.
    // Each node owns the next, so head alone keeps them alive.
    GlyphTex* tail = head.get();
    for (int i = 0; i < 1000000; ++i) {
        tail->next = std::make_unique<GlyphTex>();
        tail = tail->next.get();
    }
    head.reset();  // a recursive destructor would overflow the stack here
    SUCCEED();
}

}  // namespace
