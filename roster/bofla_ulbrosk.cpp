// Bofla's and ulbrosk's fight classes and computer players.
#include "roster/bofla_ulbrosk.h"

#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/field_object.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"

namespace {

constexpr int kLanding = 8;
constexpr int kLaunched = 31;
constexpr int kDiveKick = 55;
constexpr int kSpecial = 58;

constexpr std::uint32_t kPlain = 0xFFFFFFFF;

// One frame's box of a move, for a fighter facing right: ranges from the
// fighter's position, damage from the B points of rating 0 or the A points
// of rating 1 times a factor.
struct MoveBox {
    float x0, x1, y0, y1, z0, z1;
    int rating;
    float factor;
    int kind, reaction;
    float knockX, knockY;
    std::int16_t launchStatus;  // the hit status a launched victim gets, 0 the usual
    float bounce;               // the victim's bounce off the floor, 0 none
    bool followsUnnumbered;     // may chain onto a box of id 0
};

// Bofla: the uppercut (frames 1 to 12) and the dive kick (from frame 10).
constexpr MoveBox kUppercut = {-3, 38, -80, -20, -18, 17, 1, 2.8f, 0, 4, 1.0f, -9.0f, 0, 0.0f, false};
constexpr MoveBox kDiveKickBox = {5, 38, -20, 0, -18, 17, 1, 1.1f, 3, 1, 2.0f, 9.5f, 0, -4.75f, false};
// Ulbrosk: the rise (frames 2 to 10) and the lunge (frames 37 to 42).
constexpr MoveBox kRise = {-20, 20, -70, -10, -18, 17, 0, 1.2f, 0, 0, 1.3f, -7.8f, 3, 0.0f, false};
constexpr MoveBox kLunge = {-12, 32, -50, -10, -18, 17, 0, 2.1f, 2, 4, 3.1f, -2.4f, 0, 0.0f, true};

void Sound(int index) { GetSoundEffectBank()->PlayEffect(index, 0); }

bool Edge(const std::int16_t* history, int i, std::int16_t button) {
    return (history[i] & button) && !(history[i + 1] & button);
}

float Forward(const MotionState& state, float speed) { return state.facingRight ? speed : -speed; }

// A box of the table row at the fighter's position, every box knocking
// without a flinch and sparking kind 1.
void PutBox(const CharaBehaviour& self, const PlayerRecord* record, const MotionState& state, const MoveBox& row,
            std::int16_t attackId) {
    const int rating = record->profile.ratings[row.rating];
    const float points = row.rating == 0 ? self.AttackPointsB(rating, state, 0, 0)
                                         : self.AttackPointsA(rating, state, 0, 0);
    auto* box = new AttackBox;
    box->x0 = state.facingRight ? state.x + row.x0 : state.x - row.x1;
    box->x1 = state.facingRight ? state.x + row.x1 : state.x - row.x0;
    box->y0 = state.y + row.y0;
    box->y1 = state.y + row.y1;
    box->z0 = state.z + row.z0;
    box->z1 = state.z + row.z1;
    box->owner = record->profile.playerIndex;
    box->facingRight = state.facingRight;
    box->attackId = attackId;
    box->damage = points * row.factor;
    box->vulnerableBonus = static_cast<float>(7 - rating);
    box->kind = row.kind;
    box->reaction = row.reaction;
    box->knockDown = 1;
    box->knockX = row.knockX;
    box->knockY = row.knockY;
    box->launchStatus = row.launchStatus;
    box->launchRise = row.bounce;
    if (row.followsUnnumbered) box->followIds[0] = 0;
    box->sparkKind = 1;
    GetAttackList()->Add(box);
}

// The frame's motion in the air at the speeds in scratch words 10 and 11,
// tall: a wall shortening it turns the x speed back (-0.75 times) with a
// light crash.  True when a floor was met; the motion is applied either way.
bool AirStep(KakutouChara& self, PlayerRecord* record, MotionState& state) {
    CollisionBody query;
    const D3DXVECTOR3 motion = {KakutouChara::Sane(self.ScratchFloat(10)), KakutouChara::Sane(self.ScratchFloat(11)),
                                0.0f};
    CharaBehaviour::MakeMoveQuery(query, {state.x, state.y, state.z}, motion);
    query.tall = 1;
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (query.vx != wanted) {
        self.SetScratchFloat(10, self.ScratchFloat(10) * -0.75f);
        self.WallCrash(record, state, true, true, true);
    }
    const bool floor = self.GroundProbe(query, state);
    CharaBehaviour::ApplyMove(state, query);
    return floor;
}

}  // namespace

