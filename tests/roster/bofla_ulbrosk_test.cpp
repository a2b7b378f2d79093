// Bofla and ulbrosk: the shared landing command, the computer players'
// answers with their draws, and the moves frame by frame on the arena.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "match/field_object.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/d3d/draw_record.h"
#include "roster/bofla_ulbrosk.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/support/harness.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/move_timeline.h"
#include "tools/lib/assets.h"

namespace {

using namespace rostertest;


// --- The landing command --------------------------------------------------------

TEST(BoflaUlbroskCommand, ALandingPressStartsTheSpecialOnlyEmptyHandedUnpairedAndCool) {
    KakutouCharaBofla bofla;
    KakutouCharaUlbrosk ulbrosk;
    ExpectLandingCommand({&bofla, &ulbrosk}, INPUT_A);
}

// --- Computer players ------------------------------------------------------------

struct LandingHookCase {
    // Goes to SCOPED_TRACE, so a failing row names itself in the output; the loop runs each row
    // twice, once per character.
    const char* name;
    bool facingRight;
    // d counts along the facing, not along x: with the fighter at 300, d 50 puts the target at 350
    // when facing right and at 250 when facing left. Negative d is behind the fighter.
    float d, dz;             // the target's forward offset and depth offset
    std::int16_t hitStatus;  // the target's
    bool oddDraw;
    // The input word each character should answer with; 0 means it presses nothing.
    std::uint16_t bofla, ulbrosk;
    // Draws taken from the random generator, the same count for both characters. It tells a
    // refusal made before the draw (0) from one made in spite of it (1), which the word alone
    // cannot show.
    int draws;
};

// Together the rows pin the limits. Bofla answers from 0 to 99 ahead, ulbrosk from 73 behind to 99
// ahead, and the lane runs from 18 nearer to 17 deeper. The lane and the target's hit status are
// settled before the draw, hence 0 draws there, while a target out of the distance window still
// costs one.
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

// Runs each row for both characters on a new Duel, so nothing set for one case reaches the next.
// Two answers are checked besides the word: how many draws were used, and that the request was
// left alone.
TEST(BoflaUlbroskCPU, WhileLandingBoflaPressesAAndUlbroskBAtAnOpenTargetInTheLane) {
    for (const LandingHookCase& c : kLandingHookCases) {
        SCOPED_TRACE(c.name);
        for (int who = 0; who < 2; ++who) {
            Duel duel;
            duel.own().x = 300;
            duel.own().facingRight = c.facingRight ? 1 : 0;
            // Mirrors the offset for a fighter facing left, so one table serves both directions:
            // the row with d 50 facing left places the target at 250, which is still ahead.
            duel.aim().x = c.facingRight ? 300 + c.d : 300 - c.d;
            // 200 is the depth the offsets are counted from, so dz 17 gives 217 and dz -18 gives
            // 182, the two outermost depths still in the lane.
            duel.aim().z = 200 + c.dz;
            duel.aim().hitStatus = c.hitStatus;
            std::unique_ptr<BattleCPU> cpu;
            if (who == 0)
                cpu = std::make_unique<BattleCPUBofla>();
            else
                cpu = std::make_unique<BattleCPUUlbrosk>();
            cpu->target = 1;
            // Starts at -1 so that the check below can tell that the hook answered through its
            // return value and wrote nothing here.
            std::int32_t request = -1;
            const unsigned seed = SeedWithFirstDraw(c.oddDraw);
            // The seed has to be set right before the hook. A draw in between would use up the one
            // whose parity the row chose and would also spoil the count of draws.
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
    // A player index: 0 is bofla itself in this duel, 2 some other player, so that a launch made
    // by someone else can be told from its own.
    std::int16_t lastAttacker;
    // struck is written to bofla's own struck[1], the entry for the target at index 1; holding
    // gives bofla an object to carry.
    bool struck, holding;
    // -1 stands for no partner; any other value here is the index of the player being carried.
    std::int16_t partner;
    std::uint16_t word;
};

// Only the first row meets the conditions. Each later row changes a single field of it, so a
// failure points to the one condition that was not honoured.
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
        // Set for all rows, the successful one included: a hit status other than 0 does not hold
        // this answer back, whereas the landing answer above is refused for a target with hit
        // status 3.
        duel.aim().hitStatus = 1;
        duel.own().struck[1] = c.struck ? 1 : 0;
        duel.own().partner = c.partner;
        if (c.holding) duel.players[0].SetCarried(GetFieldObjectList()->CreateItem(0));
        BattleCPUBofla cpu;
        cpu.target = 1;
        std::int32_t request = -1;
        // The value matters only in that DrawsSince gets the same one. No draw may happen, because
        // this answer follows from the state alone.
        hm::srand(7);
        EXPECT_EQ(cpu.AttackHook4(&request, &duel.players[0], duel.players.get()), c.word);
        EXPECT_EQ(DrawsSince(7), 0);
        EXPECT_EQ(request, -1);
    }
}

}  // namespace

