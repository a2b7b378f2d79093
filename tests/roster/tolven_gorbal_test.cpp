// Tolven and gorbal on the fight arena, frame by frame from the keys: the
// charged B attack's outcomes by the time held, tolven's shots, beam and
// volley, gorbal's charge walk, projectiles and kick, and both computer
// players' answers with their draws.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chara/battle_cpu.h"
#include "chara/chara_open.h"
#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/move_objects.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "platform/d3d/draw_record.h"
#include "roster/tolven_gorbal.h"
#include "tests/chara/fighters_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

constexpr int kTolven = 1, kGorbal = 24;
constexpr std::int16_t B = INPUT_B, L = INPUT_LEFT, R = INPUT_RIGHT, U = INPUT_UP, D = INPUT_DOWN;

// A box as the move put it, its corners from the owner's position.
struct BoxSeen {
    float x0, x1, y0, y1, z0, z1;
    float damage, bonus;
    int kind, reaction, noFlinch, launchStatus, noBonus, spark, id;
    float knockX, knockY;
};

struct EffectSeen {
    int anim;
    float x, y, z;  // from the owner's position
};

struct FrameSeen {
    int action, frame, anim, tick;
    float x, y, z;
    int airborne, facing, hitStatus;
    std::vector<BoxSeen> boxes;      // player 0's, and its objects'
    std::vector<EffectSeen> effects;  // of a character's own sheet
    std::vector<int> sounds;
    int objectsAdded;  // player 0's kind-100 objects
    hmtest::TimelinePlayer own{};  // player 0 as the timeline saw it, scratch words too
    std::vector<hmtest::TimelineEffect> pictures{};  // of a character's own sheet, whole
};

// Inside a child: the fight on the arena through the move timeline, player
// 0 playing `roster`, the others base fighters of rosters 0, 2 and 3 out
// of its lane; player 0's keys given frame by frame.  One per child.
class Arena {
public:
    explicit Arena(int roster) : fight_({.roster = roster, .others = {0, 2, 3}}) {
        Place(0, 300, 200, true);
        Place(1, 650, 140, false);
        Place(2, 660, 260, false);
        Place(3, 120, 140, true);
    }

    static MotionState& State(int i) { return GetPlayerManager()->GetRecord(i)->state; }
    static PlayerRecord* Own() { return GetPlayerManager()->GetRecord(0); }
    void Place(int i, float x, float z, bool right) { fight_.Place(i, x, z, right); }

    // One update step with player 0's word (and request): what player 0
    // and its own boxes (its objects' too) did, the boxes' corners from
    // player 0's position.
    FrameSeen Step(std::int16_t word, std::int32_t request = -1) {
        const hmtest::TimelineFrame& t = fight_.Step(static_cast<std::uint16_t>(word), request);
        const hmtest::TimelinePlayer& s = t.player[0];
        FrameSeen seen{s.action, s.actionFrames, s.animId, s.animTick, s.x, s.y, s.z,
                       s.airborne, s.facingRight, s.hitStatus, {}, {}, t.sounds, 0, s};
        for (const hmtest::TimelineObject& o : t.objects) seen.objectsAdded += o.kind == 100 && o.owner == 0;
        for (const hmtest::TimelineBox& b : t.boxes) {
            if (b.owner != 0) continue;
            seen.boxes.push_back({b.worldX0 - s.x, b.worldX1 - s.x, b.worldY0 - s.y, b.worldY1 - s.y,
                                  b.worldZ0 - s.z, b.worldZ1 - s.z, b.damage, b.vulnerableBonus, b.kind, b.reaction,
                                  b.knockDown, b.launchStatus, b.noBonus, b.sparkKind, b.attackId, b.knockX,
                                  b.knockY});
        }
        for (const hmtest::TimelineEffect& e : t.effects)
            if (e.ownSheet) seen.effects.push_back({e.anim, e.x - s.x, e.y - s.y, e.z - s.z});
        seen.pictures = hmtest::OwnSheetEffects(t);
        return seen;
    }

    // Player 0 keeps the keys `held` for `frames` frames; the frames seen.
    std::vector<FrameSeen> Hold(std::int16_t held, int frames) {
        std::vector<FrameSeen> seen;
        for (int f = 0; f < frames; ++f) seen.push_back(Step(held));
        return seen;
    }

private:
    hmtest::MoveTimeline fight_;
};

// Each case in a child of its own, with its name in the trace.
template <class Cases, class Body>
void EachInChild(const Cases& cases, Body body) {
    titletest::DataFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] { body(c); });
    }
}

// A charge: B pressed and held for `held` frames, then `after` frames of
// nothing; every frame seen.
std::vector<FrameSeen> Charge(Arena& arena, int held, int after, std::int16_t with = 0) {
    std::vector<FrameSeen> seen = arena.Hold(static_cast<std::int16_t>(B | with), held);
    for (const FrameSeen& f : arena.Hold(0, after)) seen.push_back(f);
    return seen;
}

// The frames (counted from the first of `seen`) that put boxes into play.
std::vector<int> BoxFrames(const std::vector<FrameSeen>& seen) {
    std::vector<int> frames;
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (!seen[i].boxes.empty()) frames.push_back(static_cast<int>(i));
    return frames;
}

// ---- tolven's charge ------------------------------------------------------------

float Radians(float degrees) { return degrees * 3.14159f / 180.0f; }
std::uint32_t OpaqueGrey(int g) {
    const auto v = static_cast<std::uint32_t>(g);
    return 0xFF000000u | v << 16 | v << 8 | v;
}

// A mark of a charge for her at p: growing from nothing, `behind` behind
// her and `up` above her feet, `nearer` nearer, fading after ten of its 25
// frames.
hmtest::EffectRow ChargeMark(const hmtest::TimelinePlayer& p, int anim, float behind, float up, float nearer) {
    const bool right = p.facingRight != 0;
    return {.anim = anim, .x = p.x + (right ? -behind : behind), .y = p.y - up, .z = p.z + nearer,
            .look = hmtest::EffectLook{.life = 25, .fadeStart = 10, .flip = right, .scaleX = 0, .scaleY = 0,
                                       .growX = 0.02f, .growY = 0.02f}};
}

// The beam's pictures on frame f (from the release) of a fired charge of
// `level` for tolven at p, reaching d ahead (the wall's distance, +-1000
// when none cuts it): layers of a head and a body reaching to |d| + 20 (a
// shot's to where its tail begins) beyond her, brightening in and fading
// out, with a tail at a wall; there a turning spark and, on the frames that
// fire, a burst.
std::vector<hmtest::EffectRow> BeamPictures(const hmtest::TimelinePlayer& p, int level, int f, float d, bool cut) {
    const bool right = p.facingRight != 0, beam = level == 5;
    const float toward = right ? 1.0f : -1.0f, reach = std::fabs(d);
    int ramp = std::min(255, (f - 3) * 64);
    if (beam && f >= 77) ramp = std::max(0, 2719 - 32 * f);
    if (!beam && f >= 10 * level - 8) ramp = std::max(0, 20 * (10 * level - f) + 95);
    const std::uint32_t colour = OpaqueGrey(static_cast<int>(static_cast<float>(ramp) * (beam ? 0.2f : 0.333f)));
    const float s = beam ? 1.0f : 0.3f + 0.15f * static_cast<float>(level - 2);
    std::vector<hmtest::EffectRow> rows;
    const auto piece = [&](int anim, float x, float raise, float depth, float edge) {
        rows.push_back({.anim = anim, .x = x, .y = p.y - raise, .z = p.z + depth,
                        .look = hmtest::EffectLook{.life = 1, .colour = colour, .drawFlags = DRAW_CENTER_Y,
                                                   .flip = right, .scaleX = s, .scaleY = s, .edgeX = edge}});
    };
    const int layers = beam ? 5 : 3;
    for (int i = 0; i < layers; ++i) {
        const float k = static_cast<float>(level - 2);
        const float step = beam ? 8.0f * static_cast<float>(i) : static_cast<float>(i) * (2.0f * k + 10.0f);
        const float raise = (beam ? 70.0f : 54.0f + 4.0f * k) - step, depth = (beam ? 32.0f : 16.0f + 4.0f * k) - step;
        const float bodyX = p.x + toward * (beam ? 226.0f : 247.0f * s) - (beam ? 99.0f : 99.0f * s);
        piece(2, p.x + toward * (beam ? 52.0f : 73.0f * s) - (beam ? 75.0f : 75.0f * s), raise, depth, 0);
        piece(3, bodyX, raise, depth, reach - std::fabs(bodyX - p.x) + (beam ? 20.0f : 16.0f - 28.0f * s));
        if (cut) piece(4, p.x + d + toward * (beam ? 48.0f : 16.0f) - 28.0f * s, raise, depth, 0);
    }
    if (!cut) return rows;
    const float wallX = p.x + d + toward * (beam ? 24.0f : 8.0f);
    rows.push_back({.anim = 0, .x = wallX, .y = p.y - 53.0f, .z = p.z + 17.0f,
                    .look = hmtest::EffectLook{.life = 1, .colour = OpaqueGrey(ramp), .flip = right,
                                               .scaleX = 0.6f * 1.66667f * s, .scaleY = 0.6f * 1.66667f * s,
                                               .angle = Radians(25.0f * static_cast<float>(f)), .pivotX = 79,
                                               .pivotY = 79, .order = 1}});
    const int shots = level == 2 ? 1 : level == 3 ? 3 : 5;
    const bool fires = beam ? f > 7 && f % 5 == 0 : f >= 7 && (f - 7) % 5 == 0 && (f - 7) / 5 < shots;
    if (fires)
        rows.push_back({.anim = 1, .x = wallX, .y = p.y - 53.0f, .z = p.z + 17.0f,
                        .look = hmtest::EffectLook{.life = 20, .fadeStart = 10, .colour = OpaqueGrey(ramp),
                                                   .flip = right, .scaleX = 0, .scaleY = 0, .growX = 0.06f * s,
                                                   .growY = 0.166667f * s, .pivotX = 80, .pivotY = 80}});
    return rows;
}

