#include "frontend/chara_select_scene.h"

#include <algorithm>
#include <cmath>

#include "chara/chara_open.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "foundation/pack_file.h"
#include "foundation/scene_parts.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"
#include "foundation/stream_sound.h"
#include "match/camera.h"
#include "match/field_object.h"
#include "match/pause_menu.h"
#include "match/player_manager.h"
#include "platform/core/win32.h"

namespace {

constexpr char kImagePack[] = "data\\image.vuk";
constexpr char kSoundPack[] = "data\\Sound.vuk";
constexpr double kDegToRad = 0.01745327777777778;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr int kRosterSize = 30;
constexpr int kSheetCount = 7;
constexpr int kCardCount = 20;

constexpr SheetCell kBackground[2] = {{0, 0, 640, 480}, {}};
constexpr SheetCell kParts[5] = {
    {0, 0, 96, 32},     // player label, the four 97 px apart
    {0, 32, 139, 21},   // heading strip
    {0, 53, 143, 158},  // rating panel
    {143, 53, 96, 7},   // rating bar, four colour strips 8 px apart downward
    {140, 33, 15, 19},  // digit 0, digits 16 px apart
};
constexpr SheetCell kMemberFrame[2] = {{0, 0, 28, 56}, {}};  // one per player, 28 px apart
constexpr SheetCell kFaces[1] = {{0, 0, 44, 44}};  // face frame per player 44 px apart; faces below
constexpr SheetCell kNamePlates[1] = {{1, 1, 150, 38}};  // on a 152 x 40 grid by roster index
constexpr SheetCell kTopBar[10] = {
    {1, 24, 420, 22},    // top bar
    {1, 1, 15, 22},      // small digit 1, digits 16 px apart
    {161, 1, 22, 22},    // event number 1, the next 23 px on
    {},
    {1, 122, 144, 28},   // event kind of a race, the next scene ids 145 px on
    {1, 253, 422, 21},   // time bar
    {1, 180, 123, 18},   // time caption
    {1, 235, 13, 17},    // time digits 1..9, 0, 14 px apart
    {141, 235, 13, 17},  // the same for the last nine seconds
    {0, 456, 410, 24},   // rate banner
};
constexpr SheetCell kPanel[4] = {
    {0, 0, 160, 51},    // team panel top
    {0, 51, 160, 66},   // team panel bottom
    {0, 117, 160, 82},  // decided caption, one per player 81 px lower
    {0, 442, 160, 72},  // blocked caption
};

struct SheetInfo {
    const char* picture;
    D3DCOLOR colourKey;
    const SheetCell* cells;
    int cellCount;
};
constexpr SheetInfo kSheets[kSheetCount] = {
    {"csbg.bmp", 0xFF000000u, kBackground, 2},
    {"csparts.bmp", 0, kParts, 5},
    {"charachip.bmp", 0xFFFF00FFu, kMemberFrame, 2},
    {"csmask2.bmp", 0xFFFF00FFu, kFaces, 1},
    {"charaname.bmp", 0, kNamePlates, 1},
    {"teammenu.bmp", 0, kTopBar, 10},
    {"csmask.bmp", 0xFFFF00FFu, kPanel, 4},
};

// Where each member's face stands in the direct-mode cross, and the
// direction that points at it: 0 left, 1 up, 2 centre, 3 down, 4 right.
constexpr float kCrossX[5] = {12, 58, 58, 58, 104};
constexpr float kCrossY[5] = {212, 165, 212, 257, 212};

void PlayEffect(int index) { GetSoundEffectBank()->PlayEffect(index, 0); }

TeamRecord& Team(int player) { return GetPlayerManager()->teams[player & 3]; }

bool InRoster(int roster) { return roster >= 0 && roster < kRosterSize; }

// The programme's current event, kept inside the programme's tables
// whatever an odd record holds.
int EventIndex() { return std::clamp<int>(GetGameInfo()->progress.eventIndex, 0, 3); }
int EventScene() { return GetGameInfo()->eventScene[EventIndex()]; }
int EventMatches() { return GetGameInfo()->eventMatches[std::min(EventIndex(), 2)]; }

// The first member, going down the order from the start position (and
// round from 0 to 4), who has played the fewest matches of the event.
// The lowest count is found first, so the walk ends after five steps
// whatever the counts hold.
int WalkOrder(const std::int16_t order[5], const TeamRecord& team) {
    std::int16_t fewest = team.memberMatches[0];
    for (std::int16_t count : team.memberMatches) fewest = std::min(fewest, count);
    // A programme keeps its match count within 1..9; an odd one still
    // starts inside the order.
    int d = ((EventMatches() - 1) % 5 + 5) % 5;
    for (int step = 0; step < 5; ++step) {
        const int m = order[d];
        if (team.memberMatches[m] == fewest) return m;
        d = d == 0 ? 4 : d - 1;
    }
    return order[0];
}

// Orders the members by score, lowest (strongest) first, by exchanges of
// positions i < j whenever the earlier score is greater; then walks.
int ChooseByScores(std::int16_t score[5], const TeamRecord& team) {
    std::int16_t order[5] = {0, 1, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 5; ++j)
            if (score[i] > score[j]) {
                std::swap(score[i], score[j]);
                std::swap(order[i], order[j]);
            }
    return WalkOrder(order, team);
}

std::int16_t Damage(const CharaProfile& m) { return static_cast<std::int16_t>(m.maxHitPoints - m.hitPoints); }

}  // namespace

