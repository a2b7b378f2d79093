// The fighting base's item actions on the fight stage: the speed, lift and
// damage of each kind of throw, a swing's boxes, a spent bundle's drop, the
// charged wand's boost and the end of a pick-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "chara/kakutou_chara.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "match/supply_items.h"
#include "match/wrapped_bundle.h"
#include "platform/core/crt.h"
#include "platform/sound/headless_audio.h"
#include "tests/chara/fighters_fixture.h"
#include "tests/chara/held_object_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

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

// Frames of the current action with no input until the hands are empty:
// where the hand held the object last.
float RunUntilThrown(KakutouChara* behaviour, PlayerRecord* record) {
    PlayerManager* manager = GetPlayerManager();
    float handY = 0;
    for (int f = 0; f < 40 && record->carried; ++f) {
        handY = record->carried->y;
        record->PushInput(0, -1);
        behaviour->RunAction(record, manager->players.get(), -1, 0);
        GetAttackList()->DeleteAll();
    }
    return handY;
}

struct ThrowCase {
    const char* name;
    int before;      // the action the throw starts from
    bool air, heavy;
    float vx, vy;    // of the item as it leaves the hand
    bool dashThrow;
    float damage;
    bool left = false;  // thrown facing left
};

TEST(KakutouItems, ThrowsSetSpeedLiftAndDamageByTheirKind) {
    // Level 0: class 0 flies at 12.5, class 1 at 15, class 2 at 17.5; the
    // power of 10 scales to 20, 1.1 times that out of a dash and 1.25 times
    // in the air, and 3 more (3.2 after a dash jump).  Every throw of a
    // fighter, in the air too, sounds as it lets go (3).
    const ThrowCase cases[] = {
        {"standing", 0, false, false, 12.5f, 0.0f, false, 23.0f},
        {"out of a dash", 3, false, false, 15.0f, 0.0f, true, 25.0f},
        {"heavy standing", 0, false, true, 3.125f, 0.0f, false, 23.0f},
        {"in the air", 6, true, false, 12.0f, 3.0f, false, 28.0f},
        {"after a dash jump", 7, true, false, 14.0f, 3.5f, true, 28.2f},
        {"heavy in the air", 6, true, true, 3.0f, 0.75f, false, 28.0f},
        {"out of a skid", 4, false, false, 15.0f, 0.0f, true, 25.0f},
        {"heavy out of a dash", 3, false, true, 3.75f, 0.0f, true, 25.0f},
        {"heavy after a dash jump", 7, true, true, 3.5f, 0.875f, true, 28.2f},
        {"standing, facing left", 0, false, false, -12.5f, 0.0f, false, 23.0f, true},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerRecord* own = HoldingItem(behaviours, 0);
        own->state.facingRight = c.left ? 0 : 1;
        own->carried->heavy = c.heavy ? 1 : 0;
        own->state.action = c.before;
        if (c.air) {
            own->state.airborne = 1;
            own->state.y = -150;
        }
        FieldObject* item = own->carried.get();
        GetSoundEffectBank()->LoadEffects();
        platform::headless::ClearPlayedSounds();
        if (c.air)
            c.heavy ? behaviours[0]->AirHeavyItemAttackA(own, 51) : behaviours[0]->AirItemAttackA(own, 53);
        else
            c.heavy ? behaviours[0]->HeavyItemAttackA(own, 52) : behaviours[0]->ItemAttackA(own, 50);
        const float handY = RunUntilThrown(behaviours[0], own);
        ASSERT_EQ(own->carried, nullptr);
        std::vector<int> sounds;
        for (const hmtest::PlayedEffect& e : hmtest::SoundEffectsPlayed()) sounds.push_back(e.index);
        EXPECT_EQ(sounds, std::vector<int>{3});
        ASSERT_EQ(GetFieldObjectList()->Nth(1), item) << "back in the field";
        EXPECT_FLOAT_EQ(item->vx, c.vx);
        EXPECT_FLOAT_EQ(item->vy, c.vy);
        EXPECT_EQ(item->dashThrow, c.dashThrow ? 1 : 0);
        EXPECT_EQ(item->airThrow, c.air ? 1 : 0);
        EXPECT_EQ(item->owner, 0);
        EXPECT_EQ(item->inFlight, 1);
        EXPECT_EQ(item->attackOn, 1);
        EXPECT_EQ(item->launchPending, 1);
        EXPECT_FLOAT_EQ(item->damage, c.damage);
        EXPECT_NEAR(item->spin, c.left ? 0.349066f : -0.349066f, 1e-6) << "turning forward over the top";
        EXPECT_EQ(item->facingRight, c.left ? 0 : 1);
        // It leaves the hand half its hold across lower (the kind's hold is
        // -15: 7.5 higher).
        EXPECT_FLOAT_EQ(item->y, handY - 7.5f);
    });
}

