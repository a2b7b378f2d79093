// What the roster's tests share: input histories for the command checks, a
// duel of two computer-player records for the hooks with their draws, the
// move timeline's usual steps (a fresh arena, a jump into the landing, one
// action played to its end, the boxes a player put into play), the cases of
// a down-down-B command, a walled arena, and a whole fight of a mix of
// people and computer seats.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chara/battle_cpu.h"
#include "chara/cpu_controller.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/d3d/draw_record.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/roster/whole_fight.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"
#include "tools/lib/assets.h"

namespace rostertest {

// A history from the oldest input to the newest.
inline void History(std::int16_t out[kInputHistory], std::initializer_list<std::int16_t> oldestFirst) {
    for (int i = 0; i < kInputHistory; ++i) out[i] = 0;
    int i = static_cast<int>(oldestFirst.size()) - 1;
    for (std::int16_t word : oldestFirst) out[i--] = word;
}

// The landing special's command (slot 65) of each fighter with `button`
// (INPUT_A or INPUT_B): 58 for a press of it within the last three
// frames, with empty hands, no partner and no cooldown; else -1.
inline void ExpectLandingCommand(std::initializer_list<KakutouChara*> fighters, std::int16_t button) {
    constexpr std::int16_t N = 0;
    const std::int16_t P = button, O = button == INPUT_A ? INPUT_B : INPUT_A;
    struct Case {
        const char* name;
        std::initializer_list<std::int16_t> inputs;
        bool holding;
        std::int16_t partner, cooldown;
        int answer;
    };
    const Case cases[] = {
        {"pressed now", {N, P}, false, -1, 0, 58},
        {"pressed two frames ago and held", {N, P, P, P}, false, -1, 0, 58},
        {"pressed three frames ago is too old", {N, P, P, P, P}, false, -1, 0, -1},
        {"held from before the history shows no press", {P, P, P, P}, false, -1, 0, -1},
        {"the other button is not the command", {N, O}, false, -1, 0, -1},
        {"holding an object", {N, P}, true, -1, 0, -1},
        {"carrying a player", {N, P}, false, 2, 0, -1},
        {"in cooldown", {N, P}, false, -1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRecord record;
        if (c.holding) record.SetCarried(GetFieldObjectList()->CreateItem(0));
        MotionState state = record.state;
        state.action = 8;
        state.partner = c.partner;
        state.attackCooldown = c.cooldown;
        std::int16_t history[kInputHistory];
        History(history, c.inputs);
        for (KakutouChara* fighter : fighters) EXPECT_EQ(fighter->CheckSpecialCommand(&record, state, history), c.answer);
    }
}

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
inline unsigned SeedWithFirstDraw(bool odd) {
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        if ((hm::rand() % 2 == 1) == odd) return seed;
    }
}

// The seed of the first draw whose r(n) is 0 (`hit`) or not.
inline unsigned SeedWithFirstChance(int n, bool hit) {
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        if ((hm::rand() % n == 0) == hit) return seed;
    }
}

// The seed whose first draw is exactly `value` (0 .. RAND_MAX).
inline unsigned SeedWithFirstDrawOf(int value) {
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        if (hm::rand() == value) return seed;
    }
}

// A chance of 1 in n drawn as r(n) == 0, asked with the first draw each of
// 0 to n: only 0 and n may come up.  A chance of 1 in m for any other m
// answers otherwise at one of them (m below n comes up at m, m above n
// misses at n).  `comesUp` asks once after the seed is set.
inline void ExpectOneInByItsDraws(int n, const std::function<bool()>& comesUp) {
    for (int draw = 0; draw <= n; ++draw) {
        SCOPED_TRACE(testing::Message() << "first draw " << draw);
        hm::srand(SeedWithFirstDrawOf(draw));
        EXPECT_EQ(comesUp(), draw == 0 || draw == n);
    }
}

