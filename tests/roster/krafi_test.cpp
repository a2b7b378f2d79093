// Krafi: her counter stance from the keys, its time-out, its parry and
// answer, the blows and thrown objects each stance parries or lets through,
// the catch of a thrown weapon, the weapon stance, the dashing slash
// with its boxes and sound, the quicker dash with a kind-0 object, her
// spirit's placement and following, on the move timeline; her computer
// player's answers and draws; a scripted fight played twice alike.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "roster/krafi.h"
#include "tests/frontend/title_fixture.h"
#include "tests/roster/cpu_hook_cases.h"
#include "tests/roster/roster_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

using namespace rostertest;

constexpr std::uint16_t kA = 0x10, kB = 0x20;
constexpr int kKrafi = 12;
constexpr int kSoundSwing = 3, kSoundSlash = 36;

// Inside a child: krafi (player 0) at x 200, depth 200, facing right; player
// 1 (bofla, scripted) at `opponentX` facing left; 2 and 3 far off.
struct Bout {
    explicit Bout(float opponentX = 600)
        : fight({.roster = kKrafi, .others = {0, 2, 3},
                 .seats = {hmtest::Seat::Scripted, hmtest::Seat::Standing, hmtest::Seat::Standing}}) {
        fight.Place(0, 200, 200, true);
        fight.Place(1, opponentX, 200, false);
        fight.Place(2, 700, 300, false);
        fight.Place(3, 800, 100, false);
        self = static_cast<KakutouCharaKrafi*>(fight.Behaviour(0));
    }
    void Hold(int kind) { fight.Record(0).carried.reset(GetFieldObjectList()->CreateItem(kind)); }
    const hmtest::TimelineFrame& Both(std::uint16_t own, std::uint16_t other) {
        const hmtest::TimelineInput inputs[4] = {{own}, {other}, {}, {}};
        return fight.Step(inputs);
    }
    hmtest::MoveTimeline fight;
    KakutouCharaKrafi* self = nullptr;
};

bool Has(const std::vector<int>& sounds, int s) {
    for (int v : sounds)
        if (v == s) return true;
    return false;
}

// --- The counter stance --------------------------------------------------------------

TEST(KakutouCharaKrafi, AOnTheGroundIsTheCounterStanceThatTimesOutAtFrame59WithoutABox) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        const std::vector<TimelineFrame> frames = PlayAction(b.fight, kA, 16);
        ASSERT_EQ(frames.size(), 60u);
        EXPECT_EQ(frames[0].player[0].animId, 43);
        EXPECT_EQ(frames.back().player[0].action, 0);
        for (const TimelineFrame& f : frames) EXPECT_TRUE(OwnBoxes(f).empty());
    });
}

TEST(KakutouCharaKrafi, ABlowMeetingTheStanceIsParriedWithoutDamageAndAnsweredByTwoBoxes) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(230);
        const float full = b.fight.State(0).hitPoints;
        b.Both(kA, 0);
        b.Both(0, 0);
        // Bofla's plain B reaches her while she waits.
        int parried = -1;
        for (int k = 0; k < 20 && parried < 0; ++k) {
            const TimelineFrame& f = b.Both(0, k == 0 ? kB : 0);
            if (f.player[0].animId == 44) parried = k;
        }
        ASSERT_GE(parried, 0) << "never parried";
        // The parry's spark where the blow (190 .. 225 across, 48 to 32 up,
        // reaching 17 nearer than her) meets her: its middle, 17 higher and
        // as much again as it reaches nearer, that far nearer again.
        std::vector<hmtest::TimelineEffect> sparks;
        for (const hmtest::TimelineEffect& e : b.fight.Last().effects)
            if (e.kind == 1) sparks.push_back(e);
        ASSERT_EQ(sparks.size(), 1u);
        // Mirrored as the blow faces (bofla's, to the left), not as krafi does.
        EXPECT_EQ(sparks[0].look.flip, 0);
        EXPECT_FLOAT_EQ(sparks[0].x, 207.5f);
        EXPECT_FLOAT_EQ(sparks[0].y, -40.0f - 17.0f - 17.0f);
        EXPECT_FLOAT_EQ(sparks[0].z, 217.0f + 17.0f);
        EXPECT_EQ(b.fight.Last().player[0].action, 16);
        EXPECT_EQ(b.fight.Last().player[0].hitStatus, 4);
        EXPECT_FLOAT_EQ(b.fight.Last().player[0].hitPoints, full);
        const TimelineFrame answer = b.Both(0, 0);
        const std::vector<TimelineBox> own = OwnBoxes(answer);
        ASSERT_EQ(own.size(), 2u);
        const int rating = b.fight.Record(0).profile.ratings[0];
        const float points = kPoints[rating];
        ExpectBox(own[0], {{0, 85, -60, -22, -18, 18}, points * 2.5f, 7.0f - rating, 0, 3, true, 3.0f, -3.5f, 0});
        ExpectBox(own[1], {{0, 40, -75, -22, -18, 18}, points * 2.0f, 7.0f - rating, 0, 3, true, 3.0f, -3.5f, 0});
        EXPECT_EQ(own[0].attackId, own[1].attackId);
        EXPECT_TRUE(Has(answer.sounds, kSoundSwing));
        EXPECT_EQ(b.Both(0, 0).player[0].hitStatus, 0);
        // The answer stands her on its frame 25.
        for (int f = 3; f < 25; ++f) EXPECT_EQ(b.Both(0, 0).player[0].action, 16);
        EXPECT_EQ(b.Both(0, 0).player[0].action, 0);
    });
}

