// hempo: her wrapped pick-up and the bundle it gives her in a fight, her lift
// and throw of a downed player, her ice field (the spot before walls and
// floor edges, the sparkles, the boxes around the spot, the leap), her
// computer player's request with its draw, and a scripted fight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "chara/kakutou_chara.h"
#include "foundation/game_info.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "match/wrapped_bundle.h"
#include "platform/core/crt.h"
#include "platform/core/headless.h"
#include "platform/d3d/draw_record.h"
#include "roster/hempo.h"
#include "tests/roster/roster_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"
#include "tests/support/scripted_fight.h"

namespace {

using hmtest::MoveTimeline;
using hmtest::TimelineFrame;

// The roster number given wherever a fight here is set up. The same number stands in the computer
// seat of the scripted fight at the end, so both of its hempos come from it.
constexpr int kHempo = 23;

// --- the computer player ----------------------------------------------------------------------

struct IceRequestCase {
    const char* name;
    // ahead counts the way she faces, so 157 facing left puts the target at x 300 - 157 = 143, and
    // a negative value puts it behind her. depth is added to her z of 200.
    float ahead, depth;
    bool facingRight;
    std::int16_t hitStatus;
    // odd picks the seed through SeedWithFirstDraw. The first two rows differ in nothing else,
    // which shows that an even draw turns the request down.
    bool holding, odd;
    // -1 is the value the test stores before the call, so here it means that no request was made.
    std::int32_t request;
    int drawsMade;
};

// The rows come in pairs on either side of a limit: 90 and 157 pass while 89 and 158 fail, and in
// depth -18 and 17 pass while 18 fails. They also pin the order of the checks. The lane, the
// target's status and her empty hands are looked at before the draw, the distance only counts
// after it. Swapping them would change how many draws are used, and with that every later draw of
// a fight.
const IceRequestCase kIceRequestCases[] = {
    {"90 ahead in the lane, odd", 90, 0, true, 0, false, true, 60, 1},
    {"even", 90, 0, true, 0, false, false, -1, 1},
    {"157 ahead, facing left", 157, 0, false, 0, false, true, 60, 1},
    {"158 ahead: the window fails after its draw", 158, 0, true, 0, false, true, -1, 1},
    {"89 ahead likewise", 89, 0, true, 0, false, true, -1, 1},
    {"behind", -120, 0, true, 0, false, true, -1, 1},
    {"the lane reaches 17 deeper", 120, 17, true, 0, false, true, 60, 1},
    {"and 18 nearer", 120, -18, true, 0, false, true, 60, 1},
    {"18 deeper is outside: no draw", 120, 18, true, 0, false, true, -1, 0},
    {"a target not open: no draw", 120, 0, true, 3, false, true, -1, 0},
    {"holding an object: no draw", 120, 0, true, 0, true, true, -1, 0},
};

// Calls the hook directly on a bare array of records, with no fight running, so everything it
// reads has to be filled in by hand.
TEST(BattleCPUHempo, AsksForTheIceFieldAtAnOpenTargetAheadInTheLane) {
    for (const IceRequestCase& c : kIceRequestCases) {
        SCOPED_TRACE(c.name);
        PlayerRecord players[kPlayerCount];
        for (int i = 0; i < kPlayerCount; ++i) {
            players[i].profile.playerIndex = static_cast<std::int16_t>(i);
            players[i].state.inPlay = 1;
            // The seats stand at x 300, 600, 900 and 1200, all at z 200. Only player 1 is then
            // moved to the place the row asks for.
            players[i].state.x = 300.0f + 300.0f * static_cast<float>(i);
            players[i].state.z = 200;
            // -1 means nobody is held. A zero would name seat 0 as the partner.
            players[i].state.partner = -1;
        }
        MotionState& own = players[0].state;
        MotionState& aim = players[1].state;
        own.facingRight = c.facingRight;
        aim.x = own.x + (c.facingRight ? c.ahead : -c.ahead);
        aim.z = own.z + c.depth;
        aim.hitStatus = c.hitStatus;
        if (c.holding) players[0].SetCarried(new FieldObject());
        BattleCPUHempo cpu;
        cpu.target = 1;
        // The generator is seeded as the last thing before the hook, so the hook's own draw is the
        // first one from that seed, and DrawsSince can count from the same seed afterwards.
        const unsigned seed = rostertest::SeedWithFirstDraw(c.odd);
        hm::srand(seed);
        std::int32_t request = -1;
        // The return value is 0 whether or not she asks for the move. The answer comes back only
        // through request.
        EXPECT_EQ(cpu.DownDownSpecialHook(&request, &players[0], players), 0);
        EXPECT_EQ(request, c.request);
        EXPECT_EQ(rostertest::DrawsSince(seed), c.drawsMade);
    }
}

// --- the ice field's command -------------------------------------------------------------------

// The B press of the taps is Frames()[3].
using rostertest::Holding;
using rostertest::InCooldown;
using rostertest::Jumped;
using rostertest::Nothing;
using rostertest::Paired;

// Each row gives the state she is put in, whether the taps (true) or a computer player's request
// (false) ask for the move, and whether it must start. Both ways in have to be refused when her
// hands are full.
TEST(Hempo, TheIceFieldStartsFromTheTapsOrARequestWithEmptyHands) {
    titletest::DataFolder();
    rostertest::ExpectDownDownSpecial(kHempo, 41, {
        {"the taps and B", Nothing, true, true},
        {"a computer player's request", Nothing, false, true},
        {"holding an object", Holding, true, false},
        {"a request holding an object", Holding, false, false},
        {"in cooldown", InCooldown, true, false},
        {"a request while paired", Paired, false, false},
        {"in the air the check is not asked", Jumped, true, false},
    }, [](const hmtest::TimelinePlayer& p) {
        // Scratch float 15 is the distance from her to the spot. The wall and floor cases further
        // down check the same slot when something shortens it.
        EXPECT_FLOAT_EQ(p.ScratchFloat(15), 126.0f) << "the open arena lets the spot stand at full reach";
    });
}

// --- the ice field on the stage ---------------------------------------------------------------------

// The frames of one ice field begun by request at x 300 facing right (the
// request's frame is Frames()[0]), run until she stands again.
void RunIceField(MoveTimeline& fight, int cap = 90) {
    // The second argument is the request, here for action 60, so no taps are needed and the move's
    // frame n is Frames()[n] when nothing was stepped before.
    fight.Step(0, 60);
    // Stops on the first frame whose action is no longer 60, which is therefore the last one
    // recorded. The cap keeps a move that never ends from looping forever.
    for (int f = 0; f < cap && fight.State(0).action == 60; ++f) fight.Step(0);
}

// The effects built from hempo's own sheet in a frame.
int OwnEffects(const TimelineFrame& frame, int anim) {
    // Animation 1 is the sparkles and 0 the flash. The list holds what was made in the frame, not
    // what is still alive: eight a frame, each living 16 frames or more, would otherwise pile up
    // well past eight.
    int n = 0;
    for (const hmtest::TimelineEffect& e : frame.effects)
        if (e.ownSheet && e.anim == anim) ++n;
    return n;
}

// Walks through the whole move by its phase in scratch[1]: 0 while gathering, 1 in the leap, 2
// once landed. actionFrames starts again from 0 at the leap.
TEST(Hempo, TheIceFieldGathersLeapsBackLandsAndStands) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHempo});
        fight.Place(0, 300, 233, true);
        RunIceField(fight);
        const auto& frames = fight.Frames();
        // Gathering on frames 0 to 19 in place, eight sparkles a frame.
        for (int f = 0; f <= 18; ++f) {
            SCOPED_TRACE(f);
            // The phase stays 0 through frame 18, so the change on frame 19 is pinned from both
            // sides.
            EXPECT_EQ(frames[f].player[0].scratch[1], 0);
            EXPECT_EQ(frames[f].player[0].actionFrames, f);
            EXPECT_FLOAT_EQ(frames[f].player[0].x, 300.0f);
            EXPECT_EQ(OwnEffects(frames[f], 1), 8);
            EXPECT_TRUE(frames[f].boxes.empty());
        }
        // Frame 19: the leap begins, the flash at the spot, her sound.
        const TimelineFrame& leap = frames[19];
        EXPECT_EQ(leap.player[0].scratch[1], 1);
        // The count restarts with the leap, so the leap's frame n is Frames()[19 + n]. The box
        // test below relies on this offset.
        EXPECT_EQ(leap.player[0].actionFrames, 0);
        EXPECT_EQ(leap.player[0].airborne, 1);
        EXPECT_FLOAT_EQ(leap.player[0].x, 300.0f - 1.8f) << "the leap's first step back on the ground";
        // Scratch floats 13 and 14 keep the x and z the leap began from. She is already at 298.2
        // on this frame, so the spot has to be measured from here and not from where she is now:
        // 300 + 126 = 426.
        EXPECT_FLOAT_EQ(leap.player[0].ScratchFloat(13), 300.0f);
        EXPECT_FLOAT_EQ(leap.player[0].ScratchFloat(14), 233.0f);
        EXPECT_EQ(OwnEffects(leap, 0), 1);
        EXPECT_EQ(OwnEffects(leap, 1), 8);
        // The flash stands on the floor at the spot 126 ahead, growing to 0.8.
        EXPECT_TRUE(hmtest::EffectsAre(
            hmtest::OwnSheetEffects(leap, 0),
            {{.anim = 0, .x = 426, .y = -14, .z = 248,
              .look = hmtest::EffectLook{.life = 40, .fadeStart = 10, .colour = 0xC0FFFFFF, .fadeOutGrey = 192,
                                         .drawFlags = DRAW_CENTER_X | DRAW_BOTTOM, .flip = 1, .scaleX = 0.1f,
                                         .scaleY = 0.1f, .growX = 0.15f, .growY = 0.15f, .capX = 0.8f, .capY = 0.8f,
                                         .offsetY = 46}}}));
        // The whole list is compared, so a second sound on this frame would fail as well.
        EXPECT_EQ(leap.sounds, (std::vector<int>{50}));
        // The leap: backwards through the air, landing, 13 frames, stand.
        int landed = -1;
        // Keeps only the first frame in phase 2; the test on landed stops later ones from
        // replacing it.
        for (std::size_t f = 20; f < frames.size(); ++f)
            if (frames[f].player[0].scratch[1] == 2 && landed < 0) landed = static_cast<int>(f);
        // The checks below index the frames from landed, so the test must stop here if no landing
        // was found.
        ASSERT_GT(landed, 20);
        EXPECT_EQ(frames[landed].player[0].airborne, 0);
        EXPECT_EQ(frames[landed].player[0].animTick, 100);
        EXPECT_EQ(OwnEffects(frames[landed], 1), 8) << "sparkles on the landing frame";
        EXPECT_EQ(OwnEffects(frames[landed - 1], 1), 0) << "none late in the leap";
        EXPECT_LT(frames[landed].player[0].x, 300.0f - 20.0f);
        // The landing lasts frames landed to landed + 12. Since RunIceField stops as soon as the
        // action changes, landed + 13 is also the last frame there is.
        EXPECT_EQ(frames[landed + 12].player[0].action, 60);
        EXPECT_EQ(frames[landed + 13].player[0].action, 0);
    });
}

