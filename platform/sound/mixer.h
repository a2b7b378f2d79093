// Inside the sound layer: the state of every secondary buffer and the mixer
// that plays them into the output (44.1 kHz, 16-bit, stereo).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound/dsound.h"

namespace platform::sound {

constexpr DWORD kOutputRate = 44100;
constexpr int kOutputChannels = 2;

// Gain in 1/65536 for a volume in hundredths of a decibel (DSBVOLUME_MIN is
// silence, DSBVOLUME_MAX unity).
std::int32_t GainForVolume(LONG volume);

// One secondary buffer.  Every field is guarded by Mixer::mutex.
struct Voice {
    WAVEFORMATEX format{};
    std::vector<BYTE> data;
    DWORD frames = 0;  // whole sample frames in data
    bool playing = false;
    bool looping = false;
    std::uint64_t position = 0;  // in source frames, 32 fractional bits
    LONG volume = DSBVOLUME_MAX;
    std::int32_t gain = 65536;
    std::vector<DSBPOSITIONNOTIFY> notifications;

    // The region handed out by Lock, stored back by Unlock.
    bool locked = false;
    DWORD lockOffset = 0;
    DWORD lockBytes = 0;
    std::vector<BYTE> lockCopy;
    std::uint64_t unlocks = 0;

    // A cursor notification asked for a refill: the headless mixer waits for
    // an Unlock up to this count before it mixes on (see headless_audio.h).
    std::uint64_t refillWanted = 0;

    // The mixer's: the voice's place among its voices (Mixer::Add), and
    // whether it is in its list of the voices playing.
    bool added = false;
    std::uint64_t order = 0;
    bool listed = false;

    DWORD PlayCursor() const;
    DWORD LoopBytes() const { return frames * format.nBlockAlign; }
    // Start, stop and reach offsets; each signals its notification events.
    void Start(bool loop);
    void Halt();
    void SignalCrossed(std::uint64_t from, std::uint64_t to, bool ended);
};

class Mixer {
public:
    static Mixer& Instance();

    std::mutex mutex;

    // Caller holds mutex.
    void Add(const std::shared_ptr<Voice>& voice);
    void Remove(const Voice* voice);
    // A voice of the mixer started: it joins the voices playing, in its
    // place among all of them.  Caller holds mutex.
    void ListPlaying(Voice& voice);
    // Mixes `frames` output frames of every playing voice into out
    // (interleaved, saturated), advancing the cursors; out may be null to
    // only advance (the cursors move and notify as they would, no sample is
    // mixed).  Caller holds mutex.
    void MixLocked(std::int16_t* out, std::size_t frames);
    // Voices whose refill is still awaited.  Caller holds mutex.
    bool RefillPending() const;
    void DropPendingRefills();

    // Signals a notification event of a voice.  While held (the headless
    // host's mix), the events are kept in order until the caller takes them
    // and signals them once the mutex is free, so that a refill woken by one
    // does not at once wait for the mix to let go of the mutex.  Caller holds
    // mutex.
    void Signal(HANDLE event);
    void HoldSignals(bool hold);
    std::vector<HANDLE> TakeHeldSignals();

private:
    // Heard: added to the accumulator; else only its cursor moves.
    void MixVoice(Voice& voice, std::size_t frames, bool heard);

    std::vector<std::shared_ptr<Voice>> voices_;
    // Those of voices_ that were started and had not stopped when last
    // mixed, in the same order: a step walks them alone, not every sound
    // loaded.
    std::vector<Voice*> playing_;
    std::uint64_t nextOrder_ = 0;
    bool holdSignals_ = false;
    std::vector<HANDLE> heldSignals_;
    std::vector<std::int32_t> accumulator_;  // all zeros between two mixes
};

// The output runs while at least one device exists.
void AcquireOutput();
void ReleaseOutput();

}  // namespace platform::sound
