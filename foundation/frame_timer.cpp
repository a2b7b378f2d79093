/*
 * Paces the main loop by comparing the time since secondStart with the number of frames begun
 * since then. WaitFrame is called until it returns true, which counts the frame, and ShouldDraw
 * then judges lateness from that raised count.
 */
#include "foundation/frame_timer.h"

#include <algorithm>

#include "foundation/numeric.h"
#include "platform/core/win32.h"

void FrameTimer::Reset() {
    secondStart = timeGetTime();
    fps = 0;
    frames = 0;
    SetGameRate();
    maxSkips = 1;
    consecutiveSkips = 0;
    skippedDraws = 0;
}

void FrameTimer::SetRate(int framesPerSecond) {
    if (framesPerSecond < 1) framesPerSecond = 1;
    msPerFrame = static_cast<float>(1000.0 / static_cast<double>(framesPerSecond));
}

void FrameTimer::SetGameRate() { msPerFrame = kFrameMs; }

bool FrameTimer::WaitFrame() {
    const std::uint32_t now = timeGetTime();
    // Unsigned subtraction stays right when timeGetTime wraps round to 0.
    const std::uint32_t elapsedMs = now - secondStart;
    const double elapsed = static_cast<double>(elapsedMs);
    const double due = static_cast<double>(frames) * static_cast<double>(msPerFrame);
    if (elapsed < due) {
        // With 5 frames begun and 70 ms elapsed, due is 80 and the sleep is 80 - 70 - 1 = 9 ms.
        const int wait = std::max(1, hm::Trunc(due - elapsed - 1.0));
        Sleep(static_cast<DWORD>(wait));
        return false;
    }
    if (elapsedMs >= 1000) {
        secondStart = now;
        fps = static_cast<int>(frames);
        frames = 0;
        skippedDraws = 0;
    }
    ++frames;
    return true;
}

bool FrameTimer::ShouldDraw() {
    const double elapsed = static_cast<double>(static_cast<std::uint32_t>(timeGetTime() - secondStart));
    // In the first frame of a second frames is already 1, so drawing is skipped only after (1 + 1)
    // * 16 = 32 ms.
    const double limit = (static_cast<double>(frames) + 1.0) * static_cast<double>(msPerFrame);
    if (elapsed > limit && consecutiveSkips < maxSkips) {
        ++consecutiveSkips;
        ++skippedDraws;
        return false;
    }
    consecutiveSkips = 0;
    return true;
}
