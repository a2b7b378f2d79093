// The fighting base's hit rule on the fight stage: which boxes reach a
// fighter by kind, side and hit status, the damage by hits in a row and the
// vulnerable bonus, and the reaction each hit starts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "chara/chara_open.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/burst_objects.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "match/supply_items.h"
#include "foundation/sound_effect_bank.h"
#include "platform/core/crt.h"
#include "tests/chara/fighters_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"
#include "tools/lib/assets.h"

namespace {

using fighters::LoadArena;
using fighters::SetUpPlayers;

// A kind-0 box of player 0 facing right: 10 points whole, a light knock.
void PlainBox(AttackBox& b) {
    b.owner = 0;
    b.facingRight = 1;
    b.damage = 10;
    b.fullDamage = 1;
    b.knockX = 1.0f;
    b.knockY = -3.0f;
    b.sparkKind = 0;
}

struct HitCase {
    const char* name;
    std::function<void(AttackBox&)> box;        // from a plain kind-0 box of player 0
    std::function<void(PlayerRecord&)> victim;  // player 1 before the hit
    float loss;                                 // hit points lost (the boxes deal full damage)
    int action;                                 // player 1's action afterwards
};

const HitCase kHitCases[] = {
    {"kind 0 reaches an open player and flinches it", [](AttackBox&) {}, [](PlayerRecord&) {}, 10, 28},
    {"kind 0 misses a juggled player", [](AttackBox&) {}, [](PlayerRecord& r) { r.state.hitStatus = 3; }, 0, 0},
    {"nothing reaches an immune player", [](AttackBox& b) { b.kind = 11; },
     [](PlayerRecord& r) { r.state.hitStatus = 4; }, 0, 0},
    {"kind 1 goes on juggling with the last id", [](AttackBox& b) { b.kind = 1; b.attackId = 77; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; r.PushHitId(77); }, 10, 28},
    {"kind 1 with another id misses the juggled", [](AttackBox& b) { b.kind = 1; b.attackId = 78; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; r.PushHitId(77); }, 0, 0},
    {"kind 2 follows the attack that hit last", [](AttackBox& b) { b.kind = 2; b.followIds[3] = 5; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; r.state.lastAttackId = 5; }, 10, 28},
    {"kind 12 strikes a juggled player without a reaction", [](AttackBox& b) { b.kind = 12; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; }, 10, 0},
    {"kind 12 makes an open player react", [](AttackBox& b) { b.kind = 12; }, [](PlayerRecord&) {}, 10, 28},
    {"kind 2 with empty follow ids follows an empty last id", [](AttackBox& b) { b.kind = 2; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; r.state.lastAttackId = -1; }, 10, 28},
    {"kind 2 that does not follow it does nothing", [](AttackBox& b) { b.kind = 2; b.followIds[3] = 6; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; r.state.lastAttackId = 5; }, 0, 0},
    {"kind 2 misses a player getting up, though it follows its last attack",
     [](AttackBox& b) { b.kind = 2; b.followIds[3] = 5; },
     [](PlayerRecord& r) { r.state.hitStatus = 1; r.state.lastAttackId = 5; }, 0, 0},
    {"kind 3 reaches a player getting up", [](AttackBox& b) { b.kind = 3; },
     [](PlayerRecord& r) { r.state.hitStatus = 1; }, 10, 28},
    {"kind 3 misses a downed player", [](AttackBox& b) { b.kind = 3; },
     [](PlayerRecord& r) { r.state.hitStatus = 2; r.state.action = 33; }, 0, 33},
    {"kind 4 misses a jumping player", [](AttackBox& b) { b.kind = 4; },
     [](PlayerRecord& r) { r.state.action = 5; }, 0, 5},
    {"kind 6 strikes a downed player in full and bounces it", [](AttackBox& b) { b.kind = 6; b.fullDamage = 0; b.knockY = 0; },
     [](PlayerRecord& r) { r.state.hitStatus = 2; r.state.action = 33; r.state.downFrames = 0; }, 10, 33},
    {"kind 6 bounces a downed player in a dash jump's flight as it does one lying", [](AttackBox& b) { b.kind = 6; b.fullDamage = 0; b.knockY = 0; },
     [](PlayerRecord& r) { r.state.hitStatus = 2; r.state.action = 7; r.state.downFrames = 0; }, 10, 7},
    {"kind 9 of another player does nothing", [](AttackBox& b) { b.kind = 9; }, [](PlayerRecord&) {}, 0, 0},
    {"kind 9 strikes its own owner", [](AttackBox& b) { b.kind = 9; b.owner = 1; }, [](PlayerRecord&) {}, 10, 28},
    {"kind 8 may strike its owner", [](AttackBox& b) { b.kind = 8; b.owner = 1; }, [](PlayerRecord&) {}, 10, 28},
    {"a player's own kind 0 box does nothing", [](AttackBox& b) { b.owner = 1; }, [](PlayerRecord&) {}, 0, 0},
    {"an object-proof player shrugs off an object", [](AttackBox& b) { b.fromObject = 1; },
     [](PlayerRecord& r) { r.state.objectProof = 1; }, 0, 0},
    {"but not a blow", [](AttackBox&) {}, [](PlayerRecord& r) { r.state.objectProof = 1; }, 10, 28},
    {"a knock-down box launches", [](AttackBox& b) { b.knockDown = 1; }, [](PlayerRecord&) {}, 10, 31},
    {"a stunned-up player staggers", [](AttackBox&) {}, [](PlayerRecord& r) { r.state.stunDamage = 8; }, 10, 29},
    {"past 18 the stun doubles and launches", [](AttackBox&) {}, [](PlayerRecord& r) { r.state.stunDamage = 18; },
     10, 31},
    {"enough stun launches", [](AttackBox&) {}, [](PlayerRecord& r) { r.state.stunDamage = 36; }, 10, 31},
    {"reaction 2 throws the player", [](AttackBox& b) { b.knockDown = 1; b.reaction = 2; }, [](PlayerRecord&) {}, 10, 32},
    {"reaction 5 crashes it down", [](AttackBox& b) { b.knockDown = 1; b.reaction = 5; }, [](PlayerRecord&) {}, 10, 35},
    {"reaction 6 stuns", [](AttackBox& b) { b.knockDown = 1; b.reaction = 6; }, [](PlayerRecord&) {}, 10, 36},
    {"an unknown reaction leaves the action", [](AttackBox& b) { b.knockDown = 1; b.reaction = 9; },
     [](PlayerRecord&) {}, 10, 0},
    {"no damage keeps the hit points", [](AttackBox& b) { b.noDamage = 1; }, [](PlayerRecord&) {}, 0, 28},
    // Every kind on both sides of its rule.
    {"kind 0 misses a player getting up", [](AttackBox&) {}, [](PlayerRecord& r) { r.state.hitStatus = 1; }, 0, 0},
    {"kind 1 reaches an open player", [](AttackBox& b) { b.kind = 1; }, [](PlayerRecord&) {}, 10, 28},
    {"kind 2 reaches an open player", [](AttackBox& b) { b.kind = 2; b.followIds[0] = 5; }, [](PlayerRecord&) {},
     10, 28},
    {"kind 3 reaches a juggled player", [](AttackBox& b) { b.kind = 3; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; }, 10, 28},
    {"kind 4 reaches a player on the ground", [](AttackBox& b) { b.kind = 4; }, [](PlayerRecord&) {}, 10, 28},
    {"kind 4 misses a player in the air", [](AttackBox& b) { b.kind = 4; },
     [](PlayerRecord& r) { r.state.airborne = 1; r.state.action = 6; }, 0, 6},
    {"kind 5 misses a player in the air", [](AttackBox& b) { b.kind = 5; },
     [](PlayerRecord& r) { r.state.airborne = 1; r.state.action = 6; }, 0, 6},
    {"kind 5 misses a juggled player", [](AttackBox& b) { b.kind = 5; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; }, 0, 0},
    {"kind 6 misses a player on its feet", [](AttackBox& b) { b.kind = 6; }, [](PlayerRecord&) {}, 0, 0},
    {"kind 7 strikes a downed player", [](AttackBox& b) { b.kind = 7; },
     [](PlayerRecord& r) { r.state.hitStatus = 2; r.state.action = 33; }, 10, 28},
    {"kind 7 misses a player getting up", [](AttackBox& b) { b.kind = 7; },
     [](PlayerRecord& r) { r.state.hitStatus = 1; }, 0, 0},
    {"kind 8 of another player strikes", [](AttackBox& b) { b.kind = 8; }, [](PlayerRecord&) {}, 10, 28},
    {"kind 10 strikes nobody", [](AttackBox& b) { b.kind = 10; }, [](PlayerRecord&) {}, 0, 0},
    {"kind 11 strikes a downed player", [](AttackBox& b) { b.kind = 11; },
     [](PlayerRecord& r) { r.state.hitStatus = 2; r.state.action = 33; }, 10, 28},
    {"kind 11 strikes a juggled player", [](AttackBox& b) { b.kind = 11; },
     [](PlayerRecord& r) { r.state.hitStatus = 3; }, 10, 28},
    // The stun a hit leaves, after 18 or more doubled to 36 first: below 18
    // a flinch, below 36 a stagger, from 36 a launch.
    {"a hit bringing the stun to 17 flinches", [](AttackBox&) {}, [](PlayerRecord& r) { r.state.stunDamage = 7; },
     10, 28},
    {"17 is not doubled: 27 staggers", [](AttackBox&) {}, [](PlayerRecord& r) { r.state.stunDamage = 17; }, 10, 29},
    {"a hit bringing it to 35 staggers", [](AttackBox& b) { b.damage = 18; },
     [](PlayerRecord& r) { r.state.stunDamage = 17; }, 18, 29},
    {"one bringing it to 36 launches", [](AttackBox& b) { b.damage = 19; },
     [](PlayerRecord& r) { r.state.stunDamage = 17; }, 19, 31},
    {"a fourth hit in a row of 1 still adds 1", [](AttackBox& b) { b.damage = 1; },
     [](PlayerRecord& r) { r.state.stunDamage = 17; r.state.hitsInRow = 3; }, 1, 29},
    {"in the air any hit launches", [](AttackBox&) {},
     [](PlayerRecord& r) { r.state.airborne = 1; r.state.action = 6; }, 10, 31},
    {"a stagger-only box staggers a fresh player", [](AttackBox& b) { b.staggerOnly = 1; }, [](PlayerRecord&) {}, 10,
     29},
    {"and one past 36", [](AttackBox& b) { b.staggerOnly = 1; }, [](PlayerRecord& r) { r.state.stunDamage = 40; },
     10, 29},
    {"an armoured player flashes and holds its ground", [](AttackBox&) {},
     [](PlayerRecord& r) { r.state.armoured = 1; }, 10, 0},
};

TEST(KakutouHit, BoxesReachAFighterByKindSideAndStatus) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        for (const HitCase& c : kHitCases) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            SetUpPlayers(behaviours);
            PlayerRecord* victim = manager->GetRecord(1);
            c.victim(*victim);
            AttackBox box;
            PlainBox(box);
            c.box(box);
            behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
            EXPECT_FLOAT_EQ(100.0f - victim->state.hitPoints, c.loss);
            EXPECT_EQ(victim->state.action, c.action);
            const bool struck = box.victims[0] == 1;
            EXPECT_EQ(struck, c.loss > 0 || box.noDamage) << "the victim is recorded on the box";
        }
    });
}

