#include "platform/core/faults.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "platform/core/internal.h"

namespace platform::faults {
namespace {
struct Armed {
    std::int64_t result = 0;
    int times = 0;
    int after = 0;
};
constexpr auto kLongestHold = std::chrono::minutes(1);
// Never destroyed: threads still running while the process ends may ask.
std::mutex& g_mutex = *new std::mutex;
std::condition_variable& g_released = *new std::condition_variable;
std::map<std::string, Armed, std::less<>>& g_armed = *new std::map<std::string, Armed, std::less<>>;
std::map<std::string, int, std::less<>>& g_counts = *new std::map<std::string, int, std::less<>>;
std::set<std::string, std::less<>>& g_held = *new std::set<std::string, std::less<>>;
std::map<std::string, int, std::less<>>& g_waiting = *new std::map<std::string, int, std::less<>>;
}  // namespace

void Arm(std::string_view call, std::int64_t result, int times, int after) {
    std::lock_guard lock(g_mutex);
    g_armed[std::string(call)] = Armed{result, times, after};
}

void Clear(std::string_view call) {
    std::lock_guard lock(g_mutex);
    auto it = g_armed.find(call);
    if (it != g_armed.end()) g_armed.erase(it);
}

void ClearAll() {
    std::lock_guard lock(g_mutex);
    g_armed.clear();
    g_counts.clear();
    g_held.clear();
    g_released.notify_all();
}

void Hold(std::string_view call) {
    std::lock_guard lock(g_mutex);
    g_held.emplace(call);
}

void Release(std::string_view call) {
    std::lock_guard lock(g_mutex);
    auto it = g_held.find(call);
    if (it != g_held.end()) g_held.erase(it);
    g_released.notify_all();
}

int Waiting(std::string_view call) {
    std::lock_guard lock(g_mutex);
    auto it = g_waiting.find(call);
    return it == g_waiting.end() ? 0 : it->second;
}

std::optional<std::int64_t> Take(std::string_view call) {
    std::unique_lock lock(g_mutex);
    auto count = g_counts.find(call);
    if (count == g_counts.end())
        g_counts.emplace(std::string(call), 1);
    else
        ++count->second;
    if (g_held.find(call) != g_held.end()) {
        int& waiting = g_waiting[std::string(call)];
        ++waiting;
        const core_internal::HeldCall held;
        g_released.wait_for(lock, kLongestHold, [&] { return g_held.find(call) == g_held.end(); });
        --waiting;
    }
    auto it = g_armed.find(call);
    if (it == g_armed.end()) return std::nullopt;
    if (it->second.after > 0) {
        --it->second.after;
        return std::nullopt;
    }
    std::int64_t result = it->second.result;
    if (it->second.times > 0 && --it->second.times == 0) g_armed.erase(it);
    return result;
}

int CallCount(std::string_view call) {
    std::lock_guard lock(g_mutex);
    auto it = g_counts.find(call);
    return it == g_counts.end() ? 0 : it->second;
}

}  // namespace platform::faults
