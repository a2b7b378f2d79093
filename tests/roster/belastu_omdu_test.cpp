// belastu and omdu: belastu's board (the air swing, the ride, the hop and
// leap, the coasting board, its draw hooks) and her scything circle, omdu's
// stomping special, both computer players' answers with their draws, and a
// scripted fight of the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "chara/kakutou_chara.h"
#include "foundation/game_info.h"
#include "foundation/input_devices.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/core/headless.h"
#include "platform/d3d/draw_record.h"
#include "roster/belastu_omdu.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/support/harness.h"
#include "tests/roster/roster_fixture.h"
#include "tests/roster/whole_fight.h"
#include "tests/support/move_timeline.h"

namespace {

using hmtest::MoveTimeline;
using hmtest::TimelineBox;
using hmtest::TimelineFrame;
using hmtest::TimelinePlayer;

// Both numbers are roster seats: they pick the character for the timeline fights below and for the
// four seats of the whole fight at the end.
constexpr int kOmdu = 18, kBelastu = 21;
constexpr float kDegree = 3.14159265358979f / 180.0f;

// --- The computer players' draws -------------------------------------------------------

struct ScytheHookCase {
    // One call of the hook. `request` is what the hook must leave behind, with -1 meaning the
    // caller's own value was not touched. `drawsMade` counts the random numbers it took: a case
    // out of range must take none, while a draw that fails still counts as one.
    const char* name;
    float dx, dz;  // the target from the player
    bool holding;
    bool drawWins;
    std::int32_t request;
    int drawsMade;
};

// c = |cos(dz / dx)|: at dx 300, dz 30 it is cos(0.1) = 0.995, so the
// window is 208.95 .. 338.3 along the distance.
const ScytheHookCase kScytheHookCases[] = {
    {"level, 210 away", 210, 0, false, true, 60, 1},
    {"level, 340 away", -340, 0, false, true, 60, 1},
    {"the draw fails", 250, 0, false, false, -1, 1},
    {"209 away: no draw", 209, 0, false, true, -1, 0},
    {"341 away: no draw", 341, 0, false, true, -1, 0},
    {"straight behind in depth, dx 0: the depth difference counts", 0, 300, false, true, 60, 1},
    {"dx 0, 200 deep is too near", 0, 200, false, true, -1, 0},
    {"the bearing narrows the window: 338.5 is too far", 338.5f * std::cos(std::atan(0.1f)),
     338.5f * std::sin(std::atan(0.1f)), false, true, -1, 0},
    {"holding an object: no draw", 250, 0, true, true, -1, 0},
};

TEST(BattleCPUBelastu, AsksForTheCircleAtARangeAlongTheBearing) {
    for (const ScytheHookCase& c : kScytheHookCases) {
        SCOPED_TRACE(c.name);
        rostertest::Duel duel;
        if (c.holding) duel.players[0].SetCarried(new FieldObject());
        duel.aim().x = duel.own().x + c.dx;
        duel.aim().z = duel.own().z + c.dz;
        BattleCPUBelastu cpu;
        // Seat 1 is the aim whose position was set above; the hook measures from seat 0 to this
        // one.
        cpu.target = 1;
        const unsigned seed = rostertest::SeedWithFirstChance(50, c.drawWins);
        // Seeded last, after the duel and the computer player are built, so the hook's draw is the
        // first one after the seed and DrawsSince counts nothing else.
        hm::srand(seed);
        std::int32_t request = -1;
        // The hook answers with a word of keys, and 0 means it presses nothing: the circle is
        // asked for through `request` alone.
        EXPECT_EQ(cpu.DownDownSpecialHook(&request, &duel.players[0], duel.players.get()), 0);
        EXPECT_EQ(request, c.request);
        EXPECT_EQ(rostertest::DrawsSince(seed), c.drawsMade);
    }
}

// The first seed whose first two draws modulo 3 are the given ones.
unsigned SeedForThrees(int first, int second) {
    // Trying the seeds leaves the generator two draws past the seed found, so the caller has to
    // call srand with the result before using it. The search has no upper end and relies on every
    // pair of 0 to 2 turning up for some seed.
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        const int a = hm::rand() % 3;
        const int b = hm::rand() % 3;
        if (a == first && b == second) return seed;
    }
}

// The draws are each 0 to 2. In depth 1 is up and 2 is down; across 1 is left and 2 is right; 0
// presses neither way. The depth draw comes first, which the last case shows: 2 then 0 gives down
// alone.
struct SteerCase {
    const char* name;
    std::int16_t twoFramesBefore;  // the history's second-newest word
    int depthDraw, acrossDraw;
    std::uint16_t word;
};

const SteerCase kOmduSteerCases[] = {
    {"A, neither way", 0, 0, 0, INPUT_A},
    {"A released two frames before: A again, up and left", INPUT_DOWN, 1, 1, INPUT_A | INPUT_UP | INPUT_LEFT},
    {"A held two frames before: no A, down and right", INPUT_A, 2, 2, INPUT_DOWN | INPUT_RIGHT},
    {"only the depth draw comes up", INPUT_A, 2, 0, INPUT_DOWN},
};

TEST(BattleCPUOmdu, MashesAAndWandersWhileStomping) {
    for (const SteerCase& c : kOmduSteerCases) {
        SCOPED_TRACE(c.name);
        rostertest::Duel duel;
        // The hook is called directly here, so the duel's player is put into the stomp by hand.
        duel.own().action = 56;
        // The words go in oldest first. The 0 pushed afterwards becomes the newest, leaving this
        // one second-newest, the place the hook looks at to decide whether A may go down again.
        // Swapping the two pushes would make every case answer with A.
        duel.players[0].PushInput(static_cast<std::uint16_t>(c.twoFramesBefore), -1);
        duel.players[0].PushInput(0, -1);
        BattleCPUOmdu cpu;
        cpu.target = 1;
        const unsigned seed = SeedForThrees(c.depthDraw, c.acrossDraw);
        hm::srand(seed);
        std::int32_t request = -1;
        EXPECT_EQ(cpu.Steer56Hook(&request, &duel.players[0], duel.players.get()), c.word);
        // Steering goes out through the returned word, so the request has to stay as the caller
        // set it.
        EXPECT_EQ(request, -1);
        EXPECT_EQ(rostertest::DrawsSince(seed), 2) << "two draws whatever they give";
    }
}

// --- belastu's scything circle ---------------------------------------------------------

using rostertest::Holding;
using rostertest::InCooldown;
using rostertest::Jumped;
using rostertest::Nothing;
using rostertest::Paired;

// In each row the first flag says whether the taps and B are given, as against a computer player's
// request, and the second whether the circle may start. The two rows holding an object show that a
// request gets no way round the empty hands.
TEST(Belastu, TheCircleStartsFromTheTapsOrARequestWithEmptyHands) {
    titletest::DataFolder();
    rostertest::ExpectDownDownSpecial(kBelastu, 43, {
        {"the taps and B", Nothing, true, true},
        {"a computer player's request", Nothing, false, true},
        {"holding an object", Holding, true, false},
        {"a request holding an object", Holding, false, false},
        {"in cooldown", InCooldown, false, false},
        {"paired", Paired, true, false},
        {"in the air the check is not asked", Jumped, true, false},
    });
}

// The centre of box k of frame f: s across and -c in depth, the angle
// carrying the facing.
struct Centre {
    float across, depth;
};
// The five boxes of a frame are 5 degrees apart and the frame turns 20, so box 4 of one frame and
// box 0 of the next share an angle and leave no gap. Frame 14 covers -20 to 0 degrees, and its box
// 4 sits at across 0, depth -54.25. Facing left negates the angle, which mirrors the across part
// and leaves the depth as it was, cosine being even.
Centre BoxCentre(int f, int k, bool facingRight) {
    const float degrees = static_cast<float>(20 * f + 5 * k - 300);
    const float theta = (facingRight ? degrees : -degrees) * kDegree;
    return {223.125f * std::sin(theta), -54.25f * std::cos(theta)};
}

