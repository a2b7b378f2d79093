// Time, sleeping, threads and events.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/faults.h"
#include "platform/core/headless.h"
#include "platform/core/internal.h"
#include "platform/core/win32.h"
#include "platform/host/host.h"

DWORD timeGetTime() { return platform::host::Current().windows.Now(); }

UINT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
UINT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

void Sleep(DWORD ms) { platform::host::Current().windows.Sleep(ms); }

// ---- Kernel objects ----------------------------------------------------------
namespace {

// Each says what it is, so that a wait's checks, made again at every wake of
// every waiting thread and at every settling of the threads, ask no type
// information.
struct KernelObject {
    enum class Kind { kEvent, kThread };
    explicit KernelObject(Kind k) : kind(k) {}
    virtual ~KernelObject() = default;
    const Kind kind;
    // The handle and every wait inside which a thread is for it: the object
    // lives while any of them refers to it, so that a handle closed while
    // another thread waits leaves the waiter (and the clock's settling of
    // the threads, which reads what each waits for) an object to look at.
    // Guarded by g_kernelMutex.
    int refs = 1;
};

// Events and threads share one mutex and condition variable, so a wait on
// several objects sees every change.
// Never destroyed: threads the game leaves running (music refill) may still
// wait on them while the process ends, and destroying a condition variable
// with waiters blocks the exit.
std::mutex& g_kernelMutex = *new std::mutex;
std::condition_variable& g_kernelChanged = *new std::condition_variable;

struct Event : KernelObject {
    Event() : KernelObject(Kind::kEvent) {}
    bool manualReset = false;
    bool signalled = false;
};

// What the running thread reports into.  Shared by the handle and the
// thread, so a handle closed early never leaves the thread writing into
// freed memory.
struct ThreadState {
    LPTHREAD_START_ROUTINE start = nullptr;  // names the thread on standard error
    DWORD id = 0;
    bool finished = false;  // guarded by g_kernelMutex
    DWORD exitCode = STILL_ACTIVE;
    // While the thread is inside a wait, the objects it waits for (on its
    // own stack until the wait returns); guarded by g_kernelMutex.
    const std::vector<KernelObject*>* waitingFor = nullptr;
    bool waitAll = false;
    // A timed wait on a clock of virtual time ends when the clock reaches
    // its deadline; guarded by g_kernelMutex.
    bool timed = false;
    DWORD deadline = 0;
    // Inside a call a test holds (platform::faults::Hold); guarded by
    // g_kernelMutex.
    bool held = false;
    // Ran a whole bound without waiting: the clock waits for it no more
    // until it waits again; guarded by g_kernelMutex.
    bool givenUp = false;
    // The clock when its wait began, and what an event set while it waited
    // handed its wait (the index woken; -1: nothing), so that which waiter
    // takes an auto-reset event, and whether a manual-reset one set and reset
    // at once ends the wait, is the clock's rule, not real time's
    // (HandToTheFirstWaiter, ReleaseTheWaiters, HandOut); guarded by
    // g_kernelMutex.
    DWORD since = 0;
    long handed = -1;
    // g_settlings when its wait began: a wait begun since the threads last
    // settled is handed no event as it is set.  Guarded by g_kernelMutex.
    std::uint64_t settlingsBefore = 0;
};

// The threads started and not yet ended, for SettleThreads; guarded by
// g_kernelMutex.
std::vector<std::shared_ptr<ThreadState>>& g_started = *new std::vector<std::shared_ptr<ThreadState>>;
thread_local ThreadState* t_state = nullptr;
// How often the threads have settled (SettleThreads); guarded by
// g_kernelMutex.
std::uint64_t g_settlings = 0;

// A wait of a thread CreateThread did not start (the main thread's), and
// what a manual-reset event set while it waited handed it (the index woken;
// -1: nothing), so that a set and a reset at once still end it.  The main
// thread's wait on the headless clock is handed nothing until the threads
// have settled once since it began (`onTheClock`, g_settlings then in
// `settlingsBefore`): whether it began before a set of a worker's running
// beside it is real time's choice.  Listed in g_otherWaits while it lasts;
// guarded by g_kernelMutex.
struct OtherWait {
    const std::vector<KernelObject*>* objects = nullptr;
    bool waitAll = false;
    long handed = -1;
    bool onTheClock = false;
    std::uint64_t settlingsBefore = 0;
};
std::vector<OtherWait*>& g_otherWaits = *new std::vector<OtherWait*>;

// The thread itself runs detached, as a thread ends on its own whether its
// handle is closed or not: the handle only looks at its state.
struct Thread : KernelObject {
    Thread() : KernelObject(Kind::kThread) {}
    std::shared_ptr<ThreadState> state = std::make_shared<ThreadState>();
};

struct ThreadExit {
    DWORD code;
};

std::atomic<DWORD> g_nextThreadId{2};
thread_local DWORD t_threadId = 1;

Event* AsEvent(HANDLE handle) {
    auto* object = static_cast<KernelObject*>(handle);
    return object && object->kind == KernelObject::Kind::kEvent ? static_cast<Event*>(object) : nullptr;
}

Thread* AsThread(HANDLE handle) {
    auto* object = static_cast<KernelObject*>(handle);
    return object && object->kind == KernelObject::Kind::kThread ? static_cast<Thread*>(object) : nullptr;
}

// Is the object signalled?  Caller holds g_kernelMutex.
bool IsSignalled(KernelObject* object) {
    if (Event* e = AsEvent(object)) return e->signalled;
    if (Thread* t = AsThread(object)) return t->state->finished;
    return false;
}

void Consume(KernelObject* object) {
    if (Event* e = AsEvent(object))
        if (!e->manualReset) e->signalled = false;
}

// Would a wait for these objects return now?  Caller holds g_kernelMutex.
bool WouldWake(const std::vector<KernelObject*>& objects, bool waitAll) {
    if (waitAll) return std::all_of(objects.begin(), objects.end(), IsSignalled);
    return std::any_of(objects.begin(), objects.end(), IsSignalled);
}

// Takes what a wait for `objects` may take now: the index woken, or -1.
// Caller holds g_kernelMutex.
long TakeReady(const std::vector<KernelObject*>& objects, bool waitAll) {
    if (waitAll) {
        if (!WouldWake(objects, true)) return -1;
        for (auto* o : objects) Consume(o);
        return 0;
    }
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (IsSignalled(objects[i])) {
            Consume(objects[i]);
            return static_cast<long>(i);
        }
    return -1;
}

DWORD VirtualNow() { return platform::host::Current().windows.Now(); }

// Has the clock reached `deadline`?  Deadlines lie less than half the
// clock's range ahead.
bool Reached(DWORD deadline, DWORD now) { return static_cast<DWORD>(now - deadline) < 0x80000000u; }

// Is the thread inside a wait that nothing signalled, nor handed to it,
// would end?  Caller holds g_kernelMutex.
bool WaitsUnwoken(const ThreadState& s) {
    return s.waitingFor && s.handed < 0 && !WouldWake(*s.waitingFor, s.waitAll);
}

bool IsEvent(const KernelObject* object) { return object->kind == KernelObject::Kind::kEvent; }

// What would end a wait for these objects now.  On the headless clock a
// worker's wait never takes an event itself: it is handed one as the event
// is set (HandToTheFirstWaiter, ReleaseTheWaiters) or as the threads have
// settled (HandOut), so that which waiter takes an auto-reset event, and
// whether a wait begun beside the thread that sets and resets a
// manual-reset one began before the set, is the clock's rule, never real
// time's.  A thread that ended, which nothing resets, it takes itself.
// Caller holds g_kernelMutex.
enum class Ends { kNothing, kItself, kHandOut };

Ends WhatEnds(const std::vector<KernelObject*>& objects, bool waitAll) {
    if (!waitAll) {
        for (KernelObject* o : objects)
            if (IsSignalled(o)) return IsEvent(o) ? Ends::kHandOut : Ends::kItself;
        return Ends::kNothing;
    }
    bool event = false;
    for (KernelObject* o : objects) {
        if (!IsSignalled(o)) return Ends::kNothing;
        event = event || IsEvent(o);
    }
    return event ? Ends::kHandOut : Ends::kItself;
}

// Where a thread stands for the clock, which moves only once none runs.  A
// wait whose deadline the clock has reached is over: it runs, to time out.
// Caller holds g_kernelMutex.
enum class Stand { kRuns, kAwaitsHandOut, kSettled };

Stand StandOf(const ThreadState& s, DWORD now) {
    if (s.held || s.givenUp) return Stand::kSettled;
    if (!s.waitingFor || s.handed >= 0 || (s.timed && Reached(s.deadline, now))) return Stand::kRuns;
    switch (WhatEnds(*s.waitingFor, s.waitAll)) {
    case Ends::kNothing:
        return Stand::kSettled;
    case Ends::kHandOut:
        return Stand::kAwaitsHandOut;
    case Ends::kItself:
        break;
    }
    return Stand::kRuns;
}

// Does no thread run?  `handOut` says whether one waits for an event to be
// handed out.  Caller holds g_kernelMutex.
bool NoThreadRuns(DWORD now, bool* handOut) {
    *handOut = false;
    for (const std::shared_ptr<ThreadState>& s : g_started) {
        const Stand stand = StandOf(*s, now);
        if (stand == Stand::kRuns) return false;
        if (stand == Stand::kAwaitsHandOut) *handOut = true;
    }
    return true;
}

// Of two threads an auto-reset event would wake, the one whose wait began at
// the earlier virtual millisecond takes it, then the one started first: both
// are the same in every run, as the clock stands still while a woken thread
// runs to its next wait.
bool TakesFirst(const ThreadState& a, const ThreadState& b) {
    if (a.since != b.since) return static_cast<std::int32_t>(a.since - b.since) < 0;
    return a.id < b.id;
}

// With no thread running: each wait that an event set would end takes, the
// first by TakesFirst first, what it would take now (its first object set,
// or all of them), so that one auto-reset event set goes to one wait, and a
// manual-reset one ends the waits begun beside its set only if it is still
// set.
// Caller holds g_kernelMutex.
void HandOut(DWORD now) {
    for (;;) {
        ThreadState* first = nullptr;
        for (const std::shared_ptr<ThreadState>& s : g_started)
            if (StandOf(*s, now) == Stand::kAwaitsHandOut && (!first || TakesFirst(*s, *first))) first = s.get();
        if (!first) return;
        first->handed = TakeReady(*first->waitingFor, first->waitAll);
    }
}

// NextDeadline, with g_kernelMutex held.  Only threads that SettleThreads
// waits for count, so that a deadline the clock has reached is always left
// by the time the threads have settled.
bool NextDeadlineLocked(DWORD now, DWORD* in) {
    bool any = false;
    for (const std::shared_ptr<ThreadState>& s : g_started) {
        if (s->held || s->givenUp || !s->waitingFor || !s->timed) continue;
        const DWORD left = Reached(s->deadline, now) ? 0 : s->deadline - now;
        if (!any || left < *in) *in = left;
        any = true;
    }
    return any;
}

// How long the clock waits for a thread that never waits (one spinning, or
// stuck outside the layer's waits) before it gives the thread up.
std::atomic<long long> g_runBoundMs{30000};

// A forked child has only the thread that forked: the parent's threads are
// not there to wait for, nor to end.  The kernel's lock is held across the
// fork, so the list is whole; the condition variable starts anew, free of
// the parent's waiters.
void LockForFork() { g_kernelMutex.lock(); }
void UnlockAfterFork() { g_kernelMutex.unlock(); }
void ForgetParentsThreads() {
    for (const std::shared_ptr<ThreadState>& s : g_started) s->finished = true;
    g_started.clear();
    g_otherWaits.clear();
    new (&g_kernelChanged) std::condition_variable;
    g_kernelMutex.unlock();
}
[[maybe_unused]] const int g_forkHandlers = pthread_atfork(LockForFork, UnlockAfterFork, ForgetParentsThreads);

// The headless host's pauses of the game's threads (SetThreadPauses): the
// longest, in real milliseconds (0: none), and the generator of their
// lengths, shared by every thread.
std::atomic<int> g_pauseMostMs{0};
std::atomic<std::uint64_t> g_pauseState{0};

}  // namespace

