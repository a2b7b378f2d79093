// Falmir on the move timeline: her charged B from the keys (refused where
// it must be), the plain swing of an early release with its box frame by
// frame, the full charge's mark and bolt, the phantom's jump, the images
// her jumps leave and how they are drawn and faded, her burst's extra
// charge; her computer player's answers and draws, its held B reaching the
// fight class; and a fight at the keys and computer seats played twice alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/input_devices.h"
#include "match/field_object_list.h"
#include "match/move_objects.h"
#include "platform/d3d/draw_record.h"
#include "roster/falmir.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"

namespace {

using namespace rostertest;

// Seat 0's roster number in the single-fighter tests; the whole-fight test at the end writes it
// out as 17 for each of the four seats.
constexpr int kFalmir = 17;
constexpr std::uint16_t kUp = INPUT_UP, kLeft = INPUT_LEFT, kRight = INPUT_RIGHT, kB = INPUT_B, kC = INPUT_C;
// Held together with B when a case starts from a dash, so the dash is still under way on the frame
// B goes down.
constexpr std::uint16_t kDashKeys = kRight | INPUT_D;

// Falmir as player 0 at x 300, depth 200, facing right; the others far off.
struct Bout {
    // Drawing is off by default; the test that reads the draw record asks for it.
    explicit Bout(bool draw = false) : fight({.roster = kFalmir, .draw = draw}) { Reset(300); }
    // No bolt left of the last case.
    void Reset(float x) {
        Alone(fight, x);
        // A bolt of hers still in the list turns the next B into the plain swing, so a leftover
        // here would change what the next case tests. The two frames after it run with no key
        // down, so a B held at the end of one case is up before the next presses it.
        GetFieldObjectList()->Clear();
        fight.Run(0, 2);
    }
    PlayerRecord& own() { return fight.Record(0); }
    // The dereference relies on seat 0 being built with kFalmir; with another fighter there the
    // cast gives null.
    KakutouCharaFalmir& falmir() { return *dynamic_cast<KakutouCharaFalmir*>(fight.Behaviour(0)); }
    void Dash() { DashRight(fight); }
    // B pressed on frame 0 of the attack and held through frame `heldTo`
    // (with `keys`); the frames seen, the release's the last.
    std::vector<TimelineFrame> HoldB(int heldTo, std::uint16_t keys = 0) {
        // Index f holds frame f of the charge, and the release sits at index heldTo + 1. Callers
        // pass release - 1: for a release on frame 3, frames 0 to 2 are held and index 3 is the
        // release. The release step sends no keys at all, so dash keys go up along with B.
        std::vector<TimelineFrame> frames;
        for (int f = 0; f <= heldTo; ++f) frames.push_back(fight.Step(keys | kB));
        frames.push_back(fight.Step(0));
        return frames;
    }
    // Asked of her own class with her own rating, so the phantom tests follow her real take-off
    // length instead of a fixed number.
    int TakeOffFrames() { return falmir().JumpStartup(&own(), own().profile.ratings[5], own().state, 0); }
    float PointsB() { return kPoints[own().profile.ratings[0]]; }
    MoveTimeline fight;
};

int BoltsOf(int player) {
    int n = 0;
    // The walk starts at head.next, so the head itself is never counted; the comparison adds 1 for
    // a match and 0 otherwise.
    for (const FieldObject* o = GetFieldObjectList()->head.next; o; o = o->next) n += o->kind == 100 && o->owner == player;
    return n;
}

// --- The charged B from the keys -------------------------------------------------------------

TEST(KakutouCharaFalmir, BStartsTheChargeAsActionFifteenAndIsRefusedWhereItMust) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        enum Before { Standing, Dashing, Landing };
        struct Case {
            const char* name;
            Before before;
            bool holding, boltOut;
            std::int16_t cooldown;
            // An anim of -1 ends a case after the action check, since the scratch values are
            // compared only where her own charge or swing started. Phase 1 goes with the charge
            // and 0 with the plain swing.
            int action, anim, phase;
            float slide;
        };
        const Case cases[] = {
            {"standing: the charge", Standing, false, false, 0, 15, 41, 1, 0.0f},
            {"out of a dash: the charge sliding", Dashing, false, false, 0, 15, 41, 1, 2.0f},
            {"a bolt of hers still out: the plain swing from the start", Standing, false, true, 0, 15, 6, 0, 0.0f},
            {"in a cooldown: nothing", Standing, false, false, 5, 0, -1, -1, 0.0f},
            {"holding an object: the item's B", Standing, true, false, 0, 45, -1, -1, 0.0f},
            {"while landing, outside the B's group: nothing", Landing, false, false, 0, 8, -1, -1, 0.0f},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            b.Reset(300);
            std::uint16_t keys = 0;
            if (c.before == Dashing) {
                b.Dash();
                keys = kDashKeys;
            }
            // The B must arrive while she is still in action 8, the landing, and leave her there.
            if (c.before == Landing) JumpAndLand(b.fight, 300, true);
            if (c.holding) b.own().SetCarried(GetFieldObjectList()->CreateItem(0));
            if (c.boltOut) {
                // The bolt is put out directly for player 0, without a charge, so she is still
                // standing when B is pressed.
                ASSERT_NE(moveobj::ShootFalmirBolt(0), nullptr);
            }
            // Written for each case just before the tested step, after the dash and jump set-ups
            // have run their frames; a 0 also clears the 5 an earlier case left.
            b.fight.State(0).attackCooldown = c.cooldown;
            const hmtest::TimelinePlayer& p = b.fight.Step(keys | kB).player[0];
            EXPECT_EQ(p.action, c.action);
            if (c.anim < 0) continue;
            EXPECT_EQ(p.animId, c.anim);
            EXPECT_EQ(p.scratch[6], c.phase);
            EXPECT_FLOAT_EQ(p.ScratchFloat(10), c.slide);
            // The flag is expected only with a slide, so a standing start must also clear what an
            // earlier dash case set.
            EXPECT_EQ(b.falmir().jumpFromDash, c.slide != 0.0f ? 1 : 0);
            EXPECT_EQ(p.scratch[3], 0);
            // The phantom's first upward speed, negative being up. It is expected even in the case
            // where a bolt is out and the plain swing starts.
            EXPECT_FLOAT_EQ(p.ScratchFloat(12), -4.2f);
        }
    });
}

