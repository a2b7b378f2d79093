// The GDI stand-in: which face a name gets, metrics and glyph bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/text/font_face.h"
#include "platform/text/wingdi.h"
#include "tests/support/only_these_fonts.h"
#include "tests/support/harness.h"

namespace {

constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

LOGFONTA GameFont(LONG height, const char* face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = FF_MODERN | VARIABLE_PITCH;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// A screen context with a font of the given height selected.
class GdiFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SelectBackend(platform::BackendKind::Headless);
        dc = GetDC(nullptr);
        ASSERT_NE(dc, nullptr);
        LOGFONTA lf = GameFont(36, "MS ゴシック");
        font = CreateFontIndirectA(&lf);
        ASSERT_NE(font, nullptr);
        previous = SelectObject(dc, font);
        ASSERT_NE(previous, nullptr);
    }
    void TearDown() override {
        SelectObject(dc, previous);
        DeleteObject(font);
        ReleaseDC(nullptr, dc);
    }
    HDC dc = nullptr;
    HFONT font = nullptr;
    HGDIOBJ previous = nullptr;
};

TEST(GdiFaceTest, JapaneseGothicNamesAreIpaGothic) {
    const char* names[] = {
        "MS ゴシック", "ＭＳ ゴシック", "ＭＳゴシック", "MS Gothic",
        "MS \x83\x53\x83\x56\x83\x62\x83\x4E",                  // "MS ゴシック" in Shift-JIS
        "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E",    // "ＭＳ ゴシック" in Shift-JIS
    };
    for (const char* name : names) EXPECT_EQ(platform::text::FamilyForFaceName(name), "IPAGothic") << name;
}

TEST(GdiFaceTest, AMissingFamilyIsNotReplacedByAnother) {
    // fontconfig's own matching would answer some installed face here.
    EXPECT_FALSE(platform::text::FindFamilyFile("Harumonaria No Such Family").has_value());
    auto gothic = platform::text::FindFamilyFile("IPAGothic");
    ASSERT_TRUE(gothic.has_value()) << "fonts-ipafont-gothic is not installed";
}

// The longer side of the ink of a character of the selected font, in
// Shift-JIS (0: none); GDI_ERROR when it cannot be drawn at all.
DWORD InkSize(HDC dc, UINT code) {
    GLYPHMETRICS gm{};
    const DWORD size = GetGlyphOutlineA(dc, code, GGO_GRAY4_BITMAP, &gm, 0, nullptr, &kIdentity);
    return size == GDI_ERROR ? GDI_ERROR : size == 0 ? 0 : std::max(gm.gmBlackBoxX, gm.gmBlackBoxY);
}

