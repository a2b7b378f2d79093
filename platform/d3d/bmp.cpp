/*
 * Turns a BMP file held in memory into a Picture of 32-bit pixels, alpha in the top byte, top row
 * first. DecodeBmp runs ReadHeader, ReadMasks, ReadPalette and FindPixels in that order; they fill
 * one Layout, and each relies on the bounds the earlier ones checked. DecodeRows then reads the
 * plain forms, whose extent is already known to fit, while DecodeRle checks its data against the
 * file's end as it goes. A step that fails puts its reason into a string and returns false, which
 * ends the chain.
 */
#include "platform/d3d/bmp.h"

#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "platform/d3d/d3dx9.h"

namespace platform::d3d {
namespace {

// Built from single bytes, so the host's byte order and the alignment of p don't matter.
std::uint32_t U16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Copies the bits unchanged, so a stored 0xFFFFFFFF becomes -1.
std::int32_t I32(const unsigned char* p) {
    std::int32_t v;
    std::uint32_t u = U32(p);
    std::memcpy(&v, &u, 4);
    return v;
}

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::size_t kFileHeader = 14;
constexpr std::uint64_t kCoreHeader = 12;
constexpr std::uint64_t kInfoHeader = 40;
// From this size on the header holds the red, green and blue masks itself;
// from the next one on, the alpha mask too.
constexpr std::uint64_t kHeaderWithMasks = 52;
constexpr std::uint64_t kHeaderWithAlphaMask = 56;

// One colour of a 16-bit or 32-bit pixel, widened to 8 bits by rounding
// (5 bits: 0 -> 0, 31 -> 255).  No mask: 0.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t most = 0;

    // Mask 0x7C00 gives shift 10 and most 31, the largest value the channel can hold.
    static Channel Of(std::uint32_t mask) {
        Channel c;
        c.mask = mask;
        if (mask != 0) {
            c.shift = std::countr_zero(mask);
            c.most = mask >> c.shift;
        }
        return c;
    }
    // True when the mask's set bits form one run: 7 & 8 is 0, but a mask with a gap such as binary
    // 101 gives 5 & 6 = 4. An empty mask passes too.
    bool Contiguous() const { return (most & (most + 1)) == 0; }
    std::uint32_t Of8Bits(std::uint32_t pixel) const {
        if (mask == 0) return 0;
        // 64 bits wide, because a mask may cover up to 32 bits and v * 255 would overflow 32.
        const std::uint64_t v = (pixel & mask) >> shift;
        // Adding half of most rounds to nearest: the 5-bit value 16 gives (4080 + 15) / 31 = 132.
        return static_cast<std::uint32_t>((v * 255 + most / 2) / most);
    }
};

// What the four header steps learn about the file, in 64-bit fields so that sums and products of
// sizes read from it don't wrap.
struct Layout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    std::uint32_t bits = 0;
    std::uint32_t compression = kBiRgb;
    std::uint64_t headerEnd = 0;  // the file header, the picture's header and masks after it
    std::uint64_t paletteEntrySize = 4;
    std::uint64_t paletteCount = 0;
    std::uint64_t pixelsAt = 0;
    std::uint32_t palette[256] = {};
    Channel red, green, blue, alpha;
};

// Always returns false, so a step can record its reason and fail in one return statement.
bool Refuse(std::string& why, std::string reason) {
    why = std::move(reason);
    return false;
}
bool Unsupported(std::string& why, const std::string& form) { return Refuse(why, "an unsupported BMP form: " + form); }
bool Damaged(std::string& why, const std::string& what) { return Refuse(why, "a damaged BMP: " + what); }

// Null for a number it has no name for; ReadHeader then prints the number itself.
const char* CompressionName(std::uint32_t compression) {
    switch (compression) {
        case kBiRle8: return "RLE8";
        case kBiRle4: return "RLE4";
        case kBiBitfields: return "bit fields";
        case 4: return "JPEG";
        case 5: return "PNG";
        default: return nullptr;
    }
}

