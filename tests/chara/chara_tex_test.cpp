// Character pictures from the packs: the two sprite sheets, the card and the
// portrait, with and without a colour table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "chara/animation_table.h"
#include "chara/chara_open.h"
#include "chara/roster.h"
#include "foundation/app_window.h"
#include "foundation/graphics_device.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"
#include "match/effect_sheet.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/harness.h"
#include "tools/lib/assets.h"
#include "tools/lib/manifest.h"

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
                                 {98, {865, 861, 107, 85}},
                                 {99, {0, 0, 0, 0}},
                                 {109, {0, 0, 0, 0}}});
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

// ---- The generated data set --------------------------------------------------

// The placeholder data, made once per build of this program; each child links it in
// as its data folder.
class GeneratedData : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = hmtest::SharedDataSet();
        ok_ = !folder_.empty();
    }
    void SetUp() override { ASSERT_TRUE(ok_); }

    // Inside the child.
    static void StartWithData() {
        std::filesystem::create_directory_symlink(folder_, "data");
        hmtest::StartWindowAndDevice();
        platform::headless::ClearMessageBoxes();
    }

    static inline std::string folder_;
    static inline bool ok_ = false;
};

// A texture's level 0, read once.
struct Texels {
    explicit Texels(const SpriteSheet& sheet) : width(sheet.width) {
        if (sheet.texture) texels = d3d_test::ReadLevel(sheet.texture);
    }
    std::uint32_t At(float x, float y) const {
        const std::size_t i = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
        return i < texels.size() ? texels[i] : 0xDEADBEEF;
    }
    int width;
    std::vector<std::uint32_t> texels;
};

int Red(std::uint32_t c) { return (c >> 16) & 0xFF; }
int Green(std::uint32_t c) { return (c >> 8) & 0xFF; }
int Blue(std::uint32_t c) { return c & 0xFF; }

// Whether a colour reads as the team colour of player `team`: red, blue,
// green, yellow.
bool IsTeamColour(std::uint32_t c, int team) {
    const int r = Red(c), g = Green(c), b = Blue(c);
    switch (team) {
    case 0: return r > 2 * g && r > 2 * b;
    case 1: return b > 2 * r && b > 2 * g;
    case 2: return g > 2 * r && g > 2 * b;
    case 3: return r > 2 * b && g > 2 * b;
    }
    return false;
}

// Whether the facing arrow's tip shows at each side of a cell: the tip lies
// in the cell's frame, on the arrow's middle row, 3 texels in from the
// side it points to; nothing else of a figure is drawn there.
std::pair<bool, bool> ArrowTips(const Texels& t, const SpriteCell& c) {
    const std::uint32_t dark = hm::tools::CharacterPaletteEntry(1, -1);
    const std::uint32_t light = hm::tools::CharacterPaletteEntry(2, -1);
    const int cw = static_cast<int>(c.w), ch = static_cast<int>(c.h);
    const int half = std::max(2, std::min(cw, ch) / 8);
    const float y = c.y + static_cast<float>(ch / 2 + std::max(0, half - 2));
    const auto ink = [&](float x) {
        const std::uint32_t v = t.At(x, y);
        return v == dark || v == light;
    };
    return {ink(c.x + 3), ink(c.x + c.w - 4)};
}

