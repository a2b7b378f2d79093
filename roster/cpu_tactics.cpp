/*
 * Answers with an input word for a computer fighter, from tests on two players' states and draws
 * on hm::rand(). LaneAttackWord chains the helpers: guard, depth band and target condition can
 * each end a rule before its draw, then the window is noted, the chance drawn and the row's word
 * resolved against the facing. HoldCharge is a separate answer for a held charge. Nothing is
 * stored here between calls, but the draws share one random sequence, so their order and number
 * are part of the behaviour.
 */
#include "roster/cpu_tactics.h"

#include <cmath>

#include "match/player_manager.h"
#include "platform/core/crt.h"

namespace roster {

std::uint16_t Forward(const MotionState& own) { return own.facingRight ? kWordRight : kWordLeft; }
std::uint16_t Back(const MotionState& own) { return own.facingRight ? kWordLeft : kWordRight; }
std::uint16_t BForward(const MotionState& own) { return kWordB | Forward(own); }
std::uint16_t BBack(const MotionState& own) { return kWordB | Back(own); }

// The placeholder bit is cleared before the facing's bit goes in, so it cannot reach the input:
// 0x8020 becomes 0x28 facing right and 0x24 facing left.
std::uint16_t Resolve(std::uint16_t word, const MotionState& own) {
    if (!(word & kWordForward)) return word;
    return static_cast<std::uint16_t>((word & ~kWordForward) | Forward(own));
}

bool InBand(const MotionState& own, const MotionState& target, Band band) {
    return target.z >= own.z + band.near && target.z <= own.z + band.far;
}

bool InLane(const MotionState& own, const MotionState& target) { return InBand(own, target, kLane); }

float ForwardOffset(const MotionState& own, const MotionState& target) {
    return own.facingRight ? target.x - own.x : own.x - target.x;
}

float LevelOffset(const MotionState& own, const MotionState& target) { return target.x - own.x; }

Bearing BearingTo(const MotionState& own, const MotionState& target) {
    const float dx = std::fabs(target.x - own.x);
    const float dz = std::fabs(target.z - own.z);
    return {std::sqrt(dx * dx + dz * dz), dx == 0.0f ? 1.0f : std::fabs(std::cos(dz / dx))};
}

bool EmptyHanded(const PlayerRecord* record) { return !record->carried; }
bool Unpaired(const MotionState& own) { return own.partner == -1; }
bool Open(const MotionState& target) { return target.hitStatus == 0; }

// The number is drawn before n is tested, so a call with n of 0 or less still uses one up and
// gives 0, which OneIn counts as a success.
int R(int n) {
    const int r = hm::rand();
    return n > 0 ? r % n : 0;
}

bool Draw(Chance chance) {
    switch (chance.kind) {
    case Chance::OneIn: return R(chance.n) == 0;
    case Chance::Odd: return (hm::rand() & 1) != 0;
    case Chance::Even: return (hm::rand() & 1) == 0;
    }
    return false;
}

namespace {

// The guards build on one another: E needs empty hands, EU adds no partner, and EUDash adds own
// action 3.
bool Guarded(Guard guard, const PlayerRecord* record, const MotionState& own) {
    if (guard == Guard::None) return true;
    if (!EmptyHanded(record)) return false;
    if (guard == Guard::E) return true;
    if (!Unpaired(own)) return false;
    return guard != Guard::EUDash || own.action == 3;
}

bool TargetFits(Target condition, const MotionState& own, const MotionState& t) {
    switch (condition) {
    case Target::Open: return Open(t);
    case Target::OpenOrDown: return t.hitStatus == 0 || t.hitStatus == 2;
    case Target::OpenNotReeling: return Open(t) && t.action != 28 && t.action != 29;
    case Target::Staggering: return t.action == 29;
    case Target::OpenOrLate: return Open(t) || own.actionFrames >= 40;
    case Target::Any: return true;
    }
    return false;
}

bool WindowHolds(const LaneAttack& row, const MotionState& own, const MotionState& t) {
    switch (row.window) {
    case Window::None: return true;
    case Window::Forward: return Within(ForwardOffset(own, t), row.lo, row.hi);
    case Window::Level: return Within(LevelOffset(own, t), row.lo, row.hi);
    }
    return false;
}

}  // namespace

std::uint16_t HoldCharge(const MotionState& own, const MotionState& target, float reach, int letGo) {
    const float d = ForwardOffset(own, target);
    // A target at exactly d = 0 is not close ahead: it goes on to the draw and can be answered
    // with plain B.
    if (d > 0.0f && d < reach) return 0;
    if (R(letGo) == 0) return 0;
    return d < 0.0f ? BBack(own) : kWordB;
}

std::uint16_t LaneAttackWord(const LaneAttack& row, const PlayerRecord* record, const PlayerRecord* target,
                             std::int32_t* request) {
    if (!record || !target) return 0;
    const MotionState& own = record->state;
    const MotionState& t = target->state;
    if (!Guarded(row.guard, record, own)) return 0;
    if (!InBand(own, t, row.band)) return 0;
    if (!TargetFits(row.target, own, t)) return 0;
    const bool window = WindowHolds(row, own, t);
    // Draw stands left of the || so that short-circuiting cannot skip it when the window fails.
    if (!Draw(row.chance) || !window) return 0;
    if (row.request != -1) {
        if (request) *request = row.request;
        return 0;
    }
    // With a split of 3, a remainder of 0 keeps word, while 1 and 2 answer otherWord.
    if (row.split > 0 && R(row.split) != 0) return Resolve(row.otherWord, own);
    return Resolve(row.word, own);
}

}  // namespace roster
