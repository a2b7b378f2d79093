// The effects: their order by depth, their ends within one update walk,
// the kinds Spawn knows, and the icons that follow a player.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "foundation/graphics_device.h"
#include "foundation/sound_effect_bank.h"
#include "match/effect_manager.h"
#include "match/player_manager.h"
#include "platform/d3d/draw_record.h"
#include "platform/sound/headless_audio.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"

namespace {

// Player i standing at (x, y, z).
void PlayerAt(int i, float x, float y, float z) {
    PlayerManager* players = GetPlayerManager();
    MotionState s;
    players->GetState(&s, i);
    s.x = x;
    s.y = y;
    s.z = z;
    players->SetState(s, i);
}

Effect* At(float z, int life) {
    auto* e = new SparkEffect;
    e->z = z;
    e->life = static_cast<std::int16_t>(life);
    e->fadeStart = static_cast<std::int16_t>(life);
    return e;
}

TEST(EffectManager, EffectsStayInDepthOrderAndEndInTheirUpdate) {
    EffectManager manager;
    Effect* a = At(300, 5);
    Effect* b = At(200, 1);
    Effect* c = At(300, 5);
    manager.Add(a);
    manager.Add(b);
    manager.Add(c);
    manager.Add(nullptr);
    std::vector<Effect*> order;
    for (const auto& e : manager.effects) order.push_back(e.get());
    EXPECT_EQ(order, (std::vector<Effect*>{b, c, a}));  // the newest first among equal depths
    manager.UpdateAll();  // b ages to 1
    manager.UpdateAll();  // b ends; the effects after it still age
    ASSERT_EQ(manager.Count(), 2);
    EXPECT_EQ(a->age, 2);
    EXPECT_EQ(c->age, 2);
    manager.Clear();
    EXPECT_EQ(manager.Count(), 0);
}

TEST(EffectManager, SpawnMakesKindsZeroToTwentyOnly) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        EffectManager manager;
        manager.Spawn(-1, 0, 0, 0, 0, -1, 0, 0);
        manager.Spawn(21, 0, 0, 0, 0, -1, 0, 0);
        EXPECT_EQ(manager.Count(), 0);
        for (int kind = 0; kind <= 20; ++kind) manager.Spawn(kind, 100, 0, 200, 1, 0, 0, 0);
        EXPECT_EQ(manager.Count(), 21);
        // Every kind ends by itself within its longest life (icons follow
        // player 0, who is not there: they end at once).
        for (int f = 0; f < 200; ++f) manager.UpdateAll();
        EXPECT_EQ(manager.Count(), 0);
    });
}

TEST(EffectManager, AnIconFollowsItsPlayerAndHandsOverToItsMark) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        GetPlayerManager()->AllocPlayers();
        PlayerAt(2, 150, 0, 180);
        EffectManager* manager = GetEffectManager();
        manager->Clear();
        manager->Spawn(6, 0, 0, 0, 1, 2, 0, 0);
        for (int f = 0; f < 21; ++f) manager->UpdateAll();
        ASSERT_EQ(manager->Count(), 2);  // the mark came at age 20
        for (const auto& e : manager->effects) {
            EXPECT_EQ(e->x, 150.0f);
            EXPECT_EQ(e->flip, 0);
        }
        for (int f = 21; f < 51; ++f) manager->UpdateAll();
        EXPECT_EQ(manager->Count(), 1);  // the icon's 51st update ended it
        for (int f = 0; f < 40; ++f) manager->UpdateAll();
        EXPECT_EQ(manager->Count(), 0);
        // An icon of no player ends instead of reading one.
        manager->Spawn(7, 0, 0, 0, 0, -1, 0, 0);
        manager->Spawn(11, 0, 0, 0, 0, 9, 0, 0);
        manager->UpdateAll();
        EXPECT_EQ(manager->Count(), 0);
    });
}

}  // namespace

