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
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/burst_objects.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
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
    {"kind 12 strikes a juggled player without a reaction", [](AttackBox& b) { b.kind = 12; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; }, 10, 0},
    {"kind 12 makes an open player react", [](AttackBox& b) { b.kind = 12; }, [](PlayerRecord&) {}, 10, 28},
    {"kind 2 with empty follow ids follows an empty last id", [](AttackBox& b) { b.kind = 2; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; r.state.lastAttackId = -1; }, 10, 28},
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

// Player 1 of fresh players struck by player 0's knock-down box of the
// reaction, flying toward +x.
PlayerRecord* KnockedDown(KakutouChara* behaviours[4], int reaction,
                          const std::function<void(MotionState&)>& before = {}) {
    PlayerManager* manager = GetPlayerManager();
    SetUpPlayers(behaviours);
    PlayerRecord* victim = manager->GetRecord(1);
    victim->state.wallCrashArmed = 1;
    if (before) before(victim->state);
    AttackBox box;
    box.owner = 0;
    box.damage = 1;
    box.knockDown = 1;
    box.reaction = reaction;
    box.facingRight = 1;
    box.knockX = 1.0f;
    box.knockY = -3.0f;
    behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
    return victim;
}

// Player 1 knocked down, then left to run alone: the actions it passes
// through.
std::vector<int> ActionsAfter(int reaction, int frames) {
    PlayerManager* manager = GetPlayerManager();
    KakutouChara* behaviours[4];
    PlayerRecord* victim = KnockedDown(behaviours, reaction);
    std::vector<int> actions{victim->state.action};
    for (int f = 0; f < frames; ++f) {
        behaviours[1]->RunAction(victim, manager->players.get(), -1, 0);
        GetAttackList()->DeleteAll();
        if (actions.back() != victim->state.action) actions.push_back(victim->state.action);
    }
    return actions;
}

// The spark of a hit lies on the hurt rectangle: the box's centre held
// inside it, its middle when the box spans it, lifted by the box's depth
// past the player unless the box spans it in height too.
TEST(KakutouHit, TheSparkLiesWhereTheBoxMeetsTheHurtRectangle) {
    struct Case {
        const char* name;
        float x0, x1, y0, y1;
        float sparkX, sparkY, sparkZ;
    };
    // The player at (300, 0, 200); the box's depth reaches 217.
    const Case cases[] = {
        {"a box right of the middle, its centre held at the right edge", 305, 345, -48, -32, 312, -40 - 17 - 17, 234},
        {"a box spanning it across", 200, 400, -48, -32, 300, -40 - 17 - 17, 234},
        {"a box spanning it every way", 200, 400, -100, 100, 300, -30 - 17, 217},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        const std::int32_t hurt[4] = {288, -60, 312, 0};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            SetUpPlayers(behaviours);
            GetEffectManager()->Clear();
            PlayerRecord* victim = manager->GetRecord(1);
            AttackBox box;
            box.owner = 0;
            box.facingRight = 1;
            box.damage = 1;
            box.sparkKind = 0;
            box.x0 = c.x0;
            box.x1 = c.x1;
            box.y0 = c.y0;
            box.y1 = c.y1;
            box.z0 = 182;
            box.z1 = 217;
            behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, hurt);
            ASSERT_EQ(GetEffectManager()->Count(), 1);
            const Effect& spark = *GetEffectManager()->effects.front();
            EXPECT_EQ(spark.x, c.sparkX);
            EXPECT_EQ(spark.y, c.sparkY);
            EXPECT_EQ(spark.z, c.sparkZ);
        }
    });
}

