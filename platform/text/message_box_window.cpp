#include "platform/text/message_box_window.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/core/message_box.h"
#include "platform/core/sdl_window.h"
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
    out = MessageBoxPicture{};
    auto font = Font::Open("ＭＳ ゴシック", kFontHeight, 0);
    if (!font) return false;
    const auto caption = LayoutText(*font, DecodeUtf8(captionUtf8 ? captionUtf8 : ""), {kWrapWidth, 1});
    const auto text = LayoutText(*font, DecodeUtf8(textUtf8 ? textUtf8 : ""), {kWrapWidth, kMaxLines});
    const Icon icon = IconFor(type);
    const int lineHeight = font->Metrics().height;

    const int iconSpace = icon.shown ? kIconSize + 12 : 0;
    const int textHeight = text.lines * lineHeight;
    const int bodyHeight = std::max(textHeight, icon.shown ? kIconSize : 0);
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
        canvas.Glyph(*font, icon.sign, kPadding + r - advance / 2,
                     bodyTop + r - lineHeight / 2 + font->Metrics().ascent, kWhite);
    }
    canvas.Text(*font, text, kPadding + iconSpace, bodyTop + (bodyHeight - textHeight) / 2, kInk);

    const int bx = (out.width - kButtonWidth) / 2;
    const int by = out.height - kPadding - kButtonHeight;
    out.button = RECT{bx, by, bx + kButtonWidth, by + kButtonHeight};
    canvas.Fill(bx, by, bx + kButtonWidth, by + kButtonHeight, kButtonEdge);
    canvas.Fill(bx + 1, by + 1, bx + kButtonWidth - 1, by + kButtonHeight - 1, kButtonFace);
    const auto ok = LayoutText(*font, U"OK", {0, 1});
    canvas.Text(*font, ok, bx + (kButtonWidth - ok.width) / 2, by + (kButtonHeight - lineHeight) / 2,
                kInk);
    return true;
}

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};

bool Show(SDL_Window* window, MessageBoxPicture& picture) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return false;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> source(SDL_CreateRGBSurfaceWithFormatFrom(
        picture.pixels.data(), picture.width, picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_ARGB8888));
    if (!source) return false;
    return SDL_BlitSurface(source.get(), nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(window) == 0;
}

bool InButton(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

MessageBoxClose RunMessageBoxWindow(const char* captionUtf8, const char* textUtf8, UINT type) {
    MessageBoxPicture picture;
    if (!PaintMessageBox(captionUtf8, textUtf8, type, picture)) return MessageBoxClose::NoWindow;

    const bool startedVideo = !SDL_WasInit(SDL_INIT_VIDEO);
    if (startedVideo && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return MessageBoxClose::NoWindow;
    struct VideoGuard {
        bool started;
        ~VideoGuard() {
            if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    } videoGuard{startedVideo};

    std::unique_ptr<SDL_Window, WindowDeleter> window(
        SDL_CreateWindow(captionUtf8 ? captionUtf8 : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         picture.width, picture.height, SDL_WINDOW_SHOWN));
    if (!window) return MessageBoxClose::NoWindow;
    if (SDL_Window* owner = platform::sdl::GameWindow()) SDL_SetWindowModalFor(window.get(), owner);
    SDL_RaiseWindow(window.get());
    if (!Show(window.get(), picture)) return MessageBoxClose::NoWindow;
    const Uint32 id = SDL_GetWindowID(window.get());

    // Input that was waiting before the box opened is not meant for it.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);

    std::vector<SDL_Event> forOthers;  // handed back to the game when the box closes
    bool pressed = false;
    MessageBoxClose how = MessageBoxClose::Key;
    for (bool open = true; open;) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 250)) continue;
        switch (e.type) {
            case SDL_QUIT:
                forOthers.push_back(e);
                how = MessageBoxClose::Quit;
                open = false;
                break;
            case SDL_KEYDOWN:
                // The box is modal: keys close it whichever window has the focus.
                if (e.key.repeat) break;
                switch (e.key.keysym.sym) {
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER:
                    case SDLK_SPACE:
                    case SDLK_ESCAPE:
                        how = MessageBoxClose::Key;
                        open = false;
                        break;
                    default: break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT)
                    pressed = InButton(picture.button, e.button.x, e.button.y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) {
                    if (pressed && InButton(picture.button, e.button.x, e.button.y)) {
                        how = MessageBoxClose::Button;
                        open = false;
                    }
                    pressed = false;
                }
                break;
            case SDL_WINDOWEVENT:
                if (e.window.windowID != id) {
                    forOthers.push_back(e);
                } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    how = MessageBoxClose::WindowClosed;
                    open = false;
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    Show(window.get(), picture);
                }
                break;
            default: break;
        }
    }
    window.reset();
    for (SDL_Event& e : forOthers) SDL_PushEvent(&e);
    return how;
}

int PresentMessageBox(const char* captionUtf8, const char* textUtf8, UINT type) {
    if (RunMessageBoxWindow(captionUtf8, textUtf8, type) != MessageBoxClose::NoWindow) return IDOK;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
    if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
    SDL_ShowSimpleMessageBox(flags, captionUtf8 ? captionUtf8 : "", textUtf8 ? textUtf8 : "",
                             platform::sdl::GameWindow());
    return IDOK;
}

void InstallMessageBoxWindow() { platform::SetMessageBoxPresenter(&PresentMessageBox); }

}  // namespace platform::text
