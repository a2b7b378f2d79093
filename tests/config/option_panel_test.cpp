// The option panel's volume bars: their steps and limits, by request and by
// the pointer, and the values they show and put into the option record.
#include "tests/config/config_fixture.h"

namespace {

using configtest::Item;
using configtest::RunConfig;
using configtest::Text;
using configtest::Window;

// Drives the bars in two ways: scroll requests sent straight to the window, and mouse messages
// posted at computed points. Sent requests take effect before the next line, so many steps fit in
// one turn; posted ones need the loop, so that test spreads them over several turns. The level
// carries over from step to step, so the order of steps matters in both.
struct Step {
    WORD request;
    WORD thumb;  // high word
    int music;   // music level afterwards
};

// From the default level 8.
const Step kSteps[] = {
    {SB_LINERIGHT, 0, 9},      {SB_LINERIGHT, 0, 10},     {SB_LINERIGHT, 0, 10},  {SB_PAGERIGHT, 0, 10},
    {SB_PAGELEFT, 0, 9},       {SB_LEFT, 0, 0},           {SB_LINELEFT, 0, 0},    {SB_PAGELEFT, 0, 0},
    {SB_THUMBPOSITION, 7, 7},  {SB_THUMBTRACK, 3, 7},     {SB_ENDSCROLL, 0, 7},   {SB_RIGHT, 0, 10},
    {SB_LINELEFT, 0, 9},       {SB_THUMBPOSITION, 40, 10}, {SB_THUMBPOSITION, 0, 0}, {SB_PAGERIGHT, 0, 1},
};

int Position(HWND bar) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS};
    GetScrollInfo(bar, SB_CTL, &si);
    return si.nPos;
}

TEST(ConfigOptionPanel, VolumeBarsStepWithinZeroToTen) {
    hmtest::RunInChild([] {
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            if (turn != 0) return;
            auto* state = config::GetConfigState();
            HWND music = Item(config::kMusicBarId), effect = Item(config::kEffectBarId);
            // Each row starts from the level the last one left. Thumb position 7 gives 7, and
            // tracking to 3 and the end of scrolling leave it there. A position of 40 is cut to
            // 10, and a page moves by one just as a line does.
            for (const Step& s : kSteps) {
                SCOPED_TRACE(testing::Message() << "request " << s.request << " thumb " << s.thumb);
                // The low word carries the request and the high word the thumb position. The bar's
                // handle in lParam tells the window which volume is meant.
                SendMessageA(Window(), WM_HSCROLL, MAKEWPARAM(s.request, s.thumb), reinterpret_cast<LPARAM>(music));
                EXPECT_EQ(Position(music), s.music);
                EXPECT_EQ(Text(state->optionPanel.musicValue), std::to_string(s.music));
                EXPECT_EQ(state->optionRecord.bgmVolume, s.music);
                // The other bar is left as it was.
                EXPECT_EQ(Position(effect), 8);
                EXPECT_EQ(state->optionRecord.seVolume, 8);
            }
            // Moves the other bar as a cross-check: music must stay at 1, the result of the last
            // row.
            SendMessageA(Window(), WM_HSCROLL, SB_LEFT, reinterpret_cast<LPARAM>(effect));
            EXPECT_EQ(state->optionRecord.seVolume, 0);
            EXPECT_EQ(Text(state->optionPanel.effectValue), "0");
            EXPECT_EQ(state->optionRecord.bgmVolume, 1);
            PostMessageA(Window(), WM_CLOSE, 0, 0);
        };
        EXPECT_EQ(RunConfig(script), 0);
        // Nothing is written before the save button.
        EXPECT_EQ(hmtest::ReadBytes("Option.dat"), configtest::DefaultOptionFile());
    });
}

TEST(ConfigOptionPanel, ArrowsTrackAndThumbOfABarMoveItByThePointer) {
    hmtest::RunInChild([] {
        // Declared outside the callback, which fills it by reference during the run, so it can be
        // compared afterwards.
        std::vector<int> seen;  // the effect level after each turn's pointer
        hmtest::GameScript script;
        script.onTurn = [&seen](int turn) {
            HWND effect = Item(config::kEffectBarId);
            platform::controls::ControlInfo bar;
            ASSERT_TRUE(platform::controls::Describe(effect, &bar));
            // Worked out anew each turn from the current position, because the thumb's place, and
            // with it the track on either side, changes with the level.
            const auto parts = platform::controls::ScrollBarLayout(bar.rect, bar.scroll, bar.scroll.nPos);
            const int y = (bar.rect.top + bar.rect.bottom) / 2;
            // Reads on turns 4, 8, 12, 16, 20 and 24. Each click is posted three turns before a
            // reading, which gives the loop time to handle it.
            if (turn > 0 && turn % 4 == 0) seen.push_back(config::GetConfigState()->optionRecord.seVolume);
            switch (turn) {
            case 1: platform::headless::PostClick(Window(), parts.leftArrow.left + 2, y); break;   // 7
            case 5: platform::headless::PostClick(Window(), parts.rightArrow.left + 2, y); break;  // 8
            case 9: platform::headless::PostClick(Window(), parts.thumb.right + 3, y); break;      // 9 (a page)
            case 13: platform::headless::PostClick(Window(), parts.leftArrow.right + 1, y); break; // 8 (a page)
            case 17: {
                // The thumb dragged to the far left: only its release moves the bar.
                const int x = (parts.thumb.left + parts.thumb.right) / 2;
                platform::controls::PostMouse(Window(), WM_LBUTTONDOWN, x, y);
                // The pointer ends up 40 left of the bar and 30 below its middle, so the drag must
                // still be followed outside the bar.
                platform::controls::PostMouse(Window(), WM_MOUSEMOVE, bar.rect.left - 40, y + 30);
                break;
            }
            case 19:
                // Two turns after the drag the level is still 8. Only the button release posted
                // next takes it to 0, which the reading on turn 20 picks up.
                EXPECT_EQ(config::GetConfigState()->optionRecord.seVolume, 8);
                platform::controls::PostMouse(Window(), WM_LBUTTONUP, bar.rect.left - 40, y + 30);
                break;
            case 24: PostMessageA(Window(), WM_CLOSE, 0, 0); break;
            default: break;
            }
        };
        EXPECT_EQ(RunConfig(script), 0);
        EXPECT_EQ(seen, (std::vector<int>{7, 8, 9, 8, 0, 0}));
        // The state is still readable after ConfigMain has returned. The music level must have
        // kept its default throughout.
        EXPECT_EQ(config::GetConfigState()->optionRecord.seVolume, 0);
        EXPECT_EQ(config::GetConfigState()->optionRecord.bgmVolume, 8);
    });
}

}  // namespace
