// Links between the files of the core library; not for game code.
#pragma once

namespace platform::core_internal {

// Shows, on the main thread, the message boxes other threads asked for.
void ShowPendingMessageBoxes();
// Wakes a main thread that waits in WaitMessage (SDL), from any thread.
void WakeMainThread();
// Initialises SDL's video and event subsystems once (SDL backend).
bool EnsureSdlVideo();

void ResetWindows();
void ResetInput();
void ResetMessageBoxes();

}  // namespace platform::core_internal
