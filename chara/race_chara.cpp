// The race runner's dispatch, its per-frame upkeep, its level tables and
// the race-only actions (the walk-in, the false start, the run after the
// goal, leaving the field, the knock-out).
#include "chara/race_chara.h"

#include <algorithm>
#include <cmath>

#include "chara/behaviour_steps.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/player_manager.h"
#include "match/stage_set.h"

namespace {

// Action ids as they stand in MotionState::action. The switch in RunAction uses bare numbers for
// the rest, and kFirstUnknown must stay one past the highest id it dispatches.
enum : int {
    kStand = 0, kWalk = 1, kDash = 3, kSkid = 4, kJump = 5, kAirborne = 6, kAirborneDash = 7, kLand = 8,
    kFall = 9, kLaunched = 31, kDown = 33, kKnockedBack = 37, kGetUp = 38, kKnockedOut = 61, kGoalRun = 62,
    kEntryWalk = 63, kFalseStart = 64, kLeaveField = 65, kFirstUnknown = 66,
};

constexpr int kLeaveAfter = 300;
constexpr float kViewLeftMargin = 52.0f, kViewBottom = 472.0f;
constexpr int kSoundBoost = 15;
// UpdateTint plays the boost sound when flashTimer equals exactly this count, so a flash started
// at a lower count runs silently and joins the curve part of the way through.
constexpr int kFlashFrames = 60;
// In radians: one degree a frame, up to 120 degrees either way.
constexpr float kTiltStep = 0.017453277f, kTiltLimit = 2.0943933f;

// Shared by all runners and not owned here. A camera set through SetView must stay alive until it
// is replaced or set to null.
const Camera* g_view = nullptr;

// The level tables run from index -1.
constexpr float kRunSpeedBase[9] = {6.0f, 5.5f, 5.2f, 4.9f, 4.6f, 4.4f, 4.2f, 3.6f, 3.0f};

}  // namespace

RaceChara::RaceChara() { mayAttack = 1; }

void RaceChara::SetView(const Camera* view) { g_view = view; }

// --- Choosing and running -----------------------------------------------------

int RaceChara::ChooseAction(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    const int requested = record->inputActions[0];
    int a = -1;
    switch (state.action) {
    case kStand: case kWalk: case 2: case kDash: case kSkid:
        a = CheckJump(state, history, 0);
        if (a == -1) a = CheckButtonA(record, state, history);
        if (a == -1) a = CheckButtonB(record, state, history);
        // Only a standing or walking runner can start a dash. A skid has to end first, though a
        // jump or an attack may still break it off.
        if (a == -1 && (state.action == kStand || state.action == kWalk)) a = CheckDash(state, history, requested);
        if (a == -1 && state.action == kStand) a = CheckWalk(state, history);
        return a;
    // In the air only the two attack buttons are looked at.
    case kAirborne: case kAirborneDash: case kFall: case 10:
        a = CheckButtonA(record, state, history);
        return a != -1 ? a : CheckButtonB(record, state, history);
    // Every other action runs until its own handler ends it or a caller forces another one; input
    // cannot break it off.
    default: return -1;
    }
}

