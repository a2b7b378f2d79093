// The DirectSound stand-in and its mixer on the headless backend: volume,
// mixing, resampling, looping, cursors, notifications and locking.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/graphics_device.h"
#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/faults.h"
#include "platform/d3d/d3d9.h"
#include "platform/d3d/draw_record.h"
#include "platform/sound/dsound.h"
#include "platform/sound/headless_audio.h"
#include "platform/sound/mixer.h"
#include "tests/support/harness.h"

namespace {

// Derives the two dependent fields from the other three, so the header agrees with itself: 2
// channels of 16 bits give a block of 4 bytes and, at 44100 Hz, 176400 bytes a second. A test that
// wants a contradictory header changes the result afterwards.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// 16-bit samples, interleaved as the format says.
std::vector<BYTE> Samples16(const std::vector<std::int16_t>& samples) {
    // Two bytes a sample, copied in the byte order of the host.
    std::vector<BYTE> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// Polls without waiting. The events of NewEvent reset themselves, so a true answer also takes the
// signal: asking again tells whether the event was signalled anew since the last check.
bool Signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// Gives each test a device on the headless backend, where time is virtual: sound is mixed as Sleep
// or AdvanceClock moves the clock, so frame counts and cursor positions can be compared exactly.
class HeadlessSound : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SelectBackend(platform::BackendKind::Headless);
        platform::faults::ClearAll();
        platform::headless::SetAudioLockstep(false);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &device_, nullptr), DS_OK);
        platform::headless::ClearMixedAudio();
    }
    void TearDown() override {
        // The buffers go first: one may still be playing with some of these events among its
        // notification positions, so the handles are closed only after it is gone.
        buffers_.clear();
        device_->Release();
        for (HANDLE e : events_) CloseHandle(e);
        platform::headless::SetAudioLockstep(true);
        platform::faults::ClearAll();
    }

    // Makes a buffer exactly as long as the data and fills it. The pointer returned is borrowed:
    // buffers_ holds the reference until TearDown or until a test resets it, so callers must not
    // release it. The default flags permit SetVolume and notifications. Returns null, with a
    // failure recorded, if creation fails.
    IDirectSoundBuffer8* MakeBuffer(const WAVEFORMATEX& format, const std::vector<BYTE>& data,
                                    DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPOSITIONNOTIFY) {
        WAVEFORMATEX f = format;
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = flags;
        desc.dwBufferBytes = static_cast<DWORD>(data.size());
        desc.lpwfxFormat = &f;
        IDirectSoundBuffer* first = nullptr;
        EXPECT_EQ(device_->CreateSoundBuffer(&desc, &first, nullptr), DS_OK);
        if (!first) return nullptr;
        void* second = nullptr;
        EXPECT_EQ(first->QueryInterface(IID_IDirectSoundBuffer8, &second), S_OK);
        // QueryInterface added a reference of its own, so the one from creation is given back and
        // the entry in buffers_ holds the last.
        first->Release();
        auto* buffer = static_cast<IDirectSoundBuffer8*>(second);
        Fill(buffer, 0, data);
        buffers_.emplace_back(buffer);
        return buffer;
    }

    // Copies the data in through Lock, in two pieces if the range wraps past the buffer's end.
    // ASSERT returns from the enclosing function, so it needs one that returns void, and a failure
    // here ends Fill but not its caller.
    static void Fill(IDirectSoundBuffer8* buffer, DWORD offset, const std::vector<BYTE>& data) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        ASSERT_EQ(buffer->Lock(offset, static_cast<DWORD>(data.size()), &p1, &n1, &p2, &n2, 0), DS_OK);
        std::memcpy(p1, data.data(), n1);
        if (n2) std::memcpy(p2, data.data() + n1, n2);
        ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    }

    HANDLE NewEvent() {
        // The first FALSE makes the event reset itself once a wait has seen it, the second makes
        // it start unsignalled.
        events_.push_back(CreateEventA(nullptr, FALSE, FALSE, nullptr));
        return events_.back();
    }

    // Mixed output of `ms` of virtual time: interleaved left, right.
    static std::vector<std::int16_t> Run(DWORD ms) {
        // Drops what was captured earlier, so the result holds just this stretch. At 44100 frames
        // a second 10 ms give 441 frames, which are 882 samples; 30 ms give 1323 frames.
        platform::headless::ClearMixedAudio();
        Sleep(ms);
        return platform::headless::TakeMixedAudio();
    }

    IDirectSound8* device_ = nullptr;
    // Owns the buffers of MakeBuffer, in the order they were made.
    std::vector<InterfacePtr<IDirectSoundBuffer8>> buffers_;
    std::vector<HANDLE> events_;
};

TEST_F(HeadlessSound, VolumeScalesInDecibelsDownToSilence) {
    struct Case {
        LONG volume;
        int expected;  // output of a constant 10000
    };
    // Volumes are hundredths of a decibel, so the factor is 10^(volume / 2000). For -600 that is
    // 0.50119, and 10000 becomes 5011.9, cut to 5011; for -2000 it is 0.1. The lowest volume,
    // -10000, is exact silence and not a factor of 0.00001.
    const Case cases[] = {{0, 10000}, {-1, 9988}, {-600, 5011}, {-2000, 1000}, {-3000, 316}, {-10000, 0}};
    // A constant signal, because Stop keeps the cursor and the next case goes on from there:
    // whatever the position, the output depends on the volume alone.
    auto* buffer = MakeBuffer(Pcm(1, 44100, 16), Samples16(std::vector<std::int16_t>(4410, 10000)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
        // Starts at a value no volume can have, so a GetVolume that wrote nothing would be
        // noticed.
        LONG read = 1;
        ASSERT_EQ(buffer->GetVolume(&read), DS_OK);
        EXPECT_EQ(read, c.volume);
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        auto out = Run(20);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], c.expected);
        EXPECT_EQ(out[1], c.expected);
        buffer->Stop();
    }
    // One step beyond either end of the range, -10000 to 0, is refused.
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);
}

// At the least volume a sound is silent to the last bit: negative samples
// too, which a gain of one sixty-five-thousandth would leave at -1.
TEST_F(HeadlessSound, AtTheLeastVolumeEvenNegativeSamplesAreSilent) {
    // The most negative sample is the hardest case: a right shift rounds down, so with any small
    // gain above 0 it ends at -1 and never at 0.
    auto* buffer = MakeBuffer(Pcm(1, 44100, 16), Samples16(std::vector<std::int16_t>(4410, -32768)));
    ASSERT_EQ(buffer->SetVolume(DSBVOLUME_MIN), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    const auto out = Run(20);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<std::ptrdiff_t>(out.size()));
    // At -9999 the factor is about 0.656 / 65536. With the smallest gain above 0, one 65536th,
    // -32768 becomes -0.5, which the shift rounds down to -1.
    ASSERT_EQ(buffer->SetVolume(DSBVOLUME_MIN + 1), DS_OK);
    EXPECT_EQ(Run(20)[0], -1) << "just above it, the gain is not 0";
}

