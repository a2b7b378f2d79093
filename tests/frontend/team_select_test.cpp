// Team select: whole programmes played from the title to the next-event
// announcement in each rule combination, and the scene's undo, pause menu,
// Escape, portraits and its missing music.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "chara/chara_open.h"
#include "chara/roster.h"
#include "foundation/pack_file.h"
#include "foundation/scene_manager.h"
#include "foundation/stream_sound.h"
#include "frontend/chara_graphic_cache.h"
#include "frontend/next_event_scene.h"
#include "frontend/team_select_scene.h"
#include "match/pause_menu.h"
#include "platform/core/crt.h"
#include "platform/d3d/headless_frame.h"
#include "tests/frontend/select_fixture.h"

namespace {

using namespace selecttest;
using platform::headless::TexelRect;

// ---- Whole programmes from the title --------------------------------------------

struct ProgrammeCase {
    std::string name;
    // Played in the real program from the title; the others run the scene on
    // its own, without the portraits, whose many sliding nodes make a long
    // run of the whole program too slow for the software rasteriser.
    bool fromTitle;
    int humans;
    bool freeChoice;
    bool shared;
    std::string teamTaps;  // pad-key pairs; "0H" holds D on pad 0 for 80 frames
    // Each team's roster indexes in member order; a row of -1 is picked at
    // random (a whole group, or five different characters).
    int expected[4][5];
};

void PrintTo(const ProgrammeCase& c, std::ostream* os) { *os << c.name; }

// From the main menu: the player count, the two rule flags, then start.
std::string TitleTaps(const ProgrammeCase& c) {
    std::string taps = "0A";
    for (int i = 1; i < c.humans; ++i) taps += "0R";
    taps += "0A";
    if (c.freeChoice) taps += "0R";
    if (c.shared) taps += "0N0R0U";
    taps += "0U0A0U0A";
    return taps;
}

// Picks cells 0, 1, 2 ... in turn by the pads given: each next cell is one
// step right (and down after a row's last slot).
std::string PickInOrder(const std::vector<int>& pads) {
    std::string taps;
    for (std::size_t k = 0; k < pads.size(); ++k) {
        const std::string pad(1, static_cast<char>('0' + pads[k]));
        if (k > 0) taps += pad + "R";
        if (k > 0 && k % 5 == 0) taps += pad + "N";
        taps += pad + "A";
    }
    return taps;
}

std::vector<ProgrammeCase> ProgrammeCases() {
    std::vector<ProgrammeCase> cases;
    cases.push_back({"whole groups, one person: player 1's pad picks for the computer, a taken group is refused",
                     true, 1, false, false, "0A 0A 0N0A 0N0A 0N0A",
                     {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11, 12, 13, 14}, {15, 16, 17, 18, 19}}});
    cases.push_back({"whole groups shared by two people, the last computer seat at random", true, 2, false, true,
                     "0A 1A 0N0A 0X",
                     {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {-1, -1, -1, -1, -1}}});
    {
        // Three people alternate, each pass ending where the next begins;
        // then player 1's pad picks five in a row for the computer seat.
        const std::vector<int> pickers = {0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1, 0, 0, 1, 2, 3, 3, 3, 3, 3};
        std::vector<int> pads = pickers;
        std::replace(pads.begin(), pads.end(), 3, 0);
        ProgrammeCase c{"one by one, three people in alternating passes", false, 3, true, false, PickInOrder(pads), {}};
        int next[4] = {};
        for (std::size_t k = 0; k < pickers.size(); ++k) c.expected[pickers[k]][next[pickers[k]]++] = static_cast<int>(k);
        cases.push_back(c);
    }
    cases.push_back({"one by one shared by two people in turn, the computer seats at random", false, 2, true, true,
                     "0A 0R0A 0R0A 0R0A 0R0A  1A 1A 1R1A 1R1A 1R1A 1R1A  0X0X0X0X0X 0X0X0X0X0X",
                     {{0, 1, 2, 3, 4}, {4, 0, 1, 2, 3}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}}});
    cases.push_back({"one by one, one person, then D held alone fills every computer pick", false, 1, true, false,
                     "0A 0R0A 0R0A 0R0A 0R0A 0H",
                     {{0, 1, 2, 3, 4}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}}});
    return cases;
}

// What an earlier programme could have left: team select must clear it.
void LeaveAnOldProgramme() {
    GameInfo* info = GetGameInfo();
    info->progress.eventIndex = 1;
    info->progress.matchesPlayed = 2;
    info->progress.scoreRate = 2.0f;
    for (std::int16_t& points : info->progress.teamPoints) points = 77;
    TeamRecord& team = GetPlayerManager()->teams[2];
    team.members[0].rosterIndex = 9;
    team.memberPoints[1] = 40;
    team.activeMember = 3;
    team.memberMatches[2] = 1;
}

// Plays the taps one per presented frame of the scene they are meant for.
class ProgrammeDriver {
public:
    ProgrammeDriver(std::string title, std::string team) : title_(std::move(title)), team_(std::move(team)) {}

    void OnTurn() {
        SceneManager* manager = GetSceneManager();
        if (!manager->scene && manager->sceneId == 5 && !reachedCharaSelect) {
            reachedCharaSelect = true;
            platform::headless::PostWindowClose();
        }
        const int presented = platform::headless::PresentedFrameCount();
        if (presented == lastPresented_) return;
        lastPresented_ = presented;
        if (auto* title = dynamic_cast<TitleScene*>(manager->scene)) return OnTitleFrame(*title);
        if (auto* teams = dynamic_cast<TeamSelectScene*>(manager->scene)) {
            if (teams->subState != TeamSelectScene::kSelect) return;
            sawTeamSelect = true;
            musicPlayed |= teams->Music() && teams->Music()->playing.load();
            return Feed(team_, teamAt_);
        }
        if (auto* next = dynamic_cast<NextEventScene*>(manager->scene)) {
            ReleaseAll();
            ++announcementFrames;
            DWORD status = 0;
            if (next->Jingle() && next->Jingle()->buffer) next->Jingle()->buffer->GetStatus(&status);
            jinglePlayed |= (status & DSBSTATUS_PLAYING) != 0;
            // A new press of A ends the announcement once the jingle has begun.
            if (next->Count() >= 70 && next->Count() % 2 == 0) HoldPad(0, 'A');
        }
    }

