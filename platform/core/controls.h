// Child controls of a top-level window: group boxes, push buttons, auto
// radio buttons, static labels and horizontal scroll bars, made with
// CreateWindowExA of the classes "BUTTON", "STATIC" and "SCROLLBAR" and a
// parent window, as our own declarations.
//
// A control keeps its text (UTF-8), style, rectangle in its parent's client
// area, font, check state and scroll information.  Mouse input reaches it
// through the message queue: the host delivers WM_LBUTTONDOWN, WM_MOUSEMOVE
// and WM_LBUTTONUP to the top-level window (host::DeliverMouse), and
// dispatching one hands it to the control under the pointer (or the one
// holding the pointer since its button went down), which answers its parent
// the way Windows does: a click of a push or radio button sends WM_COMMAND
// (low word the control id, high word BN_CLICKED, lParam the control), the
// arrows, the track and the thumb of a scroll bar send WM_HSCROLL (low word
// the request, high word the thumb position for SB_THUMBTRACK and
// SB_THUMBPOSITION, lParam the bar) followed by SB_ENDSCROLL.  Group boxes
// and labels take no mouse input.
//
// Every call here belongs to the main thread.  Drawing is done by the
// painter the text library installs (platform/text/control_painter.h); a
// change that shows marks the parent to be painted again at the next pump.
#pragma once

#include <string>
#include <vector>

#include "platform/core/win32.h"
#include "platform/core/winuser.h"

// ---- Styles ------------------------------------------------------------------
constexpr DWORD WS_GROUP = 0x00020000u;  // the first control of a radio group
constexpr DWORD BS_PUSHBUTTON = 0x00000000u;
constexpr DWORD BS_AUTORADIOBUTTON = 0x00000009u;
constexpr DWORD BS_GROUPBOX = 0x00000007u;
constexpr DWORD BS_TYPEMASK = 0x0000000Fu;
constexpr DWORD SS_LEFT = 0x00000000u;
constexpr DWORD SS_CENTER = 0x00000001u;
constexpr DWORD SS_SUNKEN = 0x00001000u;
constexpr DWORD SBS_HORZ = 0x00000000u;

// ---- Messages ----------------------------------------------------------------
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr WORD BN_CLICKED = 0;

constexpr int SB_HORZ = 0;
constexpr int SB_CTL = 2;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

inline WORD LOWORD(UINT_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(UINT_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16); }
inline LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

// ---- Scroll bars ---------------------------------------------------------------
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
    UINT cbSize = 0;
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// Sets the fields `info->fMask` names on a scroll-bar control (bar SB_CTL);
// the position is kept within nMin..nMax - nPage + 1.  Answers the position
// now held; 0 for a window that is no scroll bar.
int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);
// Fills the fields `info->fMask` names; FALSE for a window that is no scroll
// bar.
BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);

// ---- Texts, ids and check marks ---------------------------------------------------
// The text of a control (UTF-8); FALSE for a window that is no control.
BOOL SetWindowTextA(HWND window, LPCSTR text);
// Copies at most size - 1 bytes of a control's text and a terminating zero;
// answers the bytes copied.
int GetWindowTextA(HWND window, LPSTR text, int size);
// The control of `parent` with this id, or null.
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND control);
// BST_CHECKED or BST_UNCHECKED of a radio button of `parent`.
UINT IsDlgButtonChecked(HWND parent, int id);

namespace platform::controls {

enum class Kind { GroupBox, PushButton, RadioButton, Label, ScrollBar };

// What a control is and shows, for the painter and for tests.
struct ControlInfo {
    HWND handle = nullptr;
    HWND parent = nullptr;
    Kind kind = Kind::Label;
    int id = 0;
    std::string text;  // UTF-8
    DWORD style = 0;
    RECT rect{};          // in the parent's client area
    HGDIOBJ font = nullptr;  // WM_SETFONT's; null: the stock font
    bool checked = false;    // radio buttons
    bool pressed = false;    // a push button held down under the pointer
    SCROLLINFO scroll{};     // scroll bars (all fields)
    bool tracking = false;   // the thumb is being dragged, at scroll.nTrackPos
};
// The controls of `parent` in the order they were made.
std::vector<ControlInfo> ControlsOf(HWND parent);
bool Describe(HWND control, ControlInfo* info);

// Where the parts of a horizontal scroll bar lie, in its parent's client
// area: the two arrow buttons and the thumb (at `position`).
struct ScrollBarParts {
    RECT leftArrow{};
    RECT rightArrow{};
    RECT thumb{};
};
ScrollBarParts ScrollBarLayout(const RECT& bar, const SCROLLINFO& info, int position);

// The pointer over a top-level window (client coordinates), as the host
// delivers it:
// queues message WM_LBUTTONDOWN, WM_MOUSEMOVE or WM_LBUTTONUP for it.  A
// message no control takes reaches the window's procedure.
void PostMouse(HWND parent, UINT message, int x, int y);

// Draws every control of a window that needs painting.  Installed by the
// text library; called at each message pump for a window marked dirty.
using Painter = void (*)(HWND parent);
void SetPainter(Painter painter);
// Marks a window to be painted again (a change of its controls, or the
// host saying the window's picture was lost).
void Invalidate(HWND parent);

}  // namespace platform::controls

namespace platform::headless {

// A click of the left button at a point of a window's client area: button
// down and up, queued as a person's click would be.
void PostClick(HWND parent, int x, int y);
// A click in the middle of a control.
void PostClickOn(HWND control);

}  // namespace platform::headless
