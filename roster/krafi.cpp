// Krafi's spirit, her counter and weapon stances, the catch of a thrown
// weapon, the dashing slash, and her computer player.
#include "roster/krafi.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/numeric.h"
#include "foundation/sprite_renderer.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

// The two actions in which ParryInStance may run; PreEndFrame tests for both, so the plain and the
// forward version parry alike.
constexpr int kCounterA = 16, kCounterAForward = 17;
constexpr int kItemB = 45, kItemA = 50, kDashingSlash = 56, kCatchPose = 57;
constexpr int kStanceAnimation = 43, kParriedAnimation = 44, kSlashAnimation = 41, kCatchAnimation = 42;
constexpr int kSoundSwing = 3;   // swing00.wav
constexpr int kSoundSlash = 36;  // krafi00.wav

// Scratch words of the stances and the slash (word 0, 10 and 11 are the
// slide out of a dash).
constexpr int kParriedWord = 1, kFirstIdWord = 2, kStrikeIdWord = 3;

// The stances' timelines.
constexpr int kWaitFrom = 2, kWaitEnd = 59, kFlashAt = 2, kDashFlagOff = 3;
// Wait puts this on the state's flash at frame 2. The bare stance flashes for 42 frames and the
// weapon stance for 45.
constexpr std::uint32_t kFlashGrey = 0x808080;
constexpr std::int16_t kStanceFlash = 42, kItemStanceFlash = 45;
// Both ends are inclusive: the bare stance parries on frames 2 to 26, the weapon stance on 2 to
// 33. Waiting lasts through frame 58, so the rest of the stance is open to attacks, though the
// bare stance can still catch a thrown weapon.
constexpr int kParryFrom = 2, kParryUntil = 26, kItemParryUntil = 33;
// Counted from the parry, not from the start of the stance, because Parry sets actionFrames back
// to 0.
constexpr int kAnswerBoxes = 1, kAnswerOpen = 2, kAnswerEnd = 25;
// The weapon answer guards on frames 0 to 15 and strikes on 1 to 9, so the guard box outlasts the
// strikes; the hit status is cleared on frame 10, just after the last strike.
constexpr int kGuardUntil = 15, kStrikeFrom = 1, kStrikeUntil = 9, kItemAnswerOpen = 10;
constexpr std::int16_t kParriedStatus = 4;
constexpr float kStanceHalfWidth = 20.0f, kItemStanceHalfWidth = 24.0f, kParryHeight = 70.0f;
constexpr float kSparkRaise = 17.0f;

// The catch pose and the dashing slash.
constexpr int kCatchEnd = 8;
// Frames 0 to 7 run at full speed, 8 to 19 slow down, and from 20 to 29 she stands still until the
// move ends at 30.
constexpr int kSlashEnd = 30, kSlashFull = 8, kSlashStill = 20, kSlashBoxFrom = 2, kSlashBoxUntil = 7;
constexpr int kTrailFrom = 2, kTrailUntil = 25;
constexpr float kSlashBoost = 5.5f;
constexpr std::int16_t kWeaponPoison = 720;

// The counter stance's answer.
constexpr roster::BoxRow kAnswer[] = {
    // x        y           z          damage                  kind reaction flags           knock       spark sound id
    {0, 85,  -60, -22,  -18, 18,  roster::BPoints(0, 2.5f), 0, 3, roster::kNoFlinch, 3.0f, -3.5f, 0, -1, roster::BoxId::One},
    {0, 40,  -75, -22,  -18, 18,  roster::BPoints(0, 2.0f), 0, 3, roster::kNoFlinch, 3.0f, -3.5f, 0, -1, roster::BoxId::One},
};

// The weapon stance's answer: the guard and the two strikes (their damage
// from the weapon, `kStrikeFactor` times).
constexpr roster::BoxRow kGuard = {0, 43, -80, 0, -18, 18, roster::Fixed(0, 0), 10, 0, roster::kNotBounceable,
                                   0.0f, 0.0f, 0, -1, roster::BoxId::One};
