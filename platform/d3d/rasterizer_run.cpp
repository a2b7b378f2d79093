#include "platform/d3d/rasterizer_run.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/d3d/rasterizer_pixel.h"
#include "platform/d3d/rasterizer_sample_avx512.h"
#include "platform/d3d/rasterizer_simd.h"

namespace platform::d3d {
namespace {

enum class Source { kForward, kBackward, kConstant };

using pixel::Channel;
using pixel::Div255;
using pixel::Modulate;
using pixel::Pack;

template <Source S, bool Mod>
inline std::uint32_t SourcePixel(const PixelRun& r, int k) {
    if constexpr (S == Source::kConstant) return r.diffuse;
    const std::uint32_t texel = S == Source::kForward ? r.texels[k] : *(r.texels - k);
    return Mod ? Modulate(texel, r.diffuse) : texel;
}

template <RunBlend B>
inline std::uint32_t BlendPixel(std::uint32_t src, std::uint32_t dst, int repeat) {
    if constexpr (B == RunBlend::kOpaque) {
        return 0xFF000000u | src;
    } else {
        const int sa = Channel(src, 24);
        if (B == RunBlend::kAlpha && sa == 255) return 0xFF000000u | src;
        int rgb[3];
        for (int i = 0; i < 3; ++i) {
            const int s = Channel(src, 16 - 8 * i);
            int v = Channel(dst, 16 - 8 * i);
            for (int n = 0; n < (B == RunBlend::kAlpha ? 1 : repeat); ++n) {
                v = B == RunBlend::kAlpha ? Div255(s * sa + v * (255 - sa)) : Div255(s * sa + v * 255);
                v = v > 255 ? 255 : v;
            }
            rgb[i] = v;
        }
        return Pack(255, rgb[0], rgb[1], rgb[2]);
    }
}

template <Source S, bool Mod, RunBlend B>
inline void OnePixel(const PixelRun& r, int k) {
    const std::uint32_t src = SourcePixel<S, Mod>(r, k);
    if (r.depth && r.z > r.depth[k]) return;
    if (static_cast<int>(src >> 24) <= r.alphaRef) return;
    if (r.depth && r.depthWrite) r.depth[k] = r.z;
    r.colour[k] = BlendPixel<B>(src, r.colour[k], r.repeat);
}

#if defined(__SSE2__)

// (x + 127) / 255 of 16-bit lanes holding x + 127 <= 65535.
inline __m128i Div255Biased(__m128i y) {
    return _mm_srli_epi16(_mm_mulhi_epu16(y, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Each pixel's alpha in all four of its 16-bit channel lanes.
inline __m128i SpreadAlpha(__m128i wide) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xFF), 0xFF);
}

// Four pixels times one colour, every channel (alpha included) rounded.
inline __m128i Modulate4(__m128i s, __m128i colourWide) {
    const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(127);
    const __m128i lo = Div255Biased(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), colourWide), bias));
    const __m128i hi = Div255Biased(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), colourWide), bias));
    return _mm_packus_epi16(lo, hi);
}

// `repeat`: how many times the additive blend is applied (the others once).
template <RunBlend B>
inline __m128i Blend4(__m128i s, __m128i d, int repeat) {
    const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(127), opaque = _mm_set1_epi32(-16777216);
    if constexpr (B == RunBlend::kOpaque) {
        return _mm_or_si128(s, opaque);
    } else if constexpr (B == RunBlend::kAlpha) {
        const __m128i all = _mm_set1_epi16(255);
        __m128i half[2];
        for (int i = 0; i < 2; ++i) {
            const __m128i sw = i == 0 ? _mm_unpacklo_epi8(s, zero) : _mm_unpackhi_epi8(s, zero);
            const __m128i dw = i == 0 ? _mm_unpacklo_epi8(d, zero) : _mm_unpackhi_epi8(d, zero);
            const __m128i a = SpreadAlpha(sw);
            const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(sw, a), _mm_mullo_epi16(dw, _mm_sub_epi16(all, a)));
            half[i] = Div255Biased(_mm_add_epi16(sum, bias));
        }
        return _mm_or_si128(_mm_packus_epi16(half[0], half[1]), opaque);
    } else {
        // (s a + d 255 + 127) / 255 = d + (s a + 127) / 255, saturated;
        // with a of 255 that is d + s.
        __m128i add = s;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, opaque), opaque)) != 0xFFFF) {
            const __m128i sw0 = _mm_unpacklo_epi8(s, zero), sw1 = _mm_unpackhi_epi8(s, zero);
            const __m128i lo = Div255Biased(_mm_add_epi16(_mm_mullo_epi16(sw0, SpreadAlpha(sw0)), bias));
            const __m128i hi = Div255Biased(_mm_add_epi16(_mm_mullo_epi16(sw1, SpreadAlpha(sw1)), bias));
            add = _mm_packus_epi16(lo, hi);
        }
        for (int n = 0; n < repeat; ++n) d = _mm_adds_epu8(d, add);
        return _mm_or_si128(d, opaque);
    }
}

template <Source S, bool Mod>
inline __m128i Load4(const PixelRun& r, int k, __m128i constant, __m128i colourWide) {
    __m128i s;
    if constexpr (S == Source::kConstant)
        return constant;
    else if constexpr (S == Source::kForward)
        s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.texels + k));
    else
        s = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r.texels - k - 3)), 0x1B);
    return Mod ? Modulate4(s, colourWide) : s;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define HM_RUN_AVX2 1

// The same in 256-bit registers, sixteen pixels a step, on processors with
// AVX2 (chosen at run time); returns how many pixels it drew.
#define HM_AVX2 __attribute__((target("avx2")))

HM_AVX2 inline __m256i Div255Biased8(__m256i y) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(y, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

HM_AVX2 inline __m256i SpreadAlpha8(__m256i wide) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(wide, 0xFF), 0xFF);
}

HM_AVX2 inline __m256i Modulate8(__m256i s, __m256i colourWide) {
    const __m256i zero = _mm256_setzero_si256(), bias = _mm256_set1_epi16(127);
    const __m256i lo =
        Div255Biased8(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), colourWide), bias));
    const __m256i hi =
        Div255Biased8(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), colourWide), bias));
    return _mm256_packus_epi16(lo, hi);
}

template <RunBlend B>
HM_AVX2 inline __m256i Blend8(__m256i s, __m256i d, int repeat) {
    const __m256i zero = _mm256_setzero_si256(), bias = _mm256_set1_epi16(127);
    const __m256i opaque = _mm256_set1_epi32(-16777216);
    if constexpr (B == RunBlend::kOpaque) {
        return _mm256_or_si256(s, opaque);
    } else if constexpr (B == RunBlend::kAlpha) {
        const __m256i all = _mm256_set1_epi16(255);
        const __m256i s0 = _mm256_unpacklo_epi8(s, zero), s1 = _mm256_unpackhi_epi8(s, zero);
        const __m256i d0 = _mm256_unpacklo_epi8(d, zero), d1 = _mm256_unpackhi_epi8(d, zero);
        const __m256i a0 = SpreadAlpha8(s0), a1 = SpreadAlpha8(s1);
        const __m256i sum0 =
            _mm256_add_epi16(_mm256_mullo_epi16(s0, a0), _mm256_mullo_epi16(d0, _mm256_sub_epi16(all, a0)));
        const __m256i sum1 =
            _mm256_add_epi16(_mm256_mullo_epi16(s1, a1), _mm256_mullo_epi16(d1, _mm256_sub_epi16(all, a1)));
        const __m256i lo = Div255Biased8(_mm256_add_epi16(sum0, bias)), hi = Div255Biased8(_mm256_add_epi16(sum1, bias));
        return _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque);
    } else {
        __m256i add = s;  // with a of 255 the sum is d + s
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, opaque), opaque)) != -1) {
            const __m256i s0 = _mm256_unpacklo_epi8(s, zero), s1 = _mm256_unpackhi_epi8(s, zero);
            const __m256i lo = Div255Biased8(_mm256_add_epi16(_mm256_mullo_epi16(s0, SpreadAlpha8(s0)), bias));
            const __m256i hi = Div255Biased8(_mm256_add_epi16(_mm256_mullo_epi16(s1, SpreadAlpha8(s1)), bias));
            add = _mm256_packus_epi16(lo, hi);
        }
        for (int n = 0; n < repeat; ++n) d = _mm256_adds_epu8(d, add);
        return _mm256_or_si256(d, opaque);
    }
}