// How many draws a call made, from the seed it started at.
inline int DrawsSince(unsigned seed) {
    const int next = hm::rand();
    hm::srand(seed);
    for (int n = 0; n < 8; ++n)
        if (hm::rand() == next) return n;
    return -1;
}

// A lane hook's case: where the target stands from the player (forward
// offset d, depth offset dz), its hit status, the first draw odd or even
// (for a chance of 1/n: whether it comes up); the word the hook gives and
// how many draws it makes; the player's own action and its frame counter.
struct LaneCase {
    const char* name;
    bool facingRight;
    float d, dz;
    std::int16_t hitStatus;
    bool oddDraw;
    std::uint16_t word;
    int draws;
    std::int32_t ownAction = 0;
    std::int16_t ownFrames = 0;
};

using Hook = std::uint16_t (CPUController::*)(std::int32_t*, PlayerRecord*, PlayerRecord*);

// Each case asked of a fresh duel's hook (the player at x 300 empty-handed
// and unpaired, its target player 1): the word, the draws and no request.
// `oneIn` n > 0: the rule's chance is 1/n.
inline void ExpectLaneHook(BattleCPU& cpu, Hook hook, std::initializer_list<LaneCase> cases, int oneIn = 0) {
    for (const LaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        Duel duel;
        duel.own().x = 300;
        duel.own().action = c.ownAction;
        duel.own().actionFrames = c.ownFrames;
        duel.own().facingRight = c.facingRight ? 1 : 0;
        duel.aim().x = c.facingRight ? 300 + c.d : 300 - c.d;
        duel.aim().z = 200 + c.dz;
        duel.aim().hitStatus = c.hitStatus;
        cpu.target = 1;
        std::int32_t request = -1;
        const unsigned seed = oneIn > 0 ? SeedWithFirstChance(oneIn, c.oddDraw) : SeedWithFirstDraw(c.oddDraw);
        hm::srand(seed);
        EXPECT_EQ((cpu.*hook)(&request, &duel.players[0], duel.players.get()), c.word);
        EXPECT_EQ(DrawsSince(seed), c.draws);
        EXPECT_EQ(request, -1);
    }
}

using hmtest::BoxGeometry;
using hmtest::MoveTimeline;
using hmtest::TimelineBox;
using hmtest::TimelineFrame;

// The points of a B or A attack by level, the level being the rating
// while nothing raises it.
constexpr float kPoints[8] = {15, 13, 11, 9, 8, 7, 6, 5};

// The pictures of the moves turn by degrees stored as radians, converted
// with the factor 3.14159 / 180.
inline float Radians(float degrees) { return degrees * 3.14159f / 180.0f; }
// +1 for a player facing right, -1 facing left: forward on the x axis.
inline float Dir(bool facingRight) { return facingRight ? 1.0f : -1.0f; }
// White with the given alpha; an opaque grey of the given level.
inline std::uint32_t WhiteWithAlpha(int alpha) { return static_cast<std::uint32_t>(alpha) << 24 | 0xFFFFFFu; }
inline std::uint32_t OpaqueGrey(int level) {
    const auto g = static_cast<std::uint32_t>(level);
    return 0xFF000000u | g << 16 | g << 8 | g;
}

// The draw 0 .. n - 1 that a picture's number shows when the rule made it
// as base + draw * step, or -1 when no whole draw in that range gives it:
// a picture placed at random is checked by what its rule can make, not by
// drawing its numbers again.
inline int DrawShown(float value, float base, float step, int n) {
    const float k = (value - base) / step;
    const float whole = std::round(k);
    if (std::fabs(k - whole) > 1e-3f || whole < 0 || whole >= static_cast<float>(n)) return -1;
    return static_cast<int>(whole);
}

