// Triml and bimeso in the move timeline: the B form each chooses by
// forward at its start, triml's charged strike through its five levels, her
// spinning dive and rebound, bimeso's widening swing with its fan, frame by
// frame against their tables; their computer players' answers and draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "roster/triml_bimeso.h"
#include "tests/frontend/title_fixture.h"
#include "tests/roster/cpu_hook_cases.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

constexpr std::uint16_t kUp = 0x01, kLeft = 0x04, kRight = 0x08, kA = 0x10, kB = 0x20;
constexpr std::uint16_t kDashKeys = kRight | INPUT_D;
constexpr int kTriml = 3, kBimeso = 15;

using hmtest::BoxGeometry;
using hmtest::TimelineBox;
using hmtest::TimelineFrame;
using rostertest::CheckHook;
using rostertest::DrawsMade;
using rostertest::Hook1;
using rostertest::HookCase;
using rostertest::Seats;
using rostertest::SeedWhere;

// Ranges measured from a moving position carry the float's rounding.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }

// The boxes player 0's action put into play in a frame.
std::vector<TimelineBox> Own(const TimelineFrame& f) { return rostertest::OwnBoxes(f); }

// What a box of the tables holds, as the timeline records it.
struct BoxSeen {
    BoxGeometry g;
    float damage, bonus;
    int kind, reaction;
    float knockX, knockY;
    bool facingRight;
    int spark;
};

void ExpectBox(const TimelineBox& box, const BoxSeen& want) {
    const BoxGeometry& g = box.Geometry();
    EXPECT_TRUE(Near(g.x0, want.g.x0) && Near(g.x1, want.g.x1) && Near(g.y0, want.g.y0) && Near(g.y1, want.g.y1) &&
                Near(g.z0, want.g.z0) && Near(g.z1, want.g.z1))
        << g.x0 << ".." << g.x1 << " " << g.y0 << ".." << g.y1 << " " << g.z0 << ".." << g.z1;
    EXPECT_FLOAT_EQ(box.damage, want.damage);
    EXPECT_FLOAT_EQ(box.vulnerableBonus, want.bonus);
    EXPECT_EQ(box.kind, want.kind);
    EXPECT_EQ(box.reaction, want.reaction);
    EXPECT_EQ(box.knockDown, 1);  // no-flinch
    EXPECT_FLOAT_EQ(box.knockX, want.knockX);
    EXPECT_FLOAT_EQ(box.knockY, want.knockY);
    EXPECT_EQ(box.facingRight, want.facingRight ? 1 : 0);
    EXPECT_EQ(box.sparkKind, want.spark);
}

// Inside a child: the move timeline with player 0 playing `roster` at x
// 300, depth 200, facing right; the others stand far off and out of her
// lane until a test moves them.
struct Bout {
    explicit Bout(int roster) : fight({.roster = roster}) {
        fight.Place(0, 300, 200, true);
        for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 700.0f + 20.0f * static_cast<float>(i), 120, false);
        own = &fight.Record(0);
        self = fight.Behaviour(0);
    }
    MotionState& other(int i) { return fight.State(i); }
    const TimelineFrame& Step(std::uint16_t word = 0) { return fight.Step(word); }
    // Dashing to the right for four frames.
    void Dash() {
        for (int k = 0; k < 4; ++k) Step(kDashKeys);
        ASSERT_EQ(own->state.action, 3);
    }
    // Player 1 staggering `ahead` in front of her, in her lane.
    void StaggerAhead(float ahead) {
        other(1).x = own->state.x + (own->state.facingRight ? ahead : -ahead);
        other(1).z = own->state.z;
        other(1).action = 29;
        other(1).actionFrames = 0;
    }
    float Points(bool b, int rating) {
        const int r = own->profile.ratings[rating];
        return static_cast<float>(b ? self->AttackPointsB(r, own->state, 0, 0) : self->AttackPointsA(r, own->state, 0, 0));
    }
    float DoubleBonus(int rating) { return static_cast<float>(7 - own->profile.ratings[rating]) * 2.0f; }
    std::uint8_t FormFlag() {
        if (auto* t = dynamic_cast<KakutouCharaTriml*>(self)) return t->forwardB;
        return dynamic_cast<KakutouCharaBimeso*>(self)->forwardB;
    }

    hmtest::MoveTimeline fight;
    PlayerRecord* own = nullptr;
    KakutouChara* self = nullptr;
};

// --- The B form by forward (both characters) -----------------------------------------

struct FormCase {
    const char* name;
    int roster;
    std::function<void(Bout&)> before;
    std::uint16_t keys;  // on the first frame
    int action, anim;    // that frame
    int flag;            // the form flag after it
    int noFollowUp;      // the no-follow-up flag after it
};

const FormCase kFormCases[] = {
    {"triml, B alone: the base's B", kTriml, [](Bout&) {}, kB, 12, 6, 0, 0},
    {"triml, B with forward: the charged strike", kTriml, [](Bout&) {}, kB | kRight, 12, 43, 1, 0},
    {"triml facing left, forward is left", kTriml, [](Bout& b) { b.own->state.facingRight = 0; }, kB | kLeft, 12, 43,
     1, 0},
    {"triml facing left, right is back: the base's B", kTriml, [](Bout& b) { b.own->state.facingRight = 0; },
     kB | kRight, 12, 6, 0, 0},
    {"triml out of a dash: the charged strike sliding", kTriml, [](Bout& b) { b.Dash(); }, kB | kDashKeys, 13, 43, 1, 0},
    {"triml next to a staggering player, no forward: the base's follow-up", kTriml,
     [](Bout& b) { b.StaggerAhead(30); }, kB, 14, 7, 0, 0},
    {"triml next to a staggering player with forward: still the charged strike", kTriml,
     [](Bout& b) { b.StaggerAhead(30); }, kB | kRight, 12, 43, 1, 1},
    {"triml holding an object: the object's swing", kTriml,
     [](Bout& b) { b.own->carried.reset(GetFieldObjectList()->CreateItem(0)); }, kB | kRight, 45, -1, 1, 0},
    {"triml in a cooldown: no B, she walks", kTriml, [](Bout& b) { b.own->state.attackCooldown = 5; }, kB | kRight, 1, -1, 1, 0},
    {"bimeso, B alone: the base's B", kBimeso, [](Bout&) {}, kB, 12, 6, 0, 0},
    {"bimeso, B with forward: the rising swing", kBimeso, [](Bout&) {}, kB | kRight, 12, 41, 1, 0},
    {"bimeso facing left, forward is left", kBimeso, [](Bout& b) { b.own->state.facingRight = 0; }, kB | kLeft, 12,
     41, 1, 0},
    {"bimeso out of a dash: the swing sliding", kBimeso, [](Bout& b) { b.Dash(); }, kB | kDashKeys, 13, 41, 1, 0},
    {"bimeso with forward and up: still forward", kBimeso, [](Bout&) {}, kB | kRight | kUp, 12, 41, 1, 0},
    {"bimeso in a cooldown: no B, she walks", kBimeso, [](Bout& b) { b.own->state.attackCooldown = 5; }, kB | kRight, 1, -1, 0, 0},
};

