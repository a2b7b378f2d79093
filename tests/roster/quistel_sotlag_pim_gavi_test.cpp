// Quistel, sotlag, pim and gavi: the shared landing command with B, the
// computer players' answers with their draws, and the moves frame by frame
// on the arena.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/supply_items.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "roster/quistel_sotlag_pim_gavi.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

using namespace rostertest;

// --- The landing command --------------------------------------------------------

TEST(QuistelSotlagPimGaviCommand, ABLandingPressStartsTheSpecialOnlyEmptyHandedUnpairedAndCool) {
    // The four behaviours stand alone here, with no fight around them, and go through one shared
    // check with the same key. A character whose landing command used another key would need a
    // call of its own, since the key is given once for the whole list.
    KakutouCharaQuistel quistel;
    KakutouCharaSotlag sotlag;
    KakutouCharaPim pim;
    KakutouCharaGavi gavi;
    ExpectLandingCommand({&quistel, &sotlag, &pim, &gavi}, INPUT_B);
}

// --- Computer players ------------------------------------------------------------

TEST(QuistelSotlagPimGaviCPU, WhileLandingPimPressesBAtAnOpenTargetAheadInTheLane) {
    // Read a row as: facing right or not, the target's distance along the facing (negative is
    // behind), its depth offset, its hit state (0 is open), how the draw comes up, then the key
    // and the number of draws expected. The last column pins the order of the tests: openness and
    // lane come before the draw, the window after it. So depth 18 makes no draw, while -1 fails
    // the window and has still used one up.
    BattleCPUPim pim;
    ExpectLaneHook(pim, &CPUController::AttackHook3,
                   {
                       {"ahead in the lane, odd draw", true, 50, 0, 0, true, INPUT_B, 1},
                       {"ahead, even draw", true, 50, 0, 0, false, 0, 1},
                       {"facing left, the target to the left", false, 50, 0, 0, true, INPUT_B, 1},
                       {"level with it", true, 0, 0, 0, true, INPUT_B, 1},
                       {"just behind: the window fails, still one draw", true, -1, 0, 0, true, 0, 1},
                       {"239 ahead", true, 239, 0, 0, true, INPUT_B, 1},
                       {"240 ahead is past the window", true, 240, 0, 0, true, 0, 1},
                       {"depth 17 deeper is in the lane", true, 50, 17, 0, true, INPUT_B, 1},
                       {"depth 18 deeper is out, no draw", true, 50, 18, 0, true, 0, 0},
                       {"depth 19 nearer is out, no draw", true, 50, -19, 0, true, 0, 0},
                       {"the target not open, no draw", true, 50, 0, 3, true, 0, 0},
                   });
}

TEST(QuistelSotlagPimGaviCPU, WhileLandingQuistelPressesBAtAnOpenTargetNearInTheLane) {
    // Quistel's window while landing runs from 40 behind to 109 ahead. Both ends are tried on
    // either side: -40 gives B and -41 nothing, 109 gives B and 110 nothing. The rows just outside
    // still expect one draw, so moving the window test ahead of the draw would break this table
    // even with the same keys pressed.
    BattleCPUQuistel quistel;
    ExpectLaneHook(quistel, &CPUController::AttackHook3,
                   {
                       {"ahead in the lane, odd draw", true, 50, 0, 0, true, INPUT_B, 1},
                       {"ahead, even draw", true, 50, 0, 0, false, 0, 1},
                       {"facing left, 40 behind", false, -40, 0, 0, true, INPUT_B, 1},
                       {"41 behind: the window fails, still one draw", true, -41, 0, 0, true, 0, 1},
                       {"109 ahead", true, 109, 0, 0, true, INPUT_B, 1},
                       {"110 ahead is past the window", true, 110, 0, 0, true, 0, 1},
                       {"out of the lane, no draw", true, 50, 18, 0, true, 0, 0},
                       {"the target not open, no draw", true, 50, 0, 1, true, 0, 0},
                   });
}

// In the air no draw is made: B whenever the target is open, in the lane
// and in the window.
TEST(QuistelSotlagPimGaviCPU, InTheAirQuistelPressesBAtAnOpenTargetNearInTheLaneWithoutADraw) {
    // The air hook reaches further than the landing one, from 110 behind to 129 ahead. The row
    // whose draw column is false still expects B, and each row expects 0 draws, so adding a draw
    // here would fail the table even if the key stayed right.
    BattleCPUQuistel quistel;
    ExpectLaneHook(quistel, &CPUController::AttackHook2,
                   {
                       {"ahead in the lane", true, 50, 0, 0, true, INPUT_B, 0},
                       {"ahead, whatever the draw would be", true, 50, 0, 0, false, INPUT_B, 0},
                       {"110 behind", true, -110, 0, 0, true, INPUT_B, 0},
                       {"111 behind", true, -111, 0, 0, true, 0, 0},
                       {"129 ahead, facing left", false, 129, 0, 0, true, INPUT_B, 0},
                       {"130 ahead", true, 130, 0, 0, true, 0, 0},
                       {"out of the lane", true, 50, -19, 0, true, 0, 0},
                       {"the target not open", true, 50, 0, 2, true, 0, 0},
                   });
}

// Paired, it presses A at once, even with an object in hand and the target
// nowhere near.
TEST(QuistelSotlagPimGaviCPU, InTheAirQuistelPressesAWhilePairedEvenHoldingAnObject) {
    // The pairing test has to come before the tests on the carried object, the lane and the
    // target. The aim is put at depth 500, far outside the lane, so A cannot come from the
    // ordinary attack conditions in either pass.
    for (bool holding : {false, true}) {
        SCOPED_TRACE(holding ? "holding an object" : "empty-handed");
        Duel duel;
        duel.own().partner = 2;
        duel.aim().z = 500;
        if (holding) duel.players[0].SetCarried(GetFieldObjectList()->CreateItem(0));
        BattleCPUQuistel quistel;
        quistel.target = 1;
        // The request starts at -1, a value the hook would have to overwrite to change, so the
        // last check shows it was left alone. Seeding with 5 just before the call lets
        // DrawsSince(5) count what the hook itself took from the generator.
        std::int32_t request = -1;
        hm::srand(5);
        EXPECT_EQ(quistel.AttackHook2(&request, &duel.players[0], duel.players.get()), INPUT_A);
        EXPECT_EQ(DrawsSince(5), 0);
        EXPECT_EQ(request, -1);
    }
}

TEST(QuistelSotlagPimGaviCPU, WhileLandingGaviPressesBAtAnOpenTargetNearInTheLane) {
    // Gavi's landing window is lopsided by one: 100 behind is inside, 100 ahead is outside and 99
    // is the last distance that works. As with quistel, missing the window costs a draw and a
    // target that is not open costs none.
    BattleCPUGavi gavi;
    ExpectLaneHook(gavi, &CPUController::AttackHook3,
                   {
                       {"ahead in the lane, odd draw", true, 50, 0, 0, true, INPUT_B, 1},
                       {"ahead, even draw", true, 50, 0, 0, false, 0, 1},
                       {"100 behind, facing left", false, -100, 0, 0, true, INPUT_B, 1},
                       {"101 behind: still one draw", true, -101, 0, 0, true, 0, 1},
                       {"99 ahead", true, 99, 0, 0, true, INPUT_B, 1},
                       {"100 ahead", true, 100, 0, 0, true, 0, 1},
                       {"the target not open, no draw", true, 50, 0, 3, true, 0, 0},
                   });
}

// Forward depends on the facing, so the ground strike needs a pair of keys: right with B when
// facing right, left with B when facing left. B without the direction starts a different attack,
// which the gavi tests further down check.
constexpr std::uint16_t kBRight = INPUT_B | INPUT_RIGHT, kBLeft = INPUT_B | INPUT_LEFT;