// Each stance flashes grey from its frame 2, the counter stance for 42
// frames and the weapon stance for 45; the flash fades to black, so that
// its last frame already shows plain.
TEST(KakutouCharaKrafi, TheStancesFlashGreyFor42And45FramesFromFrame2) {
    titletest::DataFolder();
    struct Case {
        const char* name;
        bool weapon;
        int frames;
    };
    for (const Case c : {Case{"counter stance", false, 42}, Case{"weapon stance", true, 45}}) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            Bout b;
            if (c.weapon) b.Hold(1);
            const std::vector<TimelineFrame> frames = PlayAction(b.fight, kA, c.weapon ? 50 : 16);
            ASSERT_EQ(frames.size(), 60u);
            std::vector<int> flashed;
            for (int f = 0; f < 59; ++f)
                if (frames[f].player[0].colourOp == 7) flashed.push_back(f);
            ASSERT_FALSE(flashed.empty());
            EXPECT_EQ(flashed.front(), 2);
            EXPECT_EQ(flashed.back(), c.frames);
            EXPECT_EQ(flashed.size(), static_cast<std::size_t>(c.frames - 1));
        });
    }
}

// --- The catch ----------------------------------------------------------------------

struct CatchCase {
    const char* name;
    int kind;
    bool inFlight;
    bool caught;
    float y = -40;  // the object's height; krafi stands at 0
};

const CatchCase kCatches[] = {
    {"a thrown kind 0", 0, true, true},
    {"a thrown kind 1", 1, true, true},
    {"a thrown kind 6", 6, true, true},
    {"a thrown kind 2 is no weapon", 2, true, false},
    {"a kind 0 not flying as a throw", 0, false, false},
    {"a thrown kind 0 just under the catch's top, 95 up", 0, true, true, -94.5f},
    {"a thrown kind 0 95 up is over it", 0, true, false, -95.0f},
};

TEST(KakutouCharaKrafi, TheStanceCatchesAThrownWeaponOutOfTheAirAndNothingElse) {
    titletest::DataFolder();
    for (const CatchCase& c : kCatches) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b;
            b.fight.Step(kA);
            b.fight.Step(0);
            FieldObject* o = GetFieldObjectList()->CreateItem(c.kind);
            ASSERT_NE(o, nullptr);
            o->x = 230;
            o->y = c.y;
            o->z = 200;
            o->facingRight = 0;
            o->pickable = 0;
            o->inFlight = c.inFlight ? 1 : 0;
            o->attackOn = c.inFlight ? 1 : 0;
            moveobj::AddToField(o);
            const TimelineFrame& f = b.fight.Step(0);
            EXPECT_EQ(f.player[0].action, c.caught ? 57 : 16);
            const FieldObject* held = b.fight.Record(0).carried.get();
            EXPECT_EQ(held != nullptr, c.caught);
            if (held) {
                EXPECT_EQ(held->kind, c.kind);
                EXPECT_EQ(held->vx, 0.0f);
                EXPECT_EQ(held->inFlight, 0);
                EXPECT_EQ(f.player[0].facingRight, 1);
                // A flash where it was caught.
                std::vector<hmtest::TimelineEffect> flashes;
                for (const hmtest::TimelineEffect& e : f.effects)
                    if (e.kind == 0) flashes.push_back(e);
                ASSERT_EQ(flashes.size(), 1u);
                // Mirrored as the weapon flew (to the left), not as she now faces.
                EXPECT_EQ(flashes[0].look.flip, 0);
                EXPECT_FLOAT_EQ(flashes[0].x, 230.0f);
                EXPECT_FLOAT_EQ(flashes[0].y, c.y);
                EXPECT_FLOAT_EQ(flashes[0].z, 200.0f);
                for (int k = 1; k < 8; ++k) EXPECT_EQ(b.fight.Step(0).player[0].action, 57);
                EXPECT_EQ(b.fight.Step(0).player[0].action, 0);
                EXPECT_NE(b.fight.Record(0).carried.get(), nullptr);
            }
        });
    }
}

