/*
 * Builds the game's file formats in memory by appending little-endian values to a growing byte
 * vector, and reads whole files and pack directories back. The wider number writers all come down
 * to Put8, so the byte order is the same on every host. The stage and course builders only fill a
 * Record: a head with the first corner, and a payload in file order, which MakeRecordFile then
 * writes out one after another. SynthTone likewise returns bare samples, meant for the data of a
 * Wave that MakeWave wraps in chunks. No state is kept between calls.
 */
#include "tools/lib/assets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace hm::tools {

// ---- Byte helpers -----------------------------------------------------------

void Put8(Bytes& out, std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v)); }

// Put8 keeps only the low byte, so no masks are needed and higher bits of v are dropped: 0x12345
// is written as 45 23.
void Put16(Bytes& out, std::uint32_t v) {
    Put8(out, v);
    Put8(out, v >> 8);
}

void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

// The bits are copied with memcpy because reading a float through an integer pointer breaks the
// aliasing rules. 1.0f has the bits 0x3F800000 and is written as 00 00 80 3F.
void PutFloat(Bytes& out, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(out, bits);
}

void PutText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// The caller must make sure that two bytes can be read at p, since no length is known here; Get32
// needs four.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The upper half is made unsigned before the shift: as a promoted int, a half of 0x8000 or more
// would overflow into the sign.
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | static_cast<std::uint32_t>(Get16(p + 2)) << 16; }

// An existing file is emptied on opening, so a false result may leave a missing or partly written
// file, not the old contents.
bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // What is still buffered reaches the disk only now: a full disk may
    // refuse it here.
    file.close();
    // A failed write leaves its flag set through the close, so this one test covers both.
    return !file.fail();
}

// When the file cannot be opened, bytes keeps its old contents; otherwise they are replaced. An
// empty file gives an empty vector and true.
bool ReadFile(const std::string& path, Bytes& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// ---- Packs ------------------------------------------------------------------

namespace {
constexpr std::size_t kPackNameSize = 64;
constexpr std::size_t kPackEntrySize = 72;
}  // namespace

Bytes MakePack(const std::vector<PackItem>& items) {
    Bytes out;
    // ListPack reads this count as signed, so 32767 items are the most a pack can state.
    Put16(out, static_cast<std::uint32_t>(items.size()));
    // The directory's length is known before any data is placed, so offsets can be written in one
    // pass. Two items of 5 and 3 bytes: the first starts at 2 + 72 × 2 = 146, the second at 151.
    std::uint32_t offset = static_cast<std::uint32_t>(2 + kPackEntrySize * items.size());
    for (const PackItem& item : items) {
        std::size_t start = out.size();
        // Cutting at 63 bytes leaves room for at least one NUL. The resize counts from the entry's
        // start, so it pads a name of any length to exactly 64 bytes.
        PutText(out, item.name.substr(0, kPackNameSize - 1));
        out.resize(start + kPackNameSize, 0);
        Put32(out, offset);
        Put32(out, static_cast<std::uint32_t>(item.data.size()));
        offset += static_cast<std::uint32_t>(item.data.size());
    }
    for (const PackItem& item : items) out.insert(out.end(), item.data.begin(), item.data.end());
    return out;
}

bool ListPack(const Bytes& pack, std::vector<PackListing>& entries) {
    entries.clear();
    if (pack.size() < 2) return false;
    // The count is signed: 0xFFFF becomes -1, the loop does not run, and the result is an empty
    // list and true.
    int count = static_cast<std::int16_t>(Get16(pack.data()));
    for (int i = 0; i < count; ++i) {
        std::size_t at = 2 + kPackEntrySize * static_cast<std::size_t>(i);
        // The bound is tested before the entry is touched. On false, the entries already read stay
        // in the list. Offset and size are passed on as stored, so callers must compare them with
        // the pack's length before using them.
        if (at + kPackEntrySize > pack.size()) return false;
        const std::uint8_t* e = pack.data() + at;
        PackListing entry;
        // A name that fills all 64 bytes has no NUL; strnlen then stops at the field's end instead
        // of running into the offset.
        entry.name.assign(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), kPackNameSize));
        entry.offset = Get32(e + 64);
        entry.size = Get32(e + 68);
        entries.push_back(entry);
    }
    return true;
}

