// Vask and pelutu: their specials from the keys and from a computer
// player's request on the move timeline, frame by frame against their
// timelines and boxes, against a wall, and in a scripted fight of both
// played twice alike; their computer players' answers and draws on small
// fixtures of four records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/field_object.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "platform/d3d/draw_record.h"
#include "roster/vask_pelutu.h"
#include "tests/chara/cpu_fighters_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/roster/cpu_hook_cases.h"
#include "tests/roster/scripted_fight.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"
#include "tests/support/programme.h"
#include "tools/lib/assets.h"

namespace {

// Bits of one step's input word. They are distinct, so a test can hold several keys at once by
// or-ing them, and INPUT_D is added the same way for a dash.
constexpr std::uint16_t kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08, kA = 0x10, kB = 0x20, kC = 0x40;

// The computer player's records with player 0 at x 300, depth 200, and
// player 1 its target.
struct Seats : cputest::Fighters {
    // The steering and distance cases further down are written against these two numbers, and
    // Ahead repeats them as literals: moving player 0 here means reworking those tables as well.
    Seats() {
        own().x = 300;
        own().z = 200;
    }
    MotionState& own() { return at(0); }
    MotionState& aim() { return at(1); }
};

using rostertest::DrawsMade;
using rostertest::SeedWhere;

// --- The arena -------------------------------------------------------------------

// One attack box of player 0 with its ranges relative to her position after
// the frame's move, as the move tables state them.
struct BoxSeen {
    // The height axis points down: a leap has a negative speed and heights above the floor are
    // negative, so a box from -47 to -11 hangs wholly above her feet.
    float x0, x1, y0, y1, z0, z1;
    std::int16_t id;
    float damage, bonus;
    // Filled by position in Bout::Seen, where the timeline box's knockDown lands in noFlinch. The
    // order of these fields has to match both that list and the literals in the tests.
    int kind, reaction, noFlinch;
    float knockX, knockY;
    int spark;
};

// Ranges measured from a moving position carry the float's rounding.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }

// The six ranges and the damage are compared within 1e-3, the rest exactly. Damage is a product
// with factors such as 1.9 and 0.25, while ids, knock speeds and the bonus are expected bit for
// bit.
bool operator==(const BoxSeen& a, const BoxSeen& b) {
    return Near(a.x0, b.x0) && Near(a.x1, b.x1) && Near(a.y0, b.y0) && Near(a.y1, b.y1) && Near(a.z0, b.z0) &&
           Near(a.z1, b.z1) && a.id == b.id && Near(a.damage, b.damage) && a.bonus == b.bonus && a.kind == b.kind &&
           a.reaction == b.reaction && a.noFlinch == b.noFlinch && a.knockX == b.knockX && a.knockY == b.knockY &&
           a.spark == b.spark;
}

// Googletest prints a value through this operator when a comparison fails. Without it, a mismatch
// between two lists of boxes would show raw bytes instead of the field that differs.
std::ostream& operator<<(std::ostream& out, const BoxSeen& b) {
    return out << "{x " << b.x0 << ".." << b.x1 << " y " << b.y0 << ".." << b.y1 << " z " << b.z0 << ".." << b.z1
               << " id " << b.id << " damage " << b.damage << " bonus " << b.bonus << " kind " << b.kind
               << " reaction " << b.reaction << " no-flinch " << b.noFlinch << " knock " << b.knockX << ","
               << b.knockY << " spark " << b.spark << "}";
}

// Player 0 at the end of one update step.
struct FrameSeen {
    // The action, the step count within that action, the animation's id and the tick within the
    // animation. The step count is 0 on the step that begins an action, which the frame numbers in
    // the tables rely on.
    int action, frames, anim, tick;
    float x, y, z;
    float vx, vy, vz;  // scratch words 10 to 12
    std::vector<BoxSeen> boxes;  // those her action put into play
    std::vector<int> sounds;
};

// Inside a child: the move timeline with player 0 playing `roster` at x
// 200, depth 200, facing right; the others stand far off and out of her
// lane until a test moves them.
class Bout {
public:
    // Player 1 starts at 550, player 2 at 600 and player 3 at 650, all at depth 235. That is 35
    // off her lane, while the boxes tested here reach 17 deeper at most.
    explicit Bout(int roster) : fight({.roster = roster}) {
        fight.Place(0, 200, 200, true);
        for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 500.0f + 50.0f * static_cast<float>(i), 235, false);
        own = &fight.Record(0);
        self = fight.Behaviour(0);
    }
    // The live state of another player, so a test can write a position or a flag between two steps
    // and have the next step work with it.
    MotionState& other(int i) { return fight.State(i); }

    // One update step, player 0 given `word` and `request`.
    FrameSeen Step(std::uint16_t word, std::int32_t request = -1) { return Seen(fight.Step(word, request)); }
    // Frames of `word` until `until` holds after one, at most `limit`.
    std::vector<FrameSeen> Run(std::uint16_t word, int limit, const std::function<bool(const FrameSeen&)>& until) {
        // The frame on which the condition holds is the last one returned. If the limit runs out
        // first, the last frame is simply the last step made, so callers check it before relying
        // on it. A limit of 0 would return an empty list.
        std::vector<FrameSeen> seen;
        for (int k = 0; k < limit; ++k) {
            seen.push_back(Step(word));
            if (until(seen.back())) break;
        }
        return seen;
    }

    hmtest::MoveTimeline fight;
    // Both pointers refer to things reached through the timeline above and are set in the
    // constructor. Bout never deletes them, and they are of no use once the timeline is gone.
    PlayerRecord* own = nullptr;
    KakutouChara* self = nullptr;

private:
    // Boxes made by the other players are dropped, but the sounds are those of the whole step,
    // whoever made them. A test that expects an exact list of sounds therefore needs the others to
    // stay quiet.
    static FrameSeen Seen(const hmtest::TimelineFrame& t) {
        const hmtest::TimelinePlayer& p = t.player[0];
        // Filled by position: the empty braces stand for the boxes, which the loop below adds. A
        // new field in FrameSeen has to be added here at the same place.
        FrameSeen f{p.action, p.actionFrames, p.animId, p.animTick, p.x, p.y, p.z,
                    p.Speed(0), p.Speed(1), p.Speed(2), {}, t.sounds};
        for (const hmtest::TimelineBox& b : t.boxes) {
            if (b.maker != 0) continue;
            const hmtest::BoxGeometry& g = b.Geometry();
            f.boxes.push_back({g.x0, g.x1, g.y0, g.y1, g.z0, g.z1, b.attackId, b.damage, b.vulnerableBonus, b.kind,
                               b.reaction, b.knockDown, b.knockX, b.knockY, b.sparkKind});
        }
        return f;
    }
};

