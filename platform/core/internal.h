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

// Waits, for real, until every thread started with CreateThread has ended,
// is inside a wait that nothing signalled (nor an event handed to it) would
// end and whose deadline the clock has not reached, or has been given up;
// meanwhile it hands the auto-reset events left set to the waits they end,
// by the clock's rule (clock.h).  A thread that gets nowhere near a wait
// within the bound (headless::SetThreadRunBound) is given up, named in a
// line on standard error, and waited for no more.  False when a thread was
// given up in this call.  The headless host's clock moves only after it.
bool SettleThreads();
std::chrono::milliseconds ThreadRunBound();
// The soonest deadline of a timed wait of a thread not given up, in
// milliseconds from `now` (the virtual clock); false when none waits so.
bool NextDeadline(DWORD now, DWORD* in);
// The virtual clock moved: timed waits look at it again.
void ClockMoved();
// A sleep of `ms` of a thread CreateThread started, as a timed wait on the
// headless host's clock: it ends when the clock reaches its deadline.  False
// (and nothing done) for any other thread, or for no time.
bool SleepOnTheClock(DWORD ms);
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
