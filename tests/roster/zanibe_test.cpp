// zanibe: the floatier air rules, the fan sweep and the summons on the fight
// stage (their boxes, sounds and endings), the refusals, the glow over her
// animation 42, her computer player's answers with their draws, and a
// scripted fight of her against computer seats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "chara/animation_table.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "match/effect_sheet.h"
#include "match/field_object.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/core/headless.h"
#include "platform/d3d/draw_record.h"
#include "roster/zanibe.h"
#include "tests/frontend/title_fixture.h"
#include "tests/roster/roster_fixture.h"
#include "tests/roster/whole_fight.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

using rostertest::OwnBoxes;
using rostertest::kPoints;

constexpr int kZanibe = 10;
constexpr std::int16_t A = INPUT_A, B = INPUT_B;

// --- The floatier air rules ---------------------------------------------------------------

TEST(ZanibeAir, SlotsFiftyEightAndFiftyNineAreTheFloatyOnes) {
    const float speeds[] = {-4.0f, -1.0f, 2.0f, 14.9f};
    for (float vy : speeds) {
        for (int frames : {2, 5, 9}) {
            KakutouCharaZanibe zanibe, twin;
            zanibe.riseFrames = twin.riseFrames = static_cast<std::int16_t>(frames);
            CharaBehaviour& slots = zanibe;
            EXPECT_FLOAT_EQ(slots.VerticalStep(-1, vy, 3), twin.FloatyVerticalStep(frames, vy, 3));
        }
    }
    std::int16_t history[kInputHistory] = {INPUT_RIGHT};
    for (int keep : {0, 1}) {
        KakutouCharaZanibe zanibe;
        CharaBehaviour& slots = zanibe;
        EXPECT_FLOAT_EQ(slots.AirControl(history, 2.6f, 0.0f, 0.0f, keep),
                        zanibe.WideAirControl(history, 2.6f, 0.0f, 0.0f, keep));
    }
}

// --- The moves on the fight stage ------------------------------------------------------------

// Player 0 jumps from (x, z) and presses `key` on the fifth air frame;
// the frames from the press until the move ends.
std::vector<hmtest::TimelineFrame> JumpAndPress(hmtest::MoveTimeline& fight, float x, float z, std::uint16_t key,
                                                int action, bool right = true) {
    fight.Place(0, x, z, right);
    for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 900, 400 + 20.0f * static_cast<float>(i), false);
    fight.Step(INPUT_C);
    for (int f = 0; f < 40 && fight.Last().player[0].action != 6; ++f) fight.Step(0);
    EXPECT_EQ(fight.Last().player[0].action, 6);
    fight.Run(0, 4);
    return rostertest::PlayAction(fight, key, action, 130);
}

// Player 0 in the air at (300, y, 300) facing right, the others out of reach.
void InTheAir(hmtest::MoveTimeline& fight, float y) {
    fight.Place(0, 300, 300, true);
    for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 100, 100 + 20.0f * static_cast<float>(i), false);
    MotionState& s = fight.State(0);
    s.y = y;
    s.airborne = 1;
    s.action = 6;
}

TEST(Zanibe, AirAGlidesWithASlidingFanBoxThenSteersWide) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({.roster = kZanibe});
        const std::vector<hmtest::TimelineFrame> frames = JumpAndPress(fight, 300, 240, A, 22);
        ASSERT_GE(frames.size(), 2u);
        EXPECT_EQ(frames[0].player[0].action, 22);
        EXPECT_EQ(frames[0].player[0].animId, 42);
        const float damage = kPoints[fight.Record(0).profile.ratings[0]] * 3.0f;
        const float bonus = static_cast<float>(7 - fight.Record(0).profile.ratings[0]);
        std::int16_t id = 0;
        for (int f = 0; f + 1 < static_cast<int>(frames.size()); ++f) {
            SCOPED_TRACE(f);
            const std::vector<hmtest::TimelineBox> boxes = OwnBoxes(frames[f]);
            if (f < 6 || f > 33) {
                EXPECT_TRUE(boxes.empty());
                continue;
            }
            ASSERT_EQ(boxes.size(), 1u);
            const float g = static_cast<float>(f - 6);
            rostertest::ExpectBox(boxes[0], {{-24 + 1.5f * g, 12 + 1.7f * g, -42, -18, -18, 17}, damage, bonus, 0, 3,
                                             true, 1.0f, -3.0f, 0});
            if (id == 0) id = boxes[0].attackId;
            EXPECT_EQ(boxes[0].attackId, id);  // one id for the whole sweep
        }
        EXPECT_EQ(frames[6].sounds, (std::vector<int>{37}));
        // Rising faster at the start, gliding forward.
        EXPECT_LT(frames[12].player[0].y, frames[1].player[0].y);
        EXPECT_GT(frames[12].player[0].x, frames[1].player[0].x);
        // From a jump it lands, or ends on frame 50 (see below).
        EXPECT_LE(frames.size(), 51u);
        EXPECT_TRUE(frames.back().player[0].action == 8 || frames.back().player[0].action == 10);
    });
}

