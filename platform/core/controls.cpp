// Child controls: what each kind keeps and how it answers messages and the
// pointer.  Drawing is the installed painter's.
#include "platform/core/controls.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>

#include "platform/core/internal.h"
#include "platform/host/host.h"

namespace {

using platform::controls::ControlInfo;
using platform::controls::Kind;

struct Control {
    ControlInfo info;
    int dragOffset = 0;  // pointer's distance from the thumb's left while dragging
};

struct ControlSystem {
    std::vector<std::unique_ptr<Control>> controls;  // in creation order
    HWND captured = nullptr;  // the control the pointer belongs to while its button is down
    // Holds parent windows, not controls. As a set it keeps one entry per parent, so many changes
    // between two paints cost one paint.
    std::set<HWND> dirty;
    platform::controls::Painter painter = nullptr;
};

// Main thread only; never destroyed, as windows may outlive main's locals.
ControlSystem& g_controls = *new ControlSystem;

// Handles are only compared, never followed, so null, a top-level window or a control already
// destroyed simply gives null.
Control* Find(HWND handle) {
    if (!handle) return nullptr;
    for (auto& c : g_controls.controls)
        if (c->info.handle == handle) return c.get();
    return nullptr;
}

// Right and bottom edges lie outside: a control from 0 to 10 covers 0 to 9, and two that touch
// never share a point.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Whether the pointer reaches this control (group boxes and labels let it
// through to what lies below).
bool TakesPointer(const Control& c) {
    return c.info.kind == Kind::PushButton || c.info.kind == Kind::RadioButton || c.info.kind == Kind::ScrollBar;
}

// Expects the class name in capitals, as CreateControl passes it. Button styles other than group
// box and automatic radio button all become push buttons.
Kind KindOf(std::string_view className, DWORD style) {
    if (className == "STATIC") return Kind::Label;
    if (className == "SCROLLBAR") return Kind::ScrollBar;
    switch (style & BS_TYPEMASK) {
    case BS_GROUPBOX: return Kind::GroupBox;
    case BS_AUTORADIOBUTTON: return Kind::RadioButton;
    default: return Kind::PushButton;
    }
}

// Only the first name is raised to capitals, so the second must already be in them. The last
// comparison holds only when both names end together, so a mere prefix does not match.
bool SameClass(const char* a, const char* b) {
    if (!a) return false;
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != *b) return false;
    return *a == *b;
}

// The highest position at which the last page still fits. A range of 0 to 99 with a page of 10
// gives 90; a page of 0 or 1 gives nMax. The result never falls below nMin, which the clamps
// elsewhere rely on.
int MaxScrollPos(const SCROLLINFO& s) {
    const int page = static_cast<int>(s.nPage);
    return std::max(s.nMin, s.nMax - std::max(page - 1, 0));
}

void SendToParent(const Control& c, UINT message, WPARAM wParam) {
    SendMessageA(c.info.parent, message, wParam, reinterpret_cast<LPARAM>(c.info.handle));
}

// The position travels in 16 bits, so a larger one loses its high part in the message. During a
// drag, GetScrollInfo with SIF_TRACKPOS gives the full value.
void Scroll(const Control& c, WORD request, int position = 0) {
    SendToParent(c, WM_HSCROLL, MAKEWPARAM(request, static_cast<WORD>(position)));
}

// The thumb position for a thumb whose left edge would stand at `left`.
int PositionForThumb(const Control& c, int left) {
    const RECT& bar = c.info.rect;
    // Only the arrows and the thumb's width are used here, and these do not depend on the
    // position, so nMin will do.
    const auto parts = platform::controls::ScrollBarLayout(bar, c.info.scroll, c.info.scroll.nMin);
    const int thumbWidth = parts.thumb.right - parts.thumb.left;
    const int span = (parts.rightArrow.left - parts.leftArrow.right) - thumbWidth;
    const int steps = MaxScrollPos(c.info.scroll) - c.info.scroll.nMin;
    // A thumb that fills its track, or a range with a single position, cannot be dragged; this
    // also avoids a division by zero.
    if (span <= 0 || steps <= 0) return c.info.scroll.nMin;
    const int offset = std::clamp(left - parts.leftArrow.right, 0, span);
    // Half the span is added to round to the nearest step. With a span of 144 pixels and 90 steps,
    // an offset of 72 gives (6480 + 72) / 144, so 45.
    return c.info.scroll.nMin + (offset * steps + span / 2) / span;
}

