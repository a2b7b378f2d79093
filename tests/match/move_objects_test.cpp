// The objects the characters' moves make, launched in a fight on the
// generated data: each kind's path and end, its hits and what other boxes
// do to it, the thrower's record made anew under a flying object, and a
// scripted fight with several kinds replayed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chara/roster.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/beam_objects.h"
#include "match/burst_objects.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/kakutou_scene.h"
#include "match/move_objects.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "platform/d3d/draw_record.h"
#include "platform/sound/headless_audio.h"
#include "tests/chara/fighters_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/support/harness.h"

namespace {

constexpr int kIntroFrames = 181;
constexpr int kFalmir = 17, kGorbal = 24, kGavi = 22, kLufti = 27, kXimora = 26, kSovek = 16, kLorvanthe = 8,
              kDosmel = 11;

// One fight, every seat a person (nobody moves without keys), player i
// playing roster rosters[i].
void SetUpRosters(const int (&rosters)[kPlayerCount]) { fighttest::SetUpRosters(rosters, 4); }

// Player 0 plays roster `thrower`, the others rosters 0, 1 and 2.
void SetUpTeams(int thrower) { SetUpRosters({thrower, 0, 1, 2}); }

int Frame(KakutouScene& scene) { return titletest::Frame(scene); }

MotionState StateOf(int i) {
    MotionState s;
    GetPlayerManager()->GetState(&s, i);
    return s;
}

void Place(int i, float x, float z, bool right) {
    MotionState s = StateOf(i);
    s.x = x;
    s.y = 0;
    s.z = z;
    s.facingRight = right;
    GetPlayerManager()->SetState(s, i);
}

// The fight running on a field without items, the thrower at (300, 0, 195) facing right, player 1
// at (targetX, targetZ) and the others out of the way at the back.
void ToFight(KakutouScene& scene, float targetX = 620, float targetZ = 195) {
    ASSERT_EQ(Frame(scene), 0);  // the load
    // The objects' own rules, whatever the thrower's character adds to a hit.
    fighttest::UseBaseFighters();
    for (int f = 0; f < kIntroFrames; ++f) ASSERT_EQ(Frame(scene), 0);
    ASSERT_EQ(scene.subState, 3);
    // The supply items of the intro go, so the objects fly over an empty field.
    GetFieldObjectList()->Clear();
    Place(0, 300, 195, true);
    Place(1, targetX, targetZ, false);
    Place(2, 660, 160, false);
    Place(3, 690, 230, false);
}

using fighttest::AddWall;

std::vector<FieldObject*> Objects() {
    std::vector<FieldObject*> all;
    FieldObjectList* list = GetFieldObjectList();
    for (int n = 1; n <= list->Count(); ++n) all.push_back(list->Nth(n));
    return all;
}

template <typename T>
std::vector<T*> ObjectsOf() {
    std::vector<T*> found;
    for (FieldObject* o : Objects())
        if (auto* t = dynamic_cast<T*>(o)) found.push_back(t);
    return found;
}

}  // namespace