// A launch leaves the flying player open to a juggle (a kind-1 box of the
// attack that launched it) only when the launching box says so.
TEST(KakutouHit, ALaunchIsOpenToAJuggleOnlyWhenItsBoxSaysSo) {
    const struct {
        const char* name;
        std::uint8_t launchStatus;
        float juggled;  // what the juggle takes
    } cases[] = {
        {"a plain launch", 0, 0},
        {"a launch open to follow-ups", 3, 10},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* victim = manager->GetRecord(1);
        AttackBox launch;
        PlainBox(launch);
        launch.attackId = 7;
        launch.knockDown = 1;
        launch.launchStatus = c.launchStatus;
        behaviours[1]->ReceiveHit(victim, manager->players.get(), &launch, nullptr);
        ASSERT_EQ(victim->state.action, 31);
        AttackBox juggle;
        PlainBox(juggle);
        juggle.attackId = 7;
        juggle.kind = 1;
        const float before = victim->state.hitPoints;
        behaviours[1]->ReceiveHit(victim, manager->players.get(), &juggle, nullptr);
        EXPECT_FLOAT_EQ(before - victim->state.hitPoints, c.juggled);
    });
}

// A juggle goes on only while its own attack was the last to hit the flying
// player.  Player 0 launches player 1 open to follow-ups (attack 7); when
// player 2's blow (attack 9, which reaches a juggled player and launches it
// open again) lands before player 0's follow-up, the follow-up does nothing,
// whichever kind names the last hit: kind 1 by its own id, kinds 2, 8 and 9
// by the id they follow (kind 9 is the flying player's own box).  The
// second attacker's follow-up of its own blow then goes on juggling.
TEST(KakutouHit, AFollowUpMissesOnceAnotherPlayersBlowLandedBetween) {
    // A follow-up of `kind` by `owner` that continues attack `followed`.
    auto followUp = [](AttackBox& b, std::int32_t kind, std::int16_t owner, std::int16_t followed) {
        PlainBox(b);
        b.kind = kind;
        b.owner = kind == 9 ? 1 : owner;
        if (kind == 1) {
            b.attackId = followed;
        } else {
            b.attackId = static_cast<std::int16_t>(100 + owner);  // a box of its own id
            b.followIds[0] = followed;
        }
    };
    const struct {
        const char* name;
        std::int32_t kind;
        bool between;  // player 2's blow lands before the follow-up
        float loss;    // what player 0's follow-up takes
    } cases[] = {
        {"kind 1 juggles on with the launch's id", 1, false, 10},
        {"kind 1 misses after another player's blow", 1, true, 0},
        {"kind 2 follows the launch", 2, false, 10},
        {"kind 2 misses after another player's blow", 2, true, 0},
        {"kind 8 follows the launch", 8, false, 10},
        {"kind 8 misses after another player's blow", 8, true, 0},
        {"the flying player's own kind 9 follows the launch", 9, false, 10},
        {"and misses after another player's blow", 9, true, 0},
    };
    fighters::ForEachCase(cases, [&followUp](const auto& c, KakutouChara* behaviours[4]) {
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* victim = manager->GetRecord(1);
        KakutouChara* flying = behaviours[1];
        AttackBox launch;
        PlainBox(launch);
        launch.attackId = 7;
        launch.knockDown = 1;
        launch.launchStatus = 3;
        flying->ReceiveHit(victim, manager->players.get(), &launch, nullptr);
        ASSERT_EQ(victim->state.action, 31);
        ASSERT_EQ(victim->state.hitStatus, 3);
        if (c.between) {
            AttackBox blow;
            PlainBox(blow);
            blow.owner = 2;
            blow.attackId = 9;
            blow.kind = 3;
            blow.knockDown = 1;
            blow.launchStatus = 3;
            flying->ReceiveHit(victim, manager->players.get(), &blow, nullptr);
            ASSERT_EQ(victim->state.hitStatus, 3);
            ASSERT_EQ(victim->state.lastAttacker, 2);
        }
        const MotionState before = victim->state;
        AttackBox box;
        followUp(box, c.kind, 0, 7);
        flying->ReceiveHit(victim, manager->players.get(), &box, nullptr);
        EXPECT_FLOAT_EQ(before.hitPoints - victim->state.hitPoints, c.loss);
        EXPECT_EQ(box.victims[0], c.loss > 0 ? 1 : -1) << "the victim is recorded on the box";
        EXPECT_EQ(victim->state.hitsInRow, before.hitsInRow + (c.loss > 0 ? 1 : 0));
        if (!c.between) return;
        EXPECT_EQ(victim->state.lastAttacker, 2) << "a follow-up that missed names no attacker";
        EXPECT_EQ(victim->state.lastAttackId, 9);
        EXPECT_TRUE(victim->WasHitLastBy(9));
        AttackBox own;
        followUp(own, c.kind, 2, 9);
        const float left = victim->state.hitPoints;
        flying->ReceiveHit(victim, manager->players.get(), &own, nullptr);
        EXPECT_FLOAT_EQ(left - victim->state.hitPoints, 10) << "the second attacker's follow-up juggles on";
    });
}

// What a box of 10 takes from a player whose defence halves it: 1 less as
// the third hit in a row and 2 less from the fourth, never below 1 before
// the halving nor after it; a player caught in its own attack, or weakened,
// takes the box's bonus on top and 5 more stun, unless it is already
// stunned or the box comes from an object or gives no bonus; kind 6 and
// full-damage boxes take their damage whole.
TEST(KakutouHit, HitsInARowLoseStrengthAndTheVulnerableTakeTheBonus) {
    struct Case {
        const char* name;
        std::function<void(AttackBox&)> box;
        std::function<void(PlayerRecord&, KakutouChara&)> victim;
        float loss;
        std::int16_t stun;  // afterwards
    };
    const auto none = [](PlayerRecord&, KakutouChara&) {};
    const auto inRow = [](std::int16_t hits) {
        return [hits](PlayerRecord& r, KakutouChara&) { r.state.hitsInRow = hits; };
    };
    const auto plain = [](AttackBox&) {};
    const Case cases[] = {
        {"a first hit", plain, none, 5, 10},
        {"a second", plain, inRow(1), 5, 10},
        {"a third, one less", plain, inRow(2), 4.5f, 9},
        {"a fourth, two less", plain, inRow(3), 4, 8},
        {"a tenth, two less", plain, inRow(9), 4, 8},
        {"a weak box late in a run: 1, then no less than 1", [](AttackBox& b) { b.damage = 2; }, inRow(9), 1, 1},
        {"caught attacking", plain, [](PlayerRecord& r, KakutouChara&) { r.state.vulnerable = 1; }, 11, 15},
        {"caught attacking, already stunned",
         plain, [](PlayerRecord& r, KakutouChara&) { r.state.vulnerable = 1; r.state.stunDamage = 1; }, 5, 11},
        {"weakened", plain, [](PlayerRecord&, KakutouChara& b) { b.weakFrames = 10; }, 11, 15},
        {"caught attacking by an object",
         [](AttackBox& b) { b.fromObject = 1; }, [](PlayerRecord& r, KakutouChara&) { r.state.vulnerable = 1; }, 5,
         10},
        {"caught attacking by a box without a bonus",
         [](AttackBox& b) { b.noBonus = 1; }, [](PlayerRecord& r, KakutouChara&) { r.state.vulnerable = 1; }, 5, 10},
        {"full damage", [](AttackBox& b) { b.fullDamage = 1; }, none, 10, 10},
        {"kind 6 on a downed player", [](AttackBox& b) { b.kind = 6; },
         [](PlayerRecord& r, KakutouChara&) { r.state.hitStatus = 2; r.state.action = 33; r.state.downFrames = 0; },
         10, 10},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            SetUpPlayers(behaviours);
            PlayerRecord* victim = manager->GetRecord(1);
            victim->profile.ratings[6] = 5;
            c.victim(*victim, *behaviours[1]);
            AttackBox box;
            box.owner = 0;
            box.facingRight = 1;
            box.damage = 10;
            box.attackId = 7;
            box.vulnerableBonus = 6;
            c.box(box);
            behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
            EXPECT_FLOAT_EQ(100.0f - victim->state.hitPoints, c.loss);
            EXPECT_EQ(victim->state.stunDamage, c.stun);
        }
        // A hit raises the attacker's struck mark for this player.
        EXPECT_EQ(manager->GetRecord(0)->state.struck[1], 1);
    });
}

// Below 210 a player has fallen out: with more than 50 hit points it loses
// 50 and drops back from the top over the middle of the arena, launched;
// with 50 or less it is out of the fight, no gain shows beside its score and
// nothing strikes it any more.
TEST(KakutouHit, FallingOutOfTheArenaCostsFiftyOrTakesThePlayerOut) {
    const struct {
        const char* name;
        float y, hitPoints;
        std::uint8_t inPlay;
        float hitPointsAfter;
        int action;
    } cases[] = {
        {"50 left: out", 250, 50, 0, 0, 0},
        {"51 left: back with 1", 250, 51, 1, 1, 31},
        {"just below 210", 210.5f, 100, 1, 50, 31},
        {"at 210 it has not fallen out", 210, 100, 1, 100, 0},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* record = manager->GetRecord(2);
        record->state.y = c.y;
        record->state.hitPoints = c.hitPoints;
        record->state.pointsShown = 20;  // a gain still shown beside the score
        record->state.pointsAge = 3;
        behaviours[2]->RunAction(record, manager->players.get(), -1, 0);
        EXPECT_EQ(record->state.inPlay, c.inPlay);
        EXPECT_EQ(record->state.pointsShown, c.inPlay ? 20 : 0) << "a player out shows no gain";
        EXPECT_EQ(record->state.hitPoints, c.hitPointsAfter);
        EXPECT_EQ(record->state.action, c.action);
        if (!c.inPlay) {
            EXPECT_EQ(record->state.y, -2000.0f);
            AttackBox blow;  // one that reaches any player in the fight
            PlainBox(blow);
            blow.kind = 11;
            blow.knockDown = 1;
            behaviours[2]->ReceiveHit(record, manager->players.get(), &blow, nullptr);
            EXPECT_EQ(record->state.hitPoints, 0.0f) << "nothing strikes a player out of the fight";
            EXPECT_EQ(record->state.action, 0);
        } else if (c.action == 31) {
            EXPECT_LT(record->state.y, -1000.0f);
            EXPECT_EQ(record->state.x, 378.0f);
        } else {
            EXPECT_EQ(record->state.y, c.y);
        }
    });
}

}  // namespace

namespace {

TEST(KakutouHit, ARunawayKnockBackNeverLeavesThePositionNotFinite) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        for (float knock : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
            SCOPED_TRACE(knock);
            KakutouChara* behaviours[4];
            SetUpPlayers(behaviours);
            PlayerRecord* victim = manager->GetRecord(1);
            AttackBox box;
            box.owner = 0;
            box.damage = 1;
            box.knockDown = 1;
            box.knockX = knock;
            box.knockY = knock;
            behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
            for (int f = 0; f < 20; ++f) behaviours[1]->RunAction(victim, manager->players.get(), -1, 0);
            EXPECT_TRUE(std::isfinite(victim->state.x));
            EXPECT_TRUE(std::isfinite(victim->state.y));
        }
    });
}

}  // namespace