// Inside a child, after the timeline has loaded the arena: the arena's
// floor and depth walls with a wall across it at x 600.
void WallAt600() {
    using hm::tools::StageAxisWall;
    using hm::tools::StageBox;
    const hm::tools::Bytes file = hm::tools::MakeRecordFile({StageBox(2, {40, 0, 150}, 716, 240),
                                                             StageAxisWall({40, 16, 150}, 716, -150, 1),
                                                             StageAxisWall({40, 16, 240}, 716, -150, 1),
                                                             StageAxisWall({600, 0, 150}, 240, -300, 0)});
    // A failed ASSERT leaves only this helper, not the test that called it, which would then run
    // on in the old arena. The same goes for the ASSERT lines in Dash and Rush.
    ASSERT_TRUE(StageOpen().ParseStage(GetStageSet()->Current(), file.data(), file.size()));
}

constexpr std::uint16_t kDashKeys = kRight | INPUT_D;

// --- Vask ------------------------------------------------------------------------

constexpr int kVask = 14;
// What the sprite's angle gains per frame from frame 4 on: one turn's worth on frame 4 and three
// on frame 6, which is 1.308996. Facing left, the sign is reversed.
constexpr float kSpinTurn = 0.436332f;

struct VaskBout : Bout {
    VaskBout() : Bout(kVask) {}
    // Dashing to the right for four frames.
    void Dash() {
        // Action 3 is the dash. Reaching it is checked here because a B pressed from a stand gives
        // the ordinary blow, action 12, and later checks would then fail for a misleading reason.
        for (int k = 0; k < 4; ++k) Step(kDashKeys);
        ASSERT_EQ(own->state.action, 3);
    }
    // Takes the attack points from the character's own function on the live state, so the test
    // pins the factor of 1.9 and not the points themselves. The fall box does a quarter of this.
    float SpinDamage() {
        return static_cast<float>(self->AttackPointsB(own->profile.ratings[0], own->state, 0, 0)) * 1.9f;
    }
};

struct SpinStartCase {
    const char* name;
    // Brings her from a stand to the state she is in just before B. It runs on a new Bout, so no
    // case sees what an earlier one left behind.
    std::function<void(VaskBout&)> before;
    std::uint16_t keys;        // with B pressed on the spin's first frame
    float vx, vy, vz;          // the spin's speeds after its first frame
    float y;                   // her height then
};

// The ground leap of -8.2 halves on the first air frame (the base's
// vertical step from the ground); the x speed is held to 2.7 either way.
const SpinStartCase kSpinStartCases[] = {
    {"out of a dash: the leap, the dash's speed held to 2.7", [](VaskBout& b) { b.Dash(); }, kDashKeys, 2.7f, -4.1f,
     0.0f, -4.1f},
    {"out of a dash with down: depth +1", [](VaskBout& b) { b.Dash(); }, kDashKeys | kDown, 2.7f, -4.1f, 1.0f, -4.1f},
    {"out of a dash with up: depth -1", [](VaskBout& b) { b.Dash(); }, kDashKeys | kUp, 2.7f, -4.1f, -1.0f, -4.1f},
    {"out of a skid: the skid's speed of 1, less the air control for back", [](VaskBout& b) {
         // The key against the dash turns it into a skid, action 4. Left stays held in this case's
         // keys too, so the air control takes 0.31 off the skid's speed of 1 and leaves 0.69.
         b.Dash();
         b.Step(kLeft);
         ASSERT_EQ(b.own->state.action, 4);
     }, kLeft, 0.69f, -4.1f, 0.0f, -4.1f},
};

TEST(KakutouCharaVask, BOutOfADashOrSkidLeapsIntoTheSpin) {
    titletest::DataFolder();
    for (const SpinStartCase& c : kSpinStartCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            VaskBout b;
            c.before(b);
            // B is added to the keys that are already held, so the step has a fresh B beside a
            // direction that is not fresh. This is the spin's frame 0.
            const FrameSeen f = b.Step(c.keys | kB);
            EXPECT_EQ(f.action, 56);
            EXPECT_EQ(f.frames, 0);
            EXPECT_EQ(f.anim, 41);
            EXPECT_EQ(b.own->state.airborne, 1);
            EXPECT_EQ(b.own->state.vulnerable, 1);
            EXPECT_FLOAT_EQ(f.vx, c.vx);
            EXPECT_FLOAT_EQ(f.vy, c.vy);
            EXPECT_FLOAT_EQ(f.vz, c.vz);
            // The expected height equals the vertical speed, since she starts at 0 and has made
            // one move: 0 - 4.1 = -4.1.
            EXPECT_FLOAT_EQ(f.y, c.y);
            // Two ids, one after the other, for the spin box and the fall box.
            EXPECT_NE(b.self->scratch[0], 0);
            EXPECT_EQ(b.self->scratch[1], b.self->scratch[0] + 1);
            // Frame 0 puts no box into play; the spin box first stands on frame 1.
            EXPECT_TRUE(f.boxes.empty());
        });
    }
}

TEST(KakutouCharaVask, BInTheAirSpinsAtOnceWithTheJumpsSpeeds) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        VaskBout b;
        // Right is held through the jump as well, so that she has a drift which the spin can be
        // seen to keep.
        b.Step(kC | kRight);
        const std::vector<FrameSeen> jump =
            b.Run(kRight, 30, [](const FrameSeen& f) { return f.action == 6 && f.frames == 8; });
        // Guards against the limit of 30 running out on the ground, in which case the frame taken
        // as the jump's last would not be a jump frame at all.
        ASSERT_EQ(jump.back().action, 6);
        const FrameSeen& last = jump.back();
        // B alone, with no direction, so nothing steers her. Her position then moves by exactly
        // the drift of the frame before, and her vertical speed changes by one step of 0.22 rather
        // than starting a new leap.
        const FrameSeen f = b.Step(kB);
        EXPECT_EQ(f.action, 56);
        EXPECT_EQ(f.anim, 41);
        EXPECT_FLOAT_EQ(f.vx, last.vx);           // no key: the jump's drift, inside 2.7
        EXPECT_FLOAT_EQ(f.vy, last.vy + 0.22f);   // the jump's arc goes on
        EXPECT_FLOAT_EQ(f.x, last.x + last.vx);
        EXPECT_NE(b.self->scratch[0], 0);
    });
}

struct RefusedCase {
    const char* name;
    std::function<void(VaskBout&)> before;
    std::uint16_t keys;
    // The action expected on the step with B: 12 for the blow on the ground, 45 and 46 for the
    // swings of an object on the ground and in the air, and 3 when the dash just goes on.
    int action;
};