// The sparkles of one frame of the ice field on frame f, about the point
// (x, y, z) (her place while gathering, the spot as she leaps): each one
// the rule can make.  Their angles are read back from where they stand:
// a1, the first one's (each next one 45 degrees on), and each one's own
// a2, whole degrees; the rest of their draws from their looks (the turn,
// and for the leap the fall from frame 4, the life and the spin).
std::vector<hmtest::EffectRow> Sparkles(const std::vector<hmtest::TimelineEffect>& made, bool gathering, int f,
                                        float x, float y, float z, float d, bool right) {
    using rostertest::DrawShown;
    using rostertest::Radians;
    // The ring's radius grows by 3 a frame while gathering and shrinks by 3 a frame in the leap:
    // 30 on gathering frame 10, and 3 * (20 - 5) = 45 on leap frame 5.
    const float r = 3.0f * static_cast<float>(gathering ? f : 20 - f);
    // Gives the place of a sparkle for a pair of whole-degree angles. Example, gathering on frame
    // 10 from (300, 0, 233) facing right, a1 = 90 and a2 = 0: across is 30 + 0 + 126 = 156, so x
    // is 456; spread is 0 + 92, so z is 233 + 23.92 + 12 = 268.92; y is -18.
    const auto place = [&](int a1, int a2) {
        const float across = r * std::sin(Radians(static_cast<float>(a1))) + 24.0f * std::sin(Radians(static_cast<float>(a2))) + d;
        const float spread = r * std::cos(Radians(static_cast<float>(a1))) +
                             (gathering ? 92.0f : 128.0f) * std::cos(Radians(static_cast<float>(a2)));
        // Facing only mirrors the x offset; depth is the same both ways. In the leap the height is
        // counted from the floor and not from y: on frame 5 it is centred on -(16 + 22.5) = -38.5
        // and a2 moves it by up to 32 either way.
        return hmtest::EffectRow{
            .anim = 1, .x = x + rostertest::Dir(right) * across,
            .y = gathering ? y - 18.0f : -(16.0f + 4.5f * static_cast<float>(f) + 32.0f * std::sin(Radians(static_cast<float>(a2)))),
            .z = gathering ? z + 0.26f * spread + 12.0f : z + 0.26f * spread};
    };
    // The places are worked out again in floats, so a small difference on each axis is allowed.
    const auto near = [](const hmtest::TimelineEffect& e, const hmtest::EffectRow& at) {
        return std::fabs(e.x - at.x) < 0.02f && std::fabs(e.y - at.y) < 0.02f && std::fabs(e.z - at.z) < 0.02f;
    };
    // The angles that put all eight where they stand.
    std::vector<int> a2s;
    // Stays -1 until some a1 fits all the sparkles. With a count other than eight the search is
    // skipped altogether and the check after it reports the failure.
    int first = -1;
    // Tries each whole a1 for the first sparkle and looks for an a2 for every one in turn, the
    // k-th standing at a1 + 45k. A wrong a1 normally drops out at the first sparkle or two, which
    // keeps the search short.
    for (int a1 = 0; a1 < 360 && first < 0 && made.size() == 8; ++a1) {
        a2s.clear();
        for (std::size_t k = 0; k < made.size(); ++k) {
            int found = -1;
            for (int a2 = 0; a2 < 360 && found < 0; ++a2)
                if (near(made[k], place(a1 + 45 * static_cast<int>(k), a2))) found = a2;
            // Leaving early makes a2s shorter than made, and the size comparison below then turns
            // this a1 down.
            if (found < 0) break;
            a2s.push_back(found);
        }
        if (a2s.size() == made.size()) first = a1;
    }
    // An EXPECT, because gtest's ASSERT macros can't be used in a function that returns a value.
    // The rows are still built after a failure, so the indexes below must hold for missing
    // sparkles too.
    EXPECT_GE(first, 0) << "no whole angles put the sparkles where they stand";
    std::vector<hmtest::EffectRow> rows;
    // Eight rows are made however many sparkles were seen, so a missing or extra one shows up when
    // the caller compares the two lists.
    for (std::size_t k = 0; k < 8; ++k) {
        hmtest::EffectRow row = place(first + 45 * static_cast<int>(k), k < a2s.size() ? a2s[k] : 0);
        const hmtest::EffectLook seen = k < made.size() ? made[k].look : hmtest::EffectLook{};
        // DrawShown turns a seen value back into the draw behind it, given the lowest value, the
        // step and the number of outcomes. A negative answer means that no draw could have given
        // it.
        const int turn = DrawShown(seen.angle, 0.0f, Radians(1.0f), 360);
        EXPECT_GE(turn, 0) << "sparkle " << k << ": no whole degree turns it";
        // While gathering, the life depends on the frame alone: on frame 10 it is 26 with the fade
        // from 18, so the last 8 frames fade.
        row.look = hmtest::EffectLook{.life = f + 16, .fadeStart = f + 8, .colour = 0x08FFFFFF, .fadeOutGrey = 8,
                                      .flip = right, .scaleX = 0.2f, .scaleY = 0.2f,
                                      .angle = Radians(static_cast<float>(turn)), .pivotX = 124, .pivotY = 124};
        if (!gathering) {
            // f / 2 is a whole-number division: on leap frame 5 it is 2, so the life runs from 56
            // to 71.
            const int lasts = DrawShown(static_cast<float>(seen.life), static_cast<float>(58 - f / 2), 1.0f, 16);
            // Five outcomes, 0 to 4, stand for a spin of -2 to 2 degrees a frame, which is why 2
            // is taken off again when the row is filled.
            const int spin = DrawShown(seen.spin, Radians(-2.0f), Radians(1.0f), 5);
            // Before leap frame 4 nothing is read back and the row expects a fall of exactly 0.
            // From then on it is 0 to 0.49 in steps of 0.01.
            const int fall = f >= 4 ? DrawShown(seen.vy, 0.0f, 0.01f, 50) : 0;
            for (const int draw : {lasts, spin, fall}) EXPECT_GE(draw, 0) << "sparkle " << k;
            // Replaces the gathering's life and fade set above; the fade still takes the last 8
            // frames.
            row.look->life = 58 + lasts - f / 2;
            row.look->fadeStart = row.look->life - 8;
            row.look->spin = Radians(static_cast<float>(spin - 2));
            row.look->vy = static_cast<float>(fall) * 0.01f;
            row.look->stopOnFloor = 1;
        }
        rows.push_back(row);
    }
    return rows;
}

