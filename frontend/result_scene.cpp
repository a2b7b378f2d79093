/*
 * Presents the final standings in three phases: captions over the team leaders, a show in which
 * the leaders float while their points count up, and a closing picture of the winner. Load fixes
 * the winner and top score and fills the sheets the phases draw from, so it must run first. Every
 * phase counts in frame_, and the intro and the show set it back to 0 when they hand over through
 * subState. The show's sparkles live in the shared effect manager but draw from effects_, which
 * this scene owns.
 */
#include "frontend/result_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chara/chara_open.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "foundation/pack_file.h"
#include "foundation/scene_parts.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"
#include "foundation/stream_sound.h"
#include "match/camera.h"
#include "match/effect_manager.h"
#include "match/effect_sheet.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "platform/core/win32.h"

namespace {

constexpr char kImagePack[] = "data\\image.vuk";
constexpr char kSoundPack[] = "data\\Sound.vuk";
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;

constexpr SheetCell kBackground0[1] = {{0, 0, 640, 640}};
constexpr SheetCell kBackground1[1] = {{0, 0, 640, 480}};
constexpr SheetCell kFlame[1] = {{0, 0, 640, 43}};
// Order matters: Load gives animation i the cell 3 + i, so animations 0 to 3 are streaks, 4 to 7
// auras and 8 to 11 sparks. The captions and emblems are also drawn by bare index.
constexpr SheetCell kParts[19] = {
    {0, 0, 0, 0},
    {772, 313, 332, 42},  // first intro caption
    {772, 357, 332, 42},  // second intro caption
    {2, 481, 386, 187},   // 3..6 the falling streaks
    {2, 2, 36, 476},
    {41, 2, 31, 476},
    {75, 2, 313, 476},
    {391, 161, 188, 252},  // 7..10 the aura of each team
    {582, 161, 188, 252},
    {391, 416, 188, 252},
    {582, 416, 188, 252},
    {391, 2, 103, 156},  // 11..14 the spark of each team
    {497, 2, 103, 156},
    {603, 2, 103, 156},
    {709, 2, 103, 156},
    {773, 205, 20, 24},   // digit 0 of team 0; digits 23 px apart, teams 27 px
    {1003, 205, 43, 24},  // points label of team 0
    {2, 671, 323, 324},   // winner emblem of team 0; teams 326 px apart
    {815, 2, 193, 200},   // second emblem
};
constexpr int kDigitCell = 15;
constexpr int kLabelCell = 16;

bool InRoster(int roster) { return roster >= 0 && roster < 30; }

// The clamp lets callers pass a plain linear ramp that runs past either end: -10 gives alpha 0 and
// 275 gives 255.
D3DCOLOR Alpha(int a, D3DCOLOR rgb = 0xFFFFFFu) {
    return static_cast<D3DCOLOR>(std::clamp(a, 0, 255)) << 24 | (rgb & 0xFFFFFFu);
}

void FullScreen(D3DCOLOR colour) {
    GetSpriteRenderer()->DrawRect(GetGraphicsDevice()->device, 0, 0, 640, 480, colour, 0.0f);
}

// A cell of the sheet through a transform (none: drawn as it stands).
void DrawCellWith(const SpriteSheet& sheet, int cell, float dx, float dy, float x, float y, D3DCOLOR colour,
                  const SpriteTransform* transform, int flags) {
    // A sheet that was not loaded or a cell it lacks draws nothing.
    if (!sheet.texture || cell < 0 || cell >= sheet.cellCount) return;
    const SpriteCell& c = sheet.cells[cell];
    DrawSheetSource(sheet, c.x + dx, c.y + dy, c.w, c.h, x, y, colour, 0.0f, flags, transform);
}

SpriteTransform Scaled(float sx, float sy, int order, int pivotFlags, float pivotX = 0, float pivotY = 0) {
    SpriteTransform t{};
    t.scaleX = sx;
    t.scaleY = sy;
    t.pivotX = pivotX;
    t.pivotY = pivotY;
    t.order = order;
    t.pivotFlags = pivotFlags;
    return t;
}

// Creates a stream of "data\Sound.vuk"; none when the pack has no such entry.
std::unique_ptr<StreamSoundData> OpenMusic(const char* name) {
    DWORD offset = 0;
    const DWORD size = PackFile().Find(kSoundPack, name, offset);
    if (size == 0) return nullptr;
    auto music = std::make_unique<StreamSoundData>();
    music->Open(kSoundPack, 1, size, offset);
    return music;
}

int MusicVolume() { return GetGameInfo()->option.bgmVolume * 300 - 3000; }

}  // namespace

