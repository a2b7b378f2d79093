// The pause menu on its own, each player on keys of its own: who may open,
// move and close it, the confirmation of a quit, its sounds, and where its
// highlights are drawn in the play scenes and over a whole selection screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "match/pause_menu.h"
#include "platform/core/dinput.h"
#include "platform/d3d/draw_record.h"
#include "platform/sound/headless_audio.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"

namespace {

// Inside a child: the devices, the sounds and a loaded menu's keys.
void StartMenu(PauseMenu& menu) {
    titletest::StartTitle();
    GetSoundEffectBank()->LoadEffects();
    titletest::GiveEverySeatItsOwnKeys();
    menu.Load();
}

enum Button {
    Up = titletest::kSeatUp,
    Down = titletest::kSeatDown,
    Left = titletest::kSeatLeft,
    Right = titletest::kSeatRight,
    A = titletest::kSeatA,
    B = titletest::kSeatB,
    Pause = titletest::kSeatPause,
};

struct Press {
    int player;
    Button button;
    bool held = false;  // kept down through the next press instead of let go
};

// One call of the menu with exactly these buttons down.
bool Call(PauseMenu& menu, const std::vector<Press>& down) {
    platform::headless::ClearKeyboard();
    for (const Press& p : down) platform::headless::SetKey(titletest::kSeatKeys[p.player][p.button], true);
    GetInputDevices()->Poll();
    return menu.Update();
}

struct MenuCase {
    const char* name;
    std::vector<Press> presses;
    std::uint8_t paused;
    std::int16_t owner, choice;
    std::uint8_t confirming;
    std::int16_t confirmChoice;
    int quitAt;                       // the press whose call reported the quit, -1 none
    std::vector<std::string> sounds;  // in the order played
};

const std::string kMove = "sys00.wav", kDecide = "sys01.wav", kCancel = "sys02.wav";

// One case on a fresh menu, its players moved on by `turn` seats.
void PlayCase(const MenuCase& c, int turn) {
    SCOPED_TRACE(testing::Message() << c.name << ", the players moved on by " << turn);
    const auto seat = [turn](int player) { return (player + turn) % 4; };
    PauseMenu menu;
    menu.Load();
    Call(menu, {});
    platform::headless::ClearPlayedSounds();
    int quitAt = -1;
    std::vector<Press> held;
    for (std::size_t k = 0; k < c.presses.size(); ++k) {
        Press press = c.presses[k];
        press.player = seat(press.player);
        std::vector<Press> down = held;
        down.push_back(press);
        if (Call(menu, down) && quitAt < 0) quitAt = static_cast<int>(k);
        held.clear();
        if (press.held) {
            held.push_back(press);
        } else if (Call(menu, {})) {
            ADD_FAILURE() << "letting go reported a quit";
        }
    }
    EXPECT_EQ(menu.paused, c.paused);
    EXPECT_EQ(menu.ownerPlayer, seat(c.owner));
    EXPECT_EQ(menu.choice, c.choice);
    EXPECT_EQ(menu.confirming, c.confirming);
    EXPECT_EQ(menu.confirmChoice, c.confirmChoice);
    EXPECT_EQ(quitAt, c.quitAt);
    std::vector<std::string> sounds;
    for (const platform::headless::PlayedSound& played : platform::headless::PlayedSounds())
        sounds.push_back(played.name);
    EXPECT_EQ(sounds, c.sounds);
}

TEST(PauseMenu, OnlyItsOwnerMovesItAndAQuitIsConfirmedOnce) {
    const std::vector<MenuCase> cases = {
        {"any player's pause opens it and makes that player the owner", {{2, Pause}}, 1, 2, 0, 0, 0, -1, {kDecide}},
        {"another player's pause does nothing while it is open", {{1, Pause}, {0, Pause}, {3, Pause}}, 1, 1, 0, 0, 0,
         -1, {kDecide}},
        {"the owner's pause closes it", {{3, Pause}, {3, Pause}}, 0, 3, 0, 0, 0, -1, {kDecide, kDecide}},
        {"a pause held down opens it once", {{0, Pause, true}, {0, Pause, true}, {0, Pause}}, 1, 0, 0, 0, 0, -1,
         {kDecide}},
        {"the owner's down held moves it once", {{0, Pause}, {0, Down, true}, {0, Down, true}, {0, Down}}, 1, 0, 1, 0,
         0, -1, {kDecide, kMove}},
        {"down stays on quit and up on resume, sounding each press",
         {{0, Pause}, {0, Down}, {0, Down}, {0, Up}, {0, Up}}, 1, 0, 0, 0, 0, -1,
         {kDecide, kMove, kMove, kMove, kMove}},
        {"down twice ends on quit", {{0, Pause}, {0, Down}, {0, Down}}, 1, 0, 1, 0, 0, -1, {kDecide, kMove, kMove}},
        {"only the owner moves it", {{1, Pause}, {0, Down}, {2, Down}}, 1, 1, 0, 0, 0, -1, {kDecide}},
        {"left and right do nothing outside the confirmation", {{0, Pause}, {0, Right}}, 1, 0, 0, 0, 0, -1,
         {kDecide}},
        {"B closes it", {{1, Pause}, {1, B}}, 0, 1, 0, 0, 0, -1, {kDecide, kCancel}},
        {"A on resume closes it", {{0, Pause}, {0, A}}, 0, 0, 0, 0, 0, -1, {kDecide, kDecide}},
        {"A on quit asks, on the answer that stays", {{0, Pause}, {0, Down}, {0, A}}, 1, 0, 1, 1, 0, -1,
         {kDecide, kMove, kDecide}},
        {"right stays on the quit answer and left on the other",
         {{0, Pause}, {0, Down}, {0, A}, {0, Right}, {0, Right}, {0, Left}, {0, Left}}, 1, 0, 1, 1, 0, -1,
         {kDecide, kMove, kDecide, kMove, kMove, kMove, kMove}},
        {"right twice ends on the quit answer", {{0, Pause}, {0, Down}, {0, A}, {0, Right}, {0, Right}}, 1, 0, 1, 1, 1,
         -1, {kDecide, kMove, kDecide, kMove, kMove}},
        {"up and down do nothing while it asks", {{0, Pause}, {0, Down}, {0, A}, {0, Up}}, 1, 0, 1, 1, 0, -1,
         {kDecide, kMove, kDecide}},
        {"B leaves the question for the menu", {{0, Pause}, {0, Down}, {0, A}, {0, Right}, {0, B}}, 1, 0, 1, 0, 1, -1,
         {kDecide, kMove, kDecide, kMove, kCancel}},
        {"asked again, the answer chosen last is shown",
         {{0, Pause}, {0, Down}, {0, A}, {0, Right}, {0, B}, {0, A}}, 1, 0, 1, 1, 1, -1,
         {kDecide, kMove, kDecide, kMove, kCancel, kDecide}},
        {"A on the answer that stays goes back to the menu", {{0, Pause}, {0, Down}, {0, A}, {0, A}}, 1, 0, 1, 0, 0,
         -1, {kDecide, kMove, kDecide, kDecide}},
        {"A on the quit answer reports the quit", {{2, Pause}, {2, Down}, {2, A}, {2, Right}, {2, A}}, 1, 2, 1, 1, 1, 4,
         {kDecide, kMove, kDecide, kMove, kDecide}},
        {"opened again it starts on resume and the staying answer",
         {{0, Pause}, {0, Down}, {0, A}, {0, Right}, {0, B}, {0, B}, {1, Pause}}, 1, 1, 0, 0, 0, -1,
         {kDecide, kMove, kDecide, kMove, kCancel, kCancel, kDecide}},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        PauseMenu first;
        StartMenu(first);
        // Every case again with the players moved on by one seat, two and
        // three, so that each rule is met by every seat: a held button of
        // the fourth player is as much held as the first's.
        for (int turn = 0; turn < 4; ++turn)
            for (const MenuCase& c : cases) PlayCase(c, turn);
    });
}

