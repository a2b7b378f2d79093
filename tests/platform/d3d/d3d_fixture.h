// A headless Direct3D device for tests, small textures made from texel
// lists, and BMP files written in memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/graphics_device.h"
#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/faults.h"
#include "platform/core/message_box.h"
#include "platform/d3d/d3d9.h"
#include "platform/d3d/d3dx9.h"
#include "platform/d3d/draw_record.h"
#include "platform/d3d/headless_frame.h"

namespace d3d_test {

// The game's vertex: position, rhw, colour, texture coordinates.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
static_assert(sizeof(Vertex) == 28);
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

inline D3DPRESENT_PARAMETERS GameParameters() { return GamePresentParameters(nullptr, 640, 480); }

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SelectBackend(platform::BackendKind::Headless);
        platform::faults::ClearAll();
        platform::headless::ClearMessageBoxes();
        platform::headless::ClearPresentedFrames();
        platform::headless::ClearDrawnFrames();
        platform::headless::SetRasterising(true);
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3D, nullptr);
        D3DPRESENT_PARAMETERS p = GameParameters();
        ASSERT_EQ(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &p, &device),
                  D3D_OK);
        device->SetFVF(kFvf);
    }
    void TearDown() override {
        platform::faults::ClearAll();
        if (device) device->Release();
        if (direct3D) direct3D->Release();
    }

    void ClearAll(D3DCOLOR colour = 0) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
    }

    // One fan inside its own scene.
    HRESULT Fan(const std::vector<Vertex>& v) {
        device->BeginScene();
        HRESULT hr = device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, static_cast<UINT>(v.size() - 2), v.data(),
                                             sizeof(Vertex));
        device->EndScene();
        return hr;
    }

    // An axis-aligned quad from (x0, y0) to (x1, y1), clockwise on the screen.
    static std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR colour,
                                    float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
        return {{x0, y0, z, 1, colour, u0, v0},
                {x1, y0, z, 1, colour, u1, v0},
                {x1, y1, z, 1, colour, u1, v1},
                {x0, y1, z, 1, colour, u0, v1}};
    }

    // The back buffer as it is now, 0xFFRRGGBB.
    std::uint32_t Pixel(int x, int y) {
        IDirect3DSurface9* back = nullptr;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DLOCKED_RECT locked{};
        back->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        std::uint32_t value = 0;
        std::memcpy(&value, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        back->UnlockRect();
        back->Release();
        return value;
    }

    // The whole back buffer as it is now, rows top to bottom.
    std::vector<std::uint32_t> BackBuffer() {
        IDirect3DSurface9* back = nullptr;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        D3DLOCKED_RECT locked{};
        back->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(desc.Width) * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(out.data() + static_cast<std::size_t>(y) * desc.Width,
                        static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch,
                        static_cast<std::size_t>(desc.Width) * 4);
        back->UnlockRect();
        back->Release();
        return out;
    }

    // A texture holding `texels` (rows top to bottom).
    IDirect3DTexture9* MakeTexture(int width, int height, const std::vector<std::uint32_t>& texels) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, 0, D3DFMT_A8R8G8B8,
                                        D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        if (!texture) return nullptr;
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                        texels.data() + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width) * 4);
        texture->UnlockRect(0);
        return texture;
    }

    IDirect3D9* direct3D = nullptr;
    IDirect3DDevice9* device = nullptr;
};

// Where two 640-pixel-wide pictures first differ, as "x,y", or "none".
inline std::string FirstDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return "sizes";
    const auto at = std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin();
    return at == static_cast<std::ptrdiff_t>(a.size()) ? std::string("none")
                                                        : std::to_string(at % 640) + "," + std::to_string(at / 640);
}

inline std::vector<std::uint32_t> ReadLevel(IDirect3DTexture9* texture, UINT level = 0) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * desc.Width,
                    static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch,
                    desc.Width * 4);
    texture->UnlockRect(level);
    return out;
}

// ---- BMP files ------------------------------------------------------------------

inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A BMP of `bits` per pixel.  `pixels` are palette indices (bits <= 8) or
// 0xRRGGBB colours, rows top to bottom; `palette` entries are 0xRRGGBB
// (written blue, green, red, 0).  With paletteCount 0 the full palette of
// 2^bits entries is written (biClrUsed 0); otherwise that many, announced in
// biClrUsed.
inline std::vector<std::uint8_t> MakeBmp(int bits, int width, int height, const std::vector<std::uint32_t>& pixels,
                                         const std::vector<std::uint32_t>& palette = {}, bool topDown = false,
                                         int paletteCount = 0) {
    const int entries = bits <= 8 ? (paletteCount ? paletteCount : (1 << bits)) : 0;
    const std::size_t stride = static_cast<std::size_t>((width * bits + 31) / 32) * 4;
    const std::size_t offBits = 14 + 40 + static_cast<std::size_t>(entries) * 4;
    std::vector<std::uint8_t> b(offBits + stride * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, static_cast<std::uint32_t>(offBits));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(width));
    Put32(b, 22, static_cast<std::uint32_t>(topDown ? -height : height));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<std::uint32_t>(bits));
    Put32(b, 46, static_cast<std::uint32_t>(paletteCount));
    for (int i = 0; i < entries; ++i) {
        const std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        Put32(b, 54 + static_cast<std::size_t>(i) * 4, c & 0xFFFFFF);
    }
    for (int y = 0; y < height; ++y) {
        const int fileRow = topDown ? y : height - 1 - y;
        std::uint8_t* row = b.data() + offBits + stride * fileRow;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            switch (bits) {
                case 1: row[x / 8] |= static_cast<std::uint8_t>((p & 1) << (7 - x % 8)); break;
                case 4: row[x / 2] |= static_cast<std::uint8_t>((p & 0xF) << (x % 2 == 0 ? 4 : 0)); break;
                case 8: row[x] = static_cast<std::uint8_t>(p); break;
                case 24:
                    row[x * 3] = static_cast<std::uint8_t>(p);
                    row[x * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
                    row[x * 3 + 2] = static_cast<std::uint8_t>(p >> 16);
                    break;
                default:
                    row[x * 4] = static_cast<std::uint8_t>(p);
                    row[x * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
                    row[x * 4 + 2] = static_cast<std::uint8_t>(p >> 16);
                    break;
            }
        }
    }
    return b;
}

