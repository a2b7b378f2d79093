// Vask and pelutu: their computer players' answers and draws on small
// fixtures of four records.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "match/field_object.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "roster/vask_pelutu.h"

namespace {

constexpr std::uint16_t kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08, kA = 0x10, kB = 0x20;

// Four records in play; player 0 the computer player at x 300, depth 200,
// facing right, player 1 its target.
struct Seats {
    PlayerRecord players[4];
    Seats() {
        for (int i = 0; i < 4; ++i) {
            PlayerRecord& p = players[i];
            p.profile.playerIndex = static_cast<std::int16_t>(i);
            for (int& r : p.profile.ratings) r = 2;
            MotionState& s = p.state;
            s.inPlay = 1;
            s.hitPoints = 100;
            s.x = 100.0f + 150.0f * static_cast<float>(i);
            s.z = 140.0f + 40.0f * static_cast<float>(i);
            s.partner = -1;
            s.facingRight = 1;
        }
        own().x = 300;
        own().z = 200;
    }
    MotionState& own() { return players[0].state; }
    MotionState& aim() { return players[1].state; }
    PlayerRecord* me() { return &players[0]; }
};

// The first seed from 1 whose first draw passes `wanted`.
unsigned SeedWhere(const std::function<bool(int)>& wanted) {
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        if (wanted(hm::rand())) return seed;
    }
}

// How many draws `body` made after srand(seed) (up to 8).
int DrawsMade(unsigned seed, const std::function<void()>& body) {
    hm::srand(seed);
    body();
    const int next = hm::rand();
    hm::srand(seed);
    for (int n = 0; n < 8; ++n)
        if (hm::rand() == next) return n;
    return -1;
}

// --- Vask's computer player ------------------------------------------------------

struct VaskSteerCase {
    const char* name;
    float destX, destZ;
    std::uint16_t word;
};

const VaskSteerCase kVaskSteerCases[] = {
    {"on the destination", 300, 200, 0},
    {"2 across and 17 deep are still on it", 302, 217, 0},
    {"right and down", 302.5f, 217.5f, kRight | kDown},
    {"left and up", 297.5f, 182.5f, kLeft | kUp},
    {"2 to the left, 17 nearer: nothing", 298, 183, 0},
};

TEST(BattleCPUVask, TheSpinSteersTowardTheDestinationAndDrawsNothing) {
    for (const VaskSteerCase& c : kVaskSteerCases) {
        SCOPED_TRACE(c.name);
        Seats s;
        s.own().action = 56;
        BattleCPUVask cpu;
        cpu.destX = c.destX;
        cpu.destZ = c.destZ;
        std::int32_t request = -1;
        std::uint16_t word = 0;
        EXPECT_EQ(DrawsMade(3, [&] { word = cpu.Steer56Hook(&request, s.me(), s.players); }), 0);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(request, -1);
    }
}

struct MeleeCase {
    const char* name;
    int action;
    float d;
    std::uint16_t vask, base;
};

// A target ahead in the lane, on a roll that lets the attack go ahead.
const MeleeCase kMeleeCases[] = {
    {"dashing, 118 ahead: vask's B reaches", 3, 118, kB, 0},
    {"dashing, 119 ahead is beyond it", 3, 119, 0, 0},
    {"dashing, 60 ahead: A and B both reach, B rated no worse", 3, 60, kB, kA},
    {"dashing, 1 ahead is too near for B", 3, 1, 0, 0},
    {"walking, 100 ahead: only a dash reaches further", 1, 100, 0, 0},
    {"walking, 30 ahead: the base's B", 1, 30, kB, kB},
};

TEST(BattleCPUVask, FromADashTheBWindowReaches64Further) {
    const unsigned goesAhead = SeedWhere([](int r) { return r % 8 == 0; });
    for (const MeleeCase& c : kMeleeCases) {
        SCOPED_TRACE(c.name);
        Seats s;
        s.own().action = c.action;
        s.aim().x = 300 + c.d;
        s.aim().z = 200;
        BattleCPUVask vask;
        BattleCPU base;
        vask.target = base.target = 1;
        std::int32_t request = -1;
        std::uint16_t vaskWord = 0, baseWord = 0;
        const int vaskDraws = DrawsMade(goesAhead, [&] { vaskWord = vask.Melee(&request, s.me(), s.players); });
        const int baseDraws = DrawsMade(goesAhead, [&] { baseWord = base.Melee(&request, s.me(), s.players); });
        EXPECT_EQ(vaskWord, c.vask);
        EXPECT_EQ(baseWord, c.base);
        EXPECT_EQ(vaskDraws, baseDraws);
        EXPECT_EQ(request, -1);
    }
}

// --- Pelutu's computer player ------------------------------------------------------

TEST(BattleCPUPelutu, TheChargeCountsFramesSinceTheLastBAttackOrRush) {
    struct Step {
        int action;
        std::int16_t counter;
    };
    // The count is 1 after a frame in one of the listed actions and goes up
    // by 1 in any other, whatever the base's planning answers.
    const Step steps[] = {{0, 1},  {1, 2},  {12, 1}, {16, 2}, {13, 1}, {3, 2},  {14, 1}, {21, 1},
                          {22, 2}, {45, 1}, {46, 1}, {47, 1}, {48, 2}, {50, 3}, {56, 1}, {31, 2}};
    Seats s;
    BattleCPUPelutu cpu;
    hm::srand(11);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        s.own().action = step.action;
        EXPECT_TRUE(cpu.Plan(s.me(), s.players));
        EXPECT_EQ(cpu.chargeCounter, step.counter);
    }
    // Nobody to plan against: no input, but the count goes on.
    EXPECT_FALSE(cpu.Plan(s.me(), nullptr));
    EXPECT_EQ(cpu.chargeCounter, 3);
}

