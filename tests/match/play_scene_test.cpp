// The play scene base: the members' recovery after a match, and a small
// play scene on the generated fight stage with four players standing on
// its floor, the head-up display and the debug collision view, checked in
// the presented pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "chara/chara_open.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/debug_overlay.h"
#include "match/field_object_list.h"
#include "match/play_scene.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/dinput.h"
#include "platform/d3d/headless_frame.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"
#include "tools/lib/manifest.h"

namespace {

struct RecoverCase {
    const char* name;
    int roster, hitPoints, maxHitPoints;
    bool played;
    int after;
};

const RecoverCase kRecoverCases[] = {
    {"the member who played gets 16", 0, 100, 200, true, 116},
    {"a resting member gets 32", 0, 100, 200, false, 132},
    {"bimeso gets 16 more", 15, 100, 200, true, 132},
    {"sovek resting gets 48", 16, 100, 200, false, 148},
    {"up to the maximum", 0, 190, 200, false, 200},
    {"exactly reaching it", 0, 168, 200, false, 200},
    {"at the maximum stays", 0, 200, 200, false, 200},
    {"above the maximum keeps its points", 0, 230, 200, false, 230},
    {"from below zero", 0, -20, 200, true, -4},
};

TEST(PlayScene, MembersRecoverAfterAMatch) {
    for (const RecoverCase& c : kRecoverCases) {
        SCOPED_TRACE(c.name);
        TeamRecord team{};
        team.activeMember = c.played ? 2 : 0;
        team.members[2].rosterIndex = static_cast<std::int16_t>(c.roster);
        team.members[2].hitPoints = static_cast<std::int16_t>(c.hitPoints);
        team.members[2].maxHitPoints = static_cast<std::int16_t>(c.maxHitPoints);
        PlayScene::RecoverMember(team, 2);
        EXPECT_EQ(team.members[2].hitPoints, c.after);
    }
}

TEST(PlayScene, FrameCountersStopAtTheirLargestValue) {
    std::int16_t counter = 32766;
    PlayScene::CountUp(counter);
    EXPECT_EQ(counter, 32767);
    PlayScene::CountUp(counter);
    EXPECT_EQ(counter, 32767);
}

// Players that fall under gravity and stand on whatever floor the stage
// has below them.
class StandingBehaviour : public CharaBehaviour {
public:
    void RunAction(PlayerRecord* record, PlayerRecord*, int, int) override {
        MotionState s;
        record->GetState(&s);
        CollisionBody body;
        body.x = s.x;
        body.y = s.y;
        body.z = s.z;
        body.vy = 2.0f;
        body.halfWidth = 10;
        body.height = 72;
        GetStageSet()->HitWalls(body);
        s.airborne = GetStageSet()->IsAirborne(body) ? 1 : 0;
        s.x += body.vx;
        s.y += body.vy;
        s.z += body.vz;
        record->SetState(s);
    }
};

// The gauge sheet's cells as the fight reads them.
constexpr SpriteCell kGaugeCells[13] = {
    {0, 0, 98, 16},    {0, 401, 27, 17},   {1, 357, 98, 9},    {0, 50, 9, 10},     {99, 48, 18, 13},
    {431, 314, 84, 42}, {0, 311, 58, 29},  {0, 120, 124, 36},  {258, 120, 98, 36}, {356, 120, 70, 36},
    {428, 120, 68, 36}, {101, 34, 5, 7},   {515, 415, 117, 32},
};
constexpr SpriteCell kFrameCell = {0, 0, 640, 480};

// A play scene of the smallest kind: the fight stage, four standing players
// and the display, one update step and one picture a frame.
class TestPlayScene : public PlayScene {
public:
    int Run() override {
        if (subState == 0) {
            Load();
            subState = 3;
            return 0;
        }
        FrameTimer* timer = GetFrameTimer();
        if (!timer->WaitFrame()) return 0;
        GetInputDevices()->Poll();
        GetDebugOverlay()->HandleKeys();
        PlayerManager* manager = GetPlayerManager();
        manager->UpdateInput(true, 0);
        manager->EndFrameAll();
        manager->HitTest();
        manager->LateUpdateAll();
        GetAttackList()->DeleteAll();
        if (!timer->ShouldDraw()) return 0;
        IDirect3DDevice9* device = GetGraphicsDevice()->device;
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        GetStageSet()->DrawScenery(camera);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        for (int i = 0; i < 4; ++i) manager->DrawShadow(camera, i);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        for (int i = 0; i < 4; ++i) manager->DrawPlayer(camera, i);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        DrawFrame();
        DrawCards();
        DrawScores(true);
        DrawBoosts();
        DrawHitPoints();
        device->EndScene();
        return Present();
    }

private:
    void Load() {
        PlayerManager* manager = GetPlayerManager();
        manager->SetupMatch();
        for (int i = 0; i < 4; ++i) {
            manager->behaviours[i] = std::make_unique<StandingBehaviour>();
            MotionState s;
            manager->GetState(&s, i);
            s.y = -50;  // dropped onto the floor
            manager->SetState(s, i);
        }
        StageSet* stage = GetStageSet();
        if (stage->Create(1)) stage->LoadKakutou();
        hudSheets = std::make_unique<SpriteSheet[]>(kHudSheets);
        LoadSheet(hudSheets[0], "flame.bmp", 0xFFFF00FF, &kFrameCell, 1);
        LoadSheet(hudSheets[1], "gauge.bmp", 0, kGaugeCells, 13);
        pauseMenu = std::make_unique<PauseMenu>();
        camera = {66, 0};
        GetAttackList()->Clear();
        GetFrameTimer()->Reset();
    }
};

// The fill colour of a gauge-sheet rectangle of the generated picture: the
// manifest's cell at that place.
std::uint32_t GaugeColour(int x, int y) {
    for (const hm::tools::Asset& a : hm::tools::Manifest())
        if (a.name == "gauge.bmp")
            for (std::size_t i = 0; i < a.cells.size(); ++i)
                if (a.cells[i].x == x && a.cells[i].y == y) return hm::tools::CellFill(a, static_cast<int>(i));
    ADD_FAILURE() << "no gauge cell at " << x << ", " << y;
    return 0;
}

// Whether the 9 x 10 rectangle at (x, y) of the picture shows the fill
// colour anywhere.
bool Shows(const platform::headless::PresentedFrame& f, int x, int y, int w, int h, std::uint32_t colour) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if ((f.At(i, j) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    return false;
}

// One frame of the scene: the clock moved on to the frame that is due.
int Frame(TestPlayScene& scene) {
    titletest::ToDueFrame();
    return scene.Run();
}

void StartFight() {
    titletest::StartGame();
    GameInfo* info = GetGameInfo();
    info->eventScene[0] = 9;
    info->progress.eventIndex = 0;
    info->humanPlayers = 1;
    PlayerManager* manager = GetPlayerManager();
    manager->Reset();
    for (int i = 0; i < 4; ++i) {
        TeamRecord& team = manager->teams[i];
        CharaOpen().GetProfile(&team.members[0], i);
        team.members[0].playerIndex = static_cast<std::int16_t>(i);
        team.members[0].hitPoints = team.members[0].maxHitPoints;
    }
}

// Inside a child: the fight's programme and a test play scene that has
// loaded, handed to the body.
void WithScene(const std::function<void(TestPlayScene&)>& body) {
    titletest::DataFolder();
    hmtest::RunInChild([&body] {
        StartFight();
        TestPlayScene scene;
        ASSERT_EQ(scene.Run(), 0);  // the load
        body(scene);
    });
}

TEST(TestPlayScene, FourPlayersStandOnTheFightStageForHundredsOfFrames) {
    WithScene([](TestPlayScene& scene) {
        platform::headless::ClearPresentedFrames();
        PlayerManager* manager = GetPlayerManager();
        for (int frame = 0; frame < 300; ++frame) ASSERT_EQ(Frame(scene), 0);
        EXPECT_GE(platform::headless::PresentedFrameCount(), 290);
        const float startX[4] = {208, 238, 548, 518};
        const float startZ[4] = {233, 163, 233, 163};
        for (int i = 0; i < 4; ++i) {
            MotionState s;
            manager->GetState(&s, i);
            EXPECT_EQ(s.y, 0.0f) << "player " << i;
            EXPECT_EQ(s.airborne, 0);
            EXPECT_EQ(s.x, startX[i]);
            EXPECT_EQ(s.z, startZ[i]);
            // A word a frame went into every history: a person's with no
            // request, a computer seat's with none or one of its specials.
            const PlayerRecord* record = manager->GetRecord(i);
            if (record->cpu)
                EXPECT_TRUE(record->inputActions[29] == -1 ||
                            (record->inputActions[29] >= 54 && record->inputActions[29] <= 60));
            else
                EXPECT_EQ(record->inputActions[29], -1);
        }
        // Every picture the match loads is in the data set.
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    });
}

TEST(TestPlayScene, TheDisplayShowsScoresPointsAndHitPoints) {
    WithScene([](TestPlayScene& scene) {
        PlayerManager* manager = GetPlayerManager();
        MotionState s;
        const int points[4] = {0, 12345, -12, 7};
        const int shown[4] = {0, 0, 0, 1000};
        const float hitPoints[4] = {128, 64, 0.5f, 300};
        for (int i = 0; i < 4; ++i) {
            manager->GetState(&s, i);
            s.matchPoints = static_cast<std::int16_t>(points[i]);
            s.pointsShown = static_cast<std::int16_t>(shown[i]);
            s.hitPoints = hitPoints[i];
            manager->SetState(s, i);
        }
        Frame(scene);
        const platform::headless::PresentedFrame f = platform::headless::LastPresentedFrame();
        ASSERT_FALSE(f.Empty());
        // The digits and signs lie on one plate: which of them is drawn
        // where comes from the draws, that it shows from the picture.
        const platform::headless::DrawnFrame record = platform::headless::LastDrawnFrame();
        const auto drawnAt = [&record](int sx, int sy, int x, int y) {
            const auto draws = record.Of("gauge.bmp", static_cast<float>(sx), static_cast<float>(sy), 9, 10);
            return std::any_of(draws.begin(), draws.end(), [&](const auto* d) {
                return d->Left() + 0.5f == static_cast<float>(x) && d->Top() + 0.5f == static_cast<float>(y);
            });
        };
        const std::uint32_t plate = GaugeColour(0, 50);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("player " + std::to_string(i));
            const int p = 157 * i;
            EXPECT_TRUE(Shows(f, p + 134, 459, 18, 13, GaugeColour(99, 48)));  // the score plate
            // The five digit places at P + 85 + 9k.
            const int v = std::abs(points[i]);
            const int digits[5] = {v / 10000 % 10, v / 1000 % 10, v / 100 % 10, v / 10 % 10, v % 10};
            bool leading = true;
            for (int k = 0; k < 5; ++k) {
                leading = leading && digits[k] == 0 && k < 4;
                EXPECT_EQ(drawnAt(9 * digits[k], 50, p + 85 + 9 * k, 460), !leading) << "digit " << k;
                EXPECT_EQ(Shows(f, p + 85 + 9 * k, 460, 9, 10, plate), !leading || (k == 2 && points[i] == -12))
                    << "place " << k;
            }
            EXPECT_EQ(drawnAt(90, 50, p + 85 + 9 * 2, 460), points[i] == -12);
            // The popup of 1000: its sign alone.
            EXPECT_EQ(drawnAt(90, 61, p + 64, 460), shown[i] == 1000);
            EXPECT_EQ(Shows(f, p + 64, 460, 9, 10, plate), shown[i] == 1000);
            for (int d = 0; d < 10; ++d)
                for (int k = 0; k < 3; ++k) EXPECT_FALSE(drawnAt(9 * d, 50, p + 73 + 9 * k, 460)) << "a popup digit";
            EXPECT_FALSE(Shows(f, p + 73, 460, 12, 10, plate)) << "left of the score";
        }
        // 128 hit points: row 1 from the base strip over its whole width
        // (row 0, from the full strip, lies under it); 64 fills row 0 alone
        // from the base strip; 300 fills all four.
        // Each row lies 3 pixels right and down of the one before, over it.
        const std::uint32_t fullRow0 = GaugeColour(101, 357);
        EXPECT_TRUE(Shows(f, 52, 425, 10, 9, GaugeColour(1, 368)));
        EXPECT_TRUE(Shows(f, 52 + 88, 425, 10, 9, GaugeColour(1, 368)));
        EXPECT_TRUE(Shows(f, 157 + 49, 422, 98, 9, GaugeColour(1, 357)));
        EXPECT_FALSE(Shows(f, 157 + 49, 422, 98, 9, fullRow0));
        EXPECT_TRUE(Shows(f, 471 + 49 + 9, 422 + 9, 98, 9, GaugeColour(101, 390)));
        // Below one hit point no gauge row is drawn.
        EXPECT_FALSE(Shows(f, 314 + 49, 422, 98, 9, GaugeColour(1, 357)));
    });
}

// The trail of lost hit points follows the gauge's fill, newest segment
// first, each segment in the other shade, a segment too long for the row
// going on at the start of the next.  Player 0 at 100: row 0 full, row 1
// filled 36 of 64 (55.125 pixels of 98).
TEST(TestPlayScene, TheGaugeTrailFollowsTheFillNewestFirstInAlternateShades) {
    WithScene([](TestPlayScene& scene) {
        PlayerRecord* record = GetPlayerManager()->GetRecord(0);
        record->state.hitPoints = 100;
        record->gaugeTrail = {{20, 60, 0, 1}, {10, 60, 0, 0}};  // oldest first
        platform::headless::SetRasterising(false);
        Frame(scene);
        const struct {
            const char* what;
            float left, top, width, sourceX, sourceY;
            D3DCOLOR colour;
        } kTrail[] = {
            {"the newest, 10 points, in the dark shade", 49 + 3 + 55.125f, 425, 15.3125f, 1 + 55.125f, 368, 0xC0505050},
            {"the older 20 to the end of row 1, light", 49 + 3 + 70.4375f, 425, 27.5625f, 1 + 70.4375f, 368, 0xC0808080},
            {"and its rest at the start of row 2", 49 + 6, 428, 3.0625f, 1, 379, 0xC0808080},
        };
        const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
        std::vector<const platform::headless::Draw*> trail;
        for (const platform::headless::Draw* d : f.Of("gauge.bmp"))
            if (d->Alpha() == 0xC0) trail.push_back(d);
        ASSERT_EQ(trail.size(), std::size(kTrail)) << "only player 0 has a trail";
        for (std::size_t k = 0; k < trail.size(); ++k) {
            SCOPED_TRACE(kTrail[k].what);
            EXPECT_FLOAT_EQ(trail[k]->Left(), kTrail[k].left - 0.5f);
            EXPECT_FLOAT_EQ(trail[k]->Top(), kTrail[k].top - 0.5f);
            EXPECT_FLOAT_EQ(trail[k]->Width(), kTrail[k].width);
            EXPECT_FLOAT_EQ(trail[k]->Source().x, kTrail[k].sourceX);
            EXPECT_FLOAT_EQ(trail[k]->Source().y, kTrail[k].sourceY);
            EXPECT_EQ(trail[k]->Colour(), kTrail[k].colour);
        }
    });
}

TEST(TestPlayScene, TheCollisionViewShowsTheFloorsAndWalls) {
    WithScene([](TestPlayScene& scene) {
        Frame(scene);
        const platform::headless::PresentedFrame plain = platform::headless::LastPresentedFrame();
        // Numpad8 and Numpad7 in one frame: information and the collision view.
        titletest::Keys({DIK_NUMPAD8, DIK_NUMPAD7});
        Frame(scene);
        titletest::Keys({});
        Frame(scene);
        ASSERT_TRUE(GetDebugOverlay()->showInfo);
        ASSERT_EQ(GetDebugOverlay()->collisionView, 1);
        const platform::headless::PresentedFrame view = platform::headless::LastPresentedFrame();
        // Camera (66, 0).  The back wall (height -150 to 16, depth 150)
        // covers screen y 24..190, the front wall (depth 240) y 114..280 and
        // the floor (depth 150..240 at height 0) y 174..264: each lays its
        // half-transparent colour over the scenery.
        auto blue = [](std::uint32_t c) { return static_cast<int>(c & 0xFF); };
        auto green = [](std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); };
        EXPECT_NE(view.At(60, 60), plain.At(60, 60));
        EXPECT_GT(green(view.At(60, 60)), green(plain.At(60, 60)) / 2 + 0x40);
        // Within one scenery cell (y 152..280): the floor's blue adds to the
        // front wall's green.
        ASSERT_EQ(plain.At(60, 200), plain.At(60, 270));
        EXPECT_GT(blue(view.At(60, 200)), blue(view.At(60, 270)));
        EXPECT_GT(green(view.At(60, 270)), green(plain.At(60, 270)));
        // Below the arena nothing of the view is drawn.
        EXPECT_EQ(view.At(60, 330), plain.At(60, 330));
    });
}

}  // namespace

