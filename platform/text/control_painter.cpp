/*
 * Draws a window's child controls in software and hands the finished picture to the host.
 * PaintAndShow, registered as the painter, takes the client size, has PaintControls fill a pixel
 * vector and presents it. PaintControls goes through the controls twice with one Painter, which
 * clips the canvas to a control's rectangle and picks the drawing routine by its kind. Nothing
 * carries over between passes: the picture starts again from the button-face colour, and the
 * fallback font lives only as long as the Painter.
 */
#include "platform/text/control_painter.h"

#include <memory>

#include "platform/core/controls.h"
#include "platform/host/host.h"
#include "platform/text/canvas.h"
#include "platform/text/font_face.h"

namespace platform::text {
namespace {

using platform::controls::ControlInfo;
using platform::controls::Kind;

constexpr std::uint32_t kInk = 0xFF000000;
constexpr std::uint32_t kShadow = 0xFFA0A0A0;
constexpr std::uint32_t kDarkShadow = 0xFF696969;
constexpr std::uint32_t kHighlight = 0xFFFFFFFF;
constexpr std::uint32_t kButtonEdge = 0xFFADADAD;
constexpr std::uint32_t kButtonBody = 0xFFE1E1E1;
constexpr std::uint32_t kButtonDown = 0xFFCCE4F7;
constexpr std::uint32_t kTrack = 0xFFE6E6E6;
constexpr std::uint32_t kThumb = 0xFFCDCDCD;
constexpr std::uint32_t kArrow = 0xFF606060;
constexpr int kRadioSize = 12;

struct Painter {
    Canvas canvas;
    std::shared_ptr<const Font> stock;

    // The control's own font wins; otherwise the stock font is opened on first need and reused for
    // later controls. The result can be null, so callers test it before drawing or measuring.
    std::shared_ptr<const Font> FontFor(const ControlInfo& c) {
        if (auto f = FontOfHandle(c.font)) return f;
        if (!stock) stock = std::shared_ptr<const Font>(Font::Open("", 12, 0));
        return stock;
    }

