/*
 * Lays out and paints a message box into a pixel buffer in memory, without touching any window.
 * Caption and text are measured first, because the picture's size follows from them; only then is
 * the buffer allocated and painted from back to front: background, caption bar, icon, text,
 * button. The button's rectangle is returned with the pixels, in the same coordinates, so that
 * clicks can be matched to it.
 */
#include "platform/text/message_box_window.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/text/canvas.h"
#include "platform/text/font_face.h"

namespace platform::text {
namespace {

constexpr std::uint32_t kBackground = 0xFFF0F0F0;
constexpr std::uint32_t kCaptionBar = 0xFF2B4F81;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kInk = 0xFF000000;
constexpr std::uint32_t kButtonFace = 0xFFE1E1E1;
constexpr std::uint32_t kButtonEdge = 0xFF707070;

constexpr int kFontHeight = 18;
constexpr int kPadding = 16;
constexpr int kCaptionHeight = 28;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;
constexpr int kMinWidth = 280;
constexpr int kWrapWidth = 560;
constexpr int kMaxLines = 30;  // a longer text is cut off

// The icon's colour and sign, or no icon.
struct Icon {
    bool shown = false;
    std::uint32_t colour = 0;
    char32_t sign = 0;
};
// Only bits 4 to 7 of the type choose the icon; button flags in the low bits are ignored.
Icon IconFor(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONERROR: return {true, 0xFFD03030, U'×'};
        case MB_ICONQUESTION: return {true, 0xFF3060C0, U'?'};
        case MB_ICONWARNING: return {true, 0xFFE0A020, U'!'};
        case MB_ICONINFORMATION: return {true, 0xFF3060C0, U'i'};
        default: return {};
    }
}

}  // namespace

bool PaintMessageBox(const char* captionUtf8, const char* textUtf8, UINT type, MessageBoxPicture& out) {
    // Reset first, so a failure leaves an empty picture instead of an earlier one.
    out = MessageBoxPicture{};
    auto font = Font::Open("ＭＳ ゴシック", kFontHeight, 0);
    if (!font) return false;
    // With a limit of one line, whatever would wrap past 560 pixels is dropped from the caption.
    const auto caption = LayoutText(*font, DecodeUtf8(captionUtf8 ? captionUtf8 : ""), {kWrapWidth, 1});
    const auto text = LayoutText(*font, DecodeUtf8(textUtf8 ? textUtf8 : ""), {kWrapWidth, kMaxLines});
    const Icon icon = IconFor(type);
    const int lineHeight = font->Metrics().height;

    const int iconSpace = icon.shown ? kIconSize + 12 : 0;
    const int textHeight = text.lines * lineHeight;
    const int bodyHeight = std::max(textHeight, icon.shown ? kIconSize : 0);
    // The widest need wins: with an icon and 300 pixels of text, 32 + 44 + 300 = 376 beats the
    // minimum of 280.
    out.width = std::max({kMinWidth, 2 * kPadding + iconSpace + text.width,
                          2 * kPadding + caption.width});
    out.height = kCaptionHeight + kPadding + bodyHeight + kPadding + kButtonHeight + kPadding;
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, kBackground);
    Canvas canvas{out.pixels, out.width, out.height};

    canvas.Fill(0, 0, out.width, kCaptionHeight, kCaptionBar);
    canvas.Text(*font, caption, kPadding / 2, (kCaptionHeight - lineHeight) / 2, kWhite);

    const int bodyTop = kCaptionHeight + kPadding;
    if (icon.shown) {
        const int r = kIconSize / 2;
        canvas.Disc(kPadding + r, bodyTop + r, r, icon.colour);
        const int advance = font->Advance(icon.sign);
        // Glyph is given the baseline, hence the added ascent, while Text is given the top of the
        // first line.
        canvas.Glyph(*font, icon.sign, kPadding + r - advance / 2,
                     bodyTop + r - lineHeight / 2 + font->Metrics().ascent, kWhite);
    }
    // Text shorter than the icon is centred beside it; taller text sets the body height itself,
    // and the offset is 0.
    canvas.Text(*font, text, kPadding + iconSpace, bodyTop + (bodyHeight - textHeight) / 2, kInk);

    const int bx = (out.width - kButtonWidth) / 2;
    const int by = out.height - kPadding - kButtonHeight;
    out.button = RECT{bx, by, bx + kButtonWidth, by + kButtonHeight};
    // The edge goes down first and the face, one pixel smaller on each side, covers all but a thin
    // border.
    canvas.Fill(bx, by, bx + kButtonWidth, by + kButtonHeight, kButtonEdge);
    canvas.Fill(bx + 1, by + 1, bx + kButtonWidth - 1, by + kButtonHeight - 1, kButtonFace);
    const auto ok = LayoutText(*font, U"OK", {0, 1});
    canvas.Text(*font, ok, bx + (kButtonWidth - ok.width) / 2, by + (kButtonHeight - lineHeight) / 2,
                kInk);
    return true;
}

}  // namespace platform::text
