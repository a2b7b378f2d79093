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

    // Whether a chunk header at `position` names a chunk: four printable
    // characters, and a chunk that ends inside the entry (the data chunk is
    // cut at the entry's end, so its size does not count).
    bool NamesChunk(std::uint64_t position, DWORD packOffset) {
        WaveChunk chunk;
        if (position + 8 > available) return false;
        if (std::fseek(file, static_cast<long>(std::uint64_t{packOffset} + position), SEEK_SET) != 0) return false;
        if (!ReadChunk(chunk)) return false;
        for (char c : chunk.id)
            if (c < 0x20 || c > 0x7E) return false;
        return std::memcmp(chunk.id, "data", 4) == 0 || position + 8 + chunk.size <= available;
    }

    // Where the chunk after one ending at `end` begins.  An odd-sized chunk
    // is followed by a pad byte; files whose writer left it out are read as
    // they are, where the byte after the chunk begins a chunk and the byte
    // after the pad does not.
    std::uint64_t NextChunk(std::uint64_t end, DWORD size, DWORD packOffset) {
        if (size % 2 == 0) return end;
        if (!NamesChunk(end + 1, packOffset) && NamesChunk(end, packOffset)) return end;
        return end + 1;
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

constexpr const char* kNoRiffWave = "it is no RIFF WAVE file";
constexpr const char* kFormatNotFirst = "its \"fmt \" chunk is not its first";
constexpr const char* kPastTheEntry = "it is damaged: a chunk runs past the end of its entry";

}  // namespace

bool WaveFileReader::ReadFormat(const char* path, WAVEFORMATEX& format, WaveChunk& chunk, DWORD entrySize,
                                DWORD packOffset) {
    refusal = nullptr;
    WaveFile wave;
    if (!wave.Open(path, packOffset, entrySize)) {
        refusal = "the pack cannot be read";
        return false;
    }
    // Whatever the tags say, the answer is yes: a file that is no RIFF WAVE
    // fails when its data is read, and a format no buffer can play fails
    // when the buffer is made.
    WAVEFORMATEX read{};
    if (!wave.ReadRiffHeader())
        refusal = kNoRiffWave;
    else if (!wave.ReadChunk(chunk) || std::memcmp(chunk.id, "fmt ", 4) != 0)
        refusal = kFormatNotFirst;
    else if (wave.ReadFormatBytes(read))
        format = read;
    return true;
}

DWORD WaveFileReader::ReadData(const char* path, std::unique_ptr<BYTE[]>& data, WAVEFORMATEX& format, DWORD length,
                               DWORD packOffset, DWORD start, WaveChunk& chunk, DWORD entrySize) {
    data.reset();
    refusal = nullptr;
    const DWORD read = ReadDataChunk(path, data, format, length, packOffset, start, chunk, entrySize);
    if (read == 0 && data == nullptr && refusal == nullptr) refusal = "the pack cannot be read";
    return read;
}

DWORD WaveFileReader::ReadDataChunk(const char* path, std::unique_ptr<BYTE[]>& data, WAVEFORMATEX& format,
                                    DWORD length, DWORD packOffset, DWORD start, WaveChunk& chunk, DWORD entrySize) {
    WaveFile wave;
    if (!wave.Open(path, packOffset, entrySize)) return 0;
    // "RIFF" and its size; "WAVE"; the "fmt " chunk.
    if (!wave.ReadRiffHeader()) return Refuse(kNoRiffWave);
    if (!wave.ReadChunk(chunk) || std::memcmp(chunk.id, "fmt ", 4) != 0) return Refuse(kFormatNotFirst);
    if (chunk.size < 16) return Refuse("its \"fmt \" chunk is shorter than 16 bytes");
    if (kFormatStart + chunk.size > wave.available) return Refuse(kPastTheEntry);
    if (!wave.ReadFormatBytes(format)) return 0;
    std::uint64_t position = wave.NextChunk(kFormatStart + chunk.size, chunk.size, packOffset);
    // Walk the chunks up to "data".  Every step moves on by at least 8 bytes.
    for (;;) {
        if (position + 8 > wave.available) return Refuse("it has no \"data\" chunk before the end of its entry");
        if (std::fseek(wave.file, static_cast<long>(std::uint64_t{packOffset} + position), SEEK_SET) != 0) return 0;
        if (!wave.ReadChunk(chunk)) return 0;
        position += 8;
        if (std::memcmp(chunk.id, "data", 4) == 0) break;
        if (position + chunk.size > wave.available) return Refuse(kPastTheEntry);
        position = wave.NextChunk(position + chunk.size, chunk.size, packOffset);
    }
    // A data chunk stated larger than its entry holds what the entry holds.
    dataSize = static_cast<DWORD>(std::min<std::uint64_t>(chunk.size, wave.available - position));
    if (dataSize == 0) refusal = "its \"data\" chunk is empty";

    DWORD wanted = length != 0 ? length : dataSize;
    if (start >= dataSize)
        wanted = 0;
    else if (wanted > dataSize - start)
        wanted = dataSize - start;
    if (start != 0 && std::fseek(wave.file, static_cast<long>(std::uint64_t{packOffset} + position + start), SEEK_SET) != 0)
        return 0;
    data.reset(new (std::nothrow) BYTE[wanted]);
    if (!data) return Refuse("there is not memory enough for it");
    return static_cast<DWORD>(std::fread(data.get(), 1, wanted, wave.file));
}

DWORD WaveFileReader::Refuse(const char* why) {
    refusal = why;
    return 0;
}