// Without the stock family the text is set in the installed Japanese font
// that has the most of the characters the game writes, whatever font
// fontconfig puts first, and standard error says which once; a character
// that font lacks (Droid Sans Fallback, a common stand-in, has no Latin
// letters, digits or arrows) comes from another installed font that has it,
// and one no installed font has is said once too.  With no font for
// Japanese installed at all, no font is made (the game goes on without its
// texts).
TEST(GdiFaceTest, WithoutTheGothicFamilyTheJapaneseFontWithTheGamesCharactersStandsIn) {
    const std::string proportional = texttest::InstalledFile("IPAPGothic");
    const std::string latin = texttest::InstalledFile("DejaVu Sans");
    const std::string droid = texttest::InstalledFile("Droid Sans Fallback");
    if (proportional.empty() || latin.empty() || droid.empty())
        GTEST_SKIP() << "fonts-ipafont-gothic, fonts-dejavu-core and fonts-droid-fallback are needed";
    // What the key settings page writes: "Key", the arrows, Z X C V B, a
    // digit; and a Japanese letter.
    const std::vector<UINT> keyPage = {'K', 'e', 'y', 0x81AA, 0x81AB, 0x81A9, 0x81A8, 'Z', 'X', 'C', 'V', 'B', '1'};
    const UINT go = 0x8353;  // ゴ
    const std::string droidFirst =
        "  <match target=\"pattern\"><edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
        "<string>Droid Sans Fallback</string></edit></match>\n";
    const std::string latinFirst =
        "  <match target=\"pattern\"><edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
        "<string>DejaVu Sans</string></edit></match>\n";
    const std::string chosen = "fonts: IPAGothic is not installed; Japanese text is set in ";
    struct Case {
        const char* what;
        std::vector<std::string> files;  // the only fonts installed
        std::string configuration;
        const char* family;  // the one that stands in; null: none
        std::string said;    // the first line's beginning
        std::string lacking;  // the line that follows it, when a character has no font
        bool latinInked;
    };
    const Case cases[] = {
        {"another Japanese font", {proportional}, "", "IPAPGothic", chosen + "IPAPGothic (", "", true},
        {"a Japanese font without Latin letters beside a Latin font", {droid, latin}, "", "Droid Sans Fallback",
         chosen + "Droid Sans Fallback (", "", true},
        {"a Japanese font after a Latin font fontconfig puts first", {droid, latin}, latinFirst,
         "Droid Sans Fallback", chosen + "Droid Sans Fallback (", "", true},
        {"the Japanese font with more of the game's characters, though fontconfig puts another first",
         {droid, proportional, latin}, droidFirst, "IPAPGothic", chosen + "IPAPGothic (", "", true},
        {"a Japanese font without Latin letters alone", {droid}, "", "Droid Sans Fallback",
         chosen + "Droid Sans Fallback (", "fonts: no installed font has U+004B (K); what no font has is left blank\n",
         false},
        {"no font for Japanese", {latin}, "", nullptr,
         "fonts: IPAGothic is not installed, nor any other font for Japanese text\n", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hmtest::RunInChild([&] {
            texttest::OnlyTheseFonts fonts(c.files, c.configuration);
            fonts.Use();
            testing::internal::CaptureStderr();
            const LOGFONTA lf = GameFont(36, "ＭＳ ゴシック");
            HFONT first = CreateFontIndirectA(&lf);
            HFONT second = CreateFontIndirectA(&lf);
            if (!c.family) {
                EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
                EXPECT_EQ(first, nullptr);
                EXPECT_EQ(second, nullptr);
                return;
            }
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(platform::text::FontOfHandle(first)->Family(), c.family);
            HDC dc = GetDC(nullptr);
            for (HFONT font : {first, second}) {
                HGDIOBJ previous = SelectObject(dc, font);
                EXPECT_GT(InkSize(dc, go), 10u) << "the Japanese letter has ink";
                for (UINT code : keyPage) {
                    const DWORD ink = InkSize(dc, code);
                    if (c.latinInked) {
                        // Set at the font's own size: a letter, a digit or an
                        // arrow of a 36-pixel cell is a third of it or more,
                        // never more.
                        EXPECT_GE(ink, 12u) << code;
                        EXPECT_LE(ink, 36u) << code;
                    } else {
                        EXPECT_EQ(ink, 0u) << code;
                    }
                }
                SelectObject(dc, previous);
            }
            ReleaseDC(nullptr, dc);
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
            const std::size_t firstLine = said.find('\n') + 1;
            EXPECT_EQ(said.substr(firstLine), c.lacking) << "each said once: " << said;
            DeleteObject(first);
            DeleteObject(second);
        });
    }
}

TEST_F(GdiFontTest, TextMetricsFollowThePositiveCellHeight) {
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 36);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 36);
    EXPECT_GT(tm.tmAscent, tm.tmDescent);
    EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
}

struct FormatCase {
    UINT format;
    int maxLevel;  // 0: one bit a pixel
};

