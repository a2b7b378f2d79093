// The SDL host's audio out, on SDL's disk driver: what the device was
// opened with, and every period it took as the mixer made it, whole.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/backend.h"
#include "platform/host/sdl_host.h"
#include "platform/sound/dsound.h"
#include "tests/support/harness.h"

namespace {

// Every frame of the tune differs from the others, and its left from its
// right; none is silent.
constexpr DWORD kTuneFrames = 22051;
std::int16_t TuneSample(std::size_t frame, int channel) {
    return static_cast<std::int16_t>(channel == 0 ? 1 + frame : -1 - static_cast<int>(frame));
}

// The device takes the mixer's 44.1 kHz stereo 16-bit frames as they are
// (a device at another rate would play everything at another pitch and
// speed), and each period it asks for is mixed whole: what it played is
// silence, the tune from its first frame on without a gap, then silence
// again once the tune stopped.
TEST(SdlAudioOut, TheDevicePlaysTheMixersFramesAtTheirRateEveryPeriodWhole) {
    hmtest::RunInChild([] {
        const std::string played = std::string(getcwd(nullptr, 0)) + "/played.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
        // The driver says where it writes, as a critical message.
        SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
        platform::SelectBackend(platform::BackendKind::Sdl);
        IDirectSound8* device = nullptr;
        ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
        ASSERT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
        const platform::sdl_host::AudioDevice opened = platform::sdl_host::OpenedAudioDevice();
        EXPECT_EQ(opened.rate, 44100);
        EXPECT_EQ(opened.channels, 2);
        EXPECT_EQ(opened.format, AUDIO_S16SYS);
        ASSERT_GT(opened.periodFrames, 0);
        const auto period = static_cast<std::size_t>(opened.periodFrames);

        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = 2;
        f.nSamplesPerSec = 44100;
        f.wBitsPerSample = 16;
        f.nBlockAlign = 4;
        f.nAvgBytesPerSec = 44100 * 4;
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2;
        desc.dwBufferBytes = kTuneFrames * 4;
        desc.lpwfxFormat = &f;
        IDirectSoundBuffer* buffer = nullptr;
        ASSERT_EQ(device->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        void* p = nullptr;
        DWORD n = 0;
        ASSERT_EQ(buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        auto* samples = static_cast<std::int16_t*>(p);
        for (std::size_t i = 0; i < kTuneFrames; ++i)
            for (int c = 0; c < 2; ++c) samples[i * 2 + c] = TuneSample(i, c);
        buffer->Unlock(p, n, nullptr, 0);
        ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
        // Several periods in, short of the tune's end; the bound (a minute)
        // only keeps a device that never plays from hanging the test.
        const DWORD wanted = static_cast<DWORD>(6 * period * 4);
        DWORD cursor = 0;
        for (int i = 0; i < 6000 && cursor < wanted; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            buffer->GetCurrentPosition(&cursor, nullptr);
        }
        ASSERT_GE(cursor, wanted);
        buffer->Stop();
        buffer->Release();
        device->Release();  // the device closes, and the file with it
        platform::SelectBackend(platform::BackendKind::Headless);

        const std::string bytes = hmtest::ReadBytes("played.raw");
        ASSERT_EQ(bytes.size() % (period * 4), 0u) << "the device takes whole periods";
        std::vector<std::int16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        const std::size_t frames = out.size() / 2;
        const auto silent = [&](std::size_t i) { return out[i * 2] == 0 && out[i * 2 + 1] == 0; };
        std::size_t at = 0;
        while (at < frames && silent(at)) ++at;
        std::size_t tune = 0;
        while (at < frames && tune < kTuneFrames && out[at * 2] == TuneSample(tune, 0) &&
               out[at * 2 + 1] == TuneSample(tune, 1)) {
            ++at;
            ++tune;
        }
        EXPECT_GE(tune, 6 * period) << "played of the tune in one piece";
        std::size_t after = at;
        while (after < frames && silent(after)) ++after;
        EXPECT_EQ(after, frames) << "frame " << at << " of " << frames << " after " << tune
                                 << " of the tune: " << (at < frames ? out[at * 2] : 0) << ", "
                                 << (at < frames ? out[at * 2 + 1] : 0);
    });
}

}  // namespace
