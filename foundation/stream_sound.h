// Streamed music: a one-second buffer in two halves, refilled from the WAVE
// entry by a thread of its own while the other half plays.  At the end of
// the data reading goes on from the loop point, so the music loops without
// a gap.
#pragma once

#include <atomic>
#include <new>

#include "foundation/sound_data.h"

// Streams are made with new.  Deleting one stops it and waits (at most 5 s)
// for its refill thread to end; a stream whose thread has not ended by then
// is abandoned instead of freed: it stays allocated and is never touched
// again, because the thread may still be using it.
class StreamSoundData : public SoundData {
public:
    StreamSoundData();
    // Stops the buffer, ends the refill thread (waiting for a refill under
    // way) and releases everything.
    ~StreamSoundData() override;
    static void operator delete(StreamSoundData* stream, std::destroying_delete_t);
    // Gives the stream up for good while its refill thread may still run:
    // the thread is told to end, and the stream is kept allocated (and
    // reachable) for the rest of the run.  Main thread only.
    static void Abandon(StreamSoundData* stream);

    // Starts the buffer when it is not playing and holds playable data;
    // false otherwise (callers retry; see Failed).
    bool Play(DWORD flags, DWORD priority) override;
    // Stops and rewinds when playing; starts no refill thread.
    void StopRewind() override;
    // When playing: stops (mode 1 also rewinds to the start of the music),
    // ends the refill thread and starts a new one that refills half 0.
    bool Stop(int mode = 0) override;
    bool SetSoundData() override;

    // Where reading goes on after the end of the data, in milliseconds of
    // music; false before the format is known.
    bool SetLoopStart(double milliseconds);
    bool StartThread();
    // Fills half `half` of the buffer; runs on the refill thread.
    bool Refill(int half, bool initial);
    static DWORD ThreadProc(LPVOID stream);

    // The stream can never play: it has no buffer or its refill failed.
    bool Failed() const;

    // Set while the refill thread fills a buffer half.
    std::atomic<bool> busy{false};
    float bufferSeconds = 1.0f;
    DWORD halfSize = 0;
    std::atomic<DWORD> readPos{0};
    std::atomic<DWORD> loopStart{0};
    bool formatChecked = false;  // refill thread only
    InterfacePtr<IDirectSoundNotify8> notify;
    HANDLE events[3] = {};  // half 0 reached, half 1 reached, stopped
    HANDLE thread = nullptr;
    DWORD threadId = 0;

private:
    // The byte of the data where reading resumes after its end: on a whole
    // sample frame, clamped into the data.
    DWORD LoopPoint() const;
    DWORD FrameBytes() const;  // of one sample frame
    bool FillRegion(BYTE* region, DWORD bytes);
    // Ends the current refill thread; false when it did not end in time.
    bool EndThread();

    std::atomic<bool> quit_{false};
    std::atomic<bool> failed_{false};
};

// How a scene lets go of the stream it owns: waits while a refill is under
// way (polling every 20 ms, at most 250 times), then stops and rewinds the
// stream and deletes it.  A refill that is still under way after the last
// poll keeps its stream: the stream is stopped and abandoned.  Main thread
// only; null does nothing.
void ReleaseStream(StreamSoundData* stream);
