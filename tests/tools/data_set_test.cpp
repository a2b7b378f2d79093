// The placeholder data set, generated whole once per build of this program and read
// back through the game's own pack reader, WAVE reader and texture loader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "foundation/pack_file.h"
#include "foundation/texture_loader.h"
#include "foundation/wave_reader.h"
#include "chara/chara_behaviour.h"
#include "chara/race_cpu_data.h"
#include "match/effect_manager.h"
#include "match/kakutou_scene.h"
#include "match/race_scene.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "platform/core/message_box.h"
#include "platform/sound/headless_audio.h"
#include "frontend/chara_graphic_cache.h"
#include "frontend/portrait_crop.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/platform/text/test_device.h"
#include "tests/support/harness.h"
#include "tests/tools/file_pixels.h"
#include "tools/lib/lettering.h"
#include "tools/lib/manifest.h"

namespace {

using hm::tools::Asset;
using hm::tools::AssetKind;
using hm::tools::Manifest;

// Loop points the scenes give their music, in milliseconds.
const std::map<std::string, int> kLoopStarts = {
    {"title.wav", 6206}, {"teamselect.wav", 10675}, {"lselect.wav", 8000}, {"cselect.wav", 13714},
    {"fanfare01.wav", 10000}, {"ed_eplo.wav", 60000}};

class DataSet : public text_test::DeviceTest {
protected:
    static void SetUpTestSuite() {
        folder_ = hmtest::SharedDataSet();
        ok_ = !folder_.empty();
    }

    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(ok_);
        platform::headless::ClearMessageBoxes();
    }
    void TearDown() override {
        EXPECT_TRUE(platform::headless::MessageBoxes().empty()) << platform::headless::MessageBoxes()[0].text;
        DeviceTest::TearDown();
    }

    static std::string PackPath(const Asset& a) { return folder_ + "/" + a.pack; }

    static std::vector<BYTE> Load(const Asset& a) {
        std::unique_ptr<BYTE[]> data;
        const DWORD size = PackFile().Load(PackPath(a).c_str(), a.name.c_str(), data);
        return size && data ? std::vector<BYTE>(data.get(), data.get() + size) : std::vector<BYTE>{};
    }

    static inline std::string folder_;
    static inline bool ok_ = false;
};

TEST_F(DataSet, EveryEntryLoadsFromItsPackWithItsBytes) {
    for (const Asset& a : Manifest()) {
        SCOPED_TRACE(a.pack + " " + a.name);
        const hm::tools::Bytes expected = hm::tools::MakeAsset(a);
        DWORD offset = 0;
        EXPECT_EQ(PackFile().Find(PackPath(a).c_str(), a.name.c_str(), offset), expected.size());
        EXPECT_TRUE(Load(a) == expected);
        // The tests below read pictures and sounds back through the game's
        // decoders; an entry of another kind needs its own check here first.
        EXPECT_TRUE(a.kind == AssetKind::Picture || a.kind == AssetKind::PalettedPicture ||
                    a.kind == AssetKind::ColourTable || a.kind == AssetKind::Sound || a.kind == AssetKind::Music ||
                    a.kind == AssetKind::Stage || a.kind == AssetKind::Course)
            << "no read-back check for this kind of asset";
    }
}

TEST_F(DataSet, NoPackNamesAnEntryTwice) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const Asset& a : Manifest()) EXPECT_TRUE(seen.insert({a.pack, a.name}).second) << a.pack << " " << a.name;
}

// True when every pixel of cell i lies in some other cell: a cell made of
// smaller ones (an orb and its two halves) or covered by pictures laid over
// it need not show its own colour.
bool CoveredByOthers(const std::vector<hm::tools::CellRect>& cells, std::size_t i) {
    const hm::tools::CellRect& c = cells[i];
    for (int y = c.y; y < c.y + c.h; ++y)
        for (int x = c.x; x < c.x + c.w; ++x) {
            bool in = false;
            for (std::size_t j = 0; j < cells.size() && !in; ++j) {
                const hm::tools::CellRect& o = cells[j];
                in = j != i && x >= o.x && x < o.x + o.w && y >= o.y && y < o.y + o.h;
            }
            if (!in) return false;
        }
    return true;
}

// Decodes the picture with its own colours and checks that every cell lies
// inside it, is found by its own colour (fillOf) and is opaque throughout
// but for its keyed-clear windows, which are transparent, and that the area
// outside the cells is transparent when the picture has a colour key.
// The picture as the game's texture loader makes it, with its colour key.
text_test::Texels Decode(IDirect3DDevice9* device, const Asset& a, const std::vector<BYTE>& file) {
    IDirect3DTexture9* texture = nullptr;
    if (!::TexMemOpen(device, file.data(), static_cast<DWORD>(file.size()), &texture, a.colourKey, nullptr, 0, 0))
        return {};
    const text_test::Texels t = text_test::ReadTexture(texture);
    texture->Release();
    return t;
}

// Whether a race section's picture paints its course over the whole cell
// (nearly all of it in the course's own colours: the goal's sign has
// letters).
bool UnderTheCourse(const text_test::Texels& t, const Asset& a, const hm::tools::CellRect& c) {
    if (a.raceSection < 0) return false;
    const hm::tools::CourseInk& ink = hm::tools::RaceCourseInk();
    const std::set<std::uint32_t> course = {ink.lanes[0], ink.lanes[1], ink.step,    ink.walls[0],
                                            ink.walls[1], ink.goal[0],  ink.goal[1], ink.sign};
    long painted = 0;
    for (int y = c.y; y < c.y + c.h; ++y)
        for (int x = c.x; x < c.x + c.w; ++x) painted += course.count(t.At(x, y));
    return 10 * painted >= 9 * static_cast<long>(c.w) * c.h;
}

// The box of the race section's sign (in the sign's colour), empty when it
// has none.
hm::tools::CellRect SignBox(const text_test::Texels& t, int width, int height) {
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (t.At(x, y) == hm::tools::RaceCourseInk().sign) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right < 0 ? hm::tools::CellRect{} : hm::tools::CellRect{left, top, right - left + 1, bottom - top + 1};
}

template <typename FillOf>
void CheckPictureCells(IDirect3DDevice9* device, const Asset& a, const std::vector<BYTE>& file, FillOf fillOf) {
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(hm::tools::Get32(&file[18]), static_cast<std::uint32_t>(a.width));
    EXPECT_EQ(hm::tools::Get32(&file[22]), static_cast<std::uint32_t>(a.height));
    const text_test::Texels t = Decode(device, a, file);
    ASSERT_GE(t.width, static_cast<UINT>(a.width));
    ASSERT_GE(t.height, static_cast<UINT>(a.height));

    std::vector<bool> inCell(static_cast<std::size_t>(a.width) * a.height, false);
    const auto keyedClear = [&a](int x, int y) { return hm::tools::SeeThrough(a, x, y); };
    for (const hm::tools::CellRect& r : a.keyedClear) {
        ASSERT_NE(a.colourKey, 0u) << "a keyed-clear window in a picture without a colour key";
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) ASSERT_EQ(t.At(x, y) >> 24, 0u) << "keyed clear at " << x << ", " << y;
    }
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
        const hm::tools::CellRect& c = a.cells[i];
        SCOPED_TRACE("cell " + std::to_string(i));
        ASSERT_TRUE(c.x >= 0 && c.y >= 0 && c.w > 0 && c.h > 0 && c.x + c.w <= a.width && c.y + c.h <= a.height);
        const std::uint32_t colour = fillOf(static_cast<int>(i));
        bool found = false, opaque = true;
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x) {
                found |= t.At(x, y) == colour;
                opaque &= keyedClear(x, y) || (t.At(x, y) >> 24) == 0xFF;
                inCell[static_cast<std::size_t>(y) * a.width + x] = true;
            }
        EXPECT_TRUE(found || CoveredByOthers(a.cells, i) || UnderTheCourse(t, a, c));
        EXPECT_TRUE(opaque);
        // An effect cell fades out towards its edges: its corner is darker
        // than its middle.
        const auto lightness = [&](int x, int y) {
            const std::uint32_t p = t.At(x, y);
            return (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF);
        };
        const bool cornerAlone = std::none_of(a.cells.begin(), a.cells.end(), [&](const hm::tools::CellRect& o) {
            return &o != &c && c.x >= o.x && c.x < o.x + o.w && c.y >= o.y && c.y < o.y + o.h;
        });
        if (hm::tools::IsSoftCell(a, static_cast<int>(i)) && std::min(c.w, c.h) >= 8 && cornerAlone && !CoveredByOthers(a.cells, i)) {
            EXPECT_LT(lightness(c.x, c.y), lightness(c.x + c.w / 2, c.y + c.h / 2));
        }
    }
    const std::uint32_t outside = a.colourKey ? 0u : (a.soft ? 0xFF000000u : hm::tools::BackgroundColour(0));
    int wrong = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!inCell[static_cast<std::size_t>(y) * a.width + x]) wrong += t.At(x, y) != outside;
    EXPECT_EQ(wrong, 0);
}

TEST_F(DataSet, PicturesDecodeToTheirSizeCellsAndKey) {
    for (const Asset& a : Manifest()) {
        const bool paletted = a.kind == AssetKind::PalettedPicture;
        if (a.kind != AssetKind::Picture && !paletted) continue;
        SCOPED_TRACE(a.name);
        CheckPictureCells(device, a, Load(a), [&](int i) { return hm::tools::CellFill(a, i); });
    }
}

int Lightness(std::uint32_t argb) { return 3 * (argb >> 16 & 0xFF) + 6 * (argb >> 8 & 0xFF) + (argb & 0xFF); }

// The smallest cell that holds the rectangle whole; -1 for none.
int CellHolding(const Asset& a, const hm::tools::CellRect& r) {
    int best = -1;
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
        const hm::tools::CellRect& c = a.cells[i];
        const bool holds = r.x >= c.x && r.y >= c.y && r.x + r.w <= c.x + c.w && r.y + r.h <= c.y + c.h;
        if (holds && (best < 0 || c.w * c.h < a.cells[best].w * a.cells[best].h)) best = static_cast<int>(i);
    }
    return best;
}

// Every caption lies on a cell and is written there, inside its frame, in
// ink that stands well apart from the cell's fill: a text too long for its
// cell would be left out, one in the fill's own shade could not be read.
TEST_F(DataSet, CaptionsAreWrittenOnTheirCellsInInkThatReads) {
    int captions = 0;
    for (const Asset& a : Manifest()) {
        if (a.captions.empty()) continue;
        SCOPED_TRACE(a.name);
        ASSERT_EQ(a.kind, AssetKind::Picture);
        const text_test::Texels t = Decode(device, a, Load(a));
        ASSERT_GE(t.width, static_cast<UINT>(a.width));
        for (const hm::tools::Caption& c : a.captions) {
            SCOPED_TRACE(c.text);
            ++captions;
            const int cell = CellHolding(a, c.at);
            ASSERT_GE(cell, 0) << "on no cell";
            const int fill = Lightness(hm::tools::CellFill(a, cell));
            // A lit caption's frame is no text.
            const int frame = c.look == hm::tools::Look::Lit ? 2 : 0;
            int ink = 0;
            for (int y = c.at.y + frame; y < c.at.y + c.at.h - frame; ++y)
                for (int x = c.at.x + frame; x < c.at.x + c.at.w - frame; ++x)
                    ink += std::abs(Lightness(t.At(x, y)) - fill) >= 600;
            const auto letters = std::count_if(c.text.begin(), c.text.end(), [](char ch) { return ch != ' '; });
            EXPECT_GE(ink, 2 * letters) << "ink pixels: " << ink;
        }
    }
    EXPECT_GT(captions, 0);
}

// The stages' scenery lies within a narrow band of shades (a quarter of the
// way from black to white), so that the players, effects and items drawn on
// it stand out; on a race section's picture all but its goal line and the
// sign beside it, which stand out themselves.
TEST_F(DataSet, StageSceneryIsCalm) {
    int scenery = 0;
    const hm::tools::CourseInk& ink = hm::tools::RaceCourseInk();
    for (const Asset& a : Manifest()) {
        if (a.kind != AssetKind::Picture || a.pack != "sgra.vuk" || a.colourKey != 0xFF000000u) continue;
        SCOPED_TRACE(a.name);
        ++scenery;
        const text_test::Texels t = Decode(device, a, Load(a));
        const hm::tools::CellRect sign = SignBox(t, a.width, a.height);
        EXPECT_EQ(sign.w > 0, a.raceSection >= 0) << "a sign";
        int lightest = 0, darkest = 2550;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const std::uint32_t p = t.At(x, y);
                if (p == ink.goal[0] || p == ink.goal[1] ||
                    (x >= sign.x && x < sign.x + sign.w && y >= sign.y && y < sign.y + sign.h))
                    continue;
                lightest = std::max(lightest, Lightness(p));
                darkest = std::min(darkest, Lightness(p));
            }
        EXPECT_LE(lightest - darkest, 2550 / 4) << "of the 2550 from black to white";
    }
    EXPECT_EQ(scenery, 14);
}

