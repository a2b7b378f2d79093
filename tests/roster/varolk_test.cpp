// Varolk: the dash strike and the rising stomp from the keys on the move
// timeline, frame by frame against their timelines and boxes, the shock
// wave by the height the stomp began at, a wall in the strike's way, the
// two pictures drawn while the stomp runs; her computer player's answers
// and draws; and a scripted fight of varolks played twice alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/input_devices.h"
#include "match/field_object_list.h"
#include "platform/d3d/draw_record.h"
#include "roster/varolk.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"

namespace {

using namespace rostertest;

// Roster number handed to the timeline. The scripted fight at the end writes the same 4 out for
// its seats.
constexpr int kVarolk = 4;
constexpr std::uint16_t kUp = INPUT_UP, kDown = INPUT_DOWN, kRight = INPUT_RIGHT, kB = INPUT_B, kC = INPUT_C;
// Held through her dash. The strike tests add B to it rather than replace it, so the dash keys are
// still down on the frame the strike starts.
constexpr std::uint16_t kDashKeys = kRight | INPUT_D;

// Varolk as player 0 at x 200, depth 200, facing right; the others far off.
struct Bout {
    Bout() : fight({.roster = kVarolk}) { Reset(200); }
    // Tests that loop over cases call this first, so each case starts from a fresh placement at
    // its own x.
    void Reset(float x) { Alone(fight, x); }
    PlayerRecord& own() { return fight.Record(0); }
    // The cast gives null if player 0's behaviour is not varolk's. The loops that read scratch
    // through it do not check, so it holds only for fights built with kVarolk.
    KakutouCharaVarolk* varolk() { return dynamic_cast<KakutouCharaVarolk*>(fight.Behaviour(0)); }
    void Dash() { DashRight(fight); }
    // How far her dash carried her on its last frame.
    float DashPace() const {
        // Needs at least two recorded frames and measures whatever the last step was. Call it
        // straight after Dash(), before another Step, or it no longer gives the dash's pace.
        const auto& frames = fight.Frames();
        return frames.back().player[0].x - frames[frames.size() - 2].player[0].x;
    }
    float PointsB(int rating) const { return kPoints[rating]; }
    MoveTimeline fight;
};

// --- The dash strike -----------------------------------------------------------------

TEST(KakutouCharaVarolk, BOutOfADashOrSkidIsTheStrikeAndFromAStandTheBasesB) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        struct Case {
            const char* name;
            // The values are the action numbers themselves, so a case left in its dash by the
            // cooldown expects 3 again.
            int before;  // 0 standing, 3 dashing, 4 skidding
            std::int16_t cooldown;
            int action;
        };
        const Case cases[] = {
            {"out of a dash: the strike", 3, 0, 56},
            {"out of a skid: the strike", 4, 0, 56},
            {"standing: the base's B", 0, 0, 12},
            {"dashing in a cooldown: no B", 3, 5, 3},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            b.Reset(200);
            b.fight.Run(0, 10);
            std::uint16_t keys = 0;
            // The skid can be reached only by way of a dash, so both non-zero cases start with
            // one.
            if (c.before != 0) {
                b.Dash();
                keys = kDashKeys;
            }
            if (c.before == 4) {
                // Left takes the place of the dash keys for one step and turns the dash into a
                // skid. It stays in keys, so B is then pressed with left still held.
                keys = INPUT_LEFT;
                b.fight.Step(keys);
                ASSERT_EQ(b.own().state.action, 4);
            }
            // Set last, after the steps that lead up to the press, so the cooldown bears on the B
            // press alone and not on getting into the dash.
            b.fight.State(0).attackCooldown = c.cooldown;
            b.fight.Step(keys | kB);
            EXPECT_EQ(b.own().state.action, c.action);
        }
    });
}

