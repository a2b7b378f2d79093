// Downed players on the fight stage: lifting one with B, carrying it above
// the carrier, throwing it so that it strikes another player and lands hurt,
// the throw's strength by the action it came out of, leaping onto a downed
// player with A, and the carried player's ways of getting free.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

#include "chara/chara_open.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "tests/chara/fighters_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"

namespace {

KakutouChara* behaviours[4];

PlayerRecord* P(int i) { return GetPlayerManager()->GetRecord(i); }

// The four fighters with their animations (so that blows find their hurt
// boxes); player 1 lies down 20 in front of player 0 (or `across` to its
// right, to its left when less than 0).
void LieDownBeforePlayer0(float across = 20) {
    fighters::SetUpPlayers(behaviours);
    fighters::GiveAnimations();
    MotionState& down = P(1)->state;
    down.x = P(0)->state.x + across;
    down.action = 33;
    down.hitStatus = 2;
    down.downFrames = 0;
    down.animId = 19;
    P(1)->profile.ratings[7] = 5;  // the slowest to get up: 138 frames
    GetAttackList()->DeleteAll();
    GetPickupList()->Clear();
}

using fighters::Step;

// Player 0 presses B by player 1 and lifts it; the lift is over afterwards.
void Lift() {
    Step({INPUT_B});
    ASSERT_EQ(P(0)->state.action, 40);
    ASSERT_EQ(P(0)->state.partner, 1);
    for (int f = 0; f < 5; ++f) Step();
    ASSERT_EQ(P(0)->state.action, 0);
}

TEST(KakutouCarry, ALiftedPlayerIsCarriedAboveAndThrownIntoAnother) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        LieDownBeforePlayer0();
        Step({INPUT_B});
        const MotionState& carrier = P(0)->state;
        const MotionState& carried = P(1)->state;
        EXPECT_EQ(carrier.action, 40);
        EXPECT_EQ(carried.action, 34);
        EXPECT_EQ(carried.airborne, 1);
        EXPECT_EQ(carried.hitStatus, 1);
        Step();
        EXPECT_EQ(carried.x, carrier.x) << "taken to the carrier";
        EXPECT_EQ(carried.y, carrier.y);
        Step();
        EXPECT_EQ(carried.y, carrier.y - 25) << "raised from the lift's third frame";
        for (int f = 0; f < 3; ++f) Step();
        EXPECT_EQ(carrier.action, 0);
        EXPECT_EQ(carrier.partner, 1);
        EXPECT_EQ(carried.hitStatus, 0);
        EXPECT_EQ(carrier.animId, 23) << "standing with a load";
        EXPECT_EQ(carried.y, carrier.y - 58);

        // Walking carries it along; turning turns it round too.
        const bool facing = carried.facingRight;
        for (int f = 0; f < 10; ++f) Step({INPUT_RIGHT});
        EXPECT_EQ(carrier.action, 1);
        EXPECT_GE(carrier.x, 214.0f);
        EXPECT_EQ(carried.x, carrier.x);
        EXPECT_EQ(carried.z, carrier.z + 0.0001f);
        Step({INPUT_LEFT});
        EXPECT_NE(carried.facingRight, facing);
        Step({INPUT_RIGHT});
        Step();

        // Player 2 stands where the thrown body comes down.
        P(2)->state.x = carrier.x + 112;
        const float hp1 = carried.hitPoints, hp2 = P(2)->state.hitPoints;
        const float from = carried.x;
        Step({INPUT_B});
        EXPECT_EQ(carrier.action, 41);
        for (int f = 0; f < 5 && carried.action == 34; ++f) Step();
        EXPECT_EQ(carrier.partner, -1) << "let go at the throw's frame 5";
        EXPECT_EQ(carried.action, 32) << "thrown as a projectile";
        const float thrownFrom = carried.x, thrownAt = carried.y;
        Step();
        EXPECT_NEAR(carried.x - thrownFrom, 3.5f, 1e-4f) << "flying 3.5 a frame";
        EXPECT_NEAR(carried.y - thrownAt, -1.0f, 1e-4f) << "rising half its 2 a frame";
        std::set<int> actions2;
        int f = 0;
        for (; f < 120 && carried.action == 32; ++f) {
            Step();
            actions2.insert(P(2)->state.action);
        }
        EXPECT_EQ(carried.action, 33) << "down where it landed";
        EXPECT_EQ(carried.y, 0.0f);
        EXPECT_GT(carried.x, from + 20);
        const int c = std::max(6 - P(0)->profile.ratings[0], 1);
        EXPECT_FLOAT_EQ(hp1 - carried.hitPoints, static_cast<float>(c)) << "hurt by the landing";
        EXPECT_LT(P(2)->state.hitPoints, hp2) << "the body struck player 2";
        EXPECT_EQ(P(2)->state.lastAttacker, 0) << "for the thrower";
        EXPECT_TRUE(actions2.count(31)) << "and knocked it down";
        EXPECT_FALSE(GetPickupList()->Empty()) << "a token for the thrower";
    });
}