const RefusedCase kRefusedCases[] = {
    {"standing: the base's B blow", [](VaskBout&) {}, kB, 12},
    {"dashing with an object: the object's swing", [](VaskBout& b) {
         // The record owns the object through its unique_ptr. It is given before the dash, so she
         // dashes with it in hand and B goes to the swing instead of the spin.
         b.own->carried = std::make_unique<FieldObject>();
         b.Dash();
     }, kDashKeys | kB, 45},
    {"dashing in a cooldown: no B at all", [](VaskBout& b) {
         b.Dash();
         // Set after the dash steps, so the cooldown is at its full 5 when B arrives on the very
         // next step.
         b.own->state.attackCooldown = 5;
     }, kDashKeys | kB, 3},
    {"jumping with an object: the air swing", [](VaskBout& b) {
         b.own->carried = std::make_unique<FieldObject>();
         b.Step(kC);
         // The step with C need not have her in action 6 yet. Running on until it shows makes sure
         // that B is pressed in the air and not during the take-off.
         b.Run(0, 30, [](const FrameSeen& f) { return f.action == 6; });
     }, kB, 46},
};

TEST(KakutouCharaVask, NoSpinFromAStandOrWithAnObjectOrInACooldown) {
    titletest::DataFolder();
    for (const RefusedCase& c : kRefusedCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            VaskBout b;
            c.before(b);
            EXPECT_EQ(b.Step(c.keys).action, c.action);
        });
    }
}

TEST(KakutouCharaVask, TheSpinsBoxesStandOnThreeFramesInFourAndTheFallBoxWhileFalling) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        VaskBout b;
        b.Dash();
        b.Step(kDashKeys | kB);
        // The scratch words are 32 bits wide and a box's id is 16, so the expected ids are
        // narrowed in the same way before they are compared.
        const std::int16_t spinId = static_cast<std::int16_t>(b.self->scratch[0]);
        const std::int16_t fallId = static_cast<std::int16_t>(b.self->scratch[1]);
        const float damage = b.SpinDamage();
        const float bonus = static_cast<float>(7 - b.own->profile.ratings[0]);
        // The spin box reaches from 47 to 11 above her feet, knocks the victim away at 2.7 and up
        // at 1.8, and carries the first of the two ids.
        const BoxSeen spin = {-15, 15, -47, -11, -18, 17, spinId, damage, bonus, 0, 0, 1, 2.7f, -1.8f, 1};
        // The same box carried down to 5 below her feet, with the second id, a quarter of the
        // damage, kind 6 and no knock. It joins the spin box once she is coming down.
        const BoxSeen fall = {-15, 15, -47, 5, -18, 17, fallId, damage * 0.25f, bonus, 6, 0, 1, 0.0f, 0.0f, 1};
        struct Row {
            int frame;
            std::vector<BoxSeen> boxes;
            std::vector<int> sounds;
        };
        // Rising at -4.1 to frame 5, then 0.22 a frame slower: falling from
        // frame 24.  The swing sounds on frames 1, 5, 9 ...
        const Row rows[] = {{1, {spin}, {3}},        {2, {spin}, {}},  {3, {spin}, {}},         {4, {}, {}},
                            {5, {spin}, {3}},        {8, {}, {}},      {23, {spin}, {}},        {24, {}, {}},
                            {25, {spin, fall}, {3}}, {27, {spin, fall}, {}}, {28, {}, {}}, {29, {spin, fall}, {3}}};
        // The spin's frame 0 was made by the step above, so entry 0 of this list is frame 1 and a
        // row's frame is found at one less than its number.
        std::vector<FrameSeen> frames = b.Run(0, 40, [](const FrameSeen& f) { return f.frames == 29; });
        for (const Row& row : rows) {
            SCOPED_TRACE(row.frame);
            ASSERT_LT(row.frame - 1, static_cast<int>(frames.size()));
            const FrameSeen& f = frames[row.frame - 1];
            // Confirms that index and frame counter still agree. If the spin ended early or its
            // counter jumped, the rows would otherwise be compared with the wrong frames.
            ASSERT_EQ(f.frames, row.frame);
            EXPECT_EQ(f.boxes, row.boxes);
            EXPECT_EQ(f.sounds, row.sounds);
        }
    });
}

TEST(KakutouCharaVask, TheSpinTurnsTheSpriteFromFrame4AndEndsOnLanding) {
    titletest::DataFolder();
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        hmtest::RunInChild([&] {
            VaskBout b;
            // Moved to 400 before the first step, so that she has room to dash and spin to either
            // side.
            b.own->state.x = 400;
            const std::uint16_t dash = right ? kDashKeys : static_cast<std::uint16_t>(kLeft | INPUT_D);
            b.own->state.facingRight = right ? 1 : 0;
            // The same four dash frames as Dash, which can't be used here because it runs to the
            // right only.
            for (int k = 0; k < 4; ++k) b.Step(dash);
            b.Step(kB);
            ASSERT_EQ(b.own->state.action, 56);
            const float turn = right ? kSpinTurn : -kSpinTurn;
            for (int f = 1; f <= 6; ++f) {
                SCOPED_TRACE(f);
                b.Step(0);
                if (f < 4) {
                    // The sprite is drawn without a transform on frames 1 to 3, so the pointer
                    // must be checked for null before it is read.
                    EXPECT_EQ(b.own->drawTransform, nullptr);
                    continue;
                }
                ASSERT_NE(b.own->drawTransform, nullptr);
                EXPECT_EQ(b.own->drawTransform->pivotFlags, 3);
                EXPECT_FLOAT_EQ(b.own->drawTransform->angle, turn * static_cast<float>(f - 3));
            }
            // The run stops on the first frame out of action 56. That must be the landing, action
            // 8, at height 0, and the transform has to be gone by then or she would land with a
            // tilted sprite.
            const std::vector<FrameSeen> rest = b.Run(0, 80, [](const FrameSeen& f) { return f.action != 56; });
            EXPECT_EQ(rest.back().action, 8);
            EXPECT_EQ(rest.back().y, 0.0f);
            EXPECT_EQ(b.own->state.airborne, 0);
            EXPECT_EQ(b.own->drawTransform, nullptr);
        });
    }
}