TEST(KakutouCharaVarolk, TheDashStrikeRunsSlowsFromFrame16AndStrikesOnFrames4To12) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        struct Case {
            const char* name;
            std::uint16_t keys;
            float vz;
        };
        for (const Case& c : {Case{"no lane", 0, 0.0f}, Case{"up: lane 1", kUp, -1.0f}, Case{"down: lane 2", kDown, 1.0f}}) {
            SCOPED_TRACE(c.name);
            // Starts further left than the other tests to leave room: the strike covers 15 full
            // steps and then 9.5 steps' worth while slowing, 24.5 times her dash pace, on top of
            // the dash itself.
            b.Reset(100);
            b.fight.Run(0, 2);
            b.Dash();
            const PlayerRecord& r = b.own();
            // Read before the strike is played, because afterwards the last two frames belong to
            // the strike's end.
            const float run = b.DashPace();  // the strike rushes on as fast as her dash
            EXPECT_GT(run, 3.0f);
            const int r0 = r.profile.ratings[0];
            std::vector<TimelineFrame> frames = PlayAction(b.fight, kDashKeys | kB | c.keys, 56);
            // Frames 0 to 34 are the strike and frame 35 is the first one standing again, which is
            // why the last action is 0 and the loop below ends before 35.
            ASSERT_EQ(frames.size(), 36u);
            EXPECT_EQ(frames.back().player[0].action, 0);
            EXPECT_EQ(frames[0].player[0].animId, 41);
            // The lane is chosen from the keys of the starting frame and kept in scratch: 1 for
            // up, 2 for down, 0 for neither.
            EXPECT_EQ(frames[0].player[0].scratch[1], c.vz < 0 ? 1 : c.vz > 0 ? 2 : 0);
            for (int f = 1; f < 35; ++f) {
                SCOPED_TRACE(f);
                // Full pace through frame 15, then a twentieth less each frame: 0.95 on frame 16,
                // 0.5 on frame 25, 0.05 on frame 34.
                const float slow = f >= 16 ? static_cast<float>(35 - f) * 0.05f : 1.0f;
                const hmtest::TimelinePlayer& now = frames[f].player[0];
                const hmtest::TimelinePlayer& before = frames[f - 1].player[0];
                EXPECT_NEAR(now.x - before.x, run * slow, 1e-3);
                // The drift across the lanes slows by the same factor as the run, so on frame 25
                // the up lane moves her -0.5 in depth.
                EXPECT_NEAR(now.z - before.z, c.vz * slow, 1e-3);
                EXPECT_EQ(now.y, 0.0f);
                const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
                if (f < 4 || f > 12) {
                    EXPECT_TRUE(boxes.empty());
                    continue;
                }
                ASSERT_EQ(boxes.size(), 1u);
                // Damage is three times the B points for her first rating. A higher rating also
                // lowers the next figure, 7 less the rating.
                ExpectBox(boxes[0], {{-5, 45, -35, -15, -18, 17}, b.PointsB(r0) * 3, 7.0f - r0, 0, 3, true,
                                     3.0f, -3.5f, 0});
                // One attack number, taken on frame 0 and kept in scratch, serves all nine
                // striking frames. A new number per frame would make them separate attacks.
                EXPECT_EQ(boxes[0].attackId, frames[0].player[0].scratch[0]);
            }
            // The sound comes once, with the first box on frame 4. The check runs over frame 35
            // too, so standing up must be silent.
            for (int f = 0; f < 36; ++f)
                EXPECT_EQ(frames[f].sounds, f == 4 ? std::vector<int>{31} : std::vector<int>{}) << f;
        }
    });
}

TEST(KakutouCharaVarolk, AnABJumpInterruptsTheDashStrikeAndIsADashJump) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.fight.Run(0, 2);
        b.Dash();
        b.fight.Step(kDashKeys | kB);
        // A step without keys lets B up before it is pressed again, and shows that the strike goes
        // on by itself once begun.
        b.fight.Step(0);
        ASSERT_EQ(b.own().state.action, 56);
        b.fight.Step(INPUT_A | kB);  // the jump's attack form: A and B together within three frames
        // The jump does not show at once, so this steps while she is still in the strike or in
        // action 5 between. The bound of 20 makes a jump that never comes fail below instead of
        // hanging.
        for (int k = 0; k < 20 && (b.own().state.action == 5 || b.own().state.action == 56); ++k) b.fight.Step(0);
        EXPECT_EQ(b.own().state.action, 7);
    });
}

