// Lufti's moves in the move timeline: her spirit gauge and its drop, the
// whirlwind's command, pull, catch and spin (with players downed, carried,
// out of play and knocked out), her charge and falling strike, her sweep
// with its orbs; her computer player's answers and draws; a scripted fight
// of four luftis played twice alike.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/input_devices.h"
#include "match/burst_objects.h"
#include "match/field_object_list.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "match/supply_items.h"
#include "platform/core/crt.h"
#include "platform/d3d/draw_record.h"
#include "roster/lufti.h"
#include "tests/frontend/title_fixture.h"
#include "tests/roster/cpu_hook_cases.h"
#include "tests/roster/gauge_cases.h"
#include "tests/roster/scripted_fight.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

// Bits of one key word, joined with |. The computer player's tables below write the same bits as
// bare numbers: 0x28 is kRight | kB and 0x24 is kLeft | kB.
constexpr std::uint16_t kDown = 0x02, kLeft = 0x04, kRight = 0x08, kB = 0x20, kC = 0x40;
constexpr std::uint16_t kDashKeys = kRight | INPUT_D;
constexpr int kLufti = 27;

using hmtest::BoxGeometry;
using hmtest::TimelineBox;
using hmtest::TimelineFrame;

// Absolute tolerance for positions and angles that a test works out again by its own chain of
// float steps. A NaN on either side compares false, so it fails the expectation instead of
// slipping through.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }

// Keeps the boxes whose maker is player 0, so the others' attacks in the same frame don't disturb
// a count. The boxes are copied and stay usable while further frames are recorded.
std::vector<TimelineBox> Own(const TimelineFrame& f) {
    std::vector<TimelineBox> boxes;
    for (const TimelineBox& b : f.boxes)
        if (b.maker == 0) boxes.push_back(b);
    return boxes;
}

// Walks the list from the node after its head and keeps the objects of the asked class, in list
// order. The pointers are borrowed from the list: use them before a later step can remove an
// object.
template <class T>
std::vector<T*> FieldObjectsOf() {
    std::vector<T*> found;
    for (FieldObject* o = GetFieldObjectList()->head.next; o; o = o->next)
        if (auto* t = dynamic_cast<T*>(o)) found.push_back(t);
    return found;
}

// Counts from the node after the sentinel, so an empty list gives 0.
int PickupsInPlay() {
    int n = 0;
    for (Pickup* p = GetPickupList()->sentinel.next; p; p = p->next) ++n;
    return n;
}

// A kind-6 supply drop, its bonus unspent or spent.
std::unique_ptr<FieldObject> SupplyDrop(bool charged) {
    // The kind number is set by hand here, next to the class, because her commands tell drops
    // apart from other objects in hand.
    auto o = std::make_unique<FieldObject6>();
    o->kind = 6;
    o->charged = charged ? 1 : 0;
    return o;
}

// A plain object of kind 1 stands for whatever she may hold that is not a kind-6 drop.
std::unique_ptr<FieldObject> OtherObject() {
    auto o = std::make_unique<FieldObject>();
    o->kind = 1;
    return o;
}

// Inside a child: player 0 lufti at x 300, depth 200, facing right; the
// others stand far off and out of her lane until a test moves them.
struct Bout {
    // Players 1 to 3 land at x 560, 600 and 640 on depth 120, 80 away from her lane. The cast to
    // KakutouCharaLufti holds while the setup seats lufti as player 0, so a setup passed in must
    // keep .roster = kLufti.
    explicit Bout(const hmtest::TimelineSetup& setup = {.roster = kLufti}) : fight(setup) {
        fight.Place(0, 300, 200, true);
        for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 520.0f + 40.0f * static_cast<float>(i), 120, false);
        own = &fight.Record(0);
        self = static_cast<KakutouCharaLufti*>(fight.Behaviour(0));
    }
    // The live state, not a recorded copy: what a test writes here is what the next Step starts
    // from.
    MotionState& other(int i) { return fight.State(i); }
    // Plays one frame with `word` as the keys and returns its record. `request` is the computer
    // player's way to ask for an action by number, with -1 for none.
    const TimelineFrame& Step(std::uint16_t word = 0, std::int32_t request = -1) { return fight.Step(word, request); }
    void Run(int frames, std::uint16_t word = 0) {
        for (int k = 0; k < frames; ++k) Step(word);
    }
    // Down, neutral, down with B (after a neutral frame).
    const TimelineFrame& DownDownB() {
        // The neutral frames part the two downs into separate presses; held through, they would be
        // a single one. The record returned is that of the fourth frame, on which B goes down and
        // the command is judged.
        Step(0);
        Step(kDown);
        Step(0);
        return Step(kDown | kB);
    }
    void StaggerAhead(float ahead = 30) {
        // Ahead follows her facing, so the same call works mirrored: at x 300 the default puts
        // player 1 at 330 facing right and at 270 facing left. Action 29 from its frame 0 is the
        // stagger that turns her B into a follow-up.
        other(1).x = own->state.x + (own->state.facingRight ? ahead : -ahead);
        other(1).z = own->state.z;
        other(1).action = 29;
        other(1).actionFrames = 0;
    }

    // Owns the players that `own` and `self` point into, so those two are good for as long as this
    // member lives.
    hmtest::MoveTimeline fight;
    PlayerRecord* own = nullptr;
    KakutouCharaLufti* self = nullptr;
};

// --- The spirit gauge ----------------------------------------------------------------

TEST(KakutouCharaLufti, AFullGaugeDropsTo16WithTheAfterImageExactly900FramesAfterItsLastPoint) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.own->state.collectCount = 32;
        // fullFrames goes up by one a frame while the gauge is full, so 899 frames leave it one
        // short of the drop.
        b.Run(899);
        EXPECT_EQ(b.own->state.collectCount, 32);
        EXPECT_EQ(b.self->fullFrames, 899);
        EXPECT_EQ(b.self->afterImage, 0);
        // The 900th frame does everything at once: the gauge halves, the count goes back to 0 and
        // the after-image is set to 16.
        b.Step();
        EXPECT_EQ(b.own->state.collectCount, 16);
        EXPECT_EQ(b.self->fullFrames, 0);
        EXPECT_EQ(b.self->afterImage, 16);
        b.Run(3);
        EXPECT_EQ(b.self->afterImage, 13);
        // Twenty frames outrun the 13 still left, which shows that the after-image stops at 0, and
        // that at 16 the gauge is no longer full and drops no further.
        b.Run(20);
        EXPECT_EQ(b.self->afterImage, 0);
        EXPECT_EQ(b.own->state.collectCount, 16);
    });
}

TEST(KakutouCharaLufti, APointReachingAFullGaugeAddsNothingButRestartsTheCountAndFlashesLightGreen) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.own->state.collectCount = 32;
        // Well into the count, so that a restart from 0 can be told from a count that simply went
        // on.
        b.Run(500);
        // A pickup of hers thrown from a player nearby flies back to her.
        MotionState& near = b.other(1);
        SpawnMovePickup(b.own->effectSheet.get(), 9, near.x, near.y, near.z, 0, -4, 0, 0);
        int arrived = -1;
        // The 500 frames already played and the 400 allowed here add up to the 900 of the drop, so
        // the pickup has to arrive inside the limit to find the gauge still at 32.
        for (int k = 0; k < 400 && arrived < 0; ++k) {
            b.Step();
            if (!GetPickupList()->Empty()) continue;
            arrived = k;
        }
        // Stops the case if the pickup never came, since the checks after it all speak of the
        // frame following the arrival.
        ASSERT_GE(arrived, 0);
        EXPECT_EQ(b.own->state.collectCount, 32);
        // The arrival raises the flag even though the gauge can't rise past 32; the flag is what
        // tells her next frame that a point came.
        EXPECT_EQ(b.own->state.collectFlag, 1);
        // Her next frame sees the point arrived.
        b.Step();
        EXPECT_EQ(b.own->state.collectFlag, 0);
        EXPECT_EQ(b.self->fullFrames, 0);
        EXPECT_EQ(b.own->state.flashColour, 0x80ff80u);
        // Set to 24 and counted once by her tint in the same frame.
        EXPECT_EQ(b.own->state.flashTimer, 23);
        // The count stands at 0 after the frame that saw the point, so it again takes 899 frames
        // to come one short and one more to drop.
        b.Run(899);
        EXPECT_EQ(b.own->state.collectCount, 32);
        b.Step();
        EXPECT_EQ(b.own->state.collectCount, 16);
    });
}

TEST(KakutouCharaLufti, APickupBelowAFullGaugeAddsAPointAndTheFullGaugeCountsFromThen) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.own->state.collectCount = 31;
        MotionState& near = b.other(1);
        SpawnMovePickup(b.own->effectSheet.get(), 9, near.x, near.y, near.z, 0, -4, 0, 0);
        for (int k = 0; k < 400 && !GetPickupList()->Empty(); ++k) {
            b.Step();
            // Holds on the arrival frame too, where the gauge has just become 32: counting starts
            // on a later frame.
            EXPECT_EQ(b.self->fullFrames, 0);
        }
        EXPECT_EQ(b.own->state.collectCount, 32);
        // The frame that sees the point arrive counts from 0 again.
        b.Run(10);
        // Of the ten frames the first goes to the reset and nine are counted.
        EXPECT_EQ(b.self->fullFrames, 9);
    });
}

// --- The whirlwind: command --------------------------------------------------------------

struct CommandCase {
    // Shown by SCOPED_TRACE when the case fails.
    const char* name;
    int gauge;
    // Runs after the gauge is set and before the command, and may play frames of its own, as the
    // jump does.
    std::function<void(Bout&)> before;
    bool keys;       // down-down-B, else a request for 60
    int action;      // begun on the last frame
};

