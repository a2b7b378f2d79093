// Three kinds of frame drawn by our rasteriser (on one core, and with its bands
// drawn on every core) and by its peers: SDL2's own
// software renderer and, when the build found OSMesa, Mesa's llvmpipe through
// fixed-function OpenGL, once on one thread and once at its default thread
// count.
//  - fight: a full-screen background, 200 alpha-blended 108 x 86 sprites at
//    mixed depths and 40 additive, filtered effects;
//  - screen: a front-end page: three full-screen pictures, 60 small cells and
//    a fading full-screen quad, depth writes off;
//  - staffroll: the staff roll at its heaviest, six tinted bands of the
//    backdrop (one-colour quads through inverting and multiplying blends)
//    under a team's five portrait columns, depth writes off (SDL's renderer
//    has no such blend: no figure for it);
//  - glow: the heaviest frames of a busy fight: a full-screen background, 40
//    sprites, 7 large glows turned and drawn five and a half times their
//    size while they fade in (additive, filtered, nearly black), 8 turned
//    at their own size and 14 small turned sparkles.
// Prints per kind the time of each, how many times faster ours is than each
// peer, and a hash of each finished picture (colour only), so a change of the
// rasteriser that changes a single pixel shows; for ours also the processor
// time of the whole process a frame (every drawing thread's), so that what
// sharing a picture out costs in all shows beside what it saves.
// --threads=N: the second row of ours draws on N threads (default: a thread a
// core).
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#ifdef HM_HAVE_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

#include "foundation/graphics_device.h"
#include "foundation/sprite_renderer.h"
#include "platform/core/backend.h"
#include "platform/core/crt.h"
#include "platform/d3d/band_workers.h"
#include "platform/d3d/d3d9.h"
#include "platform/d3d/draw_record.h"
#include "platform/d3d/rasterizer_simd.h"
#include "platform/d3d/d3dx9.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSprites = 200;
constexpr int kEffects = 40;
constexpr int kCells = 60;

struct Picture {
    int width, height;
    std::vector<std::uint32_t> texels;  // A8R8G8B8
};

// One sprite of a frame, as the game's sprite renderer is asked for it.
struct Draw {
    int picture;  // index into Scene::pictures; -1: an untextured rectangle
    SpriteSource source;
    float x, y, z;
    const SpriteTransform* transform;
    int flags;
    int blend;  // BLEND_ALPHA, BLEND_ADD, BLEND_INVERT or BLEND_MULTIPLY
    bool linear;
};

struct Frame {
    const char* name;
    const char* title;
    bool depthWrite;
    std::vector<Draw> draws;
};

struct Scene {
    std::vector<Picture> pictures;
    std::vector<Frame> frames;
};

enum Pictures { kGround, kChara, kEffect, kBackdrop, kOverlay, kLogo, kCellSheet, kGlow };