// --- The plain swing ---------------------------------------------------------------------------

TEST(KakutouCharaFalmir, AnEarlyReleaseRestartsAsThePlainSwingWithItsBoxFiveFramesLater) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        struct Case {
            const char* name;
            bool dash;
            // Frame 24 is the latest release that still gives the plain swing; the full-charge
            // test takes over at 25.
            int release;       // the frame B is first seen let go
            float slideAfter;  // the step across after the release
            // The multiplier on the box's points: 1.2 while the slide is still going, 1.0 once it
            // has stopped, even though the attack began from a dash.
            float factor;
        };
        const Case cases[] = {
            {"standing, let go on frame 3", false, 3, 0.0f, 1.0f},
            {"standing, let go on frame 24", false, 24, 0.0f, 1.0f},
            {"sliding, let go on frame 3: the slide goes on", true, 3, 2.0f, 1.2f},
            {"sliding, let go on frame 10: the slide stops", true, 10, 0.0f, 1.0f},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            b.Reset(200);
            std::uint16_t keys = 0;
            if (c.dash) {
                b.Dash();
                keys = kDashKeys;
            }
            std::vector<TimelineFrame> frames = b.HoldB(c.release - 1, keys);
            // This reference is good only until the push_back below, which may move the vector's
            // contents, so the checks on the release frame come first.
            const hmtest::TimelinePlayer& released = frames.back().player[0];
            EXPECT_EQ(released.actionFrames, 0);
            EXPECT_EQ(released.animId, 6);
            EXPECT_EQ(released.scratch[6], 0);
            EXPECT_EQ(released.scratch[3], 0);
            for (int f = 1; f <= 15; ++f) frames.push_back(b.fight.Step(0));
            // Fifteen frames were added after the release, so it lies sixteen from the end. With a
            // release on frame 3 there are 4 + 15 = 19 frames, and 19 - 16 = 3.
            const std::size_t at = frames.size() - 16;  // the release frame
            for (int f = 1; f <= 15; ++f) {
                SCOPED_TRACE(f);
                const TimelineFrame& frame = frames[at + f];
                const hmtest::TimelinePlayer& p = frame.player[0];
                // The swing fills frames 0 to 13 counted from the release, and on 14 she is idle
                // again; nothing later is looked at.
                if (f == 14) {
                    EXPECT_EQ(p.action, 0);
                    break;
                }
                EXPECT_EQ(p.action, 15);
                EXPECT_EQ(p.actionFrames, f);
                // The step across is compared up to frame 9 only, so this test says nothing about
                // how a slide ends after that.
                if (f < 10) {
                    EXPECT_NEAR(p.x - frames[at + f - 1].player[0].x, c.slideAfter, 1e-4);
                }
                const std::vector<TimelineBox> boxes = OwnBoxes(frame);
                // The box and its sound belong to frame 5 alone. A second frame with a box, or a
                // sound without one, fails here.
                if (f != 5) {
                    EXPECT_TRUE(boxes.empty());
                    EXPECT_TRUE(frame.sounds.empty());
                    continue;
                }
                ASSERT_EQ(boxes.size(), 1u);
                const int r0 = b.own().profile.ratings[0];
                // Put in play before the frame's slide step moves her.
                const float step = c.slideAfter;
                // The span across is measured from where she stands after the step, so a slide of
                // 2 turns 5 to 40 into 3 to 38. Her rating 0 enters twice: it picks the points
                // from the table and is taken off 7 in the next value.
                ExpectBox(boxes[0], {{5 - step, 40 - step, -48, -32, -18, 17}, b.PointsB() * c.factor, 7.0f - r0, 0,
                                     0, false, 1.0f, -3.0f, 0});
                EXPECT_EQ(boxes[0].attackId, 0);
                EXPECT_EQ(frame.sounds, std::vector<int>{3});
            }
        }
    });
}

