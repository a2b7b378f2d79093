// The headless host's audio out: every advance of the virtual clock mixes
// the playing buffers for that long and keeps the output for tests
// (platform/sound/headless_audio.h).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "platform/core/backend.h"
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
constexpr auto kRefillWait = std::chrono::seconds(1);      // for a refill asked of another thread
constexpr auto kLongestRefills = std::chrono::seconds(30);  // a thread that never waits

// Guarded by the mixer's mutex.
int g_listener = 0;
std::uint64_t g_clockMs = 0;
std::uint64_t g_mixedFrames = 0;
std::vector<std::int16_t> g_capture;
std::atomic<bool> g_lockstep{true};

// The capture's room, taken once for the most it ever holds (the limit and
// one step over it) so that it never moves while it grows.  Only touched
// pages cost memory.
void ReserveCapture() {
    constexpr std::size_t kMost = (kCaptureLimit + kStepFrames) * kOutputChannels;
    if (g_capture.capacity() < kMost) g_capture.reserve(kMost);
}

// A notification asked a buffer's owner to refill it: the mix goes on once
// it has.  On the main thread the refill threads run until each waits again
// (none takes virtual time); a refill still missing then will never come.
void WaitForRefills(Mixer& mixer, std::unique_lock<std::mutex>& lock) {
    if (platform::IsMainThread()) {
        lock.unlock();
        core_internal::WaitUntilThreadsWait(kLongestRefills);
        lock.lock();
        if (mixer.RefillPending()) mixer.DropPendingRefills();
        return;
    }
    if (!mixer.changed.wait_for(lock, kRefillWait, [&] { return !mixer.RefillPending(); }))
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
        // Mixed straight onto the end of the capture, whose room is kept
        // (ReserveCapture): no copy and no allocation a step.
        const std::size_t at = g_capture.size();
        ReserveCapture();
        g_capture.resize(at + frames * kOutputChannels);
        mixer.MixLocked(g_capture.data() + at, frames);
        if (g_capture.size() > kCaptureLimit * kOutputChannels)
            g_capture.erase(g_capture.begin(), g_capture.begin() + (kCaptureLimit / 2) * kOutputChannels);
    }
}

class HeadlessAudio final : public host::Audio {
public:
    bool Start() override {
        {
            std::lock_guard lock(Mixer::Instance().mutex);
            g_clockMs = 0;
            g_mixedFrames = 0;
            g_capture.clear();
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
    std::vector<std::int16_t> out(g_capture.begin(), g_capture.end());
    g_capture.clear();
    return out;
}

void ClearMixedAudio() {
    std::lock_guard lock(sound::Mixer::Instance().mutex);
    g_capture.clear();
}

std::uint64_t MixedFrameCount() {
    std::lock_guard lock(sound::Mixer::Instance().mutex);
    return g_mixedFrames;
}

void SetAudioLockstep(bool on) { headless_host::g_lockstep.store(on); }

}  // namespace platform::headless