ResultScene::ResultScene() { subState = kLoad; }

ResultScene::~ResultScene() {
    // backgrounds_ holds two sheets, the other two arrays four each. All are null if Load has not
    // run.
    for (auto* sheets : {&backgrounds_, &right_, &left_})
        if (*sheets)
            for (int i = 0; i < (sheets == &backgrounds_ ? 2 : 4); ++i) (*sheets)[i].Release();
    backgrounds_.reset();
    right_.reset();
    left_.reset();
    flame_.reset();
    portrait_.reset();
    // The show's effects draw from this scene's sheet: none may outlive it.
    GetEffectManager()->effects.remove_if(
        [this](const std::unique_ptr<Effect>& e) { return effects_ && e->ownSheets == effects_.get(); });
    effects_.reset();
    for (auto* stream : {&music_, &fanfare_})
        if (*stream) {
            StopMusic(stream->get());
            stream->reset();
        }
}

int ResultScene::Run() {
    switch (subState) {
        case kLoad: return Load();
        case kIntro: return RunIntro();
        case kShow: return RunShow();
        case kClosing: return RunWait();
        default: return 0;
    }
}

int ResultScene::Load() {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    Present();
    // Effects still in the shared manager would otherwise be updated and drawn along with the
    // show's own.
    GetEffectManager()->Clear();

    backgrounds_ = std::make_unique<SpriteSheet[]>(2);
    LoadSheet(backgrounds_[0], kImagePack, "resultbg.bmp", 0xFF000000u, kBackground0, 1);
    LoadSheet(backgrounds_[1], kImagePack, "resultloopbg.bmp", 0xFFFF00FFu, kBackground1, 1);
    effects_ = std::make_unique<EffectSheet>();
    effects_->sheet = std::make_unique<SpriteSheet>();
    LoadSheet(*effects_->sheet, kImagePack, "resultparts.bmp", 0, kParts, 19);
    EffectAnimation* animations = effects_->AllocAnimations(12);
    for (int i = 0; i < 12; ++i) {
        EffectFrame* frame = animations[i].Alloc(1);
        frame->cell = static_cast<std::int16_t>(3 + i);
        frame->duration = 10000;
    }
    flame_ = std::make_unique<SpriteSheet>();
    LoadSheet(*flame_, kImagePack, "rexultflame.bmp", 0xFFFF00FFu, kFlame, 1);

    // The ranking, highest first; of tied teams the higher-numbered wins.
    const GameInfo* info = GetGameInfo();
    std::int16_t totals[4];
    for (int t = 0; t < 4; ++t) totals[t] = info->progress.teamPoints[t];
    // Sorts totals in descending order and swaps ranking_ in step with it. The comparison is
    // strict, so equal totals are not swapped.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (totals[i] < totals[j]) {
                std::swap(totals[i], totals[j]);
                std::swap(ranking_[i], ranking_[j]);
            }
    top_ = totals[0];
    // Runs through all teams without stopping, so the last match stays. Points of 10, 30, 20 and
    // 30 give top_ 30 and set winner_ to 1, then to 3.
    for (int t = 0; t < 4; ++t)
        if (info->progress.teamPoints[t] == top_) winner_ = static_cast<std::int16_t>(t);

    right_ = std::make_unique<SpriteSheet[]>(4);
    left_ = std::make_unique<SpriteSheet[]>(4);
    portrait_ = std::make_unique<SpriteSheet>();
    const PlayerManager* manager = GetPlayerManager();
    CharaOpen open;
    if (manager->teams) {
        const bool shared = info->ruleFlags[1] != 0;
        for (int t = 0; t < 4; ++t) {
            const int roster = manager->teams[t].members[0].rosterIndex;
            // A leader outside the roster gets no sheets; DrawLeaders skips a sheet without a
            // texture.
            if (InRoster(roster)) open.GetTex(roster, t, &left_[t], &right_[t], shared);
        }
        const int roster = manager->teams[winner_].members[0].rosterIndex;
        if (InRoster(roster)) open.GetTex(roster, 1, portrait_.get());
    }

    Sleep(50);
    music_ = OpenMusic("result.wav");
    Sleep(100);
    fanfare_ = OpenMusic("fanfare01.wav");
    if (fanfare_) fanfare_->SetLoopStart(10000);
    Sleep(100);
    for (StreamSoundData* stream : {music_.get(), fanfare_.get()})
        if (stream) stream->SetVolume(MusicVolume());
    subState = kIntro;
    return 0;
}

