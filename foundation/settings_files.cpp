#include "foundation/settings_files.h"
#include "foundation/error_box.h"

#include "foundation/app_window.h"
#include "foundation/input_devices.h"

namespace {

// Set when the load found an Option.dat it could not read, cleared by the
// first save the player asks for that replaces it: until then the record
// the game holds is not what the file holds.  Main thread.
bool optionFileUnread = false;

}  // namespace

void LoadSettings() {
    GameInfo* info = GetGameInfo();
    LoadKeyFile(info->keys, GetInputDevices()->padCount);
    OptionRecord option;
    optionFileUnread = !LoadOptionFile(&option);
    if (option.screenMode == 1) GetAppWindow()->ToggleScreenMode();
    // After the toggle, so the mode kept is the file's.
    info->option = option;
    ResetPlayerManager();
}

void GameInfo::WriteOption() {
    // A write that fails part way leaves the old file in place and is
    // reported like one that cannot start.
    if (ReplaceSettingsFile("Option.dat", &option, sizeof option) == SettingsWrite::Written)
        optionFileUnread = false;
    else
        ShowErrorBox("オプション情報書き込み失敗。");
}

void GameInfo::WriteTitleCounters() {
    if (!optionFileUnread) WriteOption();
}
