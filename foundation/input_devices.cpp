/*
 * Turns the keyboard and attached pads into one bit word per player. InitDInput must come first,
 * since InitKeyDevice and InitJoyDevice create their devices from its object. Poll then refreshes
 * the snapshots that the InputDevices instance holds, and GetPlayerInput only reads those, so
 * players evaluated between two polls see the same moment. The padLost flags carry a pad's failure
 * from Poll to GetPlayerInput.
 */
#include "foundation/input_devices.h"
#include "foundation/error_box.h"

#include <cstring>

namespace {


// EnumAxisCallback gives these limits to the axes, and PadCodePressed compares with them for
// equality, so both must use the same values.
constexpr LONG kStickMin = -32768;
constexpr LONG kStickMax = 32768;

// A direction counts only at the very end of the axis: lX at -32768 is left, at -32767 nothing.
// With stickEnds false, codes 100 to 103 fail the button test and give false.
bool PadCodePressed(const DIJOYSTATE& s, std::uint8_t code, bool stickEnds) {
    if (stickEnds) {
        switch (code) {
        case kPadStickUp: return s.lY == kStickMin;
        case kPadStickDown: return s.lY == kStickMax;
        case kPadStickLeft: return s.lX == kStickMin;
        case kPadStickRight: return s.lX == kStickMax;
        default: break;
        }
    }
    // DIJOYSTATE holds 32 buttons, so the bound is checked before the array is read.
    return code < 32 && s.rgbButtons[code] != 0;
}

}  // namespace

InputDevices::InputDevices() = default;

// Beside the class rather than with the game's other single instances: the
// settings program shares the input code without the rest of the game.
InputDevices* GetInputDevices() {
    // Created on the first call and never deleted, so the pointer stays valid until the program
    // ends.
    static InputDevices* instance = new InputDevices();
    return instance;
}

void InputDevices::Acquire(HWND) {
    if (keyboard) keyboard->Acquire();
    for (int i = 0; i < padCount; ++i)
        if (pads[i]) pads[i]->Acquire();
}

void InputDevices::Unacquire(HWND) {
    if (keyboard) keyboard->Unacquire();
    for (int i = 0; i < padCount; ++i)
        if (pads[i]) pads[i]->Unacquire();
}

bool InputDevices::Poll() {
    bool keyboardRead = true;
    if (keyboard && keyboardState) {
        const HRESULT hr = keyboard->GetDeviceState(256, keyboardState.get());
        if (FAILED(hr)) {
            // What was down when the keyboard was last read may have been
            // released since, unheard (the window in the background): a
            // keyboard that cannot be read holds no key.
            std::memset(keyboardState.get(), 0, 256);
            // After lost input the keyboard is taken back, but this call still leaves the snapshot
            // empty and returns true; keys show again from a later poll that succeeds.
            if (hr == DIERR_INPUTLOST)
                keyboard->Acquire();
            else
                keyboardRead = false;
        }
    }
    // padStates stays null until InitJoyDevice has found a pad, which ends the loop at once.
    for (int i = 0; i < padCount && padStates; ++i) {
        IDirectInputDevice8A* pad = pads[i];
        if (!pad) continue;
        // Some pads deliver data only when polled, so this comes before the state is read.
        pad->Poll();
        HRESULT hr = pad->GetDeviceState(sizeof(DIJOYSTATE), &padStates[i]);
        if (SUCCEEDED(hr)) padLost[i] = false;
        // Only lost input marks the pad as gone. DIERR_NOTACQUIRED leaves the flag as it was, and
        // any successful read clears it.
        if (hr == DIERR_INPUTLOST) padLost[i] = true;
        if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) {
            hr = pad->Acquire();
            // The call above counts as the first try, so a pad gets at most three Acquire calls
            // per poll and a missing one can't hold up the frame for long.
            for (int tries = 1; hr == DIERR_INPUTLOST && tries < kMaxPadAcquires; ++tries) hr = pad->Acquire();
            // Pads are read in the background too: one given up with the
            // window's focus is read again as soon as it is taken back.
            if (FAILED(hr)) continue;
            // Reads again in the same poll, so a pad just taken back doesn't wait a frame for
            // fresh data.
            pad->Poll();
            if (SUCCEEDED(pad->GetDeviceState(sizeof(DIJOYSTATE), &padStates[i]))) padLost[i] = false;
        }
    }
    return keyboardRead;
}

bool InputDevices::GetKeyboardState(BYTE* destination) const {
    if (!keyboardState || !destination) return false;
    std::memcpy(destination, keyboardState.get(), 256);
    return true;
}

bool InputDevices::GetPadState(DIJOYSTATE* destination, int pad) const {
    // True means only that the index is valid: the copied snapshot may be old, which is why
    // GetPlayerInput looks at padLost as well.
    if (!padStates || !destination || pad < 0 || pad >= padCount) return false;
    *destination = padStates[pad];
    return true;
}

BOOL InputDevices::EnumPadCallback(const DIDEVICEINSTANCEA* instance, LPVOID context) {
    auto* self = static_cast<InputDevices*>(context);
    if (!instance || !self || !self->directInput || self->padCount >= kMaxPads) return DIENUM_STOP;
    IDirectInputDevice8A* device = nullptr;
    if (FAILED(self->directInput->CreateDevice(instance->guidInstance, &device, nullptr)) || !device)
        return DIENUM_STOP;
    // The device is stored before the count rises, so the entries below padCount are filled
    // without gaps. The order of enumeration thus decides which padIndex a pad answers to.
    self->pads[self->padCount] = device;
    ++self->padCount;
    return self->padCount < kMaxPads ? DIENUM_CONTINUE : DIENUM_STOP;
}

