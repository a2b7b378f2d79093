#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/settings_files.h"
#include "tests/support/harness.h"

namespace {

using Bytes = std::string;

using hmtest::Hex;

const Bytes kKeyboardRecord = Hex("00 00 0000 C8 D0 CB CD 2C 2D 2E 2F 30 00");
Bytes PadRecord(int pad) { return Hex("01 00") + Bytes{static_cast<char>(pad), 0} + Hex("64 65 66 67 00 01 02 03 04 00"); }

Bytes DefaultOptionBytes() {
    Bytes b(284, '\0');
    const Bytes version = Hex("5C8F823F");  // 1.02f
    b.replace(0, 4, version);
    const char* text = "Harumonaria 1.00";
    b.replace(4, std::strlen(text), text);
    b[262] = 8;  // music volume
    b[264] = 8;  // sound-effect volume
    return b;
}

Bytes AsBytes(const void* p, std::size_t n) { return Bytes(static_cast<const char*>(p), n); }

// Runs the program through its boot scene (turn 0) and closes the window
// before the next scene is made.
int RunBoot(int pads = 0) {
    hmtest::GameScript script;
    script.pads = pads;
    script.onTurn = [](int turn) {
        if (turn == 1) platform::headless::PostWindowClose();
    };
    return hmtest::RunGame(script);
}

TEST(SettingsFiles, FirstStartWritesTheDefaults) {
    const struct {
        int pads;
        Bytes keys;
    } cases[] = {
        {0, kKeyboardRecord + kKeyboardRecord + kKeyboardRecord + kKeyboardRecord},
        {2, PadRecord(0) + PadRecord(1) + kKeyboardRecord + kKeyboardRecord},
        {5, PadRecord(0) + PadRecord(1) + PadRecord(2) + PadRecord(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pads);
        hmtest::RunInChild([&] {
            EXPECT_EQ(RunBoot(c.pads), 0);
            EXPECT_EQ(hmtest::ReadBytes("Key.dat"), c.keys);
            EXPECT_EQ(hmtest::ReadBytes("Option.dat"), DefaultOptionBytes());
            EXPECT_EQ(AsBytes(GetGameInfo()->keys, 56), c.keys);
            EXPECT_EQ(AsBytes(&GetGameInfo()->option, 284), DefaultOptionBytes());
            EXPECT_TRUE(platform::headless::MessageBoxes().empty());
            EXPECT_FALSE(hmtest::FileExists("Key.dat.tmp"));
        });
    }
}

TEST(SettingsFiles, DefaultRecordsMatchTheirLayout) {
    OptionRecord option;
    BuildDefaultOption(&option);
    EXPECT_EQ(AsBytes(&option, sizeof option), DefaultOptionBytes());
    KeyRecord keys[4];
    BuildDefaultKeys(keys, 1);
    EXPECT_EQ(AsBytes(keys, sizeof keys), PadRecord(0) + kKeyboardRecord + kKeyboardRecord + kKeyboardRecord);
}

TEST(SettingsFiles, OptionFileLengths) {
    // A custom record: volumes 3 and 5, counters set.
    Bytes custom = DefaultOptionBytes();
    custom[262] = 3;
    custom[264] = 5;
    custom[268] = 0x2A;
    const struct {
        const char* name;
        Bytes onDisk;
        Bytes loaded;
        Bytes after;
    } cases[] = {
        {"short", custom.substr(0, 283), DefaultOptionBytes(), DefaultOptionBytes()},
        {"empty", Bytes(), DefaultOptionBytes(), DefaultOptionBytes()},
        {"exact", custom, custom, custom},
        {"long", custom + "extra bytes", custom, custom + "extra bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            hmtest::WriteBytes("Option.dat", c.onDisk);
            EXPECT_EQ(RunBoot(), 0);
            EXPECT_EQ(AsBytes(&GetGameInfo()->option, 284), c.loaded);
            EXPECT_EQ(hmtest::ReadBytes("Option.dat"), c.after);
            EXPECT_TRUE(platform::headless::MessageBoxes().empty());
        });
    }
}

TEST(SettingsFiles, FullScreenOptionSwitchesAtStart) {
    hmtest::RunInChild([] {
        Bytes option = DefaultOptionBytes();
        option[260] = 1;
        hmtest::WriteBytes("Option.dat", option);
        EXPECT_EQ(RunBoot(), 0);
        EXPECT_EQ(GetGameInfo()->option.screenMode, 1) << "the file's mode is kept";
        EXPECT_FALSE(GetGraphicsDevice()->presentParameters.Windowed);
    });
    hmtest::RunInChild([] {
        Bytes option = DefaultOptionBytes();
        option[260] = 2;
        hmtest::WriteBytes("Option.dat", option);
        EXPECT_EQ(RunBoot(), 0);
        EXPECT_EQ(GetGameInfo()->option.screenMode, 0) << "any other mode is the window";
        EXPECT_TRUE(GetGraphicsDevice()->presentParameters.Windowed);
    });
}

// One field of a record as a file holds it, and as it is read.
struct FieldCase {
    const char* name;
    std::size_t offset, size;  // in the record
    std::int64_t stored, read;
};

// Values outside their ranges (a file from elsewhere, or damaged) are taken
// into them, so that the options page and the settings program can show and
// change every setting again.
const FieldCase kOptionFields[] = {
    {"full screen", 260, 2, 1, 1},
    {"a screen mode of 2 is the window", 260, 2, 2, 0},
    {"a negative screen mode is the window", 260, 2, -1, 0},
    {"the loudest music", 262, 2, 10, 10},
    {"music below silence", 262, 2, -19565, 0},
    {"music above the loudest", 262, 2, 11, 10},
    {"effects below silence", 264, 2, -1, 0},
    {"effects far above the loudest", 264, 2, 32767, 10},
    {"the total at its cap", 268, 4, 999999999, 999999999},
    {"a total above the cap", 268, 4, 1000000000, 999999999},
    {"a negative total is a count above the cap", 268, 4, -1, 999999999},
    {"the last carried step", 272, 2, 3, 3},
    {"a carried step past the last", 272, 2, 4, 3},
    {"a negative carried step", 272, 2, -2, 0},
    {"a negative best", 276, 4, -5, 0},
    {"a best above the cap", 276, 4, 0x7FFFFFFF, 999999999},
    {"a best step past the last", 280, 2, 7, 3},
    {"a negative best step", 280, 2, -1, 0},
};

// A key record's pad index names one of the eight pads a pad record can
// have; any device but the keyboard is a pad.  A keyboard record's pad
// index and every code are kept as they are.
const FieldCase kKeyFields[] = {
    {"a pad record of the last pad", 2, 2, 7, 7},
    {"a pad record of a negative pad", 2, 2, -1, 0},
    {"a pad record past the last pad", 2, 2, 300, 7},
    {"a device of 2 is a pad", 0, 1, 2, 1},
    {"codes are bytes as they are", 12, 1, 255, 255},
};

Bytes WithField(Bytes record, const FieldCase& c) {
    for (std::size_t i = 0; i < c.size; ++i) record[c.offset + i] = static_cast<char>(c.stored >> (8 * i));
    return record;
}

std::int64_t FieldOf(const void* record, const FieldCase& c) {
    const auto* bytes = static_cast<const unsigned char*>(record) + c.offset;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < c.size; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    // Sign-extended, but the one-byte fields are unsigned.
    if (c.size > 1 && (value >> (8 * c.size - 1)) & 1) value |= ~std::uint64_t{0} << (8 * c.size);
    return static_cast<std::int64_t>(value);
}

TEST(SettingsFiles, ValuesOutsideTheirRangesAreReadIntoThem) {
    hmtest::RunInChild([] {
        for (const FieldCase& c : kOptionFields) {
            SCOPED_TRACE(c.name);
            const Bytes stored = WithField(DefaultOptionBytes(), c);
            hmtest::WriteBytes("Option.dat", stored);
            OptionRecord option;
            LoadOptionFile(&option);
            EXPECT_EQ(FieldOf(&option, c), c.read);
            EXPECT_EQ(AsBytes(&option, sizeof option), WithField(stored, {c.name, c.offset, c.size, c.read, 0}))
                << "only the field changes";
            EXPECT_EQ(hmtest::ReadBytes("Option.dat"), stored) << "the file is only read";
        }
        // The second record's fields: the first is the other kind.
        const Bytes pad = PadRecord(0), keyboard = kKeyboardRecord;
        for (const FieldCase& c : kKeyFields) {
            SCOPED_TRACE(c.name);
            const Bytes stored = keyboard + WithField(pad, c) + keyboard + keyboard;
            hmtest::WriteBytes("Key.dat", stored);
            KeyRecord keys[4];
            LoadKeyFile(keys, 0);
            EXPECT_EQ(FieldOf(&keys[1], c), c.read);
            EXPECT_EQ(AsBytes(&keys[1], sizeof keys[1]), WithField(WithField(pad, c), {c.name, c.offset, c.size, c.read, 0}));
        }
        const FieldCase keyboardPad{"a keyboard record's pad index", 2, 2, -1, -1};
        hmtest::WriteBytes("Key.dat", WithField(keyboard, keyboardPad) + pad + pad + pad);
        KeyRecord keys[4];
        LoadKeyFile(keys, 0);
        EXPECT_EQ(FieldOf(&keys[0], keyboardPad), -1) << "what the settings program writes for the keyboard";
        EXPECT_TRUE(platform::headless::MessageBoxes().empty());
    });
}

// The game starts with the music it can play and the options page can
// change: a level far below silence is silence.
TEST(SettingsFiles, TheGameStartsWithTheLevelsTakenIntoTheirRange) {
    hmtest::RunInChild([] {
        Bytes option = WithField(DefaultOptionBytes(), {"music", 262, 2, -19565, 0});
        option = WithField(option, {"effects", 264, 2, 12000, 0});
        hmtest::WriteBytes("Option.dat", option);
        EXPECT_EQ(RunBoot(), 0);
        EXPECT_EQ(GetGameInfo()->option.bgmVolume, 0);
        EXPECT_EQ(GetGameInfo()->option.seVolume, 10);
    });
}

// Whatever its length, Key.dat is only read: the whole records it holds are
// the players' in order, the rest keep the defaults, and a file short of four
// records says so once.
TEST(SettingsFiles, KeyFileOfEveryLengthKeepsItsWholeRecordsAndIsNotRewritten) {
    // Four records none of which is a default one: with no pad attached every
    // default is the keyboard's arrows and Z to B.
    const Bytes stored[4] = {PadRecord(3), PadRecord(1), Hex("00 00 0000 11 1F 1E 20 24 25 26 27 19 00"),
                             PadRecord(6)};
    const Bytes whole = stored[0] + stored[1] + stored[2] + stored[3];
    const std::vector<std::string> shortFile = {"キーデータ読み込み失敗。"};
    const struct {
        const char* name;
        std::size_t bytes;  // of the four records and more
        int recordsKept;
        std::vector<std::string> boxes;
    } cases[] = {
        {"empty", 0, 0, shortFile},
        {"one record", 14, 1, shortFile},
        {"one record and part of the next", 20, 1, shortFile},
        {"two records", 28, 2, shortFile},
        {"three records", 42, 3, shortFile},
        {"three records and all but the last byte of the fourth", 55, 3, shortFile},
        {"four records", 56, 4, {}},
        {"four records and more", 66, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            const Bytes onDisk = (whole + Bytes(10, '\x77')).substr(0, c.bytes);
            hmtest::WriteBytes("Key.dat", onDisk);
            EXPECT_EQ(RunBoot(), 0);
            EXPECT_EQ(hmtest::BoxTexts(), c.boxes);
            Bytes keys;
            for (int i = 0; i < 4; ++i) keys += i < c.recordsKept ? stored[i] : kKeyboardRecord;
            EXPECT_EQ(AsBytes(GetGameInfo()->keys, 56), keys);
            EXPECT_EQ(hmtest::ReadBytes("Key.dat"), onDisk);
            EXPECT_EQ(hmtest::ReadBytes("Option.dat"), DefaultOptionBytes()) << "the loading went on";
        });
    }
}

