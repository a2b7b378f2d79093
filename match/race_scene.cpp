// The race scene's states: the load, the start, the race of a section, the
// change to the next section, its intro, and the results.
#include "match/race_scene.h"

#include <algorithm>

#include "chara/chara_open.h"
#include "chara/race_cpu_data.h"
#include "chara/race_chara.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/pack_file.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/stream_sound.h"
#include "match/attack_list.h"
#include "match/debug_overlay.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/core/win32.h"

namespace {

constexpr const char* kSoundPack = "data\\Sound.vuk";
constexpr int kLastSection = 12;
// The section clock counts frames: RunRace takes one off per unpaused frame, and the first goal
// can cut what is left down to kClockAfterGoal.
constexpr std::int16_t kClock = 3600;
constexpr std::int16_t kClockAfterGoal = 600;
constexpr std::int16_t kScroll = 24800;
constexpr float kStartLine = 128.0f;
// A stream that will not start is given up after this many tries, so a
// broken sound device never holds the race.
constexpr int kMusicTries = 50;
constexpr int kDashActions[] = {3, 7, 24, 25, 26, 27};  // a dash or a dash attack

enum : int { kSoundGun = 11, kSoundWall = 16, kSoundOut = 20, kSoundGoal = 21, kSoundThunder = 24 };

// Both tables are indexed by place counted from 0, while MotionState's place counts from 1 and
// keeps 0 for a runner not yet placed.
constexpr std::int16_t kPoints[4] = {20, 10, 6, 1};
constexpr std::int16_t kLastPoints[4] = {100, 50, 30, 10};

// Points of a place counted from 0; nothing past the fourth.
std::int16_t PointsFor(int section, int place) {
    if (place < 0 || place >= kPlayerCount) return 0;
    return section == kLastSection ? kLastPoints[place] : kPoints[place];
}

void ReadStates(MotionState* states) {
    // The filled array is a working set: the states change it and hand each altered entry back
    // with SetState, or the change is lost.
    for (int i = 0; i < kPlayerCount; ++i) GetPlayerManager()->GetState(&states[i], i);
}

// A stream of the sound pack, looping from the given point; null when the
// pack has no such entry (the pack reader has said so).
std::unique_ptr<StreamSoundData> OpenMusic(const char* name, double loopStart) {
    DWORD offset = 0;
    const DWORD size = PackFile().Find(kSoundPack, name, offset);
    if (size == 0) return nullptr;
    auto stream = std::make_unique<StreamSoundData>();
    if (!stream->Open(kSoundPack, 1, size, offset)) return nullptr;
    stream->SetLoopStart(loopStart);
    return stream;
}

// Players i = 0..3 by increasing key, equal keys never exchanged.
template <class Key>
void ExchangeSort(int order[4], Key key) {
    // Two equal keys are not swapped with each other, but a swap with a third can still reverse
    // them. Keys 5, 5, 1, 9 for players 0 to 3 give the order 2, 1, 0, 3.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (key(order[i]) > key(order[j])) std::swap(order[i], order[j]);
}

}  // namespace

RaceScene::RaceScene() {
    // Nothing is loaded here; the first call of Run does it.
    subState = kLoad;
    sectionTimer = kClock;
}

RaceScene::~RaceScene() {
    // No effect outlives the sheets it draws from: the thunder here, the
    // runners' own sheets that the next match replaces.
    GetEffectManager()->Clear();
    thunderSheet.reset();
    partsSheet.reset();
    if (mapObjectSheet) mapObjectSheet->Release();
    mapObjectSheet.reset();
}

// One call runs one step of the current state. 0 keeps the scene going, and is also what comes
// back when no frame is due or a state has just changed. Other values leave it: 2 from Escape or
// the pause menu, -1 from a failed present, and 5, 10 or 11 from the results.
int RaceScene::Run() {
    switch (subState) {
    case kLoad: return Load();
    case kStart: return RunStart();
    case kRace: return RunRace();
    case kNextSection: return RunNextSection();
    case kSectionIntro: return RunSectionIntro();
    case kResults: return RunResults();
    default: return 0;
    }
}

// --- The load -----------------------------------------------------------------

