// The race runner's attacks, items and hit reactions on a small course made
// in memory: the boxes each attack puts out, what swings and throws do with
// the held object, the stat wand, the hit rules, the reactions from a flinch
// to a knock-out, and the faults a bad box or a runner who has gone could
// cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "chara/race_chara.h"
#include "match/effect_manager.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/field_object_list.h"
#include "match/supply_items.h"
#include "match/player_manager.h"
#include "foundation/sound_effect_bank.h"
#include "platform/core/crt.h"
#include "platform/sound/headless_audio.h"
#include "tests/chara/held_object_fixture.h"
#include "tests/chara/race_runner_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/move_timeline.h"

namespace {

using namespace racetest;
using charatest::Stick;

constexpr InputMask A = INPUT_A, B = INPUT_B;

// What a box said, copied before the step's boxes are deleted.
struct SeenBox {
    float x0, x1, y0, y1;  // relative to the runner before the frame
    float damage;
    int knockDown, sparkKind;
    float knockX, knockY;
};

// Runs the frames with the input words, the press after `before`; answers
// the first box put out and the number of calls from the press to it (-1:
// none within the frames).
int FirstBox(Runner& runner, const std::vector<InputMask>& before, InputMask press, int frames, SeenBox* seen,
             int* action) {
    AttackList* list = GetAttackList();
    list->DeleteAll();
    for (InputMask m : before) runner.Frame(m);
    list->DeleteAll();
    *action = -1;
    for (int f = 0; f < frames; ++f) {
        const float x = runner.S().x, y = runner.S().y;
        runner.Frame(f == 0 ? press : (press & ~(A | B)));
        if (f == 0) *action = runner.S().action;
        if (list->first) {
            const AttackBox& b = *list->first;
            *seen = {b.x0 - x, b.x1 - x, b.y0 - y, b.y1 - y, b.damage, b.knockDown, b.sparkKind, b.knockX, b.knockY};
            list->DeleteAll();
            return f;
        }
    }
    return -1;
}

struct BlowCase {
    const char* name;
    std::vector<InputMask> before;
    InputMask press;
    int action;  // started by the press
    int frame;   // of the first box, from the press
    SeenBox box;
    float dropFrom = 0;  // the runner first falls from this high (0: it stands)
};

// Every rating 2: a blow is worth 9 + 2 = 11.
TEST(RaceAttacks, TheBlowsAsATable) {
    const std::vector<InputMask> dash = {R | DASH, R, R, R};
    const std::vector<InputMask> jump = {C, C, C, C, C};
    const std::vector<InputMask> sideways = {R | C, R | C, R | C, R | C, R | C};
    const std::vector<InputMask> dashJump = {R | DASH, R, R, R | C, R | C, R | C, R | C};
    const BlowCase cases[] = {
        {"B standing", {}, B, 12, 5, {5, 40, -48, -32, 11, 0, 0, 1.0f, -3.0f}},
        {"A standing", {}, A, 16, 8, {25, 50, -34, -22, 11, 0, 0, 1.0f, -3.0f}},
        {"B out of a dash leaps", dash, R | B, 24, 5, {-8, 38, -38, -12, 11 * 1.68f, 1, 1, 3.8f, -4.0f}},
        {"A out of a dash leaps", dash, R | A, 25, 5, {8, 36, -68, -40, 11 * 1.68f, 1, 1, 3.1f, -5.1f}},
        {"B in a straight jump", jump, C | B, 21, 5, {5, 40, -48, -32, 11 * 1.5f, 0, 0, 1.0f, -3.0f}},
        {"A in a straight jump", jump, C | A, 22, 8, {25, 50, -34, -22, 11 * 1.5f, 0, 0, 1.0f, -3.0f}},
        {"A in a sideways jump follows up", sideways, R | C | A, 23, 1, {20, 40, -28, -20, 11 * 1.5f, 0, 0, 1, -3}},
        {"A in a dash jump hits harder", dashJump, R | C | A, 23, 1, {20, 40, -28, -20, 11 * 1.7f, 0, 0, 1, -3}},
        {"B in a dash jump hits harder", dashJump, R | C | B, 21, 5, {5, 40, -48, -32, 11 * 1.7f, 0, 0, 1, -3}},
        {"A falling follows up", {}, A, 23, 1, {20, 40, -28, -20, 11 * 1.5f, 0, 0, 1, -3}, 200},
    };
    LoadCourse(Course({}));
    for (const BlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Runner runner(500);
        if (c.dropFrom > 0) {
            runner.record.state.y = -c.dropFrom;
            runner.record.state.airborne = 1;
            runner.Frame(0, 9);
            ASSERT_EQ(runner.S().action, 9);
        }
        SeenBox seen{};
        int action = -1;
        EXPECT_EQ(FirstBox(runner, c.before, c.press, 30, &seen, &action), c.frame);
        EXPECT_EQ(action, c.action);
        EXPECT_NEAR(seen.x0, c.box.x0, 0.01f);
        EXPECT_NEAR(seen.x1, c.box.x1, 0.01f);
        EXPECT_NEAR(seen.y0, c.box.y0, 0.01f);
        EXPECT_NEAR(seen.y1, c.box.y1, 0.01f);
        EXPECT_NEAR(seen.damage, c.box.damage, 0.01f);
        EXPECT_EQ(seen.knockDown, c.box.knockDown);
        EXPECT_EQ(seen.sparkKind, c.box.sparkKind);
        EXPECT_FLOAT_EQ(seen.knockX, c.box.knockX);
        EXPECT_FLOAT_EQ(seen.knockY, c.box.knockY);
        // Every attack ends on its feet again.
        for (int f = 0; f < 200 && runner.S().action != 0; ++f) runner.Frame(0);
        EXPECT_EQ(runner.S().action, 0);
        EXPECT_EQ(runner.S().airborne, 0);
    }
}

// A runner facing left mirrors its boxes about its x.
TEST(RaceAttacks, FacingLeftMirrorsTheBox) {
    LoadCourse(Course({}));
    Runner runner(500);
    runner.Frame(L);
    runner.Frame(0);
    SeenBox seen{};
    int action = -1;
    ASSERT_EQ(FirstBox(runner, {}, B, 30, &seen, &action), 5);
    EXPECT_NEAR(seen.x0, -40.0f, 0.01f);
    EXPECT_NEAR(seen.x1, -5.0f, 0.01f);
}

// A leap that connected lands straight into a dash on the ground; one that
// missed lands with its lag.  So the blows' leaps and the swing's.
TEST(RaceAttacks, AConnectedLeapDashesOnLanding) {
    const struct {
        const char* name;
        InputMask press;
        bool held;
        int action;
    } leaps[] = {{"B", R | B, false, 24}, {"A", R | A, false, 25}, {"the swing", R | B, true, 26}};
    LoadCourse(Course({}));
    for (const auto& leap : leaps) {
        for (bool connect : {false, true}) {
            SCOPED_TRACE(leap.name);
            SCOPED_TRACE(connect);
            Runner runner(500);
            if (leap.held) runner.record.SetCarried(Stick());
            for (InputMask m : std::vector<InputMask>{R | DASH, R, R, leap.press}) runner.Frame(m);
            ASSERT_EQ(runner.S().action, leap.action);
            for (int f = 0; f < 100 && runner.S().action == leap.action; ++f) {
                runner.Frame(R);
                if (connect && GetAttackList()->first) GetAttackList()->first->AddVictim(1);
                runner.chara.LateUpdate(&runner.record);
                GetAttackList()->DeleteAll();
            }
            EXPECT_EQ(runner.S().action, connect ? 3 : 8);
            // On the ground again, so that the dash steps off a floor's end.
            EXPECT_EQ(runner.S().airborne, 0);
        }
    }
}

// A leap out of a dash slides through its wind-up, takes off with its
// upward speed (less the first frame's 0.4 of gravity), flies at the run
// speed and its boost, slows by its friction from its friction frame while it
// is at least its floor a frame, and lands with the long lag when it comes
// down more than 8 below where it started (the runner leaves from half a step
// above its floor).  With the stick (strike frame 10, strike length 6, throw
// wind-up 4) the swing's wind-up is its strike frame and the rating less 6,
// its lags the strike length and 9 or 12; the throw's wind-up is the
// object's and the rating and 2, and it lands 3 frames short of a plain
// landing whatever its depth.
TEST(RaceAttacks, ALeapSlidesFliesSlowsAndLandsByItsDepth) {
    struct Leap {
        InputMask press;
        bool held;  // the stick
        int action;
        float slide, speed;  // the run speed of rating 2 and the boost
        float up;
        int windUp, frictionFrom;
        float friction, floor;
        int shortLag, longLag;
    };
    const Leap b{R | B, false, 24, 3.0f, 3.675f + 4.0f, -2.4f, 3, 15, 0.92f, 3.0f, 6, 9};
    const Leap a{R | A, false, 25, 1.6f, 3.675f + 2.6f, -4.6f, 4, 23, 0.96f, 3.0f, 8, 11};
    const Leap swing{R | B, true, 26, 2.0f, 3.675f + 3.0f, -3.4f, 6, 17, 0.96f, 2.4f, 6 + 9, 6 + 12};
    const Leap toss{R | A, true, 27, 2.0f, 3.675f + 3.0f, -3.4f, 8, 17, 0.96f, 2.4f, -3, -3};
    struct Case {
        const char* name;
        const Leap& leap;
        float lower;  // the floor past the edge at x 560
        bool deep;
    };
    const Case cases[] = {
        {"B on the flat", b, 0, false},      {"B 8 down", b, 7.5f, false}, {"B just deeper", b, 8, true},
        {"B far down, slowing", b, 400, true}, {"A on the flat", a, 0, false}, {"A just deeper", a, 8, true},
        {"A far down, slowing", a, 400, true}, {"swing on the flat", swing, 0, false},
        {"swing 8 down", swing, 7.5f, false}, {"swing just deeper", swing, 8, true},
        {"swing far down, slowing", swing, 400, true}, {"throw on the flat", toss, 0, false},
        {"throw far down, slowing", toss, 400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetFieldObjectList()->Clear();
        LoadCourse({hm::tools::StageBox(2, {-200, 0, kFront}, 560, kBack),
                    hm::tools::StageBox(2, {560, c.lower, kFront}, 3000, kBack)});
        Runner runner(500);
        if (c.leap.held) runner.record.SetCarried(Stick());
        for (InputMask m : std::vector<InputMask>{R | DASH, R, R, R}) runner.Frame(m);
        float x = runner.S().x, y = runner.S().y;
        runner.Frame(c.leap.press);
        ASSERT_EQ(runner.S().action, c.leap.action);
        float speed = c.leap.speed;
        int slowed = 0;
        for (int f = 0; f < 200; ++f) {
            SCOPED_TRACE(f);
            if (f >= c.leap.windUp + c.leap.frictionFrom && speed >= c.leap.floor) {
                speed *= c.leap.friction;
                ++slowed;
            }
            EXPECT_NEAR(runner.S().x - x, f < c.leap.windUp ? c.leap.slide : speed, 0.001f);
            if (f == c.leap.windUp) {
                EXPECT_NEAR(runner.S().y - y, c.leap.up + 0.4f, 0.001f) << "the take-off";
            }
            if (runner.S().action != c.leap.action) break;
            x = runner.S().x;
            y = runner.S().y;
            runner.Frame(0);
        }
        ASSERT_EQ(runner.S().action, 8);
        if (c.lower == 400) { EXPECT_GT(slowed, 3); }
        int lag = 0;
        while (runner.S().action == 8 && lag++ < 40) runner.Frame(0);
        EXPECT_EQ(lag, 8 + (c.deep ? c.leap.longLag : c.leap.shortLag));
    }
    GetFieldObjectList()->Clear();
}

// --- The held object -------------------------------------------------------------

struct ThrowCase {
    const char* name;
    std::vector<InputMask> before;
    InputMask press;
    int action;
    int frame;  // of the throw, from the press
    float vx, vy, damage;
    int airThrow, dashThrow;
    std::vector<int> sounds;  // from the press to the throw
    bool left = false;        // thrown facing left
    int seat = 0;             // the thrower's, 0 to 3
};

// Throw rating 2 with power 10 scales to 15; the speeds come from the
// launch table (9 at level 2, 11 at 1, 12.5 at 0).  The throw on the ground
// and the leaping one sound as they let go (3); the throw from a jump goes
// silently.
TEST(RaceItems, ThrowsAsATable) {
    const std::vector<InputMask> dashJump = {R | DASH, R, R, R | C, R | C, R | C, R | C};
    const ThrowCase cases[] = {
        {"standing", {}, A, 50, 11, 9.0f, 0.0f, 18.0f, 0, 0, {3}},
        {"standing, facing left, in seat 2", {L, 0}, A, 50, 11, -9.0f, 0.0f, 18.0f, 0, 0, {3}, true, 1},
        {"in a jump, in seat 3", {C, C, C, C}, C | A, 53, 11, 11.0f * 0.8f, 11.0f * 0.2f, 15 * 1.25f + 3.0f, 1, 0,
         {}, false, 2},
        {"in a dash jump, in seat 4", dashJump, R | C | A, 53, 11, 12.5f * 0.8f, 12.5f * 0.2f, 15 * 1.25f + 3.2f, 1,
         1, {}, false, 3},
        {"out of a dash", {R | DASH, R, R, R}, R | A, 27, 11, 11.0f * 0.8f, 11.0f * 0.12f, 15 * 1.1f + 3,
         0, 1, {3}},
        {"out of a dash, facing left, in seat 3", {L, 0, L | DASH, L, L, L}, L | A, 27, 11, -11.0f * 0.8f,
         11.0f * 0.12f, 15 * 1.1f + 3, 0, 1, {3}, true, 2},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        titletest::StartGame();
        ASSERT_TRUE(GetSoundEffectBank()->LoadEffects());
        LoadCourse(Course({}));
        for (const ThrowCase& c : cases) {
            SCOPED_TRACE(c.name);
            GetFieldObjectList()->Clear();
            Runner runner(500, c.seat);
            runner.record.SetCarried(Stick());
            for (InputMask m : c.before) runner.Frame(m);
            platform::headless::ClearPlayedSounds();
            runner.Frame(c.press);
            EXPECT_EQ(runner.S().action, c.action);
            int f = 0;
            float handY = 0;  // where the hand held it last
            while (runner.record.carried && f++ < 40) {
                handY = runner.record.carried->y;
                runner.Frame(c.press & ~A);
            }
            ASSERT_EQ(runner.record.carried, nullptr);
            EXPECT_EQ(f, c.frame);
            std::vector<int> sounds;
            for (const hmtest::PlayedEffect& e : hmtest::SoundEffectsPlayed()) sounds.push_back(e.index);
            EXPECT_EQ(sounds, c.sounds);
            const FieldObject* thrown = GetFieldObjectList()->Nth(1);
            ASSERT_NE(thrown, nullptr);
            EXPECT_FLOAT_EQ(thrown->y, handY - 8) << "raised by half its height";
            EXPECT_FLOAT_EQ(thrown->vx, c.vx);
            EXPECT_FLOAT_EQ(thrown->vy, c.vy);
            // It leaves tilted back 20 degrees from the way it flies.
            EXPECT_EQ(thrown->facingRight, c.left ? 0 : 1);
            EXPECT_FLOAT_EQ(thrown->transform.angle, c.left ? 0.3490655f : -0.3490655f);
            EXPECT_FLOAT_EQ(thrown->damage, c.damage);
            EXPECT_EQ(thrown->airThrow, c.airThrow);
            EXPECT_EQ(thrown->dashThrow, c.dashThrow);
            EXPECT_EQ(thrown->owner, c.seat);
            EXPECT_EQ(thrown->throwLevel, 2);
            EXPECT_EQ(thrown->inFlight, 1);
            EXPECT_NE(thrown->attackId, 0);
            for (int k = 0; k < 200 && runner.S().action != 0; ++k) runner.Frame(0);
            EXPECT_EQ(runner.S().action, 0);
        }
        GetFieldObjectList()->Clear();
    });
}

// Landing out of an air action with a special object still in the hands:
// the air throw's landing ends its special mark, the air swing's keeps it.
TEST(RaceItems, OnlyAnAirThrowsLandingEndsTheHeldObjectsSpecialMark) {
    LoadCourse(Course({}));
    for (const bool throwing : {false, true}) {
        SCOPED_TRACE(throwing ? "air throw" : "air swing");
        Runner runner(500);
        FieldObject* item = Stick();
        item->special = 1;
        item->swingStart = item->throwStart = 40;  // no box nor throw before the floor
        runner.record.SetCarried(item);
        for (int f = 0; f < 4; ++f) runner.Frame(C);
        runner.Frame(throwing ? A : B);
        ASSERT_EQ(runner.S().action, throwing ? 53 : 46);
        for (int f = 0; f < 60 && runner.S().action != 8; ++f) runner.Frame(0);
        EXPECT_EQ(runner.S().action, 8) << "landed";
        ASSERT_EQ(runner.record.carried.get(), item);
        EXPECT_EQ(item->special, throwing ? 0 : 1);
    }
}

// A blow's first frame over a free object at the runner's feet picks it up
// instead: any blow on the ground, the leaps out of a dash too; the pick-up
// then runs on into a dash when the blow was a skid's (the race's 13 and 17),
// else it stands.  Nothing is picked up in a later frame, outside a blow, in
// the air, or with full hands.
TEST(RaceItems, ABlowsFirstFramePicksUpAnObjectAtTheFeet) {
    const struct {
        const char* name;
        std::int16_t action, frames;
        std::uint8_t airborne;
        bool holding;
        int after;  // -1: nothing picked up
    } cases[] = {
        {"a B", 12, 0, 0, false, 0},         {"the other B", 15, 0, 0, false, 0},
        {"an A", 16, 0, 0, false, 0},        {"the other A", 20, 0, 0, false, 0},
        {"a skid's B", 13, 0, 0, false, 3},  {"a skid's A", 17, 0, 0, false, 3},
        {"a B leap", 24, 0, 0, false, 0},    {"an A leap", 25, 0, 0, false, 0},
        {"a B's second frame", 12, 1, 0, false, -1},
        {"standing", 0, 0, 0, false, -1},    {"dashing", 3, 0, 0, false, -1},
        {"an item leap", 26, 0, 0, false, -1},
        {"a B in the air", 12, 0, 1, false, -1},
        {"a B with a stick in hand", 12, 0, 0, true, -1},
    };
    LoadCourse(Course({}));
    FieldObjectList* list = GetFieldObjectList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->Clear();
        Runner runner(500);
        auto* item = new FieldObject();
        item->x = 510;
        item->z = 260;
        item->pickable = 1;
        list->Add(item);
        if (c.holding) runner.record.SetCarried(Stick());
        runner.record.state.action = c.action;
        runner.record.state.actionFrames = c.frames;
        runner.record.state.airborne = c.airborne;
        runner.record.PushInput(B, -1);
        runner.chara.EndFrame(&runner.record, nullptr);
        if (c.after == -1) {
            EXPECT_EQ(runner.S().action, c.action);
            EXPECT_EQ(list->Count(), 1);
            continue;
        }
        EXPECT_EQ(runner.S().action, 43);
        EXPECT_EQ(runner.record.carried.get(), item);
        for (int f = 0; f < 20 && runner.S().action == 43; ++f) runner.Frame(0);
        EXPECT_EQ(runner.S().action, c.after);
    }
    list->Clear();
}