// Common start of the phases. On false the caller returns 0 at once, so neither frame_ nor the
// picture advances until a frame is due.
bool ResultScene::BeginFrame() {
    if (!GetFrameTimer()->WaitFrame()) return false;
    GetInputDevices()->Poll();
    return true;
}

// Draws the leader of each team, with the shadow first so that the body covers it. The shadow is
// the same cell in black, squashed to 0.7 by 0.2. With shadowAtFeet the leaders stand at a fixed
// height and y_ is ignored.
void ResultScene::DrawLeaders(int cell, bool shadowAtFeet, bool shadow) {
    for (int t = 0; t < 4; ++t) {
        const SpriteSheet& sheet = t < 2 ? right_[t] : left_[t];
        if (!sheet.texture || cell >= sheet.cellCount) continue;
        const SpriteCell& c = sheet.cells[cell];
        const int flags = DRAW_CENTER_X | DRAW_BOTTOM;
        const SpriteTransform squash = Scaled(0.7f, 0.2f, 0, 1, c.w / 2, c.h / 2);
        if (shadowAtFeet) {
            DrawCellWith(sheet, cell, 0, 0, x_[t], 411, 0xC8000000u, &squash, flags);
            DrawCellWith(sheet, cell, 0, 0, x_[t], 412, kWhite, nullptr, flags);
            continue;
        }
        // The shadow fades as the leader rises: at y 412 its alpha is 200, the 0xC8 of the
        // standing shadow above, and at y 212 or higher up it is gone.
        const int alpha = hm::Trunc(y_[t]) - 212;
        if (shadow && alpha > 0) DrawCellWith(sheet, cell, 0, 0, x_[t], y_[t] - 1, Alpha(alpha, 0), &squash, flags);
        DrawCellWith(sheet, cell, 0, 0, x_[t], y_[t], kWhite, nullptr, flags);
    }
}

void ResultScene::DrawNumber(int value, int team, float x, float y) const {
    DrawFourPlaces(*effects_->sheet, kDigitCell, 23, 27.0f * team, value, x, y, 23);
}

int ResultScene::RunIntro() {
    if (!BeginFrame()) return 0;
    if (EscapeHeld()) return 2;
    ++frame_;
    // The call that hands over draws nothing; the last intro picture stays until the show's first
    // frame.
    if (frame_ >= kIntroFrames) {
        if (music_) StartMusicLooping(music_.get());
        subState = kShow;
        frame_ = 0;
        return 0;
    }
    const int c = frame_;
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    BeginMenuScene(0xFF000000u);
    DrawSheetCell(backgrounds_[0], 0, 0, 0, 0, -160);
    DrawLeaders(0, true, true);
    // The leaders are already drawn, but black hides them until frame 190, so at first only the
    // captions can be seen.
    if (c < 190) {
        FullScreen(0xFF000000u);
    } else if (c < 225) {
        // Two black gradients part like curtains, 20 px per frame. At frame 200 one covers x 200
        // onward and the other x up to 440. They meet at x 320 on frame 206, and from 222 both are
        // off the screen.
        const float k = static_cast<float>(c - 190);
        for (int side = 0; side < 2; ++side) {
            const float left = side == 0 ? 20 * k : -20 * k;
            D3DXVECTOR3 points[4] = {{left, 0, 0}, {left + 640, 0, 0}, {left + 640, 480, 0}, {left, 480, 0}};
            const D3DCOLOR l = side == 0 ? 0x00000000u : 0xFF000000u;
            const D3DCOLOR r = side == 0 ? 0xFF000000u : 0x00000000u;
            const D3DCOLOR colours[4] = {l, r, r, l};
            renderer->DrawFan(device, points, colours, 4);
        }
    }
    if (c >= 30 && c <= 150) {
        // Fades in by 9 per frame from frame 30, holds at 255 and fades out from 120, where 1335 -
        // 9 * 120 is again 255, so there is no jump. The caption below uses the same scheme from
        // 160 and 290.
        const int alpha = c < 120 ? std::min(9 * c - 270, 255) : std::max(1335 - 9 * c, 0);
        DrawSheetCell(*effects_->sheet, 1, 0, 0, 154, 220.0f - (c - 30) / 2, Alpha(alpha));
    }
    if (c >= 160) {
        const int alpha = c < 290 ? std::min(9 * c - 1440, 255) : std::max(2865 - 9 * c, 0);
        DrawSheetCell(*effects_->sheet, 2, 0, 0, 154, 161.0f - std::min((c - 160) / 2, 15), Alpha(alpha));
    }
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->EndScene();
    return Present() == -1 ? -1 : 0;
}

