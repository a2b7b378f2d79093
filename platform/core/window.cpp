// Window classes, windows and the main thread's message queue.
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/controls.h"
#include "platform/core/faults.h"
#include "platform/core/headless.h"
#include "platform/core/internal.h"
#include "platform/core/winuser.h"
#include "platform/host/host.h"

namespace {

// Fixed frame metrics of a captioned window.
constexpr int kEdge = 2;
// With kEdge and kBorder this makes 2 + 3 + 1 = 6 pixels of frame, taken off a captioned window's
// width and height alike.
constexpr int kDlgFrame = 3;
constexpr int kBorder = 1;
constexpr int kCaption = 26;
// Only reported through SM_CYMENU; FrameHeight does not count it, so a menu never makes the client
// area smaller.
constexpr int kMenuBar = 20;
// The screen when the host cannot tell the desktop's size.
constexpr int kDefaultScreenWidth = 1024;
constexpr int kDefaultScreenHeight = 768;
// Longest single sleep of WaitMessage and GetMessageA; they wake sooner for
// every event.
constexpr DWORD kWaitSliceMs = 250;

// One window that is not a control. Its heap address is its HWND, so it stays in its unique_ptr
// and must never be copied to a new place while the handle is in use. Width and height are the
// outer size; the client size is worked out from them and the style when asked for.
struct Window {
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    LONG_PTR userData = 0;
    bool visible = false;
    // Stays -1 until ShowWindow is called, which tells "never shown by command" from any command
    // stored later.
    int showCommand = -1;
    bool updated = false;
};

// Guarded by g_mutex, since workers may post messages while the main thread reads them.
struct WindowSystem {
    std::map<std::string, WNDCLASSA> classes;
    // Nodes of a std::map do not move when others are added, so the c_str() pointers handed out by
    // RegisterClassA hold until ResetWindows clears the map.
    std::map<std::string, std::string> classNames;  // keeps the registered names alive
    std::vector<std::unique_ptr<Window>> windows;
    std::deque<MSG> queue;
    // A flag instead of a queued message: WM_QUIT can then wait behind everything in the queue,
    // and two PostQuitMessage calls before it is taken give one WM_QUIT with the later code.
    bool quitPending = false;
    int quitCode = 0;
    int cursorCount = 0;
    int waitCount = 0;
};

// The queue may be posted to from any thread, also while the process ends:
// never destroyed.
std::recursive_mutex& g_mutex = *new std::recursive_mutex;
// Some host calls, such as Close and Resize, run with g_mutex held. The mutex is recursive, so a
// host that delivers an event from inside such a call can lock it again on the same thread.
WindowSystem& g_sys = *new WindowSystem;

platform::host::Windows& Host() { return platform::host::Current().windows; }

// Compares addresses and never reads through the handle, so a control's handle or any other
// unknown value simply gives null. The pointer is good only until the window is destroyed.
Window* Find(HWND handle) {
    if (!handle) return nullptr;
    for (auto& w : g_sys.windows)
        if (reinterpret_cast<HWND>(w.get()) == handle) return w.get();
    return nullptr;
}

HWND HandleOf(const Window* w) { return reinterpret_cast<HWND>(const_cast<Window*>(w)); }

// WS_CAPTION is two bits in Win32, border and dialog frame; both must be set, or a window with a
// plain border would count as captioned.
bool Captioned(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }
int FrameWidth(DWORD style) { return Captioned(style) ? kEdge + kDlgFrame + kBorder : 0; }
int FrameHeight(DWORD style) { return Captioned(style) ? kEdge + kDlgFrame + kBorder + kCaption : 0; }
// A captioned window of 640 by 480 has a client area of 640 - 6 = 634 by 480 - 32 = 448. The floor
// of 1 keeps a tiny window from a zero or negative size: an outer width of 4 would give -2.
int ClientWidth(const Window& w) { return std::max(1, w.width - FrameWidth(w.style)); }
int ClientHeight(const Window& w) { return std::max(1, w.height - FrameHeight(w.style)); }

// Neither checks the handle nor wakes a sleeping main thread; PostMessageA does both around this
// call.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(g_mutex);
    MSG m;
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = timeGetTime();
    g_sys.queue.push_back(m);
}