HANDLE CreateThread(void*, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD, DWORD* threadId) {
    if (!start) return nullptr;
    if (auto f = platform::faults::Take("CreateThread"); f && *f != 0) return nullptr;
    auto* t = new Thread;
    t->state->start = start;
    t->state->id = g_nextThreadId.fetch_add(1);
    if (threadId) *threadId = t->state->id;
    {
        // Counted from before it runs, so that no wait for the threads to
        // settle can miss it.
        std::lock_guard lock(g_kernelMutex);
        g_started.push_back(t->state);
    }
    try {
        std::thread([state = t->state, start, param, id = t->state->id]() {
            t_threadId = id;
            t_state = state.get();
            platform::core_internal::PauseThread();
            DWORD code = 0;
            try {
                code = start(param);
            } catch (const ThreadExit& e) {
                code = e.code;
            }
            std::lock_guard lock(g_kernelMutex);
            state->finished = true;
            state->exitCode = code;
            std::erase(g_started, state);
            g_kernelChanged.notify_all();
        }).detach();
    } catch (...) {
        {
            std::lock_guard lock(g_kernelMutex);
            t->state->finished = true;
            std::erase(g_started, t->state);
        }
        delete t;
        return nullptr;
    }
    platform::host::Current().windows.ThreadStarted();
    return static_cast<KernelObject*>(t);
}