// --- The full charge and the bolt --------------------------------------------------------------

TEST(KakutouCharaFalmir, AFullChargeShowsItsMarkOnceAndFiresTheBoltTwoFramesAfterTheRelease) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        struct Case {
            const char* name;
            bool facingRight;
            // 25 is the shortest charge that fires, one more than the longest plain release. 40
            // shows that a longer hold still fires and does not repeat the mark.
            int release;
        };
        for (const Case& c : {Case{"facing right, let go on frame 25", true, 25},
                              Case{"facing left, let go on frame 40", false, 40}}) {
            SCOPED_TRACE(c.name);
            b.Reset(400);
            // Placed again after Reset, because the set-up there faces her right and one case
            // needs her facing left.
            b.fight.Place(0, 400, 200, c.facingRight);
            // Turns offsets given for facing right into ones for either side: the mark, 10 behind
            // her at x 400, is expected at 390 facing right and at 410 facing left.
            const float ahead = c.facingRight ? 1.0f : -1.0f;
            std::vector<TimelineFrame> frames = b.HoldB(c.release - 1);
            for (int f = 0; f < c.release; ++f) {
                SCOPED_TRACE(f);
                // Frame 24 is the twenty-fifth held frame. A release on 24 never holds through it,
                // which is why that one stays a plain swing without a mark.
                const bool mark = f == 24;
                EXPECT_EQ(frames[f].sounds, mark ? std::vector<int>{44} : std::vector<int>{});
                // Stops the case on a wrong count, since effects[0] is read below.
                ASSERT_EQ(frames[f].effects.size(), mark ? 1u : 0u);
                if (!mark) continue;
                // The charge mark growing from nothing behind her.
                const hmtest::TimelinePlayer& p = frames[f].player[0];
                EXPECT_TRUE(hmtest::EffectIs(
                    frames[f].effects[0],
                    {.anim = 3, .x = p.x - 10 * ahead, .y = p.y - 53, .z = p.z + 3,
                     .look = hmtest::EffectLook{.life = 25, .fadeStart = 10, .flip = c.facingRight, .scaleX = 0,
                                                .scaleY = 0, .growX = 0.02f, .growY = 0.02f}}));
            }
            const hmtest::TimelinePlayer& released = frames.back().player[0];
            // The release starts the action's frame count again, so the bolt on frame 2 and the
            // end on frame 22 are both counted from here, whatever the length of the charge.
            EXPECT_EQ(released.actionFrames, 0);
            EXPECT_EQ(released.animId, 42);
            // This is what tells the firing from the plain swing, which keeps 0 here while both
            // run as action 15.
            EXPECT_EQ(released.scratch[3], 1);
            EXPECT_TRUE(frames.back().objects.empty());
            for (int f = 1; f <= 22; ++f) {
                SCOPED_TRACE(f);
                const TimelineFrame& frame = b.fight.Step(0);
                const hmtest::TimelinePlayer& p = frame.player[0];
                EXPECT_EQ(p.action, f == 22 ? 0 : 15);
                // The recorded objects are expected empty again after frame 2 although the bolt is
                // still counted in the field list at the end, so a frame's record shows what that
                // frame added and not what is in play.
                if (f != 2) {
                    EXPECT_TRUE(frame.objects.empty());
                    EXPECT_TRUE(frame.sounds.empty());
                    continue;
                }
                ASSERT_EQ(frame.objects.size(), 1u);
                const hmtest::TimelineObject& bolt = frame.objects[0];
                EXPECT_EQ(bolt.kind, 100);
                EXPECT_EQ(bolt.owner, 0);
                // The bolt starts at her own x, while the flash below stands 21 ahead of it: at
                // 421 facing right from 400, at 379 facing left.
                EXPECT_FLOAT_EQ(bolt.x, p.x);
                EXPECT_FLOAT_EQ(bolt.y, p.y - 31);
                EXPECT_FLOAT_EQ(bolt.z, p.z);
                EXPECT_EQ(frame.sounds, std::vector<int>{3});
                ASSERT_EQ(frame.effects.size(), 1u);
                // The muzzle's flash growing from nothing, taller than wide.
                EXPECT_TRUE(hmtest::EffectIs(
                    frame.effects[0],
                    {.anim = 3, .x = p.x + 21 * ahead, .y = p.y - 52, .z = p.z + 17,
                     .look = hmtest::EffectLook{.life = 30, .fadeStart = 10, .flip = c.facingRight, .scaleX = 0,
                                                .scaleY = 0, .growX = 0.018f, .growY = 0.05f}}));
            }
            // Still in play after the firing has ended, so the next case depends on Reset clearing
            // the list.
            EXPECT_EQ(BoltsOf(0), 1);
        }
    });
}

