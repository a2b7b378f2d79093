// The moves' field objects whose rules go by a size, a level, a frame or a
// ring, row by row, on a small open arena of their own (a floor at height 0
// over x 0..1000 and depth 0..500, walls only where a test adds them) with
// the thrower, player 0, at (100, 0, 200) facing right: lufti's wave by its
// size (box, damage, fade, tokens), lufti's orb by its size (the fragments'
// picture), ximora's wave by its level and its turns (box width, layers),
// falmir's burst by its frame (blast boxes and their effects) and a
// bundle's debris by ring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "match/attack_list.h"
#include "match/burst_objects.h"
#include "match/effect_manager.h"
#include "match/effect_sheet.h"
#include "match/field_object_list.h"
#include "match/move_objects.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "match/wrapped_bundle.h"
#include "platform/core/crt.h"
#include "platform/d3d/draw_record.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"
#include "tools/lib/assets.h"

namespace {

constexpr float kThrowerX = 100, kThrowerZ = 200;

// Inside a child: the open arena, with the walls given, as the current
// stage, the four players' records with their own indices, player 0
// standing at the thrower's place.
void OpenArena(const std::vector<hm::tools::Record>& walls = {}) {
    StageSet* stage = GetStageSet();
    ASSERT_TRUE(stage->Create(1));
    std::vector<hm::tools::Record> records = {hm::tools::StageBox(2, {0, 0, 0}, 1000, 500)};
    records.insert(records.end(), walls.begin(), walls.end());
    const hm::tools::Bytes file = hm::tools::MakeRecordFile(records);
    ASSERT_TRUE(StageOpen().ParseStage(&stage->stages[0], file.data(), file.size()));
    PlayerManager* manager = GetPlayerManager();
    manager->AllocPlayers();
    for (int i = 0; i < kPlayerCount; ++i) manager->GetRecord(i)->profile.playerIndex = static_cast<std::int16_t>(i);
    MotionState s;
    manager->GetState(&s, 0);
    s.x = kThrowerX;
    s.y = 0;
    s.z = kThrowerZ;
    s.facingRight = 1;
    manager->SetState(s, 0);
}

// Empties the field, the boxes, the tokens and the effects between rows.
void ClearAll() {
    GetFieldObjectList()->Clear();
    GetAttackList()->DeleteAll();
    GetPickupList()->Clear();
    GetEffectManager()->Clear();
}

// The box in the attack list with the id, or null.
const AttackBox* BoxOf(std::int16_t attackId) {
    for (const AttackBox* box = GetAttackList()->first; box; box = box->next)
        if (box->attackId == attackId) return box;
    return nullptr;
}

// The homing tokens in play that fly to player `target`.
int TokensFor(int target) {
    int n = 0;
    for (const Pickup* p = GetPickupList()->sentinel.next; p; p = p->next)
        n += dynamic_cast<const MovePickup*>(p) != nullptr && p->target == target;
    return n;
}

// ---- lufti's wave ---------------------------------------------------------------------

struct WaveSizeRow {
    int size;
    float half;   // of its box, every way from its middle
    float damage;
    int fadeAge;  // the age at which its fade begins
};

const WaveSizeRow kWaveSizes[] = {
    {0, 8, 20, 17},
    {1, 14, 24, 21},
    {2, 20, 28, 27},
    {3, 26, 32, 35},
};

// A wave of each size flies over the open floor untouched: its box is its
// size's square with its size's damage until the frame its fade begins;
// then four fading frames without a box, each 32 fainter, and it is gone.
TEST(FieldObjectSizes, EachSizeOfLuftisWaveHasItsBoxDamageAndFadeAge) {
    hmtest::RunInChild([] {
        OpenArena();
        FieldObjectList* list = GetFieldObjectList();
        for (const WaveSizeRow& row : kWaveSizes) {
            SCOPED_TRACE(row.size);
            ClearAll();
            const std::int16_t id = static_cast<std::int16_t>(40 + row.size);
            LuftiMoveObject* wave = moveobj::SendLuftiWave(0, row.size, false, id);
            ASSERT_NE(wave, nullptr);
            std::vector<int> boxFrames;
            std::vector<std::uint32_t> fadeAlphas;
            int gone = 0;
            for (int frame = 1; frame <= 60 && !gone; ++frame) {
                SCOPED_TRACE(frame);
                list->UpdateAll();
                if (list->Count() == 0) {
                    gone = frame;
                    break;
                }
                ASSERT_EQ(wave->bursting, 0) << "nothing in its way";
                if (const AttackBox* box = BoxOf(id)) {
                    boxFrames.push_back(frame);
                    EXPECT_FLOAT_EQ(box->x1 - box->x0, 2 * row.half);
                    EXPECT_FLOAT_EQ(box->y1 - box->y0, 2 * row.half);
                    EXPECT_FLOAT_EQ(box->x0 + row.half, wave->x);
                    EXPECT_FLOAT_EQ(box->y0 + row.half, wave->y);
                    EXPECT_EQ(box->damage, row.damage);
                    EXPECT_EQ(wave->colour, 0xFFFFFFFFu) << "whole while it strikes";
                } else {
                    EXPECT_EQ(wave->attackOn, 0);
                    EXPECT_EQ(wave->colour & 0xFFFFFFu, 0xFFFFFFu);
                    fadeAlphas.push_back(wave->colour >> 24);
                }
                GetAttackList()->DeleteAll();
            }
            ASSERT_FALSE(boxFrames.empty());
            EXPECT_EQ(boxFrames.front(), 1);
            EXPECT_EQ(boxFrames.back(), row.fadeAge + 1) << "its box through the frame its fade begins";
            EXPECT_EQ(static_cast<int>(boxFrames.size()), row.fadeAge + 1) << "and in every frame before";
            EXPECT_EQ(fadeAlphas, (std::vector<std::uint32_t>{128, 96, 64, 32}));
            EXPECT_EQ(gone, row.fadeAge + 6);
        }
    });
}

struct WaveTokenRow {
    int size;
    bool full;     // the full form of the move
    int perVictim;
};

const WaveTokenRow kWaveTokens[] = {
    {0, false, 2}, {1, false, 2}, {2, false, 3}, {3, false, 3}, {0, true, 4}, {3, true, 4},
};

// A wave whose box struck two players bursts and showers its thrower with
// tokens for each of them: by its size in the charged form, four in the
// full form whatever its size.
TEST(FieldObjectSizes, LuftisWaveShowersTokensByItsSizeAndForm) {
    hmtest::RunInChild([] {
        OpenArena();
        for (const WaveTokenRow& row : kWaveTokens) {
            SCOPED_TRACE(row.size);
            SCOPED_TRACE(row.full ? "full form" : "charged form");
            ClearAll();
            LuftiMoveObject* wave = moveobj::SendLuftiWave(0, row.size, row.full, 50);
            ASSERT_NE(wave, nullptr);
            auto* box = new AttackBox();
            box->attackId = 50;
            box->owner = 0;
            ASSERT_TRUE(box->AddVictim(1));
            ASSERT_TRUE(box->AddVictim(3));
            GetAttackList()->Add(box);
            wave->CheckOwnAttack();
            EXPECT_EQ(TokensFor(0), 2 * row.perVictim);
            EXPECT_EQ(TokensFor(1) + TokensFor(3), 0) << "the tokens fly to the thrower";
            EXPECT_EQ(wave->bursting, 1);
            EXPECT_EQ(wave->attackOn, 0);
        }
    });
}

// ---- lufti's orb ----------------------------------------------------------------------

// Each of the three orbs of lufti's move bursts at its 33rd frame into five
// fragments of its own size's picture.
TEST(FieldObjectSizes, EachSizeOfLuftisOrbBurstsIntoFragmentsOfItsOwnPicture) {
    const struct {
        int size;
        std::int16_t animation;
    } rows[] = {{0, 2}, {1, 3}, {2, 5}};
    hmtest::RunInChild([&rows] {
        OpenArena();
        FieldObjectList* list = GetFieldObjectList();
        for (const auto& row : rows) {
            SCOPED_TRACE(row.size);
            ClearAll();
            LuftiBurstObject* orb = moveobj::RaiseLuftiOrb(0, row.size);
            ASSERT_NE(orb, nullptr);
            EXPECT_EQ(orb->animIndex, 4) << "every orb rises in the same picture";
            for (int f = 0; f < 33; ++f) {
                list->UpdateAll();
                GetAttackList()->DeleteAll();
                ASSERT_EQ(list->Count(), 1) << f;
            }
            list->UpdateAll();
            GetAttackList()->DeleteAll();
            ASSERT_EQ(list->Count(), 5);
            for (int n = 1; n <= 5; ++n) {
                const auto* piece = dynamic_cast<const LuftiBurstObject*>(list->Nth(n));
                ASSERT_NE(piece, nullptr);
                EXPECT_EQ(piece->fragment, 1);
                EXPECT_EQ(piece->animIndex, row.animation) << n;
            }
        }
    });
}

// ---- ximora's wave --------------------------------------------------------------------

// Player 0's effect sheet for the test: animation i shows cell i, 40 (i + 1)
// wide, so each layer is known by its width.
void GiveLayerSheet() {
    auto sheet = std::make_unique<EffectSheet>();
    sheet->sheet = std::make_unique<SpriteSheet>();
    sheet->sheet->AllocRects(3);
    sheet->sheet->width = sheet->sheet->height = 256;
    EffectAnimation* animations = sheet->AllocAnimations(3);
    for (int i = 0; i < 3; ++i) {
        sheet->sheet->SetRect(0, 50.0f * i, 40.0f * (i + 1), 20, i);
        EffectFrame* frame = animations[i].Alloc(1);
        frame->cell = static_cast<std::int16_t>(i);
        frame->duration = 100;
    }
    GetPlayerManager()->GetRecord(0)->effectSheet = std::move(sheet);
}

// The widths of the draws of one pass of the field.
std::vector<float> PassWidths(void (FieldObjectList::*pass)(const Camera&), std::uint32_t* colour = nullptr) {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    EXPECT_TRUE(SUCCEEDED(device->BeginScene()));
    (GetFieldObjectList()->*pass)(Camera{});
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    std::vector<float> widths;
    for (const platform::headless::Draw& d : platform::headless::LastDrawnFrame().draws) {
        widths.push_back(std::round(d.Width()));
        if (colour) *colour = d.Colour();
    }
    return widths;
}

// ximora's wave by the level its move reached: its box is 4 wider on each
// side a level, and one more layer of the wave is drawn a level, over it
// and as a shadow, up to level 2.
TEST(FieldObjectSizes, EachLevelOfXimorasWaveWidensItsBoxAndStacksALayer) {
    const struct {
        int level;
        float boxWidth;
        std::vector<float> layers;  // drawn widths, at the wave's scale 0.5 across
    } rows[] = {
        {0, 30, {20}},
        {1, 38, {20, 40}},
        {2, 46, {20, 40, 60}},
        {3, 46, {20, 40, 60}},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&rows] {
        titletest::StartTitle();
        OpenArena();
        GiveLayerSheet();
        for (const auto& row : rows) {
            SCOPED_TRACE(row.level);
            ClearAll();
            XimoraMoveObject* wave = moveobj::SendXimoraWave(0, row.level);
            ASSERT_NE(wave, nullptr);
            GetFieldObjectList()->UpdateAll();
            const AttackBox* box = BoxOf(wave->attackId);
            ASSERT_NE(box, nullptr);
            EXPECT_FLOAT_EQ(box->x1 - box->x0, row.boxWidth);
            EXPECT_FLOAT_EQ((box->x0 + box->x1) / 2, wave->x) << "widened on both sides";
            GetAttackList()->DeleteAll();
            std::uint32_t shadowColour = 0;
            EXPECT_EQ(PassWidths(&FieldObjectList::DrawOverlayAll), row.layers);
            EXPECT_EQ(PassWidths(&FieldObjectList::DrawShadowAll, &shadowColour), row.layers);
            EXPECT_EQ(shadowColour, 0xFF808080u);
        }
    });
}

