// The rule by which an attack box hits a fighter, and what the hit does.
#include <algorithm>

#include "chara/behaviour_steps.h"
#include "chara/kakutou_chara.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"

namespace {

constexpr int kRosterBurstProof = 16;
constexpr int kRosterWeakProof = 24;

using charastep::Follows;

}  // namespace

// Decides by hitStatus and kind whether the box lands, then by owner: a player's own box lands on
// it only as kind 8 or 9, and kind 9 lands on nobody else. Though const, it changes the state
// passed in: kinds 6 and 7 count a hit at hitStatus 2 and clear reviveSet before the owner is
// looked at.
bool KakutouChara::BoxApplies(PlayerRecord* record, MotionState& state, const AttackBox& box) const {
    const int s = state.hitStatus;
    bool applies;
    switch (box.kind) {
    case 0: applies = s == 0; break;
    case 1: applies = s == 0 || (s == 3 && record->WasHitLastBy(box.attackId)); break;
    case 2: case 8: case 9: applies = s == 0 || (s == 3 && Follows(box, state.lastAttackId)); break;
    case 3: applies = s != 2; break;
    case 4: case 5: applies = s == 0 && !state.airborne && state.action != 5; break;
    case 6: case 7:
        applies = s == 2;
        if (applies) {
            ++state.downHits;
            state.reviveSet = 0;
        }
        break;
    case 10: applies = false; break;
    default: applies = true; break;
    }
    const bool own = box.owner == record->profile.playerIndex;
    if (own) return applies && (box.kind == 8 || box.kind == 9);
    return applies && box.kind != 9;
}

// Works in a fixed order: poison and weakness, damage, storing the state, spark and sound, the
// attacker's state, and last the reaction. hurt may be null, which SpawnSpark allows for.
void KakutouChara::ReceiveHit(PlayerRecord* record, PlayerRecord* players, AttackBox* box, const std::int32_t* hurt) {
    MotionState state;
    record->GetState(&state);
    const int status = state.hitStatus;
    // A knocked-out player only fades away: knocked flying again it would
    // fall, fade and give its tokens a second time.
    if (OutOfTheFight(state)) return;
    if (status == 4 || (state.objectProof && box->fromObject)) return;
    const bool applies = BoxApplies(record, state, *box);
    if (!applies) {
        record->SetState(state);  // a downed player still counts the hit it dodged
        return;
    }
    const CharaProfile& profile = record->profile;
    const int roster = profile.rosterIndex;
    if (box->burst && roster != kRosterBurstProof) ++burstCounter;
    // The sum is capped at the box's own time, so poison doesn't pile up: 100 frames left and a
    // box of 720 give 720, not 820. Weakness below works the same way.
    if (box->poison != 0 && roster != kPoisonProofRoster && roster != kRosterBurstProof)
        poisonFrames = std::min<std::int16_t>(static_cast<std::int16_t>(poisonFrames + box->poison), box->poison);
    if (box->weakTime != 0 && roster != kRosterWeakProof)
        weakFrames = std::min<std::int16_t>(static_cast<std::int16_t>(weakFrames + box->weakTime), box->weakTime);
    state.lastAttacker = box->owner;
    state.lastAttackId = box->attackId;
    state.lastHitFacing = box->facingRight;

    ++state.hitsInRow;
    float d1 = box->damage;
    // A long row of hits loses force but each still counts at least 1: four hits of 10 count 10,
    // 10, 9 and 8. d1 goes unscaled into the stun count, while d is adjusted by rating 6 for the
    // hit points.
    if (state.hitsInRow == 3) d1 -= 1.0f;
    if (state.hitsInRow >= 4) d1 -= 2.0f;
    d1 = std::max(d1, 1.0f);
    float d = DivideByLevel(profile.ratings[6], state, d1);
    // The bonus needs an empty stun count, so follow-up hits don't get it again while that count
    // stands.
    if ((state.vulnerable || weakFrames != 0) && state.stunDamage == 0 && !box->fromObject && !box->noBonus) {
        d += box->vulnerableBonus;
        d1 += 5.0f;
        GetSoundEffectBank()->PlayEffect(14, 0);
        if (box->owner >= 0 && box->owner != profile.playerIndex)
            SpawnPickup(0, state.x, state.y, state.z, box->knockX * (box->facingRight ? 1.2f : -1.2f),
                        box->knockY * 1.5f, 0.0f, box->owner);
    }
    if (box->dropsPickup)
        SpawnPickup(0, state.x, state.y - 20.0f, state.z + 1.0f, box->knockX * (box->facingRight ? 1.4f : -1.4f),
                    box->knockY * 1.4f, 0.0f, state.lastAttacker);
    // Overrides what was worked out above for d: the cut for a long row, the rating and the bonus.
    if (box->kind == 6 || box->fullDamage) d = box->damage;
    const float before = state.hitPoints;
    if (!box->noDamage) state.hitPoints -= d;
    state.lastDamage = d;
    state.lastHitPointLoss = before - state.hitPoints;
    state.wasHit = 1;
    if (!box->noDamage) PushGaugeTrail(record, state, d);
    // From 18 on, the next hit first lifts the count to 36, React's limit for a launch, however
    // light the hit is. Three hits of 10 give 10 (flinch), 20 (stagger), then 36 + 9 = 45
    // (launched).
    if (state.stunDamage >= 18) state.stunDamage = 36;
    state.stunDamage = static_cast<std::int16_t>(state.stunDamage + hm::TruncTo<std::int16_t>(d1));
    record->PushHitId(box->attackId);
    record->SetState(state);

    if (box->sparkKind != -1) SpawnSpark(*box, state, hurt);
    if (box->hitSound != -1) GetSoundEffectBank()->PlayEffect(box->hitSound, 0);
    if (box->owner >= 0 && box->owner < kPlayerCount) {
        MotionState attacker;
        PlayerManager* manager = GetPlayerManager();
        manager->GetState(&attacker, box->owner);
        // Each landed hit empties struckByObject first, so it marks at most the latest victim;
        // struck is left to add up.
        for (std::uint8_t& b : attacker.struckByObject) b = 0;
        const int me = profile.playerIndex;
        if (me >= 0 && me < kPlayerCount) (box->fromObject ? attacker.struckByObject : attacker.struck)[me] = 1;
        manager->SetState(attacker, box->owner);
        record->GetState(&state);  // the attacker may be this player (kinds 8, 9)
    }
    box->AddVictim(profile.playerIndex);

    // status is from before the hit. Kind 12 has already done its damage here, but it moves only a
    // fighter whose status was 0.
    if (box->kind == 12 && status != 0) return;
    if (state.armoured) {
        state.flashColour = 0xFF0000;
        state.flashTimer = 21;
        record->SetState(state);
        return;
    }
    React(record, players, state, box);
}

