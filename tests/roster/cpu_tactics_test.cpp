// The computer fighters' lane attack as table rows: the guards, the band,
// the target's condition, the window and the chance, with the draws each
// case makes (a window that fails still draws; any other failed test
// draws nothing).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "match/field_object.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "roster/cpu_tactics.h"

namespace {

using roster::LaneAttack;

// What one draw must give for a case.
struct Want {
    enum Kind { Zero, NonZero, Odd, Even } kind;
    // Divisor for Zero and NonZero, which take the draw modulo n, so those kinds need it nonzero.
    // Odd and Even test the low bit and ignore it.
    int n = 0;
    bool Holds(int r) const {
        switch (kind) {
        case Zero: return r % n == 0;
        case NonZero: return r % n != 0;
        case Odd: return (r & 1) != 0;
        case Even: return (r & 1) == 0;
        }
        // Reached only by a kind that is none of the enumerators, since every case above returns.
        return false;
    }
};

// A seed whose first draws give what the case wants.
unsigned SeedFor(const std::vector<Want>& wants) {
    // The search has no end of its own, so a list of wants that no seed meets would hang the test.
    // An empty list is met at once by seed 1.
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        bool all = true;
        // Once one want has failed, the && stops further draws. That is harmless, because the next
        // seed starts the generator afresh.
        for (const Want& w : wants) all = all && w.Holds(hm::rand());
        if (all) return seed;
    }
}

// Bofla's landing A, mobrin's air B, varolk's dash B, zanibe's air A or B,
// gavi's B+forward, krafi's level-window A, uvo's press on a staggering target.
constexpr LaneAttack kBofla = {roster::Guard::None, roster::kLane, roster::Target::Open, roster::Window::Forward,
                               0, 100, roster::Odd(), roster::kWordA};
constexpr LaneAttack kMobrin = {roster::Guard::EU, roster::kLane, roster::Target::Open, roster::Window::Forward,
                                -15, 75, roster::OneIn(4), roster::kWordB};
// The dash guard also asks for the own action: the cases show 3 passing and 0 refused before a
// draw.
constexpr LaneAttack kVarolk = {roster::Guard::EUDash, roster::kLane, roster::Target::Open, roster::Window::Forward,
                                -15, 110, roster::OneIn(4), roster::kWordB};
// Without a window the two zeros bound nothing, and a target 400 away still counts. The trailing 4
// and word make a second draw once the first chance has come up: r(4) equal to 0 keeps B, anything
// else answers A instead.
constexpr LaneAttack kZanibe = {roster::Guard::EU, roster::kWideLane, roster::Target::OpenOrDown, roster::Window::None,
                                0, 0, roster::OneIn(4), roster::kWordB, 4, roster::kWordA};
// The forward bit is resolved by the facing when the word is answered: 0x28 facing right, 0x24
// facing left.
constexpr LaneAttack kGavi = {roster::Guard::EU, roster::kLane, roster::Target::Open, roster::Window::Forward,
                              -15, 90, roster::OneIn(4), roster::kWordB | roster::kWordForward};
// A level window measures target x minus own x without turning it by the facing. Its upper end is
// exclusive: 95 is already out.
constexpr LaneAttack kKrafi = {roster::Guard::EU, roster::kLane, roster::Target::OpenNotReeling, roster::Window::Level,
                               -95, 95, roster::OneIn(32), roster::kWordA};
// The word is 0 and the last value, 60, is left as the request instead. The band includes its
// ends, so depth 14 is in and -15 is out, while the window takes 90 and refuses 158. This guard
// lets a paired fighter through, unlike EU.
constexpr LaneAttack kHempo = {roster::Guard::E, {-14, 14}, roster::Target::Open, roster::Window::Forward,
                               90, 158, roster::Odd(), 0, 0, 0, 60};
// A downed target still counts once the own move has run long enough: with own action 15, frame 40
// passes and frame 39 does not.
constexpr LaneAttack kGorbal = {roster::Guard::EU, roster::kLane, roster::Target::OpenOrLate, roster::Window::None,
                                0, 0, roster::OneIn(8), roster::kWordB};
constexpr LaneAttack kPelutu = {roster::Guard::EU, roster::kLane, roster::Target::Any, roster::Window::Forward,
                                10, 340, roster::Even(), 0, 0, 0, 56};
constexpr LaneAttack kUvo = {roster::Guard::EU, roster::kLane, roster::Target::Staggering, roster::Window::None,
                             0, 0, roster::Even(), roster::kWordB | roster::kWordForward};

