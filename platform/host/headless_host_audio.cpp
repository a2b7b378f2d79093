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

// The mixed output kept for the tests, as a ring: the oldest is dropped by
// moving its start, not the rest.  Its room is mapped once for the most it
// ever holds (the limit and one step over it), so that it never moves; only
// the pages written cost memory.  The mixer writes every sample it is handed,
// so nothing is filled before it; and the room is made ready a stretch at a
// time (about six seconds of output in one call), not a page at a time as
// the mixer first writes into it, which cost a fault every other step.  A
// step that would run past the room's end is mixed aside and kept in two
// pieces.
class Capture {
public:
    // Where the next `samples` (at most a step) are mixed.
    std::int16_t* Room(std::size_t samples) {
        Map();
        const std::size_t at = End();
        if (at + samples > kRoom) {
            aside_.resize(samples);
            return aside_.data();
        }
        MakeReady(at + samples);
        return base_ + at;
    }
    // Keeps the `samples` just mixed into Room(samples).
    void Keep(std::size_t samples) {
        const std::size_t at = End();
        if (at + samples > kRoom) {
            MakeReady(kRoom);
            const std::size_t first = kRoom - at;
            std::memcpy(base_ + at, aside_.data(), first * sizeof(std::int16_t));
            std::memcpy(base_, aside_.data() + first, (samples - first) * sizeof(std::int16_t));
        }
        size_ += samples;
    }
    // Drops the oldest `samples`.
    void DropOldest(std::size_t samples) {
        start_ = (start_ + samples) % kRoom;
        size_ -= samples;
    }
    void Clear() {
        start_ = 0;
        size_ = 0;
    }
    std::size_t Size() const { return size_; }
    // What is kept, oldest first.
    std::vector<std::int16_t> Copy() const {
        std::vector<std::int16_t> out(size_);
        const std::size_t first = std::min(size_, kRoom - start_);
        if (first) std::memcpy(out.data(), base_ + start_, first * sizeof(std::int16_t));
        if (size_ > first) std::memcpy(out.data() + first, base_, (size_ - first) * sizeof(std::int16_t));
        return out;
    }

private:
    static constexpr std::size_t kRoom = (kCaptureLimit + kStepFrames) * kOutputChannels;  // samples
    static constexpr std::size_t kMostBytes = kRoom * sizeof(std::int16_t);
    static constexpr std::size_t kReadyStretch = std::size_t{1} << 20;

    std::size_t End() const { return (start_ + size_) % kRoom; }

    void Map() {
        if (base_) return;
        void* room = mmap(nullptr, kMostBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (room == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<std::int16_t*>(room);
    }

    // The room up to sample `end` made ready.  Kept pages stay ready once
    // emptied.
    void MakeReady(std::size_t end) {
        const std::size_t bytes = end * sizeof(std::int16_t);
        while (readyBytes_ < bytes) {
            // Without MADV_POPULATE_WRITE (an older kernel) each page is
            // made as it is first written, as before.
            const std::size_t length = std::min(kReadyStretch, kMostBytes - readyBytes_);
#ifdef MADV_POPULATE_WRITE
            madvise(reinterpret_cast<char*>(base_) + readyBytes_, length, MADV_POPULATE_WRITE);
#endif
            readyBytes_ += length;
        }
    }

    std::int16_t* base_ = nullptr;     // never unmapped: the capture lives as long as the process
    std::size_t start_ = 0;            // the oldest sample kept
    std::size_t size_ = 0;             // samples kept
    std::size_t readyBytes_ = 0;       // from the start, the bytes made ready
    std::vector<std::int16_t> aside_;  // a step mixed across the room's end
};

// Guarded by the mixer's mutex.
int g_listener = 0;
std::uint64_t g_clockMs = 0;
std::uint64_t g_mixedFrames = 0;
Capture& g_capture = *new Capture;
std::atomic<bool> g_lockstep{true};

// The mix holds the events it signals while it holds the mixer's mutex
// (Mixer::HoldSignals): they are signalled once it lets go, so that a refill
// thread they wake does not wake only to wait for the mutex.
void LetGo(Mixer& mixer, std::unique_lock<std::mutex>& lock) {
    mixer.HoldSignals(false);
    const std::vector<HANDLE> held = mixer.TakeHeldSignals();
    lock.unlock();
    for (HANDLE event : held) SetEvent(event);
}

void TakeBack(Mixer& mixer, std::unique_lock<std::mutex>& lock) {
    lock.lock();
    mixer.HoldSignals(true);
}

// A notification asked a buffer's owner to refill it: the mix goes on once
// it has.  The refill threads run until each waits again (none takes
// virtual time; the clock moves on the main thread alone); a refill still
// missing then will never come.  A thread that ran the whole bound without
// waiting is given up as for any wait of the clock, once: the mix goes on
// without its refill.
void WaitForRefills(Mixer& mixer, std::unique_lock<std::mutex>& lock) {
    LetGo(mixer, lock);
    const bool settled = core_internal::SettleThreads();
    TakeBack(mixer, lock);
    if (!mixer.RefillPending()) return;
    if (!settled)
        std::fprintf(stderr, "headless: the mix waited %lld ms for a refill; it goes on without it\n",
                     static_cast<long long>(core_internal::ThreadRunBound().count()));
    mixer.DropPendingRefills();
}

void Advance(DWORD from, DWORD to) {
    Mixer& mixer = Mixer::Instance();
    std::unique_lock lock(mixer.mutex, std::defer_lock);
    TakeBack(mixer, lock);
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
        // Mixed straight onto the end of the capture: no copy (but across
        // the room's end) and no allocation a step.
        const std::size_t samples = frames * kOutputChannels;
        mixer.MixLocked(g_capture.Room(samples), frames);
        g_capture.Keep(samples);
        if (g_capture.Size() > kCaptureLimit * kOutputChannels) g_capture.DropOldest((kCaptureLimit / 2) * kOutputChannels);
    }
    LetGo(mixer, lock);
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
    std::vector<std::int16_t> out = g_capture.Copy();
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