// The order matters: a lump stays a lump whatever hits it, and kind 6 on a downed player is
// settled before the stun limits are looked at. What passes those limits is sent off by
// box->reaction.
void KakutouChara::React(PlayerRecord* record, PlayerRecord* players, MotionState& state, AttackBox* box) {
    if (state.action == 36) {
        Stunned(record, players, 36, box);
        return;
    }
    if ((state.action == 33 || state.action == 7) && box->kind == 6) {
        const int rating = record->profile.ratings[7];
        const std::int16_t r = ReviveTime(rating, state, 0);
        // Makes room in a short down time: with r 20 and a count of 0 the count becomes -5,
        // leaving 25 frames.
        if (state.downHits <= 1 && r < 25) state.downFrames = static_cast<std::int16_t>(state.downFrames + r - 25);
        if (box->reviveAdjust != 0) {
            // Leaves exactly reviveAdjust frames: a time of 100 and an adjust of 30 set the count
            // to 70. reviveSet then stops Mash from shortening it.
            state.downFrames = static_cast<std::int16_t>(ReviveTime(rating, state, 0) - box->reviveAdjust);
            state.reviveSet = 1;
        }
        if (box->knockY != 0.0f) {
            record->SetState(state);
            Launched(record, players, 31, box);
        } else {
            state.animTick = 1000;
            record->SetState(state);
        }
        return;
    }
    // staggerOnly wins over being airborne, over knockDown and over a full stun count, and it also
    // skips the flinch.
    if ((state.stunDamage < 36 && !state.airborne && !box->knockDown) || box->staggerOnly) {
        if (state.stunDamage < 18 && !box->staggerOnly)
            Flinch(record, players, 28, box);
        else
            Stagger(record, players, 29, box);
        return;
    }
    switch (box->reaction) {
    case 0: case 1: case 3: case 4: Launched(record, players, 31, box); break;
    case 2: ReactionKind2(record, 32, box); break;
    case 5: ReactionKind5(record, players, 35, box); break;
    case 6: Stunned(record, players, 36, box); break;
    default: break;
    }
}

void KakutouChara::SpawnSpark(const AttackBox& box, const MotionState& state, const std::int32_t* hurt) {
    int kind = box.sparkKind;
    if (kind == 0 && hm::Trunc(box.damage) >= 18) kind = 1;
    // A notice without a hurt rectangle sparks at the player's body.
    float cx = state.x, cy = state.y - 32.0f, zo = 0.0f;
    if (hurt) {
        const float left = static_cast<float>(hurt[0]), top = static_cast<float>(hurt[1]);
        const float right = static_cast<float>(hurt[2]), bottom = static_cast<float>(hurt[3]);
        // The spark sits at the box's middle, pulled inside the hurt rectangle. The max keeps
        // clamp's upper bound from falling below its lower one, which would be undefined
        // behaviour.
        cx = std::clamp((box.x0 + box.x1) / 2.0f, left, std::max(left, right));
        cy = std::clamp((box.y0 + box.y1) / 2.0f, top, std::max(top, bottom));
        if (box.x0 < left && box.x1 > right) cx = static_cast<float>(hurt[0] + (hurt[2] - hurt[0]) / 2);
        zo = box.z1 - state.z;
        if (box.y0 < top && box.y1 > bottom) {
            zo = 0.0f;
            cy = static_cast<float>(hurt[1] + (hurt[3] - hurt[1]) / 2);
        }
    }
    const float baseZ = box.kind == 4 || box.kind == 6 ? state.z : box.z1;
    GetEffectManager()->Spawn(kind, cx, cy - zo - 17.0f, baseZ + zo, box.facingRight ? 0 : 1, -1, 0, 0);
}
