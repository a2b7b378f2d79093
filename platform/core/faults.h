// Switches that make a named platform call fail, for the headless tests.
// A stand-in asks Take<"IDirect3DDevice9::Present">() (its own name, as the
// game calls it) at its start; when a failure is armed it answers that
// result instead of doing its work.  While nothing is armed or held for a
// name, asking costs a count and a flag read: the stand-ins the game calls
// every frame ask too.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::faults {

// Arms a failure: after `after` calls that go through, the next `times`
// calls of `call` answer `result` (times < 0: every call until cleared).
void Arm(std::string_view call, std::int64_t result, int times = -1, int after = 0);
void Clear(std::string_view call);
// Clears every failure and every count and lets every held call go.
void ClearAll();

// Holds `call`: from now on a thread that makes it waits inside it until
// Release (or ClearAll), so a test can keep a worker's call under way.  The
// hold gives way by itself after a minute, so a test that forgets cannot
// hang.  The held call then does its work as usual.  Release returns once
// the threads it held have left the hold (the headless clock counts a held
// thread as waiting, so that a sleep right after waits for its work).
void Hold(std::string_view call);
void Release(std::string_view call);
// How many threads wait in a held `call` right now.
int Waiting(std::string_view call);

// Counts every Take of a name, armed or not, so tests can see which calls ran.
int CallCount(std::string_view call);

// One name's count and whether anything is armed or held for it.  A name
// has one Site for the whole run (never moved, never destroyed).
struct Site {
    std::atomic<int> count{0};
    std::atomic<bool> active{false};
};
Site& SiteOf(std::string_view call);
// The slow part of Take, while `site` is active: consumes one armed failure,
// waits while the call is held.
std::optional<std::int64_t> TakeActive(Site& site);

inline std::optional<std::int64_t> Take(Site& site) {
    site.count.fetch_add(1, std::memory_order_relaxed);
    if (!site.active.load(std::memory_order_acquire)) return std::nullopt;
    return TakeActive(site);
}

// Called by the stand-ins.  Consumes one armed failure of `call`; waits while
// the call is held.  A name made at the call (a file's, a device kind's)
// is looked up on each call.
inline std::optional<std::int64_t> Take(std::string_view call) { return Take(SiteOf(call)); }

// A name written at the call, as a template argument: its site is looked up
// once.
template <std::size_t N>
struct CallName {
    char text[N];
    constexpr CallName(const char (&name)[N]) { std::copy_n(name, N, text); }
    constexpr std::string_view View() const { return {text, N - 1}; }
};

template <CallName call>
std::optional<std::int64_t> Take() {
    static Site& site = SiteOf(call.View());
    return Take(site);
}

}  // namespace platform::faults
