// The result scene: the ranking and the winner, which teams drop away and
// where the others gather, the music of the show and the closing, the
// press that ends the closing, and what the closing screen shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "chara/roster.h"
#include "foundation/numeric.h"
#include "foundation/stream_sound.h"
#include "frontend/result_scene.h"
#include "match/camera.h"
#include "match/effect_manager.h"
#include "platform/d3d/draw_record.h"
#include "platform/core/crt.h"
#include "platform/d3d/headless_frame.h"
#include "tests/frontend/select_fixture.h"

namespace {

using namespace selecttest;
using platform::headless::TexelRect;

struct RankCase {
    const char* name;
    int totals[4];
    int ranking[4];
    int winner;
    bool dropped[4];
    float gathered[4];  // x at the end of the gathering (dropped teams: not checked)
    int shown[4];       // counts on the last counting frame
};

const RankCase kRankCases[] = {
    {"two tied on top: the higher-numbered wins", {300, 500, 500, 200}, {1, 2, 0, 3}, 2,
     {true, false, false, true}, {0, 300, 340, 0}, {300, 358, 358, 200}},
    {"the last two drop away, the first two gather", {500, 480, 200, 100}, {0, 1, 2, 3}, 0,
     {false, false, true, true}, {300, 340, 0, 0}, {358, 358, 200, 100}},
    {"team 3 leads team 0: the last team ranks first and wins", {400, 100, 200, 500}, {3, 0, 2, 1}, 3,
     {false, true, true, false}, {300, 0, 0, 340}, {358, 100, 200, 358}},
    {"all equal: none drops, the last team wins", {100, 100, 100, 100}, {0, 1, 2, 3}, 3,
     {false, false, false, false}, {260, 300, 340, 380}, {71, 71, 71, 71}},
    {"a total of 0 counts 0", {0, 40, 0, 0}, {1, 0, 2, 3}, 1,
     {true, false, true, true}, {0, 320, 0, 0}, {0, 28, 0, 0}},
    // The last counting frame that drops a team shows 990 of a top of 1380.
    {"a total one short of the count's last drop falls, one at it stays", {1380, 990, 989, 0}, {0, 1, 2, 3}, 0,
     {false, false, true, true}, {300, 340, 0, 0}, {990, 990, 989, 0}},
};

TEST(Result, RanksTheTeamsDropsTheWeakAndGathersTheRest) {
    DataFolder();
    for (const RankCase& c : kRankCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            platform::headless::SetRasterising(false);
            StartGame(0);
            SetTeams({c.totals[0], c.totals[1], c.totals[2], c.totals[3]});
            ResultScene scene;
            Frame(scene);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(scene.Ranking(k), c.ranking[k]);
            EXPECT_EQ(scene.Winner(), c.winner);
            ASSERT_EQ(FramesUntil(scene, ResultScene::kShow), ResultScene::kIntroFrames);
            EXPECT_TRUE(SoundPlaying(scene.Music())) << "the result music from the end of the intro";
            while (scene.Frame() < 1159) ASSERT_EQ(Frame(scene), 0);
            const DrawnFrame counts = Drawn();
            for (int t = 0; t < 4; ++t) {
                EXPECT_EQ(scene.Dropped(t), c.dropped[t]) << t;
                EXPECT_EQ(scene.ShownCount(t), c.shown[t]) << t;
                // The count's last place, always drawn, in the team's row of digits.
                float last = -1e9f, digit = -1;
                for (const Draw* d : counts.Of("resultparts.bmp"))
                    if (d->Source().y == 205.0f + 27.0f * t && d->Source().w == 20 && SpriteX(*d) > last) {
                        last = SpriteX(*d);
                        digit = (d->Source().x - 773) / 23;
                    }
                EXPECT_EQ(digit, c.shown[t] % 10) << t;
            }
            while (scene.Frame() < 1565) ASSERT_EQ(Frame(scene), 0);
            for (int t = 0; t < 4; ++t)
                if (!c.dropped[t]) {
                    EXPECT_FLOAT_EQ(scene.X(t), c.gathered[t]) << t;
                    EXPECT_FLOAT_EQ(scene.Y(t), 220) << t;
                }
            Frame(scene);
            Frame(scene);
            EXPECT_LT(scene.Y(c.winner), 220) << "the winner flies up";
            while (scene.Frame() < 1701) ASSERT_EQ(Frame(scene), 0);
            EXPECT_FALSE(SoundPlaying(scene.Music()));
            EXPECT_EQ(FramesUntil(scene, ResultScene::kClosing), ResultScene::kShowFrames - 1701);
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        });
    }
}

