// Character select: the person's pick and the computer's picks over whole
// events, the timing of the computer's choice and of the end, the time
// limit (also across the clock's wrap and while paused), the score rates of
// the final-match bonus, the cards, masks and panels drawn, Escape and the
// pause menu, odd team records, and the way from team select through the
// announcement into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chara/chara_open.h"
#include "chara/roster.h"
#include "foundation/pack_file.h"
#include "foundation/scene_manager.h"
#include "foundation/stream_sound.h"
#include "frontend/chara_select_scene.h"
#include "frontend/next_event_scene.h"
#include "frontend/team_select_scene.h"
#include "match/field_object.h"
#include "match/pause_menu.h"
#include "platform/core/clock.h"
#include "tests/frontend/select_fixture.h"

namespace {

using namespace selecttest;

// Scores that the computer's rule gives the members of team p: for a race
// 2 x rating 4 + rating 5 - damage / 5, for a fight (255 - maximum) / 5 +
// 2 x (ratings 0, 1, 3, 6) + ratings 2, 4, 5, 7 - damage / 3.  Only rating 5
// is set, with full hit points 255, so each score is that rating.
void SetScores(int p, const int scores[5]) {
    for (int m = 0; m < 5; ++m) {
        CharaProfile& member = GetPlayerManager()->teams[p].members[m];
        std::fill(std::begin(member.ratings), std::end(member.ratings), 0);
        member.ratings[5] = scores[m];
        member.maxHitPoints = 255;
        member.hitPoints = 255;
    }
}

struct Event {
    std::int16_t scene;    // 6 race, 9 fight
    std::int16_t matches;  // 1..9
};

// The programme's current event and the rules as the title leaves them.
void SetEvent(int humans, Event event, int played, bool bonus, bool timeLimit) {
    SetProgramme(humans, false, false);
    GameInfo* info = GetGameInfo();
    info->eventScene[0] = event.scene;
    info->eventMatches[0] = event.matches;
    info->progress.eventIndex = 0;
    info->progress.matchesPlayed = static_cast<std::int16_t>(played);
    info->ruleFlags[2] = bonus ? 1 : 0;
    info->ruleFlags[3] = timeLimit ? 1 : 0;
}

// Frames (each a due frame) until a nonzero result, at most `limit`; the
// number run is left in `frames`.
int RunUntilResult(Scene& scene, int limit, int* frames = nullptr) {
    int result = 0, n = 0;
    while (result == 0 && n < limit) {
        result = Frame(scene);
        ++n;
    }
    if (frames) *frames = n;
    return result;
}

// ---- Whole events: the person's pick and the computer's ----------------------------

struct EventCase {
    const char* name;
    Event event;
    int humans;
    const char* taps;    // the people's taps each match, after the input delay
    bool pointUp;        // then player 1 holds up and presses A
    int scores[4][5];    // each team's scores (rows of zeros: as the profiles give)
    bool setScores[4];
    std::vector<std::vector<int>> picks;  // each match's active member of teams 0..3
};

const EventCase kEventCases[] = {
    {"a race of three: the person takes the third member, the computer walks its order from place 2",
     {6, 3}, 1, "0R 0R 0A", false,
     {{}, {4, 9, 9, 2, 7}, {5, 5, 1, 6, 7}, {0, 0, 0, 0, 0}}, {false, true, true, true},
     // Team 1's order 3, 0, 4, 1, 2: places 2, 1, 0.  Team 2's order 2, 1,
     // 0, 3, 4 (the equal scores end member 1 before member 0).  Team 3's
     // equal scores keep the order 0..4.
     {{2, 4, 0, 2}, {2, 0, 1, 1}, {2, 3, 2, 0}}},
    {"a fight of five: places 4, 3, 2, 1, 0, the strongest last; two people, B takes a choice back",
     {9, 5}, 2, "0A 1L 1A 1B 1L 1A", false,
     {{}, {}, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}, {false, false, true, true},
     {{0, 3, 4, 0}, {0, 3, 3, 1}, {0, 3, 2, 2}, {0, 3, 1, 3}, {0, 3, 0, 4}}},
    {"a fight of one: the first of the order; D and a direction choose directly (up: member 1)",
     {9, 1}, 1, "0X", true,
     {{}, {3, 1, 2, 5, 4}, {}, {}}, {false, true, false, false},
     {{1, 1, -1, -1}}},
};

TEST(CharaSelect, EachMatchOfAnEventTakesThePeoplesPicksAndTheComputersTurns) {
    DataFolder();
    for (const EventCase& c : kEventCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartTitle(4);
            FillTeams();
            for (int p = 0; p < 4; ++p)
                if (c.setScores[p]) SetScores(p, c.scores[p]);
            // Counts left from an earlier event are cleared at its first match.
            GetPlayerManager()->teams[1].memberMatches[3] = 4;
            for (std::size_t match = 0; match < c.picks.size(); ++match) {
                SCOPED_TRACE("match " + std::to_string(match + 1));
                SetEvent(c.humans, c.event, static_cast<int>(match), false, false);
                CharaSelectScene scene;
                ASSERT_EQ(Frame(scene), 0);
                ASSERT_EQ(scene.subState, CharaSelectScene::kSelect);
                // The first frame that takes input lets go of the word kept
                // from before the scene.
                for (int f = 0; f <= CharaSelectScene::kInputDelay; ++f) ASSERT_EQ(Frame(scene), 0);
                int result = PadTaps(scene, c.taps);
                if (c.pointUp) {
                    // A held direction points at its member; A decides it.
                    HoldPad(0, 'U');
                    Frame(scene);
                    Pad(0, 0, -32768, {0});
                    result = Frame(scene);
                    PadCentred(0);
                }
                if (result == 0) result = RunUntilResult(scene, 100);
                EXPECT_EQ(result, c.event.scene);
                for (int p = 0; p < 4; ++p) {
                    if (c.picks[match][p] < 0) continue;
                    EXPECT_EQ(TeamOf(p).activeMember, c.picks[match][p]) << "team " << p;
                }
            }
            // Every team's counts: one for each match its member played.
            for (int p = 0; p < 4; ++p) {
                std::vector<int> expected(5, 0), counted;
                for (const auto& picks : c.picks)
                    if (picks[p] >= 0) ++expected[picks[p]];
                for (std::int16_t n : TeamOf(p).memberMatches) counted.push_back(n);
                if (c.picks[0][p] >= 0) {
                    EXPECT_EQ(counted, expected) << "team " << p;
                }
            }
            EXPECT_TRUE(hmtest::BoxTexts().empty()) << hmtest::BoxTexts()[0];
        });
    }
}