    bool reachedCharaSelect = false;
    bool sawTeamSelect = false;
    bool musicPlayed = false;
    bool jinglePlayed = false;
    int announcementFrames = 0;

private:
    static void ReleaseAll() {
        for (int p = 0; p < 4; ++p) PadCentred(p);
    }

    void OnTitleFrame(TitleScene& title) {
        if (title.subState == TitleScene::kIntro) return HoldPad(0, 'P');
        if (title.subState == TitleScene::kLoad) return;
        if (menuFrames_ < 40) {
            if (menuFrames_++ == 0) Dirty();
            return ReleaseAll();
        }
        Feed(title_, titleAt_);
    }

    static void Dirty() { LeaveAnOldProgramme(); }

    void Feed(const std::string& taps, std::size_t& at) {
        if (holdFrames_ > 0) {
            if (--holdFrames_ == 0) ReleaseAll();
            return;
        }
        if (releasing_) {
            releasing_ = false;
            return ReleaseAll();
        }
        while (at < taps.size() && taps[at] == ' ') ++at;
        if (at + 1 >= taps.size()) return ReleaseAll();
        const int pad = taps[at] - '0';
        const char key = taps[at + 1];
        at += 2;
        if (key == 'H') {
            HoldPad(pad, 'X');
            holdFrames_ = 80;
            return;
        }
        HoldPad(pad, key);
        releasing_ = true;
    }

    std::string title_, team_;
    std::size_t titleAt_ = 0, teamAt_ = 0;
    int lastPresented_ = -1;
    int menuFrames_ = 0;
    int holdFrames_ = 0;
    bool releasing_ = false;
};

void ExpectTeams(const ProgrammeCase& c) {
    std::multiset<int> taken;
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE("team " + std::to_string(p));
        const TeamRecord& team = TeamOf(p);
        std::set<int> own;
        for (int j = 0; j < 5; ++j) {
            const CharaProfile& m = team.members[j];
            SCOPED_TRACE("member " + std::to_string(j));
            CharaProfile fixed{};
            CharaOpen().GetProfile(&fixed, m.rosterIndex);
            EXPECT_GE(m.rosterIndex, 0);
            EXPECT_LT(m.rosterIndex, 30);
            if (c.expected[p][0] >= 0) {
                EXPECT_EQ(m.rosterIndex, c.expected[p][j]);
            }
            if (!c.freeChoice) {
                EXPECT_EQ(m.rosterIndex, team.members[0].rosterIndex / 5 * 5 + j);
            }
            EXPECT_EQ(m.playerIndex, p);
            EXPECT_EQ(m.maxHitPoints, fixed.maxHitPoints);
            EXPECT_EQ(m.hitPoints, m.maxHitPoints);
            EXPECT_TRUE(std::equal(std::begin(m.ratings), std::end(m.ratings), std::begin(fixed.ratings)));
            EXPECT_EQ(team.memberPoints[j], 0);
            EXPECT_EQ(team.memberMatches[j], 0);
            own.insert(m.rosterIndex);
            taken.insert(m.rosterIndex);
        }
        EXPECT_EQ(team.activeMember, 0);
        EXPECT_EQ(own.size(), 5u) << "a team holds a character twice";
    }
    if (!c.shared) {
        EXPECT_EQ(std::set<int>(taken.begin(), taken.end()).size(), 20u) << "a character in two teams";
    }
    const GameProgress& progress = GetGameInfo()->progress;
    EXPECT_EQ(progress.eventIndex, 0);
    EXPECT_EQ(progress.matchesPlayed, 0);
    EXPECT_EQ(progress.scoreRate, 0.0f);
    for (std::int16_t points : progress.teamPoints) EXPECT_EQ(points, 0);
}

// One programme a test, so that they run side by side.
class TeamSelectProgram : public testing::TestWithParam<ProgrammeCase> {};

// From the title: the whole program, with its portraits, up to the empty
// character select.
void RunFromTheTitle(const ProgrammeCase& c) {
    std::error_code ec;
    std::filesystem::create_directory_symlink(DataFolder(), "data", ec);
    ProgrammeDriver driver(TitleTaps(c), c.teamTaps);
    hmtest::GameScript script;
    script.pads = 4;
    script.maxTurns = 60000;
    script.onTurn = [&driver](int) { driver.OnTurn(); };
    EXPECT_EQ(hmtest::RunGame(script), 0);
    ASSERT_TRUE(driver.sawTeamSelect);
    ASSERT_TRUE(driver.reachedCharaSelect);
    EXPECT_TRUE(driver.musicPlayed);
    EXPECT_TRUE(driver.jinglePlayed);
    // Ended by A soon after the jingle, well before its 360 frames.
    EXPECT_GT(driver.announcementFrames, 66);
    EXPECT_LT(driver.announcementFrames, 80);
}