TEST_F(HeadlessSound, MixesBuffersWithSaturation) {
    auto* a = MakeBuffer(Pcm(2, 44100, 16), Samples16({20000, -20000, 20000, -20000}));
    auto* b = MakeBuffer(Pcm(2, 44100, 16), Samples16({20000, -20000, 20000, -20000}));
    // The third sound pulls against the other two, which shows where the sum is clamped. Clamped
    // once at the end, the left is 35000 and so 32767; clamped after each buffer it would be 32767
    // - 5000 = 27767.
    auto* c = MakeBuffer(Pcm(2, 44100, 16), Samples16({-5000, 7000, -5000, 7000}));
    for (auto* buffer : {a, b, c}) buffer->Play(0, 0, DSBPLAY_LOOPING);
    auto out = Run(30);
    // 30 ms at 44100 frames a second, two samples a frame.
    ASSERT_EQ(out.size(), 1323u * 2);
    // Every frame, the last of each step too.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < out.size(); i += 2)
        if (out[i] != 32767 || out[i + 1] != -32768) ++wrong;  // 20000 + 20000 - 5000, -20000 - 20000 + 7000
    EXPECT_EQ(wrong, 0u);
    // With one sound left the output is its own samples again, so the clamping left no trace in
    // the mixer or in the buffer.
    c->Stop();
    b->Stop();
    out = Run(10);
    EXPECT_EQ(out[0], 20000);
    EXPECT_EQ(out[1], -20000);
}

// A buffer released while it plays is heard no more (nothing reads what it
// freed), and those started before and after it go on.
TEST_F(HeadlessSound, ABufferReleasedWhilePlayingIsHeardNoMore) {
    // The three levels are chosen so that the sum tells which sounds are in it: 1230 is all of
    // them, 1030 is all but the second.
    MakeBuffer(Pcm(2, 44100, 16), Samples16({1000, -1000, 1000, -1000}));
    MakeBuffer(Pcm(2, 44100, 16), Samples16({200, -200, 200, -200}));
    MakeBuffer(Pcm(2, 44100, 16), Samples16({30, -30, 30, -30}));
    for (auto& buffer : buffers_) buffer->Play(0, 0, DSBPLAY_LOOPING);
    auto out = Run(10);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], 1230);
    // Drops the last reference without a Stop, while the buffer is playing between two others.
    buffers_[1].reset();
    out = Run(10);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], 1030);
    EXPECT_EQ(out[1], -1030);
}

TEST_F(HeadlessSound, ResamplesAnyPcmToTheOutput) {
    // 8-bit mono at 22050 Hz: every source frame lasts two output frames, the
    // frames between are interpolated.
    auto* buffer = MakeBuffer(Pcm(1, 22050, 8), {0x80, 0xC0, 0x80, 0x40});
    // 8-bit samples are unsigned around 0x80 and become (value - 128) * 256: 0xC0 is 16384 and
    // 0x40 is -16384.
    buffer->Play(0, 0, 0);
    auto out = Run(10);
    ASSERT_GE(out.size(), 16u);
    // The source frames 0, 16384, 0, -16384, each followed by its midpoint to the next. The last
    // frame of a sound played once has no next, so it blends with itself and -16384 stands twice.
    const std::int16_t left[] = {0, 8192, 16384, 8192, 0, -8192, -16384, -16384};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[i * 2], left[i]) << i;
        EXPECT_EQ(out[i * 2 + 1], left[i]) << i;
    }
    // Played once: silence after its end.
    for (std::size_t i = 16; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

// Every output frame of a sound resampled to the output is the blend of its
// two source frames under the cursor, scaled by the gain: at rates below and
// above the output's, looping and played once, at full and at a lower
// volume, of 16 and of 8 bits; of a stereo sound, each channel of its own
// frames.
TEST_F(HeadlessSound, EveryResampledFrameIsTheBlendOfItsTwoSourceFrames) {
    // The 300 ms heard below are 13230 output frames. At 22050 Hz they take 6615 source frames, so
    // the sound ends or wraps within the run; at 48000 Hz they take 14400, nearly three laps. At
    // 11025 Hz they take about 3307, and the end is not reached.
    constexpr int kFrames = 4999;
    // Channel c of frame i is samples[c][i] (as 16 bits; an 8-bit sound has
    // its top byte); a mono sound has the first.
    std::vector<std::int16_t> samples[2] = {std::vector<std::int16_t>(kFrames), std::vector<std::int16_t>(kFrames)};
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::uint32_t seed = 4321;
    for (auto& channel : samples)
        for (std::int16_t& sample : channel) {
            // The upper half of the state is used, since the low bits of such a generator repeat
            // after short periods.
            seed = seed * 1664525u + 1013904223u;
            sample = static_cast<std::int16_t>(seed >> 16);
        }
    samples[0][10] = 32767;  // the extremes next to each other
    samples[0][11] = -32768;
    samples[1][20] = -32768;
    samples[1][21] = 32767;
    for (WORD bits : {16, 8})
        for (WORD channels : {1, 2})
            for (DWORD rate : {11025u, 22050u, 32000u, 44000u, 48000u})
                for (bool looping : {false, true})
                    for (LONG volume : {0L, -600L}) {
                        SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(channels) + " channels, " +
                                     std::to_string(rate) + (looping ? " Hz, looping, " : " Hz, once, ") +
                                     std::to_string(volume));
                        // The value the mixer should work from, on the 16-bit scale. An 8-bit
                        // sound has lost the low byte: 0x1234 is heard as 0x1200. A mono sound
                        // gives its one channel to both sides.
                        const auto heard = [&](int c, std::size_t i) -> std::int64_t {
                            const std::int16_t s = samples[channels == 2 ? c : 0][i];
                            return bits == 16 ? s : (s >> 8) * 256;
                        };
                        std::vector<BYTE> data;
                        for (int i = 0; i < kFrames; ++i)
                            for (int c = 0; c < channels; ++c) {
                                const auto s = static_cast<std::uint16_t>(samples[c][i]);
                                if (bits == 8) {
                                    // Flipping the top bit turns a signed byte into an unsigned
                                    // one around 0x80: 0x00 becomes 0x80, 0x7F becomes 0xFF and
                                    // 0x80 becomes 0x00.
                                    data.push_back(static_cast<BYTE>((s >> 8) ^ 0x80));
                                } else {
                                    // PCM of 16 bits is stored low byte first.
                                    data.push_back(static_cast<BYTE>(s));
                                    data.push_back(static_cast<BYTE>(s >> 8));
                                }
                            }
                        auto* buffer = MakeBuffer(Pcm(channels, rate, bits), data);
                        ASSERT_EQ(buffer->SetVolume(volume), DS_OK);
                        ASSERT_EQ(buffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0), DS_OK);
                        const std::vector<std::int16_t> out = Run(300);
                        // The 80 buffers made by these loops stay in buffers_ until the test ends,
                        // so each must be stopped or it would be mixed into the next combination.
                        buffer->Stop();
                        // In 65536ths: the products below are shifted down by 16 to match.
                        const std::int64_t gain = platform::sound::GainForVolume(volume);
                        // The source frames moved per output frame, as a whole number with 32 bits
                        // of fraction. At 22050 Hz it is 2^31, half a frame. The division cuts off
                        // the remainder, and the comparison is exact, so the mixer has to cut it
                        // the same way.
                        const std::uint64_t step = (static_cast<std::uint64_t>(rate) << 32) / 44100;
                        const std::uint64_t length = static_cast<std::uint64_t>(kFrames) << 32;
                        // The loop below is a model of the mixer that follows the cursor from the
                        // start of the sound; it shares only the gain function with the code under
                        // test.
                        std::uint64_t position = 0;
                        bool ended = false;
                        std::string wrong;
                        for (std::size_t i = 0; i < out.size() / 2 && wrong.empty(); ++i) {
                            // The end is checked before a frame is read. Looping subtracts the
                            // length instead of going to 0, so the part of a step that overshot
                            // the end carries into the next lap; one subtraction is enough because
                            // a step is far shorter than the sound. Played once, the sound stays
                            // ended.
                            if (position >= length) {
                                if (looping)
                                    position -= length;
                                else
                                    ended = true;
                            }
                            std::int64_t expected[2] = {0, 0};
                            if (!ended) {
                                const auto index = static_cast<std::size_t>(position >> 32);
                                // After the last frame comes the first if the sound loops;
                                // otherwise the last frame stands in for its own successor.
                                const std::size_t next = index + 1 < kFrames ? index + 1 : (looping ? 0 : index);
                                // The upper 16 of the 32 fraction bits; the lower ones still count
                                // in the position but not in the blend.
                                const auto fraction = static_cast<std::int64_t>((position >> 16) & 0xFFFF);
                                for (int c = 0; c < 2; ++c) {
                                    // The difference of two neighbours can reach 65535, and times
                                    // the fraction that passes the range of 32 bits, hence the
                                    // 64-bit values.
                                    const std::int64_t a = heard(c, index), b = heard(c, next);
                                    // Blend first, then gain, each rounded down by its shift;
                                    // another order or a single rounding would differ in the last
                                    // bit. Halfway from 0 to 16384 the fraction is 32768, the
                                    // blend 8192, and a gain of 65536 leaves it so.
                                    expected[c] = ((a + (((b - a) * fraction) >> 16)) * gain) >> 16;
                                }
                                position += step;
                            }
                            // Keeps the first difference only, and the loop ends on it: one
                            // message for a combination instead of one for each frame after the
                            // first wrong one.
                            if (out[i * 2] != expected[0] || out[i * 2 + 1] != expected[1])
                                wrong = "frame " + std::to_string(i) + ": " + std::to_string(out[i * 2]) + ", " +
                                        std::to_string(out[i * 2 + 1]) + ", not " + std::to_string(expected[0]) +
                                        ", " + std::to_string(expected[1]);
                        }
                        EXPECT_EQ(wrong, "");
                    }
}

