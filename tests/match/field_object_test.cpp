// Field objects on a small arena of their own (a floor at height 0 over x
// 0..1000 and depth 0..500, a wall at x 600): sky drops and throws of each
// supply-item kind, the knocks they take, their own boxes, the bomb's
// fuse, the bundle's wear and burst, and the list's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/sprite_sheet.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "match/supply_items.h"
#include "match/wrapped_bundle.h"
#include "platform/core/crt.h"
#include "platform/d3d/draw_record.h"
#include "tests/chara/fighters_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/support/harness.h"
#include "tools/lib/assets.h"

namespace {

using hm::tools::StageAxisWall;
using hm::tools::StageBox;

constexpr float kDeg = kFieldDegree;

// Inside a child: the small arena as the current stage.
void Arena() {
    StageSet* stage = GetStageSet();
    ASSERT_TRUE(stage->Create(1));
    const hm::tools::Bytes file =
        hm::tools::MakeRecordFile({StageBox(2, {0, 0, 0}, 1000, 500), StageAxisWall({600, 0, 0}, 500, -300, 0)});
    ASSERT_TRUE(StageOpen().ParseStage(&stage->stages[0], file.data(), file.size()));
    GetPlayerManager()->AllocPlayers();
}

// A supply item of the kind added to the global list at the point.
FieldObject* Item(int kind, float x, float y, float z = 200) {
    FieldObjectList* list = GetFieldObjectList();
    FieldObject* o = list->CreateItem(kind);
    o->x = x;
    o->y = y;
    o->z = z;
    o->pickable = 0;
    list->Add(o);
    return o;
}

// The thrower's hand-over of a straight ground throw toward +x.
void ThrowRight(FieldObject* o, float speed) {
    o->facingRight = 1;
    o->vx = speed;
    o->vy = 0;
    fighttest::HandOverFromPlayer0(o);
}

// One update step of an object on its own (its box is gone afterwards).
bool Step(FieldObject* o) {
    const bool stays = o->Update();
    GetAttackList()->DeleteAll();
    return stays;
}

// A box of another player over the whole arena.
AttackBox* Everywhere(std::int16_t owner) {
    auto* box = new AttackBox();
    box->x0 = -1000;
    box->x1 = 2000;
    box->y0 = -1000;
    box->y1 = 1000;
    box->z0 = -1000;
    box->z1 = 1000;
    box->owner = owner;
    box->knockX = 1.0f;
    return box;
}

// The object's own box has struck player 1: the list's reactions run.
void StrikePlayer1(FieldObject* o) {
    auto* box = new AttackBox();
    box->attackId = o->attackId;
    box->victims[0] = 1;
    GetAttackList()->Add(box);
    GetFieldObjectList()->CheckOwnAttacks();
    GetAttackList()->DeleteAll();
}

TEST(FieldObject, SkyDropsOfEveryKindFallBounceTwiceAndOnlyThenLieToBePickedUp) {
    hmtest::RunInChild([] {
        Arena();
        for (int kind = 0; kind < kSupplyItemKinds; ++kind) {
            SCOPED_TRACE(kind);
            GetFieldObjectList()->Clear();
            FieldObject* o = Item(kind, 300, -200);
            o->inFlight = 1;
            o->airborne = 1;
            int hops = 0;
            float lastVy = 0;
            int frames = 0;
            for (; frames < 600 && o->inFlight; ++frames) {
                EXPECT_EQ(o->pickable, 0);
                GetFieldObjectList()->UpdateAll();
                GetAttackList()->DeleteAll();
                ASSERT_EQ(GetFieldObjectList()->Count(), 1);
                if (lastVy > 0 && o->vy < 0) ++hops;
                lastVy = o->vy;
            }
            EXPECT_LT(frames, 600);
            EXPECT_EQ(hops, 2);
            EXPECT_EQ(o->pickable, 1);
            EXPECT_EQ(o->vx, 0.0f);
            EXPECT_EQ(o->vy, 0.0f);
            EXPECT_GE(o->y, -25.0f);
            EXPECT_LE(o->y, 1.0f);
            if (kind == 5) {
                auto* bomb = dynamic_cast<BlastObject*>(o);
                ASSERT_NE(bomb, nullptr);
                EXPECT_EQ(bomb->armed, 0) << "a bomb from the sky lands unarmed";
                EXPECT_EQ(o->transform.angle, 0.0f);
            }
            // Lying, it stays and can be taken up.
            for (int f = 0; f < 30; ++f) GetFieldObjectList()->UpdateAll();
            EXPECT_EQ(GetFieldObjectList()->PickUp(o->x + 32, 0, o->z - 16), o);
            delete o;
        }
    });
}

struct ThrowCase {
    int kind;
    float x, y, vx, vy;  // after the first step
    float vyAfterNine;   // NAN: not checked
};

TEST(FieldObject, AStraightThrowLaunchesFliesAndTurnsByKind) {
    const ThrowCase cases[] = {
        {0, 130, -48, 10, 0, 0},           // flat, no gravity
        {1, 130, -48, 10, 0, 0.8f},        // flat for 7 frames, then drops by 0.4
        {2, 130, -40, 10, 0, 0},           // a dart launches level
        {3, 121, -49.75f, 1, -9.75f, NAN}, // the ball becomes a high lob
        {4, 130, -40, 10, 0, 0},
        {5, 130, -48, 10, 0, 0},
        {6, 123.4f, -53, 3.4f, -5.0f, NAN},  // the wand too, with gravity 0.2
    };
    hmtest::RunInChild([&cases] {
        Arena();
        for (const ThrowCase& c : cases) {
            SCOPED_TRACE(c.kind);
            FieldObject* o = Item(c.kind, 100, -40);
            ThrowRight(o, 10);
            ASSERT_TRUE(Step(o));
            EXPECT_NEAR(o->x, c.x, 1e-3);
            EXPECT_NEAR(o->y, c.y, 1e-3);
            EXPECT_NEAR(o->vx, c.vx, 1e-4);
            EXPECT_NEAR(o->vy, c.vy, 1e-4);
            EXPECT_EQ(o->launchPending, 0);
            if (c.kind == 2) {
                EXPECT_EQ(o->spin, 0.0f) << "a flat dart never turns";
            }
            if (c.kind == 0) {
                EXPECT_NEAR(o->spin, 30 * kDeg, 1e-5);
            }
            if (c.kind == 4) {
                EXPECT_NEAR(o->spin, -3.14159265f / 2, 1e-5) << "the arrow points along its flight";
                EXPECT_EQ(dynamic_cast<FieldObject4*>(o)->pierce, 7);
            }
            for (int f = 1; f < 9; ++f) ASSERT_TRUE(Step(o));
            if (!std::isnan(c.vyAfterNine)) {
                EXPECT_NEAR(o->vy, c.vyAfterNine, 1e-4);
            }
            EXPECT_EQ(o->attackOn, 1) << "still harmful in the open";
            GetFieldObjectList()->Clear();
        }
    });
}

TEST(FieldObject, AThrownBallIsLobbedRollsHurtingThenHopsToAStop) {
    hmtest::RunInChild([] {
        Arena();
        auto* ball = dynamic_cast<FieldObject3*>(Item(3, 100, -10));
        ASSERT_NE(ball, nullptr);
        ThrowRight(ball, 8);
        Step(ball);
        EXPECT_EQ(ball->rollTimer, 30 + 64);
        int rolledFrames = 0, hops = 0;
        float fastest = 0;
        for (int f = 0; f < 600 && ball->inFlight; ++f) {
            const bool wasRolling = ball->rolling && !ball->airborne;
            Step(ball);
            if (wasRolling) {
                ++rolledFrames;
                fastest = std::max(fastest, std::fabs(ball->vx));
                if (ball->vy == -2.3f) ++hops;
                else EXPECT_EQ(ball->attackOn, 1) << "a rolling ball hurts";
            }
        }
        EXPECT_EQ(ball->inFlight, 0);
        EXPECT_EQ(ball->pickable, 1);
        EXPECT_EQ(hops, 1) << "one final hop";
        EXPECT_GT(rolledFrames, 94);
        EXPECT_NEAR(fastest, 1.5f, 1e-4) << "1.5 times its speed of 1";
        EXPECT_LT(ball->x, 600.0f);
    });
}

TEST(FieldObject, AStraightThrowBouncesOffWallsAndHopsOffTheFloorHarmless) {
    hmtest::RunInChild([] {
        Arena();
        FieldObject* o = Item(0, 560, -40);
        ThrowRight(o, 10);
        o->launchPending = 0;
        for (int f = 0; f < 10 && o->facingRight; ++f) Step(o);
        EXPECT_EQ(o->facingRight, 0);
        EXPECT_EQ(o->vx, -2.0f);
        EXPECT_EQ(o->vy, -1.5f + 0.25f * 0) << "no gravity yet in the frame it turned";
        EXPECT_EQ(o->airborne, 1);
        EXPECT_EQ(o->attackOn, 0);
        EXPECT_LE(o->x, 600.0f);

        // An air throw's downward flight meets the floor: 6.5 down becomes 4.55 up.
        FieldObject* low = Item(0, 200, -15);
        ThrowRight(low, 5);
        low->launchPending = 0;
        low->vy = 3;
        for (int f = 0; f < 10 && !low->airborne; ++f) Step(low);
        EXPECT_NEAR(low->vy, -4.55f, 1e-4);
        EXPECT_EQ(low->attackOn, 0);
        EXPECT_EQ(low->bounces, 1);
    });
}

TEST(FieldObject, AnObjectComingToRestLiesUpsideDownWhenItsSpinLayBetween90And270Degrees) {
    const struct {
        float degrees;
        bool upsideDown;
    } cases[] = {{45, false}, {90, false}, {100, true}, {270, true}, {271, false}, {-100, true}, {460, true},
                 {0, false}};
    hmtest::RunInChild([&cases] {
        Arena();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.degrees);
            FieldObject* o = Item(0, 200, -1);
            o->inFlight = 1;
            o->airborne = 1;
            o->bounces = 2;
            o->vy = 2;
            o->spin = c.degrees * kDeg;
            Step(o);
            ASSERT_EQ(o->inFlight, 0);
            EXPECT_EQ(o->transform.angle, c.upsideDown ? -3.14159f : 0.0f);
            EXPECT_EQ(o->spin, 0.0f);
            GetFieldObjectList()->Clear();
        }
    });
}

