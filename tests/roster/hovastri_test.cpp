// hovastri: her companion (its easing, turn and poses, its picture and
// shadow), the poison she spreads (the held object kept smoking, the
// lifted player, the attacker her reactions touch) and the smoke of a held
// object poisoning anyone else, the hop and the ground burst with their
// boxes and cloud, and her computer player's requests with their draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/core/headless.h"
#include "platform/core/message_box.h"
#include "platform/d3d/draw_record.h"
#include "roster/hovastri.h"
#include "tests/frontend/title_fixture.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"
#include "tools/lib/assets.h"

namespace {

using hmtest::MoveTimeline;
using hmtest::TimelineBox;
using hmtest::TimelineFrame;
using hmtest::TimelinePlayer;

constexpr int kHovastri = 19;
constexpr std::uint16_t kDown = INPUT_DOWN, kLeft = INPUT_LEFT, kRight = INPUT_RIGHT, kB = INPUT_B;

KakutouCharaHovastri& Hovastri(MoveTimeline& fight) {
    return *dynamic_cast<KakutouCharaHovastri*>(fight.Behaviour(0));
}

// hovastri at (300, 200) facing right; the others far off, out of her lane.
void Arena(MoveTimeline& fight, bool facingRight = true) {
    fight.Place(0, 300, 200, facingRight);
    for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 560.0f + 40.0f * static_cast<float>(i), 150, false);
}

// Inside a child, after the timeline's arena: a floor 0..`right` across
// and 0..500 deep at height 0, instead of the open arena.
void FloorTo(float right) {
    StageSet* stage = GetStageSet();
    stage->Destroy();
    ASSERT_TRUE(stage->Create(1));
    const hm::tools::Bytes file = hm::tools::MakeRecordFile({hm::tools::StageBox(2, {0, 0, 0}, right, 500)});
    ASSERT_TRUE(StageOpen().ParseStage(&stage->stages[0], file.data(), file.size()));
}

// --- The computer player's requests ------------------------------------------------------

struct RequestCase {
    const char* name;
    float dx, dz;            // the target from the player
    int held;                // smoke timer of a held object, -1 empty-handed
    int oneIn;               // the chance the seed is chosen for
    bool drawWins;
    std::int32_t request;
    int draws;
};

// Empty-handed she asks with the target within 180 along the bearing, one
// time in 70; holding an object whose smoke is running out (40 or less),
// with it 200 or more away, one time in 24.  A failed test draws nothing.
const RequestCase kRequestCases[] = {
    {"empty-handed, 180 away", 180, 0, -1, 70, true, 60, 1},
    {"empty-handed, 180 behind", -180, 0, -1, 70, true, 60, 1},
    {"empty-handed, the draw fails", 100, 0, -1, 70, false, -1, 1},
    {"empty-handed, 181 away: no draw", 181, 0, -1, 70, true, -1, 0},
    {"empty-handed, dx 0: the depth difference counts", 0, 180, -1, 70, true, 60, 1},
    {"the bearing narrows the range: 179.5 along dz/dx 0.1 is too far", 179.5f * std::cos(std::atan(0.1f)),
     179.5f * std::sin(std::atan(0.1f)), -1, 70, true, -1, 0},
    {"holding, smoke at 40, 200 away", 200, 0, 40, 24, true, 60, 1},
    {"holding, smoke run out, 300 away", -300, 0, 0, 24, true, 60, 1},
    {"holding, the draw fails", 300, 0, 40, 24, false, -1, 1},
    {"holding, smoke at 41: no draw", 300, 0, 41, 24, true, -1, 0},
    {"holding, 199 away: no draw", 199, 0, 0, 24, true, -1, 0},
    {"holding, close by: not the empty-handed rule", 100, 0, 0, 70, true, -1, 0},
};

TEST(BattleCPUHovastri, AsksForTheHopByRangeAndTheHeldObjectsSmoke) {
    for (const RequestCase& c : kRequestCases) {
        SCOPED_TRACE(c.name);
        rostertest::Duel duel;
        if (c.held >= 0) {
            duel.players[0].SetCarried(new FieldObject());
            duel.players[0].carried->smokeTimer = static_cast<std::int16_t>(c.held);
        }
        duel.aim().x = duel.own().x + c.dx;
        duel.aim().z = duel.own().z + c.dz;
        BattleCPUHovastri cpu;
        cpu.target = 1;
        const unsigned seed = rostertest::SeedWithFirstChance(c.oneIn, c.drawWins);
        hm::srand(seed);
        std::int32_t request = -1;
        EXPECT_EQ(cpu.DownDownSpecialHook(&request, &duel.players[0], duel.players.get()), 0);
        EXPECT_EQ(request, c.request);
        EXPECT_EQ(rostertest::DrawsSince(seed), c.draws);
    }
}

// --- The commands -------------------------------------------------------------------------

using rostertest::Holding;
using rostertest::InCooldown;
using rostertest::Jumped;
using rostertest::Nothing;
using rostertest::Paired;