// A weapon dosmel sends into her gap is caught before it rises out of sight;
// in krafi's hands it is a plain weapon again, so her own throw from the air
// flies and falls where she threw it instead of dropping from the sky on
// someone later.
TEST(KakutouCharaKrafi, AWeaponCaughtOnItsWayIntoDosmelsGapIsThrownLikeAnyOther) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        constexpr int kDosmel = 11;
        hmtest::MoveTimeline fight({.roster = kKrafi, .others = {kDosmel, 2, 3},
                                    .seats = {hmtest::Seat::Scripted, hmtest::Seat::Standing,
                                              hmtest::Seat::Standing}});
        fight.Place(0, 200, 200, true);
        fight.Place(1, 290, 200, false);
        fight.Place(2, 700, 300, false);
        fight.Place(3, 800, 100, false);
        fight.Record(1).carried.reset(GetFieldObjectList()->CreateItem(0));
        fight.Record(1).carried->pickable = 0;  // as picked up
        fight.Run(0, 2);                        // in her hands
        const hmtest::TimelineInput both[4] = {{kA}, {kA}, {}, {}};
        fight.Step(both);
        ASSERT_EQ(fight.State(1).action, 56) << "dosmel's gap throw";
        ASSERT_EQ(fight.State(0).action, 16) << "krafi's counter stance";
        for (int f = 0; f < 40 && fight.State(0).action != 57; ++f) fight.Step(0);
        ASSERT_EQ(fight.State(0).action, 57) << "never caught";
        const FieldObject* held = fight.Record(0).carried.get();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->skyStrike, 0);
        fight.Place(1, 700, 260, false);
        fight.Run(0, 10);
        ASSERT_EQ(fight.State(0).action, 0);
        Jumped(fight);
        fight.Step(kA);
        ASSERT_EQ(fight.State(0).action, 53) << "the air throw";
        for (int f = 0; f < 20 && fight.Record(0).carried; ++f) fight.Step(0);
        ASSERT_EQ(fight.Record(0).carried, nullptr) << "let go";
        const FieldObject* thrown = GetFieldObjectList()->head.next;
        ASSERT_NE(thrown, nullptr);
        ASSERT_EQ(thrown->next, nullptr);
        for (int f = 0; f < 120 && thrown->inFlight; ++f) {
            SCOPED_TRACE(f);
            ASSERT_GT(thrown->y, -200.0f) << "risen out of sight";
            fight.Step(0);
            ASSERT_EQ(GetFieldObjectList()->head.next, thrown);
        }
        EXPECT_EQ(thrown->inFlight, 0) << "it came to rest where she threw it";
    });
}

// --- Which blows the stances parry -----------------------------------------------------

// A box standing over krafi (x 200, depth 200) on one frame of a stance:
// whose side, whether a thrown object put it into play and of which class,
// whether it gives a counter bonus.
struct ParryCase {
    const char* name;
    bool weaponStance;  // holding a kind-1 object; else the empty-handed counter stance
    int frame;
    std::int16_t side;
    bool thrown;
    std::int16_t objectClass;
    bool noBonus;
    bool parried;
    bool hurts;  // not parried: it strikes her
    float x0 = 190, x1 = 215;  // the box across
};