// Runs one frame of one action. `run` selects the handler and `argument` tells it what to do: -1
// continues the current action, an id begins that action afresh. Handlers load the state from the
// record and write it back themselves, so the local copy here is stale once one has run.
void RaceChara::RunAction(PlayerRecord* record, PlayerRecord* players, int action, int context) {
    MotionState state;
    record->GetState(&state);
    if (!state.inPlay) {
        RunInactive(record, players);
        return;
    }
    // A negative actionFrames is a pause that counts up to 0. During it no handler and no upkeep
    // runs, and the `action` passed in is dropped, not kept for later.
    if (state.actionFrames < 0) {  // hit-stop, or held back at a new section
        ++state.actionFrames;
        record->SetState(state);
        return;
    }
    int run = action == -1 ? state.action : action;
    int argument = action;
    // The cheap tests come first on purpose: CatchUpTimer also advances its counter, so it must
    // not be called for a runner who has left, is past the goal or is knocked out. A context of 0
    // passes a null view, which leaves the counter as it was.
    if (state.action != kLeaveField && state.action != kGoalRun && !IsKnockedOut(state) &&
        CatchUpTimer(record, context ? g_view : nullptr) == kLeaveField) {
        run = argument = kLeaveField;
    }
    // Tested after the leave check, so when both hold the goal run wins. A runner who crosses the
    // goal in the air first comes down and finishes the landing. The test on kGoalRun keeps the
    // action from beginning again on each frame.
    if (state.finished && !state.airborne && state.action != kGoalRun && state.action != kLand &&
        !IsKnockedOut(state))
        run = argument = kGoalRun;
    // An id without a handler does nothing here, but the upkeep below still runs for it.
    if (run < kFirstUnknown) {
        switch (run) {
        case kStand: Stand(record, argument); break;
        case kWalk: Walk(record, argument); break;
        case kDash: Dash(record, argument); break;
        case kSkid: Skid(record, argument); break;
        case kJump: Jump(record, argument); break;
        case kAirborne: case kAirborneDash: Airborne(record, argument); break;
        case kLand: Land(record, argument, 0); break;
        case kFall: Fall(record, argument); break;
        case 12: case 13: case 15: GroundAttackB(record, argument); break;
        case 16: case 17: case 20: GroundAttackA(record, argument); break;
        case 21: AirAttackB(record, argument); break;
        case 22: AirAttackA(record, argument); break;
        case 23: AirAttackAFollowUp(record, argument); break;
        case 24: DashLeapB(record, argument); break;
        case 25: DashLeapA(record, argument); break;
        case 26: DashItemB(record, argument); break;
        case 27: DashItemA(record, argument); break;
        case 28: Flinch(record, players, argument, nullptr); break;
        case 29: Stagger(record, players, argument, nullptr); break;
        case 31: Launched(record, players, argument, nullptr); break;
        case 33: case 34: Down(record, argument); break;
        case kKnockedBack: RunAction37(record, players, argument); break;
        case kGetUp: GetUp(record, argument); break;
        case 43: PickUp(record, argument); break;
        case 45: ItemAttackB(record, argument); break;
        case 46: AirItemAttackB(record, argument); break;
        case 47: HeavyItemAttackB(record, argument); break;
        case 48: AirHeavyItemAttackB(record, argument); break;
        case 49: UseStatItem(record, argument); break;
        case 50: ItemAttackA(record, argument); break;
        case 53: AirItemAttackA(record, argument); break;
        case kKnockedOut: KnockedOut(record, argument); break;
        case kGoalRun: RunAction62(record, argument); break;
        case kEntryWalk: RunAction63(record, argument); break;
        case kFalseStart: RunAction64(record, argument); break;
        case kLeaveField: LeaveField(record, argument); break;
        default: break;
        }
    }
    // The order matters: each of these steps loads the state from the record and stores it again,
    // so the state is read anew before the last two use it.
    AfterAction(record);
    UpdateTint(record);
    record->GetState(&state);
    TickGaugeTrail(record, state);
    UpdateCombo(record, state);
}

void RaceChara::EndFrame(PlayerRecord* record, PlayerRecord*) {
    // TakeCarried hands over the dead object. It is unlinked first and then destroyed as `gone`
    // leaves the block.
    if (record->carried && !record->carried->Alive()) {
        std::unique_ptr<FieldObject> gone(record->TakeCarried());
        gone->Unlink();
    }
    MotionState state;
    record->GetState(&state);
    // The ground attacks and the two leaps with empty hands can also pick up an object. This is
    // tried at the end of the frame, on the state the action has left behind.
    switch (state.action) {
    case 12: case 13: case 15: case 16: case 17: case 20: case 24: case 25: TryPickUp(record); break;
    default: break;
    }
}

// Notes whether a leap out of a dash has hit something. scratch[0] holds the id of the leap's
// attack box and scratch[1] becomes 1 once the box has a victim or has struck an object. It stays
// 1 until BeginAction clears the scratch words.
void RaceChara::LateUpdate(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    if (state.action != 24 && state.action != 25 && state.action != 26) return;
    const AttackBox* box = GetAttackList()->Find(static_cast<std::int16_t>(scratch[0]));
    if (!box) return;
    if (box->victims[0] != -1 || box->victims[1] != -1 || box->victims[2] != -1 || box->struckObject) scratch[1] = 1;
}