namespace {

// What a launch looks like frame by frame.
struct Seen {
    std::vector<int> counts;          // objects in the list after each frame
    std::vector<float> x, y, z;       // the first object of the list
    std::vector<float> angle, spin;   // its picture's turn and its own spin
    std::vector<int> sheetDraws;      // draws of the object's own picture
    std::vector<float> targetHp;      // player 1's hit points
    float startHp = 0;
};

// Runs `frames` frames and notes what each left behind.
Seen Watch(KakutouScene& scene, int frames, const std::string& sheet, const SpriteCell& cell) {
    Seen seen;
    seen.startHp = StateOf(1).hitPoints;
    for (int f = 0; f < frames; ++f) {
        EXPECT_EQ(Frame(scene), 0);
        const std::vector<FieldObject*> all = Objects();
        seen.counts.push_back(static_cast<int>(all.size()));
        seen.x.push_back(all.empty() ? NAN : all[0]->x);
        seen.y.push_back(all.empty() ? NAN : all[0]->y);
        seen.z.push_back(all.empty() ? NAN : all[0]->z);
        seen.angle.push_back(all.empty() ? NAN : all[0]->transform.angle);
        seen.spin.push_back(all.empty() ? NAN : all[0]->spin);
        seen.sheetDraws.push_back(static_cast<int>(
            platform::headless::LastDrawnFrame().Of(sheet, cell.x, cell.y, cell.w, cell.h).size()));
        seen.targetHp.push_back(StateOf(1).hitPoints);
    }
    return seen;
}

// The first frame (from 1) after which the list holds no object, or 0.
int GoneAfter(const Seen& seen) {
    for (std::size_t f = 0; f < seen.counts.size(); ++f)
        if (seen.counts[f] == 0) return static_cast<int>(f) + 1;
    return 0;
}

bool Hurt(const Seen& seen) { return !seen.targetHp.empty() && seen.targetHp.back() < seen.startHp; }

struct KindCase {
    const char* name;
    int roster;
    float target[2];  // where player 1 stands (x, z); the thrower's line is z 195
    float wallX;    // 0: no wall across the arena
    int frames;
    SpriteCell picture;  // the object's own cell of its sheet
    std::function<void()> launch;
    std::function<void(const Seen&)> check;
    bool left = false;  // the thrower at (455, 0, 195) facing left instead
};

const KindCase kKindCases[] = {
    {"falmir's bolt flies straight, bursts unseen after 32 frames and is gone 40 later", kFalmir, {640, 195}, 0, 80, {390, 0, 30, 30},
     [] { moveobj::ShootFalmirBolt(0); },
     [](const Seen& s) {
         // Pushed 20 ahead and 8 up off the hand, then 7 a frame.
         EXPECT_FLOAT_EQ(s.x[0], 327);
         EXPECT_FLOAT_EQ(s.y[0], -39);
         EXPECT_FLOAT_EQ(s.x[10], 327 + 7 * 10);
         EXPECT_GT(s.sheetDraws[30], 0);
         EXPECT_EQ(s.sheetDraws[40], 0);  // burst, hidden
         EXPECT_EQ(GoneAfter(s), 72);
         EXPECT_FALSE(Hurt(s));
     }},
    {"falmir's bolt that meets a wall is removed with a flash", kFalmir, {640, 195}, 400, 20, {390, 0, 30, 30},
     [] { moveobj::ShootFalmirBolt(0); },
     [](const Seen& s) {
         const int gone = GoneAfter(s);
         EXPECT_GT(gone, 5);
         EXPECT_LT(gone, 15);
     }},
    {"falmir's bolt strikes a player in its way and bursts there", kFalmir, {380, 195}, 0, 60, {390, 0, 30, 30},
     [] { moveobj::ShootFalmirBolt(0); },
     [](const Seen& s) {
         EXPECT_TRUE(Hurt(s));
         EXPECT_LT(GoneAfter(s), 55);
     }},
    {"gorbal's shot rises, sinks, lands and pulses for 180 frames", kGorbal, {640, 195}, 0, 300, {160, 32, 64, 64},
     [] { moveobj::ShootGorbal(0, false); },
     [](const Seen& s) {
         EXPECT_FLOAT_EQ(s.x[0], 321.3f);
         EXPECT_FLOAT_EQ(s.y[0], -45.2f);
         EXPECT_LT(s.y[20], s.y[10]);  // still rising
         int landed = 0;
         for (std::size_t f = 1; f < s.y.size() && !landed; ++f)
             if (s.y[f] == s.y[f - 1] && s.x[f] == s.x[f - 1]) landed = static_cast<int>(f);
         ASSERT_GT(landed, 60);
         EXPECT_EQ(GoneAfter(s), landed + 180);
         EXPECT_GT(s.sheetDraws[100], 0);
     }},
    {"gorbal's pulse strikes a player standing where it lands, again and again", kGorbal, {410, 195}, 0, 300, {160, 32, 64, 64},
     [] { moveobj::ShootGorbal(0, false); },
     [](const Seen& s) {
         int drops = 0;
         for (std::size_t f = 1; f < s.targetHp.size(); ++f) drops += s.targetHp[f] < s.targetHp[f - 1];
         EXPECT_GT(drops, 1);
     }},
    {"gorbal's shock rises 26 frames and is gone 46 frames after", kGorbal, {640, 195}, 0, 90, {160, 32, 64, 64},
     [] { moveobj::ShootGorbal(0, true); },
     [](const Seen& s) {
         EXPECT_FLOAT_EQ(s.y[25], -36 - 2.2f * 26);
         EXPECT_FLOAT_EQ(s.y[40], s.y[25]);
         EXPECT_EQ(GoneAfter(s), 27 + 46);
     }},
    {"gorbal's shock strikes a player far from it once, on its landed frame 14", kGorbal, {640, 195}, 0, 90,
     {160, 32, 64, 64}, [] { moveobj::ShootGorbal(0, true); },
     [](const Seen& s) {
         for (int f = 0; f < 40; ++f) EXPECT_EQ(s.targetHp[f], s.startHp) << f;
         EXPECT_LT(s.targetHp[40], s.startHp);  // frame 41: landed at 27, then 14 on
         for (std::size_t f = 41; f < s.targetHp.size(); ++f) EXPECT_EQ(s.targetHp[f], s.targetHp[40]) << f;
     }},
    {"gavi's seed arcs, roots and stands 30 frames", kGavi, {640, 195}, 0, 120, {864, 430, 107, 172},
     [] { moveobj::ThrowGaviSeed(0, GetAttackList()->NextId()); },
     [](const Seen& s) {
         EXPECT_LT(s.y[2], s.y[1]);  // thrown up
         const int gone = GoneAfter(s);
         ASSERT_GT(gone, 31);
         EXPECT_FLOAT_EQ(s.y[gone - 2], 0);  // it stands on the floor
         EXPECT_FLOAT_EQ(s.y[gone - 31], 0);
         EXPECT_GT(s.sheetDraws[gone - 15], 0);  // standing tall
     }},
    {"gavi's centre pillar stands at once and strikes the player over it", kGavi, {310, 195}, 0, 40, {864, 602, 107, 172},
     [] { moveobj::StandGaviPillar(0, GetAttackList()->NextId()); },
     [](const Seen& s) {
         EXPECT_EQ(GoneAfter(s), 31);
         EXPECT_TRUE(Hurt(s));
     }},
    {"lufti's orb rises 33 frames and bursts into five fragments that fall to the floor", kLufti, {640, 195}, 0, 120, {320, 0, 63, 63},
     [] { moveobj::RaiseLuftiOrb(0, 1); },
     [](const Seen& s) {
         EXPECT_FLOAT_EQ(s.y[0], -16 - 4.5f);
         EXPECT_FLOAT_EQ(s.x[0], 348);
         EXPECT_EQ(s.counts[32], 1);
         EXPECT_EQ(s.counts[33], 5);
         EXPECT_GT(GoneAfter(s), 40);
     }},
    {"lufti's small wave swerves forward and fades out", kLufti, {640, 195}, 0, 40, {0, 0, 128, 128},
     [] { moveobj::SendLuftiWave(0, 0, false, GetAttackList()->NextId()); },
     [](const Seen& s) {
         EXPECT_LT(s.x[1], s.x[0] + 1.0f);  // drifting back at first
         EXPECT_GT(s.x[15] - s.x[14], 5.0f);
         EXPECT_EQ(GoneAfter(s), 23);
     }},
    {"lufti's wave bursts on the player it strikes", kLufti, {340, 195}, 0, 40, {0, 0, 128, 128},
     [] { moveobj::SendLuftiWave(0, 3, true, GetAttackList()->NextId()); },
     [](const Seen& s) {
         EXPECT_TRUE(Hurt(s));
         EXPECT_LT(GoneAfter(s), 20);
         // The struck player showers four tokens of the thrower's sheet that fly to it.
         int tokens = 0;
         for (Pickup* p = GetPickupList()->sentinel.next; p; p = p->next)
             tokens += dynamic_cast<MovePickup*>(p) != nullptr && p->target == 0;
         EXPECT_EQ(tokens, 4);
     }},
    {"ximora's wave slides into depth and turns at the wall", kXimora, {640, 195}, 0, 30, {129, 1, 126, 126},
     [] { moveobj::SendXimoraWave(0, 2); },
     [](const Seen& s) {
         EXPECT_FLOAT_EQ(s.x[0], 383);
         EXPECT_FLOAT_EQ(s.z[0], 174);
         EXPECT_GT(s.z[20], s.z[10]);  // back out of the wall
         EXPECT_GT(s.x[20], s.x[10]);
         EXPECT_EQ(GoneAfter(s), 0);
     }},
    {"ximora's wave strikes a player once, stands 4 frames, slides on and turns with a new id", kXimora, {383, 165}, 0, 12,
     {129, 1, 126, 126}, [] { moveobj::SendXimoraWave(0, 2); },
     [](const Seen& s) {
         EXPECT_LT(s.targetHp[0], s.startHp);
         for (int f = 1; f < 5; ++f) EXPECT_FLOAT_EQ(s.z[f], s.z[0]) << f;
         EXPECT_FLOAT_EQ(s.z[5], s.z[0] - 5);
         // The same id strikes once; the turn at the wall behind gives the
         // wave a new one, which strikes again.
         for (int f = 1; f < 9; ++f) EXPECT_EQ(s.targetHp[f], s.targetHp[0]) << f;
         EXPECT_LT(s.targetHp.back(), s.targetHp[0]);
     }},
    {"the shards fly up and shatter on the floor", 0, {640, 195}, 0, 80, {514, 258, 124, 124},
     [] { moveobj::ThrowShards(0); },
     [](const Seen& s) {
         EXPECT_EQ(s.counts[0], 4);
         const int gone = GoneAfter(s);
         EXPECT_GT(gone, 15);
         EXPECT_LT(gone, 60);
     }},
    {"sovek's shot flies 19 a frame out of the arena", kSovek, {640, 230}, 0, 80, {258, 2, 252, 188},
     [] { moveobj::ShootSovekShot(0, GetAttackList()->NextId()); },
     [](const Seen& s) {
         EXPECT_FLOAT_EQ(s.x[0], 304 + 19);
         EXPECT_FLOAT_EQ(s.y[0], -46);
         EXPECT_EQ(GoneAfter(s), 69);
     }},
    {"sovek's shot that strikes a player explodes a frame later, 34 ahead of it", kSovek, {360, 195}, 0, 10,
     {258, 2, 252, 188}, [] { moveobj::ShootSovekShot(0, GetAttackList()->NextId()); },
     [](const Seen& s) {
         EXPECT_TRUE(Hurt(s));
         const int gone = GoneAfter(s);
         ASSERT_GT(gone, 1);
         // The explosion's large spark, where the shot was in its last frame.
         int sparks = 0;
         for (const auto& e : GetEffectManager()->effects)
             if (e->animIndex == 3 && e->life == 30) {
                 ++sparks;
                 EXPECT_FLOAT_EQ(e->x, s.x[gone - 2] + 34);
                 EXPECT_FLOAT_EQ(e->y, s.y[gone - 2] - 17);
             }
         EXPECT_EQ(sparks, 1);
     }},
    {"sovek's shot explodes at a wall", kSovek, {640, 195}, 500, 30, {258, 2, 252, 188},
     [] { moveobj::ShootSovekShot(0, GetAttackList()->NextId()); },
     [](const Seen& s) { EXPECT_EQ(GoneAfter(s), 10); }},
    {"sovek's rising beam leaves 350 above the stage", kSovek, {640, 195}, 0, 30, {258, 194, 252, 188},
     [] { moveobj::RaiseSovekBeam(0, GetAttackList()->NextId()); },
     [](const Seen& s) { EXPECT_EQ(GoneAfter(s), 18); }},
    {"sovek's falling beam strikes the player it falls on", kSovek, {400, 195}, 0, 30, {258, 194, 252, 188},
     [] { moveobj::DropSovekBeam(0, 1); },
     [](const Seen& s) {
         EXPECT_TRUE(Hurt(s));
         EXPECT_LE(GoneAfter(s), 10);
     }},
    {"lorvanthe's rocks fall 4 a frame and splash on the floor", kLorvanthe, {640, 195}, 0, 40, {2, 50, 124, 124},
     [] { moveobj::DropLorvantheRocks(0); },
     [](const Seen& s) {
         EXPECT_EQ(s.counts[0], 2);
         EXPECT_FLOAT_EQ(s.x[0], 308);
         EXPECT_FLOAT_EQ(s.y[0], -108);
         EXPECT_EQ(GoneAfter(s), 23);
     }},
};

// An item of `kind` leaving player 0's hand her way, under a new attack id
// (not yet in the field).
FieldObject* FromPlayer0sHand(int kind) {
    PlayerRecord* own = GetPlayerManager()->GetRecord(0);
    FieldObject* o = GetFieldObjectList()->CreateItem(kind);
    o->x = own->state.x;
    o->y = -40;
    o->z = own->state.z;
    o->facingRight = own->state.facingRight;
    fighttest::HandOverFromPlayer0(o);
    return o;
}

// A dart sent up to strike from the sky, thrown from player 0's hand her way.
void ThrowSkyDart() {
    FieldObject* o = FromPlayer0sHand(2);
    o->vx = o->Toward(6);
    o->skyStrike = 1;
    GetFieldObjectList()->Add(o);
}

// A ball lobbed from player 0's hand her way.
void LobBall() { GetFieldObjectList()->Add(FromPlayer0sHand(3)); }

// The same kinds thrown by a player facing left: where each starts, which
// way it flies and turns, and the effects it leaves, mirrored.
const KindCase kLeftKindCases[] = {
    {"a ball lobbed left bounces, rolls left turning its way, slows, hops on left and rests", 0, {100, 195}, 0, 200,
     {0, 0, 1, 1}, LobBall,
     [](const Seen& s) {
         EXPECT_FLOAT_EQ(s.x[0], 455 - 20 - 1);
         // Rolling 1.5 a frame, turning 26 degrees a frame (32 at the top speed of 1.8).
         EXPECT_FLOAT_EQ(s.y[125], -1.6f);
         EXPECT_FLOAT_EQ(s.x[125] - s.x[120], -7.5f);
         EXPECT_NEAR(s.spin[125] - s.spin[120], -5 * 26 * 0.017453292f, 1e-3f);
         EXPECT_GT(s.x[160] - s.x[155], -7.5f);  // slowing
         EXPECT_LT(s.y[165], s.y[160]);        // the hop
         EXPECT_FLOAT_EQ(s.x[175] - s.x[170], -5);
         EXPECT_FLOAT_EQ(s.x.back(), 239.5f);
         EXPECT_FLOAT_EQ(s.x[190], s.x[185]);
     }, true},
    {"falmir's bolt flies left, 20 ahead of the hand, 7 a frame", kFalmir, {100, 195}, 0, 20, {390, 0, 30, 30},
     [] { moveobj::ShootFalmirBolt(0); },
     [](const Seen& s) {
         EXPECT_FLOAT_EQ(s.x[0], 455 - 27);
         EXPECT_FLOAT_EQ(s.x[10], 455 - 27 - 7 * 10);
     }, true},
    {"falmir's bolt meeting a wall on its left flashes 12 left of it, turned left", kFalmir, {100, 195}, 355, 20,
     {390, 0, 30, 30}, [] { moveobj::ShootFalmirBolt(0); },
     [](const Seen& s) {
         const int gone = GoneAfter(s);
         ASSERT_GT(gone, 1);
         int flashes = 0;
         for (const auto& e : GetEffectManager()->effects)
             if (e->animIndex == 3 && e->x != 455 - 21) {  // not the spark of the shot
                 ++flashes;
                 EXPECT_FLOAT_EQ(e->x, s.x[gone - 2] - 12);
                 EXPECT_EQ(e->flip, 1);
             }
         EXPECT_EQ(flashes, 1);
     }, true},
    {"sovek's shot flies left, its trail's sparks spinning the other way", kSovek, {100, 230}, 0, 4,
     {258, 2, 252, 188}, [] { moveobj::ShootSovekShot(0, GetAttackList()->NextId()); },
     [](const Seen& s) {
         EXPECT_FLOAT_EQ(s.x[0], 451 - 19);
         int sparks = 0;
         for (const auto& e : GetEffectManager()->effects)
             if (e->animIndex == 3) {
                 ++sparks;
                 EXPECT_FLOAT_EQ(e->spin, 0.5585049f);
             }
         EXPECT_GT(sparks, 0);
     }, true},
    {"gavi's seed arcs left, tumbling back 4 degrees a frame", kGavi, {100, 195}, 0, 20, {864, 430, 107, 172},
     [] { moveobj::ThrowGaviSeed(0, GetAttackList()->NextId()); },
     [](const Seen& s) {
         EXPECT_LT(s.x[5], s.x[0]);
         for (int f = 1; f < 6; ++f) EXPECT_NEAR(s.angle[f] - s.angle[f - 1], -4 * 0.017453292f, 1e-4f) << f;
     }, true},
    {"lufti's small wave swerves left, spinning the other way", kLufti, {100, 195}, 0, 40, {0, 0, 128, 128},
     [] { moveobj::SendLuftiWave(0, 0, false, GetAttackList()->NextId()); },
     [](const Seen& s) {
         EXPECT_GT(s.x[1], s.x[0] - 1.0f);  // drifting back at first
         EXPECT_LT(s.x[15] - s.x[14], -5.0f);
         EXPECT_GT(s.angle[1], s.angle[0]);
         EXPECT_GT(s.angle[15] - s.angle[14], s.angle[2] - s.angle[1]);
         EXPECT_EQ(GoneAfter(s), 23);
     }, true},
    {"ximora's wave slides left into depth and turns at the wall", kXimora, {100, 195}, 0, 30, {129, 1, 126, 126},
     [] { moveobj::SendXimoraWave(0, 2); },
     [](const Seen& s) {
         EXPECT_FLOAT_EQ(s.x[0], 455 - 83);
         EXPECT_FLOAT_EQ(s.z[0], 174);
         EXPECT_GT(s.z[20], s.z[10]);  // back out of the wall
         EXPECT_LT(s.x[20], s.x[10]);
         EXPECT_EQ(GoneAfter(s), 0);
     }, true},
    {"a dart thrown left for the sky rises from 31 left of the hand and falls turned left", 0, {100, 195}, 0, 157,
     {0, 0, 1, 1}, ThrowSkyDart,
     [](const Seen& s) {
         EXPECT_FLOAT_EQ(s.x[0], 455 - 20 - 11);
         EXPECT_FLOAT_EQ(s.x[3], 455 - 20 - 11 * 4);
         EXPECT_FLOAT_EQ(s.spin[155], -1.5707964f);
     }, true},
};

std::string SheetOf(int roster) {
    return roster == kGavi ? "gavi00r.bmp" : roster == 0 ? "effect.bmp" : std::string(RosterName(roster)) + "_ef.bmp";
}

TEST(MoveObjects, EachKindFliesStrikesAndEndsAsItShould) {
    titletest::DataFolder();
    std::vector<const KindCase*> cases;
    for (const KindCase& c : kKindCases) cases.push_back(&c);
    for (const KindCase& c : kLeftKindCases) cases.push_back(&c);
    for (const KindCase* pc : cases) {
        const KindCase& c = *pc;
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            titletest::StartTitle();
            SetUpTeams(c.roster);
            KakutouScene scene;
            ToFight(scene, c.target[0], c.target[1]);
            if (c.left) Place(0, 455, 195, false);
            if (c.wallX != 0) fighttest::AddWall(c.wallX);
            c.launch();
            c.check(Watch(scene, c.frames, SheetOf(c.roster), c.picture));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        });
    }
}