namespace {

// Runs the scene until its players have landed.
void Land(TestPlayScene& scene) {
    for (int frame = 0; frame < 40; ++frame) Frame(scene);
}

TEST(TestPlayScene, ShadowsLieOnTheFloorBelowThePlayers) {
    WithScene([](TestPlayScene& scene) {
        // The view from x 0; player 2 taken beyond the arena's left end,
        // where no floor is.  Every player is still 48 above the floor.
        scene.camera = {0, 0};
        PlayerManager* manager = GetPlayerManager();
        MotionState s;
        manager->GetState(&s, 2);
        s.x = 20;
        manager->SetState(s, 2);
        Frame(scene);
        const platform::headless::PresentedFrame f = platform::headless::LastPresentedFrame();
        auto level = [](std::uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
        // Scenery pixel (px, py) shows at screen (8 + px, 24 + py); its
        // cells are 96 x 128, numbered along the rows.
        auto scenery = [](int x, int y) {
            return hm::tools::CalmCellColour(100 + (y - 24) / 128 * 8 + (x - 8) / 96);
        };
        // Player 0 (x 208, depth 233, feet at screen (216, 209)): its shadow
        // on the floor ends at screen y 257, a dark flattened copy of its
        // figure, which is see-through in its middle: its frame darkens the
        // floor below it.
        int dark = 0;
        for (int y = 224; y < 257; ++y)
            for (int x = 166; x < 266; ++x) dark += level(f.At(x, y)) < level(scenery(x, y)) / 2;
        EXPECT_GE(dark, 200);
        EXPECT_EQ(f.At(270, 250), scenery(270, 250));  // beside it
        // None under player 2 at screen x 28.
        EXPECT_EQ(f.At(40, 250), scenery(40, 250));
    });
}

// A holder that may draw its item itself after its body.
class HoldingBehaviour : public StandingBehaviour {
public:
    bool PostDraw(PlayerRecord*, const Camera&) override { return drawsItself; }
    bool drawsItself = false;
};

// What a player holds is drawn once: before its body when it is held behind
// it, after it otherwise, and not by the manager when the holder drew it
// itself; an empty hand draws the body alone.  Every seat holds alike.
TEST(TestPlayScene, AnItemInHandIsDrawnOnceBehindOrInFrontOfItsHolder) {
    const struct {
        const char* name;
        int seat;
        bool holding, behind, drawsItself;
        std::vector<std::string> order;  // "item" and "body", as drawn
    } cases[] = {
        {"empty hands", 0, false, false, false, {"body"}},
        {"held in front", 1, true, false, false, {"body", "item"}},
        {"held behind", 2, true, true, false, {"item", "body"}},
        {"in front, drawn by the holder", 3, true, false, true, {"body"}},
        {"behind, the holder drawing too", 0, true, true, true, {"item", "body"}},
        {"held in front by the last seat", 3, true, false, false, {"body", "item"}},
    };
    WithScene([&cases](TestPlayScene& scene) {
        Land(scene);
        FieldObjectList* list = GetFieldObjectList();
        list->Load();
        PlayerManager* manager = GetPlayerManager();
        IDirect3DDevice9* device = GetGraphicsDevice()->device;
        platform::headless::SetRasterising(false);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto behaviour = std::make_unique<HoldingBehaviour>();
            behaviour->drawsItself = c.drawsItself;
            manager->behaviours[c.seat] = std::move(behaviour);
            PlayerRecord* record = manager->GetRecord(c.seat);
            delete record->TakeCarried();
            if (c.holding) {
                FieldObject* item = list->CreateItem(0);
                item->sheet = &list->sheet[0];
                item->x = record->state.x;
                item->y = record->state.y - 40;
                item->z = record->state.z;
                item->drawBehind = c.behind ? 1 : 0;
                record->SetCarried(item);
            }
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            device->BeginScene();
            manager->DrawPlayer(scene.camera, c.seat);
            device->EndScene();
            GetGraphicsDevice()->Present();
            std::vector<std::string> order;
            for (const platform::headless::Draw& d : platform::headless::LastDrawnFrame().draws)
                order.push_back(d.textureName == "Item.bmp" ? "item" : "body");
            EXPECT_EQ(order, c.order);
            delete record->TakeCarried();
        }
    });
}

TEST(TestPlayScene, InformationShowsPlayerZerosPlaceAndTheHurtBoxes) {
    WithScene([](TestPlayScene& scene) {
        GetDebugOverlay()->CreateFont(GetGraphicsDevice()->device, 6, 12);
        Land(scene);
        const platform::headless::PresentedFrame plain = platform::headless::LastPresentedFrame();
        titletest::Keys({DIK_NUMPAD8, DIK_NUMPAD1});  // information on, mode 1
        Frame(scene);
        titletest::Keys({});
        Frame(scene);
        const platform::headless::PresentedFrame f = platform::headless::LastPresentedFrame();
        // Player 0's position texts in yellow from (10, 324).
        int yellow = 0;
        for (int y = 324; y < 380; ++y)
            for (int x = 10; x < 120; ++x) {
                const std::uint32_t c = f.At(x, y);
                yellow += ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0 && (c & 0xFF) < 0x40;
            }
        EXPECT_GT(yellow, 20);
        // Player 0's hurt box (24 x 64 over its feet at screen (150, 257))
        // laid over its picture in half-transparent blue.
        const std::uint32_t before = plain.At(150, 230), after = f.At(150, 230);
        EXPECT_LT((after >> 16) & 0xFF, (before >> 16) & 0xFF);
        EXPECT_EQ(f.At(130, 230), plain.At(130, 230));  // beside the box
    });
}

// With the information on in mode 1 each player's hurt box is laid over it
// in the colour of its hit state (open blue, getting up white, down green,
// juggled yellow, immune and any other state clear), whatever its seat; only
// player 0's drawing adds the position texts.
TEST(TestPlayScene, EachHurtBoxShowsItsHitStateAndOnlyPlayerZeroItsPlace) {
    const D3DCOLOR colours[6] = {0x800000FF, 0x80FFFFFF, 0x8000FF00, 0x80FFFF00, 0, 0};
    WithScene([&colours](TestPlayScene& scene) {
        GetDebugOverlay()->CreateFont(GetGraphicsDevice()->device, 6, 12);
        Land(scene);
        GetDebugOverlay()->showInfo = true;
        GetDebugOverlay()->mode = 1;
        platform::headless::SetRasterising(false);
        PlayerManager* manager = GetPlayerManager();
        IDirect3DDevice9* device = GetGraphicsDevice()->device;
        for (int seat = 0; seat < 4; ++seat)
            for (std::int16_t status = 0; status < 6; ++status) {
                SCOPED_TRACE(testing::Message() << "player " << seat << ", hit state " << status);
                manager->GetRecord(seat)->state.hitStatus = status;
                device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
                device->BeginScene();
                manager->DrawPlayer(scene.camera, seat);
                device->EndScene();
                GetGraphicsDevice()->Present();
                const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
                const auto boxes = f.Untextured();
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0]->Colour(), colours[status]);
                int texts = 0;
                for (const platform::headless::Draw& d : f.draws)
                    texts += d.Textured() && d.textureName.empty() && d.Colour() == 0xFFFFFF00u;
                EXPECT_EQ(texts > 0, seat == 0);
            }
        GetDebugOverlay()->showInfo = false;
        GetDebugOverlay()->mode = 0;
    });
}

