// D3DX: textures and surfaces from BMP files in memory, surface copies, and
// the plane and vector operations.
#include <cmath>

#include "tests/platform/d3d/d3d_fixture.h"

namespace {

using d3d_test::MakeBmp;
using d3d_test::ReadLevel;

class D3dxTest : public d3d_test::DeviceTest {
protected:
    IDirect3DTexture9* Load(const std::vector<std::uint8_t>& file, UINT w = 0, UINT h = 0, D3DCOLOR key = 0,
                            HRESULT* result = nullptr) {
        IDirect3DTexture9* texture = nullptr;
        HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), w, h,
                                                         1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                         D3DX_FILTER_NONE, key, nullptr, nullptr, &texture);
        if (result) *result = hr;
        return texture;
    }
};

// A 3 x 2 picture: top row red, green, blue; bottom row white, black, grey.
const std::vector<std::uint32_t> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
const std::vector<std::uint32_t> kIndices = {0, 1, 2, 3, 4, 5};
const std::vector<std::uint32_t> kExpected = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0,  // padded to 4 x 2
                                              0xFFFFFFFF, 0xFF000000, 0xFF808080, 0};

TEST_F(D3dxTest, EveryBitDepthAndRowOrderLoadsTheSameTexels) {
    struct Case {
        int bits;
        bool topDown;
    } cases[] = {{4, false}, {4, true}, {8, false}, {8, true}, {24, false}, {24, true}, {32, false}, {32, true}};
    for (const Case& c : cases) {
        const bool indexed = c.bits <= 8;
        auto file = MakeBmp(c.bits, 3, 2, indexed ? kIndices : kColours, indexed ? kColours : std::vector<std::uint32_t>{},
                            c.topDown);
        IDirect3DTexture9* texture = Load(file);
        ASSERT_NE(texture, nullptr) << c.bits;
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, 4u) << "rounded up to a power of two";
        EXPECT_EQ(desc.Height, 2u);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(texture->GetLevelCount(), 1u);
        EXPECT_EQ(ReadLevel(texture), kExpected) << c.bits << (c.topDown ? " top-down" : " bottom-up");
        texture->Release();
    }
    // One bit: a 9-pixel row crosses a byte.
    auto file = MakeBmp(1, 9, 1, {1, 0, 1, 1, 0, 0, 0, 0, 1}, {0x102030, 0xF0E0D0});
    IDirect3DTexture9* texture = Load(file);
    ASSERT_NE(texture, nullptr);
    auto texels = ReadLevel(texture);
    ASSERT_EQ(texels.size(), 16u);
    EXPECT_EQ(texels[0], 0xFFF0E0D0u);
    EXPECT_EQ(texels[1], 0xFF102030u);
    EXPECT_EQ(texels[8], 0xFFF0E0D0u);
    EXPECT_EQ(texels[9], 0u);
    texture->Release();

    // A palette of fewer entries than the depth has (biClrUsed): the pixels
    // follow it, and an index past it reads black.
    file = MakeBmp(8, 3, 2, {0, 1, 2, 3, 4, 7}, kColours, false, 6);
    texture = Load(file);
    ASSERT_NE(texture, nullptr);
    std::vector<std::uint32_t> expected = kExpected;
    expected[6] = 0xFF000000u;
    EXPECT_EQ(ReadLevel(texture), expected);
    texture->Release();
}

TEST_F(D3dxTest, SizesColourKeyAndPaddingOutsideThePicture) {
    auto file = MakeBmp(24, 3, 2, kColours);
    struct Case {
        UINT askW, askH, w, h;
    } cases[] = {{0, 0, 4, 2}, {D3DX_DEFAULT, D3DX_DEFAULT, 4, 2}, {D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 3, 2},
                 {8, 4, 8, 4}, {2, 1, 2, 1}};
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = Load(file, c.askW, c.askH, 0xFF000000);
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.w);
        EXPECT_EQ(desc.Height, c.h);
        auto texels = ReadLevel(texture);
        for (UINT y = 0; y < c.h; ++y)
            for (UINT x = 0; x < c.w; ++x) {
                std::uint32_t expected = 0;
                if (x < 3 && y < 2) expected = 0xFF000000u | kColours[y * 3 + x];
                if (expected == 0xFF000000u) expected = 0;  // the colour key
                EXPECT_EQ(texels[y * c.w + x], expected) << x << "," << y << " of " << c.w << "x" << c.h;
            }
        texture->Release();
    }
}

