// Time, sleeping, threads and events.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/faults.h"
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