// A member who played more of the event is passed; the walk goes round.
TEST(CharaSelect, ComputerPassesMembersWhoPlayedMoreAndDamageMakesAMemberStronger) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(4);
        FillTeams();
        const int scores[5] = {4, 9, 9, 2, 7};  // order 3, 0, 4, 1, 2
        for (int p = 0; p < 4; ++p) SetScores(p, scores);
        SetEvent(1, {6, 3}, 1, false, false);
        TeamRecord& t1 = GetPlayerManager()->teams[1];
        // Place 2 (member 4) played; down the order: member 0.
        t1.memberMatches[4] = 1;
        // Team 2: every member but 2 played; the walk goes round to place 4.
        TeamRecord& t2 = GetPlayerManager()->teams[2];
        for (int m : {0, 1, 3, 4}) t2.memberMatches[m] = 1;
        // Team 3: member 1 at 0 hit points: 9 - 255 / 5 is the lowest score,
        // order 1, 3, 0, 4, 2: place 2 is member 0.
        GetPlayerManager()->teams[3].members[1].hitPoints = 0;
        std::int16_t cursor[4] = {};
        std::uint8_t decided[4] = {};
        for (int p = 1; p < 4; ++p) CharaSelectScene::ChooseForRace(cursor, decided, p);
        EXPECT_EQ(cursor[1], 0);
        EXPECT_EQ(cursor[2], 2);
        EXPECT_EQ(cursor[3], 0);
        EXPECT_EQ(decided[1] + decided[2] + decided[3], 3);
        // In an event of one match, place 0: the member without hit points
        // is not left out.
        GetGameInfo()->eventMatches[0] = 1;
        CharaSelectScene::ChooseForRace(cursor, decided, 3);
        EXPECT_EQ(cursor[3], 1);
    });
}

// The weights of the two scores, each against a member of score 1 (lower is
// stronger; in an event of one match the strongest plays, and of two equal
// scores the first member): in a fight ratings 0, 1, 3 and 6 count twice,
// ratings 2, 4, 5 and 7 once, rating 8 not at all, damage a third and the
// maximum's shortfall from 255 a fifth; in a race rating 4 twice, rating 5
// once and damage a fifth.
TEST(CharaSelect, TheComputersScoresWeighTheirRatingsAndDamage) {
    struct Member {
        int rating, value, maxHitPoints, damage;
    };
    struct Case {
        const char* name;
        bool race;
        Member first, second;  // members 0 and 1
        int chosen;
    };
    const Member one{2, 1, 255, 0};  // a fight score of 1
    const Member raceOne{5, 1, 255, 0};
    const Case cases[] = {
        {"fight rating 0 counts twice", false, {0, 1, 255, 0}, one, 1},
        {"fight rating 1 counts twice", false, {1, 1, 255, 0}, one, 1},
        {"fight rating 3 counts twice", false, {3, 1, 255, 0}, one, 1},
        {"fight rating 6 counts twice", false, {6, 1, 255, 0}, one, 1},
        {"fight rating 4 counts once", false, {4, 1, 255, 0}, one, 0},
        {"fight rating 7 counts once", false, {7, 1, 255, 0}, one, 0},
        // Each rating that counts once counts at all: against a member of score 0.
        {"fight rating 2 counts", false, {2, 1, 255, 0}, {2, 0, 255, 0}, 1},
        {"fight rating 4 counts", false, {4, 1, 255, 0}, {2, 0, 255, 0}, 1},
        {"fight rating 5 counts", false, {5, 1, 255, 0}, {2, 0, 255, 0}, 1},
        {"fight rating 7 counts", false, {7, 1, 255, 0}, {2, 0, 255, 0}, 1},
        {"fight rating 8 does not count", false, {8, 5, 255, 0}, {2, 0, 255, 0}, 0},
        {"fight maximum short of 255 by a fifth", false, {2, 0, 250, 0}, {2, 0, 251, 0}, 1},
        {"fight damage by a third", false, {2, 0, 255, 4}, {2, 0, 255, 6}, 1},
        {"fight damage below three does not count", false, {2, 0, 255, 0}, {2, 0, 255, 2}, 0},
        {"fight damage of three counts", false, {2, 0, 255, 0}, {2, 0, 255, 3}, 1},
        {"race rating 4 counts twice", true, {4, 1, 255, 0}, raceOne, 1},
        {"race rating 5 counts", true, {5, 1, 255, 0}, {5, 0, 255, 0}, 1},
        {"race rating 0 does not count", true, {0, 5, 255, 0}, {5, 0, 255, 0}, 0},
        {"race damage by a fifth", true, {5, 0, 255, 5}, {5, 0, 255, 10}, 1},
        {"race damage below five does not count", true, {5, 0, 255, 0}, {5, 0, 255, 4}, 0},
        {"race damage of five counts", true, {5, 0, 255, 0}, {5, 0, 255, 5}, 1},
    };
    DataFolder();
    hmtest::RunInChild([&] {
        StartTitle(4);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FillTeams();
            SetEvent(1, {static_cast<std::int16_t>(c.race ? 6 : 9), 1}, 0, false, false);
            TeamRecord& team = GetPlayerManager()->teams[1];
            for (int m = 0; m < 5; ++m) {
                CharaProfile& member = team.members[m];
                std::fill(std::begin(member.ratings), std::end(member.ratings), 0);
                const Member given = m == 0 ? c.first : m == 1 ? c.second : Member{c.race ? 5 : 2, 5, 255, 0};
                member.ratings[given.rating] = given.value;
                member.maxHitPoints = static_cast<std::int16_t>(given.maxHitPoints);
                member.hitPoints = static_cast<std::int16_t>(given.maxHitPoints - given.damage);
            }
            std::int16_t cursor[4] = {};
            std::uint8_t decided[4] = {};
            if (c.race)
                CharaSelectScene::ChooseForRace(cursor, decided, 1);
            else
                CharaSelectScene::ChooseForFight(cursor, decided, 1);
            EXPECT_EQ(cursor[1], c.chosen);
        }
    });
}