TEST(KakutouCharaFalmir, WhileChargingLeftAndRightTurnHer) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        // B alone starts the charge; the direction keys come on later frames, where they may turn
        // her but must leave her in action 15.
        b.fight.Step(kB);
        EXPECT_EQ(b.fight.Step(kB | kLeft).player[0].facingRight, 0);
        EXPECT_EQ(b.fight.Step(kB | kRight).player[0].facingRight, 1);
        EXPECT_EQ(b.fight.Step(kB | kLeft | kRight).player[0].facingRight, 1) << "right is read last";
        EXPECT_EQ(b.own().state.action, 15);
    });
}

// --- The phantom ----------------------------------------------------------------------------------

TEST(KakutouCharaFalmir, ThePhantomJumpsFromWhereTheChargeBeganAndStaysWhereItLands) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        struct Case {
            const char* name;
            bool dash;
            // Held on the first frame only. The later steps send B alone, so a drift in depth that
            // goes on must have been taken at the start.
            std::uint16_t keysAtStart;
            float drift;  // in depth a step while in the air
        };
        for (const Case& c : {Case{"no depth key", false, 0, 0.0f}, Case{"up held at the start", false, kUp, -0.75f},
                              Case{"out of a dash: it slides with her", true, 0, 0.0f}}) {
            SCOPED_TRACE(c.name);
            b.Reset(300);
            const int n = b.TakeOffFrames();
            KakutouCharaFalmir& f = b.falmir();
            if (c.dash) b.Dash();
            // Taken after the dash, which has already moved her from 300; otherwise the check that
            // she slid during the charge would pass on the dash alone.
            const float startX = b.own().state.x;
            b.fight.Step(c.keysAtStart | kB);
            ASSERT_EQ(b.own().state.action, 15);
            // A model of the phantom run beside the game. Height is negative above the floor, and
            // the speed starts at the value the attack stores when it begins.
            float y = 0, z = 200, vy = -4.2f;
            int steps = 0;
            bool landed = false;
            std::int16_t lastTimer = 0;
            for (int frame = 1; frame < 70; ++frame) {
                SCOPED_TRACE(frame);
                // Worked out before the step, from the height and speed the last frame left,
                // because the timer is refilled from those. The y test keeps the phantom unseen
                // through the take-off wait and the first step in the air, when the old height is
                // still 0.
                const bool refresh = !landed && y != 0.0f && vy < -0.5f;
                b.fight.Step(kB);
                // The frame B went down counts as 1, so after loop step `frame` the tally is one
                // higher.
                const int tally = frame + 1;
                EXPECT_EQ(f.airFrameTally, tally);
                // With n take-off frames the first movement comes when the tally reads n + 1;
                // until then the phantom waits at her place.
                if (tally > n && !landed) {
                    ++steps;
                    // Step 20 rises at 0.70 and step 21 at 0.48, so the last refill shows on step
                    // 21 and the timer reaches 0 on step 31. The top is about 55 up at step 23 and
                    // the floor comes at step 46, at a speed near 5, so the cap of 15 is never
                    // reached.
                    vy = steps <= 5 ? -4.2f : steps == 6 ? -3.78f : std::min(vy + 0.22f, 15.0f);
                    y += vy;
                    // Depth is added before the floor test, so the landing step drifts too: 46
                    // steps of -0.75 take the phantom from 200 to 165.5.
                    z += c.drift;
                    if (y > 0) {
                        y = 0;
                        landed = true;
                    }
                }
                EXPECT_NEAR(f.anchorY, y, 1e-3);
                EXPECT_NEAR(f.anchorZ, z, 1e-3);
                // Across, the phantom keeps to her own x: fixed when she stands, carried along
                // when she slides out of a dash.
                EXPECT_FLOAT_EQ(f.anchorX, b.own().state.x);
                // Full (11, and 10 once counted down) while it rises off the floor, then fading.
                const std::int16_t expected = refresh ? 10 : std::max(lastTimer - 1, 0);
                EXPECT_EQ(f.phantomTimer, expected);
                lastTimer = f.phantomTimer;
            }
            EXPECT_TRUE(landed);
            EXPECT_EQ(b.own().state.x > startX, c.dash);
            EXPECT_EQ(f.phantomTimer, 0);
            EXPECT_EQ(b.own().state.action, 15) << "the charge lasts while B is held";
            // Only the phantom leaves the floor; she stays on it for the whole charge.
            EXPECT_FLOAT_EQ(b.own().state.y, 0.0f);
        }
    });
}

