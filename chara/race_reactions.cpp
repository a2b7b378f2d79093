// How a race runner is hit: which boxes reach it, the damage and the spark,
// and its reactions (flinching, staggering, flying, lying down and getting
// up again).
#include <algorithm>
#include <cmath>

#include "chara/behaviour_steps.h"
#include "chara/race_chara.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/player_manager.h"
#include "match/stage_set.h"

namespace {

// Decides what an attack box does to a runner and plays the reaction that follows. ReceiveHit
// filters the box, takes the damage and adds to stunDamage, and that total picks Flinch, Stagger
// or Launched. A flight ends in LaunchLanding, which bounces the runner up once or passes it to
// Down, and Down leads to KnockedOut or GetUp. The methods edit a copy of the motion state, so the
// copy must be stored with SetState before a call that is handed only the record. Values a
// reaction needs on later frames lie in scratch.
enum : int { kStand = 0, kFlinch = 28, kStagger = 29, kLaunched = 31, kDown = 33, kDownHeld = 34 };
enum : int { kGetUp = 38, kKnockedOut = 61 };
enum : int { kRatingDefence = 6, kRatingGetUp = 7, kSoundDown = 12 };
// Slots of scratch. These five hold plain integers; the ones in the next enum hold floats and go
// through ScratchFloat and SetScratchFloat.
enum : int { kWordSpin = 0, kWordTilt = 1, kWordThrownBody = 2, kWordBodyId = 3, kWordPush = 4 };
enum : int { kWordVx = 10, kWordVy = 11, kWordFallDamage = 12, kWordBounce = 13 };

// No hit throws a runner faster than this a frame, across or up.
constexpr float kSpeedLimit = 16.0f;
constexpr float kDamageLimit = 30000.0f;
// In radians: one degree a frame, up to 120 degrees either way.
constexpr float kTiltStep = 0.017453277f, kTiltLimit = 2.0943933f;
// About 13 and 26 degrees a frame, for spins 3 and 4.
constexpr float kSpin3 = 0.2268926f, kSpin4 = 0.4537852f;
constexpr int kMashFrom = 36, kMashStep = 12;

using charastep::Bounded;

using charastep::Follows;

// Whether the box's kind lets it reach a runner of this hit status.
bool KindReaches(const PlayerRecord* record, const MotionState& state, const AttackBox& box) {
    // Launched leaves status 1 or 3 and Down leaves 2. A runner in status 2 is therefore reached
    // only by kinds that fall to the default, such as 4 or 6.
    const int s = state.hitStatus;
    switch (box.kind) {
    case 0: return s == 0;
    case 1: return s == 0 || (s == 3 && record->WasHitLastBy(box.attackId));
    case 2: case 8: case 9: return s == 0 || (s == 3 && Follows(box, state.lastAttackId));
    case 3: return s != 2;
    case 10: return false;
    default: return true;
    }
}

using charastep::SetPivot;

// True only on the frame the button goes down, so holding it adds nothing.
bool Pressed(const std::int16_t* history, std::int16_t button) {
    return (history[0] & button) && !(history[1] & button);
}

}  // namespace

// Any index may be passed: the -1 that Launched stores for a self-inflicted hit simply gives null.
PlayerRecord* RaceChara::RunnerInRace(int index) {
    if (index < 0 || index >= kPlayerCount) return nullptr;
    PlayerRecord* record = GetPlayerManager()->GetRecord(index);
    if (!record || !record->state.inPlay || record->state.leftField) return nullptr;
    return record;
}

// --- The hit --------------------------------------------------------------------

