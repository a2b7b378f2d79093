// BMP files of every standard form, built here byte by byte as the format
// lays them out: their texels, and damaged copies refused within the file.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>

#include "platform/d3d/bmp.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

using d3d_test::BmpBytes;
using d3d_test::BmpRows;
using d3d_test::ReadLevel;
using d3d_test::Rle8OverPaddedRows;
using Bytes = std::vector<std::uint8_t>;
using Texels = std::vector<std::uint32_t>;

// Palette entries 0xRRGGBB: index 0 is no black, so pixels an RLE picture
// skips show as its colour.
const std::vector<std::uint32_t> kPalette = {0x0A0B0C, 0xFF0000, 0x00FF00, 0x0000FF,
                                             0xFFFFFF, 0x808080, 0x123456, 0xABCDEF};
std::vector<std::uint32_t> PaletteOf(std::size_t entries) {
    std::vector<std::uint32_t> p(entries, 0);
    std::copy_n(kPalette.begin(), std::min(entries, kPalette.size()), p.begin());
    return p;
}
// Opaque texels of palette indices.
Texels Indexed(const std::vector<std::uint32_t>& indices) {
    Texels t;
    for (std::uint32_t i : indices) t.push_back(0xFF000000u | kPalette[i]);
    return t;
}

const std::vector<std::uint32_t> kIndices = {0, 1, 2, 3, 4, 5};
const std::vector<std::uint32_t> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};

struct Form {
    const char* name;
    Bytes file;
    int width, height;
    D3DCOLOR key;
    Texels texels;  // top row first
    // RLE data whose end of picture follows the end of its last row: the
    // copy without that end holds the whole picture too.
    bool closedAfterItsLastRow;
};

BmpBytes Core(std::uint32_t bits, std::vector<std::uint32_t> palette, Bytes pixels) {
    return BmpBytes{12, 3, 2, bits, 0, {}, std::move(palette), 0, std::move(pixels)};
}
BmpBytes Fields(std::uint32_t header, int height, std::uint32_t bits, std::vector<std::uint32_t> masks, Bytes pixels) {
    return BmpBytes{header, 3, height, bits, 3, std::move(masks), {}, 0, std::move(pixels)};
}

// RLE8, 8 x 4, every escape: from the bottom row, a run, an even absolute
// run (no padding) and a run; the end of that row; a run and a delta of 3
// right and 1 up; an odd absolute run with its pad byte; the end of a row
// early; a run and the end of the picture early.
const Bytes kRle8 = {2, 1, 0, 4, 2, 3, 4, 5, 2, 7, 0, 0,  // row 0
                     2, 6, 0, 2, 3, 1,                    // row 1, then on to row 2
                     0, 3, 7, 1, 2, 0, 0, 0,              // row 2
                     1, 3, 0, 1};                         // row 3
const std::vector<std::uint32_t> kRle8Indices = {3, 0, 0, 0, 0, 0, 0, 0,  //
                                                 0, 0, 0, 0, 0, 7, 1, 2,  //
                                                 6, 6, 0, 0, 0, 0, 0, 0,  //
                                                 1, 1, 2, 3, 4, 5, 7, 7};
// RLE4, 8 x 3: a run of alternating nibbles and an absolute run of 3 in two
// bytes; the end of the row; an absolute run of 5 in three bytes and a pad
// byte, a delta of 1 right and 1 up; a run and the end of the picture.
const Bytes kRle4 = {5, 0x12, 0, 3, 0x34, 0x50, 0, 0,  //
                     0, 5, 0x67, 0x12, 0x30, 0, 0, 2, 1, 1,  //
                     2, 0x45, 0, 1};
const std::vector<std::uint32_t> kRle4Indices = {0, 0, 0, 0, 0, 0, 4, 5,  //
                                                 6, 7, 1, 2, 3, 0, 0, 0,  //
                                                 1, 2, 1, 2, 1, 3, 4, 5};