// The zero damage is a placeholder: PutWeaponBox overwrites it from the held weapon, so these rows
// must go through it and not through PutBox.
constexpr roster::BoxRow kStrikes[] = {
    // x        y           z          damage              kind reaction flags           knock       spark sound id
    {0, 95,  -60, -22,  -18, 18,  roster::Fixed(0, 0), 0, 3, roster::kNoFlinch, 3.5f, -3.5f, 0, -1, roster::BoxId::One},
    {0, 45,  -75, -22,  -18, 18,  roster::Fixed(0, 0), 0, 3, roster::kNoFlinch, 3.5f, -3.5f, 0, -1, roster::BoxId::One},
};
constexpr float kStrikeFactor = 2.5f, kSlashFactor = 2.75f;
constexpr int kWeaponRating = 2;

// The spirit.
constexpr float kUnplaced = -1000.0f;
// Used for the first placement alone. It lies a little further out than the resting point below,
// so the spirit drifts in from 40 to 30 behind and from 40 to 35 above.
constexpr float kPlaceAbove = 40.0f, kPlaceBehind = 40.0f;
// Each frame closes 5 percent of the remaining distance: 100 away moves 5, then 95 away moves
// 4.75.
constexpr float kRestBehind = 30.0f, kRestAbove = 35.0f, kFollow = 0.05f;
// The two steps differ, 1 and 0.75 degrees a frame, so the sideways and vertical sways drift out
// of phase and the path does not look like a fixed loop.
constexpr float kWobbleAcross = 0.45f, kWobbleDown = 0.5f, kWobbleAcrossStep = 1.0f, kWobbleDownStep = 0.75f;
constexpr float kFullTurn = 360.0f;
constexpr float kDegree = 3.14159265f / 180.0f;

// False with empty hands as well as with an object of another kind, so callers may read the
// carried object after a true result.
bool HoldsWeapon(const PlayerRecord* record) { return record->carried && roster::IsKrafiWeapon(record->carried.get()); }

// An opaque grey of level g (0 .. 255).
std::uint32_t Grey(int g) {
    // The clamp keeps a level from spilling into the neighbouring channel: 300 becomes 255, and
    // 128 gives 0xFF808080.
    const auto v = static_cast<std::uint32_t>(std::clamp(g, 0, 255));
    return 0xFF000000u | v << 16 | v << 8 | v;
}

// The middle of lo .. hi held within the rectangle's lo .. hi.
float ClampedMiddle(float lo, float hi, float rectLo, float rectHi) {
    // Keeps the spark on her body: a box from 100 to 160 has its middle at 130, which against a
    // stance from 80 to 120 comes out as 120.
    return std::clamp((lo + hi) * 0.5f, rectLo, rectHi);
}

}  // namespace

// Kinds 0, 1 and 6 count, and null gives false. The catch, the weapon stance and the dashing slash
// all depend on this one test, so a kind added here joins all three.
bool roster::IsKrafiWeapon(const FieldObject* object) {
    return object && (object->kind == 0 || object->kind == 1 || object->kind == 6);
}

// --- Commands and tunings ------------------------------------------------------------

void KakutouCharaKrafi::GroundAttackA(PlayerRecord* record, int a) {
    // The base's continuation gets the first chance, but only when the attack starts. With a at -1
    // the stance is already running and must go straight to its next frame.
    if (a != -1 && GroundAttackAContinuation(record)) return;
    CounterStance(record, a);
}

void KakutouCharaKrafi::ItemAttackB(PlayerRecord* record, int a) {
    // The action is read from the record before anything changes it, so the slash comes only out
    // of actions 3 and 4. In other actions, or with another object, the base's item attack runs.
    if (a == kItemB && HoldsWeapon(record) && (record->state.action == 3 || record->state.action == 4)) {
        SpecialMove56(record, kDashingSlash, GetPlayerManager()->players.get());
        return;
    }
    KakutouChara::ItemAttackB(record, a);
}

