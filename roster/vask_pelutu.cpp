// Vask's spinning leap and pelutu's charged rush, and their computer players.
#include "roster/vask_pelutu.h"

#include <algorithm>

#include "chara/behaviour_steps.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"

namespace {

using charastep::Held;
using charastep::Sound;

constexpr int kSpecial = 56;
constexpr std::int16_t kCounterCap = 32767;

// Vask's spin: scratch words 0 and 1 the ids of the spin and fall boxes,
// 10 to 12 the x, vertical and depth speeds.
constexpr int kSpinIdWord = 0, kFallIdWord = 1;
constexpr int kSpinAnimation = 41;
constexpr float kGroundLeap = -8.2f;
constexpr float kBounce = -5.0f;
constexpr float kAirControl = 0.31f, kAirSpeedLimit = 2.7f;
constexpr float kSpinTurn = 0.436332f;  // 25 degrees a frame
constexpr int kSoundSwing = 3;          // swing00.wav

// Pelutu's rush: scratch word 0 its id, word 10 its x speed.
constexpr int kRushIdWord = 0;
constexpr int kChargeFrames = 180;
constexpr int kRushRun = 21, kRushCutFrom = 31, kRushSlow = 61, kRushEnd = 73;
constexpr float kRushSpeed = 8.0f, kRushBrake = 0.82f;
constexpr int kSoundRush = 5;  // swing02.wav

// One box of a move for a player facing right: ranges as offsets from the
// player, the damage as a factor of B-points of rating 0, the counter bonus
// 7 - rating 0, no-flinch and spark 1 on every box here.
struct MoveBox {
    float x0, x1, y0, y1, z0, z1;
    float factor;
    int kind, reaction;
    float knockX, knockY;
};

// The spin's two boxes; the fall box's factor applies to the spin box's damage.
constexpr MoveBox kSpinBox = {-15, 15, -47, -11, -18, 17, 1.9f, 0, 0, 2.7f, -1.8f};
constexpr MoveBox kFallBox = {-15, 15, -47, 5, -18, 17, 0.25f, 6, 0, 0.0f, 0.0f};
constexpr MoveBox kRushBox = {12, 38, -58, -40, -18, 17, 2.6f, 0, 4, 5.2f, -3.3f};

void PutBox(const PlayerRecord* record, const MotionState& s, const MoveBox& row, float damage, std::int32_t id) {
    auto* box = new AttackBox;
    box->damage = damage;
    box->vulnerableBonus = static_cast<float>(7 - record->profile.ratings[0]);
    box->owner = record->profile.playerIndex;
    box->facingRight = s.facingRight;
    box->attackId = static_cast<std::int16_t>(id);
    box->x0 = s.facingRight ? s.x + row.x0 : s.x - row.x1;
    box->x1 = s.facingRight ? s.x + row.x1 : s.x - row.x0;
    box->y0 = s.y + row.y0;
    box->y1 = s.y + row.y1;
    box->z0 = s.z + row.z0;
    box->z1 = s.z + row.z1;
    box->knockDown = 1;
    box->reaction = row.reaction;
    box->kind = row.kind;
    box->knockX = row.knockX;
    box->knockY = row.knockY;
    box->sparkKind = 1;
    GetAttackList()->Add(box);
}

// -1 with up held, +1 with down held, else `otherwise`.
float DepthFromKeys(const PlayerRecord* record, float otherwise) {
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
    scratch[kSpinIdWord] = list->NextId();
    scratch[kFallIdWord] = list->NextId();
    record->SetState(state);
    SpecialMove56(record, kSpecial, Players());
}

void KakutouCharaVask::GroundAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1 || (state.action != 3 && state.action != 4)) {
        KakutouChara::GroundAttackB(record, a);
        return;
    }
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
    const float v[3] = {ScratchFloat(10), ScratchFloat(11), ScratchFloat(12)};
    BeginAction(state);
    for (int k = 0; k < 3; ++k) SetScratchFloat(10 + k, v[k]);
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
    if (Held(record, INPUT_LEFT)) vx -= kAirControl;
    if (Held(record, INPUT_RIGHT)) vx += kAirControl;
    vx = std::clamp(vx, -kAirSpeedLimit, kAirSpeedLimit);
    SetScratchFloat(10, vx);

    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {vx, Sane(vy), Sane(ScratchFloat(12))});
    query.tall = 1;
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (query.vx != wanted) {
        SetScratchFloat(10, vx * -0.75f);
        WallCrash(record, state, true, true, true);
    }
    if (GroundProbe(query, state)) {
        ApplyMove(state, query);
        record->SetState(state);
        record->FreeDrawTransform();
        Land(record, 8, 0);
        return;
    }
    ApplyMove(state, query);

    if (f % 4 != 0) {
        const float damage = static_cast<float>(AttackPointsB(record->profile.ratings[0], state, 0, 0)) * kSpinBox.factor;
        PutBox(record, state, kSpinBox, damage, scratch[kSpinIdWord]);
        if (vy > 0.0f) PutBox(record, state, kFallBox, damage * kFallBox.factor, scratch[kFallIdWord]);
        if (f % 4 == 1) Sound(kSoundSwing);
    }
    if (f >= 4) {
        SpriteTransform* t = record->GetDrawTransform();
        t->pivotFlags = 3;
        t->angle += state.facingRight ? kSpinTurn : -kSpinTurn;
    }
    record->SetState(state);
}

