// The fighting base's item actions on the fight stage: the speed, lift and
// damage of each kind of throw, a swing's boxes, a spent bundle's drop, the
// charged wand's boost and the end of a pick-up.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "chara/kakutou_chara.h"
#include "match/attack_list.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "match/supply_items.h"
#include "match/wrapped_bundle.h"
#include "platform/core/crt.h"
#include "tests/chara/fighters_fixture.h"
#include "tests/support/harness.h"

namespace {

// Player 0 at x 300 with an item of the kind in its hands, throw and swing
// ratings at their best.
PlayerRecord* HoldingItem(KakutouChara* behaviours[4], int kind) {
    fighters::SetUpPlayers(behaviours);
    GetFieldObjectList()->Clear();
    PlayerRecord* own = GetPlayerManager()->GetRecord(0);
    own->state.x = 300;
    own->profile.ratings[2] = 0;
    own->profile.ratings[3] = 0;
    FieldObject* item = GetFieldObjectList()->CreateItem(kind);
    item->power = 10;
    own->SetCarried(item);
    return own;
}

// Frames of the current action with no input until the hands are empty.
void RunUntilThrown(KakutouChara* behaviour, PlayerRecord* record) {
    PlayerManager* manager = GetPlayerManager();
    for (int f = 0; f < 40 && record->carried; ++f) {
        record->PushInput(0, -1);
        behaviour->RunAction(record, manager->players.get(), -1, 0);
        GetAttackList()->DeleteAll();
    }
}

struct ThrowCase {
    const char* name;
    int before;      // the action the throw starts from
    bool air, heavy;
    float vx, vy;    // of the item as it leaves the hand
    bool dashThrow;
    float extraDamage;  // the damage beyond the scaled power
};

TEST(KakutouItems, ThrowsSetSpeedLiftAndDamageByTheirKind) {
    // Level index 0: class 0 flies at 12.5, class 1 at 15, class 2 at 17.5.
    const ThrowCase cases[] = {
        {"standing", 0, false, false, 12.5f, 0.0f, false, 3.0f},
        {"out of a dash", 3, false, false, 15.0f, 0.0f, true, 3.0f},
        {"heavy standing", 0, false, true, 3.125f, 0.0f, false, 3.0f},
        {"in the air", 6, true, false, 12.0f, 3.0f, false, 3.0f},
        {"after a dash jump", 7, true, false, 14.0f, 3.5f, true, 3.2f},
        {"heavy in the air", 6, true, true, 3.0f, 0.75f, false, 3.0f},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        fighters::LoadArena();
        for (const ThrowCase& c : cases) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            PlayerRecord* own = HoldingItem(behaviours, 0);
            own->carried->heavy = c.heavy ? 1 : 0;
            own->state.action = c.before;
            if (c.air) {
                own->state.airborne = 1;
                own->state.y = -150;
            }
            const float scaled = behaviours[0]->ScaleByLevel(0, own->state, 10.0f);
            FieldObject* item = own->carried.get();
            if (c.air)
                c.heavy ? behaviours[0]->AirHeavyItemAttackA(own, 51) : behaviours[0]->AirItemAttackA(own, 53);
            else
                c.heavy ? behaviours[0]->HeavyItemAttackA(own, 52) : behaviours[0]->ItemAttackA(own, 50);
            RunUntilThrown(behaviours[0], own);
            ASSERT_EQ(own->carried, nullptr);
            ASSERT_EQ(GetFieldObjectList()->Nth(1), item) << "back in the field";
            EXPECT_FLOAT_EQ(item->vx, c.vx);
            EXPECT_FLOAT_EQ(item->vy, c.vy);
            EXPECT_EQ(item->dashThrow, c.dashThrow ? 1 : 0);
            EXPECT_EQ(item->airThrow, c.air ? 1 : 0);
            EXPECT_EQ(item->owner, 0);
            EXPECT_EQ(item->inFlight, 1);
            EXPECT_EQ(item->attackOn, 1);
            EXPECT_EQ(item->launchPending, 1);
            const float factor = c.air ? 1.25f : c.dashThrow ? 1.1f : 1.0f;
            EXPECT_FLOAT_EQ(item->damage, scaled * factor + c.extraDamage);
            EXPECT_NEAR(item->spin, -0.349066f, 1e-6) << "facing right";
        }
    });
}

