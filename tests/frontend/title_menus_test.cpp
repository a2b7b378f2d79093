// Every menu of the title and its pages: the cursor wraps both ways through
// every row, tab or choice, and each position shows its own mark and help.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/frontend/select_fixture.h"

namespace {

using namespace titletest;

struct WrapCase {
    const char* name;
    const char* reach;  // taps from the main menu
    int page;
    char back, forward;
    int count;
    // What the page draws with its cursor at `position`.
    std::function<void(const DrawnFrame&, int position)> shows;
};

void MarkAt(const DrawnFrame& frame, float x, float y) { EXPECT_TRUE(DrawsPartAt(frame, kCursorMark, x, y)); }

// The field arrows of the rules page around the field being edited.
void ArrowsAt(const DrawnFrame& frame, float leftX, float y) {
    EXPECT_TRUE(DrawsPartAt(frame, kLeftArrow, leftX, y));
    EXPECT_TRUE(DrawsPartAt(frame, kRightArrow, 461, y));
}

const WrapCase kWrapCases[] = {
    {"main menu", "", TitleScene::kMenu, 'U', 'D', 4,
     [](const DrawnFrame& f, int i) {
         const float marks[4] = {231, 279, 305, 354};
         MarkAt(f, 84, marks[i]);
         for (int k = 0; k < 4; ++k) EXPECT_EQ(Parts(f, kMenuHelp[k]).size(), k == i ? 1u : 0u) << "help " << k;
         EXPECT_TRUE(DrawsPartAt(f, kMenuHelp[i], 470, 408));
     }},
    {"player count", "A", TitleScene::kPlayerCount, 'L', 'R', 4,
     [](const DrawnFrame& f, int i) {
         MarkAt(f, 85, 294);
         EXPECT_TRUE(DrawsPartAt(f, kBottomBar, 0, 300));
         EXPECT_TRUE(DrawsPartAt(f, kCountCaption, 117, 300));
         // The chosen count from the upper row of choices, the others from the lower.
         for (int k = 0; k < 4; ++k)
             EXPECT_TRUE(DrawsPartAt(f, RowPiece(1.0f + 68 * k, k == i ? 101.0f : 121.0f, 68), 246.0f + 68 * k, 300))
                 << "choice " << k;
     }},
    {"mode page", "AA", TitleScene::kModePage, 'U', 'D', 6,
     [](const DrawnFrame& f, int i) {
         const float marks[6] = {184, 209, 234, 259, 304, 349};
         MarkAt(f, 83, marks[i]);
     }},
    {"rules page rows", "AAUA", TitleScene::kRulesPage, 'U', 'D', 4,
     [](const DrawnFrame& f, int i) {
         const float marks[4][2] = {{101, 176}, {101, 259}, {82, 352}, {255, 393}};
         MarkAt(f, marks[i][0], marks[i][1]);
         EXPECT_TRUE(Parts(f, kLeftArrow).empty());
     }},
    {"first event's fields", "AAUAA", TitleScene::kRulesPage, 'U', 'D', 2,
     [](const DrawnFrame& f, int i) {
         MarkAt(f, 246, i == 0 ? 172 : 190);
         ArrowsAt(f, i == 0 ? 354 : 397, i == 0 ? 178 : 197);
     }},
    {"second event's fields", "AAUADA", TitleScene::kRulesPage, 'U', 'D', 2,
     [](const DrawnFrame& f, int i) {
         MarkAt(f, 246, i == 0 ? 255 : 273);
         ArrowsAt(f, i == 0 ? 354 : 397, i == 0 ? 261 : 280);
     }},
    {"options", "DDA", TitleScene::kOptions, 'U', 'D', 3,
     [](const DrawnFrame& f, int i) {
         const float marks[3] = {204, 229, 254};
         MarkAt(f, 84, marks[i]);
         for (int k = 0; k < 3; ++k) EXPECT_EQ(Parts(f, kOptionsHelp[k]).size(), k == i ? 1u : 0u) << "help " << k;
         EXPECT_TRUE(DrawsPartAt(f, kOptionsHelp[i], 470, 400));
     }},
    {"key configuration tabs", "DA", TitleScene::kKeyConfig, 'L', 'R', 5,
     [](const DrawnFrame& f, int tab) {
         EXPECT_TRUE(DrawsPartAt(f, tab == 0 ? kTabCaptionBack : kTabCaptionPlayer, 105, 130));
         EXPECT_TRUE(Parts(f, tab == 0 ? kTabCaptionPlayer : kTabCaptionBack).empty());
         EXPECT_TRUE(DrawsPartAt(f, tab == 0 ? kKeysHelpBack : kKeysHelpPlayer, tab == 0 ? 400.0f : 300.0f, 408));
         // The tab's own label beside the caption, none on the back tab.
         for (int t = 1; t <= 4; ++t) {
             const Part label = RowPiece(312.0f + 68 * (t - 1), 41, 68);
             if (t == tab)
                 EXPECT_TRUE(DrawsPartAt(f, label, 167.0f + 68 * t, 130));
             else
                 EXPECT_TRUE(Parts(f, label).empty()) << "label of tab " << t;
         }
     }},
};

TEST(TitleMenus, EveryCursorWrapsBothWaysThroughEachPosition) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(1);
        for (const WrapCase& c : kWrapCases) {
            SCOPED_TRACE(c.name);
            TitleScene scene;
            ToPage(scene, c.reach, c.page);
            Frame(scene);
            {
                SCOPED_TRACE("on arrival");
                c.shows(Drawn(), 0);
            }
            // Forward round to the start, then back round to it.
            for (int k = 1; k <= 2 * c.count; ++k) {
                const bool forward = k <= c.count;
                const int position = forward ? k % c.count : (c.count - (k - c.count) % c.count) % c.count;
                ASSERT_EQ(Tap(scene, forward ? c.forward : c.back), 0);
                ASSERT_EQ(scene.subState, c.page);
                SCOPED_TRACE(testing::Message() << (forward ? "forward" : "back") << " to " << position);
                c.shows(Drawn(), position);
            }
        }
    });
}

