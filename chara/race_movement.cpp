// How a race runner moves over a course section: walking, dashing, skidding,
// jumping, flying and falling, staying on sloped floors and stepping down
// from them, the slow, water and knock-back areas, and being thrown by a
// wall crash.
#include <algorithm>
#include <cmath>

#include "chara/behaviour_steps.h"
#include "chara/race_chara.h"
#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "match/player_manager.h"
#include "match/stage_set.h"

namespace {

// Runs a race runner's movement one frame at a time. An action method gets an action number to
// start that action, or -1 to continue it. It copies the record's MotionState, builds a move
// query, lets walls and floors change it, and commits through Finish. When one action hands over
// to another, the state is stored first, because the next method reads it afresh from the record,
// and the caller then returns. Scratch slots carry values between frames and actions; slots 10 to
// 12 hold the airborne velocity.
enum : int { kStand = 0, kDash = 3, kSkid = 4, kJump = 5, kAirborne = 6, kAirborneDash = 7, kLand = 8, kFall = 9 };
enum : int { kKnockedBack = 37, kRatingRun = 4, kRatingJump = 5 };
enum : int { kSoundJump = 13, kSoundStep = 17, kSoundWaterStep = 22, kSoundSplash = 23 };

constexpr float kProbeSide = 6.0f;
constexpr float kAreaSlow = 0.68f;
constexpr float kSpeedLimit = 64.0f;     // no runner moves faster than this in a frame
constexpr float kPositionLimit = 1.0e6f;  // the courses lie well inside

using charastep::Held;

// The flag lets a jump count as a dash jump even when the action before it is not one of the three
// listed.
bool CameFromDash(int before, bool dashFlag) { return before == kDash || before == 13 || before == 17 || dashFlag; }

// A speed that the stage queries can resolve: finite and within the limit.
float Bounded(float speed) { return charastep::Bounded(speed, kSpeedLimit); }

// The floor under the query's end point, the quad floors first: true with
// the vertical motion that puts the runner on it.
bool FloorUnder(CollisionBody& query, const MotionState& state) {
    StageSet* stage = GetStageSet();
    const float x = state.x + query.vx, z = state.z + query.vz;
    std::uint16_t slope = 0;
    CollisionBody probe;
    CharaBehaviour::MakeFloorProbe(probe, {x, state.y, z});
    probe.footOffset = 0;
    bool found = stage->HitQuadFloors(probe, &slope);
    if (found) {
        // The floor distance left in probe.vy, less one, puts the runner one unit above the floor.
        query.vy = probe.vy - 1.0f;
    } else {
        // Height grows downward, so this search starts ten units above the feet and finds floors
        // that have risen. The 11 taken off below is that ten plus the same one-unit gap: a
        // distance of 4 gives a motion of -7.
        CharaBehaviour::MakeFloorProbe(probe, {x, state.y - 10.0f, z});
        probe.footOffset = 0;
        probe.vy = 10.0f;
        slope = 0;
        found = stage->HitQuadFloors(probe, &slope);
        if (found) query.vy = probe.vy - 11.0f;
    }
    if (found) {
        if (slope == 4) query.vz *= 0.5f;
        return true;
    }
    // A runner whose centre has passed an edge still stands if there is floor 6 units to either
    // side. The probe spans ten above to ten below the feet; a distance of 13 gives 13 - 10.5 =
    // 2.5 down.
    for (float side : {kProbeSide, -kProbeSide}) {
        CharaBehaviour::MakeFloorProbe(probe, {x + side, state.y - 10.0f, z});
        probe.footOffset = 0;
        probe.vy = 20.0f;
        if (!stage->IsAirborne(probe)) {
            query.vy = probe.vy - 10.5f;
            return true;
        }
    }
    return false;
}

}  // namespace

