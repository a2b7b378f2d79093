#include "platform/d3d/rasterizer_sample_avx512.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <algorithm>
#include <array>
#endif

namespace platform::d3d {

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// A row's samples come from two steps, as in the AVX2 sampler: first, once
// per texel column, the column's two texels weighted by rows,
// V = c0 (256 - fy) + c1 fy per channel; then per pixel the two columns'
// sums weighted by fx, (V0 (256 - fx) + V1 fx + 32768) >> 16, exactly the
// two-step sum of the direct way.  The columns are kept one plane a channel
// in signed 16 bits as V - 32640: one multiply-add then gives
// V0 (256 - fx) + V1 fx + 32768 - 2^23, whose third byte is the sample
// with its top bit flipped.
#define HM_AVX512 __attribute__((target("avx512f,avx512bw")))

constexpr int kStep = 16;                        // pixels a step
constexpr int kBatch = 256;                      // pixels whose columns are weighed at once
constexpr std::int64_t kMostTexelsAPixel = 2 * 65536;
constexpr int kMostColumns = 2 * kBatch + 1;     // a batch's columns at two texels a pixel
constexpr int kWindow = 32;                      // the columns one step's pixels are gathered from
constexpr int kPlaneLength = (kMostColumns + 15) / 16 * 16 + kWindow;
constexpr std::int64_t kReach = std::int64_t{1} << 29;  // 8192 texels, in 16.16
constexpr int kWidest = 8192;

// Sixteen pixels at 16.16 positions up to two texels apart span at most 32
// columns: a window of one step.  The positions, kept in 32 bits from the
// batch's first column, stay within 2^30.
static_assert((kStep - 1) * kMostTexelsAPixel / 65536 + 2 <= kWindow);
static_assert(kReach + std::int64_t{kWidest} * 65536 + kBatch * kMostTexelsAPixel < (std::int64_t{1} << 31));

// Blue, green, red and alpha one after the other, with room before each for
// the upper half of a register stored by a mask (beside the lower).
struct Planes {
    static constexpr int kLead = 16;
    alignas(64) std::int16_t words[4 * (kLead + kPlaneLength)];
    std::int16_t* channel(int c) { return words + kLead + c * (kLead + kPlaneLength); }
};

// The words of two registers of weighed columns (columns 4i and 4i + 1 of
// every 128-bit lane in the first, 4i + 2 and 4i + 3 in the second, each as
// blue, green, red, alpha) that make sixteen columns of the channels
// `first` and first + 1, one after the other.
constexpr std::array<std::int16_t, 32> Planar(int first) {
    std::array<std::int16_t, 32> words{};
    for (int i = 0; i < 32; ++i) {
        const int column = i % 16, channel = first + i / 16, lane = column / 4, m = column % 4;
        words[i] = static_cast<std::int16_t>((m < 2 ? 0 : 32) + 8 * lane + 4 * (m % 2) + channel);
    }
    return words;
}

constexpr std::array<std::int16_t, 32> kBlueGreen = Planar(0), kRedAlpha = Planar(2);

// Columns first .. first + n - 1 of the two rows into the planes: sixteen at
// a time, the last sixteen loaded only as far as the row goes.
HM_AVX512 void WeighColumns(const std::uint32_t* row0, const std::uint32_t* row1, int fy, int first, int n,
                            Planes& planes) {
    // Bytes: 256 - fy (1 to 255) on the first row, fy on the second, times
    // texels less 128; 256 does not fit, so a row of its own is 128 and 128.
    if (fy == 0) row1 = row0;
    const int top = fy == 0 ? 128 : 256 - fy, bottom = fy == 0 ? 128 : fy;
    const __m512i weights = _mm512_set1_epi16(static_cast<short>(top | bottom << 8));
    const __m512i flip = _mm512_set1_epi8(static_cast<char>(0x80)), half = _mm512_set1_epi16(128);
    const __m512i blueGreen = _mm512_loadu_si512(kBlueGreen.data()), redAlpha = _mm512_loadu_si512(kRedAlpha.data());
    for (int at = 0; at < n; at += 16) {
        const __mmask16 some = n - at >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << (n - at)) - 1);
        const __m512i t0 = _mm512_xor_si512(_mm512_maskz_loadu_epi32(some, row0 + first + at), flip);
        const __m512i t1 = _mm512_xor_si512(_mm512_maskz_loadu_epi32(some, row1 + first + at), flip);
        // (c0 - 128) (256 - fy) + (c1 - 128) fy + 128 = V - 32640.
        const __m512i lo = _mm512_add_epi16(_mm512_maddubs_epi16(weights, _mm512_unpacklo_epi8(t0, t1)), half);
        const __m512i hi = _mm512_add_epi16(_mm512_maddubs_epi16(weights, _mm512_unpackhi_epi8(t0, t1)), half);
        const __m512i bg = _mm512_permutex2var_epi16(lo, blueGreen, hi);
        const __m512i ra = _mm512_permutex2var_epi16(lo, redAlpha, hi);
        _mm512_mask_storeu_epi16(planes.channel(0) + at, 0x0000FFFFu, bg);
        _mm512_mask_storeu_epi16(planes.channel(1) + at - 16, 0xFFFF0000u, bg);
        _mm512_mask_storeu_epi16(planes.channel(2) + at, 0x0000FFFFu, ra);
        _mm512_mask_storeu_epi16(planes.channel(3) + at - 16, 0xFFFF0000u, ra);
    }
}

