// Which backend the platform layer runs on.  The game program selects SDL
// before WinMain; the tests select the headless backend.  Every concern of
// the layer (window and input, drawing, sound, message boxes) asks
// CurrentBackend() to choose its path.
#pragma once

namespace platform {

enum class BackendKind { Headless, Sdl };

// Must be called once, on the main thread, before any other call of the
// layer.  The thread that calls it is the main thread from then on.
void SelectBackend(BackendKind kind);
BackendKind CurrentBackend();
bool IsMainThread();

}  // namespace platform
