// The fighting base's reactions to a hit: flinching, staggering, being
// launched, lying down and getting up, and the knock-out fade.
#include <algorithm>
#include <cmath>

#include "chara/behaviour_steps.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"

namespace {

// The spins are in radians: the slow one is 1 degree a frame up to 120 degrees, and reactions 3
// and 4 turn 13 and 26 degrees a frame without a limit.
constexpr float kSpinLimit = 2.09439f;
constexpr float kSpinSlow = 0.0174533f;
constexpr float kSpinReaction3 = 0.226893f;
constexpr float kSpinReaction4 = 0.453785f;
using charastep::Sound;

// The tokens a knocked-out player leaves for the one who knocked it out.
struct KnockOutToken {
    int cell;
    float vx, vy, vz;
};
// Four tokens fly up and out towards the corners, and the fifth goes straight up.
constexpr KnockOutToken kKnockOutTokens[5] = {
    {0, 2.0f, -3.5f, 1.0f}, {0, -2.0f, -3.5f, 1.0f}, {0, 2.0f, -3.5f, -1.0f}, {0, -2.0f, -3.5f, -1.0f},
    {1, 0.0f, -5.0f, 0.0f},
};

using charastep::SetPivot;

// Flinch, stagger and the carrier's stumble end alike.
void EndStun(MotionState& state) {
    state.hitsInRow = 0;
    state.downHits = 0;
    state.stunTimer = 20;
}

}  // namespace

// A short recoil of 40 frames. The push direction is settled on entry and kept in scratch[10],
// since later frames are not relied on to bring the box.
void KakutouChara::Flinch(PlayerRecord* record, PlayerRecord*, int a, AttackBox* box) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        int push = box && !box->facingRight ? -1 : 1;
        // For a wrapper box its facing says nothing useful about the side, so the push goes away
        // from the middle of the box: one spanning 100 to 140 pushes a character at 110 to the
        // left.
        if (box && box->wrapper) push = (box->x0 + box->x1) / 2.0f >= state.x ? -1 : 1;
        BeginKeepingPartner(state);
        state.action = a;
        // Pose 15 is for a box facing the same way as the character. Pose 14 covers the opposite
        // case and a missing box.
        state.animId = box && (state.facingRight != 0) == (box->facingRight != 0) ? 15 : 14;
        state.stunTimer = 0;
        scratch[10] = push;
    }
    if (state.actionFrames >= 40) {
        EndStun(state);
        record->SetState(state);
        Stand(record, 0);
        return;
    }
    // The push is one unit on each of frames 0 and 1, less if a wall shortens it. When StepCheck
    // returns true the local state is dropped, as in GroundMove.
    if (state.actionFrames <= 1) {
        CollisionBody query;
        MakeMoveQuery(query, {state.x, state.y, state.z}, {static_cast<float>(scratch[10]), 0.0f, 0.0f});
        query.footOffset = 0;
        GetStageSet()->HitWalls(query);
        if (StepCheck(record, query, state)) return;
        ApplyMove(state, query);
    }
    record->SetState(state);
    FollowCarried(record);
}

void KakutouChara::Stagger(PlayerRecord* record, PlayerRecord*, int a, AttackBox*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginKeepingPartner(state);
        state.action = a;
        state.animId = 16;
        state.stunTimer = 0;
        // DropItem works on the record, so the state is stored before it and read back after it.
        // Keeping the old copy would undo whatever it changed there.
        record->SetState(state);
        DropItem(record);
        record->GetState(&state);
    }
    if (state.actionFrames >= 60) {
        EndStun(state);
        record->SetState(state);
        Stand(record, 0);
        return;
    }
    record->SetState(state);
    FollowCarried(record);
}