// The scene on its own, the programme set as the title leaves it, up to its
// result 12.
void RunTheSceneAlone(const ProgrammeCase& c) {
    StartGame(4);
    SetProgramme(c.humans, c.freeChoice, c.shared);
    LeaveAnOldProgramme();
    TeamSelectScene scene;
    Frame(scene);
    ASSERT_EQ(scene.subState, TeamSelectScene::kSelect);
    EXPECT_TRUE(scene.Music()->playing.load());
    int result = Frame(scene);
    std::string taps;
    for (char ch : c.teamTaps)
        if (ch != ' ') taps += ch;
    for (std::size_t i = 0; i + 1 < taps.size() && result == 0; i += 2) {
        const int pad = taps[i] - '0';
        const bool hold = taps[i + 1] == 'H';
        HoldPad(pad, hold ? 'X' : taps[i + 1]);
        for (int f = 0; f < (hold ? 80 : 1) && result == 0; ++f) result = Frame(scene);
        PadCentred(pad);
        if (result == 0) result = Frame(scene);
    }
    for (int f = 0; f < 100 && result == 0; ++f) result = Frame(scene);
    EXPECT_EQ(result, 12);
}

TEST_P(TeamSelectProgram, ReachesCharacterSelectWithItsTeams) {
    DataFolder();
    const ProgrammeCase& c = GetParam();
    hmtest::RunInChild(
        [&c] {
            if (c.fromTitle)
                RunFromTheTitle(c);
            else
                RunTheSceneAlone(c);
            ExpectTeams(c);
            EXPECT_TRUE(hmtest::BoxTexts().empty()) << hmtest::BoxTexts()[0];
        },
        600);
}

std::string ProgrammeName(const testing::TestParamInfo<ProgrammeCase>& info) {
    static const char* const kNames[] = {"WholeGroups", "WholeGroupsShared", "OneByOne", "OneByOneShared",
                                         "OneByOneAutoPick"};
    return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(RuleFlags, TeamSelectProgram, testing::ValuesIn(ProgrammeCases()), ProgrammeName);

// ---- The scene on its own ----------------------------------------------------------

// Inside a child: the game started with four pads, the programme set as the
// title leaves it, and team select loaded.
void LoadTeamSelect(TeamSelectScene& scene, int humans, bool freeChoice, bool shared) {
    StartGame(4);
    SetProgramme(humans, freeChoice, shared);
    Frame(scene);
    ASSERT_EQ(scene.subState, TeamSelectScene::kSelect);
    Frame(scene);  // nothing held: the word kept from before the scene is let go
}

std::vector<int> Rosters(int player) {
    std::vector<int> rosters;
    for (const CharaProfile& m : TeamOf(player).members)
        if (m.rosterIndex != -1) rosters.push_back(m.rosterIndex);
    return rosters;
}

struct UndoCase {
    const char* name;
    int humans;
    bool freeChoice;
    bool shared;
    std::string taps;
    int currentPlayer;
    int memberIndex;
    int cursorCell;
    int pickCount;
    bool humansDone;
    std::vector<int> team0;
    std::vector<int> team1;
    std::vector<int> team2;
};

// Two people pick one by one in their alternating passes (0, 1, 1, 0 ...),
// then player 1's pad picks cell 10 for the first computer seat.
const std::string kTwoPeopleThenAComputer = "0A 1R1A 1R1A 0R0A 0R0A 1R1N1A 1R1A 0R0A 0R0A 1R1A 0R0N0A";

const UndoCase kUndoCases[] = {
    {"whole groups: B of a player who did not pick last does nothing", 2, false, false, "0N0N0A 1B", 1, 0, 10, 5, false,
     {10, 11, 12, 13, 14}, {}, {}},
    {"whole groups: the last picker's B takes the group back, the cursor to its first slot", 2, false, false,
     "0N0N0A 1R 0B", 0, 0, 10, 0, false, {}, {}, {}},
    {"one by one: the last picker's B takes back one pick and the cursor goes to it", 2, true, false,
     "0A 1R1A 1R1R 1B", 1, 0, 1, 1, false, {0}, {}, {}},
    {"one by one: B of the other person does nothing", 2, true, false, "0A 1R1A 0B", 1, 1, 1, 2, false, {0}, {1}, {}},
    {"shared: B on the next seat's turn takes back the previous seat's last member", 1, true, true,
     "0A 0R0A 0R0A 0R0A 0R0A 0L 0B", 0, 4, 4, 4, true, {0, 1, 2, 3}, {}, {}},
    {"people done: B hands the last pick back to the last person", 1, true, false,
     "0A 0R0A 0R0A 0R0A 0R0A 0N 0B", 0, 4, 4, 4, false, {0, 1, 2, 3}, {}, {}},
    {"two people done: the last person's B does not take back a computer seat's pick", 2, true, false,
     kTwoPeopleThenAComputer + " 1B", 2, 1, 10, 11, true, {0, 3, 4, 7, 8}, {1, 2, 5, 6, 9}, {10}},
    {"two people done: player 1's B takes back a computer seat's pick", 2, true, false,
     kTwoPeopleThenAComputer + " 0B", 2, 0, 10, 10, true, {0, 3, 4, 7, 8}, {1, 2, 5, 6, 9}, {}},
};

TEST(TeamSelect, UndoTakesBackTheNewestPickOfTheLastPicker) {
    DataFolder();
    for (const UndoCase& c : kUndoCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            TeamSelectScene scene;
            LoadTeamSelect(scene, c.humans, c.freeChoice, c.shared);
            ASSERT_EQ(PadTaps(scene, c.taps), 0);
            EXPECT_EQ(scene.CurrentPlayer(), c.currentPlayer);
            EXPECT_EQ(scene.MemberIndex(), c.memberIndex);
            EXPECT_EQ(scene.CursorCell(), c.cursorCell);
            // The portrait follows the cursor wherever the undo took it.
            const SpriteNode* newest = GetCharaGraphicCache()->Highlights();
            ASSERT_NE(newest, nullptr);
            while (newest->next) newest = newest->next.get();
            EXPECT_EQ(newest->gridIndex, c.cursorCell);
            EXPECT_EQ(scene.PickCount(), c.pickCount);
            EXPECT_EQ(scene.HumansDone(), c.humansDone);
            EXPECT_EQ(Rosters(0), c.team0);
            EXPECT_EQ(Rosters(1), c.team1);
            EXPECT_EQ(Rosters(2), c.team2);
            const std::vector<int> teams[3] = {Rosters(0), Rosters(1), Rosters(2)};
            for (int r = 0; r < 30; ++r) {
                int expectedOwner = -1;
                for (int t = 0; t < 3; ++t)
                    if (std::count(teams[t].begin(), teams[t].end(), r)) expectedOwner = t;
                EXPECT_EQ(scene.Owner(r), expectedOwner) << "roster " << r;
            }
        });
    }
}

