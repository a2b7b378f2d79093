// Sprite sheets and the texture loaders ::TexMemOpen and ::LoadTexSurfaceMem.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "foundation/pack_file.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"
#include "foundation/texture_loader.h"
#include "tests/foundation/wave_fixtures_test.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

using d3d_test::BmpBytes;
using d3d_test::BmpRows;
using d3d_test::MakeBmp;
using d3d_test::ReadLevel;

// Runs the loaders on a fresh device with the shared renderer from GetSpriteRenderer, which the
// tests also use to create their textures, so it is set up on that device before each test. The
// tests feed the loaders pictures built in memory, then read back three things: the texels, the
// message boxes and the time slept between tries.
class SpriteSheetTest : public d3d_test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The record is kept outside the fixture, so waits from an earlier test would otherwise be
        // added to the totals checked here.
        platform::headless::ResetSleepRecord();
        ASSERT_TRUE(GetSpriteRenderer()->InitRenderState(device));
    }
    // The texts in the order the boxes were shown, so one comparison checks how many there were,
    // what they said and their order.
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (auto& b : platform::headless::MessageBoxes()) out.push_back(b.text);
        return out;
    }
};

// A 3 x 2 picture with a four-colour palette: index 0 black.
const std::vector<std::uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
// Row by row from the top: 0, 1, 2 above 3, 2, 1. The texel checks below rely on this, whatever
// order the file keeps its rows in.
const std::vector<std::uint32_t> kIndices = {0, 1, 2, 3, 2, 1};

// The 3 x 2 picture ends up in a 4 x 2 texture, and QuerySize reports the texture's size, not the
// picture's. The added column must come out transparent.
TEST_F(SpriteSheetTest, TexMemOpenMakesAPowerOfTwoTextureThatQuerySizeReads) {
    auto file = MakeBmp(8, 3, 2, kIndices, kPalette);
    SpriteSheet sheet;
    // Makes room for the cells 0 and 1; SetRect below must refuse 2 and -1 without touching a
    // cell.
    ASSERT_TRUE(sheet.AllocRects(2));
    ASSERT_TRUE(TexMemOpen(device, file.data(), static_cast<DWORD>(file.size()), &sheet.texture, 0xFF000000, nullptr,
                           0, 0));
    ASSERT_TRUE(sheet.QuerySize());
    EXPECT_EQ(sheet.width, 4);
    EXPECT_EQ(sheet.height, 2);
    auto texels = ReadLevel(sheet.texture);
    EXPECT_EQ(texels[0], 0u) << "black is the colour key";
    EXPECT_EQ(texels[1], 0xFFFF0000u);
    // The start of the second row: rows in the array are as long as the texture is wide, 4.
    EXPECT_EQ(texels[4 + 0], 0xFF0000FFu);
    EXPECT_EQ(texels[3], 0u);
    EXPECT_TRUE(sheet.SetRect(1, 2, 3, 4, 1));
    EXPECT_EQ(sheet.cells[1].h, 4.0f);
    EXPECT_FALSE(sheet.SetRect(9, 9, 9, 9, 2)) << "index equal to the count";
    EXPECT_FALSE(sheet.SetRect(9, 9, 9, 9, -1));
    // Still the value from the accepted call.
    EXPECT_EQ(sheet.cells[1].x, 1.0f);
    // Must leave the sheet empty as well as free the texture: a cell count of 0 makes SetRect
    // refuse even index 0.
    sheet.Release();
    EXPECT_EQ(sheet.texture, nullptr);
    EXPECT_EQ(sheet.cellCount, 0);
    EXPECT_FALSE(sheet.SetRect(0, 0, 1, 1, 0));
    EXPECT_TRUE(Boxes().empty());
}