TEST(QuistelSotlagPimGaviCPU, OnTheGroundGaviPressesBForwardAtAnOpenTargetNearInTheLaneOneTimeInFour) {
    // The 4 after the table is the divisor of the draw, so the flag in a row means that a
    // one-in-four chance comes up and not that the draw is odd. The window is the narrowest of
    // gavi's two, from 15 behind to 89 ahead, and the direction in the answer follows the facing.
    BattleCPUGavi gavi;
    ExpectLaneHook(gavi, &CPUController::AttackHook1,
                   {
                       {"ahead in the lane, the chance up", true, 50, 0, 0, true, kBRight, 1},
                       {"ahead, the chance not up", true, 50, 0, 0, false, 0, 1},
                       {"facing left: B and left", false, 50, 0, 0, true, kBLeft, 1},
                       {"15 behind", true, -15, 0, 0, true, kBRight, 1},
                       {"16 behind: still one draw", true, -16, 0, 0, true, 0, 1},
                       {"89 ahead", true, 89, 0, 0, true, kBRight, 1},
                       {"90 ahead", true, 90, 0, 0, true, 0, 1},
                       {"out of the lane, no draw", true, 50, 18, 0, true, 0, 0},
                       {"the target not open, no draw", true, 50, 0, 3, true, 0, 0},
                   },
                   4);
}

TEST(QuistelSotlagPimGaviCPU, GavisStrikeOnTheGroundComesUpOnlyWhenItsDrawIsAMultipleOfFour) {
    // The lambda builds a new duel on each call, so nothing but the generator differs from one
    // call to the next. The target stands 50 ahead, well inside the 15 behind to 89 ahead window,
    // which leaves the draw as the one thing that can turn the answer from B and right into
    // nothing.
    BattleCPUGavi gavi;
    ExpectOneInByItsDraws(4, [&gavi] {
        Duel duel;
        duel.aim().x = duel.own().x + 50;
        gavi.target = 1;
        std::int32_t request = -1;
        return gavi.AttackHook1(&request, &duel.players[0], duel.players.get()) == kBRight;
    });
}

TEST(QuistelSotlagPimGaviCPU, GaviPressesNothingOnTheGroundHoldingAnObjectOrPaired) {
    for (bool holding : {true, false}) {
        SCOPED_TRACE(holding ? "holding an object" : "paired");
        Duel duel;
        // The target is put where the strike would be allowed, 50 ahead in the lane, so that the
        // held object or the partner is the one remaining reason for pressing nothing.
        duel.aim().x = duel.own().x + 50;
        if (holding)
            duel.players[0].SetCarried(GetFieldObjectList()->CreateItem(0));
        else
            duel.own().partner = 2;
        BattleCPUGavi gavi;
        gavi.target = 1;
        std::int32_t request = -1;
        // The seed is picked so that the one-in-four chance would come up on the first draw. A
        // result of 0 therefore cannot be bad luck, and the count of 0 draws shows that the hook
        // gave up before it reached the generator.
        const unsigned seed = SeedWithFirstChance(4, true);
        hm::srand(seed);
        EXPECT_EQ(gavi.AttackHook1(&request, &duel.players[0], duel.players.get()), 0);
        EXPECT_EQ(DrawsSince(seed), 0);
    }
}

}  // namespace

namespace {

// --- The leaps ------------------------------------------------------------------

// Player 0 lands at x 500 facing the given way and presses `key`: the
// special's frames (PlayAction) and where it began.
struct Leap {
    // Where the player stood before the press. Frame 0 of a special may already have moved, so the
    // first recorded frame cannot serve as the starting point of the path.
    float x0 = 0;
    std::vector<TimelineFrame> frames;
};
Leap LeapFromLanding(MoveTimeline& fight, bool right, std::uint16_t key) {
    // The order matters: the reset clears what an earlier pass left behind, the jump brings the
    // player to the landing from which the special can start, and x0 is read from the last frame
    // before PlayAction presses the key. Reading it afterwards would lose the first step of the
    // movement.
    Fresh(fight);
    JumpAndLand(fight, 500, right);
    Leap leap;
    leap.x0 = fight.Last().player[0].x;
    leap.frames = PlayAction(fight, key, 58);
    return leap;
}

// The leap's path until it lands: still until frame `off`, then `forward`
// a frame along the facing, rising `rise` a frame until frame `riseUntil`,
// then 0.22 a frame less; in the air from `off`, action 58 in `animation`.
void ExpectLeapPath(const Leap& leap, bool right, int off, float forward, float rise, int riseUntil,
                    int animation = 41) {
    // The loop below runs to one short of the end and the last checks read the final frame, so the
    // list must not be empty. Asking for more than 12 frames also makes sure that the path gets
    // past riseUntil for the leaps tested here, the latest being 10.
    ASSERT_GT(leap.frames.size(), 12u);
    // Height is negative upwards, so a rise of 3 is a vertical speed of -3. The expected position
    // is summed frame by frame in the same way as a moving body would be, and not taken from a
    // closed formula.
    float x = leap.x0, y = 0, vy = -rise;
    for (std::size_t f = 0; f + 1 < leap.frames.size(); ++f) {
        SCOPED_TRACE(f);
        const hmtest::TimelinePlayer& p = leap.frames[f].player[0];
        EXPECT_EQ(p.action, 58);
        EXPECT_EQ(p.actionFrames, static_cast<int>(f));
        EXPECT_EQ(p.animId, animation);
        // The speed changes before it is applied, so the first frame after riseUntil already moves
        // less. With a rise of 3 until frame 5 and off at 0, frame 5 is at -18; frame 6 has a
        // speed of -2.78 and stands at -20.78. Swapping the two steps would shift the whole fall
        // by one frame.
        if (static_cast<int>(f) >= off) {
            if (static_cast<int>(f) > riseUntil) vy += 0.22f;
            x += right ? forward : -forward;
            y += vy;
        }
        // The sums pick up float rounding over many frames, hence a small tolerance. The landing
        // height at the end is compared far more tightly, because the floor sets it and no sum
        // leads to it.
        EXPECT_NEAR(p.x, x, 1e-3);
        EXPECT_NEAR(p.y, y, 1e-3);
        EXPECT_EQ(p.airborne, static_cast<int>(f) >= off ? 1 : 0);
    }
    // Down on the floor it lands.
    EXPECT_EQ(leap.frames.back().player[0].action, 8);
    // The final frame belongs to the landing and not to the special, which is why the loop above
    // leaves it out: its height has been put back on the floor and no longer follows the arc.
    EXPECT_FLOAT_EQ(leap.frames.back().player[0].y, 0.0f);
}

// --- Quistel ---------------------------------------------------------------------

// The crescent's pictures on frame f for quistel at p: three sprites of
// the trail round the arc (one lingering on frame 7), and from frame 6 to
// 13 the grey swing turning with the blade.
std::vector<hmtest::EffectRow> CrescentPictures(const hmtest::TimelinePlayer& p, int f) {
    const bool right = p.facingRight != 0;
    const float dir = Dir(right);
    const float ff = static_cast<float>(f);
    std::vector<hmtest::EffectRow> rows;
    // The two conditions together give three sprites on frames 0 to 6, a single one on frame 7 and
    // none from frame 8 on.
    for (int i = 0; f <= 7 && i < (f == 7 ? 1 : 3); ++i) {
        const double fi = static_cast<double>(i);
        // The blade turns 45 degrees a frame and the three sprites split that into steps of 15, so
        // the trail has no gaps: frame 0 draws 205, 220 and 235, and frame 1 goes on at 250. The
        // facing sign is already in the angle, so the sine below mirrors by itself and must not be
        // multiplied by dir again; the cosine, and with it the height, is the same both ways.
        const float a = dir * Radians(205.0f + 45.0f * ff + 15.0f * static_cast<float>(i));
        // The lifetimes are cut to whole frames after the sum, so the sprites of one frame may
        // differ. On frame 3 the third one gets 6 + 1.4, which is 7, and starts to fade at 3 +
        // 1.4, which is 4, while the first gets 6 and 3. Rounding instead of cutting would give
        // other pictures.
        rows.push_back({.anim = 3,
                        .x = p.x + dir * (14.0f - 2.0f * ff) + 28.0f * std::sin(a),
                        .y = p.y - 17.0f - (54.0f + 38.0f * std::cos(a)),
                        .z = p.z + 17.0f,
                        .look = hmtest::EffectLook{.life = f == 7 ? 20 : static_cast<int>(2.0 * f + 0.7 * fi),
                                                   .fadeStart = f == 7 ? 14 : static_cast<int>(f + 0.7 * fi),
                                                   .flip = right, .scaleX = 0.42f, .scaleY = 0.65f, .angle = a,
                                                   .pivotX = 16, .pivotY = 64, .order = 1, .offsetY = -45}});
    }
    // The swing begins unturned on frame 6 and adds 45 degrees a frame, reaching 315 on frame 13,
    // so its eight pictures make up one full circle. On frames 6 and 7 it is expected together
    // with the last of the trail.
    if (f >= 6 && f <= 13)
        rows.push_back({.anim = 2, .x = p.x, .y = p.y - 59.0f, .z = p.z + 17.0f,
                        .look = hmtest::EffectLook{.life = 6, .fadeStart = 2, .colour = 0xFF808080, .fadeOutGrey = 128,
                                                   .flip = right, .scaleX = 0.882f, .scaleY = 1.365f,
                                                   .angle = dir * Radians(45.0f * (ff - 6.0f)), .pivotX = 64,
                                                   .pivotY = 64}});
    return rows;
}

TEST(QuistelMoves, TheCrescentSlashRisesStrikingFromFrameTwoToNineWithItsTrailAndSwing) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        // One fight serves both facings, because LeapFromLanding resets it before each pass. The
        // id below is declared inside the loop for the same reason: the second slash is a new
        // attack and need not share the id of the first.
        MoveTimeline fight({.roster = 6});
        for (bool right : {true, false}) {
            SCOPED_TRACE(right ? "facing right" : "facing left");
            const Leap leap = LeapFromLanding(fight, right, INPUT_B);
            // 1 forward a frame, rising 3 until frame 5.
            ExpectLeapPath(leap, right, 0, 1.0f, 3.0f, 5, 42);
            const std::vector<TimelineFrame>& frames = leap.frames;
            // The fighter's first rating feeds two of the expected values in opposite directions:
            // it picks the entry of kPoints that is multiplied by 3.3, and it is subtracted from
            // 7. Reading it from the record keeps the test right if the profile's numbers change.
            const int rating = fight.Record(0).profile.ratings[0];
            std::int16_t id = 0;
            for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
                SCOPED_TRACE(f);
                EXPECT_EQ(frames[f].sounds, f == 1 ? std::vector<int>{35} : std::vector<int>{});
                // Three trail sprites a frame (one on frame 7), the swing from frame 6 to 13.
                EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(frames[f]),
                                               CrescentPictures(frames[f].player[0], static_cast<int>(f))));
                const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
                // This has to stop the test when it fails, since boxes[0] is read a few lines on.
                // Both ends are included, so the slash has a box on eight frames, 2 to 9.
                ASSERT_EQ(boxes.size(), f >= 2 && f <= 9 ? 1u : 0u);
                if (boxes.empty()) continue;
                ExpectBox(boxes[0], {{-42, 39, -98, -10, -18, 17}, kPoints[rating] * 3.3f,
                                     7.0f - static_cast<float>(rating), 0, 4, true, 0.9f, -19.0f, 1});
                // 0 stands for no id seen yet, which works because a box with id 0 is refused on
                // the next line. All eight boxes must carry the id of the first; a new id on a
                // later frame would make them separate attacks and not one lasting slash.
                if (id == 0) id = boxes[0].attackId;
                EXPECT_NE(boxes[0].attackId, 0);
                EXPECT_EQ(boxes[0].attackId, id);
            }
        }
    });
}

