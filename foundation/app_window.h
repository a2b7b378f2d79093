// The game window: its class, its creation, its message handling (close,
// activation, Alt+Enter) and the switch between window and full screen.
#pragma once

#include "platform/core/winuser.h"

class AppWindow {
public:
    // Fills and registers the window class; 0 on failure.
    ATOM RegisterWindowClass(HINSTANCE instance, const char* className, int menuId);
    // Creates the 640 x 480 window centred on the screen and shows it;
    // false when it cannot be created.
    bool Create(HINSTANCE instance, const char* className, const char* title, int showCommand);
    // Between window and full screen: the debug font made again, the device
    // reset, the render states set again, the option's screen mode flipped.
    void ToggleScreenMode();

    static LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd = nullptr;
    WNDCLASSA windowClass{};
};

AppWindow* GetAppWindow();

// The program: creates the single instances, opens the window, brings up
// the devices and runs the main loop.  The exit code (0 on a normal exit),
// or 0 when start-up fails.  With the program's entry
// (program/), which alone sees every folder of the game.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
// Whether the last WinMain got through start-up to its main loop: the
// program's own exit status tells a failed start from a normal end.
bool WinMainStartedUp();