void KakutouCharaKrafi::ItemAttackA(PlayerRecord* record, int a) {
    // Decided once at the start and kept for the following frames, where a is -1. Testing the
    // hands each frame instead could switch to the base's attack halfway if the weapon were lost.
    // PreEndFrame relies on the same flag to tell this stance from the base's action 50.
    if (a != -1) weaponStance = a == kItemA && HoldsWeapon(record);
    if (weaponStance) {
        WeaponStance(record, a);
        return;
    }
    KakutouChara::ItemAttackA(record, a);
}

namespace {

// One level better while the held object is of kind 0.
int KindZeroStep(const PlayerRecord* record, int step) {
    // Null records and empty hands leave the step as it is.
    return record && record->carried && record->carried->kind == 0 ? step + 1 : step;
}
}  // namespace

// The dashing slash takes its speed through here as well: it asks for step 0, which becomes step 1
// while she holds a kind 0 object.
float KakutouCharaKrafi::RunSpeed(PlayerRecord* record, int rating, const MotionState& state, int step) {
    return KakutouChara::RunSpeed(record, rating, state, KindZeroStep(record, step));
}

std::int16_t KakutouCharaKrafi::JumpStartup(PlayerRecord* record, int rating, const MotionState& state, int step) {
    return KakutouChara::JumpStartup(record, rating, state, KindZeroStep(record, step));
}

// --- The spirit ------------------------------------------------------------------------

void KakutouCharaKrafi::AfterAction(PlayerRecord* record) {
    Spirit(record);
    KakutouChara::AfterAction(record);
}

void KakutouCharaKrafi::Spirit(const PlayerRecord* record) {
    const MotionState& s = record->state;
    const float side = s.facingRight ? 1.0f : -1.0f;
    // All three coordinates must equal the marker exactly, so a spirit that merely passes through
    // -1000 on one axis is not placed anew.
    if (spirit[0] == kUnplaced && spirit[1] == kUnplaced && spirit[2] == kUnplaced) {
        spirit[0] = s.x - kPlaceBehind * side;
        spirit[1] = s.y - kPlaceAbove;
        spirit[2] = s.z;
    } else {
        // Depth is copied without lag, so the spirit stays in her plane while it trails across and
        // in height.
        spirit[2] = s.z;
        // The sway is added to the position itself, and the pull towards the resting point keeps
        // it from building up. That point depends on the facing, so when she turns round the
        // spirit glides over to her other side.
        spirit[0] += std::sin(wobbleAcross * kDegree) * kWobbleAcross + (s.x - kRestBehind * side - spirit[0]) * kFollow;
        spirit[1] += std::cos(wobbleDown * kDegree) * kWobbleDown + (s.y - kRestAbove - spirit[1]) * kFollow;
        wobbleAcross += kWobbleAcrossStep;
        // Wrapping keeps the angle small, so the float steps stay exact however long the match
        // runs.
        if (wobbleAcross > kFullTurn) wobbleAcross = 0;
        wobbleDown += kWobbleDownStep;
        if (wobbleDown > kFullTurn) wobbleDown = 0;
    }
    EffectSheet* sheet = record->effectSheet.get();
    const bool right = s.facingRight != 0;
    const std::uint32_t tint = s.tint;
    // One eighth of each tint channel, taken apart so that no bits cross between channels: 0xFF
    // becomes 0x1F. The spirit thus darkens and colours along with her.
    const std::uint32_t body =
        0xFF000000u | (((tint >> 16) & 0xFF) / 8) << 16 | (((tint >> 8) & 0xFF) / 8) << 8 | ((tint & 0xFF) / 8);
    // A new body is added every frame with a life of 4, so several overlap and the older ones fade
    // behind the moving spirit.
    moveobj::AddEffect(sheet, right, spirit[0], spirit[1], spirit[2],
                       {.anim = 1, .life = 4, .fadeStart = 1, .scaleX = 0.7f, .scaleY = 0.7f, .colour = body,
                        .fadeOutGrey = 32});
    // The two kinds of wisp take turns by the parity of the action's frame count: a turned,
    // drifting one on even frames, a plain rising one on odd frames.
    if ((s.actionFrames & 1) == 0) {
        // Separate statements fix the order of the draws; inside one expression the compiler could
        // choose it. The difference of two draws lies between -29 and 29 and favours the middle,
        // giving a sideways speed of at most 0.435 either way.
        const int d0 = hm::rand() % 30;
        const int d1 = hm::rand() % 30;
        const int turn = hm::rand() % 360;
        moveobj::AddEffect(sheet, right, spirit[0], spirit[1], spirit[2],
                           {.anim = 2, .life = 35, .fadeStart = 1, .scaleX = 0.7f, .scaleY = 0.7f,
                            .scaleAccelerationX = -0.0012f, .scaleAccelerationY = -0.0012f,
                            .angle = static_cast<float>(turn) * kDegree, .pivotX = 25.0f, .pivotY = 25.0f,
                            .colour = 0xFF303030, .fadeOutGrey = 48,
                            .vx = static_cast<float>(d0 - d1) * 0.015f, .vy = -2.1f});
    } else {
        moveobj::AddEffect(sheet, right, spirit[0], spirit[1], spirit[2],
                           {.anim = 1, .life = 30, .fadeStart = 1, .scaleX = 0.7f, .scaleY = 0.7f,
                            .scaleAccelerationX = -0.0012f, .scaleAccelerationY = -0.0012f,
                            .colour = 0xFF0C0C0C, .fadeOutGrey = 12, .vy = -2.1f});
    }
}