TEST(KakutouCharaFalmir, ThePhantomIsSteeredLikeAJump) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        KakutouCharaFalmir& f = b.falmir();
        const int n = b.TakeOffFrames();
        b.fight.Step(kB);
        // From a standing start it rises 4.2 a step for five steps, 3.78 on
        // the sixth, then 0.22 less a step; with right held it drifts 0.13 a
        // step faster (at most 1.35) once it rises slower than 2.
        float drift = 0, x = 300, y = 0, vy = -4.2f;
        int steps = 0;
        bool flew = false;
        for (int frame = 1; frame < 60; ++frame) {
            SCOPED_TRACE(frame);
            b.fight.Step(kB | kRight);
            if (frame + 1 <= n) {
                EXPECT_FLOAT_EQ(f.anchorX, 300.0f) << "not before it takes off";
                continue;
            }
            ++steps;
            vy = steps <= 5 ? -4.2f : steps == 6 ? -3.78f : vy + 0.22f;
            y += vy;
            // The landing step ends before any drift is added, so x is that of step 45, about
            // 335.5. This differs from the drift in depth, which the landing step still takes.
            if (y > 0.0f) {
                // Down: it stays where it landed, steered no more.
                EXPECT_FLOAT_EQ(f.anchorY, 0.0f);
                EXPECT_NEAR(f.anchorX, x, 1e-3);
                break;
            }
            // The speed is changed first and then tested. Step 14 still rises at 2.02, so the
            // drift starts on step 15 at 1.80. Ten steps bring it to 1.30 and the eleventh is
            // capped at 1.35.
            if (vy > -2.0f) drift = std::min(drift + 0.13f, 1.35f);
            x += drift;
            EXPECT_NEAR(f.anchorY, y, 1e-3);
            EXPECT_NEAR(f.anchorX, x, 1e-3);
            flew = true;
        }
        // Without a checked step in the air the loop would have proved nothing about the steering.
        EXPECT_TRUE(flew);
        EXPECT_FLOAT_EQ(drift, 1.35f) << "steered to its fastest";
        EXPECT_GT(f.anchorX, 300.0f);
        EXPECT_FLOAT_EQ(b.own().state.x, 300.0f) << "she stays";
    });
}

// --- The images of a jump -------------------------------------------------------------------------

TEST(KakutouCharaFalmir, AJumpAcrossShowsTheMirrorTwinAndOneStraightUpTheTakeOffImage) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        struct Case {
            const char* name;
            std::uint16_t keys;
            // Says which timer the jump must use: a jump across fills mirrorTimer, one straight up
            // afterImageTimer, and the other must stay 0 throughout.
            bool mirror;
        };
        for (const Case& c : {Case{"straight up", 0, false}, Case{"right held", kRight, true},
                              Case{"left held", kLeft, true}}) {
            SCOPED_TRACE(c.name);
            b.Reset(300);
            KakutouCharaFalmir& f = b.falmir();
            b.fight.Step(kC | c.keys);
            bool rose = false;
            std::int16_t last = 0;
            for (int frame = 1; frame < 90 && b.own().state.action != 8; ++frame) {
                SCOPED_TRACE(frame);
                // Speed and action are read before the step, because they decide whether that step
                // refills the timer or counts it down.
                const float vy = b.falmir().ScratchFloat(11);
                const int action = b.own().state.action;
                b.fight.Step(c.keys);
                std::int16_t& shown = c.mirror ? f.mirrorTimer : f.afterImageTimer;
                EXPECT_EQ(c.mirror ? f.afterImageTimer : f.mirrorTimer, 0);
                // Action 5 is the take-off. Here the image is already full while she is on the
                // floor, unlike the phantom's, which waits until it has risen.
                if (action == 5 || (action != 8 && vy < -0.5f)) {
                    EXPECT_EQ(shown, 10) << "full while taking off and rising";
                    rose = true;
                } else {
                    EXPECT_EQ(shown, std::max(last - 1, 0));
                }
                last = shown;
                // The anchor stays where she took off, even when the jump carries her left or
                // right; the mirror twin is reflected about that point.
                EXPECT_FLOAT_EQ(f.anchorX, 300.0f);
                EXPECT_FLOAT_EQ(f.anchorZ, 200.0f);
            }
            EXPECT_TRUE(rose);
            EXPECT_EQ(c.mirror ? f.mirrorTimer : f.afterImageTimer, 0) << "faded before the landing";
        }
    });
}

