// The Direct3D 9 object and its device: render state, clearing, drawing
// through the software rasteriser, presenting and resetting.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <typeinfo>

#include "platform/core/faults.h"
#include "platform/d3d/band_workers.h"
#include "platform/d3d/covered_draws.h"
#include "platform/d3d/d3d_objects.h"
#include "platform/d3d/draw_record.h"
#include "platform/d3d/rasterizer.h"
#include "platform/host/host.h"

namespace platform::d3d {
namespace {

// Clears fill whole buffers: the wider stores of AVX2 where the processor
// has them.  Chosen at the first call, not by the loader: a loader-time
// choice runs before the sanitisers are ready.
template <typename T>
void FillPlain(T* out, std::size_t count, T value) {
    for (std::size_t i = 0; i < count; ++i) out[i] = value;
}
#if defined(__x86_64__) && defined(__GNUC__)
template <typename T>
__attribute__((target("avx2"))) void FillWide(T* out, std::size_t count, T value) {
    for (std::size_t i = 0; i < count; ++i) out[i] = value;
}
template <typename T>
void Fill(T* out, std::size_t count, T value) {
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide)
        FillWide(out, count, value);
    else
        FillPlain(out, count, value);
}
#else
template <typename T>
void Fill(T* out, std::size_t count, T value) {
    FillPlain(out, count, value);
}
#endif
void FillPixels(std::uint32_t* out, std::size_t count, std::uint32_t value) { Fill(out, count, value); }
void FillDepths(std::uint16_t* out, std::size_t count, std::uint16_t value) { Fill(out, count, value); }

// Draws wait in a list and are done a band of rows at a time, each band
// through every draw in order: a band's pixels and depths stay in the
// processor's cache while the draws pass over them.  Every pixel meets the
// same draws in the same order as when each is done at once.
constexpr int kBandRows = 64;
// Pictures whose waiting draws have fewer rows than this in all are drawn
// on one thread.
constexpr std::size_t kRowsForThreads = 4096;
// More waiting draws than this are done at once (a bound on the list).
constexpr std::size_t kMostWaiting = 8192;

struct WaitingDraw {
    enum class Kind { kClear, kFan } kind = Kind::kFan;
    int top = 0, bottom = 0;  // the rows it can touch
    std::size_t fan = 0;      // a fan: which of the device's prepared fans
    // A clear: the rectangle [x0, x1) x [y0, y1), what it fills.
    int x0 = 0, x1 = 0;
    DWORD flags = 0;
    std::uint32_t pixel = 0;
    std::uint16_t depth = 0;
    // A fan: the texture it reads (null: none) and its stamp.
    TextureView texture;
    std::uint64_t textureStamp = 0;
    // A fan that may be repeated (PreparedFan::Repeat): its inputs are
    // words keyLength from keyAt of the device's fan keys.
    bool repeatable = false;
    std::size_t keyAt = 0, keyLength = 0;
};
// How far back among repeatable draws a fan is looked for.
constexpr std::size_t kRepeatSearch = 64;
// How many boxes that draws wrote depths in FindCovered keeps apart.
constexpr std::size_t kDepthBoxesKept = 8;

constexpr int kStages = 8;
constexpr int kStageStates = 33;
constexpr int kSamplerStates = 14;
constexpr int kRenderStates = 256;

// Checks present parameters and fills in the defaults of a windowed device.
bool CheckParameters(D3DPRESENT_PARAMETERS& p) {
    if (p.BackBufferWidth == 0) p.BackBufferWidth = 640;
    if (p.BackBufferHeight == 0) p.BackBufferHeight = 480;
    if (p.BackBufferWidth > static_cast<UINT>(kMaxTextureSize) ||
        p.BackBufferHeight > static_cast<UINT>(kMaxTextureSize))
        return false;
    if (p.BackBufferFormat != D3DFMT_X8R8G8B8 && p.BackBufferFormat != D3DFMT_A8R8G8B8 &&
        !(p.Windowed && p.BackBufferFormat == D3DFMT_UNKNOWN))
        return false;
    return true;
}

// The device belongs to the thread that draws (the game's own): its states,
// its textures and its scene are set and read there, without a lock.  Other
// threads reach it only to make textures, which touch nothing of it, and
// through a surface whose drawing waits (FinishDrawing: a lock, a copy or a
// release of a texture, on any thread), which draws the waiting picture.  So
// the waiting picture alone is guarded, by pictureMutex_, and a run that
// does not rasterise (nothing waits) takes it only once a frame.
class Device final : public IDirect3DDevice9 {
public:
    Device(IDirect3D9* owner, const D3DDEVICE_CREATION_PARAMETERS& creation)
        : owner_(owner), creation_(creation), backBuffer_(this, this, 1, 1, D3DFMT_X8R8G8B8, 0, D3DPOOL_DEFAULT) {
        owner_->AddRef();
    }
    ~Device() override {
        // Draws still waiting are dropped with the buffers they would draw into.
        for (Surface* texture : waitingTextures_) texture->ClearDrawingWaits();
        waitingTextures_.clear();
        waiting_.clear();
        ReleaseTextures();
        owner_->Release();
    }