TEST(KakutouItems, ASwingHitsInItsSixFramesWithOneIdAndEmptyHandsStand) {
    // The light stick's swing reach is -60 .. -20 across, -45 .. -30 up: it
    // stands 20 to 60 in front of the player either way.
    struct Facing {
        const char* name;
        bool right;
        float x0, x1;  // the box from the player's x
    };
    const Facing facings[] = {{"facing right", true, 20, 60}, {"facing left", false, -60, -20}};
    titletest::DataFolder();
    hmtest::RunInChild([&facings] {
        fighters::LoadArena();
        for (const Facing& c : facings) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            PlayerRecord* own = HoldingItem(behaviours, 0);
            own->state.facingRight = c.right ? 1 : 0;
            const int s = own->carried->swingStart;
            PlayerManager* manager = GetPlayerManager();
            behaviours[0]->ItemAttackB(own, 45);
            std::vector<int> boxFrames;
            std::set<int> ids;
            for (int f = 0; f < 40 && own->state.action == 45; ++f) {
                for (AttackBox* b = GetAttackList()->first; b; b = b->next) {
                    boxFrames.push_back(own->state.actionFrames);
                    ids.insert(b->attackId);
                    EXPECT_FLOAT_EQ(b->x0 - own->state.x, c.x0);
                    EXPECT_FLOAT_EQ(b->x1 - own->state.x, c.x1);
                    EXPECT_FLOAT_EQ(b->y0 - own->state.y, -45);
                    EXPECT_FLOAT_EQ(b->y1 - own->state.y, -30);
                    EXPECT_FLOAT_EQ(b->z0 - own->state.z, -18);
                    EXPECT_FLOAT_EQ(b->z1 - own->state.z, 17);
                    EXPECT_EQ(b->facingRight, c.right ? 1 : 0) << "knocks the way the player faces";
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
        }
    });
}

// The ground swings of a kind-0 object (power 10 at level 0: 20; strike
// frame 8; reach -60, -45, -20, -30): light and heavy alike strike in frames
// 8 to 13 from x + 20 to x + 60 and y - 45 to y - 30 facing right, x - 60 to
// x - 20 facing left, knocking 1.0 across and 3.0 up with the plain spark,
// 1.1 times as hard out of a dash or a skid.
TEST(KakutouItems, GroundSwingsAsATable) {
    const struct {
        const char* name;
        int action, before;
        bool heavy, facingRight;
        float damage, x0, x1;
    } cases[] = {
        {"light", 45, 0, false, true, 20.0f, 20, 60},
        {"light out of a dash", 45, 3, false, true, 22.0f, 20, 60},
        {"light out of a skid", 45, 4, false, true, 22.0f, 20, 60},
        {"light facing left", 45, 0, false, false, 20.0f, -60, -20},
        {"heavy", 47, 0, true, true, 20.0f, 20, 60},
        {"heavy out of a dash", 47, 3, true, true, 22.0f, 20, 60},
        {"heavy facing left", 47, 0, true, false, 20.0f, -60, -20},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerRecord* own = HoldingItem(behaviours, 0);
        own->carried->heavy = c.heavy ? 1 : 0;
        own->state.action = c.before;
        own->state.facingRight = c.facingRight ? 1 : 0;
        behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), c.action, 0);
        ASSERT_EQ(own->state.action, c.action);
        std::vector<int> frames;
        for (int f = 1; f < 30 && own->state.action == c.action; ++f) {
            own->PushInput(0, -1);
            behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), -1, 0);
            if (const AttackBox* box = GetAttackList()->first) {
                frames.push_back(own->state.actionFrames);
                EXPECT_FLOAT_EQ(box->damage, c.damage);
                EXPECT_NEAR(box->x0 - own->state.x, c.x0, 1e-3f);
                EXPECT_NEAR(box->x1 - own->state.x, c.x1, 1e-3f);
                EXPECT_NEAR(box->y0 - own->state.y, -45.0f, 1e-3f);
                EXPECT_NEAR(box->y1 - own->state.y, -30.0f, 1e-3f);
                EXPECT_EQ(box->knockX, 1.0f);
                EXPECT_EQ(box->knockY, -3.0f);
                EXPECT_EQ(box->sparkKind, 0);
                EXPECT_EQ(box->facingRight, c.facingRight ? 1 : 0);
            }
            GetAttackList()->DeleteAll();
        }
        EXPECT_EQ(frames, (std::vector<int>{8, 9, 10, 11, 12, 13}));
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
        {"a rating of 1 over no boost qualifies", {0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0}, 3},
        {"only items still qualify", {0, 0, 0, 2, 0, 0, 0, 0}, {0, 0, 0, 0}, 1},
        {"only speed still qualifies", {0, 0, 0, 0, 0, 2, 0, 0}, {0, 0, 0, 0}, 2},
    };
    // The flash of each boost raised: attack, items, speed, defence.
    constexpr std::uint32_t kFlashes[4] = {0xC80000, 0x7D7D00, 0x0000C8, 0x00C800};
    titletest::DataFolder();
    hmtest::RunInChild([&cases, &kFlashes] {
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
                if (c.raised >= 0) {
                    EXPECT_EQ(s.flashColour, kFlashes[c.raised]);
                }
                // The boost's icon, 50 above the player, following it.
                bool icon = false;
                for (const auto& e : GetEffectManager()->effects) {
                    if (e->animIndex < 6 || e->animIndex > 9) continue;
                    icon = true;
                    EXPECT_EQ(e->x, s.x);
                    EXPECT_EQ(e->y, s.y - 50);
                    if (c.raised >= 0) {
                        EXPECT_EQ(e->animIndex, 6 + c.raised);
                    }
                }
                EXPECT_TRUE(icon);
                GetEffectManager()->Clear();
            }
        }
    });
}

