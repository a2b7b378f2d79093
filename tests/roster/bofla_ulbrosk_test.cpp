// Bofla and ulbrosk: the shared landing command, the computer players'
// answers with their draws, and the moves frame by frame on the arena.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "chara/battle_cpu.h"
#include "foundation/input_devices.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "roster/bofla_ulbrosk.h"

namespace {

constexpr std::int16_t N = 0, A = INPUT_A, B = INPUT_B, D = INPUT_DOWN;

// A history from the oldest input to the newest.
void History(std::int16_t out[kInputHistory], std::initializer_list<std::int16_t> oldestFirst) {
    for (int i = 0; i < kInputHistory; ++i) out[i] = 0;
    int i = static_cast<int>(oldestFirst.size()) - 1;
    for (std::int16_t word : oldestFirst) out[i--] = word;
}

// --- The landing command --------------------------------------------------------

struct LandingCommandCase {
    const char* name;
    std::initializer_list<std::int16_t> inputs;
    bool holding;
    std::int16_t partner, cooldown;
    int answer;
};

const LandingCommandCase kLandingCommandCases[] = {
    {"A pressed now", {N, A}, false, -1, 0, 58},
    {"A pressed two frames ago and held", {N, A, A, A}, false, -1, 0, 58},
    {"A pressed three frames ago is too old", {N, A, A, A, A}, false, -1, 0, -1},
    {"A held from before the history shows no press", {A, A, A, A}, false, -1, 0, -1},
    {"B is not the button", {N, B}, false, -1, 0, -1},
    {"holding an object", {N, A}, true, -1, 0, -1},
    {"carrying a player", {N, A}, false, 2, 0, -1},
    {"in cooldown", {N, A}, false, -1, 1, -1},
};

TEST(BoflaUlbroskCommand, ALandingPressStartsTheSpecialOnlyEmptyHandedUnpairedAndCool) {
    KakutouCharaBofla bofla;
    KakutouCharaUlbrosk ulbrosk;
    for (const LandingCommandCase& c : kLandingCommandCases) {
        SCOPED_TRACE(c.name);
        PlayerRecord record;
        if (c.holding) record.SetCarried(GetFieldObjectList()->CreateItem(0));
        MotionState state = record.state;
        state.action = 8;
        state.partner = c.partner;
        state.attackCooldown = c.cooldown;
        std::int16_t history[kInputHistory];
        History(history, c.inputs);
        EXPECT_EQ(bofla.CheckSpecialCommand(&record, state, history), c.answer);
        EXPECT_EQ(ulbrosk.CheckSpecialCommand(&record, state, history), c.answer);
    }
}

// --- Computer players ------------------------------------------------------------

// Player 0 (the computer player) and its target, player 1, in the middle
// of the arena; the others far away.
struct Duel {
    std::unique_ptr<PlayerRecord[]> players{new PlayerRecord[kPlayerCount]};
    Duel() {
        for (int i = 0; i < kPlayerCount; ++i) {
            PlayerRecord& p = players[i];
            p.profile.playerIndex = static_cast<std::int16_t>(i);
            MotionState& s = p.state;
            s.inPlay = 1;
            s.hitPoints = 100;
            s.x = 100.0f + 200.0f * static_cast<float>(i);
            s.z = 200;
            s.partner = -1;
            s.lastAttacker = -1;
            s.facingRight = 1;
        }
    }
    MotionState& own() { return players[0].state; }
    MotionState& aim() { return players[1].state; }
};

// The seed of the first draw that is odd (or even).
unsigned SeedWithFirstDraw(bool odd) {
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        if ((hm::rand() % 2 == 1) == odd) return seed;
    }
}

// How many draws a call made, from the seed it started at.
int DrawsSince(unsigned seed) {
    const int next = hm::rand();
    hm::srand(seed);
    for (int n = 0; n < 8; ++n)
        if (hm::rand() == next) return n;
    return -1;
}

struct LandingHookCase {
    const char* name;
    bool facingRight;
    float d, dz;             // the target's forward offset and depth offset
    std::int16_t hitStatus;  // the target's
    bool oddDraw;
    std::uint16_t bofla, ulbrosk;
    int draws;
};