// --- The counter stance (actions 16, 17, 20) ------------------------------------------

void KakutouCharaKrafi::CounterStance(PlayerRecord* record, int a) {
    // Works on a copy of the state, so each path must either store it or hand it to a helper that
    // finishes the frame. Any a other than -1 starts the stance and forgets an earlier parry; the
    // parried word, set by Parry at the end of a frame, then selects between waiting and
    // answering.
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        jumpFromDash = StartSlidingAction(record, state, a, kStanceAnimation) ? 1 : 0;
        scratch[kParriedWord] = 0;
    }
    const int f = state.actionFrames;
    if (scratch[kParriedWord] != 0) {
        // The answer: standing still, two boxes of one id.
        if (f >= kAnswerEnd) {
            roster::StandAtEnd(*this, record, state);
            return;
        }
        if (f == kAnswerBoxes) {
            // The id is drawn as the boxes appear, and both boxes share it, so they count as one
            // attack.
            scratch[kFirstIdWord] = GetAttackList()->NextId();
            for (const roster::BoxRow& row : kAnswer) roster::PutBox(*this, record, state, row, scratch[kFirstIdWord]);
            roster::PlaySound(kSoundSwing);
        }
        // Takes back the status Parry gave her, one frame after the boxes came out.
        if (f == kAnswerOpen) state.hitStatus = 0;
        record->SetState(state);
        return;
    }
    // The catch comes before the wait step. On success SpecialMove57 has already stored a newer
    // state, and storing this local copy afterwards would undo it.
    if (f >= kWaitFrom && CatchThrown(record, state)) return;
    Wait(record, state, kStanceFlash);
}