TEST(KakutouCharaVarolk, AWallStopsTheDashStrikeAcrossWithoutACrash) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.Reset(400);
        // The wall stands 70 ahead of her start. At a pace above 3 the strike alone would cover
        // more than 73, so she is bound to meet it.
        WalledArena(470);
        b.fight.Run(0, 2);
        b.Dash();
        const float run = b.DashPace();
        const float hitPoints = b.own().state.hitPoints;
        std::vector<TimelineFrame> frames = PlayAction(b.fight, kDashKeys | kB, 56);
        ASSERT_EQ(frames.size(), 36u);
        // Every frame moves its whole way across or, once the wall is met, not at all.
        int stopped = 0;
        // Starts at 1 to have a frame before it and leaves out the last frame, where she already
        // stands.
        for (std::size_t f = 1; f + 1 < frames.size(); ++f) {
            SCOPED_TRACE(f);
            const float slow = f >= 16 ? static_cast<float>(35 - f) * 0.05f : 1.0f;
            const float step = frames[f].player[0].x - frames[f - 1].player[0].x;
            // The two outcomes cannot be confused: even the slowest step, on frame 34, is a
            // twentieth of her pace, far more than the tolerance. A part step up to the wall would
            // fail.
            EXPECT_TRUE(step == 0.0f || std::fabs(step - run * slow) < 1e-3f) << step;
            EXPECT_LT(frames[f].player[0].x, 470.0f);
            if (step == 0.0f) ++stopped;
            EXPECT_EQ(frames[f].player[0].action, 56);
            // Sound 16 must stay out. With the action still 56 on each frame and her hit points
            // unchanged below, this is what shows there was no crash.
            EXPECT_TRUE(std::find(frames[f].sounds.begin(), frames[f].sounds.end(), 16) == frames[f].sounds.end());
        }
        // Without this the loop would also pass for a strike that never reached the wall.
        EXPECT_GT(stopped, 0);
        EXPECT_EQ(b.own().state.hitPoints, hitPoints);
    });
}

// --- The rising stomp ------------------------------------------------------------------

// Varolk in the air at height h above the floor (airborne, standing still)
// starts the air B.
void StompFrom(Bout& b, float h) {
    b.Reset(300);
    b.fight.Run(0, 2);
    MotionState& s = b.fight.State(0);
    // Heights above the floor are negative y, so a start height h becomes -h.
    s.y = -h;
    s.airborne = 1;
    // Calling the move directly, not through the keys, makes it begin at exactly h. The call
    // itself is the move's frame 0, so the caller's next Step gives frame 1.
    b.fight.Behaviour(0)->AirAttackB(&b.own(), 21);
}

