// Pack files: finding and loading entries, and every way a pack can be
// broken, each as a small pack written by the test.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/pack_file.h"
#include "platform/core/backend.h"
#include "platform/core/faults.h"
#include "platform/core/message_box.h"
#include "tests/foundation/wave_fixtures_test.h"

namespace {

using soundtest::Bytes;
using soundtest::MakePack;
using soundtest::PackItem;

const Bytes kAlpha = {'a', 'l', 'p', 'h', 'a'};
const Bytes kBeta = {1, 2, 3};

struct PackCase {
    const char* what;
    std::function<Bytes()> pack;  // null: no pack file
    const char* name;
    DWORD size;                   // what Load and Find answer
    Bytes loaded;                 // what Load reads (when size is not 0)
    const char* message;          // the one box shown, or null
    bool findAlso = true;         // Find answers the same size and message
};

Bytes WithU32(Bytes pack, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) pack[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return pack;
}

Bytes WithZeros(Bytes bytes, std::size_t size) {
    bytes.resize(size, 0);
    return bytes;
}

const std::string kLongName(64, 'n');

const PackCase kCases[] = {
    {"an entry", [] { return MakePack({{"a.bmp", kAlpha}, {"b.wav", kBeta}}); }, "b.wav", 3, kBeta, nullptr},
    {"count 0", [] { return MakePack({}); }, "a.bmp", 0, {}, "ファイルが異常です。"},
    {"negative count", [] { Bytes p = MakePack({{"a.bmp", kAlpha}}); p[0] = p[1] = 0xFF; return p; }, "a.bmp", 0, {},
     "ファイルが異常です。"},
    {"missing name", [] { return MakePack({{"a.bmp", kAlpha}}); }, "c.bmp", 0, {}, "ファイルが異常です。"},
    {"case differs", [] { return MakePack({{"Title.bmp", kAlpha}}); }, "title.bmp", 0, {}, "ファイルが異常です。"},
    {"duplicate names: the first wins", [] { return MakePack({{"a.bmp", kAlpha}, {"a.bmp", kBeta}}); }, "a.bmp", 5,
     kAlpha, nullptr},
    {"a name of all 64 bytes", [] { return MakePack({{kLongName, kBeta}}); }, kLongName.c_str(), 3, kBeta, nullptr},
    {"a name longer than the field", [] { return MakePack({{kLongName, kBeta}}); }, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnx", 0, {},
     "ファイルが異常です。"},
    {"no pack", nullptr, "a.bmp", 0, {}, "パックファイルオープン失敗。"},
    {"shorter than the count", [] { return Bytes{1}; }, "a.bmp", 0, {}, "パックファイル数が不正です。"},
    {"directory cut before the entry", [] { Bytes p = MakePack({{"a.bmp", kAlpha}, {"b.wav", kBeta}}); p.resize(2 + 72 + 30); return p; },
     "b.wav", 0, {}, "パックファイルが壊れています。"},
    {"count beyond the directory: the entries before the cut are found",
     [] { Bytes p = MakePack({{"a.bmp", kAlpha}}); p[0] = 3; return p; }, "a.bmp", 5, kAlpha, nullptr},
    {"count beyond the directory: a name not before the cut",
     [] { Bytes p = MakePack({{"a.bmp", kAlpha}}); p[0] = 3; return p; }, "c.bmp", 0, {},
     "パックファイルが壊れています。"},
    {"entry past the end of the file: zeros beyond",
     [] { return WithU32(MakePack({{"a.bmp", kAlpha}}), 2 + 68, 8); }, "a.bmp", 8, {'a', 'l', 'p', 'h', 'a', 0, 0, 0},
     nullptr},
    {"entry starting past the end of the file",
     [] { return WithU32(MakePack({{"a.bmp", kAlpha}}), 2 + 64, 1000); }, "a.bmp", 5, {0, 0, 0, 0, 0}, nullptr},
    {"entry larger than the whole pack: zeros beyond",
     [] { return WithU32(MakePack({{"a.bmp", kAlpha}}), 2 + 68, 4096); }, "a.bmp", 4096, WithZeros(kAlpha, 4096),
     nullptr},
    {"entry of more than 64 MiB", [] { return WithU32(MakePack({{"a.bmp", kAlpha}}), 2 + 68, (64u << 20) + 1); },
     "a.bmp", 0, {}, "パックファイルが壊れています(1)。", false},
    {"entry size near 4 GiB", [] { return WithU32(MakePack({{"a.bmp", kAlpha}}), 2 + 68, 0xFFFFFFF0u); },
     "a.bmp", 0, {}, "パックファイルが壊れています(1)。", false},
};

class PackFileTest : public ::testing::TestWithParam<PackCase> {
protected:
    void SetUp() override {
        platform::SelectBackend(platform::BackendKind::Headless);
        platform::faults::ClearAll();
        platform::headless::ClearMessageBoxes();
    }
    soundtest::TempFolder folder_;
};

void ExpectOneBox(const char* message) {
    auto boxes = platform::headless::MessageBoxes();
    if (!message) {
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        return;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, message);
    EXPECT_EQ(boxes[0].caption, "ERROR!");
    EXPECT_EQ(boxes[0].type & MB_ICONERROR, MB_ICONERROR);
}

TEST_P(PackFileTest, LoadsAndFindsOrSaysWhy) {
    const PackCase& c = GetParam();
    if (c.pack) folder_.Write("data\\test.vuk", c.pack());
    PackFile pack;
    std::unique_ptr<BYTE[]> loaded;
    const DWORD size = pack.Load("data\\test.vuk", c.name, loaded);
    EXPECT_EQ(size, c.size);
    if (size) {
        ASSERT_TRUE(loaded);
        EXPECT_EQ(Bytes(loaded.get(), loaded.get() + size), c.loaded);
    }
    ExpectOneBox(c.message);

    if (!c.findAlso) return;
    platform::headless::ClearMessageBoxes();
    DWORD offset = 12345;
    EXPECT_EQ(pack.Find("data\\test.vuk", c.name, offset), c.size);
    ExpectOneBox(c.message);
}

INSTANTIATE_TEST_SUITE_P(Packs, PackFileTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(PackFileFind, GivesTheAbsoluteOffsetOfTheEntry) {
    platform::SelectBackend(platform::BackendKind::Headless);
    soundtest::TempFolder folder;
    const std::vector<PackItem> items = {{"a.bmp", kAlpha}, {"b.wav", kBeta}};
    folder.Write("data\\test.vuk", MakePack(items));
    PackFile pack;
    DWORD offset = 0;
    EXPECT_EQ(pack.Find("data\\test.vuk", "b.wav", offset), 3u);
    EXPECT_EQ(offset, soundtest::PackDataOffset(items, 1));
    EXPECT_EQ(offset, 2u + 2 * 72 + 5);
}

}  // namespace