TEST(KakutouCharaVask, EveryStrikeBouncesHerUpWithNewIdsThatStrikeTheSameVictimAgain) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        VaskBout b;
        b.Dash();
        // A victim that takes the hits without reacting stays in reach.
        MotionState& victim = b.other(1);
        // 12 ahead is within the spin box's 15, also after her own move: at 2.7 a frame toward the
        // victim the gap is still 9.3 when the boxes are tested.
        victim.x = b.own->state.x + 12;
        victim.z = 200;
        victim.armoured = 1;
        b.Step(kDashKeys | kB);
        // The first id as it stood before any strike. A strike shows in the loop as a change from
        // this value, which is brought up to date at the end of each pass.
        std::int32_t ids = b.self->scratch[0];
        float hitPoints = victim.hitPoints;
        for (int f = 1; f <= 7; ++f) {
            SCOPED_TRACE(f);
            // She drifts on while the victim stands still, so the victim is put back beside her
            // before every step.
            victim.x = b.own->state.x + 12;
            const FrameSeen seen = b.Step(kDown);
            // The spin box is missing on frame 4 alone of these seven, so six strikes are
            // expected: on frames 1, 2, 3, 5, 6 and 7.
            const bool boxFrame = f % 4 != 0;
            EXPECT_EQ(victim.hitPoints < hitPoints, boxFrame);
            if (boxFrame) {
                EXPECT_FLOAT_EQ(seen.vy, -5.0f);
                EXPECT_FLOAT_EQ(seen.vz, 1.0f);  // down held at the strike
                // New ids are what lets the next frame strike the same victim again. With the id
                // kept, the loop would see the hit points fall once and then stay.
                EXPECT_NE(b.self->scratch[0], ids);
                EXPECT_NE(b.self->scratch[1], b.self->scratch[0]);
            } else {
                EXPECT_EQ(b.self->scratch[0], ids);
            }
            ids = b.self->scratch[0];
            hitPoints = victim.hitPoints;
        }
    });
}

// Only a player struck bounces her, by the spin box or by the fall box: a
// box that struck nothing but a field object leaves the spin going as it
// was.
TEST(KakutouCharaVask, OnlyAPlayerStruckByEitherBoxBouncesHer) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        VaskBout b;
        b.Dash();
        b.Step(kDashKeys | kB);
        // Brings the spin to frame 5, where she still rises at about -4.1.
        for (int k = 0; k < 5; ++k) b.Step(0);
        ASSERT_EQ(b.own->state.action, 56);
        const std::int32_t spinId = b.self->scratch[0], fallId = b.self->scratch[1];
        const float vy = b.self->ScratchFloat(11);
        // The bounce sets the speed to -5. If it were already that, the check below that an object
        // leaves the speed alone would pass without showing anything.
        ASSERT_NE(vy, -5.0f);
        // This step's two boxes, as the hit test leaves them.
        auto* spin = new AttackBox;
        spin->attackId = static_cast<std::int16_t>(spinId);
        spin->struckObject = 1;
        auto* fall = new AttackBox;
        fall->attackId = static_cast<std::int16_t>(fallId);
        fall->struckObject = 1;
        GetAttackList()->Add(spin);
        GetAttackList()->Add(fall);
        // Called directly, without a whole step, so that no movement and no hit test come in
        // between and any change to the ids or the speed is LateUpdate's own.
        b.self->LateUpdate(b.own);
        EXPECT_EQ(b.self->scratch[0], spinId);
        EXPECT_EQ(b.self->scratch[1], fallId);
        EXPECT_FLOAT_EQ(b.self->ScratchFloat(11), vy);
        // A player lying down, struck by the fall box alone.
        fall->victims[1] = 2;
        b.self->LateUpdate(b.own);
        EXPECT_NE(b.self->scratch[0], spinId);
        EXPECT_NE(b.self->scratch[1], fallId);
        EXPECT_FLOAT_EQ(b.self->ScratchFloat(11), -5.0f);
    });
}

TEST(KakutouCharaVask, AWallTurnsTheSpinBackWithALightCrashAndTheSpinGoesOn) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        VaskBout b;
        WallAt600();
        // From 500 to the 590 where the wall stops her is 90. At 2.7 a frame that takes 34 frames
        // even without the dash's headway, so the limit of 40 below is enough.
        b.fight.Place(0, 500, 200, true);
        b.Dash();
        const float hitPoints = b.own->state.hitPoints;
        std::vector<FrameSeen> frames = {b.Step(kDashKeys | kB)};
        const std::vector<FrameSeen> rest = b.Run(0, 40, [](const FrameSeen& f) { return f.vx < 0.0f; });
        frames.insert(frames.end(), rest.begin(), rest.end());
        const FrameSeen& turned = frames.back();
        // The run also ends when its limit is used up, so this makes sure that the last frame
        // really is the one on which she turned.
        ASSERT_LT(turned.vx, 0.0f);
        // The wall gives back three quarters of the speed, reversed: 2.7 x -0.75 = -2.025. She
        // keeps spinning, unlike pelutu, whose rush ends at a wall.
        EXPECT_FLOAT_EQ(turned.vx, 2.7f * -0.75f);
        EXPECT_EQ(turned.action, 56);
        EXPECT_FLOAT_EQ(b.own->state.hitPoints, hitPoints - 2.0f);
        EXPECT_EQ(turned.sounds.front(), 16);  // wall00.wav
        EXPECT_LE(turned.x, 590.0f);
        // A condition that never holds makes Run take exactly the given number of steps, here
        // three.
        const std::vector<FrameSeen> after = b.Run(0, 3, [](const FrameSeen&) { return false; });
        EXPECT_EQ(after.back().action, 56);
        EXPECT_LT(after.back().x, turned.x);
    });
}

// --- Pelutu ----------------------------------------------------------------------

constexpr int kPelutu = 25;

struct PelutuBout : Bout {
    PelutuBout() : Bout(kPelutu) {}
    // Reaches the charge counter, which the base class pointer doesn't offer. The cast gives null
    // for any other character, so it depends on the roster number passed to the constructor.
    KakutouCharaPelutu* pelutu() { return dynamic_cast<KakutouCharaPelutu*>(self); }
    // The rush asked for on a standing start, as a computer player asks.
    void Rush() {
        ASSERT_EQ(Step(0, 56).action, 56);
        ASSERT_EQ(own->state.actionFrames, 0);
    }
};

// B held for longer than the counter can count: it stops at its top, and
// letting go still starts the rush.
TEST(KakutouCharaPelutu, BHeldForEverStopsTheCountAtItsTopAndStillStartsTheRush) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        PelutuBout b;
        // B stays held while the blow plays out, so the steps after it carry no fresh press and
        // she remains standing while the charge counts.
        b.Run(kB, 60, [](const FrameSeen& f) { return f.action == 0; });  // the first press's blow
        ASSERT_EQ(b.own->state.action, 0);
        // Two counts below the top of a signed 16-bit number. The four steps go 32766, 32767,
        // 32767, 32767; a wrap would make the count negative, and letting go would then start
        // nothing.
        b.pelutu()->chargeCounter = 32765;
        for (int k = 0; k < 4; ++k) b.Step(kB);
        EXPECT_EQ(b.pelutu()->chargeCounter, 32767);
        EXPECT_EQ(b.Step(0).action, 56);
    });
}

