// The terms the characters' computer fighters (`BattleCPU` + the
// character's name, beside their fight classes in this folder) decide by,
// and the lane attack most of their attack hooks are: a guard, the target in
// a band of depth and in a condition, a window on the distance, one chance
// drawn, one word answered.
//
// Draws: every chance is one hm::rand() call, made in the order a rule is
// written.  A window on the distance is noted before the draw and decides
// after it (the draw is made whether or not the window holds); any other
// test that fails ends the rule before its draws.
//
//   // Ulbrosk's landing hook, as a row of the lane-attack table:
//   constexpr roster::LaneAttack kLandingB = {roster::Guard::None, roster::kLane, roster::Target::Open,
//                                             roster::Window::Forward, -73, 100, roster::Odd(), roster::kWordB};
//   std::uint16_t AttackHook3(std::int32_t*, PlayerRecord* record, PlayerRecord* players) override {
//       return roster::LaneAttackWord(kLandingB, record, TargetRecord(players));
//   }
//
// The same row asks for a special (hempo's down-down special: E, the lane,
// open, d in [90, 158), odd, request 60).
//
// Main thread only.
#pragma once

#include <cstdint>

class PlayerRecord;
struct MotionState;

namespace roster {

// ---- Input words ---------------------------------------------------------------------
constexpr std::uint16_t kWordUp = 0x01, kWordDown = 0x02, kWordLeft = 0x04, kWordRight = 0x08;
constexpr std::uint16_t kWordA = 0x10, kWordB = 0x20;
// Not an input bit: stands in a table for the forward bit of the player's facing.
constexpr std::uint16_t kWordForward = 0x8000;

// Right facing right, else left; back is the other one.
std::uint16_t Forward(const MotionState& own);
std::uint16_t Back(const MotionState& own);
// B with the forward or the back bit.
std::uint16_t BForward(const MotionState& own);
std::uint16_t BBack(const MotionState& own);
// A table word with kWordForward turned into the facing's bit.
std::uint16_t Resolve(std::uint16_t word, const MotionState& own);

// ---- Positions ---------------------------------------------------------------------------
// A band of depth around the player: the target's depth from own depth +
// near to own depth + far, both ends included.
struct Band {
    float near, far;
};
constexpr Band kLane = {-18, 17};
constexpr Band kWideLane = {-36, 35};
bool InBand(const MotionState& own, const MotionState& target, Band band);
bool InLane(const MotionState& own, const MotionState& target);

// Forward offset d: how far the target stands ahead (negative: behind).
float ForwardOffset(const MotionState& own, const MotionState& target);
// Level offset: target x - own x, whatever the facing.
float LevelOffset(const MotionState& own, const MotionState& target);
// lo <= v < hi.
constexpr bool Within(float v, float lo, float hi) { return lo <= v && v < hi; }

// How far the target stands, for the special requests that ask for a
// range along the bearing: dist = sqrt(dx^2 + dz^2) of the absolute
// differences, and c = |cos(dz / dx)| (dz / dx taken as radians), 1 when dx
// is 0.  A range [lo, hi] holds when lo c <= dist <= hi c.
struct Bearing {
    float dist, c;
};
Bearing BearingTo(const MotionState& own, const MotionState& target);

// ---- The players' conditions -----------------------------------------------------------
bool EmptyHanded(const PlayerRecord* record);
bool Unpaired(const MotionState& own);
bool Open(const MotionState& target);

// ---- Chances -----------------------------------------------------------------------------
// One hm::rand() call modulo n.
int R(int n);
// A chance of a rule: 1/n (r(n) gave 0), odd or even (one rand() call).
struct Chance {
    enum Kind : std::uint8_t { OneIn, Odd, Even } kind;
    std::int16_t n;
};
constexpr Chance OneIn(int n) { return {Chance::OneIn, static_cast<std::int16_t>(n)}; }
constexpr Chance Odd() { return {Chance::Odd, 0}; }
constexpr Chance Even() { return {Chance::Even, 0}; }
// Draws the chance once; true when it came up.
bool Draw(Chance chance);

// ---- The charge held -------------------------------------------------------------------
// The charged-B holders' word while charging (action 15): nothing at a
// target close ahead (d in (0, reach)); else one draw r(letGo): 0 lets B
// go, any other value holds it, with the back bit at a target behind.
std::uint16_t HoldCharge(const MotionState& own, const MotionState& target, float reach, int letGo);

// ---- The lane attack --------------------------------------------------------------------
// Step 1: E, the player carries nothing; EU, and it is unpaired; EUDash
// adds: own action 3 (dash).  A failed guard answers 0.
enum class Guard : std::uint8_t { None, E, EU, EUDash };
// The target's condition after the band.
enum class Target : std::uint8_t {
    Open,            // hit status 0
    OpenOrDown,      // hit status 0 or 2
    OpenNotReeling,  // hit status 0 and not in action 28 or 29
    Staggering,      // in action 29, hit status not tested
    OpenOrLate,      // hit status 0, or the own frame counter at least 40
    Any,             // not tested
};
// The window noted before the draw: none, forward offset d or level offset
// in [lo, hi).
enum class Window : std::uint8_t { None, Forward, Level };

struct LaneAttack {
    Guard guard;
    Band band;
    Target target;
    Window window;
    float lo, hi;
    Chance chance;
    std::uint16_t word;          // may hold kWordForward
    // A second draw r(split) once the chance came up: 0 keeps `word`, any
    // other value answers `otherWord`.  0: no second draw.
    std::int16_t split = 0;
    std::uint16_t otherWord = 0;
    // A special asked for instead of a word: when the rule holds, this
    // action id is written into the request value and the word is 0.
    std::int32_t request = -1;
};

// The word the row answers for the player and its target (null target: 0);
// a row with a request writes it into `request` when the rule holds.
std::uint16_t LaneAttackWord(const LaneAttack& row, const PlayerRecord* record, const PlayerRecord* target,
                             std::int32_t* request = nullptr);

}  // namespace roster
