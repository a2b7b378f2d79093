#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/headless.h"
#include "platform/core/win32.h"
#include "tests/support/harness.h"

namespace {

DWORD WaitForever(LPVOID event) {
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 0;
}

// The game never ends its music threads: the process must still end while
// one of them waits on an event.
TEST(KernelAtExit, AWaitingThreadDoesNotHoldUpTheEnd) {
    hmtest::RunInChild(
        [] {
            HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
            HANDLE thread = CreateThread(nullptr, 0, WaitForever, event, 0, nullptr);
            ASSERT_NE(thread, nullptr);
            Sleep(1);
            EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
            std::exit(0);  // the normal end of the process, with its exit handlers
        },
        20);
}

TEST(KernelEvents, AutoResetAndManualResetEvents) {
    HANDLE autoReset = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
    SetEvent(autoReset);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT) << "the wait reset it";
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0) << "a manual-reset event stays set";
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(autoReset);
    CloseHandle(manual);
}

TEST(KernelEvents, TheLowestSignalledIndexWinsAndOnlyItIsReset) {
    HANDLE events[3];
    for (HANDLE& e : events) e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    SetEvent(events[2]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2) << "index 2 stayed set";
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 10), WAIT_TIMEOUT);
    for (HANDLE e : events) CloseHandle(e);
}

// A wait takes up to 64 objects, the last of them as any other; no more, and
// not none.
TEST(KernelEvents, AWaitTakesUpTo64Objects) {
    std::vector<HANDLE> events(MAXIMUM_WAIT_OBJECTS + 1);
    for (HANDLE& e : events) e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    SetEvent(events[MAXIMUM_WAIT_OBJECTS - 1]);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, events.data(), FALSE, 0),
              WAIT_OBJECT_0 + MAXIMUM_WAIT_OBJECTS - 1);
    SetEvent(events[0]);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, events.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, events.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0) << "a wait that failed took nothing";
    for (HANDLE e : events) CloseHandle(e);
}

// A wait for all of several auto-reset events takes none of them until every
// one is set, then resets them all.
TEST(KernelEvents, AWaitForAllTakesEveryEventAtOnce) {
    HANDLE events[2];
    for (HANDLE& e : events) e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    SetEvent(events[0]);
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_OBJECT_0) << "the first stayed set";
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT) << "both were reset";
    for (HANDLE e : events) CloseHandle(e);
}

struct Relay {
    HANDLE go;
    HANDLE done;
};

DWORD RelayThread(LPVOID param) {
    auto* relay = static_cast<Relay*>(param);
    if (WaitForSingleObject(relay->go, 5000) != WAIT_OBJECT_0) return 1;
    SetEvent(relay->done);
    ExitThread(7);
}

