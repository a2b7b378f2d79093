// Mobrin's fight class and computer player.
#include "roster/mobrin.h"

#include <array>
#include <cmath>

#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/field_object.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;

using roster::BoxId;
using roster::BPoints;
using roster::Fixed;
using roster::kNoFlinch;

constexpr int kChase = 54;
constexpr int kFlinching = 28, kStaggering = 29, kLaunched = 31, kDown = 33;

// The cuts of the combinations.  Each takes its own id on its frame; the
// second leaves its victim juggled (hit status 3) and the third, of kind 2
// with the first two ids in its slots, strikes that victim once more.  Each
// cut's damage is one less than its row gives.  The four combinations
// differ in reach, height and damage only.
using Cuts = std::array<roster::BoxRow, 3>;
constexpr Cuts MakeCuts(float x1, float y0, float factor) {
    // x       y          z          damage                 kind reaction flags     knock        spark sound id
    return {{{15, x1,  y0, -32,  -18, 17,  BPoints(0, factor), 0, 0,    0,         1.0f, -3.0f,  0, -1,  BoxId::One},
             {15, x1,  y0, -32,  -18, 17,  BPoints(0, factor), 0, 0,    0,         1.0f, -3.0f,  0, -1,  BoxId::One,
              roster::BoxFacing::Owner, 0.0f, 3},
             {15, x1,  y0, -32,  -18, 17,  BPoints(0, factor), 2, 0,    kNoFlinch, 1.0f, -3.0f,  0, -1,  BoxId::One}}};
}
constexpr Cuts kGroundCut = MakeCuts(50, -50, 1.0f);
constexpr Cuts kSlidingGroundCut = MakeCuts(50, -50, 1.2f);
constexpr Cuts kAirCut = MakeCuts(45, -48, 1.5f);
constexpr Cuts kDashJumpAirCut = MakeCuts(45, -48, 1.7f);
// The object cut groups (frames 3 to 6, 7 to 10, 11 to 14): placed by the
// held object's own box, which reaches 5 further forward and 5 higher; the
// damage from the object's power.
constexpr roster::BoxRow kObjectCut[] = {
    {0, 0,    0, 0,      -18, 17,  Fixed(0),         0, 0,    0,         1.0f, -3.0f,  0, -1,  BoxId::One},
    {0, 0,    0, 0,      -18, 17,  Fixed(0),         0, 0,    0,         1.0f, -3.0f,  0, -1,  BoxId::One,
     roster::BoxFacing::Owner, 0.0f, 3},
    {0, 0,    0, 0,      -18, 17,  Fixed(0),         2, 0,    kNoFlinch, 1.0f, -3.0f,  0, -1,  BoxId::One},
};
// The chase strike's two boxes (frames 2 to 4); the lower one, of half the
// damage, strikes downed players too.
constexpr roster::BoxRow kChaseUpper = {
    -10, 10, -40, -10,  -18, 17,  BPoints(0, 1.0f), 3, 3,    kNoFlinch, 0.0f, -5.8f,  1, -1,  BoxId::One};
constexpr roster::BoxRow kChaseLower = {
    -10, 10, -10, 0,    -18, 17,  BPoints(0, 1.0f), 7, 3,    kNoFlinch, 0.0f, -5.8f,  1, -1,  BoxId::One};

// The chase's distance bonus by the x distance to the target at the start.
constexpr struct {
    float below, bonus;
} kChaseBonus[] = {{130, 0.0f}, {260, 4.0f}, {390, 8.0f}, {520, 12.0f}};
constexpr float kChaseFarBonus = 16.0f;

// Scratch words.  The ground moves keep the frames skidded in 0 and the
// slide in 10 and 11; the air moves the velocity in 10 to 12, the air
// moves with an object the jump's frames in 0 and its hold in 1; the air
// cuts the dash jump in 2.  The cuts' ids in 3, 4 and 5.  The chase: the
// target in 1, its id in 3, the distance bonus in 13.
constexpr int kAirHold = 1;
constexpr int kDashJump = 2;
constexpr int kFirstId = 3, kSecondId = 4, kThirdId = 5;
constexpr int kChaseTarget = 1, kChaseId = 3, kChaseBonusWord = 13;

