// Kesabo and ximora in the move timeline: kesabo's heat, her camouflaged
// sprite and shadow in the draw record, the break once she has lost more
// than 30 points and its ghost, her four-step thrust and its follow-up
// rules; ximora's pickups, her gauge under the panel, her up-up command
// and the wave it buys; their computer players' answers and draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/input_devices.h"
#include "match/burst_objects.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "platform/d3d/d3d9.h"
#include "platform/d3d/draw_record.h"
#include "roster/kesabo_ximora.h"
#include "tests/frontend/title_fixture.h"
#include "tests/roster/cpu_hook_cases.h"
#include "tests/roster/gauge_cases.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

using namespace rostertest;
using platform::headless::Draw;
using platform::headless::DrawnFrame;

// Key bits handed to the timeline as a frame's input. kB is also the word the computer player's
// attack hook is expected to return.
constexpr std::uint16_t kUp = 0x01, kB = 0x20;
constexpr int kKesabo = 29, kXimora = 26;
// Direct3D 9 places pixel centres half a pixel off the texel centres, so a drawn quad's edge lies
// 0.5 before the position it was asked for. The tests add this back before comparing a bottom edge
// with a world position.
constexpr float kTexel = 0.5f;

// Every player standing again after the last case's keys have aged out of
// the command checks (a press is an edge for three frames).
void Settle(MoveTimeline& fight) {
    fight.Run(0, 4);
    Fresh(fight);
}

// --- Kesabo -----------------------------------------------------------------------------

// Inside a child: kesabo (player 0) at x 300, depth 200, facing right, the
// others far off; one frame played, so her start hit points are taken.
struct KesaboBout {
    // The placing comes before the step because that first frame takes her start hit points, from
    // which the break tests subtract. The cast relies on the roster number above: slot 0 must hold
    // kesabo's behaviour.
    explicit KesaboBout(bool draw = false) : fight({.roster = kKesabo, .draw = draw}) {
        fight.Place(0, 300, 200, true);
        for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 800, 160 + 20.0f * static_cast<float>(i), false);
        fight.Step(0);
        self = static_cast<KakutouCharaKesabo*>(fight.Behaviour(0));
    }
    PlayerRecord& own() { return fight.Record(0); }

    MoveTimeline fight;
    KakutouCharaKesabo* self = nullptr;
};

// Her sprite's draws (not her shadow's, which are black) in the last frame.
std::vector<Draw> SpriteDraws(bool shadows = false) {
    // Her sheets are recognised by a texture name that begins with "kesabo", and names containing
    // "_ef" are left out. What remains is split by colour alone: black counts as shadow whatever
    // its alpha, so a shadow faded to alpha 0 is still returned when shadows is true.
    std::vector<Draw> out;
    const DrawnFrame frame = platform::headless::LastDrawnFrame();
    for (const Draw& d : frame.draws) {
        if (d.textureName.rfind("kesabo", 0) != 0 || d.textureName.find("_ef") != std::string::npos) continue;
        if (((d.Colour() & 0xFFFFFF) == 0) == shadows) out.push_back(d);
    }
    return out;
}

// One call of AfterAction for the given action: before is written straight into her heat and after
// is what must be left. The 3 points of cooling are already inside after, so the action's own gain
// is after - before + 3.
struct HeatCase {
    const char* name;
    int action;
    int before, after;
};

// Walking gains 1 (100 + 1 - 3 = 98), a dash 5, a B attack 7 and staggering 30 (80 + 30 - 3 =
// 107). The limits work at different moments: the top of 120 is applied before the cooling, hence
// 117, while the bottom of 40 is applied after it, so 41 - 3 = 38 comes back up to 40.
const HeatCase kHeatCases[] = {
    {"standing cools by 3", 0, 100, 97},
    {"at rest it never drops below 40", 0, 41, 40},
    {"walking", 1, 100, 98},
    {"taking off", 5, 100, 98},
    {"dashing", 3, 100, 102},
    {"in the air", 6, 100, 102},
    {"picking up", 44, 100, 102},
    {"a B attack", 12, 100, 104},
    {"getting up", 38, 100, 104},
    {"an item attack", 53, 100, 104},
    {"staggering", 29, 80, 107},
    {"launched", 31, 80, 107},
    {"held to 120 before cooling: 117 at most", 28, 110, 117},
    {"down adds nothing", 33, 100, 97},
};

TEST(KakutouCharaKesabo, HerHeatRisesByTheActionSheIsInCoolsBy3AndStaysWithin40And117) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        KesaboBout b;
        for (const HeatCase& c : kHeatCases) {
            SCOPED_TRACE(c.name);
            b.self->heat = static_cast<std::int16_t>(c.before);
            // The action number is written directly and no frame is stepped, so the heat change
            // comes from this one call and not from animation or movement.
            b.own().state.action = c.action;
            b.self->AfterAction(&b.own());
            EXPECT_EQ(b.self->heat, c.after);
        }
        // Broken, the heat stays where it was.
        b.self->camouflaged = 0;
        // Action 28 took 110 to 117 in the table above, so a heat still at 100 afterwards shows
        // that the broken state stops both the gain and the cooling.
        b.self->heat = 100;
        b.own().state.action = 28;
        b.self->AfterAction(&b.own());
        EXPECT_EQ(b.self->heat, 100);
    });
}