// The hovering blades on frame f for quistel at p (none after frame 60):
// on each side (+1, then -1) the blade drawing apart and rising, fading
// out over frames 56 to 60, and from frame 5 to 54 its turning edge.
std::vector<hmtest::EffectRow> BladePictures(const hmtest::TimelinePlayer& p, int f) {
    const bool right = p.facingRight != 0;
    const float ff = static_cast<float>(f);
    // The blade grows from nothing by 0.08 a frame and is at its full 0.8 from frame 10. On frame
    // 0 the scale is 0, yet the sprite is still expected in the list.
    const float k = std::min(0.08f * ff, 0.8f);
    // The width is the height times a sine that runs from 149.4 degrees down by 2.112 a frame, so
    // the blade looks as if it turned about its upright axis. It is at its broadest near frame 28,
    // where the angle passes 90, and at frame 60 the angle is 22.68 and the width about 0.31.
    const float sx = std::sin(Radians(149.4f - 2.112f * ff)) * k;
    // The fade starts with a drop: frame 55 is at 255 and frame 56 at 205, then 50 less each frame
    // down to 5 on frame 60. On later frames the value would be negative, but the loop leaves
    // before using it.
    const int alpha = f < 56 ? 255 : 205 - 50 * (f - 56);
    std::vector<hmtest::EffectRow> rows;
    for (const float side : {1.0f, -1.0f}) {
        if (f > 60) break;
        // The offset shrinks by 1.4 a frame from 40, passes 0 between frames 28 and 29 and is -44
        // on frame 60. So the two blades cross over the middle and end on opposite sides from
        // where they began.
        const float x = p.x + side * (40.0f - 1.4f * ff);
        rows.push_back({.anim = 4, .x = x, .y = p.y - 17.0f - (36.0f + 0.4f * ff), .z = p.z + 17.0f,
                        .look = hmtest::EffectLook{.life = 1, .fadeStart = 2, .colour = WhiteWithAlpha(alpha),
                                                   .flip = right, .scaleX = sx, .scaleY = k, .pivotX = 62,
                                                   .pivotY = 62}});
        // The second sprite shares the blade's x and scale but sits 2 lower, and the two copies
        // turn in opposite directions because the angle takes the side's sign. It uses animation 5
        // on frames 5 to 9 and 50 to 54, and animation 6 in between.
        if (f < 5 || f > 54) continue;
        rows.push_back({.anim = f >= 10 && f <= 49 ? 6 : 5, .x = x, .y = p.y - 17.0f - (34.0f + 0.4f * ff),
                        .z = p.z + 17.0f,
                        .look = hmtest::EffectLook{.life = 1, .fadeStart = 2, .flip = right, .scaleX = sx,
                                                   .scaleY = k, .angle = side * Radians(3.52f * (ff - 5.0f)),
                                                   .pivotX = 62.5f, .pivotY = 62, .order = 1}});
    }
    return rows;
}

struct HoverCase {
    const char* name;
    // Which jump leads into the move. It also decides the action to wait for before pressing B: 7
    // after a dash jump, 6 after a plain one.
    bool dashJump;
    float factor;  // of the B-points
};

const HoverCase kHoverCases[] = {
    {"after a plain jump", false, 1.25f * 1.2f},
    {"after a dash jump", true, 1.35f * 1.2f},
};

// B in the air: 63 frames hovering, rising 0.4 a frame until frame 60 and
// then still, however near the floor (no floor is tested), the blade's box
// widening from frame 4 to 50; then straight down to a landing.
TEST(QuistelMoves, TheHoveringBladeHangsSixtyThreeFramesWideningItsBoxThenDrops) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 6});
        for (const HoverCase& c : kHoverCases) {
            SCOPED_TRACE(c.name);
            Fresh(fight);
            fight.Place(0, 400, 200, true);
            // The other players are parked in a column at x 800, at depths 180, 200 and so on, far
            // from a box that reaches at most 55 to a side.
            for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 800, 160 + 20.0f * static_cast<float>(i), false);
            // The dash needs its keys held for five frames before the jump key, otherwise the jump
            // would come out as the plain one. The wait that follows is capped at 30 frames so
            // that a jump that never starts fails the assertion and does not hang the test.
            if (c.dashJump) {
                fight.Step(INPUT_RIGHT | INPUT_D);
                fight.Run(INPUT_RIGHT | INPUT_D, 4);
            }
            fight.Step(INPUT_C);
            for (int f = 0; f < 30 && fight.Last().player[0].action != (c.dashJump ? 7 : 6); ++f) fight.Step(0);
            ASSERT_EQ(fight.Last().player[0].action, c.dashJump ? 7 : 6);
            fight.Run(0, 2);
            // The starting point is taken on the last frame before the press. The hover is
            // measured from wherever the jump happened to be, so the test does not depend on the
            // exact height of either jump.
            const float y0 = fight.Last().player[0].y;
            const float x0 = fight.Last().player[0].x;
            const int rating = fight.Record(0).profile.ratings[0];
            const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_B, 21, 200);
            // Frame 63 is read after the loop, so the recording has to go beyond the 63 hovering
            // frames.
            ASSERT_GT(frames.size(), 64u);
            for (std::size_t f = 0; f < 63; ++f) {
                SCOPED_TRACE(f);
                const hmtest::TimelinePlayer& p = frames[f].player[0];
                EXPECT_EQ(p.action, 21);
                EXPECT_EQ(p.animId, 43);
                // The first frame has already risen, hence f + 1: frame 0 is 0.4 up and frame 59
                // is 24 up. From then on the minimum holds the height at 24 for the last three
                // frames.
                EXPECT_NEAR(p.y, y0 - 0.4f * static_cast<float>(std::min<std::size_t>(f + 1, 60)), 1e-3);
                EXPECT_FLOAT_EQ(p.x, x0);
                EXPECT_EQ(frames[f].sounds, f == 2 ? std::vector<int>{34} : std::vector<int>{});
                // Two blades a frame to frame 60, with a second sprite each from 5 to 54.
                EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(frames[f]),
                                               BladePictures(frames[f].player[0], static_cast<int>(f))));
                const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
                ASSERT_EQ(boxes.size(), f >= 4 && f <= 50 ? 1u : 0u);
                if (boxes.empty()) continue;
                // Half the width of the box, the same to both sides, so the facing does not matter
                // to it. It is 41.24 on frame 4, 54.88 on frame 48, and the cap of 55 takes over
                // from frame 49.
                const float w = std::min(40.0f + 0.31f * static_cast<float>(f), 55.0f);
                ExpectBox(boxes[0], {{-w, w, -80, -20, -18, 17}, kPoints[rating] * c.factor,
                                     7.0f - static_cast<float>(rating), 0, 0, true, 2.8f, -5.6f, 1});
                EXPECT_EQ(boxes[0].wrapper, 1);  // knocked away from the middle
                EXPECT_EQ(boxes[0].noBonus, 1);
            }
            // The hover is followed by another animation begun from its first tick, which marks
            // the change from hanging to falling while the recording of the move goes on. A larger
            // y is lower, so the comparison after it means that she has come down.
            EXPECT_EQ(frames[63].player[0].animId, 4);
            EXPECT_EQ(frames[63].player[0].animTick, 0);
            EXPECT_GT(frames[70].player[0].y, frames[63].player[0].y);  // falling
            EXPECT_FLOAT_EQ(frames[70].player[0].x, x0);                 // straight down
            EXPECT_EQ(frames.back().player[0].action, 8);
        }
    });
}