void RaceChara::ReceiveHit(PlayerRecord* record, PlayerRecord* players, AttackBox* box, const std::int32_t* hurt) {
    MotionState state;
    record->GetState(&state);
    const int status = state.hitStatus;
    if (status == 4 || (state.objectProof && box->fromObject)) return;
    // A runner that has finished is out of the race: its goal run is struck
    // by nothing, and neither are the frames before it (crossed in the air,
    // landing), where a neighbour's blow or bolt would knock it about.
    if (state.finished) return;
    if (!KindReaches(record, state, *box)) return;
    const int me = record->profile.playerIndex;
    const bool own = box->owner == me;
    // Kind 8 strikes its owner and others alike, kind 9 its owner alone, and every other kind
    // spares its owner.
    if (own ? box->kind != 8 && box->kind != 9 : box->kind == 9) return;

    state.lastAttacker = box->owner;
    state.lastAttackId = box->attackId;
    state.lastHitFacing = box->facingRight;
    ++state.hitsInRow;
    float d = Bounded(box->damage, kDamageLimit);
    // Later hits of a run are weaker, but never below 1: four hits of 5 count as 5, 5, 4 and 3.
    if (state.hitsInRow == 3) d -= 1.0f;
    if (state.hitsInRow >= 4) d -= 2.0f;
    d = std::max(d, 1.0f);
    // Only the hit point loss is divided by defence; the stun below adds d undivided. A fullDamage
    // box also skips the reduction for runs.
    const float loss = box->fullDamage ? Bounded(box->damage, kDamageLimit)
                                       : DivideByLevel(record->profile.ratings[kRatingDefence], state, d);
    const float before = state.hitPoints;
    // A noDamage box still stuns and sets off a reaction. lastDamage keeps the loss it would have
    // caused, while lastHitPointLoss comes out as 0.
    if (!box->noDamage) {
        state.hitPoints -= loss;
        PushGaugeTrail(record, state, loss);
    }
    state.lastDamage = loss;
    state.lastHitPointLoss = before - state.hitPoints;
    state.wasHit = 1;
    // A runner already at the stagger level is raised to the launch level. From 0, a hit of 20
    // gives 20 and staggers; a second hit of 5 then gives 36 + 5 = 41.
    if (state.stunDamage >= 18) state.stunDamage = 36;
    state.stunDamage = static_cast<std::int16_t>(std::min(30000, state.stunDamage + hm::Trunc(d)));
    record->PushHitId(box->attackId);
    record->SetState(state);

    if (box->sparkKind != -1) HitSpark(*box, state, hurt);
    if (box->hitSound != -1) GetSoundEffectBank()->PlayEffect(box->hitSound, 0);
    // An attacker that has left the race is told nothing.
    if (PlayerRecord* attacker = RunnerInRace(box->owner)) {
        MotionState a;
        attacker->GetState(&a);
        // Wiped before the new mark is set, so struckByObject names at most the victim of this
        // hit, while struck keeps its older marks.
        for (std::uint8_t& b : a.struckByObject) b = 0;
        if (me >= 0 && me < kPlayerCount) (box->fromObject ? a.struckByObject : a.struck)[me] = 1;
        attacker->SetState(a);
        record->GetState(&state);  // the attacker may be this runner (kinds 8, 9)
    }
    box->AddVictim(static_cast<std::int16_t>(me));

    // This tests the status from before the hit: the damage stands, but the runner's current
    // action goes on.
    if (box->kind == 12 && status != 0) return;
    // A runner in the air is launched again however small its stun. A reaction number not listed
    // here changes no action, though the damage has been taken.
    if (state.stunDamage >= 36 || state.airborne || box->knockDown) {
        switch (box->reaction) {
        case 0: case 1: case 3: case 4: Launched(record, players, kLaunched, box); break;
        default: break;  // the race has no other flights
        }
        return;
    }
    if (state.stunDamage >= 18)
        Stagger(record, players, kStagger, box);
    else
        Flinch(record, players, kFlinch, box);
}