// What the grid and the panel of the cursor's character show once the bars
// have grown: every owner's mark (one row above its chip) drawn before every
// chip, taken chips darkened; a rating bar a row of the strip for each pair of
// ratings, shorter by 16 for each step worse, blended twice at the best; the
// hit points twice.
TEST(TeamSelect, TheGridAndTheCursorCharactersPanelAsDrawn) {
    DataFolder();
    hmtest::RunInChild([] {
        TeamSelectScene scene;
        LoadTeamSelect(scene, 2, false, false);
        ASSERT_EQ(PadTaps(scene, "0N0A 1U1A"), 0);  // group 1 for player 0, group 0 for player 1
        for (int f = 0; f < 31; ++f) Frame(scene);
        const DrawnFrame drawn = Drawn();
        const auto chips = drawn.Of("tschip.bmp");
        std::size_t marks = 0;
        for (std::size_t i = 0; i < chips.size(); ++i) {
            const Draw& d = *chips[i];
            if (d.Source().y == 44) {
                EXPECT_EQ(marks, i) << "a mark after a chip";
                const int cell = static_cast<int>(marks);
                const int owner = cell < 5 ? 1 : 0;
                EXPECT_EQ(d.Source().x, 52.0f * owner);
                EXPECT_EQ(d.Left(), 368.0f + 52.0f * (cell % 5) - 0.5f);
                EXPECT_EQ(d.Top(), 119.0f + 44.0f * (cell / 5) - 0.5f);
                ++marks;
            } else {
                const int cell = static_cast<int>(i - marks);
                EXPECT_EQ(d.Source(), (TexelRect{52.0f * (cell % 5), 88.0f + 44.0f * (cell / 5), 52, 44}));
                EXPECT_EQ(d.Top(), 120.0f + 44.0f * (cell / 5) - 0.5f);
                EXPECT_EQ(d.Colour(), cell < 10 ? 0xFF606060u : 0xFFFFFFFFu) << cell;
            }
        }
        EXPECT_EQ(marks, 10u);
        EXPECT_EQ(chips.size(), 40u);
        // Along the bottom each team's five member frames, in its own colour.
        for (int p = 0; p < 4; ++p)
            for (int j = 0; j < 5; ++j) {
                int found = 0;
                for (const Draw* d : drawn.Of("charachip.bmp", 28.0f * p, 0, 28, 56))
                    found += SpriteX(*d) == 6 + 160 * p + 30 * j && SpriteY(*d) == 416;
                EXPECT_EQ(found, 1) << "team " << p << ", member " << j;
            }

        CharaProfile profile;
        CharaOpen().GetProfile(&profile, scene.CursorCell());
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(k);
            std::vector<const Draw*> bars;
            for (const Draw* d : drawn.Of("csparts.bmp"))
                if (d->Source().x == 143 && d->Top() == 250.0f + 20.0f * k - 0.5f) bars.push_back(d);
            const int rating = profile.ratings[k];
            const float width = 96.0f - 16.0f * static_cast<float>(rating);
            ASSERT_EQ(bars.size(), rating == 0 ? 2u : 1u);
            EXPECT_EQ(bars[0]->Source(), (TexelRect{143, 53.0f + 8.0f * static_cast<float>(k / 2), width, 7}));
            EXPECT_EQ(bars[0]->Left(), 45.5f);
            if (rating == 0) { EXPECT_EQ(bars[1]->destBlend, static_cast<DWORD>(D3DBLEND_ONE)); }
        }
        const int hp = profile.maxHitPoints;
        const int digits[3] = {hp / 100, hp / 10 % 10, hp % 10};
        for (int i = 0; i < 3; ++i) {
            if (i == 0 && digits[0] == 0) continue;
            const auto drawnDigits = drawn.Of("csparts.bmp", 140.0f + 16.0f * digits[i], 33, 15, 19);
            bool right = false, left = false;
            for (const Draw* d : drawnDigits) {
                right = right || (d->Left() == 102.5f + 15.0f * i && d->Top() == 219.5f);
                left = left || (d->Left() == 46.5f + 15.0f * i && d->Top() == 219.5f);
            }
            EXPECT_TRUE(right && left) << "digit " << i;
        }
    });
}

// With characters shared the grid darkens only what the picker's own team
// holds, and no owner's marks are drawn: player 1 takes cells 0 to 4, then
// player 2 takes cell 4 too.
TEST(TeamSelect, WithCharactersSharedTheGridDarkensWhatThePickersTeamHolds) {
    DataFolder();
    hmtest::RunInChild([] {
        TeamSelectScene scene;
        LoadTeamSelect(scene, 2, true, true);
        ASSERT_EQ(PadTaps(scene, "0A 0R0A 0R0A 0R0A 0R0A 1A"), 0);
        ASSERT_EQ(scene.CurrentPlayer(), 1);
        ASSERT_EQ(Rosters(1), std::vector<int>({4}));
        Frame(scene);
        const DrawnFrame drawn = Drawn();
        const auto chips = drawn.Of("tschip.bmp");
        ASSERT_EQ(chips.size(), 30u) << "no owner's marks";
        for (std::size_t cell = 0; cell < chips.size(); ++cell)
            EXPECT_EQ(chips[cell]->Colour(), cell == 4 ? 0xFF606060u : 0xFFFFFFFFu) << "cell " << cell;
    });
}