TEST(KernelThreaded, AThreadWakesOnItsEventAndEndsWithItsCode) {
    Relay relay{CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    HANDLE thread = CreateThread(nullptr, 0, RelayThread, &relay, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE) << "it waits for its event";
    SetEvent(relay.go);
    const HANDLE both[2] = {relay.done, thread};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
    CloseHandle(relay.go);
    CloseHandle(relay.done);
}

struct Waiter {
    HANDLE event;
    DWORD waitFrom;  // virtual milliseconds it sleeps before it waits
    int id;
    std::atomic<int>* first;  // the id of the first one woken
};

DWORD WaitThenSayWho(LPVOID param) {
    auto* w = static_cast<Waiter*>(param);
    if (w->waitFrom) Sleep(w->waitFrom);
    WaitForSingleObject(w->event, INFINITE);
    int none = 0;
    w->first->compare_exchange_strong(none, w->id);
    return 0;
}

// An auto-reset event set once while two of the game's threads wait for it
// wakes the one that has waited longer, or of two that began at the same
// virtual millisecond the one started first: the same one in every run.  So
// too when it was set before both began to wait, in the same millisecond,
// and the threads' settling hands it out.
TEST(KernelThreaded, AnEventSetOnceWakesTheWaiterThatCameFirst) {
    const struct {
        DWORD waitFrom[2];
        bool setBefore;
        int woken;
    } cases[] = {{{0, 0}, false, 1}, {{5, 0}, false, 2}, {{0, 5}, false, 1}, {{10, 10}, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.waitFrom[0]) + " and " + std::to_string(c.waitFrom[1]) +
                     (c.setBefore ? ", set before" : ""));
        hmtest::RunInChild([&c] {
            std::atomic<int> first{0};
            HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
            Waiter waiters[2] = {{event, c.waitFrom[0], 1, &first}, {event, c.waitFrom[1], 2, &first}};
            HANDLE threads[2];
            for (int i = 0; i < 2; ++i) threads[i] = CreateThread(nullptr, 0, WaitThenSayWho, &waiters[i], 0, nullptr);
            if (c.setBefore) SetEvent(event);
            Sleep(10);  // both wait
            if (!c.setBefore) SetEvent(event);
            EXPECT_EQ(WaitForSingleObject(threads[c.woken - 1], 5000), WAIT_OBJECT_0);
            EXPECT_EQ(first.load(), c.woken);
            EXPECT_EQ(WaitForSingleObject(threads[2 - c.woken], 0), WAIT_TIMEOUT) << "the other still waits";
            SetEvent(event);
            EXPECT_EQ(WaitForSingleObject(threads[2 - c.woken], 5000), WAIT_OBJECT_0);
        });
    }
}

// ---- A manual-reset event set and reset at once ----------------------------------

// The event set and reset at once at 20 ms, beside what some waits wait for
// with it.
struct Pulse {
    HANDLE event = nullptr;      // manual-reset
    HANDLE never = nullptr;      // auto-reset, never set
    HANDLE manualSet = nullptr;  // manual-reset, set from the start
    HANDLE autoSet = nullptr;    // auto-reset, set from the start
    DWORD start = 0;
};

void SetAndReset(const Pulse& p) {
    SetEvent(p.event);
    ResetEvent(p.event);
}

DWORD PulsesAt20(LPVOID param) {
    Sleep(20);
    SetAndReset(*static_cast<Pulse*>(param));
    return 0;
}

enum class PulseWait { kAlone, kOrANeverSet, kAndASetManual, kAndASetAuto };

struct PulseWaiter {
    PulseWait how = PulseWait::kAlone;
    DWORD sleepsFirstMs = 0;
    DWORD ms = 100;
    bool onTheMainThread = false;
};

struct PulseWaiting {
    const Pulse* pulse = nullptr;
    PulseWaiter waiter;
    std::string answer;  // what the wait answered, and when; read once the thread has ended
};

DWORD WaitsForThePulse(LPVOID param) {
    auto* w = static_cast<PulseWaiting*>(param);
    const Pulse& p = *w->pulse;
    if (w->waiter.sleepsFirstMs) Sleep(w->waiter.sleepsFirstMs);
    const HANDLE orNever[2] = {p.never, p.event};
    const HANDLE andManual[2] = {p.event, p.manualSet};
    const HANDLE andAuto[2] = {p.autoSet, p.event};
    DWORD answer = WAIT_FAILED;
    switch (w->waiter.how) {
    case PulseWait::kAlone:
        answer = WaitForSingleObject(p.event, w->waiter.ms);
        break;
    case PulseWait::kOrANeverSet:
        answer = WaitForMultipleObjects(2, orNever, FALSE, w->waiter.ms);
        break;
    case PulseWait::kAndASetManual:
        answer = WaitForMultipleObjects(2, andManual, TRUE, w->waiter.ms);
        break;
    case PulseWait::kAndASetAuto:
        answer = WaitForMultipleObjects(2, andAuto, TRUE, w->waiter.ms);
        break;
    }
    w->answer = (answer == WAIT_TIMEOUT ? std::string("timeout") : "object " + std::to_string(answer - WAIT_OBJECT_0)) +
                " at " + std::to_string(timeGetTime() - p.start);
    return 0;
}

