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
// two-step sum of the direct way.  The pixels go in batches whose columns
// (up to 64) stay in registers, one pair of 32 columns a channel, in signed
// 16 bits as V - 32640: one multiply-add then gives
// V0 (256 - fx) + V1 fx + 32768 - 2^23, whose third byte is the sample with
// its top bit flipped.  Pixels past a batch's end are made but not stored.
#define HM_AVX512 __attribute__((target("avx512f,avx512bw,bmi2")))
#define HM_AVX512_INLINE __attribute__((target("avx512f,avx512bw,bmi2"), always_inline)) inline

constexpr int kStep = 16;     // pixels a step
constexpr int kWindow = 64;   // columns a batch's pixels are gathered from
constexpr std::int64_t kTexel = 65536;
constexpr std::int64_t kMostTexelsAPixel = 2 * kTexel;
constexpr std::int64_t kReach = std::int64_t{1} << 29;  // 8192 texels, in 16.16
constexpr int kWidest = 8192;

// A batch's pixels, texel pairs included, span at most kWindow columns:
// their positions at most kWindow - 2 texels.  At two texels a pixel that
// is 32 pixels; positions (a step past the last pixel too) taken from the
// batch's first column fit 32 bits, their columns 16.
static_assert((32 - 1) * kMostTexelsAPixel <= (kWindow - 2) * kTexel);
static_assert(kReach + std::int64_t{kWidest} * kTexel + (kWindow + 2 * kStep) * kMostTexelsAPixel <
              (std::int64_t{1} << 31));

// The weighed columns of a batch: per channel (blue, green, red, alpha) the
// first 32 and the next 32.
struct Window {
    __m512i low[4], high[4];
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

// What weighing a row's columns takes: the rows' byte weights, the top bit
// of every byte, 128 in every word, the words that make planes.
struct Weights {
    __m512i rows, flip, half, blueGreen, redAlpha;
};

HM_AVX512_INLINE Weights MakeWeights(int fy) {
    // Bytes: 256 - fy (1 to 255) on the first row, fy on the second, times
    // texels less 128; 256 does not fit, so fy 0 takes 128 and 128 of the
    // first row twice.
    const int top = fy == 0 ? 128 : 256 - fy, bottom = fy == 0 ? 128 : fy;
    return {_mm512_set1_epi16(static_cast<short>(top | bottom << 8)), _mm512_set1_epi8(static_cast<char>(0x80)),
            _mm512_set1_epi16(128), _mm512_loadu_si512(kBlueGreen.data()), _mm512_loadu_si512(kRedAlpha.data())};
}

// Sixteen columns as V - 32640: blue and green (columns 0 to 15 of each),
// red and alpha.
HM_AVX512_INLINE void WeighSixteen(const std::uint32_t* row0, const std::uint32_t* row1, __mmask16 some,
                                   const Weights& w, __m512i& bg, __m512i& ra) {
    const __m512i t0 = _mm512_xor_si512(_mm512_maskz_loadu_epi32(some, row0), w.flip);
    const __m512i t1 = _mm512_xor_si512(_mm512_maskz_loadu_epi32(some, row1), w.flip);
    // (c0 - 128) (256 - fy) + (c1 - 128) fy + 128 = V - 32640.
    const __m512i lo = _mm512_add_epi16(_mm512_maddubs_epi16(w.rows, _mm512_unpacklo_epi8(t0, t1)), w.half);
    const __m512i hi = _mm512_add_epi16(_mm512_maddubs_epi16(w.rows, _mm512_unpackhi_epi8(t0, t1)), w.half);
    bg = _mm512_permutex2var_epi16(lo, w.blueGreen, hi);
    ra = _mm512_permutex2var_epi16(lo, w.redAlpha, hi);
}

// The mask of the first n (0 to 255; from 16 on, all) of sixteen lanes.
HM_AVX512_INLINE __mmask16 FirstLanes(int n) {
    return static_cast<__mmask16>(_bzhi_u32(0xFFFF, static_cast<unsigned>(n)));
}

// Thirty-two columns from row0 and row1 (n of them, 1 to 32 or more, in the
// row) into one half of the window.
HM_AVX512_INLINE void WeighHalf(const std::uint32_t* row0, const std::uint32_t* row1, int n, const Weights& w,
                                __m512i* half) {
    __m512i bg0, ra0, bg1, ra1;
    WeighSixteen(row0, row1, FirstLanes(n), w, bg0, ra0);
    if (n > 16) {
        WeighSixteen(row0 + 16, row1 + 16, FirstLanes(n - 16), w, bg1, ra1);
    } else {
        bg1 = bg0;
        ra1 = ra0;
    }
    const __m512i lower = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11), upper = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
    half[0] = _mm512_permutex2var_epi64(bg0, lower, bg1);
    half[1] = _mm512_permutex2var_epi64(bg0, upper, bg1);
    half[2] = _mm512_permutex2var_epi64(ra0, lower, ra1);
    half[3] = _mm512_permutex2var_epi64(ra0, upper, ra1);
}

