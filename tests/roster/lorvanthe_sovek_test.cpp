// lorvanthe and sovek: the floatier air rules, the empty-handed down-down
// check, lorvanthe's stance and spell and sovek's shots and seals on the
// fight stage, and both computer players' answers with their draws.
#include <gtest/gtest.h>

#include <initializer_list>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chara/kakutou_chara.h"
#include "foundation/game_info.h"
#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "match/beam_objects.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "platform/core/headless.h"
#include "platform/d3d/draw_record.h"
#include "roster/lorvanthe_sovek.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"
#include "tests/support/scripted_fight.h"

namespace {

// Short names for the input words, so that the tables below can spell a sequence of key states
// frame by frame. N is a frame with nothing held.
constexpr std::int16_t N = 0, D = INPUT_DOWN, U = INPUT_UP, B = INPUT_B, A = INPUT_A;

// --- The floatier air rules -------------------------------------------------------------

struct FloatyCase {
    const char* name;
    std::int16_t airFrames;  // before the step
    // The two latches as they stand before the step. Each records that its one-time scaling of the
    // rise has been applied, and the rows show that either one being set keeps the other from
    // applying.
    std::uint8_t fifthScaled, holdScaled;
    // Every row but the last two passes -1. Mode 0 is the case that scales the speed by the hold
    // at once, without setting a latch.
    int mode;
    // Negative is upward, so gravity adds to it and a fall counts up towards 15.
    float vy;
    int held;
    float result;
    std::uint8_t fifthAfter, holdAfter;
};

const FloatyCase kFloatyCases[] = {
    {"rising: no gravity before the sixth air frame", 2, 1, 0, -1, -4.2f, 0, -4.2f, 1, 0},
    {"gravity 0.15 from the sixth", 6, 1, 0, -1, -1.0f, 0, -0.85f, 1, 0},
    {"the fifth frame softens the rise", 5, 0, 0, -1, -4.0f, 0, -4.0f * 0.26f, 1, 0},
    {"a hold of 3 ends at frame 3", 3, 0, 0, -1, -4.0f, 3, -4.0f * (0.40f + 0.135f * 3), 0, 1},
    {"a hold of 2 counts as 1", 2, 0, 0, -1, -4.0f, 2, -4.0f * (0.40f + 0.135f), 0, 1},
    {"the fifth frame wins over a hold of 5", 5, 0, 0, -1, -4.0f, 5, -4.0f * (0.26f + 0.135f * 5), 1, 0},
    {"nothing scales once a latch is set", 3, 0, 1, -1, -4.0f, 3, -4.0f, 0, 1},
    {"a fall is held at 15", 40, 1, 0, -1, 14.9f, 0, 15.0f, 1, 0},
    {"mode 0 weighs the whole hold, 5 not cut to 4", 2, 1, 0, 0, -4.0f, 5, -4.0f * (0.7f + 0.5f * 5), 1, 0},
    {"mode 0 on the very first air frame does not", 0, 1, 0, 0, -4.0f, 5, -4.0f, 1, 0},
};

// Each row gets a new character, so a latch set by one row can't reach the next. The latches and
// the frame count are checked along with the speed, because later steps depend on them as much as
// on the result.
TEST(LorvantheAir, SlotFiftyEightIsTheLighterStep) {
    for (const FloatyCase& c : kFloatyCases) {
        SCOPED_TRACE(c.name);
        KakutouCharaLorvanthe lorvanthe;
        lorvanthe.riseFrames = c.airFrames;
        lorvanthe.riseFifthScaled = c.fifthScaled;
        lorvanthe.riseHoldScaled = c.holdScaled;
        CharaBehaviour& slots = lorvanthe;
        EXPECT_FLOAT_EQ(slots.VerticalStep(c.mode, c.vy, c.held), c.result);
        EXPECT_EQ(lorvanthe.riseFifthScaled, c.fifthAfter);
        EXPECT_EQ(lorvanthe.riseHoldScaled, c.holdAfter);
        // The count goes up by one on every path, also when nothing was scaled and when no gravity
        // applied. The frame rules of the next step rest on that.
        EXPECT_EQ(lorvanthe.riseFrames, c.airFrames + 1);
    }
}

struct SteerCase {
    const char* name;
    // By the rows, 1 is a jump that set off moving, which gets the wide limits, and 0 is a jump
    // straight up, limited to 1.35.
    int keep;
    std::int16_t airFrames;
    float vx, vy, vz;
    // The only input in the history; every older entry is zero.
    std::int16_t input;
    float result;
};

const SteerCase kSteerCases[] = {
    {"a moving jump steers 0.22 a frame", 1, 8, 1.0f, -2.0f, 0, INPUT_RIGHT, 1.22f},
    {"and is held at 2.7", 1, 8, 2.6f, -2.0f, 0, INPUT_RIGHT, 2.7f},
    {"or at 2.1195 while it also drifts in depth", 1, 8, 2.6f, -2.0f, 0.5f, INPUT_RIGHT, 2.1195f},
    {"under 2.7 too", 1, 8, 2.0f, -2.0f, 0.5f, INPUT_RIGHT, 2.1195f},
    {"under 2.1195 a diagonal drift is left alone", 1, 8, 1.5f, -2.0f, 0.5f, INPUT_RIGHT, 1.72f},
    {"no steering while rising faster than 2.8", 1, 8, 1.0f, -2.8f, 0, INPUT_RIGHT, 1.0f},
    {"a jump straight up steers within 1.35", 0, 8, -1.3f, -3.6f, 0, INPUT_LEFT, -1.35f},
    {"both ways held cancel out", 0, 8, 0.5f, 0.0f, 0, INPUT_LEFT | INPUT_RIGHT, 0.5f},
    {"not while rising faster than 3.7", 0, 8, 0.5f, -3.7f, 0, INPUT_RIGHT, 0.5f},
    {"the first air frame holds any drift at 2.7", 0, 1, -3.0f, -4.2f, 0, 0, -2.7f},
    {"later frames do not", 0, 2, -3.0f, -4.2f, 0, 0, -3.0f},
};

TEST(LorvantheAir, SlotFiftyNineSteersWider) {
    for (const SteerCase& c : kSteerCases) {
        SCOPED_TRACE(c.name);
        KakutouCharaLorvanthe lorvanthe;
        lorvanthe.riseFrames = c.airFrames;
        // Index 0 is the newest input, and the initialiser zeroes the rest.
        std::int16_t history[kInputHistory] = {c.input};
        CharaBehaviour& slots = lorvanthe;
        EXPECT_FLOAT_EQ(slots.AirControl(history, c.vx, c.vy, c.vz, c.keep), c.result);
    }
}

// --- The empty-handed down-down check ---------------------------------------------------

// A history from the oldest input to the newest.
void History(std::int16_t out[kInputHistory], std::initializer_list<std::int16_t> oldestFirst) {
    // Clear the whole history first, since the list may be shorter than it. The unfilled older
    // entries then read as nothing held, and an empty list gives an idle history.
    for (int i = 0; i < kInputHistory; ++i) out[i] = 0;
    // The oldest word goes to the highest index and the newest ends at 0. For {N, D, N, DB} the
    // index starts at 3, so out[3] = N, out[2] = D, out[1] = N and out[0] = DB. The list must not
    // be longer than kInputHistory, as the index is not checked against it.
    int i = static_cast<int>(oldestFirst.size()) - 1;
    for (std::int16_t word : oldestFirst) out[i--] = word;
}

struct DownDownCase {
    const char* name;
    std::initializer_list<std::int16_t> inputs;
    // The move a computer player asks for, -1 when there is no request.
    int requested;
    bool holding;
    // A partner of -1 means unpaired; 0 and up are player indexes. Any cooldown other than 0
    // refuses the move.
    std::int16_t partner, cooldown;
    // The action to start, 60, or -1 for a refusal.
    int answer;
};

// The second tap: exactly down together with a new press of B.
constexpr std::int16_t DB = D | B;

// A request of 60 replaces the taps but none of the other conditions, so the rows with an empty
// history refuse it for a carried object, a partner or a cooldown just as they would refuse the
// keys. The two long rows differ by a single N: it moves the release before the first down from
// the 22nd newest input to the 23rd, and the answer turns from 60 to -1.
const DownDownCase kDownDownCases[] = {
    {"down, let go, down with B", {N, D, N, DB}, -1, false, -1, 0, 60},
    {"the taps spread over the last 22 inputs", {N, D, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, DB}, -1,
     false, -1, 0, 60},
    {"the first release 23 inputs back is too old", {N, D, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, DB},
     -1, false, -1, 0, -1},
    {"B held from before is no press", {N, D, N, DB, DB}, -1, false, -1, 0, -1},
    {"A is not the button", {N, D, N, static_cast<std::int16_t>(D | A)}, -1, false, -1, 0, -1},
    {"down with forward is not exactly down", {N, D, N, static_cast<std::int16_t>(DB | INPUT_RIGHT)}, -1, false, -1, 0,
     -1},
    {"holding an object", {N, D, N, DB}, -1, true, -1, 0, -1},
    {"a computer player's request without the taps", {}, 60, false, -1, 0, 60},
    {"a request of another move", {}, 59, false, -1, 0, -1},
    {"a request still needs empty hands", {}, 60, true, -1, 0, -1},
    {"a request while paired", {}, 60, false, 2, 0, -1},
    {"a request in cooldown", {}, 60, false, -1, 1, -1},
};

// Both characters are asked about the same record, state and history and must give the same
// answer, so a change to the check for one of them alone fails here.
TEST(DownDownEmptyHanded, TwoTapsOfDownAndBWithEmptyHands) {
    for (const DownDownCase& c : kDownDownCases) {
        SCOPED_TRACE(c.name);
        PlayerRecord record;
        if (c.holding) record.SetCarried(new FieldObject());
        // Zeroing alone would leave partner at 0, which names player 0 and would count as paired.
        // The row's value therefore has to be written in.
        MotionState state{};
        state.partner = c.partner;
        state.attackCooldown = c.cooldown;
        std::int16_t history[kInputHistory];
        History(history, c.inputs);
        KakutouCharaLorvanthe lorvanthe;
        KakutouCharaSovek sovek;
        KakutouChara& forLorvanthe = lorvanthe;
        KakutouChara& forSovek = sovek;
        EXPECT_EQ(forLorvanthe.CheckDownDownCommand(&record, state, history, c.requested), c.answer);
        EXPECT_EQ(forSovek.CheckDownDownCommand(&record, state, history, c.requested), c.answer);
    }
}

// --- The computer players' draws -------------------------------------------------------

// One wanted outcome of a draw: rand() % n is 0, or is not.
struct Want {
    // The divisor of the draw; it must not be 0.
    int n;
    bool zero;
};

// The first seed whose draws come out as wanted, in order.
unsigned SeedFor(std::initializer_list<Want> wants) {
    // Tries seeds from 1 upward until one gives the whole sequence. The && stops drawing at the
    // first miss, which does no harm because the next seed starts the generator afresh. The wants
    // must be possible together, since the search has no upper end. It leaves the generator
    // part-way through the sequence, so a caller has to seed again with the result before running
    // the code under test.
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        bool ok = true;
        for (const Want& w : wants) ok = ok && (hm::rand() % w.n == 0) == w.zero;
        if (ok) return seed;
    }
}