TEST(KakutouCharaVarolk, BInTheAirRisesHoversAndFallsWithTheStompBoxFromFrame24) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.fight.Run(0, 2);
        b.fight.Step(kC);
        for (int k = 0; k < 6; ++k) b.fight.Step(0);
        ASSERT_EQ(b.own().state.action, 6);
        const int r0 = b.own().profile.ratings[0];
        // Taken before the B press, as the first frame already moves her. The move keeps this
        // height in scratch float 11.
        const float startY = b.own().state.y;
        std::vector<TimelineFrame> frames = {b.fight.Step(kB)};
        while (frames.back().player[0].scratch[2] == 0 && frames.size() < 80) frames.push_back(b.fight.Step(0));
        ASSERT_EQ(frames[0].player[0].action, 21);
        EXPECT_EQ(frames[0].player[0].animId, 42);
        EXPECT_FLOAT_EQ(frames[0].player[0].ScratchFloat(11), startY);
        float v = -6.0f, y = startY;
        // The loop above stops on the frame where the phase in scratch[2] leaves 0, so the last
        // one collected is the landing. If it ran into the cap of 80 instead, the landing checks
        // would fail.
        const std::size_t landed = frames.size() - 1;
        for (std::size_t f = 0; f < landed; ++f) {
            SCOPED_TRACE(f);
            // The speed changes before it is added, so frame 0 already rises by 5.4 and not 6. Ten
            // frames rise about 35.2 in all, then she hovers on frames 10 to 25 and drops 12 a
            // frame from 26.
            v = f < 10 ? v * 0.9f : f < 26 ? 0.0f : 12.0f;
            y += v;
            const hmtest::TimelinePlayer& p = frames[f].player[0];
            EXPECT_EQ(p.action, 21);
            EXPECT_FLOAT_EQ(p.ScratchFloat(10), v);
            EXPECT_NEAR(p.y, y, 1e-3);
            const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
            // The box comes up on frame 24, two frames before she starts to fall, and stays until
            // the landing frame.
            if (f < 24) {
                EXPECT_TRUE(boxes.empty());
                continue;
            }
            ASSERT_EQ(boxes.size(), 1u);
            ExpectBox(boxes[0], {{-20, 20, -10, 10, -18, 17}, kPoints[r0] * 1.8f, 7.0f - r0, 0, 0, true, 0, 12, 0});
            EXPECT_EQ(boxes[0].wrapper, 1);
            // The number is fixed on the stomp's first frame. The shock wave must use a different
            // one, as its own test checks.
            EXPECT_EQ(boxes[0].attackId, frames[0].player[0].scratch[1]);
        }
        // The landing frame: phase 1 at frame 0, tick 100, the stomp's sound and no box.
        const hmtest::TimelinePlayer& l = frames[landed].player[0];
        EXPECT_EQ(l.actionFrames, 0);
        EXPECT_EQ(l.animTick, 100);
        EXPECT_EQ(frames[landed].sounds, std::vector<int>{32});
        EXPECT_TRUE(OwnBoxes(frames[landed]).empty());
        // Found up to 20 above the floor; settled 14 at a time on even frames.
        EXPECT_LE(l.y, 0.0f);
        EXPECT_GE(l.y, -20.0f);
        float settled = l.y;
        for (int f = 1; f <= 31; ++f) {
            SCOPED_TRACE(f);
            const hmtest::TimelinePlayer& p = b.fight.Step(0).player[0];
            EXPECT_EQ(p.action, 21);
            // Found at -20, she would be at -6 after frame 2 and on the floor after frame 4. The
            // min keeps her from sinking below it.
            if (f % 2 == 0) settled = std::min(0.0f, settled + 14.0f);
            EXPECT_NEAR(p.y, settled, 1e-3);
        }
        // The landing phase holds her for frames 1 to 31; the next step has her standing with the
        // airborne flag cleared.
        EXPECT_EQ(b.fight.Step(0).player[0].action, 0);
        EXPECT_EQ(b.own().state.airborne, 0);
    });
}

