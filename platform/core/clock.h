// The headless host's virtual clock.  Sleep on the main thread advances
// it, by exactly what was asked, once every thread the game started waits
// (the game's other threads take no virtual time: a worker's own Sleep only
// yields); timeGetTime reads it.  Listeners (the headless mixer) run on the
// main thread after every advance, with the old and the new time.
#pragma once

#include <functional>

#include "platform/core/win32.h"

namespace platform::headless {

// Main thread only, as the clock's listeners wait for the game's other
// threads.
void SetClock(DWORD now);
void AdvanceClock(DWORD ms);

using ClockListener = std::function<void(DWORD from, DWORD to)>;
// Returns an id for RemoveClockListener.
int AddClockListener(ClockListener listener);
void RemoveClockListener(int id);

// Total milliseconds that Sleep was asked for on the main thread, for tests
// of the frame timer's sleeps.
DWORD TotalSleptMs();
void ResetSleepRecord();

}  // namespace platform::headless
