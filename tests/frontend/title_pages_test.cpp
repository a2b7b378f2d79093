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

// The picture of the menu with the cursor on `item`: the two full pictures,
// the row bars, the items, the help line of the item and the cursor mark.
void ExpectMenuPicture(const DrawnFrame& frame, int item) {
    EXPECT_EQ(frame.clears, std::vector<D3DCOLOR>{0xFF000000u});
    // Thirteen draws make up the bare menu: two pictures, four row bars, four items, the bottom
    // bar, one help line and the cursor mark. It is a lower bound because the veil adds another,
    // and it must stop the helper before draws[0] and draws[1] are read.
    ASSERT_GE(frame.draws.size(), 13u);
    EXPECT_EQ(frame.draws[0].textureName, "title.bmp");
    EXPECT_EQ(frame.draws[1].textureName, "titlelogo.bmp");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(frame.draws[i].Source(), (platform::headless::TexelRect{0, 0, 640, 480}));
        EXPECT_EQ(SpriteX(frame.draws[i]), 0.0f);
        EXPECT_EQ(SpriteY(frame.draws[i]), 0.0f);
    }
    const float rows[4] = {236, 285, 310, 359};
    const auto bars = Parts(frame, kRowBar);
    // A failed ASSERT leaves only this helper, so the calling test goes on; here it keeps bars[i]
    // within range.
    ASSERT_EQ(bars.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(SpriteX(*bars[i]), 0.0f);
        EXPECT_EQ(SpriteY(*bars[i]), rows[i]);
        EXPECT_TRUE(DrawsPartAt(frame, kMenuItem[i], 114, rows[i])) << "item " << i;
    }
    EXPECT_TRUE(DrawsPartAt(frame, kBottomBar, 0, 408));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Parts(frame, kMenuHelp[i]).size(), i == item ? 1u : 0u) << "help line " << i;
    EXPECT_TRUE(DrawsPartAt(frame, kMenuHelp[item], 470, 408));
    // The marks need a table of their own: they stand 5 px above their rows, except the second,
    // which is 6 px above (279 against 285).
    const float marks[4] = {231, 279, 305, 354};
    EXPECT_TRUE(DrawsPartAt(frame, kCursorMark, 84, marks[item]));
}

TEST(TitleMenu, FadesInAndIgnoresInputForThirtyFramesAfterTheIntro) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(1);
        TitleScene scene;
        Frame(scene);
        Pad(0, 0, 0, {4});  // player 1's pause ends the intro
        Frame(scene);
        // The pause button is let go before the counted frames, so the keyboard is the only input
        // the loop changes.
        PadCentred(0);
        ASSERT_EQ(scene.subState, TitleScene::kMenu);
        // Menu frames 1..30: Enter pressed on every even one (the 30th
        // included), released on the odd ones, so each press is a new edge;
        // down with it from the 20th to the 28th.  A white veil fades out over them.
        for (int f = 1; f <= 30; ++f) {
            if (f % 2)
                Keys({});
            else if (f < 20 || f == 30)
                Keys({0x1C});
            else
                Keys({0x1C, 0xD0});
            Frame(scene);
            SCOPED_TRACE("menu frame " + std::to_string(f));
            ASSERT_EQ(scene.subState, TitleScene::kMenu);
            const DrawnFrame frame = Drawn();
            ExpectMenuPicture(frame, 0);
            const auto veil = frame.Untextured();
            // The veil loses 9 a frame: 246 on frame 1, 3 on frame 28, and -6 on frame 29. Frames
            // 29 and 30 therefore have no veil, though input is still ignored.
            const int alpha = 255 - 9 * f;
            if (alpha > 0) {
                ASSERT_EQ(veil.size(), 1u);
                // This compares addresses, not contents: the veil has to be the very last entry of
                // frame.draws, and so be drawn after the whole menu.
                EXPECT_EQ(veil[0], &frame.draws.back()) << "over everything";
                EXPECT_EQ(veil[0]->Colour(), (static_cast<D3DCOLOR>(alpha) << 24) | 0xFFFFFFu);
                EXPECT_EQ(veil[0]->Left(), 0.0f);
                EXPECT_EQ(veil[0]->Top(), 0.0f);
                EXPECT_EQ(veil[0]->Width(), 640.0f);
                EXPECT_EQ(veil[0]->Height(), 480.0f);
            } else {
                EXPECT_TRUE(veil.empty());
                EXPECT_EQ(frame.draws.size(), 13u);
            }
        }
        // Down was up on frame 30, so this is a new edge. The cursor landing on item 1 also shows
        // that the earlier presses were dropped and not kept for later.
        Keys({0xD0});
        Frame(scene);  // the 31st frame takes a new press
        ExpectMenuPicture(Drawn(), 1);
        Keys({});
        Frame(scene);
        Keys({0x1C});
        Frame(scene);
        EXPECT_EQ(scene.subState, TitleScene::kKeyConfig);
    });
}