// Player 1 staggering just ahead of her, in her lane.
void StaggerAhead(MoveTimeline& fight) {
    MotionState& o = fight.State(1);
    o.x = fight.State(0).x + (fight.State(0).facingRight ? 30.0f : -30.0f);
    o.z = fight.State(0).z;
    o.action = 29;
    o.actionFrames = 0;
}

// Dashing to the right for four frames.
void Dash(MoveTimeline& fight) {
    for (int k = 0; k < 4; ++k) fight.Step(kRight | INPUT_D);
    ASSERT_EQ(fight.Last().player[0].action, 3);
}

struct CommandCase {
    const char* name;
    void (*prepare)(MoveTimeline&);
    bool facingRight;
    std::uint16_t keys;       // the last frame's word, after the taps with `taps`
    bool taps;
    std::int32_t request;
    int action;               // the frame's action (-1: anything but 60 and 57)
};

const CommandCase kCommandCases[] = {
    {"down, down and B: the hop", Nothing, true, kDown | kB, true, -1, 60},
    {"a computer player's request: the hop", Nothing, true, 0, false, 60, 60},
    {"holding an object: no hop", Holding, true, kDown | kB, true, -1, -1},
    {"a request holding an object: no hop", Holding, true, 0, false, 60, -1},
    {"in cooldown: no hop", InCooldown, true, 0, false, 60, -1},
    {"paired: no hop", Paired, true, kDown | kB, true, -1, -1},
    {"in the air the check is not asked", Jumped, true, kDown | kB, true, -1, -1},
    {"B by a staggering player, forward held: the burst", StaggerAhead, true, kRight | kB, false, -1, 57},
    {"facing left, forward is left: the burst", StaggerAhead, false, kLeft | kB, false, -1, 57},
    {"back held: the base's follow-up", StaggerAhead, true, kLeft | kB, false, -1, 14},
    {"no direction: the base's follow-up", StaggerAhead, true, kB, false, -1, 14},
    {"nobody staggering: the plain B", Nothing, true, kRight | kB, false, -1, 12},
};

TEST(KakutouCharaHovastri, TheHopStartsFromTheTapsOrARequestTheBurstFromTheFollowUpWithForward) {
    titletest::DataFolder();
    for (const CommandCase& c : kCommandCases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = kHovastri});
        Arena(fight, c.facingRight);
        c.prepare(fight);
        if (c.taps) rostertest::TapDownDown(fight);
        const TimelinePlayer& p = fight.Step(c.keys, c.request).player[0];
        if (c.action == -1) {
            EXPECT_NE(p.action, 60);
            EXPECT_NE(p.action, 57);
        } else {
            EXPECT_EQ(p.action, c.action);
            EXPECT_EQ(p.actionFrames, 0);
        }
        if (c.action == 60) {
            EXPECT_EQ(p.animId, 41);
        }
        if (c.action == 57) {
            EXPECT_EQ(p.animId, 43);
            // Begun by the follow-up's handler in the same frame.
            EXPECT_EQ(fight.Actions(), (std::vector<int>{57}));
        }
    });
}

// --- The hop and the burst ---------------------------------------------------------------

// The three poison boxes as the tables give them, centred 7 behind her.
const hmtest::BoxGeometry kPoisonBoxes[] = {
    {-75, 61, -70, 0, -18, 18},
    {-62, 48, -70, 0, -21, 21},
    {-47, 33, -70, 0, -28, 28},
};

// hovastri's first rating is 4: B points 8, and a counter bonus of 3.
constexpr float kPoisonDamage = 8 * 1.8f, kPoisonBonus = 3;

// The boxes of the frame: the three poison boxes with the move's one id,
// or none.
void ExpectPoisonBoxes(const TimelineFrame& at, bool standing, std::int16_t& id) {
    const std::vector<TimelineBox> own = rostertest::OwnBoxes(at);
    ASSERT_EQ(own.size(), standing ? 3u : 0u);
    for (std::size_t k = 0; k < own.size(); ++k) {
        const TimelineBox& b = own[k];
        rostertest::ExpectBox(b, {kPoisonBoxes[k], kPoisonDamage, kPoisonBonus, 0, 0, true, 1.0f, -3.0f, 0});
        EXPECT_EQ(b.poison, 720);
        EXPECT_EQ(b.wrapper, 1) << "knocked away from the box's centre";
        EXPECT_EQ(b.noBonus, 1);
        if (id == 0) id = b.attackId;
        EXPECT_NE(b.attackId, 0);
        EXPECT_EQ(b.attackId, id) << "one id for the whole move";
    }
}

