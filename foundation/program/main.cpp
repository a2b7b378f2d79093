// The game program: the SDL host, WinMain.
#include "foundation/app_window.h"
#include "platform/core/backend.h"

int main() {
    platform::SelectBackend(platform::BackendKind::Sdl);
    return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
}