// The value the generator gives after `draws` draws from the seed.
int AfterDraws(unsigned seed, int draws) {
    // Comparing this value with the next draw after a hook shows how many draws the hook made:
    // with 0 draws it is the seed's first value, with 2 its third. It reseeds the shared
    // generator, so the caller has to take its own next draw before calling.
    hm::srand(seed);
    for (int k = 0; k < draws; ++k) hm::rand();
    return hm::rand();
}

// Four fighters on the floor at depth 200, player 0 the computer player
// aiming at player 1, who stands 200 ahead.
struct Seats {
    PlayerRecord players[kPlayerCount];
    // The players stand at x 200, 400, 600 and 800. Partner and last attacker are set to -1
    // because 0 would mean player 0. Whatever a case does not change is left in a state that lets
    // the hooks act: in play, alive, on the floor, in one lane and facing right.
    Seats() {
        for (int i = 0; i < kPlayerCount; ++i) {
            PlayerRecord& p = players[i];
            p.profile.playerIndex = static_cast<std::int16_t>(i);
            MotionState& s = p.state;
            s.inPlay = 1;
            s.hitPoints = 100;
            s.x = 200.0f + 200.0f * static_cast<float>(i);
            s.z = 200;
            s.partner = -1;
            s.lastAttacker = -1;
            s.facingRight = 1;
        }
    }
    PlayerRecord* me() { return &players[0]; }
    // The computer player's own state.
    MotionState& own() { return players[0].state; }
    // The state of the player it aims at, matching the target index of 1 that each test sets.
    MotionState& aim() { return players[1].state; }
};

struct HookCase {
    const char* name;
    // The outcomes the seed has to give, in the order the hook draws them. When the hook should
    // not draw at all, this is still a lucky draw, so the refusal can't be put down to chance.
    std::initializer_list<Want> draws;
    bool holding;
    // What the hook leaves in the request, -1 when it asks for nothing.
    std::int32_t request;
    // The keys the hook returns to be pressed.
    std::uint16_t word;
    // How many values the hook takes from the generator. Too many or too few would shift every
    // later draw of a seeded fight, so the count is checked as closely as the answer.
    int drawsMade;
};

// The stance is asked for through the request, so the returned word stays 0 even when the draw
// succeeds. Empty hands are checked before the draw.
const HookCase kLorvantheStanceCases[] = {
    {"empty-handed, one frame in 60", {{60, true}}, false, 60, 0, 1},
    {"the draw fails", {{60, false}}, false, -1, 0, 1},
    {"holding an object: no draw", {{60, true}}, true, -1, 0, 0},
};

// The second draw is made only when the first fails, so a frame that presses B costs one draw and
// the others two. B therefore wins, and A comes up on 79/80 * 1/40 of the frames, a little under
// one in 40.
const HookCase kLorvantheSteerCases[] = {
    {"B one frame in 80", {{80, true}}, false, -1, INPUT_B, 1},
    {"else A one in 40", {{80, false}, {40, true}}, false, -1, INPUT_A, 2},
    {"else nothing", {{80, false}, {40, false}}, false, -1, 0, 2},
};