// The mode page's four switches: each rule's switch shows the half of its
// value, from the defaults (only the final-match bonus on) and after a turn.
TEST(TitleMenus, EachRuleSwitchShowsItsValue) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(1);
        TitleScene scene;
        ToPage(scene, "AA", TitleScene::kModePage);
        auto expectSwitches = [](const DrawnFrame& f, const int (&values)[4]) {
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(testing::Message() << "rule " << k << " at " << values[k]);
                const float y = 191.0f + 25 * k;
                const int v = values[k];
                EXPECT_EQ(Parts(f, kSwitchBack).size(), 4u);
                bool background = false;
                for (const Draw* d : Parts(f, kSwitchBack)) background |= SpriteX(*d) == 335 && SpriteY(*d) == y;
                EXPECT_TRUE(background);
                // The half of the value at its own place; the other half not at all on this row.
                const Part on = RowPiece(312.0f + 68 * v, 441, 68);
                const Part off = RowPiece(312.0f + 68 * (1 - v), 441, 68);
                int shown = 0;
                for (const Draw* d : Parts(f, on)) shown += SpriteY(*d) == y && SpriteX(*d) == 335.0f + 68 * v;
                EXPECT_EQ(shown, 1);
                for (const Draw* d : Parts(f, off)) EXPECT_NE(SpriteY(*d), y);
                // Its label, 20 px lower in the picture for each rule.
                EXPECT_TRUE(DrawsPartAt(f, RowPiece(1, 624.0f + 20 * k, 310), 110, 191.0f + 25 * k));
            }
        };
        Frame(scene);
        expectSwitches(Drawn(), {0, 0, 1, 0});
        ASSERT_EQ(TapAll(scene, "RDLDRDL"), 0);
        expectSwitches(Drawn(), {1, 1, 0, 1});
        EXPECT_TRUE(DrawsPartAt(Drawn(), RowPiece(1, 704, 310), 110, 311)) << "restore";
        EXPECT_TRUE(DrawsPartAt(Drawn(), RowPiece(1, 724, 310), 110, 356)) << "next";
    });
}