// TexMemOpen waits and tries again while the error is one of lacking memory, since that may pass,
// and gives up at once on data it cannot read, since that will not change.
TEST_F(SpriteSheetTest, TexMemOpenRetriesOnlyWhatCanPass) {
    auto file = MakeBmp(24, 2, 2, {1, 2, 3, 4});
    IDirect3DTexture9* texture = nullptr;
    // Out of memory three times, then it works: three waits of 5 ms.
    platform::faults::Arm("D3DXCreateTextureFromFileInMemoryEx", E_OUTOFMEMORY, 3);
    EXPECT_TRUE(TexMemOpen(device, file.data(), static_cast<DWORD>(file.size()), &texture, 0, nullptr, 0, 0));
    EXPECT_EQ(platform::headless::TotalSleptMs(), 15u);
    ASSERT_NE(texture, nullptr);
    texture->Release();
    texture = nullptr;

    // Data that is no picture fails at once, with the message.
    platform::faults::ClearAll();
    platform::headless::ResetSleepRecord();
    // Bytes that form no picture, so the failure comes from the data and not from an armed fault.
    std::vector<std::uint8_t> junk(100, 0x5A);
    EXPECT_FALSE(TexMemOpen(device, junk.data(), static_cast<DWORD>(junk.size()), &texture, 0, nullptr, 0, 0));
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(platform::faults::CallCount("D3DXCreateTextureFromFileInMemoryEx"), 1);
    EXPECT_EQ(platform::headless::TotalSleptMs(), 0u);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"テクスチャ読み込み失敗(メモリ）::TexMemOpen"});

    // Memory that never comes back: 10000 tries, then the message.
    platform::headless::ClearMessageBoxes();
    // Without a count the fault stays armed, so every try fails.
    platform::faults::Arm("D3DXCreateTextureFromFileInMemoryEx", D3DERR_OUTOFVIDEOMEMORY);
    // Ties this buffer to an entry of a pack, which lets the refusal below name the picture
    // although the file was made in memory.
    platform::NameEntryBytes(file.data(), file.size(), "title.bmp", "data\\image.vuk");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TexMemOpen(device, file.data(), static_cast<DWORD>(file.size()), &texture, 0, nullptr, 0, 0));
    // The reason comes first, then the text of the box, which is written to standard error as
    // well.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Harumonaria: the picture \"title.bmp\" of data\\image.vuk is refused: out of memory, 10000 times.\n"
              "ERROR!: テクスチャ読み込み失敗(メモリ）::TexMemOpen\n");
    // The 1 is the junk picture: the counts were not cleared in between.
    EXPECT_EQ(platform::faults::CallCount("D3DXCreateTextureFromFileInMemoryEx"), 1 + 10000);
    // 10000 times 5 ms, so the last failed try is followed by a wait too. The time is only
    // recorded by the headless platform's sleep record.
    EXPECT_EQ(platform::headless::TotalSleptMs(), 50000u);
    EXPECT_EQ(Boxes().size(), 1u);
}

// The picture loader thread opens textures while the main thread sets the
// render state again, as it does after Alt+Enter or a device reset.
TEST_F(SpriteSheetTest, ThreadedTexMemOpenWhileTheRenderStateIsSetAgain) {
    auto file = MakeBmp(8, 3, 2, kIndices, kPalette);
    // The loader thread only counts its successes; the check is made on the main thread once the
    // loader has finished.
    std::atomic<int> opened{0};
    std::thread loader([&] {
        for (int i = 0; i < 200; ++i) {
            IDirect3DTexture9* texture = nullptr;
            if (TexMemOpen(device, file.data(), static_cast<DWORD>(file.size()), &texture, 0xFF000000, nullptr, 0,
                           0)) {
                ++opened;
                texture->Release();
            }
        }
    });
    // EXPECT_TRUE and not ASSERT_TRUE: an assertion would return from the test with the thread
    // still running, and destroying a std::thread that has not been joined ends the program.
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(GetSpriteRenderer()->InitRenderState(device));
    // Has to come before the test's end, as the thread uses file and opened by reference.
    loader.join();
    EXPECT_EQ(opened.load(), 200);
    EXPECT_TRUE(Boxes().empty());
}