// An air swing strikes 1.25 times its object's scaled power (10 at level 0:
// 20), 1.35 times after a dash jump: light ones in ten frames, heavy ones
// until landing.
TEST(KakutouItems, AirSwingsStrikeHarderAfterADashJump) {
    struct Case {
        const char* name;
        int action, jump;
        bool heavy;
        float damage;
    };
    const Case cases[] = {
        {"light, standing jump", 46, 6, false, 25.0f},
        {"light, dash jump", 46, 7, false, 27.0f},
        {"heavy, dash jump", 48, 7, true, 27.0f},
        {"heavy, standing jump", 48, 6, true, 25.0f},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerRecord* own = HoldingItem(behaviours, 0);
        own->carried->heavy = c.heavy ? 1 : 0;
        own->state.action = c.jump;
        own->state.airborne = 1;
        own->state.y = -300;
        const int s = own->carried->swingStart;
        behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), c.action, 0);
        std::vector<int> frames;
        for (int f = 1; f < s + 14 && own->state.action == c.action; ++f) {
            own->PushInput(0, -1);
            behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), -1, 0);
            if (const AttackBox* box = GetAttackList()->first) {
                frames.push_back(own->state.actionFrames);
                EXPECT_FLOAT_EQ(box->damage, c.damage);
            }
            GetAttackList()->DeleteAll();
        }
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front(), s);
        EXPECT_EQ(frames.back(), c.heavy ? s + 13 : s + 9);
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
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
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

