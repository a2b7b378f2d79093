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

// Plays the programme in a child, checks what must hold of any such run
// there, and hands its description back.
std::string PlayInChild(const hmtest::ProgrammeScript& script, bool expectEnding) {
    std::string path = (std::filesystem::temp_directory_path() / "hm-programme-XXXXXX").string();
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    hmtest::RunInChild(
        [&] {
            const ProgrammeRun run = hmtest::PlayProgramme(script);
            EXPECT_EQ(run.result, 0);
            EXPECT_EQ(run.scenes, ExpectedScenes(expectEnding));
            EXPECT_TRUE(run.boxes.empty()) << run.boxes.front();
            EXPECT_EQ(hmtest::EndingEarned(run), expectEnding) << hmtest::Describe(run);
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
    bool ending;
};

// Test listings name the case, not its bytes.
void PrintTo(const ProgrammeCase& c, std::ostream* os) { *os << c.name; }

class Programme : public testing::TestWithParam<ProgrammeCase> {};

TEST_P(Programme, PlaysFromTheTitleBackToTheTitleTheSameTwice) {
    hmtest::SharedDataSet();
    const ProgrammeCase& c = GetParam();
    hmtest::ProgrammeScript script;
    script.group = c.group;
    const std::string first = PlayInChild(script, c.ending);
    const std::string second = PlayInChild(script, c.ending);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    std::printf("%s", first.c_str());
}

const ProgrammeCase kCases[] = {
    {"team 0 wins with the first character: the ending", 0, true},
    {"team 0 wins without it: back to the title", 1, false},
};

INSTANTIATE_TEST_SUITE_P(Default, Programme, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProgrammeCase>& info) {
                             return std::string(info.param.ending ? "EndingEarned" : "EndingNotEarned");
                         });

}  // namespace