// Every player on the same keys, as the first start binds the keyboard: one
// press of the pause button opens the menu for the first player and the next
// closes it, with one sound each; the same press of the others neither opens
// it again nor takes it over.  Two players on keys of their own pressing pause
// at once: the lower one opens it, and the other's press in the call that
// closes it does not open it again, nor does a lower one's keep the higher
// owner's from closing it.
TEST(PauseMenu, ThePauseButtonClosesWhatItOpenedWhenPlayersShareIt) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        PauseMenu menu;
        StartMenu(menu);
        GameInfo* info = GetGameInfo();
        KeyRecord ownKeys[4];
        std::copy(std::begin(info->keys), std::end(info->keys), ownKeys);
        for (KeyRecord& k : info->keys) k = ownKeys[0];
        Call(menu, {});
        platform::headless::ClearPlayedSounds();
        const std::uint8_t expected[] = {1, 0, 1, 0};
        for (std::uint8_t paused : expected) {
            Call(menu, {{0, Pause}});
            EXPECT_EQ(menu.paused, paused);
            EXPECT_EQ(menu.ownerPlayer, 0);
            Call(menu, {});
        }
        EXPECT_EQ(platform::headless::PlayedSounds().size(), 4u);

        std::copy(std::begin(ownKeys), std::end(ownKeys), info->keys);
        PauseMenu own;
        own.Load();
        Call(own, {});
        Call(own, {{1, Pause}, {3, Pause}});
        EXPECT_EQ(own.paused, 1);
        EXPECT_EQ(own.ownerPlayer, 1);
        Call(own, {});
        Call(own, {{1, Pause}, {3, Pause}});
        EXPECT_EQ(own.paused, 0) << "the owner's press closed it; the other's in the same call does not reopen it";

        // Opened by the higher one, it is closed by that one's press though a
        // lower seat presses in the same call.
        PauseMenu higher;
        higher.Load();
        Call(higher, {});
        Call(higher, {{3, Pause}});
        EXPECT_EQ(higher.paused, 1);
        Call(higher, {});
        Call(higher, {{1, Pause}, {3, Pause}});
        EXPECT_EQ(higher.paused, 0) << "the lower seat's press kept the owner's from closing it";
        EXPECT_EQ(higher.ownerPlayer, 3);
    });
}