// The rules page shows each event's kind and its count of matches, 1 to 9,
// from the pictures' own rows.
TEST(TitleMenus, RulesPageShowsEveryMatchCountAndBothKinds) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(1);
        TitleScene scene;
        ToPage(scene, "AAUA", TitleScene::kRulesPage);
        constexpr Part kRace{312, 840, 83, 18};
        constexpr Part kFight{312, 900, 83, 18};
        auto countPiece = [](int n) { return Part{312, 920.0f + 20 * (n - 1), 38, 18}; };
        Frame(scene);
        EXPECT_TRUE(DrawsPartAt(Drawn(), kRace, 371, 178));
        EXPECT_TRUE(DrawsPartAt(Drawn(), kFight, 371, 261));
        EXPECT_TRUE(DrawsPartAt(Drawn(), countPiece(3), 414, 197));
        EXPECT_TRUE(DrawsPartOnceAt(Drawn(), countPiece(5), 414, 280));
        // The first event's count from 3 up round through 9 and 1 back to 3.
        ASSERT_EQ(TapAll(scene, "AD"), 0);
        for (int k = 1; k <= 9; ++k) {
            const int n = (3 + k - 1) % 9 + 1;
            ASSERT_EQ(Tap(scene, 'R'), 0);
            SCOPED_TRACE(testing::Message() << "count " << n);
            EXPECT_EQ(GetGameInfo()->eventMatches[0], n);
            EXPECT_TRUE(DrawsPartOnceAt(Drawn(), countPiece(n), 414, 197));
            EXPECT_TRUE(DrawsPartOnceAt(Drawn(), countPiece(5), 414, 280));
        }
        // Both kinds turned: the first a fight, the second a race.
        ASSERT_EQ(TapAll(scene, "URBDAR"), 0);
        EXPECT_TRUE(DrawsPartAt(Drawn(), kFight, 371, 178));
        EXPECT_TRUE(DrawsPartAt(Drawn(), kRace, 371, 261));
        EXPECT_EQ(GetGameInfo()->eventScene[0], 9);
        EXPECT_EQ(GetGameInfo()->eventScene[1], 6);
        EXPECT_TRUE(DrawsPartAt(Drawn(), Part{312, 1120, 327, 23}, 130, 179)) << "first caption";
        EXPECT_TRUE(DrawsPartAt(Drawn(), Part{312, 1143, 327, 23}, 130, 262)) << "second caption";
    });
}

// The options page's volume bars fill 14 px a level beyond 6 px, 0 to 10,
// and the screen mode shows its two pieces for either mode.
TEST(TitleMenus, OptionBarsFillByLevelAndTheScreenModeShowsItsPieces) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(1);
        TitleScene scene;
        ToPage(scene, "DDA", TitleScene::kOptions);
        auto fill = [](int level) { return RowPiece(1, 181, 14.0f * level + 6); };
        // Music from 8 down to 0 and up to 10; the effects stay at 8.
        const char steps[] = "LLLLLLLLRRRRRRRRRR";
        int level = 8;
        for (const char* t = steps; *t; ++t) {
            ASSERT_EQ(Tap(scene, *t), 0);
            level += *t == 'L' ? -1 : 1;
            SCOPED_TRACE(testing::Message() << "music level " << level);
            EXPECT_TRUE(DrawsPartOnceAt(Drawn(), fill(level), 240, 210));
            EXPECT_TRUE(DrawsPartOnceAt(Drawn(), fill(8), 240, 235));
        }
        EXPECT_TRUE(ShowsScreenMode(Drawn(), 0));
        ASSERT_EQ(TapAll(scene, "DDR"), 0);
        EXPECT_TRUE(ShowsScreenMode(Drawn(), 1));
    });
}

// The key page's rows: each input's label beside its row (the picture holds
// the labels of right and A the other way round), the pause label, and a
// bar behind every row.
TEST(TitleMenus, KeyPageRowsShowTheirLabels) {
    const struct {
        const char* input;
        float labelTop;  // in the picture
        float y;
    } kRows[] = {{"up", 81, 170},    {"down", 101, 200}, {"left", 121, 222}, {"right", 161, 244}, {"A", 141, 266},
                 {"B", 181, 288},    {"C", 201, 310},    {"D", 221, 332},    {"ninth row", 241, 354},
                 {"pause", 604, 376}};
    DataFolder();
    hmtest::RunInChild([&kRows] {
        StartTitle(1);
        TitleScene scene;
        ToPage(scene, "DA", TitleScene::kKeyConfig);
        Frame(scene);
        const DrawnFrame frame = Drawn();
        for (const auto& r : kRows) {
            SCOPED_TRACE(r.input);
            EXPECT_TRUE(DrawsPartAt(frame, RowPiece(r.labelTop == 604 ? 1.0f : 312.0f, r.labelTop, 310), 90, r.y));
        }
        const float bars[11] = {129, 169, 199, 221, 243, 265, 287, 309, 331, 353, 375};
        for (float y : bars) EXPECT_TRUE(DrawsPartOnceAt(frame, kRowBar, 0, y)) << y;
        EXPECT_EQ(Parts(frame, kRowBar).size(), 11u);
        EXPECT_TRUE(DrawsPartAt(frame, Part{312, 349, 310, 26}, 55, 57)) << "the page's title";
        EXPECT_TRUE(DrawsPartAt(frame, Part{312, 61, 310, 18}, 235, 130)) << "the caption";
    });
}

