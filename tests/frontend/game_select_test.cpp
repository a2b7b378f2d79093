// Game select's menu: the match count of the current event, its reset to 5
// and the way on to character select, from any seat's bindings.
#include <gtest/gtest.h>

#include "frontend/game_select_scene.h"
#include "platform/d3d/headless_frame.h"
#include "match/pause_menu.h"
#include "tests/frontend/select_fixture.h"

namespace {

using namespace selecttest;

// One run of the menu: the state set before the scene is built, the taps fed to it and what must
// hold afterwards. A result of 0 means the scene is still running after the last tap, 5 that it
// has gone on.
struct MenuCase {
    const char* name;
    int pads;              // 0: every seat on the keyboard
    int eventIndex;
    // Both counts are given although eventIndex picks only one to edit, so that a change to the
    // other event's count shows.
    std::int16_t matches[2];
    const char* taps;      // pad taps, or keyboard taps (U D L R A) without pads
    int result;
    int cursor;
    std::int16_t expected[2];
};

// Each case plays its taps in order from the top row. "1R 1R 3L" on a count of 4 goes 5, 6, 5.
// Three downs take the cursor 1, 2, 0, so the right that follows turns 3 into 4. Between the two
// 1P taps nothing reaches the rows, so only the last 0R counts. In "0N 0N 1P 1A" the cursor rests
// on go on, where an A that leaked through would give 5 instead of 0.
const MenuCase kMenuCases[] = {
    {"right on 9 wraps to 1", 4, 0, {9, 5}, "0R", 0, 0, {1, 5}},
    {"left on 1 wraps to 9, any seat's pad", 4, 0, {1, 5}, "2L", 0, 0, {9, 5}},
    {"right on 8 reaches 9", 4, 0, {8, 5}, "3R", 0, 0, {9, 5}},
    {"left on 2 reaches 1", 4, 0, {2, 5}, "1L", 0, 0, {1, 5}},
    {"left and right step the second event's count only", 4, 1, {3, 4}, "1R 1R 3L", 0, 0, {3, 5}},
    {"the reset row sets 5 for the current event only", 4, 1, {3, 8}, "0N 0A", 0, 1, {3, 5}},
    {"left and right do nothing off the count row", 4, 0, {3, 8}, "0N 0R 0N 0L", 0, 2, {3, 8}},
    {"up from the count row wraps to go on, and A goes on", 4, 0, {3, 5}, "0U 0A", 5, 2, {3, 5}},
    {"down twice and A goes on", 4, 0, {2, 5}, "1N 0N 3A", 5, 2, {2, 5}},
    {"down from go on wraps to the count row", 4, 0, {3, 5}, "0N 0N 0N 0R", 0, 0, {4, 5}},
    {"while paused no row changes", 4, 0, {3, 5}, "1P 0R 1R 0N 0A 1P 0R", 0, 0, {4, 5}},
    {"the A that closes the menu does not act on the row", 4, 0, {3, 5}, "0N 0N 1P 1A", 0, 2, {3, 5}},
    {"keyboard seats use their own bindings", 0, 0, {3, 5}, "RRD", 0, 1, {5, 5}},
};

// Each key is down for one frame and up for the next, so the second R of "RRD" is a new press and
// not a hold. The first nonzero result ends the run, and the scene is not run again after it, not
// even for the release frame.
int KeyboardTaps(Scene& scene, const std::string& taps) {
    for (char k : taps) {
        // The default keyboard bindings: the arrows, Z for A.
        const int code = k == 'U' ? 0xC8 : k == 'D' ? 0xD0 : k == 'L' ? 0xCB : k == 'R' ? 0xCD : 0x2C;
        Keys({code});
        int result = Frame(scene);
        Keys({});
        if (result == 0) result = Frame(scene);
        if (result != 0) return result;
    }
    return 0;
}

TEST(GameSelect, MenuKeys) {
    DataFolder();
    for (const MenuCase& c : kMenuCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartGame(c.pads);
            GameInfo* info = GetGameInfo();
            // The event and its counts go in before the scene is built, so the menu starts from
            // them.
            info->progress.eventIndex = static_cast<std::int16_t>(c.eventIndex);
            info->eventMatches[0] = c.matches[0];
            info->eventMatches[1] = c.matches[1];
            GameSelectScene scene;
            ASSERT_EQ(Frame(scene), 0);
            ASSERT_EQ(scene.subState, GameSelectScene::kMenu);
            const int result = c.pads ? PadTaps(scene, c.taps) : KeyboardTaps(scene, c.taps);
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(scene.Cursor(), c.cursor);
            EXPECT_EQ(info->eventMatches[0], c.expected[0]);
            EXPECT_EQ(info->eventMatches[1], c.expected[1]);
            EXPECT_FALSE(scene.Pause()->paused);
            // The message is evaluated only when the check fails, so the index never touches an
            // empty list.
            EXPECT_TRUE(hmtest::BoxTexts().empty()) << hmtest::BoxTexts()[0];
        });
    }
}