// The images in the draw record: the mirror twin before her sprite from the
// other facing's sheet, reflected about the anchor; the take-off image
// after it at the anchor; the phantom before or after her by depth.  Each
// faded by its timer against the tint's alpha.
TEST(KakutouCharaFalmir, TheImagesAreDrawnAroundHerSpriteFadedByTheirTimers) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(true);
        KakutouCharaFalmir& f = b.falmir();
        struct Case {
            const char* name;
            // In the case with both mirror and phantom set, the counts below allow no image from
            // her own sheet, so the phantom is not drawn while the mirror twin is.
            std::int16_t mirror, takeOff, phantom;  // each timer as the frame draws it
            float anchorX, anchorY, anchorZ;
            std::uint32_t tint;
            bool before;  // drawn before her sprite
            bool otherSheet;
            // The twin is her x reflected about the anchor: 2 * 320 - 300 = 340. The other images
            // stand at the anchor itself.
            float x, y, z;  // where it stands
            // A timer of 10 is full strength and each step below costs a tenth of 255, taken off
            // the tint's alpha, not multiplied into it. Timer 1 leaves 25.5, drawn as 26; timer 4
            // loses 153, more than the 128 of tint 0x80, so 0 is left.
            int alpha;
        };
        const Case cases[] = {
            {"the mirror twin at full strength", 10, 0, 0, 320, 0, 200, 0xFFFFFFFF, true, true, 340, 0, 200, 255},
            {"the mirror twin at its last frame", 1, 0, 0, 320, 0, 200, 0xFFFFFFFF, true, true, 340, 0, 200, 26},
            {"the mirror twin under the phantom", 5, 0, 7, 320, 0, 200, 0xFFFFFFFF, true, true, 340, 0, 200, 128},
            {"the take-off image", 0, 10, 0, 280, -5, 210, 0xFFFFFFFF, false, false, 280, -5, 210, 255},
            {"the phantom behind her", 0, 0, 10, 250, -30, 190, 0xFFFFFFFF, true, false, 250, -30, 190, 255},
            {"the phantom in front", 0, 0, 10, 250, -30, 230, 0xFFFFFFFF, false, false, 250, -30, 230, 255},
            {"the phantom at equal depth stands behind", 0, 0, 10, 250, -30, 200, 0xFFFFFFFF, true, false, 250, -30,
             200, 255},
            {"a faded tint halves it", 0, 10, 0, 280, 0, 200, 0x80FFFFFF, false, false, 280, 0, 200, 128},
            {"a tint fainter than the fade leaves nothing", 0, 4, 0, 280, 0, 200, 0x80FFFFFF, false, false, 280, 0,
             200, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // One is added only to a timer in use; a 0 must stay 0 or its image would be started.
            f.mirrorTimer = static_cast<std::int16_t>(c.mirror ? c.mirror + 1 : 0);  // counted down before the drawing
            f.afterImageTimer = static_cast<std::int16_t>(c.takeOff ? c.takeOff + 1 : 0);
            f.phantomTimer = static_cast<std::int16_t>(c.phantom ? c.phantom + 1 : 0);
            f.anchorX = c.anchorX;
            f.anchorY = c.anchorY;
            f.anchorZ = c.anchorZ;
            b.fight.State(0).tint = c.tint;
            b.fight.Step(0);
            const MotionState& s = b.own().state;
            const platform::headless::DrawnFrame frame = platform::headless::LastDrawnFrame();
            std::vector<const platform::headless::Draw*> own = frame.Of("falmir00r.bmp");
            const std::vector<const platform::headless::Draw*> other = frame.Of("falmir00l.bmp");
            ASSERT_EQ(other.size(), c.otherSheet ? 1u : 0u);
            // Her own sheet gives the shadow and the sprite, and a third draw when the image uses
            // that sheet too. The count must hold before the list is indexed below.
            ASSERT_EQ(own.size(), c.otherSheet ? 2u : 3u);
            own.erase(own.begin());  // her shadow, drawn first of all
            const platform::headless::Draw* image = c.otherSheet ? other[0] : own[c.before ? 0 : 1];
            const platform::headless::Draw* sprite = c.otherSheet ? own[0] : own[c.before ? 1 : 0];
            // The pointers stand for the order of drawing. For two draws of the same sheet the
            // order was already assumed when picking them, so there it is the place and alpha
            // checks below that tell image from sprite.
            EXPECT_EQ(image < sprite, c.before);
            EXPECT_EQ(sprite->Alpha(), static_cast<int>(c.tint >> 24));
            EXPECT_EQ(image->Alpha(), c.alpha);
            EXPECT_EQ(image->Colour() & 0xFFFFFFu, 0xFFFFFFu);
            EXPECT_FLOAT_EQ((image->Left() + image->Right()) / 2, c.x - b.fight.camera.x + 8.0f - 0.5f);
            // Height and depth add up on the screen: a phantom 30 up at depth 190 has its foot at
            // 160 before the camera is taken off.
            EXPECT_FLOAT_EQ(image->Bottom(), c.y + c.z - b.fight.camera.y + 24.0f - 0.5f);
            EXPECT_EQ(s.x, 300.0f);
        }
    });
}

