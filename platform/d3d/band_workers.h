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
// are shared out only while they take one thread longer than that and
// sharing pays (PictureSharing): more threads draw a picture sooner but may
// cost the machine more in all (each fetches the textures again, and they
// have to be woken).
constexpr int kMostDrawingThreads = 16;
int DrawingThreads();
void UseDrawingThreads(int threads, std::chrono::microseconds heavierThan = {});

// Whether a device shares its next picture out among the drawing threads,
// from what drawing the pictures before it took.  With UseDrawingThreads'
// `heavierThan`, a picture is shared out once one drawn on one thread took
// longer than that, and for as long as sharing pays: a shared picture must
// be done in at most three quarters of the time the last picture drawn alone
// took, for no more than an eighth more processor time in all (its bands'
// times added up).  One that does not pay stops the sharing for a second's
// pictures (kHoldOff); one that takes less than three quarters of the bound
// in all stops it until a picture is heavy again.  While shared, every
// kProbe-th picture is drawn alone, so that the time one thread takes stays
// known.  Without `heavierThan` every picture is shared out.
class PictureSharing {
public:
    static constexpr int kProbe = 16;
    static constexpr int kHoldOff = 60;

    bool Next() const;
    // A picture was drawn: its bands' times added up (whichever threads drew
    // them), the time from its first band's start to its last's end, and
    // whether its bands were shared out.
    void Drawn(std::chrono::nanoseconds bands, std::chrono::nanoseconds elapsed, bool shared);

private:
    bool share_ = false;
    int sharedInARow_ = 0;
    int holdOff_ = 0;
    std::chrono::nanoseconds alone_{0};  // the last picture drawn on one thread
};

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