// A pickup knocked out of a player: a speed its rule can make, (r(150) -
// 75) / 100 across, -(r(200) + 450) / 100 up and (r(80) - 40) / 100 in
// depth.
template <class P>
void ExpectPickupThrown(const P& p) {
    EXPECT_GE(DrawShown(p.vx, -0.75f, 0.01f, 150), 0) << "across " << p.vx;
    EXPECT_GE(DrawShown(p.vy, -4.5f, -0.01f, 200), 0) << "up " << p.vy;
    EXPECT_GE(DrawShown(p.vz, -0.4f, 0.01f, 80), 0) << "depth " << p.vz;
}

// Every player standing on the floor again, fresh for the next case of a
// table (one timeline a child).
inline void Fresh(MoveTimeline& fight) {
    for (int i = 0; i < kPlayerCount; ++i) {
        PlayerRecord& record = fight.Record(i);
        record.carried.reset();
        record.FreeDrawTransform();
        MotionState& s = record.state;
        s.hitPoints = 100;
        s.attackCooldown = 0;
        s.lastAttacker = -1;
        s.flashTimer = 0;
        s.y = 0;
        s.airborne = 0;
        fight.Behaviour(i)->Stand(&record, 0);
    }
}

// Player 0 alone at (x, 200) facing right, the others far off, everyone
// standing fresh with no press of an earlier case left in the history.
inline void Alone(MoveTimeline& fight, float x) {
    fight.Run(0, 3);
    Fresh(fight);
    fight.Place(0, x, 200, true);
    for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 800, 160 + 20.0f * static_cast<float>(i), false);
}

// Player 0 dashes right: four frames of right and D into the dash.
inline void DashRight(MoveTimeline& fight) {
    for (int k = 0; k < 4; ++k) fight.Step(INPUT_RIGHT | INPUT_D);
    ASSERT_EQ(fight.Last().player[0].action, 3) << ::testing::PrintToString(fight.Actions(0));
}

// A box's ranges against a row's, to a hair (the relative heights of a
// fighter in the air are differences of floats).
inline void ExpectGeometry(const TimelineBox& box, const BoxGeometry& row) {
    const BoxGeometry& g = box.Geometry();
    EXPECT_NEAR(g.x0, row.x0, 1e-3);
    EXPECT_NEAR(g.x1, row.x1, 1e-3);
    EXPECT_NEAR(g.y0, row.y0, 1e-3);
    EXPECT_NEAR(g.y1, row.y1, 1e-3);
    EXPECT_NEAR(g.z0, row.z0, 1e-3);
    EXPECT_NEAR(g.z1, row.z1, 1e-3);
}

// What a box of a move table holds besides its ranges.
struct BoxExpect {
    BoxGeometry geometry;
    float damage, bonus;
    std::int32_t kind, reaction;
    bool noFlinch;
    float knockX, knockY;
    std::int16_t spark;
    std::int16_t victimStatus = 0;
};

inline void ExpectBox(const TimelineBox& box, const BoxExpect& row) {
    ExpectGeometry(box, row.geometry);
    EXPECT_FLOAT_EQ(box.damage, row.damage);
    EXPECT_FLOAT_EQ(box.vulnerableBonus, row.bonus);
    EXPECT_EQ(box.kind, row.kind);
    EXPECT_EQ(box.reaction, row.reaction);
    EXPECT_EQ(box.knockDown, row.noFlinch ? 1 : 0);
    EXPECT_FLOAT_EQ(box.knockX, row.knockX);
    EXPECT_FLOAT_EQ(box.knockY, row.knockY);
    EXPECT_EQ(box.sparkKind, row.spark);
    EXPECT_EQ(box.launchStatus, row.victimStatus);
}

// Player 0 at x on the floor jumps straight up from the keys and comes down
// into the landing (action 8); the others stand far away.
inline void JumpAndLand(MoveTimeline& fight, float x, bool facingRight) {
    fight.Place(0, x, 200, facingRight);
    for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 700, 160 + 20.0f * static_cast<float>(i), false);
    fight.Step(INPUT_C);
    for (int f = 0; f < 80 && fight.Last().player[0].action != 8; ++f) fight.Step(0);
    ASSERT_EQ(fight.Last().player[0].action, 8);
}