// A refused command by keys still contains a B, so those rows expect what B does in that state: 15
// with empty hands, 45 with an object, 41 with a carried player, and action 1 in the cooldown. A
// refused request leaves her in the action she was in, 0 on the ground and 6 in the air.
const CommandCase kCommandCases[] = {
    {"a full gauge and empty hands", 32, [](Bout&) {}, true, 60},
    {"a gauge of 31: refused, her charge", 31, [](Bout&) {}, true, 15},
    {"holding a kind-6 drop: accepted", 32, [](Bout& b) { b.own->carried = SupplyDrop(true); }, true, 60},
    {"holding any other object: refused", 32, [](Bout& b) { b.own->carried = OtherObject(); }, true, 45},
    {"paired: refused, the carried player thrown", 32, [](Bout& b) { b.own->state.partner = 2; }, true, 41},
    {"in a cooldown: refused", 32, [](Bout& b) { b.own->state.attackCooldown = 30; }, true, 1},
    {"the computer player's request", 32, [](Bout&) {}, false, 60},
    {"the request with a gauge of 31: refused", 31, [](Bout&) {}, false, 0},
    {"the request in the air: refused outside the ground actions", 32, [](Bout& b) {
         // Jumps and waits, at most 30 frames, for action 6. A failed ASSERT leaves this lambda
         // alone, so the case would still go on to its request.
         b.Step(kC);
         for (int k = 0; k < 30 && b.own->state.action != 6; ++k) b.Step();
         ASSERT_EQ(b.own->state.action, 6);
     }, false, 6},
};

TEST(KakutouCharaLufti, TheWhirlwindNeedsAFullGaugeAndEmptyHandsOrAKind6DropAndDownDownB) {
    titletest::DataFolder();
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b;
            b.own->state.collectCount = static_cast<std::int16_t>(c.gauge);
            c.before(b);
            // The two ways into the whirlwind: the keys are read over four frames, the request
            // takes a single one. Both are judged on the frame returned here.
            const TimelineFrame& f = c.keys ? b.DownDownB() : b.Step(0, 60);
            EXPECT_EQ(f.player[0].action, c.action);
            // The refused rows are done once their action is checked; what follows holds for a
            // whirlwind under way.
            if (c.action != 60) return;
            // Held in her hands through the whirlwind.
            const bool held = b.own->carried != nullptr;
            b.Run(5);
            EXPECT_EQ(b.own->carried != nullptr, held);
            // The start spends the whole gauge, not a part of it.
            EXPECT_EQ(b.own->state.collectCount, 0);
            EXPECT_EQ(b.own->state.hitStatus, 1);
        });
    }
}

// --- The whirlwind: its course ----------------------------------------------------------

// Begins the whirlwind from a stand with the others where `place` puts them.
void BeginWhirlwind(Bout& b) {
    b.own->state.collectCount = 32;
    // Needs the 32 set just above, as the request is refused below it. The step leaves her on
    // action frame 0, so a following Run(n) ends on frame n: the tests use Run(39) and then one
    // Step to look at frame 40.
    b.Step(0, 60);
    ASSERT_EQ(b.own->state.action, 60);
}

TEST(KakutouCharaLufti, TheWhirlwindRunsTo290AndLandsItsPullSpeedRisingFromFrame40) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        BeginWhirlwind(b);
        // The whirlwind began on the first frame recorded, so index and action frame agree, and
        // frame 290 with a few after it is on record.
        b.Run(295);
        const std::vector<TimelineFrame>& frames = b.fight.Frames();
        float pull = 1.0f;
        for (int f = 0; f <= 290; ++f) {
            SCOPED_TRACE(f);
            const TimelineFrame& t = frames[static_cast<std::size_t>(f)];
            // The landing frame: action 8 replaces 60 and her hit status goes back to 0, so the
            // checks below don't apply to it.
            if (f == 290) {
                EXPECT_EQ(t.player[0].action, 8);
                EXPECT_EQ(t.player[0].hitStatus, 0);
                break;
            }
            EXPECT_EQ(t.player[0].action, 60);
            EXPECT_EQ(t.player[0].actionFrames, f);
            EXPECT_EQ(t.player[0].animId, 44);
            EXPECT_EQ(t.player[0].hitStatus, f >= 1 ? 1 : 0);
            const float k = static_cast<float>(f - 40);
            // The speed stays 1 to frame 39 and takes its first step on frame 40, where k is 0:
            // 1.0524. The gain per frame shrinks with k squared and turns negative after frame
            // 182, where k is 142. From 195 the larger factor brakes harder: about 5.95 on frame
            // 194, still about 0.07 on 277 and about -0.05 on 278.
            if (f >= 195) pull += 0.0524f - k * k * 0.00000316f;
            else if (f >= 40) pull += 0.0524f - k * k * 0.00000258f;
            // Slot 12 of her scratch memory holds the pull speed as a float, already stepped for
            // the frame.
            EXPECT_FLOAT_EQ(t.player[0].ScratchFloat(12), pull);
            const bool swing = f == 2, wind = f == 42;
            EXPECT_EQ(std::count(t.sounds.begin(), t.sounds.end(), 3), swing ? 1 : 0);
            EXPECT_EQ(std::count(t.sounds.begin(), t.sounds.end(), 51), wind ? 1 : 0);
        }
    });
}

// Whom the whirlwind pulls and catches, by how player 1 stands when it
// begins (player 1 at (x, z), the rest far off).
struct PullCase {
    const char* name;
    float x, z;
    // Applied once the whirlwind has begun, so it changes player 1 alone and not how she starts.
    std::function<void(Bout&)> set;
    bool pulled;
    bool caught;
};

// One starting place, 120 across and 40 deep from her, serves every row, so the differences come
// from player 1's state. The pull is judged on frame 40, the catch on frame 280.
const PullCase kPullCases[] = {
    {"standing afar: pulled, then caught", 420, 240, [](Bout&) {}, true, true},
    {"in hit status 1: pulled, never caught", 420, 240, [](Bout& b) { b.other(1).hitStatus = 1; }, true, false},
    {"another lufti in her own whirlwind: neither", 420, 240, [](Bout& b) {
         // Roster index and action 60 together make the exception. Both are written straight into
         // player 1's data, without seating a second lufti.
         b.fight.Record(1).profile.rosterIndex = kLufti;
         b.other(1).action = 60;
     }, false, false},
    {"out of play: neither", 420, 240, [](Bout& b) { b.other(1).inPlay = 0; }, false, false},
};

TEST(KakutouCharaLufti, TheWhirlwindPullsEveryOtherPlayerButALuftiInHerOwnAndCatchesAllButHitStatus1) {
    titletest::DataFolder();
    for (const PullCase& c : kPullCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            // Scripted seats for the other three: no computer player walks player 1 about, so what
            // it has moved by frame 40 is the pull's doing.
            hmtest::Seat still[3] = {hmtest::Seat::Scripted, hmtest::Seat::Scripted, hmtest::Seat::Scripted};
            Bout b({.roster = kLufti, .others = {1, 2, 3}, .seats = {still[0], still[1], still[2]}});
            b.fight.Place(1, c.x, c.z, false);
            BeginWhirlwind(b);
            c.set(b);
            // Taken on frame 0, yet still right on frame 40, because the whirlwind moves nobody
            // before then.
            const float x0 = b.other(1).x, z0 = b.other(1).z;
            b.Run(39);
            // Frame 40: the first pull.
            b.Step();
            // A pull on this frame moves player 1 by about 1.0 across and 0.4 in depth, far over
            // the 0.1 asked for.
            const float moved = std::fabs(b.other(1).x - x0) + std::fabs(b.other(1).z - z0);
            EXPECT_EQ(moved > 0.1f, c.pulled) << moved;
            if (c.pulled) {
                // The x difference comes first in atan2, so sine goes with x and cosine with
                // depth. From (420, 240) towards (300, 200) a step of 1.0524 ends near (419.0,
                // 239.6), the depth part being stretched by 1.2.
                const float a = std::atan2(300.0f - x0, 200.0f - z0);
                EXPECT_TRUE(Near(b.other(1).x, x0 + std::sin(a) * (1.0f + 0.0524f)));
                EXPECT_TRUE(Near(b.other(1).z, z0 + std::cos(a) * (1.0f + 0.0524f) * 1.2f));
            }
            // The owner is never pulled or caught.
            EXPECT_EQ(b.own->state.x, 300.0f);
            EXPECT_EQ(b.own->state.z, 200.0f);
            // Slots 2 to 5 hold one catch mark for each player, slot 2 + i for player i, with 0
            // for not caught. Slot 2 is her own.
            EXPECT_EQ(b.self->scratch[2], 0);
            // Up to frame 280, past the frames on which she can pull. The ten after it reach 290
            // and the landing.
            b.Run(240);
            EXPECT_EQ(b.self->scratch[3] != 0, c.caught);
            b.Run(10);
            EXPECT_EQ(b.own->state.action, 8);
        });
    }
}

