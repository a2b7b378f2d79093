// The fighting base's handling of downed players: leaping onto one (A),
// lifting one (B), carrying and throwing it on the ground and in the air,
// the end-of-frame checks that lead into them, and the carried player's
// struggle to get free.
//
// A carrier names the player it carries in its `partner`; the carried player
// lies in action 34 and finds its carrier by looking for that name.  Every
// look-up of the other player goes through PlayerAt, so an index of -1 or a
// player whose record is not there is never reached through.
#include <algorithm>
#include <cmath>

#include "chara/behaviour_steps.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"

namespace {

constexpr int kDirections = INPUT_UP | INPUT_DOWN | INPUT_LEFT | INPUT_RIGHT;
constexpr float kGrabAcross = 36.0f;
constexpr float kGrabDepth = 16.0f;
constexpr float kLiftHeight = 25.0f;
constexpr int kLiftFrames = 5;
constexpr int kThrowFrame = 5;
constexpr int kThrowEnds = 16;
constexpr float kThrowKnockX = 3.5f;
constexpr float kThrowKnockY = -2.0f;
constexpr int kLeapStrike = 9;
constexpr int kLeapRebound = 15;
constexpr float kReboundAcross = 4.05f;
constexpr float kReboundDepth = 1.125f;
constexpr float kBreakAcross = 2.7f;
constexpr float kBreakDepth = 0.75f;
constexpr float kDiagonal = 0.785f;

PlayerRecord* PlayerAt(int i) { return i >= 0 && i < kPlayerCount ? GetPlayerManager()->GetRecord(i) : nullptr; }

// The player that carries `record`, or null.
PlayerRecord* CarrierOf(const PlayerRecord* record) {
    for (int i = 0; i < kPlayerCount; ++i) {
        PlayerRecord* other = PlayerAt(i);
        // FindDowned fills partner with a record index and this compares it with playerIndex, so
        // the two numberings must agree.
        if (other && other != record && other->state.partner == record->profile.playerIndex) return other;
    }
    return nullptr;
}

// True just on the frame the button goes down: entry 0 is the newest input and entry 1 the one
// before, so a held button does not repeat.
bool Edge(const std::int16_t* history, std::int16_t button) { return (history[0] & button) && !(history[1] & button); }

using charastep::Held;

using charastep::Sound;

// Changes the carried player's state, when there is one to reach.
template <typename Change>
void ChangeCarried(const MotionState& carrier, Change change) {
    // A partner of -1 or an absent record makes this a no-op, so the lift and throw handlers need
    // no check of their own.
    PlayerRecord* carried = PlayerAt(carrier.partner);
    if (!carried) return;
    MotionState s;
    carried->GetState(&s);
    change(s);
    carried->SetState(s);
}

}  // namespace

void KakutouChara::BeginKeepingPartner(MotionState& state) {
    // BeginAction sets partner to -1, which would let go of the carried player at the start of a
    // lift or throw, so it is saved and put back.
    const std::int16_t partner = state.partner;
    BeginAction(state);
    state.partner = partner;
}

// --- Finding a downed player ----------------------------------------------------

int KakutouChara::FindDowned(PlayerRecord* record, MotionState& state, bool unclaimedOnly) {
    // The first match in record order wins, not the nearest one.
    for (int i = 0; i < kPlayerCount; ++i) {
        const PlayerRecord* other = PlayerAt(i);
        if (!other || other->profile.playerIndex == record->profile.playerIndex) continue;
        const MotionState& s = other->state;
        if (unclaimedOnly && s.specialFlag) continue;
        // LiftDowned moves its target to action 34, so a player already being carried fails this
        // test.
        if (s.action != 33 || s.hitStatus != 2) continue;
        // Height is not compared. From x 100, a player at 136 is in reach and one at 137 is not.
        if (std::fabs(s.z - state.z) > kGrabDepth || std::fabs(s.x - state.x) > kGrabAcross) continue;
        // Success has a side effect: the caller's state, now naming the target, is written to the
        // record, because the handler that begins next reads partner from there.
        state.partner = static_cast<std::int16_t>(i);
        record->SetState(state);
        return i;
    }
    return -1;
}

int KakutouChara::CheckLiftDowned(PlayerRecord* record, const MotionState& current, const std::int16_t* history) {
    MotionState state = current;
    // The lifter must be on the floor, empty-handed, without a partner and out of cooldown. An
    // answer of 40 means the record already names the target, so action 40 has to be begun.
    if (!Edge(history, INPUT_B) || state.airborne || state.partner != -1 || record->carried ||
        state.attackCooldown > 0)
        return -1;
    return FindDowned(record, state, true) >= 0 ? 40 : -1;
}

