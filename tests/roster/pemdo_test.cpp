// Pemdo and her doll: the doll's strike with the held object frame by frame,
// the fetch from the keys and from a request (and refused where it must
// be), the bomb set down live, the doll's return and fade when pemdo is
// hit or jumps, and her computer player's answers and draws; then a whole
// fight of pemdos, a person and computer players, played twice alike.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/input_devices.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "match/supply_items.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/d3d/draw_record.h"
#include "roster/pemdo.h"
#include "tests/chara/cpu_fighters_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/support/harness.h"
#include "tests/roster/whole_fight.h"
#include "tests/support/move_timeline.h"

namespace {

// These are bits of the input word given to Step, so kC | kRight presses both in the same frame.
// The whole fight at the end goes through keyboard scan codes instead.
constexpr std::uint16_t kDown = 0x02, kRight = 0x08, kA = 0x10, kB = 0x20, kC = 0x40;
constexpr int kPemdo = 2;

// The tolerance is absolute. At positions around 300 neighbouring floats lie about 0.00003 apart,
// so 0.001 forgives a few rounding steps but still catches a box that is 0.01 out of place.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }

// A box's ranges from its owner, within the rounding of a position that
// moved (the doll flies 10 above pemdo and 0.01 in front of her).
void ExpectRanges(const hmtest::BoxGeometry& g, const hmtest::BoxGeometry& want) {
    // All six limits go into one check so that a failure prints the whole measured box. The wanted
    // one has to be read from the caller.
    EXPECT_TRUE(Near(g.x0, want.x0) && Near(g.x1, want.x1) && Near(g.y0, want.y0) && Near(g.y1, want.y1) &&
                Near(g.z0, want.z0) && Near(g.z1, want.z1))
        << "x " << g.x0 << ".." << g.x1 << " y " << g.y0 << ".." << g.y1 << " z " << g.z0 << ".." << g.z1;
}

// A supply item of `kind` with a strike frame of 8, a recovery of 10 and
// the strike rectangle (-50, -40, -10, -5).
FieldObject* Item(int kind) {
    // Nothing here puts the item into the arena's list. The caller gets a raw pointer and must
    // hand it on, either to SetCarried or, as Lay does, to the list's Add.
    FieldObject* o = GetFieldObjectList()->CreateItem(kind);
    o->swingStart = 8;
    o->swingLength = 10;
    o->swingBox[0] = -50;
    o->swingBox[1] = -40;
    o->swingBox[2] = -10;
    o->swingBox[3] = -5;
    // The same 10 is passed to ScaleByLevel wherever a test works out the damage it expects, so
    // changing the power here means changing those calls too.
    o->power = 10;
    return o;
}

// A loose item lying in the arena.
FieldObject* Lay(int kind, float x, float z) {
    // The pointer returned is for looking at the item or adjusting it. A test that removes the
    // item must call Unlink before deleting it, or the list would be left with a dangling pointer.
    FieldObject* o = Item(kind);
    o->x = x;
    o->y = 0;
    o->z = z;
    GetFieldObjectList()->Add(o);
    return o;
}

// Inside a child: the timeline with pemdo (player 0) at x 200, depth 200,
// facing right; the others stand far off, out of her lane.
struct Bout {
    // The others start at 550, 600 and so on, at depth 235. Her boxes reach about 17 in depth from
    // 200, so they miss that row even where they reach far enough across. A test that wants a
    // victim moves player 1 into the lane itself.
    Bout() : fight({.roster = kPemdo}) {
        fight.Place(0, 200, 200, true);
        for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 500.0f + 50.0f * static_cast<float>(i), 235, false);
        own = &fight.Record(0);
        pemdo = dynamic_cast<KakutouCharaPemdo*>(fight.Behaviour(0));
    }
    // The defaults mean no keys and no request; -1 is the value for no request. The step that
    // presses a key shows the new action at frame 0, so n further steps bring it to frame n. The
    // loops below count on this.
    const hmtest::TimelineFrame& Step(std::uint16_t word = 0, std::int32_t request = -1) {
        return fight.Step(word, request);
    }
    // Steps without keys until the action leaves `action` (at most `limit`).
    int RunWhile(int action, int limit) {
        // Returns the number of steps taken, which is 0 if the action is already a different one.
        // Reaching the limit looks the same as the action ending, so a caller that depends on the
        // change asserts the new action afterwards.
        int k = 0;
        while (k < limit && own->state.action == action) {
            Step();
            ++k;
        }
        return k;
    }
    // Player 0's boxes in the last frame.
    std::vector<hmtest::TimelineBox> Boxes() const {
        // The boxes are copied out, so a test may go on stepping and still compare the earlier
        // ones. Filtering by maker keeps another player's blow from upsetting the counts.
        std::vector<hmtest::TimelineBox> out;
        for (const hmtest::TimelineBox& b : fight.Last().boxes)
            if (b.maker == 0) out.push_back(b);
        return out;
    }
    hmtest::MoveTimeline fight;
    // Both pointers borrow from `fight` and are good for as long as the Bout lives. `pemdo` comes
    // from a dynamic_cast and would be null if the roster number gave another character.
    PlayerRecord* own = nullptr;
    KakutouCharaPemdo* pemdo = nullptr;
};

// --- The doll's hand ---------------------------------------------------------------------

struct HandCase {
    // The cell and the parity go in, and the rest is the pose expected back. The angle is in
    // degrees for an object held facing right; the strike test converts it to radians and mirrors
    // it.
    int cell, parity;
    bool valid, behind, mirrored;
    float dx, dy, angle;
};

// Cells 3 to 6 are the swing, and there the parity picks one of two angles 30 degrees apart. Which
// parity gives which changes halfway: cell 3 has 30 on parity 1, cell 6 has 30 on parity 0. Cells
// 7 to 11 are tested with one parity each, and the rows for 0, 2 and 12 expect no pose.
const HandCase kHandCases[] = {
    {0, 0, false, false, false, 0, 0, 0},    {2, 1, false, false, false, 0, 0, 0},
    {3, 1, true, false, false, -9, -23, 30}, {3, 0, true, false, false, -9, -23, 60},
    {4, 1, true, true, false, -8, -27, -60}, {4, 0, true, true, false, -8, -27, -30},
    {5, 0, true, true, true, -8, -27, -60},  {5, 1, true, true, true, -8, -27, -30},
    {6, 0, true, false, true, -9, -23, 30},  {6, 1, true, false, true, -9, -23, 60},
    {7, 0, true, false, false, -7, -37, -130}, {8, 1, true, false, false, -10, -25, -70},
    {9, 0, true, false, false, -8, -20, -20},  {10, 0, true, false, false, -7, -20, -70},
    {11, 1, true, true, false, -8, -22, -70},  {12, 0, false, false, false, 0, 0, 0},
};

TEST(KakutouCharaPemdo, TheDollsHandHoldsTheObjectByCellAndSwingParity) {
    for (const HandCase& c : kHandCases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.cell << " parity " << c.parity);
        const KakutouCharaPemdo::HandPose p = KakutouCharaPemdo::DollHandPose(c.cell, c.parity);
        EXPECT_EQ(p.valid, c.valid);
        // For a cell without a pose the other fields are not compared, so the zeros in those rows
        // demand nothing of the function.
        if (!c.valid) continue;
        EXPECT_EQ(p.behind, c.behind);
        EXPECT_EQ(p.mirrored, c.mirrored);
        EXPECT_EQ(p.dx, c.dx);
        EXPECT_EQ(p.dy, c.dy);
        EXPECT_EQ(p.angle, c.angle);
    }
}

