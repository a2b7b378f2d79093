// Capturing a player's bindings from the keyboard or a pad, and what the
// window does meanwhile.
#include "tests/config/config_fixture.h"

#include "platform/core/clock.h"

namespace {

using configtest::Input;
using configtest::Item;
using configtest::Key;
using configtest::PadButton;
using configtest::PadStick;
using configtest::Record;
using configtest::RunConfig;
using configtest::Text;
using configtest::ValueTexts;

constexpr LONG kMin = -32768;
constexpr LONG kMax = 32768;
constexpr LONG kCentre = 0;

// Runs the capture with `pads` pads attached and checks that Key.dat holds
// the defaults for them with `want` in the capturing player's place.
void ExpectSavedCapture(const configtest::CaptureScript& capture, int pads, const KeyRecord& want) {
    auto script = capture.Script();
    script.pads = pads;
    EXPECT_EQ(RunConfig(script), 0);
    KeyRecord keys[4];
    BuildDefaultKeys(keys, pads);
    keys[capture.player] = want;
    EXPECT_EQ(hmtest::ReadBytes("Key.dat"), configtest::KeyFileBytes(keys));
}

TEST(ConfigCapture, KeyboardFillsTheNineBindingsSkippingReservedAndTakenKeys) {
    hmtest::RunInChild([] {
        configtest::CaptureScript capture;
        capture.player = 2;
        capture.inputs = {Key(0x11), Key(0x11), Key(0x1F), Key(0x3B), Key(0x1E), Key(0x20), Key(0x24),
                          Key(0x1C), Key(0x25), Key(0x26), Key(0xD3), Key(0x58), Key(0x59), Key(0x66), Key(0x39)};
        capture.save = true;
        bool checkedHalfWay = false;
        capture.also = [&checkedHalfWay](int turn) {
            // A keyboard that cannot be read for a while only costs passes.
            if (turn == 2) platform::faults::Arm("IDirectInputDevice8::GetDeviceState/keyboard", DIERR_GENERIC, 3);
            // W taken as up: the other eight wait empty.
            if (turn == configtest::CaptureScript::kFirst + 3) {
                EXPECT_EQ(ValueTexts(2), (std::vector<std::string>{"W", "", "", "", "", "", "", "", ""}));
                checkedHalfWay = true;
            }
        };
        EXPECT_EQ(RunConfig(capture.Script()), 0);
        EXPECT_TRUE(checkedHalfWay);

        const KeyRecord want = Record(0, -1, {0x11, 0x1F, 0x1E, 0x20, 0x24, 0x25, 0x26, 0xD3, 0x39});
        KeyRecord keys[4];
        BuildDefaultKeys(keys, 0);
        keys[2] = want;
        EXPECT_EQ(hmtest::ReadBytes("Key.dat"), configtest::KeyFileBytes(keys));
        EXPECT_EQ(Text(config::GetConfigState()->playerPanels[2].deviceLabel), "KEYBOARD");
        // Delete (211) is shown by its name, as on the game's keys page.
        EXPECT_EQ(ValueTexts(2), (std::vector<std::string>{"W", "S", "A", "D", "J", "K", "L", "Delete", "Space"}));
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    });
}

// Each reserved key pressed alone is passed over and the key beside it,
// pressed next, is taken: Enter (28), F1..F10 (59..68) and F11..F15 with the
// codes between (87..102); Escape (1) cancels the capture instead (below).
// Every player's own set button starts a capture for that player alone.
struct ReservedEdgeCase {
    int player;
    std::vector<int> keys;  // pressed one at a time
    std::vector<int> bound;  // the nine bindings taken, up first
    std::vector<std::string> texts;
};

const ReservedEdgeCase kReservedEdgeCases[] = {
    {0, {2, 28, 27, 29, 59, 58, 68, 69, 87, 86, 102, 103, 0x10, 0x11},
     {2, 27, 29, 58, 69, 86, 103, 0x10, 0x11}, {"1", "]", "L-Ctrl", "CLock", "NLock", "", "", "Q", "W"}},
    {1, {28, 29, 2, 102, 103, 87, 86, 68, 69, 59, 58, 27, 0x12, 0x13},
     {29, 2, 103, 86, 69, 58, 27, 0x12, 0x13}, {"L-Ctrl", "1", "", "", "NLock", "CLock", "]", "E", "R"}},
    {2, {59, 58, 68, 69, 2, 28, 27, 87, 86, 102, 103, 29, 0x14, 0x15},
     {58, 69, 2, 27, 86, 103, 29, 0x14, 0x15}, {"CLock", "NLock", "1", "]", "", "", "L-Ctrl", "T", "Y"}},
    {3, {87, 86, 102, 103, 59, 58, 68, 69, 28, 27, 2, 29, 0x16, 0x17},
     {86, 103, 58, 69, 27, 2, 29, 0x16, 0x17}, {"", "", "CLock", "NLock", "]", "1", "L-Ctrl", "U", "I"}},
};

TEST(ConfigCapture, ReservedKeysArePassedOverOnBothSidesOfTheirRangesForEveryPlayer) {
    for (const ReservedEdgeCase& c : kReservedEdgeCases) {
        SCOPED_TRACE(testing::Message() << "player " << c.player + 1);
        hmtest::RunInChild([&c] {
            configtest::CaptureScript capture;
            capture.player = c.player;
            for (int key : c.keys) capture.inputs.push_back(Key(key));
            capture.save = true;
            ExpectSavedCapture(capture, 0, Record(0, -1, c.bound));
            EXPECT_EQ(ValueTexts(c.player), c.texts);
        });
    }
}

// The stick's four ends, each once as the first input (it makes the pad
// the device and is the up binding) and the others after it; then the
// buttons, where one already bound to D is refused for pause and the
// highest button, 32, is taken.
constexpr LONG kStickEnds[4][2] = {{kCentre, kMin}, {kCentre, kMax}, {kMin, kCentre}, {kMax, kCentre}};

TEST(ConfigCapture, EachEndOfTheStickBindsItsOwnDirectionFirstOrLater) {
    for (int first = 0; first < 4; ++first) {
        SCOPED_TRACE(testing::Message() << "first end " << first);
        hmtest::RunInChild([first] {
            static const char* const kArrows[4] = {"↑", "↓", "←", "→"};
            configtest::CaptureScript capture;
            capture.player = first;
            std::vector<int> codes;
            std::vector<std::string> texts;
            for (int i = 0; i < 4; ++i) {
                const int end = (first + i) % 4;
                capture.inputs.push_back(PadStick(0, kStickEnds[end][0], kStickEnds[end][1]));
                codes.push_back(100 + end);
                texts.push_back(kArrows[end]);
            }
            for (int b : {3, 5, 7, 8, 8, 31}) capture.inputs.push_back(PadButton(0, b));
            for (int b : {3, 5, 7, 8, 31}) {
                codes.push_back(b);
                texts.push_back(std::to_string(b + 1));
            }
            capture.save = true;
            ExpectSavedCapture(capture, 1, Record(1, 0, codes));
            EXPECT_EQ(Text(config::GetConfigState()->playerPanels[first].deviceLabel), "PAD1");
            EXPECT_EQ(ValueTexts(first), texts);
        });
    }
}

// The capture starts a tenth of a second after the set button is pressed,
// so that a key that pressed it (Space on the focused button) and is let go
// at once is not taken as the first binding; one still held then is.
TEST(ConfigCapture, AKeyLetGoWithinATenthOfASecondOfTheClickIsNotTaken) {
    const struct {
        DWORD heldMs;
        bool taken;
    } cases[] = {{90, false}, {110, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heldMs);
        hmtest::RunInChild([&c] {
            configtest::CaptureScript capture;
            capture.player = 0;
            for (int code : {0x11, 0x1F, 0x1E, 0x20, 0x24, 0x25, 0x26, 0x27, 0x10}) capture.inputs.push_back(Key(code));
            capture.save = true;
            capture.also = [&c](int turn) {
                if (turn != 1) return;  // the turn the set button is clicked
                platform::headless::SetKey(DIK_SPACE, true);
                const DWORD letGo = timeGetTime() + c.heldMs;
                platform::headless::AddClockListener([letGo](DWORD, DWORD to) {
                    if (static_cast<std::int32_t>(to - letGo) >= 0) platform::headless::SetKey(DIK_SPACE, false);
                });
            };
            std::vector<int> bound = {0x11, 0x1F, 0x1E, 0x20, 0x24, 0x25, 0x26, 0x27, 0x10};
            if (c.taken) bound = {DIK_SPACE, 0x11, 0x1F, 0x1E, 0x20, 0x24, 0x25, 0x26, 0x27};
            ExpectSavedCapture(capture, 0, Record(0, -1, bound));
        });
    }
}

// A stick one short of an end is no input: the button pressed after it is
// the binding, as the first input and as a direction after it.
TEST(ConfigCapture, AStickShortOfItsEndIsNoInput) {
    for (int end = 0; end < 4; ++end) {
        SCOPED_TRACE(testing::Message() << "end " << end);
        hmtest::RunInChild([end] {
            const auto shortOf = [](LONG v) { return v == kMin ? kMin + 1 : v == kMax ? kMax - 1 : v; };
            const auto nearly = PadStick(0, shortOf(kStickEnds[end][0]), shortOf(kStickEnds[end][1]));
            configtest::CaptureScript capture;
            capture.player = 3;
            capture.inputs = {nearly, PadButton(0, 6), nearly, PadButton(0, 7)};
            for (int b = 8; b < 15; ++b) capture.inputs.push_back(PadButton(0, b));
            capture.save = true;
            ExpectSavedCapture(capture, 1, Record(1, 0, {6, 7, 8, 9, 10, 11, 12, 13, 14}));
        });
    }
}

TEST(ConfigCapture, PadTakesStickEndsOnlyForDirectionsAndNoButtonTwice) {
    hmtest::RunInChild([] {
        configtest::CaptureScript capture;
        capture.player = 1;
        capture.inputs = {
            PadStick(1, kMin, kMax),      // up: both ends at once, the X axis decides: ←
            PadButton(1, 0),              // down: button 1
            PadButton(1, 0),              // refused: bound to down
            PadStick(1, kCentre, kMin),   // left: ↑
            PadStick(1, kMin, kCentre),   // refused: ← is up
            PadStick(1, kMax, kCentre),   // right: →
            PadStick(1, kCentre, kMax),   // A: a stick end is refused
            PadButton(1, 3),              // A: button 4
            PadButton(1, 5),              // B
            PadButton(1, 3),              // refused: A
            PadButton(1, 7),              // C
            PadButton(1, 8),              // D
            PadButton(1, 0),              // refused: a direction
            PadButton(0, 9),              // another pad: not this player's
            PadButton(1, 2),              // Pause
        };
        capture.save = true;
        ExpectSavedCapture(capture, 2, Record(1, 1, {102, 0, 100, 103, 3, 5, 7, 8, 2}));
        EXPECT_EQ(Text(config::GetConfigState()->playerPanels[1].deviceLabel), "PAD2");
        EXPECT_EQ(ValueTexts(1), (std::vector<std::string>{"←", "1", "↑", "→", "4", "6", "8", "9", "3"}));
    });
}

// Inputs given together in one pass: a pad wins over the keyboard, and of
// several pads the first in order with an input.
struct SamePassCase {
    const char* name;
    int player;
    int pads;
    std::vector<Input> together;
    int pad;    // the device taken
    int code;   // its up binding
    const char* label;
    const char* text;
};

TEST(ConfigCapture, InOnePassAPadWinsOverTheKeyboardAndTheFirstPadOverTheOthers) {
    const SamePassCase cases[] = {
        {"a pad's button beside a key", 0, 1, {Key(0x2C), PadButton(0, 4)}, 0, 4, "PAD1", "5"},
        {"two pads and a key: the earlier pad's button, not the later's stick", 3, 3,
         {Key(0x2C), PadStick(2, kCentre, kMin), PadButton(1, 6)}, 1, 6, "PAD2", "7"},
    };
    for (const SamePassCase& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            configtest::CaptureScript capture;
            capture.player = c.player;
            const Input together{[&c] {
                                     for (const Input& in : c.together) in.press();
                                 },
                                 [&c] {
                                     for (const Input& in : c.together) in.release();
                                 }};
            capture.inputs = {together};
            auto script = capture.Script();
            script.pads = c.pads;
            EXPECT_EQ(RunConfig(script), 0);
            const KeyRecord& r = config::GetConfigState()->keyRecords[c.player];
            EXPECT_EQ(configtest::BytesOf(r),
                      configtest::BytesOf(Record(1, c.pad, {c.code, 255, 255, 255, 255, 255, 255, 255, 255})));
            EXPECT_EQ(Text(config::GetConfigState()->playerPanels[c.player].deviceLabel), c.label);
            EXPECT_EQ(ValueTexts(c.player), (std::vector<std::string>{c.text, "", "", "", "", "", "", "", ""}));
        });
    }
}

