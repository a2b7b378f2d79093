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
#include "tests/chara/held_object_fixture.h"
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
    // The first neutral of the pattern as far back as input 21, and 22.
    for (const int last : {21, 22}) {
        SCOPED_TRACE(last);
        std::int16_t history[kInputHistory] = {};
        history[0] = D | A;
        for (int i = 1; i < last - 2; ++i) history[i] = D;
        history[last - 1] = D;
        EXPECT_EQ(behaviour.MatchDownDown(state, history, -1, 0), last == 21 ? 60 : -1);
    }
    std::int16_t quiet[kInputHistory] = {};
    EXPECT_EQ(behaviour.MatchDownDown(state, quiet, 60, 0), 60);  // a computer player's request
    state.attackCooldown = 3;
    EXPECT_EQ(behaviour.MatchDownDown(state, quiet, 60, 0), -1);
}

// The commands several fighters share, by what the player holds and does:
// the button special (58 on a press of its button within three frames) and
// the empty-handed down-down special ask for free hands; both refuse a
// player carrying another or cooling down.
TEST(KakutouCommands, TheSharedSpecialsWantFreeHands) {
    const struct {
        const char* name;
        bool holding;
        std::int16_t partner, cooldown;
        int special, downDown;  // the answers
    } cases[] = {
        {"empty-handed", false, -1, 0, 58, 60},
        {"holding an object", true, -1, 0, -1, -1},
        {"carrying a player", false, 2, 0, -1, -1},
        {"cooling down", false, -1, 1, -1, -1},
    };
    const std::int16_t downDownB[] = {N, D, N, D, static_cast<std::int16_t>(D | INPUT_B)};
    const KakutouChara fighter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRecord record;
        if (c.holding) record.SetCarried(new FieldObject());
        MotionState state = record.state;
        state.partner = c.partner;
        state.attackCooldown = c.cooldown;
        std::int16_t history[kInputHistory] = {};
        for (int i = 0; i < 5; ++i) history[i] = downDownB[4 - i];
        EXPECT_EQ(fighter.SpecialOnButtonB(&record, state, history), c.special);
        EXPECT_EQ(fighter.DownDownEmptyHanded(&record, state, history, -1), c.downDown);
        history[0] = static_cast<std::int16_t>(D | INPUT_A);
        history[1] = 0;
        EXPECT_EQ(fighter.SpecialOnButtonA(&record, state, history), c.special);
    }
}

// Player 0 on the fight stage with player 1 beside it, pressing one
// button (with forward when asked) for a frame: the action it starts.
int AttackAgainst(float opponentX, int opponentAction, std::int16_t buttons, float opponentZ = 0,
                  bool facingLeft = false) {
    PlayerManager* manager = GetPlayerManager();
    KakutouChara* behaviours[4];
    fighters::SetUpPlayers(behaviours);
    manager->GetRecord(0)->state.x = 300;
    if (facingLeft) manager->GetRecord(0)->state.facingRight = 0;
    PlayerRecord* own = manager->GetRecord(0);
    PlayerRecord* other = manager->GetRecord(1);
    other->state.x = 300 + opponentX;
    other->state.z += opponentZ;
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
    float opponentZ = 0;
    bool left = false;  // the attacker faces left: ahead is toward smaller x
};

// Every follow-up reaches 70 ahead; behind, B reaches 15 and A 8, whichever
// way the attacker faces; in depth from 18 nearer to 17 farther, every edge
// included.
const ReachCase kReachCases[] = {
    {"B on a staggering opponent ahead goes on to the follow-up", 60, 29, INPUT_B, 14},
    {"B on a flinching one stays the plain blow", 60, 28, INPUT_B, 12},
    {"B with the opponent 15 behind still reaches", -15, 29, INPUT_B, 14},
    {"B 16 behind does not", -16, 29, INPUT_B, 12},
    {"B 70 ahead reaches", 70, 29, INPUT_B, 14},
    {"B 71 ahead does not", 71, 29, INPUT_B, 12},
    {"A with forward 60 ahead: the second follow-up", 60, 29, INPUT_A | INPUT_RIGHT, 19},
    {"A with forward 8 behind still reaches", -8, 29, INPUT_A | INPUT_RIGHT, 19},
    {"A with forward 9 behind is out of reach", -9, 29, INPUT_A | INPUT_RIGHT, 16},
    {"A with forward 71 ahead is out of reach", 71, 29, INPUT_A | INPUT_RIGHT, 16},
    {"A without forward: the first follow-up", 70, 29, INPUT_A, 18},
    {"A without forward 8 behind", -8, 29, INPUT_A, 18},
    {"A without forward 9 behind is out of reach", -9, 29, INPUT_A, 16},
    {"A 71 ahead is out of reach", 71, 29, INPUT_A, 16},
    {"B 17 farther in depth", 30, 29, INPUT_B, 14, 17},
    {"B 18 farther is out of reach", 30, 29, INPUT_B, 12, 18},
    {"B 18 nearer", 30, 29, INPUT_B, 14, -18},
    {"B 19 nearer is out of reach", 30, 29, INPUT_B, 12, -19},
    {"facing left, B 70 ahead reaches", -70, 29, INPUT_B, 14, 0, true},
    {"facing left, B 71 ahead does not", -71, 29, INPUT_B, 12, 0, true},
    {"facing left, B 15 behind still reaches", 15, 29, INPUT_B, 14, 0, true},
    {"facing left, B 16 behind does not", 16, 29, INPUT_B, 12, 0, true},
    {"facing left, A with forward 8 behind still reaches", 8, 29, INPUT_A | INPUT_LEFT, 19, 0, true},
    {"facing left, A with forward 9 behind is out of reach", 9, 29, INPUT_A | INPUT_LEFT, 16, 0, true},
};