template <Source S, bool Mod>
HM_AVX2 inline __m256i Load8(const PixelRun& r, int k, __m256i constant, __m256i colourWide) {
    __m256i s;
    if constexpr (S == Source::kConstant)
        return constant;
    else if constexpr (S == Source::kForward)
        s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.texels + k));
    else
        s = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.texels - k - 7)),
                                        _mm256_set_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    return Mod ? Modulate8(s, colourWide) : s;
}

// How a run meets the depth buffer: not at all, tested, tested and written.
enum class DepthUse { kNone, kTest, kTestWrite };

// Eight pixels from k: depth test and write, alpha test, blend.
template <Source S, bool Mod, RunBlend B, DepthUse D>
HM_AVX2 inline void Step8(const PixelRun& r, int k, __m256i constant, __m256i colourWide) {
    const __m256i ref = _mm256_set1_epi32(r.alphaRef), opaque = _mm256_set1_epi32(-16777216);
    const __m256i src = Load8<S, Mod>(r, k, constant, colourWide);
    __m256i keep = _mm256_cmpgt_epi32(_mm256_srli_epi32(src, 24), ref);
    __m128i depths = _mm_setzero_si128();
    const __m128i z = _mm_set1_epi16(static_cast<short>(r.z));
    if constexpr (D != DepthUse::kNone) {
        const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
        depths = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.depth + k));
        const __m128i fail = _mm_cmpgt_epi16(_mm_xor_si128(z, flip), _mm_xor_si128(depths, flip));
        keep = _mm256_andnot_si256(_mm256_cvtepi16_epi32(fail), keep);
    }
    const int mask = _mm256_movemask_epi8(keep);
    if (mask == 0) return;
    if constexpr (D == DepthUse::kTestWrite) {
        const __m128i keep16 = _mm_packs_epi32(_mm256_castsi256_si128(keep), _mm256_extracti128_si256(keep, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.depth + k),
                         _mm_or_si128(_mm_and_si128(keep16, z), _mm_andnot_si128(keep16, depths)));
    }
    auto* out = reinterpret_cast<__m256i*>(r.colour + k);
    const bool allKept = mask == -1;
    if (B == RunBlend::kAlpha &&
        _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(src, opaque), opaque)) == -1) {
        // All opaque: the sources alone, as the blend gives.
        if (allKept)
            _mm256_storeu_si256(out, src);
        else
            _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), src, keep));
        return;
    }
    const __m256i dst = _mm256_loadu_si256(out);
    _mm256_storeu_si256(out, _mm256_blendv_epi8(dst, Blend8<B>(src, dst, r.repeat), keep));
}

// The last `left` (1 to 7) pixels of r from k as one step of eight, on
// copies: the lanes past the run read and write only the copies.
template <Source S, bool Mod, RunBlend B, DepthUse D>
HM_AVX2 void Last8(const PixelRun& r, int k, int left, __m256i constant, __m256i colourWide) {
    // Copied lane by lane over all eight (not as a call to copy a few).
    alignas(32) std::uint32_t colour[8], texels[8];
    alignas(16) std::uint16_t depth[8];
    PixelRun t = r;
    for (int j = 0; j < 8; ++j) {
        const bool in = j < left;
        colour[j] = in ? r.colour[k + j] : 0;
        if constexpr (S == Source::kForward) texels[j] = in ? r.texels[k + j] : 0;
        if constexpr (S == Source::kBackward) texels[7 - j] = in ? *(r.texels - k - j) : 0;
        if constexpr (D != DepthUse::kNone) depth[j] = in ? r.depth[k + j] : 0;
    }
    t.colour = colour;
    if constexpr (S == Source::kForward) t.texels = texels;
    if constexpr (S == Source::kBackward) t.texels = texels + 7;
    if constexpr (D != DepthUse::kNone) t.depth = depth;
    Step8<S, Mod, B, D>(t, 0, constant, colourWide);
    for (int j = 0; j < 8; ++j)
        if (j < left) {
            r.colour[k + j] = colour[j];
            if constexpr (D == DepthUse::kTestWrite) r.depth[k + j] = depth[j];
        }
}

template <Source S, bool Mod, RunBlend B, DepthUse D>
HM_AVX2 void Steps8(const PixelRun& r, __m256i constant, __m256i colourWide) {
    int k = 0;
    for (; k + 8 <= r.count; k += 8) Step8<S, Mod, B, D>(r, k, constant, colourWide);
    if (k < r.count) Last8<S, Mod, B, D>(r, k, r.count - k, constant, colourWide);
}

// Draws the whole run, its last pixels too.
template <Source S, bool Mod, RunBlend B>
HM_AVX2 void RunWide(const PixelRun& shared) {
    const PixelRun r = shared;  // a copy of its own: the pixels written cannot change it
    const __m256i constant = _mm256_set1_epi32(static_cast<int>(r.diffuse));
    const __m256i colourWide = _mm256_unpacklo_epi8(constant, _mm256_setzero_si256());
    if (!r.depth)
        Steps8<S, Mod, B, DepthUse::kNone>(r, constant, colourWide);
    else if (!r.depthWrite)
        Steps8<S, Mod, B, DepthUse::kTest>(r, constant, colourWide);
    else
        Steps8<S, Mod, B, DepthUse::kTestWrite>(r, constant, colourWide);
}

// The same with AVX-512, sixteen pixels a step; the lanes past the run's
// end are masked off, so a run needs no narrower tail.
#define HM_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
#define HM_AVX512_INLINE __attribute__((target("avx512f,avx512bw,avx512vl"), always_inline)) inline
// GCC 12's own AVX-512 shifts and shuffles warn of their undefined pass-through
// (clang has no such warning).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

HM_AVX512 inline __m512i Div255Biased16(__m512i y) {
    return _mm512_srli_epi16(_mm512_mulhi_epu16(y, _mm512_set1_epi16(static_cast<short>(0x8081))), 7);
}

HM_AVX512 inline __m512i SpreadAlpha16(__m512i wide) {
    return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(wide, 0xFF), 0xFF);
}

HM_AVX512 inline __m512i Modulate16(__m512i s, __m512i colourWide) {
    const __m512i zero = _mm512_setzero_si512(), bias = _mm512_set1_epi16(127);
    const __m512i lo =
        Div255Biased16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(s, zero), colourWide), bias));
    const __m512i hi =
        Div255Biased16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(s, zero), colourWide), bias));
    return _mm512_packus_epi16(lo, hi);
}

