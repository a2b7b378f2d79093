// The runners with companions, one at a time: where a companion starts and
// snaps back to, the spirit's glow in its runner's tint, and a sprite whose
// sheet is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chara/chara_open.h"
#include "chara/race_variants.h"
#include "foundation/graphics_device.h"
#include "platform/d3d/draw_record.h"
#include "tests/frontend/title_fixture.h"
#include "match/effect_manager.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "platform/core/message_box.h"
#include "tests/chara/race_runner_fixture.h"
#include "tests/support/harness.h"

namespace {

using namespace racetest;

void StandAt(PlayerRecord& record, float x, bool right) {
    record.state.inPlay = 1;
    record.state.hitPoints = 100;
    record.state.downFrames = -1;
    record.state.facingRight = right ? 1 : 0;
    record.state.x = x;
    record.state.y = 0;
    record.state.z = 250;
}

// Placed behind the runner at once, then easing; a new section snaps it
// behind again and the flag is cleared.
TEST(RaceVariants, CompanionsStartAndSnapBehindTheirRunner) {
    LoadCourse(Course({}));
    for (bool right : {true, false}) {
        SCOPED_TRACE(right);
        const float behind = right ? -1.0f : 1.0f;
        PlayerRecord record;
        StandAt(record, 500, right);
        RaceCharaKrafi spirit;
        RaceCharaHovastri sprite;
        spirit.AfterAction(&record);
        sprite.AfterAction(&record);
        EXPECT_FLOAT_EQ(spirit.companion[0], 500 + 40 * behind);
        EXPECT_FLOAT_EQ(spirit.companion[1], -40.0f);
        EXPECT_FLOAT_EQ(sprite.companion[0], 500 + 34 * behind);
        EXPECT_EQ(sprite.faceRight, right ? 1 : 0);  // standing still beside it, it faces the same way
        EXPECT_EQ(sprite.pose, 0);
        record.state.x = 900;
        spirit.AfterAction(&record);
        sprite.AfterAction(&record);
        EXPECT_LT(std::fabs(spirit.companion[0] - 900), 400.0f - 1);  // easing, not there yet
        EXPECT_GT(std::fabs(spirit.companion[0] - 900), 250.0f);
        record.state.repositionFlag = 1;
        spirit.AfterAction(&record);
        EXPECT_FLOAT_EQ(spirit.companion[0], 900 + 40 * behind);
        EXPECT_EQ(record.state.repositionFlag, 0);
        record.state.repositionFlag = 1;
        sprite.AfterAction(&record);
        EXPECT_NEAR(sprite.companion[0], 900 + 34 * behind, 0.001f);
        EXPECT_EQ(record.state.repositionFlag, 0);
        // Knocked about, the sprite shows its third pose.
        record.state.action = 31;
        sprite.AfterAction(&record);
        EXPECT_EQ(sprite.pose, 2);
    }
    GetEffectManager()->Clear();
}

// Frame by frame: the spirit eases 15 % of the way to 30 behind and 35 above
// its runner, wobbling by sin a x 0.45 across and cos b x 0.5 in height (a
// one degree a frame, b three quarters); the sprite moves a tenth of the way
// to 34 behind and 21 above, bobbing by sin of two degrees a frame.
TEST(RaceVariants, TheCompanionsEaseAndBobAfterTheirRunner) {
    LoadCourse(Course({}));
    constexpr double kRad = 3.14159265 / 180.0;
    PlayerRecord record;
    StandAt(record, 500, true);
    RaceCharaKrafi spirit;
    RaceCharaHovastri sprite;
    spirit.AfterAction(&record);
    sprite.AfterAction(&record);
    double sx = spirit.companion[0], sy = spirit.companion[1];
    double px = sprite.companion[0], py = sprite.companion[1];
    double a = 0, b = 0, bob = 2;
    record.state.x = 600;
    record.state.y = -10;
    for (int f = 0; f < 60; ++f) {
        SCOPED_TRACE(f);
        spirit.AfterAction(&record);
        sprite.AfterAction(&record);
        sx += std::sin(a * kRad) * 0.45 + (600 - 30 - sx) * 0.15;
        sy += std::cos(b * kRad) * 0.5 + ((-10 - 35) - sy) * 0.15;
        a += 1;
        b += 0.75;
        bob += 2;
        const double tx = 600 - 34, ty = -10 - 21 + std::sin(bob * kRad);
        px += (tx - px) * 0.1;
        py += (ty - py) * 0.1;
        EXPECT_NEAR(spirit.companion[0], sx, 1e-2);
        EXPECT_NEAR(spirit.companion[1], sy, 1e-2);
        EXPECT_NEAR(sprite.companion[0], px, 1e-2);
        EXPECT_NEAR(sprite.companion[1], py, 1e-2);
        EXPECT_EQ(sprite.pose, 0);
        // Still 8 or more from its target and moving right: it faces right.
        if (f < 3) {
            EXPECT_EQ(sprite.faceRight, 1);
        }
    }
    GetEffectManager()->Clear();
}

// The glow takes an eighth of the runner's tint; a runner who has left the
// field keeps its spirit easing after it, glowing and puffing (with the puff's
// draws), since its record and sheets last the whole match.
TEST(RaceVariants, TheSpiritGlowsInItsRunnersTintAndGoesOnAfterItLeaves) {
    LoadCourse(Course({}));
    EffectManager* effects = GetEffectManager();
    effects->Clear();
    PlayerRecord record;
    StandAt(record, 500, true);
    record.effectSheet = std::make_unique<EffectSheet>();
    record.state.tint = 0xFF8040F8;
    RaceCharaKrafi spirit;
    spirit.AfterAction(&record);
    ASSERT_EQ(effects->Count(), 2);  // the glow and a puff
    bool glow = false;
    for (const auto& e : effects->effects) {
        if (e->life == 4) {
            glow = true;
            EXPECT_EQ(e->colour, 0xFF10081Fu);
            EXPECT_EQ(e->ownSheets, record.effectSheet.get());
        }
        // Both where the spirit first stands: 40 behind its runner and 40 up.
        EXPECT_EQ(e->x, 460.0f);
        EXPECT_EQ(e->y, -40.0f);
        EXPECT_EQ(e->z, 250.0f);
        EXPECT_EQ(e->flip, 0);
    }
    EXPECT_TRUE(glow);
    effects->Clear();
    {
        // Behind a runner facing left is to its right, the pictures mirrored.
        PlayerRecord left;
        StandAt(left, 500, false);
        left.effectSheet = std::make_unique<EffectSheet>();
        RaceCharaKrafi leftSpirit;
        leftSpirit.AfterAction(&left);
        ASSERT_EQ(effects->Count(), 2);
        for (const auto& e : effects->effects) {
            EXPECT_EQ(e->x, 540.0f);
            EXPECT_EQ(e->y, -40.0f);
            EXPECT_EQ(e->flip, 1);
        }
        effects->Clear();
    }
    record.state.leftField = 1;
    record.state.actionFrames = 0;
    const float x = spirit.companion[0];
    record.state.x = -1000;
    hm::srand(7);
    spirit.AfterAction(&record);  // an even frame: the puff draws its drift twice and its angle
    const int after = hm::rand();
    EXPECT_EQ(effects->Count(), 2);
    EXPECT_LT(spirit.companion[0], x);
    hm::srand(7);
    for (int k = 0; k < 3; ++k) hm::rand();
    EXPECT_EQ(after, hm::rand());
    effects->Clear();
}

// The runners who cannot swim leave the section where the water reaches
// their heads: when the water test reports no distance left (the surface
// 32 or more above their feet, within a pixel), not while they wade.  They
// lose a fifth of their hit points once, with a splash 30 above and 20 in
// front of them; any other runner wades on.
TEST(RaceVariants, NonSwimmersLeaveWhereTheWaterReachesTheirHeads) {
    enum Who { kQuistel, kUlbrosk, kPlain };
    struct Case {
        const char* name;
        Who who;
        float surface;  // the water's, over the floor at 0
        std::int16_t distance;
        bool leaves;
    };
    const Case cases[] = {
        {"over its head", kQuistel, -32, -1, true},
        {"less than a pixel below that", kQuistel, -31.5f, -1, true},
        {"a pixel below: wading", kQuistel, -31, 1, false},
        {"knee deep", kUlbrosk, -10, 22, false},
        {"the other one, over its head", kUlbrosk, -32, -1, true},
        {"a swimmer over its head", kPlain, -32, -1, false},
        {"a surface above the probe's reach is not met", kQuistel, -33, 0, false},
    };
    EffectManager* effects = GetEffectManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadCourse(Course({hm::tools::StageBox(10, {-200, c.surface, kFront}, 3000, kBack)}));
        effects->Clear();
        std::unique_ptr<RaceChara> runner;
        if (c.who == kQuistel) runner = std::make_unique<RaceCharaQuistel>();
        if (c.who == kUlbrosk) runner = std::make_unique<RaceCharaUlbrosk>();
        if (c.who == kPlain) runner = std::make_unique<RaceChara>();
        PlayerRecord record;
        StandAt(record, 500, false);
        runner->AfterAction(&record);
        EXPECT_EQ(record.state.waterDistance, c.leaves ? 0 : c.distance);  // leaving starts afresh
        EXPECT_EQ(record.state.leftField, c.leaves ? 1 : 0);
        EXPECT_EQ(record.state.action, c.leaves ? 65 : 0);
        EXPECT_FLOAT_EQ(record.state.hitPoints, c.leaves ? 80.0f : 100.0f);
        if (c.leaves) {
            ASSERT_EQ(effects->Count(), 1);
            const Effect& splash = *effects->effects.front();
            EXPECT_EQ(splash.animIndex, 2);
            EXPECT_EQ(splash.x, 500.0f);
            EXPECT_EQ(splash.y, -30.0f);
            EXPECT_EQ(splash.z, 270.0f);
            EXPECT_EQ(splash.flip, 0);
            // Gone, it is not taken again.
            record.state.x = 500;
            runner->AfterAction(&record);
            EXPECT_FLOAT_EQ(record.state.hitPoints, 80.0f);
            EXPECT_EQ(effects->Count(), 1);
        } else {
            EXPECT_EQ(effects->Count(), 0);
        }
    }
    effects->Clear();
}