// --- The strike with the held object -------------------------------------------------------

// The doll's reach ahead of pemdo by frame while no blow lands (frames 3 to 22).
const float kDollReach[] = {11, 22, 33, 44, 44, 47, 50, 53, 56, 59, 62, 65, 68, 71, 74, 77, 74, 50, 26, 2};
// Index 0 is frame 3 in both tables. The doll goes out 11 a frame to 44 on frame 6, stands still
// on frame 7, gains 3 a frame up to 77 on frame 18, then comes in through 74, 50 and 26 to 2 on
// frame 22. Frame 10 is index 7: cell 9, 53 ahead.
const int kStrikeCells[] = {7, 7, 7, 7, 7, 8, 8, 9, 9, 7, 8, 9, 9, 7, 8, 9, 10, 10, 10, 10};

// The press is frame 0 and each further step is checked against the two tables. Each facing gets a
// child of its own, so the second run does not start from what the first left behind.
TEST(KakutouCharaPemdo, TheDollCarriesTheObjectOutAndStrikesThreeTimesUntilFrame33) {
    titletest::DataFolder();
    for (const bool right : {true, false}) hmtest::RunInChild([right] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        Bout b;
        // Facing left she strikes from 400 away from the others.
        if (!right) b.fight.Place(0, 400, 200, false);
        // Multiplying by dir turns a world distance into a distance ahead of her, which lets one
        // table serve both facings.
        const float dir = right ? 1.0f : -1.0f;
        b.own->SetCarried(Item(0));
        b.Step(kB);
        ASSERT_EQ(b.own->state.action, 45);
        EXPECT_EQ(b.own->state.animId, 41);
        EXPECT_EQ(b.pemdo->dollOut, 0);
        // Worked out from her own rating and state, so the test holds if the ratings change. It
        // pins the factor of 0.8 on the scaled power and the bonus of 7 less the rating; a rating
        // of 3 would give 4.
        const float damage = b.pemdo->ScaleByLevel(b.own->profile.ratings[2], b.own->state, 10) * 0.8f;
        const float bonus = static_cast<float>(7 - b.own->profile.ratings[2]);
        std::int16_t ids[3] = {};
        for (int f = 1; f <= 32; ++f) {
            SCOPED_TRACE(f);
            const hmtest::TimelineFrame& t = b.Step();
            ASSERT_EQ(t.player[0].action, 45);
            ASSERT_EQ(t.player[0].actionFrames, f);
            EXPECT_EQ(b.pemdo->dollOut, f >= 3 ? 1 : 0);
            // The tables end at frame 22. From 23 to 32 the doll must still be out, but its place
            // and cell are left unchecked.
            if (f >= 3 && f <= 22) {
                EXPECT_FLOAT_EQ(dir * (b.pemdo->dollX - t.player[0].x), kDollReach[f - 3]);
                EXPECT_FLOAT_EQ(b.pemdo->dollY, -10);
                EXPECT_EQ(b.pemdo->dollCell, kStrikeCells[f - 3]);
                // The object rides in the doll's hand, the hand's offset and
                // the object's hold taken toward her back and its turn
                // mirrored facing left (none of these cells is a mirrored one).
                const KakutouCharaPemdo::HandPose pose =
                    KakutouCharaPemdo::DollHandPose(b.pemdo->dollCell, b.pemdo->swingParity);
                ASSERT_FALSE(pose.mirrored);
                const FieldObject& held = *b.own->carried;
                // A negative dx puts the object ahead of the doll. With cell 7 and facing right,
                // -7 gives dollX + 7 - holdX; facing left the same amounts are taken the other
                // way.
                EXPECT_FLOAT_EQ(held.x, b.pemdo->dollX - dir * (pose.dx + held.holdX));
                EXPECT_NEAR(held.transform.angle, dir * pose.angle * 3.14159f / 180.0f, 1e-4);
                EXPECT_FLOAT_EQ(held.transform.pivotX, dir * held.holdX);
                EXPECT_EQ(held.facingRight, right ? 1 : 0);
            }
            const std::vector<hmtest::TimelineBox> boxes = b.Boxes();
            // Twelve frames with a box make three blows of four frames: 7 to 10, 11 to 14 and 15
            // to 18. The sound marks the first frame of each.
            const bool struck = f >= 7 && f <= 18;
            ASSERT_EQ(boxes.size(), struck ? 1u : 0u);
            EXPECT_EQ(t.sounds, (f == 7 || f == 11 || f == 15) ? std::vector<int>{3} : std::vector<int>{});
            if (!struck) continue;
            const hmtest::TimelineBox& box = boxes[0];
            const float reach = kDollReach[f - 3];
            // The ranges are measured from pemdo, so the box travels with the doll. On frame 7 a
            // reach of 44 gives 38 to 78, and on frame 18 a reach of 77 gives 71 to 111. Height
            // and depth stay the same throughout.
            ExpectRanges(box.Geometry(), {reach - 6, reach + 34, -41, -6, -17.99f, 17.01f});
            EXPECT_EQ(box.facingRight, right ? 1 : 0);
            EXPECT_TRUE(Near(box.damage, damage));
            EXPECT_EQ(box.vulnerableBonus, bonus);
            EXPECT_EQ(box.launchStatus, 3);
            EXPECT_EQ(box.knockX, 1.0f);
            EXPECT_EQ(box.knockY, -3.0f);
            EXPECT_EQ(box.sparkKind, 0);
            const int blow = f < 11 ? 0 : f < 15 ? 1 : 2;
            // The id is noted on a blow's first frame and must hold for its other three. It has to
            // be stored before the checks below, because on frame 11 the second blow's box already
            // lists its own new id in followIds[1].
            if (f == 7 || f == 11 || f == 15) ids[blow] = box.attackId;
            EXPECT_EQ(box.attackId, ids[blow]);
            // The first blow differs from the two after it: those have kind 2, knock down, and
            // carry the ids of the first and second blows.
            EXPECT_EQ(box.kind, blow == 0 ? 0 : 2);
            EXPECT_EQ(box.knockDown, blow == 0 ? 0 : 1);
            if (blow > 0) {
                EXPECT_EQ(box.followIds[0], ids[0]);
                EXPECT_EQ(box.followIds[1], ids[1]);
            }
        }
        EXPECT_NE(ids[0], ids[1]);
        EXPECT_NE(ids[1], ids[2]);
        // Frame 33: she stands, the doll is gone and the object is still hers, so the strike does
        // not use it up.
        const hmtest::TimelineFrame& end = b.Step();
        EXPECT_EQ(end.player[0].action, 0);
        EXPECT_EQ(b.pemdo->dollOut, 0);
        EXPECT_NE(b.own->carried, nullptr);
    });
}

