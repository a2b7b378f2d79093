// Whole default programmes played by the real program, headless, by one
// scripted person and three computer seats: the scenes they pass through,
// where the staff roll leads, the results left in the game's records, no
// message box, and the same run twice from the same script.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/numeric.h"
#include "tests/support/harness.h"
#include "tests/support/programme.h"

namespace {

using hmtest::ProgrammeRun;

// The scene ids of a default programme: the title, team select, the race
// event's announcement and three races each after character select, the
// score scene, the fight event's announcement and five fights, the result,
// the staff roll, then the ending or not, and the title again.
std::vector<int> ExpectedScenes(bool ending) {
    std::vector<int> ids = {1, 2, 3, 12};
    for (int r = 0; r < 3; ++r) ids.insert(ids.end(), {5, 6});
    ids.insert(ids.end(), {10, 12});
    for (int f = 0; f < 5; ++f) ids.insert(ids.end(), {5, 9});
    ids.insert(ids.end(), {11, 13});
    if (ending) ids.push_back(14);
    ids.push_back(2);
    return ids;
}

// The scene ids of `programmes` default programmes played one after
// another, each back at the title, the last one's ending as given and any
// before it ending either way.
bool ScenesOfProgrammes(const std::vector<int>& scenes, int programmes, bool lastEnding) {
    for (unsigned endings = 0; endings < 1u << (programmes - 1); ++endings) {
        std::vector<int> all = {1};
        for (int p = 0; p < programmes; ++p) {
            const bool ending = p == programmes - 1 ? lastEnding : ((endings >> p) & 1u) != 0;
            const std::vector<int> one = ExpectedScenes(ending);
            all.insert(all.end(), one.begin() + (p == 0 ? 1 : 2), one.end());  // from the title's menu on
        }
        if (all == scenes) return true;
    }
    return false;
}

// The points each team and member should hold at the end, from the last
// programme's matches alone: a fight scores what each gathered in it and
// the points of its place (10, 50, 100, 200 from the first out to the last
// standing), at the event's rate; a race what it ended with.
void ExpectTotalsFromTheMatches(const ProgrammeRun& run) {
    constexpr int kPlacePoints[5] = {0, 10, 50, 100, 200};
    constexpr std::size_t kMatches = 8;  // three races and five fights
    ASSERT_GE(run.matches.size(), kMatches);
    int teams[4] = {}, members[4][5] = {};
    for (std::size_t k = run.matches.size() - kMatches; k < run.matches.size(); ++k) {
        const hmtest::MatchPlayed& m = run.matches[k];
        SCOPED_TRACE("match " + std::to_string(k));
        for (int t = 0; t < 4; ++t) {
            ASSERT_GE(m.member[t], 0);
            ASSERT_LT(m.member[t], 5);
            if (m.scene == 9) {
                ASSERT_GE(m.place[t], 1);
                ASSERT_LE(m.place[t], 4);
                const float scored = static_cast<float>(m.gathered[t] + kPlacePoints[m.place[t]]) * m.scoreRate;
                EXPECT_EQ(m.points[t], hm::Trunc(scored)) << "team " << t;
            }
            teams[t] += m.points[t];
            members[t][m.member[t]] += m.points[t];
        }
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(run.teamPoints[t], teams[t]) << "team " << t;
        for (int m = 0; m < 5; ++m) EXPECT_EQ(run.memberPoints[t][m], members[t][m]) << "team " << t << ", member " << m;
    }
}

// Plays the programme in a child, checks what must hold of any such run
// there, and hands its description back.  `expectEnding` -1: whatever the
// results earn.
std::string PlayInChild(const hmtest::ProgrammeScript& script, int expectEnding) {
    std::string path = (std::filesystem::temp_directory_path() / "hm-programme-XXXXXX").string();
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    hmtest::RunInChild(
        [&] {
            const ProgrammeRun run = hmtest::PlayProgramme(script);
            EXPECT_EQ(run.result, 0);
            const bool ending = expectEnding < 0 ? hmtest::EndingEarned(run) : expectEnding == 1;
            if (script.programmes == 1) {
                EXPECT_EQ(run.scenes, ExpectedScenes(ending));
            } else {
                EXPECT_TRUE(ScenesOfProgrammes(run.scenes, script.programmes, ending)) << hmtest::Describe(run);
            }
            EXPECT_TRUE(run.boxes.empty()) << run.boxes.front();
            EXPECT_EQ(hmtest::EndingEarned(run), ending) << hmtest::Describe(run);
            EXPECT_EQ(run.matches.size(), 8u * script.programmes) << "three races and five fights each";
            // Nothing of an earlier programme is left in the totals.
            ExpectTotalsFromTheMatches(run);
            if (script.fighting) {
                // Blows and tokens counted in the fights, beside the places.
                int gathered = 0;
                for (const hmtest::MatchPlayed& m : run.matches)
                    for (int t = 0; t < 4; ++t) gathered += m.gathered[t] != 0;
                EXPECT_GT(gathered, 0) << hmtest::Describe(run);
            }
            // The programme as the title left it, played to its end.
            EXPECT_EQ(run.humanPlayers, 1);
            EXPECT_EQ(run.eventIndex, 2);
            EXPECT_EQ(run.matchesPlayed, 0);
            for (int t = 0; t < 4; ++t) {
                SCOPED_TRACE("team " + std::to_string(t));
                int points = 0, matches = 0;
                for (int m = 0; m < 5; ++m) {
                    EXPECT_GE(run.roster[t][m], 0);
                    EXPECT_LT(run.roster[t][m], 30);
                    EXPECT_GE(run.memberPoints[t][m], 0);
                    points += run.memberPoints[t][m];
                    matches += run.memberMatches[t][m];
                }
                EXPECT_EQ(run.teamPoints[t], points) << "the team's total is its members' points";
                EXPECT_EQ(matches, 5) << "counted per event: the five fights";
            }
            // The person's group.
            for (int m = 0; m < 5; ++m) EXPECT_EQ(run.roster[0][m], 5 * script.group + m);
            std::ofstream(path) << hmtest::Describe(run);
        },
        900);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}

struct ProgrammeCase {
    const char* name;
    int group;
    int ending;  // -1: whatever the results earn
    bool fighting;
    int programmes = 1;
};

// Test listings name the case, not its bytes.
void PrintTo(const ProgrammeCase& c, std::ostream* os) { *os << c.name; }

class Programme : public testing::TestWithParam<ProgrammeCase> {};

TEST_P(Programme, PlaysFromTheTitleBackToTheTitleTheSameTwice) {
    hmtest::SharedDataSet();
    const ProgrammeCase& c = GetParam();
    hmtest::ProgrammeScript script;
    script.group = c.group;
    script.fighting = c.fighting;
    script.programmes = c.programmes;
    const std::string first = PlayInChild(script, c.ending);
    const std::string second = PlayInChild(script, c.ending);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    std::printf("%s", first.c_str());
}

const ProgrammeCase kCases[] = {
    {"team 0 wins with the first character: the ending", 0, 1, false},
    {"team 0 wins without it: back to the title", 1, 0, false},
    {"the computer fighters fight it out, two programmes in a row", 0, -1, true, 2},
};

INSTANTIATE_TEST_SUITE_P(Default, Programme, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProgrammeCase>& info) {
                             if (info.param.fighting) return std::string("ComputersFighting");
                             return std::string(info.param.ending ? "EndingEarned" : "EndingNotEarned");
                         });

}  // namespace