float BPoints(int rating) {
    MotionState s{};
    return static_cast<float>(GetPlayerManager()->GetBehaviour(0)->AttackPointsB(rating, s, 0, 0));
}

struct ReleaseCase {
    const char* name;
    int held;                     // frames B is held from the press; the release comes on this frame
    std::vector<int> boxesAfter;  // frames after the release that put boxes into play
    int standsAfter;              // frames after the release at which she stands again
    int sound, soundAfter;        // the sound of the first box (the beam's its own) and its frame
};

const ReleaseCase kTolvenReleases[] = {
    {"a tap is the plain swing 5 frames on", 1, {5}, 14, 3, 5},
    {"let go on frame 39: still the swing", 39, {5}, 14, 3, 5},
    {"frame 40: one shot", 40, {7}, 27, 26, 7},
    {"frame 86: still one shot", 86, {7}, 27, 26, 7},
    {"frame 87: three shots", 87, {7, 12, 17}, 37, 26, 7},
    {"frame 179: five shots", 179, {7, 12, 17, 22, 27}, 47, 26, 7},
    {"frame 180: the beam", 180, {10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80}, 87, 27, 6},
    {"held past frame 240 it fires there", 300, {10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80}, 87,
     27, 6},
};

TEST(TolvenCharge, TheTimeHeldDecidesSwingShotsOrBeam) {
    EachInChild(kTolvenReleases, [](const ReleaseCase& c) {
        Arena arena(kTolven);
        const std::vector<FrameSeen> seen = Charge(arena, c.held, 100);
        const int release = std::min(c.held, 240);
        ASSERT_EQ(seen[0].action, 15);
        ASSERT_EQ(seen[0].anim, 41);
        std::vector<int> expected;
        for (int f : c.boxesAfter) expected.push_back(release + f);
        EXPECT_EQ(BoxFrames(seen), expected);
        EXPECT_EQ(seen[release].frame, 0);  // the release restarts the timeline
        EXPECT_EQ(seen[release].anim, c.sound == 3 ? 6 : 42);
        EXPECT_EQ(seen[release + c.standsAfter - 1].action, 15);
        EXPECT_EQ(seen[release + c.standsAfter].action, 0);
        EXPECT_EQ(seen[release + c.soundAfter].sounds, std::vector<int>{c.sound});
        // A charge mark and its sound on each of the frames the charge reaches a new level.
        for (int mark : {40, 87, 134, 181}) {
            if (mark >= release) continue;
            EXPECT_EQ(seen[mark].sounds, std::vector<int>{28}) << mark;
            EXPECT_TRUE(hmtest::EffectsAre(seen[mark].pictures, {ChargeMark(seen[mark].own, 1, 21, 38, 3)})) << mark;
        }
        // The beam's picture from the fourth frame of a fired charge to its end,
        // in an open arena.
        const int level = c.sound == 27 ? 5 : c.sound == 26 ? (c.boxesAfter.size() == 1 ? 2 : c.boxesAfter.size() == 3 ? 3 : 4) : 0;
        for (int f = 0; level > 0 && f < c.standsAfter; ++f) {
            SCOPED_TRACE(f);
            const FrameSeen& at = seen[release + f];
            EXPECT_TRUE(hmtest::EffectsAre(at.pictures, f < 4 ? std::vector<hmtest::EffectRow>{}
                                                              : BeamPictures(at.own, level, f, 1000, false)));
        }
        EXPECT_TRUE(seen[39].sounds.empty());
    });
}

// One box of a fired charge (x for a player facing right).
struct ShotCase {
    const char* name;
    int held, after;  // `after` frames after the release
    bool right;
    float y0, y1, halfDepth, damage;
    int reaction, noFlinch;
    float knockX, knockY;
};

const ShotCase kShots[] = {
    {"level 2's one shot", 40, 7, true, -50, -32, 16, 25, 3, 1, 1.2f, -4.6f},
    {"level 3's first", 87, 7, true, -60, -32, 20, 13, 0, 0, 1.2f, -2.8f},
    {"level 3's second, facing left", 87, 12, false, -60, -32, 20, 13, 0, 0, 1.2f, -2.8f},
    {"level 3's last", 87, 17, true, -60, -32, 20, 13, 3, 1, 1.2f, -4.6f},
    {"level 4's fourth", 134, 22, true, -70, -32, 24, 11, 0, 0, 1.2f, -2.8f},
    {"level 4's last, facing left", 134, 27, false, -70, -32, 24, 11, 3, 1, 1.2f, -4.6f},
    {"the beam's first", 180, 10, true, -120, 0, 32, 9, 1, 0, 1.5f, -1.5f},
    {"the beam's 14th", 180, 75, false, -120, 0, 32, 9, 1, 0, 1.5f, -1.5f},
    {"the beam's last", 180, 80, true, -120, 0, 32, 9, 3, 1, 1.5f, -1.5f},
};

TEST(TolvenCharge, ShotsAndBeamReachAcrossTheArenaOnOneId) {
    EachInChild(kShots, [](const ShotCase& c) {
        Arena arena(kTolven);
        arena.Place(0, 400, 200, c.right);
        const std::vector<FrameSeen> seen = Charge(arena, c.held, c.after + 1);
        const FrameSeen& f = seen[c.held + c.after];
        ASSERT_EQ(f.boxes.size(), 1u);
        const BoxSeen& b = f.boxes[0];
        EXPECT_FLOAT_EQ(b.x0, c.right ? 15.0f : -1000.0f);
        EXPECT_FLOAT_EQ(b.x1, c.right ? 1000.0f : -15.0f);
        EXPECT_FLOAT_EQ(b.y0, c.y0);
        EXPECT_FLOAT_EQ(b.y1, c.y1);
        EXPECT_FLOAT_EQ(b.z0, -c.halfDepth);
        EXPECT_FLOAT_EQ(b.z1, c.halfDepth);
        EXPECT_FLOAT_EQ(b.damage, c.damage);
        EXPECT_FLOAT_EQ(b.bonus, 5.0f);
        EXPECT_EQ(b.reaction, c.reaction);
        EXPECT_EQ(b.noFlinch, c.noFlinch);
        EXPECT_FLOAT_EQ(b.knockX, c.knockX);
        EXPECT_FLOAT_EQ(b.knockY, c.knockY);
        EXPECT_EQ(b.kind, 1);
        EXPECT_EQ(b.launchStatus, 3);
        EXPECT_EQ(b.noBonus, 1);
        EXPECT_EQ(b.spark, 1);
        EXPECT_NE(b.id, 0);
        for (const FrameSeen& g : seen)
            for (const BoxSeen& other : g.boxes) EXPECT_EQ(other.id, b.id);
    });
}

struct SwingCase {
    const char* name;
    bool dash;
    int held;
    float factor;
};