// Rows of widths that are no multiple of 4, their last runs going on into
// the padding: as ImageMagick writes 256-colour pictures (a V5 header, every
// palette entry), the last pixel of a row in the same run as the padding or
// not; and absolute runs, in RLE8 even (no pad byte) and odd, in RLE4 over
// three bytes and a pad byte.
const std::vector<std::uint32_t> kOddWidth3 = {1, 2, 0,  //
                                               3, 3, 3,  //
                                               4, 0, 0};
const std::vector<std::uint32_t> kOddWidth5 = {1, 2, 3, 4, 5,  //
                                               6, 6, 7, 0, 0};
const Bytes kAbsoluteIntoThePadding8 = {0, 4, 1, 2, 3, 0, 0, 0,  // bottom row: 1, 2, 3
                                        0, 5, 4, 5, 6, 0, 0, 0, 0, 0, 0, 1};
const Bytes kIntoThePadding4 = {8, 0x12, 0, 0,  // bottom row: 1, 2, 1
                                0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 0, 1};

Texels Keyed(Texels t, D3DCOLOR key) {
    for (std::uint32_t& v : t)
        if (v == key) v = 0;
    return t;
}

std::vector<Form> EveryForm() {
    std::vector<Form> forms;
    auto add = [&forms](const char* name, const BmpBytes& bmp, Texels texels, D3DCOLOR key = 0) {
        const bool rle = bmp.compression == 1 || bmp.compression == 2;
        const std::size_t n = bmp.pixels.size();
        const bool closed = rle && n >= 4 && Bytes(bmp.pixels.begin() + static_cast<std::ptrdiff_t>(n - 4),
                                                   bmp.pixels.end()) == Bytes{0, 0, 0, 1};
        forms.push_back(Form{name, bmp.Build(), std::abs(bmp.width), std::abs(bmp.height), key, Keyed(texels, key),
                             closed});
    };
    const std::vector<std::uint32_t> bits1 = {1, 0, 1, 0, 1, 1};
    add("core 1 bit", Core(1, {0x102030, 0xF0E0D0}, BmpRows(1, 3, bits1)),
        {0xFFF0E0D0, 0xFF102030, 0xFFF0E0D0, 0xFF102030, 0xFFF0E0D0, 0xFFF0E0D0});
    add("core 4 bits", Core(4, PaletteOf(16), BmpRows(4, 3, kIndices)), Indexed(kIndices));
    add("core 8 bits", Core(8, PaletteOf(256), BmpRows(8, 3, kIndices)), Indexed(kIndices));
    add("core 24 bits", Core(24, {}, BmpRows(24, 3, kColours)),
        {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080}, 0xFF000000);
    add("V4, 8 bits, 8 colours", BmpBytes{108, 3, 2, 8, 0, {}, PaletteOf(8), 8, BmpRows(8, 3, kIndices)},
        Indexed(kIndices));
    add("V5, 24 bits, top-down", BmpBytes{124, 3, -2, 24, 0, {}, {}, 0, BmpRows(24, 3, kColours, true)},
        {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080});
    // 5-5-5: the top bit is not read; five bits widen by rounding (16 -> 132).
    add("16 bits, 5-5-5", BmpBytes{40, 3, 2, 16, 0, {}, {}, 0,
        BmpRows(16, 3, {0x7C00, 0x03E0, 0x001F, 0xFFFF, 0x8000, 0x4210})},
        {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF848484});
    add("16 bits, 5-6-5 bit fields, top-down",
        Fields(40, -2, 16, {0xF800, 0x07E0, 0x001F},
            BmpRows(16, 3, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410}, true)),
        {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF848284});
    add("V4, 16 bits, 4-4-4-4 with alpha",
        Fields(108, 2, 16, {0x0F00, 0x00F0, 0x000F, 0xF000},
            BmpRows(16, 3, {0x8F00, 0xF0F0, 0x000F, 0xFFFF, 0x0000, 0x7888})),
        {0x88FF0000, 0xFF00FF00, 0x000000FF, 0xFFFFFFFF, 0x00000000, 0x77888888});
    // The headers that end with the masks: a 52-byte one holds red, green
    // and blue (the pixels follow it at once, where a fourth mask would be),
    // a 56-byte one the alpha mask too, as image editors write 1-5-5-5.
    add("V2, 16 bits, 5-6-5 bit fields in the header",
        Fields(52, 2, 16, {0xF800, 0x07E0, 0x001F},
            BmpRows(16, 3, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410})),
        {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF848284});
    add("V3, 16 bits, 1-5-5-5 with alpha in the header",
        Fields(56, 2, 16, {0x7C00, 0x03E0, 0x001F, 0x8000},
            BmpRows(16, 3, {0xFC00, 0x03E0, 0x801F, 0xFFFF, 0x0000, 0x4210})),
        {0xFFFF0000, 0x0000FF00, 0xFF0000FF, 0xFFFFFFFF, 0x00000000, 0x00848484});
    add("32 bits, bit fields after a 40-byte header, red lowest: no alpha",
        Fields(40, 2, 32, {0x0000FF, 0x00FF00, 0xFF0000},
            BmpRows(32, 3, {0x00332211, 0, 0x00FFFFFF, 0x000000FF, 0x0000FF00, 0x00FF0000})),
        {0xFF112233, 0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, 0xFF000000);
    // The key takes only the texel equal to it, alpha and all.
    add("V5, 32 bits, bit fields with alpha",
        Fields(124, 2, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
            BmpRows(32, 3, {0x80FF0000, 0xFF000000, 0x40000000, 0xFF00FF00, 0, 0x01020304})),
        {0x80FF0000, 0, 0x40000000, 0xFF00FF00, 0, 0x01020304}, 0xFF000000);
    add("V5, 32 bits, bit fields without alpha",
        Fields(124, 2, 32, {0xFF0000, 0xFF00, 0xFF, 0},
            BmpRows(32, 3, {0x12FF0000, 0, 0x000000FF, 0xFF00FF00, 0xFFFFFFFF, 0x00808080})),
        {0xFFFF0000, 0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF, 0xFF808080});
    add("32 bits, 10-10-10 bit fields",
        Fields(40, 1, 32, {0x3FF00000, 0x000FFC00, 0x3FF},
            BmpRows(32, 3, {(1023u << 20) | (512u << 10) | 1, 0xC0000000, 0x3FFFFFFF})),
        {0xFFFF8000, 0xFF000000, 0xFFFFFFFF});
    // Plain 32 bits: the fourth byte is no alpha.
    add("32 bits, plain", BmpBytes{40, 3, 1, 32, 0, {}, {}, 0, BmpRows(32, 3, {0x00FF0000, 0x8000FF00, 0xFF0000FF})},
        {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    add("RLE8, every escape", BmpBytes{40, 8, 4, 8, 1, {}, PaletteOf(256), 0, kRle8}, Indexed(kRle8Indices));
    add("RLE8 whose data ends with the end of its last row",
        BmpBytes{40, 2, 1, 8, 1, {}, PaletteOf(8), 8, {2, 7, 0, 0}}, Indexed({7, 7}));
    add("RLE4, every escape, keyed on its first colour", BmpBytes{40, 8, 3, 4, 2, {}, PaletteOf(16), 0, kRle4},
        Indexed(kRle4Indices), 0xFF000000u | kPalette[0]);
    add("RLE8 of width 3 coded over its padded width, as ImageMagick writes it",
        BmpBytes{124, 3, 3, 8, 1, {}, PaletteOf(256), 256, Rle8OverPaddedRows(3, kOddWidth3)}, Indexed(kOddWidth3));
    add("RLE8 of width 5 coded over its padded width, as ImageMagick writes it",
        BmpBytes{124, 5, 2, 8, 1, {}, PaletteOf(256), 256, Rle8OverPaddedRows(5, kOddWidth5)}, Indexed(kOddWidth5));
    add("RLE8 absolute runs into the padding", BmpBytes{40, 3, 2, 8, 1, {}, PaletteOf(8), 8, kAbsoluteIntoThePadding8},
        Indexed({4, 5, 6, 1, 2, 3}));
    add("RLE4 a run and an absolute run into the padding",
        BmpBytes{40, 3, 2, 4, 2, {}, PaletteOf(16), 0, kIntoThePadding4}, Indexed({3, 4, 5, 1, 2, 1}));
    return forms;
}

class BmpTest : public d3d_test::DeviceTest {};

TEST_F(BmpTest, EveryFormLoadsItsExactTexels) {
    for (const Form& f : EveryForm()) {
        SCOPED_TRACE(f.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, f.file.data(), static_cast<UINT>(f.file.size()),
                                                      D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 1, 0, D3DFMT_A8R8G8B8,
                                                      D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, f.key,
                                                      nullptr, nullptr, &texture),
                  D3D_OK);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, static_cast<UINT>(f.width));
        EXPECT_EQ(desc.Height, static_cast<UINT>(f.height));
        EXPECT_EQ(ReadLevel(texture), f.texels);
        texture->Release();
    }
}

