// Surfaces and textures: plain A8R8G8B8 pictures in memory.
#include <algorithm>
#include <atomic>

#include "platform/core/faults.h"
#include "platform/d3d/d3d_objects.h"

namespace platform::d3d {
namespace {
// One counter serves every surface, so a stamp is not handed out twice, even to surfaces made on
// different threads. Relaxed order is enough for that, as the increment itself is atomic.
std::uint64_t NextStamp() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

// Counts pixels, not bytes. With padding, a width of 512 gives 528, so rows start 2112 bytes apart
// instead of 2048; 300 and 128 stay as they are.
int RowPitch(int width, bool pad) { return pad && width >= 256 && width % 256 == 0 ? width + 16 : width; }

Surface::Surface(IUnknown* owner, IDirect3DDevice9* device, int width, int height, D3DFORMAT format,
                 DWORD usage, D3DPOOL pool, bool padRows)
    : stamp_(NextStamp()),
      owner_(owner),
      device_(device),
      padRows_(padRows),
      width_(width),
      height_(height),
      pitch_(RowPitch(width, padRows)),
      format_(format),
      usage_(usage),
      pool_(pool),
      pixels_(static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(height), 0u) {}

void Surface::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    pitch_ = RowPitch(width, padRows_);
    // Clears every pixel to zero and may move the storage, so a pointer from an earlier LockRect
    // must not be used after this.
    pixels_.assign(static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(height), 0u);
    Touch();
}

void Surface::Touch() { stamp_.store(NextStamp(), std::memory_order_release); }

HRESULT Surface::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = device_;
    if (device_) device_->AddRef();
    return D3D_OK;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    // A fault set for this call is taken before the argument is checked, so it decides the result
    // even when `desc` is null.
    if (auto fault = faults::Take<"IDirect3DSurface9::GetDesc">()) return static_cast<HRESULT>(*fault);
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0,
                            static_cast<UINT>(width_), static_cast<UINT>(height_)};
    return D3D_OK;
}

// Whoever finishes the drawing may go on to write the pixels.
void Surface::FinishDrawing() {
    if (DrawingWaits()) FinishQueuedDrawing(device_);
    Touch();
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    if (!locked) return D3DERR_INVALIDCALL;
    // Runs before the rectangle is checked, so a lock refused for a bad rectangle has still
    // finished the waiting draws and changed the stamp.
    FinishDrawing();
    LONG left = 0, top = 0;
    if (rect) {
        // Right and bottom are exclusive: they may equal the surface's size, while an empty or
        // inverted rectangle is refused.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > width_ || rect->bottom > height_)
            return D3DERR_INVALIDCALL;
        left = rect->left;
        top = rect->top;
    }
    // The caller's pitch is in bytes, `pitch_` in pixels. On a padded surface 256 wide, `pitch_`
    // is 272 and the caller gets 1088; a rectangle at left 3, top 2 starts at pixel 2 * 272 + 3 =
    // 547.
    locked->Pitch = pitch_ * 4;
    locked->pBits = pixels_.data() + static_cast<std::size_t>(top) * pitch_ + left;
    return D3D_OK;
}

HRESULT Surface::UnlockRect() { return D3D_OK; }

namespace {
std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}
}  // namespace

int FullChainLevels(int width, int height) {
    int levels = 1;
    // Counts halvings of the longer side down to 1, plus the full-size level: 256 by 64 gives 9.
    for (int size = std::max(width, height); size > 1; size /= 2) ++levels;
    return levels;
}

Texture::Texture(IDirect3DDevice9* device, int width, int height, int levels, DWORD usage, D3DFORMAT format,
                 D3DPOOL pool)
    : device_(device), serial_(NextSerial()) {
    if (device_) device_->AddRef();
    int w = width, h = height;
    for (int i = 0; i < levels; ++i) {
        levels_.push_back(std::make_unique<Surface>(this, device, w, h, format, usage, pool, true));
        // Each side stops at 1 while the other goes on halving: 8 by 2 is followed by 4 by 1, 2 by
        // 1 and 1 by 1.
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
}

Texture::~Texture() {
    // Must come before the device is released, because FinishDrawing may still hand that device to
    // FinishQueuedDrawing.
    if (!levels_.empty()) levels_[0]->FinishDrawing();  // draws from it that still wait
    if (device_) device_->Release();
}

HRESULT Texture::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = device_;
    if (device_) device_->AddRef();
    return D3D_OK;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (auto fault = faults::Take<"IDirect3DTexture9::GetSurfaceLevel">()) {
        if (surface) *surface = nullptr;
        return static_cast<HRESULT>(*fault);
    }
    if (!surface) return D3DERR_INVALIDCALL;
    if (level >= levels_.size()) {
        *surface = nullptr;
        return D3DERR_INVALIDCALL;
    }
    // The reference is counted on the texture, which owns its levels; the surface pointer handed
    // out is good only while the texture lives.
    AddRef();
    *surface = levels_[level].get();
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->LockRect(locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

}  // namespace platform::d3d