const SwingCase kSwings[] = {
    {"standing", false, 1, 1.0f},
    {"out of a dash, let go on frame 3", true, 3, 1.2f},
    {"out of a dash, let go on frame 12: the slide has stopped", true, 12, 1.0f},
};

TEST(TolvenCharge, ThePlainSwingKeepsTheSlideOnlyWhenLetGoEarly) {
    EachInChild(kSwings, [](const SwingCase& c) {
        Arena arena(kTolven);
        if (c.dash) arena.Hold(static_cast<std::int16_t>(R | INPUT_D), 4);
        const std::vector<FrameSeen> seen = Charge(arena, c.held, 20);
        ASSERT_EQ(BoxFrames(seen), std::vector<int>{c.held + 5});
        const BoxSeen& b = seen[c.held + 5].boxes[0];
        EXPECT_FLOAT_EQ(b.damage, BPoints(3) * c.factor);
        EXPECT_FLOAT_EQ(b.bonus, 4.0f);
        // The box stands where she was before the frame's slide moved her.
        const float step = seen[c.held + 5].x - seen[c.held + 4].x;
        EXPECT_FLOAT_EQ(b.x0, 15 - step);
        EXPECT_FLOAT_EQ(b.x1, 40 - step);
        EXPECT_FLOAT_EQ(b.y0, -48);
        EXPECT_FLOAT_EQ(b.y1, -32);
        EXPECT_EQ(b.kind, 0);
        EXPECT_EQ(b.id, 0);
        EXPECT_FLOAT_EQ(b.knockX, 1.0f);
        EXPECT_FLOAT_EQ(b.knockY, -3.0f);
        EXPECT_EQ(b.spark, 0);
        const float slid = seen[c.held + 5].x - seen[0].x;
        if (c.dash) {
            EXPECT_GT(slid, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(slid, 0.0f);
        }
    });
}

struct WallCase {
    const char* name;
    bool wall;
    bool right;
    float wallX;
};

const WallCase kWallCases[] = {{"open arena", false, true, 0},
                               {"a wall 100 ahead", true, true, 400},
                               {"facing left, a wall 100 ahead", true, false, 200}};

// A wall cuts only the picture: the shot still reaches 1000.
TEST(TolvenCharge, AWallCutsTheBeamPictureButNotTheShot) {
    EachInChild(kWallCases, [](const WallCase& c) {
        Arena arena(kTolven);
        arena.Place(0, 300, 200, c.right);
        if (c.wall) fighttest::AddWall(c.wallX);
        const std::vector<FrameSeen> seen = Charge(arena, 40, 8);
        const FrameSeen& shot = seen[47];
        ASSERT_EQ(shot.boxes.size(), 1u);
        EXPECT_FLOAT_EQ(shot.boxes[0].x1, c.right ? 1000.0f : -15.0f);
        // The beam reaches the wall, within her body's half-width of it, its
        // body ending where the tail there begins.
        for (int f : {4, 7}) {
            SCOPED_TRACE(f);
            const FrameSeen& at = seen[40 + f];
            const float toward = c.right ? 1.0f : -1.0f;
            float d = 1000 * toward;
            for (const hmtest::TimelineEffect& e : at.pictures)
                if (e.anim == 4) d = e.x - at.own.x - toward * 16.0f + 28.0f * 0.3f;
            if (c.wall) {
                EXPECT_NEAR(at.own.x + d, c.wallX, 10.0f);
            }
            EXPECT_TRUE(hmtest::EffectsAre(at.pictures, BeamPictures(at.own, 2, f, d, c.wall)));
        }
        int heads = 0, bodies = 0, tails = 0, sparks = 0;
        for (const EffectSeen& e : shot.effects) {
            heads += e.anim == 2;
            bodies += e.anim == 3;
            tails += e.anim == 4;
            sparks += e.anim == 0;
        }
        EXPECT_EQ(heads, 3);
        EXPECT_EQ(bodies, 3);
        EXPECT_EQ(tails, c.wall ? 3 : 0);
        EXPECT_EQ(sparks, c.wall ? 1 : 0);
        // Nothing of the picture before frame 4 of the shot.
        EXPECT_TRUE(seen[43].effects.empty());
        EXPECT_EQ(seen[44].effects.size(), c.wall ? 10u : 6u);  // heads, bodies, tails, the spark at the wall
    });
}

TEST(TolvenCharge, InTheAirTheSwingLandsAndAWallEndsTheChargeInAFall) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Arena arena(kTolven);
        arena.Step(INPUT_C);
        std::vector<FrameSeen> seen = arena.Hold(0, 12);
        ASSERT_EQ(seen.back().action, 6);
        seen = Charge(arena, 1, 80);
        ASSERT_EQ(seen[0].action, 15);
        EXPECT_EQ(seen[0].airborne, 1);
        ASSERT_EQ(BoxFrames(seen), std::vector<int>{6});
        const BoxSeen& b = seen[6].boxes[0];
        EXPECT_FLOAT_EQ(b.x0, 5);
        EXPECT_FLOAT_EQ(b.damage, BPoints(3) * 1.5f);
        EXPECT_FLOAT_EQ(b.knockX, 1.0f);
        EXPECT_FLOAT_EQ(b.knockY, -3.0f);
        EXPECT_EQ(b.spark, 0);
        // It goes on until the floor and ends in a landing there.
        auto landed = std::find_if(seen.begin(), seen.end(), [](const FrameSeen& f) { return f.action != 15; });
        ASSERT_NE(landed, seen.end());
        EXPECT_EQ(landed->action, 8);
    });
    hmtest::RunInChild([] {
        Arena arena(kTolven);
        fighttest::AddWall(330);
        arena.Step(static_cast<std::int16_t>(INPUT_C | R));
        arena.Hold(R, 8);
        std::vector<FrameSeen> seen = Charge(arena, 40, 0, R);
        auto fell = std::find_if(seen.begin(), seen.end(), [](const FrameSeen& f) { return f.action != 15; });
        ASSERT_NE(fell, seen.end());
        EXPECT_EQ(fell->action, 9);
    });
    // A charge already released flies on past the wall, turned back by it.
    hmtest::RunInChild([] {
        Arena arena(kTolven);
        arena.Hold(static_cast<std::int16_t>(R | INPUT_D), 4);
        arena.Step(INPUT_C);
        for (int f = 0; f < 12 && Arena::State(0).action != 7; ++f) arena.Step(0);
        ASSERT_EQ(Arena::State(0).action, 7);
        Arena::State(0).y = -1500;  // a long way to fall
        std::vector<FrameSeen> seen = Charge(arena, 40, 1);
        ASSERT_EQ(seen.back().action, 15);
        ASSERT_EQ(seen.back().own.scratch[3], 2);
        const float vx = seen.back().own.Speed(0);
        ASSERT_GT(vx, 0.0f);
        Arena::State(0).y = -60;  // down to the wall's height
        fighttest::AddWall(Arena::State(0).x + 1);
        seen = arena.Hold(0, 5);
        for (const FrameSeen& f : seen) EXPECT_EQ(f.action, 15);
        EXPECT_FLOAT_EQ(seen[0].own.Speed(0), -0.75f * vx);
    });
    // Out of a dash jump the swing strikes 1.7 times the blow's points.
    hmtest::RunInChild([] {
        Arena arena(kTolven);
        arena.Hold(static_cast<std::int16_t>(R | INPUT_D), 4);
        arena.Step(INPUT_C);
        for (int f = 0; f < 12 && Arena::State(0).action != 7; ++f) arena.Step(0);
        ASSERT_EQ(Arena::State(0).action, 7);
        Arena::State(0).y = -300;  // time to strike before the floor
        std::vector<FrameSeen> seen = Charge(arena, 1, 80);
        ASSERT_EQ(seen[0].action, 15);
        ASSERT_EQ(BoxFrames(seen), std::vector<int>{6});
        const BoxSeen& b = seen[6].boxes[0];
        EXPECT_FLOAT_EQ(b.damage, BPoints(3) * 1.7f);
        EXPECT_FLOAT_EQ(b.knockX, 1.0f);
        EXPECT_FLOAT_EQ(b.knockY, -3.0f);
        EXPECT_EQ(b.spark, 0);
    });
}

