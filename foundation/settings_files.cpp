#include "foundation/settings_files.h"
#include "foundation/error_box.h"

#include "foundation/app_window.h"
#include "foundation/input_devices.h"

void LoadSettings() {
    GameInfo* info = GetGameInfo();
    LoadKeyFile(info->keys, GetInputDevices()->padCount);
    OptionRecord option;
    LoadOptionFile(&option);
    if (option.screenMode == 1) GetAppWindow()->ToggleScreenMode();
    // After the toggle, so the mode kept is the file's.
    info->option = option;
    ResetPlayerManager();
}

void GameInfo::WriteOption() {
    // A write that fails part way leaves the old file in place and is
    // reported like one that cannot start.
    if (ReplaceSettingsFile("Option.dat", &option, sizeof option) != SettingsWrite::Written)
        ShowErrorBox("オプション情報書き込み失敗。");
}
