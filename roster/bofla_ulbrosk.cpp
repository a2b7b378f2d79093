// Bofla's and ulbrosk's fight classes and computer players.
#include "roster/bofla_ulbrosk.h"

#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/field_object.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

// CheckCancelCommand and BattleCPUBofla::AttackHook4 both compare another player's action with
// this value, so a change here moves the cancel and the computer's cue for it together.
constexpr int kLaunched = 31;
constexpr int kDiveKick = 55;

// Opaque white: the top byte of a tint is its alpha. SpecialMove55 writes fading alphas over it
// and must put this value back when the picture is whole again.
constexpr std::uint32_t kPlain = 0xFFFFFFFF;

using roster::APoints;
using roster::BoxId;
using roster::BPoints;
using roster::kNoFlinch;

// Bofla's uppercut (frames 1 to 12) and dive kick (from frame 10).
constexpr roster::BoxRow kUppercut = {
    // x       y          z          damage         kind reaction flags     knock        spark sound id
    -3, 38,  -80, -20,  -18, 17,  APoints(1, 2.8f), 0, 4,    kNoFlinch, 1.0f, -9.0f,  1, -1,  BoxId::One};
constexpr roster::BoxRow kDiveKickBox = {
    5, 38,   -20, 0,    -18, 17,  APoints(1, 1.1f), 3, 1,    kNoFlinch, 2.0f, 9.5f,   1, -1,  BoxId::One,
    roster::BoxFacing::Owner, -4.75f};  // the victim bounces once off the floor
// Ulbrosk's rise (frames 2 to 10: a launched victim is left in hit status 3)
// and lunge (frames 37 to 42, chaining onto the rise's id 0).
constexpr roster::BoxRow kRise = {
    -20, 20, -70, -10,  -18, 17,  BPoints(0, 1.2f), 0, 0,    kNoFlinch, 1.3f, -7.8f,  1, -1,  BoxId::None,
    roster::BoxFacing::Owner, 0.0f, 3};
constexpr roster::BoxRow kLunge = {
    -12, 32, -50, -10,  -18, 17,  BPoints(0, 2.1f), 2, 4,    kNoFlinch, 3.1f, -2.4f,  1, -1,  BoxId::One};

// Index 0 is the newest word, so a press is the button set at i and clear at i + 1, one word
// older. Each call reads one word past i: the scan up to i = 2 in CheckCancelCommand needs four
// words of history.
bool Edge(const std::int16_t* history, int i, std::int16_t button) {
    return (history[i] & button) && !(history[i + 1] & button);
}

}  // namespace

// --- Bofla ---------------------------------------------------------------------

int KakutouCharaBofla::CheckSpecialCommand(PlayerRecord* record, const MotionState& state,
                                           const std::int16_t* history) {
    return SpecialOnButtonA(record, state, history);
}

// Any a other than -1 starts the move, and -1 carries it on by a frame. The speeds live in scratch
// words 10 and 11 between calls.
void KakutouCharaBofla::SpecialMove58(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        roster::BeginMove(*this, state, a, 41, 2.0f, -4.0f);
        state.airborne = 1;
    }
    // From the ground the first steps rise 2 a frame, then gravity pulls.
    SetScratchFloat(11, VerticalStep(-1, ScratchFloat(11), 0));
    // On false the method leaves without SetState, so the local copy is dropped and must not be
    // written over what the step left in the record.
    if (!roster::AirStep(*this, record, state, ScratchFloat(10), ScratchFloat(11), 0.0f)) return;
    if (state.actionFrames >= 1 && state.actionFrames <= 12)
        roster::PutBox(*this, record, state, kUppercut, scratch[0]);
    if (state.actionFrames == 1) roster::PlaySound(25);
    record->SetState(state);
}

// Called with empty hands too, so the pointer is tested before the kind.
void KakutouCharaBofla::OnThrowItem(PlayerRecord* record) {
    if (record->carried && record->carried->kind == 3) record->carried->special = 1;
}

// Answers -1 for no cancel. Down must be held in the newest word, while the B press may be up to
// two words older: B clear in history[3] and set in history[2] still counts if down is held now.
// Scratch word 0 belongs to the running attack and is overwritten only on success, just before 55
// is returned.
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
            // All three tests are needed: the other player is in the launched action, this player
            // was the last to hit them, and the hit came from the action now being cancelled. If
            // several players qualify, the lowest index is taken.
            if (other.action != kLaunched || other.lastAttacker != me || !state.struck[j]) continue;
            scratch[0] = j;
            return kDiveKick;
        }
    }
    return -1;
}

