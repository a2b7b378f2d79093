// Mobrin: her three-cut combinations on the ground, in the air and with a
// kind-2 object frame by frame, the chase strike after her thrown object
// struck, and her computer player's answers with their draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "roster/mobrin.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

using namespace rostertest;
using hmtest::TimelinePlayer;

constexpr int kMobrin = 7;
constexpr unsigned kMobrinFightSeed = 3;

// The cuts' frames, and what sets the third apart: kind 2, no flinch, the
// first two cuts' ids in its slots; the second leaves its victim juggled.
struct Cut {
    int frame;
    std::int32_t kind;
    bool noFlinch;
    std::int16_t victimStatus;
};
constexpr Cut kCuts[] = {{3, 0, false, 0}, {7, 0, false, 3}, {11, 2, true, 0}};

// The slash streak of cut `cut` (0 .. 2) in animation `anim`: 30 ahead
// and 59 up, turned by -14 degrees (+14 facing left); the second 16 lower
// and turned the other way; the third 8 lower, 40 ahead and level.  Each
// is flattened to 0.35, grows 0.02 across and 0.01 down a frame about its
// pivot (30, 30) and lives 20 frames, fading from its fifth.
void ExpectStreak(const hmtest::TimelineEffect& e, const TimelinePlayer& p, int cut, int anim) {
    constexpr float kAhead[3] = {30, 30, 40}, kLower[3] = {0, 16, 8}, kTurn[3] = {-14, 14, 0};
    const bool right = p.facingRight != 0;
    EXPECT_TRUE(hmtest::EffectIs(
        e, {.anim = anim, .x = p.x + Dir(right) * kAhead[cut], .y = p.y - 59 + kLower[cut], .z = p.z + 17,
            .look = hmtest::EffectLook{.life = 20, .fadeStart = 5, .flip = right, .scaleX = 1.0f, .scaleY = 0.35f,
                                       .growX = 0.02f, .growY = 0.01f, .angle = Dir(right) * Radians(kTurn[cut]),
                                       .pivotX = 30, .pivotY = 30}}));
}

// Each cut frame holds one own box with the row's ranges and damage, a
// new id, sound 3 and a streak of the own sheet in `anim`; the third's
// slots hold the first two ids.
void ExpectCuts(const std::vector<TimelineFrame>& frames, const BoxGeometry& geometry, float damage, float bonus,
                int anim) {
    std::int16_t ids[3] = {};
    for (int c = 0; c < 3; ++c) {
        const Cut& cut = kCuts[c];
        SCOPED_TRACE(cut.frame);
        ASSERT_LT(cut.frame, static_cast<int>(frames.size()));
        const TimelineFrame& f = frames[cut.frame];
        const std::vector<TimelineBox> boxes = OwnBoxes(f);
        ASSERT_EQ(boxes.size(), 1u);
        ExpectBox(boxes[0], {geometry, damage, bonus, cut.kind, 0, cut.noFlinch, 1.0f, -3.0f, 0, cut.victimStatus});
        ids[c] = boxes[0].attackId;
        EXPECT_NE(ids[c], 0);
        EXPECT_EQ(f.sounds, (std::vector<int>{3}));
        ASSERT_EQ(f.effects.size(), 1u);
        ExpectStreak(f.effects[0], f.player[0], c, anim);
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    const TimelineBox third = OwnBoxes(frames[11])[0];
    EXPECT_EQ(third.followIds[0], ids[0]);
    EXPECT_EQ(third.followIds[1], ids[1]);
    for (int f : {2, 4, 6, 8, 10, 12}) EXPECT_TRUE(OwnBoxes(frames[f]).empty()) << f;
}

// --- The ground and air combinations ---

TEST(Mobrin, TheGroundCombinationCutsThreeTimesAndStandsOnFrame17) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kMobrin});
        for (const bool right : {true, false}) {
            SCOPED_TRACE(right ? "facing right" : "facing left");
            Fresh(fight);
            fight.Place(0, 300, 200, right);
            for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 800, 100 + 30.0f * static_cast<float>(i), false);
            fight.Run(0, 2);
            const int r0 = fight.Record(0).profile.ratings[0];
            const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_B, 12);
            ASSERT_EQ(frames.size(), 18u);
            EXPECT_EQ(frames.back().player[0].action, 0);
            ExpectCuts(frames, {15, 50, -50, -32, -18, 17}, kPoints[r0] - 1.0f, static_cast<float>(7 - r0), 0);
        }
    });
}

