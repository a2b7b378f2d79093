// The race runner's level tables as a racer meets them on a flat course:
// how fast a dash runs, how high a held jump rises and how long a downed
// runner lies, by the running, jumping and recovery levels.  A level is a
// rating less the burst charges and the boost of its kind, never below 0.
#include <gtest/gtest.h>

#include <algorithm>

#include "chara/race_chara.h"
#include "match/player_manager.h"
#include "tests/chara/levels_fixture.h"
#include "tests/chara/race_runner_fixture.h"

namespace {

using namespace racetest;
using charatest::LevelCase;

// The runner at the case's level of rating `slot`.
void AtLevel(Runner& runner, int slot, const LevelCase& c) {
    charatest::SetLevel(runner.record, slot, c);
    runner.chara.burstCounter = c.bursts;
}

// 4.125, 3.9, 3.675, 3.45, 3.3, 3.15, 2.7, 2.25 a frame at levels 0 to 7;
// past them the dash does not move.
TEST(RaceLevels, ADashRunsAtItsLevelsSpeed) {
    const LevelCase cases[] = {
        {"level 0", 0, 0, 0, 4.125f}, {"level 1", 1, 0, 0, 3.9f},  {"level 2", 2, 0, 0, 3.675f},
        {"level 3", 3, 0, 0, 3.45f},  {"level 4", 4, 0, 0, 3.3f},  {"level 5", 5, 0, 0, 3.15f},
        {"level 6", 6, 0, 0, 2.7f},   {"level 7", 7, 0, 0, 2.25f}, {"level 8 stands still", 8, 0, 0, 0.0f},
        {"a speed boost of 2 lifts rating 4 to level 2", 4, 2, 0, 3.675f},
        {"a burst charge lifts rating 1 to level 0", 1, 0, 1, 4.125f},
        {"a boost beyond the rating stays at level 0", 2, 5, 0, 4.125f},
    };
    LoadCourse(Course({}));
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Runner runner(500);
        AtLevel(runner, 4, c);
        const float x = runner.S().x;
        runner.Frame(R | DASH);
        ASSERT_EQ(runner.S().action, 3);
        for (int f = 1; f < 10; ++f) runner.Frame(R);
        EXPECT_EQ(runner.S().action, 3);
        EXPECT_NEAR(runner.S().x - x, 10 * c.expected, 1e-3f);
    }
}

// A jump held on keeps its rise of 4.83 a frame for 17, 16, 14, 13, 11, 10,
// 8, 7 frames after its first at the jumping levels 0 to 7 (6 past them),
// then slows by 0.4 a frame: from half a step above the floor, the top is
// 4.83 for each frame of the rise and 26.76 more.
TEST(RaceLevels, AHeldJumpRisesByItsLevel) {
    const LevelCase cases[] = {
        {"level 0", 0, 0, 0, 17}, {"level 1", 1, 0, 0, 16}, {"level 2", 2, 0, 0, 14}, {"level 3", 3, 0, 0, 13},
        {"level 4", 4, 0, 0, 11}, {"level 5", 5, 0, 0, 10}, {"level 6", 6, 0, 0, 8},  {"level 7", 7, 0, 0, 7},
        {"level 8", 8, 0, 0, 6},  {"a speed boost of 3 lifts rating 5 to level 2", 5, 3, 0, 14},
    };
    LoadCourse(Course({}));
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Runner runner(500);
        AtLevel(runner, 5, c);
        float top = 0;
        for (int f = 0; f < 200 && (f < 3 || runner.S().action == 6); ++f) {
            runner.Frame(C);
            top = std::min(top, runner.S().y);
        }
        EXPECT_EQ(runner.S().action, 8) << "landed";
        EXPECT_NEAR(-top, 0.5f + 4.83f * (c.expected + 1) + 26.76f, 0.01f);
    }
}

// A downed runner lies 35 frames before its time starts to count, then
// 24 frames a recovery level and 54 more.
TEST(RaceLevels, ADownedRunnerLiesForItsRecoveryLevel) {
    const LevelCase cases[] = {
        {"level 0", 0, 0, 0, 89},  {"level 1", 1, 0, 0, 113}, {"level 2", 2, 0, 0, 137}, {"level 3", 3, 0, 0, 161},
        {"level 5", 5, 0, 0, 209}, {"level 7", 7, 0, 0, 257},
        {"a defence boost of 2 lifts rating 5 to level 3", 5, 2, 0, 161},
    };
    LoadCourse(Course({}));
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Runner runner(500);
        AtLevel(runner, 7, c);
        runner.Frame(0, 33);
        ASSERT_EQ(runner.S().action, 33);
        int frames = 0;
        while (runner.S().action == 33 && frames++ < 400) runner.Frame(0);
        EXPECT_EQ(frames, static_cast<int>(c.expected));
        EXPECT_EQ(runner.S().action, 38) << "getting up";
    }
}

}  // namespace