// Character pictures are 256-colour pictures of the character palette, their
// cells in the character's palette colour, with the team range in them.
TEST_F(DataSet, CharacterPicturesUseTheCharacterPalette) {
    using hm::tools::CharacterPaletteEntry;
    using hm::tools::kTeamFirst;
    int sheets = 0;
    std::set<std::array<int, 4>> layouts;
    for (const Asset& a : Manifest()) {
        if (a.kind != AssetKind::PalettedPicture) continue;
        SCOPED_TRACE(a.name);
        ++sheets;
        const std::vector<BYTE> file = Load(a);
        ASSERT_GE(file.size(), hm::tools::kBmpPaletteOffset + 1024);
        EXPECT_EQ(hm::tools::Get16(&file[hm::tools::kBmpBitCountOffset]), 8);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(hm::tools::Get32(&file[hm::tools::kBmpPaletteOffset + 4 * i]) | 0xFF000000u,
                      CharacterPaletteEntry(i, -1))
                << "palette entry " << i;
        EXPECT_EQ(a.colourKey, 0xFFFF00FFu);
        // Sheets of one layout differ only in their name: the cells are
        // decoded once per layout and facing.
        if (layouts.insert({a.width, a.height, static_cast<int>(a.cells.size()), a.facing}).second)
            CheckPictureCells(device, a, file, [&a](int i) { return hm::tools::CellFill(a, i); });
        // The team range is used: the first pixel inside the outline of the
        // last cell (nothing lies over it, and a picture's own large number
        // stays in its middle) is in it.
        const int stride = (a.width + 3) / 4 * 4;
        const hm::tools::CellRect& c = a.cells.back();
        const std::size_t row = static_cast<std::size_t>(a.height - 1 - (c.y + 1));
        const BYTE index = file[hm::tools::Get32(&file[10]) + row * stride + c.x + 1];
        EXPECT_GE(index, kTeamFirst);
    }
    EXPECT_GT(sheets, 0);
}

// Every cell of a character's sprite sheets and cards carries the
// character's name in the light ink, in its upper part: the light pixels
// there differ from one character to the next.  So does the card's small
// face (its cell 0, below its team part), with the name's first letters
// where the whole does not fit.
TEST_F(DataSet, CharacterPicturesCarryTheCharactersName) {
    std::map<std::string, std::set<std::vector<bool>>> seen;  // character: the name's pixels
    std::set<std::vector<bool>> faces;
    for (const Asset& a : Manifest()) {
        if (a.kind != AssetKind::PalettedPicture) continue;
        SCOPED_TRACE(a.name);
        ASSERT_FALSE(a.character.empty());
        const std::vector<BYTE> file = Load(a);
        ASSERT_GE(file.size(), 54u);
        const int stride = (a.width + 3) / 4 * 4;
        const BYTE* pixels = &file[hm::tools::Get32(&file[10])];
        const auto light = [&](const hm::tools::CellRect& c, int top, int bottom, int& count) {
            std::vector<bool> ink;
            for (int y = c.y + top; y < c.y + bottom; ++y)
                for (int x = c.x; x < c.x + c.w; ++x) {
                    ink.push_back(pixels[static_cast<std::size_t>(a.height - 1 - y) * stride + x] == 2);
                    count += ink.back();
                }
            return ink;
        };
        const hm::tools::CellRect& c = a.cells[1];  // a whole cell of the usual size
        int count = 0;
        seen[a.character].insert(light(c, 0, c.h / 2 - 3, count));  // above the facing arrow
        EXPECT_GE(count, 10 * static_cast<int>(a.character.size()));
        if (a.name.find("_cc.bmp") == std::string::npos) continue;
        const hm::tools::CellRect& face = a.cells[0];
        int letters = 0;
        faces.insert(light(face, face.h / 4 + 1, face.h, letters));
        EXPECT_GE(letters, 3 * 10) << "the small face";
    }
    EXPECT_EQ(faces.size(), 30u) << "small faces alike";
    // Per character one look on its two sheets and one on its card (a
    // pixel larger all round).
    std::set<std::vector<bool>> looks;
    for (const auto& [character, own] : seen) {
        EXPECT_EQ(own.size(), 2u) << character;
        looks.insert(own.begin(), own.end());
    }
    EXPECT_EQ(seen.size(), 30u);
    EXPECT_EQ(looks.size(), 60u);
}

// Whether more than half the rectangle's pixels are of the colour, of those
// not in the magenta colour key (a card's window onto what lies under it).
bool MostlyOf(const text_test::Texels& t, const hm::tools::CellRect& r, std::uint32_t colour) {
    long of = 0, opaque = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            of += t.At(x, y) == colour;
            opaque += t.At(x, y) != 0xFFFF00FFu;
        }
    return 2 * of > opaque;
}

// The colour most pixels of the rectangle have.
std::uint32_t CommonColour(const text_test::Texels& t, const hm::tools::CellRect& r) {
    std::map<std::uint32_t, int> counts;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) ++counts[t.At(x, y)];
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

const Asset& Picture(const std::string& name) {
    static const Asset none;
    for (const Asset& a : Manifest())
        if (a.name == name) return a;
    ADD_FAILURE() << "no " << name;
    return none;
}

// Every picture of a character shows it in one colour of its own, so that
// a player can follow their fighter or runner through every animation cell
// and find it again on every screen: each cell of both sprite sheets (below
// the team part, which the colour tables recolour), each cell of its card
// with the small face, its portrait, its chip on team select's grid, its
// name plate and its face on character select are the same colour, and no
// two characters share theirs.
TEST_F(DataSet, EachCharacterShowsOneColourOfItsOwnOnEveryPicture) {
    std::set<std::uint32_t> colours;
    int roster = 0;
    for (const Asset& sheet : Manifest()) {
        if (sheet.name.size() < 7 || sheet.name.compare(sheet.name.size() - 7, 7, "00l.bmp") != 0) continue;
        const std::string name = sheet.name.substr(0, sheet.name.size() - 7);
        SCOPED_TRACE(name);
        const std::uint32_t colour = CommonColour(FilePixels(Load(Picture(name + ".bmp"))), {0, 0, 640, 408});
        // Below the top quarter of a sheet or card cell, the team part.
        for (const std::string& own : {name + "00l.bmp", name + "00r.bmp", name + "_cc.bmp"}) {
            const Asset& a = Picture(own);
            const text_test::Texels t = FilePixels(Load(a));
            ASSERT_GE(t.width, static_cast<UINT>(a.width));
            for (std::size_t i = 0; i < a.cells.size(); ++i) {
                const hm::tools::CellRect& c = a.cells[i];
                const int team = c.h / 4 + 2;
                EXPECT_TRUE(MostlyOf(t, {c.x, c.y + team, c.w, c.h - team}, colour)) << own << " cell " << i;
            }
        }
        struct Grid {
            const char* picture;
            int first;  // the cell of roster index 0
        };
        for (const Grid g : {Grid{"tschip.bmp", 5}, Grid{"charaname.bmp", 0}, Grid{"csmask2.bmp", 4}}) {
            const Asset& a = Picture(g.picture);
            EXPECT_TRUE(MostlyOf(FilePixels(Load(a)), a.cells[static_cast<std::size_t>(g.first + roster)], colour))
                << g.picture;
        }
        EXPECT_TRUE(colours.insert(colour).second) << "the colour of another character";
        ++roster;
    }
    EXPECT_EQ(roster, 30);
}

// The mean lightness of the rectangle's pixels.
int MeanLightness(const text_test::Texels& t, const hm::tools::CellRect& r) {
    long sum = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) sum += Lightness(t.At(x, y));
    return static_cast<int>(sum / (static_cast<long>(r.w) * r.h));
}

// Whether the rectangle shows the text somewhere (in its left half only, for
// a text that leads), at some height from 10 pixels: every pixel the text
// covers well is ink (far from the fill), and hardly any of those it leaves
// bare are, so that no other text passes for it.
bool ShowsText(const text_test::Texels& t, const hm::tools::CellRect& r, const char* text, bool leading) {
    static hm::tools::Lettering letters;
    const std::uint32_t fill = CommonColour(t, r);
    const auto ink = [&](int x, int y) { return std::abs(Lightness(t.At(x, y)) - Lightness(fill)) >= 500; };
    for (int height = 10; height <= r.h; ++height) {
        const hm::tools::TextMask mask = letters.Render(text, height);
        for (int top = r.y; top + mask.height <= r.y + r.h; ++top)
            for (int left = r.x; left + mask.width <= r.x + (leading ? r.w / 2 : r.w); ++left) {
                int covered = 0, inked = 0, bare = 0, blotted = 0;
                for (int y = 0; y < mask.height; ++y)
                    for (int x = 0; x < mask.width; ++x) {
                        const bool on = ink(left + x, top + y);
                        if (mask.At(x, y) >= 192) {
                            ++covered;
                            inked += on;
                        } else if (mask.At(x, y) == 0) {
                            ++bare;
                            blotted += on;
                        }
                    }
                if (covered >= 10 && inked == covered && blotted * 10 < bare) return true;
            }
    }
    return false;
}

// Whether the rectangle shows the pointer glyph "→" in its left half.
bool ShowsPointer(const text_test::Texels& t, const hm::tools::CellRect& r) { return ShowsText(t, r, "→", true); }

// Every highlight the screens draw over a plain cell, or in place of the
// plain pieces of the choices not taken, is brighter than that plain cell
// and leads with a pointer: the pause menu's items and answers, the title
// pages' chosen player count, tab, switch value and screen mode, the
// volume bars' fill, and team select's cursors and row highlights, which
// lie over the grid's chips (brighter than the brightest of them).
TEST_F(DataSet, HighlightsAreBrighterThanThePlainCellsTheyStandForAndPoint) {
    using hm::tools::CellRect;
    struct Case {
        const char* picture;
        CellRect highlight;
        const char* plainPicture;
        CellRect plain;  // empty: every chip of team select's grid
        bool points;
    };
    const Case cases[] = {
        {"pausemenu.bmp", {1, 61, 310, 18}, "pausemenu.bmp", {1, 141, 310, 18}, true},        // resume
        {"pausemenu.bmp", {1, 81, 310, 18}, "pausemenu.bmp", {1, 161, 310, 18}, true},        // quit
        {"pausemenu.bmp", {1, 121, 155, 18}, "pausemenu.bmp", {1, 201, 155, 18}, true},       // stay
        {"pausemenu.bmp", {156, 121, 155, 18}, "pausemenu.bmp", {156, 201, 155, 18}, true},   // quit indeed
        {"titleparts.bmp", {1, 101, 68, 18}, "titleparts.bmp", {1, 121, 68, 18}, true},       // 1 player
        {"titleparts.bmp", {205, 101, 68, 18}, "titleparts.bmp", {205, 121, 68, 18}, true},   // 4 players
        {"titleparts.bmp", {312, 1, 130, 18}, "titleparts.bmp", {312, 21, 130, 18}, true},    // back tab
        {"titleparts.bmp", {312, 41, 68, 18}, "titleparts.bmp", {312, 61, 68, 18}, true},     // player 1's tab
        {"titleparts.bmp", {516, 41, 68, 18}, "titleparts.bmp", {516, 61, 68, 18}, true},     // player 4's tab
        {"titleparts.bmp", {312, 441, 68, 18}, "titleparts.bmp", {312, 461, 68, 18}, true},   // switch off
        {"titleparts.bmp", {380, 441, 68, 18}, "titleparts.bmp", {380, 461, 68, 18}, true},   // switch on
        {"titleparts.bmp", {1, 221, 110, 18}, "titleparts.bmp", {1, 241, 110, 18}, true},     // window
        {"titleparts.bmp", {1, 261, 110, 18}, "titleparts.bmp", {1, 281, 110, 18}, true},     // full screen
        {"titleparts.bmp", {1, 181, 146, 18}, "titleparts.bmp", {1, 201, 146, 18}, false},    // volume fill
        {"csparts2.bmp", {262, 264, 60, 60}, "tschip.bmp", {}, true},                         // cursors
        {"csparts2.bmp", {442, 264, 60, 60}, "tschip.bmp", {}, true},
        {"csparts2.bmp", {1, 265, 260, 44}, "tschip.bmp", {}, true},                          // row highlights
        {"csparts2.bmp", {1, 400, 260, 44}, "tschip.bmp", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " at " + std::to_string(c.highlight.x) + ", " + std::to_string(c.highlight.y));
        const text_test::Texels lit = FilePixels(Load(Picture(c.picture)));
        const text_test::Texels plain = FilePixels(Load(Picture(c.plainPicture)));
        ASSERT_GT(lit.width, 0u);
        ASSERT_GT(plain.width, 0u);
        std::vector<CellRect> under = {c.plain};
        if (c.plain.w == 0) {
            const Asset& grid = Picture(c.plainPicture);
            under.assign(grid.cells.begin() + 5, grid.cells.begin() + 35);
        }
        for (const CellRect& u : under) {
            EXPECT_GT(Lightness(CommonColour(lit, c.highlight)), Lightness(CommonColour(plain, u)) + 300) << "its fill";
            EXPECT_GT(MeanLightness(lit, c.highlight), MeanLightness(plain, u) + 150) << "all of it, text and frame too";
        }
        EXPECT_EQ(ShowsPointer(lit, c.highlight), c.points);
        if (c.plain.w > 0) {
            EXPECT_FALSE(ShowsPointer(plain, c.plain)) << "the plain cell";
        }
    }
}