struct ThrowCase {
    const char* name;
    int before;  // the action the throw came out of
    int weight;  // of the thrown player
    int extra;   // added to the base damage
    float follow;
};

const ThrowCase kThrowCases[] = {
    {"standing, light", 0, -1, 0, 13 - 2},
    {"standing, heavy", 0, 1, 0, 15 + 2},
    {"out of a dash", 3, 0, 1, 14 * 1.2f},
    {"out of a jump", 6, 0, 1, 14 * 1.5f},
    {"out of a dash jump, heavy", 7, 1, 2, 15 * 1.2f * 1.5f + 2},
};

TEST(KakutouCarry, AThrowIsStrongerOutOfADashAndAJump) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        for (const ThrowCase& c : kThrowCases) {
            SCOPED_TRACE(c.name);
            LieDownBeforePlayer0();
            Lift();
            P(1)->profile.weight = static_cast<std::int16_t>(c.weight);
            P(0)->profile.ratings[0] = 4;
            P(0)->state.action = c.before == 6 || c.before == 7 ? 42 : 41;
            P(0)->state.actionFrames = 4;
            behaviours[0]->scratch[0] = c.before;
            EXPECT_FALSE(behaviours[0]->FollowUpAfterThrow(P(0))) << "only at frame 5";
            P(0)->state.actionFrames = 5;
            ASSERT_TRUE(behaviours[0]->FollowUpAfterThrow(P(0)));
            const AttackBox* notice = P(1)->hitNotices.get();
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->next, nullptr);
            EXPECT_FLOAT_EQ(notice->damage, static_cast<float>(2 + c.extra));
            EXPECT_FLOAT_EQ(notice->followDamage, c.follow);
            EXPECT_EQ(notice->reaction, 2);
            EXPECT_EQ(notice->knockX, 3.5f);
            EXPECT_EQ(notice->knockY, -2.0f);
            EXPECT_EQ(notice->owner, 0);
            EXPECT_EQ(notice->facingRight, P(0)->state.facingRight);
            EXPECT_TRUE(notice->noDamage && notice->knockDown);
            EXPECT_EQ(P(0)->state.partner, -1);
            EXPECT_FALSE(behaviours[0]->FollowUpAfterThrow(P(0))) << "nobody left to throw";
        }
    });
}

// Player 0 lifts player 1 lying before it, jumps to the right with it and,
// off the ground, presses B: the first frame of the air throw.  `x` is
// where the carrier was in the frame before.
void IntoAirThrow(float& x) {
    Lift();
    const MotionState& carrier = P(0)->state;
    const std::int16_t right = INPUT_RIGHT;
    Step({static_cast<std::int16_t>(INPUT_C | INPUT_RIGHT)});
    for (int f = 0; f < 20 && carrier.action != 6; ++f) Step({right});
    ASSERT_EQ(carrier.action, 6);
    Step({right});
    ASSERT_LT(carrier.y, -4.0f) << "off the ground";
    x = carrier.x;
    Step({static_cast<std::int16_t>(INPUT_B | INPUT_RIGHT)});
    ASSERT_EQ(carrier.action, 42);
}