const LandingHookCase kLandingHookCases[] = {
    {"ahead in the lane, odd draw", true, 50, 0, 0, true, INPUT_A, INPUT_B, 1},
    {"ahead, even draw", true, 50, 0, 0, false, 0, 0, 1},
    {"facing left, the target to the left", false, 50, 0, 0, true, INPUT_A, INPUT_B, 1},
    {"level with it", true, 0, 0, 0, true, INPUT_A, INPUT_B, 1},
    {"just behind: only ulbrosk's window holds, still one draw each", true, -1, 0, 0, true, 0, INPUT_B, 1},
    {"73 behind: ulbrosk's window's far end", true, -73, 0, 0, true, 0, INPUT_B, 1},
    {"74 behind", true, -74, 0, 0, true, 0, 0, 1},
    {"99 ahead", true, 99, 0, 0, true, INPUT_A, INPUT_B, 1},
    {"100 ahead is past both windows", true, 100, 0, 0, true, 0, 0, 1},
    {"depth 17 deeper is in the lane", true, 50, 17, 0, true, INPUT_A, INPUT_B, 1},
    {"depth 18 nearer is in the lane", true, 50, -18, 0, true, INPUT_A, INPUT_B, 1},
    {"depth 18 deeper is out, no draw", true, 50, 18, 0, true, 0, 0, 0},
    {"depth 19 nearer is out, no draw", true, 50, -19, 0, true, 0, 0, 0},
    {"the target not open, no draw", true, 50, 0, 3, true, 0, 0, 0},
};

TEST(BoflaUlbroskCPU, WhileLandingBoflaPressesAAndUlbroskBAtAnOpenTargetInTheLane) {
    for (const LandingHookCase& c : kLandingHookCases) {
        SCOPED_TRACE(c.name);
        for (int who = 0; who < 2; ++who) {
            Duel duel;
            duel.own().x = 300;
            duel.own().facingRight = c.facingRight ? 1 : 0;
            duel.aim().x = c.facingRight ? 300 + c.d : 300 - c.d;
            duel.aim().z = 200 + c.dz;
            duel.aim().hitStatus = c.hitStatus;
            std::unique_ptr<BattleCPU> cpu;
            if (who == 0)
                cpu = std::make_unique<BattleCPUBofla>();
            else
                cpu = std::make_unique<BattleCPUUlbrosk>();
            cpu->target = 1;
            std::int32_t request = -1;
            const unsigned seed = SeedWithFirstDraw(c.oddDraw);
            hm::srand(seed);
            const std::uint16_t word = cpu->AttackHook3(&request, &duel.players[0], duel.players.get());
            EXPECT_EQ(word, who == 0 ? c.bofla : c.ulbrosk) << (who == 0 ? "bofla" : "ulbrosk");
            EXPECT_EQ(DrawsSince(seed), c.draws);
            EXPECT_EQ(request, -1);
        }
    }
}

struct FollowUpCase {
    const char* name;
    std::int32_t targetAction;
    std::int16_t lastAttacker;
    bool struck, holding;
    std::int16_t partner;
    std::uint16_t word;
};

const FollowUpCase kFollowUpCases[] = {
    {"launched by its own hit", 31, 0, true, false, -1, INPUT_DOWN | INPUT_B},
    {"the target already down", 33, 0, true, false, -1, 0},
    {"last struck by another side", 31, 2, true, false, -1, 0},
    {"no hit of the current action", 31, 0, false, false, -1, 0},
    {"holding an object", 31, 0, true, true, -1, 0},
    {"carrying a player", 31, 0, true, false, 3, 0},
};

TEST(BoflaUlbroskCPU, BoflaAsksForTheDiveKickOnlyOnATargetItsOwnMoveLaunched) {
    for (const FollowUpCase& c : kFollowUpCases) {
        SCOPED_TRACE(c.name);
        Duel duel;
        duel.aim().action = c.targetAction;
        duel.aim().lastAttacker = c.lastAttacker;
        duel.aim().hitStatus = 1;
        duel.own().struck[1] = c.struck ? 1 : 0;
        duel.own().partner = c.partner;
        if (c.holding) duel.players[0].SetCarried(GetFieldObjectList()->CreateItem(0));
        BattleCPUBofla cpu;
        cpu.target = 1;
        std::int32_t request = -1;
        hm::srand(7);
        EXPECT_EQ(cpu.AttackHook4(&request, &duel.players[0], duel.players.get()), c.word);
        EXPECT_EQ(DrawsSince(7), 0);
        EXPECT_EQ(request, -1);
    }
}

}  // namespace