void RaceChara::HitSpark(const AttackBox& box, const MotionState& state, const std::int32_t* hurt) {
    int kind = box.sparkKind;
    if (kind == 0 && box.damage >= 18.0f) kind = 1;
    float cx = (box.x0 + box.x1) / 2.0f, cy = (box.y0 + box.y1) / 2.0f;
    float o = box.z1 - state.z;
    if (hurt) {
        const float left = static_cast<float>(hurt[0]), top = static_cast<float>(hurt[1]);
        // std::clamp needs a low bound no higher than the high one, so an inverted rectangle is
        // flattened first.
        const float right = static_cast<float>(std::max(hurt[0], hurt[2]));
        const float bottom = static_cast<float>(std::max(hurt[1], hurt[3]));
        cx = std::clamp(cx, left, right);
        cy = std::clamp(cy, top, bottom);
        // A box that overlaps the body on both sides puts the spark in the middle of the body.
        // With a box from 0 to 100 and a body from 60 to 80, the centre 50 is clamped to 60, then
        // becomes 70.
        if (box.x0 < left && box.x1 > right) cx = (left + right) / 2.0f;
        if (box.y0 < top && box.y1 > bottom) {
            cy = (top + bottom) / 2.0f;
            o = 0.0f;
        }
    }
    // o is added to the depth and taken off the height, so the sum of the two stays the same
    // whatever o is.
    const float z = box.kind == 4 || box.kind == 6 ? o + state.z : o + box.z1;
    GetEffectManager()->Spawn(kind, cx, cy - o - 17.0f, z, box.facingRight ? 0 : 1, -1, 0, 0);
}

// --- Flinch and stagger -----------------------------------------------------------

// The end of a flinch or a stagger: the run of hits is over, and the damage
// taken is forgiven 20 frames later unless another hit comes first.
void RaceChara::StandAfterStun(PlayerRecord* record, MotionState& state) {
    state.hitsInRow = 0;
    state.downHits = 0;
    state.stunTimer = 20;
    record->SetState(state);
    Stand(record, kStand);
}

void RaceChara::Flinch(PlayerRecord* record, PlayerRecord*, int a, AttackBox* box) {
    MotionState state;
    record->GetState(&state);
    if (ContinueOrBegin(state, a)) {
        const bool boxRight = box && box->facingRight;
        scratch[kWordPush] = boxRight ? 1 : -1;
        // 15 is for a push the way the runner faces, 14 for one against it.
        state.animId = (state.facingRight != 0) == boxRight ? 15 : 14;
        state.stunTimer = 0;
    }
    if (state.actionFrames >= 35) {
        StandAfterStun(record, state);
        return;
    }
    CollisionBody query;
    // The push is one unit a frame while actionFrames is 0 or 1; later frames only test walls and
    // ground.
    const float push = state.actionFrames <= 1 ? static_cast<float>(scratch[kWordPush]) : 0.0f;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {push, 0.0f, 0.0f});
    query.footOffset = 0;
    GetStageSet()->HitWalls(query);
    if (StepCheck(record, query, state)) return;
    Finish(record, state, query);
}

void RaceChara::Stagger(PlayerRecord* record, PlayerRecord*, int a, AttackBox*) {
    MotionState state;
    record->GetState(&state);
    if (ContinueOrBegin(state, a)) {
        state.animId = 16;
        state.stunTimer = 0;
        // DropItem is handed only the record, so the new action is stored first and the copy read
        // again afterwards; an old copy would overwrite its changes.
        record->SetState(state);
        DropItem(record);
        record->GetState(&state);
    }
    if (state.actionFrames >= 50) {
        StandAfterStun(record, state);
        return;
    }
    record->SetState(state);
    FollowCarried(record);
}

// --- Flying -----------------------------------------------------------------------