// The cut frames of all four combinations.
int CutIndex(int f) { return f == 3 ? 0 : f == 7 ? 1 : f == 11 ? 2 : -1; }

}  // namespace

int KakutouCharaMobrin::FindChaseTarget(PlayerRecord* record) const {
    const MotionState& own = record->state;
    const std::int16_t forward = own.facingRight ? INPUT_RIGHT : INPUT_LEFT;
    if (!(record->inputMasks[0] & forward)) return -1;
    const int me = record->profile.playerIndex;
    PlayerManager* manager = GetPlayerManager();
    for (int j = 0; j < kPlayerCount; ++j) {
        if (j == me) continue;
        MotionState other;
        manager->GetState(&other, j);
        const int act = other.action;
        if (act != kFlinching && act != kStaggering && act != kLaunched && act != kDown) continue;
        if (other.lastAttacker != me || !own.struckByObject[j]) continue;
        if (other.z < own.z - 23.0f || other.z > own.z + 22.0f) continue;
        const bool ahead = own.facingRight ? own.x <= other.x && other.x <= own.x + 1000.0f
                                           : own.x - 1000.0f <= other.x && other.x <= own.x;
        if (ahead) return j;
    }
    return -1;
}

void KakutouCharaMobrin::GroundAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const int target = FindChaseTarget(record);
        if (target != -1) {
            scratch[0] = target;
            SpecialMove54(record, kChase, nullptr);
            return;
        }
        if (OpponentInReach(record, 0)) {
            GroundAttackBFollowUp(record, 14);
            return;
        }
        StartSlidingAction(record, state, a, 41);
        state.action = ScratchFloat(10) != 0.0f ? 13 : 12;
        jumpAfterStartup = 1;
    }
    if (!roster::SlidingFrame(*this, record, state, 17, 12)) return;
    ComboCuts(record, state, false);
    record->SetState(state);
}

void KakutouCharaMobrin::AirAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const float v[3] = {ScratchFloat(10), ScratchFloat(11), ScratchFloat(12)};
        const bool dashJump = state.action == 7;
        BeginAction(state);
        state.action = a;
        state.airborne = 1;
        state.animId = 42;
        state.vulnerable = 1;
        for (int k = 0; k < 3; ++k) SetScratchFloat(10 + k, v[k]);
        scratch[kDashJump] = dashJump ? 1 : 0;
    }
    SetScratchFloat(11, VerticalStep(-1, ScratchFloat(11), 0));
    if (!roster::AirStep(*this, record, state, ScratchFloat(10), ScratchFloat(11), ScratchFloat(12), 0, true)) return;
    ComboCuts(record, state, true);
    record->SetState(state);
}

void KakutouCharaMobrin::ComboCuts(PlayerRecord* record, const MotionState& state, bool air) {
    const int cut = CutIndex(state.actionFrames);
    if (cut < 0) return;
    const Cuts& rows = air ? (scratch[kDashJump] ? kDashJumpAirCut : kAirCut)
                           : (ScratchFloat(10) != 0.0f ? kSlidingGroundCut : kGroundCut);
    scratch[kFirstId + cut] = GetAttackList()->NextId();
    AttackBox* box = cut == 2 ? roster::PutBox(*this, record, state, rows[cut], scratch[kThirdId],
                                               {scratch[kFirstId], scratch[kSecondId]})
                              : roster::PutBox(*this, record, state, rows[cut], scratch[kFirstId + cut]);
    if (box) box->damage -= 1.0f;
    roster::PlaySound(3);
    SlashStreak(record, state, 0);
}

void KakutouCharaMobrin::SlashStreak(const PlayerRecord* record, const MotionState& state, int anim) const {
    const int cut = CutIndex(state.actionFrames);
    if (cut < 0) return;
    const bool right = state.facingRight != 0;
    const float dir = right ? 1.0f : -1.0f;
    // Down and back across, then level and further forward.
    constexpr float kLower[3] = {0.0f, 16.0f, 8.0f};
    constexpr float kAhead[3] = {30.0f, 30.0f, 40.0f};
    constexpr float kTurn[3] = {-14.0f, 14.0f, 0.0f};
    moveobj::AddEffect(record->effectSheet.get(), right, state.x, state.y, state.z,
                       {.anim = anim, .dx = dir * kAhead[cut], .dy = -59.0f + kLower[cut], .dz = 17, .life = 20,
                        .fadeStart = 5, .scaleX = 1.0f, .scaleY = 0.35f, .scaleVelocityX = 0.02f,
                        .scaleVelocityY = 0.01f, .angle = dir * kTurn[cut] * kDegree, .pivotX = 30, .pivotY = 30});
}

