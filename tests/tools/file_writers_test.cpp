// The file writers that fixtures are made with, read back by the game's own
// readers: packs, BMP pictures of every depth and row order, recoloured
// character pictures, WAVE files with odd chunk layouts, stage and course
// records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "foundation/pack_file.h"
#include "foundation/texture_loader.h"
#include "foundation/wave_reader.h"
#include "platform/d3d/d3dx9.h"
#include "tests/platform/text/test_device.h"
#include "tests/support/harness.h"
#include "tests/support/only_these_fonts.h"
#include "tools/lib/assets.h"
#include "tools/lib/lettering.h"
#include "tools/lib/manifest.h"

namespace {

using namespace hm::tools;

// Each test writes its fixtures in memory, or through Pack into one temporary file, and hands them
// to the game's readers or to Direct3D on the device the base class supplies. path_ holds the name
// of the last pack written, so that TearDown can remove it.
class FileWriters : public text_test::DeviceTest {
protected:
    void TearDown() override {
        // Tests that never call Pack leave path_ empty; remove then finds no file and just returns
        // false.
        std::filesystem::remove(path_);
        DeviceTest::TearDown();
    }

    // Writes a pack of the items to a temporary file and returns its path.
    const char* Pack(const std::vector<PackItem>& items) {
        // The process id keeps test programs running side by side apart. Within one test the name
        // stays the same, so a second Pack replaces the first file.
        path_ = (std::filesystem::temp_directory_path() / ("hm_writers_" + std::to_string(getpid()) + ".vuk"))
                    .string();
        EXPECT_TRUE(WriteFile(path_, MakePack(items)));
        // The pointer belongs to path_ and is good only until the next Pack call or the end of the
        // test.
        return path_.c_str();
    }

    // Width and height 0 take the size from the file, which D3DX rounds up to powers of two; a key
    // of 0 turns colour keying off.
    text_test::Texels Decode(const Bytes& file, std::uint32_t key) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 0, 0, 1, 0,
                                                      D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_FILTER_NONE, key, nullptr, nullptr, &texture),
                  D3D_OK);
        text_test::Texels t = text_test::ReadTexture(texture);
        // EXPECT_EQ does not stop the function, so after a failed creation the pointer can still
        // be null here.
        if (texture) texture->Release();
        return t;
    }

    std::string path_;
};

TEST_F(FileWriters, PackEntriesAreFoundByExactNameIncludingEmptyAndLongest) {
    const std::string longest(63, 'n');
    const char* pack = Pack({{"a.bmp", {1, 2, 3}}, {"empty", {}}, {longest, {9}}, {"A.bmp", {7}}});
    std::vector<PackListing> list;
    Bytes bytes;
    ASSERT_TRUE(ReadFile(pack, bytes));
    ASSERT_TRUE(ListPack(bytes, list));
    ASSERT_EQ(list.size(), 4u);
    // Two bytes come first, then 72 bytes an entry: 2 + 4 * 72 = 290. The data follows in entry
    // order, at 290, 293, 293 and 294.
    EXPECT_EQ(list[0].offset, 2u + 4 * 72);
    EXPECT_EQ(list[1].offset, list[0].offset + 3);
    // The empty entry takes no room, so its successor starts at the same offset.
    EXPECT_EQ(list[2].offset, list[1].offset);

    std::unique_ptr<BYTE[]> data;
    // Load gives the entry's size. The names "a.bmp" and "A.bmp" differ only in case, and their
    // sizes, 3 and 1, tell which one was found.
    ASSERT_EQ(PackFile().Load(pack, "a.bmp", data), 3u);
    EXPECT_EQ(data[2], 3);
    ASSERT_EQ(PackFile().Load(pack, longest.c_str(), data), 1u);
    EXPECT_EQ(data[0], 9);
    ASSERT_EQ(PackFile().Load(pack, "A.bmp", data), 1u);
    EXPECT_EQ(data[0], 7);

    // A longer name is cut to the 63 bytes the game reads.
    ASSERT_TRUE(ListPack(MakePack({{longest + "xyz", {5}}}), list));
    // The list still held four entries from above, so a size of 1 also shows that ListPack does
    // not append to old contents.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, longest);
}