// The sprite turns with its runner: crossing over to its new place behind,
// it faces the way it moves until it is within 8 of it, and a turn (its
// second pose) runs for six frames from the frame it comes within 12 facing
// the other way.  Lagging deeper than its runner by more than 1 it shows
// the second pose too; shallower, not.
TEST(RaceVariants, TheSpriteTurnsWithItsRunnerAndLeansInDepth) {
    LoadCourse(Course({}));
    PlayerRecord record;
    StandAt(record, 500, true);
    RaceCharaHovastri sprite;
    for (int f = 0; f < 200; ++f) sprite.AfterAction(&record);
    ASSERT_NEAR(sprite.companion[0], 466.0f, 0.01f);
    record.state.facingRight = 0;  // its place is now 534: 68 away
    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE(n);
        sprite.AfterAction(&record);
        const float gap = 68.0f * std::pow(0.9f, static_cast<float>(n));
        ASSERT_NEAR(std::fabs(534.0f - sprite.companion[0]), gap, 0.01f);
        EXPECT_EQ(sprite.faceRight, n <= 20 ? 1 : 0);  // within 8 from the 21st frame
        const bool turning = n >= 17 && n <= 22;       // within 12 from the 17th
        EXPECT_EQ(sprite.turnFrames, turning ? n - 16 : 0);
        EXPECT_EQ(sprite.pose, turning ? 1 : 0);
    }
    for (float dz : {-10.0f, 10.0f}) {
        SCOPED_TRACE(dz);
        record.state.z += dz;
        int leaning = 0;
        for (int f = 0; f < 60; ++f) {
            sprite.AfterAction(&record);
            const bool deeper = sprite.companion[2] - record.state.z > 1.0f;
            EXPECT_EQ(sprite.pose, deeper ? 1 : 0);
            leaning += deeper ? 1 : 0;
        }
        EXPECT_EQ(leaning, dz < 0 ? 21 : 0);  // 10 x 0.9^n falls to 1 after 21 frames
    }
}

