// The SDL backend's game window, for the parts of the layer that draw into
// it (presenting, full screen) and the message-box window.
#pragma once

#include "platform/core/win32.h"

struct SDL_Window;

namespace platform::sdl {

// The game window, or null before it exists and on the headless backend.
SDL_Window* GameWindow();
// The SDL window of a top-level window, or null (headless, a control).
SDL_Window* WindowOf(HWND window);

}  // namespace platform::sdl
