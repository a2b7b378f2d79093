// Where the characters' own hops, glides, leaps, dashes and slides carry
// them: for every such move, the mover's place across, in height and in
// depth at a few frames of the move (the take-off, the top of its arc, the
// landing; the first frame, the middle and the end of a glide), from where
// it began, worked out by hand from the move's speeds, gravity and frame
// windows.  One row a move, all of them played on one arena in one child.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "chara/chara_open.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

using hmtest::MoveTimeline;
using hmtest::TimelineFrame;
using hmtest::TimelinePlayer;

constexpr std::uint16_t kUp = INPUT_UP, kDown = INPUT_DOWN, kLeft = INPUT_LEFT, kRight = INPUT_RIGHT;
constexpr std::uint16_t kA = INPUT_A, kB = INPUT_B, kC = INPUT_C, kD = INPUT_D;

// Places are sums of float steps, so they are compared to a hair.
constexpr float kNear = 2e-3f;

// A height of "on the floor": y is 0 whatever the height the move began at.
constexpr float kFloor = std::numeric_limits<float>::infinity();

// How the mover stands when the move's keys come.
enum class From {
    Standing,  // on the floor, still
    Landing,   // a jump straight up, the keys on the first frame of the landing
    Dashing,   // four frames of a dash the way it faces
    Skidding,  // the dash, then `lead` frames of the skid that holding back starts
    Jumping,   // a jump (the row's keys `jump` with C), the keys `lead` frames after the press
    Falling,   // dropping from 100 above the floor (the fall, action 9)
};

// What a place is measured from: the mover's own place before the move's
// first frame, its place on a frame of the move, or player 1's (the
// target's) place on a frame of the move.
struct Reference {
    int player = 0;
    int frame = -1;  // -1 before the move
};

// One place of the move: its frame (0 the frame the move begins), the
// offsets from the reference, and the action it is in then (-1: the
// move's own).
struct Spot {
    int frame;
    float dx, dy, dz;
    int action = -1;
    Reference from = {};
};

struct Glide {
    const char* name;
    int roster;
    From from;
    bool right;                    // facing
    std::uint16_t word;            // the keys that start the move
    std::int32_t request;          // a computer player's request with them, -1 none
    int action;                    // the action it runs as
    std::vector<Spot> spots;
    std::uint16_t held = 0;        // the keys held after the first frame
    std::vector<std::uint16_t> before = {};  // frames of keys after the start stance, before the move's
    void (*prepare)(MoveTimeline&) = nullptr;  // objects, targets: after the stance, before `before`
    std::uint16_t jump = 0;        // Jumping: the direction keys of the jump
    int lead = 10;                 // Jumping: frames from the C press to the move's keys; Skidding: frames skidded
    float startX = 0;              // across, facing right (mirrored facing left); 0: kStartX
    bool fromLanding = false;      // spot frames counted from the move's first frame at height 0
    std::uint16_t press = 0;       // keys pressed once, with the held ones, on spot frame `pressAt`
    int pressAt = -1;
};

constexpr float kStartX = 300, kStartZ = 200;
constexpr float kArenaMirror = 756;  // facing left, a row starts at kArenaMirror - its x

// The others stand far from the mover's way, out of its lane.
void OthersAside(MoveTimeline& fight) {
    for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 620.0f + 30.0f * static_cast<float>(i), 158, false);
}

// Every player fresh as a match begins, player 0 now a fighter of `roster`:
// the match set-up's steps for that one player (its effect sheet,
// animations, profile and fight class; its character sheets stay as they
// were, as nothing is drawn here), far cheaper than a whole set-up.
void Recast(MoveTimeline& fight, int roster) {
    PlayerRecord& record = fight.Record(0);
    CharaOpen open;
    open.GetEffectTex(roster, 0, record.effectSheet);
    open.BuildAnimationTable(&record, roster);
    CharaProfile profile;
    open.GetProfile(&profile, roster);
    profile.playerIndex = 0;
    profile.hitPoints = profile.maxHitPoints;
    record.SetProfile(profile);
    open.CreateBehaviour(GetPlayerManager()->behaviours[0], roster, true);
    for (int i = 0; i < kPlayerCount; ++i) {
        PlayerRecord& r = fight.Record(i);
        r.carried.reset();
        r.hitNotices.reset();
        r.gaugeTrail.clear();
        r.FreeDrawTransform();
        MotionState state;
        std::memset(&state, 0, sizeof state);
        state.inPlay = 1;
        state.hitPoints = static_cast<float>(r.profile.maxHitPoints);
        state.downFrames = -1;
        state.partner = -1;
        state.lastAttacker = -1;
        state.tint = 0xFFFFFFFF;
        r.SetState(state);
        r.ClearInput();
        fight.Behaviour(i)->Stand(&r, 0);
    }
}

// Player 0 of the row's roster fresh at its start, the others aside,
// nothing on the floor, no press of an earlier row in the history.
void Cast(MoveTimeline& fight, const Glide& row) {
    Recast(fight, row.roster);
    GetFieldObjectList()->Clear();
    GetAttackList()->Clear();
    GetEffectManager()->Clear();
    const float x = row.startX != 0 ? row.startX : kStartX;
    fight.Place(0, row.right ? x : kArenaMirror - x, kStartZ, row.right);
    OthersAside(fight);
    fight.Run(0, 3);
}