// Both hooks are run from a known seed and checked for the word, the request and the number of
// draws. The first is asked while standing, the second during the stance, action 60.
TEST(BattleCPULorvanthe, AsksForTheStanceAndEndsItByChance) {
    for (const HookCase& c : kLorvantheStanceCases) {
        SCOPED_TRACE(c.name);
        Seats seats;
        if (c.holding) seats.me()->SetCarried(new FieldObject());
        BattleCPULorvanthe cpu;
        cpu.target = 1;
        const unsigned seed = SeedFor(c.draws);
        // SeedFor has used up the draws it looked for, so the generator must be set back to the
        // start of the sequence.
        hm::srand(seed);
        std::int32_t request = -1;
        EXPECT_EQ(cpu.DownDownSpecialHook(&request, seats.me(), seats.players), c.word);
        EXPECT_EQ(request, c.request);
        // Taken into a variable first because AfterDraws reseeds the generator, and the order in
        // which the two arguments of one EXPECT_EQ are evaluated is not fixed.
        const int next = hm::rand();
        EXPECT_EQ(next, AfterDraws(seed, c.drawsMade));
    }
    for (const HookCase& c : kLorvantheSteerCases) {
        SCOPED_TRACE(c.name);
        Seats seats;
        // The steering hook belongs to the stance, so the player is put into action 60 before it
        // is asked.
        seats.own().action = 60;
        BattleCPULorvanthe cpu;
        cpu.target = 1;
        const unsigned seed = SeedFor(c.draws);
        hm::srand(seed);
        std::int32_t request = -1;
        EXPECT_EQ(cpu.Steer60Hook(&request, seats.me(), seats.players), c.word);
        // During the stance the hook answers with keys alone and must leave the request untouched.
        EXPECT_EQ(request, -1);
        const int next = hm::rand();
        EXPECT_EQ(next, AfterDraws(seed, c.drawsMade));
    }
}

struct ShotHookCase {
    const char* name;
    float ahead, depth;  // the target from the player
    bool facingRight;
    // 0 is a target open to a hit; the row with 2 stands for one that is not.
    std::int16_t hitStatus;
    bool holding;
    // Whether the draw is odd, which is the outcome that lets the shot through.
    bool odd;
    std::int32_t request;
    int drawsMade;
};

// The distance counts along the facing, from 90 up to but not including 1000: 90 and 999 pass, 89
// and 1000 fail. The lane takes in 14 to either side. The draw counts also fix the order of the
// checks: hands, target and lane come before the draw, the distance after it, so a target at 89
// still costs one draw while one 15 deep costs none.
const ShotHookCase kSovekShotCases[] = {
    {"90 ahead in the lane, odd", 90, 0, true, 0, false, true, 60, 1},
    {"even", 90, 0, true, 0, false, false, -1, 1},
    {"facing left, the target on the left", 999, 0, false, 0, false, true, 60, 1},
    {"89 ahead: the window fails after its draw", 89, 0, true, 0, false, true, -1, 1},
    {"1000 ahead fails likewise", 1000, 0, true, 0, false, true, -1, 1},
    {"behind", -200, 0, true, 0, false, true, -1, 1},
    {"the lane is 14 either way", 200, 14, true, 0, false, true, 60, 1},
    {"-14 too", 200, -14, true, 0, false, true, 60, 1},
    {"15 deep is outside: no draw", 200, 15, true, 0, false, true, -1, 0},
    {"a target not open: no draw", 200, 0, true, 2, false, true, -1, 0},
    {"holding an object: no draw", 200, 0, true, 0, true, true, -1, 0},
};

TEST(BattleCPUSovek, AsksForTheShotAtAnOpenTargetFarAheadInTheLane) {
    for (const ShotHookCase& c : kSovekShotCases) {
        SCOPED_TRACE(c.name);
        Seats seats;
        if (c.holding) seats.me()->SetCarried(new FieldObject());
        seats.own().facingRight = c.facingRight;
        // The distance is mirrored for a player facing left. From x 200, 999 ahead puts the target
        // at -799, and a negative distance puts it behind.
        seats.aim().x = seats.own().x + (c.facingRight ? c.ahead : -c.ahead);
        seats.aim().z = seats.own().z + c.depth;
        seats.aim().hitStatus = c.hitStatus;
        BattleCPUSovek cpu;
        cpu.target = 1;
        // An odd row wants rand() % 2 to differ from 0, hence the negation.
        const unsigned seed = SeedFor({{2, !c.odd}});
        hm::srand(seed);
        std::int32_t request = -1;
        // The shot is asked for through the request alone; no key is pressed, whatever the row.
        EXPECT_EQ(cpu.DownDownSpecialHook(&request, seats.me(), seats.players), 0);
        EXPECT_EQ(request, c.request);
        const int next = hm::rand();
        EXPECT_EQ(next, AfterDraws(seed, c.drawsMade));
    }
}

struct CancelHookCase {
    const char* name;
    int targetAction;
    // The player who struck the target last; the hook acts only when that is the computer player
    // itself, index 0.
    std::int16_t lastAttacker;
    // All but the first describe the computer player. struck says whether its present blow has hit
    // player 1.
    bool struck, holding, paired, airborne;
    std::uint16_t word;
};

// Each row after the first changes one condition of the row that succeeds, so a failing row names
// the condition that was lost.
const CancelHookCase kSovekCancelCases[] = {
    {"a target this blow launched: up and B", 31, 0, true, false, false, false, INPUT_UP | INPUT_B},
    {"the target only staggers", 29, 0, true, false, false, false, 0},
    {"someone else struck it last", 31, 2, true, false, false, false, 0},
    {"this blow did not strike it", 31, 0, false, false, false, false, 0},
    {"holding an object", 31, 0, true, true, false, false, 0},
    {"paired", 31, 0, true, false, true, false, 0},
    {"in the air", 31, 0, true, false, false, true, 0},
};

TEST(BattleCPUSovek, PressesTheCancelAfterABlowThatLaunchedTheTarget) {
    for (const CancelHookCase& c : kSovekCancelCases) {
        SCOPED_TRACE(c.name);
        Seats seats;
        if (c.holding) seats.me()->SetCarried(new FieldObject());
        // Action 12 is sovek's B blow, the attack during which the cancel can be pressed.
        seats.own().action = 12;
        seats.own().partner = c.paired ? 2 : -1;
        seats.own().airborne = c.airborne;
        seats.own().struck[1] = c.struck;
        seats.aim().action = c.targetAction;
        seats.aim().lastAttacker = c.lastAttacker;
        BattleCPUSovek cpu;
        cpu.target = 1;
        // The seed itself doesn't matter, as the hook must not draw: the next value has to be the
        // first one seed 7 gives.
        hm::srand(7);
        std::int32_t request = -1;
        EXPECT_EQ(cpu.AttackHook4(&request, seats.me(), seats.players), c.word);
        EXPECT_EQ(request, -1);
        const int next = hm::rand();
        EXPECT_EQ(next, AfterDraws(7, 0));  // no draw
    }
}

}  // namespace

// --- lorvanthe on the fight stage -----------------------------------------------------------

