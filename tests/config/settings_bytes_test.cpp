// Key.dat and Option.dat as the settings program reads and writes them,
// byte by byte: every expected file here is written out by hand from the
// files' layout, so that a fault shared by the program's writer and reader
// (a field in the wrong place, a default wrong in both) still shows.
#include "tests/config/config_fixture.h"

namespace {

using configtest::Item;
using configtest::RunConfig;
using configtest::Text;
using configtest::ValueTexts;
using configtest::Window;

using Bytes = std::string;

using hmtest::Hex;

// Key records: device, reserved, pad index (two bytes), up, down, left,
// right, A, B, C, D, pause, reserved.
const Bytes kKeyboardDefault = Hex("00 00 0000 C8 D0 CB CD 2C 2D 2E 2F 30 00");
const Bytes kPad0Default = Hex("01 00 0000 64 65 66 67 00 01 02 03 04 00");
const Bytes kPad1Default = Hex("01 00 0100 64 65 66 67 00 01 02 03 04 00");

// An option record: version 1.02 as a float, the version text zero-filled
// to byte 260, then the 24 bytes from the screen mode on.
Bytes OptionBytes(const char* from260) {
    Bytes b = Hex("5C8F823F") + "Harumonaria 1.00";
    b.resize(260, '\0');
    b += Hex(from260);
    EXPECT_EQ(b.size(), 284u);
    return b;
}
// Window, music 8, effects 8, the title's counters 0.
const char* const kDefaultTail = "0000 0800 0800 0000 00000000 0000 0000 00000000 0000 0000";

hmtest::GameScript CloseAtOnce(int pads) {
    hmtest::GameScript s;
    s.pads = pads;
    s.onTurn = [](int turn) {
        if (turn == 0) platform::headless::PostWindowClose();
    };
    return s;
}

TEST(ConfigSettingsBytes, FirstStartWritesTheDefaultFiles) {
    const struct {
        int pads;
        Bytes keys;
    } cases[] = {
        {0, kKeyboardDefault + kKeyboardDefault + kKeyboardDefault + kKeyboardDefault},
        {2, kPad0Default + kPad1Default + kKeyboardDefault + kKeyboardDefault},
        {4, kPad0Default + kPad1Default + Hex("01 00 0200 64 65 66 67 00 01 02 03 04 00") +
                Hex("01 00 0300 64 65 66 67 00 01 02 03 04 00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pads);
        hmtest::RunInChild([&c] {
            EXPECT_EQ(RunConfig(CloseAtOnce(c.pads)), 0);
            EXPECT_EQ(hmtest::ReadBytes("Key.dat"), c.keys);
            EXPECT_EQ(hmtest::ReadBytes("Option.dat"), OptionBytes(kDefaultTail));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        });
    }
}

// Every binding, volume and counter different, the reserved bytes not zero.
const Bytes kStoredKeys = Hex("00 00 0000 10 11 12 13 1E 1F 20 21 39 00"    // Q W E R, A S D F, Space
                              "01 00 0100 64 65 66 67 00 01 02 03 04 00"    // pad 2
                              "01 07 0000 64 65 66 67 09 08 07 06 05 0B"    // pad 1, buttons backwards
                              "00 00 0000 C8 D0 CB CD 2C 2D 2E 2F 30 00");  // the arrows, Z X C V B
const char* const kStoredTail = "0000 0500 0300 3412 15CD5B07 0200 7856 2A000000 0100 CDAB";

TEST(ConfigSettingsBytes, PanelsShowEachFieldOfTheFilesAndSaveWritesThemBack) {
    hmtest::RunInChild([] {
        hmtest::WriteBytes("Key.dat", kStoredKeys);
        hmtest::WriteBytes("Option.dat", OptionBytes(kStoredTail));
        hmtest::GameScript script;
        script.pads = 2;
        script.onTurn = [](int turn) {
            if (turn == 0) {
                auto* state = config::GetConfigState();
                const struct {
                    const char* device;
                    std::vector<std::string> values;
                } want[4] = {
                    {"KEYBOARD", {"Q", "W", "E", "R", "A", "S", "D", "F", "Space"}},
                    {"PAD2", {"↑", "↓", "←", "→", "1", "2", "3", "4", "5"}},
                    {"PAD1", {"↑", "↓", "←", "→", "10", "9", "8", "7", "6"}},
                    {"KEYBOARD", {"↑", "↓", "←", "→", "Z", "X", "C", "V", "B"}},
                };
                for (int p = 0; p < 4; ++p) {
                    SCOPED_TRACE(p);
                    EXPECT_EQ(Text(state->playerPanels[p].deviceLabel), want[p].device);
                    EXPECT_EQ(ValueTexts(p), want[p].values);
                }
                EXPECT_EQ(Text(state->optionPanel.musicValue), "5");
                EXPECT_EQ(Text(state->optionPanel.effectValue), "3");
                EXPECT_EQ(IsDlgButtonChecked(Window(), config::kWindowRadioId), BST_CHECKED);
                platform::headless::PostClickOn(Item(config::kSaveButtonId));
            }
        };
        EXPECT_EQ(RunConfig(script), 0);
        EXPECT_EQ(hmtest::ReadBytes("Key.dat"), kStoredKeys);
        EXPECT_EQ(hmtest::ReadBytes("Option.dat"), OptionBytes(kStoredTail));
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    });
}

TEST(ConfigSettingsBytes, EditedOptionsAreWrittenInTheirOwnBytes) {
    hmtest::RunInChild([] {
        hmtest::WriteBytes("Key.dat", kStoredKeys);
        hmtest::WriteBytes("Option.dat", OptionBytes(kStoredTail));
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            if (turn == 0) {
                SendMessageA(Window(), WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(Item(config::kMusicBarId)));
                SendMessageA(Window(), WM_HSCROLL, SB_LEFT, reinterpret_cast<LPARAM>(Item(config::kEffectBarId)));
                platform::headless::PostClickOn(Item(config::kFullScreenRadioId));
            }
            if (turn == 3) platform::headless::PostClickOn(Item(config::kSaveButtonId));
        };
        EXPECT_EQ(RunConfig(script), 0);
        // Full screen, music 6, effects 0; the counters and reserved bytes
        // as they were.
        EXPECT_EQ(hmtest::ReadBytes("Option.dat"),
                  OptionBytes("0100 0600 0000 3412 15CD5B07 0200 7856 2A000000 0100 CDAB"));
        EXPECT_EQ(hmtest::ReadBytes("Key.dat"), kStoredKeys);
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    });
}

constexpr LONG kMin = -32768;
constexpr LONG kMax = 32768;

TEST(ConfigSettingsBytes, CapturedBindingsAreWrittenInTheirOwnBytes) {
    using configtest::Key;
    using configtest::PadButton;
    using configtest::PadStick;
    const struct {
        const char* name;
        int pads;
        int player;
        std::vector<configtest::Input> inputs;
        Bytes keys;  // the whole Key.dat after the save
    } cases[] = {
        {"keyboard",
         0,
         1,
         {Key(0x11), Key(0x1F), Key(0x1E), Key(0x20), Key(0x24), Key(0x25), Key(0x26), Key(0x27), Key(0x39)},
         kKeyboardDefault + Hex("00 00 FFFF 11 1F 1E 20 24 25 26 27 39 00") + kKeyboardDefault + kKeyboardDefault},
        {"second pad",
         2,
         3,
         {PadStick(1, 0, kMin), PadStick(1, 0, kMax), PadStick(1, kMin, 0), PadStick(1, kMax, 0), PadButton(1, 7),
          PadButton(1, 3), PadButton(1, 9), PadButton(1, 5), PadButton(1, 6)},
         kPad0Default + kPad1Default + kKeyboardDefault + Hex("01 00 0100 64 65 66 67 07 03 09 05 06 00")},
        {"pad buttons as directions",
         1,
         0,
         {PadButton(0, 12), PadButton(0, 13), PadButton(0, 14), PadButton(0, 15), PadButton(0, 0), PadButton(0, 1),
          PadButton(0, 2), PadButton(0, 3), PadButton(0, 11)},
         Hex("01 00 0000 0C 0D 0E 0F 00 01 02 03 0B 00") + kKeyboardDefault + kKeyboardDefault + kKeyboardDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            configtest::CaptureScript capture;
            capture.player = c.player;
            capture.inputs = c.inputs;
            capture.save = true;
            hmtest::GameScript script = capture.Script();
            script.pads = c.pads;
            EXPECT_EQ(RunConfig(script), 0);
            EXPECT_EQ(hmtest::ReadBytes("Key.dat"), c.keys);
            EXPECT_EQ(hmtest::ReadBytes("Option.dat"), OptionBytes(kDefaultTail));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        });
    }
}

}  // namespace