TEST_F(HeadlessSound, ALoopingSoundBlendsItsLastFrameIntoItsFirst) {
    // 8-bit mono at 22050 Hz, looping: the output frame between the last
    // source frame and the first of the next lap is their blend.
    auto* buffer = MakeBuffer(Pcm(1, 22050, 8), {0x80, 0xC0, 0x40, 0x40});
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    auto out = Run(10);
    ASSERT_GE(out.size(), 24u);
    // The source frames are 0, 16384, -16384, -16384. The eighth value, -8192, is the midpoint
    // from the last frame back to the first; a sound played once would have -16384 there. The last
    // four values begin the second lap.
    const std::int16_t left[] = {0, 8192, 16384, 0, -16384, -16384, -16384, -8192, 0, 8192, 16384, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(out[i * 2], left[i]) << i;
        EXPECT_EQ(out[i * 2 + 1], left[i]) << i;
    }
}

// A sound at the lowest volume is silent but keeps time: its cursor moves,
// its offsets are reached and, played once, it stops at its end, as a heard
// copy of it does.
TEST_F(HeadlessSound, ASilentSoundKeepsTimeWithAHeardOne) {
    for (bool looping : {false, true}) {
        SCOPED_TRACE(looping ? "looping" : "once");
        // Two bytes a frame, so 44100 bytes are 22050 frames. The value 0x90 lies off the silent
        // 0x80, so the first copy really is audible.
        const std::vector<BYTE> data(22050 * 2, 0x90);  // a second of 8-bit stereo at 22050 Hz
        auto* heard = MakeBuffer(Pcm(2, 22050, 8), data);
        auto* silent = MakeBuffer(Pcm(2, 22050, 8), data);
        ASSERT_EQ(silent->SetVolume(DSBVOLUME_MIN), DS_OK);
        HANDLE reached[2], stopped[2];
        IDirectSoundBuffer8* both[2] = {heard, silent};
        for (int i = 0; i < 2; ++i) {
            reached[i] = NewEvent();
            stopped[i] = NewEvent();
            void* p = nullptr;
            ASSERT_EQ(both[i]->QueryInterface(IID_IDirectSoundNotify8, &p), S_OK);
            // Gives up the notify interface at the end of each pass. The positions stay with the
            // buffer, whose events are still signalled afterwards.
            InterfacePtr<IDirectSoundNotify8> notify(static_cast<IDirectSoundNotify8*>(p));
            const DSBPOSITIONNOTIFY positions[] = {{30000, reached[i]}, {DSBPN_OFFSETSTOP, stopped[i]}};
            // Must come before Play: a playing buffer refuses new positions.
            ASSERT_EQ(notify->SetNotificationPositions(2, positions), DS_OK);
            ASSERT_EQ(both[i]->Play(0, 0, looping ? DSBPLAY_LOOPING : 0), DS_OK);
        }
        // Frame 15000 is reached after about 680 ms, so neither event may be signalled yet.
        Sleep(333);  // 7342 source frames: offset 30000 is frame 15000
        for (int i = 0; i < 2; ++i) EXPECT_FALSE(Signalled(reached[i])) << i;
        // Now at 733 ms, past the offset but before the end of the sound.
        Sleep(400);
        DWORD cursor[2], status[2];
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(Signalled(reached[i])) << i;
            both[i]->GetCurrentPosition(&cursor[i], nullptr);
        }
        EXPECT_EQ(cursor[1], cursor[0]);
        // The cursor counts bytes, two to a frame here, so the tolerance is one frame.
        EXPECT_NEAR(cursor[0], 16162 * 2, 2);  // 733 ms of 22050 frames a second
        // Now at 1233 ms: the sound played once has ended by itself, the looping one is in its
        // second lap.
        Sleep(500);  // past the end
        for (int i = 0; i < 2; ++i) {
            both[i]->GetStatus(&status[i]);
            both[i]->GetCurrentPosition(&cursor[i], nullptr);
            // The stop event belongs to a real stop. Reaching the end signals it for the sound
            // played once, while wrapping around does not.
            EXPECT_EQ(Signalled(stopped[i]), !looping) << i;
        }
        EXPECT_EQ(status[1], status[0]);
        EXPECT_EQ(cursor[1], cursor[0]);
        EXPECT_EQ(status[0], looping ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0u);
        // Stops the looping pair, which would otherwise play on beneath the next pass.
        heard->Stop();
        silent->Stop();
    }
}