// ---- BMP pictures -----------------------------------------------------------

Bmp::Bmp(int w, int h, int bits, std::uint32_t fill)
    : width(w), height(h), bitCount(bits), pixels(static_cast<std::size_t>(w) * h, fill) {}

void Bmp::FillRect(int x, int y, int w, int h, std::uint32_t value) {
    // The right and bottom edges are exclusive. In a picture 10 wide, x = -2 and w = 5 give x0 = 0
    // and x1 = 3, so columns 0 to 2 are filled.
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
    for (int row = y0; row < y1; ++row)
        std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(row) * width + x0,
                  pixels.begin() + static_cast<std::ptrdiff_t>(row) * width + x1, value);
}

Bytes MakeBmp(const Bmp& bmp) {
    const int bits = bmp.bitCount;
    const std::size_t paletteEntries = bits <= 8 ? std::size_t{1} << bits : 0;
    // Rows are rounded up to whole 32-bit units. Three pixels of 24 bits are 72 bits: (72 + 31) /
    // 32 = 3 units, so 12 bytes, of which 9 hold pixels.
    const std::size_t stride = ((static_cast<std::size_t>(bmp.width) * bits + 31) / 32) * 4;
    const std::size_t imageSize = stride * static_cast<std::size_t>(bmp.height);
    const std::size_t dataOffset = 14 + 40 + 4 * paletteEntries;

    Bytes out;
    out.reserve(dataOffset + imageSize);
    PutText(out, "BM");
    Put32(out, static_cast<std::uint32_t>(dataOffset + imageSize));
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(dataOffset));
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(bmp.width));
    Put32(out, static_cast<std::uint32_t>(bmp.topDown ? -bmp.height : bmp.height));
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(bits));
    Put32(out, 0);  // BI_RGB
    Put32(out, static_cast<std::uint32_t>(imageSize));
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    // A colour count of 0 stands for the full palette of the bit depth, so the loop below has to
    // write every entry, even those missing from bmp.palette.
    Put32(out, 0);
    Put32(out, 0);
    for (std::size_t i = 0; i < paletteEntries; ++i) {
        std::uint32_t c = i < bmp.palette.size() ? bmp.palette[i] : 0;
        Put8(out, c);
        Put8(out, c >> 8);
        Put8(out, c >> 16);
        Put8(out, c >> 24);
    }

    Bytes row(stride);
    for (int r = 0; r < bmp.height; ++r) {
        // Pixels are held top row first, so a bottom-up file walks them backwards: with a height
        // of 3, rows 2, 1, 0.
        const int y = bmp.topDown ? r : bmp.height - 1 - r;
        // The buffer is shared by all rows, and the 1 and 4 bit cases only OR into it, so bits of
        // the previous row would show through without this. It also keeps the padding bytes 0.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < bmp.width; ++x) {
            const std::uint32_t v = bmp.At(x, y);
            switch (bits) {
            case 1:
                // The leftmost pixel takes the highest bit: x = 10 lands in byte 1, bit 5. With 4
                // bits, an even x takes the upper half of the byte.
                row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8));
                break;
            case 4:
                row[x / 2] |= static_cast<std::uint8_t>((v & 15) << (x % 2 ? 0 : 4));
                break;
            case 8:
                row[x] = static_cast<std::uint8_t>(v);
                break;
            case 24:
                row[3 * x] = static_cast<std::uint8_t>(v);
                row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
                break;
            default:  // 32
                row[4 * x] = static_cast<std::uint8_t>(v);
                row[4 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                row[4 * x + 2] = static_cast<std::uint8_t>(v >> 16);
                row[4 * x + 3] = static_cast<std::uint8_t>(v >> 24);
                break;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// ---- Colour tables ----------------------------------------------------------

Bytes MakeColourTable(const std::array<std::uint32_t, 256>& colours) {
    Bytes out;
    out.reserve(1024);
    for (std::uint32_t c : colours) Put32(out, c);
    return out;
}

// ---- RIFF WAVE --------------------------------------------------------------

namespace {
void PutChunk(Bytes& out, const std::string& tag, const Bytes& body) {
    // A tag shorter than four characters is filled with spaces and a longer one is cut, as the
    // field must be four bytes wide.
    PutText(out, (tag + "    ").substr(0, 4));
    Put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}
}  // namespace

Bytes MakeWave(const Wave& wave) {
    Bytes fmt;
    Put16(fmt, wave.formatTag);
    Put16(fmt, wave.channels);
    Put32(fmt, wave.sampleRate);
    Put32(fmt, wave.AvgBytesPerSec());
    Put16(fmt, wave.BlockAlign());
    Put16(fmt, wave.bitsPerSample);
    // The extra bytes belong to the chunk's body, so its stated size grows with them: fmtExtra = 2
    // gives 18.
    fmt.resize(fmt.size() + wave.fmtExtra, 0);

    Bytes out;
    PutText(out, "RIFF");
    Put32(out, 0);  // patched below
    PutText(out, "WAVE");
    for (const WaveChunk& c : wave.before) PutChunk(out, c.tag, c.body);
    PutChunk(out, "fmt ", fmt);
    for (const WaveChunk& c : wave.between) PutChunk(out, c.tag, c.body);
    if (wave.hasData) PutChunk(out, "data", wave.data);
    for (const WaveChunk& c : wave.after) PutChunk(out, c.tag, c.body);
    // The size leaves out the "RIFF" tag and the size field itself. With a 16-byte format and 100
    // bytes of data the file has 12 + 24 + 108 = 144 bytes, and 136 is stored. It is patched in
    // place because Put32 can only append.
    const std::uint32_t riffSize = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    return out;
}

Bytes SynthTone(const Wave& format, double hz, std::uint32_t frames, double amplitude, std::uint32_t fadeIn,
                std::uint32_t fadeOut, std::int64_t firstFrame) {
    const double twoPi = 6.283185307179586;
    Bytes out;
    out.reserve(static_cast<std::size_t>(frames) * format.BlockAlign());
    for (std::uint32_t i = 0; i < frames; ++i) {
        double gain = amplitude;
        // With fadeIn = 4 the first gains are 0, 0.25, 0.5 and 0.75 of the amplitude; the fade out
        // mirrors this and ends at 0. A fade of 0 never meets its condition, so there is no
        // division by zero. Fades that overlap multiply.
        if (i < fadeIn) gain *= static_cast<double>(i) / fadeIn;
        if (frames - 1 - i < fadeOut) gain *= static_cast<double>(frames - 1 - i) / fadeOut;
        // Time runs from firstFrame, so a tone made in pieces joins without a jump in phase: after
        // 1000 frames, the next piece starts with firstFrame = 1000.
        const double t = static_cast<double>(firstFrame + i) / format.sampleRate;
        const double s = gain * std::sin(twoPi * hz * t);
        for (int ch = 0; ch < format.channels; ++ch) {
            if (format.bitsPerSample == 8) {
                // Silence is 128 and full swing covers 1 to 255. An amplitude above 1 would wrap:
                // s = 1.01 rounds to 256, which is stored as 0.
                Put8(out, static_cast<std::uint32_t>(std::lround(128.0 + 127.0 * s)));
            } else {
                Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(32767.0 * s))));
            }
        }
    }
    return out;
}