// LoadTexSurfaceMem fills a texture that exists already, here 8 x 4 for a picture of 3 x 2. The
// colours come from the table instead of the file, and what lies outside the picture must be
// transparent.
TEST_F(SpriteSheetTest, LoadTexSurfaceMemReplacesThePaletteAndKeepsTheRestTransparent) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_TRUE(GetSpriteRenderer()->CreateTexture(device, 8, 4, &texture, 0));
    // Kept for the checks at the end: the loader writes into this buffer. Its palette starts at
    // byte 54, after a file header of 14 bytes and an info header of 40, and entry 1 is the four
    // bytes from 54 + 4.
    auto file = MakeBmp(8, 3, 2, kIndices, kPalette);
    PALETTEENTRY table[256] = {};
    table[0] = {0, 0, 0, 255};
    table[1] = {0x11, 0x22, 0x33, 0x80};  // red, green, blue, alpha
    table[2] = {0x44, 0x55, 0x66, 0xFF};
    table[3] = {0, 0, 0, 0};  // becomes black: the colour key
    ASSERT_TRUE(LoadTexSurfaceMem(device, file.data(), static_cast<DWORD>(file.size()), texture, 0xFF000000, table, 0));
    auto texels = ReadLevel(texture);
    EXPECT_EQ(texels[0], 0u);
    // The table's alpha of 0x80 does not reach the texture: a colour other than the key comes out
    // opaque.
    EXPECT_EQ(texels[1], 0xFF112233u);
    EXPECT_EQ(texels[2], 0xFF445566u);
    // Index 3 starts the second row. Its colour was blue in the file, and it is transparent only
    // because the table made it black.
    EXPECT_EQ(texels[8 + 0], 0u);
    // Right of the picture in the first row; the next check is the last texel of the texture.
    EXPECT_EQ(texels[7], 0u);
    EXPECT_EQ(texels[3 * 8 + 7], 0u);
    // The caller's buffer now holds the table's colours (blue, green, red, alpha).
    EXPECT_EQ(file[54 + 4], 0x33);
    EXPECT_EQ(file[54 + 5], 0x22);
    EXPECT_EQ(file[54 + 6], 0x11);
    EXPECT_EQ(file[54 + 7], 0x80);
    EXPECT_TRUE(Boxes().empty());
    texture->Release();
}

// The table has 256 entries, the file just 2. Writing the whole table would run over the pixel
// rows that follow the palette, so these are compared before and after.
TEST_F(SpriteSheetTest, LoadTexSurfaceMemWritesOnlyThePaletteTheFileHas) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_TRUE(GetSpriteRenderer()->CreateTexture(device, 4, 2, &texture, 0));
    // Two palette entries, the pixel rows right behind them.
    auto file = MakeBmp(8, 3, 2, {0, 1, 1, 1, 0, 0}, {0x102030, 0x405060}, false, 2);
    // Copied before the call, because the loader changes the buffer it is given. 8 is the size of
    // the two palette entries.
    const std::vector<std::uint8_t> pixelRows(file.begin() + 54 + 8, file.end());
    PALETTEENTRY table[256];
    // Every entry is filled, so writing even one too many would show in the rows.
    for (auto& e : table) e = {0xAA, 0xBB, 0xCC, 0xFF};
    ASSERT_TRUE(LoadTexSurfaceMem(device, file.data(), static_cast<DWORD>(file.size()), texture, 0, table, 0));
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 54 + 8, file.end()), pixelRows);
    // The colour key is 0 here, so no colour is made transparent.
    EXPECT_EQ(ReadLevel(texture)[1], 0xFFAABBCCu);
    texture->Release();
}

// The colour table takes the place of the palette whatever the picture's
// form: the indices of RLE8 data (also coded over the padded width, as
// ImageMagick writes 256-colour pictures), of a later header, or of the core
// header's three-byte entries.
TEST_F(SpriteSheetTest, LoadTexSurfaceMemTakesTheColourTableInEveryPaletteForm) {
    // Top row 0, 1, 2; bottom row 3, 2, 1.
    const std::vector<std::uint8_t> rle = {0, 3, 3, 2, 1, 0, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1};
    // The files' own palettes are a single grey, so a texel that was not taken from the table
    // shows at once.
    const std::vector<std::uint32_t> grey(256, 0x808080);
    // The first number is the size of the header, which decides where the palette starts and how
    // long its entries are. All four files hold the same indices and must give the same texels.
    const struct {
        const char* name;
        BmpBytes bmp;
    } cases[] = {
        {"RLE8", BmpBytes{40, 3, 2, 8, 1, {}, grey, 0, rle}},
        {"RLE8 over the padded width",
         BmpBytes{124, 3, 2, 8, 1, {}, grey, 256, d3d_test::Rle8OverPaddedRows(3, {0, 1, 2, 3, 2, 1})}},
        {"V5", BmpBytes{124, 3, 2, 8, 0, {}, grey, 0, BmpRows(8, 3, {0, 1, 2, 3, 2, 1})}},
        {"core header", BmpBytes{12, 3, 2, 8, 0, {}, grey, 0, BmpRows(8, 3, {0, 1, 2, 3, 2, 1})}},
    };
    // Entry 0 stays black and is therefore the colour key; it makes the first texel transparent.
    PALETTEENTRY table[256] = {};
    table[1] = {0x11, 0x22, 0x33, 0x80};  // red, green, blue, alpha
    table[2] = {0x44, 0x55, 0x66, 0xFF};
    table[3] = {0x77, 0x88, 0x99, 0xFF};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_TRUE(GetSpriteRenderer()->CreateTexture(device, 4, 2, &texture, 0));
        // Built anew for each case, since the loader writes to the buffer.
        auto file = c.bmp.Build();
        ASSERT_TRUE(
            LoadTexSurfaceMem(device, file.data(), static_cast<DWORD>(file.size()), texture, 0xFF000000, table, 0));
        // Each row ends with a 0 for the fourth column, which the picture does not cover.
        EXPECT_EQ(ReadLevel(texture), (std::vector<std::uint32_t>{0, 0xFF112233, 0xFF445566, 0,  //
                                                                  0xFF778899, 0xFF445566, 0xFF112233, 0}));
        texture->Release();
    }
    EXPECT_TRUE(Boxes().empty());
}

