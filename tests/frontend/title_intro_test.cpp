// The title's intro: its length, the hidden sequence on player 1's pad and
// the title counters written to Option.dat when it ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "foundation/sound_effect_bank.h"
#include "tests/frontend/title_fixture.h"

namespace {

using namespace titletest;

int VoicesPlaying() {
    const SoundEffectBank* bank = GetSoundEffectBank();
    int playing = 0;
    for (int i = 0; i < bank->voiceCount; ++i) {
        DWORD status = 0;
        if (bank->voices[i].buffer) bank->voices[i].buffer->GetStatus(&status);
        playing += (status & DSBSTATUS_PLAYING) ? 1 : 0;
    }
    return playing;
}

// One logo piece of the intro: where it stands and its opacity, frame by frame.
struct PieceFrames {
    const char* name;
    Part part;
    int firstFrame;  // the first intro frame that draws it
    float x;
};

const PieceFrames kLogoPieces[] = {
    {"the words", kLogoWords, 41, 216},
    {"the subtitle", kLogoSubtitle, 111, 216},
    {"the mark", kLogoMark, 191, 216},
};

// The largest sample size in a stretch of mixed sound.
int Loudest(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    int loudest = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) loudest = std::max(loudest, std::abs(samples[i]));
    return loudest;
}

TEST(TitleIntro, LastsFourHundredTwentyOneSilentFramesThatFadeTheLogoIn) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(0);  // no pad: player 1 plays on the keyboard
        TitleScene scene;
        Frame(scene);
        ASSERT_EQ(scene.subState, TitleScene::kIntro);
        platform::headless::ClearMixedAudio();
        // Player 1's own keys (arrows, Z, X, B for pause) and the menu keys
        // are not read on the intro.
        std::vector<DrawnFrame> frames;
        const int keys[] = {0xC8, 0xD0, 0x2C, 0x2D, 0x30, 0x1C};
        while (scene.subState == TitleScene::kIntro && frames.size() < 1000) {
            const int n = static_cast<int>(frames.size());
            Keys({keys[(n / 2) % 6]});
            if (n % 2) Keys({});
            Frame(scene);
            frames.push_back(Drawn());
        }
        ASSERT_EQ(frames.size(), 421u);
        EXPECT_EQ(scene.Completions(), 0);
        EXPECT_EQ(scene.StepReached(), 0);
        EXPECT_FALSE(QuitQueued());
        // The intro ended: the counters were written (all still 0).
        OptionRecord expected = GetGameInfo()->option;
        EXPECT_EQ(FileBytes("Option.dat"), OptionBytes(expected));

        // White, then each logo piece fading in by 7 a frame from its first
        // frame on, blended, writing no depth.
        for (std::size_t f = 0; f < frames.size(); ++f) {
            const DrawnFrame& frame = frames[f];
            const int c = static_cast<int>(f) + 1;
            SCOPED_TRACE("intro frame " + std::to_string(c));
            ASSERT_FALSE(frame.clears.empty());
            EXPECT_EQ(frame.clears.back(), 0xFFFFFFFFu);
            if (c > 1) {
                EXPECT_EQ(frame.clears.size(), 1u);
            }
            for (const Draw& d : frame.draws) {
                EXPECT_EQ(d.textureName, "titleparts.bmp");
                EXPECT_TRUE(d.blend && d.srcBlend == D3DBLEND_SRCALPHA && d.destBlend == D3DBLEND_INVSRCALPHA);
                EXPECT_FALSE(d.zWrite);
            }
            for (const PieceFrames& piece : kLogoPieces) {
                SCOPED_TRACE(piece.name);
                const auto found = Parts(frame, piece.part);
                if (c < piece.firstFrame) {
                    EXPECT_TRUE(found.empty());
                    continue;
                }
                ASSERT_EQ(found.size(), 1u);
                EXPECT_EQ(found[0]->Alpha(), std::min(255, 7 * (c - piece.firstFrame + 1)));
                EXPECT_EQ(SpriteX(*found[0]), piece.x);
            }
        }
        EXPECT_EQ(frames[40].draws.size(), 1u);
        EXPECT_EQ(frames[420].draws.size(), 3u);
        // The words stand at y 215 until frame 90, then rise a pixel a frame
        // up to 180; the subtitle and the mark stand still.
        const std::pair<int, float> wordsTop[] = {{41, 215}, {90, 215}, {91, 214}, {124, 181}, {125, 180}, {421, 180}};
        for (const auto& [c, top] : wordsTop) EXPECT_EQ(SpriteY(*Parts(frames[c - 1], kLogoWords)[0]), top) << c;
        EXPECT_EQ(SpriteY(*Parts(frames[111 - 1], kLogoSubtitle)[0]), 203.0f);
        EXPECT_EQ(SpriteY(*Parts(frames[420], kLogoSubtitle)[0]), 203.0f);
        EXPECT_EQ(SpriteY(*Parts(frames[191 - 1], kLogoMark)[0]), 248.0f);
        EXPECT_EQ(SpriteY(*Parts(frames[420], kLogoMark)[0]), 248.0f);
        EXPECT_EQ(Parts(frames[76 - 1], kLogoWords)[0]->Alpha(), 252);
        EXPECT_EQ(Parts(frames[77 - 1], kLogoWords)[0]->Alpha(), 255);

        // Nothing sounded during the intro (about seven seconds of output).
        const auto intro = platform::headless::TakeMixedAudio();
        EXPECT_GT(intro.size(), 44100u * 2 * 6);
        EXPECT_EQ(Loudest(intro, 0, intro.size()), 0);
        // The music starts as the intro ends and, past its end (8.2 s), goes
        // on from its loop point (6.206 s): from then on the sound repeats
        // every two seconds.
        for (int i = 0; i < 500; ++i) Sleep(20);
        const auto music = platform::headless::TakeMixedAudio();
        std::size_t start = 0;
        while (start < music.size() && music[start] == 0) ++start;
        ASSERT_LT(start, 44100u * 2 / 5) << "the music is playing within 0.2 s";
        auto at = [start](double ms) { return start + static_cast<std::size_t>(ms * 44.1) * 2; };
        ASSERT_GT(music.size(), at(9500));
        EXPECT_GT(Loudest(music, at(100), at(200)), 1000);
        EXPECT_GT(Loudest(music, at(8400), at(8500)), 1000) << "still playing after its end";
        // The period, to within a millisecond of two seconds: some shift in
        // that range maps 0.7 s of the looped part exactly onto itself.
        bool repeats = false;
        for (std::size_t lag = at(1999) - start; lag <= at(2001) - start && !repeats; lag += 2) {
            int differing = 0;
            for (std::size_t i = at(6300); i < at(7000) && differing == 0; ++i)
                if (std::abs(music[i] - music[i + lag]) > 2) ++differing;
            repeats = differing == 0;
        }
        EXPECT_TRUE(repeats) << "it loops back to 6.206 s";
    });
}

