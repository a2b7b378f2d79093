// Quistel's, sotlag's, pim's and gavi's fight classes and computer players.
#include "roster/quistel_sotlag_pim_gavi.h"

#include <algorithm>
#include <cmath>

#include "foundation/input_devices.h"
#include "foundation/numeric.h"

#include "match/attack_list.h"
#include "match/field_object.h"
#include "match/move_objects.h"
#include "match/supply_items.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;

using roster::APoints;
using roster::BoxId;
using roster::BPoints;
using roster::kNoFlinch;

using roster::Fixed;

// Quistel's crescent slash (frames 2 to 9) and hovering blade (frames 4 to
// 50, its half-width growing: the x range is set per frame).
constexpr roster::BoxRow kCrescent = {
    // x       y          z          damage            kind reaction flags     knock        spark sound id
    -42, 39, -98, -10,  -18, 17,  BPoints(0, 3.3f), 0, 4,    kNoFlinch, 0.9f, -19.0f, 1, -1,  BoxId::One};
constexpr std::uint32_t kBladeFlags = kNoFlinch | roster::kKnockFromCentre | roster::kNoCounter;
constexpr roster::BoxRow kBlade = {
    -40, 40, -80, -20,  -18, 17,  BPoints(0, 1.25f * 1.2f), 0, 0, kBladeFlags, 2.8f, -5.6f, 1, -1, BoxId::One};
constexpr roster::BoxRow kBladeAfterDashJump = {
    -40, 40, -80, -20,  -18, 17,  BPoints(0, 1.35f * 1.2f), 0, 0, kBladeFlags, 2.8f, -5.6f, 1, -1, BoxId::One};
// The item blast: the swing before it (frames 10 to 13, placed by the held
// object's box, its damage by the object's power), then on frame 15 the
// recoil that strikes quistel herself (kind 9, facing back) and the blast
// (kind 1 on the swing's id: it strikes again a victim the swing left in
// hit status 3; its x range from the object's width).
constexpr roster::BoxRow kBlastSwing = {
    0, 0,    0, 0,      -18, 17,  Fixed(0),         0, 0,    0,         0.6f, -5.1f,  0, -1,  BoxId::One,
    roster::BoxFacing::Owner, 0.0f, 3};
constexpr roster::BoxRow kRecoil = {
    -1, 1,   -1, 0,     -1, 1,    Fixed(25, 5),     9, 3,    kNoFlinch, 1.7f, -11.3f, 0, -1,  BoxId::One,
    roster::BoxFacing::Opposite};
constexpr roster::BoxRow kBlast = {
    0, 0,    -80, 0,    -22, 22,  Fixed(60, 5),     1, 4,    kNoFlinch, 1.7f, -11.4f, 0, -1,  BoxId::One,
    roster::BoxFacing::Owner, 0.0f, 3};

// Sotlag's kick, from frame 7: one pixel narrower facing left.
constexpr roster::BoxRow kKickRight = {
    // x       y          z          damage            kind reaction flags     knock       spark sound id
    10, 42,  -45, -35,  -18, 17,  APoints(1, 2.5f), 0, 4,    kNoFlinch, 5.0f, -2.9f, 1, -1,  BoxId::One};
constexpr roster::BoxRow kKickLeft = {
    10, 41,  -45, -35,  -18, 17,  APoints(1, 2.5f), 0, 4,    kNoFlinch, 5.0f, -2.9f, 1, -1,  BoxId::One};
// Pim's leap on odd frames: kind 1 with one id strikes a juggled victim again.
constexpr roster::BoxRow kSpin = {
    -18, 18, -50, -14,  -18, 17,  BPoints(0, 0.6f), 1, 0,    kNoFlinch, 1.6f, -3.2f, 0, -1,  BoxId::One,
    roster::BoxFacing::Owner, 0.0f, 3};

}  // namespace

// --- Quistel ---------------------------------------------------------------------

namespace {

// The item attacks' scratch words: the ground swing keeps the frames
// skidded in word 0 and its slide in 10 and 11; the plunge the jump's air
// frames in word 0, its hold in 1, the dash jump in 2, its velocity in 10
// to 12 and whether it smashes in 5.  Both keep the two ids in 3 and 4.
constexpr int kPlungeHold = 1;
constexpr int kFirstId = 3;
constexpr int kSecondId = 4;
constexpr int kSmashing = 5;
// The hovering blade's: the id in 0, the phase in 1, the dash jump in 2.
constexpr int kHoverPhase = 1;
constexpr int kHoverAfterDashJump = 2;

constexpr int kSmashFrame = 9;
constexpr float kSmashHeight = -16.0f;

int Trunc(float v) { return hm::TruncTo<int>(v); }

}  // namespace