void KakutouCharaMobrin::ItemAttackB(PlayerRecord* record, int a) {
    if (!record->carried) {
        Stand(record, 0);
        return;
    }
    if (record->carried->kind != 2) {
        KakutouChara::ItemAttackB(record, a);
        return;
    }
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        StartGroundItemAction(record, state, a, 44);
        jumpAfterStartup = 1;
        scratch[kFirstId] = GetAttackList()->NextId();
    }
    const int f = state.actionFrames;
    if (f >= 17) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    if (f == 3) jumpFromDash = 0;
    const roster::GroundSpeed slide = roster::SlideSpeed(*this, state);
    if (!roster::GroundStep(*this, record, state, slide.vx, slide.vz, true)) return;
    ObjectCuts(record, state, ScratchFloat(10) != 0.0f ? 1.1f : 1.0f);
    record->SetState(state);
    FollowCarried(record);
}

void KakutouCharaMobrin::AirItemAttackB(PlayerRecord* record, int a) {
    if (!record->carried) {
        Stand(record, 0);
        return;
    }
    if (record->carried->kind != 2) {
        KakutouChara::AirItemAttackB(record, a);
        return;
    }
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        scratch[kAirHold] = StartAirItemAction(state, a, 45);
        scratch[kFirstId] = GetAttackList()->NextId();
    }
    // The jump's arc goes on as if it had not been interrupted.
    SetScratchFloat(11, VerticalStep(scratch[0] + state.actionFrames, ScratchFloat(11), scratch[kAirHold]));
    if (!roster::AirStep(*this, record, state, ScratchFloat(10), ScratchFloat(11), ScratchFloat(12), 0, true)) return;
    ObjectCuts(record, state, ScratchFloat(10) != 0.0f ? 1.6f : 1.5f);
    record->SetState(state);
    FollowCarried(record);
}

void KakutouCharaMobrin::ObjectCuts(PlayerRecord* record, const MotionState& state, float factor) {
    const FieldObject* held = record->carried.get();
    const int f = state.actionFrames;
    if (!held || f < 3 || f > 14) return;
    if (f == 7) scratch[kSecondId] = GetAttackList()->NextId();
    if (f == 11) scratch[kThirdId] = GetAttackList()->NextId();
    const int group = (f - 3) / 4;
    // Only the group's first frame leaves its victim juggled.
    const roster::BoxRow& row = kObjectCut[group == 1 && f != 7 ? 0 : group];
    AttackBox* box = group == 2 ? roster::PutBox(*this, record, state, row, scratch[kThirdId],
                                                 {scratch[kFirstId], scratch[kSecondId]})
                                : roster::PutBox(*this, record, state, row, scratch[kFirstId + group]);
    if (box) {
        const float near = static_cast<float>(held->swingBox[0]), far = static_cast<float>(held->swingBox[2]);
        const bool right = state.facingRight != 0;
        box->x0 = right ? state.x - far : state.x + near - 5.0f;
        box->x1 = right ? state.x - near + 5.0f : state.x + far;
        box->y0 = state.y + static_cast<float>(held->swingBox[1]) - 5.0f;
        box->y1 = state.y + static_cast<float>(held->swingBox[3]);
        const int rating = record->profile.ratings[2];
        box->damage = ScaleByLevel(rating, state, static_cast<float>(held->power)) * factor - 1.0f;
        box->vulnerableBonus = static_cast<float>(7 - rating);
        if (held->smokeTimer != 0) box->poison = 720;
    }
    if (CutIndex(f) >= 0) {
        roster::PlaySound(3);
        SlashStreak(record, state, 1);
    }
}