    // Sets up the buffers and the default state; false when out of memory.
    bool Start(const D3DPRESENT_PARAMETERS& params) {
        try {
            ApplyParameters(params);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    HRESULT TestCooperativeLevel() override { return Fault<"IDirect3DDevice9::TestCooperativeLevel">(); }

    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
        std::lock_guard lock(pictureMutex_);
        if (HRESULT hr = Fault<"IDirect3DDevice9::Reset">(); hr != D3D_OK) return hr;
        // No draw waits from here on, so the textures released below finish
        // no drawing (which would take the lock again).
        DrawWaitingLocked();
        if (!params) return D3DERR_INVALIDCALL;
        D3DPRESENT_PARAMETERS p = *params;
        if (!CheckParameters(p)) return D3DERR_INVALIDCALL;
        try {
            ApplyParameters(p);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        *params = p;
        return D3D_OK;
    }

    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
        std::lock_guard lock(pictureMutex_);
        const bool repeated = DrawPicture();
        const HRESULT fault = Fault<"IDirect3DDevice9::Present">();
        host::Windows& windows = host::Current().windows;
        if (windows.RecordsDraws()) FinishDrawnFrame(fault == D3D_OK);
        if (fault != D3D_OK) return fault;
        if (repeated)
            windows.PresentUnchanged(backBuffer_.Pixels(), backBuffer_.Width(), backBuffer_.Height());
        else
            windows.Present(backBuffer_.Pixels(), backBuffer_.Width(), backBuffer_.Height());
        return D3D_OK;
    }

    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) override {
        if (!surface) return D3DERR_INVALIDCALL;
        if (swapChain != 0 || index != 0) {
            *surface = nullptr;
            return D3DERR_INVALIDCALL;
        }
        AddRef();
        *surface = &backBuffer_;
        return D3D_OK;
    }

    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) override {
        if (!params) return D3DERR_INVALIDCALL;
        *params = creation_;
        return D3D_OK;
    }

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE*) override {
        if (!texture) return D3DERR_INVALIDCALL;
        *texture = nullptr;
        if (HRESULT hr = Fault<"IDirect3DDevice9::CreateTexture">(); hr != D3D_OK) return hr;
        if (width == 0 || height == 0 || width > static_cast<UINT>(kMaxTextureSize) ||
            height > static_cast<UINT>(kMaxTextureSize))
            return D3DERR_INVALIDCALL;
        if (format != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
        if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
        const int w = static_cast<int>(width), h = static_cast<int>(height);
        const int full = FullChainLevels(w, h);
        const int count = (levels == 0 || levels > static_cast<UINT>(full)) ? full : static_cast<int>(levels);
        try {
            *texture = new Texture(this, w, h, count, usage, format, pool);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return D3D_OK;
    }

    HRESULT BeginScene() override {
        if (HRESULT hr = Fault<"IDirect3DDevice9::BeginScene">(); hr != D3D_OK) return hr;
        if (inScene_) return D3DERR_INVALIDCALL;
        inScene_ = true;
        return D3D_OK;
    }

    HRESULT EndScene() override {
        if (!inScene_) return D3DERR_INVALIDCALL;
        inScene_ = false;
        return D3D_OK;
    }

    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD) override {
        if ((flags & D3DCLEAR_STENCIL) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
            return D3DERR_INVALIDCALL;  // no stencil buffer
        if ((flags & D3DCLEAR_ZBUFFER) && depth_.empty()) return D3DERR_INVALIDCALL;
        if (count > 0 && !rects) return D3DERR_INVALIDCALL;
        if (!(z >= 0.0f)) z = 0.0f;
        if (z > 1.0f) z = 1.0f;
        if (host::Current().windows.RecordsDraws()) {
            RecordClear(flags, colour);
            if (!headless::Rasterising()) return D3D_OK;
        }
        std::lock_guard lock(pictureMutex_);
        if (inputs_.empty() && count == 0 && (flags & D3DCLEAR_TARGET) && ((flags & D3DCLEAR_ZBUFFER) || depth_.empty()))
            startsClean_ = true;
        WaitingDraw clear;
        clear.kind = WaitingDraw::Kind::kClear;
        clear.flags = flags;
        clear.depth = static_cast<std::uint16_t>(static_cast<int>(z * 65535.0f + 0.5f));
        clear.pixel = 0xFF000000u | (colour & 0x00FFFFFFu);
        const int w = backBuffer_.Width(), h = backBuffer_.Height();
        auto add = [&](int x0, int y0, int x1, int y1) {
            clear.x0 = std::max(x0, 0);
            clear.top = std::max(y0, 0);
            clear.x1 = std::min(x1, w);
            clear.bottom = std::min(y1, h) - 1;
            if (clear.x0 < clear.x1 && clear.top <= clear.bottom) {
                NoteInputs({0u, static_cast<std::uint32_t>(clear.x0), static_cast<std::uint32_t>(clear.x1),
                            static_cast<std::uint32_t>(clear.top), static_cast<std::uint32_t>(clear.bottom), clear.flags,
                            clear.pixel, clear.depth});
                Wait(clear);
            }
        };
        if (count == 0) {
            add(0, 0, w, h);
        } else {
            for (DWORD i = 0; i < count; ++i) add(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
        }
        return D3D_OK;
    }

    // Does every waiting draw, band by band, and empties the list; the
    // picture is then no longer drawn only when it is wanted.
    void DrawWaiting() {
        std::lock_guard lock(pictureMutex_);
        DrawWaitingLocked();
    }

private:
    void DrawWaitingLocked() {
        if (waiting_.empty()) return;
        inputsWhole_ = false;
        inputs_.clear();
        DrawBands();
    }

    // The waiting draws done, band by band, and the list emptied.
    void DrawBands() {
        if (waiting_.empty()) return;
        RenderTarget target{backBuffer_.Pixels(), depth_.empty() ? nullptr : depth_.data(), backBuffer_.Width(),
                            backBuffer_.Height()};
        FindCovered(target);
        std::atomic<std::int64_t> drawing{0};  // nanoseconds, every band's added up
        const std::function<void(int)> band = [&](int index) {
            const auto start = std::chrono::steady_clock::now();
            RenderTarget part = target;
            part.top = index * kBandRows;
            part.bottom = std::min(part.top + kBandRows, target.height) - 1;
            const std::uint8_t* covered = covered_.data() + static_cast<std::size_t>(index) * waiting_.size();
            for (std::size_t i = 0; i < waiting_.size(); ++i) {
                const WaitingDraw& d = waiting_[i];
                if (d.bottom < part.top || d.top > part.bottom) continue;
                if (d.kind == WaitingDraw::Kind::kClear)
                    ClearBand(part, d, covered[i] != 0);
                else if (!covered[i])
                    DrawBand(part, d);
            }
            drawing.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                                  .count(),
                              std::memory_order_relaxed);
        };
        const int bands = (target.height + kBandRows - 1) / kBandRows;
        // A small picture is drawn on one thread: waking the others would
        // cost more than they save.  So is one while pictures are light or
        // sharing them does not pay (PictureSharing).
        const int threads = waitingRows_ >= kRowsForThreads && sharing_.Next() ? DrawingThreads() : 1;
        const auto begun = std::chrono::steady_clock::now();
        if (threads > 1) {
            if (!workers_ || workers_->Threads() != threads) {
                workers_.reset();
                workers_ = std::make_unique<BandWorkers>(threads);
            }
            workers_->Run(bands, band);
        } else {
            for (int i = 0; i < bands; ++i) band(i);
        }
        sharing_.Drawn(std::chrono::nanoseconds(drawing.load()), std::chrono::steady_clock::now() - begun, threads > 1);
        DropWaiting();
    }

    void DropWaiting() {
        waiting_.clear();
        waitingRows_ = 0;
        preparedUsed_ = 0;
        fanKeys_.clear();
        backBuffer_.ClearDrawingWaits();
        for (Surface* texture : waitingTextures_) texture->ClearDrawingWaits();
        waitingTextures_.clear();
    }

    // The picture wanted: drawn, unless it is drawn from exactly what the
    // one in the buffers was drawn from, each from a whole clear of colour
    // and depth, and nothing has touched the back buffer since; then the
    // buffers already hold it to the pixel (the rasteriser gives the same
    // pixels for the same inputs) and true is returned.
    bool DrawPicture() {
        const bool repeated = inputsWhole_ && startsClean_ && shownRepeatable_ && backBuffer_.Stamp() == shownStamp_ &&
                              inputs_ == shownInputs_;
        if (repeated)
            DropWaiting();
        else
            DrawBands();
        shownInputs_.swap(inputs_);
        inputs_.clear();
        shownRepeatable_ = inputsWhole_ && startsClean_;
        shownStamp_ = backBuffer_.Stamp();
        inputsWhole_ = true;
        startsClean_ = false;
        return repeated;
    }

    // Adds a clear's or a fan's inputs to what the picture is drawn from.
    void NoteInputs(std::initializer_list<std::uint32_t> words) {
        if (inputsWhole_) inputs_.insert(inputs_.end(), words);
    }
    static std::uint32_t Bits(float f) {
        std::uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    }
    // The words that tell a fan from every other: its states, its texture
    // and the texture's stamp, its corners.
    static void AddFanWords(std::vector<std::uint32_t>& out, const PixelState& st, std::uint64_t textureStamp,
                            const RasterVertex* corners, std::size_t count) {
        const auto texels = reinterpret_cast<std::uintptr_t>(st.texture.texels);
        out.insert(out.end(),
                   {1u, static_cast<std::uint32_t>(count), st.zEnable, st.zWrite, st.zFunc, st.cull, st.alphaTest,
                    st.alphaRef, st.alphaFunc, st.blend, st.srcBlend, st.destBlend, st.colourOp, st.colourArg1,
                    st.colourArg2, st.alphaOp, st.alphaArg1, st.alphaArg2, st.textureFactor,
                    static_cast<std::uint32_t>(texels), static_cast<std::uint32_t>(static_cast<std::uint64_t>(texels) >> 32),
                    static_cast<std::uint32_t>(st.texture.width), static_cast<std::uint32_t>(st.texture.height),
                    static_cast<std::uint32_t>(textureStamp), static_cast<std::uint32_t>(textureStamp >> 32), st.linear,
                    st.addressU, st.addressV});
        for (std::size_t i = 0; i < count; ++i) {
            const RasterVertex& v = corners[i];
            out.insert(out.end(), {Bits(v.x), Bits(v.y), Bits(v.z), v.diffuse, Bits(v.u), Bits(v.v)});
        }
    }
    void NoteFan(const PixelState& st, std::uint64_t textureStamp, const RasterVertex* corners, std::size_t count) {
        if (inputsWhole_) AddFanWords(inputs_, st, textureStamp, corners, count);
    }

    // Takes `fan` (its key the last words of the fan keys) into a waiting
    // fan with the same inputs, when both may be repeated and only such fans
    // lie between them; the keys are then as before.
    bool RepeatWaiting(const WaitingDraw& fan) {
        const std::uint32_t* key = fanKeys_.data() + fan.keyAt;
        std::size_t looked = 0;
        for (auto d = waiting_.rbegin(); d != waiting_.rend() && d->repeatable && looked < kRepeatSearch; ++d, ++looked) {
            if (d->keyLength != fan.keyLength || !std::equal(key, key + fan.keyLength, fanKeys_.data() + d->keyAt))
                continue;
            if (!prepared_[d->fan]->Repeat()) return false;
            fanKeys_.resize(fan.keyAt);
            return true;
        }
        return false;
    }

    void Wait(const WaitingDraw& d) {
        waiting_.push_back(d);
        waitingRows_ += static_cast<std::size_t>(d.bottom - d.top + 1);
        backBuffer_.MarkDrawingWaits();
        if (waiting_.size() >= kMostWaiting) DrawWaitingLocked();
    }

    // The waiting draws as layers, and which of them each band leaves out.
    // The depth buffer is known to hold one depth from a whole clear of it
    // everywhere but where draws may have written depths since (a few boxes;
    // past those, nowhere).
    void FindCovered(const RenderTarget& target) {
        layers_.resize(waiting_.size());
        int depth = -1;
        depthWritten_.clear();
        auto knownUnder = [&](const PixelBox& box) {
            const bool apart = std::none_of(depthWritten_.begin(), depthWritten_.end(), [&box](const PixelBox& w) {
                return w.x1 >= box.x0 && w.x0 <= box.x1 && w.y1 >= box.y0 && w.y0 <= box.y1;
            });
            return apart ? depth : -1;
        };
        for (std::size_t i = 0; i < waiting_.size(); ++i) {
            const WaitingDraw& d = waiting_[i];
            DrawLayer& layer = layers_[i];
            layer = DrawLayer{};
            if (d.kind == WaitingDraw::Kind::kClear) {
                if (d.flags & D3DCLEAR_TARGET) layer.touches = layer.covers = PixelBox{d.x0, d.x1 - 1, d.top, d.bottom};
                if ((d.flags & D3DCLEAR_ZBUFFER) && target.depth) {
                    const bool whole = d.x0 == 0 && d.x1 == target.width && d.top == 0 && d.bottom == target.height - 1;
                    depth = whole ? d.depth : -1;
                    depthWritten_.clear();
                }
                continue;
            }
            const PreparedFan& fan = *prepared_[d.fan];
            layer.touches = fan.Footprint();
            layer.keep = fan.WritesDepth();
            PixelBox pixels, texels;
            if (fan.Covers(knownUnder(layer.touches), pixels, texels) &&
                (texels.x0 > texels.x1 || OpaqueTexture(d, texels)))
                layer.covers = pixels;
            if (layer.keep && depth >= 0) {
                if (depthWritten_.size() < kDepthBoxesKept)
                    depthWritten_.push_back(layer.touches);
                else
                    depth = -1;
            }
        }
        FindCoveredDraws(layers_, kBandRows, target.height, covered_);
    }

    // Whether the texels of `box` of the fan's texture are all opaque; what
    // is opaque in a texture is remembered by its stamp (a stamp names one
    // content).
    bool OpaqueTexture(const WaitingDraw& d, const PixelBox& box) {
        if (!d.texture.texels) return false;
        // The same box of the same texture as in a picture before (a sprite that stays) is answered at once.
        for (const OpaqueBox& asked : opaqueBoxes_)
            if (asked.stamp == d.textureStamp && asked.box.x0 == box.x0 && asked.box.x1 == box.x1 &&
                asked.box.y0 == box.y0 && asked.box.y1 == box.y1)
                return asked.opaque;
        auto known = std::find_if(opaqueBlocks_.begin(), opaqueBlocks_.end(),
                                  [&d](const KnownOpaque& k) { return k.stamp == d.textureStamp; });
        if (known == opaqueBlocks_.end()) {
            if (opaqueBlocks_.size() >= kTexturesKnownOpaque) opaqueBlocks_.erase(opaqueBlocks_.begin());
            known = opaqueBlocks_.insert(opaqueBlocks_.end(), KnownOpaque{d.textureStamp, {}});
            known->blocks.Build(d.texture.texels, d.texture.width, d.texture.height, d.texture.Pitch());
        }
        const bool opaque = known->blocks.AllOpaque(d.texture.texels, box);
        if (opaqueBoxes_.size() >= kBoxesKnownOpaque) opaqueBoxes_.clear();
        opaqueBoxes_.push_back({d.textureStamp, box, opaque});
        return opaque;
    }

    // The rows of a clear inside the band; its colour left out when `covered`.
    static void ClearBand(const RenderTarget& target, const WaitingDraw& d, bool covered) {
        const int y0 = std::max(d.top, target.top), y1 = std::min(d.bottom, target.bottom) + 1;
        const int w = target.width;
        // Rows of the whole width lie one after another: one fill.
        const bool whole = d.x0 == 0 && d.x1 == w;
        const std::size_t length = whole ? static_cast<std::size_t>(w) * (y1 - y0) : static_cast<std::size_t>(d.x1 - d.x0);
        for (int y = y0; y < (whole ? y0 + 1 : y1); ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * w + d.x0;
            if ((d.flags & D3DCLEAR_TARGET) && !covered) FillPixels(target.colour + at, length, d.pixel);
            if ((d.flags & D3DCLEAR_ZBUFFER) && target.depth) FillDepths(target.depth + at, length, d.depth);
        }
    }

    // The rows of a fan inside the band.
    void DrawBand(const RenderTarget& target, const WaitingDraw& d) const {
        prepared_[d.fan]->DrawRows(target.top, target.bottom);
    }

public:

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        if (HRESULT hr = Fault<"IDirect3DDevice9::SetRenderState">(); hr != D3D_OK) return hr;
        if (state >= kRenderStates) return D3DERR_INVALIDCALL;
        SetState(renderStates_[state], value);
        return D3D_OK;
    }

    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
        if (!value || state >= kRenderStates) return D3DERR_INVALIDCALL;
        *value = renderStates_[state];
        return D3D_OK;
    }

    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override {
        if (stage >= kStages) return D3DERR_INVALIDCALL;
        if (texture) texture->AddRef();
        IDirect3DBaseTexture9* old = textures_[stage];
        textures_[stage] = texture;
        // Texture is final: the exact type says whether it is ours.
        ours_[stage] = texture && typeid(*texture) == typeid(Texture) ? static_cast<Texture*>(texture) : nullptr;
        if (old) old->Release();
        return D3D_OK;
    }

    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override {
        if (!texture || stage >= kStages) return D3DERR_INVALIDCALL;
        *texture = textures_[stage];
        if (*texture) (*texture)->AddRef();
        return D3D_OK;
    }

    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        if (stage >= kStages || type >= kStageStates) return D3DERR_INVALIDCALL;
        SetState(stageStates_[stage][type], value);
        return D3D_OK;
    }

    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
        if (!value || stage >= kStages || type >= kStageStates) return D3DERR_INVALIDCALL;
        *value = stageStates_[stage][type];
        return D3D_OK;
    }

    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
        if (sampler >= kStages || type >= kSamplerStates) return D3DERR_INVALIDCALL;
        SetState(samplerStates_[sampler][type], value);
        return D3D_OK;
    }

    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override {
        if (!value || sampler >= kStages || type >= kSamplerStates) return D3DERR_INVALIDCALL;
        *value = samplerStates_[sampler][type];
        return D3D_OK;
    }

    HRESULT SetFVF(DWORD fvf) override {
        if (HRESULT hr = Fault<"IDirect3DDevice9::SetFVF">(); hr != D3D_OK) return hr;
        fvf_ = fvf;
        return D3D_OK;
    }

    HRESULT GetFVF(DWORD* fvf) override {
        if (!fvf) return D3DERR_INVALIDCALL;
        *fvf = fvf_;
        return D3D_OK;
    }

    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                            UINT stride) override {
        if (type != D3DPT_TRIANGLEFAN || primitiveCount == 0 || !vertices || !inScene_)
            return D3DERR_INVALIDCALL;
        // Layout of the vertex: position and rhw, then the optional colour
        // and one pair of texture coordinates.
        if ((fvf_ & D3DFVF_XYZRHW) == 0) return D3DERR_INVALIDCALL;
        UINT size = 16;
        UINT diffuseAt = 0, uvAt = 0;
        if (fvf_ & D3DFVF_DIFFUSE) {
            diffuseAt = size;
            size += 4;
        }
        if (fvf_ & D3DFVF_TEX1) {
            uvAt = size;
            size += 8;
        }
        if (stride < size) return D3DERR_INVALIDCALL;

        PixelState& st = CurrentPixelState();
        const std::size_t count = static_cast<std::size_t>(primitiveCount) + 2;
        const auto* bytes = static_cast<const unsigned char*>(vertices);
        const Texture* texture = ours_[0];
        if (host::Current().windows.RecordsDraws()) {
            // Read straight into the record.
            if (headless::DrawnVertex* into = RecordDraw(count, st, texture))
                ReadVertices(bytes, stride, diffuseAt, uvAt, into, count);
            if (!headless::Rasterising()) return D3D_OK;
        }
        st.texture = TextureView{};
        if (texture) {
            const Surface& level = texture->Level0();
            st.texture = TextureView{level.Pixels(), level.Width(), level.Height(), level.Pitch()};
        }
        // A sprite's four corners need no allocation.
        RasterVertex few[4];
        std::vector<RasterVertex> many(count > 4 ? count : 0);
        RasterVertex* corners = count > 4 ? many.data() : few;
        ReadVertices(bytes, stride, diffuseAt, uvAt, corners, count);
        std::lock_guard lock(pictureMutex_);
        // The texture the fan reads (none without texels) and its stamp.
        Surface* level = texture && st.texture.texels ? &const_cast<Surface&>(texture->Level0()) : nullptr;
        const std::uint64_t textureStamp = level ? level->Stamp() : 0;
        NoteFan(st, textureStamp, corners, count);
        // Set up now, drawn band by band when the picture is wanted.
        if (preparedUsed_ == prepared_.size()) prepared_.push_back(std::make_unique<PreparedFan>());
        PreparedFan& prepared = *prepared_[preparedUsed_];
        const RenderTarget target{backBuffer_.Pixels(), depth_.empty() ? nullptr : depth_.data(), backBuffer_.Width(),
                                  backBuffer_.Height()};
        prepared.Prepare(target, st, corners, count);
        WaitingDraw fan;
        fan.fan = preparedUsed_;
        fan.texture = st.texture;
        fan.textureStamp = textureStamp;
        fan.top = prepared.FirstRow();
        fan.bottom = prepared.LastRow();
        if (fan.top > fan.bottom) return D3D_OK;  // nothing of it on the target
        // A blend over exactly the pixels of the one before it may be taken
        // into that one; its slot is then used again.
        if (!waiting_.empty() && waiting_.back().kind == WaitingDraw::Kind::kFan &&
            prepared_[waiting_.back().fan]->Absorb(prepared))
            return D3D_OK;
        // The same additive glow drawn again over a few others (the sparkles
        // of a show) is drawn once, its sums taken twice.
        if (prepared.Repeatable()) {
            fan.repeatable = true;
            fan.keyAt = fanKeys_.size();
            AddFanWords(fanKeys_, st, textureStamp, corners, count);
            fan.keyLength = fanKeys_.size() - fan.keyAt;
            if (RepeatWaiting(fan)) return D3D_OK;
        }
        ++preparedUsed_;
        if (level && !level->DrawingWaits()) {
            level->MarkDrawingWaits();
            waitingTextures_.push_back(level);
        }
        Wait(fan);
        return D3D_OK;
    }

