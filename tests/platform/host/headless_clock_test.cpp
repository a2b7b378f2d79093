// The headless clock follows only what the game asks of it: the game's other
// threads (music refills, the portrait loader, the drawing bands) take no
// virtual time, so a run plays the same however slowly they ran.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "match/player_manager.h"
#include "platform/core/clock.h"
#include "platform/core/headless.h"
#include "platform/core/win32.h"
#include "platform/d3d/band_workers.h"
#include "platform/d3d/headless_frame.h"
#include "platform/sound/headless_audio.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/programme.h"
#include "tests/support/scripted_fight.h"

namespace {

// ---- The rule, on threads of the test's own --------------------------------------

struct Relay {
    HANDLE wake = nullptr;
    std::atomic<bool> busy{false};
    std::atomic<int> done{0};
};

// Woken by the clock's listener, works a while for real, then waits again.
DWORD SlowWorker(LPVOID param) {
    auto* relay = static_cast<Relay*>(param);
    for (;;) {
        if (WaitForSingleObject(relay->wake, INFINITE) != WAIT_OBJECT_0) return 1;
        relay->busy = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        relay->busy = false;
        if (++relay->done == 3) return 0;
    }
}

// A worker woken while the clock moves has finished when the sleep returns:
// a poll of its flag never sees it busy, and the polls never move the clock.
TEST(HeadlessClock, AWorkerWokenByTheClockHasDoneItsWorkWhenTheSleepReturns) {
    hmtest::RunInChild([] {
        Relay relay;
        relay.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        const int listener = platform::headless::AddClockListener([&](DWORD, DWORD) { SetEvent(relay.wake); });
        HANDLE thread = CreateThread(nullptr, 0, SlowWorker, &relay, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        const DWORD start = timeGetTime();
        for (int i = 1; i <= 3; ++i) {
            Sleep(16);
            EXPECT_FALSE(relay.busy.load()) << "sleep " << i;
            EXPECT_EQ(relay.done.load(), i);
            EXPECT_EQ(timeGetTime() - start, 16u * i) << "only the sleeps moved the clock";
        }
        EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
        platform::headless::RemoveClockListener(listener);
        CloseHandle(thread);
        CloseHandle(relay.wake);
    });
}

struct Loader {
    std::atomic<int> loaded{0};
};

DWORD SleepyLoader(LPVOID param) {
    auto* loader = static_cast<Loader*>(param);
    for (int i = 0; i < 5; ++i) {
        Sleep(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++loader->loaded;
    }
    return 0;
}

// A thread's own sleeps take no virtual time: a loader that sleeps between
// its pictures is done before the thread that started it goes on, and the
// clock has not moved.
TEST(HeadlessClock, AThreadsOwnSleepsTakeNoVirtualTime) {
    hmtest::RunInChild([] {
        Loader loader;
        const DWORD start = timeGetTime();
        HANDLE thread = CreateThread(nullptr, 0, SleepyLoader, &loader, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(loader.loaded.load(), 5);
        EXPECT_EQ(timeGetTime(), start);
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
        CloseHandle(thread);
    });
}

// ---- Whole runs, with the threads slowed down at random --------------------------

std::uint64_t Fnv(std::uint64_t hash, const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

// Runs `play` in a child and hands back what it wrote down.
std::string InChild(const std::function<std::string()>& play, int timeoutSeconds = 600) {
    char path[] = "/tmp/hm-clock-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    hmtest::RunInChild([&] { std::ofstream(path) << play(); }, timeoutSeconds);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    return text.str();
}

constexpr unsigned kPauseSeeds[] = {7, 1234};

// Walks left and right by turns, jabbing every third frame.
std::uint16_t Jabs(int frame) {
    if (frame % 3 == 0) return INPUT_A;
    return (frame / 40) % 2 ? INPUT_RIGHT : INPUT_LEFT;
}

// A fight of four characters with its music, drawn on four band threads:
// its frames' draws, the ends, the next rand, every sample heard and the
// last picture's pixels.
std::string PlayFight(bool rasterise, int pauseMs, unsigned seed) {
    return InChild([=] {
        titletest::StartTitle();
        platform::headless::SetRasterising(rasterise);
        platform::d3d::UseDrawingThreads(4);
        platform::headless::ClearMixedAudio();
        platform::headless::SetThreadPauses(pauseMs, seed);
        const hmtest::FightRun run = hmtest::PlayScriptedFight({3, 12, 8, 16}, 2024, Jabs);
        platform::headless::SetThreadPauses(0);
        const std::vector<std::int16_t> heard = platform::headless::TakeMixedAudio();
        const platform::headless::PresentedFrame last = platform::headless::LastPresentedFrame();
        std::ostringstream out;
        out << "result " << run.result << " frames " << run.frames << " drawn " << run.drawHashes.size()
            << " next rand " << run.nextRand << '\n';
        std::uint64_t draws = 14695981039346656037ull;
        for (std::size_t h : run.drawHashes) draws = Fnv(draws, &h, sizeof h);
        out << "draws " << std::hex << draws << "\nheard " << heard.size() << ' '
            << Fnv(14695981039346656037ull, heard.data(), heard.size() * sizeof heard[0]) << "\npixels "
            << Fnv(14695981039346656037ull, last.pixels.data(), last.pixels.size() * sizeof last.pixels[0])
            << std::dec << '\n';
        for (const std::string& end : run.ends) out << end << '\n';
        return out.str();
    });
}

struct FightCase {
    bool rasterise;
    int mostPauseMs;  // short where every band of every picture pauses
    int seeds;        // of kPauseSeeds
};

void PrintTo(const FightCase& c, std::ostream* os) {
    *os << (c.rasterise ? "rasterised" : "recorded only") << ", pauses up to " << c.mostPauseMs << " ms";
}

class HeadlessClockFight : public testing::TestWithParam<FightCase> {};

TEST_P(HeadlessClockFight, PlaysTheSameWhateverItsThreadsTook) {
    titletest::DataFolder();
    const FightCase& c = GetParam();
    const std::string steady = PlayFight(c.rasterise, 0, 0);
    ASSERT_FALSE(steady.empty());
    EXPECT_EQ(steady.find("result 0 "), std::string::npos) << "the fight reaches its result:\n" << steady;
    for (int i = 0; i < c.seeds; ++i) {
        SCOPED_TRACE(kPauseSeeds[i]);
        EXPECT_EQ(PlayFight(c.rasterise, c.mostPauseMs, kPauseSeeds[i]), steady);
    }
}

INSTANTIATE_TEST_SUITE_P(Drawn, HeadlessClockFight, testing::Values(FightCase{false, 30, 2}, FightCase{true, 3, 1}),
                         [](const testing::TestParamInfo<FightCase>& info) {
                             return std::string(info.param.rasterise ? "Rasterised" : "RecordOnly");
                         });

// The title with its portrait loader and music, team select and the first
// race's announcement, character select and the race's start.
constexpr int kSliceTurns = 12000;
constexpr int kSlicePauseMs = 30;

std::string PlaySlice(int pauseMs, unsigned seed) {
    return InChild([=] {
        platform::headless::SetThreadPauses(pauseMs, seed);
        hmtest::ProgrammeScript script;
        const hmtest::ProgrammeRun run = hmtest::PlayProgramme(script, kSliceTurns);
        return hmtest::Describe(run);
    });
}

TEST(HeadlessClock, ASliceOfAProgrammePlaysTheSameWhateverItsThreadsTook) {
    hmtest::SharedDataSet();
    const std::string steady = PlaySlice(0, 0);
    ASSERT_FALSE(steady.empty());
    EXPECT_NE(steady.find("scenes 1 2 3 12 5 6"), std::string::npos) << "the slice reaches the first race:\n"
                                                                      << steady;
    for (unsigned seed : kPauseSeeds) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(PlaySlice(kSlicePauseMs, seed), steady);
    }
}

}  // namespace
