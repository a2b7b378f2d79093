// How the SDL backend shows a message box.  The default presenter uses SDL's
// own simple box; the text library installs a window of our own that draws
// Japanese text with the game's font.
#pragma once

#include <string>
#include <vector>

#include "platform/core/win32.h"

namespace platform {

// Shows one box on the main thread and returns IDOK and the like.  Every box
// is also written to standard error as one line ("caption: text").  A box
// asked for on another thread is queued; that thread gets IDOK at once and
// the main thread shows the box at its next message pump.
using MessageBoxPresenter = int (*)(const char* captionUtf8, const char* textUtf8, UINT type);
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace platform

namespace platform::headless {

struct RecordedMessageBox {
    std::string caption;
    std::string text;
    UINT type = 0;
};
// Boxes the headless backend recorded instead of showing them, oldest first.
// A box asked for on another thread is recorded when the main thread next
// pumps messages or calls this function.
std::vector<RecordedMessageBox> MessageBoxes();
void ClearMessageBoxes();

}  // namespace platform::headless