TEST(KakutouCharaPelutu, LettingGoOfBAfter180FramesStartsTheRushAnd179DoNothing) {
    titletest::DataFolder();
    for (const int held : {179, 180, 400}) {
        SCOPED_TRACE(held);
        hmtest::RunInChild([&] {
            PelutuBout b;
            // The first press is the base's B blow; the charge counts on through it.
            EXPECT_EQ(b.Step(kB).action, 12);
            // Starts at 1 because the first press above was already one of the held frames. The
            // count therefore equals the frames held, the blow's included.
            for (int k = 1; k < held; ++k) b.Step(kB);
            EXPECT_EQ(b.pelutu()->chargeCounter, held);
            // The blow is long over by frame 179, so a refused rush below can come only from the
            // short charge and not from the action she is in.
            ASSERT_EQ(b.own->state.action, 0);
            const FrameSeen released = b.Step(0);
            EXPECT_EQ(released.action, held >= 180 ? 56 : 0);
            if (held >= 180) {
                EXPECT_EQ(released.frames, 0);
            }
            // Letting go empties the count whether or not it was enough: two holds of 100 frames
            // do not add up to a charge.
            EXPECT_EQ(b.pelutu()->chargeCounter, 0);
        });
    }
}

struct ReleaseCase {
    const char* name;
    std::function<void(PelutuBout&)> setUp;  // after 180 frames of B, before the release
    std::uint16_t keys;                      // held on the release frame
    std::int32_t request;
    int action;
};

// Sets action, flag and height together, because a jump needs all three to agree: the action alone
// would leave her marked as standing on the ground.
void Airborne(PelutuBout& b) {
    b.own->state.action = 6;
    b.own->state.airborne = 1;
    b.own->state.y = -60;
}

// A full charge let go, or the computer's request, in every state.
const ReleaseCase kReleaseCases[] = {
    {"let go standing", [](PelutuBout&) {}, 0, -1, 56},
    {"let go walking", [](PelutuBout&) {}, kDown, -1, 56},
    {"let go dashing", [](PelutuBout& b) { b.own->state.action = 3; }, kRight, -1, 56},
    {"let go skidding", [](PelutuBout& b) { b.own->state.action = 4; }, 0, -1, 56},
    {"let go in the air: nothing, the charge is spent", Airborne, 0, -1, 6},
    {"let go off the ground in a dash: nothing", [](PelutuBout& b) {
         // The action allows a rush but the flag says she has left the ground, which shows that
         // the rush asks for both.
         b.own->state.action = 3;
         b.own->state.airborne = 1;
     }, 0, -1, 3},
    {"let go in a flinch: nothing", [](PelutuBout& b) { b.own->state.action = 28; }, 0, -1, 28},
    {"a request standing", [](PelutuBout& b) { b.pelutu()->chargeCounter = 0; }, 0, 56, 56},
    {"a request skidding", [](PelutuBout& b) {
         // The count is emptied so that the release can't be what starts the rush; the request is
         // the one cause left.
         b.pelutu()->chargeCounter = 0;
         b.own->state.action = 4;
     }, 0, 56, 56},
    {"a request in the air: nothing that frame", [](PelutuBout& b) {
         b.pelutu()->chargeCounter = 0;
         Airborne(b);
     }, 0, 56, 6},
    {"a request landing: nothing that frame", [](PelutuBout& b) {
         b.pelutu()->chargeCounter = 0;
         b.own->state.action = 8;
     }, 0, 56, 8},
    {"another request is no rush", [](PelutuBout& b) { b.pelutu()->chargeCounter = 0; }, 0, 60, 0},
};

TEST(KakutouCharaPelutu, TheRushBeginsOnlyStandingWalkingDashingOrSkidding) {
    titletest::DataFolder();
    for (const ReleaseCase& c : kReleaseCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            PelutuBout b;
            // Set directly instead of holding B for 180 steps, which leaves her standing and lets
            // each case choose its own state.
            b.pelutu()->chargeCounter = 180;
            // Writes to the input history without a step, so the counter stays at 180. The Step
            // below has no B in its keys and is therefore the release.
            for (int k = 0; k < 4; ++k) b.own->PushInput(kB, -1);  // held, no longer a fresh press
            c.setUp(b);
            const FrameSeen f = b.Step(c.keys, c.request);
            EXPECT_EQ(f.action, c.action);
            if (c.action == 56) {
                EXPECT_EQ(f.frames, 0);
                EXPECT_EQ(f.anim, 41);
                EXPECT_EQ(b.own->state.vulnerable, 1);
                EXPECT_NE(b.self->scratch[0], 0);
            }
            // Holds for the refused cases as well: a charge let go in the air or in a flinch is
            // lost and does not wait for the landing.
            EXPECT_EQ(b.pelutu()->chargeCounter, 0);
        });
    }
}

TEST(KakutouCharaPelutu, TheRushWindsUpRunsFortyFramesWithItsBoxAndSlowsDown) {
    titletest::DataFolder();
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        hmtest::RunInChild([&] {
            PelutuBout b;
            // The run covers 320, so she goes from 200 to 520 facing right and from 560 to 240
            // facing left.
            b.own->state.x = right ? 200 : 560;
            b.own->state.facingRight = right ? 1 : 0;
            b.Rush();
            const std::int16_t id = static_cast<std::int16_t>(b.self->scratch[0]);
            const float damage =
                static_cast<float>(b.self->AttackPointsB(b.own->profile.ratings[0], b.own->state, 0, 0)) * 2.6f;
            const float bonus = static_cast<float>(7 - b.own->profile.ratings[0]);
            const float sign = right ? 1.0f : -1.0f;
            // In the table's terms either way: mirrored in the world facing left.
            const BoxSeen box = {12, 38, -58, -40, -18, 17, id, damage, bonus, 0, 4, 1, 5.2f, -3.3f, 1};
            struct Row {
                // The wind-up lasts to frame 20 without moving, the run takes frames 21 to 60 at 8
                // a frame, and from 61 the speed is multiplied by 0.82 per frame. Frame 72 is the
                // twelfth time: 8 x 0.82^12, about 0.74.
                int frame, anim;
                float vx;  // facing right
                bool box;
            };
            const Row rows[] = {{1, 41, 0, false},    {20, 41, 0, false},         {21, 41, 8, true},
                                {40, 41, 8, true},    {60, 41, 8, true},          {61, 42, 8 * 0.82f, false},
                                {62, 42, 8 * 0.82f * 0.82f, false}, {72, 42, 8 * std::pow(0.82f, 12.0f), false}};
            const float start = b.own->state.x;
            const std::vector<FrameSeen> frames = b.Run(0, 80, [](const FrameSeen& f) { return f.action != 56; });
            // 72 frames of the rush and the one on which she stands again. The count is checked
            // first because the rows index straight into this list.
            ASSERT_EQ(frames.size(), 73u);
            for (const Row& row : rows) {
                SCOPED_TRACE(row.frame);
                const FrameSeen& f = frames[row.frame - 1];
                ASSERT_EQ(f.frames, row.frame);
                EXPECT_EQ(f.action, 56);
                EXPECT_EQ(f.anim, row.anim);
                EXPECT_NEAR(f.vx, sign * row.vx, 1e-4f);
                EXPECT_EQ(f.boxes, row.box ? std::vector<BoxSeen>{box} : std::vector<BoxSeen>{});
                EXPECT_EQ(f.sounds, row.frame == 21 ? std::vector<int>{5} : std::vector<int>{});  // swing02.wav
            }
            EXPECT_EQ(frames[60].tick, 0);  // animation 42 from its start
            // Entry 59 is frame 60, the last of the run: 40 frames at 8 make 320.
            EXPECT_NEAR(frames[59].x - start, sign * 320.0f, 1e-3f);
            EXPECT_EQ(frames.back().action, 0);  // stands on frame 73
        });
    }
}