int RaceScene::Load() {
    GetAttackList();
    GetFieldObjectList()->Load();
    GetGameInfo();
    PlayerManager* manager = GetPlayerManager();
    manager->SetupMatch();

    GameInfo* info = GetGameInfo();
    cardSheets = std::make_unique<SpriteSheet[]>(kPlayerCount);
    for (int i = 0; i < kPlayerCount; ++i) {
        CharaProfile profile;
        manager->GetProfile(&profile, i);
        // A negative roster index marks a place with no character, whose card sheet stays empty.
        if (profile.rosterIndex >= 0) CharaOpen().GetTex(profile.rosterIndex, i, &cardSheets[i], info->ruleFlags[1] != 0);
    }

    StageSet* stages = GetStageSet();
    if (stages->Create(1)) stages->LoadRace(section);
    RaceCPUDataSet* courses = GetRaceCPUDataSet();
    if (courses->Create(1)) courses->Load(section);
    EffectManager* effects = GetEffectManager();
    effects->Clear();
    if (effects->AllocSheets(1)) effects->LoadEffectSheet();

    static constexpr SpriteCell kFlame[4] = {{0, 0, 8, 408}, {632, 0, 8, 408}, {0, 408, 640, 72}, {8, 0, 624, 24}};
    static constexpr SpriteCell kGauge[19] = {
        {0, 0, 98, 16},     {0, 401, 27, 17},   {1, 357, 98, 9},     {0, 50, 9, 10},      {99, 48, 18, 13},
        {431, 314, 84, 42}, {0, 311, 58, 29},   {258, 120, 98, 36},  {356, 120, 70, 36},  {496, 120, 70, 36},
        {428, 120, 68, 36}, {101, 34, 5, 7},    {515, 168, 114, 42}, {515, 332, 114, 42}, {515, 373, 114, 42},
        {480, 301, 35, 14}, {504, 170, 11, 14}, {493, 170, 11, 14},  {115, 404, 128, 46},
    };
    static constexpr SpriteCell kChip[1] = {{0, 56, 28, 56}};
    static constexpr SpriteCell kState[2] = {{4, 0, 72, 58}, {80, 16, 144, 112}};
    static constexpr SpriteCell kParts[7] = {{192, 0, 64, 480}, {256, 0, 64, 480}, {0, 80, 64, 48},
                                             {102, 160, 90, 26}, {66, 34, 124, 124}, {1, 199, 71, 16},
                                             {320, 0, 128, 128}};
    static constexpr SpriteCell kThunder[7] = {{0, 0, 124, 480},   {124, 0, 124, 480}, {248, 0, 124, 480},
                                               {372, 0, 124, 480}, {496, 0, 108, 86},  {496, 86, 108, 86},
                                               {496, 172, 108, 86}};
    hudSheets = std::make_unique<SpriteSheet[]>(kHudSheets);
    LoadSheet(hudSheets[0], "flame.bmp", 0xFFFF00FF, kFlame, 4);
    LoadSheet(hudSheets[1], "gauge.bmp", 0, kGauge, 19);
    chipSheet = std::make_unique<SpriteSheet>();
    LoadSheet(*chipSheet, "charachip.bmp", 0xFFFF00FF, kChip, 1);
    stateSheet = std::make_unique<SpriteSheet>();
    LoadSheet(*stateSheet, "stateparts.bmp", 0, kState, 2);
    partsSheet = std::make_unique<EffectSheet>();
    partsSheet->sheet = std::make_unique<SpriteSheet>();
    LoadSheet(*partsSheet->sheet, "raceparts.bmp", 0, kParts, 7);
    thunderSheet = std::make_unique<EffectSheet>();
    thunderSheet->sheet = std::make_unique<SpriteSheet>();
    LoadSheet(*thunderSheet->sheet, "thunder.bmp", 0, kThunder, 7);
    static constexpr std::int16_t kBolt[9] = {0, 1, 2, 3, 1, 2, 3, 0, 3};
    EffectFrame* frames = thunderSheet->AllocAnimations(1)->Alloc(9);
    for (int k = 0; k < 9; ++k) frames[k] = {kBolt[k], 3};

    pauseMenu = std::make_unique<PauseMenu>();
    pauseMenu->Load();
    camera = {0, 0};
    GetAttackList()->Clear();

    Sleep(50);
    // Either stream may come back null, so the uses of both are guarded and the race runs without
    // music.
    bgm = OpenMusic("race00.wav", 9116);
    Sleep(50);
    stream = OpenMusic("fanfare.wav", 29669).release();

    SoundEffectBank* bank = GetSoundEffectBank();
    bank->LoadEffects();
    GetPickupList()->Load();
    GetPickupList()->Clear();
    GetFieldObjectList()->Clear();
    SupplyDrops();

    // A setting of 10 gives 0, 7 gives -900 and 0 gives -3000; the effects below use the same
    // scale.
    const LONG music = info->option.bgmVolume * 300 - 3000;
    if (bgm) bgm->SetVolume(music);
    if (stream) stream->SetVolume(music);
    bank->SetVolumeAll(info->option.seVolume * 300 - 3000);

    // Reset last, after the slow loading and the two sleeps, so that the first frame is not timed
    // from before them.
    GetFrameTimer()->Reset();
    subState = kStart;
    sectionTimer = kClock;
    return 0;
}

