// The fighting computer player: planning, the order of its slots by action,
// and the base's moves.
#include "chara/battle_cpu.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"
#include "match/field_object.h"
#include "match/supply_items.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"

namespace {

// Turns the four player records into one input word per call for a computer-controlled player.
// Think first runs Plan, which updates the spacing mode, the target and the destination held in
// the object; the slot functions in this file read those members and do not change them. A slot
// returns 0 to pass, so the order tables below decide which move wins when several are possible. A
// dash is requested through the action pointer rather than by the word alone. Most choices are
// random draws made afresh on each call, so a chance of one in 30 means about once in 30 calls.
constexpr std::uint16_t kUp = 0x001, kDown = 0x002, kLeft = 0x004, kRight = 0x008;
constexpr std::uint16_t kA = 0x010, kB = 0x020, kC = 0x040;
constexpr std::int32_t kDash = 3;
constexpr std::int32_t kDowned = 33;

// Draws for a new target now and then, and when the old one is gone.
constexpr int kRetargetDraws = 12;
// If only one other player is in play, a draw hits one time in four: 12 draws all miss about 3
// times in 100, while 102 practically never do.
constexpr int kLostTargetDraws = 102;

using Slot = std::uint16_t (BattleCPU::*)(std::int32_t*, PlayerRecord*, PlayerRecord*);

// The slots by number; 0 to 2 are no hooks.
constexpr Slot kSlots[19] = {
    nullptr,
    nullptr,
    nullptr,
    &BattleCPU::MoveToDestination,
    &BattleCPU::Approach,
    &BattleCPU::Jump,
    &BattleCPU::UseHeldItem,
    &BattleCPU::Melee,
    &BattleCPU::AirAttack,
    &BattleCPU::Struggle,
    &BattleCPU::PickUpItem,
    &BattleCPU::AttackHook1,
    &BattleCPU::AttackHook2,
    &BattleCPU::AttackHook3,
    &BattleCPU::AttackHook4,
    &BattleCPU::DownDownSpecialHook,
    &BattleCPU::UpUpSpecialHook,
    &BattleCPU::Steer56Hook,
    &BattleCPU::Steer60Hook,
};

// The slots asked, in order, for each kind of action.
struct SlotOrder {
    // How many entries of slots are in use. The rest are 0, and slot 0 is a null pointer in
    // kSlots, so a count larger than the list would call through null.
    int count;
    int slots[10];
};
// Character hooks come first and walking last: slot 3 answers whenever the destination is out of
// tolerance, so anything placed after it would rarely be asked.
constexpr SlotOrder kStanding = {10, {16, 15, 14, 11, 6, 7, 10, 5, 4, 3}};
// No walking here; during a dash slot 4 does the steering itself.
constexpr SlotOrder kRunning = {9, {16, 15, 14, 11, 6, 7, 10, 5, 4}};
constexpr SlotOrder kSkidding = {9, {16, 15, 14, 11, 6, 7, 10, 5, 3}};
constexpr SlotOrder kTakingOff = {1, {5}};
constexpr SlotOrder kAirborne = {4, {14, 12, 8, 5}};
constexpr SlotOrder kLanding = {2, {14, 13}};
constexpr SlotOrder kFalling = {3, {14, 12, 8}};
constexpr SlotOrder kAttacking = {2, {14, 11}};
constexpr SlotOrder kLyingDown = {1, {9}};
constexpr SlotOrder kSpecial56 = {1, {17}};
constexpr SlotOrder kSpecial60 = {1, {18}};
constexpr SlotOrder kNone = {0, {}};

// An action without a case, such as 28 or 29, gets the empty order and so no input. The references
// stay valid because the tables are namespace constants.
const SlotOrder& OrderFor(std::int32_t action) {
    switch (action) {
    case 0: case 1: return kStanding;
    case 2: case 3: return kRunning;
    case 4: return kSkidding;
    case 5: return kTakingOff;
    case 6: case 7: return kAirborne;
    case 8: return kLanding;
    case 9: case 11: return kFalling;
    case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19:
    case 21: case 22: case 23: return kAttacking;
    case 33: case 34: case 36: case 38: return kLyingDown;
    case 56: return kSpecial56;
    case 60: return kSpecial60;
    default: return kNone;
    }
}

bool Flinching(const MotionState& s) { return s.action == 28 || s.action == 29; }

// The target stands within the band of depth the attacks reach.
bool InDepthBand(const MotionState& own, const MotionState& aim) {
    // Both ends count: from z 200 the band runs from 182 to 217.
    return aim.z >= own.z - 18.0f && aim.z <= own.z + 17.0f;
}

// How far the target lies ahead in the facing direction (negative behind).
float Ahead(const MotionState& own, const MotionState& aim) {
    return own.facingRight ? aim.x - own.x : own.x - aim.x;
}

// A downed target within reach of a kick at the feet.
bool DownedAtFeet(const MotionState& own, const MotionState& aim) {
    const float dx = aim.x - own.x;
    // Looks at both sides regardless of facing; -36 is inside, 36 is not.
    return aim.action == kDowned && dx >= -36.0f && dx < 36.0f;
}

// The roll for an attack: all but one time in `flinchingOdds` against a
// flinching or staggering target, one time in `otherOdds` against any other.
bool GoesAhead(const MotionState& aim, int flinchingOdds, int otherOdds) {
    // With odds 4 and 8, a flinching target is attacked three times in four, any other one time in
    // eight. One number is drawn either way.
    if (Flinching(aim)) {
        const int roll = hm::rand() % flinchingOdds;
        return roll != 0;
    }
    const int roll = hm::rand() % otherOdds;
    return roll == 0;
}

// Never 0, even when both positions are equal; Approach relies on this to return a nonzero word
// with its dash request.
std::uint16_t Toward(float from, float to) { return from > to ? kLeft : kRight; }

// The x reach of a held object's swing, nearest and farthest: the two x
// edges of its swing box.
// The bomb, which a doll sets down rather than swings.
constexpr std::int16_t kBombKind = 5;

struct Reach {
    float nearEdge, farEdge;
};
Reach SwingReach(const FieldObject& held) {
    return {static_cast<float>(held.swingBox[0]), static_cast<float>(held.swingBox[2])};
}

// A stat item whose bonus is still unspent.
bool ChargedStatItem(const FieldObject& held) { return ChargedWand(&held) != nullptr; }

}  // namespace