const ParryCase kParries[] = {
    {"counter stance: a blow", false, 5, 1, false, 0, false, true, false},
    {"counter stance: a light thrown object is let through", false, 5, 1, true, 1, false, false, true},
    {"counter stance: a blow without counter bonus is let through", false, 5, 1, false, 0, true, false, true},
    {"counter stance: her own side's box is never parried", false, 5, 0, false, 0, false, false, false},
    {"counter stance: frame 1 is too early", false, 1, 1, false, 0, false, false, true},
    {"counter stance: frame 26 is the last", false, 26, 1, false, 0, false, true, false},
    {"counter stance: frame 27 is too late", false, 27, 1, false, 0, false, false, true},
    {"weapon stance: a blow", true, 5, 1, false, 0, false, true, false},
    {"weapon stance: a thrown object of class 2 is parried", true, 5, 1, true, 2, false, true, false},
    {"weapon stance: a thrown object of class 3 is let through", true, 5, 1, true, 3, false, false, true},
    {"weapon stance: a blow without counter bonus is parried", true, 5, 1, false, 0, true, true, false},
    {"weapon stance: her own side's box is never parried", true, 5, 0, false, 0, false, false, false},
    {"weapon stance: frame 33 is the last", true, 33, 1, false, 0, false, true, false},
    {"weapon stance: frame 34 is too late", true, 34, 1, false, 0, false, false, true},
    // The stances reach 20 (24 with a weapon) to each side of her.
    {"counter stance: a box from 20 ahead", false, 5, 1, false, 0, false, true, false, 220, 260},
    {"counter stance: a box from 21 ahead", false, 5, 1, false, 0, false, false, false, 221, 260},
    {"counter stance: a box to 20 behind", false, 5, 1, false, 0, false, true, false, 140, 180},
    {"counter stance: a box to 21 behind", false, 5, 1, false, 0, false, false, false, 140, 179},
    {"weapon stance: a box from 24 ahead", true, 5, 1, false, 0, false, true, false, 224, 260},
    {"weapon stance: a box from 25 ahead", true, 5, 1, false, 0, false, false, false, 225, 260},
    {"weapon stance: a box to 24 behind", true, 5, 1, false, 0, false, true, false, 140, 176},
    {"weapon stance: a box to 25 behind", true, 5, 1, false, 0, false, false, false, 140, 175},
};

TEST(KakutouCharaKrafi, TheStancesParryBlowsAndLetThrownObjectsThroughByTheirClass) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        for (const ParryCase& c : kParries) {
            SCOPED_TRACE(c.name);
            b.fight.Run(0, 3);  // no press of the last case left in the history
            Fresh(b.fight);
            GetFieldObjectList()->Clear();  // a weapon dropped in the last case
            b.fight.Place(0, 200, 200, true);
            b.fight.Run(0, 2);
            if (c.weaponStance) b.Hold(1);
            b.fight.Step(kA);
            ASSERT_EQ(b.fight.Last().player[0].action, c.weaponStance ? 50 : 16);
            ASSERT_EQ(b.fight.Last().player[0].actionFrames, 0);
            for (int f = 1; f < c.frame; ++f) b.fight.Step(0);
            const float full = b.fight.State(0).hitPoints;
            // Put into play between two steps, it stands through the next one.
            auto* box = new AttackBox;
            box->x0 = c.x0;
            box->x1 = c.x1;
            box->y0 = -60;
            box->y1 = -20;
            box->z0 = 190;
            box->z1 = 210;
            box->owner = c.side;
            box->attackId = GetAttackList()->NextId();
            box->damage = 5;
            box->sparkKind = 0;
            box->fromObject = c.thrown ? 1 : 0;
            box->guardClass = c.objectClass;
            box->noBonus = c.noBonus ? 1 : 0;
            GetAttackList()->Add(box);
            const hmtest::TimelinePlayer& p = b.fight.Step(0).player[0];
            EXPECT_EQ(p.animId == 44, c.parried);
            EXPECT_EQ(p.hitPoints < full, c.hurts);
        }
    });
}

// --- The weapon stance and the dashing slash ------------------------------------------

TEST(KakutouCharaKrafi, AWithAWeaponIsTheWeaponStanceAndWithAnyOtherObjectTheThrow) {
    titletest::DataFolder();
    struct Case {
        int kind;
        bool stance;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{6, true}, Case{2, false}}) {
        SCOPED_TRACE(c.kind);
        hmtest::RunInChild([&] {
            Bout b;
            b.Hold(c.kind);
            const TimelineFrame& f = b.fight.Step(kA);
            EXPECT_EQ(f.player[0].action, 50);
            if (!c.stance) {
                EXPECT_NE(f.player[0].animId, 43);
                return;
            }
            EXPECT_EQ(f.player[0].animId, 43);
            for (int k = 1; k < 59; ++k) EXPECT_EQ(b.fight.Step(0).player[0].action, 50);
            EXPECT_EQ(b.fight.Step(0).player[0].action, 0);
            EXPECT_NE(b.fight.Record(0).carried.get(), nullptr) << "the stance keeps the weapon";
        });
    }
}

