// Reading Key.dat and Option.dat at start-up and writing them on save, and
// the game reading what the settings program saved.
#include "tests/config/config_fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/game_info.h"
#include "foundation/input_devices.h"
#include "tests/frontend/title_fixture.h"

namespace {

using configtest::BytesOf;
using configtest::Item;
using configtest::KeyFileBytes;
using configtest::Record;
using configtest::RunConfig;
using configtest::Window;

// Closes the window on the first turn: the program only starts.
hmtest::GameScript JustStart(int pads = 0) {
    // The hook posts the close on turn 0, so start-up has already read or made both files by then
    // and nothing is saved on the way out.
    hmtest::GameScript s;
    s.pads = pads;
    s.onTurn = [](int turn) {
        if (turn == 0) platform::headless::PostWindowClose();
    };
    return s;
}

// An option record whose every byte the tool does not edit is not zero.
OptionRecord MarkedOption() {
    // The 0x5A fill comes before BuildDefaultOption, so a byte which that function might leave
    // alone has a known value. Tests compare whole records byte by byte and could not do so with
    // stray stack contents.
    OptionRecord o;
    std::memset(&o, 0x5A, sizeof o);
    BuildDefaultOption(&o);
    o.reserved266 = 0x1234;
    o.sequenceTotal = 4321;
    o.sequenceCarry = 2;
    o.sequenceBest = 17;
    o.sequenceBestStep = 3;
    o.reserved282 = 0x4321;
    // This byte lies far past the end of the short version text, after zero bytes. Code that
    // copied the text as a C string would stop at the first zero and lose it.
    o.versionText[200] = 'x';
    return o;
}

// With no files present the start makes both. The disk and the records in memory are checked
// apart, because a right file does not prove that the program itself holds the same values.
TEST(ConfigSettings, MissingFilesAreMadeWithTheGamesDefaults) {
    for (const int pads : {0, 2}) {
        SCOPED_TRACE(pads);
        hmtest::RunInChild([pads] {
            EXPECT_EQ(RunConfig(JustStart(pads)), 0);
            EXPECT_EQ(hmtest::ReadBytes("Key.dat"), configtest::DefaultKeyFile(pads));
            EXPECT_EQ(hmtest::ReadBytes("Option.dat"), configtest::DefaultOptionFile());
            auto* state = config::GetConfigState();
            EXPECT_EQ(KeyFileBytes(state->keyRecords), configtest::DefaultKeyFile(pads));
            EXPECT_EQ(BytesOf(state->optionRecord), configtest::DefaultOptionFile());
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        });
    }
}

// A key file is taken record by record, while an option file counts whole or not at all. Files
// longer than needed are read without complaint and their tail is ignored.
TEST(ConfigSettings, ShortAndLongFilesAreReadAsTheGameReadsThem) {
    struct Case {
        const char* name;
        std::size_t keyBytes;     // of a file of four marked records and more
        std::size_t optionBytes;  // of a marked record and more
        // Whole records taken from the front of the file; the others keep their defaults. With
        // 14-byte records the "short" case has 2 * 14 + 3 = 31 bytes, so two are kept and the 3
        // bytes left over are dropped.
        int keyRecordsKept;
        bool optionKept;
        std::vector<std::string> boxes;
    };
    // Fewer than four whole key records bring one box, whatever the number missing. A short option
    // file brings none, since it is simply made again with the defaults.
    const Case cases[] = {
        {"short", 2 * sizeof(KeyRecord) + 3, 100, 2, false, {"キーデータ読み込み失敗。"}},
        {"one record short", 3 * sizeof(KeyRecord), sizeof(OptionRecord), 3, true, {"キーデータ読み込み失敗。"}},
        {"empty", 0, 0, 0, false, {"キーデータ読み込み失敗。"}},
        {"long", 4 * sizeof(KeyRecord) + 30, sizeof(OptionRecord) + 16, 4, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            KeyRecord marked[4];
            // The first binding runs from 2 to 5 over the four records, so records read in the
            // wrong order would not compare equal.
            for (int i = 0; i < 4; ++i) marked[i] = Record(0, 0, {i + 2, 3, 4, 5, 6, 7, 8, 9, 10});
            // The 64 extra bytes make sure that resize only ever cuts. The longest case wants 56 +
            // 30 = 86 of the 120 bytes; without the tail resize would fill up with zeros.
            std::string keyFile = KeyFileBytes(marked) + std::string(64, '\x33');
            keyFile.resize(c.keyBytes);
            std::string optionFile = BytesOf(MarkedOption()) + std::string(64, '\x44');
            optionFile.resize(c.optionBytes);
            hmtest::WriteBytes("Key.dat", keyFile);
            hmtest::WriteBytes("Option.dat", optionFile);

            EXPECT_EQ(RunConfig(JustStart()), 0);
            auto* state = config::GetConfigState();
            // The expected records start as the defaults and the kept ones are laid over them, so
            // a partly read record must show up as a pure default.
            KeyRecord want[4];
            BuildDefaultKeys(want, 0);
            for (int i = 0; i < c.keyRecordsKept; ++i) want[i] = marked[i];
            EXPECT_EQ(KeyFileBytes(state->keyRecords), KeyFileBytes(want));
            EXPECT_EQ(BytesOf(state->optionRecord), c.optionKept ? BytesOf(MarkedOption()) : configtest::DefaultOptionFile());
            // A key file that exists is read, never rewritten; a short
            // option file is written again with the defaults.
            EXPECT_EQ(hmtest::ReadBytes("Key.dat"), keyFile);
            // The long option file keeps its 300 bytes because starting alone saves nothing. The
            // 100-byte one has become a full default record.
            EXPECT_EQ(hmtest::ReadBytes("Option.dat"), c.optionKept ? optionFile : configtest::DefaultOptionFile());
            EXPECT_EQ(hmtest::BoxTexts(), c.boxes);
        });
    }
}