// Once the intro has uncovered them, the four leaders stand at x 110, 250,
// 390 and 530, the first two facing right and the others left: in their
// teams' colours when characters are shared, else in the pictures' own.
TEST(Result, TheLeadersWearTheirTeamsColoursWhenCharactersAreShared) {
    DataFolder();
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "not shared");
        hmtest::RunInChild([shared] {
            platform::headless::SetRasterising(false);
            StartGame(0);
            SetProgramme(1, false, shared);
            SetTeams({100, 200, 300, 400});
            ResultScene scene;
            Frame(scene);
            while (scene.Frame() < 259) ASSERT_EQ(Frame(scene), 0);
            platform::headless::SetRasterising(true);
            ASSERT_EQ(Frame(scene), 0);
            const auto picture = platform::headless::LastPresentedFrame();
            const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
            const float xs[4] = {110, 250, 390, 530};
            for (int t = 0; t < 4; ++t) {
                SCOPED_TRACE(t);
                const platform::headless::Draw* leader = nullptr;
                for (const platform::headless::Draw& d : drawn.draws)
                    if (d.Textured() && d.Colour() == 0xFFFFFFFFu && d.Bottom() == 411.5f &&
                        (d.Left() + d.Right()) / 2 == xs[t] - 0.5f)
                        leader = &d;
                ASSERT_NE(leader, nullptr);
                // The first two face right, the last two left.
                const std::string& name = leader->textureName;
                ASSERT_GE(name.size(), 5u);
                EXPECT_EQ(name.substr(name.size() - 5), t < 2 ? "r.bmp" : "l.bmp") << name;
                // A few rows into the cell's team part, beside its middle.
                const int x = static_cast<int>(xs[t] - leader->Width() / 4), y = static_cast<int>(leader->Top()) + 4;
                EXPECT_EQ(picture.At(x, y), hm::tools::CharacterPaletteEntry(hm::tools::kTeamFirst, shared ? t : -1));
            }
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        });
    }
}

// Into the closing with the totals given; nothing rasterised on the way.
void ToClosing(ResultScene& scene) {
    platform::headless::SetRasterising(false);
    Frame(scene);
    FramesUntil(scene, ResultScene::kClosing, 3000);
    ASSERT_EQ(scene.subState, ResultScene::kClosing);
}

// The show's background climbs ever faster: still until frame 150, then 30
// a frame, slowing by one a frame over 170..179 to 20, then 60 from 1160, 90
// from 1450 and 120 from 1512.
TEST(Result, TheShowsBackgroundScrollsFasterAtEachStep) {
    const struct {
        int frame;
        int speed;
    } kSpeeds[] = {{149, 0},   {150, 30},  {169, 30},  {170, 29},   {175, 24},  {179, 20},   {180, 20},
                   {1159, 20}, {1160, 60}, {1449, 60}, {1450, 90},  {1511, 90}, {1512, 120}, {1600, 120}};
    DataFolder();
    hmtest::RunInChild([&kSpeeds] {
        platform::headless::SetRasterising(false);
        StartGame(0);
        SetTeams({300, 200, 100, 50});
        ResultScene scene;
        Frame(scene);
        ASSERT_EQ(FramesUntil(scene, ResultScene::kShow), ResultScene::kIntroFrames);
        // Where the looping background's lower copy stands, 480 above the scroll.
        auto scroll = [] {
            float top = -1e9f;
            const DrawnFrame frame = Drawn();
            for (const Draw* d : frame.Of("resultloopbg.bmp")) top = std::max(top, SpriteY(*d));
            return static_cast<int>(top) + 480;
        };
        for (const auto& s : kSpeeds) {
            SCOPED_TRACE(testing::Message() << "frame " << s.frame);
            while (scene.Frame() < s.frame - 1) ASSERT_EQ(Frame(scene), 0);
            const int before = scroll();
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(((scroll() - before) % 480 + 480) % 480, s.speed);
        }
    });
}