// ---- The computer's choice ---------------------------------------------------------

void CharaSelectScene::ChooseForRace(std::int16_t cursor[4], std::uint8_t decided[4], int player) {
    const TeamRecord& team = Team(player);
    std::int16_t score[5];
    for (int i = 0; i < 5; ++i) {
        const CharaProfile& m = team.members[i];
        score[i] = static_cast<std::int16_t>(2 * m.ratings[4] + m.ratings[5] - Damage(m) / 5);
    }
    cursor[player & 3] = static_cast<std::int16_t>(ChooseByScores(score, team));
    decided[player & 3] = 1;
}

void CharaSelectScene::ChooseForFight(std::int16_t cursor[4], std::uint8_t decided[4], int player) {
    const TeamRecord& team = Team(player);
    std::int16_t score[5];
    for (int i = 0; i < 5; ++i) {
        const CharaProfile& m = team.members[i];
        const int* r = m.ratings;
        score[i] = static_cast<std::int16_t>((255 - m.maxHitPoints) / 5 + 2 * (r[0] + r[1] + r[3] + r[6]) + r[2] + r[4] +
                                             r[5] + r[7] - Damage(m) / 3);
    }
    cursor[player & 3] = static_cast<std::int16_t>(ChooseByScores(score, team));
    decided[player & 3] = 1;
}

// ---- Life ----------------------------------------------------------------------

CharaSelectScene::CharaSelectScene() { subState = kLoad; }

CharaSelectScene::~CharaSelectScene() {
    if (sheets_)
        for (int i = 0; i < kSheetCount; ++i) sheets_[i].Release();
    sheets_.reset();
    if (cards_)
        for (int i = 0; i < kCardCount; ++i) cards_[i].Release();
    cards_.reset();
    pauseMenu_.reset();
    if (bgm_) {
        StopMusic(bgm_.get());
        bgm_.reset();
    }
}

int CharaSelectScene::Run() {
    switch (subState) {
        case kLoad: return Load();
        case kSelect: return RunSelect();
        default: return 0;
    }
}

int CharaSelectScene::HumanCount() { return std::clamp<int>(GetGameInfo()->humanPlayers, 1, 4); }

