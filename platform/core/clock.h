// The headless host's virtual clock.  Sleep on the main thread advances
// it, by exactly what was asked, once every thread the game started waits
// (the game's other threads take no virtual time); timeGetTime reads it.
// Listeners (the headless mixer) run on the main thread after every advance,
// with the old and the new time, once the threads that advance woke have
// settled.
//
// Timed waits (WaitForSingleObject, WaitForMultipleObjects, and a worker's
// Sleep, which is a timed wait on nothing) run on this clock, on every
// thread:
// - A worker's wait ends when the clock reaches its deadline.  The clock
//   never passes a deadline: it stops there, the worker wakes and the
//   threads settle, the listeners hear the step, then it goes on.  So the
//   worker wakes at the same virtual millisecond in every run, whatever the
//   threads took for real, and what it does there (a sound it starts) is
//   done before the step is mixed.  A worker's Sleep(0) only yields.
// - A worker's wait is over once the clock reaches its deadline: what is
//   set in that millisecond (by a thread woken there, a listener, the main
//   thread) comes too late for it, and it times out.
// - The main thread's wait passes virtual time as a Sleep does (it is not
//   counted in TotalSleptMs): the threads settle first, and while nothing it
//   waits for is signalled the clock moves on, stopping at each worker's
//   deadline, to its own.  It ends at the first virtual millisecond at which
//   what it waits for is signalled, or at its deadline; a zero timeout only
//   lets the threads settle first.  It looks once more when the threads
//   woken at its deadline have settled, so it takes what they set there.
//   Real time never decides what it answers.
// - An object a wait is for lives until the wait ends, though its handle be
//   closed meanwhile: the waiter goes on waiting.
// - An auto-reset event set while threads CreateThread started wait for it
//   goes, of the waits it alone would end, to the one that began at the
//   earliest virtual millisecond, then to the thread started first, never
//   to whichever woke first for real.  Only a wait that was waiting when
//   the threads last settled takes it at once (whether one begun since, by
//   a thread running beside the one that sets it, began before the set is
//   real time's choice).  A set that finds none leaves the event set (once,
//   however often it is set), and no worker's wait takes it itself: the
//   threads' next settling (at the main thread's next Sleep, wait, thread
//   start or step of the clock) hands it, by the same rule, to the first of
//   the waits it then ends, and it stays set when it ends none.  A worker's
//   poll (a zero timeout) takes what is set at once.
// - A manual-reset event set ends at once every wait it would end that was
//   waiting when the threads last settled, the main thread's too (once the
//   threads have settled since it began), though it be reset before the
//   waiters run; a wait for all of it and a set auto-reset event takes that
//   one too, by the rule above.  Whether a wait begun since, by a thread
//   running beside the one that sets it, began before the set is real
//   time's choice: no worker's wait (but a poll) takes a set event itself,
//   and the threads' next settling ends a wait begun since by the event as
//   it then stands, in the same millisecond; a set and a reset before it
//   leave the wait waiting.
// - A thread that never settles (spinning on a flag with Sleep(0), polling
//   with a zero timeout, blocked outside the layer's waits) holds the clock
//   for the bound (SetThreadRunBound), with a line on standard error that
//   names it; from then on the clock waits for it no more, until it waits
//   again.  It runs on real time meanwhile: a wait of the main thread gives
//   it, before each step of the clock, that step's length of real time to
//   end the wait, and stops as soon as it waits again (or ends): the clock
//   then waits for it again and stops at its wait's deadline.  A thread it
//   starts or wakes is waited for as any other: the main thread's wait
//   stops giving real time as soon as that thread runs, and the clock stops
//   at the deadline of its wait.
#pragma once

#include <cstddef>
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

// The real time the clock waits for a thread that never waits before it
// gives the thread up: 30000 ms unless a test sets it (ResetAll keeps it).
void SetThreadRunBound(DWORD ms);

// The threads CreateThread started that have not ended, on either host (a
// forked child starts with none: its parent's are not in it).
std::size_t RunningThreadCount();

}  // namespace platform::headless