TEST(KakutouCharaVarolk, TheStompMeetsWallsWithHerFeetAloneAndRisesUnderOneHangingAboveThem) {
    // Straddling a wall that hangs 60 above the floor, begun 10 up: her feet
    // rise about 35 and never reach it.
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.Reset(300);
        // The wall goes in after the placement and before the first steps, which is why the set-up
        // is written out here and not taken from StompFrom.
        HangingWallArena(305, -60);
        b.fight.Run(0, 2);
        const float hitPoints = b.own().state.hitPoints;
        MotionState& s = b.fight.State(0);
        s.y = -10;
        s.airborne = 1;
        b.fight.Behaviour(0)->AirAttackB(&b.own(), 21);  // its frame 0
        // Frame 0 has already been played by the call above, so the expected speed starts one
        // slowing in, at -5.4. From -10 her feet get to about -45, some 15 short of the wall's
        // lower edge.
        float v = -6.0f * 0.9f;
        for (int f = 1; f < 26; ++f) {
            SCOPED_TRACE(f);
            const TimelineFrame& at = b.fight.Step(0);
            v = f < 10 ? v * 0.9f : 0.0f;
            // A wall met by the rise would show as a changed speed. The silence, the unchanged hit
            // points and the unchanged x below rule out a crash or a push aside.
            EXPECT_FLOAT_EQ(at.player[0].ScratchFloat(10), v);
            EXPECT_TRUE(at.sounds.empty());
        }
        EXPECT_FLOAT_EQ(b.own().state.hitPoints, hitPoints);
        EXPECT_FLOAT_EQ(b.own().state.x, 300.0f);
    });
}

// One shock-wave box as the move writes it: half-width, depth range, damage,
// kind, reaction, knock y and bounce.
struct ShockSeen {
    float w, z0, z1, damage;
    int kind, reaction;
    float knockY, bounce;
};

// A ring of the landing under varolk at p, for a start height whose share
// (0 at 20 above the floor or less, 1 at 50 or more) is `share`: flat on
// the arena floor in the layer beneath, growing from nothing, ten frames
// long, fading from its sixth.
hmtest::EffectRow Ring(const hmtest::TimelinePlayer& p, float share) {
    // Laid at y 0 and not at her own height, since she may still be up to 20 above the floor on
    // the first ring. The growth across runs from 0.12 at share 0 to 0.30 at share 1.
    return {.anim = 0, .x = p.x, .y = 0, .z = p.z,
            .look = hmtest::EffectLook{.life = 10, .fadeStart = 6, .flip = p.facingRight, .lowerLayer = 1,
                                       .scaleX = 0, .scaleY = 0, .growX = 0.12f + 0.18f * share,
                                       .growY = 0.024f + 0.038f * share}};
}

