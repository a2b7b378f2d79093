// The headless host's windows and events, time, presented frames and message
// boxes: a virtual clock that only Sleep on the main thread advances, window
// events a test posts, frames and boxes recorded for the test to read.
#include "platform/host/headless_host.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/crt.h"
#include "platform/core/faults.h"
#include "platform/core/headless.h"
#include "platform/core/internal.h"
#include "platform/core/message_box.h"
#include "platform/d3d/d3d_objects.h"
#include "platform/d3d/draw_record.h"
#include "platform/sound/headless_audio.h"

// ---- The virtual clock -----------------------------------------------------
namespace platform::headless {
namespace {
std::atomic<DWORD> g_now{0};
std::atomic<DWORD> g_slept{0};
// The listeners as a whole, replaced (never changed) when one is added or
// removed, so that each move of the clock calls them from a list of its own
// without copying it.  Never destroyed, as its mutex.
using Listeners = std::map<int, ClockListener>;
std::mutex& g_listenerMutex = *new std::mutex;
std::shared_ptr<const Listeners>& g_listeners = *new std::shared_ptr<const Listeners>(std::make_shared<Listeners>());
int g_nextListener = 1;

// Never destroyed: a worker may ask for a box while the process ends.
std::mutex& g_boxMutex = *new std::mutex;
std::vector<RecordedMessageBox>& g_boxes = *new std::vector<RecordedMessageBox>;

std::mutex& g_pictureMutex = *new std::mutex;
std::map<HWND, WindowPicture>& g_pictures = *new std::map<HWND, WindowPicture>;

std::mutex& g_hookMutex = *new std::mutex;
TurnHook& g_turnHook = *new TurnHook;
}  // namespace

void SetClock(DWORD now) {
    g_now.store(now);
    core_internal::ClockMoved();
}

namespace {

// Moves the clock by `ms` at once: the timed waits it ends wake and the
// threads settle, then the listeners hear of it, so that what a worker woken
// there does (a sound it starts) is done before the mixer mixes the step,
// however slowly it ran.
void MoveClock(DWORD ms) {
    const DWORD from = g_now.load();
    const DWORD to = from + ms;
    g_now.store(to);
    core_internal::ClockMoved();
    if (ms == 0) return;
    core_internal::SettleThreads();
    std::shared_ptr<const Listeners> listeners;
    {
        std::lock_guard lock(g_listenerMutex);
        listeners = g_listeners;
    }
    for (const auto& [id, l] : *listeners) l(from, to);
}

}  // namespace

// The clock never passes the deadline of a thread's timed wait: it stops
// there, lets the threads settle (the one woken runs to its next wait), and
// goes on.
void AdvanceClock(DWORD ms) {
    for (;;) {
        DWORD step = ms;
        DWORD next = 0;
        if (core_internal::NextDeadline(g_now.load(), &next)) step = std::min(step, next);
        MoveClock(step);
        ms -= step;
        if (ms == 0) return;
        core_internal::SettleThreads();
    }
}

int AddClockListener(ClockListener listener) {
    std::lock_guard lock(g_listenerMutex);
    int id = g_nextListener++;
    auto next = std::make_shared<Listeners>(*g_listeners);
    next->emplace(id, std::move(listener));
    g_listeners = std::move(next);
    return id;
}

void RemoveClockListener(int id) {
    std::lock_guard lock(g_listenerMutex);
    auto next = std::make_shared<Listeners>(*g_listeners);
    next->erase(id);
    g_listeners = std::move(next);
}

DWORD TotalSleptMs() { return g_slept.load(); }
void ResetSleepRecord() { g_slept.store(0); }

// ---- Window events and the main loop -----------------------------------------------
void PostWindowClose() { host::Deliver(host::WindowEvent::Close, nullptr); }
void PostActivate(bool active) {
    host::Deliver(active ? host::WindowEvent::Activate : host::WindowEvent::Deactivate, nullptr);
}
void PostAltEnter(bool repeat) { host::Deliver(host::WindowEvent::AltEnter, nullptr, repeat); }

void SetTurnHook(TurnHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_turnHook = std::move(hook);
}

// ---- Message boxes ---------------------------------------------------------------------
std::vector<RecordedMessageBox> MessageBoxes() {
    // Reading the record on the main thread is a pump point: boxes that
    // other threads asked for are recorded first.
    platform::core_internal::ShowPendingMessageBoxes();
    std::lock_guard lock(g_boxMutex);
    return g_boxes;
}

void ClearMessageBoxes() {
    std::lock_guard lock(g_boxMutex);
    g_boxes.clear();
}

// ---- Pictures of the layer's own windows ------------------------------------------
bool ShownPicture(HWND window, WindowPicture* out) {
    std::lock_guard lock(g_pictureMutex);
    auto it = g_pictures.find(window);
    if (it == g_pictures.end()) return false;
    if (out) *out = it->second;
    return true;
}

void ResetAll() {
    SetClock(0);
    hm::srand(1);  // the generator as a program starts with it
    ResetSleepRecord();
    platform::faults::ClearAll();
    platform::core_internal::ResetMessageBoxes();
    ClearMessageBoxes();
    headless_host::ResetInput();
    platform::core_internal::ResetWindows();
    SetTurnHook(nullptr);
    SetRecording(true);
    ClearPlayedSounds();
    std::lock_guard lock(g_pictureMutex);
    g_pictures.clear();
}

}  // namespace platform::headless