class BurstBehaviour : public CharaBehaviour {};

TEST(TestPlayScene, TheBurstIconPulsesForAHundredAndEightyFrames) {
    WithScene([](TestPlayScene& scene) {
        PlayerManager* manager = GetPlayerManager();
        manager->behaviours[1] = std::make_unique<BurstBehaviour>();
        manager->behaviours[1]->burstCounter = 2;
        for (int k = 0; k < 179; ++k) scene.DrawBoosts();
        EXPECT_EQ(scene.pulseTimers[1], 179);
        scene.DrawBoosts();
        EXPECT_EQ(scene.pulseTimers[1], 0);
        scene.DrawBoosts();
        EXPECT_EQ(scene.pulseTimers[1], 1);
        EXPECT_EQ(scene.pulseTimers[0], 0);  // no burst, no pulse
        // Out of the match (placed) the timer is kept; without bursts it ends.
        MotionState s;
        manager->GetState(&s, 1);
        s.inPlay = 0;
        s.place = 2;
        manager->SetState(s, 1);
        scene.DrawBoosts();
        EXPECT_EQ(scene.pulseTimers[1], 1);
        manager->behaviours[1]->burstCounter = 0;
        scene.DrawBoosts();
        EXPECT_EQ(scene.pulseTimers[1], 0);
    });
}

