// Whole sounds: loading WAVE entries of a pack into a buffer, and playing,
// stopping and the volume of a loaded sound.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/pack_file.h"
#include "foundation/sound_data.h"
#include "foundation/sound_device.h"
#include "platform/core/faults.h"
#include "platform/core/message_box.h"
#include "platform/sound/headless_audio.h"
#include "tests/foundation/wave_fixtures_test.h"

namespace {

using soundtest::Bytes;
using soundtest::Chunk;
using soundtest::WaveSpec;

// Builds small WAVE entries in memory, packs them between two other entries and loads them through
// SoundData, then compares the bytes in the sound buffer with those that went in. Entries that
// must not load are checked by their message boxes and by the refusal line on standard error.
// Mono8 gives the base that the cases alter, and the fixture's Load and Contents carry an entry
// from the pack to the locked buffer and back. Message boxes and armed faults live outside the
// fixture, so the table tests clear the boxes before each case.
const Bytes kSamples = {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0};

WaveSpec Mono8() {
    WaveSpec spec;
    spec.format = soundtest::Pcm(1, 22050, 8);
    spec.data = kSamples;
    return spec;
}

// One row of the load table. Messages and reason go together: a row that loads has neither, and a
// row that fails has the expected boxes in order and the reason text without its prefix, which the
// test adds.
struct WaveCase {
    const char* what;
    WaveSpec spec;
    std::vector<std::string> messages;  // none: loads
    std::string why = {};               // the refusal's reason on standard error
};

// A format the mixer cannot play fails when its buffer is made.
const std::vector<std::string> kNoBuffer = {"サウンドバッファ作成失敗。(SoundData)", "取得エラー。::SetSoundData(1)"};
// For entries whose chunks do not lead to a usable format and data. These fail before a buffer is
// tried, so there is one box here and not the two of kNoBuffer.
const std::vector<std::string> kUnreadable = {"ファイルオープンエラー。::SetSoundData(3)"};

std::string Unsupported(const std::string& form) {
    return "an unsupported WAVE form: " + form + " (the game reads 8- and 16-bit PCM, mono or stereo)";
}

// A LIST chunk of INFO whose size leaves out its last sub-chunk's pad byte,
// so the LIST's own size is odd and a pad byte follows it.
Bytes OddInfoList() {
    // The body is 4 bytes of "INFO", 8 of the INAM header and 7 of text, 19 in all, hence odd.
    Bytes body;
    soundtest::PutTag(body, "INFO");
    const Bytes name = soundtest::UnpaddedChunk("INAM", {'t', 'h', 'e', 'm', 'e', 0, 'x'});
    body.insert(body.end(), name.begin(), name.end());
    return Chunk("LIST", body);
}

// The rest of an extensible format: cbSize 22, 16 valid bits, front left
// and right, the PCM sub-format.
Bytes ExtensibleTail() {
    // These are 2 + 2 + 4 + 16 = 24 bytes, which with the 16 basic bytes make up the fmtSize of
    // 40. The 22 counts what follows the size field itself.
    Bytes tail;
    soundtest::PutU16(tail, 22);
    soundtest::PutU16(tail, 16);
    soundtest::PutU32(tail, 3);
    const Bytes pcm = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    tail.insert(tail.end(), pcm.begin(), pcm.end());
    return tail;
}

// Every case starts again from a fresh Mono8, so a field changed for one case cannot leak into the
// next. A new case must do the same before it sets anything.
std::vector<WaveCase> WaveCases() {
    std::vector<WaveCase> cases;
    cases.push_back({"8-bit mono", Mono8(), {}});
    WaveSpec s = Mono8();
    s.format = soundtest::Pcm(2, 22050, 8);
    cases.push_back({"8-bit stereo", s, {}});
    s = Mono8();
    s.format = soundtest::Pcm(1, 44100, 16);
    cases.push_back({"16-bit mono", s, {}});
    // The eight sample bytes are two whole frames of 4 bytes in this format, so the same data
    // serves the 1-, 2- and 4-byte block aligns.
    s = Mono8();
    s.format = soundtest::Pcm(2, 44100, 16);
    cases.push_back({"16-bit stereo", s, {}});
    s = Mono8();
    // An even body of 26 bytes needs no pad byte, so this tests plain skipping of a chunk.
    s.between = Chunk("LIST", Bytes(26, 'x'));
    cases.push_back({"a list chunk between fmt and data", s, {}});
    s = Mono8();
    s.between = OddInfoList();
    cases.push_back({"an odd-sized LIST/INFO chunk and its pad byte", s, {}});
    s = Mono8();
    // Chunk adds the pad byte after the 3 bytes. A reader that forgets it would look for "fact"
    // one byte too early.
    s.between = Chunk("junk", Bytes(3, 'x'));
    const Bytes fact = Chunk("fact", {8, 0, 0, 0});
    s.between.insert(s.between.end(), fact.begin(), fact.end());
    cases.push_back({"an odd chunk and its pad byte, then a fact chunk", s, {}});
    s = Mono8();
    // Here the next chunk follows the 3 bytes directly, so a reader that trusts the pad rule alone
    // would start one byte late, inside the id "data".
    s.between = soundtest::UnpaddedChunk("junk", Bytes(3, 'x'));
    cases.push_back({"an odd chunk without its pad byte", s, {}});
    s = Mono8();
    s.between = soundtest::UnpaddedChunk("junk", Bytes(3, 'x'));
    // One byte on lies "act\x04", a chunk of 0 bytes, but no chunk id.
    const Bytes longFact = Chunk("fact", {0, 1, 0, 0});
    // The size read one byte on takes three zeros of the size field and the first data byte, which
    // is 0 for that purpose. A size of 0 fits in the entry, so a check of the size alone would
    // accept the wrong place.
    s.between.insert(s.between.end(), longFact.begin(), longFact.end());
    cases.push_back({"an odd chunk without its pad byte, then a fact chunk", s, {}});
    s = Mono8();
    s.between = soundtest::UnpaddedChunk("junk", Bytes(3, 'x'));
    // One byte on, the id reads "ataA", four letters like a real id. The size read there is
    // 0x80000000, from three zeros and the first sample 0x80, and runs far past the entry, so the
    // letters alone must not decide.
    s.data.assign(0x41, 0x80);  // the byte after the pad's place is an 'A'
    cases.push_back({"an odd chunk without its pad byte, the data's size a letter", s, {}});
    s = Mono8();
    s.between = soundtest::UnpaddedChunk("junk", Bytes(3, 'x'));
    // The right place for the chunk must be taken although its stated size does not fit, because
    // an overlong data chunk is cut and not refused.
    s.dataSizeField = 4000;
    cases.push_back({"an odd chunk without its pad byte, then data beyond the entry: cut at its end", s, {}});
    s = Mono8();
    s.between = soundtest::UnpaddedChunk("junk", Bytes(3, 'x'));
    // With two zeros in between, the id reads "\0\0da" without a pad byte and "\0dat" with one.
    // The real data chunk starts one byte further still.
    s.between.push_back(0);
    s.between.push_back(0);  // neither place begins a chunk
    cases.push_back({"an odd chunk followed by neither pad nor chunk", s, kUnreadable,
                     "it is damaged: a chunk runs past the end of its entry"});
    s = Mono8();
    s.fmtSize = 18;
    cases.push_back({"a fmt chunk of 18 bytes", s, {}});
    s = Mono8();
    // The odd size makes a pad byte follow the format, so the data chunk is found only if the fmt
    // chunk is padded like any other.
    s.fmtSize = 17;
    cases.push_back({"a fmt chunk of 17 bytes and its pad byte", s, {}});
    s = Mono8();
    s.format = soundtest::Pcm(2, 44100, 16);
    // The sub-format in the tail is PCM, yet the refusal expected goes by the format tag.
    s.format.wFormatTag = 0xFFFE;
    s.fmtSize = 40;
    s.fmtTail = ExtensibleTail();
    cases.push_back({"WAVE_FORMAT_EXTENSIBLE", s, kNoBuffer, Unsupported("WAVE_FORMAT_EXTENSIBLE (format tag 0xFFFE)")});
    s = Mono8();
    s.between = Chunk("LIST", Bytes(4, 'x'));
    // The LIST chunk now comes before the format. The chunks are sound in themselves, and their
    // order alone is the reason.
    s.fmtFirst = false;
    cases.push_back({"fmt not first", s, kUnreadable, "its \"fmt \" chunk is not its first"});
    s = Mono8();
    s.fmtSize = 14;
    cases.push_back({"a fmt chunk of 14 bytes", s, kUnreadable, "its \"fmt \" chunk is shorter than 16 bytes"});
    s = Mono8();
    s.fmtSize = 15;
    cases.push_back({"a fmt chunk of 15 bytes and its pad byte", s, kUnreadable,
                     "its \"fmt \" chunk is shorter than 16 bytes"});
    s = Mono8();
    s.format.wFormatTag = 2;
    cases.push_back({"not PCM", s, kNoBuffer, Unsupported("Microsoft ADPCM (format tag 2)")});
    s = Mono8();
    // The reason names the tag and not the 32 bits, so the tag is judged before the sample size.
    s.format = soundtest::Pcm(2, 44100, 32);
    s.format.wFormatTag = 3;
    cases.push_back({"floating-point samples", s, kNoBuffer, Unsupported("floating-point samples (format tag 3)")});
    s = Mono8();
    s.format = soundtest::Pcm(1, 22050, 24);
    cases.push_back({"24-bit", s, kNoBuffer, Unsupported("24-bit samples")});
    s = Mono8();
    s.format = soundtest::Pcm(6, 22050, 16);
    cases.push_back({"six channels", s, kNoBuffer, Unsupported("6 channels")});
    s = Mono8();
    // One channel of 8 bits gives 1 * 8 / 8 = 1 byte for a frame, so 2 contradicts the other
    // fields.
    s.format.nBlockAlign = 2;
    cases.push_back({"a block align the format does not give", s, kNoBuffer,
                     Unsupported("a block align of 2 for 1 channels of 8 bits")});
    s = Mono8();
    // Eight bytes follow the header although 4000 are stated, and the test expects just those
    // eight in the buffer.
    s.dataSizeField = 4000;
    cases.push_back({"data beyond the entry: cut at its end", s, {}});
    s = Mono8();
    s.between = Chunk("LIST", Bytes(4, 'x'));
    // Byte 4 is the lowest of the size field after the 4-byte id, so the size goes from 4 to 255.
    s.between[4] = 0xFF;  // states a size far beyond the entry
    cases.push_back({"a chunk beyond the entry", s, kUnreadable, "it is damaged: a chunk runs past the end of its entry"});
    s = Mono8();
    s.between = Chunk("LIST", Bytes(4, 'x'));
    for (int i = 4; i < 8; ++i) s.between[i] = 0xFF;
    s.between[4] = 0xF8;  // 4 GiB less 8: a walk in 32 bits would come back to this chunk
    cases.push_back({"a chunk size near 4 GiB", s, kUnreadable, "it is damaged: a chunk runs past the end of its entry"});
    s = Mono8();
    s.fmtSizeField = 4000;
    cases.push_back({"a fmt chunk beyond the entry", s, kUnreadable, "it is damaged: a chunk runs past the end of its entry"});
    s = Mono8();
    // The fmt body starts at byte 20 of the file. In 32 bits, 20 + 0xFFFFFFF0 wraps to 4 and would
    // seem to lie within the entry.
    s.fmtSizeField = 0xFFFFFFF0;
    cases.push_back({"a fmt chunk size near 4 GiB", s, kUnreadable, "it is damaged: a chunk runs past the end of its entry"});
    s = Mono8();
    s.dataSizeField = 0xFFFFFFFF;
    cases.push_back({"a data size near 4 GiB: cut at the end of the entry", s, {}});
    s = Mono8();
    // A size of 0 is refused, whereas one too large is cut, so an entry whose data is missing
    // altogether does not count as a silent sound.
    s.data.clear();
    cases.push_back({"an empty data chunk", s, kUnreadable, "its \"data\" chunk is empty"});
    return cases;
}

// Lockstep is a setting outside the fixture: it is turned off here and back on in TearDown, so
// that tests run afterwards find it on.
class SoundDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        soundtest::StartHeadlessSound();
        platform::headless::SetAudioLockstep(false);
    }
    void TearDown() override { platform::headless::SetAudioLockstep(true); }

    // Writes a pack holding the entry, then a padding entry, and opens it.
    bool Load(SoundData& sound, const Bytes& entry) {
        // The neighbours make wrong reads visible. The 7 bytes before keep the entry from being
        // the first, and the 4096 bytes of 0x55 after it hold a stated size of 4000 inside the
        // pack, so data not cut at the entry's end would show up as 0x55.
        items_ = {{"pad.bin", Bytes(7, 1)}, {"t.wav", entry}, {"after.bin", Bytes(4096, 0x55)}};
        folder_.Write("data\\test.vuk", soundtest::MakePack(items_));
        PackFile pack;
        DWORD offset = 0;
        const DWORD size = pack.Find("data\\test.vuk", "t.wav", offset);
        return sound.Open("data\\test.vuk", 0, size, offset);
    }

    // Copies the bytes out before unlocking, as the pointer is not to be used after Unlock.
    // DSBLOCK_ENTIREBUFFER makes the lock ignore the length of 0. Without a buffer the result is
    // empty.
    static Bytes Contents(SoundData& sound) {
        if (!sound.buffer) return {};
        void* p = nullptr;
        DWORD n = 0;
        EXPECT_EQ(sound.buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        Bytes bytes(static_cast<BYTE*>(p), static_cast<BYTE*>(p) + n);
        sound.buffer->Unlock(p, n, nullptr, 0);
        return bytes;
    }

    soundtest::TempFolder folder_;
    std::vector<soundtest::PackItem> items_;
};