// After player 2 moves the cursor onto roster 3, its rating bars grow in
// from nothing: a bar appears once it would be wider than 0.
TEST(TeamSelect, RatingBarsAppearOnlyOnceTheyHaveAWidth) {
    DataFolder();
    hmtest::RunInChild([] {
        TeamSelectScene scene;
        LoadTeamSelect(scene, 2, false, false);
        ASSERT_EQ(PadTaps(scene, "0N0A 1U 1R 1R"), 0);  // player 1 takes group 1; player 2 to cell 2
        ASSERT_EQ(scene.CurrentPlayer(), 1);
        HoldPad(1, 'R');
        ASSERT_EQ(Frame(scene), 0);
        PadCentred(1);
        ASSERT_EQ(scene.CursorCell(), 3);
        ExpectGrowingBars(scene, 46);
    });
}

// The cursor wraps both ways on both axes of the grid: five slots across,
// six groups down.  Each tap shows the cursor and, with whole groups, the
// row's highlight where the new cell is, and the name plate of its
// character.
TEST(TeamSelect, TheCursorWrapsBothWaysAcrossAndDownTheGrid) {
    DataFolder();
    hmtest::RunInChild([] {
        platform::headless::SetRasterising(false);  // only the draw record is read
        TeamSelectScene scene;
        LoadTeamSelect(scene, 1, false, false);
        struct Step {
            char key;
            int slot, group;
        };
        const Step steps[] = {
            {'L', 4, 0}, {'R', 0, 0}, {'R', 1, 0}, {'R', 2, 0}, {'R', 3, 0}, {'R', 4, 0}, {'R', 0, 0},
            {'U', 0, 5}, {'N', 0, 0}, {'N', 0, 1}, {'N', 0, 2}, {'N', 0, 3}, {'N', 0, 4}, {'N', 0, 5},
            {'N', 0, 0}, {'L', 4, 0}, {'U', 4, 5}, {'U', 4, 4}, {'L', 3, 4},
        };
        for (const Step& s : steps) {
            const std::string tap = std::string("0") + s.key;
            ASSERT_EQ(PadTaps(scene, tap), 0);
            SCOPED_TRACE(testing::Message() << s.key << " to slot " << s.slot << " group " << s.group);
            EXPECT_EQ(scene.CursorCell(), 5 * s.group + s.slot);
            const DrawnFrame drawn = Drawn();
            const auto cursor = drawn.Of("csparts2.bmp", 262, 264, 60, 60);
            ASSERT_EQ(cursor.size(), 1u);
            EXPECT_EQ(cursor[0]->Left() + 0.5f + 30, 394.0f + 52 * s.slot);
            EXPECT_EQ(cursor[0]->Top() + 0.5f + 30, 142.0f + 44 * s.group);
            const auto row = drawn.Of("csparts2.bmp", 1, 265, 260, 44);
            ASSERT_EQ(row.size(), 1u);
            EXPECT_EQ(SpriteY(*row[0]), 120.0f + 44 * s.group);
            const auto plate = drawn.Of("charaname.bmp", 1.0f + 152 * s.slot, 1.0f + 40 * s.group, 150, 38);
            ASSERT_EQ(plate.size(), 1u);
            EXPECT_EQ(SpriteX(*plate[0]), 5.0f);
            EXPECT_EQ(SpriteY(*plate[0]), 108.0f);
        }
    });
}