TEST(RaceVariants, ASpriteWithoutItsSheetIsReportedAndNotDrawn) {
    hmtest::RunInChild([] {
        LoadCourse(Course({}));
        // Also after its runner has left the field: the sprite is still drawn then.
        for (std::uint8_t left : {0, 1}) {
            SCOPED_TRACE(left);
            PlayerRecord record;
            StandAt(record, 500, true);
            record.state.leftField = left;
            record.leftSheets.reset();
            record.rightSheets.reset();
            RaceCharaHovastri sprite;
            sprite.AfterAction(&record);
            platform::headless::ClearMessageBoxes();
            EXPECT_FALSE(sprite.PreDraw(&record, Camera{0, 0}));
            EXPECT_FALSE(sprite.DrawShadow(&record, Camera{0, 0}));
            EXPECT_EQ(hmtest::BoxTexts(), (std::vector<std::string>{"NULLポインタ", "NULLポインタ"}));
        }
    });
}

// The sprite is drawn from its runner's sheet the way it faces, its pose's
// 40 x 40 cell of the row at 880, and its shadow the same cell squashed to
// 0.7 across and 0.2 down, black, the less opaque the higher the sprite
// flies over the course (180 less its height, never below 0), lifted 32
// over water.
TEST(RaceVariants, TheSpriteAndItsShadowAreDrawnByItsHeight) {
    const struct {
        const char* name;
        float floor;  // the runner stands on it
        bool water;
        int alpha;    // of the shadow
    } cases[] = {
        {"over the course's floor", 0, false, 160},
        {"100 higher", -100, false, 60},
        {"over water", -100, true, 60},
        {"170 higher", -170, false, 0},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        titletest::StartTitle();
        float dryTop = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<Record> course = {hm::tools::StageBox(2, {-200, c.floor, kFront}, 3000, kBack)};
            if (c.water) course.push_back(hm::tools::StageBox(10, {-200, c.floor, kFront}, 3000, kBack));
            LoadCourse(course);
            PlayerRecord record;
            StandAt(record, 500, true);
            record.state.y = c.floor;
            record.leftSheets = std::make_unique<SpriteSheet[]>(2);
            record.rightSheets = std::make_unique<SpriteSheet[]>(2);
            ASSERT_TRUE(CharaOpen().GetTex(19, 0, &record.leftSheets[0], &record.rightSheets[0], false));
            RaceCharaHovastri sprite;
            sprite.AfterAction(&record);
            IDirect3DDevice9* device = GetGraphicsDevice()->device;
            ASSERT_TRUE(SUCCEEDED(device->BeginScene()));
            EXPECT_FALSE(sprite.DrawShadow(&record, Camera{0, 0}));
            EXPECT_FALSE(sprite.PreDraw(&record, Camera{0, 0}));
            device->EndScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
            const platform::headless::DrawnFrame frame = platform::headless::LastDrawnFrame();
            const auto draws = frame.Of("hovastri00r.bmp");
            ASSERT_EQ(draws.size(), 2u);
            const platform::headless::Draw& shadow = *draws[0];
            const platform::headless::Draw& body = *draws[1];
            EXPECT_EQ(body.Source(), (platform::headless::TexelRect{0, 880, 40, 40}));
            EXPECT_EQ(shadow.Source(), body.Source());
            EXPECT_EQ(body.Colour(), 0xFFFFFFFFu);
            EXPECT_EQ(shadow.Colour() & 0xFFFFFFu, 0u) << "black";
            EXPECT_EQ(shadow.Alpha(), c.alpha);
            EXPECT_NEAR(shadow.Width(), 28.0f, 0.01f);
            EXPECT_NEAR(shadow.Height(), 8.0f, 0.01f);
            if (c.floor == -100 && !c.water) dryTop = shadow.Top();
            if (c.water) {
                EXPECT_NEAR(shadow.Top(), dryTop - 32, 0.01f);
            }
        }
    });
}

}  // namespace