// The other half of the strike's path: the reach table above holds while nothing is hit, and this
// test covers what changes from the frame after a hit.
TEST(KakutouCharaPemdo, OnceABlowLandsTheDollStopsAndTheLaterBlowsReachFurtherBackAndHigher) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.own->SetCarried(Item(0));
        // A victim in the lane just inside the first blow's reach.
        b.fight.Place(1, 258, 200, false);
        // Seven steps after the press is frame 7, the first blow. Its box covers 38 to 78 ahead of
        // her, and the victim stands 58 ahead.
        b.Step(kB);
        for (int f = 1; f <= 7; ++f) b.Step();
        ASSERT_EQ(b.fight.Last().player[1].action, 28) << "the first blow flinches the victim";
        const float stopped = b.pemdo->dollX;
        const hmtest::TimelineFrame& t = b.Step();  // frame 8
        // The doll creeps 1 forward where it would have gained 3 without a hit.
        EXPECT_FLOAT_EQ(b.pemdo->dollX, stopped + 1);
        const std::vector<hmtest::TimelineBox> boxes = b.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        const float reach = b.pemdo->dollX - t.player[0].x;
        // Compared with a strike that misses, the back edge moves from 6 to 8 behind the doll's
        // reach and the top from -41 to -51. The front edge and the bottom stay where they were.
        ExpectRanges(boxes[0].Geometry(), {reach - 8, reach + 34, -51, -6, -17.99f, 17.01f});
        // Each blow has its own id: the second and third strike the victim too.
        int hits = 1;
        // The count starts at 1 for the flinch already seen. A blow is added when a box names
        // player 1 under an id other than the last one counted, so a victim listed on several
        // frames of one blow counts once.
        std::int16_t lastId = boxes[0].attackId;
        for (int f = 9; f <= 18; ++f) {
            b.Step();
            for (const hmtest::TimelineBox& box : b.Boxes())
                if (box.victims[0] == 1 && box.attackId != lastId) {
                    ++hits;
                    lastId = box.attackId;
                }
        }
        EXPECT_EQ(hits, 3);
    });
}

// An air strike that meets a wall turns into a fall and calls the doll in
// at once; the floor lands her with it still out (the base's landing).
TEST(KakutouCharaPemdo, AnAirStrikeIntoAWallFallsAndCallsTheDollIn) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.own->SetCarried(Item(0));
        // Right is held with the jump so that she travels forward and can meet the wall. In these
        // tests action 5 is the take-off, 6 the jump itself and 46 the strike in the air.
        b.Step(kC | kRight);
        b.RunWhile(5, 20);
        ASSERT_EQ(b.own->state.action, 6);
        b.Step(kB);
        ASSERT_EQ(b.own->state.action, 46);
        b.Step();
        b.Step();
        b.Step();
        ASSERT_EQ(b.pemdo->dollOut, 1);
        // The wall goes up 12 ahead of her only after the doll is out. Put up sooner, it could end
        // the jump before there was a doll to call in.
        fighttest::AddWall(b.own->state.x + 12.0f);
        b.RunWhile(46, 20);
        EXPECT_EQ(b.own->state.action, 9) << "off the wall";
        EXPECT_EQ(b.pemdo->dollOut, 0);
    });
}

TEST(KakutouCharaPemdo, TheAirStrikeKeepsTheJumpAndTheDollGoesInAtFrame23) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.own->SetCarried(Item(0));
        b.Step(kC);
        b.RunWhile(5, 20);
        ASSERT_EQ(b.own->state.action, 6);
        b.Step(kB);
        ASSERT_EQ(b.own->state.action, 46);
        EXPECT_EQ(b.own->state.animId, 44);
        // In the air the scaled power is multiplied by 1.25 and by 0.6, which makes 0.75 of it
        // against 0.8 on the ground.
        const float damage = b.pemdo->ScaleByLevel(b.own->profile.ratings[2], b.own->state, 10) * 1.25f * 0.6f;
        // The box checks sit inside a loop over whatever boxes there are and would pass if there
        // were none. This flag makes sure at least one was seen.
        bool boxesSeen = false;
        while (b.own->state.action == 46 && b.own->state.actionFrames < 40) {
            b.Step();
            const int f = b.own->state.actionFrames;
            // The step may have ended the strike, for instance by landing. The frame count then
            // belongs to the next action and must not be held against the strike's frames.
            if (b.own->state.action != 46) break;
            EXPECT_EQ(b.pemdo->dollOut, f >= 3 && f < 23 ? 1 : 0) << f;
            for (const hmtest::TimelineBox& box : b.Boxes()) {
                boxesSeen = true;
                EXPECT_TRUE(Near(box.Geometry().y0, -46)) << f;
                EXPECT_TRUE(Near(box.damage, damage)) << f;
            }
        }
        EXPECT_TRUE(boxesSeen);
    });
}

// On the ground a charged wand spends its charge instead of the doll's
// strike; in the air the doll strikes with it and the charge is kept.
TEST(KakutouCharaPemdo, AChargedWandSpendsItsChargeInsteadOfTheDollsStrike) {
    titletest::DataFolder();
    // Four cases, each in its own child. The charge changes the action on the ground alone: 49
    // when charged and 45 when spent, while in the air it is 46 either way.
    for (const bool air : {false, true}) {
        for (const bool charged : {true, false}) {
            SCOPED_TRACE(testing::Message() << (charged ? "charged" : "spent") << (air ? ", in the air" : ""));
            hmtest::RunInChild([&] {
                Bout b;
                b.own->SetCarried(Item(6));
                auto* wand = dynamic_cast<FieldObject6*>(b.own->carried.get());
                wand->charged = charged ? 1 : 0;
                if (air) {
                    b.Step(kC);
                    b.RunWhile(5, 20);
                    ASSERT_EQ(b.own->state.action, 6);
                }
                b.Step(kB);
                EXPECT_EQ(b.own->state.action, air ? 46 : charged ? 49 : 45);
                // This looks at the frame of the key press itself, where even action 49 has not
                // yet used the charge.
                EXPECT_EQ(wand->charged, charged ? 1 : 0) << "nothing spent yet";
            });
        }
    }
}

TEST(KakutouCharaPemdo, APoisonedObjectPoisonsPemdoAndTheDollsBlows) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.own->SetCarried(Item(0));
        // A running smokeTimer is what makes the object poisoned here. Two effects are checked on
        // frame 7: the doll's box carries poison 720, and pemdo's own counter is above 700. The
        // second is a lower bound, not an exact count.
        b.own->carried->smokeTimer = 500;
        b.Step(kB);
        for (int f = 1; f <= 7; ++f) b.Step();
        const std::vector<hmtest::TimelineBox> boxes = b.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].poison, 720);
        EXPECT_GT(b.pemdo->poisonFrames, 700) << "held in the doll's hand, it still poisons her";
    });
}

TEST(KakutouCharaPemdo, WithNothingHeldTheStrikeStands) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.own->SetCarried(Item(0));
        b.Step(kB);
        for (int f = 0; f < 4; ++f) b.Step();
        ASSERT_EQ(b.pemdo->dollOut, 1);
        // TakeCarried hands the object over to the caller, so the test has to delete it. The very
        // next step must end the strike and put the doll away, since frame 4 is in the middle of
        // it.
        delete b.own->TakeCarried();
        b.Step();
        EXPECT_EQ(b.own->state.action, 0);
        EXPECT_EQ(b.pemdo->dollOut, 0);
    });
}

