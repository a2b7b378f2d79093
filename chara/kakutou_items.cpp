// The fighting base's item actions: swinging the held object (B) and
// throwing it (A), on the ground and in the air, light and heavy; using a
// charged wand's boost; and picking objects up.
#include <cmath>

#include "chara/behaviour_steps.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "match/supply_items.h"
#include "platform/core/crt.h"

namespace {

// 20 degrees in radians, the spin given to a thrown object; its sign follows the side it is thrown
// to.
constexpr float kThrowSpin = 0.349066f;

using charastep::Sound;

// The held wand when it still holds its charge, else null.
FieldObject6* ChargedWand(const PlayerRecord* record) { return ChargedWand(record->carried.get()); }

// One boost of the stat item: the two ratings it lowers and its flash colour.
struct Boost {
    std::int16_t MotionState::*value;
    int ratings[2];
    std::uint32_t flash;
};
// UseBoost adds the row number to 6 to choose its effect, so the order of the rows matters.
constexpr Boost kBoosts[4] = {
    {&MotionState::boostAttack, {0, 1}, 0xC80000},
    {&MotionState::boostThrow, {2, 3}, 0x7D7D00},
    {&MotionState::boostSpeed, {4, 5}, 0x0000C8},
    {&MotionState::boostDefence, {6, 7}, 0x00C800},
};

}  // namespace

// --- Common steps ------------------------------------------------------------------

void KakutouChara::StartGroundItemAction(PlayerRecord* record, MotionState& state, int a, int animation) {
    // Remembers whether the action began in a slide; the swing's factor and the throw's strength
    // depend on it later.
    jumpFromDash = StartSlidingAction(record, state, a, animation) ? 1 : 0;
}

// The slide lasts while the frame count is below 10 minus word 0: a 4 there gives frames 0 to 5.
// On false the callers return at once and leave the record as it is.
bool KakutouChara::GroundItemMove(PlayerRecord* record, MotionState& state) {
    const bool sliding = state.actionFrames < 10 - scratch[0];
    return GroundMove(record, state, sliding ? ScratchFloat(10) : 0.0f, sliding ? ScratchFloat(11) : 0.0f, true);
}

// Changes action in mid-air without losing the motion: BeginAction resets the words, so the three
// speeds are saved and put back. Word 0 carries on the frames spent in the air, and word 2 marks a
// start from action 7, which makes swings and throws stronger. The hold count of action 6, or 0
// after another action, is returned because the callers keep it in different words.
int KakutouChara::StartAirItemAction(MotionState& state, int a, int animation) {
    const int before = state.action;
    const float v[3] = {ScratchFloat(10), ScratchFloat(11), ScratchFloat(12)};
    const int held = before == 6 ? scratch[0] : 0;
    const int airFrames = state.actionFrames + 1;
    BeginAction(state);
    state.airborne = 1;
    for (int k = 0; k < 3; ++k) SetScratchFloat(10 + k, v[k]);
    scratch[0] = airFrames;
    scratch[2] = before == 7 ? 1 : 0;
    state.action = a;
    state.animId = static_cast<std::int16_t>(animation);
    state.vulnerable = 1;
    return held;
}

// On true the moved position is in the caller's copy alone, so the caller has to store it. On
// false the step has taken the player over, and that copy must not be stored.
bool KakutouChara::AirItemMove(PlayerRecord* record, MotionState& state, int holdWord, bool landingEndsSpecial) {
    CollisionBody query;
    if (HeldJumpAirStep(record, state, query, 0, holdWord, landingEndsSpecial)) return false;
    ApplyMove(state, query);
    return true;
}

// Puts out one frame's box for the held object, or none with empty hands. The object's x range is
// written for a player facing left: -40 to -10 at x 100 gives 60 to 90 facing left and 110 to 140
// facing right. BodyBox takes its offsets the other way round.
void KakutouChara::PutSwingBox(PlayerRecord* record, const MotionState& state, std::int16_t attackId,
                               float factor) {
    const FieldObject* held = record->carried.get();
    if (!held) return;
    const int rating = record->profile.ratings[2];
    auto* box = new AttackBox;
    box->damage = ScaleByLevel(rating, state, static_cast<float>(held->power)) * factor;
    box->vulnerableBonus = static_cast<float>(7 - rating);
    box->owner = record->profile.playerIndex;
    box->facingRight = state.facingRight;
    box->attackId = attackId;
    const float x0 = static_cast<float>(held->swingBox[0]), x1 = static_cast<float>(held->swingBox[2]);
    box->x0 = state.facingRight ? state.x - x1 : state.x + x0;
    box->x1 = state.facingRight ? state.x - x0 : state.x + x1;
    box->y0 = state.y + static_cast<float>(held->swingBox[1]);
    box->y1 = state.y + static_cast<float>(held->swingBox[3]);
    box->z0 = state.z - 18.0f;
    box->z1 = state.z + 17.0f;
    box->knockX = 1.0f;
    box->knockY = -3.0f;
    box->sparkKind = 0;
    if (held->smokeTimer != 0) box->poison = 720;
    GetAttackList()->Add(box);
}

