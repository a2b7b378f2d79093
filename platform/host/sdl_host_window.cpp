// The SDL host's windows and events and its clock: one SDL window for each
// window of the game, SDL's events turned into what the window layer posts,
// real time.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "platform/host/sdl_host.h"

namespace platform::sdl_host {
namespace {

std::atomic<bool> g_video{false};
std::atomic<Uint32> g_wakeEvent{0};
// The windows may be closed from any thread the game posts from: guarded.
std::mutex& g_windowMutex = *new std::mutex;  // never destroyed
std::map<HWND, SDL_Window*>& g_windows = *new std::map<HWND, SDL_Window*>;
SDL_Window* g_gameWindow = nullptr;
// A window's place is asked for at most so many times, and looked for so
// many times a few milliseconds apart after each (SDL itself waits a little
// for the window to move).
constexpr int kPlaceAsks = 3;
constexpr int kPlaceLooks = 4;
constexpr Uint32 kPlaceLookMs = 5;

SDL_Window* Find(HWND window) {
    std::lock_guard lock(g_windowMutex);
    auto it = g_windows.find(window);
    return it == g_windows.end() ? nullptr : it->second;
}

HWND HandleOf(Uint32 windowId) {
    std::lock_guard lock(g_windowMutex);
    for (auto& [handle, sdl] : g_windows)
        if (SDL_GetWindowID(sdl) == windowId) return handle;
    return nullptr;
}

void Translate(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:  // a signal asking the program to end
        host::Deliver(host::WindowEvent::Close, nullptr);
        break;
    case SDL_WINDOWEVENT: {
        HWND w = HandleOf(e.window.windowID);
        if (!w) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) host::Deliver(host::WindowEvent::Close, w);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) host::Deliver(host::WindowEvent::Activate, w);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) host::Deliver(host::WindowEvent::Deactivate, w);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) host::Deliver(host::WindowEvent::Exposed, w);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
            RepaintFrame();
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        if (HWND w = HandleOf(e.button.windowID))
            host::DeliverMouse(e.type == SDL_MOUSEBUTTONDOWN ? host::MouseEvent::LeftDown : host::MouseEvent::LeftUp, w,
                               e.button.x, e.button.y);
        break;
    case SDL_MOUSEMOTION:
        if (HWND w = HandleOf(e.motion.windowID)) host::DeliverMouse(host::MouseEvent::Move, w, e.motion.x, e.motion.y);
        break;
    case SDL_KEYDOWN:
        if (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT))
            host::Deliver(host::WindowEvent::AltEnter, HandleOf(e.key.windowID), e.key.repeat != 0);
        break;
    default:
        break;
    }
}

// SDL's drivers that show nothing on any screen.
bool IsInvisibleDriver(const char* driver) {
    return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

// Whether the driver was asked for by name (SDL_VIDEODRIVER, as the tests
// of the host do), not fallen back to.
bool AskedFor(const char* driver) {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked && driver && SDL_strcasestr(asked, driver) != nullptr;
}

// Said once on standard error: without a display no message box can show it.
void ReportNoDisplay(const char* why) {
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) return;
    std::fprintf(stderr, "Harumonaria: the game window cannot be opened: %s.\n", why);
}

