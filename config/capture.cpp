// Capturing one player's nine bindings: the first input found chooses the
// device (a pad before the keyboard) and is the up binding; the other eight
// follow one per pass, never a code already bound to a direction or to A..D.
// Escape, read in every pass whatever the device, cancels the capture.
#include "config/config_state.h"
#include "foundation/input_devices.h"
#include "platform/core/win32.h"

namespace config {
namespace {

constexpr std::uint8_t kNotCaptured = 255;
constexpr DWORD kPassSleepMs = 100;
constexpr LONG kStickMin = -32768;
constexpr LONG kStickMax = 32768;
constexpr int kPadButtons = 32;
constexpr int kNoInput = -1;
constexpr int kEscape = 1;

// Escape, Enter and the function keys stay the window's.
bool Reserved(int key) { return key == kEscape || key == 28 || (key >= 59 && key <= 68) || (key >= 87 && key <= 102); }

// The stick's end as a pad code; lX wins over lY.
int AxisEnd(const DIJOYSTATE& s) {
    int code = kNoInput;
    if (s.lY == kStickMin) code = kPadStickUp;
    if (s.lY == kStickMax) code = kPadStickDown;
    if (s.lX == kStickMin) code = kPadStickLeft;
    if (s.lX == kStickMax) code = kPadStickRight;
    return code;
}

int LowestButton(const DIJOYSTATE& s) {
    for (int b = 0; b < kPadButtons; ++b)
        if (s.rgbButtons[b]) return b;
    return kNoInput;
}

int LowestKey(const BYTE keys[256]) {
    for (int k = 0; k < 256; ++k)
        if (keys[k] && !Reserved(k)) return k;
    return kNoInput;
}

// Already bound to a direction or to A..D.
bool Taken(const KeyRecord& r, int code) {
    for (int slot = 0; slot < 8; ++slot)
        if (Binding(r, slot) == code) return true;
    return false;
}

}  // namespace

void ConfigState::ShowBinding(int player, int slot) {
    char text[32];
    PlayerPanel::ValueText(keyRecords[player], slot, text, sizeof text);
    SetWindowTextA(playerPanels[player].ValueLabel(slot), text);
}

ConfigState::Pump ConfigState::PumpOneMessage(HWND window) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        Sleep(kPassSleepMs);
        return Pump::Handled;
    }
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
        // Handed on to the main loop, which ends on it.
        SendMessageA(window, WM_DESTROY, 0, 0);
        return Pump::Quit;
    }
    if (got > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return Pump::Handled;
}

void ConfigState::TakeDevice(int player, std::uint8_t device, std::int16_t pad, int up) {
    KeyRecord& r = keyRecords[player];
    r.device = device;
    r.padIndex = pad;
    for (int slot = 0; slot < PlayerPanel::kBindings; ++slot) SetBinding(r, slot, kNotCaptured);
    SetBinding(r, 0, static_cast<std::uint8_t>(up));
    const PlayerPanel& panel = playerPanels[player];
    char text[16];
    PlayerPanel::DeviceText(r, text, sizeof text);
    SetWindowTextA(panel.deviceLabel, text);
    ShowBinding(player, 0);
    for (int slot = 1; slot < PlayerPanel::kBindings; ++slot) SetWindowTextA(panel.ValueLabel(slot), "");
}

ConfigState::Capture ConfigState::CaptureDevice(HWND window, int player) {
    InputDevices* devices = GetInputDevices();
    for (;;) {
        if (devices->Poll()) {
            BYTE keys[256];
            // A keyboard that cannot be read gives neither a key nor Escape.
            const bool keyboard = devices->GetKeyboardState(keys);
            if (keyboard && keys[kEscape]) return Capture::Cancelled;
            for (int pad = 0; pad < devices->padCount; ++pad) {
                DIJOYSTATE s{};
                if (!devices->GetPadState(&s, pad)) continue;
                int code = AxisEnd(s);
                if (code == kNoInput) code = LowestButton(s);
                if (code == kNoInput) continue;
                TakeDevice(player, 1, static_cast<std::int16_t>(pad), code);
                return Capture::Taken;
            }
            const int key = keyboard ? LowestKey(keys) : kNoInput;
            if (key != kNoInput) {
                TakeDevice(player, 0, -1, key);
                return Capture::Taken;
            }
        }
        if (PumpOneMessage(window) == Pump::Quit) return Capture::Quit;
    }
}

ConfigState::Capture ConfigState::CaptureBindings(HWND window, int player) {
    InputDevices* devices = GetInputDevices();
    KeyRecord& r = keyRecords[player];
    for (int slot = 1; slot < PlayerPanel::kBindings;) {
        int code = kNoInput;
        if (devices->Poll()) {
            BYTE keys[256];
            const bool keyboard = devices->GetKeyboardState(keys);
            if (keyboard && keys[kEscape]) return Capture::Cancelled;
            if (r.device != 0) {
                DIJOYSTATE s{};
                if (devices->GetPadState(&s, r.padIndex)) {
                    code = LowestButton(s);
                    if (code != kNoInput && Taken(r, code)) code = kNoInput;
                    // Stick ends bind only the directions.
                    if (code == kNoInput && slot < 4) {
                        code = AxisEnd(s);
                        if (code != kNoInput && Taken(r, code)) code = kNoInput;
                    }
                }
            } else if (keyboard) {
                code = LowestKey(keys);
                if (code != kNoInput && Taken(r, code)) code = kNoInput;
            }
        }
        if (code != kNoInput) {
            SetBinding(r, slot, static_cast<std::uint8_t>(code));
            ShowBinding(player, slot);
            if (++slot == PlayerPanel::kBindings) return Capture::Taken;
        }
        if (PumpOneMessage(window) == Pump::Quit) return Capture::Quit;
    }
    return Capture::Taken;
}

void ConfigState::CaptureKeys(HINSTANCE, HWND window, int player) {
    if (captureInProgress) return;
    captureInProgress = true;
    const KeyRecord before = keyRecords[player];
    // The click that started the capture is not taken.
    GetInputDevices()->Poll();
    Sleep(kPassSleepMs);
    Capture outcome = CaptureDevice(window, player);
    if (outcome == Capture::Taken) outcome = CaptureBindings(window, player);
    if (outcome == Capture::Cancelled) {
        keyRecords[player] = before;
        playerPanels[player].Show(before);
    }
    captureInProgress = false;
}

}  // namespace config