// Refused in the back strip outside the middle, and below height 5; the
// summons below the floor line.  Refused: the airborne variant at once with
// wide steering.
struct RefusalCase {
    const char* name;
    bool summons;
    float x, y, z;
    int action;
};
const RefusalCase kRefusals[] = {
    {"sweep in the middle", false, 300, -40, 200, 22},
    {"sweep in the back strip left of 60", false, 59, -40, 229, 10},
    {"sweep in the back strip right of 686", false, 687, -40, 200, 10},
    {"sweep at x 60 in the back strip", false, 60, -40, 200, 22},
    {"sweep at the strip's edge 230 deep", false, 40, -40, 230, 22},
    {"sweep at height 5", false, 300, 5, 300, 22},
    {"sweep below height 5", false, 300, 5.5f, 300, 10},
    {"summons on the floor line", true, 300, 0, 300, 21},
    {"summons below the floor line", true, 300, 0.5f, 300, 10},
};

TEST(Zanibe, TheMovesAreRefusedOutOfPlace) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({.roster = kZanibe});
        for (const RefusalCase& c : kRefusals) {
            SCOPED_TRACE(c.name);
            rostertest::Fresh(fight);
            fight.Place(0, c.x, c.z, true);
            MotionState& s = fight.State(0);
            s.y = c.y;
            s.airborne = 1;
            s.action = 6;
            KakutouChara* zanibe = fight.Behaviour(0);
            if (c.summons)
                zanibe->AirAttackB(&fight.Record(0), 21);
            else
                zanibe->AirAttackA(&fight.Record(0), 22);
            EXPECT_EQ(fight.State(0).action, c.action);
            // Refused: the airborne variant keeps the flag (its word 0), wide steering.
            if (c.action == 10) {
                EXPECT_EQ(zanibe->scratch[0], 1);
            }
        }
    });
}

// High up, the sweep glides its 50 frames and hands over to the airborne
// variant with wide steering; out of a dash jump its box strikes harder.
TEST(Zanibe, ASweepOutOfADashJumpStrikesHarderAndEndsSteeringWide) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({.roster = kZanibe});
        for (int before : {6, 7}) {
            SCOPED_TRACE(before);
            rostertest::Fresh(fight);
            fight.Place(0, 300, 300, true);
            MotionState& s = fight.State(0);
            s.y = -200;
            s.airborne = 1;
            s.action = before;
            fight.Behaviour(0)->AirAttackA(&fight.Record(0), 23);
            EXPECT_EQ(fight.State(0).action, 23);
            fight.Run(0, 6);
            const std::vector<hmtest::TimelineBox> boxes = OwnBoxes(fight.Last());
            ASSERT_EQ(boxes.size(), 1u);
            const float points = kPoints[fight.Record(0).profile.ratings[0]];
            EXPECT_FLOAT_EQ(boxes[0].damage, points * (before == 7 ? 3.4f : 3.0f));
            fight.Run(0, 44);  // to frame 50
            EXPECT_EQ(fight.Frames()[fight.Frames().size() - 2].player[0].action, 23);
            EXPECT_EQ(fight.Last().player[0].action, 10);
            EXPECT_EQ(fight.Last().player[0].scratch[0], 1);  // the airborne variant's flag: wide steering
        }
    });
}

// Up or down held as the sweep begins steers it across the depth the whole glide.
TEST(Zanibe, TheSweepDriftsInDepthWithUpOrDownHeld) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        struct Case {
            const char* name;
            std::uint16_t held;
            float vz;
        };
        const Case cases[] = {{"nothing held", 0, 0.0f}, {"up held", INPUT_UP, -0.75f}, {"down held", INPUT_DOWN, 0.75f}};
        hmtest::MoveTimeline fight({.roster = kZanibe});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            rostertest::Fresh(fight);
            const std::vector<hmtest::TimelineFrame> frames =
                JumpAndPress(fight, 300, 300, static_cast<std::uint16_t>(A | c.held), 22);
            ASSERT_GE(frames.size(), 12u);
            EXPECT_EQ(frames[0].player[0].action, 22);
            EXPECT_FLOAT_EQ(frames[0].player[0].Speed(2), c.vz);
            EXPECT_NEAR(frames[10].player[0].z - frames[9].player[0].z, c.vz, 1e-4);
        }
    });
}

// A wall ends the sweep in the airborne variant with narrow steering; high
// up (76 or more above the floor line) it also costs 13 frames of cooldown.
TEST(Zanibe, ASweepIntoAWallHighUpCostsCooldown) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        // The cooldown over the wall crash's own, which the low case shows.
        struct Case {
            float y;
            int extra;
        };
        const Case cases[] = {{-40, 0}, {-60, 0}, {-200, 13}, {-100, 13}};
        hmtest::MoveTimeline fight({.roster = kZanibe});
        rostertest::WalledArena(340);
        int crash = -1;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.y);
            rostertest::Fresh(fight);
            InTheAir(fight, c.y);
            fight.Behaviour(0)->AirAttackA(&fight.Record(0), 22);
            ASSERT_EQ(fight.State(0).action, 22);
            int f = 0;
            while (fight.State(0).action == 22 && f++ < 40) fight.Step(0);
            ASSERT_EQ(fight.State(0).action, 10);
            EXPECT_EQ(fight.Behaviour(0)->scratch[0], 0);  // narrow steering
            if (crash < 0) crash = fight.Last().player[0].attackCooldown;
            EXPECT_EQ(fight.Last().player[0].attackCooldown, crash + c.extra);
        }
    });
}