// What a newcomer must read on the screens stays readable:
// - the full-width bands behind the menus' lines, the pause menu's bands and
//   the play area's frame are one flat colour: no outline, no number, so
//   that none looks like a stray box;
// - a portrait's name stands where team select, the result and the staff
//   roll all leave it in sight: inside the 128-pixel column the staff roll
//   shows of the portrait, below the roll's points plate (to y 72) and above
//   team select's name plate (from y 108), which also keeps it below team
//   select's top bar and clear of the result's emblems;
// - words shown while a white screen fades over or away from them read on
//   white: the staff roll's opening and closing strips and its caption for
//   a lone winner are light, with dark letters;
// - the result's totals say whose they are: each team's points label
//   (beside its total on the closing screen and its count during the show)
//   names its team, unlike the others'.
TEST_F(DataSet, WordsAndBandsReadOnEveryScreen) {
    int bands = 0;
    for (const Asset& a : Manifest()) {
        if (a.kind != AssetKind::Picture || a.tones.empty()) continue;  // bands are named by the picture's tones
        const text_test::Texels t = FilePixels(Load(a));
        for (std::size_t i = 0; i < a.cells.size(); ++i) {
            const hm::tools::CellRect& c = a.cells[i];
            const auto on = [&c](const hm::tools::Caption& caption) {
                const hm::tools::CellRect& r = caption.at;
                return r.x >= c.x && r.y >= c.y && r.x < c.x + c.w && r.y < c.y + c.h;
            };
            if (hm::tools::ToneOf(a, static_cast<int>(i)) != hm::tools::Tone::Band ||
                std::any_of(a.captions.begin(), a.captions.end(), on))
                continue;
            ++bands;
            const std::uint32_t fill = t.At(c.x, c.y);
            int other = 0;
            for (int y = c.y; y < c.y + c.h; ++y)
                for (int x = c.x; x < c.x + c.w; ++x) other += t.At(x, y) != fill;
            EXPECT_EQ(other, 0) << "the band of " << a.name << ", cell " << i;
        }
    }
    EXPECT_GE(bands, 9);

    int portraits = 0;
    for (const Asset& sheet : Manifest()) {
        if (sheet.name.size() < 7 || sheet.name.compare(sheet.name.size() - 7, 7, "00l.bmp") != 0) continue;
        const int roster = portraits++;
        const std::string name = sheet.name.substr(0, sheet.name.size() - 7);
        SCOPED_TRACE("the portrait of " + name);
        const text_test::Texels t = FilePixels(Load(Picture(name + ".bmp")));
        ASSERT_EQ(t.width, 640u);
        const std::uint32_t fill = CommonColour(t, {0, 0, 640, 408});
        int inside = 0, outside = 0;
        for (int y = 1; y < 407; ++y)
            for (int x = 1; x < 639; ++x) {
                if (std::abs(Lightness(t.At(x, y)) - Lightness(fill)) < 600) continue;
                const bool seen = x >= kPortraitCropX[roster] && x < kPortraitCropX[roster] + 128 && y >= 72 && y < 108;
                (seen ? inside : outside) += 1;
            }
        EXPECT_GE(inside, 10 * static_cast<int>(name.size()));
        EXPECT_EQ(outside, 0);
    }
    EXPECT_EQ(portraits, 30);

    struct Strip {
        const char* picture;
        hm::tools::CellRect at;
    };
    for (const Strip& s : {Strip{"srparts.bmp", {1, 1, 638, 88}}, Strip{"srparts.bmp", {1, 721, 638, 88}},
                           Strip{"edparts.bmp", {1, 741, 638, 38}}}) {
        SCOPED_TRACE(std::string(s.picture) + " at " + std::to_string(s.at.y));
        const text_test::Texels t = FilePixels(Load(Picture(s.picture)));
        ASSERT_GT(t.width, 0u);
        EXPECT_GE(Lightness(CommonColour(t, s.at)), 1800) << "its fill";
        int dark = 0;
        for (int y = s.at.y + 1; y < s.at.y + s.at.h - 1; ++y)
            for (int x = s.at.x + 1; x < s.at.x + s.at.w - 1; ++x) dark += Lightness(t.At(x, y)) < 600;
        EXPECT_GE(dark, 200) << "dark letters";
    }

    const text_test::Texels result = FilePixels(Load(Picture("resultparts.bmp")));
    ASSERT_GT(result.width, 0u);
    std::set<std::vector<bool>> labels;
    for (int team = 0; team < 4; ++team) {
        std::vector<bool> look;
        int upper = 0;  // letters in the upper half, above "pts"
        for (int y = 205 + 27 * team; y < 229 + 27 * team; ++y)
            for (int x = 1004; x < 1045; ++x) {
                look.push_back(result.At(x, y) != result.At(1004, 206 + 27 * team));
                upper += look.back() && y > 205 + 27 * team && y < 217 + 27 * team;
            }
        EXPECT_GE(upper, 20) << "team " << team + 1 << "'s points label";
        labels.insert(look);
    }
    EXPECT_EQ(labels.size(), 4u) << "points labels alike";
}

// Character select (and team select, for the one player picking) draws a
// column's "Player N" label at (33, 198), its heading strip from y 219 and,
// over them, the member's card bottom-centred at (82, 219) with the name
// plate above it from y 108 to 146.  Put together from the pictures, every
// card frame of every character leaves each player's label whole where it is
// in sight, and the frames shown once the player has decided (2 to 4) say so
// in light letters the undecided frame (1) lacks.
TEST_F(DataSet, CharacterSelectShowsEachColumnsPlayerAndWhoHasDecided) {
    using hm::tools::CellRect;
    const text_test::Texels parts = FilePixels(Load(Picture("csparts.bmp")));
    const text_test::Texels plates = FilePixels(Load(Picture("charaname.bmp")));
    ASSERT_GT(parts.width, 0u);
    ASSERT_GT(plates.width, 0u);
    constexpr int kWidth = 160, kTop = 100, kBottom = 245;
    const std::uint32_t key = 0xFFFF00FFu, light = hm::tools::CharacterPaletteEntry(2, -1);
    using Screen = std::vector<std::uint32_t>;
    // Draws the rectangle of the picture at (x, y) of the column, its key
    // colour left out when it has one.
    const auto draw = [&](Screen& screen, const text_test::Texels& from, const CellRect& r, int x, int y, bool keyed) {
        for (int dy = 0; dy < r.h; ++dy)
            for (int dx = 0; dx < r.w; ++dx) {
                const int sx = x + dx, sy = y + dy;
                const std::uint32_t p = from.At(r.x + dx, r.y + dy);
                if (sx < 0 || sx >= kWidth || sy < kTop || sy >= kBottom || (keyed && p == key)) continue;
                screen[static_cast<std::size_t>(sy - kTop) * kWidth + sx] = p;
            }
    };
    const auto at = [](const Screen& screen, int x, int y) { return screen[static_cast<std::size_t>(y - kTop) * kWidth + x]; };
    std::set<std::vector<bool>> labels;
    int cards = 0;
    for (const Asset& card : Manifest()) {
        if (card.name.size() < 7 || card.name.compare(card.name.size() - 7, 7, "_cc.bmp") != 0) continue;
        SCOPED_TRACE(card.name);
        ++cards;
        const text_test::Texels t = FilePixels(Load(card));
        ASSERT_GT(t.width, 0u);
        const int roster = card.roster;
        const CellRect plate = Picture("charaname.bmp").cells[static_cast<std::size_t>(roster)];
        int undecidedLight = -1;
        for (int frame = 1; frame <= 4; ++frame) {
            const CellRect& c = card.cells[static_cast<std::size_t>(frame)];
            for (int p = 0; p < 4; ++p) {
                SCOPED_TRACE("frame " + std::to_string(frame) + ", player " + std::to_string(p + 1));
                const CellRect label{97 * p, 0, 96, 32};
                Screen screen(static_cast<std::size_t>(kWidth) * (kBottom - kTop), 0xFF000000u);
                draw(screen, parts, label, 33, 198, false);
                draw(screen, parts, {0, 32, 139, 21}, 11, 219, false);
                draw(screen, t, c, 82 - c.w / 2, 219 - c.h, true);
                draw(screen, plates, plate, 5, 108, false);
                // The label's letters: what differs from its fill.
                const std::uint32_t fill = CommonColour(parts, label);
                std::vector<bool> look;
                int letters = 0, shown = 0;
                for (int y = 0; y < 219 - 198; ++y)  // above the heading strip
                    for (int x = 0; x < label.w; ++x) {
                        const std::uint32_t own = parts.At(label.x + x, label.y + y);
                        if (std::abs(Lightness(own) - Lightness(fill)) < 600) continue;
                        ++letters;
                        shown += at(screen, 33 + x, 198 + y) == own;
                    }
                EXPECT_GE(letters, 2 * 7) << "the label's letters";
                EXPECT_EQ(shown, letters) << "letters of the label covered";
                int under = 0;  // inside the outline, under the heading strip
                for (int y = 219 - 198; y < label.h - 1; ++y)
                    for (int x = 1; x < label.w - 1; ++x)
                        under += std::abs(Lightness(parts.At(label.x + x, label.y + y)) - Lightness(fill)) >= 600;
                EXPECT_EQ(under, 0) << "letters of the label under the heading strip";
                if (frame == 1 && roster == 0) {
                    for (int y = 198; y < 219; ++y)
                        for (int x = 33; x < 129; ++x) look.push_back(at(screen, x, y) != fill);
                    labels.insert(look);
                }
            }
            // The card's light letters in sight, between the name plate and
            // the label.
            Screen screen(static_cast<std::size_t>(kWidth) * (kBottom - kTop), 0xFF000000u);
            draw(screen, t, c, 82 - c.w / 2, 219 - c.h, true);
            draw(screen, plates, plate, 5, 108, false);
            int lit = 0;
            for (int y = 146; y < 198; ++y)
                for (int x = 0; x < kWidth; ++x) lit += at(screen, x, y) == light;
            if (frame == 1)
                undecidedLight = lit;
            else
                EXPECT_GE(lit - undecidedLight, 10 * 6) << "no word of the decision in sight";
        }
    }
    EXPECT_EQ(cards, 30);
    EXPECT_EQ(labels.size(), 4u) << "players' labels alike";
}

// The options page draws each volume bar's background whole (310 pixels)
// and its fill 14 x level + 6 wide over it: the background shows as a track
// exactly as long as the loudest level's fill, the rest of it the row bar's
// own flat colour, which it lies on.
TEST_F(DataSet, EachVolumeTrackEndsWhereTheLoudestLevelsFillEnds) {
    const text_test::Texels t = FilePixels(Load(Picture("titleparts.bmp")));
    ASSERT_GT(t.width, 0u);
    const std::uint32_t rowBar = t.At(320, 490);  // cell 0, drawn under the bars
    constexpr int kLoudest = 14 * 10 + 6;
    for (int y = 201; y < 219; ++y) {
        int end = 0;
        for (int x = 1; x < 311; ++x)
            if (t.At(x, y) != rowBar) end = x + 1;
        EXPECT_EQ(end - 1, kLoudest) << "row " << y;
        int trackPixels = 0;
        for (int x = 1; x <= kLoudest; ++x) trackPixels += t.At(x, y) != rowBar;
        EXPECT_EQ(trackPixels, kLoudest) << "row " << y;
    }
    // The fill at the loudest level covers the track whole, and differs from it.
    EXPECT_GT(Lightness(CommonColour(t, {1, 181, kLoudest, 18})), Lightness(CommonColour(t, {1, 201, kLoudest, 18})) + 300);
}