int CharaSelectScene::Load() {
    // 1.
    sheets_ = std::make_unique<SpriteSheet[]>(kSheetCount);
    for (int i = 0; i < kSheetCount; ++i)
        LoadSheet(sheets_[i], kImagePack, kSheets[i].picture, kSheets[i].colourKey, kSheets[i].cells,
                  kSheets[i].cellCount);

    // 2. The score rate of the coming match: the last two matches of an
    // event count more under the final-match bonus.
    GameInfo* info = GetGameInfo();
    GameProgress progress = info->progress;
    progress.scoreRate = 1.0f;
    const int count = EventMatches();
    if (info->ruleFlags[2] != 0 && count >= 2) {
        if (progress.matchesPlayed == count - 2) {
            progress.scoreRate = 1.5f;
            rateNotice_ = 1;
        } else if (progress.matchesPlayed == count - 1) {
            progress.scoreRate = 2.0f;
            rateNotice_ = 1;
        }
    }
    info->progress = progress;

    // 3. The music; without it the scene goes on silent (the pack reader
    // has said why).
    Sleep(50);
    bgm_ = std::make_unique<StreamSoundData>();
    const char* music = rateNotice_ ? "lselect.wav" : "cselect.wav";
    DWORD offset = 0;
    const DWORD size = PackFile().Find(kSoundPack, music, offset);
    const bool opened = size > 0 && bgm_->Open(kSoundPack, 1, size, offset);
    if (opened) bgm_->SetLoopStart(rateNotice_ ? 8000 : 13714);
    Sleep(100);

    // 4, 5.
    SoundEffectBank* bank = GetSoundEffectBank();
    bank->LoadEffects();
    PlayerManager* manager = GetPlayerManager();
    manager->AllocPlayers();
    if (!manager->teams) manager->Reset();

    // 6. Match counts are counted per event.
    if (progress.matchesPlayed == 0)
        for (int t = 0; t < 4; ++t) std::fill(std::begin(Team(t).memberMatches), std::end(Team(t).memberMatches), 0);

    // 7. The cards, each team in its own colours when characters are shared.
    cards_ = std::make_unique<SpriteSheet[]>(kCardCount);
    CharaOpen open;
    const bool shared = info->ruleFlags[1] != 0;
    for (int t = 0; t < 4; ++t)
        for (int m = 0; m < 5; ++m) {
            const int roster = Team(t).members[m].rosterIndex;
            if (InRoster(roster)) open.GetTex(roster, t, &cards_[t * 5 + m], shared);
        }

    // 8, 9.
    pauseMenu_ = std::make_unique<PauseMenu>();
    pauseMenu_->Load();
    bgm_->SetVolume(info->option.bgmVolume * 300 - 3000);
    bank->SetVolumeAll(info->option.seVolume * 300 - 3000);

    // 10. Depth writes go off with every frame's drawing (BeginMenuScene).

    // 11, 12.
    if (opened) StartMusicLooping(bgm_.get());
    lastTime_ = timeGetTime();
    elapsedMs_ = 0;
    subState = kSelect;
    return 0;
}

// ---- One frame -------------------------------------------------------------------

// The time limit counts only while the players select.  Differences of the
// clock are taken modulo 2^32, so the count goes on across its wrap.
void CharaSelectScene::CountTimeLimit(bool limited) {
    if (!limited) return;
    const std::uint32_t now = timeGetTime();
    elapsedMs_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(elapsedMs_) + (now - lastTime_));
    lastTime_ = now;
    const std::int32_t left = kTimeLimitSeconds - static_cast<std::int32_t>(static_cast<std::uint32_t>(elapsedMs_) / 1000u);
    secondsLeft_ = static_cast<std::int16_t>(std::clamp(left, 0, kTimeLimitSeconds));
}

