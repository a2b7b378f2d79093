// The fighting base's choice of an action, its running with the frame's
// bookkeeping, the end-of-frame checks and the input commands.
#include "chara/kakutou_chara.h"

#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/field_object.h"
#include "match/player_manager.h"

namespace {

constexpr int kDirections = INPUT_UP | INPUT_DOWN | INPUT_LEFT | INPUT_RIGHT;
constexpr float kBelowStage = 210.0f;
constexpr float kFallOutCost = 50.0f;

bool Edge(const std::int16_t* history, std::int16_t button) {
    return (history[0] & button) && !(history[1] & button);
}

// Neutral, the direction, neutral, the direction again, looking back
// through 22 inputs.
bool DoubleTap(const std::int16_t* history, std::int16_t direction) {
    // Read from the newest input back: direction, neutral, direction, neutral. An input that is
    // not the wanted one is passed over and does not restart the search, so holding a direction
    // for several frames is fine. Newest first, down down none none down none matches on entries
    // 0, 2, 4 and 5.
    const bool wanted[4] = {true, false, true, false};
    int found = 0;
    for (int i = 0; i < 22 && found < 4; ++i) {
        const int d = history[i] & kDirections;
        if (wanted[found] ? d == direction : d == 0) ++found;
    }
    return found == 4;
}

}  // namespace

KakutouChara::KakutouChara() { mayAttack = 1; }

// Returns the action to begin, or -1 to let the current one run on. The order of the tryOne lines
// is the priority: from actions 0 to 4 a press is offered to the commands first, then to the jump,
// the buttons, the dash and the walk.
int KakutouChara::ChooseAction(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    const int requested = record->inputActions[0];
    // Each recogniser runs only when the ones before it refused.
    int a = -1;
    auto tryOne = [&a](auto&& recogniser) {
        if (a == -1) a = recogniser();
    };
    // A jump takes off from the floor: a move in the air (an air special, a
    // leap) that the chord or C would interrupt goes on instead.
    auto attackJump = [&] { return state.airborne ? -1 : CheckJump(state, history, 1); };
    switch (state.action) {
    case 0: case 1: case 2: case 3: case 4:
        tryOne([&] { return CheckPriorityCommand(record, state, history, requested); });
        tryOne([&] { return CheckUpUpCommand(record, state, history, requested); });
        tryOne([&] { return CheckDownDownCommand(record, state, history, requested); });
        tryOne([&] { return CheckJump(state, history, 0); });
        tryOne([&] { return CheckButtonA(record, state, history); });
        tryOne([&] { return CheckButtonB(record, state, history); });
        if (state.action <= 1) tryOne([&] { return CheckDash(state, history, requested); });
        if (state.action == 0) tryOne([&] { return CheckWalk(state, history); });
        return a;
    case 6: case 7: case 9: case 10:
        tryOne([&] { return CheckPriorityCommand(record, state, history, requested); });
        [[fallthrough]];
    case 11:
        tryOne([&] { return CheckButtonA(record, state, history); });
        tryOne([&] { return CheckButtonB(record, state, history); });
        return a;
    case 8:
        tryOne([&] { return CheckPriorityCommand(record, state, history, requested); });
        tryOne([&] { return CheckSpecialCommand(record, state, history); });
        return a;
    case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
        tryOne([&] { return CheckPriorityCommand(record, state, history, requested); });
        tryOne([&] { return CheckCancelCommand(record, state, history); });
        tryOne(attackJump);
        return a;
    case 21: case 22: case 23: case 58:
        tryOne([&] { return CheckPriorityCommand(record, state, history, requested); });
        tryOne([&] { return CheckCancelCommand(record, state, history); });
        return a;
    case 41: case 45: case 47: case 49: case 50: case 52: case 54: case 56: case 57:
        tryOne([&] { return CheckPriorityCommand(record, state, history, requested); });
        tryOne(attackJump);
        return a;
    // Actions not listed, such as 31, 34 or 42, take no command here, so their handler runs on
    // with -1.
    default:
        return -1;
    }
}