// The boost icons: each player's row of its own colour, one texel higher
// for players 2 and 3, one icon a boost; the burst icon of a doubled
// charge fades in and out with its pulse.
TEST(TestPlayScene, BoostIconsTakeEachPlayersRowAndTheBurstIconPulsesItsAlpha) {
    WithScene([](TestPlayScene& scene) {
        PlayerManager* manager = GetPlayerManager();
        const struct {
            int player, boost;
            float rowTop;
        } icons[] = {{1, 1, 421}, {2, 0, 440}, {3, 3, 460}};
        for (const auto& icon : icons) {
            MotionState s;
            manager->GetState(&s, icon.player);
            std::int16_t* boosts[4] = {&s.boostAttack, &s.boostThrow, &s.boostSpeed, &s.boostDefence};
            *boosts[icon.boost] = 1;
            manager->SetState(s, icon.player);
        }
        manager->behaviours[1] = std::make_unique<BurstBehaviour>();
        manager->behaviours[1]->burstCounter = 2;
        platform::headless::SetRasterising(false);
        for (const auto& [timer, alpha] : {std::pair{30, 90}, std::pair{120, 105}}) {
            SCOPED_TRACE(timer);
            scene.pulseTimers[1] = static_cast<std::int16_t>(timer);
            Frame(scene);
            const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
            for (const auto& icon : icons) {
                SCOPED_TRACE(icon.player);
                const auto drawn = f.Of("gauge.bmp", 27 * icon.boost, icon.rowTop, 27, 17);
                ASSERT_EQ(drawn.size(), 1u);
                EXPECT_EQ(drawn[0]->Left(), 157.0f * icon.player + 50 + 27 * icon.boost - 0.5f);
                EXPECT_EQ(drawn[0]->Top(), 443.0f - 0.5f);
            }
            const auto burst = f.Of("gauge.bmp", 515, 447, 117, 32);
            ASSERT_EQ(burst.size(), 1u);
            EXPECT_EQ(burst[0]->Left(), 157.0f + 43 - 0.5f);
            EXPECT_EQ(burst[0]->Alpha(), alpha);
        }
    });
}

}  // namespace

