// Wonpaler's and uvo's moves in the move timeline: the follow-up with
// forward held that begins their special, wonpaler's shock waves and
// lightning and her air B, uvo's whirlwind, frame by frame against their
// tables; their computer players' answers and draws; a scripted fight of
// both played twice alike.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/input_devices.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "platform/d3d/draw_record.h"
#include "roster/wonpaler_uvo.h"
#include "tests/frontend/title_fixture.h"
#include "tests/roster/cpu_hook_cases.h"
#include "tests/roster/scripted_fight.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"
#include "tests/support/programme.h"
#include "tools/lib/assets.h"

namespace {

// Input word bits as Step takes them. The computer players' tables below write the same bits as
// plain numbers: B with right is 0x20 + 0x08 = 0x28, B with left is 0x20 + 0x04 = 0x24.
constexpr std::uint16_t kUp = 0x01, kLeft = 0x04, kRight = 0x08, kA = 0x10, kB = 0x20, kC = 0x40;
constexpr std::uint16_t kDashKeys = kRight | INPUT_D;
constexpr int kWonpaler = 20, kUvo = 28;

using hmtest::BoxGeometry;
using hmtest::TimelineBox;
using hmtest::TimelineFrame;

// Ranges measured from a moving position carry the float's rounding.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }
// Compares all six edges, each with the tolerance above. It serves boxes measured from a player in
// motion; boxes of a player at rest are compared exactly with EXPECT_EQ.
bool Near(const BoxGeometry& a, const BoxGeometry& b) {
    return Near(a.x0, b.x0) && Near(a.x1, b.x1) && Near(a.y0, b.y0) && Near(a.y1, b.y1) && Near(a.z0, b.z0) &&
           Near(a.z1, b.z1);
}

// The boxes player 0's action put into play in a frame.
std::vector<TimelineBox> Own(const TimelineFrame& f) {
    // Filters by maker so that a blow of another player in the same frame can't upset the counts
    // the tests make. The boxes are copied out in their recorded order, and an empty result means
    // that player 0 struck at nothing in that frame.
    std::vector<TimelineBox> boxes;
    for (const TimelineBox& b : f.boxes)
        if (b.maker == 0) boxes.push_back(b);
    return boxes;
}

// Inside a child: the move timeline with player 0 playing `roster` at x
// 300, depth 200, facing right; the others stand far off and out of her
// lane until a test moves them.
struct Bout {
    // The others start at x 560, 600 and 640, depth 160, facing left, while she stands at depth
    // 200. The two pointers are borrowed from the timeline, so they are taken only once it is
    // built and placed, and are of use only while this Bout lives.
    explicit Bout(int roster) : fight({.roster = roster}) {
        fight.Place(0, 300, 200, true);
        for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 520.0f + 40.0f * static_cast<float>(i), 160, false);
        own = &fight.Record(0);
        self = fight.Behaviour(0);
    }
    MotionState& other(int i) { return fight.State(i); }
    const TimelineFrame& Step(std::uint16_t word = 0) { return fight.Step(word); }
    // Player 1 staggering just ahead of her, in her lane.
    void StaggerAhead(float ahead = 30) {
        // Ahead is taken from her facing and x at the moment of the call: from x 300 the victim
        // lands at 330 facing right, at 270 facing left. So set her facing and finish any moving
        // first, and call this right before the frame that needs it. Action 29 is the stagger, and
        // zeroing its frame count starts it afresh.
        other(1).x = own->state.x + (own->state.facingRight ? ahead : -ahead);
        other(1).z = own->state.z;
        other(1).action = 29;
        other(1).actionFrames = 0;
    }
    // Dashing to the right for four frames.
    void Dash() {
        // These four frames are recorded too, so a test that dashes must find the special's frames
        // by counting back from the end. The ASSERT leaves only this helper when it fails; the
        // calling test still goes on.
        for (int k = 0; k < 4; ++k) Step(kDashKeys);
        ASSERT_EQ(own->state.action, 3);
    }
    // `frames` frames of no input, player 1 kept out of the way.
    void Run(int frames) {
        // Each step adds one frame to the record. BeginSpecial's own step is frame 0 of the
        // special, so Run(n) straight after it ends on the special's frame n: Run(119) leaves
        // actionFrames at 119.
        for (int k = 0; k < frames; ++k) Step();
    }

    // The timeline comes first because the two pointers below are filled from it in the
    // constructor's body.
    hmtest::MoveTimeline fight;
    PlayerRecord* own = nullptr;
    KakutouChara* self = nullptr;
};

// --- The follow-up with forward held (both characters) -----------------------------

struct EntryCase {
    const char* name;
    int roster;
    bool facingRight;
    // When false, player 1 stays at x 560, idle and well beyond reach, so B has nobody to follow
    // up on.
    bool staggering;
    std::uint16_t keys;  // pressed with B on the first frame
    int action;          // the action begun that frame
};

// Forward is judged by her facing and not by the key: left with B gives 56 when she faces left,
// and right with B then gives only 14. Right with B also falls to the plain 12 when nobody
// staggers, so both conditions are needed. Up held along with forward takes nothing away.
const EntryCase kEntryCases[] = {
    {"wonpaler, forward held: the special", kWonpaler, true, true, kRight, 56},
    {"wonpaler facing left, forward is left", kWonpaler, false, true, kLeft, 56},
    {"wonpaler, back held: the base's follow-up", kWonpaler, true, true, kLeft, 14},
    {"wonpaler, no direction: the base's follow-up", kWonpaler, true, true, 0, 14},
    {"wonpaler, nobody staggering: the plain B", kWonpaler, true, false, kRight, 12},
    {"uvo, forward held: the special", kUvo, true, true, kRight, 56},
    {"uvo facing left, right is back", kUvo, false, true, kRight, 14},
    {"uvo, forward with up: still forward", kUvo, true, true, kRight | kUp, 56},
};