TEST(KakutouMoves, GroundAttacksGoOnToFollowUpsOnAStaggeringOpponent) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        for (const ReachCase& c : kReachCases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(AttackAgainst(c.opponentX, c.opponentAction, c.buttons, c.opponentZ, c.left), c.action);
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
// Player 0's B blows are at level 1: 11 and 2 for a plain blow.
TEST(KakutouMoves, GroundAttacksOutOfADashSlideAndStrikeHarder) {
    struct Case {
        const char* name;
        int before, skidded;
        float moved, damage;
        bool left = false;  // facing left: the slide goes toward smaller x
    };
    const Case cases[] = {
        {"standing", 0, 0, 0, 13},
        {"out of a dash", 3, 0, 20, 13 * 1.2f},
        {"out of a skid of 4 frames", 4, 4, 12, 13 * 1.2f},
        {"out of a dash facing left", 3, 0, -20, 13 * 1.2f, true},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerRecord* own = Start(behaviours, 12, [&c](MotionState& s) {
            s.action = c.before;
            s.actionFrames = c.skidded;
            if (c.left) s.facingRight = 0;
        });
        ASSERT_EQ(own->profile.ratings[0], 1);
        float damage = 0;
        for (int f = 1; f < 14; ++f) damage = std::max(damage, NextFrame(behaviours[0], own));
        EXPECT_EQ(own->state.action, 12);
        EXPECT_FLOAT_EQ(own->state.x, 300.0f + c.moved);
        EXPECT_FLOAT_EQ(damage, c.damage);
    });
}