TEST(Zanibe, AirBHangsWhileBeamsAndPillarsStrike) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({.roster = kZanibe});
        const std::vector<hmtest::TimelineFrame> frames = JumpAndPress(fight, 300, 240, B, 21);
        ASSERT_GE(frames.size(), 90u);
        EXPECT_EQ(frames[0].player[0].animId, 41);
        // Rising 1.2 a frame to frame 18, then hanging still to frame 84.
        EXPECT_NEAR(frames[17].player[0].y - frames[16].player[0].y, -1.2f, 1e-4);
        EXPECT_FLOAT_EQ(frames[40].player[0].y, frames[18].player[0].y);
        EXPECT_FLOAT_EQ(frames[84].player[0].y, frames[18].player[0].y);
        EXPECT_EQ(frames[44].sounds, (std::vector<int>{38}));
        const float y = frames[46].player[0].y;
        std::int16_t previous = 0;
        for (int f = 40; f <= 75; ++f) {
            SCOPED_TRACE(f);
            const std::vector<hmtest::TimelineBox> boxes = OwnBoxes(frames[f]);
            if (f < 46 || f > 71) {
                EXPECT_TRUE(boxes.empty());
                continue;
            }
            // The pillars down to the floor line on both sides, then the wave
            // and floor boxes at each of the four beams' feet.
            int pillarBoxes = 0;
            for (float top : {-65.0f, -30.0f})
                for (int j = 0; y + top + 18.0f * static_cast<float>(j) < 0.0f; ++j) pillarBoxes += 2;
            ASSERT_EQ(static_cast<int>(boxes.size()), pillarBoxes + 8);
            const hmtest::TimelineBox& first = boxes[0];
            rostertest::ExpectBox(first, {{36, 42, -65 - 6, -65 + 6, -12, 17}, 9.0f, 5.0f, 2, 3, true, 0.5f, -1.2f, 0, 3});
            EXPECT_EQ(first.facingRight, 1);
            EXPECT_EQ(boxes[1].facingRight, 0);
            EXPECT_NEAR(boxes[1].worldX0 - frames[f].player[0].x, -42, 1e-3);
            EXPECT_EQ(first.noBonus, 1);
            if (f == 46) previous = first.followIds[0];  // the id taken as the summons began
            if ((f - 46) % 3 == 0) {
                EXPECT_NE(first.followIds[0], 0);
                EXPECT_NE(first.attackId, previous);
                EXPECT_EQ(first.followIds[0], previous);
                previous = first.attackId;
            }
            EXPECT_EQ(first.attackId, previous);
            // Every pillar box where it stands: on both sides, the inner
            // pillar 39 out coming 0.78 closer and the outer 84 out going 1.56
            // farther for every 18 lower; each facing out on its own side.
            const float x = frames[f].player[0].x;
            std::size_t n = 0;
            for (const auto& [across, top, lean] :
                 {std::tuple{39.0f, -65.0f, -0.78f}, std::tuple{84.0f, -30.0f, 1.56f}}) {
                for (int j = 0; y + top + 18.0f * static_cast<float>(j) < 0.0f; ++j) {
                    const float h = y + top + 18.0f * static_cast<float>(j);
                    for (const float side : {1.0f, -1.0f}) {
                        SCOPED_TRACE(testing::Message() << "pillar " << across << ", step " << j << ", side " << side);
                        ASSERT_LT(n, boxes.size());
                        const hmtest::TimelineBox& b = boxes[n++];
                        const float cx = x + side * (across + lean * static_cast<float>(j));
                        EXPECT_NEAR(b.worldX0, cx - 3, 1e-3);
                        EXPECT_NEAR(b.worldX1, cx + 3, 1e-3);
                        EXPECT_NEAR(b.worldY0, h - 6, 1e-3);
                        EXPECT_NEAR(b.worldY1, h + 6, 1e-3);
                        EXPECT_EQ(b.facingRight, side > 0 ? 1 : 0);
                        EXPECT_EQ(b.kind, 2);
                    }
                }
            }
            // The ground boxes stand at the four beams' feet in the order of
            // the columns (+39, -39, +84, -84), each foot moved from under the
            // beam's top by (y + 17) times the sine of the beam's tilt, facing
            // her way.
            const float feet[4] = {x + 39 + (y + 17) * std::sin(0.0523598f), x - 39 + (y + 17) * std::sin(-0.0523598f),
                                   x + 84 + (y + 17) * std::sin(-0.1047197f), x - 84 + (y + 17) * std::sin(0.1047197f)};
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(testing::Message() << "column " << k);
                const hmtest::TimelineBox& w = boxes[static_cast<std::size_t>(pillarBoxes + 2 * k)];
                const hmtest::TimelineBox& fl = boxes[static_cast<std::size_t>(pillarBoxes + 2 * k + 1)];
                EXPECT_NEAR(w.worldX0, feet[k] - 32, 1e-3);
                EXPECT_NEAR(w.worldX1, feet[k] + 32, 1e-3);
                EXPECT_NEAR(fl.worldX0, feet[k] - 16, 1e-3);
                EXPECT_NEAR(fl.worldX1, feet[k] + 16, 1e-3);
                EXPECT_EQ(w.kind, 4);
                EXPECT_EQ(fl.kind, 6);
                EXPECT_EQ(w.facingRight, 1);
                EXPECT_EQ(fl.facingRight, 1);
            }
            const hmtest::TimelineBox& wave = boxes[pillarBoxes];
            const hmtest::TimelineBox& floor = boxes[pillarBoxes + 1];
            EXPECT_FLOAT_EQ(wave.worldY0, -8);
            EXPECT_FLOAT_EQ(wave.worldY1, 1);
            EXPECT_FLOAT_EQ(wave.worldX1 - wave.worldX0, 64);
            EXPECT_FLOAT_EQ(wave.damage, 5.0f);
            EXPECT_EQ(wave.kind, 4);
            EXPECT_FLOAT_EQ(wave.knockX, 1.0f);
            EXPECT_FLOAT_EQ(wave.knockY, -3.0f);
            EXPECT_EQ(wave.wrapper, 1);
            EXPECT_EQ(wave.knockDown, 0);
            EXPECT_EQ(wave.sparkKind, 0);
            EXPECT_FLOAT_EQ(floor.worldX1 - floor.worldX0, 32);
            EXPECT_FLOAT_EQ(floor.worldZ1 - floor.worldZ0, 36);
            EXPECT_EQ(floor.kind, 6);
            EXPECT_EQ(floor.reviveAdjust, 40);
            EXPECT_FLOAT_EQ(floor.knockX, 0.0f);
            EXPECT_FLOAT_EQ(floor.knockY, 0.0f);
            EXPECT_EQ(floor.wrapper, 1);
            EXPECT_EQ(floor.sparkKind, 0);
            EXPECT_EQ(wave.attackId, first.attackId);
        }
        const hmtest::TimelineFrame& after = frames.back();
        if (frames.size() == 110u)
            EXPECT_EQ(after.player[0].action, 10);
        else
            EXPECT_EQ(after.player[0].action, 8);
    });
}