// A pick-up lasts 6 frames, 18 while weakened (then always into a stand),
// and goes on into the dash it came out of: a dash, a dash's blow or the
// dash flag a slide leaves; out of anything else it stands.
TEST(KakutouItems, APickUpEndsInAStandOrInTheDashItCameFrom) {
    const struct {
        const char* name;
        int before;  // the action it interrupted
        bool dashFlag;
        bool dashesOn;
    } kFrom[] = {
        {"standing", 0, false, false},         {"dashing", 3, false, true},
        {"in a dash's B", 13, false, true},    {"in a dash's A", 17, false, true},
        {"in a B", 12, false, false},          {"in an A", 16, false, false},
        {"after a slide", 0, true, true},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&] {
        fighters::LoadArena();
        for (const bool weak : {false, true}) {
            for (const auto& from : kFrom) {
                SCOPED_TRACE(testing::Message() << from.name << (weak ? ", weak" : ""));
                KakutouChara* behaviours[4];
                PlayerRecord* own = HoldingItem(behaviours, 0);
                own->state.action = from.before;
                behaviours[0]->jumpFromDash = from.dashFlag ? 1 : 0;
                behaviours[0]->weakFrames = weak ? 100 : 0;
                behaviours[0]->PickUp(own, 43);
                int frames = 0;
                for (; frames < 30 && own->state.action == 43; ++frames) {
                    own->PushInput(0, -1);
                    behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), -1, 0);
                }
                EXPECT_EQ(frames, weak ? 18 : 6);
                EXPECT_EQ(own->state.action, from.dashesOn && !weak ? 3 : 0);
                EXPECT_NE(own->carried, nullptr);
            }
        }
    });
}

// A blow, a swing or a throw begun in a jump flies on as the jump would
// have: the same rise for as long as the jump button is held, the same fall.
TEST(KakutouItems, AnAirBlowSwingOrThrowFliesOnAsTheJumpItInterrupts) {
    const struct {
        const char* name;
        std::int16_t press;
        bool holding;
        int action;
        int held;  // frames the jump button is held
    } cases[] = {
        {"an air swing, C held", INPUT_B, true, 46, 12},
        {"an air swing, C let go", INPUT_B, true, 46, 1},
        {"an air throw, C held", INPUT_A, true, 53, 12},
        {"an air B, C held", INPUT_B, false, 21, 12},
        {"an air A, C held", INPUT_A, false, 22, 12},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        // The heights of player 0 from its jump's first frame to its
        // landing, pressing `press` in the second frame of the flight.
        const auto flight = [&c](std::int16_t press, int* action) {
            KakutouChara* behaviours[4];
            PlayerRecord* own = HoldingItem(behaviours, 0);
            if (!c.holding) own->carried.reset();
            else own->carried->throwStart = own->carried->swingStart = 60;  // nothing leaves the hands
            std::vector<float> heights;
            int flying = -1;
            for (int f = 0; f < 80 && own->state.action != 8; ++f) {
                if (own->state.action == 6 && flying == -1) flying = f;
                std::int16_t word = f < c.held ? INPUT_C : 0;
                if (f == flying + 1) word = static_cast<std::int16_t>(word | press);
                fighters::Step({word});
                if (f == flying + 1) *action = own->state.action;
                heights.push_back(own->state.y);
            }
            return heights;
        };
        int jumping = -1, interrupted = -1;
        const std::vector<float> jump = flight(0, &jumping);
        const std::vector<float> blow = flight(c.press, &interrupted);
        EXPECT_EQ(interrupted, c.action);
        ASSERT_EQ(blow.size(), jump.size());
        for (std::size_t f = 0; f < jump.size(); ++f) EXPECT_NEAR(blow[f], jump[f], 1e-4f) << "frame " << f;
    });
}

