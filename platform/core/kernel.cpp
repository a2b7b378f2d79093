// Time, sleeping, threads and events.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/faults.h"
#include "platform/core/win32.h"

namespace platform {
namespace {
std::atomic<BackendKind> g_backend{BackendKind::Headless};
std::atomic<bool> g_selected{false};
std::thread::id g_mainThread = std::this_thread::get_id();
}  // namespace

void SelectBackend(BackendKind kind) {
    g_backend.store(kind);
    g_selected.store(true);
    g_mainThread = std::this_thread::get_id();
}

BackendKind CurrentBackend() { return g_backend.load(); }

bool IsMainThread() { return std::this_thread::get_id() == g_mainThread; }

}  // namespace platform

// ---- The virtual clock -----------------------------------------------------
namespace platform::headless {
namespace {
std::atomic<DWORD> g_now{0};
std::atomic<DWORD> g_slept{0};
std::mutex& g_listenerMutex = *new std::mutex;  // never destroyed
std::map<int, ClockListener>& g_listeners = *new std::map<int, ClockListener>;
int g_nextListener = 1;
}  // namespace

void SetClock(DWORD now) { g_now.store(now); }

void AdvanceClock(DWORD ms) {
    DWORD from = g_now.load();
    DWORD to = from + ms;
    g_now.store(to);
    std::vector<ClockListener> copy;
    {
        std::lock_guard lock(g_listenerMutex);
        for (auto& [id, l] : g_listeners) copy.push_back(l);
    }
    for (auto& l : copy) l(from, to);
}

int AddClockListener(ClockListener listener) {
    std::lock_guard lock(g_listenerMutex);
    int id = g_nextListener++;
    g_listeners.emplace(id, std::move(listener));
    return id;
}

void RemoveClockListener(int id) {
    std::lock_guard lock(g_listenerMutex);
    g_listeners.erase(id);
}

DWORD TotalSleptMs() { return g_slept.load(); }
void ResetSleepRecord() { g_slept.store(0); }

DWORD Now() { return g_now.load(); }
void RecordSleep(DWORD ms) { g_slept.fetch_add(ms); }

}  // namespace platform::headless

DWORD timeGetTime() {
    if (platform::CurrentBackend() == platform::BackendKind::Headless) return platform::headless::Now();
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    auto ms = duration_cast<milliseconds>(steady_clock::now() - start).count();
    return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
}

UINT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
UINT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

void Sleep(DWORD ms) {
    if (platform::CurrentBackend() == platform::BackendKind::Headless) {
        if (platform::IsMainThread()) {
            platform::headless::RecordSleep(ms);
            platform::headless::AdvanceClock(ms);
            // Give worker threads a chance to run, as real sleeping would.
            std::this_thread::yield();
            return;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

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
};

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

}  // namespace

HANDLE CreateThread(void*, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD, DWORD* threadId) {
    if (!start) return nullptr;
    if (auto f = platform::faults::Take("CreateThread"); f && *f != 0) return nullptr;
    auto* t = new Thread;
    t->id = g_nextThreadId.fetch_add(1);
    if (threadId) *threadId = t->id;
    try {
        t->thread = std::thread([state = t->state, start, param, id = t->id]() {
            t_threadId = id;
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
        delete t;
        return nullptr;
    }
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
    if (ms == INFINITE) {
        g_kernelChanged.wait(lock, [&] { return (index = ready()) >= 0; });
    } else if (!g_kernelChanged.wait_for(lock, std::chrono::milliseconds(ms),
                                         [&] { return (index = ready()) >= 0; })) {
        return WAIT_TIMEOUT;
    }
    return WAIT_OBJECT_0 + static_cast<DWORD>(index);
}