// A manual-reset event set and reset at once ends every wait it would end
// as it is set, the main thread's too, though the waiters run only after the
// reset: each wait for it alone, or for either of it and another, or for
// all of it and others set; a wait for all of it and a set auto-reset event
// takes that event too, so of two such the one begun first (then the thread
// started first) takes it and the other waits on.  A wait whose deadline is
// the millisecond of the set is over and times out.  In rounds of fresh
// threads slowed down at random, whether the main thread or a worker sets
// it, so that nothing is left to real time.
TEST(KernelThreaded, AManualResetEventSetAndResetAtOnceEndsEveryWaitItWouldEnd) {
    using W = PulseWait;
    const struct {
        const char* name;
        std::vector<PulseWaiter> waiters;
        const char* answers;
        bool autoLeftSet;
    } cases[] = {
        {"three waits for it, one with another never set",
         {{W::kAlone, 0, 100, false}, {W::kOrANeverSet, 0, 100, false}, {W::kAlone, 5, 100, false}},
         "object 0 at 20, object 1 at 20, object 0 at 20", true},
        {"waits ending at the millisecond of the set, and one after it",
         {{W::kAlone, 0, 20, false}, {W::kOrANeverSet, 10, 10, false}, {W::kAlone, 10, 11, false}},
         "timeout at 20, timeout at 20, object 0 at 20", true},
        {"waits for all of it and others set",
         {{W::kAndASetManual, 0, 100, false}, {W::kAndASetAuto, 5, 100, false}, {W::kAndASetAuto, 0, 100, false}},
         "object 0 at 20, timeout at 105, object 0 at 20", false},
        {"the main thread waits for it, a worker too",
         {{W::kAlone, 0, 100, true}, {W::kOrANeverSet, 0, 100, false}}, "object 0 at 20, object 1 at 20", true},
        {"the main thread waits for all of it and another set",
         {{W::kAndASetManual, 0, 100, true}, {W::kAndASetAuto, 0, 100, false}}, "object 0 at 20, object 0 at 20",
         false},
    };
    for (const auto& c : cases)
        for (const bool byAWorker : {false, true}) {
            const bool mainWaits = c.waiters.front().onTheMainThread;
            if (mainWaits && !byAWorker) continue;
            SCOPED_TRACE(std::string(c.name) + (byAWorker ? ", set by a worker" : ", set by the main thread"));
            hmtest::RunInChild([&c, byAWorker, mainWaits] {
                platform::headless::SetThreadPauses(3, 77);
                for (int round = 0; round < 12 && !testing::Test::HasFailure(); ++round) {
                    SCOPED_TRACE(round);
                    Pulse p{CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr),
                            CreateEventA(nullptr, TRUE, TRUE, nullptr), CreateEventA(nullptr, FALSE, TRUE, nullptr),
                            timeGetTime()};
                    std::vector<PulseWaiting> waits;
                    for (const PulseWaiter& w : c.waiters) waits.push_back({&p, w, {}});
                    std::vector<HANDLE> threads;
                    for (PulseWaiting& w : waits)
                        if (!w.waiter.onTheMainThread)
                            threads.push_back(CreateThread(nullptr, 0, WaitsForThePulse, &w, 0, nullptr));
                    if (byAWorker) threads.push_back(CreateThread(nullptr, 0, PulsesAt20, &p, 0, nullptr));
                    for (HANDLE t : threads) ASSERT_NE(t, nullptr);
                    if (mainWaits) {
                        WaitsForThePulse(&waits.front());
                    } else if (!byAWorker) {
                        Sleep(20);
                        SetAndReset(p);
                    }
                    const DWORD count = static_cast<DWORD>(threads.size());
                    EXPECT_EQ(WaitForMultipleObjects(count, threads.data(), TRUE, 1000), WAIT_OBJECT_0);
                    std::string answers;
                    for (const PulseWaiting& w : waits) answers += (answers.empty() ? "" : ", ") + w.answer;
                    EXPECT_EQ(answers, c.answers);
                    EXPECT_EQ(WaitForSingleObject(p.event, 0), WAIT_TIMEOUT) << "reset";
                    EXPECT_EQ(WaitForSingleObject(p.autoSet, 0), c.autoLeftSet ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
                    for (HANDLE t : threads) CloseHandle(t);
                    for (HANDLE h : {p.event, p.never, p.manualSet, p.autoSet}) CloseHandle(h);
                }
            });
        }
}

