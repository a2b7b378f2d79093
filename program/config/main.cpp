// The settings program: the SDL host and the painter of the window's
// controls, then ConfigMain.
#include "config/config_window.h"
#include "platform/core/backend.h"
#include "platform/text/control_painter.h"

int main() {
    platform::SelectBackend(platform::BackendKind::Sdl);
    platform::text::InstallControlPainter();
    return config::ConfigMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
}