TEST(Mobrin, TheAirCutsGoOnUntilSheLandsAndAJumpThatLandsFirstMakesNone) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kMobrin});
        struct Case {
            const char* name;
            bool dashJump;
            int framesUp;  // jump frames before B
            bool cuts;
            float factor;  // of the B-points
        };
        const Case cases[] = {
            {"B at the top of the jump", false, 12, true, 1.5f},
            {"B at the top of a dash jump: harder", true, 12, true, 1.7f},
            {"B just before landing", false, -3, false, 1.5f},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Fresh(fight);
            fight.Place(0, 300, 200, true);
            for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 800, 100 + 30.0f * static_cast<float>(i), false);
            fight.Run(0, 2);
            const int r0 = fight.Record(0).profile.ratings[0];
            if (c.dashJump) DashRight(fight);
            fight.Step(INPUT_C);
            int up = c.framesUp;
            if (up < 0) {
                // Down to a few frames above the floor.
                while (!(fight.Last().player[0].y > -8.0f && fight.State(0).actionFrames > 10)) fight.Step(0);
            } else {
                fight.Run(0, up);
            }
            ASSERT_TRUE(fight.Last().player[0].airborne);
            ASSERT_EQ(fight.Last().player[0].action, c.dashJump ? 7 : 6);
            const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_B, 21);
            EXPECT_EQ(frames.back().player[0].action, 8) << "a floor ends it with the landing";
            if (c.cuts) {
                ASSERT_GT(frames.size(), 12u);
                ExpectCuts(frames, {15, 45, -48, -32, -18, 17}, kPoints[r0] * c.factor - 1.0f,
                           static_cast<float>(7 - r0), 0);
            } else {
                ASSERT_LT(frames.size(), 4u);
                for (const TimelineFrame& f : frames) EXPECT_TRUE(OwnBoxes(f).empty());
            }
        }
    });
}

// --- The object cuts ---

