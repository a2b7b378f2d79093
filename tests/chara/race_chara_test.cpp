// The race runner on small courses made in memory: walking, dashing, the
// slow, water and knock-back areas, wall crashes, jumps and falls, the
// level tables, leaving the field behind the view and movement that stays
// finite whatever speeds it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "chara/kakutou_chara.h"
#include "chara/race_chara.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "foundation/input_devices.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "foundation/sound_effect_bank.h"
#include "platform/sound/headless_audio.h"
#include "tests/chara/held_object_fixture.h"
#include "tests/chara/race_runner_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/move_timeline.h"
#include "tools/lib/assets.h"

namespace {

using namespace racetest;
using hm::tools::Record;

struct MoveCase {
    const char* name;
    std::vector<Record> extra;  // on top of the flat ground
    InputMask input;
    int frames;
    int action;        // after the frames
    int anim;          // shown then
    float dx, dz;      // moved since the first frame
    InputMask before = 0;  // held for five frames first: what the runner was doing
    int forced = -1;       // a computer player's request in the first frame
    bool heavy = false;    // holding a heavy object
};

// The runner's moves by what it was doing and holding: a walk breaks into a
// dash; a dash a computer player asks for from a stand turns the way held,
// from a walk it keeps the walk's facing and skids against the keys; with a
// heavy object in hand it walks and dashes in its laden pictures.
TEST(RaceRunner, GroundMovesAsTables) {
    const float dash = 4.9f * 0.75f;  // rating 2
    const MoveCase cases[] = {
        {"walk right", {}, R, 10, 1, 1, 2.0f * 10, 0},
        {"walk up and left", {}, U | L, 10, 1, 1, -1.5f * 10, -1.5f * 10},
        {"dash", {}, R | DASH, 10, 3, 2, dash * 10, 0},
        {"dash down", {}, R | DASH | D, 10, 3, 2, dash * 10, 10},
        {"dash over a slow area", {hm::tools::StageBox(8, {-200, 0, kFront}, 3000, kBack)}, R | DASH, 10, 3, 2,
         dash * 0.68f * 10, 0},
        {"dash through water", {hm::tools::StageBox(10, {-200, 0, kFront}, 3000, kBack)}, R | DASH, 10, 3, 2,
         dash * 0.68f * 10, 0},
        {"water in a slow area slows twice",
         {hm::tools::StageBox(8, {-200, 0, kFront}, 3000, kBack), hm::tools::StageBox(10, {-200, 0, kFront}, 3000, kBack)},
         R | DASH, 10, 3, 2, dash * 0.68f * 0.68f * 10, 0},
        {"walking is never slowed", {hm::tools::StageBox(8, {-200, 0, kFront}, 3000, kBack)}, R, 10, 1, 1, 20, 0},
        {"a walk breaks into a dash", {}, R | DASH, 10, 3, 2, dash * 10, 0, R},
        {"a computer's dash from a stand turns the way held", {}, L, 10, 3, 2, -dash * 10, 0, 0, 3},
        {"a computer's dash from a walk skids against the keys", {}, L, 1, 4, 0, 1, 0, U, 3},
        {"walking with a heavy object", {}, R, 10, 1, 24, 2.0f * 10, 0, 0, -1, true},
        {"dashing with a heavy object", {}, R | DASH, 10, 3, 25, dash * 10, 0, 0, -1, true},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadCourse(Course(c.extra));
        Runner runner(500);
        if (c.heavy) {
            runner.record.SetCarried(charatest::Stick());
            runner.record.carried->heavy = 1;
        }
        if (c.before) {
            for (int f = 0; f < 5; ++f) runner.Frame(c.before);
            EXPECT_EQ(runner.S().action, 1);
        }
        const float x = runner.S().x, z = runner.S().z;
        for (int f = 0; f < c.frames; ++f) runner.Frame(c.input, f == 0 ? c.forced : -1);
        EXPECT_EQ(runner.S().action, c.action);
        EXPECT_EQ(runner.S().animId, c.anim);
        EXPECT_NEAR(runner.S().x - x, c.dx, 0.01f);
        EXPECT_NEAR(runner.S().z - z, c.dz, 0.01f);
        EXPECT_NEAR(runner.S().y, 0.0f, 1.0f);
        EXPECT_EQ(runner.S().airborne, 0);
    }
}

enum Hands { kEmptyHanded, kStick, kChargedWand };

// What a runner chooses from its keys by what it is doing and holding: from
// a stand it walks, dashes, jumps and attacks; from a walk all but walking
// (it walks on by itself), the dash too; from a dash or a skid it jumps and
// attacks; in the air only attacks; in any other action nothing, the race's
// own walk-in, false start and run after the goal among them.  Its hands
// turn a blow into a swing (a charged wand's too: the swing uses it) or a
// throw, and a blow out of a dash or a skid is the dash's.
TEST(RaceRunner, ChoosesByWhatItIsDoingAndHolding) {
    const struct {
        const char* name;
        std::int16_t action;
        std::uint8_t airborne;
        Hands hands;
        std::vector<InputMask> keys;  // oldest first
        int chosen;
        int requested = -1;  // a computer player's
    } cases[] = {
        {"standing, forward with D dashes", 0, 0, kEmptyHanded, {R | DASH}, 3},
        {"walking, forward with D dashes", 1, 0, kEmptyHanded, {R, R | DASH}, 3},
        {"walking, a double tap dashes", 1, 0, kEmptyHanded, {R, 0, R}, 3},
        {"walking, a computer player's dash", 1, 0, kEmptyHanded, {R}, 3, 3},
        {"standing, a computer player's dash", 0, 0, kEmptyHanded, {0}, 3, 3},
        {"standing, forward walks", 0, 0, kEmptyHanded, {R}, 1},
        {"walking, forward walks on", 1, 0, kEmptyHanded, {R}, -1},
        {"dashing, forward with D dashes on", 3, 0, kEmptyHanded, {R | DASH}, -1},
        {"dashing, a computer player's dash", 3, 0, kEmptyHanded, {R}, -1, 3},
        {"skidding, forward is no walk", 4, 0, kEmptyHanded, {R}, -1},
        {"standing, C jumps", 0, 0, kEmptyHanded, {C}, 5},
        {"walking, C jumps", 1, 0, kEmptyHanded, {R | C}, 5},
        {"dashing, C jumps", 3, 0, kEmptyHanded, {R | C}, 5},
        {"skidding, C jumps", 4, 0, kEmptyHanded, {C}, 5},
        {"in the air, C is no second jump", 6, 1, kEmptyHanded, {C}, -1},
        {"standing, B", 0, 0, kEmptyHanded, {INPUT_B}, 12},
        {"walking, A", 1, 0, kEmptyHanded, {INPUT_A}, 16},
        {"dashing, B", 3, 0, kEmptyHanded, {INPUT_B}, 13},
        {"skidding, A", 4, 0, kEmptyHanded, {INPUT_A}, 17},
        {"in the air, B", 6, 1, kEmptyHanded, {INPUT_B}, 21},
        {"falling, A", 9, 1, kEmptyHanded, {INPUT_A}, 22},
        {"standing with a stick, B swings", 0, 0, kStick, {INPUT_B}, 45},
        {"walking with a stick, A throws", 1, 0, kStick, {INPUT_A}, 50},
        {"dashing with a stick, B swings", 3, 0, kStick, {INPUT_B}, 45},
        {"in the air with a stick, B", 6, 1, kStick, {INPUT_B}, 46},
        {"in the air with a stick, A", 7, 1, kStick, {INPUT_A}, 53},
        {"standing with a charged wand, B swings it", 0, 0, kChargedWand, {INPUT_B}, 45},
        {"landing, B", 8, 0, kEmptyHanded, {INPUT_B}, -1},
        {"in a blow, C", 12, 0, kEmptyHanded, {C}, -1},
        {"walking in before the section, forward with D", 63, 0, kEmptyHanded, {R | DASH}, -1},
        {"thrown back by a false start, B", 64, 1, kEmptyHanded, {INPUT_B}, -1},
        {"running after the goal, B", 62, 0, kEmptyHanded, {INPUT_B}, -1},
    };
    LoadCourse(Course({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runner runner(500);
        runner.record.ClearInput();
        for (const InputMask keys : c.keys) runner.record.PushInput(keys, -1);
        runner.record.inputActions[0] = c.requested;
        if (c.hands != kEmptyHanded) runner.record.SetCarried(charatest::Stick(c.hands == kChargedWand ? 6 : 1));
        runner.record.state.action = c.action;
        runner.record.state.airborne = c.airborne;
        EXPECT_EQ(runner.chara.ChooseAction(&runner.record), c.chosen);
    }
}

TEST(RaceRunner, ADashCostsAHitPointOnItsFirstFrameAndEvery58) {
    LoadCourse(Course({}));
    Runner runner(500);
    runner.Frame(R | DASH);
    EXPECT_EQ(runner.S().hitPoints, 99.0f);
    for (int f = 1; f < 58; ++f) runner.Frame(R);
    EXPECT_EQ(runner.S().hitPoints, 99.0f);
    runner.Frame(R);
    EXPECT_EQ(runner.S().hitPoints, 98.0f);
    // Pressing back skids for ten frames, then stands.
    runner.Frame(L);
    EXPECT_EQ(runner.S().action, 4);
    for (int f = 0; f < 10; ++f) runner.Frame(0);
    EXPECT_EQ(runner.S().action, 0);
}

// A dash into a wall throws the runner back from it; a knock-back area
// throws it forward, whichever way it runs, at 2.4 a frame.  Either way it
// lands and stands again.
TEST(RaceRunner, WallsThrowBackAndKnockBackAreasThrowForward) {
    struct Case {
        const char* name;
        Record extra;
        bool forward;
        bool left = false;  // the runner dashes left
    };
    const Case cases[] = {
        {"wall at x 560", hm::tools::StageAxisWall({560, 16, kFront}, kBack, -150, 0), false},
        {"knock-back area from x 540", hm::tools::StageBox(11, {540, 0, kFront}, 700, kBack), true},
        {"wall at x 440, dashing left", hm::tools::StageAxisWall({440, 16, kFront}, kBack, -150, 0), false, true},
        {"knock-back area up to x 460, dashing left", hm::tools::StageBox(11, {300, 0, kFront}, 460, kBack), true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadCourse(Course({c.extra}));
        Runner runner(500);
        runner.record.state.facingRight = c.left ? 0 : 1;
        int frames = 0;
        while (runner.S().action != 37 && frames++ < 60) runner.Frame((c.left ? L : R) | DASH);
        ASSERT_EQ(runner.S().action, 37);
        const float x = runner.S().x;
        EXPECT_EQ(runner.S().airborne, 1);
        EXPECT_EQ(runner.S().animId, c.forward ? 18 : 17);
        float top = runner.S().y;
        for (frames = 0; runner.S().action == 37 && frames < 200; ++frames) {
            const float before = runner.S().x;
            runner.Frame(0);
            top = std::min(top, runner.S().y);
            if (frames == 0) {
                EXPECT_NEAR(runner.S().x - before, c.forward != c.left ? 2.4f : -2.4f, 1e-4f);
            }
        }
        EXPECT_LT(top, -10.0f);
        EXPECT_EQ(runner.S().action, 8);
        EXPECT_EQ(runner.S().airborne, 0);
        if (c.forward != c.left)
            EXPECT_GT(runner.S().x, x + 20);
        else
            EXPECT_LT(runner.S().x, x - 20);
    }
}

struct Arc {
    float top;   // highest point (smallest y)
    float dx;    // distance across
    int frames;  // until landing
};

// A jump begun with C and `hold` pressed together, `hold` then kept down
// for `heldFrames` frames.
Arc JumpArc(InputMask before, int heldFrames, InputMask air, InputMask hold = C) {
    LoadCourse(Course({}));
    Runner runner(500);
    for (int f = 0; f < 5; ++f) runner.Frame(before);
    const float x = runner.S().x;
    Arc arc{0, 0, 0};
    runner.Frame(air | hold | C);
    for (int f = 0; f < 300 && runner.S().action != 8; ++f) {
        runner.Frame(f < heldFrames ? (air | hold) : air);
        EXPECT_TRUE(runner.S().action >= 5 && runner.S().action <= 8) << "no attack takes the jump's place";
        arc.top = std::min(arc.top, runner.S().y);
        ++arc.frames;
    }
    arc.dx = runner.S().x - x;
    return arc;
}

TEST(RaceRunner, JumpArcs) {
    const Arc tap = JumpArc(0, 0, 0), held = JumpArc(0, 40, 0), steered = JumpArc(0, 40, R),
              dashing = JumpArc(R | DASH, 40, R);
    // Holding C keeps the rise for the jumping rating's frames (14 at 2).
    EXPECT_LT(held.top, tap.top - 40);
    EXPECT_GT(held.frames, tap.frames + 10);
    EXPECT_NEAR(tap.dx, 0.0f, 0.01f);
    // A jump with a direction held leaves at 2.7 a frame and keeps it; a
    // dash jump keeps the run speed.
    EXPECT_GE(steered.dx, 2.7f * static_cast<float>(steered.frames - 2));
    EXPECT_LE(steered.dx, 2.7f * static_cast<float>(steered.frames + 1));
    EXPECT_GT(dashing.dx, 3.0f * static_cast<float>(dashing.frames));
}

// The rise is kept by C held, or by A and B held together; A or B alone
// keeps nothing.
TEST(RaceRunner, AJumpIsHeldByCOrByAAndBTogether) {
    const Arc tap = JumpArc(0, 0, 0), byC = JumpArc(0, 40, 0);
    const struct {
        const char* name;
        InputMask hold;
        bool kept;
    } cases[] = {
        {"A and B", INPUT_A | INPUT_B, true},
        {"C with A", C | INPUT_A, true},
        {"A alone", INPUT_A, false},
        {"B alone", INPUT_B, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Arc arc = JumpArc(0, 40, 0, c.hold);
        const Arc& like = c.kept ? byC : tap;
        EXPECT_NEAR(arc.top, like.top, 1e-3f);
        EXPECT_EQ(arc.frames, like.frames);
    }
}

TEST(RaceRunner, WalkingOffAnEdgeHopsThenFalls) {
    LoadCourse({hm::tools::StageBox(2, {-200, 0, kFront}, 510, kBack), hm::tools::StageBox(2, {-200, 200, kFront}, 3000, kBack)});
    Runner runner(500);
    int frames = 0;
    while (runner.S().action != 9 && frames++ < 30) runner.Frame(R);
    ASSERT_EQ(runner.S().action, 9);
    EXPECT_EQ(runner.S().airborne, 1);
    const float y = runner.S().y;
    runner.Frame(0);
    EXPECT_LT(runner.S().y, y);  // the small hop
    for (frames = 0; runner.S().action == 9 && frames < 200; ++frames) runner.Frame(0);
    EXPECT_EQ(runner.S().action, 8);
    EXPECT_NEAR(runner.S().y, 200.0f, 1.0f);
    // A fall begun in the air keeps the speed it had.
    Runner flying(500);
    flying.record.state.airborne = 1;
    flying.record.state.y = -100;
    flying.chara.SetScratchFloat(11, 3.0f);
    const float high = flying.S().y;
    flying.Frame(0, 9);
    EXPECT_NEAR(flying.S().y - high, 3.4f, 1e-4f);
}

// Over a ramp a walking runner stays 1.0 above the slope, up or down it,
// however steep its rise; over a box floor 0.5 above it.  A ramp falling
// away in depth halves the step in depth, its height still taken at the
// whole step, so that the runner keeps on the slope itself; one rising in
// depth does not.
TEST(RaceRunner, SlopesCarryTheRunnerAStepAboveThem) {
    struct Case {
        const char* name;
        std::vector<Record> course;
        float y0, perX, perZ;  // the floor's height: y0 + perX x + perZ (z - kFront)
        InputMask input;
        float above;           // how high over the floor the runner keeps
        float stepZ;           // depth moved a frame
    };
    auto ramp = [](float yLeftFront, float yLeftBack, float yRightBack, float yRightFront) {
        return hm::tools::StageQuad(7, {0, yLeftFront, kFront}, {0, yLeftBack, kBack}, {2000, yRightBack, kBack},
                                    {2000, yRightFront, kFront});
    };
    const Case cases[] = {
        {"up a gentle ramp", {ramp(0, 0, -500, -500)}, 0, -0.25f, 0, R, 1.0f, 0},
        {"up a steep ramp", {ramp(0, 0, -2000, -2000)}, 0, -1.0f, 0, R, 1.0f, 0},
        {"down a ramp", {ramp(-500, -500, 0, 0)}, -500, 0.25f, 0, R, 1.0f, 0},
        {"down a ramp facing left", {ramp(0, 0, -500, -500)}, 0, -0.25f, 0, L, 1.0f, 0},
        {"across a ramp falling away in depth", {ramp(-300, 0, 0, -300)}, -300, 0, 1.0f, D, 0.0f, 1.0f},
        {"across a ramp rising in depth", {ramp(0, -300, -300, 0)}, 0, 0, -1.0f, D, 1.0f, 2.0f},
        {"over a box floor", Course({}), 0, 0, 0, R, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadCourse(c.course);
        Runner runner(500);
        auto floor = [&c](const MotionState& s) { return c.y0 + c.perX * s.x + c.perZ * (s.z - kFront); };
        runner.record.state.y = floor(runner.S()) - c.above;
        runner.record.state.action = 0;
        runner.record.state.airborne = 0;
        for (int f = 0; f < 12; ++f) {
            SCOPED_TRACE(f);
            const float z = runner.S().z;
            runner.Frame(c.input);
            ASSERT_EQ(runner.S().action, 1);
            EXPECT_NEAR(runner.S().y, floor(runner.S()) - c.above, 0.01f);
            EXPECT_NEAR(runner.S().z - z, c.stepZ, 0.001f);
        }
    }
}

// A skid that would slide off an edge stops at it without falling and
// still ends after its ten frames, as one away from an edge does: the
// runner then stands there and the arrows move it again.
TEST(RaceRunner, ASkidStopsAtAnEdgeAndEndsOnTime) {
    const struct {
        const char* name;
        std::vector<Record> course;
        float stopsAt;
    } cases[] = {
        {"at an edge", {hm::tools::StageBox(2, {-200, 0, kFront}, 510, kBack), hm::tools::StageBox(2, {-200, 200, kFront}, 3000, kBack)},
         516},  // the probe 6 behind still finds the floor
        {"on open ground", Course({}), 518},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadCourse(c.course);
        Runner runner(508);
        runner.Frame(0, 4);  // the skid, sliding right as the runner faces
        for (int f = 1; f < 10; ++f) runner.Frame(0);
        EXPECT_EQ(runner.S().action, 4);
        runner.Frame(0);
        EXPECT_EQ(runner.S().action, 0) << "the skid's ten frames are over";
        EXPECT_EQ(runner.S().x, c.stopsAt);
        EXPECT_EQ(runner.S().airborne, 0);
        EXPECT_NEAR(runner.S().y, 0.0f, 1.0f);
        runner.Frame(L);
        EXPECT_EQ(runner.S().action, 1);
        EXPECT_EQ(runner.S().x, c.stopsAt - 2.0f) << "walking away";
    }
}

TEST(RaceRunner, LevelTables) {
    RaceChara chara;
    MotionState s{};
    const float run[] = {4.125f, 3.9f, 3.675f, 3.45f, 3.3f, 3.15f, 2.7f, 2.25f};
    const int rise[] = {17, 16, 14, 13, 11, 10, 8, 7};
    for (int rating = 0; rating < 8; ++rating) {
        EXPECT_FLOAT_EQ(chara.RunSpeed(nullptr, rating, s, 0), run[rating]) << rating;
        EXPECT_EQ(chara.JumpStartup(nullptr, rating, s, 0), rise[rating]) << rating;
        EXPECT_EQ(chara.ReviveTime(rating, s, 0), rating * 24 + 54);
    }
    EXPECT_FLOAT_EQ(chara.RunSpeed(nullptr, 0, s, 1), 4.5f);
    EXPECT_EQ(chara.RunSpeed(nullptr, 8, s, 0), 0.0f);
    s.boostSpeed = 2;  // a boost makes the runner two levels better
    EXPECT_FLOAT_EQ(chara.RunSpeed(nullptr, 4, s, 0), 3.675f);
    EXPECT_FLOAT_EQ(chara.VerticalStep(0, 7.5f, 0), 7.56f);
    EXPECT_FLOAT_EQ(chara.VerticalStep(0, -4.83f, 0), -4.43f);
}

TEST(RaceRunner, LeavesAfter300FramesBehindTheViewInARow) {
    LoadCourse(Course({}));
    Runner runner(100);
    const Camera ahead{400, 0}, back{0, 0};
    for (int f = 0; f < 299; ++f) runner.Frame(0, -1, &ahead);
    runner.Frame(0, -1, &back);  // one frame inside starts the count again
    for (int f = 0; f < 299; ++f) runner.Frame(0, -1, &ahead);
    EXPECT_EQ(runner.S().leftField, 0);
    runner.Frame(0, -1, &ahead);
    EXPECT_EQ(runner.S().leftField, 1);
    EXPECT_EQ(runner.S().action, 65);
    EXPECT_EQ(runner.S().x, -1000.0f);
}

// A blow of 10 whole points knocks the runner flying, 1 across and 3 up.
void KnockFlying(Runner& runner) {
    AttackBox blow;
    blow.knockDown = 1;
    blow.fullDamage = 1;
    blow.damage = 10;
    blow.knockX = 1;
    blow.knockY = -3;
    runner.chara.ReceiveHit(&runner.record, nullptr, &blow, nullptr);
}

// A runner knocked out behind the view goes out (out of play, not off the
// field) even when its 300th frame behind comes in the knock-out: in the
// fade, in the flight of the blow that took its last hit points or lying
// without them, both of which end in the fade.  A runner flying with hit
// points left, or one without hit points on its feet, is not knocked out and
// leaves the field.
TEST(RaceRunner, AKnockedOutRunnerBehindTheViewGoesOut) {
    enum class Then { kFades, kKnockedFlying, kLies, kStands };
    const struct {
        const char* name;
        float hitPoints;
        Then then;  // from its 299th frame behind the view
        bool out;
    } cases[] = {
        {"fading", 0, Then::kFades, true},
        {"flying from the blow that took its last points", 5, Then::kKnockedFlying, true},
        {"lying without points", 0, Then::kLies, true},
        {"flying with points left", 100, Then::kKnockedFlying, false},
        {"standing without points", 0, Then::kStands, false},
    };
    LoadCourse(Course({}));
    const Camera ahead{400, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runner runner(100);
        runner.record.state.hitPoints = c.hitPoints;
        for (int f = 0; f < 298; ++f) runner.Frame(0, -1, &ahead);
        runner.Frame(0, c.then == Then::kFades ? 61 : -1, &ahead);
        if (c.then == Then::kKnockedFlying) {
            KnockFlying(runner);
            ASSERT_EQ(runner.S().action, 31);
        }
        if (c.then == Then::kLies) {
            runner.record.state.action = 33;
            runner.record.state.hitStatus = 2;
            runner.record.state.downFrames = 0;
        }
        for (int f = 0; f < 100 && runner.S().inPlay && !runner.S().leftField; ++f) runner.Frame(0, -1, &ahead);
        EXPECT_EQ(runner.S().inPlay, c.out ? 0 : 1);
        EXPECT_EQ(runner.S().leftField, c.out ? 0 : 1);
        EXPECT_EQ(runner.S().action, c.out ? 61 : 65);
    }
}

// Speeds no course gives (left in the scratch words by a bad caller) still
// leave a finite position on the course, resolved against the floor.
TEST(RaceRunner, ExtremeSpeedsStayFiniteAndLandOnTheFloor) {
    LoadCourse(Course({}));
    for (float speed : {1.0e30f, -1.0e30f, NAN, INFINITY}) {
        SCOPED_TRACE(speed);
        Runner runner(500);
        runner.chara.SetScratchFloat(10, speed);
        runner.chara.SetScratchFloat(11, std::fabs(speed));
        runner.chara.SetScratchFloat(12, speed);
        runner.record.state.airborne = 1;
        runner.Frame(0, 9);
        for (int f = 0; f < 100 && runner.S().action == 9; ++f) runner.Frame(0);
        EXPECT_TRUE(std::isfinite(runner.S().x) && std::isfinite(runner.S().y) && std::isfinite(runner.S().z));
        EXPECT_GE(runner.S().y, -1.0f);
        EXPECT_LE(runner.S().y, 0.5f);
    }
}

}  // namespace

namespace {

// A stat boost's flash: brightening over 5 frames, a white peak fading back
// over the next 5, then the colour fading out until the timer ends.
TEST(RaceRunner, TheBoostFlashTintsAndEnds) {
    struct Step {
        int timer;            // before the call
        std::uint32_t tint;   // after it
    };
    const Step steps[] = {
        {60, 0xFF030609},  // (c + 1) x 0.2
        {56, 0xFF798999},  // c + 105, at full scale
        {55, 0xFF92A2B2},  // c + 130
        {53, 0xFF5E6E7E},  // c + 78
        {40, 0xFF0C1825},  // c x 0.78
        {1, 0xFFFFFFFF},   // the last frame ends it
    };
    PlayerRecord record;
    RaceChara chara;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.timer);
        record.state.flashColour = 0x102030;
        record.state.flashTimer = static_cast<std::int16_t>(s.timer);
        chara.UpdateTint(&record);
        EXPECT_EQ(record.state.tint, s.tint);
        EXPECT_EQ(record.state.flashTimer, s.timer - 1);
        EXPECT_EQ(record.state.colourOp, s.timer == 1 ? 0u : 7u);
    }
    record.state.flashColour = 0xFFFFFF;
    record.state.flashTimer = 53;
    chara.UpdateTint(&record);
    EXPECT_EQ(record.state.tint, 0xFFFFFFFF);  // bytes stop at 255
}

// The view's edges: a runner more than 52 left of the view's x, or whose
// height plus depth is more than 472 below its y, is outside; 300 frames in a
// row outside take it off the field, and the object it carries goes with it.
TEST(RaceRunner, TheViewsEdgesAndLeavingTheFieldWithWhatItCarries) {
    struct Case {
        float x, y;  // the runner, at depth 250
        bool outside;
    };
    const Case cases[] = {
        {400 - 52, 0, false}, {400 - 52.5f, 0, true}, {500, 472 - 250, false}, {500, 472.5f - 250, true},
    };
    LoadCourse(Course({hm::tools::StageBox(2, {-200, 300, kFront}, 3000, kBack)}));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        Runner runner(c.x);
        runner.record.SetCarried(new FieldObject());
        const Camera view{400, 0};
        for (int f = 0; f < 300; ++f) {
            runner.record.state.x = c.x;
            runner.record.state.y = c.y;
            runner.record.state.airborne = 0;
            runner.record.state.action = 0;
            runner.record.state.actionFrames = 0;
            runner.Frame(0, -1, &view);
        }
        EXPECT_EQ(runner.S().leftField, c.outside ? 1 : 0);
        EXPECT_EQ(runner.record.carried == nullptr, c.outside);
    }
}

// The upkeep after the action: not in a hit-stop (frames in the action
// negative: only that count moves), but after every action id, also one of
// 66 or more that runs no handler.
TEST(RaceRunner, TheUpkeepRunsAfterEveryActionButNotInAHitStop) {
    LoadCourse(Course({}));
    struct Case {
        int action;
        int frames;
        bool upkeep;
    };
    for (const Case& c : {Case{0, -3, false}, Case{70, 4, true}, Case{66, 4, true}, Case{0, 4, true}}) {
        SCOPED_TRACE(testing::Message() << c.action << " " << c.frames);
        Runner runner(500);
        runner.record.state.action = static_cast<std::int16_t>(c.action);
        runner.record.state.actionFrames = static_cast<std::int16_t>(c.frames);
        runner.record.state.flashColour = 0x102030;
        runner.record.state.flashTimer = 30;
        runner.record.state.waterDistance = 9;  // no water here: the upkeep clears it
        runner.chara.RunAction(&runner.record, nullptr, -1, 0);
        EXPECT_EQ(runner.S().flashTimer, c.upkeep ? 29 : 30);
        EXPECT_EQ(runner.S().waterDistance, c.upkeep ? 0 : 9);
        if (c.frames < 0) {
            EXPECT_EQ(runner.S().actionFrames, c.frames + 1);
        }
        if (c.action >= 66) {
            EXPECT_EQ(runner.S().actionFrames, c.frames);  // no handler counted it
            EXPECT_EQ(runner.S().action, c.action);
        }
    }
}

// A jump stands two frames, then leaves at -4.83 a frame and, while C is
// held, keeps that rise for the jumping rating's frames (14 at rating 2)
// before gravity takes over, and never again once it has.
TEST(RaceRunner, AHeldJumpKeepsItsRiseForTheRatingsFrames) {
    LoadCourse(Course({}));
    for (int held : {40, 5}) {
        SCOPED_TRACE(held);
        Runner runner(500);
        runner.Frame(C);
        EXPECT_EQ(runner.S().action, 5);
        runner.Frame(C);
        EXPECT_EQ(runner.S().action, 5);
        const float ground = runner.S().y;
        runner.Frame(C);
        ASSERT_EQ(runner.S().action, 6);
        float y = runner.S().y, vy = -4.83f;
        EXPECT_NEAR(y - ground, -4.83f, 1e-4f);
        for (int f = 1; f < 20; ++f) {
            SCOPED_TRACE(f);
            const bool pressing = f < held;
            runner.Frame(pressing ? C : 0);
            if (f > 14 || !pressing || vy != -4.83f) vy = std::min(vy + 0.4f, 7.56f);
            EXPECT_NEAR(runner.S().y - y, vy, 1e-3f);
            y = runner.S().y;
        }
    }
}

// One steering in the air for fighters and runners: a jump across keeps its
// speed while rising and brakes against the held direction while falling;
// any other steers by 0.13 once the rise has slowed past -2.0, and both limits
// hold every such frame, whatever is held.
TEST(RaceRunner, AirControlIsOneForFightersAndRunners) {
    struct Case {
        InputMask input;
        float vx, vy;
        bool keep;
        float next;
    };
    const Case cases[] = {
        {L, 2.0f, -1.0f, true, 2.0f},        // rising: kept
        {L, 2.0f, 0.5f, true, 1.8f},         // falling against it
        {R, 2.0f, 0.5f, true, 2.0f},         // falling with it
        {R, 0.0f, 0.5f, true, 0.0f},         // no speed to brake (0 x 0.9)
        {L, 0.5f, -2.0f, false, 0.5f},       // still rising fast
        {L, 0.5f, -1.9f, false, 0.37f},
        {R, 1.3f, 1.0f, false, 1.35f},
        {0, 2.0f, 1.0f, false, 1.35f},       // the limit without a push
        {R, -2.0f, 1.0f, false, -1.22f},     // raised to -1.35 before the push
        {L | R, 1.35f, 1.0f, false, 1.35f},
    };
    RaceChara runner;
    KakutouChara fighter;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " " << c.vx << " " << c.vy << " " << c.keep);
        const std::int16_t history[2] = {static_cast<std::int16_t>(c.input), 0};
        EXPECT_NEAR(runner.AirControl(history, c.vx, c.vy, 0, c.keep), c.next, 1e-5f);
        EXPECT_NEAR(fighter.AirControl(history, c.vx, c.vy, 0, c.keep), c.next, 1e-5f);
    }
}

// A false start throws the runner back, tilting one degree a frame; against
// a wall it turns upright and tilts on the other way in the same frame.
TEST(RaceRunner, AFalseStartTiltsAndTurnsOffAWall) {
    LoadCourse(Course({hm::tools::StageAxisWall({480, 16, kFront}, kBack, -300, 0)}));
    Runner runner(500);
    runner.Frame(0, 64);
    ASSERT_EQ(runner.S().action, 64);
    const SpriteTransform* tilt = runner.record.drawTransform.get();
    ASSERT_NE(tilt, nullptr);
    float angle = tilt->angle;
    EXPECT_NEAR(angle, -0.017453277f, 1e-6f);
    bool bounced = false;
    for (int f = 1; f < 60 && runner.S().action == 64 && !bounced; ++f) {
        runner.Frame(0);
        if (runner.S().action != 64) break;
        tilt = runner.record.drawTransform.get();
        if (tilt->angle > angle) {
            bounced = true;
            EXPECT_NEAR(tilt->angle, 0.017453277f, 1e-6f);  // upright, then one step the other way
        } else {
            EXPECT_NEAR(tilt->angle, angle - 0.017453277f, 1e-6f);
        }
        angle = tilt->angle;
    }
    EXPECT_TRUE(bounced);
}

// A knocked-out runner fades out, 10 alpha a frame, and leaves play at frame
// 19; a boost flash running into the knock-out still ends white.
TEST(RaceRunner, AKnockedOutRunnerFadesOut) {
    LoadCourse(Course({}));
    for (int flash : {0, 3}) {
        SCOPED_TRACE(flash);
        Runner runner(500);
        runner.record.state.flashColour = 0x102030;
        runner.record.state.flashTimer = static_cast<std::int16_t>(flash);
        runner.Frame(0, 61);
        for (int f = 0; f < 19; ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(runner.S().action, 61);
            const std::uint32_t alpha = runner.S().tint >> 24;
            if (f >= flash) {
                EXPECT_EQ(alpha, 255u - 10u * static_cast<std::uint32_t>(f));
            } else {
                EXPECT_EQ(alpha, 255u);  // the flash's opaque tint
            }
            EXPECT_EQ(runner.S().inPlay, 1);
            const int effects = GetEffectManager()->Count();
            runner.Frame(0);
            EXPECT_EQ(GetEffectManager()->Count() - effects, f + 1 == 9 ? 1 : 0) << "the puff in frame 9";
        }
        EXPECT_EQ(runner.S().inPlay, 0);
        EXPECT_EQ(runner.S().y, -10000.0f);
    }
}

// How a runner moves on its own through the race's forced actions and the
// throws a course gives it, a frame at a time and at the top of its flight:
// the run after the goal at 3 a frame for 150 frames and the walk-in at 2,
// both half a step above the floor; a false start thrown back at 1 and up
// at 4.1, a knock-back area throwing it on at 2.4 and up at 3.6, each rise
// slowed by 0.4 a frame from its first.
TEST(RaceRunner, ForcedRunsAndThrowsAsATable) {
    const struct {
        const char* name;
        std::vector<Record> extra;
        InputMask input;
        int forced;    // the action forced on the first frame, -1 none
        bool finished;
        int frames;    // run, the first included
        float dx;      // a frame
        float top;     // above the floor
        int action;    // afterwards
    } cases[] = {
        {"the run after the goal", {}, 0, -1, true, 150, 3.0f, 0.5f, 62},
        {"the walk-in", {}, 0, 63, false, 40, 2.0f, 0.5f, 63},
        {"a false start", {}, 0, 64, false, 10, -1.0f, 19.0f, 64},
        {"a knock-back area", {hm::tools::StageBox(11, {505, 0, kFront}, 700, kBack)}, R | DASH, -1, false, 8, 2.4f,
         14.4f, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadCourse(Course(c.extra));
        Runner runner(500);
        runner.record.state.finished = c.finished ? 1 : 0;
        runner.Frame(c.input, c.forced);
        if (c.input) {
            for (int f = 0; f < 10 && runner.S().action != c.action; ++f) runner.Frame(c.input);
        }
        ASSERT_EQ(runner.S().action, c.action);
        float top = -runner.S().y;
        for (int f = 1; f < c.frames; ++f) {
            SCOPED_TRACE(f);
            const float x = runner.S().x;
            runner.Frame(0);
            ASSERT_EQ(runner.S().action, c.action);
            EXPECT_NEAR(runner.S().x - x, c.dx, 1e-3f);
            top = std::max(top, -runner.S().y);
        }
        if (c.top > 1.0f) {
            // On to the top of the flight and a little past it.
            for (int f = 0; f < 20 && runner.S().action == c.action; ++f) {
                runner.Frame(0);
                top = std::max(top, -runner.S().y);
            }
        }
        EXPECT_NEAR(top, c.top, 0.01f);
    }
    // After its 150 frames the run after the goal stops.  All the while it
    // sweeps 40 either side and 80 up of items, striking no player.
    LoadCourse(Course({}));
    Runner runner(500);
    runner.record.state.finished = 1;
    for (int f = 0; f < 150; ++f) {
        GetAttackList()->DeleteAll();
        runner.Frame(0);
        const AttackBox* sweep = GetAttackList()->first;
        ASSERT_NE(sweep, nullptr);
        EXPECT_EQ(sweep->kind, 10);
        EXPECT_EQ(sweep->x0, runner.S().x - 40);
        EXPECT_EQ(sweep->x1, runner.S().x + 40);
        EXPECT_EQ(sweep->y0, runner.S().y - 80);
        EXPECT_EQ(sweep->y1, runner.S().y);
        EXPECT_EQ(sweep->guardClass, 2);
    }
    GetAttackList()->DeleteAll();
    const float x = runner.S().x;
    runner.Frame(0);
    EXPECT_EQ(runner.S().action, 62);
    EXPECT_EQ(runner.S().x, x);
}

// A runner marked finished starts its run after the goal once it is on the
// ground and done landing: at once from a stand or a dash, and from the air
// only once it has come down and its landing's eight frames are over.
TEST(RaceRunner, AFinishedRunnerRunsOnOnceItHasLanded) {
    const struct {
        const char* name;
        std::vector<InputMask> before;  // what it was doing when it finished
        std::vector<std::pair<int, int>> actions;  // each action it began a frame in, and how many, up to the run
    } cases[] = {
        {"standing", {}, {}},
        {"dashing", {R | DASH, R}, {}},
        {"in the air", {C, C, C}, {{6, 25}, {8, 8}}},
    };
    LoadCourse(Course({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runner runner(500);
        for (const InputMask m : c.before) runner.Frame(m);
        runner.record.state.finished = 1;
        std::vector<std::pair<int, int>> seen;
        for (int f = 0; f < 100; ++f) {
            const int action = runner.S().action;
            runner.Frame(0);
            if (runner.S().action == 62) break;
            if (seen.empty() || seen.back().first != action)
                seen.push_back({action, 1});
            else
                ++seen.back().second;
        }
        EXPECT_EQ(runner.S().action, 62);
        EXPECT_EQ(seen, c.actions);
    }
}

// A runner knocked flying over the goal line by the blow that took its last
// hit points has finished, and goes out where it lands instead of running
// on; one with points left runs on from the floor.
TEST(RaceRunner, ARunnerKnockedOutOverTheGoalGoesOut) {
    const struct {
        const char* name;
        float hitPoints;
        bool out;
    } cases[] = {
        {"knocked out", 5, true},
        {"with points left", 100, false},
    };
    LoadCourse(Course({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runner runner(500);
        runner.record.state.hitPoints = c.hitPoints;
        KnockFlying(runner);
        runner.record.state.finished = 1;  // over the line
        for (int f = 0; f < 100 && runner.S().inPlay && runner.S().action != 62; ++f) runner.Frame(0);
        EXPECT_EQ(runner.S().action, c.out ? 61 : 62);
        EXPECT_EQ(runner.S().inPlay, c.out ? 0 : 1);
    }
}

// A jump keeps the speed it leaves with: 2.7 across with a direction held,
// 0.75 in depth, 0.942 and 0.785 of them on a diagonal; a dash jump the
// dash's (3.675 at level 2).  Walking off an edge, the fall keeps the walk's
// speed across and at most 0.785 of it in depth.
// A skid slides 1 a frame the way the runner faces, 0.25 in depth with up
// or down held, for 10 frames.
TEST(RaceRunner, ASkidSlidesOneAFrame) {
    const struct {
        const char* name;
        std::uint8_t facingRight;
        InputMask held;
        float dx, dz;
    } cases[] = {
        {"facing right", 1, 0, 1, 0},
        {"facing left", 0, 0, -1, 0},
        {"up held", 1, U, 1, -0.25f},
        {"down held", 0, D, -1, 0.25f},
    };
    LoadCourse(Course({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runner runner(500);
        runner.record.state.facingRight = c.facingRight;
        runner.Frame(c.held, 4);
        int frames = 1;
        while (runner.S().action == 4 && frames < 20) {
            const float x = runner.S().x, z = runner.S().z;
            runner.Frame(c.held);
            if (runner.S().action != 4) break;
            ++frames;
            EXPECT_NEAR(runner.S().x - x, c.dx, 1e-4f);
            EXPECT_NEAR(runner.S().z - z, c.dz, 1e-4f);
        }
        EXPECT_EQ(frames, 10);
    }
}

TEST(RaceRunner, AJumpOrAFallKeepsItsSpeeds) {
    const struct {
        const char* name;
        std::vector<Record> course;
        InputMask before, held;
        int action;
        float dx, dz;
    } cases[] = {
        {"straight up", Course({}), 0, C, 6, 0, 0},
        {"to the right", Course({}), 0, C | R, 6, 2.7f, 0},
        {"down in depth", Course({}), 0, C | D, 6, 0, 0.75f},
        {"down and right", Course({}), 0, C | D | R, 6, 2.7f * 0.942f, 0.75f * 0.785f},
        {"out of a dash", Course({}), R | DASH, C | R, 7, 3.675f, 0},
        {"walking off an edge down and right",
         {hm::tools::StageBox(2, {-200, 0, kFront}, 520, kBack), hm::tools::StageBox(2, {-200, 300, kFront}, 3000, kBack)},
         0, D | R, 9, 1.5f, 0.785f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadCourse(c.course);
        Runner runner(500);
        if (c.before) runner.Frame(c.before);
        for (int f = 0; f < 30 && runner.S().action != c.action; ++f) runner.Frame(c.held);
        ASSERT_EQ(runner.S().action, c.action);
        for (int f = 0; f < 5; ++f) {
            SCOPED_TRACE(f);
            const float x = runner.S().x, z = runner.S().z;
            runner.Frame(c.held);
            ASSERT_EQ(runner.S().action, c.action);
            EXPECT_NEAR(runner.S().x - x, c.dx, 1e-3f);
            EXPECT_NEAR(runner.S().z - z, c.dz, 1e-3f);
        }
    }
}

// What a runner is heard doing: a dash's first step, 17 on a floor and 22
// in water; the jump, 13; and falling, the splash, 23, once each time its
// feet come to a water's surface: in the first frame that starts with them
// under it (by at most 32), not again while it stays within that reach, and
// again on coming to a second pool below.
TEST(RaceRunner, StepsJumpsAndSplashesAreHeard) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartGame();
        ASSERT_TRUE(GetSoundEffectBank()->LoadEffects());
        const auto heard = [] {
            std::vector<int> out;
            for (const hmtest::PlayedEffect& e : hmtest::SoundEffectsPlayed()) out.push_back(e.index);
            platform::headless::ClearPlayedSounds();
            return out;
        };
        const Record water = hm::tools::StageBox(10, {-200, 0, kFront}, 3000, kBack);
        for (const bool wet : {false, true}) {
            SCOPED_TRACE(wet ? "in water" : "on a floor");
            LoadCourse(Course(wet ? std::vector<Record>{water} : std::vector<Record>{}));
            Runner runner(500);
            heard();
            runner.Frame(R | DASH);
            EXPECT_EQ(heard(), std::vector<int>{wet ? 22 : 17});
            runner.Frame(R);
            EXPECT_EQ(heard(), std::vector<int>{});
        }
        LoadCourse(Course({}));
        Runner jumper(500);
        heard();
        for (int f = 0; f < 3; ++f) jumper.Frame(C);
        EXPECT_EQ(heard(), std::vector<int>{13});

        // Off an edge into a pool whose surface lies 100 down and its floor
        // 20 under that, then on off the pool's floor into a second one
        // whose surface lies 200 down.
        LoadCourse({hm::tools::StageBox(2, {-200, 0, kFront}, 520, kBack),
                    hm::tools::StageBox(10, {520, 100, kFront}, 700, kBack),
                    hm::tools::StageBox(2, {520, 120, kFront}, 700, kBack),
                    hm::tools::StageBox(10, {700, 200, kFront}, 3000, kBack),
                    hm::tools::StageBox(2, {700, 400, kFront}, 3000, kBack)});
        Runner faller(510);
        heard();
        // The frames that splash, and those that start with the feet first
        // under each surface.
        std::vector<int> splashes, entries;
        const float surfaces[] = {100.0f, 200.0f};
        int falls = 0;
        for (int f = 0; f < 300 && !(falls == 2 && faller.S().action == 8); ++f) {
            const float y = faller.S().y;
            const int action = faller.S().action;
            faller.Frame(R);
            if (faller.S().action == 9 && action != 9) ++falls;
            for (const int sound : heard())
                if (sound == 23) splashes.push_back(f);
            if (entries.size() < 2 && y >= surfaces[entries.size()]) entries.push_back(f);
        }
        ASSERT_EQ(falls, 2);
        ASSERT_EQ(faller.S().action, 8);
        EXPECT_FLOAT_EQ(faller.S().y, 400.0f);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(splashes, entries);
    });
}

}  // namespace