// A fighter of `roster` played by keys from `seat` (0 to 3), for a rule
// checked from more seats than the first: the other seats hold `others`
// (standing), all of them far off to the right until placed; the fighter
// at (300, 200) facing right.
struct SeatedFighter {
    SeatedFighter(int roster, int seat, int others = 0) : seat(seat), fight(Setup(roster, seat, others)) {
        for (int i = 0; i < kPlayerCount; ++i) fight.Place(i, 700, 150 + 20.0f * static_cast<float>(i), false);
        fight.Place(seat, 300, 200, true);
    }
    static hmtest::TimelineSetup Setup(int roster, int seat, int others) {
        hmtest::TimelineSetup s{.roster = seat == 0 ? roster : others, .others = {others, others, others}};
        if (seat > 0) {
            s.others[seat - 1] = roster;
            s.seats[seat - 1] = hmtest::Seat::Scripted;
        }
        return s;
    }
    // One frame with the fighter's word (and request); its state after it.
    const hmtest::TimelinePlayer& Step(std::uint16_t word, std::int32_t request = -1) {
        hmtest::TimelineInput inputs[4] = {};
        inputs[seat] = {word, request};
        return fight.Step(inputs).player[seat];
    }
    const hmtest::TimelinePlayer& Me() const { return fight.Last().player[seat]; }
    // Jumps straight up and comes down into the landing (action 8).
    void JumpAndLand() {
        Step(INPUT_C);
        for (int f = 0; f < 80 && Me().action != 8; ++f) Step(0);
        ASSERT_EQ(Me().action, 8);
    }

    int seat;
    MoveTimeline fight;
};

// --- Before a command ---

// Down, let go, down again: the taps of a down-down command before its
// button; with B the button pressed on the fourth frame.
inline void TapDownDown(MoveTimeline& fight) {
    fight.Step(0);
    fight.Step(INPUT_DOWN);
    fight.Step(0);
}
inline void TapDownDownB(MoveTimeline& fight) {
    TapDownDown(fight);
    fight.Step(INPUT_DOWN | INPUT_B);
}

// Player 0 as a command finds it: as it stands, an object in hand, in a
// cooldown, carrying player 3, or airborne after a jump (action 6).
inline void Nothing(MoveTimeline&) {}
inline void Holding(MoveTimeline& fight) { fight.Record(0).SetCarried(new FieldObject()); }
inline void InCooldown(MoveTimeline& fight) { fight.State(0).attackCooldown = 60; }
inline void Paired(MoveTimeline& fight) { fight.State(0).partner = 3; }
inline void Jumped(MoveTimeline& fight) {
    fight.Step(INPUT_C);
    for (int f = 0; f < 12 && fight.State(0).action != 6; ++f) fight.Step(0);
    ASSERT_EQ(fight.State(0).action, 6);
}

// A down-down-B special's command (action 60): player 0 prepared as a
// command finds it, then the taps and B or a computer player's request of
// 60 with no keys.
struct DownDownCase {
    const char* name;
    void (*prepare)(MoveTimeline&);
    bool keys;  // else the request
    bool starts;
};

// Each case in a child, player 0 of `roster` at (300, 233) facing right:
// the special starts on the frame asked (frame 0, animation `anim`, then
// `started` looks further) or does not.
inline void ExpectDownDownSpecial(int roster, int anim, std::initializer_list<DownDownCase> cases,
                                  const std::function<void(const hmtest::TimelinePlayer&)>& started = {}) {
    for (const DownDownCase& c : cases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = roster});
        fight.Place(0, 300, 233, true);
        c.prepare(fight);
        if (c.keys)
            TapDownDownB(fight);
        else
            fight.Step(0, 60);
        const hmtest::TimelinePlayer& p = fight.Last().player[0];
        if (c.starts) {
            EXPECT_EQ(p.action, 60);
            EXPECT_EQ(p.actionFrames, 0);
            EXPECT_EQ(p.animId, anim);
            if (started) started(p);
        } else {
            EXPECT_NE(p.action, 60);
        }
    });
}