// B in the air throws the carried player out of the jump: the carrier flies
// on along its jump, lets go at the throw's fifth frame and lands; the
// thrown body, sent harder out of a jump, takes one more when it lands.
TEST(KakutouCarry, ACarrierThrowsInTheAirAndComesDownAlongItsJump) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        LieDownBeforePlayer0();
        P(0)->profile.ratings[0] = 4;
        const MotionState& carrier = P(0)->state;
        const MotionState& carried = P(1)->state;
        const float hp = carried.hitPoints;
        float x = 0;
        IntoAirThrow(x);
        EXPECT_EQ(carrier.animId, 28);
        EXPECT_GT(carrier.x, x) << "on with the jump's speed";
        for (int f = 1; f < 5; ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(carrier.partner, 1);
            EXPECT_EQ(carried.action, 34);
            EXPECT_EQ(carried.x, carrier.x) << "held above until the throw";
            EXPECT_EQ(carried.y, carrier.y - 58);
            Step();
        }
        Step();
        EXPECT_EQ(carrier.partner, -1) << "let go at frame 5";
        EXPECT_EQ(carried.action, 32) << "thrown";
        for (int f = 0; f < 60 && carrier.action == 42; ++f) Step();
        EXPECT_EQ(carrier.action, 8) << "lands";
        EXPECT_EQ(carrier.y, 0.0f);
        for (int f = 0; f < 120 && carried.action == 32; ++f) Step();
        EXPECT_EQ(carried.action, 33);
        const int c = std::max(6 - P(0)->profile.ratings[0], 1) + 1;
        EXPECT_FLOAT_EQ(hp - carried.hitPoints, static_cast<float>(c));
    });
}

// A carrier struck while it throws in the air is struck as one in the air:
// a blow that makes a player on the floor flinch knocks it flying, down to
// the floor, where it gets up; a box that sweeps the floor passes under it.
TEST(KakutouCarry, ACarrierStruckInItsAirThrowIsStruckInTheAir) {
    const struct {
        const char* name;
        std::int32_t kind;
        bool struck;
    } cases[] = {
        {"a blow that would make it flinch", 0, true},
        {"a box that sweeps the floor", 4, false},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        LieDownBeforePlayer0();
        float x = 0;
        IntoAirThrow(x);
        const MotionState& carrier = P(0)->state;
        for (int f = 1; f < 7; ++f) Step();
        ASSERT_EQ(carrier.action, 42);
        ASSERT_LT(carrier.y, -4.0f) << "still in the air after the throw";
        EXPECT_EQ(carrier.airborne, 1);
        const float hp = carrier.hitPoints;
        auto* blow = new AttackBox;
        blow->kind = c.kind;
        blow->owner = 2;
        blow->facingRight = 1;
        blow->damage = 5;
        blow->knockX = 2;
        blow->knockY = -3;
        P(0)->AddHitNotice(blow);
        Step();
        if (!c.struck) {
            EXPECT_EQ(carrier.action, 42);
            EXPECT_EQ(carrier.hitPoints, hp);
            return;
        }
        EXPECT_EQ(carrier.action, 31) << "knocked flying";
        for (int f = 0; f < 400 && carrier.action != 0; ++f) Step();
        EXPECT_EQ(carrier.action, 0) << "up again";
        EXPECT_EQ(carrier.y, 0.0f) << "on the floor";
        EXPECT_EQ(carrier.airborne, 0);
    });
}

struct LeapCase {
    const char* name;
    int getsUpAt;  // frame of the leap at which player 1 stands up; -1 never
    bool struck;
    bool dashing;  // the A that leaps is a dash's
};

// The leap strikes for 6 less the A rating (at least 1), one more when the
// A that started it was a dash's.
const LeapCase kLeapCases[] = {
    {"the leap lands on the downed player", -1, true, false},
    {"a player up before frame 9 is missed", 5, false, false},
    {"a leap out of a dash's A lands one harder", -1, true, true},
};

TEST(KakutouCarry, ALeapStrikesADownedPlayerStillLying) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        for (const LeapCase& c : kLeapCases) {
            SCOPED_TRACE(c.name);
            LieDownBeforePlayer0();
            const float hp = P(1)->state.hitPoints;
            if (c.dashing) Step({INPUT_RIGHT | INPUT_D});
            Step({c.dashing ? INPUT_RIGHT | INPUT_A : INPUT_A});
            ASSERT_EQ(P(0)->state.action, 39);
            EXPECT_EQ(P(0)->state.partner, -1);
            bool landed = false;
            for (int f = 1; f < 60 && !landed; ++f) {
                if (f == c.getsUpAt) {
                    P(1)->state.action = 0;
                    P(1)->state.hitStatus = 0;
                }
                Step();
                landed = P(0)->state.action == 8 || P(0)->state.action == 0;
            }
            EXPECT_TRUE(landed);
            const float damage = static_cast<float>(std::max(6 - P(0)->profile.ratings[1], 1) + (c.dashing ? 1 : 0));
            EXPECT_FLOAT_EQ(hp - P(1)->state.hitPoints, c.struck ? damage : 0.0f);
            if (c.struck) {
                EXPECT_GT(P(0)->state.x, P(1)->state.x) << "rebounded on across";
            }
        }
    });
}