// What the boxes of one frame must carry. `factor` multiplies the B points, which the test works
// out for itself, so the table holds no damage figures.
struct SweepFrame {
    int frame;
    std::size_t boxes;
    float y0;
    int kind;
    float factor;            // of the B points
    std::int16_t status;     // hit status given to the victim, 0 none
    bool followsSweep;       // first id slot: the sweep's id
};

// The rows sit on both sides of each change: no box on 13 and the first five on 14, the hit status
// gone after 24, the sweep giving way to the launch between 30 and 31, and nothing left on 35.
const SweepFrame kSweepFrames[] = {
    {13, 0, 0, 0, 0, 0, false},
    {14, 5, -20, 0, 2.5f, 3, false},
    {24, 5, -20, 0, 2.5f, 3, false},
    {25, 5, -20, 0, 2.5f, 0, false},
    {30, 5, -20, 0, 2.5f, 0, false},
    {31, 5, -40, 2, 1.5f, 0, true},
    {34, 5, -40, 2, 1.5f, 0, true},
    {35, 0, 0, 0, 0, 0, false},
};

TEST(Belastu, TheCircleSweepsFiveBoxesAFrameAroundHerThenLaunches) {
    titletest::DataFolder();
    for (bool right : {true, false}) hmtest::RunInChild([&] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        MoveTimeline fight({.roster = kBelastu});
        fight.Place(0, 400, 233, right);
        // No keys, and a request for 60, the same number the computer player's hook writes. The
        // special therefore starts on the first step, which is why its frames and the timeline's
        // indices agree.
        fight.Step(0, 60);
        fight.Run(0, 70);
        const auto& frames = fight.Frames();
        // Frame k of the move is Frames()[k].
        std::int16_t sweepId = 0;
        float perPoint = 0;  // the B points of the profile, from the first sweep box
        for (const SweepFrame& row : kSweepFrames) {
            SCOPED_TRACE(row.frame);
            const TimelineFrame& at = frames[row.frame];
            // Guards the table's reading: if the move started a step late, each row would be
            // compared with the wrong frame.
            ASSERT_EQ(at.player[0].actionFrames, row.frame);
            const std::vector<TimelineBox> own = rostertest::OwnBoxes(at);
            ASSERT_EQ(own.size(), row.boxes);
            for (std::size_t k = 0; k < own.size(); ++k) {
                const TimelineBox& b = own[k];
                const Centre centre = BoxCentre(row.frame, static_cast<int>(k), right);
                const float x = at.player[0].x, z = at.player[0].z;
                EXPECT_NEAR(b.worldX0, x + centre.across - 17, 0.01);
                EXPECT_NEAR(b.worldX1, x + centre.across + 17, 0.01);
                EXPECT_NEAR(b.worldZ0, z + centre.depth - 16, 0.01);
                EXPECT_NEAR(b.worldZ1, z + centre.depth + 16, 0.01);
                // Heights count downwards, so y0 is the upper edge. The sweep's boxes are 10 high,
                // from -20 to -10, and the launch's 30 high, from -40 to -10.
                EXPECT_FLOAT_EQ(b.relative.y0, row.y0);
                EXPECT_FLOAT_EQ(b.relative.y1, -10);
                EXPECT_EQ(b.kind, row.kind);
                EXPECT_EQ(b.reaction, 4);
                EXPECT_EQ(b.knockDown, 1);
                EXPECT_EQ(b.noBonus, 1);
                EXPECT_FLOAT_EQ(b.knockY, -4.5f);
                EXPECT_EQ(b.sparkKind, 1);
                EXPECT_EQ(b.launchStatus, row.status);
                // Taken once, from the first box of frame 14, and kept for the rows after it. What
                // is really checked is the proportion: if the sweep box shows 25, a point is worth
                // 10 and the launch boxes must show 15.
                if (perPoint == 0) perPoint = b.damage / row.factor;
                EXPECT_FLOAT_EQ(b.damage, perPoint * row.factor);
                // Kept from the first box in the same way, with 0 standing for not seen yet. All
                // sweep boxes must share this id, while the launch boxes have an id of their own
                // and name the sweep's in their first follow slot.
                if (sweepId == 0) sweepId = b.attackId;
                if (row.followsSweep) {
                    EXPECT_NE(b.attackId, sweepId);
                    EXPECT_EQ(b.followIds[0], sweepId);
                } else {
                    EXPECT_EQ(b.attackId, sweepId);
                }
            }
        }
        EXPECT_EQ(frames[14].sounds, (std::vector<int>{47, 4}));
        // The blade, frames 14 to 37, at the height -20: a long faint scythe
        // tilted back in depth, sweeping 20 degrees a frame from -160.
        for (int f = 13; f <= 38; ++f) {
            SCOPED_TRACE(f);
            const hmtest::TimelinePlayer& p = frames[f].player[0];
            std::vector<hmtest::EffectRow> blade;
            // Facing right, frame 14 has the angle -160 + 20 * 4 = -80 degrees; facing left it is
            // -160 - 80 = -240. The blade is still made for three frames after the last boxes of
            // frame 34. On frames 13 and 38 the expected list stays empty, so any blade there
            // fails.
            if (f >= 14 && f <= 37)
                blade.push_back(
                    {.anim = 0, .x = p.x, .y = -20, .z = p.z,
                     .look = hmtest::EffectLook{.life = 3, .fadeStart = 1, .colour = 0x54FFFFFF, .flip = right,
                                                .scaleX = 4.375f, .scaleY = 1.00625f,
                                                .angle = -2.7925243f + rostertest::Radians(20.0f * static_cast<float>(right ? f - 10 : 10 - f)),
                                                .tilt = -1.3447f, .pivotX = 64, .pivotY = 64, .order = 1}});
            EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(frames[f], 0), blade));
        }
        // The special lasts 64 frames, 0 to 63, and she is back in action 0 on the next one.
        EXPECT_EQ(frames[63].player[0].action, 60);
        EXPECT_EQ(frames[64].player[0].action, 0);
    });
}

// --- belastu's board --------------------------------------------------------------------

KakutouCharaBelastu& Belastu(MoveTimeline& fight) { return *dynamic_cast<KakutouCharaBelastu*>(fight.Behaviour(0)); }

// The board's streaks (animation 2 of her sheet) made in a frame.
std::vector<hmtest::TimelineEffect> Wakes(const TimelineFrame& frame) {
    std::vector<hmtest::TimelineEffect> out;
    // The maker of the effect is not looked at, so the tests that use this count on no other
    // player showing animation 2 of a sheet of their own.
    for (const hmtest::TimelineEffect& e : frame.effects)
        if (e.ownSheet && e.anim == 2) out.push_back(e);
    return out;
}

