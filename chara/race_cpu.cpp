// The computer racer.
#include "chara/race_cpu.h"

#include <memory>

#include "chara/race_chara.h"
#include "chara/race_cpu_data.h"
#include "foundation/numeric.h"
#include "match/field_object.h"
#include "match/supply_items.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"

namespace {

// Bits of the input word that Think and its hooks return: directions first, then the three
// buttons. A word of 0 means that nothing is pressed.
constexpr std::uint16_t kUp = 0x001, kDown = 0x002, kLeft = 0x004, kRight = 0x008;
constexpr std::uint16_t kA = 0x010, kB = 0x020, kC = 0x040;
constexpr std::int32_t kDash = 3;

// A query at the racer, from 1000 above it down `reach`.
CollisionBody QueryAt(const MotionState& s, float reach) {
    CollisionBody q;
    q.x = s.x;
    q.y = s.y - 1000.0f;
    q.z = s.z;
    q.vy = reach;
    q.tall = s.airborne;
    return q;
}

// The zone searches return an index, negative when there is none.
bool InNoAttackZone(const MotionState& s) { return GetRaceCPUDataSet()->FindNoAttackZone(QueryAt(s, 2000.0f)) >= 0; }

// The nearest racer of another seat ahead in the facing direction that is
// still in the race (in play, on the field, not knocked out), null when
// none: one that is gone, left where it went, must not stand between the
// racer and those beyond it.  Two teams may field the same character, so a
// rival is told by its seat, not by the character it plays.
PlayerRecord* TargetRacer(PlayerRecord* record, PlayerRecord* players) {
    const MotionState& s = record->state;
    PlayerRecord* best = nullptr;
    float bestDistance = 0;
    for (int i = 0; i < kPlayerCount; ++i) {
        PlayerRecord* other = &players[i];
        if (other == record) continue;
        const MotionState& o = other->state;
        if (!o.inPlay || o.leftField || RaceChara::IsKnockedOut(o)) continue;
        const float ahead = s.facingRight ? other->state.x - s.x : s.x - other->state.x;
        if (ahead <= 0) continue;
        if (!best || ahead < bestDistance) {
            best = other;
            bestDistance = ahead;
        }
    }
    return best;
}

// Up or down toward a target whose depth lies outside the band.
std::uint16_t DepthSteer(const MotionState& s, const MotionState& t) {
    if (t.z < s.z - 14.0f) return kUp;
    if (t.z > s.z + 13.0f) return kDown;
    return 0;
}

// Brings a roll into 0..n-1 for a span of n: 123 over a span of 50 gives 23. An empty or negative
// span gives 0, which also avoids a division by zero.
std::int32_t Modulo(std::int32_t roll, float span) {
    const std::int32_t n = hm::Trunc(span);
    return n > 0 ? roll % n : 0;
}

}  // namespace

