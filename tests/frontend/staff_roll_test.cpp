// The staff roll: who is the best member, whether the ending or the extra
// caption follows, the music, the press that ends the roll and where it
// leads.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/stream_sound.h"
#include "frontend/staff_roll_scene.h"
#include "platform/core/faults.h"
#include "platform/d3d/draw_record.h"
#include "tests/frontend/select_fixture.h"

namespace {

using namespace selecttest;

struct EndCase {
    const char* name;
    int totals[4];
    int firstRoster;  // roster index of team 0's member 3
    std::uint8_t rules[4];
    int humans;
    bool otherProgramme;
    bool ending;
    bool caption;
    int result;
    int pad;  // whose pad speeds and ends the roll: any player's
};

const EndCase kEndCases[] = {
    {"team 0 wins the default programme with roster 0: the ending", {90, 10, 20, 30}, 0, {0, 0, 1, 0}, 4, false,
     true, false, 14, 0},
    {"any nonzero final bonus flag still allows it", {90, 10, 20, 30}, 0, {0, 0, 7, 0}, 1, false, true, false, 14,
     1},
    {"tied at the top: the higher-numbered team wins", {90, 10, 90, 30}, 0, {0, 0, 1, 0}, 1, false, false, false,
     2, 2},
    {"one human, another programme: the caption instead", {90, 10, 20, 30}, 0, {0, 0, 1, 0}, 1, true, false, true,
     2, 3},
    {"one human beaten by a computer's team: no caption", {10, 90, 20, 30}, 0, {0, 0, 1, 0}, 1, true, false, false,
     2, 1},
    {"team 3 ahead of team 0 by one point: neither", {90, 10, 20, 91}, 0, {0, 0, 1, 0}, 1, false, false, false, 2,
     2},
    {"without roster 0 in team 0", {90, 10, 20, 30}, 5, {0, 0, 1, 0}, 1, false, false, true, 2, 0},
    {"with shared characters", {90, 10, 20, 30}, 0, {0, 1, 1, 0}, 2, false, false, false, 2, 3},
};

TEST(StaffRoll, LeadsToTheEndingOnlyForTeam0sDefaultWin) {
    DataFolder();
    for (const EndCase& c : kEndCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            platform::headless::SetRasterising(false);
            StartGame(4);
            GameInfo* info = GetGameInfo();
            for (int t = 0; t < 4; ++t) {
                info->progress.teamPoints[t] = static_cast<std::int16_t>(c.totals[t]);
                info->ruleFlags[t] = c.rules[t];
            }
            info->humanPlayers = static_cast<std::int16_t>(c.humans);
            info->eventScene[0] = 6;
            info->eventMatches[0] = 3;
            info->eventScene[1] = 9;
            info->eventMatches[1] = c.otherProgramme ? 4 : 5;
            GetPlayerManager()->Reset();
            for (int t = 0; t < 4; ++t)
                for (int m = 0; m < 5; ++m) {
                    TeamRecord& team = GetPlayerManager()->teams[t];
                    team.members[m].rosterIndex = static_cast<std::int16_t>(1 + 5 * t + m);
                    team.memberPoints[m] = 10;
                }
            GetPlayerManager()->teams[0].members[3].rosterIndex = static_cast<std::int16_t>(c.firstRoster);
            GetPlayerManager()->teams[1].memberPoints[2] = 12000;
            StaffRollScene scene;
            Frame(scene);
            EXPECT_EQ(scene.EndingFlag(), c.ending);
            EXPECT_EQ(scene.CaptionFlag(), c.caption);
            EXPECT_EQ(scene.BestTeam(), 1);
            EXPECT_EQ(scene.BestMember(), 2);
            while (scene.FrameCount() < 61) ASSERT_EQ(Frame(scene), 0);
            EXPECT_TRUE(SoundPlaying(scene.Music()));
            HoldPad(c.pad, 'X');  // fast-forward: eleven frames a frame
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(scene.FrameCount(), 72);
            HoldPad(c.pad, 'A');  // held: counts only from frame 6820
            Frame(scene);
            EXPECT_EQ(scene.EndFade(), -1);
            HoldPad(c.pad, 'X');
            while (scene.FrameCount() < StaffRollScene::kLastFrame) ASSERT_EQ(Frame(scene), 0);
            HoldPad(c.pad, 'A');
            int frames = 0;
            int result = 0;
            while (result == 0 && frames < 200) {
                result = Frame(scene);
                ++frames;
            }
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(frames, 91);
            EXPECT_FALSE(SoundPlaying(scene.Music()));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        });
    }
}