// One situation and the answer expected from it. The defaults describe a fighter facing right,
// standing free and empty-handed before an open target, with no word answered and the request left
// alone.
struct LaneCase {
    const char* name;
    const LaneAttack* row;
    // Plain stage offsets, not turned by the facing: for a fighter facing left, dx -50 is 50
    // ahead.
    float dx, dz;             // target - own
    bool facingRight = true;
    int targetStatus = 0, targetAction = 0, ownAction = 0, ownFrames = 0;
    bool carrying = false, paired = false;
    // Serves twice: it picks the seed, and its length is the number of draws the rule must
    // consume. An empty list therefore claims that the rule draws nothing.
    std::vector<Want> draws;  // exactly the draws the rule makes
    std::uint16_t word = 0;
    std::int32_t request = -1;
};

const Want kOddDraw{Want::Odd}, kEvenDraw{Want::Even};
Want Zero(int n) { return {Want::Zero, n}; }
Want NonZero(int n) { return {Want::NonZero, n}; }

// The columns after the row are dx, dz, facing right, target status, target action, own action,
// own frames, carrying, paired, draws, word and request. They are positional, so a new field in
// the middle of LaneCase would shift every row.
const LaneCase kCases[] = {
    {"in the lane, open, ahead, odd", &kBofla, 50, 0, true, 0, 0, 0, 0, false, false, {kOddDraw}, 0x10},
    {"an even draw", &kBofla, 50, 0, true, 0, 0, 0, 0, false, false, {kEvenDraw}, 0},
    {"the window fails but the draw is made", &kBofla, 100, 0, true, 0, 0, 0, 0, false, false, {kOddDraw}, 0},
    {"facing left, ahead is toward smaller x", &kBofla, -50, 0, false, 0, 0, 0, 0, false, false, {kOddDraw}, 0x10},
    {"behind is outside the window", &kBofla, -1, 0, true, 0, 0, 0, 0, false, false, {kOddDraw}, 0},
    {"the lane's near edge holds", &kBofla, 50, -18, true, 0, 0, 0, 0, false, false, {kOddDraw}, 0x10},
    {"the lane's far edge holds", &kBofla, 50, 17, true, 0, 0, 0, 0, false, false, {kOddDraw}, 0x10},
    {"outside the lane: no draw", &kBofla, 50, 18, true, 0, 0, 0, 0, false, false, {}, 0},
    {"a target not open: no draw", &kBofla, 50, 0, true, 1, 0, 0, 0, false, false, {}, 0},
    {"no guard: carrying does not matter", &kBofla, 50, 0, true, 0, 0, 0, 0, true, false, {kOddDraw}, 0x10},
    {"guarded: carrying, no draw", &kMobrin, 10, 0, true, 0, 0, 0, 0, true, false, {}, 0},
    {"guarded: paired, no draw", &kMobrin, 10, 0, true, 0, 0, 0, 0, false, true, {}, 0},
    {"guarded: 1/4 came up", &kMobrin, -15, 0, true, 0, 0, 0, 0, false, false, {Zero(4)}, 0x20},
    {"guarded: 1/4 did not", &kMobrin, 10, 0, true, 0, 0, 0, 0, false, false, {NonZero(4)}, 0},
    {"dash guard: standing, no draw", &kVarolk, 10, 0, true, 0, 0, 0, 0, false, false, {}, 0},
    {"dash guard: dashing", &kVarolk, 10, 0, true, 0, 0, 3, 0, false, false, {Zero(4)}, 0x20},
    {"wide lane, a downed target, then r(4) 0: B", &kZanibe, 400, 35, true, 2, 0, 0, 0, false, false,
     {Zero(4), Zero(4)}, 0x20},
    {"then r(4) not 0: A", &kZanibe, 400, -36, true, 0, 0, 0, 0, false, false, {Zero(4), NonZero(4)}, 0x10},
    {"the first chance failed: one draw", &kZanibe, 0, 0, true, 0, 0, 0, 0, false, false, {NonZero(4)}, 0},
    {"B+forward facing left", &kGavi, -10, 0, false, 0, 0, 0, 0, false, false, {Zero(4)}, 0x24},
    {"B+forward facing right", &kGavi, 10, 0, true, 0, 0, 0, 0, false, false, {Zero(4)}, 0x28},
    {"a reeling target: no draw", &kKrafi, 10, 0, true, 0, 28, 0, 0, false, false, {}, 0},
    {"the level window ignores the facing", &kKrafi, -94, 0, true, 0, 0, 0, 0, false, false, {Zero(32)}, 0x10},
    {"the level window's far end is out", &kKrafi, 95, 0, true, 0, 0, 0, 0, false, false, {Zero(32)}, 0},
    {"staggering, whatever the hit status", &kUvo, 10, 0, true, 3, 29, 0, 0, false, false, {kEvenDraw}, 0x28},
    {"not staggering: no draw", &kUvo, 10, 0, true, 0, 0, 0, 0, false, false, {}, 0},
    {"a request instead of a word", &kHempo, 90, 14, true, 0, 0, 0, 0, false, true, {kOddDraw}, 0, 60},
    {"a request's window fails after the draw", &kHempo, 158, 0, true, 0, 0, 0, 0, false, false, {kOddDraw}, 0},
    {"a request's band is narrower", &kHempo, 100, -15, true, 0, 0, 0, 0, false, false, {}, 0},
    {"the target down but the move long under way", &kGorbal, 0, 0, true, 2, 0, 15, 40, false, false, {Zero(8)},
     0x20},
    {"the target down early in the move", &kGorbal, 0, 0, true, 2, 0, 15, 39, false, false, {}, 0},
    {"a target in any state", &kPelutu, 10, 0, true, 3, 31, 0, 0, false, false, {kEvenDraw}, 0, 56},
};

