/*
 * Runs one match through repeated calls of Run, going from loading through an intro to the fight.
 * A timed frame polls input, updates the world unless the fight is paused or over, and draws if
 * the frame timer allows. Run returns 0 while the scene goes on and another value to leave it.
 * Once three players are out, phaseFrames drives an end sequence that gives places and points, and
 * a key press then lets WriteResults carry them into the overall progress. The attack list holds
 * one update step's boxes, so the fight empties it between steps and after drawing.
 */
#include "match/kakutou_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "chara/chara_open.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/pack_file.h"
#include "foundation/scene_parts.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_renderer.h"
#include "foundation/stream_sound.h"
#include "match/attack_list.h"
#include "match/debug_overlay.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "match/supply_items.h"
#include "platform/core/crt.h"
#include "platform/core/win32.h"

namespace {

constexpr int kLoad = 0;
constexpr int kIntro = 2;
constexpr int kFight = 3;

constexpr const char* kSoundPack = "data\\Sound.vuk";
constexpr float kHudDepth = 1000.0f;
// Distance between neighbouring players' panels: the place signs, for example, stand at x = 38,
// 195, 352 and 509.
constexpr float kPanelStep = 157.0f;

constexpr SpriteCell kFrameCell = {0, 0, 640, 480};
// Cells 7 to 10 are the place signs, picked as 11 - place, so their order is tied to that formula.
constexpr SpriteCell kGaugeCells[13] = {
    {0, 0, 98, 16},     {0, 401, 27, 17},  {1, 357, 98, 9},    {0, 50, 9, 10},     {99, 48, 18, 13},
    {431, 314, 84, 42}, {0, 311, 58, 29},  {0, 120, 124, 36},  {258, 120, 98, 36}, {356, 120, 70, 36},
    {428, 120, 68, 36}, {101, 34, 5, 7},   {515, 415, 117, 32},
};
constexpr SpriteCell kChipCell = {0, 56, 28, 56};
// The first cell is the top strip of the intro banner, with three more 56 apart below it; the
// second is the picture that grows at the start of the fight.
constexpr SpriteCell kStateCells[2] = {{4, 0, 72, 58}, {80, 16, 144, 112}};

constexpr int kCellMarker = 6;
constexpr int kCellOutPlate = 5;

// The end sequence, in frames after the third player went out.
constexpr int kEndPlace = 60;
constexpr int kEndFanfare = 65;
// The score rate is applied 60 frames after the place points, so the plain total stands for that
// long.
constexpr int kEndScoreRate = 120;
constexpr int kEndAnyKey = 300;
// phaseFrames is held here while the scene waits for a key, which keeps the 16-bit counter from
// running over.
constexpr int kEndCap = 500;

// The second event at the doubled rate plays the other music.
bool SecondMusic(const GameInfo* info) { return info->progress.scoreRate == 2.0f && info->progress.eventIndex >= 1; }

// A music stream from the sound pack; one without data when the entry is missing.
std::unique_ptr<StreamSoundData> OpenMusic(const char* name, double loopStart) {
    // Made before the lookup, so callers get an object in either case and Load can set its volume
    // without a null test.
    auto music = std::make_unique<StreamSoundData>();
    DWORD offset = 0;
    const DWORD size = PackFile().Find(kSoundPack, name, offset);
    if (size > 0 && music->Open(kSoundPack, 1, size, offset)) music->SetLoopStart(loopStart);
    return music;
}

IDirect3DDevice9* Device() { return GetGraphicsDevice()->device; }

}  // namespace

KakutouScene::KakutouScene() {
    subState = kLoad;
    phaseFrames = 0;
    bannerFrames = 0;
}

KakutouScene::~KakutouScene() = default;

// Places count from the first one out, so 4, the last one standing, earns the most. A place of 0,
// not yet given, earns nothing.
int KakutouScene::PlacePoints(int place) {
    switch (place) {
    case 1: return 10;
    case 2: return 50;
    case 3: return 100;
    case 4: return 200;
    default: return 0;
    }
}

