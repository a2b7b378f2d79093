// The fight on the generated data with a downed player: the person lifts
// it, carries it and throws it into another, the tokens the blows leave fly
// to the thrower and are drawn from "Item.bmp", the end of the fight waits
// for the last token; the whole run replays the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "chara/chara_open.h"
#include "foundation/game_info.h"
#include "match/effect_manager.h"
#include "match/kakutou_scene.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/d3d/draw_record.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/support/harness.h"

namespace {

constexpr int kIntroFrames = 181;

using fighttest::SetUpTeams;

MotionState& StateOf(int i) { return GetPlayerManager()->GetRecord(i)->state; }

// What one run saw and did.
struct CarryRun {
    std::vector<std::string> digest;  // every frame's draws, then the players
    std::set<int> carriedActions, strikeeActions;
    bool tokensDrawn = false;
    std::int16_t throwerPoints = 0;
};

// Player 1 lies before player 0, player 2 stands where a throw comes down;
// player 0 presses B (lift), walks right, presses B (throw) and waits.
CarryRun CarryAndThrow() {
    SetUpTeams();
    // Players 1 to 3 are people at pads that are not there: they do nothing.
    GameInfo* info = GetGameInfo();
    info->humanPlayers = 4;
    for (int i = 1; i < kPlayerCount; ++i) {
        info->keys[i].device = 1;
        info->keys[i].padIndex = static_cast<std::int16_t>(i);
    }
    hm::srand(4321);
    GetEffectManager()->Clear();
    platform::headless::KeepDrawnFrames(true);
    platform::headless::ClearDrawnFrames();
    CarryRun run;
    {
        KakutouScene scene;
        EXPECT_EQ(titletest::Frame(scene), 0);
        for (int f = 0; f < kIntroFrames; ++f) titletest::Frame(scene);
        EXPECT_EQ(scene.subState, 3);
        MotionState& own = StateOf(0);
        own.facingRight = 1;
        MotionState& down = StateOf(1);
        down.x = own.x + 20;
        down.z = own.z;
        down.action = 33;
        down.hitStatus = 2;
        down.downFrames = 0;
        down.animId = 19;
        down.lastAttacker = 0;
        GetPlayerManager()->GetRecord(1)->profile.ratings[7] = 5;
        StateOf(2).x = own.x + 20 + 112;
        StateOf(2).z = own.z;
        for (int frame = 0; frame < 400; ++frame) {
            if (frame == 0 || frame == 20)
                titletest::Keys({DIK_X});
            else if (frame >= 8 && frame < 18)
                titletest::Keys({DIK_RIGHT});
            else
                titletest::Keys({});
            EXPECT_EQ(titletest::Frame(scene), 0);
            run.carriedActions.insert(StateOf(1).action);
            run.strikeeActions.insert(StateOf(2).action);
            run.tokensDrawn = run.tokensDrawn || !platform::headless::LastDrawnFrame().Of("Item.bmp").empty();
        }
        EXPECT_TRUE(GetPickupList()->Empty()) << "every token has arrived";
        run.throwerPoints = StateOf(0).matchPoints;
        for (const platform::headless::DrawnFrame& f : platform::headless::DrawnFrames()) {
            std::string line;
            for (const platform::headless::Draw& d : f.draws)
                line += d.textureName + ":" + std::to_string(d.Left()) + "," + std::to_string(d.Top()) + " ";
            run.digest.push_back(line);
        }
        for (int i = 0; i < 4; ++i) {
            const MotionState& s = StateOf(i);
            run.digest.push_back(std::to_string(s.hitPoints) + " " + std::to_string(s.x) + " " +
                                 std::to_string(s.action) + " " + std::to_string(s.matchPoints));
        }
        run.digest.push_back(std::to_string(hm::rand()));
    }
    platform::headless::KeepDrawnFrames(false);
    return run;
}

TEST(FightCarry, APersonLiftsCarriesAndThrowsADownedPlayerTheSameEveryRun) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        const CarryRun first = CarryAndThrow();
        EXPECT_TRUE(first.carriedActions.count(34)) << "carried";
        EXPECT_TRUE(first.carriedActions.count(32)) << "thrown";
        EXPECT_TRUE(first.strikeeActions.count(31)) << "player 2 struck down by the thrown body";
        EXPECT_TRUE(first.tokensDrawn);
        EXPECT_GE(first.throwerPoints, 10) << "the tokens of the two knock-downs";
        const CarryRun second = CarryAndThrow();
        ASSERT_GT(first.digest.size(), 300u);
        EXPECT_EQ(first.digest, second.digest);
    });
}

TEST(FightCarry, TheEndOfTheFightWaitsForTheLastToken) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        SetUpTeams();
        KakutouScene scene;
        for (int f = 0; f <= kIntroFrames; ++f) titletest::Frame(scene);
        ASSERT_EQ(scene.subState, 3);
        SpawnPickup(0, StateOf(0).x, -40, StateOf(0).z, 0, 0, 0, -1);  // gone after 181 updates
        for (int i = 1; i < kPlayerCount; ++i) StateOf(i).inPlay = 0;
        for (int f = 0; f < 150; ++f) titletest::Frame(scene);
        EXPECT_EQ(scene.phaseFrames, 59);
        EXPECT_EQ(StateOf(0).inPlay, 1) << "the survivor is not placed yet";
        for (int f = 0; f < 60; ++f) titletest::Frame(scene);
        EXPECT_TRUE(GetPickupList()->Empty());
        EXPECT_GT(scene.phaseFrames, 60);
        EXPECT_EQ(StateOf(0).place, 4);
    });
}

}  // namespace
