// The keyboard and up to eight game pads through DirectInput 8, read once a
// frame into snapshots, and the per-player input word built from a player's
// key record.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/game_info.h"
#include "platform/core/dinput.h"

// One player's held inputs in one frame.
using InputMask = std::uint16_t;
constexpr InputMask INPUT_UP = 0x001;
constexpr InputMask INPUT_DOWN = 0x002;
constexpr InputMask INPUT_LEFT = 0x004;
constexpr InputMask INPUT_RIGHT = 0x008;
constexpr InputMask INPUT_A = 0x010;      // decide
constexpr InputMask INPUT_B = 0x020;      // cancel
constexpr InputMask INPUT_C = 0x040;
constexpr InputMask INPUT_D = 0x080;
constexpr InputMask INPUT_PAUSE = 0x100;

class InputDevices {
public:
    static constexpr int kMaxPads = 8;
    // Acquire calls for a pad that keeps answering DIERR_INPUTLOST, per poll.
    static constexpr int kMaxPadAcquires = 3;

    InputDevices();

    // Acquire, or give up, the keyboard and every pad (on activation of the
    // window); the window is not used.
    void Acquire(HWND window = nullptr);
    void Unacquire(HWND window = nullptr);
    // Reads every device into its snapshot; false when reading the keyboard
    // failed for another reason than lost input.  A keyboard that cannot be
    // read (given up while the window is in the background, or lost) reads
    // as no key held; pads given up are taken back and read, so they are
    // read in the background too.
    bool Poll();
    // Copies the 256-byte keyboard snapshot; false before ::InitKeyDevice.
    bool GetKeyboardState(BYTE* destination) const;
    // Copies pad `pad`'s snapshot; false for a pad index not below padCount.
    bool GetPadState(DIJOYSTATE* destination, int pad) const;

    // Enumeration callbacks (context: the InputDevices, the pad device).
    static BOOL EnumPadCallback(const DIDEVICEINSTANCEA* instance, LPVOID devices);
    static BOOL EnumAxisCallback(const DIDEVICEOBJECTINSTANCEA* object, LPVOID device);

    IDirectInput8A* directInput = nullptr;
    IDirectInputDevice8A* keyboard = nullptr;
    std::unique_ptr<BYTE[]> keyboardState;
    IDirectInputDevice8A* pads[kMaxPads] = {};
    std::unique_ptr<DIJOYSTATE[]> padStates;
    // Pads whose last read answered that the pad is gone: their snapshot
    // stays, but they give no input word until they are read again.
    bool padLost[kMaxPads] = {};
    int padCount = 0;
};

InputDevices* GetInputDevices();

// Creates the DirectInput object; "DirectInputオブジェクト作成失敗。" on failure.
bool InitDInput(HINSTANCE instance);
// Creates and acquires the system keyboard, non-exclusive, in the background.
bool InitKeyDevice(HWND window);
// Creates, configures and acquires the attached pads (none is no failure).
bool InitJoyDevice(HWND window);

// The input word of one player's bindings against the current snapshots; 0
// when the snapshot needed cannot be read.
InputMask GetPlayerInput(const KeyRecord& record);