// Never changes nPos itself. It tells the parent what was asked for, and the bar moves for good
// only when the parent answers with SetScrollInfo.
void ScrollBarMouse(Control& c, UINT message, int x, int y) {
    auto& s = c.info.scroll;
    const RECT& bar = c.info.rect;
    const auto parts = platform::controls::ScrollBarLayout(bar, s, s.nPos);
    // The arrows are tested first, then the track on either side of the thumb; what is left is the
    // thumb, and only there a drag starts. The pointer is captured in every case, so that the
    // release arrives here and can end the scroll.
    if (message == WM_LBUTTONDOWN) {
        g_controls.captured = c.info.handle;
        if (Inside(parts.leftArrow, x, y)) return Scroll(c, SB_LINELEFT);
        if (Inside(parts.rightArrow, x, y)) return Scroll(c, SB_LINERIGHT);
        if (x < parts.thumb.left) return Scroll(c, SB_PAGELEFT);
        if (x >= parts.thumb.right) return Scroll(c, SB_PAGERIGHT);
        c.info.tracking = true;
        // Keeps the grabbed point under the pointer; without it the thumb would jump its left edge
        // to the pointer at the first move.
        c.dragOffset = x - parts.thumb.left;
        s.nTrackPos = s.nPos;
        platform::controls::Invalidate(c.info.parent);
        return;
    }
    if (g_controls.captured != c.info.handle) return;
    // After a press on an arrow or the track, moves mean nothing and only the release is reported.
    if (!c.info.tracking) {
        if (message == WM_LBUTTONUP) {
            g_controls.captured = nullptr;
            Scroll(c, SB_ENDSCROLL);
        }
        return;
    }
    const int track = PositionForThumb(c, x - c.dragOffset);
    if (message == WM_MOUSEMOVE) {
        // Several pixels can stand for one position, so the parent hears only of real changes.
        if (track != s.nTrackPos) {
            s.nTrackPos = track;
            platform::controls::Invalidate(c.info.parent);
            Scroll(c, SB_THUMBTRACK, track);
        }
        return;
    }
    // The drag is closed before the parent is told. From then on GetScrollInfo answers
    // SIF_TRACKPOS with nPos, so the parent has to take the final position from the message.
    g_controls.captured = nullptr;
    c.info.tracking = false;
    s.nTrackPos = track;
    platform::controls::Invalidate(c.info.parent);
    Scroll(c, SB_THUMBPOSITION, track);
    Scroll(c, SB_ENDSCROLL);
}

// Checks a radio button and clears the others of its group: the siblings
// from the nearest WS_GROUP control at or before it up to the next one.
void CheckRadioInGroup(Control& chosen) {
    std::vector<Control*> siblings;
    // Creation order stands in for the order of the group, so the order of the CreateControl calls
    // decides which buttons belong together.
    for (auto& c : g_controls.controls)
        if (c->info.parent == chosen.info.parent) siblings.push_back(c.get());
    const auto at = std::find(siblings.begin(), siblings.end(), &chosen);
    auto first = at;
    while (first != siblings.begin() && !((*first)->info.style & WS_GROUP)) --first;
    for (auto it = first; it != siblings.end(); ++it) {
        // The group's first control may carry WS_GROUP itself, hence the exception. With A and D
        // marked among A, B, C, D, choosing C clears A and B and stops at D.
        if (it != first && ((*it)->info.style & WS_GROUP)) break;
        if ((*it)->info.kind == Kind::RadioButton) (*it)->info.checked = *it == &chosen;
    }
    platform::controls::Invalidate(chosen.info.parent);
}

