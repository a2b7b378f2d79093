// A headless Direct3D device for the text tests, and reading textures back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/faults.h"
#include "platform/d3d/d3d9.h"
#include "platform/d3d/headless_frame.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace text_test {

// Gives each test a newly created device on the headless backend, with no faults armed before it
// starts or after it ends. Frame wraps a test's drawing in one cleared, presented scene and
// returns the frame the platform recorded. ReadTexture copies level 0 of a texture into a Texels,
// so pixels can be checked after the lock is gone.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SelectBackend(platform::BackendKind::Headless);
        platform::faults::ClearAll();
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3D, nullptr);
        D3DPRESENT_PARAMETERS p = d3d_test::GameParameters();
        ASSERT_EQ(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &p, &device),
                  D3D_OK);
    }
    // Runs even when an assertion in SetUp failed, so either pointer may still be null. The device
    // goes before the object that created it.
    void TearDown() override {
        platform::faults::ClearAll();
        if (device) device->Release();
        if (direct3D) direct3D->Release();
    }

    // Clears to black, runs `draw` inside a scene and presents.
    template <typename Draw>
    platform::headless::PresentedFrame Frame(Draw draw) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        draw();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return platform::headless::LastPresentedFrame();
    }

    IDirect3D9* direct3D = nullptr;
    IDirect3DDevice9* device = nullptr;
};

struct Texels {
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint32_t> argb;
    std::uint32_t At(UINT x, UINT y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
    // Counts texels with any alpha, whatever their colour: 0x01000000 counts, 0x00FFFFFF does not.
    int Inked() const {
        int n = 0;
        for (std::uint32_t t : argb) n += (t >> 24) != 0;
        return n;
    }
};

inline Texels ReadTexture(IDirect3DTexture9* texture) {
    Texels out;
    D3DSURFACE_DESC desc{};
    // A null texture or a failed call yields a 0 by 0 result with no texels, on which At must not
    // be called.
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc))) return out;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return out;
    out.width = desc.Width;
    out.height = desc.Height;
    for (UINT y = 0; y < desc.Height; ++y) {
        // Pitch is in bytes and may exceed four times the width, so rows are stepped in bytes and
        // the padding is left out.
        auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) +
                                                            static_cast<std::ptrdiff_t>(y) * locked.Pitch);
        out.argb.insert(out.argb.end(), row, row + desc.Width);
    }
    texture->UnlockRect(0);
    return out;
}

}  // namespace text_test