// The frost gathers within 0.26 of 92 (of 128 as it erupts) of the spot's
// depth, and across within 24 of its place.
TEST(Hempo, TheFrostSparklesStandAroundTheSpotWhereTheirDrawsPutThem) {
    titletest::DataFolder();
    for (bool right : {true, false}) hmtest::RunInChild([&] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        MoveTimeline fight({.roster = kHempo});
        fight.Place(0, 300, 233, right);
        fight.Step(0, 60);
        const auto sparklesOf = [&](bool gathering, int f, unsigned seed, float x, float y, float z) {
            SCOPED_TRACE(gathering ? "gathering" : "the leap");
            // Seeding right before the step fixes the frame's draws, so a failure comes back the
            // same on the next run.
            hm::srand(seed);
            const TimelineFrame& t = fight.Step(0);
            ASSERT_EQ(t.player[0].actionFrames, f);
            const std::vector<hmtest::TimelineEffect> made = hmtest::OwnSheetEffects(t, 1);
            // The angles are taken from the very sparkles being checked. What is tested is that
            // some set of draws within the rule explains all eight, not which draws came up.
            EXPECT_TRUE(hmtest::EffectsAre(made, Sparkles(made, gathering, f, x, y, z, 126.0f, right)));
        };
        // The request made frame 0 and these nine steps make frames 1 to 9, so the next step is
        // gathering frame 10.
        fight.Run(0, 9);
        sparklesOf(true, 10, 4321, 300, 0, 233);
        // Steps 11 to 23. Frame 19 is the leap's frame 0, so 23 is its frame 4 and the next step
        // its frame 5. The place handed over is still x 300, where the leap began, although she
        // has moved back by then.
        fight.Run(0, 13);  // through the gathering's end into the leap's frame 4
        sparklesOf(false, 5, 987, 300, 0, 233);
    });
}