// The tool reads a file's values outside their ranges as the game does,
// taken into them, and shows what it read.
TEST(ConfigSettings, ValuesOutsideTheirRangesAreReadAsTheGameReadsThem) {
    // Volumes go to the nearest end of 0 to 10, so -19565 reads as 0 and 25 as 10. Pad index 12
    // becomes 7, but screen mode 3 becomes 0, the window, and not the nearer 1.
    hmtest::RunInChild([] {
        OptionRecord stored = MarkedOption();
        stored.bgmVolume = -19565;
        stored.seVolume = 25;
        stored.screenMode = 3;
        hmtest::WriteBytes("Option.dat", BytesOf(stored));
        KeyRecord keys[4];
        BuildDefaultKeys(keys, 0);
        keys[2] = Record(1, 12, {100, 101, 102, 103, 0, 1, 2, 3, 4});
        hmtest::WriteBytes("Key.dat", KeyFileBytes(keys));
        hmtest::GameScript script = JustStart();
        // This replaces the hook that JustStart installed, so it has to post the close itself or
        // the window would stay open.
        script.onTurn = [](int turn) {
            if (turn != 0) return;
            auto* state = config::GetConfigState();
            EXPECT_EQ(configtest::Text(state->optionPanel.musicValue), "0");
            EXPECT_EQ(configtest::Text(state->optionPanel.effectValue), "10");
            // Labels count pads from one: the stored 12 is taken to index 7 and shown as PAD8.
            EXPECT_EQ(configtest::Text(state->playerPanels[2].deviceLabel), "PAD8");
            platform::headless::PostWindowClose();
        };
        EXPECT_EQ(RunConfig(script), 0);
        // The records are checked as well as the labels, because a save writes the records:
        // limiting the values only for display would put the bad ones back on disk.
        auto* state = config::GetConfigState();
        EXPECT_EQ(state->optionRecord.bgmVolume, 0);
        EXPECT_EQ(state->optionRecord.seVolume, 10);
        EXPECT_EQ(state->optionRecord.screenMode, 0);
        EXPECT_EQ(state->keyRecords[2].padIndex, 7);
    });
}

