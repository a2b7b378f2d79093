// The root's slots: the do-nothing defaults, the floor probes and its own
// three handlers (standing, landing, getting up).
#include "chara/chara_behaviour.h"

#include <cstring>

#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_sheet.h"
#include "match/player_manager.h"
#include "match/stage_set.h"

namespace {

constexpr int kActionStand = 0;
constexpr int kActionFall = 9;
constexpr int kSoundStep = 18;
// Floors and areas are tested this far to either side of the body's middle, so a player with one
// side still over a floor does not fall.
constexpr float kProbeSide = 6.0f;

// The probe of an area test at x + 6, then x - 6, after the query's motion.
template <class Test>
bool AreaBelow(const CollisionBody& query, const MotionState& state, Test test) {
    // Tests the place the motion leads to, in x and depth only; the height is the present one. The
    // first side that hits settles it.
    if (state.airborne) return false;
    for (float side : {kProbeSide, -kProbeSide}) {
        CollisionBody probe;
        CharaBehaviour::MakeFloorProbe(probe, {state.x + query.vx + side, state.y, state.z + query.vz});
        probe.footOffset = 0;
        if (test(probe)) return true;
    }
    return false;
}

}  // namespace

bool CharaBehaviour::NoFloorBelow(float x, float y, float z) {
    StageSet* stage = GetStageSet();
    for (float side : {kProbeSide, -kProbeSide}) {
        // Each side gets a fresh probe, so nothing the stage leaves in the first one affects the
        // second.
        CollisionBody probe;
        MakeFloorProbe(probe, {x + side, y, z});
        probe.footOffset = 0;
        // One side with a floor is enough to stand on.
        if (!stage->IsAirborne(probe)) return false;
    }
    return true;
}

CharaBehaviour::~CharaBehaviour() {
    // The count goes to 0 together with the sheets, so the two always agree.
    extraSheets.reset();
    extraSheetCount = 0;
}