TEST(KakutouCharaLufti, ACaughtPlayerIsSpunAroundHerLiftedUpToMinus390AndLaunchedOnItsThirdFrame) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        BeginWhirlwind(b);
        b.Run(39);
        // Frame 40: player 1 steps in within reach, 20 to her right.
        b.fight.Place(1, 320, 205, false);
        const float hp = b.other(1).hitPoints;
        // The expected place after the pull that comes before the catch on this same frame: from
        // (320, 205) to about (318.98, 204.69).
        const float a = std::atan2(300.0f - 320.0f, 200.0f - 205.0f);
        const float px = 320.0f + std::sin(a) * 1.0524f, pz = 205.0f + std::cos(a) * 1.0524f * 1.2f;
        b.Step();
        // Player 1's mark. It reads 2 after the catching frame, which counts as the first of its
        // frames, so the launch on the third comes two steps later.
        EXPECT_EQ(b.self->scratch[3], 2);
        // Pulled first, then caught on her right: it faces left and turns by -24 degrees a frame.
        EXPECT_EQ(b.other(1).facingRight, 0);
        // Measured from where the pull left it, not from where it was placed. It comes to about
        // -103.9 degrees, and the turn of -24 makes it -127.9.
        const float a0 = std::atan2(300.0f - px, 200.0f - pz);
        const float a1 = a0 - 24.0f * 0.01745329252f;
        EXPECT_TRUE(Near(b.self->ScratchFloat(14), a1));
        // The circle is an ellipse, wide across and shallow in depth, to look level on the floor.
        // At -127.9 degrees player 1 jumps to about (343.4, 214.8) on the very frame it is caught.
        EXPECT_TRUE(Near(b.other(1).x, 300.0f - std::sin(a1) * (55.0f + 0.05f)));
        EXPECT_TRUE(Near(b.other(1).z, 200.0f - std::cos(a1) * (24.0f + 0.02f)));
        // Height is negative upwards, so the first frame has already lifted it 6.49.
        EXPECT_TRUE(Near(b.other(1).y, -(0.09f + 6.4f)));
        EXPECT_TRUE(b.fight.Last().notices.empty());
        EXPECT_TRUE(b.Step().notices.empty());
        // g = 3: the launch is queued on it, with nothing more on any other frame.
        const std::vector<hmtest::TimelineNotice> notices = b.Step().notices;
        ASSERT_EQ(notices.size(), 1u);
        const hmtest::TimelineNotice& n = notices[0];
        EXPECT_EQ(n.victim, 1);
        EXPECT_EQ(n.maker, 0);
        EXPECT_EQ(n.box.owner, 0);
        EXPECT_EQ(n.box.attackId, b.self->scratch[1]);
        EXPECT_EQ(n.box.kind, 11);
        EXPECT_EQ(n.box.reaction, 4);
        // The launch itself takes nothing off; the 60 is carried in followDamage and falls due on
        // landing, which is why the hit points are compared both while it is held up and after it
        // has come down.
        EXPECT_EQ(n.box.noDamage, 1);
        EXPECT_EQ(n.box.knockDown, 1);
        EXPECT_FLOAT_EQ(n.box.followDamage, 60.0f);
        EXPECT_FLOAT_EQ(n.box.launchRise, -6.0f);
        // No knock of its own: let go, it drops straight down.
        EXPECT_FLOAT_EQ(n.box.knockX, 0.0f);
        EXPECT_FLOAT_EQ(n.box.knockY, 0.0f);
        EXPECT_EQ(n.box.sparkKind, -1) << "no spark where it is caught";
        // A queued notice takes effect on the frame after it, when player 1 goes into action 31.
        b.Step();
        EXPECT_EQ(b.other(1).action, 31);
        // Ten quiet frames show that the launch is sent once for a catch and not again while the
        // spin goes on.
        for (int k = 0; k < 10; ++k) EXPECT_TRUE(b.Step().notices.empty());
        EXPECT_EQ(b.other(1).hitPoints, hp);
        // Held at -390 by her each frame before its own fall moves it.
        b.Run(90);
        // The lift stops at -390; the 20 of slack leaves room for the fall that moves it after she
        // has placed it.
        EXPECT_LT(b.other(1).y, -370.0f);
        // Caught on 40, launched on 42, then 1, 10 and 90 frames make 143, and 147 more reach the
        // landing on 290.
        b.Run(147);
        EXPECT_EQ(b.own->state.action, 8);
        // Let fall, it lands and takes the landing damage.
        b.Run(200);
        EXPECT_LT(b.other(1).hitPoints, hp);
    });
}

TEST(KakutouCharaLufti, APlayerCaughtOnFrame279IsStillLaunchedBeforeTheWhirlwindEnds) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        // Pulled along in hit status 1 until then, never caught.
        b.other(1).hitStatus = 1;
        BeginWhirlwind(b);
        b.Run(278);
        EXPECT_EQ(b.self->scratch[3], 0);
        // Put within reach anew, since the pull has been dragging it for most of the whirlwind. By
        // frame 279 the speed is negative, so it is caught right where it is placed.
        b.fight.Place(1, 320, 205, false);
        b.other(1).hitStatus = 0;
        b.Step();  // frame 279: caught
        EXPECT_EQ(b.self->scratch[3], 2);
        b.Run(11);  // frames 280 .. 290, the last one before landing
        EXPECT_EQ(b.own->state.action, 8);
        // Caught on 279, its third frame is 281, and the launch shows the frame after, well ahead
        // of the end on 290.
        EXPECT_EQ(b.other(1).action, 31);
    });
}

// The catch's reach on frame 278, the first without a pull: players 1 to
// 3 stand where a run puts them, until then in hit status 1 (pulled, never
// caught).
struct CatchReachRun {
    const char* name;
    float dx[3], dz[3];  // players 1 to 3 from her
    // In the order of dx and dz, entry 0 being player 1.
    bool caught[3];
};

// The first run stands on the very edge of the reach. In the second each player misses on one axis
// alone: player 1 by half a unit across, the other two by half a unit in depth, one of them only
// 20 across from her.
const CatchReachRun kCatchReach[] = {
    {"55 across either way and 24 deep are in reach", {55, -55, 0}, {0, 0, 24}, {true, true, true}},
    {"55.5 across and 24.5 deep are out of it", {55.5f, -20, 0}, {0, -24.5f, -24.5f}, {false, false, false}},
};

TEST(KakutouCharaLufti, TheWhirlwindCatchesWithin55AcrossAnd24DeepEndsIncluded) {
    titletest::DataFolder();
    for (const CatchReachRun& c : kCatchReach) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b;
            for (int i = 1; i < kPlayerCount; ++i) b.other(i).hitStatus = 1;
            BeginWhirlwind(b);
            b.Run(277);
            for (int i = 1; i < kPlayerCount; ++i) {
                // Placed and made catchable between frames 277 and 278, so the frame judged is the
                // first on which they can be caught at all.
                b.fight.Place(i, 300 + c.dx[i - 1], 200 + c.dz[i - 1], false);
                b.other(i).hitStatus = 0;
            }
            b.Step();  // frame 278
            // A speed above 0 would draw a player from 55.5 to within 55 before the catch is
            // tested, and the edge would no longer be what is measured.
            ASSERT_LT(b.self->ScratchFloat(12), 0.0f) << "a pull on frame 278 would have moved them";
            // Slot 2 + i is player i's mark.
            for (int i = 1; i < kPlayerCount; ++i) EXPECT_EQ(b.self->scratch[2 + i] != 0, c.caught[i - 1]) << i;
        });
    }
}

struct CaughtCase {
    const char* name;
    std::function<void(Bout&)> set;  // on player 1, when it is placed in reach
    bool caught;
};

const CaughtCase kCaughtCases[] = {
    {"downed: caught and launched", [](Bout& b) {
         b.other(1).action = 33;
         b.other(1).hitStatus = 2;
     }, true},
    {"carried by player 2: caught and launched out of the carry", [](Bout& b) {
         // A carry needs both sides to agree: each names the other as partner, with action 34 for
         // the carried player and 35 for the carrier. Player 2 stands in reach as well, 30 across
         // and 5 deep, but the checks follow player 1.
         b.fight.Place(2, 330, 205, false);
         b.other(1).action = 34;
         b.other(1).partner = 2;
         b.other(2).partner = 1;
         b.other(2).action = 35;
     }, true},
};

TEST(KakutouCharaLufti, DownedAndCarriedPlayersAreCaughtLiftedAndLaunched) {
    titletest::DataFolder();
    for (const CaughtCase& c : kCaughtCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b;
            BeginWhirlwind(b);
            b.Run(39);
            b.fight.Place(1, 320, 205, false);
            c.set(b);
            b.Step();
            EXPECT_EQ(b.self->scratch[3] != 0, c.caught);
            // Frame 46: the launch was queued on 42, so by now even a player that lay down or was
            // carried must be in action 31 and off the floor.
            b.Run(6);
            EXPECT_EQ(b.other(1).action, 31);
            EXPECT_LT(b.other(1).y, -30.0f);
            b.Run(300);
            EXPECT_EQ(b.own->state.action != 60, true);
        });
    }
}

TEST(KakutouCharaLufti, ACaughtPlayerKnockedOutOrTakenOutOfPlayIsLeftWhereItIs) {
    titletest::DataFolder();
    for (const bool knockedOut : {true, false}) {
        SCOPED_TRACE(knockedOut ? "knocked out" : "out of play");
        hmtest::RunInChild([&] {
            Bout b;
            BeginWhirlwind(b);
            b.Run(39);
            b.fight.Place(1, 320, 205, false);
            // Nine frames past the launch, so player 1 is firmly in the spin when it is taken out
            // of it.
            b.Run(10);
            if (knockedOut) {
                b.other(1).action = 61;
                b.other(1).actionFrames = 0;
                b.other(1).hitPoints = 0;
            } else {
                b.other(1).inPlay = 0;
            }
            // Read after the change, so the next step is measured from here.
            const float x = b.other(1).x, y = b.other(1).y, z = b.other(1).z;
            b.Step();
            // Out of play it must not move at all. Knocked out, it may still move of its own
            // accord, so there just the height is checked below.
            if (!knockedOut) {
                EXPECT_EQ(b.other(1).x, x);
                EXPECT_EQ(b.other(1).z, z);
            }
            // Up is negative: a height no lower in value means that she has stopped lifting it.
            EXPECT_GE(b.other(1).y, y);
            // Frame 50 and 240 more make 290, so losing her catch doesn't upset the end of the
            // whirlwind.
            b.Run(240);
            EXPECT_EQ(b.own->state.action, 8);
        });
    }
}

using rostertest::Dir;
using rostertest::Radians;