// A BMP of any form, laid out field by field as the format gives it: the
// file header, a header of `headerSize` bytes (12: the OS/2 core header; 40;
// 52: V2, ending with the red, green and blue masks; 56: V3, the alpha mask
// too; 108: V4; 124: V5), bit-field masks inside a header of 52 bytes or
// more (as many as it holds) or after a 40-byte one, the palette (0xRRGGBB entries, three bytes each after a core
// header, else four), then `pixels` exactly as given (padded rows or RLE
// data), at the offset the file header gives.
struct BmpBytes {
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: rows top-down
    std::uint32_t bits = 8;
    std::uint32_t compression = 0;  // 1 RLE8, 2 RLE4, 3 bit fields
    std::vector<std::uint32_t> masks;  // red, green, blue (, alpha)
    std::vector<std::uint32_t> palette;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint8_t> pixels;

    std::vector<std::uint8_t> Build() const {
        std::vector<std::uint8_t> b(14 + headerSize, 0);
        b[0] = 'B';
        b[1] = 'M';
        Put32(b, 14, headerSize);
        if (headerSize == 12) {
            Put16(b, 18, static_cast<std::uint32_t>(width));
            Put16(b, 20, static_cast<std::uint32_t>(height));
            Put16(b, 22, 1);
            Put16(b, 24, bits);
        } else {
            Put32(b, 18, static_cast<std::uint32_t>(width));
            Put32(b, 22, static_cast<std::uint32_t>(height));
            Put16(b, 26, 1);
            Put16(b, 28, bits);
            Put32(b, 30, compression);
            Put32(b, 34, static_cast<std::uint32_t>(pixels.size()));
            Put32(b, 46, coloursUsed);
            for (std::size_t i = 0; i < masks.size() && 40 + 4 * (i + 1) <= headerSize; ++i)
                Put32(b, 54 + 4 * i, masks[i]);
            if (headerSize >= 108) Put32(b, 70, 0x73524742);  // LCS_sRGB
        }
        auto add = [&b](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        if (headerSize == 40)
            for (std::uint32_t m : masks) add(m, 4);
        for (std::uint32_t c : palette) add(c, headerSize == 12 ? 3 : 4);
        Put32(b, 10, static_cast<std::uint32_t>(b.size()));
        b.insert(b.end(), pixels.begin(), pixels.end());
        Put32(b, 2, static_cast<std::uint32_t>(b.size()));
        return b;
    }
};

// Uncompressed rows of `bits` per pixel from raw pixel values (palette
// indices, 16-bit or 32-bit words, 24-bit 0xRRGGBB), top row first, stored
// bottom-up or top-down, each padded to four bytes.
inline std::vector<std::uint8_t> BmpRows(std::uint32_t bits, int width, const std::vector<std::uint32_t>& values,
                                         bool topDown = false) {
    const int height = static_cast<int>(values.size()) / width;
    const std::size_t stride = static_cast<std::size_t>((width * static_cast<int>(bits) + 31) / 32) * 4;
    std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.data() + stride * static_cast<std::size_t>(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = values[static_cast<std::size_t>(y) * width + x];
            if (bits < 8) {
                const int perByte = 8 / static_cast<int>(bits);
                const int shift = 8 - static_cast<int>(bits) * (x % perByte + 1);
                row[x / perByte] |= static_cast<std::uint8_t>(v << shift);
            } else {
                for (std::uint32_t i = 0; i < bits / 8; ++i)
                    row[x * (bits / 8) + i] = static_cast<std::uint8_t>(v >> (8 * i));
            }
        }
    }
    return out;
}

// 8-bit palette indices, top row first, as RLE8 data the way ImageMagick
// writes it: each row from the bottom is coded over its padded width (the
// padding zeros) in runs of equal bytes of at most 255, so that the last run
// goes on past the width whenever the width is no multiple of 4; every row
// ends with an end of line, the picture with an end of picture.
inline std::vector<std::uint8_t> Rle8OverPaddedRows(int width, const std::vector<std::uint32_t>& indices) {
    const std::vector<std::uint8_t> rows = BmpRows(8, width, indices);
    const std::size_t stride = static_cast<std::size_t>((width + 3) / 4) * 4;
    std::vector<std::uint8_t> out;
    for (std::size_t row = 0; row < rows.size(); row += stride) {
        for (std::size_t x = 0; x < stride;) {
            std::size_t run = 1;
            while (x + run < stride && run < 255 && rows[row + x + run] == rows[row + x]) ++run;
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(rows[row + x]);
            x += run;
        }
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
}

}  // namespace d3d_test