TEST(KakutouCharaPemdo, TheDollAndItsShadowAreDrawnFromHerSheetWhileItIsOut) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        // The timeline is built directly because Bout does not turn drawing on. The places are the
        // same as Bout's.
        hmtest::MoveTimeline fight({.roster = kPemdo, .draw = true});
        fight.Place(0, 200, 200, true);
        for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 500.0f + 50.0f * static_cast<float>(i), 235, false);
        auto* pemdo = dynamic_cast<KakutouCharaPemdo*>(fight.Behaviour(0));
        fight.Record(0).SetCarried(Item(0));
        fight.Step(kB);
        // On the sheet the cells are 40 wide, so a cell's left edge is 40 times its number: 280 is
        // cell 7 and 360 is cell 9. Cell 7 is the first one of the strike, and on frame 0 it must
        // not be drawn yet.
        EXPECT_TRUE(platform::headless::LastDrawnFrame().Of("pemdo00r.bmp", 280, 946, 40, 60).empty());
        for (int f = 1; f <= 10; ++f) fight.Step();  // frame 10: cell 9, 53 ahead
        ASSERT_EQ(pemdo->dollCell, 9);
        const platform::headless::DrawnFrame& frame = platform::headless::LastDrawnFrame();
        const auto draws = frame.Of("pemdo00r.bmp", 360, 946, 40, 60);
        ASSERT_EQ(draws.size(), 2u) << "the shadow and the doll";
        // The order matters: the shadow has to be drawn first so that the doll lies over it.
        const platform::headless::Draw& shadow = *draws[0];
        const platform::headless::Draw& doll = *draws[1];
        EXPECT_EQ(doll.Colour(), 0xFFFFFFFFu);
        // Centred on the doll 10 above the floor, its bottom at y + z + 24.
        const float x = pemdo->dollX - fight.camera.x + 8.0f;
        // Half of the 40 wide cell to the left of the centre, and a further half pixel. The top
        // works the same way, with the full height of 60 taken from the bottom edge.
        EXPECT_FLOAT_EQ(doll.Left(), x - 20.0f - 0.5f);
        EXPECT_FLOAT_EQ(doll.Top(), pemdo->dollY + pemdo->dollZ - fight.camera.y + 24.0f - 60.0f - 0.5f);
        // The shadow: black, the opacity capped at 180 less the height, flattened on the floor.
        EXPECT_EQ(shadow.Colour(), static_cast<D3DCOLOR>(170u << 24));
        // The doll is 10 up, so the opacity above is 180 - 10 = 170. Here the 60 high cell must
        // come out less than 12.6 high.
        EXPECT_LT(shadow.Height(), 60.0f * 0.21f);
        // Facing left the doll comes from the left-facing sheet.
        for (int k = 0; k < 40 && fight.Record(0).state.action == 45; ++k) fight.Step();
        fight.Place(0, 400, 200, false);
        fight.Step(kB);
        for (int f = 1; f <= 10; ++f) fight.Step();
        EXPECT_EQ(platform::headless::LastDrawnFrame().Of("pemdo00l.bmp", 360, 946, 40, 60).size(), 2u);
    });
}

// --- Coming home and fading --------------------------------------------------------------

TEST(KakutouCharaPemdo, TakingOffBringsTheDollHomeWithinThreeFramesNeverFartherOut) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.own->SetCarried(Item(0));
        b.Step(kB);
        for (int f = 0; f < 9; ++f) b.Step();  // frame 9: the doll 50 out
        ASSERT_EQ(b.pemdo->dollOut, 1);
        ASSERT_FLOAT_EQ(b.pemdo->dollX - b.own->state.x, 50);
        b.Step(kC);  // the jump cancels the strike
        ASSERT_EQ(b.own->state.action, 5);
        const float reach[] = {48, 32, 16};
        for (int k = 0; k < 3 && b.own->state.action == 5; ++k) {
            SCOPED_TRACE(k);
            // The jump's own press already counts as the first frame home, so stepping starts with
            // the second. The loop also ends if the take-off turns into the jump sooner.
            if (k > 0) b.Step(kC);
            if (b.own->state.action != 5) break;
            EXPECT_EQ(b.pemdo->dollOut, 1);
            // This is an upper bound, because the point here is that the doll does not go farther
            // out. The exact distances are checked in the test that follows.
            EXPECT_LE(b.pemdo->dollX - b.own->state.x, reach[k]);
            EXPECT_EQ(b.pemdo->dollCell, 10);
        }
        b.RunWhile(5, 10);
        EXPECT_EQ(b.pemdo->dollOut, 0);
    });
}

struct HomeCase {
    const char* name;
    bool landing;              // else taking off
    float out;                 // the doll ahead of her when it begins
    std::vector<float> ahead;  // the doll ahead of her on each frame it is still out
};

// On each of its three frames home the doll is put (3 - k) x 16 ahead of
// her, unless it is nearer already.
const HomeCase kHomeCases[] = {
    {"taking off, the doll 50 out", false, 50, {48, 32, 16}},
    {"taking off, the doll 20 out: it waits until the reach is shorter", false, 20, {20, 20, 16}},
    {"landing, the doll 50 out", true, 50, {48, 32, 16}},
    {"landing, the doll 20 out", true, 20, {20, 20, 16}},
};

// The distance comes out as the smaller of the doll's present one and 48, 32, 16. From 20 out that
// gives 20, 20, 16: the first two limits are longer than 20 and leave the doll where it is.
TEST(KakutouCharaPemdo, TakingOffOrLandingTheDollComesHomeSixteenCloserAFrame) {
    titletest::DataFolder();
    for (const HomeCase& c : kHomeCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            Bout b;
            // The two actions during which the doll is brought home: 8 is the landing and 5 the
            // take-off.
            const int during = c.landing ? 8 : 5;
            // For a landing the jump has to come before the doll is put out, or the take-off would
            // already bring it home. For a take-off the jump is pressed after the doll is in
            // place.
            if (c.landing) {
                b.Step(kC);
                b.RunWhile(5, 20);
                ASSERT_EQ(b.own->state.action, 6);
            }
            // The doll out ahead of her, on its way back from a doll move.
            b.pemdo->dollOut = 1;
            b.pemdo->dollCounter = 0;
            b.pemdo->dollFacing = 1;
            b.pemdo->dollX = b.own->state.x + c.out;
            b.pemdo->dollY = b.own->state.y - 10;
            b.pemdo->dollZ = b.own->state.z;
            if (!c.landing) b.Step(kC);
            for (int k = 0; k < 80 && b.own->state.action != during; ++k) b.Step();
            ASSERT_EQ(b.own->state.action, during);
            std::vector<float> ahead;
            // The first distance is read before stepping, on the action's own first frame. The
            // limit of 10 keeps a doll that fails to go in from filling the list until the action
            // ends.
            while (b.own->state.action == during && b.pemdo->dollOut && ahead.size() < 10) {
                ahead.push_back(b.pemdo->dollX - b.own->state.x);
                EXPECT_FLOAT_EQ(b.pemdo->dollY, b.own->state.y - 10);
                EXPECT_EQ(b.pemdo->dollCell, 10);
                b.Step();
            }
            // Comparing the whole list also checks the number of frames: a doll that stays out a
            // fourth frame, or goes in after two, fails here.
            EXPECT_EQ(ahead, c.ahead);
            EXPECT_EQ(b.pemdo->dollOut, 0);
        });
    }
}