TEST(Result, TheClosingTakesOnePressFromFrame361AndFadesOutToTheStaffRoll) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(2);
        SetTeams({10, 20, 30, 40});
        ResultScene scene;
        ToClosing(scene);
        HoldPad(0, 'A');  // held since the show: no press
        for (int i = 0; i < 4; ++i) ASSERT_EQ(Frame(scene), 0);
        EXPECT_FALSE(SoundPlaying(scene.Fanfare())) << "not yet on frame 4";
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_TRUE(SoundPlaying(scene.Fanfare())) << "the fanfare from frame 5";
        PadCentred(0);
        while (scene.Frame() < 300) ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(PadTaps(scene, "1A"), 0);
        EXPECT_EQ(scene.Fade(), -1) << "too early";
        while (scene.Frame() < 360) ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(PadTaps(scene, "1A"), 0);
        EXPECT_EQ(scene.Fade(), -1) << "a press on frame 360 is still too early";
        ASSERT_EQ(PadTaps(scene, "1A"), 0);
        EXPECT_EQ(scene.Fade(), 2);
        // White over everything, 5 more a frame.
        const DrawnFrame frame = Drawn();
        ASSERT_FALSE(frame.draws.empty());
        const Draw& white = frame.draws.back();
        EXPECT_FALSE(white.Textured());
        EXPECT_EQ(white.Width(), 640);
        EXPECT_EQ(white.Colour(), 0x0AFFFFFFu);
        int frames = 0;
        int result = 0;
        while (result == 0 && frames < 100) {
            result = Frame(scene);
            ++frames;
        }
        EXPECT_EQ(result, 13);
        EXPECT_EQ(frames, 59);
    });
}

// Left waiting far longer than a 16-bit count of its frames holds, the
// closing still shows its picture, not the white it comes out of, and takes
// the press that fades it out.
TEST(Result, TheClosingWaitsForItsPressHoweverLongItIsLeft) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(1);
        SetTeams({10, 20, 30, 40});
        ResultScene scene;
        ToClosing(scene);
        for (int i = 0; i < 33000; ++i) ASSERT_EQ(Frame(scene), 0);
        EXPECT_GT(scene.Frame(), 360);
        const DrawnFrame frame = Drawn();
        for (const Draw* d : frame.Untextured())
            EXPECT_FALSE(d->Width() >= 640 && d->Height() >= 480) << "a white over the screen, alpha " << d->Alpha();
        // The winner's portrait (team 3's leader, roster 6) in full light.
        const auto portrait = frame.Of(std::string(RosterName(6)) + ".bmp", 0, 0, 640, 480);
        ASSERT_EQ(portrait.size(), 1u);
        EXPECT_EQ(portrait[0]->Colour(), 0xFFFFFFFFu);
        int totals = 0;
        for (const Draw* d : frame.Of("resultparts.bmp")) totals += d->Source().w == 43 && SpriteY(*d) == 447.0f;
        EXPECT_EQ(totals, 4) << "each team's points label, in its place";
        EXPECT_TRUE(SoundPlaying(scene.Fanfare()));
        ASSERT_EQ(PadTaps(scene, "0A"), 0);
        EXPECT_EQ(scene.Fade(), 2);
        int frames = 0, result = 0;
        while (result == 0 && frames < 100) {
            result = Frame(scene);
            ++frames;
        }
        EXPECT_EQ(result, 13);
        EXPECT_EQ(frames, 59);
    });
}