// The mover into its stance for the row's keys.
void Stance(MoveTimeline& fight, const Glide& row) {
    const std::uint16_t ahead = row.right ? kRight : kLeft;
    switch (row.from) {
        case From::Standing: break;
        case From::Landing:
            fight.Step(kC);
            for (int f = 0; f < 80 && fight.Last().player[0].action != 8; ++f) fight.Step(0);
            ASSERT_EQ(fight.Last().player[0].action, 8);
            break;
        case From::Dashing:
            for (int k = 0; k < 4; ++k) fight.Step(ahead | kD);
            ASSERT_EQ(fight.Last().player[0].action, 3);
            break;
        case From::Skidding:
            for (int k = 0; k < 4; ++k) fight.Step(ahead | kD);
            for (int k = 0; k < row.lead; ++k) fight.Step(row.right ? kLeft : kRight);
            ASSERT_EQ(fight.Last().player[0].action, 4);
            break;
        case From::Jumping:
            fight.Step(kC | row.jump);
            for (int f = 1; f < row.lead; ++f) fight.Step(row.jump);
            ASSERT_EQ(fight.Last().player[0].airborne, 1);
            break;
        case From::Falling: {
            MotionState& s = fight.State(0);
            s.y = -100;
            s.airborne = 1;
            fight.Behaviour(0)->Fall(&fight.Record(0), 9);
            break;
        }
    }
}

struct Place {
    float x, y, z;
};

Place PlaceOf(const MotionState& s) { return {s.x, s.y, s.z}; }
Place PlaceOf(const TimelinePlayer& p) { return {p.x, p.y, p.z}; }

// One row: the stance, the move from its first frame to its last spot,
// each spot's place against its reference.
void Play(MoveTimeline& fight, const Glide& row) {
    SCOPED_TRACE(row.name);
    Cast(fight, row);
    Stance(fight, row);
    if (row.prepare) row.prepare(fight);
    for (std::uint16_t word : row.before) fight.Step(word);
    const Place before[2] = {PlaceOf(fight.State(0)), PlaceOf(fight.State(1))};
    int last = 0;
    for (const Spot& spot : row.spots) last = std::max(last, spot.frame);
    const std::size_t first = fight.Frames().size();
    fight.Step(row.word, row.request);
    ASSERT_EQ(fight.Last().player[0].action, row.action) << "the move did not begin";
    std::size_t zero = first;
    if (row.fromLanding) {
        for (int f = 0; f < 200 && fight.Last().player[0].y < 0; ++f) fight.Step(row.held);
        ASSERT_EQ(fight.Last().player[0].y, 0.0f) << "no landing";
        zero = fight.Frames().size() - 1;
    }
    for (std::size_t k = fight.Frames().size() - zero; k <= static_cast<std::size_t>(last); ++k)
        fight.Step(static_cast<int>(k) == row.pressAt ? row.held | row.press : row.held);
    const std::vector<TimelineFrame>& frames = fight.Frames();
    auto at = [&](int frame) -> const TimelineFrame& { return frames[zero + static_cast<std::size_t>(frame)]; };
    for (const Spot& spot : row.spots) {
        SCOPED_TRACE(testing::Message() << "frame " << spot.frame);
        const int who = spot.from.player;
        const Place from = spot.from.frame < 0 ? before[who] : PlaceOf(at(spot.from.frame).player[who]);
        const TimelinePlayer& p = at(spot.frame).player[0];
        EXPECT_EQ(p.action, spot.action < 0 ? row.action : spot.action);
        EXPECT_NEAR(p.x - from.x, spot.dx, kNear);
        if (spot.dy == kFloor)
            EXPECT_EQ(p.y, 0.0f);
        else
            EXPECT_NEAR(p.y - from.y, spot.dy, kNear);
        EXPECT_NEAR(p.z - from.z, spot.dz, kNear);
    }
}

void PlayAll(const std::vector<Glide>& rows) {
    titletest::DataFolder();
    hmtest::RunInChild([&rows] {
        MoveTimeline fight({.roster = rows.front().roster});
        for (const Glide& row : rows) Play(fight, row);
    });
}

// --- The targets some moves need ----------------------------------------------------------

// Player 1 standing 30 ahead in the mover's lane, facing it.
void TargetAhead(MoveTimeline& fight) {
    const MotionState& s = fight.State(0);
    fight.Place(1, s.x + (s.facingRight ? 30.0f : -30.0f), s.z, !s.facingRight);
}

// Player 1 lying 500 ahead of mobrin, 10 deeper, last struck by her thrown
// object.
void StruckByHerObject(MoveTimeline& fight) {
    const MotionState& s = fight.State(0);
    fight.Place(1, s.x + (s.facingRight ? 500.0f : -500.0f), kStartZ + 10, !s.facingRight);
    MotionState& target = fight.State(1);
    target.action = 33;
    target.hitStatus = 2;
    target.lastAttacker = 0;
    fight.State(0).struckByObject[1] = 1;
}

