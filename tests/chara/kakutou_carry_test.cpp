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
// boxes); player 1 lies down 20 in front of player 0.
void LieDownBeforePlayer0() {
    fighters::SetUpPlayers(behaviours);
    for (int i = 0; i < kPlayerCount; ++i) CharaOpen().BuildAnimationTable(P(i), i);
    MotionState& down = P(1)->state;
    down.x = P(0)->state.x + 20;
    down.action = 33;
    down.hitStatus = 2;
    down.downFrames = 0;
    down.animId = 19;
    P(1)->profile.ratings[7] = 5;  // the slowest to get up: 138 frames
    GetAttackList()->DeleteAll();
    GetPickupList()->Clear();
}

// One update step of the players with player i's input word words[i].
void Step(std::initializer_list<std::int16_t> words = {}) {
    PlayerManager* manager = GetPlayerManager();
    std::int16_t w[kPlayerCount] = {};
    int i = 0;
    for (std::int16_t word : words) w[i++] = word;
    for (int p = 0; p < kPlayerCount; ++p) {
        PlayerRecord* r = P(p);
        r->PushInput(static_cast<std::uint16_t>(w[p]), -1);
        const int chosen = r->state.inPlay ? behaviours[p]->ChooseAction(r) : -1;
        behaviours[p]->RunAction(r, manager->players.get(), chosen, 0);
    }
    manager->EndFrameAll();
    manager->HitTest();
    manager->LateUpdateAll();
    GetPickupList()->UpdateAll(nullptr, 4);
    GetAttackList()->DeleteAll();
}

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
            EXPECT_EQ(notice->owner, 0);
            EXPECT_EQ(notice->facingRight, P(0)->state.facingRight);
            EXPECT_TRUE(notice->noDamage && notice->knockDown);
            EXPECT_EQ(P(0)->state.partner, -1);
            EXPECT_FALSE(behaviours[0]->FollowUpAfterThrow(P(0))) << "nobody left to throw";
        }
    });
}

// B in the air throws the carried player out of the jump: the carrier flies
// on along its jump, lets go at the throw's fifth frame and lands; the
// thrown body, sent harder out of a jump, takes one more when it lands.
TEST(KakutouCarry, ACarrierThrowsInTheAirAndComesDownAlongItsJump) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        LieDownBeforePlayer0();
        Lift();
        P(0)->profile.ratings[0] = 4;
        const MotionState& carrier = P(0)->state;
        const MotionState& carried = P(1)->state;
        const float hp = carried.hitPoints;
        const std::int16_t right = INPUT_RIGHT;
        Step({static_cast<std::int16_t>(INPUT_C | INPUT_RIGHT)});
        for (int f = 0; f < 20 && carrier.action != 6; ++f) Step({right});
        ASSERT_EQ(carrier.action, 6);
        Step({right});
        ASSERT_LT(carrier.y, -4.0f) << "off the ground";
        const float x = carrier.x;
        Step({static_cast<std::int16_t>(INPUT_B | INPUT_RIGHT)});
        EXPECT_EQ(carrier.action, 42);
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

struct LeapCase {
    const char* name;
    int getsUpAt;  // frame of the leap at which player 1 stands up; -1 never
    bool struck;
};

const LeapCase kLeapCases[] = {
    {"the leap lands on the downed player", -1, true},
    {"a player up before frame 9 is missed", 5, false},
};

TEST(KakutouCarry, ALeapStrikesADownedPlayerStillLying) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        for (const LeapCase& c : kLeapCases) {
            SCOPED_TRACE(c.name);
            LieDownBeforePlayer0();
            const float hp = P(1)->state.hitPoints;
            Step({INPUT_A});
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
            const float damage = static_cast<float>(std::max(6 - P(0)->profile.ratings[1], 1));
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

}  // namespace
