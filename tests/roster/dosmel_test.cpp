// Dosmel: the swallow from the keys and where it is refused, the gap that
// holds the victim and lets it out (above the third player or the middle,
// sooner when it mashes, and always: after she is knocked out, when the
// fight is decided, never touching a record made anew), the gap throw and
// its cooldown, on the move timeline; her computer player's answers and
// draws; a scripted fight of keys and computer seats played twice alike.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "platform/d3d/draw_record.h"
#include "roster/dosmel.h"
#include "tests/chara/cpu_fighters_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"
#include "tests/support/programme.h"
#include "tools/lib/assets.h"

namespace {

constexpr std::uint16_t kA = 0x10, kB = 0x20;
constexpr int kDosmel = 11;
constexpr int kSoundGap = 39, kSoundSwing = 3;

// Inside a child: dosmel (player 0) at x 200, depth 200, facing right;
// player 1 lies down 20 ahead of her; players 2 and 3 stand far off.
struct Bout {
    explicit Bout(hmtest::Seat victimSeat = hmtest::Seat::Standing)
        : fight({.roster = kDosmel, .others = {1, 2, 3}, .seats = {victimSeat, hmtest::Seat::Standing,
                                                                     hmtest::Seat::Standing}}) {
        fight.Place(0, 200, 200, true);
        fight.Place(1, 220, 200, false);
        fight.Place(2, 500, 230, false);
        fight.Place(3, 600, 160, false);
        self = static_cast<KakutouCharaDosmel*>(fight.Behaviour(0));
    }
    void LayDown(int i) {
        MotionState& s = fight.State(i);
        s.action = 33;
        s.hitStatus = 2;
        s.downFrames = 0;
    }
    void TakeOut(int i) { fight.State(i).inPlay = 0; }
    const MotionState& Victim() { return fight.State(1); }
    // B on the downed player: the swallow begins; true when it did.
    bool Swallow() {
        LayDown(1);
        fight.Step(kB);
        return fight.State(0).action == 57;
    }
    // The swallow run up to the frame its gap opens (the gap's first frame).
    void OpenGap() {
        ASSERT_TRUE(Swallow());
        fight.Run(0, 6);
        ASSERT_EQ(self->gapTimer, 349);
    }
    // Frames on until the victim has come out of the gap (timer 35 done),
    // at most `limit`; the frames stepped, -1 when it stayed in.
    int UntilOut(int limit) {
        for (int k = 1; k <= limit; ++k) {
            fight.Step();
            if (self->gapTimer <= 34) return k;
        }
        return -1;
    }

    hmtest::MoveTimeline fight;
    KakutouCharaDosmel* self = nullptr;
};

bool Has(const std::vector<int>& sounds, int s) { return std::find(sounds.begin(), sounds.end(), s) != sounds.end(); }

// --- The swallow -------------------------------------------------------------------

struct SwallowCommandCase {
    const char* name;
    std::function<void(Bout&)> before;
    int action;  // after B on the frame
};

const SwallowCommandCase kSwallowCommands[] = {
    {"a downed player in reach: the swallow", [](Bout& b) { b.LayDown(1); }, 57},
    {"nobody down: the base's B", [](Bout&) {}, 12},
    {"the downed player out of reach: the base's B", [](Bout& b) {
         b.fight.Place(1, 260, 200, false);
         b.LayDown(1);
     }, 12},
    {"a gap already running: the base's lift", [](Bout& b) {
         b.LayDown(1);
         b.self->gapTimer = 100;
     }, 40},
    {"in a cooldown: nothing", [](Bout& b) {
         b.LayDown(1);
         b.fight.State(0).attackCooldown = 5;
     }, 0},
    {"an object in the hands: its swing", [](Bout& b) {
         b.LayDown(1);
         b.fight.Record(0).carried.reset(GetFieldObjectList()->CreateItem(0));
     }, 45},
};

TEST(KakutouCharaDosmel, BOnADownedPlayerSwallowsItAndNothingElseDoes) {
    titletest::DataFolder();
    for (const SwallowCommandCase& c : kSwallowCommands) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b;
            c.before(b);
            b.fight.Step(kB);
            EXPECT_EQ(b.fight.State(0).action, c.action);
        });
    }
}