namespace {

// --- The moves on the arena --------------------------------------------------------

TEST(BoflaMoves, TheUppercutFromALandingAHopsForwardAndStrikesFromFrameOneToTwelve) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 0});
        // Both facings go through the same checks: dir mirrors the horizontal motion, while
        // heights, boxes and damage are expected to be the same.
        for (bool right : {true, false}) {
            SCOPED_TRACE(right ? "facing right" : "facing left");
            Fresh(fight);
            JumpAndLand(fight, 300, right);
            // Taken after the landing, so the path below is measured from where the special really
            // begins and not from the 300 the jump was set up with.
            const float x0 = fight.Last().player[0].x;
            const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_A, 58);
            // At least 15 frames, of which the loop checks all but the last. That covers the boxes
            // of frames 1 to 12 and at least one frame after them without a box.
            ASSERT_GT(frames.size(), 14u);
            const float dir = right ? 1.0f : -1.0f;
            const float points = kPoints[fight.Record(0).profile.ratings[1]];
            // A model of the flight, advanced once a frame beside the game's own. Up is negative:
            // frame 5 is at -12, frame 6 at -13.78, and the top, about -20.1, comes on frame 14,
            // after which vy turns positive and the fall begins.
            float x = x0, y = 0, vy = -2.0f;
            std::int16_t id = 0;
            // The last frame recorded already belongs to the landing, so it is left out here and
            // checked after the loop.
            for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
                SCOPED_TRACE(f);
                const hmtest::TimelinePlayer& p = frames[f].player[0];
                EXPECT_EQ(p.action, 58);
                EXPECT_EQ(p.actionFrames, static_cast<int>(f));
                // Rising 2 a frame for six frames, then 0.22 a frame less.
                if (f > 5) vy += 0.22f;
                x += 2.0f * dir;
                y += vy;
                EXPECT_NEAR(p.x, x, 1e-3);
                EXPECT_NEAR(p.y, y, 1e-3);
                EXPECT_EQ(p.animId, 41);
                EXPECT_EQ(p.airborne, 1);
                // The one sound comes on frame 1, together with the first box; frame 0 is silent
                // and strikes nothing.
                EXPECT_EQ(frames[f].sounds, f == 1 ? std::vector<int>{25} : std::vector<int>{});
                const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
                ASSERT_EQ(boxes.size(), f >= 1 && f <= 12 ? 1u : 0u);
                if (boxes.empty()) continue;
                const TimelineBox& b = boxes[0];
                // The same six numbers are expected for either facing; the direction shows only in
                // the box's own facingRight, checked below.
                ExpectGeometry(b, {-3, 38, -80, -20, -18, 17});
                // 0 means no box seen yet. The first box supplies the id and the later ones must
                // repeat it.
                if (id == 0) id = b.attackId;
                EXPECT_NE(b.attackId, 0);
                EXPECT_EQ(b.attackId, id);  // one id for the whole move
                EXPECT_FLOAT_EQ(b.damage, points * 2.8f);
                // The bonus falls as the rating rises, against the damage's point value looked up
                // by the same rating: a rating of 3 would give a bonus of 4.
                EXPECT_FLOAT_EQ(b.vulnerableBonus, 7.0f - static_cast<float>(fight.Record(0).profile.ratings[1]));
                EXPECT_EQ(b.kind, 0);
                EXPECT_EQ(b.reaction, 4);
                EXPECT_EQ(b.knockDown, 1);
                EXPECT_EQ(b.knockX, 1.0f);
                EXPECT_EQ(b.knockY, -9.0f);
                EXPECT_EQ(b.sparkKind, 1);
                EXPECT_EQ(b.facingRight, right ? 1 : 0);
            }
            // Down on the floor it lands, with no extra frames: standing 8 frames later.
            EXPECT_EQ(frames.back().player[0].action, 8);
            EXPECT_FLOAT_EQ(frames.back().player[0].y, 0.0f);
            // The last recorded frame is the first of action 8. Seven more make eight frames of
            // landing, and the step after them shows action 0.
            fight.Run(0, 7);
            EXPECT_EQ(fight.Last().player[0].action, 8);
            fight.Step(0);
            EXPECT_EQ(fight.Last().player[0].action, 0);
        }
    });
}

