// Streamed music on the headless mixer: the refill thread keeps the two
// halves of the buffer filled, the music loops at its loop point without a
// gap, and stopping, restarting and destroying never race the thread.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "foundation/pack_file.h"
#include "foundation/scene.h"
#include "foundation/stream_sound.h"
#include "platform/core/faults.h"
#include "platform/core/message_box.h"
#include "platform/sound/headless_audio.h"
#include "tests/foundation/wave_fixtures_test.h"

namespace {

using soundtest::Bytes;

constexpr std::uint32_t kFrames = 88200;  // two seconds of 16-bit stereo

Bytes CountingWave(std::uint32_t frames) {
    soundtest::WaveSpec spec;
    spec.data = soundtest::CountingFrames(0, frames);
    return soundtest::MakeWave(spec);
}

// 8-bit mono whose byte i is i % 251.
Bytes ByteWave(std::uint32_t bytes) {
    soundtest::WaveSpec spec;
    spec.format = soundtest::Pcm(1, 44100, 8);
    for (std::uint32_t i = 0; i < bytes; ++i) spec.data.push_back(static_cast<std::uint8_t>(i % 251));
    return soundtest::MakeWave(spec);
}
std::int16_t ByteLevel(std::uint32_t i) { return static_cast<std::int16_t>((static_cast<int>(i % 251) - 128) * 256); }

// Waits for a condition the refill thread brings about; the bound (a minute
// of real time) only keeps a broken stream from hanging the test.
template <typename Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 60000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

class StreamSoundThreaded : public ::testing::Test {
protected:
    void SetUp() override { soundtest::StartHeadlessSound(); }
    void TearDown() override { platform::headless::SetAudioLockstep(true); }

    // loopStart is set before the load: the first refill starts at once and,
    // with data shorter than a half, already wraps.
    // `beforeLoad` runs just before the load (to arm failures).
    std::unique_ptr<StreamSoundData> Open(const Bytes& wave, DWORD loopStart = 0,
                                          const std::function<void()>& beforeLoad = {}, bool loads = true) {
        const std::vector<soundtest::PackItem> items = {{"title.wav", Bytes(9, 0)}, {"bgm.wav", wave}};
        folder_.Write("data\\Sound.vuk", soundtest::MakePack(items));
        PackFile pack;
        DWORD offset = 0;
        const DWORD size = pack.Find("data\\Sound.vuk", "bgm.wav", offset);
        auto stream = std::make_unique<StreamSoundData>();
        stream->loopStart = loopStart;
        if (beforeLoad) beforeLoad();
        EXPECT_EQ(stream->Open("data\\Sound.vuk", 1, size, offset), loads);
        return stream;
    }

    // As the scenes do: play until it starts, or until it cannot.
    static bool Start(StreamSoundData& stream) {
        return Eventually([&] { return stream.Play(DSBPLAY_LOOPING, 0) || stream.Failed(); }) && !stream.Failed();
    }

    // Virtual time in frames of 16 ms; the mixed output of it.
    static std::vector<std::int16_t> PlayFor(int frames) {
        for (int i = 0; i < frames; ++i) Sleep(16);
        return platform::headless::TakeMixedAudio();
    }