// High up, the summons hangs to frame 84, falls from frame 85 with the
// floaty vertical step, and hands over to the airborne variant
// with narrow steering on frame 109.
TEST(Zanibe, TheSummonsFallsFromFrame85ThenSteersNarrow) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({.roster = kZanibe});
        InTheAir(fight, -200);
        KakutouChara* zanibe = fight.Behaviour(0);
        zanibe->AirAttackB(&fight.Record(0), 21);
        ASSERT_EQ(fight.State(0).action, 21);
        zanibe->riseFrames = 10;  // long in the air: the floaty step gathers speed at once
        fight.Run(0, 109);
        const std::vector<hmtest::TimelineFrame>& all = fight.Frames();
        ASSERT_EQ(all.size(), 109u);
        const auto at = [&](int f) { return all[static_cast<std::size_t>(f - 1)].player[0]; };
        EXPECT_EQ(at(85).actionFrames, 85);
        EXPECT_FLOAT_EQ(at(84).y, at(18).y);
        EXPECT_FLOAT_EQ(at(84).z, 300.0f);
        float step = 0;
        for (int f = 85; f <= 108; ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(at(f).action, 21);
            EXPECT_GT(at(f).y - at(f - 1).y, step);  // falling faster each frame
            step = at(f).y - at(f - 1).y;
            EXPECT_FLOAT_EQ(at(f).z, 300.0f);  // the depth speed stopped on frame 18
        }
        EXPECT_GT(at(108).y, at(84).y);
        EXPECT_EQ(at(109).action, 10);
        EXPECT_EQ(zanibe->scratch[0], 0);  // narrow steering
    });
}

// A wall within 45 of her closes the inner column on that side: its beam,
// splash and ground boxes stay away for the rest of the move.
TEST(Zanibe, ABeamBlockedByAWallStaysDark) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({.roster = kZanibe});
        rostertest::WalledArena(340);
        InTheAir(fight, -30);
        fight.Behaviour(0)->AirAttackB(&fight.Record(0), 21);
        fight.Run(0, 50);
        KakutouChara* zanibe = fight.Behaviour(0);
        EXPECT_EQ(zanibe->scratch[6], 0);  // +39 closed by the wall at 340
        EXPECT_EQ(zanibe->scratch[7], 1);
        EXPECT_EQ(zanibe->scratch[8], 0);  // +84 too
        EXPECT_EQ(zanibe->scratch[9], 1);
        int groundBoxes = 0;
        for (const hmtest::TimelineBox& b : OwnBoxes(fight.Last()))
            if (b.kind == 4 || b.kind == 6) {
                ++groundBoxes;
                EXPECT_LT(b.worldX1, 300.0f);  // only the left side's
            }
        EXPECT_EQ(groundBoxes, 4);
    });
}

// --- Her pictures ------------------------------------------------------------------------------

