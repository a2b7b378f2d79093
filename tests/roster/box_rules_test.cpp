// Boxes made from table rows meet the fighting base's hit rules as the
// move tables mean them: knocked away from the box's middle, poison, burst
// and mark given, no counter-hit, one id for a whole move or a new one per
// box.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chara/kakutou_chara.h"
#include "match/player_manager.h"
#include "roster/move_protocol.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

// A light blow over both sides of player 0.
constexpr roster::BoxRow kJab = {-40, 40, -80, 0, -18, 17, roster::Fixed(4, 2), 0, 0, 0,
                                 1.0f, -3.0f, -1, -1, roster::BoxId::One};

// Player 0 at x 300 facing right, player 1 standing at `victimX`.
struct Fight {
    // Both stand at the same height, 233, and player 1 faces left, toward player 0 whenever
    // victimX is above 300.
    explicit Fight(float victimX) : timeline({.roster = 0}) {
        timeline.Place(0, 300, 233, true);
        timeline.Place(1, victimX, 233, false);
    }
    // Puts the row into play for player 0 and steps one frame.
    const hmtest::TimelineFrame& Strike(const roster::BoxRow& row, std::int32_t oneId = 0) {
        // The box has to go in before the step, because the frame that Step returns is the one in
        // which the blow is judged.
        roster::PutBox(*timeline.Behaviour(0), &timeline.Record(0), timeline.State(0), row, oneId);
        return timeline.Step();
    }
    hmtest::MoveTimeline timeline;
};

// flags replaces the row's flags outright, and towardPlus tells whether the struck player must
// move toward larger x.
struct KnockCase {
    const char* name;
    float victimX;
    std::uint32_t flags;
    roster::BoxFacing facing;
    bool towardPlus;
};

// The box reaches 40 to each side of player 0, so its middle lies at x 300. A victim at 310 is to
// the right of it and flies toward plus even though the box faces left; at 290 the same rule sends
// it toward minus although the box faces right. The first row leaves out kKnockFromCentre, so
// there the facing alone decides.
const KnockCase kKnocks[] = {
    {"along the box's facing", 310, roster::kNoFlinch, roster::BoxFacing::Left, false},
    {"away from the middle", 310, roster::kNoFlinch | roster::kKnockFromCentre, roster::BoxFacing::Left, true},
    {"away from the middle, on the left", 290, roster::kNoFlinch | roster::kKnockFromCentre,
     roster::BoxFacing::Right, false},
    {"at the middle: toward smaller x", 300, roster::kNoFlinch | roster::kKnockFromCentre, roster::BoxFacing::Right,
     false},
};

TEST(BoxRules, ALaunchGoesAlongTheFacingOrAwayFromTheMiddle) {
    titletest::DataFolder();
    for (const KnockCase& c : kKnocks) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            Fight fight(c.victimX);
            roster::BoxRow row = kJab;
            row.flags = c.flags;
            row.facing = c.facing;
            const hmtest::TimelineFrame& f = fight.Strike(row);
            EXPECT_EQ(f.player[1].action, 31);
            // Only the sign of the speed along x is compared, and a speed of exactly 0 counts with
            // the smaller x side.
            EXPECT_EQ(f.player[1].Speed(0) > 0, c.towardPlus);
        });
    }
}

TEST(BoxRules, PoisonBurstAndMarkReachTheVictim) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Fight fight(320);
        roster::BoxRow row = kJab;
        row.poison = 300;
        row.burst = 1;
        row.mark = 120;
        fight.Strike(row);
        const KakutouChara* victim = fight.timeline.Behaviour(1);
        // These are read right after the one step that landed the blow, so both frame counts must
        // still hold the row's full numbers, 300 and not 299.
        EXPECT_EQ(victim->poisonFrames, 300);
        EXPECT_EQ(victim->burstCounter, 1);
        EXPECT_EQ(victim->weakFrames, 120);
    });
}

TEST(BoxRules, NoCounterHitForABoxThatForbidsIt) {
    titletest::DataFolder();
    for (bool noCounter : {false, true}) {
        SCOPED_TRACE(noCounter);
        hmtest::RunInChild([noCounter] {
            Fight fight(320);
            // Set in both runs, so that the row's flag is the only difference between them.
            fight.timeline.State(1).vulnerable = 1;  // caught in a move
            roster::BoxRow row = kJab;
            // The braces turn the flag into a plain std::uint32_t, giving both arms of the choice
            // one type.
            row.flags = noCounter ? std::uint32_t{roster::kNoCounter} : 0u;
            const hmtest::TimelineFrame& f = fight.Strike(row);
            const bool counterSound = std::count(f.sounds.begin(), f.sounds.end(), 14) == 1;
            EXPECT_EQ(counterSound, !noCounter);
        });
    }
}

TEST(BoxRules, OneIdHitsOncePerMoveANewIdEveryFrame) {
    titletest::DataFolder();
    for (roster::BoxId id : {roster::BoxId::One, roster::BoxId::New}) {
        SCOPED_TRACE(id == roster::BoxId::One ? "one id" : "a new id a box");
        hmtest::RunInChild([id] {
            Fight fight(320);
            roster::BoxRow row = kJab;
            row.id = id;
            // All three strikes pass the same number, 500, so with BoxId::One the frames share an
            // id.
            for (int f = 0; f < 3; ++f) fight.Strike(row, 500);
            for (int f = 0; f < 3; ++f) {
                SCOPED_TRACE(f);
                // Expected victims over the three frames are 1, -1, -1 with one id and 1, 1, 1
                // with new ids, where -1 means that nobody was struck.
                const std::int16_t struck = f == 0 || id == roster::BoxId::New ? 1 : -1;
                // Ends the case before boxes[0] is read from an empty list.
                ASSERT_EQ(fight.timeline.Frames()[f].boxes.size(), 1u);
                EXPECT_EQ(fight.timeline.Frames()[f].boxes[0].victims[0], struck);
            }
        });
    }
}

}  // namespace