// Makes one frame's input. Plan runs first because the hooks rely on its target and its no-dash
// flag. Then the hooks for the racer's current action are tried in order, and the first word that
// is not 0 is the answer. A hook that has nothing to do must therefore return 0 to let the next
// one try.
std::uint16_t RaceCPU::Think(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    if (!Plan(record, players)) return 0;
    using Hook = std::uint16_t (CPUController::*)(std::int32_t*, PlayerRecord*, PlayerRecord*);
    // Approach gives 0 here only in a no-dash zone, so MoveToDestination, the plain walk, is
    // reached only there. Anywhere else the racer starts a dash.
    static constexpr Hook kStanding[] = {&CPUController::UseHeldItem, &CPUController::Melee,
                                         &CPUController::PickUpItem, &CPUController::Jump,
                                         &CPUController::Approach, &CPUController::MoveToDestination};
    static constexpr Hook kRunning[] = {&CPUController::UseHeldItem, &CPUController::Melee,
                                        &CPUController::PickUpItem, &CPUController::Jump, &CPUController::Approach};
    static constexpr Hook kFour[] = {&CPUController::UseHeldItem, &CPUController::Melee, &CPUController::PickUpItem,
                                     &CPUController::Jump, &CPUController::MoveToDestination};
    static constexpr Hook kJumpOnly[] = {&CPUController::Jump};
    static constexpr Hook kJumping[] = {&CPUController::AirAttack, &CPUController::Jump};
    static constexpr Hook kFalling[] = {&CPUController::AirAttack};
    // Inside this method the name hides the input bit kDown.
    static constexpr Hook kDown[] = {&CPUController::Struggle};
    const Hook* hooks = nullptr;
    int count = 0;
    // The count must match the length of the list, as the loop below has nothing else to stop it.
    auto use = [&](const Hook* h, int n) {
        hooks = h;
        count = n;
    };
    switch (record->state.action) {
    case 0:
    case 1: use(kStanding, 6); break;
    case 2:
    case 3: use(kRunning, 5); break;
    case 4: use(kFour, 5); break;
    case 5: use(kJumpOnly, 1); break;
    case 6:
    case 7: use(kJumping, 2); break;
    case 9:
    case 11: use(kFalling, 1); break;
    case 33:
    case 34:
    case 36:
    case 38: use(kDown, 1); break;
    default: break;
    }
    for (int i = 0; i < count; ++i) {
        const std::uint16_t word = (this->*hooks[i])(action, record, players);
        if (word) return word;
    }
    return 0;
}

// With -1 even section 0 counts as new. The target is not touched and holds until Plan takes
// another one.
void RaceCPU::Reset() {
    lastSection = -1;
    noDash = 0;
}

// Chooses a new target when the racer comes to a new course section, and refreshes the no-dash
// flag on every call. It always returns true.
bool RaceCPU::Plan(PlayerRecord* record, PlayerRecord*) {
    const MotionState& s = record->state;
    RaceCPUDataSet* courses = GetRaceCPUDataSet();
    const RaceCPUData* data = courses->Data();
    const std::int32_t found = courses->FindSection(QueryAt(s, 3000.0f));
    if (data && found >= 0) {
        const CourseSectionMarker marker = data->zones[found].Section();
        // Normally sections only count upwards, so each one is planned once. A marker of 100 or
        // more is always accepted and sets the count to its last two digits: after section 7,
        // marker 103 sets it to 3, and section 4 is new again. The racer also plans anew on each
        // frame it spends over such a marker.
        if (marker.section > lastSection || marker.section >= 100) {
            lastSection = static_cast<std::int16_t>(marker.section % 100);
            std::unique_ptr<RaceCPUZone[]> areas;
            const std::int32_t n = courses->CollectTargets(&areas, lastSection, marker.lane);
            const std::int32_t rating = record->profile.ratings[4] + record->profile.ratings[5];
            // Round and round until one is taken, when some area can be taken
            // at all; otherwise the racer keeps its old target.
            bool possible = false;
            // Without this check the loop below would never end when each area is barred by rating
            // or has no chance.
            for (std::int32_t i = 0; i < n; ++i) {
                const CourseTargetArea t = areas[i].Target();
                if (t.ratingLimit >= rating && t.chance > 0) possible = true;
            }
            bool taken = false;
            // Areas are tried in list order, so earlier ones are favoured: of two areas with a
            // chance of 50 each, the first is taken two times in three. A chance of 100 is always
            // taken, since the roll stops at 99.
            while (possible && !taken) {
                for (std::int32_t i = 0; i < n && !taken; ++i) {
                    const CourseTargetArea t = areas[i].Target();
                    if (t.ratingLimit < rating) continue;
                    const int roll = hm::rand() % 100;
                    if (roll >= t.chance) continue;
                    const int rollX = hm::rand();
                    // A whole number of units from the near edge: an area from 200 to 260 gives
                    // 200 to 259.
                    targetX = areas[i].x + static_cast<float>(Modulo(rollX, t.xMax - areas[i].x));
                    const int rollZ = hm::rand();
                    targetZ = areas[i].z + static_cast<float>(Modulo(rollZ, t.zMax - areas[i].z));
                    taken = true;
                }
            }
        }
    }
    noDash = courses->FindNoDashZone(QueryAt(s, 2000.0f)) >= 0 ? 1 : 0;
    return true;
}

