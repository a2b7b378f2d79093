/*
 * Finds, band by band, draws whose pixels later draws fully overwrite, and tells whether a box of
 * texels is wholly opaque. For each band the layers are walked from last to first: each is tested
 * against the cover gathered from those after it, and adds its own cover only if it is not left
 * out. Separately, Build packs one bit per block of texels, which AllOpaque then reads together
 * with the texels themselves, so Build must run first and again after the texels change.
 */
#include "platform/d3d/covered_draws.h"

#include <algorithm>

namespace platform::d3d {

namespace {

// The stretch of columns covered on each row of a band, from the last layer back.
class BandCover {
public:
    // Each row starts as 1..0, an empty stretch: no box with x0 <= x1 fits inside it, so Hides
    // needs no separate test for empty rows.
    BandCover(int top, int bottom) : top_(top), bottom_(bottom), lo_(bottom - top + 1, 1), hi_(bottom - top + 1, 0) {}

    bool Hides(const PixelBox& box) const {
        if (box.x0 > box.x1) return true;
        for (int y = std::max(box.y0, top_); y <= std::min(box.y1, bottom_); ++y)
            if (box.x0 < lo_[y - top_] || box.x1 > hi_[y - top_]) return false;
        return true;
    }

    // Joins the box's columns to each row's stretch where they touch it;
    // elsewhere the longer of the two stays.
    void Add(const PixelBox& box) {
        if (box.x0 > box.x1) return;
        for (int y = std::max(box.y0, top_); y <= std::min(box.y1, bottom_); ++y) {
            int& lo = lo_[y - top_];
            int& hi = hi_[y - top_];
            // Adjacent columns count as touching: 0..9 and 10..19 join to 0..19. A gap must not be
            // bridged, or uncovered columns would pass for covered.
            if (lo > hi || (box.x0 <= hi + 1 && box.x1 + 1 >= lo)) {
                const bool empty = lo > hi;
                lo = empty ? box.x0 : std::min(lo, box.x0);
                hi = empty ? box.x1 : std::max(hi, box.x1);
            } else if (box.x1 - box.x0 > hi - lo) {
                lo = box.x0;
                hi = box.x1;
            }
        }
    }

private:
    int top_, bottom_;
    std::vector<int> lo_, hi_;
};

}  // namespace

void FindCoveredDraws(const std::vector<DrawLayer>& layers, int bandRows, int height, std::vector<std::uint8_t>& covered) {
    const int bands = (height + bandRows - 1) / bandRows;
    const std::size_t n = layers.size();
    covered.assign(static_cast<std::size_t>(bands) * n, 0);
    for (int band = 0; band < bands; ++band) {
        // The last band may be short: height 50 with bandRows 16 gives 4 bands, the last being
        // rows 48..49.
        const int top = band * bandRows, bottom = std::min(top + bandRows, height) - 1;
        BandCover cover(top, bottom);
        for (std::size_t i = n; i-- > 0;) {
            const DrawLayer& layer = layers[i];
            if (layer.touches.y1 < top || layer.touches.y0 > bottom) continue;
            // Tested before its own cover is added, so a layer can't hide itself.
            if (!layer.keep && cover.Hides(layer.touches)) {
                covered[static_cast<std::size_t>(band) * n + i] = 1;
                continue;
            }
            cover.Add(layer.covers);
        }
    }
}

void OpaqueBlocks::Build(const std::uint32_t* texels, int width, int height, int pitch) {
    pitch_ = pitch;
    const int blocks = (width + kBlock - 1) / kBlock;
    words_ = (blocks + 63) / 64;
    bits_.assign(static_cast<std::size_t>(words_) * height, 0);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = texels + static_cast<std::size_t>(y) * pitch;
        std::uint64_t* bits = bits_.data() + static_cast<std::size_t>(y) * words_;
        for (int b = 0; b < blocks; ++b) {
            std::uint32_t all = 0xFFFFFFFFu;
            for (int x = b * kBlock; x < std::min(width, (b + 1) * kBlock); ++x) all &= row[x];
            // The AND keeps a top byte of 0xFF only if every texel in the block has alpha 255.
            if ((all >> 24) == 0xFF) bits[b / 64] |= std::uint64_t{1} << (b % 64);
        }
    }
}

bool OpaqueBlocks::AllOpaque(const std::uint32_t* texels, const PixelBox& box) const {
    // Whole blocks by their bits, the texels of blocks cut by the box one by one.
    const int firstWhole = (box.x0 + kBlock - 1) / kBlock, endWhole = (box.x1 + 1) / kBlock;
    for (int y = box.y0; y <= box.y1; ++y) {
        const std::uint32_t* row = texels + static_cast<std::size_t>(y) * pitch_;
        const std::uint64_t* bits = bits_.data() + static_cast<std::size_t>(y) * words_;
        std::uint32_t all = 0xFFFFFFFFu;
        // Box columns 5..40 give whole block 1 (16..31), with 5..15 and 32..40 read singly; 17..30
        // hold no whole block.
        if (firstWhole >= endWhole) {
            for (int x = box.x0; x <= box.x1; ++x) all &= row[x];
        } else {
            for (int x = box.x0; x < firstWhole * kBlock; ++x) all &= row[x];
            for (int x = endWhole * kBlock; x <= box.x1; ++x) all &= row[x];
            for (int b = firstWhole; b < endWhole; b = (b / 64 + 1) * 64) {
                const int upTo = std::min(endWhole, (b / 64 + 1) * 64);  // blocks b..upTo-1 of one word
                const int n = upTo - b;
                // A full word is handled apart because shifting a 64-bit value by 64 is undefined.
                // Blocks 60..69 take two steps: 4 bits from bit 60, then 6 from bit 0.
                const std::uint64_t mask = (n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1) << (b % 64);
                if ((bits[b / 64] & mask) != mask) return false;
            }
        }
        if ((all >> 24) != 0xFF) return false;
    }
    return true;
}

}  // namespace platform::d3d