// Her own-sheet effects of one animation added in a frame.
std::vector<hmtest::TimelineEffect> Pictures(const hmtest::TimelineFrame& frame, int anim) {
    std::vector<hmtest::TimelineEffect> out;
    for (const hmtest::TimelineEffect& e : frame.effects)
        if (e.ownSheet && e.kind == -1 && e.anim == anim) out.push_back(e);
    return out;
}

float Deg(float degrees) { return degrees * 3.14159265f / 180.0f; }
std::uint32_t White(int alpha) { return static_cast<std::uint32_t>(alpha) << 24 | 0xFFFFFFu; }

// The fan follows her to frame 27, fading in to frame 10 and out from 27,
// pushed ahead to frame 12 and drawn back after; butterflies leave on
// frames 9, 16, 23 and 30 and drift back; ahead and back along her facing
// either way.
TEST(ZanibePictures, TheFanAndTheButterfliesOfTheSweep) {
    titletest::DataFolder();
    for (const bool right : {true, false}) hmtest::RunInChild([right] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        const float dir = right ? 1.0f : -1.0f;
        hmtest::MoveTimeline fight({.roster = kZanibe});
        const std::vector<hmtest::TimelineFrame> frames = JumpAndPress(fight, 300, 240, A, 22, right);
        ASSERT_GE(frames.size(), 36u);
        const hmtest::TimelinePlayer& at27 = frames[27].player[0];
        for (int f = 0; f <= 35; ++f) {
            SCOPED_TRACE(f);
            const hmtest::TimelinePlayer& p = frames[static_cast<std::size_t>(f)].player[0];
            const std::vector<hmtest::TimelineEffect> fan = Pictures(frames[static_cast<std::size_t>(f)], 11);
            if (f < 5) {
                EXPECT_TRUE(fan.empty());
            } else {
                ASSERT_EQ(fan.size(), 1u);
                const hmtest::TimelinePlayer& anchor = f <= 27 ? p : at27;
                const float d = f <= 12 ? static_cast<float>(f) : 18.0f - 2.2f * static_cast<float>(f - 12);
                const int alpha = f <= 10 ? 21 * (f - 4) : f >= 27 ? std::max(0, 494 - 10 * f) : 128;
                EXPECT_TRUE(hmtest::EffectIs(
                    fan[0], {.anim = 11, .x = p.x + dir * d, .y = anchor.y - 57, .z = anchor.z + 17,
                             .look = hmtest::EffectLook{.life = 1, .fadeStart = 1, .colour = White(alpha),
                                                        .flip = right, .animTick = f - 5}}));
            }
            const std::vector<hmtest::TimelineEffect> butterflies = Pictures(frames[static_cast<std::size_t>(f)], 10);
            if (f != 9 && f != 16 && f != 23 && f != 30) {
                EXPECT_TRUE(butterflies.empty());
                continue;
            }
            ASSERT_EQ(butterflies.size(), 1u);
            const float theta = Deg(static_cast<float>(260 - 9 * f));
            const float late = static_cast<float>(f - 5);
            EXPECT_TRUE(hmtest::EffectIs(
                butterflies[0],
                {.anim = 10, .x = p.x + dir * 54 * std::sin(theta), .y = p.y - (14.04f * std::cos(theta) + 61 - late),
                 .z = p.z + 17 - late,
                 .look = hmtest::EffectLook{.life = 40, .fadeStart = 28, .colour = 0x80FFFFFF, .fadeOutGrey = 128,
                                            .flip = right, .scaleX = 0.3f, .scaleY = 0.3f, .vx = dir * 2.1f,
                                            .ax = dir * -0.045f}}));
        }
    });
}

float BeamWidthAt(int f) {
    if (f >= 44 && f <= 47) return 0.02f + 0.085f * static_cast<float>(f - 41);
    if ((f >= 48 && f <= 71) || f == 83) return 0.36f;
    if (f >= 72 && f <= 75) return 0.02f + 0.085f * static_cast<float>(f - 71);
    return 0.02f;
}