// --- Bofla, ulbrosk, quistel, sotlag, pim, mobrin ------------------------------------------

constexpr Reference kTargetBefore = {1, 7};  // the target as the dive kick's reappearance finds it
constexpr Reference kReappeared = {0, 9};

const std::vector<Glide> kFirstGroups = {
    // Bofla: up 2 a frame for six frames, then 0.22 a frame less; 2 across a frame; landing at 28.
    {"bofla's uppercut", 0, From::Landing, true, kA, -1, 58,
     {{0, 2, -2, 0}, {5, 12, -12, 0}, {14, 30, -20.1f, 0}, {27, 56, -0.34f, 0}, {28, 58, kFloor, 0, 8}}},
    {"bofla's uppercut facing left", 0, From::Landing, false, kA, -1, 58,
     {{5, -12, -12, 0}, {14, -30, -20.1f, 0}, {28, -58, kFloor, 0, 8}}},
    // The dive kick out of the uppercut that launched player 1: it rises 1 a
    // frame while it vanishes, reappears 3 x 17.5 beyond the target, 28
    // above it (and the frame's rise of 1), half a pixel deeper, and from
    // frame 10 dives back at 1.8 across and 8 down a frame.
    {"bofla's dive kick", 0, From::Landing, true, kDown | kB, -1, 55,
     {{0, 0, -1, 0},
      {7, 0, -8, 0},
      {8, 52.5f, -29, 0.5f, -1, kTargetBefore},
      {10, -1.8f, 8, 0, -1, kReappeared},
      {12, -5.4f, 24, 0, -1, kReappeared}},
     0, {kA, 0}, TargetAhead},
    // Ulbrosk: still for two frames, up 7.6 a frame to frame 9, 0.5 a frame
    // to 21, dives back 7.2 across and down until the floor (frame 31),
    // rests, lunges 20 across and 5.7 up from 36; from 43 to 48 both
    // speeds lose 30 % a frame and gravity takes it (halving the first
    // step, then 0.22 a frame) down to the floor at frame 70.
    {"ulbrosk's special", 5, From::Landing, true, kA, -1, 58,
     {{1, 0, 0, 0},
      {9, 0, -60.8f, 0},
      {10, 0, -61.3f, 0},
      {21, 0, -66.8f, 0},
      {22, -7.2f, -59.6f, 0},
      {30, -64.8f, -2, 0},
      {31, -72, kFloor, 0},
      {35, -72, kFloor, 0},
      {36, -52, -5.7f, 0},
      {42, 68, -39.9f, 0},
      {43, 82, -41.895f, 0},
      {44, 91.8f, -43.2915f, 0},
      {48, 109.1764f, -45.7676f, 0},
      {49, 111.5294f, -45.8829f, 0},
      {69, 158.589f, -1.9889f, 0},
      {70, 160.9419f, kFloor, 0, 8}}},
    {"ulbrosk's special facing left", 5, From::Landing, false, kA, -1, 58,
     {{22, 7.2f, -59.6f, 0}, {31, 72, kFloor, 0}, {36, 52, -5.7f, 0}, {44, -91.8f, -43.2915f, 0}}},
    // Quistel's crescent slash: 1 across, up 3 a frame for six frames, then 0.22 less.
    {"quistel's crescent slash", 6, From::Landing, true, kB, -1, 58,
     {{0, 1, -3, 0}, {5, 6, -18, 0}, {18, 19, -36.98f, 0}, {36, 37, -1.88f, 0}, {37, 38, kFloor, 0, 8}}},
    {"quistel's crescent slash facing left", 6, From::Landing, false, kB, -1, 58,
     {{5, -6, -18, 0}, {18, -19, -36.98f, 0}, {37, -38, kFloor, 0, 8}}},
    // Her hovering blade, begun in a jump to the right: no more across; up
    // 0.4 a frame to frame 59, still to 62, then straight down from 0
    // gaining 0.22 a frame.
    {"quistel's hovering blade", 6, From::Jumping, true, kB, -1, 21,
     {{0, 0, -0.4f, 0}, {30, 0, -12.4f, 0}, {59, 0, -24, 0}, {62, 0, -24, 0}, {63, 0, -23.78f, 0},
      {70, 0, -16.08f, 0}},
     kRight, {}, nullptr, kRight},
    // Sotlag's flying kick: five frames crouched, then 6 across, up 1.5 a
    // frame to frame 10, then 0.22 less; landing at 28.
    {"sotlag's flying kick", 9, From::Landing, true, kB, -1, 58,
     {{4, 0, 0, 0}, {5, 6, -1.5f, 0}, {10, 36, -9, 0}, {17, 78, -13.34f, 0}, {27, 138, -0.84f, 0},
      {28, 144, kFloor, 0, 8}}},
    {"sotlag's flying kick facing left", 9, From::Landing, false, kB, -1, 58,
     {{4, 0, 0, 0}, {5, -6, -1.5f, 0}, {28, -144, kFloor, 0, 8}}},
    // Pim's spinning leap: 6.3 across, up 2 a frame for six frames, then 0.22 less.
    {"pim's spinning leap", 13, From::Landing, true, kB, -1, 58,
     {{0, 6.3f, -2, 0}, {5, 37.8f, -12, 0}, {14, 94.5f, -20.1f, 0}, {27, 176.4f, -0.34f, 0},
      {28, 182.7f, kFloor, 0, 8}}},
    {"pim's spinning leap facing left", 13, From::Landing, false, kB, -1, 58,
     {{5, -37.8f, -12, 0}, {28, -182.7f, kFloor, 0, 8}}},
    // Mobrin's chase at a target 500 ahead: on frame 2 she is put 40 short
    // of it at its depth + 0.5 and runs 18 a frame for two frames, then
    // 6 - 6 / (f - 2) a frame to frame 11.
    {"mobrin's chase strike", 7, From::Standing, true, kRight | kB, -1, 54,
     {{1, 0, 0, 0}, {2, 478, 0, 10.5f}, {3, 496, 0, 10.5f}, {4, 499, 0, 10.5f}, {6, 507.5f, 0, 10.5f},
      {11, 533.0262f, 0, 10.5f}, {15, 533.0262f, 0, 10.5f}},
     0, {}, StruckByHerObject, 0, 10, 100},
    {"mobrin's chase strike facing left", 7, From::Standing, false, kLeft | kB, -1, 54,
     {{2, -478, 0, 10.5f}, {6, -507.5f, 0, 10.5f}, {11, -533.0262f, 0, 10.5f}}, 0, {}, StruckByHerObject, 0, 10, 100},
};