// --- Bofla ---------------------------------------------------------------------

KakutouCharaBofla::KakutouCharaBofla() {
    for (std::int32_t& word : scratch) word = 0;
}

int KakutouCharaBofla::CheckSpecialCommand(PlayerRecord* record, const MotionState& state,
                                           const std::int16_t* history) {
    return SpecialOnButtonA(record, state, history);
}

void KakutouCharaBofla::SpecialMove58(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAction(state);
        state.action = a;
        state.animId = 41;
        state.vulnerable = 1;
        SetScratchFloat(10, Forward(state, 2.0f));
        SetScratchFloat(11, -4.0f);
        scratch[0] = GetAttackList()->NextId();
        state.airborne = 1;
    }
    // From the ground the first steps rise 2 a frame, then gravity pulls.
    SetScratchFloat(11, VerticalStep(-1, ScratchFloat(11), 0));
    if (AirStep(*this, record, state)) {
        record->SetState(state);
        Land(record, kLanding, 0);
        return;
    }
    if (state.actionFrames >= 1 && state.actionFrames <= 12)
        PutBox(*this, record, state, kUppercut, static_cast<std::int16_t>(scratch[0]));
    if (state.actionFrames == 1) Sound(25);
    record->SetState(state);
}

void KakutouCharaBofla::OnThrowItem(PlayerRecord* record) {
    if (record->carried && record->carried->kind == 3) record->carried->special = 1;
}

int KakutouCharaBofla::CheckCancelCommand(PlayerRecord* record, const MotionState& state,
                                          const std::int16_t* history) {
    if (record->carried || state.partner != -1 || state.attackCooldown > 0) return -1;
    if (!(history[0] & INPUT_DOWN)) return -1;
    const int me = record->profile.playerIndex;
    PlayerManager* manager = GetPlayerManager();
    for (int i = 0; i < 3; ++i) {
        if (!Edge(history, i, INPUT_B)) continue;
        for (int j = 0; j < kPlayerCount; ++j) {
            if (j == me) continue;
            MotionState other;
            manager->GetState(&other, j);
            if (other.action != kLaunched || other.lastAttacker != me || !state.struck[j]) continue;
            scratch[0] = j;
            return kDiveKick;
        }
    }
    return -1;
}

void KakutouCharaBofla::ReappearBehind(MotionState& state, const MotionState& target) {
    state.x = target.x;
    state.y = target.y - 28.0f;
    state.z = target.z + 0.5f;
    for (int step = 0; step < 3; ++step) {
        CollisionBody query;
        MakeMoveQuery(query, {state.x, state.y, state.z}, {Forward(state, 17.5f), 0.0f, 0.0f});
        const float wanted = query.vx;
        GetStageSet()->HitWalls(query);
        if (query.vx != wanted) {
            state.x += query.vx * 0.5f;
            break;
        }
        ApplyMove(state, query);
    }
    SetFacing(state, !state.facingRight);
}

