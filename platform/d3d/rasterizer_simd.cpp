/*
 * Detects the processor's widest vector set once, on first use, and keeps a separate atomic
 * override that can only narrow it; readers take the override if one is set and the detected width
 * otherwise.
 */
#include "platform/d3d/rasterizer_simd.h"

#include <algorithm>
#include <atomic>

namespace platform::d3d {
namespace {

VectorWidth Detect() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return VectorWidth::kAvx512;
    if (__builtin_cpu_supports("avx2")) return VectorWidth::kAvx2;
#endif
    return VectorWidth::kBaseline;
}

std::atomic<int> g_inUse{-1};  // -1: not chosen yet, the widest

}  // namespace

VectorWidth WidestVectors() {
    static const VectorWidth widest = Detect();
    return widest;
}

VectorWidth Vectors() {
    const int w = g_inUse.load(std::memory_order_relaxed);
    return w < 0 ? WidestVectors() : static_cast<VectorWidth>(w);
}

void UseVectors(VectorWidth width) {
    // The enum's values rise with width, so the smaller one wins: asking for kAvx512 (2) where
    // kAvx2 (1) is the widest stores 1.
    g_inUse.store(static_cast<int>(std::min(width, WidestVectors())), std::memory_order_relaxed);
}

}  // namespace platform::d3d
