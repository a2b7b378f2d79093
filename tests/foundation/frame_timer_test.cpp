#include <gtest/gtest.h>

#include <vector>

#include "foundation/frame_timer.h"
#include "platform/core/clock.h"
#include "tests/support/harness.h"

namespace {

// The timer on the virtual clock: Sleep advances it, so every schedule is
// exact.
class FrameTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        hmtest::ResetHeadless();
        platform::headless::SetClock(5000);
        timer.Reset();
    }
    void TearDown() override { platform::headless::ResetAll(); }

    // Calls WaitFrame until a frame begins; the time it began at.
    DWORD NextFrame() {
        for (int i = 0; i < 100; ++i)
            if (timer.WaitFrame()) return timeGetTime();
        ADD_FAILURE() << "no frame became due";
        return 0;
    }

    FrameTimer timer{};
};

TEST_F(FrameTimerTest, FramesAreDueEvery16Ms) {
    EXPECT_TRUE(timer.WaitFrame()) << "frame 0 is due at once";
    std::vector<DWORD> starts;
    for (int i = 0; i < 4; ++i) starts.push_back(NextFrame() - 5000);
    EXPECT_EQ(starts, (std::vector<DWORD>{16, 32, 48, 64}));
}

TEST_F(FrameTimerTest, SleepsOneMillisecondLessThanRemains) {
    const struct {
        DWORD elapsed;  // since the frame before was due
        DWORD slept;
    } cases[] = {{0, 15}, {1, 14}, {15, 1}, {14, 1}, {13, 2}, {16, 0}, {40, 0}};
    for (const auto& c : cases) {
        platform::headless::SetClock(5000);
        timer.Reset();
        ASSERT_TRUE(timer.WaitFrame());
        platform::headless::AdvanceClock(c.elapsed);
        platform::headless::ResetSleepRecord();
        const bool due = timer.WaitFrame();
        EXPECT_EQ(due, c.slept == 0) << c.elapsed;
        EXPECT_EQ(platform::headless::TotalSleptMs(), c.slept) << c.elapsed;
    }
}

TEST_F(FrameTimerTest, WhenTwentyMillisecondsRemainItSleepsNineteen) {
    timer.SetRate(25);  // 40 ms frames
    ASSERT_TRUE(timer.WaitFrame());
    platform::headless::AdvanceClock(20);
    platform::headless::ResetSleepRecord();
    EXPECT_FALSE(timer.WaitFrame());
    EXPECT_EQ(platform::headless::TotalSleptMs(), 19u);
}

TEST_F(FrameTimerTest, KeepingUpCounts63FramesPerSecond) {
    EXPECT_EQ(timer.fps, 0);
    ASSERT_TRUE(timer.WaitFrame());
    DWORD last = 0;
    for (int i = 1; i < 63; ++i) last = NextFrame();
    EXPECT_EQ(last - 5000, 62u * 16u);
    EXPECT_EQ(timer.fps, 0) << "no second has passed";
    // Frame 63 is due at 1008 ms and starts the next second.
    EXPECT_EQ(NextFrame() - 5000, 1008u);
    EXPECT_EQ(timer.fps, 63);
    EXPECT_EQ(timer.frames, 1u);
    EXPECT_EQ(timer.secondStart, 6008u);
    EXPECT_EQ(NextFrame() - 6008, 16u);
}

TEST_F(FrameTimerTest, CatchingUpSkipsAtMostOneDrawingInARow) {
    ASSERT_TRUE(timer.WaitFrame());
    EXPECT_TRUE(timer.ShouldDraw());
    platform::headless::AdvanceClock(100);  // a stall of more than six frames
    platform::headless::ResetSleepRecord();
    std::vector<bool> draws;
    while (timer.WaitFrame()) draws.push_back(timer.ShouldDraw());
    // Frames 1 to 6 (due at 16 .. 96 ms) begin without sleeping; drawing is
    // skipped while the clock is more than a frame ahead, never twice running.
    EXPECT_EQ(draws, (std::vector<bool>{false, true, false, true, true, true}));
    EXPECT_EQ(timer.skippedDraws, 2);
    EXPECT_EQ(timer.frames, 7u);
    EXPECT_EQ(platform::headless::TotalSleptMs(), 11u) << "frame 7 is due at 112 ms";
}

TEST_F(FrameTimerTest, OneFramePerSecond) {
    timer.SetRate(1);
    EXPECT_FLOAT_EQ(timer.msPerFrame, 1000.0f);
    ASSERT_TRUE(timer.WaitFrame());
    for (int second = 1; second <= 3; ++second) {
        EXPECT_EQ(NextFrame() - 5000, static_cast<DWORD>(second * 1000));
        EXPECT_EQ(timer.fps, 1) << "every frame after the first begins a new second";
        EXPECT_EQ(timer.frames, 1u);
    }
}

TEST_F(FrameTimerTest, ClockWrapIsMeasuredUnsigned) {
    platform::headless::SetClock(0xFFFFFFF8u);
    timer.Reset();
    ASSERT_TRUE(timer.WaitFrame());
    EXPECT_EQ(NextFrame(), 8u) << "16 ms after the wrap";
}

}  // namespace