int KakutouChara::CheckGrabDowned(PlayerRecord* record, const MotionState& current, const std::int16_t* history) {
    MotionState state = current;
    // Unlike the lift, the leap may start in the air or with an object in hand, and its search
    // also takes players whose specialFlag is set.
    if (!Edge(history, INPUT_A) || state.partner != -1 || state.attackCooldown > 0) return -1;
    return FindDowned(record, state, false) >= 0 ? 39 : -1;
}

bool KakutouChara::FollowUpOnDowned(PlayerRecord* record, bool buttonB) {
    if (record->state.actionFrames != 0 || pickUpBlocked) return false;
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    // The directions must be down alone, as down with left gives a different masked value. Picking
    // up comes before both moves on a downed player.
    if ((history[0] & kDirections) == INPUT_DOWN && CheckPickUp(record, history) == 43) {
        PickUp(record, 43);
        return true;
    }
    if (buttonB && CheckLiftDowned(record, record->state, history) == 40) {
        LiftDowned(record, 40);
        return true;
    }
    if (!buttonB && CheckGrabDowned(record, record->state, history) == 39) {
        LeapAtDowned(record, 39);
        return true;
    }
    return false;
}

bool KakutouChara::FollowUpAfterB(PlayerRecord* record) { return FollowUpOnDowned(record, true); }
bool KakutouChara::FollowUpAfterA(PlayerRecord* record) { return FollowUpOnDowned(record, false); }

// --- Leaping onto a downed player (action 39) -----------------------------------

void KakutouChara::LeapAtDowned(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // These are read before BeginAction, which clears partner and jumpFromDash.
        const int before = state.action;
        const int target = state.partner;
        const int strong = before == 17 || jumpFromDash ? 1 : 0;
        BeginAction(state);
        state.action = a;
        // scratch for this action: 0 the action before, 1 set once the strike has missed or the
        // rebound has begun, 2 the extra damage, 3 the target, 10 to 12 the speeds across, in
        // height and in depth.
        scratch[0] = before;
        scratch[1] = 0;
        scratch[2] = strong;
        scratch[3] = target;
        const PlayerRecord* t = PlayerAt(target);
        // A tenth of the distance a frame: a target 30 away gives 3, and the ten moving frames 0
        // to 9 close the gap. With no target both speeds are 0.
        const float vx = t ? 0.1f * (t->state.x - state.x) : 0.0f;
        const float vz = t ? 0.1f * (t->state.z - state.z) : 0.0f;
        SetScratchFloat(10, Sane(vx));
        SetScratchFloat(11, -1.6f);
        SetScratchFloat(12, Sane(vz));
        state.facingRight = vx >= 0.0f ? 1 : 0;
        state.animId = 4;
        state.partner = -1;
        state.airborne = 1;
        state.vulnerable = 1;
    }
    if (state.actionFrames == kLeapStrike && scratch[1] == 0) {
        const PlayerRecord* t = PlayerAt(scratch[3]);
        // A target that got up or was lifted since the take-off is no longer in action 33, and the
        // leap counts as a miss.
        if (t && t->state.action == 33) {
            state.animId = 5;
            state.z += 0.01f;
            auto* box = new AttackBox;
            box->kind = 6;
            // A rating of 2 gives 4, or 5 after action 17 or a dash jump; ratings of 5 and up stay
            // at 1 before that extra point.
            box->damage = static_cast<float>(std::max(6 - record->profile.ratings[1], 1) + scratch[2]);
            box->vulnerableBonus = 5.0f;
            box->owner = record->profile.playerIndex;
            box->facingRight = state.facingRight;
            box->x0 = state.x - 1.0f;
            box->x1 = state.x + 1.0f;
            box->y0 = state.y - 30.0f;
            box->y1 = state.y + 20.0f;
            box->z0 = state.z - 18.0f;
            box->z1 = state.z + 17.0f;
            box->knockX = 0.0f;
            box->knockY = 0.0f;
            box->sparkKind = 0;
            GetAttackList()->Add(box);
        } else {
            scratch[1] = 1;  // missed: the leap flies on
        }
    }
    if (state.actionFrames == kLeapRebound && scratch[1] == 0) {
        // Without a direction the leaper bounces the way it faces. Up or down alone drops the
        // across speed; with left or right added both are scaled, 4.05 and 1.125 becoming about
        // 3.18 and 0.88.
        float vx = state.facingRight ? kReboundAcross : -kReboundAcross, vz = 0.0f;
        if (Held(record, INPUT_UP)) {
            vz = -kReboundDepth;
            vx = 0.0f;
        }
        if (Held(record, INPUT_DOWN)) {
            vz = kReboundDepth;
            vx = 0.0f;
        }
        if (Held(record, INPUT_LEFT)) vx = -kReboundAcross;
        if (Held(record, INPUT_RIGHT)) vx = kReboundAcross;
        if (vx != 0.0f && vz != 0.0f) {
            vx *= kDiagonal;
            vz *= kDiagonal;
        }
        SetScratchFloat(10, vx);
        SetScratchFloat(11, -1.5f);
        SetScratchFloat(12, vz);
        // The frame count restarts at 0 below, so without this mark frame 9 would strike a second
        // time.
        scratch[1] = 1;
        state.animId = 4;
        state.actionFrames = 0;
        state.animTick = 0;
    }
    const float vy = VerticalStep(-1, ScratchFloat(11), 0);
    SetScratchFloat(11, vy);
    // On the target, between the strike and the rebound, the leaper stays put.
    const bool moving = scratch[1] != 0 || state.actionFrames < 10;
    CollisionBody query;
    if (moving)
        MakeMoveQuery(query, {state.x, state.y, state.z}, {ScratchFloat(10), vy, ScratchFloat(12)});
    else
        MakeMoveQuery(query, {state.x, state.y, state.z}, {0.0f, 0.0f, 0.0f});
    AirMove(record, state, query, false);
}

