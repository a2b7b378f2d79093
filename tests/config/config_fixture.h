// Helpers of the settings program's tests: running ConfigMain headless,
// finding its controls and making settings files.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/config_state.h"
#include "config/config_window.h"
#include "foundation/settings_files.h"
#include "platform/core/controls.h"
#include "tests/support/harness.h"

namespace configtest {

// Runs ConfigMain under a script whose onTurn callback works on the live window. Window and Item
// find controls by handle and id, and Text and ValueTexts read back what they show. The record and
// byte helpers build exact file images, to be written before a run or compared after it. Key,
// PadButton and PadStick make press and release pairs that CaptureScript plays out over the turns.
inline int RunConfig(const hmtest::GameScript& script) { return hmtest::RunProgram(&config::ConfigMain, script); }

inline HWND Window() { return platform::headless::FirstWindow(); }
inline HWND Item(int id) { return GetDlgItem(Window(), id); }

// A control that can't be described gives a marker text, so a failed comparison tells it apart
// from a control with empty text.
inline std::string Text(HWND control) {
    platform::controls::ControlInfo info;
    return platform::controls::Describe(control, &info) ? info.text : std::string("<no control>");
}

// Reads the handle from the program's state, so the panels must have been built.
inline HWND ValueLabel(int player, int slot) {
    return config::GetConfigState()->playerPanels[player].ValueLabel(slot);
}

// The nine value labels of a player, up first.
inline std::vector<std::string> ValueTexts(int player) {
    std::vector<std::string> texts;
    for (int slot = 0; slot < config::PlayerPanel::kBindings; ++slot) texts.push_back(Text(ValueLabel(player, slot)));
    return texts;
}

// Slot i takes codes[i], so codes must hold at least nine entries; each is cut to one byte.
inline KeyRecord Record(int device, int padIndex, std::vector<int> codes) {
    KeyRecord r{};
    r.device = static_cast<std::uint8_t>(device);
    r.padIndex = static_cast<std::int16_t>(padIndex);
    for (int slot = 0; slot < 9; ++slot) config::SetBinding(r, slot, static_cast<std::uint8_t>(codes[slot]));
    return r;
}

template <typename T>
std::string BytesOf(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Taking the array by reference keeps its length, so sizeof covers all four records and not just a
// pointer.
inline std::string KeyFileBytes(const KeyRecord (&keys)[4]) {
    return std::string(reinterpret_cast<const char*>(keys), sizeof keys);
}

inline std::string DefaultKeyFile(int pads) {
    KeyRecord keys[4];
    BuildDefaultKeys(keys, pads);
    return KeyFileBytes(keys);
}

inline std::string DefaultOptionFile() {
    OptionRecord o;
    BuildDefaultOption(&o);
    return BytesOf(o);
}

// One input of a capture: set on one turn, taken back on the next.
struct Input {
    std::function<void()> press;
    std::function<void()> release;
};
inline Input Key(int code) {
    return {[code] { platform::headless::SetKey(code, true); }, [code] { platform::headless::SetKey(code, false); }};
}
// Each press starts from a centred state and replaces the pad's whole state, so inputs on one pad
// don't add up. 0x80 is the high bit that DirectInput sets for a pressed button.
inline Input PadButton(int pad, int button) {
    return {[pad, button] {
                DIJOYSTATE s = platform::headless::CentredPadState();
                s.rgbButtons[button] = 0x80;
                platform::headless::SetPadState(pad, s);
            },
            [pad] { platform::headless::SetPadState(pad, platform::headless::CentredPadState()); }};
}
inline Input PadStick(int pad, LONG x, LONG y) {
    return {[pad, x, y] {
                DIJOYSTATE s = platform::headless::CentredPadState();
                s.lX = x;
                s.lY = y;
                platform::headless::SetPadState(pad, s);
            },
            [pad] { platform::headless::SetPadState(pad, platform::headless::CentredPadState()); }};
}

// A script that clicks player `player`'s set button on turn 1, gives the
// inputs one every other turn from turn `first` on, then clicks save when
// asked, and closes the window.
struct CaptureScript {
    static constexpr int kFirst = 5;
    int player = 0;
    std::vector<Input> inputs;
    bool save = false;
    // Turn by turn beside the inputs.
    std::function<void(int turn)> also;

    // The callback keeps a pointer to this object, which must outlive the run. With two inputs,
    // the presses fall on turns 5 and 7, the releases on 6 and 8, the save click on 11 and the
    // close on 49.
    hmtest::GameScript Script() const {
        hmtest::GameScript s;
        s.onTurn = [this](int turn) {
            if (turn == 1) platform::headless::PostClickOn(Item(config::kSetButtonId + player));
            // Runs before the input of the same turn, so it sees the state left by the turn
            // before.
            if (also) also(turn);
            const int step = turn - kFirst;
            if (step >= 0 && step < 2 * static_cast<int>(inputs.size())) {
                const Input& in = inputs[static_cast<std::size_t>(step / 2)];
                if (step % 2 == 0) in.press();
                else in.release();
            }
            if (step == 2 * static_cast<int>(inputs.size()) + 2 && save)
                platform::headless::PostClickOn(Item(config::kSaveButtonId));
            if (step == 2 * static_cast<int>(inputs.size()) + 40) platform::headless::PostWindowClose();
        };
        return s;
    }
};

}  // namespace configtest