int KakutouCharaQuistel::CheckSpecialCommand(PlayerRecord* record, const MotionState& state,
                                             const std::int16_t* history) {
    return SpecialOnButtonB(record, state, history);
}

void KakutouCharaQuistel::SpecialMove58(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        roster::BeginMove(*this, state, a, 42, 1.0f, -6.0f);
        state.airborne = 1;
    }
    const int f = state.actionFrames;
    SetScratchFloat(11, VerticalStep(-1, ScratchFloat(11), 0));
    if (!roster::AirStep(*this, record, state, ScratchFloat(10), ScratchFloat(11), 0.0f)) return;
    if (f >= 2 && f <= 9) roster::PutBox(*this, record, state, kCrescent, scratch[0]);
    if (f == 1) roster::PlaySound(35);
    Crescent(record, state);
    record->SetState(state);
}

void KakutouCharaQuistel::Crescent(const PlayerRecord* record, const MotionState& state) const {
    const int f = state.actionFrames;
    const bool right = state.facingRight != 0;
    const float dir = right ? 1.0f : -1.0f;
    EffectSheet* sheet = record->effectSheet.get();
    // The crescent's trail: three sprites a frame round the arc, the last
    // frame's one lingering.
    if (f <= 7) {
        const int count = f == 7 ? 1 : 3;
        for (int i = 0; i < count; ++i) {
            const float a = dir * (205.0f + 45.0f * static_cast<float>(f) + 15.0f * static_cast<float>(i)) * kDegree;
            const float life = 2.0f * static_cast<float>(f) + 0.7f * static_cast<float>(i);
            const float fade = static_cast<float>(f) + 0.7f * static_cast<float>(i);
            moveobj::AddEffect(sheet, right, state.x, state.y, state.z,
                               {.anim = 3,
                                .dx = dir * 14.0f + 28.0f * std::sin(a) - dir * 2.0f * static_cast<float>(f),
                                .dy = -17.0f - (54.0f + 38.0f * std::cos(a)),
                                .dz = 17,
                                .life = f == 7 ? 20 : Trunc(life),
                                .fadeStart = f == 7 ? 14 : Trunc(fade),
                                .scaleX = 0.42f,
                                .scaleY = 0.65f,
                                .angle = a,
                                .pivotX = 16,
                                .pivotY = 64,
                                .order = 1,
                                .offsetY = -45});
        }
    }
    // The swing, turning with the blade.
    if (f >= 6 && f <= 13) {
        moveobj::AddEffect(sheet, right, state.x, state.y, state.z,
                           {.anim = 2, .dy = -59, .dz = 17, .life = 6, .fadeStart = 2, .scaleX = 0.882f,
                            .scaleY = 1.365f, .angle = dir * 45.0f * static_cast<float>(f - 6) * kDegree,
                            .pivotX = 64, .pivotY = 64, .colour = 0xFF808080, .fadeOutGrey = 128});
    }
}

void KakutouCharaQuistel::AirAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const bool afterDashJump = state.action == 7;
        BeginAction(state);
        state.action = a;
        state.animId = 43;
        state.vulnerable = 1;
        scratch[0] = GetAttackList()->NextId();
        scratch[kHoverPhase] = 0;
        scratch[kHoverAfterDashJump] = afterDashJump ? 1 : 0;
        SetScratchFloat(11, 0.0f);
    }
    const int f = state.actionFrames;
    if (f == 63) {
        scratch[kHoverPhase] = 1;
        state.animId = 4;
        state.animTick = 0;
    }
    if (scratch[kHoverPhase] == 1) {
        // Straight down to a landing.
        SetScratchFloat(11, VerticalStep(-1, ScratchFloat(11), 0));
        if (!roster::AirStep(*this, record, state, 0.0f, ScratchFloat(11), 0.0f)) return;
        record->SetState(state);
        return;
    }
    // Hovering: rising slowly, then still, with no wall or floor to meet.
    if (f < 60) state.y -= 0.4f;
    if (f >= 4 && f <= 50) {
        const float w = std::min(40.0f + 0.31f * static_cast<float>(f), 55.0f);
        AttackBox* box = roster::PutBox(*this, record, state,
                                        scratch[kHoverAfterDashJump] ? kBladeAfterDashJump : kBlade, scratch[0]);
        if (box) {
            box->x0 = state.x - w;
            box->x1 = state.x + w;
        }
    }
    if (f == 2) roster::PlaySound(34);
    Blades(record, state);
    record->SetState(state);
}