void RaceChara::Finish(PlayerRecord* record, MotionState& state, const CollisionBody& query) {
    const float x = state.x, y = state.y, z = state.z;
    ApplyMove(state, query);
    // A position the stage could not have given is never kept.
    for (float v : {state.x, state.y, state.z})
        if (!std::isfinite(v) || std::fabs(v) > kPositionLimit) {
            // All three coordinates go back together, even if only one is bad; the rest of the new
            // state is still stored.
            state.x = x;
            state.y = y;
            state.z = z;
            break;
        }
    // FollowCarried is given only the record, so the new position has to be stored before it runs.
    record->SetState(state);
    FollowCarried(record);
}

// Tries the full motion, then the motion without depth, then plain floors to either side. A hit
// after the first try leaves vz at 0, so the runner lands without moving in depth; a complete miss
// restores it.
bool RaceChara::GroundProbe(CollisionBody& query, const MotionState&) {
    StageSet* stage = GetStageSet();
    if (stage->HitQuadFloors(query)) return true;
    const float depth = query.vz;
    query.vz = 0.0f;
    if (stage->HitQuadFloors(query)) return true;
    const float x = query.x;
    for (float side : {kProbeSide, -kProbeSide}) {
        query.x = x + side;
        const bool hit = stage->HitFloors(query);
        // The side shift is undone before returning, so a hit there does not move the runner
        // sideways.
        query.x = x;
        if (hit) return true;
    }
    query.vz = depth;
    return false;
}

// True means that Fall has already started and stored a newer state, so the caller must return
// without writing its own copy. On false for a grounded runner, FloorUnder has set the query's
// vertical motion.
bool RaceChara::StepCheck(PlayerRecord* record, CollisionBody& query, MotionState& state) {
    if (state.airborne) return false;
    if (FloorUnder(query, state)) return false;
    BeginAction(state);
    // Fall reads its starting velocity from these slots, so they are filled after BeginAction and
    // before the call.
    SetScratchFloat(10, query.vx);
    SetScratchFloat(11, 0.0f);
    SetScratchFloat(12, query.vz);
    record->SetState(state);
    Fall(record, kFall);
    return true;
}

bool RaceChara::AirStep(PlayerRecord* record, MotionState& state, CollisionBody& query) {
    if (GroundProbe(query, state)) {
        // The move is committed first, so Land starts from the touchdown position.
        Finish(record, state, query);
        Land(record, kLand, 0);
        return true;
    }
    SplashCheck(record, state, query);
    Finish(record, state, query);
    return false;
}

void RaceChara::SplashCheck(PlayerRecord* record, const MotionState& state, CollisionBody& query) {
    // One splash each time the feet come to a water's surface: the mark
    // stays while the surface is within 32 above them.
    std::int16_t reach = 32;
    if (!ProbeType10(record, query, state, &reach)) {
        splashPlayed = 0;
    } else if (!splashPlayed) {
        GetSoundEffectBank()->PlayEffect(kSoundSplash, 0);
        splashPlayed = 1;
    }
}

void RaceChara::Walk(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // The partner is carried across BeginAction by hand, as in the other action starts here,
        // so it does not depend on what BeginAction resets.
        const std::int16_t partner = state.partner;
        BeginAction(state);
        state.partner = partner;
        state.action = a;
    }
    state.animId = IsBusy(record, state) ? 24 : 1;
    if (!Held(record, INPUT_UP | INPUT_DOWN | INPUT_LEFT | INPUT_RIGHT)) {
        record->SetState(state);
        Stand(record, kStand);
        return;
    }
    float vx = 0.0f, vz = 0.0f;
    // With opposite keys held the later test wins, so down beats up and right beats left; in Dash,
    // up and down cancel out.
    if (Held(record, INPUT_UP)) vz = -2.0f;
    if (Held(record, INPUT_DOWN)) vz = 2.0f;
    if (Held(record, INPUT_LEFT)) {
        vx = -2.0f;
        SetFacing(state, false);
    }
    if (Held(record, INPUT_RIGHT)) {
        vx = 2.0f;
        SetFacing(state, true);
    }
    // A diagonal walk moves 1.5 on each axis, about 2.12 in all, close to the straight speed of 2.
    if (vx != 0.0f && vz != 0.0f) {
        vx *= 0.75f;
        vz *= 0.75f;
    }
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {vx, 0.0f, vz});
    query.footOffset = 0;
    // Walls come before the floor check, so the floor is looked for where the runner will really
    // end up.
    GetStageSet()->HitWalls(query);
    if (StepCheck(record, query, state)) return;
    Finish(record, state, query);
}