// ---- A wait begun in the millisecond of a set ------------------------------------

// A manual-reset event set (and reset, or not) by one thread as another
// begins to wait for it in the same millisecond, both running since the
// threads last settled.
struct SameMillisecond {
    HANDLE event = nullptr;  // manual-reset
    HANDLE go = nullptr;     // auto-reset: the main thread wakes the worker with it
    bool reset = true;
    bool worksBetween = false;  // works a real millisecond between the set and the reset
    DWORD start = 0;
    std::string answer;  // the wait's answer and when; read once the threads have ended
};

void Pulse(SameMillisecond& m) {
    SetEvent(m.event);
    if (m.worksBetween) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m.reset) ResetEvent(m.event);
}

std::string WaitForTheEvent(SameMillisecond& m) {
    const DWORD answer = WaitForSingleObject(m.event, 30);
    return (answer == WAIT_TIMEOUT ? std::string("timeout") : "object " + std::to_string(answer - WAIT_OBJECT_0)) +
           " at " + std::to_string(timeGetTime() - m.start);
}

DWORD WaitsFrom20(LPVOID param) {
    auto* m = static_cast<SameMillisecond*>(param);
    Sleep(20);
    m->answer = WaitForTheEvent(*m);
    return 0;
}

DWORD PulsesFrom20(LPVOID param) {
    Sleep(20);
    Pulse(*static_cast<SameMillisecond*>(param));
    return 0;
}

DWORD WaitsOnceWoken(LPVOID param) {
    auto* m = static_cast<SameMillisecond*>(param);
    if (WaitForSingleObject(m->go, INFINITE) != WAIT_OBJECT_0) return 1;
    m->answer = WaitForTheEvent(*m);
    return 0;
}

DWORD PulsesOnceWoken(LPVOID param) {
    auto* m = static_cast<SameMillisecond*>(param);
    if (WaitForSingleObject(m->go, INFINITE) != WAIT_OBJECT_0) return 1;
    Pulse(*m);
    return 0;
}

// One of the game's threads kept busy on the clock (a millisecond's sleep
// after a little work, as a refill loop does) until told to stop.
DWORD TicksUntilStopped(LPVOID param) {
    auto* stop = static_cast<std::atomic<bool>*>(param);
    for (int i = 0; i < 100000 && !stop->load(); ++i) {
        volatile unsigned sum = 0;
        for (unsigned k = 0; k < 20000; ++k) sum = sum + k;
        Sleep(1);
    }
    return 0;
}