struct SequenceCase {
    const char* name;
    const char* taps;
    int completions;
    int stepReached;
};

const SequenceCase kSequenceCases[] = {
    {"up down A B", "UDAB", 1, 0},
    {"a wrong button is passed over", "UDLAB", 1, 0},
    {"the same word twice counts once", "UUDAB", 1, 0},
    {"three steps", "UDA", 0, 3},
    {"A before down is passed over", "UADAB", 1, 0},
    {"twice and a half", "UDABUDABUD", 2, 2},
};

TEST(TitleIntro, HiddenSequenceOnPlayerOnesPad) {
    DataFolder();
    for (const SequenceCase& c : kSequenceCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartTitle(1);  // player 1 gets pad 0: stick ends, buttons 0..4
            TitleScene scene;
            Frame(scene);
            bool voiced = false;
            for (const char* t = c.taps; *t; ++t) {
                const int before = scene.Completions();
                PadTap(scene, *t);
                if (scene.Completions() > before) voiced = voiced || VoicesPlaying() > 0;
            }
            EXPECT_EQ(scene.Completions(), c.completions);
            EXPECT_EQ(scene.StepReached(), c.stepReached);
            EXPECT_EQ(voiced, c.completions > 0);
            // The pad's pause button ends the intro at once.
            ASSERT_EQ(scene.subState, TitleScene::kIntro);
            Pad(0, 0, 0, {4});
            Frame(scene);
            EXPECT_EQ(scene.subState, TitleScene::kMenu);
            const OptionRecord& option = GetGameInfo()->option;
            EXPECT_EQ(option.sequenceTotal, c.completions);
            EXPECT_EQ(option.sequenceBest, c.completions);
            EXPECT_EQ(option.sequenceBestStep, c.stepReached);
            EXPECT_EQ(option.sequenceCarry, c.stepReached);
        });
    }
}