struct KnockCase {
    const char* name;
    int kind;
    std::int16_t guardClass;  // of the object
    std::int16_t boxOwner, boxGuard;
    bool reflects, stopsPiercing;
    enum { Untouched, Knocked, Reflected, Slowed } outcome;
};

TEST(FieldObject, AttacksKnockReflectOrMissAThrownObjectByOwnerAndGuardClass) {
    const KnockCase cases[] = {
        {"another player's blow", 0, 1, 1, 0, false, false, KnockCase::Knocked},
        {"the thrower's own blow", 0, 1, 0, 0, false, false, KnockCase::Untouched},
        {"a reflecting box", 0, 1, 2, 0, true, false, KnockCase::Reflected},
        {"guard class 2 against a weak box", 0, 2, 1, 0, false, false, KnockCase::Untouched},
        {"guard class 2 against a box of class 1", 0, 2, 1, 1, false, false, KnockCase::Knocked},
        {"an arrow with hits left", 4, 2, 1, 1, false, false, KnockCase::Slowed},
        {"an arrow against a box that stops piercing", 4, 2, 1, 1, false, true, KnockCase::Knocked},
        {"a bomb", 5, 2, 1, 1, false, false, KnockCase::Knocked},
    };
    hmtest::RunInChild([&cases] {
        Arena();
        for (const KnockCase& c : cases) {
            SCOPED_TRACE(c.name);
            FieldObject* o = Item(c.kind, 300, -40);
            ThrowRight(o, 10);
            o->guardClass = c.guardClass;
            if (auto* arrow = dynamic_cast<FieldObject4*>(o)) arrow->pierce = 3;
            o->PutAttackBox();
            AttackBox* box = Everywhere(c.boxOwner);
            box->guardClass = c.boxGuard;
            box->reflects = c.reflects;
            box->stopsPiercing = c.stopsPiercing;
            GetAttackList()->Add(box);
            GetFieldObjectList()->BounceOffAttacks();
            switch (c.outcome) {
            case KnockCase::Untouched:
            case KnockCase::Slowed:
                EXPECT_EQ(o->facingRight, 1);
                EXPECT_EQ(o->vx, 10.0f);
                EXPECT_EQ(o->attackOn, 1);
                EXPECT_EQ(box->struckObject, 0);
                break;
            case KnockCase::Knocked:
                EXPECT_EQ(o->facingRight, 0);
                EXPECT_EQ(o->vx, -1.0f);
                EXPECT_EQ(o->vy, -2.5f);
                EXPECT_EQ(o->attackOn, 0);
                EXPECT_EQ(o->airborne, 1);
                EXPECT_EQ(box->struckObject, 1);
                break;
            case KnockCase::Reflected:
                EXPECT_EQ(o->owner, 2);
                EXPECT_EQ(o->facingRight, 0);
                EXPECT_EQ(o->vx, -10.0f);
                EXPECT_EQ(o->attackOn, 1) << "sent back still harmful";
                break;
            }
            if (auto* arrow = dynamic_cast<FieldObject4*>(o)) {
                EXPECT_EQ(arrow->slowdown, 6);
                if (c.outcome == KnockCase::Slowed) {
                    EXPECT_EQ(arrow->pierce, 2);
                }
            }
            if (auto* bomb = dynamic_cast<BlastObject*>(o)) {
                EXPECT_EQ(bomb->armed, 1) << "a knock arms it";
            }
            GetAttackList()->DeleteAll();
            GetFieldObjectList()->Clear();
        }
    });
}