namespace {

using hmtest::MoveTimeline;
using rostertest::Radians;
using rostertest::WhiteWithAlpha;
using hmtest::TimelineFrame;

// Roster indexes, as the fights are set up with them.
constexpr int kLorvanthe = 8, kSovek = 16;

// The down-down command from the keys: down, let go, down again with B.
// The frame of the B press is the special's frame 0: Frames()[3].
using rostertest::TapDownDownB;

using rostertest::Holding;
using rostertest::InCooldown;
using rostertest::Jumped;
using rostertest::Nothing;

// Copies the list's pointers out in list order. The list counts from 1, so the loop runs up to and
// including Count(). The pointers are good for looking at the present frame; gather them again
// after a step, as objects may have left play.
std::vector<FieldObject*> ObjectsInPlay() {
    std::vector<FieldObject*> all;
    FieldObjectList* list = GetFieldObjectList();
    for (int n = 1; n <= list->Count(); ++n) all.push_back(list->Nth(n));
    return all;
}

// Keeps the list order, which the spell's test relies on when it compares the two speeds.
std::vector<FieldObject*> InPlayRocks() {
    std::vector<FieldObject*> rocks;
    for (FieldObject* o : ObjectsInPlay())
        if (dynamic_cast<LorvantheMoveObject*>(o)) rocks.push_back(o);
    return rocks;
}

// The special of roster `roster` from the keys or a request: the action on
// the frame it was asked for.
void ExpectSpecialCommand(int roster) {
    titletest::DataFolder();
    // In each row the third value says whether the special is tried with the taps or with a
    // request, and the fourth whether it must start. Holding an object and a cooldown are tried
    // both ways, because a request has to meet those conditions too.
    rostertest::ExpectDownDownSpecial(roster, 41, {
        {"the taps and B", Nothing, true, true},
        {"a computer player's request", Nothing, false, true},
        {"holding an object", Holding, true, false},
        {"a request holding an object", Holding, false, false},
        {"in cooldown", InCooldown, true, false},
        {"a request in cooldown", InCooldown, false, false},
        {"in the air the check is not asked", Jumped, true, false},
    });
}

TEST(Lorvanthe, TheStanceStartsFromTheTapsOrARequestWithEmptyHands) { ExpectSpecialCommand(kLorvanthe); }

struct StanceCase {
    const char* name;
    std::initializer_list<std::pair<int, std::uint16_t>> presses;  // stance frame, word held that frame
    int endsAt;  // the stance frame the next action begins on, -1 none within 60
    // The action that follows; it is not looked at when endsAt is -1.
    int next;
};

// An A press ends the stance five frames later, so 8 gives 13. Pressing again during the countdown
// starts it over: 8 and then 11 give 11 + 5 = 16. Holding A through frames 8 to 10 is a single
// press and stays at 13. B acts on the frame it is pressed, even with a countdown running.
const StanceCase kStanceCases[] = {
    {"A from frame 8 stands five frames later", {{8, A}}, 13, 0},
    {"A held on is one press", {{8, A}, {9, A}, {10, A}}, 13, 0},
    {"A is not read before frame 8", {{7, A}}, -1, 0},
    {"B from frame 8 casts the spell", {{8, B}}, 8, 56},
    {"B is not read before frame 8", {{7, B}}, -1, 0},
    {"A and B together cast", {{9, static_cast<std::uint16_t>(A | B)}}, 9, 56},
    {"B during the countdown still casts", {{8, A}, {12, B}}, 12, 56},
    {"a second A starts the countdown again", {{8, A}, {11, A}}, 16, 0},
};

TEST(Lorvanthe, TheStanceEndsOnlyByAOrB) {
    titletest::DataFolder();
    // Each case has its own child run and its own fight, so objects, effects or a countdown left
    // by one case can't alter the next.
    for (const StanceCase& c : kStanceCases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = kLorvanthe});
        fight.Place(0, 300, 233, true);
        TapDownDownB(fight);
        // Frame 0 of the stance was already stepped by the B press of the taps, so the loop goes
        // on from frame 1.
        for (int f = 1; f <= 60; ++f) {
            std::uint16_t word = 0;
            for (const auto& [frame, w] : c.presses)
                if (frame == f) word = w;
            fight.Step(word);
        }
        for (int f = 0; f <= 60; ++f) {
            SCOPED_TRACE(f);
            // The taps take four steps, so stance frame f is found at index 3 + f.
            const hmtest::TimelinePlayer& p = fight.Frames()[3 + f].player[0];
            // Up to the end the action counter must equal f, which also shows that the stance was
            // not started again on the way. Frames after the next action begins are not checked.
            if (c.endsAt == -1 || f < c.endsAt) {
                ASSERT_EQ(p.action, 60);
                EXPECT_EQ(p.actionFrames, f);
            } else if (f == c.endsAt) {
                EXPECT_EQ(p.action, c.next);
                EXPECT_EQ(p.actionFrames, 0);
            }
        }
    });
}

// Starts the stance out of a dash and measures how far she moves on each frame. The slide comes to
// ten frames of 2, 20 in all.
TEST(Lorvanthe, TheStanceSlidesOnOutOfADash) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kLorvanthe});
        fight.Place(0, 200, 233, true);
        fight.Run(INPUT_RIGHT | INPUT_D, 4);
        ASSERT_EQ(fight.State(0).action, 3);
        const float before = fight.State(0).x;
        // A request starts the stance on the very next frame, while the dash is still on; the taps
        // would need several frames of other input first.
        fight.Step(0, 60);
        fight.Run(0, 14);
        const auto& frames = fight.Frames();
        ASSERT_EQ(frames[4].player[0].action, 60);
        // 2 a frame on frames 0 to 9 of the stance, then still.
        for (int f = 0; f < 14; ++f) {
            SCOPED_TRACE(f);
            // Stance frame 0 is at index 4, after the four dash frames. Its movement is measured
            // from the position the dash ended on, each later one from the frame before.
            const float last = f == 0 ? before : frames[3 + f].player[0].x;
            EXPECT_FLOAT_EQ(frames[4 + f].player[0].x - last, f < 10 ? 2.0f : 0.0f);
        }
    });
}

// How a slide out of a dash ends early: a wall launches the player back
// (the slide wall rule), the arena's open end lets it fall.
struct SlideEndCase {
    const char* name;
    int roster;
    bool wall;  // else the arena's end just ahead
    // 31 is being launched, 9 is falling.
    int next;
};

const SlideEndCase kSlideEndCases[] = {
    {"lorvanthe's stance meets a wall", 8, true, 31},
    {"lorvanthe's stance slides off the arena", 8, false, 9},
    {"sovek's shot meets a wall", 16, true, 31},
    {"sovek's shot slides off the arena", 16, false, 9},
};

// The slide is the same for both specials, so lorvanthe's stance and sovek's shot run through one
// test. The check on action 60 before the run makes sure that the special had begun before the
// wall or the edge ended it.
TEST(LorvantheAndSovek, ASlideOutOfADashEndsAtAWallOrAnEdge) {
    titletest::DataFolder();
    for (const SlideEndCase& c : kSlideEndCases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = c.roster});
        fight.Place(0, 300, 233, true);
        fight.Run(INPUT_RIGHT | INPUT_D, 4);
        ASSERT_EQ(fight.State(0).action, 3);
        // The arena's floor ends at x 716; the slide of 20 carries her past it.
        if (c.wall)
            fighttest::AddWall(fight.State(0).x + 16.0f);
        else
            fight.State(0).x = 708.0f;
        fight.Step(0, 60);
        ASSERT_EQ(fight.State(0).action, 60);
        fight.Run(0, 10);
        // The first entry is the dash, so the special and what ended it are the second and third.
        // What follows, such as a landing, is left out of the comparison.
        const std::vector<int> actions = fight.Actions();
        EXPECT_EQ(std::vector<int>(actions.begin() + 1, actions.begin() + 3), (std::vector<int>{60, c.next}));
    });
}

