// The effects: their order by depth, their ends within one update walk,
// the kinds Spawn knows, and the icons that follow a player.
#include <gtest/gtest.h>

#include <vector>

#include "match/effect_manager.h"
#include "match/player_manager.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"

namespace {

Effect* At(float z, int life) {
    auto* e = new SparkEffect;
    e->z = z;
    e->life = static_cast<std::int16_t>(life);
    e->fadeStart = static_cast<std::int16_t>(life);
    return e;
}

TEST(EffectManager, EffectsStayInDepthOrderAndEndInTheirUpdate) {
    EffectManager manager;
    Effect* a = At(300, 5);
    Effect* b = At(200, 1);
    Effect* c = At(300, 5);
    manager.Add(a);
    manager.Add(b);
    manager.Add(c);
    manager.Add(nullptr);
    std::vector<Effect*> order;
    for (const auto& e : manager.effects) order.push_back(e.get());
    EXPECT_EQ(order, (std::vector<Effect*>{b, c, a}));  // the newest first among equal depths
    manager.UpdateAll();  // b ages to 1
    manager.UpdateAll();  // b ends; the effects after it still age
    ASSERT_EQ(manager.Count(), 2);
    EXPECT_EQ(a->age, 2);
    EXPECT_EQ(c->age, 2);
    manager.Clear();
    EXPECT_EQ(manager.Count(), 0);
}

TEST(EffectManager, SpawnMakesKindsZeroToTwentyOnly) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        EffectManager manager;
        manager.Spawn(-1, 0, 0, 0, 0, -1, 0, 0);
        manager.Spawn(21, 0, 0, 0, 0, -1, 0, 0);
        EXPECT_EQ(manager.Count(), 0);
        for (int kind = 0; kind <= 20; ++kind) manager.Spawn(kind, 100, 0, 200, 1, 0, 0, 0);
        EXPECT_EQ(manager.Count(), 21);
        // Every kind ends by itself within its longest life (icons follow
        // player 0, who is not there: they end at once).
        for (int f = 0; f < 200; ++f) manager.UpdateAll();
        EXPECT_EQ(manager.Count(), 0);
    });
}

TEST(EffectManager, AnIconFollowsItsPlayerAndHandsOverToItsMark) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        PlayerManager* players = GetPlayerManager();
        players->AllocPlayers();
        MotionState s;
        players->GetState(&s, 2);
        s.x = 150;
        s.y = 0;
        s.z = 180;
        players->SetState(s, 2);
        EffectManager* manager = GetEffectManager();
        manager->Clear();
        manager->Spawn(6, 0, 0, 0, 1, 2, 0, 0);
        for (int f = 0; f < 21; ++f) manager->UpdateAll();
        ASSERT_EQ(manager->Count(), 2);  // the mark came at age 20
        for (const auto& e : manager->effects) {
            EXPECT_EQ(e->x, 150.0f);
            EXPECT_EQ(e->flip, 0);
        }
        for (int f = 21; f < 51; ++f) manager->UpdateAll();
        EXPECT_EQ(manager->Count(), 1);  // the icon's 51st update ended it
        for (int f = 0; f < 40; ++f) manager->UpdateAll();
        EXPECT_EQ(manager->Count(), 0);
        // An icon of no player ends instead of reading one.
        manager->Spawn(7, 0, 0, 0, 0, -1, 0, 0);
        manager->Spawn(11, 0, 0, 0, 0, 9, 0, 0);
        manager->UpdateAll();
        EXPECT_EQ(manager->Count(), 0);
    });
}

}  // namespace