// With a kind-2 object, frames 3 to 14 hold one own box a frame placed by
// the object's box, in three id groups of four: the middle group's first
// frame juggles, the last is of kind 2, no-flinch, with the first two
// groups' ids in its slots.  Each group's first frame plays sound 3 with a
// streak of the own sheet in animation 1.
void ExpectObjectCuts(const std::vector<TimelineFrame>& frames, const BoxGeometry& geometry, float damage,
                      float bonus, std::int16_t poison = 0) {
    ASSERT_GT(frames.size(), 15u);
    std::int16_t groupIds[3] = {};
    for (int f = 0; f + 1 < static_cast<int>(frames.size()); ++f) {
        SCOPED_TRACE(f);
        const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
        if (f < 3 || f > 14) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(frames[f].sounds.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        const TimelineBox& b = boxes[0];
        const int group = (f - 3) / 4;
        ExpectBox(b, {geometry, damage, bonus, group == 2 ? 2 : 0, 0, group == 2, 1.0f, -3.0f, 0,
                      static_cast<std::int16_t>(f == 7 ? 3 : 0)});
        EXPECT_EQ(b.poison, poison);
        if (f % 4 == 3) groupIds[group] = b.attackId;
        EXPECT_EQ(b.attackId, groupIds[group]);
        if (group == 2) {
            EXPECT_EQ(b.followIds[0], groupIds[0]);
            EXPECT_EQ(b.followIds[1], groupIds[1]);
        }
        const bool cut = f % 4 == 3;
        EXPECT_EQ(frames[f].sounds, cut ? std::vector<int>{3} : std::vector<int>{});
        ASSERT_EQ(frames[f].effects.size(), cut ? 1u : 0u);
        if (cut) ExpectStreak(frames[f].effects[0], frames[f].player[0], (f - 3) / 4, 1);
    }
    EXPECT_NE(groupIds[0], groupIds[1]);
    EXPECT_NE(groupIds[1], groupIds[2]);
}

// With a kind-2 object: twelve boxes from the object's own box, three id
// groups, the middle group's first frame juggling, poisoning with a
// poisoned object; with another kind the base's swing.
TEST(Mobrin, AKind2ObjectCutsInThreeGroupsAndAnotherKindSwingsAsTheBase) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kMobrin});
        struct Case {
            int kind;
            bool poisoned;
            bool right = true;
        };
        for (const Case c : {Case{2, false}, Case{2, false, false}, Case{2, true}, Case{0, false}}) {
            const int kind = c.kind;
            SCOPED_TRACE(testing::Message() << "kind " << kind << (c.poisoned ? ", poisoned" : "")
                                            << (c.right ? "" : ", facing left"));
            Fresh(fight);
            GetFieldObjectList()->Clear();
            fight.Place(0, 300, 200, c.right);
            for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 800, 100 + 30.0f * static_cast<float>(i), false);
            fight.Run(0, 2);
            fight.Record(0).SetCarried(GetFieldObjectList()->CreateItem(kind));
            if (c.poisoned) fight.Record(0).carried->smokeTimer = 500;
            const FieldObject* held = fight.Record(0).carried.get();
            const float near = held->swingBox[0], far = held->swingBox[2];
            const float top = held->swingBox[1], bottom = held->swingBox[3];
            const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_B, 45);
            if (kind != 2) {
                // The base's swing lasts the object's own timing.
                EXPECT_NE(frames.size(), 18u);
                continue;
            }
            ASSERT_EQ(frames.size(), 18u);
            EXPECT_EQ(frames.back().player[0].action, 0);
            const float damage =
                fight.Behaviour(0)->ScaleByLevel(fight.Record(0).profile.ratings[2], fight.State(0), held->power) - 1.0f;
            ExpectObjectCuts(frames, {-far, -near + 5, top - 5, bottom, -18, 17}, damage,
                             static_cast<float>(7 - fight.Record(0).profile.ratings[2]),
                             static_cast<std::int16_t>(c.poisoned ? 720 : 0));
            // Where the first cut stands: the kind-2 object's reach (-45 ..
            // -15) turned to the front and 5 longer at its outer end, 15 to 50
            // ahead of her whichever way she faces.
            const std::vector<TimelineBox> first = OwnBoxes(frames[3]);
            ASSERT_EQ(first.size(), 1u);
            const float x = frames[3].player[0].x;
            EXPECT_FLOAT_EQ(first[0].worldX0, c.right ? x + 15 : x - 50);
            EXPECT_FLOAT_EQ(first[0].worldX1, c.right ? x + 50 : x - 15);
            EXPECT_EQ(first[0].facingRight, c.right ? 1 : 0);
        }
    });
}

// The held object vanishing mid-swing stands her at once.
TEST(Mobrin, TheObjectCutsStandWhenTheObjectVanishes) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kMobrin});
        fight.Place(0, 300, 200, true);
        fight.Run(0, 2);
        fight.Record(0).SetCarried(GetFieldObjectList()->CreateItem(2));
        fight.Step(INPUT_B);
        fight.Run(0, 4);
        ASSERT_EQ(fight.Last().player[0].action, 45);
        fight.Record(0).carried.reset();
        fight.Step(0);
        EXPECT_EQ(fight.Last().player[0].action, 0);
        EXPECT_TRUE(OwnBoxes(fight.Last()).empty());
    });
}

// In the air the object cuts keep the jump's arc, strike half as hard
// again and end with the landing when she reaches the floor.
TEST(Mobrin, AKind2ObjectCutsInTheAirUntilSheLands) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kMobrin});
        // The heights of the same jump left alone, from the frame B would be pressed.
        std::vector<float> plain;
        for (const bool cutting : {false, true}) {
            Fresh(fight);
            GetFieldObjectList()->Clear();
            fight.Place(0, 300, 200, true);
            for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 800, 100 + 30.0f * static_cast<float>(i), false);
            fight.Run(0, 2);
            fight.Step(INPUT_C);
            fight.Run(0, 8);
            ASSERT_TRUE(fight.Last().player[0].airborne);
            if (cutting) break;
            while (fight.Step(0).player[0].airborne) plain.push_back(fight.Last().player[0].y);
        }
        fight.Record(0).SetCarried(GetFieldObjectList()->CreateItem(2));
        const FieldObject* held = fight.Record(0).carried.get();
        const float near = held->swingBox[0], far = held->swingBox[2];
        const float top = held->swingBox[1], bottom = held->swingBox[3];
        const int r2 = fight.Record(0).profile.ratings[2];
        const float damage = fight.Behaviour(0)->ScaleByLevel(r2, fight.State(0), held->power) * 1.5f - 1.0f;
        const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_B, 46, 40);
        EXPECT_EQ(frames.back().player[0].action, 8) << "a floor ends it with the landing";
        ASSERT_EQ(frames.size(), plain.size() + 1) << "she lands when the jump would";
        for (std::size_t f = 0; f + 1 < frames.size(); ++f)
            EXPECT_FLOAT_EQ(frames[f].player[0].y, plain[f]) << "the jump's arc goes on: " << f;
        ExpectObjectCuts(frames, {-far, -near + 5, top - 5, bottom, -18, 17}, damage, static_cast<float>(7 - r2));
    });
}

