// The fighters' level tables as a player meets them on the fight stage: the
// hit points a blow, a swing or a throw takes by the attacker's level, what
// the victim's defence leaves of it, how fast a dash runs and how soon a
// jump leaves the ground (and what poison does to both), how high a jump
// rises, and how long a downed or stunned player lies.  A level is a rating
// less the burst charges and the boost of its kind, never below 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "tests/chara/fighters_fixture.h"
#include "tests/chara/held_object_fixture.h"
#include "tests/chara/levels_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"

namespace {

using fighters::Step;

PlayerRecord* P(int i) { return GetPlayerManager()->GetRecord(i); }

KakutouChara* Behaviour(int i) { return static_cast<KakutouChara*>(GetPlayerManager()->GetBehaviour(i)); }

using fighters::FaceToFace;
using fighters::LossFromPress;

using charatest::LevelCase;

// Fresh fighters face to face; player i at the case's level of rating
// `slot`: the rating, its boost, the burst charges, poisoned or not.
void AtLevel(int i, int slot, const LevelCase& c) {
    FaceToFace();
    charatest::SetLevel(*P(i), slot, c);
    Behaviour(i)->burstCounter = c.bursts;
    if (c.poisoned) Behaviour(i)->poisonFrames = 700;
}

// A blow is worth 13, 11, 9, 7, 6, 5, 4, 3 points at levels 0 to 7 and 2
// past them, and 2 more as a plain blow; the victim takes half.
const LevelCase kBlowCases[] = {
    {"level 0", 0, 0, 0, 7.5f},
    {"level 1", 1, 0, 0, 6.5f},
    {"level 2", 2, 0, 0, 5.5f},
    {"level 3", 3, 0, 0, 4.5f},
    {"level 4", 4, 0, 0, 4.0f},
    {"level 5", 5, 0, 0, 3.5f},
    {"level 6", 6, 0, 0, 3.0f},
    {"level 7", 7, 0, 0, 2.5f},
    {"level 8, past the table", 8, 0, 0, 2.0f},
    {"far past it", 12, 0, 0, 2.0f},
    {"an attack boost of 2 lifts rating 3 to level 1", 3, 2, 0, 6.5f},
    {"a burst charge lifts rating 1 to level 0", 1, 0, 1, 7.5f},
    {"a boost beyond the rating stays at level 0", 1, 3, 0, 7.5f},
    {"a lowered boost sinks rating 5 to level 7", 5, -2, 0, 2.5f},
};

TEST(KakutouLevels, ABlowTakesTheAttackersLevelOfPoints) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        for (const LevelCase& c : kBlowCases) {
            for (const std::int16_t button : {INPUT_B, INPUT_A}) {
                SCOPED_TRACE(testing::Message() << c.name << (button == INPUT_B ? ", B" : ", A"));
                AtLevel(0, button == INPUT_B ? 0 : 1, c);
                EXPECT_NEAR(LossFromPress(button), c.expected, 1e-4f);
                EXPECT_EQ(P(1)->state.action, 28) << "flinching";
            }
        }
    });
}