// A piece of her sheet lying on the arena floor at (x, depth z), in the
// floor layer: one frame long, s across and 0.32 s up, turned `degrees`
// before it is scaled about its middle.
hmtest::EffectRow FloorPiece(bool right, int anim, float x, float z, float s, float degrees) {
    // Fields not named here keep EffectLook's own defaults; callers overwrite colour, life, fade
    // and growth through look-> where a piece differs.
    return {.anim = anim, .x = x, .y = 0, .z = z,
            .look = hmtest::EffectLook{.life = 1, .flip = right, .lowerLayer = 1, .scaleX = s, .scaleY = 0.32f * s,
                                       .angle = Radians(degrees), .pivotX = 64, .pivotY = 64, .order = 1}};
}

// The whirlwind's pictures on frame f for lufti at p, her pull speed at
// `pull`: five pieces spreading out to frame 14, five pairs of light and
// dark closing in to 39, then the turning column (with a faint ring
// fading in on four frames of every eight, tighter the faster she pulls)
// to 279, shrinking away to 289; from 40 to 279 on two frames of three a
// rising grey particle, whose four jitters are read back from the one
// `made` shows (its sizes and its pivot).
std::vector<hmtest::EffectRow> WhirlPictures(const hmtest::TimelinePlayer& p, int f, float pull,
                                             const std::vector<hmtest::TimelineEffect>& made) {
    const bool right = p.facingRight != 0;
    // In spite of its name this is the sign of her facing, 1 to the right, which mirrors the
    // circling and the turning of the pieces.
    const float left = Dir(right), ff = static_cast<float>(f), z = p.z - 6.0f;
    std::vector<hmtest::EffectRow> rows;
    if (f <= 14) {
        // The radius reaches its limit of 76 on frame 10 and the size its 0.85 on frame 9.
        const float r = std::min(8.0f * ff, 76.0f), s = std::min(0.2f + 0.08f * ff, 0.85f);
        for (int k = 0; k < 5; ++k) {
            // Five pieces 72 degrees apart close the circle. Depth takes 0.32 of the radius, the
            // same flattening FloorPiece gives the pieces themselves.
            const float a = Radians(72.0f * static_cast<float>(k));
            rows.push_back(FloorPiece(right, 1, p.x + r * std::sin(a), z - 0.32f * r * std::cos(a), s, 0));
        }
    } else if (f <= 39) {
        // Counted from frame 15, so ring and size take over at 76 and 0.85, where the spreading
        // ended. The radius is down to 3.04 on frame 39, and the size gets to 1.6 on frame 34.
        const float t = ff - 15.0f;
        const float radius = std::max(0.0f, 76.0f - 3.04f * t), s = std::min(0.85f + 0.04f * t, 1.6f);
        // A cross-fade: the light piece goes from 255 on frame 15 to 0 on frame 32, while the dark
        // one gets 255 minus that and rises.
        const int v = std::max(0, 15 * (32 - f));
        // The alpha, in the top byte: 255 on frame 15, falling 9 a frame and held at 52 from frame
        // 38.
        const auto b = static_cast<std::uint32_t>(std::max(52, 390 - 9 * f)) << 24;
        // OpaqueGrey brings an alpha of its own, which is masked off to make room for the one
        // above.
        const auto grey = [b](int g) { return b | (rostertest::OpaqueGrey(g) & 0xFFFFFFu); };
        for (int k = 0; k < 5; ++k) {
            // The nine frames between neighbours make 72 degrees at 8 a frame. Taking off 120 sets
            // piece 0 to angle 0 on frame 15.
            const float phi = Radians(static_cast<float>(8 * (f + 9 * k) - 120));
            const float x = p.x + left * radius * std::sin(phi), depth = z - 0.32f * radius * std::cos(phi);
            hmtest::EffectRow light = FloorPiece(right, 1, x, depth, s, left * 2.88f * t);
            hmtest::EffectRow dark = FloorPiece(right, 0, x, depth, s, left * 2.88f * t);
            light.look->colour = grey(v);
            dark.look->colour = grey(255 - v);
            rows.push_back(light);
            rows.push_back(dark);
        }
    } else if (f < 280) {
        // Turns 5.76 degrees a frame, starting from 0 on frame 40. Its height is set to 0.576
        // instead of the 0.512 that FloorPiece would make of 1.6.
        hmtest::EffectRow column = FloorPiece(right, 0, p.x, z, 1.6f, left * (ff - 40.0f) * 5.76f);
        column.look->scaleY = 0.576f;
        rows.push_back(column);
        // Frames 44 to 47, 52 to 55 and so on.
        if ((f - 40) % 8 >= 4) {
            // One number drives both the ring's starting size and how fast it closes. At the speed
            // of frame 40 it is about 0.042; the limit of 0.15 is met from a speed of 3.75, where
            // a ring starts at 21.4 and closes by 0.15 a frame.
            const float q = std::min(0.04f * pull, 0.15f);
            // Sixteen frames of turning, 92.16 degrees, ahead of the column.
            hmtest::EffectRow ring = FloorPiece(right, 0, p.x, z, 1.0f + 136.0f * q, left * (ff - 24.0f) * 5.76f);
            ring.look->colour = 0x0EFFFFFF;
            ring.look->life = ring.look->fadeStart = ring.look->fadeInFrames = 16;
            ring.look->fadeInPeak = 0x0E;
            ring.look->growthX = -q;
            ring.look->growthY = -0.32f * q;
            rows.push_back(ring);
        }
    } else {
        // 0.9 on frame 280 and 0 on frame 289; the clamp keeps rounding from turning the last size
        // negative. The turning goes on from the column's count without a jump.
        const float shrink = std::max(0.0f, 1.0f - 0.1f * (ff - 279.0f));
        hmtest::EffectRow column = FloorPiece(right, 0, p.x, z, 1.6f * shrink, left * (ff - 40.0f) * 5.76f);
        column.look->scaleY = 0.576f * shrink;
        column.look->colour = rostertest::OpaqueGrey(534 - f);
        rows.push_back(column);
    }
    // Two frames out of three: 40 and 41, not 42, then 43 and 44.
    if (f >= 40 && f < 280 && f % 3 != 0) {
        // Its jitters j = r(16) - 8, as its sizes and pivot show them.
        int j[4] = {0, 0, 0, 0};
        // The particle comes after the column and the ring, so the number of rows so far is its
        // index. If it is missing the jitters stay 0 and the comparison reports it, with nothing
        // read past the end.
        if (rows.size() < made.size()) {
            const hmtest::EffectLook& seen = made[rows.size()].look;
            // Each size is a base plus a draw of 0 to 15 times a step, so the draw can be worked
            // back. A width of 1.012 is 0.904 plus 9 steps of 0.012: draw 9, jitter 1. A value
            // that fits no draw must come out below -8 to be reported.
            j[0] = rostertest::DrawShown(seen.scaleX, 1.0f - 8 * 0.012f, 0.012f, 16) - 8;
            j[1] = rostertest::DrawShown(seen.scaleY, 0.5f - 8 * 0.028f, 0.028f, 16) - 8;
            j[2] = rostertest::DrawShown(seen.pivotX, 56.0f, 1.0f, 16) - 8;
            j[3] = rostertest::DrawShown(seen.pivotY, 56.0f, 1.0f, 16) - 8;
            for (const int d : j) EXPECT_GE(d, -8) << "no draw gives the particle's jitter";
        }
        // Odd and even frames turn opposite ways and take different pictures, 7 and 6.
        const float turn = f % 2 == 0 ? -1.0f : 1.0f;
        // The four jitters are taken from the picture itself, so they are bound only to the range
        // of a draw; place, speed, fade, growth and turning are held to fixed values. With jitters
        // of -8 to 7 the width runs from 0.904 to 1.084 and the height from 0.276 to 0.696.
        rows.push_back({.anim = f % 2 == 0 ? 6 : 7, .x = p.x, .y = p.y - 19.0f, .z = p.z + 17.0f,
                        .look = hmtest::EffectLook{.life = 28, .fadeStart = 21, .colour = 0xFF606060,
                                                   .fadeOutGrey = 0x60, .flip = right,
                                                   .scaleX = 1.0f + 0.012f * static_cast<float>(j[0]),
                                                   .scaleY = 0.5f + 0.028f * static_cast<float>(j[1]),
                                                   .growthX = 0.0092f, .growthY = 0.002944f,
                                                   .angle = turn * Radians(14.4f * ff), .spin = turn * Radians(8.0f),
                                                   .pivotX = static_cast<float>(64 + j[2]),
                                                   .pivotY = static_cast<float>(64 + j[3]), .order = 1,
                                                   .vy = -10.5f}});
    }
    return rows;
}

// The whirlwind's pieces of her own sheet on a frame, and its particle's
// four jitter draws.
struct WhirlPictureCase {
    // Both ends count, and the four rows leave no frame out from 0 to 289.
    int from, to;  // frames
    int pieces;    // on a frame without a ring or particle
};

const WhirlPictureCase kWhirlPictures[] = {
    {0, 14, 5},      // the five floor pieces spreading out
    {15, 39, 10},    // five pairs closing in
    {40, 279, 1},    // the column, with a ring and a particle on some frames
    {280, 289, 1},   // the column shrinking away
};

TEST(KakutouCharaLufti, TheWhirlwindsPictureByFrameWithItsRingsAndRisingParticles) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        BeginWhirlwind(b);
        b.Run(289);
        const std::vector<TimelineFrame>& frames = b.fight.Frames();
        for (const WhirlPictureCase& c : kWhirlPictures) {
            for (int f = c.from; f <= c.to; ++f) {
                SCOPED_TRACE(f);
                const TimelineFrame& t = frames[static_cast<std::size_t>(f)];
                int own = 0, particles = 0;
                for (const hmtest::TimelineEffect& e : t.effects) {
                    own += e.ownSheet ? 1 : 0;
                    particles += e.ownSheet && (e.anim == 6 || e.anim == 7) ? 1 : 0;
                }
                const bool ring = f >= 40 && f < 280 && (f - 40) % 8 >= 4;
                const bool particle = f >= 40 && f < 280 && f % 3 != 0;
                // The count is checked apart from the pictures, so a missing or extra piece shows
                // up as a plain number before the row by row comparison.
                EXPECT_EQ(own, c.pieces + (ring ? 1 : 0) + (particle ? 1 : 0));
                EXPECT_EQ(particles, particle ? 1 : 0);
                const std::vector<hmtest::TimelineEffect> pictures = hmtest::OwnSheetEffects(t);
                // The pull speed comes from the record, so a wrong speed would not show here: the
                // test that runs the whirlwind to 290 answers for it.
                EXPECT_TRUE(hmtest::EffectsAre(
                    pictures, WhirlPictures(t.player[0], f, t.player[0].ScratchFloat(12), pictures)));
            }
        }
    });
}

