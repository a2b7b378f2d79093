// The settings program's window: one fixed-size window titled
// "Harumonariaコンフィグ" holding the player and option panels, its message
// handling, and the program's entry.
#pragma once

#include "platform/core/winuser.h"

namespace config {

class ConfigWindow {
public:
    // Registers the window class (the button-face background, no menu);
    // false on failure.
    bool RegisterClass(HINSTANCE instance, const char* className, int menuId);
    // Creates the window (a client area of 410 × 350 plus one menu bar's
    // height, centred on the screen, neither resizable nor maximisable),
    // shows and updates it; false on failure.
    bool Create(HINSTANCE instance, const char* className, int showCommand);

    static LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd = nullptr;
    HINSTANCE instance = nullptr;
    WNDCLASSA windowClass{};
    HMENU menu = nullptr;
};

// The single instance, made on first use and kept to the end.
ConfigWindow* GetConfigWindow();

// The program: the window, the input devices, both settings files read (or
// made), the panels and the message loop.  The quit message's exit code, or
// 0 when start-up fails.
int ConfigMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

}  // namespace config