// A victim standing in reach: the first group strikes it, the second
// strikes it again and leaves it juggled, and the third, following the
// first two ids, strikes the juggled victim once more.
TEST(Mobrin, TheThirdObjectGroupStrikesTheVictimTheFirstTwoJuggled) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kMobrin});
        GetFieldObjectList()->Clear();
        fight.Place(0, 300, 200, true);
        for (int i = 2; i < kPlayerCount; ++i) fight.Place(i, 800, 100 + 30.0f * static_cast<float>(i), false);
        hm::srand(1);  // the held object's power is drawn
        fight.Record(0).SetCarried(GetFieldObjectList()->CreateItem(2));
        const FieldObject* held = fight.Record(0).carried.get();
        fight.Place(1, 300 + (held->swingBox[0] + held->swingBox[2]) * -0.5f, 200, false);
        fight.Run(0, 2);
        const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_B, 45);
        ASSERT_EQ(frames.size(), 18u);
        int struck[3] = {};
        for (int f = 3; f <= 14; ++f) {
            const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
            ASSERT_EQ(boxes.size(), 1u) << f;
            if (boxes[0].victims[0] != 1) continue;
            const int group = (f - 3) / 4;
            ++struck[group];
            EXPECT_LT(frames[f].player[1].hitPoints, frames[f - 1].player[1].hitPoints) << f;
            if (group == 2) {
                EXPECT_EQ(frames[f - 1].player[1].hitStatus, 3) << "still juggled when struck: " << f;
            }
        }
        for (int g = 0; g < 3; ++g) EXPECT_EQ(struck[g], 1) << "group " << g << " strikes once";
    });
}

// --- The chase strike ---

struct ChaseCase {
    const char* name;
    float distance;  // the target ahead
    float targetZ;   // mobrin at depth 200
    bool forward, objectHit;
    int action;      // the frame after the press
    float bonus;
};
const ChaseCase kChases[] = {
    {"100 ahead", 100, 200, true, true, 54, 0},
    {"129 ahead: still no bonus", 129, 200, true, true, 54, 0},
    {"130 ahead: the first step of the bonus", 130, 200, true, true, 54, 4},
    {"600 ahead at another depth", 600, 215, true, true, 54, 16},
    {"300 ahead", 300, 190, true, true, 54, 8},
    {"no forward: the combination", 100, 200, false, true, 12, 0},
    {"struck by no object: the combination", 100, 200, true, false, 12, 0},
    {"1001 ahead is too far", 1001, 200, true, true, 12, 0},
    {"23 nearer in depth is still in the band", 100, 177, true, true, 54, 0},
    {"24 nearer in depth is out of the band", 100, 176, true, true, 12, 0},
    {"23 deeper is out of the band", 100, 223, true, true, 12, 0},
};

