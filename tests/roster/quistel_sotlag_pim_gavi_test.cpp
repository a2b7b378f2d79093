// Quistel, sotlag, pim and gavi: the shared landing command with B, the
// computer players' answers with their draws, and the moves frame by frame
// on the arena.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "roster/quistel_sotlag_pim_gavi.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

using namespace rostertest;

// --- The landing command --------------------------------------------------------

TEST(QuistelSotlagPimGaviCommand, ABLandingPressStartsTheSpecialOnlyEmptyHandedUnpairedAndCool) {
    KakutouCharaSotlag sotlag;
    KakutouCharaPim pim;
    ExpectLandingCommand({&sotlag, &pim}, INPUT_B);
}

// --- Computer players ------------------------------------------------------------

TEST(QuistelSotlagPimGaviCPU, WhileLandingPimPressesBAtAnOpenTargetAheadInTheLane) {
    BattleCPUPim pim;
    ExpectLaneHook(pim, &CPUController::AttackHook3,
                   {
                       {"ahead in the lane, odd draw", true, 50, 0, 0, true, INPUT_B, 1},
                       {"ahead, even draw", true, 50, 0, 0, false, 0, 1},
                       {"facing left, the target to the left", false, 50, 0, 0, true, INPUT_B, 1},
                       {"level with it", true, 0, 0, 0, true, INPUT_B, 1},
                       {"just behind: the window fails, still one draw", true, -1, 0, 0, true, 0, 1},
                       {"239 ahead", true, 239, 0, 0, true, INPUT_B, 1},
                       {"240 ahead is past the window", true, 240, 0, 0, true, 0, 1},
                       {"depth 17 deeper is in the lane", true, 50, 17, 0, true, INPUT_B, 1},
                       {"depth 18 deeper is out, no draw", true, 50, 18, 0, true, 0, 0},
                       {"depth 19 nearer is out, no draw", true, 50, -19, 0, true, 0, 0},
                       {"the target not open, no draw", true, 50, 0, 3, true, 0, 0},
                   });
}

}  // namespace

namespace {

// --- The leaps ------------------------------------------------------------------

// Player 0 lands at x 500 facing the given way and presses `key`: the
// special's frames (PlayAction) and where it began.
struct Leap {
    float x0 = 0;
    std::vector<TimelineFrame> frames;
};
Leap LeapFromLanding(MoveTimeline& fight, bool right, std::uint16_t key) {
    Fresh(fight);
    JumpAndLand(fight, 500, right);
    Leap leap;
    leap.x0 = fight.Last().player[0].x;
    leap.frames = PlayAction(fight, key, 58);
    return leap;
}

// The leap's path until it lands: still until frame `off`, then `forward`
// a frame along the facing, rising `rise` a frame until frame `riseUntil`,
// then 0.22 a frame less; in the air from `off`, action 58 in animation 41.
void ExpectLeapPath(const Leap& leap, bool right, int off, float forward, float rise, int riseUntil) {
    ASSERT_GT(leap.frames.size(), 12u);
    float x = leap.x0, y = 0, vy = -rise;
    for (std::size_t f = 0; f + 1 < leap.frames.size(); ++f) {
        SCOPED_TRACE(f);
        const hmtest::TimelinePlayer& p = leap.frames[f].player[0];
        EXPECT_EQ(p.action, 58);
        EXPECT_EQ(p.actionFrames, static_cast<int>(f));
        EXPECT_EQ(p.animId, 41);
        if (static_cast<int>(f) >= off) {
            if (static_cast<int>(f) > riseUntil) vy += 0.22f;
            x += right ? forward : -forward;
            y += vy;
        }
        EXPECT_NEAR(p.x, x, 1e-3);
        EXPECT_NEAR(p.y, y, 1e-3);
        EXPECT_EQ(p.airborne, static_cast<int>(f) >= off ? 1 : 0);
    }
    // Down on the floor it lands.
    EXPECT_EQ(leap.frames.back().player[0].action, 8);
    EXPECT_FLOAT_EQ(leap.frames.back().player[0].y, 0.0f);
}

// --- Sotlag ---------------------------------------------------------------------

TEST(SotlagMoves, TheFlyingKickCrouchesFiveFramesThenFliesAndStrikesFromFrameSeven) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 9});
        for (bool right : {true, false}) {
            SCOPED_TRACE(right ? "facing right" : "facing left");
            const Leap leap = LeapFromLanding(fight, right, INPUT_B);
            // Crouched on the ground for frames 0 to 4; then 6 forward a
            // frame, rising 1.5 until frame 10.
            ExpectLeapPath(leap, right, 5, 6.0f, 1.5f, 10);
            const std::vector<TimelineFrame>& frames = leap.frames;
            const int rating = fight.Record(0).profile.ratings[1];
            std::int16_t id = 0;
            for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
                SCOPED_TRACE(f);
                EXPECT_EQ(frames[f].sounds, f == 7 ? std::vector<int>{3} : std::vector<int>{});
                const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
                ASSERT_EQ(boxes.size(), f >= 7 ? 1u : 0u);
                if (boxes.empty()) continue;
                const TimelineBox& b = boxes[0];
                // 32 wide facing right, 31 facing left.
                ExpectBox(b, {{10, right ? 42.0f : 41.0f, -45, -35, -18, 17}, kPoints[rating] * 2.5f,
                              7.0f - static_cast<float>(rating), 0, 4, true, 5.0f, -2.9f, 1});
                if (id == 0) id = b.attackId;
                EXPECT_NE(b.attackId, 0);
                EXPECT_EQ(b.attackId, id);
                EXPECT_EQ(b.facingRight, right ? 1 : 0);
            }
            // Landed with no extra frames.
            fight.Run(0, 7);
            EXPECT_EQ(fight.Last().player[0].action, 8);
            fight.Step(0);
            EXPECT_EQ(fight.Last().player[0].action, 0);
        }
    });
}

