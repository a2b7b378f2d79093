// The mixer: every playing secondary buffer, resampled to 44.1 kHz with
// linear interpolation, scaled by its volume and summed with saturation.
#include "platform/sound/mixer.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define HM_MIX_AVX2 1
#endif

#include "platform/core/numeric.h"

namespace platform::sound {

std::int32_t GainForVolume(LONG volume) {
    if (volume <= DSBVOLUME_MIN) return 0;
    if (volume >= DSBVOLUME_MAX) return 65536;
    return hm::TruncTo<std::int32_t>(std::pow(10.0, volume / 2000.0) * 65536.0 + 0.5);
}

DWORD Voice::PlayCursor() const {
    return static_cast<DWORD>(position >> 32) * format.nBlockAlign;
}

void Voice::Start(bool loop) {
    looping = loop;
    if (playing) return;
    playing = true;
    if (added) Mixer::Instance().ListPlaying(*this);
    if (position == 0) {
        bool any = false;
        for (const auto& n : notifications)
            if (n.dwOffset == 0) {
                Mixer::Instance().Signal(n.hEventNotify);
                any = true;
            }
        if (any) refillWanted = unlocks + 1;
    }
}

void Voice::Halt() {
    if (!playing) return;
    playing = false;
    for (const auto& n : notifications)
        if (n.dwOffset == DSBPN_OFFSETSTOP) Mixer::Instance().Signal(n.hEventNotify);
}

// The cursor moved from byte `from` to byte `to`, counted without wrapping
// (to may exceed the buffer length by whole laps).  Signals the offsets it
// reached; offset 0 is reached by wrapping.
void Voice::SignalCrossed(std::uint64_t from, std::uint64_t to, bool ended) {
    const std::uint64_t length = LoopBytes();
    if (length == 0 || to <= from) return;
    bool any = false;
    for (const auto& n : notifications) {
        if (n.dwOffset == DSBPN_OFFSETSTOP) continue;
        std::uint64_t offset = n.dwOffset;
        if (offset <= from) offset += length;
        if (to - from >= length || offset <= to) {
            Mixer::Instance().Signal(n.hEventNotify);
            any = true;
        }
    }
    if (any && !ended) refillWanted = unlocks + 1;
}

Mixer& Mixer::Instance() {
    static Mixer* mixer = new Mixer;  // lives as long as the process
    return *mixer;
}

void Mixer::Add(const std::shared_ptr<Voice>& voice) {
    voice->added = true;
    voice->order = nextOrder_++;
    voices_.push_back(voice);
    if (voice->playing) ListPlaying(*voice);
}

void Mixer::Remove(const Voice* voice) {
    std::erase_if(voices_, [voice](const std::shared_ptr<Voice>& v) { return v.get() == voice; });
    std::erase(playing_, voice);
}

void Mixer::ListPlaying(Voice& voice) {
    if (voice.listed) return;
    voice.listed = true;
    const auto at = std::upper_bound(playing_.begin(), playing_.end(), voice.order,
                                     [](std::uint64_t order, const Voice* v) { return order < v->order; });
    playing_.insert(at, &voice);
}

void Mixer::Signal(HANDLE event) {
    if (holdSignals_)
        heldSignals_.push_back(event);
    else
        SetEvent(event);
}

void Mixer::HoldSignals(bool hold) { holdSignals_ = hold; }

std::vector<HANDLE> Mixer::TakeHeldSignals() {
    std::vector<HANDLE> taken;
    taken.swap(heldSignals_);
    return taken;
}

bool Mixer::RefillPending() const {
    for (const Voice* v : playing_)
        if (v->playing && v->refillWanted > v->unlocks) return true;
    return false;
}

void Mixer::DropPendingRefills() {
    for (const auto& v : voices_) v->refillWanted = 0;
}

namespace {

// One source sample of channel `channel` of the frame at `p`, as a signed
// 16-bit value.
template <int Bits>
std::int32_t Sample(const BYTE* p, int channel) {
    if constexpr (Bits == 8) {
        return (static_cast<std::int32_t>(p[channel]) - 128) * 256;
    } else {
        const BYTE* s = p + channel * 2;
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(s[0] | (s[1] << 8)));
    }
}

#ifdef HM_MIX_AVX2
#define HM_MIX_WIDE __attribute__((target("avx2"), always_inline)) inline

// The two source frames of each of eight output frames, as one 32-bit lane
// (the first in the low half), picked from the pairs from an even and from
// an odd frame on (`even` from the frame `from` counts from, `odd` from the
// one after it): lane i takes pair from[i] / 2 of `even` or of `odd`
// (`half`, and `oddPick` with its top bit set for an odd pick).
HM_MIX_WIDE __m256i PickPairs(const std::int16_t* at, __m256i half, __m256i oddPick) {
    const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(even, half)),
                                                _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(odd, half)),
                                                _mm256_castsi256_ps(oddPick)));
}