// The angle and pivot of the hold are cleared so that they don't carry over into the flight. x is
// taken from the player, while y shifts by half of holdX from where the object was held.
void KakutouChara::ReleaseThrownObject(FieldObject& o, const MotionState& state, float vx, float vy) {
    o.facingRight = state.facingRight;
    o.spin = state.facingRight ? -kThrowSpin : kThrowSpin;
    o.vx = vx;
    o.vy = vy;
    o.vz = 0.0f;
    o.x = state.x;
    o.y += static_cast<float>(o.holdX) * 0.5f;
    o.transform.angle = 0.0f;
    o.transform.pivotX = 0.0f;
    o.transform.pivotY = 0.0f;
    o.inFlight = 1;
    o.attackOn = 1;
    o.launchPending = 1;
}

void KakutouChara::ThrowHeld(PlayerRecord* record, const MotionState& state, bool air, bool heavyThrow) {
    if (!record->carried) return;
    if (!heavyThrow) OnThrowItem(record);
    // The light throw's hook may have taken the object.
    if (!record->carried) return;
    // The test of air is needed: a ground throw keeps throwRecovery in word 2, which would
    // otherwise pass for a dash jump.
    const bool dashJump = air && scratch[2] != 0;
    const bool sliding = !air && jumpFromDash;
    FieldObject* o = record->carried.get();
    int c = o->throwClass;
    if (dashJump)
        c += 2;
    else if (air || sliding)
        c += 1;
    const int rating = record->profile.ratings[3];
    const float m = LaunchByLevel(rating, &state, c);
    const float side = state.facingRight ? 1.0f : -1.0f;
    // With m 10 a light throw leaves at 10 on the ground, and at 8 with a vertical speed of 2 in
    // the air. A heavy one leaves at 2.5, or at 2 with 0.5.
    float speed = heavyThrow ? m * 0.25f : m;
    if (air) speed *= 0.8f;
    ReleaseThrownObject(*o, state, side * speed, air ? (heavyThrow ? m * 0.25f : m) * 0.2f : 0.0f);
    o->dashThrow = sliding || dashJump ? 1 : 0;
    if (air) o->airThrow = 1;
    o->owner = record->profile.playerIndex;
    o->throwLevel = static_cast<std::int16_t>(rating);
    o->attackId = GetAttackList()->NextId();
    const float scaled = ScaleByLevel(rating, state, static_cast<float>(o->power));
    // A scaled power of 20 does 23 standing, 25 sliding, 28 in the air and 28.2 from a dash jump.
    o->damage = air ? scaled * 1.25f + (dashJump ? 3.2f : 3.0f) : scaled * (sliding ? 1.1f : 1.0f) + 3.0f;
    // Ownership passes from the hands to the list here, so the object's fields are filled in
    // first.
    GetFieldObjectList()->Add(record->TakeCarried());
    Sound(3);
}

// --- Swings ------------------------------------------------------------------------

void KakutouChara::ItemAttackB(PlayerRecord* record, int a) {
    // Checked on every call, since the timing below is read from the held object each time; the
    // heavy swing copies it into words instead.
    if (!record->carried) {
        Stand(record, 0);
        return;
    }
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        if (ChargedWand(record)) {
            ItemAttackBFollowUp(record, 49);
            return;
        }
        StartGroundItemAction(record, state, a, 29);
        scratch[1] = GetAttackList()->NextId();
    }
    const FieldObject* held = record->carried.get();
    const int s = held->swingStart, e = held->swingLength;
    // With s 10 and e 6 the animation is held back through frame 2, the box is out on frames 10 to
    // 15, and the action ends at frame 24.
    if (state.actionFrames >= s + e + 8) {
        record->SetState(state);
        Stand(record, 0);
        return;
    }
    // Has to come before GroundItemMove: nothing after that call stores the state, so a later
    // change would be lost.
    if (state.actionFrames <= s - 8) state.animTick = -1;
    if (!GroundItemMove(record, state)) return;
    if (state.actionFrames >= s && state.actionFrames <= s + 5)
        PutSwingBox(record, state, static_cast<std::int16_t>(scratch[1]), jumpFromDash ? 1.1f : 1.0f);
    if (state.actionFrames == s) Sound(3);
}