TEST(KakutouCarry, ACarriedPlayerGetsFreeWhenItsTimeComesOrItsCarrierIsLaunched) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        // Its time runs out while the carrier walks: it hops free and the
        // carrier stumbles back.
        LieDownBeforePlayer0();
        Lift();
        std::set<int> carried;
        for (int f = 0; f < 400 && P(1)->state.action == 34; ++f) Step({INPUT_RIGHT});
        EXPECT_EQ(P(1)->state.action, 11) << "broke free";
        EXPECT_EQ(P(0)->state.partner, -1);
        Step();
        EXPECT_EQ(P(0)->state.action, 30);
        for (int f = 0; f < 100; ++f) {
            Step();
            carried.insert(P(1)->state.action);
        }
        EXPECT_EQ(P(1)->state.y, 0.0f) << "back on the floor";
        EXPECT_EQ(P(0)->state.action, 0);
        EXPECT_TRUE(carried.count(8)) << "landed";

        // The carrier is knocked flying: the carried player drops and gets up.
        LieDownBeforePlayer0();
        Lift();
        AttackBox blow;
        blow.owner = 2;
        blow.facingRight = 1;
        blow.damage = 5;
        blow.knockDown = 1;
        blow.knockX = 2;
        blow.knockY = -3;
        behaviours[0]->ReceiveHit(P(0), GetPlayerManager()->players.get(), &blow, nullptr);
        ASSERT_EQ(P(0)->state.action, 31);
        Step();
        EXPECT_EQ(P(0)->state.partner, -1);
        Step();
        EXPECT_EQ(P(1)->state.action, 11) << "up and away at once";
        EXPECT_EQ(P(0)->state.action, 31) << "the carrier flies on, not held back by a struggle";
    });
}

// A carried player whose time comes hops free 2.7 a frame the way its
// carrier faces (and 3 up), whichever way that is.
TEST(KakutouCarry, ACarriedPlayerBreaksFreeTheWayItsCarrierFaces) {
    const struct {
        const char* name;
        float across;  // where it lay before the lift
        float vx;
    } cases[] = {
        {"lifted from the right, facing right", 20, 2.7f},
        {"lifted from the left, turned left", -20, -2.7f},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        LieDownBeforePlayer0(c.across);
        Lift();
        if (c.across < 0) Step({INPUT_LEFT});  // the lift leaves the carrier facing as it was: it turns
        ASSERT_EQ(P(0)->state.facingRight, c.across > 0 ? 1 : 0);
        for (int f = 0; f < 400 && P(1)->state.action == 34; ++f) Step();
        ASSERT_EQ(P(1)->state.action, 11) << "broke free";
        for (int f = 0; f < 3; ++f) {
            SCOPED_TRACE(f);
            const float x = P(1)->state.x;
            Step();
            EXPECT_NEAR(P(1)->state.x - x, c.vx, 1e-4f);
        }
    });
}

TEST(KakutouCarry, ACarryNeverReachesThroughAPlayerThatIsNotThere) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        for (int partner : {-2, 4, 7, 300}) {
            SCOPED_TRACE(partner);
            LieDownBeforePlayer0();
            for (int a : {40, 41, 42, 31}) {
                P(0)->state.partner = static_cast<std::int16_t>(partner);
                behaviours[0]->RunAction(P(0), GetPlayerManager()->players.get(), a, 0);
                behaviours[0]->EndFrame(P(0), GetPlayerManager()->players.get());
                for (int f = 0; f < 6; ++f) Step();
            }
            EXPECT_EQ(P(1)->state.action, 33) << "the downed player was never touched";
        }
    });
}