// Each player's colour table puts its team colour into the team parts of the
// sheets and leaves the rest in the sheet's own colours; the left-facing
// sheet faces left and the right-facing one right.
TEST_F(GeneratedData, SheetsFaceTheirWayInEachPlayersTeamColours) {
    hmtest::RunInChild([] {
        StartWithData();
        CharaOpen open;
        for (int roster : {0, 4, 25, 29}) {
            SCOPED_TRACE(roster);
            SpriteSheet ownLeft, ownRight;
            ASSERT_TRUE(open.GetTex(roster, 0, &ownLeft, &ownRight, false));
            const Texels own(ownRight);
            for (int team = 0; team < 4; ++team) {
                SCOPED_TRACE(team);
                SpriteSheet left, right;
                ASSERT_TRUE(open.GetTex(roster, team, &left, &right, true));
                EXPECT_EQ(right.width, roster == 25 ? 1044 : 1024);
                EXPECT_EQ(right.height, 1024);
                const Texels tl(left), tr(right);
                for (int cell : {0, 7, 65, 66, 98}) {
                    SCOPED_TRACE(cell);
                    const SpriteCell& c = right.cells[cell];
                    const std::uint32_t band = tr.At(c.x + c.w / 2, c.y + 2);
                    EXPECT_TRUE(IsTeamColour(band, team)) << std::hex << band;
                    EXPECT_TRUE(IsTeamColour(tl.At(c.x + c.w / 2, c.y + 2), team));
                    EXPECT_FALSE(IsTeamColour(own.At(c.x + c.w / 2, c.y + 2), team)) << "own colours are grey";
                    // Below the team band the sheet keeps its own colours.
                    EXPECT_EQ(tr.At(c.x + 4, c.y + c.h / 3 + 2), own.At(c.x + 4, c.y + c.h / 3 + 2));
                    EXPECT_EQ(tr.At(c.x + 4, c.y + c.h / 3 + 2) >> 24, 0xFFu);
                    // The gutter around the cell is transparent.
                    EXPECT_EQ(tr.At(c.x - 1, c.y + 10), 0u);
                    EXPECT_EQ(ArrowTips(tr, c), std::make_pair(false, true)) << "the right-facing sheet points right";
                    EXPECT_EQ(ArrowTips(tl, left.cells[cell]), std::make_pair(true, false))
                        << "the left-facing sheet points left";
                }
            }
        }

        // varolk's overlay cells, set by its animation table, show pictures
        // of their own, and so do their second halves 64 texels lower.
        SpriteSheet left, right;
        ASSERT_TRUE(open.GetTex(4, 1, &left, &right, true));
        AnimationTable table;
        open.BuildAnimationTable(table, 4, &left, &right);
        const Texels t(left);
        for (int cell = 100; cell <= 104; ++cell) {
            SCOPED_TRACE(cell);
            const SpriteCell& c = left.cells[cell];
            EXPECT_EQ(c.y, 860.0f);
            for (float dy : {0.0f, 64.0f}) {
                EXPECT_EQ(t.At(c.x + c.w / 2, c.y + dy + c.h / 2) >> 24, 0xFFu);
                EXPECT_TRUE(IsTeamColour(t.At(c.x + c.w / 2, c.y + dy + 2), 1));
            }
        }
        EXPECT_TRUE(hmtest::BoxTexts().empty()) << hmtest::BoxTexts()[0];
    });
}

struct EffectCase {
    int roster;
    int cells;
    int animations;
};

// Every character with an effect sheet: its cells and animations.
const EffectCase kEffectCases[] = {
    {1, 5, 5},   {2, 2, 2},    {4, 1, 1},   {6, 7, 7},   {7, 2, 2},   {8, 9, 9},   {10, 22, 12},
    {11, 3, 3},  {12, 3, 3},   {13, 2, 2},  {15, 10, 10}, {16, 12, 12}, {17, 4, 4}, {19, 2, 2},
    {20, 7, 1},  {21, 3, 3},   {23, 2, 2},  {24, 2, 2},  {26, 7, 3},  {27, 12, 8}, {28, 1, 1},
};

// The halo cells of a character's effect sheet in the generated data.
std::vector<int> HaloCells(int roster) {
    for (const hm::tools::Asset& a : hm::tools::Manifest())
        if (a.name == std::string(RosterName(roster)) + "_ef.bmp") return a.haloCells;
    return {};
}

TEST_F(GeneratedData, EffectSheetsWithTheirCellsAndAnimations) {
    hmtest::RunInChild([] {
        StartWithData();
        CharaOpen open;
        EffectSheet kept;
        std::map<int, EffectCase> withSheet;
        for (const EffectCase& c : kEffectCases) withSheet[c.roster] = c;
        for (int roster = -1; roster <= 30; ++roster) {
            SCOPED_TRACE(roster);
            auto it = withSheet.find(roster);
            if (it == withSheet.end()) {
                EXPECT_EQ(open.GetEffectTex(roster, 2, &kept), &kept);
                EXPECT_EQ(open.GetEffectTex(roster, 2, nullptr), nullptr);
                continue;
            }
            std::unique_ptr<EffectSheet> sheet(open.GetEffectTex(roster, 3, &kept));
            ASSERT_NE(sheet, nullptr);
            ASSERT_NE(sheet.get(), &kept);
            ASSERT_NE(sheet->sheet, nullptr);
            const SpriteSheet& s = *sheet->sheet;
            ASSERT_NE(s.texture, nullptr);
            EXPECT_EQ(s.cellCount, it->second.cells);
            EXPECT_EQ(sheet->animationCount, it->second.animations);
            // Every cell is a picture of its own, inside the texture: opaque
            // in its middle, but for a halo, a ring round a see-through middle.
            const Texels t(s);
            const std::vector<int> halos = HaloCells(roster);
            for (int c = 0; c < s.cellCount; ++c) {
                const SpriteCell& r = s.cells[c];
                EXPECT_TRUE(r.w > 0 && r.h > 0 && r.x + r.w <= s.width && r.y + r.h <= s.height) << c;
                const bool halo = std::find(halos.begin(), halos.end(), c) != halos.end();
                EXPECT_EQ(t.At(r.x + r.w / 2, r.y + r.h / 2) >> 24, halo ? 0u : 0xFFu) << c;
            }
            // Every animation shows cells of the sheet and ends its round.
            for (int a = 0; a < sheet->animationCount; ++a) {
                EXPECT_GT(sheet->animations[a].frameCount, 0) << a;
                for (int tick : {0, 9999, 10000, 30000}) EXPECT_NE(sheet->FindCell(a, tick), nullptr) << a;
            }
        }
        EXPECT_TRUE(hmtest::BoxTexts().empty()) << hmtest::BoxTexts()[0];
    });
}