int KakutouScene::Run() {
    switch (subState) {
    case kLoad: Load(); return 0;
    case kIntro: return RunIntro();
    case kFight: return RunFight();
    default: return 0;
    }
}

void KakutouScene::Load() {
    phaseFrames = 0;
    bannerFrames = 0;
    PlayerManager* manager = GetPlayerManager();
    manager->SetupMatch();
    GameInfo* info = GetGameInfo();
    cardSheets = std::make_unique<SpriteSheet[]>(4);
    CharaOpen open;
    for (int i = 0; i < kPlayerCount; ++i) {
        CharaProfile profile;
        manager->GetProfile(&profile, i);
        // A slot with a negative rosterIndex keeps an empty card sheet.
        if (profile.rosterIndex >= 0) open.GetTex(profile.rosterIndex, i, &cardSheets[i], info->ruleFlags[1] != 0);
    }
    StageSet* stage = GetStageSet();
    if (stage->Create(1)) stage->LoadKakutou();
    EffectManager* effects = GetEffectManager();
    effects->Clear();
    if (effects->AllocSheets(1)) effects->LoadEffectSheet();
    hudSheets = std::make_unique<SpriteSheet[]>(kHudSheets);
    LoadSheet(hudSheets[0], "flame.bmp", 0xFFFF00FF, &kFrameCell, 1);
    LoadSheet(hudSheets[1], "gauge.bmp", 0, kGaugeCells, 13);
    chipSheet = std::make_unique<SpriteSheet>();
    LoadSheet(*chipSheet, "charachip.bmp", 0xFFFF00FF, &kChipCell, 1);
    stateSheet = std::make_unique<SpriteSheet>();
    LoadSheet(*stateSheet, "stateparts.bmp", 0, kStateCells, 2);
    pauseMenu = std::make_unique<PauseMenu>();
    pauseMenu->Load();
    camera = {66, 0};
    GetAttackList()->Clear();
    Sleep(50);
    bgm = SecondMusic(info) ? OpenMusic("dairan01.wav", 3860) : OpenMusic("dairan00.wav", 47142);
    Sleep(50);
    // stream is a raw pointer, so the old object has to be deleted by hand before the new one is
    // released into it.
    delete stream;
    stream = OpenMusic("fanfare.wav", 29669).release();
    GetSoundEffectBank()->LoadEffects();
    GetPickupList()->Load();
    GetPickupList()->Clear();
    GetFieldObjectList()->Load();
    GetFieldObjectList()->Clear();
    // A tick of 0 means the timer is idle. The delays need no reset, because RunSupplyTimers sets
    // a delay whenever it starts a timer.
    dropTickA = 0;
    dropTickB = 0;
    // An option of 10 comes to 0 and an option of 0 to -3000, in steps of 300.
    const LONG volume = info->option.bgmVolume * 300 - 3000;
    bgm->SetVolume(volume);
    stream->SetVolume(volume);
    GetSoundEffectBank()->SetVolumeAll(info->option.seVolume * 300 - 3000);
    // Reset after the slow loading, right before the first timed frame of the intro.
    GetFrameTimer()->Reset();
    subState = kIntro;
}