TEST(KakutouCharaDosmel, TheSwallowHoldsTheVictimDownOpensTheGapOnFrame6AndStandsOnFrame42) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        ASSERT_TRUE(b.Swallow());
        EXPECT_EQ(b.self->victim, 1);
        EXPECT_EQ(b.fight.State(0).animId, 41);
        EXPECT_EQ(b.fight.State(0).vulnerable, 1);
        for (int f = 1; f <= 42; ++f) {
            SCOPED_TRACE(f);
            const hmtest::TimelineFrame& t = b.fight.Step();
            EXPECT_EQ(t.player[0].action, f < 42 ? 57 : 0);
            if (f <= 5) {
                EXPECT_EQ(t.player[1].hitStatus, 1);
                EXPECT_EQ(b.self->gapTimer, 0);
            }
            EXPECT_EQ(Has(t.sounds, kSoundGap), f == 6);
            if (f == 6) {
                EXPECT_EQ(b.self->gapTimer, 349);  // 350, and this frame's count
                EXPECT_FLOAT_EQ(b.self->entryGap[0], 220.0f);
                EXPECT_FLOAT_EQ(b.self->entryGap[2], 200.0f);
            }
        }
    });
}

// --- The gap ---------------------------------------------------------------------------

struct ExitCase {
    const char* name;
    std::vector<int> out;   // players taken out of play as the gap opens
    int frames;             // from the gap's first frame to the victim's drop
    float x, y, z;          // where it comes out (30 below the exit gap)
    int target;
    float step = 0;         // the height of the floor player 2 stands on
};

const ExitCase kExitCases[] = {
    {"three in play: above the third player, 315 frames on", {3}, 315, 500, -90, 230, 2},
    {"two in play: over the middle, 90 frames sooner", {2, 3}, 225, 378, -90, 208, -1},
    {"the third player on a step 40 high: 120 above it", {3}, 315, 500, -130, 230, 2, -40},
    {"the third player on a step 60 high: no higher than 165", {3}, 315, 500, -135, 230, 2, -60},
};

// Inside a child, after the timeline's arena: its floor with a step of the
// given height under player 2 (x 500, depth 230).
void StepUnderPlayer2(float height) {
    StageSet* stage = GetStageSet();
    stage->Destroy();
    ASSERT_TRUE(stage->Create(1));
    const hm::tools::Bytes file = hm::tools::MakeRecordFile(
        {hm::tools::StageBox(2, {0, 0, 0}, 1000, 500), hm::tools::StageBox(2, {460, height, 190}, 540, 270)});
    ASSERT_TRUE(StageOpen().ParseStage(&stage->stages[0], file.data(), file.size()));
}

TEST(KakutouCharaDosmel, TheGapLetsTheVictimOutAboveTheThirdPlayerOrOverTheMiddle) {
    titletest::DataFolder();
    for (const ExitCase& c : kExitCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b;
            if (c.step != 0) {
                StepUnderPlayer2(c.step);
                b.fight.State(2).y = c.step;
            }
            for (int i : c.out) b.TakeOut(i);
            b.OpenGap();
            const float startY = b.Victim().y;
            std::vector<float> heights;
            int exitSound = -1, drop = -1;
            for (int k = 1; k <= c.frames + 2; ++k) {
                const hmtest::TimelineFrame& t = b.fight.Step();
                heights.push_back(t.player[1].y);
                if (Has(t.sounds, kSoundGap)) exitSound = k;
                if (drop == -1 && b.self->gapTimer == 34) {
                    drop = k;
                    EXPECT_NEAR(b.self->exitGap[0], c.x, 1e-3);
                    EXPECT_NEAR(b.self->exitGap[1], c.y - 30.0f, 1e-3);
                    EXPECT_NEAR(b.self->exitGap[2], c.z, 1e-3);
                    EXPECT_EQ(b.self->exitTarget, c.target);
                }
            }
            EXPECT_EQ(drop, c.frames);
            EXPECT_EQ(exitSound, c.frames - 5);
            // Sinking 2 a frame at timer 340 to 331, away far above from 330.
            EXPECT_FLOAT_EQ(heights[8], startY);
            for (int k = 10; k <= 19; ++k) EXPECT_FLOAT_EQ(heights[k - 1], startY + 2.0f * (k - 9)) << k;
            EXPECT_FLOAT_EQ(heights[19], -1200.0f);
            EXPECT_FLOAT_EQ(heights[c.frames - 2], -1200.0f);
            // The slam takes it: out of the gap into the slam reaction.
            EXPECT_EQ(b.fight.Frames()[b.fight.Frames().size() - 3].player[1].action, 32);
        });
    }
}

