// Reads a RIFF WAVE file in place inside a pack file: the "fmt " chunk must
// come first; chunks between it and "data" are skipped by their stated size
// and, after an odd size, the pad byte.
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
    // file on the way.  A data chunk that states more bytes than its entry
    // holds is cut at the entry's end (entrySize 0: the entry's size is not
    // known, the file's end bounds it).  0 and no buffer when the file is no
    // RIFF WAVE, has no data chunk, or its "fmt " chunk is shorter than 16
    // bytes or it states a chunk before "data" beyond the entry.  A file
    // whose writer left out the pad byte after an odd-sized chunk is read
    // too, where the chunk header lies right behind the chunk and not one
    // byte further on.
    virtual DWORD ReadData(const char* path, std::unique_ptr<BYTE[]>& data, WAVEFORMATEX& format, DWORD length,
                           DWORD packOffset, DWORD start, WaveChunk& chunk, DWORD entrySize);
    // Reads the 16 bytes of format of the "fmt " chunk (cbSize 0).  False
    // only when the file cannot be opened: a file that is no RIFF WAVE leaves
    // the format as it was and fails when its data is read, and a format no
    // buffer can play fails when the buffer is made.
    virtual bool ReadFormat(const char* path, WAVEFORMATEX& format, WaveChunk& chunk, DWORD entrySize,
                            DWORD packOffset);

    DWORD dataSize = 0;  // the size of the last "data" chunk found
    // Why the last read found the file damaged or no WAVE (for a line on
    // standard error), or null; set by ReadData, and by ReadFormat when the
    // header's tags do not match.  Read by the thread that did the read.
    const char* refusal = nullptr;

private:
    DWORD ReadDataChunk(const char* path, std::unique_ptr<BYTE[]>& data, WAVEFORMATEX& format, DWORD length,
                        DWORD packOffset, DWORD start, WaveChunk& chunk, DWORD entrySize);
    DWORD Refuse(const char* why);
};