template <RunBlend B>
HM_AVX512 inline __m512i Blend16(__m512i s, __m512i d, int repeat) {
    const __m512i zero = _mm512_setzero_si512(), bias = _mm512_set1_epi16(127);
    const __m512i opaque = _mm512_set1_epi32(-16777216);
    const __m512i s0 = _mm512_unpacklo_epi8(s, zero), s1 = _mm512_unpackhi_epi8(s, zero);
    const __m512i a0 = SpreadAlpha16(s0), a1 = SpreadAlpha16(s1);
    if constexpr (B == RunBlend::kAlpha) {
        const __m512i all = _mm512_set1_epi16(255);
        const __m512i d0 = _mm512_unpacklo_epi8(d, zero), d1 = _mm512_unpackhi_epi8(d, zero);
        const __m512i sum0 =
            _mm512_add_epi16(_mm512_mullo_epi16(s0, a0), _mm512_mullo_epi16(d0, _mm512_sub_epi16(all, a0)));
        const __m512i sum1 =
            _mm512_add_epi16(_mm512_mullo_epi16(s1, a1), _mm512_mullo_epi16(d1, _mm512_sub_epi16(all, a1)));
        const __m512i lo = Div255Biased16(_mm512_add_epi16(sum0, bias)), hi = Div255Biased16(_mm512_add_epi16(sum1, bias));
        return _mm512_or_si512(_mm512_packus_epi16(lo, hi), opaque);
    } else {
        // (s a + d 255 + 127) / 255 = d + (s a + 127) / 255, saturated.
        const __m512i lo = Div255Biased16(_mm512_add_epi16(_mm512_mullo_epi16(s0, a0), bias));
        const __m512i hi = Div255Biased16(_mm512_add_epi16(_mm512_mullo_epi16(s1, a1), bias));
        const __m512i add = _mm512_packus_epi16(lo, hi);
        for (int n = 0; n < repeat; ++n) d = _mm512_adds_epu8(d, add);
        return _mm512_or_si512(d, opaque);
    }
}

// The sources of pixels k..k+15 whose lanes are set in `lanes` (the others 0).
template <Source S, bool Mod>
HM_AVX512 inline __m512i Load16(const PixelRun& r, int k, __mmask16 lanes, int left, __m512i constant,
                                __m512i colourWide) {
    __m512i s;
    if constexpr (S == Source::kConstant) {
        return constant;
    } else if constexpr (S == Source::kForward) {
        s = _mm512_maskz_loadu_epi32(lanes, r.texels + k);
    } else {
        // Pixel k + j's texel is texels[-k - j]: the sixteen below, reversed.
        const __mmask16 high = left >= 16 ? static_cast<__mmask16>(0xFFFF)
                                          : static_cast<__mmask16>(0xFFFFu << (16 - left));
        const __m512i reverse = _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        s = _mm512_permutexvar_epi32(reverse, _mm512_maskz_loadu_epi32(high, r.texels - k - 15));
    }
    return Mod ? Modulate16(s, colourWide) : s;
}

// Pixels k..k+15 whose lanes are set in `lanes` (`left` of them from k).
template <Source S, bool Mod, RunBlend B, DepthUse D>
HM_AVX512_INLINE void Step16(const PixelRun& r, int k, __mmask16 lanes, int left, __m512i constant,
                             __m512i colourWide, __m512i ref, __m256i z) {
    const __m512i opaque = _mm512_set1_epi32(-16777216);
    // The depths are read beside the texels, not after their test.
    const __m512i src = Load16<S, Mod>(r, k, lanes, left, constant, colourWide);
    __mmask16 keep = _mm512_mask_cmpgt_epi32_mask(lanes, _mm512_srli_epi32(src, 24), ref);
    if constexpr (D != DepthUse::kNone)
        keep = _mm256_mask_cmple_epu16_mask(keep, z, _mm256_maskz_loadu_epi16(lanes, r.depth + k));
    // Masked stores of no lanes store nothing: only the additive blend,
    // worked out before its store, is worth a branch.
    if (B == RunBlend::kAdd && keep == 0) return;
    if constexpr (D == DepthUse::kTestWrite) _mm256_mask_storeu_epi16(r.depth + k, keep, z);
    std::uint32_t* out = r.colour + k;
    if constexpr (B == RunBlend::kOpaque) {
        _mm512_mask_storeu_epi32(out, keep, _mm512_or_si512(src, opaque));
    } else {
        // Opaque sources need no blending: the blend gives the source alone.
        if (B == RunBlend::kAlpha && _mm512_mask_cmpge_epu32_mask(keep, src, opaque) == keep) {
            _mm512_mask_storeu_epi32(out, keep, src);
            return;
        }
        _mm512_mask_storeu_epi32(out, keep, Blend16<B>(src, _mm512_maskz_loadu_epi32(keep, out), r.repeat));
    }
}

// Whole steps of sixteen, then the last few masked.
template <Source S, bool Mod, RunBlend B, DepthUse D>
HM_AVX512 void Steps16(const PixelRun& r) {
    const __m512i constant = _mm512_set1_epi32(static_cast<int>(r.diffuse));
    const __m512i colourWide = _mm512_unpacklo_epi8(constant, _mm512_setzero_si512());
    const __m512i ref = _mm512_set1_epi32(r.alphaRef);
    const __m256i z = _mm256_set1_epi16(static_cast<short>(r.z));
    int k = 0;
    for (; k + 16 <= r.count; k += 16)
        Step16<S, Mod, B, D>(r, k, static_cast<__mmask16>(0xFFFF), 16, constant, colourWide, ref, z);
    if (k < r.count) {
        const int left = r.count - k;
        Step16<S, Mod, B, D>(r, k, static_cast<__mmask16>((1u << left) - 1), left, constant, colourWide, ref, z);
    }
}

