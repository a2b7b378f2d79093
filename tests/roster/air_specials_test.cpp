// The attack form of the jump (A and B together early in a move) out of
// the specials a fighter flies in: vask's spin, triml's dive and rebound,
// omdu's stomping leap.  A jump takes off from the floor, so none of them
// turns into a second jump from mid-air; a special on the ground still
// jumps on the chord.  Each case is played from a seat other than the
// first as well; the other seats hold bofla, standing far off.
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/input_devices.h"
#include "match/player_manager.h"
#include "tests/frontend/title_fixture.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

using hmtest::TimelinePlayer;

constexpr std::uint16_t kRight = INPUT_RIGHT, kA = INPUT_A, kB = INPUT_B, kC = INPUT_C, kD = INPUT_D;
constexpr int kBofla = 0, kTriml = 3, kVask = 14, kOmdu = 18, kPelutu = 25;
constexpr int kJump = 5, kAirborne = 6, kDash = 3;

// The fighter, and a free seat other than its own for a victim.
struct Acting : rostertest::SeatedFighter {
    Acting(int roster, int seat) : SeatedFighter(roster, seat, kBofla) {}
    int Other() const { return seat == 1 ? 2 : 1; }
};

void Dash(Acting& a) {
    for (int k = 0; k < 4; ++k) a.Step(kRight | kD);
    ASSERT_EQ(a.Me().action, kDash);
}

// The entries: each leaves the move on its frame 0 as the last frame, with
// one button of the chord pressed on it (the other comes next frame).
void VaskInAJump(Acting& a) {
    a.Step(kC);
    for (int k = 0; k < 20 && !(a.Me().action == kAirborne && a.Me().actionFrames == 4); ++k) a.Step(0);
    ASSERT_EQ(a.Me().action, kAirborne);
    a.Step(kB);
}
void VaskOutOfADash(Acting& a) {
    Dash(a);
    a.Step(kRight | kD | kB);
}
void TrimlOutOfADash(Acting& a) {
    Dash(a);
    a.Step(kRight | kD | kA);
}
// The dive strikes a victim 44 ahead on its frame 4 and rebounds in that
// step; the rebound's first frame is the last, with nothing pressed.
void TrimlRebounding(Acting& a) {
    Dash(a);
    a.fight.Place(a.Other(), a.Me().x + 44, 200, false);
    a.Step(kRight | kD | kA);
    for (int k = 0; k < 4; ++k) a.Step(0);
    ASSERT_EQ(a.Me().action, 57);
}
// Omdu's A beside a downed player leaps at it (the stomping special).
void OmduLeaping(Acting& a) {
    a.fight.Place(a.Other(), 320, 200, true);
    MotionState& down = a.fight.State(a.Other());
    down.action = 33;
    down.hitStatus = 2;
    down.downFrames = 0;
    a.Step(0);
    a.Step(kA);
}
// Pelutu's rush on a computer player's request, on the ground.
void PelutuRushing(Acting& a) { a.Step(0, 56); }

struct ChordCase {
    const char* name;
    int roster;
    void (*enter)(Acting&);
    int special;
    std::uint16_t chord;  // pressed on the special's frame 1
    bool jumps;
    int seat;  // played from seat 0 and from this one
};

const ChordCase kChordCases[] = {
    {"vask's spin from a jump's B, A next", kVask, VaskInAJump, 56, kA, false, 1},
    {"vask's spin from a dash's B, A next", kVask, VaskOutOfADash, 56, kRight | kA, false, 2},
    {"triml's dive from a dash's A, B next", kTriml, TrimlOutOfADash, 56, kRight | kB, false, 3},
    {"triml's rebound, A and B together", kTriml, TrimlRebounding, 57, kA | kB, false, 2},
    {"omdu's leap from A, B next", kOmdu, OmduLeaping, 56, kB, false, 3},
    {"pelutu's rush on the ground, A and B together: the jump", kPelutu, PelutuRushing, 56, kA | kB, true, 1},
};

TEST(AirSpecials, TheJumpChordInTheAirGoesOnWithTheSpecialAndOnTheGroundJumps) {
    titletest::DataFolder();
    for (const ChordCase& c : kChordCases) {
        for (const int seat : {0, c.seat}) {
            SCOPED_TRACE(testing::Message() << c.name << ", seat " << seat);
            hmtest::RunInChild([&] {
                Acting a(c.roster, seat);
                c.enter(a);
                if (::testing::Test::HasFatalFailure()) return;
                const TimelinePlayer& start = a.Me();
                ASSERT_EQ(start.action, c.special);
                ASSERT_EQ(start.actionFrames, 0);
                ASSERT_EQ(start.airborne, c.jumps ? 0 : 1);
                const TimelinePlayer& p = a.Step(c.chord);
                if (c.jumps) {
                    EXPECT_EQ(p.action, kJump);
                    EXPECT_EQ(p.actionFrames, 0);
                    return;
                }
                EXPECT_EQ(p.action, c.special);
                EXPECT_EQ(p.actionFrames, 1);
                // Nor on the frames after, while the chord is still fresh.
                for (int k = 2; k <= 3; ++k) {
                    SCOPED_TRACE(k);
                    const TimelinePlayer& q = a.Step(0);
                    EXPECT_EQ(q.action, c.special);
                    EXPECT_EQ(q.actionFrames, k);
                }
            });
        }
    }
}

}  // namespace