// The five ground attacks by a level-0 attacker on a victim 35 ahead whose
// defence halves what a hit takes: the frame the victim is struck, what it
// loses, how it reacts and how fast it flies, and when the attacker stands
// again.  B or A goes on to its follow-up against a staggering victim (A
// with forward held to the second); out of a dash each strikes 1.2 times as
// hard.  Each box carries its row's knock-back, spark and launch flag.
TEST(KakutouMoves, TheGroundAttacksAsATable) {
    const struct {
        const char* name;
        int press;
        bool dashing, staggering;
        int action, struckAt, endsAt;
        float loss;
        int reaction;  // the victim's action once struck
        float flight;  // its speed across once flying
        bool token;    // a token leaves the victim for the attacker
        float x0, x1;  // the box, from the attacker before the frame
        float y0, y1;
        float knockX, knockY;
        int spark, knockDown;
    } cases[] = {
        {"B", INPUT_B, false, false, 12, 5, 14, 7.5f, 28, 0, false, 5, 40, -48, -32, 1.0f, -3.0f, 0, 0},
        {"B out of a dash: 18 staggers", INPUT_B, true, false, 13, 5, 14, 9.0f, 29, 0, false, 7, 42, -48, -32, 1.0f,
         -3.0f, 0, 0},
        {"B's follow-up", INPUT_B, false, true, 14, 5, 27, 13.5f, 31, 0.75f, true, 0, 52, -70, -32, 0.75f, -4.5f, 1,
         1},
        {"A", INPUT_A, false, false, 16, 8, 14, 7.5f, 28, 0, false, 25, 50, -34, -22, 1.0f, -3.0f, 0, 0},
        {"A out of a dash", INPUT_A, true, false, 17, 8, 14, 9.0f, 29, 0, false, 25, 50, -34, -22, 1.0f, -3.0f, 0,
         0},
        {"A's first follow-up", INPUT_A, false, true, 18, 3, 24, 12.75f, 31, 1.8f, true, 5, 55, -45, -22, 1.8f,
         -3.2f, 1, 1},
        {"A's first follow-up out of a dash", INPUT_A, true, true, 18, 3, 24, 14.25f, 31, 1.8f, true, 5, 55, -45,
         -22, 1.8f, -3.2f, 1, 1},
        {"A's second follow-up, forward held", INPUT_A | INPUT_RIGHT, false, true, 19, 7, 30, 14.25f, 31, 3.0f,
         true, 5, 55, -50, -22, 3.0f, -3.0f, 1, 1},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        PlayerManager* manager = GetPlayerManager();
        fighters::FaceToFace(35);
        PlayerRecord* own = manager->GetRecord(0);
        PlayerRecord* victim = manager->GetRecord(1);
        own->profile.ratings[0] = own->profile.ratings[1] = 0;
        if (c.staggering) manager->GetBehaviour(1)->RunAction(victim, manager->players.get(), 29, 0);
        if (c.dashing) fighters::Step({INPUT_RIGHT | INPUT_D});
        const float before = victim->state.hitPoints;
        fighters::Step({c.press});
        EXPECT_EQ(own->state.action, c.action);
        int struckAt = -1, endsAt = -1;
        for (int f = 1; f < 40 && endsAt < 0; ++f) {
            const float x = own->state.x;
            fighters::Step({}, [&] {
                for (const AttackBox* b = GetAttackList()->first; b; b = b->next) {
                    if (b->owner != 0) continue;
                    EXPECT_EQ(f, c.struckAt) << "the attack's one box";
                    EXPECT_NEAR(b->x0 - x, c.x0, 1e-3f);
                    EXPECT_NEAR(b->x1 - x, c.x1, 1e-3f);
                    EXPECT_EQ(b->y0, c.y0);
                    EXPECT_EQ(b->y1, c.y1);
                    EXPECT_EQ(b->knockX, c.knockX);
                    EXPECT_EQ(b->knockY, c.knockY);
                    EXPECT_EQ(b->sparkKind, c.spark);
                    EXPECT_EQ(b->knockDown, c.knockDown);
                }
            });
            if (struckAt < 0 && victim->state.hitPoints < before) {
                struckAt = f;
                EXPECT_NEAR(before - victim->state.hitPoints, c.loss, 1e-4f);
                EXPECT_EQ(victim->state.action, c.reaction);
                EXPECT_EQ(!GetPickupList()->Empty(), c.token);
                if (c.reaction == 31) {
                    const float x = victim->state.x;
                    fighters::Step();
                    ++f;
                    EXPECT_NEAR(victim->state.x - x, c.flight, 1e-4f);
                }
            }
            if (own->state.action == 0) endsAt = f;
        }
        EXPECT_EQ(struckAt, c.struckAt);
        EXPECT_EQ(endsAt, c.endsAt);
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
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        fighttest::AddWall(318);
        PlayerRecord* own = Start(behaviours, c.action, [&c](MotionState& s) { s.action = c.before; }, c.held);
        for (int f = 0; f < 20 && own->state.action == c.action; ++f) NextFrame(behaviours[0], own, c.held);
        if (c.launched) {
            EXPECT_EQ(own->state.action, 31);
            EXPECT_EQ(own->state.hitPoints, 95.0f);
            EXPECT_EQ(own->state.flashColour, 0xFF0000u);
            EXPECT_EQ(own->state.pointsShown, -5);
            // Back off the wall at 1 a frame, rising half its 4.1 for six
            // frames, then slowing: 20.85 at the top.
            float top = 0;
            for (int f = 0; f < 60 && own->state.action == 31; ++f) {
                const float x = own->state.x;
                NextFrame(behaviours[0], own);
                if (own->state.action == 31) {
                    EXPECT_FLOAT_EQ(own->state.x - x, -1.0f);
                }
                top = std::min(top, own->state.y);
            }
            EXPECT_NEAR(-top, 20.85f, 1e-3f);
        } else {
            EXPECT_EQ(own->state.action, c.action);
            EXPECT_EQ(own->state.hitPoints, 100.0f);
        }
        --GetStageSet()->Current()->objectCount;
    });
}

// A wall crash counts once in an action begun on the ground: an air blow
// begun in a flight whose crash is still unpaid pays the light 2 at a
// wall; one begun after the flight has crashed bounces off it for nothing.
TEST(KakutouMoves, AnAirBlowsBouncePaysOnlyAFlightsUnpaidCrash) {
    const struct {
        const char* name;
        std::uint8_t armed;
        float loss;
    } cases[] = {
        {"unpaid", 1, 2.0f},
        {"paid", 0, 0.0f},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        fighttest::AddWall(318);
        PlayerRecord* own = Start(behaviours, 21, [&](MotionState& s) {
            s.action = 6;
            s.airborne = 1;
            s.y = -60;
            s.wallCrashArmed = c.armed;
            behaviours[0]->SetScratchFloat(10, 3.0f);
        });
        for (int f = 0; f < 20 && own->state.action == 21; ++f) NextFrame(behaviours[0], own);
        EXPECT_EQ(own->state.action, 9) << "off the wall";
        EXPECT_FLOAT_EQ(100.0f - own->state.hitPoints, c.loss);
        --GetStageSet()->Current()->objectCount;
    });
}