void ExitThread(DWORD exitCode) { throw ThreadExit{exitCode}; }

BOOL GetExitCodeThread(HANDLE handle, DWORD* exitCode) {
    Thread* t = AsThread(handle);
    if (!t || !exitCode) return FALSE;
    std::lock_guard lock(g_kernelMutex);
    *exitCode = t->state->finished ? t->state->exitCode : STILL_ACTIVE;
    return TRUE;
}

DWORD GetCurrentThreadId() { return t_threadId; }

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, LPCSTR) {
    auto* e = new Event;
    e->manualReset = manualReset != FALSE;
    e->signalled = initialState != FALSE;
    return static_cast<KernelObject*>(e);
}

namespace {

// Would the event, once set, end a wait for these objects?  Caller holds
// g_kernelMutex; the event is not set.
bool SetEnds(Event* e, const std::vector<KernelObject*>& objects, bool waitAll) {
    if (std::find(objects.begin(), objects.end(), e) == objects.end()) return false;
    if (!waitAll) return true;
    return std::all_of(objects.begin(), objects.end(), [e](KernelObject* o) { return o == e || IsSignalled(o); });
}

// Would the event, once set, end this wait, which nothing ends yet?  A wait
// whose deadline the clock has reached is over.  Caller holds g_kernelMutex.
bool EndsTheWait(Event* e, const ThreadState& s, DWORD now) {
    if (!WaitsUnwoken(s) || (s.timed && Reached(s.deadline, now))) return false;
    return SetEnds(e, *s.waitingFor, s.waitAll);
}

// What a wait the set of `e` ends takes: the index woken; a wait for all of
// several takes every auto-reset event among them.  Caller holds
// g_kernelMutex.
long Hand(Event* e, const std::vector<KernelObject*>& objects, bool waitAll) {
    if (!waitAll) return std::find(objects.begin(), objects.end(), e) - objects.begin();
    for (KernelObject* o : objects) Consume(o);
    return 0;
}

// An auto-reset event set while threads CreateThread started wait for it goes
// at once to the first of them by TakesFirst, rather than to whichever woke
// first for real; false when it ends none of their waits (it stays set).  On
// the headless clock only a wait that was waiting when the threads last
// settled takes it at once: whether one begun since then (by a thread
// running beside the one that sets it) began before the set is real time's
// choice, so the event is left set, for the threads' next settling to hand
// out (HandOut).  Caller holds g_kernelMutex; the event is not set.
bool HandToTheFirstWaiter(Event* e) {
    ThreadState* first = nullptr;
    const DWORD now = VirtualNow();
    const bool onTheClock = platform::host::Current().windows.VirtualTime();
    for (const std::shared_ptr<ThreadState>& s : g_started) {
        if (onTheClock && s->settlingsBefore == g_settlings) continue;
        if (EndsTheWait(e, *s, now) && (!first || TakesFirst(*s, *first))) first = s.get();
    }
    if (!first) return false;
    first->handed = Hand(e, *first->waitingFor, first->waitAll);
    return true;
}

// A manual-reset event set ends, there and then, every wait it ends, as the
// system the game was written for does: a thread waiting for it as it is set
// takes it though it be reset before the thread runs, so a set and a reset
// at once wake the waiters whatever real time did.  A wait for all of
// several that takes auto-reset events with it takes them by TakesFirst;
// other threads' waits (the main thread's) come after the started ones.  On
// the headless clock only a wait that was waiting when the threads last
// settled is ended so: whether one begun since, by a thread running beside
// the one that sets it, began before the set is real time's choice, so the
// threads' next settling decides it by the event as it then stands (HandOut;
// the main thread's wait looks once they have settled).  Caller holds
// g_kernelMutex; the event is not set.
void ReleaseTheWaiters(Event* e) {
    const DWORD now = VirtualNow();
    const bool onTheClock = platform::host::Current().windows.VirtualTime();
    for (;;) {
        ThreadState* first = nullptr;
        for (const std::shared_ptr<ThreadState>& s : g_started) {
            if (!EndsTheWait(e, *s, now)) continue;
            if (onTheClock && s->settlingsBefore == g_settlings) continue;
            if (!first || TakesFirst(*s, *first)) first = s.get();
        }
        if (!first) break;
        first->handed = Hand(e, *first->waitingFor, first->waitAll);
    }
    for (OtherWait* w : g_otherWaits) {
        if (w->onTheClock && w->settlingsBefore == g_settlings) continue;
        if (w->handed < 0 && !WouldWake(*w->objects, w->waitAll) && SetEnds(e, *w->objects, w->waitAll))
            w->handed = Hand(e, *w->objects, w->waitAll);
    }
}

}  // namespace