int KakutouScene::RunIntro() {
    FrameTimer* timer = GetFrameTimer();
    // Until a frame is due nothing is polled, counted or drawn, so the counters below run in
    // frames and not in calls.
    if (!timer->WaitFrame()) return 0;
    GetInputDevices()->Poll();
    if (EscapeHeld()) return 2;
    GameInfo* info = GetGameInfo();
    CountUp(bannerFrames);
    const int b = bannerFrames;
    // The other music comes in 45 frames later than the usual one; both start while the intro is
    // still running.
    if (b == (SecondMusic(info) ? 105 : 60)) StartMusicLooping(bgm.get());
    if (b > 180) {
        // The fight uses the same counter for its own opening picture, so it has to start from 0
        // again.
        bannerFrames = 0;
        subState = kFight;
        GetSoundEffectBank()->PlayEffect(10, 0);
    }
    PlayerManager* manager = GetPlayerManager();
    // Tops the match up to four items: with one carried already, n runs through 1, 2 and 3 and
    // three are dropped. The kinds are drawn evenly here, while the fight asks DrawSupplyKind.
    if (b == 60)
        for (int n = manager->CountCarried(); n < 4; ++n) DropSupplyItem(hm::rand() % 7);
    manager->UpdateInput(false, 0);
    GetFieldObjectList()->UpdateAll();
    GetEffectManager()->UpdateAll();
    // The updates have already run, so leaving out a draw does not slow the match down.
    if (!timer->ShouldDraw()) {
        GetAttackList()->DeleteAll();
        return 0;
    }
    IDirect3DDevice9* device = Device();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    if (SUCCEEDED(device->BeginScene())) {
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        GetStageSet()->DrawScenery(camera);
        // Shadows are drawn without depth writes, so they cannot hide the objects and players that
        // follow.
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        for (int i = 0; i < kPlayerCount; ++i) manager->DrawShadow(camera, i);
        GetFieldObjectList()->DrawShadowAll(camera);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        GetFieldObjectList()->DrawAll(camera);
        for (int i = 0; i < kPlayerCount; ++i) manager->DrawPlayer(camera, i);
        for (int i = 0; i < kPlayerCount; ++i) {
            MotionState s;
            manager->GetState(&s, i);
            // Picks the marker from a row of pictures 52 apart: human players 0 to 3 would get
            // offsets 0, 52, 104 and 156, while computer players share the one at 208.
            const float dx = i < info->humanPlayers ? 52.0f * static_cast<float>(i) : 208.0f;
            if (hudSheets && hudSheets[1].texture && hudSheets[1].cells) {
                const SpriteCell& c = hudSheets[1].cells[kCellMarker];
                const SpriteSource source{c.x + dx, c.y, c.w, c.h, 0xFFFFFFFF, hudSheets[1].width, hudSheets[1].height};
                GetSpriteRenderer()->DrawSprite(device, source, hudSheets[1].texture, s.x - camera.x + 8.0f,
                                                s.y + s.z - camera.y + 24.0f - 70.0f, s.z, nullptr,
                                                DRAW_CENTER_X | DRAW_BOTTOM);
            }
        }
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        GetEffectManager()->DrawAll(camera);
        // The banner follows the counter as this frame left it: the last
        // intro frame has turned it back to 0 and shows no strips.
        const int strips = bannerFrames;
        if (strips >= 60 && stateSheet && stateSheet->texture && stateSheet->cells) {
            const SpriteCell& c = stateSheet->cells[0];
            // Fades the strips in: 60 gives an alpha of 20, 118 gives 252, and from 119 on the cap
            // of 255 holds. Without the cap the value would spill out of the alpha byte.
            const auto alpha = static_cast<D3DCOLOR>(std::min(255, 4 * strips - 220));
            for (int k = 0; k < 4; ++k) {
                // Even strips come in from the left and odd ones from the right. At 60 slide is 0
                // and they stand at 254 and 314; at 120 it is 30 and both reach 284, where min and
                // max hold them.
                const float slide = static_cast<float>(strips - 60) / 2.0f;
                float x;
                if (k % 2 == 0)
                    x = std::min(284.0f, 284.0f - static_cast<float>(hm::Trunc(30.0f - slide)));
                else
                    x = std::max(284.0f, 284.0f - static_cast<float>(hm::Trunc(slide - 30.0f)));
                const SpriteSource source{c.x, c.y + 56.0f * k, c.w, c.h, alpha << 24 | 0xFFFFFF, stateSheet->width,
                                          stateSheet->height};
                GetSpriteRenderer()->DrawSprite(device, source, stateSheet->texture, x, 105.0f + 56.0f * k,
                                                kHudDepth, nullptr, 0);
            }
        }
        for (int i = 0; i < kPlayerCount; ++i) manager->DrawAboveEffects(camera, i);
        DrawFrame();
        DrawCards();
        DrawScores(true);
        DrawHitPoints();
        for (int i = 0; i < kPlayerCount; ++i) manager->DrawAboveHud(camera, i);
        device->EndScene();
    }
    return Present() == -1 ? -1 : 0;
}