TEST(CpuTactics, TheLaneAttackRowsAnswerAndDrawAsTheRulesAreWritten) {
    // Both records are shared by all the cases, so each pass must set again every field that a
    // case can vary, or the previous row would leak into the next.
    PlayerRecord own, target;
    for (const LaneCase& c : kCases) {
        SCOPED_TRACE(c.name);
        own.state.x = 300;
        own.state.z = 200;
        own.state.facingRight = c.facingRight ? 1 : 0;
        own.state.action = c.ownAction;
        own.state.actionFrames = static_cast<std::int16_t>(c.ownFrames);
        // -1 means no partner; the paired cases use player index 1.
        own.state.partner = c.paired ? 1 : -1;
        // Assigning nullptr also frees the object left by an earlier carrying case.
        own.carried = c.carrying ? std::make_unique<FieldObject>() : nullptr;
        target.state.x = 300 + c.dx;
        target.state.z = 200 + c.dz;
        target.state.hitStatus = static_cast<std::int16_t>(c.targetStatus);
        target.state.action = c.targetAction;
        const unsigned seed = SeedFor(c.draws);
        hm::srand(seed);
        // Skips the draws the rule should make, so that next holds the value just after them. With
        // two wants it is the third value from the seed, with none the first.
        for (std::size_t k = 0; k < c.draws.size(); ++k) hm::rand();
        const int next = hm::rand();
        // Rewinds to the same seed, so the rule meets exactly the draws the case was chosen for.
        hm::srand(seed);
        // Starts at -1, so a row that answers only a word must leave it untouched to match the
        // default expectation.
        std::int32_t request = -1;
        EXPECT_EQ(roster::LaneAttackWord(*c.row, &own, &target, &request), c.word);
        EXPECT_EQ(request, c.request);
        // The generator must now stand where the skipped draws left it. This is how a rule that
        // answers rightly but draws once too often is caught, which would shift every later chance
        // in a fight.
        EXPECT_EQ(hm::rand(), next) << "a draw too many or too few";
    }
}

// The target stands 40 to the left. Facing left, the forward offset is 300 - 260 = 40, while the
// level offset stays target minus own, -40.
TEST(CpuTactics, ForwardAndLevelOffsetsAndTheBWords) {
    MotionState own{}, target{};
    own.x = 300;
    target.x = 260;
    own.facingRight = 0;
    EXPECT_EQ(roster::ForwardOffset(own, target), 40.0f);
    EXPECT_EQ(roster::LevelOffset(own, target), -40.0f);
    // 0x20 is B, 0x04 left and 0x08 right, so forward while facing left is 0x24 and back is 0x28.
    EXPECT_EQ(roster::BForward(own), 0x24);
    EXPECT_EQ(roster::BBack(own), 0x28);
    // Turning round flips the sign of the forward offset and swaps the two words, with neither
    // fighter moved.
    own.facingRight = 1;
    EXPECT_EQ(roster::ForwardOffset(own, target), -40.0f);
    EXPECT_EQ(roster::BForward(own), 0x28);
    EXPECT_EQ(roster::BBack(own), 0x24);
}

}  // namespace