TEST(HopsAndGlides, OfTheLandingSpecialsAndTheChase) { PlayAll(kFirstGroups); }

// --- Krafi, vask, pelutu, varolk, hovastri, triml -------------------------------------------

void HoldKind(MoveTimeline& fight, int kind) { fight.Record(0).SetCarried(GetFieldObjectList()->CreateItem(kind)); }
void HoldWeapon(MoveTimeline& fight) { HoldKind(fight, 1); }
void HoldKindZero(MoveTimeline& fight) { HoldKind(fight, 0); }

// Player 1 staggering 30 ahead in the mover's lane.
void StaggeringAhead(MoveTimeline& fight) {
    TargetAhead(fight);
    MotionState& target = fight.State(1);
    target.action = 29;
    target.actionFrames = 0;
}

const std::vector<Glide> kMiddleGroups = {
    // Krafi's dashing slash with a weapon: her run speed (rating 2: 4.8) +
    // 5.5 a frame to frame 7, that x (20 - f) / 13 to frame 19, then still.
    {"krafi's dashing slash", 12, From::Dashing, true, kB, -1, 56,
     {{0, 10.3f, 0, 0}, {7, 82.4f, 0, 0}, {8, 91.9077f, 0, 0}, {13, 127.5615f, 0, 0}, {19, 144.2f, 0, 0},
      {25, 144.2f, 0, 0}},
     0, {}, HoldWeapon},
    {"krafi's dashing slash facing left", 12, From::Dashing, false, kB, -1, 56,
     {{7, -82.4f, 0, 0}, {19, -144.2f, 0, 0}}, 0, {}, HoldWeapon},
    // Her dash with a kind-0 object in hand is one level quicker (5.2), with a weapon of another kind not.
    {"krafi's dash with a kind-0 object", 12, From::Standing, true, kRight | kD, -1, 3,
     {{0, 5.2f, 0, 0}, {9, 52, 0, 0}}, kRight | kD, {}, HoldKindZero},
    {"krafi's dash with a weapon", 12, From::Standing, true, kRight | kD, -1, 3,
     {{0, 4.8f, 0, 0}, {9, 48, 0, 0}}, kRight | kD, {}, HoldWeapon},
    // Vask's spin out of a dash: across no faster than 2.7, up 4.1 a frame for six frames, then 0.22 less.
    {"vask's spin", 14, From::Dashing, true, kB, -1, 56,
     {{0, 2.7f, -4.1f, 0}, {5, 16.2f, -24.6f, 0}, {24, 67.5f, -60.7f, 0}, {46, 126.9f, -3.28f, 0},
      {47, 129.6f, kFloor, 0, 8}}},
    {"vask's spin facing left", 14, From::Dashing, false, kB, -1, 56,
     {{5, -16.2f, -24.6f, 0}, {47, -129.6f, kFloor, 0, 8}}},
    // Pelutu's rush as a computer player asks for it: 20 frames of wind-up,
    // 8 a frame from frame 21 to 60, then 18 % less a frame; stands at 73.
    {"pelutu's rush", 25, From::Standing, true, 0, 56, 56,
     {{20, 0, 0, 0}, {21, 8, 0, 0}, {40, 160, 0, 0}, {60, 320, 0, 0}, {61, 326.56f, 0, 0}, {66, 345.3651f, 0, 0},
      {72, 353.0762f, 0, 0}, {73, 353.0762f, 0, 0, 0}},
     0, {}, nullptr, 0, 10, 80},
    {"pelutu's rush facing left", 25, From::Standing, false, 0, 56, 56,
     {{21, -8, 0, 0}, {60, -320, 0, 0}, {72, -353.0762f, 0, 0}}, 0, {}, nullptr, 0, 10, 80},
    // Varolk's dash strike with up held: her run speed (rating 2: 4.8)
    // ahead and 1 up the depth a frame to frame 15, both x (35 - f) x 0.05
    // to frame 34; she stands on 35.
    {"varolk's dash strike", 4, From::Dashing, true, kRight | kUp | kB, -1, 56,
     {{0, 4.8f, 0, -1}, {15, 76.8f, 0, -16}, {16, 81.36f, 0, -16.95f}, {25, 111.6f, 0, -23.25f},
      {34, 122.4f, 0, -25.5f}, {35, 122.4f, 0, -25.5f, 0}}},
    {"varolk's dash strike facing left, down held", 4, From::Dashing, false, kLeft | kDown | kB, -1, 56,
     {{15, -76.8f, 0, 16}, {34, -122.4f, 0, 25.5f}}},
    // Her air attack from 100 above the floor: up 6 x 0.9 a frame, 10 % less
    // each frame, to frame 9; hovering to 25; down 12 a frame, the floor
    // found 20 early (frame 35: 20 above it); then down 14 on even frames.
    {"varolk's air attack", 4, From::Falling, true, kB, -1, 21,
     {{0, 0, -5.4f, 0}, {9, 0, -35.1714f, 0}, {25, 0, -35.1714f, 0}, {26, 0, -23.1714f, 0}, {34, 0, 72.8286f, 0},
      {35, 0, 80, 0}, {36, 0, 80, 0}, {37, 0, 94, 0}, {39, 0, kFloor, 0}, {67, 0, kFloor, 0, 0}}},
    // Hovastri's hop as a computer player asks for it: up 1.7 a frame to
    // frame 4, 1.53 on frame 5, then 0.22 less; back on the floor at 23,
    // where the move goes on.
    {"hovastri's hop", 19, From::Standing, true, 0, 60, 60,
     {{4, 0, -8.5f, 0}, {5, 0, -10.03f, 0}, {11, 0, -14.59f, 0}, {22, 0, -2.38f, 0}, {23, 0, kFloor, 0},
      {56, 0, kFloor, 0, 0}}},
    // Out of a dash it keeps 2 across a frame while in the air (the frame it
    // lands on included), none on the floor.
    {"hovastri's hop out of a dash", 19, From::Dashing, true, 0, 60, 60,
     {{5, 12, -10.03f, 0}, {22, 46, -2.38f, 0}, {23, 48, kFloor, 0}, {30, 48, kFloor, 0}}},
    // Her ground burst: 1.5 ahead a frame to frame 12.
    {"hovastri's ground burst", 19, From::Standing, true, kRight | kB, -1, 57,
     {{0, 1.5f, 0, 0}, {6, 10.5f, 0, 0}, {12, 19.5f, 0, 0}, {20, 19.5f, 0, 0}, {33, 19.5f, 0, 0, 0}},
     0, {}, StaggeringAhead},
    {"hovastri's ground burst facing left", 19, From::Standing, false, kLeft | kB, -1, 57,
     {{0, -1.5f, 0, 0}, {12, -19.5f, 0, 0}, {20, -19.5f, 0, 0}}, 0, {}, StaggeringAhead},
    // Triml's spinning dive out of a dash: her run speed (rating 4: 4.2)
    // across, up 3.6 a frame for six frames, then 0.22 less.
    {"triml's spinning dive", 3, From::Dashing, true, kA, -1, 56,
     {{0, 4.2f, -3.6f, 0}, {5, 25.2f, -21.6f, 0}, {21, 92.4f, -49.28f, 0}, {42, 180.6f, -0.14f, 0},
      {43, 184.8f, kFloor, 0, 8}}},
    {"triml's spinning dive facing left", 3, From::Dashing, false, kA, -1, 56,
     {{5, -25.2f, -21.6f, 0}, {43, -184.8f, kFloor, 0, 8}}},
};