TEST_F(GdiFontTest, GlyphBitmapsHaveTheFormatsLevelsAndPadding) {
    const FormatCase cases[] = {{GGO_BITMAP, 0}, {GGO_GRAY2_BITMAP, 4}, {GGO_GRAY4_BITMAP, 16}, {GGO_GRAY8_BITMAP, 64}};
    const UINT square = 0x81A1;  // ■, solid ink
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        GLYPHMETRICS gm{};
        const DWORD size = GetGlyphOutlineA(dc, square, c.format, &gm, 0, nullptr, &kIdentity);
        ASSERT_NE(size, GDI_ERROR);
        ASSERT_GT(gm.gmBlackBoxX, 0u);
        const std::size_t pitch = c.maxLevel ? (gm.gmBlackBoxX + 3) / 4 * 4 : (gm.gmBlackBoxX + 31) / 32 * 4;
        EXPECT_EQ(size, pitch * gm.gmBlackBoxY);
        EXPECT_GT(gm.gmCellIncX, 0);
        EXPECT_GT(gm.gmptGlyphOrigin.y, 0);

        std::vector<std::uint8_t> bits(size + 8, 0xEE);  // guard bytes after the bitmap
        ASSERT_EQ(GetGlyphOutlineA(dc, square, c.format, &gm, size, bits.data(), &kIdentity), size);
        for (std::size_t i = size; i < bits.size(); ++i) EXPECT_EQ(bits[i], 0xEE) << "wrote past the buffer";
        int top = 0;
        for (UINT y = 0; y < gm.gmBlackBoxY; ++y) {
            for (std::size_t x = 0; x < pitch; ++x) {
                const std::uint8_t v = bits[y * pitch + x];
                if (c.maxLevel) {
                    EXPECT_LE(v, c.maxLevel);
                    if (x >= gm.gmBlackBoxX) {
                        EXPECT_EQ(v, 0) << "padding";
                    }
                    top = std::max<int>(top, v);
                } else {
                    const std::size_t used = gm.gmBlackBoxX;
                    for (int b = 0; b < 8; ++b)
                        if (x * 8 + b >= used) {
                            EXPECT_FALSE(v & (0x80 >> b)) << "padding bit";
                        }
                    if (v) top = 1;
                }
            }
        }
        EXPECT_EQ(top, c.maxLevel ? c.maxLevel : 1) << "a solid square reaches full ink";
    }
}

// The bitmap of `code` in `format` with its metrics, rows `Pitch` bytes apart.
std::vector<std::uint8_t> Outline(HDC dc, UINT code, UINT format, GLYPHMETRICS& gm) {
    const DWORD size = GetGlyphOutlineA(dc, code, format, &gm, 0, nullptr, &kIdentity);
    if (size == GDI_ERROR) return {};
    std::vector<std::uint8_t> bits(size);
    if (GetGlyphOutlineA(dc, code, format, &gm, size, bits.data(), &kIdentity) != size) return {};
    return bits;
}
std::size_t Pitch(UINT format, const GLYPHMETRICS& gm) {
    return format == GGO_BITMAP ? (gm.gmBlackBoxX + 31) / 32 * 4 : (gm.gmBlackBoxX + 3) / 4 * 4;
}

