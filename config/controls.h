// The settings window's control makers: each a child of the window made with
// CreateWindowExA (extended style 0), null when it cannot be made.  Texts are
// UTF-8.
#pragma once

#include "platform/core/controls.h"
#include "platform/core/win32.h"

namespace config {

HWND CreateGroupBox(HINSTANCE instance, HWND parent, const char* text, int x, int y, int width, int height);
HWND CreatePushButton(HINSTANCE instance, HWND parent, const char* text, int x, int y, int width, int height,
                      int id);
// style: 0 for a caption, SS_CENTER | SS_SUNKEN for a value.
HWND CreateLabel(HINSTANCE instance, HWND parent, const char* text, int x, int y, int width, int height,
                 DWORD style);
// A horizontal bar of range 0..10 at position 0; `info` keeps what was set
// (range and position, page 1).
HWND CreateScrollBar(HINSTANCE instance, HWND parent, int x, int y, int width, int height, int id,
                     SCROLLINFO* info);
// first: the first button of its group (WS_GROUP).
HWND CreateRadioButton(HINSTANCE instance, HWND parent, const char* text, int x, int y, int width, int height,
                       int id, bool first);

// Moves a volume bar by one request of WM_HSCROLL (wParam): a line or a page
// left or right (one step, not past 0 or 10), the thumb's position, the
// left or right end; any other request keeps the position.  The bar shows
// the position afterwards, which `info` keeps.
void ScrollStep(HWND bar, SCROLLINFO* info, WPARAM wParam);

}  // namespace config