BOOL SetEvent(HANDLE handle) {
    Event* e = AsEvent(handle);
    if (!e) return FALSE;
    {
        std::lock_guard lock(g_kernelMutex);
        if (e->manualReset) ReleaseTheWaiters(e);
        if (e->manualReset || !HandToTheFirstWaiter(e)) e->signalled = true;
    }
    // Told once the lock is free, so that a waiter woken on another core
    // (or preferred on this one) does not wake only to wait for the lock.
    g_kernelChanged.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    Event* e = AsEvent(handle);
    if (!e) return FALSE;
    std::lock_guard lock(g_kernelMutex);
    e->signalled = false;
    return TRUE;
}

namespace {

// A wait's hold on the objects it waits for.  Caller holds g_kernelMutex.
void Refer(const std::vector<KernelObject*>& objects) {
    for (KernelObject* o : objects) ++o->refs;
}

// The object freed once nothing refers to it.  Caller holds g_kernelMutex.
void LetGo(KernelObject* object) {
    if (--object->refs == 0) delete object;
}

void LetGo(const std::vector<KernelObject*>& objects) {
    for (KernelObject* o : objects) LetGo(o);
}

}  // namespace

BOOL CloseHandle(HANDLE handle) {
    if (!handle) return FALSE;
    std::lock_guard lock(g_kernelMutex);
    LetGo(static_cast<KernelObject*>(handle));
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms) { return WaitForMultipleObjects(1, &handle, FALSE, ms); }

