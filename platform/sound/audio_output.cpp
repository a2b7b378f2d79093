// Where the mixer's output goes: SDL's audio device (or, when there is none,
// nowhere, with the cursors still advancing in real time), or the headless
// capture driven by the virtual clock.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/sound/headless_audio.h"
#include "platform/sound/mixer.h"

namespace platform::sound {
namespace {

constexpr std::size_t kStepFrames = kOutputRate / 100;       // 10 ms
constexpr std::size_t kCaptureLimit = std::size_t{1} << 23;  // frames kept, about three minutes
constexpr auto kRefillWait = std::chrono::seconds(1);

std::mutex g_outputMutex;  // guards starting and stopping the output
int g_devices = 0;

// Headless state, guarded by the mixer's mutex.
int g_listener = 0;
std::uint64_t g_clockMs = 0;
std::uint64_t g_mixedFrames = 0;
std::vector<std::int16_t> g_capture;
std::atomic<bool> g_lockstep{true};

// SDL state, guarded by g_outputMutex.
SDL_AudioDeviceID g_sdlDevice = 0;
bool g_sdlAudio = false;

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

void HeadlessAdvance(DWORD from, DWORD to) {
    Mixer& mixer = Mixer::Instance();
    std::unique_lock lock(mixer.mutex);
    g_clockMs += static_cast<DWORD>(to - from);
    const std::uint64_t target = g_clockMs * kOutputRate / 1000;
    std::vector<std::int16_t> step;
    while (g_mixedFrames < target) {
        if (g_lockstep.load() && mixer.RefillPending()) {
            if (!mixer.changed.wait_for(lock, kRefillWait, [&] { return !mixer.RefillPending(); }))
                mixer.DropPendingRefills();
        }
        const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(kStepFrames, target - g_mixedFrames));
        step.resize(frames * kOutputChannels);
        mixer.MixLocked(step.data(), frames);
        g_capture.insert(g_capture.end(), step.begin(), step.end());
        g_mixedFrames += frames;
        if (g_capture.size() > kCaptureLimit * kOutputChannels)
            g_capture.erase(g_capture.begin(), g_capture.begin() + (kCaptureLimit / 2) * kOutputChannels);
    }
}

void SdlCallback(void*, Uint8* stream, int length) {
    Mixer& mixer = Mixer::Instance();
    std::lock_guard lock(mixer.mutex);
    mixer.MixLocked(reinterpret_cast<std::int16_t*>(stream),
                    static_cast<std::size_t>(length) / (kOutputChannels * sizeof(std::int16_t)));
}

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

bool OpenSdlDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    g_sdlAudio = true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kOutputRate);
    want.format = AUDIO_S16SYS;
    want.channels = kOutputChannels;
    want.samples = 1024;
    want.callback = SdlCallback;
    SDL_AudioSpec have{};
    g_sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_sdlDevice == 0) return false;
    SDL_PauseAudioDevice(g_sdlDevice, 0);
    return true;
}

void StartOutput() {
    if (CurrentBackend() == BackendKind::Headless) {
        {
            std::lock_guard lock(Mixer::Instance().mutex);
            g_clockMs = 0;
            g_mixedFrames = 0;
            g_capture.clear();
        }
        g_listener = headless::AddClockListener(HeadlessAdvance);
        return;
    }
    if (OpenSdlDevice()) return;
    g_silent = new SilentOutput;
    g_silent->thread = std::thread(SilentLoop, g_silent);
}

void StopOutput() {
    if (g_listener) {
        headless::RemoveClockListener(g_listener);
        g_listener = 0;
    }
    if (g_sdlDevice) {
        SDL_CloseAudioDevice(g_sdlDevice);
        g_sdlDevice = 0;
    }
    if (g_sdlAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_sdlAudio = false;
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

namespace platform::headless {

std::vector<std::int16_t> TakeMixedAudio() {
    std::lock_guard lock(sound::Mixer::Instance().mutex);
    std::vector<std::int16_t> out;
    out.swap(sound::g_capture);
    return out;
}

void ClearMixedAudio() {
    std::lock_guard lock(sound::Mixer::Instance().mutex);
    sound::g_capture.clear();
}

std::uint64_t MixedFrameCount() {
    std::lock_guard lock(sound::Mixer::Instance().mutex);
    return sound::g_mixedFrames;
}

void SetAudioLockstep(bool on) { sound::g_lockstep.store(on); }

}  // namespace platform::headless