// Clears everything that belongs to a single action. It neither sets state.action nor writes the
// record, so the caller does both. Whatever must survive, such as partner or animTick, has to be
// saved before the call, and scratch words may only be filled after it.
void RaceChara::BeginAction(MotionState& state) {
    std::fill(std::begin(scratch), std::end(scratch), 0);
    state.actionFrames = 0;
    state.animTick = 0;
    state.hitStatus = 0;
    state.partner = -1;
    state.wallCrashArmed = 0;
    state.vulnerable = 0;
    state.armoured = 0;
    // A running flash owns the tint until its timer reaches 0, so a change of action must not wipe
    // it.
    if (state.flashTimer == 0) state.tint = 0xFFFFFFFF;
    std::fill(std::begin(state.struck), std::end(state.struck), 0);
    state.waterDistance = 0;
    jumpFromDash = 0;
    jumpAfterStartup = 0;
    jumpBlocked = 0;
    mayAttack = 1;
    specialFollowUps = 0;
    pickUpBlocked = 0;
}

// Counts one frame on. The counters stop at 30000 because a 16-bit wrap would make actionFrames
// negative, which RunAction reads as a pause.
void RaceChara::TickCounters(MotionState& state) {
    auto up = [](std::int16_t& counter) {
        if (counter < 30000) ++counter;
    };
    up(state.actionFrames);
    up(state.animTick);
    // downFrames rests at -1 with no down hits and is then not counted. With down hits it starts
    // from -1 and reaches 0 on the first frame.
    if (state.downFrames != -1 || state.downHits != 0) up(state.downFrames);
    if (state.attackCooldown > 0) --state.attackCooldown;
}

void RaceChara::AfterAction(PlayerRecord* record) {
    CharaBehaviour::AfterAction(record);
    MotionState state;
    record->GetState(&state);
    // A query without motion at the runner's feet, used for both water probes below.
    CollisionBody still;
    MakeMoveQuery(still, {state.x, state.y, state.z}, {0.0f, 0.0f, 0.0f});
    std::int16_t reach = 64;
    // The stored distance has three meanings: above 0 is the probe's reach, -1 is a hit at a reach
    // of 0 or less, and 0 is kept for no hit at all.
    if (ProbeType10(record, still, state, &reach))
        state.waterDistance = reach > 0 ? reach : static_cast<std::int16_t>(-1);
    else
        state.waterDistance = 0;
    // The second probe looks much further and only keeps yes or no.
    reach = 1000;
    state.waterBelow = ProbeType10(record, still, state, &reach) ? 1 : 0;
    record->SetState(state);
}

// Turns the flash timer into this frame's tint. The colour brightens over ten frames and then
// fades by 2% a frame. It runs after the action, so a flash also covers a knock-out's fade.
void RaceChara::UpdateTint(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    if (state.flashTimer == kFlashFrames) GetSoundEffectBank()->PlayEffect(kSoundBoost, 0);
    const bool flashed = state.flashTimer > 0;
    if (flashed) {
        const int e = kFlashFrames - state.flashTimer;
        float scale;
        int addend;
        // With e the frames since the start, e = 0 gives scale 0.2 and addend 1, e = 4 gives 1.0
        // and 105, e = 5 gives 130, e = 9 is down to 26, and from e = 10 only the scale falls,
        // starting at 0.98.
        if (e < 5) {
            scale = static_cast<float>(e + 1) * 0.2f;
            addend = 26 * e + 1;
        } else if (e < 10) {
            scale = 1.0f;
            addend = 260 - 26 * e;
        } else {
            scale = 1.0f - static_cast<float>(e - 9) * 0.02f;
            addend = 0;
        }
        std::uint32_t tint = 0xFF000000;
        for (int shift : {16, 8, 0}) {
            // The addend can lift a channel past its byte: 200 at e = 4 makes 305, held at 255 so
            // that it does not spill into the next channel.
            const int c = static_cast<int>((state.flashColour >> shift) & 0xFF);
            const int v = std::min(255, hm::Trunc(static_cast<float>(c + addend) * scale));
            tint |= static_cast<std::uint32_t>(std::max(0, v)) << shift;
        }
        state.tint = tint;
        state.colourOp = 7;
        --state.flashTimer;
    }
    // This also catches the flash's last frame. With the timer at 1 the scale has come down to
    // about 0, but the timer has just been counted to 0, so white is stored and no black frame is
    // shown.
    if (state.flashTimer <= 0) {
        state.flashTimer = 0;
        // The knock-out's fade is the one tint that outlasts the frame.
        if (state.action != kKnockedOut || flashed) state.tint = 0xFFFFFFFF;
        state.flashColour = 0;
        state.colourOp = 0;
    }
    record->SetState(state);
}