// Dosmel's gap throw as her move hands it over: an item thrown ahead of
// player 0 into the gap, drawn from her effect sheet.
void ThrowIntoTheGap() {
    FieldObject* o = FromPlayer0sHand(0);
    o->facingRight = 1;
    o->vx = 6;
    o->skyStrike = 1;
    o->effectSheet = GetPlayerManager()->GetRecord(0)->effectSheet.get();
    GetFieldObjectList()->Add(o);
}

// The characters' own sounds (the bank's entries from "bofla00.wav" on) in
// the order they played since the last clear.
std::vector<std::string> CharacterSoundsHeard() {
    std::vector<std::string> heard;
    for (const platform::headless::PlayedSound& p : platform::headless::PlayedSounds())
        for (int i = 25; i < kSoundEffectCount; ++i)
            if (p.name == kSoundEffectNames[i]) heard.push_back(p.name);
    return heard;
}

struct SoundCase {
    const char* name;
    int roster;
    std::function<void()> launch;
    int frames;
    std::vector<std::string> heard;
};

const SoundCase kSoundCases[] = {
    {"dosmel's gap opens over a player with her sound", kDosmel, ThrowIntoTheGap, 170, {"dosmel00.wav"}},
    {"lorvanthe's two rocks splash on the floor with hers", kLorvanthe, [] { moveobj::DropLorvantheRocks(0); }, 40,
     {"lorvanthe00.wav", "lorvanthe00.wav"}},
    {"gavi's seed roots with his", kGavi, [] { moveobj::ThrowGaviSeed(0, GetAttackList()->NextId()); }, 120,
     {"gavi01.wav"}},
    {"falmir's bolt bursts with hers", kFalmir, [] { moveobj::ShootFalmirBolt(0); }, 80, {"falmir01.wav"}},
};