void KakutouCharaMobrin::SpecialMove54(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const int target = scratch[0];
        BeginAction(state);
        state.action = a;
        state.animId = 43;
        state.vulnerable = 1;
        scratch[kChaseTarget] = target;
        scratch[kChaseId] = GetAttackList()->NextId();
        // Without a target there she is as near to it as can be.
        MotionState aim = state;
        GetPlayerManager()->GetState(&aim, target);
        const float d = std::fabs(aim.x - state.x);
        float bonus = kChaseFarBonus;
        for (const auto& step : kChaseBonus) {
            if (d < step.below) {
                bonus = step.bonus;
                break;
            }
        }
        SetScratchFloat(kChaseBonusWord, bonus);
    }
    const int f = state.actionFrames;
    if (f >= 23) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    // Without a target there (none, knocked out or fallen off the stage)
    // she strikes where she stands.
    if (f == 2 && roster::StillInTheArena(scratch[kChaseTarget])) {
        const MotionState& aim = GetPlayerManager()->GetRecord(scratch[kChaseTarget])->state;
        const float back = state.x < aim.x ? -40.0f : 40.0f;
        state.x = aim.x;
        state.z = aim.z + 0.5f;
        CollisionBody query;
        MakeMoveQuery(query, {state.x, state.y, state.z}, {back, 0.0f, 0.0f});
        query.footOffset = 0;
        GetStageSet()->HitWalls(query);
        // Against a wall she keeps half of the way it allows.
        state.x += query.vx == back ? back : query.vx * 0.5f;
        jumpBlocked = 1;
        roster::PlaySound(41);
    }
    float ahead = 0.0f;
    if (f == 2 || f == 3)
        ahead = 18.0f;
    else if (f >= 4 && f <= 11)
        ahead = 6.0f - 6.0f / static_cast<float>(f - 2);
    ahead = roster::Ahead(state, ahead);
    if (ahead != 0.0f) {
        CollisionBody query;
        MakeMoveQuery(query, {state.x, state.y, state.z}, {ahead, 0.0f, 0.0f});
        query.footOffset = 0;
        GetStageSet()->HitWalls(query);
        if (query.vx != ahead) ahead = 0.0f;
    }
    if (!roster::GroundStep(*this, record, state, ahead, 0.0f, false)) return;
    if (f >= 2 && f <= 4) {
        const float bonus = ScratchFloat(kChaseBonusWord);
        AttackBox* upper = roster::PutBox(*this, record, state, kChaseUpper, scratch[kChaseId]);
        if (upper) upper->damage += bonus;
        AttackBox* lower = roster::PutBox(*this, record, state, kChaseLower, scratch[kChaseId]);
        if (lower) lower->damage = (lower->damage + bonus) * 0.5f;
    }
    record->SetState(state);
}

// --- Computer player -------------------------------------------------------------

namespace {

constexpr roster::LaneAttack kAirCutB = {roster::Guard::EU, roster::kLane, roster::Target::Open,
                                         roster::Window::Forward, -15, 75, roster::OneIn(4), roster::kWordB};
// The thrown object's follow-up: a band of depth, a window on the distance
// and its own chance.
constexpr roster::Band kChaseBand = {-23, 22};
constexpr float kChaseNear = 80, kChaseFar = 1000;
constexpr int kChaseChance = 12;
constexpr float kCutNear = -15, kCutFar = 75;
constexpr int kCutChance = 4;

}  // namespace

std::uint16_t BattleCPUMobrin::AttackHook1(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    const MotionState& own = record->state;
    if (!roster::EmptyHanded(record) || !roster::Unpaired(own)) return 0;
    const PlayerRecord* aim = TargetRecord(players);
    if (!aim) return 0;
    const MotionState& other = aim->state;
    const float d = roster::ForwardOffset(own, other);
    std::uint16_t w = 0;
    const bool objectHit = other.lastAttacker == record->profile.playerIndex && target >= 0 &&
                           target < kPlayerCount && own.struckByObject[target];
    if (roster::InBand(own, other, kChaseBand) && objectHit) {
        const bool far = roster::Within(d, kChaseNear, kChaseFar);
        // With forward held, as the chase needs: B alone would only cut.
        if (roster::R(kChaseChance) == 0 && far) w = roster::BForward(own);
    }
    if (!roster::InLane(own, other)) return w;
    if (!roster::Open(other)) return 0;
    if (roster::Within(d, kCutNear, kCutFar)) w = roster::kWordB;
    return roster::R(kCutChance) == 0 ? w : 0;
}

std::uint16_t BattleCPUMobrin::AttackHook2(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kAirCutB, record, TargetRecord(players));
}