// For either file the failed creation is reported first and the failed read after it, with the key
// file handled before the option file. That gives the order of the four boxes below.
TEST(ConfigSettings, FilesThatCannotBeMadeLeaveTheDefaultsAndTheToolGoesOn) {
    hmtest::RunInChild([] {
        // A result of -1 stands for a file that cannot be opened, and 10 for a write that stops
        // after 10 of the 284 bytes. The last argument limits the fault to one use, so start-up
        // spends it and the later save goes through.
        platform::faults::Arm("WriteWholeFile(Key.dat)", -1, 1);
        platform::faults::Arm("WriteWholeFile(Option.dat)", 10, 1);
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            if (turn == 0) platform::headless::PostClickOn(Item(config::kSaveButtonId));
        };
        EXPECT_EQ(RunConfig(script), 0);
        EXPECT_EQ(hmtest::BoxTexts(), (std::vector<std::string>{"初回起動失敗。", "キーデータ読み込み失敗。",
                                                                "オプションデータ書き込み失敗。",
                                                                "オプションデータ読み込み失敗。"}));
        // The save later writes both.
        EXPECT_EQ(hmtest::ReadBytes("Key.dat"), configtest::DefaultKeyFile(0));
        EXPECT_EQ(hmtest::ReadBytes("Option.dat"), configtest::DefaultOptionFile());
    });
}

// As in the game, a file that is there but cannot be read is never
// replaced by the defaults at start-up: the tool says so and goes on with
// the defaults.
TEST(ConfigSettings, FilesThatCannotBeReadAreLeftAsTheyAre) {
    // Two links that point at each other make a name that exists but cannot be opened. Unlike
    // cleared permission bits, this also holds when the tests run as root.
    hmtest::RunInChild([] {
        for (const char* file : {"Key.dat", "Option.dat"}) {
            const std::string loop = std::string(file) + ".loop";
            ASSERT_EQ(symlink(loop.c_str(), file), 0);
            ASSERT_EQ(symlink(file, loop.c_str()), 0);
        }
        // Two pads are attached so that the fallback is seen to be the defaults for the pads
        // present, not the plain keyboard ones.
        EXPECT_EQ(RunConfig(JustStart(2)), 0);
        EXPECT_EQ(hmtest::BoxTexts(), (std::vector<std::string>{"キーデータ読み込み失敗。", "オプションデータ読み込み失敗。"}));
        // read_symlink looks at the link itself without following it, so it works on the loop and
        // shows that no regular file took its place.
        EXPECT_EQ(std::filesystem::read_symlink("Key.dat"), "Key.dat.loop");
        EXPECT_EQ(std::filesystem::read_symlink("Option.dat"), "Option.dat.loop");
        auto* state = config::GetConfigState();
        EXPECT_EQ(KeyFileBytes(state->keyRecords), configtest::DefaultKeyFile(2));
        EXPECT_EQ(BytesOf(state->optionRecord), configtest::DefaultOptionFile());
    });
}

// The reserved bytes of the last key record and the marked option fields have no control in the
// window. They must come back from the save exactly as they were read.
TEST(ConfigSettings, SaveWritesBothFilesWholeWithOnlyTheEditedFieldsChanged) {
    hmtest::RunInChild([] {
        KeyRecord keys[4];
        BuildDefaultKeys(keys, 0);
        keys[3].reserved0 = 7;
        keys[3].reserved13 = 9;
        hmtest::WriteBytes("Key.dat", KeyFileBytes(keys));
        hmtest::WriteBytes("Option.dat", BytesOf(MarkedOption()));
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            if (turn == 0) {
                // A scroll message names its bar by the window handle in LPARAM. SendMessageA has
                // done its work when it returns, whereas the click below is only posted and is
                // handled later from the queue.
                SendMessageA(Window(), WM_HSCROLL, SB_LEFT, reinterpret_cast<LPARAM>(Item(config::kMusicBarId)));
                SendMessageA(Window(), WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(Item(config::kEffectBarId)));
                platform::headless::PostClickOn(Item(config::kFullScreenRadioId));
            }
            if (turn == 3) platform::headless::PostClickOn(Item(config::kSaveButtonId));
        };
        EXPECT_EQ(RunConfig(script), 0);
        // The script never closes the window, so the run ends because a successful save closes it.
        // The limit of 10 shows that this comes soon after the click on turn 3.
        EXPECT_LT(hmtest::TurnsRun(), 10);
        OptionRecord want = MarkedOption();
        want.screenMode = 1;
        want.bgmVolume = 0;
        // One step right from the default 8 gives 9, while SB_LEFT takes the music all the way to
        // 0.
        want.seVolume = 9;
        EXPECT_EQ(hmtest::ReadBytes("Key.dat"), KeyFileBytes(keys));
        EXPECT_EQ(hmtest::ReadBytes("Option.dat"), BytesOf(want));
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    });
}