void CharaSelectScene::PlayerStep(int p, int humans, bool limited) {
    // 1.
    InputMask input = p < humans ? GetPlayerInput(GetGameInfo()->keys[p]) : INPUT_A;
    // 2. Time is up: everyone still undecided decides now, and nobody can
    // take a choice back.
    if (limited && secondsLeft_ <= 0) {
        previousInput_[p] = 0;
        input = INPUT_A;
    }
    const InputMask previous = previousInput_[p];

    // 3.
    if (!decided_[p] && p >= humans) {
        if (EventScene() == 6)
            ChooseForRace(cursor_, decided_, p);
        else
            ChooseForFight(cursor_, decided_, p);
        PlayEffect(1);
    }

    // 4.
    if (!decided_[p]) {
        if (directMode_[p]) {
            cursor_[p] = (input & INPUT_UP) ? 1 : (input & INPUT_DOWN) ? 3 : (input & INPUT_LEFT) ? 0
                       : (input & INPUT_RIGHT) ? 4 : 2;
            barFrames_[p] = 0;
        } else {
            if (Edge(input, previous, INPUT_LEFT)) {
                cursor_[p] = static_cast<std::int16_t>((cursor_[p] + 4) % 5);
                PlayEffect(0);
                barFrames_[p] = 0;
            }
            if (Edge(input, previous, INPUT_RIGHT)) {
                cursor_[p] = static_cast<std::int16_t>((cursor_[p] + 1) % 5);
                PlayEffect(0);
                barFrames_[p] = 0;
            }
        }
    }

    // 5. A diagonal cannot decide.
    const bool vertical = (input & (INPUT_UP | INPUT_DOWN)) != 0;
    const bool horizontal = (input & (INPUT_LEFT | INPUT_RIGHT)) != 0;
    blocked_[p] = vertical && horizontal && !decided_[p];

    // 6, 7.
    // A and B in one frame decide and then take it back.
    if (Edge(input, previous, INPUT_A) && !decided_[p] && !blocked_[p]) {
        decided_[p] = 1;
        PlayEffect(1);
    }
    if (Edge(input, previous, INPUT_B) && decided_[p]) {
        decided_[p] = 0;
        PlayEffect(2);
    }

    // 8.
    if (Edge(input, previous, INPUT_D)) {
        if (directMode_[p]) {
            directMode_[p] = 0;
            PlayEffect(0);
        } else if (!decided_[p]) {
            directMode_[p] = 1;
            PlayEffect(0);
        }
    }

    // 9.
    previousInput_[p] = input;
}

// Each team's chosen member plays the coming match: the record is copied
// out, changed and written back whole.
void CharaSelectScene::Complete() {
    for (int t = 0; t < 4; ++t) {
        TeamRecord team = Team(t);
        const int m = std::clamp<int>(cursor_[t], 0, 4);
        team.activeMember = static_cast<std::int16_t>(m);
        team.memberMatches[m] = static_cast<std::int16_t>(team.memberMatches[m] + 1);
        Team(t) = team;
    }
    completed_ = 1;
}

int CharaSelectScene::RunSelect() {
    // 1, 2, 3.
    if (!GetFrameTimer()->WaitFrame()) return 0;
    GetInputDevices()->Poll();
    if (EscapeHeld()) return 2;
    if (pauseMenu_ && pauseMenu_->Update()) return 2;

    const GameInfo* info = GetGameInfo();
    const bool limited = info->ruleFlags[3] != 0;
    const bool paused = pauseMenu_ && pauseMenu_->paused;
    int result = 0;

    if (paused) {
        // 4. The press that closes the menu (A or B) does not act on the
        // selection, and the limit does not run.
        std::fill(std::begin(previousInput_), std::end(previousInput_), static_cast<InputMask>(0x90 | INPUT_B));
        if (limited) lastTime_ = timeGetTime();
    } else {
        if (rateNotice_) {
            // 5.
            if (noticeFrame_ == kNoticeFrames) rateNotice_ = 0;
            ++noticeFrame_;
            if (limited) lastTime_ = timeGetTime();
        } else {
            // 6.
            CountTimeLimit(limited);
            const int humans = HumanCount();
            if (frameCount_ >= kInputDelay)
                for (int p = 0; p < 4; ++p) PlayerStep(p, humans, limited);
            for (int p = 0; p < 4; ++p) {
                if (!decided_[p])
                    decidedFrames_[p] = 0;
                else if (decidedFrames_[p] <= 60)
                    ++decidedFrames_[p];
            }
            for (int p = 0; p < 4; ++p)
                if (barFrames_[p] < 30) ++barFrames_[p];
            bool settled = !completed_;
            for (int p = 0; p < 4; ++p) settled &= decidedFrames_[p] > kSettleFrames;
            if (settled) {
                Complete();
                result = EventScene();
            }
        }
        // 7.
        const bool held = frameCount_ > 120;
        ++frameCount_;
        if (held) frameCount_ = 120;
    }

    // 8.
    Draw(limited);
    return Present() == -1 ? -1 : result;
}

// ---- Drawing ---------------------------------------------------------------------