// ---- Timing --------------------------------------------------------------------------

struct TimingCase {
    const char* name;
    bool raisedRate;
    int computerFrame;  // the frame (after the load) the computer seats decide on
};

const TimingCase kTimingCases[] = {
    {"no notice: the 31st frame", false, 31},
    {"after the raised rate's 121 frames of notice", true, 122},
};

TEST(CharaSelect, ComputerChoosesWhenInputIsTakenAndTheSceneEndsThirtyFramesAfterTheLastDecision) {
    DataFolder();
    for (const TimingCase& c : kTimingCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartTitle(4);
            FillTeams();
            SetEvent(1, {9, 3}, c.raisedRate ? 1 : 0, true, true);
            HoldPad(0, 'A');  // held from the announcement: does not count
            CharaSelectScene scene;
            Frame(scene);
            EXPECT_EQ(scene.RateNotice(), c.raisedRate);
            for (int f = 1; f < c.computerFrame; ++f) ASSERT_EQ(Frame(scene), 0);
            EXPECT_FALSE(scene.Decided(1));
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_TRUE(scene.Decided(1));
            EXPECT_TRUE(scene.Decided(3));
            // The first computer seat's own pad takes nothing back: the seat
            // reads no keys.
            HoldPad(1, 'B');
            ASSERT_EQ(Frame(scene), 0);
            PadCentred(1);
            EXPECT_TRUE(scene.Decided(1));
            EXPECT_EQ(scene.SecondsLeft(), 30) << "the limit does not count during the notice";
            EXPECT_FALSE(scene.Decided(0)) << "the A held from before";
            PadCentred(0);
            Frame(scene);
            // Decide, take it back the next frame, decide again: the end
            // waits for 30 frames after the last decision.
            HoldPad(0, 'A');
            Frame(scene);
            HoldPad(0, 'B');
            Frame(scene);
            EXPECT_FALSE(scene.Decided(0));
            EXPECT_EQ(scene.DecidedFrames(0), 0);
            HoldPad(0, 'A');
            int frames = 0;
            const int result = RunUntilResult(scene, 100, &frames);
            EXPECT_EQ(result, 9);
            EXPECT_EQ(frames, 31);
        });
    }
}

// A and B pressed in one frame decide and take it back at once; the B that
// closes the pause menu leaves a decided choice alone.
TEST(CharaSelect, ADecisionAndItsUndoInOneFrameAndTheBThatClosesTheMenu) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(4);
        FillTeams();
        SetEvent(2, {9, 3}, 0, false, false);
        CharaSelectScene scene;
        Frame(scene);
        for (int f = 0; f < 31; ++f) Frame(scene);
        Pad(0, 0, 0, {0, 1});  // A and B together
        Frame(scene);
        EXPECT_FALSE(scene.Decided(0));
        EXPECT_EQ(scene.DecidedFrames(0), 0);
        PadCentred(0);
        Frame(scene);
        ASSERT_EQ(PadTaps(scene, "1A 1P"), 0);  // player 1 decides, then pauses
        ASSERT_TRUE(scene.Decided(1));
        ASSERT_TRUE(scene.Pause()->paused);
        HoldPad(1, 'B');  // closes the menu
        Frame(scene);
        ASSERT_FALSE(scene.Pause()->paused);
        Frame(scene);
        EXPECT_TRUE(scene.Decided(1));
        PadCentred(1);
        Frame(scene);
        HoldPad(1, 'B');  // a B of its own takes the choice back
        Frame(scene);
        EXPECT_FALSE(scene.Decided(1));
    });
}

// Every sound of the choosing: both computer seats' choices in the frame
// input is first taken, a cursor move either way, a decision, an undo, the
// direct mode entered and left, and nothing for D once decided.
TEST(CharaSelect, EachChoiceSoundsAsItShould) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(4);
        FillTeams();
        SetEvent(2, {9, 3}, 0, false, false);
        CharaSelectScene scene;
        Frame(scene);
        platform::headless::ClearPlayedSounds();
        while (!scene.Decided(2)) {
            ASSERT_TRUE(EffectsPlayed().empty());
            Frame(scene);
        }
        EXPECT_EQ(EffectsPlayed(platform::headless::LastDrawnFrame().number),
                  (std::vector<std::string>{"sys01.wav", "sys01.wav"}));
        Frame(scene);
        const std::string move = "sys00.wav", decide = "sys01.wav", undo = "sys02.wav";
        ExpectTapSounds(scene, {
                                   {0, 'R', {move}},
                                   {0, 'L', {move}},
                                   {0, 'A', {decide}},
                                   {0, 'B', {undo}},
                                   {1, 'X', {move}},
                                   {1, 'X', {move}},
                                   {1, 'A', {decide}},
                                   {1, 'X', {}},
                                   {1, 'B', {undo}},
                               });
    });
}

// The raised rate's notice: the screen darkens by 16 a frame to 160 and
// lightens again from frame 110, while the banner drops in to the middle and
// out below.
TEST(CharaSelect, TheRateNoticeDarkensTheScreenAndTheBannerPassesThrough) {
    struct Step {
        int frame;  // notice frame at drawing
        int alpha;
        float bannerY;
    };
    const Step steps[] = {{1, 16, 24}, {5, 80, 120}, {10, 160, 240}, {109, 160, 240}, {115, 80, 360}};
    DataFolder();
    hmtest::RunInChild([&] {
        StartTitle(4);
        FillTeams();
        SetEvent(1, {9, 3}, 1, true, false);
        CharaSelectScene scene;
        Frame(scene);
        int shown = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.frame);
            while (shown < step.frame) {
                Frame(scene);
                ++shown;
            }
            const DrawnFrame frame = Drawn();
            int dark = 0;
            for (const Draw* d : frame.Untextured())
                if (d->Width() == 640 && d->Height() == 480 && (d->Colour() & 0xFFFFFF) == 0) {
                    ++dark;
                    EXPECT_EQ(d->Alpha(), step.alpha);
                }
            EXPECT_EQ(dark, 1);
            const auto banner = frame.Of("teammenu.bmp", 0, 456, 410, 24);
            ASSERT_EQ(banner.size(), 1u);
            EXPECT_EQ((banner[0]->Top() + banner[0]->Bottom()) / 2, step.bannerY - 0.5f);
        }
    });
}

