// Streamed music with its refill thread.  (Least body for now.)
#pragma once

#include <atomic>

class StreamSoundData {
public:
    virtual ~StreamSoundData() = default;
    virtual void StopRewind() {}

    // Set while the refill thread fills a buffer half.
    std::atomic<bool> busy{false};
};
