// Threads that draw the bands of one picture side by side.  Each band is
// drawn whole by one thread, so the picture is the same whichever thread
// draws which band and however many there are.  Internal to platform/d3d.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::d3d {

// How many threads draw a picture's bands: one (the drawing thread alone)
// unless set; the game's window host asks for a few.  Any thread may set it;
// devices take it up at their next picture.  With `heavierThan`, pictures
// are shared out only while they take one thread longer than that: more
// threads draw a picture sooner but cost the machine more in all (each
// fetches the textures again, and they have to be woken).
constexpr int kMostDrawingThreads = 16;
int DrawingThreads();
void UseDrawingThreads(int threads, std::chrono::microseconds heavierThan = {});

// Whether the next picture is shared out among the drawing threads, from
// what drawing the last one took (its bands' times added up, whichever
// threads drew them) and whether it was shared: from a picture heavier
// than UseDrawingThreads' `heavierThan` on, until one takes less than three
// quarters of it (so that pictures near it do not switch back and forth).
bool ShareNextPicture(std::chrono::nanoseconds last, bool shared);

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
