// Which host the platform layer runs on (platform/host/host.h).  The game
// program selects SDL before WinMain; the tests select the headless host.
#pragma once

namespace platform {

enum class BackendKind { Headless, Sdl };

// Must be called once, on the main thread, before any other call of the
// layer.  The thread that calls it is the main thread from then on.
void SelectBackend(BackendKind kind);
bool IsMainThread();

}  // namespace platform