// B in the air breaks the jump into the charge, which rises and falls as
// the jump would have: the jump's hold comes with it, out of a jump and out
// of a dash jump alike.
TEST(TolvenCharge, InTheAirItKeepsTheHoldOfTheJumpItBroke) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({.roster = kTolven, .others = {0, 2, 3}});
        const struct {
            const char* name;
            bool dash;
            int action;  // the jump's, in the air
        } cases[] = {{"out of a jump", false, 6}, {"out of a dash jump", true, 7}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // C held over the first two frames in the air, then, at the
            // third, B (`charge`) or nothing.
            auto heights = [&](bool charge) {
                rostertest::Alone(fight, 200);
                fight.Run(0, 2);
                std::uint16_t keys = 0;
                if (c.dash) {
                    rostertest::DashRight(fight);
                    keys = R;
                }
                fight.Step(keys | INPUT_C);
                while (fight.Last().player[0].action == 5) fight.Step(keys | INPUT_C);
                EXPECT_EQ(fight.Last().player[0].action, c.action);
                fight.Step(keys | INPUT_C);
                std::vector<float> ys;
                fight.Step(keys | (charge ? B : 0));
                if (charge) {
                    EXPECT_EQ(fight.Last().player[0].action, 15) << "the charge";
                }
                for (int f = 0; f < 12; ++f) ys.push_back(fight.Step(keys | (charge ? B : 0)).player[0].y);
                return ys;
            };
            const std::vector<float> jump = heights(false);
            const std::vector<float> charged = heights(true);
            ASSERT_EQ(charged.size(), jump.size());
            for (std::size_t f = 0; f < jump.size(); ++f) EXPECT_NEAR(charged[f], jump[f], 1e-3f) << f;
        }
    });
}

// While she charges, the keys held turn her; once it is fired they do not.
TEST(TolvenCharge, SheTurnsWithTheKeysWhileCharging) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Arena arena(kTolven);
        arena.Hold(B, 5);
        EXPECT_EQ(arena.Step(static_cast<std::int16_t>(B | L)).facing, 0);
        EXPECT_EQ(arena.Step(B).facing, 0);
        EXPECT_EQ(arena.Step(static_cast<std::int16_t>(B | R)).facing, 1);
        arena.Hold(B, 40);
        const FrameSeen released = arena.Step(0);
        ASSERT_EQ(released.own.scratch[3], 2);
        for (const FrameSeen& f : arena.Hold(L, 10)) EXPECT_EQ(f.facing, 1);
    });
}

// A jump out of the charged B: open on its first frames, blocked from its
// frame 4 on (also on the first frames after a release), a dash jump when
// the move began with a slide.
struct ChargeStartCase {
    const char* name;
    bool dash;
    int heldBeforeChord;  // frames of B alone, then A and B together
    bool released;        // B let go for a frame before the chord
    int action;           // the frame after the chord
    int airAction;        // once in the air (-1: not asked)
};

const ChargeStartCase kChargeStarts[] = {
    {"a chord on the charge's frame 1 jumps", false, 1, false, 5, 6},
    {"out of a dash that jump is a dash jump", true, 1, false, 5, 7},
    {"let go on frame 3: the swing may still jump", false, 3, true, 5, 6},
    {"let go on frame 4: the jump is blocked", false, 4, true, 15, -1},
};

TEST(TolvenCharge, ItsJumpIsBlockedFromFrame4AndADashJumpOutOfASlide) {
    EachInChild(kChargeStarts, [](const ChargeStartCase& c) {
        Arena arena(kTolven);
        if (c.dash) arena.Hold(static_cast<std::int16_t>(R | INPUT_D), 4);
        std::vector<FrameSeen> seen = arena.Hold(B, c.heldBeforeChord);
        ASSERT_EQ(seen[0].action, 15);
        if (c.released) arena.Step(0);
        arena.Step(static_cast<std::int16_t>(INPUT_A | B));
        EXPECT_EQ(arena.Step(0).action, c.action);
        if (c.airAction < 0) return;
        for (int f = 0; f < 12 && Arena::State(0).action == 5; ++f) arena.Step(0);
        EXPECT_EQ(Arena::State(0).action, c.airAction);
    });
}

// Next to a staggering opponent B is the follow-up on the ground only.
struct FollowUpCase {
    const char* name;
    bool air;
    int action;
};

const FollowUpCase kFollowUps[] = {{"on the ground: the follow-up", false, 14}, {"in the air: the charge", true, 15}};

TEST(TolvenCharge, NextToAStaggeringOpponentBIsTheFollowUpOnlyOnTheGround) {
    EachInChild(kFollowUps, [](const FollowUpCase& c) {
        Arena arena(kTolven);
        if (c.air) {
            arena.Step(INPUT_C);
            for (int f = 0; f < 12 && Arena::State(0).action != 6; ++f) arena.Step(0);
            ASSERT_EQ(Arena::State(0).action, 6);
        }
        arena.Place(1, Arena::State(0).x + 30, 200, false);
        Arena::State(1).action = 29;
        Arena::State(1).actionFrames = 0;
        const FrameSeen f = arena.Step(B);
        EXPECT_EQ(f.action, c.action);
        EXPECT_EQ(f.airborne, c.air ? 1 : 0);
    });
}

// Landing in the middle of a charge begun in the air, she stands still:
// the air speeds do not carry over as a slide.
TEST(TolvenCharge, LandingMidChargeDropsTheAirSpeeds) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Arena arena(kTolven);
        MotionState& s = Arena::State(0);
        s.action = 6;
        s.actionFrames = 0;
        s.airborne = 1;
        s.y = -3;
        KakutouChara* self = dynamic_cast<KakutouChara*>(GetPlayerManager()->GetBehaviour(0));
        self->scratch[0] = 0;
        self->SetScratchFloat(10, 2.0f);
        self->SetScratchFloat(11, 3.0f);
        self->SetScratchFloat(12, 1.0f);
        const std::vector<FrameSeen> seen = arena.Hold(B, 12);
        ASSERT_EQ(seen[0].action, 15);
        std::size_t landed = 0;
        while (landed < seen.size() && seen[landed].airborne) ++landed;
        ASSERT_LT(landed, 3u);
        for (std::size_t f = landed + 1; f < seen.size(); ++f) {
            EXPECT_EQ(seen[f].action, 15) << f;
            EXPECT_FLOAT_EQ(seen[f].x, seen[landed].x) << f;
            EXPECT_FLOAT_EQ(seen[f].z, seen[landed].z) << f;
        }
    });
}

TEST(TolvenCharge, TheRosterMakesTolvenAndHerComputerPlayer) {
    CharaOpen open;
    std::unique_ptr<CharaBehaviour> slot;
    open.CreateBehaviour(slot, kTolven, true);
    EXPECT_NE(dynamic_cast<KakutouCharaTolven*>(slot.get()), nullptr);
    EXPECT_NE(dynamic_cast<BattleCPUTolven*>(open.CreateCPU(kTolven, true).get()), nullptr);
}

// ---- tolven's volley --------------------------------------------------------------

// Player 0 landing (action 8, its first frame gone) with an object of
// `kind` in her hands (none for -1).
void LandHolding(int kind) {
    PlayerRecord* own = Arena::Own();
    if (kind >= 0) own->SetCarried(GetFieldObjectList()->CreateItem(kind));
    GetPlayerManager()->GetBehaviour(0)->Land(own, 8, 0);
}

struct VolleyCommandCase {
    const char* name;
    int kind;
    std::vector<std::int16_t> keys;  // oldest first, the last one this frame
    int partner, cooldown;
    bool heldBefore;                 // B held in the frames before the landing
    int action;                      // after the frame
};

const VolleyCommandCase kVolleyCommands[] = {
    {"B pressed holding a kind-1 object", 1, {0, B}, -1, 0, false, 58},
    {"B pressed two frames ago and held", 1, {0, B, B, B}, -1, 0, false, 58},
    {"B held since before the landing", 1, {B, B}, -1, 0, true, 8},
    {"a kind-2 object", 2, {0, B}, -1, 0, false, 8},
    {"empty hands", -1, {0, B}, -1, 0, false, 8},
    {"paired", 1, {0, B}, 2, 0, false, 8},
    {"in cooldown", 1, {0, B}, -1, 5, false, 8},
};