TEST(KakutouCharaKesabo, HerStartHitPointsAreThoseOfHerFirstFrameTruncated) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        // KesaboBout is not used here because its constructor already plays the first frame. The
        // hit points have to be changed before that frame to show which value is taken.
        MoveTimeline fight({.roster = kKesabo});
        auto* self = static_cast<KakutouCharaKesabo*>(fight.Behaviour(0));
        fight.State(0).hitPoints = 150.9f;
        fight.Step(0);
        EXPECT_EQ(self->startTaken, 1);
        EXPECT_EQ(self->startHitPoints, 150);
        // A second frame at a lower value shows that startTaken guards the reading: without it the
        // start would follow her current hit points and the loss would always come out near 0.
        fight.State(0).hitPoints = 90;
        fight.Step(0);
        EXPECT_EQ(self->startHitPoints, 150);
    });
}

struct BreakCase {
    const char* name;
    // Subtracted from her start hit points. The comparison works on whole numbers: with 180 at the
    // start, 30.1 lost leaves 149.9, which counts as 149, so the loss is 31 and passes the limit
    // of 30.
    float lost;
    bool breaks;
};

const BreakCase kBreakCases[] = {
    {"exactly 30 lost keeps it", 30.0f, false},
    {"30.1 lost breaks it: 149.9 of 180 counts as 149", 30.1f, true},
    {"31 lost breaks it", 31.0f, true},
};

TEST(KakutouCharaKesabo, KnockedDownAfterLosingMoreThan30PointsTheCamouflageBreaksForGood) {
    titletest::DataFolder();
    for (const BreakCase& c : kBreakCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own child because a break lasts for the rest of the match and would
        // carry over into the next case.
        hmtest::RunInChild([&c] {
            KesaboBout b;
            const float start = static_cast<float>(b.self->startHitPoints);
            b.own().state.hitPoints = start - c.lost;
            b.self->Down(&b.own(), 33);
            EXPECT_EQ(b.own().state.action, 33);
            EXPECT_EQ(b.self->camouflaged, c.breaks ? 0 : 1);
            // Down only starts the timer at 16. The frames that follow count it down, and the
            // ghost is drawn while it runs.
            EXPECT_EQ(b.self->breakTimer, c.breaks ? 16 : 0);
            bool rang = false;
            for (const hmtest::PlayedEffect& e : hmtest::SoundEffectsPlayed()) rang = rang || e.index == 9;
            EXPECT_EQ(rang, c.breaks);
            // What follows checks a second knockdown after a break, so the case that kept her
            // camouflage ends here.
            if (!c.breaks) return;
            // Back up and struck again: broken for the rest of the match.
            b.fight.Run(0, 20);
            b.self->heat = 60;
            b.own().state.hitPoints = 1;
            b.self->Down(&b.own(), 33);
            EXPECT_EQ(b.self->camouflaged, 0);
            EXPECT_EQ(b.self->heat, 60);
        });
    }
}

struct CamouflageCase {
    int heat;
    // Laid out as alpha, red, green, blue, with fractions cut off. Heat 40: 255 x 40 / 120 = 85 =
    // 0x55, and 85 x 0.1882 = 15.99 gives 0x0F. Heat 117: 248.6 gives 0xF8, and 0.1882 of that is
    // 46.8, giving 0x2E.
    std::uint32_t colour;  // from her white tint
};

// Alpha 255 h / 120, red and green a further 0.1882 of it, blue the tint's.
const CamouflageCase kCamouflageCases[] = {
    {40, 0x550F0FFF},   // at rest: a third
    {117, 0xF82E2EFF},  // the most she shows
};

TEST(KakutouCharaKesabo, CamouflagedSheIsDrawnOnceAdditivelyOverTheOthersClearerAsHerHeatRises) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        KesaboBout b(true);
        // Her usual place: the default sprite's, without the frame's y offset.
        float left = 0, bottom = 0;
        for (const CamouflageCase& c : kCamouflageCases) {
            SCOPED_TRACE(c.heat);
            // Heat that, after this frame's cooling by 3 at rest, is c.heat.
            b.self->heat = static_cast<std::int16_t>(c.heat + 3);
            b.fight.Step(0);
            const std::vector<Draw> sprite = SpriteDraws();
            // Exactly one draw: while she is camouflaged the default sprite must not appear as
            // well, or she would be plainly visible beneath the additive one.
            ASSERT_EQ(sprite.size(), 1u);
            EXPECT_EQ(sprite[0].Colour(), c.colour);
            EXPECT_EQ(sprite[0].destBlend, static_cast<DWORD>(D3DBLEND_ONE));
            EXPECT_EQ(sprite[0].colourOp, static_cast<DWORD>(D3DTOP_ADD));  // texture plus colour
            // Kept past the loop, so the values of the last case can be compared with her place in
            // the world and with the plain sprite drawn after the break.
            left = sprite[0].Left();
            bottom = sprite[0].Bottom();
        }
        const MotionState& s = b.own().state;
        // Height y is negative upwards and depth z runs down the screen, so their sum less the
        // camera gives her feet. The half texel undoes the shift of the drawn quad.
        EXPECT_FLOAT_EQ(bottom + kTexel, s.y + s.z - b.fight.camera.y + 24);

        // Broken: the default sprite in her tint, in the player pass.
        b.self->camouflaged = 0;
        b.fight.Step(0);
        const std::vector<Draw> plain = SpriteDraws();
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_EQ(plain[0].Colour(), 0xFFFFFFFFu);
        EXPECT_NE(plain[0].destBlend, static_cast<DWORD>(D3DBLEND_ONE));
        // Only the left edge is compared with the camouflaged draw, because the default sprite's
        // vertical place also includes the frame's y offset.
        EXPECT_FLOAT_EQ(plain[0].Left(), left);
    });
}