void RaceChara::Dash(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    const bool first = a != -1;
    if (first) {
        // Only a dash from standing turns to the held side; from another action the runner keeps
        // its facing.
        if (state.action == kStand) {
            if (Held(record, INPUT_LEFT)) SetFacing(state, false);
            if (Held(record, INPUT_RIGHT)) SetFacing(state, true);
        }
        const std::int16_t partner = state.partner;
        BeginAction(state);
        state.partner = partner;
        state.action = a;
        state.animId = IsBusy(record, state) ? 25 : 2;
        record->FreeDrawTransform();
        scratch[0] = 0;
    } else {
        TickCounters(state);
        ++scratch[0];
    }
    // The counter runs from 0 to 57, so a dash costs one hit point on its first frame and one more
    // every 58 frames.
    if (scratch[0] >= 58) scratch[0] = 0;
    if (scratch[0] == 0) state.hitPoints -= 1.0f;
    float vz = 0.0f;
    if (Held(record, INPUT_UP)) vz -= 1.0f;
    if (Held(record, INPUT_DOWN)) vz += 1.0f;
    // Holding the side opposite to the facing ends the dash in a skid; SetState first keeps any
    // hit point just spent.
    if (Held(record, state.facingRight ? INPUT_LEFT : INPUT_RIGHT)) {
        record->SetState(state);
        Skid(record, kSkid);
        return;
    }
    const float speed = RunSpeed(record, record->profile.ratings[kRatingRun], state, 0);
    float vx = state.facingRight ? speed : -speed;
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {vx, 0.0f, vz});
    query.footOffset = 0;
    int step = kSoundStep;
    // The probes see the full-speed query, which takes the slowed vx only afterwards. Both areas
    // together leave 0.68 * 0.68, about 0.46 of the speed.
    if (SpecialAreaProbe(record, query, state)) vx *= kAreaSlow;
    if (ProbeType10(record, query, state, nullptr)) {
        vx *= kAreaSlow;
        step = kSoundWaterStep;
    }
    if (ProbeType11(record, query, state)) {
        record->SetState(state);
        SetScratchFloat(10, 0.0f);  // thrown forward
        RunAction37(record, nullptr, kKnockedBack);
        return;
    }
    if (first) GetSoundEffectBank()->PlayEffect(step, 0);
    query.vx = vx;
    GetStageSet()->HitWalls(query);
    // An exact comparison is enough: query.vx was just set to vx, so any difference comes from
    // HitWalls.
    if (query.vx != vx) {
        // The runner first moves as far as the wall allows; RunAction37 then starts from that
        // stored position.
        Finish(record, state, query);
        SetScratchFloat(10, -vx);  // thrown back from the wall
        RunAction37(record, nullptr, kKnockedBack);
        return;
    }
    if (StepCheck(record, query, state)) return;
    Finish(record, state, query);
}

void RaceChara::Skid(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const std::int16_t partner = state.partner;
        BeginAction(state);
        state.partner = partner;
        state.action = a;
    }
    state.animId = IsBusy(record, state) ? 23 : 0;
    // The skid lasts until its frame count reaches ten, then hands over to Stand.
    if (state.actionFrames >= 10) {
        record->SetState(state);
        Stand(record, kStand);
        return;
    }
    float vz = 0.0f;
    if (Held(record, INPUT_UP)) vz = -0.25f;
    if (Held(record, INPUT_DOWN)) vz = 0.25f;
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {state.facingRight ? 1.0f : -1.0f, 0.0f, vz});
    query.footOffset = 0;
    GetStageSet()->HitWalls(query);
    // FloorUnder is asked directly, because StepCheck would turn a missing floor ahead into a
    // fall. Only when there is no floor at the present spot either does the runner drop.
    if (!state.airborne && !FloorUnder(query, state)) {
        CollisionBody still;
        MakeMoveQuery(still, {state.x, state.y, state.z}, {0.0f, 0.0f, 0.0f});
        still.footOffset = 0;
        if (StepCheck(record, still, state)) return;
        // The skid stands at the edge, its frames running on to their end.
        query = still;
    }
    Finish(record, state, query);
}