TEST(KakutouCharaKrafi, TheWeaponStanceParriesABlowAndAnswersWithAGuardAndTwoStrikes) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(230);
        b.Hold(1);
        const float full = b.fight.State(0).hitPoints;
        b.Both(kA, 0);
        b.Both(0, 0);
        int parried = -1;
        for (int k = 0; k < 20 && parried < 0; ++k)
            if (b.Both(0, k == 0 ? kB : 0).player[0].animId == 44) parried = k;
        ASSERT_GE(parried, 0) << "never parried";
        EXPECT_EQ(b.fight.Last().player[0].action, 50);
        EXPECT_FLOAT_EQ(b.fight.Last().player[0].hitPoints, full);
        const BoxGeometry guard = {0, 43, -80, 0, -18, 18};
        const BoxGeometry strikes[] = {{0, 95, -60, -22, -18, 18}, {0, 45, -75, -22, -18, 18}};
        const PlayerRecord& own = b.fight.Record(0);
        const float strike = b.self->ScaleByLevel(own.profile.ratings[2], own.state, own.carried->power) * 2.5f;
        for (int f = 1; f < 25; ++f) {
            SCOPED_TRACE(f);
            const TimelineFrame t = b.Both(0, 0);
            EXPECT_EQ(t.player[0].action, 50);
            EXPECT_EQ(t.player[0].hitStatus, f < 10 ? 4 : 0);
            const std::vector<TimelineBox> own = OwnBoxes(t);
            const size_t expected = (f <= 15 ? 1u : 0u) + (f <= 9 ? 2u : 0u);
            ASSERT_EQ(own.size(), expected);
            if (f <= 15) {
                ExpectGeometry(own[0], guard);
                EXPECT_EQ(own[0].kind, 10);
                EXPECT_EQ(own[0].damage, 0.0f);
            }
            for (size_t i = 1; i < own.size(); ++i) {
                ExpectGeometry(own[i], strikes[i - 1]);
                EXPECT_EQ(own[i].reaction, 3);
                EXPECT_FLOAT_EQ(own[i].knockX, 3.5f);
                EXPECT_FLOAT_EQ(own[i].knockY, -3.5f);
                EXPECT_EQ(own[i].knockDown, 1);
                EXPECT_EQ(own[i].sparkKind, 0);
                EXPECT_FLOAT_EQ(own[i].damage, strike);
                EXPECT_NE(own[i].attackId, own[0].attackId);
            }
        }
        EXPECT_EQ(b.Both(0, 0).player[0].action, 0);
        EXPECT_NE(b.fight.Record(0).carried.get(), nullptr);
    });
}

// The draws given to frame f of the dashing slash: the trail's first
// jitter and (before frame 15) its second, reaching both ends of r(20).
int TrailDraw(int f, int which) { return which == 0 ? (7 * f) % 20 : (11 * f + 3) % 20; }

// The slash's trail on frame f for krafi at p, its jitters drawn as
// TrailDraw gives them: two stretched glows behind her, anchored at their
// bottoms, the second half as bright; widening in height to frame 6,
// stretching longer and fading out from frame 15.
std::vector<hmtest::EffectRow> SlashTrail(const hmtest::TimelinePlayer& p, int f) {
    if (f < 2 || f > 25) return {};
    float h = 1.0f, v = 1.0f, l = 1.0f;
    if (f < 6) h = 0.2f * static_cast<float>(f - 1);
    if (f >= 15) {
        v = 1.0f + 0.1f * static_cast<float>(f - 14);
        h = l = std::max(1.0f - 0.1f * static_cast<float>(f - 14), 0.0f);
    }
    const float j = static_cast<float>(TrailDraw(f, 0) - 10) * 0.01f;
    const float k = f >= 15 ? j : static_cast<float>(TrailDraw(f, 1) - 10) * 0.05f;
    const bool right = p.facingRight != 0;
    const hmtest::EffectRow glow = {
        .anim = 0, .x = p.x - Dir(right) * (30.0f + 70.0f * (1.0f - h)), .y = p.y + 10.0f + 13.0f * (1.0f - v),
        .z = p.z,
        .look = hmtest::EffectLook{.life = 1, .fadeStart = 2, .drawFlags = DRAW_CENTER_X | DRAW_BOTTOM,
                                   .flip = right, .scaleX = (1.0f + j) * v}};
    hmtest::EffectRow first = glow, second = glow;
    first.look->scaleY = (1.0f + j) * h;
    first.look->colour = OpaqueGrey(static_cast<int>(l * 128.0f));
    second.look->scaleY = (1.0f + k) * h;
    second.look->colour = OpaqueGrey(static_cast<int>(l * 64.0f));
    return {first, second};
}