namespace {

// A boost of 2 or more shows its level beside its icon, the small digit of
// that level; a boost of 1 shows the icon alone.  A player out of the match
// with a place shows neither; one out before its place is given still does.
TEST(TestPlayScene, BoostLevelsShowFromTwoOn) {
    // Each boost in another seat's panel and icon row.
    const struct {
        std::int16_t boost;
        float digitX;  // the level's digit in the gauge sheet, -1 none
        int seat;
    } cases[] = {{1, -1, 2}, {2, 106, 0}, {3, 111, 3}, {5, 121, 1}};
    const struct {
        const char* name;
        std::uint8_t inPlay;
        std::int16_t place;
        bool shown;
    } standings[] = {{"in play", 1, 0, true}, {"out, no place yet", 0, 0, true}, {"out with a place", 0, 3, false}};
    WithScene([&](TestPlayScene& scene) {
        PlayerManager* manager = GetPlayerManager();
        platform::headless::SetRasterising(false);
        for (const auto& c : cases) {
            for (const auto& standing : standings) {
                SCOPED_TRACE(testing::Message() << "boost " << c.boost << ", seat " << c.seat << ", " << standing.name);
                MotionState s;
                manager->GetState(&s, c.seat);
                const MotionState before = s;
                s.boostSpeed = c.boost;
                s.inPlay = standing.inPlay;
                s.place = standing.place;
                manager->SetState(s, c.seat);
                Frame(scene);
                manager->SetState(before, c.seat);
                const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
                const float row = 401 + 20.0f * c.seat - (c.seat >= 2 ? 1 : 0);
                const auto icon = f.Of("gauge.bmp", 27 * 2, row, 27, 17);
                const auto levels = f.Of("gauge.bmp", c.digitX, 34, 5, 7);
                if (!standing.shown) {
                    EXPECT_TRUE(icon.empty());
                    EXPECT_TRUE(levels.empty());
                    continue;
                }
                ASSERT_EQ(icon.size(), 1u);
                EXPECT_EQ(icon[0]->Left(), c.seat * 157 + 50 + 27 * 2 - 0.5f);
                if (c.digitX < 0) {
                    for (const platform::headless::Draw* d : f.Of("gauge.bmp"))
                        EXPECT_FALSE(d->Source().w == 5 && d->Source().h == 7) << "no level for a boost of 1";
                    continue;
                }
                ASSERT_EQ(levels.size(), 1u);
                EXPECT_EQ(levels[0]->Left(), c.seat * 157 + 67 + 27 * 2 - 0.5f);
                EXPECT_EQ(levels[0]->Top(), 450 - 0.5f);
            }
        }
    });
}

// The burst icon's pulse: it fades in by 3 a frame up to full, holds it
// from frame 85 to 90, fades out by 5 a frame to nothing at 141 and stays
// unseen to the end of its 180 frames.
TEST(TestPlayScene, TheBurstIconFadesInHoldsAndFadesOut) {
    const struct {
        int timer, alpha;
    } cases[] = {{0, 0}, {1, 3}, {84, 252}, {85, 255}, {89, 255}, {90, 255}, {91, 250}, {140, 5}, {141, 0}, {179, 0}};
    WithScene([&cases](TestPlayScene& scene) {
        PlayerManager* manager = GetPlayerManager();
        manager->behaviours[0] = std::make_unique<BurstBehaviour>();
        manager->behaviours[0]->burstCounter = 1;
        platform::headless::SetRasterising(false);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.timer);
            scene.pulseTimers[0] = static_cast<std::int16_t>(c.timer);
            Frame(scene);
            const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
            const auto burst = f.Of("gauge.bmp", 515, 415, 117, 32);
            ASSERT_EQ(burst.size(), 1u);
            EXPECT_EQ(burst[0]->Alpha(), c.alpha);
            EXPECT_EQ(burst[0]->Colour() & 0xFFFFFF, 0xFFFFFFu);
        }
    });
}