// The board's wake for belastu at p from the point (x, y, z): a streak
// reaching 42 ahead of the point, stretched by the board's `speed`, of the
// alpha given; its height jittered by 0.05 (r(10) - r(10)), read back from
// the wake `made` shows, and narrowing 0.0666 a frame for `shrink` frames.
// The jitter is kept in `jitters`.
hmtest::EffectRow Wake(const TimelinePlayer& p, float x, float y, float z, float speed, int alpha, int shrink,
                       const hmtest::TimelineEffect& made, std::set<int>* jitters = nullptr) {
    const bool right = p.facingRight != 0;
    const float narrowed = 0.0666f * static_cast<float>(shrink);
    // The jitter can only be a whole number from -9 to 9, which makes 19 steps of 0.05 starting at
    // -0.45. A height of 1.15 with no narrowing gives 0.15, the step of index 12, so jitter 3. One
    // frame into the fade the same jitter shows as 1.0834, and adding back 0.0666 finds it again.
    const int jitter = rostertest::DrawShown(made.look.scaleY - 1.0f + narrowed, -0.45f, 0.05f, 19) - 9;
    EXPECT_GE(jitter, -9) << "no two draws give the wake's height";
    if (jitters) jitters->insert(jitter);
    // The streak is placed 42 ahead and offset 42 back, both by the facing. Its length grows with
    // the size of the speed and not its sign: at 10 or at -10 the scale is 1.4. Only the jitter
    // comes from the observed wake; everything else is worked out independently of it.
    return {.anim = 2, .x = x + rostertest::Dir(right) * 42.0f, .y = y, .z = z,
            .look = hmtest::EffectLook{.life = 1, .fadeStart = 1, .colour = rostertest::WhiteWithAlpha(alpha),
                                       .flip = right, .scaleX = std::fabs(speed) * 0.04f + 1.0f,
                                       .scaleY = 1.0f + 0.05f * static_cast<float>(jitter) - narrowed,
                                       .offsetX = -rostertest::Dir(right) * 42.0f}};
}

// A board left behind at (300, y, 233), fully shown, coasting at `speed`.
KakutouCharaBelastu& LeaveBoard(MoveTimeline& fight, float y, float speed) {
    // Writes straight into the live behaviour and hands the same object back, so the caller sees
    // it change with each step. `boardVisible` is not set here: the coasting step turns it on.
    KakutouCharaBelastu& b = Belastu(fight);
    b.boardActive = 1;
    b.boardAlpha = 255;
    b.boardX = 300;
    b.boardZ = 233;
    b.boardY = y;
    b.boardSpeed = speed;
    return b;
}

// A jump and the air B at its top: Last() is the air attack's frame 0.
void JumpAndAirB(MoveTimeline& fight) {
    fight.Step(INPUT_C);
    // Waits for the jump to leave the ground, action 6, and gives up after 12 frames, so a jump
    // that never starts fails at the assertion instead of looping on. The four frames after it
    // carry her up before B is pressed.
    for (int f = 0; f < 12 && fight.State(0).action != 6; ++f) fight.Step(0);
    ASSERT_EQ(fight.State(0).action, 6);
    fight.Run(0, 4);
    fight.Step(INPUT_B);
    ASSERT_EQ(fight.Last().player[0].action, 21);
}

// Steps until the ride begins (the air swing landed); its frame 0 is Last().
void UntilTheRide(MoveTimeline& fight) {
    // scratch[3] is the step of the air attack: 0 the swing, 1 the ride, 2 the hop off, 3 the
    // leap. The limit of 80 frames ends the wait if she never lands.
    for (int f = 0; f < 80 && fight.Last().player[0].scratch[3] != 1; ++f) fight.Step(0);
    ASSERT_EQ(fight.Last().player[0].scratch[3], 1);
}

// Each turn of the loop compares the live board with the frame just recorded, and only then steps,
// so both always belong to the same frame of the swing.
TEST(Belastu, TheAirSwingShowsTheBoardUnderHerAndStrikesFromFrameFive) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kBelastu});
        fight.Place(0, 400, 233, true);
        JumpAndAirB(fight);
        const std::size_t start = fight.Frames().size() - 1;
        EXPECT_EQ(fight.Last().player[0].animId, 41);
        EXPECT_EQ(Belastu(fight).boardActive, 1);
        EXPECT_EQ(Belastu(fight).boardFacing, 1);
        int alpha = 0;
        for (int k = 0; fight.Last().player[0].scratch[3] == 0; ++k) {
            SCOPED_TRACE(k);
            const TimelineFrame& at = fight.Frames()[start + k];
            const KakutouCharaBelastu& b = Belastu(fight);
            // Frame 0 already counts, so it shows 42 and not 0. Frame 5 shows 252, and frame 6
            // would be 294 and is held at 255.
            alpha = std::min(alpha + 42, 255);
            EXPECT_EQ(b.boardAlpha, alpha);
            EXPECT_EQ(b.boardVisible, 1);
            const float y = at.player[0].y;
            // The board hangs 20 below her but no lower than 4. With her at -30 it is at -10 in
            // cell 0; with her at -10 it would be at 10, so it is held at 4 and changes to cell 1.
            // Exactly 4 still counts as cell 0.
            EXPECT_FLOAT_EQ(b.boardY, std::min(y + 20.0f, 4.0f));
            EXPECT_EQ(b.boardCell, y + 20.0f > 4.0f ? 1 : 0);
            const auto own = rostertest::OwnBoxes(at);
            ASSERT_EQ(own.size(), k >= 5 ? 1u : 0u);
            if (k >= 5) {
                // Boxes are measured from her own height, so the board's has to be taken relative
                // to it. In the air that difference is 20 and the box runs from -15 to -5; once
                // the board is held at 4 the box moves up relative to her as she sinks.
                rostertest::ExpectGeometry(own[0], hmtest::BoxGeometry{-10, 25, b.boardY - y - 35, b.boardY - y - 25, -18, 17});
                EXPECT_FLOAT_EQ(own[0].knockX, 2.4f);
                EXPECT_FLOAT_EQ(own[0].knockY, -6.7f);
                EXPECT_EQ(own[0].sparkKind, 1);
                EXPECT_EQ(own[0].attackId, at.player[0].scratch[4]);
            }
            ASSERT_LT(k, 80);
            fight.Step(0);
        }
        // Landed: the ride, the board hidden under her.
        const TimelinePlayer& landed = fight.Last().player[0];
        EXPECT_EQ(landed.action, 21);
        EXPECT_EQ(landed.animId, 42);
        EXPECT_EQ(landed.actionFrames, 0);
        EXPECT_EQ(Belastu(fight).boardVisible, 0);
    });
}

TEST(Belastu, TheRideGathersSpeedWithoutLimitAndStrikesHarderAtSpeed) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kBelastu});
        fight.Place(0, 100, 233, true);
        JumpAndAirB(fight);
        UntilTheRide(fight);
        // The speed she lands with is the starting point, and the loop adds each frame's gain to
        // it. Without it the expected speeds would depend on the jump before the ride.
        float vx = fight.Last().player[0].Speed(0);
        float slowDamage = 0;
        bool sawFast = false;
        std::set<int> jitters;
        for (int k = 1; k <= 30; ++k) {
            SCOPED_TRACE(k);
            const TimelineFrame& at = fight.Step(0);
            ASSERT_EQ(at.player[0].action, 21);
            // The gain itself grows by 0.02 a frame and is cut to three quarters from frame 16.
            // Frames 1 to 15 add 2.4 together and frames 16 to 30 another 5.175, so thirty frames
            // are enough to pass 6.1.
            vx += 0.02f * static_cast<float>(k) * (k >= 16 ? 0.75f : 1.0f);
            EXPECT_NEAR(at.player[0].Speed(0), vx, 1e-4);
            EXPECT_FLOAT_EQ(at.player[0].y, 0.0f);
            const auto own = rostertest::OwnBoxes(at);
            ASSERT_EQ(own.size(), 2u);
            rostertest::ExpectGeometry(own[0], hmtest::BoxGeometry{-16, 38, 4 - 17, 4, -20, 19});
            EXPECT_EQ(own[0].kind, 0);
            EXPECT_EQ(own[0].reaction, 4);
            EXPECT_EQ(own[0].knockDown, 1);
            EXPECT_FLOAT_EQ(own[0].knockX, 2.4f);
            EXPECT_FLOAT_EQ(own[0].knockY, -6.7f);
            EXPECT_EQ(own[0].sparkKind, 1);
            EXPECT_EQ(own[0].attackId, at.player[0].scratch[4]);
            // The second box starts at the same back edge as the first but reaches 10 further
            // ahead and 18 higher. It carries no attack id.
            rostertest::ExpectGeometry(own[1], hmtest::BoxGeometry{-16, 48, 4 - 35, 4, -20, 19});
            EXPECT_EQ(own[1].kind, 10);
            EXPECT_EQ(own[1].guardClass, 2);
            EXPECT_EQ(own[1].attackId, 0);
            if (vx < 6.1f) {
                // The last damage seen below 6.1 is the measure for the heavy one: the plain box
                // strikes at 2.8 times a point and the heavy one at 4.0, so 28 would become 40.
                // This needs at least one slow frame before the first fast one.
                slowDamage = own[0].damage;
            } else {
                sawFast = true;
                EXPECT_FLOAT_EQ(own[0].damage, slowDamage / 2.8f * 4.0f);
            }
            EXPECT_EQ(Belastu(fight).boardVisible, 0);
            // Her speed is copied to the board on each ride frame, so the board already has it
            // when the ride is broken off and it has to coast alone.
            EXPECT_FLOAT_EQ(Belastu(fight).boardSpeed, at.player[0].Speed(0));
            // Her wake at full strength, from just above her feet.
            const TimelinePlayer& p = at.player[0];
            const std::vector<hmtest::TimelineEffect> wake = Wakes(at);
            ASSERT_EQ(wake.size(), 1u);
            EXPECT_TRUE(hmtest::EffectIs(wake[0], Wake(p, p.x, p.y - 6.0f, p.z, p.Speed(0), 255, 0, wake[0], &jitters)));
        }
        // Without this the loop could pass with the heavy box never checked at all.
        EXPECT_TRUE(sawFast);
        // Its height jitters both ways.
        EXPECT_LT(*jitters.begin(), -3);
        EXPECT_GT(*jitters.rbegin(), 3);
    });
}

