// Child controls: what a click, a drag and the calls on them send to their
// parent, and what they keep.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/controls.h"
#include "platform/core/faults.h"
#include "platform/core/headless.h"
#include "tests/support/harness.h"

namespace {

// The defaulted equality lets a test compare a whole list of these in one expectation, so a
// missing, extra, reordered or wrongly filled message fails it.
struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Sent&) const = default;
};
// A global, because a window procedure is a plain function that knows nothing of the fixture. It
// only grows while messages are handled, so SetUp empties it and tests clear it again before a
// phase they want to judge alone.
std::vector<Sent> g_sent;

// Records a message before passing it on, and records just these four kinds. Pointer moves that
// reach the parent leave no trace in g_sent, so the expected lists need not mention them.
LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == WM_HSCROLL || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
        g_sent.push_back({message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

// WM_COMMAND and WM_HSCROLL from a control carry its handle in lParam; this gives the expected
// value in that form.
LPARAM L(HWND control) { return reinterpret_cast<LPARAM>(control); }

class ControlsTest : public ::testing::Test {
protected:
    // The reset comes first so that no window, class or message of an earlier test remains, and
    // the class must be registered before the window that names it. A failed ASSERT here makes
    // gtest skip the test's body, so tests may use parent without checking it.
    void SetUp() override {
        hmtest::ResetHeadless();
        g_sent.clear();
        WNDCLASSA c{};
        c.lpfnWndProc = ParentProc;
        c.lpszClassName = "Parent";
        ASSERT_NE(RegisterClassA(&c), 0);
        parent = CreateWindowExA(0, "Parent", "p", WS_VISIBLE | WS_CAPTION, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override { platform::headless::ResetAll(); }

    // For a child window the menu argument carries the control's id, which comes back in the low
    // word of WM_COMMAND's wParam. The result is not checked here, since some tests expect a null
    // handle. The coordinates are the parent's, the same ones that Mouse and PostClick take.
    HWND Make(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    }
    // A horizontal bar over x 100 to 249 and y 100 to 110, with the range 0 to 10 and no page
    // size. The tests' fixed numbers rest on this size and range, so changing either means working
    // them out again.
    HWND Bar(int pos) {
        HWND bar = Make("SCROLLBAR", "", 0, 100, 100, 150, 11, 154);
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 10, 0, pos};
        SetScrollInfo(bar, SB_CTL, &si, TRUE);
        return bar;
    }
    // Handles what is queued, including what the handlers themselves post meanwhile, and returns
    // once the queue is empty.
    void Drain() {
        MSG m;
        // The peek leaves the message in place and only tells whether there is one: GetMessageA
        // alone would wait on an empty queue. Its result of 0 (WM_QUIT) or -1 (an error) ends the
        // loop.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            if (GetMessageA(&m, nullptr, 0, 0) <= 0) break;
            DispatchMessageA(&m);
        }
    }
    // Only posts: nothing has reached a control until Drain runs. Several calls in a row therefore
    // queue a whole gesture, which is then handled in order.
    void Mouse(UINT message, int x, int y) { platform::controls::PostMouse(parent, message, x, y); }

    HWND parent = nullptr;
};

TEST_F(ControlsTest, AButtonClicksWhenReleasedOverItOnly) {
    HWND button = Make("BUTTON", "設定", 0, 10, 10, 30, 17, 150);
    // The group box covers the area from 0, 0 to 199, 119, so both the button and the label lie
    // within it. The clicks below must get past it.
    HWND group = Make("BUTTON", "PLAYER1", BS_GROUPBOX, 0, 0, 200, 120, 0);
    HWND label = Make("static", "上", 0, 50, 50, 30, 15, 0);
    ASSERT_TRUE(button && group && label);
    platform::headless::PostClickOn(button);
    Drain();
    // The single entry also shows that the parent never saw the raw button-down and button-up: the
    // button took both and sent one command.
    EXPECT_EQ(g_sent, (std::vector<Sent>{{WM_COMMAND, MAKEWPARAM(150, BN_CLICKED), L(button)}}));

    // Held, it looks pressed only while the pointer is over it.
    auto pressed = [&] {
        // The posted pointer message must be handled before the state is read. A failed Describe
        // counts as not pressed.
        Drain();
        platform::controls::ControlInfo info;
        return platform::controls::Describe(button, &info) && info.pressed;
    };
    g_sent.clear();
    // The button covers x 10 to 39 and y 10 to 26, so 20, 15 and 25, 20 are on it and 120, 90 is
    // off it.
    Mouse(WM_LBUTTONDOWN, 20, 15);
    EXPECT_TRUE(pressed());
    Mouse(WM_MOUSEMOVE, 120, 90);
    EXPECT_FALSE(pressed()) << "dragged off";
    Mouse(WM_MOUSEMOVE, 25, 20);
    EXPECT_TRUE(pressed()) << "back over it";

    // Pressed, dragged off and released: no click.  Group boxes and labels
    // let the pointer through to the window.
    Mouse(WM_MOUSEMOVE, 120, 90);
    Mouse(WM_LBUTTONUP, 120, 90);
    EXPECT_FALSE(pressed());
    platform::headless::PostClick(parent, 55, 55);
    Drain();
    // g_sent was last cleared before the drag, so this list also proves that the release away from
    // the button sent neither a command nor a button-up to the parent. The point 55, 55 lies on
    // the label and in the group box, yet both messages arrive with the parent's own coordinates.
    EXPECT_EQ(g_sent, (std::vector<Sent>{{WM_LBUTTONDOWN, 0, MAKELPARAM(55, 55)}, {WM_LBUTTONUP, 0, MAKELPARAM(55, 55)}}));
}

// A button takes the clicks on its own pixels to its last column and row;
// one just beside it reaches the window.
TEST_F(ControlsTest, AButtonTakesClicksToItsLastPixelsAndNoneBeside) {
    HWND button = Make("BUTTON", "設定", 0, 10, 10, 30, 17, 150);
    ASSERT_NE(button, nullptr);
    // The right and bottom edges are exclusive: 10 + 30 = 40 is the first column beside the button
    // and 10 + 17 = 27 the first row below it, so 39, 26 is its last pixel.
    const struct {
        int x, y;
        bool clicks;
    } cases[] = {{10, 10, true}, {39, 26, true}, {40, 15, false}, {20, 27, false}, {9, 15, false}, {20, 9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        g_sent.clear();
        platform::headless::PostClick(parent, c.x, c.y);
        Drain();
        if (c.clicks)
            EXPECT_EQ(g_sent, (std::vector<Sent>{{WM_COMMAND, MAKEWPARAM(150, BN_CLICKED), L(button)}}));
        else
            EXPECT_EQ(g_sent, (std::vector<Sent>{{WM_LBUTTONDOWN, 0, MAKELPARAM(c.x, c.y)},
                                                 {WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y)}}));
    }
}

TEST_F(ControlsTest, AutoRadioButtonsCheckOneOfTheirGroup) {
    // WS_GROUP opens a new group, and the buttons made after it belong to it until the next one:
    // ids 1 and 2 form one group, 3 and 4 the other.
    HWND a1 = Make("BUTTON", "a1", BS_AUTORADIOBUTTON | WS_GROUP, 0, 0, 50, 15, 1);
    HWND a2 = Make("BUTTON", "a2", BS_AUTORADIOBUTTON, 60, 0, 50, 15, 2);
    HWND b1 = Make("BUTTON", "b1", BS_AUTORADIOBUTTON | WS_GROUP, 0, 20, 50, 15, 3);
    HWND b2 = Make("BUTTON", "b2", BS_AUTORADIOBUTTON, 60, 20, 50, 15, 4);
    SendMessageA(a1, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(b1, BM_SETCHECK, BST_CHECKED, 0);
    // A click checks its group's button alone: the next group keeps its own.
    platform::headless::PostClickOn(a2);
    Drain();
    EXPECT_EQ(IsDlgButtonChecked(parent, 1), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent, 3), BST_CHECKED);
    // Drops the command of the first click, so that the list at the end holds the three queued
    // clicks alone.
    g_sent.clear();
    // Clicks queued one after another each reach their own button.
    platform::headless::PostClickOn(a2);
    platform::headless::PostClickOn(b2);
    platform::headless::PostClickOn(b1);
    Drain();
    // The first click finds a2 already checked and leaves it so, yet still reports BN_CLICKED. In
    // the other group b2 is checked and then b1, so b1 is the one that stays.
    EXPECT_EQ(IsDlgButtonChecked(parent, 1), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent, 2), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent, 3), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent, 4), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(a2, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(g_sent, (std::vector<Sent>{{WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), L(a2)},
                                         {WM_COMMAND, MAKEWPARAM(4, BN_CLICKED), L(b2)},
                                         {WM_COMMAND, MAKEWPARAM(3, BN_CLICKED), L(b1)}}));
}