// One waiting frame, shared by both stances. True means she is still in the stance and her state
// is stored; false means the stance ended or the ground step stopped it, and the caller must not
// go on with the frame.
bool KakutouCharaKrafi::Wait(PlayerRecord* record, MotionState& state, std::int16_t flashFrames) {
    const int f = state.actionFrames;
    if (f >= kWaitEnd) {
        roster::StandAtEnd(*this, record, state);
        return false;
    }
    if (f == kFlashAt) {
        state.flashColour = kFlashGrey;
        state.flashTimer = flashFrames;
    }
    if (f == kDashFlagOff) jumpFromDash = 0;
    const roster::GroundSpeed speed = roster::SlideSpeed(*this, state);
    if (!roster::GroundStep(*this, record, state, speed.vx, speed.vz, true)) return false;
    record->SetState(state);
    return true;
}

// Searches a box 50 to each side, 95 high and about 18 deep either way. FindInBox hands back one
// object and only that one is tested: it must be a weapon of hers, in flight, and her hands must
// be empty.
bool KakutouCharaKrafi::CatchThrown(PlayerRecord* record, MotionState& state) {
    const std::int32_t left = hm::TruncTo<std::int32_t>(state.x - 50.0f);
    const std::int32_t right = hm::TruncTo<std::int32_t>(state.x + 50.0f);
    const std::int32_t top = hm::TruncTo<std::int32_t>(state.y - 95.0f);
    const std::int32_t bottom = hm::TruncTo<std::int32_t>(state.y);
    FieldObjectList* list = GetFieldObjectList();
    FieldObject* o = list->FindInBox(left, top, right, bottom, state.z - 18.0f, state.z + 17.0f, 0);
    if (!o || !roster::IsKrafiWeapon(o) || !o->inFlight || record->carried) return false;
    // She turns against the weapon's flight: one flying right makes her face left, towards where
    // it came from.
    SetFacing(state, o->facingRight == 0);
    // Taken off the field list and stripped of its motion, spin and attack before it becomes hers,
    // so it neither flies on nor keeps hitting while she holds it.
    o->Unlink();
    o->vx = o->vy = o->vz = 0.0f;
    o->spin = 0.0f;
    o->transform.angle = 0.0f;
    o->transform.pivotX = o->transform.pivotY = 0.0f;
    o->inFlight = 0;
    o->attackOn = 0;
    o->airborne = 0;
    o->launchPending = 0;
    // A weapon caught on its way into dosmel's gap is krafi's plain weapon now.
    o->skyStrike = 0;
    // The new facing must be stored first, because SpecialMove57 begins by reading the state back
    // from the record.
    record->SetState(state);
    record->SetCarried(o);
    SpecialMove57(record, kCatchPose, GetPlayerManager()->players.get());
    return true;
}

// --- The parries (end of frame) --------------------------------------------------------

bool KakutouCharaKrafi::PreEndFrame(PlayerRecord* record, PlayerRecord*) {
    // Runs after the actions, when the frame's attack boxes can be looked at. A parry only
    // rewrites the state here; the answer is played by CounterStance or WeaponStance on the
    // following frames.
    const int action = record->state.action;
    if (action == kCounterA || action == kCounterAForward)
        ParryInStance(record);
    else if (action == kItemA && weaponStance)
        ParryInItemStance(record);
    return false;
}

bool KakutouCharaKrafi::ParryInStance(PlayerRecord* record) {
    const int f = record->state.actionFrames;
    // The parried word blocks a second parry during the answer, whose frame count starts again
    // from 0 and would otherwise pass through the window once more.
    if (scratch[kParriedWord] != 0 || f < kParryFrom || f > kParryUntil) return false;
    return Parry(record, false);
}

bool KakutouCharaKrafi::ParryInItemStance(PlayerRecord* record) {
    const int f = record->state.actionFrames;
    if (scratch[kParriedWord] != 0 || f < kParryFrom || f > kItemParryUntil) return false;
    if (!HoldsWeapon(record)) return false;
    if (!Parry(record, true)) return false;
    // Parry has turned her and changed her animation, so the weapon has to be moved to the new
    // hand position in the same frame.
    FollowCarried(record);
    return true;
}

