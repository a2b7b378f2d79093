// Message boxes: written to standard error and shown by the host.  A box
// asked for on another thread never blocks that thread: it is queued and
// shown by the main thread at its next message pump.
#include "platform/core/message_box.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/core/backend.h"
#include "platform/core/internal.h"
#include "platform/host/host.h"

namespace {

struct PendingBox {
    std::string caption;
    std::string text;
    UINT type = 0;
};

// Never destroyed: a worker may ask for a box while the process ends.
std::mutex& g_mutex = *new std::mutex;
std::deque<PendingBox>& g_pending = *new std::deque<PendingBox>;

void WriteLine(const std::string& caption, const std::string& text) {
    std::string line = caption + ": " + text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// On the main thread.
int Show(const PendingBox& box) {
    return platform::host::Current().windows.ShowMessageBox(box.caption.c_str(), box.text.c_str(), box.type);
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
        platform::host::Current().windows.Wake();
        return IDOK;
    }
    // Boxes of other threads that came first are shown first.
    platform::core_internal::ShowPendingMessageBoxes();
    return Show(box);
}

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
    g_pending.clear();
}

}  // namespace platform::core_internal