// Whichever seat dosmel sits in, the exit opens above the one player in
// play who is neither she nor her victim.
TEST(KakutouCharaDosmel, TheExitOpensAboveNeitherHerNorHerVictimInAnySeat) {
    const struct {
        int seat, victim, out, target;  // player indices
    } cases[] = {{1, 0, 3, 2}, {2, 1, 3, 0}, {3, 0, 1, 2}};
    titletest::DataFolder();
    for (const auto& c : cases) hmtest::RunInChild([&] {
        SCOPED_TRACE(testing::Message() << "dosmel in seat " << c.seat + 1);
        hmtest::TimelineSetup setup{.roster = 0};
        setup.others[c.seat - 1] = kDosmel;
        hmtest::MoveTimeline fight(setup);
        for (int i = 0; i < kPlayerCount; ++i) fight.Place(i, 150.0f + 150.0f * static_cast<float>(i), 200, true);
        fight.State(c.out).inPlay = 0;
        auto* dosmel = static_cast<KakutouCharaDosmel*>(fight.Behaviour(c.seat));
        dosmel->victim = static_cast<std::int16_t>(c.victim);
        for (unsigned seed = 1; seed <= 20; ++seed) {
            hm::srand(seed);
            dosmel->exitTarget = -1;
            dosmel->gapTimer = 40;  // the frame the exit is chosen in
            dosmel->RunGap(&fight.Record(c.seat));
            EXPECT_EQ(dosmel->exitTarget, c.target) << seed;
            EXPECT_FLOAT_EQ(dosmel->exitGap[0], fight.State(c.target).x);
        }
    });
}

TEST(KakutouCharaDosmel, TheDropIsASlamNoticeWithTheVictimsBuildInItsLandingDamage) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        PlayerRecord& victim = b.fight.Record(1);
        victim.profile.weight = 1;
        b.self->victim = 1;
        b.self->gapTimer = 35;
        b.self->exitGap[0] = 300;
        b.self->exitGap[1] = -130;
        b.self->exitGap[2] = 190;
        b.fight.State(0).facingRight = 0;
        const float down = b.Victim().downFrames;
        b.self->RunGap(&b.fight.Record(0));
        const MotionState& v = b.Victim();
        EXPECT_FLOAT_EQ(v.x, 300.0f);
        EXPECT_FLOAT_EQ(v.y, -100.0f);
        EXPECT_FLOAT_EQ(v.z, 190.0f);
        EXPECT_EQ(v.airborne, 1);
        EXPECT_EQ(v.action, 34);
        EXPECT_EQ(v.hitStatus, 0);
        EXPECT_EQ(v.downFrames, down + 20);
        const AttackBox* n = victim.hitNotices.get();
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->next, nullptr);
        EXPECT_EQ(n->owner, 0);
        EXPECT_EQ(n->facingRight, 0);
        EXPECT_FLOAT_EQ(n->damage, static_cast<float>(std::max(1, 6 - b.fight.Record(0).profile.ratings[0]) + 5));
        EXPECT_EQ(n->noDamage, 1);
        EXPECT_EQ(n->noBonus, 1);
        EXPECT_EQ(n->knockDown, 1);
        EXPECT_EQ(n->reaction, 2);
        EXPECT_FLOAT_EQ(n->knockX, 0.0f);
        EXPECT_FLOAT_EQ(n->knockY, 11.0f);
        EXPECT_FLOAT_EQ(n->followDamage, 2.0f + 15.0f + 5.0f);
        EXPECT_FLOAT_EQ(n->launchRise, -3.7f);
    });
}