namespace {

// Player 1 of fresh players struck by player 0's knock-down box of the
// reaction, flying toward +x.
PlayerRecord* KnockedDown(KakutouChara* behaviours[4], int reaction,
                          const std::function<void(MotionState&)>& before = {}) {
    PlayerManager* manager = GetPlayerManager();
    SetUpPlayers(behaviours);
    PlayerRecord* victim = manager->GetRecord(1);
    victim->state.wallCrashArmed = 1;
    if (before) before(victim->state);
    AttackBox box;
    box.owner = 0;
    box.damage = 1;
    box.knockDown = 1;
    box.reaction = reaction;
    box.facingRight = 1;
    box.knockX = 1.0f;
    box.knockY = -3.0f;
    behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
    return victim;
}

// Player 1 knocked down, then left to run alone: the actions it passes
// through.
std::vector<int> ActionsAfter(int reaction, int frames) {
    PlayerManager* manager = GetPlayerManager();
    KakutouChara* behaviours[4];
    PlayerRecord* victim = KnockedDown(behaviours, reaction);
    std::vector<int> actions{victim->state.action};
    for (int f = 0; f < frames; ++f) {
        behaviours[1]->RunAction(victim, manager->players.get(), -1, 0);
        GetAttackList()->DeleteAll();
        if (actions.back() != victim->state.action) actions.push_back(victim->state.action);
    }
    return actions;
}

// The spark of a hit lies on the hurt rectangle: the box's centre held
// inside it, its middle when the box spans it, lifted by the box's depth
// past the player unless the box spans it in height too.
TEST(KakutouHit, TheSparkLiesWhereTheBoxMeetsTheHurtRectangle) {
    struct Case {
        const char* name;
        float x0, x1, y0, y1;
        float sparkX, sparkY, sparkZ;
        float damage = 1;
        std::int16_t kind = 0;  // of the box's spark, and of the spark shown
        std::int16_t shown = 0;
    };
    // The player at (300, 0, 200); the box's depth reaches 217.  A blow of 18
    // or more shows the bigger spark 1 in place of 0.
    const Case cases[] = {
        {"a box right of the middle, its centre held at the right edge", 305, 345, -48, -32, 312, -40 - 17 - 17, 234},
        {"a box spanning it across", 200, 400, -48, -32, 300, -40 - 17 - 17, 234},
        {"a box spanning it every way", 200, 400, -100, 100, 300, -30 - 17, 217},
        {"a blow of 17.9: the small spark", 200, 400, -100, 100, 300, -30 - 17, 217, 17.9f, 0, 0},
        {"a blow of 18: the bigger one", 200, 400, -100, 100, 300, -30 - 17, 217, 18, 0, 1},
        {"a box's own spark whatever its damage", 200, 400, -100, 100, 300, -30 - 17, 217, 30, 2, 2},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        const std::int32_t hurt[4] = {288, -60, 312, 0};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            SetUpPlayers(behaviours);
            GetEffectManager()->Clear();
            PlayerRecord* victim = manager->GetRecord(1);
            AttackBox box;
            box.owner = 0;
            box.facingRight = 1;
            box.damage = c.damage;
            box.sparkKind = c.kind;
            box.x0 = c.x0;
            box.x1 = c.x1;
            box.y0 = c.y0;
            box.y1 = c.y1;
            box.z0 = 182;
            box.z1 = 217;
            behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, hurt);
            ASSERT_EQ(GetEffectManager()->Count(), 1);
            const Effect& spark = *GetEffectManager()->effects.front();
            EXPECT_EQ(spark.x, c.sparkX);
            EXPECT_EQ(spark.y, c.sparkY);
            EXPECT_EQ(spark.z, c.sparkZ);
            EXPECT_EQ(spark.animIndex, c.shown);
        }
    });
}

// The crash landing throws four shards of ice, drawing after the twelve
// debris effects: kind, body, damage, start and spin from those draws.
TEST(KakutouHit, ACrashLandingThrowsFourShards) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        GetEffectManager()->Clear();
        GetFieldObjectList()->Clear();
        PlayerManager* manager = GetPlayerManager();
        KakutouChara* behaviours[4];
        PlayerRecord* victim = KnockedDown(behaviours, 5);
        constexpr unsigned kSeed = 4321;
        for (int f = 0; f < 200 && victim->state.action == 35; ++f) {
            hm::srand(kSeed);
            behaviours[1]->RunAction(victim, manager->players.get(), -1, 0);
            GetAttackList()->DeleteAll();
        }
        ASSERT_EQ(victim->state.action, 33) << "landed";
        FieldObjectList* field = GetFieldObjectList();
        ASSERT_EQ(field->Count(), 4);
        // The same debris first (each effect draws its own motion too).
        hm::srand(kSeed);
        for (int k = 0; k < 12; ++k) {
            const int kind = 18 + hm::rand() % 3;
            GetEffectManager()->Spawn(kind, 0, 0, 0, 1, -1, 1, 0);
        }
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const auto* o = dynamic_cast<const ShatterObject*>(field->Nth(k + 1));
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->kind, 50);
            EXPECT_EQ(o->damage, 20.0f);
            EXPECT_EQ(o->owner, 1);
            EXPECT_EQ(o->attackOn, 1);
            EXPECT_EQ(o->special, 1);
            EXPECT_EQ(o->animIndex, 18 + hm::rand() % 3);
            EXPECT_EQ(o->x, victim->state.x);
            EXPECT_EQ(o->y, victim->state.y - 4.0f);
            EXPECT_FLOAT_EQ(o->vx, 4.0f - 0.1f * static_cast<float>(hm::rand() % 80));
            EXPECT_FLOAT_EQ(o->vy, -4.5f - 0.1f * static_cast<float>(hm::rand() % 40));
            EXPECT_FLOAT_EQ(o->vz, 2.0f - 0.1f * static_cast<float>(hm::rand() % 40));
            hm::rand();
            EXPECT_NEAR(o->transform.angle, static_cast<float>(hm::rand() % 360) * 3.14159f / 180.0f, 1e-4);
            EXPECT_EQ(o->transform.scaleX, 0.5f);
        }
    });
}

// Player 1 frozen in a lump by a stun box flying toward +x.
KakutouChara* Stun(PlayerRecord* victim, KakutouChara* behaviours[4]) {
    EXPECT_EQ(KnockedDown(behaviours, 6), victim);
    EXPECT_EQ(victim->state.action, 36);
    return behaviours[1];
}

void RunFrame(KakutouChara* behaviour, PlayerRecord* record) {
    behaviour->RunAction(record, GetPlayerManager()->players.get(), -1, 0);
}

// The lump against walls and ledges: a wall in the air costs the light 2
// points; on the ground it shatters (5 points) and flies away from the wall
// whichever way the lump faces, and the knock-down after it counts its own
// time; landed, it slides on at 0.65 of its speed; off a ledge it falls on
// as a lump.
TEST(KakutouHit, AStunnedLumpMeetsWallsAndLedges) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        GetEffectManager()->Clear();
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* victim = manager->GetRecord(1);
        KakutouChara* behaviours[4];

        {
            SCOPED_TRACE("a wall in the air");
            KakutouChara* lump = Stun(victim, behaviours);
            const float struck = victim->state.hitPoints;
            fighttest::AddWall(victim->state.x + 12.0f);
            for (int f = 0; f < 20 && victim->state.hitPoints == struck; ++f) RunFrame(lump, victim);
            EXPECT_EQ(victim->state.action, 36);
            EXPECT_EQ(victim->state.airborne, 1);
            EXPECT_EQ(victim->state.hitPoints, struck - 2.0f);
            EXPECT_LT(lump->ScratchFloat(10), 0.0f) << "bounced back";
            --GetStageSet()->Current()->objectCount;
        }
        for (const bool facingRight : {true, false}) {
            SCOPED_TRACE(facingRight ? "shatter facing the wall" : "shatter facing away from the wall");
            KakutouChara* lump = Stun(victim, behaviours);
            victim->state.airborne = 0;
            victim->state.y = 0;
            victim->state.facingRight = facingRight;
            victim->state.downFrames = 60;
            lump->SetScratchFloat(10, 2.0f);
            lump->SetScratchFloat(11, 0.0f);
            const float struck = victim->state.hitPoints;
            fighttest::AddWall(victim->state.x + 4.0f);
            RunFrame(lump, victim);
            EXPECT_EQ(victim->state.action, 31);
            EXPECT_EQ(victim->state.hitPoints, struck - 5.0f);
            EXPECT_LT(lump->ScratchFloat(10), 0.0f) << "launched away from the wall";
            for (int f = 0; f < 200 && victim->state.action == 31; ++f) {
                RunFrame(lump, victim);
                GetAttackList()->DeleteAll();
            }
            ASSERT_EQ(victim->state.action, 33);
            EXPECT_EQ(victim->state.downFrames, 0) << "the knock-down counts from its start";
            --GetStageSet()->Current()->objectCount;
        }
        for (const bool facingRight : {true, false}) {
            SCOPED_TRACE(facingRight ? "landing facing right" : "landing facing left");
            KakutouChara* lump = Stun(victim, behaviours);
            victim->state.y = -20;
            victim->state.facingRight = facingRight ? 1 : 0;
            lump->SetScratchFloat(10, 2.0f);
            lump->SetScratchFloat(11, 1.0f);
            for (int f = 0; f < 40 && victim->state.airborne; ++f) RunFrame(lump, victim);
            ASSERT_EQ(victim->state.airborne, 0);
            // On the floor it slides on at 0.65 of its flight's speed, its
            // picture around it 3 ahead and 28 up, turned its way.
            for (int f = 0; f < 3; ++f) {
                const float x = victim->state.x;
                GetEffectManager()->Clear();
                RunFrame(lump, victim);
                EXPECT_NEAR(victim->state.x - x, 1.3f, 1e-3f);
                ASSERT_EQ(GetEffectManager()->Count(), 1);
                const Effect& picture = *GetEffectManager()->effects.front();
                EXPECT_EQ(picture.animIndex, 17);
                EXPECT_EQ(picture.x, victim->state.x + (facingRight ? 3 : -3));
                EXPECT_EQ(picture.y, victim->state.y - 28);
                EXPECT_EQ(picture.flip, facingRight ? 1 : 0);
            }
            GetAttackList()->DeleteAll();
        }
        {
            SCOPED_TRACE("off a ledge");
            KakutouChara* lump = Stun(victim, behaviours);
            victim->state.airborne = 0;
            victim->state.y = 0;
            victim->state.x = 720;
            victim->state.actionFrames = 30;
            lump->SetScratchFloat(10, 4.0f);
            lump->SetScratchFloat(11, 0.0f);
            victim->PushInput(INPUT_LEFT, -1);
            const int effects = GetEffectManager()->Count();
            RunFrame(lump, victim);
            EXPECT_EQ(victim->state.action, 36);
            EXPECT_EQ(victim->state.animId, 17);
            EXPECT_EQ(victim->state.airborne, 1);
            EXPECT_EQ(victim->state.actionFrames, 31);
            EXPECT_EQ(victim->state.facingRight, 1) << "the lump does not turn";
            EXPECT_FLOAT_EQ(victim->state.x, 724.0f);
            EXPECT_EQ(GetEffectManager()->Count(), effects + 1) << "the picture around the lump";
            EXPECT_FLOAT_EQ(lump->ScratchFloat(10), 4.0f);
            EXPECT_FLOAT_EQ(lump->ScratchFloat(11), -2.0f);
        }
    });
}