// Bofla at x 300 lands and uppercuts player 1 standing 30 ahead until the
// blow has launched it; the others stand far away.
void LaunchWithUppercut(MoveTimeline& fight) {
    JumpAndLand(fight, 300, true);
    // Placed only after the landing and relative to where it ended, so that the 30 between the two
    // holds when the uppercut starts.
    fight.Place(1, fight.State(0).x + 30, 200, false);
    fight.Step(INPUT_A);
    // The limit on steps turns a missed uppercut into a failed assertion instead of an endless
    // loop.
    for (int f = 0; f < 12 && fight.State(1).action != 31; ++f) fight.Step(0);
    // These three are what the cancel tests build on: the target is launched, the uppercut is
    // still running, and the hit is recorded under the target's index. ASSERT returns from the
    // function it stands in, so this helper has to stay void.
    ASSERT_EQ(fight.State(1).action, 31);
    ASSERT_EQ(fight.State(0).action, 58);
    ASSERT_EQ(fight.State(0).struck[1], 1);
}

struct CancelCase {
    const char* name;
    // Changes the launched state just before the word is pressed. The lambdas in the table capture
    // nothing, which is what lets them convert to this plain function pointer.
    void (*before)(MoveTimeline&);
    std::uint16_t word;
    // The action expected right after the word: 55 is the dive kick, 58 the uppercut going on.
    int action;
};

constexpr std::uint16_t kDownB = INPUT_DOWN | INPUT_B;

// Down and B must both be in the word, and an added left does no harm. From the row of the target
// already down onwards the word is right but one condition is undone, so the uppercut must go on.
const CancelCase kCancelCases[] = {
    {"down and B on the launched target", [](MoveTimeline&) {}, kDownB, 55},
    {"down with left and B", [](MoveTimeline&) {}, INPUT_DOWN | INPUT_LEFT | INPUT_B, 55},
    {"B without down", [](MoveTimeline&) {}, INPUT_B, 58},
    {"down without B", [](MoveTimeline&) {}, INPUT_DOWN, 58},
    {"the target already down", [](MoveTimeline& f) { f.State(1).action = 33; }, kDownB, 58},
    {"the target last struck by another side", [](MoveTimeline& f) { f.State(1).lastAttacker = 2; }, kDownB, 58},
    {"no hit of the current action", [](MoveTimeline& f) { f.State(0).struck[1] = 0; }, kDownB, 58},
    {"in cooldown", [](MoveTimeline& f) { f.State(0).attackCooldown = 5; }, kDownB, 58},
    {"holding an object", [](MoveTimeline& f) { f.Record(0).SetCarried(GetFieldObjectList()->CreateItem(0)); },
     kDownB, 58},
};

TEST(BoflaMoves, DownAndBCancelIntoTheDiveKickOnlyOnATargetTheMoveLaunched) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 0});
        for (const CancelCase& c : kCancelCases) {
            SCOPED_TRACE(c.name);
            Fresh(fight);
            LaunchWithUppercut(fight);
            // Has to follow the launch, because the launch writes and asserts some of the fields
            // the rows alter, such as struck[1] and the target's action.
            c.before(fight);
            fight.Step(c.word);
            EXPECT_EQ(fight.Last().player[0].action, c.action);
            if (c.action == 55) {
                // The move keeps the index of its target here. The wall test further down starts
                // the kick without a cancel and must write this entry itself.
                EXPECT_EQ(fight.Last().player[0].scratch[0], 1);  // the target
            }
        }
    });
}

// The vanishing frames (0 to 7) and the reappearing ones (8 to 12).
struct VanishRow {
    // The scale and vertical offset drawn on one frame, with the alpha that goes into the top byte
    // of the tint.
    float scaleX, scaleY, offsetY;
    std::uint32_t alpha;
};
// While vanishing on frame f, scaleX is 1 - 0.125(f+1), scaleY is 1 + 0.045(f+1)² and alpha is 255
// - 25f: frame 3 gives 0.5, 1.72 and 180. From frame 8, scaleX grows by 0.2 a frame from 0 and
// alpha by 40 from 55, so frame 12 has 0.8 and 215.
const VanishRow kVanish[13] = {
    {0.875f, 1.045f, 25, 255}, {0.75f, 1.18f, 25, 230}, {0.625f, 1.405f, 25, 205}, {0.5f, 1.72f, 25, 180},
    {0.375f, 2.125f, 25, 155}, {0.25f, 2.62f, 25, 130}, {0.125f, 3.205f, 25, 105}, {0.0f, 3.88f, 25, 80},
    {0.0f, 1.0f, 0, 55},       {0.2f, 1.0f, 0, 95},     {0.4f, 1.0f, 0, 135},     {0.6f, 1.0f, 0, 175},
    {0.8f, 1.0f, 0, 215},
};

