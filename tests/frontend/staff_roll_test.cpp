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
};

const EndCase kEndCases[] = {
    {"team 0 wins the default programme with roster 0: the ending", {90, 10, 20, 30}, 0, {0, 0, 1, 0}, 4, false,
     true, false, 14},
    {"any nonzero final bonus flag still allows it", {90, 10, 20, 30}, 0, {0, 0, 7, 0}, 1, false, true, false, 14},
    {"tied at the top: the higher-numbered team wins", {90, 10, 90, 30}, 0, {0, 0, 1, 0}, 1, false, false, false,
     2},
    {"one human, another programme: the caption instead", {90, 10, 20, 30}, 0, {0, 0, 1, 0}, 1, true, false, true,
     2},
    {"without roster 0 in team 0", {90, 10, 20, 30}, 5, {0, 0, 1, 0}, 1, false, false, true, 2},
    {"with shared characters", {90, 10, 20, 30}, 0, {0, 1, 1, 0}, 2, false, false, false, 2},
};

TEST(StaffRoll, LeadsToTheEndingOnlyForTeam0sDefaultWin) {
    DataFolder();
    for (const EndCase& c : kEndCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            platform::headless::SetRasterising(false);
            StartGame(1);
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
            HoldPad(0, 'X');  // fast-forward: eleven frames a frame
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(scene.FrameCount(), 72);
            HoldPad(0, 'A');  // held: counts only from frame 6820
            Frame(scene);
            EXPECT_EQ(scene.EndFade(), -1);
            HoldPad(0, 'X');
            while (scene.FrameCount() < StaffRollScene::kLastFrame) ASSERT_EQ(Frame(scene), 0);
            HoldPad(0, 'A');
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