void RaceChara::Jump(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const int before = state.action;
        // Kept across BeginAction because the choice between the two airborne actions reads it on
        // a later frame.
        const std::uint8_t dashFlag = jumpFromDash;
        const std::int16_t partner = state.partner;
        BeginAction(state);
        jumpFromDash = dashFlag;
        state.partner = partner;
        state.action = a;
        state.animId = 3;
        scratch[0] = before;
        scratch[1] = Held(record, INPUT_LEFT) ? -1 : Held(record, INPUT_RIGHT) ? 1 : 0;
        // A dash jump goes the way the runner faces, whatever side is held.
        if (CameFromDash(before, dashFlag)) scratch[1] = state.facingRight ? 1 : -1;
        scratch[2] = Held(record, INPUT_UP) ? -1 : Held(record, INPUT_DOWN) ? 1 : 0;
    }
    // The directions were fixed on the first frame; these short ground frames only delay the
    // takeoff, and the runner can still drop off an edge during them.
    if (state.actionFrames >= 2) {
        record->SetState(state);
        GetSoundEffectBank()->PlayEffect(kSoundJump, 0);
        Airborne(record, CameFromDash(scratch[0], jumpFromDash) ? kAirborneDash : kAirborne);
        return;
    }
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {0.0f, 0.0f, 0.0f});
    query.footOffset = 0;
    if (StepCheck(record, query, state)) return;
    Finish(record, state, query);
}

void RaceChara::Airborne(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // Slots 1 and 2 arrive from Jump as directions and are reused below: slot 1 then marks a
        // jump with sideways motion, slot 2 the end of the steady rise. They must be read before
        // that.
        const float direction = static_cast<float>(scratch[1]);
        float vx = a == kAirborneDash ? RunSpeed(record, record->profile.ratings[kRatingRun], state, 0) * direction
                                      : direction * 2.7f;
        float vz = static_cast<float>(scratch[2]) * 0.75f;
        // A plain diagonal jump gets 2.7 * 0.942, about 2.54 sideways, and 0.75 * 0.785, about
        // 0.59 in depth.
        if (vx != 0.0f && vz != 0.0f) {
            vz *= 0.785f;
            vx *= 0.942f;
        }
        const std::int16_t partner = state.partner;
        BeginAction(state);
        state.partner = partner;
        state.action = a;
        state.animId = IsBusy(record, state) ? 26 : 4;
        state.airborne = 1;
        splashPlayed = 0;
        SetScratchFloat(10, vx);
        SetScratchFloat(11, -4.83f);
        SetScratchFloat(12, vz);
        scratch[1] = vx != 0.0f ? 1 : 0;
        scratch[2] = 0;
    }
    if (Held(record, INPUT_LEFT)) SetFacing(state, false);
    if (Held(record, INPUT_RIGHT)) SetFacing(state, true);
    const bool holding = Held(record, INPUT_C) || (Held(record, INPUT_A) && Held(record, INPUT_B));
    // While the jump input is held within the startup frames, the rise stays at 4.83 a frame, so a
    // longer hold jumps higher. Slot 2 latches on release, so pressing again does not resume the
    // rise.
    if (state.actionFrames > JumpStartup(record, record->profile.ratings[kRatingJump], state, 0) || scratch[2] ||
        !holding) {
        SetScratchFloat(11, VerticalStep(0, ScratchFloat(11), 0));
        scratch[2] = 1;
    }
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    SetScratchFloat(10, Bounded(AirControl(history, ScratchFloat(10), ScratchFloat(11), ScratchFloat(12), scratch[1])));
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z},
                  {ScratchFloat(10), Bounded(ScratchFloat(11)), Bounded(ScratchFloat(12))});
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    // The wall has already shortened this frame's move; the reversed speed counts from the next
    // one, 4 becoming -3. A jump begun without sideways motion does not rebound.
    if (query.vx != wanted && scratch[1]) SetScratchFloat(10, ScratchFloat(10) * -0.75f);
    AirStep(record, state, query);
}