// An air swing whose object leaves the hands on the way (taken from them,
// or a spent bundle the heavy swing drops) falls on as the jump would have
// and lands on the floor in the jump's own frame; begun with empty hands it
// falls in the air and stands on the ground.
TEST(KakutouItems, AnAirSwingThatLosesItsObjectFallsToTheFloor) {
    const struct {
        const char* name;
        int seat;
        bool heavy;
        int action;
        int held;   // frames the jump button is held
        int gone;   // the swing's frame after which the object leaves
    } cases[] = {
        {"a light swing, its object gone in its strikes", 0, false, 46, 12, 12},
        {"a light swing in seat 2, gone before its strikes", 1, false, 46, 1, 4},
        {"a heavy swing in seat 3, its bundle spent at once", 2, true, 48, 1, 4},
        {"a heavy swing in seat 4, its bundle spent in its strikes", 3, true, 48, 12, 11},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        // The heights of the seat's fighter from its jump's first frame to
        // its landing, pressing B in the second frame of the flight when
        // `swing`, the object leaving after the swing's frame `gone`.
        const auto flight = [&c, behaviours](bool swing, int* action) {
            fighters::SetUpPlayers(behaviours);
            GetFieldObjectList()->Clear();
            PlayerRecord* own = GetPlayerManager()->GetRecord(c.seat);
            own->SetCarried(charatest::Stick());
            own->carried->heavy = c.heavy ? 1 : 0;
            std::vector<float> heights;
            int flying = -1;
            for (int f = 0; f < 120 && own->state.action != 8; ++f) {
                if (own->state.action == 6 && flying == -1) flying = f;
                int word = f < c.held ? INPUT_C : 0;
                if (swing && f == flying + 1) word |= INPUT_B;
                int words[kPlayerCount] = {};
                words[c.seat] = word;
                fighters::Step({words[0], words[1], words[2], words[3]});
                if (f == flying + 1) *action = own->state.action;
                if (swing && own->state.action == c.action && own->state.actionFrames == c.gone) {
                    if (c.heavy)
                        own->carried->spent = 1;
                    else
                        delete own->TakeCarried();
                }
                heights.push_back(own->state.y);
            }
            EXPECT_EQ(own->state.action, 8) << "landed";
            EXPECT_EQ(own->carried == nullptr, swing);
            return heights;
        };
        int jumping = -1, swinging = -1;
        const std::vector<float> jump = flight(false, &jumping);
        const std::vector<float> fall = flight(true, &swinging);
        EXPECT_EQ(swinging, c.action);
        EXPECT_EQ(fall.size(), jump.size());
        for (std::size_t f = 0; f < std::min(jump.size(), fall.size()); ++f)
            EXPECT_NEAR(fall[f], jump[f], 1e-4f) << "frame " << f;
        EXPECT_FLOAT_EQ(fall.back(), 0.0f) << "on the floor";

        for (const bool air : {false, true}) {
            SCOPED_TRACE(air ? "empty hands in the air" : "empty hands on the ground");
            fighters::SetUpPlayers(behaviours);
            PlayerRecord* own = GetPlayerManager()->GetRecord(c.seat);
            own->state.airborne = air ? 1 : 0;
            own->state.y = air ? -150.0f : 0.0f;
            behaviours[c.seat]->RunAction(own, GetPlayerManager()->players.get(), c.action, 0);
            EXPECT_EQ(own->state.action, air ? 9 : 0);
            EXPECT_EQ(own->state.airborne, air ? 1 : 0);
        }
    });
}

// An object that counts the blows its swings land.
class StrikeCounter : public FieldObject {
public:
    void OnStrike() override { ++strikes; }
    int strikes = 0;
};

// While a heavy swing's box has struck someone, on the ground or in the
// air, the late update tells the object; a light swing's object, or one
// whose box struck nobody, hears nothing.
TEST(KakutouItems, AHeavySwingThatStrikesTellsItsObject) {
    const struct {
        const char* name;
        int action;
        bool heavy, air, struck;
        int strikes;
    } cases[] = {
        {"a heavy swing", 47, true, false, true, 1},   {"a heavy air swing", 48, true, true, true, 1},
        {"a light swing", 45, false, false, true, 0},  {"a light air swing", 46, false, true, true, 0},
        {"a heavy swing striking nobody", 47, true, false, false, 0},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerRecord* own = HoldingItem(behaviours, 0);
        auto* counter = new StrikeCounter();
        counter->heavy = c.heavy ? 1 : 0;
        counter->swingStart = 10;
        counter->swingLength = 6;
        own->SetCarried(counter);
        own->state.action = c.air ? 6 : 0;
        own->state.airborne = c.air ? 1 : 0;
        own->state.y = c.air ? -300.0f : 0.0f;
        behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), c.action, 0);
        ASSERT_EQ(own->state.action, c.action);
        GetAttackList()->DeleteAll();
        auto* box = new AttackBox();
        box->attackId = static_cast<std::int16_t>(behaviours[0]->scratch[1]);
        if (c.struck) box->AddVictim(1);
        GetAttackList()->Add(box);
        behaviours[0]->LateUpdate(own);
        EXPECT_EQ(counter->strikes, c.strikes);
        GetAttackList()->DeleteAll();
    });
}