TEST(HopsAndGlides, OfTheDashesRushesAndHopsOfTheMiddleGroups) { PlayAll(kMiddleGroups); }

// --- Triml's rebound, tolven, gorbal, belastu, omdu, zanibe, hempo --------------------------

// Player 1 lying 20 ahead in the mover's lane.
void DownedAhead(MoveTimeline& fight) {
    const MotionState& s = fight.State(0);
    fight.Place(1, s.x + (s.facingRight ? 20.0f : -20.0f), s.z, !s.facingRight);
    MotionState& target = fight.State(1);
    target.action = 33;
    target.hitStatus = 2;
}

// The place on the frame a row's spots count from: for a row counting from
// its landing, the landing's.
constexpr Reference kLanded = {0, 0};

const std::vector<Glide> kLastGroups = {
    {"triml's dive striking player 1", 3, From::Dashing, true, kA, -1, 56,
     {{3, 16.8f, -14.4f, 0}, {4, 19.95f, -21.8f, 0, 57}, {5, 18.9f, -25.38f, 0, 57}, {10, 13.65f, -39.98f, 0, 57},
      {30, -7.35f, -43.38f, 0, 57}, {42, -19.95f, -3.18f, 0, 57}, {43, -21, kFloor, 0, 8}},
     0, {}, TargetAhead},
    // Tolven's rising volley with a kind-1 object: 0.5 across; the first
    // step halves 3.8 and every step rises 0.15 more while volleys are left
    // (the third and last on frame 11), gravity 0.22 from frame 6.
    {"tolven's rising volley", 1, From::Landing, true, kB, -1, 58,
     {{0, 0.5f, -2.05f, 0}, {1, 1, -4.25f, 0}, {5, 3, -14.55f, 0}, {6, 3.5f, -17.28f, 0}, {11, 6, -29.88f, 0},
      {12, 6.5f, -32.04f, 0}, {40, 20.5f, -3.2f, 0}, {41, 21, kFloor, 0, 8}},
     0, {}, HoldWeapon},
    {"tolven's rising volley facing left", 1, From::Landing, false, kB, -1, 58,
     {{11, -6, -29.88f, 0}, {41, -21, kFloor, 0, 8}}, 0, {}, HoldWeapon},
    // Gorbal walks 1.5 a frame while she charges, from frame 8; three quarters of it each way aslant.
    {"gorbal's charge walk", 24, From::Standing, true, kRight | kB, -1, 15,
     {{7, 0, 0, 0}, {8, 1.5f, 0, 0}, {20, 19.5f, 0, 0}}, kRight | kB},
    {"gorbal's charge walk aslant", 24, From::Standing, true, kRight | kUp | kB, -1, 15,
     {{7, 0, 0, 0}, {8, 1.125f, 0, -1.125f}, {20, 14.625f, 0, -14.625f}}, kRight | kUp | kB},
    {"gorbal's charge walk back", 24, From::Standing, true, kLeft | kB, -1, 15,
     {{8, -1.5f, 0, 0}, {20, -19.5f, 0, 0}}, kLeft | kB},
    // Belastu's ride, from the landing of her air attack begun in a jump
    // straight up: 0.4 across on the first frame, gaining 0.02 x the frame
    // a frame (0.015 x from frame 16); up held steers 0.015 a frame more up the depth.
    {"belastu's ride", 21, From::Jumping, true, kB, -1, 21,
     {{1, 0.4f, kFloor, -0.015f, -1, kLanded},
      {2, 0.82f, kFloor, -0.045f, -1, kLanded},
      {10, 7.3f, kFloor, -0.825f, -1, kLanded},
      {16, 20, kFloor, -2.04f, -1, kLanded},
      {17, 23.04f, kFloor, -2.295f, -1, kLanded},
      {30, 91.225f, kFloor, -6.975f, -1, kLanded}},
     kUp, {}, nullptr, 0, 8, 0, true},
    {"belastu's ride facing left, down held", 21, From::Jumping, false, kB, -1, 21,
     {{1, -0.4f, kFloor, 0.015f, -1, kLanded},
      {10, -7.3f, kFloor, 0.825f, -1, kLanded},
      {17, -23.04f, kFloor, 2.295f, -1, kLanded}},
     kDown, {}, nullptr, 0, 8, 0, true},
    // A press once the ride has passed 2 a frame (after its frame 13:
    // 2.22) lifts her 12 and hops her off: a frame on at the ride's speed,
    // then the leap at 3.375 more across, up 3.5 less 0.22 a frame.  On
    // frame 12 (1.96) the press does nothing.
    {"belastu's hop off the board", 21, From::Jumping, true, kB, -1, 21,
     {{12, 10.52f, kFloor, 0, -1, kLanded}, {13, 12.48f, -12, 0, -1, kLanded}, {14, 14.7f, -12, 0, -1, kLanded},
      {15, 20.295f, -12, 0, -1, kLanded}, {16, 25.89f, -15.28f, 0, -1, kLanded},
      {19, 42.675f, -23.8f, 0, -1, kLanded}},
     0, {}, nullptr, 0, 8, 0, true, kA, 13},
    {"belastu's ride, a press below the hop's speed", 21, From::Jumping, true, kB, -1, 21,
     {{12, 10.52f, kFloor, 0, -1, kLanded}, {13, 12.48f, kFloor, 0, -1, kLanded},
      {14, 14.7f, kFloor, 0, -1, kLanded}},
     0, {}, nullptr, 0, 8, 0, true, kA, 12},
    // Omdu's stomp on player 1 lying 20 ahead: 2 across a frame (a tenth of
    // the way) and up 0.8 a frame (half of 1.6) for six frames, then 0.22
    // less, to frame 9, where she steps 0.01 deeper over it; hanging there
    // for three stomps; jumping off on frame 22 at 4.05 ahead and 1.1 up,
    // 0.22 less a frame, to the floor.
    {"omdu's stomp", 18, From::Standing, true, kA, -1, 56,
     {{0, 2, -0.8f, 0}, {5, 12, -4.8f, 0}, {8, 18, -5.88f, 0}, {9, 20, -5.8f, 0.01f}, {15, 20, -5.8f, 0.01f},
      {21, 20, -5.8f, 0.01f}, {22, 24.05f, -6.68f, 0.01f}, {25, 36.2f, -8, 0.01f}, {34, 72.65f, -0.08f, 0.01f},
      {35, 76.7f, kFloor, 0.01f, 8}},
     0, {}, DownedAhead},
    // Up and right held as she jumps off: both speeds (4.05 across, 1.125
    // up the depth) x 0.785.
    {"omdu's stomp, jumping off up and right", 18, From::Standing, true, kA, -1, 56,
     {{21, 20, -5.8f, 0.01f}, {22, 23.17925f, -6.68f, -0.873125f}, {35, 64.5095f, kFloor, -12.35375f, 8}},
     kUp | kRight, {}, DownedAhead},
    // Lorvanthe's jumps take the lighter step: eight frames of take-off
    // (rating 5), then from 4.2 up; held, the fifth air frame keeps 0.935 of
    // it and gravity is 0.15; tapped, the first air frame keeps 0.4 of it.
    {"lorvanthe's jump, C held", 8, From::Standing, true, kC, -1, 5,
     {{7, 0, 0, 0}, {8, 0, -4.2f, 0, 6}, {12, 0, -21, 0, 6}, {13, 0, -24.927f, 0, 6}, {14, 0, -28.704f, 0, 6},
      {39, 0, -74.379f, 0, 6}, {70, 0, -0.816f, 0, 6}, {71, 0, kFloor, 0, 8}},
     kC},
    {"lorvanthe's jump, C tapped", 8, From::Standing, true, kC, -1, 5,
     {{8, 0, -1.68f, 0, 6}, {13, 0, -10.08f, 0, 6}, {14, 0, -11.61f, 0, 6}, {24, 0, -18.66f, 0, 6},
      {39, 0, -1.11f, 0, 6}, {40, 0, kFloor, 0, 8}}},
    // Zanibe's fan sweep in a jump: 2.4 across, from 0.5 up; losing f² x 0.0058 more
    // a frame to frame 12, the floaty gravity 0.15 a frame all along.
    {"zanibe's fan sweep", 10, From::Jumping, true, kA, -1, 22,
     {{0, 2.4f, -0.35f, 0}, {6, 16.8f, -0.4368f, 0}, {12, 31.2f, -6.5728f, 0}, {27, 67.2f, -23.3728f, 0},
      {35, 86.4f, -18.5328f, 0}, {40, 98.4f, -10.6328f, 0}},
     0, {}, nullptr, 0, 9},
    {"zanibe's fan sweep facing left, up held", 10, From::Jumping, false, kA | kUp, -1, 22,
     {{0, -2.4f, -0.35f, -0.75f}, {12, -31.2f, -6.5728f, -9.75f}, {27, -67.2f, -23.3728f, -21}},
     0, {}, nullptr, 0, 9},
    // Her summons in a jump: up 1.2 a frame to frame 17, hanging to 84, then falling at 0.15 a frame more.
    {"zanibe's summons", 10, From::Jumping, true, kB, -1, 21,
     {{0, 0, -1.2f, 0}, {17, 0, -21.6f, 0}, {84, 0, -21.6f, 0}, {85, 0, -21.45f, 0}, {90, 0, -18.45f, 0},
      {100, 0, -1.2f, 0}},
     0, {}, nullptr, 0, 9},
    // Hempo's ice field as a computer player asks for it: gathering to frame
    // 18; from 19 a leap back at 1.8 a frame, up 1.6 (half of 3.2) a frame
    // for six frames from 20, then 0.22 less; landing at 44, standing 13 frames later.
    {"hempo's ice field", 23, From::Standing, true, 0, 60, 60,
     {{18, 0, 0, 0}, {19, -1.8f, 0, 0}, {20, -3.6f, -1.6f, 0}, {25, -12.6f, -9.6f, 0}, {30, -21.6f, -14.3f, 0},
      {43, -45, -0.78f, 0}, {44, -46.8f, kFloor, 0}, {56, -46.8f, kFloor, 0}, {57, -46.8f, kFloor, 0, 0}}},
    {"hempo's ice field facing left", 23, From::Standing, false, 0, 60, 60,
     {{19, 1.8f, 0, 0}, {25, 12.6f, -9.6f, 0}, {44, 46.8f, kFloor, 0}}},
    // Her lift of player 1 lying ahead: still for five frames; from the
    // throw on frame 5 back 1 a frame and up 0.75 (half of 1.5) a frame for
    // six frames, then 0.22 less, to the floor (frame 20); waiting there;
    // on frame 35 a hop forward at 1 a frame, up 2.75 less 0.22 a frame,
    // down on her back where it lands (frame 58).
    {"hempo's lift", 23, From::Standing, true, kB, -1, 40,
     {{4, 0, 0, 0}, {5, -1, -0.75f, 0}, {10, -6, -4.5f, 0}, {13, -9, -5.43f, 0}, {20, -16, kFloor, 0},
      {34, -16, kFloor, 0}, {35, -15, -2.53f, 0}, {46, -4, -15.84f, 0}, {57, 7, -2.53f, 0}, {58, 8, kFloor, 0, 33}},
     0, {}, DownedAhead},
    {"hempo's lift facing left", 23, From::Standing, false, kB, -1, 40,
     {{5, 1, -0.75f, 0}, {20, 16, kFloor, 0}, {46, 4, -15.84f, 0}, {58, -8, kFloor, 0, 33}}, 0, {}, DownedAhead},
};

