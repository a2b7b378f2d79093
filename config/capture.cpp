// Capturing one player's nine bindings: the first input found chooses the
// device (a pad before the keyboard) and is the up binding; the other eight
// follow one per pass, never a code already bound to a direction or to A..D.
#include <cstdio>

#include "config/config_state.h"
#include "config/key_name.h"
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

// Escape, Enter and the function keys stay the window's.
bool Reserved(int key) { return key == 1 || key == 28 || (key >= 59 && key <= 68) || (key >= 87 && key <= 102); }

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

void PadCodeText(int code, char* text, std::size_t size) {
    switch (code) {
    case kPadStickUp: std::snprintf(text, size, "↑"); break;
    case kPadStickDown: std::snprintf(text, size, "↓"); break;
    case kPadStickLeft: std::snprintf(text, size, "←"); break;
    case kPadStickRight: std::snprintf(text, size, "→"); break;
    default: std::snprintf(text, size, "%d", code + 1); break;
    }
}

}  // namespace

void ConfigState::ShowBinding(int player, int slot, int code) {
    char text[32];
    if (keyRecords[player].device == 0) KeyName(text, code);
    else PadCodeText(code, text, sizeof text);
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

bool ConfigState::CaptureDevice(HWND window, int player) {
    InputDevices* devices = GetInputDevices();
    KeyRecord& r = keyRecords[player];
    PlayerPanel& panel = playerPanels[player];
    for (;;) {
        if (devices->Poll()) {
            for (int pad = 0; pad < devices->padCount; ++pad) {
                DIJOYSTATE s{};
                if (!devices->GetPadState(&s, pad)) continue;
                int code = AxisEnd(s);
                if (code == kNoInput) code = LowestButton(s);
                if (code == kNoInput) continue;
                r.device = 1;
                r.padIndex = static_cast<std::int16_t>(pad);
                for (int slot = 0; slot < PlayerPanel::kBindings; ++slot) SetBinding(r, slot, kNotCaptured);
                SetBinding(r, 0, static_cast<std::uint8_t>(code));
                char text[16];
                std::snprintf(text, sizeof text, "PAD%d", pad + 1);
                SetWindowTextA(panel.deviceLabel, text);
                ShowBinding(player, 0, code);
                for (int slot = 1; slot < PlayerPanel::kBindings; ++slot) SetWindowTextA(panel.ValueLabel(slot), "");
                return true;
            }
            BYTE keys[256];
            const int key = devices->GetKeyboardState(keys) ? LowestKey(keys) : kNoInput;
            if (key != kNoInput) {
                r.device = 0;
                r.padIndex = -1;
                for (int slot = 0; slot < PlayerPanel::kBindings; ++slot) SetBinding(r, slot, kNotCaptured);
                SetBinding(r, 0, static_cast<std::uint8_t>(key));
                SetWindowTextA(panel.deviceLabel, "KEYBOARD");
                ShowBinding(player, 0, key);
                for (int slot = 1; slot < PlayerPanel::kBindings; ++slot) SetWindowTextA(panel.ValueLabel(slot), "");
                return true;
            }
        }
        if (PumpOneMessage(window) == Pump::Quit) return false;
    }
}

bool ConfigState::CaptureBindings(HWND window, int player) {
    InputDevices* devices = GetInputDevices();
    KeyRecord& r = keyRecords[player];
    for (int slot = 1; slot < PlayerPanel::kBindings;) {
        int code = kNoInput;
        if (devices->Poll()) {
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
            } else {
                BYTE keys[256];
                if (devices->GetKeyboardState(keys)) code = LowestKey(keys);
                if (code != kNoInput && Taken(r, code)) code = kNoInput;
            }
        }
        if (code != kNoInput) {
            SetBinding(r, slot, static_cast<std::uint8_t>(code));
            ShowBinding(player, slot, code);
            if (++slot == PlayerPanel::kBindings) return true;
        }
        if (PumpOneMessage(window) == Pump::Quit) return false;
    }
    return true;
}

void ConfigState::CaptureKeys(HINSTANCE, HWND window, int player) {
    if (captureInProgress) return;
    captureInProgress = true;
    // The click that started the capture is not taken.
    GetInputDevices()->Poll();
    Sleep(kPassSleepMs);
    if (CaptureDevice(window, player)) CaptureBindings(window, player);
    captureInProgress = false;
}

}  // namespace config