// The three boxes a frame of the leap's frames 3 to 7, in the world: the
// spot 126 ahead of where the leap began (facing right: x 426; facing
// left: x 174), heights from the floor.
struct IceBox {
    // x is counted from the spot, z from her depth of 233 and y from the floor, where negative is
    // up.
    float x0, x1, y0, y1, z0, z1;
    int kind;
    float knockY;
};

// Compared by index, so the order in which the boxes are made matters. The first two stack into a
// column from the floor to 108 up; the third, of kind 9, is wider and covers the lower part again.
// Each is even about x 0, so the same rows serve both facings.
const IceBox kIceBoxes[] = {
    {-34, 34, -50, 0, -22, 20, 0, -15.0f},
    {-16, 16, -108, -50, -14, 16, 0, -13.5f},
    {-43, 43, -58, 0, -22, 20, 9, -11.5f},
};

TEST(Hempo, TheIceErruptsAroundTheSpotOnFramesThreeToSevenOfTheLeap) {
    titletest::DataFolder();
    for (bool right : {true, false}) hmtest::RunInChild([&] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        MoveTimeline fight({.roster = kHempo});
        fight.Place(0, 300, 233, right);
        RunIceField(fight);
        const auto& frames = fight.Frames();
        // 300 + 126 or 300 - 126.
        const float cx = right ? 426.0f : 174.0f;
        std::set<int> ids;
        // Looks at leap frames 0 to 11, so the frames before and after the eruption are shown to
        // have no boxes as well.
        for (int f = 19; f < 19 + 12; ++f) {
            SCOPED_TRACE(f - 19);
            const int leapFrame = f - 19;
            if (leapFrame < 3 || leapFrame > 7) {
                EXPECT_TRUE(frames[f].boxes.empty());
                continue;
            }
            // Guards the indexing below; with fewer than three boxes the loop would read past the
            // end.
            ASSERT_EQ(frames[f].boxes.size(), 3u);
            for (int k = 0; k < 3; ++k) {
                const hmtest::TimelineBox& b = frames[f].boxes[k];
                const IceBox& want = kIceBoxes[k];
                EXPECT_FLOAT_EQ(b.worldX0, cx + want.x0);
                EXPECT_FLOAT_EQ(b.worldX1, cx + want.x1);
                EXPECT_FLOAT_EQ(b.worldY0, want.y0);
                EXPECT_FLOAT_EQ(b.worldY1, want.y1);
                EXPECT_FLOAT_EQ(b.worldZ0, 233.0f + want.z0);
                EXPECT_FLOAT_EQ(b.worldZ1, 233.0f + want.z1);
                EXPECT_EQ(b.kind, want.kind);
                EXPECT_FLOAT_EQ(b.knockY, want.knockY);
                // No sideways push at all: the boxes throw their victim straight up, the lowest
                // one hardest with -15.
                EXPECT_FLOAT_EQ(b.knockX, 0.0f);
                EXPECT_EQ(b.reaction, 5);
                EXPECT_EQ(b.knockDown, 1);
                EXPECT_EQ(b.noBonus, 1);
                EXPECT_FLOAT_EQ(b.followDamage, 1.0f);
                EXPECT_EQ(b.sparkKind, 1);
                EXPECT_EQ(b.facingRight, right ? 1 : 0);
                // hempo's rating 0 is 3: B-points 9, times 3.6; bonus 7 - 3.
                EXPECT_FLOAT_EQ(b.damage, 9 * 3.6f);
                // The damage above comes to 9 * 3.6 = 32.4 in each of the three boxes, and the
                // bonus to 7 - 3 = 4.
                EXPECT_FLOAT_EQ(b.vulnerableBonus, 4.0f);
                ids.insert(b.attackId);
            }
        }
        // Five frames of three boxes make fifteen entries with a single id between them. An empty
        // set would fail here too.
        EXPECT_EQ(ids.size(), 1u) << "one id for the whole move";
    });
}

// Where the spot stands when a wall or the floor's end is in the way.
struct SpotCase {
    const char* name;
    float x;
    float wallAhead;  // 0: none
    bool dash;
    // Distance from her to the spot the way she faces. It may be negative: a wall 30 ahead gives
    // 30 - 42 = -12, behind her.
    float distance;
};

// With nothing in the way the spot would stand at 126. For the floor's end the points tried from x
// 600 are 726, 723, 720, 717 and 714; 714 is the first one short of 716, and taking off the margin
// of 42 leaves 72.
const SpotCase kSpotCases[] = {
    {"a wall 100 ahead: 42 short of it", 300, 100, false, 100 - 42},
    {"a wall closer than the margin: behind her front", 300, 30, false, 30 - 42},
    {"the floor ends 716: the first point 3 by 3 back on it", 600, 0, false, 714 - 600 - 42},
    {"out of a dash the margin is 62", 300, 150, true, 150 - 62},
};

TEST(Hempo, TheSpotStandsShortOfAWallOrTheFloorsEnd) {
    titletest::DataFolder();
    for (const SpotCase& c : kSpotCases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = kHempo});
        fight.Place(0, c.x, 233, true);
        if (c.dash) {
            // Four frames of right and D bring her into action 3, the dash, which the request then
            // breaks out of.
            fight.Run(INPUT_RIGHT | INPUT_D, 4);
            ASSERT_EQ(fight.State(0).action, 3);
        }
        // Read after the dash because she has moved by then; a wall placed from c.x would stand
        // nearer than the row says.
        const float x = fight.State(0).x;
        if (c.wallAhead != 0) fighttest::AddWall(x + c.wallAhead);
        fight.Step(0, 60);
        ASSERT_EQ(fight.State(0).action, 60);
        EXPECT_NEAR(fight.Last().player[0].ScratchFloat(15), c.distance, 0.01f);
    });
}

