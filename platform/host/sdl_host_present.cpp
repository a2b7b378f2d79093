// Shows the device's pictures in the SDL game window, scaled with their
// aspect kept (letterboxed) to the size the window has at each picture: through a
// streaming texture drawn by an SDL renderer where OpenGL runs on a graphics
// processor, otherwise copied straight into the window's own surface (a
// renderer on the processor would only copy it once more).  A picture the
// same as the one on show is not sent again, unless the window lost it; in
// the window's surface only the rows that differ are written and sent.
// Presenting never waits for the display.  Pictures of the layer's own
// windows (child controls, the message box) are copied to their window's
// surface.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/backend.h"
#include "platform/host/sdl_host.h"

namespace platform::sdl_host {
namespace {

struct Presenter {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // null with `direct`
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool direct = false;  // pictures go straight into the window's surface
    bool failed = false;  // nothing could show pictures: reported once, then nothing is shown
    std::vector<std::uint32_t> shown;  // the picture on show, when scaled or through a renderer; empty: none
    bool tookLast = false;             // the last picture given is the one on show
};
Presenter g_presenter;
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
// Set when the window's content may be lost (exposed, resized, full screen
// or back): the next picture is sent even when it is the one on show.
std::atomic<bool> g_repaint{true};

void DropTexture() {
    if (g_presenter.texture) SDL_DestroyTexture(g_presenter.texture);
    g_presenter.texture = nullptr;
    g_presenter.width = g_presenter.height = 0;
    g_presenter.shown.clear();
}

// Whether `pixels` is the picture on show (and the window still has it);
// otherwise it becomes the one on show.
bool AlreadyShown(const std::uint32_t* pixels, int width, int height, bool repaint) {
    const std::size_t count = static_cast<std::size_t>(width) * height;
    std::vector<std::uint32_t>& shown = g_presenter.shown;
    if (!repaint && shown.size() == count && std::memcmp(shown.data(), pixels, count * 4) == 0) return true;
    shown.assign(pixels, pixels + count);
    return false;
}

// The picture copied into the window's surface: where the surface has the
// picture's size and a format of 32-bit pixels with red, green and blue
// where ours are, the rows that differ from the surface's (all of them with
// `repaint`), and only those sent to the window; otherwise scaled (nearest
// texel) into the middle with black bars, unless it is the one on show.
bool ShowDirect(SDL_Window* window, const std::uint32_t* pixels, int width, int height, bool repaint) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return false;
    const Uint32 format = target->format->format;
    const bool same = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    if (same && target->w == width && target->h == height) {
        g_presenter.shown.clear();
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
        const std::size_t bytes = static_cast<std::size_t>(width) * 4;
        int first = height, last = -1;
        for (int y = 0; y < height; ++y) {
            void* to = static_cast<std::uint8_t*>(target->pixels) + static_cast<std::size_t>(y) * target->pitch;
            const void* from = pixels + static_cast<std::size_t>(y) * width;
            if (!repaint && std::memcmp(to, from, bytes) == 0) continue;
            std::memcpy(to, from, bytes);
            first = std::min(first, y);
            last = y;
        }
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        if (last < 0) return true;
        const SDL_Rect rows{0, first, width, last - first + 1};
        return SDL_UpdateWindowSurfaceRects(window, &rows, 1) == 0;
    }
    if (AlreadyShown(pixels, width, height, repaint)) return true;
    // SDL reads the pixels only: the const goes for the call.
    std::unique_ptr<SDL_Surface, SurfaceDeleter> source(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(pixels), width, height, 32, width * 4, same ? format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888)));
    if (!source) return false;
    SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
    const double scale = std::min(static_cast<double>(target->w) / width, static_cast<double>(target->h) / height);
    SDL_Rect inside{0, 0, std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
    inside.x = (target->w - inside.w) / 2;
    inside.y = (target->h - inside.h) / 2;
    const SDL_Rect bars[4] = {{0, 0, target->w, inside.y},
                              {0, inside.y + inside.h, target->w, target->h - inside.y - inside.h},
                              {0, inside.y, inside.x, inside.h},
                              {inside.x + inside.w, inside.y, target->w - inside.x - inside.w, inside.h}};
    SDL_FillRects(target, bars, 4, SDL_MapRGB(target->format, 0, 0, 0));
    if (SDL_BlitScaled(source.get(), nullptr, target, &inside) != 0) return false;
    return SDL_UpdateWindowSurface(window) == 0;
}

