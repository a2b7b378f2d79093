/*
 * Opens the game window and routes its messages to the AppWindow object behind it.
 * RegisterWindowClass has to run before Create, with the same class name. Create stores the
 * object's address in the window's user data, and the static WndProc reads it back to reach
 * HandleMessage. From there activation changes drive the input devices, and Alt+Enter drives
 * ToggleScreenMode, which works on the shared graphics device, debug font, sprite renderer and
 * option record.
 */
#include "foundation/app_window.h"

#include "foundation/debug_font.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/sprite_renderer.h"

namespace {
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;
constexpr int kIconResource = 102;
// Of a key-down's lParam: the key was already down (an auto-repeat).
constexpr LPARAM kRepeatedKey = LPARAM{1} << 30;
}  // namespace

ATOM AppWindow::RegisterWindowClass(HINSTANCE instance, const char* className, int menuId) {
    windowClass = WNDCLASSA{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = AppWindow::WndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = MAKEINTRESOURCEA(menuId);
    windowClass.lpszClassName = className;
    return RegisterClassA(&windowClass);
}

bool AppWindow::Create(HINSTANCE instance, const char* className, const char* title, int showCommand) {
    // CreateWindowExA takes the outer size, so frame and caption are added to the picture's size.
    // With metrics of 2, 3 and 1 the width is 640 + 6 = 646, and on a 1920 pixel screen x becomes
    // (1920 - 646) / 2 = 637.
    const int width = kClientWidth + GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXDLGFRAME) +
                      GetSystemMetrics(SM_CXBORDER);
    const int height = kClientHeight + GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYDLGFRAME) +
                       GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION);
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    hwnd = CreateWindowExA(0, className, title, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, x, y,
                           width, height, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return false;
    ShowWindow(hwnd, showCommand);
    UpdateWindow(hwnd);
    // Messages sent during creation and the first showing arrive before this line, so WndProc
    // finds no object and leaves them to DefWindowProcA.
    SetWindowLongA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

void AppWindow::ToggleScreenMode() {
    GraphicsDevice* graphics = GetGraphicsDevice();
    DebugFont* font = GetDebugFont();
    font->Release();
    font->Create(graphics->device, 6, 12);
    graphics->ToggleWindowed(hwnd);
    // A device reset puts the render states back to their defaults, so this has to follow
    // ToggleWindowed.
    GetSpriteRenderer()->InitRenderState(graphics->device);
    // A reference into the shared record: the flip is in memory only, and Option.dat is not
    // written here.
    std::int16_t& mode = GetGameInfo()->option.screenMode;
    mode = mode == 0 ? 1 : 0;
}

LRESULT AppWindow::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<AppWindow*>(GetWindowLongA(window, GWL_USERDATA));
    if (self) return self->HandleMessage(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT AppWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        // The window stays; the quit message ends the main loop.
        SendMessageA(window, WM_DESTROY, 0, 0);
        return 0;
    case WM_ACTIVATEAPP:
        // Windows sends 1 on gaining and 0 on losing activation.
        if (wParam == 1)
            GetInputDevices()->Acquire(window);
        else
            GetInputDevices()->Unacquire(window);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_RETURN) {
            // A held Alt+Enter repeats its key-down: the screen switches once
            // a press, or it would flicker and end in either mode.
            if ((lParam & kRepeatedKey) == 0) ToggleScreenMode();
            return 0;
        }
        // Other Alt combinations, such as Alt+F4, go on to DefWindowProcA and keep their usual
        // effect.
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
