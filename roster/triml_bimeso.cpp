// Triml's charged strike, spinning dive and rebound, bimeso's rising swing
// with its fan, and their computer players.
#include "roster/triml_bimeso.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "chara/behaviour_steps.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "match/attack_list.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

using charastep::Held;
using charastep::Sound;
using roster::APoints;
using roster::BoxFacing;
using roster::BoxId;
using roster::BoxRow;
using roster::BPoints;
using roster::kNoCounter;
using roster::kNoFlinch;

constexpr BoxId kOne = BoxId::One;
constexpr int kSoundSwing00 = 3, kSoundSwing01 = 4;
constexpr float kDegree = 3.14159265f / 180.0f;
// Both characters' boxes that count the rating's bonus twice.
constexpr float kDoubleBonus = 2.0f;

PlayerRecord* Players() { return GetPlayerManager()->players.get(); }

// Forward (the facing's direction) held in the newest input word.
bool ForwardHeld(const PlayerRecord* record) {
    return Held(record, record->state.facingRight ? INPUT_RIGHT : INPUT_LEFT);
}

// Slot 31 of both: a begin remembers whether forward was held, and every
// frame of the B runs the form that start chose.
template <class Fighter>
void DispatchB(Fighter& self, PlayerRecord* record, int a, void (Fighter::*secondForm)(PlayerRecord*, int)) {
    if (a != -1) self.forwardB = ForwardHeld(record) ? 1 : 0;
    if (self.forwardB)
        (self.*secondForm)(record, a);
    else
        self.KakutouChara::GroundAttackB(record, a);
}

AttackBox* PutDoubleBonusBox(const KakutouChara& self, const PlayerRecord* record, const MotionState& state,
                             const BoxRow& row, std::int32_t id) {
    AttackBox* box = roster::PutBox(self, record, state, row, id);
    if (box) box->vulnerableBonus *= kDoubleBonus;
    return box;
}

// --- Triml -------------------------------------------------------------------------

// The dive: scratch word 0 its id, 10 to 12 the x, vertical and depth speeds.
constexpr int kDiveIdWord = 0;
constexpr int kDive = 56, kRebound = 57;
constexpr int kDiveAnimation = 41, kReboundAnimation = 42;
constexpr float kDiveLeap = -7.2f;
constexpr int kDiveBoxFrom = 4, kDiveSoundFirst = 5, kDiveSoundEvery = 18;
constexpr int kReboundSpinsTo = 5, kReboundStops = 6;
constexpr float kReboundTurn = -0.25f, kReboundRise = -3.8f;
constexpr float kSpinTurn = 0.436332f;  // 25 degrees a frame

// The charged strike: word 0 the frames skidded, 1 its id, 2 the level, 3
// the frames charged, 10 and 11 the slide's speeds.
constexpr int kStrikeIdWord = 1, kLevelWord = 2, kChargedWord = 3;
constexpr int kChargeAnimation = 43, kStrikeAnimation = 44;
constexpr int kChargingAction = 15, kChargingFrom = 3;
constexpr int kReleaseFrom = 9, kLoopFrom = 134, kLoopAt = 149, kReleased = 150, kStrikeFrame = 155;
constexpr int kStrikeEnds = 194, kLongestCharge = 450, kChargeSoundEvery = 15;
// The frame counter at release from which each level 1 to 4 is reached.
constexpr int kLevelFrom[] = {30, 60, 90, 130};

//                            x        y          z          damage           kind reaction flags   knock       spark sound id
constexpr BoxRow kDiveBox = {-13, 13, -45, -13, -18, 17, APoints(1, 1.7f), 0, 0, kNoFlinch, 3.2f, -3.8f, 1, -1, kOne};