struct CutCase {
    const char* name;
    int pressedAt;  // B held on this frame of the rush only
    int cutTo;      // the frame counter then
    // The steps up to and including the one on which she has left the rush. A cut on frame p moves
    // the counter to 61, and twelve more steps lead to 73, so the total is p + 12: 43 for a cut on
    // 31 and 72 for one on 60.
    int endsAfter;  // frames of the rush in all
};

const CutCase kCutCases[] = {
    {"B on frame 30 is too early", 30, 30, 73},
    {"B on frame 31 cuts to 61", 31, 61, 43},
    {"B on frame 60 cuts to 61", 60, 61, 72},
    {"B on frame 61 changes nothing", 61, 61, 73},
};

TEST(KakutouCharaPelutu, BHeldFromFrame31CutsTheRunShort) {
    titletest::DataFolder();
    for (const CutCase& c : kCutCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            PelutuBout b;
            b.Rush();
            // Stops one frame short of the press, so the step with B is the frame named in the
            // case.
            std::vector<FrameSeen> frames = b.Run(0, c.pressedAt - 1, [](const FrameSeen&) { return false; });
            const float speed = frames.empty() ? 0.0f : frames.back().vx;
            const FrameSeen cut = b.Step(kB);
            frames.push_back(cut);
            EXPECT_EQ(cut.frames, c.cutTo);
            // True for the two cases in which B has an effect. On frames 30 and 61 the counter
            // just shows the frame it would have shown anyway.
            if (c.cutTo != c.pressedAt) {
                EXPECT_EQ(cut.anim, 42);
                EXPECT_EQ(cut.tick, 0);
                // 8 x 0.82 = 6.56 for both cuts, since the frame before either of them is still at
                // full speed.
                EXPECT_NEAR(cut.vx, speed * 0.82f, 1e-4f);  // the slow-down starts at once
                EXPECT_TRUE(cut.boxes.empty());
            }
            // The key that cuts the run counts as the first frame of a new hold. It is let go on
            // the next step with a count of 1, far too little for another rush.
            EXPECT_EQ(b.pelutu()->chargeCounter, 1);  // a new charge begins
            const std::vector<FrameSeen> rest = b.Run(0, 80, [](const FrameSeen& f) { return f.action != 56; });
            frames.insert(frames.end(), rest.begin(), rest.end());
            EXPECT_EQ(static_cast<int>(frames.size()), c.endsAfter);
            EXPECT_EQ(frames.back().action, 0);
        });
    }
}

TEST(KakutouCharaPelutu, ARushBegunAtAWallCrashesIntoItOnFrame21) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        PelutuBout b;
        WallAt600();
        // 12 from the wall and 2 from the 590 where she stops. The wind-up doesn't move her, so
        // the first step of the run, 8 long, is the one that meets the wall.
        b.fight.Place(0, 588, 200, true);
        const float hitPoints = b.own->state.hitPoints;
        b.Rush();
        const std::vector<FrameSeen> frames = b.Run(0, 30, [](const FrameSeen& f) { return f.action != 56; });
        // The 21st step is the first outside the rush: the crash comes on the very frame that
        // would have brought the box and the swing sound, and neither appears.
        ASSERT_EQ(frames.size(), 21u);
        const FrameSeen& crash = frames.back();
        EXPECT_EQ(crash.action, 31);  // thrown back off the wall
        EXPECT_TRUE(crash.boxes.empty());
        EXPECT_FLOAT_EQ(b.own->state.hitPoints, hitPoints - 5.0f);
        EXPECT_EQ(crash.sounds, (std::vector<int>{16}));
        EXPECT_LE(crash.x, 590.0f);
        EXPECT_LT(b.Step(0).x, crash.x);
    });
}

TEST(KakutouCharaPelutu, AComputerPlayersRequestReachesTheRush) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        PelutuBout b;
        auto cpu = std::make_unique<BattleCPUPelutu>();
        // Ownership goes to the record two lines below. This plain pointer stays behind so that
        // the loop can still set the computer player's counter.
        BattleCPUPelutu* controller = cpu.get();
        controller->target = 1;
        b.own->cpu = std::move(cpu);
        // 100 ahead of her and in her lane, inside the distances at which the computer player asks
        // for a rush, so the draw alone decides.
        b.other(1).x = 300;
        b.other(1).z = 200;
        hm::srand(7);
        // Each frame from a stand with a full count: the even draws ask, and
        // only those frames rush.
        bool rushed = false, refused = false;
        for (int k = 0; k < 12; ++k) {
            SCOPED_TRACE(k);
            // A rush from the pass before would otherwise still be running, and would have carried
            // her nearer. Action, position and count are reset so that the passes differ in their
            // draws alone.
            b.own->state.action = 0;
            b.own->state.x = 200;
            controller->chargeCounter = 179;  // 180 once this frame's plan has counted
            const FrameSeen f = b.Step(0);
            // The newest entry of her input history tells what the computer player asked for.
            // Comparing the action with it tests the way from request to rush without knowing the
            // draws.
            const bool asked = b.own->inputActions[0] == 56;
            EXPECT_EQ(f.action == 56, asked);
            rushed = rushed || asked;
            refused = refused || !asked;
        }
        // Twelve passes with one and the same outcome would satisfy the loop and prove little, so
        // both outcomes must have come up.
        EXPECT_TRUE(rushed);
        EXPECT_TRUE(refused);
    });
}