// Only the four Set buttons start a capture: a command of the ids beside
// them (the music bar's after the fourth) starts none, and a key pressed
// then binds nothing.
TEST(ConfigCapture, ACommandOfAnIdBesideTheSetButtonsStartsNoCapture) {
    hmtest::RunInChild([] {
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            HWND window = config::GetConfigWindow()->hwnd;
            if (turn == 1) {
                PostMessageA(window, WM_COMMAND, config::kSetButtonId + 4, 0);
                PostMessageA(window, WM_COMMAND, config::kSetButtonId - 1, 0);
            }
            if (turn == 4) {
                EXPECT_FALSE(config::GetConfigState()->captureInProgress);
                Key(0x10).press();
            }
            if (turn == 5) Key(0x10).release();
            if (turn == 8) platform::headless::PostWindowClose();
        };
        EXPECT_EQ(RunConfig(script), 0);
        KeyRecord defaults[4];
        BuildDefaultKeys(defaults, 0);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(configtest::BytesOf(config::GetConfigState()->keyRecords[p]), configtest::BytesOf(defaults[p]));
    });
}

// Actions by turn of the message loop (a capture's passes among them): taps
// of inputs (pressed on one turn, let go on the next) and clicks, each after
// the one before.
class Timeline {
public:
    void Tap(const Input& in) {
        At(next_, in.press);
        At(next_ + 1, in.release);
        next_ += 2;
    }
    // A click, and four turns for the capture it starts to begin.
    void Click(int id) {
        At(next_, [id] { platform::headless::PostClickOn(Item(id)); });
        next_ += 4;
    }
    void Do(std::function<void()> action) { At(next_++, std::move(action)); }
    // The script, closing the window ten turns after the last action.
    hmtest::GameScript Script(int pads) const {
        hmtest::GameScript s;
        s.pads = pads;
        s.onTurn = [this](int turn) {
            for (const auto& [when, action] : actions_)
                if (when == turn) action();
            if (turn == next_ + 10) platform::headless::PostWindowClose();
        };
        return s;
    }

private:
    void At(int turn, std::function<void()> action) { actions_.emplace_back(turn, std::move(action)); }
    std::vector<std::pair<int, std::function<void()>>> actions_;
    int next_ = 1;
};