// The press captures the pointer, moves show the button up or down as the pointer leaves and
// returns, and only a release inside counts as a click.
void ButtonMouse(Control& c, UINT message, int x, int y) {
    const bool inside = Inside(c.info.rect, x, y);
    if (message == WM_LBUTTONDOWN) {
        g_controls.captured = c.info.handle;
        c.info.pressed = true;
    } else if (message == WM_MOUSEMOVE) {
        if (g_controls.captured != c.info.handle) return;
        c.info.pressed = inside;
    } else {
        if (g_controls.captured != c.info.handle) return;
        // Capture and pressed state are cleared even when the release falls outside, which cancels
        // the click.
        g_controls.captured = nullptr;
        c.info.pressed = false;
        platform::controls::Invalidate(c.info.parent);
        if (!inside) return;
        if (c.info.kind == Kind::RadioButton) CheckRadioInGroup(c);
        // Last: the parent may run a modal loop of its own here.
        SendToParent(c, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c.info.id), BN_CLICKED));
        return;
    }
    platform::controls::Invalidate(c.info.parent);
}

// The point of a mouse message, back in the parent's client area.
void PointOf(const Control& c, LPARAM lParam, int* x, int* y) {
    *x = static_cast<SHORT>(LOWORD(static_cast<UINT_PTR>(lParam))) + c.info.rect.left;
    *y = static_cast<SHORT>(HIWORD(static_cast<UINT_PTR>(lParam))) + c.info.rect.top;
}

}  // namespace

namespace platform::core_internal {

bool IsControlClass(const char* className) {
    return SameClass(className, "BUTTON") || SameClass(className, "STATIC") || SameClass(className, "SCROLLBAR");
}

HWND CreateControl(const char* className, const char* text, DWORD style, int x, int y, int width,
                   int height, HWND parent, int id) {
    if (!IsControlClass(className) || !parent) return nullptr;
    std::string upper(className);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    auto c = std::make_unique<Control>();
    ControlInfo& info = c->info;
    // The handle is the control's own address. The list holds pointers, so the address stays the
    // same while the list grows or shrinks.
    info.handle = reinterpret_cast<HWND>(c.get());
    info.parent = parent;
    info.kind = KindOf(upper, style);
    info.id = id;
    info.text = text ? text : "";
    info.style = style;
    info.rect = RECT{x, y, x + width, y + height};
    info.scroll.cbSize = sizeof(SCROLLINFO);
    HWND handle = info.handle;
    // The place in this list matters later: it decides which of two overlapping controls gets the
    // pointer, which radio buttons form a group and which of two equal ids is found.
    g_controls.controls.push_back(std::move(c));
    platform::controls::Invalidate(parent);
    return handle;
}

bool IsControl(HWND window) { return Find(window) != nullptr; }

// Mouse positions are expected relative to the control's corner, as RouteMouse makes them. An
// unknown message or a handle that is no control answers 0.
LRESULT ControlMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    Control* c = Find(control);
    if (!c) return 0;
    switch (message) {
    case WM_SETFONT:
        c->info.font = reinterpret_cast<HGDIOBJ>(wParam);
        if (lParam) platform::controls::Invalidate(c->info.parent);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->info.font);
    case WM_SETTEXT:
        c->info.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        platform::controls::Invalidate(c->info.parent);
        return TRUE;
    case BM_GETCHECK: return c->info.checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Sets this one button only. The others of its group keep their state, unlike after a
        // click, so the caller has to clear them.
        if (c->info.kind == Kind::RadioButton) c->info.checked = wParam == BST_CHECKED;
        platform::controls::Invalidate(c->info.parent);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        int x, y;
        PointOf(*c, lParam, &x, &y);
        if (c->info.kind == Kind::ScrollBar) ScrollBarMouse(*c, message, x, y);
        else if (c->info.kind == Kind::PushButton || c->info.kind == Kind::RadioButton) ButtonMouse(*c, message, x, y);
        return 0;
    }
    default: return 0;
    }
}