TEST(MoveObjects, EachKindPlaysItsCharactersOwnSound) {
    titletest::DataFolder();
    for (const SoundCase& c : kSoundCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            titletest::StartTitle();
            SetUpTeams(c.roster);
            KakutouScene scene;
            ToFight(scene);
            platform::headless::ClearPlayedSounds();
            c.launch();
            for (int f = 0; f < c.frames; ++f) ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(CharacterSoundsHeard(), c.heard);
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        });
    }
}

}  // namespace

namespace {

// A supply item of another side held still in an object's way, putting out
// its own box every frame: the two boxes meet.
struct MeetCase {
    const char* name;
    int roster;
    std::function<void()> launch;
    int itemKind;       // 0: bounce resistance 1; 1: resistance 2
    bool itemKnocked;   // the object's box knocks the item away
    bool objectStopped; // the item's box stops the object hurting
};

const MeetCase kMeetCases[] = {
    {"a bolt knocks a light item and bursts on it", kFalmir, [] { moveobj::ShootFalmirBolt(0); }, 0, true, true},
    {"a bolt knocks a heavy item and bursts on it", kFalmir, [] { moveobj::ShootFalmirBolt(0); }, 1, true, true},
    {"sovek's shot goes through a light item's box", kSovek,
     [] { moveobj::ShootSovekShot(0, GetAttackList()->NextId()); }, 0, true, false},
    {"sovek's shot explodes on a heavy item's box", kSovek,
     [] { moveobj::ShootSovekShot(0, GetAttackList()->NextId()); }, 1, true, true},
    {"ximora's weak wave knocks a light item", kXimora, [] { moveobj::SendXimoraWave(0, 0); }, 0, true, false},
    {"ximora's weak wave cannot knock a heavy item", kXimora, [] { moveobj::SendXimoraWave(0, 0); }, 1, false, false},
    {"lufti's wave and a light item knock each other", kLufti,
     [] { moveobj::SendLuftiWave(0, 0, false, GetAttackList()->NextId()); }, 0, true, true},
    {"lufti's wave and a heavy item knock each other", kLufti,
     [] { moveobj::SendLuftiWave(0, 0, false, GetAttackList()->NextId()); }, 1, true, true},
    {"a shard is knocked by a light item too", 0, [] { moveobj::ThrowShards(0); }, 0, true, true},
    {"a falling rock knocks an item and flies on", kLorvanthe, [] { moveobj::DropLorvantheRocks(0); }, 1, true,
     false},
    {"a rising beam knocks an item and rises on", kSovek,
     [] { moveobj::RaiseSovekBeam(0, GetAttackList()->NextId()); }, 0, true, false},
};

TEST(MoveObjects, BoxesOfEachPowerMeetFieldObjectsOfEachResistance) {
    titletest::DataFolder();
    for (const MeetCase& c : kMeetCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            titletest::StartTitle();
            SetUpTeams(c.roster);
            KakutouScene scene;
            ToFight(scene);
            c.launch();
            for (int f = 0; f < 4; ++f) ASSERT_EQ(Frame(scene), 0);  // clear of the thrower
            FieldObject* o = GetFieldObjectList()->Nth(1);
            ASSERT_NE(o, nullptr);
            ASSERT_TRUE(o->attackOn);
            FieldObject* item = GetFieldObjectList()->CreateItem(c.itemKind);
            item->owner = 1;
            item->attackOn = 1;
            item->damage = 5;
            item->pickable = 0;
            GetFieldObjectList()->Add(item);
            // Where the object will be after its next move.
            item->x = o->x + o->vx;
            item->y = o->y + o->vy;
            item->z = o->z + o->vz;
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(item->attackOn == 0, c.itemKnocked);
            EXPECT_EQ(item->airborne != 0, c.itemKnocked);
            ASSERT_EQ(Frame(scene), 0);  // an explode mark ends the object now
            bool alive = false;
            for (FieldObject* left : Objects()) alive = alive || (left == o && o->attackOn);
            EXPECT_EQ(!alive, c.objectStopped);
        });
    }
}