TEST(FollowUpForwardSpecial, ABNextToAStaggeringOpponentWithForwardHeldBeginsTheSpecialThatFrame) {
    titletest::DataFolder();
    for (const EntryCase& c : kEntryCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b(c.roster);
            // Facing has to be set before StaggerAhead, which uses it to choose the side the
            // victim stands on. The other way round, the facing-left cases would have their victim
            // behind them.
            b.own->state.facingRight = c.facingRight ? 1 : 0;
            if (c.staggering) b.StaggerAhead();
            const TimelineFrame& f = b.Step(c.keys | kB);
            EXPECT_EQ(f.player[0].action, c.action);
            EXPECT_EQ(f.player[0].actionFrames, 0);
            // The special is begun by the follow-up's handler, in the same frame.
            EXPECT_EQ(b.fight.Actions(), (std::vector<int>{c.action}));
        });
    }
}

struct RefusedCase {
    const char* name;
    // Brings her into the state that should refuse the special. It may step the timeline itself,
    // as the jump and the A blow do, so it runs before the victim is placed.
    std::function<void(Bout&)> before;
    std::uint16_t keys;
    int action;
};

// Each row presses right and B, which would begin 56 from a plain stand, and names what comes
// instead: 45 with an object in hand, 1 while the cooldown runs, 21 in the air, 16 when the A blow
// simply goes on.
const RefusedCase kRefusedCases[] = {
    {"holding an object: the object's swing", [](Bout& b) { b.own->carried = std::make_unique<FieldObject>(); },
     kRight | kB, 45},
    {"in a cooldown: no B at all, she walks", [](Bout& b) { b.own->state.attackCooldown = 5; }, kRight | kB, 1},
    {"in the air: her air B", [](Bout& b) {
         // One press of C, then up to 30 idle frames until the jump proper, action 6, is reached.
         // The bound ends the wait if she never leaves the ground, and the ASSERT then names the
         // cause.
         b.Step(kC);
         for (int k = 0; k < 30 && b.own->state.action != 6; ++k) b.Step();
         ASSERT_EQ(b.own->state.action, 6);
     }, kRight | kB, 21},
    {"during her A blow: no command but the cancel", [](Bout& b) {
         b.Step(kA);
         b.Run(4);
     }, kRight | kB, 16},
};

TEST(FollowUpForwardSpecial, NoSpecialWithAnObjectInACooldownInTheAirOrDuringAnotherAttack) {
    titletest::DataFolder();
    for (const RefusedCase& c : kRefusedCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b(kWonpaler);
            // The order matters: the jump case can take 31 frames before she is ready, and a
            // victim made to stagger before that could have recovered or no longer stand just
            // ahead of her.
            c.before(b);
            b.StaggerAhead();
            EXPECT_EQ(b.Step(c.keys).player[0].action, c.action);
        });
    }
}

// --- Wonpaler's special ---------------------------------------------------------------

// Begins the special from a stand (or, with `dash`, out of a dash) on
// player 1 staggering ahead, who is then moved out of the way unless
// `keepVictim`.
void BeginSpecial(Bout& b, bool dash = false, bool keepVictim = false) {
    if (dash) b.Dash();
    // Placed after the dash, since the dash has moved her and the victim must stand 30 from where
    // she is now.
    b.StaggerAhead();
    const std::uint16_t forward = b.own->state.facingRight ? kRight : kLeft;
    // This single step is frame 0 of the special. Out of a dash the dash keys stay down with B;
    // Dash only ever goes right, so they contain forward.
    b.Step((dash ? kDashKeys : forward) | kB);
    ASSERT_EQ(b.own->state.action, 56);
    if (keepVictim) return;
    // Far off, out of her lane and idle again, so that the former victim takes no hit and adds no
    // sound to the frames under test. Tests that need someone in reach place that player
    // themselves after this call.
    b.other(1).x = 600;
    b.other(1).z = 160;
    b.other(1).action = 0;
}

// Nine waves six frames apart from 6 to 54, then a single late one on 100. The gap spans the
// change to the second picture on frame 60.
constexpr int kShockFrames[] = {6, 12, 18, 24, 30, 36, 42, 48, 54, 100};
bool ShockFrame(int f) {
    return std::find(std::begin(kShockFrames), std::end(kShockFrames), f) != std::end(kShockFrames);
}

TEST(KakutouCharaWonpaler, TheShockWavesStandOnTheirFramesAndTheMoveEndsOnFrame162) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kWonpaler);
        BeginSpecial(b);
        // With the step in BeginSpecial this records 166 frames, 0 to 165. There was no dash, so
        // an index into the record is also the special's own frame number, and the record reaches
        // past the end on frame 162.
        b.Run(165);
        const std::vector<TimelineFrame>& frames = b.fight.Frames();
        for (int f = 0; f < 162; ++f) {
            SCOPED_TRACE(f);
            const TimelineFrame& t = frames[static_cast<std::size_t>(f)];
            EXPECT_EQ(t.player[0].action, 56);
            EXPECT_EQ(t.player[0].actionFrames, f);
            // The first picture covers frames 0 to 59, the only stretch in which B presses can
            // quicken it.
            EXPECT_EQ(t.player[0].animId, f < 60 ? 42 : 43);
            const bool shock = ShockFrame(f);
            const std::vector<TimelineBox> boxes = Own(t);
            // An ASSERT, because boxes[0] is read next and must exist.
            ASSERT_EQ(boxes.size(), shock ? 1u : 0u);
            if (shock) {
                const TimelineBox& box = boxes[0];
                // Relative to her: 70 to either side, so it strikes behind her as well as ahead,
                // and only the lowest 10 of height, since y grows downward. That low top is why a
                // jumping player passes over it.
                EXPECT_EQ(box.Geometry(), (BoxGeometry{-70, 70, -10, 0, -26, 25}));
                EXPECT_EQ(box.attackId, 0);
                EXPECT_EQ(box.damage, 2.0f);
                EXPECT_EQ(box.vulnerableBonus, 5.0f);
                EXPECT_EQ(box.kind, 5);
                EXPECT_EQ(box.staggerOnly, 1);
                EXPECT_EQ(box.knockDown, 0);
                EXPECT_EQ(box.knockX, 0.0f);
                EXPECT_EQ(box.knockY, 0.0f);
                EXPECT_EQ(box.facingRight, 1);
                EXPECT_EQ(box.sparkKind, -1);
            }
            // The frames that carry a wave are expected silent here; sound 3 belongs to frames 91
            // and 116, on which no box stands.
            const bool swing = f == 91 || f == 116;
            EXPECT_EQ(t.sounds, swing ? std::vector<int>{3} : std::vector<int>{});
        }
        EXPECT_EQ(frames[162].player[0].action, 0);
        EXPECT_EQ(b.fight.Actions(), (std::vector<int>{56, 0}));
    });
}