TEST(KakutouCharaDosmel, TheVictimLosesAPointAtGapAges1And61AndEverySixtyOn) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.TakeOut(3);
        b.OpenGap();  // age 0 ran: no loss
        std::vector<int> lost;
        float before = b.Victim().hitPoints;
        for (int age = 1; age < 315; ++age) {
            b.fight.Step();
            const float now = b.Victim().hitPoints;
            if (now != before) {
                EXPECT_FLOAT_EQ(before - now, 1.0f) << age;
                lost.push_back(age);
            }
            before = now;
        }
        EXPECT_EQ(lost, (std::vector<int>{1, 61, 121, 181, 241, 301}));
    });
}

TEST(KakutouCharaDosmel, AVictimMashingAAndBGetsOutWellBeforeTheTimeButOnlyThroughTheExit) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b(hmtest::Seat::Scripted);
        b.TakeOut(3);
        b.OpenGap();
        int exitSound = -1, k = 0;
        for (; k < 315 && b.self->gapTimer > 34; ++k) {
            // A and B pressed on every other frame: two edges each time.
            const hmtest::TimelineInput inputs[4] = {{}, {static_cast<std::uint16_t>(k % 2 ? kA | kB : 0)}, {}, {}};
            if (Has(b.fight.Step(inputs).sounds, kSoundGap)) exitSound = k;
        }
        EXPECT_LT(k, 120);
        EXPECT_EQ(exitSound, k - 6);  // the exit still opens at timer 40, five frames before the drop
        EXPECT_EQ(b.Victim().action, 32);  // out, in the slam
    });
}

struct ReleaseCase {
    const char* name;
    std::function<void(Bout&)> meanwhile;  // on the gap's 50th frame
    int limit;                             // frames within which the victim is out
};

const ReleaseCase kReleaseCases[] = {
    {"dosmel knocked out: still out at timer 35", [](Bout& b) { b.TakeOut(0); }, 266},
    {"the fight decided, the victim the last in play: out at once", [](Bout& b) {
         b.TakeOut(0);
         b.TakeOut(2);
         b.TakeOut(3);
     }, 6},
};

TEST(KakutouCharaDosmel, TheSwallowedPlayerIsAlwaysReleased) {
    titletest::DataFolder();
    for (const ReleaseCase& c : kReleaseCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b;
            b.OpenGap();
            b.fight.Run(0, 49);
            c.meanwhile(b);
            EXPECT_EQ(b.UntilOut(300), c.limit);
            EXPECT_EQ(b.Victim().action, 32);  // out, in the slam
            EXPECT_GT(b.Victim().y, -1000.0f);
        });
    }
}

TEST(KakutouCharaDosmel, ARecordMadeAnewIsNeverTouchedByTheGap) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.OpenGap();
        b.fight.Run(0, 49);
        b.fight.Record(1).Renew();
        for (int k = 0; k < 300; ++k) {
            b.fight.Step();
            ASSERT_EQ(b.Victim().y, 0.0f) << k;
            ASSERT_EQ(b.Victim().action, 0) << k;
            ASSERT_EQ(b.fight.Record(1).hitNotices, nullptr) << k;
        }
        EXPECT_EQ(b.self->victim, -1);
    });
}

struct PictureCase {
    int k;  // frame of the gap, 0 its first (timer 350)
    std::vector<int> anims;
    bool atExit;
};

// Entry gap opening 350..334 and its closing picture at 333; the exit's
// two layers from timer 40 to 25, the last one long-lived.
const PictureCase kPictureCases[] = {
    {0, {0}, false}, {16, {0}, false}, {17, {0}, false}, {18, {}, false},
    {309, {}, true}, {310, {0, 1}, true}, {325, {0, 1}, true}, {326, {}, true},
};