// Each turn at a wall costs the wave a level, down to 0: its box narrows
// by 4 on each side and its top layer goes, turn by turn.  The arena gets a
// wall across its depth at z 150 (the wave's first turn, sliding into depth)
// and one at x 600 (its second).
TEST(FieldObjectSizes, EachTurnCostsXimorasWaveALevelDownToNone) {
    const struct {
        int level;
        float widths[3];  // its box before the first turn, after it, after the second
        std::size_t layers[3];
    } rows[] = {
        {2, {46, 38, 30}, {3, 2, 1}},
        {1, {38, 30, 30}, {2, 1, 1}},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&rows] {
        titletest::StartTitle();
        OpenArena({hm::tools::StageAxisWall({0, 0, 150}, 1000, -300, 1),
                   hm::tools::StageAxisWall({600, 0, 0}, 500, -300, 0)});
        GiveLayerSheet();
        for (const auto& row : rows) {
            SCOPED_TRACE(row.level);
            ClearAll();
            XimoraMoveObject* wave = moveobj::SendXimoraWave(0, row.level);
            ASSERT_NE(wave, nullptr);
            int turns = 0;
            std::uint8_t facing = wave->facingRight;
            for (int frame = 0; frame < 150; ++frame) {
                SCOPED_TRACE(frame);
                GetFieldObjectList()->UpdateAll();
                ASSERT_EQ(GetFieldObjectList()->Count(), 1);
                if (wave->facingRight != facing) {
                    facing = wave->facingRight;
                    ++turns;
                }
                ASSERT_LT(turns, 3);
                const AttackBox* box = BoxOf(wave->attackId);
                ASSERT_NE(box, nullptr) << "it strikes nobody: its box is always out";
                EXPECT_NEAR(box->x1 - box->x0, row.widths[turns], 1e-3f);
                GetAttackList()->DeleteAll();
                EXPECT_EQ(PassWidths(&FieldObjectList::DrawOverlayAll).size(), row.layers[turns]);
            }
            EXPECT_EQ(turns, 2) << "one wall in depth, one across";
        }
    });
}

