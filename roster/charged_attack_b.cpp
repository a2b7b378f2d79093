// The charged B attack's frame.
#include "roster/charged_attack_b.h"

#include "chara/behaviour_steps.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "roster/move_protocol.h"

namespace {

constexpr int kChargedAction = 15;
constexpr int kFollowUpAction = 14;
constexpr int kChargeAnimation = 41;
constexpr int kSwingAnimation = 6;
constexpr int kSwingSound = 3;
constexpr int kSwingFrame = 5;
// The ground swing still runs on frame 13 and stands up on frame 14.
constexpr int kSwingEndsAfter = 13;
constexpr int kSlideFrames = 10;

using roster::BoxId;
using roster::BPoints;

// The plain swing's box: on the ground (sliding: the second row), in the
// air (after a dash jump: the second row).
constexpr roster::BoxRow kGroundSwing[2] = {
    // x        y          z          damage          kind reaction flags knock       spark sound id
    {15, 40, -48, -32, -18, 17, BPoints(0, 1.0f), 0, 0, 0, 1.0f, -3.0f, 0, -1, BoxId::None},
    {15, 40, -48, -32, -18, 17, BPoints(0, 1.2f), 0, 0, 0, 1.0f, -3.0f, 0, -1, BoxId::None},
};
constexpr roster::BoxRow kAirSwing[2] = {
    {5, 40, -48, -32, -18, 17, BPoints(0, 1.5f), 0, 0, 0, 1.0f, -3.0f, 0, -1, BoxId::None},
    {5, 40, -48, -32, -18, 17, BPoints(0, 1.7f), 0, 0, 0, 1.0f, -3.0f, 0, -1, BoxId::None},
};

}  // namespace

// GroundAttackB and its helpers test state.airborne throughout, so one set of code serves the
// attack begun on the ground or in the air.
void KakutouChargedB::AirAttackB(PlayerRecord* record, int a) { AirAttackAsGround(record, a); }

// Called at the very end of Begin, when the scratch words are set, so an override may change them.
void KakutouChargedB::BeginCharge(PlayerRecord*, MotionState&) {}
bool KakutouChargedB::MayFollowUp(const PlayerRecord*) const { return true; }
// Called each frame after the jump or slide motion is worked out and before walls are checked, so
// what an override adds is still stopped by them.
void KakutouChargedB::AddChargeMotion(const PlayerRecord*, MotionState&, D3DXVECTOR3&) {}
bool KakutouChargedB::CrashesOnGround(const MotionState&) const { return true; }
// Reached only on frames that run to their end, after the state is written back; a crash, landing
// or hand-over skips it.
void KakutouChargedB::EndChargeFrame(PlayerRecord*, const MotionState&) {}
const roster::BoxRow& KakutouChargedB::GroundSwingBox(bool sliding) const { return kGroundSwing[sliding ? 1 : 0]; }
// An override answering false leaves the attack id word without a new id.
bool KakutouChargedB::TakesMoveId() const { return true; }

bool KakutouChargedB::HoldsB(const PlayerRecord* record) { return charastep::Held(record, INPUT_B); }

// Matches by address and answers -1 for a record the manager does not hold, so the result needs a
// check before it is used as an index.
int KakutouChargedB::PlayerIndexOf(const PlayerRecord* record) {
    for (int i = 0; i < kPlayerCount; ++i)
        if (GetPlayerManager()->GetRecord(i) == record) return i;
    return -1;
}

void KakutouChargedB::RestartTimeline(MotionState& state) {
    state.actionFrames = 0;
    state.animTick = 0;
}

// Turns the charge into the plain swing. From frame 10 on the ground the slide is dropped, and
// PlainSwing then picks the weaker box; an earlier release keeps the speed and the stronger one.
// It reads actionFrames, so RestartTimeline must not run before it.
void KakutouChargedB::StartPlainSwing(MotionState& state) {
    if (!state.airborne && state.actionFrames >= kSlideFrames) {
        SetScratchFloat(kWordSpeedX, 0.0f);
        SetScratchFloat(kWordSpeed2, 0.0f);
    }
    scratch[kWordPhase] = 0;
    state.animId = kSwingAnimation;
}

