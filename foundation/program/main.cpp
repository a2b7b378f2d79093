// The game program: the SDL backend, our own message-box window, WinMain.
#include "foundation/app_window.h"
#include "platform/core/backend.h"
#include "platform/text/message_box_window.h"

int main() {
    platform::SelectBackend(platform::BackendKind::Sdl);
    platform::text::InstallMessageBoxWindow();
    return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
}