// Down and A over an object lying at the player's feet: with empty hands the
// press picks it up; with an object in hand it throws that one, and the one on
// the floor stays where it lies.
TEST(KakutouItems, DownAndAOverAnObjectPicksItUpOnlyWithEmptyHands) {
    const struct {
        const char* name;
        bool holding;
        int action;  // the press starts
    } cases[] = {
        {"empty hands", false, 43},
        {"an object in hand", true, 50},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerRecord* own = HoldingItem(behaviours, 0);
        FieldObject* held = own->carried.get();
        if (!c.holding) delete own->TakeCarried();
        FieldObject* lying = charatest::Stick();
        lying->x = own->state.x + 10;
        lying->z = own->state.z;
        lying->pickable = 1;
        FieldObjectList* list = GetFieldObjectList();
        list->Add(lying);
        fighters::Step({INPUT_DOWN | INPUT_A});
        EXPECT_EQ(own->state.action, c.action);
        if (c.holding) {
            EXPECT_EQ(own->carried.get(), held);
            ASSERT_EQ(list->Count(), 1);
            EXPECT_EQ(list->Nth(1), lying);
            EXPECT_EQ(lying->pickable, 1);
        } else {
            EXPECT_EQ(own->carried.get(), lying);
            EXPECT_EQ(list->Count(), 0);
        }
        list->Clear();
    });
}

// How long each item action holds the player, with an object that strikes
// from frame 10 for 6 and is thrown at frame 4 + 7, 8 frames after that
// for the throw to end: a swing ends 8 frames after its strikes, a throw 20
// after its recovery, a charged wand's swing at frame 18.
TEST(KakutouItems, EachItemActionLastsItsFrames) {
    const struct {
        const char* name;
        int press, action;
        bool heavy, wand;
        int frames;
    } cases[] = {
        {"a swing", INPUT_B, 45, false, false, 24},
        {"a heavy swing", INPUT_B, 47, true, false, 24},
        {"a throw", INPUT_A, 50, false, false, 32},
        {"a heavy throw", INPUT_A, 52, true, false, 32},
        {"a charged wand's swing", INPUT_B, 49, false, true, 18},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        fighters::LoadArena();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            PlayerRecord* own = HoldingItem(behaviours, c.wand ? 6 : 0);
            own->state.x = 300;
            FieldObject* item = own->carried.get();
            item->heavy = c.heavy ? 1 : 0;
            item->swingStart = 10;
            item->swingLength = 6;
            item->throwStart = 4;
            item->throwRecovery = 8;
            fighters::Step({c.press});
            ASSERT_EQ(own->state.action, c.action);
            int frames = 0;
            while (own->state.action == c.action && frames < 60) {
                ++frames;
                fighters::Step();
            }
            EXPECT_EQ(frames, c.frames);
            EXPECT_EQ(own->state.action, 0);
        }
        GetFieldObjectList()->Clear();
    });
}

// A smoking object poisons the one holding it for as long as it is held and
// 720 frames after (roster 19 excepted): a point of hit points every 225;
// its swing poisons whoever it strikes for 720 frames.
TEST(KakutouItems, ASmokingObjectPoisonsItsHolder) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        for (const std::int16_t roster : {0, 19}) {
            SCOPED_TRACE(roster);
            KakutouChara* behaviours[4];
            PlayerRecord* own = HoldingItem(behaviours, 0);
            own->profile.rosterIndex = roster;
            own->carried->smokeTimer = 100;
            fighters::Step();
            delete own->TakeCarried();
            int poisoned = 0;
            while (behaviours[0]->poisonFrames > 0 && poisoned < 1000) {
                ++poisoned;
                fighters::Step();
            }
            EXPECT_EQ(poisoned, roster == 19 ? 0 : 720);
            EXPECT_EQ(own->state.hitPoints, roster == 19 ? 100.0f : 96.0f);
        }
        fighters::FaceToFace();
        PlayerRecord* own = GetPlayerManager()->GetRecord(0);
        own->SetCarried(charatest::Stick());
        own->carried->smokeTimer = 100;
        auto* struck = static_cast<KakutouChara*>(GetPlayerManager()->GetBehaviour(1));
        fighters::Step({INPUT_B});
        int frames = 0;
        while (struck->poisonFrames == 0 && frames++ < 20) fighters::Step();
        EXPECT_EQ(struck->poisonFrames, 720);
    });
}

}  // namespace