// Returns true when a control took the message, and false when the caller should go on with it.
bool RouteMouse(const MSG& msg) {
    if (msg.message != WM_LBUTTONDOWN && msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) return false;
    // A message already addressed to a control carries that control's coordinates and is passed on
    // unchanged.
    if (Find(msg.hwnd)) {
        ControlMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        return true;
    }
    // The pointer's owner is found as the message is handled, so that
    // clicks queued one after another each find their own control.
    const int x = static_cast<SHORT>(LOWORD(static_cast<UINT_PTR>(msg.lParam)));
    const int y = static_cast<SHORT>(HIWORD(static_cast<UINT_PTR>(msg.lParam)));
    // The capturing control comes first, wherever the pointer is, so a drag goes on outside its
    // rectangle. Otherwise the earliest created control under the point takes the message.
    Control* target = Find(g_controls.captured);
    for (auto it = g_controls.controls.begin(); !target && it != g_controls.controls.end(); ++it) {
        const Control& c = **it;
        if (c.info.parent == msg.hwnd && TakesPointer(c) && Inside(c.info.rect, x, y)) target = it->get();
    }
    if (!target) return false;
    // May be negative during a drag: -5 travels as 65531, and PointOf turns it back into -5
    // through SHORT.
    const LPARAM local = MAKELPARAM(static_cast<WORD>(x - target->info.rect.left), static_cast<WORD>(y - target->info.rect.top));
    ControlMessage(target->info.handle, msg.message, msg.wParam, local);
    return true;
}

// Takes a control or a parent window; for a parent all its direct child controls go.
void DestroyControls(HWND window) {
    auto& list = g_controls.controls;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::unique_ptr<Control>& c) {
                                  return c->info.handle == window || c->info.parent == window;
                              }),
               list.end());
    // A later control could be given the same address and so the same handle, and would then seem
    // to hold the pointer.
    if (g_controls.captured && !Find(g_controls.captured)) g_controls.captured = nullptr;
    g_controls.dirty.erase(window);
}

void PaintDirtyControls() {
    // Without a painter the marks are kept until one is installed.
    if (!g_controls.painter || g_controls.dirty.empty()) return;
    // The set is taken out before painting, so a painter that calls Invalidate marks its window
    // for the next round instead of changing the set being walked. The clear is needed as a
    // moved-from set has no promised content.
    const std::set<HWND> dirty = std::move(g_controls.dirty);
    g_controls.dirty.clear();
    for (HWND parent : dirty) g_controls.painter(parent);
}

// The installed painter stays.
void ResetControls() {
    g_controls.controls.clear();
    g_controls.captured = nullptr;
    g_controls.dirty.clear();
}

}  // namespace platform::core_internal