// Eight output frames from their pairs of source frames: each blended by
// its fraction (its high byte `high`, its low byte `low`), scaled by the
// gain and added to both channels at acc.  The blend ((b - a) f) >> 16 is
// taken in 32 bits as ((b - a) fh + (((b - a) fl) >> 8)) >> 8, f = 256 fh +
// fl: the same floor, as 256 (b - a) fh is a whole multiple of 256.
HM_MIX_WIDE void AddBlends(__m256i pair, __m256i high, __m256i low, __m256i gain, std::int32_t* acc) {
    const __m256i a = _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16), b = _mm256_srai_epi32(pair, 16);
    const __m256i d = _mm256_sub_epi32(b, a);
    const __m256i fine = _mm256_srai_epi32(_mm256_mullo_epi32(d, low), 8);
    const __m256i blend = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(d, high), fine), 8);
    const __m256i mixed = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_add_epi32(a, blend), gain), 16);
    // Left and right alike: m0 m0 m1 m1 ... m7 m7.
    const __m256i lo = _mm256_unpacklo_epi32(mixed, mixed), hi = _mm256_unpackhi_epi32(mixed, mixed);
    __m256i* out = reinterpret_cast<__m256i*>(acc);
    _mm256_storeu_si256(out, _mm256_add_epi32(_mm256_loadu_si256(out), _mm256_permute2x128_si256(lo, hi, 0x20)));
    _mm256_storeu_si256(out + 1, _mm256_add_epi32(_mm256_loadu_si256(out + 1), _mm256_permute2x128_si256(lo, hi, 0x31)));
}