// An arrow on its last pierce met by two blows in one step turns back
// once: one spark, and the second blow never touched it.
TEST(FieldObject, AnArrowOnItsLastPierceTurnsBackOnceForTwoBlows) {
    hmtest::RunInChild([] {
        Arena();
        GetEffectManager()->Clear();
        auto* arrow = dynamic_cast<FieldObject4*>(Item(4, 300, -40));
        ASSERT_NE(arrow, nullptr);
        ThrowRight(arrow, 10);
        arrow->pierce = 1;
        arrow->PutAttackBox();
        AttackBox* first = Everywhere(1);
        AttackBox* second = Everywhere(2);
        first->guardClass = second->guardClass = 1;
        GetAttackList()->Add(first);
        GetAttackList()->Add(second);
        GetFieldObjectList()->BounceOffAttacks();
        EXPECT_EQ(arrow->facingRight, 0);
        EXPECT_EQ(arrow->vx, -1.0f);
        EXPECT_EQ(arrow->pierce, 0);
        EXPECT_EQ(first->struckObject + second->struckObject, 1);
        EXPECT_EQ(GetEffectManager()->Count(), 1) << "one spark";
        GetAttackList()->DeleteAll();
        GetFieldObjectList()->Clear();
    });
}

TEST(FieldObject, AnObjectWhoseBoxStruckAPlayerReactsByKind) {
    hmtest::RunInChild([] {
        Arena();
        FieldObject* plain = Item(0, 300, -40);
        ThrowRight(plain, 10);
        StrikePlayer1(plain);
        EXPECT_EQ(plain->facingRight, 1) << "keeps its direction";
        EXPECT_EQ(plain->vx, 1.0f);
        EXPECT_EQ(plain->vy, -2.5f);
        EXPECT_EQ(plain->attackOn, 0);

        FieldObject* ball = Item(3, 300, -40);
        ThrowRight(ball, 10);
        StrikePlayer1(ball);
        EXPECT_EQ(ball->facingRight, 0) << "the ball bounces back off the player";
        FieldObject* special = Item(3, 300, -40);
        ThrowRight(special, 10);
        special->special = 1;
        StrikePlayer1(special);
        EXPECT_EQ(special->attackOn, 1) << "a special ball flies on";

        auto* arrow = dynamic_cast<FieldObject4*>(Item(4, 300, -40));
        ThrowRight(arrow, 10);
        arrow->pierce = 2;
        StrikePlayer1(arrow);
        EXPECT_EQ(arrow->pierce, 1);
        EXPECT_EQ(arrow->slowdown, 6);
        EXPECT_EQ(arrow->attackOn, 1);
        StrikePlayer1(arrow);
        EXPECT_EQ(arrow->facingRight, 0) << "the last hit turns it back";
        EXPECT_EQ(arrow->attackOn, 0);

        auto* bomb = dynamic_cast<BlastObject*>(Item(5, 300, -40));
        ThrowRight(bomb, 10);
        StrikePlayer1(bomb);
        EXPECT_EQ(bomb->armed, 1);
    });
}

TEST(FieldObject, OwnBoxesFollowTheFacingTheSmokeAndTheKind) {
    hmtest::RunInChild([] {
        Arena();
        AttackList* attacks = GetAttackList();
        FieldObject* o = Item(0, 300, -40);
        ThrowRight(o, 10);
        o->throwLevel = 2;
        o->PutAttackBox();
        ASSERT_NE(attacks->first, nullptr);
        EXPECT_EQ(attacks->first->x0, 290.0f);
        EXPECT_EQ(attacks->first->x1, 310.0f);
        EXPECT_EQ(attacks->first->vulnerableBonus, 5.0f);
        EXPECT_EQ(attacks->first->poison, 0);
        EXPECT_EQ(o->boxOut, 1);
        attacks->DeleteAll();
        o->smokeTimer = 100;
        o->PutAttackBox();
        EXPECT_EQ(attacks->first->poison, 720);
        attacks->DeleteAll();
        o->smokeTimer = 0;

        // A body reaching 4 to one side and 12 to the other: facing right the
        // box takes it turned about x (288 .. 304), facing left as it is
        // (296 .. 312), and knocks the way the object faces.
        o->bodyRect[0] = -4;
        o->bodyRect[2] = 12;
        for (const bool right : {true, false}) {
            SCOPED_TRACE(right ? "facing right" : "facing left");
            o->facingRight = right ? 1 : 0;
            o->PutAttackBox();
            ASSERT_NE(attacks->first, nullptr);
            EXPECT_EQ(attacks->first->x0, right ? 288.0f : 296.0f);
            EXPECT_EQ(attacks->first->x1, right ? 304.0f : 312.0f);
            EXPECT_EQ(attacks->first->y0, o->y - 10);
            EXPECT_EQ(attacks->first->y1, o->y + 10);
            EXPECT_EQ(attacks->first->facingRight, right ? 1 : 0);
            EXPECT_EQ(o->worldRect[0], right ? 288 : 296);
            EXPECT_EQ(o->worldRect[2], right ? 304 : 312);
            attacks->DeleteAll();
        }

        auto* arrow = dynamic_cast<FieldObject4*>(Item(4, 300, -40));
        ThrowRight(arrow, 10);
        arrow->damage = 40;
        arrow->PutAttackBox();
        ASSERT_NE(attacks->first, nullptr);
        EXPECT_EQ(attacks->first->damage, 3.0f) << "an arrow always deals 3";
        attacks->DeleteAll();
        arrow->slowdown = 3;
        arrow->PutAttackBox();
        EXPECT_EQ(attacks->first, nullptr) << "no box while it creeps";

        FieldObject* ball = Item(3, 300, -40);
        ThrowRight(ball, 10);
        ball->special = 1;
        ball->boxOut = 0;
        ball->PutAttackBox();
        ASSERT_NE(attacks->first, nullptr);
        EXPECT_EQ(attacks->first->damage, 20.0f);
        EXPECT_EQ(attacks->first->x1 - attacks->first->x0, 12.0f + 30.0f);
        EXPECT_EQ(ball->boxOut, 0) << "a special ball cannot be knocked about";
        attacks->DeleteAll();
    });
}

TEST(FieldObject, SmokePuffsEveryTwentyFramesWhileItsTimerRuns) {
    hmtest::RunInChild([] {
        Arena();
        FieldObject* o = Item(0, 300, 0);
        o->pickable = 1;
        o->smokeTimer = 45;
        EffectManager* effects = GetEffectManager();
        effects->Clear();
        std::vector<int> puffAt;
        for (int f = 0; f < 60; ++f) {
            const int before = effects->Count();
            Step(o);
            if (effects->Count() != before) {
                EXPECT_EQ(effects->Count() - before, 2);
                puffAt.push_back(o->smokeTimer);
            }
        }
        EXPECT_EQ(puffAt, (std::vector<int>{40, 20}));
        EXPECT_EQ(o->smokeTimer, 0);

        // Held, the puffs rise from 18 right of it moved by its hold across
        // (-15 for this kind) toward its facing: from 303 facing right, from
        // 333 facing left, each up to 35 further left.
        o->carried = 1;
        for (const bool right : {true, false}) {
            SCOPED_TRACE(right ? "held facing right" : "held facing left");
            o->facingRight = right ? 1 : 0;
            o->smokeTimer = 21;
            effects->Clear();
            // The first puff's draws are the first two (the puff draws its
            // own motion after them).
            constexpr unsigned kSeed = 77;
            hm::srand(kSeed);
            const int up = hm::rand() % 24;
            const int across = hm::rand() % 36;
            const std::pair<float, float> first((right ? 303.0f : 333.0f) - static_cast<float>(across),
                                                o->y - 31.0f + static_cast<float>(up));
            hm::srand(kSeed);
            o->Emit();
            ASSERT_EQ(effects->Count(), 2);
            std::vector<std::pair<float, float>> seen;
            for (const auto& e : effects->effects) seen.emplace_back(e->x, e->y);
            EXPECT_NE(std::find(seen.begin(), seen.end(), first), seen.end());
        }
    });
}

