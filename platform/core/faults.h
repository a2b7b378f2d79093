// Switches that make a named platform call fail, for the headless tests.
// A stand-in asks Take("IDirect3DDevice9::Present") (its own name, as the
// game calls it) at its start; when a failure is armed it answers that
// result instead of doing its work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::faults {

// Arms a failure: after `after` calls that go through, the next `times`
// calls of `call` answer `result` (times < 0: every call until cleared).
void Arm(std::string_view call, std::int64_t result, int times = -1, int after = 0);
void Clear(std::string_view call);
// Clears every failure and lets every held call go.
void ClearAll();

// Holds `call`: from now on a thread that makes it waits inside it until
// Release (or ClearAll), so a test can keep a worker's call under way.  The
// hold gives way by itself after a minute, so a test that forgets cannot
// hang.  The held call then does its work as usual.
void Hold(std::string_view call);
void Release(std::string_view call);
// How many threads wait in a held `call` right now.
int Waiting(std::string_view call);

// Called by the stand-ins.  Consumes one armed failure of `call`; waits while
// the call is held.
std::optional<std::int64_t> Take(std::string_view call);

// Counts every Take of a name, armed or not, so tests can see which calls ran.
int CallCount(std::string_view call);

}  // namespace platform::faults