// The crash landing throws four shards of ice, drawing after the twelve
// debris effects: kind, body, damage, start and spin from those draws.
TEST(KakutouHit, ACrashLandingThrowsFourShards) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        GetEffectManager()->Clear();
        GetFieldObjectList()->Clear();
        PlayerManager* manager = GetPlayerManager();
        KakutouChara* behaviours[4];
        PlayerRecord* victim = KnockedDown(behaviours, 5);
        constexpr unsigned kSeed = 4321;
        for (int f = 0; f < 200 && victim->state.action == 35; ++f) {
            hm::srand(kSeed);
            behaviours[1]->RunAction(victim, manager->players.get(), -1, 0);
            GetAttackList()->DeleteAll();
        }
        ASSERT_EQ(victim->state.action, 33) << "landed";
        FieldObjectList* field = GetFieldObjectList();
        ASSERT_EQ(field->Count(), 4);
        // The same debris first (each effect draws its own motion too).
        hm::srand(kSeed);
        for (int k = 0; k < 12; ++k) {
            const int kind = 18 + hm::rand() % 3;
            GetEffectManager()->Spawn(kind, 0, 0, 0, 1, -1, 1, 0);
        }
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const auto* o = dynamic_cast<const ShatterObject*>(field->Nth(k + 1));
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->kind, 50);
            EXPECT_EQ(o->damage, 20.0f);
            EXPECT_EQ(o->owner, 1);
            EXPECT_EQ(o->attackOn, 1);
            EXPECT_EQ(o->special, 1);
            EXPECT_EQ(o->animIndex, 18 + hm::rand() % 3);
            EXPECT_EQ(o->x, victim->state.x);
            EXPECT_EQ(o->y, victim->state.y - 4.0f);
            EXPECT_FLOAT_EQ(o->vx, 4.0f - 0.1f * static_cast<float>(hm::rand() % 80));
            EXPECT_FLOAT_EQ(o->vy, -4.5f - 0.1f * static_cast<float>(hm::rand() % 40));
            EXPECT_FLOAT_EQ(o->vz, 2.0f - 0.1f * static_cast<float>(hm::rand() % 40));
            hm::rand();
            EXPECT_NEAR(o->transform.angle, static_cast<float>(hm::rand() % 360) * 3.14159f / 180.0f, 1e-4);
            EXPECT_EQ(o->transform.scaleX, 0.5f);
        }
    });
}

// Player 1 frozen in a lump by a stun box flying toward +x.
KakutouChara* Stun(PlayerRecord* victim, KakutouChara* behaviours[4]) {
    EXPECT_EQ(KnockedDown(behaviours, 6), victim);
    EXPECT_EQ(victim->state.action, 36);
    return behaviours[1];
}

void RunFrame(KakutouChara* behaviour, PlayerRecord* record) {
    behaviour->RunAction(record, GetPlayerManager()->players.get(), -1, 0);
}

// The lump against walls and ledges: a wall in the air costs the light 2
// points; on the ground it shatters (5 points) and flies away from the wall
// whichever way the lump faces, and the knock-down after it counts its own
// time; off a ledge the lump falls on as a lump.
TEST(KakutouHit, AStunnedLumpMeetsWallsAndLedges) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        GetEffectManager()->Clear();
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* victim = manager->GetRecord(1);
        KakutouChara* behaviours[4];

        {
            SCOPED_TRACE("a wall in the air");
            KakutouChara* lump = Stun(victim, behaviours);
            const float struck = victim->state.hitPoints;
            fighttest::AddWall(victim->state.x + 12.0f);
            for (int f = 0; f < 20 && victim->state.hitPoints == struck; ++f) RunFrame(lump, victim);
            EXPECT_EQ(victim->state.action, 36);
            EXPECT_EQ(victim->state.airborne, 1);
            EXPECT_EQ(victim->state.hitPoints, struck - 2.0f);
            EXPECT_LT(lump->ScratchFloat(10), 0.0f) << "bounced back";
            --GetStageSet()->Current()->objectCount;
        }
        for (const bool facingRight : {true, false}) {
            SCOPED_TRACE(facingRight ? "shatter facing the wall" : "shatter facing away from the wall");
            KakutouChara* lump = Stun(victim, behaviours);
            victim->state.airborne = 0;
            victim->state.y = 0;
            victim->state.facingRight = facingRight;
            victim->state.downFrames = 60;
            lump->SetScratchFloat(10, 2.0f);
            lump->SetScratchFloat(11, 0.0f);
            const float struck = victim->state.hitPoints;
            fighttest::AddWall(victim->state.x + 4.0f);
            RunFrame(lump, victim);
            EXPECT_EQ(victim->state.action, 31);
            EXPECT_EQ(victim->state.hitPoints, struck - 5.0f);
            EXPECT_LT(lump->ScratchFloat(10), 0.0f) << "launched away from the wall";
            for (int f = 0; f < 200 && victim->state.action == 31; ++f) {
                RunFrame(lump, victim);
                GetAttackList()->DeleteAll();
            }
            ASSERT_EQ(victim->state.action, 33);
            EXPECT_EQ(victim->state.downFrames, 0) << "the knock-down counts from its start";
            --GetStageSet()->Current()->objectCount;
        }
        {
            SCOPED_TRACE("off a ledge");
            KakutouChara* lump = Stun(victim, behaviours);
            victim->state.airborne = 0;
            victim->state.y = 0;
            victim->state.x = 720;
            victim->state.actionFrames = 30;
            lump->SetScratchFloat(10, 4.0f);
            lump->SetScratchFloat(11, 0.0f);
            victim->PushInput(INPUT_LEFT, -1);
            const int effects = GetEffectManager()->Count();
            RunFrame(lump, victim);
            EXPECT_EQ(victim->state.action, 36);
            EXPECT_EQ(victim->state.animId, 17);
            EXPECT_EQ(victim->state.airborne, 1);
            EXPECT_EQ(victim->state.actionFrames, 31);
            EXPECT_EQ(victim->state.facingRight, 1) << "the lump does not turn";
            EXPECT_FLOAT_EQ(victim->state.x, 724.0f);
            EXPECT_EQ(GetEffectManager()->Count(), effects + 1) << "the picture around the lump";
            EXPECT_FLOAT_EQ(lump->ScratchFloat(10), 4.0f);
            EXPECT_FLOAT_EQ(lump->ScratchFloat(11), -2.0f);
        }
    });
}