TEST(SettingsFiles, FailuresAreShownAndTheGameGoesOn) {
    const Bytes defaultKeys = kKeyboardRecord + kKeyboardRecord + kKeyboardRecord + kKeyboardRecord;
    const struct {
        const char* name;
        const char* fault;
        std::int64_t result;
        std::vector<std::string> boxes;
        bool keyFile, optionFile;
    } cases[] = {
        {"Key.dat cannot be created", "WriteWholeFile(Key.dat)", -1,
         {"初回起動失敗。", "キーデータ読み込み失敗。"}, false, true},
        {"Key.dat written short", "WriteWholeFile(Key.dat)", 20,
         {"キーデータ書き込み失敗。", "キーデータ読み込み失敗。"}, false, true},
        {"Key.dat cannot be read back", "OpenFile(Key.dat,rb)", ENOENT, {"キーデータ読み込み失敗。"}, true, true},
        {"Option.dat cannot be created", "WriteWholeFile(Option.dat)", -1,
         {"初回起動失敗。", "オプションデータ読み込み失敗。"}, true, false},
        {"Option.dat written short", "WriteWholeFile(Option.dat)", 100,
         {"オプションデータ書き込み失敗。", "オプションデータ読み込み失敗。"}, true, false},
        {"Option.dat cannot be read back", "OpenFile(Option.dat,rb)", ENOENT, {"オプションデータ読み込み失敗。"},
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            // "Cannot be read back": both opens of the loader fail, the
            // first as for a missing file.
            platform::faults::Arm(c.fault, c.result, std::string(c.fault).rfind("OpenFile", 0) == 0 ? 2 : 1);
            EXPECT_EQ(RunBoot(), 0);
            EXPECT_EQ(hmtest::BoxTexts(), c.boxes);
            for (const auto& box : platform::headless::MessageBoxes()) {
                EXPECT_EQ(box.caption, "ERROR!");
                EXPECT_EQ(box.type & MB_ICONERROR, MB_ICONERROR);
            }
            EXPECT_EQ(hmtest::FileExists("Key.dat"), c.keyFile);
            EXPECT_EQ(hmtest::FileExists("Option.dat"), c.optionFile);
            EXPECT_EQ(AsBytes(GetGameInfo()->keys, 56), defaultKeys);
            EXPECT_EQ(AsBytes(&GetGameInfo()->option, 284), DefaultOptionBytes());
        });
    }
}