// The ride's two speeds count from the speed itself: the ride box strikes
// harder from exactly 6.1 across, and a press hops her off from exactly
// 2.0; the float just below either is short of it.
TEST(Belastu, TheHeavyRideAndTheHopBeginAtExactlyTheirSpeeds) {
    const struct {
        const char* name;
        float speed;
        bool below;
        std::uint16_t press;
    } cases[] = {
        {"6.1 across: the heavy box", 6.1f, false, 0},
        {"just under 6.1: the plain box", 6.1f, true, 0},
        {"2.0 across: a press hops off", 2.0f, false, INPUT_A},
        {"just under 2.0: no hop", 2.0f, true, INPUT_A},
    };
    titletest::DataFolder();
    for (const auto& c : cases) hmtest::RunInChild([&c] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = kBelastu});
        fight.Place(0, 100, 233, true);
        JumpAndAirB(fight);
        UntilTheRide(fight);
        // One plain ride frame gives the light damage to compare with. It is also ride frame 1, so
        // the frame under test is the second, whose gain is 0.04.
        const float slowDamage = rostertest::OwnBoxes(fight.Step(0))[0].damage;
        // The frame's speed is the one it starts with plus its gain.
        const int f = fight.Last().player[0].actionFrames + 1;
        const float gain = 0.02f * static_cast<float>(f) * (f >= 16 ? 0.75f : 1.0f);
        // The subtraction is rounded, so adding the gain back may miss the limit by a float or so.
        // The two loops move the start one float at a time until the sum is exactly the limit; for
        // the cases below it, the next loop goes down until the sum falls short. The gain has to
        // be worked out just as the ride does it, or the exact sum is lost.
        float start = c.speed - gain;
        while (start + gain > c.speed) start = std::nextafter(start, 0.0f);
        while (start + gain < c.speed) start = std::nextafter(start, c.speed);
        if (c.below)
            while (start + gain >= c.speed) start = std::nextafter(start, 0.0f);
        // The ride keeps its speed across in this scratch slot and adds the frame's gain to it, so
        // the value written here is the speed before the step.
        fight.Behaviour(0)->SetScratchFloat(10, start);
        const TimelineFrame& at = fight.Step(c.press);
        const TimelinePlayer& p = at.player[0];
        // Confirms that the speed came out on the intended side of the limit; otherwise the checks
        // after it would say nothing about where the limit lies.
        if (c.below) {
            ASSERT_LT(p.Speed(0), c.speed);
        } else {
            ASSERT_EQ(p.Speed(0), c.speed);
        }
        const bool hop = c.press != 0 && !c.below;
        EXPECT_EQ(p.scratch[3], hop ? 2 : 1);
        const auto own = rostertest::OwnBoxes(at);
        ASSERT_FALSE(own.empty());
        // Only the first case is heavy. The hop at 2.0 still has the ride's box on the frame of
        // the press, with the plain damage.
        const bool heavy = c.speed == 6.1f && !c.below;
        EXPECT_FLOAT_EQ(own[0].damage, heavy ? slowDamage / 2.8f * 4.0f : slowDamage);
    });
}

TEST(Belastu, TheRideSteersInDepthWithinOne) {
    titletest::DataFolder();
    for (std::uint16_t key : {INPUT_UP, INPUT_DOWN}) hmtest::RunInChild([&] {
        MoveTimeline fight({.roster = kBelastu});
        fight.Place(0, 100, 233, true);
        JumpAndAirB(fight);
        UntilTheRide(fight);
        const float sign = key == INPUT_UP ? -1.0f : 1.0f;
        for (int k = 1; k <= 70; ++k) {
            fight.Step(key);
            ASSERT_EQ(fight.Last().player[0].action, 21);
            // Her speed in depth grows by 0.015 a frame: 0.15 after ten, and held at 1 from the
            // 67th, which is why the loop runs to 70. Up is the negative way in depth.
            EXPECT_NEAR(fight.Last().player[0].Speed(2), sign * std::min(0.015f * k, 1.0f), 1e-4) << k;
        }
    });
}

struct HopCase {
    const char* name;
    int pressAt;     // ride frame of the press
    std::uint16_t button;
    bool hops;
};

// The two frames lie on either side of the speed 2.0. The gains up to frame 10 add up to 1.1 and
// up to frame 14 to 2.1, before the little she lands with.
const HopCase kHopCases[] = {
    {"A at speed", 14, INPUT_A, true},
    {"B at speed", 14, INPUT_B, true},
    {"C at speed", 14, INPUT_C, true},
    {"too slow at frame 10", 10, INPUT_A, false},
};