TEST(TrimlAndBimeso, TheBTakesItsSecondFormWhenForwardIsHeldAsItBegins) {
    titletest::DataFolder();
    for (const FormCase& c : kFormCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b(c.roster);
            c.before(b);
            const TimelineFrame& f = b.Step(c.keys);
            EXPECT_EQ(f.player[0].action, c.action);
            if (c.anim >= 0) {
                EXPECT_EQ(f.player[0].animId, c.anim);
            }
            EXPECT_EQ(b.FormFlag(), c.flag);
            EXPECT_EQ(b.self->pickUpBlocked, c.noFollowUp);
        });
    }
}

// A B interrupted and begun again chooses afresh, and the flag chooses the
// handler of every continuing frame: the base's B runs its own length.
TEST(TrimlAndBimeso, EachBStartChoosesTheFormAfreshAndTheContinuingFramesFollowIt) {
    titletest::DataFolder();
    for (const int roster : {kTriml, kBimeso}) {
        SCOPED_TRACE(roster);
        hmtest::RunInChild([&] {
            Bout b(roster);
            b.Step(kB | kRight);
            ASSERT_EQ(b.FormFlag(), 1);
            b.self->Stand(b.own, 0);
            b.Step(0);
            b.Step(kB);
            EXPECT_EQ(b.FormFlag(), 0);
            // The base's B to its end, although forward is now held.
            for (int k = 0; k < 80 && b.own->state.action == 12; ++k) EXPECT_EQ(b.Step(kB | kRight).player[0].animId == 6 || b.own->state.action == 0, true);
            EXPECT_EQ(b.own->state.action, 0);
            EXPECT_EQ(b.FormFlag(), 0);
        });
    }
}

// --- Triml: the charged strike -------------------------------------------------------

struct ReleaseCase {
    const char* name;
    int letGo;        // the frame stepped without B (0: B held throughout)
    int releasedAt;   // the frame stepped on which the counter becomes 150
    int level;
};

const ReleaseCase kReleaseCases[] = {
    {"let go on frame 2: released on frame 9, level 0", 2, 9, 0},
    {"let go on frame 29: level 0", 29, 29, 0},
    {"frame 30: level 1", 30, 30, 1},
    {"frame 59: level 1", 59, 59, 1},
    {"frame 60: level 2", 60, 60, 2},
    {"frame 90: level 3", 90, 90, 3},
    {"frame 129: level 3", 129, 129, 3},
    {"frame 130: level 4", 130, 130, 4},
    {"held throughout: the 450th charged frame releases, level 4", 0, 450, 4},
};

// D, K and U of each level.
constexpr float kDamage[5] = {1.9f, 2.4f, 3.2f, 4.2f, 5.6f};
constexpr float kKnock[5] = {2.7f, 3.1f, 3.8f, 4.8f, 6.0f};
constexpr float kUp5[5] = {6.2f, 7.8f, 10.4f, 11.6f, 12.8f};

TEST(KakutouCharaTriml, LettingGoOfBStrikesAheadAndOverheadAtTheLevelOfTheFramesHeld) {
    titletest::DataFolder();
    for (const ReleaseCase& c : kReleaseCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b(kTriml);
            std::vector<TimelineFrame> frames = {b.Step(kB | kRight)};
            for (int k = 1; k < 600 && frames.back().player[0].action != 0; ++k)
                frames.push_back(b.Step(c.letGo != 0 && k >= c.letGo ? 0 : kB));
            ASSERT_GE(frames.size(), static_cast<std::size_t>(c.releasedAt + 45));
            const int r = c.releasedAt;
            EXPECT_NE(frames[r - 1].player[0].actionFrames, 150);
            EXPECT_EQ(frames[r].player[0].action, 15);
            EXPECT_EQ(frames[r].player[0].actionFrames, 150);
            EXPECT_EQ(frames[r].player[0].animId, 44);
            EXPECT_EQ(frames[r].player[0].animTick, 0);
            EXPECT_EQ(frames[r].player[0].scratch[2], c.level);
            // The two boxes only on frame 155, with one id, and the swing sound.
            for (int k = r; k <= r + 44; ++k) {
                SCOPED_TRACE(k - r);
                EXPECT_EQ(Own(frames[k]).size(), k == r + 5 ? 2u : 0u);
                EXPECT_EQ(frames[k].sounds, k == r + 5 ? std::vector<int>{4} : std::vector<int>{});
            }
            const std::vector<TimelineBox> boxes = Own(frames[r + 5]);
            ASSERT_EQ(boxes.size(), 2u);
            const int L = c.level;
            const float damage = b.Points(true, 0) * kDamage[L], bonus = b.DoubleBonus(0);
            ExpectBox(boxes[0], {{12, 60, -38, -10, -18, 17}, damage, bonus, 0, 4, kKnock[L], -4.4f, true, 0});
            ExpectBox(boxes[1], {{-6, 6, -75, -68, -18, 17}, damage, bonus, 0, 4, 1.4f, -kUp5[L], false, 0});
            EXPECT_EQ(boxes[0].attackId, boxes[1].attackId);
            EXPECT_NE(boxes[0].attackId, 0);
            // It lasts to frame 193, then she stands.
            EXPECT_EQ(frames[r + 43].player[0].actionFrames, 193);
            EXPECT_EQ(frames[r + 43].player[0].action, 15);
            EXPECT_EQ(frames[r + 44].player[0].action, 0);
        });
    }
}