TEST(KakutouCharaWonpaler, OutOfADashSheSlidesForTenFramesThenStandsStill) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kWonpaler);
        BeginSpecial(b, true);
        // Read after frame 0, so that frame's own 2 is already in it. Frame 9 is then expected at
        // start + 18, and so is every later frame up to 14.
        const float start = b.own->state.x;
        b.Run(14);
        const std::vector<TimelineFrame>& frames = b.fight.Frames();
        // Four dash frames precede the special: 19 frames are recorded, and 19 - 15 = 4 is the
        // index of its frame 0.
        const std::size_t first = frames.size() - 15;
        for (int f = 0; f < 15; ++f) {
            SCOPED_TRACE(f);
            // +2 a frame on frames 0 to 9, then still.
            EXPECT_FLOAT_EQ(frames[first + static_cast<std::size_t>(f)].player[0].x,
                            start + 2.0f * static_cast<float>(std::min(f, 9)));
        }
    });
}

// A victim of a shock wave staggers; one in the air is not struck.
TEST(KakutouCharaWonpaler, AShockWaveMakesAGroundedPlayerStagger) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kWonpaler);
        BeginSpecial(b);
        // Inside the wave's box near its edges: 60 of 70 across and 20 of 25 in depth.
        b.other(2).x = b.own->state.x + 60;
        b.other(2).z = b.own->state.z + 20;
        b.other(3).x = b.own->state.x - 60;
        b.other(3).z = b.own->state.z;
        // Height, the airborne mark and the jump's action are set together so that this player is
        // truly in a jump. Its x and depth lie within the wave's box, so being off the ground is
        // the only thing that can spare it.
        b.other(3).y = -40;
        b.other(3).airborne = 1;
        b.other(3).action = 6;
        b.Run(6);
        const TimelineFrame& f = b.fight.Last();
        // The first wave stands on frame 6; were the count off, the two checks below would look at
        // a frame without a wave.
        ASSERT_EQ(f.player[0].actionFrames, 6);
        EXPECT_EQ(f.player[2].action, 29);
        EXPECT_NE(f.player[3].action, 29);
    });
}

struct PressCase {
    const char* name;
    // Asked once for each frame from 1 to 70. Frame 0 isn't asked for, because BeginSpecial has
    // already pressed B there to begin the move.
    std::function<std::uint16_t(int)> keys;  // by the special's frame
    // A press on frame 10 adds 1 on each of the frames 10 to 40, which is 31, so the tick reads 71
    // on frame 40. Presses on 3, 5, 7 and 9 raise the gain step by step: two frames at 1, two at
    // 2, two at 3, then 32 frames (9 to 40) at 4, or 140 in all.
    int extra;                                // ticks gained by frame `at` over the plain picture
    // Frame 40 suits most rows; the press on 59 has to be looked at on 59 itself, since the next
    // frame already shows the second picture.
    int at = 40;
};

// Presses on frames 3 to 59 each add 1 to the ticks of their own and every
// later frame, up to 4; B held counts once, a press before frame 3 not at
// all.
const PressCase kPressCases[] = {
    {"no press", [](int) -> std::uint16_t { return 0; }, 0},
    {"one press on frame 10", [](int f) -> std::uint16_t { return f == 10 ? kB : 0; }, 31},
    {"B held from frame 10 counts once", [](int f) -> std::uint16_t { return f >= 10 ? kB : 0; }, 31},
    {"a press on frame 2 does not count", [](int f) -> std::uint16_t { return f == 2 ? kB : 0; }, 0},
    {"a press on frame 59 still counts", [](int f) -> std::uint16_t { return f == 59 ? kB : 0; }, 1, 59},
    {"presses every other frame from 3: at most 4 a frame",
     [](int f) -> std::uint16_t { return f >= 3 && f % 2 == 1 ? kB : 0; }, 1 + 1 + 2 + 2 + 3 + 3 + 4 * 32},
};

TEST(KakutouCharaWonpaler, QuickBPressesOnlySpeedUpThePicture) {
    titletest::DataFolder();
    for (const PressCase& c : kPressCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b(kWonpaler);
            BeginSpecial(b);
            for (int f = 1; f <= 70; ++f) {
                // Step f of this loop is the special's frame f, so the press, the box check and
                // the tick all speak of the same frame.
                const TimelineFrame& t = b.Step(c.keys(f));
                if (f == c.at) { EXPECT_EQ(t.player[0].animTick, c.at + c.extra); }
                // The boxes keep their frames; the second picture starts afresh.
                EXPECT_EQ(Own(t).size(), ShockFrame(f) ? 1u : 0u) << f;
                if (f == 60) { EXPECT_EQ(t.player[0].animTick, 0); }
                // The held B and the presses on every other frame go on past 59 in their cases,
                // yet ten frames into the second picture the tick must be 10: neither old nor new
                // presses carry into it.
                if (f == 70) { EXPECT_EQ(t.player[0].animTick, 10); }
            }
        });
    }
}

struct LightningVictim {
    float dx, z;  // from her x; depth
    int action;
    bool struck;
};

// On frame 120 every staggering player within 92 in x is struck, whatever
// the depth; a player in any other action is spared.
const LightningVictim kLightningVictims[] = {
    {92, 150, 29, true},    // at the reach, far in depth
    {-92.5f, 200, 29, false},  // just beyond it
    {0, 240, 28, false},    // flinching, not staggering
};

