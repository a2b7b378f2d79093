// Character pictures from the packs: the two sprite sheets, the card and the
// portrait, with and without a colour table.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "chara/chara_open.h"
#include "foundation/app_window.h"
#include "foundation/graphics_device.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/harness.h"
#include "tools/lib/assets.h"

namespace {

using hm::tools::Bmp;
using hm::tools::Bytes;
using hm::tools::PackItem;

// Colour 1 of every fixture picture; a colour table turns it into kTable1.
constexpr std::uint32_t kOwn1 = 0xFF204060;
constexpr std::uint32_t kTable1 = 0xFF112233;

// A small 8-bit picture: index 1 everywhere but a magenta (index 2) corner.
Bytes Picture(int width, int height) {
    Bmp bmp(width, height, 8, 1);
    bmp.palette = {0xFF000000, kOwn1, 0xFFFF00FF};
    bmp.At(0, 0) = 2;
    return hm::tools::MakeBmp(bmp);
}

Bytes Table(std::uint32_t colour1) {
    std::array<std::uint32_t, 256> colours{};
    colours[1] = colour1;
    colours[2] = 0xFFFF00FF;
    return hm::tools::MakeColourTable(colours);
}

// Inside a child: the packs in data\, a window and the graphics device.
void StartWithPacks() {
    std::filesystem::create_directory("data");
    std::vector<PackItem> image;
    for (const char* name : {"bofla", "krafi", "pelutu"}) {
        image.push_back({std::string(name) + "00l.bmp", Picture(16, 8)});
        image.push_back({std::string(name) + "00r.bmp", Picture(16, 8)});
        image.push_back({std::string(name) + "_cc.bmp", Picture(8, 16)});
    }
    ASSERT_TRUE(hm::tools::WriteFile("data/image.vuk", hm::tools::MakePack(image)));
    // Only the table of palette 2 holds kTable1; "krafi_color2" would be a
    // wrong name for it.
    ASSERT_TRUE(hm::tools::WriteFile("data/color.vuk",
                                     hm::tools::MakePack({{"krafi_color02", Table(kTable1)},
                                                          {"krafi_color2", Table(0xFF999999)},
                                                          {"pelutu_color00", Table(kTable1)}})));
    ASSERT_TRUE(hm::tools::WriteFile("data/cgraphic.vuk",
                                     hm::tools::MakePack({{"bofla.bmp", Picture(32, 16)},
                                                          {"camouflage.bmp", Picture(32, 16)}})));
    hmtest::StartWindowAndDevice();
    platform::headless::ClearMessageBoxes();
}

struct CellCase {
    int cell;
    SpriteCell rect;
};

void ExpectCells(const SpriteSheet& sheet, const std::vector<CellCase>& cases) {
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.cell);
        ASSERT_LT(c.cell, sheet.cellCount);
        EXPECT_EQ(sheet.cells[c.cell].x, c.rect.x);
        EXPECT_EQ(sheet.cells[c.cell].y, c.rect.y);
        EXPECT_EQ(sheet.cells[c.cell].w, c.rect.w);
        EXPECT_EQ(sheet.cells[c.cell].h, c.rect.h);
    }
}

std::uint32_t Texel(const SpriteSheet& sheet, int x, int y) {
    EXPECT_NE(sheet.texture, nullptr);
    if (!sheet.texture) return 0;
    return d3d_test::ReadLevel(sheet.texture)[static_cast<std::size_t>(y) * sheet.width + x];
}

TEST(CharaTex, SpriteSheetsTheirCellsAndTheColourTable) {
    hmtest::RunInChild([] {
        StartWithPacks();
        CharaOpen open;
        SpriteSheet left, right;
        ASSERT_TRUE(open.GetTex(0, 0, &left, &right, false));
        for (const SpriteSheet* sheet : {&left, &right}) {
            EXPECT_EQ(sheet->cellCount, 110);
            ExpectCells(*sheet, {{0, {1, 1, 107, 85}},
                                 {5, {541, 1, 107, 85}},
                                 {6, {1, 87, 107, 85}},
                                 {65, {541, 861, 107, 85}},
                                 {66, {649, 1, 107, 85}},
                                 {98, {865, 861, 107, 85}}});
            // Own colours, the picture's own size, magenta transparent.
            EXPECT_EQ(Texel(*sheet, 1, 0), kOwn1);
            EXPECT_EQ(Texel(*sheet, 0, 0), 0u);
        }

        // Palette 2 of krafi reads krafi_color02 into a 1024 x 1024 texture.
        SpriteSheet kLeft, kRight;
        ASSERT_TRUE(open.GetTex(12, 2, &kLeft, &kRight, true));
        for (const SpriteSheet* sheet : {&kLeft, &kRight}) {
            EXPECT_EQ(sheet->width, 1024);
            EXPECT_EQ(sheet->height, 1024);
            EXPECT_EQ(Texel(*sheet, 1, 0), kTable1);
            EXPECT_EQ(Texel(*sheet, 0, 0), 0u);
            EXPECT_EQ(Texel(*sheet, 16, 0), 0u) << "outside the picture";
        }

        // pelutu: larger cells on a texture 20 texels wider.
        SpriteSheet pLeft, pRight;
        ASSERT_TRUE(open.GetTex(25, 0, &pLeft, &pRight, true));
        ExpectCells(pRight, {{0, {1, 1, 115, 89}}, {66, {697, 1, 115, 89}}, {98, {929, 901, 115, 89}}});
        EXPECT_EQ(pLeft.width, 1044);
        EXPECT_EQ(Texel(pLeft, 1, 0), kTable1);
        EXPECT_TRUE(hmtest::BoxTexts().empty());

        // A sheet loaded again gives back its old picture first.
        ASSERT_TRUE(open.GetTex(0, 0, &kLeft, &kRight, false));
        EXPECT_EQ(kLeft.width, 16);
        EXPECT_EQ(Texel(kLeft, 1, 0), kOwn1);
    });
}