// The summons' halo over the point she rose to, its rings of sparks, the
// glows and beams over the four columns with a splash at each foot, and
// the halo on her, frame by frame over an open floor.
TEST(ZanibePictures, TheSummonsHaloRingsBeamsAndSplashes) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({.roster = kZanibe});
        const std::vector<hmtest::TimelineFrame> frames = JumpAndPress(fight, 300, 240, B, 21);
        ASSERT_GE(frames.size(), 105u);
        const hmtest::TimelinePlayer& hang = frames[18].player[0];  // the height she rose to
        for (int f = 0; f <= 104; ++f) {
            SCOPED_TRACE(f);
            const hmtest::TimelineFrame& frame = frames[static_cast<std::size_t>(f)];
            const hmtest::TimelinePlayer& p = frame.player[0];
            // Halos: over the anchor (life 4) on frames 1..92, on her (life 1) with the beams.
            std::vector<hmtest::TimelineEffect> anchorHalo, ownHalo;
            for (const hmtest::TimelineEffect& e : Pictures(frame, 6)) (e.look.life == 4 ? anchorHalo : ownHalo).push_back(e);
            if (f >= 1 && f <= 92) {
                ASSERT_EQ(anchorHalo.size(), 1u);
                const float sx = f <= 7 ? 0.22f + 0.031f * static_cast<float>(f) : 0.44f;
                const float sy = f <= 11 ? 0.11f : f <= 22 ? 0.11f + 0.033f * static_cast<float>(f - 12) : 0.44f;
                EXPECT_TRUE(hmtest::EffectIs(
                    anchorHalo[0], {.anim = 6, .x = hang.x, .y = hang.y - 33, .z = hang.z - 1,
                                    .look = hmtest::EffectLook{.life = 4, .fadeStart = 4, .colour = 0x40FFFFFF,
                                                               .blendMode = BLEND_ALPHA, .scaleX = sx, .scaleY = sy}}));
            } else {
                EXPECT_TRUE(anchorHalo.empty());
            }
            const bool beams = f >= 27 && f <= 83;
            ASSERT_EQ(ownHalo.size(), beams ? 1u : 0u);
            if (beams) {
                EXPECT_TRUE(hmtest::EffectIs(
                    ownHalo[0], {.anim = 6, .x = p.x, .y = p.y - 33, .z = p.z - 1,
                                 .look = hmtest::EffectLook{.life = 1, .fadeStart = 1, .blendMode = BLEND_ALPHA,
                                                            .scaleX = 0.44f, .scaleY = 0.44f}}));
            }
            // Rings: three sparks a side on each ring, frames 40..104.
            const std::vector<hmtest::TimelineEffect> inner = Pictures(frame, 7), outer = Pictures(frame, 8);
            if (f >= 40) {
                ASSERT_EQ(inner.size(), 6u);
                ASSERT_EQ(outer.size(), 6u);
                const int alpha = f < 46 ? 32 * (f - 39) : f > 86 ? 192 + 10 * (86 - f) : 192;
                const float r = 0.6f * static_cast<float>(f - 44) + 3.0f;
                // Right side first, three sparks on each ring, each turned
                // 45 degrees off its place on the ring.
                for (int k = 0; k < 6; ++k) {
                    SCOPED_TRACE(k);
                    const int sigma = k / 3, j = k % 3;
                    const float side = sigma == 0 ? 1.0f : -1.0f;
                    const float ti = static_cast<float>(2 * (40 - 30 * sigma - 60 * j - f));
                    const float to = static_cast<float>(2 * (f + 30 * sigma + 60 * j) - 80);
                    const hmtest::EffectLook spark{.life = 1, .fadeStart = 1, .colour = White(alpha), .flip = 1,
                                                   .scaleX = 0.28f, .scaleY = 0.28f, .pivotFlags = 3};
                    hmtest::EffectLook turned = spark;
                    turned.angle = Deg(ti - 45);
                    EXPECT_TRUE(hmtest::EffectIs(inner[static_cast<std::size_t>(k)],
                                                 {.anim = 7, .x = hang.x + r * std::sin(Deg(ti)) + side * 39,
                                                  .y = hang.y - (r * std::cos(Deg(ti)) + 82), .z = hang.z + 17,
                                                  .look = turned}));
                    turned.angle = Deg(to + 45);
                    EXPECT_TRUE(hmtest::EffectIs(outer[static_cast<std::size_t>(k)],
                                                 {.anim = 8, .x = hang.x + r * std::sin(Deg(to)) + side * 84,
                                                  .y = hang.y - (r * std::cos(Deg(to)) + 47), .z = hang.z + 17,
                                                  .look = turned}));
                }
            } else {
                EXPECT_TRUE(inner.empty());
                EXPECT_TRUE(outer.empty());
            }
            // Glows (0, 3) and beams (1, 4) over the four columns, inner right first.
            const std::vector<hmtest::TimelineEffect> innerGlow = Pictures(frame, 0), outerGlow = Pictures(frame, 3);
            const std::vector<hmtest::TimelineEffect> innerBeam = Pictures(frame, 1), outerBeam = Pictures(frame, 4);
            const std::vector<hmtest::TimelineEffect> innerSplash = Pictures(frame, 2), outerSplash = Pictures(frame, 5);
            if (!beams) {
                EXPECT_TRUE(innerGlow.empty() && outerGlow.empty() && innerBeam.empty() && outerBeam.empty());
                EXPECT_TRUE(innerSplash.empty() && outerSplash.empty());
                continue;
            }
            ASSERT_EQ(innerGlow.size(), 2u);
            ASSERT_EQ(outerGlow.size(), 2u);
            const hmtest::EffectLook glow{.life = 12, .fadeStart = 12, .colour = 0x15FFFFFF, .flip = 1, .scaleX = 0.36f,
                                          .scaleY = 0.36f};
            for (int k = 0; k < 2; ++k) {
                const float side = k == 0 ? 1.0f : -1.0f;
                EXPECT_TRUE(hmtest::EffectIs(innerGlow[static_cast<std::size_t>(k)],
                                             {.anim = 0, .x = p.x + side * 39, .y = p.y - 82, .z = p.z + 17, .look = glow}));
                EXPECT_TRUE(hmtest::EffectIs(outerGlow[static_cast<std::size_t>(k)],
                                             {.anim = 3, .x = p.x + side * 84, .y = p.y - 47, .z = p.z + 17, .look = glow}));
            }
            ASSERT_EQ(innerBeam.size(), 2u);
            ASSERT_EQ(outerBeam.size(), 2u);
            const bool splash = f >= 42 && f <= 77;
            ASSERT_EQ(innerSplash.size(), splash ? 2u : 0u);
            ASSERT_EQ(outerSplash.size(), splash ? 2u : 0u);
            struct Column {
                const hmtest::TimelineEffect* beam;
                const hmtest::TimelineEffect* splash;
                int beamAnim, splashAnim;
                float across, top, reach, tilt, splashSide;
            };
            const Column columns[] = {
                {&innerBeam[0], splash ? &innerSplash[0] : nullptr, 1, 2, 39, -82, 65, Deg(3), -6},
                {&innerBeam[1], splash ? &innerSplash[1] : nullptr, 1, 2, -39, -82, 65, Deg(-3), 6},
                {&outerBeam[0], splash ? &outerSplash[0] : nullptr, 4, 5, 84, -47, 30, Deg(-6), 6},
                {&outerBeam[1], splash ? &outerSplash[1] : nullptr, 4, 5, -84, -47, 30, Deg(6), -6},
            };
            for (const Column& c : columns) {
                SCOPED_TRACE(c.across);
                // The beam hangs from its top down to the floor, tilted, as
                // wide as the frame makes it.
                const float length = c.reach - p.y;
                EXPECT_TRUE(hmtest::EffectIs(
                    *c.beam, {.anim = c.beamAnim, .x = p.x + c.across, .y = p.y + c.top + length / 2, .z = p.z + 17,
                              .look = hmtest::EffectLook{.life = 12, .fadeStart = 12, .colour = 0x15FFFFFF, .flip = 1,
                                                         .scaleX = BeamWidthAt(f), .angle = c.tilt, .pivotY = 2,
                                                         .pivotFlags = 1, .sourceW = 124, .sourceH = length}}));
                if (!c.splash) continue;
                const float foot = p.x + c.across + (p.y + 17) * std::sin(c.tilt);
                EXPECT_TRUE(hmtest::EffectIs(
                    *c.splash, {.anim = c.splashAnim, .x = foot + c.splashSide, .y = 0, .z = p.z,
                                .look = hmtest::EffectLook{.life = 6, .fadeStart = 6, .colour = 0x20FFFFFF,
                                                           .drawFlags = 3, .flip = 1, .lowerLayer = 1, .scaleX = 0.63f,
                                                           .scaleY = 0.23f, .angle = Deg(28.0f * static_cast<float>(f)),
                                                           .pivotFlags = 3, .order = 1}}));
            }
        }
    });
}

