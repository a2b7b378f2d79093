// Where the mixer's output goes: the host's audio out, or, when the host has
// none, nowhere, with the cursors still advancing in real time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/host/host.h"
#include "platform/sound/mixer.h"

namespace platform::sound {
namespace {

constexpr std::size_t kStepFrames = kOutputRate / 100;  // 10 ms

std::mutex g_outputMutex;  // guards starting and stopping the output
int g_devices = 0;
host::Audio* g_output = nullptr;  // the host's audio out that was started; guarded by g_outputMutex

// The silent output: a thread that advances the cursors in real time.  Its
// state is never freed while the thread may run: the game's device lives
// until the process ends, and the thread with it.
struct SilentOutput {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;  // guarded by mutex
};
SilentOutput* g_silent = nullptr;  // guarded by g_outputMutex

void SilentLoop(SilentOutput* silent) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::uint64_t mixed = 0;
    std::unique_lock wake(silent->mutex);
    while (!silent->stop) {
        silent->wake.wait_for(wake, std::chrono::milliseconds(10), [silent] { return silent->stop; });
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        const std::uint64_t target = static_cast<std::uint64_t>(elapsed) * kOutputRate / 1000;
        Mixer& mixer = Mixer::Instance();
        std::lock_guard lock(mixer.mutex);
        while (mixed < target) {
            const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(kStepFrames, target - mixed));
            mixer.MixLocked(nullptr, frames);
            mixed += frames;
        }
    }
}

void StartOutput() {
    g_output = &host::Current().audio;
    if (g_output->Start()) return;
    g_silent = new SilentOutput;
    g_silent->thread = std::thread(SilentLoop, g_silent);
}

void StopOutput() {
    if (g_output) {
        g_output->Stop();
        g_output = nullptr;
    }
    if (g_silent) {
        {
            std::lock_guard lock(g_silent->mutex);
            g_silent->stop = true;
        }
        g_silent->wake.notify_all();
        g_silent->thread.join();
        delete g_silent;
        g_silent = nullptr;
    }
}

}  // namespace

void AcquireOutput() {
    std::lock_guard lock(g_outputMutex);
    if (g_devices++ == 0) StartOutput();
}

void ReleaseOutput() {
    std::lock_guard lock(g_outputMutex);
    if (--g_devices == 0) StopOutput();
}

}  // namespace platform::sound