// The picture's header: its size, form and where its pixels lie.
bool ReadHeader(const unsigned char* b, std::size_t size, Layout& l, std::string& why) {
    // The 4 bytes beyond the file header are the info header's own size field, which is read next.
    if (size < kFileHeader + 4 || b[0] != 'B' || b[1] != 'M') return Refuse(why, "not a BMP file");
    const std::uint64_t infoSize = U32(b + 14);
    // Accepts 12 bytes or anything from 40 up. With the length check that follows, this puts the
    // fixed fields read below, and the palette count at offset 46, inside the file.
    if (infoSize != kCoreHeader && infoSize < kInfoHeader)
        return Unsupported(why, "a header of " + std::to_string(infoSize) + " bytes");
    if (infoSize > size - kFileHeader) return Damaged(why, "its header runs past the end of the file");
    l.headerEnd = kFileHeader + infoSize;
    if (infoSize == kCoreHeader) {
        l.width = U16(b + 18);
        l.height = U16(b + 20);
        l.bits = U16(b + 24);
        // Core headers have 3-byte palette entries; ReadPalette also takes this 3 as the sign that
        // there is no colour count to read.
        l.paletteEntrySize = 3;
        if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 24)
            return Unsupported(why, std::to_string(l.bits) + " bits a pixel in a core header");
    } else {
        l.width = I32(b + 18);
        // Widened to 64 bits before the sign is dropped, so even the lowest 32-bit value can be
        // negated.
        const std::int64_t rawHeight = I32(b + 22);
        l.topDown = rawHeight < 0;
        l.height = l.topDown ? -rawHeight : rawHeight;
        l.bits = U16(b + 28);
        l.compression = U32(b + 30);
    }
    if (l.width < 1 || l.height < 1)
        return Damaged(why, "a size of " + std::to_string(l.width) + " x " + std::to_string(l.height) + " pixels");
    // Limits both sides before any row size or pixel count is multiplied out from them.
    if (l.width > kMaxPictureSize || l.height > kMaxPictureSize)
        return Unsupported(why, std::to_string(l.width) + " x " + std::to_string(l.height) + " pixels, beyond " +
                                    std::to_string(kMaxPictureSize));
    const bool formOk = (l.compression == kBiRgb && (l.bits == 1 || l.bits == 4 || l.bits == 8 || l.bits == 16 ||
                                                     l.bits == 24 || l.bits == 32)) ||
                        (l.compression == kBiRle8 && l.bits == 8) || (l.compression == kBiRle4 && l.bits == 4) ||
                        (l.compression == kBiBitfields && (l.bits == 16 || l.bits == 32));
    if (!formOk) {
        const char* name = CompressionName(l.compression);
        std::string form = std::to_string(l.bits) + " bits a pixel";
        if (l.compression != kBiRgb)
            form += name ? std::string(" with ") + name + " compression"
                         : " with compression " + std::to_string(l.compression);
        return Unsupported(why, form);
    }
    // Only the two run-length forms get here, and both have a name, so CompressionName cannot
    // return null.
    if (l.topDown && l.compression != kBiRgb && l.compression != kBiBitfields)
        return Unsupported(why, std::string(CompressionName(l.compression)) + " stored top-down");
    return true;
}

// The masks of 16 and 32 bits a pixel: 5-5-5 and 8-8-8 unless given.
bool ReadMasks(const unsigned char* b, std::size_t size, Layout& l, std::string& why) {
    // Palette and 24-bit pictures get the 8-8-8 masks as well, but DecodeRows doesn't use them
    // there. The alpha mask stays 0, which makes the pixels opaque.
    if (l.compression != kBiBitfields) {
        if (l.bits == 16) {
            l.red = Channel::Of(0x7C00);
            l.green = Channel::Of(0x03E0);
            l.blue = Channel::Of(0x001F);
        } else {
            l.red = Channel::Of(0xFF0000);
            l.green = Channel::Of(0x00FF00);
            l.blue = Channel::Of(0x0000FF);
        }
        return true;
    }
    const std::uint64_t infoSize = l.headerEnd - kFileHeader;
    // A 40-byte header is followed by the three masks; later headers hold them.
    std::uint64_t masksAt = l.headerEnd;
    if (infoSize >= kHeaderWithMasks) {
        // Masks inside the header start at byte 54 of the file, right after its first 40 bytes.
        masksAt = kFileHeader + kInfoHeader;
    } else {
        if (size - l.headerEnd < 12) return Damaged(why, "its colour masks run past the end of the file");
        // The masks now count as part of the header, so FindPixels neither accepts pixels that
        // start within them nor places them there by default.
        l.headerEnd += 12;
    }
    l.red = Channel::Of(U32(b + masksAt));
    l.green = Channel::Of(U32(b + masksAt + 4));
    l.blue = Channel::Of(U32(b + masksAt + 8));
    if (infoSize >= kHeaderWithAlphaMask) l.alpha = Channel::Of(U32(b + masksAt + 12));
    const Channel* all[] = {&l.red, &l.green, &l.blue, &l.alpha};
    std::uint32_t seen = 0;
    // The seen bits collect the masks checked so far, so any bit claimed twice is caught. Empty
    // masks pass, and their channel reads as 0, or as opaque for alpha.
    for (const Channel* c : all) {
        if (!c->Contiguous() || (c->mask & seen) != 0 || (l.bits == 16 && c->mask > 0xFFFF))
            return Damaged(why, "its colour masks overlap, have gaps or pass the pixel's bits");
        seen |= c->mask;
    }
    return true;
}

