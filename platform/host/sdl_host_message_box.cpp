// The SDL host's message box: a small modal window of our own that draws
// the caption and text with the game's Japanese font (painted by
// platform/text/message_box_window.h), so that Japanese messages read the
// same on any desktop.  When the window cannot be made it falls back to SDL's
// own simple box.
#include <SDL.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/host/sdl_host.h"
#include "platform/text/message_box_window.h"

namespace platform::sdl_host {

using text::MessageBoxPicture;
using text::PaintMessageBox;

namespace {
MessageBoxOpenedHook g_openedHook;

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};

bool Show(SDL_Window* window, const MessageBoxPicture& picture) {
    return ShowPicture(window, picture.pixels.data(), picture.width, picture.height);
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
    if (SDL_Window* owner = GameWindow()) SDL_SetWindowModalFor(window.get(), owner);
    SDL_RaiseWindow(window.get());
    if (!Show(window.get(), picture)) return MessageBoxClose::NoWindow;
    const Uint32 id = SDL_GetWindowID(window.get());

    // Input that was waiting before the box opened is not meant for it.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    if (g_openedHook) g_openedHook(id);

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
                             GameWindow());
    return IDOK;
}

void SetMessageBoxOpenedHook(MessageBoxOpenedHook hook) { g_openedHook = std::move(hook); }

}  // namespace platform::sdl_host