// Held, the counter loops 134 to 148 and the charge sounds every 15 frames;
// the action is 12 for three frames, then 15; she is open to a counter-hit
// only once she lets go.
TEST(KakutouCharaTriml, HoldingBLoopsTheChargeWithItsSoundAndCountsTheFramesCharged) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kTriml);
        std::vector<TimelineFrame> frames = {b.Step(kB | kRight)};
        for (int k = 1; k < 200; ++k) {
            frames.push_back(b.Step(kB));
            ASSERT_EQ(b.own->state.vulnerable, 0) << k;
        }
        for (int k = 0; k < 200; ++k) {
            SCOPED_TRACE(k);
            const int counter = k < 149 ? k : 134 + (k - 149) % 15;
            const hmtest::TimelinePlayer& p = frames[k].player[0];
            EXPECT_EQ(p.actionFrames, counter);
            EXPECT_EQ(p.action, k < 3 ? 12 : 15);
            EXPECT_EQ(p.animId, 43);
            EXPECT_EQ(p.scratch[3], k);
            EXPECT_EQ(frames[k].sounds, counter % 15 == 1 ? std::vector<int>{4} : std::vector<int>{});
            EXPECT_TRUE(Own(frames[k]).empty());
        }
        b.Step(0);
        EXPECT_EQ(b.own->state.vulnerable, 1);
        EXPECT_EQ(b.own->state.actionFrames, 150);
    });
}

struct StrikeCase {
    const char* name;
    float ahead, raised;  // where the victim is as the boxes come
    bool knockedAhead;    // toward larger x (she faces right)
};

// The overhead box faces the other way: a victim above her is knocked back
// over her head, one the box ahead strikes forward.
const StrikeCase kStrikeCases[] = {
    {"a victim above her: knocked back over her head", 0, 40, false},
    {"a victim in front: knocked forward", 40, 0, true},
};

TEST(KakutouCharaTriml, TheOverheadBoxKnocksBackwardAndTheBoxAheadForward) {
    titletest::DataFolder();
    for (const StrikeCase& c : kStrikeCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b(kTriml);
            b.other(1).x = 300 + c.ahead;
            b.other(1).z = 200;
            b.Step(kB | kRight);
            for (int k = 0; k < 13; ++k) b.Step(0);  // released on frame 9, strikes on 14
            ASSERT_EQ(b.own->state.actionFrames, 154);
            if (c.raised > 0) {
                b.other(1).y = -c.raised;
                b.other(1).airborne = 1;
            }
            const TimelineFrame& strike = b.Step(0);
            const std::vector<TimelineBox> boxes = Own(strike);
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[c.raised > 0 ? 1 : 0].victims[0], 1);
            EXPECT_EQ(boxes[c.raised > 0 ? 0 : 1].victims[0], -1);
            ASSERT_EQ(b.other(1).action, 31);
            const float x = b.other(1).x;
            b.Step(0);
            b.Step(0);
            EXPECT_EQ(b.other(1).x > x, c.knockedAhead);
        });
    }
}

// --- Triml: the spinning dive and the rebound ----------------------------------------

struct DiveStartCase {
    const char* name;
    std::function<void(Bout&)> before;
    std::uint16_t keys;
    int action;
};

const DiveStartCase kDiveStartCases[] = {
    {"out of a dash: the dive", [](Bout& b) { b.Dash(); }, kDashKeys | kA, 56},
    {"out of a skid: the dive", [](Bout& b) {
         b.Dash();
         b.Step(kLeft);
         ASSERT_EQ(b.own->state.action, 4);
     }, kA, 56},
    {"standing: the base's A", [](Bout&) {}, kA, 16},
    {"walking: the base's A", [](Bout& b) { b.Step(kRight); }, kA | kRight, 16},
    {"dashing with an object: the object's throw", [](Bout& b) {
         b.own->carried.reset(GetFieldObjectList()->CreateItem(0));
         b.Dash();
     }, kDashKeys | kA, 50},
    {"dashing in a cooldown: no A", [](Bout& b) {
         b.Dash();
         b.own->state.attackCooldown = 5;
     }, kDashKeys | kA, 3},
};

TEST(KakutouCharaTriml, AOutOfADashOrSkidIsTheSpinningDive) {
    titletest::DataFolder();
    for (const DiveStartCase& c : kDiveStartCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b(kTriml);
            c.before(b);
            EXPECT_EQ(b.Step(c.keys).player[0].action, c.action);
        });
    }
}

