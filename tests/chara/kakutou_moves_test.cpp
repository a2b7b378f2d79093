// The fighting base's commands and moves on the fight stage: the
// down-down and up-up commands, the follow-ups on a staggering opponent,
// a jump and its landing, and an attack box where the table puts it.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include <initializer_list>
#include <vector>

#include "chara/chara_open.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "tests/chara/fighters_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"

namespace {

// A history from the oldest input to the newest.
void History(std::int16_t out[kInputHistory], std::initializer_list<std::int16_t> oldestFirst) {
    for (int i = 0; i < kInputHistory; ++i) out[i] = 0;
    int i = static_cast<int>(oldestFirst.size()) - 1;
    for (std::int16_t word : oldestFirst) out[i--] = word;
}

struct CommandCase {
    const char* name;
    std::initializer_list<std::int16_t> inputs;
    int downDown, upUp;
};

constexpr std::int16_t D = INPUT_DOWN, U = INPUT_UP, A = INPUT_A, N = 0;

const CommandCase kCommandCases[] = {
    {"neutral, down, neutral, down with A now", {N, D, N, D, static_cast<std::int16_t>(D | A)}, 60, -1},
    {"up twice with A now", {N, U, N, U, A}, -1, 59},
    {"down held throughout does not count twice", {N, D, D, D, static_cast<std::int16_t>(D | A)}, -1, -1},
    {"without the button pressed now", {N, D, N, D, D}, -1, -1},
    {"A held from before is no press", {N, D, N, static_cast<std::int16_t>(D | A), static_cast<std::int16_t>(D | A)},
     -1, -1},
};

TEST(KakutouCommands, DownDownAndUpUpNeedTwoTapsAndAPress) {
    KakutouChara behaviour;
    MotionState state{};
    state.partner = -1;
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.name);
        std::int16_t history[kInputHistory];
        History(history, c.inputs);
        EXPECT_EQ(behaviour.MatchDownDown(state, history, -1, 0), c.downDown);
        EXPECT_EQ(behaviour.MatchUpUp(state, history, -1, 0), c.upUp);
    }
    std::int16_t quiet[kInputHistory] = {};
    EXPECT_EQ(behaviour.MatchDownDown(state, quiet, 60, 0), 60);  // a computer player's request
    state.attackCooldown = 3;
    EXPECT_EQ(behaviour.MatchDownDown(state, quiet, 60, 0), -1);
}

// Player 0 on the fight stage with player 1 beside it, pressing one
// button (with forward when asked) for a frame: the action it starts.
int AttackAgainst(float opponentX, int opponentAction, std::int16_t buttons) {
    PlayerManager* manager = GetPlayerManager();
    KakutouChara* behaviours[4];
    fighters::SetUpPlayers(behaviours);
    manager->GetRecord(0)->state.x = 300;
    PlayerRecord* own = manager->GetRecord(0);
    PlayerRecord* other = manager->GetRecord(1);
    other->state.x = 300 + opponentX;
    other->state.action = opponentAction;
    own->PushInput(static_cast<std::uint16_t>(buttons), -1);
    const int chosen = behaviours[0]->ChooseAction(own);
    behaviours[0]->RunAction(own, manager->players.get(), chosen, 0);
    return own->state.action;
}

struct ReachCase {
    const char* name;
    float opponentX;
    int opponentAction;
    std::int16_t buttons;
    int action;
};

const ReachCase kReachCases[] = {
    {"B on a staggering opponent ahead goes on to the follow-up", 60, 29, INPUT_B, 14},
    {"B on a flinching one stays the plain blow", 60, 28, INPUT_B, 12},
    {"B with the opponent 15 behind still reaches", -15, 29, INPUT_B, 14},
    {"A with forward 60 ahead: the second follow-up", 60, 29, INPUT_A | INPUT_RIGHT, 19},
    {"A with forward 10 behind is out of reach", -10, 29, INPUT_A | INPUT_RIGHT, 16},
    {"A without forward: the first follow-up", 70, 29, INPUT_A, 18},
    {"A 71 ahead is out of reach", 71, 29, INPUT_A, 16},
};