// The strike's two boxes by level: ahead along her facing, and overhead
// facing the other way, so that a victim above her is knocked back over her.
struct StrikeBoxes {
    BoxRow ahead, overhead;
};
constexpr StrikeBoxes kStrike[5] = {
    {{12, 60, -38, -10, -18, 17, BPoints(0, 1.9f), 0, 4, kNoFlinch, 2.7f, -4.4f, 0, -1, kOne},
     {-6, 6, -75, -68, -18, 17, BPoints(0, 1.9f), 0, 4, kNoFlinch, 1.4f, -6.2f, 0, -1, kOne, BoxFacing::Opposite}},
    {{12, 60, -38, -10, -18, 17, BPoints(0, 2.4f), 0, 4, kNoFlinch, 3.1f, -4.4f, 0, -1, kOne},
     {-6, 6, -75, -68, -18, 17, BPoints(0, 2.4f), 0, 4, kNoFlinch, 1.4f, -7.8f, 0, -1, kOne, BoxFacing::Opposite}},
    {{12, 60, -38, -10, -18, 17, BPoints(0, 3.2f), 0, 4, kNoFlinch, 3.8f, -4.4f, 0, -1, kOne},
     {-6, 6, -75, -68, -18, 17, BPoints(0, 3.2f), 0, 4, kNoFlinch, 1.4f, -10.4f, 0, -1, kOne, BoxFacing::Opposite}},
    {{12, 60, -38, -10, -18, 17, BPoints(0, 4.2f), 0, 4, kNoFlinch, 4.8f, -4.4f, 0, -1, kOne},
     {-6, 6, -75, -68, -18, 17, BPoints(0, 4.2f), 0, 4, kNoFlinch, 1.4f, -11.6f, 0, -1, kOne, BoxFacing::Opposite}},
    {{12, 60, -38, -10, -18, 17, BPoints(0, 5.6f), 0, 4, kNoFlinch, 6.0f, -4.4f, 0, -1, kOne},
     {-6, 6, -75, -68, -18, 17, BPoints(0, 5.6f), 0, 4, kNoFlinch, 1.4f, -12.8f, 0, -1, kOne, BoxFacing::Opposite}},
};

int LevelAtRelease(int frame) {
    int level = 0;
    for (int from : kLevelFrom)
        if (frame >= from) ++level;
    return level;
}

// The turn of her sprite about its centre, her facing's way.
void Spin(PlayerRecord* record, const MotionState& state) {
    SpriteTransform* t = record->GetDrawTransform();
    t->pivotFlags = 3;
    t->angle += state.facingRight ? kSpinTurn : -kSpinTurn;
}

// --- Bimeso ------------------------------------------------------------------------

// The swing: word 0 the frames skidded, 1 its id, 10 and 11 the slide's speeds.
constexpr int kSwingIdWord = 1;
constexpr int kSwingAnimation = 41, kSwingEnds = 58;
constexpr int kSwingBoxFrom = 18, kSwingBoxTo = 54, kSwingBoxEvery = 3;
constexpr int kWidenLimit = 42, kRiseLimit = 52;
constexpr int kFanFrames[] = {18, 24, 30, 36, 42};
constexpr int kSparksAFan = 5;

// Its box on frame f reaches w = trunc(1.5 f) (at most 42) further and g =
// f (at most 52) higher than this row; kind 1, so each box may strike again
// a victim an earlier one left in hit status 3.
//                            x       y          z        damage        kind reaction flags               knock    spark sound id  facing  bounce status
constexpr BoxRow kSwingBox = {5, 30, -42, -20, -18, 17, roster::Fixed(4.0f), 1, 0, kNoFlinch | kNoCounter, 0.8f, -2.1f, 0, -1, kOne,
                              BoxFacing::Owner, 0, 3};

}  // namespace

// --- Triml ---------------------------------------------------------------------------

void KakutouCharaTriml::GroundAttackB(PlayerRecord* record, int a) {
    DispatchB(*this, record, a, &KakutouCharaTriml::ChargedStrike);
}

void KakutouCharaTriml::ChargedStrike(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
        ++scratch[kChargedWord];
    } else {
        const bool slide = StartSlidingAction(record, state, a, kChargeAnimation);
        jumpFromDash = slide ? 1 : 0;
        // Open to a counter-hit only once she lets go.
        state.vulnerable = 0;
        state.action = slide ? 13 : 12;
        scratch[kStrikeIdWord] = GetAttackList()->NextId();
        scratch[kLevelWord] = 0;
        scratch[kChargedWord] = 0;
        pickUpBlocked = ForwardHeld(record) && OpponentInReach(record, 0) ? 1 : 0;
    }
    if (state.actionFrames == kLoopAt) state.actionFrames = kLoopFrom;
    if (state.actionFrames >= kStrikeEnds) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    if (state.actionFrames == kChargingFrom) {
        jumpFromDash = 0;
        state.action = kChargingAction;
    }
    const int held = state.actionFrames;
    if (held >= kReleaseFrom && held <= kLoopAt && (!Held(record, INPUT_B) || scratch[kChargedWord] >= kLongestCharge)) {
        scratch[kLevelWord] = LevelAtRelease(held);
        state.vulnerable = 1;
        state.actionFrames = kReleased;
        state.animId = kStrikeAnimation;
        state.animTick = 0;
    }
    const roster::GroundSpeed slide = roster::SlideSpeed(*this, state);
    if (!roster::GroundStep(*this, record, state, slide.vx, slide.vz, true)) return;
    const int f = state.actionFrames;
    if (f < kReleased && f % kChargeSoundEvery == 1) Sound(kSoundSwing01);
    if (f == kStrikeFrame) {
        const StrikeBoxes& boxes = kStrike[std::clamp(scratch[kLevelWord], 0, 4)];
        PutDoubleBonusBox(*this, record, state, boxes.ahead, scratch[kStrikeIdWord]);
        PutDoubleBonusBox(*this, record, state, boxes.overhead, scratch[kStrikeIdWord]);
        Sound(kSoundSwing01);
    }
    record->SetState(state);
}