// A 5 x 3 picture (rows padded to four bytes) of distinct colours decodes to
// the same texels at every depth and in both row orders.
TEST_F(FileWriters, BmpOfEveryDepthAndRowOrderDecodesAlike) {
    struct Case {
        int bits;
        bool topDown;
    };
    const Case cases[] = {{1, false}, {1, true}, {4, false}, {4, true}, {8, false},
                          {8, true},  {24, false}, {24, true}, {32, false}, {32, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + (c.topDown ? " top-down" : " bottom-up"));
        Bmp bmp(5, 3, c.bits);
        bmp.topDown = c.topDown;
        std::vector<std::uint32_t> expected;
        // One bit can index only two colours. Elsewhere 15 colours give each of the 5 * 3 pixels
        // its own, so a swapped row or a shifted column shows.
        const int colours = c.bits == 1 ? 2 : 15;
        for (int i = 0; i < colours; ++i) bmp.palette.push_back(0xFF000000u | CellColour(i));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const int i = (y * 5 + x) % colours;
                // Up to 8 bits a pixel holds its palette index, above that the colour itself. At x
                // 1, y 2 the cell is 11, which is colour 11, or colour 1 with two colours.
                bmp.At(x, y) = c.bits <= 8 ? static_cast<std::uint32_t>(i) : CellColour(i);
                expected.push_back(0xFF000000u | CellColour(i));
            }
        const text_test::Texels t = Decode(MakeBmp(bmp), 0);
        // The texture may be larger than the picture (8 x 4 after rounding up), so only a lower
        // bound holds, and only the picture's own texels are compared.
        ASSERT_GE(t.width, 5u);
        ASSERT_GE(t.height, 3u);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(t.At(x, y), expected[y * 5 + x]) << x << "," << y;
    }
}

