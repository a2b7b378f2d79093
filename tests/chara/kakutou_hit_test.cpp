// The fighting base's hit rule on the fight stage: which boxes reach a
// fighter by kind, side and hit status, the damage by hits in a row and the
// vulnerable bonus, and the reaction each hit starts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "chara/chara_open.h"
#include "chara/kakutou_chara.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "tests/chara/fighters_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"

namespace {

using fighters::LoadArena;
using fighters::SetUpPlayers;

struct HitCase {
    const char* name;
    std::function<void(AttackBox&)> box;        // from a plain kind-0 box of player 0
    std::function<void(PlayerRecord&)> victim;  // player 1 before the hit
    float loss;                                 // hit points lost (the boxes deal full damage)
    int action;                                 // player 1's action afterwards
};

const HitCase kHitCases[] = {
    {"kind 0 reaches an open player and flinches it", [](AttackBox&) {}, [](PlayerRecord&) {}, 10, 28},
    {"kind 0 misses a juggled player", [](AttackBox&) {}, [](PlayerRecord& r) { r.state.hitStatus = 3; }, 0, 0},
    {"nothing reaches an immune player", [](AttackBox& b) { b.kind = 11; },
     [](PlayerRecord& r) { r.state.hitStatus = 4; }, 0, 0},
    {"kind 1 goes on juggling with the last id", [](AttackBox& b) { b.kind = 1; b.attackId = 77; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; r.PushHitId(77); }, 10, 28},
    {"kind 1 with another id misses the juggled", [](AttackBox& b) { b.kind = 1; b.attackId = 78; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; r.PushHitId(77); }, 0, 0},
    {"kind 2 follows the attack that hit last", [](AttackBox& b) { b.kind = 2; b.followIds[3] = 5; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; r.state.lastAttackId = 5; }, 10, 28},
    {"kind 2 that does not follow it does nothing", [](AttackBox& b) { b.kind = 2; b.followIds[3] = 6; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; r.state.lastAttackId = 5; }, 0, 0},
    {"kind 3 reaches a player getting up", [](AttackBox& b) { b.kind = 3; },
     [](PlayerRecord& r) { r.state.hitStatus = 1; }, 10, 28},
    {"kind 3 misses a downed player", [](AttackBox& b) { b.kind = 3; },
     [](PlayerRecord& r) { r.state.hitStatus = 2; r.state.action = 33; }, 0, 33},
    {"kind 4 misses a jumping player", [](AttackBox& b) { b.kind = 4; },
     [](PlayerRecord& r) { r.state.action = 5; }, 0, 5},
    {"kind 6 strikes a downed player in full and bounces it", [](AttackBox& b) { b.kind = 6; b.fullDamage = 0; b.knockY = 0; },
     [](PlayerRecord& r) { r.state.hitStatus = 2; r.state.action = 33; r.state.downFrames = 0; }, 10, 33},
    {"kind 9 of another player does nothing", [](AttackBox& b) { b.kind = 9; }, [](PlayerRecord&) {}, 0, 0},
    {"kind 9 strikes its own owner", [](AttackBox& b) { b.kind = 9; b.owner = 1; }, [](PlayerRecord&) {}, 10, 28},
    {"kind 8 may strike its owner", [](AttackBox& b) { b.kind = 8; b.owner = 1; }, [](PlayerRecord&) {}, 10, 28},
    {"a player's own kind 0 box does nothing", [](AttackBox& b) { b.owner = 1; }, [](PlayerRecord&) {}, 0, 0},
    {"a knock-down box launches", [](AttackBox& b) { b.knockDown = 1; }, [](PlayerRecord&) {}, 10, 31},
    {"a stunned-up player staggers", [](AttackBox&) {}, [](PlayerRecord& r) { r.state.stunDamage = 8; }, 10, 29},
    {"past 18 the stun doubles and launches", [](AttackBox&) {}, [](PlayerRecord& r) { r.state.stunDamage = 18; },
     10, 31},
    {"enough stun launches", [](AttackBox&) {}, [](PlayerRecord& r) { r.state.stunDamage = 36; }, 10, 31},
    {"reaction 2 throws the player", [](AttackBox& b) { b.knockDown = 1; b.reaction = 2; }, [](PlayerRecord&) {}, 10, 32},
    {"reaction 5 crashes it down", [](AttackBox& b) { b.knockDown = 1; b.reaction = 5; }, [](PlayerRecord&) {}, 10, 35},
    {"reaction 6 stuns", [](AttackBox& b) { b.knockDown = 1; b.reaction = 6; }, [](PlayerRecord&) {}, 10, 36},
    {"an unknown reaction leaves the action", [](AttackBox& b) { b.knockDown = 1; b.reaction = 9; },
     [](PlayerRecord&) {}, 10, 0},
    {"no damage keeps the hit points", [](AttackBox& b) { b.noDamage = 1; }, [](PlayerRecord&) {}, 0, 28},
    {"an armoured player flashes and holds its ground", [](AttackBox&) {},
     [](PlayerRecord& r) { r.state.armoured = 1; }, 10, 0},
};

TEST(KakutouHit, BoxesReachAFighterByKindSideAndStatus) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        for (const HitCase& c : kHitCases) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            SetUpPlayers(behaviours);
            PlayerRecord* victim = manager->GetRecord(1);
            c.victim(*victim);
            AttackBox box;
            box.owner = 0;
            box.facingRight = 1;
            box.damage = 10;
            box.fullDamage = 1;
            box.knockX = 1.0f;
            box.knockY = -3.0f;
            box.sparkKind = 0;
            c.box(box);
            behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
            EXPECT_FLOAT_EQ(100.0f - victim->state.hitPoints, c.loss);
            EXPECT_EQ(victim->state.action, c.action);
            const bool struck = box.victims[0] == 1;
            EXPECT_EQ(struck, c.loss > 0 || box.noDamage) << "the victim is recorded on the box";
        }
    });
}