namespace platform::controls {

// Returns copies in creation order, so later changes to the controls do not show in them.
std::vector<ControlInfo> ControlsOf(HWND parent) {
    std::vector<ControlInfo> out;
    for (auto& c : g_controls.controls)
        if (c->info.parent == parent) out.push_back(c->info);
    return out;
}

bool Describe(HWND control, ControlInfo* info) {
    Control* c = Find(control);
    if (!c || !info) return false;
    *info = c->info;
    return true;
}

ScrollBarParts ScrollBarLayout(const RECT& bar, const SCROLLINFO& info, int position) {
    ScrollBarParts parts;
    const int height = bar.bottom - bar.top;
    const int width = bar.right - bar.left;
    // The arrows are square, unless the bar is shorter than two of them; then each takes half and
    // no track is left.
    const int arrow = std::min(height, width / 2);
    parts.leftArrow = RECT{bar.left, bar.top, bar.left + arrow, bar.bottom};
    parts.rightArrow = RECT{bar.right - arrow, bar.top, bar.right, bar.bottom};
    const int track = std::max(0, width - 2 * arrow);
    const int range = info.nMax - info.nMin + 1;
    constexpr int kMinThumb = 6;
    // The thumb takes the page's share of the track: a bar of 200 by 20 has a track of 160, and a
    // page of 10 in 0 to 99 gives a thumb of 16. Without a page it is as wide as the bar is high.
    // It is at least 6, but never longer than the track.
    int thumb = info.nPage > 0 && range > 0 ? track * static_cast<int>(info.nPage) / range : height;
    thumb = std::min(track, std::max(thumb, kMinThumb));
    const int steps = MaxScrollPos(info) - info.nMin;
    // Position 45 of 90 in that bar gives 144 * 45 / 90, so 72 past the left arrow.
    // PositionForThumb reverses this sum.
    const int offset = steps > 0 ? (track - thumb) * (std::clamp(position, info.nMin, MaxScrollPos(info)) - info.nMin) / steps : 0;
    const int left = bar.left + arrow + offset;
    parts.thumb = RECT{left, bar.top, left + thumb, bar.bottom};
    return parts;
}

void PostMouse(HWND parent, UINT message, int x, int y) {
    PostMessageA(parent, message, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void SetPainter(Painter painter) { g_controls.painter = painter; }

// Only marks the window; the painting waits for PaintDirtyControls. A null parent is ignored.
void Invalidate(HWND parent) {
    if (parent) g_controls.dirty.insert(parent);
}

}  // namespace platform::controls

// The order matters: the page is limited by the new range, and the position by both. A reversed
// range shrinks to the single value nMin.
int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
    Control* c = Find(window);
    if (!c || !info || c->info.kind != Kind::ScrollBar) return 0;
    SCROLLINFO& s = c->info.scroll;
    if (info->fMask & SIF_RANGE) {
        s.nMin = info->nMin;
        s.nMax = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) s.nPage = std::min<UINT>(info->nPage, static_cast<UINT>(s.nMax - s.nMin + 1));
    if (info->fMask & SIF_POS) s.nPos = info->nPos;
    // Done whatever the mask says, since a new range or page can leave the old position too high:
    // 95 becomes 90 in 0 to 99 with a page of 10. The result is the position really set.
    s.nPos = std::clamp(s.nPos, s.nMin, MaxScrollPos(s));
    if (redraw) platform::controls::Invalidate(c->info.parent);
    return s.nPos;
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
    Control* c = Find(window);
    if (!c || !info || c->info.kind != Kind::ScrollBar) return FALSE;
    const SCROLLINFO& s = c->info.scroll;
    if (info->fMask & SIF_RANGE) {
        info->nMin = s.nMin;
        info->nMax = s.nMax;
    }
    if (info->fMask & SIF_PAGE) info->nPage = s.nPage;
    if (info->fMask & SIF_POS) info->nPos = s.nPos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = c->info.tracking ? s.nTrackPos : s.nPos;
    return TRUE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    // Works for controls only; any other window gets FALSE.
    if (!Find(window)) return FALSE;
    return static_cast<BOOL>(platform::core_internal::ControlMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextA(HWND window, LPSTR text, int size) {
    Control* c = Find(window);
    if (!c || !text || size <= 0) return 0;
    // Room is kept for the closing zero: "Cancel" into a buffer of 4 gives "Can" and returns 3.
    const int n = std::min(static_cast<int>(c->info.text.size()), size - 1);
    std::memcpy(text, c->info.text.data(), static_cast<std::size_t>(n));
    text[n] = 0;
    return n;
}

// When two controls of a parent share an id, the one created first is found.
HWND GetDlgItem(HWND parent, int id) {
    for (auto& c : g_controls.controls)
        if (c->info.parent == parent && c->info.id == id) return c->info.handle;
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    Control* c = Find(control);
    return c ? c->info.id : 0;
}

UINT IsDlgButtonChecked(HWND parent, int id) {
    // An unknown id gives a null handle, for which Find returns null, so the answer is unchecked.
    Control* c = Find(GetDlgItem(parent, id));
    return c && c->info.checked ? BST_CHECKED : BST_UNCHECKED;
}

namespace platform::headless {

void PostClick(HWND parent, int x, int y) {
    platform::host::DeliverMouse(platform::host::MouseEvent::LeftDown, parent, x, y);
    platform::host::DeliverMouse(platform::host::MouseEvent::LeftUp, parent, x, y);
}

void PostClickOn(HWND control) {
    ControlInfo info;
    if (!platform::controls::Describe(control, &info)) return;
    // The rectangle is in the parent's client area, as is the point PostClick expects, so the
    // middle needs no conversion.
    PostClick(info.parent, (info.rect.left + info.rect.right) / 2, (info.rect.top + info.rect.bottom) / 2);
}

}  // namespace platform::headless
