/*
 * Runs as a small state machine: the first Run loads the sheets and member cards, and later ones
 * advance and draw one frame each. After a short pause a frame raises one count shared by the four
 * bars, and Draw and BarHeight turn that count and the totals into pictures. The totals are read
 * from the game info anew on each frame and are not changed here. Load has to come first, since
 * drawing uses the arrays it makes.
 */
#include "frontend/score_scene.h"

#include <algorithm>
#include <cstdio>

#include "chara/chara_open.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/scene_parts.h"
#include "foundation/sprite_sheet.h"
#include "match/player_manager.h"

namespace {

constexpr char kImagePack[] = "data\\image.vuk";
// Four teams of five: member m of team t has card t * 5 + m.
constexpr int kCardCount = 20;

constexpr SheetCell kBackground[1] = {{0, 0, 640, 480}};
constexpr SheetCell kBars[2] = {
    {1, 47, 96, 241},  // bar of team 0; each next team's 97 px to the right
    {1, 0, 96, 31},    // its cap
};
constexpr SheetCell kChip[1] = {{0, 0, 28, 56}};  // member frame of team 0; 28 px steps
constexpr SheetCell kMenu[5] = {
    {1, 70, 420, 22},    // top bar
    {0, 0, 0, 0},
    {1, 235, 13, 17},    // digit 1; 2..9, 0 at 14 px steps
    {161, 1, 22, 22},    // number of event 1; 23 px steps
    {1, 122, 144, 28},   // kind of scene id 6; 145 px steps
};

bool InRoster(int roster) { return roster >= 0 && roster < 30; }

}  // namespace

ScoreScene::ScoreScene() { subState = kLoad; }

ScoreScene::~ScoreScene() {
    if (sheets_)
        for (int i = 0; i < 4; ++i) sheets_[i].Release();
    sheets_.reset();
    if (cards_)
        for (int i = 0; i < kCardCount; ++i) cards_[i].Release();
    cards_.reset();
}

int ScoreScene::Run() {
    switch (subState) {
        case kLoad: return Load();
        case kShow: return RunShow();
        default: return 0;
    }
}

int ScoreScene::Load() {
    sheets_ = std::make_unique<SpriteSheet[]>(4);
    LoadSheet(sheets_[0], kImagePack, "scorebg.bmp", 0xFF000000u, kBackground, 1);
    LoadSheet(sheets_[1], kImagePack, "scoreber.bmp", 0xFFFF00FFu, kBars, 2);
    LoadSheet(sheets_[2], kImagePack, "charachip.bmp", 0xFFFF00FFu, kChip, 1);
    LoadSheet(sheets_[3], kImagePack, "teammenu.bmp", 0, kMenu, 5);

    cards_ = std::make_unique<SpriteSheet[]>(kCardCount);
    PlayerManager* manager = GetPlayerManager();
    if (manager->teams) {
        CharaOpen open;
        const bool shared = GetGameInfo()->ruleFlags[1] != 0;
        for (int t = 0; t < 4; ++t)
            for (int m = 0; m < 5; ++m) {
                const int roster = manager->teams[t].members[m].rosterIndex;
                // A roster index outside 0 to 29 leaves its card unloaded.
                if (InRoster(roster)) open.GetTex(roster, t, &cards_[t * 5 + m], shared);
            }
    }
    subState = kShow;
    return 0;
}

int ScoreScene::BarHeight(int total, int count, int top) {
    // Guards the division below when no team has scored.
    if (top <= 0) return 0;
    const int v = std::clamp(std::min(total, count), 0, 9999);
    // Multiplying first keeps the fraction in integers: a total of 50 against a top of 200, with
    // the count past 50, gives 226 * 50 / 200 = 56, where 50 / 200 alone would give 0.
    return std::min(kBarHeight * v / top, kBarHeight);
}

int ScoreScene::RunShow() {
    GetInputDevices()->Poll();
    if (!GetFrameTimer()->WaitFrame()) return 0;
    if (EscapeHeld()) return 2;

    const GameInfo* info = GetGameInfo();
    InputMask word = 0;
    for (const KeyRecord& record : info->keys) word |= GetPlayerInput(record);
    int result = 0;
    // The first press only lifts the count. finished_ is set by the counting step below, so
    // further presses during the opening pause do not leave the scene.
    if (Edge(word, previousInput_, INPUT_A)) {
        if (!finished_)
            count_ = 10000;
        else
            result = info->progress.eventIndex < 2 ? 12 : 2;
    }
    previousInput_ = word;

    const std::int16_t* totals = info->progress.teamPoints;
    const int top = *std::max_element(totals, totals + 4);
    if (wait_ < kWaitFrames) {
        ++wait_;
    } else if (!finished_) {
        // Tested before the step, so the finish comes one frame after the bars are full: with a
        // highest total of 7 the count goes 3, 6, 9, and the fourth frame sets finished_.
        finished_ = std::all_of(totals, totals + 4, [this](std::int16_t t) { return t <= count_; });
        count_ += 3;
    }

    Draw(top);
    return Present() == -1 ? -1 : result;
}

void ScoreScene::Draw(int top) {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    BeginMenuScene(0xFF000000u);
    const GameInfo* info = GetGameInfo();

    DrawSheetCell(sheets_[0], 0, 0, 0, 0, 0);
    for (int t = 0; t < 4; ++t)
        for (int m = 0; m < 5; ++m) {
            DrawSheetCell(sheets_[2], 0, 28.0f * t, 0, 160.0f * t + 6 + 30 * m, 416);
            DrawSheetCell(cards_[t * 5 + m], 0, 0, 0, 160.0f * t + 7 + 30 * m, 417);
        }

    const SheetCell& bar = kBars[0];
    for (int t = 0; t < 4; ++t) {
        const int total = info->progress.teamPoints[t];
        const int v = std::clamp(std::min(total, count_), 0, 9999);
        const int h = BarHeight(total, count_, top);
        // Takes the lowest h + 15 of the bar's 241 rows, so its foot stays at y 395 whatever the
        // height: h = 56 draws from y 324, and h = 0 still leaves 15 rows.
        DrawSheetSource(sheets_[1], bar.x + 97.0f * t, bar.y + (kBarHeight - h), bar.w, static_cast<float>(h + 15),
                        160.0f * t + 32, static_cast<float>(380 - h));
        DrawSheetCell(sheets_[1], 1, 97.0f * t, 0, 160.0f * t + 32, static_cast<float>(365 - h));
        DrawFourPlaces(sheets_[3], 2, 14, 0, v, 160.0f * t + 55, static_cast<float>(367 - h), 12, true);
    }

    // The event shown is the one before eventIndex; an index of 0 would give -1 and is held at 0.
    const int shown = std::clamp<int>(info->progress.eventIndex - 1, 0, 3);
    DrawSheetCell(sheets_[3], 0, 0, 0, 110, 50);
    DrawSheetCell(sheets_[3], 3, 23.0f * shown, 0, 172, 50);
    const int kind = info->eventScene[shown];
    // The sheet is indexed from id 6, so id 8 lies 290 px along; other ids draw no picture.
    if (kind >= 6 && kind <= 9) DrawSheetCell(sheets_[3], 4, 145.0f * (kind - 6), 0, 253, 47);
    device->EndScene();
}