// --- Her burst ---------------------------------------------------------------------------------------

TEST(KakutouCharaFalmir, HerBurstNeedsThreeChargesWhereOthersNeedTwo) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        struct Case {
            const char* name;
            int roster;
            std::int16_t charges;
            bool bursts;
        };
        const Case cases[] = {
            {"falmir with two charges: none yet", kFalmir, 2, false},
            {"falmir with three", kFalmir, 3, true},
            {"krafi with two", 12, 2, true},
        };
        // Falmir is player 0, krafi player 1, far apart.
        MoveTimeline fight({.roster = kFalmir, .others = {12, 2, 3}});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Fresh(fight);
            Alone(fight, 300);
            // Comes after Alone, which sends the others far off; krafi is needed at a known place,
            // 300 away from falmir.
            fight.Place(1, 600, 200, true);
            fight.Run(0, 13);
            const int who = c.roster == kFalmir ? 0 : 1;
            // Set just before the one step examined, so the count the step sees is exactly the
            // case's.
            fight.Behaviour(who)->burstCounter = c.charges;
            const std::vector<TimelineBox> boxes = OwnBoxes(fight.Step(0), who);
            // A box of kind 8 is what marks the burst; her other boxes may be there without
            // counting as one.
            const bool burst = std::any_of(boxes.begin(), boxes.end(), [](const TimelineBox& x) { return x.kind == 8; });
            EXPECT_EQ(burst, c.bursts);
            // A burst uses up the whole count, while a refused one leaves it untouched.
            EXPECT_EQ(fight.Behaviour(who)->burstCounter, c.bursts ? 0 : c.charges);
            // Falmir's two unspent charges would otherwise still be there in the cases that
            // follow.
            fight.Behaviour(who)->burstCounter = 0;
        }
    });
}

// --- The computer player ------------------------------------------------------------------------------

TEST(BattleCPUFalmir, WhileChargingBIsHeldByTheTargetsDistanceAndTheFrame) {
    BattleCPUFalmir cpu;
    // The chance column: r(160) gives 0, which lets B go.
    ExpectLaneHook(cpu, &CPUController::AttackHook1, {
        {"frame 26, d 300: held", true, 300, 0, 0, false, 0x20, 1, 15, 26},
        {"frame 26, d 300, the draw 0: let go", true, 300, 0, 0, true, 0, 1, 15, 26},
        {"frame 26, d 299: let go, no draw", true, 299, 0, 0, false, 0, 0, 15, 26},
        {"frame 26, the target behind: let go, no draw", true, -50, 0, 0, false, 0, 0, 15, 26},
        {"frame 25, the target behind: B+back", true, -50, 0, 0, false, 0x24, 1, 15, 25},
        {"frame 25, behind, facing left: B+back", false, -50, 0, 0, false, 0x28, 1, 15, 25},
        {"frame 25, behind, the draw 0: let go", true, -50, 0, 0, true, 0, 1, 15, 25},
        {"frame 0, level (d 0): let go, no draw", true, 0, 0, 0, false, 0, 0, 15, 0},
        {"frame 0, d 89: let go, no draw", true, 89, 0, 0, false, 0, 0, 15, 0},
        {"frame 0, d 90: held", true, 90, 0, 0, false, 0x20, 1, 15, 0},
        {"frame 0, d 90, the draw 0: let go", true, 90, 0, 0, true, 0, 1, 15, 0},
        {"charging, out of the lane and down: still held", true, 200, 60, 2, false, 0x20, 1, 15, 10},
    }, 160);
}