void KakutouCharaQuistel::Blades(const PlayerRecord* record, const MotionState& state) const {
    const int f = state.actionFrames;
    if (f > 60) return;
    const bool right = state.facingRight != 0;
    const float ff = static_cast<float>(f);
    const float k = std::min(0.08f * ff, 0.8f);
    const float sx = std::sin((149.4f - 2.112f * ff) * kDegree) * k;
    // The two blades draw apart and rise; the outer sprite fades out at the end.
    const std::uint32_t alpha = f >= 56 ? static_cast<std::uint32_t>(205 - 50 * (f - 56)) : 255u;
    EffectSheet* sheet = record->effectSheet.get();
    for (const float side : {1.0f, -1.0f}) {
        const float dx = side * (40.0f - 1.4f * ff);
        moveobj::AddEffect(sheet, right, state.x, state.y, state.z,
                           {.anim = 4, .dx = dx, .dy = -17.0f - (36.0f + 0.4f * ff), .dz = 17, .life = 1,
                            .fadeStart = 2, .scaleX = sx, .scaleY = k, .pivotX = 62, .pivotY = 62,
                            .colour = alpha << 24 | 0xFFFFFFu});
        if (f < 5 || f > 54) continue;
        moveobj::AddEffect(sheet, right, state.x, state.y, state.z,
                           {.anim = f >= 10 && f <= 49 ? 6 : 5, .dx = dx, .dy = -17.0f - (34.0f + 0.4f * ff),
                            .dz = 17, .life = 1, .fadeStart = 2, .scaleX = sx, .scaleY = k,
                            .angle = side * 3.52f * static_cast<float>(f - 5) * kDegree, .pivotX = 62.5f,
                            .pivotY = 62, .order = 1});
    }
}

void KakutouCharaQuistel::ItemAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        if (!record->carried) {
            Stand(record, 0);
            return;
        }
        if (ChargedWand(record->carried.get())) {
            ItemAttackBFollowUp(record, 49);
            return;
        }
        StartGroundItemAction(record, state, a, 41);
        jumpAfterStartup = 1;
        scratch[kFirstId] = GetAttackList()->NextId();
        scratch[kSecondId] = GetAttackList()->NextId();
    }
    const int f = state.actionFrames;
    if (f >= 20) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    if (f == 3) jumpFromDash = 0;
    if (!GroundItemMove(record, state)) return;
    ItemBlast(record, state);
    record->SetState(state);
    FollowCarried(record);
}

void KakutouCharaQuistel::AirItemAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        if (!record->carried) {
            Stand(record, 0);
            return;
        }
        scratch[kPlungeHold] = StartAirItemAction(state, a, 41);
        scratch[kFirstId] = GetAttackList()->NextId();
        scratch[kSecondId] = GetAttackList()->NextId();
        scratch[kSmashing] = 0;
    }
    if (scratch[kSmashing] && state.actionFrames >= 20) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    if (state.airborne) {
        // The jump goes on as if it had not been interrupted.
        SetScratchFloat(11, VerticalStep(scratch[0] + state.actionFrames, ScratchFloat(11), scratch[kPlungeHold]));
        CollisionBody query;
        if (AirMotionOrFall(record, state, query)) return;
        const bool floor = GroundProbe(query, state);
        ApplyMove(state, query);
        if (floor) {
            state.airborne = 0;
            for (int word = 10; word <= 12; ++word) SetScratchFloat(word, 0.0f);
        }
    }
    if (!scratch[kSmashing]) {
        bool smash = false;
        if (state.y >= kSmashHeight && ScratchFloat(11) >= 0.0f) {
            CollisionBody probe;
            MakeMoveQuery(probe, {state.x, state.y, state.z}, {0.0f, 1000.0f, 0.0f});
            smash = GroundProbe(probe, state);
        }
        // A floor met higher up smashes there too, rather than resting on it
        // with nothing left to end the move.
        if (!state.airborne) smash = true;
        if (smash) {
            scratch[kSmashing] = 1;
            state.actionFrames = kSmashFrame;
        } else if (state.animTick > kSmashFrame) {
            state.animTick = kSmashFrame;
        }
    }
    if (scratch[kSmashing]) ItemBlast(record, state);
    record->SetState(state);
    FollowCarried(record);
}