// Past about three minutes the oldest output is dropped: what is kept runs
// on without a gap to the newest frame, and what was mixed before a take is
// the start of the next.
TEST_F(HeadlessSound, AFullCaptureKeepsTheNewestOutputWhole) {
    constexpr int kFrames = 4409;  // a lap that no step of the mixer divides
    std::vector<std::int16_t> lap(kFrames);
    // The values run from -2000 to 2408 without a repeat, so each one names its place in the lap
    // and a dropped or doubled frame shows at once.
    for (int i = 0; i < kFrames; ++i) lap[i] = static_cast<std::int16_t>(i - 2000);
    auto* buffer = MakeBuffer(Pcm(1, 44100, 16), Samples16(lap));
    // The count runs on over the life of the process, so the test works with differences from
    // here.
    const std::uint64_t start = platform::headless::MixedFrameCount();
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    // Checks captured output against the tune, where `from` is the number of its first frame
    // counted from the start of playing. It stops at the first difference, as one lost frame would
    // put all later ones out of step too.
    auto expectLaps = [&](const std::vector<std::int16_t>& out, std::uint64_t from) {
        for (std::size_t i = 0; i < out.size() / 2; ++i) {
            const std::int16_t expected = lap[(from + i) % kFrames];
            if (out[i * 2] != expected || out[i * 2 + 1] != expected) {
                ADD_FAILURE() << "frame " << from + i << " is " << out[i * 2] << ", " << out[i * 2 + 1] << ", not "
                              << expected;
                return;
            }
        }
    };
    // 200 seconds in one go, 8820000 frames, more than the capture keeps.
    platform::headless::AdvanceClock(200'000);
    const std::uint64_t mixed = platform::headless::MixedFrameCount() - start;
    ASSERT_EQ(mixed, 200u * 44100);
    auto out = platform::headless::TakeMixedAudio();
    EXPECT_GE(out.size() / 2, 90u * 44100);
    // At most one frame less than everything: something must have been dropped.
    EXPECT_LE(out.size() / 2, 200u * 44100 - 1);
    // What is kept ends at the newest frame, so its first frame is the total less the number kept.
    // If 180 s were kept it would begin at frame 882000, which is place 200 in the 201st lap.
    expectLaps(out, mixed - out.size() / 2);
    platform::headless::AdvanceClock(1000);
    out = platform::headless::TakeMixedAudio();
    // The earlier take emptied the capture, so exactly the one second since is there, and it
    // starts at the frame where the last take ended.
    ASSERT_EQ(out.size(), 2u * 44100);
    expectLaps(out, mixed);
}

// With the host's recording off nothing is kept, but the sound plays on as
// before: its cursor moves with the clock and its offsets are reached.
TEST_F(HeadlessSound, WithoutRecordingTheCursorsStillMove) {
    // One second of sound, each sample 0x1010.
    auto* buffer = MakeBuffer(Pcm(2, 44100, 16), std::vector<BYTE>(176400, 0x10));
    HANDLE middle = NewEvent();
    void* p = nullptr;
    ASSERT_EQ(buffer->QueryInterface(IID_IDirectSoundNotify8, &p), S_OK);
    InterfacePtr<IDirectSoundNotify8> notify(static_cast<IDirectSoundNotify8*>(p));
    // Half a second in, so it falls within the 600 ms played without recording.
    const DSBPOSITIONNOTIFY positions[] = {{88200, middle}};
    ASSERT_EQ(notify->SetNotificationPositions(1, positions), DS_OK);
    const std::uint64_t mixed = platform::headless::MixedFrameCount();
    platform::headless::SetRecording(false);
    buffer->Play(0, 0, 0);
    Sleep(600);
    platform::headless::SetRecording(true);
    DWORD play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    // 600 ms are 26460 frames of 4 bytes.
    EXPECT_EQ(play, 26460u * 4);
    EXPECT_TRUE(Signalled(middle));
    // The frame count takes in what was mixed but not kept.
    EXPECT_EQ(platform::headless::MixedFrameCount(), mixed + 26460);
    EXPECT_TRUE(platform::headless::TakeMixedAudio().empty());
    // The sound is still playing, now at 600 ms of its second, so the capture has something to
    // pick up.
    auto out = Run(10);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], 0x1010);  // recorded again
}