// One layer of a gap: alpha-blended white from her own sheet, flipped by
// her facing, silent, pivot (62, 62), one frame long with no fade in it
// unless the row says otherwise.
hmtest::EffectRow GapLayer(int anim, const float* at, float dy, float dz, bool right) {
    return {.anim = anim, .x = at[0], .y = at[1] + dy, .z = at[2] + dz,
            .look = hmtest::EffectLook{.life = 1, .fadeStart = 2, .blendMode = BLEND_ALPHA, .flip = right,
                                       .pivotX = 62, .pivotY = 62}};
}

// A layer closing: full size, `life` frames, fading after them, narrowing
// by `shrink` a frame.
void Closing(hmtest::EffectRow& row, int life, float shrink) {
    row.look->life = life;
    row.look->fadeStart = life + 1;
    row.look->growX = -shrink;
}

// The gap's pictures on a frame that begins with the gap timer at t, for
// dosmel facing `right` with her frame counter at f: the entry lying flat
// on the floor (turned a quarter and tilted back) opening from 350 to 334
// and closing at 333; the exit standing upright, turned the other way, its
// back and front layers opening from 40 to 36, open to 26, closing at 25.
std::vector<hmtest::EffectRow> GapPictures(const KakutouCharaDosmel& d, int t, bool right, int f) {
    const float turn = right ? 1.5707963f : -1.5707963f;
    if (t >= 333) {
        hmtest::EffectRow back = GapLayer(0, d.entryGap, 0, -1, right);
        back.look->angle = turn;
        back.look->tilt = -std::atan2(1.0f, 0.23f);
        if (t >= 334) {
            back.look->fadeStart = 1;
            back.look->scaleX = std::min(0.05f + (t <= 346 ? 0.15f * static_cast<float>(350 - t) : 0.0f), 1.0f);
            back.look->scaleY = std::min(0.1f + 0.15f * static_cast<float>(348 - t), 1.0f);
        } else {
            Closing(back, 10, 0.1f);
        }
        return {back};
    }
    if (t > 40 || t < 25) return {};
    hmtest::EffectRow back = GapLayer(0, d.exitGap, 0, -1, right);
    hmtest::EffectRow front = GapLayer(1, d.exitGap, -2, 1, right);
    back.look->angle = front.look->angle = -turn;
    front.look->offsetX = right ? 31.0f : -31.0f;
    front.look->pivotX = 31;
    if (t >= 36) {
        const float across = 0.05f + 0.2f * static_cast<float>(40 - t);
        back.look->scaleX = std::min(across, 1.0f);
        front.look->scaleX = across;
        front.look->scaleY = std::min(0.1f + 0.15f * static_cast<float>(f), 1.0f);
    } else if (t == 25) {
        Closing(back, 20, 0.05f);
        Closing(front, 20, 0.05f);
    }
    return {back, front};
}

TEST(KakutouCharaDosmel, TheGapPicturesComeFromHerOwnSheetAtTheEntryAndTheExit) {
    titletest::DataFolder();
    for (const bool right : {true, false}) hmtest::RunInChild([right] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        Bout b;
        if (!right) {
            // Mirrored: the downed player 20 ahead of her to her left.
            b.fight.Place(0, 200, 200, false);
            b.fight.Place(1, 180, 200, true);
        }
        b.TakeOut(3);
        ASSERT_TRUE(b.Swallow());
        b.fight.Run(0, 5);
        std::vector<hmtest::TimelineFrame> gap;
        for (int k = 0; k <= 326; ++k) gap.push_back(b.fight.Step());
        for (const PictureCase& c : kPictureCases) {
            SCOPED_TRACE(c.k);
            std::vector<int> anims;
            for (const hmtest::TimelineEffect& e : hmtest::OwnSheetEffects(gap[c.k])) anims.push_back(e.anim);
            std::sort(anims.begin(), anims.end());
            EXPECT_EQ(anims, c.anims);
        }
        // Every frame's layers whole (no third player has left, so the
        // timer runs down one a frame from 350).
        for (int k = 0; k <= 326; ++k) {
            SCOPED_TRACE(k);
            const hmtest::TimelinePlayer& p = gap[k].player[0];
            EXPECT_EQ(p.facingRight, right ? 1 : 0);
            EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(gap[k]),
                                           GapPictures(*b.self, 350 - k, p.facingRight != 0, p.actionFrames)));
        }
    });
}