void CharaSelectScene::DrawRatings(int p, const CharaProfile& member) {
    SpriteRenderer* renderer = GetSpriteRenderer();
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    const SpriteCell& bar = sheets_[1].cells[3];
    const float c = 160.0f * p;
    const double grow = 96.0 * std::sin(3.0 * barFrames_[p] * kDegToRad);
    for (int i = 0; i < 8; ++i) {
        const int rating = member.ratings[i];
        // A bar still too short to have a width is not drawn yet; an odd
        // rating never reads past the bar's strip.
        const double width = std::min<double>(grow - 16.0 * rating, bar.w);
        if (width <= 0.0) continue;
        const float w = static_cast<float>(width);
        const float x = c + 46.0f;
        const float y = 250.0f + 20.0f * i;
        const float sy = bar.y + 8.0f * (i / 2);
        DrawSheetSource(sheets_[1], bar.x, sy, w, bar.h, x, y);
        if (rating == 0) {
            renderer->SetBlendMode(device, BLEND_ADD);
            DrawSheetSource(sheets_[1], bar.x, sy, w, bar.h, x, y);
            renderer->SetBlendMode(device, BLEND_ALPHA);
        }
    }
}

// Three digit places: the maximum, then the current hit points; leading
// zeros are not drawn, the last place always is.
void CharaSelectScene::DrawHitPoints(int c, const CharaProfile& member) {
    auto figure = [&](int value, float left) {
        value = std::clamp(value, 0, 999);
        const int digits[3] = {value / 100, value / 10 % 10, value % 10};
        bool leading = true;
        for (int i = 0; i < 3; ++i) {
            if (digits[i] != 0 || i == 2) leading = false;
            if (!leading) DrawSheetCell(sheets_[1], 4, 16.0f * digits[i], 0, c + left + 15.0f * i, 220);
        }
    };
    figure(member.maxHitPoints, 103.0f);
    figure(member.hitPoints, 47.0f);
}

void CharaSelectScene::DrawMemberRow(int p) {
    const float c = 160.0f * p;
    for (int m = 0; m < 5; ++m) {
        const float lift = !directMode_[p] && cursor_[p] == m ? 9.0f : 0.0f;
        DrawSheetCell(sheets_[2], 0, 28.0f * p, 0, c + 6.0f + 30.0f * m, 416.0f - lift);
        DrawSheetCell(cards_[p * 5 + m], 0, 0, 0, c + 7.0f + 30.0f * m, 417.0f - lift);
    }
}

void CharaSelectScene::DrawCard(int p, const CharaProfile& member) {
    const float c = 160.0f * p;
    const int frames = decidedFrames_[p];
    const int cell = !decided_[p] ? 1 : frames <= 3 ? 2 : frames <= 6 ? 3 : 4;
    DrawSheetCell(cards_[p * 5 + cursor_[p]], cell, 0, 0, c + 82.0f, 219.0f, kWhite, 0.0f, DRAW_CENTER_X | DRAW_BOTTOM);

    // The object the member keeps from earlier matches, held over the card.
    FieldObject* kept = member.keptObject;
    if (!kept) return;
    kept->facingRight = 0;
    kept->x = c + 62.0f + kept->holdX - 5.0f * cell;
    kept->y = static_cast<float>(kept->holdY + 162 - cell);
    kept->z = 0.0f;
    kept->spin = 0.0f;
    kept->transform.pivotX = static_cast<float>(-kept->holdX);
    kept->transform.pivotY = static_cast<float>(kept->holdY);
    const double degrees = decided_[p] ? 70.0 + 4.0 * cell : 70.0;
    kept->transform.angle = static_cast<float>(degrees * kDegToRad);
    kept->Draw(Camera{0.0f, 0.0f}, kWhite);
}

// A held diagonal refuses A: the column of the player at x says so, in the
// team panel or over the card.
void CharaSelectScene::DrawBlocked(float x) {
    GetSpriteRenderer()->DrawRect(GetGraphicsDevice()->device, x + 5.0f, 163.0f, 150.0f, 140.0f, 0x80800000u, 0.0f);
    DrawSheetCell(sheets_[6], 3, 0, 0, x, 195);
}