// Adds one streak at a random x, far enough above the screen to fall into view: at speed 40 it
// needs 24 frames from y -960 to y 0. A negative animation picks one of the four streaks at
// random.
void ResultScene::SpawnSparkle(float speed, int animation) {
    auto* streak = new SpriteEffect;
    streak->ownSheets = effects_.get();
    streak->sheetIndex = 0;
    streak->animIndex = static_cast<std::int16_t>(animation >= 0 ? animation : hm::rand() % 4);
    streak->flip = 0;
    streak->drawFlags = DRAW_CENTER_X | DRAW_CENTER_Y;
    streak->player = -1;
    streak->velocity[1] = speed;
    streak->x = static_cast<float>(hm::rand() % 640);
    streak->y = -960;
    streak->life = 90;
    streak->fadeStart = 80;
    streak->colour = kWhite;
    GetEffectManager()->Add(streak);
}

// Adds one frame's glow around a leader. The auras have a life of 1, so the caller has to spawn
// them again on each frame; the sparks live on for 42 frames and trail behind.
void ResultScene::SpawnSparkles(float x, float y, int team) {
    const float left = team < 2 ? x - 3 : x - 8;
    EffectManager* manager = GetEffectManager();
    for (int i = 0; i < 4; ++i) {
        auto* aura = new SpriteEffect;
        aura->ownSheets = effects_.get();
        aura->animIndex = static_cast<std::int16_t>(team + 4);
        aura->x = left;
        aura->y = y - 4;
        aura->life = 1;
        aura->fadeStart = 1;  // drawn once, as it is
        aura->player = -1;
        const int scale = hm::rand() % 5;
        // Four dim copies with widths from 0.8 to 1.2 lie over each other, so the edge of the glow
        // flickers. The pivot 94, 126 is the centre of the 188 x 252 cell.
        aura->transform->scaleX = 0.8f + 0.1f * static_cast<float>(scale);
        aura->transform->scaleY = 1.0f;
        aura->transform->angle = 0;
        aura->transform->pivotX = 94;
        aura->transform->pivotY = 126;
        aura->colour = 0xFF202020u;
        manager->Add(aura);
    }
    // On average every sixth call adds a spark, up to 40 px to the side and 30 px up or down,
    // falling at 11 to 20 px per frame.
    if (hm::rand() % 6 == 0) {
        auto* spark = new SpriteEffect;
        spark->ownSheets = effects_.get();
        spark->animIndex = static_cast<std::int16_t>(team + 8);
        const int dx = hm::rand() % 80;
        spark->x = left + static_cast<float>(dx) - 40;
        const int dy = hm::rand() % 60;
        spark->y = y - 4 + static_cast<float>(dy) - 30;
        const int dv = hm::rand() % 10;
        spark->velocity[1] = static_cast<float>(20 - dv);
        spark->life = 42;
        spark->fadeStart = 6;
        spark->fadeOutGrey = 0x80;
        spark->colour = 0xFF808080u;
        spark->player = -1;
        manager->Add(spark);
    }
}