// The doll frame by frame after a hit during the strike: a flinch calls it
// back in thirds, a stagger lets it fade out.
TEST(KakutouCharaPemdo, AFlinchCallsTheDollBackAndAStaggerFadesIt) {
    titletest::DataFolder();
    for (const bool flinch : {true, false}) {
        SCOPED_TRACE(flinch ? "flinch" : "stagger");
        hmtest::RunInChild([&] {
            Bout b;
            b.own->SetCarried(Item(0));
            b.Step(kB);
            for (int f = 0; f < 10; ++f) b.Step();
            ASSERT_EQ(b.pemdo->dollOut, 1);
            // The reactions are called directly with a box made by hand, so the test depends on no
            // opponent and the hit falls exactly on frame 10 of the strike.
            AttackBox box;
            box.facingRight = 0;
            if (flinch)
                b.pemdo->Flinch(b.own, nullptr, 28, &box);
            else
                b.pemdo->Stagger(b.own, nullptr, 29, &box);
            // Read after the reaction has begun, since the way home is measured from where the
            // doll is then.
            const float startX = b.pemdo->dollX;
            // The reaction's first frame was k = 0; then one step a frame.
            for (int k = 1; k <= 25; ++k) {
                SCOPED_TRACE(k);
                b.Step();
                if (flinch) {
                    EXPECT_EQ(b.pemdo->dollOut, k <= 10 ? 1 : 0);
                    if (k < 8) { EXPECT_EQ(b.pemdo->dollCell, 11); }
                    // Taken again on each frame because she may be moving. If she stood still with
                    // the doll 53 ahead, it would be about 35.3 ahead at k = 9 and 17.7 at k = 10,
                    // and gone at k = 11.
                    const float third = (b.own->state.x - startX) / 3.0f;
                    if (k <= 8) { EXPECT_FLOAT_EQ(b.pemdo->dollX, startX); }
                    if (k == 9 || k == 10) {
                        EXPECT_NEAR(b.pemdo->dollX, startX + third * static_cast<float>(k - 8), 0.01f);
                        EXPECT_FLOAT_EQ(b.pemdo->dollY, b.own->state.y - 10);
                    }
                } else {
                    EXPECT_EQ(b.pemdo->dollOut, k <= 23 ? 1 : 0);
                    if (k < 16) { EXPECT_EQ(b.pemdo->dollOpacity, 255); }
                    // The opacity falls by 32 a frame: 767 - 512 = 255 at k = 16 and 767 - 736 =
                    // 31 at k = 23. One more step would take it below zero, and that is the frame
                    // on which the doll is gone.
                    if (k >= 16 && k <= 23) { EXPECT_EQ(b.pemdo->dollOpacity, 767 - 32 * k); }
                    EXPECT_EQ(b.own->carried, nullptr) << "the stagger drops the object";
                }
            }
        });
    }
}

TEST(KakutouCharaPemdo, ALaunchHidesTheDollWhenItEnds) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.own->SetCarried(Item(0));
        b.Step(kB);
        for (int f = 0; f < 5; ++f) b.Step();
        ASSERT_EQ(b.pemdo->dollOut, 1);
        AttackBox box;
        box.facingRight = 0;
        box.knockX = 0.5f;
        box.knockY = -1.0f;  // a short hop: down again before the fade is over
        b.pemdo->Launched(b.own, nullptr, 31, &box);
        ASSERT_EQ(b.own->state.action, 31);
        int frames = 0;
        while (b.own->state.action == 31 && frames < 200) {
            b.Step();
            ++frames;
        }
        // Makes sure the loop stopped because the launch ended and not because it reached its
        // limit. After that the doll must be hidden even though its fade had not run out.
        ASSERT_NE(b.own->state.action, 31);
        EXPECT_EQ(b.pemdo->dollOut, 0);
        EXPECT_LT(frames, 24) << "ended before the fade would have";
    });
}

// --- The fetch ------------------------------------------------------------------------------

struct FetchCommandCase {
    // A case sets up the bout, feeds the keys one frame at a time, and gives the request on the
    // frame of the last key. `starts` says whether action 60 follows.
    const char* name;
    std::function<void(Bout&)> setUp;
    std::vector<std::uint16_t> keys;
    std::int32_t request;
    bool starts;
};

// The empty word between the two downs is the release that makes them two presses. The last word
// keeps down held while B goes down.
const std::vector<std::uint16_t> kDownDownB = {kDown, 0, kDown, static_cast<std::uint16_t>(kDown | kB)};
// One empty word and not an empty list, because the test reads the last key to send together with
// the request.
const std::vector<std::uint16_t> kNoKeys = {0};

// The first case of each way in succeeds and the others each take one condition away. Keys and
// requests are tested separately, so a condition enforced on one path alone shows up.
const FetchCommandCase kFetchCommandCases[] = {
    {"down, down, B with a loose object", [](Bout&) { Lay(0, 350, 200); }, kDownDownB, -1, true},
    {"down, down, B with nothing in the arena", [](Bout&) {}, kDownDownB, -1, false},
    {"down, down, B with only a carried-off object", [](Bout&) { Lay(0, 350, 200)->pickable = 0; }, kDownDownB, -1,
     false},
    {"down, down, B holding an object", [](Bout& b) {
         Lay(0, 350, 200);
         b.own->SetCarried(Item(1));
     }, kDownDownB, -1, false},
    {"down, down, B in a cooldown", [](Bout& b) {
         Lay(0, 350, 200);
         b.own->state.attackCooldown = 20;
     }, kDownDownB, -1, false},
    {"B alone", [](Bout&) { Lay(0, 350, 200); }, {kB}, -1, false},
    {"a request with a loose object", [](Bout&) { Lay(0, 350, 200); }, kNoKeys, 60, true},
    {"a request with empty arena", [](Bout&) {}, kNoKeys, 60, false},
    {"a request while paired", [](Bout& b) {
         Lay(0, 350, 200);
         b.own->state.partner = 1;
     }, kNoKeys, 60, false},
    {"a request in the air", [](Bout& b) {
         Lay(0, 350, 200);
         b.Step(kC);
         b.RunWhile(5, 20);
     }, kNoKeys, 60, false},
    {"a request holding an object", [](Bout& b) {
         Lay(0, 350, 200);
         b.own->SetCarried(Item(1));
     }, kNoKeys, 60, false},
};

TEST(KakutouCharaPemdo, TheFetchStartsFromDownDownBOrARequestOnlyEmptyHandedWithALooseObject) {
    titletest::DataFolder();
    for (const FetchCommandCase& c : kFetchCommandCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b;
            c.setUp(b);
            // All keys but the last, with no request. A list of one word skips this loop entirely.
            for (std::size_t k = 0; k + 1 < c.keys.size(); ++k) b.Step(c.keys[k]);
            b.Step(c.keys.back(), c.request);
            EXPECT_EQ(b.own->state.action == 60, c.starts) << "action " << b.own->state.action;
        });
    }
}

// The blur of the doll's swing on frame f of the fetch: half-bright white
// for one frame at the doll, 28 above it, flattened to 0.4 (both sizes by
// `k`, the held kind's), turned 45 degrees a frame against the doll's way
// about its middle, rotated before it is scaled.
hmtest::EffectRow SwingBlur(const KakutouCharaPemdo& pemdo, int f, float k) {
    // The angle is not brought back into one turn: on frame 25 facing right it is -45 x 25 = -1125
    // degrees, in radians. With k at 1.35 the blur is scaled 1.35 across and 0.54 down.
    const bool right = pemdo.dollFacing != 0;
    return {.anim = 1, .x = pemdo.dollX, .y = pemdo.dollY - 28.0f, .z = pemdo.dollZ,
            .look = hmtest::EffectLook{.life = 1, .colour = 0x80FFFFFF, .flip = right, .scaleX = k,
                                       .scaleY = 0.4f * k, .angle = (right ? -45.0f : 45.0f) * static_cast<float>(f) * 3.14159f / 180.0f,
                                       .pivotX = 64, .pivotY = 64, .order = 1}};
}