// Team 2 wins alone, and again tied with team 0, which ranks first: of two
// teams tied on top the higher-numbered is the winner the closing shows.
TEST(Result, TheClosingShowsTheWinnersPortraitEmblemAndEveryTotal) {
    DataFolder();
    for (const int first : {1234, 2000}) {
        SCOPED_TRACE(testing::Message() << "team 0 with " << first);
        hmtest::RunInChild([first] {
            StartGame(0);
            SetTeams({first, 7, 2000, 0});
            ResultScene scene;
            ToClosing(scene);
            platform::headless::SetRasterising(true);
            while (scene.Frame() < 400) ASSERT_EQ(Frame(scene), 0);
            auto f = platform::headless::LastPresentedFrame();
            // The portrait of team 2's leader (roster 5) fills the screen (its 408-line cell drawn over the whole).
            EXPECT_EQ(f.At(320, 20), hm::tools::CharacterColour(5));
            // Team 2's winner emblem centred on (507, 132).
            EXPECT_EQ(f.At(507 + 100, 132), hm::tools::CellColour(460 + 17));
            // Totals: 2000 of team 2 from x 335, four places; 7 of team 1 one
            // place.  Which digit, from the draws; that it shows, from the
            // picture: its plate at its top left, clear of its figure, and its
            // figure's ink within its 20 by 24 (the strip under the digits is
            // their plate's colour, so a place left empty shows the plate alone).
            const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
            EXPECT_EQ(drawn.Of("resultparts.bmp", 2 + 326 * 2, 671, 323, 324).size(), 1u) << "team 2's emblem";
            const auto digitAt = [&drawn](int team, int digit, float x) {
                const hm::tools::CellRect cell{773 + 23 * digit, 205 + 27 * team, 20, 24};
                const auto draws = drawn.Of("resultparts.bmp", static_cast<float>(cell.x), static_cast<float>(cell.y), 20, 24);
                return std::any_of(draws.begin(), draws.end(), [x](const auto* d) { return d->Left() + 0.5f == x; });
            };
            const auto plate = [](int team, int digit) {
                return hm::tools::CellFillAt("resultparts.bmp", {773 + 23 * digit, 205 + 27 * team, 20, 24});
            };
            const auto inked = [&f](std::uint32_t plateColour, int x) {
                for (int y = 447; y < 447 + 24; ++y)
                    for (int i = x; i < x + 20; ++i)
                        if (f.At(i, y) != plateColour) return true;
                return false;
            };
            EXPECT_EQ(f.At(335 + 2, 449), plate(2, 2));
            EXPECT_TRUE(inked(plate(2, 2), 335));
            EXPECT_TRUE(digitAt(2, 2, 335));
            EXPECT_EQ(f.At(335 + 23 + 2, 449), plate(2, 0));
            EXPECT_TRUE(inked(plate(2, 0), 335 + 23));
            EXPECT_TRUE(digitAt(2, 0, 335 + 23));
            EXPECT_TRUE(digitAt(2, 0, 335 + 69));
            EXPECT_EQ(f.At(175 + 69 + 2, 449), plate(1, 7));
            EXPECT_TRUE(inked(plate(1, 7), 175 + 69));
            EXPECT_TRUE(digitAt(1, 7, 175 + 69));
            EXPECT_FALSE(digitAt(1, 0, 175 + 46)) << "no leading zero";
            EXPECT_FALSE(inked(plate(1, 0), 175 + 46)) << "no leading zero";
            EXPECT_EQ(f.At(480 + 107 + 41, 452), hm::tools::CellColour(460 + 19 + 3)) << "team 3's label, right of its words";
        });
    }
}

// A false start's loss can leave a team's total below 0: the closing shows
// it as 0, and every other total as its figure, in four places without
// leading zeros.
TEST(Result, TheClosingShowsATotalBelowZeroAsZero) {
    const struct {
        int totals[4];
        const char* shown[4];  // each team's four places, blank where nothing is drawn
    } cases[] = {
        {{1234, -1, 7, -300}, {"1234", "   0", "   7", "   0"}},
        {{-40, 1, 0, 9999}, {"   0", "   1", "   0", "9999"}},
    };
    DataFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.totals[0] << ", " << c.totals[1] << ", " << c.totals[2] << ", "
                                        << c.totals[3]);
        hmtest::RunInChild([&c] {
            StartGame(0);
            SetTeams({c.totals[0], c.totals[1], c.totals[2], c.totals[3]});
            ResultScene scene;
            ToClosing(scene);
            while (scene.Frame() < 400) ASSERT_EQ(Frame(scene), 0);
            const DrawnFrame drawn = Drawn();
            for (int t = 0; t < 4; ++t) {
                std::string places = "    ";
                for (const Draw* d : drawn.Of("resultparts.bmp")) {
                    const TexelRect src = d->Source();
                    if (src.y != 205.0f + 27.0f * t || src.w != 20 || src.h != 24) continue;
                    const int place = static_cast<int>(SpriteX(*d) - (160.0f * t + 15)) / 23;
                    const int digit = static_cast<int>(src.x - 773) / 23;
                    ASSERT_EQ(SpriteY(*d), 447.0f);
                    ASSERT_TRUE(place >= 0 && place < 4 && digit >= 0 && digit <= 9 && src.x == 773.0f + 23.0f * digit)
                        << "source x " << src.x << " at " << d->Left();
                    places[place] = static_cast<char>('0' + digit);
                }
                EXPECT_EQ(places, c.shown[t]) << "team " << t;
            }
        });
    }
}