// The rating bars of the third player's member, roster 3: none while the
// raised rate is announced (the bars have not begun to grow, so even the
// best rating's is 0 wide), the best two from the first frame of the
// choosing; after a move away and back they grow in again, each appearing
// once it is wider than 0.
TEST(CharaSelect, RatingBarsAppearOnlyOnceTheyHaveAWidth) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(4);
        FillTeams();
        CharaOpen().GetProfile(&GetPlayerManager()->teams[2].members[0], 3);
        GetPlayerManager()->teams[2].members[0].playerIndex = 2;
        SetEvent(3, {9, 3}, 1, true, false);
        CharaSelectScene scene;
        Frame(scene);
        ASSERT_TRUE(scene.RateNotice());
        constexpr float kBars = 320 + 46;
        for (int f = 0; f < 60; ++f) ASSERT_EQ(Frame(scene), 0);
        for (int row = 0; row < 8; ++row) EXPECT_TRUE(BarWidths(Drawn(), kBars, row).empty()) << "row " << row;
        while (scene.RateNotice()) ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(Frame(scene), 0);
        for (int row = 0; row < 2; ++row) {
            const std::vector<float> widths = BarWidths(Drawn(), kBars, row);
            ASSERT_EQ(widths.size(), 2u) << "row " << row;
            for (float w : widths) EXPECT_NEAR(w, 5.0242f, 1e-3f);
        }
        ASSERT_EQ(PadTaps(scene, "2R"), 0);
        ASSERT_EQ(scene.Cursor(2), 1);
        HoldPad(2, 'L');
        ASSERT_EQ(Frame(scene), 0);
        PadCentred(2);
        ASSERT_EQ(scene.Cursor(2), 0);
        ExpectGrowingBars(scene, kBars);
    });
}

// ---- The time limit ----------------------------------------------------------------

// The digits of the seconds left drawn on the top bar: (x, glyph index).
std::vector<std::pair<int, int>> SecondsDrawn() {
    std::vector<std::pair<int, int>> found;
    const DrawnFrame frame = Drawn();
    for (const Draw* d : frame.Of("teammenu.bmp")) {
        const auto src = d->Source();
        if (src.y != 235 || src.w != 13 || SpriteY(*d) != 77) continue;
        const float base = SpriteX(*d) == 338 ? 141 : 1;
        found.push_back({static_cast<int>(SpriteX(*d)), static_cast<int>((src.x - base) / 14)});
    }
    return found;
}

struct LimitCase {
    const char* name;
    DWORD clockStart;
};

const LimitCase kLimitCases[] = {
    {"from a clock of 1000 ms", 1000},
    {"across the clock's wrap", 0xFFFFFFFFu - 9000},
};

TEST(CharaSelect, TimeLimitForcesTheChoiceAfterThirtySecondsNotCountingPauses) {
    DataFolder();
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            platform::headless::SetClock(c.clockStart);
            StartTitle(4);
            GetFrameTimer()->Reset();
            FillTeams();
            SetEvent(4, {6, 3}, 0, false, true);
            CharaSelectScene scene;
            Frame(scene);
            Frame(scene);
            EXPECT_EQ(scene.SecondsLeft(), 30);
            EXPECT_EQ(SecondsDrawn(), (std::vector<std::pair<int, int>>{{332, 2}, {345, 9}})) << "3 and 0";
            for (int f = 0; f < 40; ++f) Frame(scene);
            // Player 1 decides, player 2 points down in direct mode, player 3
            // moves the cursor to member 1, player 4 holds a diagonal from
            // the frame that pauses (its right counts as a new press once the
            // menu closes, as only A and D count as held then).
            ASSERT_EQ(PadTaps(scene, "0R 0A 1X 2R"), 0);
            HoldPad(1, 'N');
            Pad(3, 32768, 32768, {});
            // A pause of 20 s does not count.
            const int before = scene.SecondsLeft();
            HoldPad(2, 'P');
            Frame(scene);
            PadCentred(2);
            for (int f = 0; f < 1250; ++f) Frame(scene);
            EXPECT_TRUE(scene.Pause()->paused);
            EXPECT_EQ(scene.SecondsLeft(), before);
            HoldPad(2, 'P');
            Frame(scene);
            PadCentred(2);
            Frame(scene);
            EXPECT_FALSE(scene.Pause()->paused);
            // Ten seconds still show two figures; then the last nine, then 0.
            for (int f = 0; f < 2000 && scene.SecondsLeft() > 10; ++f) ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(SecondsDrawn(), (std::vector<std::pair<int, int>>{{332, 0}, {345, 9}})) << "1 and 0";
            for (int f = 0; f < 2000 && scene.SecondsLeft() > 9; ++f) ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(SecondsDrawn(), (std::vector<std::pair<int, int>>{{338, 8}})) << "9";
            EXPECT_FALSE(scene.Decided(1));
            EXPECT_FALSE(scene.Decided(3)) << "the diagonal";
            int result = 0;
            for (int f = 0; f < 2000 && result == 0 && scene.SecondsLeft() > 0; ++f) result = Frame(scene);
            ASSERT_EQ(result, 0);
            ASSERT_EQ(scene.SecondsLeft(), 0);
            EXPECT_EQ(SecondsDrawn(), (std::vector<std::pair<int, int>>{{338, 9}})) << "0";
            for (int p = 0; p < 4; ++p) EXPECT_TRUE(scene.Decided(p)) << p;
            EXPECT_EQ(scene.Cursor(0), 1);
            EXPECT_EQ(scene.Cursor(1), 2) << "direct mode takes the centre: nothing is held any more";
            EXPECT_EQ(scene.Cursor(2), 1);
            EXPECT_EQ(scene.Cursor(3), 1);
            // Too late to take a choice back.
            HoldPad(0, 'B');
            HoldPad(1, 'B');
            for (int f = 0; f < 5; ++f) {
                ASSERT_EQ(Frame(scene), 0);
                EXPECT_TRUE(scene.Decided(0) && scene.Decided(1));
            }
            EXPECT_EQ(RunUntilResult(scene, 100), 6);
            EXPECT_EQ(TeamOf(1).activeMember, 2);
        });
    }
}