// A points popup shows its sign and up to three digits without leading
// zeros: a gain with the plus sign, a loss with the minus sign.
TEST(TestPlayScene, APointsPopupShowsItsSignAndDigits) {
    const struct {
        std::int16_t shown;
        float signY;
        std::vector<int> digits;
    } cases[] = {{5, 61, {5}}, {-15, 72, {1, 5}}, {200, 61, {2, 0, 0}}, {-1003, 72, {3}}, {2000, 61, {}}};
    WithScene([&cases](TestPlayScene& scene) {
        PlayerManager* manager = GetPlayerManager();
        platform::headless::SetRasterising(false);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.shown);
            MotionState s;
            manager->GetState(&s, 1);
            s.pointsShown = c.shown;
            manager->SetState(s, 1);
            Frame(scene);
            const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
            const auto sign = f.Of("gauge.bmp", 90, c.signY, 9, 10);
            ASSERT_EQ(sign.size(), 1u);
            EXPECT_EQ(sign[0]->Left(), 157 + 64 - 0.5f);
            std::vector<int> digits;
            for (float x = 157 + 73; x <= 157 + 91; x += 9)
                for (const platform::headless::Draw* d : f.Of("gauge.bmp"))
                    if (d->Left() == x - 0.5f && d->Source().y == 50 && d->Source().x < 90)
                        digits.push_back(static_cast<int>(d->Source().x) / 9);
            EXPECT_EQ(digits, c.digits);
        }
    });
}

}  // namespace

