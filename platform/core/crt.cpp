#include "platform/core/crt.h"

#include <atomic>

namespace hm {
namespace {
// One generator for the whole game.  Only the main thread draws; the atomic
// keeps a stray draw from another thread defined.
std::atomic<unsigned int> g_state{1};
}  // namespace

void srand(unsigned int seed) { g_state.store(seed, std::memory_order_relaxed); }

int rand() {
    unsigned int next = g_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
    g_state.store(next, std::memory_order_relaxed);
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

}  // namespace hm