TEST(HopsAndGlides, OfTheVolleysWalksRidesStompsGlidesAndLeapsOfTheLastGroups) { PlayAll(kLastGroups); }

// --- The slides of the moves begun out of a dash ----------------------------------------------

void HoldLight(MoveTimeline& fight) { HoldKind(fight, 0); }
void HoldKindTwo(MoveTimeline& fight) { HoldKind(fight, 2); }
void FullGauge(MoveTimeline& fight) { fight.State(0).collectCount = 32; }

// A move begun out of a dash slides on 2 a frame ahead (and 1 a frame up
// or down the depth with up or down held) for its first ten frames, then
// stands its ground.
std::vector<Spot> Slide(int action = -1, float dz = 0, int plainFrom = 99, int plain = -1) {
    auto as = [&](int frame) { return frame >= plainFrom ? plain : action; };
    return {{0, 2, 0, dz, as(0)}, {5, 12, 0, 6 * dz, as(5)}, {9, 20, 0, 10 * dz, as(9)}, {12, 20, 0, 10 * dz, as(12)}};
}

const std::vector<Glide> kSlides = {
    {"mobrin's three cuts", 7, From::Dashing, true, kB, -1, 13, Slide(13, 0, 3, 12)},
    {"mobrin's three cuts with a kind-2 object", 7, From::Dashing, true, kB, -1, 45, Slide(), 0, {}, HoldKindTwo},
    {"gavi's forward strike", 22, From::Dashing, true, kRight | kB, -1, 13, Slide(13, 0, 3, 12)},
    {"quistel's item swing", 6, From::Dashing, true, kB, -1, 45, Slide(), 0, {}, HoldLight},
    {"pemdo's doll strike", 2, From::Dashing, true, kB, -1, 45, Slide(), 0, {}, HoldLight},
    {"dosmel's gap throw", 11, From::Dashing, true, kA, -1, 56, Slide(), 0, {}, HoldLight},
    {"krafi's counter stance", 12, From::Dashing, true, kA, -1, 17, Slide()},
    {"falmir's charged B", 17, From::Dashing, true, kB, -1, 15, Slide(), kB},
    {"kesabo's thrust, up held", 29, From::Dashing, true, kUp | kB, -1, 13, Slide(13, -1, 3, 12)},
    {"ximora's shot", 26, From::Dashing, true, 0, 59, 59, Slide()},
    {"triml's charged strike", 3, From::Dashing, true, kRight | kB, -1, 13, Slide(13, 0, 3, 15), kB},
    {"bimeso's rising swing, down held", 15, From::Dashing, true, kRight | kDown | kB, -1, 13,
     Slide(13, 1, 3, 12)},
    {"tolven's charged B, up held", 1, From::Dashing, true, kUp | kB, -1, 15, Slide(-1, -1), kB},
    {"gorbal's charged B", 24, From::Dashing, true, kB, -1, 15, Slide(), kB},
    {"lufti's charged B", 27, From::Dashing, true, kB, -1, 15, Slide(), kB},
    {"lufti's triple sweep", 27, From::Dashing, true, kRight | kB, -1, 56, Slide(), 0, {}, StaggeringAhead},
    {"lufti's whirlwind", 27, From::Dashing, true, 0, 60, 60, Slide(), 0, {}, FullGauge},
    {"wonpaler's shock waves", 20, From::Dashing, true, kRight | kB, -1, 56, Slide(), 0, {}, StaggeringAhead},
    {"uvo's whirlwind", 28, From::Dashing, true, kRight | kB, -1, 56, Slide(), 0, {}, StaggeringAhead},
    {"lorvanthe's stance", 8, From::Dashing, true, 0, 60, 60, Slide()},
    // Out of a skid the slide is shorter by the skid's frames (its frame counter, 2 here).
    {"lorvanthe's stance out of a skid", 8, From::Skidding, true, 0, 60, 60,
     {{0, 2, 0, 0}, {7, 16, 0, 0}, {8, 16, 0, 0}, {12, 16, 0, 0}}, 0, {}, nullptr, 0, 3},
    {"sovek's ground shot, up held", 16, From::Dashing, true, kUp, 60, 60, Slide(60, -1)},
    {"belastu's scything circle", 21, From::Dashing, true, 0, 60, 60, Slide()},
    {"hempo's ice field", 23, From::Dashing, true, 0, 60, 60, Slide()},
    // Hovastri's ground burst adds its own 1.5 a frame ahead to frame 12.
    {"hovastri's ground burst", 19, From::Dashing, true, kRight | kB, -1, 57,
     {{0, 3.5f, 0, 0}, {9, 35, 0, 0}, {12, 39.5f, 0, 0}, {20, 39.5f, 0, 0}}, 0, {}, StaggeringAhead},
};

TEST(HopsAndGlides, OfTheSlidesOutOfADash) { PlayAll(kSlides); }

}  // namespace
