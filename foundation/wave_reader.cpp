#include "foundation/wave_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/core/files.h"

namespace {

struct WaveFile {
    std::FILE* file = nullptr;
    std::uint64_t available = 0;  // bytes of the entry from its start
    ~WaveFile() {
        if (file) std::fclose(file);
    }

    // Opens the pack at the entry's start; the entry ends at its size or at
    // the end of the file, whichever comes first.
    bool Open(const char* path, DWORD packOffset, DWORD entrySize) {
        file = platform::OpenFile(path, "rb");
        if (!file) return false;
        long long fileSize = 0;
        if (std::fseek(file, 0, SEEK_END) == 0) fileSize = std::ftell(file);
        if (fileSize < 0) fileSize = 0;
        std::uint64_t end = static_cast<std::uint64_t>(fileSize);
        if (entrySize != 0) end = std::min<std::uint64_t>(end, std::uint64_t{packOffset} + entrySize);
        available = end > packOffset ? end - packOffset : 0;
        return std::fseek(file, static_cast<long>(packOffset), SEEK_SET) == 0;
    }

    bool ReadTag(const char* expected) {
        char tag[4];
        return std::fread(tag, 1, 4, file) == 4 && std::memcmp(tag, expected, 4) == 0;
    }

    // "RIFF", its size (not used), "WAVE".
    bool ReadRiffHeader() {
        BYTE size[4];
        return ReadTag("RIFF") && std::fread(size, 1, 4, file) == 4 && ReadTag("WAVE");
    }

    bool ReadChunk(WaveChunk& chunk) {
        BYTE header[8];
        if (std::fread(header, 1, 8, file) != 8) return false;
        std::memcpy(chunk.id, header, 4);
        chunk.size = static_cast<DWORD>(header[4] | (header[5] << 8) | (header[6] << 16)) |
                     (static_cast<DWORD>(header[7]) << 24);
        return true;
    }

    // The 16 bytes of format at the file position.
    bool ReadFormatBytes(WAVEFORMATEX& format) {
        BYTE raw[16];
        if (std::fread(raw, 1, 16, file) != 16) return false;
        auto word = [&](int at) { return static_cast<WORD>(raw[at] | (raw[at + 1] << 8)); };
        auto dword = [&](int at) { return static_cast<DWORD>(word(at)) | (static_cast<DWORD>(word(at + 2)) << 16); };
        format.wFormatTag = word(0);
        format.nChannels = word(2);
        format.nSamplesPerSec = dword(4);
        format.nAvgBytesPerSec = dword(8);
        format.nBlockAlign = word(12);
        format.wBitsPerSample = word(14);
        format.cbSize = 0;
        return true;
    }
};

constexpr std::uint64_t kFormatStart = 20;  // "RIFF", size, "WAVE", "fmt ", size

}  // namespace

bool WaveFileReader::ReadFormat(const char* path, WAVEFORMATEX& format, WaveChunk& chunk, DWORD entrySize,
                                DWORD packOffset) {
    WaveFile wave;
    if (!wave.Open(path, packOffset, entrySize)) return false;
    // Whatever the tags say, the answer is yes: a file that is no RIFF WAVE
    // fails when its data is read, and a format no buffer can play fails
    // when the buffer is made.
    WAVEFORMATEX read{};
    if (wave.ReadRiffHeader() && wave.ReadChunk(chunk) && std::memcmp(chunk.id, "fmt ", 4) == 0 &&
        wave.ReadFormatBytes(read))
        format = read;
    return true;
}

DWORD WaveFileReader::ReadData(const char* path, std::unique_ptr<BYTE[]>& data, WAVEFORMATEX& format, DWORD length,
                               DWORD packOffset, DWORD start, WaveChunk& chunk, DWORD entrySize) {
    data.reset();
    WaveFile wave;
    if (!wave.Open(path, packOffset, entrySize)) return 0;
    // "RIFF" and its size; "WAVE"; the "fmt " chunk.
    if (!wave.ReadRiffHeader()) return 0;
    if (!wave.ReadChunk(chunk) || std::memcmp(chunk.id, "fmt ", 4) != 0) return 0;
    if (chunk.size < 16 || kFormatStart + chunk.size > wave.available) return 0;
    if (!wave.ReadFormatBytes(format)) return 0;
    std::uint64_t position = kFormatStart + chunk.size;
    // Walk the chunks up to "data".  Every step moves on by at least 8 bytes.
    for (;;) {
        if (position + 8 > wave.available) return 0;
        if (std::fseek(wave.file, static_cast<long>(std::uint64_t{packOffset} + position), SEEK_SET) != 0) return 0;
        if (!wave.ReadChunk(chunk)) return 0;
        position += 8;
        if (std::memcmp(chunk.id, "data", 4) == 0) break;
        position += chunk.size;
    }
    // A data chunk stated larger than its entry holds what the entry holds.
    dataSize = static_cast<DWORD>(std::min<std::uint64_t>(chunk.size, wave.available - position));

    DWORD wanted = length != 0 ? length : dataSize;
    if (start >= dataSize)
        wanted = 0;
    else if (wanted > dataSize - start)
        wanted = dataSize - start;
    if (start != 0 && std::fseek(wave.file, static_cast<long>(std::uint64_t{packOffset} + position + start), SEEK_SET) != 0)
        return 0;
    data.reset(new (std::nothrow) BYTE[wanted]);
    if (!data) return 0;
    return static_cast<DWORD>(std::fread(data.get(), 1, wanted, wave.file));
}