TEST_F(SoundDataTest, LoadsWaveEntriesOrSaysWhy) {
    for (const WaveCase& c : WaveCases()) {
        SCOPED_TRACE(c.what);
        platform::headless::ClearMessageBoxes();
        SoundData sound;
        testing::internal::CaptureStderr();
        const bool loaded = Load(sound, soundtest::MakeWave(c.spec));
        const std::vector<std::string> said = soundtest::RefusalLines(testing::internal::GetCapturedStderr());
        // Loading cases must also print no refusal, so a needless complaint about an entry that
        // plays fails the test.
        if (c.why.empty())
            EXPECT_TRUE(said.empty());
        else
            EXPECT_EQ(said, std::vector<std::string>{"sound refused: data\\test.vuk, t.wav: " + c.why});
        if (c.messages.empty()) {
            EXPECT_TRUE(loaded);
            if (!sound.buffer) {
                ADD_FAILURE() << "no buffer";  // and on to the next case
                continue;
            }
            EXPECT_EQ(Contents(sound), c.spec.data);
            EXPECT_EQ(sound.format->nSamplesPerSec, c.spec.format.nSamplesPerSec);
            EXPECT_EQ(sound.format->cbSize, 0);
            EXPECT_TRUE(soundtest::BoxTexts().empty());
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_FALSE(sound.buffer);
            EXPECT_EQ(soundtest::BoxTexts(), c.messages);
            // A refused sound must stay harmless to its callers: Play reports false without a
            // buffer.
            EXPECT_FALSE(sound.Play(0, 0));
        }
    }
}