// A box of player 3 everywhere in the arena that strikes no player.
AttackBox* ArenaBox(bool reflects, std::int16_t guardClass) {
    auto* box = new AttackBox();
    box->x0 = -200;
    box->x1 = 1600;
    box->y0 = -2000;
    box->y1 = 1000;
    box->z0 = -100;
    box->z1 = 1000;
    box->owner = 3;
    box->kind = 10;
    box->reflects = reflects;
    box->guardClass = guardClass;
    return box;
}

struct ReflectCase {
    const char* name;
    int roster;
    std::function<void()> launch;
    bool reflected;  // sent back for player 3
};

const ReflectCase kReflectCases[] = {
    {"a bolt is sent back", kFalmir, [] { moveobj::ShootFalmirBolt(0); }, true},
    {"sovek's shot is sent back", kSovek, [] { moveobj::ShootSovekShot(0, GetAttackList()->NextId()); }, true},
    {"lufti's wave is sent back", kLufti, [] { moveobj::SendLuftiWave(0, 0, false, GetAttackList()->NextId()); },
     true},
    // Its strikes are the pillar's boxes: with no box of its own out it is
    // never met by a reflection.
    {"gavi's seed is never turned", kGavi, [] { moveobj::ThrowGaviSeed(0, GetAttackList()->NextId()); }, false},
    {"ximora's wave is never turned", kXimora, [] { moveobj::SendXimoraWave(0, 1); }, false},
    {"a rock is never turned", kLorvanthe, [] { moveobj::DropLorvantheRocks(0); }, false},
};

TEST(MoveObjects, AReflectingBoxSendsBackWhatItMay) {
    titletest::DataFolder();
    for (const ReflectCase& c : kReflectCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            titletest::StartTitle();
            SetUpTeams(c.roster);
            KakutouScene scene;
            ToFight(scene);
            c.launch();
            for (int f = 0; f < 4; ++f) ASSERT_EQ(Frame(scene), 0);
            FieldObject* o = GetFieldObjectList()->Nth(1);
            ASSERT_NE(o, nullptr);
            const float vx = o->vx;
            GetAttackList()->Add(ArenaBox(true, 2));
            ASSERT_EQ(Frame(scene), 0);
            ASSERT_EQ(GetFieldObjectList()->Nth(1), o);
            EXPECT_EQ(o->owner == 3, c.reflected);
            EXPECT_EQ(o->facingRight == 0, c.reflected);
            if (c.reflected) {
                EXPECT_LT(o->vx * vx, 0.0f);  // flying back
                EXPECT_EQ(o->vy, 0.0f);
            }
        });
    }
}