// The cloud spawned in the frame: the ring on the floor 7 behind her,
// growing to its flat limit, and twenty grey particles, each one the rule
// can make: within 55 of the ring across and 16 in depth, rising 1.3 to
// 4.9 a frame, drifting away from her middle up to 3.9 a frame and
// slowing, lasting 16 to 31 frames, growing to a size 0.70 to 1.29.  Each
// particle's draws are read back from where it stands and how it moves,
// and its whole look must be the one those draws give.
void ExpectCloud(const TimelineFrame& at) {
    const std::vector<hmtest::TimelineEffect> own = hmtest::OwnSheetEffects(at);
    ASSERT_EQ(own.size(), 21u);
    const TimelinePlayer& p = at.player[0];
    const bool right = p.facingRight != 0;
    const float cx = p.x + (right ? -7.0f : 7.0f);
    EXPECT_TRUE(hmtest::EffectIs(
        own[0], {.anim = 0, .x = cx, .y = p.y, .z = p.z - 4.0f,
                 .look = hmtest::EffectLook{.life = 18, .fadeStart = 9, .flip = right, .lowerLayer = 1, .scaleX = 0,
                                            .scaleY = 0, .growX = 0.36f, .growY = 0.1152f, .capX = 1.7f,
                                            .capY = 0.544f}}));
    for (int k = 1; k <= 20; ++k) {
        SCOPED_TRACE(k);
        const hmtest::TimelineEffect& e = own[k];
        const int across = rostertest::DrawShown(e.x, cx + 55.0f, -1.0f, 110);
        const int deep = rostertest::DrawShown(e.z, p.z + 4.0f + 50.0f * 0.32f, -0.32f, 100);
        const int speed = rostertest::DrawShown(std::fabs(e.look.vx), 0.0f, 0.1f, 40);
        const int rise = rostertest::DrawShown(e.look.vy, 3.7f - 5.0f, -0.1f, 37);
        const int lasts = rostertest::DrawShown(static_cast<float>(e.look.life), 16.0f, 1.0f, 16);
        const int size = rostertest::DrawShown(e.look.capX, 0.7f, 0.01f, 60);
        // Slowing by 0.041 to 0.05 of its speed a frame (nothing to read without a speed).
        const int brake = speed == 0 ? 0 : rostertest::DrawShown(-e.look.ax / e.look.vx, 0.04f, 0.001f, 10);
        for (const int draw : {across, deep, speed, rise, lasts, size, brake}) EXPECT_GE(draw, 0);
        const float vx = (e.x > p.x - 7.0f ? 1.0f : -1.0f) * static_cast<float>(speed) * 0.1f;
        const int life = 16 + lasts;
        const float s = 1.0f - static_cast<float>(30 - size) * 0.01f;
        EXPECT_TRUE(hmtest::EffectIs(
            e, {.anim = 1, .x = cx + 55.0f - static_cast<float>(across), .y = p.y - 14.0f,
                .z = p.z + 4.0f + static_cast<float>(50 - deep) * 0.32f,
                .look = hmtest::EffectLook{.life = life, .fadeStart = static_cast<int>(0.35f * static_cast<float>(life)),
                                           .colour = 0xFF808080, .fadeOutGrey = 128, .flip = right,
                                           .scaleX = 0.45f * s, .scaleY = 0.45f * s, .growX = 0.15f * s,
                                           .growY = 0.15f * s, .capX = s, .capY = s, .vx = vx,
                                           .vy = static_cast<float>(37 - rise) * 0.1f - 5.0f,
                                           .ax = -(0.05f - static_cast<float>(10 - brake) * 0.001f) * vx}}));
    }
}

TEST(KakutouCharaHovastri, TheHopRisesFallsAndReleasesTheCloudFromFrame29To39) {
    titletest::DataFolder();
    for (bool right : {true, false}) hmtest::RunInChild([&] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        MoveTimeline fight({.roster = kHovastri});
        Arena(fight, right);
        fight.Step(0, 60);
        for (int f = 1; f < 29; ++f) fight.Step(0);
        const unsigned seed = 4321;
        hm::srand(seed);
        for (int f = 29; f <= 57; ++f) fight.Step(0);
        const std::vector<TimelineFrame>& frames = fight.Frames();
        std::int16_t id = 0;
        float vy = -1.7f;
        bool landed = false;
        for (int f = 0; f <= 55; ++f) {
            SCOPED_TRACE(f);
            const TimelinePlayer& p = frames[f].player[0];
            ASSERT_EQ(p.action, 60);
            ASSERT_EQ(p.actionFrames, f);
            EXPECT_FLOAT_EQ(p.x, 300.0f) << "no slide from a stand";
            // The rise: -1.7 to frame 4, times 0.9 on frame 5, then 0.22 a frame down.
            if (!landed) {
                if (f == 5) vy *= 0.9f;
                if (f > 5) vy += 0.22f;
                if (p.airborne) {
                    EXPECT_NEAR(p.Speed(1), vy, 1e-4);
                    EXPECT_NEAR(p.y - (f == 0 ? 0.0f : frames[f - 1].player[0].y), vy, 1e-3);
                } else {
                    landed = true;
                    EXPECT_FLOAT_EQ(p.y, 0.0f);
                    EXPECT_EQ(p.Speed(1), 0.0f);
                    EXPECT_LT(f, 29) << "down before the cloud";
                }
            }
            ExpectPoisonBoxes(frames[f], f >= 29 && f <= 39, id);
        }
        EXPECT_TRUE(landed);
        EXPECT_EQ(frames[56].player[0].action, 0);
        ExpectCloud(frames[29]);
        for (int f : {28, 30, 39}) {
            int own = 0;
            for (const hmtest::TimelineEffect& e : frames[f].effects) own += e.ownSheet;
            EXPECT_EQ(own, 0) << f;
        }
        for (const TimelineFrame& at : frames) EXPECT_TRUE(at.sounds.empty()) << "the move plays no sound";
    });
}