// A stunned lump struck again stays a lump, knocked about by the new blow:
// it flies the new box's way at the box's speed, its body strikes under a
// fresh attack id, and its time in the lump runs on from where it was.
TEST(KakutouHit, AStunnedLumpStruckAgainIsKnockedAboutInIt) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* victim = manager->GetRecord(1);
        KakutouChara* behaviours[4];
        KakutouChara* lump = Stun(victim, behaviours);
        for (int f = 0; f < 10; ++f) {
            RunFrame(lump, victim);
            GetAttackList()->DeleteAll();
        }
        ASSERT_EQ(victim->state.action, 36);
        ASSERT_GT(lump->ScratchFloat(10), 0.0f) << "flying toward +x";
        const std::int32_t firstBody = lump->scratch[0];
        const std::int16_t down = victim->state.downFrames;
        AttackBox box;
        PlainBox(box);
        box.owner = 2;
        box.kind = 3;  // one that reaches a lump
        box.facingRight = 0;
        box.knockX = 2.5f;
        box.knockY = -2.0f;
        lump->ReceiveHit(victim, manager->players.get(), &box, nullptr);
        EXPECT_EQ(victim->state.action, 36);
        EXPECT_EQ(victim->state.animId, 17);
        EXPECT_FLOAT_EQ(lump->ScratchFloat(10), -2.5f);
        EXPECT_EQ(victim->state.lastAttacker, 2);
        EXPECT_NE(lump->scratch[0], firstBody);
        EXPECT_EQ(victim->state.downFrames, down);
        GetAttackList()->DeleteAll();
    });
}

// A launched player bounces off a wall: the picture turns to the other
// flying animation and the spin turns with it, and it flies back at three
// quarters of the 1 a frame it came at; the crash costs the light 2 points.
TEST(KakutouHit, ALaunchedPlayerBouncesOffWallsFlippingItsPicture) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        KakutouChara* behaviours[4];
        PlayerRecord* victim = KnockedDown(behaviours, 0);
        ASSERT_EQ(victim->state.action, 31);
        EXPECT_EQ(victim->state.animId, 18) << "flying the way it faces";
        EXPECT_EQ(behaviours[1]->scratch[1], 1);
        const float struck = victim->state.hitPoints;
        fighttest::AddWall(victim->state.x + 12.0f);
        int bounces = 0;
        std::int16_t anim = victim->state.animId;
        for (int f = 0; f < 60 && victim->state.action == 31; ++f) {
            RunFrame(behaviours[1], victim);
            GetAttackList()->DeleteAll();
            if (victim->state.action == 31 && victim->state.animId != anim) {
                ++bounces;
                anim = victim->state.animId;
                EXPECT_EQ(anim, bounces % 2 ? 17 : 18);
                EXPECT_EQ(behaviours[1]->scratch[1], bounces % 2 ? 0 : 1) << "the direction flag turns";
                const float angle = victim->GetDrawTransform()->angle;
                const float x = victim->state.x;
                RunFrame(behaviours[1], victim);
                GetAttackList()->DeleteAll();
                if (victim->state.action == 31) {
                    EXPECT_LT(victim->GetDrawTransform()->angle, angle) << "the spin turns back";
                    EXPECT_FLOAT_EQ(victim->state.x - x, -0.75f) << "flying back";
                }
            }
        }
        EXPECT_EQ(bounces, 1);
        EXPECT_EQ(victim->state.hitPoints, struck - 2.0f);
        --GetStageSet()->Current()->objectCount;
    });
}

// The lump holds for the down time plus 90 frames, then hops out away
// from its facing; the knock-out fades after a puff and five tokens for
// the one who knocked it out.
TEST(KakutouHit, TheStunHoldsNinetyFramesLongerThanADown) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        KakutouChara* behaviours[4];
        PlayerRecord* victim = KnockedDown(behaviours, 6);
        victim->state.airborne = 0;
        victim->state.y = 0;
        behaviours[1]->SetScratchFloat(10, 0.0f);
        behaviours[1]->SetScratchFloat(11, 0.0f);
        ASSERT_EQ(victim->profile.ratings[7], 2);  // down for 66 frames
        int frames = 0;
        while (victim->state.action == 36 && frames < 1000) {
            victim->PushInput(0, -1);
            RunFrame(behaviours[1], victim);
            GetAttackList()->DeleteAll();
            ++frames;
        }
        EXPECT_EQ(frames, 66 + 90);
        EXPECT_EQ(victim->state.action, 11);
        EXPECT_LT(behaviours[1]->ScratchFloat(10), 0.0f) << "away from its facing (right)";
    });
}

TEST(KakutouHit, AKnockOutLeavesAPuffAndFiveTokensForItsAttacker) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        GetEffectManager()->Clear();
        GetPickupList()->Clear();
        PlayerManager* manager = GetPlayerManager();
        KakutouChara* behaviours[4];
        for (const int attacker : {0, -1}) {
            SCOPED_TRACE(attacker);
            SetUpPlayers(behaviours);
            PlayerRecord* record = manager->GetRecord(1);
            record->state.lastAttacker = static_cast<std::int16_t>(attacker);
            behaviours[1]->RunAction(record, manager->players.get(), 61, 0);
            int effects = GetEffectManager()->Count();
            for (int f = 1; f <= 9; ++f) RunFrame(behaviours[1], record);
            EXPECT_EQ(GetEffectManager()->Count(), effects + 1) << "the puff in frame 9";
            // Four points tokens out to the corners and a stat token straight
            // up, from the body, for the attacker.
            std::multiset<std::vector<float>> tokens;
            for (const Pickup* p = GetPickupList()->sentinel.next; p; p = p->next) {
                EXPECT_EQ(p->x, record->state.x);
                EXPECT_EQ(p->y, record->state.y);
                EXPECT_EQ(p->z, record->state.z);
                EXPECT_EQ(p->target, attacker);
                tokens.insert({static_cast<float>(p->cell), p->vx, p->vy, p->vz});
            }
            const std::multiset<std::vector<float>> expected = {
                {0, 2, -3.5f, 1}, {0, -2, -3.5f, 1}, {0, 2, -3.5f, -1}, {0, -2, -3.5f, -1}, {1, 0, -5, 0}};
            EXPECT_EQ(tokens, attacker >= 0 ? expected : std::multiset<std::vector<float>>{});
            GetPickupList()->Clear();
            GetEffectManager()->Clear();
        }
    });
}

// The striker of a knock-out, counting the knock-downs it hears of.
struct HearsKnockDowns : KakutouChara {
    int heard = 0;
    void NotifyKnockDown(int, int) override { ++heard; }
};

// A fighter knocked out by player 0 lies down, fades and leaves play in the
// fade's frame 19, once: neither a box that reaches a player getting up
// (kind 3, a dive kick), nor one that reaches anybody (kind 11, a chase or
// a stunned body), nor its own burst strikes it while it fades; its striker
// hears of one knock-down.
TEST(KakutouHit, AKnockedOutPlayerIsStruckByNothingAsItFades) {
    enum class Blow { kKind3, kKind11Notice, kOwnBurst };
    const struct {
        const char* name;
        Blow blow;
    } cases[] = {
        {"a kind-3 box", Blow::kKind3},
        {"a kind-11 hit notice", Blow::kKind11Notice},
        {"its own burst charges", Blow::kOwnBurst},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerManager* manager = GetPlayerManager();
        auto striker = std::make_unique<HearsKnockDowns>();
        HearsKnockDowns* heard = striker.get();
        manager->behaviours[0] = std::move(striker);
        fighters::GiveAnimations();
        GetAttackList()->Clear();
        PlayerRecord* out = manager->GetRecord(1);
        out->state.hitPoints = 0;
        out->state.lastAttacker = 0;
        if (c.blow == Blow::kOwnBurst) behaviours[1]->burstCounter = 2;
        behaviours[1]->Down(out, 33);  // without hit points, knocked out at once
        ASSERT_EQ(out->state.action, 61);
        int fade = 0;  // the frame of the fade
        while (out->state.inPlay && fade < 60) {
            SCOPED_TRACE(++fade);
            if (fade == 12 && c.blow == Blow::kKind3) {
                auto* box = new AttackBox;
                PlainBox(*box);
                box->kind = 3;
                box->knockDown = 1;
                box->x0 = out->state.x - 100;
                box->x1 = out->state.x + 100;
                box->y0 = out->state.y - 200;
                box->y1 = out->state.y + 50;
                box->z0 = out->state.z - 50;
                box->z1 = out->state.z + 50;
                GetAttackList()->Add(box);
            }
            if (fade == 12 && c.blow == Blow::kKind11Notice) {
                auto* notice = new AttackBox;
                PlainBox(*notice);
                notice->kind = 11;
                notice->knockDown = 1;
                out->AddHitNotice(notice);
            }
            bool burst = false;
            fighters::Step({}, [&] {
                for (const AttackBox* b = GetAttackList()->first; b; b = b->next) burst |= b->owner == 1;
            });
            EXPECT_FALSE(burst) << "no burst";
            EXPECT_EQ(out->state.action, 61);
            EXPECT_EQ(out->state.hitPoints, 0.0f);
        }
        EXPECT_EQ(fade, 19) << "out of play in the fade's frame 19";
        EXPECT_EQ(heard->heard, 1) << "one knock-down";
    });
}

// A player relaunched after falling out drops back with two boxes of its
// own body: a heavy knock-down one over it and a low one for the downed.
TEST(KakutouHit, APlayerDroppingBackAfterAFallOutStrikesWithItsBody) {
    // Both boxes reach from 15 behind x to 15 past it facing right, to 25
    // past it facing left; the upper one from 40 above the feet down to them,
    // the lower from 5 above to 8 below.
    struct Facing {
        const char* name;
        bool right;
        float x1;  // the boxes' right edge from x
    };
    const Facing facings[] = {{"facing right", true, 15}, {"facing left", false, 25}};
    titletest::DataFolder();
    hmtest::RunInChild([&facings] {
        LoadArena();
        for (const Facing& c : facings) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            PlayerRecord* victim = KnockedDown(behaviours, 0, [](MotionState& s) { s.fellOut = 1; });
            ASSERT_EQ(victim->state.action, 31);
            EXPECT_EQ(victim->state.fellOut, 0);
            victim->state.facingRight = c.right ? 1 : 0;
            GetAttackList()->DeleteAll();
            RunFrame(behaviours[1], victim);
            std::vector<const AttackBox*> boxes;
            for (const AttackBox* b = GetAttackList()->first; b; b = b->next) boxes.push_back(b);
            ASSERT_EQ(boxes.size(), 2u);
            const float w = static_cast<float>(victim->profile.weight);
            const AttackBox* upper = boxes[0]->kind == 6 ? boxes[1] : boxes[0];
            const AttackBox* lower = boxes[0]->kind == 6 ? boxes[0] : boxes[1];
            EXPECT_EQ(upper->damage, (w + 14) * 3);
            EXPECT_EQ(upper->knockDown, 1);
            EXPECT_EQ(lower->kind, 6);
            EXPECT_EQ(lower->damage, 2 * w + 8);
            EXPECT_EQ(upper->owner, 1);
            EXPECT_EQ(upper->attackId, lower->attackId);
            const MotionState& s = victim->state;
            for (const AttackBox* b : {upper, lower}) {
                EXPECT_FLOAT_EQ(b->x0, s.x - 15);
                EXPECT_FLOAT_EQ(b->x1, s.x + c.x1);
                EXPECT_FLOAT_EQ(b->z0, s.z - 18);
                EXPECT_FLOAT_EQ(b->z1, s.z + 17);
                EXPECT_EQ(b->facingRight, c.right ? 1 : 0);
            }
            EXPECT_FLOAT_EQ(upper->y0, s.y - 40);
            EXPECT_FLOAT_EQ(upper->y1, s.y);
            EXPECT_FLOAT_EQ(lower->y0, s.y - 5);
            EXPECT_FLOAT_EQ(lower->y1, s.y + 8);
            GetAttackList()->DeleteAll();
        }
    });
}