// The oldest window still alive, as windows are appended when created.
HWND FirstWindowHandle() {
    std::lock_guard lock(g_mutex);
    return g_sys.windows.empty() ? nullptr : HandleOf(g_sys.windows.front().get());
}

// Alt+Enter as the system sends it: bit 29 the Alt key, bit 30 a repeat.
LPARAM AltEnterParam(bool repeat) {
    // The low 16 bits are the repeat count, 1, and bits 16 to 23 the scan code of Enter. The
    // result is 0x201C0001, or 0x601C0001 for a repeat.
    LPARAM l = 1 | (0x1C << 16) | (1 << 29);
    if (repeat) l |= (1 << 30);
    return l;
}

// Gathers what the host has to say.  waitMs > 0: sleep up to that long for
// the first event.
void Pump(DWORD waitMs) {
    // Boxes and controls come before the CanWait test, so they are served even on a host that has
    // no events to wait for.
    platform::core_internal::ShowPendingMessageBoxes();
    platform::core_internal::PaintDirtyControls();
    if (!Host().CanWait()) return;
    if (waitMs > 0) {
        Host().PumpEvents(waitMs);
        // The wait may have ended because a worker queued a box and woke the host; it is shown
        // now, not one pump later.
        platform::core_internal::ShowPendingMessageBoxes();
    }
    Host().PumpEvents(0);
}

// A null window accepts every message, but a given window also leaves out messages posted to no
// window. The filter range includes both ends, and 0, 0 means no filter.
bool Matches(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
    if (window && m.hwnd != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

// Finds the next matching message; the quit message only once nothing else
// matches.  Removes it when asked.
bool Take(MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    std::lock_guard lock(g_mutex);
    for (auto it = g_sys.queue.begin(); it != g_sys.queue.end(); ++it) {
        if (!Matches(*it, window, filterMin, filterMax)) continue;
        // Copied out before the erase, which ends the life of the queued message.
        if (out) *out = *it;
        if (remove) g_sys.queue.erase(it);
        return true;
    }
    // The window argument is not looked at here, because WM_QUIT belongs to no window; only the
    // message range can hold it back.
    if (g_sys.quitPending && (filterMin == 0 && filterMax == 0 ? true : WM_QUIT >= filterMin && WM_QUIT <= filterMax)) {
        if (out) {
            *out = MSG{};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(g_sys.quitCode);
            out->time = timeGetTime();
        }
        // A peek without removal leaves the flag set, so the next call finds the quit message
        // again.
        if (remove) g_sys.quitPending = false;
        return true;
    }
    return false;
}

// A pending quit counts as a message, otherwise WaitMessage would sleep although there is
// something to take.
bool QueueEmpty() {
    std::lock_guard lock(g_mutex);
    return g_sys.queue.empty() && !g_sys.quitPending;
}

}  // namespace

namespace platform::host {

void Deliver(WindowEvent event, HWND window, bool repeat) {
    // An event without a window goes to the oldest one; before any window exists it is dropped.
    if (!window) window = FirstWindowHandle();
    if (!window) return;
    switch (event) {
    // Only asks: the window lives on until its procedure, or DefWindowProcA for it, calls
    // DestroyWindow.
    case WindowEvent::Close: Post(window, WM_CLOSE, 0, 0); break;
    case WindowEvent::Activate: Post(window, WM_ACTIVATEAPP, 1, 0); break;
    case WindowEvent::Deactivate: Post(window, WM_ACTIVATEAPP, 0, 0); break;
    case WindowEvent::AltEnter: Post(window, WM_SYSKEYDOWN, VK_RETURN, AltEnterParam(repeat)); break;
    case WindowEvent::Exposed: platform::controls::Invalidate(window); break;
    }
}

void DeliverMouse(MouseEvent event, HWND window, int x, int y) {
    // No fallback to the first window as in Deliver, since x and y would mean nothing in another
    // window.
    if (!window) return;
    switch (event) {
    case MouseEvent::LeftDown: platform::controls::PostMouse(window, WM_LBUTTONDOWN, x, y); break;
    case MouseEvent::LeftUp: platform::controls::PostMouse(window, WM_LBUTTONUP, x, y); break;
    case MouseEvent::Move: platform::controls::PostMouse(window, WM_MOUSEMOVE, x, y); break;
    }
}

}  // namespace platform::host

namespace platform::core_internal {

// Drops everything without sending WM_DESTROY, so no window procedure runs. Host windows are
// closed while their handles still point to live objects.
void ResetWindows() {
    std::lock_guard lock(g_mutex);
    for (auto& w : g_sys.windows) Host().Close(HandleOf(w.get()));
    g_sys.windows.clear();
    g_sys.classes.clear();
    g_sys.classNames.clear();
    g_sys.queue.clear();
    g_sys.quitPending = false;
    g_sys.quitCode = 0;
    g_sys.cursorCount = 0;
    g_sys.waitCount = 0;
    ResetControls();
}

}  // namespace platform::core_internal

// ---- Classes -------------------------------------------------------------------
ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    // An injected fault with a nonzero value makes the call fail; with the value 0 it goes on as
    // usual.
    if (auto f = platform::faults::Take<"RegisterClassA">(); f && *f != 0) return 0;
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        IS_INTRESOURCE(windowClass->lpszClassName))
        return 0;
    std::lock_guard lock(g_mutex);
    std::string name = windowClass->lpszClassName;
    // A second registration of a name fails and leaves the first one as it was.
    if (name.empty() || g_sys.classes.count(name)) return 0;
    auto& kept = g_sys.classNames[name] = name;
    WNDCLASSA copy = *windowClass;
    // The stored class points to our own copy of the name, so the caller may free or reuse its
    // buffer after the call.
    copy.lpszClassName = kept.c_str();
    // A menu named by text would leave a pointer into the caller's memory; a numeric resource id
    // holds no pointer and is kept.
    if (copy.lpszMenuName && !IS_INTRESOURCE(copy.lpszMenuName)) copy.lpszMenuName = nullptr;
    g_sys.classes[name] = copy;
    Host().NameProgram(kept.c_str());
    // The class is already counted, so the first gets 0xC001. Classes are only ever removed all
    // together, which keeps the values distinct.
    return static_cast<ATOM>(0xC000 + g_sys.classes.size());
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
    // The stand-in has no resources: every icon is the one program icon.
    static int icon;
    // The address of the static serves as the handle: not null and the same on each call.
    return name ? reinterpret_cast<HICON>(&icon) : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    static int arrow;
    return name ? reinterpret_cast<HCURSOR>(&arrow) : nullptr;
}