void KakutouCharaBofla::SpecialMove55(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
        if (state.actionFrames >= 1 && state.actionFrames <= 7) --state.animTick;
    } else {
        // The check chose the target; the cancelled attack's picture goes on.
        const std::int32_t target = scratch[0];
        const std::int16_t tick = state.animTick;
        BeginAction(state);
        scratch[0] = target;
        state.animTick = tick;
        state.action = a;
        SetScratchFloat(10, 0.0f);
        SetScratchFloat(11, -1.0f);
        state.vulnerable = 1;
        scratch[1] = GetAttackList()->NextId();
        state.airborne = 1;
        state.hitStatus = 1;
        Sound(5);
        record->FreeDrawTransform();
    }
    const int f = state.actionFrames;
    if (f <= 7) {
        SpriteTransform* t = record->GetDrawTransform();
        t->scaleX = 1.0f - static_cast<float>(f + 1) * 0.125f;
        t->scaleY = 1.0f + static_cast<float>((f + 1) * (f + 1)) * 0.045f;
        t->offsetY = 25.0f;
        state.tint = static_cast<std::uint32_t>(255 - 25 * f) << 24 | 0xFFFFFF;
    }
    if (f == 8) {
        if (scratch[0] >= 0 && scratch[0] < kPlayerCount) {
            MotionState target;
            GetPlayerManager()->GetState(&target, scratch[0]);
            ReappearBehind(state, target);
        }
        state.animId = 13;
        state.animTick = 0;
        state.hitStatus = 0;
        record->FreeDrawTransform();
    }
    if (f >= 8 && f <= 12) {
        SpriteTransform* t = record->GetDrawTransform();
        t->scaleX = 1.0f - static_cast<float>(13 - f) * 0.2f;
        t->scaleY = 1.0f;
        state.tint = static_cast<std::uint32_t>((40 * f - 9) % 256) << 24 | 0xFFFFFF;
    }
    if (f == 13) {
        record->FreeDrawTransform();
        state.tint = kPlain;
    }
    if (f == 10) {
        SetScratchFloat(10, Forward(state, 1.8f));
        SetScratchFloat(11, 8.0f);
    }
    if (AirStep(*this, record, state)) {
        // A landing before the reappearance is over is drawn plainly too.
        record->FreeDrawTransform();
        record->SetState(state);
        Land(record, kLanding, 8);
        return;
    }
    if (f >= 10) PutBox(*this, record, state, kDiveKickBox, static_cast<std::int16_t>(scratch[1]));
    record->SetState(state);
}

// --- Ulbrosk -------------------------------------------------------------------

namespace {

// The special's scratch words besides the speeds (10, 11).
constexpr int kLungeId = 0;
constexpr int kPhase = 1;
constexpr int kGravity = 2;

}  // namespace

KakutouCharaUlbrosk::KakutouCharaUlbrosk() {
    for (std::int32_t& word : scratch) word = 0;
}

int KakutouCharaUlbrosk::CheckSpecialCommand(PlayerRecord* record, const MotionState& state,
                                             const std::int16_t* history) {
    return SpecialOnButtonA(record, state, history);
}

void KakutouCharaUlbrosk::SpecialMove58(PlayerRecord* record, int a) {
    if (a == -1 && scratch[kPhase] == 1) {
        SpecialHover(record, a);
        return;
    }
    if (a == -1 && scratch[kPhase] == 2) {
        SpecialLunge(record, a);
        return;
    }
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAction(state);
        state.action = a;
        state.animId = 41;
        state.vulnerable = 1;
        SetScratchFloat(10, 0.0f);
        SetScratchFloat(11, -7.6f);
        scratch[kPhase] = 0;
        scratch[kGravity] = 0;
        scratch[kLungeId] = GetAttackList()->NextId();
    }
    const int f = state.actionFrames;
    if (f < 2) {
        record->SetState(state);
        return;
    }
    if (f == 3) state.hitStatus = 1;
    if (f == 10) {
        state.hitStatus = 0;
        scratch[kPhase] = 1;
        SetScratchFloat(11, -0.5f);
    }
    state.airborne = 1;
    if (AirStep(*this, record, state)) {
        record->SetState(state);
        Land(record, kLanding, 0);
        return;
    }
    PutBox(*this, record, state, kRise, 0);
    record->SetState(state);
}

