/*
 * Builds sound files in memory, byte by byte, and sets up the surroundings the sound tests read
 * them in. The Put helpers append little-endian fields, the chunk and wave builders stack these
 * into a RIFF image, and the pack builder joins such images behind a directory. TempFolder then
 * puts the bytes on disk under a working folder of its own. The working folder, the backend and
 * the sound device belong to the whole process, so tests in one process share them.
 */
#include "tests/foundation/wave_fixtures_test.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "foundation/sound_device.h"
#include "platform/core/backend.h"
#include "platform/core/faults.h"
#include "platform/core/files.h"
#include "platform/core/message_box.h"
#include "platform/sound/headless_audio.h"

namespace soundtest {

// Low byte first, and bits above the sixteenth are dropped: 0x1234 becomes 34 12.
void PutU16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(Bytes& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// Reads exactly four characters, so a shorter tag needs its trailing space, as in "fmt ".
void PutTag(Bytes& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

WAVEFORMATEX Pcm(int channels, int rate, int bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = static_cast<DWORD>(rate);
    f.wBitsPerSample = static_cast<WORD>(bits);
    // Bytes in one frame over all channels: 2 channels of 16 bits give 4, and at 44100 Hz the next
    // line makes 176400 bytes a second.
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

Bytes UnpaddedChunk(const char* tag, const Bytes& body) {
    Bytes out;
    PutTag(out, tag);
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Chunk(const char* tag, const Bytes& body) {
    Bytes out = UnpaddedChunk(tag, body);
    if (body.size() % 2) out.push_back(0);
    return out;
}

Bytes MakeWave(const WaveSpec& spec) {
    Bytes fmt;
    PutU16(fmt, spec.format.wFormatTag);
    PutU16(fmt, spec.format.nChannels);
    PutU32(fmt, spec.format.nSamplesPerSec);
    PutU32(fmt, spec.format.nAvgBytesPerSec);
    PutU16(fmt, spec.format.nBlockAlign);
    PutU16(fmt, spec.format.wBitsPerSample);
    fmt.insert(fmt.end(), spec.fmtTail.begin(), spec.fmtTail.end());
    // Pads the chunk with zeros or cuts it to fmtSize; a size below 16 loses the last of the
    // fields above.
    fmt.resize(spec.fmtSize, 0);
    Bytes body;
    // Room for the whole body at once: GCC 12 takes an insert after the
    // first tag for a write past the end.
    body.reserve(4 + spec.between.size() + 8 + fmt.size() + 8 + spec.data.size());
    PutTag(body, "WAVE");
    if (!spec.fmtFirst) body.insert(body.end(), spec.between.begin(), spec.between.end());
    Bytes fmtChunk = Chunk("fmt ", fmt);
    // Overwrites only the four size bytes behind the tag; the chunk keeps its real length, so the
    // header can disagree with what follows.
    if (spec.fmtSizeField >= 0)
        for (int i = 0; i < 4; ++i) fmtChunk[4 + i] = static_cast<std::uint8_t>(spec.fmtSizeField >> (8 * i));
    body.insert(body.end(), fmtChunk.begin(), fmtChunk.end());
    if (spec.fmtFirst) body.insert(body.end(), spec.between.begin(), spec.between.end());
    // Written by hand rather than through Chunk, so the stated size can be false and odd-sized
    // data gets no pad byte.
    PutTag(body, "data");
    PutU32(body, spec.dataSizeField < 0 ? static_cast<std::uint32_t>(spec.data.size())
                                        : static_cast<std::uint32_t>(spec.dataSizeField));
    body.insert(body.end(), spec.data.begin(), spec.data.end());
    Bytes out;
    PutTag(out, "RIFF");
    // Counts "WAVE" and all that follows, but not the eight bytes of tag and size in front.
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes CountingFrames(std::uint32_t first, std::uint32_t count) {
    Bytes out;
    out.reserve(count * 4);
    for (std::uint32_t i = first; i < first + count; ++i) {
        // Fifteen bits keep the left sample from going negative. Frame 40000 is stored as 7232 and
        // 1, and FrameNumber joins them again as 7232 + 32768.
        PutU16(out, i & 0x7FFF);
        PutU16(out, i >> 15);
    }
    return out;
}

std::uint32_t FrameNumber(std::int16_t left, std::int16_t right) {
    return static_cast<std::uint32_t>(left & 0x7FFF) | (static_cast<std::uint32_t>(right) << 15);
}

std::uint32_t PackDataOffset(const std::vector<PackItem>& items, std::size_t index) {
    // A two-byte count, then 72 bytes an entry: 64 of name, 4 of offset, 4 of size. With two
    // entries the data starts at 146.
    std::uint32_t offset = 2 + 72 * static_cast<std::uint32_t>(items.size());
    for (std::size_t i = 0; i < index; ++i) offset += static_cast<std::uint32_t>(items[i].bytes.size());
    return offset;
}

Bytes MakePack(const std::vector<PackItem>& items) {
    Bytes out;
    PutU16(out, static_cast<std::uint32_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        char name[64] = {};
        // Shorter names are filled up with zeros; one of 64 characters or more is cut there and
        // has no terminator.
        std::memcpy(name, items[i].name.data(), std::min<std::size_t>(items[i].name.size(), 64));
        out.insert(out.end(), name, name + 64);
        PutU32(out, PackDataOffset(items, i));
        PutU32(out, static_cast<std::uint32_t>(items[i].bytes.size()));
    }
    for (const auto& item : items) out.insert(out.end(), item.bytes.begin(), item.bytes.end());
    return out;
}

void StartHeadlessSound() {
    platform::SelectBackend(platform::BackendKind::Headless);
    platform::faults::ClearAll();
    platform::headless::SetAudioLockstep(true);
    // The backend must be chosen before this. A device that already exists is kept, so repeated
    // calls initialise it once.
    if (!GetSoundDevice()->directSound) GetSoundDevice()->Init(nullptr);
    platform::headless::MessageBoxes();  // takes in boxes still queued by other threads
    platform::headless::ClearMessageBoxes();
    platform::headless::ClearMixedAudio();
}

std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : platform::headless::MessageBoxes()) texts.push_back(box.text);
    return texts;
}

// The lines of standard error that say a sound was refused.
std::vector<std::string> RefusalLines(const std::string& captured) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = captured.find("sound refused: ", at)) != std::string::npos) {
        // Without a closing newline this is npos: substr then takes the rest of the text, and the
        // next search finds nothing and ends the loop.
        const std::size_t end = captured.find('\n', at);
        lines.push_back(captured.substr(at, end - at));
        at = end;
    }
    return lines;
}

TempFolder::TempFolder() {
    previous_ = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "hm-sound-XXXXXX").string();
    // mkdtemp replaces the X's inside the string's own buffer, so pattern holds the real folder
    // name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
    std::filesystem::current_path(path_);
    std::filesystem::create_directory("data");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Leaves the folder before deleting it. The error_code overloads report failures without
    // throwing, which a destructor must not do.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::Write(const std::string& gamePath, const Bytes& bytes) const {
    std::FILE* f = std::fopen(platform::HostPath(gamePath.c_str()).c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + gamePath);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace soundtest
