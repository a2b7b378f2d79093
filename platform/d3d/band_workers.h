// Threads that draw the bands of one picture side by side.  Each band is
// drawn whole by one thread, so the picture is the same whichever thread
// draws which band and however many there are.  Internal to platform/d3d.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::d3d {

// How many threads draw a picture's bands: one (the drawing thread alone)
// unless set; the game's window host asks for a few.  Any thread may set it;
// devices take it up at their next picture.
constexpr int kMostDrawingThreads = 16;
int DrawingThreads();
void UseDrawingThreads(int threads);  // clamped to 1..kMostDrawingThreads

class BandWorkers {
public:
    // `threads` in all, the caller of Run among them (at least one).
    explicit BandWorkers(int threads);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int Threads() const { return static_cast<int>(helpers_.size()) + 1; }

    // Calls draw(band) once for every band 0..bands-1, spread over the
    // threads, and returns when every call has returned.  draw must not throw.
    void Run(int bands, const std::function<void(int)>& draw);

private:
    void Help();
    // Draws bands until none is left; the caller holds `lock`.
    void TakeBands(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable work_;   // a new picture, or stopping
    std::condition_variable done_;   // the last band of a picture finished
    const std::function<void(int)>* draw_ = nullptr;
    int bands_ = 0, next_ = 0, finished_ = 0;
    unsigned picture_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

}  // namespace platform::d3d