// Escape, at any pass of a capture and whatever the device, cancels it: the
// player's record and panel are as they were before it, and every other
// edit (another player's keys, a volume) is still saved.
struct CancelCase {
    const char* name;
    int player;
    std::vector<Input> before;  // the capture's inputs before Escape
    KeyRecord fileRecord;       // the player's record in Key.dat
};

TEST(ConfigCapture, EscapeCancelsACaptureAndPutsThatPlayersBindingsBack) {
    KeyRecord padOfButtons = Record(1, 0, {5, 6, 7, 8, 0, 1, 2, 3, 4});
    KeyRecord keyboard = Record(0, 0, {0xC8, 0xD0, 0xCB, 0xCD, 0x2C, 0x2D, 0x2E, 0x2F, 0x30});
    const CancelCase cases[] = {
        {"before any input", 1, {}, keyboard},
        {"on a pad after its first three bindings", 2, {PadStick(0, kCentre, kMin), PadButton(0, 3), PadButton(0, 4)},
         keyboard},
        {"on the keyboard after three keys, a pad's record put back", 3, {Key(0x10), Key(0x11), Key(0x12)},
         padOfButtons},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            KeyRecord file[4];
            BuildDefaultKeys(file, 1);
            file[c.player] = c.fileRecord;
            hmtest::WriteBytes("Key.dat", configtest::KeyFileBytes(file));
            auto* state = config::GetConfigState();
            std::string deviceShown;
            std::vector<std::string> valuesShown;
            Timeline t;
            t.Do([&] {
                deviceShown = Text(state->playerPanels[c.player].deviceLabel);
                valuesShown = ValueTexts(c.player);
                SendMessageA(config::GetConfigWindow()->hwnd, WM_HSCROLL, SB_LEFT,
                             reinterpret_cast<LPARAM>(Item(config::kMusicBarId)));
            });
            // Player 1 takes nine keys of its own.
            t.Click(config::kSetButtonId);
            for (int code : {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26}) t.Tap(Key(code));
            t.Do([] {});
            t.Click(config::kSetButtonId + c.player);
            for (const Input& in : c.before) t.Tap(in);
            t.Tap(Key(1));
            t.Do([&] {
                EXPECT_FALSE(state->captureInProgress);
                EXPECT_EQ(Text(state->playerPanels[c.player].deviceLabel), deviceShown);
                EXPECT_EQ(ValueTexts(c.player), valuesShown);
            });
            t.Tap(Key(0x13));  // no capture takes it
            t.Click(config::kSaveButtonId);
            EXPECT_EQ(RunConfig(t.Script(1)), 0);
            EXPECT_FALSE(deviceShown.empty());

            KeyRecord want[4];
            std::copy(std::begin(file), std::end(file), std::begin(want));
            want[0] = Record(0, -1, {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26});
            EXPECT_EQ(hmtest::ReadBytes("Key.dat"), configtest::KeyFileBytes(want));
            OptionRecord option;
            BuildDefaultOption(&option);
            option.bgmVolume = 0;
            EXPECT_EQ(hmtest::ReadBytes("Option.dat"), configtest::BytesOf(option));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        });
    }
}

