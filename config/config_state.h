// The settings program's state: the controls of the four player panels and
// the option panel, and the contents of Key.dat and Option.dat edited in
// place until the save button writes both files whole.
#pragma once

#include <cstddef>

#include "foundation/game_info.h"
#include "platform/core/controls.h"
#include "platform/core/win32.h"
#include "platform/text/wingdi.h"

namespace config {

// The window's title and class name, and the caption of its notices.
constexpr char kWindowTitle[] = "Harumonariaコンフィグ";
// Said when the save button is clicked while a capture runs.
constexpr char kCaptureRunningText[] = "キー設定中です。残りのキーを押すか、Escキーで中止してください。";

// Control ids of the settings window.
constexpr int kSetButtonId = 150;  // + player index 0..3
constexpr int kMusicBarId = 154;
constexpr int kEffectBarId = 155;
constexpr int kFullScreenRadioId = 156;
constexpr int kWindowRadioId = 157;
constexpr int kSaveButtonId = 200;
constexpr int kCancelButtonId = 201;

// Binding `slot` of a key record: 0 up, 1 down, 2 left, 3 right, 4 A, 5 B,
// 6 C, 7 D, 8 Pause.
inline std::uint8_t Binding(const KeyRecord& r, int slot) {
    const std::uint8_t codes[9] = {r.keyUp, r.keyDown, r.keyLeft, r.keyRight, r.keyA,
                                   r.keyB, r.keyC, r.keyD, r.keyPause};
    return codes[slot];
}
inline void SetBinding(KeyRecord& r, int slot, std::uint8_t code) {
    std::uint8_t* fields[9] = {&r.keyUp, &r.keyDown, &r.keyLeft, &r.keyRight, &r.keyA,
                               &r.keyB, &r.keyC, &r.keyD, &r.keyPause};
    *fields[slot] = code;
}

// A panel's font: 12 pixels of "ＭＳゴシック" in Shift-JIS.  It owns the
// font it made and deletes it when it makes another or is destroyed.
class UiFont {
public:
    UiFont() = default;
    ~UiFont() { Release(); }
    UiFont(const UiFont&) = delete;
    UiFont& operator=(const UiFont&) = delete;

    // False when the font cannot be made (the controls then keep the stock
    // font).
    bool Create();
    void Release();
    HFONT Handle() const { return font_; }

private:
    HFONT font_ = nullptr;
};

// One player's controls.  The nine value labels, in binding order: up,
// down, left, right, A, B, C, D, Pause.
struct PlayerPanel {
    static constexpr int kBindings = 9;

    UiFont font;
    HWND groupBox = nullptr;
    HWND setButton = nullptr;
    HWND deviceLabel = nullptr;
    HWND directionCaptions[4] = {};
    HWND buttonCaptions[5] = {};
    HWND directionValues[4] = {};
    HWND buttonValues[5] = {};

    // Makes the panel of player `player` (0..3) at (x, y) showing `record`;
    // false when a control cannot be made.
    bool Create(HINSTANCE instance, HWND window, int x, int y, int player, const KeyRecord& record);
    // The value label of binding `slot` (0 up .. 8 Pause).
    HWND ValueLabel(int slot) const { return slot < 4 ? directionValues[slot] : buttonValues[slot - 4]; }
    // The device label and the nine value labels showing what `record`
    // holds, as the game's key configuration page shows it.
    void Show(const KeyRecord& record) const;

    // The device label's text ("KEYBOARD", "PAD2") and a value label's.
    static void DeviceText(const KeyRecord& record, char* text, std::size_t size);
    static void ValueText(const KeyRecord& record, int slot, char* text, std::size_t size);
};

struct OptionPanel {
    HWND groupBox = nullptr;
    UiFont font;
    HWND captions[3] = {};  // music volume, effect volume, window size
    HWND musicBar = nullptr;
    HWND effectBar = nullptr;
    SCROLLINFO musicInfo{};
    SCROLLINFO effectInfo{};
    HWND windowRadio = nullptr;
    HWND fullScreenRadio = nullptr;
    HWND musicValue = nullptr;
    HWND effectValue = nullptr;
    HWND saveButton = nullptr;
    HWND cancelButton = nullptr;

    // False when a control cannot be made.
    bool Create(HINSTANCE instance, HWND window, const OptionRecord& option);
    // WM_HSCROLL of either bar (lParam the bar): moves it, shows its value
    // and puts both levels into `option`.  Nothing is played or written.
    void OnHScroll(HINSTANCE instance, HWND window, OptionRecord* option, WPARAM wParam, LPARAM lParam);
};

class ConfigState {
public:
    // The four player panels, then the option panel; false at the first
    // control that cannot be made.
    bool CreatePanels(HINSTANCE instance, HWND window);

    // Reads Key.dat and Option.dat, creating a missing one with the game's
    // defaults; failures are shown in message boxes and the defaults kept.
    void LoadSettings();
    // Captures player `player`'s nine bindings from the keyboard or a pad,
    // handling the window's messages meanwhile.  Returns when all nine are
    // taken, when Escape is down (the player's record and panel are put back
    // as they were before the capture; every other edit stays) or when the
    // program is quitting; at once while another capture runs.
    void CaptureKeys(HINSTANCE instance, HWND window, int player);
    // Writes both files whole; true when both were written.  False (after a
    // message box, the window staying open) when a file cannot be written,
    // and while a capture runs (after a box that says why, nothing written).
    // A file that fails keeps its old contents.
    bool SaveSettings(HWND window);

    PlayerPanel playerPanels[4];
    KeyRecord keyRecords[4] = {};
    bool captureInProgress = false;
    OptionPanel optionPanel;
    OptionRecord optionRecord = {};

private:
    enum class Pump { Handled, Quit };
    enum class Capture { Taken, Cancelled, Quit };
    // Handles one waiting message, or sleeps 100 ms when none waits.
    Pump PumpOneMessage(HWND window);
    // The first pass that finds an input: the device and the up binding.
    Capture CaptureDevice(HWND window, int player);
    Capture CaptureBindings(HWND window, int player);
    // The player's record on `device` (0 keyboard, 1 pad `pad`) with `up`
    // its only binding, shown so on its panel.
    void TakeDevice(int player, std::uint8_t device, std::int16_t pad, int up);
    // Binding `slot` of the player's record on its value label.
    void ShowBinding(int player, int slot);
};

// The single instance, made on first use and kept to the end.
ConfigState* GetConfigState();

}  // namespace config