TEST(KakutouCharaHovastri, TheBurstStepsForwardThenReleasesTheCloudFromFrame14To32) {
    titletest::DataFolder();
    for (bool right : {true, false}) hmtest::RunInChild([&] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        MoveTimeline fight({.roster = kHovastri});
        Arena(fight, right);
        StaggerAhead(fight);
        fight.Step((right ? kRight : kLeft) | kB);
        ASSERT_EQ(fight.Last().player[0].action, 57);
        fight.State(1).x = 700;  // out of the way
        fight.State(1).action = 0;
        for (int f = 1; f < 14; ++f) fight.Step(0);
        const unsigned seed = 99;
        hm::srand(seed);
        for (int f = 14; f <= 34; ++f) fight.Step(0);
        const std::vector<TimelineFrame>& frames = fight.Frames();
        std::int16_t id = 0;
        const float sign = right ? 1.0f : -1.0f;
        for (int f = 0; f <= 32; ++f) {
            SCOPED_TRACE(f);
            const TimelinePlayer& p = frames[f].player[0];
            ASSERT_EQ(p.action, 57);
            ASSERT_EQ(p.actionFrames, f);
            const float before = f == 0 ? 300.0f : frames[f - 1].player[0].x;
            EXPECT_NEAR(p.x - before, f <= 12 ? 1.5f * sign : 0.0f, 1e-4);
            ExpectPoisonBoxes(frames[f], f >= 14, id);
        }
        EXPECT_EQ(frames[33].player[0].action, 0);
        ExpectCloud(frames[14]);
    });
}

TEST(KakutouCharaHovastri, OutOfADashTheBurstSlidesForTenFramesOnTopOfItsStep) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHovastri});
        Arena(fight);
        Dash(fight);
        StaggerAhead(fight);
        fight.Step(kRight | INPUT_D | kB);
        ASSERT_EQ(fight.Last().player[0].action, 57);
        fight.State(1).x = 700;
        fight.State(1).action = 0;
        float x = fight.Last().player[0].x;
        for (int f = 1; f <= 14; ++f) {
            const float now = fight.Step(0).player[0].x;
            const float step = (f < 10 ? 2.0f : 0.0f) + (f <= 12 ? 1.5f : 0.0f);
            EXPECT_NEAR(now - x, step, 1e-4) << f;
            x = now;
        }
    });
}

TEST(KakutouCharaHovastri, TheCloudHitsEachVictimOnceAndPoisonsIt) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHovastri});
        Arena(fight);
        fight.Place(1, 330, 200, false);
        fight.Step(0, 60);
        fight.Run(0, 45);
        const KakutouChara* victim = fight.Behaviour(1);
        int hits = 0;
        for (std::size_t f = 1; f < fight.Frames().size(); ++f)
            hits += fight.Frames()[f].player[1].hitPoints < fight.Frames()[f - 1].player[1].hitPoints;
        EXPECT_EQ(hits, 1);
        EXPECT_GT(victim->poisonFrames, 700);
        EXPECT_NE(fight.Last().player[1].action, 0) << "the hit threw it";
    });
}

// Begun out of a dash, the hop keeps the dash's x speed in the air: a wall
// turns it back at three quarters with a light crash and the hop goes on.
// It meets walls with her feet alone, so a wall hanging above them is none.
struct HopWallCase {
    const char* name;
    float foot;  // 0: a wall from the floor up; else it hangs from this height
    bool turned;
};

const HopWallCase kHopWallCases[] = {
    {"a wall from the floor up turns her back", 0, true},
    {"she passes under a wall hanging 40 above the floor", -40, false},
};

TEST(KakutouCharaHovastri, AWallMetAfterTheHopsDashTurnsHerBackWithALightCrashUnlessItHangsAboveHerFeet) {
    titletest::DataFolder();
    for (const HopWallCase& c : kHopWallCases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = kHovastri});
        Arena(fight);
        Dash(fight);
        const float hitPoints = fight.State(0).hitPoints;
        const float wallX = fight.State(0).x + 30;
        if (c.foot == 0)
            rostertest::WalledArena(wallX);
        else
            rostertest::HangingWallArena(wallX, c.foot);
        fight.Step(0, 60);
        ASSERT_EQ(fight.Last().player[0].action, 60);
        EXPECT_FLOAT_EQ(fight.Last().player[0].Speed(0), 2.0f);
        int turned = -1;
        for (int f = 1; f < 30 && turned < 0; ++f)
            if (fight.Step(0).player[0].Speed(0) < 0) turned = f;
        ASSERT_EQ(turned > 0, c.turned);
        if (!c.turned) {
            EXPECT_GT(fight.State(0).x, wallX);
            EXPECT_FLOAT_EQ(fight.State(0).hitPoints, hitPoints);
            return;
        }
        EXPECT_FLOAT_EQ(fight.Last().player[0].Speed(0), -1.5f);
        EXPECT_EQ(fight.Last().player[0].action, 60);
        EXPECT_EQ(fight.Last().sounds, std::vector<int>{16});
        fight.Run(0, 10);
        EXPECT_FLOAT_EQ(fight.Last().player[0].hitPoints, hitPoints - 2.0f) << "once, light";
    });
}