void KakutouCharaQuistel::ItemBlast(PlayerRecord* record, MotionState& state) {
    const FieldObject* held = record->carried.get();
    if (!held) return;
    const int f = state.actionFrames;
    const bool right = state.facingRight != 0;
    const float ahead = roster::Ahead(state, 63.0f);
    if (f >= 10 && f <= 13) {
        // The swing reaches past the object's own box.
        AttackBox* box = roster::MakeBox(*this, record, state, kBlastSwing, scratch[kFirstId]);
        if (box) {
            const float near = static_cast<float>(held->swingBox[0]), far = static_cast<float>(held->swingBox[2]);
            box->x0 = right ? state.x - far + 17.0f : state.x + near - 29.0f;
            box->x1 = right ? state.x - near + 29.0f : state.x + far - 17.0f;
            box->y0 = state.y + static_cast<float>(held->swingBox[1]);
            box->y1 = state.y + static_cast<float>(held->swingBox[3]) + 15.0f;
            const int rating = record->profile.ratings[2];
            box->damage = ScaleByLevel(rating, state, static_cast<float>(held->power)) * 2.2f;
            box->vulnerableBonus = static_cast<float>(7 - rating);
            if (held->smokeTimer != 0) box->poison = 720;
            GetAttackList()->Add(box);
        }
    }
    if (f == 14) {
        EffectSheet* sheet = record->effectSheet.get();
        moveobj::AddEffect(sheet, right, state.x, state.y, state.z,
                           {.anim = 1, .dx = ahead, .dy = -52, .dz = 20, .life = 18, .fadeStart = 9,
                            .scaleVelocityX = 0.05f, .scaleVelocityY = 0.05f, .offsetY = -21, .ay = -0.4f});
        for (int i = 0; i < 3; ++i) {
            const float fi = static_cast<float>(i);
            moveobj::AddEffect(sheet, right, state.x, state.y, state.z,
                               {.anim = 0, .dx = ahead, .dy = -40, .dz = 20, .life = 13 + 2 * i, .fadeStart = 5 + 2 * i,
                                .scaleX = 1.3f + 0.3f * fi, .scaleY = 0.3f + 0.1f * fi,
                                .scaleVelocityX = -0.035f + 0.0035f * fi, .scaleVelocityY = 0.095f + 0.013f * fi,
                                .colour = 0xFF545454, .fadeOutGrey = 84, .offsetY = -41});
        }
        roster::PlaySound(33);
    }
    if (f == 15) {
        roster::PutBox(*this, record, state, kRecoil, scratch[kSecondId]);
        roster::BoxRow blast = kBlast;
        const float h = 25.0f + 0.3f * static_cast<float>(held->swingBox[2] - held->swingBox[0]);
        blast.x0 = 63.0f - h;
        blast.x1 = 63.0f + h;
        roster::PutBox(*this, record, state, blast, scratch[kFirstId]);
        // Spent in the blast.
        record->carried.reset();
    }
}

// --- Sotlag ----------------------------------------------------------------------

int KakutouCharaSotlag::CheckSpecialCommand(PlayerRecord* record, const MotionState& state,
                                            const std::int16_t* history) {
    return SpecialOnButtonB(record, state, history);
}

void KakutouCharaSotlag::SpecialMove58(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        roster::BeginMove(*this, state, a, 41, 6.0f, -3.0f);
    }
    const int f = state.actionFrames;
    // Crouched on the ground for five frames, then off.
    if (f >= 5) {
        state.airborne = 1;
        SetScratchFloat(11, VerticalStep(-1, ScratchFloat(11), 0));
        if (!roster::AirStep(*this, record, state, ScratchFloat(10), ScratchFloat(11), 0.0f)) return;
    }
    if (f >= 7) roster::PutBox(*this, record, state, state.facingRight ? kKickRight : kKickLeft, scratch[0]);
    if (f == 7) roster::PlaySound(3);
    record->SetState(state);
}

// --- Pim -------------------------------------------------------------------------

namespace {

// The leap's scratch words besides the speeds (10, 11).
constexpr int kSpinId = 0;
constexpr int kSpinHits = 1;

}  // namespace

int KakutouCharaPim::CheckSpecialCommand(PlayerRecord* record, const MotionState& state,
                                         const std::int16_t* history) {
    return SpecialOnButtonB(record, state, history);
}