TEST(Mobrin, TheChaseStrikesTheTargetHerObjectStruckTheHarderTheFarther) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kMobrin});
        // A floor wide enough for the farthest chase.
        WalledArena(990);
        for (const ChaseCase& c : kChases) {
            SCOPED_TRACE(c.name);
            Fresh(fight);
            fight.Place(0, 100, 200, true);
            fight.Place(1, 100 + c.distance, c.targetZ, false);
            for (int i = 2; i < kPlayerCount; ++i) fight.Place(i, 1500, 100 + 30.0f * static_cast<float>(i), false);
            fight.Run(0, 2);
            const int r0 = fight.Record(0).profile.ratings[0];
            fight.State(0).struckByObject[1] = c.objectHit ? 1 : 0;
            fight.State(1).action = 33;
            fight.State(1).hitStatus = 2;
            fight.State(1).lastAttacker = 0;
            const std::uint16_t forward = c.forward ? INPUT_RIGHT : 0;
            const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_B | forward, c.action, 40);
            EXPECT_EQ(frames[0].player[0].action, c.action);
            if (c.action != 54) continue;
            ASSERT_EQ(frames.size(), 24u) << frames.back().player[0].action << " at x " << frames.back().player[0].x
                                          << " y " << frames.back().player[0].y;
            EXPECT_EQ(frames.back().player[0].action, 0);
            EXPECT_EQ(frames[2].sounds, (std::vector<int>{41}));
            // Put 40 short of the target on her side, then dashing on.
            const float tx = frames[2].player[1].x;
            EXPECT_NEAR(frames[2].player[0].x, tx - 40 + 18, 1e-3);
            EXPECT_NEAR(frames[2].player[0].z, c.targetZ + 0.5f, 1e-3);
            EXPECT_NEAR(frames[4].player[0].x - frames[3].player[0].x, 3.0f, 1e-3);
            EXPECT_NEAR(frames[11].player[0].x - frames[10].player[0].x, 6.0f - 6.0f / 9.0f, 1e-3);
            EXPECT_NEAR(frames[12].player[0].x, frames[11].player[0].x, 1e-3);
            for (int f : {2, 3, 4}) {
                SCOPED_TRACE(f);
                const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
                ASSERT_EQ(boxes.size(), 2u);
                const float upper = kPoints[r0] + c.bonus;
                ExpectBox(boxes[0], {{-10, 10, -40, -10, -18, 17}, upper, 7.0f - r0, 3, 3, true, 0, -5.8f, 1});
                ExpectBox(boxes[1], {{-10, 10, -10, 0, -18, 17}, upper * 0.5f, 7.0f - r0, 7, 3, true, 0, -5.8f, 1});
                EXPECT_EQ(boxes[0].attackId, boxes[1].attackId);
            }
            EXPECT_TRUE(OwnBoxes(frames[5]).empty());
        }
    });
}

// A wall less than 40 behind the target on the side she came from: she
// keeps half of what it allows, at the target's depth + 0.5 all the same.
TEST(Mobrin, AWallBehindTheTargetPlacesTheChaseHalfOfTheWayItAllows) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kMobrin});
        WalledArena(420);
        // She comes from the left; the target stands 20 right of the wall.
        fight.Place(0, 100, 200, true);
        fight.Place(1, 440, 210, false);
        for (int i = 2; i < kPlayerCount; ++i) fight.Place(i, 900, 100 + 30.0f * static_cast<float>(i), false);
        fight.Run(0, 2);
        fight.State(0).struckByObject[1] = 1;
        fight.State(1).action = 33;
        fight.State(1).hitStatus = 2;
        fight.State(1).lastAttacker = 0;
        const std::vector<TimelineFrame> frames = PlayAction(fight, INPUT_B | INPUT_RIGHT, 54, 40);
        ASSERT_GT(frames.size(), 3u);
        const TimelinePlayer& target = frames[2].player[1];
        CollisionBody query;
        CharaBehaviour::MakeMoveQuery(query, {target.x, frames[2].player[0].y, target.z + 0.5f}, {-40.0f, 0, 0});
        query.footOffset = 0;
        GetStageSet()->HitWalls(query);
        ASSERT_GT(query.vx, -40.0f) << "the wall must shorten the way back";
        EXPECT_NEAR(frames[2].player[0].z, 210.5f, 1e-3);
        // Then 18 on towards the target.
        EXPECT_NEAR(frames[2].player[0].x, target.x + query.vx * 0.5f + 18.0f, 1e-3);
    });
}

struct LostChaseCase {
    const char* name;
    int mobrin, target;  // seats
    float hitPoints;     // the target's as it falls off the stage: above 50 it comes back from above
    bool chased;
    bool fades = false;  // knocked out where it lies instead of falling off
};

const LostChaseCase kLostChaseCases[] = {
    {"a target still down is chased", 2, 1, 100, true},
    {"a target dropping back from a fall-out is not", 0, 3, 100, false},
    {"nor from a later seat", 3, 2, 100, false},
    {"a target the fall put out of play is not", 1, 0, 50, false},
    {"a target knocked out and fading is not", 1, 2, 100, false, true},
};