// --- Her poison ---------------------------------------------------------------------------

enum class Reaction { Flinch, Stagger, Launched };

struct TouchCase {
    const char* name;
    Reaction reaction;
    std::int16_t owner;
    bool fromObject, noBonus, withPlayers;
    bool costs;
};

const TouchCase kTouchCases[] = {
    {"a flinch", Reaction::Flinch, 1, false, false, true, true},
    {"a stagger", Reaction::Stagger, 2, false, false, true, true},
    {"a launch", Reaction::Launched, 3, false, false, true, true},
    {"her own side", Reaction::Flinch, 0, false, false, true, false},
    {"no side", Reaction::Launched, -1, false, false, true, false},
    {"a thrown object's box", Reaction::Stagger, 1, true, false, true, false},
    {"a box without counter bonus", Reaction::Launched, 1, false, true, true, false},
    {"without the player records", Reaction::Launched, 1, false, false, false, false},
};

TEST(KakutouCharaHovastri, AnAttackerWhoseHitMakesHerReelLosesAPointAndFlashesMagenta) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHovastri});
        Arena(fight);
        PlayerRecord* players = GetPlayerManager()->players.get();
        KakutouChara* her = fight.Behaviour(0);
        for (const TouchCase& c : kTouchCases) {
            SCOPED_TRACE(c.name);
            rostertest::Fresh(fight);
            AttackBox box;
            box.owner = c.owner;
            box.fromObject = c.fromObject ? 1 : 0;
            box.noBonus = c.noBonus ? 1 : 0;
            box.knockX = 1.0f;
            box.knockY = -3.0f;
            PlayerRecord* with = c.withPlayers ? players : nullptr;
            switch (c.reaction) {
            case Reaction::Flinch: her->Flinch(&fight.Record(0), with, 28, &box); break;
            case Reaction::Stagger: her->Stagger(&fight.Record(0), with, 29, &box); break;
            case Reaction::Launched: her->Launched(&fight.Record(0), with, 31, &box); break;
            }
            EXPECT_EQ(fight.State(0).action, c.reaction == Reaction::Flinch   ? 28
                                             : c.reaction == Reaction::Stagger ? 29
                                                                               : 31);
            for (int i = 1; i < kPlayerCount; ++i) {
                const MotionState& s = fight.State(i);
                const bool touched = c.costs && i == c.owner;
                EXPECT_FLOAT_EQ(s.hitPoints, touched ? 99.0f : 100.0f) << i;
                EXPECT_EQ(s.flashTimer, touched ? 21 : 0) << i;
                if (touched) {
                    EXPECT_EQ(s.flashColour, 0xFF00FFu);
                    EXPECT_EQ(s.attackCooldown, 0) << "no cooldown";
                }
            }
        }
    });
}

TEST(KakutouCharaHovastri, ARealBlowThatMakesHerFlinchCostsTheAttackerAPoint) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHovastri, .seats = {hmtest::Seat::Scripted}});
        Arena(fight);
        fight.Place(1, 330, 200, false);
        const float before = fight.State(1).hitPoints;
        const hmtest::TimelineInput blow[4] = {{0}, {INPUT_A}, {0}, {0}};
        fight.Step(blow);
        for (int f = 0; f < 30 && fight.Last().player[0].action != 28 && fight.Last().player[0].action != 29; ++f)
            fight.Step(0);
        const int reaction = fight.Last().player[0].action;
        ASSERT_TRUE(reaction == 28 || reaction == 29);
        EXPECT_FLOAT_EQ(fight.Last().player[1].hitPoints, before - 1.0f);
    });
}

TEST(KakutouCharaHovastri, TheDownedPlayerSheLiftsIsPoisoned) {
    titletest::DataFolder();
    for (int roster : {kHovastri, 0}) hmtest::RunInChild([&] {
        SCOPED_TRACE(roster == kHovastri ? "hovastri" : "a fighter of the base's lift");
        MoveTimeline fight({.roster = roster});
        Arena(fight);
        MotionState& downed = fight.State(1);
        downed.x = 320;
        downed.z = 200;
        downed.action = 33;
        downed.hitStatus = 2;
        fight.Step(kB);
        ASSERT_EQ(fight.Last().player[0].action, 40);
        EXPECT_EQ(fight.Last().player[0].partner, 1);
        EXPECT_EQ(fight.Behaviour(1)->poisonFrames, roster == kHovastri ? 720 : 0);
    });
}