// Walks the attack list and stops at the first box that qualifies and touches her stance
// rectangle. It sparks, restarts the frame count and switches to the parried animation; the caller
// checks the frame window beforehand.
bool KakutouCharaKrafi::Parry(PlayerRecord* record, bool weapon) {
    MotionState state;
    record->GetState(&state);
    const float half = weapon ? kItemStanceHalfWidth : kStanceHalfWidth;
    const float rl = state.x - half, rr = state.x + half, rt = state.y - kParryHeight, rb = state.y;
    // Left, top, right, bottom in whole numbers for the hit test; the float edges are kept for
    // placing the spark.
    const std::int32_t rect[4] = {hm::TruncTo<std::int32_t>(rl), hm::TruncTo<std::int32_t>(rt),
                                  hm::TruncTo<std::int32_t>(rr), hm::TruncTo<std::int32_t>(rb)};
    const int side = record->profile.playerIndex;
    for (AttackBox* box = GetAttackList()->first; box; box = box->next) {
        if (box->owner == side) continue;
        // Bare hands refuse every box that comes from an object and those marked noBonus. With a
        // weapon she ignores that mark and also parries objects' boxes, up to guard class 2.
        if (weapon ? box->fromObject && box->guardClass > 2 : box->fromObject || box->noBonus) continue;
        if (!box->Hits(rect, state.z)) continue;
        if (box->sparkKind >= 0) {
            const bool spansAcross = box->x0 <= rl && box->x1 >= rr;
            const bool spansHeight = box->y0 <= rt && box->y1 >= rb;
            const float ex = spansAcross ? (rl + rr) * 0.5f : ClampedMiddle(box->x0, box->x1, rl, rr);
            // When the box does not cover her full height, the spark goes up by d and deeper by
            // the same d, so the sum of height and depth stays the same. A covering box needs no
            // shift and puts the spark at her y - 52: half of 70, plus 17.
            const float d = spansHeight ? 0.0f : box->z1 - state.z;
            const float ey = spansHeight ? (rt + rb) * 0.5f - kSparkRaise
                                         : ClampedMiddle(box->y0, box->y1, rt, rb) - kSparkRaise - d;
            GetEffectManager()->Spawn(1, ex, ey, box->z1 + d, box->facingRight, side, 0, 0);
        }
        scratch[kParriedWord] = 1;
        state.animId = kParriedAnimation;
        // Both counters restart so the answer's timeline and its animation begin together.
        state.actionFrames = 0;
        state.animTick = 0;
        state.hitStatus = kParriedStatus;
        SetFacing(state, box->facingRight == 0);
        record->SetState(state);
        return true;
    }
    return false;
}

// --- The catch pose (action 57) --------------------------------------------------------

void KakutouCharaKrafi::SpecialMove57(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        StartSlidingAction(record, state, kCatchPose, kCatchAnimation);
    }
    const int f = state.actionFrames;
    // The effect is spawned before FollowCarried below, so it appears where the weapon was caught
    // and not in her hand.
    if (f == 0 && record->carried) {
        const FieldObject& o = *record->carried;
        GetEffectManager()->Spawn(0, o.x, o.y, o.z, o.facingRight, record->profile.playerIndex, 0, 0);
    }
    if (f >= kCatchEnd) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    const roster::GroundSpeed speed = roster::SlideSpeed(*this, state);
    if (!roster::GroundStep(*this, record, state, speed.vx, speed.vz, true)) return;
    record->SetState(state);
    // FollowCarried receives only the record, so the state has to be stored before it; the other
    // weapon moves keep the same order.
    FollowCarried(record);
}

// --- The weapon stance (action 50 with a weapon) ----------------------------------------

