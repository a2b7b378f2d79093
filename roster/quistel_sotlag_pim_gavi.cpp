// Quistel's, sotlag's, pim's and gavi's fight classes and computer players.
#include "roster/quistel_sotlag_pim_gavi.h"

#include <cmath>

#include "match/attack_list.h"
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

// --- Computer players ------------------------------------------------------------

namespace {

// While landing: pim's B at an open target ahead in the lane on an odd draw.
constexpr roster::LaneAttack kPimLandingB = {roster::Guard::None, roster::kLane, roster::Target::Open,
                                             roster::Window::Forward, 0, 240, roster::Odd(), roster::kWordB};

}  // namespace

std::uint16_t BattleCPUPim::AttackHook3(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kPimLandingB, record, TargetRecord(players));
}