// What each page's keys sound like and where they lead: the cursor's move,
// the decide of A and the cancel of B, leaving the options and the key page
// alike with either (the key page writes Key.dat both ways).
struct PageKeyCase {
    const char* name;
    const char* reach;
    int page;
    char key;
    const char* effect;
    int pageAfter;
};

const PageKeyCase kPageKeyCases[] = {
    {"a menu move", "", TitleScene::kMenu, 'D', "sys00.wav", TitleScene::kMenu},
    {"the count page's A", "A", TitleScene::kPlayerCount, 'A', "sys01.wav", TitleScene::kModePage},
    {"the count page's B", "A", TitleScene::kPlayerCount, 'B', "sys02.wav", TitleScene::kMenu},
    {"the mode page's B", "AA", TitleScene::kModePage, 'B', "sys02.wav", TitleScene::kPlayerCount},
    {"the rules page's B", "AAUA", TitleScene::kRulesPage, 'B', "sys02.wav", TitleScene::kModePage},
    {"the options left with A", "DDA", TitleScene::kOptions, 'A', "sys01.wav", TitleScene::kMenu},
    {"the options left with B", "DDA", TitleScene::kOptions, 'B', "sys02.wav", TitleScene::kMenu},
    {"the key page left with A", "DA", TitleScene::kKeyConfig, 'A', "sys01.wav", TitleScene::kMenu},
    {"the key page left with B", "DA", TitleScene::kKeyConfig, 'B', "sys02.wav", TitleScene::kMenu},
};

TEST(TitleMenus, EachPagesKeysSoundAndLeadWhereTheyShould) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(1);
        for (const PageKeyCase& c : kPageKeyCases) {
            SCOPED_TRACE(c.name);
            std::filesystem::remove("Key.dat");
            TitleScene scene;
            ToPage(scene, c.reach, c.page);
            Frame(scene);
            platform::headless::ClearPlayedSounds();
            ASSERT_EQ(Tap(scene, c.key), 0);
            EXPECT_EQ(selecttest::EffectsPlayed(), std::vector<std::string>{c.effect});
            EXPECT_EQ(scene.subState, c.pageAfter);
            if (c.page == TitleScene::kKeyConfig) {
                EXPECT_EQ(FileBytes("Key.dat").size(), 56u);
            }
        }
    });
}

// The menus listen to the menu keys and to every player's pad, not to the
// keys of a player bound to the keyboard: that player's A (Z) and B (X)
// leave the menu as it is, while the A of any pad, each player's own,
// decides.
TEST(TitleMenus, EveryPadDecidesButAKeyboardPlayersKeysDoNot) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(1);  // player 1 on pad 0, the others on the keyboard
        TitleScene scene;
        ToMenu(scene);
        platform::headless::ClearPlayedSounds();
        for (int key : {DIK_Z, DIK_X}) {
            Keys({key});
            Frame(scene);
            Keys({});
            Frame(scene);
        }
        EXPECT_EQ(scene.subState, TitleScene::kMenu);
        EXPECT_TRUE(selecttest::EffectsPlayed().empty());
    });
    for (int pad = 0; pad < 4; ++pad) {
        SCOPED_TRACE(testing::Message() << "pad " << pad);
        hmtest::RunInChild([pad] {
            StartTitle(4);
            TitleScene scene;
            ToMenu(scene);
            platform::headless::ClearPlayedSounds();
            Pad(pad, 0, 0, {0});
            Frame(scene);
            PadCentred(pad);
            Frame(scene);
            EXPECT_NE(scene.subState, TitleScene::kMenu);
            EXPECT_EQ(selecttest::EffectsPlayed(), std::vector<std::string>{"sys01.wav"});
        });
    }
}

}  // namespace
