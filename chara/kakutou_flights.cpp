// The fighting base's flying reactions besides the launch: thrown as a
// projectile (reaction 2), the crash into the ground (reaction 5), the stun
// lump (reaction 6), and the carrier's stumble when its hold breaks.
#include <algorithm>
#include <cmath>

#include "chara/behaviour_steps.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/burst_objects.h"
#include "match/effect_manager.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"

namespace {

// 13 degrees in radians, the turn per step of the reaction 5 flight; a full turn takes about 28
// steps.
constexpr float kSpin = 0.226893f;

using charastep::Sound;

}  // namespace

// Puts a struck player into the air with action a and returns whether it flies toward plus x. The
// speeds are left in words 10 and 11 for FlightStep and the reactions. With wrapperRule a wrapper
// box pushes away from its own middle: one from 80 to 100 sends a player at 120 toward plus,
// whichever way it faces.
bool KakutouChara::StartFlight(PlayerRecord* record, MotionState& state, const AttackBox& box, int a,
                               bool wrapperRule) {
    state.lastAttacker = box.owner == record->profile.playerIndex ? -1 : box.owner;
    bool towardPlus = box.facingRight != 0;
    if (wrapperRule && box.wrapper) towardPlus = (box.x0 + box.x1) / 2.0f < state.x;
    BeginKeepingPartner(state);
    state.action = a;
    SetScratchFloat(10, Sane(towardPlus ? box.knockX : -box.knockX));
    SetScratchFloat(11, Sane(box.knockY));
    state.animId = 17;
    state.airborne = 1;
    state.hitStatus = box.launchStatus != 0 ? box.launchStatus : 1;
    // DropItem works on the record, so the flight state is stored before it and read back after;
    // otherwise a later store of the older copy would undo what the drop changed.
    record->SetState(state);
    DropItem(record);
    record->GetState(&state);
    return towardPlus;
}

// Builds this step's move from word 10 and vy, lets the walls cut it, and returns true on a
// bounce. The caller still has to probe the ground and apply the move. A bounce turns word 10
// round at three quarters, 4.0 becoming -3.0, but the query keeps the cut speed, so the rebound
// starts with the next step.
bool KakutouChara::FlightStep(PlayerRecord* record, MotionState& state, CollisionBody& query, float vy) {
    MakeMoveQuery(query, {state.x, state.y, state.z}, {Sane(ScratchFloat(10)), Sane(vy), 0.0f});
    query.tall = 1;
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (query.vx == wanted) return false;
    SetScratchFloat(10, ScratchFloat(10) * -0.75f);
    WallCrash(record, state, false, true, true);
    state.animId = state.animId == 17 ? 18 : 17;
    return true;
}

// Lets button presses bring downFrames closer to r. A newly pressed button is worth 12 frames, so
// one call adds 24 at most. With r 100, downFrames 70 and one press the count would be 82, leaving
// 18: it is dropped if the player was hit while down, and stored otherwise.
void KakutouChara::Mash(const PlayerRecord* record, MotionState& state, int r) {
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    int mash = 0;
    if ((history[0] & INPUT_A) && !(history[1] & INPUT_A)) mash += 12;
    if ((history[0] & INPUT_B) && !(history[1] & INPUT_B)) mash += 12;
    // The presses count first; they are taken back when the revive is set,
    // or when after a hit while down they would bring the count into the
    // last 25 frames: those frames always pass.
    const int counted = std::min(30000, state.downFrames + mash);
    if (state.reviveSet || (r - counted <= 25 && state.downHits != 0)) return;
    state.downFrames = static_cast<std::int16_t>(counted);
}

// Makes a box from offsets measured in the facing direction. Facing left swaps and negates them,
// which keeps x0 the smaller: 10 and 30 at x 100 give 110 to 130 facing right, 70 to 90 facing
// left. The caller owns the box until it hands it on, and sets attackId itself.
AttackBox* KakutouChara::BodyBox(const PlayerRecord* record, const MotionState& state, float damage, float x0,
                                 float x1, float y0, float y1) const {
    auto* box = new AttackBox;
    box->owner = record->profile.playerIndex;
    box->facingRight = state.facingRight;
    box->damage = damage;
    box->guardClass = 3;
    box->vulnerableBonus = 5.0f;
    box->x0 = state.facingRight ? state.x + x0 : state.x - x1;
    box->x1 = state.facingRight ? state.x + x1 : state.x - x0;
    box->y0 = state.y + y0;
    box->y1 = state.y + y1;
    box->z0 = state.z - 18.0f;
    box->z1 = state.z + 17.0f;
    box->sparkKind = 1;
    return box;
}