TEST(KakutouHit, LaunchesCrashesAndStunsEndOnTheirFeet) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        GetEffectManager()->Clear();
        EXPECT_EQ(ActionsAfter(0, 400), (std::vector<int>{31, 33, 38, 0}));
        EXPECT_EQ(ActionsAfter(5, 400), (std::vector<int>{35, 33, 38, 0}));
        EXPECT_EQ(ActionsAfter(2, 400), (std::vector<int>{32, 33, 38, 0}));
        // The stun ends with a hop out of the lump, free to strike from its
        // 20th frame, and a landing.
        EXPECT_EQ(ActionsAfter(6, 600), (std::vector<int>{36, 11, 8, 0}));
    });
}

}  // namespace

namespace {

TEST(KakutouCounters, PoisonCostsAPointEvery225FramesAndSlowsTheRun) {
    KakutouChara behaviour;
    MotionState state{};
    state.downFrames = -1;
    state.hitPoints = 100;
    behaviour.poisonFrames = 720;
    for (int f = 0; f < 800; ++f) behaviour.TickCounters(state);
    EXPECT_EQ(state.hitPoints, 96.0f);  // at 676, 451, 226 and 1
    EXPECT_EQ(behaviour.poisonFrames, 0);
    EXPECT_EQ(behaviour.poisonPulse, 0);
    EXPECT_EQ(state.actionFrames, 800);
    EXPECT_EQ(state.downFrames, -1);

    MotionState plain{};
    EXPECT_FLOAT_EQ(behaviour.RunSpeed(nullptr, 6, plain, 0), 3.6f);
    EXPECT_FLOAT_EQ(behaviour.RunSpeed(nullptr, 0, plain, 1), 6.0f);
    EXPECT_FLOAT_EQ(behaviour.RunSpeed(nullptr, 0, plain, 2), 0.0f);
    behaviour.poisonFrames = 10;
    EXPECT_FLOAT_EQ(behaviour.RunSpeed(nullptr, 6, plain, 0), 3.0f);
    EXPECT_EQ(behaviour.ReviveTime(5, plain, 0), 138);
    EXPECT_EQ(behaviour.JumpStartup(nullptr, 2, plain, 5), 3);
    plain.boostDefence = 2;
    EXPECT_EQ(behaviour.ReviveTime(5, plain, 0), 90);
}

}  // namespace

namespace {

// The knock-out fades the player out over the flash and the poison tints,
// and a poison kept up for long goes on pulsing in its 60-frame period.
TEST(KakutouCounters, TheKnockOutFadesAndALongPoisonKeepsPulsing) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        KakutouChara* behaviours[4];
        for (const int tinted : {0, 1, 2}) {
            SCOPED_TRACE(tinted == 0 ? "plain" : tinted == 1 ? "flashing" : "poisoned");
            SetUpPlayers(behaviours);
            PlayerRecord* record = manager->GetRecord(1);
            if (tinted == 1) record->state.flashTimer = 40;
            if (tinted == 2) behaviours[1]->poisonFrames = 300;
            behaviours[1]->RunAction(record, manager->players.get(), 61, 0);
            for (int f = 0; f < 19; ++f) {
                ASSERT_EQ(record->state.action, 61);
                EXPECT_EQ(record->state.tint >> 24, static_cast<std::uint32_t>(255 - 10 * f)) << "frame " << f;
                behaviours[1]->RunAction(record, manager->players.get(), -1, 0);
            }
            EXPECT_EQ(record->state.inPlay, 0);
            EXPECT_EQ(record->state.y, -10000.0f) << "gone from the arena";
        }

        SetUpPlayers(behaviours);
        PlayerRecord* record = manager->GetRecord(1);
        std::vector<std::uint32_t> tints;
        for (int f = 0; f < 40000; ++f) {
            behaviours[1]->poisonFrames = 720;  // a smoking object held on and on
            behaviours[1]->TickCounters(record->state);
            behaviours[1]->UpdateTint(record);
            if (f < 60 || f >= 39940) tints.push_back(record->state.tint);
            ASSERT_EQ(record->state.colourOp, 7) << "frame " << f;
        }
        for (int i = 0; i < 60; ++i) EXPECT_EQ(tints[i], tints[60 + (i + 20) % 60]) << i;
    });
}

// Mashing A and B while down: 12 frames a fresh press, none while the
// revive is set, and after a hit while down none that would eat into the
// last 25 frames.
TEST(KakutouHit, MashingShortensTheDownUntilItsLast25Frames) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        KakutouChara* behaviours[4];
        struct Case {
            const char* name;
            std::uint16_t pressed;
            int toGo;  // frames left to the revive time before the frame
            std::int16_t downHits;
            std::uint8_t reviveSet;
            int added;  // frames the presses took off
        };
        constexpr std::uint16_t kBoth = INPUT_A | INPUT_B;
        const Case cases[] = {
            {"A alone", INPUT_A, 100, 0, 0, 12},
            {"A and B", kBoth, 100, 0, 0, 24},
            {"no press", 0, 100, 0, 0, 0},
            {"the revive set", kBoth, 100, 0, 1, 0},
            {"hit while down, far from the end", kBoth, 60, 1, 0, 24},
            {"hit while down, the presses would reach the last 25", kBoth, 45, 1, 0, 0},
            {"not hit while down, close to the end", kBoth, 45, 0, 0, 24},
            {"hit while down, the pair leaving 26", kBoth, 51, 1, 0, 24},
            {"hit while down, the pair leaving 25", kBoth, 50, 1, 0, 0},
            {"hit while down, A leaving 26", INPUT_A, 39, 1, 0, 12},
            {"hit while down, A leaving 25", INPUT_A, 38, 1, 0, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SetUpPlayers(behaviours);
            PlayerRecord* record = manager->GetRecord(1);
            behaviours[1]->RunAction(record, manager->players.get(), 33, 0);
            ASSERT_EQ(record->state.action, 33);
            ASSERT_EQ(record->profile.ratings[7], 2);
            const int r = 66;  // the time down at recovery level 2
            record->state.downFrames = static_cast<std::int16_t>(r - c.toGo);
            record->state.downHits = c.downHits;
            record->state.reviveSet = c.reviveSet;
            record->PushInput(0, -1);
            record->PushInput(c.pressed, -1);
            behaviours[1]->RunAction(record, manager->players.get(), -1, 0);
            EXPECT_EQ(record->state.action, 33);
            EXPECT_EQ(record->state.downFrames, r - c.toGo + 1 + c.added);
        }
    });
}

// A flash's tint over its 60 frames: it brightens by 26g + 1 over five
// frames, fades the added white over the next five, then dims.  A wall
// crash costs its points once an action.
TEST(KakutouCounters, AFlashTintsByItsFrameAndAWallCrashCostsOnce) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        KakutouChara* behaviours[4];
        SetUpPlayers(behaviours);
        PlayerRecord* record = GetPlayerManager()->GetRecord(1);
        const struct {
            int g;
            std::uint32_t tint;
        } frames[] = {
            {0, 0xFF330000}, {3, 0xFFFF3F3F}, {4, 0xFFFF6969}, {7, 0xFFFF4E4E}, {20, 0xFFC60000},
        };
        for (const auto& f : frames) {
            SCOPED_TRACE(f.g);
            record->state.flashColour = 0xFF0000;
            record->state.flashTimer = static_cast<std::int16_t>(60 - f.g);
            behaviours[1]->UpdateTint(record);
            EXPECT_EQ(record->state.tint, f.tint);
            EXPECT_EQ(record->state.colourOp, 7);
        }
        MotionState& s = record->state;
        s.hitPoints = 100;
        s.wallCrashArmed = 1;
        behaviours[1]->WallCrash(record, s, true, true, false);
        EXPECT_EQ(s.hitPoints, 95.0f);
        behaviours[1]->WallCrash(record, s, true, true, true);
        EXPECT_EQ(s.hitPoints, 95.0f) << "the second crash of the action";
    });
}

// A crash that keeps the player alive leaves at least a tenth of a point,
// even one that costs exactly what was left; the others may knock out.
TEST(KakutouCounters, AKeepAliveWallCrashLeavesAtLeastATenthOfAPoint) {
    titletest::DataFolder();
    struct Case {
        const char* name;
        float hitPoints;
        bool keepAlive, light;
        float after;
    };
    const Case cases[] = {
        {"costs what was left", 5, true, false, 0.1f},
        {"costs more than was left", 3, true, false, 0.1f},
        {"a light crash costs what was left", 2, true, true, 0.1f},
        {"leaves less than a tenth", 5.05f, true, false, 0.1f},
        {"leaves more", 5.5f, true, false, 0.5f},
        {"not kept alive", 5, false, false, 0},
    };
    hmtest::RunInChild([&] {
        LoadArena();
        KakutouChara* behaviours[4];
        SetUpPlayers(behaviours);
        PlayerRecord* record = GetPlayerManager()->GetRecord(1);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            MotionState& s = record->state;
            s.hitPoints = c.hitPoints;
            s.wallCrashArmed = 1;
            behaviours[1]->WallCrash(record, s, c.keepAlive, true, c.light);
            EXPECT_NEAR(s.hitPoints, c.after, 1e-5);
            EXPECT_EQ(s.hitPoints > 0.0f, c.keepAlive);
        }
    });
}

TEST(KakutouHit, ABurstStrikesThePlayerItselfAndThoseOpenNearIt) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        PlayerManager* manager = GetPlayerManager();
        GetAttackList()->Clear();
        KakutouChara* behaviours[4];
        SetUpPlayers(behaviours);
        PlayerRecord* bursting = manager->GetRecord(1);
        behaviours[1]->burstCounter = 2;
        bursting->state.actionFrames = 11;  // the stand's next frame is its 12th
        behaviours[1]->RunAction(bursting, manager->players.get(), -1, 0);
        EXPECT_EQ(behaviours[1]->burstCounter, 0);
        AttackBox* box = GetAttackList()->first;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->kind, 8);
        EXPECT_EQ(box->owner, 1);
        EXPECT_EQ(bursting->state.hitStatus, 3);
        EXPECT_EQ(bursting->state.lastAttackId, box->followIds[0]);
        // Player 2 open to hits, player 3 juggled by another attack.
        manager->GetRecord(2)->state.x = bursting->state.x + 30;
        manager->GetRecord(3)->state.hitStatus = 3;
        manager->GetRecord(3)->state.lastAttackId = 99;
        for (int i = 1; i < 4; ++i)
            behaviours[i]->ReceiveHit(manager->GetRecord(i), manager->players.get(), box, nullptr);
        EXPECT_LT(bursting->state.hitPoints, 100.0f);
        EXPECT_EQ(bursting->state.action, 31);  // launched by its own blast
        EXPECT_LT(manager->GetRecord(2)->state.hitPoints, 100.0f);
        EXPECT_EQ(manager->GetRecord(3)->state.hitPoints, 100.0f);
        EXPECT_EQ(box->victims[0], 1);
        EXPECT_EQ(box->victims[1], 2);
        GetAttackList()->Clear();
    });
}