TEST_F(HeadlessSound, OnceStopsAtTheEndAndLoopingGoesOn) {
    const DWORD frames = 441;  // 10 ms
    std::vector<std::int16_t> ramp(frames);
    // Starts at 1 so that no sample is 0 and the silence after the end cannot be mistaken for the
    // sound.
    for (DWORD i = 0; i < frames; ++i) ramp[i] = static_cast<std::int16_t>(i + 1);
    auto* once = MakeBuffer(Pcm(1, 44100, 16), Samples16(ramp));
    HANDLE stopped = NewEvent(), lastByte = NewEvent();
    void* notify = nullptr;
    ASSERT_EQ(once->QueryInterface(IID_IDirectSoundNotify8, &notify), S_OK);
    // The second offset, byte 881, is the last of the buffer and lies inside the last frame rather
    // than at its start. It is reached only if the end of the sound counts as reaching all bytes
    // before it.
    const DSBPOSITIONNOTIFY stop[] = {{DSBPN_OFFSETSTOP, stopped}, {frames * 2 - 1, lastByte}};
    ASSERT_EQ(static_cast<IDirectSoundNotify8*>(notify)->SetNotificationPositions(2, stop), DS_OK);
    static_cast<IDirectSoundNotify8*>(notify)->Release();

    once->Play(0, 0, 0);
    auto out = Run(30);
    ASSERT_EQ(out.size(), 1323u * 2);
    for (DWORD i = 0; i < frames; ++i) ASSERT_EQ(out[i * 2], ramp[i]);
    for (std::size_t i = frames * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0);
    // Set to something other than the expected 0, so the check fails if GetStatus writes nothing.
    DWORD status = 1;
    once->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(Signalled(stopped));
    EXPECT_TRUE(Signalled(lastByte)) << "a sound played to its end reached its last byte";

    // Playing again starts from the beginning, since the sound ran to its end. 30 ms are three
    // laps of the ramp.
    once->Play(0, 0, DSBPLAY_LOOPING);
    out = Run(30);
    for (std::size_t f = 0; f < out.size() / 2; ++f) ASSERT_EQ(out[f * 2], ramp[f % frames]) << f;
    once->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    // The check above took the first signal, so this shows that three laps signalled no stop.
    EXPECT_FALSE(Signalled(stopped));
}

// A buffer made and played before anything is written into it is silent,
// an 8-bit one too (its silence is 128).
TEST_F(HeadlessSound, AFreshBufferPlaysSilence) {
    for (WORD bits : {8, 16}) {
        SCOPED_TRACE(bits);
        WAVEFORMATEX f = Pcm(1, 22050, bits);
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        // A tenth of a second: 2205 frames of one or two bytes. The buffer is made here directly
        // because MakeBuffer would write into it.
        desc.dwBufferBytes = 2205 * bits / 8;
        desc.lpwfxFormat = &f;
        IDirectSoundBuffer* buffer = nullptr;
        ASSERT_EQ(device_->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        const std::vector<std::int16_t> out = Run(20);
        buffer->Release();
        ASSERT_EQ(out.size(), 882u * 2);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<std::ptrdiff_t>(out.size()));
    }
}

// Every start of a named buffer is listed with the frame it belongs to, a
// restart again; an unnamed buffer is listed without a name.
TEST_F(HeadlessSound, PlayedSoundsListEveryStartWithItsNameAndFrame) {
    // The frame a start belongs to is the one presented next: its number in
    // the draw record.
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    // Present is what moves the draw record on to a new frame, so this test needs a graphics
    // device beside the sound.
    D3DPRESENT_PARAMETERS p = GamePresentParameters(nullptr, 640, 480);
    IDirect3DDevice9* screen = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &p, &screen),
              D3D_OK);
    platform::headless::ClearPlayedSounds();
    auto* hit = MakeBuffer(Pcm(1, 44100, 16), std::vector<BYTE>(882));
    auto* plain = MakeBuffer(Pcm(1, 44100, 16), std::vector<BYTE>(882));
    platform::NameSoundBuffer(hit, "hit00.wav");
    hit->Play(0, 0, 0);
    ASSERT_EQ(screen->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Read after Present, when the frame the sound was started in has become the last drawn one.
    const int first = platform::headless::LastDrawnFrame().number;
    ASSERT_EQ(screen->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);  // a frame without a sound
    hit->Play(0, 0, 0);
    plain->Play(0, 0, 0);
    ASSERT_EQ(screen->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const int third = platform::headless::LastDrawnFrame().number;
    screen->Release();
    direct3D->Release();
    const std::vector<platform::headless::PlayedSound> played = platform::headless::PlayedSounds();
    // In the order they were started: hit, then hit and plain together in the third frame.
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].name, "hit00.wav");
    EXPECT_EQ(played[0].frame, first);
    EXPECT_EQ(played[1].frame, third);
    EXPECT_EQ(third, first + 2);
    EXPECT_EQ(played[1].name, "hit00.wav");
    EXPECT_EQ(played[2].name, "");
    EXPECT_EQ(played[2].frame, third);
    // Play is made to fail, to show that a start is recorded only when it succeeds.
    platform::faults::Arm("IDirectSoundBuffer::Play", DSERR_GENERIC);
    hit->Play(0, 0, 0);  // a start that failed played nothing
    EXPECT_EQ(platform::headless::PlayedSounds().size(), 3u);
    platform::headless::ClearPlayedSounds();
    EXPECT_TRUE(platform::headless::PlayedSounds().empty());
}

// However long a run plays, the record keeps only the last starts, the
// oldest leaving first: the headless host's memory stays bounded.
TEST_F(HeadlessSound, PlayedSoundsKeepOnlyTheLastStartsOfALongRun) {
    using platform::headless::kPlayedSoundsKept;
    platform::headless::ClearPlayedSounds();
    auto* hit = MakeBuffer(Pcm(1, 44100, 16), std::vector<BYTE>(882));
    // Only the first start carries this name. An entry keeps the name the buffer had when it was
    // started, so after the renaming below the oldest entry can still be told from the rest.
    platform::NameSoundBuffer(hit, "first.wav");
    hit->Play(0, 0, 0);
    platform::NameSoundBuffer(hit, "hit00.wav");
    // Counts from 1 because one start is already recorded, which fills the record exactly.
    for (std::size_t i = 1; i < kPlayedSoundsKept; ++i) hit->Play(0, 0, 0);
    std::vector<platform::headless::PlayedSound> played = platform::headless::PlayedSounds();
    ASSERT_EQ(played.size(), kPlayedSoundsKept) << "a full record drops nothing";
    EXPECT_EQ(played.front().name, "first.wav");
    hit->Play(0, 0, 0);
    played = platform::headless::PlayedSounds();
    ASSERT_EQ(played.size(), kPlayedSoundsKept) << "one start more drops the oldest";
    EXPECT_EQ(played.front().name, "hit00.wav");
    platform::headless::ClearPlayedSounds();
}

TEST_F(HeadlessSound, StopKeepsTheCursorAndPlayOnAPlayingBufferContinues) {
    auto* buffer = MakeBuffer(Pcm(2, 44100, 16), std::vector<BYTE>(176400));
    DWORD play = 0, write = 0;
    buffer->Play(0, 0, 0);
    Sleep(100);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 4410u * 4);
    // The write cursor runs 10 ms ahead of the play cursor, which is 441 frames at this rate.
    EXPECT_EQ(write, (4410u + 441u) * 4);

    // Had this started the sound anew, the cursor would be at 4410 frames after the next 100 ms,
    // not 8820.
    buffer->Play(0, 0, 0);  // already playing: goes on
    Sleep(100);
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 8820u * 4);

    buffer->Stop();
    Sleep(100);
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 8820u * 4);

    buffer->SetCurrentPosition(0);
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
    // Frames are 4 bytes long, so 4002 is rounded down to 4000.
    buffer->SetCurrentPosition(4002);  // inside a frame: the frame's start
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 4000u);
    // The buffer's size is the first offset outside it.
    EXPECT_EQ(buffer->SetCurrentPosition(176400), DSERR_INVALIDPARAM);

    // Ten milliseconds of 22050 Hz stereo are 220.5 frames: the write
    // cursor stays on a frame's start, 220 ahead.
    auto* slower = MakeBuffer(Pcm(2, 22050, 16), std::vector<BYTE>(88200));
    slower->Play(0, 0, 0);
    ASSERT_EQ(slower->GetCurrentPosition(&play, &write), DS_OK);
    // No time has passed since Play, and 220 frames of 4 bytes are 880. Rounding in bytes would
    // give 882, the middle of a frame.
    EXPECT_EQ(write - play, 880u);
}

