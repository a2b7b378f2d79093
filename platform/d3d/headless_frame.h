// What the headless host keeps of the Direct3D stand-in for tests: the
// pictures presented and the capabilities the adapter reports.  The draws of
// each frame are recorded in platform/d3d/draw_record.h.
//
// Failures of single calls are armed through platform/core/faults.h with the
// names listed at the end of platform/d3d/d3d9.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/win32.h"

namespace platform::headless {

// One presented picture, rows top to bottom, pixels 0xFFRRGGBB.
struct PresentedFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool Empty() const { return pixels.empty(); }
};

// The picture of the last successful Present (empty before the first, and
// while rasterising is off, platform/d3d/draw_record.h).
PresentedFrame LastPresentedFrame();
// Successful Presents since the start or the last ClearPresentedFrames.
int PresentedFrameCount();
void ClearPresentedFrames();

// The vertex shader version GetDeviceCaps reports (D3DVS_VERSION(1, 1) unless
// set), so tests can choose the vertex processing the game picks.
void SetVertexShaderVersion(DWORD version);

// Whether the last Reset (or CreateDevice) asked for a window (true) or full
// screen (false).
bool PresentsWindowed();

}  // namespace platform::headless