TEST(CharaTex, MissingSheetsAndPicturesAreReported) {
    hmtest::RunInChild([] {
        StartWithPacks();
        CharaOpen open;
        SpriteSheet sheet;
        struct Case {
            const char* name;
            bool (*load)(CharaOpen&, SpriteSheet*);
            const char* message;
        };
        const Case cases[] = {
            {"no left sheet", [](CharaOpen& o, SpriteSheet* s) { return o.GetTex(0, 0, nullptr, s, false); },
             "テクスチャ読み込み失敗。CharaOpen::GetTex(0)"},
            {"no right sheet", [](CharaOpen& o, SpriteSheet* s) { return o.GetTex(0, 0, s, nullptr, false); },
             "テクスチャ読み込み失敗。CharaOpen::GetTex(1)"},
            {"no card sheet", [](CharaOpen& o, SpriteSheet*) { return o.GetTex(0, 0, nullptr, false); },
             "テクスチャ読み込み失敗。CharaOpen::GetTex(1)"},
            {"no portrait sheet", [](CharaOpen& o, SpriteSheet*) { return o.GetTex(0, 0, nullptr); },
             "テクスチャ読み込み失敗。CharaOpen::GetTex(1)"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            platform::headless::ClearMessageBoxes();
            EXPECT_FALSE(c.load(open, &sheet));
            EXPECT_EQ(hmtest::BoxTexts(), std::vector<std::string>{c.message});
            EXPECT_EQ(sheet.texture, nullptr) << "nothing is loaded";
        }

        // A picture that is not in the pack: the pack reader says so, the
        // opener still succeeds with an empty sheet.
        platform::headless::ClearMessageBoxes();
        SpriteSheet left, right;
        EXPECT_TRUE(open.GetTex(1, 0, &left, &right, false));
        EXPECT_EQ(left.texture, nullptr);
        EXPECT_EQ(left.cellCount, 110);
        EXPECT_EQ(hmtest::BoxTexts().size(), 2u);
        for (const std::string& text : hmtest::BoxTexts()) EXPECT_EQ(text, "ファイルが異常です。");
    });
}

TEST(CharaTex, CardsInTheirOwnOrATableColours) {
    hmtest::RunInChild([] {
        StartWithPacks();
        CharaOpen open;
        SpriteSheet card;
        ASSERT_TRUE(open.GetTex(0, 0, &card, false));
        EXPECT_EQ(card.cellCount, 5);
        ExpectCells(card, {{0, {0, 345, 26, 54}},
                           {1, {0, 0, 108, 86}},
                           {2, {0, 86, 108, 86}},
                           {3, {0, 172, 108, 86}},
                           {4, {0, 258, 108, 86}}});
        EXPECT_EQ(Texel(card, 1, 0), kOwn1);
        EXPECT_EQ(Texel(card, 0, 0), 0u);

        SpriteSheet wide;
        ASSERT_TRUE(open.GetTex(25, 0, &wide, true));
        ExpectCells(wide, {{0, {0, 360, 26, 54}}, {1, {0, 0, 116, 90}}, {4, {0, 270, 116, 90}}});
        EXPECT_EQ(wide.width, 128);
        EXPECT_EQ(wide.height, 512);
        EXPECT_EQ(Texel(wide, 1, 0), kTable1);
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    });
}

TEST(CharaTex, PortraitModes) {
    hmtest::RunInChild([] {
        StartWithPacks();
        CharaOpen open;
        struct Case {
            int roster;
            int mode;
            float cellHeight;  // 0: no cell, no texture
        };
        const Case cases[] = {{0, 0, 408}, {0, 1, 480}, {30, 0, 408}, {0, 2, 0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "roster " << c.roster << " mode " << c.mode);
            SpriteSheet sheet;
            ASSERT_TRUE(open.GetTex(c.roster, c.mode, &sheet));
            if (c.cellHeight == 0) {
                EXPECT_EQ(sheet.texture, nullptr);
                EXPECT_EQ(sheet.cellCount, 0);
                continue;
            }
            ASSERT_EQ(sheet.cellCount, 1);
            ExpectCells(sheet, {{0, {0, 0, 640, c.cellHeight}}});
            ASSERT_NE(sheet.texture, nullptr);
            EXPECT_GE(sheet.width, 640);
            EXPECT_GE(sheet.height, static_cast<int>(c.cellHeight));
        }
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    });
}

}  // namespace