TEST(MoveObjects, AnOrbsFragmentsHaveIdsOfTheirOwnAndMoveInTheFrameTheyAreMade) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        SetUpTeams(kLufti);
        KakutouScene scene;
        ToFight(scene);
        LuftiBurstObject* orb = moveobj::RaiseLuftiOrb(0, 2);
        ASSERT_NE(orb, nullptr);
        EXPECT_FALSE(orb->attackOn);  // the rising orb is harmless
        for (int f = 0; f < 33; ++f) ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(ObjectsOf<LuftiBurstObject>(), std::vector<LuftiBurstObject*>{orb}) << "not burst yet";
        const float orbX = orb->x, orbY = orb->y, orbZ = orb->z;
        const std::uint8_t orbFacing = orb->facingRight;
        ASSERT_EQ(Frame(scene), 0);
        const std::vector<LuftiBurstObject*> fragments = ObjectsOf<LuftiBurstObject>();
        ASSERT_EQ(fragments.size(), 5u);
        std::set<int> ids, listIds;
        for (const LuftiBurstObject* f : fragments) {
            // Each started where the orb burst and has made one step of its
            // own speed, facing as the orb did and leaning along its flight.
            EXPECT_NEAR(f->x, orbX + f->vx, 1e-3f);
            EXPECT_NEAR(f->y, orbY + f->vy, 1e-3f);
            EXPECT_NEAR(f->z, orbZ + f->vz, 1e-3f);
            EXPECT_EQ(f->facingRight, orbFacing);
            EXPECT_FLOAT_EQ(f->transform.angle, -f->vx / f->vy);
            EXPECT_TRUE(f->fragment);
            EXPECT_TRUE(f->attackOn);
            EXPECT_EQ(f->animIndex, 5);  // the largest orb's pieces
            EXPECT_EQ(f->age, 1);        // moved in the walk that made them
            EXPECT_GT(f->vy, 0.0f);      // a fan falling away below
            ids.insert(f->attackId);
            listIds.insert(f->id);
        }
        EXPECT_EQ(ids.size(), 5u);
        EXPECT_EQ(listIds.size(), 5u);
        // The fan spreads from the left to the right of the orb.
        EXPECT_GT(fragments.front()->vx, 0.0f);
        EXPECT_LT(fragments.back()->vx, 0.0f);
        // Each piece falls 0.12 faster every frame.
        std::vector<float> fell;
        for (const LuftiBurstObject* f : fragments) fell.push_back(f->y);
        ASSERT_EQ(Frame(scene), 0);
        for (std::size_t k = 0; k < fragments.size(); ++k) fell[k] = fragments[k]->y - fell[k];
        std::vector<float> before;
        for (const LuftiBurstObject* f : fragments) before.push_back(f->y);
        ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(ObjectsOf<LuftiBurstObject>().size(), 5u);
        for (std::size_t k = 0; k < fragments.size(); ++k)
            EXPECT_NEAR(fragments[k]->y - before[k] - fell[k], 0.12f, 1e-4f) << k;
    });
}

}  // namespace

namespace {

// A fight of four throwers (falmir, lufti, sovek, lorvanthe) launching
// their objects on a script, digested: every frame's draws and the
// players' ends, and the next random number.
std::vector<std::string> ScriptedFight() {
    SetUpRosters({kFalmir, kLufti, kSovek, kLorvanthe});
    PlayerManager* manager = GetPlayerManager();
    hm::srand(4321);
    GetEffectManager()->Clear();
    platform::headless::KeepDrawnFrames(true);
    platform::headless::ClearDrawnFrames();
    std::vector<std::string> digest;
    {
        KakutouScene scene;
        EXPECT_EQ(Frame(scene), 0);
        for (int f = 0; f < kIntroFrames; ++f) EXPECT_EQ(Frame(scene), 0);
        Place(0, 200, 195, true);
        Place(1, 420, 195, false);
        Place(2, 560, 175, false);
        Place(3, 330, 215, true);
        for (int frame = 0; frame < 240; ++frame) {
            switch (frame % 60) {
            case 0: moveobj::ShootFalmirBolt(0); break;
            case 5: moveobj::SendLuftiWave(1, frame / 60, frame % 120 == 5, GetAttackList()->NextId()); break;
            case 10: moveobj::RaiseLuftiOrb(1, frame / 60); break;
            case 15: moveobj::ShootSovekShot(2, GetAttackList()->NextId()); break;
            case 20: moveobj::DropSovekBeam(2, frame / 60); break;
            case 25: moveobj::DropLorvantheRocks(3); break;
            case 30: moveobj::ThrowShards(frame / 60); break;
            default: break;
            }
            EXPECT_EQ(Frame(scene), 0);
        }
        for (const platform::headless::DrawnFrame& f : platform::headless::DrawnFrames()) {
            std::string line;
            for (const platform::headless::Draw& d : f.draws)
                line += d.textureName + ":" + std::to_string(d.Left()) + "," + std::to_string(d.Top()) + " ";
            digest.push_back(line);
        }
        for (int i = 0; i < kPlayerCount; ++i) {
            const MotionState s = StateOf(i);
            const bool hurt = s.hitPoints < manager->GetRecord(i)->profile.maxHitPoints;
            digest.push_back(std::string(hurt ? "hurt " : "whole ") + std::to_string(s.hitPoints) + " " +
                             std::to_string(s.x) + " " + std::to_string(s.z));
        }
        digest.push_back(std::to_string(GetFieldObjectList()->Count()) + " " + std::to_string(hm::rand()));
    }
    platform::headless::KeepDrawnFrames(false);
    return digest;
}

TEST(MoveObjects, AScriptedFightWithSeveralKindsReplaysTheSame) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        const std::vector<std::string> first = ScriptedFight();
        const std::vector<std::string> second = ScriptedFight();
        ASSERT_GT(first.size(), 400u);
        EXPECT_EQ(first, second);
        // They flew and struck: every sheet was drawn, and somebody was hurt.
        std::string all;
        for (const std::string& line : first) all += line;
        for (const char* sheet : {"falmir_ef.bmp", "lufti_ef.bmp", "sovek_ef.bmp", "lorvanthe_ef.bmp"})
            EXPECT_NE(all.find(sheet), std::string::npos) << sheet;
        bool hurt = false;
        for (int i = 0; i < 4; ++i) hurt = hurt || first[first.size() - 5 + i].rfind("hurt", 0) == 0;
        EXPECT_TRUE(hurt);
    });
}

}  // namespace