// The spell's pictures on frame f for lorvanthe at p: a glow a frame
// rising to 108 above her and brightening to frame 23; on frame 21 a
// light at the top growing from a fifth; on frame 24 two lights there
// fading, the second slower.
std::vector<hmtest::EffectRow> SpellPictures(const hmtest::TimelinePlayer& p, int f) {
    // The expected effects are worked out from the player's recorded position on the same frame,
    // so the list holds wherever she stands and whichever way she faces.
    const bool right = p.facingRight != 0;
    // What the spell's lights have in common: centred on her x, `up` above her, shifted in depth
    // by `nearer` and flipped with her facing.
    const auto light = [&](int anim, float up, float nearer, int life, int fade) {
        return hmtest::EffectRow{.anim = anim, .x = p.x, .y = p.y - up, .z = p.z + nearer,
                                 .look = hmtest::EffectLook{.life = life, .fadeStart = fade, .flip = right}};
    };
    std::vector<hmtest::EffectRow> rows;
    if (f <= 23) {
        // The glow climbs 6 a frame and stops at 108 on frame 17, where 6 * 18 = 108. Its alpha is
        // cut to a whole number: 14 on frame 0, 240 on frame 16 and 255 from frame 17. Each glow
        // lives one frame, so the column is a new effect every time.
        const int n = f + 1;
        hmtest::EffectRow glow = light(1, std::min(6.0f * static_cast<float>(n), 108.0f), -1, 1, 1);
        glow.look->colour = WhiteWithAlpha(std::min(static_cast<int>(14.166667f * static_cast<float>(n)), 255));
        rows.push_back(glow);
    }
    if (f == 21) {
        hmtest::EffectRow top = light(7, 108, 0, 12, 0);
        // Starts at 0.2 and grows by 0.08 a frame for its 12 frames.
        top.look->scaleX = top.look->scaleY = 0.2f;
        top.look->growX = top.look->growY = 0.08f;
        rows.push_back(top);
    }
    if (f == 24) {
        rows.push_back(light(1, 108, -1, 20, 8));
        rows.push_back(light(5, 108, -1, 48, 20));
    }
    return rows;
}

// The rocks leave a trail of their own from the same sheet.
constexpr int kRockTrail = 8;

// The spell begins with a B press on the stance's frame 8: Frames()[11].
constexpr int kSpellStart = 11;

// Runs the whole spell and leaves the frames to be read afterwards. The taps fill indexes 0 to 3,
// the idle run 4 to 10, and the B press lands on index 11, the stance's frame 8, the first on
// which B is read. The last 32 steps reach one frame beyond the return to standing on spell frame
// 31.
void CastSpell(MoveTimeline& fight) {
    TapDownDownB(fight);
    fight.Run(0, 7);
    fight.Step(INPUT_B);
    // A failed assertion leaves only this function, not the test that called it.
    ASSERT_EQ(fight.State(0).action, 56);
    fight.Run(0, 32);
}

// Checks the spell frame by frame for both facings, then follows the rocks until they are gone.
TEST(Lorvanthe, TheSpellRaisesAColumnDropsTwoRocksAndStands) {
    titletest::DataFolder();
    for (bool facingRight : {true, false}) hmtest::RunInChild([&] {
        SCOPED_TRACE(facingRight ? "facing right" : "facing left");
        MoveTimeline fight({.roster = kLorvanthe});
        fight.Place(0, 300, 233, facingRight);
        CastSpell(fight);
        for (int f = 0; f <= 31; ++f) {
            SCOPED_TRACE(f);
            const TimelineFrame& frame = fight.Frames()[kSpellStart + f];
            const hmtest::TimelinePlayer& p = frame.player[0];
            EXPECT_EQ(p.action, f < 31 ? 56 : 0);
            if (f < 31) {
                EXPECT_EQ(p.animId, 42);
            }
            EXPECT_FLOAT_EQ(p.x, 300.0f);
            // The rocks' trail comes from her own sheet too, so it has to be taken out before the
            // rest can match the spell's pictures exactly.
            std::vector<hmtest::TimelineEffect> seen;
            for (const hmtest::TimelineEffect& e : hmtest::OwnSheetEffects(frame))
                if (e.anim != kRockTrail) seen.push_back(e);
            EXPECT_TRUE(hmtest::EffectsAre(seen, SpellPictures(p, f)));
            // A frame lists the objects that appeared on it, not those still in play. The rocks
            // fly on after frame 21 while the count is back at 0, and InPlayRocks below still
            // finds them.
            EXPECT_EQ(frame.objects.size(), f == 21 ? 2u : 0u);
            EXPECT_EQ(frame.sounds, f == 21 ? std::vector<int>{40} : std::vector<int>{});
        }
        EXPECT_STREQ(kSoundEffectNames[40], "lorvanthe00.wav");
        // The rocks fly apart, right and left whatever the facing.
        const TimelineFrame& rocks = fight.Frames()[kSpellStart + 21];
        for (const hmtest::TimelineObject& o : rocks.objects) {
            EXPECT_EQ(o.kind, 50);
            EXPECT_EQ(o.owner, 0);
            EXPECT_FLOAT_EQ(o.x, rocks.player[0].x);
            EXPECT_FLOAT_EQ(o.y, rocks.player[0].y - 112.0f);
            EXPECT_FLOAT_EQ(o.z, rocks.player[0].z);
        }
        // The speeds are compared in list order, so the rock going right must have been added
        // first, for both facings.
        std::vector<float> speeds;
        for (FieldObject* o : InPlayRocks()) speeds.push_back(o->vx);
        EXPECT_EQ(speeds, (std::vector<float>{8.0f, -8.0f}));
        // Both splash on the floor with her sound too.
        fight.Run(0, 20);
        EXPECT_TRUE(InPlayRocks().empty());
        // Counting starts on the frame after the rocks appear, because the spell plays the same
        // sound 40 on frame 21. Two more must follow, one for each rock.
        int splashes = 0;
        for (int f = kSpellStart + 22; f < static_cast<int>(fight.Frames().size()); ++f)
            for (int sound : fight.Frames()[f].sounds) splashes += sound == 40;
        EXPECT_EQ(splashes, 2);
    });
}

// An effect of the spell as the effect list holds it after its first frame.
struct SpellLight {
    // The spell frame on which the effect appears, then the values that pick it out and describe
    // it.
    int frame, anim, life, fadeStart;
    std::uint32_t alpha;
    float scale, growth;
};

const SpellLight kSpellLights[] = {
    {0, 1, 1, 1, 14, 1.0f, 0.0f},    // the column's first glow, 6 up
    {16, 1, 1, 1, 240, 1.0f, 0.0f},  // 102 up
    {17, 1, 1, 1, 255, 1.0f, 0.0f},  // full
    {21, 7, 12, 0, 255, 0.28f, 0.08f},
    {24, 1, 20, 8, 255, 1.0f, 0.0f},
    {24, 5, 48, 20, 255, 1.0f, 0.0f},
};

// Looks at the live effects during the fight, where the test before compares the recorded ones. It
// has to look right after each step, as a glow of the column lives for a single frame.
TEST(Lorvanthe, TheSpellsLightsBrightenGrowAndFade) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kLorvanthe});
        fight.Place(0, 300, 233, true);
        TapDownDownB(fight);
        fight.Run(0, 7);
        for (int f = 0; f <= 24; ++f) {
            fight.Step(f == 0 ? INPUT_B : 0);
            for (const SpellLight& l : kSpellLights) {
                if (l.frame != f) continue;
                SCOPED_TRACE(testing::Message() << "frame " << f << " animation " << l.anim);
                const SpriteEffect* found = nullptr;
                // Age 1 picks the effects made on this frame. The life is needed as well, because
                // on frame 24 the fading light uses animation 1, like the glows of the column.
                for (const auto& e : GetEffectManager()->effects)
                    if (e->ownSheets && e->age == 1 && e->animIndex == l.anim && e->life == l.life)
                        found = dynamic_cast<const SpriteEffect*>(e.get());
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(found->fadeStart, l.fadeStart);
                // Alpha is the top byte over white. The shift binds more tightly than the or, so
                // 14 gives 0x0EFFFFFF.
                EXPECT_EQ(found->colour, l.alpha << 24 | 0xFFFFFFu);
                EXPECT_EQ(found->flip, 1);
                EXPECT_FLOAT_EQ(found->transform->scaleX, l.scale);
                EXPECT_FLOAT_EQ(found->transform->scaleY, l.scale);
                EXPECT_FLOAT_EQ(found->scaleVelocity[0], l.growth);
            }
        }
    });
}

}  // namespace