// --- The gap throw ---------------------------------------------------------------------

struct ThrowCommandCase {
    const char* name;
    std::function<void(Bout&)> before;
    std::uint16_t keys;
    int action;
};

void GiveObject(Bout& b) { b.fight.Record(0).carried.reset(GetFieldObjectList()->CreateItem(0)); }

const ThrowCommandCase kThrowCommands[] = {
    {"A with an object: the gap throw", GiveObject, kA, 56},
    {"A with an object in the throw's cooldown: the base's throw", [](Bout& b) {
         GiveObject(b);
         b.self->throwCooldown = 2;
     }, kA, 50},
    {"A with an object in the air: the base's air throw", [](Bout& b) {
         GiveObject(b);
         b.fight.Step(0x40);
         for (int k = 0; k < 30 && b.fight.State(0).action != 6; ++k) b.fight.Step();
     }, kA, 53},
    {"A empty-handed: the base's A", [](Bout&) {}, kA, 16},
};

TEST(KakutouCharaDosmel, AWithAnObjectIsTheGapThrowOnlyOnTheGroundAndOutOfItsCooldown) {
    titletest::DataFolder();
    for (const ThrowCommandCase& c : kThrowCommands) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            Bout b;
            c.before(b);
            b.fight.Step(c.keys);
            EXPECT_EQ(b.fight.State(0).action, c.action);
        });
    }
}

TEST(KakutouCharaDosmel, TheSwallowOutOfADashSlidesOnForItsFirstFrames) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.fight.Place(1, 250, 200, false);
        for (int k = 0; k < 4; ++k) b.fight.Step(0x08 | INPUT_D);
        ASSERT_EQ(b.fight.State(0).action, 3);
        b.fight.Place(1, b.fight.State(0).x + 20, 200, false);
        ASSERT_TRUE(b.Swallow());
        std::vector<float> xs;
        for (int f = 1; f <= 12; ++f) xs.push_back(b.fight.Step().player[0].x);
        // Frames 1 to 9 move by the dash's 2; from frame 10 she stands still.
        for (int f = 1; f <= 8; ++f) EXPECT_FLOAT_EQ(xs[f] - xs[f - 1], 2.0f) << "frame " << f + 1;
        EXPECT_FLOAT_EQ(xs[11], xs[8]);
    });
}

