// The move timeline on a move of the fighting base: the standing B blow
// from the keys, frame by frame, its box and its sounds.  The characters'
// own moves are tested the same way, a table of their frames and boxes.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/input_devices.h"
#include "match/player_manager.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

using hmtest::BoxGeometry;

struct BlowFrame {
    int frame;
    int action, actionFrames, animId;
    int boxes;
};

// Pressed on frame 0; the box stands on frame 5 only; standing again from frame 14.
const BlowFrame kStandingB[] = {
    {0, 12, 0, 6, 0}, {4, 12, 4, 6, 0}, {5, 12, 5, 6, 1}, {6, 12, 6, 6, 0}, {13, 12, 13, 6, 0}, {14, 0, 0, 0, 0},
};

TEST(MoveTimeline, TheStandingBBlowFromTheKeysFrameByFrame) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({.roster = 0});
        fight.Place(0, 300, 233, true);
        fight.Place(1, 330, 233, false);
        fight.Step(INPUT_B);
        fight.Run(0, 15);
        for (const BlowFrame& f : kStandingB) {
            SCOPED_TRACE(f.frame);
            const hmtest::TimelineFrame& frame = fight.Frames()[f.frame];
            EXPECT_EQ(frame.player[0].action, f.action);
            EXPECT_EQ(frame.player[0].actionFrames, f.actionFrames);
            EXPECT_EQ(frame.player[0].animId, f.animId);
            EXPECT_EQ(static_cast<int>(frame.boxes.size()), f.boxes);
        }
        const hmtest::TimelineFrame& hit = fight.Frames()[5];
        ASSERT_EQ(hit.boxes.size(), 1u);
        const hmtest::TimelineBox& box = hit.boxes[0];
        EXPECT_EQ(box.maker, 0);
        EXPECT_EQ(box.Geometry(), (BoxGeometry{5, 40, -48, -32, -18, 17}));
        EXPECT_EQ(box.owner, 0);
        EXPECT_EQ(box.attackId, 0);
        EXPECT_EQ(box.kind, 0);
        EXPECT_EQ(box.facingRight, 1);
        EXPECT_EQ(box.knockX, 1.0f);
        EXPECT_EQ(box.knockY, -3.0f);
        EXPECT_EQ(box.victims[0], 1);  // player 1 stood in reach
        EXPECT_EQ(hit.player[1].action, 28);
        // The swing; the spark sounds on its own second frame.
        EXPECT_EQ(hit.sounds, (std::vector<int>{3}));
        EXPECT_EQ(fight.Frames()[6].sounds, (std::vector<int>{6}));
        EXPECT_EQ(hit.effects.size(), 1u);
        EXPECT_EQ(hit.effects[0].kind, 0);
        EXPECT_EQ(fight.Actions(), (std::vector<int>{12, 0}));
    });
}

// Facing left, the same blow's box is mirrored in the world and the same
// in the table's terms.
TEST(MoveTimeline, ABoxFacingLeftIsTheTablesRowMirrored) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({.roster = 0});
        fight.Place(0, 300, 233, false);
        fight.Step(INPUT_B);
        fight.Run(0, 5);
        ASSERT_EQ(fight.Last().boxes.size(), 1u);
        const hmtest::TimelineBox& box = fight.Last().boxes[0];
        EXPECT_EQ(box.Geometry(), (BoxGeometry{5, 40, -48, -32, -18, 17}));
        EXPECT_EQ(box.worldX0, 260.0f);
        EXPECT_EQ(box.worldX1, 295.0f);
        EXPECT_EQ(box.facingRight, 0);
        EXPECT_EQ(hmtest::SoundEffectsPlayed().back().index, 3);
    });
}

// A request reaches the command checks as a computer player's does, for
// that frame only: the keys drive the seat again afterwards.
TEST(MoveTimeline, ARequestForOneFrameThenTheKeysAgain) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({.roster = 0});
        fight.Place(0, 300, 233, true);
        fight.Step(0, 3);  // a dash asked for
        EXPECT_EQ(fight.Last().player[0].action, 3);
        fight.Step(INPUT_LEFT);  // back, from the keys: the dash skids
        EXPECT_EQ(fight.Last().player[0].action, 4);
        EXPECT_EQ(fight.Record(0).inputActions[0], -1);
        EXPECT_EQ(fight.Record(0).inputActions[1], 3);
        EXPECT_EQ(fight.Record(0).cpu, nullptr);
    });
}

// A row that states the look compares it whole and names what differs; a
// row that states none compares which effect and where only.
TEST(MoveTimeline, AnEffectRowWithALookComparesItWholeAndNamesWhatDiffers) {
    hmtest::TimelineEffect spark;
    spark.ownSheet = true;
    spark.anim = 3;
    spark.x = 300;
    spark.look.life = 18;
    spark.look.growX = 0.05f;
    spark.look.colour = 0xFF545454;
    EXPECT_TRUE(hmtest::EffectIs(spark, {.anim = 3, .x = 300}));
    EXPECT_TRUE(hmtest::EffectIs(spark, {.anim = 3, .x = 300, .look = hmtest::EffectLook{.life = 18, .colour = 0xFF545454, .growX = 0.05f}}));
    const testing::AssertionResult differs =
        hmtest::EffectIs(spark, {.anim = 3, .x = 300, .look = hmtest::EffectLook{.life = 19, .colour = 0xFF545454}});
    EXPECT_FALSE(differs);
    EXPECT_STREQ(differs.message(), "the effect differs from its row: life 18 (the row: 19); growX 0.0500000007 (the row: 0)");
    const testing::AssertionResult moved = hmtest::EffectsAre({spark}, {{.anim = 3, .x = 301}, {.anim = 3}});
    EXPECT_STREQ(moved.message(), "1 effects, 2 rows\neffect 0: x 300 (the row: 301)");
}

}  // namespace