int KakutouScene::RunFight() {
    FrameTimer* timer = GetFrameTimer();
    if (!timer->WaitFrame()) return 0;
    GetInputDevices()->Poll();
    if (EscapeHeld()) return 2;
    GetDebugOverlay()->HandleKeys();
    PlayerManager* manager = GetPlayerManager();
    MotionState states[kPlayerCount];
    int out = 0;
    for (int i = 0; i < kPlayerCount; ++i) {
        manager->GetState(&states[i], i);
        // Counts the players who were out when the last update ended; this number serves the whole
        // frame, even when several steps run in it.
        out += states[i].inPlay == 0;
    }
    // Players out of play get their place first (the first one out 1, those
    // going out in the same frame one place), so that one who went out in
    // the update before the end's frame 60 has it when the points are given.
    for (int i = 0; i < kPlayerCount; ++i) {
        MotionState& s = states[i];
        if (s.inPlay || s.place != 0) continue;
        // out already includes everybody who fell in the same update, so if the first two go out
        // together both get place 2, and place 1 is not given.
        s.place = static_cast<std::int16_t>(out);
        manager->SetState(s, i);
    }
    // The pause menu is served only while at least two players are in; after that the end counter
    // runs instead.
    if (out < 3) {
        if (UpdatePauseMenu()) return 2;
    } else {
        CountUp(phaseFrames);
        GameInfo* info = GetGameInfo();
        // While the end waits for pickups the counter comes back to 60 every frame, so this call
        // is repeated.
        if (phaseFrames == kEndPlace) bgm->StopRewind();
        // The end waits, frame after frame, until the last pickup is gone.
        if (phaseFrames == kEndPlace && !GetPickupList()->Empty()) --phaseFrames;
        // Waiting frames have been set back to 59, so this block runs once, when the last pickup
        // has gone. At 59 the updates further down still run; held at 60 they would stop and the
        // pickups could never go.
        if (phaseFrames == kEndPlace) {
            for (int i = 0; i < kPlayerCount; ++i) {
                MotionState& s = states[i];
                if (s.inPlay) {
                    // With three out the survivor gets place 4. If the last two fell together, out
                    // is 4 and both have received place 4 above, so nobody is left for this
                    // branch.
                    s.place = static_cast<std::int16_t>(out + 1);
                    s.inPlay = 0;
                    s.tint = 0xFFFFFFFF;
                    s.colourOp = 0;
                }
            }
            for (int i = 0; i < kPlayerCount; ++i) {
                // Place points are added to what was earned in the fight: 30 points and place 3
                // make 130.
                states[i].matchPoints = static_cast<std::int16_t>(states[i].matchPoints + PlacePoints(states[i].place));
                manager->SetState(states[i], i);
            }
        }
        if (phaseFrames == kEndFanfare) StartMusicLooping(stream);
        // The rate multiplies the whole total, place points included, and the result is cut to a
        // whole number: 130 at a rate of 2 becomes 260.
        if (phaseFrames == kEndScoreRate && info->progress.scoreRate != 1.0f)
            for (int i = 0; i < kPlayerCount; ++i) {
                manager->GetState(&states[i], i);
                states[i].matchPoints = hm::TruncTo<std::int16_t>(states[i].matchPoints * info->progress.scoreRate);
                manager->SetState(states[i], i);
            }
        if (phaseFrames >= kEndAnyKey) {
            // Looks at every key record, so any player's input ends the match. The return skips
            // the update and the draw of this frame.
            for (const KeyRecord& keys : info->keys)
                if (GetPlayerInput(keys) != 0) return WriteResults();
            phaseFrames = std::min<std::int16_t>(phaseFrames, kEndCap);
        }
    }

    // Once every person is out, A or B runs the rest of the fight fast.
    const int humans = GetGameInfo()->humanPlayers;
    int steps = 1;
    // The fast run stops as soon as the end counter starts, so the end sequence keeps its normal
    // pace.
    if (humans > 0 && phaseFrames == 0) {
        bool allOut = true, pressed = false;
        for (int i = 0; i < humans && i < kPlayerCount; ++i) {
            const PlayerRecord* record = manager->GetRecord(i);
            allOut = allOut && record->state.inPlay == 0;
            pressed = pressed || (record->inputMasks[0] & (INPUT_A | INPUT_B)) != 0;
        }
        // Five update steps per drawn frame, so the fight runs five times as fast while a button
        // is held.
        if (allOut && pressed) steps = 5;
    }
    // During a pause and from frame 60 of the end on, the world stands still and just the pad
    // input is fed.
    if (phaseFrames >= kEndPlace || pauseMenu->paused) {
        manager->FeedPadInput();
    } else {
        for (int k = 0; k < steps; ++k) {
            // Boxes of the step before must not hit again in this one. The first step needs no
            // clearing, since the frame before ended with it, and the last step's boxes stay for
            // the debug drawing.
            if (k > 0) GetAttackList()->DeleteAll();
            UpdateStep(out);
        }
    }
    if (!timer->ShouldDraw()) {
        GetAttackList()->DeleteAll();
        return 0;
    }
    DrawFight(out);
    const int presented = Present();
    GetAttackList()->DeleteAll();
    return presented == -1 ? -1 : 0;
}