TEST(TolvenVolley, StartsFromALandingOnBWithAKindOneObject) {
    EachInChild(kVolleyCommands, [](const VolleyCommandCase& c) {
        Arena arena(kTolven);
        if (c.heldBefore) arena.Hold(B, 3);
        LandHolding(c.kind);
        MotionState& s = Arena::State(0);
        s.partner = static_cast<std::int16_t>(c.partner);
        s.attackCooldown = static_cast<std::int16_t>(c.cooldown);
        FrameSeen last{};
        for (std::int16_t key : c.keys) last = arena.Step(key);
        EXPECT_EQ(last.action, c.action);
    });
    // Outside the landing the same press is the charged B attack.
    hmtest::RunInChild([] {
        Arena arena(kTolven);
        Arena::Own()->SetCarried(GetFieldObjectList()->CreateItem(1));
        arena.Step(0);
        EXPECT_NE(arena.Step(B).action, 58);
    });
}

// The volley boxes, for a player facing right; n from 0.
struct VolleyBoxCase {
    const char* name;
    std::vector<int> pressesAt;  // frames of the move with a fresh B press
    std::vector<int> boxFrames;
};

const VolleyBoxCase kVolleys[] = {
    {"three volleys five frames apart", {}, {1, 6, 11}},
    {"each press adds two more; the period shortens after four", {3}, {1, 6, 11, 16, 17}},
    {"a press on frame 1 is too early", {1}, {1, 6, 11}},
    {"presses raise it by two up to fifteen", {2, 4, 6, 8, 10, 12, 14},
     {1, 6, 11, 16, 17, 21, 25, 29, 31, 34, 37, 40, 41, 43, 45}},
};

TEST(TolvenVolley, VolleysRiseAndLastLongerWithEveryPress) {
    EachInChild(kVolleys, [](const VolleyBoxCase& c) {
        Arena arena(kTolven);
        LandHolding(1);
        arena.Step(0);
        std::vector<FrameSeen> seen = {arena.Step(B)};
        ASSERT_EQ(seen[0].action, 58);
        EXPECT_EQ(seen[0].hitStatus, 1);
        for (int f = 1; f < 60 && seen.back().action == 58; ++f) {
            const bool press = std::count(c.pressesAt.begin(), c.pressesAt.end(), f) > 0;
            seen.push_back(arena.Step(press ? B : 0));
        }
        EXPECT_EQ(BoxFrames(seen), c.boxFrames);
        EXPECT_LT(seen[20].y, seen[0].y);  // she rose
        // Lifted 0.15 a frame beyond her rise from the floor (halved on its
        // first frame, then steady to its sixth and 0.22 less a frame after)
        // until the last volley: where she is frame by frame.
        float vy = -3.8f, y = seen[0].y - seen[0].own.Speed(1);
        for (std::size_t f = 0; f < seen.size() && seen[f].action == 58 && seen[f].airborne; ++f) {
            SCOPED_TRACE(f);
            const bool done = f > 0 && seen[f - 1].own.scratch[3] != 0;
            if (f == 0) vy *= 0.5f;
            if (f > 5) vy += 0.22f;
            if (!done) vy -= 0.15f;
            y += vy;
            EXPECT_NEAR(seen[f].own.Speed(1), vy, 1e-5);
            EXPECT_NEAR(seen[f].y, y, 1e-3);
        }
        EXPECT_EQ(seen[14].hitStatus, 1);
        EXPECT_EQ(seen[15].hitStatus, 0);
        EXPECT_EQ(seen[1].sounds, std::vector<int>{26});  // the first volley only
        EXPECT_TRUE(seen[6].sounds.empty());
        const int n = static_cast<int>(c.boxFrames.size());
        for (int k = 0; k < n; ++k) {
            const BoxSeen& b = seen[c.boxFrames[k]].boxes.at(0);
            const bool last = k == n - 1;
            EXPECT_FLOAT_EQ(b.x0, -12);
            EXPECT_FLOAT_EQ(b.x1, 39);
            EXPECT_FLOAT_EQ(b.y0, -75);
            EXPECT_FLOAT_EQ(b.y1, -32);
            EXPECT_FLOAT_EQ(b.z0, -18);
            EXPECT_FLOAT_EQ(b.z1, 17);
            EXPECT_FLOAT_EQ(b.damage, 7);
            EXPECT_EQ(b.kind, 1);
            EXPECT_EQ(b.noFlinch, 1);
            EXPECT_EQ(b.reaction, last ? 3 : 0);
            EXPECT_FLOAT_EQ(b.knockX, 0.2f);
            EXPECT_FLOAT_EQ(b.knockY, last ? 0.2f * k - 10.0f : 0.4f * k - 5.5f);
            EXPECT_EQ(b.spark, 1);
        }
        // The volley over, she falls back and lands.
        while (seen.back().action == 58 && seen.size() < 400) seen.push_back(arena.Step(0));
        EXPECT_EQ(seen.back().action, 8);
    });
}

TEST(TolvenVolley, NoShotLeavesEmptyHands) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Arena arena(kTolven);
        LandHolding(1);
        arena.Step(0);
        ASSERT_EQ(arena.Step(B).action, 58);
        Arena::Own()->carried.reset();
        EXPECT_TRUE(BoxFrames(arena.Hold(0, 20)).empty());
    });
}

// ---- the computer players ------------------------------------------------------------

// A seed whose first rand() taken modulo n is 0 (`zero`) or is not; the
// roll is picked so that twice or half the modulus would answer otherwise.
unsigned SeedFor(int n, bool zero) {
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        const int roll = hm::rand();
        const bool wanted = zero ? roll % n == 0 && roll % (2 * n) != 0 : roll % n != 0 && roll % (n / 2) == 0;
        if (wanted) return seed;
    }
}

struct HookCase {
    const char* name;
    int hook;  // 1, 2 or 3
    int action, actionFrames;
    bool facingRight;
    float dx, dz;  // the target's place from the player's
    int targetStatus;
    bool carrying, paired;
    int n;          // the draw's modulus (0: no draw)
    bool rollZero;  // what the draw gives
    std::uint16_t word;
};

using HookFn = std::uint16_t (BattleCPU::*)(std::int32_t*, PlayerRecord*, PlayerRecord*);

// The draws a hook made: how many rand() calls lie between the seed and
// the next value.
int DrawsMade(unsigned seed) {
    const int next = hm::rand();
    hm::srand(seed);
    for (int k = 0; k < 4; ++k)
        if (hm::rand() == next) return k;
    return -1;
}

template <class CPU>
void CheckHooks(const std::vector<HookCase>& cases) {
    PlayerManager* manager = GetPlayerManager();
    manager->AllocPlayers();
    for (const HookCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPU cpu;
        cpu.target = 1;
        PlayerRecord* own = manager->GetRecord(0);
        PlayerRecord* aim = manager->GetRecord(1);
        own->carried.reset();
        own->state = MotionState{};
        own->state.action = c.action;
        own->state.actionFrames = static_cast<std::int16_t>(c.actionFrames);
        own->state.facingRight = c.facingRight;
        own->state.partner = static_cast<std::int16_t>(c.paired ? 1 : -1);
        own->state.x = 300;
        own->state.z = 200;
        aim->state = MotionState{};
        aim->state.x = 300 + c.dx;
        aim->state.z = 200 + c.dz;
        aim->state.hitStatus = static_cast<std::int16_t>(c.targetStatus);
        if (c.carrying) own->SetCarried(GetFieldObjectList()->CreateItem(1));
        const unsigned seed = c.n ? SeedFor(c.n, c.rollZero) : 7;
        hm::srand(seed);
        std::int32_t request = -1;
        const HookFn hooks[3] = {&BattleCPU::AttackHook1, &BattleCPU::AttackHook2, &BattleCPU::AttackHook3};
        EXPECT_EQ((cpu.*hooks[c.hook - 1])(&request, own, manager->players.get()), c.word);
        EXPECT_EQ(DrawsMade(seed), c.n ? 1 : 0);
        EXPECT_EQ(request, -1);
    }
}