// The key page draws the players' tab row whole (310 pixels) at x 235 and
// the chosen player's lit tab, 68 pixels of the lit row, over it: the row
// ends with its fourth tab, in the flat colour of the row bar it lies on,
// and every tab's letters, lit or not, are of one size, the lit ones well
// inside their frame.
TEST_F(DataSet, TheKeyPagesTabsAreOfOneSizeAndTheirRowEndsWithTheLast) {
    const text_test::Texels t = FilePixels(Load(Picture("titleparts.bmp")));
    ASSERT_GT(t.width, 0u);
    const std::uint32_t rowBar = t.At(320, 490);  // cell 0, drawn under the tabs
    for (int y = 61; y < 79; ++y)
        for (int x = 312 + 4 * 68; x < 312 + 310; ++x) ASSERT_EQ(t.At(x, y), rowBar) << "the row's end at " << x << ", " << y;
    // The rows and columns of a tab's letters: what differs from its fill,
    // inside its frame or outline.
    struct Ink {
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    };
    const auto inkOf = [&](int x0, int y0, int inset) {
        const std::uint32_t fill = CommonColour(t, {x0, y0, 68, 18});
        Ink ink;
        for (int y = y0 + inset; y < y0 + 18 - inset; ++y)
            for (int x = x0 + inset; x < x0 + 68 - inset; ++x)
                if (std::abs(Lightness(t.At(x, y)) - Lightness(fill)) >= 200) {  // greyed letters too
                    ink.left = std::min(ink.left, x - x0), ink.right = std::max(ink.right, x - x0);
                    ink.top = std::min(ink.top, y - y0), ink.bottom = std::max(ink.bottom, y - y0);
                }
        return ink;
    };
    for (int tab = 0; tab < 4; ++tab) {
        SCOPED_TRACE("player " + std::to_string(tab + 1));
        const Ink lit = inkOf(312 + 68 * tab, 41, 2), dim = inkOf(312 + 68 * tab, 61, 1);  // inside frame, outline
        ASSERT_GE(lit.right, 0);
        ASSERT_GE(dim.right, 0);
        EXPECT_NEAR(lit.bottom - lit.top, dim.bottom - dim.top, 1) << "letters of another size";
        EXPECT_GE(lit.left, 4) << "the arrow against the frame";
        EXPECT_LE(lit.right, 68 - 5) << "the letters against the frame";
    }
}

// A decided player's caption, drawn over its team panel's cross of faces
// (at x, 193 of its column: the left, centre and right faces at y 212, the
// upper one at 165, the lower one at 257), leaves every face in sight and
// says whose it is and that the player is ready.
TEST_F(DataSet, TheTeamPanelsDecidedCaptionLeavesItsFacesInSight) {
    const text_test::Texels mask = FilePixels(Load(Picture("csmask.bmp")));
    const text_test::Texels faces = FilePixels(Load(Picture("csmask2.bmp")));
    ASSERT_GT(mask.width, 0u);
    ASSERT_GT(faces.width, 0u);
    constexpr std::uint32_t kKey = 0xFFFF00FFu;
    constexpr int kCrossX[5] = {12, 58, 58, 58, 104}, kCrossY[5] = {212, 165, 212, 257, 212};
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE("player " + std::to_string(p + 1));
        int covered = 0;
        for (int m = 0; m < 5; ++m)
            for (int dy = 0; dy < 44; ++dy)
                for (int dx = 0; dx < 44; ++dx) {
                    // The caption's pixel over the face's, if any.
                    const int cx = kCrossX[m] + dx, cy = kCrossY[m] + dy - 193;
                    if (cy < 0 || cy >= 82) continue;
                    covered += mask.At(cx, 117 + 81 * p + cy) != kKey && faces.At(dx, 44 + dy) != kKey;
                }
        EXPECT_EQ(covered, 0) << "pixels of the faces under the caption";
        EXPECT_TRUE(ShowsText(mask, {0, 117 + 81 * p, 58, 19}, ("Player " + std::to_string(p + 1)).c_str(), false));
        EXPECT_TRUE(ShowsText(mask, {102, 117 + 81 * p, 58, 19}, "ready", false));
    }
}