// A settings file that is there but cannot be read (another's private
// file, say one a save as root left behind) is never replaced by the
// defaults: the game says so and plays with the defaults, the file stays as
// it was, and the other file loads as usual.
TEST(SettingsFiles, AFileThatIsThereButCannotBeReadIsLeftAsItIs) {
    enum class Kind { AnothersPrivateFile, LoopOfLinks, Folder, Fifo };
    const struct {
        const char* what;
        const char* file;
        Kind kind;
        const char* box;
    } cases[] = {
        {"Key.dat private to another", "Key.dat", Kind::AnothersPrivateFile, "キーデータ読み込み失敗。"},
        {"Key.dat a loop of links", "Key.dat", Kind::LoopOfLinks, "キーデータ読み込み失敗。"},
        {"a folder as Key.dat", "Key.dat", Kind::Folder, "キーデータ読み込み失敗。"},
        {"a FIFO as Key.dat", "Key.dat", Kind::Fifo, "キーデータ読み込み失敗。"},
        {"Option.dat private to another", "Option.dat", Kind::AnothersPrivateFile, "オプションデータ読み込み失敗。"},
        {"Option.dat a loop of links", "Option.dat", Kind::LoopOfLinks, "オプションデータ読み込み失敗。"},
        {"a folder as Option.dat", "Option.dat", Kind::Folder, "オプションデータ読み込み失敗。"},
        {"a FIFO as Option.dat", "Option.dat", Kind::Fifo, "オプションデータ読み込み失敗。"},
    };
    const Bytes defaultKeys = kKeyboardRecord + kKeyboardRecord + kKeyboardRecord + kKeyboardRecord;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hmtest::RunInChild([&] {
            const bool keyFile = std::string(c.file) == "Key.dat";
            const Bytes stored = keyFile ? PadRecord(1) + PadRecord(0) + PadRecord(3) + PadRecord(2)
                                         : Bytes(284, '\x01');
            switch (c.kind) {
            case Kind::AnothersPrivateFile: hmtest::WriteBytes(c.file, stored); break;
            case Kind::LoopOfLinks:
                ASSERT_EQ(symlink("Loop.dat", c.file), 0);
                ASSERT_EQ(symlink(c.file, "Loop.dat"), 0);
                break;
            case Kind::Folder: ASSERT_EQ(mkdir(c.file, 0755), 0); break;
            case Kind::Fifo: ASSERT_EQ(mkfifo(c.file, 0644), 0); break;
            }
            struct stat before;
            if (c.kind == Kind::AnothersPrivateFile) {
                // Root's and private, the game run as another user; run as
                // a user, a file whose bits let nobody read it.
                ASSERT_EQ(chmod(c.file, 0600), 0);
                const hmtest::AsAnotherUser other;
                if (!other.Active()) {
                    ASSERT_EQ(chmod(c.file, 0), 0);
                }
                ASSERT_EQ(lstat(c.file, &before), 0);
                EXPECT_EQ(RunBoot(), 0);
            } else {
                ASSERT_EQ(lstat(c.file, &before), 0);
                EXPECT_EQ(RunBoot(), 0);
            }
            EXPECT_EQ(hmtest::BoxTexts(), std::vector<std::string>{c.box});
            struct stat after;
            ASSERT_EQ(lstat(c.file, &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not one made in its place";
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            if (c.kind == Kind::AnothersPrivateFile) {
                ASSERT_EQ(chmod(c.file, 0600), 0);
                EXPECT_EQ(hmtest::ReadBytes(c.file), stored);
            }
            if (c.kind == Kind::LoopOfLinks) {
                EXPECT_EQ(std::filesystem::read_symlink(c.file), "Loop.dat");
            }
            EXPECT_EQ(AsBytes(GetGameInfo()->keys, 56), defaultKeys);
            EXPECT_EQ(AsBytes(&GetGameInfo()->option, 284), DefaultOptionBytes());
            EXPECT_EQ(hmtest::ReadBytes(keyFile ? "Option.dat" : "Key.dat"),
                      keyFile ? DefaultOptionBytes() : defaultKeys);
        }, 30);  // a FIFO read would hold the load for ever
    }
}

// An Option.dat that cannot be read back once the defaults were written in
// its place is the game's own: the title's counters go into it.  One whose
// defaults were written short (so the old state stands: no file) and that
// cannot be read is left alone.
TEST(SettingsFiles, TheTitlesCountersGoIntoAnOptionFileOnlyOnceTheDefaultsWereWrittenWhole) {
    const struct {
        const char* what;
        bool writtenShort;
        std::vector<std::string> boxes;
        bool counted;  // the title's counters are written
    } cases[] = {
        {"written whole, then unreadable", false, {"オプションデータ読み込み失敗。"}, true},
        {"written short, then unreadable", true, {"オプションデータ書き込み失敗。", "オプションデータ読み込み失敗。"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hmtest::RunInChild([&] {
            if (c.writtenShort) platform::faults::Arm("WriteWholeFile(Option.dat)", 100, 1);
            // The first read finds no file; the read back is refused.
            platform::faults::Arm("OpenFile(Option.dat,rb)", EACCES, 1, 1);
            EXPECT_EQ(RunBoot(), 0);
            EXPECT_EQ(hmtest::BoxTexts(), c.boxes);
            GameInfo* info = GetGameInfo();
            info->option.sequenceTotal = 7;
            info->WriteTitleCounters();
            if (c.counted) {
                EXPECT_EQ(hmtest::ReadBytes("Option.dat"), AsBytes(&info->option, sizeof info->option));
            } else {
                EXPECT_FALSE(hmtest::FileExists("Option.dat"));
            }
        });
    }
}

TEST(SettingsFiles, ReadOnlyShortOptionFileIsTriedOnce) {
    hmtest::RunInChild([] {
        hmtest::WriteBytes("Option.dat", "short");
        ASSERT_EQ(chmod("Option.dat", 0444), 0);
        EXPECT_EQ(RunBoot(), 0);
        // It opens again, still short: only the failed creation is shown.
        EXPECT_EQ(hmtest::BoxTexts(), (std::vector<std::string>{"初回起動失敗。"}));
        EXPECT_EQ(hmtest::ReadBytes("Option.dat"), "short");
        EXPECT_EQ(AsBytes(&GetGameInfo()->option, 284), DefaultOptionBytes());
    });
}

TEST(SettingsFiles, WriteOptionReplacesTheFileOrLeavesItWhole) {
    hmtest::RunInChild([] {
        EXPECT_EQ(RunBoot(), 0);
        GameInfo* info = GetGameInfo();
        info->option.bgmVolume = 2;
        info->option.sequenceTotal = 999999999;
        info->WriteOption();
        EXPECT_EQ(hmtest::ReadBytes("Option.dat"), AsBytes(&info->option, 284));
        const Bytes saved = hmtest::ReadBytes("Option.dat");
        EXPECT_TRUE(platform::headless::MessageBoxes().empty());

        // A write that breaks off leaves the last file whole.
        info->option.bgmVolume = 10;
        platform::faults::Arm("WriteWholeFile(Option.dat)", 10, 1);
        info->WriteOption();
        EXPECT_EQ(hmtest::ReadBytes("Option.dat"), saved);

        // A read-only file: one box, the file unchanged.
        ASSERT_EQ(chmod("Option.dat", 0444), 0);
        info->WriteOption();
        EXPECT_EQ(hmtest::ReadBytes("Option.dat"), saved);
        EXPECT_EQ(hmtest::BoxTexts(),
                  (std::vector<std::string>{"オプション情報書き込み失敗。", "オプション情報書き込み失敗。"}));
    });
}

TEST(SettingsFiles, KeyConfigurationWritesKeyFileWhole) {
    hmtest::RunInChild([] {
        KeyRecord keys[4];
        BuildDefaultKeys(keys, 4);
        EXPECT_TRUE(WriteSettingsFile("Key.dat", keys, sizeof keys));
        EXPECT_EQ(hmtest::ReadBytes("Key.dat"), AsBytes(keys, 56));
        platform::faults::Arm("WriteWholeFile(Key.dat)", 13, 1);
        BuildDefaultKeys(keys, 0);
        EXPECT_FALSE(WriteSettingsFile("Key.dat", keys, sizeof keys));
        EXPECT_EQ(hmtest::ReadBytes("Key.dat").size(), 56u);
        EXPECT_EQ(hmtest::ReadBytes("Key.dat").substr(0, 14), PadRecord(0));
    });
}

TEST(GameInfoRecord, ConstructorSetsTheProgrammeDefaults) {
    GameInfo info;
    EXPECT_EQ(info.eventScene[0], 6);
    EXPECT_EQ(info.eventScene[1], 9);
    EXPECT_EQ(info.eventMatches[0], 3);
    EXPECT_EQ(info.eventMatches[1], 5);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(info.ruleFlags), 4), Hex("00000100"));
    EXPECT_EQ(info.humanPlayers, 0);
}

}  // namespace
