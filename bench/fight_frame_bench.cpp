// One fight-like frame drawn by our rasteriser and by SDL2's own software
// renderer: a full-screen background, 200 alpha-blended 108 x 86 sprites at
// mixed depths and 40 additive effects.  Prints both times and their ratio.
#include <SDL.h>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/graphics_device.h"
#include "foundation/sprite_renderer.h"
#include "platform/core/backend.h"
#include "platform/core/crt.h"
#include "platform/d3d/d3d9.h"
#include "platform/d3d/d3dx9.h"

namespace {

constexpr int kSprites = 200;
constexpr int kEffects = 40;

struct Item {
    float x, y, z;
    int cell;
    bool mirrored;
};

struct Scene {
    std::vector<std::uint32_t> ground;  // 1024 x 512, the 640 x 480 picture at its top left
    std::vector<std::uint32_t> chara;   // 512 x 256: 4 x 2 cells of 108 x 86 (plus spacing)
    std::vector<std::uint32_t> effect;  // 64 x 64 glow
    std::vector<Item> sprites, effects;
};

Scene MakeScene() {
    Scene s;
    s.ground.resize(1024 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x)
            s.ground[y * 1024 + x] = 0xFF000000u | ((x * 7 & 255) << 16) | ((y * 3 & 255) << 8) | ((x + y) & 255);
    s.chara.resize(512 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            const int cx = x % 128 - 54, cy = y % 128 - 43;
            const bool inside = cx * cx * 4 + cy * cy * 6 < 54 * 54 * 4;  // a body; the corners are see-through
            s.chara[y * 512 + x] = inside ? (0xFF000000u | ((x * 5 & 255) << 16) | ((y * 9 & 255) << 8) | 0x40) : 0;
        }
    s.effect.resize(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int d = (x - 32) * (x - 32) + (y - 32) * (y - 32);
            const int a = d >= 1024 ? 0 : 255 - d * 255 / 1024;
            s.effect[y * 64 + x] = (static_cast<std::uint32_t>(a) << 24) | 0xFFC060;
        }
    hm::srand(7);
    for (int i = 0; i < kSprites; ++i) {
        const float x = static_cast<float>(hm::rand() % 560) - 20;
        const float y = static_cast<float>(hm::rand() % 420) - 20;
        const float z = static_cast<float>(hm::rand() % 900) + 50;
        const int cell = hm::rand() % 8;
        const bool mirrored = hm::rand() % 2 == 0;
        s.sprites.push_back({x, y, z, cell, mirrored});
    }
    for (int i = 0; i < kEffects; ++i) {
        const float x = static_cast<float>(hm::rand() % 600);
        const float y = static_cast<float>(hm::rand() % 440);
        const float z = static_cast<float>(hm::rand() % 900) + 50;
        s.effects.push_back({x, y, z, 0, false});
    }
    return s;
}

const Scene& TheScene() {
    static const Scene scene = MakeScene();
    return scene;
}

const SpriteTransform kEffectScale{1.5f, 1.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0};

SpriteSource CharaCell(int cell) {
    return SpriteSource{static_cast<float>(cell % 4 * 128), static_cast<float>(cell / 4 * 128), 108, 86, 0xFFFFFFFF,
                        512, 256};
}

// ---- Ours ---------------------------------------------------------------------

IDirect3DTexture9* Upload(IDirect3DDevice9* device, int w, int h, const std::vector<std::uint32_t>& texels) {
    IDirect3DTexture9* t = nullptr;
    D3DXCreateTexture(device, w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
    D3DLOCKED_RECT locked{};
    t->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, texels.data() + y * w, w * 4);
    t->UnlockRect(0);
    return t;
}

void OurRasteriser(benchmark::State& state) {
    const Scene& s = TheScene();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p = GamePresentParameters(nullptr, 640, 480);
    IDirect3DDevice9* device = nullptr;
    d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                      D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &p, &device);
    SpriteRenderer renderer;
    renderer.InitRenderState(device);
    IDirect3DTexture9* ground = Upload(device, 1024, 512, s.ground);
    IDirect3DTexture9* chara = Upload(device, 512, 256, s.chara);
    IDirect3DTexture9* effect = Upload(device, 64, 64, s.effect);

    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        renderer.DrawSprite(device, SpriteSource{0, 0, 640, 480, 0xFFFFFFFF, 1024, 512}, ground, 0, 0, 0, nullptr, 0);
        for (const Item& it : s.sprites)
            renderer.DrawSprite(device, CharaCell(it.cell), chara, it.x, it.y, it.z, nullptr,
                                it.mirrored ? DRAW_MIRROR_X : 0);
        renderer.SetBlendMode(device, BLEND_ADD);
        renderer.SetTextureFilter(device, 0, D3DTEXF_LINEAR);
        for (const Item& it : s.effects)
            renderer.DrawSprite(device, SpriteSource{0, 0, 64, 64, 0xC0FFFFFF, 64, 64}, effect, it.x, it.y, it.z,
                                &kEffectScale, DRAW_CENTER_X | DRAW_CENTER_Y);
        renderer.SetTextureFilter(device, 0, D3DTEXF_POINT);
        renderer.SetBlendMode(device, BLEND_ALPHA);
        device->EndScene();
    }
    ground->Release();
    chara->Release();
    effect->Release();
    device->Release();
    d3d->Release();
}