template <Source S, bool Mod, RunBlend B>
HM_AVX512 void Run512(const PixelRun& shared) {
    const PixelRun r = shared;  // a copy of its own: the pixels written cannot change it
    if (!r.depth)
        Steps16<S, Mod, B, DepthUse::kNone>(r);
    else if (!r.depthWrite)
        Steps16<S, Mod, B, DepthUse::kTest>(r);
    else
        Steps16<S, Mod, B, DepthUse::kTestWrite>(r);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

template <Source S, bool Mod, RunBlend B, bool Wide>
void Run(const PixelRun& r) {
#ifdef HM_RUN_AVX2
    if constexpr (Wide) {
        RunWide<S, Mod, B>(r);
        return;
    }
#endif
    const __m128i zero = _mm_setzero_si128();
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i z = _mm_set1_epi16(static_cast<short>(r.z));
    const __m128i zFlipped = _mm_xor_si128(z, flip);
    const __m128i ref = _mm_set1_epi32(r.alphaRef);
    const __m128i opaque = _mm_set1_epi32(-16777216);
    const __m128i constant = _mm_set1_epi32(static_cast<int>(r.diffuse));
    const __m128i colourWide = _mm_unpacklo_epi8(constant, zero);
    const bool writeDepth = r.depth && r.depthWrite;
    int k = 0;
    for (; k + 8 <= r.count; k += 8) {
        const __m128i s0 = Load4<S, Mod>(r, k, constant, colourWide);
        const __m128i s1 = Load4<S, Mod>(r, k + 4, constant, colourWide);
        __m128i keep0 = _mm_cmpgt_epi32(_mm_srli_epi32(s0, 24), ref);
        __m128i keep1 = _mm_cmpgt_epi32(_mm_srli_epi32(s1, 24), ref);
        __m128i depths = zero;
        if (r.depth) {
            depths = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.depth + k));
            const __m128i pass = _mm_andnot_si128(_mm_cmpgt_epi16(zFlipped, _mm_xor_si128(depths, flip)),
                                                  _mm_set1_epi16(-1));
            keep0 = _mm_and_si128(keep0, _mm_unpacklo_epi16(pass, pass));
            keep1 = _mm_and_si128(keep1, _mm_unpackhi_epi16(pass, pass));
        }
        const __m128i any = _mm_or_si128(keep0, keep1);
        if (_mm_movemask_epi8(any) == 0) continue;
        if (writeDepth) {
            const __m128i keep = _mm_packs_epi32(keep0, keep1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(r.depth + k),
                             _mm_or_si128(_mm_and_si128(keep, z), _mm_andnot_si128(keep, depths)));
        }
        auto* out = reinterpret_cast<__m128i*>(r.colour + k);
        const __m128i d0 = _mm_loadu_si128(out), d1 = _mm_loadu_si128(out + 1);
        __m128i c0, c1;
        if (B == RunBlend::kAlpha &&
            _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_and_si128(s0, s1), opaque), opaque)) == 0xFFFF) {
            c0 = s0;  // all opaque: the sources alone, as the blend gives
            c1 = s1;
        } else {
            c0 = Blend4<B>(s0, d0, r.repeat);
            c1 = Blend4<B>(s1, d1, r.repeat);
        }
        _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(keep0, c0), _mm_andnot_si128(keep0, d0)));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_and_si128(keep1, c1), _mm_andnot_si128(keep1, d1)));
    }
    if (k + 4 <= r.count) {  // four of the last seven the same way
        const __m128i s0 = Load4<S, Mod>(r, k, constant, colourWide);
        __m128i keep0 = _mm_cmpgt_epi32(_mm_srli_epi32(s0, 24), ref);
        __m128i depths = zero;
        if (r.depth) {
            depths = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.depth + k));
            const __m128i pass = _mm_andnot_si128(_mm_cmpgt_epi16(zFlipped, _mm_xor_si128(depths, flip)),
                                                  _mm_set1_epi16(-1));
            keep0 = _mm_and_si128(keep0, _mm_unpacklo_epi16(pass, pass));
        }
        if (_mm_movemask_epi8(keep0) != 0) {
            if (writeDepth) {
                const __m128i keep = _mm_packs_epi32(keep0, keep0);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(r.depth + k),
                                 _mm_or_si128(_mm_and_si128(keep, z), _mm_andnot_si128(keep, depths)));
            }
            auto* out = reinterpret_cast<__m128i*>(r.colour + k);
            const __m128i d0 = _mm_loadu_si128(out);
            _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(keep0, Blend4<B>(s0, d0, r.repeat)), _mm_andnot_si128(keep0, d0)));
        }
        k += 4;
    }
    for (; k < r.count; ++k) OnePixel<S, Mod, B>(r, k);
}

#else

template <Source S, bool Mod, RunBlend B, bool Wide>
void Run(const PixelRun& r) {
    for (int k = 0; k < r.count; ++k) OnePixel<S, Mod, B>(r, k);
}

#endif

// The run of one source, blend and vector width.
template <Source S, bool Mod, RunBlend B, VectorWidth W>
PixelRunFn RunOf() {
#ifdef HM_RUN_AVX2
    if constexpr (W == VectorWidth::kAvx512) return &Run512<S, Mod, B>;
#endif
    return &Run<S, Mod, B, W == VectorWidth::kAvx2>;
}

template <Source S, bool Mod, VectorWidth W>
PixelRunFn PickBlend(RunBlend blend) {
    switch (blend) {
        case RunBlend::kOpaque: return RunOf<S, Mod, RunBlend::kOpaque, W>();
        case RunBlend::kAlpha: return RunOf<S, Mod, RunBlend::kAlpha, W>();
        case RunBlend::kAdd: break;
    }
    return RunOf<S, Mod, RunBlend::kAdd, W>();
}

template <VectorWidth W>
PixelRunFn PickSource(const PixelRun& r, bool textured) {
    if (!textured) return PickBlend<Source::kConstant, false, W>(r.blend);
    const bool mod = r.diffuse != 0xFFFFFFFFu;
    if (r.texelStep > 0)
        return mod ? PickBlend<Source::kForward, true, W>(r.blend) : PickBlend<Source::kForward, false, W>(r.blend);
    return mod ? PickBlend<Source::kBackward, true, W>(r.blend) : PickBlend<Source::kBackward, false, W>(r.blend);
}

void NoPixels(const PixelRun&) {}

inline int Clamp(std::int64_t i, int width) {
    return static_cast<int>(i < 0 ? 0 : (i >= width ? width - 1 : i));
}

inline std::uint32_t LinearTexel(const std::uint32_t* row0, const std::uint32_t* row1, int x0, int x1, int fx, int fy) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int top = Channel(row0[x0], shift) * (256 - fx) + Channel(row0[x1], shift) * fx;
        const int bottom = Channel(row1[x0], shift) * (256 - fx) + Channel(row1[x1], shift) * fx;
        out |= static_cast<std::uint32_t>((top * (256 - fy) + bottom * fy + 32768) >> 16) << shift;
    }
    return out;
}

}  // namespace

#if defined(__SSE2__)
namespace {

// The weights of a texel pair for the 8 bits fx below the sample point:
// 256 - fx in the first texel's four channel lanes, fx in the second's.
struct PairWeights {
    alignas(16) std::uint16_t lanes[256][8];
};

constexpr PairWeights MakePairWeights() {
    PairWeights w{};
    for (int fx = 0; fx < 256; ++fx)
        for (int lane = 0; lane < 8; ++lane) w.lanes[fx][lane] = static_cast<std::uint16_t>(lane < 4 ? 256 - fx : fx);
    return w;
}

constexpr PairWeights kPairWeights = MakePairWeights();

// One bilinear sample of texel pairs at row0 + x and row1 + x, as four 32-bit channels.
inline __m128i LinearPair(const std::uint32_t* row0, const std::uint32_t* row1, std::int64_t x, int fx, __m128i wy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(kPairWeights.lanes[fx]));
    const __m128i p0 = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + x)), zero), w);
    const __m128i p1 = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + x)), zero), w);
    // Top and bottom (each <= 255 * 256, in 16 bits), then weighted by rows in 32 bits.
    const __m128i both = _mm_unpacklo_epi64(_mm_add_epi16(p0, _mm_srli_si128(p0, 8)), _mm_add_epi16(p1, _mm_srli_si128(p1, 8)));
    const __m128i lo = _mm_mullo_epi16(both, wy), hi = _mm_mulhi_epu16(both, wy);
    const __m128i sum = _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi));
    return _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(32768)), 16);
}

// A texture read along a sloped row: where a position's texels lie, and
// whether all four of them lie inside.
struct SlopedTexture {
    const std::uint32_t* texels;
    std::size_t pitch;
    int width, height;

    bool Inside(std::int64_t s, std::int64_t t) const {
        return (s >> 16) >= 0 && (s >> 16) + 1 < width && (t >> 16) >= 0 && (t >> 16) + 1 < height;
    }
    // The first of the four texels (Inside only).
    const std::uint32_t* At(std::int64_t s, std::int64_t t) const {
        return texels + static_cast<std::size_t>(t >> 16) * pitch + static_cast<std::size_t>(s >> 16);
    }
};