TEST(FieldObject, AThrownBombArmsOnTheFloorAndBlastsWithinTwoFramesOrAfterItsLongFuse) {
    hmtest::RunInChild([] {
        Arena();
        for (std::int16_t fuse : {1, 300}) {
            SCOPED_TRACE(fuse);
            auto* bomb = dynamic_cast<BlastObject*>(Item(5, 200, -15));
            bomb->fuse = fuse;
            ThrowRight(bomb, 5);
            bomb->launchPending = 0;
            bomb->vy = 3;
            AttackBox blast;
            bool blasted = false;
            int armedAt = -1, frame = 0;
            for (; frame < 400 && !blasted; ++frame) {
                // Read before the step: the step that blasts removes the bomb.
                if (bomb->armed && armedAt < 0) armedAt = frame;
                GetFieldObjectList()->UpdateAll();
                for (AttackBox* b = GetAttackList()->first; b; b = b->next)
                    if (b->damage == 30.0f) {
                        blasted = true;
                        blast.x0 = b->x0, blast.x1 = b->x1, blast.y0 = b->y0, blast.y1 = b->y1;
                        blast.z0 = b->z0, blast.z1 = b->z1;
                        blast.knockX = b->knockX, blast.knockY = b->knockY;
                        blast.kind = b->kind, blast.reaction = b->reaction;
                    }
                GetAttackList()->DeleteAll();
            }
            ASSERT_TRUE(blasted);
            ASSERT_GE(armedAt, 0);
            EXPECT_EQ(GetFieldObjectList()->Count(), 0) << "the bomb is gone";
            EXPECT_EQ(blast.x1 - blast.x0, 120.0f);
            EXPECT_EQ(blast.y1 - blast.y0, 120.0f);
            EXPECT_EQ(blast.z1 - blast.z0, 64.0f);
            // It throws those it catches 2.6 across and 6 up, spinning.
            EXPECT_EQ(blast.knockX, 2.6f);
            EXPECT_EQ(blast.knockY, -6.0f);
            EXPECT_EQ(blast.kind, 8);
            EXPECT_EQ(blast.reaction, 3);
            const int waited = frame - armedAt;
            if (fuse == 1)
                EXPECT_LE(waited, 2);
            else
                EXPECT_GE(waited, 300);
        }

        // A special throw: the high lob lands at height 0, flashes in the
        // next frame, and the fifth frame after the landing blasts the whole
        // arena.  Reflected, it belongs to another player by now: its flash
        // still takes its thrower's sheet, which player 0's record holds.
        GetPlayerManager()->GetRecord(0)->effectSheet = std::make_unique<EffectSheet>();
        EffectSheet* thrower = GetPlayerManager()->GetRecord(0)->effectSheet.get();
        auto* special = dynamic_cast<BlastObject*>(Item(5, 200, -40));
        ThrowRight(special, 10);
        special->special = 1;
        special->owner = 2;
        special->blastSheet = thrower;
        GetEffectManager()->Clear();
        int landed = -1, flashed = -1, blasted = -1;
        for (int f = 0; f < 300 && blasted < 0; ++f) {
            GetFieldObjectList()->UpdateAll();
            for (AttackBox* b = GetAttackList()->first; b; b = b->next)
                if (b->damage == 45.0f && b->x0 == 0.0f && b->x1 == 1000.0f) {
                    blasted = f;
                    // The whole arena's blast throws everyone 0.9 across and 12 up.
                    EXPECT_EQ(b->knockX, 0.9f);
                    EXPECT_EQ(b->knockY, -12.0f);
                }
            if (landed < 0 && special->armed) landed = f;
            if (blasted < 0 && special->armed) {
                EXPECT_EQ(special->y, 0.0f);
            }
            if (flashed < 0 && GetEffectManager()->Count() > 0) {
                flashed = f;
                EXPECT_EQ(GetEffectManager()->effects.front()->ownSheets, thrower);
            }
            GetAttackList()->DeleteAll();
        }
        EXPECT_GE(landed, 0);
        EXPECT_EQ(flashed, landed + 1);
        EXPECT_EQ(blasted, landed + 5);
        GetEffectManager()->Clear();
    });
}

TEST(FieldObject, TheSkyStrikeHangsOutOfSightMarksItsTargetAndFallsOntoIt) {
    hmtest::RunInChild([] {
        Arena();
        PlayerManager* manager = GetPlayerManager();
        for (bool targets : {true, false}) {
            SCOPED_TRACE(targets);
            for (int i = 0; i < kPlayerCount; ++i) {
                MotionState& s = manager->GetRecord(i)->state;
                s.inPlay = targets && i < 3 ? 1 : 0;
                s.x = 100.0f + 100.0f * i;
                s.y = 0;
                s.z = 220;
            }
            GetEffectManager()->Clear();
            FieldObject* o = Item(0, 300, -40);
            ThrowRight(o, 6);
            o->skyStrike = 1;
            std::vector<int> markers;
            for (int age = 0; age < 160; ++age) {
                const int before = GetEffectManager()->Count();
                ASSERT_TRUE(Step(o));
                if (GetEffectManager()->Count() > before) markers.push_back(age);
                if (age >= 4 && age < 159) {
                    ASSERT_EQ(o->y, -1500.0f) << age;
                }
            }
            EXPECT_EQ(markers, (std::vector<int>{154, 155, 156, 157, 158, 159}));
            EXPECT_EQ(o->vx, 0.0f);
            EXPECT_EQ(o->vy, 6.0f) << "it falls at the throw's speed";
            if (targets) {
                ASSERT_TRUE(o->strikeTarget == 1 || o->strikeTarget == 2) << "never the thrower";
                EXPECT_EQ(o->x, 100.0f + 100.0f * o->strikeTarget);
                EXPECT_NEAR(o->y, -120.0f + 6.0f, 1e-4);
                EXPECT_NEAR(o->z, 220.1f, 1e-4);
            } else {
                EXPECT_EQ(o->strikeTarget, -1);
                EXPECT_NEAR(o->y, -120.0f + 6.0f, 1e-4) << "at its own place";
                EXPECT_NEAR(o->z, 200.1f, 1e-4);
            }
            GetFieldObjectList()->Clear();
        }
    });
}

// An item that counts how often it was destroyed.
int gDestroyed = 0;
struct CountedItem : FieldObject {
    ~CountedItem() override { ++gDestroyed; }
};

