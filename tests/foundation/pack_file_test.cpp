// Pack files: finding and loading entries, and every way a pack can be
// broken, each as a small pack written by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
    std::int64_t offset = -1;     // the offset Find gives, when not -1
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

// Packs laid out byte by byte here, the count's two bytes as given: `count`
// entries named "e0", "e1", ..., each of two bytes numbering it (low byte
// first), in order behind the directory.
Bytes CountedPack(std::uint8_t countLow, std::uint8_t countHigh, int count) {
    Bytes pack = {countLow, countHigh};
    const std::uint32_t data = 2 + 72 * static_cast<std::uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        Bytes entry(72, 0);
        // A char, not the one-letter string: GCC 12's optimiser warns falsely of the latter.
        const std::string name = 'e' + std::to_string(i);
        std::copy(name.begin(), name.end(), entry.begin());
        entry = WithU32(WithU32(entry, 64, data + 2 * static_cast<std::uint32_t>(i)), 68, 2);
        pack.insert(pack.end(), entry.begin(), entry.end());
    }
    for (int i = 0; i < count; ++i) {
        pack.push_back(static_cast<std::uint8_t>(i));
        pack.push_back(static_cast<std::uint8_t>(i >> 8));
    }
    return pack;
}

// Where the data of CountedPack's entry i stands.
std::int64_t CountedOffset(int count, int i) { return 2 + 72 * count + 2 * i; }

// A byte that tells apart positions 64 KiB apart, and 256 apart.
std::uint8_t PatternByte(std::size_t at) {
    return static_cast<std::uint8_t>(at * 7 + (at >> 8) * 3 + (at >> 16) * 31);
}
Bytes PatternBytes(std::size_t at, std::size_t size) {
    Bytes bytes;
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(PatternByte(at + i));
    return bytes;
}

// Four entries whose data stand across the 32 KiB and 64 KiB marks, one of
// more than 64 KiB, and one past 2 GiB, in a file of 0x20006 bytes of
// the pattern after its directory.
Bytes FarPack() {
    const struct {
        const char* name;
        std::uint32_t offset, size;
    } entries[] = {{"a", 0x7FFF, 2}, {"b", 0xFFFF, 3}, {"big", 0x10005, 0x10001}, {"far", 0x80000000u, 4}};
    Bytes pack = {4, 0};
    for (const auto& e : entries) {
        Bytes entry(72, 0);
        std::copy(e.name, e.name + std::strlen(e.name), entry.begin());
        entry = WithU32(WithU32(entry, 64, e.offset), 68, e.size);
        pack.insert(pack.end(), entry.begin(), entry.end());
    }
    while (pack.size() < 0x20006) pack.push_back(PatternByte(pack.size()));
    return pack;
}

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
    // Counts across the edges of a byte, signed and not, and of a signed
    // 16-bit count; the last entry is asked for.
    {"127 entries", [] { return CountedPack(0x7F, 0, 127); }, "e126", 2, {126, 0}, nullptr, true,
     CountedOffset(127, 126)},
    {"128 entries", [] { return CountedPack(0x80, 0, 128); }, "e127", 2, {127, 0}, nullptr, true,
     CountedOffset(128, 127)},
    {"255 entries", [] { return CountedPack(0xFF, 0, 255); }, "e254", 2, {254, 0}, nullptr, true,
     CountedOffset(255, 254)},
    {"256 entries", [] { return CountedPack(0x00, 1, 256); }, "e255", 2, {255, 0}, nullptr, true,
     CountedOffset(256, 255)},
    {"257 entries", [] { return CountedPack(0x01, 1, 257); }, "e256", 2, {0, 1}, nullptr, true,
     CountedOffset(257, 256)},
    {"1000 entries: the last stands past 64 KiB", [] { return CountedPack(0xE8, 3, 1000); }, "e999", 2,
     {0xE7, 3}, nullptr, true, CountedOffset(1000, 999)},
    {"1000 entries: one listed across the 32 KiB mark", [] { return CountedPack(0xE8, 3, 1000); }, "e455", 2,
     {0xC7, 1}, nullptr, true, CountedOffset(1000, 455)},
    {"1000 entries: a name not there", [] { return CountedPack(0xE8, 3, 1000); }, "e1000", 0, {},
     "ファイルが異常です。"},
    {"count 32767 before a short directory", [] { return CountedPack(0xFF, 0x7F, 3); }, "e2", 2, {2, 0}, nullptr,
     true, CountedOffset(3, 2)},
    {"count 32767: a name not before the cut", [] { return CountedPack(0xFF, 0x7F, 3); }, "e3", 0, {},
     "パックファイルが壊れています。"},
    {"count 32768 is negative", [] { return CountedPack(0x00, 0x80, 3); }, "e0", 0, {}, "ファイルが異常です。"},
    // Data offsets and sizes past what 15 and 16 bits hold.
    {"data across 32767", FarPack, "a", 2, PatternBytes(0x7FFF, 2), nullptr, true, 0x7FFF},
    {"data across 65535", FarPack, "b", 3, PatternBytes(0xFFFF, 3), nullptr, true, 0xFFFF},
    {"an entry of 65537 bytes", FarPack, "big", 0x10001, PatternBytes(0x10005, 0x10001), nullptr, true, 0x10005},
    {"an offset past 2 GiB: zeros", FarPack, "far", 4, {0, 0, 0, 0}, nullptr, true, 0x80000000LL},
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
    if (c.offset >= 0) {
        EXPECT_EQ(offset, c.offset);
    }
}