// The air blows of a level-0 attacker (15 points): B strikes in frame 5 at
// x + 5 .. x + 40, y - 48 .. y - 32; A in frame 8 at x + 25 .. x + 50,
// y - 34 .. y - 22; 1.5 times the blow's points from a standing jump and
// 1.7 times after a dash jump.  A out of a jump across, a fall or breaking
// free is the follow-up, striking every frame from its first at x + 20 ..
// x + 40, y - 28 .. y - 20.  Every air blow knocks 1.0 across and 3.0 up
// with the plain spark, and none launches by itself.
TEST(KakutouMoves, AirBlowsStrikeInTheirFrameAndHarderAfterADashJump) {
    struct Case {
        const char* name;
        int action, before, started;
        bool across;  // the jump before moved across
        std::vector<int> frames;
        float damage;
        float x0, x1, y0, y1;  // from where the blow's frame leaves the attacker, ahead of it
        bool left = false;     // the attacker faces left
    };
    const std::vector<int> every = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const Case cases[] = {
        {"B from a standing jump", 21, 6, 21, false, {5}, 22.5f, 5, 40, -48, -32},
        {"B after a dash jump", 21, 7, 21, true, {5}, 25.5f, 5, 40, -48, -32},
        {"A from a standing jump", 22, 6, 22, false, {8}, 22.5f, 25, 50, -34, -22},
        {"A from a jump across", 22, 6, 23, true, every, 22.5f, 20, 40, -28, -20},
        {"A after a dash jump", 22, 7, 23, true, every, 25.5f, 20, 40, -28, -20},
        {"A falling", 22, 9, 23, false, every, 22.5f, 20, 40, -28, -20},
        {"A breaking free", 22, 11, 23, false, every, 22.5f, 20, 40, -28, -20},
        {"B facing left", 21, 6, 21, false, {5}, 22.5f, 5, 40, -48, -32, true},
        {"A from a jump across, facing left", 22, 6, 23, true, every, 22.5f, 20, 40, -28, -20, true},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        behaviours[0]->scratch[1] = c.across ? 1 : 0;
        PlayerRecord* own = GetPlayerManager()->GetRecord(0);
        own->profile.ratings[0] = own->profile.ratings[1] = 0;
        own->state.x = 300;
        own->state.action = c.before;
        own->state.airborne = 1;
        own->state.y = -200;
        own->state.facingRight = c.left ? 0 : 1;
        behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), c.action, 0);
        ASSERT_EQ(own->state.action, c.started);
        std::vector<int> frames;
        for (int f = 1; f < 12; ++f) {
            own->PushInput(0, -1);
            behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), -1, 0);
            if (const AttackBox* box = GetAttackList()->first) {
                frames.push_back(own->state.actionFrames);
                EXPECT_FLOAT_EQ(box->damage, c.damage);
                EXPECT_NEAR(box->x0 - own->state.x, c.left ? -c.x1 : c.x0, 1e-3f);
                EXPECT_NEAR(box->x1 - own->state.x, c.left ? -c.x0 : c.x1, 1e-3f);
                EXPECT_EQ(box->facingRight, c.left ? 0 : 1);
                EXPECT_NEAR(box->y0 - own->state.y, c.y0, 1e-3f);
                EXPECT_NEAR(box->y1 - own->state.y, c.y1, 1e-3f);
                EXPECT_EQ(box->knockX, 1.0f);
                EXPECT_EQ(box->knockY, -3.0f);
                EXPECT_EQ(box->sparkKind, 0);
                EXPECT_EQ(box->knockDown, 0);
            }
            GetAttackList()->DeleteAll();
        }
        EXPECT_EQ(frames, c.frames);
    });
}