void CharaSelectScene::DrawTeamPanel(int p, float x, bool blocked) {
    SpriteRenderer* renderer = GetSpriteRenderer();
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    renderer->DrawRect(device, x + 5.0f, 109.0f, 150.0f, 294.0f, 0x80000000u, 0.0f);
    constexpr int kFramePlaces[5] = {1, 2, 0, 4, 3};  // up, centre, left, right, down
    for (int k : kFramePlaces) DrawSheetCell(sheets_[3], 0, 44.0f * p, 0, x + kCrossX[k], kCrossY[k]);
    for (int m = 0; m < 5; ++m) {
        const int roster = Team(p).members[m].rosterIndex;
        if (!InRoster(roster)) continue;
        DrawSheetCell(sheets_[3], 0, 44.0f * (roster % 5), 44.0f * (roster / 5 + 1), x + kCrossX[m], kCrossY[m]);
    }
    DrawSheetCell(sheets_[6], 0, 0, 0, x, 111);
    DrawSheetCell(sheets_[6], 1, 0, 0, x, 318);
    if (blocked) DrawBlocked(x);
    // The four players' captions lie one under another in the picture.
    if (decided_[p]) DrawSheetCell(sheets_[6], 2, 0, 81.0f * p, x, 193);
}

// The score-rate figure: the digit 1, or under the bonus its 1.5 and 2.0.
void CharaSelectScene::DrawRateFigure(float x, float y, int flags) {
    const float rate = GetGameInfo()->progress.scoreRate;
    const bool bonus = GetGameInfo()->ruleFlags[2] != 0;
    if (bonus && rate == 1.5f)
        DrawSheetSource(sheets_[5], 391, 1, 17, 22, x - 1.0f, y, kWhite, 0.0f, flags);
    else if (bonus && rate == 2.0f)
        DrawSheetSource(sheets_[5], 16, 1, 15, 22, x, y, kWhite, 0.0f, flags);
    else
        DrawSheetCell(sheets_[5], 1, 0, 0, x, y, kWhite, 0.0f, flags);
}

void CharaSelectScene::DrawTopBar() {
    const GameProgress& progress = GetGameInfo()->progress;
    const int scene = EventScene();
    // Figures outside what the picture holds are left out.
    const int played = progress.matchesPlayed;
    const int count = EventMatches();
    DrawSheetCell(sheets_[5], 0, 0, 0, 110, 49);
    DrawSheetCell(sheets_[5], 2, 23.0f * EventIndex(), 0, 132, 49);
    if (scene >= 6 && scene <= 9) DrawSheetCell(sheets_[5], 4, 145.0f * (scene - 6), 0, 204, 46);
    if (played >= 0 && played <= 8) DrawSheetCell(sheets_[5], 1, 16.0f * played, 0, 362, 49);
    if (count >= 1 && count <= 9) DrawSheetCell(sheets_[5], 1, 16.0f * (count - 1), 0, 389, 49);
    DrawRateFigure(492, 49, 0);
}

void CharaSelectScene::DrawTimeLimit() {
    DrawSheetCell(sheets_[5], 5, 0, 0, 109, 74);
    DrawSheetCell(sheets_[5], 6, 0, 0, 258, 76);
    auto glyph = [](int digit) { return 14.0f * (digit == 0 ? 9 : digit - 1); };
    if (secondsLeft_ >= 10) {
        const int digits[2] = {secondsLeft_ / 10 % 10, secondsLeft_ % 10};
        for (int i = 0; i < 2; ++i) DrawSheetCell(sheets_[5], 7, glyph(digits[i]), 0, 332.0f + 13.0f * i, 77);
    } else {
        DrawSheetCell(sheets_[5], 8, glyph(secondsLeft_), 0, 338, 77);
    }
}