// The swing and blast of both item attacks, by frame from the first of
// the swing's boxes (frame 10), for a kind-0 object (its box 20 to 60
// ahead, 45 to 30 above).
void ExpectItemBlast(const std::vector<TimelineFrame>& frames, std::size_t at10, float power, int rating) {
    // The caller passes the index of the first swing box, because the two attacks reach it at
    // different times: 10 on the ground, and one past the start of the smash in the air.
    // Everything below is counted from there, up to five frames on.
    ASSERT_GT(frames.size(), at10 + 5);
    std::int16_t first = 0;
    // The swing lasts four frames under a single id. Its 37 to 89 has its middle at 63, which is
    // where the flame, the smoke and the later blast are expected as well, so changing the swing's
    // reach means changing those too.
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(10 + k);
        const std::vector<TimelineBox> boxes = OwnBoxes(frames[at10 + k]);
        ASSERT_EQ(boxes.size(), 1u);
        ExpectBox(boxes[0], {{37, 89, -45, -15, -18, 17}, power * 2.2f, 7.0f - static_cast<float>(rating), 0, 0,
                             false, 0.6f, -5.1f, 0, 3});
        // 37 to 89 in front of her, whichever way she faces.
        const hmtest::TimelinePlayer& at = frames[at10 + k].player[0];
        // Mirroring swaps the two edges, so that the first stays the smaller one. At x 400 the box
        // covers 437 to 489 facing right and 311 to 363 facing left.
        EXPECT_FLOAT_EQ(boxes[0].worldX0, at.facingRight ? at.x + 37 : at.x - 89);
        EXPECT_FLOAT_EQ(boxes[0].worldX1, at.facingRight ? at.x + 89 : at.x - 37);
        EXPECT_EQ(boxes[0].facingRight, at.facingRight);
        if (first == 0) first = boxes[0].attackId;
        EXPECT_EQ(boxes[0].attackId, first);
    }
    EXPECT_NE(first, 0);
    // Frame 14 has the pictures and the sound but no box. The blast strikes one frame later, so a
    // victim sees the flame before being hit by it.
    EXPECT_TRUE(OwnBoxes(frames[at10 + 4]).empty());
    // Frame 14: the blast's flame rising and growing, three puffs of dark
    // smoke spreading flat, all 63 ahead; and its sound.
    const hmtest::TimelinePlayer& p = frames[at10 + 4].player[0];
    const bool right = p.facingRight != 0;
    const float x = p.x + Dir(right) * 63.0f;
    std::vector<hmtest::EffectRow> blast = {
        {.anim = 1, .x = x, .y = p.y - 52.0f, .z = p.z + 20.0f,
         .look = hmtest::EffectLook{.life = 18, .fadeStart = 9, .flip = right, .growX = 0.05f, .growY = 0.05f,
                                    .offsetY = -21, .ay = -0.4f}}};
    // Each puff starts bigger, lives two frames longer and begins to fade two frames later than
    // the one before: the first is 1.3 by 0.3 and lives 13 frames, the third 1.9 by 0.5 and lives
    // 17. The width shrinks while the height grows.
    for (int i = 0; i < 3; ++i) {
        const float fi = static_cast<float>(i);
        blast.push_back({.anim = 0, .x = x, .y = p.y - 40.0f, .z = p.z + 20.0f,
                         .look = hmtest::EffectLook{.life = 13 + 2 * i, .fadeStart = 5 + 2 * i, .colour = 0xFF545454,
                                                    .fadeOutGrey = 84, .flip = right, .scaleX = 1.3f + 0.3f * fi,
                                                    .scaleY = 0.3f + 0.1f * fi, .growX = -0.035f + 0.0035f * fi,
                                                    .growY = 0.095f + 0.013f * fi, .offsetY = -41}});
    }
    EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(frames[at10 + 4]), blast));
    EXPECT_EQ(frames[at10 + 4].sounds, std::vector<int>{33});
    // Frame 15: the recoil on quistel herself and the blast, 37 to each side of 63 ahead.
    const std::vector<TimelineBox> last = OwnBoxes(frames[at10 + 5]);
    // The order in the list is part of what is checked: the recoil comes first and the blast
    // second, and the callers rely on index 1 being the blast.
    ASSERT_EQ(last.size(), 2u);
    ExpectBox(last[0], {{-1, 1, -1, 0, -1, 1}, 25, 5, 9, 3, true, 1.7f, -11.3f, 0});
    EXPECT_EQ(last[0].facingRight, right ? 0 : 1);  // knocking her back
    // The recoil has an id of its own, while the blast goes on with the swing's. So the blast
    // counts as the same attack as the swing, and the blow to quistel stays apart from the one to
    // her opponent.
    EXPECT_NE(last[0].attackId, first);
    EXPECT_EQ(last[0].victims[0], 0);
    ExpectBox(last[1], {{26, 100, -80, 0, -22, 22}, 60, 5, 1, 4, true, 1.7f, -11.4f, 0, 3});
    EXPECT_EQ(last[1].facingRight, right ? 1 : 0);
    EXPECT_EQ(last[1].attackId, first);
    EXPECT_EQ(frames[at10 + 5].player[0].action, 31);  // launched back by its own recoil
}

TEST(QuistelMoves, TheItemSwingBlowsTheHeldObjectUpAndRecoilsOnHerself) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 6});
        for (bool right : {true, false}) {
            SCOPED_TRACE(right ? "facing right" : "facing left");
            // The second pass must not inherit anything from the first, in which the object blew
            // up and quistel was thrown back. The field objects are cleared separately, right
            // after the reset.
            Fresh(fight);
            GetFieldObjectList()->Clear();
            fight.Place(0, 400, 200, right);
            // The victim is 70 ahead in either facing, inside both the swing's 37 to 89 and the
            // blast's 26 to 100.
            fight.Place(1, right ? 470 : 330, 200, !right);  // in the swing's reach
            for (int i = 2; i < kPlayerCount; ++i) fight.Place(i, 800, 160 + 20.0f * static_cast<float>(i), false);
            fight.Run(0, 2);
            // The power is copied right after the object is put in her hands, because the attack
            // uses the object up and there is nothing left to read it from afterwards. Item
            // attacks go by the third rating and not by the first, which the slash and the
            // hovering blade use.
            fight.Record(0).SetCarried(GetFieldObjectList()->CreateItem(0));
            const float power = fight.Record(0).carried->power;
            const int rating = fight.Record(0).profile.ratings[2];
            const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_B, 45);
            EXPECT_EQ(frames[0].player[0].action, 45);
            EXPECT_EQ(frames[0].player[0].animId, 41);
            for (std::size_t f = 0; f < 10; ++f) EXPECT_TRUE(OwnBoxes(frames[f]).empty()) << f;
            ExpectItemBlast(frames, 10, fight.Behaviour(0)->ScaleByLevel(rating, fight.State(0), power), rating);
            // The object is spent; the swing and the blast struck the victim, the blast again in hit status 3.
            EXPECT_EQ(fight.Record(0).carried, nullptr);
            EXPECT_EQ(OwnBoxes(frames[10])[0].victims[0], 1);
            EXPECT_EQ(OwnBoxes(frames[15])[1].victims[0], 1);
        }
    });
}