// A straight jump takes off in place; one with a direction held leaves at
// 2.7 a frame across and keeps it, or 0.75 in depth, both times 0.785 on a
// diagonal; a dash jump runs on at the dash's speed (4.8 at level 2), and
// so does one that A+B cancels a dash's B blow into, though nothing is held
// by then, and one a move left marked as out of a dash.
TEST(KakutouMoves, AJumpKeepsTheSpeedItLeftWith) {
    constexpr std::int16_t kDash = INPUT_RIGHT | INPUT_D, kJump = INPUT_C, kChord = INPUT_A | INPUT_B;
    const struct {
        const char* name;
        std::vector<std::int16_t> leadIn;  // the words before the jump's
        std::int16_t jump, held;
        int action;    // in the air
        float vx, vz;  // a frame in the air
        bool dashFlag = false;
    } cases[] = {
        {"straight up", {}, kJump, 0, 6, 0, 0},
        {"to the right", {}, kJump, INPUT_RIGHT, 6, 2.7f, 0},
        {"to the left", {}, kJump, INPUT_LEFT, 6, -2.7f, 0},
        {"up in depth", {}, kJump, INPUT_UP, 6, 0, -0.75f},
        {"down and right", {}, kJump, INPUT_DOWN | INPUT_RIGHT, 6, 2.7f * 0.785f, 0.75f * 0.785f},
        {"out of a dash", {kDash}, kJump, 0, 7, 4.8f, 0},
        {"out of a dash's B blow", {kDash, INPUT_B}, kChord, 0, 7, 4.8f, 0},
        {"out of a dash's A blow", {kDash, INPUT_A}, kChord, 0, 7, 4.8f, 0},
        {"out of a plain B blow", {INPUT_B}, kChord, INPUT_LEFT, 6, -2.7f, 0},
        {"marked as out of a dash", {}, kJump, 0, 7, 4.8f, 0, true},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        fighters::FaceToFace();
        PlayerRecord* own = GetPlayerManager()->GetRecord(0);
        own->profile.ratings[4] = 2;
        for (std::int16_t word : c.leadIn) fighters::Step({word});
        if (c.dashFlag) GetPlayerManager()->GetBehaviour(0)->jumpFromDash = 1;
        fighters::Step({c.jump | c.held});
        ASSERT_EQ(own->state.action, 5);
        for (int f = 0; f < 20 && own->state.action == 5; ++f) fighters::Step({c.held});
        ASSERT_EQ(own->state.action, c.action);
        for (int f = 0; f < 10; ++f) {
            SCOPED_TRACE(f);
            const float x = own->state.x, z = own->state.z;
            fighters::Step({c.held});
            ASSERT_EQ(own->state.action, c.action);
            EXPECT_NEAR(own->state.x - x, c.vx, 1e-4f);
            EXPECT_NEAR(own->state.z - z, c.vz, 1e-4f);
        }
    });
}

// A jump rises higher for C held, or A and B held together, over its first
// frames in the air; A or B alone is no hold.
TEST(KakutouMoves, AJumpIsHeldByCOrByAAndBTogether) {
    const struct {
        const char* name;
        std::int16_t hold;
        bool kept;
    } cases[] = {
        {"C", INPUT_C, true},
        {"A and B", INPUT_A | INPUT_B, true},
        {"A alone", INPUT_A, false},
        {"B alone", INPUT_B, false},
        {"nothing", 0, false},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        fighters::LoadArena();
        float tops[2] = {0, 0};  // without a hold, with one
        bool seen[2] = {false, false};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            fighters::FaceToFace(200);
            PlayerRecord* own = GetPlayerManager()->GetRecord(0);
            const float ground = own->state.y;
            fighters::Step({INPUT_C | c.hold});
            ASSERT_EQ(own->state.action, 5);
            float top = ground;
            for (int f = 0; f < 80 && own->state.action != 8; ++f) {
                fighters::Step({f < 20 ? c.hold : 0});
                ASSERT_TRUE(own->state.action >= 5 && own->state.action <= 8) << "no attack takes the jump's place";
                top = std::min(top, own->state.y);
            }
            ASSERT_EQ(own->state.action, 8);
            const int k = c.kept ? 1 : 0;
            if (seen[k]) {
                EXPECT_NEAR(top, tops[k], 1e-3f);
            }
            tops[k] = top;
            seen[k] = true;
        }
        EXPECT_LT(tops[1], tops[0] - 10);
    });
}

