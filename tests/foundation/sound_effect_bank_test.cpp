// The sound-effect bank: 55 effects of data\se.vuk and 22 title voices of
// data\rimbesk.vuk, played by number.
#include <gtest/gtest.h>

#include <iterator>

#include "foundation/sound_effect_bank.h"
#include "platform/sound/headless_audio.h"
#include "tests/foundation/wave_fixtures_test.h"

namespace {

using soundtest::Bytes;

// Sound n is a tenth of a second of the constant 8-bit sample 0x80 + n + 1.
Bytes ConstantWave(int n) {
    // At 44100 bytes a second, 4410 bytes last a tenth of a second. The highest n used is 81, the
    // last voice, whose sample 0x80 + 82 = 210 still fits in a byte.
    soundtest::WaveSpec spec;
    spec.format = soundtest::Pcm(1, 44100, 8);
    spec.data.assign(4410, static_cast<std::uint8_t>(0x80 + n + 1));
    return soundtest::MakeWave(spec);
}

// The 16-bit level at which sound n is heard at full volume: its distance from the 8-bit centre
// times 256. Sound 24 has the sample 0x99, 25 above the centre, and is heard as 6400.
std::int16_t LevelOf(int n) { return static_cast<std::int16_t>((n + 1) * 256); }

// The entry names by number, copied here by hand: a swapped or misspelt row
// of the game's table plays the wrong sound or misses its entry.
const char* const kEffectEntries[] = {
    "sys00.wav",     "sys01.wav",      "sys02.wav",      "swing00.wav",   "swing01.wav",     "swing02.wav",
    "hit00.wav",     "hit01.wav",      "hit02.wav",      "end00.wav",     "gong00.wav",      "gun00.wav",
    "down00.wav",    "jamp00.wav",     "counter.wav",    "stateup.wav",   "wall00.wav",      "step00.wav",
    "step01.wav",    "icebreak.wav",   "courseout.wav",  "coursegoal.wav", "waterdash.wav",  "waterland.wav",
    "thunder.wav",   "bofla00.wav",    "tolven00.wav",   "tolven01.wav",  "tolven02.wav",    "tolven03.wav",
    "pemdo00.wav",   "varolk00.wav",   "varolk01.wav",   "quistel00.wav", "quistel01.wav",   "quistel02.wav",
    "krafi00.wav",   "zanibe00.wav",   "zanibe01.wav",   "dosmel00.wav",  "lorvanthe00.wav", "mobrin00.wav",
    "sovek00.wav",   "sovek01.wav",    "falmir00.wav",   "falmir01.wav",  "nulp00.wav",      "belastu00.wav",
    "gavi00.wav",    "gavi01.wav",     "hempo00.wav",    "lufti00.wav",   "lufti01.wav",     "lufti02.wav",
    "kesabo00.wav",
};
// A row added to or dropped from one table alone stops the build here, before a loop over the
// count could read past the shorter one.
static_assert(std::size(kEffectEntries) == kSoundEffectCount);

const char* const kVoiceEntries[] = {
    "rimbesko_plan_1.wav",  "rimbesko_plan_2.wav",  "rimbesko_plan_3.wav",  "rimbesko_plan_4.wav",
    "rimbesko_plan_5.wav",  "rimbesko_plan_6.wav",  "rimbesko_plan_7.wav",  "rimbesko_plan_8.wav",
    "rimbesko_plan_9.wav",  "rimbesko_plan_10.wav", "rimbesko_plan_11.wav", "rimbesko_plan_12.wav",
    "rimbesko_plan_13.wav", "rimbesko_plan_14.wav", "rimbesko_plan_15.wav", "rimbesko_plan_16.wav",
    "rimbesko_plan_17.wav", "rimbesko_plan_18.wav", "rimbesko_plan_19.wav", "rimbesko_plan_20.wav",
    "rimbesko_plan_21.wav", "rimbesko_plan_22.wav",
};
static_assert(std::size(kVoiceEntries) == kVoiceCount);

// Writes both packs anew for each test, with a different constant level for every sound, so that
// one mixed sample tells which sound is playing. Loading is left to the tests, since some check
// the bank before it.
class SoundEffectBankTest : public ::testing::Test {
protected:
    void SetUp() override {
        soundtest::StartHeadlessSound();
        // No effect has the number -1, so nothing is left out.
        WriteEffects(-1);
        std::vector<soundtest::PackItem> voices;
        for (int i = 0; i < kVoiceCount; ++i)
            voices.push_back({"rimbesko_plan_" + std::to_string(i + 1) + ".wav", ConstantWave(60 + i)});
        // Voices take the levels from 60 up, clear of the effects' 0 to 54, so an effect played in
        // place of a voice is noticed.
        folder_.Write("data\\rimbesk.vuk", soundtest::MakePack(voices));
    }