class SdlWindows final : public host::Windows {
public:
    DWORD Now() override {
        using namespace std::chrono;
        static const auto start = steady_clock::now();
        auto ms = duration_cast<milliseconds>(steady_clock::now() - start).count();
        return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
    }
    void Sleep(DWORD ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // SDL's X11 driver names every window's X11 class from this variable
    // when its video starts.
    void NameProgram(const char* className) override {
        if (!g_video.load() && !SDL_getenv("SDL_VIDEO_X11_WMCLASS")) SDL_setenv("SDL_VIDEO_X11_WMCLASS", className, 1);
    }

    bool Open(HWND window, const char* title, int x, int y, int clientWidth, int clientHeight,
              bool visible) override {
        if (!EnsureVideo()) return false;
        const Uint32 flags = visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        SDL_Window* sdl = SDL_CreateWindow(title, x, y, clientWidth, clientHeight, flags);
        if (!sdl) return false;
        std::lock_guard lock(g_windowMutex);
        g_windows[window] = sdl;
        if (!g_gameWindow) g_gameWindow = sdl;
        return true;
    }

    void Close(HWND window) override {
        SDL_Window* sdl;
        {
            std::lock_guard lock(g_windowMutex);
            auto it = g_windows.find(window);
            if (it == g_windows.end()) return;
            sdl = it->second;
            g_windows.erase(it);
            if (g_gameWindow == sdl) g_gameWindow = nullptr;
        }
        SDL_DestroyWindow(sdl);
    }

    void Show(HWND window, host::ShowMode mode) override {
        SDL_Window* sdl = Find(window);
        if (!sdl) return;
        switch (mode) {
        case host::ShowMode::Hide: SDL_HideWindow(sdl); break;
        case host::ShowMode::Minimize: SDL_MinimizeWindow(sdl); break;
        case host::ShowMode::Show: SDL_ShowWindow(sdl); break;
        }
    }
    void Move(HWND window, int x, int y) override {
        if (SDL_Window* sdl = Find(window)) PlaceWindow(sdl, x, y);
    }
    void Resize(HWND window, int clientWidth, int clientHeight) override {
        if (SDL_Window* sdl = Find(window)) SDL_SetWindowSize(sdl, clientWidth, clientHeight);
    }
    void ShowCursor(bool show) override {
        if (g_video.load()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }
    bool DesktopSize(int* width, int* height) override {
        SDL_DisplayMode mode;
        if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
        *width = mode.w;
        *height = mode.h;
        return true;
    }

    void StartTurn() override {}
    bool CanWait() override { return g_video.load(); }
    void PumpEvents(DWORD waitMs) override {
        if (!g_video.load()) return;
        SDL_Event e;
        if (waitMs > 0) {
            if (SDL_WaitEventTimeout(&e, static_cast<int>(waitMs))) Translate(e);
            return;
        }
        while (SDL_PollEvent(&e)) Translate(e);
    }
    void Wake() override {
        if (!g_video.load()) return;
        const Uint32 type = g_wakeEvent.load();
        if (type == 0 || type == static_cast<Uint32>(-1)) return;
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }

    void Present(const std::uint32_t* pixels, int width, int height) override {
        PresentFrame(pixels, width, height, false);
    }
    void PresentUnchanged(const std::uint32_t* pixels, int width, int height) override {
        PresentFrame(pixels, width, height, true);
    }
    void PresentPicture(HWND window, const std::uint32_t* pixels, int width, int height) override {
        ShowPicture(Find(window), pixels, width, height);
    }
    void SetWindowed(bool windowed) override { ShowWindowed(windowed); }
    bool RecordsDraws() override { return false; }

    int ShowMessageBox(const char* caption, const char* text, UINT type) override {
        return PresentMessageBox(caption, text, type);
    }
};

}  // namespace

bool EnsureVideo() {
    if (g_video.load()) return true;
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        ReportNoDisplay(SDL_GetError());
        return false;
    }
    if (const char* driver = SDL_GetCurrentVideoDriver(); IsInvisibleDriver(driver) && !AskedFor(driver)) {
        // SDL found no display and fell back to drawing nowhere: the game
        // would play unseen until killed.
        ReportNoDisplay("no display could be opened");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    g_wakeEvent.store(SDL_RegisterEvents(1));
    g_video.store(true);
    return true;
}

// SDL places a window by its frame, as it last heard of it from the window
// manager: just after the frame has been asked away or back, SDL still
// reckons with the old one and the window lands that far off (full screen
// sat a title bar's height up).  So the place is asked for again until the
// window is seen there.
void PlaceWindow(SDL_Window* window, int x, int y) {
    for (int ask = 0; ask < kPlaceAsks; ++ask) {
        SDL_SetWindowPosition(window, x, y);
        for (int look = 0; look < kPlaceLooks; ++look) {
            SDL_PumpEvents();
            int atX = 0, atY = 0;
            SDL_GetWindowPosition(window, &atX, &atY);
            if (atX == x && atY == y) return;
            SDL_Delay(kPlaceLookMs);
        }
    }
}

SDL_Window* GameWindow() {
    std::lock_guard lock(g_windowMutex);
    return g_gameWindow;
}

host::Windows& Windows() {
    static SdlWindows& windows = *new SdlWindows;
    return windows;
}

}  // namespace platform::sdl_host

namespace platform::host {

const Host& SdlHost() {
    static const Host& host = *new Host{sdl_host::Windows(), sdl_host::Input(), sdl_host::Audio()};
    return host;
}

}  // namespace platform::host