// --- Lifting and carrying (action 40) ---------------------------------------------

void KakutouChara::LiftDowned(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // Read before jumpFromDash is cleared; a dash jump is noted as 3, so DashOnOrStand gets
        // the same value as after a plain dash.
        const int before = jumpFromDash ? 3 : state.action;
        BeginKeepingPartner(state);
        state.action = a;
        scratch[0] = before;
        state.airborne = 0;
        state.animId = 22;
        ChangeCarried(state, [](MotionState& s) {
            s.hitStatus = 1;
            s.airborne = 1;
            s.action = 34;
        });
    }
    if (state.actionFrames < kLiftFrames) {
        const int f = state.actionFrames;
        ChangeCarried(state, [&](MotionState& s) {
            s.x = state.x;
            // Height grows downwards, so subtracting raises the body: on frames 0 and 1 it lies at
            // the lifter's own height, on frames 2 to 4 it is 25 higher.
            s.y = f >= 2 ? state.y - kLiftHeight : state.y;
            s.z = state.z + 0.0001f;
            // TryGrab measures downFrames against the revive time, so a negative value is brought
            // back to 0 to start the count.
            if (s.downFrames < 0) s.downFrames = 0;
        });
        record->SetState(state);
        return;
    }
    ChangeCarried(state, [](MotionState& s) { s.hitStatus = 0; });
    record->SetState(state);
    DashOnOrStand(record, scratch[0]);
}

// --- Throwing the carried player (actions 41 and 42) -------------------------------

void KakutouChara::ThrowCarried(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const int before = state.action;
        BeginKeepingPartner(state);
        state.action = a;
        scratch[0] = before;
        if (before == 3 || before == 7) jumpFromDash = 1;
        state.airborne = 0;
        state.animId = 27;
        state.vulnerable = 1;
    }
    if (state.actionFrames >= kThrowEnds) {
        record->SetState(state);
        Stand(record, 0);
        return;
    }
    // The thrown player's time to get up does not run during the throw.
    ChangeCarried(state, [](MotionState& s) { s.downFrames = static_cast<std::int16_t>(s.downFrames - 1); });
    if (scratch[0] == 3) {
        const float vx = state.facingRight ? 1.0f : -1.0f;
        const float vz = Held(record, INPUT_UP) ? -0.25f : Held(record, INPUT_DOWN) ? 0.25f : 0.0f;
        GroundMove(record, state, vx, vz, true);
        return;
    }
    record->SetState(state);
    FollowCarried(record);
}

void KakutouChara::AirThrowCarried(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const int before = state.action;
        // The speeds, the frame count and scratch 0 are about to be zeroed, so they are taken out
        // first and put back below; otherwise the jump would stop dead in mid-air.
        const float v[3] = {ScratchFloat(10), ScratchFloat(11), ScratchFloat(12)};
        const int airFrames = state.actionFrames + 1;
        const int held = before == 6 || before == 7 ? scratch[0] : 0;
        BeginKeepingPartner(state);
        state.action = a;
        for (int k = 0; k < 3; ++k) SetScratchFloat(10 + k, v[k]);
        scratch[0] = before;
        scratch[1] = airFrames;
        scratch[2] = held;
        // The throw flies on with the jump: the thrower stays airborne, out of
        // reach of the boxes that sweep the floor, and a blow knocks it flying.
        state.airborne = 1;
        state.animId = 28;
        state.vulnerable = 1;
    }
    CollisionBody query;
    if (HeldJumpAirStep(record, state, query, 1, 2)) return;
    ChangeCarried(state, [](MotionState& s) { s.downFrames = static_cast<std::int16_t>(s.downFrames - 1); });
    ApplyMove(state, query);
    record->SetState(state);
    FollowCarried(record);
}