// action picks the handler and a tells it how to run: -1 carries on, an action number begins that
// action afresh.
void KakutouChara::RunHandler(PlayerRecord* record, PlayerRecord* players, int action, int a) {
    switch (action) {
    case 0: Stand(record, a); break;
    case 1: Walk(record, a); break;
    case 3: Dash(record, a); break;
    case 4: Skid(record, a); break;
    case 5: Jump(record, a); break;
    case 6: case 7: Airborne(record, a); break;
    case 8: Land(record, a, 0); break;
    case 9: Fall(record, a); break;
    case 10: AirborneAlt(record, a); break;
    case 11: BreakFree(record, a); break;
    case 12: case 13: case 15: GroundAttackB(record, a); break;
    case 14: GroundAttackBFollowUp(record, a); break;
    case 16: case 17: case 20: GroundAttackA(record, a); break;
    case 18: GroundAttackAFollowUp1(record, a); break;
    case 19: GroundAttackAFollowUp2(record, a); break;
    case 21: AirAttackB(record, a); break;
    case 22: AirAttackA(record, a); break;
    case 23: AirAttackAFollowUp(record, a); break;
    // The reactions can take the box of the hit that caused them, as RunAction does when it
    // relaunches a fallen player; a run from here has no new hit to pass.
    case 28: Flinch(record, players, a, nullptr); break;
    case 29: Stagger(record, players, a, nullptr); break;
    case 30: HitReaction30(record, a); break;
    case 31: Launched(record, players, a, nullptr); break;
    case 32: ReactionKind2(record, a, nullptr); break;
    case 33: case 34: Down(record, a); break;
    case 35: ReactionKind5(record, players, a, nullptr); break;
    case 36: Stunned(record, players, a, nullptr); break;
    case 38: GetUp(record, a); break;
    case 39: LeapAtDowned(record, a); break;
    case 40: LiftDowned(record, a); break;
    case 41: ThrowCarried(record, a); break;
    case 42: AirThrowCarried(record, a); break;
    case 43: PickUp(record, a); break;
    case 44: PickUpHeavy(record, a); break;
    case 45: ItemAttackB(record, a); break;
    case 46: AirItemAttackB(record, a); break;
    case 47: HeavyItemAttackB(record, a); break;
    case 48: AirHeavyItemAttackB(record, a); break;
    case 49: ItemAttackBFollowUp(record, a); break;
    case 50: ItemAttackA(record, a); break;
    case 51: AirHeavyItemAttackA(record, a); break;
    case 52: HeavyItemAttackA(record, a); break;
    case 53: AirItemAttackA(record, a); break;
    case 54: SpecialMove54(record, a, players); break;
    case 55: SpecialMove55(record, a); break;
    case 56: SpecialMove56(record, a, players); break;
    case 57: SpecialMove57(record, a, players); break;
    case 58: SpecialMove58(record, a); break;
    case 59: UpUpSpecial(record, a); break;
    case 60: DownDownSpecial(record, a); break;
    case 61: KnockedOut(record, a); break;
    default: break;  // no handler: the rest of the frame still runs
    }
}

void KakutouChara::RunAction(PlayerRecord* record, PlayerRecord* players, int chosen, int) {
    MotionState state;
    record->GetState(&state);
    if (!state.inPlay) {
        RunInactive(record, players);
        return;
    }
    // With chosen -1 the current action's handler gets -1 and continues; with chosen 12, action
    // 12's handler gets 12 and begins.
    RunHandler(record, players, chosen == -1 ? state.action : chosen, chosen);
    AfterAction(record);
    UpdateTint(record);

    // The handler has written its result to the record, so the copy from the start of the frame is
    // out of date.
    record->GetState(&state);
    if (state.y > kBelowStage) {
        record->carried.reset();
        state.x = 378.0f;
        state.y = -1500.0f;
        state.z = 208.0f;
        // The comparison is strict: with 60 hit points the player comes back with 10, with exactly
        // 50 it is out.
        if (state.hitPoints - kFallOutCost > 0.0f) {
            state.hitPoints -= kFallOutCost;
            PushGaugeTrail(record, state, kFallOutCost);
            state.fellOut = 1;
            record->SetState(state);
            // A box on the stack standing in for a hit: it lives until the end of this block, so
            // Launched may use it during the call but must not keep the pointer. It faces the
            // opposite way to the player.
            AttackBox box;
            box.facingRight = state.facingRight ? 0 : 1;
            box.launchRise = -6.0f;
            Launched(record, players, 31, &box);
        } else {
            PushGaugeTrail(record, state, kFallOutCost);
            state.hitPoints = 0.0f;
            state.y = -2000.0f;
            // From the next frame on RunAction sees inPlay 0 and goes to RunInactive; the rest of
            // this frame's bookkeeping still runs.
            state.inPlay = 0;
            state.pointsShown = 0;
            record->SetState(state);
        }
        // The relaunch has written the record: the bookkeeping goes on from
        // that state, not from the one read before it.
        record->GetState(&state);
    }
    TickGaugeTrail(record, state);
    UpdateCombo(record, state);
}

