// The SDL backend's picture of a window with child controls: painted in
// memory and copied to the window's SDL surface.
#include <SDL.h>

#include <memory>

#include "platform/core/controls.h"
#include "platform/core/sdl_window.h"
#include "platform/text/control_painter.h"

namespace platform::text {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

void PaintIntoSdlWindow(HWND parent) {
    SDL_Window* window = platform::sdl::WindowOf(parent);
    if (!window) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    std::vector<std::uint32_t> pixels;
    PaintControls(parent, width, height, pixels);
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> source(SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888));
    if (!source) return;
    if (SDL_BlitSurface(source.get(), nullptr, target, nullptr) == 0) SDL_UpdateWindowSurface(window);
}

}  // namespace

void InstallControlPainter() { platform::controls::SetPainter(&PaintIntoSdlWindow); }

}  // namespace platform::text