TEST(KakutouCharaVarolk, TheShockWaveReachesFurtherTheHigherTheStompBegan) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        // One height below the range that counts, one in its middle and one above it, giving
        // shares of 0, 0.5 and 1.
        for (const float h : {10.0f, 35.0f, 80.0f}) {
            SCOPED_TRACE(h);
            // The share is held between 0 and 1, so damage and knock stop growing at 50. At 35 it
            // is 0.5, giving a knock of 8.125 and a bounce of 4.0625.
            const float f = std::max(0.0f, (std::min(h, 50.0f) - 20.0f) / 30.0f);
            const float up = 5.5f + 5.25f * f, bounce = 2.75f + 2.625f * f;
            // The box sizes use the height itself, with no upper limit, while damage follows the
            // share. From 80 the fifth box has a half-width of 224 and damage 35; from 10 it has
            // 70 and 15. The knock and bounce of the last four have the opposite signs to the
            // first four.
            const ShockSeen rows[8] = {
                {30 + 2.2f * h, 16, 16, 3 + 4 * f, 6, 3, -up, bounce},
                {48 + 1.584f * h, -(20 + 0.146652f * h), 20 + 0.146652f * h, 3, 6, 3, -up, bounce},
                {48 + 0.77f * h, -(20 + 0.293326f * h), 20 + 0.293326f * h, 3, 6, 3, -up, bounce},
                {30 + 0.22f * h, -(16 + 0.44f * h), 16 + 0.44f * h, 3, 6, 3, -up, bounce},
                {48 + 2.2f * h, -20, 20, 15 + 20 * f, 4, 1, up, -bounce},
                {48 + 1.584f * h, -(20 + 0.146652f * h), 20 + 0.146652f * h, 15 + 20 * f, 4, 1, up, -bounce},
                {48 + 0.77f * h, -(20 + 0.293326f * h), 20 + 0.293326f * h, 15 + 20 * f, 4, 1, up, -bounce},
                {48 + 0.22f * h, -(20 + 0.44f * h), 20 + 0.44f * h, 15 + 20 * f, 4, 1, up, -bounce},
            };
            StompFrom(b, h);
            // Stops on the landing frame itself, where the phase turns 1 and the frame count
            // starts again at 0.
            for (int k = 0; k < 80 && b.varolk()->scratch[2] != 1; ++k) b.fight.Step(0);
            ASSERT_EQ(b.own().state.actionFrames, 0);
            std::vector<TimelineFrame> landed;
            // The landing frame is already played, so landed[k] holds phase frame k + 1 and the
            // wave on frame 2 is landed[1].
            for (int k = 0; k <= 9; ++k) landed.push_back(b.fight.Step(0));
            // Phase 1 frames 1..10: the wave on frame 2 only, a ring on frames 1, 5 and 8.
            for (int k = 0; k <= 9; ++k) {
                const int frame = k + 1;
                SCOPED_TRACE(frame);
                const std::vector<TimelineBox> boxes = OwnBoxes(landed[k]);
                EXPECT_EQ(boxes.size(), frame == 2 ? 8u : 0u);
                const bool ring = frame == 1 || frame == 5 || frame == 8;
                std::vector<hmtest::EffectRow> rings;
                if (ring) rings.push_back(Ring(landed[k].player[0], f));
                // On frames without a ring the expected list is empty, so a stray effect there
                // fails as well.
                EXPECT_TRUE(hmtest::EffectsAre(landed[k].effects, rings));
            }
            const std::vector<TimelineBox> boxes = OwnBoxes(landed[1]);
            ASSERT_EQ(boxes.size(), 8u);
            for (int i = 0; i < 8; ++i) {
                SCOPED_TRACE(i + 1);
                const ShockSeen& r = rows[i];
                ExpectBox(boxes[i], {{-r.w, r.w, -2, 7, r.z0, r.z1}, r.damage, 5, r.kind, r.reaction, true, 0,
                                     r.knockY, 1});
                EXPECT_FLOAT_EQ(boxes[i].launchRise, r.bounce);
                EXPECT_EQ(boxes[i].wrapper, 1);
                EXPECT_EQ(boxes[i].attackId, boxes[0].attackId);
                // scratch[1] still holds the number of the falling stomp's box. The eight wave
                // boxes share one number among themselves, but it must not be that one: the wave
                // is an attack of its own.
                EXPECT_NE(boxes[i].attackId, b.fight.Last().player[0].scratch[1]);
            }
        }
    });
}

TEST(KakutouCharaVarolk, TheRingGrowsByTheShareOfTheStartHeightAndLiesOnTheFloor) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        for (const float h : {20.0f, 50.0f}) {
            SCOPED_TRACE(h);
            // Right only for the two heights listed, which are the ends of the range: 20 gives
            // share 0 and 50 gives share 1.
            const float f = h >= 50 ? 1.0f : 0.0f;
            StompFrom(b, h);
            for (int k = 0; k < 80 && b.varolk()->scratch[2] != 1; ++k) b.fight.Step(0);
            ASSERT_EQ(b.own().state.actionFrames, 0);
            const TimelineFrame& first = b.fight.Step(0);  // phase 1, frame 1: the first ring
            EXPECT_TRUE(hmtest::EffectsAre(first.effects, {Ring(first.player[0], f)}));
        }
    });
}

// --- The pictures -------------------------------------------------------------------------