TEST(Belastu, APressAtSpeedHopsOffAndTheBoardShootsOn) {
    titletest::DataFolder();
    for (const HopCase& c : kHopCases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = kBelastu});
        fight.Place(0, 100, 233, true);
        JumpAndAirB(fight);
        UntilTheRide(fight);
        // Frame 0 of the ride is already the last one recorded, so one frame fewer is run and the
        // press falls on ride frame `pressAt`.
        fight.Run(0, c.pressAt - 1);
        const TimelinePlayer before = fight.Last().player[0];
        const TimelineFrame& pressed = fight.Step(c.button);
        const TimelinePlayer& p = pressed.player[0];
        if (!c.hops) {
            EXPECT_LT(std::fabs(p.Speed(0)), 2.0f);
            EXPECT_EQ(p.scratch[3], 1);
            return;
        }
        ASSERT_GE(std::fabs(p.Speed(0)), 2.0f);
        EXPECT_EQ(p.scratch[3], 2);
        EXPECT_EQ(p.animId, 3);
        EXPECT_EQ(p.actionFrames, 0);
        // The hop lifts her by 12 at once, on the frame of the press, and the board shows again
        // because she no longer stands on it.
        EXPECT_FLOAT_EQ(p.y, before.y - 12.0f);
        EXPECT_EQ(Belastu(fight).boardCell, 3);
        EXPECT_EQ(Belastu(fight).boardVisible, 1);
        fight.Step(0);
        const float rideSpeed = fight.Last().player[0].Speed(0);
        const TimelineFrame& leap = fight.Step(0);  // the hop's frame 2
        EXPECT_EQ(leap.player[0].scratch[3], 3);
        EXPECT_EQ(leap.player[0].animId, 4);
        // The leap adds 3.375 to the speed of the ride, and the board gets the same speed as she
        // does. They part from the next frame on, when the board starts to brake.
        EXPECT_NEAR(leap.player[0].Speed(0), rideSpeed + 3.375f, 1e-4);
        EXPECT_FLOAT_EQ(leap.player[0].Speed(1), -3.5f);
        EXPECT_EQ(leap.sounds, (std::vector<int>{13}));
        EXPECT_FLOAT_EQ(Belastu(fight).boardSpeed, rideSpeed + 3.375f);
        EXPECT_EQ(Belastu(fight).boardAlpha, 255);
        // The leap: the board brakes on its own, keeps cell 3 to counter 2,
        // then 2, then 1; on the leap's fifth frame she falls and the board goes.
        // Its streak fades by 17 a frame and narrows by 0.0666, about its
        // jitter of two draws.
        float speed = rideSpeed + 3.375f;
        for (int k = 1; k <= 4; ++k) {
            SCOPED_TRACE(k);
            const TimelineFrame& at = fight.Step(0);
            ASSERT_EQ(at.player[0].action, 21);
            speed *= 0.95f;
            EXPECT_NEAR(Belastu(fight).boardSpeed, speed, 1e-4);
            // The counter checked below has already gone on to k, while the cell was chosen from
            // its value before that. So the third frame still shows cell 3, for counter 2, and the
            // fourth is the first with cell 2.
            EXPECT_EQ(Belastu(fight).boardCell, k <= 3 ? 3 : 2);
            EXPECT_EQ(Belastu(fight).boardCounter, k);
            const std::vector<hmtest::TimelineEffect> wake = Wakes(at);
            ASSERT_EQ(wake.size(), 1u);
            const KakutouCharaBelastu& board = Belastu(fight);
            // The streak starts 11 above the board's own height. Its alpha goes 238, 221, 204, 187
            // over the four frames.
            EXPECT_TRUE(hmtest::EffectIs(wake[0], Wake(at.player[0], board.boardX, board.boardY - 11.0f, board.boardZ,
                                                        speed, 17 * (15 - k), k, wake[0])));
        }
        const TimelineFrame& falls = fight.Step(0);
        EXPECT_EQ(falls.player[0].action, 9);
        // When the leap ends in her fall the board is switched off at once, without the slow fade
        // of a board left behind by a broken ride.
        EXPECT_EQ(Belastu(fight).boardActive, 0);
        EXPECT_EQ(Belastu(fight).boardVisible, 0);
    });
}

// The board as the coasting step leaves it each frame.
struct CoastFrame {
    // Cell 3 shows for three frames and cell 2 for six before cell 1. The alpha stays full for six
    // frames and then loses 25 a frame: 230, 205, 180, 155.
    std::int16_t cell, alpha;
    bool visible, active;
};

TEST(Belastu, ABoardLeftBehindCoastsSlowsAndFades) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kBelastu});
        fight.Place(0, 100, 233, true);
        JumpAndAirB(fight);
        UntilTheRide(fight);
        fight.Run(0, 3);
        // A blow ends the ride: the board is left behind at her speed.
        KakutouCharaBelastu& b = Belastu(fight);
        // Action and counter are written by hand instead of letting somebody hit her. Leaving
        // action 21 is enough to start the coasting. The counter goes back to 0 because the
        // streak's fade is counted on it.
        fight.State(0).action = 0;
        fight.State(0).actionFrames = 0;
        const float speed0 = b.boardSpeed;
        const float x0 = b.boardX;
        constexpr CoastFrame kCoast[] = {
            {3, 255, true, true}, {3, 255, true, true}, {3, 255, true, true}, {2, 255, true, true},
            {2, 255, true, true}, {2, 255, true, true}, {2, 230, true, true}, {2, 205, true, true},
            {2, 180, true, true}, {1, 155, true, true},
        };
        // The swing fades the board in by 42 a frame, so how far it got depends on the jump. Set
        // to full, the table's fade starts from 255 whatever happened before.
        b.boardAlpha = 255;
        float speed = speed0, x = x0;
        for (std::size_t k = 0; k < std::size(kCoast); ++k) {
            SCOPED_TRACE(k);
            const TimelineFrame& at = fight.Step(0);
            // Its streak fades by 17 a frame of hers.
            const std::vector<hmtest::TimelineEffect> wake = Wakes(at);
            ASSERT_EQ(wake.size(), 1u);
            const int frames = at.player[0].actionFrames;
            // The brake comes before the move: a board at 10 slows to 9.5 and then moves 9.5. The
            // other order would put it half a unit further on in the first frame.
            speed *= 0.95f;
            x += speed;
            EXPECT_TRUE(hmtest::EffectIs(wake[0], Wake(at.player[0], b.boardX, b.boardY - 11.0f, b.boardZ, b.boardSpeed,
                                                        std::max(0, 17 * (15 - frames)), frames, wake[0])));
            EXPECT_EQ(b.boardCell, kCoast[k].cell);
            EXPECT_EQ(b.boardAlpha, kCoast[k].alpha);
            EXPECT_EQ(b.boardVisible != 0, kCoast[k].visible);
            EXPECT_EQ(b.boardActive != 0, kCoast[k].active);
            EXPECT_NEAR(b.boardSpeed, speed, 1e-4);
            EXPECT_NEAR(b.boardX, x, 1e-3);
        }
        // From 155 the same 25 a frame needs seven more frames to reach nothing, well inside the
        // limit of 40. The last step would go below zero, and the final check wants exactly 0.
        for (int k = 0; k < 40 && b.boardActive; ++k) fight.Step(0);
        EXPECT_EQ(b.boardActive, 0);
        EXPECT_EQ(b.boardVisible, 0);
        EXPECT_EQ(b.boardAlpha, 0);
    });
}

TEST(Belastu, ACoastingBoardFasterThanFifteenBrakesHarder) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kBelastu});
        fight.Place(0, 300, 233, true);
        KakutouCharaBelastu& b = LeaveBoard(fight, 4, 16.0f);
        fight.Step(0);
        // 16 slows to 15.2 by the usual brake and to 9.88 by the harder one. The next frame gives
        // 9.386, with the usual brake alone. Both 16 and 15.2 are above 15, so this does not tell
        // which of the two is compared with the limit.
        EXPECT_NEAR(b.boardSpeed, 16.0f * 0.95f * 0.65f, 1e-4);
        fight.Step(0);
        EXPECT_NEAR(b.boardSpeed, 16.0f * 0.95f * 0.65f * 0.95f, 1e-4) << "below 15 only the usual brake";
    });
}

TEST(Belastu, ACoastingBoardPassesAWallByOneFrameThenStops) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kBelastu});
        fight.Place(0, 300, 233, true);
        fighttest::AddWall(325);
        KakutouCharaBelastu& b = LeaveBoard(fight, 4, 10.0f);
        // The first step is 10 * 0.95 = 9.5 and the second 9.5 * 0.95 = 9.025. That one ends at
        // 318.525 and is stopped, although the board's x is still short of the wall's 325.
        fight.Step(0);
        EXPECT_NEAR(b.boardX, 309.5f, 1e-3);
        EXPECT_FLOAT_EQ(b.boardSpeed, 9.5f) << "short of the wall";
        fight.Step(0);
        EXPECT_NEAR(b.boardX, 309.5f + 9.025f, 1e-3) << "the whole step, though the wall cut it short";
        // The speed drops to exactly 0 and is not merely braked; that is what keeps the board in
        // place on the third step.
        EXPECT_EQ(b.boardSpeed, 0.0f);
        fight.Step(0);
        EXPECT_NEAR(b.boardX, 309.5f + 9.025f, 1e-3);
    });
}