namespace {

// A strike box of the held weapon: its damage the weapon's power at the
// throw level times `factor`, its bonus 7 - the throw rating, poisoned with it.
void PutWeaponBox(const KakutouChara& self, const PlayerRecord* record, const MotionState& state,
                  const roster::BoxRow& row, std::int32_t id, float factor) {
    // Replaces the row's damage and bonus before the box joins the list. A throw rating of 2 gives
    // a bonus of 5. If the weapon is gone, the power counts as 0 and there is no poison.
    AttackBox* box = roster::MakeBox(self, record, state, row, id);
    if (!box) return;
    const FieldObject* weapon = record->carried.get();
    const int rating = record->profile.ratings[kWeaponRating];
    box->damage = self.ScaleByLevel(rating, state, weapon ? static_cast<float>(weapon->power) : 0.0f) * factor;
    box->vulnerableBonus = static_cast<float>(7 - rating);
    if (weapon && weapon->smokeTimer != 0) box->poison = kWeaponPoison;
    GetAttackList()->Add(box);
}
}  // namespace

void KakutouCharaKrafi::WeaponStance(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        jumpFromDash = StartSlidingAction(record, state, a, kStanceAnimation) ? 1 : 0;
        scratch[kParriedWord] = 0;
        // Both ids are drawn at the start because the parry happens outside this method. Guard and
        // strikes get separate ids, and each is reused on all frames its boxes appear, so repeated
        // boxes belong to one attack.
        scratch[kFirstIdWord] = GetAttackList()->NextId();
        scratch[kStrikeIdWord] = GetAttackList()->NextId();
    }
    const int f = state.actionFrames;
    if (scratch[kParriedWord] != 0) {
        if (f >= kAnswerEnd) {
            roster::StandAtEnd(*this, record, state);
            return;
        }
        // The box is put out again on every frame of the guard, as are the strikes below.
        if (f <= kGuardUntil) roster::PutBox(*this, record, state, kGuard, scratch[kFirstIdWord]);
        if (f >= kStrikeFrom && f <= kStrikeUntil)
            for (const roster::BoxRow& row : kStrikes)
                PutWeaponBox(*this, record, state, row, scratch[kStrikeIdWord], kStrikeFactor);
        if (f == kItemAnswerOpen) state.hitStatus = 0;
        record->SetState(state);
        FollowCarried(record);
        return;
    }
    // The weapon follows only while the wait goes on; after a false result the frame has already
    // been finished.
    if (Wait(record, state, kItemStanceFlash)) FollowCarried(record);
}

// --- The dashing slash (action 56) -------------------------------------------------------

void KakutouCharaKrafi::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // Sets the state up by hand instead of through StartSlidingAction, since the slash drives
        // its own speed and does not use the slide out of a dash.
        BeginAction(state);
        state.action = kDashingSlash;
        state.animId = kSlashAnimation;
        state.vulnerable = 1;
        jumpFromDash = 1;
        scratch[kFirstIdWord] = GetAttackList()->NextId();
    }
    const int f = state.actionFrames;
    if (f >= kSlashEnd) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    float vx = 0.0f;
    if (f < kSlashStill) {
        // RunSpeed is the override above, so the held weapon's kind can raise the slash's speed
        // too.
        vx = RunSpeed(record, record->profile.ratings[4], state, 0) + kSlashBoost;
        // The factor falls from 12/13 on frame 8 to 1/13 on frame 19, so she comes to rest without
        // a jolt when the speed turns to 0 on frame 20.
        if (f >= kSlashFull) vx = vx * static_cast<float>(kSlashStill - f) / 13.0f;
    }
    if (!roster::GroundStep(*this, record, state, roster::Ahead(state, vx), 0.0f, false)) return;
    const FieldObject* weapon = record->carried.get();
    // Without a weapon there is no box, but the move still runs to its end.
    if (weapon && f >= kSlashBoxFrom && f <= kSlashBoxUntil) {
        const float l = static_cast<float>(weapon->swingBox[0]), t = static_cast<float>(weapon->swingBox[1]);
        const float r = static_cast<float>(weapon->swingBox[2]), b = static_cast<float>(weapon->swingBox[3]);
        // Negating the weapon's swing box swaps its left and right ends: -80 to -10 becomes 10 to
        // 80, and the extra 35 widens the low end to -25. In height the top moves down by 20 and
        // the bottom by 15.
        const roster::BoxRow row = {-r - 35.0f, -l, t + 20.0f, b + 15.0f, -18, 17, roster::Fixed(0, 0), 0, 3,
                                    roster::kNoFlinch, 0.0f, -6.3f, 0, -1, roster::BoxId::One};
        PutWeaponBox(*this, record, state, row, scratch[kFirstIdWord], kSlashFactor);
    }
    if (f >= kTrailFrom && f <= kTrailUntil) SlashTrail(record, state);
    if (f == kSlashBoxFrom) roster::PlaySound(kSoundSlash);
    record->SetState(state);
    FollowCarried(record);
}