TEST(KakutouCharaKesabo, CamouflagedHerHeldObjectTakesHerColourBehindOrInFrontOfHerAndNoSheetsDrawNothing) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        KesaboBout b(true);
        FieldObjectList* list = GetFieldObjectList();
        FieldObject* held = list->CreateItem(0);
        ASSERT_TRUE(list->sheet);
        held->sheet = &list->sheet[0];  // as the field list gives it
        b.own().SetCarried(held);
        // Both settings of the frame flag are tried in one bout, since the camouflaged drawing has
        // to respect the same order of object and sprite as the flag asks for.
        for (const bool behind : {true, false}) {
            SCOPED_TRACE(behind ? "behind" : "in front");
            b.self->heat = 43;  // 40 once this frame has cooled it
            // Every frame of her animations puts it behind her, or none does.
            for (AnimSequence& seq : b.own().animations->sequences)
                for (int k = 0; k < seq.frameCount; ++k) seq.frames[k].itemBehind = behind ? 1 : 0;
            b.fight.Step(0);
            b.self->heat = 43;
            b.fight.Step(0);
            const DrawnFrame frame = platform::headless::LastDrawnFrame();
            // Indexes into the frame's list of draws, which is in drawing order. -1 means not
            // found, and the two assertions below stop the case before it could be used as an
            // index.
            int item = -1, sprite = -1;
            for (std::size_t k = 0; k < frame.draws.size(); ++k) {
                const Draw& d = frame.draws[k];
                if (d.textureName == "Item.bmp") item = static_cast<int>(k);
                if (d.textureName.rfind("kesabo", 0) == 0 && (d.Colour() & 0xFFFFFF) != 0) sprite = static_cast<int>(k);
            }
            ASSERT_GE(item, 0);
            ASSERT_GE(sprite, 0);
            // An earlier draw is covered by a later one, so the object is behind her exactly when
            // its index is the smaller. The colour below is the heat 40 row of the camouflage
            // table.
            EXPECT_EQ(item < sprite, behind);
            EXPECT_EQ(frame.draws[item].Colour(), 0x550F0FFFu);
            EXPECT_EQ(frame.draws[item].destBlend, static_cast<DWORD>(D3DBLEND_ONE));
        }
        // Without the sheets of her facing: the box, and nothing of her.
        b.own().rightSheets.reset();
        // She still faces right from the bout's own placing, so dropping the right sheets is
        // enough to leave her without a picture for this frame.
        b.fight.Step(0);
        EXPECT_TRUE(SpriteDraws().empty());
        const std::vector<std::string> boxes = hmtest::BoxTexts();
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.back().find("NULLポインタ"), std::string::npos);
    });
}

TEST(KakutouCharaKesabo, HerCamouflagedShadowFadesWithHeightAndIsTheDefaultOnceBroken) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        KesaboBout b(true);
        struct Case {
            const char* name;
            // Negative is up. 10.5 up takes 10 points from the 42, leaving 32, and 60 up would go
            // below zero, so the alpha is held at 0.
            float y;
            int alpha;
        };
        // trunc(0.5 x 255 x 40 / 120) = 42, less the height above the floor.
        const Case cases[] = {{"on the floor", 0, 42}, {"10.5 up", -10.5f, 32}, {"60 up: none left", -60, 0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            b.self->heat = 43;
            b.own().state.y = c.y;
            b.fight.Step(0);
            const std::vector<Draw> shadow = SpriteDraws(true);
            // A shadow faded to nothing is still one draw with alpha 0. That differs from having
            // no floor below her, where no draw is recorded at all.
            ASSERT_EQ(shadow.size(), 1u);
            EXPECT_EQ(shadow[0].Alpha(), c.alpha);
            // Her cell squashed to 0.7 across and 0.2 up.
            const std::vector<Draw> sprite = SpriteDraws();
            ASSERT_EQ(sprite.size(), 1u);
            EXPECT_NEAR(shadow[0].Width(), 0.7f * sprite[0].Width(), 1e-3);
            EXPECT_NEAR(shadow[0].Height(), 0.2f * sprite[0].Height(), 1e-3);
            // Always on the floor level, at depth 0.
            const MotionState& s = b.own().state;
            // Her height s.y is left out on purpose: the sprite's bottom edge moves with it, but
            // the shadow's stays at her depth on the floor.
            EXPECT_NEAR(shadow[0].Bottom() + kTexel, s.z - b.fight.camera.y + 24, 1e-3);
            EXPECT_TRUE(shadow[0].linearFilter);
            b.own().state.y = 0;
        }
        // Over no floor at all: no shadow.
        b.fight.Place(0, -5000, 200, true);
        // The floor begins at x 40, so at -5000 neither of the two places probed beside her has
        // anything under it.
        b.fight.Step(0);
        EXPECT_TRUE(SpriteDraws(true).empty());
        b.fight.Place(0, 300, 200, true);

        b.self->camouflaged = 0;
        b.fight.Step(0);
        const std::vector<Draw> shadow = SpriteDraws(true);
        ASSERT_EQ(shadow.size(), 1u);
        EXPECT_GT(shadow[0].Alpha(), 42);  // the default shadow's strength
    });
}

// Where her camouflaged shadow looks for a floor: 6 either side of her, the
// floor at x + 6 first.  The arena's floor runs from x 40 to 716; a step 10
// high stands from 300 to 400.
struct ShadowProbeCase {
    const char* name;
    float x, y;
    // Kept apart from 0, which would mean a shadow that is drawn but fully faded.
    int alpha;  // -1: no shadow
};