// A player's Key.dat may be a link to a file kept elsewhere and Option.dat
// private to them: the save writes through the link, keeps each file's
// permission bits, and clears what a save killed part way left beside them.
TEST(ConfigSettings, ASaveKeepsLinksAndModesAndClearsWhatKilledSavesLeft) {
    hmtest::RunInChild([] {
        ASSERT_EQ(mkdir("mine", 0755), 0);
        hmtest::WriteBytes("mine/Key.dat", configtest::DefaultKeyFile(0));
        ASSERT_EQ(symlink("mine/Key.dat", "Key.dat"), 0);
        hmtest::WriteBytes("Option.dat", configtest::DefaultOptionFile());
        ASSERT_EQ(chmod("Option.dat", 0600), 0);
        // The child exits at once and is reaped, which yields the number of a process that is no
        // longer running. The leftover file below carries it in its name, as a save killed part
        // way would have left it.
        const pid_t gone = fork();
        if (gone == 0) _exit(0);
        ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
        const std::string stale = "Option.dat.tmp" + std::to_string(gone) + "-0";
        hmtest::WriteBytes(stale.c_str(), "cut off");
        hmtest::MakeOld(stale.c_str(), 11 * 60);
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            if (turn == 0) {
                // The binding is changed straight in the program's state, after start-up has read
                // the files. Set any earlier, it would be overwritten by that read.
                config::GetConfigState()->keyRecords[1].keyB = 0x1F;
                platform::headless::PostClickOn(Item(config::kFullScreenRadioId));
            }
            if (turn == 3) platform::headless::PostClickOn(Item(config::kSaveButtonId));
        };
        EXPECT_EQ(RunConfig(script), 0);
        KeyRecord keys[4];
        BuildDefaultKeys(keys, 0);
        keys[1].keyB = 0x1F;
        EXPECT_EQ(hmtest::ReadBytes("mine/Key.dat"), KeyFileBytes(keys));
        // A save that renamed a new file over Key.dat would turn the link into a regular file and
        // leave the old bindings in mine/Key.dat, so both the target's bytes and the link are
        // checked.
        EXPECT_EQ(std::filesystem::read_symlink("Key.dat"), "mine/Key.dat");
        struct stat st;
        ASSERT_EQ(stat("Option.dat", &st), 0);
        // Only the permission bits are compared; st_mode also holds the file type. A replacement
        // file made with the usual mode would be readable by others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Byte 260 is the low byte of the 16-bit screen mode, stored little-endian, so full screen
        // reads as 1 here.
        EXPECT_EQ(hmtest::ReadBytes("Option.dat")[260], 1) << "full screen saved";
        EXPECT_FALSE(hmtest::FileExists(stale.c_str()));
    });
}