// The wider steering some characters take in the air: a direction held
// adds 0.22 a frame, a kept (running) flight's once its rise has slowed
// past 2.8, up to 2.7 (2.1195 while drifting in depth, whether the drift
// across was past 2.7 or not), any other's past 3.7, up to 1.35; a
// flight's second frame holds it to the wide limit.
TEST(KakutouMoves, WideSteeringInTheAirAsATable) {
    const struct {
        const char* name;
        std::int16_t held;
        float vx, vy, vz;
        int keep, riseFrames;
        float steered;
    } cases[] = {
        {"kept, still rising at 2.8", INPUT_RIGHT, 0, -2.8f, 0, 1, 3, 0},
        {"kept, slowed to 2.75", INPUT_RIGHT, 0, -2.75f, 0, 1, 3, 0.22f},
        {"kept, to the left", INPUT_LEFT, 0, 0, 0, 1, 3, -0.22f},
        {"kept, up to 2.7", INPUT_RIGHT, 2.6f, 0, 0, 1, 3, 2.7f},
        {"kept, up to 2.1195 drifting in depth", INPUT_RIGHT, 2.6f, 0, 0.5f, 1, 3, 2.1195f},
        {"kept, to 2.68", INPUT_RIGHT, 2.46f, 0, 0, 1, 3, 2.68f},
        {"kept, to 2.72, held at 2.7", INPUT_RIGHT, 2.5f, 0, 0, 1, 3, 2.7f},
        {"kept, to 2.68 drifting in depth", INPUT_RIGHT, 2.46f, 0, -0.5f, 1, 3, 2.1195f},
        {"kept, to 2.72 drifting in depth", INPUT_RIGHT, 2.5f, 0, -0.5f, 1, 3, 2.1195f},
        {"kept, to -2.3 drifting in depth", INPUT_LEFT, -2.08f, 0, 0.5f, 1, 3, -2.1195f},
        {"kept, to 2.1 drifting in depth", INPUT_RIGHT, 1.88f, 0, 0.5f, 1, 3, 2.1f},
        {"kept, down to -2.7", INPUT_LEFT, -2.6f, 0, 0, 1, 3, -2.7f},
        {"other, still rising at 3.7", INPUT_RIGHT, 0, -3.7f, 0, 0, 3, 0},
        {"other, slowed to 3.65", INPUT_RIGHT, 0, -3.65f, 0, 0, 3, 0.22f},
        {"other, up to 1.35", INPUT_RIGHT, 1.3f, 0, 0, 0, 3, 1.35f},
        {"other, down to -1.35", INPUT_LEFT, -1.3f, 0, 0, 0, 3, -1.35f},
        {"the second frame of a fast flight", 0, 3.0f, -4.2f, 0, 0, 1, 2.7f},
        {"and drifting in depth", 0, -3.0f, -4.2f, 0.75f, 0, 1, -2.1195f},
        {"the second frame at 2.4", 0, 2.4f, -4.2f, 0, 0, 1, 2.4f},
        {"and drifting in depth", 0, 2.4f, -4.2f, -0.75f, 0, 1, 2.1195f},
        {"the second frame at 2.1 drifting in depth", 0, -2.1f, -4.2f, 0.75f, 0, 1, -2.1f},
        {"a later frame keeps it", 0, 3.0f, -4.2f, 0, 0, 2, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KakutouChara fighter;
        fighter.riseFrames = static_cast<std::int16_t>(c.riseFrames);
        std::int16_t history[kInputHistory] = {c.held};
        EXPECT_FLOAT_EQ(fighter.WideAirControl(history, c.vx, c.vy, c.vz, c.keep), c.steered);
    }
}

// A dash drifts 1 a frame in depth while up or down is held.
TEST(KakutouMoves, ADashDriftsOneAFrameInDepth) {
    const struct {
        const char* name;
        std::int16_t held;
        float vz;
    } cases[] = {{"up", INPUT_UP, -1}, {"down", INPUT_DOWN, 1}, {"neither", 0, 0}};
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        fighters::FaceToFace();
        PlayerRecord* own = GetPlayerManager()->GetRecord(0);
        fighters::Step({INPUT_RIGHT | INPUT_D});
        for (int f = 0; f < 5; ++f) {
            SCOPED_TRACE(f);
            const float z = own->state.z;
            fighters::Step({INPUT_RIGHT | c.held});
            ASSERT_EQ(own->state.action, 3);
            EXPECT_FLOAT_EQ(own->state.z - z, c.vz);
        }
    });
}

// A skid slides 1 a frame the way the player faces (the other way when it
// turns a dash round) for its 10 frames, and 0.25 in depth with up or down.
TEST(KakutouMoves, ASkidSlidesOneAFrame) {
    const struct {
        const char* name;
        std::uint8_t facingRight;
        bool turned;
        std::int16_t held;
        float vx, vz;
    } cases[] = {
        {"facing right", 1, false, 0, 1, 0},
        {"facing left", 0, false, 0, -1, 0},
        {"turned round", 1, true, 0, -1, 0},
        {"up held", 1, false, INPUT_UP, 1, -0.25f},
        {"down held", 0, false, INPUT_DOWN, -1, 0.25f},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerRecord* own = GetPlayerManager()->GetRecord(0);
        own->state.facingRight = c.facingRight;
        behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), 4, 0);
        if (c.turned) behaviours[0]->scratch[0] = 1;
        int frames = 0;
        while (own->state.action == 4 && frames < 20) {
            const float x = own->state.x, z = own->state.z;
            fighters::Step({c.held});
            ++frames;
            if (own->state.action != 4) break;
            EXPECT_NEAR(own->state.x - x, c.vx, 1e-4f);
            EXPECT_NEAR(own->state.z - z, c.vz, 1e-4f);
        }
        EXPECT_EQ(frames, 10);
    });
}