// --- sovek on the fight stage -----------------------------------------------------------------

namespace {

// The frame's sounds of sovek's shots, without the others' (a launched
// player landing).
std::vector<int> ShotSounds(const TimelineFrame& frame) {
    // Used where player 1 has been launched and may make a landing sound of its own during the
    // shot.
    std::vector<int> own;
    for (int sound : frame.sounds)
        if (sound == 42 || sound == 43) own.push_back(sound);
    return own;
}

// Player 0 must be sovek: for another character the cast gives null, and it is dereferenced at
// once.
KakutouCharaSovek& SovekOf(MoveTimeline& fight) { return *dynamic_cast<KakutouCharaSovek*>(fight.Behaviour(0)); }

template <typename T>
std::vector<T*> InPlay() {
    // Finds the objects of one type, or derived from it, in list order. Telling the arrows' types
    // apart this way is needed because the kind number is shared: lorvanthe's rocks and sovek's
    // ground arrow both have kind 50.
    std::vector<T*> found;
    for (FieldObject* o : ObjectsInPlay())
        if (auto* t = dynamic_cast<T*>(o)) found.push_back(t);
    return found;
}

TEST(Sovek, TheShotStartsFromTheTapsOrARequestWithEmptyHands) { ExpectSpecialCommand(kSovek); }

// Follows the ground shot from its first frame to standing on frame 45. The first sound comes on
// frame 1, the arrow on frame 13 and the second sound on frame 14, one frame after the arrow.
TEST(Sovek, TheGroundShotLoosesOneArrowAndStands) {
    titletest::DataFolder();
    for (bool facingRight : {true, false}) hmtest::RunInChild([&] {
        SCOPED_TRACE(facingRight ? "facing right" : "facing left");
        MoveTimeline fight({.roster = kSovek});
        fight.Place(0, 400, 233, facingRight);
        // The others out of the arrow's way.
        fight.Place(1, 200, 120, true);
        fight.Place(2, 250, 130, true);
        fight.Place(3, 150, 140, true);
        TapDownDownB(fight);
        // The sign of the facing; it mirrors the arrow's start, 4 ahead, and its speed of 19.
        const float ahead = facingRight ? 1.0f : -1.0f;
        for (int f = 1; f <= 45; ++f) {
            SCOPED_TRACE(f);
            const TimelineFrame& frame = fight.Step(0);
            const hmtest::TimelinePlayer& p = frame.player[0];
            EXPECT_EQ(p.action, f < 45 ? 60 : 0);
            EXPECT_FLOAT_EQ(p.x, 400.0f);
            const std::vector<int> sounds = f == 1 ? std::vector<int>{42} : f == 14 ? std::vector<int>{43}
                                                                                    : std::vector<int>{};
            EXPECT_EQ(frame.sounds, sounds);
            // Fatal on a wrong count, because the first object is read just below.
            ASSERT_EQ(frame.objects.size(), f == 13 ? 1u : 0u);
            if (f != 13) continue;
            const hmtest::TimelineObject& o = frame.objects[0];
            EXPECT_EQ(o.kind, 50);
            EXPECT_EQ(o.owner, 0);
            EXPECT_FLOAT_EQ(o.x, 400.0f + 4.0f * ahead);
            EXPECT_FLOAT_EQ(o.y, p.y - 46.0f);
            EXPECT_FLOAT_EQ(o.z, p.z - 1.0f);
            const std::vector<SovekMoveObjectA*> arrows = InPlay<SovekMoveObjectA>();
            ASSERT_EQ(arrows.size(), 1u);
            // The arrow carries the attack id its shooter holds in scratch[1]. The id must also
            // differ from 0, or two unset values would pass as equal.
            EXPECT_EQ(arrows[0]->attackId, p.scratch[1]);
            EXPECT_NE(arrows[0]->attackId, 0);
            EXPECT_FLOAT_EQ(arrows[0]->vx, 19.0f * ahead);
        }
    });
}

// sovek in her B blow (frame 1), player 1 launched by it, unless a case
// changes that.
void LaunchedByTheBlow(MoveTimeline& fight) {
    // Writes the launch into the states directly instead of waiting for the blow to connect, so
    // the cases don't depend on its timing or reach. The cancel reads the target's action, its
    // last attacker and sovek's struck flag for it. The y of -40 puts the target above the floor,
    // up being negative.
    MotionState& target = fight.State(1);
    target.action = 31;
    target.lastAttacker = 0;
    target.airborne = 1;
    target.y = -40;
    fight.State(0).struck[1] = 1;
}

struct CancelCase {
    const char* name;
    // Runs after LaunchedByTheBlow, so a case can overwrite any part of the launch.
    void (*prepare)(MoveTimeline&);
    int gap;  // frames without input between the blow's B and the word
    std::uint16_t word;
    int sealed;  // the player sealed, -1: no cancel
};

// Up must be held on the frame itself, but the B press may be one of the newest three inputs.
// After a gap of 1 the blow's own B lies two frames back and still counts; after a gap of 2 it
// lies three back and does not. With a gap of 0 a held B makes no new press, and without up it
// would fail in any case.
const CancelCase kCancelCases[] = {
    {"up and B on an opponent the blow launched", [](MoveTimeline&) {}, 0, U | B, 1},
    {"up with forward counts too", [](MoveTimeline&) {}, 0, U | B | INPUT_RIGHT, 1},
    {"up now, B pressed two frames before", [](MoveTimeline&) {}, 1, U, 1},
    {"up now, B pressed three frames before", [](MoveTimeline&) {}, 2, U, -1},
    {"B held on from the blow is no press", [](MoveTimeline&) {}, 0, B, -1},
    {"without up", [](MoveTimeline&) {}, 1, B, -1},
    {"the opponent only staggers", [](MoveTimeline& f) { f.State(1).action = 29; }, 0, U | B, -1},
    {"someone else struck it last", [](MoveTimeline& f) { f.State(1).lastAttacker = 2; }, 0, U | B, -1},
    {"the blow did not strike it", [](MoveTimeline& f) { f.State(0).struck[1] = 0; }, 0, U | B, -1},
    {"holding an object", Holding, 0, U | B, -1},
    {"in the air", [](MoveTimeline& f) { f.State(0).airborne = 1; }, 0, U | B, -1},
    {"in cooldown", InCooldown, 0, U | B, -1},
    {"the lowest index of two is sealed",
     [](MoveTimeline& f) {
         // Player 1 is taken out first, so that players 2 and 3 are the ones this blow struck and
         // 2 is the lowest.
         f.State(0).struck[1] = 0;
         for (int j : {2, 3}) {
             f.State(j).action = 31;
             f.State(j).lastAttacker = 0;
             f.State(0).struck[j] = 1;
         }
     },
     0, U | B, 2},
};

// Each case starts the blow, writes in the launch, applies its change and then steps once with the
// word. Action 55 and a seal must come together or not at all.
TEST(Sovek, TheCancelSealsTheOpponentTheBlowLaunched) {
    titletest::DataFolder();
    for (const CancelCase& c : kCancelCases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = kSovek});
        fight.Place(0, 300, 233, true);
        fight.Place(1, 340, 233, false);
        fight.Step(B);
        fight.Run(0, c.gap);
        // The blow must still be running after the gap; otherwise a refused cancel would prove
        // nothing.
        ASSERT_EQ(fight.State(0).action, 12);
        LaunchedByTheBlow(fight);
        c.prepare(fight);
        const TimelineFrame& frame = fight.Step(c.word);
        EXPECT_EQ(frame.player[0].action == 55, c.sealed != -1);
        // All four seals are checked, so sealing the wrong player or a second one fails as well.
        for (int j = 0; j < kPlayerCount; ++j) EXPECT_EQ(SovekOf(fight).sealed[j], j == c.sealed ? 1 : 0) << j;
    });
    // Sealing a player sealed already changes nothing of its seal.
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kSovek});
        fight.Place(0, 300, 233, true);
        fight.Step(B);
        LaunchedByTheBlow(fight);
        KakutouCharaSovek& sovek = SovekOf(fight);
        sovek.sealed[1] = 1;
        sovek.sealAge[1] = 40;
        sovek.sealTrigger[1] = 3;
        fight.Step(U | B);
        EXPECT_EQ(fight.State(0).action, 55);
        // Both counters move on by the one frame just stepped. Sealing afresh would have started
        // them from 0 and lost the 40 and the 3.
        EXPECT_EQ(sovek.sealAge[1], 41);
        EXPECT_EQ(sovek.sealTrigger[1], 4);
    });
    // Standing, up and B is the plain blow: the cancel is asked only during
    // the attacks.
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kSovek});
        fight.Place(0, 300, 233, true);
        // The launch is complete here too, so the only thing that keeps the cancel away is that
        // she stands.
        LaunchedByTheBlow(fight);
        fight.Step(U | B);
        EXPECT_EQ(fight.State(0).action, 12);
        EXPECT_EQ(SovekOf(fight).sealed[1], 0);
    });
}