void RaceChara::Launched(PlayerRecord* record, PlayerRecord*, int a, AttackBox* box) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        AttackBox none;
        const AttackBox& b = box ? *box : none;
        if (state.action != kLaunched) record->FreeDrawTransform();
        const std::int16_t partner = state.partner;
        BeginAction(state);
        state.partner = partner;
        state.action = a;
        // With no attacker stored for its own box, Down finds nobody to tell of the knock-down.
        state.lastAttacker = b.owner == record->profile.playerIndex ? -1 : b.owner;
        bool right = b.facingRight != 0;
        // A wrapper box throws away from its centre, whichever way it faces: centre 100 and runner
        // at 120 means a flight to the right.
        if (b.wrapper) right = (b.x0 + b.x1) / 2.0f < state.x;
        const float knockX = Bounded(b.knockX, kSpeedLimit);
        SetScratchFloat(kWordVx, right ? knockX : -knockX);
        SetScratchFloat(kWordVy, Bounded(b.knockY, kSpeedLimit));
        scratch[kWordTilt] = right ? 1 : 0;
        // 18 when thrown the way it faces, otherwise 17. Down turns these into 20 and 19.
        state.animId = right == (state.facingRight != 0) ? 18 : 17;
        state.hitStatus = b.launchStatus == 3 ? 3 : 1;
        state.airborne = 1;
        scratch[kWordSpin] = b.reaction;
        SetScratchFloat(kWordFallDamage, Bounded(b.followDamage, kDamageLimit));
        SetScratchFloat(kWordBounce, Bounded(b.launchRise, kSpeedLimit));
        // fellOut is used up here. The flying body gets one attack id for the whole flight, which
        // also goes on the runner's own hit list.
        if (state.fellOut) {
            scratch[kWordThrownBody] = 1;
            scratch[kWordBodyId] = GetAttackList()->NextId();
            record->PushHitId(static_cast<std::int16_t>(scratch[kWordBodyId]));
            state.fellOut = 0;
        }
        record->SetState(state);
        DropItem(record);
        if (b.reaction == 1) record->FreeDrawTransform();
        record->GetState(&state);
    }
    SetScratchFloat(kWordVy, Bounded(VerticalStep(0, ScratchFloat(kWordVy), 0), kSpeedLimit));
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {Bounded(ScratchFloat(kWordVx), kSpeedLimit),
                                                        ScratchFloat(kWordVy), 0.0f});
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    // A vx changed by HitWalls means a wall was struck. This frame still moves by the vx the wall
    // left; the reversed speed, say 8 turned into -6, counts from the next.
    const bool bounced = query.vx != wanted;
    if (bounced) {
        SetScratchFloat(kWordVx, ScratchFloat(kWordVx) * -0.75f);
        state.animId = state.animId == 17 ? 18 : 17;
        scratch[kWordTilt] = scratch[kWordTilt] ? 0 : 1;
    }
    if (scratch[kWordSpin] != 1) {
        SpriteTransform* t = record->GetDrawTransform();
        if (bounced) t->angle = 0.0f;
        if (state.actionFrames == 0) SetPivot(t);
        const float vx = ScratchFloat(kWordVx);
        // Spins 3 and 4 keep turning in the direction of flight, while the others lean slowly up
        // to the limit. Spin 1 skips this block and is not turned.
        if (scratch[kWordSpin] == 3 || scratch[kWordSpin] == 4) {
            const float step = scratch[kWordSpin] == 3 ? kSpin3 : kSpin4;
            t->angle += vx >= 0.0f ? step : -step;
        } else {
            t->angle = std::clamp(t->angle + (scratch[kWordTilt] ? kTiltStep : -kTiltStep), -kTiltLimit, kTiltLimit);
        }
    } else if (bounced && record->drawTransform) {
        record->drawTransform->angle = 0.0f;
    }
    if (GroundProbe(query, state)) {
        LaunchLanding(record, state, query);
        return;
    }
    if (scratch[kWordThrownBody]) ThrownBodyBoxes(record, state);
    Finish(record, state, query);
}

void RaceChara::LaunchLanding(PlayerRecord* record, MotionState& state, CollisionBody& query) {
    const float bounce = ScratchFloat(kWordBounce);
    // A stored rise is spent on the first landing and zeroed, so the next landing is final. The
    // fall damage waits for that one.
    if (bounce != 0.0f) {
        SetScratchFloat(kWordVy, bounce);
        SetScratchFloat(kWordBounce, 0.0f);
        scratch[kWordSpin] = 3;
        record->FreeDrawTransform();
        SetPivot(record->GetDrawTransform());
        state.stunDamage = 0;
        state.stunTimer = 0;
        GetSoundEffectBank()->PlayEffect(kSoundDown, 0);
        Finish(record, state, query);
        return;
    }
    const float fall = ScratchFloat(kWordFallDamage);
    if (fall > 0.0f) {
        const float d = DivideByLevel(record->profile.ratings[kRatingDefence], state, fall);
        state.hitPoints -= d;
        PushGaugeTrail(record, state, d);
    }
    record->FreeDrawTransform();
    // The move is applied here so that y can be rounded down; Finish then gets an empty body, so
    // the same step is not passed on twice.
    ApplyMove(state, query);
    state.y = std::floor(state.y);
    Finish(record, state, CollisionBody{});
    Down(record, kDown);
}