// The palette of 1, 4 and 8 bits a pixel, opaque; entries it lacks are black.
bool ReadPalette(const unsigned char* b, std::size_t size, Layout& l, std::string& why) {
    // Filling all 256 entries first means that any index a pixel can hold finds a colour, however
    // short the file's palette is.
    for (std::uint32_t& c : l.palette) c = 0xFF000000u;
    if (l.bits > 8) return true;
    const std::uint64_t most = 1u << l.bits;
    const std::uint64_t used = l.paletteEntrySize == 3 ? 0 : U32(b + 46);
    // At 4 bits a pixel most is 16: a stored count of 0 or 20 is taken as 16, a count of 10 as 10.
    l.paletteCount = (used == 0 || used > most) ? most : used;
    if (l.paletteCount * l.paletteEntrySize > size - l.headerEnd)
        return Damaged(why, "its palette runs past the end of the file");
    for (std::uint64_t i = 0; i < l.paletteCount; ++i) {
        const unsigned char* e = b + l.headerEnd + i * l.paletteEntrySize;  // blue, green, red (, reserved)
        l.palette[i] = 0xFF000000u | (static_cast<std::uint32_t>(e[2]) << 16) |
                       (static_cast<std::uint32_t>(e[1]) << 8) | e[0];
    }
    return true;
}

bool FindPixels(const unsigned char* b, std::size_t size, Layout& l, std::string& why) {
    const std::uint64_t offBits = U32(b + 10);
    // An offset of 0 means that the pixels follow the palette directly.
    l.pixelsAt = offBits != 0 ? offBits : l.headerEnd + l.paletteCount * l.paletteEntrySize;
    if (l.pixelsAt < l.headerEnd || l.pixelsAt > size) return Damaged(why, "its pixels begin outside the file");
    // The length of run-length data isn't known until it is decoded, so DecodeRle does the
    // checking.
    if (l.compression == kBiRle8 || l.compression == kBiRle4) return true;
    // Rows are padded to whole 4-byte words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(l.width) * l.bits + 31) / 32) * 4;
    if (stride * static_cast<std::uint64_t>(l.height) > size - l.pixelsAt)
        return Damaged(why, "its pixel rows run past the end of the file");
    return true;
}

// Does no bounds checks of its own: FindPixels has shown that all rows lie in the file, and
// DecodeBmp has sized out.pixels to width times height.
void DecodeRows(const unsigned char* b, const Layout& l, Picture& out) {
    const std::uint64_t stride = ((static_cast<std::uint64_t>(l.width) * l.bits + 31) / 32) * 4;
    for (std::int64_t row = 0; row < l.height; ++row) {
        // Unless stored top-down, the file's first row is the picture's lowest: of 4 rows, output
        // row 0 comes from file row 3.
        const std::int64_t fileRow = l.topDown ? row : l.height - 1 - row;
        const unsigned char* src = b + l.pixelsAt + static_cast<std::uint64_t>(fileRow) * stride;
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(row) * l.width;
        for (std::int64_t x = 0; x < l.width; ++x) {
            std::uint32_t pixel = 0;
            // The palette and 24-bit cases write the pixel and continue with the next x; 16 and 32
            // bits break out to the mask step below.
            switch (l.bits) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
                case 1: dst[x] = l.palette[(src[x / 8] >> (7 - x % 8)) & 1]; continue;
                case 4: dst[x] = l.palette[(src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF]; continue;
                case 8: dst[x] = l.palette[src[x]]; continue;
                case 24: {
                    const unsigned char* p = src + x * 3;
                    dst[x] = 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) |
                             (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
                    continue;
                }
                case 16: pixel = U16(src + x * 2); break;
                default: pixel = U32(src + x * 4); break;
            }
            const std::uint32_t a = l.alpha.mask != 0 ? l.alpha.Of8Bits(pixel) : 0xFF;
            dst[x] = (a << 24) | (l.red.Of8Bits(pixel) << 16) | (l.green.Of8Bits(pixel) << 8) | l.blue.Of8Bits(pixel);
        }
    }
}

