#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/input_devices.h"
#include "foundation/settings_files.h"
#include "platform/core/backend.h"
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

// A code just past the pad's 32 buttons (a key file from elsewhere) is no
// button, though every button is down.
TEST(PlayerInput, ACodePastTheLastButtonIsNoButton) {
    hmtest::RunInChild([] {
        InitInput(1);
        KeyRecord record = PadRecord(0);
        record.keyA = 32;
        record.keyB = 31;
        DIJOYSTATE s = platform::headless::CentredPadState();
        for (BYTE& b : s.rgbButtons) b = 0x80;
        platform::headless::SetPadState(0, s);
        GetInputDevices()->Poll();
        EXPECT_EQ(GetPlayerInput(record) & (INPUT_A | INPUT_B), INPUT_B);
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

        // A lost keyboard holds no key for the frame and is acquired again.
        platform::faults::Arm("IDirectInputDevice8::GetDeviceState/keyboard", DIERR_INPUTLOST, 1);
        const int acquires = platform::faults::CallCount("IDirectInputDevice8::Acquire/keyboard");
        EXPECT_TRUE(input->Poll());
        EXPECT_EQ(GetPlayerInput(KeyboardRecord()), 0);
        EXPECT_EQ(platform::faults::CallCount("IDirectInputDevice8::Acquire/keyboard"), acquires + 1);
        EXPECT_TRUE(input->Poll());
        EXPECT_EQ(GetPlayerInput(KeyboardRecord()), INPUT_A);

        // Any other keyboard error: false and no key held, and the pads are
        // read all the same.
        DIJOYSTATE s = platform::headless::CentredPadState();
        s.rgbButtons[0] = 0x80;
        platform::headless::SetPadState(0, s);
        platform::faults::Arm("IDirectInputDevice8::GetDeviceState/keyboard", E_FAIL, 1);
        EXPECT_FALSE(input->Poll());
        EXPECT_EQ(GetPlayerInput(KeyboardRecord()), 0);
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

// Given up, as the window does when it loses the focus: a key held then and
// released elsewhere is never heard released, so the keyboard holds no key
// until it is acquired again; the pads are taken back and read.
TEST(InputDevicesPoll, GivenUpTheKeyboardHoldsNoKeyAndThePadsAreStillRead) {
    hmtest::RunInChild([] {
        InitInput(1);
        InputDevices* input = GetInputDevices();
        platform::headless::SetKey(DIK_X, true);
        input->Poll();
        input->Unacquire();
        EXPECT_FALSE(platform::headless::KeyboardAcquired());
        EXPECT_FALSE(platform::headless::PadAcquired(0));
        DIJOYSTATE s = platform::headless::CentredPadState();
        s.lX = -32768;
        platform::headless::SetPadState(0, s);
        EXPECT_FALSE(input->Poll()) << "the keyboard cannot be read";
        EXPECT_EQ(GetPlayerInput(KeyboardRecord()), 0);
        BYTE keys[256];
        ASSERT_TRUE(input->GetKeyboardState(keys));
        EXPECT_EQ(keys[DIK_X], 0);
        EXPECT_EQ(GetPlayerInput(PadRecord(0)), INPUT_LEFT) << "read in the same poll";
        EXPECT_TRUE(platform::headless::PadAcquired(0));
        EXPECT_FALSE(platform::headless::KeyboardAcquired());

        input->Acquire();
        EXPECT_TRUE(input->Poll());
        EXPECT_EQ(GetPlayerInput(KeyboardRecord()), INPUT_B) << "the key is still held";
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

// ---- Pads on either host ------------------------------------------------------------
// The same cases drive the headless host's scripted pads and the SDL host
// itself, on SDL's virtual joysticks (dummy video driver: no display).

// One stick position: what SDL reports, and what the game reads in the
// range -32768 .. +32768 it sets.
struct Axis {
    Sint16 sdl;
    LONG game;
};
constexpr Axis kCentre{0, 0}, kMinEnd{-32768, -32768}, kMaxEnd{32767, 32768};
constexpr Axis kShortOfMin{-32767, -32767}, kShortOfMax{32766, 32767};

struct PadHeld {
    Axis x = kCentre, y = kCentre;
    std::vector<int> buttons;
    Uint8 hat = SDL_HAT_CENTERED;
    DWORD pov = 0xFFFFFFFFu;  // what the game reads of the hat
};

// Plugs, holds and unplugs pads on one host.
class PadRig {
public:
    virtual ~PadRig() = default;
    // Before ::InitJoyDevice.
    virtual void Plug(int count) = 0;
    virtual void Hold(int pad, const PadHeld& held) = 0;
    virtual void Unplug(int pad) = 0;
    virtual void PlugAgain(int pad) = 0;
};

class HeadlessPads final : public PadRig {
public:
    void Plug(int count) override { platform::headless::SetPadCount(count); }
    void Hold(int pad, const PadHeld& held) override {
        DIJOYSTATE s = platform::headless::CentredPadState();
        s.lX = held.x.game;
        s.lY = held.y.game;
        s.rgdwPOV[0] = held.pov;
        for (int b : held.buttons) s.rgbButtons[b] = 0x80;
        platform::headless::SetPadState(pad, s);
    }
    void Unplug(int pad) override { platform::headless::SetPadAttached(pad, false); }
    void PlugAgain(int pad) override { platform::headless::SetPadAttached(pad, true); }
};

// Virtual joysticks of two axes, 32 buttons and a hat.  Pads of one model
// share SDL's GUID and name.
class SdlPads final : public PadRig {
public:
    SdlPads() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::SelectBackend(platform::BackendKind::Sdl);
    }
    ~SdlPads() override {
        for (SDL_Joystick* j : held_)
            if (j) SDL_JoystickClose(j);
    }

    // The game's window, so that SDL sees a program without the focus (the
    // dummy driver never gives a window the keyboard focus).
    static void OpenWindow() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "PadTest";
        ASSERT_NE(RegisterClassA(&wc), 0);
        ASSERT_NE(CreateWindowExA(0, "PadTest", "Pads", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                  nullptr, nullptr, nullptr),
                  nullptr);
        ASSERT_EQ(SDL_GetKeyboardFocus(), nullptr);
    }

    void Plug(int count) override {
        ASSERT_EQ(SDL_NumJoysticks(), 0) << "a pad of this machine would take a place";
        for (int i = 0; i < count; ++i) Attach(i, static_cast<Uint16>(0x100 + i), "Test pad");
    }
    // Pads of one model: the same GUID and name.
    void PlugSameModel(int count) {
        ASSERT_EQ(SDL_NumJoysticks(), 0);
        for (int i = 0; i < count; ++i) Attach(i, 0x200, "Twin pad");
    }
    void Hold(int pad, const PadHeld& held) override {
        SDL_Joystick* j = held_[static_cast<std::size_t>(pad)];
        ASSERT_NE(j, nullptr);
        SDL_JoystickSetVirtualAxis(j, 0, held.x.sdl);
        SDL_JoystickSetVirtualAxis(j, 1, held.y.sdl);
        for (int b = 0; b < 32; ++b) SDL_JoystickSetVirtualButton(j, b, SDL_RELEASED);
        for (int b : held.buttons) SDL_JoystickSetVirtualButton(j, b, SDL_PRESSED);
        SDL_JoystickSetVirtualHat(j, 0, held.hat);
    }
    void Unplug(int pad) override {
        SDL_Joystick*& j = held_[static_cast<std::size_t>(pad)];
        ASSERT_NE(j, nullptr);
        const SDL_JoystickID id = SDL_JoystickInstanceID(j);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
            }
        SDL_JoystickClose(j);
        j = nullptr;
    }
    void PlugAgain(int pad) override {
        const Model model = models_[static_cast<std::size_t>(pad)];
        Attach(pad, model.product, model.name);
    }
    // A pad of another model than every pad plugged so far.
    void PlugNew(int pad) { Attach(pad, 0x300, "Late pad"); }

private:
    struct Model {
        Uint16 product;
        const char* name;
    };
    void Attach(int pad, Uint16 product, const char* name) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = 2;
        desc.nbuttons = 32;
        desc.nhats = 1;
        desc.vendor_id = 0x1234;
        desc.product_id = product;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        const auto at = static_cast<std::size_t>(pad);
        if (held_.size() <= at) {
            held_.resize(at + 1, nullptr);
            models_.resize(at + 1);
        }
        held_[at] = SDL_JoystickOpen(index);
        models_[at] = {product, name};
        ASSERT_NE(held_[at], nullptr) << SDL_GetError();
    }
    std::vector<SDL_Joystick*> held_;
    std::vector<Model> models_;
};

enum class Host { Headless, Sdl };

class PadHosts : public ::testing::TestWithParam<Host> {
protected:
    // In the child: the rig of the host, with `pads` pads brought up as
    // start-up does.
    std::unique_ptr<PadRig> StartPads(int pads) {
        std::unique_ptr<PadRig> rig;
        if (GetParam() == Host::Sdl) {
            rig = std::make_unique<SdlPads>();
            SdlPads::OpenWindow();
        } else {
            rig = std::make_unique<HeadlessPads>();
        }
        EXPECT_TRUE(InitDInput(nullptr));
        rig->Plug(pads);
        EXPECT_TRUE(InitKeyDevice(nullptr));
        EXPECT_TRUE(InitJoyDevice(nullptr));
        EXPECT_EQ(GetInputDevices()->padCount, pads);
        return rig;
    }
    // Two polls: a pad given up is acquired again by the first.
    static InputMask WordAfterPolls(const KeyRecord& record) {
        GetInputDevices()->Poll();
        GetInputDevices()->Poll();
        return GetPlayerInput(record);
    }
};

TEST_P(PadHosts, PadsAreReadInTheirEnumerationOrder) {
    hmtest::RunInChild([this] {
        auto rig = StartPads(3);
        for (int pad = 0; pad < 3; ++pad) rig->Hold(pad, PadHeld{kCentre, kCentre, {pad}});
        GetInputDevices()->Poll();
        for (int pad = 0; pad < 3; ++pad) {
            DIJOYSTATE s{};
            ASSERT_TRUE(GetInputDevices()->GetPadState(&s, pad));
            for (int b = 0; b < 3; ++b) EXPECT_EQ(s.rgbButtons[b] != 0, b == pad) << "pad " << pad << " button " << b;
            EXPECT_EQ(GetPlayerInput(PadRecord(pad)), INPUT_UP << (4 + pad)) << pad;
        }
    });
}

TEST_P(PadHosts, SticksButtonsAndHatsInTheSnapshotAndTheWord) {
    hmtest::RunInChild([this] {
        auto rig = StartPads(1);
        const struct {
            const char* name;
            PadHeld held;
            InputMask word;
        } cases[] = {
            {"at rest", {}, 0},
            {"up left ends", {kMinEnd, kMinEnd, {}}, INPUT_UP | INPUT_LEFT},
            {"down right ends", {kMaxEnd, kMaxEnd, {}}, INPUT_DOWN | INPUT_RIGHT},
            {"short of the ends", {kShortOfMin, kShortOfMax, {}}, 0},
            {"short of the other ends", {kShortOfMax, kShortOfMin, {}}, 0},
            {"buttons 0 to 4", {kCentre, kCentre, {0, 1, 2, 3, 4}}, INPUT_A | INPUT_B | INPUT_C | INPUT_D | INPUT_PAUSE},
            {"other buttons", {kCentre, kCentre, {5, 17, 31}}, 0},
            // A hat is no stick: the snapshot has it, the word does not.
            {"hat right", {kCentre, kCentre, {}, SDL_HAT_RIGHT, 9000}, 0},
            {"hat left down", {kCentre, kCentre, {}, SDL_HAT_LEFTDOWN, 22500}, 0},
            {"stick, button and hat", {kMinEnd, kCentre, {0}, SDL_HAT_UP, 0}, INPUT_LEFT | INPUT_A},
        };
        for (const auto& c : cases) {
            rig->Hold(0, c.held);
            GetInputDevices()->Poll();
            DIJOYSTATE s{};
            ASSERT_TRUE(GetInputDevices()->GetPadState(&s, 0));
            EXPECT_EQ(s.lX, c.held.x.game) << c.name;
            EXPECT_EQ(s.lY, c.held.y.game) << c.name;
            EXPECT_EQ(s.rgdwPOV[0], c.held.pov) << c.name;
            for (int b = 0; b < 32; ++b)
                EXPECT_EQ(s.rgbButtons[b] != 0, std::count(c.held.buttons.begin(), c.held.buttons.end(), b) > 0)
                    << c.name << " button " << b;
            EXPECT_EQ(GetPlayerInput(PadRecord(0)), c.word) << c.name;
        }
    });
}

// The game window without the focus (on SDL: no window has it) still reads
// its pads, as its background devices ask for.
TEST_P(PadHosts, PadsAreReadWhileTheWindowHasNoFocus) {
    hmtest::RunInChild([this] {
        auto rig = StartPads(1);
        rig->Hold(0, PadHeld{kMinEnd, kCentre, {0}});
        EXPECT_EQ(WordAfterPolls(PadRecord(0)), INPUT_LEFT | INPUT_A);
    });
}

// Pads given up with the window's focus are read in the background all the
// same, from the first poll on.
TEST_P(PadHosts, APadMovedAfterTheWindowLostTheFocusIsSeen) {
    hmtest::RunInChild([this] {
        auto rig = StartPads(2);
        rig->Hold(1, PadHeld{kCentre, kMaxEnd, {}});
        EXPECT_EQ(WordAfterPolls(PadRecord(1)), INPUT_DOWN);
        GetInputDevices()->Unacquire();
        rig->Hold(1, PadHeld{kMinEnd, kCentre, {3}});
        GetInputDevices()->Poll();
        EXPECT_EQ(GetPlayerInput(PadRecord(1)), INPUT_LEFT | INPUT_D);
        EXPECT_EQ(GetPlayerInput(PadRecord(0)), 0);
    });
}

TEST_P(PadHosts, AnUnpluggedPadHoldsNothingAndIsReadAgainWhenItIsBack) {
    hmtest::RunInChild([this] {
        auto rig = StartPads(2);
        rig->Hold(0, PadHeld{kMinEnd, kCentre, {2}});
        rig->Hold(1, PadHeld{kCentre, kCentre, {1}});
        EXPECT_EQ(WordAfterPolls(PadRecord(0)), INPUT_LEFT | INPUT_C);

        rig->Unplug(0);
        EXPECT_EQ(WordAfterPolls(PadRecord(0)), 0) << "no stuck input";
        DIJOYSTATE s{};
        ASSERT_TRUE(GetInputDevices()->GetPadState(&s, 0));
        EXPECT_EQ(s.lX, -32768) << "the slot keeps its last snapshot";
        EXPECT_EQ(GetInputDevices()->pads[0]->Acquire(), DIERR_INPUTLOST);
        EXPECT_EQ(GetPlayerInput(PadRecord(1)), INPUT_B) << "the other pad goes on";

        rig->PlugAgain(0);
        rig->Hold(0, PadHeld{kCentre, kMaxEnd, {0}});
        EXPECT_EQ(WordAfterPolls(PadRecord(0)), INPUT_DOWN | INPUT_A);
        EXPECT_EQ(GetPlayerInput(PadRecord(1)), INPUT_B);
        EXPECT_TRUE(platform::headless::MessageBoxes().empty());
    });
}

// A pad plugged back in while the window was away is acquired with the
// window's return, and its next reading is taken, though it never failed.
TEST_P(PadHosts, APadPluggedBackWhileTheWindowWasAwayIsReadOnceItIsAcquired) {
    hmtest::RunInChild([this] {
        auto rig = StartPads(1);
        rig->Hold(0, PadHeld{kMinEnd, kCentre, {2}});
        EXPECT_EQ(WordAfterPolls(PadRecord(0)), INPUT_LEFT | INPUT_C);
        rig->Unplug(0);
        EXPECT_EQ(WordAfterPolls(PadRecord(0)), 0);
        rig->PlugAgain(0);
        rig->Hold(0, PadHeld{kCentre, kMaxEnd, {0}});
        GetInputDevices()->Acquire(nullptr);
        GetInputDevices()->Poll();
        EXPECT_EQ(GetPlayerInput(PadRecord(0)), INPUT_DOWN | INPUT_A);
    });
}

INSTANTIATE_TEST_SUITE_P(Hosts, PadHosts, ::testing::Values(Host::Headless, Host::Sdl),
                         [](const auto& info) { return info.param == Host::Sdl ? "Sdl" : "Headless"; });

// Pads of one model come back to their own places in the order they are
// plugged in again; a pad first plugged in after start-up stays unseen.
TEST(SdlPads, PadsComeBackToTheirOwnPlaces) {
    hmtest::RunInChild([] {
        SdlPads rig;
        ASSERT_TRUE(InitDInput(nullptr));
        rig.PlugSameModel(2);
        ASSERT_TRUE(InitKeyDevice(nullptr));
        ASSERT_TRUE(InitJoyDevice(nullptr));
        InputDevices* input = GetInputDevices();
        ASSERT_EQ(input->padCount, 2);

        rig.Unplug(0);
        rig.Unplug(1);
        input->Poll();
        rig.PlugNew(2);
        input->Poll();
        EXPECT_EQ(input->pads[0]->Acquire(), DIERR_INPUTLOST) << "another model takes no place";
        rig.PlugAgain(1);
        rig.Hold(1, PadHeld{kCentre, kCentre, {3}});
        input->Poll();
        input->Poll();
        EXPECT_EQ(GetPlayerInput(PadRecord(0)), INPUT_D) << "the first free place";
        EXPECT_EQ(GetPlayerInput(PadRecord(1)), 0);
        rig.PlugAgain(0);
        rig.Hold(0, PadHeld{kCentre, kCentre, {4}});
        input->Poll();
        input->Poll();
        EXPECT_EQ(GetPlayerInput(PadRecord(0)), INPUT_D);
        EXPECT_EQ(GetPlayerInput(PadRecord(1)), INPUT_PAUSE);
        EXPECT_EQ(input->padCount, 2);
    });
}

// On the SDL host a key reads down while SDL holds it and up once it is let
// go, whatever else is held.  SDL's dummy driver has no keyboard of its own:
// the test holds keys in SDL's own key state, as its key events would.
TEST(SdlKeyboard, AKeyLetGoReadsReleased) {
    hmtest::RunInChild([] {
        SdlPads rig;
        SdlPads::OpenWindow();
        ASSERT_TRUE(InitDInput(nullptr));
        ASSERT_TRUE(InitKeyDevice(nullptr));
        auto* held = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
        ASSERT_NE(held, nullptr);
        const struct {
            bool z, x;
            InputMask word;
        } steps[] = {{true, false, INPUT_A}, {true, true, INPUT_A | INPUT_B}, {false, true, INPUT_B}, {false, false, 0}};
        for (const auto& step : steps) {
            held[SDL_SCANCODE_Z] = step.z;
            held[SDL_SCANCODE_X] = step.x;
            GetInputDevices()->Poll();
            EXPECT_EQ(GetPlayerInput(KeyboardRecord()), step.word) << step.z << step.x;
        }
    });
}

}  // namespace