namespace {

// A player's shadow is its own picture flattened to 0.7 by 0.2, black,
// centred under it, 200 strong on the floor and fainter by its height above
// it.
TEST(TestPlayScene, APlayersShadowIsItsPictureFlattenedAndFadesWithItsHeight) {
    const struct {
        float above;  // when drawn
        int alpha;
    } cases[] = {{0, 200}, {30, 170}, {199, 1}, {260, 0}};
    WithScene([&cases](TestPlayScene& scene) {
        Land(scene);
        platform::headless::SetRasterising(false);
        PlayerManager* manager = GetPlayerManager();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.above);
            MotionState s;
            manager->GetState(&s, 0);
            s.y = -c.above - 2;  // it falls 2 before the picture
            manager->SetState(s, 0);
            Frame(scene);
            const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
            std::vector<const platform::headless::Draw*> own;
            for (const platform::headless::Draw& d : f.draws)
                if (d.textureName.rfind("bofla00", 0) == 0) own.push_back(&d);
            ASSERT_EQ(own.size(), 2u);
            const platform::headless::Draw& shadow = *own[0];
            const platform::headless::Draw& body = *own[1];
            EXPECT_EQ(shadow.Colour(), static_cast<std::uint32_t>(c.alpha) << 24);
            EXPECT_EQ(body.Colour(), 0xFFFFFFFFu);
            EXPECT_EQ(shadow.Source(), body.Source());
            EXPECT_NEAR(shadow.Width(), 0.7f * body.Width(), 0.01f);
            EXPECT_NEAR(shadow.Height(), 0.2f * body.Height(), 0.01f);
            EXPECT_NEAR(shadow.Left() + shadow.Width() / 2, body.Left() + body.Width() / 2, 0.01f);
        }
    });
}

}  // namespace