TEST(QuistelSotlagPimGaviMoves, TheSpecialStartsFromTheLandingOnly) {
    titletest::DataFolder();
    for (int roster : {9, 13}) {
        SCOPED_TRACE(roster);
        hmtest::RunInChild([roster] {
            MoveTimeline fight({.roster = roster});
            ExpectSpecialOnlyFromLanding(fight, INPUT_B, 12);
        });
    }
}

// --- Pim ------------------------------------------------------------------------

TEST(PimMoves, TheLeapSpinsForwardWithABoxOnEveryOddFrame) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 13});
        for (bool right : {true, false}) {
            SCOPED_TRACE(right ? "facing right" : "facing left");
            const Leap leap = LeapFromLanding(fight, right, INPUT_B);
            // 6.3 forward a frame, rising 2 until frame 5.
            ExpectLeapPath(leap, right, 0, 6.3f, 2.0f, 5);
            const std::vector<TimelineFrame>& frames = leap.frames;
            const float dir = right ? 1.0f : -1.0f;
            const int rating = fight.Record(0).profile.ratings[0];
            std::int16_t id = 0;
            for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
                SCOPED_TRACE(f);
                const hmtest::TimelinePlayer& p = frames[f].player[0];
                // Turning 25 degrees a frame about the sprite's centre.
                ASSERT_TRUE(p.hasTransform);
                EXPECT_EQ(p.transform.pivotFlags, 3);
                EXPECT_NEAR(p.transform.angle, dir * 0.43633f * static_cast<float>(f + 1), 1e-4);
                EXPECT_EQ(frames[f].sounds, f % 4 == 1 ? std::vector<int>{3} : std::vector<int>{});
                const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
                ASSERT_EQ(boxes.size(), f % 2 == 1 ? 1u : 0u);
                if (boxes.empty()) continue;
                const TimelineBox& b = boxes[0];
                ExpectBox(b, {{-18, 18, -50, -14, -18, 17}, kPoints[rating] * 0.6f, 7.0f - static_cast<float>(rating),
                              1, 0, true, 1.6f, -3.2f, 0, 3});
                if (id == 0) id = b.attackId;
                EXPECT_NE(b.attackId, 0);
                EXPECT_EQ(b.attackId, id);
                EXPECT_EQ(p.scratch[0], id);
            }
            // Landed, drawn plainly again.
            EXPECT_FALSE(frames.back().player[0].hasTransform);
        }
    });
}

// The stars of one hit: eight of the own sheet around the middle of the body.
void ExpectStarburst(const TimelineFrame& frame, const hmtest::TimelinePlayer& pim, int animation) {
    std::vector<hmtest::TimelineEffect> stars;
    for (const hmtest::TimelineEffect& e : frame.effects)
        if (e.ownSheet) stars.push_back(e);
    ASSERT_EQ(stars.size(), 8u);
    for (const hmtest::TimelineEffect& e : stars) {
        EXPECT_EQ(e.anim, animation);
        EXPECT_FLOAT_EQ(e.x, pim.x);
        EXPECT_FLOAT_EQ(e.y, pim.y - 59);
        EXPECT_FLOAT_EQ(e.z, pim.z + 16);
    }
}

// Kind 1 with one id: a victim juggled by the leap is struck again on
// every odd frame while it stays in hit status 3 with the leap's id its
// newest; a second victim too.  Each hit bursts into stars, of the two
// animations in turn.
TEST(PimMoves, TheLeapStrikesItsVictimsOnEveryOddFrameWithAStarburstEachHit) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 13});
        JumpAndLand(fight, 300, true);
        fight.Place(1, fight.State(0).x + 14, 200, false);
        fight.Place(2, fight.State(0).x + 16, 205, false);
        const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_B, 58);
        int hits = 0;
        int struck[kPlayerCount] = {};
        for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
            SCOPED_TRACE(f);
            const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
            if (boxes.empty() || boxes[0].victims[0] == -1) {
                for (const hmtest::TimelineEffect& e : frames[f].effects) EXPECT_FALSE(e.ownSheet);
                continue;
            }
            for (std::int16_t v : boxes[0].victims)
                if (v >= 0) ++struck[v];
            ExpectStarburst(frames[f], frames[f].player[0], hits % 2);
            ++hits;
            EXPECT_EQ(frames[f].player[0].scratch[1], hits);
        }
        EXPECT_GE(struck[1], 3);  // again and again, not once
        EXPECT_GE(struck[2], 3);
    });
}

// --- A wall ---

const WallCase kWallCases[] = {
    {"sotlag's kick", 9, 60, 6.0f},
    {"pim's leap", 13, 40, 6.3f},
};

TEST(QuistelSotlagPimGaviMoves, AWallTurnsTheSpecialBackWithALightCrash) {
    titletest::DataFolder();
    for (const WallCase& c : kWallCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] { ExpectTurnedBackByWall(c, INPUT_B); });
    }
}

}  // namespace