TEST_F(HeadlessSound, NotifiesOffsetsAsTheCursorReachesThem) {
    auto* buffer = MakeBuffer(Pcm(2, 44100, 16), std::vector<BYTE>(176400));
    HANDLE start = NewEvent(), middle = NewEvent(), stopped = NewEvent();
    void* p = nullptr;
    ASSERT_EQ(buffer->QueryInterface(IID_IDirectSoundNotify8, &p), S_OK);
    InterfacePtr<IDirectSoundNotify8> notify(static_cast<IDirectSoundNotify8*>(p));
    const DSBPOSITIONNOTIFY positions[] = {{0, start}, {88200, middle}, {DSBPN_OFFSETSTOP, stopped}};
    ASSERT_EQ(notify->SetNotificationPositions(3, positions), DS_OK);

    buffer->Play(0, 0, DSBPLAY_LOOPING);
    // The signal comes from Play itself, before the clock has moved. Seeing it also resets the
    // event, which the later checks of the wrap rely on.
    EXPECT_TRUE(Signalled(start));  // playback starts at offset 0
    // Positions cannot be changed while the buffer plays.
    EXPECT_EQ(notify->SetNotificationPositions(3, positions), DSERR_INVALIDCALL);
    // At 490 ms the cursor is at byte 86436, just short of 88200; 20 ms later it is at 89964, just
    // past it.
    Sleep(490);
    EXPECT_FALSE(Signalled(middle));
    Sleep(20);
    EXPECT_TRUE(Signalled(middle));
    EXPECT_FALSE(Signalled(start));
    // 1010 ms in all, with a lap of one second.
    Sleep(500);  // wraps to 0
    EXPECT_TRUE(Signalled(start));
    EXPECT_FALSE(Signalled(stopped));
    buffer->Stop();
    EXPECT_TRUE(Signalled(stopped));
    buffer->Stop();  // stopping a stopped buffer signals nothing
    EXPECT_FALSE(Signalled(stopped));

    // Valid offsets end at 176399, one below the size.
    const DSBPOSITIONNOTIFY outside[] = {{176400, start}};
    EXPECT_EQ(notify->SetNotificationPositions(1, outside), DSERR_INVALIDPARAM);
}

// An offset past the buffer's middle is reached once a lap: not again as the
// cursor wraps to the start, but again in the next lap.
TEST_F(HeadlessSound, AnOffsetIsReachedOnceALap) {
    auto* buffer = MakeBuffer(Pcm(2, 44100, 16), std::vector<BYTE>(176400));
    HANDLE start = NewEvent(), middle = NewEvent();
    void* p = nullptr;
    ASSERT_EQ(buffer->QueryInterface(IID_IDirectSoundNotify8, &p), S_OK);
    InterfacePtr<IDirectSoundNotify8> notify(static_cast<IDirectSoundNotify8*>(p));
    // Byte 100000 is frame 25000, reached about 567 ms into each lap.
    const DSBPOSITIONNOTIFY positions[] = {{0, start}, {100000, middle}};
    ASSERT_EQ(notify->SetNotificationPositions(2, positions), DS_OK);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_TRUE(Signalled(start));
    Sleep(600);
    EXPECT_TRUE(Signalled(middle));
    // At 1100 ms the cursor has wrapped and stands at 100 ms of the second lap, well before the
    // middle offset. Its event was reset by the check above, so a signal now could only come from
    // the wrap.
    Sleep(500);  // wraps to 0
    EXPECT_TRUE(Signalled(start));
    EXPECT_FALSE(Signalled(middle)) << "reached already in this lap";
    // At 2100 ms the second lap has passed the offset.
    Sleep(1000);
    EXPECT_TRUE(Signalled(middle));
    buffer->Stop();
}