// Frames of the roll one at a time until `target`, or fast-forwarded (D
// held: eleven a frame) to close before it first.
void RollTo(StaffRollScene& scene, int target, bool fast) {
    if (fast) {
        HoldPad(0, 'X');
        while (scene.FrameCount() < target - 12) ASSERT_EQ(Frame(scene), 0);
        PadCentred(0);
    }
    while (scene.FrameCount() < target) ASSERT_EQ(Frame(scene), 0);
}

// The roll as drawn at the frames of its teams: each team's tint over the
// background; the five columns of team 0 cut from their portraits by the
// crop table, the even members rising from below and the odd ones coming
// down; the two strips re-based at frame 1020 to sink against the
// background; the four bars between the columns; and the best member found
// with ties going to the later team and member.
TEST(StaffRoll, TheTeamsColumnsTintsAndBarsAsDrawn) {
    static constexpr int kCrop[30] = {166, 229, 146, 144, 195, 166, 136, 175, 169, 178, 187, 159, 157, 156, 170,
                                      184, 191, 141, 123, 148, 188, 205, 166, 209, 173, 219, 190, 178, 189, 162};
    DataFolder();
    hmtest::RunInChild([] {
        platform::headless::SetRasterising(false);
        StartGame(1);
        GetPlayerManager()->Reset();
        const int rosters[4][5] = {{3, 18, 25, 1, 6}, {0, 2, 4, 5, 7}, {8, 9, 10, 11, 12}, {13, 14, 15, 16, 17}};
        for (int t = 0; t < 4; ++t)
            for (int m = 0; m < 5; ++m) {
                TeamRecord& team = GetPlayerManager()->teams[t];
                team.members[m].rosterIndex = static_cast<std::int16_t>(rosters[t][m]);
                team.memberPoints[m] = 10;
            }
        GetPlayerManager()->teams[1].memberPoints[2] = 50;
        GetPlayerManager()->teams[2].memberPoints[3] = 50;
        StaffRollScene scene;
        Frame(scene);
        EXPECT_EQ(scene.BestTeam(), 2);
        EXPECT_EQ(scene.BestMember(), 3);

        RollTo(scene, 1030, false);
        DrawnFrame frame = Drawn();
        for (int m = 0; m < 5; ++m) {
            SCOPED_TRACE(m);
            int found = 0;
            for (const Draw& d : frame.draws)
                if (d.Textured() && d.textureName != "srloopbg.bmp" && std::abs(d.Source().w - 128) < 0.01f &&
                    std::abs(d.Source().h - 480) < 0.01f && d.Left() == 128.0f * m - 0.5f) {
                    ++found;
                    EXPECT_NEAR(d.Source().x, kCrop[rosters[0][m]], 0.01f);
                    // Ten frames in: 160 up from below, or 160 down from above.
                    EXPECT_EQ(d.Top(), (m % 2 == 0 ? 480.0f - 160 : 160.0f - 480) - 0.5f);
                }
            EXPECT_EQ(found, 1);
        }
        // The strips: the downward count re-based to the upward one less one
        // at 1020 (21019), then counting down: w = -(21009 mod 480).
        const float w = -static_cast<float>(21009 % 480);
        int strips = 0;
        for (const Draw* d : frame.Of("srloopbg.bmp"))
            if (d->Source().x == 128 || d->Source().x == 384) {
                ++strips;
                EXPECT_TRUE(d->Top() == w - 0.5f || d->Top() == w + 480 - 0.5f) << d->Top();
            }
        EXPECT_EQ(strips, 4);
        int bars = 0;
        for (const Draw* d : frame.Untextured())
            if (d->Width() == 2 && d->Height() == 480 && d->Colour() == 0xFF000000u) {
                ++bars;
                const float x = d->Left();
                EXPECT_TRUE(x == 127 || x == 255 || x == 383 || x == 511) << x;
            }
        EXPECT_EQ(bars, 4);

        const struct {
            int frame;
            std::uint32_t tint;
        } tints[] = {{1500, 0xFF00FFFF}, {2500, 0xFFFFFF00}, {3500, 0xFF2626FF}, {4500, 0xFFFF20FF}, {5000, 0xFF2626FF}};
        for (const auto& t : tints) {
            SCOPED_TRACE(t.frame);
            RollTo(scene, t.frame, true);
            frame = Drawn();
            int tinted = 0;
            for (const Draw* d : frame.Untextured())
                if (d->Width() == 640 && d->Height() == 480 && d->Colour() == t.tint) ++tinted;
            EXPECT_EQ(tinted, 2);  // over both halves of the climbing background
        }
    });
}

