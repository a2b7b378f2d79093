#include "platform/core/faults.h"

#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <map>
#include <mutex>
#include <tuple>
#include <type_traits>

#include "platform/core/internal.h"

namespace platform::faults {
namespace {
struct Armed {
    std::int64_t result = 0;
    int times = 0;
    int after = 0;
};
// What is armed or held for one name, beside its public Site.  Guarded by
// g_mutex; the site's `active` says whether either is set.
struct Entry {
    Site site;
    bool armed = false;
    Armed failure;
    bool held = false;
    int waiting = 0;
};
constexpr auto kLongestHold = std::chrono::minutes(1);
// Never destroyed: threads still running while the process ends may ask.
// Map nodes never move, so a Site handed out stays where it is.
std::mutex& g_mutex = *new std::mutex;
std::condition_variable& g_released = *new std::condition_variable;
std::map<std::string, Entry, std::less<>>& g_entries = *new std::map<std::string, Entry, std::less<>>;

Entry& EntryLocked(std::string_view call) {
    auto it = g_entries.find(call);
    if (it == g_entries.end()) it = g_entries.emplace(std::piecewise_construct, std::forward_as_tuple(call), std::tuple<>()).first;
    return it->second;
}

// A site is the first member of its entry.
Entry& EntryOf(Site& site) {
    static_assert(std::is_standard_layout_v<Entry> && offsetof(Entry, site) == 0);
    return reinterpret_cast<Entry&>(site);
}

void UpdateActive(Entry& e) { e.site.active.store(e.armed || e.held, std::memory_order_release); }
}  // namespace

Site& SiteOf(std::string_view call) {
    std::lock_guard lock(g_mutex);
    return EntryLocked(call).site;
}

void Arm(std::string_view call, std::int64_t result, int times, int after) {
    std::lock_guard lock(g_mutex);
    Entry& e = EntryLocked(call);
    e.armed = true;
    e.failure = Armed{result, times, after};
    UpdateActive(e);
}

void Clear(std::string_view call) {
    std::lock_guard lock(g_mutex);
    auto it = g_entries.find(call);
    if (it == g_entries.end()) return;
    it->second.armed = false;
    UpdateActive(it->second);
}

void ClearAll() {
    std::lock_guard lock(g_mutex);
    for (auto& [name, e] : g_entries) {
        e.armed = false;
        e.held = false;
        e.site.count.store(0, std::memory_order_relaxed);
        UpdateActive(e);
    }
    g_released.notify_all();
}

void Hold(std::string_view call) {
    std::lock_guard lock(g_mutex);
    Entry& e = EntryLocked(call);
    e.held = true;
    UpdateActive(e);
}

void Release(std::string_view call) {
    std::unique_lock lock(g_mutex);
    auto it = g_entries.find(call);
    if (it != g_entries.end()) {
        it->second.held = false;
        UpdateActive(it->second);
    }
    g_released.notify_all();
    if (it != g_entries.end()) g_released.wait_for(lock, kLongestHold, [&] { return it->second.waiting == 0; });
}

int Waiting(std::string_view call) {
    std::lock_guard lock(g_mutex);
    auto it = g_entries.find(call);
    return it == g_entries.end() ? 0 : it->second.waiting;
}

std::optional<std::int64_t> TakeActive(Site& site) {
    Entry& e = EntryOf(site);
    std::unique_lock lock(g_mutex);
    if (e.held) {
        ++e.waiting;
        {  // no longer counted as waiting by the time Release hears it left
            const core_internal::HeldCall held;
            g_released.wait_for(lock, kLongestHold, [&] { return !e.held; });
        }
        --e.waiting;
        g_released.notify_all();
    }
    if (!e.armed) return std::nullopt;
    if (e.failure.after > 0) {
        --e.failure.after;
        return std::nullopt;
    }
    const std::int64_t result = e.failure.result;
    if (e.failure.times > 0 && --e.failure.times == 0) {
        e.armed = false;
        UpdateActive(e);
    }
    return result;
}

int CallCount(std::string_view call) {
    std::lock_guard lock(g_mutex);
    auto it = g_entries.find(call);
    return it == g_entries.end() ? 0 : it->second.site.count.load(std::memory_order_relaxed);
}

}  // namespace platform::faults