// MixRun<16, 1>'s frames eight at a time while the source frame after each
// lies inside the data; returns how many it mixed.  A frame's two samples
// are one 32-bit lane: from a sound at most at the output's rate, eight
// frames lie on at most nine source frames, picked from two loads of them
// (PickPairs); else gathered.
__attribute__((target("avx2"))) std::size_t MixMono16Wide(const Voice& v, std::uint64_t position, std::uint64_t step,
                                                          std::int32_t* acc, std::size_t count) {
    const int* data = reinterpret_cast<const int*>(v.data.data());
    const auto* samples = reinterpret_cast<const std::int16_t*>(v.data.data());
    const bool slow = step <= (std::uint64_t{1} << 32);
    const __m256i gain = _mm256_set1_epi32(v.gain), lowByte = _mm256_set1_epi32(0xFF);
    std::size_t k = 0;
    if (slow && ((8 * step) & 0xFFFFFFFFull) == 0) {
        // Eight steps make whole source frames (a sound at half or a quarter
        // of the output's rate): every eight frames lie on the same places
        // between their source frames as the eight before, so which pair
        // each picks and its fraction are found once.
        alignas(32) int from[8], fraction[8];
        for (int i = 0; i < 8; ++i) {
            const std::uint64_t at = (position & 0xFFFFFFFFull) + i * step;
            from[i] = static_cast<int>(at >> 32);
            fraction[i] = static_cast<int>((at >> 16) & 0xFFFF);
        }
        const __m256i picks = _mm256_load_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i f = _mm256_load_si256(reinterpret_cast<const __m256i*>(fraction));
        const __m256i half = _mm256_srli_epi32(picks, 1), oddPick = _mm256_slli_epi32(picks, 31);
        const __m256i high = _mm256_srli_epi32(f, 8), low = _mm256_and_si256(f, lowByte);
        const std::uint64_t frames = (8 * step) >> 32;
        std::uint64_t base = position >> 32;
        for (; k + 8 <= count && base + 16 < v.frames; k += 8, base += frames)
            AddBlends(PickPairs(samples + base, half, oddPick), high, low, gain, acc + 2 * k);
        position += k * step;
    }
    __m256i first = _mm256_setr_epi64x(static_cast<long long>(position), static_cast<long long>(position + step),
                                       static_cast<long long>(position + 2 * step),
                                       static_cast<long long>(position + 3 * step));
    __m256i second = _mm256_add_epi64(first, _mm256_set1_epi64x(static_cast<long long>(4 * step)));
    const __m256i eight = _mm256_set1_epi64x(static_cast<long long>(8 * step));
    for (; k + 8 <= count && ((position + 7 * step) >> 32) + 1 < v.frames; k += 8, position += 8 * step) {
        // The eight positions' high halves and low halves, each in order.
        const __m256 f = _mm256_castsi256_ps(first), g = _mm256_castsi256_ps(second);
        const __m256i index =
            _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(f, g, _MM_SHUFFLE(3, 1, 3, 1))), 0xD8);
        const __m256i low16 =
            _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(f, g, _MM_SHUFFLE(2, 0, 2, 0))), 0xD8);
        const __m256i fraction = _mm256_srli_epi32(low16, 16);
        __m256i pair;
        if (const std::uint64_t base = position >> 32; slow && base + 16 < v.frames) {
            const __m256i from = _mm256_sub_epi32(index, _mm256_set1_epi32(static_cast<int>(base)));  // 0 to 7
            pair = PickPairs(samples + base, _mm256_srli_epi32(from, 1), _mm256_slli_epi32(from, 31));
        } else {
            pair = _mm256_i32gather_epi32(data, index, 2);
        }
        AddBlends(pair, _mm256_srli_epi32(fraction, 8), _mm256_and_si256(fraction, lowByte), gain, acc + 2 * k);
        first = _mm256_add_epi64(first, eight);
        second = _mm256_add_epi64(second, eight);
    }
    return k;
}
#undef HM_MIX_WIDE
#endif

// Mixes `count` output frames of the voice from `position` on, none of which
// reaches the end of its data; returns the position after them.  Each frame
// is interpolated between the source frame under the cursor and the next
// (the first again past the end of a looping sound, the same one past the
// end of a sound played once), scaled by the gain and added.
template <int Bits, int Channels>
std::uint64_t MixRun(const Voice& v, std::uint64_t position, std::uint64_t step, std::int32_t* acc,
                     std::size_t count) {
    const BYTE* data = v.data.data();
    const std::size_t align = v.format.nBlockAlign;
    const std::int64_t gain = v.gain;
    const bool steady = (step & 0xFFFFFFFFull) == 0 && (position & 0xFFFF0000ull) == 0;
    std::size_t start = 0;
#ifdef HM_MIX_AVX2
    if constexpr (Bits == 16 && Channels == 1) {
        // Chosen at the first call, not by the loader (the sanitisers are not
        // ready then).
        static const bool wide = __builtin_cpu_supports("avx2");
        if (!steady && wide) {
            start = MixMono16Wide(v, position, step, acc, count);
            position += start * step;
        }
    }
#endif
    for (std::size_t i = start; i < count; ++i) {
        const DWORD index = static_cast<DWORD>(position >> 32);
        const BYTE* p = data + static_cast<std::size_t>(index) * align;
        std::int64_t left = Sample<Bits>(p, 0);
        std::int64_t right = Channels == 2 ? Sample<Bits>(p, 1) : left;
        // A whole step from a whole frame never lands between two frames:
        // no blend with the next.
        if (!steady) {
            const std::int32_t fraction = static_cast<std::int32_t>((position >> 16) & 0xFFFF);
            DWORD nextIndex = index + 1;
            if (nextIndex >= v.frames) nextIndex = v.looping ? 0 : index;
            const BYTE* q = data + static_cast<std::size_t>(nextIndex) * align;
            const std::int32_t a = static_cast<std::int32_t>(left);
            const std::int32_t b = Sample<Bits>(q, 0);
            left = a + ((static_cast<std::int64_t>(b - a) * fraction) >> 16);
            const std::int32_t ar = static_cast<std::int32_t>(right);
            const std::int32_t br = Channels == 2 ? Sample<Bits>(q, 1) : b;
            right = ar + ((static_cast<std::int64_t>(br - ar) * fraction) >> 16);
        }
        acc[i * 2] += static_cast<std::int32_t>((left * gain) >> 16);
        acc[i * 2 + 1] += static_cast<std::int32_t>((right * gain) >> 16);
        position += step;
    }
    return position;
}

