// The SDL host's message box: a small modal window of our own that draws
// the caption and text with the game's Japanese font (painted by
// platform/text/message_box_window.h), so that Japanese messages read the
// same on any desktop.  When the window cannot be made it falls back to SDL's
// own simple box.  Ctrl+C and SIGTERM end the program while a box is up as
// they do when none is.
#include <SDL.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/faults.h"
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

// A quit on its way (a signal, or one a box closed on and handed back) ends
// the program at the end of this turn: no box opens meanwhile.
bool QuitWaiting() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

// SDL's simple box is shown by a child process it waits for, deaf to the
// signals that end the program: while it is up they are noted here, the
// box's process is ended, and the signal is raised again once the box is
// gone, to do what it does without a box (SDL's quit, or the end).
std::atomic<int> g_endingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void NoteEndingSignal(int signal) { g_endingSignal.store(signal); }

// The processes the thread `tid` of this process started.
std::set<pid_t> ChildrenOf(pid_t tid) {
    std::set<pid_t> children;
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/children");
    for (pid_t child = 0; in >> child;) children.insert(child);
    return children;
}

void ShowSimpleBoxUntilClosedOrEnded(Uint32 flags, const char* caption, const char* text) {
    struct sigaction noting {};
    noting.sa_handler = NoteEndingSignal;
    sigemptyset(&noting.sa_mask);
    noting.sa_flags = SA_RESTART;
    struct sigaction oldInt {}, oldTerm {};
    g_endingSignal.store(0);
    for (auto [signal, old] : {std::pair{SIGINT, &oldInt}, std::pair{SIGTERM, &oldTerm}}) {
        sigaction(signal, &noting, old);
        // One the program was started to ignore stays ignored.
        if (!(old->sa_flags & SA_SIGINFO) && old->sa_handler == SIG_IGN) sigaction(signal, old, nullptr);
    }

    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    const std::set<pid_t> before = ChildrenOf(self);
    std::atomic<bool> closed{false};
    // Polls while the box is up; once a signal came, ends every process the
    // box started until the box returns.
    std::thread watcher([&] {
        constexpr auto kLook = std::chrono::milliseconds(20);
        while (!closed.load()) {
            if (g_endingSignal.load() != 0)
                for (const pid_t child : ChildrenOf(self))
                    if (!before.count(child)) kill(child, SIGKILL);
            std::this_thread::sleep_for(kLook);
        }
    });
    SDL_ShowSimpleMessageBox(flags, caption, text, GameWindow());
    closed.store(true);
    watcher.join();

    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    if (const int signal = g_endingSignal.exchange(0)) raise(signal);
}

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
    if (QuitWaiting()) return IDOK;
    const bool windowMade = !faults::Take<"MessageBoxWindow">();
    if (windowMade && RunMessageBoxWindow(captionUtf8, textUtf8, type) != MessageBoxClose::NoWindow) return IDOK;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
    if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
    ShowSimpleBoxUntilClosedOrEnded(flags, captionUtf8 ? captionUtf8 : "", textUtf8 ? textUtf8 : "");
    return IDOK;
}

void SetMessageBoxOpenedHook(MessageBoxOpenedHook hook) { g_openedHook = std::move(hook); }

}  // namespace platform::sdl_host
