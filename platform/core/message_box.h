// Message boxes on the headless host: recorded instead of shown.  Every box
// is also written to standard error as one line ("caption: text").  A box
// asked for on another thread is queued; that thread gets IDOK at once and
// the main thread shows the box at its next message pump.  The SDL host shows
// boxes in a window of its own (platform/host/sdl_host.h).
#pragma once

#include <string>
#include <vector>

#include "platform/core/win32.h"

namespace platform::headless {

struct RecordedMessageBox {
    std::string caption;
    std::string text;
    UINT type = 0;
};
// Boxes the headless host recorded instead of showing them, oldest first.
// A box asked for on another thread is recorded when the main thread next
// pumps messages or calls this function.
std::vector<RecordedMessageBox> MessageBoxes();
void ClearMessageBoxes();

}  // namespace platform::headless