// Counts the frames in a row spent too far left of or below the view; the right and top edges are
// not tested. With the view at x = 1000 a runner is outside from x below 948. One frame inside
// sets the count back to 0.
int RaceChara::CatchUpTimer(PlayerRecord* record, const Camera* view) {
    if (!view) return -1;
    MotionState state;
    record->GetState(&state);
    const bool outside = state.x < view->x - kViewLeftMargin || state.y + state.z > view->y + kViewBottom;
    catchUpFrames = outside ? static_cast<std::int16_t>(std::min<int>(catchUpFrames + 1, 30000)) : 0;
    return catchUpFrames >= kLeaveAfter ? kLeaveField : -1;
}

bool RaceChara::IsKnockedOut(const MotionState& state) {
    if (state.action == kKnockedOut) return true;
    return state.hitPoints <= 0.0f && (state.action == kLaunched || state.action == kDown);
}

// --- Level tables ---------------------------------------------------------------

int RaceChara::RaceLevel(int rating, std::int16_t boost, int step) const {
    int index = rating;
    if (burstCounter != 0) index -= burstCounter;
    if (boost != 0) index -= boost;
    return std::max(0, index) - step;
}

// Index -1 gives 6.0 * 0.75 = 4.5 a frame and index 7 gives 2.25. Outside the table the runner
// does not move at all.
float RaceChara::RunSpeed(PlayerRecord*, int rating, const MotionState& state, int step) {
    const int index = RaceLevel(rating, state.boostSpeed, step);
    if (index < -1 || index > 7) return 0.0f;
    return kRunSpeedBase[index + 1] * 0.75f;
}

std::int16_t RaceChara::JumpStartup(PlayerRecord*, int rating, const MotionState& state, int step) {
    const int index = RaceLevel(rating, state.boostSpeed, step);
    return static_cast<std::int16_t>(7 - hm::Trunc(static_cast<float>(7 - index) * -1.5f));
}

// The step is ignored. Level 0 gives 54 and level 3 gives 3 * 24 + 54 = 126, so a defence boost
// shortens the time.
std::int16_t RaceChara::ReviveTime(int rating, const MotionState& state, int) {
    return static_cast<std::int16_t>(RaceLevel(rating, state.boostDefence, 0) * 24 + 54);
}

// Gravity: y grows downwards, so 0.4 is added each frame and the fall is capped at 7.56.
float RaceChara::VerticalStep(int, float verticalSpeed, int) { return std::min(verticalSpeed + 0.4f, 7.56f); }

float RaceChara::AirControl(const std::int16_t* history, float xSpeed, float verticalSpeed, float, int keep) {
    return charastep::AirControl(history ? history[0] : 0, xSpeed, verticalSpeed, keep != 0);
}

// --- The race-only actions ------------------------------------------------------

void RaceChara::RunAction62(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const std::int16_t partner = state.partner;
        const bool fromDash = state.action == kDash;
        const std::int16_t tick = state.animTick;
        BeginAction(state);
        state.partner = partner;
        // A dash passes straight into the run, so its animation tick is kept and the legs do not
        // start over.
        if (fromDash) state.animTick = tick;
        state.action = a;
        state.facingRight = 1;
        state.hitStatus = 1;
        state.animId = IsBusy(record, state) ? 25 : 2;
    }
    CollisionBody query;
    // 3.0 a frame for action frames 0 to 149, at most 450 units in all, then the runner stays on
    // the spot with the action still running.
    MakeMoveQuery(query, {state.x, state.y, state.z}, {state.actionFrames < 150 ? 3.0f : 0.0f, 0.0f, 0.0f});
    query.footOffset = 0;
    // When StepCheck takes the frame over, the state is not written here and no box is made.
    if (StepCheck(record, query, state)) return;
    Finish(record, state, query);
    // A box that strikes no player but clears the items on the way.
    auto* box = new AttackBox();
    box->kind = 10;
    box->owner = record->profile.playerIndex;
    box->facingRight = state.facingRight ? 0 : 1;
    box->x0 = state.x - 40.0f;
    box->x1 = state.x + 40.0f;
    box->y0 = state.y - 80.0f;
    box->y1 = state.y;
    box->z0 = state.z - 18.0f;
    box->z1 = state.z + 17.0f;
    box->sparkKind = 0;
    box->stopsPiercing = 1;
    box->guardClass = 2;
    GetAttackList()->Add(box);
}