TEST(KakutouCharaVarolk, ThePicturesAreDrawnBehindAndInFrontWhileTheStompHovers) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        // Bout does not ask for drawing, so this test builds its own timeline with it turned on
        // and places the players by hand.
        hmtest::MoveTimeline fight({.roster = kVarolk, .draw = true});
        fight.Place(0, 300, 200, true);
        for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 800, 160 + 20.0f * static_cast<float>(i), false);
        fight.Run(0, 2);
        MotionState& s = fight.State(0);
        s.y = -60;
        s.airborne = 1;
        fight.Behaviour(0)->AirAttackB(&fight.Record(0), 21);
        // Gathers the pictures from the last drawn frame, told apart by their place on the sheet,
        // at row 860 or lower. They are copied because the frame they point into ends with the
        // lambda.
        auto overlays = [] {
            std::vector<platform::headless::Draw> out;
            const platform::headless::DrawnFrame frame = platform::headless::LastDrawnFrame();
            for (const auto* d : frame.Of("varolk00r.bmp"))
                if (d->Source().y >= 860) out.push_back(*d);
            return out;
        };
        for (int f = 1; f <= 9; ++f) fight.Step(0);
        EXPECT_TRUE(overlays().empty()) << "not before frame 10";
        fight.Step(0);  // frame 10: fading in from 0
        auto drawn = overlays();
        ASSERT_EQ(drawn.size(), 2u);
        // Both pictures are already drawn on frame 10, though fully transparent. The fade adds
        // 25.5 a frame from there.
        EXPECT_EQ(drawn[0].Alpha(), 0);
        EXPECT_FLOAT_EQ(drawn[1].Source().y, drawn[0].Source().y + 64);
        for (int f = 11; f <= 15; ++f) fight.Step(0);
        drawn = overlays();
        ASSERT_EQ(drawn.size(), 2u);
        // Five frames into the fade gives 127.5, cut to 127. Ten frames in, on frame 20, it
        // reaches the full 255.
        EXPECT_EQ(drawn[0].Alpha(), 127);  // 5 * 25.5
        EXPECT_EQ(drawn[0].Colour() & 0xFFFFFFu, 0xFFFFFFu);
        // Centred on her, its bottom 40 below her feet on the screen.
        const MotionState& now = fight.Record(0).state;
        // Across, the screen place is her x less the camera's; downwards it is height and depth
        // added together, less the camera's y.
        EXPECT_FLOAT_EQ((drawn[0].Left() + drawn[0].Right()) / 2, now.x - fight.camera.x + 8.0f - 0.5f);
        EXPECT_FLOAT_EQ(drawn[0].Bottom(), now.y + now.z - fight.camera.y + 40.0f + 24.0f - 0.5f);
        for (int f = 16; f <= 20; ++f) fight.Step(0);
        EXPECT_EQ(overlays()[0].Alpha(), 255);
    });
}

// --- The computer player ------------------------------------------------------------------

TEST(BattleCPUVarolk, WhileDashingBAtAnOpenTargetAheadInTheLane) {
    BattleCPUVarolk cpu;
    // After the name, each row gives facing right, the distance ahead, the depth offset, the
    // target's hit status, whether the chance comes up, the answer, the random draws used and her
    // action. The distance is tested after the draw: 110 ahead answers nothing yet uses one, while
    // a wrong lane, target or action uses none. Reordering the tests would shift the random
    // numbers that follow.
    ExpectLaneHook(cpu, &CPUController::AttackHook1, {
        {"dashing, d 50, the chance up: B", true, 50, 0, 0, true, 0x20, 1, 3},
        {"the chance down: nothing, one draw", true, 50, 0, 0, false, 0, 1, 3},
        {"d -15 is in", true, -15, 0, 0, true, 0x20, 1, 3},
        {"d 110 is out, still one draw", true, 110, 0, 0, true, 0, 1, 3},
        {"facing left, d 100", false, 100, 17, 0, true, 0x20, 1, 3},
        {"out of the lane: no draw", true, 50, 18, 0, true, 0, 0, 3},
        {"target down: no draw", true, 50, 0, 2, true, 0, 0, 3},
        {"not dashing: no draw", true, 50, 0, 0, true, 0, 0, 0},
    }, 4);
}