TEST_F(ControlsTest, AScrollBarsPartsSendTheirRequests) {
    HWND bar = Bar(5);
    platform::controls::ControlInfo info;
    ASSERT_TRUE(platform::controls::Describe(bar, &info));
    // The click points are taken from the layout for position 5, not written as numbers, so they
    // follow the arrows and the thumb if their sizes change.
    const auto parts = platform::controls::ScrollBarLayout(info.rect, info.scroll, 5);
    EXPECT_EQ(parts.leftArrow.left, 100);
    EXPECT_EQ(parts.rightArrow.right, 250);
    // Both comparisons are strict, so there is at least one pixel of trough on each side of the
    // thumb. The page clicks just beside the thumb below need it.
    EXPECT_GT(parts.thumb.left, parts.leftArrow.right);
    EXPECT_LT(parts.thumb.right, parts.rightArrow.left);
    const int y = 105;
    struct Case {
        int x;
        WORD request;
        WORD position;  // of a click on the thumb: where it stays
    };
    // Right edges are exclusive here as well: thumb.right - 1 is still the thumb, while
    // thumb.right is already the trough that asks for a page to the right.
    const Case cases[] = {{parts.leftArrow.left + 1, SB_LINELEFT, 0},
                          {parts.rightArrow.right - 1, SB_LINERIGHT, 0},
                          {parts.thumb.left - 1, SB_PAGELEFT, 0},
                          {parts.thumb.left, SB_THUMBPOSITION, 5},
                          {parts.thumb.right - 1, SB_THUMBPOSITION, 5},
                          {parts.thumb.right, SB_PAGERIGHT, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ": " + std::to_string(c.request));
        g_sent.clear();
        platform::headless::PostClick(parent, c.x, y);
        Drain();
        // The request is in the low word of wParam and the position in the high word. Only the
        // thumb's request carries a position; the arrows, the trough and the closing SB_ENDSCROLL
        // carry 0.
        EXPECT_EQ(g_sent, (std::vector<Sent>{{WM_HSCROLL, MAKEWPARAM(c.request, c.position), L(bar)},
                                             {WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), L(bar)}}));
    }
    // The bar itself does not move: its owner sets the position.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &si));
    EXPECT_EQ(si.nPos, 5);
}