const SpriteTransform kEffectScale{1.5f, 1.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int kLargeGlows = 7, kTurnedGlows = 8, kSparkles = 14;
// The glow frame's turns and sizes, one a draw.
SpriteTransform g_glowTurns[kLargeGlows + kTurnedGlows + kSparkles];

template <typename Texel>
Picture MakePicture(int width, int height, Texel texel) {
    Picture p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.texels[static_cast<std::size_t>(y) * width + x] = texel(x, y);
    return p;
}

std::vector<Picture> MakePictures() {
    std::vector<Picture> p;
    p.push_back(MakePicture(1024, 512, [](int x, int y) {
        return 0xFF000000u | ((x * 7 & 255) << 16) | ((y * 3 & 255) << 8) | ((x + y) & 255);
    }));
    p.push_back(MakePicture(512, 256, [](int x, int y) {
        const int cx = x % 128 - 54, cy = y % 128 - 43;
        const bool inside = cx * cx * 4 + cy * cy * 6 < 54 * 54 * 4;  // a body; the corners are see-through
        return inside ? (0xFF000000u | ((x * 5 & 255) << 16) | ((y * 9 & 255) << 8) | 0x40) : 0u;
    }));
    p.push_back(MakePicture(64, 64, [](int x, int y) {
        const int d = (x - 32) * (x - 32) + (y - 32) * (y - 32);
        const int a = d >= 1024 ? 0 : 255 - d * 255 / 1024;
        return (static_cast<std::uint32_t>(a) << 24) | 0xFFC060u;
    }));
    p.push_back(MakePicture(1024, 512, [](int x, int y) {
        return 0xFF000000u | ((y / 2 & 255) << 16) | ((x / 3 & 255) << 8) | 0x80;
    }));
    p.push_back(MakePicture(1024, 512, [](int x, int y) {  // frames and bars over the backdrop, keyed out elsewhere
        const bool bar = (y / 40) % 3 == 0 || (x / 80) % 4 == 0;
        return bar ? (0xFF202020u | ((x & 255) << 16)) : 0u;
    }));
    p.push_back(MakePicture(1024, 512, [](int x, int y) {  // a half-transparent logo in the upper middle
        const bool logo = x >= 120 && x < 520 && y >= 40 && y < 200;
        return logo ? (0xA0000000u | ((x * 3 & 255) << 16) | 0xFF00u | (y & 255)) : 0u;
    }));
    p.push_back(MakePicture(256, 256, [](int x, int y) {  // 8 x 8 cells of 32 x 32 with a see-through rim
        const int cx = x % 32, cy = y % 32;
        const bool rim = cx < 2 || cx >= 30 || cy < 4 || cy >= 28;
        return rim ? 0u : (0xFF000000u | ((x / 32 * 32) << 16) | ((y / 32 * 32) << 8) | ((cx * 8) & 255));
    }));
    p.push_back(MakePicture(128, 128, [](int x, int y) {  // a soft glow: bright in the middle, black at its rim
        const int d = (x - 64) * (x - 64) + (y - 64) * (y - 64);
        const int v = d >= 4096 ? 0 : 255 - d * 255 / 4096;
        return 0xFF000000u | (static_cast<std::uint32_t>(v) << 16) | (static_cast<std::uint32_t>(v * 3 / 4) << 8) |
               static_cast<std::uint32_t>(v / 2);
    }));
    return p;
}

Frame MakeFightFrame() {
    Frame f{"fight", "background, 200 alpha-blended sprites, 40 additive effects", true, {}};
    f.draws.push_back({kGround, {0, 0, 640, 480, 0xFFFFFFFF, 1024, 512}, 0, 0, 0, nullptr, 0, BLEND_ALPHA, false});
    hm::srand(7);
    for (int i = 0; i < kSprites; ++i) {
        const float x = static_cast<float>(hm::rand() % 560) - 20;
        const float y = static_cast<float>(hm::rand() % 420) - 20;
        const float z = static_cast<float>(hm::rand() % 900) + 50;
        const int cell = hm::rand() % 8;
        const bool mirrored = hm::rand() % 2 == 0;
        const SpriteSource source{static_cast<float>(cell % 4 * 128), static_cast<float>(cell / 4 * 128), 108, 86,
                                  0xFFFFFFFF, 512, 256};
        f.draws.push_back({kChara, source, x, y, z, nullptr, mirrored ? DRAW_MIRROR_X : 0, BLEND_ALPHA, false});
    }
    for (int i = 0; i < kEffects; ++i) {
        const float x = static_cast<float>(hm::rand() % 600);
        const float y = static_cast<float>(hm::rand() % 440);
        const float z = static_cast<float>(hm::rand() % 900) + 50;
        f.draws.push_back({kEffect, {0, 0, 64, 64, 0xC0FFFFFF, 64, 64}, x, y, z, &kEffectScale,
                           DRAW_CENTER_X | DRAW_CENTER_Y, BLEND_ADD, true});
    }
    return f;
}

Frame MakeScreenFrame() {
    Frame f{"screen", "front-end page: 3 full-screen pictures, 60 cells, a fading quad", false, {}};
    for (int picture : {kBackdrop, kOverlay, kLogo})
        f.draws.push_back({picture, {0, 0, 640, 480, 0xFFFFFFFF, 1024, 512}, 0, 0, 0, nullptr, 0, BLEND_ALPHA, false});
    for (int i = 0; i < kCells; ++i) {
        const SpriteSource source{static_cast<float>(i % 8 * 32), static_cast<float>(i / 8 % 8 * 32), 32, 32,
                                  i % 3 == 0 ? 0xC0FFFFFFu : 0xFFFFFFFFu, 256, 256};
        f.draws.push_back({kCellSheet, source, static_cast<float>(40 + i % 10 * 56), static_cast<float>(220 + i / 10 * 40),
                           0, nullptr, 0, BLEND_ALPHA, false});
    }
    f.draws.push_back({-1, {0, 0, 640, 480, 0x80FFFFFF, 0, 0}, 0, 0, 0, nullptr, 0, BLEND_ALPHA, false});
    return f;
}

// The staff roll at its heaviest: the scrolling backdrop tinted in two
// bands over the whole screen and in four column bands, each band the
// picture under an inverting, a multiplying and an inverting one-colour
// quad; a team's portraits in five columns and a caption over them; depth
// writes off.
Frame MakeStaffRollFrame() {
    Frame f{"staffroll", "staff roll: 6 tinted bands (picture, invert, multiply, invert), 5 portrait columns", false, {}};
    const auto band = [&f](float x, float y, float w) {
        f.draws.push_back({kBackdrop, {x, 0, w, 480, 0xFFFFFFFF, 1024, 512}, x, y, 0, nullptr, 0, BLEND_ALPHA, false});
        for (const auto& [colour, blend] : {std::pair{0xFFFFFFFFu, BLEND_INVERT}, {0xFF26C0FFu, BLEND_MULTIPLY},
                                            {0xFFFFFFFFu, BLEND_INVERT}})
            f.draws.push_back({-1, {0, 0, w, 480, colour, 0, 0}, x, y, 0, nullptr, 0, blend, false});
    };
    for (float y : {-200.0f, 280.0f}) band(0, y, 640);
    for (float x : {128.0f, 384.0f})
        for (float y : {-100.0f, 380.0f}) band(x, y, 128);
    for (int k = 0; k < 5; ++k)
        f.draws.push_back({kLogo, {128.0f * k, 0, 128, 480, 0xFFFFFFFF, 1024, 512}, 128.0f * k, 0, 0, nullptr, 0,
                           BLEND_ALPHA, false});
    f.draws.push_back({kOverlay, {0, 0, 638, 88, 0xC0FFFFFF, 1024, 512}, 1, 196, 0, nullptr, 0, BLEND_ALPHA, false});
    return f;
}

Frame MakeGlowFrame() {
    Frame f{"glow", "background, 40 sprites, 7 large turned glows fading in, 8 turned ones, 14 turned sparkles", false, {}};
    f.draws.push_back({kGround, {0, 0, 640, 480, 0xFFFFFFFF, 1024, 512}, 0, 0, 0, nullptr, 0, BLEND_ALPHA, false});
    hm::srand(11);
    for (int i = 0; i < 40; ++i) {
        const float x = static_cast<float>(hm::rand() % 560) - 20;
        const float y = static_cast<float>(hm::rand() % 420) - 20;
        const float z = static_cast<float>(hm::rand() % 900) + 50;
        const int cell = hm::rand() % 8;
        const SpriteSource source{static_cast<float>(cell % 4 * 128), static_cast<float>(cell / 4 * 128), 108, 86,
                                  0xFFFFFFFF, 512, 256};
        f.draws.push_back({kChara, source, x, y, z, nullptr, 0, BLEND_ALPHA, false});
    }
    const struct {
        int count;
        float scale;
        D3DCOLOR first, step;  // the first one's colour, and the next ones' more
    } kinds[] = {{kLargeGlows, 5.5f, 0xFF000000u, 0x00010101u},
                 {kTurnedGlows, 1.0f, 0x80FFFFFFu, 0},
                 {kSparkles, 0.35f, 0xFF101010u, 0}};
    int turn = 0;
    for (const auto& kind : kinds)
        for (int i = 0; i < kind.count; ++i, ++turn) {
            const float angle = static_cast<float>(hm::rand() % 628) / 100.0f;
            g_glowTurns[turn] = SpriteTransform{kind.scale, kind.scale, angle, 0, 0, 0, 0, 0, 0, 3, 0};
            const float x = static_cast<float>(260 + hm::rand() % 120), y = static_cast<float>(160 + hm::rand() % 100);
            const D3DCOLOR colour = kind.first + kind.step * static_cast<D3DCOLOR>(i);
            f.draws.push_back({kGlow, {0, 0, 128, 128, colour, 128, 128}, x, y, 10, &g_glowTurns[turn],
                               DRAW_CENTER_X | DRAW_CENTER_Y, BLEND_ADD, true});
        }
    return f;
}

const Scene& TheScene() {
    static const Scene scene{MakePictures(),
                             {MakeFightFrame(), MakeScreenFrame(), MakeStaffRollFrame(), MakeGlowFrame()}};
    return scene;
}

// The corners a draw puts on the screen, as the sprite renderer computes them.
void Corners(SpriteRenderer& quads, const Draw& d, SpriteCorner (&c)[4]) {
    if (d.picture >= 0) {
        quads.BuildSpriteQuad(c, d.source, d.x, d.y, d.z, d.transform, d.flags);
        return;
    }
    const float depth = 1.0f - (d.z == 0.0f ? 0.01f : d.z) / quads.farZ;  // as DrawRect
    const float w = d.source.srcW, h = d.source.srcH;
    c[0] = {d.x, d.y, depth, 0, 0};
    c[1] = {d.x + w, d.y, depth, 0, 0};
    c[2] = {d.x + w, d.y + h, depth, 0, 0};
    c[3] = {d.x, d.y + h, depth, 0, 0};
}

// FNV-1a over the colour of every pixel (alpha ignored: peers differ there).
std::uint64_t HashPixels(const std::uint32_t* pixels, int pitchPixels) {
    std::uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * pitchPixels + x] & 0x00FFFFFFu;
            for (int shift = 0; shift < 24; shift += 8) {
                h ^= (p >> shift) & 0xFFu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

struct Figures {
    double ms = 0;
    double cpuMs = -1;  // the process's processor time a frame; < 0: not measured
    std::uint64_t hash = 0;
    bool ok = false;
};
std::map<std::string, Figures> g_figures;  // by "peer/frame"

// ---- Ours ---------------------------------------------------------------------

IDirect3DTexture9* Upload(IDirect3DDevice9* device, const Picture& p) {
    IDirect3DTexture9* t = nullptr;
    D3DXCreateTexture(device, p.width, p.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
    D3DLOCKED_RECT locked{};
    t->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                    p.texels.data() + static_cast<std::size_t>(y) * p.width, p.width * 4);
    t->UnlockRect(0);
    return t;
}

// Not inlined, so that a profiler can count the instructions of one frame.
[[gnu::noinline]] void DrawOurs(IDirect3DDevice9* device, SpriteRenderer& renderer, const Frame& f,
              const std::vector<IDirect3DTexture9*>& textures) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    int blend = BLEND_ALPHA;
    bool linear = false;
    for (const Draw& d : f.draws) {
        if (d.blend != blend) renderer.SetBlendMode(device, blend = d.blend);
        if (d.linear != linear) renderer.SetTextureFilter(device, 0, (linear = d.linear) ? D3DTEXF_LINEAR : D3DTEXF_POINT);
        if (d.picture < 0)
            renderer.DrawRect(device, d.x, d.y, d.source.srcW, d.source.srcH, d.source.colour, d.z);
        else
            renderer.DrawSprite(device, d.source, textures[d.picture], d.x, d.y, d.z, d.transform, d.flags);
    }
    renderer.SetTextureFilter(device, 0, D3DTEXF_POINT);
    renderer.SetBlendMode(device, BLEND_ALPHA);
    device->EndScene();
    // The device draws when the picture is wanted: timed until it is finished.
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked{};
    back->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    back->UnlockRect();
    back->Release();
}

void OurRasteriser(benchmark::State& state, int frame, int threads) {
    platform::d3d::UseDrawingThreads(threads);
    const Scene& s = TheScene();
    const Frame& f = s.frames[frame];
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p = GamePresentParameters(nullptr, kWidth, kHeight);
    IDirect3DDevice9* device = nullptr;
    d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                      D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &p, &device);
    SpriteRenderer renderer;
    renderer.InitRenderState(device);
    device->SetRenderState(D3DRS_ZWRITEENABLE, f.depthWrite ? TRUE : FALSE);
    std::vector<IDirect3DTexture9*> textures;
    for (const Picture& picture : s.pictures) textures.push_back(Upload(device, picture));

    // The headless device records every draw until the frame is presented;
    // the bench never presents, so the record is dropped between frames
    // (untimed) lest it grow through the whole run.
    for (auto _ : state) {
        DrawOurs(device, renderer, f, textures);
        state.PauseTiming();
        platform::headless::ClearDrawnFrames();
        state.ResumeTiming();
    }

    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked{};
    back->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    g_figures[std::string(threads == 1 ? "ours/" : "ours_all/") + f.name].hash =
        HashPixels(static_cast<const std::uint32_t*>(locked.pBits), locked.Pitch / 4);
    back->UnlockRect();
    back->Release();
    for (IDirect3DTexture9* t : textures) t->Release();
    device->Release();
    d3d->Release();
    platform::d3d::UseDrawingThreads(1);
}