// A launched player bounces off a wall: the picture turns to the other
// flying animation and the spin turns with it; the crash costs the light 2
// points.
TEST(KakutouHit, ALaunchedPlayerBouncesOffWallsFlippingItsPicture) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        KakutouChara* behaviours[4];
        PlayerRecord* victim = KnockedDown(behaviours, 0);
        ASSERT_EQ(victim->state.action, 31);
        EXPECT_EQ(victim->state.animId, 18) << "flying the way it faces";
        EXPECT_EQ(behaviours[1]->scratch[1], 1);
        const float struck = victim->state.hitPoints;
        fighttest::AddWall(victim->state.x + 12.0f);
        int bounces = 0;
        std::int16_t anim = victim->state.animId;
        for (int f = 0; f < 60 && victim->state.action == 31; ++f) {
            RunFrame(behaviours[1], victim);
            GetAttackList()->DeleteAll();
            if (victim->state.action == 31 && victim->state.animId != anim) {
                ++bounces;
                anim = victim->state.animId;
                EXPECT_EQ(anim, bounces % 2 ? 17 : 18);
                EXPECT_EQ(behaviours[1]->scratch[1], bounces % 2 ? 0 : 1) << "the direction flag turns";
                const float angle = victim->GetDrawTransform()->angle;
                RunFrame(behaviours[1], victim);
                GetAttackList()->DeleteAll();
                if (victim->state.action == 31) {
                    EXPECT_LT(victim->GetDrawTransform()->angle, angle) << "the spin turns back";
                }
            }
        }
        EXPECT_EQ(bounces, 1);
        EXPECT_EQ(victim->state.hitPoints, struck - 2.0f);
        --GetStageSet()->Current()->objectCount;
    });
}

// The lump holds for the down time plus 90 frames, then hops out away
// from its facing; the knock-out fades after a puff and five tokens for
// the one who knocked it out.
TEST(KakutouHit, TheStunHoldsNinetyFramesLongerThanADown) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        KakutouChara* behaviours[4];
        PlayerRecord* victim = KnockedDown(behaviours, 6);
        victim->state.airborne = 0;
        victim->state.y = 0;
        behaviours[1]->SetScratchFloat(10, 0.0f);
        behaviours[1]->SetScratchFloat(11, 0.0f);
        const int r = behaviours[1]->ReviveTime(victim->profile.ratings[7], victim->state, 0);
        int frames = 0;
        while (victim->state.action == 36 && frames < 1000) {
            victim->PushInput(0, -1);
            RunFrame(behaviours[1], victim);
            GetAttackList()->DeleteAll();
            ++frames;
        }
        EXPECT_EQ(frames, r + 90);
        EXPECT_EQ(victim->state.action, 11);
        EXPECT_LT(behaviours[1]->ScratchFloat(10), 0.0f) << "away from its facing (right)";
    });
}