namespace {

// Where a drawn sprite's centre is, and its drawn width whatever its turn
// (the length of its top edge).
float CentreY(const platform::headless::Draw& d) {
    float y = 0;
    for (const platform::headless::DrawnVertex& v : d.vertices) y += v.y;
    return y / static_cast<float>(d.vertices.size());
}
float DrawnWidth(const platform::headless::Draw& d) {
    return std::hypot(d.vertices[1].x - d.vertices[0].x, d.vertices[1].y - d.vertices[0].y);
}
// A mirrored sprite's corners run the other way round, however it is turned.
bool Mirrored(const platform::headless::Draw& d) {
    const auto& v = d.vertices;
    return (v[1].x - v[0].x) * (v[3].y - v[0].y) - (v[1].y - v[0].y) * (v[3].x - v[0].x) < 0;
}

struct KindCase {
    int kind, paramA;
    platform::headless::TexelRect cell;  // of effect.bmp, first drawn
    int shortest, longest;               // frames it stays drawn
    int nextCell;                        // the frame its animation first moves on, 0 never
    int fadeFrom;                        // the first frame drawn in another colour, 0 never
    float width1, width2;                // drawn widths in its first two frames, 0 unchecked
    D3DCOLOR colour;                     // in its first frame
    bool additive, mirrored;
    const char* sound;                   // and the frame it plays in
    int soundFrame;
};

// Each kind as it is drawn frame by frame, spawned at (300, -50, 200),
// mirrored, for player 0 standing at (300, 0, 200): its picture, how long
// it lasts, when it moves on and fades, how it grows, its colour, blending
// and sound.
TEST(EffectManager, EachKindIsDrawnAsItsRowSays) {
    using Rect = platform::headless::TexelRect;
    const KindCase cases[] = {
        {0, 0, Rect{0, 0, 32, 32}, 9, 9, 3, 7, 33.6f, 35.2f, 0xFFFFFFFF, true, true, "hit00.wav", 2},
        {1, 0, Rect{0, 32, 48, 48}, 11, 11, 4, 9, 49.44f, 50.88f, 0xFFFFFFFF, true, true, "hit01.wav", 2},
        {2, 0, Rect{0, 80, 64, 64}, 15, 15, 3, 12, 96, 128, 0xFFFFFFFF, true, true, "end00.wav", 2},
        {3, 0, Rect{160, 0, 32, 32}, 15, 15, 3, 12, 48, 64, 0xFFFFFFFF, true, true, "end00.wav", 2},
        {4, 0, Rect{0, 144, 130, 130}, 30, 30, 0, 22, 32.5f, 65, 0xFFFFFFFF, true, true, nullptr, 0},
        {4, 1, Rect{0, 144, 130, 130}, 30, 30, 0, 22, 32.5f, 65, 0xFFB070FF, true, true, nullptr, 0},
        {5, 0, Rect{130, 144, 130, 130}, 30, 30, 0, 22, 13, 26, 0xFFFFFFFF, true, true, nullptr, 0},
        {5, 1, Rect{130, 144, 130, 130}, 30, 30, 0, 22, 13, 26, 0xFFB070FF, true, true, nullptr, 0},
        {6, 0, Rect{1, 288, 48, 48}, 50, 50, 0, 32, 4.8f, 7.2f, 0xFFFFFFFF, true, false, nullptr, 0},
        {7, 0, Rect{48, 288, 48, 48}, 50, 50, 0, 32, 4.8f, 7.2f, 0xFFFFFFFF, true, false, nullptr, 0},
        {8, 0, Rect{95, 288, 48, 48}, 50, 50, 0, 32, 4.8f, 7.2f, 0xFFFFFFFF, true, false, nullptr, 0},
        {9, 0, Rect{142, 288, 48, 48}, 50, 50, 0, 32, 4.8f, 7.2f, 0xFFFFFFFF, true, false, nullptr, 0},
        {10, 0, Rect{1, 335, 48, 43}, 40, 40, 0, 22, 48.96f, 49.92f, 0xFFFFFFFF, true, false, nullptr, 0},
        {13, 0, Rect{142, 335, 48, 43}, 40, 40, 0, 22, 48.96f, 49.92f, 0xFFFFFFFF, true, false, nullptr, 0},
        {14, 0, Rect{2, 387, 72, 72}, 30, 49, 0, 2, 0, 0, 0xFF606060, false, true, nullptr, 0},
        {15, 0, Rect{77, 387, 72, 72}, 30, 49, 0, 2, 0, 0, 0xFFFFFFFF, true, true, nullptr, 0},
        {16, 0, Rect{153, 387, 12, 12}, 30, 49, 0, 2, 0, 0, 0xFFFFFFFF, true, true, nullptr, 0},
        {17, 1, Rect{770, 258, 252, 252}, 1, 1, 0, 0, 138.6f, 0, 0xFFA0A0A0, true, true, nullptr, 0},
        {17, 0, Rect{770, 258, 252, 252}, 1, 1, 0, 0, 85.68f, 0, 0xFFA0A0A0, true, true, nullptr, 0},
        {18, 1, Rect{514, 258, 124, 124}, 15, 44, 0, 2, 37.2f, 37.2f, 0xFFFFFFFF, true, true, nullptr, 0},
        {19, 2, Rect{642, 258, 124, 124}, 8, 23, 0, 2, 29.76f, 29.76f, 0xFFFFFFFF, true, true, nullptr, 0},
        {20, 0, Rect{514, 386, 124, 124}, 10, 29, 0, 2, 37.2f, 37.2f, 0xFFFFFFFF, true, true, nullptr, 0},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        titletest::StartTitle();
        GetSoundEffectBank()->LoadEffects();
        GetPlayerManager()->AllocPlayers();
        PlayerAt(0, 300, 0, 200);
        EffectManager* manager = GetEffectManager();
        if (manager->AllocSheets(1)) manager->LoadEffectSheet();
        IDirect3DDevice9* device = GetGraphicsDevice()->device;
        for (const KindCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", parameter " << c.paramA);
            manager->Clear();
            platform::headless::ClearPlayedSounds();
            manager->Spawn(c.kind, 300, -50, 200, 1, 0, c.paramA, 0);
            int frames = 0, nextCell = 0, fadeFrom = 0;
            D3DCOLOR first = 0;
            std::vector<int> numbers;
            for (int f = 1; f <= 80; ++f) {
                manager->UpdateAll();
                device->BeginScene();
                manager->DrawLayer2(Camera{});
                manager->DrawAll(Camera{});
                device->EndScene();
                GetGraphicsDevice()->Present();
                const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
                numbers.push_back(drawn.number);
                // The kind's own sprite; a rising icon is told from the mark
                // it hands over to by its picture.
                const auto own = c.kind >= 6 && c.kind <= 9
                                     ? drawn.Of("effect.bmp", c.cell.x, c.cell.y, c.cell.w, c.cell.h)
                                     : drawn.Of("effect.bmp");
                if (own.empty()) break;
                ASSERT_EQ(own.size(), 1u);
                const platform::headless::Draw* d = own[0];
                ++frames;
                if (f == 1) {
                    EXPECT_EQ(d->Source(), c.cell);
                    first = d->Colour();
                    EXPECT_EQ(first, c.colour);
                    EXPECT_EQ(d->destBlend == D3DBLEND_ONE, c.additive);
                    EXPECT_EQ(Mirrored(*d), c.mirrored);
                    EXPECT_TRUE(d->linearFilter);
                    if (c.width1 > 0) {
                        EXPECT_NEAR(DrawnWidth(*d), c.width1, 0.01f);
                    }
                } else {
                    if (!nextCell && !(d->Source() == c.cell)) nextCell = f;
                    if (!fadeFrom && d->Colour() != first) fadeFrom = f;
                    if (f == 2 && c.width2 > 0) {
                        EXPECT_NEAR(DrawnWidth(*d), c.width2, 0.01f);
                    }
                }
            }
            EXPECT_GE(frames, c.shortest);
            EXPECT_LE(frames, c.longest);
            EXPECT_EQ(nextCell, c.nextCell);
            EXPECT_EQ(fadeFrom, c.fadeFrom);
            std::vector<std::pair<std::string, int>> sounds;
            for (const platform::headless::PlayedSound& p : platform::headless::PlayedSounds())
                sounds.emplace_back(p.name, p.frame);
            if (c.sound) {
                ASSERT_EQ(sounds.size(), 1u);
                EXPECT_EQ(sounds[0].first, c.sound);
                EXPECT_EQ(sounds[0].second, numbers[c.soundFrame - 1]);
            } else {
                EXPECT_TRUE(sounds.empty());
            }
        }
        manager->Clear();
    });
}