// ---- SDL's software renderer ----------------------------------------------------

SDL_Texture* SdlUpload(SDL_Renderer* r, const Picture& p, SDL_BlendMode mode, bool linear) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, linear ? "linear" : "nearest");
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
    SDL_UpdateTexture(t, nullptr, p.texels.data(), p.width * 4);
    SDL_SetTextureBlendMode(t, mode);
    return t;
}

void SdlSoftwareRenderer(benchmark::State& state, int frame) {
    const Scene& s = TheScene();
    const Frame& f = s.frames[frame];
    for (const Draw& d : f.draws)
        if (d.blend != BLEND_ALPHA && d.blend != BLEND_ADD) {
            state.SkipWithError("SDL's software renderer has no inverting blend");
            return;
        }
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    if (!r) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    std::vector<SDL_Texture*> textures;
    for (std::size_t i = 0; i < s.pictures.size(); ++i)
        textures.push_back(SdlUpload(r, s.pictures[i], i == kEffect ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND,
                                     i == kEffect));
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SpriteRenderer quads;  // the same corners as ours
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};

    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (const Draw& d : f.draws) {
            SpriteCorner c[4];
            Corners(quads, d, c);
            const D3DCOLOR colour = d.source.colour;
            const SDL_Color col{static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                                static_cast<Uint8>(colour), static_cast<Uint8>(colour >> 24)};
            SDL_Vertex v[4];
            for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{{c[i].x + 0.5f, c[i].y + 0.5f}, col, {c[i].u, c[i].v}};
            SDL_RenderGeometry(r, d.picture >= 0 ? textures[d.picture] : nullptr, v, 4, kIndices, 6);
        }
        SDL_RenderFlush(r);
    }
    g_figures[std::string("sdl/") + f.name].hash =
        HashPixels(static_cast<const std::uint32_t*>(target->pixels), target->pitch / 4);
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
}