// Its first frame runs at once: -7.2 halved from the ground, the dash's run
// speed ahead; the box stands from frame 4 on every frame until she lands,
// the swing sounds on frames 5, 23 and 41, and from frame 4 she turns 25
// degrees a frame about her middle, her facing's way.
TEST(KakutouCharaTriml, TheDiveFliesWithItsBoxAndTurnsUntilSheLands) {
    titletest::DataFolder();
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        hmtest::RunInChild([&] {
            Bout b(kTriml);
            b.own->state.facingRight = right ? 1 : 0;
            const std::uint16_t dash = right ? kDashKeys : static_cast<std::uint16_t>(kLeft | INPUT_D);
            for (int k = 0; k < 4; ++k) b.Step(dash);
            ASSERT_EQ(b.own->state.action, 3);
            const float run = b.fight.Last().player[0].Speed(0);
            std::vector<TimelineFrame> frames = {b.Step(dash | kA)};
            while (frames.back().player[0].action == 56 && frames.size() < 90) frames.push_back(b.Step(0));
            const hmtest::TimelinePlayer& first = frames[0].player[0];
            EXPECT_EQ(first.actionFrames, 0);
            EXPECT_EQ(first.animId, 41);
            EXPECT_EQ(first.airborne, 1);
            EXPECT_FLOAT_EQ(first.Speed(0), run);
            EXPECT_FLOAT_EQ(first.Speed(1), -3.6f);
            EXPECT_FLOAT_EQ(first.Speed(2), 0.0f);
            EXPECT_FLOAT_EQ(first.y, -3.6f);
            EXPECT_EQ(b.fight.State(0).action == 56 || frames.back().player[0].action == 8, true);
            ASSERT_EQ(frames.back().player[0].action, 8);
            const std::size_t landed = frames.size() - 1;
            ASSERT_GT(landed, 42u);
            const float damage = b.Points(false, 1) * 1.7f, bonus = b.DoubleBonus(1);
            const float turn = right ? 0.436332f : -0.436332f;
            for (std::size_t k = 0; k < landed; ++k) {
                SCOPED_TRACE(k);
                const std::vector<TimelineBox> boxes = Own(frames[k]);
                const hmtest::TimelinePlayer& p = frames[k].player[0];
                EXPECT_NEAR(p.Speed(1), k <= 5 ? -3.6f : std::min(-3.6f + 0.22f * static_cast<float>(k - 5), 15.0f), 1e-4);
                EXPECT_EQ(frames[k].sounds, k == 5 || k == 23 || k == 41 ? std::vector<int>{3} : std::vector<int>{});
                if (k < 4) {
                    EXPECT_TRUE(boxes.empty());
                    EXPECT_FALSE(p.hasTransform);
                    continue;
                }
                ASSERT_EQ(boxes.size(), 1u);
                ExpectBox(boxes[0], {{-13, 13, -45, -13, -18, 17}, damage, bonus, 0, 0, 3.2f, -3.8f, right, 1});
                EXPECT_EQ(boxes[0].attackId, frames[0].player[0].scratch[0]);
                ASSERT_TRUE(p.hasTransform);
                EXPECT_EQ(p.transform.pivotFlags, 3);
                EXPECT_NEAR(p.transform.angle, turn * static_cast<float>(k - 3), 1e-4);
            }
            EXPECT_FLOAT_EQ(frames[landed].player[0].y, 0.0f);
            EXPECT_EQ(b.own->drawTransform, nullptr);
        });
    }
}

struct ReboundCase {
    const char* name;
    float ahead;      // the victim from her after the dash
    int struckOn;     // the dive's frame
    float firstRise;  // the rebound's vertical speed after its first frame
};

// After a strike on frame 4 the rebound's first frame keeps -3.8; later
// strikes find the air counter past the rise and slow it at once.
const ReboundCase kReboundCases[] = {
    {"struck on the dive's frame 4", 44, 4, -3.8f},
    {"struck on the dive's frame 10", 75, 10, -3.58f},
};

TEST(KakutouCharaTriml, ADiveThatStrikesAPlayerReboundsInTheSameStep) {
    titletest::DataFolder();
    for (const ReboundCase& c : kReboundCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b(kTriml);
            b.Dash();
            b.other(1).x = b.own->state.x + c.ahead;
            b.other(1).z = 200;
            std::vector<TimelineFrame> frames = {b.Step(kDashKeys | kA)};
            while (frames.back().player[0].action == 56 && frames.size() < 60) frames.push_back(b.Step(0));
            ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.struckOn + 1));
            const TimelineFrame& strike = frames.back();
            const hmtest::TimelinePlayer& before = frames[c.struckOn - 1].player[0];
            const hmtest::TimelinePlayer& p = strike.player[0];
            ASSERT_EQ(Own(strike).size(), 1u);
            EXPECT_EQ(Own(strike)[0].victims[0], 1);
            EXPECT_EQ(p.action, 57);
            EXPECT_EQ(p.actionFrames, 0);
            EXPECT_EQ(b.own->state.vulnerable, 1);
            EXPECT_FLOAT_EQ(p.Speed(0), before.Speed(0) * -0.25f);
            EXPECT_FLOAT_EQ(p.Speed(1), c.firstRise);
            // The same step moved her twice: the dive's frame, then the rebound's.
            EXPECT_NEAR(p.x, before.x + before.Speed(0) + p.Speed(0), 1e-3);
            const float angle = p.transform.angle;
            // Frames 1 to 5 turn on, frame 6 shows animation 42 unturned; no box.
            for (int k = 1; k <= 8; ++k) {
                SCOPED_TRACE(k);
                const TimelineFrame& f = b.Step(0);
                ASSERT_EQ(f.player[0].action, 57);
                EXPECT_TRUE(Own(f).empty());
                EXPECT_EQ(f.player[0].animId, k < 6 ? 41 : 42);
                if (k == 6) {
                    EXPECT_EQ(f.player[0].animTick, 0);
                }
                EXPECT_EQ(f.player[0].hasTransform, k < 6);
                if (k < 6) {
                    EXPECT_NEAR(f.player[0].transform.angle, angle + 0.436332f * static_cast<float>(k), 1e-4);
                }
            }
            int k = 0;
            while (b.own->state.action == 57 && k++ < 80) b.Step(0);
            EXPECT_EQ(b.own->state.action, 8);
        });
    }
}

// Only a player struck rebounds her: a dive box that struck nothing but a
// field object leaves the dive going.
TEST(KakutouCharaTriml, ADiveThatStrikesOnlyAFieldObjectFliesOn) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kTriml);
        b.Dash();
        b.Step(kDashKeys | kA);
        for (int k = 0; k < 5; ++k) b.Step(0);
        ASSERT_EQ(b.own->state.action, 56);
        // This step's dive box, as the hit test leaves it.
        auto* dive = new AttackBox;
        dive->attackId = static_cast<std::int16_t>(b.self->scratch[0]);
        dive->struckObject = 1;
        GetAttackList()->Add(dive);
        b.self->LateUpdate(b.own);
        EXPECT_EQ(b.own->state.action, 56);
        dive->victims[2] = 1;
        b.self->LateUpdate(b.own);
        EXPECT_EQ(b.own->state.action, 57);
    });
}