void RaceScene::SupplyDrops() {
    // Each item already carried takes one away from the supply: with one runner carrying, three
    // items are dropped.
    int n = kPlayerCount - GetPlayerManager()->CountCarried();
    int remembered[3] = {-1, -1, -1};
    // Every section has twelve points, so at most four draws are kept out.
    while (n > 0) {
        const int k = hm::rand() % kDropPoints;
        // The -1 of an empty slot can never equal a draw, so only points already used are refused.
        // Three slots are enough, because a fourth item is the last and need not be remembered.
        if (std::find(std::begin(remembered), std::end(remembered), k) != std::end(remembered)) continue;
        D3DXVECTOR3 point;
        // A point the section cannot give is drawn again without lowering n, so the loop ends only
        // if enough points are usable.
        if (!GetDropPoint(&point, k)) continue;
        DropItem(point);
        for (int& slot : remembered)
            if (slot == -1) {
                slot = k;
                break;
            }
        --n;
    }
}

void RaceScene::DropItem(const D3DXVECTOR3& point) {
    // Kind 6 survives one draw in three.
    int kind = hm::rand() % 7;
    // A rejected 6 is drawn afresh from all seven kinds and may come up again. With even draws,
    // kind 6 ends up at about 1 in 19 and each of the others at about 3 in 19.
    while (kind == 6) {
        const int keep = hm::rand() % 3;
        if (keep == 0) break;
        kind = hm::rand() % 7;
    }
    FieldObjectList* list = GetFieldObjectList();
    FieldObject* item = list->CreateItem(kind);
    // SupplyDrops still counts this drop as made, so a failed creation means one item fewer, not
    // an endless retry.
    if (!item) return;
    item->x = point.x;
    // y grows downward, so kind 4 starts 16 units above the point.
    item->y = kind == 4 ? point.y - 16.0f : point.y;
    item->z = point.z;
    item->inFlight = 0;
    item->airborne = 0;
    item->pickable = 1;
    item->launchPending = 1;
    list->Add(item);
}

// --- One frame ------------------------------------------------------------------

bool RaceScene::BeginFrame(int& result, bool debugKeys) {
    result = 0;
    // With no frame due, the caller returns the 0 set above and has changed nothing: input is not
    // polled and no count moves.
    if (!GetFrameTimer()->WaitFrame()) return false;
    InputDevices* input = GetInputDevices();
    input->Poll();
    // Zeroed first, so that keys the device does not fill in read as released.
    BYTE keys[256] = {};
    input->GetKeyboardState(keys);
    // DirectInput sets the high bit of a key's byte while it is held.
    if (keys[DIK_ESCAPE] & 0x80) {
        result = 2;
        return false;
    }
    if (debugKeys) GetDebugOverlay()->HandleKeys();
    return true;
}

// Runs one step of the world. The attacks listed by the time of the hit test include a bolt's box
// added by Strike earlier in the same frame; DrawAndPresent then empties the list, so the two
// calls belong together.
void RaceScene::UpdateWorld(bool poll, bool view) {
    PlayerManager* manager = GetPlayerManager();
    // SetView is given the address of this local copy, so the view must be taken back before the
    // function returns. It is set only around the input update.
    const Camera seen = camera;
    RaceChara::SetView(view ? &seen : nullptr);
    manager->UpdateInput(poll, view ? 1 : 0);
    RaceChara::SetView(nullptr);
    FieldObjectList* objects = GetFieldObjectList();
    objects->UpdateAll();
    objects->BounceOffAttacks();
    manager->EndFrameAll();
    manager->HitTest();
    manager->LateUpdateAll();
    objects->CheckOwnAttacks();
    // A race has no supply countdown to cut.
    GetPickupList()->UpdateAll(nullptr, kPlayerCount);
    GetEffectManager()->UpdateAll();
}