std::uint16_t BattleCPU::Think(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    // No slot runs when planning fails, so even a player lying down does not struggle then.
    if (!Plan(record, players)) return 0;
    // The idle flag bypasses the order tables whatever the current action is.
    if (idle) return MoveToDestination(action, record, players);
    const SlotOrder& order = OrderFor(record->state.action);
    for (int k = 0; k < order.count; ++k) {
        // The pointers refer to virtual methods, so the call reaches a character's override where
        // there is one.
        const std::uint16_t word = (this->*kSlots[order.slots[k]])(action, record, players);
        if (word) return word;
    }
    return 0;
}

void BattleCPU::Reset() {}

std::uint16_t BattleCPU::Steer60Hook(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }

PlayerRecord* BattleCPU::TargetRecord(PlayerRecord* players) const {
    // Checks the index only; whether that player is still in play is not tested here.
    if (!players || target < 0 || target >= kPlayerCount) return nullptr;
    return &players[target];
}

const MotionState* BattleCPU::TargetInBand(PlayerRecord* players, const MotionState& own) const {
    const PlayerRecord* aim = TargetRecord(players);
    return aim && InDepthBand(own, aim->state) ? &aim->state : nullptr;
}

bool BattleCPU::IsOther(const PlayerRecord* record, int i, const PlayerRecord* players) const {
    // Does not check the range of i, so Plan tests target against 0 and kPlayerCount before
    // calling it. The own record is ruled out by index and by address.
    return i != record->profile.playerIndex && &players[i] != record && players[i].state.inPlay;
}