TEST(KakutouCharaWonpaler, OnFrame120LightningStrikesEveryStaggeringPlayerNearHer) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kWonpaler);
        BeginSpecial(b);
        // Stops one frame short of the lightning and well after the last wave on frame 100, so the
        // players put near her below can be struck by the lightning alone.
        b.Run(119);
        ASSERT_EQ(b.own->state.actionFrames, 119);
        const float x = b.own->state.x;
        for (int i = 1; i < kPlayerCount; ++i) {
            // The rows are read by player number less one, so the table needs one for each of the
            // other players.
            const LightningVictim& v = kLightningVictims[i - 1];
            b.other(i).x = x + v.dx;
            b.other(i).z = v.z;
            b.other(i).action = v.action;
            b.other(i).actionFrames = 0;
        }
        const TimelineFrame& f = b.Step();
        const std::vector<TimelineBox> boxes = Own(f);
        // One box in all: it shows at once that player 2, half a unit beyond reach, and player 3,
        // flinching at her very x, drew no bolt.
        ASSERT_EQ(boxes.size(), 1u);
        const TimelineBox& box = boxes[0];
        // Offset 1 toward her (she stands at smaller x), in arena coordinates.
        EXPECT_FLOAT_EQ(box.worldX0, x + 92 - 60 - 1);
        // The box is laid around the victim and not around her: from x 300 the victim stands at
        // 392 and the box runs from 331 to 451, its middle at 391.
        EXPECT_FLOAT_EQ(box.worldX1, x + 92 + 60 - 1);
        EXPECT_FLOAT_EQ(box.worldY0, -1000);
        EXPECT_FLOAT_EQ(box.worldY1, 50);
        // The depth follows the victim too: 118 to 182 about its 150, which leaves out her own
        // depth of 200. The choice of victims, not the size of the box, is what sets the reach.
        EXPECT_FLOAT_EQ(box.worldZ0, 150 - 32);
        EXPECT_FLOAT_EQ(box.worldZ1, 150 + 32);
        EXPECT_EQ(box.attackId, 0);
        EXPECT_EQ(box.damage, 32.0f);
        EXPECT_EQ(box.vulnerableBonus, 5.0f);
        EXPECT_EQ(box.kind, 0);
        EXPECT_EQ(box.knockDown, 1);
        EXPECT_EQ(box.knockX, 2.1f);
        EXPECT_EQ(box.knockY, -6.0f);
        EXPECT_EQ(box.wrapper, 1);
        // She faces right here, yet the box carries 0, where the shock waves' boxes carry 1.
        EXPECT_EQ(box.facingRight, 0);
        EXPECT_EQ(box.sparkKind, 0);
        EXPECT_EQ(box.noBonus, 1);
        EXPECT_EQ(box.guardClass, 2);
        EXPECT_EQ(box.dropsPickup, 1);
        EXPECT_EQ(box.victims[0], 1);
        EXPECT_EQ(f.player[1].action, 31);  // launched
        // The bolt stands on the floor at the victim, 8 nearer, unturned,
        // its thunder on its own frame 4.
        EXPECT_TRUE(hmtest::EffectsAre(
            hmtest::OwnSheetEffects(f),
            {{.anim = 0, .x = x + 92, .y = 24, .z = 158,
              .look = hmtest::EffectLook{.life = 28, .fadeStart = 20, .drawFlags = DRAW_CENTER_X | DRAW_BOTTOM,
                                         .soundIndex = 24, .soundFrame = 4}}}));
        // The thunder sounds on the effect's own frame 4.
        b.Run(5);
        const std::vector<TimelineFrame>& frames = b.fight.Frames();
        // The five frames are the special's 121 to 125. The effect was made on 120, so its own
        // frame 4 is 124, the last but one; the thunder must be heard there and on none of the
        // others.
        for (std::size_t k = frames.size() - 5; k < frames.size(); ++k) {
            const std::vector<int>& sounds = frames[k].sounds;
            const bool thunder = std::find(sounds.begin(), sounds.end(), 24) != sounds.end();
            EXPECT_EQ(thunder, k == frames.size() - 2) << k;
        }
    });
}

// A victim exactly at her x is still knocked away from her: the box's
// middle lies 1 toward her.
TEST(KakutouCharaWonpaler, TheLightningKnocksAVictimAtHerVeryXAwayFromHer) {
    titletest::DataFolder();
    for (bool facingRight : {true, false}) {
        SCOPED_TRACE(facingRight);
        hmtest::RunInChild([&] {
            Bout b(kWonpaler);
            b.own->state.facingRight = facingRight ? 1 : 0;
            // Comes after the facing is set, since it picks the forward key and the victim's side
            // from it.
            BeginSpecial(b);
            b.Run(119);
            const float x = b.own->state.x;
            b.other(2).x = x;
            b.other(2).z = 240;
            b.other(2).action = 29;
            b.other(2).actionFrames = 0;
            const TimelineFrame& f = b.Step();
            const std::vector<TimelineBox> boxes = Own(f);
            ASSERT_EQ(boxes.size(), 1u);
            // The box runs from 59 before her x to 61 beyond it, so its middle is x + 1. A victim
            // at x lies to the left of that and flies toward smaller x, whichever way she faces;
            // without the offset neither side would be away from the middle.
            EXPECT_FLOAT_EQ(boxes[0].worldX0, x - 59);
            EXPECT_FLOAT_EQ(boxes[0].worldX1, x + 61);
            ASSERT_EQ(f.player[2].action, 31);
            const float before = f.player[2].x;
            b.Run(3);
            EXPECT_LT(b.fight.Last().player[2].x, before);
        });
    }
}

// --- Wonpaler's air B -----------------------------------------------------------------

struct AirBCase {
    const char* name;
    bool dashJump;
    float factor;
};

const AirBCase kAirBCases[] = {
    {"after a jump: B-points times 1.5 times 2", false, 3.0f},
    {"after a dash jump: times 1.7 times 2", true, 3.4f},
};