// What a hit takes is its points divided by 3, 2.75, 2.5, 2.3, 2.15, 2,
// 1.9, 1.8 at the victim's defence levels 0 to 7 (and 1.8 past them), and
// never less than 1.  Here a level-0 blow of 15.
TEST(KakutouLevels, DefenceDividesWhatABlowTakes) {
    const LevelCase cases[] = {
        {"level 0", 0, 0, 0, 5.0f},
        {"level 1", 1, 0, 0, 15.0f / 2.75f},
        {"level 2", 2, 0, 0, 6.0f},
        {"level 3", 3, 0, 0, 15.0f / 2.3f},
        {"level 4", 4, 0, 0, 15.0f / 2.15f},
        {"level 5", 5, 0, 0, 7.5f},
        {"level 6", 6, 0, 0, 15.0f / 1.9f},
        {"level 7", 7, 0, 0, 15.0f / 1.8f},
        {"past the table", 9, 0, 0, 15.0f / 1.8f},
        {"a defence boost of 2 lifts rating 4 to level 2", 4, 2, 0, 6.0f},
        {"a burst charge lifts rating 3 to level 2", 3, 0, 1, 6.0f},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        fighters::LoadArena();
        for (const LevelCase& c : cases) {
            SCOPED_TRACE(c.name);
            AtLevel(1, 6, c);
            P(0)->profile.ratings[0] = 0;
            EXPECT_NEAR(LossFromPress(INPUT_B), c.expected, 1e-4f);
        }
        // A launch's fall damage on landing is divided too: 15 takes 5 at
        // level 0 and 7.5 at level 5.
        for (const int level : {0, 5}) {
            SCOPED_TRACE(testing::Message() << "landing at level " << level);
            FaceToFace();
            PlayerRecord* victim = GetPlayerManager()->GetRecord(1);
            victim->profile.ratings[6] = level;
            AttackBox box;
            box.owner = 0;
            box.facingRight = 1;
            box.noDamage = 1;
            box.knockDown = 1;
            box.knockX = 1;
            box.knockY = -3;
            box.followDamage = 15;
            Behaviour(1)->ReceiveHit(victim, GetPlayerManager()->players.get(), &box, nullptr);
            ASSERT_EQ(victim->state.action, 31);
            for (int f = 0; f < 100 && victim->state.action == 31; ++f) Step();
            EXPECT_EQ(victim->state.action, 33);
            EXPECT_NEAR(100.0f - victim->state.hitPoints, level == 0 ? 5.0f : 7.5f, 1e-4f);
        }
        // A blow of 4 as a fourth hit in a row is 2 before the division:
        // at defence level 0 it still takes 1, not two thirds.
        FaceToFace();
        P(0)->profile.ratings[0] = 8;
        P(1)->profile.ratings[6] = 0;
        P(1)->state.hitsInRow = 3;
        EXPECT_FLOAT_EQ(LossFromPress(INPUT_B), 1.0f);
    });
}

using charatest::Stick;

// A swing is worth the object's power times 2, 1.75, 1.5, 1.25, 1, 0.8,
// 0.6, 0.5 at the swinging levels 0 to 7 (0.5 past them); a power of 10
// here, of which the victim takes half.
TEST(KakutouLevels, ASwingTakesItsHoldersLevelOfTheObjectsPower) {
    const LevelCase cases[] = {
        {"level 0", 0, 0, 0, 10.0f},        {"level 1", 1, 0, 0, 8.75f},      {"level 2", 2, 0, 0, 7.5f},
        {"level 3", 3, 0, 0, 6.25f},        {"level 4", 4, 0, 0, 5.0f},       {"level 5", 5, 0, 0, 4.0f},
        {"level 6", 6, 0, 0, 3.0f},         {"level 7", 7, 0, 0, 2.5f},       {"past the table", 10, 0, 0, 2.5f},
        {"an item boost of 2 lifts rating 4 to level 2", 4, 2, 0, 7.5f},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        AtLevel(0, 2, c);
        P(0)->SetCarried(Stick());
        EXPECT_NEAR(LossFromPress(INPUT_B), c.expected, 1e-4f);
        EXPECT_EQ(P(0)->state.action, 0) << "the swing is over";
        EXPECT_NE(P(0)->carried, nullptr) << "and the stick still held";
    });
}

// A throw from a standing start flies at 21, 17.5, 15, 12.5, 11, 9, 7.5,
// 6.5, 6, 5.5, 4.5 for the throwing level less the object's class, -3 to 7,
// and at 3 otherwise; it strikes with its power scaled by the throwing level
// and 3 more.
TEST(KakutouLevels, AThrowFliesAtItsLevelsSpeed) {
    const struct {
        const char* name;
        int rating;
        std::int16_t throwClass, boost;
        float speed, damage;
    } cases[] = {
        {"level 0, class 3", 0, 3, 0, 21.0f, 23.0f},    {"level 0, class 2", 0, 2, 0, 17.5f, 23.0f},
        {"level 0, class 1", 0, 1, 0, 15.0f, 23.0f},    {"level 0", 0, 0, 0, 12.5f, 23.0f},
        {"level 1", 1, 0, 0, 11.0f, 20.5f},             {"level 2", 2, 0, 0, 9.0f, 18.0f},
        {"level 3", 3, 0, 0, 7.5f, 15.5f},              {"level 4", 4, 0, 0, 6.5f, 13.0f},
        {"level 5", 5, 0, 0, 6.0f, 11.0f},              {"level 6", 6, 0, 0, 5.5f, 9.0f},
        {"level 7", 7, 0, 0, 4.5f, 8.0f},               {"level 8, past both tables", 8, 0, 0, 3.0f, 8.0f},
        {"level 0, class 4: past the fastest", 0, 4, 0, 3.0f, 23.0f},
        {"level 7, class -1: past the slowest", 7, -1, 0, 3.0f, 8.0f},
        {"an item boost of 2 lifts rating 3 to level 1", 3, 0, 2, 11.0f, 20.5f},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        AtLevel(0, 3, {c.name, c.rating, c.boost, 0, c.speed});
        FieldObject* stick = Stick(1, c.throwClass);
        P(0)->SetCarried(stick);
        Step({INPUT_A});
        ASSERT_EQ(P(0)->state.action, 50);
        for (int f = 0; f < 20 && P(0)->carried; ++f) Step();
        ASSERT_EQ(P(0)->carried, nullptr);
        EXPECT_FLOAT_EQ(stick->vx, c.speed);
        EXPECT_FLOAT_EQ(stick->damage, c.damage);
    });
}