// The first four numbers are stored before the visit. Carry and bestStep count steps of the
// four-step sequence, and the menu shows them as quarters, so a carry of 3 is .75. Each entry of a
// row pairs a position with the figure there: figures stand 11 px apart, with 4 px after the
// point.
struct CounterShowCase {
    const char* name;
    std::int32_t total;
    std::int16_t carry;
    std::int32_t best;
    std::int16_t bestStep;
    const char* taps;  // on the intro, with player 1's pad
    // The rows of figures on the menu: best, total, this visit; all empty
    // when they are not shown.
    const char* bestRow;
    const char* totalRow;
    const char* visitRow;
};

// Steps are added to the carry, and four of them make a completion. In the second case 3 carried +
// 2 entered = 5, so one more completion and a quarter: 40 + 1 + 1.25 = 42.25. In the third,
// 999999998 + 3 is held at 999999999, while the single step still shows as .25.
const CounterShowCase kCounterShowCases[] = {
    {"hidden without a completion", 40, 3, 2, 1, "UDA", "", "", ""},
    {"a best of 12000 shows 9999", 40, 3, 12000, 1, "UDABUD",
     "545:9 556:9 567:9 578:9 589:. 593:2 604:5",  // 9999.25
     "567:4 578:2 589:. 593:2 604:5",              // 40 + 1 + a carried step: 42.25
     "594:1 605:. 609:5 620:0"},                    // 1.50
    {"a new best and a full total", 999999998, 0, 0, 0, "UDABUDABUDABU",
     "578:3 589:. 593:2 604:5",
     "490:9 501:9 512:9 523:9 534:9 545:9 556:9 567:9 578:9 589:. 593:2 604:5",
     "594:3 605:. 609:2 620:5"},
    {"three steps show as three quarters", 40, 3, 0, 0, "UDABUDA",
     "578:1 589:. 593:7 604:5",          // a new best: 1.75
     "567:4 578:2 589:. 593:5 604:0",    // 40 + 1 + the carried 3 + 3 steps: 42.50
     "594:1 605:. 609:7 620:5"},         // 1.75
};

TEST(TitleMenu, CountersAreShownOnlyAfterACompletionOnThisVisit) {
    DataFolder();
    for (const CounterShowCase& c : kCounterShowCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StoreCounters(c.total, c.carry, c.best, c.bestStep);
            StartTitle(1);
            TitleScene scene;
            VisitIntro(scene, c.taps);
            ASSERT_EQ(scene.subState, TitleScene::kMenu);
            // Forty frames outlast the veil, so the figures are read from a settled menu.
            for (int i = 0; i < 40; ++i) Frame(scene);
            const DrawnFrame frame = Drawn();
            // The case's own best row decides whether the two labels are expected, so figures and
            // labels must appear or vanish together.
            const bool shown = *c.bestRow != 0;
            EXPECT_EQ(FigureRow(frame, 380), c.bestRow);
            EXPECT_EQ(FigureRow(frame, 394), c.totalRow);
            EXPECT_EQ(FigureRow(frame, 450), c.visitRow);
            if (shown) {
                EXPECT_TRUE(DrawsPartAt(frame, kBestLabel, 616, 380));
                EXPECT_TRUE(DrawsPartAt(frame, kTotalLabel, 616, 394));
            } else {
                EXPECT_TRUE(Parts(frame, kBestLabel).empty());
                EXPECT_TRUE(Parts(frame, kTotalLabel).empty());
            }
        });
    }
}