// --- Vask's computer player ------------------------------------------------------

struct VaskSteerCase {
    const char* name;
    // Compared with player 0 at 300 and 200. Being up to 2 off across and up to 17 off in depth
    // counts as there; 2.5 and 17.5 are enough to bring out the keys.
    float destX, destZ;
    std::uint16_t word;
};

const VaskSteerCase kVaskSteerCases[] = {
    {"on the destination", 300, 200, 0},
    {"2 across and 17 deep are still on it", 302, 217, 0},
    {"right and down", 302.5f, 217.5f, kRight | kDown},
    {"left and up", 297.5f, 182.5f, kLeft | kUp},
    {"2 to the left, 17 nearer: nothing", 298, 183, 0},
};

TEST(BattleCPUVask, TheSpinSteersTowardTheDestinationAndDrawsNothing) {
    for (const VaskSteerCase& c : kVaskSteerCases) {
        SCOPED_TRACE(c.name);
        Seats s;
        s.own().action = 56;
        BattleCPUVask cpu;
        cpu.destX = c.destX;
        cpu.destZ = c.destZ;
        std::int32_t request = -1;
        std::uint16_t word = 0;
        // No draw may be made here: the random sequence is shared, so one more would shift what
        // comes after it.
        EXPECT_EQ(DrawsMade(3, [&] { word = cpu.Steer56Hook(&request, s.me(), s.players); }), 0);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(request, -1);
    }
}

// A target ahead in the lane, on a roll that lets the attack go ahead.
TEST(BattleCPUVask, FromADashTheBWindowReaches64Further) {
    // The last two columns are vask's answer and the plain computer player's for the same
    // distance. At 60 ahead in a dash they differ, B against A; when walking they are the same.
    BattleCPUVask vask;
    rostertest::ExpectMeleeBesideBase(vask, {
        {"dashing, 118 ahead: vask's B reaches", 3, 118, kB, 0},
        {"dashing, 119 ahead is beyond it", 3, 119, 0, 0},
        {"dashing, 60 ahead: A and B both reach, B rated no worse", 3, 60, kB, kA},
        {"dashing, 1 ahead is too near for B", 3, 1, 0, 0},
        {"walking, 100 ahead: only a dash reaches further", 1, 100, 0, 0},
        {"walking, 30 ahead: the base's B", 1, 30, kB, kB},
    });
}

// --- Pelutu's computer player ------------------------------------------------------

TEST(BattleCPUPelutu, TheChargeCountsFramesSinceTheLastBAttackOrRush) {
    struct Step {
        int action;
        // The count expected after the row's frame. It carries on from the row before, as all rows
        // use one computer player: 48 gives 2 only because 47 gave 1, and 50 then gives 3. Rows
        // can't be reordered freely.
        std::int16_t counter;
    };
    // The count is 1 after a frame in one of the listed actions and goes up
    // by 1 in any other, whatever the base's planning answers.
    const Step steps[] = {{0, 1},  {1, 2},  {12, 1}, {16, 2}, {13, 1}, {3, 2},  {14, 1}, {21, 1},
                          {22, 2}, {45, 1}, {46, 1}, {47, 1}, {48, 2}, {50, 3}, {56, 1}, {31, 2}};
    Seats s;
    BattleCPUPelutu cpu;
    // Planning may draw random numbers, so a fixed seed makes the rows run the same way each time.
    hm::srand(11);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        s.own().action = step.action;
        EXPECT_TRUE(cpu.Plan(s.me(), s.players));
        EXPECT_EQ(cpu.chargeCounter, step.counter);
    }
    // Nobody to plan against: no input, but the count goes on.
    EXPECT_FALSE(cpu.Plan(s.me(), nullptr));
    EXPECT_EQ(cpu.chargeCounter, 3);
    // However long it goes on, it stops at its top, still charged.
    s.own().action = 0;
    cpu.chargeCounter = 32766;
    // The first pass reaches 32767 and the other two must leave it there; a wrap to a negative
    // count would lose the charge.
    for (int k = 0; k < 3; ++k) cpu.Plan(s.me(), s.players);
    EXPECT_EQ(cpu.chargeCounter, 32767);
}

struct RushRequestCase {
    const char* name;
    std::function<void(Seats&, BattleCPUPelutu&)> setUp;
    // Picks the seed, and with it whether the draw comes out even. For cases with no draw it makes
    // no difference.
    bool evenDraw;
    std::int32_t request;
    // Kept apart from the answer because the order of the tests shows here. Lane, charge,
    // airborne, carried object and partner are settled before the draw and make none; distance and
    // facing fail only after it, at the cost of one draw.
    int draws;
};

void Ahead(Seats& s, float d, float dz = 0) {
    // Ahead is taken from her facing, so a case that turns her has to do so before calling this. A
    // negative distance puts the target behind her.
    s.aim().x = s.own().facingRight ? 300 + d : 300 - d;
    s.aim().z = 200 + dz;
}

const RushRequestCase kRushRequestCases[] = {
    {"charged, 10 ahead in the lane, even", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 10); }, true, 56, 1},
    {"charged, 339 ahead, even", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 339); }, true, 56, 1},
    {"facing left, 200 ahead, even", [](Seats& s, BattleCPUPelutu&) {
         s.own().facingRight = 0;
         Ahead(s, 200);
     }, true, 56, 1},
    {"an odd draw", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 100); }, false, -1, 1},
    {"9 ahead: the window fails but still draws", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 9); }, true, -1, 1},
    {"340 ahead: likewise", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 340); }, true, -1, 1},
    {"behind: likewise", [](Seats& s, BattleCPUPelutu&) { Ahead(s, -100); }, true, -1, 1},
    {"the lane's near edge, 18 nearer", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 100, -18); }, true, 56, 1},
    {"the lane's far edge, 17 deeper", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 100, 17); }, true, 56, 1},
    {"out of the lane: no draw", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 100, 17.5f); }, true, -1, 0},
    {"out of the lane on the near side", [](Seats& s, BattleCPUPelutu&) { Ahead(s, 100, -18.5f); }, true, -1, 0},
    {"179 frames: no draw", [](Seats& s, BattleCPUPelutu& c) {
         Ahead(s, 100);
         // Takes the place of the 180 that the test has already set, one frame short of a full
         // charge.
         c.chargeCounter = 179;
     }, true, -1, 0},
    {"airborne: no draw", [](Seats& s, BattleCPUPelutu&) {
         Ahead(s, 100);
         s.own().airborne = 1;
     }, true, -1, 0},
    {"holding an object: no draw", [](Seats& s, BattleCPUPelutu&) {
         Ahead(s, 100);
         // Given to the record and not to the motion state, since the record is what holds a
         // carried object.
         s.players[0].carried = std::make_unique<FieldObject>();
     }, true, -1, 0},
    {"paired: no draw", [](Seats& s, BattleCPUPelutu&) {
         Ahead(s, 100);
         s.own().partner = 2;
     }, true, -1, 0},
    {"a target not open still gets it", [](Seats& s, BattleCPUPelutu&) {
         Ahead(s, 100);
         s.aim().hitStatus = 3;
     }, true, 56, 1},
};