TEST_F(GeneratedData, EffectCellsAndAnimationsThatAreNotStills) {
    hmtest::RunInChild([] {
        StartWithData();
        CharaOpen open;
        auto load = [&](int roster) { return std::unique_ptr<EffectSheet>(open.GetEffectTex(roster, 0, nullptr)); };
        struct CellCase {
            int roster, cell;
            SpriteCell rect;
        };
        const CellCase cells[] = {
            {1, 1, {760, 0, 160, 160}},   {6, 4, {0.1f, 129, 126, 126}}, {10, 6, {257, 1, 510, 274}},
            {10, 9, {2, 739, 104, 80}},   {10, 10, {258, 280, 124, 124}}, {10, 13, {642, 280, 124, 124}},
            {10, 14, {258, 408, 124, 124}}, {10, 21, {642, 536, 124, 124}}, {20, 6, {496, 172, 108, 86}},
            {26, 6, {0, 83, 18, 18}},     {27, 11, {129, 129, 126, 126}},
        };
        for (const CellCase& c : cells) {
            SCOPED_TRACE(testing::Message() << "roster " << c.roster << " cell " << c.cell);
            const auto sheet = load(c.roster);
            ASSERT_LT(c.cell, sheet->sheet->cellCount);
            const SpriteCell& r = sheet->sheet->cells[c.cell];
            EXPECT_EQ(r.x, c.rect.x);
            EXPECT_EQ(r.y, c.rect.y);
            EXPECT_EQ(r.w, c.rect.w);
            EXPECT_EQ(r.h, c.rect.h);
        }

        // Cells shown by tick: stills hold, the animations loop.
        struct TickCase {
            int roster, animation, tick, cell;
        };
        const TickCase ticks[] = {
            {1, 3, 0, 3},      {1, 3, 25000, 3},  {27, 6, 5, 10},    {27, 7, 5, 11},
            {20, 0, 2, 0},     {20, 0, 3, 1},     {20, 0, 12, 1},    {20, 0, 21, 0},   {20, 0, 26, 3},
            {20, 0, 27, 0},    {10, 10, 0, 10},   {10, 10, 20, 15},  {10, 10, 24, 14}, {10, 10, 36, 11},
            {10, 10, 40, 10},  {10, 11, 24, 20},  {10, 11, 25, 21},  {10, 11, 1024, 21}, {10, 11, 1025, 16},
        };
        for (const TickCase& c : ticks) {
            SCOPED_TRACE(testing::Message() << "roster " << c.roster << " animation " << c.animation << " tick "
                                            << c.tick);
            const auto sheet = load(c.roster);
            const EffectFrame* f = sheet->FindFrame(c.animation, c.tick);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->cell, c.cell);
        }
        // Animations and cells the sheet does not have give nothing.
        const auto sheet = load(20);
        EXPECT_EQ(sheet->FindFrame(1, 0), nullptr);
        EXPECT_EQ(sheet->FindFrame(-1, 0), nullptr);
        sheet->animations[0].frames[0].cell = 7;
        EXPECT_EQ(sheet->FindCell(0, 0), nullptr) << "cell 7 of a 7-cell sheet";
        sheet->animations[0].frames[0].cell = -1;
        EXPECT_EQ(sheet->FindCell(0, 0), nullptr);
        EXPECT_NE(sheet->FindCell(0, 3), nullptr);
        EXPECT_TRUE(hmtest::BoxTexts().empty()) << hmtest::BoxTexts()[0];
    });
}

// Pictures and tables missing from the packs: the pack reader says so, the
// opener goes on with an empty sheet or the sheet's own colours.
TEST(CharaTex, MissingEffectPictureAndColourTable) {
    hmtest::RunInChild([] {
        StartWithPacks();
        CharaOpen open;
        std::unique_ptr<EffectSheet> sheet(open.GetEffectTex(12, 0, nullptr));
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(sheet->sheet, nullptr);
        EXPECT_EQ(sheet->sheet->texture, nullptr);
        EXPECT_EQ(sheet->sheet->cellCount, 3);
        EXPECT_EQ(sheet->animationCount, 3);
        EXPECT_EQ(hmtest::BoxTexts(), std::vector<std::string>{"ファイルが異常です。"});

        // bofla has sheets but no colour tables in the fixture packs.
        platform::headless::ClearMessageBoxes();
        SpriteSheet left, right;
        ASSERT_TRUE(open.GetTex(0, 1, &left, &right, true));
        EXPECT_EQ(hmtest::BoxTexts(), std::vector<std::string>{"ファイルが異常です。"});
        EXPECT_EQ(Texel(left, 1, 0), kOwn1);
        EXPECT_EQ(left.cellCount, 110);
    });
}

}  // namespace