namespace {

TEST(MoveObjects, ObjectsWhoseThrowerWasMadeAnewDrawAndSpawnNothingOfTheOldSheets) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        SetUpTeams(kGavi);
        KakutouScene scene;
        ToFight(scene);
        // gavi's pillars draw from the thrower's sprite sheet; the others
        // from effect sheets that are the thrower's too.
        moveobj::StandGaviPillar(0, GetAttackList()->NextId());
        const std::int16_t ids[3] = {GetAttackList()->NextId(), GetAttackList()->NextId(), GetAttackList()->NextId()};
        moveobj::StandGaviSidePillars(0, ids);
        auto* bolt = new FalmirMoveObject();
        bolt->kind = 100;
        bolt->bodyRect[0] = -12;
        bolt->bodyRect[1] = -8;
        bolt->bodyRect[2] = bolt->bodyRect[3] = 8;
        bolt->x = 500;
        bolt->y = -40;
        bolt->z = 195;
        bolt->vx = 7;
        bolt->inFlight = bolt->attackOn = 1;
        bolt->owner = 2;  // tolven's sheet, as a bolt reflected by player 2 would not have
        bolt->moveSheet = GetPlayerManager()->GetRecord(2)->effectSheet.get();
        ASSERT_NE(bolt->moveSheet, nullptr);
        GetFieldObjectList()->Add(bolt);
        moveobj::ThrowShards(0);
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_FALSE(platform::headless::LastDrawnFrame().Of("gavi00r.bmp", 648, 602, 107, 172).empty());
        EXPECT_FALSE(platform::headless::LastDrawnFrame().Of("tolven_ef.bmp").empty());
        // Every record made anew, as character select does, while the
        // objects fly on.
        GetPlayerManager()->AllocPlayers();
        GetEffectManager()->Clear();
        for (int f = 0; f < 40; ++f) {
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_TRUE(platform::headless::LastDrawnFrame().Of("gavi00r.bmp").empty());
            EXPECT_TRUE(platform::headless::LastDrawnFrame().Of("tolven_ef.bmp").empty());
            for (const auto& e : GetEffectManager()->effects)
                if (e->ownSheets) {
                    const EffectManager* m = GetEffectManager();
                    EXPECT_TRUE(e->ownSheets >= &m->sheets[0] && e->ownSheets < &m->sheets[0] + m->sheetCount);
                }
        }
    });
}

// lorvanthe's rocks draw from the thrower's effect sheet only while its
// record holds it: once the records are made anew they draw nothing.
TEST(MoveObjects, RocksWhoseThrowerWasMadeAnewDrawNothing) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        SetUpTeams(kLorvanthe);
        KakutouScene scene;
        ToFight(scene);
        moveobj::DropLorvantheRocks(0);
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_FALSE(platform::headless::LastDrawnFrame().Of("lorvanthe_ef.bmp").empty());
        GetPlayerManager()->AllocPlayers();
        GetEffectManager()->Clear();
        for (int f = 0; f < 10; ++f) {
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_TRUE(platform::headless::LastDrawnFrame().Of("lorvanthe_ef.bmp").empty());
        }
    });
}

// Makers given sizes and players out of range.
TEST(MoveObjects, MakersKeepSizesInRangeAndMakeNothingForNoPlayer) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        SetUpTeams(kLufti);
        KakutouScene scene;
        ToFight(scene);
        FieldObjectList* list = GetFieldObjectList();
        for (int player : {-1, 4}) {
            EXPECT_EQ(moveobj::ShootFalmirBolt(player), nullptr);
            EXPECT_EQ(moveobj::RaiseLuftiOrb(player, 0), nullptr);
            EXPECT_EQ(moveobj::DropSovekBeam(0, player), nullptr);
            moveobj::ThrowShards(player);
            moveobj::DropLorvantheRocks(player);
        }
        EXPECT_EQ(list->Count(), 0);

        LuftiMoveObject* big = moveobj::SendLuftiWave(0, 9, false, 1);
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(big->sizeIndex, 3);
        EXPECT_EQ(big->damage, 32.0f);
        EXPECT_EQ(big->bodyRect[2], 26);
        LuftiMoveObject* small = moveobj::SendLuftiWave(0, -5, false, 2);
        EXPECT_EQ(small->sizeIndex, 0);
        EXPECT_EQ(small->damage, 20.0f);
        EXPECT_EQ(moveobj::RaiseLuftiOrb(0, 7)->sizeIndex, 2);
        // A wave of a level beyond 2 stacks three layers and widens its box
        // by 8 on each side, no more.
        list->Clear();
        XimoraMoveObject* wave = moveobj::SendXimoraWave(0, 9);
        ASSERT_NE(wave, nullptr);
        wave->animSet = GetPlayerManager()->GetRecord(0)->effectSheet.get();
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(wave->worldRect[2] - wave->worldRect[0], 30 + 16);
        int layers = 0;
        for (const platform::headless::Draw& d : platform::headless::LastDrawnFrame().draws)
            layers += d.textureName == "lufti_ef.bmp";
        EXPECT_EQ(layers, 6);  // three in the overlay pass, three shadows
    });
}

TEST(MoveObjects, AShotAlongAnAlmostLevelPathKeepsAFiniteAngle) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        SetUpTeams(kSovek);
        KakutouScene scene;
        ToFight(scene);
        SovekMoveObjectA* shot = moveobj::ShootSovekShot(0, GetAttackList()->NextId());
        ASSERT_NE(shot, nullptr);
        shot->vy = 1e-44f;  // -vx / vy overflows
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_TRUE(std::isfinite(shot->transform.angle));
        for (int f = 0; f < 3; ++f) ASSERT_EQ(Frame(scene), 0);
    });
}

}  // namespace

namespace {

struct FollowUpCase {
    const char* name;
    bool sides;       // the two side pillars, else the centre one
    float targetX;    // player 1 stands there
    int pillarsAfter; // gavi's objects 8 frames on
    bool left = false;  // gavi faces left
};

const FollowUpCase kFollowUpCases[] = {
    {"the centre pillar never calls down another", false, 310, 1},
    {"side pillars share their strike and each calls down one more", true, 347, 4},
    {"side pillars that strike nobody call down nothing", true, 640, 2},
    {"facing left, the centre pillar faces left", false, 310, 1, true},
};

TEST(MoveObjects, PillarsThatStruckCallDownOneMoreEach) {
    titletest::DataFolder();
    for (const FollowUpCase& c : kFollowUpCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            titletest::StartTitle();
            SetUpTeams(kGavi);
            KakutouScene scene;
            ToFight(scene, c.targetX);
            if (c.left) Place(0, 300, 195, false);
            const std::int16_t ids[3] = {GetAttackList()->NextId(), GetAttackList()->NextId(),
                                         GetAttackList()->NextId()};
            if (c.sides)
                moveobj::StandGaviSidePillars(0, ids);
            else
                moveobj::StandGaviPillar(0, ids[0]);
            for (int f = 0; f < 8; ++f) ASSERT_EQ(Frame(scene), 0);
            const std::vector<GaviMoveObject*> pillars = ObjectsOf<GaviMoveObject>();
            ASSERT_EQ(static_cast<int>(pillars.size()), c.pillarsAfter);
            // Gavi at 300: the centre pillar stands at her facing her way,
            // the side ones 47 to each side facing out.
            if (c.sides) {
                EXPECT_FLOAT_EQ(pillars[0]->x, 253.0f);
                EXPECT_EQ(pillars[0]->facingRight, 0);
                EXPECT_FLOAT_EQ(pillars[1]->x, 347.0f);
                EXPECT_EQ(pillars[1]->facingRight, 1);
            } else {
                EXPECT_FLOAT_EQ(pillars[0]->x, 300.0f);
                EXPECT_EQ(pillars[0]->facingRight, c.left ? 0 : 1);
            }
            int facingRight = 0;
            for (std::size_t i = 2; i < pillars.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(pillars[i]->variant, 1);
                EXPECT_FALSE(pillars[i]->active);  // still falling from 75 above
                EXPECT_TRUE(pillars[i]->mayFollowUp);
                // Each set off 75 over its maker, launched 20 out the way its
                // maker faces and drifting on outward 0.7 a frame.
                const bool right = pillars[i]->facingRight != 0;
                facingRight += right ? 1 : 0;
                EXPECT_FLOAT_EQ(pillars[i]->vx, right ? 0.7f : -0.7f);
                const float out = right ? pillars[i]->x - 347.0f : 253.0f - pillars[i]->x;
                EXPECT_GT(out, 20.0f);
                EXPECT_LE(out, 20.0f + 0.7f * 8);
                EXPECT_LT(pillars[i]->y, pillars[right ? 1 : 0]->y - 60.0f);
            }
            if (c.pillarsAfter == 4) {
                EXPECT_EQ(facingRight, 1) << "one over each side pillar";
            }
        });
    }
}

}  // namespace