namespace platform::headless_host {
namespace {

class HeadlessWindows final : public host::Windows {
public:
    DWORD Now() override { return headless::g_now.load(); }

    // The game's other threads take no virtual time: whatever they were
    // woken for is done before the clock moves on, so how fast they ran
    // never shows in the clock.  A sleep of the main thread first lets
    // them run until each waits, then moves the clock by exactly what was
    // asked (a music stream's notification may wake its refill thread
    // meanwhile: the mixer waits for it), then lets them run again, so that
    // a flag a worker clears is already clear when the sleep returns.
    // A worker's sleep is a timed wait on the clock (it ends when the clock
    // reaches its deadline); one of no time, or on a thread CreateThread
    // did not start, only lets others run.
    void Sleep(DWORD ms) override {
        if (!platform::IsMainThread()) {
            if (core_internal::SleepOnTheClock(ms)) return;
            core_internal::PauseThread();
            std::this_thread::yield();
            return;
        }
        core_internal::SettleThreads();
        headless::g_slept.fetch_add(ms);
        headless::AdvanceClock(ms);
        core_internal::SettleThreads();
    }
    void ThreadStarted() override {
        if (platform::IsMainThread()) core_internal::SettleThreads();
    }
    bool VirtualTime() override { return true; }

    void NameProgram(const char*) override {}
    bool Open(HWND, const char*, int, int, int, int, bool) override { return true; }
    void Close(HWND) override {}
    void Show(HWND, host::ShowMode) override {}
    void Move(HWND, int, int) override {}
    void Resize(HWND, int, int) override {}
    void ShowCursor(bool) override {}
    bool DesktopSize(int*, int*) override { return false; }

    void StartTurn() override {
        headless::TurnHook hook;
        {
            std::lock_guard lock(headless::g_hookMutex);
            hook = headless::g_turnHook;
        }
        if (hook) hook();
    }
    // Nothing arrives but what a test posts, and that is queued at once.
    bool CanWait() override { return false; }
    void PumpEvents(DWORD) override {}
    void Wake() override {}

    void Present(const std::uint32_t* pixels, int width, int height) override {
        d3d::RecordPresentedFrame(pixels, width, height);
        sound::CountPresentedFrame();
    }
    void SetWindowed(bool windowed) override { d3d::RecordWindowed(windowed); }
    bool RecordsDraws() override { return true; }
    void PresentPicture(HWND window, const std::uint32_t* pixels, int width, int height) override {
        std::lock_guard lock(headless::g_pictureMutex);
        headless::WindowPicture& picture = headless::g_pictures[window];
        picture.width = width;
        picture.height = height;
        picture.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
        ++picture.shown;
    }

    int ShowMessageBox(const char* caption, const char* text, UINT type) override {
        std::lock_guard lock(headless::g_boxMutex);
        headless::g_boxes.push_back({caption, text, type});
        return IDOK;
    }
};

}  // namespace

host::Windows& Windows() {
    static HeadlessWindows& windows = *new HeadlessWindows;
    return windows;
}

}  // namespace platform::headless_host

namespace platform::host {

const Host& HeadlessHost() {
    static const Host& host = *new Host{headless_host::Windows(), headless_host::Input(), headless_host::Audio()};
    return host;
}

}  // namespace platform::host