TEST(Hempo, AGatheringThatSlidesIntoAWallEndsLaunchedBack) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHempo});
        fight.Place(0, 300, 233, true);
        fight.Run(INPUT_RIGHT | INPUT_D, 4);
        ASSERT_EQ(fight.State(0).action, 3);
        // Only 16 ahead, so what is left of the dash's speed carries her into the wall while she
        // is still gathering.
        fighttest::AddWall(fight.State(0).x + 16.0f);
        fight.Step(0, 60);
        fight.Run(0, 10);
        const std::vector<int> actions = fight.Actions();
        // Actions() lists each change of action once. Entry 0 is the dash before the request, so
        // entries 1 and 2 are the gathering (60) and being launched back (31).
        EXPECT_EQ(std::vector<int>(actions.begin() + 1, actions.begin() + 3), (std::vector<int>{60, 31}));
    });
}

// --- the wrapped pick-up ---------------------------------------------------------------------------

FieldObject* ItemOnTheFloor(float x, float z) {
    // The item is made first, then placed and marked pickable, and Add puts it in play last. The
    // pointer is returned so that tests can check later that the very same object comes back.
    FieldObject* item = GetFieldObjectList()->CreateItem(0);
    item->x = x;
    item->y = 0;
    item->z = z;
    item->pickable = 1;
    GetFieldObjectList()->Add(item);
    return item;
}

struct PickUpCase {
    const char* name;
    bool bundle;   // the object on the floor is a bundle already
    bool fromDash;
    bool marked;
    // Counted from the frame of the key press: the action is still 43 on endsAt - 1 and has
    // changed on endsAt.
    int endsAt;    // the frame the pick-up hands over
    int next;
};

const PickUpCase kPickUpCases[] = {
    {"an item: wrapped, stand at 6", false, false, false, 6, 0},
    {"a bundle stays as it is", true, false, false, 6, 0},
    {"while a mark runs: stand at 18", false, false, true, 18, 0},
};

TEST(Hempo, EverythingSheLiftsFromTheFloorIsWrapped) {
    titletest::DataFolder();
    for (const PickUpCase& c : kPickUpCases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        MoveTimeline fight({.roster = kHempo});
        fight.Place(0, 300, 233, true);
        FieldObject* item = ItemOnTheFloor(310, 233);
        FieldObject* onFloor = item;
        if (c.bundle) {
            // The item has to leave the list before it is wrapped, since the bundle holds it from
            // then on. The bundle gets its own place, pickable mark and Add, just as a loose item
            // does.
            item->Unlink();
            onFloor = GetFieldObjectList()->WrapObject(item);
            onFloor->x = 310;
            onFloor->z = 233;
            onFloor->pickable = 1;
            GetFieldObjectList()->Add(onFloor);
        }
        // 200 frames outlast the 18 of the longest pick-up, so the mark can't run out halfway.
        if (c.marked) fight.Behaviour(0)->weakFrames = 200;
        fight.Step(INPUT_DOWN | INPUT_B);
        ASSERT_EQ(fight.State(0).action, 43);
        // Gives null both for empty hands and for an object that isn't a bundle, so one check
        // covers the two.
        auto* bundle = dynamic_cast<WrapperObject*>(fight.Record(0).carried.get());
        ASSERT_NE(bundle, nullptr);
        // Inside is the very item from the floor. For the row that begins with a bundle this also
        // shows that it wasn't wrapped a second time.
        EXPECT_EQ(bundle->inner.get(), item);
        if (c.bundle) {
            EXPECT_EQ(bundle, onFloor);
        }
        for (int f = 1; f <= c.endsAt; ++f) fight.Step(0);
        const auto& frames = fight.Frames();
        EXPECT_EQ(frames[3].sounds, (std::vector<int>{50}));
        EXPECT_EQ(frames[c.endsAt - 1].player[0].action, 43);
        EXPECT_EQ(frames[c.endsAt].player[0].action, c.next);
        EXPECT_EQ(fight.Record(0).carried.get(), bundle);
    });
}

// The same pick-up of six frames as when standing, but with right and D still held she goes back
// to action 3 instead of 0.
TEST(Hempo, APickUpOutOfADashDashesOn) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHempo});
        fight.Place(0, 300, 233, true);
        fight.Run(INPUT_RIGHT | INPUT_D, 4);
        ASSERT_EQ(fight.State(0).action, 3);
        // Placed from where the dash has brought her, 10 ahead, to be within reach on the next
        // step.
        ItemOnTheFloor(fight.State(0).x + 10, 233);
        // A B press in the dash is the dash attack, which picks the item up.
        fight.Step(INPUT_RIGHT | INPUT_D | INPUT_DOWN | INPUT_B);
        ASSERT_EQ(fight.State(0).action, 43);
        EXPECT_EQ(fight.State(0).actionFrames, 0);
        fight.Run(INPUT_RIGHT | INPUT_D, 6);
        // The frame before the last is the pick-up's frame 5 and the last one frame 6, so the
        // hand-over is pinned to a single frame.
        EXPECT_EQ(fight.Frames()[fight.Frames().size() - 2].player[0].action, 43);
        EXPECT_EQ(fight.Last().player[0].action, 3);
    });
}

}  // namespace

// --- the lift and throw -----------------------------------------------------------------------------