private:
    // A state set anew: the pixel state is made again only when one changed.
    void SetState(DWORD& state, DWORD value) {
        if (state == value) return;
        state = value;
        pixelStateStale_ = true;
    }

    // The fan's vertices as the rasteriser (RasterVertex) and the record
    // (DrawnVertex, the same fields in the same places) take them: white
    // without a colour, (0, 0) without texture coordinates (at 0: none).
    template <typename Vertex>
    static void ReadVertices(const unsigned char* bytes, UINT stride, UINT diffuseAt, UINT uvAt, Vertex* out,
                             std::size_t count) {
        static_assert(offsetof(Vertex, y) == 4 && offsetof(Vertex, z) == 8 && offsetof(Vertex, u) == 16 &&
                      offsetof(Vertex, v) == 20 && sizeof(Vertex) == 24 && std::is_trivially_copyable_v<Vertex>);
        if (diffuseAt == 16 && uvAt == 20) {
            // Position, rhw, colour, texture coordinates (every sprite): the
            // position's three floats, then the colour and coordinates as
            // they lie.
            for (std::size_t i = 0; i < count; ++i, bytes += stride) {
                auto* to = reinterpret_cast<unsigned char*>(out + i);
                std::memcpy(to, bytes, 12);
                std::memcpy(to + 12, bytes + 16, 12);
            }
            return;
        }
        for (std::size_t i = 0; i < count; ++i, bytes += stride) {
            auto* to = reinterpret_cast<unsigned char*>(out + i);
            const std::uint32_t white = 0xFFFFFFFFu;
            const float none[2] = {0.0f, 0.0f};
            std::memcpy(to, bytes, 12);
            std::memcpy(to + 12, diffuseAt ? bytes + diffuseAt : reinterpret_cast<const unsigned char*>(&white), 4);
            std::memcpy(to + 16, uvAt ? bytes + uvAt : reinterpret_cast<const unsigned char*>(none), 8);
        }
    }

    void ApplyParameters(const D3DPRESENT_PARAMETERS& p) {
        const int w = static_cast<int>(p.BackBufferWidth), h = static_cast<int>(p.BackBufferHeight);
        backBuffer_.Resize(w, h);
        std::fill_n(backBuffer_.Pixels(), static_cast<std::size_t>(w) * h, 0xFF000000u);
        if (p.EnableAutoDepthStencil)
            depth_.assign(static_cast<std::size_t>(w) * h, 0xFFFF);
        else
            depth_.clear();
        params_ = p;
        ResetStates();
        inScene_ = false;
        host::Current().windows.SetWindowed(p.Windowed != FALSE);
    }

    void ReleaseTextures() {
        for (int stage = 0; stage < kStages; ++stage) {
            IDirect3DBaseTexture9* old = textures_[stage];
            textures_[stage] = nullptr;
            ours_[stage] = nullptr;
            if (old) old->Release();
        }
    }

    void ResetStates() {
        ReleaseTextures();
        pixelStateStale_ = true;
        renderStates_.fill(0);
        renderStates_[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
        renderStates_[D3DRS_FILLMODE] = 3;  // solid
        renderStates_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
        renderStates_[D3DRS_ZWRITEENABLE] = TRUE;
        renderStates_[D3DRS_LASTPIXEL] = TRUE;
        renderStates_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
        renderStates_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
        renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
        renderStates_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
        renderStates_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
        renderStates_[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
        renderStates_[D3DRS_CLIPPING] = TRUE;
        renderStates_[D3DRS_LIGHTING] = TRUE;
        renderStates_[D3DRS_COLORVERTEX] = TRUE;
        renderStates_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
        for (int s = 0; s < kStages; ++s) {
            auto& t = stageStates_[s];
            t.fill(0);
            t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
            t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
            t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
            t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
            t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
            t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
            t[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);
            auto& m = samplerStates_[s];
            m.fill(0);
            m[D3DSAMP_ADDRESSU] = m[D3DSAMP_ADDRESSV] = m[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
            m[D3DSAMP_MAGFILTER] = m[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
            m[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        }
        fvf_ = 0;
    }

    // The pixel state of a draw now, made again only after a state changed;
    // its texture is the caller's to set (the record needs none).
    PixelState& CurrentPixelState() {
        if (pixelStateStale_) {
            pixelState_ = StatesNow();
            pixelStateStale_ = false;
        }
        return pixelState_;
    }

    // The pixel state the render, stage 0 and sampler 0 states give, without
    // a texture.
    PixelState StatesNow() const {
        PixelState st;
        const auto& rs = renderStates_;
        st.zEnable = rs[D3DRS_ZENABLE] != D3DZB_FALSE;
        st.zWrite = rs[D3DRS_ZWRITEENABLE] != FALSE;
        st.zFunc = rs[D3DRS_ZFUNC];
        st.cull = rs[D3DRS_CULLMODE];
        st.alphaTest = rs[D3DRS_ALPHATESTENABLE] != FALSE;
        st.alphaRef = rs[D3DRS_ALPHAREF] & 0xFFu;
        st.alphaFunc = rs[D3DRS_ALPHAFUNC];
        st.blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
        st.srcBlend = rs[D3DRS_SRCBLEND];
        st.destBlend = rs[D3DRS_DESTBLEND];
        st.textureFactor = rs[D3DRS_TEXTUREFACTOR];
        const auto& t = stageStates_[0];
        st.colourOp = t[D3DTSS_COLOROP];
        st.colourArg1 = t[D3DTSS_COLORARG1];
        st.colourArg2 = t[D3DTSS_COLORARG2];
        st.alphaOp = t[D3DTSS_ALPHAOP];
        st.alphaArg1 = t[D3DTSS_ALPHAARG1];
        st.alphaArg2 = t[D3DTSS_ALPHAARG2];
        const auto& m = samplerStates_[0];
        st.linear = m[D3DSAMP_MAGFILTER] == D3DTEXF_LINEAR;
        st.addressU = m[D3DSAMP_ADDRESSU];
        st.addressV = m[D3DSAMP_ADDRESSV];
        return st;
    }

    std::mutex pictureMutex_;  // the waiting picture: see the class's comment
    IDirect3D9* owner_;
    D3DDEVICE_CREATION_PARAMETERS creation_;
    D3DPRESENT_PARAMETERS params_{};
    Surface backBuffer_;
    std::vector<std::uint16_t> depth_;
    std::array<DWORD, kRenderStates> renderStates_{};
    std::array<std::array<DWORD, kStageStates>, kStages> stageStates_{};
    std::array<std::array<DWORD, kSamplerStates>, kStages> samplerStates_{};
    std::array<IDirect3DBaseTexture9*, kStages> textures_{};
    std::array<Texture*, kStages> ours_{};  // the same where they are ours, else null
    PixelState pixelState_;         // CurrentPixelState's
    bool pixelStateStale_ = true;  // a state changed since it was made
    DWORD fvf_ = 0;
    bool inScene_ = false;
    std::vector<WaitingDraw> waiting_;
    std::vector<std::unique_ptr<PreparedFan>> prepared_;  // kept from picture to picture
    std::vector<PixelBox> depthWritten_;  // FindCovered's boxes where draws may have written depths
    std::vector<DrawLayer> layers_;                       // the waiting draws as FindCovered sees them
    std::vector<std::uint8_t> covered_;                   // per band, per waiting draw: left out
    struct KnownOpaque {
        std::uint64_t stamp;
        OpaqueBlocks blocks;
    };
    static constexpr std::size_t kTexturesKnownOpaque = 16;
    std::vector<KnownOpaque> opaqueBlocks_;  // the textures last asked about
    struct OpaqueBox {
        std::uint64_t stamp;
        PixelBox box;
        bool opaque;
    };
    static constexpr std::size_t kBoxesKnownOpaque = 64;
    std::vector<OpaqueBox> opaqueBoxes_;  // the boxes last asked about
    std::size_t preparedUsed_ = 0;
    PictureSharing sharing_;  // whether the next picture's bands are shared out among the drawing threads
    std::vector<std::uint32_t> fanKeys_;  // the inputs of the waiting fans that may be repeated
    std::size_t waitingRows_ = 0;  // the rows of every waiting draw, one count a draw                         // the first preparedUsed_ wait
    std::vector<Surface*> waitingTextures_;  // level 0 of every texture a waiting draw reads
    std::unique_ptr<BandWorkers> workers_;    // when several threads draw
    // What the waiting picture is drawn from, word by word (every clear and
    // fan with its states, corners and its texture's stamp), while it is
    // whole: none of it drawn before the picture was wanted.
    std::vector<std::uint32_t> inputs_;
    bool inputsWhole_ = true;
    bool startsClean_ = false;  // its first input is a whole clear of colour and depth
    // The same of the picture in the buffers, and whether it may be repeated.
    std::vector<std::uint32_t> shownInputs_;
    bool shownRepeatable_ = false;
    std::uint64_t shownStamp_ = 0;  // the back buffer's stamp when it was drawn
};

class Direct3D final : public IDirect3D9 {
public:
    UINT GetAdapterCount() override { return 1; }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (HRESULT hr = Fault<"IDirect3D9::GetAdapterDisplayMode">(); hr != D3D_OK) return hr;
        if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
        *mode = D3DDISPLAYMODE{640, 480, 60, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        if (HRESULT hr = Fault<"IDirect3D9::GetDeviceCaps">(); hr != D3D_OK) return hr;
        if (adapter != D3DADAPTER_DEFAULT || !caps) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
        *caps = D3DCAPS9{type, adapter, kMaxTextureSize, kMaxTextureSize, ReportedVertexShaderVersion(),
                         D3DPS_VERSION(0, 0)};
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
        if (device) *device = nullptr;
        if (HRESULT hr = Fault<"IDirect3D9::CreateDevice">(); hr != D3D_OK) return hr;
        if (adapter != D3DADAPTER_DEFAULT || !params || !device) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
        const DWORD processing = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                          D3DCREATE_MIXED_VERTEXPROCESSING);
        if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
            processing != D3DCREATE_MIXED_VERTEXPROCESSING)
            return D3DERR_INVALIDCALL;
        D3DPRESENT_PARAMETERS p = *params;
        if (!CheckParameters(p)) return D3DERR_INVALIDCALL;
        Device* created = nullptr;
        try {
            created = new Device(this, D3DDEVICE_CREATION_PARAMETERS{adapter, type, focusWindow, flags});
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        if (!created->Start(p)) {
            created->Release();
            return E_OUTOFMEMORY;
        }
        *params = p;
        *device = created;
        return D3D_OK;
    }
};

}  // namespace

void FinishQueuedDrawing(IDirect3DDevice9* device) {
    if (auto* ours = dynamic_cast<Device*>(device)) ours->DrawWaiting();
}

}  // namespace platform::d3d

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    if (platform::faults::Take<"Direct3DCreate9">()) return nullptr;
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return new (std::nothrow) platform::d3d::Direct3D();
}