TEST(KakutouCharaWonpaler, HerAirBStrikesOnFrames11To17WithOneIdAndItsOwnSound) {
    titletest::DataFolder();
    for (const AirBCase& c : kAirBCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b(kWonpaler);
            if (c.dashJump) {
                b.Dash();
                b.Step(kDashKeys | kC);
            } else {
                b.Step(kC);
            }
            // Well into the jump, where its arc slows by 0.22 a frame.
            for (int k = 0; k < 30 && !(b.own->state.action >= 6 && b.own->state.action <= 7 &&
                                        b.own->state.actionFrames == 8);
                 ++k)
                b.Step();
            ASSERT_EQ(b.own->state.action, c.dashJump ? 7 : 6);
            // Words 10 and 11 of the scratch hold her speed across and up, as floats. They are
            // read before B is pressed so that the blow's first frame can be compared with the
            // jump it interrupts.
            const float vx = b.self->ScratchFloat(10), vy = b.self->ScratchFloat(11);
            const int airFrames = b.own->state.actionFrames;
            b.Step(kB);
            ASSERT_EQ(b.own->state.action, 21);
            EXPECT_EQ(b.own->state.animId, 41);
            EXPECT_EQ(b.own->state.vulnerable, 1);
            // The air time runs on through the blow and doesn't restart: begun from the jump's
            // frame 8, the word reads 9.
            EXPECT_EQ(b.self->scratch[0], airFrames + 1);
            EXPECT_EQ(b.self->scratch[2], c.dashJump ? 1 : 0);
            EXPECT_FLOAT_EQ(b.self->ScratchFloat(10), vx);
            EXPECT_FLOAT_EQ(b.self->ScratchFloat(11), vy + 0.22f);  // the jump's arc goes on
            // The scratch word is wider than a box's attack id, so it is cut to 16 bits before the
            // two are compared.
            const std::int16_t id = static_cast<std::int16_t>(b.self->scratch[3]);
            EXPECT_NE(id, 0);
            const int rating = b.own->profile.ratings[0];
            // Points come from the class under test, so this checks the multiplier and not the
            // points themselves. The factor joins two steps: 1.5 times 2 is 3, and 1.7 times 2 is
            // 3.4 after a dash jump.
            const float damage =
                static_cast<float>(b.self->AttackPointsB(rating, b.own->state, 0, 0)) * c.factor;
            for (int f = 1; f <= 18; ++f) {
                SCOPED_TRACE(f);
                const TimelineFrame& t = b.Step();
                ASSERT_EQ(t.player[0].action, 21);
                const std::vector<TimelineBox> boxes = Own(t);
                const bool on = f >= 11 && f <= 17;
                ASSERT_EQ(boxes.size(), on ? 1u : 0u);
                if (on) {
                    const TimelineBox& box = boxes[0];
                    // Compared with the tolerance because she is moving through the air; taking
                    // her position back out of the box leaves a rounding error.
                    EXPECT_TRUE(Near(box.Geometry(), {15, 58, -68, -17, -18, 17}));
                    // The same id on all seven frames marks them as one blow and not seven.
                    EXPECT_EQ(box.attackId, id);
                    EXPECT_FLOAT_EQ(box.damage, damage);
                    // A rating of 3 gives (7 - 3) * 1.5 = 6. The 1.5 holds after either jump,
                    // unlike the damage factor.
                    EXPECT_FLOAT_EQ(box.vulnerableBonus, static_cast<float>(7 - rating) * 1.5f);
                    EXPECT_EQ(box.kind, 0);
                    EXPECT_EQ(box.knockDown, 1);
                    EXPECT_EQ(box.knockX, 1.0f);
                    EXPECT_EQ(box.knockY, -3.0f);
                    EXPECT_EQ(box.sparkKind, 1);
                    EXPECT_EQ(box.hitSound, 46);
                }
                EXPECT_EQ(t.sounds, f == 11 ? std::vector<int>{4} : std::vector<int>{});
            }
            // It lasts until she lands.
            for (int k = 0; k < 60 && b.own->state.action == 21; ++k) b.Step();
            EXPECT_EQ(b.own->state.action, 8);
        });
    }
}

// Inside a child, after the timeline has loaded the arena: the arena's
// floor and depth walls with a wall across it at x 600.
void WallAt600() {
    using hm::tools::StageAxisWall;
    using hm::tools::StageBox;
    // The floor spans x 40 to 716 and depth 150 to 240. Two walls close it at those depths, and
    // the last one crosses it at x 600 from one to the other, reaching up to -300, twice as high
    // as the others.
    const hm::tools::Bytes file = hm::tools::MakeRecordFile({StageBox(2, {40, 0, 150}, 716, 240),
                                                             StageAxisWall({40, 16, 150}, 716, -150, 1),
                                                             StageAxisWall({40, 16, 240}, 716, -150, 1),
                                                             StageAxisWall({600, 0, 150}, 240, -300, 0)});
    ASSERT_TRUE(StageOpen().ParseStage(GetStageSet()->Current(), file.data(), file.size()));
}

// A wall met in her air B: a light crash, her x speed turned back, and the fall.
TEST(KakutouCharaWonpaler, AWallMetInHerAirBTurnsHerBackIntoTheFall) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kWonpaler);
        WallAt600();
        // Only 80 short of the wall, so that the dash jump and the blow together carry her into
        // it.
        b.own->state.x = 520;
        b.Dash();
        b.Step(kDashKeys | kC);
        for (int k = 0; k < 10 && b.own->state.action != 7; ++k) b.Step(kRight);
        ASSERT_EQ(b.own->state.action, 7);
        const float hitPoints = b.own->state.hitPoints;
        b.Step(kB);
        ASSERT_EQ(b.own->state.action, 21);
        float vx = b.self->ScratchFloat(10);
        ASSERT_GT(vx, 0.0f);
        for (int k = 0; k < 20 && b.own->state.action == 21; ++k) {
            // Taken before each step, so after the loop it holds the speed she had just before the
            // crash. The frame that meets the wall overwrites the scratch word: a speed of 4 must
            // come back as -3.
            vx = b.self->ScratchFloat(10);
            b.Step();
        }
        // The loop stops at the first frame outside action 21, so the last frame recorded is the
        // crash itself.
        const TimelineFrame& crash = b.fight.Last();
        EXPECT_EQ(crash.player[0].action, 9);
        EXPECT_FLOAT_EQ(b.self->ScratchFloat(10), vx * -0.75f);
        EXPECT_FLOAT_EQ(b.own->state.hitPoints, hitPoints - 2.0f);
        // Searched for and not compared whole, since the crash frame may carry other sounds as
        // well.
        EXPECT_NE(std::find(crash.sounds.begin(), crash.sounds.end(), 16), crash.sounds.end());
    });
}

// --- Wonpaler's computer player ----------------------------------------------------

using rostertest::CheckHook;
using rostertest::Hook1;
using rostertest::Hook2;
using rostertest::HookCase;
using rostertest::Seats;