// ---- Mesa's llvmpipe through OSMesa ---------------------------------------------

#ifdef HM_HAVE_OSMESA
void DrawGl(const Frame& f, const std::vector<GLuint>& textures, SpriteRenderer& quads) {
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(f.depthWrite ? GL_TRUE : GL_FALSE);
    int blend = -1, bound = -2;  // state is set only when it changes, as a GL port would
    for (const Draw& d : f.draws) {
        if (d.blend != blend) {
            blend = d.blend;
            if (blend == BLEND_INVERT)
                glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
            else if (blend == BLEND_MULTIPLY)
                glBlendFunc(GL_ZERO, GL_SRC_COLOR);
            else
                glBlendFunc(GL_SRC_ALPHA, blend == BLEND_ADD ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        }
        if (d.picture != bound) {
            if (d.picture < 0)
                glDisable(GL_TEXTURE_2D);
            else if (bound < 0)
                glEnable(GL_TEXTURE_2D);
            if (d.picture >= 0) glBindTexture(GL_TEXTURE_2D, textures[d.picture]);
            bound = d.picture;
        }
        SpriteCorner c[4];
        Corners(quads, d, c);
        const D3DCOLOR colour = d.source.colour;
        glColor4ub(static_cast<GLubyte>(colour >> 16), static_cast<GLubyte>(colour >> 8),
                   static_cast<GLubyte>(colour), static_cast<GLubyte>(colour >> 24));
        glBegin(GL_TRIANGLE_FAN);
        for (const SpriteCorner& corner : c) {
            glTexCoord2f(corner.u, corner.v);
            glVertex3f(corner.x, corner.y, -corner.depth);
        }
        glEnd();
    }
    glFinish();
}

// Draws `frame` in this process until a second has passed; OSMesa reads
// LP_NUM_THREADS when it makes its context, so each setting runs in a child.
Figures LlvmpipeFrames(const Frame& f, const std::vector<Picture>& pictures, std::string& renderer) {
    Figures out;
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, 16, 0, 0, nullptr);
    if (!context) return out;
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(kWidth) * kHeight);
    if (!OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
        OSMesaDestroyContext(context);
        return out;
    }
    OSMesaPixelStore(OSMESA_Y_UP, 0);  // row 0 on top, as ours
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = name;
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Pixel centres at integer positions, y down, depth = the vertex z.
    glOrtho(-0.5, kWidth - 0.5, kHeight - 0.5, -0.5, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    std::vector<GLuint> textures(pictures.size());
    glGenTextures(static_cast<GLsizei>(textures.size()), textures.data());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        const GLint filter = i == kEffect ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pictures[i].width, pictures[i].height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     pictures[i].texels.data());
    }
    SpriteRenderer quads;
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 5; ++i) DrawGl(f, textures, quads);  // warm up: shaders are compiled on first use
    int frames = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point now = start;
    while (frames < 10 || now - start < std::chrono::seconds(1)) {
        DrawGl(f, textures, quads);
        ++frames;
        now = Clock::now();
    }
    out.ms = std::chrono::duration<double, std::milli>(now - start).count() / frames;
    out.hash = HashPixels(buffer.data(), kWidth);
    out.ok = true;
    glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    OSMesaDestroyContext(context);
    return out;
}