// The closing's two emblems zoom in from three times their size over ten
// frames, fading in, from frames 180 and 210, then stand still and opaque,
// centred on (507, 132) and (97, 340).
TEST(Result, TheClosingsEmblemsZoomInAtTheirFrames) {
    struct Step {
        int frame;
        float winnerScale;  // 0: not drawn
        int winnerAlpha;
        float secondScale;
        int secondAlpha;
    };
    const Step kSteps[] = {
        {179, 0, 0, 0, 0},     {180, 3, 0, 0, 0},     {181, 2.8f, 25, 0, 0}, {189, 1.2f, 225, 0, 0},
        {190, 1, 255, 0, 0},   {209, 1, 255, 0, 0},   {210, 1, 255, 3, 0},   {211, 1, 255, 2.8f, 25},
        {219, 1, 255, 1.2f, 225}, {220, 1, 255, 1, 255},
    };
    DataFolder();
    hmtest::RunInChild([&kSteps] {
        StartGame(0);
        SetTeams({10, 40, 20, 30});  // team 1 wins
        ResultScene scene;
        ToClosing(scene);
        auto expectEmblem = [](const DrawnFrame& frame, TexelRect source, float scale, int alpha, float x, float y) {
            const auto found = frame.Of("resultparts.bmp", source.x, source.y, source.w, source.h);
            ASSERT_EQ(found.size(), scale == 0 ? 0u : 1u);
            if (scale == 0) return;
            EXPECT_NEAR(found[0]->Width(), source.w * scale, 0.01f);
            EXPECT_NEAR(found[0]->Height(), source.h * scale, 0.01f);
            EXPECT_NEAR(found[0]->Left() + found[0]->Width() / 2, x, 0.51f);
            EXPECT_NEAR(found[0]->Top() + found[0]->Height() / 2, y, 0.51f);
            EXPECT_EQ(found[0]->Alpha(), alpha);
        };
        for (const Step& s : kSteps) {
            SCOPED_TRACE(testing::Message() << "closing frame " << s.frame);
            while (scene.Frame() < s.frame) ASSERT_EQ(Frame(scene), 0);
            const DrawnFrame frame = Drawn();
            expectEmblem(frame, TexelRect{2 + 326, 671, 323, 324}, s.winnerScale, s.winnerAlpha, 507, 132);
            expectEmblem(frame, TexelRect{815, 2, 193, 200}, s.secondScale, s.secondAlpha, 97, 340);
        }
    });
}