// 34.1 + 6 = 40.1 is just on the floor and 33.9 + 6 = 39.9 just off it; 721.9 - 6 = 715.9 and
// 722.1 - 6 = 716.1 do the same at the right end. At 296 the right probe, 302, meets the step at
// -10, so she is 4 above it. At 404 the right probe, 410, finds the plain floor 14 below her, and
// the step under 398 is not considered.
const ShadowProbeCase kShadowProbes[] = {
    {"x 34.1: a floor under x + 6 alone", 34.1f, 0, 42},
    {"x 33.9: no floor under either", 33.9f, 0, -1},
    {"x 721.9: a floor under x - 6 alone", 721.9f, 0, 42},
    {"x 722.1: no floor under either", 722.1f, 0, -1},
    {"the step under x + 6 alone: its height counts", 296, -14, 42 - 4},
    {"the step under x - 6 alone: the floor under x + 6 counts", 404, -14, 42 - 14},
};

TEST(KakutouCharaKesabo, HerCamouflagedShadowLooksForTheFloorAt6OnEitherSideTheRightFirst) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        KesaboBout b(true);
        // Added once for the whole table and has to outlast the Fresh at the top of each case,
        // because the step matters to the last two cases.
        fighttest::AddFloor(300, 400, -10);
        for (const ShadowProbeCase& c : kShadowProbes) {
            SCOPED_TRACE(c.name);
            Fresh(b.fight);
            b.fight.Place(0, c.x, 200, true);
            b.own().state.y = c.y;
            b.self->heat = 43;
            b.fight.Step(0);
            const std::vector<Draw> shadow = SpriteDraws(true);
            if (c.alpha < 0) {
                EXPECT_TRUE(shadow.empty());
                continue;
            }
            ASSERT_EQ(shadow.size(), 1u);
            EXPECT_EQ(shadow[0].Alpha(), c.alpha);
        }
    });
}

TEST(KakutouCharaKesabo, TheBreakLeavesABlueGhostThatGrowsAndFadesIn16Frames) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        KesaboBout b(true);
        b.own().state.hitPoints = static_cast<float>(b.self->startHitPoints) - 40;
        b.self->Down(&b.own(), 33);
        float width15 = 0, height15 = 0;
        // Down sets the timer to 16, so the first frame stepped shows the ghost at 15 and the
        // fifteenth at 1. The loop runs on to -1 to see two frames without a ghost.
        for (int t = 15; t >= -1; --t) {
            SCOPED_TRACE(t);
            b.fight.Step(0);
            std::vector<Draw> ghost;
            // Her ordinary sprite is drawn again as soon as the camouflage is broken, so the ghost
            // has to be picked out by its blue colour.
            for (const Draw& d : SpriteDraws())
                if ((d.Colour() & 0xFFFFFF) == 0x2020FF) ghost.push_back(d);
            ASSERT_EQ(ghost.size(), t > 0 ? 1u : 0u);
            if (t <= 0) continue;
            // Integer division, as in the drawing: 255 x 15 / 30 gives 127 on the first frame and
            // 255 x 1 / 30 gives 8 on the last.
            EXPECT_EQ(ghost[0].Alpha(), 255 * t / 30);
            EXPECT_EQ(ghost[0].destBlend, static_cast<DWORD>(D3DBLEND_ONE));
            // Wider by 0.2 and taller by 0.1 of the cell every frame it runs.
            if (t == 15) {
                width15 = ghost[0].Width();
                height15 = ghost[0].Height();
            }
            // After n = 16 - t frames the ghost is 1 + 0.2n cells wide. Dividing by the first
            // frame's 1.2 removes the cell's own size: at t = 1, n is 15 and the width is 4 / 1.2
            // of the first. The height works the same way, with 0.1 and 1.1.
            EXPECT_NEAR(ghost[0].Width() / width15, (1.0f + 0.2f * static_cast<float>(16 - t)) / 1.2f, 1e-4);
            EXPECT_NEAR(ghost[0].Height() / height15, (1.0f + 0.1f * static_cast<float>(16 - t)) / 1.1f, 1e-4);
        }
    });
}

// --- Kesabo's thrust ---

struct ThrustCase {
    const char* name;
    bool dash;
    // Multiplies the points her rating gives. The dashing thrust is 2.0 x 1.2 = 2.4.
    float factor;
};

const ThrustCase kThrustCases[] = {
    {"standing", false, 2.0f},
    {"out of a dash: action 13 until frame 3, 1.2 times as strong", true, 2.4f},
};