void KakutouChara::EndFrame(PlayerRecord* record, PlayerRecord* players) {
    MotionState state;
    record->GetState(&state);
    const int action = state.action;
    if (record->carried && !record->carried->Alive()) record->carried.reset();
    if (PreEndFrame(record, players)) return;
    switch (action) {
    case 12: case 13: case 15:
        // One follow-up a frame: this pick-up is tried when FollowUpAfterB has begun nothing.
        if (!FollowUpAfterB(record)) TryPickUp(record);
        break;
    case 16: case 17: case 20:
        if (!FollowUpAfterA(record)) TryPickUp(record);
        break;
    case 31:
        DropCarriedOnLaunch(record);
        FreeFromCarrier(record);
        break;
    case 34: TryGrab(record); break;
    case 38: ReleasePartner(record); break;
    case 41: case 42: FollowUpAfterThrow(record); break;
    case 50: FollowUpAfterA(record); break;
    case 56:
        // A special opts in by setting specialFollowUps after BeginAction, which clears it; B is
        // tried before A.
        if (specialFollowUps && !FollowUpAfterB(record) && !FollowUpAfterA(record)) TryPickUp(record);
        break;
    default: break;
    }
}

void KakutouChara::LateUpdate(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    if (state.action != 47 && state.action != 48) return;
    // Actions 47 and 48 keep the key of their attack box in scratch 1; the box may be gone from
    // the list, hence the null test.
    AttackBox* box = GetAttackList()->Find(static_cast<std::int16_t>(scratch[1]));
    if (box && box->victims[0] != -1 && record->carried) record->carried->OnStrike();
}

// Readies the caller's copy for a new action but neither sets state.action nor writes the record:
// the caller does both. Whatever the new action needs from the old one, such as partner, scratch
// or jumpFromDash, must be read before this call, and flags it wants must be set after it.
void KakutouChara::BeginAction(MotionState& state) {
    for (std::int32_t& word : scratch) word = 0;
    state.actionFrames = 0;
    state.animTick = 0;
    state.hitStatus = 0;
    state.partner = -1;
    // Armed again on the floor alone, so a second air move leaves it as it was.
    if (!state.airborne) state.wallCrashArmed = 1;
    state.vulnerable = 0;
    // A running flash or poison keeps its tint; resetting it here would wipe the colour when a new
    // action begins.
    if (state.flashTimer == 0 && poisonFrames <= 0) state.tint = 0xFFFFFFFF;
    for (std::uint8_t& s : state.struck) s = 0;
    // In the air the rise counters stay, so a jump that turns into an air attack goes on from
    // where they were.
    if (!state.airborne) {
        riseFrames = 0;
        riseHoldScaled = 0;
        riseFifthScaled = 0;
    }
    jumpAfterStartup = jumpFromDash = jumpBlocked = specialFollowUps = pickUpBlocked = 0;
    mayAttack = 1;
}

// --- Commands -----------------------------------------------------------------

int KakutouChara::MatchDownDown(const MotionState& state, const std::int16_t* history, int requested,
                                int button) const {
    // Tested before the request, so a computer player asking for 60 is refused too while it has a
    // partner or is cooling down. A request that passes needs no buttons.
    if (state.partner != -1 || state.attackCooldown > 0) return -1;
    if (requested == 60) return 60;
    if (!Edge(history, button == 0 ? INPUT_A : INPUT_B)) return -1;
    return DoubleTap(history, INPUT_DOWN) ? 60 : -1;
}