TEST(KakutouMoves, GroundAttacksGoOnToFollowUpsOnAStaggeringOpponent) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        for (const ReachCase& c : kReachCases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(AttackAgainst(c.opponentX, c.opponentAction, c.buttons), c.action);
            GetAttackList()->DeleteAll();
        }
    });
}

// Player 0 of fresh players at x 300, placed by `place`, starting
// `action` with `held`.
PlayerRecord* Start(KakutouChara* behaviours[4], int action, const std::function<void(MotionState&)>& place,
                    std::uint16_t held = 0) {
    fighters::SetUpPlayers(behaviours);
    PlayerRecord* own = GetPlayerManager()->GetRecord(0);
    own->state.x = 300;
    place(own->state);
    own->PushInput(held, -1);
    behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), action, 0);
    return own;
}

// One more frame of player 0 with `held`: the damage of the box it made
// (0 for none); the boxes are gone afterwards.
float NextFrame(KakutouChara* behaviour, PlayerRecord* own, std::uint16_t held = 0) {
    own->PushInput(held, -1);
    behaviour->RunAction(own, GetPlayerManager()->players.get(), -1, 0);
    const AttackBox* box = GetAttackList()->first;
    const float damage = box ? box->damage : 0.0f;
    GetAttackList()->DeleteAll();
    return damage;
}

// A B blow out of a dash or a skid slides on (for 10 frames less those
// already skidded) and strikes 1.2 times as hard; from a stand it does not.
TEST(KakutouMoves, GroundAttacksOutOfADashSlideAndStrikeHarder) {
    struct Case {
        const char* name;
        int before, skidded;
        float moved, factor;
    };
    const Case cases[] = {
        {"standing", 0, 0, 0, 1.0f},
        {"out of a dash", 3, 0, 20, 1.2f},
        {"out of a skid of 4 frames", 4, 4, 12, 1.2f},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        fighters::LoadArena();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            PlayerRecord* own = Start(behaviours, 12, [&c](MotionState& s) {
                s.action = c.before;
                s.actionFrames = c.skidded;
            });
            float damage = 0;
            for (int f = 1; f < 14; ++f) damage = std::max(damage, NextFrame(behaviours[0], own));
            EXPECT_EQ(own->state.action, 12);
            EXPECT_FLOAT_EQ(own->state.x, 300.0f + c.moved);
            const float points = behaviours[0]->AttackPointsB(own->profile.ratings[0], own->state, 0, 0);
            EXPECT_FLOAT_EQ(damage, points * c.factor);
        }
    });
}

// A dash, a skid or a ground attack into a wall costs 5 points with a red
// flash and launches the player back off it; a walk only stops.
TEST(KakutouMoves, AWallLaunchesADashASkidOrAGroundAttackBackward) {
    struct Case {
        const char* name;
        int action, before;
        std::uint16_t held;
        bool launched;
    };
    const Case cases[] = {
        {"dash", 3, 0, 0, true},
        {"skid", 4, 3, 0, true},
        {"B blow out of a dash", 12, 3, 0, true},
        {"walk", 1, 0, INPUT_RIGHT, false},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        fighters::LoadArena();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            fighttest::AddWall(318);
            PlayerRecord* own = Start(behaviours, c.action, [&c](MotionState& s) { s.action = c.before; }, c.held);
            for (int f = 0; f < 20 && own->state.action == c.action; ++f) NextFrame(behaviours[0], own, c.held);
            if (c.launched) {
                EXPECT_EQ(own->state.action, 31);
                EXPECT_EQ(own->state.hitPoints, 95.0f);
                EXPECT_EQ(own->state.flashColour, 0xFF0000u);
                EXPECT_LT(behaviours[0]->ScratchFloat(10), 0.0f) << "back off the wall";
            } else {
                EXPECT_EQ(own->state.action, c.action);
                EXPECT_EQ(own->state.hitPoints, 100.0f);
            }
            --GetStageSet()->Current()->objectCount;
        }
    });
}