// The frames of player 0's action from the step that begins it (`first`
// pressed) until it leaves the action (at most `limit` frames); the frame
// after is the last.
inline std::vector<TimelineFrame> PlayAction(MoveTimeline& fight, std::uint16_t first, int action, int limit = 120) {
    std::vector<TimelineFrame> frames = {fight.Step(first)};
    while (frames.back().player[0].action == action && static_cast<int>(frames.size()) <= limit)
        frames.push_back(fight.Step(0));
    return frames;
}

// The boxes player i's action put into play in a frame.
inline std::vector<TimelineBox> OwnBoxes(const TimelineFrame& frame, int player = 0) {
    std::vector<TimelineBox> own;
    for (const TimelineBox& b : frame.boxes)
        if (b.maker == player) own.push_back(b);
    return own;
}

// Inside a child, after the timeline's arena: a floor 0..floorEnd across
// and 0..500 deep at height 0 with a wall across at x, instead of the open
// arena.
inline void WalledArena(float wallX, float floorEnd = 1000) {
    StageSet* stage = GetStageSet();
    stage->Destroy();
    ASSERT_TRUE(stage->Create(1));
    const hm::tools::Bytes file = hm::tools::MakeRecordFile(
        {hm::tools::StageBox(2, {0, 0, 0}, floorEnd, 500), hm::tools::StageAxisWall({wallX, 16, 0}, 500, -300, 0)});
    ASSERT_TRUE(StageOpen().ParseStage(&stage->stages[0], file.data(), file.size()));
}

// Inside a child, after the timeline's arena: a floor 0..1000 across and
// 0..500 deep at height 0 with a wall across at x hanging from height
// `foot` (above the floor, so negative) up to -300, facing the left: a body
// tested by its feet alone passes under it, a tall one meets it.
inline void HangingWallArena(float wallX, float foot) {
    StageSet* stage = GetStageSet();
    stage->Destroy();
    ASSERT_TRUE(stage->Create(1));
    const hm::tools::Bytes file = hm::tools::MakeRecordFile(
        {hm::tools::StageBox(2, {0, 0, 0}, 1000, 500),
         hm::tools::StageQuad(5, {wallX, foot, 0}, {wallX, foot, 500}, {wallX, -300, 500}, {wallX, -300, 0})});
    ASSERT_TRUE(StageOpen().ParseStage(&stage->stages[0], file.data(), file.size()));
}

// --- The landing special's command and a wall ---

