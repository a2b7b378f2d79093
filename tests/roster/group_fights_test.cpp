// The roster's groups in whole fights: a person at the keys (player 0,
// jumping now and then and pressing A as it lands) against three computer
// seats, from the intro to the results; the specials each seat's character
// is known for are seen, and the fight plays again the same.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/core/dinput.h"
#include "tests/frontend/title_fixture.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"

namespace {

struct GroupFight {
    const char* name;
    int rosters[kPlayerCount];
    unsigned seed;
    std::vector<std::pair<int, int>> specials;  // (seat, action) seen at least once: a special or a move of its own
};

void PrintTo(const GroupFight& fight, std::ostream* out) { *out << fight.name; }

const GroupFight kGroupFights[] = {
    {"a person's bofla against computer ulbrosk, vask and pelutu", {0, 5, 14, 25}, 77,
     {{0, 58}, {1, 58}, {2, 56}, {3, 56}}},
    {"a person's tolven against computer gorbal, wonpaler and uvo", {1, 24, 20, 28}, 77,
     {{1, 56}, {2, 56}, {3, 56}}},
    {"a person's hempo against computer lorvanthe, sovek and hempo", {23, 8, 16, 23}, 77,
     {{1, 60}, {1, 56}, {2, 60}, {2, 55}, {3, 60}}},
    {"four luftis", {27, 27, 27, 27}, 3, {{1, 56}, {1, 60}, {2, 60}, {3, 60}}},
    {"a person's bofla against computer hovastri, belastu and hempo", {0, 19, 21, 23}, 77,
     {{0, 58}, {1, 60}, {2, 60}, {3, 60}}},
    // kesabo's own move is her thrust, her B (12, 13 out of a dash).
    {"a person's bofla against computer kesabo, ximora and pelutu", {0, 29, 26, 25}, 77,
     {{0, 58}, {1, 12}, {2, 59}, {3, 56}}},
};

class GroupFights : public ::testing::TestWithParam<GroupFight> {};

TEST_P(GroupFights, FightToTheResultsWithTheirSpecialsTheSameTwice) {
    const GroupFight& c = GetParam();
    titletest::DataFolder();
    hmtest::RunInChild(
        [&c] {
            titletest::StartTitle();
            const rostertest::MixedFight first = rostertest::RunMixedFight(c.rosters, DIK_Z, c.seed);
            EXPECT_EQ(first.result, 10);
            for (const auto& [seat, action] : c.specials)
                EXPECT_TRUE(first.actions[seat].count(action)) << "seat " << seat << ", action " << action;
            rostertest::ExpectSameFight(first, rostertest::RunMixedFight(c.rosters, DIK_Z, c.seed));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

INSTANTIATE_TEST_SUITE_P(Roster, GroupFights, ::testing::ValuesIn(kGroupFights));

}  // namespace
