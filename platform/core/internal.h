// Links between the files of the core library and the hosts; not for game
// code.
#pragma once

#include <chrono>

#include "platform/core/win32.h"
#include "platform/core/winuser.h"

namespace platform::core_internal {

// Shows, on the main thread, the message boxes other threads asked for.
void ShowPendingMessageBoxes();

void ResetWindows();
void ResetMessageBoxes();

// Waits, for real and at most `bound`, until every thread started with
// CreateThread has ended or is inside a wait that nothing signalled would
// end (a wait with a timeout counts as waiting); false when the bound ran
// out first.  The headless host's clock moves only then.
bool WaitUntilThreadsWait(std::chrono::milliseconds bound);
// While it lives, the calling thread counts as waiting: it is held inside a
// call by a test (platform::faults::Hold), which only the test ends.
class HeldCall {
public:
    HeldCall();
    ~HeldCall();
    HeldCall(const HeldCall&) = delete;
    HeldCall& operator=(const HeldCall&) = delete;
};

// On a thread other than the main one: pauses it for a random few real
// milliseconds while a test asks for it (headless::SetThreadPauses), at the
// points where a slow machine would leave it behind (its start, each wake,
// each sleep, each sound buffer it unlocks, each band it draws).  Costs a
// load while off.
void PauseThread();

}  // namespace platform::core_internal

// Child controls (controls.cpp), reached from the window calls.
namespace platform::core_internal {

bool IsControlClass(const char* className);
// Null for a class that is no control class or a parent that is no window.
HWND CreateControl(const char* className, const char* text, DWORD style, int x, int y, int width,
                   int height, HWND parent, int id);
bool IsControl(HWND window);
LRESULT ControlMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
// A mouse message of a window with controls (or of a control) handled by
// the control under the pointer or holding it; false when none takes it.
bool RouteMouse(const MSG& msg);
// Destroys a control, or every control of a parent window.
void DestroyControls(HWND window);
// Calls the painter for every window marked dirty.
void PaintDirtyControls();
void ResetControls();

}  // namespace platform::core_internal