TEST(KakutouCharaLufti, APlayerSheKnockedDownThrowsTwoPickupsThatFlyBackToHer) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.fight.Place(1, 380, 200, false);
        b.Step();
        // A fixed seed makes the two throws the same in every run, which the check for unequal
        // speeds below depends on.
        hm::srand(77);
        // Called directly, with no frame played after it, so the pickups are still exactly where
        // they were thrown, at player 1's x.
        b.self->NotifyKnockDown(1, 0);
        std::vector<const Pickup*> thrown;
        for (const Pickup* p = GetPickupList()->sentinel.next; p; p = p->next) thrown.push_back(p);
        ASSERT_EQ(thrown.size(), 2u);
        for (const Pickup* p : thrown) {
            EXPECT_EQ(p->x, 380.0f);
            EXPECT_EQ(p->cell, 9);
            EXPECT_EQ(p->target, 0);
            rostertest::ExpectPickupThrown(*p);
        }
        EXPECT_NE(thrown[0]->vx, thrown[1]->vx);
        // Low enough that both points count: 5 and 2 make 7. Near 32 a point could be lost at the
        // limit.
        b.own->state.collectCount = 5;
        b.Run(200);
        EXPECT_TRUE(GetPickupList()->Empty());
        EXPECT_EQ(b.own->state.collectCount, 7);
    });
}

// --- The charged B attack ----------------------------------------------------------------

struct ReleaseCase {
    // With n frames held, B is down on action frames 0 to n - 1 and up on the next.
    int held;         // frames with B, from the first
    bool fired;
    int level;
    float damage, scale;
};

// Both sides of each step are here: 19 and 20, 24 and 25, 34 and 35. From 20 frames a level is
// gained every 5, up to 3; a level adds 4 to the damage of 20 and 0.15 to the scale of 0.35. In
// the row that doesn't fire the last three values are not read.
const ReleaseCase kReleaseCases[] = {
    {19, false, 0, 0, 0},      {20, true, 0, 20, 0.35f}, {24, true, 0, 20, 0.35f}, {25, true, 1, 24, 0.5f},
    {30, true, 2, 28, 0.65f},  {34, true, 2, 28, 0.65f}, {35, true, 3, 32, 0.8f},  {80, true, 3, 32, 0.8f},
};

TEST(KakutouCharaLufti, HerChargeReleasedFires20To3And35OnTheLevelsAndBelow20IsThePlainSwing) {
    titletest::DataFolder();
    for (const ReleaseCase& c : kReleaseCases) {
        SCOPED_TRACE(c.held);
        hmtest::RunInChild([&] {
            Bout b;
            b.Run(c.held, kB);
            EXPECT_EQ(b.own->state.action, 15);
            EXPECT_EQ(b.own->state.animId, 42);
            const TimelineFrame& release = b.Step();
            EXPECT_EQ(release.player[0].animId, c.fired ? 43 : 6);
            // Letting go keeps action 15 but starts its frames again from 0, with picture 43 for
            // the charged strike or 6 for the plain swing.
            EXPECT_EQ(release.player[0].actionFrames, 0);
            EXPECT_EQ(release.player[0].scratch[3], c.fired ? 1 : 0);
            EXPECT_EQ(release.player[0].scratch[6], c.fired ? 1 : 0);
            const TimelineFrame& fire = b.Step();
            // The strike object is made on the frame after the release, together with sound 53.
            const auto strikes = FieldObjectsOf<LuftiMoveObject>();
            ASSERT_EQ(strikes.size(), c.fired ? 1u : 0u);
            if (!c.fired) {
                // The plain swing is over sooner: by frame 21 she stands again.
                b.Run(20);
                EXPECT_EQ(b.own->state.action, 0);
                return;
            }
            const LuftiMoveObject& s = *strikes[0];
            EXPECT_EQ(s.kind, 50);
            EXPECT_EQ(s.sizeIndex, c.level);
            EXPECT_EQ(s.damage, c.damage);
            EXPECT_FLOAT_EQ(s.transform.scaleX, c.scale);
            // 0 for a charge built up by hand; the powered charge further down makes the same
            // object with 1.
            EXPECT_EQ(s.special, 0);
            EXPECT_EQ(s.attackId, b.self->scratch[4]);
            EXPECT_EQ(std::count(fire.sounds.begin(), fire.sounds.end(), 53), 1);
            b.Run(22);  // frame 23: the stand
            EXPECT_EQ(b.own->state.action, 0);
        });
    }
}

// The charge's glow for lufti at p: over her head, 4 behind her, 82 above
// her feet and 1 nearer, at `scale`, turned `degrees` against her facing
// about its middle; with a white echo of alpha `echo` (none below 0) at
// `echoScale`.
std::vector<hmtest::EffectRow> ChargeGlow(const hmtest::TimelinePlayer& p, float scale, float degrees, int echo,
                                          float echoScale) {
    const bool right = p.facingRight != 0;
    const hmtest::EffectRow glow = {
        .anim = 0, .x = p.x - Dir(right) * 4.0f, .y = p.y - 82.0f, .z = p.z + 1.0f,
        .look = hmtest::EffectLook{.life = 1, .flip = right, .scaleX = scale, .scaleY = scale,
                                   .angle = -Dir(right) * Radians(degrees), .pivotX = 64, .pivotY = 64, .order = 1}};
    // A negative alpha stands for no echo, and echoScale is then left unread, so callers may pass
    // whatever their formula yields.
    if (echo < 0) return {glow};
    // The echo keeps the glow's place and angle and differs in colour and size alone.
    hmtest::EffectRow copy = glow;
    copy.look->colour = rostertest::WhiteWithAlpha(echo);
    copy.look->scaleX = copy.look->scaleY = echoScale;
    return {glow, copy};
}

TEST(KakutouCharaLufti, HerChargeSoundsOnFrame7AndItsGlowGrowsToTheTargetScale) {
    titletest::DataFolder();
    for (const bool right : {true, false}) hmtest::RunInChild([&] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        Bout b;
        b.fight.Place(0, 300, 200, right);
        // The charge starts on the first recorded frame, so an index into the frames is also the
        // charge's frame.
        b.Run(40, kB);
        const std::vector<TimelineFrame>& frames = b.fight.Frames();
        float scale = 0;
        for (int f = 0; f < 40; ++f) {
            SCOPED_TRACE(f);
            const TimelineFrame& t = frames[static_cast<std::size_t>(f)];
            EXPECT_EQ(std::count(t.sounds.begin(), t.sounds.end(), 52), f == 7 ? 1 : 0);
            // The steps at 20, 25, 30 and 35 and the sizes are those of the release levels, so the
            // glow shows which strike a release would give.
            const float target = f >= 35 ? 0.8f : f >= 30 ? 0.65f : f >= 25 ? 0.5f : f >= 20 ? 0.35f : 0.2f;
            // Grows 0.06 a frame from frame 6 and reaches 0.2 on frame 9. When the target jumps to
            // 0.35 on frame 20 the glow follows with 0.26, 0.32 and 0.35 on frame 22.
            if (f > 5) scale = std::min(scale + 0.06f, target);
            EXPECT_FLOAT_EQ(t.player[0].ScratchFloat(13), scale);
            EXPECT_FLOAT_EQ(t.player[0].ScratchFloat(14), target);
            // Turning in fifths from frame 15 to 35, echoed from 20 to 39.
            const int m = (f - 20) % 5;
            const bool echo = f >= 20 && m != 4;
            EXPECT_TRUE(hmtest::EffectsAre(
                hmtest::OwnSheetEffects(t),
                f <= 5 ? std::vector<hmtest::EffectRow>{}
                       : ChargeGlow(t.player[0], scale, f >= 15 && f <= 35 ? static_cast<float>((f - 15) % 5) * 14.4f : 0.0f,
                                    echo ? 0x80 - 0x19 * m : -1, scale + 0.12f * static_cast<float>(m))));
        }
    });
}

// The powered charge: a spent drop on the ground, any drop in the air.
struct PoweredCase {
    const char* name;
    // Whether the drop's bonus is unspent. On the ground this decides between the boost and the
    // charge; in the air it makes no difference.
    bool charged;
    bool air;
    int action;  // begun by B
};

const PoweredCase kPoweredCases[] = {
    {"on the ground with a spent drop", false, false, 15},
    {"on the ground with an unspent drop: the base's boost", true, false, 49},
    {"in the air with a spent drop", false, true, 15},
    {"in the air with an unspent drop", true, true, 15},
};