// A wait a worker begins beside the thread that sets the event, since the
// threads last settled, takes no set itself: whether it began before the
// set is real time's choice.  The threads' settling decides it by the event
// as it then stands: set, it ends the wait in that millisecond; set and
// reset, it leaves the wait waiting.  So too the main thread's wait begun as
// a worker sets and resets it, until the threads have settled.  In rounds
// quiet and beside busy threads (the machine's cores kept busy, a ticking
// thread of the game's on the clock, every thread slowed down at random).
TEST(KernelThreaded, AWaitBegunAsAManualResetEventIsSetIsDecidedAsTheThreadsSettle) {
    enum class Who { kWorkers, kTheMainThreadWakesTheWaiter, kTheMainThreadWaits };
    const struct {
        const char* name;
        Who who;
        bool reset;
        bool worksBetween;
        const char* answer;
    } cases[] = {
        {"two workers woken at 20, one sets and resets it", Who::kWorkers, true, false, "timeout at 50"},
        {"two workers woken at 20, one sets, works and resets it", Who::kWorkers, true, true, "timeout at 50"},
        {"two workers woken at 20, one sets it", Who::kWorkers, false, false, "object 0 at 20"},
        {"the main thread wakes the waiter, then sets and resets it", Who::kTheMainThreadWakesTheWaiter, true, false,
         "timeout at 50"},
        {"the main thread wakes the waiter, then sets, works and resets it", Who::kTheMainThreadWakesTheWaiter, true,
         true, "timeout at 50"},
        {"the main thread wakes the waiter, then sets it", Who::kTheMainThreadWakesTheWaiter, false, false,
         "object 0 at 20"},
        {"the main thread waits as the worker it woke sets and resets it", Who::kTheMainThreadWaits, true, false,
         "timeout at 50"},
        {"the main thread waits as the worker it woke sets it", Who::kTheMainThreadWaits, false, false,
         "object 0 at 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            for (const bool busy : {false, true}) {
                SCOPED_TRACE(busy ? "busy" : "quiet");
                std::atomic<bool> stop{false};
                std::vector<std::thread> cores;
                HANDLE ticker = nullptr;
                if (busy) {
                    for (int i = 0; i < 3; ++i)
                        cores.emplace_back([&stop] {
                            while (!stop.load()) {
                            }
                        });
                    ticker = CreateThread(nullptr, 0, TicksUntilStopped, &stop, 0, nullptr);
                    ASSERT_NE(ticker, nullptr);
                    platform::headless::SetThreadPauses(1, 85);
                }
                for (int round = 0; round < 12 && !testing::Test::HasFailure(); ++round) {
                    SCOPED_TRACE(round);
                    SameMillisecond m{CreateEventA(nullptr, TRUE, FALSE, nullptr),
                                      CreateEventA(nullptr, FALSE, FALSE, nullptr), c.reset, c.worksBetween,
                                      timeGetTime(), {}};
                    std::vector<HANDLE> threads;
                    switch (c.who) {
                    case Who::kWorkers:
                        threads = {CreateThread(nullptr, 0, WaitsFrom20, &m, 0, nullptr),
                                   CreateThread(nullptr, 0, PulsesFrom20, &m, 0, nullptr)};
                        break;
                    case Who::kTheMainThreadWakesTheWaiter:
                        threads = {CreateThread(nullptr, 0, WaitsOnceWoken, &m, 0, nullptr)};
                        Sleep(20);
                        SetEvent(m.go);
                        Pulse(m);
                        break;
                    case Who::kTheMainThreadWaits:
                        threads = {CreateThread(nullptr, 0, PulsesOnceWoken, &m, 0, nullptr)};
                        Sleep(20);
                        SetEvent(m.go);
                        m.answer = WaitForTheEvent(m);
                        break;
                    }
                    for (HANDLE t : threads) ASSERT_NE(t, nullptr);
                    const DWORD count = static_cast<DWORD>(threads.size());
                    EXPECT_EQ(WaitForMultipleObjects(count, threads.data(), TRUE, 1000), WAIT_OBJECT_0);
                    EXPECT_EQ(m.answer, c.answer);
                    for (HANDLE t : threads) CloseHandle(t);
                    CloseHandle(m.event);
                    CloseHandle(m.go);
                }
                stop.store(true);
                for (std::thread& t : cores) t.join();
                if (ticker) {
                    EXPECT_EQ(WaitForSingleObject(ticker, 1000), WAIT_OBJECT_0);
                    CloseHandle(ticker);
                }
                platform::headless::SetThreadPauses(0, 0);
            }
        });
    }
}

DWORD SleepsThenReadsTheClock(LPVOID param) {
    auto* at = static_cast<std::atomic<DWORD>*>(param);
    Sleep(30);
    at->store(timeGetTime());
    Sleep(45);
    at->store(at->load() * 1000 + timeGetTime());
    return 0;
}

// A sleep of one of the game's threads ends when the virtual clock reaches
// its end, to the millisecond, however long the main thread sleeps past it.
TEST(KernelThreaded, AThreadsSleepEndsAtItsMillisecond) {
    hmtest::RunInChild([] {
        std::atomic<DWORD> at{0};
        HANDLE thread = CreateThread(nullptr, 0, SleepsThenReadsTheClock, &at, 0, nullptr);
        Sleep(200);
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
        EXPECT_EQ(at.load(), 30u * 1000 + 75) << "woken at 30 and at 75";
    });
}