// Once the people are done, D held alone picks at random on its first
// frame and, held on for 60 frames more, fills every remaining pick at
// random, one a frame.  Before they are done it picks once and no more.
TEST(TeamSelect, DHeldAloneForSixtyFramesFillsTheComputersPicks) {
    DataFolder();
    hmtest::RunInChild([] {
        platform::headless::SetRasterising(false);
        TeamSelectScene scene;
        LoadTeamSelect(scene, 1, true, false);
        HoldPad(0, 'X');
        for (int f = 0; f < 70; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(Rosters(0).size(), 1u) << "the person's own first frame of D";
        for (int p = 1; p < 4; ++p) EXPECT_TRUE(Rosters(p).empty()) << "player " << p;
    });
    hmtest::RunInChild([] {
        platform::headless::SetRasterising(false);
        TeamSelectScene scene;
        LoadTeamSelect(scene, 1, true, false);
        ASSERT_EQ(PadTaps(scene, "0A 0R 0A 0R 0A 0R 0A 0R 0A"), 0);
        ASSERT_EQ(Rosters(0), std::vector<int>({0, 1, 2, 3, 4}));
        ASSERT_EQ(scene.CurrentPlayer(), 1);
        auto picks = [] {
            std::size_t n = 0;
            for (int p = 1; p < 4; ++p) n += Rosters(p).size();
            return n;
        };
        HoldPad(0, 'X');
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(picks(), 1u) << "the first frame of D";
        for (int f = 2; f <= 61; ++f) {
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(picks(), f < 61 ? 1u : 2u) << "frame " << f << " of D";
        }
        for (int f = 62; f <= 64; ++f) {
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(picks(), static_cast<std::size_t>(f - 59)) << "frame " << f << " of D";
        }
        // Let go: the random picks go on to the last.
        PadCentred(0);
        for (int f = 0; f < 20; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(picks(), 15u);
    });
}

// The top bar says whose pick it is (the player's tag) and which member
// (its number), through two people's alternating passes and the computer
// seats' picks after them; once complete it shows the fifth.
TEST(TeamSelect, TheTopBarShowsWhosePickAndWhichMember) {
    DataFolder();
    hmtest::RunInChild([] {
        platform::headless::SetRasterising(false);
        TeamSelectScene scene;
        LoadTeamSelect(scene, 2, true, false);
        auto expectBar = [](int player, int member) {
            SCOPED_TRACE(testing::Message() << "player " << player + 1 << " member " << member + 1);
            const DrawnFrame drawn = Drawn();
            const auto tag = drawn.Of("teammenu.bmp", 1.0f + 73 * player, 151, 72, 28);
            ASSERT_EQ(tag.size(), 1u);
            EXPECT_EQ(SpriteX(*tag[0]), 220);
            EXPECT_EQ(SpriteY(*tag[0]), 46);
            int numbers = 0;
            for (const Draw* d : drawn.Of("teammenu.bmp", 1.0f + 16 * member, 1, 15, 22))
                numbers += SpriteX(*d) == 300 && SpriteY(*d) == 49;
            EXPECT_EQ(numbers, 1);
        };
        const int order[11][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}, {1, 2}, {1, 3}, {0, 3}, {0, 4}, {1, 4}, {2, 0}};
        for (int k = 0; k < 11; ++k) {
            Frame(scene);
            expectBar(order[k][0], order[k][1]);
            if (k == 10) break;
            // A cell down and to the right each time: ten different characters.
            const std::string pad = std::to_string(order[k][0]);
            const std::string pick = pad + "R" + pad + "N" + pad + "A";
            ASSERT_EQ(PadTaps(scene, pick), 0);
        }
        // The computer seats at random, with player 1's pad.
        for (int k = 0; k < 10; ++k) ASSERT_EQ(PadTaps(scene, "0X"), 0);
        Frame(scene);
        expectBar(3, 4);
    });
}

// Every sound of the picking: the cursor's move, an accepted pick (a random
// one too), nothing for a refused one, the undo, and the bell of cell 29
// picked by hand.
TEST(TeamSelect, EachPickSoundsAsItShould) {
    DataFolder();
    hmtest::RunInChild([] {
        TeamSelectScene scene;
        LoadTeamSelect(scene, 2, false, false);
        const std::string move = "sys00.wav", pick = "sys01.wav", undo = "sys02.wav", bell = "end00.wav";
        ExpectTapSounds(scene, {
                                   {0, 'R', {move}},
                                   {0, 'A', {pick}},
                                   {1, 'L', {move}},
                                   {1, 'A', {}},  // player 0's group
                                   {0, 'B', {undo}},
                                   {0, 'U', {move}},
                                   {0, 'L', {move}},
                                   {0, 'A', {pick, bell}},  // cell 29
                                   {1, 'X', {pick}},        // at random
                               });
        EXPECT_EQ(Rosters(0), std::vector<int>({25, 26, 27, 28, 29}));
        EXPECT_EQ(Rosters(1).size(), 5u);
    });
}

// A random pick draws the slot and then the group, again until the cell is
// free; with whole groups the group of the drawn cell is taken.
TEST(TeamSelect, ARandomPickDrawsTheSlotThenTheGroup) {
    DataFolder();
    hmtest::RunInChild([] {
        TeamSelectScene scene;
        LoadTeamSelect(scene, 1, false, false);
        ASSERT_EQ(PadTaps(scene, "0A"), 0);  // group 0 for player 0
        for (unsigned seed : {3u, 8u, 21u}) {
            SCOPED_TRACE(seed);
            const int picker = scene.CurrentPlayer();
            hm::srand(seed);
            int slot = 0, group = 0;
            do {
                slot = hm::rand() % 5;
                group = hm::rand() % 6;
            } while (scene.Owner(group * 5 + slot) != -1);
            hm::srand(seed);
            ASSERT_EQ(PadTaps(scene, "0X"), 0);
            EXPECT_EQ(scene.CursorCell(), group * 5 + slot);
            EXPECT_EQ(Rosters(picker), std::vector<int>({5 * group, 5 * group + 1, 5 * group + 2, 5 * group + 3, 5 * group + 4}));
        }
    });
}

// One by one, the last picker's button still held is not the next picker's:
// player 1 picks while player 0 holds on to the A of its own pick.
TEST(TeamSelect, ThePreviousPickersHeldButtonDoesNotSwallowTheNextPick) {
    DataFolder();
    hmtest::RunInChild([] {
        TeamSelectScene scene;
        LoadTeamSelect(scene, 2, true, false);
        HoldPad(0, 'A');
        ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(scene.CurrentPlayer(), 1);
        ASSERT_EQ(PadTaps(scene, "1R"), 0);
        HoldPad(1, 'A');
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(Rosters(1), std::vector<int>({1}));
        EXPECT_EQ(scene.CurrentPlayer(), 1);
        EXPECT_EQ(scene.MemberIndex(), 1);
    });
}

// Four people take whole groups; the finished grid takes no more input and
// the scene moves on exactly 30 frames after the last pick.
TEST(TeamSelect, WholeGroupsOfFourPeopleEndThirtyFramesAfterTheLastPick) {
    DataFolder();
    hmtest::RunInChild([] {
        TeamSelectScene scene;
        LoadTeamSelect(scene, 4, false, false);
        ASSERT_EQ(PadTaps(scene, "0A 1A 1N1A 2N2A 3N"), 0);
        EXPECT_EQ(scene.CurrentPlayer(), 3) << "player 2's A on a taken group was refused";
        HoldPad(3, 'A');
        ASSERT_EQ(Frame(scene), 0);  // the last pick
        ASSERT_TRUE(scene.Done());
        PadCentred(3);
        int frames = 0;
        int result = 0;
        while (result == 0 && frames < 100) {
            HoldPad(frames % 4, frames % 2 ? 'B' : '.');  // ignored now
            result = Frame(scene);
            ++frames;
        }
        EXPECT_EQ(result, 12);
        EXPECT_EQ(frames, 30);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(Rosters(p), std::vector<int>({5 * p, 5 * p + 1, 5 * p + 2, 5 * p + 3, 5 * p + 4}));
    });
}

// Paused after the last pick, the closing frames wait with the menu: its
// quit can still be confirmed, and once it is resumed the frames left run.
TEST(TeamSelect, TheClosingFramesWaitWhilePaused) {
    DataFolder();
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "resume");
        hmtest::RunInChild([quit] {
            TeamSelectScene scene;
            LoadTeamSelect(scene, 4, false, false);
            ASSERT_EQ(PadTaps(scene, "0A 1N1A 2N2A 3N"), 0);
            HoldPad(3, 'A');
            ASSERT_EQ(Frame(scene), 0);  // the last pick, the first closing frame
            ASSERT_TRUE(scene.Done());
            PadCentred(3);
            for (int f = 1; f < 10; ++f) ASSERT_EQ(Frame(scene), 0);
            ASSERT_EQ(PadTaps(scene, "2P"), 0);
            for (int f = 0; f < 100; ++f) ASSERT_EQ(Frame(scene), 0) << f;
            ASSERT_TRUE(scene.Pause()->paused);
            if (quit) {
                ASSERT_EQ(PadTaps(scene, "2N 2A 2R"), 0);
                HoldPad(2, 'A');
                EXPECT_EQ(Frame(scene), 2);
                return;
            }
            ASSERT_EQ(PadTaps(scene, "2P"), 0);  // closing frames 10 and 11
            EXPECT_FALSE(scene.Pause()->paused);
            int frames = 0, result = 0;
            while (result == 0 && frames < 100) {
                result = Frame(scene);
                ++frames;
            }
            EXPECT_EQ(result, 12);
            EXPECT_EQ(frames, 19) << "the last of the 30 closing frames";
        });
    }
}