// The item swing needs a held object; a charged wand in her hands is used
// instead of swung, a spent one swung like any other.
TEST(QuistelMoves, TheItemSwingNeedsAHeldObject) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 6});
        fight.Place(0, 400, 200, true);
        fight.Run(0, 2);
        // Both attacks are called directly, since a B press with empty hands would choose another
        // move. With nothing carried they must return before changing the state, so the action is
        // still 0 after each.
        fight.Behaviour(0)->ItemAttackB(&fight.Record(0), 45);
        EXPECT_EQ(fight.State(0).action, 0);
        fight.Behaviour(0)->AirItemAttackB(&fight.Record(0), 46);
        EXPECT_EQ(fight.State(0).action, 0);
        for (const bool charged : {true, false}) {
            SCOPED_TRACE(charged ? "a charged wand" : "a spent wand");
            // The charge is a member of the derived type and CreateItem returns the base, hence
            // the cast. If kind 6 were ever another type the check on the next line would stop the
            // test before the pointer is used.
            auto* wand = dynamic_cast<FieldObject6*>(GetFieldObjectList()->CreateItem(6));
            ASSERT_NE(wand, nullptr);
            wand->charged = charged ? 1 : 0;
            fight.Record(0).SetCarried(wand);
            // Standing again takes the player out of the action left by the previous pass, 49
            // after the charged wand. Emptying the hands at the end of the pass does the same for
            // the carried object before the next wand is given.
            fight.Behaviour(0)->Stand(&fight.Record(0), 0);
            fight.Behaviour(0)->ItemAttackB(&fight.Record(0), 45);
            EXPECT_EQ(fight.State(0).action, charged ? 49 : 45);
            fight.Record(0).carried.reset();
        }
    });
}

// B in the air with an object: the jump goes on; 16 above the floor or
// lower, falling, the smash starts at frame 9 and blasts as on the ground.
TEST(QuistelMoves, ThePlungeSmashesNearTheFloorAndBlastsAsOnTheGround) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 6});
        fight.Place(0, 400, 200, true);
        for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 800, 160 + 20.0f * static_cast<float>(i), false);
        fight.Run(0, 2);
        fight.Record(0).SetCarried(GetFieldObjectList()->CreateItem(0));
        // Taken while the object is still held, as in the ground test: by the time the blast is
        // checked the object is gone.
        const float power = fight.Record(0).carried->power;
        const int rating = fight.Record(0).profile.ratings[2];
        fight.Step(INPUT_C);
        for (int f = 0; f < 30 && fight.Last().player[0].action != 6; ++f) fight.Step(0);
        fight.Run(0, 2);
        ASSERT_EQ(fight.Last().player[0].action, 6);
        const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_B, 46);
        // The smash is found by the jump in the action's own counter. It runs level with the frame
        // index while she falls and is then set to 9, so the first frame where the two differ is
        // the start of the smash. The search begins at frame 1, which leaves 0 free to mean not
        // found.
        std::size_t smash = 0;
        for (std::size_t f = 1; f < frames.size() && !smash; ++f)
            if (frames[f].player[0].actionFrames != static_cast<int>(f)) smash = f;
        ASSERT_NE(smash, 0u);
        for (std::size_t f = 0; f < smash; ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(frames[f].player[0].actionFrames, static_cast<int>(f));
            // The animation is held at or before tick 9 for as long as the fall lasts, so a long
            // drop does not play the smash early. No box may appear in that time either.
            EXPECT_LE(frames[f].player[0].animTick, 9);
            EXPECT_TRUE(OwnBoxes(frames[f]).empty());
        }
        const hmtest::TimelinePlayer& at = frames[smash].player[0];
        EXPECT_EQ(at.actionFrames, 9);
        // Height is negative upwards: this frame is 16 above the floor or lower and the one before
        // is higher, so the smash starts on the first frame that meets the condition.
        EXPECT_GE(at.y, -16.0f);
        EXPECT_LT(frames[smash - 1].player[0].y, -16.0f);
        // The smash frame itself has the counter at 9 and the first swing box belongs to 10, hence
        // one further. From there the swing, the blast and the recoil must match the ground attack
        // in full.
        ExpectItemBlast(frames, smash + 1, fight.Behaviour(0)->ScaleByLevel(rating, fight.State(0), power), rating);
        EXPECT_EQ(fight.Record(0).carried, nullptr);
    });
}

// A plunge that comes down on a floor higher than the smash's height smashes
// there rather than resting on it for good.
TEST(QuistelMoves, ThePlungeOntoAHighFloorSmashesThere) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 6});
        StageSet* stage = GetStageSet();
        // The ordinary stage is replaced by a hand-made one with a floor at 0 and a raised one at
        // -40. A player on the raised floor rests higher than the -16 that starts the smash, so
        // the height test alone would not be met there.
        stage->Destroy();
        ASSERT_TRUE(stage->Create(1));
        const hm::tools::Bytes file = hm::tools::MakeRecordFile(
            {hm::tools::StageBox(2, {0, 0, 0}, 1000, 500), hm::tools::StageBox(2, {350, -40, 0}, 550, 500)});
        ASSERT_TRUE(StageOpen().ParseStage(&stage->stages[0], file.data(), file.size()));
        fight.Place(0, 450, 200, true);
        for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 800, 160 + 20.0f * static_cast<float>(i), false);
        // The player is put straight into a jump above the raised floor, at -90 with its top at
        // -40, since the state the attack expects to start from is airborne and in action 6.
        fight.State(0).y = -90;
        fight.State(0).airborne = 1;
        fight.State(0).action = 6;
        fight.Record(0).SetCarried(GetFieldObjectList()->CreateItem(0));
        fight.Behaviour(0)->AirItemAttackB(&fight.Record(0), 46);
        std::vector<TimelineFrame> frames;
        // The attack was started by a direct call before the first step, so the first recorded
        // frame already has the counter at 1; that is why the search below compares with f + 1.
        // The limit of 80 frames ends the loop if the player were to rest on the floor in action
        // 46.
        for (int f = 0; f < 80 && fight.State(0).action == 46; ++f) frames.push_back(fight.Step(0));
        std::size_t smash = 0;
        for (std::size_t f = 0; f < frames.size() && !smash; ++f)
            if (frames[f].player[0].actionFrames != static_cast<int>(f) + 1) smash = f;
        ASSERT_NE(smash, 0u);
        // Counter 9, height -40 and no longer airborne on the same frame: here the smash was set
        // off by touching down and not by the height.
        EXPECT_EQ(frames[smash].player[0].actionFrames, 9);
        EXPECT_FLOAT_EQ(frames[smash].player[0].y, -40.0f);
        EXPECT_EQ(frames[smash].player[0].airborne, 0);
        EXPECT_EQ(fight.Record(0).carried, nullptr);  // blown up on the high floor
    });
}

// --- Gavi ------------------------------------------------------------------------

// Gavi on the floor at x 400 facing right with player 1 `victimAt` ahead
// (far away when 0) and the others far away, standing a moment.
void GaviStands(MoveTimeline& fight, float victimAt) {
    Fresh(fight);
    // Seeds and plants are field objects too, so leftovers from an earlier case could be struck by
    // the next strike or be counted as its seed.
    GetFieldObjectList()->Clear();
    fight.Place(0, 400, 200, true);
    fight.Place(1, victimAt != 0 ? 400 + victimAt : 800, 200, false);
    for (int i = 2; i < kPlayerCount; ++i) fight.Place(i, 800, 160 + 20.0f * static_cast<float>(i), false);
    fight.Run(0, 2);
}

struct StrikeCase {
    const char* name;
    bool dash;
    float factor;
};

