// Time, sleeping, threads and events.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/backend.h"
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

struct KernelObject {
    virtual ~KernelObject() = default;
};

// Events and threads share one mutex and condition variable, so a wait on
// several objects sees every change.
// Never destroyed: threads the game leaves running (music refill) may still
// wait on them while the process ends, and destroying a condition variable
// with waiters blocks the exit.
std::mutex& g_kernelMutex = *new std::mutex;
std::condition_variable& g_kernelChanged = *new std::condition_variable;

struct Event : KernelObject {
    bool manualReset = false;
    bool signalled = false;
};

// What the running thread reports into.  Shared by the handle and the
// thread, so a handle closed early never leaves the thread writing into
// freed memory.
struct ThreadState {
    bool finished = false;  // guarded by g_kernelMutex
    DWORD exitCode = STILL_ACTIVE;
    // While the thread is inside a wait, the objects it waits for (on its
    // own stack until the wait returns); guarded by g_kernelMutex.
    const std::vector<KernelObject*>* waitingFor = nullptr;
    bool waitAll = false;
    // Inside a call a test holds (platform::faults::Hold); guarded by
    // g_kernelMutex.
    bool held = false;
};

// The threads started and not yet seen to end, for WaitUntilThreadsWait;
// guarded by g_kernelMutex.
std::vector<std::shared_ptr<ThreadState>>& g_started = *new std::vector<std::shared_ptr<ThreadState>>;
thread_local ThreadState* t_state = nullptr;

struct Thread : KernelObject {
    std::thread thread;
    std::shared_ptr<ThreadState> state = std::make_shared<ThreadState>();
    DWORD id = 0;
    ~Thread() override {
        // The handle is closed; the thread itself goes on to its end.
        if (thread.joinable()) thread.detach();
    }
};

struct ThreadExit {
    DWORD code;
};

std::atomic<DWORD> g_nextThreadId{2};
thread_local DWORD t_threadId = 1;

// Is the object signalled?  Caller holds g_kernelMutex.
bool IsSignalled(KernelObject* object) {
    if (auto* e = dynamic_cast<Event*>(object)) return e->signalled;
    if (auto* t = dynamic_cast<Thread*>(object)) return t->state->finished;
    return false;
}

void Consume(KernelObject* object) {
    if (auto* e = dynamic_cast<Event*>(object))
        if (!e->manualReset) e->signalled = false;
}

// Would a wait for these objects return now?  Caller holds g_kernelMutex.
bool WouldWake(const std::vector<KernelObject*>& objects, bool waitAll) {
    if (waitAll) return std::all_of(objects.begin(), objects.end(), IsSignalled);
    return std::any_of(objects.begin(), objects.end(), IsSignalled);
}

// Has every started thread ended, or is it inside a wait that nothing would
// end yet?  Caller holds g_kernelMutex.
bool AllThreadsWait() {
    std::erase_if(g_started, [](const std::shared_ptr<ThreadState>& s) { return s->finished; });
    return std::all_of(g_started.begin(), g_started.end(), [](const std::shared_ptr<ThreadState>& s) {
        return s->held || (s->waitingFor && !WouldWake(*s->waitingFor, s->waitAll));
    });
}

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
    t->id = g_nextThreadId.fetch_add(1);
    if (threadId) *threadId = t->id;
    {
        // Counted from before it runs, so that no wait for the threads to
        // settle can miss it.
        std::lock_guard lock(g_kernelMutex);
        g_started.push_back(t->state);
    }
    try {
        t->thread = std::thread([state = t->state, start, param, id = t->id]() {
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
            g_kernelChanged.notify_all();
        });
    } catch (...) {
        {
            std::lock_guard lock(g_kernelMutex);
            t->state->finished = true;
        }
        delete t;
        return nullptr;
    }
    platform::host::Current().windows.ThreadStarted();
    return static_cast<KernelObject*>(t);
}

void ExitThread(DWORD exitCode) { throw ThreadExit{exitCode}; }

BOOL GetExitCodeThread(HANDLE handle, DWORD* exitCode) {
    auto* t = dynamic_cast<Thread*>(static_cast<KernelObject*>(handle));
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

BOOL SetEvent(HANDLE handle) {
    auto* e = dynamic_cast<Event*>(static_cast<KernelObject*>(handle));
    if (!e) return FALSE;
    std::lock_guard lock(g_kernelMutex);
    e->signalled = true;
    g_kernelChanged.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    auto* e = dynamic_cast<Event*>(static_cast<KernelObject*>(handle));
    if (!e) return FALSE;
    std::lock_guard lock(g_kernelMutex);
    e->signalled = false;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    if (!handle) return FALSE;
    delete static_cast<KernelObject*>(handle);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms) { return WaitForMultipleObjects(1, &handle, FALSE, ms); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) return WAIT_FAILED;
    std::vector<KernelObject*> objects(count);
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = static_cast<KernelObject*>(handles[i]);
        if (!objects[i]) return WAIT_FAILED;
    }
    auto ready = [&]() -> long {
        if (waitAll) {
            for (auto* o : objects)
                if (!IsSignalled(o)) return -1;
            for (auto* o : objects) Consume(o);
            return 0;
        }
        for (DWORD i = 0; i < count; ++i)
            if (IsSignalled(objects[i])) {
                Consume(objects[i]);
                return static_cast<long>(i);
            }
        return -1;
    };
    std::unique_lock lock(g_kernelMutex);
    long index = ready();
    if (index >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(index);
    if (ms == 0) return WAIT_TIMEOUT;
    // A started thread says what it waits for, so that a wait for every
    // thread to settle knows it is waiting, and wakes to look again.
    if (t_state) {
        t_state->waitingFor = &objects;
        t_state->waitAll = waitAll != FALSE;
        g_kernelChanged.notify_all();
    }
    bool woken = true;
    if (ms == INFINITE) {
        g_kernelChanged.wait(lock, [&] { return (index = ready()) >= 0; });
    } else {
        woken = g_kernelChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] { return (index = ready()) >= 0; });
    }
    if (t_state) t_state->waitingFor = nullptr;
    lock.unlock();
    if (t_state) platform::core_internal::PauseThread();
    return woken ? WAIT_OBJECT_0 + static_cast<DWORD>(index) : WAIT_TIMEOUT;
}

namespace platform::core_internal {

bool WaitUntilThreadsWait(std::chrono::milliseconds bound) {
    std::unique_lock lock(g_kernelMutex);
    return g_kernelChanged.wait_for(lock, bound, AllThreadsWait);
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

}  // namespace platform::headless