TEST(KakutouCharaKrafi, BOutOfADashWithAWeaponIsTheDashingSlash) {
    titletest::DataFolder();
    for (const bool right : {true, false}) hmtest::RunInChild([right] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        // Facing left she dashes from 600 toward the open floor on her left.
        Bout b(right ? 600 : 900);
        if (!right) b.fight.Place(0, 600, 200, false);
        const float dir = right ? 1.0f : -1.0f;
        b.Hold(0);
        b.self->Dash(&b.fight.Record(0), 3);
        const float before = b.fight.State(0).x;
        b.fight.Step(right ? INPUT_RIGHT : INPUT_LEFT);
        ASSERT_EQ(b.fight.State(0).action, 3);
        const float pace = dir * (b.fight.State(0).x - before);  // her dash with the weapon
        // Every frame's draws chosen, so that the trail's jitters are known.
        std::vector<TimelineFrame> frames;
        for (int f = 0; f <= 30; ++f) {
            hm::srand(SeedGiving({Remainder(20, TrailDraw(f, 0)), Remainder(20, TrailDraw(f, 1))}));
            frames.push_back(b.fight.Step(f == 0 ? kB : 0));
            ASSERT_EQ(frames.back().player[0].action, f < 30 ? 56 : 0) << f;
        }
        EXPECT_EQ(frames[0].player[0].animId, 41);
        const FieldObject& w = *b.fight.Record(0).carried;
        const BoxGeometry slash = {-static_cast<float>(w.swingBox[2]) - 35, -static_cast<float>(w.swingBox[0]),
                                   static_cast<float>(w.swingBox[1]) + 20, static_cast<float>(w.swingBox[3]) + 15,
                                   -18, 17};
        PlayerRecord& r = b.fight.Record(0);
        const float damage = b.self->ScaleByLevel(r.profile.ratings[2], r.state, w.power) * 2.75f;
        // As fast as her dash with the weapon and 5.5 more, slowing in
        // thirteenths from frame 8.
        EXPECT_GT(pace, 3.0f);
        const float rush = pace + 5.5f;
        std::int16_t id = 0;
        for (int f = 0; f < 30; ++f) {
            SCOPED_TRACE(f);
            if (f >= 1 && f < 20) {
                const float step = f < 8 ? rush : rush * static_cast<float>(20 - f) / 13.0f;
                EXPECT_NEAR(dir * (frames[f].player[0].x - frames[f - 1].player[0].x), step, 1e-3);
            }
            EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(frames[f], 0), SlashTrail(frames[f].player[0], f)));
            const std::vector<TimelineBox> own = OwnBoxes(frames[f]);
            if (f < 2 || f > 7) {
                EXPECT_TRUE(own.empty());
                continue;
            }
            ASSERT_EQ(own.size(), 1u);
            ExpectGeometry(own[0], slash);
            EXPECT_FLOAT_EQ(own[0].knockY, -6.3f);
            EXPECT_FLOAT_EQ(own[0].damage, damage);
            if (id == 0) id = own[0].attackId;
            EXPECT_EQ(own[0].attackId, id);
            EXPECT_EQ(Has(frames[f].sounds, kSoundSlash), f == 2);
        }
        // Forward all the way, then standing still from frame 20.
        EXPECT_GT(dir * frames[19].player[0].x, dir * frames[18].player[0].x);
        EXPECT_FLOAT_EQ(frames[21].player[0].x, frames[20].player[0].x);
        EXPECT_EQ(frames.back().player[0].action, 0);
    });
}

// B with a weapon is the dashing slash out of a skid as out of a dash;
// standing or walking with it, dashing empty-handed or with an object that
// is no weapon, it is no slash.
TEST(KakutouCharaKrafi, BOutOfADashEmptyHandedOrStandingWithAWeaponIsNoSlash) {
    const struct {
        const char* name;
        int action;  // what she is doing
        int held;    // the kind in her hands, -1 none
        bool slash;
    } cases[] = {
        {"standing with a weapon", 0, 0, false},    {"walking with a weapon", 1, 0, false},
        {"skidding with a weapon", 4, 0, true},     {"dashing empty-handed", 3, -1, false},
        {"dashing with no weapon", 3, 2, false},
    };
    titletest::DataFolder();
    for (const auto& c : cases) hmtest::RunInChild([&] {
        SCOPED_TRACE(c.name);
        Bout b;
        if (c.held >= 0) b.Hold(c.held);
        PlayerRecord& own = b.fight.Record(0);
        if (c.action == 1) b.fight.Step(INPUT_RIGHT);
        if (c.action == 3) b.self->Dash(&own, 3);
        if (c.action == 4) b.self->Skid(&own, 4);
        ASSERT_EQ(b.fight.State(0).action, c.action);
        EXPECT_EQ(b.fight.Step(kB).player[0].action == 56, c.slash);
    });
}