using RunMixer = std::uint64_t (*)(const Voice&, std::uint64_t, std::uint64_t, std::int32_t*, std::size_t);

RunMixer RunMixerFor(const WAVEFORMATEX& format) {
    if (format.wBitsPerSample == 8) return format.nChannels == 2 ? MixRun<8, 2> : MixRun<8, 1>;
    return format.nChannels == 2 ? MixRun<16, 2> : MixRun<16, 1>;
}

}  // namespace

void Mixer::MixVoice(Voice& v, std::size_t frames, bool heard) {
    const std::uint64_t step = (static_cast<std::uint64_t>(v.format.nSamplesPerSec) << 32) / kOutputRate;
    const std::uint64_t length = static_cast<std::uint64_t>(v.frames) << 32;
    const std::uint64_t startByte = v.PlayCursor();
    const RunMixer run = RunMixerFor(v.format);
    std::uint64_t laps = 0;
    bool ended = false;
    std::size_t i = 0;
    while (i < frames) {
        if (v.position >= length) {
            if (!v.looping) {
                ended = true;
                break;
            }
            laps += v.position / length;
            v.position %= length;
        }
        // The frames before the cursor reaches the end, mixed in one run.
        std::size_t count = frames - i;
        if (step > 0) {
            const std::uint64_t remaining = length - v.position;
            const std::uint64_t toEnd = remaining / step + (remaining % step != 0);
            if (toEnd < count) count = static_cast<std::size_t>(toEnd);
        }
        if (v.gain == 0 || !heard)  // only the cursor moves
            v.position += step * count;
        else
            v.position = run(v, v.position, step, accumulator_.data() + i * 2, count);
        i += count;
    }
    if (!ended && v.position >= length) {
        if (v.looping) {
            laps += v.position / length;
            v.position %= length;
        } else {
            ended = true;
        }
    }
    if (ended) {
        // A sound played once stops at its end and rewinds.
        v.SignalCrossed(startByte, v.LoopBytes() - 1, true);
        v.position = 0;
        v.Halt();
        return;
    }
    v.SignalCrossed(startByte, v.PlayCursor() + laps * v.LoopBytes(), false);
}

void Mixer::MixLocked(std::int16_t* out, std::size_t frames) {
    // The accumulator is left all zeros by the pack below.
    if (out && accumulator_.size() < frames * kOutputChannels) accumulator_.resize(frames * kOutputChannels);
    // A voice may stop while mixed; the lists themselves change only under
    // the mutex, which the caller holds.  Those stopped leave the list after.
    for (std::size_t i = 0; i < playing_.size(); ++i) {
        Voice& v = *playing_[i];
        if (v.playing && v.frames > 0) MixVoice(v, frames, out != nullptr);
    }
    std::erase_if(playing_, [](Voice* v) {
        v->listed = v->playing;
        return !v->listed;
    });
    if (!out) return;
    const std::size_t samples = frames * kOutputChannels;
    std::int32_t* acc = accumulator_.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    // The saturating pack is the clamp below, eight samples at a time.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= samples; i += 8) {
        auto* from = reinterpret_cast<__m128i*>(acc + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(_mm_loadu_si128(from), _mm_loadu_si128(from + 1)));
        _mm_storeu_si128(from, zero);
        _mm_storeu_si128(from + 1, zero);
    }
#endif
    for (; i < samples; ++i) {
        out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(acc[i], -32768, 32767));
        acc[i] = 0;
    }
}

}  // namespace platform::sound