TEST(BattleCPUPelutu, AFullChargeAsksForTheRushOnATargetAheadInTheLane) {
    // Two seeds found by searching, one whose draw is even and one whose draw is odd, so the cases
    // don't rest on particular seed numbers.
    const unsigned even = SeedWhere([](int r) { return r % 2 == 0; });
    const unsigned odd = SeedWhere([](int r) { return r % 2 == 1; });
    for (const RushRequestCase& c : kRushRequestCases) {
        SCOPED_TRACE(c.name);
        Seats s;
        BattleCPUPelutu cpu;
        cpu.target = 1;
        cpu.chargeCounter = 180;
        // Runs after the common values are set, so a case can replace any of them.
        c.setUp(s, cpu);
        std::int32_t request = -1;
        // Starts at a value the hook is not expected to return, so that the 0 below is known to be
        // its answer.
        std::uint16_t word = 1;
        EXPECT_EQ(DrawsMade(c.evenDraw ? even : odd, [&] { word = cpu.AttackHook1(&request, s.me(), s.players); }),
                  c.draws);
        EXPECT_EQ(word, 0);
        EXPECT_EQ(request, c.request);
    }
}

struct PelutuSteerCase {
    const char* name;
    bool facingRight;
    // The run is cut once less than 30 is left in the direction she faces, or nothing is left at
    // all. Facing right to 400 that begins just past 370; facing left it begins just below 430. A
    // depth beyond 275 cuts it anywhere.
    float x, z, destX;
    std::uint16_t word;
};

const PelutuSteerCase kPelutuSteerCases[] = {
    {"facing right, well short of the destination", true, 300, 200, 400, 0},
    {"facing right, 30 short: not yet", true, 370, 200, 400, 0},
    {"facing right, under 30 short: B", true, 370.5f, 200, 400, kB},
    {"facing right, past it", true, 450, 200, 400, kB},
    {"facing left, 30 short: not yet", false, 430, 200, 400, 0},
    {"facing left, under 30 short: B", false, 429.5f, 200, 400, kB},
    {"facing left, well short of it", false, 500, 200, 400, 0},
    {"facing left, the destination behind: B", false, 300, 200, 400, kB},
    {"deep in the arena: B whatever the destination", true, 300, 275.5f, 400, kB},
    {"275 deep is not yet", true, 300, 275, 400, 0},
};

TEST(BattleCPUPelutu, TheRushIsCutShortAtTheDestinationOrDeepInTheArena) {
    for (const PelutuSteerCase& c : kPelutuSteerCases) {
        SCOPED_TRACE(c.name);
        Seats s;
        s.own().action = 56;
        s.own().facingRight = c.facingRight ? 1 : 0;
        s.own().x = c.x;
        s.own().z = c.z;
        BattleCPUPelutu cpu;
        cpu.destX = c.destX;
        cpu.destZ = 200;
        std::int32_t request = -1;
        std::uint16_t word = 0;
        // The hook answers with B alone, the key that cuts the run from frame 31 on. It leaves the
        // request at -1 and makes no draw.
        EXPECT_EQ(DrawsMade(5, [&] { word = cpu.Steer56Hook(&request, s.me(), s.players); }), 0);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(request, -1);
    }
}

}  // namespace

// --- A fight of the two -----------------------------------------------------------

namespace {

// Vask's keys (player 0): a dash and B toward the others every 90 frames,
// alternating sides; pelutu's (player 3): B held 190 frames, let go for 10.
std::uint16_t VaskKeys(int frame) {
    // A cycle has six dash frames, one frame with B added and 83 with no key. Frames 0 to 89 go to
    // the right, 90 to 179 to the left, and so on in turn.
    const int k = frame % 90;
    const std::uint16_t toward = (frame / 90) % 2 == 0 ? kRight : kLeft;
    if (k < 6) return static_cast<std::uint16_t>(toward | INPUT_D);
    if (k == 6) return static_cast<std::uint16_t>(toward | INPUT_D | kB);
    return 0;
}

// 190 frames are 10 more than a full charge needs, so the release on frame 190 of a cycle can
// start a rush if her state then allows one.
std::uint16_t PelutuKeys(int frame) { return frame % 200 < 190 ? kB : 0; }

// Inside a child: vask and pelutu by keys (players 0 and 3) and by their computer
// players (1 pelutu, 2 vask), 1500 frames from one seed.
rostertest::FightDigest PlayFight() {
    // The lists for the others begin at player 1, so the third entry of each belongs to player 3.
    // Drawing is switched on, so the drawing code runs along with the fight.
    hmtest::MoveTimeline fight({.roster = kVask,
                                .others = {kPelutu, kVask, kPelutu},
                                .seats = {hmtest::Seat::Computer, hmtest::Seat::Computer, hmtest::Seat::Scripted},
                                .draw = true});
    // The four stand at 220, 320, 420 and 520 in one lane, players 0 and 1 facing right and
    // players 2 and 3 facing left, so the two pairs face each other from the start.
    for (int i = 0; i < kPlayerCount; ++i) fight.Place(i, 220.0f + 100.0f * static_cast<float>(i), 200, i < 2);
    const auto keys = [](hmtest::MoveTimeline&, int i, int frame) {
        // Only seats 0 and 3 are played by keys, so whichever is not 0 gets pelutu's. Another
        // scripted seat would need its own branch.
        return i == 0 ? VaskKeys(frame) : PelutuKeys(frame);
    };
    // One test on the action is enough for both characters, as the spin and the rush are each
    // action 56.
    return rostertest::PlayScriptedFight(fight, 1500, 20261218, keys, [](int action) { return action == 56; });
}

TEST(VaskAndPelutu, AScriptedFightOfKeysAndComputerSeatsPlaysAlikeTwice) {
    titletest::DataFolder();
    // The function itself is handed over, not its result, so that the fight can be played anew for
    // the comparison. Anything that carried over from one playing to the next, or a draw from
    // outside the seed, would make the two differ.
    rostertest::ExpectPlaysAlikeTwice("vask_pelutu", PlayFight);
}

}  // namespace
