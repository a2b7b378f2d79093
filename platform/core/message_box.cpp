// Message boxes: written to standard error, recorded (headless) or shown
// (SDL).  A box asked for on another thread never blocks that thread: it is
// queued and shown by the main thread at its next message pump.
#include "platform/core/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/core/backend.h"
#include "platform/core/internal.h"
#include "platform/core/sdl_window.h"

namespace {

struct PendingBox {
    std::string caption;
    std::string text;
    UINT type = 0;
};

// Never destroyed: a worker may ask for a box while the process ends.
std::mutex& g_mutex = *new std::mutex;
std::vector<platform::headless::RecordedMessageBox>& g_recorded = *new std::vector<platform::headless::RecordedMessageBox>;
std::deque<PendingBox>& g_pending = *new std::deque<PendingBox>;
std::atomic<platform::MessageBoxPresenter> g_presenter{nullptr};

int DefaultPresenter(const char* caption, const char* text, UINT type) {
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
    else if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
    SDL_ShowSimpleMessageBox(flags, caption, text, platform::sdl::GameWindow());
    return IDOK;
}

void WriteLine(const std::string& caption, const std::string& text) {
    std::string line = caption + ": " + text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// On the main thread.
int Show(const PendingBox& box) {
    if (platform::CurrentBackend() == platform::BackendKind::Headless) {
        std::lock_guard lock(g_mutex);
        g_recorded.push_back({box.caption, box.text, box.type});
        return IDOK;
    }
    platform::MessageBoxPresenter presenter = g_presenter.load();
    if (!presenter) presenter = DefaultPresenter;
    return presenter(box.caption.c_str(), box.text.c_str(), box.type);
}

}  // namespace

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    PendingBox box{caption ? caption : "", text ? text : "", type};
    WriteLine(box.caption, box.text);
    if (!platform::IsMainThread()) {
        {
            std::lock_guard lock(g_mutex);
            g_pending.push_back(std::move(box));
        }
        platform::core_internal::WakeMainThread();
        return IDOK;
    }
    // Boxes of other threads that came first are shown first.
    platform::core_internal::ShowPendingMessageBoxes();
    return Show(box);
}

namespace platform {

void SetMessageBoxPresenter(MessageBoxPresenter presenter) { g_presenter.store(presenter); }

}  // namespace platform

namespace platform::core_internal {

void ShowPendingMessageBoxes() {
    if (!platform::IsMainThread()) return;
    for (;;) {
        PendingBox box;
        {
            std::lock_guard lock(g_mutex);
            if (g_pending.empty()) return;
            box = std::move(g_pending.front());
            g_pending.pop_front();
        }
        Show(box);
    }
}

void ResetMessageBoxes() {
    std::lock_guard lock(g_mutex);
    g_recorded.clear();
    g_pending.clear();
}

}  // namespace platform::core_internal

namespace platform::headless {

std::vector<RecordedMessageBox> MessageBoxes() {
    // Reading the record on the main thread is a pump point: boxes that
    // other threads asked for are recorded first.
    platform::core_internal::ShowPendingMessageBoxes();
    std::lock_guard lock(g_mutex);
    return g_recorded;
}

void ClearMessageBoxes() {
    std::lock_guard lock(g_mutex);
    g_recorded.clear();
}

}  // namespace platform::headless