struct RushRequestCase {
    const char* name;
    std::function<void(Seats&, BattleCPUPelutu&)> setUp;
    bool evenDraw;
    std::int32_t request;
    int draws;
};

void Ahead(Seats& s, float d, float dz = 0) {
    s.aim().x = s.own().facingRight ? 300 + d : 300 - d;
    s.aim().z = 200 + dz;
}

const RushRequestCase kRushRequestCases[] = {
    {"charged, 10 ahead in the lane, even", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 10); }, true, 56, 1},
    {"charged, 339 ahead, even", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 339); }, true, 56, 1},
    {"facing left, 200 ahead, even", [](Seats& s, BattleCPUPelutu&) {
         s.own().facingRight = 0;
         Ahead(s, 200);
     }, true, 56, 1},
    {"an odd draw", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 100); }, false, -1, 1},
    {"9 ahead: the window fails but still draws", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 9); }, true, -1, 1},
    {"340 ahead: likewise", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 340); }, true, -1, 1},
    {"behind: likewise", [](Seats& s, BattleCPUPelutu&) { Ahead(s, -100); }, true, -1, 1},
    {"the lane's near edge, 18 nearer", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 100, -18); }, true, 56, 1},
    {"the lane's far edge, 17 deeper", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 100, 17); }, true, 56, 1},
    {"out of the lane: no draw", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 100, 17.5f); }, true, -1, 0},
    {"out of the lane on the near side", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 100, -18.5f); }, true, -1, 0},
    {"179 frames: no draw", [](Seats& s, BattleCPUPelutu& c) {
         Ahead(s, 100);
         c.chargeCounter = 179;
     }, true, -1, 0},
    {"airborne: no draw", [](Seats& s, BattleCPUPelutu&) {
         Ahead(s, 100);
         s.own().airborne = 1;
     }, true, -1, 0},
    {"holding an object: no draw", [](Seats& s, BattleCPUPelutu&) {
         Ahead(s, 100);
         s.players[0].carried = std::make_unique<FieldObject>();
     }, true, -1, 0},
    {"paired: no draw", [](Seats& s, BattleCPUPelutu&) {
         Ahead(s, 100);
         s.own().partner = 2;
     }, true, -1, 0},
    {"a target not open still gets it", [](Seats& s, BattleCPUPelutu&) {
         Ahead(s, 100);
         s.aim().hitStatus = 3;
     }, true, 56, 1},
};

TEST(BattleCPUPelutu, AFullChargeAsksForTheRushOnATargetAheadInTheLane) {
    const unsigned even = SeedWhere([](int r) { return r % 2 == 0; });
    const unsigned odd = SeedWhere([](int r) { return r % 2 == 1; });
    for (const RushRequestCase& c : kRushRequestCases) {
        SCOPED_TRACE(c.name);
        Seats s;
        BattleCPUPelutu cpu;
        cpu.target = 1;
        cpu.chargeCounter = 180;
        c.setUp(s, cpu);
        std::int32_t request = -1;
        std::uint16_t word = 1;
        EXPECT_EQ(DrawsMade(c.evenDraw ? even : odd, [&] { word = cpu.AttackHook1(&request, s.me(), s.players); }),
                  c.draws);
        EXPECT_EQ(word, 0);
        EXPECT_EQ(request, c.request);
    }
}

struct PelutuSteerCase {
    const char* name;
    bool facingRight;
    float x, z, destX;
    std::uint16_t word;
};

const PelutuSteerCase kPelutuSteerCases[] = {
    {"facing right, well short of the destination", true, 300, 200, 400, 0},
    {"facing right, 30 short: not yet", true, 370, 200, 400, 0},
    {"facing right, under 30 short: B", true, 370.5f, 200, 400, kB},
    {"facing right, past it", true, 450, 200, 400, kB},
    {"facing left, 30 short: not yet", false, 430, 200, 400, 0},
    {"facing left, under 30 short: B", false, 429.5f, 200, 400, kB},
    {"facing left, well short of it", false, 500, 200, 400, 0},
    {"facing left, the destination behind: B", false, 300, 200, 400, kB},
    {"deep in the arena: B whatever the destination", true, 300, 275.5f, 400, kB},
    {"275 deep is not yet", true, 300, 275, 400, 0},
};

TEST(BattleCPUPelutu, TheRushIsCutShortAtTheDestinationOrDeepInTheArena) {
    for (const PelutuSteerCase& c : kPelutuSteerCases) {
        SCOPED_TRACE(c.name);
        Seats s;
        s.own().action = 56;
        s.own().facingRight = c.facingRight ? 1 : 0;
        s.own().x = c.x;
        s.own().z = c.z;
        BattleCPUPelutu cpu;
        cpu.destX = c.destX;
        cpu.destZ = 200;
        std::int32_t request = -1;
        std::uint16_t word = 0;
        EXPECT_EQ(DrawsMade(5, [&] { word = cpu.Steer56Hook(&request, s.me(), s.players); }), 0);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(request, -1);
    }
}

}  // namespace