// B lifts, A leaps at a downed player up to 36 across and 16 in depth,
// either side, edges included; farther, the press is a plain blow.
TEST(KakutouCarry, ADownedPlayerIsReachedWithin36AcrossAnd16Deep) {
    const struct {
        float dx, dz;
        bool reached;
    } cases[] = {
        {36, 0, true},  {-36, 0, true},  {36.5f, 0, false}, {-36.5f, 0, false},
        {0, 16, true},  {0, -16, true},  {0, 16.5f, false}, {0, -16.5f, false},
        {36, 16, true},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        fighters::LoadArena();
        for (const auto& c : cases) {
            for (const std::int16_t button : {INPUT_B, INPUT_A}) {
                SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dz << (button == INPUT_B ? ": B" : ": A"));
                LieDownBeforePlayer0();
                P(1)->state.x = P(0)->state.x + c.dx;
                P(1)->state.z = P(0)->state.z + c.dz;
                Step({button});
                const int reaching = button == INPUT_B ? 40 : 39, blow = button == INPUT_B ? 12 : 16;
                EXPECT_EQ(P(0)->state.action, c.reached ? reaching : blow);
            }
        }
    });
}

// Carried, a downed player's time runs 3 a frame (its own frame and 2 more):
// at recovery level 5 (138 frames), lying 3 frames when it is lifted, it
// breaks free as its time comes in the 45th frame after the lift; a throw
// on the ground lasts 16 frames.
TEST(KakutouCarry, ACarriedPlayersTimeRunsThreeAFrame) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        LieDownBeforePlayer0();
        P(1)->state.downFrames = 2;
        int frames = 0;
        Step({INPUT_B});
        ASSERT_EQ(P(0)->state.action, 40);
        while (P(1)->state.action == 34 && frames < 400) {
            ++frames;
            Step();
        }
        EXPECT_EQ(frames, 45);
        EXPECT_EQ(P(1)->state.action, 11) << "broke free";

        LieDownBeforePlayer0();
        Lift();
        Step({INPUT_B});
        ASSERT_EQ(P(0)->state.action, 41);
        frames = 0;
        while (P(0)->state.action == 41 && frames < 60) {
            ++frames;
            Step();
        }
        EXPECT_EQ(frames, 16);
    });
}

// A carried player struck hard enough to take stun (more than 1) is no
// longer carried; a graze of 1 leaves it in its carrier's hands.
TEST(KakutouCarry, OnlyAHitWithStunFreesACarriedPlayer) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        for (const float damage : {1.0f, 2.0f}) {
            SCOPED_TRACE(damage);
            LieDownBeforePlayer0();
            Lift();
            AttackBox blow;
            blow.owner = 2;
            blow.facingRight = 1;
            blow.damage = damage;
            blow.knockDown = 1;
            blow.knockX = 2;
            blow.knockY = -3;
            behaviours[1]->ReceiveHit(P(1), GetPlayerManager()->players.get(), &blow, nullptr);
            ASSERT_EQ(P(1)->state.action, 31);
            Step();
            EXPECT_EQ(P(0)->state.partner, damage > 1 ? -1 : 1);
        }
    });
}

// A leap that struck a downed player rebounds from it at frame 15, up at
// 1.5 and 4.05 a frame across the way the leaper faces, or the way held;
// 1.125 in depth alone when up or down is held, both times 0.785 on a
// diagonal.
TEST(KakutouCarry, ALeapReboundsTheWayHeld) {
    const struct {
        const char* name;
        std::int16_t held;
        float vx, vz;
        float across = 20;  // where the downed player lies; left of the leaper when less than 0
    } cases[] = {
        {"nothing held", 0, 4.05f, 0},
        {"back held", INPUT_LEFT, -4.05f, 0},
        {"up held", INPUT_UP, 0, -1.125f},
        {"down and forward held", INPUT_DOWN | INPUT_RIGHT, 4.05f * 0.785f, 1.125f * 0.785f},
        {"facing left, nothing held", 0, -4.05f, 0, -20},
        {"facing left, back held", INPUT_RIGHT, 4.05f, 0, -20},
        {"facing left, up and forward held", INPUT_UP | INPUT_LEFT, -4.05f * 0.785f, -1.125f * 0.785f, -20},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        LieDownBeforePlayer0(c.across);
        Step({INPUT_A});
        ASSERT_EQ(P(0)->state.action, 39);
        ASSERT_EQ(P(0)->state.facingRight, c.across > 0 ? 1 : 0);
        for (int f = 1; f < 15; ++f) Step();
        const float x = P(0)->state.x, y = P(0)->state.y, z = P(0)->state.z;
        Step({c.held});
        ASSERT_EQ(P(0)->state.action, 39);
        EXPECT_NEAR(P(0)->state.x - x, c.vx, 1e-4f);
        EXPECT_NEAR(P(0)->state.z - z, c.vz, 1e-4f);
        EXPECT_NEAR(P(0)->state.y - y, -1.28f, 1e-4f) << "up at 1.5 less the fall's 0.22";
    });
}

