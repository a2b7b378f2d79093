// The result show's effects one at a time, made by the scene and then run
// as the show runs them (the effect manager's step, then its draw at the
// scene's camera): the falling streaks, and each leader's aura and sparks.
// How large each is drawn, that none of them grows, how each moves, and how
// each fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "frontend/result_scene.h"
#include "match/camera.h"
#include "match/effect_manager.h"
#include "platform/core/crt.h"
#include "platform/d3d/draw_record.h"
#include "tests/frontend/select_fixture.h"

namespace {

using namespace selecttest;
using platform::headless::TexelRect;

// One frame of the effects as the show has it: step, then draw.
DrawnFrame EffectsFrame() {
    GetEffectManager()->UpdateAll();
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    EXPECT_TRUE(SUCCEEDED(device->BeginScene()));
    GetEffectManager()->DrawAll(Camera{});
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    return Drawn();
}

std::vector<const Draw*> CellDraws(const DrawnFrame& frame, TexelRect cell) {
    return frame.Of("resultparts.bmp", cell.x, cell.y, cell.w, cell.h);
}

float CentreX(const Draw& d) { return d.Left() + d.Width() / 2 + 0.5f; }
float CentreY(const Draw& d) { return d.Top() + d.Height() / 2 + 0.5f; }

// Opaque grey of level g.
std::uint32_t Grey(std::uint32_t g) { return 0xFF000000u | g << 16 | g << 8 | g; }

// A loaded result scene (its effect sheet made) with nothing in the effect
// manager.
void LoadScene(ResultScene& scene) {
    platform::headless::SetRasterising(false);
    StartGame(0);
    SetTeams({300, 500, 200, 100});
    Frame(scene);
    GetEffectManager()->Clear();
}

// A streak falls from 960 above the screen at its speed, a streak picture at
// its own size all its life, white for 80 frames and then 25 darker a frame
// over its last ten; it is drawn 90 times.  Each speed the show uses, with
// each picture given, and then at random until every picture has come up.
TEST(ResultEffects, AStreakFallsAtItsSpeedAtItsSizeAndFadesOverItsLastTenFrames) {
    const struct {
        float speed;
        int animation;
    } rows[] = {{40, 0}, {30, 1}, {80, 2}, {120, 3}};
    const TexelRect kStreaks[4] = {{2, 481, 386, 187}, {2, 2, 36, 476}, {41, 2, 31, 476}, {75, 2, 313, 476}};
    DataFolder();
    hmtest::RunInChild([&] {
        ResultScene scene;
        LoadScene(scene);
        // One streak of the speed and the animation (-1 at random) made and
        // followed; the picture it showed.
        const auto follow = [&](unsigned seed, float speed, int given) {
            SCOPED_TRACE(testing::Message() << "speed " << speed << " animation " << given << " seed " << seed);
            GetEffectManager()->Clear();
            // The numbers the streak draws: its picture when not given, then its place across.
            hm::srand(seed);
            const int animation = given >= 0 ? given : hm::rand() % 4;
            const float x = static_cast<float>(hm::rand() % 640);
            hm::srand(seed);
            scene.SpawnSparkle(speed, given);
            const TexelRect cell = kStreaks[animation];
            for (int k = 1; k <= 90; ++k) {
                SCOPED_TRACE(k);
                const DrawnFrame frame = EffectsFrame();
                const auto found = CellDraws(frame, cell);
                EXPECT_EQ(found.size(), 1u);
                if (found.size() != 1) return animation;
                EXPECT_FLOAT_EQ(found[0]->Width(), cell.w);
                EXPECT_FLOAT_EQ(found[0]->Height(), cell.h);
                EXPECT_FLOAT_EQ(CentreX(*found[0]), x + 8);
                EXPECT_FLOAT_EQ(CentreY(*found[0]), -960 + speed * static_cast<float>(k) + 24);
                EXPECT_EQ(found[0]->Colour(), k <= 81 ? 0xFFFFFFFFu : Grey(255 - 25 * (k - 81)));
                EXPECT_TRUE(found[0]->blend && found[0]->destBlend == D3DBLEND_ONE) << "added on";
            }
            EXPECT_TRUE(CellDraws(EffectsFrame(), cell).empty());
            EXPECT_EQ(GetEffectManager()->Count(), 0);
            return animation;
        };
        unsigned seed = 1;
        for (const auto& row : rows) follow(seed++, row.speed, row.animation);
        std::set<int> randomOnes;
        while (randomOnes.size() < 4 && seed < 40) randomOnes.insert(follow(seed++, 30, -1));
        EXPECT_EQ(randomOnes.size(), 4u) << "every picture came up at random";
    });
}

struct TeamRow {
    int team;
    TexelRect aura, spark;
    float shift;  // of the aura from the leader's x
};

const TeamRow kTeams[] = {
    {0, {391, 161, 188, 252}, {391, 2, 103, 156}, -3},
    {1, {582, 161, 188, 252}, {497, 2, 103, 156}, -3},
    {2, {391, 416, 188, 252}, {603, 2, 103, 156}, -8},
    {3, {582, 416, 188, 252}, {709, 2, 103, 156}, -8},
};

// The numbers one SpawnSparkles draws, in its order: four aura widths (0..4
// tenths over 0.8), whether a spark comes, and the spark's place and speed;
// the seed is set again afterwards, for the scene to draw the same.
struct SparklesDraws {
    int scale[4];
    bool spark;
    int dx, dy, dv;
};

SparklesDraws NumbersFor(unsigned seed) {
    hm::srand(seed);
    SparklesDraws d{};
    for (int& s : d.scale) s = hm::rand() % 5;
    d.spark = hm::rand() % 6 == 0;
    if (d.spark) {
        d.dx = hm::rand() % 80;
        d.dy = hm::rand() % 60;
        d.dv = hm::rand() % 10;
    }
    hm::srand(seed);
    return d;
}

// Each team's aura: four of its team's picture drawn once, each stretched
// across by 0.8 to 1.2 and as high as the picture, around a point 4 above
// the leader's feet and 3 (teams 0 and 1) or 8 (teams 2 and 3) to the left,
// in a dark grey that does not fade.
TEST(ResultEffects, EachTeamsAuraIsDrawnOnceAtItsWidthAroundItsLeader) {
    constexpr float kX = 300, kY = 250;
    DataFolder();
    hmtest::RunInChild([] {
        ResultScene scene;
        LoadScene(scene);
        for (const TeamRow& row : kTeams) {
            SCOPED_TRACE(row.team);
            std::set<int> widths;
            for (unsigned seed = 1; seed <= 40; ++seed) {
                SCOPED_TRACE(seed);
                GetEffectManager()->Clear();
                const SparklesDraws d = NumbersFor(seed);
                scene.SpawnSparkles(kX, kY, row.team);
                const DrawnFrame frame = EffectsFrame();
                const auto found = CellDraws(frame, row.aura);
                ASSERT_EQ(found.size(), 4u);
                std::vector<float> drawnWidths, wanted;
                for (const Draw* aura : found) {
                    drawnWidths.push_back(aura->Width());
                    EXPECT_FLOAT_EQ(aura->Height(), 252);
                    EXPECT_NEAR(CentreX(*aura), kX + row.shift + 8, 1e-3f);
                    EXPECT_NEAR(CentreY(*aura), kY - 4 + 24, 1e-3f);
                    EXPECT_EQ(aura->Colour(), 0xFF202020u);
                }
                for (int s : d.scale) {
                    wanted.push_back(188 * (0.8f + 0.1f * static_cast<float>(s)));
                    widths.insert(s);
                }
                std::sort(drawnWidths.begin(), drawnWidths.end());
                std::sort(wanted.begin(), wanted.end());
                for (std::size_t i = 0; i < wanted.size(); ++i) EXPECT_NEAR(drawnWidths[i], wanted[i], 1e-3f) << i;
                EXPECT_TRUE(CellDraws(EffectsFrame(), row.aura).empty()) << "drawn once";
            }
            EXPECT_EQ(widths.size(), 5u) << "every width came up";
        }
    });
}

// Now and then a spark of the team's own picture: within 40 across and 30
// up or down of the aura's point, falling 11 to 20 a frame, at the
// picture's size all its life, mid grey for its first 7 frames and then 3
// darker a frame; it is drawn 42 times.
TEST(ResultEffects, EachTeamsSparkFallsAtItsSizeAndFadesFromMidGrey) {
    constexpr float kX = 400, kY = 200;
    DataFolder();
    hmtest::RunInChild([] {
        ResultScene scene;
        LoadScene(scene);
        for (const TeamRow& row : kTeams) {
            SCOPED_TRACE(row.team);
            GetEffectManager()->Clear();
            unsigned seed = 1;
            while (!NumbersFor(seed).spark) ++seed;
            const SparklesDraws d = NumbersFor(seed);
            scene.SpawnSparkles(kX, kY, row.team);
            const float x = kX + row.shift + static_cast<float>(d.dx) - 40;
            const float y = kY - 4 + static_cast<float>(d.dy) - 30;
            const float fall = static_cast<float>(20 - d.dv);
            for (int k = 1; k <= 42; ++k) {
                SCOPED_TRACE(k);
                const DrawnFrame frame = EffectsFrame();
                const auto found = CellDraws(frame, row.spark);
                ASSERT_EQ(found.size(), 1u);
                EXPECT_FLOAT_EQ(found[0]->Width(), 103);
                EXPECT_FLOAT_EQ(found[0]->Height(), 156);
                EXPECT_FLOAT_EQ(CentreX(*found[0]), x + 8);
                EXPECT_FLOAT_EQ(CentreY(*found[0]), y + fall * static_cast<float>(k) + 24);
                EXPECT_EQ(found[0]->Colour(), k <= 7 ? 0xFF808080u : Grey(128 - 3 * (k - 7)));
                EXPECT_TRUE(found[0]->blend && found[0]->destBlend == D3DBLEND_ONE) << "added on";
            }
            EXPECT_TRUE(CellDraws(EffectsFrame(), row.spark).empty());
            EXPECT_EQ(GetEffectManager()->Count(), 0);
        }
    });
}

}  // namespace