void KakutouCharaPim::SpecialMove58(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        roster::BeginMove(*this, state, a, 41, 6.3f, -4.0f);  // word 0 the id, kSpinHits 0
        state.airborne = 1;
    }
    const int f = state.actionFrames;
    SetScratchFloat(11, VerticalStep(-1, ScratchFloat(11), 0));
    if (!roster::AirStep(*this, record, state, ScratchFloat(10), ScratchFloat(11), 0.0f)) {
        // Down on its feet again: drawn plainly.
        record->FreeDrawTransform();
        return;
    }
    if (f % 2 == 1) roster::PutBox(*this, record, state, kSpin, scratch[kSpinId]);
    if (f % 4 == 1) roster::PlaySound(3);
    // Spinning about the sprite's centre, a quarter turn every 3.6 frames.
    SpriteTransform* t = record->GetDrawTransform();
    t->pivotFlags = 1 | 2;
    t->angle += state.facingRight ? 0.43633f : -0.43633f;
    record->SetState(state);
}

void KakutouCharaPim::LateUpdate(PlayerRecord* record) {
    const MotionState& state = record->state;
    const AttackBox* box = state.action == 58 ? GetAttackList()->Find(static_cast<std::int16_t>(scratch[kSpinId]))
                                              : nullptr;
    if (box && box->victims[0] != -1) {
        // Eight stars fly out of the middle of the body, the next hit's turned half a step.
        const int odd = scratch[kSpinHits] % 2;
        for (int i = 0; i < 8; ++i) {
            const float theta = (45.0f * static_cast<float>(i) + 22.5f * static_cast<float>(odd)) * kDegree;
            moveobj::AddEffect(record->effectSheet.get(), state.facingRight != 0, state.x, state.y, state.z,
                               {.anim = odd, .dy = -59, .dz = 16, .life = 23, .fadeStart = 15, .angle = theta,
                                .pivotX = 16, .pivotY = 16, .order = 1, .vx = 2.1f * std::sin(theta),
                                .vy = -2.1f * std::cos(theta)});
        }
        ++scratch[kSpinHits];
    }
    KakutouChara::LateUpdate(record);
}

// --- Gavi ------------------------------------------------------------------------

namespace {

// The forward strike's scratch words besides the slide (0, 10, 11).
constexpr int kStrikeId = 1;
constexpr int kObjectId = 2;

// Gavi's forward strike (frames 13 to 17; harder out of a slide) and its
// box against field objects (frames 9 to 19), which strikes no player.
constexpr roster::BoxRow kStrike = {
    // x       y          z          damage            kind reaction flags     knock        spark sound id
    -16, 72, -38, -10,  -18, 17,  BPoints(0, 1.8f), 0, 3,    kNoFlinch, 1.4f, -6.1f,  0, -1,  BoxId::One,
    roster::BoxFacing::Owner, 0.0f, 3};
constexpr roster::BoxRow kSlidingStrike = {
    -16, 72, -38, -10,  -18, 17,  BPoints(0, 1.8f * 1.2f), 0, 3, kNoFlinch, 1.4f, -6.1f, 0, -1, BoxId::One,
    roster::BoxFacing::Owner, 0.0f, 3};
constexpr roster::BoxRow kStrikeObjects = {
    -20, 80, -56, 0,    -18, 17,  Fixed(0),         10, 0,   0,         0.0f, 0.0f,   0, -1,  BoxId::One,
    roster::BoxFacing::Owner, 0.0f, 0, 2};

}  // namespace

int KakutouCharaGavi::CheckSpecialCommand(PlayerRecord* record, const MotionState& state,
                                          const std::int16_t* history) {
    return SpecialOnButtonB(record, state, history);
}

void KakutouCharaGavi::GroundAttackB(PlayerRecord* record, int a) {
    if (a != -1) {
        const std::int16_t forward = record->state.facingRight ? INPUT_RIGHT : INPUT_LEFT;
        forwardStrike = (record->inputMasks[0] & forward) ? 1 : 0;
        if (!forwardStrike) seedPending = 0;
    }
    if (forwardStrike) {
        ForwardStrike(record, a);
        return;
    }
    KakutouChara::GroundAttackB(record, a);
}

