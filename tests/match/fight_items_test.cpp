// Supply items in the fight on the generated data: the drops of the fight's
// timers, and a scripted fight in which player 0 picks an item up, swings
// it and throws it at player 1, replayed to the same record.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/d3d/draw_record.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/support/harness.h"

namespace {

void SetUpFight() {
    titletest::StartTitle();
    fighttest::SetUpTeams();
}

int Frame(KakutouScene& scene) { return titletest::Frame(scene); }

void ToFight(KakutouScene& scene) {
    ASSERT_EQ(Frame(scene), 0);  // the load
    fighttest::UseBaseFighters();
    for (int f = 0; f < 181; ++f) ASSERT_EQ(Frame(scene), 0);
    ASSERT_EQ(scene.subState, 3);
}

MotionState StateOf(int i) {
    MotionState s;
    GetPlayerManager()->GetState(&s, i);
    return s;
}

TEST(FightItems, TheTimersDropAnItemFromTheSkyOnceTheFieldIsEmpty) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        hm::srand(77);
        KakutouScene scene;
        ToFight(scene);
        FieldObjectList* list = GetFieldObjectList();
        list->Clear();
        for (int i = 0; i < kPlayerCount; ++i) delete GetPlayerManager()->GetRecord(i)->TakeCarried();
        int dropAt = -1;
        for (int frame = 0; frame < 1600 && dropAt < 0; ++frame) {
            ASSERT_EQ(Frame(scene), 0);
            if (frame == 0) {
                // Both timers armed in the first empty step.
                EXPECT_EQ(scene.dropTickA, 1);
                EXPECT_EQ(scene.dropDelayA, 599);
                EXPECT_EQ(scene.dropTickB, 1);
                EXPECT_EQ(scene.dropDelayB, 1199);
            }
            if (list->Count() > 0) dropAt = frame;
        }
        // A's countdown of 600, then a chance growing every frame that is
        // certain 900 frames on.
        EXPECT_GE(dropAt, 600);
        EXPECT_LE(dropAt, 1501);
        ASSERT_EQ(list->Count(), 1);
        const FieldObject* item = list->Nth(1);
        EXPECT_GE(item->x, 120.0f);
        EXPECT_LE(item->x, 635.0f);
        EXPECT_GE(item->z, 154.0f);
        EXPECT_LE(item->z, 235.0f);
        EXPECT_EQ(item->y, -400.0f) << "made at the end of the step, not yet moved";
        EXPECT_EQ(item->inFlight, 1);
        EXPECT_EQ(item->airborne, 1);
        EXPECT_EQ(item->pickable, 0);
        EXPECT_EQ(scene.dropTickA, 0) << "the timer that dropped is idle again";
        EXPECT_EQ(scene.dropDelayA, 0);
        // It falls into the arena and comes to rest there.
        for (int frame = 0; frame < 400 && list->Nth(1) && list->Nth(1)->inFlight; ++frame) Frame(scene);
        ASSERT_NE(list->Nth(1), nullptr);
        EXPECT_EQ(list->Nth(1)->pickable, 1);
    });
}

struct FightRecord {
    std::vector<std::string> digest;
    std::set<int> actions;  // of player 0
    bool itemFlew = false;
    float hurt = 0;         // hit points player 1 lost
};

// Player 0 stands over a lying item with player 1 ahead; the script picks
// it up (B), swings it (B), walks, and throws it (A).
FightRecord ItemFight() {
    hm::srand(4321);
    GetEffectManager()->Clear();
    platform::headless::KeepDrawnFrames(true);
    platform::headless::ClearDrawnFrames();
    FightRecord out;
    {
        KakutouScene scene;
        ToFight(scene);
        FieldObjectList* list = GetFieldObjectList();
        list->Clear();
        PlayerManager* manager = GetPlayerManager();
        for (int i = 0; i < kPlayerCount; ++i) delete manager->GetRecord(i)->TakeCarried();
        MotionState own = StateOf(0);
        own.facingRight = 1;
        manager->SetState(own, 0);
        MotionState other = StateOf(1);
        other.x = own.x + 70;
        other.z = own.z;
        manager->SetState(other, 1);
        const float startHp = other.hitPoints;
        FieldObject* item = list->CreateItem(0);
        item->x = own.x;
        item->y = own.y;
        item->z = own.z;
        list->Add(item);

        struct Press {
            int from, to, key;
        };
        const Press script[] = {{2, 4, DIK_X}, {30, 32, DIK_X}, {70, 72, DIK_Z}, {120, 122, DIK_X},
                                {150, 152, DIK_Z}, {200, 202, DIK_C}};
        for (int frame = 0; frame < 400; ++frame) {
            int key = 0;
            for (const Press& p : script)
                if (frame >= p.from && frame < p.to) key = p.key;
            if (key)
                titletest::Keys({key});
            else
                titletest::Keys({});
            Frame(scene);
            out.actions.insert(StateOf(0).action);
            for (const FieldObject* o = list->Nth(1); o; o = o->next)
                if (o->attackOn && o->owner == 0) out.itemFlew = true;
        }
        for (const platform::headless::DrawnFrame& f : platform::headless::DrawnFrames()) {
            std::string line;
            for (const platform::headless::Draw& d : f.draws)
                line += d.textureName + ":" + std::to_string(d.Left()) + "," + std::to_string(d.Top()) + " ";
            out.digest.push_back(line);
        }
        for (int i = 0; i < 4; ++i) {
            const MotionState s = StateOf(i);
            out.digest.push_back(std::to_string(s.hitPoints) + " " + std::to_string(s.x) + " " +
                                 std::to_string(s.action));
        }
        for (const FieldObject* o = list->Nth(1); o; o = o->next)
            out.digest.push_back(std::to_string(o->kind) + " " + std::to_string(o->x) + " " + std::to_string(o->y));
        out.digest.push_back(std::to_string(hm::rand()));
        out.hurt = startHp - StateOf(1).hitPoints;
    }
    platform::headless::KeepDrawnFrames(false);
    return out;
}

TEST(FightItems, AScriptedFightWithAnItemReplaysTheSame) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        const FightRecord first = ItemFight();
        fighttest::SetUpTeams();
        const FightRecord second = ItemFight();
        ASSERT_GT(first.digest.size(), 400u);
        EXPECT_EQ(first.digest, second.digest);
        // The item was picked up (43), swung (45), thrown (50) and flew
        // harmful for its thrower.
        EXPECT_TRUE(first.actions.count(43));
        EXPECT_TRUE(first.actions.count(45));
        EXPECT_TRUE(first.actions.count(50));
        EXPECT_TRUE(first.itemFlew);
        EXPECT_GT(first.hurt, 0.0f);
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    });
}

}  // namespace