// ---- Stage and race course files --------------------------------------------

Bytes MakeRecordFile(const std::vector<Record>& records, const char* countText) {
    Bytes out;
    char count[16];
    if (countText) {
        // Pads with spaces or cuts to exactly four characters: "7" becomes "7" and three spaces,
        // "12345" becomes "1234".
        std::snprintf(count, sizeof count, "%-4.4s", countText);
    } else {
        // The remainder keeps the field at four digits, so the count is true up to 9999 records.
        std::snprintf(count, sizeof count, "%04u", static_cast<unsigned>(records.size() % 10000));
    }
    out.insert(out.end(), count, count + 4);
    for (const Record& r : records) {
        Put32(out, static_cast<std::uint32_t>(r.type));
        PutFloat(out, r.x);
        PutFloat(out, r.y);
        PutFloat(out, r.z);
        Put32(out, 0);
        // No payload length is stored, so a reader must know it from the type. A payload of the
        // wrong size would shift every record after it.
        out.insert(out.end(), r.payload.begin(), r.payload.end());
    }
    return out;
}

// These sizes must stay in step with the stage builders below. The first corner is in the record's
// head, so a triangle's payload has two corners (24 bytes) and a quad's has three (36).
std::size_t StagePayloadSize(std::int32_t type) {
    switch (type) {
    case 1: return 4;
    case 2: case 8: case 10: case 11: return 8;
    case 3: case 9: return 24;
    case 4: return 12;
    case 5: case 7: case 12: return 36;
    default: return 0;
    }
}