void KakutouCharaTriml::GroundAttackA(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1 || (state.action != 3 && state.action != 4)) {
        KakutouChara::GroundAttackA(record, a);
        return;
    }
    const float run = RunSpeed(record, record->profile.ratings[4], state, 0);
    BeginAction(state);
    state.vulnerable = 1;
    state.airborne = 1;
    state.action = kDive;
    state.animId = kDiveAnimation;
    SetScratchFloat(10, roster::Ahead(state, run));
    SetScratchFloat(11, kDiveLeap);
    SetScratchFloat(12, 0.0f);
    scratch[kDiveIdWord] = GetAttackList()->NextId();
    record->SetState(state);
    SpecialMove56(record, kDive, Players());
}

bool KakutouCharaTriml::DiveStep(PlayerRecord* record, MotionState& state) {
    const float vy = VerticalStep(-1, ScratchFloat(11), 0);
    SetScratchFloat(11, vy);
    // A wall turns her back with a light crash; the floor lands her, unturned.
    if (roster::AirStep(*this, record, state, ScratchFloat(10), vy, ScratchFloat(12))) return true;
    record->FreeDrawTransform();
    return false;
}

void KakutouCharaTriml::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) TickCounters(state);
    if (!DiveStep(record, state)) return;
    const int f = state.actionFrames;
    if (f >= kDiveBoxFrom) {
        if (f >= kDiveSoundFirst && (f - kDiveSoundFirst) % kDiveSoundEvery == 0) Sound(kSoundSwing00);
        PutDoubleBonusBox(*this, record, state, kDiveBox, scratch[kDiveIdWord]);
        Spin(record, state);
    }
    record->SetState(state);
}

void KakutouCharaTriml::SpecialMove57(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        roster::BeginKeepingSpeeds(*this, state);
        state.action = kRebound;
        state.vulnerable = 1;
    }
    if (!DiveStep(record, state)) return;
    const int f = state.actionFrames;
    if (f <= kReboundSpinsTo) Spin(record, state);
    if (f == kReboundStops) {
        state.animId = kReboundAnimation;
        state.animTick = 0;
        record->FreeDrawTransform();
    }
    record->SetState(state);
}

void KakutouCharaTriml::LateUpdate(PlayerRecord* record) {
    if (record->state.action == kDive) {
        const AttackBox* dive = GetAttackList()->Find(static_cast<std::int16_t>(scratch[kDiveIdWord]));
        // Only a player struck counts: a field object struck leaves the dive going.
        if (dive && std::any_of(std::begin(dive->victims), std::end(dive->victims),
                                [](std::int16_t v) { return v != -1; })) {
            SetScratchFloat(10, ScratchFloat(10) * kReboundTurn);
            SetScratchFloat(11, kReboundRise);
            SpecialMove57(record, kRebound, Players());
        }
    }
    KakutouChara::LateUpdate(record);
}

// --- Bimeso --------------------------------------------------------------------------

void KakutouCharaBimeso::GroundAttackB(PlayerRecord* record, int a) {
    DispatchB(*this, record, a, &KakutouCharaBimeso::ForwardSwing);
}

