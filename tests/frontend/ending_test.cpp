// The ending: one line a press through the fifteen pages, the pictures that
// change on the way, the two presses after the last line, the music and its
// fade, and what a hold of A or D does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/stream_sound.h"
#include "frontend/ending_scene.h"
#include "frontend/staff_roll_scene.h"
#include "platform/d3d/draw_record.h"
#include "tests/frontend/select_fixture.h"

namespace {

using namespace selecttest;

// The top of text line `cell` of "edparts.bmp".
constexpr int kLineTop[32] = {1,   21,  41,  81,  101, 121, 161, 181, 201, 221, 241, 261, 281, 301, 321, 341,
                              361, 381, 421, 441, 461, 481, 501, 541, 561, 601, 621, 641, 661, 701, 741, 781};

// The text drawn this frame, as "cell@y" from the top, and the picture
// under it ("ED1".."ED4", '+' between two while they cross-fade).
struct Shown {
    std::string text;
    std::string pictures;
};

Shown WhatIsShown() {
    const DrawnFrame frame = Drawn();
    Shown shown;
    for (const Draw& d : frame.draws) {
        if (d.textureName == "edparts.bmp") {
            for (int cell = 0; cell < 32; ++cell)
                if (d.Source().y == kLineTop[cell]) {
                    if (!shown.text.empty()) shown.text += ' ';
                    shown.text += std::to_string(cell) + "@" + std::to_string(static_cast<int>(SpriteY(d)));
                }
        } else if (d.textureName.rfind("ED", 0) == 0) {
            if (!shown.pictures.empty()) shown.pictures += '+';
            shown.pictures += d.textureName.substr(0, 3);
        }
    }
    return shown;
}

// A press of A: one frame down, one up.  Each press is the next player's,
// on a pad of its own: anybody's press turns the ending on.
void PressA(EndingScene& scene) {
    static int presses = 0;
    const int pad = presses++ % 4;
    HoldPad(pad, 'A');
    ASSERT_EQ(Frame(scene), 0);
    PadCentred(pad);
    ASSERT_EQ(Frame(scene), 0);
}

void WithEnding(const std::function<void(EndingScene&)>& body) {
    DataFolder();
    hmtest::RunInChild([&body] {
        platform::headless::SetRasterising(false);
        StartGame(4);
        EndingScene scene;
        ASSERT_EQ(Frame(scene), 0);  // the load
        ASSERT_EQ(scene.subState, EndingScene::kShow);
        body(scene);
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    });
}

// The pages as they appear, one press after another: what the frame after
// each press shows once the newest line has faded in.
const std::vector<std::string> kPagesShown = {
    "0@410",
    "1@410", "1@410 2@430",
    "3@410", "3@410 4@430",
    "5@410", "5@410 6@450",
    "7@410", "7@410 8@430", "7@410 8@430 9@450",
    "10@410", "10@410 11@430", "10@410 11@430 12@450",
    "13@410", "13@410 14@430",
    "15@410",
    "16@410", "16@410 17@430",
    "18@410", "18@410 19@430", "18@410 19@430 20@450",
    "21@410", "21@410 22@430",
    "23@410", "23@410 24@430",
    "25@410", "25@410 26@430", "25@410 26@430 27@450",
    "28@410",
    "29@410",
};

TEST(Ending, EveryPressShowsTheNextLineThroughTheFifteenPagesAndThePictures) {
    WithEnding([](EndingScene& scene) {
        ASSERT_NE(scene.Music(), nullptr);
        // It goes back a minute into the music when it loops.
        EXPECT_EQ(scene.Music()->loopStart.load(), 60u * scene.Music()->format->nAvgBytesPerSec);
        while (scene.FrameCount() < 120) ASSERT_EQ(Frame(scene), 0);
        EXPECT_FALSE(SoundPlaying(scene.Music()));
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_TRUE(SoundPlaying(scene.Music())) << "the music from frame 120";
        PressA(scene);  // before frame 240: taken, nothing shown
        EXPECT_EQ(scene.Line(), 0);
        EXPECT_EQ(scene.Page(), 0);
        while (scene.FrameCount() < 280) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(WhatIsShown().text, kPagesShown[0]);
        EXPECT_EQ(WhatIsShown().pictures, "ED1");
        for (std::size_t i = 1; i < kPagesShown.size(); ++i) {
            SCOPED_TRACE(kPagesShown[i]);
            PressA(scene);
            if (scene.CrossFade() >= 0) {
                EXPECT_EQ(WhatIsShown().pictures, i == 15 ? "ED2+ED1" : "ED4+ED2");
                EXPECT_FALSE(scene.InputEnabled());
                PressA(scene);  // ignored while the pictures cross-fade
                // The two pictures cross for 61 frames, then the new one stands alone.
                int last = 0;
                while (scene.CrossFade() >= 0) {
                    last = scene.CrossFade();
                    EXPECT_EQ(WhatIsShown().pictures.find('+') != std::string::npos, true) << last;
                    ASSERT_EQ(Frame(scene), 0);
                }
                EXPECT_EQ(last, 61);
                EXPECT_EQ(WhatIsShown().pictures.find('+'), std::string::npos);
            }
            for (int f = 0; f < 30; ++f) ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(WhatIsShown().text, kPagesShown[i]);
        }
        EXPECT_EQ(WhatIsShown().pictures, "ED4");
        // The press after the last line: white, the last picture under it.
        PressA(scene);
        EXPECT_EQ(scene.Page(), EndingScene::kPages);
        EXPECT_FALSE(scene.InputEnabled());
        // The last picture comes under the white at end counter 90.
        while (scene.EndCounter() < 90) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(WhatIsShown().pictures, "ED4");
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(WhatIsShown().pictures, "ED3");
        while (scene.EndCounter() < 179) ASSERT_EQ(Frame(scene), 0);
        for (int f = 0; f < 100; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.EndCounter(), 179) << "waits for a press";
        EXPECT_EQ(WhatIsShown().pictures, "ED3");
        EXPECT_EQ(WhatIsShown().text, "31@410") << "the closing caption, still clear";
        PressA(scene);
        EXPECT_EQ(scene.FinalFade(), -1) << "too early for the final fade";
        while (scene.EndCounter() < 240) ASSERT_EQ(Frame(scene), 0);
        PressA(scene);
        EXPECT_EQ(scene.FinalFade(), -1) << "a press at end counter 240 is still too early";
        PressA(scene);
        EXPECT_EQ(scene.FinalFade(), 2);
        for (int f = 0; f < 49; ++f) ASSERT_EQ(Frame(scene), 0);
        LONG volume = 0;
        ASSERT_TRUE(scene.Music() && scene.Music()->buffer);
        scene.Music()->buffer->GetVolume(&volume);
        EXPECT_LE(volume, kSilentVolume) << "faded out after 50 frames";
        int result = 0;
        int frames = 0;
        while (result == 0 && frames < 300) {
            result = Frame(scene);
            ++frames;
        }
        EXPECT_EQ(result, 2);
        EXPECT_EQ(scene.FinalFade(), 181);
    });
}

// The newest line fades in by 8.53 a frame: opaque on its 30th frame.
TEST(Ending, TheNewestLineFadesInOverThirtyFrames) {
    WithEnding([](EndingScene& scene) {
        std::vector<int> alphas;
        for (int f = 0; f < 400 && alphas.size() < 31; ++f) {
            ASSERT_EQ(Frame(scene), 0);
            const DrawnFrame frame = Drawn();
            for (const Draw* d : frame.Of("edparts.bmp", 1, 1, 638, 18)) alphas.push_back(d->Alpha());
        }
        ASSERT_EQ(alphas.size(), 31u);
        const int expected[] = {8, 17, 25, 34, 42};
        for (int k = 0; k < 5; ++k) EXPECT_EQ(alphas[k], expected[k]) << "frame " << k + 1;
        EXPECT_EQ(alphas[28], 247);
        EXPECT_EQ(alphas[29], 255);
        EXPECT_EQ(alphas[30], 255);
    });
}

// The line a press brings fades in anew, however long the one before it
// had shown.
TEST(Ending, EachNextLineFadesInAnew) {
    WithEnding([](EndingScene& scene) {
        while (scene.FrameCount() < 240 + 60) ASSERT_EQ(Frame(scene), 0);  // the first line shown whole
        std::vector<int> alphas;
        HoldPad(1, 'A');
        for (int f = 0; f < 3; ++f) {
            ASSERT_EQ(Frame(scene), 0);
            if (f == 0) PadCentred(1);
            const DrawnFrame frame = Drawn();
            for (const Draw* d : frame.Of("edparts.bmp", 1, 21, 638, 18)) alphas.push_back(d->Alpha());
        }
        EXPECT_EQ(scene.Page(), 1);
        EXPECT_EQ(alphas, (std::vector<int>{8, 17, 25}));
    });
}

TEST(Ending, HeldDAdvancesALineAFrameButHeldADoesNot) {
    WithEnding([](EndingScene& scene) {
        while (scene.FrameCount() < 240) ASSERT_EQ(Frame(scene), 0);
        HoldPad(2, 'A');
        for (int f = 0; f < 20; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.Page() * 10 + scene.Line(), 10) << "one press, then nothing";
        PadCentred(2);
        HoldPad(3, 'X');
        // Pages 0..6 hold 15 lines: 14 more frames reach page 7.
        for (int f = 0; f < 14; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.Page(), 7);
        EXPECT_EQ(scene.CrossFade(), 1);
        for (int f = 0; f < 60; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.Page(), 7) << "held still through the cross-fade";
        ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.Page(), 8);
        // On to the end of the text, then the end counter runs to its hold.
        for (int f = 0; f < 400 && scene.EndCounter() < 0; ++f) ASSERT_EQ(Frame(scene), 0);
        for (int f = 0; f < 178; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.EndCounter(), 179);
        EXPECT_EQ(scene.FinalFade(), -1);
        // Still held: released at 179 and the final fade after 240.
        for (int f = 0; f < 70; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_GE(scene.FinalFade(), 0);
    });
}

// V still held from hurrying the staff roll runs no line: an input held
// since before the ending counts once its player has let it go, whatever
// another player holds meanwhile.
TEST(Ending, AnInputHeldSinceBeforeTheEndingCountsOnceLetGo) {
    DataFolder();
    hmtest::RunInChild([] {
        platform::headless::SetRasterising(false);
        StartGame(4);
        HoldPad(1, 'X');
        EndingScene scene;
        ASSERT_EQ(Frame(scene), 0);  // the load
        while (scene.FrameCount() < 300) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.Page() * 10 + scene.Line(), 0) << "still on the first line";
        HoldPad(3, 'X');  // another player's hold counts at once
        for (int f = 0; f < 3; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.Page() * 10 + scene.Line(), 20);
        PadCentred(3);
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.Page() * 10 + scene.Line(), 20) << "the first hold still held";
        PadCentred(1);
        ASSERT_EQ(Frame(scene), 0);
        HoldPad(1, 'X');
        for (int f = 0; f < 2; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.Page() * 10 + scene.Line(), 30) << "held anew, it counts";
    });
}