// Draws two one-frame pictures anew each frame. The height factor h grows from 0.2 on frame 2 to
// 0.8 on frame 5 and is full on 6 to 14. From 15 the trail widens while its height and brightness
// shrink, reaching 0 on frame 24.
void KakutouCharaKrafi::SlashTrail(const PlayerRecord* record, const MotionState& state) const {
    const int f = state.actionFrames;
    float h = 1.0f, v = 1.0f, l = 1.0f;
    if (f < 6) {
        h = 0.2f * static_cast<float>(f - 1);
    } else if (f >= 15) {
        const float past = 0.1f * static_cast<float>(f - 14);
        v = 1.0f + past;
        // Frame 25 would give -0.1; the limit keeps the scale from turning negative and flipping
        // the picture.
        h = l = std::max(1.0f - past, 0.0f);
    }
    const int jd = hm::rand() % 20;
    const float j = static_cast<float>(jd - 10) * 0.01f;
    float k = j;
    // The second picture flickers in height by up to half its size, against a tenth for the first.
    // Once the trail fades, both share the same jitter.
    if (f < 15) {
        const int kd = hm::rand() % 20;
        k = static_cast<float>(kd - 10) * 0.05f;
    }
    // A low trail starts further back: 86 behind her on frame 2 and 30 at full height.
    const float behind = 30.0f + 70.0f * (1.0f - h);
    const float x = state.facingRight ? state.x - behind : state.x + behind;
    const float y = state.y + 10.0f + 13.0f * (1.0f - v);
    const float across = (1.0f + j) * v;
    EffectSheet* sheet = record->effectSheet.get();
    const bool right = state.facingRight != 0;
    moveobj::AddEffect(sheet, right, x, y, state.z,
                       {.anim = 0, .life = 1, .fadeStart = 2, .scaleX = across, .scaleY = (1.0f + j) * h,
                        .colour = Grey(hm::TruncTo<int>(l * 128.0f)), .drawFlags = DRAW_CENTER_X | DRAW_BOTTOM});
    moveobj::AddEffect(sheet, right, x, y, state.z,
                       {.anim = 0, .life = 1, .fadeStart = 2, .scaleX = across, .scaleY = (1.0f + k) * h,
                        .colour = Grey(hm::TruncTo<int>(l * 64.0f)), .drawFlags = DRAW_CENTER_X | DRAW_BOTTOM});
}

// --- The computer player -----------------------------------------------------------------

namespace {

// Answers with A one time in 32 while the target is level with her in the lane, within 95 on
// either side. With no continuation to take it, that A starts the counter stance.
constexpr roster::LaneAttack kCounterChance = {roster::Guard::EU, roster::kLane, roster::Target::OpenNotReeling,
                                               roster::Window::Level, -95, 95, roster::OneIn(32), roster::kWordA};
}  // namespace

std::uint16_t BattleCPUKrafi::AttackHook1(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kCounterChance, record, TargetRecord(players));
}