// ---- falmir's burst -------------------------------------------------------------------

// A bolt that has burst puts out one blast box every sixth frame of its
// burst from frame 1, five in all, each 110 across and high and 48 deep
// around it; the first four stagger, the fifth only knocks down; each
// blast has its ring, the first its six sparks too; at burst frame 40 the
// bolt is gone.
TEST(FieldObjectSizes, FalmirsBurstPutsOutItsFiveBlastsOnTheirFrames) {
    const struct {
        int burstFrame;
        std::int16_t reaction;
        int effects;  // ring and sparks made in that frame
    } rows[] = {{1, 1, 7}, {7, 1, 1}, {13, 1, 1}, {19, 1, 1}, {25, 0, 1}};
    hmtest::RunInChild([&rows] {
        OpenArena();
        ClearAll();
        auto* bolt = new FalmirMoveObject();
        bolt->kind = 100;
        bolt->x = 300;
        bolt->y = -40;
        bolt->z = 200;
        bolt->facingRight = 1;
        bolt->owner = 0;
        bolt->attackId = 33;
        bolt->exploded = 1;
        // The bolt's own sheet stands in for the thrower's: its effects are made.
        ASSERT_TRUE(GetEffectManager()->AllocSheets(1));
        GetEffectManager()->sheets[0].sheet = std::make_unique<SpriteSheet>();
        bolt->moveSheet = &GetEffectManager()->sheets[0];
        std::unique_ptr<FalmirMoveObject> owned(bolt);
        std::size_t next = 0;
        int boxes = 0;
        for (int frame = 0; frame <= 40; ++frame) {
            SCOPED_TRACE(frame);
            const int before = GetEffectManager()->Count();
            const bool stays = bolt->Alive();
            EXPECT_EQ(stays, frame < 40);
            const AttackBox* box = BoxOf(33);
            const bool row = next < std::size(rows) && rows[next].burstFrame == frame;
            ASSERT_EQ(box != nullptr, row);
            if (row) {
                ++boxes;
                EXPECT_EQ(box->reaction, rows[next].reaction);
                EXPECT_EQ(box->damage, 6.0f);
                EXPECT_EQ(box->vulnerableBonus, 5.0f);
                EXPECT_FLOAT_EQ(box->x0, 245);
                EXPECT_FLOAT_EQ(box->x1, 355);
                EXPECT_FLOAT_EQ(box->y0, -95);
                EXPECT_FLOAT_EQ(box->y1, 15);
                EXPECT_FLOAT_EQ(box->z0, 176);
                EXPECT_FLOAT_EQ(box->z1, 224);
                EXPECT_EQ(box->knockX, 0.75f);
                EXPECT_EQ(box->knockY, -1.75f);
                EXPECT_EQ(GetEffectManager()->Count() - before, rows[next].effects);
                ++next;
            } else {
                EXPECT_EQ(GetEffectManager()->Count(), before);
            }
            GetAttackList()->DeleteAll();
        }
        EXPECT_EQ(boxes, 5);
        EXPECT_EQ(bolt->burstCount, 5);
    });
}