TEST_F(ControlsTest, DraggingTheThumbTracksAndEndsAtItsPosition) {
    HWND bar = Bar(5);
    platform::controls::ControlInfo info;
    ASSERT_TRUE(platform::controls::Describe(bar, &info));
    const auto parts = platform::controls::ScrollBarLayout(info.rect, info.scroll, 5);
    // Grabbed two pixels inside its left edge, which is well within the thumb.
    const int grab = parts.thumb.left + 2;
    Mouse(WM_LBUTTONDOWN, grab, 105);
    Mouse(WM_MOUSEMOVE, grab + 1, 105);           // not a whole step: nothing
    // Both x and y are outside the bar here, so the drag has to go on after the pointer leaves it,
    // and the position must stop at the low end of the range.
    Mouse(WM_MOUSEMOVE, 0, 200);                  // far off to the left: 0
    Drain();
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS | SIF_TRACKPOS};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &si));
    // Tracking moves nTrackPos alone; nPos stays the owner's until SetScrollInfo changes it.
    EXPECT_EQ(si.nPos, 5);
    EXPECT_EQ(si.nTrackPos, 0);
    Mouse(WM_MOUSEMOVE, 399, 105);                // the far right: 10
    Mouse(WM_LBUTTONUP, 399, 105);
    Drain();
    // The one-pixel move is absent because a track message is sent only when the position changes.
    // The release repeats the last position as SB_THUMBPOSITION and then closes with SB_ENDSCROLL.
    EXPECT_EQ(g_sent, (std::vector<Sent>{{WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), L(bar)},
                                         {WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 10), L(bar)},
                                         {WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10), L(bar)},
                                         {WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), L(bar)}}));
    // Let go, the thumb stands at the position again, so that the owner's
    // next moves (an arrow's line) show.
    ASSERT_TRUE(platform::controls::Describe(bar, &info));
    EXPECT_FALSE(info.tracking);
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &si));
    EXPECT_EQ(si.nTrackPos, 5) << "the owner has not moved it";
}