// --- Dash and take-off with a kind-0 object ------------------------------------------

TEST(KakutouCharaKrafi, OnlyAKindZeroObjectMakesTheDashAndTakeOffOneLevelQuicker) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        PlayerRecord& r = b.fight.Record(0);
        const MotionState& s = b.fight.State(0);
        const int rating = 3;
        const float plain = b.self->KakutouChara::RunSpeed(&r, rating, s, 0);
        const float quicker = b.self->KakutouChara::RunSpeed(&r, rating, s, 1);
        const std::int16_t takeOff = b.self->KakutouChara::JumpStartup(&r, rating, s, 0);
        ASSERT_NE(plain, quicker);
        struct Case {
            int kind;  // -1: empty hands
            bool quick;
        };
        for (const Case c : {Case{-1, false}, Case{0, true}, Case{1, false}, Case{6, false}}) {
            SCOPED_TRACE(c.kind);
            if (c.kind < 0)
                r.carried.reset();
            else
                b.Hold(c.kind);
            EXPECT_FLOAT_EQ(b.self->RunSpeed(&r, rating, s, 0), c.quick ? quicker : plain);
            EXPECT_EQ(b.self->JumpStartup(&r, rating, s, 0), c.quick ? takeOff - 1 : takeOff);
        }
    });
}

// --- The spirit -------------------------------------------------------------------

TEST(KakutouCharaKrafi, TheSpiritIsPlacedOnTheFirstFrameEvenInTheAirAndThenClosesFivePercent) {
    titletest::DataFolder();
    // Krafi stands at x 200: the spirit is placed 40 behind her and rests
    // 30 behind, on whichever side her back is.
    const struct {
        int facingRight;
        float placed, closed;
    } cases[] = {
        {1, 160.0f, 160.5f},  // rest point 170: 5 % of 10
        {0, 240.0f, 239.5f},  // rest point 230: 5 % of -10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facingRight);
        hmtest::RunInChild([&c] {
            Bout b;
            b.fight.State(0).y = -50;
            b.fight.State(0).airborne = 1;
            b.fight.State(0).facingRight = static_cast<std::uint8_t>(c.facingRight);
            b.self->spirit[0] = b.self->spirit[1] = b.self->spirit[2] = -1000.0f;
            EXPECT_FLOAT_EQ(b.self->spirit[0], -1000.0f);
            b.self->AfterAction(&b.fight.Record(0));
            EXPECT_FLOAT_EQ(b.self->spirit[0], c.placed);
            EXPECT_FLOAT_EQ(b.self->spirit[1], -90.0f);
            EXPECT_FLOAT_EQ(b.self->spirit[2], 200.0f);
            // Rest point 85 above her: 5 % of 5 down, plus the wobbles at 0 degrees.
            b.self->AfterAction(&b.fight.Record(0));
            EXPECT_FLOAT_EQ(b.self->spirit[0], c.closed);
            EXPECT_FLOAT_EQ(b.self->spirit[1], -90.0f + 0.5f + 0.25f);
            EXPECT_FLOAT_EQ(b.self->wobbleAcross, 1.0f);
            EXPECT_FLOAT_EQ(b.self->wobbleDown, 0.75f);
        });
    }
}

// The spirit's pictures on a frame for krafi at p with the spirit at
// `spirit`: its body, dark in her tint an eighth as bright, and one
// particle of its trail rising and shrinking: on an even frame a smoke
// drifting (d0 - d1) * 0.015 across and turned `turn` degrees, on an odd
// one an ember.
std::vector<hmtest::EffectRow> SpiritPictures(const hmtest::TimelinePlayer& p, const float* spirit, int d0, int d1,
                                              int turn) {
    const bool right = p.facingRight != 0;
    const auto eighth = [&p](int shift) { return ((p.tint >> shift) & 0xFFu) / 8u; };
    const hmtest::EffectRow at = {.anim = 1, .x = spirit[0], .y = spirit[1], .z = spirit[2],
                                  .look = hmtest::EffectLook{.life = 4, .fadeStart = 1,
                                                             .colour = 0xFF000000u | eighth(16) << 16 | eighth(8) << 8 | eighth(0),
                                                             .fadeOutGrey = 32, .flip = right, .scaleX = 0.7f,
                                                             .scaleY = 0.7f}};
    hmtest::EffectRow particle = at;
    particle.look->fadeStart = 1;
    particle.look->vy = -2.1f;
    particle.look->growthX = particle.look->growthY = -0.0012f;
    if (p.actionFrames % 2 == 0) {
        particle.anim = 2;
        particle.look->life = 35;
        particle.look->colour = 0xFF303030;
        particle.look->fadeOutGrey = 48;
        particle.look->angle = Radians(static_cast<float>(turn));
        particle.look->pivotX = particle.look->pivotY = 25;
        particle.look->vx = static_cast<float>(d0 - d1) * 0.015f;
    } else {
        particle.look->life = 30;
        particle.look->colour = 0xFF0C0C0C;
        particle.look->fadeOutGrey = 12;
    }
    return {at, particle};
}

