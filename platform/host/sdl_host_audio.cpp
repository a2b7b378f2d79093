// The SDL host's audio out: SDL's default audio device pulls the mixer.
// Without one the game plays on without sound and says so once, in one line
// of its own: the sound library's own complaints are kept quiet.
#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/host/sdl_host.h"
#include "platform/sound/mixer.h"

namespace platform::sdl_host {
namespace {

using sound::kOutputChannels;
using sound::kOutputRate;
using sound::Mixer;

void Callback(void*, Uint8* stream, int length) {
    Mixer& mixer = Mixer::Instance();
    std::lock_guard lock(mixer.mutex);
    mixer.MixLocked(reinterpret_cast<std::int16_t*>(stream),
                    static_cast<std::size_t>(length) / (kOutputChannels * sizeof(std::int16_t)));
}

// ALSA, which SDL loads for itself, writes every failure to open a device to
// standard error, several lines each time.  Its error handler is set to one
// that says nothing, in the same library SDL will use (kept loaded).
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
    static void* const alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(QuietAlsa);
}

void ReportNoSound(const char* why) {
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) return;
    std::fprintf(stderr, "Harumonaria: no sound device could be opened (%s); the game plays without sound.\n",
                 why && *why ? why : "none found");
}

// Started and stopped under the sound layer's output lock.
class SdlAudio final : public host::Audio {
public:
    bool Start() override {
        SilenceAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            ReportNoSound(SDL_GetError());
            return false;
        }
        started_ = true;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(kOutputRate);
        want.format = AUDIO_S16SYS;
        want.channels = kOutputChannels;
        want.samples = 1024;
        want.callback = Callback;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            ReportNoSound(SDL_GetError());
            return false;
        }
        {
            std::lock_guard lock(openedMutex_);
            opened_ = {have.freq, have.channels, have.format, have.samples};
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    void Stop() override {
        if (device_) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
            std::lock_guard lock(openedMutex_);
            opened_ = {};
        }
        if (started_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            started_ = false;
        }
    }

    AudioDevice Opened() {
        std::lock_guard lock(openedMutex_);
        return opened_;
    }

private:
    SDL_AudioDeviceID device_ = 0;
    std::mutex openedMutex_;
    AudioDevice opened_;
    bool started_ = false;
};

SdlAudio& TheAudio() {
    static SdlAudio& audio = *new SdlAudio;
    return audio;
}

}  // namespace

host::Audio& Audio() { return TheAudio(); }

AudioDevice OpenedAudioDevice() { return TheAudio().Opened(); }

}  // namespace platform::sdl_host
