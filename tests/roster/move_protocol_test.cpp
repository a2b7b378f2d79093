// A move table's row made into an attack box: the x range mirrored facing
// left, the ids, the damage by the level functions, and every flag landing
// in the box field the hit rules read.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "chara/kakutou_chara.h"
#include "match/attack_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "roster/move_protocol.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

using roster::BoxRow;

// The first six numbers are offsets from the player's position, low and high for x, y and z. The
// rest give damage, reaction 4, a flag, a knock of (1, -9), spark 1, hit sound 7 and the id rule.
// Tests that need another value change a copy, so this row stays the shared baseline.
constexpr BoxRow kRow = {-3, 38, -80, -20, -18, 17, roster::APoints(1, 2.8f), 0, 4, roster::kNoFlinch,
                         1.0f, -9.0f, 1, 7, roster::BoxId::One};

// A record of side 2 at (100, -10, 200) with ratings 0, 2, 2, ...
void Seat(PlayerRecord& record, bool facingRight) {
    // Rating 0 differs from the others so that a damage column reading the wrong rating shows up:
    // APoints(1, ...) must find 2 here and BPoints(0, ...) must find 0. The index 2 is what a box
    // reports as its owner.
    record.profile.playerIndex = 2;
    for (std::int32_t& r : record.profile.ratings) r = 2;
    record.profile.ratings[0] = 0;
    record.state.x = 100;
    record.state.y = -10;
    record.state.z = 200;
    record.state.facingRight = facingRight ? 1 : 0;
}

TEST(MoveProtocol, ARowIsPlacedByFacingAndFilledFromItsColumns) {
    hmtest::RunInChild([] {
        KakutouChara self;
        PlayerRecord record;
        for (bool right : {true, false}) {
            SCOPED_TRACE(right ? "facing right" : "facing left");
            Seat(record, right);
            AttackBox* box = roster::MakeBox(self, &record, record.state, kRow, 77);
            ASSERT_NE(box, nullptr);
            // Facing right adds the offsets: 100 - 3 = 97 and 100 + 38 = 138. Facing left
            // subtracts them and swaps the ends, 100 - 38 = 62 and 100 + 3 = 103, so x0 stays the
            // lower edge. The y and z ranges ignore facing.
            EXPECT_EQ(box->x0, right ? 97.0f : 62.0f);
            EXPECT_EQ(box->x1, right ? 138.0f : 103.0f);
            EXPECT_EQ(box->y0, -90.0f);
            EXPECT_EQ(box->y1, -30.0f);
            EXPECT_EQ(box->z0, 182.0f);
            EXPECT_EQ(box->z1, 217.0f);
            EXPECT_EQ(box->facingRight, right ? 1 : 0);
            EXPECT_EQ(box->owner, 2);
            EXPECT_EQ(box->attackId, 77);
            EXPECT_FLOAT_EQ(box->damage, 11 * 2.8f);  // A-points of rating 2: level 2
            EXPECT_EQ(box->vulnerableBonus, 5.0f);      // 7 - 2
            EXPECT_EQ(box->reaction, 4);
            EXPECT_EQ(box->knockDown, 1);
            EXPECT_EQ(box->knockX, 1.0f);
            EXPECT_EQ(box->knockY, -9.0f);
            EXPECT_EQ(box->sparkKind, 1);
            EXPECT_EQ(box->hitSound, 7);
            // A box from MakeBox belongs to the caller, unlike one from PutBox, which the attack
            // list owns.
            delete box;
        }
    });
}

TEST(MoveProtocol, IdsAreTheMovesOneAFreshOneOrNone) {
    hmtest::RunInChild([] {
        KakutouChara self;
        PlayerRecord record;
        Seat(record, true);
        BoxRow row = kRow;
        // The id passed in, 77, is used only when the row says One. None gives 0 whatever is
        // passed, and New draws a different id on each call, so two boxes from the same row don't
        // share one.
        row.id = roster::BoxId::None;
        AttackBox* none = roster::PutBox(self, &record, record.state, row, 77);
        row.id = roster::BoxId::New;
        AttackBox* first = roster::PutBox(self, &record, record.state, row, 77);
        AttackBox* second = roster::PutBox(self, &record, record.state, row, 77);
        ASSERT_TRUE(none && first && second);
        EXPECT_EQ(none->attackId, 0);
        EXPECT_NE(first->attackId, 0);
        EXPECT_NE(first->attackId, 77);
        EXPECT_NE(second->attackId, first->attackId);
        EXPECT_EQ(GetAttackList()->first, none);  // the list owns them, in order
        GetAttackList()->DeleteAll();
    });
}