// The press of `key` starts the special (58) while landing, the plain
// attack `plainAction` while standing, and nothing with an object in hand.
inline void ExpectSpecialOnlyFromLanding(MoveTimeline& fight, std::uint16_t key, int plainAction) {
    struct Case {
        const char* name;
        bool landing, holding;
        int action;  // the frame after the press
    };
    const Case cases[] = {
        {"while landing: the special", true, false, 58},
        {"while standing: the plain attack", false, false, plainAction},
        {"while landing with an object in hand: nothing", true, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(fight);
        if (c.landing) {
            JumpAndLand(fight, 300, true);
        } else {
            fight.Place(0, 300, 200, true);
            fight.Run(0, 2);
        }
        if (c.holding) fight.Record(0).SetCarried(GetFieldObjectList()->CreateItem(0));
        fight.Step(key);
        EXPECT_EQ(fight.Last().player[0].action, c.action);
    }
}

struct WallCase {
    const char* name;
    int roster;
    float wall;   // from where the special begins
    float speed;  // across, when it meets the wall
};

// Inside a child: a wall across the special's way (begun with `key` from a
// landing) turns it back at three quarters of its speed with a light
// crash, once, and the special goes on.
inline void ExpectTurnedBackByWall(const WallCase& c, std::uint16_t key) {
    MoveTimeline fight({.roster = c.roster});
    JumpAndLand(fight, 400, true);
    WalledArena(400 + c.wall);
    const float hitPoints = fight.State(0).hitPoints;
    const std::vector<TimelineFrame> frames = PlayAction(fight, key, 58);
    std::size_t met = 0;
    for (std::size_t f = 1; f < frames.size() && !met; ++f) {
        const float step = frames[f].player[0].x - frames[f - 1].player[0].x;
        if (step < c.speed - 1e-3f && step > 0) met = f;
    }
    ASSERT_NE(met, 0u);
    ASSERT_LT(met + 1, frames.size());
    const hmtest::TimelinePlayer& after = frames[met + 1].player[0];
    EXPECT_EQ(after.action, 58);
    EXPECT_NEAR(after.x - frames[met].player[0].x, -0.75f * c.speed, 1e-3);
    EXPECT_FLOAT_EQ(frames.back().player[0].hitPoints, hitPoints - 2.0f);  // once, light
    EXPECT_EQ(frames[met].player[0].attackCooldown, 21);  // the red flash
    EXPECT_EQ(frames[met].sounds, std::vector<int>{16});
}

// --- A whole fight ---


// A fight from the intro to the results: player 0 at the keys, the others
// computer seats.
struct MixedFight {
    int result = 0;
    int fightFrames = 0;
    std::set<int> specials[kPlayerCount];  // the special actions (54 to 60) each player ran
    std::set<int> actions[kPlayerCount];   // every action each player ran
    std::set<int> objects[kPlayerCount];   // the kinds of the field objects each player's moves made or threw
    std::set<std::pair<int, int>> shown[kPlayerCount];  // every (action, animation) each player showed
    std::vector<std::string> states;
    std::uint64_t drawn = 1469598103934665603ull;
    int nextRand = 0;
};

// The person's keys come from `keys(frame)` (titletest::Keys; false: no
// key of its own that frame).
inline MixedFight RunMixedFight(const int (&rosters)[kPlayerCount], const std::function<bool(int)>& keys,
                                unsigned seed) {
    MixedFight run;
    auto watch = [&run] {
        for (int i = 0; i < kPlayerCount; ++i) {
            MotionState s;
            GetPlayerManager()->GetState(&s, i);
            if (s.action >= 54 && s.action <= 60) run.specials[i].insert(s.action);
            run.actions[i].insert(s.action);
            run.shown[i].insert({s.action, s.animId});
        }
        for (const FieldObject* o = GetFieldObjectList()->head.next; o; o = o->next)
            if (o->owner >= 0 && o->owner < kPlayerCount) run.objects[o->owner].insert(o->kind);
    };
    const WholeFight whole = PlayWholeFight(rosters, seed, keys, watch);
    run.result = whole.result;
    run.fightFrames = whole.fightFrames;
    run.states = whole.states;
    run.drawn = whole.drawn;
    run.nextRand = whole.nextRand;
    return run;
}

// The person jumps now and then and presses `landingKey` as it lands.
inline MixedFight RunMixedFight(const int (&rosters)[kPlayerCount], int landingKey, unsigned seed) {
    auto keys = [landingKey](int frame) {
        MotionState own;
        GetPlayerManager()->GetState(&own, 0);
        if (own.action == 8 && own.actionFrames == 0)
            titletest::Keys({landingKey});
        else if (own.action == 0 && frame % 40 == 0)
            titletest::Keys({DIK_C});
        else
            return false;
        return true;
    };
    return RunMixedFight(rosters, keys, seed);
}

// The second run of a mixed fight the same as the first.
inline void ExpectSameFight(const MixedFight& first, const MixedFight& second) {
    EXPECT_EQ(second.result, first.result);
    EXPECT_EQ(second.fightFrames, first.fightFrames);
    EXPECT_EQ(second.drawn, first.drawn);
    EXPECT_EQ(second.states, first.states);
    EXPECT_EQ(second.nextRand, first.nextRand);
}

}  // namespace rostertest