void KakutouCharaVask::LateUpdate(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    if (state.action == kSpecial) {
        AttackList* list = GetAttackList();
        const AttackBox* spin = list->Find(static_cast<std::int16_t>(scratch[kSpinIdWord]));
        const AttackBox* fall = list->Find(static_cast<std::int16_t>(scratch[kFallIdWord]));
        auto struck = [](const AttackBox* box) {
            return box && std::any_of(std::begin(box->victims), std::end(box->victims),
                                      [](std::int16_t v) { return v != -1; });
        };
        if (struck(spin) || struck(fall)) {
            SetScratchFloat(12, DepthFromKeys(record, 0.0f));
            SetScratchFloat(11, kBounce);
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
        if (chargeCounter >= kChargeFrames) SpecialMove56(record, kSpecial, Players());
        chargeCounter = 0;
    }
    KakutouChara::AfterAction(record);
}

int KakutouCharaPelutu::CheckPriorityCommand(PlayerRecord*, const MotionState&, const std::int16_t*, int requested) {
    return requested == kSpecial ? kSpecial : -1;
}

void KakutouCharaPelutu::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const int before = state.action;
        if (state.airborne || (before != 0 && before != 1 && before != 3 && before != 4)) return;
        BeginAction(state);
        SetScratchFloat(10, 0.0f);
        state.action = kSpecial;
        state.animId = kSpinAnimation;
        state.vulnerable = 1;
        scratch[kRushIdWord] = GetAttackList()->NextId();
    }
    bool slowing = false;
    if (Held(record, INPUT_B) && state.actionFrames >= kRushCutFrom && state.actionFrames < kRushSlow) {
        state.actionFrames = kRushSlow;
        slowing = true;
    } else if (state.actionFrames >= kRushEnd) {
        record->SetState(state);
        Stand(record, 0);
        return;
    }
    const int f = state.actionFrames;
    if (f == kRushRun) SetScratchFloat(10, state.facingRight ? kRushSpeed : -kRushSpeed);
    if (f == kRushSlow || slowing) {
        state.animId = kSpinAnimation + 1;
        state.animTick = 0;
    }
    if (f >= kRushSlow) SetScratchFloat(10, ScratchFloat(10) * kRushBrake);
    if (!GroundMove(record, state, ScratchFloat(10), 0.0f, true)) return;
    if (f >= kRushRun && f < kRushSlow) {
        const float damage = static_cast<float>(AttackPointsB(record->profile.ratings[0], state, 0, 0)) * kRushBox.factor;
        PutBox(record, state, kRushBox, damage, scratch[kRushIdWord]);
        if (f == kRushRun) Sound(kSoundRush);
    }
    record->SetState(state);
}

// --- Computer players ---------------------------------------------------------------

namespace {

constexpr std::uint16_t kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08, kB = 0x20;
constexpr float kDashReachB = 64.0f;

bool InLane(const MotionState& own, const MotionState& aim) {
    return aim.z >= own.z - 18.0f && aim.z <= own.z + 17.0f;
}

float ForwardOffset(const MotionState& own, const MotionState& aim) {
    return own.facingRight ? aim.x - own.x : own.x - aim.x;
}

}  // namespace

std::uint16_t BattleCPUVask::Melee(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    return MeleeReaching(action, record, players, kDashReachB);
}

std::uint16_t BattleCPUVask::Steer56Hook(std::int32_t*, PlayerRecord* record, PlayerRecord*) {
    const MotionState& s = record->state;
    std::uint16_t word = 0;
    if (destX > s.x + 2.0f)
        word |= kRight;
    else if (destX < s.x - 2.0f)
        word |= kLeft;
    if (destZ > s.z + 17.0f)
        word |= kDown;
    else if (destZ < s.z - 17.0f)
        word |= kUp;
    return word;
}

bool BattleCPUPelutu::Plan(PlayerRecord* record, PlayerRecord* players) {
    if (record) {
        switch (record->state.action) {
        case 12: case 13: case 14: case 21: case 45: case 46: case 47: case 56: chargeCounter = 0; break;
        default: break;
        }
        CountUp(chargeCounter);
    }
    return BattleCPU::Plan(record, players);
}

std::uint16_t BattleCPUPelutu::AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    const MotionState& own = record->state;
    if (chargeCounter < kChargeFrames || own.airborne || record->carried || own.partner != -1) return 0;
    const PlayerRecord* aim = TargetRecord(players);
    if (!aim || !InLane(own, aim->state)) return 0;
    const float d = ForwardOffset(own, aim->state);
    const bool ahead = d >= 10.0f && d < 340.0f;
    const int coin = hm::rand();
    if (ahead && coin % 2 == 0) *action = kSpecial;
    return 0;
}

std::uint16_t BattleCPUPelutu::Steer56Hook(std::int32_t*, PlayerRecord* record, PlayerRecord*) {
    const MotionState& s = record->state;
    const bool past = s.facingRight ? s.x > destX - 30.0f : s.x < destX + 30.0f;
    return past || s.z > 275.0f ? kB : 0;
}