const StrikeCase kStrikeCases[] = {
    {"standing", false, 1.8f},
    {"out of a dash: action 13 until frame 3, harder", true, 1.8f * 1.2f},
};

TEST(GaviMoves, BWithForwardHeldIsTheLongStrikeWithItsBoxAgainstObjects) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 22});
        for (const StrikeCase& c : kStrikeCases) {
            SCOPED_TRACE(c.name);
            GaviStands(fight, 0);
            // Five frames with right and D held bring gavi into action 3, the dash. The strike is
            // then pressed with right still held and D let go, and the first step of that press is
            // frame 0 of the recording.
            if (c.dash) {
                fight.Step(INPUT_RIGHT | INPUT_D);
                fight.Run(INPUT_RIGHT | INPUT_D, 4);
                ASSERT_EQ(fight.Last().player[0].action, 3);
            }
            const int rating = fight.Record(0).profile.ratings[0];
            std::vector<TimelineFrame> frames = {fight.Step(INPUT_B | INPUT_RIGHT)};
            // Both actions have to keep the loop going, because the strike out of a dash begins as
            // 13 and turns into 12 on frame 3. The recording ends with the first frame of
            // standing, so 33 frames of strike make 34 entries.
            while ((frames.back().player[0].action == 12 || frames.back().player[0].action == 13) && frames.size() < 60)
                frames.push_back(fight.Step(0));
            ASSERT_EQ(frames.size(), 34u);
            std::int16_t strikeId = 0, objectId = 0;
            for (std::size_t f = 0; f < 33; ++f) {
                SCOPED_TRACE(f);
                const hmtest::TimelinePlayer& p = frames[f].player[0];
                EXPECT_EQ(p.action, c.dash && f < 3 ? 13 : 12);
                EXPECT_EQ(p.animId, 41);
                EXPECT_EQ(frames[f].sounds, f == 13 ? std::vector<int>{4} : std::vector<int>{});
                const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
                // The box against objects opens four frames before the one against players and
                // closes two after it. That gives one box on frames 9 to 12, two on 13 to 17 and
                // one on 18 and 19.
                const bool strikes = f >= 13 && f <= 17, objects = f >= 9 && f <= 19;
                ASSERT_EQ(boxes.size(), (strikes ? 1u : 0u) + (objects ? 1u : 0u));
                // Where the next box is to be read. The players' box comes first when there is
                // one, so the objects' box is at index 1 on frames 13 to 17 and at index 0 on the
                // others.
                std::size_t k = 0;
                if (strikes) {
                    ExpectBox(boxes[k], {{-16, 72, -38, -10, -18, 17}, kPoints[rating] * c.factor,
                                         7.0f - static_cast<float>(rating), 0, 3, true, 1.4f, -6.1f, 0, 3});
                    if (strikeId == 0) strikeId = boxes[k].attackId;
                    EXPECT_EQ(boxes[k].attackId, strikeId);
                    ++k;
                }
                if (objects) {
                    ExpectBox(boxes[k], {{-20, 80, -56, 0, -18, 17}, 0, 0, 10, 0, false, 0, 0, 0});
                    EXPECT_EQ(boxes[k].guardClass, 2);  // its power against field objects
                    if (objectId == 0) objectId = boxes[k].attackId;
                    EXPECT_EQ(boxes[k].attackId, objectId);
                }
            }
            // The two boxes are separate attacks, each with one id over its whole life. What one
            // of them has struck is therefore not mixed up with what the other has.
            EXPECT_NE(strikeId, objectId);
            EXPECT_EQ(frames.back().player[0].action, 0);  // standing from frame 33
            // Nothing struck: no seed.
            for (const TimelineFrame& frame : frames) EXPECT_TRUE(frame.objects.empty());
        }
    });
}

TEST(GaviMoves, BWithoutForwardIsTheBasesBAttack) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 22});
        GaviStands(fight, 0);
        // The roster number chosen above makes player 0 a gavi, which is what allows the cast to
        // reach the two flags. The leftover has to be set before the press, because the start of
        // the attack is what must clear it; otherwise a plain B attack could begin with a seed
        // still waiting.
        auto* gavi = static_cast<KakutouCharaGavi*>(fight.Behaviour(0));
        gavi->seedPending = 1;  // left over from a strike that threw nothing
        fight.Step(INPUT_B);
        EXPECT_EQ(fight.Last().player[0].action, 12);
        EXPECT_NE(fight.Last().player[0].animId, 41);
        EXPECT_EQ(gavi->forwardStrike, 0);
        EXPECT_EQ(gavi->seedPending, 0);
    });
}

// The seed's frame is the first frame of the box that strikes: 9 for the box against objects and
// 13 for the one against players. With both in reach the object is struck first, and the player
// struck four frames later must not bring out another seed.
struct SeedCase {
    const char* name;
    bool player, object;  // in reach: player 1, another's thrown object (from frame 9)
    std::size_t seedAt;   // the frame of the seed
};

const SeedCase kSeedCases[] = {
    {"a player struck", true, false, 13},
    {"only a field object struck", false, true, 9},
    {"an object, then a player: still one seed", true, true, 9},
};

// The strike throws one seed from gavi's hands when it strikes a player,
// or when only its box against objects strikes a field object.
TEST(GaviMoves, TheStrikeThrowsOneSeedWhenItStrikesAPlayerOrOnlyAFieldObject) {
    titletest::DataFolder();
    for (const SeedCase& c : kSeedCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            MoveTimeline fight({.roster = 22});
            GaviStands(fight, c.player ? 50 : 0);
            std::vector<TimelineFrame> frames = {fight.Step(INPUT_B | INPUT_RIGHT)};
            // Frames 0 to 8 are played before the object appears, so it is first there for frame
            // 9, when the box against objects opens. Added earlier it would have had time to fly
            // on from the chosen spot.
            for (int f = 1; f < 9; ++f) frames.push_back(fight.Step(0));
            if (c.object) {
                // Another's thrown object flying into the box's reach, out of gavi's.
                FieldObject* item = GetFieldObjectList()->CreateItem(0);
                // The spot is 70 ahead and 20 up, inside the box of -20 to 80 by -56 to 0. The
                // owner is player 1, so it is not gavi's own object, and the two flags set below
                // make it one that is flying and attacking.
                item->x = fight.State(0).x + 70;
                item->y = -20;
                item->z = 200;
                item->owner = 1;
                item->inFlight = item->attackOn = 1;
                GetFieldObjectList()->Add(item);
            }
            while (frames.back().player[0].action == 12 && frames.size() < 60) frames.push_back(fight.Step(0));
            // A frame's object list holds what was added on that frame, so a seed is noted once
            // although it lives on afterwards. Comparing the whole list of frames checks both when
            // it comes and that there is no second one.
            std::vector<std::size_t> seeds;
            for (std::size_t f = 0; f < frames.size(); ++f)
                for (const hmtest::TimelineObject& o : frames[f].objects)
                    if (o.kind == 100) seeds.push_back(f);
            ASSERT_EQ(seeds, std::vector<std::size_t>{c.seedAt});
            const std::size_t f = c.seedAt;
            const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
            ASSERT_FALSE(boxes.empty());
            if (c.object)
                EXPECT_EQ(boxes.back().struckObject, 1);
            else
                EXPECT_EQ(boxes[0].victims[0], 1);
            // The seed starts at gavi's own position, lifted by 21, on the frame the strike lands;
            // the position is compared with that same frame, so movement during the strike would
            // not upset it.
            const hmtest::TimelineObject& seed = frames[f].objects[0];
            EXPECT_EQ(seed.owner, 0);
            EXPECT_FLOAT_EQ(seed.x, frames[f].player[0].x);
            EXPECT_FLOAT_EQ(seed.y, frames[f].player[0].y - 21.0f);
            EXPECT_FLOAT_EQ(seed.z, frames[f].player[0].z);
            // In the case with both targets this shows that the player really was struck on frame
            // 13, so the single seed is not due to the second strike missing.
            if (c.player) {
                EXPECT_EQ(OwnBoxes(frames[13])[0].victims[0], 1);
            }
        });
    }
}