// A dash runs at 5.6, 5.2, 4.8, 4.4, 4.2, 3.9, 3.6, 3.0 a frame at the
// running levels 0 to 7 and not at all past them; poison runs it two levels
// slower, never slower than level 7.
TEST(KakutouLevels, ADashRunsAtItsLevelsSpeedAndPoisonSlowsIt) {
    const LevelCase cases[] = {
        {"level 0", 0, 0, 0, 5.6f},  {"level 1", 1, 0, 0, 5.2f},  {"level 2", 2, 0, 0, 4.8f},
        {"level 3", 3, 0, 0, 4.4f},  {"level 4", 4, 0, 0, 4.2f},  {"level 5", 5, 0, 0, 3.9f},
        {"level 6", 6, 0, 0, 3.6f},  {"level 7", 7, 0, 0, 3.0f},  {"level 8 stands still", 8, 0, 0, 0.0f},
        {"a speed boost of 2 lifts rating 5 to level 3", 5, 2, 0, 4.4f},
        {"poisoned at level 0 runs at level 2", 0, 0, 0, 4.8f, true},
        {"poisoned at level 4 runs at level 6", 4, 0, 0, 3.6f, true},
        {"poisoned at level 5 runs at level 7", 5, 0, 0, 3.0f, true},
        {"poisoned at level 6 runs no slower than level 7", 6, 0, 0, 3.0f, true},
        {"poisoned at level 8 runs at level 7", 8, 0, 0, 3.0f, true},
    };
    fighters::ForEachCase(cases, [](const LevelCase& c, KakutouChara*[4]) {
        AtLevel(0, 4, c);
        const float x = P(0)->state.x;
        Step({INPUT_RIGHT | INPUT_D});
        ASSERT_EQ(P(0)->state.action, 3);
        for (int f = 1; f < 10; ++f) Step({INPUT_RIGHT});
        EXPECT_EQ(P(0)->state.action, 3);
        EXPECT_NEAR(P(0)->state.x - x, 10 * c.expected, 1e-3f);
    });
}

// A jump stands on the ground for the jumping level + 3 frames before it
// leaves; poison adds 2, up to 7 in all.
TEST(KakutouLevels, AJumpLeavesTheGroundAfterItsLevelsFrames) {
    const LevelCase cases[] = {
        {"level 0", 0, 0, 0, 3},  {"level 1", 1, 0, 0, 4},  {"level 2", 2, 0, 0, 5},
        {"level 3", 3, 0, 0, 6},  {"level 4", 4, 0, 0, 7},  {"level 5", 5, 0, 0, 8},
        {"level 7", 7, 0, 0, 10}, {"a speed boost of 3 lifts rating 4 to level 1", 4, 3, 0, 4},
        {"poisoned at level 0", 0, 0, 0, 5, true},
        {"poisoned at level 2", 2, 0, 0, 7, true},
        {"poisoned at level 3: no more than 7", 3, 0, 0, 7, true},
        {"poisoned at level 5: 7", 5, 0, 0, 7, true},
    };
    fighters::ForEachCase(cases, [](const LevelCase& c, KakutouChara*[4]) {
        AtLevel(0, 5, c);
        int frames = 0;  // on the ground, from the press
        Step({INPUT_C});
        ASSERT_EQ(P(0)->state.action, 5);
        while (P(0)->state.y == 0.0f && frames < 20) {
            ++frames;
            Step();
        }
        EXPECT_EQ(frames, static_cast<int>(c.expected));
        EXPECT_EQ(P(0)->state.action, 6);
    });
}

struct Flight {
    float top;  // the height reached
    int air;    // frames in the air, the landing's included
};