TEST(KakutouCharaKesabo, HerThrustStrikesOnFrames11To14EachBox20FurtherAndStandsOn29) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        KesaboBout b;
        const int r0 = b.own().profile.ratings[0], r2 = b.own().profile.ratings[2];
        for (const ThrustCase& c : kThrustCases) {
            SCOPED_TRACE(c.name);
            Fresh(b.fight);
            b.fight.Place(0, 300, 200, true);
            b.fight.Run(0, 2);
            if (c.dash) {
                // One frame to press and four more to hold, after which the assertion makes sure
                // she really is in the dash (action 3). Otherwise the B below would start the
                // standing thrust and the case would test nothing new.
                b.fight.Step(INPUT_RIGHT | INPUT_D);
                b.fight.Run(INPUT_RIGHT | INPUT_D, 4);
                ASSERT_EQ(b.fight.Last().player[0].action, 3);
            }
            // Out of a dash the move begins as action 13 and turns into 12 on frame 3, so
            // PlayAction is told which of the two to expect and the loop below follows the 12 to
            // its end, with 60 frames as a stop.
            std::vector<TimelineFrame> frames = PlayAction(b.fight, INPUT_B, c.dash ? 13 : 12);
            while (frames.back().player[0].action == 12 && frames.size() < 60) frames.push_back(b.fight.Step(0));
            // Frames 0 to 28 are the thrust and the thirtieth entry, frame 29, is the first one
            // standing.
            ASSERT_EQ(frames.size(), 30u);
            std::int16_t id = 0;
            for (std::size_t f = 0; f < 29; ++f) {
                SCOPED_TRACE(f);
                const hmtest::TimelinePlayer& p = frames[f].player[0];
                EXPECT_EQ(p.action, c.dash && f < 3 ? 13 : 12);
                EXPECT_EQ(p.animId, 41);
                EXPECT_EQ(frames[f].sounds, f == 14 ? std::vector<int>{54} : std::vector<int>{});
                const std::vector<TimelineBox> boxes = OwnBoxes(frames[f]);
                if (f < 11 || f > 14) {
                    EXPECT_TRUE(boxes.empty());
                    continue;
                }
                ASSERT_EQ(boxes.size(), 1u);
                const float k = static_cast<float>(f - 11);
                // The box keeps its width of 35 and moves forward by 20 a frame: from 10 to 45
                // ahead on frame 11, and from 70 to 105 on frame 14.
                ExpectBox(boxes[0], {{10 + 20 * k, 45 + 20 * k, -50, -20, -18, 17}, kPoints[r2] * c.factor,
                                     7.0f - static_cast<float>(r0), 0, 3, true, 2.0f, -3.5f, 0});
                if (id == 0) id = boxes[0].attackId;
                EXPECT_EQ(boxes[0].attackId, id);  // one id: each victim struck once
            }
            EXPECT_EQ(frames.back().player[0].action, 0);
        }
    });
}

struct ReachCase {
    const char* name;
    bool staggering, downed;  // player 1 staggering close ahead, player 2 lying within reach
    std::uint16_t keys;
    int action;  // the frame the B began
};

// The order of the checks shows in the last two rows. With forward held, a downed player alone is
// lifted, but with a staggering opponent near as well the answer is the plain thrust, although the
// same downed player lies within reach.
const ReachCase kReachCases[] = {
    {"nobody near: the thrust", false, false, INPUT_B, 12},
    {"a staggering opponent: the follow-up", true, false, INPUT_B, 14},
    {"a staggering opponent, forward held: the thrust", true, false, INPUT_B | INPUT_RIGHT, 12},
    {"a downed player in reach: lifted after the thrust's first frame", false, true, INPUT_B | INPUT_RIGHT, 40},
    {"forward past a staggering opponent: no lift", true, true, INPUT_B | INPUT_RIGHT, 12},
};

TEST(KakutouCharaKesabo, BNextToAStaggeringOpponentIsTheFollowUpUnlessForwardIsHeldWhichOffersNoLift) {
    titletest::DataFolder();
    for (const ReachCase& c : kReachCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            KesaboBout b;
            if (c.staggering) {
                // 40 ahead at her own depth. Action 29 is the staggering one of the heat table.
                b.fight.Place(1, 340, 200, false);
                b.fight.State(1).action = 29;
            }
            if (c.downed) {
                b.fight.Place(2, 320, 205, false);
                b.fight.State(2).action = 33;
                b.fight.State(2).hitStatus = 2;
            }
            // A single frame decides it: the follow-up, the lift or the thrust must already be her
            // action at the end of the frame in which B goes down.
            b.fight.Step(c.keys);
            EXPECT_EQ(b.fight.Last().player[0].action, c.action);
        });
    }
}

// --- Ximora -----------------------------------------------------------------------------

// Inside a child: ximora (player 0) at x 300, depth 200, facing right, the
// others far off.
struct XimoraBout {
    explicit XimoraBout(bool draw = false) : fight({.roster = kXimora, .draw = draw}) {
        fight.Place(0, 300, 200, true);
        for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 800, 160 + 20.0f * static_cast<float>(i), false);
        fight.Step(0);
    }
    PlayerRecord& own() { return fight.Record(0); }
    // Up, neutral, up with B.
    const TimelineFrame& UpUpB() {
        // The leading neutral frame makes the first up a new press even if up was held before, and
        // the neutral one between the two makes the second up a press of its own. B has to come on
        // the same frame as the second up.
        fight.Step(0);
        fight.Step(kUp);
        fight.Step(0);
        return fight.Step(kUp | kB);
    }

    MoveTimeline fight;
};