void CharaSelectScene::DrawRateNotice() {
    SpriteRenderer* renderer = GetSpriteRenderer();
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    const int f = noticeFrame_;
    const int alpha = f < 10 ? 16 * f : f <= 109 ? 160 : std::max(0, 1920 - 16 * f);
    renderer->DrawRect(device, 0, 0, 640, 480, static_cast<D3DCOLOR>(alpha) << 24, 0.0f);
    const float y = f < 10 ? 24.0f * f : f <= 109 ? 240.0f : 240.0f + 24.0f * (f - 110);
    DrawSheetCell(sheets_[5], 9, 0, 0, 320, y, kWhite, 0.0f, DRAW_CENTER_X | DRAW_CENTER_Y);
    if (f < 10) return;

    const float rate = GetGameInfo()->progress.scoreRate;
    const bool half = rate == 1.5f;
    DrawRateFigure(428, y - 1.0f, DRAW_CENTER_X | DRAW_CENTER_Y);
    // Five echoes of the figure grow and fade, one starting each frame.
    const float sx = half ? 392.0f : rate == 2.0f ? 17.0f : 2.0f;
    const float sw = half ? 16.0f : 14.0f;
    const SpriteSheet& sheet = sheets_[5];
    if (!sheet.texture) return;
    for (int i = 0; i < 5; ++i) {
        if (f < i + 10 || f >= i + 20) continue;
        const int k = f - i - 10;
        SpriteSource src{};
        src.srcX = sx;
        src.srcY = 1;
        src.srcW = sw;
        src.srcH = 22;
        src.colour = (static_cast<D3DCOLOR>(255 - 25 * k) << 24) | 0xFFFFFFu;
        src.texWidth = sheet.width;
        src.texHeight = sheet.height;
        SpriteTransform t{};
        t.scaleX = t.scaleY = static_cast<float>(1 + 2 * k);
        t.pivotX = sw / 2.0f;
        t.pivotY = 11.0f;
        renderer->SetBlendMode(device, BLEND_ADD);
        renderer->SetTextureFilter(device, 0, 2);
        renderer->DrawSprite(device, src, sheet.texture, half ? 427.0f : 428.0f, y - 1.0f, 0.0f, &t,
                             DRAW_CENTER_X | DRAW_CENTER_Y);
        renderer->SetBlendMode(device, BLEND_ALPHA);
        renderer->SetTextureFilter(device, 0, 1);
    }
}

void CharaSelectScene::Draw(bool limited) {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    BeginMenuScene(0xFF000000u);

    // 1, 2.
    DrawSheetCell(sheets_[0], 0, 0, 0, 0, 0);
    for (int p = 0; p < 4; ++p) {
        if (directMode_[p]) continue;
        const float c = 160.0f * p;
        DrawSheetCell(sheets_[1], 0, 97.0f * p, 0, c + 33.0f, 198);
        DrawSheetCell(sheets_[1], 1, 0, 0, c + 11.0f, 219);
        DrawSheetCell(sheets_[1], 2, 0, 0, c + 9.0f, 244);
    }
    // 3, 4.
    for (int p = 0; p < 4; ++p)
        if (!directMode_[p]) DrawRatings(p, Team(p).members[cursor_[p]]);
    for (int p = 0; p < 4; ++p)
        if (!directMode_[p]) DrawHitPoints(160 * p, Team(p).members[cursor_[p]]);
    // 5, 6, 7.
    for (int p = 0; p < 4; ++p) DrawMemberRow(p);
    for (int p = 0; p < 4; ++p)
        if (!directMode_[p]) DrawCard(p, Team(p).members[cursor_[p]]);
    for (int p = 0; p < 4; ++p) {
        const int roster = Team(p).members[cursor_[p]].rosterIndex;
        if (directMode_[p] || !InRoster(roster)) continue;
        DrawSheetCell(sheets_[4], 0, 152.0f * (roster % 5), 40.0f * (roster / 5), 160.0f * p + 5.0f, 108);
    }
    // 8.
    for (int p = 0; p < 4; ++p) {
        if (directMode_[p])
            DrawTeamPanel(p, 160.0f * p, blocked_[p] != 0);
        else if (blocked_[p])
            DrawBlocked(160.0f * p);
    }
    // 9, 10, 11.
    DrawTopBar();
    if (limited) DrawTimeLimit();
    if (rateNotice_) DrawRateNotice();

    if (pauseMenu_ && pauseMenu_->paused) pauseMenu_->Draw(true);
    device->EndScene();
}
