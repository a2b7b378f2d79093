// The headless host's audio out: every advance of the virtual clock mixes
// the playing buffers for that long and keeps the output for tests
// (platform/sound/headless_audio.h).
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/internal.h"
#include "platform/d3d/draw_record.h"
#include "platform/host/headless_host.h"
#include "platform/sound/headless_audio.h"
#include "platform/sound/mixer.h"

namespace platform::headless_host {
namespace {

using sound::kOutputChannels;
using sound::kOutputRate;
using sound::Mixer;

constexpr std::size_t kStepFrames = kOutputRate / 100;       // 10 ms
constexpr std::size_t kCaptureLimit = std::size_t{1} << 23;  // frames kept, about three minutes

// The mixed output kept for the tests.  Its room is mapped once for the most
// it ever holds (the limit and one step over it), so that it never moves
// while it grows; only the pages written cost memory.  The mixer writes
// every sample it is handed, so nothing is filled before it; and the room
// ahead is made ready a stretch at a time (about six seconds of output in
// one call), not a page at a time as the mixer first writes into it, which
// cost a fault every other step.  Kept pages stay ready once emptied.
class Capture {
public:
    // Room for `samples` more at the end, counted in from now on.
    std::int16_t* Grow(std::size_t samples) {
        Map();
        const std::size_t at = size_;
        size_ += samples;
        const std::size_t bytes = size_ * sizeof(std::int16_t);
        while (readyBytes_ < bytes) {
            // Without MADV_POPULATE_WRITE (an older kernel) each page is
            // made as it is first written, as before.
            const std::size_t length = std::min(kReadyStretch, kMostBytes - readyBytes_);
#ifdef MADV_POPULATE_WRITE
            madvise(reinterpret_cast<char*>(base_) + readyBytes_, length, MADV_POPULATE_WRITE);
#endif
            readyBytes_ += length;
        }
        return base_ + at;
    }
    // Drops the oldest `samples`.
    void DropOldest(std::size_t samples) {
        std::memmove(base_, base_ + samples, (size_ - samples) * sizeof(std::int16_t));
        size_ -= samples;
    }
    void Clear() { size_ = 0; }
    std::size_t Size() const { return size_; }
    const std::int16_t* Data() const { return base_; }

private:
    static constexpr std::size_t kMostBytes = (kCaptureLimit + kStepFrames) * kOutputChannels * sizeof(std::int16_t);
    static constexpr std::size_t kReadyStretch = std::size_t{1} << 20;

    void Map() {
        if (base_) return;
        void* room = mmap(nullptr, kMostBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (room == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<std::int16_t*>(room);
    }

    std::int16_t* base_ = nullptr;  // never unmapped: the capture lives as long as the process
    std::size_t size_ = 0;          // samples kept
    std::size_t readyBytes_ = 0;    // from the start, the bytes made ready
};

// Guarded by the mixer's mutex.
int g_listener = 0;
std::uint64_t g_clockMs = 0;
std::uint64_t g_mixedFrames = 0;
Capture& g_capture = *new Capture;
std::atomic<bool> g_lockstep{true};

// A notification asked a buffer's owner to refill it: the mix goes on once
// it has.  The refill threads run until each waits again (none takes
// virtual time; the clock moves on the main thread alone); a refill still
// missing then will never come.  A thread that ran the whole bound without
// waiting is given up as for any wait of the clock, once: the mix goes on
// without its refill.
void WaitForRefills(Mixer& mixer, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    const bool settled = core_internal::SettleThreads();
    lock.lock();
    if (!mixer.RefillPending()) return;
    if (!settled)
        std::fprintf(stderr, "headless: the mix waited %lld ms for a refill; it goes on without it\n",
                     static_cast<long long>(core_internal::ThreadRunBound().count()));
    mixer.DropPendingRefills();
}

void Advance(DWORD from, DWORD to) {
    Mixer& mixer = Mixer::Instance();
    std::unique_lock lock(mixer.mutex);
    g_clockMs += static_cast<DWORD>(to - from);
    const std::uint64_t target = g_clockMs * kOutputRate / 1000;
    while (g_mixedFrames < target) {
        if (g_lockstep.load() && mixer.RefillPending()) WaitForRefills(mixer, lock);
        const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(kStepFrames, target - g_mixedFrames));
        g_mixedFrames += frames;
        if (!headless::Recording()) {  // the cursors move, nothing is kept
            mixer.MixLocked(nullptr, frames);
            continue;
        }
        // Mixed straight onto the end of the capture: no copy and no
        // allocation a step.
        mixer.MixLocked(g_capture.Grow(frames * kOutputChannels), frames);
        if (g_capture.Size() > kCaptureLimit * kOutputChannels) g_capture.DropOldest((kCaptureLimit / 2) * kOutputChannels);
    }
}

class HeadlessAudio final : public host::Audio {
public:
    bool Start() override {
        {
            std::lock_guard lock(Mixer::Instance().mutex);
            g_clockMs = 0;
            g_mixedFrames = 0;
            g_capture.Clear();
        }
        g_listener = headless::AddClockListener(Advance);
        return true;
    }
    void Stop() override {
        if (!g_listener) return;
        headless::RemoveClockListener(g_listener);
        g_listener = 0;
    }
};

}  // namespace

host::Audio& Audio() {
    static HeadlessAudio& audio = *new HeadlessAudio;
    return audio;
}

}  // namespace platform::headless_host

namespace platform::headless {

using headless_host::g_capture;
using headless_host::g_mixedFrames;

std::vector<std::int16_t> TakeMixedAudio() {
    std::lock_guard lock(sound::Mixer::Instance().mutex);
    // Copied out, so that the capture keeps its room.
    std::vector<std::int16_t> out(g_capture.Data(), g_capture.Data() + g_capture.Size());
    g_capture.Clear();
    return out;
}

void ClearMixedAudio() {
    std::lock_guard lock(sound::Mixer::Instance().mutex);
    g_capture.Clear();
}

std::uint64_t MixedFrameCount() {
    std::lock_guard lock(sound::Mixer::Instance().mutex);
    return g_mixedFrames;
}

void SetAudioLockstep(bool on) { headless_host::g_lockstep.store(on); }

}  // namespace platform::headless
