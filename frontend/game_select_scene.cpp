/*
 * Shows a menu on which the players change the match count of the current event or move on. Run
 * calls Load first, which fills the sheets, opens the music and the pause menu and switches
 * subState to kMenu; later calls go to RunMenu, which takes input, edits the count inside GameInfo
 * and draws the frame. RunMenu and Draw use sheets_, cards_ and pauseMenu_ without a null check,
 * so Load has to come before them.
 */
#include "frontend/game_select_scene.h"

#include <algorithm>

#include "chara/chara_open.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/pack_file.h"
#include "foundation/scene_parts.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"
#include "foundation/stream_sound.h"
#include "match/pause_menu.h"
#include "match/player_manager.h"

namespace {

constexpr char kImagePack[] = "data\\image.vuk";
constexpr char kSoundPack[] = "data\\Sound.vuk";

constexpr SheetCell kBackground[] = {{0, 0, 640, 480}};
constexpr SheetCell kMemberFrame[] = {{0, 0, 28, 56}};  // one per player, 28 px apart
// Draw picks these cells by bare index, so a change of order here needs the same change there. One
// cell can serve several pictures because Draw shifts its source: the digit cell starts at x 1 for
// a 1 and at x 57 for a 5.
constexpr SheetCell kMenuCells[12] = {
    {1, 435, 326, 20}, {1, 404, 326, 30}, {1, 296, 310, 18}, {312, 296, 326, 26},
    {1, 24, 85, 22},   {161, 1, 22, 22},  {1, 122, 144, 28}, {1, 199, 33, 15},
    {1, 215, 62, 19},
    {312, 323, 30, 30},  // cursor mark
    {1, 235, 13, 17},    // digit 1, digits 14 px apart
    {281, 235, 13, 17},  // left arrow, the right arrow 14 px to the right
};
constexpr float kMarkPlaces[3][2] = {{3, 159}, {3, 234}, {36, 279}};

void PlayEffect(int index) { GetSoundEffectBank()->PlayEffect(index, 0); }

// The current event's entry in the programme's match counts.
int CurrentEvent() { return std::clamp<int>(GetGameInfo()->progress.eventIndex, 0, 2); }

}  // namespace

GameSelectScene::GameSelectScene() { subState = kLoad; }

GameSelectScene::~GameSelectScene() {
    // The arrays are still null when the scene is destroyed before Load has run.
    if (sheets_)
        for (int i = 0; i < 3; ++i) sheets_[i].Release();
    sheets_.reset();
    if (cards_)
        for (int i = 0; i < 20; ++i) cards_[i].Release();
    cards_.reset();
    pauseMenu_.reset();
    if (music_) {
        // The stream is stopped while the object still exists, and only then freed.
        StopMusic(music_.get());
        music_.reset();
    }
}

int GameSelectScene::Run() {
    switch (subState) {
        case kLoad: return Load();
        case kMenu: return RunMenu();
        default: return 0;
    }
}

int GameSelectScene::Load() {
    sheets_ = std::make_unique<SpriteSheet[]>(3);
    LoadSheet(sheets_[0], kImagePack, "gsbg.bmp", 0xFF000000u, kBackground, 1);
    LoadSheet(sheets_[1], kImagePack, "charachip.bmp", 0xFFFF00FFu, kMemberFrame, 1);
    LoadSheet(sheets_[2], kImagePack, "teammenu.bmp", 0, kMenuCells, 12);

    // Each team's members in the team's own colours when characters are shared.
    const GameInfo* info = GetGameInfo();
    const bool recolour = info->ruleFlags[1] != 0;
    cards_ = std::make_unique<SpriteSheet[]>(20);
    CharaOpen open;
    PlayerManager* players = GetPlayerManager();
    // Without teams the card sheets stay unfilled. Cards lie team by team, five to a team, so
    // member 3 of team 2 is card 13; Draw relies on the same formula.
    if (players->teams)
        for (int t = 0; t < 4; ++t)
            for (int m = 0; m < 5; ++m)
                open.GetTex(players->teams[t].members[m].rosterIndex, t, &cards_[5 * t + m], recolour);

    Sleep(50);
    DWORD offset = 0;
    // A size of 0 means the pack has no such entry. music_ then stays null, as it does when Open
    // fails, and the menu runs without music.
    const DWORD size = PackFile().Find(kSoundPack, "lselect.wav", offset);
    if (size > 0) {
        music_ = std::make_unique<StreamSoundData>();
        if (music_->Open(kSoundPack, 1, size, offset))
            music_->SetLoopStart(8000);
        else
            music_.reset();
    }
    Sleep(100);
    SoundEffectBank* bank = GetSoundEffectBank();
    bank->LoadEffects();
    pauseMenu_ = std::make_unique<PauseMenu>();
    pauseMenu_->Load();
    // Maps the volume option linearly: 10 gives 0, 5 gives -1500 and 0 gives -3000.
    if (music_) music_->SetVolume(info->option.bgmVolume * 300 - 3000);
    bank->SetVolumeAll(info->option.seVolume * 300 - 3000);

    StartMusicLooping(music_.get());
    subState = kMenu;
    return 0;
}