// The samples of `pixels` pixels from the 16.16 position s, whose columns
// lie within one window.
HM_AVX512_INLINE void SampleBatch(const std::uint32_t* row0, const std::uint32_t* row1, int width, int s, int step,
                                  int pixels, const Weights& w, std::uint32_t* out) {
    // The columns any clamped texel pair can use: clamping to them is
    // clamping to the row.
    const int end = s + (pixels - 1) * step;
    const int first = std::clamp(std::min(s, end) >> 16, 0, width - 1);
    const int last = std::clamp((std::max(s, end) >> 16) + 1, 0, width - 1);
    const int n = last - first + 1;
    Window window;
    WeighHalf(row0 + first, row1 + first, n, w, window.low);
    if (n > 32)
        WeighHalf(row0 + first + 32, row1 + first + 32, n - 32, w, window.high);
    else
        std::copy(window.low, window.low + 4, window.high);

    const __m512i lastColumn = _mm512_set1_epi16(static_cast<short>(n - 1));
    const __m512i columnTwice = _mm512_set4_epi32(0x0F0E0F0E, 0x0B0A0B0A, 0x07060706, 0x03020302);
    const __m512i fractionTwice = _mm512_set4_epi32(static_cast<int>(0x800D800D), static_cast<int>(0x80098009),
                                                    static_cast<int>(0x80058005), static_cast<int>(0x80018001));
    const __m512i thirdByte = _mm512_set4_epi32(0x0E0E0E0E, 0x0A0A0A0A, 0x06060606, 0x02020202);
    const __m512i nextColumn = _mm512_set1_epi32(0x00010000), full = _mm512_set1_epi16(256);
    const __m512i stride = _mm512_set1_epi32(kStep * step);
    __m512i at = _mm512_add_epi32(
        _mm512_set1_epi32(s - (first << 16)),
        _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), _mm512_set1_epi32(step)));
    // Sixteen pixels: per pixel its two columns (clamped) in the window and
    // 256 - fx | fx, gathered and weighed; the third bytes of the sums.
    auto sixteen = [&]() HM_AVX512 {
        __m512i pair = _mm512_add_epi16(_mm512_shuffle_epi8(at, columnTwice), nextColumn);
        pair = _mm512_min_epi16(_mm512_max_epi16(pair, _mm512_setzero_si512()), lastColumn);
        const __m512i fx = _mm512_shuffle_epi8(at, fractionTwice);
        const __m512i weights = _mm512_mask_sub_epi16(fx, 0x55555555u, full, fx);
        __m512i sum[4];
        for (int c = 0; c < 4; ++c)
            sum[c] = _mm512_madd_epi16(_mm512_permutex2var_epi16(window.low[c], pair, window.high[c]), weights);
        __m512i bytes = sum[2];
        bytes = _mm512_mask_shuffle_epi8(bytes, 0x1111111111111111ull, sum[0], thirdByte);
        bytes = _mm512_mask_shuffle_epi8(bytes, 0x2222222222222222ull, sum[1], thirdByte);
        bytes = _mm512_mask_shuffle_epi8(bytes, 0x8888888888888888ull, sum[3], thirdByte);
        at = _mm512_add_epi32(at, stride);
        return _mm512_xor_si512(bytes, w.flip);
    };
    int k = 0;
    for (; k + kStep < pixels; k += kStep) _mm512_storeu_si512(out + k, sixteen());
    _mm512_mask_storeu_epi32(out + k, FirstLanes(pixels - k), sixteen());
}

}  // namespace

HM_AVX512 void SampleLinearRowAvx512(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy,
                                     std::int64_t s, std::int64_t ds, int count, std::uint32_t* out) {
    if (count <= 0 || ds < -kMostTexelsAPixel || ds > kMostTexelsAPixel || static_cast<unsigned>(width - 1) >= kWidest ||
        s < -kReach || s > kReach)
        return SampleLinearRowNarrow(row0, row1, width, fy, s, ds, count, out);
    const std::int64_t span = ds < 0 ? -ds : ds, end = s + (std::int64_t{count} - 1) * ds;
    if (end < -kReach || end > kReach) return SampleLinearRowNarrow(row0, row1, width, fy, s, ds, count, out);
    if (fy == 0) row1 = row0;
    const Weights w = MakeWeights(fy);
    // The most pixels a batch can hold.  From here on positions fit 32 bits.
    int batch = count;
    if ((std::int64_t{count} - 1) * span > (kWindow - 2) * kTexel) batch = static_cast<int>((kWindow - 2) * kTexel / span + 1);
    const int step = static_cast<int>(ds);
    for (int k = 0, at = static_cast<int>(s); k < count; k += batch, at += batch * step)
        SampleBatch(row0, row1, width, at, step, std::min(batch, count - k), w, out + k);
}

#else

void SampleLinearRowAvx512(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s,
                           std::int64_t ds, int count, std::uint32_t* out) {
    SampleLinearRowNarrow(row0, row1, width, fy, s, ds, count, out);
}

#endif

}  // namespace platform::d3d