int RaceScene::DrawAndPresent(bool hidden) {
    // On a skipped frame the world has already moved; only the drawing is saved. The attacks must
    // be deleted here too, or they would be tested again in the next frame. The camera waits for
    // the next drawn frame.
    if (!GetFrameTimer()->ShouldDraw()) {
        GetAttackList()->DeleteAll();
        return 0;
    }
    MotionState states[kPlayerCount];
    ReadStates(states);
    if (!pauseMenu->paused) UpdateCamera(states);
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    PlayerManager* manager = GetPlayerManager();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    if (SUCCEEDED(device->BeginScene())) {
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        DrawScenery();
        DrawCourseObjects(0);
        DrawClock();
        // A negative actionFrames marks a runner who has not yet entered the section. With hidden
        // set, neither the runner nor its shadow and upper effects are drawn; EnterSection sets
        // those negative counts.
        auto shown = [&](int i) { return !hidden || states[i].actionFrames >= 0; };
        // Depth writing is off for shadows and flat layers, so that they do not hide what is drawn
        // after them, and on again for the solid objects.
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        for (int i = 0; i < kPlayerCount; ++i)
            if (shown(i)) manager->DrawShadow(camera, i);
        GetFieldObjectList()->DrawShadowAll(camera);
        GetEffectManager()->DrawLayer2(camera);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        GetFieldObjectList()->DrawAll(camera);
        GetPickupList()->DrawAll(camera);
        int order[4] = {0, 1, 2, 3};
        // Smaller z is drawn first, so runners with a larger z cover them. The pass for the
        // effects above the runners reuses this order.
        ExchangeSort(order, [&](int i) { return states[i].z; });
        for (int i : order)
            if (shown(i)) manager->DrawPlayer(camera, i);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        for (int i : order)
            if (shown(i)) manager->DrawAboveEffects(camera, i);
        GetPickupList()->DrawShadows(camera);
        GetFieldObjectList()->DrawOverlayAll(camera);
        // During the race the effects go over the runners' overlays, in the other states under
        // them.
        if (subState != kRace) GetEffectManager()->DrawAll(camera);
        DrawRunnerOverlays(states);
        if (subState == kRace) GetEffectManager()->DrawAll(camera);
        if (subState != kSectionIntro) DrawGoalLine();
        DrawCourseObjects(1);
        DrawFrame();
        if (subState == kStart) DrawStartBanner();
        DrawCards();
        DrawScores(true);
        DrawBoosts();
        DrawHitPoints(states);
        DrawPlaces(states);
        if (subState == kNextSection) DrawWipeOut();
        if (subState == kSectionIntro) DrawWipeIn();
        if (pauseMenu->paused) pauseMenu->Draw(false);
        if ((subState == kStart || subState == kRace) && GetDebugOverlay()->showInfo) DrawDebugLines(states);
        device->EndScene();
    }
    const int presented = Present();
    // Deleted after the world step and the drawing have both finished with the list, even when the
    // present failed.
    GetAttackList()->DeleteAll();
    return presented == -1 ? -1 : 0;
}

// --- The states -----------------------------------------------------------------