TEST(KakutouItems, ASwingHitsInItsSixFramesWithOneIdAndEmptyHandsStand) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        KakutouChara* behaviours[4];
        PlayerRecord* own = HoldingItem(behaviours, 0);
        const int s = own->carried->swingStart;
        PlayerManager* manager = GetPlayerManager();
        behaviours[0]->ItemAttackB(own, 45);
        std::vector<int> boxFrames;
        std::set<int> ids;
        for (int f = 0; f < 40 && own->state.action == 45; ++f) {
            for (AttackBox* b = GetAttackList()->first; b; b = b->next) {
                boxFrames.push_back(own->state.actionFrames);
                ids.insert(b->attackId);
                EXPECT_GT(b->x0, own->state.x) << "in front of a player facing right";
            }
            GetAttackList()->DeleteAll();
            own->PushInput(0, -1);
            behaviours[0]->RunAction(own, manager->players.get(), -1, 0);
        }
        EXPECT_EQ(boxFrames, (std::vector<int>{s, s + 1, s + 2, s + 3, s + 4, s + 5}));
        EXPECT_EQ(ids.size(), 1u);
        EXPECT_EQ(own->state.action, 0) << "stands at the end";
        GetAttackList()->DeleteAll();

        delete own->TakeCarried();
        behaviours[0]->ItemAttackB(own, 45);
        EXPECT_EQ(own->state.action, 0);
    });
}

TEST(KakutouItems, ASpentBundleIsDroppedByTheNextHeavySwingWhichGoesOnWithoutBoxes) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        KakutouChara* behaviours[4];
        PlayerRecord* own = HoldingItem(behaviours, 0);
        FieldObject* bundle = GetFieldObjectList()->WrapObject(own->TakeCarried());
        own->SetCarried(bundle);
        bundle->spent = 1;
        PlayerManager* manager = GetPlayerManager();
        behaviours[0]->HeavyItemAttackB(own, 47);
        int boxes = 0, frames = 0;
        for (; frames < 60 && own->state.action == 47; ++frames) {
            for (AttackBox* b = GetAttackList()->first; b; b = b->next) ++boxes;
            GetAttackList()->DeleteAll();
            own->PushInput(0, -1);
            behaviours[0]->RunAction(own, manager->players.get(), -1, 0);
        }
        EXPECT_EQ(own->carried, nullptr);
        EXPECT_EQ(GetFieldObjectList()->Nth(1), bundle) << "dropped into the field";
        EXPECT_EQ(boxes, 0);
        EXPECT_EQ(frames, 2 + 6 + 8) << "the swing runs to its end";
    });
}

struct BoostCase {
    const char* name;
    int ratings[8];
    std::int16_t boosts[4];
    int raised;  // -1 none
};

TEST(KakutouItems, AChargedWandRaisesABoostThatStillLowersARatingOrNoneWhenAllCancel) {
    const BoostCase cases[] = {
        {"every boost already cancels its ratings", {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1}, -1},
        {"only defence still qualifies", {0, 0, 0, 0, 0, 0, 3, 0}, {0, 0, 0, 0}, 3},
        {"only attack still qualifies", {0, 2, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        fighters::LoadArena();
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            for (const BoostCase& c : cases) {
                SCOPED_TRACE(c.name);
                hm::srand(seed);
                KakutouChara* behaviours[4];
                PlayerRecord* own = HoldingItem(behaviours, 6);
                for (int r = 0; r < 8; ++r) own->profile.ratings[r] = c.ratings[r];
                MotionState& s = own->state;
                s.boostAttack = c.boosts[0];
                s.boostThrow = c.boosts[1];
                s.boostSpeed = c.boosts[2];
                s.boostDefence = c.boosts[3];
                auto* wand = dynamic_cast<FieldObject6*>(own->carried.get());
                ASSERT_NE(wand, nullptr);
                behaviours[0]->ItemAttackB(own, 45);
                EXPECT_EQ(own->state.action, 49) << "a charged wand's swing uses it";
                for (int f = 0; f < 8; ++f) {
                    own->PushInput(0, -1);
                    behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), -1, 0);
                }
                EXPECT_EQ(wand->charged, 0);
                const std::int16_t after[4] = {s.boostAttack, s.boostThrow, s.boostSpeed, s.boostDefence};
                for (int b = 0; b < 4; ++b) EXPECT_EQ(after[b], c.boosts[b] + (b == c.raised ? 1 : 0)) << b;
                EXPECT_NE(s.flashColour, 0u) << "the flash shows whatever was raised";
            }
        }
    });
}