// A swing strikes for six frames with the object's reach, then the runner
// stands; without an object the B press is a plain blow.
TEST(RaceItems, ASwingStrikesSixFramesWithTheObjectsReach) {
    LoadCourse(Course({}));
    Runner runner(500);
    runner.record.SetCarried(Stick());
    runner.Frame(B);
    EXPECT_EQ(runner.S().action, 45);
    std::vector<int> frames;
    AttackList* list = GetAttackList();
    list->DeleteAll();
    for (int f = 1; f < 40 && runner.S().action == 45; ++f) {
        runner.Frame(0);
        if (list->first) {
            frames.push_back(f);
            EXPECT_FLOAT_EQ(list->first->x0, runner.S().x + 5);
            EXPECT_FLOAT_EQ(list->first->x1, runner.S().x + 40);
            EXPECT_FLOAT_EQ(list->first->y0, runner.S().y - 50);
            EXPECT_FLOAT_EQ(list->first->damage, 15.0f);
            EXPECT_FLOAT_EQ(list->first->vulnerableBonus, 5.0f);
        }
        list->DeleteAll();
    }
    EXPECT_EQ(frames, (std::vector<int>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(runner.S().action, 0);
    EXPECT_NE(runner.record.carried, nullptr);  // a swing keeps the object
}

// The race's swings with the stick (power 10 at level 2: 15): on the ground
// and in a jump from its strike frame for six frames, 1.25 times as hard in
// a jump and 1.35 after a dash jump, with the object's reach; out of a dash
// the leap swings 1.1 times as hard, launching at 4.1 across and 4.6 up, its
// reach 9 back of the object's, from 2 frames after its wind-up (the strike
// frame and the rating less 6) to 16.  Every swing keeps the stick's height.
TEST(RaceItems, SwingsAsATable) {
    const std::vector<InputMask> dash = {R | DASH, R, R, R};
    const std::vector<InputMask> jump = {C, C, C, C, C};
    const std::vector<InputMask> dashJump = {R | DASH, R, R, R | C, R | C, R | C, R | C};
    const struct {
        const char* name;
        std::vector<InputMask> before;
        InputMask press;
        int action;
        std::vector<int> frames;  // of the boxes, from the press
        float damage, x0, x1;
        int knockDown;
        float knockX, knockY;
    } cases[] = {
        {"standing", {}, B, 45, {10, 11, 12, 13, 14, 15}, 15.0f, 5, 40, 0, 1.0f, -3.0f},
        {"in a straight jump", jump, C | B, 46, {10, 11, 12, 13, 14, 15}, 18.75f, 5, 40, 0, 1.0f, -3.0f},
        {"in a dash jump", dashJump, R | C | B, 46, {10, 11, 12, 13, 14, 15}, 20.25f, 5, 40, 0, 1.0f, -3.0f},
        {"out of a dash", dash, R | B, 26, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}, 16.5f, -4, 31,
         1, 4.1f, -4.6f},
        // Facing left the reach is mirrored about the runner's x; the box keeps its row's knock (a hit
        // turns it the attacker's way).
        {"standing, facing left", {L, 0}, B, 45, {10, 11, 12, 13, 14, 15}, 15.0f, -40, -5, 0, 1.0f, -3.0f},
        {"out of a dash, facing left", {L, 0, L | DASH, L, L, L}, L | B, 26,
         {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}, 16.5f, -31, 4, 1, 4.1f, -4.6f},
    };
    LoadCourse(Course({}));
    AttackList* list = GetAttackList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runner runner(500);
        runner.record.SetCarried(Stick());
        for (InputMask m : c.before) runner.Frame(m);
        list->DeleteAll();
        std::vector<int> frames;
        for (int f = 0; f < 40; ++f) {
            const float x = runner.S().x, y = runner.S().y;
            runner.Frame(f == 0 ? c.press : (c.press & ~B));
            if (f == 0) {
                EXPECT_EQ(runner.S().action, c.action);
            }
            if (const AttackBox* b = list->first) {
                frames.push_back(f);
                EXPECT_FLOAT_EQ(b->damage, c.damage);
                EXPECT_NEAR(b->x0 - x, c.x0, 0.01f);
                EXPECT_NEAR(b->x1 - x, c.x1, 0.01f);
                EXPECT_NEAR(b->y0 - y, -50.0f, 0.01f);
                EXPECT_NEAR(b->y1 - y, -20.0f, 0.01f);
                EXPECT_EQ(b->knockDown, c.knockDown);
                EXPECT_FLOAT_EQ(b->knockX, c.knockX);
                EXPECT_FLOAT_EQ(b->knockY, c.knockY);
                EXPECT_EQ(b->sparkKind, 0);
            }
            list->DeleteAll();
        }
        EXPECT_EQ(frames, c.frames);
    }
}