const std::vector<HookCase> kTolvenHooks = {
    // Charging (action 15): B held, back added at a target behind.
    {"charging, target far ahead", 1, 15, 30, true, 200, 0, 0, false, false, 240, false, 0x20},
    {"charging, 1 in 240 lets go", 1, 15, 30, true, 200, 0, 0, false, false, 240, true, 0},
    {"charging, target close ahead: let go, no draw", 1, 15, 30, true, 50, 0, 0, false, false, 0, false, 0},
    {"charging, target 94 ahead is close", 1, 15, 30, true, 94, 0, 0, false, false, 0, false, 0},
    {"charging, target 95 ahead is far", 1, 15, 30, true, 95, 0, 0, false, false, 240, false, 0x20},
    {"charging, target level: held", 1, 15, 30, true, 0, 0, 0, false, false, 240, false, 0x20},
    {"charging facing right, target behind: B+back", 1, 15, 30, true, -40, 0, 0, false, false, 240, false, 0x24},
    {"charging facing left, target behind: B+back", 1, 15, 30, false, 40, 0, 0, false, false, 240, false, 0x28},
    {"charging out of the lane still holds", 1, 15, 30, true, 200, 40, 0, false, false, 240, false, 0x20},
    {"carrying: nothing", 1, 15, 30, true, 200, 0, 0, true, false, 0, false, 0},
    {"paired: nothing", 1, 0, 0, true, 200, 0, 0, false, true, 0, false, 0},
    // Elsewhere: B one time in 8 at an open target in the lane.
    {"standing, lane, open, 1 in 8", 1, 0, 0, true, 300, 17, 0, false, false, 8, true, 0x20},
    {"standing, the draw fails", 1, 0, 0, true, 300, -18, 0, false, false, 8, false, 0},
    {"standing, out of the lane", 1, 0, 0, true, 300, 18, 0, false, false, 0, false, 0},
    {"standing, the target not open", 1, 0, 60, true, 300, 0, 2, false, false, 0, false, 0},
    // In the air.
    {"air, lane, open, 1 in 8", 2, 6, 0, true, -300, 0, 0, false, false, 8, true, 0x20},
    {"air, the draw fails", 2, 6, 0, true, 300, 0, 0, false, false, 8, false, 0},
    {"air, not open", 2, 6, 0, true, 300, 0, 3, false, false, 0, false, 0},
    {"air, carrying", 2, 6, 0, true, 300, 0, 0, true, false, 0, false, 0},
    {"air, paired", 2, 6, 0, true, 300, 0, 0, false, true, 0, false, 0},
    // Landing: A close ahead; the draw comes whatever the distance.
    {"landing, 79 ahead, 1 in 8", 3, 8, 0, true, 79, 0, 0, false, false, 8, true, 0x10},
    {"landing, 80 ahead: drawn, no A", 3, 8, 0, true, 80, 0, 0, false, false, 8, true, 0},
    {"landing, behind: drawn, no A", 3, 8, 0, false, 10, 0, 0, false, false, 8, true, 0},
    {"landing, the draw fails", 3, 8, 0, true, 0, 0, 0, false, false, 8, false, 0},
    {"landing, carrying does not matter", 3, 8, 0, true, 10, 0, 0, true, false, 8, true, 0x10},
    {"landing, out of the lane", 3, 8, 0, true, 10, 30, 0, false, false, 0, false, 0},
};

TEST(TolvenCPU, HoldsTheChargeAndAttacksInTheLane) {
    titletest::DataFolder();
    hmtest::RunInChild([] { CheckHooks<BattleCPUTolven>(kTolvenHooks); });
}

}  // namespace

// A computer player's B reaches the fight class: she presses it in the
// lane and keeps it held, so the charge lasts as a person's held B would.
struct ComputerCase {
    const char* name;
    int roster;
};

const ComputerCase kComputers[] = {{"tolven", kTolven}, {"gorbal", kGorbal}};

TEST(TolvenCPU, TheComputerPlayersHeldBCharges) {
    EachInChild(kComputers, [](const ComputerCase& c) {
        Arena arena(c.roster);
        if (c.roster == kTolven) Arena::Own()->cpu = std::make_unique<BattleCPUTolven>();
        if (c.roster == kGorbal) Arena::Own()->cpu = std::make_unique<BattleCPUGorbal>();
        Arena::State(1).z = 200;  // the only target, in her lane
        Arena::State(2).inPlay = Arena::State(3).inPlay = 0;
        hm::srand(99);
        int longest = 0;
        for (int f = 0; f < 900; ++f) {
            const FrameSeen seen = arena.Step(0);
            if (seen.action == 15 && seen.anim == 41) longest = std::max(longest, static_cast<int>(seen.frame));
        }
        EXPECT_GE(longest, 20);
    });
}

// ---- gorbal ---------------------------------------------------------------------

namespace {

// The charge marks stand behind her whichever way she faces: the release
// cases above face right, these face left.
struct MarkCase {
    const char* name;
    int roster;
    std::vector<int> frames;  // of the charge that show a mark
    int anim;
    float behind, up, nearer;
    std::vector<int> sounds;
};

const MarkCase kLeftFacingMarks[] = {
    {"tolven", kTolven, {40, 87, 134, 181}, 1, 21, 38, 3, {28}},
    {"gorbal", kGorbal, {40, 180}, 0, 1, 46, 10, {}},
};

TEST(ChargeMarks, FacingLeftTheyStandBehindHer) {
    EachInChild(kLeftFacingMarks, [](const MarkCase& c) {
        Arena arena(c.roster);
        arena.Place(0, 400, 200, false);
        const std::vector<FrameSeen> seen = arena.Hold(B, c.frames.back() + 1);
        for (int mark : c.frames) {
            SCOPED_TRACE(mark);
            ASSERT_EQ(seen[mark].action, 15);
            EXPECT_EQ(seen[mark].facing, 0);
            EXPECT_EQ(seen[mark].sounds, c.sounds);
            EXPECT_TRUE(hmtest::EffectsAre(seen[mark].pictures,
                                           {ChargeMark(seen[mark].own, c.anim, c.behind, c.up, c.nearer)}));
        }
    });
}

// Her kind-100 objects in the field, oldest first.
std::vector<GorbalMoveObject*> Projectiles() {
    std::vector<GorbalMoveObject*> found;
    for (FieldObject* o = GetFieldObjectList()->head.next; o; o = o->next)
        if (auto* g = dynamic_cast<GorbalMoveObject*>(o)) found.push_back(g);
    return found;
}

bool IsShock(const GorbalMoveObject* o) { return dynamic_cast<const GorbalShockObject*>(o) != nullptr; }

struct GorbalReleaseCase {
    const char* name;
    int held;
    int anim;         // from the release
    int thrown;       // 0 the plain swing, 1 the shot, 2 the shock
    int standsAfter;  // frames after the release
};

const GorbalReleaseCase kGorbalReleases[] = {
    {"a tap is the plain swing", 1, 6, 0, 14},
    {"let go on frame 39: the swing", 39, 6, 0, 14},
    {"frame 40: the shot", 40, 42, 1, 24},
    {"frame 179: still the shot", 179, 42, 1, 24},
    {"frame 180: the shock", 180, 43, 2, 40},
    {"held past frame 360 it throws there", 362, 43, 2, 40},
};

TEST(GorbalCharge, TheTimeHeldDecidesSwingShotOrShock) {
    EachInChild(kGorbalReleases, [](const GorbalReleaseCase& c) {
        Arena arena(kGorbal);
        const int release = std::min(c.held, 360);
        const std::vector<FrameSeen> seen = Charge(arena, c.held, c.standsAfter + 1);
        ASSERT_EQ(seen[0].action, 15);
        EXPECT_EQ(seen[release].frame, 0);
        EXPECT_EQ(seen[release].anim, c.anim);
        EXPECT_EQ(seen[release + c.standsAfter - 1].action, 15);
        EXPECT_EQ(seen[release + c.standsAfter].action, 0);
        for (int mark : {40, 180}) {
            if (mark >= release) continue;
            EXPECT_TRUE(hmtest::EffectsAre(seen[mark].pictures, {ChargeMark(seen[mark].own, 0, 1, 46, 10)})) << mark;
            EXPECT_TRUE(seen[mark].sounds.empty());
        }
        if (c.thrown != 0) {
            // The throw's puff: the shot's drifting forward and spreading
            // up, the shock's rising and spreading across.
            const FrameSeen& at = seen[release + 2];
            hmtest::EffectRow puff = ChargeMark(at.own, 0, c.thrown == 1 ? -15.0f : 4.0f, c.thrown == 1 ? 46 : 51, 3);
            puff.look->life = 35;
            puff.look->fadeStart = 15;
            puff.look->growX = c.thrown == 1 ? 0.006f : 0.02f;
            puff.look->growY = c.thrown == 1 ? 0.02f : 0.008f;
            if (c.thrown == 1) puff.look->vx = 0.5f;
            if (c.thrown == 2) puff.look->vy = -1.0f;
            EXPECT_TRUE(hmtest::EffectsAre(at.pictures, {puff}));
        }
        const std::vector<GorbalMoveObject*> out = Projectiles();
        if (c.thrown == 0) {
            EXPECT_EQ(BoxFrames(seen), std::vector<int>{release + 5});
            EXPECT_TRUE(out.empty());
            return;
        }
        for (int f = 0; f < static_cast<int>(seen.size()); ++f)
            EXPECT_EQ(seen[f].objectsAdded, f == release + 2 ? 1 : 0) << f;
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(IsShock(out[0]), c.thrown == 2);
        EXPECT_EQ(out[0]->kind, 100);
        EXPECT_EQ(out[0]->owner, 0);
        EXPECT_EQ(out[0]->guardClass, 2);
    });
}

TEST(GorbalCharge, WhileAProjectileOfHersIsOutHerBIsThePlainSwing) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Arena arena(kGorbal);
        moveobj::ShootGorbal(0, false);
        const std::vector<FrameSeen> seen = Charge(arena, 30, 20);  // the shot still flies
        EXPECT_EQ(seen[0].anim, 6);
        EXPECT_EQ(BoxFrames(seen), std::vector<int>{5});
        EXPECT_EQ(seen[14].action, 0);
        EXPECT_EQ(Projectiles().size(), 1u);
    });
}