TEST(BattleCPUFalmir, OtherwiseBAtAnOpenTargetInTheLaneWhereverAcross) {
    BattleCPUFalmir cpu;
    // Here a chance that comes up presses B, the reverse of the charging table, where it lets go.
    // The lane is uneven at its edges: a depth of -18 is in, 17 is in and 18 is out. Distance
    // across does not matter, not even its sign.
    ExpectLaneHook(cpu, &CPUController::AttackHook1, {
        {"standing, d 500, the chance up: B", true, 500, 0, 0, true, 0x20, 1, 0, 0},
        {"the chance down: nothing", true, 500, 0, 0, false, 0, 1, 0, 0},
        {"behind her, facing left: B", false, -300, 17, 0, true, 0x20, 1, 1, 0},
        {"depth -18 is in", true, 30, -18, 0, true, 0x20, 1, 3, 0},
        {"out of the lane: no draw", true, 30, 18, 0, true, 0, 0, 0, 0},
        {"the target not open: no draw", true, 30, 0, 1, true, 0, 0, 0, 0},
        {"in the plain B (action 12): the lane rule", true, 30, 0, 0, true, 0x20, 1, 12, 30},
    }, 4);
}

TEST(BattleCPUFalmir, NothingHoldingAnObjectOrPaired) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        // Both branches of the hook are covered, standing and charging, since the refusal has to
        // come before either.
        for (const std::int32_t action : {0, 15}) {
            for (const bool holding : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "action " << action << (holding ? ", holding" : ", paired"));
                BattleCPUFalmir cpu;
                Duel duel;
                duel.own().x = 300;
                duel.own().action = action;
                duel.aim().x = 700;
                if (holding)
                    duel.players[0].SetCarried(GetFieldObjectList()->CreateItem(0));
                else
                    duel.own().partner = 2;
                cpu.target = 1;
                std::int32_t request = -1;
                // With this seed the first chance of 4 comes up, so standing with a target 400
                // ahead in her lane she would press B if the refusal were skipped. No draw may be
                // used either, as a refused frame must not shift later random numbers.
                const unsigned seed = SeedWithFirstChance(4, true);
                hm::srand(seed);
                EXPECT_EQ(cpu.AttackHook1(&request, &duel.players[0], duel.players.get()), 0);
                EXPECT_EQ(DrawsSince(seed), 0);
            }
        }
    });
}

// A computer falmir's B reaches her fight class: she presses it at a target
// far ahead in her lane, keeps it held past the full charge and lets go
// into the bolt.
TEST(BattleCPUFalmir, HerHeldBChargesAndFiresTheBolt) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        // With a computer player attached, her keys come from it; the steps below send none.
        b.own().cpu = std::make_unique<BattleCPUFalmir>();
        // 450 ahead at the same depth: inside the lane, so B may be pressed, and beyond 300, so it
        // may stay held after frame 25.
        b.fight.Place(1, 750, 200, false);
        for (int i = 2; i < kPlayerCount; ++i) b.fight.State(i).inPlay = 0;
        // A fixed seed makes the draws, and so the length of the hold, the same on each run.
        hm::srand(7);
        int longest = 0;
        bool fired = false;
        for (int k = 0; k < 900 && !fired; ++k) {
            const TimelineFrame& frame = b.fight.Step(0);
            const hmtest::TimelinePlayer& p = frame.player[0];
            // The plain swing is also action 15 with a 0 here, but it ends by frame 14, so only a
            // held charge can bring the count to 25.
            if (p.action == 15 && p.scratch[3] == 0) longest = std::max(longest, static_cast<int>(p.actionFrames));
            for (const hmtest::TimelineObject& o : frame.objects) fired = fired || (o.kind == 100 && o.owner == 0);
        }
        EXPECT_GE(longest, 25);
        EXPECT_TRUE(fired);
    });
}

// --- A whole fight -----------------------------------------------------------------------------------------

// Falmir at the keys against three computer falmirs: a computer falmir's
// bolt is fired and a jump leaves its images; the fight plays the same twice.
TEST(Falmir, AScriptedFightOfKeysAndComputerSeatsPlaysAlikeTwice) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            titletest::StartTitle();
            const MixedFight first = RunMixedFight({17, 17, 17, 17}, DIK_X, 5);
            EXPECT_EQ(first.result, 10);
            bool bolt = false;
            // Seat 0 is the one at the keys and is left out, so the bolt has to come from a
            // computer seat.
            for (int i = 1; i < kPlayerCount; ++i) bolt = bolt || first.objects[i].count(100);
            EXPECT_TRUE(bolt) << "a computer falmir's bolt";
            // The second fight runs in the same process after the first, so anything the first
            // leaves behind that affects play would show as a difference.
            ExpectSameFight(first, RunMixedFight({17, 17, 17, 17}, DIK_X, 5));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

}  // namespace