TEST(KakutouHit, HitsInARowLoseStrengthAndTheVulnerableTakeTheBonus) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        KakutouChara* behaviours[4];
        SetUpPlayers(behaviours);
        PlayerRecord* victim = manager->GetRecord(1);
        const int defence = victim->profile.ratings[6];
        // Each hit a fresh id; 1, 2 full strength, 3 one less, 4 and on two less.
        const float expectedBefore[6] = {10, 10, 9, 8, 8, 8};
        for (int hit = 0; hit < 6; ++hit) {
            SCOPED_TRACE(hit);
            AttackBox box;
            box.owner = 0;
            box.facingRight = 1;
            box.damage = 10;
            box.attackId = static_cast<std::int16_t>(hit + 1);
            victim->state.action = 0;
            victim->state.stunDamage = 0;
            behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
            EXPECT_FLOAT_EQ(victim->state.lastDamage,
                            behaviours[1]->DivideByLevel(defence, victim->state, expectedBefore[hit]));
        }
        // The floor of 1 before the level division.
        victim->state.hitsInRow = 10;
        AttackBox weak;
        weak.owner = 0;
        weak.damage = 2;
        behaviours[1]->ReceiveHit(victim, manager->players.get(), &weak, nullptr);
        EXPECT_FLOAT_EQ(victim->state.lastDamage, behaviours[1]->DivideByLevel(defence, victim->state, 1));
        // A player caught in its own attack takes the bonus.
        SetUpPlayers(behaviours);
        victim = manager->GetRecord(1);
        victim->state.vulnerable = 1;
        AttackBox box;
        box.owner = 0;
        box.damage = 10;
        box.vulnerableBonus = 6;
        behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
        EXPECT_FLOAT_EQ(victim->state.lastDamage, behaviours[1]->DivideByLevel(defence, victim->state, 10) + 6);
        EXPECT_EQ(victim->state.stunDamage, 15);  // the bonus adds 5 to the stun
        // A hit raises the attacker's struck mark for this player.
        EXPECT_EQ(manager->GetRecord(0)->state.struck[1], 1);
    });
}

TEST(KakutouHit, FallingOutOfTheArenaCostsFiftyOrTakesThePlayerOut) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        for (float hp : {50.0f, 51.0f}) {
            SCOPED_TRACE(hp);
            KakutouChara* behaviours[4];
            SetUpPlayers(behaviours);
            PlayerRecord* record = manager->GetRecord(2);
            record->state.y = 250;
            record->state.hitPoints = hp;
            behaviours[2]->RunAction(record, manager->players.get(), -1, 0);
            if (hp == 50.0f) {
                EXPECT_EQ(record->state.inPlay, 0);
                EXPECT_EQ(record->state.hitPoints, 0.0f);
                EXPECT_EQ(record->state.y, -2000.0f);
            } else {
                // Back from the top, launched, with 1 left.
                EXPECT_EQ(record->state.inPlay, 1);
                EXPECT_EQ(record->state.hitPoints, 1.0f);
                EXPECT_EQ(record->state.action, 31);
                EXPECT_LT(record->state.y, -1000.0f);
                EXPECT_EQ(record->state.x, 378.0f);
            }
        }
    });
}

}  // namespace

namespace {

TEST(KakutouHit, ARunawayKnockBackNeverLeavesThePositionNotFinite) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        for (float knock : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
            SCOPED_TRACE(knock);
            KakutouChara* behaviours[4];
            SetUpPlayers(behaviours);
            PlayerRecord* victim = manager->GetRecord(1);
            AttackBox box;
            box.owner = 0;
            box.damage = 1;
            box.knockDown = 1;
            box.knockX = knock;
            box.knockY = knock;
            behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
            for (int f = 0; f < 20; ++f) behaviours[1]->RunAction(victim, manager->players.get(), -1, 0);
            EXPECT_TRUE(std::isfinite(victim->state.x));
            EXPECT_TRUE(std::isfinite(victim->state.y));
        }
    });
}

}  // namespace