    // Every effect of the table except `missing`.
    void WriteEffects(int missing) {
        // The names come from the game's own table, so these packs always match it. A wrong name
        // in that table shows up only against the hand-made copy above.
        std::vector<soundtest::PackItem> items;
        for (int i = 0; i < kSoundEffectCount; ++i)
            if (i != missing) items.push_back({kSoundEffectNames[i], ConstantWave(i)});
        folder_.Write("data\\se.vuk", soundtest::MakePack(items));
    }

    // The first mixed sample of the next 20 ms.
    static std::int16_t Heard() {
        // What was mixed earlier is dropped, so the sample belongs to the state after the call. If
        // nothing was mixed the result is 0, the same as silence.
        platform::headless::ClearMixedAudio();
        Sleep(20);
        auto out = platform::headless::TakeMixedAudio();
        return out.empty() ? 0 : out[0];
    }

    // The play cursor; a sound without a buffer fails the test (not the
    // program) and reads as a cursor no buffer has.
    static DWORD Cursor(SoundData& sound) {
        if (!sound.buffer) {
            ADD_FAILURE() << "no buffer";
            return ~DWORD{0};
        }
        DWORD play = 0;
        sound.buffer->GetCurrentPosition(&play, nullptr);
        return play;
    }

    soundtest::TempFolder folder_;
    // Declared after the folder, so the bank is destroyed before the folder that holds its packs.
    SoundEffectBank bank_;
};

TEST_F(SoundEffectBankTest, LoadsEveryEffectOnceAndPlaysItByNumber) {
    ASSERT_TRUE(bank_.LoadEffects());
    EXPECT_EQ(bank_.effectCount, kSoundEffectCount);
    EXPECT_TRUE(soundtest::BoxTexts().empty());
    // The first and last numbers and a few between them; another test goes through the whole
    // table.
    for (int i : {0, 1, 2, 24, 25, 54}) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(bank_.PlayEffect(i, 0));
        EXPECT_EQ(Heard(), LevelOf(i));
        // The effect has to stop before the next one starts, or the two levels would be mixed
        // together.
        bank_.StopEffect(i);
        EXPECT_EQ(Heard(), 0);
    }
    // Loading again does nothing and leaves a playing effect alone.
    ASSERT_TRUE(bank_.PlayEffect(3, DSBPLAY_LOOPING));
    // The same array address after the second call shows that the loaded sounds were not replaced,
    // and the level below that the loop was not cut off.
    SoundData* before = bank_.effects.get();
    EXPECT_FALSE(bank_.LoadEffects());
    EXPECT_EQ(bank_.effects.get(), before);
    EXPECT_EQ(Heard(), LevelOf(3));
}

TEST_F(SoundEffectBankTest, EveryNumberPlaysItsOwnEntry) {
    // Packs in the reverse order, so the order of the entries tells nothing.
    std::vector<soundtest::PackItem> effects, voices;
    for (int i = kSoundEffectCount - 1; i >= 0; --i) effects.push_back({kEffectEntries[i], ConstantWave(i)});
    for (int i = kVoiceCount - 1; i >= 0; --i) voices.push_back({kVoiceEntries[i], ConstantWave(60 + i)});
    folder_.Write("data\\se.vuk", soundtest::MakePack(effects));
    folder_.Write("data\\rimbesk.vuk", soundtest::MakePack(voices));
    ASSERT_TRUE(bank_.LoadEffects());
    ASSERT_TRUE(bank_.LoadVoices());
    EXPECT_TRUE(soundtest::BoxTexts().empty());
    for (int i = 0; i < kSoundEffectCount; ++i) {
        SCOPED_TRACE(kEffectEntries[i]);
        // Compares the names directly as well, so a wrong row is reported by name and not just as
        // a wrong level.
        EXPECT_STREQ(kSoundEffectNames[i], kEffectEntries[i]);
        ASSERT_TRUE(bank_.PlayEffect(i, 0));
        EXPECT_EQ(Heard(), LevelOf(i));
        bank_.StopEffect(i);
    }
    for (int i = 0; i < kVoiceCount; ++i) {
        SCOPED_TRACE(kVoiceEntries[i]);
        ASSERT_TRUE(bank_.PlayVoice(i, 0));
        EXPECT_EQ(Heard(), LevelOf(60 + i));
        // Voices are stopped here through the sound itself, which also rewinds it.
        bank_.voices[i].StopRewind();
    }
}