// RLE8 and RLE4, rows from the bottom: a count and a value draw a run; a
// zero count escapes to the end of the row (0), of the picture (1), a delta
// right and up (2, two bytes), or an absolute run of that many pixels whose
// bytes are padded to a whole 16-bit word.  A run may go on past the width,
// as encoders that code each row over its padded width write it: the pixels
// there are no part of the picture and are dropped.  Damaged is data past
// the picture's last row or past the file; the data ends with the end of
// the picture (or with the end of its last row).
bool DecodeRle(const unsigned char* b, std::size_t size, const Layout& l, Picture& out, std::string& why) {
    const bool four = l.compression == kBiRle4;
    const std::string name = four ? "RLE4" : "RLE8";
    std::uint64_t at = l.pixelsAt;
    std::int64_t x = 0;  // past the width while a run goes on into the row's padding
    std::int64_t y = 0;  // from the bottom
    // Callers must make sure that y is below the height, since only x is checked here. x moves on
    // even for a dropped pixel.
    auto put = [&](std::uint32_t index) {
        if (x < l.width)
            out.pixels[static_cast<std::size_t>(l.height - 1 - y) * static_cast<std::size_t>(l.width) +
                       static_cast<std::size_t>(x)] = l.palette[index];
        ++x;
    };
    for (;;) {
        // Each advance of at is checked first, so at never passes size and the subtraction cannot
        // wrap.
        if (size - at < 2) {
            // Without an end marker the data is complete only if it stops exactly after the end of
            // the last row.
            if (at == size && y == l.height && x == 0) return true;
            return Damaged(why, "its " + name + " data ends before the end of the picture");
        }
        const std::uint32_t count = b[at];
        const std::uint32_t value = b[at + 1];
        at += 2;
        if (count != 0) {
            if (y == l.height) return Damaged(why, "an " + name + " run lies past the picture's last row");
            // RLE4 alternates the two halves of the byte, high first: count 5 with value 0x12
            // draws 1, 2, 1, 2, 1.
            for (std::uint32_t i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value);
            continue;
        }
        switch (value) {
            case 0:
                if (y == l.height) return Damaged(why, "its " + name + " rows go past the picture");
                x = 0;
                ++y;
                break;
            // May come before every row is drawn; the pixels not reached keep the colour DecodeBmp
            // filled in.
            case 1: return true;
            case 2: {
                if (size - at < 2) return Damaged(why, "its " + name + " data ends before the end of the picture");
                const std::int64_t dx = b[at];
                const std::int64_t dy = b[at + 1];
                at += 2;
                // y may land on the height itself, one past the last row; a run drawn from there
                // is refused.
                if (x + dx > l.width || dy > l.height - y)
                    return Damaged(why, "an " + name + " delta moves past the picture");
                x += dx;
                y += dy;
                break;
            }
            default: {
                // An RLE4 run of 5 pixels takes 3 bytes, padded to 4. The value is at least 3
                // here, as 0 to 2 are the escapes above.
                const std::uint64_t bytes = four ? (value + 1) / 2 : value;
                const std::uint64_t padded = bytes + (bytes & 1);
                if (size - at < padded) return Damaged(why, "its " + name + " data ends before the end of the picture");
                if (y == l.height) return Damaged(why, "an " + name + " run lies past the picture's last row");
                for (std::uint32_t i = 0; i < value; ++i)
                    put(four ? (b[at + i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0xF : b[at + i]);
                at += padded;
                break;
            }
        }
    }
}

}  // namespace

// A failed header step leaves out as it was, while damaged run-length data empties it, so no
// half-drawn picture is handed back. The reason is written only if why is given, and not when
// memory runs out.
HRESULT DecodeBmp(const void* data, std::size_t size, Picture& out, std::string* why) {
    const auto* b = static_cast<const unsigned char*>(data);
    std::string reason;
    Layout l;
    const bool readable = b && ReadHeader(b, size, l, reason) && ReadMasks(b, size, l, reason) &&
                          ReadPalette(b, size, l, reason) && FindPixels(b, size, l, reason);
    if (!readable) {
        if (why) *why = b ? reason : "no data";
        return D3DXERR_INVALIDDATA;
    }
    const bool rle = l.compression == kBiRle8 || l.compression == kBiRle4;
    try {
        // Run-length data can skip pixels through deltas and early ends, so these start as palette
        // entry 0; DecodeRows overwrites every pixel.
        out.pixels.assign(static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height),
                          rle ? l.palette[0] : 0u);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    out.width = static_cast<int>(l.width);
    out.height = static_cast<int>(l.height);
    if (!rle) {
        DecodeRows(b, l, out);
    } else if (!DecodeRle(b, size, l, out, reason)) {
        out.pixels.clear();
        out.width = 0;
        out.height = 0;
        if (why) *why = reason;
        return D3DXERR_INVALIDDATA;
    }
    return D3D_OK;
}

}  // namespace platform::d3d