// ---- the bundle's debris --------------------------------------------------------------

// A spent bundle bursts into twelve pieces in three rings: five of the
// smallest (scale 0), four of the middle one and three of the largest, each
// ring flung 0.5 lower a frame than the one before, the pieces fading over
// their last 10 frames.  Worked from the numbers drawn, in the order the
// pieces are made: picture, life, speed across, speed up, angle, turn.
TEST(FieldObjectSizes, ABurstBundlesDebrisFliesInThreeRingsOfItsSizes) {
    const struct {
        int pieces;
        float scale;
        float lift;  // added to every piece's upward speed
    } rings[] = {{5, 0.0f, 0.0f}, {4, 0.2625f, 0.5f}, {3, 0.525f, 1.0f}};
    hmtest::RunInChild([&rings] {
        OpenArena();
        ClearAll();
        FieldObjectList* list = GetFieldObjectList();
        auto* bundle = dynamic_cast<WrapperObject*>(list->WrapObject(list->CreateItem(0)));
        ASSERT_NE(bundle, nullptr);
        std::unique_ptr<WrapperObject> owned(bundle);
        bundle->x = 300;
        bundle->y = -35;
        bundle->z = 200;
        bundle->facingRight = 1;
        bundle->offGround = 0;
        bundle->inFlight = 1;
        bundle->launchPending = 0;
        bundle->age = 5;
        bundle->durability = 0;

        hm::srand(2024);
        std::vector<int> drawn(73);
        for (int& r : drawn) r = hm::rand();
        hm::srand(2024);
        EXPECT_FALSE(bundle->Move()) << "it bursts";

        // The manager keeps effects of one depth newest first.
        std::vector<const SpriteEffect*> pieces;
        for (auto it = GetEffectManager()->effects.rbegin(); it != GetEffectManager()->effects.rend(); ++it)
            if (const auto* piece = dynamic_cast<const SpriteEffect*>(it->get())) pieces.push_back(piece);
        ASSERT_EQ(pieces.size(), 12u);
        std::size_t k = 0;
        for (int ring = 0; ring < 3; ++ring) {
            for (int n = 0; n < rings[ring].pieces; ++n, ++k) {
                SCOPED_TRACE(ring);
                SCOPED_TRACE(n);
                const SpriteEffect& p = *pieces[k];
                const int* r = &drawn[6 * k];
                EXPECT_EQ(p.animIndex, 18 + r[0] % 3);
                EXPECT_EQ(p.life, 10 + r[1] % 20);
                EXPECT_EQ(p.fadeStart, p.life - 10);
                EXPECT_FLOAT_EQ(p.velocity[0], 5.0f - 0.1f * static_cast<float>(r[2] % 100));
                EXPECT_FLOAT_EQ(p.velocity[1], 0.1f * static_cast<float>(r[3] % 30) + rings[ring].lift - 4.0f);
                EXPECT_FLOAT_EQ(p.transform->angle, static_cast<float>(r[4] % 360));
                EXPECT_FLOAT_EQ(p.spin, static_cast<float>(15 + r[5] % 15) * kFieldDegree);
                EXPECT_FLOAT_EQ(p.transform->scaleX, rings[ring].scale);
                EXPECT_FLOAT_EQ(p.transform->scaleY, rings[ring].scale);
                EXPECT_EQ(p.acceleration[1], 0.05f);
                EXPECT_EQ(p.transform->pivotX, 62.0f);
                EXPECT_EQ(p.transform->pivotY, 62.0f);
                EXPECT_EQ(p.colour, 0xFFA0A0A0u);
                EXPECT_EQ(p.x, 300.0f);
                EXPECT_EQ(p.flip, 1);
            }
        }
        EXPECT_EQ(hm::rand(), drawn[72]) << "six numbers a piece, no more";
    });
}

}  // namespace