TEST(Ending, EscapeReturnsToTheTitle) {
    WithEnding([](EndingScene& scene) {
        ASSERT_EQ(Frame(scene), 0);
        Keys({0x01});
        EXPECT_EQ(Frame(scene), 2);
    });
}


// A buffer that never plays: the scene that starts its music asks a bounded
// number of times (every 100 ms, five seconds at most), then goes on.
TEST(Ending, MusicThatNeverStartsCostsTheStaffRollAndTheEndingABoundedWait) {
    DataFolder();
    for (const bool ending : {false, true}) {
        SCOPED_TRACE(ending ? "ending" : "staff roll");
        hmtest::RunInChild([ending] {
            platform::headless::SetRasterising(false);
            StartGame(1);
            std::unique_ptr<Scene> scene;
            if (ending)
                scene = std::make_unique<EndingScene>();
            else
                scene = std::make_unique<StaffRollScene>();
            ASSERT_EQ(Frame(*scene), 0);
            platform::faults::Arm("IDirectSoundBuffer::Play", DSERR_GENERIC);
            const int start = ending ? 120 : 60;
            auto count = [&] {
                return ending ? static_cast<EndingScene&>(*scene).FrameCount()
                              : static_cast<StaffRollScene&>(*scene).FrameCount();
            };
            while (count() < start) ASSERT_EQ(Frame(*scene), 0);
            ToDueFrame();
            const DWORD before = timeGetTime();
            ASSERT_EQ(scene->Run(), 0);
            const DWORD waited = timeGetTime() - before;
            EXPECT_EQ(count(), start + 1);
            EXPECT_GE(waited, 4000u);
            EXPECT_LE(waited, 5100u);
            platform::faults::ClearAll();
            for (int f = 0; f < 10; ++f) ASSERT_EQ(Frame(*scene), 0);
        });
    }
}

}  // namespace