// Whether the renderer's OpenGL is itself a software rasteriser (Mesa's
// llvmpipe or softpipe on a machine without a graphics processor).
bool RendersInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    if (!name) return false;
    const std::string_view text(reinterpret_cast<const char*>(name));
    return text.find("llvmpipe") != text.npos || text.find("softpipe") != text.npos ||
           text.find("Software Rasterizer") != text.npos;
}

bool Prepare(int width, int height) {
    SDL_Window* window = GameWindow();
    if (!window) return false;
    if (window != g_presenter.window) {
        DropTexture();
        if (g_presenter.renderer) SDL_DestroyRenderer(g_presenter.renderer);
        g_presenter = Presenter{};
        g_presenter.window = window;
        g_repaint = true;
    }
    if (g_presenter.failed) return false;
    if (!g_presenter.renderer && !g_presenter.direct) {
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        g_presenter.renderer = SDL_CreateRenderer(window, -1, 0);
        if (!g_presenter.renderer || RendersInSoftware(g_presenter.renderer)) {
            // OpenGL drawn on the processor (or none) only adds a second
            // software renderer behind ours: our pictures go to the window.
            if (g_presenter.renderer) SDL_DestroyRenderer(g_presenter.renderer);
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            g_presenter.renderer = nullptr;
            g_presenter.direct = true;
            g_repaint = true;
        }
    }
    if (g_presenter.direct) return true;
    if (!g_presenter.texture || g_presenter.width != width || g_presenter.height != height) {
        DropTexture();
        g_presenter.texture = SDL_CreateTexture(g_presenter.renderer, SDL_PIXELFORMAT_ARGB8888,
                                                SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!g_presenter.texture) return false;
        g_presenter.width = width;
        g_presenter.height = height;
        SDL_RenderSetLogicalSize(g_presenter.renderer, width, height);
    }
    return true;
}

}  // namespace

void PresentFrame(const std::uint32_t* pixels, int width, int height, bool unchanged) {
    const bool tookLast = g_presenter.tookLast;
    g_presenter.tookLast = false;
    // SDL's renderer and the window's surface belong to the main thread.
    if (!IsMainThread() || !Prepare(width, height)) return;
    const bool repaint = g_repaint.exchange(false);
    g_presenter.tookLast = true;
    if (unchanged && tookLast && !repaint) return;
    if (g_presenter.direct) {
        if (!ShowDirect(g_presenter.window, pixels, width, height, repaint)) {
            std::fprintf(stderr, "SDL: no picture in the window: %s\n", SDL_GetError());
            g_presenter.failed = true;
        }
        return;
    }
    if (AlreadyShown(pixels, width, height, repaint)) return;
    SDL_UpdateTexture(g_presenter.texture, nullptr, pixels, width * 4);
    SDL_SetRenderDrawColor(g_presenter.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_presenter.renderer);
    SDL_RenderCopy(g_presenter.renderer, g_presenter.texture, nullptr, nullptr);
    SDL_RenderPresent(g_presenter.renderer);
}

bool ShowPicture(SDL_Window* window, const std::uint32_t* pixels, int width, int height) {
    if (!window || !pixels || width <= 0 || height <= 0) return false;
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return false;
    // SDL reads the pixels only: the const goes for the call.
    std::unique_ptr<SDL_Surface, SurfaceDeleter> source(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888));
    if (!source) return false;
    return SDL_BlitSurface(source.get(), nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(window) == 0;
}

// Full screen is a window without a frame over the whole display, placed
// and sized by the game itself: SDL's own full-screen mode leaves resizing to
// the window manager, and without one the window keeps its size while SDL
// takes it for the display's.  Back in a window, the frame, size and place
// it had come back.
void ShowWindowed(bool windowed) {
    SDL_Window* window = GameWindow();
    if (!IsMainThread() || !window) return;
    static bool fullScreen = false;
    static SDL_Rect windowedPlace{};
    if (windowed == !fullScreen) return;
    if (!windowed) {
        SDL_GetWindowPosition(window, &windowedPlace.x, &windowedPlace.y);
        SDL_GetWindowSize(window, &windowedPlace.w, &windowedPlace.h);
        const int display = SDL_GetWindowDisplayIndex(window);
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
        SDL_SetWindowBordered(window, SDL_FALSE);
        // Sized before it is placed: a move first is lost while the frame
        // goes.
        SDL_SetWindowSize(window, bounds.w, bounds.h);
        PlaceWindow(window, bounds.x, bounds.y);
        SDL_RaiseWindow(window);
    } else {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, windowedPlace.w, windowedPlace.h);
        PlaceWindow(window, windowedPlace.x, windowedPlace.y);
    }
    fullScreen = !windowed;
    g_repaint = true;
}

void RepaintFrame() { g_repaint = true; }

}  // namespace platform::sdl_host