// Steers on both axes at once, so it can walk diagonally. The margins of 2.0 and 1.8 keep the
// racer from stepping back and forth across the target.
std::uint16_t RaceCPU::MoveToDestination(std::int32_t*, PlayerRecord* record, PlayerRecord*) {
    const MotionState& s = record->state;
    std::uint16_t word = 0;
    if (targetX - 2.0f > s.x)
        word |= kRight;
    else if (targetX + 2.0f < s.x)
        word |= kLeft;
    if (targetZ - 1.8f > s.z)
        word |= kDown;
    else if (targetZ + 1.8f < s.z)
        word |= kUp;
    return word;
}

std::uint16_t RaceCPU::Approach(std::int32_t* action, PlayerRecord* record, PlayerRecord*) {
    const MotionState& s = record->state;
    // Not dashing yet: asks for a dash through `action`, along with the key towards the target.
    if (s.action != kDash) {
        if (noDash) return 0;
        *action = kDash;
        return s.x > targetX ? kLeft : kRight;
    }
    // A dash carried into a no-dash zone gets the key that points away from the target, the
    // reverse of the choice above.
    if (noDash) return s.x > targetX ? kRight : kLeft;
    std::uint16_t word = 0;
    if (s.facingRight && s.x > targetX)
        word = kLeft;
    else if (!s.facingRight && s.x < targetX)
        word = kRight;
    // Depth comes before turning round: a racer that has run past its target turns back only once
    // its depth is within 1.0.
    if (targetZ - 1.0f > s.z) return kDown;
    if (targetZ + 1.0f < s.z) return kUp;
    return word;
}

std::uint16_t RaceCPU::Jump(std::int32_t*, PlayerRecord* record, PlayerRecord*) {
    const MotionState& s = record->state;
    // While a jump is starting or under way C stays held, and the racer steers towards the target.
    if (s.action == 5 || s.action == 6 || s.action == 7) {
        if (s.x < targetX) return kC | kRight;
        if (s.x > targetX) return kC | kLeft;
        return kC;
    }
    const bool dashing = s.action == kDash;
    // Hints are followed only in a dash outside a no-dash zone, or without a dash inside one. A
    // racer standing on open ground dashes first and jumps later.
    if (dashing == (noDash != 0)) return 0;
    const std::int32_t hint = GetRaceCPUDataSet()->JumpHint(QueryAt(s, 2000.0f), record->profile.ratings[5]);
    // -1 means no jump here, 1 and 2 add a move in depth, and any other hint is a jump with no
    // direction held.
    if (hint == -1) return 0;
    if (hint == 1) return kC | kUp;
    if (hint == 2) return kC | kDown;
    return kC;
}

// Attacks with empty hands out of a dash, choosing the button by where the rival stands. With an
// object in hand UseHeldItem decides instead.
std::uint16_t RaceCPU::Melee(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    const MotionState& s = record->state;
    if (record->carried || InNoAttackZone(s)) return 0;
    PlayerRecord* target = TargetRacer(record, players);
    if (!target || s.action != kDash) return 0;
    const MotionState& t = target->state;
    if (t.z < s.z - 36.0f || t.z > s.z + 35.0f) return 0;
    // The rival must be level or up to 56 higher, and its hitStatus must be 0.
    if (t.y > s.y || t.y < s.y - 56.0f || t.hitStatus != 0) return 0;
    // B covers rivals 9 to 27 further up in depth and from 2 behind to 68 ahead; A covers 40 to 80
    // ahead at any depth let through above. Where both fit B wins: a rival 50 ahead and 20 up gets
    // B, with kUp added because 20 lies outside the steering band.
    const bool depthB = t.z >= s.z - 27.0f && t.z <= s.z - 9.0f;
    const bool inB = depthB && (s.facingRight ? (t.x >= s.x - 2.0f && t.x < s.x + 68.0f)
                                              : (t.x > s.x - 68.0f && t.x <= s.x + 2.0f));
    const bool inA = s.facingRight ? (t.x >= s.x + 40.0f && t.x < s.x + 80.0f)
                                   : (t.x > s.x - 80.0f && t.x <= s.x - 40.0f);
    if (!inB && !inA) return 0;
    // One chance in eight on each frame, so the attack comes after a varying delay.
    const int roll = hm::rand() % 8;
    if (roll != 0) return 0;
    return static_cast<std::uint16_t>((inB ? kB : kA) | DepthSteer(s, t));
}