struct WalkCase {
    const char* name;
    std::int16_t keys;
    float dx, dz;  // a frame, from frame 8 of the charge
    int facing;
    bool stillTick;  // the animation tick held at 7
    bool air = false;  // charging as she falls from high up
};

const WalkCase kWalks[] = {
    {"right", R, 1.5f, 0, 1, false},
    {"left turns her", L, -1.5f, 0, 0, false},
    {"up", U, 0, -1.5f, 1, false},
    {"down and right: three quarters of both", static_cast<std::int16_t>(D | R), 1.125f, 1.125f, 1, false},
    {"standing still", 0, 0, 0, 1, true},
    {"in the air: no walk, no turn, the tick held", L, 0, 0, 1, true, true},
};

TEST(GorbalCharge, SheWalksWhileCharging) {
    EachInChild(kWalks, [](const WalkCase& c) {
        Arena arena(kGorbal);
        if (c.air) {
            MotionState& s = Arena::State(0);
            s.y = -1500;
            s.airborne = 1;
            s.action = 9;
        }
        const std::vector<FrameSeen> seen = arena.Hold(static_cast<std::int16_t>(B | c.keys), 20);
        EXPECT_FLOAT_EQ(seen[7].x, seen[0].x);  // not before frame 8
        EXPECT_FLOAT_EQ(seen[7].z, seen[0].z);
        EXPECT_FLOAT_EQ(seen[19].x - seen[18].x, c.dx);
        EXPECT_FLOAT_EQ(seen[19].z - seen[18].z, c.dz);
        EXPECT_EQ(seen[19].facing, c.facing);
        EXPECT_EQ(seen[19].action, 15);
        EXPECT_EQ(seen[19].tick, c.stillTick ? 7 : 19);
    });
    // Walking into a wall while charging is no crash.
    hmtest::RunInChild([] {
        Arena arena(kGorbal);
        fighttest::AddWall(320);
        const float hp = Arena::State(0).hitPoints;
        const std::vector<FrameSeen> seen = arena.Hold(static_cast<std::int16_t>(B | R), 60);
        EXPECT_EQ(seen.back().action, 15);
        EXPECT_LT(seen.back().x, 320.0f);
        EXPECT_FLOAT_EQ(Arena::State(0).hitPoints, hp);
    });
}

// In the air when a released shot's move would stand, she waits for the
// floor instead of standing in mid-air.
TEST(GorbalCharge, AShotFiredHighUpEndsInALanding) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Arena arena(kGorbal);
        MotionState& s = Arena::State(0);
        s.y = -1500;
        s.airborne = 1;
        s.action = 9;
        std::vector<FrameSeen> seen = Charge(arena, 40, 0);
        ASSERT_EQ(seen[0].action, 15);
        ASSERT_EQ(seen[0].airborne, 1);
        ASSERT_EQ(seen.back().airborne, 1);
        seen = arena.Hold(0, 30);
        EXPECT_EQ(seen[24].action, 15);
        EXPECT_EQ(seen[24].airborne, 1);
        while (seen.back().action == 15 && seen.size() < 600) seen.push_back(arena.Step(0));
        EXPECT_EQ(seen.back().action, 8);
        EXPECT_EQ(Projectiles().size(), 1u);
    });
}

// A trap of hers settled on the floor at (x, 200).
GorbalMoveObject* SettledTrap(Arena& arena, float x) {
    GorbalMoveObject* o = moveobj::ShootGorbal(0, false);
    EXPECT_NE(o, nullptr);
    Arena::State(0).x = 100;  // out of reach while it falls
    for (int f = 0; f < 200 && o->inFlight; ++f) arena.Step(0);
    EXPECT_FALSE(o->inFlight);
    o->x = x;
    o->z = 200;
    return o;
}

// The kick's puff for her at p moving `slide` across: 15 ahead, 46 above
// her feet, drifting forward with 0.3 of her slide, spreading up.
hmtest::EffectRow KickPuff(const hmtest::TimelinePlayer& p, float slide) {
    hmtest::EffectRow puff = ChargeMark(p, 0, -15, 46, 3);
    puff.look->life = 35;
    puff.look->fadeStart = 15;
    puff.look->growX = 0.006f;
    puff.look->vx = (p.facingRight ? 0.5f : -0.5f) + 0.3f * slide;
    return puff;
}

struct KickCase {
    const char* name;
    float dx, dz;      // the trap from her
    std::int16_t keys;  // held from the first frame
    int action;        // on the first frame
    bool right = true;  // her facing
};

const KickCase kKicks[] = {
    {"standing 56 ahead", 56, 0, 0, 56},
    {"standing 56 behind, 20 deeper", -56, 20, 0, 56},
    {"57 across is out of reach", 57, 0, 0, 0},
    {"21 in depth is out of reach", 0, 21, 0, 0},
    {"walking into it", 40, -20, R, 56},
    {"facing left, 56 ahead", -56, 0, 0, 56, false},
};

TEST(GorbalKick, HerSettledTrapAtHerFeetIsKickedAtOnce) {
    EachInChild(kKicks, [](const KickCase& c) {
        Arena arena(kGorbal);
        GorbalMoveObject* trap = SettledTrap(arena, 300 + c.dx);
        trap->z = 200 + c.dz;
        Arena::State(0).x = 300;
        Arena::State(0).facingRight = c.right ? 1 : 0;
        std::vector<FrameSeen> seen = {arena.Step(c.keys)};
        EXPECT_EQ(seen[0].action, c.action);
        if (c.action != 56) return;
        EXPECT_EQ(seen[0].anim, 44);
        const float y = trap->y;
        seen.push_back(arena.Step(0));
        seen.push_back(arena.Step(0));
        // Frame 2: kicked up at 3.4 and 1.2 her way, its own first step of gravity taken.
        EXPECT_FLOAT_EQ(trap->vy, -3.4f + 0.05f);
        EXPECT_FLOAT_EQ(trap->vx, c.right ? 1.2f : -1.2f);
        EXPECT_FLOAT_EQ(trap->y, y - 3.4f);
        for (const FrameSeen& f : arena.Hold(0, 55)) seen.push_back(f);
        EXPECT_TRUE(hmtest::EffectsAre(seen[2].pictures, {KickPuff(seen[2].own, 0)}));
        EXPECT_EQ(trap->inFlight, 1);
        EXPECT_EQ(seen[55].action, 56);
        EXPECT_EQ(seen[56].action, 0);
    });
}