int RaceScene::RunStart() {
    int result;
    if (!BeginFrame(result, true)) return result;
    const int f = phaseFrames;
    PlayerManager* manager = GetPlayerManager();
    // The pause holds the count: the steps of a count run in its first frame
    // only, so that a pause opened there starts nothing again (the entry
    // walk, the stand, the music) and moves nobody.
    const bool firstAtCount = f != startStepsAt_;
    // Remembered before any step runs. While the pause holds phaseFrames at 140, the next frame
    // sees the same count and firstAtCount is false.
    startStepsAt_ = f;
    // With 100 ms between tries, a stream that refuses every one of the 50 holds the scene for
    // about five seconds, then the start goes on without music.
    if (f == 175 && bgm && firstAtCount)
        for (int i = 0; i < kMusicTries && !bgm->Play(1, 0); ++i) Sleep(100);
    // The change uses up this frame without an update or a draw; the race's first step comes with
    // the next call.
    if (f > 180) {
        GetSoundEffectBank()->PlayEffect(kSoundGun, 0);
        subState = kRace;
        return 0;
    }
    if (f == 110 && firstAtCount)
        for (int i = 0; i < kPlayerCount; ++i) manager->RunActionOf(63, i);
    if (f == 140 && firstAtCount)
        for (int i = 0; i < kPlayerCount; ++i) manager->RunActionOf(0, i);
    // From count 141 to the gun, nobody may pass the start line. A runner at x 140 is set back to
    // 128; one who got there by a dash also receives -15 points and is put into action 64.
    if (f > 140 && firstAtCount) {
        for (int i = 0; i < kPlayerCount; ++i) {
            MotionState s;
            manager->GetState(&s, i);
            if (s.x <= kStartLine) continue;
            s.x = kStartLine;
            // Stored before the dash test, because a runner who merely walked over the line must
            // be held back as well.
            manager->SetState(s, i);
            if (std::find(std::begin(kDashActions), std::end(kDashActions), s.action) ==
                std::end(kDashActions))
                continue;
            s.pendingPoints = -15;
            manager->SetState(s, i);
            manager->RunActionOf(64, i);
            GetSoundEffectBank()->PlayEffect(kSoundWall, 0);
        }
    }
    if (UpdatePauseMenu()) return 2;
    if (!pauseMenu->paused) {
        // The world runs from the first count, but polling of input begins only at 110, together
        // with the entry action.
        UpdateWorld(f >= 110, true);
        CountUp(phaseFrames);
        --scrollCountdown;
    } else {
        manager->FeedPadInput();
    }
    return DrawAndPresent(true);
}

int RaceScene::RunRace() {
    int result;
    if (!BeginFrame(result, true)) return result;
    if (UpdatePauseMenu()) return 2;
    PlayerManager* manager = GetPlayerManager();
    MotionState states[kPlayerCount];
    ReadStates(states);
    int finishers = 0, gone = 0;
    for (const MotionState& s : states) {
        // Both counts are taken before any runner is handled, so they describe the start of this
        // frame. Two runners reaching the goal together get the same place and points: with nobody
        // home before them, both are first with 20.
        if (s.finished) ++finishers;
        if (s.leftField || !s.inPlay) ++gone;
    }
    const int runners = kPlayerCount - gone;
    bool handled = false;
    for (int i = 0; i < kPlayerCount; ++i) {
        MotionState& s = states[i];
        if (CheckGoal(s)) {
            // The runners already home are the index: with one finished, the next takes entry 1,
            // 10 points or 50 in the last section, and place 2.
            const std::int16_t points = PointsFor(section, finishers);
            s.matchPoints = static_cast<std::int16_t>(s.matchPoints + points);
            s.pointsShown = points;
            s.place = static_cast<std::int16_t>(finishers + 1);
            manager->SetState(s, i);
            // The first goal leaves the others at most 600 frames: 3000 drops to 600, while 240
            // stays 240.
            sectionTimer = std::min(sectionTimer, kClockAfterGoal);
            GetSoundEffectBank()->PlayEffect(kSoundGoal, 0);
            handled = true;
        } else if ((s.leftField || !s.inPlay) && s.place == 0) {
            // Only the last section pays those who went out, and only if they were in play. The
            // first to go leaves three runners, so takes entry 3, 10 points; the next leaves two
            // and takes entry 2, 30 points.
            if (section == kLastSection && s.inPlay) {
                const std::int16_t points = PointsFor(section, runners);
                s.matchPoints = static_cast<std::int16_t>(s.matchPoints + points);
                s.pointsShown = points;
            }
            // The runner itself is counted in gone, so runners is at most 3. The first out gets
            // place 4, the next place 3, and two out in the same frame share place 3. A nonzero
            // place keeps this branch from running again.
            s.place = static_cast<std::int16_t>(std::min(runners + 1, kPlayerCount));
            manager->SetState(s, i);
            GetSoundEffectBank()->PlayEffect(kSoundOut, 0);
            handled = true;
        } else if (sectionTimer <= 0 && s.place == 0 &&
                   (s.struckByLightning || (!pauseMenu->paused && !RaceChara::IsKnockedOut(s)))) {
            // The bolt's blow lands in the world's update, which the pause
            // holds: a runner still to be struck is struck once it closes.
            // A runner knocked out is out, not on the course: it is not
            // struck, and goes out with the place of one who went out.
            if (!s.struckByLightning) {
                // The flag makes the bolt fall once. The branch is still entered in later frames
                // while the runner has no place, which keeps handled true and lets the wait for
                // -60 below be checked.
                Strike(s);
                s.struckByLightning = 1;
            }
            manager->SetState(s, i);
            handled = true;
        }
    }
    if (handled) {
        bool over = true;
        // The section goes on while one runner in play has neither finished nor left the field.
        // This is looked at only in frames where something was handled.
        for (const MotionState& s : states)
            if (s.inPlay && !s.finished && !s.leftField) over = false;
        // The clock runs on below zero, which gives the bolts about 60 frames to play out before
        // the section is closed by force.
        if (!over && sectionTimer < -60) {
            over = true;
            int order[4] = {0, 1, 2, 3};
            // Struck runners are placed by how far they got, from the last place up. Two of them
            // at x 5000 and 9000 get places 4 and 3. No goal points are given here.
            ExchangeSort(order, [&](int i) { return states[i].x; });
            std::int16_t place = kPlayerCount;
            for (int i : order) {
                if (!states[i].struckByLightning) continue;
                states[i].place = place--;
                manager->SetState(states[i], i);
            }
        }
        if (over) {
            subState = section == kLastSection ? kResults : kNextSection;
            // The next state counts its frames from 0. This frame still finishes below, and is
            // already drawn as the new state.
            phaseFrames = 0;
        }
    }
    if (!pauseMenu->paused) {
        UpdateWorld(true, true);
        --sectionTimer;
        --scrollCountdown;
    } else {
        manager->FeedPadInput();
    }
    return DrawAndPresent(true);
}