TEST(BoflaMoves, TheDiveKickVanishesReappearsBehindTheTargetAndDivesOntoIt) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 0});
        LaunchWithUppercut(fight);
        // Read before the cancel, since the uppercut's picture is meant to stand still at this
        // very tick through the vanishing frames.
        const std::int16_t tick = fight.State(0).animTick;
        const float points = kPoints[fight.Record(0).profile.ratings[1]];
        std::vector<hmtest::TimelinePlayer> target;  // the target as each frame found it
        std::vector<TimelineFrame> frames;
        for (int f = 0; f < 60; ++f) {
            // Stored before the step, so target[f] is the target as frame f - 1 left it. The
            // reappearance on frame 8 is measured from that position, not from where the target
            // has moved by the end of the frame.
            target.push_back(fight.Last().player[1]);
            frames.push_back(fight.Step(f == 0 ? kDownB : 0));
            // Ends with the first frame outside the kick, which stays in the list as its last
            // entry; the 60 only bounds a kick that never lands.
            if (frames.back().player[0].action != 55) break;
        }
        ASSERT_GT(frames.size(), 14u);
        // The swing as it begins (then the spark of the uppercut's hit).
        ASSERT_FALSE(frames[0].sounds.empty());
        EXPECT_EQ(frames[0].sounds[0], 5);
        std::int16_t id = 0;
        for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
            SCOPED_TRACE(f);
            const hmtest::TimelinePlayer& p = frames[f].player[0];
            EXPECT_EQ(p.action, 55);
            // Bofla cannot be taken for an open target while vanishing; the status returns to 0 on
            // the frame she reappears.
            EXPECT_EQ(p.hitStatus, f < 8 ? 1 : 0);
            EXPECT_EQ(p.animId, f < 8 ? 41 : 13);  // the uppercut's picture goes on while vanishing
            if (f < 8) {
                EXPECT_EQ(p.animTick, tick);  // held
            }
            if (f < 13) {
                const VanishRow& row = kVanish[f];
                ASSERT_TRUE(p.hasTransform);
                EXPECT_NEAR(p.transform.scaleX, row.scaleX, 1e-5);
                EXPECT_NEAR(p.transform.scaleY, row.scaleY, 1e-5);
                EXPECT_EQ(p.transform.offsetY, row.offsetY);
                // The shift binds before the or, so this is the alpha in the top byte over full
                // white: 80 on frame 7 gives 0x50FFFFFF.
                EXPECT_EQ(p.tint, row.alpha << 24 | 0xFFFFFFu);
            } else {
                // After the thirteen rows the transform is gone and the tint is opaque white
                // again, though the dive itself began on frame 10 while she was still fading in.
                EXPECT_FALSE(p.hasTransform);
                EXPECT_EQ(p.tint, 0xFFFFFFFFu);
            }
            if (f == 8) {
                // 52.5 beyond the target, 28 above it (and the frame's rise of 1), turned back to it.
                EXPECT_FLOAT_EQ(p.x, target[8].x + 52.5f);
                EXPECT_FLOAT_EQ(p.y, target[8].y - 29.0f);
                EXPECT_FLOAT_EQ(p.z, target[8].z + 0.5f);
                EXPECT_EQ(p.facingRight, 0);
            }
            // Each dive frame drops 8 and moves 1.8 back towards the target; the sign is negative
            // as she now faces left. The frame that reaches the floor is the last one recorded and
            // outside this loop, so the step of 8 holds throughout.
            if (f >= 10) {
                EXPECT_NEAR(p.y - frames[f - 1].player[0].y, 8.0f, 1e-4);
                EXPECT_NEAR(p.x - frames[f - 1].player[0].x, -1.8f, 1e-4);
            }
            const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
            ASSERT_EQ(boxes.size(), f >= 10 ? 1u : 0u);
            if (f < 10) continue;
            const TimelineBox& b = boxes[0];
            ExpectGeometry(b, {5, 38, -20, 0, -18, 17});
            if (id == 0) id = b.attackId;
            EXPECT_NE(b.attackId, 0);
            EXPECT_EQ(b.attackId, id);
            EXPECT_FLOAT_EQ(b.damage, points * 1.1f);
            EXPECT_EQ(b.kind, 3);
            EXPECT_EQ(b.reaction, 1);
            EXPECT_EQ(b.knockDown, 1);
            EXPECT_EQ(b.knockX, 2.0f);
            // Positive is down, so this blow drives the target to the floor, unlike the uppercut's
            // -9. The rise expected below, -4.75, is half of this speed turned upwards.
            EXPECT_EQ(b.knockY, 9.5f);
            EXPECT_EQ(b.launchRise, -4.75f);
            EXPECT_EQ(b.sparkKind, 1);
        }
        // It lands with eight extra frames: standing only 16 frames later.
        EXPECT_EQ(frames.back().player[0].action, 8);
        // Frame one of the landing is already recorded; fifteen more make sixteen, the usual eight
        // and the eight extra, and the next step stands.
        fight.Run(0, 15);
        EXPECT_EQ(fight.Last().player[0].action, 8);
        fight.Step(0);
        EXPECT_EQ(fight.Last().player[0].action, 0);
    });
}