void KakutouChara::Shatter(const MotionState& state, int paramA) {
    for (int k = 0; k < 12; ++k) {
        const int kind = 18 + hm::rand() % 3;
        GetEffectManager()->Spawn(kind, state.x, state.y, state.z, state.facingRight, -1, paramA, 0);
    }
}

// An a of -1 continues the flight, another value starts it as that action. The box isn't kept for
// later steps, so its effects go into words: 0 the landing damage, 2 to 4 the thrower's index, the
// attack id and the facing, 13 the damage of the body as a missile, 14 the rise of a bounce.
void KakutouChara::ReactionKind2(PlayerRecord* record, int a, AttackBox* box) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        AttackBox none;
        const AttackBox& b = box ? *box : none;
        BeginAction(state);
        state.action = a;
        SetScratchFloat(10, Sane(b.facingRight ? b.knockX : -b.knockX));
        SetScratchFloat(11, Sane(b.knockY));
        scratch[0] = hm::Trunc(b.damage);
        SetScratchFloat(13, b.followDamage);
        scratch[2] = b.owner;
        scratch[3] = GetAttackList()->NextId();
        // Enters the missile's id as ReceiveHit does for a hit taken, so the player counts as
        // already hit by its own flying body.
        record->PushHitId(static_cast<std::int16_t>(scratch[3]));
        scratch[4] = b.facingRight;
        SetScratchFloat(14, b.launchRise);
        state.animId = 17;
        state.airborne = 1;
        state.hitStatus = 1;
        record->FreeDrawTransform();
    }
    const float vy = VerticalStep(-1, ScratchFloat(11), 0);
    SetScratchFloat(11, vy);
    CollisionBody query;
    FlightStep(record, state, query, vy);
    if (GroundProbe(query, state)) {
        const auto landing = static_cast<float>(scratch[0]);
        state.hitPoints -= landing;
        PushGaugeTrail(record, state, landing);
        ApplyMove(state, query);
        record->SetState(state);
        if (ScratchFloat(14) == 0.0f) {
            Down(record, 33);
            return;
        }
        // Bounces: launched again by a notice in the next hit pass.
        auto* notice = new AttackBox;
        // Kind 11 falls to the default case of BoxApplies, so the notice gets through although
        // hitStatus is 1. noDamage keeps the landing from costing points twice, and knockDown
        // leads React past the flinch.
        notice->kind = 11;
        notice->noBonus = 1;
        notice->noDamage = 1;
        notice->knockDown = 1;
        notice->knockY = 5.0f;
        notice->launchRise = ScratchFloat(14);
        notice->facingRight = state.facingRight;
        record->AddHitNotice(notice);
        return;
    }
    // The starting step puts out no box. A negative followDamage turns the missile off, while 0
    // still makes a box.
    if (state.actionFrames >= 1 && ScratchFloat(13) >= 0.0f) {
        const int rating = record->profile.ratings[3];
        AttackBox* body = BodyBox(record, state, ScaleByLevel(rating, state, ScratchFloat(13)), -5, 5, -40, -30);
        // The hit is credited to the thrower, not to the flying player. Each step makes a new box
        // but reuses the id in word 3, so the whole flight counts as one attack.
        body->owner = static_cast<std::int16_t>(scratch[2]);
        body->facingRight = static_cast<std::uint8_t>(scratch[4]);
        body->attackId = static_cast<std::int16_t>(scratch[3]);
        body->vulnerableBonus = static_cast<float>(7 - rating);
        body->knockDown = 1;
        body->noBonus = 1;
        body->knockX = 1.0f;
        body->knockY = -3.0f;
        body->x0 = state.x - 5.0f;
        body->x1 = state.x + 5.0f;
        GetAttackList()->Add(body);
    }
    ApplyMove(state, query);
    record->SetState(state);
}

