// Writers of the game's file formats: packs (.vuk), BMP pictures, colour
// tables, RIFF WAVE sounds, stage files (.stg) and race course files (.rcd).
// The data generator builds the placeholder data set with them and tests
// build small fixtures with them.  Every writer returns the file's bytes
// exactly as the game reads them, little-endian, with nothing added.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hm::tools {

using Bytes = std::vector<std::uint8_t>;

// ---- Byte helpers -----------------------------------------------------------

void Put8(Bytes& out, std::uint32_t v);
void Put16(Bytes& out, std::uint32_t v);
void Put32(Bytes& out, std::uint32_t v);
void PutFloat(Bytes& out, float v);
void PutText(Bytes& out, const std::string& text);  // the characters, no terminator
std::uint16_t Get16(const std::uint8_t* p);
std::uint32_t Get32(const std::uint8_t* p);

// False when the file cannot be made or not every byte reached it (a full
// disk).
bool WriteFile(const std::string& path, const Bytes& bytes);
bool ReadFile(const std::string& path, Bytes& bytes);

// ---- Packs ------------------------------------------------------------------
//
// An int16 entry count, the directory of 72-byte entries (a NUL-padded name of
// 64 bytes, the uint32 offset of the data from the start of the file, the
// uint32 size), then the entries' bytes one after another in directory order.

struct PackItem {
    std::string name;  // at most 63 bytes
    Bytes data;
};

Bytes MakePack(const std::vector<PackItem>& items);

struct PackListing {
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// The directory of a pack; false when the bytes are too short for the count
// or the directory it states.
bool ListPack(const Bytes& pack, std::vector<PackListing>& entries);

// ---- BMP pictures -----------------------------------------------------------
//
// BITMAPFILEHEADER, a 40-byte BITMAPINFOHEADER (BI_RGB, biClrUsed 0), for 1,
// 4 and 8 bits the whole palette of 2, 16 or 256 entries (bytes blue, green,
// red and the entry's top byte), then the rows padded to four bytes, the
// bottom row first unless topDown (a negative biHeight).

struct Bmp {
    int width = 0;
    int height = 0;
    int bitCount = 24;     // 1, 4, 8, 24 or 32
    bool topDown = false;
    // 0xAARRGGBB per entry (1, 4 and 8 bits); missing entries are written as 0.
    std::vector<std::uint32_t> palette;
    // width × height values, the top row first: palette indices for 1, 4 and
    // 8 bits, 0xAARRGGBB colours for 24 bits (alpha dropped) and 32 bits (the
    // top byte written as the fourth byte).
    std::vector<std::uint32_t> pixels;

    Bmp() = default;
    Bmp(int w, int h, int bits, std::uint32_t fill = 0);
    std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void FillRect(int x, int y, int w, int h, std::uint32_t value);  // clipped to the picture
};

Bytes MakeBmp(const Bmp& bmp);

// Offsets into a BMP file that fixtures like to poke at.
constexpr std::size_t kBmpBitCountOffset = 28;  // uint16 biBitCount
constexpr std::size_t kBmpPaletteOffset = 54;   // 14 + biSize

// ---- Colour tables ----------------------------------------------------------
//
// 1024 bytes: 256 little-endian 0xAARRGGBB colours (bytes blue, green, red,
// alpha); entry i replaces colour i of an 8-bit picture's palette.

Bytes MakeColourTable(const std::array<std::uint32_t, 256>& colours);

// ---- RIFF WAVE --------------------------------------------------------------
//
// "RIFF", the size of the rest, "WAVE", the chunks before the format (none in
// a file the game accepts), "fmt " with the 16 bytes of the format and
// fmtExtra zero bytes, the chunks between format and data, "data" and the
// samples, the chunks after.  Extra chunks are written exactly as given, with
// no pad byte after an odd size: the game's reader also takes files that
// leave it out, as some writers do.

struct WaveChunk {
    std::string tag;  // four characters
    Bytes body;
};

struct Wave {
    std::uint16_t formatTag = 1;  // PCM
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 22050;
    std::uint16_t bitsPerSample = 16;
    std::uint32_t fmtExtra = 0;
    std::vector<WaveChunk> before;
    std::vector<WaveChunk> between;
    bool hasData = true;
    Bytes data;
    std::vector<WaveChunk> after;

    std::uint16_t BlockAlign() const { return static_cast<std::uint16_t>(channels * bitsPerSample / 8); }
    std::uint32_t AvgBytesPerSec() const { return sampleRate * BlockAlign(); }
};

Bytes MakeWave(const Wave& wave);

// Sample frames of a sine tone in the wave's format (8-bit unsigned around
// 128 or 16-bit signed, every channel alike), amplitude 0..1: frames of it,
// the first being frame firstFrame of a tone whose phase is 0 at frame 0,
// with linear fades over the first fadeIn and the last fadeOut frames.
Bytes SynthTone(const Wave& format, double hz, std::uint32_t frames, double amplitude,
                std::uint32_t fadeIn = 0, std::uint32_t fadeOut = 0, std::int64_t firstFrame = 0);

// ---- Stage and race course files --------------------------------------------
//
// Both are four ASCII decimal digits of the record count, then the records:
// int32 type, float x, y, z, four ignored bytes (written 0), the payload.

struct Record {
    std::int32_t type = 0;
    float x = 0, y = 0, z = 0;
    Bytes payload;
};

struct Corner {
    float x = 0, y = 0, z = 0;
};

// The file; countText replaces the four count characters when given (any
// four characters, for files that state a wrong or odd count).
Bytes MakeRecordFile(const std::vector<Record>& records, const char* countText = nullptr);

// Payload bytes of a stage object type: 4, 8, 24, 12, 36 or 0.
std::size_t StagePayloadSize(std::int32_t type);

// Stage objects (.stg).
Record StagePicture(std::int16_t picture, std::int16_t cell);                        // type 1
Record StageBox(std::int32_t type, Corner c0, float xMax, float zMax);               // 2, 8, 10, 11
Record StageTriangle(std::int32_t type, Corner c0, Corner c1, Corner c2);            // 3, 9
Record StageAxisWall(Corner c0, float extent, float top, std::int32_t orientation);  // 4
Record StageQuad(std::int32_t type, Corner c0, Corner c1, Corner c2, Corner c3);     // 5, 7, 12
Record StageBare(std::int32_t type, Corner c0);                                      // 6 and others

// Race course zones (.rcd).
Record CourseTarget(Corner c0, float xMax, float zMax, std::int16_t ratingLimit, std::int16_t chance,
                    std::int16_t section, std::int16_t lane);                            // type 1
Record CourseSection(Corner c0, float xMax, float zMax, std::int16_t section, std::int16_t lane);  // 2
Record CourseJump(Corner c0, float xMax, float zMax, std::int16_t ratingLimit, std::int16_t chance,
                  std::int16_t action);                                                  // 3
Record CourseUnread4(Corner c0, float xMax, float zMax, std::int16_t a, std::int16_t b);  // 4
Record CourseNoDash(Corner c0, float xMax, float zMax);                                 // 5
Record CourseNoAttack(Corner c0, float xMax, float zMax);                               // 6
Record CourseBare(std::int32_t type, Corner c0);                                        // 7, no payload

}  // namespace hm::tools