namespace {

// The objects whose box strikes again and again under one attack id (kind 1,
// leaving its victim open to follow-ups) juggle a player only while their
// attack was the last to hit him: once another player's blow lands between
// two of their boxes, the later boxes pass him by.
struct JuggleCase {
    const char* name;
    int roster;
    float targetX;  // where player 1 stands in the object's way
    int frames;
    std::function<void()> launch;
};

const JuggleCase kJuggleCases[] = {
    {"falmir's burst", kFalmir, 380, 50, [] { moveobj::ShootFalmirBolt(0); }},
    {"gavi's centre pillar", kGavi, 310, 20, [] { moveobj::StandGaviPillar(0, GetAttackList()->NextId()); }},
};

TEST(MoveObjects, ARepeatingBoxJugglesOnlyWhileItsAttackHitLast) {
    titletest::DataFolder();
    for (const JuggleCase& c : kJuggleCases) {
        for (const bool between : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (between ? ", with player 2's blow between" : ", alone"));
            hmtest::RunInChild([&c, between] {
                titletest::StartTitle();
                SetUpTeams(c.roster);
                KakutouScene scene;
                ToFight(scene, c.targetX);
                c.launch();
                // The object's strikes on player 1 after the first that
                // leaves him open to follow-ups (falmir's bolt itself only
                // makes him flinch), by the frames (from 0) they cost him
                // hit points.
                int first = -1, blowFrame = -1, later = 0;
                float hp = StateOf(1).hitPoints;
                for (int f = 0; f < c.frames; ++f) {
                    ASSERT_EQ(Frame(scene), 0);
                    const MotionState s = StateOf(1);
                    if (f == blowFrame) {
                        EXPECT_LT(s.hitPoints, hp) << "the blow lands";
                        EXPECT_EQ(s.lastAttacker, 2);
                        EXPECT_EQ(s.hitStatus, 3) << "and leaves him open to follow-ups too";
                    } else if (s.hitPoints < hp && first >= 0) {
                        ++later;
                    } else if (s.hitPoints < hp && s.hitStatus == 3) {
                        first = f;
                    }
                    hp = s.hitPoints;
                    if (between && f == first) {
                        // Player 2's blow: it reaches a juggled player and
                        // launches him open again, delivered next frame.
                        auto* blow = new AttackBox();
                        blow->owner = 2;
                        blow->attackId = GetAttackList()->NextId();
                        blow->kind = 11;
                        blow->damage = 2;
                        blow->fullDamage = 1;
                        blow->knockDown = 1;
                        blow->launchStatus = 3;
                        blow->knockY = -3.0f;
                        blow->facingRight = 1;
                        GetPlayerManager()->GetRecord(1)->AddHitNotice(blow);
                        blowFrame = f + 1;
                    }
                }
                ASSERT_GE(first, 0) << "the object strikes";
                if (between)
                    EXPECT_EQ(later, 0);
                else
                    EXPECT_GT(later, 0);
            });
        }
    }
}

// Sovek's beams are turned a quarter by their facing (the rising one hers,
// back over; the falling one that of the player it falls on, forward), and
// lorvanthe's rocks turn 11 degrees a frame toward theirs as they fall,
// whichever way they face.
TEST(MoveObjects, BeamsAndRocksLeanTheWayTheyFace) {
    titletest::DataFolder();
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        hmtest::RunInChild([right] {
            titletest::StartTitle();
            SetUpTeams(kSovek);
            KakutouScene scene;
            ToFight(scene, 640);
            Place(0, 300, 195, right);
            Place(1, 640, 195, right);
            const float dir = right ? 1.0f : -1.0f;
            const SovekMoveObjectB* rising = moveobj::RaiseSovekBeam(0, GetAttackList()->NextId());
            ASSERT_NE(rising, nullptr);
            EXPECT_EQ(rising->facingRight, right ? 1 : 0);
            EXPECT_NEAR(rising->transform.angle, -dir * 1.570795f, 1e-5f);
            const SovekMoveObjectB* falling = moveobj::DropSovekBeam(0, 1);
            ASSERT_NE(falling, nullptr);
            EXPECT_EQ(falling->facingRight, right ? 1 : 0);
            EXPECT_NEAR(falling->transform.angle, dir * 1.570795f, 1e-5f);
        });
        hmtest::RunInChild([right] {
            titletest::StartTitle();
            SetUpTeams(kLorvanthe);
            KakutouScene scene;
            ToFight(scene, 640);
            Place(0, 300, 195, right);
            moveobj::DropLorvantheRocks(0);
            const std::vector<LorvantheMoveObject*> rocks = ObjectsOf<LorvantheMoveObject>();
            ASSERT_FALSE(rocks.empty());
            std::vector<float> before;
            for (const LorvantheMoveObject* r : rocks) before.push_back(r->transform.angle);
            ASSERT_EQ(Frame(scene), 0);
            ASSERT_EQ(ObjectsOf<LorvantheMoveObject>(), rocks) << "all still falling";
            for (std::size_t k = 0; k < rocks.size(); ++k) {
                SCOPED_TRACE(k);
                const float toward = rocks[k]->facingRight ? 1.0f : -1.0f;
                EXPECT_NEAR(rocks[k]->transform.angle - before[k], toward * 0.19198605f, 1e-5f);
            }
        });
    }
}

}  // namespace
