// The charged B attack's frame.
#include "roster/charged_attack_b.h"

#include "chara/behaviour_steps.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"

namespace {

constexpr int kChargedAction = 15;
constexpr int kFollowUpAction = 14;
constexpr int kChargeAnimation = 41;
constexpr int kSwingAnimation = 6;
constexpr int kSwingSound = 3;
constexpr int kSwingFrame = 5;
constexpr int kSwingEndsAfter = 13;
constexpr int kSlideFrames = 10;

// The plain swing's box, ground and air, for a player facing right.
struct SwingRow {
    float x0, x1, y0, y1;
    float factor, boosted;  // boosted: sliding on the ground, after a dash jump in the air
};
constexpr SwingRow kGroundSwing = {15, 40, -48, -32, 1.0f, 1.2f};
constexpr SwingRow kAirSwing = {5, 40, -48, -32, 1.5f, 1.7f};

}  // namespace

void KakutouChargedB::AirAttackB(PlayerRecord* record, int a) { AirAttackAsGround(record, a); }

void KakutouChargedB::BeginCharge(PlayerRecord*, MotionState&) {}
bool KakutouChargedB::MayFollowUp(const PlayerRecord*) const { return true; }
void KakutouChargedB::AddChargeMotion(const PlayerRecord*, MotionState&, D3DXVECTOR3&) {}
bool KakutouChargedB::CrashesOnGround(const MotionState&) const { return true; }
void KakutouChargedB::EndChargeFrame(PlayerRecord*, const MotionState&) {}

bool KakutouChargedB::HoldsB(const PlayerRecord* record) { return charastep::Held(record, INPUT_B); }

int KakutouChargedB::PlayerIndexOf(const PlayerRecord* record) {
    for (int i = 0; i < kPlayerCount; ++i)
        if (GetPlayerManager()->GetRecord(i) == record) return i;
    return -1;
}

AttackBox* KakutouChargedB::NewBox(const PlayerRecord* record, const MotionState& state, float x0, float x1,
                                   float y0, float y1, float z0, float z1) {
    auto* box = new AttackBox;
    box->owner = record->profile.playerIndex;
    box->facingRight = state.facingRight;
    box->x0 = state.facingRight ? state.x + x0 : state.x - x1;
    box->x1 = state.facingRight ? state.x + x1 : state.x - x0;
    box->y0 = state.y + y0;
    box->y1 = state.y + y1;
    box->z0 = state.z + z0;
    box->z1 = state.z + z1;
    return box;
}

void KakutouChargedB::RestartTimeline(MotionState& state) {
    state.actionFrames = 0;
    state.animTick = 0;
}

void KakutouChargedB::StartPlainSwing(MotionState& state) {
    if (!state.airborne && state.actionFrames >= kSlideFrames) {
        SetScratchFloat(kWordSpeedX, 0.0f);
        SetScratchFloat(kWordSpeed2, 0.0f);
    }
    scratch[kWordPhase] = 0;
    state.animId = kSwingAnimation;
}

void KakutouChargedB::SlideWallCrash(PlayerRecord* record, MotionState& state, const CollisionBody& query) {
    WallCrash(record, state, true, true, false);
    state.pendingPoints = static_cast<std::int16_t>(state.pendingPoints - 5);
    ApplyMove(state, query);
    record->SetState(state);
    CrashLaunch(record, state);
}

void KakutouChargedB::Begin(PlayerRecord* record, MotionState& state) {
    if (state.airborne) {
        const int before = state.action;
        const float v[3] = {ScratchFloat(10), ScratchFloat(11), ScratchFloat(12)};
        const int hold = before == 6 || before == 7 ? scratch[0] : 0;
        const int airFrames = state.actionFrames + 1;
        BeginAction(state);
        for (int k = 0; k < 3; ++k) SetScratchFloat(kWordSpeedX + k, v[k]);
        scratch[kWordSkid] = airFrames;
        scratch[kWordJumpHold] = hold;
        scratch[kWordDashJump] = before == 7 ? 1 : 0;
        state.action = kChargedAction;
        state.animId = kChargeAnimation;
        state.vulnerable = 1;
        jumpBlocked = 1;
    } else {
        StartSlidingAction(record, state, kChargedAction, kChargeAnimation);
        if (ScratchFloat(kWordSpeedX) != 0.0f) jumpFromDash = 1;
    }
    scratch[kWordLevel] = 0;
    scratch[kWordAttackId] = GetAttackList()->NextId();
    scratch[kWordLandEnds] = 0;
    scratch[kWordPhase] = 1;
    BeginCharge(record, state);
}