// One step of the fight, in a fixed order: players and objects move first, then the knock pass
// runs, then the hit test, and the objects' own hits are looked at after the players' late update.
// Pickups get the number of players still in, and a pointer that lets them change the caller's
// delay.
void RunFightUpdate(std::int16_t* pickupDelay, int out) {
    PlayerManager* manager = GetPlayerManager();
    FieldObjectList* objects = GetFieldObjectList();
    manager->UpdateInput(true, 0);
    objects->UpdateAll();
    objects->BounceOffAttacks();
    manager->EndFrameAll();
    manager->HitTest();
    manager->LateUpdateAll();
    objects->CheckOwnAttacks();
    GetPickupList()->UpdateAll(pickupDelay, kPlayerCount - out);
    GetEffectManager()->UpdateAll();
}

void KakutouScene::UpdateStep(int out) {
    RunFightUpdate(&dropDelayA, out);
    // Part of the step, so the fast run also speeds up the supply timers.
    RunSupplyTimers(out);
}

void KakutouScene::RunSupplyTimers(int out) {
    // Items lying on the field and items in players' hands count alike, so picking one up does not
    // call for a new one.
    const int n = GetFieldObjectList()->Count() + GetPlayerManager()->CountCarried();
    // The second timer starts only while nobody is out. With no items left it starts alongside the
    // first, at 1200 frames against 600; with one item left it starts only if the first is idle.
    if (n <= 1 && out == 0 && dropTickB == 0 && (n == 0 || dropTickA == 0)) {
        dropTickB = 1;
        dropDelayB = 1200;
    }
    if (n == 0 && dropTickA == 0) {
        // A tick of 1 marks the timer as running while its delay is still counting down.
        dropTickA = 1;
        dropDelayA = static_cast<std::int16_t>(out == 0 ? 600 : out == 1 ? 1200 : 3000);
    }
    // The timers count down, then drop ever more likely as they tick.
    for (auto [tick, delay] : {std::pair{&dropTickA, &dropDelayA}, std::pair{&dropTickB, &dropDelayB}}) {
        // The pairs hold pointers, so the changes made here reach the scene's own fields.
        if (*tick == 0) continue;
        if (*delay > 0) {
            --*delay;
            continue;
        }
        *tick += 10;
        // The chance per step is 10 in k. The first roll has tick 11 and k = 8989; by the 899th
        // tick is 8991 and k = 9, so each roll is below 10 and the drop is certain. The lower
        // bound of 1 keeps the modulo from dividing by zero.
        const int k = std::max(1, 9000 - *tick);
        const int roll = hm::rand() % k;
        if (roll >= 10) continue;
        DropSupplyItem(DrawSupplyKind());
        *tick = 0;
        *delay = 0;
    }
}