void BattleCPU::RollSpacing() {
    // The countdown starts at 0, so the first call rolls at once. It is then set to the period,
    // and with 240 the next roll comes 240 calls later.
    if (rerollCountdown != 0) --rerollCountdown;
    if (rerollCountdown != 0) return;
    rerollCountdown = rerollPeriod;
    const int far = hm::rand() % 1000;
    if (far < chanceFar) {
        spacingMode = 2;
        return;
    }
    // The chances apply one after another, not to a single roll. With 150, 150 and 200, mode 2
    // comes up 15% of the time, mode 1 12.75%, mode 0 about 14.5%, and in the remaining 58% or so
    // the old mode stays.
    const int near = hm::rand() % 1000;
    if (near < chanceNear) {
        spacingMode = 1;
        return;
    }
    const int close = hm::rand() % 1000;
    if (close < chanceClose) spacingMode = 0;
}

bool BattleCPU::DrawTarget(PlayerRecord* record, PlayerRecord* players, int draws) {
    for (int k = 0; k < draws; ++k) {
        // Written before the test, so when every draw misses, the last index drawn remains in
        // target.
        target = static_cast<std::int16_t>(hm::rand() % kPlayerCount);
        if (IsOther(record, target, players)) return true;
    }
    return false;
}

void BattleCPU::WatchLeader(PlayerRecord* record, PlayerRecord* players) {
    int order[kPlayerCount] = {0, 1, 2, 3};
    std::int32_t points[kPlayerCount];
    for (int i = 0; i < kPlayerCount; ++i) points[i] = hm::Trunc(players[i].state.hitPoints);
    // The sort is stable, so equal hit points leave the lower index first.
    std::stable_sort(order, order + kPlayerCount, [&points](int a, int b) { return points[a] > points[b]; });
    // The leader must be more than 20 whole points ahead of the second: 81 against 60 counts, 80
    // against 60 does not. When the leader is this player itself, the target stays as it is.
    if (points[order[0]] - points[order[1]] <= 20) return;
    const int roll = hm::rand() % 30;
    if (roll == 0 && order[0] != record->profile.playerIndex && &players[order[0]] != record)
        target = static_cast<std::int16_t>(order[0]);
}

void BattleCPU::WatchWeak(PlayerRecord* record, PlayerRecord* players) {
    for (int i = 0; i < kPlayerCount; ++i) {
        if (!IsOther(record, i, players) || players[i].state.hitPoints > 10.0f) continue;
        // Each player at 10 hit points or fewer gets its own roll, in index order, and the first
        // success ends the search.
        const int roll = hm::rand() % 30;
        if (roll == 0) {
            target = static_cast<std::int16_t>(i);
            return;
        }
    }
}

void BattleCPU::WatchClose(PlayerRecord* record, PlayerRecord* players) {
    const MotionState& own = record->state;
    for (int i = 0; i < kPlayerCount; ++i) {
        if (!IsOther(record, i, players)) continue;
        const MotionState& s = players[i].state;
        const float dx = std::fabs(s.x - own.x);
        // Close means less than 16 in depth and less than 160 across.
        if (std::fabs(s.z - own.z) >= 16.0f || dx >= 160.0f) continue;
        const int roll = hm::rand() % (Flinching(s) ? 30 : 90);
        if (roll == 0 && dx != 0.0f) target = static_cast<std::int16_t>(i);
        // Ends the loop whether or not the roll succeeded, so only the lowest-numbered close
        // player is considered in a call.
        return;
    }
}

bool BattleCPU::Plan(PlayerRecord* record, PlayerRecord* players) {
    if (!record || !players) return false;
    RollSpacing();
    // About once in 120 calls the target is redrawn even though the old one is still good.
    const int retarget = hm::rand() % 120;
    if (retarget == 0 && !DrawTarget(record, players, kRetargetDraws)) return false;
    // A target that is gone, or that a failed draw left on the player
    // itself, is drawn again.
    const bool lost = target < 0 || target >= kPlayerCount || !IsOther(record, target, players);
    if (lost && !DrawTarget(record, players, kLostTargetDraws)) return false;
    // The order sets the priority: each watcher may overwrite target, so a close player beats a
    // weak one and a weak one beats the leader. The destination comes last because it is computed
    // from the final target.
    WatchLeader(record, players);
    WatchWeak(record, players);
    WatchClose(record, players);
    ChooseDestination(record, players);
    return true;
}