// The intro's two captions rising and fading at the frames they are given,
// the leaders' jump speeds drawn by their ranks, the flame sliding up into the
// closing and the fanfare fading with the closing's fade.
TEST(Result, CaptionsJumpFlameAndFanfareByTheirFrames) {
    DataFolder();
    hmtest::RunInChild([] {
        platform::headless::SetRasterising(false);
        StartGame(2);
        GetGameInfo()->option.bgmVolume = 7;
        SetTeams({300, 500, 100, 200});  // ranking 1, 0, 3, 2
        ResultScene scene;
        Frame(scene);
        struct Caption {
            int c;
            float y0, y1;  // the captions' tops, -1 when not drawn
            int alpha0, alpha1;
        };
        const Caption captions[] = {{29, -1, -1, 0, 0},   {40, 215, -1, 90, 0},    {140, 165, -1, 75, 0},
                                    {151, -1, -1, 0, 0},  {170, -1, 156, 0, 90},   {300, -1, 146, 0, 165}};
        for (const Caption& k : captions) {
            SCOPED_TRACE(k.c);
            while (scene.Frame() < k.c) ASSERT_EQ(Frame(scene), 0);
            const DrawnFrame drawn = Drawn();
            const auto first = drawn.Of("resultparts.bmp", 772, 313, 332, 42);
            const auto second = drawn.Of("resultparts.bmp", 772, 357, 332, 42);
            ASSERT_EQ(first.size(), k.y0 < 0 ? 0u : 1u);
            ASSERT_EQ(second.size(), k.y1 < 0 ? 0u : 1u);
            if (k.y0 >= 0) {
                EXPECT_EQ(SpriteX(*first[0]), 154);
                EXPECT_EQ(SpriteY(*first[0]), k.y0);
                EXPECT_EQ(first[0]->Alpha(), k.alpha0);
            }
            if (k.y1 >= 0) {
                EXPECT_EQ(SpriteY(*second[0]), k.y1);
                EXPECT_EQ(second[0]->Alpha(), k.alpha1);
            }
        }
        ASSERT_EQ(FramesUntil(scene, ResultScene::kShow), ResultScene::kIntroFrames - 300);

        // The jump at frame 98: team k's speed from the row of its rank.
        while (scene.Frame() < 97) ASSERT_EQ(Frame(scene), 0);
        float before[4];
        for (int t = 0; t < 4; ++t) before[t] = scene.Y(t);
        hm::srand(41);
        static const int kRows[4][5] = {
            {35, 30, 20, 15, 0}, {20, 35, 25, 15, 5}, {5, 20, 40, 25, 10}, {0, 10, 30, 40, 20}};
        static const float kSpeeds[5] = {-30.0f, -26.5f, -23.0f, -19.5f, -16.0f};
        float expected[4];
        for (int k = 0; k < 4; ++k) {
            int j = 0;
            while (hm::rand() % 100 >= kRows[scene.Ranking(k)][j]) j = (j + 1) % 5;
            expected[k] = kSpeeds[j];
        }
        hm::srand(41);
        ASSERT_EQ(Frame(scene), 0);
        for (int t = 0; t < 4; ++t) EXPECT_FLOAT_EQ(scene.Y(t) - before[t], expected[t]) << t;

        FramesUntil(scene, ResultScene::kClosing, 3000);
        ASSERT_EQ(scene.subState, ResultScene::kClosing);
        struct Flame {
            int c;
            float y;
        };
        for (const Flame& k : {Flame{340, 437 + 44}, Flame{350, 437 + 34}, Flame{400, 437}}) {
            while (scene.Frame() < k.c) ASSERT_EQ(Frame(scene), 0);
            const DrawnFrame drawn = Drawn();
            const auto flame = drawn.Of("rexultflame.bmp", 0, 0, 640, 43);
            ASSERT_EQ(flame.size(), 1u) << k.c;
            EXPECT_EQ(SpriteY(*flame[0]), k.y) << k.c;
        }
        ASSERT_EQ(PadTaps(scene, "0A"), 0);
        const int v = 7 * 300 - 3000;
        while (scene.Fade() < 10) ASSERT_EQ(Frame(scene), 0);
        LONG volume = 0;
        scene.Fanfare()->buffer->GetVolume(&volume);
        // Set in the frame before the fade reached 10.
        EXPECT_EQ(volume, hm::Trunc(v - (v + 3000) * 9 * 0.02));
    });
}

TEST(Result, EscapeReturnsToTheTitleInEveryPhase) {
    DataFolder();
    for (int phase : {ResultScene::kIntro, ResultScene::kShow, ResultScene::kClosing}) {
        SCOPED_TRACE(phase);
        hmtest::RunInChild([phase] {
            platform::headless::SetRasterising(false);
            StartGame(0);
            SetTeams({1, 2, 3, 4});
            ResultScene scene;
            Frame(scene);
            FramesUntil(scene, phase, 3000);
            Frame(scene);
            Keys({0x01});
            EXPECT_EQ(Frame(scene), 2);
        });
    }
}