TEST(GorbalKick, TheKickSendsTheTrapUpAndForwardOutOfADash) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Arena arena(kGorbal);
        GorbalMoveObject* trap = SettledTrap(arena, 420);
        Arena::State(0).x = 300;
        std::vector<FrameSeen> seen = arena.Hold(static_cast<std::int16_t>(R | INPUT_D), 80);
        auto kick = std::find_if(seen.begin(), seen.end(), [](const FrameSeen& f) { return f.action == 56; });
        ASSERT_NE(kick, seen.end());
        const std::size_t k = static_cast<std::size_t>(kick - seen.begin());
        ASSERT_GT(k, 0u);
        EXPECT_EQ(seen[k - 1].action, 3);
        // The slide out of the dash: 2 a frame for its first 10 frames, and
        // the puff of frame 2 drifts on with 0.3 of it.
        EXPECT_FLOAT_EQ(seen[k + 5].x - seen[k + 4].x, 2.0f);
        EXPECT_TRUE(hmtest::EffectsAre(seen[k + 2].pictures, {KickPuff(seen[k + 2].own, 2.0f)}));
        EXPECT_FLOAT_EQ(seen[k + 11].x - seen[k + 10].x, 0.0f);
        // On frame 2 the trap leaps: up 3.4 and forward 1.2, the trap still pulsing.
        EXPECT_FLOAT_EQ(trap->vx, 1.2f);
        EXPECT_EQ(trap->inFlight, 1);
        EXPECT_LT(trap->y, -10.0f);
        EXPECT_EQ(trap->landed, 1);
    });
}

TEST(GorbalKick, TheShockIsNeverKickedAndAVanishedTrapLeavesOnlyThePuff) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Arena arena(kGorbal);
        GorbalMoveObject* shock = moveobj::ShootGorbal(0, true);
        ASSERT_NE(shock, nullptr);
        for (const FrameSeen& f : arena.Hold(0, 30)) EXPECT_NE(f.action, 56);
        shock->x = Arena::State(0).x;
        shock->y = 0;
        shock->z = Arena::State(0).z;
        EXPECT_NE(arena.Step(0).action, 56);
    });
    hmtest::RunInChild([] {
        Arena arena(kGorbal);
        SettledTrap(arena, 320);
        Arena::State(0).x = 300;
        ASSERT_EQ(arena.Step(0).action, 56);
        arena.Step(0);
        GetFieldObjectList()->Clear();
        const FrameSeen f = arena.Step(0);
        EXPECT_EQ(f.action, 56);
        EXPECT_EQ(f.effects.size(), 1u);
    });
}

TEST(GorbalKick, TheRosterMakesGorbalAndHerComputerPlayer) {
    CharaOpen open;
    std::unique_ptr<CharaBehaviour> slot;
    open.CreateBehaviour(slot, kGorbal, true);
    EXPECT_NE(dynamic_cast<KakutouCharaGorbal*>(slot.get()), nullptr);
    EXPECT_NE(dynamic_cast<BattleCPUGorbal*>(open.CreateCPU(kGorbal, true).get()), nullptr);
}

const std::vector<HookCase> kGorbalHooks = {
    {"charging, target far ahead", 1, 15, 30, true, 200, 0, 0, false, false, 240, false, 0x20},
    {"charging, target close ahead", 1, 15, 30, true, 94, 0, 0, false, false, 0, false, 0},
    {"charging facing left, target behind", 1, 15, 30, false, 40, 0, 0, false, false, 240, false, 0x28},
    {"charging, 1 in 240 lets go", 1, 15, 30, true, -200, 0, 0, false, false, 240, true, 0},
    {"standing, open target", 1, 0, 0, true, 300, 0, 0, false, false, 8, true, 0x20},
    {"standing 39 frames, target down", 1, 0, 39, true, 300, 0, 2, false, false, 0, false, 0},
    {"standing 40 frames, target down", 1, 0, 40, true, 300, 0, 2, false, false, 8, true, 0x20},
    {"standing 40 frames, the draw fails", 1, 0, 40, true, 300, 0, 2, false, false, 8, false, 0},
    {"out of the lane", 1, 0, 40, true, 300, -19, 0, false, false, 0, false, 0},
    {"carrying", 1, 0, 40, true, 300, 0, 0, true, false, 0, false, 0},
    {"air, open target", 2, 7, 0, false, 300, 0, 0, false, false, 8, true, 0x20},
    {"air, 40 frames on, target down", 2, 9, 40, true, 300, 0, 2, false, false, 0, false, 0},
};

TEST(GorbalCPU, HoldsTheChargeAndAttacksLateTargetsInTheLane) {
    titletest::DataFolder();
    hmtest::RunInChild([] { CheckHooks<BattleCPUGorbal>(kGorbalHooks); });
}

}  // namespace

// ---- a scripted fight ----------------------------------------------------------------

namespace {

// Tolven (player 0) and gorbal (player 1) at the keys, a computer tolven and
// gorbal in seats 2 and 3: tolven fires the beam, then takes a kind-1 object
// into a jump and leaves its landing with the volley; gorbal throws her shot
// and walks into the settled trap.  Every frame's draws, the players'
// states and the next draw, as lines; whether each special happened.
struct FightDigest {
    std::string lines;
    bool beam = false, volley = false, kick = false;
};

FightDigest ScriptedFight() {
    hmtest::MoveTimeline fight({.roster = kTolven,
                                .others = {kGorbal, kTolven, kGorbal},
                                .seats = {hmtest::Seat::Scripted, hmtest::Seat::Computer, hmtest::Seat::Computer},
                                .draw = true});
    hm::srand(2024);
    fight.Place(0, 200, 200, true);
    fight.Place(1, 420, 160, true);
    fight.Place(2, 560, 230, false);
    fight.Place(3, 600, 180, false);
    platform::headless::KeepDrawnFrames(true);
    platform::headless::ClearDrawnFrames();
    FightDigest digest;
    std::ostringstream out;
    for (int f = 0; f < 700; ++f) {
        const MotionState& tolven = fight.State(0);
        const MotionState& gorbal = fight.State(1);
        std::uint16_t w0 = 0, w1 = 0;
        if (f < 200) w0 = B;
        if (f == 320) fight.Record(0).SetCarried(GetFieldObjectList()->CreateItem(1));
        if (f == 322) w0 = INPUT_C;
        if (f > 330 && tolven.action == 8 && f % 2 == 0) w0 = B;
        if (f < 50) w1 = B;
        if (f >= 160 && f < 400 && gorbal.action != 56) w1 = R;
        const hmtest::TimelineInput inputs[4] = {{w0, -1}, {w1, -1}, {}, {}};
        const hmtest::TimelineFrame& t = fight.Step(inputs);
        digest.beam = digest.beam || std::count(t.sounds.begin(), t.sounds.end(), 27) > 0;
        digest.volley = digest.volley || t.player[0].action == 58;
        digest.kick = digest.kick || t.player[1].action == 56;
        for (const hmtest::TimelinePlayer& p : t.player)
            out << p.action << ' ' << p.actionFrames << ' ' << p.x << ' ' << p.y << ' ' << p.z << ' ' << p.hitPoints
                << ';';
        out << t.boxes.size() << '\n';
    }
    for (const platform::headless::DrawnFrame& d : platform::headless::DrawnFrames()) {
        for (const platform::headless::Draw& draw : d.draws) out << draw.textureName << draw.Left() << ',' << draw.Top();
        out << '\n';
    }
    out << GetFieldObjectList()->Count() << ' ' << hm::rand() << '\n';
    platform::headless::KeepDrawnFrames(false);
    digest.lines = out.str();
    return digest;
}

// The fight in a child of its own, its digest handed back through a file.
FightDigest FightInChild() {
    char path[] = "/tmp/hm-tolven-gorbal-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    hmtest::RunInChild([&] {
        const FightDigest d = ScriptedFight();
        std::ofstream(path) << d.beam << d.volley << d.kick << '\n' << d.lines;
    });
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    FightDigest d;
    const std::string all = text.str();
    if (all.size() < 4) return d;
    d.beam = all[0] == '1';
    d.volley = all[1] == '1';
    d.kick = all[2] == '1';
    d.lines = all.substr(4);
    return d;
}

TEST(TolvenGorbalFight, AScriptedFightWithComputerSeatsReplaysTheSame) {
    titletest::DataFolder();
    const FightDigest first = FightInChild();
    const FightDigest second = FightInChild();
    ASSERT_FALSE(first.lines.empty());
    // The first line that parts, not the whole record.
    std::istringstream a(first.lines), b(second.lines);
    std::string lineA, lineB;
    for (int n = 0; std::getline(a, lineA);) {
        ++n;
        const bool more = static_cast<bool>(std::getline(b, lineB));
        ASSERT_TRUE(more) << "the second run ends at line " << n;
        ASSERT_EQ(lineA, lineB) << "line " << n;
    }
    EXPECT_FALSE(std::getline(b, lineB)) << "the second run goes on";
    EXPECT_TRUE(first.beam);
    EXPECT_TRUE(first.volley);
    EXPECT_TRUE(first.kick);
}

}  // namespace