void BattleCPU::ChooseDestination(PlayerRecord* record, PlayerRecord* players) {
    const PlayerRecord* aim = TargetRecord(players);
    if (!aim) return;
    const MotionState& own = record->state;
    // Modes 1 and 2 may go many calls before choosing a point, so the own position serves as the
    // destination until then.
    if (!destinationSet) {
        destX = own.x;
        destY = own.y;
        destZ = own.z;
        destinationSet = 1;
    }
    if (spacingMode == 0) {
        destX = aim->state.x;
        destY = aim->state.y;
        destZ = aim->state.z;
        return;
    }
    // In modes 1 and 2 the old destination stands until this roll succeeds, which gives the player
    // time to walk there.
    const int when = hm::rand() % 30;
    if (when != 0) return;
    // The wanted distance comes out at 150 to 648 in mode 2 and at 100 to 318 in mode 1.
    if (spacingMode == 2)
        KeepDistance(record, *aim, 250, 150, 150, 150.0f);
    else
        KeepDistance(record, *aim, 110, 100, 90, kArenaLeft);
}

void BattleCPU::KeepDistance(const PlayerRecord* record, const PlayerRecord& aim, int spread, int base, int step,
                             float lowBase) {
    const MotionState& own = record->state;
    destX = own.x;
    destY = own.y;
    destZ = own.z;
    const float d = std::fabs(aim.state.x - own.x);
    // Two draws added together favour the middle of the range over its ends.
    const int w1 = hm::rand() % spread;
    const int w2 = hm::rand() % spread;
    const int w = w1 + w2 + base;
    // With a wanted distance of 300 and the target 200 away the player backs off; with the target
    // 350 away it heads for the target's x.
    if (static_cast<float>(w) > d) {
        const float g = static_cast<float>(hm::rand() % step);
        if (own.x < aim.state.x) {
            destX = own.x - g;
            // A step that would leave the arena is replaced by a point inside it. From x 140 a
            // step of 60 gives 80, so mode 1 picks 190 and mode 2 picks 210.
            if (destX < kArenaLeft) destX = lowBase + g;
        } else {
            destX = own.x + g;
            if (destX > kArenaRight) destX = kArenaRight - g;
        }
    } else {
        destX = aim.state.x;
    }
    const float l = static_cast<float>(hm::rand() % 60);
    const int side = hm::rand() % 3;
    // Two times in three the step goes toward smaller z. Where that reaches the edge it is
    // measured inward from the edge instead: z 150 less 40 gives 110, which becomes 170.
    if (side != 0) {
        destZ = own.z - l;
        if (destZ <= kArenaNear) destZ = kArenaNear + l;
    } else {
        destZ = std::min(own.z + l, kArenaFar);
    }
}

std::uint16_t BattleCPU::MoveToDestination(std::int32_t*, PlayerRecord* record, PlayerRecord*) {
    const MotionState& s = record->state;
    std::uint16_t word = 0;
    // The tolerance of 10 across and 8 in depth keeps the player from stepping back and forth over
    // the point; inside both the word is 0.
    if (s.x + 10.0f < destX)
        word |= kRight;
    else if (s.x - 10.0f > destX)
        word |= kLeft;
    if (s.z + 8.0f < destZ)
        word |= kDown;
    else if (s.z - 8.0f > destZ)
        word |= kUp;
    return word;
}

