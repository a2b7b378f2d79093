#include <gtest/gtest.h>

#include <cstring>

#include "foundation/input_devices.h"
#include "foundation/settings_files.h"
#include "platform/core/faults.h"
#include "tests/support/harness.h"

namespace {

// Brings up the keyboard and `pads` pads as start-up does.
void InitInput(int pads) {
    platform::headless::SetPadCount(pads);
    ASSERT_TRUE(InitDInput(nullptr));
    ASSERT_TRUE(InitKeyDevice(nullptr));
    ASSERT_TRUE(InitJoyDevice(nullptr));
}

KeyRecord KeyboardRecord() {
    KeyRecord keys[4];
    BuildDefaultKeys(keys, 0);
    return keys[0];
}

KeyRecord PadRecord(int pad) {
    KeyRecord keys[4];
    BuildDefaultKeys(keys, 4);
    KeyRecord r = keys[0];
    r.padIndex = static_cast<std::int16_t>(pad);
    return r;
}

TEST(PlayerInput, KeyboardWords) {
    hmtest::RunInChild([] {
        InitInput(0);
        KeyRecord twice = KeyboardRecord();
        twice.keyA = DIK_SPACE;
        twice.keyPause = DIK_SPACE;  // two inputs on one key
        twice.keyUp = DIK_SPACE;
        const struct {
            const char* name;
            KeyRecord record;
            std::vector<int> down;
            InputMask word;
        } cases[] = {
            {"nothing", KeyboardRecord(), {}, 0},
            {"arrows", KeyboardRecord(), {DIK_UP, DIK_RIGHT}, INPUT_UP | INPUT_RIGHT},
            {"buttons", KeyboardRecord(), {DIK_Z, DIK_X, DIK_C, DIK_V, DIK_B},
             INPUT_A | INPUT_B | INPUT_C | INPUT_D | INPUT_PAUSE},
            {"unbound keys", KeyboardRecord(), {DIK_ESCAPE, DIK_RETURN, DIK_A}, 0},
            {"one key, three inputs", twice, {DIK_SPACE}, INPUT_UP | INPUT_A | INPUT_PAUSE},
        };
        for (const auto& c : cases) {
            platform::headless::ClearKeyboard();
            for (int k : c.down) platform::headless::SetKey(k, true);
            GetInputDevices()->Poll();
            EXPECT_EQ(GetPlayerInput(c.record), c.word) << c.name;
        }
    });
}

TEST(PlayerInput, PadWords) {
    hmtest::RunInChild([] {
        InitInput(2);
        KeyRecord buttonDirections = PadRecord(1);
        buttonDirections.keyUp = 7;      // a button as a direction
        buttonDirections.keyDown = 101;  // stick down
        buttonDirections.keyLeft = 40;   // neither a button nor a stick end
        buttonDirections.keyA = 101;     // stick codes are no buttons
        buttonDirections.keyB = 31;
        const struct {
            const char* name;
            KeyRecord record;
            LONG x, y;
            std::vector<int> buttons;
            InputMask word;
        } cases[] = {
            {"centred", PadRecord(1), 0, 0, {}, 0},
            {"up left ends", PadRecord(1), -32768, -32768, {}, INPUT_UP | INPUT_LEFT},
            {"down right ends", PadRecord(1), 32768, 32768, {}, INPUT_DOWN | INPUT_RIGHT},
            {"short of the ends", PadRecord(1), -32767, 32767, {}, 0},
            {"buttons 0 to 4", PadRecord(1), 0, 0, {0, 1, 2, 3, 4}, INPUT_A | INPUT_B | INPUT_C | INPUT_D | INPUT_PAUSE},
            {"other buttons", PadRecord(1), 0, 0, {5, 6, 31}, 0},
            {"rebound", buttonDirections, 0, 32768, {7, 31}, INPUT_UP | INPUT_DOWN | INPUT_B},
            {"other pad", PadRecord(0), -32768, -32768, {0}, 0},
            {"pad index too high", PadRecord(2), -32768, -32768, {0}, 0},
            {"negative pad index", PadRecord(-1), -32768, -32768, {0}, 0},
        };
        for (const auto& c : cases) {
            DIJOYSTATE s = platform::headless::CentredPadState();
            s.lX = c.x;
            s.lY = c.y;
            for (int b : c.buttons) s.rgbButtons[b] = 0x80;
            platform::headless::SetPadState(1, s);
            GetInputDevices()->Poll();
            EXPECT_EQ(GetPlayerInput(c.record), c.word) << c.name;
        }
    });
}

TEST(InputDevicesSetUp, PadsAndTheirAxes) {
    const struct {
        int attached, created;
    } cases[] = {{0, 0}, {1, 1}, {8, 8}, {9, 8}};
    for (const auto& c : cases) {
        hmtest::RunInChild([&] {
            InitInput(c.attached);
            InputDevices* input = GetInputDevices();
            EXPECT_EQ(input->padCount, c.created);
            DIJOYSTATE s;
            EXPECT_FALSE(input->GetPadState(&s, c.created));
            EXPECT_EQ(input->GetPadState(&s, 0), c.created > 0);
            for (int i = 0; i < c.created; ++i) {
                EXPECT_TRUE(platform::headless::PadAcquired(i));
                LONG lo = 0, hi = 0;
                for (int axis = 0; axis < 2; ++axis) {
                    ASSERT_TRUE(platform::headless::PadAxisRange(i, axis, &lo, &hi));
                    EXPECT_EQ(lo, -32768);
                    EXPECT_EQ(hi, 32768);
                }
            }
            EXPECT_FALSE(platform::headless::PadAcquired(c.created));
            EXPECT_TRUE(platform::headless::KeyboardAcquired());
            EXPECT_EQ(GetPlayerInput(PadRecord(0)), 0);
            EXPECT_TRUE(platform::headless::MessageBoxes().empty());
        });
    }
}

TEST(InputDevicesSetUp, PadThatCannotBeCreatedEndsTheEnumeration) {
    hmtest::RunInChild([] {
        platform::faults::Arm("IDirectInput8::CreateDevice/pad", E_FAIL, 1);
        InitInput(3);
        EXPECT_EQ(GetInputDevices()->padCount, 0);
    });
    hmtest::RunInChild([] {
        // No axis range can be set: the axis enumeration stops, which is no
        // failure.
        platform::faults::Arm("IDirectInputDevice8::SetProperty", E_FAIL);
        InitInput(1);
        EXPECT_EQ(GetInputDevices()->padCount, 1);
        EXPECT_EQ(platform::faults::CallCount("IDirectInputDevice8::SetProperty"), 1);
    });
}

TEST(InputDevicesSetUp, SecondInitialisationIsRefused) {
    hmtest::RunInChild([] {
        InitInput(1);
        EXPECT_FALSE(InitDInput(nullptr));
        EXPECT_FALSE(InitKeyDevice(nullptr));
        EXPECT_FALSE(InitJoyDevice(nullptr));
        EXPECT_EQ(hmtest::BoxTexts(), (std::vector<std::string>{"::InitDInput", "::InitKeyDevice", "::InitJoyDevice"}));
    });
}

TEST(InputDevicesPoll, LostAndUnacquiredDevices) {
    hmtest::RunInChild([] {
        InitInput(1);
        InputDevices* input = GetInputDevices();
        platform::headless::SetKey(DIK_Z, true);
        EXPECT_TRUE(input->Poll());
        EXPECT_EQ(GetPlayerInput(KeyboardRecord()), INPUT_A);

        // A lost keyboard keeps its snapshot for the frame and is acquired again.
        platform::headless::SetKey(DIK_Z, false);
        platform::faults::Arm("IDirectInputDevice8::GetDeviceState/keyboard", DIERR_INPUTLOST, 1);
        const int acquires = platform::faults::CallCount("IDirectInputDevice8::Acquire/keyboard");
        EXPECT_TRUE(input->Poll());
        EXPECT_EQ(GetPlayerInput(KeyboardRecord()), INPUT_A);
        EXPECT_EQ(platform::faults::CallCount("IDirectInputDevice8::Acquire/keyboard"), acquires + 1);
        EXPECT_TRUE(input->Poll());
        EXPECT_EQ(GetPlayerInput(KeyboardRecord()), 0);

        // Any other keyboard error: false, and the pads are not read.
        DIJOYSTATE s = platform::headless::CentredPadState();
        s.rgbButtons[0] = 0x80;
        platform::headless::SetPadState(0, s);
        platform::faults::Arm("IDirectInputDevice8::GetDeviceState/keyboard", E_FAIL, 1);
        EXPECT_FALSE(input->Poll());
        EXPECT_EQ(GetPlayerInput(PadRecord(0)), 0);
        EXPECT_TRUE(input->Poll());
        EXPECT_EQ(GetPlayerInput(PadRecord(0)), INPUT_A);
        EXPECT_TRUE(platform::headless::MessageBoxes().empty()) << "polling never shows a message";
    });
}

TEST(InputDevicesPoll, PadThatStaysLostIsAcquiredABoundedNumberOfTimes) {
    hmtest::RunInChild([] {
        InitInput(1);
        platform::faults::Arm("IDirectInputDevice8::GetDeviceState/pad", DIERR_INPUTLOST);
        platform::faults::Arm("IDirectInputDevice8::Acquire/pad", DIERR_INPUTLOST);
        const int before = platform::faults::CallCount("IDirectInputDevice8::Acquire/pad");
        EXPECT_TRUE(GetInputDevices()->Poll());
        EXPECT_EQ(platform::faults::CallCount("IDirectInputDevice8::Acquire/pad") - before,
                  InputDevices::kMaxPadAcquires);
        // Acquired again at the first answer that is not "lost".
        platform::faults::Arm("IDirectInputDevice8::Acquire/pad", DIERR_INPUTLOST, 1);
        EXPECT_TRUE(GetInputDevices()->Poll());
        EXPECT_EQ(platform::faults::CallCount("IDirectInputDevice8::Acquire/pad") - before,
                  InputDevices::kMaxPadAcquires + 2);
    });
}

TEST(InputDevicesPoll, UnacquiredDevicesKeepTheirSnapshots) {
    hmtest::RunInChild([] {
        InitInput(1);
        InputDevices* input = GetInputDevices();
        platform::headless::SetKey(DIK_X, true);
        input->Poll();
        input->Unacquire();
        EXPECT_FALSE(platform::headless::KeyboardAcquired());
        EXPECT_FALSE(platform::headless::PadAcquired(0));
        platform::headless::SetKey(DIK_X, false);
        EXPECT_FALSE(input->Poll()) << "the keyboard cannot be read";
        EXPECT_EQ(GetPlayerInput(KeyboardRecord()), INPUT_B);
        input->Acquire();
        EXPECT_TRUE(platform::headless::KeyboardAcquired());
        EXPECT_TRUE(platform::headless::PadAcquired(0));
        EXPECT_TRUE(input->Poll());
        EXPECT_EQ(GetPlayerInput(KeyboardRecord()), 0);
    });
}

TEST(PlayerInput, NoDevicesNoInput) {
    hmtest::RunInChild([] {
        EXPECT_EQ(GetPlayerInput(KeyboardRecord()), 0);
        EXPECT_EQ(GetPlayerInput(PadRecord(0)), 0);
        BYTE keys[256];
        EXPECT_FALSE(GetInputDevices()->GetKeyboardState(keys));
        EXPECT_TRUE(GetInputDevices()->Poll());
    });
}

}  // namespace