// A refusal must show one box that fits the step that failed, and leave the texture exactly as it
// was.
TEST_F(SpriteSheetTest, LoadTexSurfaceMemRefusals) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_TRUE(GetSpriteRenderer()->CreateTexture(device, 4, 2, &texture, 0));
    D3DLOCKED_RECT locked{};
    // Fills the texture with a known colour first, so that a half-finished write would be seen in
    // the comparison with before.
    texture->LockRect(0, &locked, nullptr, 0);
    std::fill_n(static_cast<std::uint32_t*>(locked.pBits), 8, 0xFF123456u);
    texture->UnlockRect(0);
    const auto before = ReadLevel(texture);
    PALETTEENTRY table[256] = {};
    // The cases below take copies cut from this one, so it is still whole for the last check.
    auto paletted = MakeBmp(8, 3, 2, kIndices, kPalette);

    // The cuts fall in different places: 10 bytes end within the 14-byte file header, 30 within
    // the info header, and 54 + 100 within the palette. The last one still passes for a 256-colour
    // picture, so it fails later and with another message.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* message;
    } cases[] = {
        {"24 bits", MakeBmp(24, 3, 2, {1, 2, 3, 4, 5, 6}), "256色BMPではありません。::LoadTexSurfaceMem"},
        {"header cut short", std::vector<std::uint8_t>(paletted.begin(), paletted.begin() + 30),
         "256色BMPではありません。::LoadTexSurfaceMem"},
        {"ten bytes", std::vector<std::uint8_t>(paletted.begin(), paletted.begin() + 10),
         "256色BMPではありません。::LoadTexSurfaceMem"},
        {"palette cut short", std::vector<std::uint8_t>(paletted.begin(), paletted.begin() + 54 + 100),
         "サーフェイス書き込み失敗。::LoadTexSurfaceMem"},
    };
    // Not const: the loader takes a pointer it can write through.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::headless::ClearMessageBoxes();
        EXPECT_FALSE(LoadTexSurfaceMem(device, c.file.data(), static_cast<DWORD>(c.file.size()), texture, 0, table, 0));
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
        EXPECT_EQ(ReadLevel(texture), before);
    }
    platform::headless::ClearMessageBoxes();
    // Now the file is good and the surface cannot be had, which has a message of its own.
    platform::faults::Arm("IDirect3DTexture9::GetSurfaceLevel", D3DERR_INVALIDCALL, 1);
    EXPECT_FALSE(
        LoadTexSurfaceMem(device, paletted.data(), static_cast<DWORD>(paletted.size()), texture, 0, table, 0));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"サーフェイス取得失敗。::LoadTexSurfaceMem"});
    texture->Release();
}