std::uint16_t BattleCPU::Approach(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    const MotionState& s = record->state;
    const PlayerRecord* aim = TargetRecord(players);
    if (!aim) return 0;
    const MotionState& t = aim->state;
    if (s.action != kDash) {
        std::uint16_t word = 0;
        if (std::fabs(destX - s.x) > 96.0f) {
            const int roll = hm::rand() % 25;
            // A miss leaves the whole method, so while the destination is far the downed target
            // below is considered only in the one call in 25 that passes.
            if (roll != 0) return 0;
            *action = kDash;
            word = Toward(s.x, destX);
        }
        if (std::fabs(t.x - s.x) > 60.0f && std::fabs(t.z - s.z) < 65.0f && t.action == kDowned) {
            const int roll = hm::rand() % 10;
            if (roll == 0) {
                *action = kDash;
                // Replaces any direction chosen above, so the dash goes to the downed target
                // rather than the destination.
                word = Toward(s.x, t.x);
            }
        }
        return word;
    }
    std::uint16_t word = 0;
    if (s.z > destZ)
        word = kUp;
    else if (s.z < destZ)
        word = kDown;
    // Past the destination the dash skids.
    if (s.facingRight) {
        // Braking starts 30 short: with destX 400 a dash to the right gets left from just past x
        // 370. The assignment discards the depth bit set above.
        if (destX - 30.0f < s.x) word = kLeft;
        // Beyond z 275 the dash is broken off wherever the destination lies.
        if (s.z > 275.0f) return kLeft;
    } else {
        if (destX + 30.0f > s.x) word = kRight;
        if (s.z > 275.0f) return kRight;
    }
    return word;
}

std::uint16_t BattleCPU::Jump(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    const MotionState& s = record->state;
    const PlayerRecord* aim = TargetRecord(players);
    if (!aim) return 0;
    const MotionState& t = aim->state;
    const float dx = std::fabs(t.x - s.x);
    const float dz = std::fabs(t.z - s.z);
    if (s.action == 5 || s.action == 6 || s.action == 7) {
        // C stays in the word while the target is more than 90 away or higher up, since y grows
        // downward. A direction is always added, so this branch never passes.
        std::uint16_t word = dx > 90.0f || t.y < s.y ? kC : 0;
        word |= s.x < t.x ? kRight : kLeft;
        return word;
    }
    if (s.airborne) return 0;
    std::uint16_t word = 0;
    if (s.action == kDash) {
        // A dash jumps from farther out, 220 to 260 against 100 to 140 otherwise.
        if (dx > 220.0f && dx <= 260.0f && dz <= 35.0f) {
            const int roll = hm::rand() % 8;
            if (roll == 0) word = kC;
        }
    } else if (dx > 100.0f && dx <= 140.0f && dz <= 35.0f) {
        const int roll = hm::rand() % 16;
        if (roll == 0) {
            word = kC;
            const int turn = hm::rand() % 8;
            if (turn == 0) {
                const int back = hm::rand() % 12;
                // The comparison flips the facing when back is 0: facing right gives right eleven
                // times in twelve and left once.
                const bool right = (s.facingRight != 0) != (back == 0);
                word |= right ? kRight : kLeft;
            }
        }
    }
    // Depth is added only to a jump already decided, so this slot never returns a bare direction
    // from the ground.
    if (!word) return 0;
    if (t.z - 16.0f > s.z)
        word |= kDown;
    else if (t.z + 16.0f < s.z)
        word |= kUp;
    return word;
}

std::uint16_t BattleCPU::Melee(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    return MeleeReaching(action, record, players, 0.0f);
}

