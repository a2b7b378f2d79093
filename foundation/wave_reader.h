// Reads a RIFF WAVE file in place inside a pack file: the "fmt " chunk must
// come first; chunks between it and "data" are skipped by their stated size.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sound/dsound.h"

// The header of the chunk read last.
struct WaveChunk {
    char id[4] = {};
    DWORD size = 0;
};

class WaveFileReader {
public:
    virtual ~WaveFileReader() = default;

    // Reads `length` bytes (0: the whole data chunk) of the data chunk from
    // byte `start` on into a new buffer and returns how many were read; never
    // more than the data chunk holds from `start`.  Fills `format` from the
    // file on the way.  0 and no buffer when the file is no RIFF WAVE, has no
    // data chunk or states chunk sizes beyond the entry (entrySize 0: the
    // entry's size is not known, the file's end bounds it).
    virtual DWORD ReadData(const char* path, std::unique_ptr<BYTE[]>& data, WAVEFORMATEX& format, DWORD length,
                           DWORD packOffset, DWORD start, WaveChunk& chunk, DWORD entrySize);
    // Reads the format of the "fmt " chunk (cbSize 0).  True also when the
    // file is no RIFF WAVE (format then left as it was; reading the data
    // fails later); false when the file cannot be opened, the "fmt " chunk is
    // shorter than 16 bytes or runs beyond the entry, or the format is not
    // PCM of 8 or 16 bits, mono or stereo.
    virtual bool ReadFormat(const char* path, WAVEFORMATEX& format, WaveChunk& chunk, DWORD entrySize,
                            DWORD packOffset);

    DWORD dataSize = 0;  // the size of the last "data" chunk found
};