std::uint16_t RaceCPU::UseHeldItem(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    const MotionState& s = record->state;
    const FieldObject* held = record->carried.get();
    if (!held || InNoAttackZone(s)) return 0;
    // A charged wand is used at once, with no rival needed and no roll.
    if (ChargedWand(held)) return kB;
    PlayerRecord* target = TargetRacer(record, players);
    if (!target || s.action != kDash) return 0;
    const MotionState& t = target->state;
    if (t.z < s.z - 27.0f || t.z > s.z + 26.0f || t.hitStatus != 0) return 0;
    // The swing's range comes from the held object's own box. With -20 and 30 in these two entries
    // it runs from 30 behind the racer to 96 ahead.
    const float r1 = static_cast<float>(held->swingBox[0]), r2 = static_cast<float>(held->swingBox[2]);
    const bool level = !(t.y > s.y) && !(t.y < s.y - 56.0f);
    const bool inSwing = level && (s.facingRight ? (t.x >= s.x - r2 && t.x < s.x - r1 + 76.0f)
                                                 : (t.x > s.x + r1 - 76.0f && t.x <= s.x + r2));
    // The first roll lets one frame in eight through. Of those, one in eight throws, at any
    // distance ahead and any height, and the others swing if the rival is in range or else only
    // steer in depth.
    const int roll = hm::rand() % 8;
    if (roll != 0) return 0;
    const std::uint16_t steer = DepthSteer(s, t);
    const int throwRoll = hm::rand() % 8;
    if (throwRoll == 0) return static_cast<std::uint16_t>(kA | steer);
    if (inSwing) return static_cast<std::uint16_t>(kB | steer);
    return steer;
}

// Uses B against a higher rival up to 70 ahead, and A against one level or lower up to 120 ahead.
// There is no roll, so it strikes on the first frame that fits.
std::uint16_t RaceCPU::AirAttack(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    const MotionState& s = record->state;
    if (InNoAttackZone(s)) return 0;
    PlayerRecord* target = TargetRacer(record, players);
    if (!target) return 0;
    const MotionState& t = target->state;
    if (t.z < s.z - 18.0f || t.z > s.z + 17.0f || t.hitStatus != 0) return 0;
    const float reach = t.y < s.y ? 70.0f : 120.0f;
    const bool within = s.facingRight ? (t.x >= s.x - 5.0f && t.x < s.x + reach)
                                      : (t.x > s.x - reach && t.x <= s.x + 5.0f);
    if (!within) return 0;
    return t.y < s.y ? kB : kA;
}

std::uint16_t RaceCPU::Struggle(std::int32_t*, PlayerRecord* record, PlayerRecord*) {
    const MotionState& s = record->state;
    // Actions 34 and 38 also lead here but press nothing.
    if (s.action != 33 && s.action != 36) return 0;
    std::uint16_t word = 0;
    const std::uint16_t previous = static_cast<std::uint16_t>(record->inputMasks[1]);
    // A button is pressed only when inputMasks[1] shows none, so that one long hold does not stand
    // in for separate presses. Even then it is pressed only half the time.
    if (!(previous & (kA | kB | kC))) {
        const int roll = hm::rand() % 2;
        if (roll == 0) word |= kA;
    }
    // One chance in three each for up, down and neither, while left or right towards the target is
    // always held.
    const int depth = hm::rand() % 3;
    if (depth == 1) word |= kUp;
    if (depth == 2) word |= kDown;
    word |= s.x >= targetX ? kLeft : kRight;
    return word;
}