TEST(KakutouCharaXimora, APlayerSheDownsBurstsIntoTenPickupsThatFlyToHerAPointEach) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        XimoraBout b;
        b.fight.Place(1, 380, 200, false);
        // The pickups go to whoever is recorded as the last attacker, so this must name ximora's
        // slot before Down is called.
        b.fight.State(1).lastAttacker = 0;
        b.fight.State(1).hitPoints = 50;
        b.own().state.collectCount = 5;
        // A fixed seed makes the scatter repeatable, so the count of different speeds further down
        // cannot vary from run to run.
        hm::srand(77);
        b.fight.Behaviour(1)->Down(&b.fight.Record(1), 33);
        // Plain pointers into the live list, so they are read before any frame is played: the
        // pickups leave the list as they reach her.
        std::vector<const Pickup*> thrown;
        for (const Pickup* p = GetPickupList()->sentinel.next; p; p = p->next)
            if (p->cell == 6) thrown.push_back(p);
        ASSERT_EQ(thrown.size(), 10u);
        std::set<float> across;
        for (const Pickup* p : thrown) {
            EXPECT_EQ(p->x, 380.0f);
            EXPECT_EQ(p->cell, 6);
            EXPECT_EQ(p->target, 0);
            ExpectPickupThrown(*p);
            across.insert(p->vx);
        }
        EXPECT_GT(across.size(), 5u) << "they scatter";
        auto hers = [] {
            int n = 0;
            for (const Pickup* p = GetPickupList()->sentinel.next; p; p = p->next) n += p->cell == 6;
            return n;
        };
        // 300 frames are enough for all ten to arrive, which takes her count from 5 to 15 and
        // leaves none of hers in the list.
        b.fight.Run(0, 300);
        EXPECT_EQ(hers(), 0);
        EXPECT_EQ(b.own().state.collectCount, 15);
        // Downed by somebody else: nothing for her.
        b.fight.State(1).lastAttacker = 2;
        b.fight.Behaviour(1)->Down(&b.fight.Record(1), 33);
        EXPECT_EQ(hers(), 0);
    });
}

TEST(KakutouCharaXimora, HerGaugeUnderThePanelIsTheFrameTheScaledBarBelow32AndTheFullPictureAt32) {
    ExpectSpiritGaugeDrawn(kXimora, {"ximora_ef.bmp", {1, 1, 126, 36}, {1, 38, 85, 4}, {1, 43, 125, 40}});
}

TEST(KakutouCharaXimora, UpUpBStartsTheWaveWithEmptyHandsUnpairedAndOutOfCooldownOnTheGround) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        XimoraBout b;
        struct Case {
            const char* name;
            // A plain function pointer, which lambdas without captures convert to. The state to
            // change is therefore passed in as the fight.
            void (*set)(MoveTimeline&);
            bool starts;
        };
        const Case cases[] = {
            {"standing", [](MoveTimeline&) {}, true},
            {"holding an object", [](MoveTimeline& f) { f.Record(0).SetCarried(GetFieldObjectList()->CreateItem(0)); },
             false},
            {"in cooldown", [](MoveTimeline& f) { f.State(0).attackCooldown = 30; }, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Settle(b.fight);
            b.fight.Place(0, 300, 200, true);
            b.fight.Run(0, 2);
            // Set after the idle frames, not before them, so that the cooldown of 30 is still
            // running when the second up arrives four frames later.
            c.set(b.fight);
            EXPECT_EQ(b.UpUpB().player[0].action == 59, c.starts);
        }
        // In the air the up-up check is never asked.
        Settle(b.fight);
        b.fight.Step(INPUT_C);
        b.fight.Run(0, 4);
        // Makes sure the jump has really left the ground; without it a failed jump could not be
        // told from a refused command.
        ASSERT_TRUE(b.fight.Last().player[0].airborne);
        EXPECT_NE(b.UpUpB().player[0].action, 59);
        // A computer player's request, with no keys at all.
        Settle(b.fight);
        b.fight.Run(0, 2);
        // The second argument is the action a computer player requests. It leads to the same
        // action 59 as the keys do.
        EXPECT_EQ(b.fight.Step(0, 59).player[0].action, 59);
    });
}

// Ximora's glow on frame f of the up-up special at `level`, for her at p:
// one picture a level up to three, held before her (closer the higher the
// level) to frame 20, then swung over her on an arc to frame 29,
// stretching across and flattening.
std::vector<hmtest::EffectRow> GatherGlow(const hmtest::TimelinePlayer& p, int level, int f) {
    if (f > 29) return {};
    const bool right = p.facingRight != 0;
    float x = 0, y = 0, sx = 0.4f, sy = 0.4f;
    if (f <= 20) {
        // Level 0 gives u = 2, so 38 across and 58 up; level 2 gives u = 0, so 42 and 62. Level 3
        // would make it negative and is held at 0, sharing level 2's place.
        const float u = static_cast<float>(std::max(2 - level, 0));
        x = p.x - Dir(right) * (42.0f - 2.0f * u);
        y = p.y - (62.0f - 2.0f * u);
    } else {
        const float ff = static_cast<float>(f);
        // 20 degrees a frame in opposite directions: facing right from 70 on frame 21 down to -90
        // on frame 29, facing left from 250 up to 410.
        const float theta = Radians(right ? 490.0f - 20.0f * ff : 20.0f * ff - 170.0f);
        x = right ? p.x + 12.0f - 41.0f * std::sin(theta) : p.x - 41.0f * std::sin(theta) - 12.0f;
        y = p.y - (39.0f - 28.0f * std::cos(theta));
        // Counted from frame 21, where the scale is still 0.4 both ways. By frame 29 it is 0.48
        // across and 0.128 up.
        sx = 0.4f + 0.01f * (ff - 21.0f);
        sy = 0.4f - 0.034f * (ff - 21.0f);
    }
    std::vector<hmtest::EffectRow> rows;
    // Level 3 shows the same three pictures as level 2. Each has a life of one frame, so the glow
    // is made anew every frame at her current place.
    for (int i = 0; i <= std::min(level, 2); ++i)
        rows.push_back({.anim = i, .x = x, .y = y, .z = p.z,
                        .look = hmtest::EffectLook{.life = 1, .fadeStart = 2, .flip = right, .scaleX = sx,
                                                   .scaleY = sy}});
    return rows;
}

