// The title's intro: its length, the hidden sequence on player 1's pad and
// the title counters written to Option.dat when it ends.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/sound_effect_bank.h"
#include "tests/frontend/title_fixture.h"

namespace {

using namespace titletest;

// One pad word for a frame, then a frame with nothing down.
void PadTap(TitleScene& scene, char key) {
    switch (key) {
        case 'U': Pad(0, 0, -32768, {}); break;
        case 'D': Pad(0, 0, 32768, {}); break;
        case 'L': Pad(0, -32768, 0, {}); break;
        case 'A': Pad(0, 0, 0, {0}); break;
        case 'B': Pad(0, 0, 0, {1}); break;
        default: ADD_FAILURE() << key;
    }
    Frame(scene);
    PadCentred(0);
    Frame(scene);
}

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

TEST(TitleIntro, LastsFourHundredTwentyOneFramesAndAKeyboardPlayerCannotSkipIt) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(0);  // no pad: player 1 plays on the keyboard
        TitleScene scene;
        Frame(scene);
        ASSERT_EQ(scene.subState, TitleScene::kIntro);
        // Player 1's own keys (arrows, Z, X, B for pause) and the menu keys
        // are not read on the intro.
        int frames = 0;
        const int keys[] = {0xC8, 0xD0, 0x2C, 0x2D, 0x30, 0x1C};
        while (scene.subState == TitleScene::kIntro && frames < 1000) {
            Keys({keys[(frames / 2) % 6]});
            if (frames % 2) Keys({});
            Frame(scene);
            ++frames;
        }
        EXPECT_EQ(frames, 421);
        EXPECT_EQ(scene.Completions(), 0);
        EXPECT_EQ(scene.StepReached(), 0);
        EXPECT_FALSE(QuitQueued());
        // The intro ended: the counters were written (all still 0).
        OptionRecord expected = GetGameInfo()->option;
        EXPECT_EQ(FileBytes("Option.dat"), OptionBytes(expected));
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
            StartGame(1);  // player 1 gets pad 0: stick ends, buttons 0..4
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
            OptionRecord stored;
            BuildDefaultOption(&stored);
            stored.bgmVolume = 3;
            stored.sequenceTotal = c.total;
            stored.sequenceCarry = c.carry;
            stored.sequenceBest = c.best;
            stored.sequenceBestStep = c.bestStep;
            hmtest::WriteBytes("Option.dat", OptionBytes(stored));
            StartGame(1);
            TitleScene scene;
            Frame(scene);
            for (const char* t = c.taps; *t; ++t) PadTap(scene, *t);
            Pad(0, 0, 0, {4});
            Frame(scene);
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
            StartGame(0);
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