TEST(KakutouCharaLufti, WithAKind6DropHerBIsThePoweredChargeFiringLevel3After15FramesOfATap) {
    titletest::DataFolder();
    for (const PoweredCase& c : kPoweredCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b;
            // The player's record takes ownership of the drop, so nothing here has to free it.
            b.own->carried = SupplyDrop(c.charged);
            if (c.air) {
                b.Step(kC);
                for (int k = 0; k < 30 && b.own->state.action != 6; ++k) b.Step();
                ASSERT_EQ(b.own->state.action, 6);
            }
            const TimelineFrame& start = b.Step(kB);
            EXPECT_EQ(start.player[0].action, c.action);
            // The boost is not her charge, so its row ends with the action.
            if (c.action != 15) return;
            EXPECT_EQ(start.player[0].scratch[9], 1);
            // No keys from here on: the charge must run by itself after a B of one frame.
            b.Run(14);
            EXPECT_EQ(b.own->state.animId, 42);
            b.Step();  // frame 15: fired however briefly B was held
            // The glow grows 0.1 a frame to 0.8, turning in fifths to frame 10,
            // echoed from frame 10; it is placed before the frame's motion.
            const std::vector<TimelineFrame>& frames = b.fight.Frames();
            for (int f = 0; f <= 15; ++f) {
                SCOPED_TRACE(f);
                // The last 16 records are frames 0 to 15 of the charge, also when a jump was
                // played first.
                const std::size_t at = frames.size() - 16 + static_cast<std::size_t>(f);
                hmtest::TimelinePlayer p = frames[at].player[0];
                // On the ground the charge opens the recording and has no frame before it; she is
                // standing still then, so the frame's own position does as well.
                const hmtest::TimelinePlayer& before = frames[at > 0 ? at - 1 : at].player[0];
                p.x = before.x;
                p.y = before.y;
                p.z = before.z;
                // 0.1 on frame 0 and the full 0.8 on frame 7, a good deal quicker than the charge
                // by hand.
                const float scale = std::min(0.1f * static_cast<float>(f + 1), 0.8f);
                // Steps since the first echo on frame 10; by frame 15 the alpha has gone from 128
                // to 18 and the echo is 0.65 larger than the glow.
                const int k = f - 10;
                EXPECT_TRUE(hmtest::EffectsAre(
                    hmtest::OwnSheetEffects(frames[at], 0),
                    ChargeGlow(p, scale, f <= 10 ? static_cast<float>(f % 5) * 14.4f : 0.0f,
                               k >= 0 ? 0x80 - 0x16 * k : -1, scale + 0.13f * static_cast<float>(k))));
            }
            EXPECT_EQ(b.own->state.animId, 43);
            // Slot 8 holds the level to fire, set to the highest although B was down for a single
            // frame. Damage 32 and scale 0.8 below are that level's.
            EXPECT_EQ(b.self->scratch[8], 3);
            b.Step();
            const auto strikes = FieldObjectsOf<LuftiMoveObject>();
            ASSERT_EQ(strikes.size(), 1u);
            EXPECT_EQ(strikes[0]->special, 1);
            EXPECT_EQ(strikes[0]->damage, 32.0f);
            EXPECT_FLOAT_EQ(strikes[0]->transform.scaleX, 0.8f);
            EXPECT_NE(b.own->carried, nullptr);
        });
    }
}

struct FollowUpCase {
    const char* name;
    bool forward;
    bool spentDrop;  // held
    int action;
};

// The same stagger 30 ahead in all three rows. Direction chooses between the two follow-ups with
// empty hands, and a drop in hand overrules both.
const FollowUpCase kFollowUpCases[] = {
    {"forward held: the sweep", true, false, 56},
    {"no direction: the base's follow-up", false, false, 14},
    {"holding a spent drop, forward held: her powered charge", true, true, 15},
};

TEST(KakutouCharaLufti, ABNextToAStaggeringOpponentIsTheFollowUpOnlyWithEmptyHands) {
    titletest::DataFolder();
    for (const FollowUpCase& c : kFollowUpCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b;
            if (c.spentDrop) b.own->carried = SupplyDrop(false);
            b.StaggerAhead();
            EXPECT_EQ(b.Step(kB | (c.forward ? kRight : 0)).player[0].action, c.action);
        });
    }
}

// The sweep's swirl on frame f for lufti at p, on the floor 48 ahead of
// her and 6 nearer: a piece a frame to frame 14 growing and turning 15
// degrees a frame towards 0, on frames 0, 6 and 12 a faint echo one step
// behind it spinning on and spreading, and on frame 15 a last piece,
// level, spreading as it fades.
std::vector<hmtest::EffectRow> SwirlPictures(const hmtest::TimelinePlayer& p, int f) {
    const bool right = p.facingRight != 0;
    const float x = p.x + Dir(right) * 48.0f, z = p.z - 6.0f, ff = static_cast<float>(f);
    if (f == 15) {
        hmtest::EffectRow last = FloorPiece(right, 1, x, z, 1.0f, 0);
        last.look->life = 15;
        last.look->fadeStart = 1;
        last.look->growX = 0.1f;
        last.look->growY = 0.032f;
        return {last};
    }
    // The rows list what a frame creates, not what is still on screen: the last piece and the
    // echoes live on for some frames without being expected again.
    if (f > 15) return {};
    // Full size from frame 10. The angle runs from 225 degrees short of level on frame 0 to 15
    // short on frame 14; an echo made on frame 0 starts at 240.
    const float s = std::min(1.0f, 0.2f + 0.08f * ff);
    std::vector<hmtest::EffectRow> rows = {FloorPiece(right, 1, x, z, s, -Dir(right) * (15.0f - ff) * 15.0f)};
    if (f % 6 == 0) {
        hmtest::EffectRow echo = FloorPiece(right, 1, x, z, s, -Dir(right) * (16.0f - ff) * 15.0f);
        echo.look->colour = 0x20FFFFFF;
        echo.look->life = 3;
        echo.look->fadeStart = 1;
        echo.look->spin = Dir(right) * Radians(15.0f);
        echo.look->growX = 0.035f;
        echo.look->growY = 0.0112f;
        rows.push_back(echo);
    }
    return rows;
}

// --- Special 56 --------------------------------------------------------------------------

// The sweep begun beside a staggering opponent (out of a dash to the right,
// or standing facing `right`); then the victim is put out of reach unless
// it is kept.
void BeginSweep(Bout& b, bool dash = false, bool keepVictim = false, bool right = true) {
    if (!right) b.fight.Place(0, 300, 200, false);
    if (dash)
        for (int k = 0; k < 4; ++k) b.Step(kDashKeys);
    // After the dash, since that has carried her forward and the victim is placed from where she
    // is now. Four frames of the dash keys come first, and they lead right, so `dash` and a false
    // `right` are not meant to be combined.
    b.StaggerAhead();
    b.Step((dash ? kDashKeys : right ? kRight : kLeft) | kB);
    ASSERT_EQ(b.own->state.action, 56);
    if (keepVictim) return;
    // Out of reach and out of its stagger, so the boxes meet nobody and the sweep can be followed
    // frame by frame undisturbed.
    b.fight.Place(1, 600, 120, false);
    b.other(1).action = 0;
}

struct SweepBox {
    int frame;
    BoxGeometry geometry;
    int reaction;
    bool dropsPickup;
};

// The three boxes come 4 frames apart and differ in height alone, from -68 and -34 to -132 and -66
// with negative as up. The last one also changes the reaction and shakes a pickup loose.
const SweepBox kSweepBoxes[] = {
    {17, {0, 70, -68, -34, -18, 17}, 0, false},
    {21, {0, 70, -100, -50, -18, 17}, 0, false},
    {25, {0, 70, -132, -66, -18, 17}, 3, true},
};

TEST(KakutouCharaLufti, TheSweepsThreeBoxesClimbOnFrames17To25ItsOrbsRiseOn16To22AndItEndsOn53) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        BeginSweep(b);
        b.Run(55);
        const std::vector<TimelineFrame>& frames = b.fight.Frames();
        // Frame 0 was played by BeginSweep and 55 more follow, so the sweep starts 56 records from
        // the end.
        const std::size_t at = frames.size() - 56;
        for (int f = 0; f < 53; ++f) {
            SCOPED_TRACE(f);
            const TimelineFrame& t = frames[at + static_cast<std::size_t>(f)];
            EXPECT_EQ(t.player[0].action, 56);
            EXPECT_EQ(t.player[0].animId, 41);
            const std::vector<TimelineBox> boxes = Own(t);
            const SweepBox* want = nullptr;
            for (const SweepBox& s : kSweepBoxes)
                if (s.frame == f) want = &s;
            // Also guards the boxes[0] below, which would not exist on an empty frame.
            ASSERT_EQ(boxes.size(), want ? 1u : 0u);
            if (want) {
                EXPECT_EQ(boxes[0].Geometry(), want->geometry);
                EXPECT_EQ(boxes[0].kind, 1);
                EXPECT_EQ(boxes[0].reaction, want->reaction);
                EXPECT_EQ(boxes[0].launchStatus, 3);
                EXPECT_EQ(boxes[0].dropsPickup, want->dropsPickup ? 1 : 0);
                // Compared with the id recorded on the same frame, because the one in her state
                // now is from after the sweep.
                EXPECT_EQ(boxes[0].attackId, t.player[0].scratch[1]);
                EXPECT_FLOAT_EQ(boxes[0].knockX, 0.4f);
                EXPECT_FLOAT_EQ(boxes[0].knockY, -7.5f);
                EXPECT_EQ(boxes[0].sparkKind, 1);
            }
            EXPECT_EQ(std::count(t.sounds.begin(), t.sounds.end(), 3), f == 3 || f == 20 ? 1 : 0);
            EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(t), SwirlPictures(t.player[0], f)));
            int orbs = 0;
            for (const hmtest::TimelineObject& o : t.objects) orbs += o.kind == 50 && o.owner == 0;
            // Orbs are counted up to frame 39 only, because they later burst into fragments, which
            // are objects of hers as well.
            if (f < 40) {
                EXPECT_EQ(orbs, f == 16 || f == 19 || f == 22 ? 1 : 0);
            }
        }
        EXPECT_EQ(frames[at + 53].player[0].action, 0);
    });
}

