// The headless host's record of what the device presented.
#include "platform/d3d/headless_frame.h"

#include <mutex>

#include "platform/d3d/d3d9.h"
#include "platform/d3d/d3d_objects.h"
#include "platform/d3d/draw_record.h"

namespace {
// Guards the four variables below. Each function here holds it for its whole body, so none may
// call another of them: std::mutex is not recursive.
std::mutex g_mutex;
platform::headless::PresentedFrame g_last;
int g_count = 0;
DWORD g_vertexShaderVersion = D3DVS_VERSION(1, 1);
bool g_windowed = true;
}  // namespace

namespace platform::headless {

PresentedFrame LastPresentedFrame() {
    std::lock_guard lock(g_mutex);
    // The copy is made before the lock is released, so a later Present cannot change the caller's
    // picture.
    return g_last;
}

int PresentedFrameCount() {
    std::lock_guard lock(g_mutex);
    return g_count;
}

void ClearPresentedFrames() {
    std::lock_guard lock(g_mutex);
    // Only the picture and count start over; the shader version and window flag stay as set.
    g_last = PresentedFrame{};
    g_count = 0;
}

void SetVertexShaderVersion(DWORD version) {
    std::lock_guard lock(g_mutex);
    g_vertexShaderVersion = version;
}

bool PresentsWindowed() {
    std::lock_guard lock(g_mutex);
    return g_windowed;
}

}  // namespace platform::headless

namespace platform::d3d {

void RecordPresentedFrame(const std::uint32_t* pixels, int width, int height) {
    std::lock_guard lock(g_mutex);
    ++g_count;
    // Rasterising() reads an atomic and takes no lock, so calling it under g_mutex cannot
    // deadlock.
    if (!headless::Rasterising()) {
        g_last = platform::headless::PresentedFrame{};  // no picture was drawn
        return;
    }
    g_last.width = width;
    g_last.height = height;
    // Copies tightly packed rows, 640 x 480 giving 307200 values; the cast widens the product
    // beyond int.
    g_last.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
}

void RecordWindowed(bool windowed) {
    std::lock_guard lock(g_mutex);
    g_windowed = windowed;
}

DWORD ReportedVertexShaderVersion() {
    std::lock_guard lock(g_mutex);
    return g_vertexShaderVersion;
}

}  // namespace platform::d3d