TEST(FieldObject, ABundleWearsDownByLandingAndSwingsThenBurstsAndSetsItsItemFree) {
    hmtest::RunInChild([] {
        Arena();
        FieldObjectList* list = GetFieldObjectList();
        list->Load();
        FieldObject* item = list->CreateItem(2);
        auto* bundle = dynamic_cast<WrapperObject*>(list->WrapObject(item));
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(list->WrapObject(bundle), bundle) << "a bundle is not wrapped again";
        EXPECT_EQ(list->WrapObject(nullptr), nullptr);
        EXPECT_EQ(bundle->heavy, 1);
        EXPECT_EQ(bundle->durability, 8);

        // Thrown: its first landing costs 2; it rests 35 above the floor.
        bundle->x = 200;
        bundle->y = -100;
        bundle->z = 200;
        ThrowRight(bundle, 3);
        list->Add(bundle);
        for (int f = 0; f < 400 && bundle->inFlight; ++f) {
            list->UpdateAll();
            GetAttackList()->DeleteAll();
        }
        EXPECT_EQ(bundle->durability, 6);
        EXPECT_EQ(bundle->offGround, 0);
        EXPECT_NEAR(bundle->y, -35.0f, 10.0f);

        // Two heavy swings that strike spend it; its next motion bursts it.
        bundle->OnStrike();
        EXPECT_EQ(bundle->spent, 0);
        bundle->OnStrike();
        EXPECT_EQ(bundle->spent, 1);
        bundle->inFlight = 1;
        const float x = bundle->x;
        list->UpdateAll();
        ASSERT_EQ(list->Count(), 1);
        FieldObject* freed = list->Nth(1);
        EXPECT_EQ(freed, item) << "the bundle is gone and its item lies free";
        EXPECT_EQ(freed->x, x);
        EXPECT_EQ(freed->vy, -2.5f + 0.25f) << "thrown up with -2.5, then its first frame of gravity";
        EXPECT_EQ(freed->inFlight, 1);

        // A bundle destroyed any other way takes its item with it.
        gDestroyed = 0;
        delete list->WrapObject(new CountedItem());
        EXPECT_EQ(gDestroyed, 1);
    });
}

TEST(FieldObject, AttacksPushABundleOnTheGroundButNotInTheAir) {
    hmtest::RunInChild([] {
        Arena();
        FieldObjectList* list = GetFieldObjectList();
        auto* bundle = dynamic_cast<WrapperObject*>(list->WrapObject(list->CreateItem(0)));
        bundle->x = 300;
        bundle->y = -35;
        bundle->z = 200;
        bundle->offGround = 0;
        bundle->attackId = 77;
        list->Add(bundle);
        FieldObject* behind = Item(0, 300, -40);  // newer: its knock pass runs first
        ThrowRight(behind, 10);
        behind->PutAttackBox();
        GetAttackList()->DeleteAll();

        // A wrapper-flag punch centred left of the bundle pushes it right;
        // a second box after one of the bundle's own id is not felt.
        AttackBox* punch = Everywhere(1);
        punch->x0 = 250;
        punch->x1 = 290;
        punch->wrapper = 1;
        punch->attackId = 5;
        GetAttackList()->Add(punch);
        auto* own = new AttackBox();
        own->attackId = 77;
        GetAttackList()->Add(own);
        AttackBox* late = Everywhere(2);
        late->knockX = 10;
        GetAttackList()->Add(late);
        list->BounceOffAttacks();
        EXPECT_EQ(bundle->vx, 2.5f);
        EXPECT_EQ(bundle->durability, 7);
        EXPECT_EQ(bundle->lastHitId, 5);
        EXPECT_NE(bundle->attackId, 77) << "a new id after a push";
        EXPECT_EQ(bundle->owner, 1);
        GetAttackList()->DeleteAll();

        // In the air it feels nothing, and the knock pass still reaches the
        // objects behind it.
        bundle->offGround = 1;
        bundle->vx = 0;
        behind->PutAttackBox();
        AttackBox* other = Everywhere(3);
        other->facingRight = 1;
        GetAttackList()->Add(other);
        list->BounceOffAttacks();
        EXPECT_EQ(bundle->vx, 0.0f);
        EXPECT_EQ(bundle->durability, 7);
        EXPECT_EQ(behind->facingRight, 0) << "the object behind was knocked";
        GetAttackList()->DeleteAll();

        // Back on the ground, a plain box pushes it toward the box's facing.
        bundle->offGround = 0;
        bundle->lastHitId = 0;
        for (const bool right : {false, true}) {
            SCOPED_TRACE(right);
            bundle->vx = 0;
            AttackBox* blow = Everywhere(3);
            blow->facingRight = right ? 1 : 0;
            blow->x0 = 250;  // its centre left of the bundle: only the wrapper flag would count that
            blow->x1 = 290;
            blow->attackId = right ? 8 : 9;
            GetAttackList()->Add(blow);
            list->BounceOffAttacks();
            EXPECT_EQ(bundle->vx, right ? 2.5f : -2.5f);
            GetAttackList()->DeleteAll();
        }
    });
}

TEST(FieldObjectList, PickUpTakesTheNewestWithinReachAndIdsRunOn) {
    hmtest::RunInChild([] {
        Arena();
        FieldObjectList* list = GetFieldObjectList();
        list->Load();
        FieldObject* older = Item(0, 100, 0);
        FieldObject* newer = Item(1, 110, 0);
        older->pickable = newer->pickable = 1;
        EXPECT_EQ(older->id, 0);
        EXPECT_EQ(newer->id, 1);
        EXPECT_EQ(list->CreateItem(7), nullptr);
        EXPECT_EQ(list->CreateItem(-1), nullptr);
        FieldObject* third = list->CreateItem(2);
        EXPECT_EQ(third->id, 2) << "a kind that makes nothing uses no id";
        delete third;
        EXPECT_EQ(list->Nth(0), older);
        EXPECT_EQ(list->Nth(2), newer);
        EXPECT_EQ(list->Nth(3), nullptr);
        EXPECT_EQ(list->FindInBox(0, -10, 200, 10, 190, 210, 1), newer);
        EXPECT_EQ(list->FindInBox(0, 0, 200, 10, 190, 210, 1), nullptr) << "the height bounds are open";
        EXPECT_EQ(list->PickUp(143, 0, 200), nullptr) << "33 away";
        EXPECT_EQ(list->PickUp(100, 0, 217), nullptr) << "17 deep";
        FieldObject* taken = list->PickUp(142, 0, 216);
        EXPECT_EQ(taken, newer);
        EXPECT_EQ(list->Count(), 1);
        delete taken;
        FieldObject* newest = Item(2, 95, 0);
        newest->pickable = 1;
        taken = list->PickUp(100, 0, 200);
        EXPECT_EQ(taken, newest) << "the newer of two in reach";
        delete taken;
        list->Clear();
        EXPECT_EQ(list->Count(), 0);
        list->Load();
        EXPECT_EQ(list->nextId, 0);
    });
}

TEST(FieldObjectList, ItemsOutOfTheArenaAreRemovedAndThePowerComesFromTheKindsChoices) {
    hmtest::RunInChild([] {
        Arena();
        FieldObjectList* list = GetFieldObjectList();
        Item(0, -201, 0);
        Item(0, 1601, 0);
        Item(0, 300, 701);
        Item(0, 300, 0, -101);
        Item(0, 300, 0)->pickable = 1;
        list->UpdateAll();
        EXPECT_EQ(list->Count(), 1);
        list->Clear();
        const std::vector<std::vector<int>> powers = {{13, 15, 17}, {11, 13, 15}, {10, 11, 12}, {14, 16},
                                                      {19, 23},     {10, 12, 14, 16}, {11, 15}};
        for (int kind = 0; kind < kSupplyItemKinds; ++kind) {
            for (int n = 0; n < 20; ++n) {
                std::unique_ptr<FieldObject> o(list->CreateItem(kind));
                EXPECT_NE(std::find(powers[kind].begin(), powers[kind].end(), o->power), powers[kind].end());
                if (auto* bomb = dynamic_cast<BlastObject*>(o.get())) {
                    EXPECT_EQ(bomb->fuse, o->power == 10 ? 300 : 1);
                }
            }
        }
    });
}