int GameSelectScene::RunMenu() {
    if (!GetFrameTimer()->WaitFrame()) return 0;
    GetInputDevices()->Poll();
    if (EscapeHeld() || pauseMenu_->Update()) return 2;

    GameInfo* info = GetGameInfo();
    // A reference into GameInfo, so an edit below is stored at once and there is nothing to
    // confirm or undo on leaving. The clamped index sends an event index of 3 to entry 2.
    std::int16_t& matches = info->eventMatches[CurrentEvent()];
    if (pauseMenu_->paused) {
        // The press that closes the menu does not act on the rows.
        previousInput_ = 0x90;
    } else {
        InputMask word = 0;
        // The seats' inputs merge into one word, so any seat can work the menu. While one seat
        // holds a direction, the same direction from another seat leaves the word unchanged and is
        // no new press.
        for (const KeyRecord& record : info->keys) word |= GetPlayerInput(record);
        if (Edge(word, previousInput_, INPUT_UP)) {
            cursor_ = static_cast<std::int16_t>(cursor_ == 0 ? 2 : cursor_ - 1);
            PlayEffect(0);
        }
        if (Edge(word, previousInput_, INPUT_DOWN)) {
            cursor_ = static_cast<std::int16_t>(cursor_ == 2 ? 0 : cursor_ + 1);
            PlayEffect(0);
        }
        // The cursor has already moved at this point, so Down and Left pressed in the same frame
        // act on the row just reached.
        if (cursor_ == kMatchCount) {
            if (Edge(word, previousInput_, INPUT_LEFT)) {
                // Wraps within 1 to 9: Left at 1 gives 9, and Right at 9 gives 1.
                matches = static_cast<std::int16_t>(matches - 1 < 1 ? 9 : matches - 1);
                PlayEffect(0);
            }
            if (Edge(word, previousInput_, INPUT_RIGHT)) {
                matches = static_cast<std::int16_t>(matches + 1 > 9 ? 1 : matches + 1);
                PlayEffect(0);
            }
        } else if (cursor_ == kResetCount && Edge(word, previousInput_, INPUT_A)) {
            matches = 5;
            PlayEffect(1);
        } else if (cursor_ == kGoOn && Edge(word, previousInput_, INPUT_A)) {
            PlayEffect(1);
            return 5;
        }
        previousInput_ = word;
    }

    Draw(matches);
    return Present() == -1 ? -1 : 0;
}

void GameSelectScene::Draw(int matches) {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    BeginMenuScene(0xFF000000u);
    DrawSheetCell(sheets_[0], 0, 0, 0, 0, 0);
    for (int p = 0; p < 4; ++p)
        for (int m = 0; m < 5; ++m) {
            // Teams are 160 px apart and members 30 px. Member 3 of team 2 gets x 410, so its
            // frame stands at 416 and its card at 417, one pixel further in both ways.
            const float x = 160.0f * p + 30.0f * m;
            DrawSheetCell(sheets_[1], 0, 28.0f * p, 0, 6 + x, 416);
            DrawSheetCell(cards_[5 * p + m], 0, 0, 0, 7 + x, 417);
        }
    const SpriteSheet& menu = sheets_[2];
    DrawSheetCell(menu, 4, 0, 0, 160, 49);
    DrawSheetCell(menu, 5, 0, 0, 182, 49);
    DrawSheetCell(menu, 6, 435, 0, 264, 46);
    DrawSheetCell(menu, 7, 0, 0, 430, 80);
    DrawSheetCell(menu, 8, 252, 0, 470, 76);
    DrawSheetCell(menu, 0, 0, 0, 0, 165);
    DrawSheetCell(menu, 0, 0, 0, 0, 240);
    DrawSheetCell(menu, 2, 0, 0, 34, 166);
    // The source shift of 60 takes the caption 60 px lower on the sheet, at y 356, in the same
    // cell size as the caption of the first row.
    DrawSheetCell(menu, 2, 0, 60, 34, 241);
    DrawSheetCell(menu, 1, 0, 0, 0, 280);
    DrawSheetCell(menu, 3, 0, 0, 68, 282);
    const int row = std::clamp<int>(cursor_, 0, 2);
    DrawSheetCell(menu, 9, 0, 0, kMarkPlaces[row][0], kMarkPlaces[row][1]);
    // A count outside 1..9 has no picture.
    if (matches >= 1 && matches <= 9) DrawSheetCell(menu, 10, 14.0f * (matches - 1), 0, 175, 167);
    DrawSheetCell(menu, 11, 0, 0, 140, 167);
    DrawSheetCell(menu, 11, 14, 0, 210, 167);
    pauseMenu_->Draw(true);
    device->EndScene();
}