// The blast reaches its own player only while it follows the last hit he
// took.  Player 0's blow, made earlier in the step, is tested first: one
// that launches him open to follow-ups leaves its own attack the last, and
// the blast passes him by; one that only makes him flinch, or none, leaves
// him open and the blast launches him.
TEST(KakutouHit, AnotherPlayersBlowLandingFirstSparesABurstingPlayerHisOwnBlast) {
    const struct {
        const char* name;
        bool blow;
        std::uint8_t knockDown, launchStatus;  // of player 0's blow
        bool blasted;                          // the blast strikes player 1
    } cases[] = {
        {"no blow: the blast launches its own player", false, 0, 0, true},
        {"a launch open to follow-ups lands first: the blast misses him", true, 1, 3, false},
        {"a blow that makes him flinch leaves him open to it", true, 0, 0, true},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerManager* manager = GetPlayerManager();
        AttackList* list = GetAttackList();
        list->Clear();
        fighters::GiveAnimations();
        PlayerRecord* bursting = manager->GetRecord(1);
        const float x = bursting->state.x;
        if (c.blow) {
            auto* blow = new AttackBox();
            PlainBox(*blow);
            blow->attackId = list->NextId();
            blow->kind = 3;  // reaches a player juggled or not
            blow->knockDown = c.knockDown;
            blow->launchStatus = c.launchStatus;
            blow->x0 = x - 10;
            blow->x1 = x + 10;
            blow->y0 = -60;
            blow->y1 = -10;
            blow->z0 = 180;
            blow->z1 = 220;
            list->Add(blow);
        }
        behaviours[1]->burstCounter = 2;
        bursting->state.actionFrames = 11;
        behaviours[1]->RunAction(bursting, manager->players.get(), -1, 0);
        AttackBox* blast = list->first;
        while (blast && blast->kind != 8) blast = blast->next;
        ASSERT_NE(blast, nullptr);
        manager->HitTest();
        EXPECT_EQ(blast->victims[0] == 1, c.blasted);
        EXPECT_FLOAT_EQ(100.0f - bursting->state.hitPoints,
                        (c.blow ? 10.0f : 0.0f) + (c.blasted ? bursting->state.lastDamage : 0.0f));
        EXPECT_EQ(bursting->state.lastAttacker, c.blasted ? -1 : 0);  // none when its own blast launched it
        EXPECT_EQ(bursting->state.action, c.blasted || c.knockDown ? 31 : 28);
        list->Clear();
    });
}

// A hit's poison, weakness and burst charge reach every character but those
// proof against them (poison: rosters 16 and 19; weakness: 24; a charge:
// 16).  A new poisoning or weakening sets the box's time, never adding up
// beyond it.
TEST(KakutouHit, PoisonWeaknessAndBurstChargesSpareOnlyThoseProofAgainstThem) {
    const struct {
        const char* name;
        std::int16_t roster, poison, weak;
        std::uint8_t burst;
        std::int16_t poisonBefore, weakBefore;
        std::int16_t poisonAfter, weakAfter, charges;
    } cases[] = {
        {"poison", 0, 300, 0, 0, 0, 0, 300, 0, 0},
        {"poison on a poisoned player", 0, 300, 0, 0, 100, 0, 300, 0, 0},
        {"no longer than the box's own", 0, 300, 0, 0, 500, 0, 300, 0, 0},
        {"roster 19 is proof against poison", 19, 300, 0, 0, 0, 0, 0, 0, 0},
        {"roster 16 too", 16, 300, 0, 0, 0, 0, 0, 0, 0},
        {"roster 18 is not", 18, 300, 0, 0, 0, 0, 300, 0, 0},
        {"weakness", 0, 0, 200, 0, 0, 0, 0, 200, 0},
        {"weakness on a weakened player", 0, 0, 200, 0, 0, 50, 0, 200, 0},
        {"roster 24 is proof against weakness", 24, 0, 200, 0, 0, 0, 0, 0, 0},
        {"roster 23 is not", 23, 0, 200, 0, 0, 0, 0, 200, 0},
        {"a burst charge", 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {"roster 16 is proof against charges", 16, 0, 0, 1, 0, 0, 0, 0, 0},
        {"roster 17 takes them", 17, 0, 0, 1, 0, 0, 0, 0, 1},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* victim = manager->GetRecord(1);
        victim->profile.rosterIndex = c.roster;
        behaviours[1]->poisonFrames = c.poisonBefore;
        behaviours[1]->weakFrames = c.weakBefore;
        AttackBox box;
        box.owner = 0;
        box.damage = 1;
        box.poison = c.poison;
        box.weakTime = c.weak;
        box.burst = c.burst;
        behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
        EXPECT_EQ(behaviours[1]->poisonFrames, c.poisonAfter);
        EXPECT_EQ(behaviours[1]->weakFrames, c.weakAfter);
        EXPECT_EQ(behaviours[1]->burstCounter, c.charges);
    });
}

// Burst charges explode from the twelfth frame of an action on: two of
// them, or three for roster 17.
TEST(KakutouCounters, BurstChargesExplodeFromAnActionsTwelfthFrame) {
    const struct {
        const char* name;
        std::int16_t roster, charges;
        int frame;
        bool explodes;
    } cases[] = {
        {"two charges in the twelfth frame", 0, 2, 12, true},
        {"two in the eleventh", 0, 2, 11, false},
        {"one", 0, 1, 30, false},
        {"roster 17 with two", 17, 2, 30, false},
        {"roster 17 with three", 17, 3, 12, true},
        {"three in the eleventh", 0, 3, 11, false},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerManager* manager = GetPlayerManager();
        GetAttackList()->Clear();
        GetEffectManager()->Clear();
        PlayerRecord* record = manager->GetRecord(1);
        record->profile.rosterIndex = c.roster;
        behaviours[1]->burstCounter = c.charges;
        record->state.actionFrames = static_cast<std::int16_t>(c.frame - 1);
        behaviours[1]->RunAction(record, manager->players.get(), -1, 0);
        const AttackBox* blast = GetAttackList()->first;
        EXPECT_EQ(blast != nullptr, c.explodes);
        EXPECT_EQ(GetEffectManager()->Count(), c.explodes ? 1 : 0) << "the ring";
        EXPECT_EQ(behaviours[1]->burstCounter, c.explodes ? 0 : c.charges);
        if (blast) {
            // 48 either side of the player, one further the way it faces,
            // 48 up; it launches with 1 across and 8.5 up.
            EXPECT_EQ(blast->damage, 52.0f);
            EXPECT_EQ(blast->x0, record->state.x - 47);
            EXPECT_EQ(blast->x1, record->state.x + 49);
            EXPECT_EQ(blast->y0, record->state.y - 48);
            EXPECT_EQ(blast->y1, record->state.y - 48);
            EXPECT_EQ(blast->knockX, 1.0f);
            EXPECT_EQ(blast->knockY, -8.5f);
            EXPECT_EQ(blast->reaction, 4);
            // The ring grows from a tenth by 0.15 a frame to 1.2 times its
            // size over 36 frames, fading from the 15th, over the player.
            const auto* ring = dynamic_cast<const SpriteEffect*>(GetEffectManager()->effects.front().get());
            ASSERT_NE(ring, nullptr);
            EXPECT_EQ(ring->animIndex, 21);
            EXPECT_EQ(ring->life, 36);
            EXPECT_EQ(ring->fadeStart, 15);
            EXPECT_EQ(ring->x, record->state.x);
            EXPECT_EQ(ring->y, record->state.y - 32);
            EXPECT_FLOAT_EQ(ring->transform->scaleX, 0.1f);
            EXPECT_FLOAT_EQ(ring->scaleVelocity[0], 0.15f);
            EXPECT_FLOAT_EQ(ring->scaleCap[0], 1.2f);
            EXPECT_FLOAT_EQ(ring->scaleCap[1], 1.2f);
            EXPECT_EQ(ring->transform->pivotX, 62.0f);
        }
        GetAttackList()->Clear();
    });
}

// A kind-6 blow on a downed player (a leap onto it): the first such strike
// keeps a player who would be up in under 25 frames down until 25 have
// passed, later ones do not; even a box that may not strike it counts as a
// strike (its owner's own); a box that sets the revive time puts the count
// that far from it.
TEST(KakutouHit, AStrikeOnADownedPlayerKeepsAQuickRiserDown) {
    const struct {
        const char* name;
        int rating;
        std::vector<int> struckAfter;  // frames down
        bool firstOwn;                 // the first strike from the player's own box
        std::int16_t reviveAdjust;
        int frames;                    // down in all
    } cases[] = {
        {"quick, not struck", 0, {}, false, 0, 18},
        {"quick, struck once", 0, {5}, false, 0, 25},
        {"quick, struck twice", 0, {5, 6}, false, 0, 25},
        {"quick, its own box first", 0, {5, 6}, true, 0, 18},
        {"slower, struck once", 1, {5}, false, 0, 42},
        {"a strike setting the time 10 from the revive", 1, {5}, false, 10, 15},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* victim = manager->GetRecord(1);
        victim->profile.ratings[7] = c.rating;
        behaviours[1]->RunAction(victim, manager->players.get(), 33, 0);
        int frames = 0;
        while (victim->state.action == 33 && frames < 200) {
            ++frames;
            behaviours[1]->RunAction(victim, manager->players.get(), -1, 0);
            for (std::size_t k = 0; k < c.struckAfter.size(); ++k) {
                if (c.struckAfter[k] != frames) continue;
                AttackBox box;
                box.kind = 6;
                box.owner = c.firstOwn && k == 0 ? 1 : 0;
                box.damage = 1;
                box.reviveAdjust = c.reviveAdjust;
                behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
            }
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(victim->state.action, 38);
    });
}

// A poisoned player pulses purple over 60 frames: its pulse q, folded at
// 30, gives h = trunc(8.5 q), and h x 0.3 red and h x 0.7 blue go over half
// the colour of a flash that runs with it.
TEST(KakutouCounters, PoisonPulsesPurpleOverAFlash) {
    const struct {
        const char* name;
        std::int16_t pulse, flashTimer;
        std::uint32_t tint;
    } cases[] = {
        {"the pulse's start", 0, 0, 0xFF000000},
        {"a third of the way up", 10, 0, 0xFF19003B},
        {"nearly at its height", 29, 0, 0xFF4900AC},
        {"at its height", 30, 0, 0xFF4C00B2},
        {"on the way down", 40, 0, 0xFF330077},
        {"over a red flash in its twentieth frame", 10, 40, 0xFF7C003B},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        LoadArena();
        KakutouChara* behaviours[4];
        SetUpPlayers(behaviours);
        PlayerRecord* record = GetPlayerManager()->GetRecord(1);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            behaviours[1]->poisonFrames = 100;
            behaviours[1]->poisonPulse = c.pulse;
            record->state.flashColour = c.flashTimer ? 0xFF0000 : 0;
            record->state.flashTimer = c.flashTimer;
            behaviours[1]->UpdateTint(record);
            EXPECT_EQ(record->state.tint, c.tint);
            EXPECT_EQ(record->state.colourOp, 7);
        }
    });
}

// A flinch pushes the player 1 a frame for its first two frames along the
// box's facing, or away from a wrapping box's middle (a middle at the
// player pushes toward -x); it shows the hit from behind (15) when the
// player faces the way the box does, else 14.
TEST(KakutouHit, AFlinchPushesTwoAlongTheBlow) {
    const struct {
        const char* name;
        std::uint8_t boxFacingRight, facingRight, wrapper;
        float middle;  // of the box, from the player
        float pushed;
        std::int16_t anim;
    } cases[] = {
        {"a box facing right, the player facing it", 1, 0, 0, 0, 2, 14},
        {"hit from behind", 1, 1, 0, 0, 2, 15},
        {"a box facing left", 0, 1, 0, 0, -2, 14},
        {"a wrapping box whose middle is right of the player", 1, 1, 1, 10, -2, 15},
        {"one whose middle is left of it", 1, 1, 1, -10, 2, 15},
        {"one whose middle is at it", 1, 1, 1, 0, -2, 15},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* victim = manager->GetRecord(1);
        victim->state.facingRight = c.facingRight;
        const float x = victim->state.x;
        AttackBox box;
        box.owner = 0;
        box.damage = 1;
        box.facingRight = c.boxFacingRight;
        box.wrapper = c.wrapper;
        box.x0 = x + c.middle - 20;
        box.x1 = x + c.middle + 20;
        behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
        ASSERT_EQ(victim->state.action, 28);
        EXPECT_EQ(victim->state.animId, c.anim);
        for (int f = 0; f < 10; ++f) RunFrame(behaviours[1], victim);
        EXPECT_FLOAT_EQ(victim->state.x - x, c.pushed);
    });
}