// Each index from 0 to 31 has its own address, so handles of different objects differ and repeated
// calls for one object agree.
HGDIOBJ GetStockObject(int object) {
    static int stock[32];
    if (object < 0 || object >= 32) return nullptr;
    return reinterpret_cast<HGDIOBJ>(&stock[object]);
}

// ---- Windows ---------------------------------------------------------------------
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE, LPVOID) {
    if (auto f = platform::faults::Take<"CreateWindowExA">(); f && *f != 0) return nullptr;
    if (!className || IS_INTRESOURCE(className)) return nullptr;
    // Controls need no registered class and do not enter g_sys.windows. Without a parent the same
    // class name is looked up among the registered classes below.
    if (parent && platform::core_internal::IsControlClass(className)) {
        // A child control's menu argument is its id.
        if (auto f = platform::faults::Take<"CreateWindowExA/control">(); f && *f != 0) return nullptr;
        if (!Find(parent)) return nullptr;
        return platform::core_internal::CreateControl(className, windowName, style, x, y, width, height, parent,
                                                      static_cast<int>(reinterpret_cast<UINT_PTR>(menu)));
    }
    auto w = std::make_unique<Window>();
    {
        std::lock_guard lock(g_mutex);
        auto it = g_sys.classes.find(className);
        if (it == g_sys.classes.end()) return nullptr;
        w->proc = it->second.lpfnWndProc;
    }
    w->className = className;
    w->title = windowName ? windowName : "";
    w->style = style;
    w->exStyle = exStyle;
    // CW_USEDEFAULT is a marker, not a coordinate, so it is replaced before any size is worked out
    // from it.
    w->x = x == CW_USEDEFAULT ? 0 : x;
    w->y = y == CW_USEDEFAULT ? 0 : y;
    w->width = width == CW_USEDEFAULT ? 640 : width;
    w->height = height == CW_USEDEFAULT ? 480 : height;
    w->visible = (style & WS_VISIBLE) != 0;
    // Taken now because w is empty once it has moved into the list; the object itself stays where
    // it is, so the handle remains right.
    Window* raw = w.get();
    HWND handle = HandleOf(raw);
    Host().NameProgram(className);
    // A child window lies inside its parent's host window: it opens none.
    const bool child = parent && (style & WS_CHILD);
    // The host gets the client size, not the outer one. The window is not in the list yet, so if
    // the host refuses, w frees it and nothing has to be undone.
    if (!child &&
        !Host().Open(handle, raw->title.c_str(), raw->x, raw->y, ClientWidth(*raw), ClientHeight(*raw), raw->visible))
        return nullptr;
    {
        std::lock_guard lock(g_mutex);
        // Must come before WM_CREATE: the procedure may already call SetWindowLongA or
        // GetClientRect with the handle, and these search the list.
        g_sys.windows.push_back(std::move(w));
    }
    raw->proc(handle, WM_CREATE, 0, 0);
    if (raw->visible) raw->proc(handle, WM_SHOWWINDOW, TRUE, 0);
    return handle;
}