// Walking off the arena's edge the player hops: half the fall's 2 up in its
// first frame, then it falls, keeping the walk's speed across.
TEST(KakutouMoves, WalkingOffALedgeHopsThenFalls) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        fighters::FaceToFace();
        PlayerRecord* own = GetPlayerManager()->GetRecord(0);
        own->state.x = 716;
        int frames = 0;
        while (own->state.action != 9 && frames++ < 40) fighters::Step({INPUT_RIGHT});
        ASSERT_EQ(own->state.action, 9);
        const float x = own->state.x, y = own->state.y;
        fighters::Step({INPUT_RIGHT});
        EXPECT_NEAR(own->state.y - y, -1.0f, 1e-4f);
        EXPECT_NEAR(own->state.x - x, 1.5f, 1e-4f);
    });
}

// A fall into a wall bounces off it with a red flash, which holds the
// attacks for 21 frames: a B pressed every other frame starts the air blow
// in the 22nd frame after the bounce.
TEST(KakutouMoves, AWallsFlashHoldsTheAttacks) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        fighters::FaceToFace();
        PlayerRecord* own = GetPlayerManager()->GetRecord(0);
        own->state.y = -60;
        own->state.airborne = 1;
        own->state.wallCrashArmed = 1;
        fighttest::AddWall(own->state.x + 20);
        GetPlayerManager()->GetBehaviour(0)->SetScratchFloat(10, 4.0f);
        GetPlayerManager()->GetBehaviour(0)->RunAction(own, GetPlayerManager()->players.get(), 9, 0);
        int frames = 0;
        while (own->state.flashColour == 0 && frames++ < 20) fighters::Step();
        ASSERT_EQ(own->state.flashColour, 0xFF0000u) << "bounced";
        ASSERT_EQ(own->state.action, 9);
        for (frames = 0; own->state.action == 9 && frames < 60;) {
            ++frames;
            fighters::Step({frames % 2 ? INPUT_B : 0});
        }
        EXPECT_EQ(own->state.action, 21);
        EXPECT_EQ(frames, 22);
        --GetStageSet()->Current()->objectCount;
    });
}

// The pictures of a player's moves, and the busy ones while it holds a heavy
// object above its head: standing 0 (23), walking 1 (24), dashing 2 (25),
// in the air 4 (26).
TEST(KakutouMoves, MovesShowTheirPicturesAndTheBusyOnes) {
    const struct {
        const char* name;
        std::vector<int> presses;
        int action;
        std::int16_t plain, busy;
        std::uint8_t facingRight;
    } cases[] = {
        {"standing", {}, 0, 0, 23, 1},
        {"walking", {INPUT_RIGHT}, 1, 1, 24, 1},
        {"dashing", {INPUT_RIGHT | INPUT_D}, 3, 2, 25, 1},
        {"in the air", {INPUT_C, 0, 0, 0, 0, 0, 0, 0}, 6, 4, 26, 1},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        for (const bool busy : {false, true}) {
            SCOPED_TRACE(busy ? "busy" : "empty-handed");
            fighters::FaceToFace();
            PlayerRecord* own = GetPlayerManager()->GetRecord(0);
            if (busy) {
                own->SetCarried(charatest::Stick());
                own->carried->heavy = 1;
            }
            if (c.action == 0) GetPlayerManager()->GetBehaviour(0)->RunAction(own, GetPlayerManager()->players.get(), 0, 0);
            for (const int press : c.presses) fighters::Step({press});
            EXPECT_EQ(own->state.action, c.action);
            EXPECT_EQ(own->state.animId, busy ? c.busy : c.plain);
            EXPECT_EQ(own->state.facingRight, c.facingRight);
        }
    });
}

// A dash asked for from a stand (a computer player's) first turns the way
// held and runs that way; from a walk it keeps the walk's facing, and the
// other way held turns it into a skid at once.
TEST(KakutouMoves, ADashFromAStandTurnsTheWayHeld) {
    const struct {
        const char* name;
        int before, action;
        float vx;
        std::uint8_t facingRight;
    } cases[] = {
        {"from a stand", 0, 3, -4.8f, 0},
        {"from a walk", 1, 4, 1, 1},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerRecord* own = GetPlayerManager()->GetRecord(0);
        own->profile.ratings[4] = 2;
        own->state.action = c.before;
        const float x = own->state.x;
        own->PushInput(INPUT_LEFT, 3);
        behaviours[0]->RunAction(own, GetPlayerManager()->players.get(), behaviours[0]->ChooseAction(own), 0);
        EXPECT_EQ(own->state.action, c.action);
        EXPECT_EQ(own->state.facingRight, c.facingRight);
        EXPECT_NEAR(own->state.x - x, c.vx, 1e-4f);
    });
}