namespace {
Record Head(std::int32_t type, Corner c0) { return Record{type, c0.x, c0.y, c0.z, {}}; }

void PutCorner(Bytes& out, Corner c) {
    PutFloat(out, c.x);
    PutFloat(out, c.y);
    PutFloat(out, c.z);
}

Record Extent(std::int32_t type, Corner c0, float xMax, float zMax) {
    Record r = Head(type, c0);
    PutFloat(r.payload, xMax);
    PutFloat(r.payload, zMax);
    return r;
}

// The words follow the two floats in the order listed, so the order in each caller's braces is the
// file's layout.
Record ExtentAnd(std::int32_t type, Corner c0, float xMax, float zMax, std::initializer_list<std::int16_t> words) {
    Record r = Extent(type, c0, xMax, zMax);
    for (std::int16_t w : words) Put16(r.payload, static_cast<std::uint16_t>(w));
    return r;
}
}  // namespace

Record StagePicture(std::int16_t picture, std::int16_t cell) {
    Record r = Head(1, {});
    Put16(r.payload, static_cast<std::uint16_t>(picture));
    Put16(r.payload, static_cast<std::uint16_t>(cell));
    return r;
}

Record StageBox(std::int32_t type, Corner c0, float xMax, float zMax) { return Extent(type, c0, xMax, zMax); }

// The type is not checked against the shape: a quad's type passed here would still get 24 bytes,
// where StagePayloadSize says 36.
Record StageTriangle(std::int32_t type, Corner c0, Corner c1, Corner c2) {
    Record r = Head(type, c0);
    PutCorner(r.payload, c1);
    PutCorner(r.payload, c2);
    return r;
}

Record StageAxisWall(Corner c0, float extent, float top, std::int32_t orientation) {
    Record r = Head(4, c0);
    PutFloat(r.payload, extent);
    PutFloat(r.payload, top);
    Put32(r.payload, static_cast<std::uint32_t>(orientation));
    return r;
}

Record StageQuad(std::int32_t type, Corner c0, Corner c1, Corner c2, Corner c3) {
    Record r = Head(type, c0);
    PutCorner(r.payload, c1);
    PutCorner(r.payload, c2);
    PutCorner(r.payload, c3);
    return r;
}

Record StageBare(std::int32_t type, Corner c0) { return Head(type, c0); }

Record CourseTarget(Corner c0, float xMax, float zMax, std::int16_t ratingLimit, std::int16_t chance,
                    std::int16_t section, std::int16_t lane) {
    return ExtentAnd(1, c0, xMax, zMax, {ratingLimit, chance, section, lane});
}

Record CourseSection(Corner c0, float xMax, float zMax, std::int16_t section, std::int16_t lane) {
    return ExtentAnd(2, c0, xMax, zMax, {section, lane});
}

Record CourseJump(Corner c0, float xMax, float zMax, std::int16_t ratingLimit, std::int16_t chance,
                  std::int16_t action) {
    // The fourth word is a constant 0 and brings the payload to 16 bytes, the same as
    // CourseTarget's.
    return ExtentAnd(3, c0, xMax, zMax, {ratingLimit, chance, action, 0});
}

Record CourseUnread4(Corner c0, float xMax, float zMax, std::int16_t a, std::int16_t b) {
    return ExtentAnd(4, c0, xMax, zMax, {a, b});
}

Record CourseNoDash(Corner c0, float xMax, float zMax) { return Extent(5, c0, xMax, zMax); }

Record CourseNoAttack(Corner c0, float xMax, float zMax) { return Extent(6, c0, xMax, zMax); }

Record CourseBare(std::int32_t type, Corner c0) { return Head(type, c0); }

}  // namespace hm::tools