// The thumb let go ends at the position nearest to where it stands: of the
// bar's 117 pixels of travel over its ten steps, a step from 5.85 pixels on.
TEST_F(ControlsTest, ADraggedThumbEndsAtTheNearestPosition) {
    // One position is 11.7 pixels wide. Offset 5 is 0.43 of a step and rounds to 0, 6 is 0.51 and
    // rounds to 1; 111 is 9.49 and gives 9, 112 is 9.57 and gives 10.
    const struct {
        int offset;  // of the thumb's left edge from the left arrow
        WORD position;
    } cases[] = {{5, 0}, {6, 1}, {111, 9}, {112, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        HWND bar = Bar(5);
        platform::controls::ControlInfo info;
        ASSERT_TRUE(platform::controls::Describe(bar, &info));
        const auto parts = platform::controls::ScrollBarLayout(info.rect, info.scroll, 5);
        // The offsets in the table hold for this travel only. If the arrows or the thumb change
        // size, the test stops here instead of failing with puzzling positions.
        ASSERT_EQ(parts.rightArrow.left - parts.leftArrow.right - (parts.thumb.right - parts.thumb.left), 117);
        const int grab = parts.thumb.left + 2;
        Mouse(WM_LBUTTONDOWN, grab, 105);
        // The 2 makes up for where the thumb was grabbed, so its left edge stands exactly c.offset
        // from the arrow. No move comes before the release, so the release itself must work out
        // the position.
        Mouse(WM_LBUTTONUP, parts.leftArrow.right + c.offset + 2, 105);
        g_sent.clear();
        Drain();
        // Must hold before g_sent[0] is read; it also shows that a release without a move sends no
        // SB_THUMBTRACK.
        ASSERT_EQ(g_sent.size(), 2u);
        EXPECT_EQ(g_sent[0], (Sent{WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, c.position), L(bar)}));
        // The next case makes its bar in the same place, and the old one must not be there to take
        // the click.
        DestroyWindow(bar);
    }
}

TEST_F(ControlsTest, ScrollInfoKeepsThePositionInItsRange) {
    HWND bar = Bar(0);
    SCROLLINFO set{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 15};
    // The call returns the position as kept, not as asked for: 15 becomes 10, and -3 below becomes
    // 0.
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &set, TRUE), 10);
    set.nPos = -3;
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &set, FALSE), 0);
    // With a page the highest position is nMax - nPage + 1, here 10 - 3 + 1 = 8. The zero nMin and
    // nMax are ignored because the mask lacks SIF_RANGE, as the range read back below confirms.
    SCROLLINFO page{sizeof(SCROLLINFO), SIF_PAGE | SIF_POS, 0, 0, 3, 10};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &page, TRUE), 8);  // the last page starts at 8
    SCROLLINFO got{sizeof(SCROLLINFO), SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
    EXPECT_EQ(got.nMin, 0);
    EXPECT_EQ(got.nMax, 10);
    EXPECT_EQ(got.nPage, 3u);
    EXPECT_EQ(got.nPos, 8);
    // Calls on what is no scroll bar.
    HWND label = Make("STATIC", "x", 0, 0, 0, 10, 10, 0);
    EXPECT_EQ(SetScrollInfo(label, SB_CTL, &set, TRUE), 0);
    EXPECT_FALSE(GetScrollInfo(label, SB_CTL, &got));
    EXPECT_FALSE(GetScrollInfo(parent, SB_CTL, &got));
}

