// The computer fighters' hooks asked as tables of cases: the records a
// controller reads, the seed that makes a chance come up or not (or that
// gives its draws the values wanted), the draws a hook made, the word it
// answered and the request it left (beside the lane hooks' table of
// roster_fixture.h).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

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

// What one draw of a rule must give: exactly a value, r(n) equal to a
// remainder or not, or anything.
struct DrawWanted {
    enum Kind { Any, Exactly, Remainder, NotRemainder } kind = Any;
    int value = 0, n = 1;
    bool Holds(int r) const {
        switch (kind) {
        case Any: return true;
        case Exactly: return r == value;
        case Remainder: return r % n == value;
        case NotRemainder: return r % n != value;
        }
        return false;
    }
};
inline DrawWanted Exactly(int v) { return {DrawWanted::Exactly, v}; }
inline DrawWanted Remainder(int n, int v) { return {DrawWanted::Remainder, v, n}; }
inline DrawWanted NotRemainder(int n, int v) { return {DrawWanted::NotRemainder, v, n}; }

// A seed whose draws give the wanted ones in order.  At most one may ask
// for an exact value: the state behind it is built (its bits 16 to 30 are
// the value) and wound back to the seed.
inline unsigned SeedGiving(const std::vector<DrawWanted>& draws) {
    constexpr unsigned kMultiplier = 214013u, kIncrement = 2531011u;
    constexpr unsigned kInverse = [] {
        unsigned x = kMultiplier;
        for (int k = 0; k < 5; ++k) x *= 2u - kMultiplier * x;
        return x;
    }();
    static_assert(kMultiplier * kInverse == 1u);
    const auto holds = [&draws](unsigned seed) {
        hm::srand(seed);
        for (const DrawWanted& d : draws)
            if (!d.Holds(hm::rand())) return false;
        return true;
    };
    std::size_t exact = draws.size();
    for (std::size_t k = 0; k < draws.size(); ++k)
        if (draws[k].kind == DrawWanted::Exactly) exact = k;
    if (exact == draws.size()) {
        for (unsigned seed = 1; seed != 0; ++seed)
            if (holds(seed)) return seed;
        ADD_FAILURE() << "no seed gives these draws";
        return 0;
    }
    const auto value = static_cast<unsigned>(draws[exact].value);
    for (unsigned high = 0; high < 2; ++high) {
        for (unsigned low = 0; low < 0x10000u; ++low) {
            unsigned seed = high << 31 | value << 16 | low;
            for (std::size_t k = 0; k <= exact; ++k) seed = (seed - kIncrement) * kInverse;
            if (holds(seed)) return seed;
        }
    }
    ADD_FAILURE() << "no seed gives these draws";
    return 0;
}

using HookCall = std::uint16_t (*)(BattleCPU&, std::int32_t*, PlayerRecord*, PlayerRecord*);
// A hook slot called through one signature (slot 18 is BattleCPU's, the
// others every controller's).
template <auto Slot>
std::uint16_t CallSlot(BattleCPU& cpu, std::int32_t* r, PlayerRecord* own, PlayerRecord* players) {
    return (cpu.*Slot)(r, own, players);
}
inline constexpr HookCall Hook1 = &CallSlot<&CPUController::AttackHook1>;
inline constexpr HookCall Hook2 = &CallSlot<&CPUController::AttackHook2>;
inline constexpr HookCall Hook3 = &CallSlot<&CPUController::AttackHook3>;
inline constexpr HookCall Hook15 = &CallSlot<&CPUController::DownDownSpecialHook>;
inline constexpr HookCall Hook16 = &CallSlot<&CPUController::UpUpSpecialHook>;
inline constexpr HookCall Hook17 = &CallSlot<&CPUController::Steer56Hook>;
inline constexpr HookCall Hook18 = &CallSlot<&BattleCPU::Steer60Hook>;
inline constexpr HookCall HeldItemHook = &CallSlot<&CPUController::UseHeldItem>;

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