void KakutouChara::HeavyItemAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        if (!record->carried) {
            Stand(record, 0);
            return;
        }
        StartGroundItemAction(record, state, a, 35);
        scratch[1] = GetAttackList()->NextId();
        // Copied at the start because a spent object is dropped halfway, and the swing still has
        // to run to its end.
        scratch[2] = record->carried->swingStart;
        scratch[3] = record->carried->swingLength;
    }
    const int s = scratch[2], e = scratch[3];
    if (state.actionFrames >= s + e + 8) {
        record->SetState(state);
        Stand(record, 0);
        return;
    }
    if (record->carried && record->carried->spent) {
        record->SetState(state);
        DropItem(record);
        record->GetState(&state);
    }
    if (state.actionFrames <= s - 8) state.animTick = -1;
    if (!GroundItemMove(record, state)) return;
    if (state.actionFrames >= s && state.actionFrames <= s + 5)
        PutSwingBox(record, state, static_cast<std::int16_t>(scratch[1]), jumpFromDash ? 1.1f : 1.0f);
    if (state.actionFrames == s) Sound(3);
}

void KakutouChara::AirItemAttackB(PlayerRecord* record, int a) { AirSwing(record, a, false); }

void KakutouChara::AirHeavyItemAttackB(PlayerRecord* record, int a) { AirSwing(record, a, true); }

void KakutouChara::AirSwing(PlayerRecord* record, int a, bool heavySwing) {
    if (!record->carried) {
        // An object gone from the hands mid-swing (spent, or blown up)
        // leaves the body to fall on with the swing's speeds.
        if (record->state.airborne)
            Fall(record, 9);
        else
            Stand(record, 0);
        return;
    }
    MotionState state;
    record->GetState(&state);
    // The words differ between the two: the light swing keeps its hold
    // count in word 1 and its id in word 3, the heavy one the other way
    // round, with the object's timing in words 4 and 5.
    const int idWord = heavySwing ? 1 : 3, holdWord = heavySwing ? 3 : 1;
    if (a == -1) {
        TickCounters(state);
    } else {
        scratch[holdWord] = StartAirItemAction(state, a, heavySwing ? 36 : 30);
        scratch[idWord] = GetAttackList()->NextId();
        scratch[4] = record->carried->swingStart;
        scratch[5] = record->carried->swingLength;
    }
    // The swing runs on for this step without its object, and PutSwingBox then does nothing. The
    // next call finds empty hands and turns into a fall.
    if (heavySwing && record->carried->spent) {
        record->SetState(state);
        DropItem(record);
        record->GetState(&state);
    }
    const int s = scratch[4];
    if (!AirItemMove(record, state, holdWord, false)) return;
    if (state.actionFrames <= s - 8) state.animTick = -1;
    // The light swing strikes for 10 frames, the heavy one from s onward. Neither has a closing
    // frame: the action goes on until AirItemMove returns false or the hands are empty.
    const bool due = heavySwing ? state.actionFrames >= s : state.actionFrames >= s && state.actionFrames <= s + 9;
    if (due) PutSwingBox(record, state, static_cast<std::int16_t>(scratch[idWord]), scratch[2] ? 1.35f : 1.25f);
    if (state.actionFrames == s) Sound(3);
    // FollowCarried is given only the record, so the new position has to be stored first.
    record->SetState(state);
    FollowCarried(record);
}

void KakutouChara::ItemAttackBFollowUp(PlayerRecord* record, int a) {
    if (!record->carried) {
        Stand(record, 0);
        return;
    }
    MotionState state;
    record->GetState(&state);
    if (a == -1)
        TickCounters(state);
    else
        StartGroundItemAction(record, state, a, 34);
    if (state.actionFrames >= 18) {
        record->SetState(state);
        Stand(record, 0);
        return;
    }
    if (!GroundItemMove(record, state)) return;
    if (state.actionFrames == 5) {
        if (FieldObject6* wand = ChargedWand(record)) {
            // Read afresh, so that storing the boost doesn't put older values back over those
            // GroundItemMove left in the record.
            record->GetState(&state);
            UseBoost(record, state);
            // With the charge gone, ItemAttackB swings the wand instead of coming here.
            wand->charged = 0;
            record->SetState(state);
        }
    }
}