inline int Fraction(std::int64_t at) { return static_cast<int>((at >> 8) & 0xFF); }

// The rows' weights of the position t: 256 - fy in the upper row's four lanes, fy in the lower's.
inline __m128i RowWeights(std::int64_t t) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kPairWeights.lanes[Fraction(t)]));
}

#ifdef HM_RUN_AVX2
// Two samples as LinearPair gives them: the one at xa in the low half, at xb in the high.
HM_AVX2 inline __m256i LinearPairs(const std::uint32_t* row0, const std::uint32_t* row1, std::int64_t xa, int fxa,
                                   std::int64_t xb, int fxb, __m256i wy) {
    auto pairs = [&](const std::uint32_t* row) HM_AVX2 {
        return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + xa)),
                                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + xb))));
    };
    const __m256i w =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kPairWeights.lanes[fxa]))),
                                _mm_load_si128(reinterpret_cast<const __m128i*>(kPairWeights.lanes[fxb])), 1);
    const __m256i p0 = _mm256_mullo_epi16(pairs(row0), w), p1 = _mm256_mullo_epi16(pairs(row1), w);
    const __m256i both = _mm256_unpacklo_epi64(_mm256_add_epi16(p0, _mm256_bsrli_epi128(p0, 8)),
                                               _mm256_add_epi16(p1, _mm256_bsrli_epi128(p1, 8)));
    const __m256i lo = _mm256_mullo_epi16(both, wy), hi = _mm256_mulhi_epu16(both, wy);
    const __m256i sum = _mm256_add_epi32(_mm256_unpacklo_epi16(lo, hi), _mm256_unpackhi_epi16(lo, hi));
    return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(32768)), 16);
}

// SampleLinearRow's samples four at a time while their texel pairs lie
// inside the row; returns how many it made.
HM_AVX2 int SampleWide(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s,
                       std::int64_t ds, int count, std::uint32_t* out) {
    const __m256i wy = _mm256_broadcastsi128_si256(
        _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fy)), _mm_set1_epi16(static_cast<short>(fy))));
    auto inside = [width](std::int64_t at) { return (at >> 16) >= 0 && (at >> 16) + 1 < width; };
    auto fraction = [](std::int64_t at) { return static_cast<int>((at >> 8) & 0xFF); };
    int k = 0;
    for (; k + 4 <= count && inside(s) && inside(s + 3 * ds); k += 4, s += 4 * ds) {
        const std::int64_t p1 = s + ds, p2 = p1 + ds, p3 = p2 + ds;
        const __m256i ab = LinearPairs(row0, row1, s >> 16, fraction(s), p1 >> 16, fraction(p1), wy);
        const __m256i cd = LinearPairs(row0, row1, p2 >> 16, fraction(p2), p3 >> 16, fraction(p3), wy);
        const __m256i words = _mm256_packs_epi32(ab, cd);  // a c | b d
        const __m256i bytes = _mm256_packus_epi16(words, words);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)));
    }
    return k;
}
#endif


// At most two texels a pixel (drawn larger, or smaller down to half), a
// row's samples come from two steps: first, once per texel column, the
// column's two texels weighted by rows, c0 (256 - fy) + c1 fy (below 65536,
// kept less 32768 in signed 16 bits); then per pixel the two columns' sums
// weighted by fx, with one multiply-add: (V0 (256 - fx) + V1 fx + 32768) >> 16
// is exactly the two-step sum of the direct way.
constexpr int kPixelsAtOnce = 256;
// The most columns a batch reads, at two texels a pixel: two a pixel and
// the last pixel's second one, with one to spare.
constexpr int kColumnsAtOnce = 2 * kPixelsAtOnce + 2;
// Room past the last column for the eight columns a step loads at once.
constexpr int kColumnSlack = 8;

// The weighed columns of a row, split in halves of 32 bits: blue and green
// of each column, red and alpha of each column.
struct WeighedColumns {
    alignas(32) std::int32_t low[kColumnsAtOnce + kColumnSlack];
    alignas(32) std::int32_t high[kColumnsAtOnce + kColumnSlack];
};

// Columns first to last of the two rows, as 16-bit channels less 32768.
HM_AVX2 void WeighColumns(const std::uint32_t* row0, const std::uint32_t* row1, int fy, std::int64_t first,
                          std::int64_t last, WeighedColumns& out) {
    const __m256i top = _mm256_set1_epi16(static_cast<short>(256 - fy)), bottom = _mm256_set1_epi16(static_cast<short>(fy));
    const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i halves = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7), zero = _mm256_setzero_si256();
    auto weigh = [&](__m256i c0, __m256i c1) HM_AVX2 {
        return _mm256_xor_si256(_mm256_add_epi16(_mm256_mullo_epi16(c0, top), _mm256_mullo_epi16(c1, bottom)), flip);
    };
    std::int64_t x = first;
    int at = 0;
    for (; x + 7 <= last; x += 8, at += 8) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + x));
        // Columns 0 1 | 4 5 and 2 3 | 6 7, each blue green then red alpha.
        const __m256i lo = weigh(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(b, zero));
        const __m256i hi = weigh(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(b, zero));
        const __m256 l = _mm256_castsi256_ps(lo), h = _mm256_castsi256_ps(hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.low + at),
                            _mm256_castps_si256(_mm256_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.high + at),
                            _mm256_castps_si256(_mm256_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1))));
    }
    for (; x + 3 <= last; x += 4, at += 4) {
        const __m256i c0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + x)));
        const __m256i c1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + x)));
        const __m256i split = _mm256_permutevar8x32_epi32(weigh(c0, c1), halves);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.low + at), _mm256_castsi256_si128(split));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.high + at), _mm256_extracti128_si256(split, 1));
    }
    for (; x <= last; ++x, ++at) {
        const __m128i c0 = _mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(row0[x])));
        const __m128i c1 = _mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(row1[x])));
        const __m128i sum = _mm_xor_si128(_mm_add_epi16(_mm_mullo_epi16(c0, _mm256_castsi256_si128(top)),
                                                        _mm_mullo_epi16(c1, _mm256_castsi256_si128(bottom))),
                                          _mm256_castsi256_si128(flip));
        out.low[at] = _mm_cvtsi128_si32(sum);
        out.high[at] = _mm_extract_epi32(sum, 1);
    }
    for (int i = 0; i < kColumnSlack; ++i) out.low[at + i] = out.high[at + i] = 0;
}