// The colour of cell `cell` of the picture with colour base `base`.
std::uint32_t Cell(int base, int cell = 0) { return hm::tools::CellColour(base + cell); }

// Within 2 in every channel: a picture drawn at an opacity a hair below full.
bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
    return true;
}

TEST(TeamSelect, PauseMenuResumesOrQuitsAfterItsConfirmation) {
    DataFolder();
    hmtest::RunInChild([] {
        TeamSelectScene scene;
        LoadTeamSelect(scene, 2, true, false);
        const PauseMenu& menu = *scene.Pause();
        constexpr int kMenu = 260;  // colours of "pausemenu.bmp"
        // Player 2 pauses; player 1's pause and A change nothing meanwhile.
        ASSERT_EQ(PadTaps(scene, "1P 0P 0A 0R"), 0);
        EXPECT_TRUE(menu.paused);
        EXPECT_EQ(menu.ownerPlayer, 1);
        EXPECT_EQ(scene.PickCount(), 0);
        EXPECT_EQ(scene.CursorCell(), 0);
        auto frame = platform::headless::LastPresentedFrame();
        EXPECT_EQ(frame.At(320, 201), Cell(kMenu, 0)) << "the menu's title over the whole screen";
        EXPECT_EQ(frame.At(320, 266), hm::tools::CellFillAt("pausemenu.bmp", {1, 61, 310, 18})) << "resume highlighted";
        // Its owner resumes with the pause button; the press does not pick.
        ASSERT_EQ(PadTaps(scene, "1P"), 0);
        EXPECT_FALSE(menu.paused);
        EXPECT_EQ(scene.PickCount(), 0);
        ASSERT_EQ(PadTaps(scene, "0A"), 0);
        EXPECT_EQ(scene.PickCount(), 1);
        // B closes the menu of the last picker without taking the pick back.
        ASSERT_EQ(PadTaps(scene, "0P 0B"), 0);
        EXPECT_FALSE(menu.paused);
        EXPECT_EQ(scene.PickCount(), 1);
        // Quit, stay on the left answer, quit again and confirm on the right.
        ASSERT_EQ(PadTaps(scene, "1P 1N 1A"), 0);
        EXPECT_TRUE(menu.confirming);
        EXPECT_EQ(platform::headless::LastPresentedFrame().At(320, 266), Cell(kMenu, 8)) << "the question";
        ASSERT_EQ(PadTaps(scene, "1A"), 0);
        EXPECT_FALSE(menu.confirming);
        EXPECT_TRUE(menu.paused);
        ASSERT_EQ(PadTaps(scene, "1A 1R"), 0);
        EXPECT_EQ(menu.confirmChoice, 1);
        EXPECT_EQ(platform::headless::LastPresentedFrame().At(400, 291),
                  hm::tools::CellFillAt("pausemenu.bmp", {156, 121, 155, 18}))
            << "right answer marked";
        HoldPad(1, 'A');
        EXPECT_EQ(Frame(scene), 2);
        EXPECT_EQ(scene.PickCount(), 1);
    });
}

TEST(TeamSelect, EscapeReturnsToTheTitle) {
    DataFolder();
    hmtest::RunInChild([] {
        TeamSelectScene scene;
        LoadTeamSelect(scene, 1, false, false);
        ASSERT_EQ(PadTaps(scene, "0A"), 0);
        Keys({0x01});
        EXPECT_EQ(Frame(scene), 2);
    });
}