DWORD EndsAtOnce(LPVOID) { return 0; }

// The real host forgets a thread once it has ended, so that a long run
// (about 35 threads a programme) does not pile them up.
TEST(KernelThreaded, TheRealHostForgetsEndedThreads) {
    hmtest::RunInChild([] {
        platform::SelectBackend(platform::BackendKind::Sdl);
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        HANDLE waiting = CreateThread(nullptr, 0, WaitForever, event, 0, nullptr);
        ASSERT_NE(waiting, nullptr);
        for (int i = 0; i < 35; ++i) {
            HANDLE thread = CreateThread(nullptr, 0, EndsAtOnce, nullptr, 0, nullptr);
            ASSERT_NE(thread, nullptr);
            EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
            CloseHandle(thread);
        }
        EXPECT_EQ(platform::headless::RunningThreadCount(), 1u) << "only the one still waiting";
        SetEvent(event);
        EXPECT_EQ(WaitForSingleObject(waiting, 5000), WAIT_OBJECT_0);
        EXPECT_EQ(platform::headless::RunningThreadCount(), 0u);
        CloseHandle(waiting);
        CloseHandle(event);
        platform::SelectBackend(platform::BackendKind::Headless);
    });
}

DWORD WaitsAWhile(LPVOID event) {
    WaitForSingleObject(static_cast<HANDLE>(event), 100);
    return 0;
}

// A forked test child has only the thread that forked: it waits for none of
// its parent's threads, so a sleep past the deadline of a parent's thread's
// wait does not hold the clock for a thread that is not there to wake, and
// a wait on a parent's thread's handle ends at once.
TEST(KernelThreaded, AForkedChildStartsWithNoneOfItsParentsThreads) {
    constexpr DWORD kBoundMs = 2000;
    platform::headless::SetThreadRunBound(kBoundMs);
    hmtest::AtTestEnd([] { platform::headless::SetThreadRunBound(30000); });
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE waiting = CreateThread(nullptr, 0, WaitsAWhile, event, 0, nullptr);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(platform::headless::RunningThreadCount(), 1u);
    hmtest::RunInChild([waiting] {
        EXPECT_EQ(platform::headless::RunningThreadCount(), 0u);
        const auto start = std::chrono::steady_clock::now();
        Sleep(200);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kBoundMs / 2));
        EXPECT_EQ(WaitForSingleObject(waiting, 0), WAIT_OBJECT_0) << "not there to end";
    });
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(waiting, 5000), WAIT_OBJECT_0);
    CloseHandle(waiting);
    CloseHandle(event);
}

// Left with its handle open by the program the test below runs.
HANDLE g_ended = nullptr;

// A thread ends on its own, as on Windows, whether or not its handle is ever
// closed: the program ends without a thread left to join (under
// ThreadSanitizer, which reports a thread leak at the end otherwise).  The
// test runs itself as a program of its own that ends so.
TEST(KernelThreaded, AThreadThatEndedIsNoLeakAtTheEnd) {
    if (std::getenv("HM_LEAVE_AN_ENDED_THREAD")) {
        g_ended = CreateThread(nullptr, 0, EndsAtOnce, nullptr, 0, nullptr);
        ASSERT_NE(g_ended, nullptr);
        ASSERT_EQ(WaitForSingleObject(g_ended, 5000), WAIT_OBJECT_0);
        return;
    }
    hmtest::RunInChild(
        [] {
            const char* options = std::getenv("TSAN_OPTIONS");
            const std::string leaks = std::string(options ? options : "") + ":report_thread_leaks=1";
            setenv("TSAN_OPTIONS", leaks.c_str(), 1);
            setenv("HM_LEAVE_AN_ENDED_THREAD", "1", 1);
            execl("/proc/self/exe", "kernel", "--gtest_filter=KernelThreaded.AThreadThatEndedIsNoLeakAtTheEnd",
                  static_cast<char*>(nullptr));
            ADD_FAILURE() << "the program did not start";
        },
        60);
}

}  // namespace