// The menu's pictures in their places: every cell of the menu sheet, the
// count of the current event in its digit, and the cursor mark by its row.
TEST(GameSelect, TheMenuPicturesStandInTheirPlaces) {
    struct Place {
        platform::headless::TexelRect cell;
        float x, y;
    };
    DataFolder();
    hmtest::RunInChild([] {
        platform::headless::SetRasterising(false);
        StartGame(4);
        GetGameInfo()->progress.eventIndex = 0;
        // One of the cells expected below is the digit for 3, so another count here would need
        // another cell there.
        GetGameInfo()->eventMatches[0] = 3;
        GameSelectScene scene;
        ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(Frame(scene), 0);
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            // The cursor carries over from the previous pass, so a single down a pass is enough to
            // visit rows 0, 1 and 2.
            if (row > 0) { ASSERT_EQ(PadTaps(scene, "0N"), 0); }
            // The mark is the same cell on every row and only its place changes; on the last row
            // it stands further right, at x 36.
            const Place marks[3] = {{{312, 323, 30, 30}, 3, 159}, {{312, 323, 30, 30}, 3, 234}, {{312, 323, 30, 30}, 36, 279}};
            const Place places[] = {
                {{1, 24, 85, 22}, 160, 49},         {{161, 1, 22, 22}, 182, 49},    {{436, 122, 144, 28}, 264, 46},
                {{1, 199, 33, 15}, 430, 80},        {{253, 215, 62, 19}, 470, 76},  {{1, 435, 326, 20}, 0, 165},
                {{1, 435, 326, 20}, 0, 240},        {{1, 296, 310, 18}, 34, 166},   {{1, 356, 310, 18}, 34, 241},
                {{1, 404, 326, 30}, 0, 280},        {{312, 296, 326, 26}, 68, 282}, {{29, 235, 13, 17}, 175, 167},
                {{281, 235, 13, 17}, 140, 167},     {{295, 235, 13, 17}, 210, 167}, marks[row],
            };
            const DrawnFrame drawn = Drawn();
            for (const Place& p : places) {
                SCOPED_TRACE(testing::Message() << p.cell.x << "," << p.cell.y << " at " << p.x << "," << p.y);
                bool found = false;
                // A cell can be drawn more than once, as the one at 1,435 is at y 165 and y 240,
                // so any draw of it in the right place will do. Extra draws elsewhere are not
                // noticed.
                for (const Draw* d : drawn.Of("teammenu.bmp", p.cell.x, p.cell.y, p.cell.w, p.cell.h))
                    found = found || (SpriteX(*d) == p.x && SpriteY(*d) == p.y);
                EXPECT_TRUE(found);
            }
        }
    });
}

// Every row's sound: a move, a count changed, the reset and going on;
// nothing for left or right off the count row.
TEST(GameSelect, EachRowSoundsAsItShould) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(4);
        GameSelectScene scene;
        ASSERT_EQ(Frame(scene), 0);
        // Changing the count shares its sound with moving the cursor, and the reset shares its
        // sound with going on.
        const std::string move = "sys00.wav", decide = "sys01.wav";
        // The taps form one walk, so their order matters: the second row is tried for silence, the
        // count is changed on the first, then come the reset and go on. The A that leaves the menu
        // has to be last.
        ExpectTapSounds(scene, {
                                   {0, 'N', {move}},
                                   {0, 'R', {}},
                                   {0, 'U', {move}},
                                   {0, 'R', {move}},
                                   {2, 'L', {move}},
                                   {0, 'N', {move}},
                                   {0, 'A', {decide}},
                                   {0, 'N', {move}},
                                   {1, 'A', {decide}},
                               });
    });
}

// The four teams along the bottom: each member's face from its card, in the
// team's own colours when characters are shared, else in the pictures' own.
TEST(GameSelect, TeamsShowTheirFacesInTheTeamsColoursWhenShared) {
    DataFolder();
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "not shared");
        hmtest::RunInChild([shared] {
            StartGame(0);
            SetProgramme(1, false, shared);
            // With no character repeated, a face drawn for the wrong member cannot pass for the
            // right one.
            GiveEveryMemberACharacterOfItsOwn();
            GameSelectScene scene;
            Frame(scene);
            Frame(scene);
            ExpectTheFacesInTheirTeamsColours(shared);
            EXPECT_TRUE(hmtest::BoxTexts().empty()) << hmtest::BoxTexts()[0];
        });
    }
}

// Both ways out give 2, unlike the 5 of going on. The quit needs the whole chain of taps through
// the pause menu, while Escape ends the scene on the very frame it goes down.
TEST(GameSelect, EscapeAndTheConfirmedQuitReturnToTheTitle) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(4);
        GameSelectScene scene;
        Frame(scene);
        EXPECT_EQ(PadTaps(scene, "2P 2N 2A 2R 2A"), 2);
    });
    hmtest::RunInChild([] {
        StartGame(0);
        GameSelectScene scene;
        Frame(scene);
        Keys({0x01});
        EXPECT_EQ(Frame(scene), 2);
    });
}

}  // namespace