void KakutouChargedB::Begin(PlayerRecord* record, MotionState& state) {
    if (state.airborne) {
        const int before = state.action;
        // Word 0 is a jump hold only in actions 6 and 7; after any other action it means something
        // else, so 0 is used. These three values are read before the new action overwrites them.
        const int hold = before == 6 || before == 7 ? scratch[0] : 0;
        const int airFrames = state.actionFrames + 1;
        roster::BeginKeepingSpeeds(*this, state);
        // In the air this word holds the frames already flown, so the jump's curve goes on
        // unbroken: interrupted at frame 12 it stores 13, and Move's first vertical step is given
        // 0 + 13.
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
    if (TakesMoveId()) scratch[kWordAttackId] = GetAttackList()->NextId();
    scratch[kWordLandEnds] = 0;
    scratch[kWordPhase] = 1;
    BeginCharge(record, state);
}

// False means the frame is finished: the fighter has crashed, fallen or landed, and the caller
// must not write its local state back. True leaves the motion in query, still to be applied.
bool KakutouChargedB::Move(PlayerRecord* record, MotionState& state, CollisionBody& query) {
    D3DXVECTOR3 motion{0.0f, 0.0f, 0.0f};
    if (state.airborne) {
        const float vy = VerticalStep(state.actionFrames + scratch[kWordSkid], ScratchFloat(kWordSpeed2),
                                      scratch[kWordJumpHold]);
        SetScratchFloat(kWordSpeed2, vy);
        // Once the level is above zero the slide no longer moves a grounded fighter; only
        // AddChargeMotion does.
        motion = {ScratchFloat(kWordSpeedX), vy, ScratchFloat(kWordSpeed3)};
    } else if (scratch[kWordLevel] == 0) {
        const roster::GroundSpeed slide = roster::SlideSpeed(*this, state);
        motion = {slide.vx, 0.0f, slide.vz};
    }
    AddChargeMotion(record, state, motion);
    if (!state.airborne)
        return roster::GroundResolve(*this, record, state, motion.x, motion.z, CrashesOnGround(state), query);

    // Only a charge already fired flies on past a wall.
    if (roster::AirWallRule(*this, record, state, query, motion.x, motion.y, motion.z) &&
        !(scratch[kWordLevel] > 0 && scratch[kWordPhase] == 1)) {
        // Written back first, because Fall is handed only the record.
        record->SetState(state);
        Fall(record, 9);
        return false;
    }
    if (GroundProbe(query, state)) {
        // A swing already made in the air ends on landing, and its motion is applied here since
        // the caller will not do it. Otherwise the same action goes on standing, with its speeds
        // cleared, so a swing after touchdown counts as unboosted.
        if (scratch[kWordLandEnds]) {
            ApplyMove(state, query);
            roster::LandAtEnd(*this, record, state);
            return false;
        }
        state.airborne = 0;
        for (int k = 0; k < 3; ++k) SetScratchFloat(kWordSpeedX + k, 0.0f);
    }
    return true;
}

// True means the fighter was handed over to standing. In the air there is no last frame: the swing
// lasts until Move finds the floor.
bool KakutouChargedB::PlainSwing(PlayerRecord* record, MotionState& state) {
    if (!state.airborne && state.actionFrames > kSwingEndsAfter) {
        roster::StandAtEnd(*this, record, state);
        return true;
    }
    if (state.actionFrames != kSwingFrame) return false;
    // On the ground a slide still under way gives the stronger box, in the air a dash jump does.
    const bool boosted = state.airborne ? scratch[kWordDashJump] != 0 : ScratchFloat(kWordSpeedX) != 0.0f;
    roster::PutBox(*this, record, state, state.airborne ? kAirSwing[boosted ? 1 : 0] : GroundSwingBox(boosted));
    charastep::Sound(kSwingSound);
    // Set only now, so a landing before frame 5 does not cancel the swing; it comes out as a
    // ground swing instead.
    if (state.airborne) scratch[kWordLandEnds] = 1;
    return false;
}

void KakutouChargedB::GroundAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // Decided before Begin, so a follow-up starts with none of the charge's words or flags
        // set.
        if (!state.airborne && MayFollowUp(record) && OpponentInReach(record, 0)) {
            GroundAttackBFollowUp(record, kFollowUpAction);
            return;
        }
        Begin(record, state);
    }
    if (state.actionFrames == 4) jumpBlocked = 1;
    CollisionBody query;
    if (!Move(record, state, query)) return;
    // The charge or swing acts at her place before the step (its box, shot
    // and marks), then the frame's motion is applied; a hand-over leaves
    // that motion unapplied.
    const bool handedOver = scratch[kWordPhase] == 1 ? ChargePhase(record, state) : PlainSwing(record, state);
    if (handedOver) return;
    ApplyMove(state, query);
    record->SetState(state);
    EndChargeFrame(record, state);
}