// --- Triml's computer player ---------------------------------------------------------

void Ahead(Seats& s, float d) { s.aim().x = s.own().facingRight ? 300 + d : 300 - d; }

// While charging (action 15): B held 239 times in 240, let go at a target
// behind, and mostly at one close ahead unless it staggers.
const HookCase kTrimlCharging[] = {
    {"level: the last draw holds", [](Seats& s) { Ahead(s, 0); }, true, 1, 0x20},
    {"level: the last draw lets go", [](Seats& s) { Ahead(s, 0); }, false, 1, 0},
    {"88 ahead: the last draw only", [](Seats& s) { Ahead(s, 88); }, true, 1, 0x20},
    {"300 ahead, out of the lane: still held", [](Seats& s) {
         Ahead(s, 300);
         s.aim().z = 260;
     }, true, 1, 0x20},
    {"behind: let go, no draw", [](Seats& s) { Ahead(s, -1); }, true, 0, 0},
    {"50 ahead, staggering: straight to the last draw", [](Seats& s) {
         Ahead(s, 50);
         s.aim().action = 29;
     }, true, 1, 0x20},
    {"holding an object: no draw", [](Seats& s) {
         Ahead(s, 0);
         s.players[0].carried = std::make_unique<FieldObject>();
     }, true, 0, 0},
    {"paired: no draw", [](Seats& s) {
         Ahead(s, 0);
         s.own().partner = 2;
     }, true, 0, 0},
};

TEST(BattleCPUTriml, WhileChargingBStaysHeldUnlessTheTargetIsBehindOrCloseAhead) {
    for (const HookCase& c : kTrimlCharging) {
        BattleCPUTriml cpu;
        const HookCase charging = {c.name, [&c](Seats& s) {
                                       s.own().action = 15;
                                       c.set(s);
                                   }, c.chanceUp, c.draws, c.word};
        CheckHook(cpu, Hook1, [](int r) { return r % 240 != 0; }, charging);
    }
}

// 50 ahead, not staggering: r(3) other than 0 lets B go after one draw; 0
// goes on to the last draw, two in all.
TEST(BattleCPUTriml, AChargeCloseAheadLetsGoUnlessTheFirstDrawIs0) {
    for (const bool goesOn : {false, true}) {
        SCOPED_TRACE(goesOn ? "r(3) is 0" : "r(3) is not 0");
        Seats s;
        s.own().action = 15;
        Ahead(s, 50);
        BattleCPUTriml cpu;
        cpu.target = 1;
        const unsigned seed = SeedWhere([&](int r) { return (r % 3 == 0) == goesOn; });
        hm::srand(seed);
        hm::rand();
        const bool holds = goesOn && hm::rand() % 240 != 0;
        std::int32_t request = -1;
        std::uint16_t word = 1;
        EXPECT_EQ(DrawsMade(seed, [&] { word = cpu.AttackHook1(&request, s.me(), s.players); }), goesOn ? 2 : 1);
        EXPECT_EQ(word, holds ? 0x20 : 0);
    }
}

// Both computer players' slot 11 outside triml's charge: B+forward one
// time in four at an open target in the lane with d in [lo, hi), the draw
// made whenever lane and open hold; `action` the player's own.
void ExpectBForwardInTheLane(BattleCPU& cpu, float lo, float hi, int action) {
    const HookCase cases[] = {
        {"at the window's near end: B+forward", [&](Seats& s) { Ahead(s, lo); }, true, 1, 0x28},
        {"just inside its far end", [&](Seats& s) { Ahead(s, hi - 1); }, true, 1, 0x28},
        {"facing left: B+left", [](Seats& s) {
             s.own().facingRight = 0;
             Ahead(s, 50);
         }, true, 1, 0x24},
        {"the chance fails", [](Seats& s) { Ahead(s, 50); }, false, 1, 0},
        {"at its far end: the window fails but still draws", [&](Seats& s) { Ahead(s, hi); }, true, 1, 0},
        {"1 short of its near end: likewise", [&](Seats& s) { Ahead(s, lo - 1); }, true, 1, 0},
        {"the lane's near edge, 18 nearer", [](Seats& s) {
             Ahead(s, 50);
             s.aim().z = 182;
         }, true, 1, 0x28},
        {"out of the lane: no draw", [](Seats& s) {
             Ahead(s, 50);
             s.aim().z = 217.5f;
         }, true, 0, 0},
        {"not open: no draw", [](Seats& s) {
             Ahead(s, 50);
             s.aim().hitStatus = 2;
         }, true, 0, 0},
        {"holding an object: no draw", [](Seats& s) {
             Ahead(s, 50);
             s.players[0].carried = std::make_unique<FieldObject>();
         }, true, 0, 0},
        {"paired: no draw", [](Seats& s) {
             Ahead(s, 50);
             s.own().partner = 2;
         }, true, 0, 0},
    };
    for (const HookCase& c : cases) {
        const HookCase in = {c.name, [&](Seats& s) {
                                 s.own().action = action;
                                 c.set(s);
                             }, c.chanceUp, c.draws, c.word};
        CheckHook(cpu, Hook1, [](int r) { return r % 4 == 0; }, in);
    }
}

TEST(BattleCPUTriml, OutsideTheChargeBForwardAtAnOpenTargetNearInTheLane) {
    for (const int action : {0, 12, 21}) {
        SCOPED_TRACE(action);
        BattleCPUTriml cpu;
        ExpectBForwardInTheLane(cpu, -15, 108, action);
    }
}