// Runs LlvmpipeFrames in a child with LP_NUM_THREADS set to `threads` (null:
// unset, llvmpipe's default).
Figures Llvmpipe(const Frame& f, const char* threads, std::string& renderer) {
    struct Reply {
        Figures figures;
        char renderer[96];
    };
    Reply reply{};
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (threads)
            setenv("LP_NUM_THREADS", threads, 1);
        else
            unsetenv("LP_NUM_THREADS");
        std::string name;
        reply.figures = LlvmpipeFrames(f, TheScene().pictures, name);
        std::snprintf(reply.renderer, sizeof reply.renderer, "%s", name.c_str());
        const ssize_t written = write(fds[1], &reply, sizeof reply);
        _exit(written == static_cast<ssize_t>(sizeof reply) ? 0 : 1);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return {};
    }
    const ssize_t got = read(fds[0], &reply, sizeof reply);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof reply) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    renderer = reply.renderer;
    return reply.figures;
}
#endif

// Keeps the time per frame of each run.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred) {
                Figures& f = g_figures[run.run_name.function_name];
                f.ms = run.GetAdjustedRealTime();
                if (run.run_name.function_name.rfind("ours", 0) == 0) f.cpuMs = run.GetAdjustedCPUTime();
                f.ok = true;
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

// A row of the table; `ours` is what the peers are measured against (the
// row itself, or another of ours: no ratio).
void PrintRow(const char* peer, const Figures& f, const Figures& ours, bool ratio = true) {
    if (!f.ok) {
        std::printf("  %-38s %10s\n", peer, "missing");  // nothing else to show
        return;
    }
    char cpu[16] = "";
    if (f.cpuMs >= 0) std::snprintf(cpu, sizeof cpu, "%.3f", f.cpuMs);
    if (&f == &ours || !ours.ok || !ratio)
        std::printf("  %-38s %10.3f %10s %14s   %016llx\n", peer, f.ms, cpu, "", static_cast<unsigned long long>(f.hash));
    else
        std::printf("  %-38s %10.3f %10s %13.2fx   %016llx\n", peer, f.ms, cpu, ours.ms > 0 ? f.ms / ours.ms : 0.0,
                    static_cast<unsigned long long>(f.hash));
}

}  // namespace

