// The headless clock follows only what the game asks of it: the game's other
// threads (music refills, the portrait loader, the drawing bands) take no
// virtual time, so a run plays the same however slowly they ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "match/player_manager.h"
#include "platform/core/clock.h"
#include "platform/core/faults.h"
#include "platform/core/headless.h"
#include "platform/core/win32.h"
#include "platform/d3d/band_workers.h"
#include "platform/d3d/headless_frame.h"
#include "platform/sound/dsound.h"
#include "platform/sound/headless_audio.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/programme.h"
#include "tests/support/scripted_fight.h"

namespace {

// Runs `play` in a child and hands back what it wrote down.
std::string InChild(const std::function<std::string()>& play, int timeoutSeconds = 600) {
    std::string path = (std::filesystem::temp_directory_path() / "hm-clock-XXXXXX").string();
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    hmtest::RunInChild([&] { std::ofstream(path) << play(); }, timeoutSeconds);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}

constexpr unsigned kPauseSeeds[] = {7, 1234};

// What the process writes on standard error while it lives.
class StandardErrorRecord {
public:
    StandardErrorRecord() : file_(open("stderr.txt", O_RDWR | O_CREAT | O_TRUNC, 0644)), kept_(dup(STDERR_FILENO)) {
        dup2(file_, STDERR_FILENO);
    }
    ~StandardErrorRecord() { Stop(); }
    // The lines written.
    std::vector<std::string> Stop() {
        if (kept_ >= 0) {
            dup2(kept_, STDERR_FILENO);
            close(kept_);
            close(file_);
            kept_ = -1;
        }
        std::istringstream text(hmtest::ReadBytes("stderr.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

private:
    int file_;
    int kept_;
};

constexpr DWORD kRunBoundMs = 300;

long long RealMsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// What a wait answered, and when (from `start` on the clock).
std::string Answered(DWORD answer, DWORD start) {
    return (answer == WAIT_TIMEOUT ? std::string("timeout") : "object " + std::to_string(answer - WAIT_OBJECT_0)) +
           " at " + std::to_string(timeGetTime() - start);
}

// Plays `round` `rounds` times in one child, each with threads of its own,
// so that a choice left to real time shows; the other threads are slowed
// down at random by up to `pauseMs`.  Stops at the first round that fails.
void InRounds(int rounds, int pauseMs, const std::function<void()>& round) {
    hmtest::RunInChild([&] {
        platform::headless::SetThreadPauses(pauseMs, kPauseSeeds[0]);
        for (int i = 0; i < rounds && !testing::Test::HasFailure(); ++i) {
            SCOPED_TRACE(i);
            round();
        }
    });
}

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
    std::atomic<DWORD> lastAt{0};  // the clock when the last picture was done
};

// Sleeps a second before each of its five pictures, then works a while for
// real on it.
DWORD SleepyLoader(LPVOID param) {
    auto* loader = static_cast<Loader*>(param);
    for (int i = 0; i < 5; ++i) {
        Sleep(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        loader->lastAt = timeGetTime();
        ++loader->loaded;
    }
    return 0;
}

// A thread's own sleep is a wait on the clock, as its timed waits are: the
// loader sleeps when the thread that started it goes on, the clock stops at
// each of its sleeps' ends, and each picture is done there, whatever it
// took for real.
TEST(HeadlessClock, AThreadsOwnSleepEndsAtItsDeadlineInVirtualTime) {
    hmtest::RunInChild([] {
        Loader loader;
        const DWORD start = timeGetTime();
        HANDLE thread = CreateThread(nullptr, 0, SleepyLoader, &loader, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(loader.loaded.load(), 0) << "asleep";
        EXPECT_EQ(timeGetTime(), start);
        Sleep(999);
        EXPECT_EQ(loader.loaded.load(), 0) << "a millisecond before its sleep ends";
        Sleep(1);
        EXPECT_EQ(loader.loaded.load(), 1);
        EXPECT_EQ(loader.lastAt.load() - start, 1000u);
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(loader.loaded.load(), 5);
        EXPECT_EQ(loader.lastAt.load() - start, 5000u);
        EXPECT_EQ(timeGetTime() - start, 5000u) << "the wait ended as the loader did";
        CloseHandle(thread);
    });
}

// ---- Timed waits run on the clock -------------------------------------------------

// A worker's five timed waits of 50 ms, each followed by a few real
// milliseconds of work: when each woke, and what it answered.
struct TimedWaits {
    HANDLE never = nullptr;
    DWORD start = 0;
    std::vector<DWORD> woke;  // read once the worker has ended
    std::vector<DWORD> answers;
};

DWORD FiveTimedWaits(LPVOID param) {
    auto* waits = static_cast<TimedWaits*>(param);
    for (int i = 0; i < 5; ++i) {
        waits->answers.push_back(WaitForSingleObject(waits->never, 50));
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        waits->woke.push_back(timeGetTime() - waits->start);
    }
    return 0;
}

// How the main thread passes the time beside it.
enum class MainPasses { Frames, OneTimedWait };

std::string PlayTimedWaits(MainPasses main, unsigned seed) {
    return InChild([=] {
        platform::headless::SetThreadPauses(20, seed);
        TimedWaits waits;
        waits.never = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        waits.start = timeGetTime();
        HANDLE thread = CreateThread(nullptr, 0, FiveTimedWaits, &waits, 0, nullptr);
        EXPECT_NE(thread, nullptr);
        std::ostringstream out;
        if (main == MainPasses::Frames) {
            for (int frame = 0; frame < 40 && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT; ++frame) Sleep(16);
        } else {
            // Ends when the worker does, not at its own deadline.
            out << "main woke " << WaitForSingleObject(thread, 1000) << " at " << timeGetTime() - waits.start << '\n';
        }
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "the worker ended";
        platform::headless::SetThreadPauses(0);
        for (std::size_t i = 0; i < waits.woke.size(); ++i)
            out << "wait " << i << " answered " << waits.answers[i] << " at " << waits.woke[i] << '\n';
        CloseHandle(thread);
        CloseHandle(waits.never);
        return out.str();
    });
}

// The clock stops at each deadline of a worker's wait and lets it run: the
// worker wakes at the same virtual millisecond in every run, however long
// it took for real and however the main thread passes the time.
TEST(HeadlessClockThreaded, AWorkersTimedWaitsEndAtTheirDeadlinesInVirtualTime) {
    std::ostringstream expected;
    for (int i = 0; i < 5; ++i) expected << "wait " << i << " answered " << WAIT_TIMEOUT << " at " << 50 * (i + 1) << '\n';
    const struct {
        MainPasses main;
        std::string woken;
    } cases[] = {
        {MainPasses::Frames, ""},
        {MainPasses::OneTimedWait, "main woke 0 at 250\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.main == MainPasses::Frames ? "frames of 16 ms" : "one timed wait");
        for (unsigned seed : kPauseSeeds) {
            SCOPED_TRACE(seed);
            EXPECT_EQ(PlayTimedWaits(c.main, seed), c.woken + expected.str());
        }
    }
}

// The main thread's own timed wait passes virtual time as a sleep does:
// with nothing to wake it, it ends at its deadline, whatever the real time.
TEST(HeadlessClock, AMainThreadsTimedWaitEndsAtItsDeadline) {
    hmtest::RunInChild([] {
        HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        for (DWORD ms : {0u, 1u, 40u}) {
            const DWORD start = timeGetTime();
            EXPECT_EQ(WaitForSingleObject(never, ms), WAIT_TIMEOUT) << ms;
            EXPECT_EQ(timeGetTime() - start, ms);
        }
        EXPECT_EQ(platform::headless::TotalSleptMs(), 0u) << "a wait is no sleep of the frame timer";
        SetEvent(never);
        const DWORD start = timeGetTime();
        EXPECT_EQ(WaitForSingleObject(never, 40), WAIT_OBJECT_0);
        EXPECT_EQ(timeGetTime(), start) << "signalled: no time passes";
        CloseHandle(never);
    });
}

// A sound a worker starts as its timed wait ends: the sound, the thread
// that plays it, and how the run is slowed down.
struct DeadlineSound {
    IDirectSoundBuffer* buffer = nullptr;
    HANDLE never = nullptr;
    bool workerSlowed = false;
};

DWORD PlaysAtItsDeadline(LPVOID param) {
    auto* d = static_cast<DeadlineSound*>(param);
    if (WaitForSingleObject(d->never, 100) != WAIT_TIMEOUT) return 1;
    if (d->workerSlowed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    d->buffer->Play(0, 0, 0);
    return 0;
}

// The threads woken at a deadline settle before the clock's listeners (the
// mixer) hear the step that reached it: a sound a worker starts there is in
// the step's mix, heard from the step's start (96 ms of frames of 16 ms:
// frame 4,233), however slowly the worker ran or however late the main
// thread went on.
TEST(HeadlessClockThreaded, ASoundStartedAtAWorkersDeadlineIsHeardFromTheSameSample) {
    const struct {
        const char* name;
        bool workerSlowed;
        bool mainDelayed;
    } cases[] = {
        {"the worker slowed", true, false},
        {"the main thread delayed", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            platform::headless::SetAudioLockstep(true);
            // Heard before the mixer's (added with the device) as the clock
            // reaches the worker's deadline.
            const int delay = platform::headless::AddClockListener([&c](DWORD, DWORD to) {
                if (c.mainDelayed && to == 100) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            });
            IDirectSound8* device = nullptr;
            ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
            WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
            DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_STATIC, 8820, 0, &format, {}};  // 100 ms
            DeadlineSound sound;
            sound.workerSlowed = c.workerSlowed;
            ASSERT_EQ(device->CreateSoundBuffer(&desc, &sound.buffer, nullptr), DS_OK);
            void* p1 = nullptr;
            void* p2 = nullptr;
            DWORD n1 = 0, n2 = 0;
            ASSERT_EQ(sound.buffer->Lock(0, 8820, &p1, &n1, &p2, &n2, 0), DS_OK);
            std::vector<std::int16_t> loud(n1 / 2, 8000);
            std::memcpy(p1, loud.data(), n1);
            sound.buffer->Unlock(p1, n1, p2, n2);
            sound.never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            platform::headless::ClearMixedAudio();
            const std::uint64_t before = platform::headless::MixedFrameCount();
            HANDLE thread = CreateThread(nullptr, 0, PlaysAtItsDeadline, &sound, 0, nullptr);
            ASSERT_NE(thread, nullptr);
            for (int frame = 0; frame < 10; ++frame) Sleep(16);
            EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
            const std::vector<std::int16_t> heard = platform::headless::TakeMixedAudio();
            const auto first = std::find_if(heard.begin(), heard.end(), [](std::int16_t v) { return v != 0; });
            ASSERT_NE(first, heard.end()) << "heard";
            EXPECT_EQ(before + (first - heard.begin()) / 2, 4233u);
            platform::headless::RemoveClockListener(delay);
            sound.buffer->Release();
            device->Release();
            CloseHandle(thread);
            CloseHandle(sound.never);
        });
    }
}

// What a worker's wait on an object closed meanwhile answered, and when.
struct ClosedWhileWaited {
    HANDLE event = nullptr;
    DWORD start = 0;
    DWORD answer = 0;
    DWORD at = 0;
};

DWORD WaitsOnTheEvent(LPVOID param) {
    auto* w = static_cast<ClosedWhileWaited*>(param);
    w->answer = WaitForSingleObject(w->event, 100);
    w->at = timeGetTime() - w->start;
    return 0;
}

DWORD ClosesTheEventAt20(LPVOID param) {
    auto* w = static_cast<ClosedWhileWaited*>(param);
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WaitForSingleObject(never, 20);
    CloseHandle(never);
    CloseHandle(w->event);
    return 0;
}

// An object closed while a thread waits on it lives until the wait ends:
// the waiter goes on waiting, to its deadline, and the clock's settling of
// the threads still reads it meanwhile (run sanitised, a read of it freed
// is an error).  So whichever thread waits, the worker or the main one.
TEST(HeadlessClockThreaded, AnObjectClosedWhileWaitedOnLivesUntilTheWaitEnds) {
    hmtest::RunInChild([] {
        ClosedWhileWaited w;
        w.event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        w.start = timeGetTime();
        HANDLE thread = CreateThread(nullptr, 0, WaitsOnTheEvent, &w, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        CloseHandle(w.event);
        for (int frame = 0; frame < 8; ++frame) Sleep(16);
        ASSERT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
        EXPECT_EQ(w.answer, static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_EQ(w.at, 100u);
        CloseHandle(thread);
    });
    hmtest::RunInChild([] {
        ClosedWhileWaited w;
        w.event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        const DWORD start = timeGetTime();
        HANDLE thread = CreateThread(nullptr, 0, ClosesTheEventAt20, &w, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(WaitForSingleObject(w.event, 50), static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_EQ(timeGetTime() - start, 50u);
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
        CloseHandle(thread);
    });
}

// A worker that a clock's listener wakes at 50 ms, and another whose wait
// ends there, so that one sleep of the main thread moves the clock in two
// steps.
struct WokenByAListener {
    HANDLE wake = nullptr;
    HANDLE never = nullptr;
    DWORD start = 0;
    DWORD slept = 0;  // when its sleep after the wake ended; read once the thread has ended
};

DWORD SleepsOnceWoken(LPVOID param) {
    auto* w = static_cast<WokenByAListener*>(param);
    if (WaitForSingleObject(w->wake, INFINITE) != WAIT_OBJECT_0) return 1;
    Sleep(10);
    w->slept = timeGetTime() - w->start;
    return 0;
}

DWORD WaitsUntil50(LPVOID param) {
    WaitForSingleObject(static_cast<WokenByAListener*>(param)->never, 50);
    return 0;
}

// A thread that a listener wakes as the clock reaches a deadline runs to its
// next wait before the clock goes on, within the same sleep of the main
// thread: its own sleep then ends at its deadline, however slowly it ran.
TEST(HeadlessClockThreaded, AThreadAListenerWokeIsWaitedForBeforeTheClockGoesOn) {
    for (unsigned seed : kPauseSeeds) {
        SCOPED_TRACE(seed);
        hmtest::RunInChild([seed] {
            platform::headless::SetThreadPauses(20, seed);
            WokenByAListener w{CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr),
                               timeGetTime()};
            const int listener = platform::headless::AddClockListener([&w](DWORD, DWORD to) {
                if (to - w.start == 50) SetEvent(w.wake);
            });
            HANDLE threads[2] = {CreateThread(nullptr, 0, SleepsOnceWoken, &w, 0, nullptr),
                                 CreateThread(nullptr, 0, WaitsUntil50, &w, 0, nullptr)};
            ASSERT_NE(threads[0], nullptr);
            ASSERT_NE(threads[1], nullptr);
            Sleep(100);
            EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 0), WAIT_OBJECT_0);
            EXPECT_EQ(w.slept, 60u);
            platform::headless::RemoveClockListener(listener);
            for (HANDLE h : {threads[0], threads[1], w.wake, w.never}) CloseHandle(h);
        });
    }
}

// A clock a test sets past a worker's deadline wakes the worker there: the
// next sleep waits for it, without giving it up.
TEST(HeadlessClockThreaded, AClockSetPastAWorkersDeadlineWakesItThere) {
    hmtest::RunInChild([] {
        platform::headless::SetThreadRunBound(kRunBoundMs);
        WokenByAListener w{nullptr, CreateEventA(nullptr, TRUE, FALSE, nullptr), timeGetTime()};
        StandardErrorRecord said;
        HANDLE thread = CreateThread(nullptr, 0, WaitsUntil50, &w, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        // Asleep in its wait by now, so that only the clock's move can wake it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        platform::headless::SetClock(w.start + 50);
        Sleep(1);
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "woken at the clock set";
        const std::vector<std::string> lines = said.Stop();
        EXPECT_TRUE(lines.empty()) << lines.front();
        CloseHandle(thread);
        CloseHandle(w.never);
    });
}

// ---- A deadline at the millisecond of a set -----------------------------------------

// An event another worker sets at 100 ms, and the waits for it.
struct SetAt100 {
    HANDLE event = nullptr;
    DWORD start = 0;
};

struct WaiterFor {
    SetAt100* set = nullptr;
    DWORD ms = 0;
    std::string answer;  // read once the thread has ended
};

DWORD SetsTheEventAt100(LPVOID param) {
    auto* set = static_cast<SetAt100*>(param);
    Sleep(100);
    SetEvent(set->event);
    return 0;
}

DWORD WaitsOnceForTheEvent(LPVOID param) {
    auto* w = static_cast<WaiterFor*>(param);
    w->answer = Answered(WaitForSingleObject(w->set->event, w->ms), w->set->start);
    return 0;
}

// A worker's timed wait is over as the clock reaches its deadline: what a
// thread woken in that millisecond sets comes too late for it, and goes to a
// wait whose deadline lies ahead (or stays set), in every round, whichever
// thread the machine runs first.  The main thread's wait is the clock's own
// passing: it looks once more when the threads woken at its deadline have
// settled, and takes it.  The threads are not slowed down, so that which of
// the two woken goes first is the machine's choice alone.
TEST(HeadlessClockThreaded, AWorkersWaitEndingAsAnotherSetsItsEventTimesOut) {
    constexpr DWORD kMainWaits = 0;
    const struct {
        const char* name;
        bool manualReset;
        DWORD firstMs;   // kMainWaits: the main thread waits 100 ms
        DWORD secondMs;  // 0: no second waiter
        bool setterStartedFirst;
        const char* first;
        const char* second;
        bool leftSet;
    } cases[] = {
        {"one worker waits on an auto-reset event", false, 100, 0, false, "timeout at 100", "", true},
        {"and another to 200 ms", false, 100, 200, true, "timeout at 100", "object 0 at 100", false},
        {"on a manual-reset event, and another to 200 ms", true, 100, 200, false, "timeout at 100", "object 0 at 100",
         true},
        {"the main thread waits", false, kMainWaits, 0, false, "object 0 at 100", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InRounds(40, 0, [&c] {
            SetAt100 set{CreateEventA(nullptr, c.manualReset, FALSE, nullptr), timeGetTime()};
            WaiterFor first{&set, c.firstMs, {}};
            WaiterFor second{&set, c.secondMs, {}};
            std::vector<HANDLE> threads;
            const auto start = [&threads](LPTHREAD_START_ROUTINE routine, void* param) {
                threads.push_back(CreateThread(nullptr, 0, routine, param, 0, nullptr));
            };
            if (c.setterStartedFirst) start(SetsTheEventAt100, &set);
            if (c.firstMs != kMainWaits) start(WaitsOnceForTheEvent, &first);
            if (c.secondMs) start(WaitsOnceForTheEvent, &second);
            if (!c.setterStartedFirst) start(SetsTheEventAt100, &set);
            for (HANDLE t : threads) ASSERT_NE(t, nullptr);
            if (c.firstMs == kMainWaits) first.answer = Answered(WaitForSingleObject(set.event, 100), set.start);
            const DWORD count = static_cast<DWORD>(threads.size());
            const auto ended = [&] {
                return WaitForMultipleObjects(count, threads.data(), TRUE, 0) == WAIT_OBJECT_0;
            };
            for (int frame = 0; frame < 20 && !ended(); ++frame) Sleep(16);
            ASSERT_TRUE(ended());
            EXPECT_EQ(first.answer, c.first);
            EXPECT_EQ(second.answer, c.second);
            EXPECT_EQ(WaitForSingleObject(set.event, 0), c.leftSet ? WAIT_OBJECT_0 : WAIT_TIMEOUT) << "left set";
            for (HANDLE t : threads) CloseHandle(t);
            CloseHandle(set.event);
        });
    }
}

// ---- An auto-reset event set once, with several threads waiting -------------------

// How a contender for the job waits for it, and when the other event of its
// waits for two is set.
enum class Contends { OnTheJob, OnTheOtherOrTheJob, OnTheOtherAndTheJob };
enum class OtherSet { Never, FromTheStart, JustBeforeEachJob };

struct Contest {
    HANDLE job = nullptr;    // auto-reset
    HANDLE other = nullptr;  // auto-reset
    DWORD start = 0;
};

struct Contender {
    Contest* contest = nullptr;
    DWORD sleepsFirstMs = 0;
    Contends how = Contends::OnTheJob;
    std::string waits;  // what each wait answered, and when; read once the thread has ended
};

// Waits for the job twice, for 100 ms each time.
DWORD WaitsForTheJobTwice(LPVOID param) {
    auto* c = static_cast<Contender*>(param);
    if (c->sleepsFirstMs) Sleep(c->sleepsFirstMs);
    const HANDLE otherAndJob[2] = {c->contest->other, c->contest->job};
    for (int i = 0; i < 2; ++i) {
        DWORD answer = 0;
        if (c->how == Contends::OnTheJob) answer = WaitForSingleObject(c->contest->job, 100);
        if (c->how == Contends::OnTheOtherOrTheJob) answer = WaitForMultipleObjects(2, otherAndJob, FALSE, 100);
        if (c->how == Contends::OnTheOtherAndTheJob) answer = WaitForMultipleObjects(2, otherAndJob, TRUE, 100);
        c->waits += (i ? ", " : "") + Answered(answer, c->contest->start);
    }
    return 0;
}

// Two threads wait for one auto-reset event, set at 20 and at 40 ms: each
// time, of the waits it alone would end (not one another event ended first,
// nor one for all of two whose other is not set), the one that began at the
// earliest virtual millisecond takes it, then the one of the thread started
// first, in every run, however slowly the threads ran (rounds of fresh
// threads, so that a choice left to real time shows).  A wait for all of two
// takes both.
TEST(HeadlessClockThreaded, AnEventSetOnceGoesToTheEarliestWaiterItWakes) {
    const struct {
        const char* name;
        DWORD firstSleepsMs;
        Contends firstHow;
        OtherSet other;
        const char* first;
        const char* second;
    } cases[] = {
        {"both from the start: the first started, then the one waiting longer", 0, Contends::OnTheJob, OtherSet::Never,
         "object 0 at 20, timeout at 120", "object 0 at 40, timeout at 140"},
        {"the first started waits 10 ms later", 10, Contends::OnTheJob, OtherSet::Never,
         "object 0 at 40, timeout at 140", "object 0 at 20, timeout at 120"},
        {"the first waits for either of two", 0, Contends::OnTheOtherOrTheJob, OtherSet::Never,
         "object 1 at 20, timeout at 120", "object 0 at 40, timeout at 140"},
        {"the first waits for either of two, woken by the other first", 0, Contends::OnTheOtherOrTheJob,
         OtherSet::JustBeforeEachJob, "object 0 at 20, object 0 at 40", "object 0 at 20, object 0 at 40"},
        {"the first waits for both of two", 0, Contends::OnTheOtherAndTheJob, OtherSet::Never,
         "timeout at 100, timeout at 200", "object 0 at 20, object 0 at 40"},
        {"the first waits for both of two, the other set from the start", 0, Contends::OnTheOtherAndTheJob,
         OtherSet::FromTheStart, "object 0 at 20, timeout at 120", "object 0 at 40, timeout at 140"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InRounds(12, 3, [&c] {
            Contest contest{CreateEventA(nullptr, FALSE, FALSE, nullptr),
                            CreateEventA(nullptr, FALSE, c.other == OtherSet::FromTheStart, nullptr), timeGetTime()};
            Contender first{&contest, c.firstSleepsMs, c.firstHow, {}};
            Contender second{&contest, 0, Contends::OnTheJob, {}};
            HANDLE threads[2] = {CreateThread(nullptr, 0, WaitsForTheJobTwice, &first, 0, nullptr),
                                 CreateThread(nullptr, 0, WaitsForTheJobTwice, &second, 0, nullptr)};
            ASSERT_NE(threads[0], nullptr);
            ASSERT_NE(threads[1], nullptr);
            for (int i = 0; i < 2; ++i) {
                Sleep(20);
                if (c.other == OtherSet::JustBeforeEachJob) SetEvent(contest.other);
                SetEvent(contest.job);
            }
            EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 1000), WAIT_OBJECT_0);
            EXPECT_EQ(first.waits, c.first);
            EXPECT_EQ(second.waits, c.second);
            EXPECT_EQ(WaitForSingleObject(contest.other, 0), WAIT_TIMEOUT) << "the other was taken, if set";
            for (HANDLE h : {threads[0], threads[1], contest.job, contest.other}) CloseHandle(h);
        });
    }
}

// ---- An auto-reset event set more often than threads wait for it -------------------

struct Taker {
    HANDLE event = nullptr;  // auto-reset
    DWORD start = 0;
    DWORD sleepsAfterMs = 0;
    bool worksForReal = false;
    std::string took;  // when it took the event; read once the thread has ended
};

// Takes the event until a wait of 100 ms for it times out, sleeping a while
// on the clock after each take, or working 10 ms for real, if asked.
DWORD TakesTheEventUntilAWaitTimesOut(LPVOID param) {
    auto* t = static_cast<Taker*>(param);
    while (WaitForSingleObject(t->event, 100) == WAIT_OBJECT_0) {
        t->took += (t->took.empty() ? "" : " ") + std::to_string(timeGetTime() - t->start);
        if (t->sleepsAfterMs) Sleep(t->sleepsAfterMs);
        if (t->worksForReal) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

struct SetsAt20 {
    HANDLE event = nullptr;
    int sets = 0;
    bool lastAfterAWhile = false;  // the last set 5 real milliseconds after the others
};

void SetTimes(const SetsAt20& s) {
    for (int i = 0; i < s.sets; ++i) {
        if (s.lastAfterAWhile && i == s.sets - 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SetEvent(s.event);
    }
}

DWORD SetsTheEventAt20(LPVOID param) {
    auto* s = static_cast<SetsAt20*>(param);
    Sleep(20);
    SetTimes(*s);
    return 0;
}

// Two threads take an auto-reset event set three times in one millisecond:
// each set goes at once to a wait that was waiting when the threads last
// settled; one that finds none leaves the event set (once, however often it
// is set), and it goes, as the threads settle, to the first of the waits
// that then want it by the rule of the waits it was set beside (begun at
// the earliest millisecond, then the thread started first), never to
// whichever thread came back to wait first for real, though it came back
// before the set.
TEST(HeadlessClockThreaded, AnEventSetMoreOftenThanThreadsWaitGoesByTheRuleToTheNextWaiter) {
    const struct {
        const char* name;
        bool setByAWorker;
        int sets;
        bool lastWhileTheFirstWorks;
        DWORD firstSleepsAfterMs;
        const char* first;
        const char* second;
    } cases[] = {
        {"set three times by the main thread", false, 3, false, 0, "20 20", "20"},
        {"set three times by a worker", true, 3, false, 0, "20 20", "20"},
        {"set three times by a worker, the last while the first started works", true, 3, true, 0, "20 20", "20"},
        {"set four times", false, 4, false, 0, "20 20", "20"},
        {"the first started sleeps 5 ms after each take", true, 3, false, 5, "20", "20 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InRounds(20, 3, [&c] {
            const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
            const DWORD start = timeGetTime();
            Taker first{event, start, c.firstSleepsAfterMs, c.lastWhileTheFirstWorks, {}};
            Taker second{event, start, 0, false, {}};
            SetsAt20 setter{event, c.sets, c.lastWhileTheFirstWorks};
            std::vector<HANDLE> threads;
            for (Taker* t : {&first, &second})
                threads.push_back(CreateThread(nullptr, 0, TakesTheEventUntilAWaitTimesOut, t, 0, nullptr));
            if (c.setByAWorker) threads.push_back(CreateThread(nullptr, 0, SetsTheEventAt20, &setter, 0, nullptr));
            for (HANDLE t : threads) ASSERT_NE(t, nullptr);
            if (!c.setByAWorker) {
                Sleep(20);
                SetTimes(setter);
            }
            const DWORD count = static_cast<DWORD>(threads.size());
            EXPECT_EQ(WaitForMultipleObjects(count, threads.data(), TRUE, 1000), WAIT_OBJECT_0);
            EXPECT_EQ(first.took, c.first);
            EXPECT_EQ(second.took, c.second);
            EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "every set taken";
            for (HANDLE t : threads) CloseHandle(t);
            CloseHandle(event);
        });
    }
}

// ---- Threads that never wait -------------------------------------------------------

struct NeverWaits {
    HANDLE stop = nullptr;
    std::atomic<bool> stopping{false};
    std::mutex held;
};

DWORD SpinsWithSleepZero(LPVOID param) {
    auto* w = static_cast<NeverWaits*>(param);
    while (!w->stopping.load()) Sleep(0);
    return 0;
}
DWORD SpinsWithSleep(LPVOID param) {
    auto* w = static_cast<NeverWaits*>(param);
    while (!w->stopping.load()) Sleep(1);
    return 0;
}
DWORD PollsWithZeroTimeout(LPVOID param) {
    auto* w = static_cast<NeverWaits*>(param);
    while (WaitForSingleObject(w->stop, 0) == WAIT_TIMEOUT) {
    }
    return 0;
}
DWORD StartsAThreadThatSpinsWithSleep(LPVOID param) {
    HANDLE thread = CreateThread(nullptr, 0, SpinsWithSleep, param, 0, nullptr);
    if (!thread) return 1;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return 0;
}
DWORD LocksTheMainThreadsMutex(LPVOID param) {
    auto* w = static_cast<NeverWaits*>(param);
    const std::lock_guard lock(w->held);
    return 0;
}

// One such thread holds the clock once, for the bound, and is named: four
// sleeps beside it take one bound of real time, not four (nor eight).  A
// thread that spins on a flag with a sleep of a millisecond waits where it
// sleeps: it never holds the clock, nor does one that starts it and waits
// for it (starting a thread waits for the threads only on the main thread).
TEST(HeadlessClockThreaded, AThreadThatNeverWaitsHoldsTheClockOnceForTheBound) {
    const struct {
        const char* name;
        LPTHREAD_START_ROUTINE routine;
        bool holds;
    } cases[] = {
        {"spins on a flag with Sleep(0)", SpinsWithSleepZero, true},
        {"polls with a zero timeout", PollsWithZeroTimeout, true},
        {"blocked on a mutex the main thread holds", LocksTheMainThreadsMutex, true},
        {"spins on a flag with Sleep(1)", SpinsWithSleep, false},
        {"starts a thread that spins with Sleep(1)", StartsAThreadThatSpinsWithSleep, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            platform::headless::SetThreadRunBound(kRunBoundMs);
            NeverWaits worker;
            worker.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            std::unique_lock held(worker.held);
            StandardErrorRecord said;
            const auto start = std::chrono::steady_clock::now();
            const DWORD clock = timeGetTime();
            DWORD id = 0;
            HANDLE thread = CreateThread(nullptr, 0, c.routine, &worker, 0, &id);
            ASSERT_NE(thread, nullptr);
            for (int i = 0; i < 4; ++i) Sleep(16);
            const long long took = RealMsSince(start);
            EXPECT_EQ(timeGetTime() - clock, 64u);
            held.unlock();
            worker.stopping = true;
            SetEvent(worker.stop);
            const std::vector<std::string> lines = said.Stop();
            if (c.holds) {
                EXPECT_GE(took, static_cast<long long>(kRunBoundMs));
                EXPECT_LT(took, 2 * static_cast<long long>(kRunBoundMs)) << "one bound";
                ASSERT_EQ(lines.size(), 1u) << "said once";
                EXPECT_NE(lines[0].find("thread " + std::to_string(id) + " "), std::string::npos) << lines[0];
            } else {
                EXPECT_LT(took, static_cast<long long>(kRunBoundMs)) << "never held";
                EXPECT_TRUE(lines.empty()) << lines.front();
            }
            EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
            CloseHandle(thread);
            CloseHandle(worker.stop);
        });
    }
}

struct HeldWorker {
    std::atomic<bool> done{false};
};

// Makes a call a test holds, then works a while for real.
DWORD MakesAHeldCall(LPVOID param) {
    auto* w = static_cast<HeldWorker*>(param);
    platform::faults::Take("HeadlessClock::HeldCall");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    w->done = true;
    return 0;
}

// A thread a test holds inside a call counts as waiting: sleeps beside it
// neither wait for it nor give it up.  Let go, it is waited for again: the
// next sleep returns with its work done.
TEST(HeadlessClockThreaded, AThreadHeldInACallCountsAsWaitingUntilLetGo) {
    hmtest::RunInChild([] {
        platform::headless::SetThreadRunBound(kRunBoundMs);
        platform::faults::Hold("HeadlessClock::HeldCall");
        HeldWorker worker;
        StandardErrorRecord said;
        HANDLE thread = CreateThread(nullptr, 0, MakesAHeldCall, &worker, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(platform::faults::Waiting("HeadlessClock::HeldCall"), 1) << "held once its start had settled";
        for (int i = 0; i < 4; ++i) Sleep(16);
        platform::faults::Release("HeadlessClock::HeldCall");
        Sleep(1);
        EXPECT_TRUE(worker.done.load()) << "let go, it was waited for";
        const std::vector<std::string> lines = said.Stop();
        EXPECT_TRUE(lines.empty()) << lines.front();
        EXPECT_EQ(WaitForSingleObject(thread, 1000), WAIT_OBJECT_0);
        CloseHandle(thread);
    });
}

struct StallsThenWaits {
    std::atomic<bool> go{false};
    HANDLE never = nullptr;
    std::vector<DWORD> woke;  // read once the thread has ended
};

// Runs without waiting until it is let go, then waits 20 ms six times,
// working a few real milliseconds after each.
DWORD StallsThenWaitsSixTimes(LPVOID param) {
    auto* w = static_cast<StallsThenWaits*>(param);
    while (!w->go.load()) std::this_thread::yield();
    for (int i = 0; i < 6; ++i) {
        WaitForSingleObject(w->never, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        w->woke.push_back(timeGetTime());
    }
    return 0;
}

// A thread given up is waited for again once it waits again: the clock
// stops at each of its deadlines from then on, though it had held it once.
// (Where its first wait begins is up to real time: it ran on real time.)
TEST(HeadlessClockThreaded, AThreadGivenUpIsWaitedForAgainOnceItWaits) {
    hmtest::RunInChild([] {
        platform::headless::SetThreadRunBound(kRunBoundMs);
        StallsThenWaits worker;
        worker.never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        StandardErrorRecord said;
        HANDLE thread = CreateThread(nullptr, 0, StallsThenWaitsSixTimes, &worker, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        Sleep(16);
        worker.go = true;
        // Bounded by real time: until its first wait the thread is still
        // given up, and frames pass without it.
        const auto released = std::chrono::steady_clock::now();
        while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT && RealMsSince(released) < 10000) Sleep(16);
        const std::vector<std::string> lines = said.Stop();
        ASSERT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "the thread ended";
        EXPECT_EQ(lines.size(), 1u) << "given up once";
        ASSERT_EQ(worker.woke.size(), 6u);
        for (std::size_t i = 1; i < worker.woke.size(); ++i)
            EXPECT_EQ(worker.woke[i] - worker.woke[i - 1], 20u) << "wait " << i;
        CloseHandle(thread);
        CloseHandle(worker.never);
    });
}

// A thread stopped inside its wait, once the wait's end is decided: a signal
// whose handler holds it until let go (as a thread the system never runs
// again, or one stopped in a debugger).
std::atomic<bool> g_stalled{false};
std::atomic<bool> g_stallLetGo{false};

void StallsUntilLetGo(int) {
    g_stalled = true;
    const timespec step{0, 1000000};
    while (!g_stallLetGo.load()) nanosleep(&step, nullptr);
}

struct StalledInItsWait {
    HANDLE never = nullptr;
    std::atomic<pthread_t> self{};
};

DWORD WaitsTwentyOnTheClock(LPVOID param) {
    auto* w = static_cast<StalledInItsWait*>(param);
    w->self = pthread_self();
    WaitForSingleObject(w->never, 20);
    return 0;
}

// A thread given up counts no more however it stands: one given up inside a
// wait that its deadline has ended is not waited for at that deadline again,
// and the main thread's sleep ends on the clock while the thread is still
// stopped (else the clock would stand at the deadline until it ran).
TEST(HeadlessClockThreaded, AThreadGivenUpInsideAWaitItsDeadlineEndedHoldsTheClockNoMore) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer runs a signal's handler at a point of its own choosing,
    // at times with the kernel's lock held: the stopped thread would then
    // stop the clock itself, which is no case of the game's.
    GTEST_SKIP() << "a thread is stopped by a signal, which ThreadSanitizer delivers late";
#endif
    hmtest::RunInChild([] {
        platform::headless::SetThreadRunBound(kRunBoundMs);
        struct sigaction stall {};
        stall.sa_handler = StallsUntilLetGo;
        sigemptyset(&stall.sa_mask);
        ASSERT_EQ(sigaction(SIGUSR1, &stall, nullptr), 0);
        StalledInItsWait worker;
        worker.never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE thread = CreateThread(nullptr, 0, WaitsTwentyOnTheClock, &worker, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        // Its start has settled: it waits.  Stopped there, it is let go after
        // a few seconds whatever happens, so that a clock that waits for it
        // still ends the test.
        ASSERT_EQ(pthread_kill(worker.self.load(), SIGUSR1), 0);
        const auto sent = std::chrono::steady_clock::now();
        while (!g_stalled.load() && RealMsSince(sent) < 5000) std::this_thread::yield();
        ASSERT_TRUE(g_stalled.load());
        std::thread guard([] {
            const auto from = std::chrono::steady_clock::now();
            while (!g_stallLetGo.load() && RealMsSince(from) < 5000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            g_stallLetGo = true;
        });
        StandardErrorRecord said;
        const DWORD clock = timeGetTime();
        Sleep(50);
        const bool stillStopped = !g_stallLetGo.load();
        g_stallLetGo = true;
        guard.join();
        const std::vector<std::string> lines = said.Stop();
        EXPECT_TRUE(stillStopped) << "the sleep waited for a thread given up";
        EXPECT_EQ(timeGetTime() - clock, 50u);
        EXPECT_EQ(lines.size(), 1u) << "given up once";
        EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
        CloseHandle(thread);
        CloseHandle(worker.never);
    });
}

// What a thread given up does once let go, after working a while for real
// (so that the main thread's wait has begun): it waits on the clock itself,
// or brings in another thread that does.
enum class GivenUpThen { WaitsAndEnds, StartsAThread, WakesAThread, StartsAndWakesAThread };

struct GivenUp {
    GivenUpThen then = GivenUpThen::WaitsAndEnds;
    std::atomic<bool> go{false};
    std::atomic<bool> stopping{false};
    HANDLE never = nullptr;
    HANDLE wake = nullptr;     // auto-reset
    HANDLE done = nullptr;     // set once a wait of 20 ms on the clock has ended
    HANDLE started = nullptr;  // the thread it started; read once it has ended
    int wokenWorksMs = 0;      // what the thread woken works for real before its wait
};

// Waits for the wake unless it need not, works a while for real if asked,
// then waits 20 ms on the clock; sets `done` and ends.
DWORD WaitsOnTheClockAndSetsDone(LPVOID param) {
    auto* g = static_cast<GivenUp*>(param);
    if (g->then != GivenUpThen::StartsAThread && WaitForSingleObject(g->wake, INFINITE) != WAIT_OBJECT_0) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(g->wokenWorksMs));
    WaitForSingleObject(g->never, 20);
    SetEvent(g->done);
    return 0;
}

// Runs without waiting until let go; then, unless it waits itself, runs on
// without waiting until stopped.  The thread it starts and then wakes may
// wait for the wake from after the threads last settled, or find it set.
DWORD StallsUntilLetGo(LPVOID param) {
    auto* g = static_cast<GivenUp*>(param);
    while (!g->go.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (g->then == GivenUpThen::WaitsAndEnds) {
        WaitForSingleObject(g->never, 20);
        SetEvent(g->done);
        return 0;
    }
    if (g->then != GivenUpThen::WakesAThread)
        g->started = CreateThread(nullptr, 0, WaitsOnTheClockAndSetsDone, g, 0, nullptr);
    if (g->then == GivenUpThen::StartsAndWakesAThread) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (g->then != GivenUpThen::StartsAThread) SetEvent(g->wake);
    while (!g->stopping.load()) std::this_thread::yield();
    return 0;
}

// A thread given up that waits again is waited for as any other, and so is
// a thread it starts or wakes: a wait of the main thread beside them stops
// giving real time as soon as one runs or begins a wait on the clock, and
// the clock stops at that wait's deadline, so the main thread's wait ends at
// the first virtual millisecond that what it waits for has ended, not at its
// own timeout (nor never, for one without, while the thread given up runs
// on), nor after a step of the clock that passed while it ran.  The child's
// time limit catches a wait that never ends.
TEST(HeadlessClockThreaded, AMainThreadsWaitEndsAsAThreadGivenUpOrOneItBringsInWaitsAndEnds) {
    const struct {
        const char* name;
        GivenUpThen then;
        bool onTheThreadGivenUp;  // else on `done`
        DWORD ms;
        int wokenWorksMs = 0;  // longer than the main thread's wait, shorter than the bound
    } cases[] = {
        {"it waits; the main thread on it, for 3000 ms", GivenUpThen::WaitsAndEnds, true, 3000},
        {"it waits; the main thread on it, for ever", GivenUpThen::WaitsAndEnds, true, INFINITE},
        {"it waits; the main thread on the event it sets, for 3000 ms", GivenUpThen::WaitsAndEnds, false, 3000},
        {"it waits; the main thread on the event it sets, for ever", GivenUpThen::WaitsAndEnds, false, INFINITE},
        {"it starts a thread, for 3000 ms", GivenUpThen::StartsAThread, false, 3000},
        {"it starts a thread, for ever", GivenUpThen::StartsAThread, false, INFINITE},
        {"it wakes a thread, for 3000 ms", GivenUpThen::WakesAThread, false, 3000},
        {"it wakes a thread, for ever", GivenUpThen::WakesAThread, false, INFINITE},
        {"it wakes a thread that works for real, for 300 ms", GivenUpThen::WakesAThread, false, 300, 500},
        {"it starts a thread and wakes it, for 3000 ms", GivenUpThen::StartsAndWakesAThread, false, 3000},
        {"it starts a thread and wakes it, for ever", GivenUpThen::StartsAndWakesAThread, false, INFINITE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild(
            [&c] {
                platform::headless::SetThreadRunBound(c.wokenWorksMs ? 1000 : kRunBoundMs);
                GivenUp g;
                g.then = c.then;
                g.wokenWorksMs = c.wokenWorksMs;
                g.never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
                g.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
                g.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
                StandardErrorRecord said;
                HANDLE woken = nullptr;
                if (c.then == GivenUpThen::WakesAThread) {
                    woken = CreateThread(nullptr, 0, WaitsOnTheClockAndSetsDone, &g, 0, nullptr);
                    ASSERT_NE(woken, nullptr);
                }
                HANDLE stalls = CreateThread(nullptr, 0, StallsUntilLetGo, &g, 0, nullptr);  // given up as it starts
                ASSERT_NE(stalls, nullptr);
                const DWORD start = timeGetTime();
                g.go = true;
                EXPECT_EQ(WaitForSingleObject(c.onTheThreadGivenUp ? stalls : g.done, c.ms), WAIT_OBJECT_0);
                EXPECT_EQ(timeGetTime() - start, 20u) << "as the wait on the clock ended";
                g.stopping = true;
                ASSERT_EQ(WaitForSingleObject(stalls, 1000), WAIT_OBJECT_0);
                if (g.started) woken = g.started;
                ASSERT_EQ(woken == nullptr, c.then == GivenUpThen::WaitsAndEnds);
                if (woken) {
                    EXPECT_EQ(WaitForSingleObject(woken, 1000), WAIT_OBJECT_0);
                }
                EXPECT_EQ(said.Stop().size(), 1u) << "only the thread given up was given up, once";
                for (HANDLE h : {woken, stalls, g.never, g.wake, g.done})
                    if (h) CloseHandle(h);
            },
            20);
    }
}

struct Refiller {
    HANDLE half = nullptr;
    std::atomic<bool> stopping{false};
};

// Waits for the first notification, then never refills nor waits again.
DWORD RefillerThatStalls(LPVOID param) {
    auto* r = static_cast<Refiller*>(param);
    if (WaitForSingleObject(r->half, INFINITE) != WAIT_OBJECT_0) return 1;
    while (!r->stopping.load()) std::this_thread::yield();
    return 0;
}

// The mix waits for the refill a notification asked for by the same rule:
// a refill thread that stalls costs the run one bound, said, and the sound
// goes on.
TEST(HeadlessClockThreaded, ARefillThatNeverComesHoldsTheMixOnceAndIsSaid) {
    hmtest::RunInChild([] {
        platform::headless::SetThreadRunBound(kRunBoundMs);
        platform::headless::SetAudioLockstep(true);
        IDirectSound8* device = nullptr;
        ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 22050, 1, 8, 0};
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLPOSITIONNOTIFY, 4410, 0, &format, {}};  // 200 ms
        IDirectSoundBuffer* buffer = nullptr;
        ASSERT_EQ(device->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        Refiller refiller;
        refiller.half = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        void* notify = nullptr;
        ASSERT_EQ(buffer->QueryInterface(IID_IDirectSoundNotify8, &notify), S_OK);
        const DSBPOSITIONNOTIFY half{2205, refiller.half};
        ASSERT_EQ(static_cast<IDirectSoundNotify8*>(notify)->SetNotificationPositions(1, &half), DS_OK);
        static_cast<IDirectSoundNotify8*>(notify)->Release();
        HANDLE thread = CreateThread(nullptr, 0, RefillerThatStalls, &refiller, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        StandardErrorRecord said;
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t mixed = platform::headless::MixedFrameCount();
        for (int frame = 0; frame < 60; ++frame) Sleep(16);  // about five notifications
        const long long took = RealMsSince(start);
        refiller.stopping = true;
        const std::vector<std::string> lines = said.Stop();
        EXPECT_GE(took, static_cast<long long>(kRunBoundMs));
        EXPECT_LT(took, 2 * static_cast<long long>(kRunBoundMs)) << "one bound";
        ASSERT_EQ(lines.size(), 2u) << "the thread, then the mix";
        EXPECT_NE(lines[0].find("thread "), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("the mix waited"), std::string::npos) << lines[1];
        EXPECT_EQ(platform::headless::MixedFrameCount() - mixed, 960u * 44100 / 1000) << "the sound went on";
        buffer->Stop();
        buffer->Release();
        device->Release();
        EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
        CloseHandle(thread);
    });
}

// ---- Whole runs, with the threads slowed down at random --------------------------

std::uint64_t Fnv(std::uint64_t hash, const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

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
