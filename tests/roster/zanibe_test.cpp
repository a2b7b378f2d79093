// zanibe: the floatier air rules, the fan sweep and the summons on the fight
// stage (their boxes, sounds and endings), the refusals, the glow over her
// animation 42, her computer player's answers with their draws, and a
// scripted fight of her against computer seats.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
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
                                                int action) {
    fight.Place(0, x, z, true);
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
            if (c.action == 10) EXPECT_EQ(zanibe->scratch[0], 1);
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
            const hmtest::TimelineBox& wave = boxes[pillarBoxes];
            const hmtest::TimelineBox& floor = boxes[pillarBoxes + 1];
            EXPECT_FLOAT_EQ(wave.worldY0, -8);
            EXPECT_FLOAT_EQ(wave.worldY1, 1);
            EXPECT_FLOAT_EQ(wave.worldX1 - wave.worldX0, 64);
            EXPECT_FLOAT_EQ(wave.damage, 5.0f);
            EXPECT_EQ(wave.kind, 4);
            EXPECT_FLOAT_EQ(floor.worldX1 - floor.worldX0, 32);
            EXPECT_FLOAT_EQ(floor.worldZ1 - floor.worldZ0, 36);
            EXPECT_EQ(floor.kind, 6);
            EXPECT_EQ(floor.reviveAdjust, 40);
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