BOOL DestroyWindow(HWND window) {
    if (platform::core_internal::IsControl(window)) {
        platform::core_internal::DestroyControls(window);
        return TRUE;
    }
    Window* w;
    {
        std::lock_guard lock(g_mutex);
        w = Find(window);
    }
    if (!w) return FALSE;
    // Sent while the window and its controls still exist, so the procedure can use them, and
    // outside the lock, as it may call back into this layer.
    w->proc(window, WM_DESTROY, 0, 0);
    platform::core_internal::DestroyControls(window);
    std::lock_guard lock(g_mutex);
    // Searched again by address, as the list may have changed while the procedure ran. If the
    // procedure already destroyed this window, nothing matches and w is not touched.
    for (auto it = g_sys.windows.begin(); it != g_sys.windows.end(); ++it) {
        if (it->get() != w) continue;
        Host().Close(window);
        g_sys.windows.erase(it);
        break;
    }
    auto& q = g_sys.queue;
    // Messages still queued for the window go with it, or they would later be dispatched to a dead
    // handle. A pending quit stays.
    q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == window; }), q.end());
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    std::lock_guard lock(g_mutex);
    Window* w = Find(window);
    if (!w) return FALSE;
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    w->showCommand = command;
    // A minimized window counts as visible; only SW_HIDE clears the flag. The return value is the
    // state before the call.
    w->visible = command != SW_HIDE;
    if (command == SW_HIDE)
        Host().Show(window, platform::host::ShowMode::Hide);
    else if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED)
        Host().Show(window, platform::host::ShowMode::Minimize);
    else
        Host().Show(window, platform::host::ShowMode::Show);
    // Keeps the style that GetWindowLongA reports in step with the visible flag.
    if (w->visible) w->style |= WS_VISIBLE;
    else w->style &= ~WS_VISIBLE;
    return wasVisible;
}

// Sends no paint message; the call is only noted, for DescribeWindow to report.
BOOL UpdateWindow(HWND window) {
    std::lock_guard lock(g_mutex);
    Window* w = Find(window);
    if (!w) return FALSE;
    w->updated = true;
    return TRUE;
}

// Returns the old value, but also 0 for an unknown window or index, so 0 alone does not tell
// failure.
LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value) {
    std::lock_guard lock(g_mutex);
    Window* w = Find(window);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWL_USERDATA:
        old = w->userData;
        w->userData = value;
        break;
    case GWL_STYLE:
        old = static_cast<LONG_PTR>(w->style);
        // The host is not told. GetClientRect follows at once, though: without its caption, a 640
        // by 480 window goes from a client area of 634 by 448 to the full 640 by 480. The host's
        // window follows at the next SetWindowPos that sets a size.
        w->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        old = static_cast<LONG_PTR>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        break;
    default:
        break;
    }
    return old;
}