// The menu drawn: the shade over the play area (or the whole screen), the
// title and the two lines, and the highlight over the item or answer chosen.
TEST(PauseMenu, TheHighlightSitsOnWhatIsChosen) {
    using Cell = platform::headless::TexelRect;
    struct DrawCase {
        const char* name;
        bool fullScreen;
        std::uint8_t confirming;
        std::int16_t choice, confirmChoice;
        Cell lines[2];    // the two lines' cells, at y 230 and 255
        Cell highlight;   // its cell
        float left, top;  // where its top left corner is drawn
    };
    const Cell resume{1, 141, 310, 18}, quit{1, 161, 310, 18}, question{1, 101, 310, 18}, answers{1, 201, 310, 18};
    const DrawCase cases[] = {
        {"resume chosen", false, 0, 0, 0, {resume, quit}, {1, 61, 310, 18}, 165, 221},
        {"quit chosen", false, 0, 1, 0, {resume, quit}, {1, 81, 310, 18}, 165, 246},
        {"asked, the staying answer", false, 1, 1, 0, {question, answers}, {1, 121, 155, 18}, 165, 246},
        {"asked, the quit answer", false, 1, 1, 1, {question, answers}, {156, 121, 155, 18}, 320, 246},
        {"over a whole screen, quit chosen", true, 0, 1, 0, {resume, quit}, {1, 81, 310, 18}, 165, 246 + 36},
        {"over a whole screen, the quit answer", true, 1, 1, 1, {question, answers}, {156, 121, 155, 18}, 320,
         246 + 36},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        PauseMenu menu;
        StartMenu(menu);
        IDirect3DDevice9* device = GetGraphicsDevice()->device;
        auto drawn = [&](bool fullScreen) {
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            device->BeginScene();
            menu.Draw(fullScreen);
            device->EndScene();
            GetGraphicsDevice()->Present();
            return platform::headless::LastDrawnFrame();
        };
        EXPECT_TRUE(drawn(false).draws.empty()) << "nothing while it is closed";
        for (const DrawCase& c : cases) {
            SCOPED_TRACE(c.name);
            menu.paused = 1;
            menu.confirming = c.confirming;
            menu.choice = c.choice;
            menu.confirmChoice = c.confirmChoice;
            const platform::headless::DrawnFrame f = drawn(c.fullScreen);
            const float top = c.fullScreen ? 36.0f : 0.0f;
            const auto shades = f.Untextured();
            ASSERT_EQ(shades.size(), 1u);
            EXPECT_EQ(shades[0]->Colour(), 0x80000000u);
            EXPECT_EQ(shades[0]->Height(), c.fullScreen ? 480.0f : 408.0f);
            const auto title = f.Of("pausemenu.bmp", 1, 1, 310, 58);
            ASSERT_EQ(title.size(), 1u);
            EXPECT_EQ(title[0]->Top(), top + 165 - 29 - 0.5f);
            for (int k = 0; k < 2; ++k) {
                const Cell& line = c.lines[k];
                const auto drawnLine = f.Of("pausemenu.bmp", line.x, line.y, line.w, line.h);
                ASSERT_EQ(drawnLine.size(), 1u) << "line " << k;
                EXPECT_EQ(drawnLine[0]->Left(), 165 - 0.5f);
                EXPECT_EQ(drawnLine[0]->Top(), top + 230 + 25 * k - 9 - 0.5f);
            }
            const auto lit = f.Of("pausemenu.bmp", c.highlight.x, c.highlight.y, c.highlight.w, c.highlight.h);
            ASSERT_EQ(lit.size(), 1u);
            EXPECT_EQ(lit[0]->Left(), c.left - 0.5f);
            EXPECT_EQ(lit[0]->Top(), c.top - 0.5f);
            EXPECT_EQ(f.draws.back().Source(), c.highlight) << "the highlight lies over the rest";
        }
    });
}

}  // namespace
