// The computer fighters' hooks asked as tables of cases: the records a
// controller reads, the seed that makes a chance come up or not, the draws
// a hook made, the word it answered and the request it left (beside the
// lane hooks' table of roster_fixture.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "chara/battle_cpu.h"
#include "platform/core/crt.h"
#include "tests/chara/cpu_fighters_fixture.h"
#include "tests/roster/roster_fixture.h"

namespace rostertest {

// The computer player's records with player 0 at x 300, depth 200, and
// player 1 its target.
struct Seats : cputest::Fighters {
    Seats() {
        own().x = 300;
        own().z = 200;
        aim().x = 330;
        aim().z = 200;
    }
    MotionState& own() { return at(0); }
    MotionState& aim() { return at(1); }
};

// How many draws `body` made after srand(seed) (up to 8).
inline int DrawsMade(unsigned seed, const std::function<void()>& body) {
    hm::srand(seed);
    body();
    return DrawsSince(seed);
}

// The first seed from 1 whose first draw passes `wanted`.
inline unsigned SeedWhere(const std::function<bool(int)>& wanted) {
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        if (wanted(hm::rand())) return seed;
    }
}

using HookCall = std::uint16_t (*)(BattleCPU&, std::int32_t*, PlayerRecord*, PlayerRecord*);
inline std::uint16_t Hook1(BattleCPU& cpu, std::int32_t* r, PlayerRecord* own, PlayerRecord* players) {
    return cpu.AttackHook1(r, own, players);
}
inline std::uint16_t Hook2(BattleCPU& cpu, std::int32_t* r, PlayerRecord* own, PlayerRecord* players) {
    return cpu.AttackHook2(r, own, players);
}
inline std::uint16_t Hook15(BattleCPU& cpu, std::int32_t* r, PlayerRecord* own, PlayerRecord* players) {
    return cpu.DownDownSpecialHook(r, own, players);
}

struct HookCase {
    const char* name;
    std::function<void(Seats&)> set;
    bool chanceUp;  // the seed's first draw gives the chance
    int draws;
    std::uint16_t word;
    std::int32_t request = -1;  // the request value it leaves
};

inline void CheckHook(BattleCPU& cpu, HookCall hook, std::function<bool(int)> up, const HookCase& c) {
    SCOPED_TRACE(c.name);
    Seats s;
    c.set(s);
    cpu.target = 1;
    std::int32_t request = -1;
    std::uint16_t word = 0;
    const unsigned seed = SeedWhere([&](int r) { return up(r) == c.chanceUp; });
    EXPECT_EQ(DrawsMade(seed, [&] { word = hook(cpu, &request, s.me(), s.players); }), c.draws);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(request, c.request);
}

// A computer player's empty-handed attacks beside the base's, at a target d
// ahead in the lane on a roll that lets the attack go ahead: the word each
// answers (`own` the class's, `base` the base's), with the same draws.
struct MeleeCase {
    const char* name;
    int action;
    float d;
    std::uint16_t own, base;
};

inline void ExpectMeleeBesideBase(BattleCPU& cpu, std::initializer_list<MeleeCase> cases) {
    const unsigned goesAhead = SeedWhere([](int r) { return r % 8 == 0; });
    for (const MeleeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Seats s;
        s.own().action = c.action;
        s.aim().x = 300 + c.d;
        BattleCPU base;
        cpu.target = base.target = 1;
        std::int32_t request = -1;
        std::uint16_t ownWord = 0, baseWord = 0;
        const int ownDraws = DrawsMade(goesAhead, [&] { ownWord = cpu.Melee(&request, s.me(), s.players); });
        const int baseDraws = DrawsMade(goesAhead, [&] { baseWord = base.Melee(&request, s.me(), s.players); });
        EXPECT_EQ(ownWord, c.own);
        EXPECT_EQ(baseWord, c.base);
        EXPECT_EQ(ownDraws, baseDraws);
        EXPECT_EQ(request, -1);
    }
}

}  // namespace rostertest
