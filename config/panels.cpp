// The settings window's panels: four player panels of 200 × 120 in two rows
// and the option panel below them.
#include <cstdio>

#include "config/config_state.h"
#include "config/controls.h"
#include "frontend/key_name.h"
#include "platform/text/wingdi.h"

namespace config {
namespace {

// Offsets from the panel's top. The direction column uses the first four, the button column all
// five.
constexpr int kRowY[5] = {30, 47, 64, 81, 99};  // up, down, left, right / A, B, C, D, Pause
constexpr const char* kDirectionCaptions[4] = {"上", "下", "左", "右"};
constexpr const char* kButtonCaptions[5] = {"Ａ ： 決定", "Ｂ ： 取消", "Ｃ", "Ｄ", "Pause"};
constexpr int kButtonCaptionWidths[5] = {60, 60, 30, 60, 60};
// Players 0 and 1 are on top, 2 and 3 below. The second row starts at 5 + 120 + 4 = 129.
constexpr int kPanelOrigins[4][2] = {{5, 5}, {205, 5}, {5, 129}, {205, 129}};

// The control does not own the font, so the UiFont has to live as long as the control shows text.
// A null handle selects the system font.
void SetFont(HWND control, const UiFont& font) {
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), TRUE);
}

// Every control made gets the panel's font; false once one cannot be made.
struct Maker {
    HINSTANCE instance;
    HWND window;
    const UiFont& font;
    // Nothing sets this back to true, so one check after several controls covers them all.
    bool ok = true;

    // Returns the control it was given, null included, so a creation call can be wrapped and
    // assigned in one expression.
    HWND Font(HWND control) {
        if (!control) ok = false;
        else SetFont(control, font);
        return control;
    }
    // After a failure no further label is made and the result is null.
    HWND Label(const char* text, int x, int y, int w, int h, DWORD style) {
        return ok ? Font(CreateLabel(instance, window, text, x, y, w, h, style)) : nullptr;
    }
    HWND Value(const char* text, int x, int y, int w) { return Label(text, x, y, w, 15, SS_CENTER | SS_SUNKEN); }
};

}  // namespace