TEST_F(SoundDataTest, AnUnknownEntrySizeStillReadsAtTheOffset) {
    items_ = {{"t.wav", soundtest::MakeWave(Mono8())}};
    folder_.Write("data\\test.vuk", soundtest::MakePack(items_));
    SoundData sound;
    // The size argument is 0 here, and the offset is worked out from the items instead of being
    // looked up by name.
    EXPECT_TRUE(sound.Open("data\\test.vuk", 0, 0, soundtest::PackDataOffset(items_, 0)));
    EXPECT_EQ(Contents(sound), kSamples);
    // At offset 0 lies the pack's directory, no WAVE, and no entry begins.
    SoundData other;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(other.Open("data\\test.vuk", 0, 0, 0));
    EXPECT_EQ(soundtest::RefusalLines(testing::internal::GetCapturedStderr()),
              std::vector<std::string>{"sound refused: data\\test.vuk, the entry at byte 0: it is no RIFF WAVE file"});
    EXPECT_EQ(soundtest::BoxTexts(), std::vector<std::string>{"ファイルオープンエラー。::SetSoundData(3)"});
}

TEST_F(SoundDataTest, BufferFailuresLeaveNoBuffer) {
    struct Case {
        const char* call;
        std::vector<std::string> messages;
        const char* why;
    };
    const Case cases[] = {
        {"IDirectSound8::CreateSoundBuffer", {"サウンドバッファ作成失敗。(SoundData)", "取得エラー。::SetSoundData(1)"},
         "its sound buffer could not be made"},
        {"IDirectSoundBuffer::QueryInterface(IDirectSoundBuffer8)",
         {"IDirectSoundBuffer8インターフェイス取得失敗。", "取得エラー。::SetSoundData(1)"},
         "its sound buffer could not be made"},
        {"IDirectSoundBuffer::Lock", {"バッファロック失敗。::SetSoundData(2)"}, "its sound buffer could not be locked"},
    };
    // The faults hit successive steps: creating the buffer, asking for its newer interface, and
    // locking it to copy the samples. Even after the last, when a buffer had been made, none may
    // remain.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        platform::headless::ClearMessageBoxes();
        platform::faults::Arm(c.call, DSERR_GENERIC, 1);
        SoundData sound;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(sound, soundtest::MakeWave(Mono8())));
        EXPECT_EQ(soundtest::RefusalLines(testing::internal::GetCapturedStderr()),
                  std::vector<std::string>{std::string("sound refused: data\\test.vuk, t.wav: ") + c.why});
        EXPECT_FALSE(sound.buffer);
        EXPECT_EQ(soundtest::BoxTexts(), c.messages);
        // Nothing that follows does anything.
        EXPECT_FALSE(sound.Play(0, 0));
        EXPECT_FALSE(sound.SetVolume(-100));
        sound.StopRewind();
        EXPECT_FALSE(sound.Stop());
    }
}