void RaceChara::Fall(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // The caller's velocity is read before BeginAction and written back after it, so slots 10
        // to 12 must be filled before a fall starts.
        const float vx = ScratchFloat(10), vy = ScratchFloat(11);
        // Walking off an edge in depth at 2 a frame is cut to 0.785.
        const float vz = std::clamp(ScratchFloat(12), -0.785f, 0.785f);
        const bool wasAirborne = state.airborne != 0;
        const std::int16_t partner = state.partner;
        BeginAction(state);
        state.partner = partner;
        state.action = a;
        state.animId = IsBusy(record, state) ? 26 : 4;
        SetScratchFloat(10, vx);
        // A runner leaving the ground starts with a small upward speed; one already in the air
        // keeps its own.
        SetScratchFloat(11, wasAirborne ? vy : -2.0f);
        SetScratchFloat(12, vz);
        state.airborne = 1;
    }
    if (Held(record, INPUT_LEFT)) SetFacing(state, false);
    if (Held(record, INPUT_RIGHT)) SetFacing(state, true);
    // The bounded speed is stored back, so a long fall cannot build up more than the limit.
    SetScratchFloat(11, Bounded(VerticalStep(0, ScratchFloat(11), 0)));
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z},
                  {Bounded(ScratchFloat(10)), ScratchFloat(11), Bounded(ScratchFloat(12))});
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (query.vx != wanted) SetScratchFloat(10, ScratchFloat(10) * -0.75f);
    AirStep(record, state, query);
}

void RaceChara::RunAction37(PlayerRecord* record, PlayerRecord*, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // Only the sign of slot 10 matters here, compared with the facing; zero counts as forward
        // for either side.
        const float b = ScratchFloat(10);
        const std::int16_t partner = state.partner;
        BeginAction(state);
        state.partner = partner;
        state.action = a;
        const bool forward = (b >= 0.0f && state.facingRight) || (b <= 0.0f && !state.facingRight);
        const float d = forward ? 1.0f : -1.0f;
        state.animId = forward ? 18 : 17;
        state.airborne = 1;
        // DropItem works on the record, so the state is stored before it and read again after it;
        // otherwise the stale copy would overwrite its changes.
        record->SetState(state);
        DropItem(record);
        record->GetState(&state);
        // Gives 2.4 along the facing or against it. A left-facing runner thrown back from a wall
        // has d = -1, and 2.4 * -1 * -1 = 2.4 sends it right.
        SetScratchFloat(10, 2.4f * d * (state.facingRight ? 1.0f : -1.0f));
        SetScratchFloat(11, -3.6f);
        record->FreeDrawTransform();
    }
    SetScratchFloat(11, Bounded(VerticalStep(0, ScratchFloat(11), 0)));
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {Bounded(ScratchFloat(10)), ScratchFloat(11), 0.0f});
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (query.vx != wanted) {
        SetScratchFloat(10, ScratchFloat(10) * -0.75f);
        // The rebound reverses the travel while the facing stays, so the forward and backward
        // animations swap.
        state.animId = state.animId == 17 ? 18 : 17;
        if (record->drawTransform) record->drawTransform->angle = 0.0f;
        scratch[1] = scratch[1] ? 0 : 1;
    }
    if (GroundProbe(query, state)) {
        record->FreeDrawTransform();
        // The move is applied here so that the height can be rounded to a whole number, 120.7
        // becoming 120; Finish then gets an empty query so as not to apply the move twice.
        ApplyMove(state, query);
        state.y = std::floor(state.y);
        Finish(record, state, CollisionBody{});
        Land(record, kLand, 0);
        return;
    }
    Finish(record, state, query);
}