bool KakutouChara::FollowUpAfterThrow(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    PlayerRecord* carried = PlayerAt(state.partner);
    if (state.actionFrames != kThrowFrame || !carried) return false;
    int c = std::max(6 - record->profile.ratings[0], 1);
    const int w = carried->profile.weight;
    float f = static_cast<float>(w + 14);
    // Action 7 passes both tests. With rating 2 and weight 10, a standing throw has damage 4 and
    // followDamage 24 + 20 = 44; from action 7 it is 6 and 24 x 1.2 x 1.5 + 20 = 63.2.
    const int before = scratch[0];
    if (before == 3 || before == 7) {
        f *= 1.2f;
        c += 1;
    }
    if (before == 6 || before == 7) {
        f *= 1.5f;
        c += 1;
    }
    auto* notice = new AttackBox;
    notice->kind = 0;
    notice->noDamage = 1;
    notice->noBonus = 1;
    notice->knockDown = 1;
    notice->reaction = 2;
    notice->knockX = kThrowKnockX;
    notice->knockY = kThrowKnockY;
    notice->damage = static_cast<float>(c);
    notice->followDamage = f + 2.0f * static_cast<float>(w);
    notice->facingRight = state.facingRight;
    notice->owner = record->profile.playerIndex;
    carried->AddHitNotice(notice);
    state.partner = -1;
    record->SetState(state);
    Sound(3);
    return true;
}

// --- The carried player's struggle (end checks of actions 34 and 38) ----------------

bool KakutouChara::TryGrab(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    const PlayerRecord* carrier = CarrierOf(record);
    // Nobody names this player any longer, after a throw for example, so it goes back to lying in
    // action 33.
    if (!carrier) {
        state.action = 33;
        record->SetState(state);
        return false;
    }
    const int busy = carrier->state.action;
    // No escape while being lifted or thrown: those handlers still move the body or count its
    // frames.
    if (busy == 40 || busy == 41 || busy == 42) return false;
    const std::int16_t r = ReviveTime(record->profile.ratings[7], state, 0);
    if (state.downFrames < r) return false;
    if (state.actionFrames == 0) {
        state.hitStatus = 1;
        record->SetState(state);
        return false;
    }
    state.hitsInRow = 0;
    state.downHits = 0;
    state.downFrames = -1;
    record->SetState(state);
    record->FreeDrawTransform();
    // ReleasePartner needs a record that is airborne and at frame 0, so it comes right after GetUp
    // begins action 38; EndFrame tries it again for a record in action 38.
    GetUp(record, 38);
    ReleasePartner(record);
    return true;
}

bool KakutouChara::ReleasePartner(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    if (state.actionFrames != 0 || !state.airborne) return false;
    PlayerRecord* carrier = CarrierOf(record);
    float vx = kBreakAcross;
    if (carrier) {
        MotionState s;
        carrier->GetState(&s);
        // The freed player flies the way the carrier faces unless left or right is held; with no
        // carrier the start value is to the right.
        vx = s.facingRight ? kBreakAcross : -kBreakAcross;
        // This object belongs to the freed player, so the carrier is changed through its record
        // alone: no partner, and action 30 from frame 0.
        s.partner = -1;
        s.action = 30;
        s.actionFrames = 0;
        carrier->SetState(s);
    }
    float vz = 0.0f;
    if (Held(record, INPUT_LEFT)) vx = -kBreakAcross;
    if (Held(record, INPUT_RIGHT)) vx = kBreakAcross;
    if (Held(record, INPUT_UP) || Held(record, INPUT_DOWN)) {
        // Up wins over down. Here the across speed alone is scaled: right with up gives about 2.12
        // across and -0.75 in depth.
        vz = Held(record, INPUT_UP) ? -kBreakDepth : kBreakDepth;
        vx *= kDiagonal;
    }
    SetScratchFloat(10, vx);
    SetScratchFloat(11, -3.0f);
    SetScratchFloat(12, vz);
    record->FreeDrawTransform();
    BreakFree(record, 11);
    return true;
}