// The rising shot is shorter than the ground shot: its second sound comes on frame 11, the arrow
// on frame 12 and standing on frame 31. She faces left here, so the arrow starts 4 to the left of
// her.
TEST(Sovek, TheRisingShotLoosesItsArrowUpwardAndStands) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kSovek});
        fight.Place(0, 300, 233, false);
        fight.Place(1, 420, 233, false);
        fight.Step(B);
        LaunchedByTheBlow(fight);
        fight.Step(U | B);
        ASSERT_EQ(fight.State(0).action, 55);
        ASSERT_EQ(fight.State(0).animId, 42);
        for (int f = 1; f <= 31; ++f) {
            SCOPED_TRACE(f);
            const TimelineFrame& frame = fight.Step(0);
            EXPECT_EQ(frame.player[0].action, f < 31 ? 55 : 0);
            const std::vector<int> sounds = f == 1 ? std::vector<int>{42} : f == 11 ? std::vector<int>{43}
                                                                                    : std::vector<int>{};
            // Player 1 is in the air after the launch, so only the shot's own sounds are compared.
            EXPECT_EQ(ShotSounds(frame), sounds);
            ASSERT_EQ(frame.objects.size(), f == 12 ? 1u : 0u);
            if (f != 12) continue;
            EXPECT_FLOAT_EQ(frame.objects[0].x, frame.player[0].x - 4.0f);
            EXPECT_FLOAT_EQ(frame.objects[0].y, frame.player[0].y - 46.0f);
            EXPECT_FLOAT_EQ(frame.objects[0].z, frame.player[0].z - 1.0f);
            EXPECT_EQ(frame.objects[0].owner, 0);
            const std::vector<SovekMoveObjectB*> arrows = InPlay<SovekMoveObjectB>();
            ASSERT_EQ(arrows.size(), 1u);
            EXPECT_EQ(arrows[0]->attackId, frame.player[0].scratch[1]);
            // Negative is upward; the arrow leaves at the same 19 as the ground shot.
            EXPECT_FLOAT_EQ(arrows[0]->vy, -19.0f);
        }
    });
}

// The seal's mark under a sealed player at `at` whose seal is `age` frames
// old: three rings flat on the floor 4 nearer, brightening 15 a frame, the
// second and third turned by the age, one each way, spinning on; `life`
// frames long (15 when it fires, else 1).
std::vector<hmtest::EffectRow> SealMark(const hmtest::TimelinePlayer& at, int age, int life) {
    std::vector<hmtest::EffectRow> rows;
    // 0 is the ring that stays still, 1 and -1 the two that turn against each other. The value
    // picks the animation and also serves as the sign of the angle and the spin. At age 40 the
    // second ring stands at 40 degrees and the third at -40.
    for (const int turn : {0, 1, -1}) {
        // The alpha is 0 at age 0 and reaches 255 at age 17, as 15 * 17 = 255; the cap holds it
        // there. A scaleY of 0.34 presses the rings flat on the floor, and y is 0 even when the
        // player is in the air.
        rows.push_back({.anim = turn == 0 ? 9 : turn == 1 ? 10 : 11, .x = at.x, .y = 0, .z = at.z - 4.0f,
                        .look = hmtest::EffectLook{.life = life, .fadeStart = 1,
                                                   .colour = WhiteWithAlpha(std::min(15 * age, 255)), .flip = 1,
                                                   .lowerLayer = 1, .scaleY = 0.34f,
                                                   .angle = Radians(static_cast<float>(turn * age)),
                                                   .spin = Radians(static_cast<float>(turn)),
                                                   .pivotX = turn ? 62.0f : 0.0f, .pivotY = turn ? 62.0f : 0.0f,
                                                   .order = turn ? 1 : 0}});
    }
    return rows;
}

