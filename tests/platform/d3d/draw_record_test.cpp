// The headless device's record of its draws, and drawing with rasterising
// off.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/d3d/d3d_fixture.h"

namespace {

using d3d_test::MakeBmp;
using platform::headless::DrawnFrame;
using platform::headless::LastDrawnFrame;

// Fixture for tests that switch the headless device's rasterising, recording and frame keeping.
// The switches are free functions rather than device state, so a test may leave them in any
// position and TearDown puts them back.
class DrawRecordTest : public d3d_test::DeviceTest {
protected:
    // GoogleTest runs this even when a failed ASSERT has left the test early, so a switch turned
    // off halfway through a test does not carry over into the next one. The base class takes down
    // the rest afterwards.
    void TearDown() override {
        platform::headless::SetRasterising(true);
        platform::headless::SetRecording(true);
        platform::headless::KeepDrawnFrames(false);
        DeviceTest::TearDown();
    }

    // A 4 x 2 texture from a BMP that the layer was told is pack entry `name`.
    IDirect3DTexture9* NamedTexture(const char* name) {
        const auto file = MakeBmp(24, 4, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0, 0, 0, 0});
        // The name goes with these bytes, so it has to be given before the texture is created from
        // them. The buffer ends with this function, while the texture must go on answering to the
        // name.
        platform::NameEntryBytes(file.data(), file.size(), name);
        IDirect3DTexture9* texture = nullptr;
        // An ASSERT cannot be used in a function that returns a value, so a failure here is only
        // noted and the pointer may come back null. Callers check it before use, and release the
        // texture themselves.
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 0, 0, 1, 0,
                                                      D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture),
                  D3D_OK);
        return texture;
    }
};

