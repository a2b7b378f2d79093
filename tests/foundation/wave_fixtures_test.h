// Small files written by the sound tests: packs, RIFF WAVE entries and a
// temporary working folder holding data\.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/dsound.h"

namespace soundtest {

using Bytes = std::vector<std::uint8_t>;

void PutU16(Bytes& out, std::uint32_t value);
void PutU32(Bytes& out, std::uint32_t value);
void PutTag(Bytes& out, const char* tag);

WAVEFORMATEX Pcm(int channels, int rate, int bits);

// A RIFF WAVE file: "fmt " (of fmtSize bytes, the format's 16 bytes first,
// then fmtTail), the chunks of `between`, then "data".
struct WaveSpec {
    WAVEFORMATEX format = Pcm(2, 44100, 16);
    std::uint32_t fmtSize = 16;
    Bytes fmtTail;  // cbSize and what follows it
    Bytes between;          // whole chunks, written as they are
    bool fmtFirst = true;   // false: `between` comes before "fmt "
    Bytes data;
    std::int64_t dataSizeField = -1;  // the data chunk's stated size; -1: its real size
    std::int64_t fmtSizeField = -1;   // the "fmt " chunk's stated size; -1: fmtSize
};
Bytes MakeWave(const WaveSpec& spec);
// A chunk as RIFF lays it out: an odd-sized body is followed by a pad byte
// of 0, which its size does not count.
Bytes Chunk(const char* tag, const Bytes& body);
// The same without the pad byte, as some writers leave it out.
Bytes UnpaddedChunk(const char* tag, const Bytes& body);

// 16-bit stereo frames that number themselves: frame i holds i & 0x7FFF on
// the left and i >> 15 on the right.
Bytes CountingFrames(std::uint32_t first, std::uint32_t count);
// Frame number of an output frame made of such samples.
std::uint32_t FrameNumber(std::int16_t left, std::int16_t right);

struct PackItem {
    std::string name;
    Bytes bytes;
};
// A pack of the entries in order, data right behind the directory.
Bytes MakePack(const std::vector<PackItem>& items);
// Offset of entry i's data in a pack made by MakePack.
std::uint32_t PackDataOffset(const std::vector<PackItem>& items, std::size_t index);

// Selects the headless backend, clears faults and recorded boxes, and makes
// sure the game's sound device exists.
void StartHeadlessSound();
// The text of every box recorded since the last start, oldest first.
std::vector<std::string> BoxTexts();

// The lines of captured standard error that say a sound was refused.
std::vector<std::string> RefusalLines(const std::string& captured);

// A fresh folder, made the working folder for the test's life, with data\.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Writes a file (game path, e.g. "data\\se.vuk").
    void Write(const std::string& gamePath, const Bytes& bytes) const;

private:
    std::string previous_;
    std::string path_;
};

}  // namespace soundtest
