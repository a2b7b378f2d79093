// The placeholder data set, generated whole into a temporary folder and read
// back through the game's own pack reader, WAVE reader and texture loader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "foundation/pack_file.h"
#include "foundation/texture_loader.h"
#include "foundation/wave_reader.h"
#include "chara/race_cpu_data.h"
#include "match/effect_manager.h"
#include "match/kakutou_scene.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "platform/core/message_box.h"
#include "platform/sound/headless_audio.h"
#include "frontend/chara_graphic_cache.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/platform/text/test_device.h"
#include "tests/support/harness.h"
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
        folder_ = (std::filesystem::temp_directory_path() / ("hm_data_" + std::to_string(getpid()))).string();
        std::string error;
        ok_ = hm::tools::GenerateDataSet(folder_, error);
        if (!ok_) std::fprintf(stderr, "%s\n", error.c_str());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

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
// inside it, is found by its own colour (fillOf) and is opaque throughout,
// and that the area outside the cells is transparent when the picture has a
// colour key.
// The picture as the game's texture loader makes it, with its colour key.
text_test::Texels Decode(IDirect3DDevice9* device, const Asset& a, const std::vector<BYTE>& file) {
    IDirect3DTexture9* texture = nullptr;
    if (!::TexMemOpen(device, file.data(), static_cast<DWORD>(file.size()), &texture, a.colourKey, nullptr, 0, 0))
        return {};
    const text_test::Texels t = text_test::ReadTexture(texture);
    texture->Release();
    return t;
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
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
        const hm::tools::CellRect& c = a.cells[i];
        SCOPED_TRACE("cell " + std::to_string(i));
        ASSERT_TRUE(c.x >= 0 && c.y >= 0 && c.w > 0 && c.h > 0 && c.x + c.w <= a.width && c.y + c.h <= a.height);
        const std::uint32_t colour = fillOf(static_cast<int>(i));
        bool found = false, opaque = true;
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x) {
                found |= t.At(x, y) == colour;
                opaque &= (t.At(x, y) >> 24) == 0xFF;
                inCell[static_cast<std::size_t>(y) * a.width + x] = true;
            }
        EXPECT_TRUE(found || CoveredByOthers(a.cells, i));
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
// it stand out.
TEST_F(DataSet, StageSceneryIsCalm) {
    int scenery = 0;
    for (const Asset& a : Manifest()) {
        if (a.kind != AssetKind::Picture || a.pack != "sgra.vuk" || a.colourKey != 0xFF000000u) continue;
        SCOPED_TRACE(a.name);
        ++scenery;
        const text_test::Texels t = Decode(device, a, Load(a));
        int lightest = 0, darkest = 2550;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                lightest = std::max(lightest, Lightness(t.At(x, y)));
                darkest = std::min(darkest, Lightness(t.At(x, y)));
            }
        EXPECT_LE(lightest - darkest, 2550 / 4) << "of the 2550 from black to white";
    }
    EXPECT_EQ(scenery, 14);
}

// Character pictures are 256-colour pictures of the character palette, each
// cell in a palette colour of its own, with the team range in them.
TEST_F(DataSet, CharacterPicturesUseTheCharacterPalette) {
    using hm::tools::CharacterPaletteEntry;
    using hm::tools::kPaletteCellFirst;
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
            CheckPictureCells(device, a, file, [](int i) {
                return CharacterPaletteEntry(kPaletteCellFirst + i % (kTeamFirst - kPaletteCellFirst), -1);
            });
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
// there differ from one character to the next.
TEST_F(DataSet, CharacterPicturesCarryTheCharactersName) {
    std::map<std::string, std::set<std::vector<bool>>> seen;  // character: the name's pixels
    for (const Asset& a : Manifest()) {
        if (a.kind != AssetKind::PalettedPicture) continue;
        SCOPED_TRACE(a.name);
        ASSERT_FALSE(a.character.empty());
        const std::vector<BYTE> file = Load(a);
        ASSERT_GE(file.size(), 54u);
        const int stride = (a.width + 3) / 4 * 4;
        const BYTE* pixels = &file[hm::tools::Get32(&file[10])];
        const hm::tools::CellRect& c = a.cells[1];  // a whole cell of the usual size
        std::vector<bool> light;
        int count = 0;
        for (int y = c.y; y < c.y + c.h / 2 - 3; ++y)  // above the facing arrow
            for (int x = c.x; x < c.x + c.w; ++x) {
                light.push_back(pixels[static_cast<std::size_t>(a.height - 1 - y) * stride + x] == 2);
                count += light.back();
            }
        EXPECT_GE(count, 10 * static_cast<int>(a.character.size()));
        seen[a.character].insert(light);
    }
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
