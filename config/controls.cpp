/*
 * Makes the child controls of the settings window and moves its volume bars. The makers choose a
 * window class and style and go through Child. CreateScrollBar fills a SCROLLINFO that ScrollStep
 * later reads and changes, so the caller must keep one for each bar.
 */
#include "config/controls.h"

#include <algorithm>

namespace config {
namespace {

constexpr int kVolumeMin = 0;
constexpr int kVolumeMax = 10;

HWND Child(HINSTANCE instance, HWND parent, const char* className, const char* text, DWORD style, int x, int y,
           int width, int height, int id) {
    // For a child window the menu argument carries the control id, which comes back in WM_COMMAND.
    // Group boxes and labels pass 0.
    return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance, nullptr);
}

}  // namespace

HWND CreateGroupBox(HINSTANCE instance, HWND parent, const char* text, int x, int y, int width, int height) {
    return Child(instance, parent, "BUTTON", text, BS_GROUPBOX, x, y, width, height, 0);
}

HWND CreatePushButton(HINSTANCE instance, HWND parent, const char* text, int x, int y, int width, int height,
                      int id) {
    return Child(instance, parent, "BUTTON", text, 0, x, y, width, height, id);
}

HWND CreateLabel(HINSTANCE instance, HWND parent, const char* text, int x, int y, int width, int height,
                 DWORD style) {
    return Child(instance, parent, "STATIC", text, style, x, y, width, height, 0);
}

HWND CreateScrollBar(HINSTANCE instance, HWND parent, int x, int y, int width, int height, int id,
                     SCROLLINFO* info) {
    HWND bar = Child(instance, parent, "SCROLLBAR", "", SBS_HORZ, x, y, width, height, id);
    if (!bar) return nullptr;
    *info = SCROLLINFO{};
    info->cbSize = sizeof(SCROLLINFO);
    // Later SetScrollInfo calls reuse this mask, so each sends the range again together with the
    // position.
    info->fMask = SIF_RANGE | SIF_POS;
    info->nMin = kVolumeMin;
    info->nMax = kVolumeMax;
    info->nPage = 1;
    info->nPos = 0;
    SetScrollInfo(bar, SB_CTL, info, TRUE);
    return bar;
}

HWND CreateRadioButton(HINSTANCE instance, HWND parent, const char* text, int x, int y, int width, int height,
                       int id, bool first) {
    // WS_GROUP starts a group and the radio buttons made after it without the style join it;
    // checking one by a click clears the others.
    return Child(instance, parent, "BUTTON", text, BS_AUTORADIOBUTTON | (first ? WS_GROUP : 0), x, y, width,
                 height, id);
}

// The step starts from the position kept in `info`, not from the bar. At 10, a step right gives
// min(11, 10), so it stays at 10.
void ScrollStep(HWND bar, SCROLLINFO* info, WPARAM wParam) {
    int& pos = info->nPos;
    switch (LOWORD(wParam)) {
    case SB_LINELEFT:
    case SB_PAGELEFT: pos = std::max(pos - 1, kVolumeMin); break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT: pos = std::min(pos + 1, kVolumeMax); break;
    // A thumb position outside the range would become a volume level the
    // game cannot use.
    case SB_THUMBPOSITION: pos = std::clamp<int>(HIWORD(wParam), kVolumeMin, kVolumeMax); break;
    case SB_LEFT: pos = kVolumeMin; break;
    case SB_RIGHT: pos = kVolumeMax; break;
    // Thumb tracking messages land here, so dragging changes no level until the thumb is released.
    default: break;
    }
    SetScrollInfo(bar, SB_CTL, info, TRUE);
}

}  // namespace config
