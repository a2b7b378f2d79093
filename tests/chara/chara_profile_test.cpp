#include <gtest/gtest.h>

#include <cstring>

#include "chara/chara_open.h"
#include "chara/roster.h"

namespace {

struct ProfileCase {
    int roster;
    const char* name;
    int maxHitPoints;
    int ratings[9];
    int weight;
};

// A sample across the table: the ends, the odd hit points and each weight.
const ProfileCase kProfileCases[] = {
    {0, "bofla", 210, {1, 1, 1, 1, 2, 0, 1, 0, 2}, 0},
    {5, "ulbrosk", 240, {1, 1, 1, 0, 1, 1, 4, 1, 3}, -1},
    {8, "lorvanthe", 140, {5, 5, 5, 5, 5, 5, 5, 5, 5}, 0},
    {15, "bimeso", 255, {4, 4, 1, 4, 5, 3, 3, 4, 4}, 0},
    {16, "sovek", 250, {1, 1, 1, 1, 3, 3, 2, 1, 2}, 1},
    {23, "hempo", 209, {3, 2, 5, 5, 1, 3, 3, 1, 2}, -1},
    {25, "pelutu", 250, {1, 1, 1, 2, 4, 3, 1, 2, 4}, 1},
    {29, "kesabo", 180, {4, 4, 1, 3, 4, 4, 3, 4, 4}, 0},
};

TEST(CharaProfile, RosterCharactersGetTheirFixedValues) {
    CharaOpen open;
    for (const ProfileCase& c : kProfileCases) {
        SCOPED_TRACE(c.name);
        CharaProfile p;
        std::memset(&p, 0xCD, sizeof p);
        open.GetProfile(&p, c.roster);
        EXPECT_STREQ(RosterName(c.roster), c.name);
        EXPECT_EQ(p.playerIndex, 0);
        EXPECT_EQ(p.rosterIndex, c.roster);
        EXPECT_EQ(p.maxHitPoints, c.maxHitPoints);
        EXPECT_EQ(p.hitPoints, 0);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(p.ratings[i], c.ratings[i]) << "rating " << i;
        EXPECT_EQ(p.weight, c.weight);
        EXPECT_EQ(p.keptObject, nullptr);
    }
}

TEST(CharaProfile, IndexOutsideTheRosterNamesNoCharacter) {
    CharaOpen open;
    for (int roster : {-1, 30, 1000}) {
        SCOPED_TRACE(roster);
        CharaProfile p;
        std::memset(&p, 0xCD, sizeof p);
        open.GetProfile(&p, roster);
        EXPECT_EQ(p.rosterIndex, -1);
        EXPECT_EQ(p.maxHitPoints, 0);
        EXPECT_EQ(p.hitPoints, 0);
        EXPECT_EQ(p.playerIndex, 0);
        for (int r : p.ratings) EXPECT_EQ(r, 5);
        EXPECT_EQ(p.weight, 0);
        EXPECT_EQ(p.keptObject, nullptr);
        EXPECT_EQ(RosterName(roster), nullptr);
    }
}

}  // namespace