// ---- Score rates -----------------------------------------------------------------------

struct RateCase {
    const char* name;
    bool bonus;
    int matches;
    int played;
    float rate;
};

const RateCase kRateCases[] = {
    {"3 matches: the first at 1.0", true, 3, 0, 1.0f},
    {"3 matches: the second at 1.5", true, 3, 1, 1.5f},
    {"3 matches: the last at 2.0", true, 3, 2, 2.0f},
    {"5 matches: the third at 1.0", true, 5, 2, 1.0f},
    {"5 matches: the fourth at 1.5", true, 5, 3, 1.5f},
    {"5 matches: the fifth at 2.0", true, 5, 4, 2.0f},
    {"1 match: 1.0", true, 1, 0, 1.0f},
    {"without the bonus the last is 1.0", false, 3, 2, 1.0f},
};

TEST(CharaSelect, FinalMatchBonusRaisesTheLastTwoMatchesAndAnnouncesIt) {
    DataFolder();
    for (const RateCase& c : kRateCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartTitle(4);
            FillTeams();
            SetEvent(1, {9, static_cast<std::int16_t>(c.matches)}, c.played, c.bonus, false);
            GetGameInfo()->progress.scoreRate = 7.0f;  // left from the match before
            CharaSelectScene scene;
            Frame(scene);
            EXPECT_EQ(GetGameInfo()->progress.scoreRate, c.rate);
            const bool raised = c.rate != 1.0f;
            EXPECT_EQ(scene.RateNotice(), raised);
            // The music of a raised rate is its own.
            DWORD offset = 0;
            ASSERT_GT(PackFile().Find("data\\Sound.vuk", raised ? "lselect.wav" : "cselect.wav", offset), 0u);
            EXPECT_EQ(scene.Music()->packOffset, offset);
            EXPECT_TRUE(scene.Music()->playing.load());
            for (int f = 0; f < 12; ++f) Frame(scene);
            // Notice frame 12: three echoes of the figure, growing and
            // fading, added over it with linear filtering.
            std::vector<int> echoes;
            const DrawnFrame early = Drawn();
            const platform::headless::TexelRect echo = c.rate == 1.5f ? platform::headless::TexelRect{392, 1, 16, 22}
                                                                      : platform::headless::TexelRect{17, 1, 14, 22};
            for (const Draw* d : early.Of("teammenu.bmp"))
                if (d->Source() == echo && d->destBlend == D3DBLEND_ONE && d->linearFilter) echoes.push_back(d->Alpha());
            EXPECT_EQ(echoes, raised ? std::vector<int>({205, 230, 255}) : std::vector<int>{});
            for (int f = 12; f < 60; ++f) Frame(scene);
            const DrawnFrame frame = Drawn();
            // The figure on the top bar: the digit 1, or 1.5 and 2.0.
            const platform::headless::TexelRect figure = c.rate == 1.5f ? platform::headless::TexelRect{391, 1, 17, 22}
                                                         : c.rate == 2.0f ? platform::headless::TexelRect{16, 1, 15, 22}
                                                                          : platform::headless::TexelRect{1, 1, 15, 22};
            int atBar = 0, banners = 0;
            for (const Draw* d : frame.Of("teammenu.bmp")) {
                if (d->Source() == figure && SpriteY(*d) == 49 && SpriteX(*d) >= 491) {
                    ++atBar;
                    EXPECT_EQ(SpriteX(*d), c.rate == 1.5f ? 491 : 492);
                }
                banners += d->Source() == platform::headless::TexelRect{0, 456, 410, 24};
            }
            EXPECT_EQ(atBar, 1);
            EXPECT_EQ(banners, raised ? 1 : 0);
            // The announcement holds the selection back for its 121 frames.
            EXPECT_EQ(scene.Decided(2), !raised);
            for (int f = 0; f < 70; ++f) Frame(scene);
            EXPECT_FALSE(scene.RateNotice());
            EXPECT_TRUE(scene.Decided(2));
        });
    }
}

// ---- What is drawn ---------------------------------------------------------------------

// A kept object that notes where the scene draws it.
struct NotedObject : FieldObject {
    void Draw(const Camera& camera, std::uint32_t) override {
        ++draws;
        cameraX = camera.x;
        cameraY = camera.y;
    }
    int draws = 0;
    float cameraX = -1, cameraY = -1;
};

std::string CardOf(int roster) { return std::string(RosterName(roster)) + "_cc.bmp"; }