// Between the chase's start and its frame 2 the target falls off the stage
// (below 210) or is knocked out: dropping back from high above the arena,
// out of play or fading, it is not followed and she strikes where she
// stands; a target still lying there draws her to it.
TEST(Mobrin, TheChaseFollowsNoTargetKnockedOutOrFallenOffTheStage) {
    titletest::DataFolder();
    for (const LostChaseCase& c : kLostChaseCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            SeatedFighter m(kMobrin, c.mobrin);
            m.fight.Place(c.mobrin, 100, 200, true);
            m.fight.Place(c.target, 200, 200, false);
            m.Step(0);
            m.Step(0);
            m.fight.State(c.mobrin).struckByObject[c.target] = 1;
            MotionState& t = m.fight.State(c.target);
            t.action = 33;
            t.hitStatus = 2;
            t.lastAttacker = static_cast<std::int16_t>(c.mobrin);
            ASSERT_EQ(m.Step(INPUT_B | INPUT_RIGHT).action, 54);
            if (c.fades) {
                t.action = 61;
                t.actionFrames = 0;
                t.hitStatus = 1;
            } else if (!c.chased) {
                m.fight.State(c.target).y = 215;
                m.fight.State(c.target).hitPoints = c.hitPoints;
            }
            m.Step(0);  // frame 1: the fall-out rule takes the target
            const TimelinePlayer aim = m.fight.Last().player[c.target];
            EXPECT_EQ(m.fight.State(c.target).inPlay, c.hitPoints > 50 ? 1 : 0);
            const TimelinePlayer& p = m.Step(0);
            ASSERT_EQ(p.action, 54);
            ASSERT_EQ(p.actionFrames, 2);
            // Put 40 short of the target on her side, or left where she was; then 18 on.
            EXPECT_NEAR(p.x, (c.chased ? aim.x - 40 : 100) + 18, 1e-3);
            EXPECT_NEAR(p.z, c.chased ? aim.z + 0.5f : 200, 1e-3);
            EXPECT_FLOAT_EQ(p.y, 0.0f);
        });
    }
}

// Fills the stack below the caller with far-off positions, so that a
// motion state left unread-into there would not pass for a near one.
[[gnu::noinline]] void SpoilStack() {
    volatile float junk[4096];
    for (volatile float& v : junk) v = 5000.0f;
}

// A chase whose target is not there (an index outside the players) takes
// the nearest bonus and strikes where she stands.
TEST(Mobrin, AChaseWithoutATargetStrikesWhereSheStands) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kMobrin});
        fight.Place(0, 100, 200, true);
        fight.Run(0, 2);
        auto* mobrin = dynamic_cast<KakutouCharaMobrin*>(fight.Behaviour(0));
        ASSERT_NE(mobrin, nullptr);
        PlayerRecord& own = fight.Record(0);
        PlayerRecord* players = GetPlayerManager()->players.get();
        mobrin->scratch[0] = kPlayerCount;
        SpoilStack();
        mobrin->SpecialMove54(&own, 54, players);
        EXPECT_EQ(mobrin->ScratchFloat(13), 0.0f) << "the nearest bonus";
        for (int f = 1; f <= 2; ++f) {
            SpoilStack();
            mobrin->SpecialMove54(&own, -1, players);
        }
        EXPECT_EQ(own.state.action, 54);
        EXPECT_NEAR(own.state.x, 118.0f, 1e-3) << "where she stood, then 18 on";
        EXPECT_FLOAT_EQ(own.state.z, 200.0f);
    });
}

// --- The computer player ---

TEST(MobrinCPU, InTheAirSheCutsAtAnOpenTargetNearInTheLaneOneInFour) {
    BattleCPUMobrin mobrin;
    ExpectLaneHook(mobrin, &CPUController::AttackHook2,
                   {
                       {"ahead in the lane, the chance comes up", true, 50, 0, 0, true, INPUT_B, 1},
                       {"ahead, the chance fails", true, 50, 0, 0, false, 0, 1},
                       {"15 behind, facing left", false, -15, 0, 0, true, INPUT_B, 1},
                       {"16 behind: still one draw", true, -16, 0, 0, true, 0, 1},
                       {"75 ahead is past the window", true, 75, 0, 0, true, 0, 1},
                       {"out of the lane, no draw", true, 50, 18, 0, true, 0, 0},
                       {"the target not open, no draw", true, 50, 0, 3, true, 0, 0},
                   },
                   4);
}