// The air blows: B strikes in frame 5, A in frame 8, 1.5 times the blow's
// points from a standing jump and 1.7 times after a dash jump.
TEST(KakutouMoves, AirBlowsStrikeInTheirFrameAndHarderAfterADashJump) {
    struct Case {
        const char* name;
        int action, jump, boxFrame;
        float factor;
    };
    const Case cases[] = {
        {"B from a standing jump", 21, 6, 5, 1.5f},
        {"B after a dash jump", 21, 7, 5, 1.7f},
        {"A from a standing jump", 22, 6, 8, 1.5f},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        fighters::LoadArena();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            PlayerRecord* own = Start(behaviours, c.action, [&c](MotionState& s) {
                s.action = c.jump;
                s.airborne = 1;
                s.y = -200;
            });
            ASSERT_EQ(own->state.action, c.action);
            std::vector<int> frames;
            float damage = 0;
            for (int f = 1; f < 12; ++f) {
                const float struck = NextFrame(behaviours[0], own);
                if (struck == 0.0f) continue;
                frames.push_back(own->state.actionFrames);
                damage = struck;
            }
            EXPECT_EQ(frames, std::vector<int>{c.boxFrame});
            const int rating = own->profile.ratings[c.action == 21 ? 0 : 1];
            const float points = c.action == 21 ? behaviours[0]->AttackPointsB(rating, own->state, 0, 0)
                                                : behaviours[0]->AttackPointsA(rating, own->state, 0, 0);
            EXPECT_FLOAT_EQ(damage, points * c.factor);
        }
    });
}

TEST(KakutouMoves, AJumpRisesFallsAndLandsWhereItLeft) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        AttackAgainst(200, 0, 0);
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* own = manager->GetRecord(0);
        CharaBehaviour* behaviour = manager->GetBehaviour(0);
        std::vector<int> actions;
        float highest = 0;
        for (int f = 0; f < 120; ++f) {
            own->PushInput(f == 0 ? INPUT_C : 0, -1);
            const int chosen = behaviour->ChooseAction(own);
            behaviour->RunAction(own, manager->players.get(), chosen, 0);
            if (actions.empty() || actions.back() != own->state.action) actions.push_back(own->state.action);
            highest = std::min(highest, own->state.y);
        }
        EXPECT_EQ(actions, (std::vector<int>{5, 6, 8, 0}));
        EXPECT_LT(highest, -20.0f);
        EXPECT_EQ(own->state.y, 0.0f);
        EXPECT_EQ(own->state.x, 300.0f);
        EXPECT_EQ(own->state.airborne, 0);
    });
}

TEST(KakutouMoves, TheBBlowsBoxStandsWhereTheTablePutsIt) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        AttackAgainst(200, 0, INPUT_B);
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* own = manager->GetRecord(0);
        CharaBehaviour* behaviour = manager->GetBehaviour(0);
        for (int f = 1; f <= 5; ++f) {
            GetAttackList()->DeleteAll();
            own->PushInput(0, -1);
            behaviour->RunAction(own, manager->players.get(), behaviour->ChooseAction(own), 0);
        }
        const AttackBox* box = GetAttackList()->first;
        ASSERT_NE(box, nullptr);  // frame 5
        EXPECT_EQ(box->x0, 305.0f);
        EXPECT_EQ(box->x1, 340.0f);
        EXPECT_EQ(box->y0, -48.0f);
        EXPECT_EQ(box->y1, -32.0f);
        EXPECT_EQ(box->z0, 182.0f);
        EXPECT_EQ(box->z1, 217.0f);
        EXPECT_EQ(box->owner, 0);
        EXPECT_EQ(box->sparkKind, 0);
        GetAttackList()->DeleteAll();
    });
}

}  // namespace