// After the set-up a row gives whether the draw comes up, how many draws must be made and the keys
// expected. Rows with 0 draws fail a condition that is tested before drawing; the count matters
// because an extra draw would shift every later random number of a fight.
const HookCase kWonpalerOnStagger[] = {
    {"a staggering target in the lane, 1/4 came up", [](Seats& s) { s.aim().action = 29; }, true, 1, 0x28},
    {"1/4 did not", [](Seats& s) { s.aim().action = 29; }, false, 1, 0},
    {"facing left: B+left", [](Seats& s) {
         s.aim().action = 29;
         s.own().facingRight = 0;
     }, true, 1, 0x24},
    {"whatever its hit status, and from afar", [](Seats& s) {
         s.aim().action = 29;
         s.aim().hitStatus = 3;
         s.aim().x = 900;
     }, true, 1, 0x28},
    {"not staggering: no draw", [](Seats&) {}, true, 0, 0},
    {"outside the lane: no draw", [](Seats& s) {
         s.aim().action = 29;
         s.aim().z = 218;
     }, true, 0, 0},
    {"carrying an object: no draw", [](Seats& s) {
         s.aim().action = 29;
         s.players[0].carried = std::make_unique<FieldObject>();
     }, true, 0, 0},
    {"paired: no draw", [](Seats& s) {
         s.aim().action = 29;
         s.own().partner = 2;
     }, true, 0, 0},
};

// With her at x 300 the window runs from 285 to 381, both ends included. The row at 382 still
// draws once, so the window is tested after the draw, while the target's hit status and a carried
// object are tested before it.
const HookCase kWonpalerAirB[] = {
    {"an open target 81 ahead, 1/4 came up", [](Seats& s) { s.aim().x = 381; }, true, 1, 0x20},
    {"15 behind is still in the window", [](Seats& s) { s.aim().x = 285; }, true, 1, 0x20},
    {"82 ahead is out, the draw still made", [](Seats& s) { s.aim().x = 382; }, true, 1, 0},
    {"1/4 did not", [](Seats&) {}, false, 1, 0},
    {"a target not open: no draw", [](Seats& s) { s.aim().hitStatus = 1; }, true, 0, 0},
    {"carrying an object: no draw", [](Seats& s) { s.players[0].carried = std::make_unique<FieldObject>(); }, true,
     0, 0},
};

TEST(BattleCPUWonpaler, BForwardOnAStaggeringTargetAndBInTheAirAsTheRulesDraw) {
    // One draw in four comes up: those that divide by 4.
    const auto quarter = [](int r) { return r % 4 == 0; };
    for (const HookCase& c : kWonpalerOnStagger) {
        // A new computer player for each row, so nothing one case leaves behind can colour the
        // next.
        BattleCPUWonpaler cpu;
        CheckHook(cpu, Hook1, quarter, c);
    }
    for (const HookCase& c : kWonpalerAirB) {
        BattleCPUWonpaler cpu;
        CheckHook(cpu, Hook2, quarter, c);
    }
}

// Seated as a computer player, her B+forward on a staggering target in
// reach reaches the fight class as the special.
TEST(BattleCPUWonpaler, HerBForwardOnAStaggeringTargetBeginsTheShockWaves) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kWonpaler);
        auto cpu = std::make_unique<BattleCPUWonpaler>();
        // The target must be the player that StaggerAhead places, and must be set before the move
        // below, which leaves this pointer empty.
        cpu->target = 1;
        b.own->cpu = std::move(cpu);
        hm::srand(11);
        bool special = false;
        for (int k = 0; k < 40 && !special; ++k) {
            // Every try starts from the same stand. Without the reset, whatever she did on a frame
            // when the draw failed, such as walking or a blow with its cooldown, would change the
            // next try.
            b.own->state.action = 0;
            b.own->state.actionFrames = 0;
            b.own->state.x = 300;
            b.own->state.z = 200;
            b.own->state.facingRight = 1;
            b.own->state.attackCooldown = 0;
            b.StaggerAhead();
            const TimelineFrame& f = b.Step();
            special = f.player[0].action == 56;
            // Checked on the failing tries too: the special must come exactly when the computer
            // player gave B with right, and no other input may lead to it.
            EXPECT_EQ(special, b.own->inputMasks[0] == (kB | kRight)) << k;
        }
        EXPECT_TRUE(special);
    });
}

// --- Uvo's whirlwind ------------------------------------------------------------------

constexpr int kHitFrames[] = {10, 14, 18, 22, 26, 30};

TEST(KakutouCharaUvo, TheWhirlwindStrikesSixTimesWithOneIdAndEndsOnFrame48) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kUvo);
        BeginSpecial(b);
        // Uvo keeps her id in word 1, where wonpaler's air B has it in word 3. It is read on frame
        // 0, before any hit, and all six must carry it.
        const std::int16_t id = static_cast<std::int16_t>(b.self->scratch[1]);
        EXPECT_NE(id, 0);
        // The plain 7 less the rating, without the 1.5 of wonpaler's air B: a rating of 3 gives 4.
        const float bonus = static_cast<float>(7 - b.own->profile.ratings[0]);
        b.Run(50);
        const std::vector<TimelineFrame>& frames = b.fight.Frames();
        // The 51 frames are the opening one and the 50 run here, so this is the special's frame 0,
        // and first + 48 is the first frame after the move.
        const std::size_t first = frames.size() - 51;
        int hit = 0;
        for (int f = 0; f < 48; ++f) {
            SCOPED_TRACE(f);
            const TimelineFrame& t = frames[first + static_cast<std::size_t>(f)];
            EXPECT_EQ(t.player[0].action, 56);
            EXPECT_EQ(t.player[0].animId, 41);
            const bool on = std::find(std::begin(kHitFrames), std::end(kHitFrames), f) != std::end(kHitFrames);
            const std::vector<TimelineBox> boxes = Own(t);
            ASSERT_EQ(boxes.size(), on ? 1u : 0u);
            EXPECT_EQ(t.sounds, on ? std::vector<int>{4} : std::vector<int>{});
            if (!on) continue;
            ++hit;
            const TimelineBox& box = boxes[0];
            // The sixth hit, on frame 30, differs from the others only in its reaction and in
            // making the victim drop a pickup.
            const bool last = hit == 6;
            EXPECT_EQ(box.Geometry(), (BoxGeometry{0, 70, -200, 0, -18, 17}));
            EXPECT_EQ(box.attackId, id);
            EXPECT_EQ(box.damage, 5.0f);  // begun standing
            EXPECT_EQ(box.vulnerableBonus, bonus);
            EXPECT_EQ(box.kind, 1);
            EXPECT_EQ(box.reaction, last ? 3 : 0);
            EXPECT_EQ(box.knockDown, 1);
            EXPECT_EQ(box.launchStatus, 3);
            EXPECT_EQ(box.knockX, 0.3f);
            EXPECT_EQ(box.knockY, -5.0f);
            EXPECT_EQ(box.sparkKind, 1);
            EXPECT_EQ(box.noBonus, 1);
            EXPECT_EQ(box.dropsPickup, last ? 1 : 0);
        }
        EXPECT_EQ(frames[first + 48].player[0].action, 0);
    });
}

