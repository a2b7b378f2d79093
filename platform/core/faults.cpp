#include "platform/core/faults.h"

#include <map>
#include <mutex>

namespace platform::faults {
namespace {
struct Armed {
    std::int64_t result = 0;
    int times = 0;
};
// Never destroyed: threads still running while the process ends may ask.
std::mutex& g_mutex = *new std::mutex;
std::map<std::string, Armed, std::less<>>& g_armed = *new std::map<std::string, Armed, std::less<>>;
std::map<std::string, int, std::less<>>& g_counts = *new std::map<std::string, int, std::less<>>;
}  // namespace

void Arm(std::string_view call, std::int64_t result, int times) {
    std::lock_guard lock(g_mutex);
    g_armed[std::string(call)] = Armed{result, times};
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
}

std::optional<std::int64_t> Take(std::string_view call) {
    std::lock_guard lock(g_mutex);
    auto count = g_counts.find(call);
    if (count == g_counts.end())
        g_counts.emplace(std::string(call), 1);
    else
        ++count->second;
    auto it = g_armed.find(call);
    if (it == g_armed.end()) return std::nullopt;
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
