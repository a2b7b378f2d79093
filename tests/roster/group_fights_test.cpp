// The roster's groups in whole fights: a person at the keys (player 0,
// jumping now and then and pressing A as it lands, or playing a script of
// its own) against three computer seats, from the intro to the results;
// the specials each seat's character is known for are seen, and the fight
// plays again the same.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "platform/core/dinput.h"
#include "platform/core/headless.h"
#include "roster/krafi.h"
#include "tests/frontend/title_fixture.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"

namespace {

// The person's keys for a frame of the fight; false: none of its own.
using PersonKeys = bool (*)(int frame);

struct GroupFight {
    const char* name;
    int rosters[kPlayerCount];
    unsigned seed;
    std::vector<std::pair<int, int>> specials;  // (seat, action) run at least once: a special or a move of its own
    std::vector<std::pair<int, int>> objects = {};  // (seat, kind) of a field object its moves made, seen
    // (seat, action, animation) seen at least once: a move that is a form of
    // a shared action rather than a special of its own.
    std::vector<std::tuple<int, int, int>> forms = {};
    PersonKeys keys = nullptr;  // null: the jumping person pressing A as it lands
};

void PrintTo(const GroupFight& fight, std::ostream* out) { *out << fight.name; }

// Down exactly these keys.
void Press(std::initializer_list<int> codes) {
    platform::headless::ClearKeyboard();
    for (int code : codes)
        if (code != 0) platform::headless::SetKey(code, true);
}

// Krafi at the keys goes after her specials: she takes the counter stance
// (A) when a weapon thrown by someone else flies at her; with a weapon in
// her hands she dashes at the nearest opponent and strikes with B out of
// the dash (the dashing slash); empty-handed she walks to the nearest
// weapon on the floor and picks it up (down and A over it); any other
// object she throws away.  Presses are made every other frame, so that
// each one is a fresh press.
bool KrafiKeys(int frame) {
    PlayerManager* manager = GetPlayerManager();
    const PlayerRecord* me = manager->GetRecord(0);
    const MotionState& own = me->state;
    const bool press = frame % 2 == 0;
    if (!own.inPlay || own.airborne) return false;
    if (own.action != 0 && own.action != 1 && own.action != 3) return false;

    const FieldObject* floorWeapon = nullptr;
    for (const FieldObject* o = GetFieldObjectList()->head.next; o; o = o->next) {
        if (!roster::IsKrafiWeapon(o)) continue;
        if (o->inFlight && o->owner != 0 && std::fabs(o->x - own.x) < 100 && std::fabs(o->z - own.z) < 18) {
            Press({press ? DIK_Z : 0});
            return true;
        }
        if (!o->inFlight && o->pickable &&
            (!floorWeapon || std::fabs(o->x - own.x) < std::fabs(floorWeapon->x - own.x)))
            floorWeapon = o;
    }
    const FieldObject* held = me->carried.get();
    if (held && !roster::IsKrafiWeapon(held)) {
        Press({press ? DIK_Z : 0});
        return true;
    }
    if (held) {
        const MotionState* aim = nullptr;
        for (int i = 1; i < kPlayerCount; ++i) {
            const MotionState& s = manager->GetRecord(i)->state;
            if (s.inPlay && (!aim || std::fabs(s.x - own.x) < std::fabs(aim->x - own.x))) aim = &s;
        }
        if (!aim) return false;
        const int way = aim->x >= own.x ? DIK_RIGHT : DIK_LEFT;
        Press({way, DIK_V, own.action == 3 && own.actionFrames >= 3 && press ? DIK_X : 0});
        return true;
    }
    if (!floorWeapon) return false;
    const float dx = floorWeapon->x - own.x, dz = floorWeapon->z - own.z;
    if (std::fabs(dx) < 12 && std::fabs(dz) < 8) {
        Press({DIK_DOWN, press ? DIK_Z : 0});
        return true;
    }
    Press({std::fabs(dx) >= 12 ? (dx > 0 ? DIK_RIGHT : DIK_LEFT) : 0,
           std::fabs(dz) >= 8 ? (dz > 0 ? DIK_DOWN : DIK_UP) : 0});
    return true;
}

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
    {"a person's bofla against computer triml, bimeso and vask", {0, 3, 15, 14}, 77, {{1, 56}, {3, 56}}, {},
     {{1, 15, 44}, {2, 12, 41}}},
    // kesabo's own move is her thrust, her B (12, 13 out of a dash).
    {"a person's bofla against computer kesabo, ximora and pelutu", {0, 29, 26, 25}, 77,
     {{0, 58}, {1, 12}, {2, 59}, {3, 56}}},
    {"a person's krafi after her slash and catch against computer varolk, falmir and bofla", {12, 4, 17, 0}, 77,
     {{0, 56}, {0, 57}, {1, 56}, {1, 21}}, {{2, 100}}, {}, KrafiKeys},
};

class GroupFights : public ::testing::TestWithParam<GroupFight> {};

TEST_P(GroupFights, FightToTheResultsWithTheirSpecialsTheSameTwice) {
    const GroupFight& c = GetParam();
    titletest::DataFolder();
    hmtest::RunInChild(
        [&c] {
            titletest::StartTitle();
            auto run = [&c] {
                return c.keys ? rostertest::RunMixedFight(c.rosters, c.keys, c.seed)
                              : rostertest::RunMixedFight(c.rosters, DIK_Z, c.seed);
            };
            const rostertest::MixedFight first = run();
            EXPECT_EQ(first.result, 10);
            for (const auto& [seat, action] : c.specials)
                EXPECT_TRUE(first.actions[seat].count(action)) << "seat " << seat << ", action " << action;
            for (const auto& [seat, kind] : c.objects)
                EXPECT_TRUE(first.objects[seat].count(kind)) << "seat " << seat << ", object kind " << kind;
            for (const auto& [seat, action, anim] : c.forms)
                EXPECT_TRUE(first.shown[seat].count({action, anim}))
                    << "seat " << seat << ", action " << action << ", animation " << anim;
            rostertest::ExpectSameFight(first, run());
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

INSTANTIATE_TEST_SUITE_P(Roster, GroupFights, ::testing::ValuesIn(kGroupFights));

}  // namespace