// The carried player bobs with its carrier's steps: 58 above it, one more
// in ticks 12 to 20 and from 33 of every 42 of a walk; 2 lower in ticks 9
// to 14 and from 24 of every 30 of a dash; 48 above in a jump's take-off
// and a landing.
TEST(KakutouCarry, TheCarriedPlayerBobsWithItsCarriersSteps) {
    const struct {
        int action;
        std::int16_t tick;
        float above;
    } cases[] = {
        {1, 11, 58}, {1, 12, 59}, {1, 20, 59}, {1, 21, 58}, {1, 32, 58}, {1, 33, 59}, {1, 41, 59}, {1, 42, 58},
        {1, 54, 59}, {3, 8, 58},  {3, 9, 56},  {3, 14, 56}, {3, 15, 58}, {3, 23, 58}, {3, 24, 56}, {3, 29, 56},
        {3, 30, 58}, {0, 12, 58}, {5, 0, 48},  {8, 0, 48},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        fighters::LoadArena();
        LieDownBeforePlayer0();
        Lift();
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "action " << c.action << ", tick " << c.tick);
            MotionState& carrier = P(0)->state;
            carrier.action = c.action;
            carrier.animTick = c.tick;
            behaviours[0]->FollowCarried(P(0));
            EXPECT_EQ(carrier.y - P(1)->state.y, c.above);
        }
    });
}

// A thrown player's body strikes for its thrower with the throw's strength
// (14 from a standing throw of a player of weight 0) scaled by the thrown
// player's own item level: 2 times at level 0 down to 0.5 at level 7.
TEST(KakutouCarry, AThrownBodyStrikesByItsOwnItemLevel) {
    const struct {
        const char* name;
        int rating;
        float damage;
    } cases[] = {
        {"level 0", 0, 28}, {"level 2", 2, 21}, {"level 4", 4, 14}, {"level 7", 7, 7},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        LieDownBeforePlayer0();
        P(1)->profile.ratings[3] = c.rating;
        P(1)->profile.weight = 0;
        Lift();
        Step({INPUT_B});
        float damage = 0;
        for (int f = 0; f < 20 && damage == 0; ++f)
            Step({}, [&damage] {
                for (const AttackBox* b = GetAttackList()->first; b; b = b->next)
                    if (b->owner == 0) damage = b->damage;
            });
        EXPECT_FLOAT_EQ(damage, c.damage);
    });
}

// A leap at a downed player flies a tenth of the way to it a frame, rising
// 0.8 a frame for six frames, then slowing by 0.22 a frame: at its strike,
// in its tenth frame, it is 5.8 up, just past its top.
TEST(KakutouCarry, ALeapFliesATenthOfTheWayAFrame) {
    const struct {
        const char* name;
        float dx, dz;
    } cases[] = {
        {"20 ahead", 20, 0}, {"36 ahead", 36, 0}, {"30 behind", -30, 0}, {"16 deeper", 10, 16},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        LieDownBeforePlayer0();
        P(1)->state.x = P(0)->state.x + c.dx;
        P(1)->state.z = P(0)->state.z + c.dz;
        const float y = P(0)->state.y;
        Step({INPUT_A});
        ASSERT_EQ(P(0)->state.action, 39);
        EXPECT_EQ(P(0)->state.facingRight, c.dx >= 0 ? 1 : 0);
        for (int f = 1; f <= 8; ++f) {
            SCOPED_TRACE(f);
            const float x = P(0)->state.x, z = P(0)->state.z;
            Step();
            EXPECT_NEAR(P(0)->state.x - x, 0.1f * c.dx, 1e-4f);
            EXPECT_NEAR(P(0)->state.z - z, 0.1f * c.dz, 1e-4f);
        }
        Step();
        EXPECT_NEAR(y - P(0)->state.y, 5.8f, 1e-3f);
    });
}

}  // namespace