// The roll with team t holding the given roster indexes, every member at
// 10 points but the best one's 50.
void LoadRoll(StaffRollScene& scene, const int (&rosters)[4][5], int bestTeam) {
    platform::headless::SetRasterising(false);
    StartGame(1);
    GetPlayerManager()->Reset();
    for (int t = 0; t < 4; ++t)
        for (int m = 0; m < 5; ++m) {
            TeamRecord& team = GetPlayerManager()->teams[t];
            team.members[m].rosterIndex = static_cast<std::int16_t>(rosters[t][m]);
            team.memberPoints[m] = t == bestTeam && m == 1 ? 50 : 10;
        }
    Frame(scene);
    ASSERT_EQ(scene.BestTeam(), bestTeam);
}

// Every character's portrait is cut at its own column: each team's five
// columns a little after the team comes on, rosters 0..19 on one roll and
// 10..29 on another.
TEST(StaffRoll, EachPortraitIsCutAtItsOwnColumn) {
    static constexpr int kCrop[30] = {166, 229, 146, 144, 195, 166, 136, 175, 169, 178, 187, 159, 157, 156, 170,
                                      184, 191, 141, 123, 148, 188, 205, 166, 209, 173, 219, 190, 178, 189, 162};
    DataFolder();
    for (int first : {0, 10}) {
        SCOPED_TRACE(testing::Message() << "rosters from " << first);
        hmtest::RunInChild([first] {
            int rosters[4][5];
            for (int t = 0; t < 4; ++t)
                for (int m = 0; m < 5; ++m) rosters[t][m] = first + 5 * t + m;
            StaffRollScene scene;
            LoadRoll(scene, rosters, 0);
            for (int t = 0; t < 4; ++t) {
                RollTo(scene, 1060 + 960 * t, true);
                const DrawnFrame frame = Drawn();
                for (int m = 0; m < 5; ++m) {
                    SCOPED_TRACE(testing::Message() << "roster " << rosters[t][m]);
                    int found = 0;
                    for (const Draw& d : frame.draws)
                        if (d.Textured() && d.textureName != "srloopbg.bmp" && std::abs(d.Source().w - 128) < 0.01f &&
                            std::abs(d.Source().h - 480) < 0.01f && SpriteX(d) == 128.0f * m && SpriteY(d) == 0) {
                            ++found;
                            EXPECT_NEAR(d.Source().x, kCrop[rosters[t][m]], 0.01f);
                        }
                    EXPECT_EQ(found, 1);
                }
            }
        });
    }
}

// The tint over the background on both sides of each edge of its table.
struct TintCase {
    int frame;
    std::uint32_t tint;
};

