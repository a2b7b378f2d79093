// What the headless device drew, frame by frame, for tests: every
// DrawPrimitiveUP between two Presents in order, with its texture (and the
// pack entry the texture was made from), its vertices as given and the
// states that decide how it lands (blending, alpha test, depth, filtering,
// texture stage 0's colour operation).
//
//   platform::headless::DrawnFrame frame = platform::headless::LastDrawnFrame();
//   auto logo = frame.Of("titleparts.bmp", 0, 1844, 208, 21);  // one cell
//   ASSERT_EQ(logo.size(), 1u);
//   EXPECT_EQ(logo[0]->Left(), 216.0f);
//   EXPECT_EQ(logo[0]->Alpha(), 35);
//
// Rasterising can be switched off for runs that need only the game's logic:
// every call is still checked and recorded, but no pixel is drawn or
// cleared and Present keeps no picture (LastPresentedFrame stays empty;
// PresentedFrameCount still counts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/d3d9.h"

namespace platform::headless {

struct DrawnVertex {
    float x = 0, y = 0, z = 0;
    D3DCOLOR colour = 0xFFFFFFFFu;  // the diffuse colour (white without one)
    float u = 0, v = 0;
};

// A rectangle in texture pixels.
struct TexelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const TexelRect&) const = default;
};

struct Draw {
    // The texture on stage 0: 0 for none, else a number that no other
    // texture of the run has.
    std::uint64_t texture = 0;
    // The pack entry the texture was made from ("titleparts.bmp"), or empty.
    std::string textureName;
    int textureWidth = 0;
    int textureHeight = 0;
    // The triangle fan as given (a sprite: top left, top right, bottom
    // right, bottom left).
    std::vector<DrawnVertex> vertices;
    bool blend = false;
    DWORD srcBlend = 0;
    DWORD destBlend = 0;
    bool alphaTest = false;
    DWORD alphaFunc = 0;
    DWORD alphaRef = 0;
    bool zEnable = false;
    bool zWrite = false;
    DWORD zFunc = 0;
    bool linearFilter = false;
    // Texture stage 0's colour operation (D3DTOP_ADD for a flashing body).
    DWORD colourOp = D3DTOP_MODULATE;

    bool Textured() const { return texture != 0; }
    // The colour and alpha of the first vertex.
    D3DCOLOR Colour() const { return vertices.empty() ? 0 : vertices[0].colour; }
    int Alpha() const { return static_cast<int>(Colour() >> 24); }
    // The screen rectangle the vertices span.
    float Left() const;
    float Top() const;
    float Right() const;
    float Bottom() const;
    float Width() const { return Right() - Left(); }
    float Height() const { return Bottom() - Top(); }
    // The texture rectangle the texture coordinates span, in texels.
    TexelRect Source() const;
};

struct DrawnFrame {
    // Presents so far, this one included (1 for the first).
    int number = 0;
    // The colours of the clears of the render target since the last Present.
    std::vector<D3DCOLOR> clears;
    std::vector<Draw> draws;

    // The draws from the texture made from pack entry `name`, in order.
    std::vector<const Draw*> Of(const std::string& name) const;
    // Those of them whose source is the rectangle (x, y, w, h) in texels: a
    // cell of a sheet.
    std::vector<const Draw*> Of(const std::string& name, float x, float y, float w, float h) const;
    // The draws without a texture.
    std::vector<const Draw*> Untextured() const;
};

// The draws of the last successful Present (empty before the first).
DrawnFrame LastDrawnFrame();
// Keep every presented frame from now on (off by default: only the last).
// The kept frames grow with the run (a frame of 100 draws about 20 kB); for
// long runs read LastDrawnFrame from the turn hook instead.
void KeepDrawnFrames(bool keep);
// The frames kept since KeepDrawnFrames(true) or the last clear.
std::vector<DrawnFrame> DrawnFrames();
// Forgets the frames and the draws not yet presented; the frame numbers go
// on.  On the thread that draws, or while nothing draws.
void ClearDrawnFrames();

// Mixes one frame's record (its number, its clears, and every draw's texture
// name and size, vertices, blending, alpha test, depth states and filtering)
// into a running hash; start from 14695981039346656037.  Equal records,
// equal hashes.
void MixDrawnFrame(std::uint64_t& hash, const DrawnFrame& frame);

// Rasterising on (the default) or off, see above.
void SetRasterising(bool on);
bool Rasterising();

// Recording on (the default, and again after ResetAll) or off, for
// benchmarks of the program alone.  Off, no draw, clear or frame is recorded
// (LastDrawnFrame and the kept frames stay as they were; PresentedFrameCount
// still counts) and the headless audio out keeps no mixed output
// (platform/sound/headless_audio.h): the playing buffers' cursors still move
// with the virtual clock, their notifications still arrive and the refill
// lockstep still holds, but no sample is mixed.
void SetRecording(bool on);
bool Recording();

}  // namespace platform::headless

namespace platform {

// Tells the layer that `size` bytes at `data` are the entry `name` of the
// pack `pack`, so that a texture made from them (D3DX from memory) carries
// the name in the headless draw record, and a picture refused names both.
void NameEntryBytes(const void* data, std::size_t size, const char* name, const char* pack = nullptr);

// One line on standard error: the picture in these bytes (its entry and pack
// when named) is refused, and why.  Any thread.
void ReportRefusedPicture(const void* data, std::size_t size, const std::string& why);

}  // namespace platform

namespace platform::d3d {

struct PixelState;
class Texture;

// Used by the device on the headless backend, on the thread that draws.
// RecordDraw records a fan of `count` vertices and returns where the device
// writes them, as given (null while not recording).
headless::DrawnVertex* RecordDraw(std::size_t count, const PixelState& state, const Texture* texture);
void RecordClear(DWORD flags, D3DCOLOR colour);
// The frame's draws become the last drawn frame (presented) or are dropped.
void FinishDrawnFrame(bool presented);
// The pack entry name given for exactly these bytes, or empty.
std::string EntryNameOf(const void* data, std::size_t size);

}  // namespace platform::d3d
