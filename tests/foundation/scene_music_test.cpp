// How a scene starts and lets go of its music (scene_parts.h): a start that
// cannot happen yet is tried again, one that never can is not, and a stop
// waits for a refill under way, and only for one.
#include <gtest/gtest.h>

#include "foundation/pack_file.h"
#include "foundation/scene_parts.h"
#include "foundation/stream_sound.h"
#include "platform/core/clock.h"
#include "tests/foundation/wave_fixtures_test.h"

namespace {

class SceneMusicThreaded : public ::testing::Test {
protected:
    void SetUp() override { soundtest::StartHeadlessSound(); }

    std::unique_ptr<StreamSoundData> Open() {
        soundtest::WaveSpec spec;
        spec.data = soundtest::CountingFrames(0, 88200);
        folder_.Write("data\\Sound.vuk", soundtest::MakePack({{"bgm.wav", soundtest::MakeWave(spec)}}));
        DWORD offset = 0;
        const DWORD size = PackFile().Find("data\\Sound.vuk", "bgm.wav", offset);
        auto stream = std::make_unique<StreamSoundData>();
        EXPECT_TRUE(stream->Open("data\\Sound.vuk", 1, size, offset));
        return stream;
    }

    soundtest::TempFolder folder_;
};

// Music that refuses to start but has not failed (here: it plays already) is
// tried `tries` times, `retryMs` apart; music that has failed (no buffer) is
// given up at once, without a wait.
TEST_F(SceneMusicThreaded, AStartIsTriedAgainUnlessTheMusicHasFailed) {
    auto stream = Open();
    ASSERT_TRUE(StartMusicLooping(stream.get(), 50, 10));
    platform::headless::ResetSleepRecord();
    EXPECT_FALSE(StartMusicLooping(stream.get(), 3, 7));
    EXPECT_EQ(platform::headless::TotalSleptMs(), 21u) << "three tries, 7 ms apart";

    StreamSoundData never;
    ASSERT_TRUE(never.Failed());
    platform::headless::ResetSleepRecord();
    EXPECT_FALSE(StartMusicLooping(&never, 3, 7));
    EXPECT_EQ(platform::headless::TotalSleptMs(), 0u);
}

// A stop waits, 20 ms at a time, only while a refill is under way: at most
// 250 times, and not at all when none is.
TEST_F(SceneMusicThreaded, AStopWaitsOnlyForARefillUnderWay) {
    auto stream = Open();
    ASSERT_TRUE(StartMusicLooping(stream.get(), 50, 10));
    // The start wakes the refill thread for its first half; the threads'
    // settling lets that refill end, as a frame's sleep does in the game.
    Sleep(0);
    platform::headless::ResetSleepRecord();
    StopMusic(stream.get());
    // Asserted: a stop that waited here would wait for ever on the one below.
    ASSERT_EQ(platform::headless::TotalSleptMs(), 0u);
    EXPECT_FALSE(stream->playing);

    StreamSoundData unopened;  // no refill thread, so a refill marked under way stays so
    unopened.busy = true;
    platform::headless::ResetSleepRecord();
    StopMusic(&unopened);
    EXPECT_EQ(platform::headless::TotalSleptMs(), 250u * 20);
}

}  // namespace