// The follow-up: two draws (r(12) for the chase, then r(4)) when her
// object struck the target last; one draw otherwise.  The chase's word
// holds forward, which the chase strike needs.
TEST(MobrinCPU, AfterHerObjectStruckSheFollowsUpWithBTheFartherTheLikelier) {
    struct Case {
        const char* name;
        float d, dz;
        bool objectHit;
        std::int16_t lastAttacker, hitStatus;
        int chase, cut;  // the two draws' r(12) and r(4)
        std::uint16_t word;
        int draws;
    };
    const Case cases[] = {
        {"chase far, both chances up: B+forward", 300, 0, true, 0, 0, 0, 0, INPUT_B | INPUT_RIGHT, 2},
        {"chase far, the cut chance fails", 300, 0, true, 0, 0, 0, 1, 0, 2},
        {"chase chance fails, far from a cut", 300, 0, true, 0, 0, 1, 0, 0, 2},
        {"chase too near, a cut in the window", 50, 0, true, 0, 0, 0, 0, INPUT_B, 2},
        {"79 ahead: too near to chase, too far to cut", 79, 0, true, 0, 0, 0, 0, 0, 2},
        {"80 ahead: near enough to chase", 80, 0, true, 0, 0, 0, 0, INPUT_B | INPUT_RIGHT, 2},
        {"chase far out of the lane answers at once", 300, 20, true, 0, 0, 0, 3, INPUT_B | INPUT_RIGHT, 1},
        {"chase far out of the depth band: no draw", 300, 23, true, 0, 0, 0, 0, 0, 0},
        {"not her object: a plain cut", 50, 0, false, 0, 0, 0, 0, INPUT_B, 1},
        {"another's hit: a plain cut", 50, 0, true, 2, 0, 0, 0, INPUT_B, 1},
        {"target down: nothing after the chase draw", 300, 0, true, 0, 2, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Duel duel;
        duel.own().x = 300;
        duel.aim().x = 300 + c.d;
        duel.aim().z = 200 + c.dz;
        duel.aim().hitStatus = c.hitStatus;
        duel.aim().lastAttacker = c.lastAttacker;
        duel.own().struckByObject[1] = c.objectHit ? 1 : 0;
        BattleCPUMobrin mobrin;
        mobrin.target = 1;
        // A seed whose draws give the case's r(12) and r(4) results.
        const bool chaseDraw = c.objectHit && c.lastAttacker == 0 && std::fabs(c.dz) <= 22;
        unsigned seed = 1;
        for (;; ++seed) {
            hm::srand(seed);
            bool ok = true;
            if (chaseDraw) ok = (hm::rand() % 12 == 0) == (c.chase == 0);
            if (ok) ok = (hm::rand() % 4 == 0) == (c.cut == 0);
            if (ok) break;
        }
        hm::srand(seed);
        std::int32_t request = -1;
        EXPECT_EQ(mobrin.AttackHook1(&request, &duel.players[0], duel.players.get()), c.word);
        EXPECT_EQ(DrawsSince(seed), c.draws);
        EXPECT_EQ(request, -1);
    }
}

// Holding an object or paired, no word and no draw.
TEST(MobrinCPU, TheFollowUpNeedsEmptyHandsAndNoPartner) {
    for (const bool holding : {true, false}) {
        SCOPED_TRACE(holding ? "holding" : "paired");
        Duel duel;
        duel.own().x = 300;
        duel.aim().x = 350;
        if (holding)
            duel.players[0].SetCarried(GetFieldObjectList()->CreateItem(0));
        else
            duel.own().partner = 2;
        BattleCPUMobrin mobrin;
        mobrin.target = 1;
        std::int32_t request = -1;
        hm::srand(9);
        EXPECT_EQ(mobrin.AttackHook1(&request, &duel.players[0], duel.players.get()), 0);
        EXPECT_EQ(DrawsSince(9), 0);
    }
}

}  // namespace

namespace {

// --- A whole fight ---

// A person's mobrin (B as she lands) against three computer mobrins, to the
// results, twice alike.
TEST(Mobrin, APersonAndComputerMobrinsFightToTheResultsTheSameTwice) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            titletest::StartTitle();
            const MixedFight first = RunMixedFight({7, 7, 7, 7}, DIK_X, kMobrinFightSeed);
            EXPECT_EQ(first.result, 10);
            ExpectSameFight(first, RunMixedFight({7, 7, 7, 7}, DIK_X, kMobrinFightSeed));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

}  // namespace