// Three draws that differ in texture, colour and states go into one frame, then the record is read
// back field by field. The end of the test covers a Present that fails.
TEST_F(DrawRecordTest, EachPresentKeepsItsDrawsInOrderWithTextureQuadColourAndStates) {
    IDirect3DTexture9* parts = NamedTexture("parts.bmp");
    IDirect3DTexture9* other = MakeTexture(2, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    ASSERT_TRUE(parts && other);

    ClearAll(0xFF112233);
    device->SetTexture(0, parts);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // The right half of the texture: texels (2, 0) to (4, 2).
    ASSERT_EQ(Fan(Quad(10, 20, 30, 60, 0.25f, 0x80FFFFFF, 0.5f, 0, 1, 1)), D3D_OK);
    device->SetTexture(0, other);
    // States change between the draws on purpose: each draw has to keep what was set when it was
    // made, not what is set by the time of the Present.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    ASSERT_EQ(Fan(Quad(0, 0, 2, 2, 0.5f, 0xFF00FF00)), D3D_OK);
    device->SetTexture(0, nullptr);
    ASSERT_EQ(Fan(Quad(5, 5, 6, 6, 0, 0x11223344)), D3D_OK);
    EXPECT_TRUE(LastDrawnFrame().draws.empty()) << "nothing is recorded before the Present";
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // A copy, so that the Presents further down cannot change the frame being checked.
    const DrawnFrame frame = LastDrawnFrame();
    const int number = frame.number;
    // Only a lower bound is asked for; the later checks compare with this number instead of a
    // fixed one.
    EXPECT_GE(number, 1);
    EXPECT_EQ(frame.clears, std::vector<D3DCOLOR>{0xFF112233u});
    ASSERT_EQ(frame.draws.size(), 3u);
    const auto& first = frame.draws[0];
    EXPECT_EQ(first.textureName, "parts.bmp");
    EXPECT_EQ(first.textureWidth, 4);
    EXPECT_EQ(first.textureHeight, 2);
    ASSERT_EQ(first.vertices.size(), 4u);
    // Vertex 2 is the corner opposite vertex 0, so it holds the quad's right and bottom edges: 30
    // and 60. With the left at 10 and the top at 20, the width is 20 and the height 40.
    EXPECT_EQ(first.vertices[2].x, 30.0f);
    EXPECT_EQ(first.vertices[2].y, 60.0f);
    EXPECT_EQ(first.vertices[0].z, 0.25f);
    EXPECT_EQ(first.Left(), 10.0f);
    EXPECT_EQ(first.Top(), 20.0f);
    EXPECT_EQ(first.Width(), 20.0f);
    EXPECT_EQ(first.Height(), 40.0f);
    // Source turns texture coordinates into texels as left, top, width and height. On the 4 x 2
    // texture, u from 0.5 to 1 gives left 2 and width 2, and v from 0 to 1 gives top 0 and height
    // 2.
    EXPECT_EQ(first.Source(), (platform::headless::TexelRect{2, 0, 2, 2}));
    // The top byte of the vertex colour 0x80FFFFFF.
    EXPECT_EQ(first.Alpha(), 0x80);
    EXPECT_TRUE(first.blend);
    EXPECT_EQ(first.srcBlend, static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(first.destBlend, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_FALSE(first.zWrite);
    // This test never sets the depth test, so the draw shows the state that was already in force.
    EXPECT_TRUE(first.zEnable);

    const auto& second = frame.draws[1];
    EXPECT_TRUE(second.Textured());
    EXPECT_NE(second.texture, first.texture);
    EXPECT_EQ(second.textureName, "") << "made by hand, from no pack entry";
    EXPECT_FALSE(second.blend);
    EXPECT_TRUE(second.zWrite);
    EXPECT_FALSE(frame.draws[2].Textured());
    EXPECT_EQ(frame.draws[2].Colour(), 0x11223344u);

    EXPECT_EQ(frame.Of("parts.bmp").size(), 1u);
    // A name alone matches the entry's draws whatever part of the picture they show; with a
    // rectangle, the draw's source texels have to match as well.
    EXPECT_EQ(frame.Of("parts.bmp", 2, 0, 2, 2).size(), 1u);
    EXPECT_TRUE(frame.Of("parts.bmp", 0, 0, 2, 2).empty()) << "another cell";
    ASSERT_EQ(frame.Untextured().size(), 1u);
    // The result points into the frame's own draws rather than at copies, so it is good only as
    // long as the frame itself lives.
    EXPECT_EQ(frame.Untextured()[0], &frame.draws[2]);

    // A failed Present drops its frame's draws; the next frame starts empty.
    ASSERT_EQ(Fan(Quad(0, 0, 1, 1, 0, 0xFFFFFFFF)), D3D_OK);
    // The fault strikes the next Present only; the one after it goes through.
    platform::faults::Arm("IDirect3DDevice9::Present", D3DERR_DEVICELOST, 1);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(LastDrawnFrame().number, number);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // One more, not two: the failed Present took no number.
    EXPECT_EQ(LastDrawnFrame().number, number + 1);
    EXPECT_TRUE(LastDrawnFrame().draws.empty());
    parts->Release();
    other->Release();
}

// The texture is made by hand and has no name of its own. It gets one when a named picture is
// loaded into its surface, and the draws recorded afterwards must carry that name.
TEST_F(DrawRecordTest, ARecolouredPictureKeepsItsEntryNameAndKeptFramesGoOn) {
    IDirect3DTexture9* blank = MakeTexture(4, 2, std::vector<std::uint32_t>(8, 0));
    ASSERT_NE(blank, nullptr);
    // An 8-bit picture: the eight pixel values are indices into the two-colour palette that
    // follows them.
    const auto file = MakeBmp(8, 4, 2, {0, 1, 0, 1, 1, 0, 1, 0}, {0x000000, 0xFFFFFF});
    platform::NameEntryBytes(file.data(), file.size(), "chara00l.bmp");
    IDirect3DSurface9* top = nullptr;
    ASSERT_EQ(blank->GetSurfaceLevel(0, &top), D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(top, nullptr, nullptr, file.data(), static_cast<UINT>(file.size()),
                                              nullptr, D3DX_FILTER_NONE, 0, nullptr),
              D3D_OK);
    top->Release();

    platform::headless::KeepDrawnFrames(true);
    device->SetTexture(0, blank);
    for (int i = 0; i < 3; ++i) {
        // The quad grows by one each frame, giving right edges of 4, 5 and 6, so the kept frames
        // can be told apart and their order checked.
        ASSERT_EQ(Fan(Quad(0, 0, 4.0f + i, 2, 0, 0xFFFFFFFF)), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    const auto frames = platform::headless::DrawnFrames();
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(frames[i].Of("chara00l.bmp").size(), 1u) << i;
        EXPECT_EQ(frames[i].Of("chara00l.bmp")[0]->Right(), 4.0f + i);
    }
    // The device holds a reference to a bound texture, so it is unbound before the test gives up
    // its own.
    device->SetTexture(0, nullptr);
    blank->Release();
}

// Frame after frame, each draw is only what was drawn then: nothing of a
// busier frame before it (a texture and its name, states, more vertices or
// more draws) stays in a plainer one.
// A picture refused names its entry and pack while the entry is among the
// last 64 read: the oldest of them still, and no more once one more is read.
TEST(DrawRecordNames, APictureRefusedNamesItsEntryWhileItIsAmongTheLast64Read) {
    // All 65 buffers have the same size and the same contents, so only their addresses tell the
    // entries apart. They stay allocated for the whole test so that no address is used twice.
    std::vector<std::vector<std::uint8_t>> entries(65, std::vector<std::uint8_t>(4, 0));
    const auto said = [&entries](std::size_t i) {
        testing::internal::CaptureStderr();
        platform::ReportRefusedPicture(entries[i].data(), entries[i].size(), "a test");
        return testing::internal::GetCapturedStderr();
    };
    const auto named = [](std::size_t i) {
        return "Harumonaria: the picture \"e" + std::to_string(i) + ".bmp\" of data\\test.vuk is refused: a test.\n";
    };
    // Entries 0 to 63 fill the 64 places exactly, which leaves entry 0 the oldest one still known.
    for (std::size_t i = 0; i < 64; ++i)
        platform::NameEntryBytes(entries[i].data(), 4, ("e" + std::to_string(i) + ".bmp").c_str(), "data\\test.vuk");
    EXPECT_EQ(said(0), named(0));
    // Entry 64 pushes out entry 0, although entry 0 was reported just before: reporting a picture
    // does not count as reading it again. Otherwise entry 1 would have gone instead, and it is
    // still named below.
    platform::NameEntryBytes(entries[64].data(), 4, "e64.bmp", "data\\test.vuk");
    EXPECT_EQ(said(0), "Harumonaria: a picture is refused: a test.\n");
    EXPECT_EQ(said(1), named(1));
    EXPECT_EQ(said(64), named(64));
}

// Three busy frames are followed by a plain one whose every checked field differs from theirs, so
// anything left over from them shows.
TEST_F(DrawRecordTest, AFrameKeepsNothingOfTheFramesBeforeIt) {
    IDirect3DTexture9* parts = NamedTexture("parts.bmp");
    ASSERT_NE(parts, nullptr);
    platform::headless::SetRasterising(false);
    // Six corners against the triangle's three later on, so the vertex list has to shrink as well
    // as change.
    const std::vector<d3d_test::Vertex> hexagon = {{0, 0, 0.5f, 1, 0x80FFFFFF, 0, 0}, {4, 0, 0.5f, 1, 0x80FFFFFF, 1, 0},
                                                   {6, 3, 0.5f, 1, 0x80FFFFFF, 1, 1}, {4, 6, 0.5f, 1, 0x80FFFFFF, 1, 1},
                                                   {0, 6, 0.5f, 1, 0x80FFFFFF, 0, 1}, {-2, 3, 0.5f, 1, 0x80FFFFFF, 0, 0}};
    for (int busy = 0; busy < 3; ++busy) {
        device->SetTexture(0, parts);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        ASSERT_EQ(Fan(hexagon), D3D_OK);
        ASSERT_EQ(Fan(hexagon), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    ASSERT_EQ(LastDrawnFrame().draws.size(), 2u);
    // Everything the busy frames set is turned back on the device. A texture or state that still
    // appears in the next frame can then only have come from the record.
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    const std::vector<d3d_test::Vertex> triangle = {
        {1, 1, 0, 1, 0xFF00FF00, 0, 0}, {3, 1, 0, 1, 0xFF00FF00, 0, 0}, {1, 3, 0, 1, 0xFF00FF00, 0, 0}};
    ASSERT_EQ(Fan(triangle), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    const DrawnFrame plain = LastDrawnFrame();
    ASSERT_EQ(plain.draws.size(), 1u);
    const auto& d = plain.draws[0];
    EXPECT_FALSE(d.Textured());
    EXPECT_EQ(d.textureName, "");
    EXPECT_EQ(d.textureWidth, 0);
    EXPECT_EQ(d.textureHeight, 0);
    EXPECT_FALSE(d.blend);
    EXPECT_FALSE(d.alphaTest);
    EXPECT_FALSE(d.linearFilter);
    ASSERT_EQ(d.vertices.size(), 3u);
    // The triangle's right edge; a hexagon corner left behind would make it 6.
    EXPECT_EQ(d.Right(), 3.0f);
    EXPECT_EQ(d.Colour(), 0xFF00FF00u);
    EXPECT_TRUE(plain.clears.empty());
    parts->Release();
}

// The record's storage serves frame after frame; a draw names the texture
// it was drawn with, whatever the draw kept there before had.  Each texture
// is drawn in two frames running, so that it meets the storage of both the
// frame before it and the one before that.
TEST_F(DrawRecordTest, EachDrawNamesItsOwnTextureWhateverWasDrawnThereBefore) {
    IDirect3DTexture9* parts = NamedTexture("parts.bmp");
    IDirect3DTexture9* other = MakeTexture(2, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    ASSERT_TRUE(parts && other);
    platform::headless::SetRasterising(false);
    // The order matters: the seven entries go through each change between the named texture, the
    // unnamed one and none, in both directions. The name and sizes are therefore checked both when
    // they must be replaced and when they must be emptied.
    const struct {
        IDirect3DTexture9* texture;
        const char* name;
        int width, height;
    } kFrames[] = {{parts, "parts.bmp", 4, 2}, {other, "", 2, 2}, {nullptr, "", 0, 0}, {parts, "parts.bmp", 4, 2},
                   {nullptr, "", 0, 0},        {other, "", 2, 2}, {parts, "parts.bmp", 4, 2}};
    for (const auto& f : kFrames)
        for (int twice = 0; twice < 2; ++twice) {
            device->SetTexture(0, f.texture);
            ASSERT_EQ(Fan(Quad(0, 0, 2, 2, 0, 0xFFFFFFFF)), D3D_OK);
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            // Copied before the next Present, which may use the same storage again.
            const DrawnFrame frame = LastDrawnFrame();
            ASSERT_EQ(frame.draws.size(), 1u);
            const auto& d = frame.draws[0];
            EXPECT_EQ(d.Textured(), f.texture != nullptr) << f.name << ' ' << f.width;
            EXPECT_EQ(d.textureName, f.name);
            EXPECT_EQ(d.textureWidth, f.width) << f.name;
            EXPECT_EQ(d.textureHeight, f.height) << f.name;
        }
    device->SetTexture(0, nullptr);
    parts->Release();
    other->Release();
}

// A fan's vertices are read as its layout lays them out, a stride apart:
// without a colour they are white, without texture coordinates at (0, 0),
// and nothing past the last vertex is read (the buffer ends there).
TEST_F(DrawRecordTest, AFanIsReadAsItsLayoutSays) {
    platform::headless::SetRasterising(false);
    // A quad and a fan of five corners each, as the device reads them into
    // storage of its own or allocated.
    const struct {
        // The strides follow from the layout: 16 bytes for the four position floats, 4 for a
        // colour and 8 for a pair of texture coordinates, so all three make 28. The last row's 36
        // leaves 8 bytes unused after each vertex.
        DWORD fvf;
        UINT stride;
        int corners;
    } kLayouts[] = {
        {D3DFVF_XYZRHW, 16, 4},
        {D3DFVF_XYZRHW, 16, 5},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20, 4},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20, 5},
        {D3DFVF_XYZRHW | D3DFVF_TEX1, 24, 4},
        {D3DFVF_XYZRHW | D3DFVF_TEX1, 24, 5},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28, 4},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28, 5},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36, 4},  // room after each vertex
    };
    for (const auto& layout : kLayouts) {
        const bool colour = (layout.fvf & D3DFVF_DIFFUSE) != 0, uv = (layout.fvf & D3DFVF_TEX1) != 0;
        const int corners = layout.corners;
        // The filler shows up if the device reads bytes that the layout does not define: a vertex
        // without a colour would come out as 0xEEEEEEEE instead of white.
        std::vector<unsigned char> bytes(static_cast<std::size_t>(corners) * layout.stride, 0xEE);
        for (int i = 0; i < corners; ++i) {
            unsigned char* at = bytes.data() + static_cast<std::size_t>(i) * layout.stride;
            // Position, colour and texture coordinates all depend on the corner, so a wrong stride
            // or a swapped vertex is noticed. Corner 3 is at (13, 17) with colour 0x80102033 and
            // coordinates (0.375, 0.625). These fractions are exact in binary, so the checks below
            // can ask for equality.
            const float position[4] = {10.0f + i, 20.0f - i, 0.25f, 1.0f};
            std::memcpy(at, position, sizeof position);
            const D3DCOLOR diffuse = 0x80102030u + static_cast<D3DCOLOR>(i);
            if (colour) std::memcpy(at + 16, &diffuse, 4);
            const float texel[2] = {0.125f * i, 1.0f - 0.125f * i};
            // Texture coordinates come straight after the colour, at byte 20, or move up to byte
            // 16 when there is none.
            if (uv) std::memcpy(at + (colour ? 20 : 16), texel, sizeof texel);
        }
        device->SetFVF(layout.fvf);
        // The scene is opened by hand because this draw does not go through Fan, and the device
        // refuses draws outside a scene.
        device->BeginScene();
        // A fan has two corners more than triangles, so five corners are passed as three triangles
        // and the device has to work the vertex count back out.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, corners - 2, bytes.data(), layout.stride), D3D_OK);
        device->EndScene();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        const DrawnFrame frame = LastDrawnFrame();
        ASSERT_EQ(frame.draws.size(), 1u);
        const auto& vs = frame.draws[0].vertices;
        ASSERT_EQ(vs.size(), static_cast<std::size_t>(corners));
        for (int i = 0; i < corners; ++i) {
            SCOPED_TRACE(testing::Message() << "layout " << layout.fvf << ", stride " << layout.stride << ", corner " << i
                                            << " of " << corners);
            EXPECT_EQ(vs[i].x, 10.0f + i);
            EXPECT_EQ(vs[i].y, 20.0f - i);
            EXPECT_EQ(vs[i].z, 0.25f);
            EXPECT_EQ(vs[i].colour, colour ? 0x80102030u + static_cast<D3DCOLOR>(i) : 0xFFFFFFFFu);
            EXPECT_EQ(vs[i].u, uv ? 0.125f * i : 0.0f);
            EXPECT_EQ(vs[i].v, uv ? 1.0f - 0.125f * i : 0.0f);
        }
    }
    // Puts back the layout of the fixture's own vertices, since the last one set here belongs to
    // the table above.
    device->SetFVF(d3d_test::kFvf);
}

TEST_F(DrawRecordTest, WithoutRasterisingEveryCallIsCheckedAndRecordedButNothingIsDrawn) {
    // Done while rasterising is still on, so the target really holds black and a later change
    // would be seen.
    ClearAll(0xFF000000);
    platform::headless::SetRasterising(false);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    // A refused clear must leave no trace: the record below lists only the two colour clears.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(Fan(Quad(0, 0, 8, 8, 0, 0xFFFF0000)), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, nullptr, sizeof(d3d_test::Vertex)), D3DERR_INVALIDCALL);
    const auto quad = Quad(0, 0, 8, 8, 0, 0xFFFF0000);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.data(), sizeof(d3d_test::Vertex)),
              D3DERR_INVALIDCALL) << "outside a scene";
    EXPECT_EQ(Pixel(1, 1), 0xFF000000u) << "neither cleared nor drawn";
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The frame counts as presented even though it has no picture.
    EXPECT_EQ(platform::headless::PresentedFrameCount(), 1);
    EXPECT_TRUE(platform::headless::LastPresentedFrame().Empty()) << "no picture to compare";
    const DrawnFrame frame = LastDrawnFrame();
    // Both clears are recorded, the one made with rasterising on and the one made with it off, in
    // the order they were made.
    EXPECT_EQ(frame.clears, (std::vector<D3DCOLOR>{0xFF000000u, 0xFFFFFFFFu}));
    ASSERT_EQ(frame.draws.size(), 1u) << "only the draw that was accepted";
    EXPECT_EQ(frame.draws[0].Colour(), 0xFFFF0000u);

    platform::headless::SetRasterising(true);
    // The same quad as before now reaches the target, so switching back takes effect on the same
    // device without a new one.
    ASSERT_EQ(Fan(Quad(0, 0, 8, 8, 0, 0xFFFF0000)), D3D_OK);
    EXPECT_EQ(Pixel(1, 1), 0xFFFF0000u);
}

// With recording off as well, the frames are checked and counted but nothing
// is recorded; the record goes on where it was once it is on again.
TEST_F(DrawRecordTest, WithoutRecordingNothingIsRecordedAndTheNumbersGoOn) {
    platform::headless::SetRasterising(false);
    // What the pixel holds at this point does not matter; it is only compared with itself after
    // the unrecorded clear and draw.
    const std::uint32_t picture = Pixel(1, 1);
    ASSERT_EQ(Fan(Quad(0, 0, 8, 8, 0, 0xFFFF0000)), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const int number = LastDrawnFrame().number;
    platform::headless::SetRecording(false);
    ClearAll(0xFF000000);
    ASSERT_EQ(Fan(Quad(0, 0, 8, 8, 0, 0xFF00FF00)), D3D_OK);
    // Calls are still refused with recording off; the check does not depend on there being a
    // record to write.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, nullptr, sizeof(d3d_test::Vertex)), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    platform::headless::SetRecording(true);
    EXPECT_EQ(Pixel(1, 1), picture) << "still neither cleared nor drawn";
    // Still the red frame from before the switch: the two Presents made with recording off neither
    // replaced it nor emptied it.
    const DrawnFrame kept = LastDrawnFrame();
    EXPECT_EQ(kept.number, number);
    ASSERT_EQ(kept.draws.size(), 1u);
    EXPECT_EQ(kept.draws[0].Colour(), 0xFFFF0000u);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Two for the unrecorded Presents and one for this one. The numbers count frames presented,
    // not frames recorded, so they may have gaps.
    EXPECT_EQ(LastDrawnFrame().number, number + 3);
    // The black clear and the green quad made while recording was off must not turn up in the
    // first frame recorded after it.
    EXPECT_TRUE(LastDrawnFrame().draws.empty());
    EXPECT_TRUE(LastDrawnFrame().clears.empty());
}

}  // namespace