// Sends one bolt at a runner: finds the floor beneath, then adds the visible effect and a separate
// attack box. It changes only the caller's copy of the state, which the caller must store.
void RaceScene::Strike(MotionState& s) {
    StageSet* stages = GetStageSet();
    CollisionBody body;
    // A probe starts one unit above the runner's y and falls 1000, and each floor it meets cuts vy
    // to the distance left.
    body.x = s.x;
    body.y = s.y - 1.0f;
    body.z = s.z;
    body.vy = 1000.0f;
    // One body meets the quad floors and then the box floors, so a box floor
    // above a ramp shortens the fall the ramp already cut.
    const bool quadFloor = stages->HitQuadFloors(body);
    // Kept as a statement of its own: inside the || below, the box floors would be skipped
    // whenever a quad floor was hit.
    const bool boxFloor = !stages->IsAirborne(body);
    // With y at 300 and the fall cut to 101, the floor is at 299 + 101 = 400. With no floor below,
    // the runner's own y serves.
    const float floorY = quadFloor || boxFloor ? body.y + body.vy : s.y;
    auto* bolt = new SpriteEffect();
    // A borrowed pointer: the effect must be gone before thunderSheet is freed, which is why the
    // destructor clears the effects first.
    bolt->ownSheets = thunderSheet.get();
    bolt->sheetIndex = 0;
    bolt->animIndex = 0;
    bolt->flip = 0;
    bolt->drawFlags = DRAW_CENTER_X | DRAW_BOTTOM;
    bolt->life = 28;
    bolt->fadeStart = 20;
    bolt->soundIndex = kSoundThunder;
    bolt->soundFrame = 4;
    bolt->colour = 0xFFFFFFFF;
    bolt->x = s.x;
    bolt->y = floorY + 24.0f;
    bolt->z = s.z + 8.0f;
    GetEffectManager()->Add(bolt);
    auto* box = new AttackBox();
    // No player index, so the blow belongs to none of the runners.
    box->owner = -1;
    box->kind = 8;
    box->damage = 30.0f;
    box->vulnerableBonus = 5.0f;
    box->guardClass = 2;
    box->knockDown = 1;
    box->noBonus = 1;
    box->wrapper = 1;
    box->facingRight = 0;
    box->knockX = 2.1f;
    box->knockY = -6.0f;
    // The box is 120 wide and 64 deep around the runner, and reaches from 1000 above the floor to
    // 50 below it. It is set by position alone and does not name its target.
    box->x0 = s.x - 60.0f;
    box->x1 = s.x + 60.0f;
    box->y0 = floorY - 1000.0f;
    box->y1 = floorY + 50.0f;
    box->z0 = s.z - 32.0f;
    box->z1 = s.z + 32.0f;
    GetAttackList()->Add(box);
    // Added to what is already pending, unlike the false start, which sets its amount outright.
    s.pendingPoints = static_cast<std::int16_t>(s.pendingPoints - 10);
}

