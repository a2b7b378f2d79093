// The mixer: every playing secondary buffer, resampled to 44.1 kHz with
// linear interpolation, scaled by its volume and summed with saturation.
#include "platform/sound/mixer.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"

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

struct Frame {
    std::int32_t left, right;
};

Frame ReadFrame(const Voice& v, DWORD index) {
    const BYTE* p = v.data.data() + static_cast<std::size_t>(index) * v.format.nBlockAlign;
    auto sample = [&](int channel) -> std::int32_t {
        if (v.format.wBitsPerSample == 8) return (static_cast<std::int32_t>(p[channel]) - 128) * 256;
        const BYTE* s = p + channel * 2;
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(s[0] | (s[1] << 8)));
    };
    std::int32_t left = sample(0);
    return {left, v.format.nChannels == 2 ? sample(1) : left};
}

}  // namespace

void Mixer::MixVoice(Voice& v, std::size_t frames) {
    const std::uint64_t step = (static_cast<std::uint64_t>(v.format.nSamplesPerSec) << 32) / kOutputRate;
    const std::uint64_t length = static_cast<std::uint64_t>(v.frames) << 32;
    const std::uint64_t startByte = v.PlayCursor();
    std::uint64_t laps = 0;
    bool ended = false;
    for (std::size_t i = 0; i < frames; ++i) {
        if (v.position >= length) {
            if (!v.looping) {
                ended = true;
                break;
            }
            laps += v.position / length;
            v.position %= length;
        }
        const DWORD index = static_cast<DWORD>(v.position >> 32);
        const std::int32_t fraction = static_cast<std::int32_t>((v.position >> 16) & 0xFFFF);
        DWORD nextIndex = index + 1;
        if (nextIndex >= v.frames) nextIndex = v.looping ? 0 : index;
        const Frame a = ReadFrame(v, index);
        const Frame b = ReadFrame(v, nextIndex);
        const std::int64_t left = a.left + ((static_cast<std::int64_t>(b.left - a.left) * fraction) >> 16);
        const std::int64_t right = a.right + ((static_cast<std::int64_t>(b.right - a.right) * fraction) >> 16);
        accumulator_[i * 2] += static_cast<std::int32_t>((left * v.gain) >> 16);
        accumulator_[i * 2 + 1] += static_cast<std::int32_t>((right * v.gain) >> 16);
        v.position += step;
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
    accumulator_.assign(frames * kOutputChannels, 0);
    // A voice may stop while mixed; the list itself changes only under the
    // mutex, which the caller holds.
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = *voices_[i];
        if (v.playing && v.frames > 0) MixVoice(v, frames);
    }
    if (!out) return;
    for (std::size_t i = 0; i < accumulator_.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(accumulator_[i], -32768, 32767));
}

}  // namespace platform::sound
