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
#include "match/supply_items.h"
#include "tests/chara/fighters_fixture.h"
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

// Each supply kind as a base fighter at its best levels swings and throws
// it, facing right: the swing strikes from the kind's strike frame s for six
// frames over its reach (x - right .. x - left, y + top .. y + bottom) and
// the fighter stands at s + the strike length + 8; the throw leaves at the
// throw wind-up + 7, half the kind's hold lower than the hand, at the launch
// speed of its throw class (11 for -1, 12.5 for 0, 15 for 1), and the
// fighter stands at the wind-up + the recovery + 20.
TEST(FightItems, EachKindSwingsAndIsThrownByItsRow) {
    const struct {
        const char* name;
        int kind;
        int strike;      // s
        float x0, x1, y0, y1;
        int swingEnds;   // s + length + 8
        int thrownAt;    // wind-up + 7
        int throwEnds;   // wind-up + recovery + 20
        float hold;      // half of it lowers the object as it leaves
        float speed;
    } cases[] = {
        {"kind 0", 0, 8, 20, 60, -45, -30, 16, 7, 20, -15, 12.5f},
        {"kind 1", 1, 10, 25, 75, -50, -30, 20, 9, 24, -25, 12.5f},
        {"kind 2", 2, 6, 15, 45, -40, -25, 14, 7, 20, -8, 15.0f},
        {"kind 3", 3, 8, 10, 40, -40, -25, 16, 7, 20, 0, 12.5f},
        {"kind 4", 4, 9, 15, 43, -45, -20, 22, 8, 26, -8, 11.0f},
        {"kind 5", 5, 8, 10, 40, -40, -20, 16, 7, 20, 0, 12.5f},
        {"kind 6", 6, 8, 20, 60, -45, -30, 16, 7, 20, -15, 12.5f},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* own = manager->GetRecord(0);
        own->profile.ratings[2] = own->profile.ratings[3] = 0;
        const auto hold = [&] {
            GetFieldObjectList()->Clear();
            FieldObject* item = GetFieldObjectList()->CreateItem(c.kind);
            if (c.kind == 6) static_cast<FieldObject6*>(item)->charged = 0;
            own->SetCarried(item);
            return item;
        };
        const auto frame = [&] {
            GetAttackList()->DeleteAll();
            own->PushInput(0, -1);
            behaviours[0]->RunAction(own, manager->players.get(), -1, 0);
        };
        hold();
        behaviours[0]->ItemAttackB(own, 45);
        std::vector<int> strikes;
        int f = 0;
        for (; f < 40 && own->state.action == 45; ++f) {
            frame();
            if (const AttackBox* b = GetAttackList()->first) {
                strikes.push_back(own->state.actionFrames);
                EXPECT_NEAR(b->x0 - own->state.x, c.x0, 1e-3f);
                EXPECT_NEAR(b->x1 - own->state.x, c.x1, 1e-3f);
                EXPECT_NEAR(b->y0 - own->state.y, c.y0, 1e-3f);
                EXPECT_NEAR(b->y1 - own->state.y, c.y1, 1e-3f);
            }
        }
        std::vector<int> expected;
        for (int k = 0; k < 6; ++k) expected.push_back(c.strike + k);
        EXPECT_EQ(strikes, expected);
        EXPECT_EQ(f, c.swingEnds) << "frames of the swing";
        EXPECT_EQ(own->state.action, 0);

        FieldObject* item = hold();
        behaviours[0]->ItemAttackA(own, 50);
        float handY = 0;
        int thrownAt = -1;
        for (f = 0; f < 60 && own->state.action == 50; ++f) {
            if (own->carried) handY = own->carried->y;
            frame();
            if (thrownAt < 0 && !own->carried) thrownAt = own->state.actionFrames;
        }
        EXPECT_EQ(thrownAt, c.thrownAt);
        EXPECT_EQ(f, c.throwEnds) << "frames of the throw";
        ASSERT_EQ(GetFieldObjectList()->Nth(1), item);
        EXPECT_FLOAT_EQ(item->vx, c.speed);
        EXPECT_FLOAT_EQ(item->y, handY + c.hold * 0.5f);
        GetAttackList()->DeleteAll();
        GetFieldObjectList()->Clear();
    });
}

// A wrapped bundle is swung as a heavy object (action 47) by its own row,
// whatever it wraps: the swing strikes from frame 2 for six frames over
// x - 5 .. x + 45 facing right (mirrored facing left), y - 90 .. y - 40, and
// the fighter stands at frame 16.
TEST(FightItems, AWrappedBundleSwingsByItsOwnRow) {
    const struct {
        const char* name;
        int inner;  // the kind it wraps
        bool facingRight;
        float x0, x1;
    } cases[] = {
        {"a plain item, facing right", 0, true, -5, 45},
        {"a ball, facing left", 3, false, -45, 5},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* own = manager->GetRecord(0);
        own->state.facingRight = c.facingRight ? 1 : 0;
        FieldObjectList* list = GetFieldObjectList();
        list->Clear();
        own->SetCarried(list->WrapObject(list->CreateItem(c.inner)));
        behaviours[0]->HeavyItemAttackB(own, 47);
        std::vector<int> strikes;
        int f = 0;
        for (; f < 40 && own->state.action == 47; ++f) {
            GetAttackList()->DeleteAll();
            own->PushInput(0, -1);
            behaviours[0]->RunAction(own, manager->players.get(), -1, 0);
            if (const AttackBox* b = GetAttackList()->first) {
                strikes.push_back(own->state.actionFrames);
                EXPECT_NEAR(b->x0 - own->state.x, c.x0, 1e-3f);
                EXPECT_NEAR(b->x1 - own->state.x, c.x1, 1e-3f);
                EXPECT_NEAR(b->y0 - own->state.y, -90.0f, 1e-3f);
                EXPECT_NEAR(b->y1 - own->state.y, -40.0f, 1e-3f);
            }
        }
        EXPECT_EQ(strikes, (std::vector<int>{2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(f, 16) << "frames of the swing";
        EXPECT_EQ(own->state.action, 0);
        GetAttackList()->DeleteAll();
        delete own->TakeCarried();
    });
}

}  // namespace
