// The next-event announcement: its length, the press that ends it early, the
// jingle, the stage band and the lettering strips sliding in.
#include <gtest/gtest.h>

#include "foundation/sound_data.h"
#include "frontend/next_event_scene.h"
#include "platform/d3d/headless_frame.h"
#include "tests/frontend/select_fixture.h"

namespace {

using namespace selecttest;

bool JinglePlaying(const NextEventScene& scene) {
    DWORD status = 0;
    if (scene.Jingle() && scene.Jingle()->buffer) scene.Jingle()->buffer->GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
}

struct PressCase {
    const char* name;
    int pressAt;  // the count of the frame A is pressed on (-1: never)
    bool heldFromTheStart;
    int frames;  // frames until the one that returns 5, that one included
    bool jingle;
};

const PressCase kPressCases[] = {
    {"no press: 360 frames shown, the 361st leaves", -1, false, 361, true},
    {"A held from the previous screen never counts", -1, true, 361, true},
    {"a press before frame 65 does nothing", 64, false, 361, true},
    {"a press on frame 65 ends it before the jingle", 65, false, 66, false},
    {"a press on frame 66 ends it with the jingle started", 66, false, 67, true},
};

TEST(NextEvent, LastsThreeHundredSixtyFramesOrEndsOnAPressFromFrame65) {
    DataFolder();
    for (const PressCase& c : kPressCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartGame(4);
            if (c.heldFromTheStart) HoldPad(2, 'A');
            NextEventScene scene;
            ASSERT_EQ(Frame(scene), 0);
            ASSERT_EQ(scene.subState, NextEventScene::kShow);
            int frames = 0;
            int result = 0;
            bool jingle = false;
            while (result == 0 && frames < 400) {
                // Any seat's pad counts: player 4 presses.
                if (scene.Count() == c.pressAt) HoldPad(3, 'A');
                result = Frame(scene);
                if (!c.heldFromTheStart) PadCentred(3);
                jingle |= JinglePlaying(scene);
                ++frames;
            }
            EXPECT_EQ(result, 5);
            EXPECT_EQ(frames, c.frames);
            EXPECT_EQ(jingle, c.jingle);
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        });
    }
}

// The jingle is the music of the announcement: it plays at the music's
// volume, not the effects'.
TEST(NextEvent, TheJinglePlaysAtTheMusicsVolume) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(4);
        GetGameInfo()->option.bgmVolume = 3;
        GetGameInfo()->option.seVolume = 8;
        NextEventScene scene;
        ASSERT_EQ(Frame(scene), 0);
        ASSERT_NE(scene.Jingle(), nullptr);
        LONG volume = 0;
        scene.Jingle()->buffer->GetVolume(&volume);
        EXPECT_EQ(volume, 3 * 300 - 3000);
    });
}

struct EventCase {
    const char* name;
    int eventIndex;
    std::int16_t scene;
    int viewColour;  // colour number of the stage view's cell
    int numberStrip;
    int kindStrip;
};

// Colour numbers: the view's pixel at (330, 170) is (x + 330, 40) of the
// stage picture: cell 8 of "8map01.bmp" (160 x 128 cells from colour 270)
// seen from x 960, cell 3 or 4 of "KakutouStage00.bmp" (92 x 128 cells from
// colour 100) seen from x 0 or 58; "letteritem.bmp" from 290 (number strips
// 0..3, kind strips 4..7).
const EventCase kEventCases[] = {
    {"first event, a race", 0, 6, 278, 290, 294},
    {"second event, a fight: its view from x 58, both strips lower", 1, 9, 104, 291, 297},
};

