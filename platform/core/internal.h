// Links between the files of the core library and the hosts; not for game
// code.
#pragma once

#include "platform/core/win32.h"
#include "platform/core/winuser.h"

namespace platform::core_internal {

// Shows, on the main thread, the message boxes other threads asked for.
void ShowPendingMessageBoxes();

void ResetWindows();
void ResetMessageBoxes();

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