// What one frame of the show drew from "resultparts.bmp", in order: 'n' a
// count's digit or label, 'a' an aura, 's' a spark, 'f' a falling streak;
// 'w' the white over the screen.
std::string ShowDrawOrder(const DrawnFrame& frame) {
    std::string order;
    for (const Draw& d : frame.draws) {
        if (!d.Textured()) {
            if (d.Width() >= 640 && d.Height() >= 480) order += 'w';
            continue;
        }
        if (d.textureName != "resultparts.bmp") continue;
        const auto src = d.Source();
        char kind = '?';
        if (src.y == 205 || (src.x >= 773 && src.y >= 205 && src.h == 24)) kind = 'n';
        if (src.w == 188 && src.h == 252) kind = 'a';
        if (src.w == 103 && src.h == 156) kind = 's';
        if (src.h >= 187 && src.h != 252 && src.w != 103) kind = 'f';
        if (order.empty() || order.back() != kind) order += kind;
    }
    return order;
}

TEST(Result, TheShowsEffectsDrawOverTheCountsAndGoWithTheScene) {
    DataFolder();
    hmtest::RunInChild([] {
        platform::headless::SetRasterising(false);
        StartGame(0);
        SetTeams({300, 500, 200, 100});
        {
            ResultScene scene;
            Frame(scene);
            FramesUntil(scene, ResultScene::kShow);
            bool streaks = false, sparks = false;
            while (scene.Frame() < 600) {
                ASSERT_EQ(Frame(scene), 0);
                const DrawnFrame drawn = Drawn();
                const std::string order = ShowDrawOrder(drawn);
                streaks = streaks || order.find('f') != std::string::npos;
                sparks = sparks || order.find('s') != std::string::npos;
                if (scene.Frame() < 181) continue;
                SCOPED_TRACE(scene.Frame());
                // Counts first, then the effects, all of them added on.
                ASSERT_EQ(order[0], 'n') << order;
                ASSERT_EQ(order.find('n', 1), std::string::npos) << order;
                ASSERT_EQ(order.find_first_not_of("asf", 1), std::string::npos) << order;
                int auras = 0;
                for (const Draw& d : drawn.draws)
                    if (d.textureName == "resultparts.bmp" && d.Source().w == 188) {
                        ++auras;
                        EXPECT_EQ(d.Colour(), 0xFF202020u);
                        EXPECT_TRUE(d.blend && d.destBlend == D3DBLEND_ONE);
                    }
                ASSERT_EQ(auras, 16) << "four a team, drawn once";
                // Each team's count with its label in the team's own colour
                // (its own row of the picture), on the count's line.
                for (int t = 0; t < 4; ++t) {
                    const float row = 205 + 27.0f * t;
                    const auto label = drawn.Of("resultparts.bmp", 1003, row, 43, 24);
                    ASSERT_EQ(label.size(), 1u) << "team " << t;
                    const Draw& l = *label[0];
                    bool besideItsCount = false;
                    for (const Draw* d : drawn.Of("resultparts.bmp"))
                        besideItsCount = besideItsCount || (d->Source().y == row && d->Source().w == 20 &&
                                                            d->Top() == l.Top() && d->Left() < l.Left());
                    EXPECT_TRUE(besideItsCount) << "team " << t;
                }
            }
            EXPECT_TRUE(streaks);
            EXPECT_TRUE(sparks);
            while (scene.Frame() < 1500) ASSERT_EQ(Frame(scene), 0);
            const std::string order = ShowDrawOrder(Drawn());
            EXPECT_EQ(order.back(), 'w') << order;
            EXPECT_EQ(order.find('w'), order.size() - 1) << "the white over every effect: " << order;
            EXPECT_GT(GetEffectManager()->Count(), 0);
        }
        // The scene has gone with its sheet: its effects went with it, so
        // the next frames of the effect manager touch no freed sheet.
        EXPECT_EQ(GetEffectManager()->Count(), 0);
        GetEffectManager()->UpdateAll();
        GetEffectManager()->DrawAll(Camera{});
    });
}

}  // namespace