namespace {

DWORD Woken(long index) { return WAIT_OBJECT_0 + static_cast<DWORD>(index); }

// The threads given up.  Caller holds g_kernelMutex.
std::size_t GivenUpCount() {
    return static_cast<std::size_t>(std::count_if(g_started.begin(), g_started.end(),
                                                  [](const std::shared_ptr<ThreadState>& s) { return s->givenUp; }));
}

enum class RealTimeWait { kWoken, kWaitedForAgain, kPassed };

// What a wait of a thread CreateThread did not start takes now: what a set
// handed it, else what it may take.  Caller holds g_kernelMutex.
long TakeOrHanded(OtherWait& wait) {
    return wait.handed >= 0 ? wait.handed : TakeReady(*wait.objects, wait.waitAll);
}

// Lists the wait in g_otherWaits for as long as it lasts.  Caller holds
// g_kernelMutex.
void ListWait(OtherWait* wait) { g_otherWaits.push_back(wait); }
void UnlistWait(OtherWait* wait) { std::erase(g_otherWaits, wait); }

// Has a thread the clock waits for moved since the clock chose a step from
// `now`: one runs (a thread given up started or woke it) or waits for an
// auto-reset event to be handed out, or a wait begun meanwhile ends within
// the step?  Caller holds g_kernelMutex.
bool ThreadsMoved(DWORD now, DWORD step) {
    bool handOut = false;
    if (!NoThreadRuns(now, &handOut) || handOut) return true;
    DWORD next = 0;
    return NextDeadlineLocked(now, &next) && next < step;
}

// Threads given up run on real time: before the clock moves by `step`, the
// main thread's wait gives them that step's length of it (all of it, when
// `forever`: nothing else could end the wait) to end the wait.  One that
// waits again, or ends, stops it at once, so that the clock waits for it
// again and stops at its deadline; so does a thread the clock waits for
// that one of them starts or wakes.  Caller holds g_kernelMutex in `lock`.
RealTimeWait GiveRealTime(std::unique_lock<std::mutex>& lock, OtherWait& wait, bool forever, DWORD now, DWORD step,
                          long* woken) {
    const std::size_t givenUp = GivenUpCount();
    if (givenUp == 0 && !forever) return RealTimeWait::kPassed;
    auto changed = [&] {
        // The other threads first: an auto-reset event goes to a wait of
        // theirs before the main thread's.
        if (ThreadsMoved(now, forever ? INFINITE : step) || GivenUpCount() < givenUp) return true;
        return (*woken = TakeOrHanded(wait)) >= 0;
    };
    if (forever)
        g_kernelChanged.wait(lock, changed);
    else if (!g_kernelChanged.wait_for(lock, std::chrono::milliseconds(step), changed))
        return RealTimeWait::kPassed;
    return *woken >= 0 ? RealTimeWait::kWoken : RealTimeWait::kWaitedForAgain;
}

// The main thread's wait on a clock of virtual time is the clock's own
// passing: the other threads settle, and while nothing it waits for is
// signalled the clock moves on to the next deadline of a worker's wait (whose
// worker may signal it) or to its own, so it ends at the same virtual
// millisecond in every run.
DWORD WaitOnTheClock(const std::vector<KernelObject*>& objects, bool waitAll, DWORD ms) {
    // Held until the wait returns, though a worker closes their handles, and
    // listed, so that a manual-reset event set meanwhile ends it.
    struct Hold {
        OtherWait wait;
        Hold(const std::vector<KernelObject*>& o, bool all) : wait{&o, all, -1, true, 0} {
            std::lock_guard lock(g_kernelMutex);
            wait.settlingsBefore = g_settlings;
            Refer(o);
            ListWait(&wait);
        }
        ~Hold() {
            std::lock_guard lock(g_kernelMutex);
            UnlistWait(&wait);
            LetGo(*wait.objects);
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    } hold(objects, waitAll);
    const DWORD start = VirtualNow();
    for (;;) {
        platform::core_internal::SettleThreads();
        DWORD step = 0;
        {
            std::unique_lock lock(g_kernelMutex);
            long index = TakeOrHanded(hold.wait);
            if (index >= 0) return Woken(index);
            const DWORD now = VirtualNow();
            const DWORD passed = now - start;
            if (ms != INFINITE && passed >= ms) return WAIT_TIMEOUT;
            DWORD next = 0;
            const bool workerDeadline = NextDeadlineLocked(now, &next);
            step = ms == INFINITE ? next : ms - passed;
            if (workerDeadline) step = std::min(step, next);
            const bool forever = ms == INFINITE && !workerDeadline;
            const RealTimeWait waited = GiveRealTime(lock, hold.wait, forever, now, step, &index);
            if (waited == RealTimeWait::kWoken) return Woken(index);
            if (waited == RealTimeWait::kWaitedForAgain) continue;
        }
        platform::headless::AdvanceClock(step);
    }
}

}  // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) return WAIT_FAILED;
    std::vector<KernelObject*> objects(count);
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = static_cast<KernelObject*>(handles[i]);
        if (!objects[i]) return WAIT_FAILED;
    }
    const bool all = waitAll != FALSE;
    const bool virtualTime = platform::host::Current().windows.VirtualTime();
    if (virtualTime && !t_state && platform::IsMainThread()) return WaitOnTheClock(objects, all, ms);
    // A worker's wait on the headless clock takes an event only as it is
    // handed one (a poll takes what is set).
    const bool handedOut = virtualTime && t_state && ms != 0;
    auto take = [&] {
        if (handedOut && WhatEnds(objects, all) != Ends::kItself) return -1L;
        return TakeReady(objects, all);
    };
    std::unique_lock lock(g_kernelMutex);
    long index = take();
    if (index >= 0) return Woken(index);
    if (ms == 0) return WAIT_TIMEOUT;
    // The objects live until the wait ends, whoever closes their handles
    // meanwhile.
    Refer(objects);
    // A started thread says what it waits for, so that a wait for every
    // thread to settle knows it is waiting, and wakes to look again.  One
    // given up, waiting again, is waited for again.
    const bool onTheClock = t_state && virtualTime && ms != INFINITE;
    const DWORD since = VirtualNow();
    const DWORD deadline = since + ms;
    // A thread CreateThread did not start is listed, so that a manual-reset
    // event set meanwhile ends its wait.
    OtherWait other{&objects, all, -1, false, 0};
    if (!t_state) ListWait(&other);
    // What ends the wait: what was handed to it; its deadline on the clock
    // (a wait the clock has reached is over, though something be set in that
    // millisecond); what it takes itself.
    auto ends = [&] {
        index = -1;
        if (t_state && t_state->handed >= 0) index = t_state->handed;
        else if (other.handed >= 0) index = other.handed;
        else if (onTheClock && Reached(deadline, VirtualNow())) return true;
        else index = take();
        return index >= 0;
    };
    if (t_state) {
        t_state->waitingFor = &objects;
        t_state->waitAll = all;
        t_state->timed = onTheClock;
        t_state->since = since;
        t_state->deadline = deadline;
        t_state->settlingsBefore = g_settlings;
        t_state->givenUp = false;
        // Told with the lock free, so that the main thread, woken, does not
        // wait for it at once.  Meanwhile this thread counts as waiting, and
        // the wait below looks at what it waits for before it sleeps, so
        // nothing signalled or reached meanwhile is missed.
        lock.unlock();
        g_kernelChanged.notify_all();
        lock.lock();
    }
    // On the clock it ends as the clock reaches the deadline: the clock stops
    // there (NextDeadline) and lets the thread run before it moves on.
    if (onTheClock || ms == INFINITE)
        g_kernelChanged.wait(lock, ends);
    else
        g_kernelChanged.wait_for(lock, std::chrono::milliseconds(ms), ends);
    const bool woken = index >= 0;
    if (t_state) {
        t_state->waitingFor = nullptr;
        t_state->timed = false;
        t_state->handed = -1;
    } else {
        UnlistWait(&other);
    }
    LetGo(objects);
    lock.unlock();
    if (t_state) platform::core_internal::PauseThread();
    return woken ? Woken(index) : WAIT_TIMEOUT;
}

