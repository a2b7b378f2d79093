/*
 * Checks the profiles that CharaOpen::GetProfile writes into a caller's struct, and the names
 * RosterName returns, against a fixed table. The first test walks the table and compares each row
 * with a freshly filled profile; the second passes indices outside 0 to 29 and expects a neutral
 * profile and a null name. Within each test one CharaOpen serves the whole loop, so a result must
 * not depend on earlier calls.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "chara/chara_open.h"
#include "chara/roster.h"

namespace {

struct ProfileCase {
    // Passed to both lookups, so a row is matched by this value and not by its position in the
    // table.
    int roster;
    const char* name;
    int maxHitPoints;
    // Compared slot by slot with the profile's ratings, so the order matters; the rows use 0 to 5.
    int ratings[9];
    int weight;
};

// Every character's row: hit points, the nine ratings and the weight.
const ProfileCase kProfileCases[] = {
    {0, "bofla", 210, {1, 1, 1, 1, 2, 0, 1, 0, 2}, 0},
    {1, "tolven", 200, {3, 2, 2, 3, 1, 2, 3, 2, 3}, 0},
    {2, "pemdo", 210, {4, 3, 1, 1, 3, 2, 3, 3, 2}, 0},
    {3, "triml", 230, {0, 0, 1, 3, 4, 5, 1, 5, 5}, 0},
    {4, "varolk", 180, {2, 2, 2, 2, 2, 2, 0, 2, 5}, 0},
    {5, "ulbrosk", 240, {1, 1, 1, 0, 1, 1, 4, 1, 3}, -1},
    {6, "quistel", 240, {0, 0, 0, 1, 2, 1, 5, 1, 3}, -1},
    {7, "mobrin", 200, {4, 2, 1, 0, 3, 3, 3, 2, 2}, 1},
    {8, "lorvanthe", 140, {5, 5, 5, 5, 5, 5, 5, 5, 5}, 0},
    {9, "sotlag", 230, {2, 1, 4, 4, 2, 2, 2, 3, 2}, 1},
    {10, "zanibe", 245, {1, 2, 2, 4, 4, 0, 1, 4, 3}, 1},
    {11, "dosmel", 230, {2, 3, 1, 1, 3, 3, 3, 4, 3}, 1},
    {12, "krafi", 210, {2, 2, 0, 4, 2, 1, 1, 3, 3}, 0},
    {13, "pim", 220, {3, 3, 4, 3, 1, 2, 3, 1, 2}, 1},
    {14, "vask", 160, {5, 4, 5, 4, 1, 1, 3, 3, 2}, -1},
    {15, "bimeso", 255, {4, 4, 1, 4, 5, 3, 3, 4, 4}, 0},
    {16, "sovek", 250, {1, 1, 1, 1, 3, 3, 2, 1, 2}, 1},
    {17, "falmir", 210, {3, 2, 2, 2, 1, 1, 2, 2, 2}, 0},
    {18, "omdu", 180, {4, 3, 4, 4, 1, 0, 3, 4, 2}, -1},
    {19, "hovastri", 160, {4, 5, 3, 4, 2, 3, 5, 3, 2}, -1},
    {20, "wonpaler", 210, {3, 3, 1, 1, 1, 2, 1, 1, 2}, 0},
    {21, "belastu", 240, {2, 2, 1, 1, 4, 2, 1, 5, 3}, 1},
    {22, "gavi", 240, {1, 1, 1, 2, 5, 3, 1, 3, 5}, 1},
    {23, "hempo", 209, {3, 2, 5, 5, 1, 3, 3, 1, 2}, -1},
    {24, "gorbal", 190, {4, 4, 4, 4, 1, 1, 3, 4, 2}, -1},
    {25, "pelutu", 250, {1, 1, 1, 2, 4, 3, 1, 2, 4}, 1},
    {26, "ximora", 210, {2, 2, 2, 1, 1, 1, 2, 1, 2}, 0},
    {27, "lufti", 200, {4, 4, 3, 3, 3, 3, 2, 1, 2}, 0},
    {28, "uvo", 220, {4, 2, 2, 3, 0, 2, 4, 4, 4}, 0},
    {29, "kesabo", 180, {4, 4, 1, 3, 4, 4, 3, 4, 4}, 0},
};

TEST(CharaProfile, RosterCharactersGetTheirFixedValues) {
    CharaOpen open;
    for (const ProfileCase& c : kProfileCases) {
        SCOPED_TRACE(c.name);
        CharaProfile p;
        // Fills the struct with a nonzero pattern, so a field GetProfile leaves unwritten cannot
        // pass as 0 or null by luck.
        std::memset(&p, 0xCD, sizeof p);
        open.GetProfile(&p, c.roster);
        EXPECT_STREQ(RosterName(c.roster), c.name);
        EXPECT_EQ(p.playerIndex, 0);
        EXPECT_EQ(p.rosterIndex, c.roster);
        EXPECT_EQ(p.maxHitPoints, c.maxHitPoints);
        // Current hit points start at 0 even though the maximum is set: bofla gets 210 and 0.
        EXPECT_EQ(p.hitPoints, 0);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(p.ratings[i], c.ratings[i]) << "rating " << i;
        EXPECT_EQ(p.weight, c.weight);
        EXPECT_EQ(p.keptObject, nullptr);
    }
}

TEST(CharaProfile, IndexOutsideTheRosterNamesNoCharacter) {
    CharaOpen open;
    // -1 and 30 sit just outside the valid range, so adding a thirty-first character means
    // changing the 30.
    for (int roster : {-1, 30, 1000}) {
        SCOPED_TRACE(roster);
        CharaProfile p;
        std::memset(&p, 0xCD, sizeof p);
        open.GetProfile(&p, roster);
        EXPECT_EQ(p.rosterIndex, -1);
        EXPECT_EQ(p.maxHitPoints, 0);
        EXPECT_EQ(p.hitPoints, 0);
        EXPECT_EQ(p.playerIndex, 0);
        // Row 8 also has all fives, so ratings alone don't mark an empty profile; rosterIndex -1
        // does.
        for (int r : p.ratings) EXPECT_EQ(r, 5);
        EXPECT_EQ(p.weight, 0);
        EXPECT_EQ(p.keptObject, nullptr);
        EXPECT_EQ(RosterName(roster), nullptr);
    }
}

}  // namespace