struct LiftCase {
    const char* name;
    int lifter, lifted;  // seats
    int liftedRoster;
    std::int16_t poison;
};

const LiftCase kLiftCases[] = {
    {"bofla lifted from a later seat is poisoned", 2, 0, 0, 720},
    {"another hovastri lifted is not", 0, 3, kHovastri, 0},
    {"nor from another seat", 3, 1, kHovastri, 0},
};

// With characters shared between teams a hovastri may lift another: the
// lift's poison spares her as the hit rules and held objects do, and she
// loses no point to it.
TEST(KakutouCharaHovastri, TheLiftPoisonsEveryoneButAnotherHovastri) {
    titletest::DataFolder();
    for (const LiftCase& c : kLiftCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            rostertest::SeatedFighter h(kHovastri, c.lifter, c.liftedRoster);
            h.fight.Place(c.lifted, 320, 200, false);
            MotionState& downed = h.fight.State(c.lifted);
            downed.action = 33;
            downed.hitStatus = 2;
            const float hitPoints = downed.hitPoints;
            ASSERT_EQ(h.Step(kB).action, 40);
            EXPECT_EQ(h.Me().partner, c.lifted);
            KakutouChara& lifted = *h.fight.Behaviour(c.lifted);
            EXPECT_EQ(lifted.poisonFrames, c.poison);
            if (c.poison != 0) return;
            for (int f = 0; f < 240; ++f) h.Step(0);
            EXPECT_EQ(lifted.poisonFrames, 0);
            EXPECT_FLOAT_EQ(h.fight.Last().player[c.lifted].hitPoints, hitPoints);
        });
    }
}

TEST(KakutouCharaHovastri, AnObjectSheHoldsSmokesOnAndNeverPoisonsHer) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHovastri});
        Arena(fight);
        fight.Record(0).SetCarried(GetFieldObjectList()->CreateItem(0));
        FieldObject* held = fight.Record(0).carried.get();
        ASSERT_EQ(held->smokeTimer, 0);
        const float hitPoints = fight.State(0).hitPoints;
        for (int f = 0; f < 3000; ++f) {
            fight.Step(0);
            ASSERT_GE(held->smokeTimer, 1780) << f;
        }
        EXPECT_EQ(fight.Behaviour(0)->poisonFrames, 0);
        EXPECT_EQ(fight.Last().player[0].hitPoints, hitPoints);
    });
}

struct HolderCase {
    const char* name;
    int roster;
    std::int16_t smoke;
    std::int16_t poison;
};

// A smoking object poisons anyone who holds it but hovastri, every frame
// anew; one that does not smoke poisons nobody.
const HolderCase kHolderCases[] = {
    {"bofla holding a smoking object", 0, 500, 720},
    {"bofla holding a plain object", 0, 0, 0},
    {"another hovastri holding a smoking object", kHovastri, 500, 0},
};

TEST(KakutouChara, ASmokingHeldObjectPoisonsItsHolderButHovastri) {
    titletest::DataFolder();
    for (const HolderCase& c : kHolderCases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = kHovastri, .others = {c.roster, 2, 3}});
        Arena(fight);
        fight.Record(1).SetCarried(GetFieldObjectList()->CreateItem(0));
        fight.Record(1).carried->smokeTimer = c.smoke;
        fight.Run(0, 30);
        EXPECT_EQ(fight.Behaviour(1)->poisonFrames, c.poison);
    });
}

// --- The companion ------------------------------------------------------------------------

TEST(KakutouCharaHovastri, TheCompanionSettlesBehindAndAboveHerAndBobs) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHovastri});
        Arena(fight);
        const KakutouCharaHovastri& c = Hovastri(fight);
        EXPECT_EQ(c.companionZ, -1000.0f) << "not placed before the first update";
        fight.Step(0);
        // Placed at its target on the first update, the bob at 0.
        EXPECT_FLOAT_EQ(c.companionX, 266.0f);
        EXPECT_FLOAT_EQ(c.companionY, -21.0f);
        EXPECT_FLOAT_EQ(c.companionZ, 200.0f);
        EXPECT_EQ(c.companionFacing, 1);
        EXPECT_EQ(c.pose, 0);
        float low = 0, high = -100;
        for (int f = 1; f < 400; ++f) {
            fight.Step(0);
            EXPECT_FLOAT_EQ(c.companionX, 266.0f);
            EXPECT_EQ(c.pose, 0);
            low = std::min(low, c.companionY);
            high = std::max(high, c.companionY);
            ASSERT_LE(c.bobAngle, 360.0f);
        }
        EXPECT_GT(low, -22.0f);
        EXPECT_LT(high, -20.0f);
        EXPECT_GT(high - low, 1.5f) << "a bob of one pixel either way";
    });
}