TEST_F(SoundEffectBankTest, PlayingAgainRestartsTheEffect) {
    ASSERT_TRUE(bank_.LoadEffects());
    bank_.PlayEffect(6, 0);
    Sleep(20);
    // 20 ms at 44100 one-byte frames a second are 882 bytes.
    EXPECT_EQ(Cursor(bank_.effects[6]), 882u);
    bank_.PlayEffect(6, 0);  // the next frame: from the start again
    EXPECT_EQ(Cursor(bank_.effects[6]), 0u);
    Sleep(20);
    EXPECT_EQ(Cursor(bank_.effects[6]), 882u);
}

TEST_F(SoundEffectBankTest, NumbersOutsideTheBankDoNothing) {
    // Before loading, even the valid number 0 has to be refused, as there is no sound behind it
    // yet.
    for (int i : {-1, 55, 0}) EXPECT_FALSE(bank_.PlayEffect(i, 0)) << "before loading " << i;
    ASSERT_TRUE(bank_.LoadEffects());
    // 55 is the first number past the last effect, 54. StopEffect gets the same numbers and must
    // simply return.
    for (int i : {-1, 55, 1000}) {
        EXPECT_FALSE(bank_.PlayEffect(i, 0)) << i;
        bank_.StopEffect(i);
    }
    EXPECT_EQ(Heard(), 0);
}

TEST_F(SoundEffectBankTest, AMissingEntryCostsOneMessageAndStaysSilent) {
    WriteEffects(10);
    // Loading still succeeds with effect 10 absent: the gap costs that one sound and not the bank.
    ASSERT_TRUE(bank_.LoadEffects());
    EXPECT_EQ(soundtest::BoxTexts(), std::vector<std::string>{"ファイルが異常です。"});
    EXPECT_FALSE(bank_.PlayEffect(10, 0));
    EXPECT_EQ(Heard(), 0);
    // The next number still plays, so the missing entry does not end the loading early.
    EXPECT_TRUE(bank_.PlayEffect(11, 0));
}

TEST_F(SoundEffectBankTest, VoicesLoadPlayAndGo) {
    ASSERT_TRUE(bank_.LoadVoices());
    // Loaded voices are not loaded twice. FreeVoices below brings the count back to 0, after which
    // loading works again.
    EXPECT_FALSE(bank_.LoadVoices());
    EXPECT_EQ(bank_.voiceCount, kVoiceCount);
    EXPECT_TRUE(soundtest::BoxTexts().empty());
    ASSERT_TRUE(bank_.PlayVoice(21, 0));
    EXPECT_EQ(Heard(), LevelOf(60 + 21));
    EXPECT_FALSE(bank_.PlayVoice(22, 0));

    bank_.FreeVoices();
    EXPECT_EQ(bank_.voiceCount, 0);
    EXPECT_FALSE(bank_.PlayVoice(0, 0));
    // Voice 21 was not stopped by hand, so the silence shows that freeing the voices also ends one
    // that is playing.
    EXPECT_EQ(Heard(), 0);
    EXPECT_TRUE(bank_.LoadVoices());  // the next visit of the title
    EXPECT_TRUE(bank_.PlayVoice(0, 0));
}

TEST_F(SoundEffectBankTest, SetsTheVolumeOfEveryEffectAndVoice) {
    ASSERT_TRUE(bank_.LoadEffects());
    ASSERT_TRUE(bank_.LoadVoices());
    bank_.SetVolumeAll(-3000);
    LONG volume = 0;
    ASSERT_NE(bank_.effects, nullptr);
    ASSERT_NE(bank_.voices, nullptr);
    for (int i = 0; i < kSoundEffectCount; ++i) {
        // Stops the test at a sound without a buffer, since the next line calls through the
        // pointer.
        ASSERT_NE(bank_.effects[i].buffer, nullptr) << "effect " << i;
        bank_.effects[i].buffer->GetVolume(&volume);
        ASSERT_EQ(volume, DSBVOLUME_MIN) << i;
    }
    for (int i = 0; i < kVoiceCount; ++i) {
        ASSERT_NE(bank_.voices[i].buffer, nullptr) << "voice " << i;
        bank_.voices[i].buffer->GetVolume(&volume);
        ASSERT_EQ(volume, DSBVOLUME_MIN) << i;
    }
    // This is 2400 - 3000 = -600 hundredths of a decibel, above the level that turns into silence,
    // so the value arrives unchanged.
    bank_.SetVolumeAll(8 * 300 - 3000);
    bank_.effects[0].buffer->GetVolume(&volume);
    EXPECT_EQ(volume, -600);
    bank_.PlayEffect(0, 0);
    // -6 dB is a factor of about 0.501, which takes the level of 256 to about 128; the tolerance
    // of 2 allows for rounding.
    EXPECT_NEAR(Heard(), LevelOf(0) / 2, 2);  // -6 dB
}

}  // namespace