TEST(CharaSelect, DrawsEachPlayersCardsPanelAndMasks) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(4);
        FillTeams();
        SetEvent(4, {9, 3}, 0, false, false);
        // Player 1's member 2 keeps an object from an earlier match.
        auto* kept = new NotedObject;
        kept->holdX = 10;
        kept->holdY = 20;
        kept->facingRight = 1;
        kept->spin = 0.5f;
        GetPlayerManager()->teams[0].members[2].keptObject = kept;
        GetPlayerManager()->teams[0].members[2].hitPoints = 57;
        GetPlayerManager()->teams[3].members[0].hitPoints = 7;
        CharaSelectScene scene;
        Frame(scene);
        for (int f = 0; f <= 30; ++f) Frame(scene);
        // Player 1 moves to member 2 and decides; player 2 in direct mode
        // holds a diagonal; player 3 in direct mode decides on member 4 (right).
        ASSERT_EQ(PadTaps(scene, "0R 0R 0A 1X 2X"), 0);
        HoldPad(2, 'R');
        Frame(scene);
        Pad(2, 32768, 0, {0});
        Frame(scene);
        for (int f = 0; f < 30; ++f) Frame(scene);  // the bars grown
        Pad(1, -32768, 32768, {});
        kept->draws = 0;
        Frame(scene);
        const DrawnFrame frame = Drawn();

        // Player 1: the large card of member 2 (roster 2), decided long
        // enough for the fourth frame, standing on (82, 219).
        const auto big = frame.Of(CardOf(2), 0, 258, 108, 86);
        ASSERT_EQ(big.size(), 1u);
        EXPECT_EQ(SpriteX(*big[0]), 82 - 54);
        EXPECT_EQ(SpriteY(*big[0]), 219 - 86);
        // The kept object held over the fourth card frame, turned 86 degrees
        // about its grip, drawn mirrored and without spin.
        EXPECT_EQ(kept->draws, 1);
        EXPECT_EQ(kept->cameraX, 0.0f);
        EXPECT_EQ(kept->cameraY, 0.0f);
        EXPECT_EQ(kept->x, 62 + 10 - 5 * 4);
        EXPECT_EQ(kept->y, 20 + 162 - 4);
        EXPECT_EQ(kept->facingRight, 0);
        EXPECT_EQ(kept->spin, 0.0f);
        EXPECT_EQ(kept->transform.pivotX, -10.0f);
        EXPECT_EQ(kept->transform.pivotY, 20.0f);
        EXPECT_FLOAT_EQ(kept->transform.angle, 86 * 0.01745327777777778f);
        // Its name plate and its face lifted in the member row.
        EXPECT_EQ(frame.Of("charaname.bmp", 305, 1, 150, 38).size(), 1u);
        const auto face = frame.Of(CardOf(2), 0, 345, 26, 54);
        ASSERT_EQ(face.size(), 1u);
        EXPECT_EQ(SpriteX(*face[0]), 67);
        EXPECT_EQ(SpriteY(*face[0]), 408);
        // Its rating bars grown to 96 - 16 x rating, the best drawn a second
        // time additively.
        CharaProfile fixed{};
        CharaOpen().GetProfile(&fixed, 2);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE("rating " + std::to_string(i));
            std::vector<const Draw*> bars;
            for (const Draw* d : frame.Of("csparts.bmp"))
                if (SpriteX(*d) == 46 && SpriteY(*d) == 250 + 20 * i) bars.push_back(d);
            const int width = 96 - 16 * fixed.ratings[i];
            ASSERT_EQ(bars.size(), width <= 0 ? 0u : fixed.ratings[i] == 0 ? 2u : 1u);
            if (bars.empty()) continue;
            EXPECT_EQ(bars[0]->Source(), (platform::headless::TexelRect{143, 53.0f + 8 * (i / 2), float(width), 7}));
            if (bars.size() == 2) {
                EXPECT_EQ(bars[1]->destBlend, static_cast<DWORD>(D3DBLEND_ONE));
            }
        }
        // Its hit points: the maximum on the right, the current 57 on the
        // left without its leading zero.
        auto digitAt = [&](int digit, int x) {
            for (const Draw* d : frame.Of("csparts.bmp", 140.0f + 16 * digit, 33, 15, 19))
                if (SpriteX(*d) == x && SpriteY(*d) == 220) return true;
            return false;
        };
        const int most = fixed.maxHitPoints;
        for (int i = 0; i < 3; ++i) {
            const int d = i == 0 ? most / 100 : i == 1 ? most / 10 % 10 : most % 10;
            if (i > 0 || d > 0) { EXPECT_TRUE(digitAt(d, 103 + 15 * i)) << "maximum digit " << i; }
        }
        EXPECT_TRUE(digitAt(5, 47 + 15));
        EXPECT_TRUE(digitAt(7, 47 + 30));
        EXPECT_FALSE(digitAt(0, 47));
        // Player 4's member 0 at 7: its one digit in the last place alone.
        EXPECT_TRUE(digitAt(7, 480 + 47 + 30));
        EXPECT_FALSE(digitAt(0, 480 + 47 + 15));
        EXPECT_FALSE(digitAt(0, 480 + 47));
        // Player 4 has not moved: its row low but for member 0.
        int low = 0;
        for (int m = 0; m < 5; ++m)
            for (const Draw* d : frame.Of(CardOf(15 + m), 0, 345, 26, 54)) low += SpriteY(*d) == 417;
        EXPECT_EQ(low, 4);
        // Every player's member row in frames of its own colour (28 apart in
        // "charachip.bmp"), the member under the cursor lifted by 9 but in
        // direct mode: player 1 on member 2, player 4 on member 0, players 2
        // and 3 (direct) on none.
        const int lifted[4] = {2, -1, -1, 0};
        for (int p = 0; p < 4; ++p)
            for (int m = 0; m < 5; ++m) {
                SCOPED_TRACE(testing::Message() << "player " << p + 1 << ", member " << m);
                int found = 0;
                for (const Draw* d : frame.Of("charachip.bmp", 28.0f * p, 0, 28, 56))
                    found += SpriteX(*d) == 160 * p + 6 + 30 * m && SpriteY(*d) == (m == lifted[p] ? 407 : 416);
                EXPECT_EQ(found, 1);
            }

        // Player 2 in direct mode: five face frames, the faces in the cross,
        // the blocked overlay and caption; no card.
        EXPECT_EQ(frame.Of("csmask2.bmp", 44, 0, 44, 44).size(), 5u);
        const auto left = frame.Of("csmask2.bmp", 0, 88, 44, 44);  // roster 5, member 0
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(SpriteX(*left[0]), 160 + 12);
        EXPECT_EQ(SpriteY(*left[0]), 212);
        const auto blocked = frame.Of("csmask.bmp", 0, 442, 160, 72);
        ASSERT_EQ(blocked.size(), 1u);
        EXPECT_EQ(SpriteX(*blocked[0]), 160);
        EXPECT_EQ(SpriteY(*blocked[0]), 195);
        EXPECT_TRUE(frame.Of(CardOf(5), 0, 0, 108, 86).empty());
        int dark = 0;
        for (const Draw* d : frame.Untextured()) dark += d->Colour() == 0x80800000u && std::abs(d->Left() - 165.0f) < 1.0f;
        EXPECT_EQ(dark, 1);

        // Player 3 decided in direct mode on member 4: its caption from the
        // third player's place, one under another in the picture.
        const auto decided = frame.Of("csmask.bmp", 0, 117 + 81 * 2, 160, 82);
        ASSERT_EQ(decided.size(), 1u);
        EXPECT_EQ(SpriteX(*decided[0]), 320);
        EXPECT_EQ(SpriteY(*decided[0]), 193);
        EXPECT_EQ(scene.Cursor(2), 4);
        EXPECT_TRUE(hmtest::BoxTexts().empty()) << hmtest::BoxTexts()[0];
    });
}

