/*
 * Draws one picture's bands on a pool of threads and judges from measured times whether the next
 * picture is worth sharing out. Run publishes a picture under mutex_, wakes the helpers and takes
 * bands itself; TakeBands hands them out through the next_ counter, and finished_ tells Run when
 * the last is done. One picture's state is held at a time, so calls of Run must not overlap.
 */
#include "platform/d3d/band_workers.h"

#include <algorithm>
#include <atomic>

#include "platform/core/internal.h"

namespace platform::d3d {
namespace {
std::atomic<int> g_threads{1};
std::atomic<std::int64_t> g_heavierThan{0};  // microseconds

std::chrono::nanoseconds Bound() { return std::chrono::microseconds(g_heavierThan.load(std::memory_order_relaxed)); }
}  // namespace

int DrawingThreads() { return g_threads.load(std::memory_order_relaxed); }

void UseDrawingThreads(int threads, std::chrono::microseconds heavierThan) {
    g_threads.store(std::clamp(threads, 1, kMostDrawingThreads), std::memory_order_relaxed);
    g_heavierThan.store(std::max<std::int64_t>(0, heavierThan.count()), std::memory_order_relaxed);
}

// A bound of 0 skips the measurements altogether.
bool PictureSharing::Next() const {
    if (Bound().count() == 0) return true;
    return share_ && holdOff_ == 0 && sharedInARow_ < kProbe;
}

void PictureSharing::Drawn(std::chrono::nanoseconds bands, std::chrono::nanoseconds elapsed, bool shared) {
    const std::chrono::nanoseconds bound = Bound();
    if (!shared) {
        alone_ = bands;
        sharedInARow_ = 0;
        // The hold-off counts down only on pictures drawn alone, and alone_ is refreshed
        // meanwhile.
        if (holdOff_ > 0) {
            --holdOff_;
            share_ = false;
            return;
        }
        // A picture drawn alone while sharing (kProbe) keeps it going while heavy.
        share_ = share_ ? bands * 4 >= bound * 3 : bands >= bound;
        return;
    }
    ++sharedInARow_;
    // With alone_ at 8 ms, sharing pays when elapsed is at most 6 ms and the bands add up to at
    // most 9 ms.
    const bool paid = elapsed * 4 <= alone_ * 3 && bands * 8 <= alone_ * 9;
    if (!paid) {
        holdOff_ = kHoldOff;
        share_ = false;
        return;
    }
    share_ = bands * 4 >= bound * 3;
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
        // The reference outlives the unlock: Run cannot return and drop draw until this band is
        // counted in finished_.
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
        // Comparing picture numbers ignores spurious wake-ups; a helper that wakes late finds no
        // band left and waits again.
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