int KakutouScene::WriteResults() {
    GameInfo* info = GetGameInfo();
    // Works on a copy, which both ways out below have to store back.
    GameProgress progress = info->progress;
    ++progress.matchesPlayed;
    PlayerManager* manager = GetPlayerManager();
    for (int j = 0; j < kPlayerCount; ++j) {
        TeamRecord& team = manager->teams[j];
        // Keeps the index inside the five members, whatever activeMember holds.
        const int m = std::clamp<int>(team.activeMember, 0, 4);
        PlayerRecord* record = manager->GetRecord(j);
        MotionState s;
        record->GetState(&s);
        team.memberPoints[m] = static_cast<std::int16_t>(team.memberPoints[m] + s.matchPoints);
        progress.teamPoints[j] = static_cast<std::int16_t>(progress.teamPoints[j] + s.matchPoints);
        // Hit points are kept whole and not below zero: 41.8 becomes 41 and -3.5 becomes 0. They
        // are stored before the recovery loop, which covers all five members, this one included.
        team.members[m].hitPoints = hm::TruncTo<std::int16_t>(std::max(0.0f, s.hitPoints));
        for (int k = 0; k < 5; ++k) RecoverMember(team, k);
        KeepCarried(*record, team.members[m]);
    }
    const int event = progress.eventIndex;
    // matchesPlayed already counts this match. With 3 matches set for the event, the first two
    // return 5 and the third moves on to the next event.
    if (progress.matchesPlayed != info->eventMatches[std::clamp(event, 0, 2)]) {
        info->progress = progress;
        return 5;
    }
    ++progress.eventIndex;
    progress.matchesPlayed = 0;
    info->progress = progress;
    // Tests the index from before the increment, so the first event leaves with 10 and a later one
    // with 11.
    if (event >= 1) return 11;
    handOnStream = true;
    return 10;
}

void KakutouScene::DrawOrder(int order[4]) const {
    PlayerManager* manager = GetPlayerManager();
    for (int i = 0; i < kPlayerCount; ++i) order[i] = i;
    for (int p = 0; p < 3; ++p)
        for (int q = p + 1; q < kPlayerCount; ++q) {
            MotionState a, b;
            manager->GetState(&a, order[p]);
            manager->GetState(&b, order[q]);
            // Puts the largest z first, the player lowest on the screen. For z values 10, 30, 20
            // and 5 the order becomes 1, 2, 0, 3.
            if (a.z < b.z) std::swap(order[p], order[q]);
        }
}

void KakutouScene::UpdateCamera() {
    PlayerManager* manager = GetPlayerManager();
    const float c = camera.x;
    // The window is 360 wide with its middle at camera.x + 312, so while all players are inside it
    // they do not move the camera.
    float lo = c + 132.0f, hi = c + 492.0f;
    for (int i = 0; i < kPlayerCount; ++i) {
        MotionState s;
        manager->GetState(&s, i);
        // Players who are out no longer pull the camera, and a position that is not finite would
        // spoil the sums below.
        if (!s.inPlay || !std::isfinite(s.x)) continue;
        lo = std::min(lo, s.x);
        hi = std::max(hi, s.x);
    }
    lo = std::max(lo, 50.0f);
    hi = std::min(hi, 705.0f);
    float m = lo + (hi - lo) / 2.0f;
    // Drifts one unit per frame towards 378, the middle that belongs to the starting camera x of
    // 66.
    if (m < 378.0f) m = std::min(m + 1.0f, 378.0f);
    else if (m > 378.0f) m = std::max(m - 1.0f, 378.0f);
    // From 66 with a player at 600, lo is 198 and hi 600; the middle 399 drifts to 398 and the
    // camera goes to 86. The result is a whole number from 0 to 132.
    camera.x = std::floor(std::clamp(m - 312.0f, 0.0f, 132.0f));
}