// A picture refused keeps the box the loaders show, and says on standard
// error which entry of which pack it is and why.
TEST_F(SpriteSheetTest, ARefusedPictureIsNamedWithItsPackItsEntryAndTheReason) {
    // The pack is written under the same relative path that Load opens below.
    soundtest::TempFolder folder;
    // The picture has one row of 3 pixels. The first run fills it, the pair 0, 0 ends the row, and
    // the run 1, 1 then starts on a second row that does not exist.
    const auto runPastTheLastRow = BmpBytes{40, 3, 1, 8, 1, {}, {0, 0}, 2, {3, 1, 0, 0, 1, 1, 0, 1}}.Build();
    folder.Write("data\\image.vuk", soundtest::MakePack({{"flame.bmp", runPastTheLastRow},
                                                          {"chara00l.bmp", MakeBmp(24, 2, 1, {1, 2})}}));
    auto texMemOpen = [&](BYTE* data, DWORD size) {
        IDirect3DTexture9* texture = nullptr;
        return TexMemOpen(device, data, size, &texture, 0, nullptr, 0, 0);
    };
    // Unlike TexMemOpen this loader needs a texture to write to, so each call makes one and
    // releases it. The check inside is an EXPECT because the ASSERT macros return without a value
    // and cannot be used in a lambda that returns one.
    auto loadTexSurfaceMem = [&](BYTE* data, DWORD size) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_TRUE(GetSpriteRenderer()->CreateTexture(device, 4, 2, &texture, 0));
        PALETTEENTRY table[256] = {};
        const bool loaded = LoadTexSurfaceMem(device, data, size, texture, 0, table, 0);
        texture->Release();
        return loaded;
    };
    std::vector<std::uint8_t> junk(60, 'x');
    const struct {
        const char* entry;  // null: bytes of no pack
        // Lets a row choose its loader although the two take different arguments.
        std::function<bool(BYTE*, DWORD)> load;
        const char* box;
        const char* line;
    } cases[] = {
        {"flame.bmp", texMemOpen, "テクスチャ読み込み失敗(メモリ）::TexMemOpen",
         "Harumonaria: the picture \"flame.bmp\" of data\\image.vuk is refused: a damaged BMP: an RLE8 run lies past "
         "the picture's last row.\n"},
        {"chara00l.bmp", loadTexSurfaceMem, "256色BMPではありません。::LoadTexSurfaceMem",
         "Harumonaria: the picture \"chara00l.bmp\" of data\\image.vuk is refused: a colour table needs a 256-colour "
         "BMP, not one of 24 bits a pixel.\n"},
        {nullptr, texMemOpen, "テクスチャ読み込み失敗(メモリ）::TexMemOpen",
         "Harumonaria: a picture is refused: not a BMP file.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry ? c.entry : "no pack");
        platform::headless::ClearMessageBoxes();
        // Declared outside the block below because data points into it until the loader has run.
        std::unique_ptr<BYTE[]> bytes;
        DWORD size = static_cast<DWORD>(junk.size());
        BYTE* data = junk.data();
        if (c.entry) {
            // The pack object is gone before the picture is loaded, so the names in the message
            // must not depend on it still being there.
            PackFile pack;
            size = pack.Load("data\\image.vuk", c.entry, bytes);
            // Load returns the size of the entry; 0 would mean there is nothing to refuse.
            ASSERT_NE(size, 0u);
            data = bytes.get();
        }
        // Starts only after the pack has been read, so what is captured comes from the loader
        // alone.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.load(data, size));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.line) + "ERROR!: " + c.box + "\n");
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    }
}

// Takes QuerySize through its three failures in turn, first without a texture and then with a
// fault in each of the two calls it makes. The boxes are not cleared in between, so they are
// compared as one list in that order.
TEST_F(SpriteSheetTest, QuerySizeFailures) {
    SpriteSheet sheet;
    EXPECT_FALSE(sheet.QuerySize());
    ASSERT_TRUE(GetSpriteRenderer()->CreateTexture(device, 4, 2, &sheet.texture, 0));
    platform::faults::Arm("IDirect3DTexture9::GetSurfaceLevel", D3DERR_INVALIDCALL, 1);
    EXPECT_FALSE(sheet.QuerySize());
    platform::faults::Arm("IDirect3DSurface9::GetDesc", D3DERR_INVALIDCALL, 1);
    EXPECT_FALSE(sheet.QuerySize());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"テクスチャが設定されてません", "テクスチャからサーフェイス取得失敗",
                                                 "サーフェイス情報取得失敗"}));
    // Both faults were armed for one call each, so the same sheet now works: a failed query must
    // not have dropped its texture.
    EXPECT_TRUE(sheet.QuerySize());
    EXPECT_EQ(sheet.width, 4);
}

}  // namespace