// A damaged file, or one of a form not read, is refused with what is wrong.
TEST(BmpDecoder, DamagedFilesAndFormsNotReadAreRefusedWithTheReason) {
    auto rle8 = [](int width, int height, Bytes data) {
        return BmpBytes{40, width, height, 8, 1, {}, PaletteOf(8), 8, std::move(data)}.Build();
    };
    auto cut = [](Bytes b, std::size_t less) {
        b.resize(b.size() - less);
        return b;
    };
    auto with32 = [](Bytes b, std::size_t at, std::uint32_t v) {
        d3d_test::Put32(b, at, v);
        return b;
    };
    auto with16 = [](Bytes b, std::size_t at, std::uint32_t v) {
        d3d_test::Put16(b, at, v);
        return b;
    };
    const Bytes rle = BmpBytes{40, 8, 4, 8, 1, {}, PaletteOf(256), 0, kRle8}.Build();
    const Bytes rle4 = BmpBytes{40, 8, 3, 4, 2, {}, PaletteOf(16), 0, kRle4}.Build();
    const Bytes core = Core(8, PaletteOf(256), BmpRows(8, 3, kIndices)).Build();
    const Bytes fields = Fields(40, 2, 16, {0xF800, 0x07E0, 0x001F}, BmpRows(16, 3, {1, 2, 3, 4, 5, 6})).Build();
    auto masks = [](std::vector<std::uint32_t> m) {
        return Fields(124, 1, 16, std::move(m), {0, 0, 0, 0, 0, 0, 0, 0}).Build();
    };
    const struct {
        const char* name;
        Bytes file;
        const char* why;
    } cases[] = {
        {"RLE8 without its end", cut(rle, 2), "a damaged BMP: its RLE8 data ends before the end of the picture"},
        {"RLE8 cut in an absolute run", cut(rle, 10),
         "a damaged BMP: its RLE8 data ends before the end of the picture"},
        {"RLE8 absolute run without its pad byte", rle8(3, 1, {0, 3, 1, 2, 3}),
         "a damaged BMP: its RLE8 data ends before the end of the picture"},
        {"RLE8 cut in a delta", rle8(3, 2, {0, 2, 1}),
         "a damaged BMP: its RLE8 data ends before the end of the picture"},
        {"RLE8 without data", rle8(3, 1, {}), "a damaged BMP: its RLE8 data ends before the end of the picture"},
        {"RLE8 run past the last row", rle8(3, 1, {3, 1, 0, 0, 1, 1, 0, 1}),
         "a damaged BMP: an RLE8 run lies past the picture's last row"},
        {"RLE8 absolute run past the last row", rle8(3, 1, {3, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}),
         "a damaged BMP: an RLE8 run lies past the picture's last row"},
        {"RLE8 absolute run into the padding past the file", rle8(3, 1, {0, 5, 1, 2, 3, 0}),
         "a damaged BMP: its RLE8 data ends before the end of the picture"},
        {"RLE8 run into the padding without the end of its last row", rle8(3, 1, {4, 1}),
         "a damaged BMP: its RLE8 data ends before the end of the picture"},
        {"RLE8 delta past the right", rle8(3, 2, {1, 1, 0, 2, 3, 0, 0, 1}),
         "a damaged BMP: an RLE8 delta moves past the picture"},
        {"RLE8 delta past the top", rle8(3, 2, {0, 2, 0, 3, 0, 1}),
         "a damaged BMP: an RLE8 delta moves past the picture"},
        {"RLE8 rows past the picture", rle8(3, 1, {3, 1, 0, 0, 0, 0, 0, 1}),
         "a damaged BMP: its RLE8 rows go past the picture"},
        {"RLE4 without its end", cut(rle4, 2), "a damaged BMP: its RLE4 data ends before the end of the picture"},
        {"RLE4 run past the last row",
         BmpBytes{40, 3, 1, 4, 2, {}, PaletteOf(16), 0, {8, 0x12, 0, 0, 2, 0x12, 0, 1}}.Build(),
         "a damaged BMP: an RLE4 run lies past the picture's last row"},
        {"RLE4 absolute run past the last row",
         BmpBytes{40, 3, 1, 4, 2, {}, PaletteOf(16), 0, {0, 0, 0, 3, 0x12, 0x30, 0, 1}}.Build(),
         "a damaged BMP: an RLE4 run lies past the picture's last row"},
        {"RLE8 stored top-down", BmpBytes{40, 2, -1, 8, 1, {}, PaletteOf(8), 8, {2, 7, 0, 1}}.Build(),
         "an unsupported BMP form: RLE8 stored top-down"},
        {"pixels past the file", with32(core, 10, static_cast<std::uint32_t>(core.size() + 1)),
         "a damaged BMP: its pixels begin outside the file"},
        {"pixels inside the header", with32(core, 10, 20), "a damaged BMP: its pixels begin outside the file"},
        {"core header cut short", Bytes(core.begin(), core.begin() + 20),
         "a damaged BMP: its header runs past the end of the file"},
        {"core palette cut short", Bytes(core.begin(), core.begin() + 26 + 3 * 255),
         "a damaged BMP: its palette runs past the end of the file"},
        {"core header of no width", with16(core, 18, 0), "a damaged BMP: a size of 0 x 2 pixels"},
        {"bit fields' masks cut off", Bytes(fields.begin(), fields.begin() + 60),
         "a damaged BMP: its colour masks run past the end of the file"},
        {"bit fields' rows cut short", cut(fields, 1), "a damaged BMP: its pixel rows run past the end of the file"},
        {"masks that overlap", masks({0xF800, 0x0FE0, 0x001F, 0}),
         "a damaged BMP: its colour masks overlap, have gaps or pass the pixel's bits"},
        {"a mask with a gap", masks({0xF00F, 0x07E0, 0x0010, 0}),
         "a damaged BMP: its colour masks overlap, have gaps or pass the pixel's bits"},
        {"a mask beyond 16 bits", masks({0x1F0000, 0x07E0, 0x001F, 0}),
         "a damaged BMP: its colour masks overlap, have gaps or pass the pixel's bits"},
        {"an alpha mask beyond 16 bits", masks({0xF800, 0x07E0, 0x001F, 0xFF0000}),
         "a damaged BMP: its colour masks overlap, have gaps or pass the pixel's bits"},
        {"absurd width", BmpBytes{124, 5000, 1, 24, 0, {}, {}, 0, Bytes(15000, 0)}.Build(),
         "an unsupported BMP form: 5000 x 1 pixels, beyond 4096"},
        {"absurd height", with32(BmpBytes{40, 3, 1, 24, 0, {}, {}, 0, Bytes(12, 0)}.Build(), 22, 0x80000000u),
         "an unsupported BMP form: 3 x 2147483648 pixels, beyond 4096"},
        {"2 bits a pixel", BmpBytes{40, 3, 1, 2, 0, {}, PaletteOf(4), 0, {0, 0, 0, 0}}.Build(),
         "an unsupported BMP form: 2 bits a pixel"},
        {"JPEG", BmpBytes{40, 3, 1, 24, 4, {}, {}, 0, Bytes(12, 0)}.Build(),
         "an unsupported BMP form: 24 bits a pixel with JPEG compression"},
        {"RLE4 of 8 bits", BmpBytes{40, 2, 1, 8, 2, {}, PaletteOf(8), 8, {2, 7, 0, 1}}.Build(),
         "an unsupported BMP form: 8 bits a pixel with RLE4 compression"},
        {"bit fields of 24 bits", BmpBytes{40, 1, 1, 24, 3, {0xFF0000, 0xFF00, 0xFF}, {}, 0, Bytes(4, 0)}.Build(),
         "an unsupported BMP form: 24 bits a pixel with bit fields compression"},
        {"compression 9", BmpBytes{40, 1, 1, 32, 9, {}, {}, 0, Bytes(4, 0)}.Build(),
         "an unsupported BMP form: 32 bits a pixel with compression 9"},
        {"core of 16 bits", Core(16, {}, Bytes(16, 0)).Build(),
         "an unsupported BMP form: 16 bits a pixel in a core header"},
        {"a header of 16 bytes", with32(core, 14, 16), "an unsupported BMP form: a header of 16 bytes"},
        {"no BMP", Bytes(40, 'x'), "not a BMP file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::d3d::Picture picture;
        std::string why;
        EXPECT_EQ(platform::d3d::DecodeBmp(c.file.data(), c.file.size(), picture, &why), D3DXERR_INVALIDDATA);
        EXPECT_EQ(why, c.why);
        EXPECT_TRUE(picture.pixels.empty());
    }
}

// Every form cut short at each length is refused (but for the end of an RLE
// picture closing its last row's end, which may be left out), and copies with bytes
// changed at random are read or refused, never reading past their end (the
// sanitised build checks each in a buffer of exactly its size).
TEST(BmpDecoder, CutOrChangedCopiesOfEveryFormStayWithinTheFile) {
    std::mt19937 draw(76);
    auto decode = [](const Bytes& file) {
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[file.size() ? file.size() : 1]);
        std::copy(file.begin(), file.end(), exact.get());
        platform::d3d::Picture picture;
        return platform::d3d::DecodeBmp(exact.get(), file.size(), picture);
    };
    for (const Form& f : EveryForm()) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(decode(f.file), D3D_OK);
        for (std::size_t size = 0; size < f.file.size(); ++size) {
            const bool whole = f.closedAfterItsLastRow && size == f.file.size() - 2;
            ASSERT_EQ(decode(Bytes(f.file.begin(), f.file.begin() + static_cast<std::ptrdiff_t>(size))),
                      whole ? D3D_OK : D3DXERR_INVALIDDATA)
                << size << " bytes";
        }
        for (int copy = 0; copy < 400; ++copy) {
            Bytes changed = f.file;
            const int changes = 1 + static_cast<int>(draw() % 3);
            for (int i = 0; i < changes; ++i) {
                const std::size_t at = draw() % changed.size();
                const std::uint32_t kind = draw() % 4;
                changed[at] = kind == 0 ? 0 : kind == 1 ? 0xFF : static_cast<std::uint8_t>(draw());
            }
            const HRESULT hr = decode(changed);
            ASSERT_TRUE(hr == D3D_OK || hr == D3DXERR_INVALIDDATA) << copy;
        }
    }
}

}  // namespace