namespace platform::core_internal {

bool SleepOnTheClock(DWORD ms) {
    if (!t_state || ms == 0) return false;
    // Never signalled, never freed.
    static KernelObject* const never = new Event;
    HANDLE handle = never;
    WaitForSingleObject(handle, ms);
    return true;
}

bool SettleThreads() {
    const std::chrono::milliseconds bound = ThreadRunBound();
    std::unique_lock lock(g_kernelMutex);
    // Counted however the call ends: the waits begun before it are known.
    struct Count {
        ~Count() { ++g_settlings; }
    } count;
    bool handOut = false;
    auto settled = [&handOut] { return NoThreadRuns(VirtualNow(), &handOut); };
    if (settled() && !handOut) return true;
    // The bound holds for the whole call, hand-outs and all: threads that
    // hand an event to and fro for ever are given up as any that never wait.
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (!g_kernelChanged.wait_until(lock, until, settled)) break;
        if (!handOut) return true;
        HandOut(VirtualNow());
        lock.unlock();
        g_kernelChanged.notify_all();
        lock.lock();
    }
    const DWORD now = VirtualNow();
    for (const std::shared_ptr<ThreadState>& s : g_started) {
        if (StandOf(*s, now) != Stand::kRuns) continue;
        s->givenUp = true;
        std::fprintf(stderr,
                     "headless: thread %lu (start routine %p) ran %lld ms without waiting; the clock waits for it no "
                     "more\n",
                     static_cast<unsigned long>(s->id), reinterpret_cast<void*>(s->start),
                     static_cast<long long>(bound.count()));
    }
    return false;
}