// An object over a sloped floor far below and a level one nearer: its
// shadow lies on the nearer, as it does over the level floor alone.
TEST(FieldObject, AShadowFallsOnTheNearestFloorOfAllThreeProbes) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        StageSet* stage = GetStageSet();
        ASSERT_TRUE(stage->Create(1));
        GetPlayerManager()->AllocPlayers();
        FieldObjectList* list = GetFieldObjectList();
        list->Load();
        const auto shadow = [&](bool withSlope) {
            std::vector<hm::tools::Record> records = {StageBox(2, {0, -20, 0}, 1000, 500)};
            if (withSlope) records.push_back(hm::tools::StageQuad(7, {0, 0, 0}, {0, 0, 500}, {1000, 40, 500}, {1000, 40, 0}));
            const hm::tools::Bytes file = hm::tools::MakeRecordFile(records);
            EXPECT_TRUE(StageOpen().ParseStage(&stage->stages[0], file.data(), file.size()));
            Item(0, 300, -60)->pickable = 1;
            IDirect3DDevice9* device = GetGraphicsDevice()->device;
            EXPECT_TRUE(SUCCEEDED(device->BeginScene()));
            list->DrawShadowAll(Camera{});
            device->EndScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
            list->Clear();
            const platform::headless::DrawnFrame frame = platform::headless::LastDrawnFrame();
            const auto draws = frame.Of("Item.bmp");
            EXPECT_EQ(draws.size(), 1u);
            return draws.empty() ? std::pair<int, float>{-1, 0.0f}
                                 : std::pair<int, float>{draws[0]->Alpha(), draws[0]->Top()};
        };
        const auto level = shadow(false);
        EXPECT_EQ(level.first, 200 - 40) << "40 above the floor";
        EXPECT_EQ(shadow(true), level);
    });
}

// A charged wand glows on its 180-frame cycle, adding up to 127 (1.4166666
// more a frame up to frame 90, then back) to each channel of the colour it
// is drawn with, all times 0.8; its own colour is white, so it glows from 204
// up to 255; the sum for any other colour but black is halved.  The smoke's
// purple glow goes on top.
// Body and streamer are drawn alike, added to the texture; once the charge
// is used the wand takes the colour as it is.
TEST(FieldObject, AChargedWandGlowsWhiteOverItsColourOnItsCycle) {
    const struct {
        const char* name;
        std::uint8_t charged;
        std::int16_t cycle;
        std::uint32_t colour;
        std::int16_t smokeTimer;
        D3DCOLOR drawn;
        DWORD colourOp;
    } cases[] = {
        {"its own colour at the cycle's start", 1, 0, kNoColour, 0, 0xFFCCCCCC, D3DTOP_ADD},
        {"its own colour one short of full", 1, 45, kNoColour, 0, 0xFFFEFEFE, D3DTOP_ADD},
        {"its own colour full", 1, 46, kNoColour, 0, 0xFFFFFFFF, D3DTOP_ADD},
        {"its own colour on the way back", 1, 135, kNoColour, 0, 0xFFFEFEFE, D3DTOP_ADD},
        {"black", 1, 30, 0x00000000, 0, 0xFF212121, D3DTOP_ADD},
        {"a colour, halved", 1, 30, 0xFF804020, 0, 0xFF442A1D, D3DTOP_ADD},
        {"its own colour with the smoke's glow", 1, 0, kNoColour, 15, 0xFF796692, D3DTOP_ADD},
        {"the charge used", 0, 30, kNoColour, 0, 0xFFFFFFFF, D3DTOP_MODULATE},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        titletest::StartTitle();
        Arena();
        FieldObjectList* list = GetFieldObjectList();
        list->Load();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto* wand = dynamic_cast<FieldObject6*>(Item(6, 300, -40));
            ASSERT_NE(wand, nullptr);
            wand->charged = c.charged;
            wand->cycle = c.cycle;
            wand->smokeTimer = c.smokeTimer;
            IDirect3DDevice9* device = GetGraphicsDevice()->device;
            ASSERT_TRUE(SUCCEEDED(device->BeginScene()));
            wand->Draw(Camera{}, c.colour);
            device->EndScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
            list->Clear();
            const platform::headless::DrawnFrame frame = platform::headless::LastDrawnFrame();
            const auto draws = frame.Of("Item.bmp");
            ASSERT_EQ(draws.size(), 2u) << "the body and its streamer";
            for (const auto* d : draws) {
                EXPECT_EQ(d->Colour(), c.drawn);
                EXPECT_EQ(d->colourOp, c.colourOp);
            }
        }
    });
}

// The faults the objects must not have: cells past the sheet, a kind that
// is not its class, an owner that is gone.
TEST(FieldObject, StrangeKindsAndGoneOwnersNeverReachPastWhatExists) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        Arena();
        FieldObjectList* list = GetFieldObjectList();
        list->Load();
        // A character's object of kind 100 drawn with the item sheet draws nothing.
        auto* made = new FieldObject();
        made->kind = 100;
        made->x = 300;
        list->Add(made);
        Item(0, 320, 0)->pickable = 1;  // a real item beside it is drawn with its shadow
        IDirect3DDevice9* device = GetGraphicsDevice()->device;
        ASSERT_TRUE(SUCCEEDED(device->BeginScene()));
        list->DrawShadowAll(Camera{});
        list->DrawAll(Camera{});
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(platform::headless::LastDrawnFrame().Of("Item.bmp").size(), 2u);
        list->Clear();

        // Plain objects given the arrow's and the bomb's kinds go through the
        // sky strike without being taken for those classes.
        for (std::int16_t kind : {4, 5}) {
            auto* o = new FieldObject();
            o->kind = kind;
            o->x = 300;
            o->y = -40;
            o->z = 200;
            o->bodyRect[0] = o->bodyRect[1] = -10;
            o->bodyRect[2] = o->bodyRect[3] = 10;
            ThrowRight(o, 5);
            o->skyStrike = 1;
            list->Add(o);
        }
        for (int f = 0; f < 200; ++f) {
            list->UpdateAll();
            GetAttackList()->DeleteAll();
        }

        // The maker's effect sheets are read only while the maker's record
        // still holds them.
        PlayerRecord* record = GetPlayerManager()->GetRecord(1);
        record->effectSheet = std::make_unique<EffectSheet>();
        FieldObject o;
        o.effectSheet = record->effectSheet.get();
        o.owner = 1;
        EXPECT_EQ(o.OwnSheets(), record->effectSheet.get());
        o.owner = -1;
        EXPECT_EQ(o.OwnSheets(), nullptr);
        o.owner = 1;
        record->Renew();
        EXPECT_EQ(o.OwnSheets(), nullptr);
    });
}

}  // namespace