void ResultScene::ShowCounts(int c) {
    if (c < 171) return;
    const GameInfo* info = GetGameInfo();
    for (int t = 0; t < 4; ++t) {
        // All teams share one rising count, scaled by the top score. With top_ 1000 and progress_
        // 990 it is 717: a team with 700 points stops at 700 and is marked dropped, one with 717
        // is not.
        int n = hm::Trunc(static_cast<double>(progress_) * top_ / 1380.0);
        const int total = info->progress.teamPoints[t];
        if (n > total) {
            n = total;
            // From frame 1160 on no further team is marked, because MoveLeaders then lines up
            // those that are left and their number must not change.
            if (c < 1160) dropped_[t] = 1;
        }
        shown_[t] = std::clamp(n, 0, 9999);
    }
}

// Sets the leaders' speeds for frame c; RunShow adds them to the positions afterwards. Negative y
// speeds go up. The sections depend on exact frames, so it has to be called once for each frame of
// the show.
void ResultScene::MoveLeaders(int c) {
    if (c == 98) {
        static const int kRows[4][5] = {
            {35, 30, 20, 15, 0}, {20, 35, 25, 15, 5}, {5, 20, 40, 25, 10}, {0, 10, 30, 40, 20}};
        static const float kSpeeds[5] = {-30.0f, -26.5f, -23.0f, -19.5f, -16.0f};
        for (int k = 0; k < 4; ++k) {
            const int* row = kRows[std::clamp<int>(ranking_[k], 0, 3)];
            // Rolls against one entry after another, going round the row until a roll succeeds. An
            // entry is thus the chance at its own turn, not its share of the outcomes, and an
            // entry of 0 is passed over.
            int j = 0;
            // Every row has a likely entry: a few rounds always settle it.
            for (int tries = 0; tries < 1000; ++tries, j = (j + 1) % 5)
                if (hm::rand() % 100 < row[j]) break;
            ySpeed_[k] = kSpeeds[j];
        }
    }
    if (c == 170)
        for (int t = 0; t < 4; ++t) {
            y_[t] = -400;
            // The leaders return from above the screen. A leap of -30 becomes a fall of 5 px per
            // frame and a leap of -16 one of 6.4.
            ySpeed_[t] = 0.1f * ySpeed_[t] + 8;
        }
    if (c >= 190 && c < 1160) {
        static const int kUp[4] = {17, 16, 15, 16};
        static const int kDown[4] = {12, 13, 14, 15};
        static const float kPushes[6] = {0.4f, 0.6f, 0.7f, 0.8f, 1.0f, 1.2f};
        for (int i = 0; i < 4; ++i) {
            // A dropped leader only accelerates downward. Skipping the rest matters, since the
            // clamp and the lower bound below would hold it on the screen.
            if (dropped_[i]) {
                ySpeed_[i] += 0.1f;
                continue;
            }
            ySpeed_[i] = std::clamp(ySpeed_[i], -2.6f, 2.6f);
            const int rank = std::clamp<int>(ranking_[i], 0, 3);
            // A push is considered on about one frame in five, once the leader floats. The
            // downward roll is made only after the upward one has failed.
            if (hm::rand() % 5 == 0 && floating_[i] == 1) {
                if (hm::rand() % 100 < kUp[rank]) {
                    ySpeed_[i] -= kPushes[hm::rand() % 6];
                } else if (hm::rand() % 100 < kDown[rank]) {
                    ySpeed_[i] += kPushes[hm::rand() % 6];
                }
            }
            if (y_[i] > 440) ySpeed_[i] = -2;
            if (y_[i] < 120 && floating_[i] == 1) ySpeed_[i] = 1;
            // Until floating_ is set, a leader sinks without pushes and the upper bound does not
            // apply to it, as it enters from above that bound. Floating starts once it has come
            // down to y 240.
            if (floating_[i] == 0 && y_[i] >= 240) {
                floating_[i] = 1;
                ySpeed_[i] = 1;
            }
        }
    }
    if (c >= 1160 && c < 1566) {
        int staying = 0;
        for (int t = 0; t < 4; ++t) staying += dropped_[t] ? 0 : 1;
        // Centres the remaining leaders on x 320 with 40 px between them: three of them stand at
        // 280, 320 and 360.
        const float first = 320.0f - 20.0f * (staying - 1);
        int j = 0;
        // Moves a value by one step and sets it to the target exactly when it is within a step, so
        // it does not swing around the target.
        auto toward = [](float& v, float target, float step) {
            v = std::abs(target - v) <= step ? target : v + (target > v ? step : -step);
        };
        for (int t = 0; t < 4; ++t) {
            // The remaining leaders are moved directly through toward, so leftover speed must be
            // cleared or RunShow would add it on top.
            xSpeed_[t] = 0;
            ySpeed_[t] = 0;
            if (dropped_[t]) {
                ySpeed_[t] = 12;
                continue;
            }
            toward(y_[t], 220, 1.8f);
            toward(x_[t], first + 40.0f * j, 2.8f);
            ++j;
        }
    }
    if (c == 1566)
        for (int t = 0; t < 4; ++t) ySpeed_[t] = t == winner_ ? -20.0f : 4.0f;
}