struct TeleportCase {
    const char* name;
    bool facingRight;
    // Signed, as is landsAt: negative lies to the left of the target, for a fighter facing left.
    float wall;     // from the target
    float landsAt;  // from the target, on the frame of the reappearance
};

// One step is 17.5, and the numbers have her stopped 10 short of the wall. With the wall at 30 the
// first step reaches 17.5 and the second may go 2.5 further to 20; half of that is kept, giving
// 18.75. With the wall at 60, two steps reach 35, the third is allowed 15 and 7.5 is kept. A
// shortened step is the last.
const TeleportCase kTeleportCases[] = {
    {"no wall near: three steps beyond", true, 200, 52.5f},
    {"the wall stops the second step, half of what it allowed kept", true, 30, 17.5f + 1.25f},
    {"the wall stops the first step", true, 20, 5.0f},
    {"the wall stops the third step", true, 60, 35.0f + 7.5f},
    {"facing left, to the left", false, -30, -18.75f},
};

TEST(BoflaMoves, TheDiveKickReappearsBehindTheTargetAsFarAsTheWallLets) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 0});
        for (const TeleportCase& c : kTeleportCases) {
            SCOPED_TRACE(c.name);
            Fresh(fight);
            WalledArena(500 + c.wall);
            fight.Place(0, 470, 200, c.facingRight);
            fight.Place(1, 500, 220, false);
            fight.State(1).y = -60;  // standing in the air: it stays where it is
            // The other players stand on the side away from the reappearance, so they are not in
            // the way there.
            for (int i = 2; i < kPlayerCount; ++i) fight.Place(i, c.facingRight ? 100 : 900, 200, true);
            KakutouChara* bofla = fight.Behaviour(0);
            bofla->scratch[0] = 1;  // the target, as the cancel leaves it
            // Starts the kick without the uppercut, which makes this call its frame 0; the eight
            // steps that follow therefore end on frame 8, the frame of the reappearance.
            bofla->SpecialMove55(&fight.Record(0), 55);
            fight.Run(0, 8);
            const hmtest::TimelinePlayer& p = fight.Last().player[0];
            EXPECT_EQ(p.actionFrames, 8);
            EXPECT_NEAR(p.x, 500 + c.landsAt, 1e-3);
            EXPECT_FLOAT_EQ(p.y, -60 - 29.0f);
            EXPECT_FLOAT_EQ(p.z, 220.5f);
            EXPECT_EQ(p.facingRight, c.facingRight ? 0 : 1);
        }
    });
}

// What becomes of the dive kick's target while bofla vanishes (on the
// kick's frame 4, well before she reappears on frame 8).
enum class TargetFate {
    FliesOn,          // still launched: followed
    FallsOutAndBack,  // below 210: put high above the arena and launched again
    FallsOutForGood,  // the same with 50 hit points or fewer: out of play
    Fades,            // knocked out: fading where it is, still in play
};

struct LostTargetCase {
    const char* name;
    // The seats vary so that the target comes before bofla in some rows and after her in others;
    // the result must not depend on which of them is handled first.
    int bofla, target;  // seats
    TargetFate fate;
};

const LostTargetCase kLostTargetCases[] = {
    {"a target still flying is followed", 2, 3, TargetFate::FliesOn},
    {"a target dropping back from a fall-out is not", 0, 1, TargetFate::FallsOutAndBack},
    {"nor from a later seat", 3, 1, TargetFate::FallsOutAndBack},
    {"a target the fall put out of play is not", 2, 0, TargetFate::FallsOutForGood},
    {"a target knocked out and fading is not", 1, 3, TargetFate::Fades},
};