namespace {

// A bundle rolling on the ground slows by 3 % a frame, hurts others while it
// rolls at 1 or faster, stops once it is down to 0.2, and turns the faster
// the faster it rolls: 1 to 5 degrees a frame in steps of 0.3.
TEST(FieldObject, ARollingBundleHurtsWhileFastAndTurnsByItsSpeed) {
    const struct {
        float vx;  // before the frame's slowing
        bool hurts, rolls;
        float degrees;
    } cases[] = {
        {1.3f, true, true, 5},    {1.23f, true, true, 4},  {1.04f, true, true, 4},   {1.02f, false, true, 4},
        {0.94f, false, true, 4},  {0.92f, false, true, 3}, {0.63f, false, true, 3},  {0.61f, false, true, 2},
        {0.32f, false, true, 2},  {0.3f, false, true, 1},  {0.21f, false, true, 1},  {0.2f, false, false, 1},
        {-0.7f, false, true, -3}, {-1.3f, true, true, -5},
        {1.03092778f, true, true, 4},   // slowed to exactly 1: it still hurts
        {0.206185564f, false, false, 1},  // slowed to exactly 0.2: it stops
    };
    hmtest::RunInChild([&cases] {
        Arena();
        FieldObjectList* list = GetFieldObjectList();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.vx);
            list->Clear();
            auto* bundle = dynamic_cast<WrapperObject*>(list->WrapObject(list->CreateItem(0)));
            bundle->x = 300;
            bundle->y = -35;
            bundle->z = 200;
            list->Add(bundle);
            bundle->offGround = 0;
            bundle->inFlight = 1;
            bundle->launchPending = 0;
            bundle->age = 1;
            bundle->vx = c.vx;
            const float spin = bundle->spin;
            list->UpdateAll();
            const bool box = GetAttackList()->first != nullptr;
            GetAttackList()->DeleteAll();
            EXPECT_NEAR(bundle->vx, c.vx * 0.97f, 1e-6f);
            EXPECT_EQ(bundle->attackOn != 0, c.hurts);
            EXPECT_EQ(box, c.hurts);
            EXPECT_EQ(bundle->inFlight != 0, c.rolls);
            EXPECT_NEAR(bundle->x, 300 + c.vx * 0.97f, 1e-4f);
            EXPECT_NEAR((bundle->spin - spin) / kDeg, c.degrees, 1e-3f);
        }
    });
}

// Each supply item thrown: the box it puts out is its body's rectangle
// around it, throwing its victim back by 1 and up by 3 (the arrow only by
// 1), and whether a blow of guard class 0 knocks it back is its
// kind's guard class: the light items 0, 2 and 6 are knocked, the others
// shrug such a blow off.
TEST(FieldObject, EachItemsBoxIsItsBodyAndItsGuardClassDecidesWhatKnocksIt) {
    const struct {
        int kind;
        float x0, y0, x1, y1;  // its box, thrown right from (300, -40)
        float knockY;          // how high it throws its victim
        bool knocked;
    } cases[] = {
        {0, 290, -50, 310, -30, -3, true},  {1, 285, -55, 315, -25, -3, false}, {2, 290, -43, 310, -37, -3, true},
        {3, 294, -46, 306, -34, -3, false}, {4, 292, -48, 312, -32, -1, false}, {5, 294, -46, 306, -34, -3, false},
        {6, 290, -50, 310, -30, -3, true},
    };
    hmtest::RunInChild([&cases] {
        Arena();
        AttackList* attacks = GetAttackList();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.kind);
            FieldObject* o = Item(c.kind, 300, -40);
            ThrowRight(o, 10);
            o->PutAttackBox();
            ASSERT_NE(attacks->first, nullptr);
            const AttackBox& own = *attacks->first;
            EXPECT_EQ(own.x0, c.x0);
            EXPECT_EQ(own.y0, c.y0);
            EXPECT_EQ(own.x1, c.x1);
            EXPECT_EQ(own.y1, c.y1);
            EXPECT_EQ(own.z1 - own.z0, 32.0f);
            EXPECT_EQ(own.knockX, 1.0f);
            EXPECT_EQ(own.knockY, c.knockY);
            AttackBox* blow = Everywhere(1);
            blow->guardClass = 0;
            attacks->Add(blow);
            GetFieldObjectList()->BounceOffAttacks();
            EXPECT_EQ(o->facingRight == 0, c.knocked);
            EXPECT_EQ(blow->struckObject, c.knocked ? 1 : 0);
            attacks->DeleteAll();
            GetFieldObjectList()->Clear();
        }
    });
}

}  // namespace

namespace {

// A special bomb is lobbed high: from its throw it climbs some 170 before it
// comes down, to land at height 0.
TEST(FieldObject, ASpecialBombIsLobbedHighBeforeItLands) {
    hmtest::RunInChild([] {
        Arena();
        auto* bomb = dynamic_cast<BlastObject*>(Item(5, 200, -40));
        ASSERT_NE(bomb, nullptr);
        ThrowRight(bomb, 10);
        bomb->special = 1;
        float top = bomb->y;
        for (int f = 0; f < 200 && !bomb->armed; ++f) {
            Step(bomb);
            top = std::min(top, bomb->y);
        }
        EXPECT_EQ(bomb->armed, 1);
        EXPECT_EQ(bomb->y, 0.0f);
        EXPECT_GT(-40 - 8 - top, 160.0f);
        EXPECT_LT(-40 - 8 - top, 180.0f);
    });
}

// A special bomb knocked by another player's blow, or bounced off the player
// its own box struck, hops back and still falls with its lob's gravity: it
// lands at height 0, flashes in the next frame and blasts the whole arena in
// the fifth, whatever fuse it was made with (300 for a power-10 bomb).
TEST(FieldObject, ASpecialBombHitInItsLobStillLandsFlashesAndBlasts) {
    enum Hit { kKnock, kStrike };
    const struct {
        const char* name;
        std::int16_t fuse;
        Hit hit;
        int hitFrame;  // after this frame's update
        int landed, flashed, blasted;
    } cases[] = {
        // Knocked 187.44 up with 2.5 up on top, its feet (22 below it) reach
        // the floor 46 frames later.
        {"fuse 1, knocked while rising", 1, kKnock, 20, 66, 67, 71},
        {"power 10 (fuse 300), knocked while rising", 300, kKnock, 20, 66, 67, 71},
        // Struck 203.94 up on its way down: 48 frames.
        {"power 10 (fuse 300), its box struck a player on the way down", 300, kStrike, 45, 93, 94, 98},
    };
    hmtest::RunInChild([&cases] {
        Arena();
        GetPlayerManager()->GetRecord(0)->effectSheet = std::make_unique<EffectSheet>();
        EffectSheet* thrower = GetPlayerManager()->GetRecord(0)->effectSheet.get();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            GetFieldObjectList()->Clear();
            GetEffectManager()->Clear();
            auto* bomb = dynamic_cast<BlastObject*>(Item(5, 200, -40));
            ASSERT_NE(bomb, nullptr);
            bomb->fuse = c.fuse;
            ThrowRight(bomb, 10);
            bomb->special = 1;
            bomb->blastSheet = thrower;
            int landed = -1, flashed = -1, blasted = -1, otherBlasts = 0;
            for (int f = 0; f < 400 && blasted < 0; ++f) {
                GetFieldObjectList()->UpdateAll();
                for (AttackBox* b = GetAttackList()->first; b; b = b->next) {
                    if (b->damage == 45.0f && b->x0 == 0.0f && b->x1 == 1000.0f && b->y0 == -1000.0f) {
                        blasted = f;
                    } else if (b->damage == 30.0f || b->damage == 45.0f) {
                        ++otherBlasts;
                    }
                }
                GetAttackList()->DeleteAll();
                if (blasted >= 0) break;
                if (landed < 0 && bomb->armed) {
                    landed = f;
                    EXPECT_EQ(bomb->y, 0.0f);
                }
                for (const auto& e : GetEffectManager()->effects)
                    if (flashed < 0 && e->ownSheets == thrower && e->y == -50.0f) flashed = f;
                if (f == c.hitFrame) {
                    if (c.hit == kKnock) {
                        AttackBox* blow = Everywhere(1);
                        blow->guardClass = 1;  // a bomb takes no weaker blow
                        GetAttackList()->Add(blow);
                        GetFieldObjectList()->BounceOffAttacks();
                        GetAttackList()->DeleteAll();
                    } else {
                        StrikePlayer1(bomb);
                    }
                    // Turned back, 2 a frame across (it was moving up or down).
                    EXPECT_EQ(bomb->facingRight, 0);
                    EXPECT_EQ(bomb->vx, -2.0f);
                    EXPECT_EQ(bomb->vy, -2.5f);
                    EXPECT_EQ(bomb->armed, 0) << "only its landing arms it";
                }
            }
            EXPECT_EQ(landed, c.landed);
            EXPECT_EQ(flashed, c.flashed);
            EXPECT_EQ(blasted, c.blasted);
            EXPECT_EQ(otherBlasts, 0);
            EXPECT_EQ(GetFieldObjectList()->Count(), 0) << "the blast removes it";
        }
        GetEffectManager()->Clear();
    });
}

