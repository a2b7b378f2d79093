// The whole roster in real fights: for every roster index, a fight of four
// computer players with that character in seat 0, played on the generated
// data from the load to the results.  Each fight must end in its results,
// written into the programme's record, with no message box, and seat 0 must
// run every special its computer player asks for.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "chara/battle_cpu.h"
#include "chara/roster.h"
#include "foundation/game_info.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "tests/frontend/title_fixture.h"
#include "tests/roster/whole_fight.h"
#include "tests/support/harness.h"

namespace {

// The characters whose moves leave something in the arena that others
// must live with, one group a column of the census:
constexpr int kGaps = 11;           // dosmel
constexpr int kWhirlwind = 27;      // lufti
constexpr int kWhirlwind2 = 20;     // wonpaler
constexpr int kDoll = 2;            // pemdo
constexpr int kCompanions = 19;     // hovastri
constexpr int kBoards = 21;         // belastu
constexpr int kSeals = 16;          // sovek
constexpr int kTraps = 24;          // gorbal

struct CensusRow {
    int roster;
    int opponents[3];
    // The specials (actions) its computer player asks for: requested
    // outright, or the landing special its landing button starts.
    std::set<int> requested;
};

void PrintTo(const CensusRow& row, std::ostream* out) { *out << RosterName(row.roster); }

// Each fight meets three groups; the groups rotate so that every two of
// them meet in some fight and each meets eleven to fifteen characters in
// seat 0 (three opponents a fight cannot bring every group to everyone).
const CensusRow kCensus[] = {
    {0, {kGaps, kWhirlwind, kCompanions}, {58}},       // bofla
    {1, {kWhirlwind2, kDoll, kBoards}, {}},            // tolven
    {2, {kCompanions, kBoards, kTraps}, {60}},         // pemdo
    {3, {kCompanions, kBoards, kTraps}, {}},           // triml
    {4, {kBoards, kSeals, kGaps}, {}},                 // varolk
    {5, {kSeals, kTraps, kWhirlwind}, {}},             // ulbrosk
    {6, {kTraps, kGaps, kDoll}, {58}},                 // quistel
    {7, {kGaps, kWhirlwind2, kCompanions}, {}},        // mobrin
    {8, {kWhirlwind, kDoll, kBoards}, {60}},           // lorvanthe
    {9, {kDoll, kCompanions, kSeals}, {}},             // sotlag
    {10, {kCompanions, kBoards, kTraps}, {}},          // zanibe
    {11, {kSeals, kTraps, kWhirlwind2}, {}},           // dosmel
    {12, {kSeals, kTraps, kWhirlwind}, {}},            // krafi
    {13, {kTraps, kGaps, kDoll}, {58}},                // pim
    {14, {kGaps, kWhirlwind2, kCompanions}, {}},       // vask
    {15, {kWhirlwind, kDoll, kBoards}, {}},            // bimeso
    {16, {kCompanions, kBoards, kTraps}, {60}},        // sovek
    {17, {kCompanions, kBoards, kTraps}, {}},          // falmir
    {18, {kBoards, kSeals, kGaps}, {}},                // omdu
    {19, {kSeals, kTraps, kWhirlwind2}, {60}},         // hovastri
    {20, {kTraps, kGaps, kDoll}, {}},                  // wonpaler
    {21, {kGaps, kWhirlwind, kCompanions}, {60}},      // belastu
    {22, {kWhirlwind2, kDoll, kBoards}, {58}},         // gavi
    {23, {kDoll, kCompanions, kSeals}, {60}},          // hempo
    {24, {kBoards, kSeals, kGaps}, {}},                // gorbal
    {25, {kBoards, kSeals, kGaps}, {56}},              // pelutu
    {26, {kSeals, kTraps, kWhirlwind}, {59}},          // ximora
    {27, {kTraps, kGaps, kDoll}, {60}},                // lufti
    {28, {kGaps, kWhirlwind2, kCompanions}, {}},       // uvo
    {29, {kWhirlwind, kDoll, kBoards}, {}},            // kesabo
};

std::string Listed(const std::set<int>& actions) {
    std::ostringstream out;
    for (int a : actions) out << (out.tellp() > 0 ? " " : "") << a;
    return out.str();
}

class RosterCensus : public ::testing::TestWithParam<CensusRow> {};

TEST_P(RosterCensus, FourComputerPlayersFightToTheResultsAndSeatZeroRunsItsSpecials) {
    const CensusRow& row = GetParam();
    titletest::DataFolder();
    hmtest::RunInChild(
        [&row] {
            titletest::StartTitle();
            const int rosters[kPlayerCount] = {row.roster, row.opponents[0], row.opponents[1], row.opponents[2]};
            std::set<int> specials;
            bool ownComputerPlayer = false;
            auto watch = [&] {
                PlayerRecord* own = GetPlayerManager()->GetRecord(0);
                const CPUController* cpu = own->cpu.get();
                if (cpu && typeid(*cpu) != typeid(BattleCPU)) ownComputerPlayer = true;
                MotionState s;
                GetPlayerManager()->GetState(&s, 0);
                if (s.action >= 54 && s.action <= 60) specials.insert(s.action);
            };
            const rostertest::WholeFight fight =
                rostertest::PlayWholeFight(rosters, 77, [](int) { return false; }, watch, 0);
            std::cout << RosterName(row.roster) << ": specials " << Listed(specials) << " in "
                      << fight.fightFrames << " frames" << (ownComputerPlayer ? "" : " (the base computer player)")
                      << "\n";
            EXPECT_EQ(fight.result, 10);
            EXPECT_TRUE(hmtest::BoxTexts().empty());
            // Each team's points are its player's points of the match, at
            // least those of its place (10, 50, 100 or 200 by the order the
            // players dropped out).
            const GameProgress& progress = GetGameInfo()->progress;
            EXPECT_EQ(progress.eventIndex, 1);  // the event is over: on to the next
            EXPECT_EQ(progress.matchesPlayed, 0);
            for (int i = 0; i < kPlayerCount; ++i) {
                SCOPED_TRACE(i);
                MotionState s;
                GetPlayerManager()->GetState(&s, i);
                EXPECT_GE(s.matchPoints, KakutouScene::PlacePoints(s.place));
                EXPECT_EQ(progress.teamPoints[i], s.matchPoints);
                EXPECT_EQ(GetPlayerManager()->teams[i].memberPoints[0], s.matchPoints);
            }
            // Every character has a computer player of its own; a seat that
            // fell back on the base's would ask for none of its specials.
            EXPECT_TRUE(ownComputerPlayer) << "seat 0 plays the base computer player";
            for (int action : row.requested) EXPECT_TRUE(specials.count(action)) << "special " << action;
        },
        600);
}

INSTANTIATE_TEST_SUITE_P(Roster, RosterCensus, ::testing::ValuesIn(kCensus),
                         [](const ::testing::TestParamInfo<CensusRow>& info) {
                             return std::string(RosterName(info.param.roster));
                         });

}  // namespace