void KakutouCharaGavi::ForwardStrike(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        jumpFromDash = StartSlidingAction(record, state, a, 41) ? 1 : 0;
        state.action = ScratchFloat(10) != 0.0f ? 13 : 12;
        scratch[kStrikeId] = GetAttackList()->NextId();
        scratch[kObjectId] = GetAttackList()->NextId();
        const std::int16_t forward = state.facingRight ? INPUT_RIGHT : INPUT_LEFT;
        if (OpponentInReach(record, 0) && (record->inputMasks[0] & forward)) pickUpBlocked = 1;
        seedPending = 1;
    }
    const int f = state.actionFrames;
    if (!roster::SlidingFrame(*this, record, state, 33, 12)) return;
    if (f >= 13 && f <= 17)
        roster::PutBox(*this, record, state, ScratchFloat(10) != 0.0f ? kSlidingStrike : kStrike, scratch[kStrikeId]);
    if (f >= 9 && f <= 19) roster::PutBox(*this, record, state, kStrikeObjects, scratch[kObjectId]);
    if (f == 13) roster::PlaySound(4);
    record->SetState(state);
}

void KakutouCharaGavi::LateUpdate(PlayerRecord* record) {
    if (record->state.action == 12 && seedPending) {
        AttackList* attacks = GetAttackList();
        const AttackBox* strike = attacks->Find(static_cast<std::int16_t>(scratch[kStrikeId]));
        const AttackBox* objects = attacks->Find(static_cast<std::int16_t>(scratch[kObjectId]));
        if ((strike && strike->victims[0] != -1) || (objects && objects->struckObject)) {
            // One seed a strike, flying on from the blow.
            moveobj::ThrowGaviSeed(record->profile.playerIndex, static_cast<std::int16_t>(scratch[kStrikeId]));
            seedPending = 0;
        }
    }
    KakutouChara::LateUpdate(record);
}

void KakutouCharaGavi::SpecialMove58(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAction(state);
        state.action = a;
        state.animId = 42;
        state.vulnerable = 1;
        for (int k = 0; k < 3; ++k) scratch[k] = GetAttackList()->NextId();
    }
    const int f = state.actionFrames;
    if (f >= 51) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    // The plants take their place from the state in the player list.
    record->SetState(state);
    const int me = record->profile.playerIndex;
    if (f == 5) moveobj::StandGaviPillar(me, static_cast<std::int16_t>(scratch[0]));
    if (f == 8) {
        const std::int16_t ids[3] = {static_cast<std::int16_t>(scratch[0]), static_cast<std::int16_t>(scratch[1]),
                                     static_cast<std::int16_t>(scratch[2])};
        moveobj::StandGaviSidePillars(me, ids);
    }
}

// --- Computer players ------------------------------------------------------------

namespace {

// While landing: pim's B at an open target ahead in the lane on an odd draw.
constexpr roster::LaneAttack kPimLandingB = {roster::Guard::None, roster::kLane, roster::Target::Open,
                                             roster::Window::Forward, 0, 240, roster::Odd(), roster::kWordB};

// Quistel's: in the air B at an open target near in the lane, with no
// draw (A at once while paired); while landing B on an odd draw.
constexpr float kQuistelAirNear = -110, kQuistelAirFar = 130;
constexpr roster::LaneAttack kQuistelLandingB = {roster::Guard::None, roster::kLane, roster::Target::Open,
                                                 roster::Window::Forward, -40, 110, roster::Odd(), roster::kWordB};

// Gavi's: on the ground B+forward near, one in four; while landing B on
// an odd draw.
constexpr roster::LaneAttack kGaviStrike = {roster::Guard::EU, roster::kLane, roster::Target::Open,
                                            roster::Window::Forward, -15, 90, roster::OneIn(4), roster::kWordB | roster::kWordForward};
constexpr roster::LaneAttack kGaviLandingB = {roster::Guard::None, roster::kLane, roster::Target::Open,
                                              roster::Window::Forward, -100, 100, roster::Odd(), roster::kWordB};

}  // namespace

std::uint16_t BattleCPUGavi::AttackHook1(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kGaviStrike, record, TargetRecord(players));
}

std::uint16_t BattleCPUGavi::AttackHook3(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kGaviLandingB, record, TargetRecord(players));
}

std::uint16_t BattleCPUQuistel::AttackHook2(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    if (!roster::Unpaired(record->state)) return roster::kWordA;
    const PlayerRecord* aim = TargetRecord(players);
    if (!aim) return 0;
    const MotionState& own = record->state;
    const MotionState& target = aim->state;
    const bool near = roster::Within(roster::ForwardOffset(own, target), kQuistelAirNear, kQuistelAirFar);
    return roster::InLane(own, target) && roster::Open(target) && near ? roster::kWordB : 0;
}

std::uint16_t BattleCPUQuistel::AttackHook3(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kQuistelLandingB, record, TargetRecord(players));
}

std::uint16_t BattleCPUPim::AttackHook3(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kPimLandingB, record, TargetRecord(players));
}