TEST(KakutouCharaPemdo, TheDollFetchesALooseObjectSwingsItHomeAndPemdoStandsThreeFramesLater) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        FieldObject* loose = Lay(0, 350, 230);
        // The doll flies home from (350, 230) towards (200, 200), and at x 290 that line lies at
        // depth 218. Depth 215 is therefore well inside the boxes it carries.
        b.fight.Place(1, 290, 215, false);  // on the way back
        hm::srand(3);
        b.Step(0, 60);
        ASSERT_EQ(b.own->state.action, 60);
        EXPECT_EQ(b.own->state.animId, 42);
        EXPECT_EQ(b.pemdo->fetchMode, 1);
        EXPECT_EQ(b.pemdo->fetchTarget, loose);
        // The two speeds cover the distance to the object in 15 frames, so the doll, out from
        // frame 6, has it on frame 20.
        EXPECT_FLOAT_EQ(b.pemdo->ScratchFloat(12), 10.0f);  // (350 - 200) / 15
        EXPECT_FLOAT_EQ(b.pemdo->ScratchFloat(14), 2.0f);   // (230 - 200) / 15
        std::int16_t swingId = 0;
        int homeFrame = -1, strikes = 0;
        float lastX = b.pemdo->dollX, lastZ = b.pemdo->dollZ;
        while (b.own->state.action == 60 && b.own->state.actionFrames < 200) {
            const hmtest::TimelineFrame& t = b.Step();
            const int f = t.player[0].actionFrames;
            if (t.player[0].action != 60) break;
            SCOPED_TRACE(f);
            // Frames up to 29 are left out because the doll is not yet out before frame 6, and
            // that must not be taken for its coming home.
            if (homeFrame < 0 && f > 29 && !b.pemdo->dollOut) homeFrame = f;
            EXPECT_EQ(b.pemdo->dollOut != 0, f >= 6 && homeFrame < 0);
            // Out diving 1.44 a frame; home from frame 30 at 14 a frame across.
            if (f >= 6 && f <= 19) {
                // From -8.56 on frame 6 it comes down to 10.16 on frame 19. Larger y is lower, so
                // this is a dive to the floor.
                EXPECT_NEAR(b.pemdo->dollY, -10.0f + 1.44f * static_cast<float>(f - 5), 1e-3);
            }
            if (f >= 30 && homeFrame < 0) {
                // The speed is 14 along the straight line, not along x, so it is measured with
                // both x and depth. The last position must be updated after this check, or the
                // distance would be zero.
                EXPECT_NEAR(std::hypot(b.pemdo->dollX - lastX, b.pemdo->dollZ - lastZ), 14.0f, 1e-3);
            }
            lastX = b.pemdo->dollX;
            lastZ = b.pemdo->dollZ;
            if (f == 20) {
                // The very object that lay in the arena is now the carried one; no copy is made.
                EXPECT_EQ(b.own->carried.get(), loose);
                EXPECT_EQ(b.pemdo->dollCell, 9);
            }
            const std::vector<hmtest::TimelineBox> boxes = b.Boxes();
            if (f >= 25 && b.pemdo->dollOut) {
                ASSERT_EQ(boxes.size(), 3u);
                // All three boxes on every swinging frame must share this id. That is what keeps
                // one victim from being struck again as the doll sweeps past.
                if (swingId == 0) swingId = boxes[0].attackId;
                for (const hmtest::TimelineBox& box : boxes) {
                    EXPECT_EQ(box.attackId, swingId);
                    EXPECT_EQ(box.knockDown, 1);
                    EXPECT_EQ(box.wrapper, 1);
                    if (box.victims[0] == 1) ++strikes;
                }
                // Around the doll: L = -50 gives a reach of 26 either side,
                // narrower and deeper for the second and third boxes.
                const float mid = b.pemdo->dollX - t.player[0].x;
                const float depth = b.pemdo->dollZ - t.player[0].z, height = b.pemdo->dollY - t.player[0].y;
                const float scaled = b.pemdo->ScaleByLevel(b.own->profile.ratings[2], b.own->state, 10);
                // Each row gives a share of the 26 reach, a share of the 50 added to the depth at
                // both ends, and a damage factor. The second box reaches 20.8 either side and from
                // -25.5 to 24.5 in depth; the third reaches 15.08 and from -28.5 to 27.5.
                const struct {
                    float reach, depthShare, damage;
                } shares[3] = {{1.0f, 0.0f, 1.0f}, {0.8f, 0.15f, 1.5f}, {0.58f, 0.21f, 1.5f}};
                for (int k = 0; k < 3; ++k) {
                    SCOPED_TRACE(k);
                    const float r = 26.0f * shares[k].reach, dz = 50.0f * shares[k].depthShare;
                    ExpectRanges(boxes[k].Geometry(),
                                 {mid - r, mid + r, height - 28, height + 7, depth - 18 - dz, depth + 17 + dz});
                    EXPECT_TRUE(Near(boxes[k].damage, scaled * shares[k].damage));
                    EXPECT_EQ(boxes[k].knockY, -7.6f);
                    EXPECT_EQ(boxes[k].sparkKind, 1);
                }
                // Each of the cells 3 to 6 shows for two frames, eight to a turn: frames 25 and 26
                // show cell 3, 31 and 32 show cell 6, and 33 begins again. At 45 degrees a frame
                // the blur makes its turn in the same eight.
                EXPECT_EQ(b.pemdo->dollCell, 3 + ((f - 25) % 8) / 2);
                // The swing's blur from her own sheet, one a frame, turning
                // 45 degrees a frame against the doll's way.
                EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(t), {SwingBlur(*b.pemdo, f, 1.0f)}));
            } else {
                EXPECT_TRUE(boxes.empty());
            }
        }
        // Without this a doll that stayed out until the frame limit would leave the later checks
        // working from -1.
        ASSERT_GT(homeFrame, 0);
        EXPECT_EQ(b.own->state.action, 0);
        EXPECT_EQ(b.own->state.actionFrames, 0);
        EXPECT_EQ(b.fight.Frames().back().player[0].action, 0);
        // Standing on the third frame after the doll came home.
        const auto& frames = b.fight.Frames();
        // The last frame recorded is the first standing one, so the one before it is the fetch's
        // last. That being homeFrame + 2 puts her on her feet at homeFrame + 3.
        EXPECT_EQ(frames[frames.size() - 2].player[0].actionFrames, homeFrame + 2);
        EXPECT_EQ(b.own->carried.get(), loose);
        EXPECT_EQ(loose->transform.scaleY, 1.0f);
        EXPECT_LE(strikes, 1) << "one id: a victim is struck once per fetch";
    });
}

// The swing's blur is as large as a kind-0 or kind-6 object, larger for a
// kind-1 one and smaller for kinds 2 to 5.
TEST(KakutouCharaPemdo, TheSwingsBlurIsSizedByTheFetchedObjectsKind) {
    struct Case {
        int kind;
        float k;
    };
    // Kinds 2 and 5 stand for the two ends of the range that shares 0.6. Kinds 0 and 6 must both
    // give the plain size.
    const Case cases[] = {{0, 1.0f}, {1, 1.35f}, {2, 0.6f}, {5, 0.6f}, {6, 1.0f}};
    titletest::DataFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        hmtest::RunInChild([&c] {
            Bout b;
            Lay(c.kind, 350, 230);
            hm::srand(3);
            b.Step(0, 60);
            while (b.own->state.action == 60 && !(b.own->state.actionFrames >= 25 && b.pemdo->dollOut)) b.Step();
            ASSERT_EQ(b.own->state.action, 60);
            const hmtest::TimelineFrame& t = b.fight.Last();
            EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(t),
                                           {SwingBlur(*b.pemdo, t.player[0].actionFrames, c.k)}));
        });
    }
}