int main(int argc, char** argv) {
    platform::SelectBackend(platform::BackendKind::Headless);
    benchmark::Initialize(&argc, argv);
    // --ours-only: our rasteriser alone (for a profiler; the peers take long under one).
    // --vectors=baseline|avx2|avx512: our rasteriser at no more than that width.
    bool oursOnly = false;
    int threadsAsked = 0;
    for (int i = 1; i < argc; ++i) {
        oursOnly = oursOnly || std::strcmp(argv[i], "--ours-only") == 0;
        if (std::strncmp(argv[i], "--threads=", 10) == 0) threadsAsked = std::atoi(argv[i] + 10);
        if (std::strcmp(argv[i], "--vectors=baseline") == 0) platform::d3d::UseVectors(platform::d3d::VectorWidth::kBaseline);
        if (std::strcmp(argv[i], "--vectors=avx2") == 0) platform::d3d::UseVectors(platform::d3d::VectorWidth::kAvx2);
        if (std::strcmp(argv[i], "--vectors=avx512") == 0) platform::d3d::UseVectors(platform::d3d::VectorWidth::kAvx512);
    }
    static const char* const kWidthNames[] = {"SSE2", "AVX2", "AVX-512"};
    const std::string oursLabel =
        std::string("our rasteriser, one core (") + kWidthNames[static_cast<int>(platform::d3d::Vectors())] + ")";
    const int allThreads =
        std::clamp(threadsAsked > 0 ? threadsAsked : static_cast<int>(std::thread::hardware_concurrency()), 1,
                   platform::d3d::kMostDrawingThreads);
    const std::string allLabel = "our rasteriser, " + std::to_string(allThreads) + " threads";
    const Scene& scene = TheScene();
    for (int i = 0; i < static_cast<int>(scene.frames.size()); ++i) {
        const std::string name = scene.frames[i].name;
        benchmark::RegisterBenchmark(("ours/" + name).c_str(), OurRasteriser, i, 1)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->MinWarmUpTime(0.2);
        benchmark::RegisterBenchmark(("ours_all/" + name).c_str(), OurRasteriser, i, allThreads)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->MinWarmUpTime(0.2);
        if (!oursOnly)
            benchmark::RegisterBenchmark(("sdl/" + name).c_str(), SdlSoftwareRenderer, i)->Unit(benchmark::kMillisecond);
    }
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::string renderer = "OSMesa not found when this benchmark was built";
    const std::string threads = "default threads (" + std::to_string(std::thread::hardware_concurrency()) + " cores)";
    for (const Frame& f : scene.frames) {
        Figures one, all;
#ifdef HM_HAVE_OSMESA
        if (!oursOnly) {
            one = Llvmpipe(f, "1", renderer);
            all = Llvmpipe(f, nullptr, renderer);
        }
#endif
        const Figures& ours = g_figures["ours/" + std::string(f.name)];
        std::printf("\n%s frame (%dx%d: %s)\n", f.name, kWidth, kHeight, f.title);
        std::printf("  %-38s %10s %10s %14s   %s\n", "", "ms/frame", "cpu ms", "ours faster", "frame hash");
        PrintRow(oursLabel.c_str(), ours, ours);
        PrintRow(allLabel.c_str(), g_figures["ours_all/" + std::string(f.name)], ours, false);
        PrintRow("SDL software renderer", g_figures["sdl/" + std::string(f.name)], ours);
        PrintRow("llvmpipe, 1 thread", one, ours);
        PrintRow(("llvmpipe, " + threads).c_str(), all, ours);
    }
    std::printf("\nllvmpipe: %s\n", renderer.c_str());
    benchmark::Shutdown();
    return 0;
}