int RaceScene::RunNextSection() {
    int result;
    if (!BeginFrame(result, false)) return result;
    // Counts 0 to 24 play the wipe out with the world still moving; at 25 the new section is set
    // up in a frame that draws nothing.
    if (phaseFrames <= 24) {
        if (UpdatePauseMenu()) return 2;
        if (!pauseMenu->paused) {
            UpdateWorld(true, false);
            CountUp(phaseFrames);
            --scrollCountdown;
        } else {
            GetPlayerManager()->FeedPadInput();
        }
        return DrawAndPresent(false);
    }
    EnterSection();
    return 0;
}

// Replaces the section's data and moves the runners to its entry. The stage must be loaded before
// the drop points, the entry and the scenery offset are asked for, and section must be raised
// before all of them.
void RaceScene::EnterSection() {
    ++section;
    phaseFrames = 0;
    subState = kSectionIntro;
    StageSet* stages = GetStageSet();
    stages->Destroy();
    if (stages->Create(1)) stages->LoadRace(section);
    RaceCPUDataSet* courses = GetRaceCPUDataSet();
    courses->Destroy();
    if (courses->Create(1)) courses->Load(section);
    if (mapObjectSheet) mapObjectSheet->Release();
    mapObjectSheet.reset();
    LoadMapObjects();
    // The old section's items go before the new supply, which is counted from what the runners
    // still carry.
    GetFieldObjectList()->Clear();
    SupplyDrops();
    GetEffectManager()->Clear();
    PlayerManager* manager = GetPlayerManager();
    manager->ResetCPUs();
    D3DXVECTOR3 start;
    float a, b, c, d;
    GetSectionEntry(&start, &a, &b, &c, &d);
    for (int i = 0; i < kPlayerCount; ++i) {
        MotionState s;
        manager->GetState(&s, i);
        // Those out of play are parked 1000 units behind the entry.
        s.x = s.inPlay ? start.x : start.x - 1000.0f;
        s.y = start.y;
        // The old range may run either way, and std::clamp needs its lower bound first.
        const float z = std::clamp(s.z, std::min(a, b), std::max(a, b));
        // A range of no width maps everything to its start.
        s.z = (z - a != 0.0f && b - a != 0.0f) ? c + (z - a) / (b - a) * (d - c) : c;
        s.facingRight = 1;
        // Read before the place is cleared, since it decides the order of entry below.
        const int p = std::clamp<int>(s.place, 0, kPlayerCount);
        s.place = 0;
        s.repositionFlag = 1;
        s.finished = 0;
        s.leftField = 0;
        s.struckByLightning = 0;
        s.pointsShown = 0;
        manager->SetState(s, i);
        manager->RunActionOf(3, i);
        // Read again because starting the action may change the stored state, and writing the
        // older copy back would undo that.
        manager->GetState(&s, i);
        // Runners enter in the order of the last section, 25 counts apart: place 1 starts at -26,
        // place 2 at -51 and place 4 at -101. They stay undrawn until the count reaches 0.
        s.actionFrames = static_cast<std::int16_t>(-1 - 25 * p);
        manager->SetState(s, i);
    }
    camera.x = 0;
    camera.y = GetSceneryOffset(true);
    sectionTimer = kClock;
    scrollCountdown = kScroll;
    flickerCounter = section == 10 ? 150 : 0;
}