struct CrashCase {
    const char* name;
    float hitPoints, after;
};

// The loss never takes her below 0.1. From 50 she goes to 40, while both 5 and 10 end at 0.1, so a
// crash alone cannot knock her out.
const CrashCase kCrashCases[] = {
    {"ten points", 50, 40},
    {"never the last ones", 5, 0.1f},
    {"never out with exactly ten left", 10, 0.1f},
};

TEST(Belastu, RidingIntoAWallCostsTenHitPointsAndFivePointsOnceAndThrowsHerBack) {
    titletest::DataFolder();
    for (const CrashCase& c : kCrashCases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = kBelastu});
        fight.Place(0, 300, 233, true);
        fight.State(0).hitPoints = c.hitPoints;
        fight.State(0).matchPoints = 30;
        fighttest::AddWall(420);
        JumpAndAirB(fight);
        UntilTheRide(fight);
        // Rides until action 21 is left, whenever the wall is reached; the limit only stops the
        // loop if the crash never comes.
        for (int k = 0; k < 200 && fight.Last().player[0].action == 21; ++k) fight.Step(0);
        const TimelinePlayer& p = fight.Last().player[0];
        EXPECT_EQ(p.action, 31);
        EXPECT_FLOAT_EQ(p.hitPoints, c.after);
        EXPECT_EQ(fight.State(0).matchPoints, 30 - 5) << "and 5 of her points";
        EXPECT_LT(p.x, 420.0f);
        EXPECT_EQ(Belastu(fight).boardActive, 1) << "the board coasts on";
        // Thirty frames more while she is thrown back and the board goes on: a cost taken again on
        // a later frame would show in either check below.
        fight.Run(0, 30);
        EXPECT_FLOAT_EQ(fight.Last().player[0].hitPoints, c.after) << "once";
        EXPECT_EQ(fight.State(0).matchPoints, 30 - 5) << "once";
    });
}

TEST(Belastu, RidingOverThePitSheFalls) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kBelastu});
        fight.Place(0, 300, 233, false);
        JumpAndAirB(fight);
        UntilTheRide(fight);
        // Frame by frame from where she stood: she falls from the first
        // place with no floor under either side of her.
        auto nothingUnder = [](float x) {
            // A probe 6 to each side of her, moving down at 1000, so floor far below would still
            // stop it. She only falls when both probes find none; one side still on the floor
            // holds her up. The depth stays 233 because no key steers the ride.
            for (float side : {6.0f, -6.0f}) {
                CollisionBody probe;
                probe.x = x + side;
                probe.z = 233;
                probe.vy = 1000;
                if (!GetStageSet()->IsAirborne(probe)) return false;
            }
            return true;
        };
        bool fell = false;
        for (int k = 0; k < 120 && !fell; ++k) {
            // Taken before the step, since the floor is looked for where she stands before she
            // moves. On the first falling frame her height is still 0 and only the speed
            // downwards, 0.01, tells that she falls.
            const float from = fight.Last().player[0].x;
            const TimelineFrame& at = fight.Step(0);
            fell = at.player[0].Speed(1) != 0.0f;
            EXPECT_EQ(fell, nothingUnder(from)) << from;
            EXPECT_FLOAT_EQ(at.player[0].y, 0.0f);
        }
        ASSERT_TRUE(fell);
        EXPECT_FLOAT_EQ(fight.Last().player[0].Speed(1), 0.01f);
        fight.Run(0, 10);
        EXPECT_EQ(fight.Last().player[0].action, 21) << "the ride goes on falling";
        EXPECT_GT(fight.Last().player[0].y, 1.0f);
    });
}

TEST(Belastu, TheBoardsHooksWithoutASheetReportAndDrawNothing) {
    hmtest::RunInChild([] {
        PlayerRecord record;
        // Both facings' sheets are taken away, so whichever way she faces there is nothing to draw
        // the board from.
        record.leftSheets.reset();
        record.rightSheets.reset();
        KakutouCharaBelastu belastu;
        platform::headless::ClearMessageBoxes();
        // The board starts hidden, and that is looked at before the sheet: no message here, then
        // exactly one once it is made visible. The answer is false both times, so it cannot be
        // used to tell the two apart.
        EXPECT_FALSE(belastu.PostDraw(&record, Camera{0, 0}));
        EXPECT_TRUE(hmtest::BoxTexts().empty()) << "a hidden board draws nothing";
        belastu.boardVisible = 1;
        EXPECT_FALSE(belastu.PostDraw(&record, Camera{0, 0}));
        EXPECT_EQ(hmtest::BoxTexts(), (std::vector<std::string>{"NULLポインタ"}));
    });
}

struct BoardDrawCase {
    const char* name;
    float boardY;
    std::vector<int> alphas;  // of the board's pictures drawn, shadow first
};

// At height 4 the board lies on the floor and has no shadow. At -30 the shadow has the alpha 150
// and comes first in the list, drawn before the board so that the board lies over it.
const BoardDrawCase kBoardDrawCases[] = {
    {"on the floor: the board alone", 4, {255}},
    {"above it: its shadow, fainter for the height", -30, {180 - 30, 255}},
};

TEST(Belastu, TheBoardIsDrawnFromHerSheetWithItsShadowAboveAFloor) {
    titletest::DataFolder();
    for (const BoardDrawCase& c : kBoardDrawCases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = kBelastu, .draw = true});
        fight.Place(0, 300, 233, true);
        LeaveBoard(fight, c.boardY, 0);
        // Emptied just before the step, and kept from here on, so the pictures counted below all
        // belong to this one frame.
        platform::headless::ClearDrawnFrames();
        platform::headless::KeepDrawnFrames(true);
        fight.Step(0);
        // The coasting step showed its first picture, cell 3.
        std::vector<platform::headless::Draw> board;
        // The board's pictures are known by the piece of the sheet they are cut from: cell 3
        // begins at 3 * 128 = 384. The shadow is cut from the same piece, so it is found as well.
        for (const platform::headless::DrawnFrame& drawn : platform::headless::DrawnFrames())
            for (const platform::headless::Draw& d : drawn.draws)
                if (d.Source() == platform::headless::TexelRect{128 * 3, 955, 128, 41}) board.push_back(d);
        std::vector<int> alphas;
        for (const platform::headless::Draw& d : board) alphas.push_back(d.Alpha());
        EXPECT_EQ(alphas, c.alphas);
        // Centred on the board's x; the board standing on its height, the
        // shadow, 0.7 by 0.2 of it, on the floor line 2 lower than a sprite's.
        constexpr float kTexel = 0.5f;
        // The board was left with speed 0, so its x is still 300 after the coasting step.
        const float x = 300 - fight.camera.x + 8, floor = 233 - fight.camera.y;
        for (const platform::headless::Draw& d : board) EXPECT_NEAR((d.Left() + d.Right()) / 2 + kTexel, x, 1e-3);
        ASSERT_FALSE(board.empty());
        // The board's lower edge moves with its height, while the shadow's stays on the floor line
        // whatever the height is.
        EXPECT_NEAR(board.back().Bottom() + kTexel, c.boardY + floor + 24, 1e-3);
        if (board.size() == 2) {
            EXPECT_NEAR(board[0].Bottom() + kTexel, floor + 26, 1e-3);
            EXPECT_NEAR(board[0].Width(), 128 * 0.7f, 1e-3);
            EXPECT_NEAR(board[0].Height(), 41 * 0.2f, 1e-3);
        }
        platform::headless::KeepDrawnFrames(false);
    });
}

// --- omdu's stomping special ------------------------------------------------------------