// Out of play or fallen off the stage, the target is far off the screen;
// fading, it is leaving: bofla comes down where she vanished, facing on,
// and lands on the floor.
TEST(BoflaMoves, TheDiveKickFollowsNoTargetKnockedOutOrFallenOffTheStage) {
    titletest::DataFolder();
    for (const LostTargetCase& c : kLostTargetCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            SeatedFighter b(0, c.bofla, 1);
            b.JumpAndLand();
            b.fight.Place(c.target, b.Me().x + 30, 200, false);
            b.Step(INPUT_A);
            // The same launch as in LaunchWithUppercut, written out because that helper is tied to
            // seats 0 and 1.
            for (int f = 0; f < 12 && b.fight.State(c.target).action != 31; ++f) b.Step(0);
            ASSERT_EQ(b.fight.State(c.target).action, 31);
            ASSERT_EQ(b.Step(kDownB).action, 55);
            // The step with the cancel was frame 0, so these are frames 1 to 3 and the change of
            // state below takes effect on frame 4.
            for (int f = 1; f <= 3; ++f) b.Step(0);
            MotionState& t = b.fight.State(c.target);
            if (c.fate == TargetFate::Fades) {
                t.action = 61;
                t.actionFrames = 0;
                t.hitStatus = 1;
                t.hitPoints = 0;
            } else if (c.fate != TargetFate::FliesOn) {
                t.y = 215;
                // 50 is the highest value that still puts the target out of play; 100 brings it
                // back to be launched again.
                t.hitPoints = c.fate == TargetFate::FallsOutForGood ? 50 : 100;
            }
            b.Step(0);  // frame 4: the fall-out rule takes the target
            EXPECT_EQ(b.fight.State(c.target).inPlay, c.fate == TargetFate::FallsOutForGood ? 0 : 1);
            for (int f = 5; f <= 7; ++f) b.Step(0);
            // Both are copies taken at the end of frame 7, because the next step moves the last
            // frame on and the reappearance has to be compared with the state before it.
            const hmtest::TimelinePlayer before = b.Me();
            const hmtest::TimelinePlayer aim = b.fight.Last().player[c.target];
            const hmtest::TimelinePlayer& p = b.Step(0);
            ASSERT_EQ(p.action, 55);
            ASSERT_EQ(p.actionFrames, 8);
            EXPECT_EQ(p.animId, 13);
            if (c.fate == TargetFate::FliesOn) {
                EXPECT_FLOAT_EQ(p.x, aim.x + 52.5f);
                EXPECT_FLOAT_EQ(p.z, aim.z + 0.5f);
                EXPECT_EQ(p.facingRight, 0);
                return;
            }
            // Rising 1 a frame where she is until the dive of frame 10.
            EXPECT_FLOAT_EQ(p.x, before.x);
            EXPECT_FLOAT_EQ(p.y, before.y - 1.0f);
            EXPECT_FLOAT_EQ(p.z, before.z);
            EXPECT_EQ(p.facingRight, 1);
            // With nobody to follow she still dives and has to come down by herself; the limit
            // keeps a kick that never lands from looping on.
            for (int f = 9; f < 40 && b.Me().action == 55; ++f) b.Step(0);
            EXPECT_EQ(b.Me().action, 8);
            EXPECT_FLOAT_EQ(b.Me().y, 0.0f);
        });
    }
}

TEST(BoflaMoves, TheUppercutStartsFromTheLandingOnly) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 0});
        ExpectSpecialOnlyFromLanding(fight, INPUT_A, 16);
    });
}

// An item thrown with A: a kind-3 object flies on its special path, any
// other kind as usual.
TEST(BoflaMoves, AThrownKindThreeObjectTakesItsSpecialPath) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 0});
        for (int kind : {3, 0}) {
            SCOPED_TRACE(kind);
            Fresh(fight);
            // Empties the list first, so that the object created below is the one found at its
            // head after the throw.
            GetFieldObjectList()->Clear();
            fight.Place(0, 300, 200, true);
            fight.Run(0, 2);
            fight.Record(0).SetCarried(GetFieldObjectList()->CreateItem(kind));
            fight.Step(INPUT_A);
            EXPECT_EQ(fight.Last().player[0].action, 50);
            // The object leaves the hand some frames into the throw, so the steps go on until
            // nothing is carried, 40 at most.
            for (int f = 0; f < 40 && fight.Record(0).carried; ++f) fight.Step(0);
            ASSERT_EQ(fight.Record(0).carried, nullptr);
            const FieldObject* thrown = GetFieldObjectList()->head.next;
            ASSERT_NE(thrown, nullptr);
            EXPECT_EQ(thrown->kind, kind);
            // The same throw is checked with kind 0, which shows that the path comes from the kind
            // of object and not from the throw.
            EXPECT_EQ(thrown->special, kind == 3 ? 1 : 0);
        }
    });
}

// --- Ulbrosk ---

// Ulbrosk's special frame by frame from a landing at height `start`: where
// it is (from where it began), its hit status and its boxes.
struct UlbroskFrame {
    int frame;
    // The rise climbs 7.6 a frame on frames 2 to 9 (60.8), then 0.5 a frame to 66.8 on frame 21.
    // The dive goes 7.2 back and 7.2 down a frame from 22, so frame 30 is at -64.8 and -2. The
    // lunge adds 20 forward and 5.7 up a frame from 36: seven frames lead from -72 to 68 and to
    // -39.9.
    float dx, y;  // y from the start height
    std::int16_t hitStatus;
    int box;      // 0 none, 1 the rise's, 2 the lunge's
};