// ---- SDL's software renderer ----------------------------------------------------

SDL_Texture* SdlUpload(SDL_Renderer* r, int w, int h, const std::vector<std::uint32_t>& texels, SDL_BlendMode mode,
                       bool linear) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, linear ? "linear" : "nearest");
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(t, nullptr, texels.data(), w * 4);
    SDL_SetTextureBlendMode(t, mode);
    return t;
}

void SdlQuad(SDL_Renderer* r, SDL_Texture* t, const SpriteCorner (&c)[4], D3DCOLOR colour) {
    const SDL_Color col{static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8), static_cast<Uint8>(colour),
                        static_cast<Uint8>(colour >> 24)};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{{c[i].x + 0.5f, c[i].y + 0.5f}, col, {c[i].u, c[i].v}};
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r, t, v, 4, kIndices, 6);
}

void SdlSoftwareRenderer(benchmark::State& state) {
    const Scene& s = TheScene();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    if (!r) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Texture* ground = SdlUpload(r, 1024, 512, s.ground, SDL_BLENDMODE_BLEND, false);
    SDL_Texture* chara = SdlUpload(r, 512, 256, s.chara, SDL_BLENDMODE_BLEND, false);
    SDL_Texture* effect = SdlUpload(r, 64, 64, s.effect, SDL_BLENDMODE_ADD, true);
    SpriteRenderer quads;  // the same corners as ours
    SpriteCorner ground4[4];
    quads.BuildSpriteQuad(ground4, SpriteSource{0, 0, 640, 480, 0xFFFFFFFF, 1024, 512}, 0, 0, 0, nullptr, 0);

    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SdlQuad(r, ground, ground4, 0xFFFFFFFF);
        for (const Item& it : s.sprites) {
            SpriteCorner c[4];
            quads.BuildSpriteQuad(c, CharaCell(it.cell), it.x, it.y, it.z, nullptr, it.mirrored ? DRAW_MIRROR_X : 0);
            SdlQuad(r, chara, c, 0xFFFFFFFF);
        }
        for (const Item& it : s.effects) {
            SpriteCorner c[4];
            quads.BuildSpriteQuad(c, SpriteSource{0, 0, 64, 64, 0xC0FFFFFF, 64, 64}, it.x, it.y, it.z, &kEffectScale,
                                  DRAW_CENTER_X | DRAW_CENTER_Y);
            SdlQuad(r, effect, c, 0xC0FFFFFF);
        }
        SDL_RenderFlush(r);
    }
    SDL_DestroyTexture(ground);
    SDL_DestroyTexture(chara);
    SDL_DestroyTexture(effect);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
}

// Keeps the time per frame of each run, to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred) msPerFrame[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> msPerFrame;
};

BENCHMARK(OurRasteriser)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(SdlSoftwareRenderer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    platform::SelectBackend(platform::BackendKind::Headless);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.msPerFrame["OurRasteriser"];
    const double sdl = reporter.msPerFrame["SdlSoftwareRenderer"];
    std::printf("fight frame (640x480, background + %d sprites + %d additive effects)\n", kSprites, kEffects);
    std::printf("  our rasteriser:         %8.3f ms per frame\n", ours);
    std::printf("  SDL software renderer:  %8.3f ms per frame\n", sdl);
    std::printf("  ratio SDL / ours:       %8.2f (%s)\n", ours > 0 ? sdl / ours : 0.0,
                ours < sdl ? "ours faster" : "SDL faster");
    benchmark::Shutdown();
    return 0;
}