// The special plants one plant at gavi on frame 5 and two 47 to each side
// on frame 8; gavi stands again on frame 51.
TEST(GaviMoves, ThePlantingPutsOnePlantAtGaviThenOneToEachSide) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 22});
        GetFieldObjectList()->Clear();
        JumpAndLand(fight, 400, true);
        std::vector<TimelineFrame> frames = {fight.Step(INPUT_B)};
        // The look into the object list comes on frame 9, one after the side plants appear on
        // frame 8, while their positions are still those of the planting.
        for (int f = 1; f <= 9; ++f) frames.push_back(fight.Step(0));
        // The side plants set off 47 to each side.
        std::vector<float> plantedAt;
        for (FieldObject* o = GetFieldObjectList()->head.next; o; o = o->next)
            if (o->kind == 100) plantedAt.push_back(o->x);
        // The list keeps the order of planting: the centre at 400, then 353 on the left and 447 on
        // the right, 47 away each.
        EXPECT_EQ(plantedAt, (std::vector<float>{400, 353, 447}));
        while (frames.back().player[0].action == 58 && frames.size() < 80) frames.push_back(fight.Step(0));
        // 51 frames of planting and the first one of standing. No frame is added after this, so
        // the reference taken on the next line stays good.
        ASSERT_EQ(frames.size(), 52u);
        const hmtest::TimelinePlayer& p = frames[0].player[0];
        for (std::size_t f = 0; f < 51; ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(frames[f].player[0].action, 58);
            EXPECT_EQ(frames[f].player[0].animId, 42);
            if (f == 5) {
                ASSERT_EQ(frames[f].objects.size(), 1u);
                EXPECT_EQ(frames[f].objects[0].kind, 100);
                EXPECT_FLOAT_EQ(frames[f].objects[0].x, p.x);
            } else if (f == 8) {
                ASSERT_EQ(frames[f].objects.size(), 2u);
                EXPECT_EQ(frames[f].objects[0].kind, 100);
                EXPECT_EQ(frames[f].objects[1].kind, 100);
            } else {
                EXPECT_TRUE(frames[f].objects.empty());
            }
        }
        EXPECT_EQ(frames.back().player[0].action, 0);
    });
}

// The side plants follow each other up: a victim that only the right plant
// reaches makes both side plants sprout one more plant, the centre plant
// none.
TEST(GaviMoves, ASidePlantThatStrikesMakesBothSidePlantsSprout) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 22});
        GetFieldObjectList()->Clear();
        // The victim is placed after the landing, so that the jump neither touches nor moves it.
        JumpAndLand(fight, 400, true);
        // In the right plant's reach (447 +- 18), out of the centre's (400 +- 26).
        fight.Place(1, 462, 200, false);
        std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_B, 58);
        ASSERT_GT(frames.size(), 30u);
        std::vector<float> sprouts;
        // Starting at frame 9 skips the three plants themselves, which appear on frames 5 and 8.
        // What is still added later can only be sprouts, and these are expected 75 above the
        // floor.
        for (std::size_t f = 9; f < frames.size(); ++f)
            for (const hmtest::TimelineObject& o : frames[f].objects) {
                EXPECT_EQ(o.kind, 100);
                EXPECT_FLOAT_EQ(o.y, -75.0f);
                sprouts.push_back(o.x);
            }
        // Which side sprouts first is not part of the rule, so the positions are sorted. A sprout
        // at 353 is the telling one: the left plant struck nobody and followed the right one. A
        // sprout at 400 would make the list too long.
        std::sort(sprouts.begin(), sprouts.end());
        EXPECT_EQ(sprouts, (std::vector<float>{353, 447}));
        EXPECT_LT(frames.back().player[1].hitPoints, frames[0].player[1].hitPoints);
    });
}

struct NoFollowUpCase {
    const char* name;
    bool staggeringAhead;  // a staggering opponent in reach (the base's follow-up reach)
    int action;            // after B and forward beside a loose object
    bool picksUp;
};

const NoFollowUpCase kNoFollowUpCases[] = {
    {"nobody in reach: the strike gives way to the pick-up", false, 43, true},
    {"a staggering opponent in reach: the strike, no pick-up", true, 12, false},
};

TEST(GaviMoves, TheStrikeAtAStaggeringOpponentInReachOffersNoPickUp) {
    titletest::DataFolder();
    for (const NoFollowUpCase& c : kNoFollowUpCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            MoveTimeline fight({.roster = 22});
            GaviStands(fight, c.staggeringAhead ? 30 : 0);
            // Set after GaviStands, which runs two frames of its own; set before, the stagger
            // could have moved on by the time of the press. At 30 ahead the opponent is in reach
            // of the follow-up.
            if (c.staggeringAhead) fight.State(1).action = 29;
            FieldObject* loose = GetFieldObjectList()->CreateItem(0);
            // The object lies exactly where gavi stands, so it can be picked up in both cases and
            // the opponent alone decides. One step is enough, because the choice is made on the
            // frame of the press.
            loose->x = 400;
            loose->y = 0;
            loose->z = 200;
            GetFieldObjectList()->Add(loose);
            const TimelineFrame& f = fight.Step(INPUT_B | INPUT_RIGHT);
            EXPECT_EQ(f.player[0].action, c.action);
            EXPECT_EQ(fight.Record(0).carried.get() == loose, c.picksUp);
        });
    }
}

// --- Sotlag ---------------------------------------------------------------------

TEST(SotlagMoves, TheFlyingKickCrouchesFiveFramesThenFliesAndStrikesFromFrameSeven) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 9});
        for (bool right : {true, false}) {
            SCOPED_TRACE(right ? "facing right" : "facing left");
            const Leap leap = LeapFromLanding(fight, right, INPUT_B);
            // Crouched on the ground for frames 0 to 4; then 6 forward a
            // frame, rising 1.5 until frame 10.
            ExpectLeapPath(leap, right, 5, 6.0f, 1.5f, 10);
            const std::vector<TimelineFrame>& frames = leap.frames;
            // The kick goes by the second rating, where the slash and pim's leap go by the first.
            const int rating = fight.Record(0).profile.ratings[1];
            std::int16_t id = 0;
            for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
                SCOPED_TRACE(f);
                EXPECT_EQ(frames[f].sounds, f == 7 ? std::vector<int>{3} : std::vector<int>{});
                const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
                // There is no upper limit: the box stays out until the kick lands, however long
                // the flight is, under the one id taken on frame 7.
                ASSERT_EQ(boxes.size(), f >= 7 ? 1u : 0u);
                if (boxes.empty()) continue;
                const TimelineBox& b = boxes[0];
                // 32 wide facing right, 31 facing left.
                ExpectBox(b, {{10, right ? 42.0f : 41.0f, -45, -35, -18, 17}, kPoints[rating] * 2.5f,
                              7.0f - static_cast<float>(rating), 0, 4, true, 5.0f, -2.9f, 1});
                if (id == 0) id = b.attackId;
                EXPECT_NE(b.attackId, 0);
                EXPECT_EQ(b.attackId, id);
                EXPECT_EQ(b.facingRight, right ? 1 : 0);
            }
            // Landed with no extra frames.
            fight.Run(0, 7);
            EXPECT_EQ(fight.Last().player[0].action, 8);
            fight.Step(0);
            EXPECT_EQ(fight.Last().player[0].action, 0);
        }
    });
}

TEST(QuistelSotlagPimGaviMoves, TheSpecialStartsFromTheLandingOnly) {
    titletest::DataFolder();
    for (int roster : {6, 9, 13, 22}) {
        SCOPED_TRACE(roster);
        hmtest::RunInChild([roster] {
            // These are quistel, sotlag, pim and gavi in that order, each in a fight of its own.
            // The 12 is the action in which gavi's B attack from standing was seen above, as
            // against 58 for the special.
            MoveTimeline fight({.roster = roster});
            ExpectSpecialOnlyFromLanding(fight, INPUT_B, 12);
        });
    }
}

// --- Pim ------------------------------------------------------------------------