// Starts 28 above the target and steps past it in the fighter's old facing, up to 3 x 17.5 = 52.5,
// then turns round to face back at the target. The turn must come last, because Ahead reads the
// facing on every step.
void KakutouCharaBofla::ReappearBehind(MotionState& state, const MotionState& target) {
    state.x = target.x;
    state.y = target.y - 28.0f;
    state.z = target.z + 0.5f;
    for (int step = 0; step < 3; ++step) {
        CollisionBody query;
        MakeMoveQuery(query, {state.x, state.y, state.z}, {roster::Ahead(state, 17.5f), 0.0f, 0.0f});
        const float wanted = query.vx;
        GetStageSet()->HitWalls(query);
        // A shortened x motion means a wall is in the way. Half of what was left is used and the
        // stepping stops, which keeps some distance from the wall: if the second step is cut to
        // 10, the fighter ends 17.5 + 5 = 22.5 past the target.
        if (query.vx != wanted) {
            state.x += query.vx * 0.5f;
            break;
        }
        ApplyMove(state, query);
    }
    SetFacing(state, !state.facingRight);
}

// One frame counter drives the whole move: frames 0 to 7 vanish, frame 8 moves the fighter, frames
// 8 to 12 reappear, and the dive with its box runs from frame 10 until AirStep ends it. Scratch
// word 0 is the target index, word 1 the attack id, words 10 and 11 the speeds.
void KakutouCharaBofla::SpecialMove55(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
        // Holds the cancelled attack's picture still while the sprite is squeezed away; frame 8
        // then starts animation 13 from its first tick.
        if (state.actionFrames >= 1 && state.actionFrames <= 7) --state.animTick;
    } else {
        // The check chose the target; the cancelled attack's picture goes on.
        const std::int32_t target = scratch[0];
        // The target and the tick are read before BeginAction and stored again after it, so
        // neither depends on what that call resets.
        const std::int16_t tick = state.animTick;
        BeginAction(state);
        scratch[0] = target;
        state.animTick = tick;
        state.action = a;
        SetScratchFloat(10, 0.0f);
        // A slow drift up of 1 a frame, which lasts until frame 10 replaces both speeds.
        SetScratchFloat(11, -1.0f);
        state.vulnerable = 1;
        scratch[1] = GetAttackList()->NextId();
        state.airborne = 1;
        state.hitStatus = 1;
        roster::PlaySound(5);
        record->FreeDrawTransform();
    }
    const int f = state.actionFrames;
    // The sprite narrows and stretches as it fades. At frame 0 the width is 0.875; at frame 7 it
    // is exactly 0, the height is 1 + 64 * 0.045 = 3.88 and the alpha is 255 - 175 = 80, so the
    // jump in place on frame 8 is not seen.
    if (f <= 7) {
        SpriteTransform* t = record->GetDrawTransform();
        t->scaleX = 1.0f - static_cast<float>(f + 1) * 0.125f;
        t->scaleY = 1.0f + static_cast<float>((f + 1) * (f + 1)) * 0.045f;
        t->offsetY = 25.0f;
        state.tint = static_cast<std::uint32_t>(255 - 25 * f) << 24 | 0xFFFFFF;
    }
    if (f == 8) {
        // A target knocked out or fallen off the stage is not followed: she
        // comes down where she is.
        if (roster::StillInTheArena(scratch[0])) {
            // Without a target to follow, ReappearBehind is skipped whole, its turn included, and
            // the dive goes the way the fighter already faced.
            MotionState target;
            GetPlayerManager()->GetState(&target, scratch[0]);
            ReappearBehind(state, target);
        }
        state.animId = 13;
        state.animTick = 0;
        state.hitStatus = 0;
        record->FreeDrawTransform();
    }
    // The width grows back from 0 on frame 8 to 0.8 on frame 12, while the alpha climbs by 40 a
    // frame: 320 - 9 = 311 wraps to 55 on frame 8, and frame 12 gives 215. Frame 13 restores full
    // width and plain tint.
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
    // Set after the turn on frame 8, so Ahead now points back towards the target, and before
    // AirStep, so the dive already moves on this frame.
    if (f == 10) {
        SetScratchFloat(10, roster::Ahead(state, 1.8f));
        SetScratchFloat(11, 8.0f);
    }
    if (!roster::AirStep(*this, record, state, ScratchFloat(10), ScratchFloat(11), 0.0f, 8)) {
        // A landing before the reappearance is over is drawn plainly too.
        record->FreeDrawTransform();
        return;
    }
    // Every frame of the dive uses the one id taken when the move began.
    if (f >= 10) roster::PutBox(*this, record, state, kDiveKickBox, scratch[1]);
    record->SetState(state);
}

// --- Ulbrosk -------------------------------------------------------------------

namespace {

// The special's scratch words besides the speeds (10, 11).
constexpr int kLungeId = 0;
// 0 the rise, 1 the dive and hang, 2 the lunge. SpecialMove58 reads it first on each continuing
// frame to choose the method that runs.
constexpr int kPhase = 1;
// Zero from the start of the move until frame 43, when SpecialLunge sets it; from then on the
// fighter falls and can land.
constexpr int kGravity = 2;

}  // namespace

int KakutouCharaUlbrosk::CheckSpecialCommand(PlayerRecord* record, const MotionState& state,
                                             const std::int16_t* history) {
    return SpecialOnButtonA(record, state, history);
}