// A colour table put into a character picture's palette by the game's loader
// changes only the team range; the key stays transparent.
TEST_F(FileWriters, ColourTablesRecolourOnlyTheTeamRange) {
    const Asset picture = PalettedAsset("image.vuk", "x.bmp", 48, 40, {{2, 2, 20, 30}, {24, 2, 20, 30}});
    const Bytes bmp = MakeAsset(picture);
    ASSERT_EQ(Get16(&bmp[kBmpBitCountOffset]), 8);
    // The pixels start right after 256 palette entries of four bytes.
    ASSERT_EQ(Get32(&bmp[10]), kBmpPaletteOffset + 1024);

    IDirect3DTexture9* texture = nullptr;
    // All four teams load into this one texture, so each load has to replace the colours of the
    // one before.
    ASSERT_EQ(D3DXCreateTexture(device, 64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    for (int team = 0; team < 4; ++team) {
        SCOPED_TRACE("team " + std::to_string(team));
        const Bytes table = MakeAsset(ColourTableAsset("color.vuk", "x_color00", team));
        ASSERT_EQ(table.size(), 1024u);
        // The file's colours (blue, green, red, alpha) in the renderer's palette form.
        PALETTEENTRY palette[256];
        for (int i = 0; i < 256; ++i)
            palette[i] = {table[4 * i + 2], table[4 * i + 1], table[4 * i], table[4 * i + 3]};
        // A fresh copy for each team: whatever a load writes into the buffer cannot reach the next
        // round.
        Bytes file = bmp;
        ASSERT_TRUE(::LoadTexSurfaceMem(device, file.data(), static_cast<DWORD>(file.size()), texture, 0xFFFF00FF,
                                        palette, 0));
        const text_test::Texels t = text_test::ReadTexture(texture);
        // The corner lies outside both cells and holds the key colour, which has to come out as
        // transparent black.
        EXPECT_EQ(t.At(0, 0), 0u);
        for (int cell = 0; cell < 2; ++cell) {
            const int x = 2 + 24 * cell;
            // Twenty rows down, a cell has its own colour, which no table may change; two rows
            // down it has a team colour. The samples fall at x 12 and 36.
            EXPECT_EQ(t.At(x + 10, 2 + 20), CharacterPaletteEntry(kPaletteCellFirst + cell, -1));
            EXPECT_EQ(t.At(x + 10, 2 + 2), CharacterPaletteEntry(kTeamFirst + cell, team));
            // Without this, a table equal to the picture's own palette would let the line above
            // pass with nothing recoloured.
            EXPECT_NE(t.At(x + 10, 2 + 2), CharacterPaletteEntry(kTeamFirst + cell, -1));
        }
    }
    texture->Release();
}

TEST_F(FileWriters, WaveChunkLayoutsAsTheReaderTakesThem) {
    struct Case {
        const char* what;
        std::vector<hm::tools::WaveChunk> before, between;
        std::uint32_t fmtExtra;
        bool hasData;
        // Whether ReadData is expected to give samples; a refused file gives 0.
        bool loads;
    };
    const Case cases[] = {
        {"plain", {}, {}, 0, true, true},
        {"list chunk between", {}, {{"LIST", Bytes(10, 'x')}}, 0, true, true},
        {"odd chunk without pad", {}, {{"junk", Bytes(3, 1)}, {"fact", Bytes(4, 0)}}, 0, true, true},
        {"format with cbSize", {}, {}, 2, true, true},
        {"chunk before the format", {{"LIST", Bytes(4, 0)}}, {}, 0, true, false},
        {"no data chunk", {}, {{"LIST", Bytes(4, 0)}}, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wave wave;
        wave.channels = 2;
        wave.sampleRate = 11025;
        wave.bitsPerSample = 8;
        wave.before = c.before;
        wave.between = c.between;
        wave.fmtExtra = c.fmtExtra;
        wave.hasData = c.hasData;
        // The tone is made to the format set above, so this has to come after it: 100 frames of
        // two 8-bit channels are 200 bytes.
        wave.data = SynthTone(wave, 440, 100, 0.5);
        ASSERT_EQ(wave.data.size(), 200u);
        const Bytes file = MakeWave(wave);
        EXPECT_EQ(Get32(&file[4]), file.size() - 8) << "RIFF's size: the rest of the file";
        // The five bytes ahead put the wave at 2 + 2 * 72 + 5 = 151, so a reader that took
        // positions from the start of the pack would fail.
        const char* pack = Pack({{"pad", Bytes(5, 0)}, {"s.wav", file}});

        DWORD offset = 0;
        const DWORD size = PackFile().Find(pack, "s.wav", offset);
        WaveFileReader reader;
        ::WaveChunk chunk;
        WAVEFORMATEX format{};
        std::unique_ptr<BYTE[]> data;
        const DWORD read = reader.ReadData(pack, data, format, 0, offset, 0, chunk, size);
        if (!c.loads) {
            EXPECT_EQ(read, 0u);
            continue;
        }
        ASSERT_TRUE(reader.ReadFormat(pack, format, chunk, size, offset));
        EXPECT_EQ(format.nChannels, 2);
        EXPECT_EQ(format.nSamplesPerSec, 11025u);
        // 11025 frames a second of 2 bytes each.
        EXPECT_EQ(format.nAvgBytesPerSec, 22050u);
        EXPECT_EQ(format.nBlockAlign, 2);
        // This has to stop the test on a short read, since the comparison below reads 200 bytes.
        ASSERT_EQ(read, 200u);
        EXPECT_EQ(std::memcmp(data.get(), wave.data.data(), 200), 0);
    }
}

// An 8-bit tone's samples are rounded to the nearest level: eight frames a
// turn, from the top of the turn down.
TEST(Tones, EightBitSamplesAreRoundedToTheNearestLevel) {
    Wave format;
    format.bitsPerSample = 8;
    format.sampleRate = 8;
    const Bytes tone = SynthTone(format, 1, 8, 1.0);
    // The levels are 128 + 127 * sine. At an eighth of a turn that is 217.8, which rounds to 218
    // where cutting off would give 217; the lowest level is 1, not 0.
    EXPECT_EQ(tone, (Bytes{128, 218, 255, 218, 128, 38, 1, 38}));
}

TEST_F(FileWriters, RecordFilesCountInFourDigitsAndCarryTheirPayloads) {
    const Corner c{1.5f, -2, 3};
    struct Case {
        Record record;
        std::size_t payload;
    };
    // The first six stand in the order of stage types 1 to 6, because the StagePayloadSize check
    // below finds type n at index n - 1.
    const Case cases[] = {
        {StagePicture(0, 1), 4},         {StageBox(2, c, 9, 9), 8},      {StageTriangle(3, c, c, c), 24},
        {StageAxisWall(c, 9, -5, 1), 12}, {StageQuad(5, c, c, c, c), 36}, {StageBare(6, c), 0},
        {CourseTarget(c, 9, 9, 5, 50, 1, 0), 16}, {CourseSection(c, 9, 9, 2, 1), 12}, {CourseJump(c, 9, 9, 5, 0, 1), 16},
        {CourseUnread4(c, 9, 9, 0, 0), 12}, {CourseNoDash(c, 9, 9), 8}, {CourseNoAttack(c, 9, 9), 8},
        {CourseBare(7, c), 0},
    };
    std::vector<Record> records;
    // Four bytes for the count, then 20 bytes and the payload for each record: 4 + 13 * 20 + 156 =
    // 420.
    std::size_t expectedSize = 4;
    for (const Case& k : cases) {
        EXPECT_EQ(k.record.payload.size(), k.payload) << "type " << k.record.type;
        records.push_back(k.record);
        expectedSize += 20 + k.payload;
    }
    for (int type = 1; type <= 6; ++type) EXPECT_EQ(StagePayloadSize(type), cases[type - 1].payload);

    const Bytes file = MakeRecordFile(records);
    ASSERT_EQ(file.size(), expectedSize);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "0013");
    EXPECT_EQ(Get32(&file[4]), 1u);
    EXPECT_EQ(Get16(&file[4 + 20 + 2]), 1u);  // the picture layer's cell
    // The first record takes 20 bytes and a payload of 4. Within a record the type comes first,
    // and the corner's x follows at byte 4.
    const std::size_t box = 4 + 24;           // the second record
    float x;
    std::memcpy(&x, &file[box + 4], 4);
    EXPECT_EQ(Get32(&file[box]), 2u);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(Get32(&file[box + 16]), 0u);

    const Bytes odd = MakeRecordFile({}, " -1");
    // A count given as text is filled up with a space to four characters, and with no records
    // nothing follows it.
    EXPECT_EQ(std::string(odd.begin(), odd.end()), " -1 ");
    // All four digits count.
    for (const std::size_t count : {999u, 1000u, 9999u}) {
        const Bytes many = MakeRecordFile(std::vector<Record>(count, StageBare(6, c)));
        // Adding 10000 and dropping the first digit keeps leading zeros: 999 becomes 10999, then
        // "0999".
        EXPECT_EQ(std::string(many.begin(), many.begin() + 4), std::to_string(10000 + count).substr(1));
    }
}

// The pictures' letters keep their shapes: every row of an upright stroke
// holds its ink in the same columns, at each height the captions use.
TEST(Lettering, AnUprightStrokeStaysUpright) {
    Lettering letters;
    std::string error;
    ASSERT_TRUE(letters.Ready(error)) << error;
    for (int height : {12, 16, 21}) {
        for (const char* text : {"l", "|", "I"}) {
            SCOPED_TRACE(std::to_string(height) + " " + text);
            const TextMask mask = letters.Render(text, height);
            std::string first, rows;
            int inked = 0;
            for (int y = 0; y < mask.height; ++y) {
                std::string row;
                // Even the faintest ink counts, so a soft edge that wanders from row to row is
                // caught too.
                for (int x = 0; x < mask.width; ++x) row += mask.At(x, y) > 0 ? '#' : '.';
                if (row.find('#') == std::string::npos) continue;
                ++inked;
                if (first.empty()) first = row;
                // Rows that differ from the first inked one are collected with their numbers, so a
                // failure shows the shape.
                if (row != first) rows += std::to_string(y) + ": " + row + " ";
            }
            // An empty mask would have no differing rows and pass the next check; at height 21 at
            // least 11 rows must hold ink.
            EXPECT_GT(inked, height / 2);
            EXPECT_EQ(rows, "") << "first row " << first;
        }
    }
}

// The pictures' letters come from the fonts the game's texts do: without the
// gothic family, from the Japanese font standing in, and a letter it lacks
// (Droid Sans Fallback has no Latin letters) from the next font that has it.
TEST(Lettering, ALetterTheStandInFontLacksComesFromAnotherFont) {
    const std::string droid = texttest::InstalledFile("Droid Sans Fallback");
    const std::string latin = texttest::InstalledFile("DejaVu Sans");
    if (droid.empty() || latin.empty()) GTEST_SKIP() << "fonts-droid-fallback and fonts-dejavu-core are needed";
    hmtest::RunInChild([&] {
        texttest::OnlyTheseFonts fonts({droid, latin});
        // The choice of fonts is made before the lettering is set up, and inside the child, so
        // other tests keep theirs.
        fonts.Use();
        Lettering letters;
        std::string error;
        ASSERT_TRUE(letters.Ready(error)) << error;
        const std::string text = "Start";
        const TextMask mask = letters.Render(text, 16);
        for (std::size_t i = 0; i < text.size(); ++i) {
            SCOPED_TRACE(text.substr(i, 1));
            // A letter's columns run from the width of the text before it to the width including
            // it: for "a", from "St" to "Sta".
            const int from = letters.Width(text.substr(0, i), 16);
            const int to = letters.Width(text.substr(0, i + 1), 16);
            ASSERT_GT(to, from);
            int ink = 0;
            // Only strong ink counts here, so a letter left blank or barely tinted fails.
            for (int y = 0; y < mask.height; ++y)
                for (int x = from; x < to; ++x) ink += mask.At(x, y) > 128 ? 1 : 0;
            EXPECT_GT(ink, 4);
        }
    });
}

}  // namespace