// SampleLinearRow's samples eight at a time where the row is drawn at its
// own size (ds of one texel: every pixel the same fx from its column) while
// their texel pairs lie inside the row (s is inside); returns how many it
// made.  The sums are SampleMagnified's; with fx 0 the second column weighs
// nothing and (256 V0 + 32768) >> 16 is (V0 + 128) >> 8.
HM_AVX2 int SampleShifted(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s,
                          int count, std::uint32_t* out) {
    const std::int64_t first = s >> 16;
    const int n = static_cast<int>(std::min<std::int64_t>(count, width - 1 - first));
    const int fx = static_cast<int>((s >> 8) & 0xFF);
    const __m256i top = _mm256_set1_epi16(static_cast<short>(256 - fy)), bottom = _mm256_set1_epi16(static_cast<short>(fy));
    // Four columns' channels weighted by rows, from the texels at `at` of both rows.
    auto columns = [&](std::int64_t at, int half) HM_AVX2 {
        const __m256i c0 = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + at + 4 * half)));
        const __m256i c1 = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + at + 4 * half)));
        return _mm256_add_epi16(_mm256_mullo_epi16(c0, top), _mm256_mullo_epi16(c1, bottom));
    };
    // Pixels 0 1 4 5 | 2 3 6 7 as the packs leave them, put in order; the
    // last step of a row, whose texels still lie inside, stores only the
    // row's last pixels.
    auto store = [&](int k, __m256i low, __m256i high) HM_AVX2 {
        const __m256i eight = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        if (k + 8 <= n) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), eight);
        } else {
            const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            _mm256_maskstore_epi32(reinterpret_cast<int*>(out + k), lanes, eight);
        }
    };
    // Steps while they make pixels of the row, the last too when its texels
    // (eight from `first + k`, and the one after) lie inside.
    auto more = [&](int k) { return k + 8 <= n || (k < n && first + k + 8 <= width - 1); };
    int k = 0;
    if (fx == 0) {
        const __m256i round = _mm256_set1_epi16(128);
        for (; more(k); k += 8) {
            const std::int64_t at = first + k;
            store(k, _mm256_srli_epi16(_mm256_add_epi16(columns(at, 0), round), 8),
                  _mm256_srli_epi16(_mm256_add_epi16(columns(at, 1), round), 8));
        }
        return std::min(k, n);
    }
    const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i weights = _mm256_set1_epi32(fx << 16 | (256 - fx));
    const __m256i bias = _mm256_set1_epi32((1 << 23) + (1 << 15));  // 32768 x 256 for the offset, and rounding
    // Four pixels' channels in 16 bits, from their columns and the next ones.
    auto four = [&](__m256i v0, __m256i v1) HM_AVX2 {
        v0 = _mm256_xor_si256(v0, flip);
        v1 = _mm256_xor_si256(v1, flip);
        auto sample = [&](__m256i pairs) HM_AVX2 {
            return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, weights), bias), 16);
        };
        return _mm256_packs_epi32(sample(_mm256_unpacklo_epi16(v0, v1)), sample(_mm256_unpackhi_epi16(v0, v1)));
    };
    for (; more(k); k += 8) {
        const std::int64_t at = first + k;
        store(k, four(columns(at, 0), columns(at + 1, 0)), four(columns(at, 1), columns(at + 1, 1)));
    }
    return std::min(k, n);
}

// One batch of a row's pixels for the column ways: the pixels from s (which
// is inside) whose texel pairs lie inside the row, at most kPixelsAtOnce,
// their columns weighed, and their positions from the first column's start
// (below 2^25, in 32 bits).
struct ColumnBatch {
    int n = 0;
    int start = 0, step = 0, endAt = 0;  // the first pixel's position, the step, the last pixel's position
    WeighedColumns columns;

    // A position, or the last pixel's where it lies past it.
    int Clamp(int at) const { return step >= 0 ? std::min(at, endAt) : std::max(at, endAt); }
    HM_AVX2 __m256i Clamp(__m256i at) const {
        const __m256i last = _mm256_set1_epi32(endAt);
        return step >= 0 ? _mm256_min_epi32(at, last) : _mm256_max_epi32(at, last);
    }
};

// Fills `batch` for at most two texels a pixel; false when no pixel's pair lies inside.
HM_AVX2 bool PrepareBatch(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s,
                          std::int64_t ds, int count, ColumnBatch& batch) {
    std::int64_t n = std::min(count, kPixelsAtOnce);
    const std::int64_t lastAt = s + (n - 1) * ds;
    const bool allInside = (lastAt >> 16) >= 0 && (lastAt >> 16) + 1 < width;  // the usual case: no division
    if (!allInside && ds > 0)
        n = std::min<std::int64_t>(n, ((static_cast<std::int64_t>(width - 1) << 16) - 1 - s) / ds + 1);
    else if (!allInside && ds < 0)
        n = std::min<std::int64_t>(n, s / -ds + 1);
    if (n <= 0) return false;
    const std::int64_t end = s + (n - 1) * ds;
    const std::int64_t first = std::min(s, end) >> 16, last = (std::max(s, end) >> 16) + 1;
    WeighColumns(row0, row1, fy, first, last, batch.columns);
    batch.n = static_cast<int>(n);
    batch.start = static_cast<int>(s - (first << 16));
    batch.step = static_cast<int>(ds);
    batch.endAt = static_cast<int>(end - (first << 16));
    return true;
}

// 32768 x 256 for the columns' offset, and rounding.
constexpr int kColumnBias = (1 << 23) + (1 << 15);

// A batch's samples from `eight(k, clamped)`, pixels k to k + 7 of it;
// `clamped` (std::true_type) for the last few, the pixels past the batch's
// last at its position.  Returns how many it made.
template <typename Eight>
HM_AVX2 int SampleBatch(const ColumnBatch& batch, std::uint32_t* out, Eight eight) {
    int k = 0;
    for (; k + 8 <= batch.n; k += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), eight(k, std::false_type{}));
    if (k < batch.n) {
        const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(batch.n - k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + k), lanes, eight(k, std::true_type{}));
    }
    return batch.n;
}

// A batch's samples eight at a time, magnified (at most one texel a pixel).
HM_AVX2 int SampleMagnified(const ColumnBatch& batch, std::uint32_t* out) {
    const WeighedColumns& columns = batch.columns;
    const int start = batch.start, step = batch.step;
    const __m256i steps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step));
    const __m256i bias = _mm256_set1_epi32(kColumnBias);
    const __m256i byteMask = _mm256_set1_epi32(0xFF), full = _mm256_set1_epi32(256);
    const __m256i order = _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15, 0, 1, 4, 5, 2, 3, 6,
                                           7, 8, 9, 12, 13, 10, 11, 14, 15);
    // Eight pixels at `at`, whose columns lie from `base` on: no more than
    // seven columns apart at one texel a pixel at most.
    auto eight = [&](__m256i at, int base) HM_AVX2 {
        const __m256i column = _mm256_sub_epi32(_mm256_srli_epi32(at, 16), _mm256_set1_epi32(base));
        const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(at, 8), byteMask);
        const __m256i w = _mm256_or_si256(_mm256_sub_epi32(full, fx), _mm256_slli_epi32(fx, 16));  // 256 - fx | fx
        auto gather = [&](const std::int32_t* from) HM_AVX2 {
            return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)), column);
        };
        const __m256i low0 = gather(columns.low + base), low1 = gather(columns.low + base + 1);
        const __m256i high0 = gather(columns.high + base), high1 = gather(columns.high + base + 1);
        const __m256i wLo = _mm256_unpacklo_epi32(w, w), wHi = _mm256_unpackhi_epi32(w, w);
        auto sample = [&](__m256i pairs, __m256i weights) HM_AVX2 {
            return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, weights), bias), 16);
        };
        // Pixels 0 1 (4 5): blue green, red alpha; then pixels 2 3 (6 7).
        const __m256i bgA = sample(_mm256_unpacklo_epi16(low0, low1), wLo);
        const __m256i raA = sample(_mm256_unpacklo_epi16(high0, high1), wLo);
        const __m256i bgB = sample(_mm256_unpackhi_epi16(low0, low1), wHi);
        const __m256i raB = sample(_mm256_unpackhi_epi16(high0, high1), wHi);
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packs_epi32(bgA, raA), _mm256_packs_epi32(bgB, raB));
        return _mm256_shuffle_epi8(bytes, order);
    };
    return SampleBatch(batch, out, [&](int k, auto clamped) HM_AVX2 {
        const int from = start + k * step, to = from + 7 * step;
        const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(from), steps);
        if constexpr (clamped) return eight(batch.Clamp(at), std::min(batch.Clamp(from), batch.Clamp(to)) >> 16);
        return eight(at, std::min(from, to) >> 16);
    });
}