TEST_F(SoundDataTest, RefusesASecondLoad) {
    SoundData sound;
    ASSERT_TRUE(Load(sound, soundtest::MakeWave(Mono8())));
    // Called again on a loaded sound, it must refuse and keep the first buffer, whose samples are
    // compared below.
    EXPECT_FALSE(sound.SetSoundData());
    EXPECT_EQ(soundtest::BoxTexts(), std::vector<std::string>{"取得エラー。::SetSoundData(0)"});
    EXPECT_EQ(Contents(sound), kSamples);
}

TEST_F(SoundDataTest, VolumeBelowTheQuietestLevelIsSilence) {
    struct Case {
        LONG asked, set;
    };
    // Volumes are in hundredths of a decibel. From -3000 down the result is DirectSound's minimum
    // of -10000, -2999 passes unchanged, and 100 is held to the maximum of 0.
    const Case cases[] = {{-3000, -10000}, {-3500, -10000}, {-2999, -2999}, {-300, -300}, {0, 0}, {100, 0}};
    SoundData sound;
    ASSERT_TRUE(Load(sound, soundtest::MakeWave(Mono8())));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_TRUE(sound.SetVolume(c.asked));
        // 1 lies outside the range of volumes, so a GetVolume that writes nothing cannot pass for
        // the 0 of the last cases.
        LONG volume = 1;
        sound.buffer->GetVolume(&volume);
        EXPECT_EQ(volume, c.set);
    }
}