// Where the black box stands, from the face's own outlines: at 36 pixels a
// cell the em is 36 x 2048 / 2203 = 33.47 pixels (2203 units of ascent and
// descent to an em of 2048).  The small yo ョ stands on the baseline: its
// outline runs from height 0 to 1110 units (18.1 pixels), from 498 units
// (8.1 pixels) right of the pen; its top stroke runs across it, and only its
// upright stroke reaches its foot.  This face's L stands above the baseline,
// from 104 to 1538 units (1.7 to 25.1 pixels), from 143 units (2.3 pixels)
// on: its foot runs across it, its top is the upright alone.  The low line _
// lies under the baseline, from -195 to -246 units (3.2 to 4.0 pixels
// down).  The origin is the box's top left from the pen on the baseline, so
// a box that ends on the baseline is as tall as its origin is high.
TEST_F(GdiFontTest, AGlyphsInkEndsWhereItsOriginAndBoxSay) {
    constexpr int kNone = -1;
    struct Case {
        const char* name;
        UINT code;
        LONG originX, originY;
        UINT rows;
        int across, gapped;  // a row inked in every column; a row with a column of no ink
    } cases[] = {
        {"small yo", 0x8387, 8, 18, 18, 0, 17},  // from the row just above the baseline up
        {"L", 'L', 2, 25, 23, 22, 0},            // two rows above the baseline and up
        {"low line", 0x5F, 0, -3, 1, 0, kNone},  // the fourth row under the baseline
    };
    for (const Case& c : cases)
        for (const FormatCase& f : {FormatCase{GGO_BITMAP, 0}, FormatCase{GGO_GRAY4_BITMAP, 16},
                                    FormatCase{GGO_GRAY8_BITMAP, 64}}) {
            SCOPED_TRACE(std::string(c.name) + " in format " + std::to_string(f.format));
            GLYPHMETRICS gm{};
            const std::vector<std::uint8_t> bits = Outline(dc, c.code, f.format, gm);
            ASSERT_FALSE(bits.empty());
            EXPECT_EQ(gm.gmptGlyphOrigin.x, c.originX);
            EXPECT_EQ(gm.gmptGlyphOrigin.y, c.originY);
            ASSERT_EQ(gm.gmBlackBoxY, c.rows);
            const std::size_t pitch = Pitch(f.format, gm);
            auto inked = [&](UINT row, UINT x) {
                const std::uint8_t v = bits[row * pitch + (f.maxLevel ? x : x / 8)];
                return f.maxLevel ? v != 0 : (v & (0x80 >> (x % 8))) != 0;
            };
            // The first and the last row both hold full ink: the box is the ink's.
            for (UINT row : {0u, c.rows - 1}) {
                bool full = false;
                for (UINT x = 0; x < gm.gmBlackBoxX; ++x) {
                    const std::uint8_t v = bits[row * pitch + (f.maxLevel ? x : x / 8)];
                    full = full || (f.maxLevel ? v == f.maxLevel : (v & (0x80 >> (x % 8))) != 0);
                }
                EXPECT_TRUE(full) << "row " << row;
            }
            // Upright, not turned over.
            int inkedAcross = 0, inkedGapped = 0;
            for (UINT x = 0; x < gm.gmBlackBoxX; ++x) {
                inkedAcross += inked(static_cast<UINT>(c.across), x);
                if (c.gapped != kNone) inkedGapped += inked(static_cast<UINT>(c.gapped), x);
            }
            EXPECT_EQ(inkedAcross, static_cast<int>(gm.gmBlackBoxX)) << "row " << c.across;
            if (c.gapped != kNone) {
                EXPECT_LT(inkedGapped, static_cast<int>(gm.gmBlackBoxX) / 2) << "row " << c.gapped;
            }
        }
}

// A pixel's grey level is the level nearest its ink's coverage (0 to 255 as
// the face renders it), rounded, not cut down: coverage 250 is 16 of 16
// (15.7), not 15.
TEST_F(GdiFontTest, GreyLevelsAreTheNearestToEachPixelsCoverage) {
    const auto face = platform::text::FontOfHandle(font);
    ASSERT_NE(face, nullptr);
    const UINT code = 0x8341;  // ア: slanted strokes, many partly inked pixels
    platform::text::GlyphImage image;
    ASSERT_TRUE(face->Render(U'ア', platform::text::GlyphStyle::Grey, image));
    for (const FormatCase& f : {FormatCase{GGO_GRAY2_BITMAP, 4}, FormatCase{GGO_GRAY4_BITMAP, 16},
                                FormatCase{GGO_GRAY8_BITMAP, 64}}) {
        SCOPED_TRACE(f.format);
        GLYPHMETRICS gm{};
        const std::vector<std::uint8_t> bits = Outline(dc, code, f.format, gm);
        ASSERT_EQ(gm.gmBlackBoxX, static_cast<UINT>(image.width));
        ASSERT_EQ(gm.gmBlackBoxY, static_cast<UINT>(image.rows));
        const std::size_t pitch = Pitch(f.format, gm);
        int roundedUp = 0;  // pixels whose level a cut-down coverage would give one less
        for (int y = 0; y < image.rows; ++y)
            for (int x = 0; x < image.width; ++x) {
                const int coverage = image.coverage[static_cast<std::size_t>(y) * image.width + x];
                const double exact = coverage * f.maxLevel / 255.0;
                const long nearest = std::lround(exact);
                roundedUp += nearest > static_cast<long>(exact);
                ASSERT_EQ(bits[y * pitch + x], nearest) << x << "," << y << ": coverage " << coverage;
            }
        EXPECT_GT(roundedUp, 10);
    }
}