// The portrait under the cursor slides in from 24 px to the right and fades
// in over 18 frames; the one it replaces slides out.
TEST(TeamSelect, PortraitOfTheCursorCellSlidesIn) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(4);
        SetProgramme(1, false, false);
        CharaGraphicCache* cache = GetCharaGraphicCache();
        cache->Start();
        ASSERT_TRUE(cache->WaitLoader(60000));
        TeamSelectScene scene;
        Frame(scene);
        for (int i = 0; i < 20; ++i) Frame(scene);
        constexpr int kBackground = 100;  // "tsbg.bmp"
        auto frame = platform::headless::LastPresentedFrame();
        EXPECT_TRUE(Near(frame.At(5, 20), hm::tools::CharacterColour(0))) << "roster 0's portrait";
        HoldPad(0, 'R');
        Frame(scene);  // the cursor moves to roster 1: its node's first step
        PadCentred(0);
        for (int i = 1; i < 9; ++i) Frame(scene);
        frame = platform::headless::LastPresentedFrame();
        EXPECT_EQ(frame.At(5, 20), Cell(kBackground)) << "9th step: still 17 px to the right, the old one gone";
        EXPECT_FALSE(Near(frame.At(300, 20), hm::tools::CharacterColour(1))) << "partly faded in";
        EXPECT_FALSE(Near(frame.At(300, 20), Cell(kBackground)));
        for (int i = 9; i < 18; ++i) Frame(scene);
        frame = platform::headless::LastPresentedFrame();
        EXPECT_TRUE(Near(frame.At(5, 20), hm::tools::CharacterColour(1))) << "18th step: in place, opaque";
        EXPECT_TRUE(Near(frame.At(300, 20), hm::tools::CharacterColour(1)));
    });
}

// The last cell hides its character while it is free for the player at the
// grid: its portrait at half strength under the camouflage picture.  Taken
// by hand, both fade out of the list and the portrait itself slides in,
// unless characters are shared and the next player may take it too; a
// cell 29 that is already taken shows the portrait alone.
TEST(TeamSelect, TheLastCellHidesItsCharacterUntilItIsPicked) {
    struct Case {
        const char* name;
        bool shared;
        const char* taps;  // ending with the cursor on cell 29
        bool hidden;
        bool hiddenAfterPick;
    };
    const Case cases[] = {
        {"free", false, "0U 0L", true, false},
        {"taken by another team", false, "0U 0A 1L", false, false},
        {"in another team, shared", true, "0U 0A 1L", true, true},
    };
    DataFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartGame(4);
            SetProgramme(2, false, c.shared);
            CharaGraphicCache* cache = GetCharaGraphicCache();
            cache->Start();
            ASSERT_TRUE(cache->WaitLoader(60000));
            platform::headless::SetRasterising(false);
            TeamSelectScene scene;
            Frame(scene);
            Frame(scene);
            ASSERT_EQ(PadTaps(scene, c.taps), 0);
            ASSERT_EQ(scene.CursorCell(), 29);
            const std::string portrait = std::string(RosterName(29)) + ".bmp";
            auto settled = [&scene, &portrait](int frames, int* alpha) {
                for (int f = 0; f < frames; ++f) Frame(scene);
                const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
                const auto shown = drawn.Of(portrait, 0, 0, 640, 408);
                *alpha = shown.empty() ? -1 : shown.back()->Alpha();
                return drawn.Of("camouflage.bmp").size();
            };
            int alpha = 0;
            // The fade's degrees are a touch short of a right angle: it ends one below its target.
            EXPECT_EQ(settled(25, &alpha), c.hidden ? 1u : 0u);
            EXPECT_EQ(alpha, c.hidden ? 127 : 254);
            if (!c.hidden) return;
            ASSERT_EQ(PadTaps(scene, c.shared ? "1A" : "0A"), 0);
            bool fading = false;
            for (const SpriteNode* n = cache->Fading(); n; n = n->next.get())
                fading = fading || n->picture == cache->GetExtra(0);
            EXPECT_TRUE(fading) << "the camouflage fades out";
            EXPECT_EQ(settled(25, &alpha), c.hiddenAfterPick ? 1u : 0u);
            EXPECT_EQ(alpha, c.hiddenAfterPick ? 127 : 254);
        });
    }
}

// Music whose buffer never starts is asked a bounded number of times; the
// scene then goes on without it.
TEST(TeamSelect, MusicThatNeverStartsDoesNotHoldUpTheScene) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(4);
        SetProgramme(1, false, false);
        platform::faults::Arm("IDirectSoundBuffer::Play", DSERR_GENERIC);
        TeamSelectScene scene;
        EXPECT_EQ(Frame(scene), 0);
        platform::faults::ClearAll();
        ASSERT_EQ(scene.subState, TeamSelectScene::kSelect);
        EXPECT_FALSE(scene.Music()->playing.load());
        EXPECT_EQ(PadTaps(scene, "0. 0A"), 0);
        EXPECT_EQ(scene.PickCount(), 5);
    });
}

// Without its music the game cannot go on: the pack reader's message, then
// the window closes and nothing more is loaded.
TEST(TeamSelect, MissingMusicShowsThePacksMessageAndClosesTheProgram) {
    DataFolder();
    hmtest::RunInChild([] {
        ASSERT_TRUE(std::filesystem::create_directory("data"));
        for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
            if (entry.path().filename() != "Sound.vuk")
                std::filesystem::create_symlink(entry.path(), std::filesystem::path("data") / entry.path().filename());
        std::vector<hm::tools::PackItem> sounds;
        for (const hm::tools::Asset& a : hm::tools::Manifest())
            if (a.pack == "Sound.vuk" && a.name != "teamselect.wav") sounds.push_back({a.name, hm::tools::MakeAsset(a)});
        ASSERT_TRUE(hm::tools::WriteFile("data/Sound.vuk", hm::tools::MakePack(sounds)));
        StartGame(0);
        TeamSelectScene scene;
        EXPECT_EQ(Frame(scene), 0);
        EXPECT_EQ(hmtest::BoxTexts(), std::vector<std::string>({"ファイルが異常です。"}));
        EXPECT_TRUE(QuitQueued());
        EXPECT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.subState, TeamSelectScene::kClosing);
        EXPECT_EQ(scene.Pause(), nullptr);
        EXPECT_EQ(hmtest::BoxTexts().size(), 1u);
    });
}

}  // namespace