namespace {

// hempo at x 300 facing right (or left), player 1 lying 20 ahead facing her;
// a B press lifts it: Frames()[1] is the lift's frame 0, the throw on Frames()[6].
MoveTimeline* LiftAndThrow(MoveTimeline& fight, bool right = true) {
    fight.Place(0, 300, 233, right);
    fight.Place(1, right ? 320.0f : 280.0f, 233, !right);
    // Player 1 is put into the lying state by hand instead of being knocked down first, which
    // keeps the frame numbers below fixed.
    fight.State(1).action = 33;
    fight.State(1).hitStatus = 2;
    fight.State(1).downFrames = 0;
    fight.Step(0);
    fight.Step(INPUT_B);
    // Runs until she leaves action 40, so the last recorded frame is the first one of whatever
    // follows. The cap of 70 stops a throw that never ends.
    for (int f = 0; f < 70 && fight.State(0).action == 40; ++f) fight.Step(0);
    return &fight;
}

// The throw is the lift's frame 5, 1 + 5 = 6. The count restarts there, so the tests write the
// throw's frame t as kThrow + t.
constexpr int kLiftStart = 1, kThrow = 6;

TEST(Hempo, SheLiftsADownedPlayerAndThrowsItOnFrameFive) {
    titletest::DataFolder();
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        hmtest::RunInChild([right] {
            const float side = right ? 1.0f : -1.0f;
            MoveTimeline fight({.roster = kHempo});
            LiftAndThrow(fight, right);
            const auto& frames = fight.Frames();
            for (int f = 0; f < 5; ++f) {
                SCOPED_TRACE(f);
                const hmtest::TimelinePlayer& h = frames[kLiftStart + f].player[0];
                const hmtest::TimelinePlayer& p = frames[kLiftStart + f].player[1];
                EXPECT_EQ(h.action, 40);
                EXPECT_EQ(h.animId, 22);
                EXPECT_EQ(h.airborne, 1);
                EXPECT_FLOAT_EQ(h.x, 300.0f) << "she holds still";
                EXPECT_EQ(h.partner, 1);
                EXPECT_EQ(p.action, 34);
                EXPECT_EQ(p.animId, 17);
                EXPECT_EQ(p.hitStatus, 1);
                EXPECT_EQ(p.facingRight, right ? 0 : 1) << "held facing her";
                // Player 1 was placed 20 away but is moved onto her own x from the first frame of
                // the lift.
                EXPECT_FLOAT_EQ(p.x, h.x);
                // Stays on the floor for two frames and is then held 25 up.
                EXPECT_FLOAT_EQ(p.y, f < 2 ? 0.0f : -25.0f);
                // A hair deeper than her own 233. EXPECT_FLOAT_EQ allows four float steps, and
                // 0.0001 is about seven at this size, so a plain 233 would not pass.
                EXPECT_FLOAT_EQ(p.z, 233.0001f);
            }
            const TimelineFrame& thrown = frames[kThrow];
            EXPECT_EQ(thrown.player[0].animId, 42);
            EXPECT_EQ(thrown.player[0].actionFrames, 0);
            EXPECT_EQ(thrown.player[0].scratch[1], 1);
            // She lets go on the same frame as the throw, so the hit notice has to reach player 1
            // with the hold already over.
            EXPECT_EQ(thrown.player[0].partner, -1);
            EXPECT_FLOAT_EQ(thrown.player[0].x, 300.0f - side) << "and steps back as she throws";
            EXPECT_EQ(thrown.sounds, (std::vector<int>{50}));
            // The throw is a hit notice on the partner, which this step's hit test delivers.
            for (int f = 0; f < 5; ++f) EXPECT_TRUE(frames[kLiftStart + f].notices.empty()) << f;
            ASSERT_EQ(thrown.notices.size(), 1u);
            const hmtest::TimelineNotice& n = thrown.notices[0];
            EXPECT_EQ(n.victim, 1);
            EXPECT_EQ(n.maker, 0);
            EXPECT_EQ(n.box.owner, 0);
            // scratch[0] holds the throw's attack id. The next test reads it from here to link the
            // kick to the throw.
            EXPECT_EQ(n.box.attackId, thrown.player[0].scratch[0]);
            EXPECT_FLOAT_EQ(n.box.damage, 10.0f);
            EXPECT_EQ(n.box.noBonus, 1);
            EXPECT_EQ(n.box.reaction, 6);
            EXPECT_EQ(n.box.knockDown, 1);
            EXPECT_FLOAT_EQ(n.box.knockX, 1.0f);  // forwards, the box facing her way
            EXPECT_FLOAT_EQ(n.box.knockY, -6.2f);
            EXPECT_EQ(n.box.launchStatus, 3);
            EXPECT_EQ(n.box.facingRight, right ? 1 : 0);
            EXPECT_TRUE(frames[kThrow + 1].notices.empty());
            // Equal to the box's launchStatus, so the notice took effect in the same step that
            // made it.
            EXPECT_EQ(thrown.player[1].hitStatus, 3);
            EXPECT_LT(thrown.player[1].hitPoints, frames[kThrow - 1].player[1].hitPoints);
            // Multiplying by side lets one check serve both facings: the distance comes out
            // positive when player 1 flies away from her.
            EXPECT_GT(side * (frames[kThrow + 3].player[1].x - thrown.player[1].x), 0.0f) << "flying the way she faces";
            EXPECT_EQ(frames[kThrow + 6].sounds, (std::vector<int>{3}));
        });
    }
}