int KakutouChara::MatchUpUp(const MotionState& state, const std::int16_t* history, int requested, int button) const {
    // Same rules as MatchDownDown, with action 59 and a double tap up.
    if (state.partner != -1 || state.attackCooldown > 0) return -1;
    if (requested == 59) return 59;
    if (!Edge(history, button == 0 ? INPUT_A : INPUT_B)) return -1;
    return DoubleTap(history, INPUT_UP) ? 59 : -1;
}

int KakutouChara::SpecialOnButtonA(PlayerRecord* record, const MotionState& state,
                                   const std::int16_t* history) const {
    return SpecialOnButton(record, state, history, INPUT_A);
}

int KakutouChara::SpecialOnButtonB(PlayerRecord* record, const MotionState& state,
                                   const std::int16_t* history) const {
    return SpecialOnButton(record, state, history, INPUT_B);
}

int KakutouChara::SpecialOnButton(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                                  std::int16_t button) {
    if (record->carried || state.partner != -1 || state.attackCooldown > 0) return -1;
    // A press up to two frames old still counts: with i at 2 it compares entries 2 and 3. This
    // lets a press made just before the special is open go through.
    for (int i = 0; i < 3; ++i)
        if (Edge(history + i, button)) return 58;
    return -1;
}

int KakutouChara::DownDownEmptyHanded(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                                      int requested) const {
    if (record->carried) return -1;
    return MatchDownDown(state, history, requested, 1);
}

bool KakutouChara::OpponentInReach(PlayerRecord* record, int reach) const {
    constexpr float kAhead = 70.0f;
    constexpr float kBehind[3] = {15.0f, 8.0f, 8.0f};
    const MotionState& own = record->state;
    // The reach is mirrored with the facing. At x 100 with reach 0 it covers 85 to 170 facing
    // right and 30 to 115 facing left. reach indexes kBehind, so it must be 0 to 2.
    const float ahead = own.facingRight ? kAhead : kBehind[reach];
    const float behind = own.facingRight ? kBehind[reach] : kAhead;
    PlayerManager* manager = GetPlayerManager();
    for (int i = 0; i < kPlayerCount; ++i) {
        const PlayerRecord* other = manager->GetRecord(i);
        if (!other || other == record || other->profile.playerIndex == record->profile.playerIndex) continue;
        const MotionState& s = other->state;
        // Only a player in action 29, the stagger, counts as an opponent in reach.
        if (s.action != 29) continue;
        if (s.z < own.z - 18.0f || s.z > own.z + 17.0f) continue;
        if (s.x >= own.x - behind && s.x <= own.x + ahead) return true;
    }
    return false;
}

// --- Slots that do nothing in the base ------------------------------------------

void KakutouChara::DrawOverHud(PlayerRecord*, const Camera&, int) {}
// Refusing with -1 lets ChooseAction go on to the next recogniser.
int KakutouChara::CheckSpecialCommand(PlayerRecord*, const MotionState&, const std::int16_t*) { return -1; }
int KakutouChara::CheckDownDownCommand(PlayerRecord*, const MotionState&, const std::int16_t*, int) { return -1; }
int KakutouChara::CheckUpUpCommand(PlayerRecord*, const MotionState&, const std::int16_t*, int) { return -1; }
int KakutouChara::CheckPriorityCommand(PlayerRecord*, const MotionState&, const std::int16_t*, int) { return -1; }
int KakutouChara::CheckCancelCommand(PlayerRecord*, const MotionState&, const std::int16_t*) { return -1; }
// False lets EndFrame go on to its own checks; an override returning true replaces them.
bool KakutouChara::PreEndFrame(PlayerRecord*, PlayerRecord*) { return false; }
// A character whose recogniser answers with one of these actions must override its body as well:
// the empty one leaves the record as it is, so the action number does not change and the move does
// not begin.
void KakutouChara::SpecialMove58(PlayerRecord*, int) {}
void KakutouChara::DownDownSpecial(PlayerRecord*, int) {}
void KakutouChara::UpUpSpecial(PlayerRecord*, int) {}
void KakutouChara::SpecialMove56(PlayerRecord*, int, PlayerRecord*) {}
void KakutouChara::SpecialMove57(PlayerRecord*, int, PlayerRecord*) {}
void KakutouChara::SpecialMove54(PlayerRecord*, int, PlayerRecord*) {}
void KakutouChara::SpecialMove55(PlayerRecord*, int) {}
void KakutouChara::OnThrowItem(PlayerRecord*) {}