// Omdu beside player 1, who lies down ahead of her: its frame 0 of the leap
// is Last().
void LeapAtDowned(MoveTimeline& fight, bool holding = false, bool right = true) {
    // Either way she stands 20 short of the target and faces it. The target itself keeps its
    // facing, so only her side changes.
    fight.Place(0, right ? 300.0f : 340.0f, 233, right);
    fight.Place(1, 320, 233, true);
    MotionState& down = fight.State(1);
    // Action 33 with hit status 2 is what lying down looks like; the scripted omdu further down
    // looks for the same pair.
    down.action = 33;
    down.hitStatus = 2;
    down.downFrames = 0;
    if (holding) fight.Record(0).SetCarried(new FieldObject());
    fight.Step(0);
    fight.Step(INPUT_A);
}

TEST(Omdu, TheLeapAtADownedPlayerBecomesTheStompWithEmptyHands) {
    titletest::DataFolder();
    for (bool holding : {false, true}) hmtest::RunInChild([&] {
        SCOPED_TRACE(holding ? "holding" : "empty-handed");
        MoveTimeline fight({.roster = kOmdu});
        LeapAtDowned(fight, holding);
        const TimelinePlayer& p = fight.Last().player[0];
        // With an object in hand the leap stays the plain one, action 39. With empty hands it has
        // become the stomp, action 56, by the time of the very frame A is pressed on.
        EXPECT_EQ(p.action, holding ? 39 : 56);
        if (!holding) {
            EXPECT_EQ(p.animId, 41);
            EXPECT_EQ(p.scratch[3], 1);
            // The 3 agrees with the three stomps she makes when nobody presses anything.
            EXPECT_EQ(p.scratch[5], 3);
            EXPECT_EQ(p.partner, -1);
        }
    });
}

// Omdu comes down while she holds the target: it lies on, still hers, and
// nobody can lift it until it has got up.
TEST(Omdu, ATargetSheLandsOnStaysClaimedSoNobodyLiftsIt) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kOmdu, .others = {1, 9, 3},
                            .seats = {hmtest::Seat::Standing, hmtest::Seat::Scripted, hmtest::Seat::Standing}});
        fight.Place(2, 345, 233, false);
        LeapAtDowned(fight);
        KakutouChara& omdu = *fight.Behaviour(0);
        // scratch[2] is the phase of the special and 1 is the stomping. Two frames into it the
        // target is claimed, which the flag below shows.
        for (int k = 0; k < 20 && !(omdu.scratch[2] == 1 && fight.State(0).actionFrames >= 2); ++k) fight.Step(0);
        ASSERT_EQ(omdu.scratch[2], 1);
        EXPECT_EQ(fight.State(1).specialFlag, 1);
        omdu.scratch[1] = 1;  // she drops out of the stomp onto the floor
        for (int k = 0; k < 60 && fight.Last().player[0].action == 56; ++k) fight.Step(0);
        ASSERT_EQ(fight.Last().player[0].action, 8);
        fight.Run(0, 2);
        // Her special is over, yet the target still lies there with the flag set: landing does not
        // give up the claim.
        EXPECT_EQ(fight.State(1).action, 33);
        EXPECT_EQ(fight.State(1).specialFlag, 1);
        // Player 2 stands over it and presses B: a plain attack, no lift.
        fight.Step({{}, {}, {INPUT_B}, {}});
        fight.Step({{}, {}, {}, {}});
        // Action 40 would be the lift. The partner is checked too, so that no hold has been set up
        // under another action.
        EXPECT_NE(fight.Last().player[2].action, 40);
        EXPECT_EQ(fight.State(2).partner, -1);
        EXPECT_EQ(fight.State(1).action, 33);
    });
}

// The two lists run side by side: entry i of one belongs to entry i of the other. The boxes are
// pointers into the timeline's own frames, so a run is collected after the last step and must not
// outlive its fight.
struct StompRun {
    std::vector<int> stompFrames;          // frame of the special each box came
    std::vector<const TimelineBox*> boxes;
};

// The boxes the special put into play, by frame index.
StompRun Stomps(const MoveTimeline& fight, std::size_t from) {
    StompRun run;
    for (std::size_t k = from; k < fight.Frames().size(); ++k)
        for (const TimelineBox& b : fight.Frames()[k].boxes)
            if (b.maker == 0 && b.kind == 6) {
                run.stompFrames.push_back(static_cast<int>(k - from));
                run.boxes.push_back(&b);
            }
    return run;
}

TEST(Omdu, ThreeStompsWithoutPressesThenSheJumpsOff) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kOmdu});
        LeapAtDowned(fight);
        const std::size_t start = fight.Frames().size() - 1;
        for (int k = 0; k < 80 && fight.Last().player[0].action == 56; ++k) fight.Step(0);
        const StompRun run = Stomps(fight, start);
        // Phase 1 begins on frame 9: stomps on its frames 0, 4 and 8.
        EXPECT_EQ(run.stompFrames, (std::vector<int>{9, 13, 17}));
        ASSERT_EQ(run.boxes.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            const TimelineBox& b = *run.boxes[k];
            rostertest::ExpectGeometry(b, hmtest::BoxGeometry{-1, 1, -30, 20, -18, 17});
            // Only the second of the three stomps is without damage; the damage on the boxes adds
            // up to 2.
            EXPECT_FLOAT_EQ(b.damage, k == 1 ? 0.0f : 1.0f);
            EXPECT_EQ(b.noDamage, k == 1 ? 1 : 0);
            EXPECT_EQ(b.fullDamage, k == 1 ? 1 : 0);
            EXPECT_FLOAT_EQ(b.vulnerableBonus, 5.0f);
            EXPECT_EQ(b.reviveAdjust, 34);
            EXPECT_EQ(b.attackId, 0);
            EXPECT_EQ(b.sparkKind, 0);
            EXPECT_FLOAT_EQ(b.knockX, 0.0f);
            EXPECT_FLOAT_EQ(b.knockY, 0.0f);
        }
        // Phase 4 from frame 10 at frame 18: the jump-off at frame 14, five
        // frames after the last stomp.
        const TimelinePlayer& off = fight.Frames()[start + 22].player[0];
        EXPECT_EQ(off.scratch[2], 5);
        EXPECT_EQ(off.animId, 4);
        EXPECT_FLOAT_EQ(off.Speed(0), 4.05f);
        // Phase 4 is the wait after the last stomp. She is still in it on frame 21, so the
        // jump-off on 22 is exactly its first frame.
        EXPECT_EQ(fight.Frames()[start + 21].player[0].scratch[2], 4);
    });
}

struct PressCase {
    const char* name;
    int pressAt;  // frame of the special, counting the leap's A as 0
    std::size_t stomps;
};

// The cases sit on both edges of the time in which a press counts, 4 against 5 and 18 against 19.
// One press gives 3 + 2 = 5 stomps wherever it falls between them.
const PressCase kPressCases[] = {
    {"a press on the leap's frame 4 is not counted", 4, 3},
    {"from frame 5 it earns two more", 5, 5},
    {"so it does while stomping", 12, 5},
    {"and on the frame after the last stomp", 18, 5},
    {"not once she waits to jump off", 19, 3},
};

TEST(Omdu, APressEarnsTwoStompsFromTheLeapsFifthFrameOn) {
    titletest::DataFolder();
    for (const PressCase& c : kPressCases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = kOmdu});
        LeapAtDowned(fight);
        const std::size_t start = fight.Frames().size() - 1;
        // Frame 0 is already recorded, so f is the frame of the special. A is down for that single
        // frame and up again afterwards.
        for (int f = 1; f < 120 && fight.Last().player[0].action == 56; ++f) fight.Step(f == c.pressAt ? INPUT_A : 0);
        EXPECT_EQ(Stomps(fight, start).boxes.size(), c.stomps);
    });
}