INSTANTIATE_TEST_SUITE_P(Packs, PackFileTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Entry names match exactly; an entry not found is said on standard error
// with its pack, and so is the first entry of its name in other letters of
// case, as a pack made from files copied from Windows ("SYS00.WAV") has.
TEST(PackFileNotFound, SaysThePackTheEntryAndTheEntryOfAnotherLetterCase) {
    platform::SelectBackend(platform::BackendKind::Headless);
    soundtest::TempFolder folder;
    const std::string notFound = "ERROR!: ファイルが異常です。\n";
    const struct {
        const char* what;
        Bytes pack;
        std::string said;  // on standard error, the box's own line last
    } cases[] = {
        {"another letter case", MakePack({{"SYS00.WAV", kBeta}, {"SYS01.WAV", kBeta}}),
         "Harumonaria: data\\se.vuk has no entry \"sys00.wav\", only \"SYS00.WAV\" (entry names match exactly, "
         "case included).\n" + notFound},
        {"two of other letter cases: the first in the directory",
         MakePack({{"a.bmp", kAlpha}, {"Sys00.wav", kBeta}, {"SYS00.WAV", kBeta}}),
         "Harumonaria: data\\se.vuk has no entry \"sys00.wav\", only \"Sys00.wav\" (entry names match exactly, "
         "case included).\n" + notFound},
        {"no entry of the name: longer, shorter, another first or last letter",
         MakePack({{"sys00.wave", kBeta}, {"ys00.wav", kBeta}, {"tys00.wav", kBeta}, {"sys00.wax", kBeta}}),
         "Harumonaria: data\\se.vuk has no entry \"sys00.wav\".\n" + notFound},
        {"no entries", MakePack({}), "Harumonaria: data\\se.vuk has no entry \"sys00.wav\".\n" + notFound},
        {"the exact name after another letter case", MakePack({{"SYS00.WAV", kAlpha}, {"sys00.wav", kBeta}}), ""},
        {"a directory cut short before the name: its box alone",
         [] {
             Bytes p = MakePack({{"SYS00.WAV", kAlpha}, {"sys00.wav", kBeta}});
             p.resize(2 + 72 + 30);
             return p;
         }(),
         "ERROR!: パックファイルが壊れています。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("data\\se.vuk", c.pack);
        PackFile pack;
        std::unique_ptr<BYTE[]> loaded;
        testing::internal::CaptureStderr();
        pack.Load("data\\se.vuk", "sys00.wav", loaded);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        DWORD offset = 0;
        testing::internal::CaptureStderr();
        pack.Find("data\\se.vuk", "sys00.wav", offset);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    }
}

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