LONG_PTR GetWindowLongA(HWND window, int index) {
    std::lock_guard lock(g_mutex);
    Window* w = Find(window);
    if (!w) return 0;
    switch (index) {
    case GWL_USERDATA: return w->userData;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    default: return 0;
    }
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        int wScreen = kDefaultScreenWidth, hScreen = kDefaultScreenHeight;
        // Both defaults are replaced together and only on success, so w and h are not read when
        // the host gave no answer.
        if (int w, h; Host().DesktopSize(&w, &h)) {
            wScreen = w;
            hScreen = h;
        }
        return index == SM_CXSCREEN ? wScreen : hScreen;
    }
    case SM_CXFULLSCREEN: return GetSystemMetrics(SM_CXSCREEN);
    // The screen less one caption: 768 - 26 = 742 with the default height.
    case SM_CYFULLSCREEN: return GetSystemMetrics(SM_CYSCREEN) - kCaption;
    case SM_CXEDGE:
    case SM_CYEDGE: return kEdge;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDlgFrame;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CYCAPTION: return kCaption;
    case SM_CYMENU: return kMenuBar;
    default: return 0;
    }
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
    std::lock_guard lock(g_mutex);
    Window* w = Find(window);
    if (!w) return FALSE;
    if (!(flags & SWP_NOMOVE)) {
        w->x = x;
        w->y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        w->width = width;
        w->height = height;
    }
    if (flags & SWP_SHOWWINDOW) w->visible = true;
    if (flags & SWP_HIDEWINDOW) w->visible = false;
    // The record is updated first, because the client size is worked out from it. Showing comes
    // after size and place, so the window appears where it belongs. With both the show and the
    // hide flag set, hiding comes last and wins.
    if (!(flags & SWP_NOSIZE)) Host().Resize(window, ClientWidth(*w), ClientHeight(*w));
    if (!(flags & SWP_NOMOVE)) Host().Move(window, w->x, w->y);
    if (flags & SWP_SHOWWINDOW) Host().Show(window, platform::host::ShowMode::Show);
    if (flags & SWP_HIDEWINDOW) Host().Show(window, platform::host::ShowMode::Hide);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    std::lock_guard lock(g_mutex);
    Window* w = Find(window);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, ClientWidth(*w), ClientHeight(*w)};
    return TRUE;
}

// Right and bottom lie just outside the window: x 100 and width 640 give a right edge of 740.
BOOL GetWindowRect(HWND window, RECT* rect) {
    std::lock_guard lock(g_mutex);
    Window* w = Find(window);
    if (!w || !rect) return FALSE;
    *rect = RECT{w->x, w->y, w->x + w->width, w->y + w->height};
    return TRUE;
}

// A counter, not a switch: two hides take it from 0 to -2, and the cursor is back only after two
// shows.
int ShowCursor(BOOL show) {
    int count;
    {
        std::lock_guard lock(g_mutex);
        count = show ? ++g_sys.cursorCount : --g_sys.cursorCount;
    }
    Host().ShowCursor(count >= 0);
    return count;
}

// ---- The queue -------------------------------------------------------------------
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    // Only a peek starts a host turn; GetMessageA and WaitMessage do not.
    Host().StartTurn();
    Pump(0);
    return Take(msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    // Unlike the other faults, any value, 0 included, is returned as the answer, and msg is left
    // unwritten.
    if (auto f = platform::faults::Take<"GetMessageA">()) return static_cast<BOOL>(*f);
    MSG local;
    if (!msg) msg = &local;
    for (;;) {
        // Looks before it sleeps, so a message already there is returned without delay. Messages
        // that do not match stay queued for a later call.
        Pump(0);
        if (Take(msg, window, filterMin, filterMax, true)) return msg->message == WM_QUIT ? 0 : 1;
        if (!Host().CanWait()) {
            // Nothing will ever arrive: answer an empty message instead of
            // blocking forever.
            *msg = MSG{};
            msg->time = timeGetTime();
            return 1;
        }
        // A wait that brings no matching message starts the loop again; the slice only bounds one
        // sleep, not the whole call.
        Pump(kWaitSliceMs);
        if (Take(msg, window, filterMin, filterMax, true)) return msg->message == WM_QUIT ? 0 : 1;
    }
}