// StartFlight sets the flight going, FlightStep handles the walls, and the first ground contact
// ends it in shards and Down. Until then the body spins and can strike others on its way.
void KakutouChara::ReactionKind5(PlayerRecord* record, PlayerRecord*, int a, AttackBox* box) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        AttackBox none;
        const AttackBox& b = box ? *box : none;
        if (state.action != a && scratch[0] != b.kind) record->FreeDrawTransform();
        StartFlight(record, state, b, a, false);
        scratch[0] = b.reaction;
        scratch[1] = GetAttackList()->NextId();
        SetScratchFloat(12, b.followDamage);
        if (b.reaction == 1) record->FreeDrawTransform();
    }
    const float vy = LaunchStep(state.actionFrames, ScratchFloat(11), 0);
    SetScratchFloat(11, vy);
    CollisionBody query;
    const bool bounced = FlightStep(record, state, query, vy);
    SpriteTransform* t = record->GetDrawTransform();
    // A bounce starts the turn afresh. Word 10 is already reversed by now, so the spin below
    // changes direction in this same step.
    if (bounced) t->angle = 0.0f;
    const float vx = ScratchFloat(10);
    if (state.actionFrames == 0) {
        t->pivotFlags = 3;
        if (t->pivotY == 0.0f) t->pivotY = 10.0f;
    }
    t->angle += vx >= 0.0f ? kSpin : -kSpin;
    if (GroundProbe(query, state)) {
        record->FreeDrawTransform();
        ApplyMove(state, query);
        state.y = std::floor(state.y);
        record->SetState(state);
        Shatter(state, 1);
        moveobj::ThrowShards(record->profile.playerIndex);
        Sound(19);
        Down(record, 33);
        return;
    }
    ApplyMove(state, query);
    // followDamage is just a switch here; the damage comes from the body's weight. At weight 10
    // the upper box does (10 + 14) * 2 = 48 and the lower one 2 * 10 + 8 = 28. The lower box is
    // kind 6, which BoxApplies accepts only at hitStatus 2, so it is the one for downed players.
    if (ScratchFloat(12) != 0.0f) {
        const float w = static_cast<float>(record->profile.weight);
        AttackBox* upper = BodyBox(record, state, (w + 14.0f) * 2.0f, -25, 25, -40, -10);
        upper->knockDown = 1;
        upper->wrapper = 1;
        upper->knockX = 0.5f;
        upper->knockY = 5.2f;
        upper->attackId = static_cast<std::int16_t>(scratch[1]);
        GetAttackList()->Add(upper);
        AttackBox* lower = BodyBox(record, state, 2.0f * w + 8.0f, -25, 25, -5, 8);
        lower->kind = 6;
        lower->attackId = static_cast<std::int16_t>(scratch[1]);
        GetAttackList()->Add(lower);
    }
    const float degrees = t->angle * 180.0f / 3.14159f;
    GetEffectManager()->Spawn(17, state.x, state.y - 40.0f, state.z, state.facingRight, -1, 1, hm::Trunc(degrees));
    record->SetState(state);
}