std::chrono::milliseconds ThreadRunBound() { return std::chrono::milliseconds(g_runBoundMs.load()); }

bool NextDeadline(DWORD now, DWORD* in) {
    std::lock_guard lock(g_kernelMutex);
    return NextDeadlineLocked(now, in);
}

void ClockMoved() {
    std::lock_guard lock(g_kernelMutex);
    // Only a worker's timed wait looks at the clock: a thread waiting on
    // anything else is not woken to look again (on one core each such wake
    // is a switch there and back).
    if (std::any_of(g_started.begin(), g_started.end(),
                    [](const std::shared_ptr<ThreadState>& s) { return s->waitingFor && s->timed; }))
        g_kernelChanged.notify_all();
}

HeldCall::HeldCall() {
    if (!t_state) return;
    std::lock_guard lock(g_kernelMutex);
    t_state->held = true;
    g_kernelChanged.notify_all();
}

HeldCall::~HeldCall() {
    if (!t_state) return;
    std::lock_guard lock(g_kernelMutex);
    t_state->held = false;
}

void PauseThread() {
    const int most = g_pauseMostMs.load(std::memory_order_relaxed);
    if (most <= 0 || platform::IsMainThread()) return;
    // splitmix64: its own numbers, so that no pause touches the game's rand.
    std::uint64_t z = g_pauseState.fetch_add(0x9E3779B97F4A7C15ull) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    std::this_thread::sleep_for(std::chrono::microseconds(z % (static_cast<std::uint64_t>(most) * 1000 + 1)));
}

}  // namespace platform::core_internal

namespace platform::headless {

void SetThreadPauses(int mostMs, unsigned seed) {
    g_pauseState.store(seed);
    g_pauseMostMs.store(mostMs < 0 ? 0 : mostMs);
}

void SetThreadRunBound(DWORD ms) { g_runBoundMs.store(ms); }

std::size_t RunningThreadCount() {
    std::lock_guard lock(g_kernelMutex);
    return g_started.size();
}

}  // namespace platform::headless