TEST_F(SoundDataTest, PlayGoesOnAndStopRewindStartsOver) {
    WaveSpec spec = Mono8();
    // At 22050 bytes a second, 100 ms move the cursor by 2205 bytes, the step the checks below
    // count in.
    spec.data.assign(22050, 0xA0);  // one second
    SoundData sound;
    ASSERT_TRUE(Load(sound, soundtest::MakeWave(spec)));
    auto cursor = [&] {
        DWORD play = 0;
        sound.buffer->GetCurrentPosition(&play, nullptr);
        return play;
    };
    ASSERT_TRUE(sound.Play(0, 0));
    Sleep(100);
    EXPECT_EQ(cursor(), 2205u);
    ASSERT_TRUE(sound.Play(0, 0));  // already playing: goes on
    Sleep(100);
    EXPECT_EQ(cursor(), 4410u);
    // Stop leaves the cursor where it is, while StopRewind also puts it back to 0.
    EXPECT_TRUE(sound.Stop());
    Sleep(100);
    EXPECT_EQ(cursor(), 4410u);
    sound.StopRewind();
    EXPECT_EQ(cursor(), 0u);

    // Silence after SetVolume of the quietest level; sound again at 0.
    ASSERT_TRUE(sound.Play(DSBPLAY_LOOPING, 0));
    sound.SetVolume(-3000);
    // Samples mixed before the volume change are dropped first, or they would be taken for the new
    // level.
    platform::headless::ClearMixedAudio();
    Sleep(20);
    for (std::int16_t s : platform::headless::TakeMixedAudio()) ASSERT_EQ(s, 0);
    sound.SetVolume(0);
    platform::headless::ClearMixedAudio();
    Sleep(20);
    auto out = platform::headless::TakeMixedAudio();
    ASSERT_FALSE(out.empty());
    // 8-bit samples are centred on 128, so 0xA0 gives (160 - 128) * 256 = 8192 in 16 bits.
    EXPECT_EQ(out[0], (0xA0 - 128) * 256);
}

}  // namespace