// Entry copies the hit out of the box into scratch, so later frames need no box. Word 0 is the
// reaction, word 1 the direction, word 2 the fall-out flag and word 3 its attack id. Floats 10 and
// 11 are the speeds, 12 the landing damage and 13 the rise of a second flight. The flight ends in
// Down.
void KakutouChara::Launched(PlayerRecord* record, PlayerRecord*, int a, AttackBox* box) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        AttackBox none;
        const AttackBox& b = box ? *box : none;
        if (state.action != a && scratch[0] != b.kind) record->FreeDrawTransform();
        // A launch by one's own box records no attacker, and Down then gives nobody a pickup or a
        // knock-down.
        state.lastAttacker = b.owner == record->profile.playerIndex ? -1 : b.owner;
        bool towardPlus = b.facingRight != 0;
        if (b.wrapper) towardPlus = (b.x0 + b.x1) / 2.0f < state.x;
        const float vx = towardPlus ? b.knockX : -b.knockX;
        BeginKeepingPartner(state);
        state.action = a;
        SetScratchFloat(10, Sane(vx));
        SetScratchFloat(11, Sane(b.knockY));
        scratch[1] = towardPlus ? 1 : 0;
        // Pose 18 is for flying the way the character faces and 17 for flying backwards. Down
        // picks its lying pose from this.
        state.animId = towardPlus == (state.facingRight != 0) ? 18 : 17;
        state.airborne = 1;
        state.hitStatus = b.launchStatus != 0 ? b.launchStatus : 1;
        scratch[0] = b.reaction;
        scratch[2] = 0;
        // The flag is used up here, so a later launch is an ordinary one. The id goes on the
        // character's own hit list as well as on the boxes its falling body puts out.
        if (state.fellOut) {
            scratch[2] = 1;
            scratch[3] = GetAttackList()->NextId();
            record->PushHitId(static_cast<std::int16_t>(scratch[3]));
            state.fellOut = 0;
        }
        SetScratchFloat(12, b.followDamage);
        SetScratchFloat(13, b.launchRise);
        if (b.reaction == 1) record->FreeDrawTransform();
        record->SetState(state);
        DropItem(record);
        record->GetState(&state);
    }
    const float vy = VerticalStep(state.actionFrames, ScratchFloat(11), 0);
    SetScratchFloat(11, vy);
    CollisionBody query;
    const bool bounced = FlightStep(record, state, query, vy);
    SpriteTransform* t = record->GetDrawTransform();
    // After a bounce the sprite starts again from upright, and the slow spin changes direction.
    if (bounced) {
        t->angle = 0.0f;
        scratch[1] = scratch[1] ? 0 : 1;
    }
    const float vx = ScratchFloat(10);
    // Reaction 1 does not spin at all. The fast spins follow the current sideways speed, while the
    // slow one follows the direction in scratch[1].
    if (scratch[0] != 1) {
        if (state.actionFrames == 0) SetPivot(t);
        if (scratch[0] == 3 || scratch[0] == 4) {
            const float step = scratch[0] == 3 ? kSpinReaction3 : kSpinReaction4;
            t->angle += vx >= 0.0f ? step : -step;
        } else if (scratch[1]) {
            t->angle = std::min(t->angle + kSpinSlow, kSpinLimit);
        } else {
            t->angle = std::max(t->angle - kSpinSlow, -kSpinLimit);
        }
    }
    if (GroundProbe(query, state)) {
        const float rise = ScratchFloat(13);
        // A box with a launch rise sends the body up once more on its first landing. Clearing word
        // 13 makes this happen once, and the frame count returns to 0 so that VerticalStep starts
        // a new flight. The 30 frames added to downFrames shorten the later wait on the ground.
        if (rise != 0.0f) {
            SetScratchFloat(11, rise);
            SetScratchFloat(13, 0.0f);
            scratch[0] = 3;
            record->FreeDrawTransform();
            SetPivot(record->GetDrawTransform());
            state.downFrames = static_cast<std::int16_t>(state.downFrames + 30);
            state.actionFrames = 0;
            state.animTick = 0;
            ApplyMove(state, query);
            record->SetState(state);
            Sound(12);
            return;
        }
        // The landing damage is taken before Down runs, because Down checks the hit points to
        // decide on a knock-out.
        const float landing = ScratchFloat(12);
        if (landing > 0.0f) {
            const float d = DivideByLevel(record->profile.ratings[6], state, landing);
            state.hitPoints -= d;
            PushGaugeTrail(record, state, d);
        }
        record->FreeDrawTransform();
        ApplyMove(state, query);
        state.y = std::floor(state.y);
        record->SetState(state);
        Down(record, 33);
        return;
    }
    ApplyMove(state, query);
    if (scratch[2]) {
        // Dropping back from the top after a fall-out: the body strikes
        // whoever it lands on.
        const float w = static_cast<float>(record->profile.weight);
        AddThrownBodyBoxes(record, state, scratch[3], 2.0f * w + 8.0f);
    }
    record->SetState(state);
}