TEST(KakutouCharaHovastri, WhenSheTurnsTheCompanionDriftsOverFacingItsWayThenTurnsForSixFrames) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHovastri});
        Arena(fight);
        fight.Run(0, 5);
        fight.State(0).facingRight = 0;
        const KakutouCharaHovastri& c = Hovastri(fight);
        // 68 across to its new target, a tenth of the way a frame: 8 to 12
        // away on frames 17 to 20 (each restarts the turn), within 8 from 21.
        const std::int16_t kTurn[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      2, 2, 2, 2, 3, 4, 5, 6, 7, 0, 0};
        for (int k = 0; k < static_cast<int>(std::size(kTurn)); ++k) {
            SCOPED_TRACE(k);
            fight.Step(0);
            EXPECT_EQ(c.turnCounter, kTurn[k]);
            EXPECT_EQ(c.pose, kTurn[k] != 0 ? 1 : 0);
            EXPECT_EQ(c.companionFacing, k < 21 ? 1 : 0);
        }
        fight.Run(0, 100);
        EXPECT_NEAR(c.companionX, 334.0f, 1e-3);
    });
}

// Drifting back against her facing, the companion turns once it comes
// within 12 of its place and not at 12; within 8 it takes her facing and
// has no turn to make.
TEST(KakutouCharaHovastri, TheCompanionTurnsFromUnder12AwayAndUnder8TakesHerFacing) {
    const struct {
        float gap;
        std::int16_t turnCounter;
        int facing;
    } cases[] = {{12.0f, 0, 0}, {11.5f, 2, 0}, {8.0f, 2, 0}, {7.5f, 0, 1}};
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        MoveTimeline fight({.roster = kHovastri});
        Arena(fight);
        fight.Run(0, 5);
        KakutouCharaHovastri& c = Hovastri(fight);
        ASSERT_FLOAT_EQ(c.companionX, 266.0f);
        for (const auto& k : cases) {
            SCOPED_TRACE(k.gap);
            // Ahead of its place behind her, so it drifts back.
            c.companionX = c.snapshotX = 266.0f + k.gap;
            c.turnCounter = 0;
            fight.Step(0);
            EXPECT_EQ(c.turnCounter, k.turnCounter);
            EXPECT_EQ(c.companionFacing, k.facing);
        }
    });
}

TEST(KakutouCharaHovastri, TheCompanionsPoseFollowsHerReelingAndHerMovesPictures) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHovastri});
        Arena(fight);
        const KakutouCharaHovastri& c = Hovastri(fight);
        // The hop's animation 41: cells 54 and 55 three frames each, 56 to
        // 59 four frames each.
        const std::int16_t kHopPoses[] = {3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7};
        fight.Step(0, 60);
        for (int f = 0; f < static_cast<int>(std::size(kHopPoses)); ++f) {
            EXPECT_EQ(c.pose, kHopPoses[f]) << f;
            fight.Step(0);
        }
        fight.Run(0, 40);
        ASSERT_EQ(fight.Last().player[0].action, 0);
        EXPECT_EQ(c.pose, 0);
        AttackBox box;
        box.owner = 1;
        fight.Behaviour(0)->Flinch(&fight.Record(0), GetPlayerManager()->players.get(), 28, &box);
        fight.Step(0);
        ASSERT_EQ(fight.Last().player[0].action, 28);
        EXPECT_EQ(c.pose, 2) << "reeling";
        // Deeper than she is by more than 1: pose 1.
        rostertest::Fresh(fight);
        fight.Run(0, 40);
        fight.State(0).z -= 20;
        fight.Step(0);
        EXPECT_EQ(c.pose, 1);
    });
}

TEST(KakutouCharaHovastri, TheCompanionAndItsShadowAreDrawnFromTheSheetOfItsFacing) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHovastri, .draw = true});
        Arena(fight);
        fight.Run(0, 3);
        const KakutouCharaHovastri& c = Hovastri(fight);
        const platform::headless::DrawnFrame frame = platform::headless::LastDrawnFrame();
        const auto draws = frame.Of("hovastri00r.bmp", 0, 880, 40, 40);
        ASSERT_EQ(draws.size(), 2u) << "the shadow and the companion";
        const platform::headless::Draw& shadow = *draws[0];
        const platform::headless::Draw& companion = *draws[1];
        const float x = c.companionX - fight.camera.x + 8.0f;
        EXPECT_EQ(companion.Colour(), 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(companion.Left(), x - 20.0f - 0.5f);
        EXPECT_FLOAT_EQ(companion.Bottom(), c.companionY + c.companionZ - fight.camera.y + 24.0f - 0.5f);
        // Black, 180 less its height, flattened on the floor.
        EXPECT_EQ(shadow.Colour(), static_cast<D3DCOLOR>((180u - static_cast<unsigned>(std::fabs(c.companionY))) << 24));
        EXPECT_NEAR(shadow.Width(), 28.0f, 0.01);
        EXPECT_NEAR(shadow.Height(), 8.0f, 0.01);
        EXPECT_NEAR(shadow.Bottom(), c.companionZ - fight.camera.y + 24.0f - 0.5f, 0.01) << "on the floor line";
        // Turned about, it keeps the right-facing sheet while it drifts over
        // facing its way, and takes the left-facing one once it faces left.
        fight.State(0).facingRight = 0;
        fight.Run(0, 10);
        EXPECT_EQ(platform::headless::LastDrawnFrame().Of("hovastri00r.bmp", 0, 880, 40, 40).size(), 2u);
        EXPECT_TRUE(platform::headless::LastDrawnFrame().Of("hovastri00l.bmp", 0, 880, 40, 40).empty());
        fight.Run(0, 50);
        EXPECT_EQ(platform::headless::LastDrawnFrame().Of("hovastri00l.bmp", 0, 880, 40, 40).size(), 2u);
        EXPECT_TRUE(platform::headless::LastDrawnFrame().Of("hovastri00r.bmp", 0, 880, 40, 40).empty());
        // Over a hole only the companion is drawn: the floor ends 10 beyond
        // her, short of the companion 34 on.
        FloorTo(310);
        fight.Run(0, 1);
        EXPECT_EQ(platform::headless::LastDrawnFrame().Of("hovastri00l.bmp", 0, 880, 40, 40).size(), 1u);
    });
}