TEST(BattleCPUVarolk, InTheAirBOverATargetNearInLevelOpenOrDown) {
    BattleCPUVarolk cpu;
    // The level offset runs from -90 up to but not including 90, and is not turned by her facing.
    // So a target 90 ahead is out when she faces right but in when she faces left, where the
    // offset becomes -90. Lane and hit status are tested before the draw, the offset after it.
    ExpectLaneHook(cpu, &CPUController::AttackHook2, {
        {"level offset 50, the chance up: B", true, 50, 0, 0, true, 0x20, 1, 6},
        {"the chance down", true, 50, 0, 0, false, 0, 1, 6},
        {"down (hit status 2) counts", true, 50, 0, 2, true, 0x20, 1, 6},
        {"hit status 1: no draw", true, 50, 0, 1, true, 0, 0, 6},
        {"level offset -90 is in", true, -90, 0, 0, true, 0x20, 1, 6},
        {"level offset -91 is out", true, -91, 0, 0, true, 0, 1, 6},
        {"level offset 89 is in", true, 89, 0, 0, true, 0x20, 1, 6},
        {"level offset 90 is out", true, 90, 0, 0, true, 0, 1, 6},
        {"facing left: level offset -89 is in", false, 89, 0, 0, true, 0x20, 1, 6},
        {"facing left, 90 ahead: level offset -90 is in", false, 90, 0, 0, true, 0x20, 1, 6},
        {"facing left, 90 behind: level offset 90 is out", false, -90, 0, 0, true, 0, 1, 6},
        {"the wide lane: depth 35 in", true, 0, 35, 0, true, 0x20, 1, 6},
        {"depth -37 out: no draw", true, 0, -37, 0, true, 0, 0, 6},
    }, 4);
}

TEST(BattleCPUVarolk, TheHooksAnswerNothingHoldingAnObjectOrPaired) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        for (const Hook hook : {&CPUController::AttackHook1, &CPUController::AttackHook2}) {
            for (const bool holding : {true, false}) {
                BattleCPUVarolk cpu;
                Duel duel;
                duel.own().x = 300;
                // Dashing with the target 40 ahead is a place where the first hook would otherwise
                // answer B, so its silence must come from the object or the partner.
                duel.own().action = 3;
                duel.aim().x = 340;
                if (holding) duel.players[0].SetCarried(GetFieldObjectList()->CreateItem(0));
                else duel.own().partner = 2;
                cpu.target = 1;
                std::int32_t request = -1;
                // A seed whose first chance comes up, so a refusal cannot be put down to bad luck.
                // The draw count below shows that the hooks turn back before rolling at all.
                const unsigned seed = SeedWithFirstChance(4, true);
                hm::srand(seed);
                EXPECT_EQ((cpu.*hook)(&request, &duel.players[0], duel.players.get()), 0);
                EXPECT_EQ(DrawsSince(seed), 0);
            }
        }
    });
}

// --- A whole fight --------------------------------------------------------------------------

TEST(Varolk, AScriptedFightOfKeysAndComputerSeatsPlaysAlikeTwice) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            titletest::StartTitle();
            // Varolk at the keys (player 0) against three computer varolks.
            const MixedFight first = RunMixedFight({4, 4, 4, 4}, DIK_X, 5);
            EXPECT_EQ(first.result, 10);
            bool strike = false, stomp = false;
            // Starts at 1 to leave out the player at the keys: the strike and the stomp must come
            // from the computer players.
            for (int i = 1; i < kPlayerCount; ++i) {
                strike = strike || first.specials[i].count(56);
                stomp = stomp || first.actions[i].count(21);
            }
            EXPECT_TRUE(strike) << "a computer varolk's dash strike";
            EXPECT_TRUE(stomp) << "a computer varolk's stomp";
            // The second run follows in the same process with the same arguments, so anything the
            // first fight left behind that alters play would show up as a difference.
            ExpectSameFight(first, RunMixedFight({4, 4, 4, 4}, DIK_X, 5));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

}  // namespace
