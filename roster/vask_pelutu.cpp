// Vask's spinning leap and pelutu's charged rush, and their computer players.
#include "roster/vask_pelutu.h"

#include <algorithm>

#include "chara/behaviour_steps.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/player_manager.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

using charastep::Held;
using charastep::Sound;

// Gives two fighters one special each, both on action 56, and picks the keys or request with which
// their computer players use it. A call with a = 56 is the first frame and a = -1 a later step,
// which ticks the counters first; both then run through the same body. Speeds and attack ids pass
// between steps in scratch words, while MotionState is a local copy that takes effect only through
// SetState. The charge counts have members of their own, because they must outlast single actions.
constexpr int kSpecial = 56;
// The counters are 16 bits wide. Stopping here keeps a very long hold from wrapping to a negative
// number, which would read as no charge.
constexpr std::int16_t kCounterCap = 32767;

// Vask's spin: scratch words 0 and 1 the ids of the spin and fall boxes,
// 10 to 12 the x, vertical and depth speeds.
constexpr int kSpinIdWord = 0, kFallIdWord = 1;
constexpr int kSpinAnimation = 41;
// Negative is upward, so the leap from the ground starts faster than the bounce after a strike,
// 8.2 against 5.
constexpr float kGroundLeap = -8.2f;
constexpr float kBounce = -5.0f;
constexpr float kAirControl = 0.31f, kAirSpeedLimit = 2.7f;
constexpr float kSpinTurn = 0.436332f;  // 25 degrees a frame
constexpr int kSoundSwing = 3;          // swing00.wav

// Pelutu's rush: scratch word 0 its id, word 10 its x speed.
constexpr int kRushIdWord = 0;
constexpr int kChargeFrames = 180;
// In action frames: 0 to 20 wind-up at no speed, 21 to 60 the run with its box, 61 to 72 the
// brake, 73 the end. The earliest cut comes at 31, so at least the ten frames 21 to 30 are run.
constexpr int kRushRun = 21, kRushCutFrom = 31, kRushSlow = 61, kRushEnd = 73;
constexpr float kRushSpeed = 8.0f, kRushBrake = 0.82f;
constexpr int kSoundRush = 5;  // swing02.wav

using roster::BoxId;
using roster::BoxRow;
using roster::BPoints;
using roster::kNoFlinch;

constexpr BoxId kOne = BoxId::One;

// The spin's two boxes and the rush's, for a player facing right; the fall
// box's damage is the spin box's times 0.25, set where it is made.
//                           x         y          z        damage      kind reaction flags  knock    spark sound id
constexpr BoxRow kSpinBox = {-15, 15, -47, -11, -18, 17, BPoints(0, 1.9f), 0, 0, kNoFlinch, 2.7f, -1.8f, 1, -1, kOne};
// Reaches 5 below her y, where the spin box stops 11 above it.
constexpr BoxRow kFallBox = {-15, 15, -47, 5,   -18, 17, BPoints(0, 1.9f), 6, 0, kNoFlinch, 0.0f, 0.0f,  1, -1, kOne};
constexpr BoxRow kRushBox = {12, 38,  -58, -40, -18, 17, BPoints(0, 2.6f), 0, 4, kNoFlinch, 5.2f, -3.3f, 1, -1, kOne};
constexpr float kFallShare = 0.25f;

// -1 with up held, +1 with down held, else `otherwise`.
float DepthFromKeys(const PlayerRecord* record, float otherwise) {
    // Up is tested first and wins when both keys are held.
    if (Held(record, INPUT_UP)) return -1.0f;
    if (Held(record, INPUT_DOWN)) return 1.0f;
    return otherwise;
}

PlayerRecord* Players() { return GetPlayerManager()->players.get(); }

void CountUp(std::int16_t& counter) {
    if (counter < kCounterCap) ++counter;
}

}  // namespace

// --- Vask ------------------------------------------------------------------------

void KakutouCharaVask::StartSpin(PlayerRecord* record, MotionState& state) {
    state.action = kSpecial;
    state.animId = kSpinAnimation;
    state.vulnerable = 1;
    state.airborne = 1;
    AttackList* list = GetAttackList();
    // The two boxes get separate ids, so each keeps its own account of whom it has struck.
    scratch[kSpinIdWord] = list->NextId();
    scratch[kFallIdWord] = list->NextId();
    // Must come before the call below, which reads a fresh copy from the record and would
    // otherwise step the old action.
    record->SetState(state);
    SpecialMove56(record, kSpecial, Players());
}