TEST_F(HeadlessSound, LockHandsOutOneOrTwoRegions) {
    std::vector<BYTE> ramp(100);
    // Each byte holds its own offset, so a region's contents show which part of the buffer it is.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<BYTE>(i);
    auto* buffer = MakeBuffer(Pcm(1, 44100, 8), ramp);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // 20 bytes from 90 on run past the end at 100: ten from the end of the buffer, then ten from
    // its start.
    ASSERT_EQ(buffer->Lock(90, 20, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 10u);
    EXPECT_EQ(n2, 10u);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(std::vector<BYTE>(static_cast<const BYTE*>(p1), static_cast<const BYTE*>(p1) + 10),
              std::vector<BYTE>(ramp.begin() + 90, ramp.end()));
    EXPECT_EQ(std::vector<BYTE>(static_cast<const BYTE*>(p2), static_cast<const BYTE*>(p2) + 10),
              std::vector<BYTE>(ramp.begin(), ramp.begin() + 10))
        << "the locked bytes are the buffer's";
    // The same variables are passed again, and the writes below still use p1 and n1, so the
    // refused call must leave them as they were.
    EXPECT_EQ(buffer->Lock(0, 10, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDCALL);  // still locked
    std::memset(p1, 0xC0, n1);
    std::memset(p2, 0x40, n2);
    ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);

    // With this flag the offset and the length passed are not used: both are 0 here and the whole
    // buffer is locked in one region.
    ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);
    const BYTE* bytes = static_cast<const BYTE*>(p1);
    // The second region was bytes 0 to 9 and the first was 90 to 99; byte 10 still has the value
    // of the ramp.
    EXPECT_EQ(bytes[0], 0x40);
    EXPECT_EQ(bytes[9], 0x40);
    EXPECT_EQ(bytes[10], 10);
    EXPECT_EQ(bytes[90], 0xC0);
    EXPECT_EQ(bytes[99], 0xC0);
    buffer->Unlock(p1, n1, nullptr, 0);

    // A start at the size, a length above the size, and a range of 50 + 60 bytes that wraps when
    // the caller has taken no second region.
    EXPECT_EQ(buffer->Lock(100, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 101, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(50, 60, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);  // needs two regions
}

TEST_F(HeadlessSound, RefusesWhatItCannotPlay) {
    struct Case {
        const char* what;
        WAVEFORMATEX format;
        DWORD bytes;
        DWORD flags;
        HRESULT expected;
    };
    WAVEFORMATEX adpcm = Pcm(1, 22050, 16);
    adpcm.wFormatTag = 2;
    WAVEFORMATEX wrongAlign = Pcm(2, 22050, 16);
    wrongAlign.nBlockAlign = 2;
    WAVEFORMATEX wideAlign = Pcm(2, 22050, 16);
    wideAlign.nBlockAlign = 6;
    wideAlign.nAvgBytesPerSec = 22050 * 6;
    // Each case is wrong in one respect, so the result can be put down to it. The sizes of the odd
    // formats are whole numbers of frames, such as 99 bytes for 3-byte frames and 102 for 6-byte
    // ones; in the last two cases the format is good and only the size is beyond a limit.
    const Case cases[] = {
        {"not PCM", adpcm, 100, 0, DSERR_BADFORMAT},
        {"24-bit", Pcm(1, 22050, 24), 99, 0, DSERR_BADFORMAT},
        {"three channels", Pcm(3, 22050, 16), 96, 0, DSERR_BADFORMAT},
        {"block align", wrongAlign, 100, 0, DSERR_BADFORMAT},
        {"block align wider than a frame", wideAlign, 102, 0, DSERR_BADFORMAT},
        {"rate 0", Pcm(1, 0, 8), 100, 0, DSERR_BADFORMAT},
        {"rate 99", Pcm(1, 99, 8), 100, 0, DSERR_BADFORMAT},
        {"rate 200001", Pcm(1, 200001, 8), 100, 0, DSERR_BADFORMAT},
        {"too small", Pcm(1, 22050, 8), 3, 0, DSERR_INVALIDPARAM},
        {"too large", Pcm(1, 22050, 8), DSBSIZE_MAX + 1, 0, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WAVEFORMATEX f = c.format;
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = c.flags;
        desc.dwBufferBytes = c.bytes;
        desc.lpwfxFormat = &f;
        // Starts as a non-null pointer that is never used, to show that a refused creation writes
        // null.
        IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(1);
        EXPECT_EQ(device_->CreateSoundBuffer(&desc, &buffer, nullptr), c.expected);
        EXPECT_EQ(buffer, nullptr);
    }
    // The rates at the ends of what it plays.
    for (DWORD rate : {100u, 96000u, 200000u}) MakeBuffer(Pcm(2, rate, 16), std::vector<BYTE>(16));
    // Controls the buffer was not made with.
    auto* plain = MakeBuffer(Pcm(1, 22050, 8), std::vector<BYTE>(16, 0x80), 0);
    // Made with flags of 0, so it has neither volume control nor the notify interface.
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    void* notify = nullptr;
    EXPECT_EQ(plain->QueryInterface(IID_IDirectSoundNotify8, &notify), E_NOINTERFACE);
}

TEST_F(HeadlessSound, FailureSwitchesAnswerTheArmedResult) {
    // A name added here needs a branch of its own below: whatever matches none of them ends in the
    // last one, which calls SetVolume.
    const char* calls[] = {"IDirectSound8::CreateSoundBuffer", "IDirectSound8::SetCooperativeLevel",
                           "IDirectSoundBuffer::Lock", "IDirectSoundBuffer::Play",
                           "IDirectSoundBuffer::GetCurrentPosition", "IDirectSoundBuffer::SetVolume"};
    auto* buffer = MakeBuffer(Pcm(1, 22050, 8), std::vector<BYTE>(16, 0x80));
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        // Armed inside the loop, right before the one call it is meant for. The buffer was made
        // earlier, so its own creation and Lock were not affected.
        platform::faults::Arm(call, DSERR_GENERIC, 1);
        HRESULT hr = S_OK;
        const std::string name = call;
        if (name == "IDirectSound8::CreateSoundBuffer") {
            DSBUFFERDESC desc{};
            desc.dwSize = sizeof desc;
            // A primary buffer takes no format and no size, so the description needs nothing more.
            desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
            IDirectSoundBuffer* primary = nullptr;
            hr = device_->CreateSoundBuffer(&desc, &primary, nullptr);
        } else if (name == "IDirectSound8::SetCooperativeLevel") {
            hr = device_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
        } else if (name == "IDirectSoundBuffer::Lock") {
            void* p = nullptr;
            DWORD n = 0;
            // Four bytes from offset 0 cannot wrap, so no second region is asked for.
            hr = buffer->Lock(0, 4, &p, &n, nullptr, nullptr, 0);
        } else if (name == "IDirectSoundBuffer::Play") {
            hr = buffer->Play(0, 0, 0);
        } else if (name == "IDirectSoundBuffer::GetCurrentPosition") {
            DWORD p = 0;
            hr = buffer->GetCurrentPosition(&p, nullptr);
        } else {
            hr = buffer->SetVolume(-100);
        }
        EXPECT_EQ(hr, DSERR_GENERIC);
    }
    IDirectSound8* second = nullptr;
    platform::faults::Arm("DirectSoundCreate8", DSERR_NODRIVER, 1);
    EXPECT_EQ(DirectSoundCreate8(nullptr, &second, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(second, nullptr);
}

// The SDL backend: with the dummy driver, and with no audio device at all,
// the play cursor of a two-second looping tune advances in real time.
void PlayTuneOnSdl(const char* driver, bool opens) {
    // Set before the backend is chosen, because SDL reads the variable when its audio starts.
    setenv("SDL_AUDIODRIVER", driver, 1);
    platform::SelectBackend(platform::BackendKind::Sdl);
    IDirectSound8* device = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
    ASSERT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    // SDL answers null as long as its audio is not running, so this tells whether a driver was
    // really opened. The calls above must succeed in both cases.
    const char* current = SDL_GetCurrentAudioDriver();
    if (opens)
        EXPECT_STREQ(current, driver);
    else
        EXPECT_EQ(current, nullptr);
    WAVEFORMATEX f = Pcm(2, 44100, 16);
    std::vector<std::int16_t> tune(88200 * 2);
    for (std::size_t i = 0; i < 88200; ++i) {
        // The pitch changes every 11025 frames, a quarter of a second, between 440 and 660 Hz.
        const double freq = (i / 11025) % 2 ? 660.0 : 440.0;
        const auto s = static_cast<std::int16_t>(8000 * std::sin(i * freq * 2 * 3.14159265 / 44100));
        tune[i * 2] = tune[i * 2 + 1] = s;
    }
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;
    desc.dwBufferBytes = static_cast<DWORD>(tune.size() * 2);
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(device->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    void* p = nullptr;
    DWORD n = 0;
    // Locking the whole buffer gives one region, so n is the full size and the copy below takes in
    // the whole tune.
    ASSERT_EQ(buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::memcpy(p, tune.data(), n);
    buffer->Unlock(p, n, nullptr, 0);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    DWORD cursor = 0;
    // SDL's audio thread moves the cursor; the bound (a minute) only keeps a
    // silent device from hanging the test.
    for (int i = 0; i < 6000 && cursor == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        buffer->GetCurrentPosition(&cursor, nullptr);
    }
    EXPECT_GT(cursor, 0u);
    DWORD status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    buffer->Release();
    device->Release();
    // Switches back to the headless backend that the fixture's tests use.
    platform::SelectBackend(platform::BackendKind::Headless);
}

// In children: what the host says once a process stays unsaid in this one.
TEST(SdlSound, PlaysOnTheDummyDriver) {
    hmtest::RunInChild([] { PlayTuneOnSdl("dummy", true); });
}
TEST(SdlSound, GoesOnSilentWithoutAnAudioDevice) {
    // SDL knows no driver of this name, so its audio does not start.
    hmtest::RunInChild([] { PlayTuneOnSdl("no-such-driver", false); });
}

// Without an audio device the cursors keep time on their own: a tune's
// cursor runs at 44100 frames a second of the real clock.  Each change of
// the cursor is placed between the read before it and the one that saw it,
// and two changes a second and more apart, each placed within 20 ms, are
// compared, with a tenth's room for a thread that ran late.
TEST(SdlSound, WithoutAnAudioDeviceTheCursorsRunAtTheOutputsRate) {
    hmtest::RunInChild([] {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        platform::SelectBackend(platform::BackendKind::Sdl);
        IDirectSound8* device = nullptr;
        ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
        ASSERT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        WAVEFORMATEX f = Pcm(2, 44100, 16);
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2;
        // The watch below ends after 40 seconds, well within this minute, so frame counts can
        // simply be subtracted.
        desc.dwBufferBytes = 60 * 44100 * 4;  // a minute: the cursor never wraps
        desc.lpwfxFormat = &f;
        IDirectSoundBuffer* buffer = nullptr;
        ASSERT_EQ(device->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);

        using Clock = std::chrono::steady_clock;
        // A change of the cursor is noticed only by polling, so its moment is known as an interval
        // and not as a point.
        struct Change {
            Clock::time_point since, by;  // it came after `since` and by `by`
            DWORD frames;
        };
        const auto frames = [&] {
            DWORD cursor = 0;
            buffer->GetCurrentPosition(&cursor, nullptr);
            // Bytes to frames, at 4 bytes each.
            return cursor / 4;
        };
        // In order of time, so the first entry is the oldest and leaves the longest distance to
        // compare over.
        std::vector<Change> narrow;
        Clock::time_point before = Clock::now();
        DWORD last = frames();
        bool compared = false;
        const auto start = Clock::now();
        while (!compared && Clock::now() - start < std::chrono::seconds(40)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const Clock::time_point readFrom = Clock::now();
            const DWORD now = frames();
            const Clock::time_point readBy = Clock::now();
            // Uses the time before the previous read and the time after this one, so the change
            // lies surely between them. If the thread was held up for longer than 20 ms, the
            // change is left out.
            if (now != last && readBy - before <= std::chrono::milliseconds(20)) {
                const Change change{before, readBy, now};
                for (const Change& first : narrow) {
                    // If even the oldest change is less than a second back, the later ones are
                    // nearer still, so the search can end.
                    if (change.since - first.by < std::chrono::seconds(1)) break;
                    // The shortest and the longest time that can lie between the two changes. With
                    // one placed in 0 to 5 ms and the other in 1010 to 1015 ms these are 1.005 s
                    // and 1.015 s, so between 39889 and 49237 frames are accepted.
                    const double least = std::chrono::duration<double>(change.since - first.by).count();
                    const double most = std::chrono::duration<double>(change.by - first.since).count();
                    const double moved = change.frames - first.frames;
                    EXPECT_GE(moved, 44100 * least * 0.9) << "over " << least << " to " << most << " s";
                    EXPECT_LE(moved, 44100 * most * 1.1) << "over " << least << " to " << most << " s";
                    compared = true;
                    break;
                }
                narrow.push_back(change);
            }
            last = now;
            // The time before the read, not after it: the cursor may have moved as soon as it was
            // read, and the next interval has to include that.
            before = readFrom;
        }
        EXPECT_TRUE(compared) << "no two changes of the cursor were placed narrowly enough";
        buffer->Release();
        device->Release();
        platform::SelectBackend(platform::BackendKind::Headless);
    });
}

// ALSA without a sound card (a configuration of no devices): the sound
// library's own complaints stay unsaid, and the game says once, in one line,
// that it plays without sound, however often the sound device is made.
TEST(SdlSound, WithoutASoundCardSaysOnceInOneLineThatItPlaysWithoutSound) {
    hmtest::RunInChild([] {
        // ALSA takes its whole configuration from this empty file, and so finds no devices.
        hmtest::WriteBytes("no-cards.conf", "");
        const std::string config = std::string(getcwd(nullptr, 0)) + "/no-cards.conf";
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        platform::SelectBackend(platform::BackendKind::Sdl);
        const int said = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(said, 0);
        // Keeps the real error output for later. The redirection works on the descriptor itself,
        // so it also catches what C libraries write, not only the program's own streams.
        const int kept = dup(STDERR_FILENO);
        dup2(said, STDERR_FILENO);
        // Two starts in one process: the second must add no further line.
        for (int start = 0; start < 2; ++start) {
            IDirectSound8* device = nullptr;
            EXPECT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
            // Leaves the loop instead of the function, as does the use of EXPECT here: the error
            // output still has to be restored below.
            if (!device) break;
            EXPECT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
            device->Release();
        }
        // Restored before the assertions, so that their messages reach the real error output and
        // not the file being checked.
        dup2(kept, STDERR_FILENO);
        close(kept);
        close(said);
        platform::SelectBackend(platform::BackendKind::Headless);
        std::istringstream lines(hmtest::ReadBytes("stderr.txt"));
        std::vector<std::string> got;
        for (std::string line; std::getline(lines, line);) got.push_back(line);
        // Exactly one line: none would mean the player was not told, more would mean a repeat or a
        // complaint of the library. The whole text is shown on failure.
        ASSERT_EQ(got.size(), 1u) << hmtest::ReadBytes("stderr.txt");
        EXPECT_NE(got[0].find("plays without sound"), std::string::npos) << got[0];
    });
}

}  // namespace