// On the floor: it rises 66.8, dives back onto the floor by frame 31, rests
// there and lunges from frame 36.
const UlbroskFrame kFromTheFloor[] = {
    {0, 0, 0, 0, 0},        {1, 0, 0, 0, 0},          {2, 0, -7.6f, 0, 1},       {3, 0, -15.2f, 1, 1},
    {9, 0, -60.8f, 1, 1},   {10, 0, -61.3f, 0, 1},    {11, 0, -61.8f, 0, 0},     {21, 0, -66.8f, 0, 0},
    {22, -7.2f, -59.6f, 1, 0}, {30, -64.8f, -2.0f, 1, 0}, {31, -72, 0, 0, 0},   {35, -72, 0, 0, 0},
    {36, -52, -5.7f, 1, 0}, {37, -32, -11.4f, 1, 2},  {42, 68, -39.9f, 1, 2},    {43, 82, 0, 0, 0},
};

// From 20 above the floor the dive ends in the air: it hangs there from
// frame 32 to 35 and lunges from that height.
const UlbroskFrame kFromAbove[] = {
    {30, -64.8f, -2.0f, 1, 0}, {31, -72, 5.2f, 1, 0}, {32, -72, 5.2f, 0, 0}, {35, -72, 5.2f, 0, 0},
    {36, -52, -0.5f, 1, 0},    {37, -32, -6.2f, 1, 2},
};

// Compares selected frames with a table, taking positions from x0 and y0 so that the same rise and
// dive can be checked from the floor and from above it. The rows give forward offsets for a
// fighter facing right.
void ExpectUlbroskFrames(const std::vector<TimelineFrame>& frames, const UlbroskFrame* rows, std::size_t count,
                         float x0, float y0, float points) {
    for (std::size_t k = 0; k < count; ++k) {
        const UlbroskFrame& row = rows[k];
        SCOPED_TRACE(row.frame);
        // A row's frame is used as an index, so a move that ended early must stop here before the
        // lookup.
        ASSERT_LT(static_cast<std::size_t>(row.frame), frames.size());
        const hmtest::TimelinePlayer& p = frames[row.frame].player[0];
        EXPECT_EQ(p.action, 58);
        EXPECT_EQ(p.animId, 41);
        EXPECT_NEAR(p.x - x0, row.dx, 1e-3);
        // The height of frame 43 is not compared, so the 0 in its row expects nothing; its dx of
        // 82 is checked, 14 past frame 42.
        if (row.frame != 43) {
            EXPECT_NEAR(p.y - y0, row.y, 1e-3);
        }
        EXPECT_EQ(p.hitStatus, row.hitStatus);
        const std::vector<TimelineBox> boxes = OwnBoxes(frames[row.frame]);
        ASSERT_EQ(boxes.size(), row.box == 0 ? 0u : 1u);
        if (row.box == 0) continue;
        const TimelineBox& b = boxes[0];
        EXPECT_EQ(b.knockDown, 1);
        EXPECT_EQ(b.sparkKind, 1);
        if (row.box == 1) {
            ExpectGeometry(b, {-20, 20, -70, -10, -18, 17});
            // The rise strikes with id 0 where the lunge has an id of its own; the lunge names
            // this 0 in followIds to reach a victim the rise has hit.
            EXPECT_EQ(b.attackId, 0);
            EXPECT_EQ(b.kind, 0);
            EXPECT_EQ(b.reaction, 0);
            EXPECT_EQ(b.launchStatus, 3);
            EXPECT_FLOAT_EQ(b.damage, points * 1.2f);
            EXPECT_EQ(b.knockX, 1.3f);
            EXPECT_EQ(b.knockY, -7.8f);
        } else {
            ExpectGeometry(b, {-12, 32, -50, -10, -18, 17});
            EXPECT_NE(b.attackId, 0);
            EXPECT_EQ(b.followIds[0], 0);  // chains onto the rise's hit
            EXPECT_EQ(b.kind, 2);
            EXPECT_EQ(b.reaction, 4);
            EXPECT_FLOAT_EQ(b.damage, points * 2.1f);
            EXPECT_EQ(b.knockX, 3.1f);
            EXPECT_EQ(b.knockY, -2.4f);
        }
    }
}