// A batch's samples eight at a time, drawn smaller down to half size (one
// to two texels a pixel).  Four pixels lie at most six columns apart, so
// each four take their columns and the next ones from one window of eight
// columns: lanes 2j and 2j + 1 hold pixel j's two columns.
HM_AVX2 int SampleReduced(const ColumnBatch& batch, std::uint32_t* out) {
    const WeighedColumns& columns = batch.columns;
    const int start = batch.start, step = batch.step;
    const __m256i steps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3), _mm256_set1_epi32(step));
    const __m256i nextColumn = _mm256_setr_epi32(0, 1 << 16, 0, 1 << 16, 0, 1 << 16, 0, 1 << 16);
    const __m256i pairedSteps = _mm256_add_epi32(steps, nextColumn);
    const __m256i bias = _mm256_set1_epi32(kColumnBias), full = _mm256_set1_epi16(256);
    // fx (a position's second byte) in both 16-bit halves of its lane.
    const __m256i fxTwice = _mm256_setr_epi8(1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1, 1, -1, 1, -1, 5,
                                             -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1);
    // A pixel's two columns' halves, (b0 g0) (b1 g1), as the pairs (b0 b1) (g0 g1);
    // then, in the packed bytes, two pixels' b g b g r a r a as b g r a b g r a.
    const __m256i pairs = _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15, 0, 1, 4, 5, 2, 3, 6,
                                           7, 8, 9, 12, 13, 10, 11, 14, 15);
    // Four pixels from the window of columns at `base`, at `at` from the
    // window's start (each twice, the second a column on), as 16-bit
    // channels: pixels 0 1 | 2 3, blue green blue green red alpha red alpha.
    auto four = [&](__m256i at, int base) HM_AVX2 {
        const __m256i column = _mm256_srli_epi32(at, 16);
        const __m256i fx = _mm256_shuffle_epi8(at, fxTwice);
        const __m256i w = _mm256_blend_epi16(_mm256_sub_epi16(full, fx), fx, 0xAA);  // 256 - fx | fx
        auto half = [&](const std::int32_t* from) HM_AVX2 {
            const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + base));
            const __m256i paired = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(window, column), pairs);
            return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(paired, w), bias), 16);
        };
        return _mm256_packs_epi32(half(columns.low), half(columns.high));
    };
    // Pixels 0 1 4 5 | 2 3 6 7 as the packs leave them, put in order.
    auto eight = [&](__m256i firstFour, __m256i nextFour) HM_AVX2 {
        return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(_mm256_packus_epi16(firstFour, nextFour), pairs), 0xD8);
    };
    // The four pixels from position `from`.
    auto fourFrom = [&](int from, auto clamped) HM_AVX2 {
        const int to = from + 3 * step;
        if constexpr (clamped) {
            const int base = std::min(batch.Clamp(from), batch.Clamp(to)) >> 16;
            const __m256i at = batch.Clamp(_mm256_add_epi32(_mm256_set1_epi32(from), steps));
            return four(_mm256_add_epi32(_mm256_sub_epi32(at, _mm256_set1_epi32(base << 16)), nextColumn), base);
        }
        const int base = std::min(from, to) >> 16;
        return four(_mm256_add_epi32(_mm256_set1_epi32(from - (base << 16)), pairedSteps), base);
    };
    return SampleBatch(batch, out, [&](int k, auto clamped) HM_AVX2 {
        const int from = start + k * step;
        return eight(fourFrom(from, clamped), fourFrom(from + 4 * step, clamped));
    });
}

// SampleLinearRow's samples by columns, at most two texels a pixel, while
// their texel pairs lie inside the row (s is inside); returns how many it
// made, at most a batch.
HM_AVX2 int SampleByColumns(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s,
                            std::int64_t ds, int count, std::uint32_t* out) {
    ColumnBatch batch;
    if (!PrepareBatch(row0, row1, width, fy, s, ds, count, batch)) return 0;
    return ds >= -65536 && ds <= 65536 ? SampleMagnified(batch, out) : SampleReduced(batch, out);
}

// SampleLinearSloped's samples eight at a time while their four texels lie
// inside the texture, each texel gathered; returns how many it made.  The
// positions are taken in 32 bits: inside, they lie below 2^28.  The sums
// are LinearTexel's: per channel the upper and lower rows' (in 16 bits, at
// most 255 x 256), then (top (256 - fy) + bottom fy + 32768) >> 16 with one
// multiply-add of the sums less 32768.
HM_AVX2 int SampleSlopedGathered(const SlopedTexture& tex, std::int64_t s, std::int64_t t, std::int64_t ds,
                                 std::int64_t dt, int count, std::uint32_t* out) {
    constexpr std::int64_t kMostStep = std::int64_t{1} << 24;
    if (ds <= -kMostStep || ds >= kMostStep || dt <= -kMostStep || dt >= kMostStep) return 0;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepS = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(ds)));
    const __m256i stepT = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(dt)));
    const __m256i pitch = _mm256_set1_epi32(static_cast<int>(tex.pitch));
    const __m256i byteMask = _mm256_set1_epi32(0xFF), full = _mm256_set1_epi32(256), zero = _mm256_setzero_si256();
    const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000)), bias = _mm256_set1_epi32(kColumnBias);
    // A pixel's weight (its lane's low word) in the four words of its
    // channels, for the pixels the low and the high unpacks of bytes hold.
    const __m256i firstPixels = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1, 0,
                                                 1, 4, 5, 4, 5, 4, 5, 4, 5);
    const __m256i secondPixels = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9, 8, 9,
                                                  8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
    const int* texels = reinterpret_cast<const int*>(tex.texels);
    const int* below = texels + tex.pitch;
    int k = 0;
    for (; k + 8 <= count && tex.Inside(s + 7 * ds, t + 7 * dt); k += 8, s += 8 * ds, t += 8 * dt) {
        const __m256i atS = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(s)), stepS);
        const __m256i atT = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(t)), stepT);
        const __m256i index =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(atT, 16), pitch), _mm256_srli_epi32(atS, 16));
        const __m256i c00 = _mm256_i32gather_epi32(texels, index, 4), c10 = _mm256_i32gather_epi32(texels + 1, index, 4);
        const __m256i c01 = _mm256_i32gather_epi32(below, index, 4), c11 = _mm256_i32gather_epi32(below + 1, index, 4);
        const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(atS, 8), byteMask);
        const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(atT, 8), byteMask);
        const __m256i left = _mm256_sub_epi32(full, fx);
        const __m256i rows = _mm256_or_si256(_mm256_sub_epi32(full, fy), _mm256_slli_epi32(fy, 16));  // 256 - fy | fy
        // A row's sums less 32768 of pixels 0 1 | 4 5 (first) or 2 3 | 6 7.
        auto rowSums = [&](__m256i a, __m256i b, bool second) HM_AVX2 {
            const __m256i pick = second ? secondPixels : firstPixels;
            const __m256i ca = second ? _mm256_unpackhi_epi8(a, zero) : _mm256_unpacklo_epi8(a, zero);
            const __m256i cb = second ? _mm256_unpackhi_epi8(b, zero) : _mm256_unpacklo_epi8(b, zero);
            const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(ca, _mm256_shuffle_epi8(left, pick)),
                                                 _mm256_mullo_epi16(cb, _mm256_shuffle_epi8(fx, pick)));
            return _mm256_xor_si256(sum, flip);
        };
        const __m256i top0 = rowSums(c00, c10, false), top1 = rowSums(c00, c10, true);
        const __m256i bottom0 = rowSums(c01, c11, false), bottom1 = rowSums(c01, c11, true);
        // One pixel of each half: its four channels in 32 bits.
        auto mix = [&](__m256i top, __m256i bottom, bool upper, __m256i weights) HM_AVX2 {
            const __m256i pairs = upper ? _mm256_unpackhi_epi16(top, bottom) : _mm256_unpacklo_epi16(top, bottom);
            return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, weights), bias), 16);
        };
        const __m256i p0 = mix(top0, bottom0, false, _mm256_shuffle_epi32(rows, 0x00));  // pixels 0 | 4
        const __m256i p1 = mix(top0, bottom0, true, _mm256_shuffle_epi32(rows, 0x55));   // 1 | 5
        const __m256i p2 = mix(top1, bottom1, false, _mm256_shuffle_epi32(rows, 0xAA));  // 2 | 6
        const __m256i p3 = mix(top1, bottom1, true, _mm256_shuffle_epi32(rows, 0xFF));   // 3 | 7
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            _mm256_packus_epi16(_mm256_packs_epi32(p0, p1), _mm256_packs_epi32(p2, p3)));
    }
    return k;
}
}  // namespace
#endif