TEST_F(ControlsTest, TextsFontsAndLifetime) {
    HWND label = Make("STATIC", "KEYBOARD", SS_CENTER | SS_SUNKEN, 5, 5, 60, 15, 0);
    // Room for four characters and the terminator: the long text is cut to "KEYB", while "PAD2"
    // fits exactly. The returned count leaves out the terminator.
    char text[5];
    EXPECT_EQ(GetWindowTextA(label, text, sizeof text), 4);
    EXPECT_STREQ(text, "KEYB");
    EXPECT_TRUE(SetWindowTextA(label, "PAD2"));
    EXPECT_EQ(GetWindowTextA(label, text, sizeof text), 4);
    EXPECT_STREQ(text, "PAD2");
    EXPECT_FALSE(SetWindowTextA(parent, "no control"));
    // Not a real font. The control only has to keep the handle and give it back, so nothing may
    // draw with it here.
    auto* font = reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(0x1234));
    SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(SendMessageA(label, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));

    // No control without a window to hold it, or of a class that is none.
    EXPECT_EQ(CreateWindowExA(0, "BUTTON", "x", WS_CHILD, 0, 0, 1, 1, reinterpret_cast<HWND>(&text), nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(Make("EDIT", "x", 0, 0, 0, 1, 1, 9), nullptr);
    // Armed for a single call: the same Make succeeds a few lines on.
    platform::faults::Arm("CreateWindowExA/control", 1, 1);
    EXPECT_EQ(Make("BUTTON", "x", 0, 0, 0, 1, 1, 9), nullptr);

    // The refused creations above used id 9 too, so this shows that they left nothing behind.
    EXPECT_EQ(GetDlgItem(parent, 9), nullptr);
    HWND b = Make("BUTTON", "x", 0, 0, 0, 1, 1, 9);
    EXPECT_EQ(GetDlgItem(parent, 9), b);
    EXPECT_EQ(GetDlgCtrlID(b), 9);
    EXPECT_TRUE(DestroyWindow(b));
    EXPECT_EQ(GetDlgItem(parent, 9), nullptr);
    // The window takes its controls along.
    EXPECT_TRUE(DestroyWindow(parent));
    // The parent and label handles are stale from here on, and the lookups must answer with
    // nothing for them.
    EXPECT_TRUE(platform::controls::ControlsOf(parent).empty());
    platform::controls::ControlInfo gone;
    EXPECT_FALSE(platform::controls::Describe(label, &gone));
}

}  // namespace

namespace {

// Set by the posting thread and read by the test after the handler has returned.
std::atomic<bool> g_posted{false};

// A click's handler that waits in a loop of its own, as the settings
// program's capture does, for a message another thread posts.
LRESULT ModalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        // Started while the click is still being dispatched. If dispatching kept the queue locked,
        // this post could not finish and the loop below would never see its message.
        std::thread poster([window] { g_posted = PostMessageA(window, WM_USER, 0, 0) != 0; });
        MSG m;
        bool got = false;
        // Polls instead of waiting, and drops any other message it takes out. Only WM_USER ends
        // it.
        while (!got) {
            if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) got = m.message == WM_USER;
            else std::this_thread::yield();
        }
        // The message can be seen before PostMessageA has returned on the other thread, so
        // g_posted is certain only after the join. Destroying a thread that is still joinable
        // would also end the program.
        poster.join();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(ControlsThreaded, OtherThreadsPostWhileAClickIsBeingHandled) {
    hmtest::RunInChild(
        [] {
            WNDCLASSA c{};
            c.lpfnWndProc = ModalProc;
            c.lpszClassName = "Modal";
            ASSERT_NE(RegisterClassA(&c), 0);
            HWND parent = CreateWindowExA(0, "Modal", "m", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                          nullptr);
            HWND button = CreateWindowExA(0, "BUTTON", "b", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent,
                                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(5)), nullptr, nullptr);
            platform::headless::PostClickOn(button);
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            // True only if the whole chain ran: the click reached the button, its command reached
            // ModalProc, and the post from the other thread succeeded.
            EXPECT_TRUE(g_posted.load());
        },
        30);
}

}  // namespace