int CharaBehaviour::ChooseAction(PlayerRecord*) { return -1; }
void CharaBehaviour::RunAction(PlayerRecord*, PlayerRecord*, int, int) {}
void CharaBehaviour::EndFrame(PlayerRecord*, PlayerRecord*) {}
void CharaBehaviour::ReceiveHit(PlayerRecord*, PlayerRecord*, AttackBox*, const std::int32_t*) {}
void CharaBehaviour::LateUpdate(PlayerRecord*) {}
bool CharaBehaviour::PreDraw(PlayerRecord*, const Camera&) { return false; }
bool CharaBehaviour::PostDraw(PlayerRecord*, const Camera&) { return false; }
bool CharaBehaviour::DrawOverEffects(PlayerRecord*, const Camera&) { return false; }
bool CharaBehaviour::DrawShadow(PlayerRecord*, const Camera&) { return false; }
void CharaBehaviour::DrawOverHud(PlayerRecord*, const Camera&, int) {}
void CharaBehaviour::NotifyKnockDown(int, int) {}
std::int16_t CharaBehaviour::ReviveTime(int, const MotionState&, int) { return 0; }
void CharaBehaviour::BeginAction(MotionState&) {}
// An action whose handler is left at these defaults changes nothing in the record.
void CharaBehaviour::Walk(PlayerRecord*, int) {}
void CharaBehaviour::Dash(PlayerRecord*, int) {}
void CharaBehaviour::Skid(PlayerRecord*, int) {}
void CharaBehaviour::Jump(PlayerRecord*, int) {}
void CharaBehaviour::Airborne(PlayerRecord*, int) {}
void CharaBehaviour::Fall(PlayerRecord*, int) {}
void CharaBehaviour::AirborneAlt(PlayerRecord*, int) {}
void CharaBehaviour::GroundAttackB(PlayerRecord*, int) {}
void CharaBehaviour::GroundAttackA(PlayerRecord*, int) {}
void CharaBehaviour::AirAttackB(PlayerRecord*, int) {}
void CharaBehaviour::AirAttackA(PlayerRecord*, int) {}
void CharaBehaviour::AirAttackAFollowUp(PlayerRecord*, int) {}
void CharaBehaviour::ItemAttackB(PlayerRecord*, int) {}
void CharaBehaviour::AirItemAttackB(PlayerRecord*, int) {}
void CharaBehaviour::HeavyItemAttackB(PlayerRecord*, int) {}
void CharaBehaviour::AirHeavyItemAttackB(PlayerRecord*, int) {}
void CharaBehaviour::ItemAttackA(PlayerRecord*, int) {}
void CharaBehaviour::AirItemAttackA(PlayerRecord*, int) {}
void CharaBehaviour::HeavyItemAttackA(PlayerRecord*, int) {}
void CharaBehaviour::AirHeavyItemAttackA(PlayerRecord*, int) {}
void CharaBehaviour::Flinch(PlayerRecord*, PlayerRecord*, int, AttackBox*) {}
void CharaBehaviour::Stagger(PlayerRecord*, PlayerRecord*, int, AttackBox*) {}
void CharaBehaviour::Launched(PlayerRecord*, PlayerRecord*, int, AttackBox*) {}
void CharaBehaviour::Down(PlayerRecord*, int) {}
void CharaBehaviour::ReactionKind5(PlayerRecord*, PlayerRecord*, int, AttackBox*) {}
void CharaBehaviour::Stunned(PlayerRecord*, PlayerRecord*, int, AttackBox*) {}
void CharaBehaviour::RunAction37(PlayerRecord*, PlayerRecord*, int) {}
void CharaBehaviour::PickUp(PlayerRecord*, int) {}
void CharaBehaviour::PickUpHeavy(PlayerRecord*, int) {}
void CharaBehaviour::RunInactive(PlayerRecord*, PlayerRecord*) {}
float CharaBehaviour::RunSpeed(PlayerRecord*, int, const MotionState&, int) { return 0.0f; }
std::int16_t CharaBehaviour::JumpStartup(PlayerRecord*, int, const MotionState&, int) { return 0; }
float CharaBehaviour::VerticalStep(int, float, int) { return 0.0f; }
float CharaBehaviour::AirControl(const std::int16_t*, float, float, float, int) { return 0.0f; }
void CharaBehaviour::TickCounters(MotionState&) {}
void CharaBehaviour::RunAction62(PlayerRecord*, int) {}
void CharaBehaviour::RunAction63(PlayerRecord*, int) {}
void CharaBehaviour::RunAction64(PlayerRecord*, int) {}

void CharaBehaviour::AfterAction(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    if (state.stunTimer > 0) {
        --state.stunTimer;
        // The gathered stun damage is dropped on the very frame the timer runs out. A timer that
        // is already 0 does not touch it.
        if (state.stunTimer == 0) state.stunDamage = 0;
    }
    record->SetState(state);
}

float CharaBehaviour::ScratchFloat(int word) const {
    float value;
    // The bits are copied because reading an integer through a float pointer is undefined in C++.
    // A word must be read back as the kind it was written as; Land keeps an integer in word 0,
    // GetUp floats in 10 and 11.
    std::memcpy(&value, &scratch[word], sizeof value);
    return value;
}

void CharaBehaviour::SetScratchFloat(int word, float value) { std::memcpy(&scratch[word], &value, sizeof value); }

// --- Moving against the stage ----------------------------------------------

void CharaBehaviour::ApplyMove(MotionState& state, const CollisionBody& query) {
    // Call this after the stage's tests, which cut the motion in the query down to what the body
    // can do.
    state.x += query.vx;
    state.y += query.vy;
    state.z += query.vz;
}

void CharaBehaviour::MakeMoveQuery(CollisionBody& query, const D3DXVECTOR3& position, const D3DXVECTOR3& motion) {
    query.x = position.x;
    query.y = position.y;
    query.z = position.z;
    query.vx = motion.x;
    query.vy = motion.y;
    query.vz = motion.z;
    query.halfWidth = 10.0f;
    query.height = 72.0f;
    query.tall = 0;
}

void CharaBehaviour::MakeFloorProbe(CollisionBody& query, const D3DXVECTOR3& position) {
    query.x = position.x;
    query.y = position.y;
    query.z = position.z;
    query.vx = 0.0f;
    // Positive y points down, so this reaches 1000 below the start. The foot offset is not set
    // here; callers that need it at 0 set it themselves.
    query.vy = 1000.0f;
    query.vz = 0.0f;
}