void KakutouScene::DrawAttackBoxes() {
    SpriteRenderer* renderer = GetSpriteRenderer();
    for (const AttackBox* box = GetAttackList()->first; box; box = box->next) {
        D3DCOLOR colour = 0xC8FF0000;
        if (box->kind == 6) colour = 0xC8FF8000;
        if (box->kind == 4) colour = 0xC8FF4040;
        if (box->kind == 10) colour = 0xC8FFC000;
        // The box is placed at the middle of its z range: z0 = 200 and z1 = 220 count as 210, to
        // which y0 is added.
        const float y = box->z1 - (box->z1 - box->z0) / 2.0f + box->y0 - camera.y + 24.0f;
        renderer->DrawRect(Device(), box->x0 - camera.x + 8.0f, y, box->x1 - box->x0, box->y1 - box->y0, colour,
                           box->z1);
    }
}

void KakutouScene::DrawFight(int) {
    PlayerManager* manager = GetPlayerManager();
    // Moved before anything is drawn, so that all layers of the frame use one camera position.
    if (!pauseMenu->paused) UpdateCamera();
    IDirect3DDevice9* device = Device();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    if (FAILED(device->BeginScene())) return;
    EffectManager* effects = GetEffectManager();
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    GetStageSet()->DrawScenery(camera);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    for (int i = 0; i < kPlayerCount; ++i) manager->DrawShadow(camera, i);
    GetFieldObjectList()->DrawShadowAll(camera);
    effects->DrawLayer2(camera);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    GetFieldObjectList()->DrawAll(camera);
    GetPickupList()->DrawAll(camera);
    int order[4];
    DrawOrder(order);
    // The effects above the players and the parts above the HUD reuse this order, so the layers of
    // overlapping players agree.
    for (int i : order) manager->DrawPlayer(camera, i);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    for (int i : order) manager->DrawAboveEffects(camera, i);
    GetFieldObjectList()->DrawOverlayAll(camera);
    GetPickupList()->DrawShadows(camera);
    effects->DrawAll(camera);

    SpriteRenderer* renderer = GetSpriteRenderer();
    if (bannerFrames < 60 && stateSheet && stateSheet->texture && stateSheet->cells) {
        // Runs from 0 to 59: the scale grows from 1.0 to 6.9 and the alpha falls from 255 to 19,
        // so it does not drop below zero.
        const int f = bannerFrames;
        SpriteTransform t{};
        t.scaleX = t.scaleY = 1.0f + 0.1f * static_cast<float>(f);
        const SpriteCell& c = stateSheet->cells[1];
        // Fades out as it grows.
        const auto alpha = static_cast<D3DCOLOR>(255 - f * 4);
        const SpriteSource source{c.x, c.y, c.w, c.h, alpha << 24 | 0xFFFFFF, stateSheet->width, stateSheet->height};
        // Changed for the scaled picture alone and set back to 1 for the rest of the HUD.
        renderer->SetTextureFilter(device, 0, 2);
        renderer->DrawSprite(device, source, stateSheet->texture, 320.0f, 194.0f, kHudDepth, &t,
                             DRAW_CENTER_X | DRAW_CENTER_Y);
        renderer->SetTextureFilter(device, 0, 1);
        // Counts drawn frames, so the picture waits during a pause and is not cut short by skipped
        // draws.
        if (!pauseMenu->paused) ++bannerFrames;
    }
    DrawFrame();
    DrawCards();
    DrawScores(phaseFrames < kEndPlace);
    MotionState states[kPlayerCount];
    for (int i = 0; i < kPlayerCount; ++i) manager->GetState(&states[i], i);
    // Places 1 to 4 map to cells 10 down to 7. Before frame 60 the survivor has no place yet, so
    // the signs wait until then.
    if (phaseFrames >= kEndPlace)
        for (int i = 0; i < kPlayerCount; ++i)
            if (states[i].place >= 1 && states[i].place <= 4)
                DrawGauge(11 - states[i].place, 0, 0, kPanelStep * i + 38.0f, 378.0f, kHudDepth);
    DrawBoosts();
    DrawHitPoints();
    // The plates lie 41 apart in the sheet: place 4 uses offset 0 and place 1 offset 123. From
    // frame 60 on the survivor counts as out too and gets one.
    for (int i = 0; i < kPlayerCount; ++i)
        if (!states[i].inPlay && states[i].place >= 1 && states[i].place <= 4)
            DrawGauge(kCellOutPlate, 0, 41.0f * (4 - states[i].place), kPanelStep * i + 60.0f, 417.0f, kHudDepth);
    if (pauseMenu->paused) pauseMenu->Draw(false);
    if (phaseFrames < kEndPlace)
        for (int i : order) manager->DrawAboveHud(camera, i);
    DebugOverlay* overlay = GetDebugOverlay();
    if (overlay->showInfo) {
        char text[96];
        FrameTimer* timer = GetFrameTimer();
        std::snprintf(text, sizeof text, "FPS [%d/S]  SKIP [%d]", timer->fps, timer->skippedDraws);
        overlay->DrawText(text, 2, 2, 0xFFFFFF00);
        for (int i = 0; i < kPlayerCount; ++i) {
            const MotionState& s = states[i];
            const int x = 2 + 160 * i;
            std::snprintf(text, sizeof text, "HP : %d - %0.3f", hm::Trunc(std::floor(s.hitPoints)), s.hitPoints);
            overlay->DrawText(text, x, 410, 0xFFFFFF00);
            std::snprintf(text, sizeof text, "DAM : %d - %0.3f", hm::Trunc(std::floor(s.lastHitPointLoss)),
                          s.lastDamage);
            overlay->DrawText(text, x, 395, 0xFFFFFF00);
            int revive = -1;
            CharaBehaviour* behaviour = manager->GetBehaviour(i);
            // Shows the frames left until the player gets up, that is the full time less the
            // frames already down; -1 stands for a player who is not down.
            if (s.downFrames != -1 && behaviour)
                revive = behaviour->ReviveTime(manager->GetRecord(i)->profile.ratings[7], s, 0) - s.downFrames;
            std::snprintf(text, sizeof text, "REV : %d", revive);
            overlay->DrawText(text, x, 380, 0xFFFFFF00);
        }
        auto timerText = [&](const char* name, std::int32_t tick, std::int16_t delay, int x) {
            // The tick is tested first because the delay of an idle timer means nothing. With the
            // delay used up the text shows the odds: tick 11 gives 1 / 898.9, in line with the
            // roll of 10 in 8989.
            if (tick == 0)
                std::snprintf(text, sizeof text, "%s : NULL", name);
            else if (delay == 0)
                std::snprintf(text, sizeof text, "%s : 1 / %0.1f", name,
                              std::max(1.0, (9000.0 - static_cast<double>(tick)) * 0.1));
            else
                std::snprintf(text, sizeof text, "%s : %dF", name, delay);
            overlay->DrawText(text, x, 2, 0xFFFFFF00);
        };
        timerText("武器", dropTickA, dropDelayA, 530);
        timerText("武器２", dropTickB, dropDelayB, 410);
        // The boxes are still there because RunFight empties the attack list only after this draw.
        if (overlay->mode == 1) DrawAttackBoxes();
    }
    device->EndScene();
}