struct WaveCase {
    int gauge;
    int level, left;
};

// The thresholds are 8, 24 and 32, and the prices 8, 12 and 16: 23 - 8 = 15, 24 - 12 = 12, 32 - 16
// = 16. Below 8 the wave still comes, at level 0, and takes whatever is there, so 7 leaves 0.
const WaveCase kWaveCases[] = {
    {0, 0, 0}, {7, 0, 0}, {8, 1, 0}, {23, 1, 15}, {24, 2, 12}, {31, 2, 19}, {32, 3, 16},
};

TEST(KakutouCharaXimora, TheWaveOfTheLevelHerGaugeBuysSetsOffOnFrame30AndSheStandsOn52) {
    titletest::DataFolder();
    for (const WaveCase& c : kWaveCases) {
        SCOPED_TRACE(c.gauge);
        hmtest::RunInChild([&c] {
            XimoraBout b;
            b.own().state.collectCount = static_cast<std::int16_t>(c.gauge);
            // The frame that completes the command is frame 0 of the move, so an entry's index is
            // also its frame number in the checks below.
            std::vector<TimelineFrame> frames = {b.UpUpB()};
            int level = -1;  // the wave's as it sets off (a wall it meets lowers it)
            while (frames.back().player[0].action == 59 && frames.size() < 80) {
                frames.push_back(b.fight.Step(0));
                // A size of 31 means that frame 30 has just been added, the one on which the wave
                // appears. The level has to be read from the live object at that moment, and the
                // cast passes over anything else in the list.
                for (FieldObject* p = GetFieldObjectList()->head.next; p && frames.size() == 31; p = p->next)
                    if (auto* w = dynamic_cast<XimoraMoveObject*>(p)) level = w->level;
            }
            // Frames 0 to 51 are the special and frame 52 is the first one standing.
            ASSERT_EQ(frames.size(), 53u);
            EXPECT_EQ(b.own().state.collectCount, c.left);
            EXPECT_EQ(frames.back().player[0].action, 0);
            for (std::size_t f = 0; f < 52; ++f) {
                SCOPED_TRACE(f);
                EXPECT_EQ(frames[f].player[0].animId, 41);
                EXPECT_EQ(frames[f].sounds, f == 30 ? std::vector<int>{4} : std::vector<int>{});
                ASSERT_EQ(frames[f].objects.size(), f == 30 ? 1u : 0u);
                // The glow: one picture a level up to three, until frame 29.
                EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(frames[f]),
                                               GatherGlow(frames[f].player[0], c.level, static_cast<int>(f))));
            }
            const hmtest::TimelineObject& o = frames[30].objects[0];
            EXPECT_EQ(o.kind, 50);
            EXPECT_EQ(o.owner, 0);
            EXPECT_FLOAT_EQ(o.y, frames[30].player[0].y - 20);
            EXPECT_EQ(level, c.level);
        });
    }
}

struct GlowCase {
    const char* name;
    bool facingRight;
    int gauge;  // level 0 or 2
    int frame;
    float dx, dy;  // from her
    float scaleX, scaleY;
};

// These positions are worked out by hand, as a check independent of GatherGlow. Facing right at
// -10 degrees: 12 + 41 x 0.174 = 19.1 across and 39 - 28 x 0.985 = 11.4 up. Facing left at 330 the
// sine is -0.5, so 20.5 - 12 = 8.5 across. Frame 25 is four past 21: 0.4 + 0.04 and 0.4 - 0.136.
const GlowCase kGlowCases[] = {
    {"held before her at level 0", true, 0, 5, -38, -58, 0.4f, 0.4f},
    {"held before her at level 2, facing left", false, 24, 20, 42, -62, 0.4f, 0.4f},
    // theta = 490 - 20 x 25 = -10 degrees; facing left 20 x 25 - 170 = 330.
    {"on the arc facing right", true, 0, 25, 12 + 41 * 0.17364818f, -(39 - 28 * 0.98480775f), 0.44f, 0.264f},
    {"on the arc facing left", false, 0, 25, 41 * 0.5f - 12, -(39 - 28 * 0.8660254f), 0.44f, 0.264f},
};

TEST(KakutouCharaXimora, TheGlowIsHeldBeforeHerThenSwungOverOnAnArc) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        XimoraBout b;
        for (const GlowCase& c : kGlowCases) {
            SCOPED_TRACE(c.name);
            Settle(b.fight);
            GetFieldObjectList()->Clear();
            b.fight.Place(0, 300, 200, c.facingRight);
            b.fight.Run(0, 2);
            // Set before the special is requested, because the gauge decides its level and with it
            // the number of pictures.
            b.own().state.collectCount = static_cast<std::int16_t>(c.gauge);
            b.fight.Step(0, 59);
            for (int f = 1; f < c.frame; ++f) b.fight.Step(0);
            // Emptied just before the frame that is examined, so its effects are those made in
            // that one step. The comparison below takes the whole list, not just her own sheet's.
            GetEffectManager()->Clear();
            const TimelineFrame& frame = b.fight.Step(0);
            ASSERT_EQ(frame.player[0].actionFrames, c.frame);
            const hmtest::TimelinePlayer& p = frame.player[0];
            std::vector<hmtest::EffectRow> glow;
            for (int i = 0; i <= (c.gauge >= 24 ? 2 : 0); ++i)
                glow.push_back({.anim = i, .x = p.x + c.dx, .y = p.y + c.dy, .z = p.z,
                                .look = hmtest::EffectLook{.life = 1, .fadeStart = 2, .flip = c.facingRight,
                                                           .scaleX = c.scaleX, .scaleY = c.scaleY}});
            EXPECT_TRUE(hmtest::EffectsAre(frame.effects, glow));
        }
    });
}