TEST(KakutouCharaHovastri, WithoutHerSheetsTheCompanionsShadowAndPictureReportOneBoxAFrame) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHovastri});
        Arena(fight);
        fight.Run(0, 3);
        PlayerRecord& record = fight.Record(0);
        record.leftSheets.reset();
        record.rightSheets.reset();
        KakutouCharaHovastri& c = Hovastri(fight);
        platform::headless::ClearMessageBoxes();
        EXPECT_FALSE(c.DrawShadow(&record, fight.camera));
        EXPECT_FALSE(c.PreDraw(&record, fight.camera));
        EXPECT_EQ(hmtest::BoxTexts(), (std::vector<std::string>{"NULLポインタ"}));
    });
}

}  // namespace

namespace {

// --- A scripted fight ---------------------------------------------------------------------

// The person's hovastri: she walks at the nearest player, strikes it with
// A and, once it staggers ahead of her, follows up with forward and B (the
// burst); every 150 frames she taps down, down and B (the hop).  Answers
// whether a key is down.
bool HovastriKeys(int frame) {
    const MotionState& own = GetPlayerManager()->GetRecord(0)->state;
    std::vector<int> keys;
    const int tap = frame % 150;
    if (tap == 0 || tap == 2) keys.push_back(DIK_DOWN);
    if (tap == 2) keys.push_back(DIK_X);
    if (tap == 1) return false;
    if (keys.empty()) {
        const MotionState* near = nullptr;
        for (int i = 1; i < kPlayerCount; ++i) {
            const MotionState& s = GetPlayerManager()->GetRecord(i)->state;
            if (s.inPlay && (!near || std::fabs(s.x - own.x) < std::fabs(near->x - own.x))) near = &s;
        }
        if (!near) return false;
        const float dx = near->x - own.x, dz = near->z - own.z;
        const int forward = dx > 0 ? DIK_RIGHT : DIK_LEFT;
        if (std::fabs(dx) > 40 || std::fabs(dz) > 10) {
            if (std::fabs(dx) > 30) keys.push_back(forward);
            if (std::fabs(dz) > 6) keys.push_back(dz > 0 ? DIK_DOWN : DIK_UP);
        } else if (near->action == 29 && frame % 2 == 0) {
            keys = {forward, DIK_X};
        } else if (frame % 8 == 0) {
            keys = {DIK_Z};
        }
    }
    if (keys.empty()) return false;
    platform::headless::ClearKeyboard();
    for (int code : keys) platform::headless::SetKey(code, true);
    return true;
}

// A person's hovastri against computer seats of hovastri, belastu and
// hempo; every action each player was in.
rostertest::WholeFight HovastrisFight(std::set<int> (&actions)[kPlayerCount]) {
    auto watch = [&actions] {
        for (int i = 0; i < kPlayerCount; ++i) actions[i].insert(GetPlayerManager()->GetRecord(i)->state.action);
    };
    return rostertest::PlayWholeFight({kHovastri, kHovastri, 21, 23}, 19, HovastriKeys, watch);
}

TEST(Hovastri, AScriptedFightPlaysToItsResultTheSameTwice) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            titletest::StartTitle();
            platform::headless::SetRasterising(false);
            std::set<int> actions[kPlayerCount];
            const rostertest::WholeFight first = HovastrisFight(actions);
            EXPECT_NE(first.result, 0);
            EXPECT_TRUE(actions[0].count(60)) << "the person's hop";
            EXPECT_TRUE(actions[0].count(57)) << "the person's burst";
            EXPECT_TRUE(actions[1].count(60)) << "the computer's hop";
            std::set<int> again[kPlayerCount];
            EXPECT_EQ(HovastrisFight(again), first);
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

}  // namespace
