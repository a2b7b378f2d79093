// Links between the files of the core library and the hosts; not for game
// code.
#pragma once

namespace platform::core_internal {

// Shows, on the main thread, the message boxes other threads asked for.
void ShowPendingMessageBoxes();

void ResetWindows();
void ResetMessageBoxes();

}  // namespace platform::core_internal