// Breaking free, a player can be neither struck nor strike until its
// twentieth frame: an attack pressed every frame starts with the choice
// that follows that frame.
TEST(KakutouMoves, BreakingFreeHoldsTheAttacksForTwentyFrames) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        fighters::FaceToFace();
        PlayerRecord* own = GetPlayerManager()->GetRecord(0);
        own->state.airborne = 1;
        own->state.y = -200;
        GetPlayerManager()->GetBehaviour(0)->RunAction(own, GetPlayerManager()->players.get(), 11, 0);
        ASSERT_EQ(own->state.action, 11);
        int frames = 0;
        while (own->state.action == 11 && frames < 40) {
            EXPECT_EQ(own->state.hitStatus, frames < 20 ? 4 : 0) << frames;
            ++frames;
            fighters::Step({frames % 2 ? INPUT_B : 0});
        }
        EXPECT_EQ(own->state.action, 21);
        EXPECT_EQ(frames, 21);

        // It flashes white for 30 frames from its start.
        fighters::FaceToFace();
        own->state.airborne = 1;
        own->state.y = -200;
        GetPlayerManager()->GetBehaviour(0)->RunAction(own, GetPlayerManager()->players.get(), 11, 0);
        EXPECT_EQ(own->state.flashColour, 0xFFFFFFu);
        int flashing = 1;  // its first frame
        while (own->state.colourOp == 7 && flashing < 60) {
            ++flashing;
            fighters::Step();
        }
        EXPECT_EQ(flashing, 30);
    });
}

// A walk goes 1.5 a frame across or in depth, 0.75 of it each way on a
// diagonal, and turns the player the way it goes across.
TEST(KakutouMoves, AWalkGoesItsSpeedAndTurns) {
    const struct {
        const char* name;
        std::int16_t held;
        float vx, vz;
        std::uint8_t facingRight;
    } cases[] = {
        {"right", INPUT_RIGHT, 1.5f, 0, 1},
        {"left", INPUT_LEFT, -1.5f, 0, 0},
        {"up", INPUT_UP, 0, -1.5f, 1},
        {"down", INPUT_DOWN, 0, 1.5f, 1},
        {"up and left", INPUT_UP | INPUT_LEFT, -1.125f, -1.125f, 0},
        {"left and right cancel", INPUT_LEFT | INPUT_RIGHT, 0, 0, 1},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara*[4]) {
        fighters::FaceToFace();
        const MotionState& own = GetPlayerManager()->GetRecord(0)->state;
        const float x = own.x, z = own.z;
        for (int f = 0; f < 10; ++f) fighters::Step({c.held});
        EXPECT_EQ(own.action, 1);
        EXPECT_NEAR(own.x - x, 10 * c.vx, 1e-3f);
        EXPECT_NEAR(own.z - z, 10 * c.vz, 1e-3f);
        EXPECT_EQ(own.facingRight, c.facingRight);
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
    // The blow reaches 5 to 40 ahead of the player at 300, whichever way it
    // faces, and knocks that way.
    struct Facing {
        const char* name;
        float opponentX;
        bool right;
        float x0, x1;
    };
    const Facing facings[] = {{"facing right", 200, true, 305, 340}, {"facing left", -200, false, 260, 295}};
    titletest::DataFolder();
    hmtest::RunInChild([&facings] {
        fighters::LoadArena();
        for (const Facing& c : facings) {
            SCOPED_TRACE(c.name);
            AttackAgainst(c.opponentX, 0, INPUT_B);
            PlayerManager* manager = GetPlayerManager();
            PlayerRecord* own = manager->GetRecord(0);
            own->state.facingRight = c.right ? 1 : 0;
            CharaBehaviour* behaviour = manager->GetBehaviour(0);
            for (int f = 1; f <= 5; ++f) {
                GetAttackList()->DeleteAll();
                own->PushInput(0, -1);
                behaviour->RunAction(own, manager->players.get(), behaviour->ChooseAction(own), 0);
            }
            const AttackBox* box = GetAttackList()->first;
            ASSERT_NE(box, nullptr);  // frame 5
            EXPECT_EQ(box->x0, c.x0);
            EXPECT_EQ(box->x1, c.x1);
            EXPECT_EQ(box->y0, -48.0f);
            EXPECT_EQ(box->y1, -32.0f);
            EXPECT_EQ(box->z0, 182.0f);
            EXPECT_EQ(box->z1, 217.0f);
            EXPECT_EQ(box->owner, 0);
            EXPECT_EQ(box->sparkKind, 0);
            EXPECT_EQ(box->facingRight, c.right ? 1 : 0);
            GetAttackList()->DeleteAll();
        }
    });
}

}  // namespace
