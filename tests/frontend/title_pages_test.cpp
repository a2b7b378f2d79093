// The title's main menu, player-count, mode and rules pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/scene_manager.h"
#include "foundation/sound_effect_bank.h"
#include "frontend/chara_graphic_cache.h"
#include "platform/d3d/headless_frame.h"
#include "tests/frontend/title_fixture.h"

namespace {

using namespace titletest;

TEST(TitleMenu, IgnoresInputForThirtyFramesAfterTheIntro) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(1);
        TitleScene scene;
        Frame(scene);
        Pad(0, 0, 0, {4});  // player 1's pause ends the intro
        Frame(scene);
        PadCentred(0);
        ASSERT_EQ(scene.subState, TitleScene::kMenu);
        // Menu frames 1..30: Enter pressed on every even one (the 30th
        // included), released on the odd ones, so each press is a new edge.
        for (int f = 1; f <= 30; ++f) {
            if (f % 2)
                Keys({});
            else
                Keys({0x1C});
            Frame(scene);
            ASSERT_EQ(scene.subState, TitleScene::kMenu) << "menu frame " << f;
            ASSERT_EQ(scene.MenuCursor(), 0) << "menu frame " << f;
        }
        Keys({0xD0});
        Frame(scene);  // the 31st frame takes a new press
        EXPECT_EQ(scene.MenuCursor(), 1);
        Keys({});
        Frame(scene);
        Keys({0x1C});
        Frame(scene);
        EXPECT_EQ(scene.subState, TitleScene::kKeyConfig);
    });
}

struct ProgrammeCase {
    const char* name;
    const char* taps;  // from the main menu; the last one is the start item
    std::int16_t humanPlayers;
    std::int16_t eventScene[2];
    std::int16_t eventMatches[2];
    std::uint8_t ruleFlags[4];
};

const ProgrammeCase kProgrammeCases[] = {
    {"the defaults", "AAUAUA", 1, {6, 9}, {3, 5}, {0, 0, 1, 0}},
    {"three players, two flags, a fight and nine matches",
     "ARRA" "RDDDLDDA" "ARDRB" "DADLLLLLB" "DDA",
     3, {9, 9}, {4, 9}, {1, 0, 1, 1}},
    {"restores put back only their own block",
     "ALA" "RLRDRDDDADA" "ARBDDA" "UADRRB" "DDA",
     4, {6, 9}, {3, 7}, {0, 0, 1, 0}},
    {"counts wrap and B steps back a page at a time",
     "AABB" "AAUA" "ADRRRRRRRBB" "A" "UA",
     1, {6, 9}, {1, 5}, {0, 0, 1, 0}},
    {"left and right together count down", "AAUA" "ADXXBUA", 1, {6, 9}, {1, 5}, {0, 0, 1, 0}},
};

TEST(TitlePages, KeySequencesSetTheProgrammeAndStartReturnsTeamSelect) {
    DataFolder();
    for (const ProgrammeCase& c : kProgrammeCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartGame(1);
            TitleScene scene;
            ToMenu(scene);
            const std::string taps = c.taps;
            for (std::size_t i = 0; i + 1 < taps.size(); ++i)
                ASSERT_EQ(Tap(scene, taps[i]), 0) << "tap " << i << " '" << taps[i] << "'";
            ASSERT_EQ(scene.subState, TitleScene::kRulesPage);
            ASSERT_EQ(scene.RulesRow(), 3);
            EXPECT_EQ(Tap(scene, taps.back()), 3);

            const GameInfo* info = GetGameInfo();
            EXPECT_EQ(info->humanPlayers, c.humanPlayers);
            for (int e = 0; e < 2; ++e) {
                EXPECT_EQ(info->eventScene[e], c.eventScene[e]) << "event " << e;
                EXPECT_EQ(info->eventMatches[e], c.eventMatches[e]) << "event " << e;
            }
            EXPECT_EQ(info->eventScene[2], 0);
            EXPECT_EQ(info->eventScene[3], 0);
            EXPECT_EQ(info->eventMatches[2], 0);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(info->ruleFlags[k], c.ruleFlags[k]) << "flag " << k;
            EXPECT_EQ(GetSoundEffectBank()->voiceCount, 0) << "the voices stay with the title";
        });
    }
}

TEST(TitlePages, StartFrameReturnsTheDeviceFailureInstead) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(1);
        TitleScene scene;
        ToMenu(scene);
        ASSERT_EQ(TapAll(scene, "AAUAU"), 0);
        // The device breaks on the start frame and cannot be reset.
        platform::faults::Arm("IDirect3DDevice9::Present", D3DERR_DRIVERINTERNALERROR, 1);
        platform::faults::Arm("IDirect3DDevice9::Reset", D3DERR_INVALIDCALL, 1);
        Keys({0x1C});
        EXPECT_EQ(Frame(scene), -1);
        platform::faults::ClearAll();
    });
}

// The real program: boot, then the title; its loader starts the portrait
// loader; Escape on the menu ends the program.
TEST(TitleProgram, OpensOnTheTitleAndEscapeOnTheMenuCloses) {
    DataFolder();
    hmtest::RunInChild([] {
        ASSERT_FALSE(DataFolder().empty());
        std::error_code ec;
        std::filesystem::create_directory_symlink(DataFolder(), "data", ec);
        int menuTurns = 0;
        bool sawIntro = false;
        hmtest::GameScript script;
        script.maxTurns = 20000;
        script.onTurn = [&](int) {
            auto* title = dynamic_cast<TitleScene*>(GetSceneManager()->scene);
            if (!title) return;
            if (title->subState == TitleScene::kIntro) sawIntro = true;
            if (title->subState == TitleScene::kMenu) ++menuTurns;
            platform::headless::SetKey(0x01, menuTurns > 200 && menuTurns < 220);
        };
        EXPECT_EQ(hmtest::RunGame(script), 0);
        EXPECT_TRUE(sawIntro);
        EXPECT_GT(menuTurns, 200);
        EXPECT_LT(hmtest::TurnsRun(), 20000);
        EXPECT_TRUE(hmtest::FileExists("Option.dat"));
    });
}

}  // namespace