TEST(KakutouHit, AKnockOutLeavesAPuffAndFiveTokensForItsAttacker) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        GetEffectManager()->Clear();
        GetPickupList()->Clear();
        PlayerManager* manager = GetPlayerManager();
        KakutouChara* behaviours[4];
        for (const int attacker : {0, -1}) {
            SCOPED_TRACE(attacker);
            SetUpPlayers(behaviours);
            PlayerRecord* record = manager->GetRecord(1);
            record->state.lastAttacker = static_cast<std::int16_t>(attacker);
            behaviours[1]->RunAction(record, manager->players.get(), 61, 0);
            int effects = GetEffectManager()->Count();
            for (int f = 1; f <= 9; ++f) RunFrame(behaviours[1], record);
            EXPECT_EQ(GetEffectManager()->Count(), effects + 1) << "the puff in frame 9";
            int tokens = 0;
            for (const Pickup* p = GetPickupList()->sentinel.next; p; p = p->next) ++tokens;
            EXPECT_EQ(tokens, attacker >= 0 ? 5 : 0);
            GetPickupList()->Clear();
            GetEffectManager()->Clear();
        }
    });
}

// A player relaunched after falling out drops back with two boxes of its
// own body: a heavy knock-down one over it and a low one for the downed.
TEST(KakutouHit, APlayerDroppingBackAfterAFallOutStrikesWithItsBody) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        KakutouChara* behaviours[4];
        PlayerRecord* victim = KnockedDown(behaviours, 0, [](MotionState& s) { s.fellOut = 1; });
        ASSERT_EQ(victim->state.action, 31);
        EXPECT_EQ(victim->state.fellOut, 0);
        GetAttackList()->DeleteAll();
        RunFrame(behaviours[1], victim);
        std::vector<const AttackBox*> boxes;
        for (const AttackBox* b = GetAttackList()->first; b; b = b->next) boxes.push_back(b);
        ASSERT_EQ(boxes.size(), 2u);
        const float w = static_cast<float>(victim->profile.weight);
        const AttackBox* upper = boxes[0]->kind == 6 ? boxes[1] : boxes[0];
        const AttackBox* lower = boxes[0]->kind == 6 ? boxes[0] : boxes[1];
        EXPECT_EQ(upper->damage, (w + 14) * 3);
        EXPECT_EQ(upper->knockDown, 1);
        EXPECT_EQ(lower->kind, 6);
        EXPECT_EQ(lower->damage, 2 * w + 8);
        EXPECT_EQ(upper->owner, 1);
        EXPECT_EQ(upper->attackId, lower->attackId);
        GetAttackList()->DeleteAll();
    });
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

// The knock-out fades the player out over the flash and the poison tints,
// and a poison kept up for long goes on pulsing in its 60-frame period.
TEST(KakutouCounters, TheKnockOutFadesAndALongPoisonKeepsPulsing) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        KakutouChara* behaviours[4];
        for (const int tinted : {0, 1, 2}) {
            SCOPED_TRACE(tinted == 0 ? "plain" : tinted == 1 ? "flashing" : "poisoned");
            SetUpPlayers(behaviours);
            PlayerRecord* record = manager->GetRecord(1);
            if (tinted == 1) record->state.flashTimer = 40;
            if (tinted == 2) behaviours[1]->poisonFrames = 300;
            behaviours[1]->RunAction(record, manager->players.get(), 61, 0);
            for (int f = 0; f < 19; ++f) {
                ASSERT_EQ(record->state.action, 61);
                EXPECT_EQ(record->state.tint >> 24, static_cast<std::uint32_t>(255 - 10 * f)) << "frame " << f;
                behaviours[1]->RunAction(record, manager->players.get(), -1, 0);
            }
            EXPECT_EQ(record->state.inPlay, 0);
        }

        SetUpPlayers(behaviours);
        PlayerRecord* record = manager->GetRecord(1);
        std::vector<std::uint32_t> tints;
        for (int f = 0; f < 40000; ++f) {
            behaviours[1]->poisonFrames = 720;  // a smoking object held on and on
            behaviours[1]->TickCounters(record->state);
            behaviours[1]->UpdateTint(record);
            if (f < 60 || f >= 39940) tints.push_back(record->state.tint);
            ASSERT_EQ(record->state.colourOp, 7) << "frame " << f;
        }
        for (int i = 0; i < 60; ++i) EXPECT_EQ(tints[i], tints[60 + (i + 20) % 60]) << i;
    });
}

