// A whole sound in one DirectSound buffer, read from a RIFF WAVE entry of a
// pack file.  Streamed music derives from it (foundation/stream_sound.h).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "foundation/wave_reader.h"
#include "platform/sound/dsound.h"

// The volume scenes set for a level of 0 to 10: level × 300 − 3000.
constexpr LONG kSilentVolume = -3000;

class SoundData {
public:
    SoundData();
    SoundData(const SoundData&) = delete;
    SoundData& operator=(const SoundData&) = delete;
    // Stops the buffer and releases it.
    virtual ~SoundData();

    // Play of the buffer with the priority and flags (DSBPLAY_LOOPING for a
    // loop); a sound already playing goes on from where it is.  False when
    // there is no buffer.
    virtual bool Play(DWORD flags, DWORD priority);
    virtual void StopRewind();
    // Stops only; the mode is the stream's (foundation/stream_sound.h).
    virtual bool Stop(int mode = 0);
    // Builds the buffer from the file; refused when one exists already.
    virtual bool SetSoundData();

    // Stores where the WAVE entry lies (the path only when given, at most 127
    // characters) and loads it through SetSoundData.  A sound loaded already
    // is refused and left as it is.
    bool Open(const char* packPath, int tag, DWORD entrySize, DWORD packOffset);
    // Hundredths of a decibel: kSilentVolume or less is silence, 0 or more
    // full volume.  True when the buffer took it.
    bool SetVolume(LONG volume);
    bool CreateBuffer(DWORD size, const WAVEFORMATEX* waveFormat);

    int tag = 0;
    std::unique_ptr<WaveFileReader> reader;
    char path[128] = {};
    WaveChunk dataChunk;
    std::atomic<bool> playing{false};
    std::atomic<bool> ready{false};
    DWORD packOffset = 0;
    DWORD entrySize = 0;
    InterfacePtr<IDirectSoundBuffer8> buffer;
    std::unique_ptr<WAVEFORMATEX> format;
    DWORD bufferFlags = DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;

protected:
    // The first steps of every load: no buffer yet, then the file's format.
    bool StartLoad();
    // Makes the buffer for the sound's format; a failure has shown both of
    // its messages.
    bool CreateLoadBuffer(DWORD size);
    // One line on standard error naming the pack, the entry and why the
    // sound was refused (boxes say which step failed, not which file);
    // written before the box, which may wait for the player.
    void SayRefused(const std::string& why) const;
};