TEST(KakutouCharaDosmel, TheGapThrowSendsTheObjectIntoTheGapAndBlocksItselfWhileTheObjectFlies) {
    titletest::DataFolder();
    for (const bool right : {true, false}) hmtest::RunInChild([right] {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        Bout b;
        if (!right) b.fight.Place(0, 400, 200, false);
        PlayerRecord& own = b.fight.Record(0);
        own.carried.reset(GetFieldObjectList()->CreateItem(0));
        const int n = own.carried->throwStart, q = own.carried->throwRecovery;
        const float power = static_cast<float>(own.carried->power);
        b.fight.Step(kA);
        ASSERT_EQ(b.fight.State(0).action, 56);
        EXPECT_EQ(b.fight.State(0).animId, 31);
        FieldObject* thrown = nullptr;
        for (int f = 1; f < n + q + 20; ++f) {
            SCOPED_TRACE(f);
            const hmtest::TimelineFrame& t = b.fight.Step();
            EXPECT_EQ(t.player[0].action, 56);
            EXPECT_EQ(Has(t.sounds, kSoundGap), f == 1);
            EXPECT_EQ(Has(t.sounds, kSoundSwing), f == n + 7);
            // The gap opens 50 ahead of her and 50 up, its front layer
            // pinned at its corner, 31 on toward her facing; unturned, it
            // opens to frame 16 and closes on frame 17.
            std::vector<hmtest::EffectRow> layers;
            if (f <= 17) {
                const hmtest::TimelinePlayer& p = t.player[0];
                const float at[3] = {p.x + (right ? 50.0f : -50.0f), p.y - 50.0f, p.z};
                hmtest::EffectRow back = GapLayer(0, at, 0, -1, right), front = GapLayer(1, at, 0, 1, right);
                front.look->offsetX = right ? 31.0f : -31.0f;
                front.look->pivotX = front.look->pivotY = 0;
                for (hmtest::EffectRow* row : {&back, &front}) {
                    if (f == 17) {
                        Closing(*row, 10, 0.1f);
                        continue;
                    }
                    row->look->scaleY = std::min(0.1f + 0.15f * static_cast<float>(f), 1.0f);
                    row->look->scaleX = std::min(0.05f + (f >= 4 ? 0.1f * static_cast<float>(f - 3) : 0.0f), 1.0f);
                }
                layers = {back, front};
            }
            EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(t), layers));
            if (f == n + 7) {
                EXPECT_EQ(own.carried, nullptr);
                thrown = GetFieldObjectList()->head.next;
                ASSERT_NE(thrown, nullptr);
                EXPECT_EQ(thrown->skyStrike, 1);
                EXPECT_EQ(thrown->owner, 0);
                // Thrown her way at the speed of the object's throw level.
                const float speed = b.self->LaunchByLevel(own.profile.ratings[3], &own.state, thrown->throwClass);
                EXPECT_FLOAT_EQ(thrown->vx, right ? speed : -speed);
                EXPECT_EQ(thrown->effectSheet, own.effectSheet.get());
                EXPECT_FLOAT_EQ(thrown->damage, b.self->ScaleByLevel(own.profile.ratings[3], own.state, power) + 8.0f);
            }
        }
        // The object is still on its way at the move's end: 172 frames from
        // its last frame, counted down once in that frame already.
        EXPECT_EQ(b.fight.Step().player[0].action, 0);
        EXPECT_EQ(b.self->throwCooldown, 170);
        own.carried.reset(GetFieldObjectList()->CreateItem(0));
        b.fight.Run(0, 169);
        EXPECT_EQ(b.self->throwCooldown, 1);
        b.fight.Step(kA);  // refused: the base's throw
        EXPECT_EQ(b.fight.State(0).action, 50);
        b.fight.Run(0, n + 7);
        const FieldObject* plain = GetFieldObjectList()->head.next;
        while (plain && plain->next) plain = plain->next;
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->skyStrike, 0);
        EXPECT_EQ(plain->effectSheet, nullptr);
    });
}

TEST(KakutouCharaDosmel, ThrowCooldownZeroLetsTheNextAThrowBeTheGapThrow) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        Bout b;
        b.fight.Record(0).carried.reset(GetFieldObjectList()->CreateItem(0));
        b.self->throwCooldown = 1;
        b.fight.Step();  // counted down to 0 at this frame's end
        b.fight.Step(kA);
        EXPECT_EQ(b.fight.State(0).action, 56);
    });
}

// --- Her computer player ------------------------------------------------------------

struct UseItemCase {
    const char* name;
    bool carrying;
    int roll;  // rand() % 24 wanted, -1 any
    std::uint16_t word;
    int draws;
};

const UseItemCase kUseItemCases[] = {
    {"carrying, 1 in 24 came up: A", true, 0, kA, 1},
    {"carrying, it did not (a roll that 1 in 8 would take): nothing", true, 8, 0, 1},
    {"empty-handed: nothing, no draw", false, -1, 0, 0},
};

TEST(BattleCPUDosmel, WithAnObjectInTheHandsAOneTimeIn24) {
    for (const UseItemCase& c : kUseItemCases) {
        SCOPED_TRACE(c.name);
        unsigned seed = 1;
        if (c.roll >= 0)
            for (;; ++seed) {
                hm::srand(seed);
                if (hm::rand() % 24 == c.roll) break;
            }
        cputest::Fighters s;
        if (c.carrying) s.players[0].carried = std::make_unique<FieldObject>();
        s.at(1).x = s.at(0).x + 10;  // a target at the feet changes nothing
        BattleCPUDosmel cpu;
        cpu.target = 1;
        std::int32_t request = -1;
        hm::srand(seed);
        const std::uint16_t word = cpu.UseHeldItem(&request, s.me(), s.players);
        const int next = hm::rand();
        hm::srand(seed);
        int draws = 0;
        while (draws < 4 && hm::rand() != next) ++draws;
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(draws, c.draws);
        EXPECT_EQ(request, -1);
    }
}

