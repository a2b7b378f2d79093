/*
 * Checks window classes, message delivery, window metrics and the cursor count through the
 * Win32-style calls. For the fixture's tests, SetUp makes one visible window whose procedure
 * records what it receives in a global list. Tests then queue events and drain them with a peek,
 * get and dispatch loop, comparing the order taken from the queue with the order the procedure
 * saw. Sent messages reach only the second of these. The cursor test stands apart, using the SDL
 * backend in a child.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/faults.h"
#include "platform/core/headless.h"
#include "platform/core/winuser.h"
#include "tests/support/harness.h"

namespace {

struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
};
// Global because a window procedure is a plain function with no place for a fixture pointer.
std::vector<Seen> g_seen;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back({window, message, wParam});
    // The outer message is already recorded, so it precedes the nested one. WM_USER + 1 fails this
    // test, so the recursion stops one level down.
    if (message == WM_USER) SendMessageA(window, WM_USER + 1, 7, 0);  // re-entrant send
    return message == WM_USER ? 42 : DefWindowProcA(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        hmtest::ResetHeadless();
        g_seen.clear();
        WNDCLASSA c{};
        c.lpfnWndProc = RecordingProc;
        c.lpszClassName = "TestClass";
        ASSERT_NE(RegisterClassA(&c), 0);
        window = CreateWindowExA(0, "TestClass", "t", WS_VISIBLE | WS_CAPTION, 10, 20, 646, 512, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // Creating a window can itself send messages to the procedure; clearing again lets tests
        // count from zero.
        g_seen.clear();
    }
    void TearDown() override { platform::headless::ResetAll(); }

    // Drains the queue as the game's loop does; the messages dispatched.
    std::vector<UINT> Drain(int* quitCode = nullptr) {
        std::vector<UINT> got;
        MSG m;
        // Peeking without removal leaves the message for GetMessageA and ends the loop once the
        // queue is empty.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            BOOL r = GetMessageA(&m, nullptr, 0, 0);
            // GetMessageA returns 0 for WM_QUIT alone, with the exit code in wParam. It is listed
            // but not dispatched, as it belongs to no window.
            if (r == 0) {
                if (quitCode) *quitCode = static_cast<int>(m.wParam);
                got.push_back(WM_QUIT);
                break;
            }
            got.push_back(m.message);
            DispatchMessageA(&m);
        }
        return got;
    }

    HWND window = nullptr;
};

TEST_F(WindowTest, ClassesAreRegisteredOnce) {
    WNDCLASSA c{};
    c.lpfnWndProc = RecordingProc;
    c.lpszClassName = "TestClass";
    EXPECT_EQ(RegisterClassA(&c), 0) << "a second class of the same name";
    c.lpszClassName = "Other";
    // The name "Other" is still free, so only the null procedure can cause the refusal.
    c.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassA(&c), 0) << "a class without a procedure";
    EXPECT_EQ(CreateWindowExA(0, "Missing", "t", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, ClientAreaIsTheOuterSizeLessTheFrame) {
    // Each frame metric is added once: together they make 6 across, and 32 down with the caption.
    const int w = 640 + GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXBORDER);
    const int h = 480 + GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYDLGFRAME) +
                  GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION);
    // The full-screen toggle restores the window with 646 x 512.
    EXPECT_EQ(w, 646);
    EXPECT_EQ(h, 512);
    RECT r;
    ASSERT_TRUE(GetClientRect(window, &r));
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    // A window filling the screen (where the game centres its own) has the
    // screen's width and its height less a caption; the headless screen is
    // 1024 x 768.
    EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 768 - GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(WindowTest, UserDataHoldsAWholePointer) {
    int object;
    const auto value = reinterpret_cast<LONG_PTR>(&object);
    // The call returns the previous value, 0 for a new window.
    EXPECT_EQ(SetWindowLongA(window, GWL_USERDATA, value), 0);
    EXPECT_EQ(GetWindowLongA(window, GWL_USERDATA), value);
    // WS_CAPTION is made of two bits, so the masked style is compared with the whole value, not
    // just tested for nonzero.
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & WS_CAPTION, static_cast<LONG_PTR>(WS_CAPTION));
}

TEST_F(WindowTest, SendMessageCallsTheProcedureAtOnceAndReentrantly) {
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 42);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_USER);
    EXPECT_EQ(g_seen[1].message, WM_USER + 1u);
    EXPECT_EQ(g_seen[1].wParam, 7u);
}

TEST_F(WindowTest, WindowEventsArriveInOrderAndQuitComesLast) {
    platform::headless::PostActivate(false);
    platform::headless::PostAltEnter();
    PostQuitMessage(3);
    // Posted after the quit, yet expected before it: WM_QUIT is held back until the other messages
    // are taken.
    platform::headless::PostActivate(true);
    int code = -1;
    EXPECT_EQ(Drain(&code), (std::vector<UINT>{WM_ACTIVATEAPP, WM_SYSKEYDOWN, WM_ACTIVATEAPP, WM_QUIT}));
    EXPECT_EQ(code, 3);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "the quit message comes once";
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].wParam, 0u);
    EXPECT_EQ(g_seen[1].wParam, VK_RETURN);
    EXPECT_EQ(g_seen[2].wParam, 1u);
}

// A message filter holds both its ends: a peek for WM_USER + 1 to + 3 takes
// the first and the last of them and leaves the ones beside.
TEST_F(WindowTest, AMessageFilterTakesBothItsEndsAndNothingBeside) {
    // WM_USER + 2 is left out, so the filter must also step over a gap in its range.
    for (UINT m : {WM_USER, WM_USER + 1, WM_USER + 3, WM_USER + 4}) PostMessageA(window, m, 0, 0);
    std::vector<UINT> taken;
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_USER + 1, WM_USER + 3, PM_REMOVE)) taken.push_back(m.message);
    EXPECT_EQ(taken, (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
    // Dispatching WM_USER makes the procedure send WM_USER + 1, but a sent message bypasses the
    // queue and so is not in this list.
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER, WM_USER + 4}));
}

TEST_F(WindowTest, GetMessageFailureAndEmptyQueueNeverBlock) {
    // The armed result serves one call; the next GetMessageA behaves normally.
    platform::faults::Arm("GetMessageA", -1, 1);
    MSG m;
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), -1);
    // Headless with nothing queued: an empty message rather than a hang.
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, WM_NULL);
    EXPECT_EQ(WaitMessage(), TRUE);
    EXPECT_EQ(platform::headless::WaitMessageCount(), 1);
}

TEST_F(WindowTest, CloseByDefaultDestroysTheWindow) {
    platform::headless::PostWindowClose();
    // Dispatching WM_CLOSE passes it through RecordingProc to DefWindowProcA, which destroys the
    // window; WM_DESTROY then reaches the same procedure.
    Drain();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_CLOSE);
    EXPECT_EQ(g_seen[1].message, WM_DESTROY);
    RECT r;
    EXPECT_FALSE(GetClientRect(window, &r));
}

// What was posted to a window and not yet taken goes with it.
TEST_F(WindowTest, ADestroyedWindowsMessagesGoWithIt) {
    ASSERT_TRUE(PostMessageA(window, WM_USER + 5, 0, 0));
    PostQuitMessage(0);
    DestroyWindow(window);
    // WM_QUIT survives because it belongs to the thread's queue, not to the destroyed window.
    EXPECT_EQ(Drain(), std::vector<UINT>{WM_QUIT});
}

TEST_F(WindowTest, TurnHookRunsOnEveryPeek) {
    int turns = 0;
    platform::headless::SetTurnHook([&] { ++turns; });
    MSG m;
    // Nothing is queued here, so the hook must run even when a peek finds no message.
    for (int i = 0; i < 3; ++i) PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(turns, 3);
}

TEST_F(WindowTest, FailureSwitches) {
    platform::faults::Arm("RegisterClassA", 1, 1);
    WNDCLASSA c{};
    c.lpfnWndProc = RecordingProc;
    c.lpszClassName = "Another";
    EXPECT_EQ(RegisterClassA(&c), 0);
    // The same class now registers, which shows that the failure was used up and left no half-made
    // entry. It also means the failed creation below is not due to a missing class.
    EXPECT_NE(RegisterClassA(&c), 0);
    platform::faults::Arm("CreateWindowExA", 1, 1);
    EXPECT_EQ(CreateWindowExA(0, "Another", "t", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

// The cursor is shown while ShowCursor's count is 0 or more: hidden by the
// switch to full screen, shown again by the switch back (on the SDL host,
// whose dummy driver keeps the cursor's state).
TEST(WindowCursor, ShownWhileTheCountIsZeroOrMore) {
    hmtest::RunInChild([] {
        // SDL reads this variable when its video starts, so it must be set before the backend is
        // used.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::SelectBackend(platform::BackendKind::Sdl);
        WNDCLASSA c{};
        c.lpfnWndProc = DefWindowProcA;
        c.lpszClassName = "CursorTest";
        ASSERT_NE(RegisterClassA(&c), 0);
        ASSERT_NE(CreateWindowExA(0, "CursorTest", "t", WS_VISIBLE | WS_CAPTION, 0, 0, 646, 512, nullptr, nullptr,
                                  nullptr, nullptr),
                  nullptr);
        // Each row gives the call, the count it returns and the visibility after it. From 0, two
        // hides reach -2; the first show gives -1, still hidden, and the second gives 0, visible.
        const struct {
            BOOL show;
            int count;
            bool shown;
        } steps[] = {{FALSE, -1, false}, {FALSE, -2, false}, {TRUE, -1, false}, {TRUE, 0, true}, {TRUE, 1, true},
                     {FALSE, 0, true}};
        for (const auto& s : steps) {
            EXPECT_EQ(ShowCursor(s.show), s.count);
            // SDL_QUERY reads the state without changing it.
            EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), s.shown ? SDL_ENABLE : SDL_DISABLE) << s.count;
        }
    });
}

}  // namespace
