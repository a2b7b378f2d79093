// The SDL host's audio out: SDL's default audio device pulls the mixer.
#include <SDL.h>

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

// Started and stopped under the sound layer's output lock.
class SdlAudio final : public host::Audio {
public:
    bool Start() override {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        started_ = true;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(kOutputRate);
        want.format = AUDIO_S16SYS;
        want.channels = kOutputChannels;
        want.samples = 1024;
        want.callback = Callback;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) return false;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    void Stop() override {
        if (device_) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        }
        if (started_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            started_ = false;
        }
    }

private:
    SDL_AudioDeviceID device_ = 0;
    bool started_ = false;
};

}  // namespace

host::Audio& Audio() {
    static SdlAudio& audio = *new SdlAudio;
    return audio;
}

}  // namespace platform::sdl_host