void RaceChara::ThrownBodyBoxes(const PlayerRecord* record, const MotionState& state) const {
    // The lighter the runner, the larger the value passed: weight 3 gives 5.
    const float w = static_cast<float>(record->profile.weight);
    AddThrownBodyBoxes(record, state, scratch[kWordBodyId], 8.0f - w);
}

// --- Down -------------------------------------------------------------------------

void RaceChara::Down(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // Only a runner still in the race hears that it knocked this one down.
        if (RunnerInRace(state.lastAttacker)) {
            CharaBehaviour* attacker = GetPlayerManager()->GetBehaviour(state.lastAttacker);
            if (attacker) attacker->NotifyKnockDown(record->profile.playerIndex, state.lastAttacker);
        }
        // Read before the new animId replaces it, since the pose on the ground depends on the
        // flight's.
        const int previous = state.animId;
        const std::int16_t partner = state.partner;
        BeginAction(state);
        state.partner = partner;
        state.action = a;
        state.animId = previous == 18 ? 20 : 19;
        state.airborne = 0;
        if (state.downFrames == -1) state.downFrames = 0;
        state.stunDamage = 0;
        state.stunTimer = 0;
        state.hitStatus = 2;
        GetSoundEffectBank()->PlayEffect(kSoundDown, 0);
        state.wallCrashArmed = 1;
    }
    // From tick 1000 the sprite may be drawn turned. Tick 1001 sets about 75 or 280 degrees by
    // facing and animId, and tick 1015 drops the transform and restarts the count.
    if (state.animTick >= 1000) {
        SpriteTransform* t = record->GetDrawTransform();
        if (state.animTick == 1001) {
            t->pivotFlags = 3;
            const bool first = (state.facingRight && state.animId != 19) || (!state.facingRight && state.animId == 19);
            t->angle = first ? 1.3089958f : 4.8869176f;
            t->offsetX = first ? 18.0f : -24.0f;
        }
        if (state.animTick == 1015) {
            record->FreeDrawTransform();
            state.animTick = 0;
        }
    } else {
        record->FreeDrawTransform();
    }
    const std::int16_t r = ReviveTime(record->profile.ratings[kRatingGetUp], state, 0);
    // For the first 36 frames downFrames is held at 0, so neither time nor button presses bring
    // the runner closer to rising.
    if (state.actionFrames < kMashFrom) {
        state.downFrames = 0;
    } else {
        std::int16_t history[kInputHistory];
        record->GetInputHistory(history);
        int mash = 0;
        if (Pressed(history, INPUT_A)) mash += kMashStep;
        if (Pressed(history, INPUT_B)) mash += kMashStep;
        // Presses stop counting near the end if downHits is not 0. With r at 100, one press at 74
        // gives 86, but at 75 it gives nothing.
        const bool takenBack = (r - state.downFrames <= 25 && state.downHits != 0) || state.reviveSet;
        if (!takenBack) state.downFrames = static_cast<std::int16_t>(std::min(30000, state.downFrames + mash));
        if (state.action == kDownHeld && !state.reviveSet)
            state.downFrames = static_cast<std::int16_t>(std::min(30000, state.downFrames + 2));
    }
    // kDownHeld returns here in every case, even with no hit points left, so its action must be
    // changed from elsewhere.
    if ((state.downFrames < r && state.hitPoints > 0.0f) || state.action == kDownHeld) {
        record->SetState(state);
        return;
    }
    if (state.hitPoints <= 0.0f) {
        record->SetState(state);
        record->FreeDrawTransform();
        KnockedOut(record, kKnockedOut);
        return;
    }
    // downFrames is 0 on the first frame, so this is reached only when r is 0 or less; the runner
    // then stays down a frame longer in status 1.
    if (state.actionFrames == 0) {
        state.hitStatus = 1;
        record->SetState(state);
        return;
    }
    state.hitsInRow = 0;
    state.downHits = 0;
    state.stunTimer = 0;
    state.stunDamage = 0;
    // -1 means no time on the ground is running; the next Down turns it into 0.
    state.downFrames = -1;
    record->SetState(state);
    record->FreeDrawTransform();
    GetUp(record, kGetUp);
}
