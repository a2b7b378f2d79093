// The points pop-up's sign as the player sees it, on the presented picture:
// a race draws the bottom strip of its frame with depth writes on, a fight
// with them off, and in both the sign must show beside its digits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "chara/race_cpu_data.h"
#include "foundation/game_info.h"
#include "foundation/sprite_sheet.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "match/race_scene.h"
#include "match/stage_set.h"
#include "platform/d3d/draw_record.h"
#include "platform/d3d/headless_frame.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/platform/text/test_device.h"
#include "tests/support/harness.h"

namespace {

constexpr int kGaugeDigits = 3;  // the gauge sheet's strip of digits and signs

enum class Match { Race, Fight };

struct PopupCase {
    const char* name;
    Match match;
    bool intro;  // the race's start or the fight's intro, else the match proper
    int seat;
    std::int16_t shown;
};

const PopupCase kPopups[] = {
    {"a false start's loss in the race's start, seat 1", Match::Race, true, 0, -15},
    {"a section's gain in the race, seat 3", Match::Race, false, 2, 20},
    {"a loss in the race, seat 4", Match::Race, false, 3, -1},
    {"a gain in the fight's intro, seat 2", Match::Fight, true, 1, 10},
    {"a loss in the fight, seat 4", Match::Fight, false, 3, -5},
    {"a gain in the fight, seat 1", Match::Fight, false, 0, 200},
};

// One block of the gauge picture, at (u, v), the size of a digit.
struct Block {
    const text_test::Texels* gauge;
    int u, v, w, h;
    std::uint32_t At(int i, int j) const { return gauge->At(static_cast<UINT>(u + i), static_cast<UINT>(v + j)); }
};

bool Opaque(std::uint32_t texel) { return (texel >> 24) == 0xFF; }
bool Same(std::uint32_t a, std::uint32_t b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

// Whether the picture at (x, y) shows the block `own` and not `other`: every
// opaque texel of own as it is, and where own lets the picture through, none
// of other's texels.  Without `other`, own alone.
bool Shows(const platform::headless::PresentedFrame& picture, int x, int y, const Block& own,
           const Block* other = nullptr) {
    int opaque = 0;
    for (int j = 0; j < own.h; ++j)
        for (int i = 0; i < own.w; ++i) {
            const std::uint32_t seen = picture.At(x + i, y + j);
            if (Opaque(own.At(i, j))) {
                ++opaque;
                if (!Same(seen, own.At(i, j))) return false;
            } else if (other && Opaque(other->At(i, j)) && Same(seen, other->At(i, j))) {
                return false;
            }
        }
    return opaque > 0;
}

// Whether two blocks differ where either is opaque.
bool Differ(const Block& a, const Block& b) {
    for (int j = 0; j < a.h; ++j)
        for (int i = 0; i < a.w; ++i)
            if (Opaque(a.At(i, j)) != Opaque(b.At(i, j)) || (Opaque(a.At(i, j)) && !Same(a.At(i, j), b.At(i, j))))
                return true;
    return false;
}

void SetShown(int seat, std::int16_t shown) {
    PlayerManager* manager = GetPlayerManager();
    MotionState s;
    manager->GetState(&s, seat);
    s.pointsShown = shown;
    s.pointsAge = 0;
    s.pendingPoints = 0;
    manager->SetState(s, seat);
}

// The picture of the frame after the seat's pop-up was set, checked against
// the scene's own gauge texture: the sign of its kind shows, the other does
// not, and so do the digits' first place.
void CheckSign(PlayScene& scene, const PopupCase& c) {
    SetShown(c.seat, c.shown);
    platform::headless::SetRasterising(true);
    ASSERT_EQ(titletest::Frame(scene), 0);
    MotionState s;
    GetPlayerManager()->GetState(&s, c.seat);
    ASSERT_EQ(s.pointsShown, c.shown) << "the pop-up still shows";
    const platform::headless::PresentedFrame picture = platform::headless::LastPresentedFrame();
    ASSERT_FALSE(picture.Empty());
    const SpriteSheet& sheet = scene.hudSheets[1];
    ASSERT_NE(sheet.texture, nullptr);
    const text_test::Texels gauge = text_test::ReadTexture(sheet.texture);
    ASSERT_GT(gauge.width, 0u);
    const SpriteCell& cell = sheet.cells[kGaugeDigits];
    const int u = static_cast<int>(cell.x), v = static_cast<int>(cell.y);
    const int w = static_cast<int>(cell.w), h = static_cast<int>(cell.h);
    const Block plus{&gauge, u + 90, v + 11, w, h}, minus{&gauge, u + 90, v + 22, w, h};
    ASSERT_TRUE(Differ(plus, minus)) << "the two signs can be told apart";
    const int x = 157 * c.seat + 64;
    if (c.shown > 0)
        EXPECT_TRUE(Shows(picture, x, 460, plus, &minus)) << "the plus sign";
    else
        EXPECT_TRUE(Shows(picture, x, 460, minus, &plus)) << "the minus sign";
    const int n = std::abs(c.shown);
    const int first = n >= 100 ? n / 100 : n >= 10 ? n / 10 : n;
    EXPECT_TRUE(Shows(picture, x + 9, 460, Block{&gauge, u + 9 * first, v, w, h})) << "its first digit";
}

// The fight's programme of one match, made a race.
void SetUpRace() {
    fighttest::SetUpTeams();
    GetGameInfo()->eventScene[0] = 6;
    GetStageSet()->Destroy();
    GetRaceCPUDataSet()->Destroy();
}

void RaceCase(const PopupCase& c) {
    titletest::StartTitle();
    SetUpRace();
    RaceScene scene;
    ASSERT_EQ(scene.Run(), 0);  // the load
    for (int f = 0; f < 20; ++f) ASSERT_EQ(titletest::Frame(scene), 0);
    if (!c.intro) titletest::FramesUntil(scene, RaceScene::kRace, 400);
    ASSERT_EQ(scene.subState, c.intro ? RaceScene::kStart : RaceScene::kRace);
    CheckSign(scene, c);
}

void FightCase(const PopupCase& c) {
    titletest::StartTitle();
    fighttest::SetUpTeams();
    KakutouScene scene;
    ASSERT_EQ(titletest::Frame(scene), 0);  // the load
    fighttest::UseBaseFighters();
    const int frames = c.intro ? 20 : 200;
    for (int f = 0; f < frames; ++f) ASSERT_EQ(titletest::Frame(scene), 0);
    ASSERT_EQ(scene.subState, c.intro ? 2 : 3);
    CheckSign(scene, c);
}

TEST(PointsPopup, TheSignShowsOnThePictureInRacesAndFights) {
    titletest::DataFolder();
    for (const PopupCase& c : kPopups) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            if (c.match == Match::Race)
                RaceCase(c);
            else
                FightCase(c);
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        });
    }
}

}  // namespace