// React sends a hit on a player in action 36 back here, so it restarts the flight with new speeds
// while downFrames runs on. The lump ends by sliding into a wall, or by time once it is on the
// ground.
void KakutouChara::Stunned(PlayerRecord* record, PlayerRecord*, int a, AttackBox* box) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        AttackBox none;
        const AttackBox& b = box ? *box : none;
        record->FreeDrawTransform();
        StartFlight(record, state, b, a, false);
        scratch[0] = GetAttackList()->NextId();
        // The lump's time counts like a knock-down's.
        if (state.downFrames == -1) state.downFrames = 0;
    }
    float vx = ScratchFloat(10), vy = ScratchFloat(11);
    if (state.airborne) vy = LaunchStep(state.actionFrames, vy, 0);
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {vx, state.airborne ? vy : 0.0f, 0.0f});
    query.tall = 1;
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (query.vx != wanted) {
        // A sliding lump breaks on the wall, while a flying one bounces at three quarters speed.
        // FlightStep isn't used because it treats both alike.
        if (!state.airborne) {
            WallCrash(record, state, true, true, false);
            state.pendingPoints = static_cast<std::int16_t>(state.pendingPoints - 5);
            Sound(19);
            ApplyMove(state, query);
            // The lump's count ends with it: the knock-down that follows
            // counts its own time from 0.
            state.downFrames = -1;
            record->SetState(state);
            Shatter(state, 0);
            CrashLaunch(record, state, wanted < 0.0f);
            return;
        }
        vx *= -0.75f;
        WallCrash(record, state, false, true, true);
    }
    if (!state.airborne) {
        // Copied before StepCheck, because that call starts a fall of its own in both the state
        // and the action words.
        const MotionState before = state;
        const ActionWords words = SaveActionWords();
        if (StepCheck(record, query, state)) {
            // Off a ledge the lump stays a lump, now falling: its own copy
            // goes on (no turn, its counters kept) with the fall's velocity.
            state = before;
            RestoreActionWords(words);
            state.airborne = 1;
            vx = query.vx;
            vy = -2.0f;
            SetScratchFloat(12, query.vz);
        }
    } else if (GroundProbe(query, state)) {
        // Landing keeps 0.65 of the speed, 4.0 becoming 2.6. Nothing here slows the slide
        // afterwards.
        state.airborne = 0;
        vy = 0.0f;
        vx *= 0.65f;
    }
    ApplyMove(state, query);
    if (!state.airborne) state.y = std::floor(state.y);
    SetScratchFloat(10, vx);
    SetScratchFloat(11, vy);
    // A sliding lump has vy 0 and so goes on striking others; one that has just left a ledge has
    // -2 and doesn't.
    if (vy >= 0.0f) {
        AttackBox* body = BodyBox(record, state, (static_cast<float>(record->profile.weight) + 14.0f) * 2.0f, -15, 15,
                                  -40, 0);
        body->kind = 11;
        body->knockDown = 1;
        body->wrapper = 1;
        body->attackId = static_cast<std::int16_t>(scratch[0]);
        body->knockX = 1.3f;
        body->knockY = -3.2f;
        GetAttackList()->Add(body);
    }
    const std::int16_t r = static_cast<std::int16_t>(ReviveTime(record->profile.ratings[7], state, 0) + 90);
    if (!state.airborne) Mash(record, state, r);
    // Time running out in the air changes nothing until the lump has landed.
    if (state.downFrames < r || state.airborne) {
        GetEffectManager()->Spawn(17, state.x + (state.facingRight ? 3.0f : -3.0f), state.y - 28.0f, state.z,
                                  state.facingRight, -1, 0, 0);
        record->SetState(state);
        return;
    }
    state.hitsInRow = state.downHits = state.stunTimer = state.stunDamage = 0;
    state.downFrames = -1;
    record->SetState(state);
    record->FreeDrawTransform();
    const std::int16_t in = record->inputMasks[0];
    // With no direction held the player hops backward. Left and right set the side outright, right
    // winning if both are held, and up wins over down. Up or down shortens the sideways part: 2.7
    // * 0.785 is about 2.12.
    float bx = state.facingRight ? -2.7f : 2.7f, bz = 0.0f;
    if (in & INPUT_LEFT) bx = -2.7f;
    if (in & INPUT_RIGHT) bx = 2.7f;
    if (in & INPUT_UP) {
        bz = -0.75f;
        bx *= 0.785f;
    } else if (in & INPUT_DOWN) {
        bz = 0.75f;
        bx *= 0.785f;
    }
    SetScratchFloat(10, bx);
    SetScratchFloat(11, -3.0f);
    SetScratchFloat(12, bz);
    Sound(19);
    Shatter(state, 0);
    BreakFree(record, 11);
}

// Tells its start by actionFrames 0, not by the argument. Setting the count to 1 keeps the next
// call from starting the stumble again.
void KakutouChara::HitReaction30(PlayerRecord* record, int) {
    MotionState state;
    record->GetState(&state);
    if (state.actionFrames == 0) {
        BeginAction(state);
        state.action = 30;
        SetScratchFloat(10, state.facingRight ? -2.0f : 2.0f);
        SetScratchFloat(11, 0.0f);
        state.animId = 14;
        state.stunTimer = 0;
        Sound(6);
        state.actionFrames = 1;
    } else {
        TickCounters(state);
    }
    if (state.actionFrames >= 40) {
        state.hitsInRow = 0;
        state.downHits = 0;
        state.stunTimer = 20;
        record->SetState(state);
        Stand(record, 0);
        return;
    }
    // The push fades by a quarter each step: 1.5, 1.125, 0.84 and so on, about 6 units in all from
    // the starting 2.0.
    const float vx = ScratchFloat(10) * 0.75f;
    SetScratchFloat(10, vx);
    CollisionBody query;
    if (state.airborne) {
        const float vy = VerticalStep(-1, ScratchFloat(11), 0);
        SetScratchFloat(11, vy);
        MakeMoveQuery(query, {state.x, state.y, state.z}, {vx, vy, 0.0f});
        query.tall = 1;
        query.footOffset = 0;
        if (GroundProbe(query, state)) state.airborne = 0;
    } else {
        MakeMoveQuery(query, {state.x, state.y, state.z}, {vx, 0.0f, 0.0f});
        query.footOffset = 0;
        GetStageSet()->HitWalls(query);
        if (StepCheck(record, query, state)) return;
    }
    ApplyMove(state, query);
    record->SetState(state);
}