void KakutouChara::Down(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        if (state.lastAttacker >= 0 && state.lastAttacker < kPlayerCount) {
            // The flight that ended here left its speed in words 10 and 11.
            SpawnPickup(0, state.x, state.y, state.z, Sane(ScratchFloat(10)), -Sane(ScratchFloat(11)), 0.0f,
                        state.lastAttacker);
            CharaBehaviour* attacker = GetPlayerManager()->GetBehaviour(state.lastAttacker);
            if (attacker) attacker->NotifyKnockDown(record->profile.playerIndex, state.lastAttacker);
        }
        // The flight pose has to be read before it is replaced: 18 leads to lying pose 20,
        // anything else to 19.
        const int previous = state.animId;
        BeginAction(state);
        state.action = a;
        state.airborne = 0;
        state.hitStatus = 2;
        state.animId = previous == 18 ? 20 : 19;
        state.stunDamage = 0;
        state.stunTimer = 0;
        // -1 is the value a finished knock-down leaves. Any other count is kept, so frames gained
        // during the flight still shorten the wait.
        if (state.downFrames == -1) state.downFrames = 0;
        Sound(12);
        state.wallCrashArmed = 1;
    }
    // Ticks from 1000 up are a separate stretch of animation: the sprite is tilted at 1001, let go
    // at 1015, and the count then returns to 0. Below 1000 no draw transform is kept.
    if (state.animTick >= 1000) {
        SpriteTransform* t = record->GetDrawTransform();
        if (state.animTick == 1001) {
            t->pivotFlags = 3;
            const bool first = (state.facingRight && state.animId == 19) || (!state.facingRight && state.animId != 19);
            t->angle = first ? 4.88692f : 1.309f;
            t->offsetX = first ? -24.0f : 18.0f;
        }
        if (state.animTick == 1015) {
            record->FreeDrawTransform();
            state.animTick = 0;
        }
    } else {
        record->FreeDrawTransform();
    }
    const std::int16_t r = ReviveTime(record->profile.ratings[7], state, 0);
    Mash(record, state, r);
    if (state.action == 34 && !state.reviveSet) state.downFrames = static_cast<std::int16_t>(state.downFrames + 2);
    // The character stays down until downFrames reaches the revive time. With no hit points left
    // the wait is skipped.
    if (state.downFrames < r && state.hitPoints > 0.0f) {
        record->SetState(state);
        return;
    }
    // Action 34 neither gets up nor is knocked out from here. It is tested before the hit points,
    // so it stays down even at 0.
    if (state.action == 34) {
        record->SetState(state);
        return;
    }
    if (state.hitPoints <= 0.0f) {
        record->SetState(state);
        record->FreeDrawTransform();
        KnockedOut(record, 61);
        return;
    }
    // Even with the wait already over, the character lies for at least this one frame before
    // getting up.
    if (state.actionFrames == 0) {
        state.hitStatus = 1;
        record->SetState(state);
        return;
    }
    state.hitsInRow = state.downHits = state.stunTimer = state.stunDamage = 0;
    state.downFrames = -1;
    record->SetState(state);
    record->FreeDrawTransform();
    GetUp(record, 38);
}

// Fades the body out: the tokens come at frame 9 and the player leaves play at frame 19.
void KakutouChara::KnockedOut(PlayerRecord* record, int a) {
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
        if (state.downFrames == -1) state.downFrames = 0;
        scratch[0] = 0;
    }
    // Alpha drops by 10 a frame, from 255 at frame 0 to 165 at frame 9 and 65 at frame 19, and
    // goes in the top byte above white.
    const std::uint32_t alpha = static_cast<std::uint32_t>(255 - 10 * state.actionFrames) & 0xFF;
    state.tint = alpha << 24 | 0xFFFFFF;
    if (state.actionFrames == 9) {
        GetEffectManager()->Spawn(2, state.x, state.y - 30.0f, state.z + 20.0f, state.facingRight, -1, 0, 0);
        if (state.lastAttacker >= 0 && state.lastAttacker < kPlayerCount)
            for (const KnockOutToken& t : kKnockOutTokens)
                SpawnPickup(t.cell, state.x, state.y, state.z, t.vx, t.vy, t.vz, state.lastAttacker);
    }
    // The record stays in place but out of play, with the body parked far above the stage.
    if (state.actionFrames == 19) {
        state.inPlay = 0;
        state.y = -10000.0f;
        state.pointsShown = 0;
    }
    record->SetState(state);
}

// scratch[2] has this meaning in action 31 alone, as other actions use the word for their own
// values.
bool KakutouChara::DroppingBackIn(const MotionState& state) const { return state.action == 31 && scratch[2] != 0; }

// A knocked-out player counts as out from the first frame of its fade, before inPlay is cleared.
bool KakutouChara::OutOfTheFight(const MotionState& state) { return state.action == 61 || !state.inPlay; }

void KakutouChara::DropCarriedOnLaunch(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    if (state.partner == -1) return;
    // A partner index that names no player is only cleared.
    if (PlayerRecord* carried = GetPlayerManager()->GetRecord(state.partner)) {
        MotionState s;
        carried->GetState(&s);
        // The large addition brings the carried player's time on the ground towards its end. The
        // cap of 30000 keeps the sum within 16 bits: 25000 becomes 30000, not 35000.
        s.downFrames = static_cast<std::int16_t>(std::min(30000, s.downFrames + 10000));
        carried->SetState(s);
    }
    state.partner = -1;
    record->SetState(state);
}

// Does nothing until stunDamage is above 1. It then searches all players for any whose partner is
// this one, since the link is stored on the carrier's side.
void KakutouChara::FreeFromCarrier(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    if (state.stunDamage <= 1) return;
    PlayerManager* manager = GetPlayerManager();
    for (int i = 0; i < kPlayerCount; ++i) {
        PlayerRecord* other = manager->GetRecord(i);
        if (!other || other == record || other->state.partner != record->profile.playerIndex) continue;
        MotionState s;
        other->GetState(&s);
        s.partner = -1;
        // Swaps the carrying poses for the free-handed ones that these actions choose on entry,
        // such as 24 for 1 in a walk and 26 for 4 in the air. Without this the carrier would keep
        // the carrying pose until its next action.
        switch (s.action) {
        case 0: case 4: s.animId = 0; break;
        case 1: s.animId = 1; break;
        case 3: s.animId = 2; break;
        case 6: case 7: case 9: case 10: s.animId = 4; break;
        default: break;
        }
        other->SetState(s);
    }
}