bool CharaBehaviour::GroundProbe(CollisionBody& query, const MotionState&) {
    StageSet* stage = GetStageSet();
    const float startX = query.x;
    // Shifts the caller's own query rather than a copy, so that the motion the floors leave in it
    // reaches the caller. x must go back to startX, or the body would jump sideways by 6 when the
    // motion is applied.
    query.x = startX + kProbeSide;
    bool hit = stage->HitFloors(query);
    if (!hit) {
        query.x = startX - kProbeSide;
        hit = stage->HitFloors(query);
    }
    query.x = startX;
    return hit;
}

bool CharaBehaviour::StepCheck(PlayerRecord* record, CollisionBody& query, MotionState& state) {
    if (state.airborne) return false;
    if (!NoFloorBelow(state.x + query.vx, state.y, state.z + query.vz)) return false;
    // BeginAction resets the per-action state, so the speeds go into the scratch words only after
    // it. The fall keeps the x and depth speed of the step and starts with no vertical speed.
    BeginAction(state);
    SetScratchFloat(10, query.vx);
    SetScratchFloat(11, 0.0f);
    SetScratchFloat(12, query.vz);
    // Fall works on the record, not on this copy. After a true answer the caller's `state` is out
    // of date and must be dropped.
    Fall(record, kActionFall);
    return true;
}

bool CharaBehaviour::SpecialAreaProbe(PlayerRecord*, CollisionBody& query, const MotionState& state) {
    return AreaBelow(query, state, [](CollisionBody& probe) { return GetStageSet()->HitSlowAreas(probe); });
}

bool CharaBehaviour::ProbeType11(PlayerRecord*, CollisionBody& query, const MotionState& state) {
    return AreaBelow(query, state, [](CollisionBody& probe) { return GetStageSet()->HitKnockbackAreas(probe); });
}

bool CharaBehaviour::ProbeType10(PlayerRecord*, CollisionBody& query, const MotionState& state, std::int16_t* depth) {
    CollisionBody probe;
    // The probe starts 32 above the player's position, so the default reach of 64 ends 32 below
    // it. The distance handed back is also measured from that higher start. Unlike the area
    // probes, this one looks only under the middle and also works in the air.
    MakeFloorProbe(probe, {state.x + query.vx, state.y - 32.0f, state.z + query.vz});
    probe.footOffset = 0;
    probe.vy = depth ? static_cast<float>(*depth) : 64.0f;
    if (!GetStageSet()->HitWater(probe)) return false;
    // Written on a hit only; after a miss the caller's depth is unchanged.
    if (depth) *depth = hm::TruncTo<std::int16_t>(probe.vy);
    return true;
}

// --- The root's handlers ----------------------------------------------------

void CharaBehaviour::Stand(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const std::int16_t partner = state.partner;  // a carried player stays carried
        BeginAction(state);
        state.partner = partner;
        state.action = a;
        // Sequence 23 is the standing pose for a player with a heavy object or another player in
        // its hands.
        state.animId = IsBusy(record, state) ? 23 : 0;
        state.airborne = 0;
        record->FreeDrawTransform();
    }
    // The record must be up to date before FollowCarried, which gets no other view of the new
    // state.
    record->SetState(state);
    FollowCarried(record);
}

void CharaBehaviour::Land(PlayerRecord* record, int a, int extra) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // Kept across BeginAction, which may clear it, so that landing does not lose a carried
        // player.
        const std::int16_t partner = state.partner;
        BeginAction(state);
        state.partner = partner;
        state.action = a;
        state.animId = 5;
        // `extra` counts only in the call that starts the landing; later frames read it from this
        // word. It is set after BeginAction so that a reset cannot wipe it.
        scratch[0] = extra;
        state.airborne = 0;
        GetSoundEffectBank()->PlayEffect(kSoundStep, 0);
    }
    // With an extra of 4 the landing lasts through frame 11 and hands over at frame 12.
    if (state.actionFrames < scratch[0] + 8) {
        record->SetState(state);
        FollowCarried(record);
        return;
    }
    const std::int16_t newest = record->inputMasks[0];
    // The player may turn only as the landing ends. With both sides held, right wins because it is
    // tested last.
    if (newest & INPUT_LEFT) SetFacing(state, false);
    if (newest & INPUT_RIGHT) SetFacing(state, true);
    // Stand copies the state out of the record again, so the new facing must be stored first.
    record->SetState(state);
    Stand(record, kActionStand);
}