// The three phases share one actionFrames count that is not restarted between them, so the frame
// numbers in SpecialHover and SpecialLunge count from the start of the rise. A phase change takes
// effect on the next call.
void KakutouCharaUlbrosk::SpecialMove58(PlayerRecord* record, int a) {
    // The test of a matters: when a move starts, the phase word may still hold another action's
    // value, and it is cleared only further down.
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
    // Frames 0 and 1 are a wind-up on the spot, with neither motion nor box.
    if (f < 2) {
        record->SetState(state);
        return;
    }
    if (f == 3) state.hitStatus = 1;
    // The speed drops before this frame's step, so the full 7.6 applies on frames 2 to 9, at most
    // 60.8 up. The -0.5 then carries over into SpecialHover as a slow float until frame 22.
    if (f == 10) {
        state.hitStatus = 0;
        scratch[kPhase] = 1;
        SetScratchFloat(11, -0.5f);
    }
    state.airborne = 1;
    if (!roster::AirStep(*this, record, state, ScratchFloat(10), ScratchFloat(11), 0.0f)) return;
    roster::PutBox(*this, record, state, kRise);
    record->SetState(state);
}

// Floats from frame 11, dives on frames 22 to 31 for at most 72 back and 72 down, then passes to
// SpecialLunge.
void KakutouCharaUlbrosk::SpecialHover(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) TickCounters(state);
    const int f = state.actionFrames;
    if (f == 22) {
        // The dive goes back, away from the facing.
        SetScratchFloat(10, roster::Ahead(state, -7.2f));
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
    // Tested before the step, so the speeds are already zero on frame 32 and the fighter does not
    // move. A floor met earlier ends the dive after its step; the lunge still waits for frame 36,
    // so an early landing only lengthens the pause.
    if (f >= 32) endDive();
    if (roster::AirStepKeepingOn(*this, record, state, ScratchFloat(10), ScratchFloat(11), 0.0f)) endDive();
    record->SetState(state);
}

// Waits with zero speeds until frame 36, flies at full speed through frame 42, and from frame 43
// slows under gravity until AirStep ends the move.
void KakutouCharaUlbrosk::SpecialLunge(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) TickCounters(state);
    const int f = state.actionFrames;
    if (f == 36) {
        SetScratchFloat(10, roster::Ahead(state, 20.0f));
        SetScratchFloat(11, -5.7f);
        state.hitStatus = 1;
    }
    // Six cuts by 0.7 leave about 0.118 of the forward speed: 20 falls to 14 on frame 43 and to
    // about 2.35 on frame 48, then stays there. The vertical speed is cut too, but gravity is
    // added after each cut.
    if (f >= 43 && f <= 48) {
        SetScratchFloat(10, ScratchFloat(10) * 0.7f);
        SetScratchFloat(11, ScratchFloat(11) * 0.7f);
        scratch[kGravity] = 1;
        state.hitStatus = 0;
    }
    if (scratch[kGravity]) SetScratchFloat(11, VerticalStep(-1, ScratchFloat(11), 0));
    // Until gravity takes it the fighter hangs where its moves leave it,
    // on a floor or not: only then does a floor land it.
    if (scratch[kGravity]) {
        if (!roster::AirStep(*this, record, state, ScratchFloat(10), ScratchFloat(11), 0.0f)) return;
    } else {
        roster::AirStepKeepingOn(*this, record, state, ScratchFloat(10), ScratchFloat(11), 0.0f);
    }
    // The id was taken on frame 0 of the rise and kept through all the phases, which is why no
    // phase may reuse word 0.
    if (f >= 37 && f <= 42) roster::PutBox(*this, record, state, kLunge, scratch[kLungeId], {0});
    record->SetState(state);
}

// --- Computer players ----------------------------------------------------------

namespace {

// While landing: bofla's A ahead, ulbrosk's B near, at an open target in
// the lane on an odd draw.
constexpr roster::LaneAttack kBoflaLandingA = {roster::Guard::None, roster::kLane, roster::Target::Open,
                                               roster::Window::Forward, 0, 100, roster::Odd(), roster::kWordA};
// The window opens at -73, where bofla's opens at 0, so a target slightly behind also draws the
// attack.
constexpr roster::LaneAttack kUlbroskLandingB = {roster::Guard::None, roster::kLane, roster::Target::Open,
                                                 roster::Window::Forward, -73, 100, roster::Odd(), roster::kWordB};

}  // namespace

std::uint16_t BattleCPUBofla::AttackHook3(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kBoflaLandingA, record, TargetRecord(players));
}

// Repeats the launched, last attacker and struck tests of CheckCancelCommand, so the word is
// pressed when the dive kick could be accepted. The cooldown and the fresh press of B are still
// judged there. Zero means no buttons from this hook.
std::uint16_t BattleCPUBofla::AttackHook4(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    const MotionState& own = record->state;
    if (!roster::EmptyHanded(record) || !roster::Unpaired(own)) return 0;
    const PlayerRecord* aim = TargetRecord(players);
    if (!aim) return 0;
    const int side = record->profile.playerIndex;
    if (aim->state.action != kLaunched || aim->state.lastAttacker != side || !own.struck[target]) return 0;
    return roster::kWordDown | roster::kWordB;
}

std::uint16_t BattleCPUUlbrosk::AttackHook3(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kUlbroskLandingB, record, TargetRecord(players));
}