bool KakutouChargedB::Move(PlayerRecord* record, MotionState& state) {
    D3DXVECTOR3 motion(0.0f, 0.0f, 0.0f);
    if (state.airborne) {
        const float vy = VerticalStep(state.actionFrames + scratch[kWordSkid], ScratchFloat(kWordSpeed2),
                                      scratch[kWordJumpHold]);
        SetScratchFloat(kWordSpeed2, vy);
        motion = {ScratchFloat(kWordSpeedX), vy, ScratchFloat(kWordSpeed3)};
    } else if (state.actionFrames < kSlideFrames - scratch[kWordSkid] && scratch[kWordLevel] == 0) {
        motion = {ScratchFloat(kWordSpeedX), 0.0f, ScratchFloat(kWordSpeed2)};
    }
    AddChargeMotion(record, state, motion);
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {Sane(motion.x), Sane(motion.y), Sane(motion.z)});
    query.footOffset = 0;
    query.tall = state.airborne ? 1 : 0;
    const float wanted = query.vx;
    const bool shortened = GetStageSet()->HitWalls(query) && query.vx != wanted;
    if (state.airborne) {
        if (shortened) {
            SetScratchFloat(kWordSpeedX, ScratchFloat(kWordSpeedX) * -0.75f);
            WallCrash(record, state, true, true, true);
            // Only a charge already fired flies on past the wall.
            if (!(scratch[kWordLevel] > 0 && scratch[kWordPhase] == 1)) {
                record->SetState(state);
                Fall(record, 9);
                return false;
            }
        }
        if (GroundProbe(query, state)) {
            if (scratch[kWordLandEnds]) {
                ApplyMove(state, query);
                record->SetState(state);
                Land(record, 8, 0);
                return false;
            }
            state.airborne = 0;
            for (int k = 0; k < 3; ++k) SetScratchFloat(kWordSpeedX + k, 0.0f);
        }
    } else {
        if (shortened && CrashesOnGround(state)) {
            SlideWallCrash(record, state, query);
            return false;
        }
        if (StepCheck(record, query, state)) return false;
    }
    ApplyMove(state, query);
    return true;
}

bool KakutouChargedB::PlainSwing(PlayerRecord* record, MotionState& state) {
    if (!state.airborne && state.actionFrames > kSwingEndsAfter) {
        record->SetState(state);
        Stand(record, 0);
        return true;
    }
    if (state.actionFrames != kSwingFrame) return false;
    const SwingRow& row = state.airborne ? kAirSwing : kGroundSwing;
    const bool boosted = state.airborne ? scratch[kWordDashJump] != 0 : ScratchFloat(kWordSpeedX) != 0.0f;
    const int rating = record->profile.ratings[0];
    AttackBox* box = NewBox(record, state, row.x0, row.x1, row.y0, row.y1, -18.0f, 17.0f);
    box->damage = AttackPointsB(rating, state, 0, 0) * (boosted ? row.boosted : row.factor);
    box->vulnerableBonus = static_cast<float>(7 - rating);
    box->knockX = 1.0f;
    box->knockY = -3.0f;
    box->sparkKind = 0;
    GetAttackList()->Add(box);
    charastep::Sound(kSwingSound);
    if (state.airborne) scratch[kWordLandEnds] = 1;
    return false;
}

void KakutouChargedB::GroundAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        if (!state.airborne && MayFollowUp(record) && OpponentInReach(record, 0)) {
            GroundAttackBFollowUp(record, kFollowUpAction);
            return;
        }
        Begin(record, state);
    }
    if (state.actionFrames == 4) jumpBlocked = 1;
    if (!Move(record, state)) return;
    const bool handedOver = scratch[kWordPhase] == 1 ? ChargePhase(record, state) : PlainSwing(record, state);
    if (handedOver) return;
    record->SetState(state);
    EndChargeFrame(record, state);
}