// The samples of `count` (at most kBatch) pixels from the 16.16 position s.
HM_AVX512 void SampleBatch(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s,
                           int ds, int count, std::uint32_t* out) {
    // The columns any pixel's clamped texel pair can use: clamping to them
    // is clamping to the row.
    const std::int64_t end = s + static_cast<std::int64_t>(count - 1) * ds;
    const int first = static_cast<int>(std::clamp<std::int64_t>(std::min(s, end) >> 16, 0, width - 1));
    const int last = static_cast<int>(std::clamp<std::int64_t>((std::max(s, end) >> 16) + 1, 0, width - 1));
    Planes planes;
    WeighColumns(row0, row1, fy, first, last - first + 1, planes);

    // Pixel positions from the first column, sixteen a step; `lead` follows
    // the step's pixel on the lowest column, where its window starts.
    const int from = static_cast<int>(s - (static_cast<std::int64_t>(first) << 16));
    __m512i at = _mm512_add_epi32(_mm512_set1_epi32(from),
                                  _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                                     _mm512_set1_epi32(ds)));
    int lead = ds >= 0 ? from : from + (kStep - 1) * ds;
    const __m512i stride = _mm512_set1_epi32(kStep * ds);
    const __m512i columnTwice = _mm512_set4_epi32(0x0F0E0F0E, 0x0B0A0B0A, 0x07060706, 0x03020302);
    const __m512i fractionTwice = _mm512_set4_epi32(static_cast<int>(0x800D800D), static_cast<int>(0x80098009),
                                                    static_cast<int>(0x80058005), static_cast<int>(0x80018001));
    const __m512i thirdByte = _mm512_set4_epi32(0x0E0E0E0E, 0x0A0A0A0A, 0x06060606, 0x02020202);
    const __m512i nextColumn = _mm512_set1_epi32(0x00010000), zero = _mm512_setzero_si512();
    const __m512i lastColumn = _mm512_set1_epi16(static_cast<short>(last - first));
    const __m512i full = _mm512_set1_epi16(256), flip = _mm512_set1_epi8(static_cast<char>(0x80));
    for (int k = 0; k < count; k += kStep, lead += kStep * ds, at = _mm512_add_epi32(at, stride)) {
        const int base = std::clamp(lead >> 16, 0, last - first);
        // Per pixel its two columns (clamped) in the window, and 256 - fx | fx.
        __m512i pair = _mm512_add_epi16(_mm512_shuffle_epi8(at, columnTwice), nextColumn);
        pair = _mm512_min_epi16(_mm512_max_epi16(pair, zero), lastColumn);
        pair = _mm512_sub_epi16(pair, _mm512_set1_epi16(static_cast<short>(base)));
        const __m512i fx = _mm512_shuffle_epi8(at, fractionTwice);
        const __m512i w = _mm512_mask_sub_epi16(fx, 0x55555555u, full, fx);
        __m512i sum[4];
        for (int c = 0; c < 4; ++c)
            sum[c] = _mm512_madd_epi16(_mm512_permutexvar_epi16(pair, _mm512_loadu_si512(planes.channel(c) + base)), w);
        __m512i pixels = sum[2];
        pixels = _mm512_mask_shuffle_epi8(pixels, 0x1111111111111111ull, sum[0], thirdByte);
        pixels = _mm512_mask_shuffle_epi8(pixels, 0x2222222222222222ull, sum[1], thirdByte);
        pixels = _mm512_mask_shuffle_epi8(pixels, 0x8888888888888888ull, sum[3], thirdByte);
        pixels = _mm512_xor_si512(pixels, flip);
        if (count - k >= kStep)
            _mm512_storeu_si512(out + k, pixels);
        else
            _mm512_mask_storeu_epi32(out + k, static_cast<__mmask16>((1u << (count - k)) - 1), pixels);
    }
}

}  // namespace

bool SampleLinearRowAvx512(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s,
                           std::int64_t ds, int count, std::uint32_t* out) {
    if (count <= 0) return true;
    if (ds < -kMostTexelsAPixel || ds > kMostTexelsAPixel || width < 1 || width > kWidest) return false;
    const std::int64_t end = s + static_cast<std::int64_t>(count - 1) * ds;
    if (std::min(s, end) < -kReach || std::max(s, end) > kReach) return false;
    for (int k = 0; k < count; k += kBatch)
        SampleBatch(row0, row1, width, fy, s + k * ds, static_cast<int>(ds), std::min(kBatch, count - k), out + k);
    return true;
}

#else

bool SampleLinearRowAvx512(const std::uint32_t*, const std::uint32_t*, int, int, std::int64_t, std::int64_t, int,
                           std::uint32_t*) {
    return false;
}

#endif

}  // namespace platform::d3d
