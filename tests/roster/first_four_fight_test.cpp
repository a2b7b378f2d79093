// Bofla, ulbrosk, vask and pelutu in one fight to its results: a person's
// bofla at the keys against the other three as computer seats, each one's
// special seen, and the fight played again the same.
#include <gtest/gtest.h>

#include "platform/core/dinput.h"
#include "tests/frontend/title_fixture.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"

namespace {

using rostertest::MixedFight;

TEST(FirstFourFight, APersonsBoflaAndComputerUlbroskVaskAndPelutuFightToTheResultsTheSameTwice) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            titletest::StartTitle();
            constexpr int kRosters[kPlayerCount] = {0, 5, 14, 25};
            const MixedFight first = rostertest::RunMixedFight(kRosters, DIK_Z, 77);
            EXPECT_EQ(first.result, 10);
            EXPECT_TRUE(first.specials[0].count(58)) << "the person's uppercut";
            EXPECT_TRUE(first.specials[1].count(58)) << "the computer ulbrosk's special";
            EXPECT_TRUE(first.specials[2].count(56)) << "the computer vask's spinning leap";
            EXPECT_TRUE(first.specials[3].count(56)) << "the computer pelutu's rush";
            rostertest::ExpectSameFight(first, rostertest::RunMixedFight(kRosters, DIK_Z, 77));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

}  // namespace
