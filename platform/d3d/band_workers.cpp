#include "platform/d3d/band_workers.h"

#include <algorithm>
#include <atomic>

#include "platform/core/internal.h"

namespace platform::d3d {
namespace {
std::atomic<int> g_threads{1};
std::atomic<std::int64_t> g_heavierThan{0};  // microseconds
}  // namespace

int DrawingThreads() { return g_threads.load(std::memory_order_relaxed); }

void UseDrawingThreads(int threads, std::chrono::microseconds heavierThan) {
    g_threads.store(std::clamp(threads, 1, kMostDrawingThreads), std::memory_order_relaxed);
    g_heavierThan.store(std::max<std::int64_t>(0, heavierThan.count()), std::memory_order_relaxed);
}

bool ShareNextPicture(std::chrono::nanoseconds last, bool shared) {
    const std::chrono::nanoseconds bound = std::chrono::microseconds(g_heavierThan.load(std::memory_order_relaxed));
    return shared ? last * 4 >= bound * 3 : last >= bound;
}

BandWorkers::BandWorkers(int threads) {
    for (int i = 1; i < threads; ++i) helpers_.emplace_back([this] { Help(); });
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

void BandWorkers::TakeBands(std::unique_lock<std::mutex>& lock) {
    while (draw_ && next_ < bands_) {
        const int band = next_++;
        const std::function<void(int)>& draw = *draw_;
        lock.unlock();
        core_internal::PauseThread();
        draw(band);
        lock.lock();
        if (++finished_ == bands_) done_.notify_all();
    }
}

void BandWorkers::Help() {
    std::unique_lock lock(mutex_);
    unsigned seen = picture_;
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || picture_ != seen; });
        if (stopping_) return;
        seen = picture_;
        TakeBands(lock);
    }
}

void BandWorkers::Run(int bands, const std::function<void(int)>& draw) {
    if (bands <= 0) return;
    std::unique_lock lock(mutex_);
    draw_ = &draw;
    bands_ = bands;
    next_ = finished_ = 0;
    ++picture_;
    work_.notify_all();
    TakeBands(lock);
    // The helpers finish the bands they took; each takes a bounded share.
    done_.wait(lock, [&] { return finished_ == bands_; });
    draw_ = nullptr;
}

}  // namespace platform::d3d