TEST(NextEvent, ShowsTheEventsStageAndSlidesItsStripsIn) {
    DataFolder();
    for (const EventCase& c : kEventCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartGame(0);
            GameInfo* info = GetGameInfo();
            info->progress.eventIndex = static_cast<std::int16_t>(c.eventIndex);
            info->eventScene[c.eventIndex] = c.scene;
            NextEventScene scene;
            Frame(scene);
            EXPECT_EQ(platform::headless::LastPresentedFrame().At(320, 240), 0xFF000000u) << "black while loading";
            auto shownAt = [&scene](int count) {
                while (scene.Count() < count) Frame(scene);
                return platform::headless::LastPresentedFrame();
            };
            const std::uint32_t view = hm::tools::CalmCellColour(c.viewColour);
            const std::uint32_t number = hm::tools::CellColour(c.numberStrip);
            const std::uint32_t kind = hm::tools::CellColour(c.kindStrip);
            auto f = shownAt(59);
            EXPECT_EQ(f.At(320, 240), 0xFF000000u) << "the view still covered";
            f = shownAt(230);  // strips 27 px short of their places, partly faded in
            EXPECT_EQ(f.At(330, 170), view);
            EXPECT_EQ(f.At(320, 129), 0xFFFFFFFFu) << "the band's white lines";
            EXPECT_EQ(f.At(320, 350), 0xFFFFFFFFu);
            EXPECT_EQ(f.At(30, 97), 0xFF000000u);
            EXPECT_NE(f.At(40, 97), 0xFF000000u);
            EXPECT_NE(f.At(40, 97), number);
            EXPECT_EQ(f.At(605, 388), 0xFF000000u);
            EXPECT_NE(f.At(595, 388), 0xFF000000u);
            f = shownAt(300);  // in place and opaque
            EXPECT_EQ(f.At(12, 97), number);
            EXPECT_EQ(f.At(8, 97), 0xFF000000u);
            EXPECT_EQ(f.At(625, 388), kind);
            EXPECT_EQ(f.At(628, 388), 0xFF000000u);
        });
    }
}

// The band's black veil and the two strips by the count of the frame, on
// both sides of each edge: the veil opaque to 60, thinning by 2 a frame to
// nothing at 188; the strips from 164, sliding in a pixel every two frames
// from 60 px out and fading in by 2 a frame.
TEST(NextEvent, TheVeilLiftsAndTheStripsSlideInFrameByFrame) {
    struct Step {
        int count;
        int veil;      // alpha of the veil
        int slide;     // -1 when the strips are not drawn
        int alpha;
    };
    const Step steps[] = {
        {1, 255, -1, 0},   {59, 255, -1, 0},   {60, 255, -1, 0},   {61, 253, -1, 0},  {163, 49, -1, 0},
        {164, 47, 60, 0},  {165, 45, 60, 2},   {166, 43, 59, 4},   {187, 1, 49, 46},  {188, 0, 48, 48},
        {283, 0, 1, 238},  {284, 0, 0, 240},   {291, 0, 0, 254},   {292, 0, 0, 255},  {360, 0, 0, 255},
    };
    DataFolder();
    hmtest::RunInChild([&steps] {
        platform::headless::SetRasterising(false);
        StartGame(0);
        GameInfo* info = GetGameInfo();
        info->progress.eventIndex = 1;
        info->eventScene[1] = 9;
        NextEventScene scene;
        Frame(scene);
        for (const Step& s : steps) {
            SCOPED_TRACE(testing::Message() << "count " << s.count);
            while (scene.Count() < s.count) ASSERT_EQ(Frame(scene), 0);
            const DrawnFrame frame = Drawn();
            int veils = 0;
            for (const Draw* d : frame.Untextured())
                if (d->Width() == 640 && d->Height() == 222 && d->Top() == 129) {
                    ++veils;
                    EXPECT_EQ(d->Colour(), static_cast<D3DCOLOR>(s.veil) << 24);
                }
            EXPECT_EQ(veils, 1);
            // The second event's number strip and the fight's kind strip.
            const auto number = frame.Of("letteritem.bmp", 1, 38, 186, 36);
            const auto kind = frame.Of("letteritem.bmp", 1, 260, 186, 36);
            ASSERT_EQ(number.size(), s.slide < 0 ? 0u : 1u);
            ASSERT_EQ(kind.size(), number.size());
            if (s.slide < 0) continue;
            EXPECT_EQ(SpriteX(*number[0]), 10.0f + s.slide);
            EXPECT_EQ(SpriteY(*number[0]), 79.0f);
            EXPECT_EQ(SpriteX(*kind[0]), 441.0f - s.slide);
            EXPECT_EQ(SpriteY(*kind[0]), 370.0f);
            EXPECT_EQ(number[0]->Alpha(), s.alpha);
            EXPECT_EQ(kind[0]->Alpha(), s.alpha);
        }
    });
}

TEST(NextEvent, EscapeReturnsToTheTitle) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(0);
        NextEventScene scene;
        Frame(scene);
        Frame(scene);
        Keys({0x01});
        EXPECT_EQ(Frame(scene), 2);
    });
}

}  // namespace