// Advances the show by one frame. ShowCounts comes before MoveLeaders, which reads dropped_ in the
// same frame, and the picture is drawn after all positions have changed.
int ResultScene::RunShow() {
    if (!BeginFrame()) return 0;
    if (EscapeHeld()) return 2;
    if (frame_ >= 1700 && music_) music_->StopRewind();
    ++frame_;
    const int c = frame_;
    if (c >= 170) ++progress_;
    if (c >= kShowFrames) {
        subState = kClosing;
        frame_ = 0;
        return 0;
    }
    ShowCounts(c);
    // The cell changes run up to frame 98, the same frame on which MoveLeaders gives the leaders
    // their leap.
    leaderCell_ = c < 70 ? 0 : c <= 85 ? 3 : c <= 89 ? 15 : c <= 93 ? 16 : c <= 97 ? 17 : 68;
    MoveLeaders(c);

    if (c == 150) backgroundSpeed_ = 30;
    // Ten frames of braking bring the speed from 30 down to 20, which holds until frame 1160.
    if (c >= 170 && c < 180) backgroundSpeed_ -= 1;
    if (c == 1160) backgroundSpeed_ = 60;
    if (c == 1450) backgroundSpeed_ = 90;
    if (c == 1512) backgroundSpeed_ = 120;

    auto streak = [this, c](float speed) {
        if (hm::rand() % 3 != 0) SpawnSparkle(speed, c % 3 == 0 ? 0 : -1);
    };
    if (c >= 130 && c < 170) {
        streak(40);
    } else if (c >= 170 && c < 1160) {
        if (hm::rand() % 4 == 0) SpawnSparkle(30, -1);
    } else if (c >= 1160 && c < 1514) {
        streak(80);
    } else if (c >= 1514) {
        streak(120);
    }
    // One layer of glow from frame 180, two from 1160 and three from 1514. Each layer calls
    // SpawnSparkles again for every team, so the auras thicken and the sparks become more
    // frequent.
    const int auras = (c >= 180) + (c >= 1160) + (c >= 1514);
    for (int n = 0; n < auras; ++n)
        for (int t = 0; t < 4; ++t) SpawnSparkles(x_[t], y_[t], t);

    GetEffectManager()->UpdateAll();
    for (int t = 0; t < 4; ++t) {
        x_[t] += xSpeed_[t];
        y_[t] += ySpeed_[t];
    }
    backgroundY_ += backgroundSpeed_;
    // Both sides of the jump show the same picture, since only the looping background is on screen
    // from 480 on. The result stays above 480, so the opening background does not come back. At a
    // speed of at most 120, one subtraction is enough.
    if (backgroundY_ > 960) backgroundY_ -= 480;

    DrawShow(c);
    return Present() == -1 ? -1 : 0;
}

void ResultScene::DrawShow(int c) {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    if (backgroundY_ < 480) {
        DrawSheetCell(backgrounds_[0], 0, 0, 0, 0, backgroundY_);
        DrawSheetCell(backgrounds_[1], 0, 0, 0, 0, backgroundY_ - 480);
    } else {
        DrawSheetCell(backgrounds_[1], 0, 0, 0, 0, backgroundY_ - 480);
        DrawSheetCell(backgrounds_[1], 0, 0, 0, 0, backgroundY_ - 960);
    }
    DrawLeaders(leaderCell_, false, c < 170);
    if (c > 180 && c < 1160)
        for (int t = 0; t < 4; ++t) {
            DrawNumber(shown_[t], t, x_[t] - 60, y_[t]);
            DrawSheetCell(*effects_->sheet, kLabelCell, 0, 27.0f * t, x_[t] + 32, y_[t]);
        }
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    GetEffectManager()->DrawAll(Camera{cameraX_, cameraY_});
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // The white grows by 2 per frame from 1480 and is full at 1608. The closing phase opens on
    // full white, which hides the change of picture.
    if (c >= 1480) FullScreen(Alpha(2 * c - 2960));
    device->EndScene();
}