TEST(Omdu, ElevenStompsEndInASpinningFinisher) {
    titletest::DataFolder();
    for (const bool right : {true, false}) hmtest::RunInChild([right] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        MoveTimeline fight({.roster = kOmdu});
        LeapAtDowned(fight, false, right);
        const std::size_t start = fight.Frames().size() - 1;
        // A goes down on every other frame, so each time is a new press. The mashing goes on as
        // long as the special lasts and still gives eleven stomps and one finisher, twelve boxes.
        for (int k = 0; k < 200 && fight.Last().player[0].action == 56; ++k) fight.Step(k % 2 ? INPUT_A : 0);
        const StompRun run = Stomps(fight, start);
        ASSERT_EQ(run.boxes.size(), 12u);
        EXPECT_EQ(run.boxes[10]->reviveAdjust, 46) << "the eleventh stomp";
        EXPECT_FLOAT_EQ(run.boxes[11]->damage, 8.0f);
        EXPECT_EQ(run.boxes[11]->reviveAdjust, 42);
        // The eleventh stomp and the finisher keep the stomps' small spark
        // and their lack of knock.
        for (std::size_t k : {std::size_t{10}, std::size_t{11}}) {
            EXPECT_EQ(run.boxes[k]->sparkKind, 0);
            EXPECT_FLOAT_EQ(run.boxes[k]->knockX, 0.0f);
            EXPECT_FLOAT_EQ(run.boxes[k]->knockY, 0.0f);
        }
        // Stomps every fourth frame from frame 9: the eleventh on frame 49;
        // rising from 50, spinning from its frame 2 to 38, the finisher 42.
        EXPECT_EQ(run.stompFrames[10], 49);
        EXPECT_EQ(run.stompFrames[11], 50 + 42);
        const TimelinePlayer& spin = fight.Frames()[start + 53].player[0];
        ASSERT_TRUE(spin.hasTransform);
        // Frame 53 is the rise's frame 3, the second one turned, so the angle is two steps of 17
        // degrees, 34 in all, and negative when she faces left. By frame 38 of the rise the
        // turning is over, four frames before the finisher's box.
        EXPECT_NEAR(spin.transform.angle, (right ? 2 : -2) * 0.2967057f, 1e-4);
        EXPECT_EQ(spin.transform.pivotFlags, 3);
        EXPECT_FALSE(fight.Frames()[start + 50 + 38].player[0].hasTransform);
    });
}

struct JumpOffCase {
    const char* name;
    std::uint16_t held;
    float vx, vz;
};

// With nothing held she goes the way she faces. Up or down alone takes the speed across away
// altogether. On a slant each part is cut to 0.785, so up and right give about 3.18 across and
// -0.88 in depth.
const JumpOffCase kJumpOffCases[] = {
    {"nothing held: forward", 0, 4.05f, 0},
    {"up", INPUT_UP, 0, -1.125f},
    {"down", INPUT_DOWN, 0, 1.125f},
    {"left turns it back", INPUT_LEFT, -4.05f, 0},
    {"up and right: both a little less", INPUT_UP | INPUT_RIGHT, 4.05f * 0.785f, -1.125f * 0.785f},
};

TEST(Omdu, SheJumpsOffTheWayHeld) {
    titletest::DataFolder();
    for (const JumpOffCase& c : kJumpOffCases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = kOmdu});
        LeapAtDowned(fight);
        const std::size_t start = fight.Frames().size() - 1;
        // Runs through frame 21, so the keys are held on the jump-off frame alone; that frame
        // decides the way she goes.
        fight.Run(0, 21);
        fight.Step(c.held);
        const TimelinePlayer& off = fight.Frames()[start + 22].player[0];
        ASSERT_EQ(off.scratch[2], 5);
        EXPECT_NEAR(off.Speed(0), c.vx, 1e-4);
        EXPECT_NEAR(off.Speed(2), c.vz, 1e-4);
    });
}

// --- A scripted fight of the two -------------------------------------------------------

// The person's omdu: she walks to a player lying down and leaps at it with
// A, mashing A for her stomps; otherwise she strikes at whoever comes, and
// now and then walks across the arena.  Answers whether a key is down.
bool OmduKeys(int frame) {
    std::vector<int> keys;
    // Odd frames only, so A is let go in between and each one is a new press, as her stomps need.
    const bool press = frame % 2 != 0;
    if (press) keys.push_back(DIK_Z);
    const MotionState& own = GetPlayerManager()->GetRecord(0)->state;
    const MotionState* lying = nullptr;
    // No search while she stomps: she neither walks nor changes target then, and only the mashing
    // is left. Otherwise the first player lying in seat order is taken, not the nearest.
    for (int i = 1; i < kPlayerCount && own.action != 56; ++i) {
        const MotionState& s = GetPlayerManager()->GetRecord(i)->state;
        if (s.action == 33 && s.hitStatus == 2) {
            lying = &s;
            break;
        }
    }
    if (lying) {
        const float dx = lying->x - own.x, dz = lying->z - own.z;
        // Close enough is under 30 across and under 12 in depth; until then A is dropped and she
        // only walks. The walking limits, 20 and 8, are smaller, so whichever distance is still
        // too great always has its key pressed, and the list cannot end up empty here.
        if (std::fabs(dx) >= 30 || std::fabs(dz) >= 12) {
            keys.clear();
            if (std::fabs(dx) >= 20) keys.push_back(dx > 0 ? DIK_RIGHT : DIK_LEFT);
            if (std::fabs(dz) >= 8) keys.push_back(dz > 0 ? DIK_DOWN : DIK_UP);
        }
    } else if (own.action != 56 && frame % 90 < 40) {
        // She walks for the first 40 of every 90 frames and changes direction each time: right on
        // 0 to 39, left on 90 to 129. The A of odd frames is kept, so she strikes as she walks.
        keys.push_back((frame / 90) % 2 ? DIK_LEFT : DIK_RIGHT);
    }
    // Returns without touching the keyboard, so the keys of an earlier frame are not cleared here;
    // that happens only when there are new ones to set.
    if (keys.empty()) return false;
    platform::headless::ClearKeyboard();
    for (int code : keys) platform::headless::SetKey(code, true);
    return true;
}

// A person's omdu against computer seats of belastu, omdu and belastu;
// every action each player was in.
rostertest::WholeFight OmduAndBelastusFight(std::set<int> (&actions)[kPlayerCount]) {
    auto watch = [&actions] {
        // The sets gather each action number seen in a seat, which later proves that the specials
        // really came up during the fight.
        for (int i = 0; i < kPlayerCount; ++i) actions[i].insert(GetPlayerManager()->GetRecord(i)->state.action);
    };
    return rostertest::PlayWholeFight({kOmdu, kBelastu, kOmdu, kBelastu}, 1414, OmduKeys, watch);
}

TEST(BelastuAndOmdu, AScriptedFightPlaysToItsResultTheSameTwice) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            titletest::StartTitle();
            platform::headless::SetRasterising(false);
            std::set<int> actions[kPlayerCount];
            const rostertest::WholeFight first = OmduAndBelastusFight(actions);
            // A result other than 0 means the fight was decided and did not merely run out of
            // frames.
            EXPECT_NE(first.result, 0);
            EXPECT_TRUE(actions[0].count(56)) << "the person's omdu stomps";
            EXPECT_TRUE(actions[2].count(56)) << "and the computer's";
            // Either of the two belastus will do, as the circle hangs on distance and on a draw.
            EXPECT_TRUE(actions[1].count(60) || actions[3].count(60)) << "a computer's belastu swings the circle";
            std::set<int> again[kPlayerCount];
            // The second fight runs after the first in the same process, so anything left over
            // from it, or a draw that does not follow the seed, would show as a difference.
            EXPECT_EQ(OmduAndBelastusFight(again), first);
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

}  // namespace
