// The mixer: every playing secondary buffer, resampled to 44.1 kHz with
// linear interpolation, scaled by its volume and summed with saturation.
#include "platform/sound/mixer.h"

#include <algorithm>
#include <cmath>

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
    if (position == 0) {
        bool any = false;
        for (const auto& n : notifications)
            if (n.dwOffset == 0) {
                SetEvent(n.hEventNotify);
                any = true;
            }
        if (any) refillWanted = unlocks + 1;
    }
}

void Voice::Halt() {
    if (!playing) return;
    playing = false;
    for (const auto& n : notifications)
        if (n.dwOffset == DSBPN_OFFSETSTOP) SetEvent(n.hEventNotify);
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
            SetEvent(n.hEventNotify);
            any = true;
        }
    }
    if (any && !ended) refillWanted = unlocks + 1;
}

Mixer& Mixer::Instance() {
    static Mixer* mixer = new Mixer;  // lives as long as the process
    return *mixer;
}

void Mixer::Add(const std::shared_ptr<Voice>& voice) { voices_.push_back(voice); }

void Mixer::Remove(const Voice* voice) {
    std::erase_if(voices_, [voice](const std::shared_ptr<Voice>& v) { return v.get() == voice; });
}

bool Mixer::RefillPending() const {
    for (const auto& v : voices_)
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
    for (std::size_t i = 0; i < count; ++i) {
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
    if (out) accumulator_.assign(frames * kOutputChannels, 0);
    // A voice may stop while mixed; the list itself changes only under the
    // mutex, which the caller holds.
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = *voices_[i];
        if (v.playing && v.frames > 0) MixVoice(v, frames, out != nullptr);
    }
    if (!out) return;
    for (std::size_t i = 0; i < accumulator_.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(accumulator_[i], -32768, 32767));
}

}  // namespace platform::sound