TEST_F(D3dxTest, DataThatIsNoPictureFailsAtOnce) {
    auto good = MakeBmp(8, 3, 2, kIndices, kColours, false, 6);
    auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
    auto edit = [&](std::size_t at, std::uint32_t value) {
        auto f = good;
        d3d_test::Put32(f, at, value);
        return f;
    };
    std::vector<std::vector<std::uint8_t>> bad = {
        {},
        cut(10),                            // no header
        cut(14 + 30),                       // header cut short
        cut(14 + 40 + 8),                   // palette cut short
        cut(good.size() - 1),               // pixel rows cut short
        edit(0, 0x0000'4D42 ^ 0x0101),      // not "BM"
        edit(18, 0),                        // no width
        edit(18, 100000),                   // absurd width
        edit(22, 0x80000000u),              // absurd height
        edit(30, 4),                        // JPEG inside
        edit(14, 0xFFFFFFF0u),              // header larger than the file
        edit(10, 0xFFFFFFF0u),              // pixels beyond the file
        std::vector<std::uint8_t>(200, 'x'),
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        HRESULT hr = D3D_OK;
        IDirect3DTexture9* texture = nullptr;
        if (bad[i].empty()) {
            hr = D3DXCreateTextureFromFileInMemoryEx(device, nullptr, 0, 0, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                     D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture);
            EXPECT_EQ(hr, D3DERR_INVALIDCALL);
        } else {
            texture = Load(bad[i], 0, 0, 0, &hr);
            EXPECT_EQ(hr, D3DXERR_INVALIDDATA) << "case " << i;
        }
        EXPECT_EQ(texture, nullptr) << "case " << i;
    }
    // A 1-bit picture larger than any texture: 8 MB of file would decode into
    // 256 MB of texels, so it is refused before anything is allocated (an
    // allocation failure would count as out of memory and be retried).
    {
        std::vector<std::uint32_t> none(32 * 1, 0);
        auto big = MakeBmp(1, 32, 1, none, {0x000000, 0xFFFFFF});
        d3d_test::Put32(big, 18, 8192);
        d3d_test::Put32(big, 22, 8192);
        big.resize(14 + 40 + 8 + 1024u * 8192u, 0);
        HRESULT bigResult = D3D_OK;
        EXPECT_EQ(Load(big, 0, 0, 0, &bigResult), nullptr);
        EXPECT_EQ(bigResult, D3DXERR_INVALIDDATA);
    }
    // 2 bits per pixel is no standard BMP form.
    auto two = good;
    d3d_test::Put16(two, 28, 2);
    HRESULT hr = D3D_OK;
    EXPECT_EQ(Load(two, 0, 0, 0, &hr), nullptr);
    EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
}

TEST_F(D3dxTest, LoadIntoASurfacePadsWithTransparentBlackAndReportsTheSize) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    std::fill_n(static_cast<std::uint32_t*>(locked.pBits), 32, 0xFFABCDEFu);
    texture->UnlockRect(0);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    auto file = MakeBmp(8, 3, 2, kIndices, kColours);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, file.data(), static_cast<UINT>(file.size()),
                                              nullptr, D3DX_FILTER_NONE, 0xFF0000FF, &info),
              D3D_OK);
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 2u);
    auto texels = ReadLevel(texture);
    EXPECT_EQ(texels[0], 0xFFFF0000u);
    EXPECT_EQ(texels[2], 0u) << "blue is the key";
    EXPECT_EQ(texels[8 + 2], 0xFF808080u);
    EXPECT_EQ(texels[3], 0u) << "right of the picture";
    EXPECT_EQ(texels[3 * 8 + 7], 0u) << "below it";

    // A truncated file leaves the surface as it was.
    file.resize(file.size() - 3);
    EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, file.data(), static_cast<UINT>(file.size()),
                                              nullptr, D3DX_FILTER_NONE, 0, nullptr),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(ReadLevel(texture), texels);

    // Copying between surfaces keeps the texels, the key aside.
    IDirect3DTexture9* copy = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &copy), D3D_OK);
    IDirect3DSurface9* copySurface = nullptr;
    copy->GetSurfaceLevel(0, &copySurface);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(copySurface, nullptr, nullptr, surface, nullptr, nullptr, D3DX_FILTER_NONE,
                                         0xFFFF0000),
              D3D_OK);
    auto copied = ReadLevel(copy);
    texels[0] = 0;
    EXPECT_EQ(copied, texels);

    // Rectangles reaching past either surface, and a surface onto itself.
    const RECT whole{0, 0, 8, 4}, wide{0, 0, 9, 4}, tall{0, 0, 8, 5};
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(copySurface, nullptr, &whole, surface, nullptr, &whole, D3DX_FILTER_NONE, 0),
              D3D_OK);
    for (const RECT* dest : {&wide, &tall})
        EXPECT_EQ(D3DXLoadSurfaceFromSurface(copySurface, nullptr, dest, surface, nullptr, nullptr, D3DX_FILTER_NONE, 0),
                  D3DERR_INVALIDCALL);
    for (const RECT* source : {&wide, &tall})
        EXPECT_EQ(D3DXLoadSurfaceFromSurface(copySurface, nullptr, nullptr, surface, nullptr, source, D3DX_FILTER_NONE, 0),
                  D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(surface, nullptr, nullptr, surface, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(surface->LockRect(&locked, &whole, 0), D3D_OK);
    for (const RECT* past : {&wide, &tall}) EXPECT_EQ(surface->LockRect(&locked, past, 0), D3DERR_INVALIDCALL);
    copySurface->Release();
    copy->Release();
    surface->Release();
    texture->Release();
}

// A texture whose rows are a multiple of 1 kB long has rows one cache line
// longer; what is written through the pitch LockRect gives is what draws.
TEST_F(D3dxTest, RowsWrittenThroughTheLockedPitchAreTheRowsDrawn) {
    std::vector<std::uint32_t> texels(256 * 2);
    for (int x = 0; x < 256; ++x) {
        texels[static_cast<std::size_t>(x)] = 0xFF000000u | static_cast<std::uint32_t>(x);
        texels[static_cast<std::size_t>(256 + x)] = 0xFF000000u | static_cast<std::uint32_t>(x) << 8;
    }
    IDirect3DTexture9* texture = MakeTexture(256, 2, texels);
    device->SetTexture(0, texture);
    ClearAll();
    Fan(Quad(-0.5f, -0.5f, 255.5f, 1.5f, 0.5f, 0xFFFFFFFF));
    device->SetTexture(0, nullptr);
    std::string wrong;
    for (int y = 0; y < 2 && wrong.empty(); ++y)
        for (int x = 0; x < 256 && wrong.empty(); ++x)
            if (Pixel(x, y) != texels[static_cast<std::size_t>(y) * 256 + x]) wrong = std::to_string(x) + "," + std::to_string(y);
    EXPECT_EQ(wrong, "");
    texture->Release();
}

TEST_F(D3dxTest, CreateTextureLevelsAndFaults) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 16, 4, 0, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(4, &desc);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    texture->Release();
    platform::faults::Arm("D3DXCreateTexture", E_OUTOFMEMORY, 1);
    EXPECT_EQ(D3DXCreateTexture(device, 16, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), E_OUTOFMEMORY);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(D3DXCreateTexture(device, 8192, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
}

// ---- Planes and vectors -----------------------------------------------------------

TEST(D3dxMath, NormalizePlaneFromPointsAndIntersection) {
    D3DXVECTOR3 n{};
    const D3DXVECTOR3 v{3, 4, 0};
    D3DXVec3Normalize(&n, &v);
    EXPECT_EQ(n.x, 3.0f / 5.0f);
    EXPECT_EQ(n.y, 4.0f / 5.0f);
    EXPECT_EQ(n.z, 0.0f);
    const D3DXVECTOR3 zero{0, 0, 0};
    D3DXVec3Normalize(&n, &zero);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);

    // A floor at height y = 50 (y grows downward), corners in the wall order.
    const D3DXVECTOR3 c0{0, 50, 0}, c1{100, 50, 0}, c2{100, 50, 100};
    D3DXPLANE plane{};
    D3DXPlaneFromPoints(&plane, &c0, &c1, &c2);
    EXPECT_EQ(plane.a, 0.0f);
    EXPECT_EQ(plane.b, -1.0f) << "(c1 - c0) x (c2 - c0) points up";
    EXPECT_EQ(plane.c, 0.0f);
    EXPECT_EQ(plane.d, 50.0f);

    const D3DXVECTOR3 from{10, 40, 10}, to{10, 60, 30};
    D3DXVECTOR3 hit{};
    ASSERT_EQ(D3DXPlaneIntersectLine(&hit, &plane, &from, &to), &hit);
    EXPECT_EQ(hit.x, 10.0f);
    EXPECT_EQ(hit.y, 50.0f);
    EXPECT_EQ(hit.z, 20.0f);
    // The intersection lies on the line beyond its ends too.
    const D3DXVECTOR3 far{10, 45, 10};
    ASSERT_NE(D3DXPlaneIntersectLine(&hit, &plane, &from, &far), nullptr);
    EXPECT_EQ(hit.y, 50.0f);
    // Parallel: no point, the output untouched.
    const D3DXVECTOR3 along{90, 40, 70};
    hit = D3DXVECTOR3{7, 7, 7};
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &plane, &from, &along), nullptr);
    EXPECT_EQ(hit.x, 7.0f);

    // A slope: 32-bit results, every step rounded as it goes.
    const D3DXVECTOR3 s0{0, 0, 0}, s1{3, 1, 0}, s2{0, 0, 7};
    D3DXPlaneFromPoints(&plane, &s0, &s1, &s2);
    const float len = std::sqrt(49.0f + 441.0f);  // |(1*7 - 0, 0 - 3*7, 0)|
    EXPECT_EQ(plane.a, 7.0f / len);
    EXPECT_EQ(plane.b, -21.0f / len);
    EXPECT_EQ(plane.c, 0.0f);
    EXPECT_EQ(plane.d, -0.0f);
}

}  // namespace