int RaceScene::RunSectionIntro() {
    // The switch to the race takes a frame of its own, and Escape counts in it.
    int result;
    if (!BeginFrame(result, false)) return result;
    if (phaseFrames > 24) {
        subState = kRace;
        phaseFrames = 0;
        bannerFrames = 0;
        return 0;
    }
    if (UpdatePauseMenu()) return 2;
    // Only the wipe advances; the world is not updated, so the runners' negative counts begin to
    // run with the race.
    if (!pauseMenu->paused)
        CountUp(phaseFrames);
    else
        GetPlayerManager()->FeedPadInput();
    return DrawAndPresent(true);
}

int RaceScene::RunResults() {
    int result;
    if (!BeginFrame(result, false)) return result;
    GameInfo* info = GetGameInfo();
    // A working copy: nothing changed in it lasts until it is assigned back to info->progress.
    GameProgress progress = info->progress;
    PlayerManager* manager = GetPlayerManager();
    const int f = phaseFrames;
    // A pause opened as the last section ended would hold the runners under
    // a menu the results never run: they begin by closing it.
    if (f == 0) {
        pauseMenu->paused = 0;
        pauseMenu->confirming = 0;
    }
    if (f == 60) {
        if (bgm) bgm->Stop();
        // Unlike at the start, there is no sleep between tries, so a failing stream costs little
        // time.
        for (int i = 0; stream && i < kMusicTries && !stream->Play(1, 0); ++i) {
        }
    }
    // Applied at exactly one count, so the rate is never multiplied in twice. The fraction is
    // dropped: 45 points at 1.5 become 67.
    if (f == 120 && progress.scoreRate != 1.0f) {
        for (int i = 0; i < kPlayerCount; ++i) {
            MotionState s;
            manager->GetState(&s, i);
            s.matchPoints = hm::TruncTo<std::int16_t>(static_cast<float>(s.matchPoints) * progress.scoreRate);
            manager->SetState(s, i);
        }
    }
    // Input is ignored before this count, so that a key still held from the race does not skip the
    // results. After it, a key of any of the four players will do.
    if (f >= 260) {
        InputMask any = 0;
        for (int i = 0; i < kPlayerCount; ++i) any |= GetPlayerInput(info->keys[i]);
        if (any) {
            ++progress.matchesPlayed;
            for (int i = 0; i < kPlayerCount; ++i) {
                MotionState s;
                manager->GetState(&s, i);
                TeamRecord team = manager->teams[i];
                // activeMember indexes the five members, so a value outside 0 to 4 is brought to
                // the nearest end.
                const int member = std::clamp<int>(team.activeMember, 0, 4);
                progress.teamPoints[i] = static_cast<std::int16_t>(progress.teamPoints[i] + s.matchPoints);
                team.memberPoints[member] = static_cast<std::int16_t>(team.memberPoints[member] + s.matchPoints);
                // Whole points only, and never below zero: 37.8 is kept as 37. Stored before the
                // recovery below, which then works on the value this match left.
                team.members[member].hitPoints = hm::TruncTo<std::int16_t>(std::max(s.hitPoints, 0.0f));
                for (int k = 0; k < 5; ++k) RecoverMember(team, k);
                KeepCarried(*manager->GetRecord(i), team.members[member]);
                // The team was edited as a copy, so the points, recovery and carried item count
                // only from here.
                manager->teams[i] = team;
            }
            // Stored before the returns below, so that 5 and 11 also leave with this match
            // counted.
            info->progress = progress;
            const int event = std::clamp<int>(progress.eventIndex, 0, 2);
            // 5 means the event has matches left. Once its number is reached, event 1 leaves with
            // 11; another event moves to the next index, restarts its match count and leaves with
            // 10.
            if (progress.matchesPlayed != info->eventMatches[event]) return 5;
            if (progress.eventIndex == 1) return 11;
            ++progress.eventIndex;
            progress.matchesPlayed = 0;
            info->progress = progress;
            // Set only on this way out, so the fanfare is handed on only with result 10.
            handOnStream = true;
            return 10;
        }
        // Holds the count near 500 while nobody presses anything, well past all the steps above.
        if (f > 500) phaseFrames = 500;
    }
    CountUp(phaseFrames);
    // The runners move until count 160; after that the screen stands still and only the pads are
    // fed.
    if (phaseFrames < 160 && !pauseMenu->paused)
        UpdateWorld(true, false);
    else
        manager->FeedPadInput();
    return DrawAndPresent(false);
}