TEST(StaffRoll, TheBackgroundsTintChangesAtEachEdgeOfItsTable) {
    // Team 1's member 1 is the best.
    const TintCase kTints[] = {
        {841, 0xFFFCFFFF},  {1019, 0xFF00FFFF}, {1020, 0xFF00FFFF}, {1919, 0xFF00FFFF}, {1921, 0xFF04FFFA},
        {2039, 0xFFFFFF00}, {2040, 0xFFFFFF00}, {2940, 0xFFFFFF00}, {2941, 0xFFFBFB04}, {2999, 0xFF2828FB},
        {3000, 0xFF2626FF}, {3900, 0xFF2626FF}, {3901, 0xFF2925FF}, {3959, 0xFFFC20FF}, {3960, 0xFFFF20FF},
        {4760, 0xFFFF20FF}, {4761, 0xFFFF23FA}, {4920, 0xFFFFFF00},
    };
    // Towards the other best teams' colours.
    const TintCase kTowards[4] = {{4761, 0xFFFA23FF}, {4761, 0xFFFF23FA}, {4761, 0xFFFB20FF}, {4761, 0xFFFF20FF}};
    const int rosters[4][5] = {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11, 12, 13, 14}, {15, 16, 17, 18, 19}};
    auto tinted = [](const DrawnFrame& frame, std::uint32_t tint) {
        int n = 0;
        for (const Draw* d : frame.Untextured())
            if (d->Width() == 640 && d->Height() == 480 && d->Colour() == tint) ++n;
        return n;
    };
    DataFolder();
    hmtest::RunInChild([&] {
        StaffRollScene scene;
        LoadRoll(scene, rosters, 1);
        for (const TintCase& t : kTints) {
            SCOPED_TRACE(t.frame);
            RollTo(scene, t.frame, scene.FrameCount() + 12 < t.frame);
            EXPECT_EQ(tinted(Drawn(), t.tint), 2) << "over both halves of the climbing background";
        }
    });
    for (int best : {0, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "best team " << best);
        hmtest::RunInChild([&, best] {
            StaffRollScene scene;
            LoadRoll(scene, rosters, best);
            RollTo(scene, kTowards[best].frame, true);
            EXPECT_EQ(tinted(Drawn(), kTowards[best].tint), 2);
        });
    }
}

// The seven credit strips slide down into the lower band over 60 frames
// from their first frame and are cut away from below over 60 frames after
// their last.
TEST(StaffRoll, EachCreditStripSlidesInAndOutInItsOwnWindow) {
    const int kWindows[7][2] = {{1080, 1950}, {2040, 2910}, {3000, 3870}, {3960, 4350},
                                {4440, 4830}, {4920, 5310}, {5400, 5790}};
    const int rosters[4][5] = {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11, 12, 13, 14}, {15, 16, 17, 18, 19}};
    DataFolder();
    hmtest::RunInChild([&] {
        StaffRollScene scene;
        LoadRoll(scene, rosters, 0);
        // The visible height of strip i in the band, 0 when it is not drawn.
        auto shown = [](int strip) {
            float height = 0;
            int draws = 0;
            const DrawnFrame frame = Drawn();
            for (const Draw* d : frame.Of("srparts.bmp")) {
                const auto src = d->Source();
                if (src.x != 1 || src.w != 638 || SpriteY(*d) != 365) continue;
                const float top = 91.0f + 90 * strip;
                if (src.y < top || src.y >= top + 88) continue;
                EXPECT_EQ(SpriteX(*d), 1);
                height = src.h;
                ++draws;
            }
            EXPECT_LE(draws, 1);
            return height;
        };
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(testing::Message() << "strip " << i);
            const int from = kWindows[i][0], to = kWindows[i][1];
            const struct {
                int frame;
                float low, high;  // the visible height lies within
            } checks[] = {{from, 0, 0}, {from + 1, 1.4f, 1.5f}, {from + 30, 43.9f, 44.1f}, {to, 88, 88},
                          {to + 30, 43.9f, 44.1f}, {to + 59, 1.4f, 1.5f}, {to + 60, 0, 0}};
            for (const auto& c : checks) {
                RollTo(scene, c.frame, scene.FrameCount() + 12 < c.frame);
                const float h = shown(i);
                EXPECT_GE(h, c.low) << "frame " << c.frame;
                EXPECT_LE(h, c.high) << "frame " << c.frame;
            }
        }
    });
}