// While animation 42 plays her glow is drawn additively, with linear
// filtering, from the effect sheet's rectangle 9 moved 108 to the right for
// each of the animation's pictures, standing 8 right of and 23 below her
// feet, mirrored facing right; no glow with any other animation.
TEST(ZanibePictures, TheGlowOverAnimation42) {
    titletest::DataFolder();
    for (bool facingRight : {true, false}) hmtest::RunInChild([&] {
        SCOPED_TRACE(facingRight ? "facing right" : "facing left");
        hmtest::MoveTimeline fight({.roster = kZanibe, .draw = true});
        InTheAir(fight, -80);
        fight.State(0).facingRight = facingRight;
        PlayerRecord& record = fight.Record(0);
        fight.Behaviour(0)->AirAttackA(&record, 22);
        ASSERT_EQ(record.state.animId, 42);
        const SpriteCell glow = record.effectSheet->sheet->cells[9];
        std::set<int> pictures;
        platform::headless::KeepDrawnFrames(true);
        for (int f = 0; f < 30; ++f) {
            SCOPED_TRACE(f);
            platform::headless::ClearDrawnFrames();
            fight.Step(0);
            const MotionState& s = record.state;
            ASSERT_EQ(s.animId, 42);
            AnimFrame shown;
            PlayerManager::GetAnimFrame(&shown, s, record.animations.get());
            const int i = shown.cell < 60 ? shown.cell - 54 : shown.cell - 56;
            pictures.insert(i);
            const platform::headless::TexelRect source{glow.x + 108.0f * static_cast<float>(i), glow.y, glow.w, glow.h};
            std::vector<platform::headless::Draw> glows;
            for (const platform::headless::DrawnFrame& drawn : platform::headless::DrawnFrames())
                for (const platform::headless::Draw& d : drawn.draws)
                    if (d.textureName == "zanibe_ef.bmp" && d.Source() == source) glows.push_back(d);
            ASSERT_EQ(glows.size(), 1u);
            const platform::headless::Draw& d = glows[0];
            // (Sprites land half a pixel up and left, on the pixel grid.)
            EXPECT_NEAR((d.Left() + d.Right()) / 2, s.x - fight.camera.x + 8 - 0.5f, 1e-3);
            EXPECT_NEAR(d.Bottom(), s.y + s.z - fight.camera.y + 23 - 0.5f, 1e-3);
            EXPECT_EQ(d.Colour(), 0xFFFFFFFFu);
            EXPECT_TRUE(d.blend);
            EXPECT_EQ(d.destBlend, static_cast<DWORD>(D3DBLEND_ONE));
            EXPECT_TRUE(d.linearFilter);
            // Mirrored facing right: the picture's left edge is drawn on the right.
            EXPECT_EQ(d.vertices[0].x > d.vertices[1].x, facingRight);
        }
        EXPECT_GE(pictures.size(), 2u);  // the rectangle moves with the animation
        // The summons plays animation 41: no glow.
        fight.Behaviour(0)->AirAttackB(&record, 21);
        platform::headless::ClearDrawnFrames();
        fight.Step(0);
        for (const platform::headless::DrawnFrame& drawn : platform::headless::DrawnFrames())
            for (const platform::headless::Draw& d : drawn.draws) EXPECT_FALSE(d.linearFilter && d.destBlend == D3DBLEND_ONE && d.Height() == glow.h);
        platform::headless::KeepDrawnFrames(false);
    });
}