// Follows the throw to its end: on the ground up to the throw's frame 29, the hop from 30, the
// kick on 38 alone, then lying down.
TEST(Hempo, AfterTheThrowSheWaitsHopsKicksAndLiesDown) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHempo});
        LiftAndThrow(fight);
        const auto& frames = fight.Frames();
        const hmtest::TimelinePlayer& waiting = frames[kThrow + 29].player[0];
        EXPECT_EQ(waiting.airborne, 0);
        EXPECT_FLOAT_EQ(frames[kThrow + 28].player[0].x, waiting.x) << "still on the ground";
        const hmtest::TimelinePlayer& hop = frames[kThrow + 30].player[0];
        EXPECT_EQ(hop.airborne, 1);
        EXPECT_FLOAT_EQ(hop.x - waiting.x, 1.0f) << "the hop goes forwards";
        // Taken from the throw's own frame, since the kick is checked below to have an id of its
        // own.
        const std::int32_t throwId = frames[kThrow].player[0].scratch[0];
        for (int t = 31; t < 45; ++t) {
            SCOPED_TRACE(t);
            // Only her own boxes count, as other players may have some out on the same frame.
            std::vector<const hmtest::TimelineBox*> own;
            for (const hmtest::TimelineBox& b : frames[kThrow + t].boxes)
                if (b.maker == 0) own.push_back(&b);
            if (t != 38) {
                EXPECT_TRUE(own.empty());
                continue;
            }
            ASSERT_EQ(own.size(), 1u);
            const hmtest::TimelineBox& kick = *own[0];
            // The box lies 10 to 45 ahead of her and 30 to 40 up, relative to her place and not in
            // world numbers.
            EXPECT_EQ(kick.Geometry(), (hmtest::BoxGeometry{10, 45, -40, -30, -18, 17}));
            EXPECT_EQ(kick.kind, 2);
            EXPECT_EQ(kick.reaction, 3);
            EXPECT_EQ(kick.knockDown, 1);
            EXPECT_FLOAT_EQ(kick.knockX, 4.5f);
            EXPECT_FLOAT_EQ(kick.knockY, 0.0f);
            // hempo's rating 1 is 2: A-points 11, times 1.6; bonus 7 - 2.
            EXPECT_FLOAT_EQ(kick.damage, 11 * 1.6f);
            EXPECT_FLOAT_EQ(kick.vulnerableBonus, 5.0f);
            EXPECT_EQ(kick.sparkKind, 1);
            // The kick names the throw's id as the one it follows, yet must carry a new id that
            // isn't 0 itself.
            EXPECT_EQ(kick.followIds[0], throwId);
            EXPECT_NE(kick.attackId, throwId);
            EXPECT_NE(kick.attackId, 0);
        }
        // The kick catches the player she threw while it still flies from the throw.
        EXPECT_EQ(frames[kThrow + 37].player[1].hitStatus, 3);
        // Points lost between frames 37 and 38 show that the kick lands on the one frame it has a
        // box.
        EXPECT_LT(frames[kThrow + 38].player[1].hitPoints, frames[kThrow + 37].player[1].hitPoints);
        // On the floor again she lies down, turned about.
        const hmtest::TimelinePlayer& end = fight.Last().player[0];
        EXPECT_EQ(end.action, 33);
        EXPECT_EQ(end.facingRight, 0);
        // She goes down by herself, so nobody may be named as the one who did it.
        EXPECT_EQ(fight.State(0).lastAttacker, -1);
        EXPECT_EQ(fight.Actions(), (std::vector<int>{0, 40, 33}));
    });
}

}  // namespace

namespace {

// Finds the first bundle in the field list, or null. A bundle in someone's hands is not in that
// list, so a find means it was thrown or put down. Nth counts from 1, hence the loop up to and
// including Count().
WrapperObject* BundleInPlay() {
    FieldObjectList* list = GetFieldObjectList();
    for (int n = 1; n <= list->Count(); ++n)
        if (auto* b = dynamic_cast<WrapperObject*>(list->Nth(n))) return b;
    return nullptr;
}

// hempo picks up an item 10 ahead of her at x 300 and stands with it wrapped.
void PickUpWrapped(MoveTimeline& fight, FieldObject** item) {
    fight.Place(0, 300, 233, true);
    *item = ItemOnTheFloor(310, 233);
    fight.Step(INPUT_DOWN | INPUT_B);
    // The pick-up ends on its frame 6; eight frames leave her standing with the bundle.
    fight.Run(0, 8);
    ASSERT_EQ(fight.State(0).action, 0);
    ASSERT_NE(dynamic_cast<WrapperObject*>(fight.Record(0).carried.get()), nullptr);
}

// Two heavy blows at 4 each use up the bundle's 8: after the first it is still in her hands with 4
// left, the second brings it to 0.
TEST(Hempo, TheBundleSheSwingsWearsWithEveryBlowAndBurstsToSetTheItemFree) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHempo});
        FieldObject* item = nullptr;
        PickUpWrapped(fight, &item);
        fight.Place(1, 345, 233, false);
        auto* bundle = dynamic_cast<WrapperObject*>(fight.Record(0).carried.get());
        // The heavy swing strikes player 1: 4 off the bundle's 8.
        fight.Step(INPUT_B);
        // Long enough for the swing to finish, so that the next B press begins a new one.
        fight.Run(0, 39);
        ASSERT_EQ(fight.Record(0).carried.get(), bundle);
        EXPECT_EQ(bundle->durability, 4);
        // Zero because the bundle is carried and the item is inside it; neither lies in the field.
        EXPECT_EQ(GetFieldObjectList()->Count(), 0);
        // The second blow spends it: it bursts and the item lies free.
        int burst = -1;
        fight.Step(INPUT_B);
        for (int f = 0; f < 20 && burst < 0; ++f) {
            const TimelineFrame& frame = fight.Step(0);
            // Sound 19 marks the burst, and the loop stops on the frame that plays it. The old
            // bundle pointer isn't read after this.
            for (int sound : frame.sounds)
                if (sound == 19) burst = f;
        }
        ASSERT_GE(burst, 0) << "the bundle's burst sounds";
        EXPECT_EQ(fight.Record(0).carried, nullptr);
        ASSERT_EQ(GetFieldObjectList()->Count(), 1);
        // The same object that was wrapped lies in the field again, not a new one.
        EXPECT_EQ(GetFieldObjectList()->Nth(1), item);
        EXPECT_EQ(BundleInPlay(), nullptr);
    });
}