TEST(KakutouCharaPemdo, ATargetTakenAwayBringsTheDollBackEmptyHanded) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        FieldObject* loose = Lay(0, 350, 200);
        b.Step(0, 60);
        ASSERT_EQ(b.own->state.action, 60);
        // On frame 10 the doll is out but has not reached the object, which it would pick up on
        // frame 20.
        for (int f = 1; f <= 10; ++f) b.Step();
        // Someone else takes it out of the arena.
        loose->Unlink();
        delete loose;
        int frames = 0;
        while (b.own->state.action == 60 && frames < 60) {
            b.Step();
            ++frames;
            // In the hand table cells 0 and 2 have no pose, so a cell of at most 2 means the doll
            // is shown with an empty hand. A cell of the swing here would show it swinging
            // nothing.
            if (b.own->state.action == 60 && b.pemdo->dollOut) { EXPECT_LE(b.pemdo->dollCell, 2); }
            EXPECT_TRUE(b.Boxes().empty());
        }
        EXPECT_EQ(b.own->state.action, 0);
        EXPECT_EQ(b.own->carried, nullptr);
        EXPECT_EQ(b.pemdo->dollOut, 0);
    });
}

TEST(KakutouCharaPemdo, HitDuringTheFetchDropsTheObjectWhereTheDollHoldsItAndTheDollFades) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        FieldObject* loose = Lay(0, 350, 200);
        b.Step(0, 60);
        // Frame 24 lies between the pick-up on 20 and the first swing on 25, so the doll still
        // shows cell 9. The hand pose used below depends on that.
        for (int f = 1; f <= 24; ++f) b.Step();
        ASSERT_EQ(b.own->carried.get(), loose);
        const float dollX = b.pemdo->dollX;
        AttackBox box;
        box.facingRight = 0;
        b.own->state.lastHitFacing = 0;
        b.pemdo->Flinch(b.own, nullptr, 28, &box);
        EXPECT_EQ(b.own->carried, nullptr);
        // Tossed from the doll's hand: x 9.99 further, x speed +1.
        EXPECT_NEAR(loose->x, dollX - KakutouCharaPemdo::DollHandPose(9, 0).dx - loose->holdX - 9.99f, 0.01f);
        // The object leaves the doll's hand, not pemdo's. Cell 9 has a dx of -8, so the x above is
        // dollX + 8 less the hold and the 9.99. The owner goes back to -1, while a bomb she sets
        // down herself stays hers.
        EXPECT_EQ(loose->vx, 1.0f);
        EXPECT_EQ(loose->vy, -3.0f);
        EXPECT_EQ(loose->owner, -1);
        EXPECT_EQ(b.pemdo->dollCell, 11);
        for (int k = 0; k < 30 && b.own->state.action == 28; ++k) b.Step();
        // The same flinch during the strike calls the doll back at full opacity; during the fetch
        // it fades where it is.
        EXPECT_LT(b.pemdo->dollOpacity, 255);
    });
}

// --- The bomb set down ------------------------------------------------------------------------

TEST(KakutouCharaPemdo, ABombHeldIsSetDownLiveOnFrame13AndPemdoStandsAfterFrame30) {
    titletest::DataFolder();
    const struct {
        const char* name;
        bool bomb, right;
    } cases[] = {{"a bomb", true, true}, {"a bomb, facing left", true, false}, {"another object: the throw", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool bomb = c.bomb;
        hmtest::RunInChild([&] {
            Bout b;
            if (!c.right) b.fight.Place(0, 200, 200, false);
            b.own->SetCarried(Item(bomb ? 5 : 1));
            FieldObject* held = b.own->carried.get();
            if (bomb) dynamic_cast<BlastObject*>(held)->fuse = 300;
            b.Step(kA);
            // A sets down kind 5 alone. Any other object takes the ordinary throw, action 50, and
            // the rest of the case does not apply to it.
            if (!bomb) {
                EXPECT_EQ(b.own->state.action, 50);
                return;
            }
            ASSERT_EQ(b.own->state.action, 56);
            EXPECT_EQ(b.own->state.animId, 43);
            // Twelve steps bring her to frame 12 with the bomb still in hand, so the release is
            // pinned to frame 13 from both sides.
            for (int f = 1; f <= 12; ++f) b.Step();
            EXPECT_EQ(b.own->carried.get(), held);
            const hmtest::TimelineFrame& t = b.Step();  // frame 13
            EXPECT_EQ(b.own->carried, nullptr);
            EXPECT_EQ(t.sounds, (std::vector<int>{3}));
            // The bomb must be in the arena in the same frame it leaves her hands, with no frame
            // in which it is in neither place.
            ASSERT_EQ(t.objects.size(), 1u);
            EXPECT_EQ(t.objects[0].kind, 5);
            EXPECT_EQ(held->owner, 0);
            EXPECT_EQ(dynamic_cast<BlastObject*>(held)->armed, 1);
            EXPECT_EQ(held->vx, 0.0f);
            EXPECT_EQ(held->x, t.player[0].x);
            // Set down turning 20 degrees a frame back against the 20 its
            // flight turns it her way: it leaves her hands unturned.
            EXPECT_NEAR(held->spin, 0.0f, 1e-5);
            b.RunWhile(56, 40);
            EXPECT_EQ(b.own->state.action, 0);
            // Frames 0 to 31 make 32: the press, thirty frames of action 56 after it, and the
            // first standing one.
            EXPECT_EQ(b.fight.Frames().size(), 32u) << "stands on frame 31";
        });
    }
}

TEST(KakutouCharaPemdo, InTheAirTheBombIsSetDownOnTheJumpsArc) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.own->SetCarried(Item(5));
        FieldObject* held = b.own->carried.get();
        dynamic_cast<BlastObject*>(held)->fuse = 300;
        b.Step(kC | kRight);
        b.RunWhile(5, 20);
        ASSERT_EQ(b.own->state.action, 6);
        // Scratch slot 10 holds the jump's x speed. The set-down has to leave it alone for her to
        // keep flying along the same arc.
        const float vx = b.pemdo->ScratchFloat(10);
        b.Step(kA);
        ASSERT_EQ(b.own->state.action, 56);
        EXPECT_EQ(b.own->state.airborne, 1);
        EXPECT_EQ(b.pemdo->jumpBlocked, 1);
        EXPECT_FLOAT_EQ(b.pemdo->ScratchFloat(10), vx) << "the jump's x speed goes on";
        for (int f = 1; f <= 13; ++f) b.Step();
        EXPECT_EQ(b.own->carried, nullptr);
        EXPECT_EQ(dynamic_cast<BlastObject*>(held)->armed, 1);
        b.RunWhile(56, 60);
        EXPECT_NE(b.own->state.action, 56);
    });
}

// --- The computer player ------------------------------------------------------------------------

// The first seed from 1 whose draws pass `wanted`.
unsigned SeedWhere(const std::function<bool()>& wanted) {
    // There is no upper limit, so a condition that no seed can meet would loop for good. The draws
    // made by `wanted` have moved the generator on, and a caller must seed again before using the
    // result.
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        if (wanted()) return seed;
    }
}

// How many draws `body` made after srand(seed) (up to 8).
int DrawsMade(unsigned seed, const std::function<void()>& body) {
    // The draw that follows the body is looked up in the sequence from the same seed, and its
    // index is the number of draws made. After two draws the next value is the third, found at n =
    // 2. More than seven draws give -1.
    hm::srand(seed);
    body();
    const int next = hm::rand();
    hm::srand(seed);
    for (int n = 0; n < 8; ++n)
        if (hm::rand() == next) return n;
    return -1;
}

// The number of draws shows how far the decision went: none while holding an object, two for the
// distance, and a third for the one in six once the distance passes.
struct FetchRequestCase {
    const char* name;
    bool holding;
    float dx;
    bool smallDraws;  // both r(110) draws 0..9, then r(6) 0
    int draws;
    std::int32_t request;
};