    // Draws a one-pixel border inside r. The bottom and right edges come last, so bottomRight also
    // colours the top-right and bottom-left corners.
    void Frame(const RECT& r, std::uint32_t topLeft, std::uint32_t bottomRight) {
        canvas.Fill(r.left, r.top, r.right, r.top + 1, topLeft);
        canvas.Fill(r.left, r.top, r.left + 1, r.bottom, topLeft);
        canvas.Fill(r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
        canvas.Fill(r.right - 1, r.top, r.right, r.bottom, bottomRight);
    }

    // One line of text from (left, top), clipped to the control.
    int Text(const ControlInfo& c, int left, int top, bool centred, int areaWidth) {
        auto font = FontFor(c);
        if (!font) return 0;
        LayoutOptions one;
        one.singleLine = true;
        const auto layout = LayoutText(*font, DecodeUtf8(c.text), one);
        // A caption wider than the area gives a negative offset and overhangs both sides, where
        // the clip cuts it. A 40-pixel caption in a 75-pixel area starts 17 pixels in.
        const int x = centred ? left + (areaWidth - layout.width) / 2 : left;
        canvas.Text(*font, layout, x, top, kInk);
        return layout.width;
    }

    int LineHeight(const ControlInfo& c) {
        auto font = FontFor(c);
        return font ? font->Metrics().height : 12;
    }

    void GroupBox(const ControlInfo& c) {
        const RECT& r = c.rect;
        // The top edge runs through the middle of the caption's line: with a line height of 12 it
        // lies 6 pixels below r.top.
        const int lineY = r.top + LineHeight(c) / 2;
        // Two frames one pixel apart look like an etched groove. Each is a pixel short of the full
        // rectangle, so the pair fits exactly within r.
        Frame(RECT{r.left, lineY, r.right - 1, r.bottom - 1}, kShadow, kShadow);
        Frame(RECT{r.left + 1, lineY + 1, r.right, r.bottom}, kHighlight, kHighlight);
        if (c.text.empty()) return;
        // The caption interrupts the top line.
        auto font = FontFor(c);
        if (!font) return;
        LayoutOptions one;
        one.singleLine = true;
        const auto layout = LayoutText(*font, DecodeUtf8(c.text), one);
        // Erases the edge before the text goes on, leaving 2 pixels free on both sides: a caption
        // 40 wide clears 6 to 50 and occupies 8 to 48.
        canvas.Fill(r.left + 6, r.top, r.left + 10 + layout.width, r.top + LineHeight(c), kButtonFace);
        canvas.Text(*font, layout, r.left + 8, r.top, kInk);
    }

    void PushButton(const ControlInfo& c) {
        const RECT& r = c.rect;
        canvas.Fill(r.left, r.top, r.right, r.bottom, kButtonEdge);
        canvas.Fill(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, c.pressed ? kButtonDown : kButtonBody);
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        // A pressed button moves its caption one pixel right and down.
        const int shift = c.pressed ? 1 : 0;
        Text(c, r.left + shift, r.top + (h - LineHeight(c)) / 2 + shift, true, w);
    }

    void RadioButton(const ControlInfo& c) {
        const RECT& r = c.rect;
        const int h = r.bottom - r.top;
        const int cx = r.left + kRadioSize / 2;
        const int cy = r.top + h / 2;
        // The discs shrink from radius 6 to 5 to 3, so the order matters: each later one leaves a
        // ring of the one before it visible.
        canvas.Disc(cx, cy, kRadioSize / 2, kDarkShadow);
        canvas.Disc(cx, cy, kRadioSize / 2 - 1, kHighlight);
        if (c.checked) canvas.Disc(cx, cy, kRadioSize / 2 - 3, kInk);
        Text(c, r.left + kRadioSize + 4, r.top + (h - LineHeight(c)) / 2, false, 0);
    }

    void Label(const ControlInfo& c) {
        const RECT& r = c.rect;
        if (c.style & SS_SUNKEN) Frame(r, kShadow, kHighlight);
        // Keeps the text off the sunken frame; the centring width loses the inset on both sides.
        const int inset = (c.style & SS_SUNKEN) ? 1 : 0;
        Text(c, r.left + inset, r.top + inset, (c.style & SS_CENTER) != 0, r.right - r.left - 2 * inset);
    }

    // A small solid triangle pointing left (dir -1) or right (+1).
    void Arrow(const RECT& r, int dir) {
        const int cy = (r.top + r.bottom) / 2;
        // Drawn as size + 1 columns, growing from a 1-pixel tip to 2 * size + 1 at the base. A
        // height of 17 gives size 5; pointing left, the columns run from cx - 2 to cx + 3 and end
        // 11 pixels tall.
        const int size = std::max(1, (r.bottom - r.top) / 3);
        const int cx = (r.left + r.right) / 2;
        for (int i = 0; i <= size; ++i) {
            const int x = dir < 0 ? cx - size / 2 + i : cx + size / 2 - i;
            canvas.Fill(x, cy - i, x + 1, cy + i + 1, kArrow);
        }
    }

    void ScrollBar(const ControlInfo& c) {
        const RECT& r = c.rect;
        canvas.Fill(r.left, r.top, r.right, r.bottom, kTrack);
        // During a drag the thumb follows nTrackPos, which may differ from the settled nPos.
        const auto parts = platform::controls::ScrollBarLayout(r, c.scroll, c.tracking ? c.scroll.nTrackPos : c.scroll.nPos);
        for (const RECT& a : {parts.leftArrow, parts.rightArrow}) {
            canvas.Fill(a.left, a.top, a.right, a.bottom, kButtonBody);
            Frame(a, kHighlight, kShadow);
        }
        Arrow(parts.leftArrow, -1);
        Arrow(parts.rightArrow, 1);
        canvas.Fill(parts.thumb.left, parts.thumb.top, parts.thumb.right, parts.thumb.bottom, kThumb);
        Frame(parts.thumb, kHighlight, kShadow);
    }

    void Paint(const ControlInfo& c) {
        // Must be set anew for each control, or the previous control's rectangle would cut this
        // one off.
        canvas.clip = c.rect;
        switch (c.kind) {
        case Kind::GroupBox: GroupBox(c); break;
        case Kind::PushButton: PushButton(c); break;
        case Kind::RadioButton: RadioButton(c); break;
        case Kind::Label: Label(c); break;
        case Kind::ScrollBar: ScrollBar(c); break;
        }
    }
};

}  // namespace

void PaintControls(HWND parent, int width, int height, std::vector<std::uint32_t>& pixels) {
    // Discards any earlier contents and size; a negative dimension counts as zero and gives an
    // empty picture.
    pixels.assign(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0), kButtonFace);
    Painter painter{Canvas{pixels, width, height}, nullptr};
    // Group boxes first: they lie behind the controls inside them.
    const auto controls = platform::controls::ControlsOf(parent);
    for (const auto& c : controls)
        if (c.kind == Kind::GroupBox && (c.style & WS_VISIBLE)) painter.Paint(c);
    // Within a pass the list order decides overlaps: later controls cover earlier ones.
    for (const auto& c : controls)
        if (c.kind != Kind::GroupBox && (c.style & WS_VISIBLE)) painter.Paint(c);
}

namespace {

// Paints a window's client area with its controls and has the host show it.
void PaintAndShow(HWND parent) {
    RECT client;
    // An empty client area presents nothing, so the host keeps whatever it had.
    if (!GetClientRect(parent, &client) || client.right <= 0 || client.bottom <= 0) return;
    std::vector<std::uint32_t> pixels;
    PaintControls(parent, client.right, client.bottom, pixels);
    platform::host::Current().windows.PresentPicture(parent, pixels.data(), client.right, client.bottom);
}

}  // namespace

void InstallControlPainter() { platform::controls::SetPainter(&PaintAndShow); }

}  // namespace platform::text
