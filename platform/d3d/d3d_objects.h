// The objects behind the Direct3D 9 interfaces: surfaces, textures, the
// device and the Direct3D object.  Internal to platform/d3d.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/faults.h"
#include "platform/d3d/d3d9.h"

namespace platform::d3d {

constexpr int kMaxTextureSize = 4096;

// The result a failure armed for `call` answers, else D3D_OK.
template <faults::CallName call>
HRESULT Fault() {
    if (auto result = faults::Take<call>()) return static_cast<HRESULT>(*result);
    return D3D_OK;
}

// One A8R8G8B8 picture.  A surface belongs to an owner (its texture or the
// device); its reference count is the owner's.
class Surface final : public IDirect3DSurface9 {
public:
    // A texture's levels pass `padRows` (see RowPitch); the device's own
    // surfaces keep rows of exactly `width` pixels.
    Surface(IUnknown* owner, IDirect3DDevice9* device, int width, int height, D3DFORMAT format,
            DWORD usage, D3DPOOL pool, bool padRows = false);

    ULONG AddRef() override { return owner_->AddRef(); }
    ULONG Release() override { return owner_->Release(); }

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Pixels from one row to the next (LockRect's Pitch over 4).
    int Pitch() const { return pitch_; }
    std::uint32_t* Pixels() { return pixels_.data(); }
    const std::uint32_t* Pixels() const { return pixels_.data(); }
    // Resizes (the back buffer after a reset); contents become 0.
    void Resize(int width, int height);
    IUnknown* Owner() const { return owner_; }

    // The device draws in bands, later than it is asked to: a surface that
    // draws waiting to be done read or write is marked, and anything that
    // touches its pixels from outside the device calls FinishDrawing first.
    void MarkDrawingWaits() { drawingWaits_.store(true, std::memory_order_release); }
    void ClearDrawingWaits() { drawingWaits_.store(false, std::memory_order_release); }
    bool DrawingWaits() const { return drawingWaits_.load(std::memory_order_acquire); }
    void FinishDrawing();

    // A number that changes whenever the pixels may have been written from
    // outside the device (locked, copied into, resized) and that no other
    // surface of the run ever has: a draw from a texture with the stamp it
    // had before reads the same texels.
    std::uint64_t Stamp() const { return stamp_.load(std::memory_order_acquire); }
    void Touch();

private:
    std::atomic<bool> drawingWaits_{false};
    std::atomic<std::uint64_t> stamp_;
    IUnknown* owner_;
    IDirect3DDevice9* device_;
    bool padRows_;
    int width_;
    int height_;
    int pitch_;
    D3DFORMAT format_;
    DWORD usage_;
    D3DPOOL pool_;
    std::vector<std::uint32_t> pixels_;
};

class Texture final : public IDirect3DTexture9 {
public:
    // Throws std::bad_alloc when the levels cannot be allocated.
    Texture(IDirect3DDevice9* device, int width, int height, int levels, DWORD usage, D3DFORMAT format,
            D3DPOOL pool);
    ~Texture() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    const Surface& Level0() const { return *levels_[0]; }
    // For the headless draw record: a number no other texture of the run
    // has, and the pack entry the picture came from (empty when none).
    std::uint64_t Serial() const { return serial_; }
    const std::string& EntryName() const { return entryName_; }
    void SetEntryName(std::string name) { entryName_ = std::move(name); }

private:
    IDirect3DDevice9* device_;
    std::uint64_t serial_;
    std::string entryName_;
    std::vector<std::unique_ptr<Surface>> levels_;
};

// Does every draw `device` has been asked for (nothing when it is not ours).
void FinishQueuedDrawing(IDirect3DDevice9* device);

// Number of levels of a full mip chain down to 1 x 1.
int FullChainLevels(int width, int height);

// The row pitch in pixels of a surface `width` wide.  Rows whose byte
// distance is a multiple of 1 kB fall on the same few cache sets, so that a
// tall cell of a wide sheet (a 2048-wide texture's rows lie 8 kB apart)
// cannot stay in the cache from one draw of it to the next; with `pad` such
// rows get 16 pixels (one cache line) more.
int RowPitch(int width, bool pad);

// The headless host's record of presented pictures
// (platform/d3d/headless_frame.h).
void RecordPresentedFrame(const std::uint32_t* pixels, int width, int height);
void RecordWindowed(bool windowed);
DWORD ReportedVertexShaderVersion();

}  // namespace platform::d3d
