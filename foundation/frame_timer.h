// Frame pacing: frames of 16 ms counted from the start of each second, a
// sleep of most of the remaining time while a frame is not due, and at most
// one skipped drawing in a row when the game falls behind.
#pragma once

#include <cstdint>

class FrameTimer {
public:
    // Restarts the schedule from now: the first frame is due at once.
    void Reset();
    // Frames per second (at least 1), for the debug keys.
    void SetRate(int framesPerSecond);
    // The game's own pace again: frames of kFrameMs.
    void SetGameRate();

    static constexpr float kFrameMs = 16.0f;
    // True when a frame is due and begins; false after sleeping when it is
    // not due yet.
    bool WaitFrame();
    // After WaitFrame: false when this frame's drawing is skipped.
    bool ShouldDraw();

    float msPerFrame;
    int maxSkips;
    int skippedDraws;
    int consecutiveSkips;
    int fps;
    std::uint32_t secondStart;
    std::uint32_t frames;
};

FrameTimer* GetFrameTimer();