std::uint16_t BattleCPU::MeleeReaching(std::int32_t*, PlayerRecord* record, PlayerRecord* players, float dashReach) {
    const MotionState& s = record->state;
    // Melee and UseHeldItemWith split on this test: one passes with an object in hand, the other
    // without.
    if (record->carried) return 0;
    if (s.partner != -1) return kA;
    const MotionState* aim = TargetInBand(players, s);
    if (!aim) return 0;
    const MotionState& t = *aim;
    std::uint16_t word = 0;
    // This word is a fallback: it survives a failed attack roll or a target outside both windows.
    if (DownedAtFeet(s, t)) {
        const int coin = hm::rand();
        word = (coin & 1) ? kB : kA;
    }
    if (t.hitStatus != 0) return word;
    const float d = Ahead(s, t);
    const float reachB = s.action == kDash ? 55.0f + dashReach : 55.0f;
    const bool inB = d >= 2.0f && d < reachB;
    const bool inA = d >= 40.0f && d < 65.0f;
    if (!GoesAhead(t, 4, 8)) return word;
    // At distance 20 only B reaches, at 60 only A, and at 50 both, where the ratings decide and a
    // tie goes to B. A longer dash reach widens the overlap.
    if (inB && inA) return record->profile.ratings[1] >= record->profile.ratings[0] ? kB : kA;
    if (inB) return kB;
    if (inA) return kA;
    return word;
}

std::uint16_t BattleCPU::UseHeldItem(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    return UseHeldItemWith(action, record, players, false);
}

std::uint16_t BattleCPU::UseHeldItemWith(std::int32_t*, PlayerRecord* record, PlayerRecord* players, bool doll) {
    const MotionState& s = record->state;
    if (!record->carried) return 0;
    if (s.partner != -1) return kA;
    // Tested before the target is looked up, so a charged item is used with nobody in the depth
    // band.
    if (ChargedStatItem(*record->carried)) return kB;
    if (doll && record->carried->kind == kBombKind) return kA;
    const MotionState* aim = TargetInBand(players, s);
    if (!aim) return 0;
    const MotionState& t = *aim;
    std::uint16_t word = 0;
    if (DownedAtFeet(s, t)) {
        const int roll = hm::rand() % 8;
        if (roll == 0) word = kB;
    }
    if (t.hitStatus != 0) return word;
    const Reach reach = SwingReach(*record->carried);
    const float d = Ahead(s, t);
    // With swing edges -50 and 10 the ordinary window is -10 up to 55, the doll's -18 up to 80;
    // the upper ends are excluded.
    const bool inSwing = doll ? d >= -(reach.farEdge + 8.0f) && d < -1.6f * reach.nearEdge
                              : d >= -reach.farEdge && d < 5.0f - reach.nearEdge;
    if (!GoesAhead(t, 5, 6)) return word;
    const int swing = hm::rand() % 6;
    if (swing != 0) return inSwing ? kB : word;
    // One time in six A replaces the swing, at any distance as long as the target is ahead.
    return d > 0.0f ? kA : word;
}

std::uint16_t BattleCPU::AirAttack(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    const MotionState& s = record->state;
    if (s.partner != -1) return kA;
    const MotionState* aim = TargetInBand(players, s);
    if (!aim || aim->hitStatus != 0) return 0;
    const MotionState& t = *aim;
    const float d = Ahead(s, t);
    // A target higher up gets B within 70, one level or lower gets A within 120. Both allow it to
    // be up to 5 behind.
    if (t.y < s.y) return d >= -5.0f && d < 70.0f ? kB : 0;
    return d >= -5.0f && d < 120.0f ? kA : 0;
}

std::uint16_t BattleCPU::Struggle(std::int32_t*, PlayerRecord* record, PlayerRecord*) {
    const MotionState& s = record->state;
    // Actions 34 and 38 also lead to this slot but get no input.
    if (s.action != 33 && s.action != 36) return 0;
    std::uint16_t word = 0;
    const auto previous = static_cast<std::uint16_t>(record->inputMasks[1]);
    // A is added only if inputMasks[1] holds none of the three buttons, and then one time in five.
    if (!(previous & (kA | kB | kC))) {
        const int roll = hm::rand() % 5;
        if (roll == 0) word |= kA;
    }
    // Each axis is drawn separately: a third of the time neither direction, otherwise one of the
    // two.
    const int depth = hm::rand() % 3;
    if (depth == 1) word |= kUp;
    if (depth == 2) word |= kDown;
    const int across = hm::rand() % 3;
    if (across == 1) word |= kLeft;
    if (across == 2) word |= kRight;
    return word;
}