TEST(Sovek, ASealedPlayersMarkGrowsBrighterUntilItJumps) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kSovek, .seats = {hmtest::Seat::Scripted}});
        fight.Place(0, 300, 233, true);
        fight.Place(1, 420, 200, true);
        KakutouCharaSovek& sovek = SovekOf(fight);
        // The seal is set directly, without the blow and the cancel, so that its age starts from 0
        // on the first frame below.
        sovek.sealed[1] = 1;
        // A sealed player who stays on the ground is never struck; its mark
        // brightens by 15 a frame and turns a degree a frame.
        for (int f = 0; f < 120; ++f) {
            SCOPED_TRACE(f);
            const TimelineFrame& frame = fight.Step(0);
            EXPECT_TRUE(InPlay<SovekMoveObjectB>().empty());
            // The mark shows the age before the frame's count goes up: age f is drawn on step f,
            // and after 120 steps the counter reads 120.
            EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(frame), SealMark(frame.player[1], f, 1)));
        }
        EXPECT_EQ(sovek.sealAge[1], 120);
        EXPECT_EQ(sovek.sealed[1], 1);
        // It jumps: 31 frames after sovek first sees the take-off the arrow
        // falls from 180 above it, belonging to nobody, and the seal is gone.
        int seen = -1;
        // Goes on until the seal is gone, with 60 frames as a limit so that a seal which doesn't
        // fire can't hang the test.
        for (int f = 0; f < 60 && sovek.sealed[1]; ++f) {
            // Only player 1 presses anything: C on the first frame, to jump.
            const hmtest::TimelineInput inputs[4] = {{}, {f == 0 ? INPUT_C : std::uint16_t{0}}, {}, {}};
            // Sovek sees the others as they were before this step, so the take-off counts from the
            // first step that begins with the target in action 5.
            const int before = fight.State(1).action;
            const TimelineFrame& frame = fight.Step(inputs);
            if (seen == -1 && before == 5) seen = f;
            if (frame.objects.empty()) continue;
            ASSERT_NE(seen, -1);
            EXPECT_EQ(f - seen, 31);
            ASSERT_EQ(frame.objects.size(), 1u);
            EXPECT_EQ(frame.objects[0].owner, -1);
            // The frame before the last one. The arrow is placed from the target's position as
            // sovek saw it, not from where the target stands after this step.
            const hmtest::TimelinePlayer& target = fight.Frames()[fight.Frames().size() - 2].player[1];
            EXPECT_FLOAT_EQ(frame.objects[0].x, target.x + 4.0f);
            EXPECT_FLOAT_EQ(frame.objects[0].y, target.y - 180.0f);
            EXPECT_FLOAT_EQ(frame.objects[0].z, target.z + 1.0f);
            // The firing frame's mark lingers, where the target was as sovek saw it.
            std::vector<hmtest::TimelineEffect> marks;
            // Keeps the marks on the floor and leaves out whatever else of her own sheet is drawn
            // on this frame.
            for (const hmtest::TimelineEffect& e : hmtest::OwnSheetEffects(frame))
                if (e.look.lowerLayer) marks.push_back(e);
            // 120 + f is the age on the firing frame, the seal having aged on through the jump;
            // the life of 15 lets this last mark linger.
            EXPECT_TRUE(hmtest::EffectsAre(marks, SealMark(target, 120 + f, 15)));
        }
        EXPECT_EQ(sovek.sealed[1], 0);
        EXPECT_EQ(sovek.sealAge[1], 0);
        EXPECT_EQ(sovek.sealTrigger[1], 0);
        // A single arrow falls, and it is still in play after the seal has been cleared.
        EXPECT_EQ(InPlay<SovekMoveObjectB>().size(), 1u);
    });
}

// A player sealed for a whole long match and never jumping: the seal's age
// stays a count of frames, held at its top of 30000, and its mark stays
// fully bright.
TEST(Sovek, ASealAgesWithoutWrappingRound) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kSovek});
        KakutouCharaSovek& sovek = SovekOf(fight);
        sovek.sealed[2] = 1;
        sovek.sealAge[2] = 29990;
        // The top is reached after 10 of the 3000 calls. Without it the count would come to 29990
        // + 3000 = 32990, more than a signed 16-bit number can hold. Calling AfterAction directly
        // ages the seal without playing whole fight frames.
        for (int f = 0; f < 3000; ++f) {
            // Each call adds three rings. Clearing first leaves just those of the last call to be
            // looked at.
            GetEffectManager()->Clear();
            sovek.AfterAction(&fight.Record(0));
        }
        EXPECT_EQ(sovek.sealAge[2], 30000) << "held at its top";
        const std::vector<const SpriteEffect*> rings = [] {
            std::vector<const SpriteEffect*> all;
            for (const auto& e : GetEffectManager()->effects) all.push_back(dynamic_cast<const SpriteEffect*>(e.get()));
            return all;
        }();
        // Checked before the loop, which would pass without looking at anything if no ring had
        // been drawn.
        ASSERT_EQ(rings.size(), 3u);
        for (const SpriteEffect* ring : rings) EXPECT_EQ(ring->colour >> 24, 255u);
    });
}

TEST(Sovek, BeingLaunchedOrDownEndsHerSeals) {
    titletest::DataFolder();
    // 31 is being launched and 33 lying down; either must end the seals.
    for (int struckOff : {31, 33}) hmtest::RunInChild([&] {
        SCOPED_TRACE(struckOff);
        MoveTimeline fight({.roster = kSovek});
        fight.Place(0, 300, 233, true);
        KakutouCharaSovek& sovek = SovekOf(fight);
        // Two seals in different stages: one has only aged, the other is already counting towards
        // its arrow.
        sovek.sealed[2] = sovek.sealed[3] = 1;
        sovek.sealAge[2] = 40;
        sovek.sealTrigger[3] = 5;
        fight.State(0).action = struckOff;
        // Called once, directly after the action is written, so the seals have to end on the first
        // frame that sees it.
        sovek.AfterAction(&fight.Record(0));
        for (int j : {2, 3}) {
            EXPECT_EQ(sovek.sealed[j], 0);
            EXPECT_EQ(sovek.sealAge[j], 0);
            EXPECT_EQ(sovek.sealTrigger[j], 0);
        }
        const std::vector<const SpriteEffect*> lingering = [] {
            std::vector<const SpriteEffect*> rings;
            // The rings are the effects on the lower layer, which keeps anything else in the list
            // out of the count.
            for (const auto& e : GetEffectManager()->effects)
                if (e->lowerLayer) rings.push_back(dynamic_cast<const SpriteEffect*>(e.get()));
            return rings;
        }();
        // Two seals of three rings each. They get the long life of 15, so the marks fade out
        // instead of vanishing with the seals.
        ASSERT_EQ(lingering.size(), 6u);
        for (const SpriteEffect* ring : lingering) EXPECT_EQ(ring->life, 15);
        // The seal that was counting down is dropped too, without loosing its arrow.
        EXPECT_TRUE(InPlay<SovekMoveObjectB>().empty());
    });
}

}  // namespace

// --- A scripted fight of the two ---------------------------------------------------------

namespace {

// The person's lorvanthe every 90 frames taps down twice with B, then
// casts the spell from the stance with B on its frame 9.
std::uint16_t PersonsWord(int frame) {
    // The B of frame 4 starts the stance, which makes frame 13 its frame 9, past the frame 8 from
    // which B is read. The idle frames 0 and 2 are the releases the down-down check needs before
    // each tap.
    switch (frame % 90) {
    case 1: case 3: return INPUT_DOWN;
    case 4: return INPUT_DOWN | INPUT_B;
    case 13: return INPUT_B;
    default: return 0;
    }
}

TEST(LorvantheAndSovek, AScriptedFightPlaysToItsResultTheSameTwice) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        // The fight is compared by the hashes of its draw records, which are kept without painting
        // any pixels.
        platform::headless::SetRasterising(false);
        // A person's lorvanthe against computer seats of sovek, lorvanthe and sovek.
        const hmtest::FightRun first =
            hmtest::PlayScriptedFight({kLorvanthe, kSovek, kLorvanthe, kSovek}, 2718, PersonsWord);
        // Roster, seed and keys are the same as in the first run, so any state that leaks from one
        // fight into the next, or a draw made out of turn, shows up as a difference.
        const hmtest::FightRun second =
            hmtest::PlayScriptedFight({kLorvanthe, kSovek, kLorvanthe, kSovek}, 2718, PersonsWord);
        EXPECT_NE(first.result, 0) << "no result in " << first.frames << " frames";
        // Makes sure that there was enough drawn to compare; two empty runs would also be equal.
        EXPECT_GT(first.drawHashes.size(), 100u);
        EXPECT_TRUE(first == second);
        // The person's stance and spell, the computer players' own specials.
        for (int i = 0; i < kPlayerCount; ++i) EXPECT_TRUE(first.actions[i].count(60)) << i;
        // The spell is required only of the person's seat, where the keys force it; a computer
        // player's cast depends on its draws.
        EXPECT_TRUE(first.actions[0].count(56));
    });
}

}  // namespace