// The swirl's piece turns 15 degrees a frame towards 0 (from below facing
// right, from above facing left); on frames 0, 6 and 12 a faint white echo
// starts one step behind it, 15 degrees further from 0.
TEST(KakutouCharaLufti, TheSwirlsWhiteEchoStartsOneStepBehindTheSwirl) {
    titletest::DataFolder();
    for (const bool right : {true, false}) hmtest::RunInChild([&] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        Bout b;
        b.fight.Place(0, 300, 200, right);
        b.StaggerAhead();
        // The victim stays 30 ahead of her here, which does no harm: the loop ends on frame 16 and
        // the first box comes on 17.
        b.Step((right ? kRight : kLeft) | kB);
        ASSERT_EQ(b.own->state.action, 56);
        for (int f = 0; f <= 16; ++f) {
            SCOPED_TRACE(f);
            // Frame 0 has been played by the step that began the sweep, so it is looked up and not
            // played again.
            const TimelineFrame& t = f == 0 ? b.fight.Last() : b.Step();
            EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(t), SwirlPictures(t.player[0], f)));
        }
    });
}

TEST(KakutouCharaLufti, TheOrbsRiseAt48_24And62AheadAndBurstIntoFiveFragments) {
    titletest::DataFolder();
    for (const bool right : {true, false}) hmtest::RunInChild([&] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        Bout b;
        BeginSweep(b, false, false, right);
        b.Run(22);  // frame 22
        const auto orbs = FieldObjectsOf<LuftiBurstObject>();
        ASSERT_EQ(orbs.size(), 3u);
        const float x = b.own->state.x;
        // In the order they are made, on frames 16, 19 and 22, which is also the order of
        // sizeIndex 0 to 2.
        const float ahead[3] = {48, 24, 62};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(orbs[static_cast<std::size_t>(k)]->sizeIndex, k);
            // Risen 4.5 a frame since it was made.
            EXPECT_FLOAT_EQ(orbs[static_cast<std::size_t>(k)]->x, right ? x + ahead[k] : x - ahead[k]);
        }
        // Frame 62, by when all three have burst: three times five fragments make 15.
        b.Run(40);
        int fragments = 0;
        for (const LuftiBurstObject* o : FieldObjectsOf<LuftiBurstObject>()) fragments += o->fragment;
        EXPECT_EQ(fragments, 15);
    });
}

TEST(KakutouCharaLufti, OnlyTheSweepsFirstBoxIsStrongerOutOfADash) {
    titletest::DataFolder();
    for (const bool dash : {false, true}) {
        hmtest::RunInChild([&] {
            Bout b;
            BeginSweep(b, dash);
            b.Run(21);
            const std::vector<TimelineFrame>& frames = b.fight.Frames();
            // The last record is frame 21, so the fifth from the end is frame 17. These are the
            // first and second boxes.
            const std::vector<TimelineBox> one = Own(frames[frames.size() - 5]);
            const std::vector<TimelineBox> two = Own(frames.back());
            ASSERT_EQ(one.size(), 1u);
            ASSERT_EQ(two.size(), 1u);
            // The second box is the measure, so the check needs no damage figure of its own, just
            // the ratio of 1.2 out of a dash.
            EXPECT_FLOAT_EQ(one[0].damage / two[0].damage, dash ? 1.2f : 1.0f);
            // Stronger or not, the first box is the first row's in all else.
            EXPECT_EQ(one[0].Geometry(), kSweepBoxes[0].geometry);
            EXPECT_EQ(one[0].kind, 1);
            EXPECT_EQ(one[0].reaction, 0);
            EXPECT_EQ(one[0].launchStatus, 3);
            EXPECT_FLOAT_EQ(one[0].knockX, 0.4f);
            EXPECT_FLOAT_EQ(one[0].knockY, -7.5f);
            EXPECT_EQ(one[0].sparkKind, 1);
        });
    }
}

TEST(KakutouCharaLufti, EachFrameTheSweepStrikesAVictimTwoPickupsFlyBackToHer) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        BeginSweep(b, false, true);
        // Ends the stagger but leaves player 1 standing where it is, in reach of the boxes.
        b.other(1).action = 0;
        int struck = 0;
        for (int f = 1; f <= 30; ++f) {
            const int before = PickupsInPlay();
            // The pickups already there before the step, so that the ones thrown on this frame can
            // be told from them.
            std::set<const Pickup*> old;
            for (const Pickup* p = GetPickupList()->sentinel.next; p; p = p->next) old.insert(p);
            const TimelineFrame& t = b.Step();
            int hits = 0;
            // Player 1 is the one player near enough, so a box that struck has it as its first
            // victim.
            for (const TimelineBox& box : Own(t)) hits += box.victims[0] == 1 ? 1 : 0;
            struck += hits;
            // Pickups that reached her or a stat pickup aside, two a strike.
            if (hits) {
                EXPECT_GE(PickupsInPlay() - before, 2) << f;
            } else if (f < 16) {
                EXPECT_EQ(PickupsInPlay(), before) << f;
            }
            // Hers start 48 ahead of her, at her height and depth, and have flown one step.
            int hers = 0;
            for (const Pickup* p = GetPickupList()->sentinel.next; p; p = p->next) {
                // Looks past the older pickups and those drawn from another sheet, such as a stat
                // pickup the last box may shake loose.
                if (old.count(p) || p->ownSheet != b.own->effectSheet.get()) continue;
                ++hers;
                // Taking the speed off again gives the place of the throw, since a new pickup has
                // moved once by the end of its frame.
                EXPECT_NEAR(p->x - p->vx, b.own->state.x + 48.0f, 1e-3) << f;
            }
            EXPECT_EQ(hers, 2 * hits) << f;
        }
        // Without one strike the checks above would pass having tested nothing.
        EXPECT_GE(struck, 1);
    });
}

// The swirl of the sweep's first 16 frames lies on the floor 48 ahead of
// her, 6 nearer.
TEST(KakutouCharaLufti, TheSweepsSwirlLiesOnTheFloor48AheadOfHer) {
    titletest::DataFolder();
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        hmtest::RunInChild([&] {
            Bout b;
            BeginSweep(b, false, false, right);
            b.Run(15);
            const std::vector<TimelineFrame>& frames = b.fight.Frames();
            for (std::size_t f = frames.size() - 16; f < frames.size(); ++f) {
                const hmtest::TimelinePlayer& p = frames[f].player[0];
                ASSERT_FLOAT_EQ(p.x, 300.0f);
                ASSERT_FLOAT_EQ(p.z, 200.0f);
                // She stands still through these frames, and her own action frame picks the
                // expected pictures, 0 to 15.
                EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(frames[f]), SwirlPictures(p, p.actionFrames)));
            }
        });
    }
}

// --- The head-up display and the after-image -----------------------------------------

TEST(KakutouCharaLufti, TheHudShowsTheFrameTheScaledBarBelow32AndTheFullBarAt32) {
    // The bitmap and three rectangles of it, in the order of the test's name: the frame, the bar
    // that is scaled below 32, and the full bar.
    rostertest::ExpectSpiritGaugeDrawn(kLufti, {"lufti_ef.bmp", {385, 1, 126, 36}, {385, 38, 85, 4}, {385, 43, 125, 40}});
}

TEST(KakutouCharaLufti, TheAfterImageIsAGreenCopyThatGrowsAndFadesOver16Frames) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        // Drawing has to be switched on for the fight, or there would be no drawn frame to look
        // into.
        Bout b({.roster = kLufti, .draw = true});
        b.self->afterImage = 16;
        float width15 = 0, height15 = 0;
        // `a` is what is left of the after-image once the step has counted it down: 15 after the
        // first step, and two more steps at the end to see that nothing is drawn from 0 on.
        for (int a = 15; a >= -1; --a) {
            SCOPED_TRACE(a);
            b.Step();
            // Kept by value for the whole turn of the loop, as `green` points into its draws.
            const platform::headless::DrawnFrame frame = platform::headless::LastDrawnFrame();
            std::vector<const platform::headless::Draw*> green;
            // The alpha is masked off before comparing, because it changes every frame while the
            // green stays the same.
            for (const platform::headless::Draw& d : frame.draws)
                if ((d.Colour() & 0xFFFFFF) == 0x10c010) green.push_back(&d);
            ASSERT_EQ(green.size(), a > 0 ? 1u : 0u);
            if (a <= 0) continue;
            // Whole-number division: 127 at 15 down to 8 at 1, so even the first copy is half
            // transparent.
            EXPECT_EQ(green[0]->Alpha(), a * 255 / 30);
            // Wider by 0.12 and taller by 0.04 of the frame every frame it runs.
            const auto& v = green[0]->vertices;
            // The lengths of the edges that meet in corner 0, measured as distances and so
            // independent of where the copy is drawn.
            const float width = std::hypot(v[1].x - v[0].x, v[1].y - v[0].y);
            const float height = std::hypot(v[3].x - v[0].x, v[3].y - v[0].y);
            if (a == 15) {
                width15 = width;
                height15 = height;
            }
            // Frames of growth so far. The first measured copy has grown once already, hence the
            // divisors 1.12 and 1.04; the last is 2.8 / 1.12 = 2.5 times as wide as it.
            const float grown = static_cast<float>(16 - a);
            EXPECT_NEAR(width / width15, (1.0f + 0.12f * grown) / 1.12f, 1e-4);
            EXPECT_NEAR(height / height15, (1.0f + 0.04f * grown) / 1.04f, 1e-4);
            EXPECT_EQ(green[0]->destBlend, static_cast<DWORD>(D3DBLEND_ONE));
        }
    });
}

// --- The computer player ------------------------------------------------------------------

using rostertest::CheckHook;
using rostertest::Hook1;
using rostertest::Hook15;
using rostertest::Hook2;
using rostertest::HookCase;
using rostertest::Seats;

