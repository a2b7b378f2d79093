/*
 * Runs the settings program from start-up to exit code. ConfigMain makes the window first, since
 * the input devices need its handle, then loads the settings and builds the panels that show them.
 * Window messages reach the static WndProc, which finds its object in the window's user data, and
 * HandleMessage passes clicks and scrolls to the shared ConfigState. The exits in HandleMessage
 * post a quit message, on which the loop in ConfigMain ends.
 */
#include "config/config_window.h"

#include "config/config_state.h"
#include "foundation/error_box.h"
#include "foundation/input_devices.h"
#include "foundation/message_loop.h"
#include "platform/core/controls.h"

namespace config {
namespace {

constexpr int kIconId = 101;
constexpr int kClientWidth = 410;
constexpr int kClientHeight = 350;

}  // namespace

bool ConfigWindow::RegisterClass(HINSTANCE inst, const char* className, int menuId) {
    windowClass = WNDCLASSA{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &ConfigWindow::WndProc;
    windowClass.hInstance = inst;
    windowClass.hIcon = LoadIconA(inst, MAKEINTRESOURCEA(kIconId));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Windows takes a system colour index plus one in place of a brush handle; the one keeps index
    // 0 distinct from a null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszMenuName = menuId ? MAKEINTRESOURCEA(menuId) : nullptr;
    windowClass.lpszClassName = className;
    return RegisterClassA(&windowClass) != 0;
}

bool ConfigWindow::Create(HINSTANCE inst, const char* className, int showCommand) {
    instance = inst;
    // The window has no menu, so counting one makes the client area a menu
    // bar taller than 350: the save and cancel buttons reach y 360.
    const int width = kClientWidth + GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXDLGFRAME) +
                      GetSystemMetrics(SM_CXBORDER);
    const int height = kClientHeight + GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYMENU) +
                       GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYBORDER) +
                       GetSystemMetrics(SM_CYCAPTION);
    // Half of what the window leaves free goes on each side: a 1024 wide screen and a 418 wide
    // window give x 303.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    hwnd = CreateWindowExA(0, className, kWindowTitle, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, x, y,
                           width, height, nullptr, menu, inst, nullptr);
    if (!hwnd) return false;
    // Messages sent while CreateWindowExA runs come before this store, so WndProc gives those to
    // DefWindowProcA.
    SetWindowLongPtrA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(hwnd, showCommand);
    UpdateWindow(hwnd);
    return true;
}

LRESULT ConfigWindow::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ConfigWindow*>(GetWindowLongPtrA(window, GWL_USERDATA));
    if (self) return self->HandleMessage(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT ConfigWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ConfigState* state = GetConfigState();
    switch (message) {
    // WM_DESTROY is sent here as a plain message, so DefWindowProcA does not get to destroy the
    // window and only the quit message is posted.
    case WM_CLOSE: SendMessageA(window, WM_DESTROY, 0, 0); return 0;
    // A key capture that takes the quit message off the queue sends WM_DESTROY, and this posts a
    // fresh one for the main loop.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_NOTIFY: return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // Ids 150 to 153 stand for players 0 to 3, so 152 captures for player 2. CaptureKeys
        // dispatches messages itself, so this handler is entered again before the call returns.
        // Saving quits only when SaveSettings returns true.
        if (id >= kSetButtonId && id < kSetButtonId + 4) state->CaptureKeys(instance, window, id - kSetButtonId);
        else if (id == kSaveButtonId && state->SaveSettings(window)) PostQuitMessage(0);
        else if (id == kCancelButtonId) PostQuitMessage(0);
        return 0;
    }
    case WM_HSCROLL:
        state->optionPanel.OnHScroll(instance, window, &state->optionRecord, wParam, lParam);
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

ConfigWindow* GetConfigWindow() {
    static ConfigWindow* window = new ConfigWindow();
    return window;
}

int ConfigMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR, int showCommand) {
    const char* className = kWindowTitle;
    ConfigWindow* window = GetConfigWindow();
    ConfigState* state = GetConfigState();
    GetInputDevices();
    if (!previousInstance && !window->RegisterClass(instance, className, 0)) return 0;
    if (!window->Create(instance, className, showCommand)) return 0;
    if (!InitDInput(instance) || !InitKeyDevice(window->hwnd) || !InitJoyDevice(window->hwnd)) return 0;
    // Must come before CreatePanels, which copies the records into the controls' texts and
    // positions.
    state->LoadSettings();
    if (!state->CreatePanels(instance, window->hwnd)) return 0;

    MSG msg{};
    for (;;) {
        const MessageTurn turn = DispatchWaitingMessage(&msg);
        if (turn == MessageTurn::Quit) break;
        // Sleeps until a message arrives, so the loop does not spin on an empty queue.
        if (turn == MessageTurn::Empty) WaitMessage();
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace config