// Raises one boost drawn at random. A boost qualifies while either of its two ratings is still
// above it: with ratings 3 and 5 a boost of 4 can go to 5, but no further.
void KakutouChara::UseBoost(PlayerRecord* record, MotionState& state) {
    const CharaProfile& profile = record->profile;
    auto qualifies = [&](int pick) {
        const Boost& b = kBoosts[pick];
        const int boost = state.*b.value;
        return profile.ratings[b.ratings[0]] - boost > 0 || profile.ratings[b.ratings[1]] - boost > 0;
    };
    bool drawn[4] = {};
    int pick = 0;
    // Draws until a boost qualifies or every one has come up once.
    for (;;) {
        pick = hm::rand() % 4;
        drawn[pick] = true;
        if (qualifies(pick) || (drawn[0] && drawn[1] && drawn[2] && drawn[3])) break;
    }
    const Boost& b = kBoosts[pick];
    // Tested again because the loop also ends when no boost qualifies. The flash and the effect
    // come either way, and the caller spends the charge.
    if (qualifies(pick)) state.*b.value = static_cast<std::int16_t>(state.*b.value + 1);
    state.flashColour = b.flash;
    state.flashTimer = 60;
    GetEffectManager()->Spawn(6 + pick, state.x, state.y - 50.0f, state.z, 1, profile.playerIndex, 0, 0);
}

// --- Throws ------------------------------------------------------------------------

void KakutouChara::ItemAttackA(PlayerRecord* record, int a) { GroundThrow(record, a, false); }

void KakutouChara::HeavyItemAttackA(PlayerRecord* record, int a) { GroundThrow(record, a, true); }

// The timing is copied into words because the object leaves the hands at frame t + 7, before the
// action is over. With t 6 and u 4 the animation is held back through frame 6, the release comes
// at 13 and the action ends at 30.
void KakutouChara::GroundThrow(PlayerRecord* record, int a, bool heavyThrow) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        if (!record->carried) {
            Stand(record, 0);
            return;
        }
        StartGroundItemAction(record, state, a, heavyThrow ? 27 : 31);
        scratch[1] = record->carried->throwStart;
        scratch[2] = record->carried->throwRecovery;
    }
    const int t = scratch[1], u = scratch[2];
    if (state.actionFrames >= t + u + 20) {
        record->SetState(state);
        Stand(record, 0);
        return;
    }
    if (state.actionFrames <= t) state.animTick = -1;
    if (!GroundItemMove(record, state)) return;
    if (state.actionFrames == t + 7) ThrowHeld(record, state, false, heavyThrow);
}

void KakutouChara::AirItemAttackA(PlayerRecord* record, int a) { AirThrow(record, a, false); }

void KakutouChara::AirHeavyItemAttackA(PlayerRecord* record, int a) { AirThrow(record, a, true); }

// The hands are checked at the start alone: after the release the player stays in this action with
// nothing held until AirItemMove returns false. There is no closing frame.
void KakutouChara::AirThrow(PlayerRecord* record, int a, bool heavyThrow) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        if (!record->carried) {
            Stand(record, 0);
            return;
        }
        scratch[1] = StartAirItemAction(state, a, heavyThrow ? 28 : 32);
        scratch[3] = GetAttackList()->NextId();
        scratch[4] = record->carried->throwStart;
    }
    const int t = scratch[4];
    if (!AirItemMove(record, state, 1, true)) return;
    if (state.actionFrames <= t) state.animTick = -1;
    if (state.actionFrames == t + 7) ThrowHeld(record, state, true, heavyThrow);
    record->SetState(state);
    FollowCarried(record);
}

// --- Picking up --------------------------------------------------------------------

void KakutouChara::DashOnOrStand(PlayerRecord* record, int before) {
    if (before == 3 || before == 13 || before == 17)
        Dash(record, 3);
    else
        Stand(record, 0);
}

void KakutouChara::PickUp(PlayerRecord* record, int a) { PickUpItem(record, a, false); }

void KakutouChara::PickUpHeavy(PlayerRecord* record, int a) { PickUpItem(record, a, true); }

void KakutouChara::PickUpItem(PlayerRecord* record, int a, bool heavyItem) {
    MotionState state;
    record->GetState(&state);
    const bool first = a != -1;
    if (!first) {
        TickCounters(state);
    } else {
        const std::uint8_t fromDash = jumpFromDash;
        const int before = state.action;
        BeginAction(state);
        // BeginAction resets jumpFromDash, so it is put back by hand. Word 0 then tells
        // DashOnOrStand how to go on: 3, 13 or 17 leads into a dash, anything else into standing.
        jumpFromDash = fromDash;
        scratch[0] = fromDash ? 3 : before;
        state.action = a;
        state.airborne = 0;
        state.animId = 22;
    }
    // Weakness holds the animation back through frame 12 and moves the end from frame 6 to 18.
    // Clearing word 0 also drops the dash, so a weakened player stands afterwards.
    if (weakFrames != 0 && state.actionFrames <= 12) {
        state.animTick = -1;
        scratch[0] = 0;
    }
    if (state.actionFrames >= (weakFrames != 0 ? 18 : 6)) {
        record->SetState(state);
        DashOnOrStand(record, scratch[0]);
        return;
    }
    record->SetState(state);
    // On its first step a heavy object is left where it is; it follows the hands from the next
    // step on.
    if (!(heavyItem && first)) FollowCarried(record);
}