void KakutouCharaVask::GroundAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    // Actions 3 and 4 are the dash and the skid. Later steps (a = -1) belong to the base's B,
    // since the spin is stepped as action 56.
    if (a == -1 || (state.action != 3 && state.action != 4)) {
        KakutouChara::GroundAttackB(record, a);
        return;
    }
    // Read before BeginAction and put back after it, so the leap does not depend on what that
    // leaves in the scratch words. A dash speed of 6 still shrinks to 2.7 in the spin's first
    // frame, where it is clamped.
    const float vx = ScratchFloat(10), vz = ScratchFloat(12);
    BeginAction(state);
    SetScratchFloat(10, vx);
    SetScratchFloat(11, kGroundLeap);
    SetScratchFloat(12, DepthFromKeys(record, vz));
    StartSpin(record, state);
}

void KakutouCharaVask::AirAttackB(PlayerRecord* record, int a) {
    if (a == -1) {  // the spin replaces every air B at its start
        KakutouChara::AirAttackB(record, a);
        return;
    }
    MotionState state;
    record->GetState(&state);
    roster::BeginKeepingSpeeds(*this, state);
    StartSpin(record, state);
}

void KakutouCharaVask::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) TickCounters(state);
    const int f = state.actionFrames;

    const float vy = VerticalStep(-1, ScratchFloat(11), 0);
    SetScratchFloat(11, vy);
    float vx = ScratchFloat(10);
    // Left and right held together cancel out. From rest, one key reaches the limit in nine
    // frames: 8 x 0.31 is 2.48, and the ninth is clamped to 2.7.
    if (Held(record, INPUT_LEFT)) vx -= kAirControl;
    if (Held(record, INPUT_RIGHT)) vx += kAirControl;
    vx = std::clamp(vx, -kAirSpeedLimit, kAirSpeedLimit);
    SetScratchFloat(10, vx);

    // A wall turns her back (the light crash); landing ends the spin and its turning.
    if (!roster::AirStep(*this, record, state, vx, vy, ScratchFloat(12))) {
        // Drops the turn gathered so far; kept, it would tilt the pictures of the next action.
        record->FreeDrawTransform();
        return;
    }

    // Boxes are out three frames in four, with gaps at 0, 4, 8 and so on; the swing sounds at 1,
    // 5, 9, as they return.
    if (f % 4 != 0) {
        const AttackBox* spin = roster::PutBox(*this, record, state, kSpinBox, scratch[kSpinIdWord]);
        // A positive speed means she is falling. The fall box takes its damage from the spin box
        // actually made, so 8 there gives 2 here, and without a spin box there is none.
        if (vy > 0.0f && spin) {
            AttackBox* fall = roster::PutBox(*this, record, state, kFallBox, scratch[kFallIdWord]);
            if (fall) fall->damage = spin->damage * kFallShare;
        }
        if (f % 4 == 1) Sound(kSoundSwing);
    }
    if (f >= 4) {
        SpriteTransform* t = record->GetDrawTransform();
        t->pivotFlags = 3;
        // The angle adds up in the transform from frame to frame; a full turn takes 14.4 frames.
        t->angle += state.facingRight ? kSpinTurn : -kSpinTurn;
    }
    record->SetState(state);
}

void KakutouCharaVask::LateUpdate(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    if (state.action == kSpecial) {
        AttackList* list = GetAttackList();
        // Looked up by the current ids; a box that is not found counts as no strike.
        const AttackBox* spin = list->Find(static_cast<std::int16_t>(scratch[kSpinIdWord]));
        const AttackBox* fall = list->Find(static_cast<std::int16_t>(scratch[kFallIdWord]));
        auto struck = [](const AttackBox* box) {
            return box && std::any_of(std::begin(box->victims), std::end(box->victims),
                                      [](std::int16_t v) { return v != -1; });
        };
        if (struck(spin) || struck(fall)) {
            // With neither key held her depth speed drops to zero here, unlike the leap from the
            // ground, which keeps the dash's.
            SetScratchFloat(12, DepthFromKeys(record, 0.0f));
            SetScratchFloat(11, kBounce);
            // Both ids change even if one box struck, and several victims in one frame still give
            // a single bounce.
            scratch[kSpinIdWord] = list->NextId();
            scratch[kFallIdWord] = list->NextId();
        }
    }
    KakutouChara::LateUpdate(record);
}

// --- Pelutu ----------------------------------------------------------------------

void KakutouCharaPelutu::AfterAction(PlayerRecord* record) {
    if (Held(record, INPUT_B)) {
        CountUp(chargeCounter);
    } else {
        // Letting go after 179 frames does nothing, after 180 it tries the rush. The count is
        // cleared either way, so a release in the air loses the charge.
        if (chargeCounter >= kChargeFrames) SpecialMove56(record, kSpecial, Players());
        chargeCounter = 0;
    }
    KakutouChara::AfterAction(record);
}