// Makes no character messages from key presses.
BOOL TranslateMessage(const MSG* msg) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    // The controls get first claim on a mouse message, even one addressed to their parent; once
    // they take it, the window procedure does not see it.
    if (platform::core_internal::RouteMouse(*msg)) return 0;
    WNDPROC proc = nullptr;
    {
        std::lock_guard lock(g_mutex);
        if (Window* w = Find(msg->hwnd)) proc = w->proc;
    }
    // Outside the lock: a control's answer may run its parent's modal loop.
    if (!proc) return platform::core_internal::ControlMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Runs the procedure at once on the calling thread, past the queue and, unlike DispatchMessageA,
// without offering mouse messages to the controls first.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard lock(g_mutex);
        if (Window* w = Find(window)) proc = w->proc;
    }
    if (!proc) return platform::core_internal::ControlMessage(window, message, wParam, lParam);
    return proc(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard lock(g_mutex);
        // A null window is allowed: such a message is found only by calls that name no window, and
        // DispatchMessageA ignores it.
        if (window && !Find(window) && !platform::core_internal::IsControl(window)) return FALSE;
    }
    Post(window, message, wParam, lParam);
    // After the post, so that the woken main thread finds the message. On the main thread itself
    // nobody is asleep.
    if (!platform::IsMainThread()) Host().Wake();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    {
        std::lock_guard lock(g_mutex);
        g_sys.quitPending = true;
        g_sys.quitCode = exitCode;
    }
    if (!platform::IsMainThread()) Host().Wake();
}

BOOL WaitMessage() {
    {
        std::lock_guard lock(g_mutex);
        // Counts calls, not sleeps: a call that returns at once is counted too.
        ++g_sys.waitCount;
    }
    // Collects what the host already holds, so that the test for an empty queue below does not
    // lead to a sleep with events waiting.
    Pump(0);
    if (!Host().CanWait()) return TRUE;
    // Bounded: a wait without any event ends after one slice; the caller
    // looks at the queue and waits again.
    if (QueueEmpty()) Pump(kWaitSliceMs);
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    // DestroyWindow sends WM_DESTROY but posts no quit; the message loop ends only if the
    // procedure then calls PostQuitMessage.
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

// ---- Headless control ------------------------------------------------------------
namespace platform::headless {

int WaitMessageCount() {
    std::lock_guard lock(g_mutex);
    return g_sys.waitCount;
}

HWND FirstWindow() { return FirstWindowHandle(); }

// Copies the values out under the lock, so the description stays usable after the window is gone.
bool DescribeWindow(HWND window, WindowInfo* info) {
    std::lock_guard lock(g_mutex);
    Window* w = Find(window);
    if (!w || !info) return false;
    info->className = w->className;
    info->title = w->title;
    info->style = w->style;
    info->x = w->x;
    info->y = w->y;
    info->width = w->width;
    info->height = w->height;
    info->clientWidth = ClientWidth(*w);
    info->clientHeight = ClientHeight(*w);
    info->visible = w->visible;
    info->showCommand = w->showCommand;
    info->updated = w->updated;
    return true;
}

bool DescribeClass(const char* name, WNDCLASSA* out) {
    std::lock_guard lock(g_mutex);
    if (!name) return false;
    auto it = g_sys.classes.find(name);
    if (it == g_sys.classes.end()) return false;
    // A null out turns the call into a test for existence. The copied class name still points into
    // our own storage and is valid until ResetWindows.
    if (out) *out = it->second;
    return true;
}

}  // namespace platform::headless

HINSTANCE GetModuleHandleA(LPCSTR name) {
    // The program is the only module.
    static int module;
    return name ? nullptr : reinterpret_cast<HINSTANCE>(&module);
}