// The screen mode saved is the radio checked, from either mode the file held.
TEST(ConfigSettings, SaveWritesTheScreenModeOfTheCheckedRadio) {
    // The case without a click matters too: the radio must have been set from the file at
    // start-up, or saving would turn a stored full screen into a window.
    const struct {
        const char* what;
        std::int16_t stored;
        int clicked;  // 0: none
        std::int16_t saved;
    } cases[] = {
        {"window to full screen", 0, config::kFullScreenRadioId, 1},
        {"full screen to window", 1, config::kWindowRadioId, 0},
        {"full screen kept", 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hmtest::RunInChild([&c] {
            OptionRecord stored = MarkedOption();
            stored.screenMode = c.stored;
            hmtest::WriteBytes("Option.dat", BytesOf(stored));
            hmtest::GameScript script;
            script.onTurn = [&c](int turn) {
                if (turn == 0 && c.clicked) platform::headless::PostClickOn(Item(c.clicked));
                if (turn == 3) platform::headless::PostClickOn(Item(config::kSaveButtonId));
            };
            EXPECT_EQ(RunConfig(script), 0);
            OptionRecord want = stored;
            want.screenMode = c.saved;
            EXPECT_EQ(hmtest::ReadBytes("Option.dat"), BytesOf(want));
        });
    }
}

TEST(ConfigSettings, AFailedSaveSaysSoKeepsTheOldFileAndTheWindowOpen) {
    struct Case {
        const char* fault;
        // What the faulted write reports: -1 for a failed open, otherwise the bytes written, here
        // 20 of 56 or 100 of 284. The two kinds show different boxes.
        std::int64_t result;
        const char* box;
        bool keyWritten;     // Key.dat already has the new bytes
        bool optionWritten;  // and Option.dat
    };
    const Case cases[] = {
        {"WriteWholeFile(Key.dat)", -1, "キーコンフィグデータファイルオープン失敗。", false, false},
        {"WriteWholeFile(Key.dat)", 20, "キーデータ書き込み失敗。", false, true},
        {"WriteWholeFile(Option.dat)", -1, "オプションデータファイルオープン失敗。", true, false},
        {"WriteWholeFile(Option.dat)", 100, "オプションデータ書き込み失敗。", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        hmtest::RunInChild([&c] {
            const std::string oldKeys = configtest::DefaultKeyFile(0);
            const std::string oldOption = configtest::DefaultOptionFile();
            hmtest::WriteBytes("Key.dat", oldKeys);
            hmtest::WriteBytes("Option.dat", oldOption);
            std::string keysAfterFailure, optionAfterFailure;
            hmtest::GameScript script;
            script.onTurn = [&](int turn) {
                if (turn == 0) {
                    // An edit in each file.
                    config::GetConfigState()->keyRecords[0].keyA = 0x1E;
                    platform::headless::PostClickOn(Item(config::kFullScreenRadioId));
                    // Armed for a single use just before the click, so the first save meets the
                    // fault and the one on turn 8 does not.
                    platform::faults::Arm(c.fault, c.result, 1);
                    platform::headless::PostClickOn(Item(config::kSaveButtonId));
                }
                if (turn == 8) {
                    // The files are read before the second save is posted, since that save
                    // replaces the very bytes being checked.
                    keysAfterFailure = hmtest::ReadBytes("Key.dat");
                    optionAfterFailure = hmtest::ReadBytes("Option.dat");
                    platform::headless::PostClickOn(Item(config::kSaveButtonId));
                }
            };
            EXPECT_EQ(RunConfig(script), 0);
            EXPECT_GT(hmtest::TurnsRun(), 8);  // still open after the failure
            EXPECT_EQ(hmtest::BoxTexts(), (std::vector<std::string>{c.box}));
            KeyRecord keys[4];
            BuildDefaultKeys(keys, 0);
            keys[0].keyA = 0x1E;
            OptionRecord option;
            BuildDefaultOption(&option);
            option.screenMode = 1;
            // Even after a write cut off at 20 bytes the old file must be there whole, not a
            // 20-byte piece of the new one.
            EXPECT_EQ(keysAfterFailure, c.keyWritten ? KeyFileBytes(keys) : oldKeys);
            EXPECT_EQ(optionAfterFailure, c.optionWritten ? BytesOf(option) : oldOption);
            // The second save wrote both.
            EXPECT_EQ(hmtest::ReadBytes("Key.dat"), KeyFileBytes(keys));
            EXPECT_EQ(hmtest::ReadBytes("Option.dat"), BytesOf(option));
        });
    }
}

// The two programs run one after the other in separate child processes. Strings assigned in a
// child never reach the parent, so the saved files travel through the disk.
TEST(ConfigSettings, TheGameReadsAndUsesWhatTheToolSaved) {
    std::string keyFile, optionFile;
    // Files of this process's own, so that two copies of the test side by side never read each
    // other's.
    const std::string handedOver = HM_BINARY_DIR "/config_saved_" + std::to_string(getpid()) + "_";
    hmtest::RunInChild([&] {
        configtest::CaptureScript capture;
        capture.player = 0;
        // The capture asks for up, down, left, right, A, B, C, D and pause in that order, so 0x11
        // becomes up and 0x39 pause.
        for (int code : {0x11, 0x1F, 0x1E, 0x20, 0x24, 0x25, 0x26, 0x27, 0x39}) capture.inputs.push_back(configtest::Key(code));
        capture.also = [](int turn) {
            if (turn == 0) {
                SendMessageA(Window(), WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(Item(config::kEffectBarId)));
                platform::headless::PostClickOn(Item(config::kFullScreenRadioId));
            }
        };
        capture.save = true;
        EXPECT_EQ(RunConfig(capture.Script()), 0);
        // A captured keyboard binding stores pad index -1, unlike the default keyboard record,
        // which stores 0.
        EXPECT_EQ(BytesOf(config::GetConfigState()->keyRecords[0]),
                  BytesOf(Record(0, -1, {0x11, 0x1F, 0x1E, 0x20, 0x24, 0x25, 0x26, 0x27, 0x39})));
        // Handed to the parent process through files of its own folder.
        const std::string keys = hmtest::ReadBytes("Key.dat"), option = hmtest::ReadBytes("Option.dat");
        ASSERT_EQ(keys.size(), 56u);
        ASSERT_EQ(option.size(), 284u);
        hmtest::WriteBytes((handedOver + "Key.dat").c_str(), keys);
        hmtest::WriteBytes((handedOver + "Option.dat").c_str(), option);
    });
    keyFile = hmtest::ReadBytes((handedOver + "Key.dat").c_str());
    optionFile = hmtest::ReadBytes((handedOver + "Option.dat").c_str());
    // Removed before the size is asserted, so that a failing assert leaves no files behind in the
    // build folder.
    std::filesystem::remove(handedOver + "Key.dat");
    std::filesystem::remove(handedOver + "Option.dat");
    // A failed ASSERT in the child only leaves the child's own function, so the size is checked
    // again before the game is given the bytes.
    ASSERT_EQ(keyFile.size(), 56u);
    ASSERT_FALSE(titletest::DataFolder().empty());
    hmtest::RunInChild([&] {
        std::error_code ec;
        // The error_code form turns a failed link into a test failure with its message instead of
        // an exception.
        std::filesystem::create_directory_symlink(titletest::DataFolder(), "data", ec);
        ASSERT_FALSE(ec) << ec.message();
        hmtest::WriteBytes("Key.dat", keyFile);
        hmtest::WriteBytes("Option.dat", optionFile);
        InputMask seen = 0;
        hmtest::GameScript script;
        script.onTurn = [&](int turn) {
            if (turn == 3) platform::headless::SetKey(0x11, true);  // player 1's new up, held
            // The bits of all turns are gathered, so the final comparison with INPUT_UP proves
            // both that the new key works and that no other input ever appeared.
            seen |= GetPlayerInput(GetGameInfo()->keys[0]);
            if (turn == 300) platform::headless::PostWindowClose();
        };
        hmtest::RunGame(script);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(GetGameInfo()->keys), 56), keyFile);
        const OptionRecord& o = GetGameInfo()->option;
        EXPECT_EQ(o.screenMode, 1);
        // The default 8 less the one step left; the music was not touched and stays at 8.
        EXPECT_EQ(o.seVolume, 7);
        EXPECT_EQ(o.bgmVolume, 8);
        EXPECT_EQ(seen, INPUT_UP);
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    });
}

}  // namespace