void KakutouCharaBimeso::ForwardSwing(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const bool slide = StartSlidingAction(record, state, a, kSwingAnimation);
        jumpFromDash = slide ? 1 : 0;
        state.action = slide ? 13 : 12;
        scratch[kSwingIdWord] = GetAttackList()->NextId();
    }
    const int f = state.actionFrames;
    if (!roster::SlidingFrame(*this, record, state, kSwingEnds, 12)) return;
    if (f >= kSwingBoxFrom && f <= kSwingBoxTo && f % kSwingBoxEvery == 0) {
        BoxRow row = kSwingBox;
        row.x1 += static_cast<float>(std::min(hm::Trunc(1.5f * static_cast<float>(f)), kWidenLimit));
        row.y0 -= static_cast<float>(std::min(f, kRiseLimit));
        roster::PutBox(*this, record, state, row, scratch[kSwingIdWord]);
    }
    if (std::find(std::begin(kFanFrames), std::end(kFanFrames), f) != std::end(kFanFrames)) {
        const float side = state.facingRight ? 1.0f : -1.0f;
        const float psi = static_cast<float>(48 - f) * 6.0f * kDegree * side;
        const float px = state.x + 13.5f * std::sin(psi), py = state.y - 27.0f * std::cos(psi);
        for (int i = 0; i < kSparksAFan; ++i)
            SpawnSwingSparks(record, state, px, py, state.z, i, static_cast<float>(68 - f) * 2.0f);
        Sound(kSoundSwing00);
    }
    record->SetState(state);
}

void KakutouCharaBimeso::SpawnSwingSparks(const PlayerRecord* record, const MotionState& state, float px, float py,
                                          float pz, int i, float a) const {
    const bool right = state.facingRight != 0;
    const float side = right ? 1.0f : -1.0f;
    const float theta = a * kDegree * side;
    float qx = px + 20.0f * side, qy = py - 59.0f;
    const float qz = pz;
    if (i < 4) {
        const float phi = (a + 90.0f - 90.0f * static_cast<float>(i)) * kDegree * side;
        qx += 8.0f * std::sin(phi);
        qy -= 8.0f * std::cos(phi);
    }
    EffectSheet* sheet = record->effectSheet.get();
    moveobj::AddEffect(sheet, right, qx, qy - 17.0f, qz + 17.0f,
                       {.anim = i, .life = 24, .fadeStart = 8, .scaleX = 0.5f, .scaleY = 0.0f,
                        .scaleVelocityY = 0.08f, .scaleCapY = 0.5f, .angle = theta, .pivotX = 14, .pivotY = 60,
                        .vx = 2.6f * std::sin(theta), .vy = -2.6f * std::cos(theta), .offsetY = 52});
    qx -= 23.0f * std::sin(theta);
    qy += 23.0f * std::cos(theta);
    const int spread = hm::rand() % 60;
    const int speed = hm::rand() % 4;
    const float theta2 = (a + 30.0f - static_cast<float>(spread)) * kDegree * side;
    const float v = static_cast<float>(speed - 2);
    moveobj::AddEffect(sheet, right, qx, qy - 17.0f, qz + 17.0f,
                       {.anim = i + 5, .life = 18, .fadeStart = 6, .scaleX = 0.2f, .scaleY = 0.2f,
                        .vx = v * std::sin(theta2), .vy = v * std::cos(theta2)});
}

// --- The computer players ------------------------------------------------------------

namespace {

using roster::Guard;
using roster::Target;
using roster::Window;

constexpr float kDashReachB = 168.0f;
constexpr float kHoldNear = 88.0f;
constexpr int kLetGoNear = 3, kLetGo = 240;

// B+forward, one time in four, at an open target near ahead in the lane.
constexpr roster::LaneAttack kTrimlB = {Guard::EU, roster::kLane, Target::Open, Window::Forward, -15, 108,
                                        roster::OneIn(4), roster::kWordB | roster::kWordForward};
constexpr roster::LaneAttack kBimesoB = {Guard::EU, roster::kLane, Target::Open, Window::Forward, -10, 120,
                                         roster::OneIn(4), roster::kWordB | roster::kWordForward};

}  // namespace

std::uint16_t BattleCPUTriml::Melee(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    return MeleeReaching(action, record, players, kDashReachB);
}

std::uint16_t BattleCPUTriml::AttackHook1(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    const PlayerRecord* aim = TargetRecord(players);
    const MotionState& own = record->state;
    if (!aim || !roster::EmptyHanded(record) || !roster::Unpaired(own)) return 0;
    if (own.action != kChargingAction) return roster::LaneAttackWord(kTrimlB, record, aim);
    // While charging: a target behind lets B go at once; one close ahead
    // mostly does, unless it staggers; else B stays held 239 times in 240.
    const float d = roster::ForwardOffset(own, aim->state);
    if (d < 0.0f) return 0;
    if (d > 0.0f && d < kHoldNear && aim->state.action != 29 && roster::R(kLetGoNear) != 0) return 0;
    return roster::R(kLetGo) == 0 ? 0 : roster::kWordB;
}

std::uint16_t BattleCPUBimeso::AttackHook1(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kBimesoB, record, TargetRecord(players));
}