void KakutouCharaUlbrosk::SpecialHover(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) TickCounters(state);
    const int f = state.actionFrames;
    if (f == 22) {
        // The dive goes back, away from the facing.
        SetScratchFloat(10, Forward(state, -7.2f));
        SetScratchFloat(11, 7.2f);
        state.hitStatus = 1;
    }
    // The dive ends on the floor or, still in the air, on frame 32, where
    // the fighter hangs until the lunge.
    auto endDive = [&] {
        scratch[kPhase] = 2;
        SetScratchFloat(10, 0.0f);
        SetScratchFloat(11, 0.0f);
        state.hitStatus = 0;
    };
    if (f >= 32) endDive();
    if (AirStep(*this, record, state)) endDive();
    record->SetState(state);
}

void KakutouCharaUlbrosk::SpecialLunge(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) TickCounters(state);
    const int f = state.actionFrames;
    if (f == 36) {
        SetScratchFloat(10, Forward(state, 20.0f));
        SetScratchFloat(11, -5.7f);
        state.hitStatus = 1;
    }
    if (f >= 43 && f <= 48) {
        SetScratchFloat(10, ScratchFloat(10) * 0.7f);
        SetScratchFloat(11, ScratchFloat(11) * 0.7f);
        scratch[kGravity] = 1;
        state.hitStatus = 0;
    }
    if (scratch[kGravity]) SetScratchFloat(11, VerticalStep(-1, ScratchFloat(11), 0));
    // Until gravity takes it the fighter hangs where its moves leave it,
    // on a floor or not.
    if (AirStep(*this, record, state) && scratch[kGravity]) {
        record->SetState(state);
        Land(record, kLanding, 0);
        return;
    }
    if (f >= 37 && f <= 42) PutBox(*this, record, state, kLunge, static_cast<std::int16_t>(scratch[kLungeId]));
    record->SetState(state);
}

// --- Computer players ----------------------------------------------------------

namespace {

// The target in the lane, open, with the own record empty-handed when
// asked; null otherwise.
const MotionState* OpenInLane(const MotionState& own, const PlayerRecord* aim) {
    if (!aim) return nullptr;
    const MotionState& t = aim->state;
    if (t.z < own.z - 18.0f || t.z > own.z + 17.0f) return nullptr;
    if (t.hitStatus != 0) return nullptr;
    return &t;
}

float ForwardOffset(const MotionState& own, const MotionState& aim) {
    return own.facingRight ? aim.x - own.x : own.x - aim.x;
}

// Lane, open, the window on d, then one draw that must be odd.
std::uint16_t LaneOdd(const BattleCPU& cpu, PlayerRecord* record, PlayerRecord* players, float from, float to,
                      std::uint16_t word) {
    const MotionState& own = record->state;
    const MotionState* aim = OpenInLane(own, cpu.TargetRecord(players));
    if (!aim) return 0;
    const float d = ForwardOffset(own, *aim);
    const bool inWindow = d >= from && d < to;
    const int roll = hm::rand();
    return roll % 2 == 1 && inWindow ? word : 0;
}

}  // namespace

std::uint16_t BattleCPUBofla::AttackHook3(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return LaneOdd(*this, record, players, 0.0f, 100.0f, INPUT_A);
}

std::uint16_t BattleCPUBofla::AttackHook4(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    const MotionState& own = record->state;
    if (record->carried || own.partner != -1) return 0;
    const PlayerRecord* aim = TargetRecord(players);
    if (!aim) return 0;
    const int side = record->profile.playerIndex;
    if (aim->state.action != kLaunched || aim->state.lastAttacker != side) return 0;
    return own.struck[target] ? static_cast<std::uint16_t>(INPUT_DOWN | INPUT_B) : 0;
}

std::uint16_t BattleCPUUlbrosk::AttackHook3(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return LaneOdd(*this, record, players, -73.0f, 100.0f, INPUT_B);
}