// ---- Leaving early, odd records --------------------------------------------------------

// In direct mode the direction held picks the member (left 0, up 1, none
// 2, down 3, right 4) and A takes it; the member plays the match.  The large
// card turns through its frames as the decision settles: the first while
// undecided, the second for decided frames 1 to 3, the third for 4 to 6,
// the fourth from 7.
TEST(CharaSelect, DirectModeTakesTheMemberOfTheDirectionHeldAndTheCardTurnsAsItSettles) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(4);
        FillTeams();
        SetEvent(4, {9, 3}, 0, false, false);
        CharaSelectScene scene;
        Frame(scene);
        for (int f = 0; f <= 30; ++f) Frame(scene);
        ASSERT_EQ(PadTaps(scene, "0X 1X 2X 3X"), 0);
        const char held[4] = {'U', 'N', 'L', 'R'};
        for (int p = 0; p < 4; ++p) HoldPad(p, held[p]);
        Frame(scene);
        const LONG ends[4][2] = {{0, -32768}, {0, 32768}, {-32768, 0}, {32768, 0}};
        for (int p = 0; p < 4; ++p) Pad(p, ends[p][0], ends[p][1], {0});
        Frame(scene);
        for (int p = 0; p < 4; ++p) PadCentred(p);
        EXPECT_EQ(RunUntilResult(scene, 100), 9);
        const int chosen[4] = {1, 3, 0, 4};
        for (int p = 0; p < 4; ++p) EXPECT_EQ(TeamOf(p).activeMember, chosen[p]) << "player " << p + 1;
    });
    hmtest::RunInChild([] {
        StartTitle(4);
        FillTeams();
        SetEvent(1, {9, 3}, 0, false, false);
        CharaSelectScene scene;
        Frame(scene);
        for (int f = 0; f <= 30; ++f) Frame(scene);
        auto cardFrame = [] {
            int found = 0;
            const DrawnFrame frame = Drawn();
            for (int k = 1; k <= 4; ++k)
                for (const Draw* d : frame.Of(CardOf(0), 0, 86.0f * (k - 1), 108, 86)) {
                    EXPECT_EQ(SpriteX(*d), 82 - 54);
                    EXPECT_EQ(SpriteY(*d), 219 - 86);
                    found = found == 0 ? k : -1;
                }
            return found;
        };
        EXPECT_EQ(cardFrame(), 1);
        HoldPad(0, 'A');
        const int frames[9] = {2, 2, 2, 3, 3, 3, 4, 4, 4};
        for (int k = 0; k < 9; ++k) {
            if (k > 0) PadCentred(0);
            Frame(scene);
            EXPECT_EQ(cardFrame(), frames[k]) << "decided frame " << k + 1;
        }
    });
}

// Two directions at once on the keyboard, in the team panel or along the
// member row: a vertical with a horizontal one (a diagonal) cannot decide,
// and the player's column shows it blocked, over the panel or the card; up
// and down together (in the panel the face up), left and right together (the
// face on the left) are no diagonal and decide.
TEST(CharaSelect, ADiagonalRefusesADecisionAndIsShownInOrOutOfTheTeamPanel) {
    struct Seat {
        std::vector<SeatKey> held;
        int cursor;  // in the panel
        bool decides;
    };
    const Seat rounds[2][4] = {
        {{{kSeatDown, kSeatRight}, 3, false},
         {{kSeatUp, kSeatDown}, 1, true},
         {{kSeatLeft, kSeatRight}, 0, true},
         {{kSeatUp, kSeatLeft}, 1, false}},
        {{{kSeatUp, kSeatDown}, 1, true},
         {{kSeatUp, kSeatDown, kSeatRight}, 1, false},
         {{kSeatDown}, 3, true},
         {{kSeatLeft, kSeatRight}, 0, true}},
    };
    DataFolder();
    for (const bool panel : {true, false})
        for (const auto& round : rounds) {
            SCOPED_TRACE(testing::Message() << (&round == &rounds[0] ? "first round" : "second round")
                                            << (panel ? " in the panel" : " along the member row"));
            hmtest::RunInChild([&round, panel] {
                StartTitle(4);
                GiveEverySeatItsOwnKeys();
                FillTeams();
                SetEvent(4, {9, 3}, 0, false, false);
                CharaSelectScene scene;
                Frame(scene);
                for (int f = 0; f <= 30; ++f) Frame(scene);
                // Every seat at once: its directions of the round or none, and a button or none.
                const auto press = [&round](bool directions, int button) {
                    platform::headless::ClearKeyboard();
                    for (int p = 0; p < 4; ++p) {
                        if (directions)
                            for (SeatKey k : round[p].held) platform::headless::SetKey(kSeatKeys[p][k], true);
                        if (button >= 0) platform::headless::SetKey(kSeatKeys[p][button], true);
                    }
                };
                if (panel) {
                    press(false, kSeatD);
                    ASSERT_EQ(Frame(scene), 0);
                    press(false, -1);
                    ASSERT_EQ(Frame(scene), 0);
                }
                press(true, kSeatA);
                ASSERT_EQ(Frame(scene), 0);
                const DrawnFrame frame = Drawn();
                std::vector<float> blocked, dark;
                for (const Draw* d : frame.Of("csmask.bmp", 0, 442, 160, 72)) {
                    EXPECT_EQ(SpriteY(*d), 195);
                    blocked.push_back(SpriteX(*d));
                }
                for (const Draw* d : frame.Untextured())
                    if (d->Colour() == 0x80800000u) dark.push_back(d->Left() - 5);
                std::vector<float> expectedBlocked;
                for (int p = 0; p < 4; ++p) {
                    SCOPED_TRACE(testing::Message() << "player " << p + 1);
                    EXPECT_EQ(scene.DirectMode(p), panel);
                    if (panel) {
                        EXPECT_EQ(scene.Cursor(p), round[p].cursor);
                    }
                    EXPECT_EQ(scene.Decided(p), round[p].decides);
                    if (!round[p].decides) expectedBlocked.push_back(160.0f * p);
                }
                EXPECT_EQ(blocked, expectedBlocked);
                EXPECT_EQ(dark, expectedBlocked);
                platform::headless::ClearKeyboard();
            });
        }
}