// --- A scripted fight ----------------------------------------------------------------

// Dosmel's keys (player 0): B on the player laid down beside her, then A
// with the object she is given at frame 200.
std::uint16_t DosmelKeys(int frame) {
    if (frame == 1) return kB;
    if (frame == 201) return kA;
    return 0;
}

struct FightDigest {
    std::string text;
    bool swallowed = false, gapThrow = false, computerGapThrow = false;
};

// Inside a child: a person's dosmel (0) and computer dosmel (1), bofla (2)
// and ulbrosk (3), 1200 frames from one seed; player 2 starts down beside
// player 0 and the computer dosmel holds an object.
FightDigest PlayFight() {
    hmtest::MoveTimeline fight({.roster = kDosmel,
                                .others = {kDosmel, 0, 5},
                                .seats = {hmtest::Seat::Computer, hmtest::Seat::Computer, hmtest::Seat::Computer},
                                .draw = true});
    fight.Place(0, 200, 200, true);
    fight.Place(1, 450, 200, false);
    fight.Place(2, 220, 200, false);
    fight.Place(3, 550, 180, false);
    MotionState& down = fight.State(2);
    down.action = 33;
    down.hitStatus = 2;
    down.downFrames = 0;
    fight.Record(1).carried.reset(GetFieldObjectList()->CreateItem(0));
    hm::srand(20261218);
    FightDigest digest;
    std::ostringstream out;
    std::uint64_t drawHash = 14695981039346656037ull;
    for (int frame = 0; frame < 1200; ++frame) {
        if (frame == 200) fight.Record(0).carried.reset(GetFieldObjectList()->CreateItem(0));
        const hmtest::TimelineInput inputs[4] = {{DosmelKeys(frame)}, {}, {}, {}};
        const hmtest::TimelineFrame& f = fight.Step(inputs);
        hmtest::MixFrame(drawHash, platform::headless::LastDrawnFrame());
        digest.swallowed = digest.swallowed || f.player[0].action == 57;
        digest.gapThrow = digest.gapThrow || f.player[0].action == 56;
        digest.computerGapThrow = digest.computerGapThrow || f.player[1].action == 56;
        out << frame;
        for (int i = 0; i < kPlayerCount; ++i) {
            const hmtest::TimelinePlayer& p = f.player[i];
            out << " | " << p.action << ' ' << p.actionFrames << ' ' << p.x << ' ' << p.y << ' ' << p.z << ' '
                << p.hitPoints;
        }
        for (const hmtest::TimelineBox& b : f.boxes) out << " box " << b.owner << ':' << b.attackId;
        for (int s : f.sounds) out << " sound " << s;
        out << '\n';
    }
    out << "draws " << drawHash << "\nnext " << hm::rand() << '\n';
    digest.text = out.str();
    return digest;
}

TEST(Dosmel, AScriptedFightOfKeysAndComputerSeatsPlaysAlikeTwice) {
    titletest::DataFolder();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dosmel_fight_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* name : {"first", "second"}) {
        hmtest::RunInChild([&] {
            const FightDigest digest = PlayFight();
            EXPECT_TRUE(digest.swallowed);
            EXPECT_TRUE(digest.gapThrow);
            EXPECT_TRUE(digest.computerGapThrow);
            hmtest::WriteBytes((dir / name).c_str(), digest.text);
        }, 300);
    }
    const std::string first = hmtest::ReadBytes((dir / "first").c_str());
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, hmtest::ReadBytes((dir / "second").c_str()));
    std::filesystem::remove_all(dir);
}

}  // namespace