// Every box the play display draws says what it is: each cell of the gauge
// picture, and each rectangle the screens read of it, carries a caption, or
// a figure where letters do not fit (the boost levels' digits), but for the
// hit-point rows, which are bars, and the two cells no scene draws (cell 0
// and the race's place cell at 496, 120).
TEST_F(DataSet, EveryBoxOfThePlayDisplayCarriesWordsOrAFigure) {
    const Asset& gauge = Picture("gauge.bmp");
    const text_test::Texels t = FilePixels(Load(gauge));
    ASSERT_GT(t.width, 0u);
    int boxes = 0;
    for (std::size_t i = 0; i < gauge.cells.size(); ++i) {
        const hm::tools::CellRect& c = gauge.cells[i];
        const bool bar = (c.x == 1 || c.x == 101) && c.y >= 357 && c.h == 9 && c.w == 98;
        if (bar || c == hm::tools::CellRect{0, 0, 98, 16} || c == hm::tools::CellRect{496, 120, 70, 36}) continue;
        SCOPED_TRACE("cell " + std::to_string(i) + " at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        ++boxes;
        const bool captioned = std::any_of(gauge.captions.begin(), gauge.captions.end(), [&](const hm::tools::Caption& k) {
            return CellHolding(gauge, k.at) == static_cast<int>(i);
        });
        const bool figured = std::any_of(gauge.figures.begin(), gauge.figures.end(), [&](const Asset::Figure& f) {
            return f.at == c;
        });
        EXPECT_TRUE(captioned || figured) << "a blank box";
        // And the ink is there, inside the outline.
        const int fill = Lightness(hm::tools::CellFill(gauge, static_cast<int>(i)));
        int ink = 0;
        for (int y = c.y + 1; y < c.y + c.h - 1; ++y)
            for (int x = c.x + 1; x < c.x + c.w - 1; ++x) ink += std::abs(Lightness(t.At(x, y)) - fill) >= 600;
        EXPECT_GE(ink, 3) << "ink pixels (a minus sign has 3)";
    }
    EXPECT_GE(boxes, 60);
}

// The score scene draws a team's bar from the bottom of its picture up to
// the bar's height and the cap, 31 rows, 15 rows above its top, with the
// points on the cap's rows 2 to 18 from x 23 to 71; the cap covers the
// base of a short bar.  So each cap names its team below the points, in
// letters of its own: told apart by where the letters cover at least half
// a pixel, which is the same for one text in any ink on any fill.
TEST_F(DataSet, EveryScoreBarsCapNamesItsTeam) {
    const Asset& bars = Picture("scoreber.bmp");
    const text_test::Texels t = FilePixels(Load(bars));
    ASSERT_GT(t.width, 0u);
    std::set<std::vector<bool>> names;
    for (int team = 0; team < 4; ++team) {
        SCOPED_TRACE("team " + std::to_string(team + 1));
        const hm::tools::CellRect& cap = bars.cells[static_cast<std::size_t>(4 + team)];
        ASSERT_EQ(cap, (hm::tools::CellRect{1 + 97 * team, 0, 96, 31}));
        const int fill = Lightness(hm::tools::CellFill(bars, 4 + team));
        int farthest = 0;
        for (int y = 19; y < 30; ++y)
            for (int x = cap.x + 1; x < cap.x + cap.w - 1; ++x)
                farthest = std::max(farthest, std::abs(Lightness(t.At(x, y)) - fill));
        EXPECT_GE(farthest, 1200) << "ink that reads";
        std::vector<bool> look;
        int ink = 0;
        for (int y = 19; y < 30; ++y)
            for (int x = cap.x + 1; x < cap.x + cap.w - 1; ++x) {
                look.push_back(2 * std::abs(Lightness(t.At(x, y)) - fill) >= farthest);
                ink += look.back();
            }
        EXPECT_GE(ink, 2 * 5);
        names.insert(look);
        // The bar's base, which a short bar shows below its cap in part,
        // holds no second name.
        const hm::tools::CellRect& bar = bars.cells[static_cast<std::size_t>(team)];
        const std::uint32_t barFill = hm::tools::CellFill(bars, team);
        int marked = 0;
        for (int y = bar.y + bar.h - 16; y < bar.y + bar.h - 2; ++y)
            for (int x = bar.x + 2; x < bar.x + bar.w - 2; ++x) marked += t.At(x, y) != barFill;
        EXPECT_EQ(marked, 0) << "letters on the bar's base";
    }
    EXPECT_EQ(names.size(), 4u) << "caps alike";
}

// The ratio of the relative luminances of two colours, lighter over darker,
// each with the screen's flare of 0.05: 1 for one colour, 21 for black on
// white.
double ContrastRatio(std::uint32_t a, std::uint32_t b) {
    const auto luminance = [](std::uint32_t rgb) {
        const auto linear = [](std::uint32_t byte) {
            const double c = static_cast<double>(byte & 0xFF) / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every strip of digits a screen draws a figure from, piece by piece, reads
// as one figure: its pieces (as the screen reads them) on one plate colour,
// in sight over a quarter of each piece at least, without an outline round
// each, their figures in ink that stands out from the plate (a contrast of
// 4.5 at its strongest, 3 over at least three pixels: a minus sign's), and
// no two pieces alike.  Where the screen lays the pieces further apart than
// they are wide (the result's, 20 wide and 23 apart), what it lays them on
// shows between them: that is the same plate, whole.
TEST_F(DataSet, EveryStripOfDigitsReadsAsOneFigure) {
    using hm::tools::CellRect;
    struct Strip {
        const char* picture;
        CellRect first;
        int dx, dy, count;
        const char* what;
        std::vector<std::string> under = {};  // the pictures the screens lay the figure on
    };
    // The result's running counts, over the show's two backgrounds, and its
    // totals on the closing's flame strip.
    const std::vector<std::string> resultBackdrops = {"resultbg.bmp", "resultloopbg.bmp", "rexultflame.bmp"};
    const Strip strips[] = {
        {"gauge.bmp", {0, 50, 9, 10}, 9, 0, 11, "the play display's score and points, and the minus"},
        {"gauge.bmp", {90, 61, 9, 10}, 0, 11, 2, "the points' signs"},
        {"gauge.bmp", {106, 34, 5, 7}, 5, 0, 2, "the boost levels"},
        {"gauge.bmp", {504, 170, 11, 14}, 0, 13, 10, "the race clock"},
        {"gauge.bmp", {493, 170, 11, 14}, 0, 13, 10, "the race clock's last ten seconds"},
        {"resultparts.bmp", {773, 205, 20, 24}, 23, 0, 10, "team 1's totals", resultBackdrops},
        {"resultparts.bmp", {773, 286, 20, 24}, 23, 0, 10, "team 4's totals", resultBackdrops},
        {"csparts.bmp", {140, 33, 15, 19}, 16, 0, 10, "the selection screens' hit points"},
        {"teammenu.bmp", {1, 1, 15, 22}, 16, 0, 9, "team select's member and team size, the match counts"},
        {"teammenu.bmp", {161, 1, 22, 22}, 23, 0, 4, "the event numbers"},
        {"teammenu.bmp", {1, 235, 13, 17}, 14, 0, 10, "character select's clock and the score screen's totals"},
        {"teammenu.bmp", {141, 235, 13, 17}, 14, 0, 10, "character select's last nine seconds"},
        {"srparts.bmp", {1, 811, 15, 18}, 17, 0, 10, "the staff roll's points"},
        {"titleparts.bmp", {622, 870, 11, 13}, 0, 15, 10, "the title's counters"},
    };
    for (const Strip& strip : strips) {
        SCOPED_TRACE(std::string(strip.picture) + ": " + strip.what);
        const Asset& a = Picture(strip.picture);
        const text_test::Texels t = FilePixels(Load(a));
        ASSERT_GT(t.width, 0u);
        const int first = CellHolding(a, strip.first);
        ASSERT_GE(first, 0);
        const std::uint32_t plate = hm::tools::CellFill(a, first);
        std::set<std::vector<bool>> looks;
        for (int k = 0; k < strip.count; ++k) {
            const CellRect r{strip.first.x + strip.dx * k, strip.first.y + strip.dy * k, strip.first.w, strip.first.h};
            SCOPED_TRACE("piece " + std::to_string(k));
            const int cell = CellHolding(a, r);
            ASSERT_GE(cell, 0);
            EXPECT_EQ(hm::tools::CellFill(a, cell), plate) << "one plate";
            int border = 0, edge = 0, inked = 0, bare = 0;
            double strongest = 1;
            std::vector<bool> look;
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) {
                    const double contrast = ContrastRatio(t.At(x, y), plate);
                    strongest = std::max(strongest, contrast);
                    inked += contrast >= 3;
                    bare += t.At(x, y) == plate;
                    look.push_back(contrast >= 3);
                    if (x == r.x || y == r.y || x == r.x + r.w - 1 || y == r.y + r.h - 1) {
                        ++border;
                        edge += t.At(x, y) != plate;
                    }
                }
            EXPECT_GE(4 * bare, r.w * r.h) << "the plate in sight";
            EXPECT_LT(2 * edge, border) << "an outline";
            EXPECT_GE(strongest, 4.5);
            EXPECT_GE(inked, 3);
            looks.insert(look);
        }
        EXPECT_EQ(looks.size(), static_cast<std::size_t>(strip.count)) << "pieces alike";
        for (const std::string& name : strip.under) {
            const text_test::Texels under = FilePixels(Load(Picture(name)));
            ASSERT_GT(under.width, 0u) << name;
            const auto other = std::count_if(under.argb.begin(), under.argb.end(), [plate](std::uint32_t p) { return p != plate; });
            EXPECT_EQ(other, 0) << "pixels of " << name << " off the figures' plate";
        }
    }
}

// lufti's and ximora's spirit gauges, drawn over a player's panel from their
// effect sheets (from the panel's left edge): the frame at (39, 380), the
// fill at (69, 397) narrowed to g 32nds of its width, and, at 32, the full
// mark at (65, 378) instead, each see-through where it holds the colour
// key.  Put together so, nothing shows off the frame (the full mark, larger
// than the frame and off its corner, sits on it); the frame names the
// character's spirit over a track of one dark colour where the fill lies;
// the fill shows on the track in one colour that stands out from it (a
// contrast of 3), the rest of the track still dark; and the full mark says
// so over the same track filled whole, on the frame, in the part of it that
// stays on the screen over the last panel too (from 471 + 65 to 640).
TEST_F(DataSet, SpiritGaugesNameThemselvesAndFillTheirTrack) {
    using hm::tools::CellRect;
    struct Gauge {
        const char* picture;
        const char* title;
        int frame, fill, full;
    };
    const Gauge gauges[] = {{"ximora_ef.bmp", "ximora's spirit", 3, 4, 5}, {"lufti_ef.bmp", "lufti's spirit", 6, 7, 8}};
    constexpr int kWidth = 200, kTop = 370, kHeight = 50;
    const CellRect track{69, 397, 85, 4};
    for (const Gauge& g : gauges) {
        SCOPED_TRACE(g.picture);
        const Asset& a = Picture(g.picture);
        const text_test::Texels t = FilePixels(Load(a));
        ASSERT_GT(t.width, 0u);
        const CellRect& frame = a.cells[static_cast<std::size_t>(g.frame)];
        const CellRect& fill = a.cells[static_cast<std::size_t>(g.fill)];
        const CellRect& full = a.cells[static_cast<std::size_t>(g.full)];
        ASSERT_EQ(fill.w, track.w);
        const std::uint32_t fillColour = t.At(fill.x, fill.y);
        std::uint32_t empty = 0;  // the track's colour
        for (const int filled : {0, 1, 12, 31, 32}) {
            SCOPED_TRACE(std::to_string(filled) + " of 32");
            text_test::Texels screen;
            screen.width = kWidth;
            screen.height = kHeight;
            screen.argb.assign(static_cast<std::size_t>(kWidth) * kHeight, 0xFF000000u);
            // Column x of the screen from column source(x) of the cell.
            const auto draw = [&](const CellRect& c, int x0, int y0, int w, const auto& source) {
                for (int y = 0; y < c.h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (const std::uint32_t p = t.At(c.x + source(x), c.y + y); p != (a.colourKey | 0xFF000000u))
                            screen.argb[static_cast<std::size_t>(y0 + y - kTop) * kWidth + x0 + x] = p;
            };
            const auto same = [](int x) { return x; };
            draw(frame, 39, 380, frame.w, same);
            if (filled == 32) {
                draw(full, 65, 378, full.w, same);
            } else if (filled > 0) {
                draw(fill, track.x, track.y, fill.w * filled / 32, [filled](int x) { return x * 32 / filled; });
            }
            const int shown = filled == 32 ? track.w : track.w * filled / 32;
            int onFill = 0, onEmpty = 0;
            for (int y = track.y; y < track.y + track.h; ++y)
                for (int x = track.x; x < track.x + track.w; ++x) {
                    const std::uint32_t p = screen.At(x, y - kTop);
                    if (filled == 0 && x == track.x && y == track.y) empty = p;
                    (x < track.x + shown ? onFill : onEmpty) += p == (x < track.x + shown ? fillColour : empty);
                }
            EXPECT_EQ(onFill, shown * track.h) << "the fill";
            EXPECT_EQ(onEmpty, (track.w - shown) * track.h) << "the empty track";
            EXPECT_GE(ContrastRatio(fillColour, empty), 3.0);
            int offFrame = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const bool on = x >= 39 && x < 39 + frame.w && y + kTop >= 380 && y + kTop < 380 + frame.h;
                    offFrame += !on && screen.At(x, y) != 0xFF000000u;
                }
            EXPECT_EQ(offFrame, 0) << "pixels drawn off the frame";
            if (filled == 32)
                EXPECT_TRUE(ShowsText(screen, {65, 380 - kTop, std::min(39 + frame.w, 640 - 3 * 157) - 65, frame.h},
                                      "Spirit full!", false));
            else
                EXPECT_TRUE(ShowsText(screen, {39, 380 - kTop, frame.w, frame.h}, g.title, false));
        }
    }
}

// The weakness smoke rises from a weakened fighter, a puff a frame, each
// darkening what lies under it by its picture times its colour (a grey of
// 0x60, fading out over its life: 0x30 on the whole).  Where a dozen lie
// over one another at their middles, a fighter's light name (the sheets'
// light ink) keeps a contrast of 3 with a mid grey fill, and the fighter
// still shows darkened, by a quarter at least.
TEST_F(DataSet, AWeakenedFightersNameReadsUnderADozenPuffsOfSmoke) {
    const text_test::Texels t = FilePixels(Load(Picture("effect.bmp")));
    ASSERT_GT(t.width, 0u);
    const hm::tools::CellRect smoke{2, 387, 72, 72};
    int strongest = 0;
    for (int y = smoke.y; y < smoke.y + smoke.h; ++y)
        for (int x = smoke.x; x < smoke.x + smoke.w; ++x) strongest = std::max<int>(strongest, t.At(x, y) & 0xFF);
    double kept = 1;
    for (int puff = 0; puff < 12; ++puff) kept *= 1 - strongest / 255.0 * 0x30 / 255.0;
    const auto darkened = [kept](std::uint32_t c) {
        std::uint32_t out = 0xFF000000u;
        for (int shift : {0, 8, 16})
            out |= static_cast<std::uint32_t>(((c >> shift) & 0xFF) * kept) << shift;
        return out;
    };
    EXPECT_GE(ContrastRatio(darkened(hm::tools::CharacterPaletteEntry(2, -1)), darkened(0xFF808080u)), 3.0)
        << "the puffs' strongest grey " << strongest;
    EXPECT_LE(kept, 0.75) << "the puffs' strongest grey " << strongest;
}

// Team select shows every character's chip with its name, and character
// select its name plate and face: each name reads on its chip at a
// contrast of at least 3 (inside the outline), whatever the character's
// colour.  An empty member slot of team select, character select and the
// score screen names its player, P1 to P4, as every other screen numbers
// them.
TEST_F(DataSet, NamesReadOnTheirChipsAndSlotsNameTheirPlayers) {
    using hm::tools::CellRect;
    struct Chips {
        const char* picture;
        int first, count;
    };
    for (const Chips g : {Chips{"tschip.bmp", 5, 30}, Chips{"charaname.bmp", 0, 30}, Chips{"csmask2.bmp", 4, 30},
                          Chips{"charachip.bmp", 0, 4}}) {
        const Asset& a = Picture(g.picture);
        const text_test::Texels t = FilePixels(Load(a));
        ASSERT_GT(t.width, 0u);
        for (int i = g.first; i < g.first + g.count; ++i) {
            const CellRect& c = a.cells[static_cast<std::size_t>(i)];
            SCOPED_TRACE(std::string(g.picture) + " cell " + std::to_string(i));
            const std::uint32_t fill = CommonColour(t, c);
            int inked = 0;
            for (int y = c.y + 1; y < c.y + c.h - 1; ++y)
                for (int x = c.x + 1; x < c.x + c.w - 1; ++x) inked += ContrastRatio(t.At(x, y), fill) >= 3;
            EXPECT_GE(inked, 2 * 3) << "ink at a contrast of 3";
        }
    }
    const Asset& slots = Picture("charachip.bmp");
    const text_test::Texels t = FilePixels(Load(slots));
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE("player " + std::to_string(p + 1) + "'s slot");
        const std::string own = "P" + std::to_string(p + 1);
        EXPECT_TRUE(ShowsText(t, slots.cells[static_cast<std::size_t>(p)], own.c_str(), false));
    }
}

// zanibe's summons draws her halo over the players at its whole strength:
// a ring round a see-through middle, so that the fighters under it show,
// and see-through outside the ring too, where a number would sit.
TEST_F(DataSet, ZanibesHaloIsARingTheFightersShowThrough) {
    const Asset& a = Picture("zanibe_ef.bmp");
    const hm::tools::CellRect halo{257, 1, 510, 274};
    const text_test::Texels t = Decode(device, a, Load(a));
    ASSERT_GE(t.width, static_cast<UINT>(a.width));
    const auto opaque = [&](int x, int y) { return (t.At(x, y) >> 24) != 0; };
    int middle = 0, corners = 0;
    for (int y = halo.y + halo.h * 3 / 10; y < halo.y + halo.h * 7 / 10; ++y)
        for (int x = halo.x + halo.w * 3 / 10; x < halo.x + halo.w * 7 / 10; ++x) middle += opaque(x, y);
    for (int y = 0; y < halo.h / 8; ++y)
        for (int x = 0; x < halo.w / 8; ++x)
            corners += opaque(halo.x + x, halo.y + y) + opaque(halo.x + halo.w - 1 - x, halo.y + halo.h - 1 - y) +
                       opaque(halo.x + x, halo.y + halo.h - 1 - y) + opaque(halo.x + halo.w - 1 - x, halo.y + y);
    EXPECT_EQ(middle, 0) << "opaque pixels in the middle";
    EXPECT_EQ(corners, 0) << "opaque pixels outside the ring";
    // The ring: opaque on each side of the middle, across and down.
    const int midX = halo.x + halo.w / 2, midY = halo.y + halo.h / 2;
    int left = 0, right = 0, top = 0, bottom = 0;
    for (int d = 0; d < halo.w / 5; ++d) {
        left += opaque(halo.x + d, midY);
        right += opaque(halo.x + halo.w - 1 - d, midY);
    }
    for (int d = 0; d < halo.h / 5; ++d) {
        top += opaque(midX, halo.y + d);
        bottom += opaque(midX, halo.y + halo.h - 1 - d);
    }
    EXPECT_GE(std::min({left, right, top, bottom}), 8) << "a ring that shows";
}

// Team select and character select draw the hit points as two figures on
// their panel, the current (from x 47 of the screen, the panel at 11) and
// the maximum (from 103): between them the panel carries the "/" that
// tells them apart, in ink off its fill.
TEST_F(DataSet, TheHitPointsReadAsTheCurrentOverTheMaximum) {
    const Asset& a = Picture("csparts.bmp");
    const text_test::Texels t = FilePixels(Load(a));
    ASSERT_GE(t.width, static_cast<UINT>(a.width));
    const int panelY = 32, left = 11, top = 219;
    const int gapFrom = 47 + 3 * 15, gapTo = 103;
    const hm::tools::CellRect gap{gapFrom - left, panelY + 220 - top, gapTo - gapFrom, 18};
    const std::uint32_t fill = CommonColour(t, gap);
    int ink = 0;
    for (int y = gap.y; y < gap.y + gap.h; ++y)
        for (int x = gap.x; x < gap.x + gap.w; ++x) ink += std::abs(Lightness(t.At(x, y)) - Lightness(fill)) >= 150;
    EXPECT_GE(ink, 10);
}

// The ending's thirty lines are set in one size, whatever room the picture
// leaves each, and so are the two rows of the caption for a lone winner.
TEST_F(DataSet, TheEndingsLinesAreOfOneSize) {
    const Asset& a = Picture("edparts.bmp");
    const text_test::Texels t = FilePixels(Load(a));
    ASSERT_GE(t.width, static_cast<UINT>(a.width));
    // The rows of the rectangle holding ink, top to bottom.
    const auto inkRows = [&t](const hm::tools::CellRect& r) {
        const std::uint32_t fill = CommonColour(t, r);
        int first = -1, last = -1;
        for (int y = r.y + 1; y < r.y + r.h - 1; ++y)
            for (int x = r.x + 2; x < r.x + r.w - 2; ++x)
                if (std::abs(Lightness(t.At(x, y)) - Lightness(fill)) >= 300) {
                    if (first < 0) first = y;
                    last = y;
                }
        return first < 0 ? 0 : last - first + 1;
    };
    std::set<int> heights;
    for (std::size_t line = 1; line <= 30; ++line) heights.insert(inkRows(a.cells[line]));
    const hm::tools::CellRect& lone = a.cells[0];
    for (int row = 0; row < 2; ++row) {
        const int h = inkRows({lone.x, lone.y + row * lone.h / 2, lone.w, lone.h / 2});
        EXPECT_GE(h, *heights.begin() - 2) << "the lone winner's row " << row;
    }
    ASSERT_FALSE(heights.empty());
    EXPECT_GE(*heights.begin(), 10);
    EXPECT_LE(*heights.rbegin() - *heights.begin(), 2) << "lines from " << *heights.begin() << " to "
                                                       << *heights.rbegin() << " pixels tall";
}

// Figures on one spot are told apart: the figure cells of every character's
// sheets, both facings, are see-through over most of their lower half, and
// opaque round it (the frame, on both sides and at the foot, in the
// character's colour).  Put together as the game draws them (the colour key
// see-through, over a black stage), a figure exactly behind one of another
// character of its size facing the same way, in the same or another pose,
// shows the first letters of its name through the front one's window where
// they stand in places the front one leaves free, and both its colours
// always; and of four figures of four characters on one spot, facing either
// way, each shows both its colours where none of the other three covers it.
TEST_F(DataSet, FiguresOnOneSpotAreToldApart) {
    constexpr std::uint32_t kKey = 0xFFFF00FFu;
    struct Figure {
        std::string letters;
        int facing;
        int width;  // of its cells
        std::uint32_t colour, second;
        std::map<int, std::vector<std::uint32_t>> poses;  // a cell's pixels, row by row
        std::map<int, hm::tools::CellRect> windows;        // a cell's window, from its corner
    };
    std::vector<Figure> figures;
    int sheets = 0;
    for (const Asset& a : Manifest()) {
        if (a.kind != AssetKind::PalettedPicture || a.facing == 0) continue;
        SCOPED_TRACE(a.name);
        ++sheets;
        const text_test::Texels t = FilePixels(Load(a));
        ASSERT_GE(t.width, static_cast<UINT>(a.width));
        const auto clear = [&](int x, int y) { return t.At(x, y) == kKey; };
        Figure& figure = figures.emplace_back(Figure{a.character.substr(0, 3), a.facing, a.cells[0].w,
                                                     CommonColour(t, {a.cells[0].x, a.cells[0].y + a.cells[0].h / 3,
                                                                      a.cells[0].w, 8}),
                                                     0, {}, {}});
        for (int i : {0, 1, 40, 98}) {
            const hm::tools::CellRect& c = a.cells[static_cast<std::size_t>(i)];
            std::vector<std::uint32_t>& pose = figure.poses[i];
            for (int y = c.y; y < c.y + c.h; ++y)
                for (int x = c.x; x < c.x + c.w; ++x) pose.push_back(t.At(x, y));
            for (const hm::tools::CellRect& r : a.windows)
                if (r.x >= c.x && r.y >= c.y && r.x + r.w <= c.x + c.w && r.y + r.h <= c.y + c.h)
                    figure.windows[i] = {r.x - c.x, r.y - c.y, r.w, r.h};
            ASSERT_EQ(figure.windows.count(i), 1u) << "cell " << i << " without a window";
            int seeThrough = 0, area = 0;
            for (int y = c.y + c.h / 2; y < c.y + c.h - 8; ++y)
                for (int x = c.x + 8; x < c.x + c.w - 8; ++x) {
                    seeThrough += clear(x, y);
                    ++area;
                }
            EXPECT_GE(4 * seeThrough, 3 * area) << "cell " << i;
            const int footY = c.y + c.h - 3, midY = c.y + c.h * 3 / 4;
            EXPECT_FALSE(clear(c.x + 2, midY) || clear(c.x + c.w - 3, midY) || clear(c.x + c.w / 2, footY))
                << "cell " << i << " without its frame";
        }
        // Its second colour: the commonest in its window but for its own,
        // the key and the letters' light and dark ink.
        std::map<std::uint32_t, int> counts;
        const hm::tools::CellRect& w = figure.windows.at(0);
        for (int y = w.y; y < w.y + w.h; ++y)
            for (int x = w.x; x < w.x + w.w; ++x) ++counts[figure.poses.at(0)[static_cast<std::size_t>(y) * figure.width + x]];
        for (std::uint32_t other : {kKey, figure.colour, hm::tools::CharacterPaletteEntry(1, -1),
                                    hm::tools::CharacterPaletteEntry(2, -1)})
            counts.erase(other);
        ASSERT_FALSE(counts.empty()) << "no second colour";
        figure.second = std::max_element(counts.begin(), counts.end(), [](const auto& l, const auto& r) {
                            return l.second < r.second;
                        })->first;
    }
    EXPECT_EQ(sheets, 60);

    // What of the back figure the front one's window shows: its light
    // letters, at least six pixels a letter (one whole copy of them), unless
    // the front one's letters stand in the same places; both its colours;
    // and behind one front figure no two back ones alike.
    struct Poses {
        int front, back;
    };
    for (const Poses p : {Poses{0, 0}, Poses{40, 98}, Poses{98, 1}})
        for (const Figure& front : figures) {
            std::set<std::vector<std::uint32_t>> looks;
            int backs = 0, named = 0;
            for (const Figure& back : figures) {
                if (front.letters == back.letters || front.facing != back.facing || front.width != back.width)
                    continue;
                ++backs;
                const std::vector<std::uint32_t>& over = front.poses.at(p.front);
                const std::vector<std::uint32_t>& under = back.poses.at(p.back);
                const hm::tools::CellRect& w = front.windows.at(p.front);
                std::vector<std::uint32_t> look;  // what shows through the window
                int light = 0, colour = 0, second = 0;
                for (int y = w.y; y < w.y + w.h; ++y)
                    for (int x = w.x; x < w.x + w.w; ++x) {
                        const std::size_t k = static_cast<std::size_t>(y) * front.width + x;
                        const std::uint32_t seen = over[k] != kKey ? over[k] : under[k] != kKey ? under[k] : 0xFF000000u;
                        look.push_back(over[k] == kKey ? seen : 0);
                        light += over[k] == kKey && Lightness(seen) >= 2000;  // the back one's light ink
                        colour += over[k] == kKey && under[k] == back.colour;
                        second += over[k] == kKey && under[k] == back.second;
                    }
                named += light >= 6 * static_cast<int>(back.letters.size());
                EXPECT_GE(std::min(colour, second), 60)
                    << back.letters << " behind " << front.letters << " facing " << front.facing << ", poses "
                    << p.front << " over " << p.back << ": " << colour << " and " << second << " pixels of its colours";
                looks.insert(look);
            }
            // Two of the three letter places are each character's: two in
            // three back figures write theirs in a place the front one
            // leaves free.
            EXPECT_GE(3 * named, 2 * backs - 3) << "letters behind " << front.letters << " facing " << front.facing;
            EXPECT_EQ(looks.size(), static_cast<std::size_t>(backs))
                << "figures alike behind " << front.letters << " facing " << front.facing;
        }

    // Four on one spot: every figure, whichever three stand there with it
    // (of other characters, of its size, facing either way), shows at least
    // a tile's worth of each of its colours.  Pixels of the window kept 64
    // to a word.
    constexpr int kTileHalf = 30;
    struct Seen {
        std::vector<std::uint64_t> opaque, colour, second;
    };
    const int width = figures.front().width;
    const hm::tools::CellRect window = figures.front().windows.at(0);
    const std::size_t words = (static_cast<std::size_t>(window.w) * window.h + 63) / 64;
    std::vector<Seen> seen;
    std::vector<std::size_t> alike;  // the figures of the window's size
    for (const Figure& f : figures) {
        Seen& s = seen.emplace_back(Seen{std::vector<std::uint64_t>(words), std::vector<std::uint64_t>(words),
                                         std::vector<std::uint64_t>(words)});
        if (f.width != width) continue;
        alike.push_back(static_cast<std::size_t>(&f - figures.data()));
        std::size_t q = 0;
        for (int y = window.y; y < window.y + window.h; ++y)
            for (int x = window.x; x < window.x + window.w; ++x, ++q) {
                const std::uint32_t v = f.poses.at(0)[static_cast<std::size_t>(y) * width + x];
                const std::uint64_t bit = std::uint64_t{1} << (q % 64);
                if (v != kKey) s.opaque[q / 64] |= bit;
                if (v == f.colour) s.colour[q / 64] |= bit;
                if (v == f.second) s.second[q / 64] |= bit;
            }
    }
    int stacks = 0, fewest = 1 << 30;
    std::string worst;
    const std::size_t m = alike.size();
    for (std::size_t d : alike)
        for (std::size_t a = 0; a < m; ++a)
            for (std::size_t b = a + 1; b < m; ++b)
                for (std::size_t c = b + 1; c < m; ++c) {
                    const std::size_t i = alike[a], j = alike[b], k = alike[c];
                    const std::string& l = figures[d].letters;
                    if (figures[i].letters == l || figures[j].letters == l || figures[k].letters == l ||
                        figures[i].letters == figures[j].letters || figures[i].letters == figures[k].letters ||
                        figures[j].letters == figures[k].letters)
                        continue;
                    ++stacks;
                    int colour = 0, second = 0;
                    for (std::size_t w = 0; w < words; ++w) {
                        const std::uint64_t free = ~(seen[i].opaque[w] | seen[j].opaque[w] | seen[k].opaque[w]);
                        colour += std::popcount(seen[d].colour[w] & free);
                        second += std::popcount(seen[d].second[w] & free);
                    }
                    if (std::min(colour, second) < fewest) {
                        fewest = std::min(colour, second);
                        worst = l + " behind " + figures[i].letters + ", " + figures[j].letters + " and " +
                                figures[k].letters;
                    }
                }
    EXPECT_GT(stacks, 0);
    EXPECT_GE(fewest, kTileHalf) << worst;
}

// Characters drawn together in one fight or race are told apart by more than
// a shade of one hue: any two differ in the hue of their colour or of their
// second colour (the one their figures' tiles and their card's small face
// show beside it) by a good part of the colour circle, and each character's
// two colours differ so too.
int Hue(std::uint32_t argb) {
    const int r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (hi == lo) return -1;
    const double d = hi - lo;
    const double h = hi == r ? std::fmod((g - b) / d + 6, 6) : hi == g ? (b - r) / d + 2 : (r - g) / d + 4;
    return static_cast<int>(std::lround(60 * h)) % 360;
}

int HueApart(std::uint32_t a, std::uint32_t b) {
    const int d = std::abs(Hue(a) - Hue(b));
    return std::min(d, 360 - d);
}

TEST_F(DataSet, EveryTwoCharactersDifferByMoreThanAShadeOfOneHue) {
    constexpr int kApart = 40;  // degrees of hue
    struct Colours {
        std::string name;
        std::uint32_t colour, second;
    };
    std::vector<Colours> all;
    for (const Asset& card : Manifest()) {
        if (card.kind != AssetKind::PalettedPicture || card.faceCell != 0) continue;
        SCOPED_TRACE(card.name);
        const text_test::Texels t = FilePixels(Load(card));
        const hm::tools::CellRect& face = card.cells[0];
        // The small face: the character's colour under its team part, its
        // second colour at its foot.
        const std::uint32_t colour = CommonColour(t, {face.x + 1, face.y + face.h / 4 + 2, face.w - 2, 4});
        const std::uint32_t second = CommonColour(t, {face.x + 1, face.y + face.h - 5, face.w - 2, 3});
        EXPECT_NE(Hue(colour), -1);
        EXPECT_GE(HueApart(colour, second), kApart) << "its two colours";
        for (const Colours& other : all)
            EXPECT_TRUE(HueApart(colour, other.colour) >= kApart || HueApart(second, other.second) >= kApart)
                << card.character << " and " << other.name;
        all.push_back({card.character, colour, second});
    }
    EXPECT_EQ(all.size(), 30u);
}

// Where a runner can be on a race section, as the game's own collision finds
// it: points 4 apart in x and depth, each on the floor under it, reached
// from the section's entry by steps the stage's walls let through.
struct CoursePoint {
    float x, y, z;
};
struct CourseMap {
    std::vector<CoursePoint> points;
    // Where a wall stopped a step: the runner's point when it stopped, and
    // the way the step went (1 right, 2 to the near side, 3 to the far side).
    std::vector<std::pair<CoursePoint, int>> stops;
    std::map<std::pair<int, int>, std::size_t> at;  // (x, z) to its point
};

// A runner's body at the point, about to move by (vx, vy, vz), as the
// characters query their moves.
CollisionBody RunnerAt(const CoursePoint& p, float vx, float vy, float vz) {
    CollisionBody body;
    CharaBehaviour::MakeMoveQuery(body, {p.x, p.y, p.z}, {vx, vy, vz});
    return body;
}

// The floor under (x, z), from a little above `fromY` down: a runner walks
// up slopes but not onto ledges above its head.
bool FloorUnder(const StageData& stage, float x, float fromY, float z, float& y) {
    CollisionBody body = RunnerAt({x, std::floor(fromY) - 8, z}, 0, 600, 0);
    bool found = false;
    for (int i = 0; i < stage.objectCount; ++i) {
        const StageObject& o = stage.objects[i];
        if (o.type == STAGE_BOX_FLOOR) found |= StageSet::TestBoxFloor(body, o);
        else if (o.type == STAGE_QUAD_FLOOR) found |= StageSet::TestQuadFloor(body, o);
        else if (o.type == STAGE_TRIANGLE_FLOOR) found |= StageSet::TestTriangleFloor(body, o);
    }
    y = body.y + body.vy;
    return found;
}

// Whether a ledge (a floor above the ground, under a drop point) stands
// in front of the point where the race draws it: its top, or its near
// edge, lies over the point's row.
bool BehindALedge(const StageData& stage, const CoursePoint& p, float offset) {
    for (int i = 0; i < stage.objectCount; ++i) {
        const StageObject& o = stage.objects[i];
        if (o.type != STAGE_BOX_FLOOR || o.y >= p.y || p.x < o.x || p.x > o.payload.box.xMax || o.payload.box.zMax < p.z)
            continue;
        const float row = p.y + p.z - offset;
        if (row >= o.y + o.z - offset - 1 && row <= o.y + o.payload.box.zMax - offset + 5) return true;
    }
    return false;
}

CourseMap MapTheCourse(const StageData& stage, const std::vector<CoursePoint>& starts, float right) {
    CourseMap map;
    std::vector<std::size_t> open;
    const auto reach = [&](float x, float fromY, float z) {
        float y = 0;
        const std::pair<int, int> key{static_cast<int>(x), static_cast<int>(z)};
        if (x < -60 || x > right || map.at.count(key) || !FloorUnder(stage, x, fromY, z, y)) return;
        map.at[key] = map.points.size();
        map.points.push_back({x, y, z});
        open.push_back(map.points.size() - 1);
    };
    for (const CoursePoint& s : starts) reach(s.x, s.y, s.z);
    while (!open.empty()) {
        const CoursePoint p = map.points[open.back()];
        open.pop_back();
        struct Step {
            float dx, dz;
            int way;
        };
        for (const Step step : {Step{4, 0, 1}, Step{-4, 0, 0}, Step{0, 4, 2}, Step{0, -4, 3}}) {
            CollisionBody body = RunnerAt(p, step.dx, 0, step.dz);
            for (int pass = 1; pass >= 0; --pass)
                for (int i = 0; i < stage.objectCount; ++i)
                    if (stage.objects[i].type == STAGE_AXIS_WALL) StageSet::TestAxisWall(body, stage.objects[i], pass);
            // A step that a wall shortens stops there; one a wall only
            // pushes aside (a runner straddling a wall across its way) goes
            // off the points.
            if (step.dx != 0 ? body.vx != step.dx : body.vz != step.dz) {
                if (step.way > 0) map.stops.push_back({{p.x + body.vx, p.y, p.z + body.vz}, step.way});
                continue;
            }
            if (body.vx != step.dx || body.vz != step.dz) continue;
            reach(p.x + step.dx, p.y, p.z + step.dz);
        }
    }
    return map;
}

// Each race section's picture shows its course as the runners meet it, by
// the game's own tables and collision (MapTheCourse), where the race draws
// the picture (a point shows at row y + z less the section's scenery
// offset): every point a runner reaches shows the ground, which is lighter
// than nearly all the rest; every wall that stops a runner shows in the
// walls' stripes just past where it stops it (running right, or in depth);
// every step of 32 in height of a slope shows a mark; and the goal line
// lies across exactly the depths where a runner crosses into the goal:
// every point past the goal next to one short of it shows the line, and
// every pixel of the line lies on ground past the goal next to ground short
// of it; a sign beside the line says "Goal".
TEST_F(DataSet, EachRaceSectionsPictureShowsItsCourseAsTheRunnersMeetIt) {
    hmtest::RunInChild([] {
        const hm::tools::CourseInk& ink = hm::tools::RaceCourseInk();
        const std::set<std::uint32_t> ground = {ink.lanes[0], ink.lanes[1], ink.step, ink.goal[0], ink.goal[1]};
        const auto line = [&](std::uint32_t p) { return p == ink.goal[0] || p == ink.goal[1]; };
        const auto wall = [&](std::uint32_t p) { return p == ink.walls[0] || p == ink.walls[1]; };
        for (int section = 0; section < RaceScene::kSections; ++section) {
            SCOPED_TRACE("section " + std::to_string(section + 1));
            const Asset* picture = nullptr;
            for (const Asset& a : Manifest())
                if (a.raceSection == section) picture = &a;
            ASSERT_NE(picture, nullptr);
            const text_test::Texels t = FilePixels(Load(*picture));
            ASSERT_GE(t.width, static_cast<UINT>(picture->width));
            const std::vector<BYTE> file =
                Load(Picture((section < 9 ? "race0" : "race") + std::to_string(section + 1) + ".stg"));
            StageData stage;
            ASSERT_TRUE(StageOpen().ParseStage(&stage, file.data(), file.size()));

            RaceScene scene;
            scene.section = static_cast<std::int16_t>(section);
            const float offset = scene.GetSceneryOffset(false);
            std::vector<CoursePoint> starts;
            D3DXVECTOR3 entry;
            float a, b, c, d;
            scene.GetSectionEntry(&entry, &a, &b, &c, &d);
            if (section == 0) entry = {-48, 0, 0}, c = 224, d = 344;
            for (float z = std::ceil(c / 4) * 4; z <= d; z += 4) starts.push_back({entry.x, entry.y, z});
            const CourseMap map = MapTheCourse(stage, starts, static_cast<float>(picture->width));
            ASSERT_GT(map.points.size(), 1000u);
            const auto row = [&](const CoursePoint& p) { return static_cast<int>(std::lround(p.y + p.z - offset)); };
            const auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < picture->width && y < picture->height; };
            const auto past = [&](const CoursePoint& p) {
                MotionState s{};
                s.inPlay = 1;
                s.x = p.x;
                s.y = p.y;
                s.z = p.z;
                return scene.CheckGoal(s);
            };

            // The ground (but under the goal's sign), and the rest.
            const hm::tools::CellRect sign = SignBox(t, picture->width, picture->height);
            const auto signed_ = [&](int x, int y) {
                return x >= sign.x && y >= sign.y && x < sign.x + sign.w && y < sign.y + sign.h;
            };
            int bare = 0, darkestGround = 2550;
            std::string firstBare;
            std::vector<bool> onCourse(static_cast<std::size_t>(picture->width) * picture->height);
            for (const CoursePoint& p : map.points) {
                const int x = static_cast<int>(p.x), y = row(p);
                if (!in(x, y)) continue;
                for (int dx = 0; dx < 4; ++dx)
                    for (int dy = -24; dy <= 24; ++dy)
                        if (in(x + dx, y + dy)) onCourse[static_cast<std::size_t>(y + dy) * picture->width + x + dx] = true;
                if (BehindALedge(stage, p, offset) || signed_(x, y)) continue;
                if (!ground.count(t.At(x, y)) && !bare++)
                    firstBare = std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + " showing " +
                                std::to_string(t.At(x, y));
                if (t.At(x, y) == ink.lanes[0] || t.At(x, y) == ink.lanes[1])
                    darkestGround = std::min(darkestGround, Lightness(t.At(x, y)));
            }
            EXPECT_EQ(bare, 0) << "points a runner reaches that show no ground, the first at " << firstBare;
            long rest = 0, lighter = 0;
            for (int y = 0; y < picture->height; ++y)
                for (int x = 0; x < picture->width; ++x) {
                    if (!onCourse[static_cast<std::size_t>(y) * picture->width + x] && !wall(t.At(x, y)) && !signed_(x, y)) {
                        ++rest;
                        lighter += Lightness(t.At(x, y)) >= darkestGround;
                    }
                }
            EXPECT_LT(20 * lighter, rest) << "of the rest as light as the ground";

            // The walls.
            int unseen = 0;
            std::string firstUnseen;
            for (const auto& [p, way] : map.stops) {
                // Just past the runner's side, or its front or back; a wall
                // in depth ending inside the runner's width shows beside it.
                const int x = static_cast<int>(std::lround(p.x)), y = row(p) + (way == 2 ? 2 : way == 3 ? -2 : 0);
                bool shown = !in(x + (way == 1 ? 12 : 0), y) || BehindALedge(stage, {p.x, p.y, p.z + static_cast<float>(y - row(p))}, offset);
                for (int dx = way == 1 ? 12 : -10; dx <= (way == 1 ? 12 : 10) && !shown; ++dx)
                    shown = in(x + dx, y) && wall(t.At(x + dx, y));
                if (!shown && !unseen++)
                    firstUnseen = std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + " way " +
                                  std::to_string(way);
            }
            EXPECT_EQ(unseen, 0) << "of " << map.stops.size() << " stops at walls not shown, the first at " << firstUnseen;

            // The steps of the slopes.
            for (int i = 0; i < stage.objectCount; ++i) {
                const StageObject& o = stage.objects[i];
                if (o.type != STAGE_QUAD_FLOOR) continue;
                const float x0 = std::max(o.x, 0.0f), x1 = std::min(o.payload.quad.c2.x, static_cast<float>(picture->width));
                const float z = (o.z + o.payload.quad.c2.z) / 2;
                int marks = 0;
                bool inMark = false;
                for (float x = x0; x < x1; ++x) {
                    const float y = o.y + (o.payload.quad.c2.y - o.y) * (x - o.x) / (o.payload.quad.c2.x - o.x);
                    const bool mark = in(static_cast<int>(x), row({x, y, z})) && t.At(static_cast<int>(x), row({x, y, z})) == ink.step;
                    marks += mark && !inMark;
                    inMark = mark;
                }
                const int rise = static_cast<int>(std::abs(o.payload.quad.c2.y - o.y));
                EXPECT_GE(marks, rise / 32 - 1) << "steps of a slope rising " << rise;
            }

            // The goal line: across the crossings, and only there.
            int crossings = 0, missed = 0;
            for (const CoursePoint& p : map.points) {
                if (!past(p)) continue;
                for (const auto& [dx, dz] : {std::pair{-4, 0}, std::pair{0, 4}}) {
                    const auto q = map.at.find({static_cast<int>(p.x) + dx, static_cast<int>(p.z) + dz});
                    if (q == map.at.end() || past(map.points[q->second])) continue;
                    ++crossings;
                    if (in(static_cast<int>(p.x), row(p)) && !line(t.At(static_cast<int>(p.x), row(p)))) ++missed;
                }
            }
            EXPECT_GT(crossings, 4);
            EXPECT_EQ(missed, 0) << "of " << crossings << " crossings into the goal without the line";
            int stray = 0, lineLeft = picture->width, lineTop = picture->height, lineRight = -1, lineBottom = -1;
            for (int y = 0; y < picture->height; ++y)
                for (int x = 0; x < picture->width; ++x) {
                    if (!line(t.At(x, y))) continue;
                    lineLeft = std::min(lineLeft, x), lineRight = std::max(lineRight, x);
                    lineTop = std::min(lineTop, y), lineBottom = std::max(lineBottom, y);
                    // The points around the pixel, within a runner's width
                    // (the ground reaches the walls a runner's side stops
                    // at): past the goal, one of them within the line's
                    // width of the ground short of it.
                    bool near = false, onPast = false;
                    for (int gx = x / 4 * 4 - 12; gx <= x / 4 * 4 + 12; gx += 4)
                        for (const CoursePoint& p : map.points) {
                            if (static_cast<int>(p.x) != gx || std::abs(row(p) - y) > 2) continue;
                            if (!past(p)) continue;
                            onPast = true;
                            for (int k = 4; k <= 12 && !near; k += 4)
                                for (const auto& [dx, dz] : {std::pair{-k, 0}, std::pair{0, k}}) {
                                    const auto q = map.at.find({gx + dx, static_cast<int>(p.z) + dz});
                                    near |= q != map.at.end() && !past(map.points[q->second]);
                                }
                        }
                    stray += !(onPast && near);
                }
            EXPECT_EQ(stray, 0) << "pixels of the goal line off the crossing into the goal";

            // The sign, by the line.
            ASSERT_GT(sign.w, 0) << "no sign";
            EXPECT_TRUE(ShowsText(t, sign, "Goal", false));
            EXPECT_TRUE(sign.x <= lineRight + 48 && sign.x + sign.w > lineLeft - 48 && sign.y <= lineBottom + 48 &&
                        sign.y + sign.h > lineTop - 48)
                << "the sign away from the line";
        }
    });
}

// A colour table changes only the team range of the character palette, to
// shades of its own team's colour; the key and the cell colours stay.
TEST_F(DataSet, ColourTablesRecolourOnlyTheTeamRange) {
    std::map<int, std::uint32_t> teamColours;
    for (const Asset& a : Manifest()) {
        if (a.kind != AssetKind::ColourTable) continue;
        SCOPED_TRACE(a.name);
        const std::vector<BYTE> table = Load(a);
        ASSERT_EQ(table.size(), 1024u);
        for (int i = 0; i < hm::tools::kTeamFirst; ++i)
            ASSERT_EQ(hm::tools::Get32(&table[4 * i]), hm::tools::CharacterPaletteEntry(i, -1)) << "entry " << i;
        const std::uint32_t brightest = hm::tools::Get32(&table[4 * 255]);
        EXPECT_NE(brightest, hm::tools::CharacterPaletteEntry(255, -1));
        auto [it, added] = teamColours.insert({a.team, brightest});
        EXPECT_EQ(it->second, brightest) << "one colour per team";
    }
    std::set<std::uint32_t> distinct;
    for (const auto& [team, colour] : teamColours) distinct.insert(colour);
    EXPECT_EQ(distinct.size(), teamColours.size());
}

struct Pcm {
    WAVEFORMATEX format{};
    std::vector<int> samples;  // first channel, centred on 0
};

Pcm ReadSound(const std::string& pack, const Asset& a) {
    Pcm pcm;
    DWORD offset = 0;
    const DWORD size = PackFile().Find(pack.c_str(), a.name.c_str(), offset);
    WaveFileReader reader;
    WaveChunk chunk;
    EXPECT_TRUE(reader.ReadFormat(pack.c_str(), pcm.format, chunk, size, offset));
    std::unique_ptr<BYTE[]> data;
    const DWORD length = reader.ReadData(pack.c_str(), data, pcm.format, 0, offset, 0, chunk, size);
    if (!data || pcm.format.nBlockAlign == 0) return pcm;
    for (DWORD at = 0; at + pcm.format.nBlockAlign <= length; at += pcm.format.nBlockAlign)
        pcm.samples.push_back(pcm.format.wBitsPerSample == 8
                                  ? (data[at] - 128) * 256
                                  : static_cast<std::int16_t>(data[at] | data[at + 1] << 8));
    return pcm;
}

// Frequency from the first and last rising zero crossings.
double MeasurePitch(const Pcm& pcm) {
    double first = -1, last = -1;
    int rises = 0;
    for (std::size_t i = 1; i < pcm.samples.size(); ++i)
        if (pcm.samples[i - 1] < 0 && pcm.samples[i] >= 0) {
            const double at = (i - 1) + static_cast<double>(-pcm.samples[i - 1]) /
                                            (pcm.samples[i] - pcm.samples[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++rises;
        }
    return rises < 2 ? 0 : (rises - 1) * pcm.format.nSamplesPerSec / (last - first);
}

TEST_F(DataSet, SoundsArePcmTonesOfDistinctPitch) {
    std::vector<std::pair<double, std::string>> pitches;
    for (const Asset& a : Manifest()) {
        if (a.kind != AssetKind::Sound && a.kind != AssetKind::Music) continue;
        SCOPED_TRACE(a.name);
        const Pcm pcm = ReadSound(PackPath(a), a);
        EXPECT_EQ(pcm.format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(pcm.format.nChannels, a.channels);
        EXPECT_EQ(pcm.format.nSamplesPerSec, a.rate);
        EXPECT_EQ(pcm.format.wBitsPerSample, a.bits);
        EXPECT_EQ(pcm.samples.size(), static_cast<std::size_t>(a.rate) * a.lengthMs / 1000);
        const double hz = MeasurePitch(pcm);
        EXPECT_NEAR(hz, a.hz, a.hz * 0.01);
        pitches.push_back({hz, a.name});
    }
    std::sort(pitches.begin(), pitches.end());
    for (std::size_t i = 1; i < pitches.size(); ++i)
        EXPECT_GT(pitches[i].first, pitches[i - 1].first * 1.015) << pitches[i - 1].second << " " << pitches[i].second;
}

// A tone cut in or off at its full level clicks: every sound rises from
// silence over its first 5 ms and falls back to it over its last, the music
// rises over its first 20 ms (its end runs on into its loop point). No
// sample stands above the straight fade from silence to the tone's peak.
TEST_F(DataSet, SoundsFadeInAndOutWithoutAClick) {
    for (const Asset& a : Manifest()) {
        if (a.kind != AssetKind::Sound && a.kind != AssetKind::Music) continue;
        SCOPED_TRACE(a.name);
        const Pcm pcm = ReadSound(PackPath(a), a);
        ASSERT_GT(pcm.samples.size(), static_cast<std::size_t>(a.rate) / 20);
        const bool music = a.kind == AssetKind::Music;
        const double fadeIn = a.rate / (music ? 50.0 : 200.0), fadeOut = music ? 0 : a.rate / 200.0;
        int peak = 0;
        for (int s : pcm.samples) peak = std::max(peak, std::abs(s));
        // The rounding of a sample: one step of 8 bits, a little of 16.
        const double slack = pcm.format.wBitsPerSample == 8 ? 256 : 0.01 * peak + 1;
        const std::size_t last = pcm.samples.size() - 1;
        int loud = 0;
        for (std::size_t i = 0; i <= last; ++i) {
            double fade = std::min(1.0, i / fadeIn);
            if (fadeOut > 0) fade = std::min(fade, (last - i) / fadeOut);
            if (std::abs(pcm.samples[i]) > peak * fade + slack && loud++ == 0)
                ADD_FAILURE() << "sample " << i << " of " << last + 1 << " at " << pcm.samples[i] << ", the fade "
                              << fade << " of " << peak;
        }
        EXPECT_EQ(loud, 0) << "samples above the fade";
    }
}

// The stream goes on at its loop start in bytes plus that number's remainder
// by ten; the music must reach past that point on a sample boundary and its
// end must run smoothly into it.
TEST_F(DataSet, MusicLoopsCleanlyAtTheScenesLoopPoint) {
    for (const auto& [name, ms] : kLoopStarts) {
        SCOPED_TRACE(name);
        auto it = std::find_if(Manifest().begin(), Manifest().end(),
                               [&wanted = name](const Asset& a) { return a.name == wanted; });
        ASSERT_NE(it, Manifest().end());
        const Pcm pcm = ReadSound(PackPath(*it), *it);
        ASSERT_GT(pcm.samples.size(), 2u);
        const DWORD start = static_cast<DWORD>(ms * 0.001 * pcm.format.nAvgBytesPerSec);
        const DWORD loopByte = start + start % 10;
        ASSERT_EQ(loopByte % pcm.format.nBlockAlign, 0u);
        const std::size_t loop = loopByte / pcm.format.nBlockAlign;
        ASSERT_LT(loop + 1, pcm.samples.size());
        int largestStep = 0;
        for (std::size_t i = loop + 1; i < pcm.samples.size(); ++i)
            largestStep = std::max(largestStep, std::abs(pcm.samples[i] - pcm.samples[i - 1]));
        EXPECT_LE(std::abs(pcm.samples[loop] - pcm.samples.back()), largestStep);
        EXPECT_GT(largestStep, 0);
        // A whole number of periods from the loop point to the end.
        Pcm looped = pcm;
        looped.samples.erase(looped.samples.begin(), looped.samples.begin() + static_cast<std::ptrdiff_t>(loop));
        const double periods = MeasurePitch(looped) * looped.samples.size() / pcm.format.nSamplesPerSec;
        EXPECT_NEAR(periods, std::round(periods), 0.02);
    }
}

// Every name of the folder, and the folder's own, in capitals, as data
// copied from Windows may come.
void UpperCaseNames(const std::filesystem::path& folder) {
    auto upper = [](std::string name) {
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    };
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    for (const auto& file : files) std::filesystem::rename(file, folder / upper(file.filename().string()));
    std::filesystem::rename(folder, folder.parent_path() / upper(folder.filename().string()));
}

// Every stage file reads back through the game's own reader into objects of
// the types, corners and payloads the manifest gave.
TEST_F(DataSet, StagesReadBackIntoTheirObjects) {
    for (const Asset& a : Manifest()) {
        if (a.kind != AssetKind::Stage) continue;
        SCOPED_TRACE(a.name);
        const std::vector<BYTE> file = Load(a);
        StageData stage;
        ASSERT_TRUE(StageOpen().ParseStage(&stage, file.data(), file.size()));
        ASSERT_EQ(stage.objectCount, static_cast<int>(a.records.size()));
        for (std::size_t i = 0; i < a.records.size(); ++i) {
            const hm::tools::Record& r = a.records[i];
            const StageObject& o = stage.objects[i];
            EXPECT_EQ(o.type, r.type);
            EXPECT_EQ(o.x, r.x);
            EXPECT_EQ(o.y, r.y);
            EXPECT_EQ(o.z, r.z);
            ASSERT_EQ(r.payload.size(), static_cast<std::size_t>(StagePayloadSize(r.type)));
            EXPECT_EQ(std::memcmp(o.payload.bytes, r.payload.data(), r.payload.size()), 0);
        }
    }
}

// Every race course file reads back through the game's own reader into
// zones of the types, corners and payloads the manifest gave.
TEST_F(DataSet, CoursesReadBackIntoTheirZones) {
    int courses = 0;
    for (const Asset& a : Manifest()) {
        if (a.kind != AssetKind::Course) continue;
        SCOPED_TRACE(a.name);
        ++courses;
        const std::vector<BYTE> file = Load(a);
        RaceCPUData course;
        ASSERT_TRUE(StageOpen().ParseRaceCPUData(&course, file.data(), file.size()));
        ASSERT_EQ(course.zoneCount, static_cast<int>(a.records.size()));
        for (std::size_t i = 0; i < a.records.size(); ++i) {
            const hm::tools::Record& r = a.records[i];
            const RaceCPUZone& z = course.zones[i];
            EXPECT_EQ(z.type, r.type);
            EXPECT_EQ(z.x, r.x);
            EXPECT_EQ(z.y, r.y);
            EXPECT_EQ(z.z, r.z);
            ASSERT_EQ(r.payload.size(), static_cast<std::size_t>(CoursePayloadSize(r.type)));
            if (!r.payload.empty()) {
                EXPECT_EQ(std::memcmp(z.payload, r.payload.data(), r.payload.size()), 0);
            }
        }
    }
    EXPECT_EQ(courses, 13);
}

// The game itself, run up to its title with the portrait cache filled, finds
// every asset it asks for: no pack, sound or texture failure is reported,
// also with every name of the data in capitals.
TEST(DataSetInGame, TitleAndPortraitsLoadWithoutAMessage) {
    for (bool capitals : {false, true}) hmtest::RunInChild([capitals] {
        SCOPED_TRACE(capitals ? "names in capitals" : "names as generated");
        std::string error;
        ASSERT_TRUE(hm::tools::GenerateDataSet("data", error)) << error;
        if (capitals) {
            UpperCaseNames(std::filesystem::current_path() / "data");
            ASSERT_TRUE(std::filesystem::exists("DATA/SE.VUK"));
        }
        bool closed = false;
        hmtest::GameScript script;
        script.onTurn = [&closed](int turn) {
            const CharaGraphicCache* cache = GetCharaGraphicCache();
            if (!closed && (turn > 5000 || (cache && cache->GetExtra(0)))) {
                platform::headless::PostWindowClose();
                closed = true;
            }
        };
        hmtest::RunGame(script);
        EXPECT_NE(GetCharaGraphicCache()->GetExtra(0), nullptr);
        for (int roster = 0; roster < 30; ++roster) EXPECT_NE(GetCharaGraphicCache()->GetPicture(roster), nullptr);
        EXPECT_TRUE(hmtest::BoxTexts().empty()) << hmtest::BoxTexts()[0];
    });
}

// Fifty seconds of a busy fight of four computer fighters, the fight music
// and every blow, step and special sounding over it, at the default volumes
// and at the loudest the options page allows: the mix never reaches full
// scale (a clipped sample is a crackle).
TEST(DataSetInGame, ABusyFightsMixNeverReachesFullScale) {
    for (const std::int16_t level : {8, 10}) hmtest::RunInChild([level] {
        SCOPED_TRACE("volume level " + std::to_string(level));
        titletest::StartTitle();
        GetGameInfo()->option.bgmVolume = level;
        GetGameInfo()->option.seVolume = level;
        fighttest::SetUpRosters({0, 1, 2, 3}, 0);
        hm::srand(7);
        GetEffectManager()->Clear();
        platform::headless::ClearMixedAudio();
        platform::headless::ClearPlayedSounds();
        {
            KakutouScene scene;
            for (int frame = 0; frame <= 50 * 1000 / 16; ++frame) ASSERT_EQ(titletest::Frame(scene), 0);
            scene.handOnStream = false;
        }
        EXPECT_GT(platform::headless::PlayedSounds().size(), 200u) << "not a busy fight";
        const std::vector<std::int16_t> mix = platform::headless::TakeMixedAudio();
        ASSERT_GE(mix.size(), 2u * 44100 * 49);
        const auto clipped =
            std::count_if(mix.begin(), mix.end(), [](std::int16_t s) { return s >= 32767 || s <= -32767; });
        EXPECT_EQ(clipped, 0);
    }, 120);
}

}  // namespace