// An air swing strikes 1.25 times its object's scaled power, 1.35 times
// after a dash jump: light ones in ten frames, heavy ones until landing.
TEST(KakutouItems, AirSwingsStrikeHarderAfterADashJump) {
    struct Case {
        const char* name;
        int action, jump;
        bool heavy;
        float factor;
    };
    const Case cases[] = {
        {"light, standing jump", 46, 6, false, 1.25f},
        {"light, dash jump", 46, 7, false, 1.35f},
        {"heavy, dash jump", 48, 7, true, 1.35f},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        fighters::LoadArena();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            PlayerRecord* own = HoldingItem(behaviours, 0);
            own->carried->heavy = c.heavy ? 1 : 0;
            own->state.action = c.jump;
            own->state.airborne = 1;
            own->state.y = -300;
            const int s = own->carried->swingStart;
            const float scaled = behaviours[0]->ScaleByLevel(0, own->state, 10.0f);
            behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), c.action, 0);
            std::vector<int> frames;
            for (int f = 1; f < s + 14 && own->state.action == c.action; ++f) {
                own->PushInput(0, -1);
                behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), -1, 0);
                if (const AttackBox* box = GetAttackList()->first) {
                    frames.push_back(own->state.actionFrames);
                    EXPECT_FLOAT_EQ(box->damage, scaled * c.factor);
                }
                GetAttackList()->DeleteAll();
            }
            ASSERT_FALSE(frames.empty());
            EXPECT_EQ(frames.front(), s);
            EXPECT_EQ(frames.back(), c.heavy ? s + 13 : s + 9);
        }
    });
}

// Landing out of an air action with a special object in the hands: only
// the air throws end its special mark; a swing keeps it.
TEST(KakutouItems, OnlyAnAirThrowsLandingEndsTheHeldObjectsSpecialMark) {
    struct Case {
        const char* name;
        int action;
        bool heavy;
        std::uint8_t specialAfter;
    };
    const Case cases[] = {
        {"air swing", 46, false, 1},
        {"heavy air swing", 48, true, 1},
        {"air throw", 53, false, 0},
        {"heavy air throw", 51, true, 0},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        fighters::LoadArena();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            PlayerRecord* own = HoldingItem(behaviours, 0);
            FieldObject* item = own->carried.get();
            item->heavy = c.heavy ? 1 : 0;
            item->special = 1;
            item->swingStart = item->throwStart = 30;  // no box nor throw before the floor
            own->state.action = 6;
            own->state.airborne = 1;
            own->state.y = -4;
            behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), c.action, 0);
            for (int f = 0; f < 20 && own->state.action == c.action; ++f) {
                own->PushInput(0, -1);
                behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), -1, 0);
                GetAttackList()->DeleteAll();
            }
            EXPECT_EQ(own->state.action, 8) << "landed";
            ASSERT_EQ(own->carried.get(), item);
            EXPECT_EQ(item->special, c.specialAfter);
        }
    });
}

// The wand's boost comes after the frame's move: a slide that meets a wall
// in frame 5 launches the player and leaves the wand charged.
TEST(KakutouItems, AWandSwingThatCrashesInItsFifthFrameKeepsTheCharge) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        bool crashedInFrameFive = false;
        for (float gap = 4; gap < 40 && !crashedInFrameFive; gap += 1) {
            KakutouChara* behaviours[4];
            PlayerRecord* own = HoldingItem(behaviours, 6);
            auto* wand = dynamic_cast<FieldObject6*>(own->carried.get());
            ASSERT_NE(wand, nullptr);
            own->state.action = 3;  // out of a dash: the swing slides 2 a frame
            own->state.wallCrashArmed = 1;
            fighttest::AddWall(own->state.x + gap);
            behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), 45, 0);
            int frame = 0;
            while (own->state.action == 49 && frame < 8) {
                own->PushInput(0, -1);
                behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), -1, 0);
                GetAttackList()->DeleteAll();
                ++frame;
            }
            if (frame == 5 && own->state.action == 31) {
                crashedInFrameFive = true;
                EXPECT_EQ(wand->charged, 1);
                const MotionState& s = own->state;
                EXPECT_EQ(s.boostAttack + s.boostThrow + s.boostSpeed + s.boostDefence, 0);
                EXPECT_EQ(s.flashColour, 0xFF0000u) << "the crash's red flash only";
            }
            --GetStageSet()->Current()->objectCount;
        }
        EXPECT_TRUE(crashedInFrameFive);
    });
}

TEST(KakutouItems, APickUpEndsInAStandOrInTheDashItCameFrom) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        for (bool fromDash : {false, true}) {
            SCOPED_TRACE(fromDash);
            KakutouChara* behaviours[4];
            PlayerRecord* own = HoldingItem(behaviours, 0);
            behaviours[0]->jumpFromDash = fromDash ? 1 : 0;
            behaviours[0]->PickUp(own, 43);
            int frames = 0;
            for (; frames < 30 && own->state.action == 43; ++frames) {
                own->PushInput(0, -1);
                behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), -1, 0);
            }
            EXPECT_EQ(frames, 6);
            EXPECT_EQ(own->state.action, fromDash ? 3 : 0);
            EXPECT_NE(own->carried, nullptr);
        }
    });
}

}  // namespace