TEST(UlbroskMoves, TheSpecialRisesDivesBackRestsAndLunges) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 5});
        JumpAndLand(fight, 400, true);
        const float x0 = fight.Last().player[0].x;
        // Ulbrosk's damage goes by rating 0, bofla's by rating 1.
        const float points = kPoints[fight.Record(0).profile.ratings[0]];
        const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_A, 58);
        ExpectUlbroskFrames(frames, kFromTheFloor, std::size(kFromTheFloor), x0, 0, points);
        // One id for the lunge's six boxes.
        EXPECT_EQ(OwnBoxes(frames[37])[0].attackId, OwnBoxes(frames[42])[0].attackId);
        // From frame 43 to 48 the speeds fade by 0.7 a frame and gravity pulls it down to a landing.
        float vx = 20;
        for (int f = 43; f <= 50; ++f) {
            SCOPED_TRACE(f);
            // Frame 43 moves 20 x 0.7 = 14 and frame 48 about 2.35; frames 49 and 50 keep that
            // speed, which shows that the fading stops.
            if (f <= 48) vx *= 0.7f;
            EXPECT_NEAR(frames[f].player[0].x - frames[f - 1].player[0].x, vx, 1e-3);
        }
        EXPECT_EQ(frames.back().player[0].action, 8);
        EXPECT_EQ(frames.back().player[0].y, 0.0f);
    });
}

TEST(UlbroskMoves, ADiveThatEndsInTheAirHangsThereUntilTheLunge) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 5});
        JumpAndLand(fight, 400, true);
        // The dive ends 5.2 below its start, at -14.8, which is still above the floor at 0, so
        // nothing stops it there. Set after the landing, as the special begins from it.
        fight.State(0).y = -20;  // landing on a ledge no stage has
        const float x0 = fight.Last().player[0].x;
        const float points = kPoints[fight.Record(0).profile.ratings[0]];
        const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_A, 58);
        ExpectUlbroskFrames(frames, kFromAbove, std::size(kFromAbove), x0, -20, points);
    });
}

// The rise leaves its victim juggled (hit status 3) with the rise's id 0;
// the lunge, of kind 2 following id 0, strikes it again in the air.
TEST(UlbroskMoves, TheLungeStrikesAgainTheVictimTheRiseLeftJuggled) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 5});
        JumpAndLand(fight, 400, true);
        // Ten ahead is near enough for the rise's first box, on frame 2, to strike.
        fight.Place(1, fight.State(0).x + 10, 200, false);
        const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_A, 58);
        ASSERT_GT(frames.size(), 43u);
        ASSERT_EQ(OwnBoxes(frames[2]).size(), 1u);
        EXPECT_EQ(OwnBoxes(frames[2])[0].victims[0], 1);
        EXPECT_EQ(frames[2].player[1].action, 31);
        EXPECT_EQ(frames[2].player[1].hitStatus, 3);
        int lungeHits = 0;
        for (int f = 37; f <= 42; ++f) {
            const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
            // A box without player 1 as its first victim has struck nothing of interest, so only
            // frames on which the lunge really hits are counted.
            if (boxes.empty() || boxes[0].victims[0] != 1) continue;
            ++lungeHits;
            // Looks at the frame before the blow, since the blow itself may change the victim's
            // status.
            EXPECT_EQ(frames[f - 1].player[1].hitStatus, 3) << f;  // still juggled when struck
        }
        EXPECT_EQ(lungeHits, 1);  // the lunge's one id: once
    });
}

// --- Walls ---

const WallCase kWallCases[] = {
    {"bofla's uppercut", 0, 15, 2.0f},
    {"ulbrosk's lunge", 5, 30, 20.0f},
};

TEST(BoflaUlbroskMoves, AWallTurnsTheSpecialBackWithALightCrash) {
    titletest::DataFolder();
    for (const WallCase& c : kWallCases) {
        SCOPED_TRACE(c.name);
        // Each character gets a child of its own, so the first one's arena and fighters do not
        // carry over to the second.
        hmtest::RunInChild([&c] { ExpectTurnedBackByWall(c, INPUT_A); });
    }
}

// --- A whole fight ---

TEST(BoflaUlbroskFight, APersonAndComputerFightersFightToTheResultsTheSameTwiceWithTheirSpecials) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            titletest::StartTitle();
            // Ulbrosk at the keys (player 0) against computer fighters bofla, ulbrosk and bofla.
            const MixedFight first = RunMixedFight({5, 0, 5, 0}, DIK_Z, 77);
            EXPECT_EQ(first.result, 10);
            EXPECT_TRUE(first.specials[0].count(58)) << "the person's ulbrosk special";
            // Seats 1 and 3 are both bofla and choose by draws, so it is enough that one of them
            // uses the move. The same holds for the dive kick, which can only follow an uppercut
            // that launched its target.
            EXPECT_TRUE(first.specials[1].count(58) || first.specials[3].count(58)) << "a computer bofla's uppercut";
            EXPECT_TRUE(first.specials[1].count(55) || first.specials[3].count(55)) << "and its dive kick";
            // A second run with the same arguments must match the first, so a fight that depended
            // on anything left over from the earlier one, or on an unseeded draw, would show here.
            ExpectSameFight(first, RunMixedFight({5, 0, 5, 0}, DIK_Z, 77));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

}  // namespace
