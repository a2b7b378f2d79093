// Reading Key.dat and Option.dat at start-up and writing both on save.
#include "config/config_state.h"

#include "foundation/error_box.h"
#include "foundation/input_devices.h"
#include "foundation/settings_files.h"

namespace config {

void ConfigState::LoadSettings() {
    LoadKeyFile(keyRecords, GetInputDevices()->padCount);
    LoadOptionFile(&optionRecord);
}

bool ConfigState::SaveSettings(HWND window) {
    if (captureInProgress) {
        MessageBoxA(window, kCaptureRunningText, kWindowTitle, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (IsDlgButtonChecked(window, kFullScreenRadioId) == BST_CHECKED) optionRecord.screenMode = 1;
    else if (IsDlgButtonChecked(window, kWindowRadioId) == BST_CHECKED) optionRecord.screenMode = 0;

    // Each file is replaced whole or not at all; after a failure the window
    // stays open so the player may try again.  A key file that could not be
    // written in full still lets the option file be written.
    bool saved = true;
    switch (ReplaceSettingsFile("Key.dat", keyRecords, sizeof keyRecords)) {
    case SettingsWrite::NotCreated: ShowErrorBox("キーコンフィグデータファイルオープン失敗。"); return false;
    case SettingsWrite::Short:
        ShowErrorBox("キーデータ書き込み失敗。");
        saved = false;
        break;
    case SettingsWrite::Written: break;
    }
    switch (ReplaceSettingsFile("Option.dat", &optionRecord, sizeof optionRecord)) {
    case SettingsWrite::NotCreated: ShowErrorBox("オプションデータファイルオープン失敗。"); return false;
    case SettingsWrite::Short: ShowErrorBox("オプションデータ書き込み失敗。"); return false;
    case SettingsWrite::Written: break;
    }
    return saved;
}

ConfigState* GetConfigState() {
    static ConfigState* state = new ConfigState();
    return state;
}

}  // namespace config