// In eventScene 6 is a race and 9 a fight. The flags follow the mode page's four switches from top
// to bottom.
struct ProgrammeCase {
    const char* name;
    const char* taps;  // from the main menu; the last one is the start item
    std::int16_t humanPlayers;
    std::int16_t eventScene[2];
    std::int16_t eventMatches[2];
    std::uint8_t ruleFlags[4];
};

// Adjacent strings join into one sequence, split here by stage. In the second case ARRA picks
// three players; RDDDLDDA turns the first and last switches and goes on; ARDRB makes the first
// event a fight and takes its count from 3 to 4; DADLLLLLB takes the second count from 5 down
// through 1 to 9; DDA reaches start and presses it.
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
            StartTitle(1);
            TitleScene scene;
            ToMenu(scene);
            const std::string taps = c.taps;
            // Every tap but the last must return 0, so a sequence that starts the game too early
            // fails at that tap.
            for (std::size_t i = 0; i + 1 < taps.size(); ++i)
                ASSERT_EQ(Tap(scene, taps[i]), 0) << "tap " << i << " '" << taps[i] << "'";
            // These two checks put the cursor on the start row first, so a wrong route is not
            // mistaken for a wrong return value.
            ASSERT_EQ(scene.subState, TitleScene::kRulesPage);
            ASSERT_EQ(scene.RulesRow(), 3);
            EXPECT_EQ(Tap(scene, taps.back()), 3);

            const GameInfo* info = GetGameInfo();
            EXPECT_EQ(info->humanPlayers, c.humanPlayers);
            for (int e = 0; e < 2; ++e) {
                EXPECT_EQ(info->eventScene[e], c.eventScene[e]) << "event " << e;
                EXPECT_EQ(info->eventMatches[e], c.eventMatches[e]) << "event " << e;
            }
            // The programme fills two events; the slots after them must stay zero.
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
        StartTitle(1);
        TitleScene scene;
        ToMenu(scene);
        // This is the default route without its final A, which leaves the cursor on start.
        ASSERT_EQ(TapAll(scene, "AAUAU"), 0);
        // The device breaks on the start frame and cannot be reset.
        platform::faults::Arm("IDirect3DDevice9::Present", D3DERR_DRIVERINTERNALERROR, 1);
        platform::faults::Arm("IDirect3DDevice9::Reset", D3DERR_INVALIDCALL, 1);
        // The faults are armed only after the route is walked, so the failing Present belongs to
        // the frame that would otherwise return 3.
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
        // The error_code overload reports a failure in ec instead of throwing out of the test.
        std::filesystem::create_directory_symlink(DataFolder(), "data", ec);
        platform::headless::SetRasterising(false);
        int menuTurns = 0;
        bool sawIntro = false;
        hmtest::GameScript script;
        // The limit keeps a program that never closes from hanging the test; the check on TurnsRun
        // below tells that ending from a real close.
        script.maxTurns = 20000;
        script.onTurn = [&](int) {
            // Other scenes also run under the manager, and the cast gives null for them, so only
            // turns on the title are counted.
            auto* title = dynamic_cast<TitleScene*>(GetSceneManager()->scene);
            if (!title) return;
            if (title->subState == TitleScene::kIntro) sawIntro = true;
            if (title->subState == TitleScene::kMenu) ++menuTurns;
            // Escape is down only while menuTurns is 201 to 219. It is up through the intro and
            // the first 200 menu turns, so the program sees a fresh press, not a key held from the
            // start.
            platform::headless::SetKey(0x01, menuTurns > 200 && menuTurns < 220);
        };
        EXPECT_EQ(hmtest::RunGame(script), 0);
        EXPECT_TRUE(sawIntro);
        EXPECT_GT(menuTurns, 200);
        EXPECT_LT(hmtest::TurnsRun(), 20000);
        EXPECT_TRUE(hmtest::FileExists("Option.dat"));
        // The last frame shown was the menu's.
        const DrawnFrame last = Drawn();
        ASSERT_GE(last.draws.size(), 2u);
        EXPECT_EQ(last.draws[0].textureName, "title.bmp");
        EXPECT_EQ(last.draws[1].textureName, "titlelogo.bmp");
        // The script sends no other key, so the cursor is still on the first item.
        EXPECT_TRUE(DrawsPartAt(last, kCursorMark, 84, 231));
    });
}

}  // namespace