TEST(ConfigCapture, WhileCapturingOtherSetButtonsAndSaveAreRefusedAndClosingEndsIt) {
    hmtest::RunInChild([] {
        const std::string keyFile = configtest::DefaultKeyFile(0);
        hmtest::WriteBytes("Key.dat", keyFile);
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            if (turn == 1) platform::headless::PostClickOn(Item(config::kSetButtonId));
            if (turn == 4) Key(0x10).press();
            if (turn == 5) Key(0x10).release();
            if (turn == 7) {
                platform::headless::PostClickOn(Item(config::kSetButtonId + 1));
                platform::headless::PostClickOn(Item(config::kSaveButtonId));
            }
            if (turn == 12) Key(0x12).press();  // reaches player 1, not player 2
            if (turn == 13) Key(0x12).release();
            if (turn == 16) platform::headless::PostWindowClose();
        };
        EXPECT_EQ(RunConfig(script), 0);
        auto* state = config::GetConfigState();
        EXPECT_FALSE(state->captureInProgress);
        // Player 1 stays half filled in memory; nothing was saved.
        EXPECT_EQ(configtest::BytesOf(state->keyRecords[0]),
                  configtest::BytesOf(Record(0, -1, {0x10, 0x12, 255, 255, 255, 255, 255, 255, 255})));
        KeyRecord defaults[4];
        BuildDefaultKeys(defaults, 0);
        EXPECT_EQ(configtest::BytesOf(state->keyRecords[1]), configtest::BytesOf(defaults[1]));
        EXPECT_EQ(hmtest::ReadBytes("Key.dat"), keyFile);
        EXPECT_EQ(platform::faults::CallCount("WriteWholeFile(Key.dat)"), 0);
        EXPECT_LT(hmtest::TurnsRun(), 30);
        // The refused save says why: a capture waits for its keys or Escape.
        const auto boxes = platform::headless::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Harumonariaコンフィグ");
        EXPECT_EQ(boxes[0].text, "キー設定中です。残りのキーを押すか、Escキーで中止してください。");
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    });
}

}  // namespace