// The sky strike takes for its target only a player in play no higher than
// 150 above the floor, and never its thrower.
TEST(FieldObject, TheSkyStrikePassesOverPlayersJumpingHigherThan150) {
    hmtest::RunInChild([] {
        Arena();
        PlayerManager* manager = GetPlayerManager();
        const float heights[4] = {0, -150, -151, 0};
        for (int i = 0; i < kPlayerCount; ++i) {
            MotionState& s = manager->GetRecord(i)->state;
            s.inPlay = i < 3 ? 1 : 0;
            s.x = 100.0f + 100.0f * static_cast<float>(i);
            s.y = heights[i];
            s.z = 220;
        }
        for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE(seed);
            hm::srand(seed);
            FieldObject* o = Item(0, 300, -40);
            ThrowRight(o, 6);
            o->skyStrike = 1;
            for (int age = 0; age < 156; ++age) ASSERT_TRUE(Step(o));
            EXPECT_EQ(o->strikeTarget, 1);
            GetFieldObjectList()->Clear();
        }
    });
}

}  // namespace

namespace {

// A player picks up a lying item within 32 of it across and 16 in depth,
// the edges included, whatever the heights.
TEST(FieldObjectList, AnItemIsPickedUpWithin32AcrossAnd16Deep) {
    const struct {
        float dx, dz;  // from the item to the hand
        bool taken;
    } cases[] = {
        {32, 0, true},  {-32, 0, true},  {32.5f, 0, false}, {-32.5f, 0, false},
        {0, 16, true},  {0, -16, true},  {0, 16.5f, false}, {0, -16.5f, false}, {32, 16, true},
    };
    hmtest::RunInChild([&cases] {
        Arena();
        FieldObjectList* list = GetFieldObjectList();
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dz);
            list->Clear();
            FieldObject* item = Item(0, 300, 0);
            item->pickable = 1;
            FieldObject* taken = list->PickUp(300 + c.dx, -500, 200 + c.dz);
            EXPECT_EQ(taken == item, c.taken);
            delete taken;
        }
        list->Clear();
    });
}

}  // namespace

namespace {

// An object whose attack struck a player in the air launches him open to
// follow-ups, and a box following up that attack strikes him again as he
// flies (the bomb's blast by the bomb's id it follows, the piercing arrow's
// own box by its id, of the kind that may strike again); once another
// player's blow has landed on him in between, the follow-up passes him by.
// (The fight's base fighters, on the fight stage.)
TEST(FieldObject, AnObjectsFollowUpStrikesOnlyWhileItsHitWasTheLastToLand) {
    const struct {
        const char* name;
        int kind;      // of the supply item
        bool between;  // player 2's blow lands before the follow-up
    } cases[] = {
        {"the bomb's blast strikes the player its bomb launched", 5, false},
        {"another player's blow in between spares him the blast", 5, true},
        {"the arrow strikes the player it launched again", 4, false},
        {"another player's blow in between spares him the arrow", 4, true},
    };
    fighters::ForEachCase(cases, [](const auto& c, KakutouChara* behaviours[4]) {
        PlayerManager* manager = GetPlayerManager();
        AttackList* list = GetAttackList();
        list->Clear();
        GetFieldObjectList()->Clear();
        fighters::GiveAnimations();
        PlayerRecord* victim = manager->GetRecord(1);
        victim->state.airborne = 1;
        victim->state.action = 6;
        FieldObject* o = Item(c.kind, victim->state.x, -20, victim->state.z);
        o->owner = 0;
        o->facingRight = 1;
        o->attackId = list->NextId();
        o->damage = 10;
        o->PutAttackBox();
        ASSERT_NE(list->first, nullptr);
        behaviours[1]->ReceiveHit(victim, manager->players.get(), list->first, nullptr);
        ASSERT_EQ(victim->state.action, 31);
        ASSERT_EQ(victim->state.hitStatus, 3) << "the object leaves him open to follow-ups";
        list->DeleteAll();
        if (c.between) {
            AttackBox blow;
            blow.owner = 2;
            blow.attackId = list->NextId();
            blow.kind = 3;  // reaches a juggled player
            blow.damage = 5;
            blow.knockDown = 1;
            blow.launchStatus = 3;
            blow.knockY = -3.0f;
            behaviours[1]->ReceiveHit(victim, manager->players.get(), &blow, nullptr);
            ASSERT_EQ(victim->state.hitStatus, 3);
        }
        if (auto* bomb = dynamic_cast<BlastObject*>(o)) {
            bomb->armed = 1;
            bomb->fuse = 0;
            EXPECT_FALSE(bomb->Alive()) << "it blasts";
        } else {
            o->PutAttackBox();
        }
        AttackBox* followUp = list->first;
        ASSERT_NE(followUp, nullptr);
        ASSERT_EQ(followUp->kind, c.kind == 5 ? 8 : 1);
        const float before = victim->state.hitPoints;
        manager->HitTest();
        EXPECT_EQ(followUp->victims[0] == 1, !c.between);
        EXPECT_EQ(victim->state.hitPoints < before, !c.between);
        list->Clear();
        GetFieldObjectList()->Clear();
    });
}

}  // namespace