// A target ahead in the lane, on a roll that lets the attack go ahead.
TEST(BattleCPUTriml, FromADashTheBWindowReaches168Further) {
    BattleCPUTriml triml;
    rostertest::ExpectMeleeBesideBase(triml, {
        {"dashing, 222 ahead: triml's B reaches", 3, 222, kB, 0},
        {"dashing, 223 ahead is beyond it", 3, 223, 0, 0},
        {"dashing, 60 ahead: A and B both reach, B rated no worse", 3, 60, kB, kA},
        {"dashing, 1 ahead is too near for B", 3, 1, 0, 0},
        {"walking, 100 ahead: only a dash reaches further", 1, 100, 0, 0},
        {"walking, 30 ahead: the base's B", 1, 30, kB, kB},
    });
}

// Her computer player's B+forward reaches the fight class as a person's
// keys do: the charged strike begins, and B stays held through the charge.
TEST(BattleCPUTriml, ItsBForwardStartsTheChargedStrikeAndHoldsIt) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kTriml);
        auto cpu = std::make_unique<BattleCPUTriml>();
        cpu->target = 1;
        b.own->cpu = std::move(cpu);
        b.other(1).x = 360;
        b.other(1).z = 200;
        b.other(1).hitStatus = 0;
        hm::srand(3);
        int k = 0;
        while (b.own->state.animId != 43 && k++ < 400) {
            b.other(1).x = b.own->state.x + 60;
            b.other(1).z = b.own->state.z;
            b.fight.Step(0);
        }
        ASSERT_EQ(b.own->state.animId, 43);
        EXPECT_EQ(dynamic_cast<KakutouCharaTriml*>(b.self)->forwardB, 1);
        // Level with her, B stays held far past the release frames.
        for (k = 0; k < 40; ++k) {
            b.other(1).x = b.own->state.x;
            b.fight.Step(0);
        }
        EXPECT_EQ(b.own->state.action, 15);
        EXPECT_LT(b.own->state.actionFrames, 150);
    });
}

// --- Bimeso: the rising swing ----------------------------------------------------------

// The fan's ten pictures on frame f of the swing for bimeso at p: for i =
// 0 to 4 a streak off the swing's point (i = 4 on it), growing in height,
// flying out along the swing's angle, and a spark 23 back along it, whose
// spread (within 30 degrees of that angle) and speed (-2 to 1) its two
// draws give: they are read back from the spark `made` shows.
struct SparkDraws {
    int spread, speed;  // r(60), r(4)
};
std::vector<hmtest::EffectRow> FanPictures(const hmtest::TimelinePlayer& p, int f,
                                           const std::vector<hmtest::TimelineEffect>& made,
                                           std::vector<SparkDraws>* read = nullptr) {
    using rostertest::Radians;
    const bool right = p.facingRight != 0;
    const float side = rostertest::Dir(right);
    const float psi = Radians(static_cast<float>(48 - f) * 6.0f) * side;
    const float px = p.x + 13.5f * std::sin(psi), py = p.y - 27.0f * std::cos(psi);
    const float a = static_cast<float>(68 - f) * 2.0f;
    const float theta = Radians(a) * side;
    std::vector<hmtest::EffectRow> rows;
    for (int i = 0; i < 5; ++i) {
        float qx = px + 20.0f * side, qy = py - 59.0f;
        if (i < 4) {
            const float phi = Radians(a + 90.0f - 90.0f * static_cast<float>(i)) * side;
            qx += 8.0f * std::sin(phi);
            qy -= 8.0f * std::cos(phi);
        }
        rows.push_back({.anim = i, .x = qx, .y = qy - 17.0f, .z = p.z + 17.0f,
                        .look = hmtest::EffectLook{.life = 24, .fadeStart = 8, .flip = right, .scaleX = 0.5f,
                                                   .scaleY = 0, .growY = 0.08f, .capY = 0.5f, .angle = theta,
                                                   .pivotX = 14, .pivotY = 60, .offsetY = 52,
                                                   .vx = 2.6f * std::sin(theta), .vy = -2.6f * std::cos(theta)}});
        qx -= 23.0f * std::sin(theta);
        qy += 23.0f * std::cos(theta);
        // The spark's draws as its flight shows them: a speed of 0 shows no spread.
        int spread = 0, speed = 2;
        if (rows.size() < made.size()) {
            const hmtest::EffectLook& seen = made[rows.size()].look;
            const int size = static_cast<int>(std::lround(std::hypot(seen.vx, seen.vy)));
            speed = -1;
            for (const int v : {-size, size}) {
                if (v == 0) {
                    speed = 2;
                    break;
                }
                float turn = a + 30.0f - std::atan2(seen.vx / static_cast<float>(v), seen.vy / static_cast<float>(v)) /
                                             Radians(1.0f) * side;
                while (turn < -0.5f) turn += 360.0f;
                while (turn >= 359.5f) turn -= 360.0f;
                const int r = rostertest::DrawShown(turn, 0.0f, 1.0f, 60);
                if (r >= 0) {
                    spread = r;
                    speed = v + 2;
                    break;
                }
            }
            EXPECT_GE(speed, 0) << "no two draws give spark " << i << "'s flight";
            if (read && speed != 2) read->push_back({spread, speed});
            if (read && speed == 2) read->push_back({-1, speed});
        }
        const float theta2 = Radians(a + 30.0f - static_cast<float>(spread)) * side;
        const float v = static_cast<float>(speed - 2);
        rows.push_back({.anim = i + 5, .x = qx, .y = qy - 17.0f, .z = p.z + 17.0f,
                        .look = hmtest::EffectLook{.life = 18, .fadeStart = 6, .flip = right, .scaleX = 0.2f,
                                                   .scaleY = 0.2f, .vx = v * std::sin(theta2),
                                                   .vy = v * std::cos(theta2)}});
    }
    return rows;
}