int KakutouCharaPelutu::CheckPriorityCommand(PlayerRecord*, const MotionState&, const std::int16_t*, int requested) {
    // Human players reach the rush through AfterAction instead; both ways pass the checks at the
    // start of SpecialMove56.
    return requested == kSpecial ? kSpecial : -1;
}

void KakutouCharaPelutu::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const int before = state.action;
        // Refused before BeginAction, so the action under way goes on undisturbed.
        if (state.airborne || (before != 0 && before != 1 && before != 3 && before != 4)) return;
        BeginAction(state);
        SetScratchFloat(10, 0.0f);
        state.action = kSpecial;
        state.animId = kSpinAnimation;
        state.vulnerable = 1;
        // One id serves the whole run, though the box is put out anew on each of its frames.
        scratch[kRushIdWord] = GetAttackList()->NextId();
    }
    bool slowing = false;
    // Tests B held, not newly pressed: B down since frame 25 cuts the rush at 31. Jumping to 61
    // brakes in this same step, so no box is put out.
    if (Held(record, INPUT_B) && state.actionFrames >= kRushCutFrom && state.actionFrames < kRushSlow) {
        state.actionFrames = kRushSlow;
        slowing = true;
    } else if (state.actionFrames >= kRushEnd) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    const int f = state.actionFrames;
    if (f == kRushRun) SetScratchFloat(10, state.facingRight ? kRushSpeed : -kRushSpeed);
    if (f == kRushSlow || slowing) {
        state.animId = kSpinAnimation + 1;
        state.animTick = 0;
    }
    // From 8 the speed falls to 6.56 on frame 61 and to about 0.74 on frame 72.
    if (f >= kRushSlow) SetScratchFloat(10, ScratchFloat(10) * kRushBrake);
    // A wall crashes her and throws her back off it.
    if (!roster::GroundStep(*this, record, state, ScratchFloat(10), 0.0f, true)) return;
    if (f >= kRushRun && f < kRushSlow) {
        roster::PutBox(*this, record, state, kRushBox, scratch[kRushIdWord]);
        if (f == kRushRun) Sound(kSoundRush);
    }
    // FollowCarried is given only the record, so the new position has to be written first.
    record->SetState(state);
    FollowCarried(record);
}

// --- Computer players ---------------------------------------------------------------

namespace {

constexpr float kDashReachB = 64.0f;

// Pelutu's request: empty-handed and unpaired, the target in the lane,
// d in [10, 340), an even draw.
constexpr roster::LaneAttack kRushRequest = {roster::Guard::EU, roster::kLane, roster::Target::Any,
                                             roster::Window::Forward, 10, 340, roster::Even(), 0, 0, 0, kSpecial};

}  // namespace

std::uint16_t BattleCPUVask::Melee(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    return MeleeReaching(action, record, players, kDashReachB);
}

std::uint16_t BattleCPUVask::Steer56Hook(std::int32_t*, PlayerRecord* record, PlayerRecord*) {
    const MotionState& s = record->state;
    std::uint16_t word = 0;
    // The margins of 2 and 17 stop her from swaying about the spot: with destX 100 she presses
    // right at x 97 and nothing at 99. Left and right act on each frame of the spin, up and down
    // only at a leap from the ground or a strike.
    if (destX > s.x + 2.0f)
        word |= roster::kWordRight;
    else if (destX < s.x - 2.0f)
        word |= roster::kWordLeft;
    if (destZ > s.z + 17.0f)
        word |= roster::kWordDown;
    else if (destZ < s.z - 17.0f)
        word |= roster::kWordUp;
    return word;
}

bool BattleCPUPelutu::Plan(PlayerRecord* record, PlayerRecord* players) {
    if (record) {
        // The count is cleared before it is raised, so it stands at 1 while one of these actions
        // lasts and needs 179 more calls to reach 180.
        switch (record->state.action) {
        case 12: case 13: case 14: case 21: case 45: case 46: case 47: case 56: chargeCounter = 0; break;
        default: break;
        }
        CountUp(chargeCounter);
    }
    return BattleCPU::Plan(record, players);
}

std::uint16_t BattleCPUPelutu::AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    if (chargeCounter < kChargeFrames || record->state.airborne) return 0;
    return roster::LaneAttackWord(kRushRequest, record, TargetRecord(players), action);
}

std::uint16_t BattleCPUPelutu::Steer56Hook(std::int32_t*, PlayerRecord* record, PlayerRecord*) {
    const MotionState& s = record->state;
    // Facing right with destX 300, she counts as past from just over x 270. B may come early
    // without harm, as the rush heeds it only from frame 31 to 60.
    const bool past = s.facingRight ? s.x > destX - 30.0f : s.x < destX + 30.0f;
    return past || s.z > 275.0f ? roster::kWordB : 0;
}
