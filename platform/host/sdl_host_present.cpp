// Shows the device's pictures in the SDL game window: a streaming texture
// drawn by an SDL renderer, scaled with its aspect kept (letterboxed) when
// the window fills the desktop.  Presenting never waits for the display.
// Pictures of the layer's own windows (child controls, the message box) are
// copied to their window's surface instead.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/core/backend.h"
#include "platform/host/sdl_host.h"

namespace platform::sdl_host {
namespace {

struct Presenter {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool failed = false;  // a renderer could not be made: reported once, then nothing is shown
};
Presenter g_presenter;

void DropTexture() {
    if (g_presenter.texture) SDL_DestroyTexture(g_presenter.texture);
    g_presenter.texture = nullptr;
    g_presenter.width = g_presenter.height = 0;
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
    }
    if (g_presenter.failed) return false;
    if (!g_presenter.renderer) {
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        g_presenter.renderer = SDL_CreateRenderer(window, -1, 0);
        if (g_presenter.renderer && RendersInSoftware(g_presenter.renderer)) {
            // OpenGL drawn on the processor only adds a second software
            // renderer behind ours: copy our pictures to the window instead.
            SDL_DestroyRenderer(g_presenter.renderer);
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            g_presenter.renderer = nullptr;
        }
        if (!g_presenter.renderer) g_presenter.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!g_presenter.renderer) {
            std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
            g_presenter.failed = true;
            return false;
        }
    }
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

void PresentFrame(const std::uint32_t* pixels, int width, int height) {
    // SDL's renderer belongs to the main thread.
    if (!IsMainThread() || !Prepare(width, height)) return;
    SDL_UpdateTexture(g_presenter.texture, nullptr, pixels, width * 4);
    SDL_SetRenderDrawColor(g_presenter.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_presenter.renderer);
    SDL_RenderCopy(g_presenter.renderer, g_presenter.texture, nullptr, nullptr);
    SDL_RenderPresent(g_presenter.renderer);
}

bool ShowPicture(SDL_Window* window, const std::uint32_t* pixels, int width, int height) {
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    if (!window || !pixels || width <= 0 || height <= 0) return false;
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return false;
    // SDL reads the pixels only: the const goes for the call.
    std::unique_ptr<SDL_Surface, SurfaceDeleter> source(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888));
    if (!source) return false;
    return SDL_BlitSurface(source.get(), nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(window) == 0;
}

void ShowWindowed(bool windowed) {
    SDL_Window* window = GameWindow();
    if (!IsMainThread() || !window) return;
    const Uint32 flags = SDL_GetWindowFlags(window);
    const bool fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (windowed == !fullscreen) return;
    SDL_SetWindowFullscreen(window, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace platform::sdl_host