struct FirstHitCase {
    const char* name;
    bool dash;
    float damage;
};

const FirstHitCase kFirstHitCases[] = {
    {"begun standing: 5", false, 5.0f},
    {"begun out of a dash: 6", true, 6.0f},
};

TEST(KakutouCharaUvo, HerFirstHitDealsSixOnlyOutOfADash) {
    titletest::DataFolder();
    for (const FirstHitCase& c : kFirstHitCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b(kUvo);
            BeginSpecial(b, c.dash);
            b.Run(14);
            const std::vector<TimelineFrame>& frames = b.fight.Frames();
            // The last frame recorded is 14, where the second hit falls; four frames before it is
            // 10, where the first does. Counting from the end fits both cases, though the dash
            // puts four more frames in front.
            const std::vector<TimelineBox> first = Own(frames[frames.size() - 5]);
            const std::vector<TimelineBox> second = Own(frames.back());
            ASSERT_EQ(first.size(), 1u);
            ASSERT_EQ(second.size(), 1u);
            EXPECT_EQ(first[0].damage, c.damage);
            EXPECT_EQ(second[0].damage, 5.0f);
            // Out of a dash or not, the first hit lifts as the others do.
            EXPECT_EQ(first[0].Geometry(), (BoxGeometry{0, 70, -200, 0, -18, 17}));
            EXPECT_EQ(first[0].kind, 1);
            EXPECT_EQ(first[0].reaction, 0);
            EXPECT_EQ(first[0].launchStatus, 3);
            EXPECT_EQ(first[0].knockX, 0.3f);
            EXPECT_EQ(first[0].knockY, -5.0f);
            EXPECT_EQ(first[0].sparkKind, 1);
        });
    }
}

// Kind 1 lets every hit of the one id reach the lifted victim again.
TEST(KakutouCharaUvo, AVictimLiftedByTheFirstHitIsCarriedUpByTheOthers) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(kUvo);
        // Keeps player 1 where it was, 30 ahead and so within the box's 0 to 70.
        BeginSpecial(b, false, true);
        b.other(1).action = 0;  // standing in front of her
        // Runs one frame past the sixth hit on 30.
        b.Run(31);
        int struck = 0;
        for (const TimelineFrame& t : b.fight.Frames())
            for (const TimelineBox& box : Own(t)) struck += box.victims[0] == 1 ? 1 : 0;
        EXPECT_EQ(struck, 6);
        EXPECT_LT(b.other(1).y, -20.0f);
    });
}

// The whirlwind's 48 pieces on frame f for uvo at p, stacked 4 apart from
// 32 above her feet, 30 ahead and 17 nearer, wider the higher, turning 70
// degrees a frame and fanned 3 apart, bright and full from frame 12 to 30,
// growing in before and stretching out after; each piece's jitter across
// and up (from -8 to 7) is read back from its sizes in `made`, and kept in
// `jitters`.
std::vector<hmtest::EffectRow> WhirlwindPieces(const hmtest::TimelinePlayer& p, int f,
                                               const std::vector<hmtest::TimelineEffect>& made,
                                               std::set<int>* jitters) {
    // Meant for frames 7 to 39. The width grows from 1/6 on frame 7 to 5/6 on 11, stays at 1 from
    // 12 to 30, then reaches 1.9 on 39. On frame 6 it would be 0, and the division below would
    // fail.
    const float s = f <= 11 ? static_cast<float>(f - 6) / 6.0f : f <= 30 ? 1.0f : 1.0f + 0.1f * static_cast<float>(f - 30);
    // The grey climbs from 16 on frame 7 to 80 on 11 and holds at 128. After that the byte's wrap
    // gives a fall of 13 a frame: 6 - 13 * 31 is -397, which is 115 in a byte, and frame 39 gives
    // 11. One frame later it would wrap to 254.
    const std::uint32_t g = f <= 11 ? static_cast<std::uint32_t>(16 * f - 96)
                            : f <= 30 ? 128u
                                      : static_cast<std::uint32_t>(6 - 13 * f) & 0xFFu;
    const bool right = p.facingRight != 0;
    std::vector<hmtest::EffectRow> rows;
    for (int k = 0; k < 48; ++k) {
        const float fk = static_cast<float>(k);
        int across = 0, up = 0;
        // With too few pieces the jitter stays 0 here, and the comparison of the lists is left to
        // report the shortage.
        if (static_cast<std::size_t>(k) < made.size()) {
            // Dividing by s takes the growth out first; what remains is the piece's base width
            // plus the jitter at 0.005 a step. For piece 0 a width of 0.115 is 11 steps above the
            // least, 0.06, so the jitter is 11 - 8 = 3.
            across = rostertest::DrawShown(made[static_cast<std::size_t>(k)].look.scaleX / s, 0.1f + 0.0075f * fk - 0.04f,
                                           0.005f, 16) - 8;
            // The height is neither divided by s nor raised with k: only the width grows, and only
            // the width depends on the piece's place in the stack.
            up = rostertest::DrawShown(made[static_cast<std::size_t>(k)].look.scaleY, 0.15f - 0.04f, 0.005f, 16) - 8;
            // A result under -8 means that none of the sixteen possible draws yields the size
            // seen. This is what keeps reading the jitter from the effect under test from
            // accepting any size at all.
            EXPECT_GE(across, -8) << "piece " << k << ": no draw gives its width";
            EXPECT_GE(up, -8) << "piece " << k << ": no draw gives its height";
            jitters->insert(across);
            jitters->insert(up);
        }
        // Piece 47 stands 4 * 47 + 32 = 220 above her feet. Facing changes the side and the flip
        // but not the angle, so the pieces turn the same way on both sides. A life of 1 means that
        // the stack is made anew each frame.
        rows.push_back({.anim = 0, .x = p.x + (right ? 30.0f : -30.0f), .y = p.y - (4.0f * fk + 32.0f), .z = p.z + 17.0f,
                        .look = hmtest::EffectLook{.life = 1, .colour = 0xFF000000u | g << 16 | g << 8 | g,
                                                   .flip = right,
                                                   .scaleX = (static_cast<float>(across) * 0.005f + 0.0075f * fk + 0.1f) * s,
                                                   .scaleY = static_cast<float>(up) * 0.005f + 0.15f,
                                                   .angle = rostertest::Radians(static_cast<float>(70 * f - 3 * k)),
                                                   .pivotX = 80, .pivotY = 80, .order = 1}});
    }
    return rows;
}