void CharaBehaviour::GetUp(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAction(state);
        state.action = a;
        state.hitStatus = 1;
        state.specialFlag = 0;
        state.reviveSet = 0;
        // The direction held on the first frame fixes the roll for the whole get-up; later input
        // does not steer it. With nothing held the player gets up in place. Between opposite
        // directions, down and right win.
        float xSpeed = 0.0f, depthSpeed = 0.0f;
        const std::int16_t newest = record->inputMasks[0];
        if (newest & INPUT_UP) depthSpeed = -3.0f;
        if (newest & INPUT_DOWN) depthSpeed = 3.0f;
        if (newest & INPUT_LEFT) xSpeed = -6.0f;
        if (newest & INPUT_RIGHT) xSpeed = 6.0f;
        SetScratchFloat(10, xSpeed);
        SetScratchFloat(11, depthSpeed);
        record->FreeDrawTransform();
    }
    // Checked before the move, so the frame that hands over to standing does not roll any further.
    if (state.actionFrames >= 10) {
        record->SetState(state);  // this frame's counters (poison, cooldown) stand
        Stand(record, kActionStand);
        return;
    }
    if (state.actionFrames == 2) state.animId = 21;

    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {ScratchFloat(10), 0.0f, ScratchFloat(11)});
    query.footOffset = 0;
    // The walls come first, so the floor check below probes where the body will really end up.
    GetStageSet()->HitWalls(query);
    // On true the fall has already written the record, and storing this copy would undo it.
    if (StepCheckInPlace(record, query, state)) return;
    ApplyMove(state, query);
    record->SetState(state);
    FollowCarried(record);
}

bool CharaBehaviour::StepCheckInPlace(PlayerRecord* record, CollisionBody& query, MotionState& state) {
    // Both copies are taken before StepCheck because it changes the state and the scratch words
    // before it is known whether the fall stands. It also uses words 10 to 12 in another layout:
    // GetUp's depth speed in word 11 would come back as 0.
    const MotionState before = state;
    const ActionWords words = SaveActionWords();
    if (!StepCheck(record, query, state)) return false;
    // The body had no floor even where it stood, so the fall is real and stays.
    if (NoFloorBelow(before.x, before.y, before.z)) return true;
    // Here only the step led over the edge. Fall may already have written the record, so the
    // caller must store this restored copy, as GetUp does after ApplyMove. With the motion at 0
    // the body waits at the ledge while its action goes on.
    state = before;
    RestoreActionWords(words);
    query.vx = query.vy = query.vz = 0.0f;
    return false;
}

CharaBehaviour::ActionWords CharaBehaviour::SaveActionWords() const {
    ActionWords words{};
    std::memcpy(words.scratch, scratch, sizeof words.scratch);
    // The order of the flags must match RestoreActionWords, which reads them back by position. A
    // new per-action flag has to be added in both places and to the array's size. burstCounter is
    // not part of the copy, so a change to it outlives a fall that is taken back.
    const std::uint8_t flags[6] = {jumpFromDash, jumpAfterStartup, jumpBlocked, mayAttack, specialFollowUps,
                                   pickUpBlocked};
    std::memcpy(words.flags, flags, sizeof words.flags);
    return words;
}

void CharaBehaviour::RestoreActionWords(const ActionWords& words) {
    std::memcpy(scratch, words.scratch, sizeof scratch);
    jumpFromDash = words.flags[0];
    jumpAfterStartup = words.flags[1];
    jumpBlocked = words.flags[2];
    mayAttack = words.flags[3];
    specialFollowUps = words.flags[4];
    pickUpBlocked = words.flags[5];
}