// Player 0, at jumping level 0, jumps straight up holding C for the first
// `held` frames of the flight.
Flight StraightJump(int held) {
    P(0)->profile.ratings[5] = 0;
    // The take-off's last step is the flight's first frame.
    Step({INPUT_C});
    while (P(0)->state.action == 5) Step({held > 0 ? INPUT_C : 0});
    EXPECT_EQ(P(0)->state.action, 6);
    float top = P(0)->state.y;
    int air = 1;
    for (; air < 100 && P(0)->state.action == 6; ++air) {
        Step({air < held ? INPUT_C : 0});
        top = std::min(top, P(0)->state.y);
    }
    return {-top, air};
}

// A light fighter: the floaty rule of the vertical step.
struct LightFighter : KakutouChara {
    float VerticalStep(int airFrame, float vy, int held) override { return FloatyVerticalStep(airFrame, vy, held); }
};

// How high a straight jump rises and how long it stays up by the frames C
// is held into the flight: it rises at 4.2 a frame, slowed once when the
// hold ends (or at the fifth frame) by a factor the hold's length raises,
// and falls from its sixth frame in the air with 0.22 a frame more.  A
// light fighter's rise is slowed by 0.40 and 0.135 more a frame held when
// the hold ends, or by 0.26 and the same at the fifth frame (a hold of two
// weighing as one, without the base rule's cap at 4), and it falls with
// 0.15 a frame more.  Either way only the flight's first five frames count:
// held on, a jump rises as high as held five.
TEST(KakutouLevels, AJumpRisesHigherTheLongerItIsHeld) {
    const struct {
        const char* name;
        bool light;
        int held;  // frames of the flight with C held
        float top;
        int air;   // frames in the air, the landing's included
    } cases[] = {
        {"a tap", false, 0, 21.6f, 30},         {"held a frame", false, 1, 30.0f, 34},
        {"two frames", false, 2, 31.68f, 34},   {"three", false, 3, 46.68f, 42},
        {"four", false, 4, 54.96f, 46},         {"five", false, 5, 55.38f, 46},
        {"held on", false, 8, 55.38f, 46},      {"a light fighter's tap", true, 0, 18.66f, 33},
        {"light, held a frame", true, 1, 31.143f, 41}, {"light, two frames", true, 2, 33.096f, 42},
        {"light, three", true, 3, 59.175f, 57}, {"light, four", true, 4, 74.694f, 64},
        {"light, five", true, 5, 74.379f, 64},  {"light, held on", true, 8, 74.379f, 64},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        FaceToFace();
        if (c.light) GetPlayerManager()->behaviours[0] = std::make_unique<LightFighter>();
        const Flight flight = StraightJump(c.held);
        EXPECT_NEAR(flight.top, c.top, 1e-3f);
        EXPECT_EQ(flight.air, c.air);
        EXPECT_EQ(P(0)->state.action, 8);
        EXPECT_EQ(P(0)->state.y, 0.0f);
    });
}

// A downed player lies for 24 frames a recovery level and 18 more; a stun
// lasts 90 frames longer.
TEST(KakutouLevels, ADownedPlayerLiesForItsRecoveryLevel) {
    const LevelCase cases[] = {
        {"level 0", 0, 0, 0, 18},  {"level 1", 1, 0, 0, 42},  {"level 2", 2, 0, 0, 66},   {"level 3", 3, 0, 0, 90},
        {"level 4", 4, 0, 0, 114}, {"level 5", 5, 0, 0, 138}, {"level 8", 8, 0, 0, 210},
        {"a defence boost of 2 lifts rating 5 to level 3", 5, 2, 0, 90},
    };
    fighters::ForEachCase(cases, [](const LevelCase& c, KakutouChara*[4]) {
        for (const bool stunned : {false, true}) {
            SCOPED_TRACE(stunned ? "stunned" : "down");
            AtLevel(1, 7, c);
            P(1)->state.x = 300;  // the lump's body clear of the others
            const int action = stunned ? 36 : 33;
            Behaviour(1)->RunAction(P(1), GetPlayerManager()->players.get(), action, 0);
            ASSERT_EQ(P(1)->state.action, action);
            int frames = 0;
            while (P(1)->state.action == action && frames < 400) {
                ++frames;
                Step();
            }
            EXPECT_EQ(frames, static_cast<int>(c.expected) + (stunned ? 90 : 0));
            EXPECT_EQ(P(1)->state.action, stunned ? 11 : 38) << (stunned ? "hops out of the lump" : "gets up");
        }
    });
}

}  // namespace