TEST(KakutouCharaUvo, TheWhirlwindsPiecesStandOnFrames7To39WithTheirJitterGreyAndTurn) {
    titletest::DataFolder();
    for (bool right : {true, false}) hmtest::RunInChild([&] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        Bout b(kUvo);
        // Placed again to give the facing, which the constructor always sets to right; it has to
        // precede BeginSpecial, which takes its forward key from it.
        b.fight.Place(0, 300, 200, right);
        BeginSpecial(b);
        // Gathers the jitters of both sizes over all frames: 33 frames of 48 pieces give 3168
        // values, ample for sixteen possible ones.
        std::set<int> jitters;
        // Begins before frame 7 and ends after 39, so a piece that comes early or stays late is
        // caught as well.
        for (int f = 1; f <= 41; ++f) {
            SCOPED_TRACE(f);
            const TimelineFrame& t = b.Step();
            const std::vector<hmtest::TimelineEffect> pieces = hmtest::OwnSheetEffects(t);
            const bool on = f >= 7 && f <= 39;
            EXPECT_EQ(pieces.size(), on ? 48u : 0u);
            if (!on) continue;
            EXPECT_TRUE(hmtest::EffectsAre(pieces, WhirlwindPieces(t.player[0], f, pieces, &jitters)));
        }
        // Over the whirlwind the jitters take every value their draws give.
        EXPECT_EQ(jitters.size(), 16u);
        EXPECT_EQ(*jitters.begin(), -8);
        EXPECT_EQ(*jitters.rbegin(), 7);
    });
}

// --- Uvo's computer player ----------------------------------------------------------

const HookCase kUvoOnStagger[] = {
    {"a staggering target in the lane, an even draw", [](Seats& s) { s.aim().action = 29; }, true, 1, 0x28},
    {"an odd draw", [](Seats& s) { s.aim().action = 29; }, false, 1, 0},
    {"whatever its hit status", [](Seats& s) {
         s.aim().action = 29;
         s.aim().hitStatus = 3;
     }, true, 1, 0x28},
    {"facing left: B+left", [](Seats& s) {
         s.aim().action = 29;
         s.own().facingRight = 0;
     }, true, 1, 0x24},
    {"not staggering: no draw", [](Seats& s) { s.aim().action = 28; }, true, 0, 0},
    {"the lane's far edge is out", [](Seats& s) {
         s.aim().action = 29;
         // The edge value itself is refused, so the lane doesn't include its far end; a target a
         // trace nearer is not covered by this row.
         s.aim().z = 217.5f;
     }, true, 0, 0},
    {"carrying an object: no draw", [](Seats& s) {
         s.aim().action = 29;
         s.players[0].carried = std::make_unique<FieldObject>();
     }, true, 0, 0},
    {"paired: no draw", [](Seats& s) {
         s.aim().action = 29;
         s.own().partner = 3;
     }, true, 0, 0},
};

TEST(BattleCPUUvo, BForwardOnAStaggeringTargetInTheLaneOnAnEvenDraw) {
    for (const HookCase& c : kUvoOnStagger) {
        BattleCPUUvo cpu;
        // Half of the draws come up here, against a quarter for wonpaler.
        CheckHook(cpu, Hook1, [](int r) { return r % 2 == 0; }, c);
    }
}

// --- A scripted fight -------------------------------------------------------------------

// Players 0 (wonpaler) and 3 (uvo) by keys jab at whoever stands ahead
// until it staggers, then take the follow-up with forward held.
// Inside a child: wonpaler and uvo by keys (players 0 and 3) and by their computer
// players (1 uvo, 2 wonpaler), 2400 frames from one seed.
rostertest::FightDigest PlayFight() {
    hmtest::MoveTimeline fight({.roster = kWonpaler,
                                .others = {kUvo, kWonpaler, kUvo},
                                .seats = {hmtest::Seat::Computer, hmtest::Seat::Computer, hmtest::Seat::Scripted},
                                .draw = true});
    // All four stand in one lane at x 240, 300, 360 and 420, the first two facing right and the
    // last two left, so both sides meet at once.
    for (int i = 0; i < kPlayerCount; ++i) fight.Place(i, 240.0f + 60.0f * static_cast<float>(i), 200, i < 2);
    // The last argument tells which action counts as a special; 56 serves for wonpaler and uvo
    // alike, so one test covers all four seats.
    return rostertest::PlayScriptedFight(fight, 2400, 1, rostertest::FollowUpOrJab,
                                         [](int action) { return action == 56; });
}

TEST(WonpalerAndUvo, AScriptedFightOfKeysAndComputerSeatsPlaysAlikeTwice) {
    titletest::DataFolder();
    // PlayFight takes no arguments and always uses the same seed, so two calls may differ only
    // through something left over from the first or not governed by the seed.
    rostertest::ExpectPlaysAlikeTwice("wonpaler_uvo", PlayFight);
}

}  // namespace
