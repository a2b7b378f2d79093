// The title's options page: volumes and screen mode.
#include <algorithm>
#include "foundation/app_window.h"
#include "foundation/game_info.h"
#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/stream_sound.h"
#include "frontend/title_scene.h"

// Runs one frame of the page, working on optionsWork_ rather than the live record. RunMenu fills
// that copy and optionsDisplayMode_ before it switches here, so the page must be entered that way.
// Volume steps are heard at once, while a new screen mode waits until the page is left. A and B
// both keep the changes and write them out; they differ only in their sound.
int TitleScene::RunOptions() {
    if (!BeginFrame()) return 0;
    const std::uint16_t word = MenuInput();
    OptionRecord& work = optionsWork_;
    // The mode Alt+Enter switched to while the page is open is the one it
    // shows and keeps: leaving must not switch the display back.
    GameInfo* info = GetGameInfo();
    if (info->option.screenMode != optionsDisplayMode_) {
        optionsDisplayMode_ = info->option.screenMode;
        work.screenMode = optionsDisplayMode_;
    }
    StepCursor(word, INPUT_UP, INPUT_DOWN, optionsCursor_, 3);
    if (optionsCursor_ == 0 || optionsCursor_ == 1) {
        std::int16_t& level = optionsCursor_ == 0 ? work.bgmVolume : work.seVolume;
        bool changed = false;
        if (Edge(word, INPUT_LEFT)) {
            if (level > 0) --level;
            PlayEffect(0);
            changed = true;
        }
        if (Edge(word, INPUT_RIGHT)) {
            if (level < kMaxVolumeLevel) ++level;
            PlayEffect(0);
            changed = true;
        }
        if (changed) {
            if (optionsCursor_ == 0) {
                // Each level adds 300 to a floor of -3000, so level 0 gives -3000 and level 4
                // gives -1800. Load applies the same formula.
                if (music_) music_->SetVolume(level * 300 - 3000);
            } else {
                GetSoundEffectBank()->SetVolumeAll(level * 300 - 3000);
            }
        }
    } else if (optionsCursor_ == 2) {
        if (Edge(word, INPUT_LEFT)) {
            work.screenMode = 0;
            PlayEffect(0);
        }
        if (Edge(word, INPUT_RIGHT)) {
            work.screenMode = 1;
            PlayEffect(0);
        }
    }
    const bool a = Edge(word, INPUT_A);
    if (a || Edge(word, INPUT_B)) {
        // Compared before the copy below: afterwards both modes would be equal and the display
        // would never switch.
        if (info->option.screenMode != work.screenMode) GetAppWindow()->ToggleScreenMode();
        info->option = work;
        subState = kMenu;
        info->WriteOption();
        PlayEffect(a ? 1 : 2);
    }
    previousInput_ = word;

    BeginDraw(0xFF000000u);
    DrawSheet(0, 0, 0);
    for (float y : {210.0f, 235.0f, 260.0f}) DrawCell(0, 0, y);
    DrawCell(1, 0, 400);
    DrawCell(2, 0, 100);
    DrawCell(3, 55, 117);
    DrawCell(16, 115, 210);
    DrawCell(17, 115, 235);
    DrawCell(18, 115, 260);
    DrawCell(19, 240, 210);
    DrawCell(19, 240, 235);
    const bool window = work.screenMode == 0;
    DrawCell(window ? 22 : 21, 240, 260);
    DrawCell(window ? 23 : 24, 350, 260);
    // The bar is 6 wide at level 0 and grows by 14 a level, so level 5 gives 76. The clamp bounds
    // a stored level that lies out of range.
    auto fill = [](int level) { return 14.0f * std::clamp(level, 0, int{kMaxVolumeLevel}) + 6.0f; };
    DrawPart(20, 0, 0, 240, 210, fill(work.bgmVolume));
    DrawPart(20, 0, 0, 240, 235, fill(work.seVolume));
    if (optionsCursor_ >= 0 && optionsCursor_ <= 2) {
        DrawCell(25 + optionsCursor_, 470, 400);
        static constexpr float kMarkY[3] = {204, 229, 254};
        DrawCell(9, 84, kMarkY[optionsCursor_]);
    }
    return EndDraw();
}