// After the setup each row gives whether the chance comes up, how many draws the answer may take,
// and the keys expected. She stands at x 300 facing right, so 374 is 74 ahead. The count of draws
// matters: one too many would shift every later random choice in a fight.
const HookCase kCharging[] = {
    {"charging, the target level: B held", [](Seats& s) {
         s.own().action = 15;
         s.aim().x = 300;
     }, false, 1, 0x20},
    {"charging, the 1-in-60 came up: B let go", [](Seats& s) {
         s.own().action = 15;
         s.aim().x = 300;
     }, true, 1, 0},
    {"charging, the target 74 ahead: let go, no draw", [](Seats& s) {
         s.own().action = 15;
         s.aim().x = 374;
     }, false, 0, 0},
    {"charging, the target 75 ahead: held", [](Seats& s) {
         s.own().action = 15;
         s.aim().x = 375;
     }, false, 1, 0x20},
    {"charging, the target behind: B+back", [](Seats& s) {
         s.own().action = 15;
         s.aim().x = 250;
     }, false, 1, 0x24},
    {"charging, out of the lane too: held", [](Seats& s) {
         s.own().action = 15;
         s.aim().x = 300;
         s.aim().z = 300;
     }, false, 1, 0x20},
    {"carrying: nothing", [](Seats& s) {
         s.own().action = 15;
         s.players[0].carried = std::make_unique<FieldObject>();
     }, false, 0, 0},
    {"paired: nothing", [](Seats& s) {
         s.own().action = 15;
         s.own().partner = 2;
     }, false, 0, 0},
};

// Around a staggering target the follow-up reaches from 15 behind her to 69 ahead, x 285 to 369,
// and is certain, so it takes no draw. One step outside either end the ordinary chance applies
// again.
const HookCase kOnTheGround[] = {
    {"open in the lane, 1/12 came up: B", [](Seats&) {}, true, 1, 0x20},
    {"1/12 did not", [](Seats&) {}, false, 1, 0},
    {"staggering 30 ahead: B+forward, no draw", [](Seats& s) { s.aim().action = 29; }, true, 0, 0x28},
    {"staggering 15 behind: B+forward", [](Seats& s) {
         s.aim().action = 29;
         s.aim().x = 285;
     }, true, 0, 0x28},
    {"staggering 16 behind: the chance", [](Seats& s) {
         s.aim().action = 29;
         s.aim().x = 284;
     }, true, 1, 0x20},
    {"staggering 69 ahead: B+forward", [](Seats& s) {
         s.aim().action = 29;
         s.aim().x = 369;
     }, true, 0, 0x28},
    {"staggering 70 ahead: the chance", [](Seats& s) {
         s.aim().action = 29;
         s.aim().x = 370;
     }, true, 1, 0x20},
    {"not open: no draw", [](Seats& s) { s.aim().hitStatus = 2; }, true, 0, 0},
    {"outside the lane: no draw", [](Seats& s) { s.aim().z = 218; }, true, 0, 0},
};

TEST(BattleCPULufti, SheKeepsBHeldWhileChargingAndOtherwiseAttacksInTheLane) {
    // A fresh computer player for each row, so nothing carries over. The lambda says which draws
    // count as the chance coming up, here the multiples of 60.
    for (const HookCase& c : kCharging) {
        BattleCPULufti cpu;
        CheckHook(cpu, Hook1, [](int r) { return r % 60 == 0; }, c);
    }
    for (const HookCase& c : kOnTheGround) {
        BattleCPULufti cpu;
        CheckHook(cpu, Hook1, [](int r) { return r % 12 == 0; }, c);
    }
}

// In the air being open and in the lane is enough: a target 600 ahead still gets the B, with no
// limit on the distance.
const HookCase kAirB[] = {
    {"open in the lane, 1/12: B", [](Seats&) {}, true, 1, 0x20},
    {"1/12 did not", [](Seats&) {}, false, 1, 0},
    {"far ahead still: B", [](Seats& s) { s.aim().x = 900; }, true, 1, 0x20},
    {"not open: no draw", [](Seats& s) { s.aim().hitStatus = 1; }, true, 0, 0},
    {"carrying: no draw", [](Seats& s) { s.players[0].carried = std::make_unique<FieldObject>(); }, true, 0, 0},
};

// These rows have a sixth value, the action asked for. The keys stay 0, because the whirlwind is
// requested by number and not typed in.
const HookCase kWhirlwindRequest[] = {
    {"a full gauge, 1/40 came up: the request", [](Seats& s) { s.own().collectCount = 32; }, true, 1, 0, 60},
    {"1/40 did not", [](Seats& s) { s.own().collectCount = 32; }, false, 1, 0},
    {"a gauge of 31: no draw", [](Seats& s) { s.own().collectCount = 31; }, true, 0, 0},
    {"carrying: no draw", [](Seats& s) {
         s.own().collectCount = 32;
         s.players[0].carried = std::make_unique<FieldObject>();
     }, true, 0, 0},
};

TEST(BattleCPULufti, AirBInTheLaneAndTheWhirlwindAskedForWithAFullGauge) {
    for (const HookCase& c : kAirB) {
        BattleCPULufti cpu;
        CheckHook(cpu, Hook2, [](int r) { return r % 12 == 0; }, c);
    }
    for (const HookCase& c : kWhirlwindRequest) {
        BattleCPULufti cpu;
        CheckHook(cpu, Hook15, [](int r) { return r % 40 == 0; }, c);
    }
}

// The chances are one in 12 and one in 40, told apart from their
// neighbours by draws that one of them passes and the other does not.
struct ChanceCase {
    const char* name;
    rostertest::HookCall hook;
    std::function<void(Seats&)> set;
    // Which draw to look for: SeedWhere finds a seed that gives one passing this test.
    std::function<bool(int)> draw;
    std::uint16_t word;
    std::int32_t request;
};

// The pairs shut out the draws that both chances accept. For 1 in 12 against 1 in 8, a draw of 12
// or 36 fits the first alone and 8 or 16 the second, while 24 passes both and would prove nothing.
const ChanceCase kChanceCases[] = {
    {"on the ground, 1/12 and not 1/8", Hook1, [](Seats&) {}, [](int r) { return r % 12 == 0 && r % 8 != 0; }, 0x20,
     -1},
    {"on the ground, 1/8 and not 1/12", Hook1, [](Seats&) {}, [](int r) { return r % 8 == 0 && r % 12 != 0; }, 0, -1},
    {"in the air, 1/12 and not 1/8", Hook2, [](Seats&) {}, [](int r) { return r % 12 == 0 && r % 8 != 0; }, 0x20, -1},
    {"in the air, 1/8 and not 1/12", Hook2, [](Seats&) {}, [](int r) { return r % 8 == 0 && r % 12 != 0; }, 0, -1},
    {"the request, 1/40 and not 1/50", Hook15, [](Seats& s) { s.own().collectCount = 32; },
     [](int r) { return r % 40 == 0 && r % 50 != 0 && r % 60 != 0; }, 0, 60},
    {"the request, 1/60 and not 1/40", Hook15, [](Seats& s) { s.own().collectCount = 32; },
     [](int r) { return r % 60 == 0 && r % 40 != 0; }, 0, -1},
    {"charging, 1/60 and not 1/240: let go", Hook1, [](Seats& s) {
         s.own().action = 15;
         s.aim().x = 300;
     }, [](int r) { return r % 60 == 0 && r % 240 != 0; }, 0, -1},
};

TEST(BattleCPULufti, HerChancesAreTheirOwnAndNotTheirNeighbours) {
    for (const ChanceCase& c : kChanceCases) {
        SCOPED_TRACE(c.name);
        BattleCPULufti cpu;
        Seats s;
        c.set(s);
        // The hook is called directly here, so the target it is to answer for has to be set by
        // hand.
        cpu.target = 1;
        std::int32_t request = -1;
        // Seeded right before the call, so that the draw looked for is the one the hook takes.
        hm::srand(rostertest::SeedWhere(c.draw));
        EXPECT_EQ(c.hook(cpu, &request, s.me(), s.players), c.word);
        EXPECT_EQ(request, c.request);
    }
}

// --- A scripted fight ------------------------------------------------------------------

// Players 0 and 3 by keys: down-down-B while the gauge is full, else the
// jab and the follow-up with forward held; players 1 and 2 are computer
// seats.
std::uint16_t FighterKeys(hmtest::MoveTimeline& fight, int i, int frame) {
    const MotionState& own = fight.State(i);
    // The command is tried in the first four frames of every 40. If the gauge fills in the middle
    // of those, just the tail of the sequence is pressed and no whirlwind comes; the next try
    // follows with the next 40.
    if (own.collectCount >= 32 && frame % 40 < 4) {
        constexpr std::uint16_t kSteps[4] = {0, kDown, 0, kDown | kB};
        return kSteps[frame % 40];
    }
    return rostertest::FollowUpOrJab(fight, i, frame);
}

// Inside a child: four luftis, all starting with a full gauge.
rostertest::FightDigest PlayFight() {
    hmtest::MoveTimeline fight({.roster = kLufti,
                                .others = {kLufti, kLufti, kLufti},
                                .seats = {hmtest::Seat::Computer, hmtest::Seat::Computer, hmtest::Seat::Scripted},
                                .draw = true});
    // Places them at x 240, 300, 360 and 420 in one lane, the first two facing right and the
    // others left, so the pairs face each other close enough to fight at once.
    for (int i = 0; i < kPlayerCount; ++i) {
        fight.Place(i, 240.0f + 60.0f * static_cast<float>(i), 200, i < 2);
        fight.State(i).collectCount = 32;
    }
    // Length and number are constants, so both plays start from the same conditions. The last
    // function picks out her sweep and her whirlwind by action number.
    return rostertest::PlayScriptedFight(fight, 2400, 20261219, FighterKeys,
                                         [](int action) { return action == 56 || action == 60; });
}

TEST(Lufti, AScriptedFightOfKeysAndComputerSeatsPlaysAlikeTwice) {
    titletest::DataFolder();
    // Handed over as a function, so that each play builds its fight anew and the two digests can
    // be compared.
    rostertest::ExpectPlaysAlikeTwice("lufti", PlayFight);
}

}  // namespace