// --- The computer player ----------------------------------------------------------------------

// One rand() per chance: first r(4) for air at all, then r(4) for A or B.
unsigned SeedFor(bool first, bool second) {
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        const bool a = hm::rand() % 4 == 0;
        const bool b = hm::rand() % 4 == 0;
        if (a == first && b == second) return seed;
    }
}

struct CpuCase {
    const char* name;
    float d, dz;
    std::int16_t hitStatus;
    bool holding;
    bool first, second;
    std::uint16_t word;
    int draws;
};
const CpuCase kCpuCases[] = {
    {"in the wide lane, the second draw not 0: A", 200, 0, 0, false, true, false, 0x10, 2},
    {"the second draw 0: B", 200, 0, 0, false, true, true, 0x20, 2},
    {"a downed target 35 deep", -200, 35, 2, false, true, true, 0x20, 2},
    {"36 in front", 0, -36, 0, false, true, false, 0x10, 2},
    {"37 deep: no draw", 0, 36, 0, false, true, true, 0, 0},
    {"the first draw fails: one draw", 0, 0, 0, false, false, true, 0, 1},
    {"a juggled target: no draw", 0, 0, 3, false, true, true, 0, 0},
    {"holding an object: no draw", 0, 0, 0, true, true, true, 0, 0},
};

TEST(BattleCPUZanibe, AsksForAirAOrNowAndThenAirB) {
    for (const CpuCase& c : kCpuCases) {
        SCOPED_TRACE(c.name);
        rostertest::Duel duel;
        duel.own().x = 300;
        duel.aim().x = 300 + c.d;
        duel.aim().z = 200 + c.dz;
        duel.aim().hitStatus = c.hitStatus;
        if (c.holding) duel.players[0].SetCarried(new FieldObject());
        BattleCPUZanibe cpu;
        cpu.target = 1;
        const unsigned seed = SeedFor(c.first, c.second);
        hm::srand(seed);
        std::int32_t request = -1;
        EXPECT_EQ(cpu.AttackHook2(&request, &duel.players[0], duel.players.get()), c.word);
        EXPECT_EQ(rostertest::DrawsSince(seed), c.draws);
        EXPECT_EQ(request, -1);
    }
}

// --- A scripted fight ----------------------------------------------------------------------------

struct ZanibeFight {
    rostertest::WholeFight run;
    std::set<int> moves[kPlayerCount];  // 22 or 23: a sweep; 21: a summons
    bool operator==(const ZanibeFight& o) const { return run == o.run; }
};

// The person jumps every 80 frames and presses A or B in turn in the air.
ZanibeFight PlayFight(unsigned seed) {
    ZanibeFight fight;
    int presses = 0;
    const auto keys = [&](int frame) {
        MotionState own;
        GetPlayerManager()->GetState(&own, 0);
        if (own.action == 0 && frame % 80 == 0) {
            titletest::Keys({DIK_C});
            return true;
        }
        if (own.action == 6 && own.actionFrames == 3) {
            titletest::Keys({presses++ % 2 ? DIK_X : DIK_Z});
            return true;
        }
        return false;
    };
    const auto watch = [&] {
        for (int i = 0; i < kPlayerCount; ++i) {
            MotionState s;
            GetPlayerManager()->GetState(&s, i);
            if ((s.action == 22 || s.action == 23) && s.animId == 42) fight.moves[i].insert(22);
            if (s.action == 21 && s.animId == 41) fight.moves[i].insert(21);
        }
    };
    fight.run = rostertest::PlayWholeFight({kZanibe, kZanibe, 0, kZanibe}, seed, keys, watch);
    return fight;
}

TEST(Zanibe, AScriptedFightPlaysToItsResultTheSameTwice) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        platform::headless::SetRasterising(false);
        const ZanibeFight first = PlayFight(41);
        const ZanibeFight second = PlayFight(41);
        EXPECT_NE(first.run.result, 0);
        EXPECT_TRUE(first == second);
        EXPECT_TRUE(first.moves[0].count(22));
        EXPECT_TRUE(first.moves[0].count(21));
        EXPECT_FALSE(first.moves[1].empty() && first.moves[3].empty()) << "no computer zanibe's air move";
    });
}

}  // namespace