int ResultScene::RunWait() {
    if (!BeginFrame()) return 0;
    if (EscapeHeld()) return 2;
    const GameInfo* info = GetGameInfo();
    InputMask word = 0;
    for (const KeyRecord& record : info->keys) word |= GetPlayerInput(record);
    // A negative fade_ means that no fade is running, so a second press cannot restart it. frame_
    // stops at kClosingFrameCap, so that cap must stay above 360 or A would not be accepted at
    // all.
    if (Edge(word, previousInput_, INPUT_A) && frame_ > 360 && fade_ < 0) fade_ = 0;
    if (fade_ >= 60) return 13;
    if (fade_ >= 0 && fanfare_) {
        const int v = MusicVolume();
        // Falls linearly from the set volume and passes -3000 at fade_ 50: from 0 it is at -1500
        // when fade_ is 25.
        fanfare_->SetVolume(hm::Trunc(v - (v + 3000) * fade_ * 0.02));
    }
    if (frame_ < kClosingFrameCap) ++frame_;
    previousInput_ = word;
    if (fade_ >= 0) ++fade_;
    const int c = frame_;
    if (c == 5 && fanfare_) StartMusicLooping(fanfare_.get());

    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    DrawSheetCell(backgrounds_[0], 0, 0, 0, 0, -160);
    // The portrait is tinted black through frame 130, then brightens by 24 per frame: 240 at frame
    // 140 and full at 141.
    const int g = c <= 130 ? 0 : std::min(24 * (c - 130), 255);
    const D3DCOLOR grey = 0xFF000000u | static_cast<D3DCOLOR>(g) << 16 | static_cast<D3DCOLOR>(g) << 8 |
                          static_cast<D3DCOLOR>(g);
    DrawSheetCell(*portrait_, 0, 0, 0, 0, 0, grey);
    // Offset that keeps the flame strip and the points below the screen, at y 481 and 491, until
    // frame 340. Both then rise one pixel per frame and rest from frame 384, so the points drawn
    // from 221 are not visible before that rise.
    const int s = c <= 340 ? 44 : std::max(44 - (c - 340), 0);
    DrawSheetCell(*flame_, 0, 0, 0, 0, 437.0f + s);
    const SpriteSheet& parts = *effects_->sheet;
    const int centred = DRAW_CENTER_X | DRAW_CENTER_Y;
    // Draws an emblem that lands on its place from frame `from` on: over ten frames it shrinks
    // from 3 times its size to 1.2 while its alpha climbs to 225, then it is drawn plainly.
    auto emblem = [&](int cell, float dx, float x, float y, int from) {
        if (c < from) return;
        if (c < from + 10) {
            const float m = std::max(3.0f - 0.2f * (c - from), 1.0f);
            const SpriteTransform zoom = Scaled(m, m, 1, 0);
            DrawCellWith(parts, cell, dx, 0, x, y, Alpha(25 * (c - from)), &zoom, centred);
        } else {
            DrawCellWith(parts, cell, dx, 0, x, y, kWhite, nullptr, centred);
        }
    };
    emblem(17, 326.0f * winner_, 507, 132, 180);
    emblem(18, 0, 97, 340, 210);
    if (c >= 221)
        for (int t = 0; t < 4; ++t) {
            DrawNumber(info->progress.teamPoints[t], t, 160.0f * t + 15, 447.0f + s);
            DrawSheetCell(parts, kLabelCell, 0, 27.0f * t, 160.0f * t + 107, 447.0f + s);
        }
    // Continues the white end of the show: solid for ten frames, then 253 at frame 11 and gone
    // from 138.
    if (c <= 10)
        FullScreen(kWhite);
    else if (275 - 2 * c > 0)
        FullScreen(Alpha(275 - 2 * c));
    // The leaving fade covers the picture at fade_ 51, before RunWait returns at 60.
    if (fade_ >= 0) FullScreen(Alpha(5 * fade_));
    device->EndScene();
    return Present() == -1 ? -1 : 0;
}
