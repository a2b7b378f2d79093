// The SDL backend's game window, for the parts of the layer that draw into
// it (presenting, full screen) and the message-box window.
#pragma once

struct SDL_Window;

namespace platform::sdl {

// The game window, or null before it exists and on the headless backend.
SDL_Window* GameWindow();

}  // namespace platform::sdl