// The intro listens to player 1's pad alone: the sequence and the pause on
// another player's pad, or on the menu keys, do nothing there; on player
// 1's pad the same taps count.
TEST(TitleIntro, OnlyPlayerOnesPadEntersTheSequenceOrEndsTheIntro) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(4);  // player k on pad k - 1
        TitleScene scene;
        Frame(scene);
        const auto press = [&scene](int pad, LONG x, LONG y, std::initializer_list<int> buttons) {
            Pad(pad, x, y, buttons);
            Frame(scene);
            PadCentred(pad);
            Frame(scene);
        };
        press(1, 0, -32768, {});
        press(1, 0, 32768, {});
        press(1, 0, 0, {0});
        press(1, 0, 0, {1});
        for (int code : {0xC8, 0xD0, 0x1C, 0x0E}) {  // the menu keys up, down, A and B
            Keys({code});
            Frame(scene);
            Keys({});
            Frame(scene);
        }
        press(1, 0, 0, {4});
        EXPECT_EQ(scene.Completions(), 0);
        EXPECT_EQ(scene.StepReached(), 0);
        EXPECT_EQ(scene.subState, TitleScene::kIntro);
        for (char t : {'U', 'D', 'A', 'B'}) PadTap(scene, t);
        EXPECT_EQ(scene.Completions(), 1);
    });
}

struct CounterCase {
    const char* name;
    // Stored before the visit.
    std::int32_t total;
    std::int16_t carry;
    std::int32_t best;
    std::int16_t bestStep;
    // Entered on the visit.
    const char* taps;
    // Stored after it.
    std::int32_t totalAfter;
    std::int16_t carryAfter;
    std::int32_t bestAfter;
    std::int16_t bestStepAfter;
};

const CounterCase kCounterCases[] = {
    {"three steps onto a carried two", 10, 2, 5, 1, "UDA", 11, 1, 5, 1},
    {"a completion and three steps onto two", 10, 2, 0, 0, "UDABUDA", 12, 1, 1, 3},
    {"equal best with a larger step", 7, 0, 1, 1, "UDABUD", 8, 2, 1, 2},
    {"equal best and equal step", 7, 0, 1, 2, "UDABUD", 8, 2, 1, 2},
    {"equal best with a smaller step", 7, 0, 1, 3, "UDABUD", 8, 2, 1, 3},
    {"fewer than the best", 7, 0, 3, 0, "UDAB", 8, 0, 3, 0},
    {"the total stops at its cap", 999999998, 3, 0, 0, "UDABU", 999999999, 0, 1, 1},
    // A corrupt file: added in 64 bits, the total cannot wrap past the cap.
    {"a negative total is capped", -1, 3, 0, 0, "UDABU", 999999999, 0, 1, 1},
    {"the largest total is capped", 0x7FFFFFFF, 0, 0, 0, "UDAB", 999999999, 0, 1, 0},
};

TEST(TitleIntro, CountersAfterAVisitAreWrittenToOptionDat) {
    DataFolder();
    for (const CounterCase& c : kCounterCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            const OptionRecord stored = StoreCounters(c.total, c.carry, c.best, c.bestStep, 3);
            StartTitle(1);
            TitleScene scene;
            VisitIntro(scene, c.taps);
            ASSERT_EQ(scene.subState, TitleScene::kMenu);

            OptionRecord expected = stored;
            expected.sequenceTotal = c.totalAfter;
            expected.sequenceCarry = c.carryAfter;
            expected.sequenceBest = c.bestAfter;
            expected.sequenceBestStep = c.bestStepAfter;
            const std::string bytes = FileBytes("Option.dat");
            ASSERT_EQ(bytes.size(), sizeof(OptionRecord));
            OptionRecord written;
            std::memcpy(&written, bytes.data(), sizeof written);
            EXPECT_EQ(written.sequenceTotal, c.totalAfter);
            EXPECT_EQ(written.sequenceCarry, c.carryAfter);
            EXPECT_EQ(written.sequenceBest, c.bestAfter);
            EXPECT_EQ(written.sequenceBestStep, c.bestStepAfter);
            EXPECT_EQ(bytes, OptionBytes(expected)) << "only the counters change";
        });
    }
}

TEST(TitleIntro, EscapeHeldAtTheStartDoesNothingAFreshPressCloses) {
    DataFolder();
    for (int page : {TitleScene::kIntro, TitleScene::kMenu}) {
        SCOPED_TRACE(page);
        hmtest::RunInChild([page] {
            StartTitle(0);
            TitleScene scene;
            Keys({0x01});  // held from before the title
            Frame(scene);
            if (page == TitleScene::kMenu) FramesUntil(scene, TitleScene::kMenu);
            for (int i = 0; i < 5; ++i) Frame(scene);
            EXPECT_FALSE(QuitQueued());
            Keys({});
            Frame(scene);
            EXPECT_FALSE(QuitQueued());
            Keys({0x01});
            Frame(scene);
            EXPECT_TRUE(QuitQueued());
            EXPECT_EQ(scene.subState, page);
        });
    }
}

}  // namespace