// A flinch lasts 40 frames, a stagger 60 and a carrier's stumble when its
// hold breaks 40, the stumble sliding back 2 a frame less a quarter each
// frame (6 in all) and heard once as it starts (sound 6); each ends
// standing, and the stun it leaves is forgotten in the twentieth frame from
// the stand's own.
TEST(KakutouHit, FlinchStaggerAndStumbleLastTheirFrames) {
    const struct {
        const char* name;
        int start;  // the action, 30 set as a carrier's is
        int frames;
        float moved;
        std::vector<int> heard;  // sound effects, the blow's own aside
    } cases[] = {
        {"a flinch", 28, 40, 2, {}},
        {"a stagger", 29, 60, 0, {}},
        {"a stumble", 30, 40, -6, {6}},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        if (!GetSoundEffectBank()->effects) {
            ASSERT_TRUE(GetSoundEffectBank()->LoadEffects());
        }
        platform::headless::ClearPlayedSounds();
        PlayerManager* manager = GetPlayerManager();
        PlayerRecord* victim = manager->GetRecord(1);
        const float x = victim->state.x;
        int frames = 0;
        if (c.start == 30) {
            victim->state.action = 30;
            victim->state.actionFrames = 0;
            victim->state.stunDamage = 10;
        } else {
            AttackBox box;
            box.owner = 0;
            box.facingRight = 1;
            box.damage = 10;
            victim->state.stunDamage = c.start == 29 ? 8 : 0;
            behaviours[1]->ReceiveHit(victim, manager->players.get(), &box, nullptr);
            ASSERT_EQ(victim->state.action, c.start);
        }
        while (victim->state.action == c.start && frames < 100) {
            ++frames;
            RunFrame(behaviours[1], victim);
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(victim->state.action, 0);
        EXPECT_NEAR(victim->state.x - x, c.moved, 1e-3f);
        std::vector<int> heard;
        for (const hmtest::PlayedEffect& e : hmtest::SoundEffectsPlayed()) heard.push_back(e.index);
        EXPECT_EQ(heard, c.heard);
        int forgotten = 1;
        while (victim->state.stunDamage != 0 && forgotten < 100) {
            ++forgotten;
            RunFrame(behaviours[1], victim);
        }
        EXPECT_EQ(forgotten, 20);
    });
}

// A launch that bounces counts 30 frames toward the time down at the bounce
// (from the idle -1), and the flight after it counts on: a player of
// recovery level 5 (138 frames) is up 109 frames after its bounce.
TEST(KakutouHit, ABounceCountsTowardTheTimeDown) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        LoadArena();
        KakutouChara* behaviours[4];
        PlayerRecord* victim = KnockedDown(behaviours, 0, [](MotionState&) {});
        ASSERT_EQ(victim->state.action, 31);
        victim->profile.ratings[7] = 5;
        behaviours[1]->SetScratchFloat(13, -3.0f);  // the bounce's rise
        int frames = 0;
        bool bounced = false;
        while (victim->state.action != 38 && frames < 400) {
            RunFrame(behaviours[1], victim);
            GetAttackList()->DeleteAll();
            if (bounced) ++frames;
            if (!bounced && victim->state.action == 31 && victim->state.actionFrames == 0) bounced = true;
        }
        EXPECT_TRUE(bounced);
        EXPECT_EQ(frames, 109);
    });
}

// A body thrown as a projectile that lands with a rise left bounces: the hit
// notice it leaves itself knocks it 5 down first, a drop of 3.654 in that
// frame after its flight, so that where a step lies that little below the
// edge it came down on it bounces from the step, and from the floor it lay
// on otherwise; then it rises 3.78 in the next frame.
TEST(KakutouHit, AThrownBodyBouncesFromWhereItsFirstDropReaches) {
    const struct {
        const char* name;
        float x;      // where the body comes down, on a floor up to x 300
        float step;   // how far below it a floor beyond 300.5 lies
        float bounce;  // the height it bounces from
    } cases[] = {
        {"mid-floor", 150, 3.3f, 0},
        {"at the edge, a step 3.3 below", 297, 3.3f, 3.3f},
        {"at the edge, a step 4 below", 297, 4.0f, 0},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        StageSet* stage = GetStageSet();
        stage->Destroy();
        ASSERT_TRUE(stage->Create(1));
        const hm::tools::Bytes file = hm::tools::MakeRecordFile(
            {hm::tools::StageBox(2, {0, 0, 0}, 300, 500), hm::tools::StageBox(2, {300.5f, c.step, 0}, 1000, 500)});
        ASSERT_TRUE(StageOpen().ParseStage(&stage->stages[0], file.data(), file.size()));
        PlayerRecord* body = GetPlayerManager()->GetRecord(1);
        body->state.x = c.x;
        body->state.y = -10;
        AttackBox box;
        box.owner = 0;
        box.knockDown = 1;
        box.noDamage = 1;
        box.reaction = 2;
        box.facingRight = 1;
        box.launchRise = -4.0f;
        behaviours[1]->ReceiveHit(body, GetPlayerManager()->players.get(), &box, nullptr);
        ASSERT_EQ(body->state.action, 32);
        for (int f = 0; f < 30 && body->state.action == 32; ++f) fighters::Step();
        ASSERT_EQ(body->state.action, 31);
        EXPECT_NEAR(body->state.y, c.bounce, 1e-4f);
        fighters::Step();
        EXPECT_NEAR(body->state.y, c.bounce - 3.78f, 1e-4f) << "rising";
        GetAttackList()->DeleteAll();
    });
}

// A flying body strikes by its weight w: a crash's body (w + 14) x 2 above
// and 2w + 8 low, a stunned lump's (w + 14) x 2, a player dropping back
// after a fall-out (w + 14) x 3 above and 2w + 8 low.
TEST(KakutouHit, AFlyingBodyStrikesByItsWeight) {
    const struct {
        const char* name;
        int reaction;
        bool fellOut;
        std::int16_t weight;
        float upper, lower;  // 0: no such box
        float knockX, knockY;  // of the upper box
        float x0, x1;          // the upper box's reach from x
        bool left = false;     // the flying body faces left
    } cases[] = {
        {"a light crash", 5, false, -1, 26, 6, 0.5f, 5.2f, -25, 25},
        {"a crash", 5, false, 0, 28, 8, 0.5f, 5.2f, -25, 25},
        {"a heavy crash", 5, false, 1, 30, 10, 0.5f, 5.2f, -25, 25},
        {"a lump", 6, false, 0, 28, 0, 1.3f, -3.2f, -15, 15},
        {"a heavy lump", 6, false, 1, 30, 0, 1.3f, -3.2f, -15, 15},
        {"dropping back", 0, true, 0, 42, 8, 1.3f, 5.2f, -15, 15},
        {"dropping back, light", 0, true, -1, 39, 6, 1.3f, 5.2f, -15, 15},
        {"a crash facing left", 5, false, 0, 28, 8, 0.5f, 5.2f, -25, 25, true},
        {"a lump facing left", 6, false, 0, 28, 0, 1.3f, -3.2f, -15, 15, true},
        {"dropping back facing left", 0, true, 0, 42, 8, 1.3f, 5.2f, -15, 25, true},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        const std::int16_t weight = c.weight;
        const bool fellOut = c.fellOut;
        PlayerRecord* victim = KnockedDown(behaviours, c.reaction, [&](MotionState& s) { s.fellOut = fellOut; });
        victim->profile.weight = weight;
        victim->state.facingRight = c.left ? 0 : 1;
        if (c.reaction == 5) behaviours[1]->SetScratchFloat(12, 1.0f);  // its body strikes
        float upper = 0, lower = 0, knockX = 0, knockY = 0;
        for (int f = 0; f < 60 && upper == 0; ++f) {
            GetAttackList()->DeleteAll();
            RunFrame(behaviours[1], victim);
            for (const AttackBox* b = GetAttackList()->first; b; b = b->next) {
                if (b->owner != 1) continue;
                (b->kind == 6 ? lower : upper) = b->damage;
                if (b->kind != 6) {
                    knockX = b->knockX;
                    knockY = b->knockY;
                    EXPECT_FLOAT_EQ(b->x0 - victim->state.x, c.x0);
                    EXPECT_FLOAT_EQ(b->x1 - victim->state.x, c.x1);
                    EXPECT_EQ(b->facingRight, c.left ? 0 : 1);
                }
            }
        }
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(knockX, c.knockX);
        EXPECT_EQ(knockY, c.knockY);
        GetAttackList()->DeleteAll();
    });
}

// A launched player turns about its middle (pivot 10 below its top) from
// its first frame: reaction 3 by 0.226893 a frame, reaction 4 by 0.453785,
// each the way it flies; any other tilts a degree a frame, up flying toward
// +x and down toward -x; reaction 1 stays upright.  Launched again while it
// flies (by a box of another kind than its reaction) it turns on from where
// it was.
TEST(KakutouHit, ALaunchSpinsOrTiltsByItsReaction) {
    const struct {
        const char* name;
        int reaction;
        std::uint8_t boxFacingRight;
        float step;      // radians a frame
        int again = -1;  // the frame of the flight a second launch lands in
    } cases[] = {
        {"reaction 0 thrown right tilts up", 0, 1, 0.0174533f},
        {"thrown left it tilts down", 0, 0, -0.0174533f},
        {"reaction 3 spins", 3, 1, 0.226893f},
        {"thrown left it spins back", 3, 0, -0.226893f},
        {"reaction 4 spins twice as fast", 4, 1, 0.453785f},
        {"reaction 1 stays upright", 1, 1, 0},
        {"reaction 3 struck again in flight spins on", 3, 1, 0.226893f, 4},
        {"reaction 0 struck again tilts on", 0, 0, -0.0174533f, 6},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerRecord* victim = GetPlayerManager()->GetRecord(1);
        const auto launch = [&c](AttackBox& b) {
            b.owner = 0;
            b.damage = 1;
            b.knockDown = 1;
            b.reaction = c.reaction;
            b.facingRight = c.boxFacingRight;
            b.knockX = 1.0f;
            b.knockY = -8.0f;
        };
        AttackBox box;
        launch(box);
        behaviours[1]->ReceiveHit(victim, GetPlayerManager()->players.get(), &box, nullptr);
        ASSERT_EQ(victim->state.action, 31);
        float angle = c.step;  // the launch's own frame turns it once
        for (int f = 1; f <= 8; ++f) {
            SCOPED_TRACE(f);
            if (f == c.again) {
                AttackBox second;
                launch(second);
                second.owner = 2;
                second.kind = 11;  // reaches a flying player
                second.attackId = 9;
                behaviours[1]->ReceiveHit(victim, GetPlayerManager()->players.get(), &second, nullptr);
                ASSERT_EQ(victim->state.action, 31);
                angle += c.step;
            }
            const SpriteTransform* t = victim->drawTransform.get();
            ASSERT_NE(t, nullptr);
            EXPECT_NEAR(t->angle, angle, 1e-4f);
            if (c.step != 0) {
                EXPECT_EQ(t->pivotFlags, 3);
                EXPECT_EQ(t->pivotY, 10.0f);
            }
            RunFrame(behaviours[1], victim);
            GetAttackList()->DeleteAll();
            ASSERT_EQ(victim->state.action, 31);
            angle += c.step;
        }
    });
}