// The two dark bands and the closing white by frame, on both sides of each
// edge: the bands darken by 2.67 a frame from 900 to 160, lighten again from
// 5820 and are gone from 6820; the white comes up by 2 a frame from 5880.
TEST(StaffRoll, TheBandsAndTheClosingWhiteByFrame) {
    struct Step {
        int frame;
        int band;   // alpha of both bands, -1 when they are not drawn
        int white;  // alpha of the closing white, -1 when it is not drawn
    };
    const Step kSteps[] = {{899, -1, -1},  {900, 0, -1},   {901, 2, -1},    {959, 157, -1},  {960, 160, -1},
                           {5819, 160, -1}, {5820, 160, -1}, {5821, 157, -1}, {5879, 2, -1},  {5880, 0, 0},
                           {5881, 0, 2},    {6007, 0, 254},  {6008, 0, 255},  {6819, 0, 255}, {6820, -1, 255}};
    const int rosters[4][5] = {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11, 12, 13, 14}, {15, 16, 17, 18, 19}};
    DataFolder();
    hmtest::RunInChild([&] {
        StaffRollScene scene;
        LoadRoll(scene, rosters, 0);
        for (const Step& s : kSteps) {
            SCOPED_TRACE(testing::Message() << "frame " << s.frame);
            RollTo(scene, s.frame, scene.FrameCount() + 12 < s.frame);
            const DrawnFrame frame = Drawn();
            int bands = 0;
            const auto plain = frame.Untextured();
            for (const Draw* d : plain) {
                const bool upper = d->Top() == 14 && d->Height() == 26, lower = d->Top() == 365 && d->Height() == 88;
                if (d->Width() == 640 && (upper || lower) && (d->Colour() & 0xFFFFFFu) == 0) {
                    ++bands;
                    EXPECT_EQ(static_cast<int>(d->Alpha()), s.band);
                }
            }
            EXPECT_EQ(bands, s.band < 0 ? 0 : 2);
            // The closing white is the last plain rectangle of the frame.
            ASSERT_FALSE(plain.empty());
            const Draw& last = *plain.back();
            const bool white = last.Width() == 640 && last.Height() == 480 && (last.Colour() & 0xFFFFFFu) == 0xFFFFFFu;
            EXPECT_EQ(white, s.white >= 0);
            if (white && s.white >= 0) {
                EXPECT_EQ(static_cast<int>(last.Alpha()), s.white);
            }
        }
    });
}

// Fast-forward acts only after frame 60, so the music always starts, even
// with D held from the first frame.
TEST(StaffRoll, DHeldFromTheStartStillLetsTheMusicStartAtFrame60) {
    const int rosters[4][5] = {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11, 12, 13, 14}, {15, 16, 17, 18, 19}};
    DataFolder();
    hmtest::RunInChild([&] {
        StaffRollScene scene;
        LoadRoll(scene, rosters, 0);
        HoldPad(0, 'X');
        while (scene.FrameCount() < 60) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.FrameCount(), 60);
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.FrameCount(), 61);
        EXPECT_TRUE(SoundPlaying(scene.Music()));
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.FrameCount(), 72);
    });
}

// At frame 60 the music is asked for until it starts, again every 10 ms.
TEST(StaffRoll, TheMusicIsAskedForAgainEveryTenMilliseconds) {
    DataFolder();
    hmtest::RunInChild([] {
        platform::headless::SetRasterising(false);
        StartGame(0);
        StaffRollScene scene;
        Frame(scene);
        while (scene.FrameCount() < 60) ASSERT_EQ(Frame(scene), 0);
        ToDueFrame();
        platform::faults::Arm("IDirectSoundBuffer::Play", DSERR_GENERIC, 3);
        const DWORD before = timeGetTime();
        ASSERT_EQ(scene.Run(), 0);
        const DWORD waited = timeGetTime() - before;
        platform::faults::ClearAll();
        EXPECT_TRUE(SoundPlaying(scene.Music()));
        EXPECT_GE(waited, 30u);
        EXPECT_LT(waited, 60u);
    });
}

TEST(StaffRoll, EscapeReturnsToTheTitle) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(0);
        StaffRollScene scene;
        Frame(scene);
        Frame(scene);
        Keys({0x01});
        EXPECT_EQ(Frame(scene), 2);
    });
}

}  // namespace