// A leaping swing out of a dash (the stick's: it takes off at frame 6)
// whose object leaves the hands after the take-off falls on as the leap
// would have and lands on the floor in the leap's own frame; gone in the
// wind-up, the runner stands where it is.
TEST(RaceItems, ALeapingSwingThatLosesItsObjectFallsToTheFloor) {
    const struct {
        const char* name;
        int seat;
        bool left;
        int gone;  // the leap's frame after which the object leaves
    } cases[] = {
        {"gone in the flight", 0, false, 9},
        {"gone at the take-off, facing left, in seat 3", 2, true, 6},
        {"gone in the wind-up, in seat 2", 1, false, 3},
        {"gone in the wind-up, facing left, in seat 4", 3, true, 5},
    };
    LoadCourse(Course({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const InputMask ahead = c.left ? L : R;
        // The runner's heights from the press to its landing (or its stand).
        const auto leap = [&c, ahead](bool losing) {
            Runner runner(500, c.seat);
            runner.record.SetCarried(Stick());
            const std::vector<InputMask> before = {ahead, 0, static_cast<InputMask>(ahead | DASH), ahead, ahead, ahead};
            for (InputMask m : before) runner.Frame(m);
            runner.Frame(ahead | B);
            EXPECT_EQ(runner.S().action, 26);
            std::vector<float> heights;
            for (int f = 0; f < 60 && runner.S().action != 8 && runner.S().action != 0; ++f) {
                if (losing && runner.S().action == 26 && runner.S().actionFrames == c.gone)
                    delete runner.record.TakeCarried();
                runner.Frame(0);
                heights.push_back(runner.S().y);
            }
            return std::make_pair(heights, runner.S());
        };
        const auto [kept, leapt] = leap(false);
        const auto [lost, fell] = leap(true);
        EXPECT_EQ(leapt.action, 8);
        if (c.gone < 6) {
            EXPECT_EQ(fell.action, 0) << "stands";
            EXPECT_EQ(fell.airborne, 0);
            EXPECT_EQ(lost.size(), static_cast<std::size_t>(c.gone + 1));
            EXPECT_FLOAT_EQ(fell.y, kept.front());
            continue;
        }
        EXPECT_EQ(fell.action, 8) << "landed";
        EXPECT_EQ(lost.size(), kept.size());
        for (std::size_t f = 0; f < std::min(kept.size(), lost.size()); ++f)
            EXPECT_NEAR(lost[f], kept[f], 1e-4f) << "frame " << f;
        EXPECT_FLOAT_EQ(fell.y, 0.0f) << "on the floor";
    }
}

// How long each of the race's attacks holds a runner: a blow 14 frames, a
// swing 8 after its strikes (24 with the stick), a throw 20 after its
// recovery (32), a charged wand's swing 12, a pick-up 6.
TEST(RaceAttacks, EachAttackLastsItsFrames) {
    const struct {
        const char* name;
        int kind;  // of the object held, -1 none
        InputMask press;
        int forced, action, frames;
    } cases[] = {
        {"a B blow", -1, B, -1, 12, 14},     {"an A blow", -1, A, -1, 16, 14},
        {"a swing", 1, B, -1, 45, 24},       {"a throw", 1, A, -1, 50, 32},
        {"a charged wand's swing", 6, B, -1, 49, 12}, {"a pick-up", -1, 0, 43, 43, 6},
    };
    LoadCourse(Course({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GetFieldObjectList()->Clear();
        Runner runner(500);
        if (c.kind >= 0) {
            FieldObject* o = Stick(c.kind);
            if (c.kind == 6) static_cast<FieldObject6*>(o)->charged = 1;
            runner.record.SetCarried(o);
        }
        runner.Frame(c.press, c.forced);
        ASSERT_EQ(runner.S().action, c.action);
        int frames = 0;
        while (runner.S().action == c.action && frames < 60) {
            ++frames;
            runner.Frame(0);
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(runner.S().action, 0);
    }
    GetFieldObjectList()->Clear();
}

// A charged wand swung out of a dash slides on at 2 a frame for its first
// 10 frames, less those already skidded; from a stand it does not move.
TEST(RaceItems, AWandSwingSlidesOutOfADash) {
    const struct {
        const char* name;
        std::vector<InputMask> before;
        float moved;
    } cases[] = {
        {"standing", {}, 0},
        {"out of a dash", {R | DASH, R, R}, 20},
        {"out of a skid of 4 frames", {R | DASH, R, L, 0, 0, 0, 0}, 12},
    };
    LoadCourse(Course({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runner runner(500);
        auto* wand = static_cast<FieldObject6*>(Stick(6));
        wand->charged = 1;
        runner.record.SetCarried(wand);
        for (InputMask m : c.before) runner.Frame(m);
        const float x = runner.S().x;
        runner.Frame(B);
        ASSERT_EQ(runner.S().action, 49);
        for (int f = 0; f < 20 && runner.S().action == 49; ++f) runner.Frame(0);
        EXPECT_EQ(runner.S().action, 0);
        EXPECT_NEAR(runner.S().x - x, c.moved, 1e-3f);
    }
    GetFieldObjectList()->Clear();
}

struct WandCase {
    const char* name;
    std::int32_t ratings[8];
    std::int16_t boosts[4];
    bool changed;
    int only;  // the one boost that can rise, -1 any
};

// The charged wand raises one boost that still has room and flashes; with
// no room anywhere it only flashes.  Its charge is spent either way.
TEST(RaceItems, TheStatWandRaisesABoostWithRoom) {
    const WandCase cases[] = {
        {"room everywhere", {2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 0, 0}, true, -1},
        {"room only in defence", {0, 0, 0, 0, 0, 0, 3, 3}, {0, 0, 0, 1}, true, 3},
        {"a rating just 1 over its boost is room", {0, 0, 0, 0, 0, 0, 2, 0}, {0, 0, 0, 1}, true, 3},
        {"no room left", {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1}, false, -1},
    };
    LoadCourse(Course({}));
    for (unsigned seed = 1; seed <= 8; ++seed) {
        for (const WandCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            hm::srand(seed);
            Runner runner(500);
            for (int i = 0; i < 8; ++i) runner.record.profile.ratings[i] = c.ratings[i];
            MotionState& s = runner.record.state;
            s.boostAttack = c.boosts[0];
            s.boostThrow = c.boosts[1];
            s.boostSpeed = c.boosts[2];
            s.boostDefence = c.boosts[3];
            auto* wand = static_cast<FieldObject6*>(Stick(6));
            wand->charged = 1;
            runner.record.SetCarried(wand);
            runner.Frame(B);
            EXPECT_EQ(runner.S().action, 49);
            for (int f = 0; f < 6; ++f) runner.Frame(0);
            const int before = c.boosts[0] + c.boosts[1] + c.boosts[2] + c.boosts[3];
            const int now = s.boostAttack + s.boostThrow + s.boostSpeed + s.boostDefence;
            EXPECT_EQ(now, before + (c.changed ? 1 : 0));
            if (c.only == 3) {
                EXPECT_EQ(s.boostDefence, 2);
            }
            EXPECT_EQ(wand->charged, 0);
            EXPECT_GT(s.flashTimer, 50);
            EXPECT_NE(s.flashColour, 0u);
            for (int f = 0; f < 20 && runner.S().action != 0; ++f) runner.Frame(0);
            EXPECT_EQ(runner.S().action, 0);
            // The spent wand swings like any object.
            runner.Frame(B);
            EXPECT_EQ(runner.S().action, 45);
    }
    }
}

// A wand swung out of a dash slides on; a wall in the way throws the runner
// back from it at once, whichever way it faces.
TEST(RaceItems, AStatSwingIntoAWallThrowsTheRunnerBack) {
    for (bool right : {true, false}) {
        SCOPED_TRACE(right);
        LoadCourse(Course({hm::tools::StageAxisWall({right ? 522.0f : 478.0f, 16, kFront}, kBack, -150, 0)}));
        Runner runner(500);
        runner.record.state.facingRight = right ? 1 : 0;
        auto* wand = static_cast<FieldObject6*>(Stick(6));
        wand->charged = 1;
        runner.record.SetCarried(wand);
        const InputMask forward = right ? R : L;
        runner.Frame(forward | DASH);
        ASSERT_EQ(runner.S().action, 3);
        runner.Frame(forward | B);
        ASSERT_EQ(runner.S().action, 49);
        for (int f = 0; f < 20 && runner.S().action == 49; ++f) runner.Frame(0);
        ASSERT_EQ(runner.S().action, 31);  // launched off the wall
        EXPECT_EQ(runner.S().animId, 17);  // pushed against its facing
        float x = runner.S().x;
        for (int f = 0; f < 5; ++f) {
            runner.Frame(0);
            // Back at the knock-back's full 1.0 a frame, not the 0.75 of a
            // bounce off the wall.
            EXPECT_NEAR(runner.S().x - x, right ? -1.0f : 1.0f, 0.01f) << f;
            x = runner.S().x;
        }
    }
}

// --- Being hit -------------------------------------------------------------------

struct HitCase {
    const char* name;
    std::function<void(MotionState&, PlayerRecord&)> victim;
    std::function<void(AttackBox&)> box;
    bool hits;
    float loss;   // hit points lost
    int action;   // afterwards
};

// A box of damage 10 from player 1, facing right, at the victim.
void DefaultBox(AttackBox& b, const MotionState& s) {
    b.x0 = s.x - 20;
    b.x1 = s.x + 20;
    b.y0 = s.y - 50;
    b.y1 = s.y - 20;
    b.z0 = s.z - 18;
    b.z1 = s.z + 17;
    b.owner = 1;
    b.attackId = 77;
    b.damage = 10;
    b.vulnerableBonus = 5;
    b.knockX = 1.0f;
    b.knockY = -3.0f;
    b.sparkKind = 0;
    b.facingRight = 1;
}

// The default box made a launching one, thrown at the given speeds.
void LaunchBox(AttackBox& b, const MotionState& s, float knockX, float knockY) {
    DefaultBox(b, s);
    b.knockDown = 1;
    b.knockX = knockX;
    b.knockY = knockY;
}

void Hit(Runner& victim, AttackBox& box) {
    const MotionState& s = victim.S();
    const std::int32_t hurt[4] = {static_cast<std::int32_t>(s.x) - 12, static_cast<std::int32_t>(s.y) - 70,
                                  static_cast<std::int32_t>(s.x) + 12, static_cast<std::int32_t>(s.y)};
    victim.chara.ReceiveHit(&victim.record, nullptr, &box, hurt);
}

// Where the hit's spark shows and which: the box's middle held inside the
// hurt rectangle, raised by the box's depth reach and drawn in front by it
// (kinds 4 and 6 from the runner's depth), the rectangle's middle height and
// no depth offset for a box taller than it; a heavy blow's spark is the
// bigger one, flipped for a box facing left.  Reaction kind 4 launches, and
// launch status 3 leaves the runner open to follow-ups.  A runner struck
// from behind (facing the way the blow goes) flinches in its second picture,
// from the front in its first; it flies in its second when thrown the way
// it faces.
TEST(RaceHits, TheSparkAndTheLaunchAsATable) {
    struct Case {
        const char* name;
        std::function<void(AttackBox&)> box;
        float dx, dy, dz;  // from the runner
        int kind;
        int flip;
        int action, hitStatus;
        int anim;
        bool victimLeft = false;  // the runner struck faces left
    };
    const auto facingLeft = [](AttackBox& b) { b.facingRight = 0; };
    const auto launching = [](AttackBox& b) { b.knockDown = 1; };
    const Case cases[] = {
        {"the box's middle, raised by its depth reach", [](AttackBox&) {}, 0, -35 - 17 - 17, 34, 0, 0, 28, 0, 15},
        {"a box off to the right: its middle x inside the rectangle",
         [](AttackBox& b) {
             b.x0 += 25;
             b.x1 += 25;
         },
         12, -35 - 17 - 17, 34, 0, 0, 28, 0, 15},
        {"taller than the rectangle: its middle, no depth offset",
         [](AttackBox& b) {
             b.y0 -= 40;
             b.y1 += 25;
         },
         0, -35 - 17, 17, 0, 0, 28, 0, 15},
        {"kind 4 from the runner's depth", [](AttackBox& b) { b.kind = 4; }, 0, -35 - 17 - 17, 17, 0, 0, 28, 0, 15},
        {"a heavy blow facing left", [](AttackBox& b) {
             b.damage = 18;
             b.facingRight = 0;
         },
         0, -35 - 17 - 17, 34, 1, 1, 29, 0, 16},  // and staggers
        {"reaction 4 launches with status 3", [](AttackBox& b) {
             b.knockDown = 1;
             b.reaction = 4;
             b.launchStatus = 3;
         },
         0, -35 - 17 - 17, 34, 0, 0, 31, 3, 18},
        {"a runner facing left struck from the front", [](AttackBox&) {}, 0, -35 - 17 - 17, 34, 0, 0, 28, 0, 14,
         true},
        {"a runner facing left struck from behind", facingLeft, 0, -35 - 17 - 17, 34, 0, 1, 28, 0, 15, true},
        {"a runner facing left launched from the front", launching, 0, -35 - 17 - 17, 34, 0, 0, 31, 1, 17, true},
    };
    LoadCourse(Course({}));
    EffectManager* effects = GetEffectManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        effects->Clear();
        Runner victim(500);
        victim.record.state.facingRight = c.victimLeft ? 0 : 1;
        AttackBox box;
        DefaultBox(box, victim.S());
        c.box(box);
        const MotionState before = victim.S();
        Hit(victim, box);
        ASSERT_EQ(effects->Count(), 1);
        const Effect& spark = *effects->effects.front();
        EXPECT_FLOAT_EQ(spark.x, before.x + c.dx);
        EXPECT_FLOAT_EQ(spark.y, before.y + c.dy);
        EXPECT_FLOAT_EQ(spark.z, before.z + c.dz);
        EXPECT_EQ(spark.animIndex, c.kind);
        EXPECT_EQ(spark.flip, c.flip);
        EXPECT_EQ(victim.S().action, c.action);
        EXPECT_EQ(victim.S().hitStatus, c.hitStatus);
        EXPECT_EQ(victim.S().animId, c.anim);
    }
    effects->Clear();
}

// Defence rating 2 divides by 2.5: a 10-point box costs 4.
TEST(RaceHits, TheRulesAsATable) {
    auto status = [](int st) { return [st](MotionState& s, PlayerRecord&) { s.hitStatus = static_cast<std::uint8_t>(st); }; };
    auto none = [](MotionState&, PlayerRecord&) {};
    auto kind = [](int k) { return [k](AttackBox& b) { b.kind = k; }; };
    auto plain = [](AttackBox&) {};
    const HitCase cases[] = {
        {"a plain box flinches", none, plain, true, 4, 28},
        {"status 4 is never hit", status(4), kind(4), false, 0, 0},
        {"kind 0 misses a runner on the floor", status(2), plain, false, 0, 0},
        {"kind 3 reaches status 1", status(1), kind(3), true, 4, 28},
        {"kind 3 misses status 2", status(2), kind(3), false, 0, 0},
        {"kind 4 reaches any status", status(2), kind(4), true, 4, 28},
        {"kind 1 follows its own newest hit",
         [](MotionState& s, PlayerRecord& r) {
             s.hitStatus = 3;
             r.PushHitId(77);
         },
         kind(1), true, 4, 28},
        {"kind 1 misses status 3 otherwise", status(3), kind(1), false, 0, 0},
        {"kind 2 follows a listed attack",
         [](MotionState& s, PlayerRecord&) {
             s.hitStatus = 3;
             s.lastAttackId = 5;
         },
         [](AttackBox& b) {
             b.kind = 2;
             b.followIds[3] = 5;
         },
         true, 4, 28},
        {"kind 2 misses status 1, though it follows its last attack",
         [](MotionState& s, PlayerRecord&) {
             s.hitStatus = 1;
             s.lastAttackId = 5;
         },
         [](AttackBox& b) {
             b.kind = 2;
             b.followIds[3] = 5;
         },
         false, 0, 0},
        {"kind 10 never hits", none, kind(10), false, 0, 0},
        {"an own box misses", none, [](AttackBox& b) { b.owner = 0; }, false, 0, 0},
        {"an own box of kind 8 hits",
         none,
         [](AttackBox& b) {
             b.owner = 0;
             b.kind = 8;
         },
         true, 4, 28},
        {"an own box of kind 9 hits",
         none,
         [](AttackBox& b) {
             b.owner = 0;
             b.kind = 9;
         },
         true, 4, 28},
        {"another's kind 9 misses", none, kind(9), false, 0, 0},
        {"object-proof against an object", [](MotionState& s, PlayerRecord&) { s.objectProof = 1; },
         [](AttackBox& b) { b.fromObject = 1; }, false, 0, 0},
        {"an object on a runner not proof against it", none, [](AttackBox& b) { b.fromObject = 1; }, true, 4, 28},
        {"object-proof against a blow", [](MotionState& s, PlayerRecord&) { s.objectProof = 1; }, plain, true, 4,
         28},
        {"the third hit in a row is one less", [](MotionState& s, PlayerRecord&) { s.hitsInRow = 2; }, plain, true,
         9 / 2.5f, 28},
        {"the fourth two less", [](MotionState& s, PlayerRecord&) { s.hitsInRow = 3; }, plain, true, 8 / 2.5f, 28},
        {"never below one", [](MotionState& s, PlayerRecord&) { s.hitsInRow = 6; }, [](AttackBox& b) { b.damage = 2; },
         true, 1, 28},
        {"fixed damage is not divided", none, [](AttackBox& b) { b.fullDamage = 1; }, true, 10, 28},
        {"no damage still reacts", none, [](AttackBox& b) { b.noDamage = 1; }, true, 0, 28},
        {"enough damage staggers", [](MotionState& s, PlayerRecord&) { s.stunDamage = 9; }, plain, true, 4, 29},
        {"a hit bringing the stun to 17 flinches", [](MotionState& s, PlayerRecord&) { s.stunDamage = 7; }, plain,
         true, 4, 28},
        {"one bringing it to 18 staggers", [](MotionState& s, PlayerRecord&) { s.stunDamage = 8; }, plain, true, 4,
         29},
        {"one bringing it to 35 staggers", [](MotionState& s, PlayerRecord&) { s.stunDamage = 17; },
         [](AttackBox& b) { b.damage = 18; }, true, 18 / 2.5f, 29},
        {"one bringing it to 36 launches", [](MotionState& s, PlayerRecord&) { s.stunDamage = 17; },
         [](AttackBox& b) { b.damage = 19; }, true, 19 / 2.5f, 31},
        {"a hit on 18 launches", [](MotionState& s, PlayerRecord&) { s.stunDamage = 18; }, plain, true, 4, 31},
        {"a hit in the air launches", [](MotionState& s, PlayerRecord&) { s.airborne = 1; }, plain, true, 4, 31},
        {"a launching box launches", none, [](AttackBox& b) { b.knockDown = 1; }, true, 4, 31},
        {"reaction 2 deals damage but no reaction",
         none,
         [](AttackBox& b) {
             b.knockDown = 1;
             b.reaction = 2;
         },
         true, 4, 0},
        {"kind 12 on a runner already hit deals damage only", status(1), kind(12), true, 4, 0},
        {"a runner that has finished, still in the air, is not struck",
         [](MotionState& s, PlayerRecord&) {
             s.finished = 1;
             s.airborne = 1;
         },
         plain, false, 0, 0},
        {"nor by a kind that reaches any status", [](MotionState& s, PlayerRecord&) { s.finished = 1; }, kind(4),
         false, 0, 0},
    };
    LoadCourse(Course({}));
    for (const HitCase& c : cases) {
        // The runner struck sits in each seat in turn; a box of the cases'
        // player 0 is its own, one of their player 1 the next seat's.
        for (int seat = 0; seat < kPlayerCount; ++seat) {
            SCOPED_TRACE(testing::Message() << c.name << ", in seat " << seat + 1);
            Runner victim(500, seat);
            c.victim(victim.record.state, victim.record);
            AttackBox box;
            DefaultBox(box, victim.S());
            c.box(box);
            box.owner = static_cast<std::int16_t>((box.owner + seat) % kPlayerCount);
            const int hitsBefore = victim.S().hitsInRow;
            Hit(victim, box);
            EXPECT_NEAR(100.0f - victim.S().hitPoints, c.loss, 0.001f);
            EXPECT_EQ(victim.S().action, c.action);
            EXPECT_EQ(victim.S().hitsInRow, hitsBefore + (c.hits ? 1 : 0));
            EXPECT_EQ(box.victims[0], c.hits ? seat : -1);
            if (c.hits) {
                EXPECT_EQ(victim.S().lastAttackId, 77);
                EXPECT_EQ(victim.S().lastAttacker, box.owner);
                EXPECT_TRUE(victim.record.WasHitLastBy(77));
            }
        }
    }
}

// A runner launched open to follow-ups (by runner 1's attack 77) is juggled
// on only while that attack was the last to hit it.  When runner 2's blow
// (attack 9, of a kind that reaches it and launching it open again) lands
// first, runner 1's follow-up does nothing, whichever kind names the last
// hit: kind 1 by its own id, kinds 2, 8 and 9 by the id they follow (kind 9
// is the runner's own box); runner 2's follow-up of its blow then strikes.
TEST(RaceHits, AFollowUpMissesOnceAnotherRunnersBlowLandedBetween) {
    // A follow-up of `kind` by `owner` continuing attack `followed`.
    auto followUp = [](AttackBox& b, std::int32_t kind, std::int16_t owner, std::int16_t followed) {
        b.kind = kind;
        b.owner = kind == 9 ? 0 : owner;
        if (kind == 1) {
            b.attackId = followed;
        } else {
            b.attackId = static_cast<std::int16_t>(100 + owner);
            b.followIds[0] = followed;
        }
    };
    const struct {
        const char* name;
        std::int32_t kind;
        bool between;  // runner 2's blow lands before the follow-up
        bool hits;     // runner 1's follow-up strikes
    } cases[] = {
        {"kind 1 juggles on with the launch's id", 1, false, true},
        {"kind 1 misses after another runner's blow", 1, true, false},
        {"kind 2 follows the launch", 2, false, true},
        {"kind 2 misses after another runner's blow", 2, true, false},
        {"kind 8 follows the launch", 8, false, true},
        {"kind 8 misses after another runner's blow", 8, true, false},
        {"the runner's own kind 9 follows the launch", 9, false, true},
        {"and misses after another runner's blow", 9, true, false},
    };
    LoadCourse(Course({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runner victim(500);
        AttackBox launch;
        DefaultBox(launch, victim.S());
        launch.knockDown = 1;
        launch.launchStatus = 3;
        Hit(victim, launch);
        ASSERT_EQ(victim.S().action, 31);
        ASSERT_EQ(victim.S().hitStatus, 3);
        if (c.between) {
            AttackBox blow;
            DefaultBox(blow, victim.S());
            blow.owner = 2;
            blow.attackId = 9;
            blow.kind = 3;
            blow.knockDown = 1;
            blow.launchStatus = 3;
            Hit(victim, blow);
            ASSERT_EQ(victim.S().hitStatus, 3);
            ASSERT_EQ(victim.S().lastAttacker, 2);
        }
        const MotionState before = victim.S();
        AttackBox box;
        DefaultBox(box, victim.S());
        followUp(box, c.kind, 1, 77);
        Hit(victim, box);
        EXPECT_NEAR(before.hitPoints - victim.S().hitPoints, c.hits ? 4 : 0, 0.001f);
        EXPECT_EQ(box.victims[0], c.hits ? 0 : -1);
        EXPECT_EQ(victim.S().hitsInRow, before.hitsInRow + (c.hits ? 1 : 0));
        if (!c.between) continue;
        EXPECT_EQ(victim.S().lastAttacker, 2) << "a follow-up that missed names no attacker";
        EXPECT_EQ(victim.S().lastAttackId, 9);
        EXPECT_TRUE(victim.record.WasHitLastBy(9));
        AttackBox own;
        DefaultBox(own, victim.S());
        followUp(own, c.kind, 2, 9);
        const float left = victim.S().hitPoints;
        Hit(victim, own);
        EXPECT_EQ(own.victims[0], 0) << "the second attacker's follow-up juggles on";
        EXPECT_LT(victim.S().hitPoints, left);
    }
}

// After a flinch the runner stands at frame 35 and its damage is forgiven
// 20 frames later; a stagger drops what it holds and lasts 50.
TEST(RaceHits, FlinchAndStaggerRunTheirCourse) {
    LoadCourse(Course({}));
    for (bool stagger : {false, true}) {
        SCOPED_TRACE(stagger);
        GetFieldObjectList()->Clear();
        Runner victim(500);
        victim.record.SetCarried(Stick());
        if (stagger) victim.record.state.stunDamage = 9;
        AttackBox box;
        DefaultBox(box, victim.S());
        const float x = victim.S().x;
        Hit(victim, box);
        ASSERT_EQ(victim.S().action, stagger ? 29 : 28);
        EXPECT_EQ(victim.record.carried == nullptr, stagger);
        int frames = 0;
        while (victim.S().action != 0 && frames++ < 100) victim.Frame(0);
        EXPECT_EQ(frames, stagger ? 50 : 35);
        // A flinch gives way along the blow, one a frame for two frames; a
        // stagger holds its ground.
        EXPECT_FLOAT_EQ(victim.S().x - x, stagger ? 0.0f : 2.0f);
        EXPECT_GT(victim.S().stunDamage, 0);
        for (int f = 0; f < 21; ++f) victim.Frame(0);
        EXPECT_EQ(victim.S().stunDamage, 0);
        EXPECT_EQ(victim.S().hitsInRow, 0);
    }
    GetFieldObjectList()->Clear();
}

struct DownCase {
    const char* name;
    float fallDamage, bounce;
    InputMask mash;  // pressed every other frame while down
    float hitPoints;
};

struct DownRun {
    int air = 0;          // frames in the air
    float lying = 0;      // hit points once down
    int down = 0;         // frames down, until getting up
    bool out = false;     // knocked out of play
};

// A launch comes down (once bouncing when the box says so), lies for 36
// frames and then the getting-up time, which presses shorten; with no hit
// points left it is knocked out of the race.
TEST(RaceHits, LaunchDownAndUpAgain) {
    const DownCase cases[] = {
        {"plain", 0, 0, 0, 100},
        {"fall damage", 10, 0, 0, 100},
        {"a bounce", 0, -3.0f, 0, 100},
        {"mashing", 0, 0, A, 100},
        {"out of hit points", 0, 0, 0, 2},
    };
    LoadCourse(Course({}));
    std::vector<DownRun> runs;
    for (const DownCase& c : cases) {
        SCOPED_TRACE(c.name);
        Runner victim(500);
        victim.record.state.hitPoints = c.hitPoints;
        AttackBox box;
        LaunchBox(box, victim.S(), 2.0f, -4.0f);
        box.followDamage = c.fallDamage;
        box.launchRise = c.bounce;
        Hit(victim, box);
        EXPECT_EQ(victim.S().action, 31);
        EXPECT_EQ(victim.S().hitStatus, 1);
        const float x = victim.S().x;
        DownRun run;
        while (victim.S().action == 31 && run.air++ < 200) victim.Frame(0);
        EXPECT_GT(victim.S().x, x + 10);  // thrown along the box's facing
        run.lying = victim.S().hitPoints;
        while (victim.S().action == 33 && run.down++ < 400) victim.Frame(run.down % 2 ? c.mash : 0);
        for (int f = 0; f < 40 && victim.S().action != 0 && victim.S().inPlay; ++f) victim.Frame(0);
        run.out = victim.S().inPlay == 0;
        if (!run.out) {
            EXPECT_EQ(victim.S().action, 0);
            EXPECT_EQ(victim.S().downFrames, -1);
            EXPECT_EQ(victim.S().stunDamage, 0);
        }
        runs.push_back(run);
    }
    const DownRun &plain = runs[0], &fall = runs[1], &bounce = runs[2], &mash = runs[3], &out = runs[4];
    EXPECT_FLOAT_EQ(plain.lying, 96.0f);
    EXPECT_FLOAT_EQ(fall.lying, 96.0f - 10 / 2.5f);
    EXPECT_GT(bounce.air, plain.air + 5);
    // Down for 36 frames, then the getting-up time of rating 2 (102) counts
    // from 1; every press of A takes 12 off it.
    EXPECT_EQ(plain.down, 36 + 101);
    EXPECT_LT(mash.down, 36 + 30);
    EXPECT_FALSE(plain.out || fall.out || bounce.out || mash.out);
    EXPECT_TRUE(out.out);
    EXPECT_EQ(out.down, 0);  // out straight from the landing
}

// A launched runner turns about its middle (pivot 10 high) from its first
// frame: reaction kind 3 a quarter turn in seven frames, kind 4 twice as
// fast, each in the sign of its flight across; other kinds tilt by a degree
// a frame, up when thrown right and down when thrown left; kind 1 keeps
// still.  A wall it bounces off sets the turn back to upright.
TEST(RaceHits, ALaunchSpinsOrTiltsByItsReactionKind) {
    struct Case {
        const char* name;
        std::int16_t reaction;
        std::uint8_t boxFacingRight;
        float step;  // radians a frame; 0: no transform
        bool wall;
        int again = -1;  // the frame of the flight a second launch lands in
    };
    const Case cases[] = {
        {"kind 0 thrown right tilts up", 0, 1, 0.017453277f, false},
        {"kind 0 thrown left tilts down", 0, 0, -0.017453277f, false},
        {"kind 3 spins", 3, 1, 0.2268926f, false},
        {"kind 4 thrown left spins back twice as fast", 4, 0, -0.4537852f, false},
        {"kind 1 keeps still", 1, 1, 0, false},
        {"kind 3 upright again off a wall", 3, 1, 0.2268926f, true},
        {"kind 0 level again off a wall, then tilting down", 0, 1, 0.017453277f, true},
        {"kind 3 struck again in flight spins on", 3, 1, 0.2268926f, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Record> extra;
        if (c.wall) extra.push_back(hm::tools::StageAxisWall({520, 16, kFront}, kBack, -150, 0));
        LoadCourse(Course(extra));
        Runner victim(500);
        AttackBox box;
        LaunchBox(box, victim.S(), 2.0f, -5.0f);
        box.reaction = c.reaction;
        box.facingRight = c.boxFacingRight;
        Hit(victim, box);
        ASSERT_EQ(victim.S().action, 31);
        float angle = c.step;  // the launch's own frame turns it once
        bool bounced = false;
        for (int f = 0; f < 8; ++f) {
            SCOPED_TRACE(f);
            if (f == c.again) {
                AttackBox second;
                LaunchBox(second, victim.S(), 2.0f, -5.0f);
                second.reaction = c.reaction;
                second.facingRight = c.boxFacingRight;
                second.kind = 4;  // one that reaches a runner in flight
                Hit(victim, second);
                ASSERT_EQ(victim.S().action, 31);
                angle += c.step;
            }
            const SpriteTransform* t = victim.record.drawTransform.get();
            if (c.step == 0) {
                EXPECT_EQ(t, nullptr);
            } else {
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(t->pivotFlags, 3);
                EXPECT_EQ(t->pivotY, 10.0f);
                EXPECT_NEAR(t->angle, angle, 1e-4f);
            }
            const int pose = victim.S().animId;
            victim.Frame(0);
            ASSERT_EQ(victim.S().action, 31);
            if (victim.S().animId != pose) {  // the wall swaps the flying poses
                bounced = true;
                angle = -c.step;  // upright, then on the other way
            } else {
                angle += bounced ? -c.step : c.step;
            }
        }
        EXPECT_EQ(bounced, c.wall);
    }
}

// A launched runner flies in its second picture (18) when thrown the way
// it faces, else the first (17), and lies down in the matching one (20 or
// 19).
TEST(RaceHits, ADownedRunnerLiesAsItFlew) {
    const struct {
        const char* name;
        std::uint8_t boxFacingRight, facingRight;
        std::int16_t flying, lying;
    } cases[] = {
        {"thrown the way it faces", 1, 1, 18, 20},
        {"thrown back", 0, 1, 17, 19},
        {"facing left, thrown left", 0, 0, 18, 20},
    };
    LoadCourse(Course({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runner victim(500);
        victim.record.state.facingRight = c.facingRight;
        AttackBox box;
        LaunchBox(box, victim.S(), 1.0f, -3.0f);
        box.facingRight = c.boxFacingRight;
        Hit(victim, box);
        ASSERT_EQ(victim.S().action, 31);
        EXPECT_EQ(victim.S().animId, c.flying);
        for (int f = 0; f < 200 && victim.S().action == 31; ++f) victim.Frame(0);
        ASSERT_EQ(victim.S().action, 33);
        EXPECT_EQ(victim.S().animId, c.lying);
    }
}

// A downed runner whose picture's tick stands at 1000 or more tumbles as a
// struck downed fighter does: turned about its middle by 4.8869176 and
// shifted 24 back when it lies on the side it faces (19 facing right, 20
// facing left), else by 1.3089958 and 18 on, from tick 1001 to 1014; at
// 1015 it lies flat again and the tick starts over.  No race blow sets the
// tick so high (a down is over long before it counts there), so the tick
// is set.
TEST(RaceHits, ADownedRunnerTumblesFromTick1000) {
    const struct {
        const char* name;
        std::uint8_t facingRight;
        std::int16_t lying;
        float angle, offsetX;
    } cases[] = {
        {"facing right, lying as after a launch from the front", 1, 19, 4.8869176f, -24},
        {"facing left, as after one from behind", 0, 20, 4.8869176f, -24},
        {"facing right, as after one from behind", 1, 20, 1.3089958f, 18},
        {"facing left, as after one from the front", 0, 19, 1.3089958f, 18},
    };
    LoadCourse(Course({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runner victim(500);
        victim.record.state.facingRight = c.facingRight;
        victim.record.state.animId = c.lying == 20 ? 18 : 17;  // as it flew
        victim.Frame(0, 33);
        ASSERT_EQ(victim.S().action, 33);
        ASSERT_EQ(victim.S().animId, c.lying);
        victim.record.state.animTick = 1000;
        for (int tick = 1001; tick <= 1014; ++tick) {
            SCOPED_TRACE(tick);
            victim.Frame(0);
            ASSERT_EQ(victim.S().animTick, tick);
            const SpriteTransform* t = victim.record.drawTransform.get();
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->pivotFlags, 3);
            EXPECT_FLOAT_EQ(t->angle, c.angle);
            EXPECT_FLOAT_EQ(t->offsetX, c.offsetX);
        }
        victim.Frame(0);
        EXPECT_EQ(victim.record.drawTransform, nullptr) << "lying flat again";
        EXPECT_EQ(victim.S().animTick, 0);
        EXPECT_EQ(victim.S().action, 33);
    }
}

// Lying down, each newly pressed A or B from the 36th frame on takes 12 off
// the getting-up time (102 at rating 2, counted from 1 at that frame); a
// held button counts once, presses before then not at all.  Once hit while
// down, presses count only until 25 frames of the time are left; a runner
// held down gets nothing from them.
TEST(RaceHits, MashingShortensTheTimeDown) {
    struct Case {
        const char* name;
        InputMask buttons;
        int every;          // pressed on each frame that many apart, 1: held throughout
        int from, until;    // the frames down that pressing starts and stops at
        std::uint8_t downHits, reviveSet;
        int frames;         // down, until getting up
    };
    const Case cases[] = {
        {"no presses", 0, 2, 0, 400, 0, 0, 137},
        {"A every other frame", A, 2, 0, 400, 0, 0, 50},
        {"B every other frame", B, 2, 0, 400, 0, 0, 50},
        {"A and B together", A | B, 2, 0, 400, 0, 0, 42},
        {"A held", A, 1, 0, 400, 0, 0, 137},
        {"only before the 36th frame", A, 2, 0, 35, 0, 0, 137},
        {"hit while down: the last 25 frames are waited out", A, 2, 0, 400, 1, 0, 65},
        {"hit while down, a press with 25 frames left is taken back", A, 2, 42, 400, 1, 0, 77},
        {"held down", A, 2, 0, 400, 0, 1, 137},
    };
    LoadCourse(Course({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runner victim(500);
        AttackBox box;
        LaunchBox(box, victim.S(), 1.0f, -3.0f);
        Hit(victim, box);
        for (int f = 0; f < 200 && victim.S().action == 31; ++f) victim.Frame(0);
        ASSERT_EQ(victim.S().action, 33);
        victim.record.state.downHits = c.downHits;
        victim.record.state.reviveSet = c.reviveSet;
        int frames = 0;
        while (victim.S().action == 33 && frames++ < 400)
            victim.Frame(frames >= c.from && frames <= c.until && frames % c.every == 0 ? c.buttons : 0);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(victim.S().action, 38);  // getting up
    }
}

// A runner launched with its thrown-body flag set flies as a weapon: each
// airborne frame two boxes of its own attack id, which it never takes
// itself, from x - 15 to x + 15 (x + 25 facing left) where it was, level 5
// and hit mode 3, both with the bigger spark: a launching body blow pushed
// away from its middle, and a low box of kind 6 whose damage falls with the
// body's weight.  Without the flag it flies harmless.
TEST(RaceHits, AThrownBodyStrikesWithTwoBoxesWhileItFlies) {
    struct Case {
        std::uint8_t thrown;
        std::uint8_t facingRight;
        std::int16_t weight;
    };
    const Case cases[] = {{1, 1, 1}, {1, 0, -1}, {1, 1, 0}, {0, 1, 0}};
    LoadCourse(Course({}));
    AttackList* list = GetAttackList();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.thrown) << " " << int(c.facingRight) << " " << c.weight);
        list->DeleteAll();
        Runner victim(500, 2);
        victim.record.state.facingRight = c.facingRight;
        victim.record.profile.weight = c.weight;
        victim.record.state.fellOut = c.thrown;
        AttackBox box;
        LaunchBox(box, victim.S(), 1.0f, -5.0f);
        Hit(victim, box);
        ASSERT_EQ(victim.S().action, 31);
        EXPECT_EQ(victim.S().fellOut, 0);
        EXPECT_EQ(list->first != nullptr, c.thrown != 0) << "already in the frame it is launched";
        list->DeleteAll();
        int airborne = 0;
        std::int16_t id = -1;
        while (victim.S().action == 31 && airborne < 200) {
            const MotionState before = victim.S();
            victim.Frame(0);
            if (victim.S().action != 31) break;
            ++airborne;
            SCOPED_TRACE(airborne);
            if (!c.thrown) {
                EXPECT_EQ(list->first, nullptr);
                continue;
            }
            ASSERT_NE(list->first, nullptr);
            ASSERT_NE(list->first->next, nullptr);
            ASSERT_EQ(list->first->next->next, nullptr);
            const AttackBox& blow = *list->first;
            const AttackBox& low = *list->first->next;
            if (id == -1) id = blow.attackId;
            EXPECT_TRUE(victim.record.WasHitLastBy(id)) << "its own body never hits it";
            for (const AttackBox* b : {&blow, &low}) {
                EXPECT_EQ(b->attackId, id);
                EXPECT_EQ(b->owner, 2);
                EXPECT_EQ(b->guardClass, 3);
                EXPECT_EQ(b->vulnerableBonus, 5.0f);
                EXPECT_EQ(b->sparkKind, 1);
                EXPECT_EQ(b->x0, before.x - 15);
                EXPECT_EQ(b->x1, before.x + (c.facingRight ? 15 : 25));
            }
            EXPECT_EQ(blow.damage, (c.weight + 14) * 3.0f);
            EXPECT_EQ(blow.knockDown, 1);
            EXPECT_EQ(blow.wrapper, 1);
            EXPECT_EQ(blow.knockX, 1.3f);
            EXPECT_EQ(blow.knockY, 5.2f);
            EXPECT_EQ(blow.y0, before.y - 40);
            EXPECT_EQ(blow.y1, before.y);
            EXPECT_EQ(low.kind, 6);
            EXPECT_EQ(low.damage, 8.0f - static_cast<float>(c.weight));
            EXPECT_EQ(low.knockDown, 0);
            EXPECT_EQ(low.knockX, 0.0f);
            EXPECT_EQ(low.knockY, 0.0f);
            EXPECT_EQ(low.y0, before.y - 5);
            EXPECT_EQ(low.y1, before.y + 8);
            list->DeleteAll();
        }
        EXPECT_GT(airborne, 5);
        EXPECT_EQ(victim.S().action, 33);
        EXPECT_EQ(list->first, nullptr) << "no boxes once it lies";
    }
    list->DeleteAll();
}

// Boxes whose knock-back, damage or bounce no course gives still leave the
// runner at a finite place on the floor with finite, bounded counters.
TEST(RaceHits, WildBoxesStayFiniteAndInRange) {
    LoadCourse({hm::tools::StageBox(2, {-6000, 0, kFront}, 6000, kBack)});
    for (float wild : {1.0e30f, -1.0e30f, NAN, INFINITY, -INFINITY}) {
        SCOPED_TRACE(wild);
        Runner victim(500);
        AttackBox box;
        DefaultBox(box, victim.S());
        box.knockDown = 1;
        box.knockX = wild;
        box.knockY = wild;
        box.damage = wild;
        box.followDamage = wild;
        box.launchRise = wild;
        Hit(victim, box);
        for (int f = 0; f < 300 && victim.S().action == 31; ++f) victim.Frame(0);
        const MotionState& s = victim.S();
        EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z));
        EXPECT_TRUE(std::isfinite(s.hitPoints));
        EXPECT_NEAR(s.y, 0.0f, 1.0f);
        EXPECT_GE(s.stunDamage, 0);
        EXPECT_LE(s.stunDamage, 30000);
    }
}

// A behaviour that notes the knock-downs it is told of.
struct Listener : RaceChara {
    void NotifyKnockDown(int victim, int) override { heard.push_back(victim); }
    std::vector<int> heard;
};

// The attacker is reached (its struck flags, its knock-down notice) only
// while it is still in the race.
TEST(RaceHits, AnAttackerWhoLeftTheRaceIsNotReached) {
    LoadCourse(Course({}));
    PlayerManager* manager = GetPlayerManager();
    for (bool gone : {false, true}) {
        SCOPED_TRACE(gone);
        manager->AllocPlayers();
        auto listener = std::make_unique<Listener>();
        Listener* heard = listener.get();
        manager->behaviours[1] = std::move(listener);
        PlayerRecord& attacker = *manager->GetRecord(1);
        attacker.state.inPlay = 1;
        attacker.state.leftField = gone ? 1 : 0;
        attacker.profile.playerIndex = 1;
        Runner victim(500);
        AttackBox box;
        DefaultBox(box, victim.S());
        box.knockDown = 1;
        Hit(victim, box);
        EXPECT_EQ(attacker.state.struck[0], gone ? 0 : 1);
        for (int f = 0; f < 200 && victim.S().action == 31; ++f) victim.Frame(0);
        ASSERT_EQ(victim.S().action, 33);
        EXPECT_EQ(heard->heard, gone ? std::vector<int>{} : std::vector<int>{0});
        manager->behaviours[1].reset();
    }
}

}  // namespace