TEST(MoveProtocol, FixedDamageFacingsAndIdSlots) {
    hmtest::RunInChild([] {
        KakutouChara self;
        PlayerRecord record;
        Seat(record, true);
        BoxRow row = kRow;
        // A fixed amount bypasses the ratings: 12 is the damage and 3 the bonus as written.
        row.damage = roster::Fixed(12, 3);
        row.facing = roster::BoxFacing::Opposite;
        // The braced list fills the follow id slots from the front, and a slot it doesn't reach
        // holds -1.
        AttackBox* box = roster::PutBox(self, &record, record.state, row, 77, {5, 6});
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->damage, 12.0f);
        EXPECT_EQ(box->vulnerableBonus, 3.0f);
        EXPECT_EQ(box->facingRight, 0);
        EXPECT_EQ(box->followIds[0], 5);
        EXPECT_EQ(box->followIds[1], 6);
        EXPECT_EQ(box->followIds[2], -1);
        // Rating 0 is the best level, so the bonus is the full 7 - 0 = 7, where the rating of 2 in
        // the first test left 5.
        row.damage = roster::BPoints(0, 1.0f);
        row.facing = roster::BoxFacing::Left;
        // The pointer can be reused without a delete because the list still holds the earlier box
        // until DeleteAll.
        box = roster::PutBox(self, &record, record.state, row);
        EXPECT_EQ(box->damage, 15.0f);  // B-points of the best rating
        EXPECT_EQ(box->vulnerableBonus, 7.0f);
        EXPECT_EQ(box->facingRight, 0);
        GetAttackList()->DeleteAll();
    });
}

struct FlagCase {
    const char* name;
    std::uint32_t flag;
    // A pointer to member, so one loop can read whichever box field a flag is paired with.
    std::uint8_t AttackBox::*field;
};

const FlagCase kFlags[] = {
    {"no-flinch", roster::kNoFlinch, &AttackBox::knockDown},
    {"knock from the centre", roster::kKnockFromCentre, &AttackBox::wrapper},
    {"no counter", roster::kNoCounter, &AttackBox::noBonus},
    {"no damage", roster::kNoDamage, &AttackBox::noDamage},
    {"not bounceable", roster::kNotBounceable, &AttackBox::reflects},
    {"forced flinch", roster::kForcedFlinch, &AttackBox::staggerOnly},
    {"unscaled damage", roster::kUnscaledDamage, &AttackBox::fullDamage},
    {"drops a pickup", roster::kDropsPickup, &AttackBox::dropsPickup},
};

TEST(MoveProtocol, EachFlagSetsItsOwnFieldAlone) {
    hmtest::RunInChild([] {
        KakutouChara self;
        PlayerRecord record;
        Seat(record, true);
        for (const FlagCase& c : kFlags) {
            SCOPED_TRACE(c.name);
            BoxRow row = kRow;
            // The flags are replaced, not added to, because kRow already carries kNoFlinch and
            // would set knockDown in every case.
            row.flags = c.flag;
            AttackBox* box = roster::MakeBox(self, &record, record.state, row);
            ASSERT_NE(box, nullptr);
            // Entries are compared by address, which works because both loops take references into
            // kFlags; a copy in either would never match. Each flag is checked against all the
            // listed fields, so one that leaks into a neighbour's field fails too.
            for (const FlagCase& other : kFlags) EXPECT_EQ(box->*other.field, &other == &c ? 1 : 0) << other.name;
            delete box;
        }
        // These columns land in box fields with different names, such as bounce in launchRise and
        // mark in weakTime. The values all differ, so two columns crossed over can't pass.
        BoxRow row = kRow;
        row.bounce = -4.75f;
        row.victimStatus = 3;
        row.strikePower = 2;
        row.poison = 300;
        row.burst = 1;
        row.mark = 120;
        row.landingDamage = 6;
        row.downTime = 9;
        AttackBox* box = roster::MakeBox(self, &record, record.state, row);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->launchRise, -4.75f);
        EXPECT_EQ(box->launchStatus, 3);
        EXPECT_EQ(box->guardClass, 2);
        EXPECT_EQ(box->poison, 300);
        EXPECT_EQ(box->burst, 1);
        EXPECT_EQ(box->weakTime, 120);
        EXPECT_EQ(box->followDamage, 6.0f);
        EXPECT_EQ(box->reviveAdjust, 9);
        delete box;
    });
}

TEST(MoveProtocol, ASlideRunsItsSpeedUntilTenFramesLessTheSkid) {
    KakutouChara self;
    MotionState state{};
    // Scratch floats 10 and 11 hold the slide's x and z speed, and scratch[0] the frames already
    // skidded. With 3 skidded the slide lasts 10 - 3 = 7 frames: frame 6 still moves, frame 7 is
    // the first at rest.
    self.SetScratchFloat(10, 2.0f);
    self.SetScratchFloat(11, -1.0f);
    self.scratch[0] = 3;  // skidded three frames
    state.actionFrames = 6;
    EXPECT_EQ(roster::SlideSpeed(self, state).vx, 2.0f);
    EXPECT_EQ(roster::SlideSpeed(self, state).vz, -1.0f);
    state.actionFrames = 7;
    EXPECT_EQ(roster::SlideSpeed(self, state).vx, 0.0f);
    EXPECT_EQ(roster::SlideSpeed(self, state).vz, 0.0f);
}