const FetchRequestCase kFetchRequestCases[] = {
    {"far across, draws small, 1/6 came up", false, 200, true, 3, 60},
    {"close: both draws, no 1/6", false, 99, true, 2, -1},
    {"far across but the draws reach past it", false, 200, false, 2, -1},
    {"holding an object: nothing drawn", true, 300, true, 0, -1},
};

// The two draws raise the distance she asks for. At 200 across, draws adding up to at most 18 let
// the request through and a sum above 110 does not; at 99 even the small draws are not enough.
TEST(BattleCPUPemdo, AsksForTheFetchEmptyHandedWhenTheTargetIsFarEnoughAcross) {
    const unsigned small = SeedWhere([] {
        const int a = hm::rand() % 110, b = hm::rand() % 110, c = hm::rand() % 6;
        return a < 10 && b < 10 && c == 0;
    });
    const unsigned large = SeedWhere([] {
        const int a = hm::rand() % 110, b = hm::rand() % 110;
        return a + b > 110;
    });
    for (const FetchRequestCase& c : kFetchRequestCases) {
        SCOPED_TRACE(c.name);
        cputest::Fighters s;
        s.at(0).x = 300;
        s.at(1).x = 300 + c.dx;
        BattleCPUPemdo cpu;
        cpu.target = 1;
        std::unique_ptr<FieldObject> held;
        if (c.holding) s.players[0].carried = std::make_unique<FieldObject>();
        std::int32_t request = -1;
        // It starts at 1 so that the check for 0 proves the hook returned a word of its own. The
        // fetch goes out as a request with no keys pressed.
        std::uint16_t word = 1;
        EXPECT_EQ(DrawsMade(c.smallDraws ? small : large,
                            [&] { word = cpu.DownDownSpecialHook(&request, s.me(), s.players); }),
                  c.draws);
        EXPECT_EQ(word, 0);
        EXPECT_EQ(request, c.request);
    }
}

// The expected word is what UseHeldItem presses: A to set down, B to swing, or 0 to wait.
struct HeldItemCase {
    const char* name;
    int kind;
    float d;             // the target's forward offset
    std::uint16_t word;
};

// The reach values of the item: near -50, far -10: the swing window is
// -(far + 8) = 2 <= d < -1.6 near = 80.
const HeldItemCase kHeldItemCases[] = {
    {"a bomb: A at once", 5, 300, kA},
    {"inside the doll's reach", 0, 40, kB},
    {"the near end of it", 0, 2, kB},
    {"just short of it", 0, 1.5f, 0},
    {"the far end is out", 0, 80, 0},
    {"where the base would not reach", 0, 60, kB},
};

// From the lowest end of the window to the highest: -(-10 + 8) = 2 is in, 1.5 is out, and 1.6 x 50
// = 80 is already out. The bomb's row is 300 away, so its A cannot come from the swing's window.
TEST(BattleCPUPemdo, ABombIsAlwaysSetDownAndTheSwingReachesAsFarAsTheDoll) {
    // The base's two draws: 1/6 that it acts, then anything but 0 to swing.
    const unsigned swing = SeedWhere([] {
        const int acts = hm::rand() % 6, swings = hm::rand() % 6;
        return acts == 0 && swings != 0;
    });
    for (const HeldItemCase& c : kHeldItemCases) {
        SCOPED_TRACE(c.name);
        cputest::Fighters s;
        s.at(0).x = 300;
        s.at(1).x = 300 + c.d;
        // Both stand at the same depth, so that the distance ahead alone decides.
        s.at(1).z = s.at(0).z;
        auto* o = new FieldObject;
        o->kind = static_cast<std::int16_t>(c.kind);
        o->swingBox[0] = -50;
        o->swingBox[2] = -10;
        s.players[0].carried.reset(o);
        BattleCPUPemdo cpu;
        cpu.target = 1;
        std::int32_t request = -1;
        // Seeded again for each case, because the search for the seed and the case before have
        // used up draws.
        hm::srand(swing);
        EXPECT_EQ(cpu.UseHeldItem(&request, s.me(), s.players), c.word);
    }
}

TEST(KakutouCharaPemdo, AComputerPlayersRequestReachesTheFetch) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        Lay(0, 350, 200);
        auto cpu = std::make_unique<BattleCPUPemdo>();
        // The raw pointer is kept because the controller is about to be moved into the record,
        // which owns it from then on. The target can still be set through it.
        BattleCPUPemdo* controller = cpu.get();
        b.own->cpu = std::move(cpu);
        controller->target = 1;
        b.fight.Place(1, 500, 200, false);
        hm::srand(11);
        bool fetched = false;
        for (int k = 0; k < 200 && !fetched; ++k) {
            b.Step();
            // The fetch depends on draws, so the test waits up to 200 frames for it; the fixed
            // seed makes the wait the same each run. The request must show up in inputActions like
            // any other command.
            fetched = b.own->state.action == 60;
            if (fetched) { EXPECT_EQ(b.own->inputActions[0], 60); }
        }
        EXPECT_TRUE(fetched);
    });
}

}  // namespace

// --- A whole fight ---------------------------------------------------------------------------

namespace {

// Pemdo at the keys (player 0) against three computer pemdos, from the
// intro to the results, the arena's supply drops giving the dolls
// something to fetch; who fetched.
rostertest::WholeFight RunMixedFight(bool (&fetched)[kPlayerCount]) {
    // The person taps down, down and B now and then, and B between.
    auto keys = [](int frame) {
        // A cycle of 50 frames: down on 0 and 4, down with B on 8, and B alone on 30. On other
        // frames it returns false and sets no keys, which separates the two downs.
        const int k = frame % 50;
        if (k == 0 || k == 4)
            titletest::Keys({DIK_DOWN});
        else if (k == 8)
            titletest::Keys({DIK_DOWN, DIK_X});
        else if (k == 30)
            titletest::Keys({DIK_X});
        else
            return false;
        return true;
    };
    auto watch = [&fetched] {
        // Called as the fight runs, and a flag once set stays set, so it is enough for action 60
        // to be seen a single time for each player.
        for (int i = 0; i < kPlayerCount; ++i) {
            MotionState s;
            GetPlayerManager()->GetState(&s, i);
            if (s.action == 60) fetched[i] = true;
        }
    };
    // Both runs use the same four characters, the same 77 and the same keys, which leaves nothing
    // that should make the second fight differ.
    return rostertest::PlayWholeFight({kPemdo, kPemdo, kPemdo, kPemdo}, 77, keys, watch);
}

TEST(PemdoFight, APersonAndComputerPemdosFightToTheResultsTheSameTwiceWithTheirFetches) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            // The title is started once and both fights follow in the same child. Anything the
            // first fight leaves behind that affects play would therefore show up as a difference
            // in the second.
            titletest::StartTitle();
            bool fetched[kPlayerCount] = {};
            const rostertest::WholeFight first = RunMixedFight(fetched);
            EXPECT_EQ(first.result, 10);
            // Without these two checks the runs could match while no doll ever fetched anything,
            // and the comparison would say nothing about the fetch.
            EXPECT_TRUE(fetched[0]) << "the person's fetch";
            EXPECT_TRUE(fetched[1] || fetched[2] || fetched[3]) << "a computer pemdo's fetch";
            bool again[kPlayerCount] = {};
            const rostertest::WholeFight second = RunMixedFight(again);
            EXPECT_EQ(second, first);
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

}  // namespace