// A downed player struck by a blow that does not lift it shows a bounce for
// 14 frames: turned about its middle by 4.88692 and shifted 24 back when it
// lies on the side it faces (the down after a launch from the front, facing
// right, or after one from behind facing left), else by 1.309 and 18 on.
TEST(KakutouHit, AStruckDownedPlayerBounces) {
    const struct {
        const char* name;
        std::uint8_t facingRight;
        std::int16_t flewAs;  // the launch's picture before the down
        float angle, offsetX;
    } cases[] = {
        {"facing right, down after a launch from the front", 1, 17, 4.88692f, -24},
        {"facing left, down after one from behind", 0, 18, 4.88692f, -24},
        {"facing right, down after one from behind", 1, 18, 1.309f, 18},
        {"facing left, down after one from the front", 0, 17, 1.309f, 18},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerRecord* victim = GetPlayerManager()->GetRecord(1);
        victim->state.facingRight = c.facingRight;
        victim->state.animId = c.flewAs;
        victim->profile.ratings[7] = 5;
        behaviours[1]->RunAction(victim, GetPlayerManager()->players.get(), 33, 0);
        AttackBox box;
        box.owner = 0;
        box.kind = 6;
        box.damage = 1;
        behaviours[1]->ReceiveHit(victim, GetPlayerManager()->players.get(), &box, nullptr);
        RunFrame(behaviours[1], victim);
        const SpriteTransform* t = victim->drawTransform.get();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->pivotFlags, 3);
        EXPECT_FLOAT_EQ(t->angle, c.angle);
        EXPECT_FLOAT_EQ(t->offsetX, c.offsetX);
        for (int f = 0; f < 13; ++f) RunFrame(behaviours[1], victim);
        EXPECT_NE(victim->drawTransform, nullptr) << "the bounce's last frame";
        RunFrame(behaviours[1], victim);
        EXPECT_EQ(victim->drawTransform, nullptr) << "lying flat again";
        EXPECT_EQ(victim->state.action, 33);
    });
}

// Breaking out of a lump the player hops 3 up and 2.7 away from the way it
// faces, or the way held; with up or down held 0.75 in depth and 0.785 of
// the speed across.
TEST(KakutouHit, AStunEndsWithAHopAway) {
    const struct {
        const char* name;
        std::uint8_t facingRight;
        std::int16_t held;
        float vx, vz;
    } cases[] = {
        {"facing right", 1, 0, -2.7f, 0},
        {"facing left", 0, 0, 2.7f, 0},
        {"left held", 0, INPUT_LEFT, -2.7f, 0},
        {"right held", 1, INPUT_RIGHT, 2.7f, 0},
        {"up held", 1, INPUT_UP, -2.7f * 0.785f, -0.75f},
        {"down and right held", 1, INPUT_DOWN | INPUT_RIGHT, 2.7f * 0.785f, 0.75f},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerRecord* victim = KnockedDown(behaviours, 6);
        victim->state.airborne = 0;
        victim->state.y = 0;
        victim->state.facingRight = c.facingRight;
        behaviours[1]->SetScratchFloat(10, 0.0f);
        behaviours[1]->SetScratchFloat(11, 0.0f);
        ASSERT_EQ(victim->profile.ratings[7], 2);  // 66 frames and 90 more
        victim->state.downFrames = 66 + 90 - 1;
        const float x = victim->state.x, z = victim->state.z;
        victim->PushInput(0, -1);
        victim->PushInput(static_cast<std::uint16_t>(c.held), -1);
        RunFrame(behaviours[1], victim);
        ASSERT_EQ(victim->state.action, 11);
        EXPECT_NEAR(victim->state.x - x, c.vx, 1e-4f);
        EXPECT_NEAR(victim->state.z - z, c.vz, 1e-4f);
        EXPECT_LT(victim->state.y, 0.0f) << "up";
        GetAttackList()->DeleteAll();
    });
}

// The tokens a hit leaves for the attacker: one when it catches a player in
// its own attack, from the player, flying with the box's knock-back times
// 1.2 across (its way) and 1.5 up; one from a blow that drops tokens, 20 up
// and 1 nearer, at 1.4 times both.
TEST(KakutouHit, AHitLeavesTokensForTheAttacker) {
    const struct {
        const char* name;
        bool vulnerable, drops;
        std::uint8_t facingRight;
        float dy, dz, vx, vy;
    } cases[] = {
        {"caught attacking", true, false, 1, 0, 0, 2.4f, -4.5f},
        {"caught attacking by a blow from the right", true, false, 0, 0, 0, -2.4f, -4.5f},
        {"a blow that drops a token", false, true, 1, -20, 1, 2.8f, -4.2f},
        {"and from the right", false, true, 0, -20, 1, -2.8f, -4.2f},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        GetPickupList()->Clear();
        PlayerRecord* victim = GetPlayerManager()->GetRecord(1);
        victim->state.vulnerable = c.vulnerable ? 1 : 0;
        AttackBox box;
        box.owner = 0;
        box.damage = 1;
        box.facingRight = c.facingRight;
        box.dropsPickup = c.drops ? 1 : 0;
        box.knockX = 2;
        box.knockY = -3;
        behaviours[1]->ReceiveHit(victim, GetPlayerManager()->players.get(), &box, nullptr);
        const Pickup* token = GetPickupList()->sentinel.next;
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(token->next, nullptr);
        EXPECT_EQ(token->target, 0);
        EXPECT_EQ(token->x, 300.0f);
        EXPECT_EQ(token->y, c.dy);
        EXPECT_EQ(token->z, 200 + c.dz);
        EXPECT_FLOAT_EQ(token->vx, c.vx);
        EXPECT_FLOAT_EQ(token->vy, c.vy);
        GetPickupList()->Clear();
    });
}

// A weakened player smokes every frame, from 24 behind to 23 ahead of it and
// 62 to 43 above its feet; a poisoned one bubbles every 20 frames, two at a
// time, from 51 to 28 above; both drawn 14 nearer.
TEST(KakutouCounters, WeaknessSmokesAndPoisonBubbles) {
    const struct {
        const char* name;
        bool poisoned;
        int kind;
        float top, bottom;  // above the feet
        int every, atOnce;
    } cases[] = {
        {"weakened", false, 14, -62, -43, 1, 1},
        {"poisoned", true, 15, -51, -28, 20, 2},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        GetEffectManager()->Clear();
        PlayerRecord* record = GetPlayerManager()->GetRecord(1);
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        int frames = 0;
        for (int f = 0; f < 2400; ++f) {
            (c.poisoned ? behaviours[1]->poisonFrames : behaviours[1]->weakFrames) = 700;  // kept up
            const int before = GetEffectManager()->Count();
            RunFrame(behaviours[1], record);
            const int added = GetEffectManager()->Count() - before;
            if (added) {
                ++frames;
                EXPECT_EQ(added, c.atOnce);
            }
            for (const auto& e : GetEffectManager()->effects) {
                if (e->animIndex != c.kind) continue;
                left = std::min(left, e->x - record->state.x);
                right = std::max(right, e->x - record->state.x);
                top = std::min(top, e->y - record->state.y);
                bottom = std::max(bottom, e->y - record->state.y);
                EXPECT_EQ(e->z, record->state.z + 14);
            }
            GetEffectManager()->Clear();
        }
        EXPECT_EQ(frames, 2400 / c.every);
        EXPECT_EQ(left, -23.0f);
        EXPECT_EQ(right, 24.0f);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
    });
}

}  // namespace

namespace {

// Each flash lasts as long as what started it: the red of a blow on an
// armoured fighter and of a wall crash 21 frames, starting faint (the last
// 21 frames of a flash's 60) and dimming to nothing; a charged wand's boost
// the whole 60 frames, in the boost's colour, its sound with its first
// tinted frame.  Counted frame by frame as player 1 stands on.
TEST(KakutouCounters, EachFlashLastsAsLongAsWhatStartedIt) {
    struct Case {
        const char* name;
        std::function<void(KakutouChara*, PlayerRecord*)> start;
        std::uint32_t colour;
        int frames;                   // tinted
        std::uint32_t first, last;    // the tints of the first and last of them
        std::int16_t cooldown;        // the attack cooldown as it starts
        bool sound;                   // the boost's, with the first tinted frame
    };
    const Case cases[] = {
        {"a blow on an armoured fighter",
         [](KakutouChara* b, PlayerRecord* r) {
             r->state.armoured = 1;
             AttackBox box;
             PlainBox(box);
             b->ReceiveHit(r, GetPlayerManager()->players.get(), &box, nullptr);
         },
         0xFF0000, 20, 0xFF660000, 0xFF050000, 0, false},
        {"a wall crash",
         [](KakutouChara* b, PlayerRecord* r) {
             r->state.wallCrashArmed = 1;
             b->WallCrash(r, r->state, false, true, false);
         },
         0xFF0000, 20, 0xFF660000, 0xFF050000, 21, false},
        {"a charged wand's boost",
         [](KakutouChara* b, PlayerRecord* r) {
             for (int k = 0; k < 8; ++k) r->profile.ratings[k] = k == 6 ? 3 : 0;  // only defence has room
             auto* wand = static_cast<FieldObject6*>(GetFieldObjectList()->CreateItem(6));
             wand->charged = 1;
             r->SetCarried(wand);
             b->ItemAttackB(r, 45);
         },
         0x00C800, 59, 0xFF002800, 0xFF000400, 0, true},
    };
    fighters::ForEachCase(cases, [](const Case& c, KakutouChara* behaviours[4]) {
        if (!GetSoundEffectBank()->effects) {
            ASSERT_TRUE(GetSoundEffectBank()->LoadEffects());
        }
        GetFieldObjectList()->Clear();
        PlayerRecord* record = GetPlayerManager()->GetRecord(1);
        platform::headless::ClearPlayedSounds();
        c.start(behaviours[1], record);
        if (c.cooldown) {
            EXPECT_EQ(record->state.attackCooldown, c.cooldown);
        }
        std::vector<std::uint32_t> tints;
        bool soundFirst = false;
        int sounds = 0;
        for (int f = 0; f < 100; ++f) {
            platform::headless::ClearPlayedSounds();
            record->PushInput(0, -1);
            behaviours[1]->RunAction(record, GetPlayerManager()->players.get(), -1, 0);
            GetAttackList()->DeleteAll();
            for (const hmtest::PlayedEffect& e : hmtest::SoundEffectsPlayed())
                if (e.index == 15) {
                    ++sounds;
                    soundFirst = soundFirst || (tints.empty() && record->state.colourOp == 7);
                }
            if (record->state.colourOp == 7) {
                EXPECT_EQ(record->state.flashColour, c.colour) << f;
                tints.push_back(record->state.tint);
            } else if (!tints.empty()) {
                EXPECT_EQ(record->state.tint, 0xFFFFFFFFu) << "plain once it is over";
                break;
            }
        }
        ASSERT_EQ(static_cast<int>(tints.size()), c.frames);
        EXPECT_EQ(tints.front(), c.first);
        EXPECT_EQ(tints.back(), c.last);
        EXPECT_EQ(sounds, c.sound ? 1 : 0);
        EXPECT_EQ(soundFirst, c.sound);
        delete record->TakeCarried();
    });
}

}  // namespace