// A slide into a wall that also leaves the floor: the wall is met first,
// so the player crashes, losing 5 points, and is launched back rather than
// falling; without the wall rule the same step falls.
TEST(MoveProtocol, ASlideIntoAWallOverAnEdgeCrashesRatherThanFalls) {
    titletest::DataFolder();
    struct Case {
        const char* name;
        bool slideWallRule;
        int action;  // after the step
    };
    const Case cases[] = {
        {"with the slide wall rule: launched back", true, 31},
        {"without it: a fall", false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            hmtest::MoveTimeline fight({});
            fight.Place(0, 488.5f, 200, true);
            fight.Run(0, 2);
            // The floor ends at 483: the step leaves it (both floor probes, 6 to
            // each side, past its end) just as the wall at 500 stops the body.
            rostertest::WalledArena(500, 483);
            // From 488.5 the left floor probe is at 482.5, still on the floor, so it is the step
            // that leaves the edge. The position must be set before GetState, which reads it into
            // the state passed to the step.
            fight.Place(0, 488.5f, 200, true);
            // Starting from 3 shows that the crash subtracts from points already pending, giving
            // -2, and doesn't overwrite them.
            fight.State(0).pendingPoints = 3;  // a token's, in the same step
            MotionState state;
            fight.Record(0).GetState(&state);
            // The step returns false for the crash and the fall alike, so only the action tells
            // them apart.
            EXPECT_FALSE(roster::GroundStep(*fight.Behaviour(0), &fight.Record(0), state, 2.0f, 0.0f, c.slideWallRule));
            EXPECT_EQ(fight.State(0).action, c.action);
            EXPECT_EQ(fight.State(0).pendingPoints, c.slideWallRule ? 3 - 5 : 3) << "a crash costs 5 points";
        });
    }
}

// Launched back off the wall: the flight of a launch by a box of no side
// facing away from the wall with a knock of (1.0, -4.1), frame for frame.
TEST(MoveProtocol, TheSlideWallRuleLaunchesBackWithAKnockOfOneAndMinus4Point1) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({});
        rostertest::WalledArena(500);
        // Where the slide's step stops against the wall.
        CollisionBody query;
        CharaBehaviour::MakeMoveQuery(query, {488.5f, 0.0f, 200.0f}, {2.0f, 0.0f, 0.0f});
        query.footOffset = 0;
        GetStageSet()->HitWalls(query);
        // If the wall didn't shorten the step, the slide would never touch it and the comparison
        // below would mean nothing.
        ASSERT_LT(query.vx, 2.0f);
        std::vector<hmtest::TimelinePlayer> flights[2];
        for (const bool slide : {true, false}) {
            SCOPED_TRACE(slide ? "the slide into the wall" : "a box of knock (1.0, -4.1)");
            rostertest::Fresh(fight);
            // The boxed launch starts where the wall stops the slide, so both flights leave from
            // the same x.
            fight.Place(0, slide ? 488.5f : 488.5f + query.vx, 200, true);
            if (slide) {
                MotionState state;
                fight.Record(0).GetState(&state);
                ASSERT_FALSE(roster::GroundStep(*fight.Behaviour(0), &fight.Record(0), state, 2.0f, 0.0f, true));
            } else {
                AttackBox box;
                box.facingRight = 0;
                box.knockX = 1.0f;
                box.knockY = -4.1f;
                fight.Behaviour(0)->Launched(&fight.Record(0), nullptr, 31, &box);
            }
            ASSERT_EQ(fight.State(0).action, 31);
            std::vector<hmtest::TimelinePlayer>& flight = flights[slide ? 0 : 1];
            // The first frame is stored before the loop because its condition reads the last
            // entry. Recording ends with the first frame outside action 31, or at 120 frames.
            flight.push_back(fight.Step().player[0]);
            while (flight.back().action == 31 && flight.size() < 120) flight.push_back(fight.Step().player[0]);
        }
        // Equal lengths show that both flights end on the same frame, and keep the index below
        // within both lists.
        ASSERT_EQ(flights[0].size(), flights[1].size());
        for (std::size_t f = 0; f < flights[0].size(); ++f) {
            SCOPED_TRACE(f);
            EXPECT_FLOAT_EQ(flights[0][f].x, flights[1][f].x);
            EXPECT_FLOAT_EQ(flights[0][f].y, flights[1][f].y);
        }
        // Away from the wall and up.
        EXPECT_LT(flights[0][0].x, 488.5f + query.vx);
        // Up is negative y, matching the knock of -4.1.
        EXPECT_LT(flights[0][0].y, 0.0f);
    });
}

}  // namespace