TEST(CharaSelect, EscapeAndThePauseMenusQuitReturnToTheTitleWithTheRecordsUntouched) {
    DataFolder();
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "quit");
        hmtest::RunInChild([escape] {
            StartTitle(4);
            FillTeams();
            SetEvent(1, {6, 3}, 0, false, false);
            GetPlayerManager()->teams[2].activeMember = 3;
            CharaSelectScene scene;
            Frame(scene);
            for (int f = 0; f < 70; ++f) Frame(scene);
            int result = 0;
            if (escape) {
                Keys({0x01});
                result = Frame(scene);
            } else {
                result = PadTaps(scene, "0P 0N 0A 0R");
                if (result == 0) {
                    HoldPad(0, 'A');
                    result = Frame(scene);
                }
            }
            EXPECT_EQ(result, 2);
            EXPECT_EQ(TeamOf(2).activeMember, 3);
            for (int p = 0; p < 4; ++p)
                for (std::int16_t n : TeamOf(p).memberMatches) EXPECT_EQ(n, 0);
        });
    }
}

// Empty teams, a match count of 0 and counts of any value still give a
// member inside the team.
TEST(CharaSelect, OddTeamRecordsStillGiveAMemberInsideTheTeam) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(4);
        GetPlayerManager()->Reset();  // every member empty
        SetEvent(1, {9, 0}, 0, false, false);
        GetGameInfo()->progress.eventIndex = 7;
        GetGameInfo()->eventScene[3] = 9;
        GetGameInfo()->eventMatches[2] = -3;
        CharaSelectScene scene;
        Frame(scene);
        for (int p = 0; p < 4; ++p)
            for (int m = 0; m < 5; ++m) GetPlayerManager()->teams[p].memberMatches[m] = static_cast<std::int16_t>(-20000 + 7 * m);
        GetPlayerManager()->teams[0].members[1].ratings[0] = 99;
        int result = 0;
        for (int f = 0; f < 200 && result == 0; ++f) {
            HoldPad(0, f % 2 ? 'A' : '.');
            result = Frame(scene);
        }
        EXPECT_EQ(result, 9);
        for (int p = 0; p < 4; ++p) {
            EXPECT_GE(TeamOf(p).activeMember, 0);
            EXPECT_LE(TeamOf(p).activeMember, 4);
        }
    });
}

// ---- From team select ------------------------------------------------------------------

// The scene manager from team select: four people take whole groups, the
// announcement is passed with A, each person picks, and the manager is left
// on the race's id.
TEST(CharaSelect, FollowsTeamSelectAndTheAnnouncementAndLeavesForTheEvent) {
    DataFolder();
    hmtest::RunInChild(
        [] {
            StartTitle(4);
            SetProgramme(4, false, false);
            GameInfo* info = GetGameInfo();
            info->eventScene[0] = 6;
            info->eventMatches[0] = 2;
            SceneManager* manager = GetSceneManager();
            manager->sceneId = 3;
            // Taps (pad digit and key) one frame held, one released, from
            // the scene's third frame (after the press kept from before).
            struct Script {
                std::string taps;
                std::size_t at = 0;
            };
            Script team{"0A 1N1A 2N2A 3N3A"};
            Script chara{"0A 1R1A 2L2A 3R3R3A"};
            bool sawChara = false;
            Scene* current = nullptr;
            int framesIn = 0;
            for (int turn = 0; turn < 5000 && manager->sceneId != 6; ++turn) {
                if (manager->scene && manager->scene->subState != 0) ToDueFrame();
                if (manager->scene != current) {
                    current = manager->scene;
                    framesIn = 0;
                }
                for (int p = 0; p < 4; ++p) PadCentred(p);
                Script* script = nullptr;
                if (dynamic_cast<TeamSelectScene*>(current)) script = &team;
                if (auto* n = dynamic_cast<NextEventScene*>(current); n && n->Count() == 70) HoldPad(0, 'A');
                // Past the raised rate's notice of the first of two matches.
                if (dynamic_cast<CharaSelectScene*>(current)) {
                    sawChara = true;
                    if (framesIn >= 130) script = &chara;
                }
                if (script && framesIn >= 3 && framesIn % 2 == 1) {
                    while (script->at < script->taps.size() && script->taps[script->at] == ' ') ++script->at;
                    if (script->at + 1 < script->taps.size()) {
                        HoldPad(script->taps[script->at] - '0', script->taps[script->at + 1]);
                        script->at += 2;
                    }
                }
                manager->Tick();
                ++framesIn;
            }
            EXPECT_TRUE(sawChara);
            EXPECT_EQ(manager->sceneId, 6);
            EXPECT_EQ(manager->scene, nullptr) << "the race comes in its own scene";
            const int expected[4] = {0, 1, 4, 2};
            for (int p = 0; p < 4; ++p) {
                EXPECT_EQ(TeamOf(p).members[0].rosterIndex, 5 * p);
                EXPECT_EQ(TeamOf(p).activeMember, expected[p]) << p;
                EXPECT_EQ(TeamOf(p).memberMatches[expected[p]], 1);
            }
            EXPECT_EQ(info->progress.scoreRate, 1.5f) << "the first of two under the default bonus";
        },
        300);
}

}  // namespace