namespace {

// SampleLinearRow's samples with AVX2 (if `vectors` allows), SSE2 or one
// pixel at a time.
[[gnu::always_inline]] inline void SampleNarrow(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy,
                                                std::int64_t s, std::int64_t ds, int count, std::uint32_t* out,
                                                [[maybe_unused]] VectorWidth vectors) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i wy = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fy)), _mm_set1_epi16(static_cast<short>(fy)));
    auto one = [&] {  // the texel pairs gathered first, clamped
        const int x0 = Clamp(s >> 16, width), x1 = Clamp((s >> 16) + 1, width);
        const std::uint32_t top[2] = {row0[x0], row0[x1]}, bottom[2] = {row1[x0], row1[x1]};
        const __m128i v = LinearPair(top, bottom, 0, static_cast<int>((s >> 8) & 0xFF), wy);
        out[k] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, v), v)));
        ++k;
        s += ds;
    };
    auto inside = [&](std::int64_t at) { return (at >> 16) >= 0 && (at >> 16) + 1 < width; };
    // The positions are monotonic: clamped pixels at the start, a middle whose
    // texel pairs lie inside the row, clamped pixels at the end.
    while (k < count && !inside(s)) one();
#ifdef HM_RUN_AVX2
    if (vectors >= VectorWidth::kAvx2) {
        int done = 0;
        do {
            done = ds == 65536                     ? SampleShifted(row0, row1, width, fy, s, count - k, out + k)
                   : ds >= -131072 && ds <= 131072 ? SampleByColumns(row0, row1, width, fy, s, ds, count - k, out + k)
                                                   : SampleWide(row0, row1, width, fy, s, ds, count - k, out + k);
            k += done;
            s += done * ds;
        } while (done == kPixelsAtOnce && k < count && inside(s));  // a whole batch by columns: more may follow
    }
#endif
    for (; k + 4 <= count && inside(s + 3 * ds); k += 4, s += 4 * ds) {
        __m128i v[4];
        std::int64_t p = s;
        for (int i = 0; i < 4; ++i, p += ds) v[i] = LinearPair(row0, row1, p >> 16, static_cast<int>((p >> 8) & 0xFF), wy);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), packed);
    }
#else
    auto one = [&] {
        const std::int64_t xi = s >> 16;
        out[k] = LinearTexel(row0, row1, Clamp(xi, width), Clamp(xi + 1, width), static_cast<int>((s >> 8) & 0xFF), fy);
        ++k;
        s += ds;
    };
#endif
    while (k < count) one();
}

}  // namespace

void SampleLinearRowNarrow(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s,
                           std::int64_t ds, int count, std::uint32_t* out) {
    SampleNarrow(row0, row1, width, fy, s, ds, count, out, Vectors());
}

void SampleLinearRow(const std::uint32_t* row0, const std::uint32_t* row1, int width, int fy, std::int64_t s,
                     std::int64_t ds, int count, std::uint32_t* out) {
    const VectorWidth vectors = Vectors();
    if (vectors == VectorWidth::kAvx512) return SampleLinearRowAvx512(row0, row1, width, fy, s, ds, count, out);
    SampleNarrow(row0, row1, width, fy, s, ds, count, out, vectors);
}

void SampleLinearSloped(const std::uint32_t* texels, std::size_t pitch, int width, int height, std::int64_t s,
                        std::int64_t t, std::int64_t ds, std::int64_t dt, int count, std::uint32_t* out) {
    int k = 0;
    auto one = [&] {
        const std::uint32_t* row0 = texels + static_cast<std::size_t>(Clamp(t >> 16, height)) * pitch;
        const std::uint32_t* row1 = texels + static_cast<std::size_t>(Clamp((t >> 16) + 1, height)) * pitch;
        out[k] = LinearTexel(row0, row1, Clamp(s >> 16, width), Clamp((s >> 16) + 1, width),
                             static_cast<int>((s >> 8) & 0xFF), static_cast<int>((t >> 8) & 0xFF));
        ++k;
        s += ds;
        t += dt;
    };
#if defined(__SSE2__)
    const SlopedTexture tex{texels, pitch, width, height};
    // Both positions move one way: the samples whose texels lie inside are
    // one stretch, with clamped ones before and after it.
    while (k < count && !tex.Inside(s, t)) one();
#ifdef HM_RUN_AVX2
    if (Vectors() >= VectorWidth::kAvx2) {
        const int done = SampleSlopedGathered(tex, s, t, ds, dt, count - k, out + k);
        k += done;
        s += done * ds;
        t += done * dt;
    }
#endif
    for (; k + 4 <= count && tex.Inside(s + 3 * ds, t + 3 * dt); k += 4) {
        __m128i v[4];
        for (int i = 0; i < 4; ++i, s += ds, t += dt) {
            const std::uint32_t* at = tex.At(s, t);
            v[i] = LinearPair(at, at + pitch, 0, Fraction(s), RowWeights(t));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         _mm_packus_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3])));
    }
#endif
    while (k < count) one();
}

PixelRunFn PickPixelRun(const PixelRun& r, bool textured) {
    if (!textured && static_cast<int>(r.diffuse >> 24) <= r.alphaRef) return &NoPixels;  // all fail the alpha test
#ifdef HM_RUN_AVX2
    switch (Vectors()) {
        case VectorWidth::kAvx512: return PickSource<VectorWidth::kAvx512>(r, textured);
        case VectorWidth::kAvx2: return PickSource<VectorWidth::kAvx2>(r, textured);
        case VectorWidth::kBaseline: break;
    }
#endif
    return PickSource<VectorWidth::kBaseline>(r, textured);
}

void DrawPixelRun(const PixelRun& r) {
    if (r.count > 0) PickPixelRun(r, r.texels != nullptr)(r);
}

}  // namespace platform::d3d