    soundtest::TempFolder folder_;
};

TEST_F(StreamSoundThreaded, LoopsAtTheLoopPointWithoutAGapThenStopsAndGoes) {
    auto stream = Open(CountingWave(kFrames));
    ASSERT_TRUE(stream->SetLoopStart(500));
    EXPECT_EQ(stream->loopStart, 88200u);  // bytes: frame 22050
    platform::headless::ClearMixedAudio();
    ASSERT_TRUE(Start(*stream));
    EXPECT_FALSE(stream->Play(DSBPLAY_LOOPING, 0));  // playing already

    const auto out = PlayFor(320);  // 5.12 s: the loop point twice
    ASSERT_EQ(out.size() / 2, 5120u * 441 / 10);
    for (std::size_t f = 0; f < out.size() / 2; ++f) {
        const std::uint32_t expected = f < kFrames ? f : 22050 + (f - kFrames) % (kFrames - 22050);
        ASSERT_EQ(soundtest::FrameNumber(out[f * 2], out[f * 2 + 1]), expected) << "output frame " << f;
    }
    EXPECT_TRUE(soundtest::BoxTexts().empty());

    // Stopped just as a half has been played, so its refill is woken, and
    // destroyed at once.
    platform::headless::SetAudioLockstep(false);
    Sleep(500);
    stream->StopRewind();
    stream.reset();
    EXPECT_TRUE(soundtest::BoxTexts().empty());
}

TEST_F(StreamSoundThreaded, ASecondOpenIsRefusedAndTheMusicPlaysOn) {
    auto stream = Open(CountingWave(kFrames));
    ASSERT_TRUE(Start(*stream));
    platform::headless::ClearMixedAudio();
    PlayFor(20);
    EXPECT_FALSE(stream->Open("data\\other.vuk", 0, 10, 20));
    EXPECT_EQ(soundtest::BoxTexts(), std::vector<std::string>{"取得エラー。::SetSoundData(0)"});
    EXPECT_STREQ(stream->path, "data\\Sound.vuk");
    const auto out = PlayFor(100);  // goes on behind the 320 ms played
    for (std::size_t f = 0; f < out.size() / 2; ++f)
        ASSERT_EQ(soundtest::FrameNumber(out[f * 2], out[f * 2 + 1]), f + 14112) << "output frame " << f;
}

TEST_F(StreamSoundThreaded, StopWithMode1StartsTheMusicOver) {
    auto stream = Open(CountingWave(kFrames));
    ASSERT_TRUE(Start(*stream));
    PlayFor(75);
    ASSERT_TRUE(stream->Stop(1));
    EXPECT_FALSE(stream->playing);
    EXPECT_TRUE(stream->thread);
    platform::headless::ClearMixedAudio();
    ASSERT_TRUE(Start(*stream));
    const auto out = PlayFor(70);
    for (std::size_t f = 0; f < out.size() / 2; ++f)
        ASSERT_EQ(soundtest::FrameNumber(out[f * 2], out[f * 2 + 1]), f) << "output frame " << f;
}

TEST_F(StreamSoundThreaded, StopWithMode0KeepsTheCursor) {
    auto stream = Open(CountingWave(kFrames));
    ASSERT_TRUE(Start(*stream));
    PlayFor(20);
    ASSERT_TRUE(stream->Stop(0));
    DWORD before = 0, after = 0;
    stream->buffer->GetCurrentPosition(&before, nullptr);
    ASSERT_TRUE(Start(*stream));
    stream->buffer->GetCurrentPosition(&after, nullptr);
    EXPECT_EQ(after, before);
    EXPECT_EQ(before, 320u * 441 / 10 * 4);
}

TEST_F(StreamSoundThreaded, StopOfAStreamNotPlayingDoesNothing) {
    auto stream = Open(CountingWave(kFrames));
    ASSERT_TRUE(Eventually([&] { return stream->ready.load(); }));
    HANDLE thread = stream->thread;
    EXPECT_FALSE(stream->Stop(1));
    EXPECT_FALSE(stream->Stop(0));
    EXPECT_EQ(stream->thread, thread);
    stream->StopRewind();
    EXPECT_TRUE(Start(*stream));
}

TEST_F(StreamSoundThreaded, LoopPointsInBytesOfTheData) {
    struct Case {
        const char* what;
        std::uint32_t dataBytes;
        DWORD loopStart;
        std::uint32_t resumesAt;  // the data byte after the last one
    };
    const Case cases[] = {
        {"loop start 0: the very beginning", 3000, 0, 0},
        {"1607 bytes: resumes at byte 1614", 3000, 1607, 1614},
        {"shorter than half a buffer, looped many times within a refill", 700, 0, 0},
        {"beyond the data: its last frame, held", 3000, 1000000, 2999},
        {"at the end of the data: its last frame, held", 3000, 3000, 2999},
        {"pushed past the end by the remainder: its last frame, held", 3000, 2995, 2999},
        {"a loop point just before the end", 3000, 2994, 2998},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = Open(ByteWave(c.dataBytes), c.loopStart);
        platform::headless::ClearMixedAudio();
        ASSERT_TRUE(Start(*stream));
        const auto out = PlayFor(80);
        std::uint32_t byte = 0;
        for (std::size_t f = 0; f < out.size() / 2; ++f) {
            ASSERT_EQ(out[f * 2], ByteLevel(byte)) << "output frame " << f;
            byte = byte + 1 < c.dataBytes ? byte + 1 : c.resumesAt;
        }
        EXPECT_TRUE(soundtest::BoxTexts().empty());
    }
}

// Sample frames that tell their number and their channels apart: frame i
// holds i % 251 on the left and 250 − i % 251 on the right, as 8-bit values
// or as those values times 128 in 16 bits.
struct FrameForm {
    int channels, bits;
    int rate = 44100;  // a divisor of the output's rate
    std::uint8_t Level(std::uint32_t frame, int channel) const {
        return static_cast<std::uint8_t>(channel == 0 ? frame % 251 : 250 - frame % 251);
    }
    Bytes Frames(std::uint32_t count) const {
        Bytes out;
        for (std::uint32_t i = 0; i < count; ++i)
            for (int ch = 0; ch < channels; ++ch) {
                if (bits == 8)
                    out.push_back(Level(i, ch));
                else
                    soundtest::PutU16(out, Level(i, ch) * 128u);
            }
        return out;
    }
    // The mixer's output of frame i, left or right.
    std::int16_t Out(std::uint32_t frame, int side) const {
        const int level = Level(frame, channels == 2 ? side : 0);
        return static_cast<std::int16_t>(bits == 8 ? (level - 128) * 256 : level * 128);
    }
};

TEST_F(StreamSoundThreaded, EveryPassStartsOnAWholeSampleFrame) {
    struct Case {
        const char* what;
        FrameForm form;
        std::uint32_t frames;
        std::uint32_t extraBytes;  // of a frame cut at the end of the data
        DWORD loopStart;
        std::uint32_t resumesAt;   // the frame after the data's last whole one
    };
    const Case cases[] = {
        {"16-bit stereo: 1607 bytes, 1614 with the remainder, frame 403", {2, 16}, 1000, 0, 1607, 403},
        {"16-bit stereo: 1094738 bytes (6206 ms), frame 273686", {2, 16}, 274000, 0, 1094738, 273686},
        {"16-bit stereo: on a frame already", {2, 16}, 1000, 0, 1602, 401},
        {"16-bit stereo: data cut mid-frame", {2, 16}, 1000, 2, 0, 0},
        {"8-bit stereo: 1607 bytes, frame 807", {2, 8}, 1000, 0, 1607, 807},
        {"8-bit stereo: data cut mid-frame", {2, 8}, 1000, 1, 40, 20},
        {"16-bit mono: 1607 bytes, frame 807", {1, 16}, 1000, 0, 1607, 807},
        {"16-bit mono: data cut mid-frame", {1, 16}, 1000, 1, 0, 0},
        {"8-bit mono: 1607 bytes, byte 1614", {1, 8}, 2000, 0, 1607, 1614},
        // A second of it is 44100 bytes, so the data ends where the buffer's
        // first half does (22050 bytes), in the middle of a frame.
        {"16-bit stereo at 11025 Hz: data cut mid-frame at the end of a half", {2, 16, 11025}, 5512, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        soundtest::WaveSpec spec;
        spec.format = soundtest::Pcm(c.form.channels, c.form.rate, c.form.bits);
        spec.data = c.form.Frames(c.frames);
        spec.data.insert(spec.data.end(), c.extraBytes, 0x7F);
        auto stream = Open(soundtest::MakeWave(spec), c.loopStart);
        // The loop point's pass starts this far before the end of the
        // data; the output is checked from there over two passes, on the
        // output frames that fall on a frame of the data (the others are
        // blends of two).
        const std::uint32_t loopFrames = c.frames - c.resumesAt;
        const std::uint32_t outPerFrame = 44100 / static_cast<std::uint32_t>(c.form.rate);
        const int sleeps = static_cast<int>((c.frames + 2 * loopFrames) * outPerFrame / 705 + 2);
        platform::headless::ClearMixedAudio();
        ASSERT_TRUE(Start(*stream));
        const auto out = PlayFor(sleeps);
        ASSERT_GE(out.size() / 2, (c.frames + 2 * loopFrames) * outPerFrame);
        const std::size_t first = c.frames > 2000 ? c.frames - 2000 : 0;
        for (std::size_t f = first; f < c.frames + 2 * loopFrames; ++f) {
            const std::uint32_t frame = f < c.frames ? f : c.resumesAt + (f - c.frames) % loopFrames;
            const std::size_t o = f * outPerFrame;
            ASSERT_EQ(out[o * 2], c.form.Out(frame, 0)) << "output frame " << o;
            ASSERT_EQ(out[o * 2 + 1], c.form.Out(frame, 1)) << "output frame " << o;
        }
        EXPECT_TRUE(soundtest::BoxTexts().empty());
    }
}

TEST_F(StreamSoundThreaded, ALoopPointBeyondTheDataHoldsItsLastWholeFrame) {
    // 16-bit stereo: the clamped loop point lies on a frame, so every output
    // frame after the end is the data's last one, never a mix of two.
    constexpr std::uint32_t kShort = 3000;
    auto stream = Open(CountingWave(kShort), 60 * 176400);  // a minute in
    platform::headless::ClearMixedAudio();
    ASSERT_TRUE(Start(*stream));
    const auto out = PlayFor(125);  // two seconds, many refills past the end
    ASSERT_GT(out.size() / 2, 4 * kShort);
    for (std::size_t f = 0; f < out.size() / 2; ++f)
        ASSERT_EQ(soundtest::FrameNumber(out[f * 2], out[f * 2 + 1]), std::min<std::size_t>(f, kShort - 1))
            << "output frame " << f;
    EXPECT_TRUE(soundtest::BoxTexts().empty());
    EXPECT_FALSE(stream->Failed());
}

TEST_F(StreamSoundThreaded, LoopStartComesFromMilliseconds) {
    StreamSoundData unopened;
    EXPECT_FALSE(unopened.SetLoopStart(6206));
    EXPECT_EQ(unopened.loopStart, 0u);
    auto stereo = Open(CountingWave(4410));
    ASSERT_TRUE(stereo->SetLoopStart(6206));
    EXPECT_EQ(stereo->loopStart, 1094738u);  // 6.206 s × 176400, truncated
    stereo.reset();  // before its pack is written anew
    auto mono = Open(ByteWave(4410));
    ASSERT_TRUE(mono->SetLoopStart(6206));
    EXPECT_EQ(mono->loopStart, 273684u);
}

TEST_F(StreamSoundThreaded, LoadFailuresSayWhyAndTheStreamNeverStarts) {
    struct Case {
        const char* call;  // armed; null: the pack is missing
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {nullptr, {"WAVEFORMATEX設定失敗。::SetSoundData(4)"}},
        {"IDirectSound8::CreateSoundBuffer", {"サウンドバッファ作成失敗。(SoundData)", "取得エラー。::SetSoundData(1)"}},
        {"IDirectSoundBuffer::QueryInterface(IDirectSoundNotify8)", {"IDirectSoundNotify8取得失敗。::SetSoundData(2)"}},
        {"IDirectSoundNotify8::SetNotificationPositions", {"イベント通知位置設定失敗。::SetSoundData(3)"}},
    };
    folder_.Write("data\\Sound.vuk", CountingWave(100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call ? c.call : "no pack");
        platform::headless::ClearMessageBoxes();
        if (c.call) platform::faults::Arm(c.call, DSERR_GENERIC, 1);
        StreamSoundData stream;
        EXPECT_FALSE(stream.Open(c.call ? "data\\Sound.vuk" : "data\\none.vuk", 1, 0, 0));
        EXPECT_EQ(soundtest::BoxTexts(), c.messages);
        EXPECT_FALSE(stream.buffer);
        EXPECT_TRUE(stream.Failed());
        EXPECT_FALSE(stream.Play(DSBPLAY_LOOPING, 0));
    }
}

TEST_F(StreamSoundThreaded, DataThatReadsNothingFailsInsteadOfLoopingForEver) {
    soundtest::WaveSpec spec;
    testing::internal::CaptureStderr();
    auto stream = Open(soundtest::MakeWave(spec));  // an empty data chunk
    EXPECT_FALSE(Start(*stream));
    EXPECT_TRUE(stream->Failed());
    EXPECT_FALSE(stream->busy);
    EXPECT_TRUE(Eventually([] { return soundtest::BoxTexts().size() >= 2; }));
    EXPECT_EQ(soundtest::BoxTexts(), (std::vector<std::string>{"BGMデータ読み込み失敗。", "ストリーム再生失敗"}));
    EXPECT_EQ(soundtest::RefusalLines(testing::internal::GetCapturedStderr()),
              std::vector<std::string>{"sound refused: data\\Sound.vuk, bgm.wav: its \"data\" chunk is empty"});
}

TEST_F(StreamSoundThreaded, RefusedMusicSaysWhichEntryAndWhy) {
    soundtest::WaveSpec deep;
    deep.format = soundtest::Pcm(2, 44100, 24);
    deep.data = Bytes(600, 0);
    soundtest::WaveSpec cut;
    cut.between = soundtest::Chunk("LIST", Bytes(4, 'x'));
    cut.between[5] = 0x40;  // states a size beyond the entry
    cut.data = soundtest::CountingFrames(0, 100);
    struct Case {
        const char* what;
        Bytes entry;
        std::vector<std::string> messages;
        std::string why;
    };
    const Case cases[] = {
        {"a form the buffers do not take", soundtest::MakeWave(deep),
         {"サウンドバッファ作成失敗。(SoundData)", "取得エラー。::SetSoundData(1)"},
         "an unsupported WAVE form: 24-bit samples (the game reads 8- and 16-bit PCM, mono or stereo)"},
        {"no WAVE", Bytes(300, 'w'), {"サウンドバッファ作成失敗。(SoundData)", "取得エラー。::SetSoundData(1)"},
         "it is no RIFF WAVE file"},
        {"damaged, found by the refill", soundtest::MakeWave(cut), {"BGMデータ読み込み失敗。", "ストリーム再生失敗"},
         "it is damaged: a chunk runs past the end of its entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::headless::ClearMessageBoxes();
        testing::internal::CaptureStderr();
        auto stream = Open(c.entry, 0, {}, c.messages[0] == "BGMデータ読み込み失敗。");
        EXPECT_FALSE(Start(*stream));
        EXPECT_TRUE(Eventually([&] { return soundtest::BoxTexts().size() >= c.messages.size(); }));
        stream.reset();
        EXPECT_EQ(soundtest::BoxTexts(), c.messages);
        EXPECT_EQ(soundtest::RefusalLines(testing::internal::GetCapturedStderr()),
                  std::vector<std::string>{"sound refused: data\\Sound.vuk, bgm.wav: " + c.why});
    }
}

TEST_F(StreamSoundThreaded, AFailedRefillStopsTheStream) {
    auto stream = Open(CountingWave(kFrames));
    ASSERT_TRUE(Eventually([&] { return stream->ready.load(); }));
    platform::faults::Arm("IDirectSoundBuffer::Lock", DSERR_GENERIC, 1);
    ASSERT_TRUE(stream->Play(DSBPLAY_LOOPING, 0));  // wakes the refill of half 1
    ASSERT_TRUE(Eventually([&] { return stream->Failed() && !stream->playing; }));
    EXPECT_TRUE(Eventually([] { return soundtest::BoxTexts().size() >= 2; }));
    EXPECT_EQ(soundtest::BoxTexts(), (std::vector<std::string>{"サウンドバッファロック失敗。", "WAIT_OBJECT_0(1)"}));
    EXPECT_FALSE(stream->busy);
    DWORD status = 1;
    stream->buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    EXPECT_FALSE(stream->Play(DSBPLAY_LOOPING, 0));
}

TEST_F(StreamSoundThreaded, RefillFailuresSayWhyAndTheStreamStops) {
    struct Case {
        const char* what;
        const char* call;
        int after;  // calls of it that still go through
        bool played;  // the failure comes in a refill of a played half
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"the play cursor", "IDirectSoundBuffer::GetCurrentPosition", 0, false,
         {"再生カーソル取得失敗", "ストリーム再生失敗"}},
        {"the first refill's format read (after the load's)", "OpenFile(data\\Sound.vuk,rb)", 1, false,
         {"ストリームデータ取得失敗（初回）", "ストリーム再生失敗"}},
        {"half 0 again, on the second event", "IDirectSoundBuffer::Lock", 2, true,
         {"サウンドバッファロック失敗。", "WAIT_OBJECT_0(0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::headless::ClearMessageBoxes();
        auto stream = Open(CountingWave(kFrames), 0, [&] { platform::faults::Arm(c.call, DSERR_GENERIC, 1, c.after); });
        if (c.played) {
            ASSERT_TRUE(Start(*stream));
            PlayFor(40);  // past the middle of the buffer
        }
        ASSERT_TRUE(Eventually([] { return soundtest::BoxTexts().size() >= 2; }));
        EXPECT_EQ(soundtest::BoxTexts(), c.messages);
        EXPECT_TRUE(stream->Failed());
        EXPECT_FALSE(stream->busy);
        EXPECT_FALSE(stream->playing);
        EXPECT_FALSE(stream->Play(DSBPLAY_LOOPING, 0));
        platform::faults::ClearAll();
    }
}

TEST_F(StreamSoundThreaded, WithoutARefillThreadTheMusicNeverStarts) {
    auto stream = Open(CountingWave(kFrames), 0, [] { platform::faults::Arm("CreateThread", 1, 1); }, false);
    EXPECT_EQ(soundtest::BoxTexts(), std::vector<std::string>{"スレッド作成失敗。"});
    EXPECT_TRUE(stream->Failed());
    EXPECT_FALSE(stream->Play(DSBPLAY_LOOPING, 0));

    // A stop that cannot start the next thread.
    platform::headless::ClearMessageBoxes();
    stream = Open(CountingWave(kFrames));
    ASSERT_TRUE(Start(*stream));
    platform::faults::Arm("CreateThread", 1, 1);
    EXPECT_FALSE(stream->Stop(1));
    EXPECT_EQ(soundtest::BoxTexts(), std::vector<std::string>{"スレッド作成失敗。"});
    EXPECT_TRUE(stream->Failed());
    EXPECT_FALSE(Start(*stream));
}

// A refill held in its file read past every bound: the stream is given up
// after five seconds of waiting for it, but stays allocated, and the thread
// finishes with it and ends.  (A stream freed under the thread shows as a
// use after free under the sanitisers.)
TEST_F(StreamSoundThreaded, AStreamWhoseRefillDoesNotEndIsAbandonedNotFreed) {
    constexpr const char* kRead = "OpenFile(data\\Sound.vuk,rb)";
    platform::headless::SetAudioLockstep(false);  // the mixer does not wait for the held refill
    for (bool byScene : {true, false}) {
        SCOPED_TRACE(byScene ? "the scene's wait on busy" : "the wait for the thread's end");
        auto owned = Open(CountingWave(kFrames));
        ASSERT_TRUE(Eventually([&] { return owned->ready.load(); }));
        platform::faults::Hold(kRead);
        ASSERT_TRUE(owned->Play(DSBPLAY_LOOPING, 0));  // wakes the refill of half 1
        ASSERT_TRUE(Eventually([&] { return platform::faults::Waiting(kRead) == 1; }));
        ASSERT_TRUE(owned->busy);
        StreamSoundData* stream = owned.release();
        const DWORD before = timeGetTime();
        if (byScene) {
            Scene scene;
            scene.stream = stream;
        } else {
            delete stream;
        }
        EXPECT_EQ(timeGetTime() - before, 5000u);
        EXPECT_FALSE(stream->playing);
        DWORD status = 1;
        stream->buffer->GetStatus(&status);
        EXPECT_EQ(status, 0u) << "silent";

        platform::faults::Release(kRead);
        // Let go, the thread ends its refill and waits again, for the stop
        // event set meanwhile, which a sleep (the threads' settling) hands it.
        Sleep(0);
        EXPECT_TRUE(Eventually([&] {
            DWORD code = 0;
            return GetExitCodeThread(stream->thread, &code) && code != STILL_ACTIVE;
        }));
        EXPECT_FALSE(stream->busy);
        EXPECT_TRUE(soundtest::BoxTexts().empty());
    }
}

TEST_F(StreamSoundThreaded, StressStartStopAndDestroyMidRefill) {
    platform::headless::SetAudioLockstep(false);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        auto stream = Open(CountingWave(i % 3 ? kFrames : 3000));
        stream->SetLoopStart(i * 17 % 900);
        if (i % 4 == 3) {
            stream.reset();  // destroyed while its first refill may be running
            continue;
        }
        ASSERT_TRUE(Start(*stream));
        Sleep(static_cast<DWORD>(i * 37 % 1100));
        if (i % 2) {
            ASSERT_TRUE(stream->Stop(i % 4 == 1 ? 1 : 0));
            if (i % 3 == 0) {
                ASSERT_TRUE(Start(*stream));
            }
            Sleep(static_cast<DWORD>(i * 53 % 700));
        }
        ASSERT_TRUE(Eventually([&] { return !stream->busy; }));  // as the scenes wait before destroying
        stream->StopRewind();
        stream.reset();
    }
    EXPECT_TRUE(soundtest::BoxTexts().empty());
}

}  // namespace
