#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/faults.h"

namespace {

using platform::faults::Take;

class FaultsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::faults::ClearAll(); }
    void TearDown() override { platform::faults::ClearAll(); }
};

// A name written at the call and the same name made at run time are one
// call: one arming, one count.
std::optional<std::int64_t> TakeWritten() { return Take<"Faults::Call">(); }
std::optional<std::int64_t> TakeMade() { return Take(std::string("Faults::") + "Call"); }

// What each call of an armed name answers, call after call, and whether the
// name is still armed afterwards.
TEST_F(FaultsTest, AFailureAnswersAfterItsPassesForItsTimes) {
    const struct {
        int times, after;
        const char* answers;  // per call: 'f' failed, '-' went through
    } cases[] = {
        {-1, 0, "ffff"},
        {1, 0, "f---"},
        {2, 0, "ff--"},
        {1, 2, "--f-"},
        {-1, 1, "-fff"},
    };
    for (const auto& c : cases) {
        platform::faults::ClearAll();
        platform::faults::Arm("Faults::Call", 7, c.times, c.after);
        std::string seen;
        for (int call = 0; call < 4; ++call) {
            const auto answer = call % 2 == 0 ? TakeWritten() : TakeMade();
            if (answer) {
                EXPECT_EQ(*answer, 7);
            }
            seen += answer ? 'f' : '-';
        }
        EXPECT_EQ(seen, c.answers) << "times " << c.times << ", after " << c.after;
        EXPECT_EQ(platform::faults::CallCount("Faults::Call"), 4);
    }
}

TEST_F(FaultsTest, ClearingDisarmsAndClearingAllForgetsTheCounts) {
    EXPECT_FALSE(TakeWritten());
    EXPECT_EQ(platform::faults::CallCount("Faults::Call"), 1);
    EXPECT_EQ(platform::faults::CallCount("Faults::Never"), 0);
    platform::faults::Arm("Faults::Call", 3);
    EXPECT_EQ(TakeWritten(), 3);
    platform::faults::Clear("Faults::Call");
    EXPECT_FALSE(TakeWritten());
    platform::faults::Arm("Faults::Call", 3);
    platform::faults::ClearAll();
    EXPECT_EQ(platform::faults::CallCount("Faults::Call"), 0);
    EXPECT_FALSE(TakeMade());
    EXPECT_EQ(platform::faults::CallCount("Faults::Call"), 1);
}

// A held call keeps its thread inside until released, then answers what is
// armed by then; the failure stays armed once the hold is released.
TEST_F(FaultsTest, ThreadedHeldCallWaitsUntilReleased) {
    platform::faults::Hold("Faults::Call");
    std::optional<std::int64_t> answer;
    std::thread worker([&answer] { answer = TakeWritten(); });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (platform::faults::Waiting("Faults::Call") == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(platform::faults::Waiting("Faults::Call"), 1);
    platform::faults::Arm("Faults::Call", 5);
    platform::faults::Release("Faults::Call");
    worker.join();
    EXPECT_EQ(answer, 5);
    EXPECT_EQ(platform::faults::Waiting("Faults::Call"), 0);
    EXPECT_EQ(TakeMade(), 5) << "releasing the hold leaves the failure armed";
}

}  // namespace