BOOL InputDevices::EnumAxisCallback(const DIDEVICEOBJECTINSTANCEA* object, LPVOID context) {
    auto* device = static_cast<IDirectInputDevice8A*>(context);
    if (!object || !device) return DIENUM_STOP;
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof range;
    range.diph.dwHeaderSize = sizeof range.diph;
    // DIPH_BYID makes dwObj name the one axis being enumerated, so the range is set axis by axis.
    range.diph.dwHow = DIPH_BYID;
    range.diph.dwObj = object->dwType;
    range.lMin = kStickMin;
    range.lMax = kStickMax;
    return SUCCEEDED(device->SetProperty(DIPROP_RANGE, &range.diph)) ? DIENUM_CONTINUE : DIENUM_STOP;
}

bool InitDInput(HINSTANCE instance) {
    InputDevices* input = GetInputDevices();
    // A second call is refused with a box, so the existing object is never overwritten.
    if (input->directInput) {
        ShowErrorBox("::InitDInput");
        return false;
    }
    void* created = nullptr;
    if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr)) ||
        !created) {
        ShowErrorBox("DirectInputオブジェクト作成失敗。");
        return false;
    }
    input->directInput = static_cast<IDirectInput8A*>(created);
    return true;
}

bool InitKeyDevice(HWND window) {
    InputDevices* input = GetInputDevices();
    if (input->keyboard) {
        ShowErrorBox("::InitKeyDevice");
        return false;
    }
    IDirectInputDevice8A* keyboard = nullptr;
    if (!input->directInput || FAILED(input->directInput->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr)) ||
        !keyboard) {
        ShowErrorBox("キーボードデバイス取得失敗。");
        return false;
    }
    input->keyboard = keyboard;
    // DirectInput needs the data format before a device can be acquired, and c_dfDIKeyboard is
    // what makes the state 256 bytes, one for each key code.
    if (FAILED(keyboard->SetDataFormat(&c_dfDIKeyboard))) {
        ShowErrorBox("キーボードフォーマット設定失敗。");
        return false;
    }
    if (FAILED(keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND))) {
        ShowErrorBox("キーボード協調モード設定失敗。");
        return false;
    }
    // Made only once both settings have succeeded; until then Poll skips the keyboard and
    // GetKeyboardState returns false.
    input->keyboardState = std::make_unique<BYTE[]>(256);
    keyboard->Acquire();
    return true;
}

bool InitJoyDevice(HWND window) {
    InputDevices* input = GetInputDevices();
    if (input->padCount != 0) {
        ShowErrorBox("::InitJoyDevice");
        return false;
    }
    if (!input->directInput ||
        FAILED(input->directInput->EnumDevices(DI8DEVCLASS_GAMECTRL, InputDevices::EnumPadCallback, input,
                                               DIEDFL_ATTACHEDONLY))) {
        ShowErrorBox("ジョイスティックの列挙失敗。");
        return false;
    }
    // Sized after enumeration, when the count is known; with no pad it stays null and the function
    // still succeeds.
    if (input->padCount > 0) input->padStates = std::make_unique<DIJOYSTATE[]>(input->padCount);
    for (int i = 0; i < input->padCount; ++i) {
        IDirectInputDevice8A* pad = input->pads[i];
        std::memset(&input->padStates[i], 0, sizeof(DIJOYSTATE));
        if (FAILED(pad->SetDataFormat(&c_dfDIJoystick))) {
            ShowErrorBox("ジョイスティックデータフォーマット失敗。");
            return false;
        }
        if (FAILED(pad->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND))) {
            ShowErrorBox("ジョイスティック強調モード設定失敗。");
            return false;
        }
        // The ranges are set before Acquire, because DirectInput refuses this property on an
        // acquired device.
        if (FAILED(pad->EnumObjects(InputDevices::EnumAxisCallback, pad, DIDFT_AXIS))) {
            ShowErrorBox(" 軸モード、範囲設定失敗。");
            return false;
        }
        pad->Acquire();
    }
    return true;
}

// Directions fill bits 0 to 3 and buttons bits 4 to 8. Holding keyUp and keyA gives 1 << 0 | 1 <<
// 4 = 0x011, that is INPUT_UP | INPUT_A.
InputMask GetPlayerInput(const KeyRecord& record) {
    const InputDevices* input = GetInputDevices();
    // The order of both arrays must follow the INPUT_ constants, since the position in the array
    // becomes the bit number.
    const std::uint8_t directions[4] = {record.keyUp, record.keyDown, record.keyLeft, record.keyRight};
    const std::uint8_t buttons[5] = {record.keyA, record.keyB, record.keyC, record.keyD, record.keyPause};
    InputMask word = 0;
    if (record.device != 0) {
        DIJOYSTATE state;
        // This also checks padIndex against padCount, so it has to come before padLost is indexed
        // with it.
        if (!input->GetPadState(&state, record.padIndex)) return 0;
        // An unplugged pad's snapshot holds what was down when it went:
        // nothing of it is held now.
        if (input->padLost[record.padIndex]) return 0;
        for (int i = 0; i < 4; ++i)
            if (PadCodePressed(state, directions[i], true)) word |= static_cast<InputMask>(1u << i);
        for (int j = 0; j < 5; ++j)
            if (PadCodePressed(state, buttons[j], false)) word |= static_cast<InputMask>(1u << (4 + j));
        return word;
    }
    BYTE keys[256];
    if (!input->GetKeyboardState(keys)) return 0;
    // The codes are single bytes, so they can't reach past the 256 entries.
    for (int i = 0; i < 4; ++i)
        if (keys[directions[i]]) word |= static_cast<InputMask>(1u << i);
    for (int j = 0; j < 5; ++j)
        if (keys[buttons[j]]) word |= static_cast<InputMask>(1u << (4 + j));
    return word;
}
