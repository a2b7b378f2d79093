// The game program: the SDL host, WinMain.
#include "foundation/app_window.h"
#include "platform/core/backend.h"

int main() {
    platform::SelectBackend(platform::BackendKind::Sdl);
    const int code = WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
    // A start that failed has said why (a message box, or standard error
    // where none can be shown); the shell sees the failure too.
    return WinMainStartedUp() ? code : 1;
}