TEST_F(GdiFontTest, InklessGlyphsAnswerNoBytesAndTheirAdvance) {
    // A space, the full-width space and a control character the face lacks.
    for (UINT code : {0x20u, 0x8140u, 0x01u, 0x80u}) {
        SCOPED_TRACE(code);
        GLYPHMETRICS gm{};
        EXPECT_EQ(GetGlyphOutlineA(dc, code, GGO_GRAY4_BITMAP, &gm, 0, nullptr, &kIdentity), 0u);
        EXPECT_EQ(gm.gmBlackBoxX, 1u);
        EXPECT_EQ(gm.gmBlackBoxY, 1u);
        EXPECT_GT(gm.gmCellIncX, 0);
    }
    GLYPHMETRICS half{}, full{};
    GetGlyphOutlineA(dc, 0x20, GGO_GRAY4_BITMAP, &half, 0, nullptr, &kIdentity);
    GetGlyphOutlineA(dc, 0x8140, GGO_GRAY4_BITMAP, &full, 0, nullptr, &kIdentity);
    EXPECT_GT(full.gmCellIncX, half.gmCellIncX + half.gmCellIncX / 2);
}

TEST_F(GdiFontTest, BadRequestsAnswerGdiError) {
    GLYPHMETRICS gm{};
    const MAT2 twice{{0, 2}, {0, 0}, {0, 0}, {0, 2}};
    EXPECT_EQ(GetGlyphOutlineA(dc, 'A', 2, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(dc, 'A', GGO_GRAY4_BITMAP, &gm, 0, nullptr, &twice), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(dc, 'A', GGO_GRAY4_BITMAP, &gm, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(dc, 'A', GGO_GRAY4_BITMAP, nullptr, 0, nullptr, &kIdentity), GDI_ERROR);
    const DWORD size = GetGlyphOutlineA(dc, 'A', GGO_GRAY4_BITMAP, &gm, 0, nullptr, &kIdentity);
    ASSERT_GT(size, 4u);
    std::vector<std::uint8_t> small(size - 1);
    EXPECT_EQ(GetGlyphOutlineA(dc, 'A', GGO_GRAY4_BITMAP, &gm, size - 1, small.data(), &kIdentity), GDI_ERROR)
        << "a byte short";
    std::vector<std::uint8_t> whole(size);
    EXPECT_EQ(GetGlyphOutlineA(dc, 'A', GGO_GRAY4_BITMAP, &gm, size, whole.data(), &kIdentity), size);
}

TEST(GdiHandleTest, StaleAndForeignHandlesAreRefused) {
    platform::SelectBackend(platform::BackendKind::Headless);
    HDC dc = GetDC(nullptr);
    LOGFONTA lf = GameFont(-20, "ＭＳゴシック");
    HFONT font = CreateFontIndirectA(&lf);
    ASSERT_NE(font, nullptr);
    HGDIOBJ stock = SelectObject(dc, font);
    ASSERT_NE(stock, nullptr);
    // Each selection gives back the one it replaced.
    LOGFONTA other = GameFont(-12, "ＭＳゴシック");
    HFONT small = CreateFontIndirectA(&other);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(SelectObject(dc, small), static_cast<HGDIOBJ>(font));
    EXPECT_EQ(SelectObject(dc, font), static_cast<HGDIOBJ>(small));
    EXPECT_TRUE(DeleteObject(small));
    // The stock font outlives a DeleteObject: new contexts still start with it.
    EXPECT_TRUE(DeleteObject(stock));
    HDC fresh = GetDC(nullptr);
    TEXTMETRICA stockMetrics{};
    EXPECT_TRUE(GetTextMetricsA(fresh, &stockMetrics));
    ReleaseDC(nullptr, fresh);

    // Deleted while selected: the context keeps drawing with it.
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_GE(tm.tmHeight, 20);
    EXPECT_EQ(SelectObject(dc, font), nullptr);

    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    EXPECT_EQ(SelectObject(dc, stock), nullptr);
    EXPECT_FALSE(GetTextMetricsA(dc, &tm));
    GLYPHMETRICS gm{};
    EXPECT_EQ(GetGlyphOutlineA(dc, 'A', GGO_GRAY4_BITMAP, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
}

TEST(GdiCodePageTest, LeadBytesOfCodePage932) {
    struct Case {
        BYTE byte;
        bool lead;
    };
    const Case cases[] = {{0x00, false}, {0x41, false}, {0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
                          {0xB1, false}, {0xDF, false}, {0xE0, true},  {0xFC, true}, {0xFD, false}};
    for (const Case& c : cases) EXPECT_EQ(IsDBCSLeadByte(c.byte) != 0, c.lead) << int(c.byte);
}

TEST(GdiCodePageTest, ConvertsBetweenShiftJisAndUtf8) {
    struct Case {
        std::string sjis;
        std::string utf8;
    };
    const Case cases[] = {
        {"\x83\x4C\x81\x5B\x83\x7B\x81\x5B\x83\x68", "キーボード"},
        {"A\x81\x40" "B", "A　B"},
        {"\xB1\xB2", "ｱｲ"},  // half-width katakana, one byte each
        {"Harumonaria 1.00", "Harumonaria 1.00"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_TRUE(platform::text::ConvertCodePage(CP_SHIFT_JIS, CP_UTF8, c.sjis, out));
        EXPECT_EQ(out, c.utf8);
        EXPECT_TRUE(platform::text::ConvertCodePage(CP_UTF8, CP_SHIFT_JIS, c.utf8, out));
        EXPECT_EQ(out, c.sjis);
    }
}

TEST(GdiCodePageTest, BrokenTextBecomesQuestionMarks) {
    struct Case {
        UINT from, to;
        std::string in, out;
    };
    const Case cases[] = {
        {CP_SHIFT_JIS, CP_UTF8, "A\x83", "A?"},            // lead byte cut off at the end
        {CP_SHIFT_JIS, CP_UTF8, "\xFD" "B", "?B"},          // no such byte
        {CP_SHIFT_JIS, CP_UTF8, "\x81\n" "B", "?\nB"},     // no trail byte: the newline stays
        {CP_SHIFT_JIS, CP_UTF8, "\x81 B", "? B"},
        {CP_SHIFT_JIS, CP_UTF8, "\x81\x7F" "B", "?\x7F" "B"},
        {CP_SHIFT_JIS, CP_UTF8, "\x85\x40" "B", "?B"},      // a pair with no character: one mark
        {CP_UTF8, CP_SHIFT_JIS, "a\xE3\x82" "b", "a?b"},    // broken UTF-8
        {CP_UTF8, CP_SHIFT_JIS, "x😀y", "x?y"},             // no Shift-JIS for it
        {CP_UTF8, CP_SHIFT_JIS, "\xF8\x88\x80\x80\x80" "A", "??A"},  // a character is four bytes at most
        {CP_UTF8, CP_UTF8, "a\xE3\x82" "b", "a\xE3\x82" "b"},     // kept as it is, but not clean
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_FALSE(platform::text::ConvertCodePage(c.from, c.to, c.in, out));
        EXPECT_EQ(out, c.out);
    }
}

}  // namespace