namespace {

// Player 1 struck by a knock-down box of the reaction, then left to run
// alone: the actions it passes through.
std::vector<int> ActionsAfter(int reaction, int frames) {
    PlayerManager* manager = GetPlayerManager();
    KakutouChara* behaviours[4];
    SetUpPlayers(behaviours);
    PlayerRecord* victim = manager->GetRecord(1);
    AttackBox box;
    box.owner = 0;
    box.damage = 1;
    box.knockDown = 1;
    box.reaction = reaction;
    box.facingRight = 1;
    box.knockX = 1.0f;
    box.knockY = -3.0f;
    behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
    std::vector<int> actions{victim->state.action};
    for (int f = 0; f < frames; ++f) {
        behaviours[1]->RunAction(victim, manager->players.get(), -1, 0);
        GetAttackList()->DeleteAll();
        if (actions.back() != victim->state.action) actions.push_back(victim->state.action);
    }
    return actions;
}

TEST(KakutouHit, LaunchesCrashesAndStunsEndOnTheirFeet) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        GetEffectManager()->Clear();
        EXPECT_EQ(ActionsAfter(0, 400), (std::vector<int>{31, 33, 38, 0}));
        EXPECT_EQ(ActionsAfter(5, 400), (std::vector<int>{35, 33, 38, 0}));
        EXPECT_EQ(ActionsAfter(2, 400), (std::vector<int>{32, 33, 38, 0}));
        // The stun ends with a hop out of the lump, free to strike from its
        // 20th frame, and a landing.
        EXPECT_EQ(ActionsAfter(6, 600), (std::vector<int>{36, 11, 8, 0}));
    });
}

}  // namespace

namespace {

TEST(KakutouCounters, PoisonCostsAPointEvery225FramesAndSlowsTheRun) {
    KakutouChara behaviour;
    MotionState state{};
    state.downFrames = -1;
    state.hitPoints = 100;
    behaviour.poisonFrames = 720;
    for (int f = 0; f < 800; ++f) behaviour.TickCounters(state);
    EXPECT_EQ(state.hitPoints, 96.0f);  // at 676, 451, 226 and 1
    EXPECT_EQ(behaviour.poisonFrames, 0);
    EXPECT_EQ(behaviour.poisonPulse, 0);
    EXPECT_EQ(state.actionFrames, 800);
    EXPECT_EQ(state.downFrames, -1);

    MotionState plain{};
    EXPECT_FLOAT_EQ(behaviour.RunSpeed(nullptr, 6, plain, 0), 3.6f);
    EXPECT_FLOAT_EQ(behaviour.RunSpeed(nullptr, 0, plain, 1), 6.0f);
    EXPECT_FLOAT_EQ(behaviour.RunSpeed(nullptr, 0, plain, 2), 0.0f);
    behaviour.poisonFrames = 10;
    EXPECT_FLOAT_EQ(behaviour.RunSpeed(nullptr, 6, plain, 0), 3.0f);
    EXPECT_EQ(behaviour.ReviveTime(5, plain, 0), 138);
    EXPECT_EQ(behaviour.JumpStartup(nullptr, 2, plain, 5), 3);
    plain.boostDefence = 2;
    EXPECT_EQ(behaviour.ReviveTime(5, plain, 0), 90);
}

}  // namespace

namespace {

TEST(KakutouHit, ABurstStrikesThePlayerItselfAndThoseOpenNearIt) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        GetAttackList()->Clear();
        KakutouChara* behaviours[4];
        SetUpPlayers(behaviours);
        PlayerRecord* bursting = manager->GetRecord(1);
        behaviours[1]->burstCounter = 2;
        bursting->state.actionFrames = 11;  // the stand's next frame is its 12th
        behaviours[1]->RunAction(bursting, manager->players.get(), -1, 0);
        EXPECT_EQ(behaviours[1]->burstCounter, 0);
        AttackBox* box = GetAttackList()->first;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->kind, 8);
        EXPECT_EQ(box->owner, 1);
        EXPECT_EQ(bursting->state.hitStatus, 3);
        EXPECT_EQ(bursting->state.lastAttackId, box->followIds[0]);
        // Player 2 open to hits, player 3 juggled by another attack.
        manager->GetRecord(2)->state.x = bursting->state.x + 30;
        manager->GetRecord(3)->state.hitStatus = 3;
        for (int i = 1; i < 4; ++i)
            behaviours[i]->ReceiveHit(manager->GetRecord(i), manager->players.get(), box, nullptr);
        EXPECT_LT(bursting->state.hitPoints, 100.0f);
        EXPECT_EQ(bursting->state.action, 31);  // launched by its own blast
        EXPECT_LT(manager->GetRecord(2)->state.hitPoints, 100.0f);
        EXPECT_EQ(manager->GetRecord(3)->state.hitPoints, 100.0f);
        EXPECT_EQ(box->victims[0], 1);
        EXPECT_EQ(box->victims[1], 2);
        GetAttackList()->Clear();
    });
}

}  // namespace