bool UiFont::Create() {
    // Frees the font of an earlier call, whose handle would otherwise be lost on the assignment
    // below.
    Release();
    font_ = CreateFontA(12, 0, 0, 0, 0, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳゴシック");
    return font_ != nullptr;
}

void UiFont::Release() {
    if (font_) DeleteObject(font_);
    // Cleared so that a second Release, such as the destructor's, does not delete the same font
    // twice.
    font_ = nullptr;
}

void PlayerPanel::DeviceText(const KeyRecord& r, char* text, std::size_t size) {
    // padIndex counts from 0 and the label from 1: index 1 reads "PAD2".
    if (r.device != 0) std::snprintf(text, size, "PAD%d", r.padIndex + 1);
    else std::snprintf(text, size, "KEYBOARD");
}

void PlayerPanel::ValueText(const KeyRecord& r, int slot, char* text, std::size_t size) {
    // The flag is true for slots 0 to 3, the directions, and false for A to D and Pause.
    BindingText(r, Binding(r, slot), slot < 4, text, size);
}

// Rewrites all ten labels from the record alone. A cancelled capture relies on this, because
// TakeDevice has blanked the value labels by then.
void PlayerPanel::Show(const KeyRecord& r) const {
    char text[32];
    DeviceText(r, text, sizeof text);
    SetWindowTextA(deviceLabel, text);
    for (int slot = 0; slot < kBindings; ++slot) {
        ValueText(r, slot, text, sizeof text);
        SetWindowTextA(ValueLabel(slot), text);
    }
}

bool PlayerPanel::Create(HINSTANCE instance, HWND window, int x, int y, int player, const KeyRecord& r) {
    // The result is not checked: without a font the panel is still built, in the stock font.
    font.Create();
    Maker m{instance, window, font};
    char text[32];
    std::snprintf(text, sizeof text, "PLAYER%d", player + 1);
    groupBox = m.Font(CreateGroupBox(instance, window, text, x, y, 200, 120));
    if (!m.ok) return false;
    DeviceText(r, text, sizeof text);
    deviceLabel = m.Label(text, x + 10, y + 15, 60, 15, 0);
    for (int i = 0; i < 4; ++i) directionCaptions[i] = m.Label(kDirectionCaptions[i], x + 10, y + kRowY[i], 30, 15, 0);
    for (int i = 0; i < 4; ++i) {
        ValueText(r, i, text, sizeof text);
        directionValues[i] = m.Value(text, x + 35, y + kRowY[i], 45);
    }
    for (int i = 0; i < 5; ++i)
        buttonCaptions[i] = m.Label(kButtonCaptions[i], x + 90, y + kRowY[i], kButtonCaptionWidths[i], 15, 0);
    for (int i = 0; i < 5; ++i) {
        // Button i is binding slot 4 + i: 0 is A in slot 4, and 4 is Pause in slot 8.
        ValueText(r, 4 + i, text, sizeof text);
        buttonValues[i] = m.Value(text, x + 145, y + kRowY[i], 45);
    }
    if (!m.ok) return false;
    // HandleMessage subtracts kSetButtonId to get the player back. Player 3 gets 153, the last id
    // before kMusicBarId, so a fifth panel would collide with the music bar.
    setButton = m.Font(CreatePushButton(instance, window, "設定", x + 155, y + 10, 30, 17, kSetButtonId + player));
    return m.ok;
}

// Unlike the player panels, the positions here are fixed client coordinates of the window.
// Controls are made in stages, and the first failure returns false with the later handles still
// null.
bool OptionPanel::Create(HINSTANCE instance, HWND window, const OptionRecord& o) {
    font.Create();
    Maker m{instance, window, font};
    groupBox = m.Font(CreateGroupBox(instance, window, "Option", 5, 253, 400, 80));
    captions[0] = m.Label("BGM音量", 15, 270, 50, 15, 0);
    captions[1] = m.Label("SE音量", 15, 290, 40, 15, 0);
    captions[2] = m.Label("ウィンドウサイズ", 15, 310, 90, 15, 0);
    if (!m.ok) return false;

    char text[16];
    musicBar = CreateScrollBar(instance, window, 120, 270, 150, 11, kMusicBarId, &musicInfo);
    if (!musicBar) return false;
    // CreateScrollBar leaves the bar at 0, so the stored level is set afterwards. It stays in
    // musicInfo, where the first ScrollStep starts from it.
    musicInfo.nPos = o.bgmVolume;
    SetScrollInfo(musicBar, SB_CTL, &musicInfo, TRUE);
    std::snprintf(text, sizeof text, "%d", o.bgmVolume);
    musicValue = m.Value(text, 285, 270, 30);

    // A failed music value label also gives a null bar here, so the one test below covers both
    // failures.
    effectBar = m.ok ? CreateScrollBar(instance, window, 120, 290, 150, 11, kEffectBarId, &effectInfo) : nullptr;
    if (!effectBar) return false;
    effectInfo.nPos = o.seVolume;
    SetScrollInfo(effectBar, SB_CTL, &effectInfo, TRUE);
    std::snprintf(text, sizeof text, "%d", o.seVolume);
    effectValue = m.Value(text, 285, 290, 30);
    if (!m.ok) return false;

    // Made first and with WS_GROUP, so that the full screen button which follows falls into the
    // same group.
    windowRadio = m.Font(CreateRadioButton(instance, window, "ウィンドウ", 120, 310, 100, 15, kWindowRadioId, true));
    if (!m.ok) return false;
    fullScreenRadio =
        m.Font(CreateRadioButton(instance, window, "フルスクリーン", 240, 310, 100, 15, kFullScreenRadioId, false));
    if (!m.ok) return false;
    saveButton = m.Font(CreatePushButton(instance, window, "設定保存", 100, 340, 80, 20, kSaveButtonId));
    if (!m.ok) return false;
    cancelButton = m.Font(CreatePushButton(instance, window, "キャンセル", 235, 340, 80, 20, kCancelButtonId));
    if (!m.ok) return false;

    // BM_SETCHECK changes only the button it is sent to and does not clear the rest of the group,
    // so both are cleared before one is checked.
    SendMessageA(windowRadio, BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(fullScreenRadio, BM_SETCHECK, BST_UNCHECKED, 0);
    // Any screenMode other than 0 selects full screen.
    SendMessageA(o.screenMode != 0 ? fullScreenRadio : windowRadio, BM_SETCHECK, BST_CHECKED, 0);
    return true;
}

void OptionPanel::OnHScroll(HINSTANCE, HWND, OptionRecord* option, WPARAM wParam, LPARAM lParam) {
    // lParam is the handle of the bar that scrolled; one that is not the music bar counts as the
    // effect bar.
    const bool music = reinterpret_cast<HWND>(lParam) == musicBar;
    HWND bar = music ? musicBar : effectBar;
    SCROLLINFO* info = music ? &musicInfo : &effectInfo;
    ScrollStep(bar, info, wParam);
    char text[16];
    std::snprintf(text, sizeof text, "%d", info->nPos);
    SetWindowTextA(music ? musicValue : effectValue, text);
    // Both levels are copied whichever bar moved. The other bar's info still holds the level
    // Create put there or its last scroll left. With music at 7 and effects at 4, a step right on
    // the music bar stores 8 and 4.
    option->bgmVolume = static_cast<std::int16_t>(musicInfo.nPos);
    option->seVolume = static_cast<std::int16_t>(effectInfo.nPos);
}

// Needs the records loaded first, since each panel shows its record as it is made. A failure ends
// the loop at once, and ConfigMain then leaves the program.
bool ConfigState::CreatePanels(HINSTANCE instance, HWND window) {
    for (int n = 0; n < 4; ++n)
        if (!playerPanels[n].Create(instance, window, kPanelOrigins[n][0], kPanelOrigins[n][1], n, keyRecords[n]))
            return false;
    return optionPanel.Create(instance, window, optionRecord);
}

}  // namespace config