// --- The computer players -----------------------------------------------------------------

TEST(BattleCPUKesabo, AttackHook1PressesBOneTimeIn4AtAnOpenTargetInTheLaneFrom15BehindTo110Ahead) {
    BattleCPUKesabo cpu;
    // The rows also fix the order of the checks: lane and open target come before the random draw,
    // the window after it. That is why a target at 110 still uses up a draw while one 18 out of
    // the lane does not.
    ExpectLaneHook(cpu, &CPUController::AttackHook1,
                   {
                       {"ahead in the window, the chance comes up", true, 60, 0, 0, true, kB, 1},
                       {"15 behind, facing left", false, -15, 0, 0, true, kB, 1},
                       {"at 110, out of the window: still draws", true, 110, 0, 0, true, 0, 1},
                       {"the chance fails", true, 60, 0, 0, false, 0, 1},
                       {"out of the lane: no draw", true, 60, 18, 0, true, 0, 0},
                       {"the target not open: no draw", true, 60, 0, 2, true, 0, 0},
                   },
                   4);
    // Being paired has no column in the table above, so it is set up by hand with a target that
    // would otherwise be attacked.
    Duel duel;
    duel.aim().x = duel.own().x + 60;
    duel.own().partner = 2;
    cpu.target = 1;
    // A seed whose first draw succeeds, so an answer of 0 comes from the pairing and not from bad
    // luck.
    const unsigned seed = SeedWithFirstChance(4, true);
    hm::srand(seed);
    EXPECT_EQ(cpu.AttackHook1(nullptr, &duel.players[0], duel.players.get()), 0);
    EXPECT_EQ(DrawsSince(seed), 0) << "paired: no draw";
}

// The first seed whose first draw does (or does not) give 1/160 and whose
// second gives 1/6 (or not).
unsigned SeedForWave(bool first, bool second) {
    // Both draws are made for every seed, in the order the hook makes them. Where a case draws
    // once, the second chance is simply not used. The search has no upper limit; both succeeding
    // is about one seed in 960.
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        const bool a = hm::rand() % 160 == 0;
        const bool b = hm::rand() % 6 == 0;
        if (a == first && b == second) return seed;
    }
}

struct WaveHookCase {
    const char* name;
    void (*set)(Seats&);
    bool first, second;  // the draws' chances
    int draws;
    // -1 when nothing is asked for, which is the value the test puts there beforehand.
    std::int32_t request;
};

void AimFarBack(Seats& s) {
    // She stands at x 300 and depth 200, so this target is 90 ahead and 100 back.
    s.aim().x = 390;
    s.aim().z = 100;
}

// The 1 in 160 is drawn first, whenever her hands are empty. The second draw needs an open target
// more than 35 back: depth 164 is 36 back and counts, 165 is 35 and does not. The distance ahead
// is checked after that draw, so 120 ahead fails yet costs two draws. A success on the first draw
// does not end the hook, as the row with both shows.
const WaveHookCase kWaveHookCases[] = {
    {"holding an object: nothing, no draw",
     [](Seats& s) {
         AimFarBack(s);
         s.players[0].carried = std::make_unique<FieldObject>();
     },
     true, true, 0, -1},
    {"the 1 in 160 at once, the target in the lane", [](Seats&) {}, true, false, 1, 59},
    {"neither, the target in the lane: one draw", [](Seats&) {}, false, true, 1, -1},
    {"far back, 90 ahead, the 1 in 6", AimFarBack, false, true, 2, 59},
    {"both come up: asked twice", AimFarBack, true, true, 2, 59},
    {"far back, 1 in 6 fails", AimFarBack, false, false, 2, -1},
    {"far back, 120 ahead: out of the window, still draws",
     [](Seats& s) {
         AimFarBack(s);
         s.aim().x = 420;
     },
     false, true, 2, -1},
    {"36 back is far enough",
     [](Seats& s) {
         AimFarBack(s);
         s.aim().z = 164;
     },
     false, true, 2, 59},
    {"35 back is not: one draw",
     [](Seats& s) {
         AimFarBack(s);
         s.aim().z = 165;
     },
     false, true, 1, -1},
    {"far back but not open: one draw",
     [](Seats& s) {
         AimFarBack(s);
         s.aim().hitStatus = 1;
     },
     false, true, 1, -1},
};

TEST(BattleCPUXimora, SheAsksForTheWaveOneTimeIn160AndOneTimeIn6AtAnOpenTargetFarBackAhead) {
    for (const WaveHookCase& c : kWaveHookCases) {
        SCOPED_TRACE(c.name);
        BattleCPUXimora cpu;
        Seats s;
        c.set(s);
        cpu.target = 1;
        std::int32_t request = -1;
        // Starts at 1, so the 0 expected below must come from the hook: the wave is asked for
        // through the request and no keys are pressed.
        std::uint16_t word = 1;
        const unsigned seed = SeedForWave(c.first, c.second);
        EXPECT_EQ(DrawsMade(seed, [&] { word = cpu.UpUpSpecialHook(&request, s.me(), s.players); }), c.draws);
        EXPECT_EQ(word, 0);
        EXPECT_EQ(request, c.request);
    }
}

}  // namespace