// Every third frame from 18 to 54 one box, reaching w = trunc(1.5 f) (at
// most 42) further and g = f (at most 52) higher, all with the swing's one
// id; the fan and the swing sound on frames 18, 24, 30, 36 and 42; she
// stands on frame 58.
TEST(KakutouCharaBimeso, TheSwingWidensAndRisesEveryThirdFrameWithItsFan) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kBimeso);
        std::vector<TimelineFrame> frames = {b.Step(kB | kRight)};
        while (frames.back().player[0].action == 12 && frames.size() < 80) frames.push_back(b.Step(0));
        ASSERT_EQ(frames.size(), 59u);
        EXPECT_EQ(frames[57].player[0].actionFrames, 57);
        EXPECT_EQ(frames[58].player[0].action, 0);
        const int id = frames[0].player[0].scratch[1];
        EXPECT_NE(id, 0);
        EXPECT_EQ(b.own->state.vulnerable, 0);  // stood again
        std::vector<SparkDraws> sparks;
        for (int f = 0; f < 58; ++f) {
            SCOPED_TRACE(f);
            const std::vector<TimelineBox> boxes = Own(frames[f]);
            const bool boxFrame = f >= 18 && f <= 54 && f % 3 == 0;
            const bool fanFrame = f == 18 || f == 24 || f == 30 || f == 36 || f == 42;
            EXPECT_EQ(frames[f].sounds, fanFrame ? std::vector<int>{3} : std::vector<int>{});
            EXPECT_TRUE(hmtest::EffectsAre(frames[f].effects,
                                           fanFrame ? FanPictures(frames[f].player[0], f, frames[f].effects, &sparks)
                                                    : std::vector<hmtest::EffectRow>{}));
            if (!boxFrame) {
                EXPECT_TRUE(boxes.empty());
                continue;
            }
            ASSERT_EQ(boxes.size(), 1u);
            const float w = static_cast<float>(std::min(static_cast<int>(1.5f * static_cast<float>(f)), 42));
            const float g = static_cast<float>(std::min(f, 52));
            ExpectBox(boxes[0], {{5, 30 + w, -42 - g, -20, -18, 17}, 4.0f, 0.0f, 1, 0, 0.8f, -2.1f, true, 0});
            EXPECT_EQ(boxes[0].attackId, id);
            EXPECT_EQ(boxes[0].noBonus, 1);
            EXPECT_EQ(boxes[0].launchStatus, 3);
        }
        // The fans' 25 sparks fly at every speed their rule gives, spread
        // to both sides of the swing's angle.
        std::set<int> speeds;
        int narrowest = 60, widest = -1;
        for (const SparkDraws& d : sparks) {
            speeds.insert(d.speed - 2);
            if (d.spread < 0) continue;
            narrowest = std::min(narrowest, d.spread);
            widest = std::max(widest, d.spread);
        }
        EXPECT_EQ(sparks.size(), 25u);
        EXPECT_EQ(speeds, (std::set<int>{-2, -1, 0, 1}));
        EXPECT_LT(narrowest, 15);
        EXPECT_GE(widest, 45);
    });
}

// The fan of frame 18 from her position: streak i and spark i of the fan's
// geometry (i = 0 turned off the point, i = 4 on it), ten draws in all, each
// spark's spread and speed from its two draws.
TEST(KakutouCharaBimeso, TheFansStreaksAndSparksStandWhereTheSwingPointsAndDrawTwiceEach) {
    titletest::DataFolder();
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        hmtest::RunInChild([&] {
            Bout b(kBimeso);
            b.own->state.facingRight = right ? 1 : 0;
            b.Step(kB | (right ? kRight : kLeft));
            for (int k = 1; k < 18; ++k) b.Step(0);
            // The first spark's draws at one end of their ranges, the second's
            // at the other: spread 0 and speed 1, spread 59 and speed -2.
            using rostertest::Remainder;
            const unsigned kSeed =
                rostertest::SeedGiving({Remainder(60, 0), Remainder(4, 3), Remainder(60, 59), Remainder(4, 0)});
            hm::srand(kSeed);
            const TimelineFrame& f = b.Step(0);
            const int next = hm::rand();
            hm::srand(kSeed);
            for (int k = 0; k < 10; ++k) hm::rand();
            EXPECT_EQ(hm::rand(), next) << "two draws a spark";
            ASSERT_EQ(f.effects.size(), 10u);
            const float x = f.player[0].x, y = f.player[0].y, z = f.player[0].z, side = right ? 1.0f : -1.0f;
            struct Spot {
                int effect;
                float dx, dy;
            };
            const Spot spots[] = {{0, 18.6108f, -41.1215f}, {1, -4.0398f, -45.1154f}, {8, 20.0f, -49.0f},
                                  {9, -2.6506f, -52.9939f}};
            for (const Spot& s : spots) {
                SCOPED_TRACE(s.effect);
                EXPECT_NEAR(f.effects[s.effect].x, x + side * s.dx, 1e-3);
                EXPECT_NEAR(f.effects[s.effect].y, y + s.dy, 1e-3);
                EXPECT_NEAR(f.effects[s.effect].z, z + 17.0f, 1e-3);
            }
            std::vector<SparkDraws> read;
            EXPECT_TRUE(hmtest::EffectsAre(f.effects, FanPictures(f.player[0], 18, f.effects, &read)));
            ASSERT_EQ(read.size(), 5u);
            EXPECT_EQ(read[0].spread, 0);
            EXPECT_EQ(read[0].speed, 3);
            EXPECT_EQ(read[1].spread, 59);
            EXPECT_EQ(read[1].speed, 0);
            // Added before the effects' own step of this frame, which moved each once.
            int mine = 0;
            for (const std::unique_ptr<Effect>& e : GetEffectManager()->effects) {
                if (e->ownSheets != b.own->effectSheet.get()) continue;
                ++mine;
                EXPECT_EQ(e->age, 1);
            }
            EXPECT_EQ(mine, 10);
            // Frame 18's swing points straight down, the same to either side;
            // frame 24's fan, 36 degrees on, leans to the side she faces.
            for (int k = 19; k < 24; ++k) b.Step(0);
            const TimelineFrame& later = b.Step(0);
            EXPECT_TRUE(hmtest::EffectsAre(later.effects, FanPictures(later.player[0], 24, later.effects)));
        });
    }
}