// Follows the bundle's wear from 8: the landing takes 2 and leaves 6, the push takes 1 and leaves
// 5.
TEST(Hempo, TheBundleSheThrowsWearsOnLandingAndIsPushedBackAtHerByABlow) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        MoveTimeline fight({.roster = kHempo, .seats = {hmtest::Seat::Scripted, hmtest::Seat::Standing,
                                                       hmtest::Seat::Standing}});
        FieldObject* item = nullptr;
        PickUpWrapped(fight, &item);
        fight.Place(1, 420, 233, false);
        fight.Step(INPUT_A);  // the heavy throw
        WrapperObject* bundle = nullptr;
        // BundleInPlay gives null while she still holds it, so the loop first waits for the throw
        // and then for offGround to clear.
        for (int f = 0; f < 80 && !(bundle && !bundle->offGround); ++f) {
            fight.Step(0);
            bundle = BundleInPlay();
        }
        ASSERT_NE(bundle, nullptr);
        ASSERT_EQ(bundle->offGround, 0) << "it came to rest";
        EXPECT_EQ(bundle->durability, 6) << "its first landing cost 2";
        EXPECT_LT(bundle->x, 420.0f - 20.0f) << "short of player 1";
        const float restX = bundle->x;
        // Player 1 walks up to it and strikes it: it rolls back towards hempo,
        // in player 1's name now, and bowls her over.
        bool pushed = false, struckHempo = false;
        for (int f = 0; f < 120 && !struckHempo; ++f) {
            std::uint16_t word = 0;
            // Player 1 walks left until within 40 of the bundle and then presses B on every 16th
            // frame. The frames without a key between presses make each one a fresh press.
            if (!pushed) word = fight.State(1).x > restX + 40.0f ? INPUT_LEFT : (f % 16 == 0 ? INPUT_B : 0);
            const hmtest::TimelineInput inputs[4] = {{0}, {word}, {0}, {0}};
            fight.Step(inputs);
            ASSERT_EQ(BundleInPlay(), bundle);
            // The bundle was at rest, so any speed means that the blow has struck it. From then on
            // player 1 gets no keys.
            if (!pushed && bundle->vx != 0.0f) {
                pushed = true;
                EXPECT_LT(bundle->vx, 0.0f);
                EXPECT_EQ(bundle->durability, 5) << "every push costs 1";
                // The push hands the bundle over to player 1, which is what lets it strike hempo,
                // who threw it.
                EXPECT_EQ(bundle->owner, 1);
            }
            // Action 29 is hempo being bowled over; it ends the loop.
            struckHempo = fight.State(0).action == 29;
        }
        EXPECT_TRUE(pushed);
        EXPECT_TRUE(struckHempo) << "the pushed bundle strikes its first owner";
    });
}

// In a fight at the keys: down and B beside a supply item lifts it wrapped,
// and a bundle still in her hands when the fight ends goes with it, never
// kept for her next match.
TEST(Hempo, InAFightTheItemSheLiftsIsWrappedAndTheBundleIsNotKept) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        fighttest::SetUpRosters({kHempo, 9, 9, 9}, 4);  // nobody moves without keys
        KakutouScene scene;
        ASSERT_EQ(titletest::Frame(scene), 0);  // the load
        // Runs the frames before the fight until subState is 3, giving up after 400.
        for (int f = 0; f < 400 && scene.subState != 3; ++f) ASSERT_EQ(titletest::Frame(scene), 0);
        ASSERT_EQ(scene.subState, 3);
        // Clears whatever the fight has put on the floor, so that the only object she can lift is
        // the one placed next.
        GetFieldObjectList()->Clear();
        MotionState own;
        GetPlayerManager()->GetState(&own, 0);
        FieldObject* item = ItemOnTheFloor(own.x + (own.facingRight ? 10.0f : -10.0f), own.z);
        // The keys for down and B, held for a single frame and then let go.
        titletest::Keys({DIK_DOWN, DIK_X});
        ASSERT_EQ(titletest::Frame(scene), 0);
        titletest::Keys({});
        PlayerRecord* record = GetPlayerManager()->GetRecord(0);
        auto* bundle = dynamic_cast<WrapperObject*>(record->carried.get());
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->inner.get(), item);
        EXPECT_EQ(GetFieldObjectList()->Count(), 0);
        // The others fall out of the arena: she wins with the bundle in hand.
        for (int i = 1; i < kPlayerCount; ++i) {
            // GetState fills a copy, so the change reaches the player only through SetState.
            MotionState s;
            GetPlayerManager()->GetState(&s, i);
            // y grows downwards, so 300 is far below the floor.
            s.y = 300;
            s.hitPoints = 20;
            GetPlayerManager()->SetState(s, i);
        }
        int result = 0;
        for (int f = 0; f < 3000 && result == 0; ++f) {
            // Z goes down only once phaseFrames has reached 300, and is then held until the scene
            // gives a result other than 0.
            if (scene.phaseFrames >= 300) titletest::Keys({DIK_Z});
            result = titletest::Frame(scene);
        }
        EXPECT_EQ(result, 10);
        scene.handOnStream = false;
        const TeamRecord& team = GetPlayerManager()->teams[0];
        // The clamp keeps the index within members 0 to 4 whatever activeMember holds.
        EXPECT_EQ(team.members[std::clamp<int>(team.activeMember, 0, 4)].keptObject, nullptr);
        EXPECT_EQ(record->carried, nullptr);
        titletest::Keys({});
    });
}

}  // namespace

// --- A scripted fight ---------------------------------------------------------------------------------

namespace {

// The person's hempo taps down twice with B every 80 frames, and walks
// right in between.
std::uint16_t PersonsWord(int frame) {
    // Frames 1 and 3 press down with 2 left free between them, so they count as two taps, and 4
    // adds B. Frames 5 to 60 are left without keys for the ice field, and 61 to 79 walk right.
    switch (frame % 80) {
    case 1: case 3: return INPUT_DOWN;
    case 4: return INPUT_DOWN | INPUT_B;
    default: return frame % 80 > 60 ? INPUT_RIGHT : 0;
    }
}

// Plays the same seats, seed and keys twice and compares the whole runs, so a draw or a state left
// over from the first fight would show.
TEST(Hempo, AScriptedFightPlaysToItsResultTheSameTwice) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        // Pixels aren't needed here; the draw hashes are still recorded and are part of the
        // comparison.
        platform::headless::SetRasterising(false);
        // A person's hempo against computer seats of hempo, lorvanthe and sovek.
        const hmtest::FightRun first = hmtest::PlayScriptedFight({kHempo, kHempo, 8, 16}, 1414, PersonsWord);
        const hmtest::FightRun second = hmtest::PlayScriptedFight({kHempo, kHempo, 8, 16}, 1414, PersonsWord);
        EXPECT_NE(first.result, 0) << "no result in " << first.frames << " frames";
        // Without this, two runs that recorded next to nothing would still pass as equal.
        EXPECT_GT(first.drawHashes.size(), 100u);
        EXPECT_TRUE(first == second);
        // The person's ice field and the computer hempo's.
        EXPECT_TRUE(first.actions[0].count(60));
        // Seat 1 is the computer's hempo, so this shows that her own request leads to the ice
        // field in a real fight.
        EXPECT_TRUE(first.actions[1].count(60));
    });
}

}  // namespace