// The icons over a player: the rising one turns as it climbs 2 a frame from
// 50 above the player's feet and then stays 90 above; at its frame 21 the
// steady one takes over 93 above, both following the player.
TEST(EffectManager, TheStatIconsRiseOverTheirPlayerAndStay) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        GetPlayerManager()->AllocPlayers();
        EffectManager* manager = GetEffectManager();
        if (manager->AllocSheets(1)) manager->LoadEffectSheet();
        IDirect3DDevice9* device = GetGraphicsDevice()->device;
        manager->Clear();
        manager->Spawn(8, 0, 0, 0, 1, 3, 0, 0);
        for (int f = 1; f <= 30; ++f) {
            SCOPED_TRACE(f);
            PlayerAt(3, static_cast<float>(200 + f), -10, 180);  // the player walks
            manager->UpdateAll();
            device->BeginScene();
            manager->DrawAll(Camera{});
            device->EndScene();
            GetGraphicsDevice()->Present();
            const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
            const auto rising = drawn.Of("effect.bmp", 95, 288, 48, 48);
            const auto steady = drawn.Of("effect.bmp", 95, 335, 48, 43);
            ASSERT_EQ(rising.size(), 1u);
            const float above = f <= 20 ? 50.0f + 2.0f * static_cast<float>(f - 1) : 90.0f;
            EXPECT_NEAR(CentreY(*rising[0]), -10 - above + 180 - 0.01f + 24 - 0.5f, 0.01f);
            EXPECT_EQ(steady.size(), f >= 21 ? 1u : 0u);
            if (f >= 22) {
                EXPECT_NEAR(CentreY(*steady[0]), -10 - 93 + 180 - 0.01f + 24 - 0.5f, 0.01f);
                float x = 0;
                for (const platform::headless::DrawnVertex& v : steady[0]->vertices) x += v.x / 4;
                EXPECT_NEAR(x, 200 + f + 8 - 0.5f, 0.01f);
            }
        }
    });
}

}  // namespace