// Mashing A and B while down: 12 frames a fresh press, none while the
// revive is set, and after a hit while down none that would eat into the
// last 25 frames.
TEST(KakutouHit, MashingShortensTheDownUntilItsLast25Frames) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        KakutouChara* behaviours[4];
        struct Case {
            const char* name;
            std::uint16_t pressed;
            int toGo;  // frames left to the revive time before the frame
            std::int16_t downHits;
            std::uint8_t reviveSet;
            int added;  // frames the presses took off
        };
        constexpr std::uint16_t kBoth = INPUT_A | INPUT_B;
        const Case cases[] = {
            {"A alone", INPUT_A, 100, 0, 0, 12},
            {"A and B", kBoth, 100, 0, 0, 24},
            {"no press", 0, 100, 0, 0, 0},
            {"the revive set", kBoth, 100, 0, 1, 0},
            {"hit while down, far from the end", kBoth, 60, 1, 0, 24},
            {"hit while down, the presses would reach the last 25", kBoth, 45, 1, 0, 0},
            {"not hit while down, close to the end", kBoth, 45, 0, 0, 24},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SetUpPlayers(behaviours);
            PlayerRecord* record = manager->GetRecord(1);
            behaviours[1]->RunAction(record, manager->players.get(), 33, 0);
            ASSERT_EQ(record->state.action, 33);
            const int r = behaviours[1]->ReviveTime(record->profile.ratings[7], record->state, 0);
            record->state.downFrames = static_cast<std::int16_t>(r - c.toGo);
            record->state.downHits = c.downHits;
            record->state.reviveSet = c.reviveSet;
            record->PushInput(0, -1);
            record->PushInput(c.pressed, -1);
            behaviours[1]->RunAction(record, manager->players.get(), -1, 0);
            EXPECT_EQ(record->state.action, 33);
            EXPECT_EQ(record->state.downFrames, r - c.toGo + 1 + c.added);
        }
    });
}

// A flash's tint over its 60 frames: it brightens by 26g + 1 over five
// frames, fades the added white over the next five, then dims.  A wall
// crash costs its points once an action.
TEST(KakutouCounters, AFlashTintsByItsFrameAndAWallCrashCostsOnce) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        KakutouChara* behaviours[4];
        SetUpPlayers(behaviours);
        PlayerRecord* record = GetPlayerManager()->GetRecord(1);
        const struct {
            int g;
            std::uint32_t tint;
        } frames[] = {
            {0, 0xFF330000}, {3, 0xFFFF3F3F}, {4, 0xFFFF6969}, {7, 0xFFFF4E4E}, {20, 0xFFC60000},
        };
        for (const auto& f : frames) {
            SCOPED_TRACE(f.g);
            record->state.flashColour = 0xFF0000;
            record->state.flashTimer = static_cast<std::int16_t>(60 - f.g);
            behaviours[1]->UpdateTint(record);
            EXPECT_EQ(record->state.tint, f.tint);
            EXPECT_EQ(record->state.colourOp, 7);
        }
        MotionState& s = record->state;
        s.hitPoints = 100;
        s.wallCrashArmed = 1;
        behaviours[1]->WallCrash(record, s, true, true, false);
        EXPECT_EQ(s.hitPoints, 95.0f);
        behaviours[1]->WallCrash(record, s, true, true, true);
        EXPECT_EQ(s.hitPoints, 95.0f) << "the second crash of the action";
    });
}

// A crash that keeps the player alive leaves at least a tenth of a point,
// even one that costs exactly what was left; the others may knock out.
TEST(KakutouCounters, AKeepAliveWallCrashLeavesAtLeastATenthOfAPoint) {
    titletest::DataFolder();
    struct Case {
        const char* name;
        float hitPoints;
        bool keepAlive, light;
        float after;
    };
    const Case cases[] = {
        {"costs what was left", 5, true, false, 0.1f},
        {"costs more than was left", 3, true, false, 0.1f},
        {"a light crash costs what was left", 2, true, true, 0.1f},
        {"leaves less than a tenth", 5.05f, true, false, 0.1f},
        {"leaves more", 5.5f, true, false, 0.5f},
        {"not kept alive", 5, false, false, 0},
    };
    hmtest::RunInChild([&] {
        LoadArena();
        KakutouChara* behaviours[4];
        SetUpPlayers(behaviours);
        PlayerRecord* record = GetPlayerManager()->GetRecord(1);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            MotionState& s = record->state;
            s.hitPoints = c.hitPoints;
            s.wallCrashArmed = 1;
            behaviours[1]->WallCrash(record, s, c.keepAlive, true, c.light);
            EXPECT_NEAR(s.hitPoints, c.after, 1e-5);
            EXPECT_EQ(s.hitPoints > 0.0f, c.keepAlive);
        }
    });
}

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
        manager->GetRecord(3)->state.lastAttackId = 99;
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