// Walks right at 2.0 a frame until another action is given, since ChooseAction offers none for it.
// The animation is chosen anew each frame because IsBusy may change on the way.
void RaceChara::RunAction63(PlayerRecord* record, int a) {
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
    state.animId = IsBusy(record, state) ? 24 : 1;
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {2.0f, 0.0f, 0.0f});
    query.footOffset = 0;
    // Walls must clip the motion before the step check and Finish use it.
    GetStageSet()->HitWalls(query);
    if (StepCheck(record, query, state)) return;
    Finish(record, state, query);
}

// A small hop backwards that ends lying down. Scratch 10 and 11 hold the horizontal and vertical
// speed as floats, and scratch[1] holds the direction of the tilt.
void RaceChara::RunAction64(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const std::int16_t partner = state.partner;
        BeginAction(state);
        state.partner = partner;
        state.action = a;
        SetScratchFloat(10, -1.0f);
        SetScratchFloat(11, -4.1f);
        state.animId = 17;
        state.airborne = 1;
        state.hitStatus = 1;
        scratch[0] = 0;
        // DropItem works on the record, so the new state is stored before the call and read again
        // after it. Otherwise the later write would undo what the drop changed.
        record->SetState(state);
        DropItem(record);
        record->GetState(&state);
    }
    // Gravity comes before the move, so the first frame already rises by 3.7 and not by 4.1.
    SetScratchFloat(11, VerticalStep(0, ScratchFloat(11), 0));
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {ScratchFloat(10), ScratchFloat(11), 0.0f});
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    SpriteTransform* tilt = record->GetDrawTransform();
    // As in a launch, a wall turns the body upright and the tilt goes on the
    // other way from there, in the same frame.
    if (query.vx != wanted) {
        SetScratchFloat(10, ScratchFloat(10) * -0.75f);
        state.animId = state.animId == 17 ? 18 : 17;
        tilt->angle = 0.0f;
        scratch[1] = scratch[1] ? 0 : 1;
    }
    if (state.actionFrames == 0) {
        tilt->pivotFlags = 3;
        if (tilt->pivotY == 0.0f) tilt->pivotY = 10.0f;
    }
    tilt->angle = std::clamp(tilt->angle + (scratch[1] ? kTiltStep : -kTiltStep), -kTiltLimit, kTiltLimit);
    // Landing. The draw transform is given up first, so `tilt` must not be used from here on.
    if (GroundProbe(query, state)) {
        record->FreeDrawTransform();
        ApplyMove(state, query);
        state.y = std::floor(state.y);
        // ApplyMove has already added the motion, so Finish gets an empty body and does not move
        // the runner twice. It has to come before Down, which works on the record.
        Finish(record, state, CollisionBody{});
        Down(record, 33);
        return;
    }
    Finish(record, state, query);
}

// Only the first frame does any work. inPlay stays set, so RunAction keeps coming here to count
// frames, and leftField is what tells others that the runner is gone.
void RaceChara::LeaveField(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
        record->SetState(state);
        return;
    }
    const std::int16_t partner = state.partner;
    BeginAction(state);
    state.partner = partner;
    state.action = a;
    state.facingRight = 1;
    state.leftField = 1;
    state.x = -1000.0f;
    if (record->carried) {
        std::unique_ptr<FieldObject> gone(record->TakeCarried());
        gone->Unlink();
    }
    record->SetState(state);
}

void RaceChara::KnockedOut(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAction(state);
        state.action = a;
        state.airborne = 0;
        state.stunDamage = 0;
        state.stunTimer = 0;
        state.hitStatus = 1;
        // Takes downFrames off its resting value so that TickCounters counts it from now on.
        if (state.downFrames == -1) state.downFrames = 0;
        scratch[0] = 0;
    }
    // Alpha falls by 10 a frame: 255 at frame 0, 165 at frame 9, 65 at frame 19. From frame 26 the
    // value would go below 0 and wrap to nearly opaque, but the action ends at frame 19.
    const std::uint32_t alpha = static_cast<std::uint32_t>(255 - 10 * state.actionFrames) & 0xFF;
    state.tint = (alpha << 24) | 0xFFFFFF;
    if (state.actionFrames == 9)
        GetEffectManager()->Spawn(2, state.x, state.y - 30.0f, state.z + 20.0f, state.facingRight, -1, 0, 0);
    if (state.actionFrames == 19) {
        // From the next frame RunAction takes the RunInactive path, and the body waits far above
        // the field.
        state.inPlay = 0;
        state.y = -10000.0f;
    }
    record->SetState(state);
}