TEST(PimMoves, TheLeapSpinsForwardWithABoxOnEveryOddFrame) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 13});
        for (bool right : {true, false}) {
            SCOPED_TRACE(right ? "facing right" : "facing left");
            const Leap leap = LeapFromLanding(fight, right, INPUT_B);
            // 6.3 forward a frame, rising 2 until frame 5.
            ExpectLeapPath(leap, right, 0, 6.3f, 2.0f, 5);
            const std::vector<TimelineFrame>& frames = leap.frames;
            const float dir = right ? 1.0f : -1.0f;
            const int rating = fight.Record(0).profile.ratings[0];
            std::int16_t id = 0;
            for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
                SCOPED_TRACE(f);
                const hmtest::TimelinePlayer& p = frames[f].player[0];
                // Turning 25 degrees a frame about the sprite's centre.
                ASSERT_TRUE(p.hasTransform);
                EXPECT_EQ(p.transform.pivotFlags, 3);
                EXPECT_NEAR(p.transform.angle, dir * 0.43633f * static_cast<float>(f + 1), 1e-4);
                EXPECT_EQ(frames[f].sounds, f % 4 == 1 ? std::vector<int>{3} : std::vector<int>{});
                const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
                // Boxes on frames 1, 3, 5 and so on, sounds on 1, 5, 9: one sound for every second
                // box. The boxes come and go but keep one id.
                ASSERT_EQ(boxes.size(), f % 2 == 1 ? 1u : 0u);
                if (boxes.empty()) continue;
                const TimelineBox& b = boxes[0];
                ExpectBox(b, {{-18, 18, -50, -14, -18, 17}, kPoints[rating] * 0.6f, 7.0f - static_cast<float>(rating),
                              1, 0, true, 1.6f, -3.2f, 0, 3});
                if (id == 0) id = b.attackId;
                EXPECT_NE(b.attackId, 0);
                EXPECT_EQ(b.attackId, id);
                // Pim keeps the leap's id in the first scratch value. The star test further down
                // relies on this to make a box that pim takes for its own.
                EXPECT_EQ(p.scratch[0], id);
            }
            // Landed, drawn plainly again.
            EXPECT_FALSE(frames.back().player[0].hasTransform);
        }
    });
}

// The stars of one hit: eight of the own sheet around the middle of the
// body, 45 degrees apart and flying outwards, those of every second hit
// turned half a step; each lives 23 frames.
void ExpectStarburst(const TimelineFrame& frame, const hmtest::TimelinePlayer& pim, int animation) {
    std::vector<hmtest::EffectRow> stars;
    for (int i = 0; i < 8; ++i) {
        // The second animation turns the ring by 22.5 degrees, half the gap between two stars. An
        // angle of 0 points straight up, since the vertical speed is minus the cosine: star 2 of
        // animation 0, at 90 degrees, flies sideways at 2.1 with almost no vertical speed. Each
        // star's picture is turned to its own direction.
        const float theta = Radians(45.0f * static_cast<float>(i) + 22.5f * static_cast<float>(animation));
        stars.push_back({.anim = animation, .x = pim.x, .y = pim.y - 59, .z = pim.z + 16,
                         .look = hmtest::EffectLook{.life = 23, .fadeStart = 15, .flip = pim.facingRight,
                                                    .angle = theta, .pivotX = 16, .pivotY = 16, .order = 1,
                                                    .vx = 2.1f * std::sin(theta), .vy = -2.1f * std::cos(theta)}});
    }
    EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(frame), stars));
}

// Kind 1 with one id: a victim juggled by the leap is struck again on
// every odd frame while it stays in hit status 3 with the leap's id its
// newest; a second victim too.  Each hit bursts into stars, of the two
// animations in turn.
TEST(PimMoves, TheLeapStrikesItsVictimsOnEveryOddFrameWithAStarburstEachHit) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 13});
        JumpAndLand(fight, 300, true);
        // The two victims stand 14 and 16 ahead, within the box's 18, and 5 apart in depth, so
        // both are in the path from the first odd frame.
        fight.Place(1, fight.State(0).x + 14, 200, false);
        fight.Place(2, fight.State(0).x + 16, 205, false);
        const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_B, 58);
        int hits = 0;
        int struck[kPlayerCount] = {};
        for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
            SCOPED_TRACE(f);
            const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
            // An unused victim slot holds -1, so a -1 in the first one means that nobody was
            // struck. Such frames must show nothing from pim's own sheet, which ties the stars to
            // hits and not to boxes.
            if (boxes.empty() || boxes[0].victims[0] == -1) {
                for (const hmtest::TimelineEffect& e : frames[f].effects) EXPECT_FALSE(e.ownSheet);
                continue;
            }
            for (std::int16_t v : boxes[0].victims)
                if (v >= 0) ++struck[v];
            // The count before this hit chooses the animation, so the first burst uses 0, the
            // second 1 and the third 0 again. Two victims struck on the same frame make one burst
            // and add 1 to the count, not 2.
            ExpectStarburst(frames[f], frames[f].player[0], hits % 2);
            ++hits;
            EXPECT_EQ(frames[f].player[0].scratch[1], hits);
        }
        EXPECT_GE(struck[1], 3);  // again and again, not once
        EXPECT_GE(struck[2], 3);
    });
}

// --- A wall ---

const WallCase kWallCases[] = {
    {"quistel's crescent slash", 6, 12.5f, 1.0f},
    {"sotlag's kick", 9, 60, 6.0f},
    {"pim's leap", 13, 40, 6.3f},
};

// Only a player struck bursts into stars: a leap box that struck nothing
// but a field object adds none and leaves the count of hits.
TEST(PimMoves, ALeapBoxThatStrikesOnlyAFieldObjectBurstsIntoNoStars) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = 13});
        JumpAndLand(fight, 300, true);
        fight.Step(INPUT_B);
        for (int k = 0; k < 3; ++k) fight.Step(0);
        PlayerRecord& pim = fight.Record(0);
        KakutouChara* self = fight.Behaviour(0);
        ASSERT_EQ(pim.state.action, 58);
        // Counting by the sheet leaves out effects that belong to other players or to the common
        // sheets, so the difference before and after is pim's stars alone.
        auto stars = [&pim] {
            int n = 0;
            for (const auto& e : GetEffectManager()->effects) n += e->ownSheets == pim.effectSheet.get();
            return n;
        };
        const int before = stars();
        // This step's leap box, as the hit test leaves it.
        auto* leap = new AttackBox;
        // The id must be the one pim stored when the leap began, or LateUpdate would have no
        // reason to take the box for the leap's.
        leap->attackId = static_cast<std::int16_t>(self->scratch[0]);
        leap->struckObject = 1;
        GetAttackList()->Add(leap);
        // LateUpdate is called on its own, without a step of the fight, so the box keeps exactly
        // the marks set here and the count of effects changes through this call alone.
        self->LateUpdate(&pim);
        EXPECT_EQ(stars(), before);
        EXPECT_EQ(self->scratch[1], 0);
        // The same box now has a player as well as the object. The object's mark does not hold the
        // burst back: eight stars appear and the count goes to 1.
        leap->victims[0] = 3;
        self->LateUpdate(&pim);
        EXPECT_EQ(stars(), before + 8);
        EXPECT_EQ(self->scratch[1], 1);
    });
}

TEST(QuistelSotlagPimGaviMoves, AWallTurnsTheSpecialBackWithALightCrash) {
    titletest::DataFolder();
    // The table has the three specials that travel forward, with the forward speeds 1, 6 and 6.3
    // of the path tests. Gavi's planting is not among them.
    for (const WallCase& c : kWallCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] { ExpectTurnedBackByWall(c, INPUT_B); });
    }
}

}  // namespace

namespace {

// --- A whole fight ---

TEST(QuistelSotlagPimGaviFight, APersonAndComputerFightersFightToTheResultsTheSameTwiceWithTheirSpecials) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            // The title is started once and both fights are run after it, one behind the other in
            // the same process, so the second begins with whatever state the first has left.
            titletest::StartTitle();
            // Sotlag at the keys (player 0, B as it lands) against computer fighters pim, quistel and gavi.
            const MixedFight first = RunMixedFight({9, 13, 6, 22}, DIK_X, 3);
            EXPECT_EQ(first.result, 10);
            // The sets are indexed by player, and 58 is the special's action for all four
            // characters. These checks make sure the comparison below covers fights in which the
            // specials really were used, three of them chosen by the computer players.
            EXPECT_TRUE(first.specials[0].count(58)) << "the person's flying kick";
            EXPECT_TRUE(first.specials[1].count(58)) << "a computer pim's leap";
            EXPECT_TRUE(first.specials[2].count(58)) << "a computer quistel's crescent slash";
            EXPECT_TRUE(first.specials[3].count(58)) << "a computer gavi's planting";
            // The second fight gets the same arguments and must match the first. This is where the
            // draw counts in the tables above pay off: one draw more or less in a computer
            // player's answer shifts every later random choice, even when the key pressed is the
            // same.
            ExpectSameFight(first, RunMixedFight({9, 13, 6, 22}, DIK_X, 3));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

}  // namespace