// Standing, white: a body of grey 31 and a particle each frame; under a
// tint the body takes an eighth of each of its colours.
TEST(KakutouCharaKrafi, TheSpiritDrawsABodyAndOneTrailParticleAFrameFromHerSheet) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.fight.Run(0, 2);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            if (k == 2) b.fight.State(0).tint = 0xFF4080C7;
            hm::srand(SeedGiving({Remainder(30, 29), Remainder(30, 0), Remainder(360, 359)}));
            const TimelineFrame& f = b.fight.Step(0);
            if (k == 2) {
                ASSERT_EQ(f.player[0].tint, 0xFF4080C7u);
            }
            EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(f), SpiritPictures(f.player[0], b.self->spirit, 29, 0, 359)));
        }
    });
}

// On an even frame the trail's particle is turned by the frame's third
// draw, r(360) degrees, after the two of its drift.
TEST(KakutouCharaKrafi, TheSpiritsEvenTrailParticleIsTurnedByItsDraw) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.fight.Run(0, 3);
        if (b.fight.State(0).actionFrames % 2 == 0) b.fight.Step();
        // A seed whose turn shows a remainder of 360 beyond a half turn.
        unsigned seed = 1;
        int d0 = 0, d1 = 0, turn = 0;
        for (;; ++seed) {
            hm::srand(seed);
            d0 = hm::rand() % 30;
            d1 = hm::rand() % 30;
            const int v = hm::rand();
            turn = v % 360;
            if (turn >= 180 && v >= 360 && d0 != d1) break;
        }
        hm::srand(seed);
        const TimelineFrame& f = b.fight.Step();
        ASSERT_EQ(f.player[0].actionFrames % 2, 0);
        EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(f), SpiritPictures(f.player[0], b.self->spirit, d0, d1, turn)));
    });
}

// --- The computer player ------------------------------------------------------------

TEST(BattleCPUKrafi, AttackHook1PressesAInTheLaneWithinLevelOffset95OneTimeIn32) {
    BattleCPUKrafi cpu;
    ExpectLaneHook(cpu, &CPUController::AttackHook1,
                   {
                       {"ahead in the window, the chance comes up", true, 50, 0, 0, true, kA, 1},
                       {"behind in the window (the level offset ignores the facing)", false, 94, 0, 0, true, kA, 1},
                       {"at 95, out of the window: still draws", true, 95, 0, 0, true, 0, 1},
                       {"the chance fails", true, 50, 0, 0, false, 0, 1},
                       {"out of the lane: no draw", true, 50, 18, 0, true, 0, 0},
                       {"the target not open: no draw", true, 50, 0, 1, true, 0, 0},
                   },
                   32);
    // Reeling targets (actions 28 and 29) and a held object are left alone.
    for (int action : {28, 29}) {
        Duel duel;
        duel.aim().x = duel.own().x + 50;
        duel.aim().action = action;
        cpu.target = 1;
        hm::srand(SeedWithFirstChance(32, true));
        EXPECT_EQ(cpu.AttackHook1(nullptr, &duel.players[0], duel.players.get()), 0);
    }
    Duel duel;
    duel.aim().x = duel.own().x + 50;
    duel.players[0].carried.reset(new FieldObject());
    cpu.target = 1;
    hm::srand(SeedWithFirstChance(32, true));
    EXPECT_EQ(cpu.AttackHook1(nullptr, &duel.players[0], duel.players.get()), 0);
}

// --- A whole fight ----------------------------------------------------------------------

TEST(KakutouCharaKrafi, AScriptedFightOfKeysAndComputerKrafisPlaysTwiceAlike) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            titletest::StartTitle();
            // Krafi at the keys against computer krafi, bofla and krafi.
            const MixedFight first = RunMixedFight({12, 12, 0, 12}, DIK_X, 5);
            EXPECT_NE(first.result, 0);
            ExpectSameFight(first, RunMixedFight({12, 12, 0, 12}, DIK_X, 5));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

}  // namespace