// Being of kind 1, a later box of the swing strikes again a victim an
// earlier one left in hit status 3.
TEST(KakutouCharaBimeso, TheSwingStrikesAVictimItLeftInHitStatus3AgainAndAgain) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kBimeso);
        b.other(1).x = 330;
        b.other(1).z = 200;
        std::vector<TimelineFrame> frames = {b.Step(kB | kRight)};
        while (frames.back().player[0].action == 12 && frames.size() < 80) frames.push_back(b.Step(0));
        std::vector<int> struck;
        for (std::size_t f = 1; f < frames.size(); ++f)
            if (frames[f].player[1].hitPoints < frames[f - 1].player[1].hitPoints) struck.push_back(static_cast<int>(f));
        ASSERT_GE(struck.size(), 2u);
        for (int f : struck) EXPECT_EQ(f % 3, 0) << f;
        EXPECT_EQ(frames[struck[0]].player[1].hitStatus, 3);
    });
}

struct SlideCase {
    const char* name;
    int roster;
    int later;  // the action from frame 3
};

// Out of a dash both slide 2 a frame for their first ten frames (up held:
// depth -1) in action 13, and the dash-momentum flag lasts until frame 3.
const SlideCase kSlideCases[] = {
    {"triml's charge, then action 15", kTriml, 15},
    {"bimeso's swing, then action 12", kBimeso, 12},
};

TEST(TrimlAndBimeso, OutOfADashTheSecondFormSlidesTenFrames) {
    titletest::DataFolder();
    for (const SlideCase& c : kSlideCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b(c.roster);
            b.Dash();
            std::vector<TimelineFrame> frames = {b.Step(kB | kDashKeys | kUp)};
            EXPECT_EQ(b.self->jumpFromDash, 1);
            for (int k = 1; k < 14; ++k) {
                frames.push_back(b.Step(kB));
                if (k == 2) {
                    EXPECT_EQ(b.self->jumpFromDash, 1);
                }
            }
            EXPECT_EQ(b.self->jumpFromDash, 0);
            for (int k = 1; k < 14; ++k) {
                SCOPED_TRACE(k);
                const float dx = frames[k].player[0].x - frames[k - 1].player[0].x;
                const float dz = frames[k].player[0].z - frames[k - 1].player[0].z;
                EXPECT_FLOAT_EQ(dx, k < 10 ? 2.0f : 0.0f);
                EXPECT_FLOAT_EQ(dz, k < 10 ? -1.0f : 0.0f);
                EXPECT_EQ(frames[k].player[0].action, k < 3 ? 13 : c.later);
            }
        });
    }
}

// --- Walls ---------------------------------------------------------------------------

// A wall across the dive's way turns her back at three quarters of her
// speed with a light crash, once, and she flies on until she lands.
TEST(KakutouCharaTriml, AWallTurnsTheDiveBackWithALightCrash) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kTriml);
        b.Dash();
        rostertest::WalledArena(b.own->state.x + 60);
        const float hitPoints = b.own->state.hitPoints;
        std::vector<TimelineFrame> frames = {b.Step(kDashKeys | kA)};
        while (frames.back().player[0].action == 56 && frames.size() < 90) frames.push_back(b.Step(0));
        const float speed = frames[0].player[0].Speed(0);
        std::size_t met = 0;
        for (std::size_t f = 1; f < frames.size() && !met; ++f)
            if (frames[f].player[0].x - frames[f - 1].player[0].x < speed - 1e-3f) met = f;
        ASSERT_NE(met, 0u);
        ASSERT_LT(met + 1, frames.size());
        EXPECT_EQ(frames[met + 1].player[0].action, 56);
        EXPECT_NEAR(frames[met + 1].player[0].x - frames[met].player[0].x, -0.75f * speed, 1e-3);
        EXPECT_EQ(frames[met].player[0].attackCooldown, 21);  // the red flash
        EXPECT_NE(std::find(frames[met].sounds.begin(), frames[met].sounds.end(), 16), frames[met].sounds.end());
        EXPECT_EQ(frames.back().player[0].action, 8);
        EXPECT_FLOAT_EQ(frames.back().player[0].hitPoints, hitPoints - 2.0f);
    });
}

// Sliding into a wall, the charge and the swing crash hard (5 points) and
// she is launched back off it, away from the wall.
TEST(TrimlAndBimeso, SlidingIntoAWallTheSecondFormCrashesAndIsLaunchedBack) {
    titletest::DataFolder();
    for (const int roster : {kTriml, kBimeso}) {
        SCOPED_TRACE(roster);
        hmtest::RunInChild([&] {
            Bout b(roster);
            b.Dash();
            rostertest::WalledArena(b.own->state.x + 15);
            const float hitPoints = b.own->state.hitPoints;
            std::vector<TimelineFrame> frames = {b.Step(kB | kDashKeys)};
            while (frames.back().player[0].action == 13 && frames.size() < 10) frames.push_back(b.Step(kB));
            const TimelineFrame& crash = frames.back();
            ASSERT_EQ(crash.player[0].action, 31);
            EXPECT_EQ(crash.sounds, std::vector<int>{16});
            EXPECT_FLOAT_EQ(crash.player[0].hitPoints, hitPoints - 5.0f);
            const float x = crash.player[0].x;
            b.Step(0);
            EXPECT_LT(b.own->state.x, x);
            EXPECT_LT(b.own->state.y, 0.0f);
        });
    }
}

// --- Bimeso's computer player ----------------------------------------------------------

TEST(BattleCPUBimeso, BForwardAtAnOpenTargetNearInTheLaneOneTimeInFour) {
    for (const int action : {0, 3, 12}) {
        SCOPED_TRACE(action);
        BattleCPUBimeso cpu;
        ExpectBForwardInTheLane(cpu, -10, 120, action);
    }
}

}  // namespace
