// The DirectSound 8 stand-in: the device object, primary and secondary
// buffers and the notification interface.  Secondary buffers keep their
// state in a Voice that the mixer plays.
#include "platform/sound/dsound.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "platform/core/faults.h"
#include "platform/core/internal.h"
#include "platform/host/host.h"
#include "platform/sound/headless_audio.h"
#include "platform/sound/mixer.h"

// Turns the game's sound calls into changes of Voice fields, made under the mixer's mutex so that
// mixing never sees them half done. DirectSoundCreate8 makes a device, which keeps the shared
// output running while it lives and makes the buffers. Sound data travels from Lock's copy through
// Unlock into the Voice, where the mixer reads it once Play has started the voice. Many calls
// first ask a failure switch and return its result before touching any state. Apart from all this,
// a log of played sounds is kept under a mutex of its own.
const GUID IID_IDirectSoundBuffer = {0x4d7c1a01, 0x3b2e, 0x4f6a, {0x9a, 0x10, 0x48, 0x61, 0x72, 0x75, 0x01, 0x01}};
const GUID IID_IDirectSoundBuffer8 = {0x4d7c1a02, 0x3b2e, 0x4f6a, {0x9a, 0x10, 0x48, 0x61, 0x72, 0x75, 0x01, 0x02}};
const GUID IID_IDirectSoundNotify8 = {0x4d7c1a03, 0x3b2e, 0x4f6a, {0x9a, 0x10, 0x48, 0x61, 0x72, 0x75, 0x01, 0x03}};

namespace platform::sound {
namespace {

// The headless record of played sounds (headless_audio.h).
std::mutex g_playedMutex;
std::deque<headless::PlayedSound> g_played;
// Guarded by g_playedMutex, like the deque: RecordPlay reads it while CountPresentedFrame may be
// raising it.
int g_presentedFrames = 0;

// Stamps the sound with the frame still being made: after three presented frames a sound started
// now belongs to frame 4. The oldest entry is dropped once the limit is passed, so the log stays
// bounded.
void RecordPlay(const std::string& name) {
    if (!host::Current().windows.RecordsDraws()) return;
    std::lock_guard lock(g_playedMutex);
    g_played.push_back(headless::PlayedSound{name, g_presentedFrames + 1});
    if (g_played.size() > headless::kPlayedSoundsKept) g_played.pop_front();
}

// An empty optional means no failure was asked for and the caller goes on with its work; otherwise
// the caller returns the value at once.
template <faults::CallName call>
std::optional<HRESULT> Fault() {
    if (auto r = faults::Take<call>()) return static_cast<HRESULT>(*r);
    return std::nullopt;
}

// Both kinds of buffer accept a format by this one test. A format that passes has a block align of
// 1, 2 or 4, so the divisions by nBlockAlign further down cannot divide by zero.
bool IsPlayablePcm(const WAVEFORMATEX& f) { return platform::UnplayableForm(f).empty(); }

// The primary buffer: it only records the output format the game asks for;
// the mixer's output is always 44.1 kHz 16-bit stereo.
class PrimaryBuffer final : public IDirectSoundBuffer {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!(riid == IID_IDirectSoundBuffer)) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IDirectSoundBuffer*>(this);
        return S_OK;
    }
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
        if (play) *play = 0;
        if (write) *write = 0;
        return DS_OK;
    }
    // The primary buffer reports itself as playing and looping at all times, which is why its Play
    // and Stop succeed without changing anything.
    HRESULT GetStatus(DWORD* status) override {
        if (!status) return DSERR_INVALIDPARAM;
        *status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
        return DS_OK;
    }
    HRESULT GetVolume(LONG* volume) override {
        if (!volume) return DSERR_INVALIDPARAM;
        *volume = volume_;
        return DS_OK;
    }
    HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override { return DSERR_PRIOLEVELNEEDED; }
    HRESULT Play(DWORD, DWORD, DWORD) override { return DS_OK; }
    HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT SetFormat(LPCWAVEFORMATEX format) override {
        if (auto f = Fault<"IDirectSoundBuffer::SetFormat">()) return *f;
        if (!format || !IsPlayablePcm(*format)) return DSERR_BADFORMAT;
        format_ = *format;
        return DS_OK;
    }
    HRESULT SetVolume(LONG volume) override {
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        volume_ = volume;
        return DS_OK;
    }
    HRESULT Stop() override { return DS_OK; }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DSERR_INVALIDCALL; }

private:
    // Until SetFormat succeeds: 22050 frames a second of 2 channels at 16 bits, so 4 bytes a frame
    // and 88200 bytes a second.
    WAVEFORMATEX format_{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    LONG volume_ = DSBVOLUME_MAX;
};

// Notify and SecondaryBuffer need each other: the buffer creates a Notify, and Notify calls back
// into the buffer. Notify's bodies therefore come after the full SecondaryBuffer class.
class SecondaryBuffer;

class Notify final : public IDirectSoundNotify8 {
public:
    explicit Notify(SecondaryBuffer* owner);
    ~Notify() override;
    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) override;

private:
    SecondaryBuffer* owner_;
};

class SecondaryBuffer final : public IDirectSoundBuffer8 {
public:
    SecondaryBuffer(DWORD flags, std::shared_ptr<Voice> voice) : flags_(flags), voice_(std::move(voice)) {}
    ~SecondaryBuffer() override {
        Mixer& mixer = Mixer::Instance();
        // The mutex keeps a mix from running while the voice leaves. Remove also erases the raw
        // pointer in the mixer's playing list, which has to be gone before voice_ is released
        // after this body. Clearing playing directly, not through Halt, means that destroying a
        // buffer signals no stop event.
        std::lock_guard lock(mixer.mutex);
        voice_->playing = false;
        mixer.Remove(voice_.get());
    }

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Each such query makes a new Notify object, which holds a reference on this buffer. The
        // buffer must have been created with DSBCAPS_CTRLPOSITIONNOTIFY.
        if (riid == IID_IDirectSoundNotify8) {
            if (auto f = Fault<"IDirectSoundBuffer::QueryInterface(IDirectSoundNotify8)">()) return *f;
            if (!(flags_ & DSBCAPS_CTRLPOSITIONNOTIFY)) return E_NOINTERFACE;
            auto* notify = new (std::nothrow) Notify(this);
            if (!notify) return E_OUTOFMEMORY;
            *out = static_cast<IDirectSoundNotify8*>(notify);
            return S_OK;
        }
        if (riid == IID_IDirectSoundBuffer8 || riid == IID_IDirectSoundBuffer) {
            if (riid == IID_IDirectSoundBuffer8)
                if (auto f = Fault<"IDirectSoundBuffer::QueryInterface(IDirectSoundBuffer8)">()) return *f;
            AddRef();
            *out = static_cast<IDirectSoundBuffer8*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }

    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
        if (auto f = Fault<"IDirectSoundBuffer::GetCurrentPosition">()) return *f;
        std::lock_guard lock(Mixer::Instance().mutex);
        const Voice& v = *voice_;
        DWORD cursor = v.PlayCursor();
        if (play) *play = cursor;
        // The lead is rounded down to whole frames: 22050 Hz 16-bit mono runs at 44100 bytes a
        // second, so 10 ms is 441 bytes and the lead 440. A stopped buffer has no lead. The
        // remainder wraps a cursor near the end back to the start.
        if (write) {
            // The write cursor stays about 10 ms ahead while playing.
            DWORD lead = v.playing ? v.format.nAvgBytesPerSec / 100 / v.format.nBlockAlign * v.format.nBlockAlign : 0;
            DWORD length = v.LoopBytes();
            *write = length ? (cursor + lead) % length : 0;
        }
        return DS_OK;
    }

    HRESULT GetStatus(DWORD* status) override {
        if (!status) return DSERR_INVALIDPARAM;
        std::lock_guard lock(Mixer::Instance().mutex);
        *status = 0;
        if (voice_->playing) *status = DSBSTATUS_PLAYING | (voice_->looping ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }

    HRESULT GetVolume(LONG* volume) override {
        if (!volume) return DSERR_INVALIDPARAM;
        if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        std::lock_guard lock(Mixer::Instance().mutex);
        *volume = voice_->volume;
        return DS_OK;
    }

    HRESULT Lock(DWORD offset, DWORD bytes, void** audio1, DWORD* bytes1, void** audio2, DWORD* bytes2,
                 DWORD flags) override {
        if (auto f = Fault<"IDirectSoundBuffer::Lock">()) return *f;
        if (!audio1 || !bytes1) return DSERR_INVALIDPARAM;
        std::lock_guard lock(Mixer::Instance().mutex);
        Voice& v = *voice_;
        const DWORD size = static_cast<DWORD>(v.data.size());
        // The flags settle the range before it is checked. DSBLOCK_ENTIREBUFFER replaces both
        // offset and bytes, while DSBLOCK_FROMWRITECURSOR replaces the offset alone and keeps the
        // caller's byte count.
        if (flags & DSBLOCK_ENTIREBUFFER) {
            offset = 0;
            bytes = size;
        } else if (flags & DSBLOCK_FROMWRITECURSOR) {
            DWORD length = v.LoopBytes();
            offset = length ? (v.PlayCursor() + v.format.nAvgBytesPerSec / 100 / v.format.nBlockAlign *
                                                    v.format.nBlockAlign) % length
                            : 0;
        }
        // One lock at a time: a second one would resize lockCopy and could move the memory the
        // first caller is still writing to.
        if (v.locked) return DSERR_INVALIDCALL;
        // With offset below size, the subtraction that follows cannot wrap below zero. The range
        // may still run past the end, but by less than one lap, so two regions are enough.
        if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
        // In a buffer of 1000 bytes, 300 bytes from offset 800 give a first region of 200 up to
        // the end and a second of 100 from the start.
        const DWORD first = std::min(bytes, size - offset);
        const DWORD second = bytes - first;
        // Refused before anything is stored in the voice, so a failed call leaves the buffer
        // unlocked.
        if (second > 0 && (!audio2 || !bytes2)) return DSERR_INVALIDPARAM;
        // The caller writes into a copy; Unlock stores it, so the mixer never
        // reads memory that another thread is writing.
        v.lockCopy.resize(bytes);
        // The copy starts out with the present sound data, so bytes the caller leaves alone are
        // written back unchanged.
        std::memcpy(v.lockCopy.data(), v.data.data() + offset, first);
        if (second) std::memcpy(v.lockCopy.data() + first, v.data.data(), second);
        v.locked = true;
        v.lockOffset = offset;
        v.lockBytes = bytes;
        *audio1 = v.lockCopy.data();
        *bytes1 = first;
        if (audio2) *audio2 = second ? v.lockCopy.data() + first : nullptr;
        if (bytes2) *bytes2 = second;
        return DS_OK;
    }

    // StoreLocked has released the mixer's mutex by the time it returns, so the pause does not
    // hold up mixing or the calls on other buffers.
    HRESULT Unlock(void* audio1, DWORD bytes1, void* audio2, DWORD bytes2) override {
        const HRESULT result = StoreLocked(audio1, bytes1, audio2, bytes2);
        // A slow machine may leave a refill thread behind right after it
        // handed its data over.
        core_internal::PauseThread();
        return result;
    }

    HRESULT StoreLocked(void* audio1, DWORD bytes1, void* audio2, DWORD bytes2) {
        Mixer& mixer = Mixer::Instance();
        std::lock_guard lock(mixer.mutex);
        Voice& v = *voice_;
        // The first pointer must be the one Lock handed out. On a mismatch the lock stays in force
        // and nothing is stored.
        if (!v.locked || audio1 != v.lockCopy.data()) return DSERR_INVALIDPARAM;
        const DWORD size = static_cast<DWORD>(v.data.size());
        // The same split as in Lock, worked out again from the remembered offset and length. The
        // caller's byte counts can only shorten what is stored, never lengthen it.
        const DWORD first = std::min(v.lockBytes, size - v.lockOffset);
        const DWORD second = v.lockBytes - first;
        std::memcpy(v.data.data() + v.lockOffset, v.lockCopy.data(), std::min(bytes1, first));
        if (audio2 && audio2 == v.lockCopy.data() + first)
            std::memcpy(v.data.data(), v.lockCopy.data() + first, std::min(bytes2, second));
        v.locked = false;
        // Answers a pending refill: reaching a notification offset sets refillWanted to unlocks +
        // 1. With 4 unlocks so far it becomes 5, and this step to 5 ends the wait that
        // RefillPending reports.
        ++v.unlocks;
        return DS_OK;
    }

    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override {
        if (auto f = Fault<"IDirectSoundBuffer::Play">()) return *f;
        if (reserved != 0) return DSERR_INVALIDPARAM;
        {
            std::lock_guard lock(Mixer::Instance().mutex);
            voice_->Start((flags & DSBPLAY_LOOPING) != 0);
        }
        // Recorded after the mixer's mutex is released, so the two mutexes are not held together
        // here. A Play on a buffer that is already playing is recorded as well.
        RecordPlay(name_);
        return DS_OK;
    }

    void SetName(const char* name) { name_ = name; }

    HRESULT SetCurrentPosition(DWORD position) override {
        std::lock_guard lock(Mixer::Instance().mutex);
        Voice& v = *voice_;
        if (position >= v.data.size()) return DSERR_INVALIDPARAM;
        // The upper 32 bits hold the source frame, the lower 32 the fraction between frames. The
        // byte offset is rounded down to a whole frame: byte 1001 with a block align of 4 becomes
        // frame 250, which is byte 1000.
        v.position = static_cast<std::uint64_t>(position / v.format.nBlockAlign) << 32;
        return DS_OK;
    }

    HRESULT SetFormat(LPCWAVEFORMATEX) override { return DSERR_INVALIDCALL; }

    HRESULT SetVolume(LONG volume) override {
        if (auto f = Fault<"IDirectSoundBuffer::SetVolume">()) return *f;
        if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        std::lock_guard lock(Mixer::Instance().mutex);
        // The two must change together: GetVolume returns volume, while the mixer scales by gain,
        // where 65536 is full level. A volume of -2000 (-20 dB) gives a gain of 6554, about a
        // tenth.
        voice_->volume = volume;
        voice_->gain = GainForVolume(volume);
        return DS_OK;
    }

    HRESULT Stop() override {
        std::lock_guard lock(Mixer::Instance().mutex);
        // Halt signals the DSBPN_OFFSETSTOP events, but only if the voice was playing. The
        // position is kept, so a later Play goes on from there.
        voice_->Halt();
        return DS_OK;
    }

    HRESULT SetNotifications(DWORD count, LPCDSBPOSITIONNOTIFY positions) {
        if (auto f = Fault<"IDirectSoundNotify8::SetNotificationPositions">()) return *f;
        if (count > 0 && !positions) return DSERR_INVALIDPARAM;
        std::lock_guard lock(Mixer::Instance().mutex);
        Voice& v = *voice_;
        if (v.playing) return DSERR_INVALIDCALL;
        // All entries are checked before the old list is replaced, so one bad entry leaves the
        // earlier notifications in place. DSBPN_OFFSETSTOP is larger than any buffer and has to be
        // let through ahead of the size check. A count of zero clears the list.
        for (DWORD i = 0; i < count; ++i) {
            if (!positions[i].hEventNotify) return DSERR_INVALIDPARAM;
            if (positions[i].dwOffset != DSBPN_OFFSETSTOP && positions[i].dwOffset >= v.data.size())
                return DSERR_INVALIDPARAM;
        }
        v.notifications.assign(positions, positions + count);
        return DS_OK;
    }

private:
    std::string name_;  // for the headless record only
    // The DSBCAPS flags given at creation; they decide whether the volume calls and the
    // notification interface are available.
    DWORD flags_;
    // Shared with the mixer's voice list; its fields are read and changed under the mixer's mutex.
    std::shared_ptr<Voice> voice_;
};

// The reference keeps the buffer alive for as long as the notification object exists, even after
// the game has released the buffer itself.
Notify::Notify(SecondaryBuffer* owner) : owner_(owner) { owner_->AddRef(); }
Notify::~Notify() { owner_->Release(); }

HRESULT Notify::QueryInterface(REFIID riid, void** out) { return owner_->QueryInterface(riid, out); }

HRESULT Notify::SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) {
    return owner_->SetNotifications(count, positions);
}

// Devices are counted by AcquireOutput and ReleaseOutput: the first starts the output and the last
// stops it. Buffers hold no reference to the device that made them.
class DirectSound final : public IDirectSound8 {
public:
    DirectSound() { AcquireOutput(); }
    ~DirectSound() override { ReleaseOutput(); }

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** out, IUnknown* outer) override {
        if (out) *out = nullptr;
        if (auto f = Fault<"IDirectSound8::CreateSoundBuffer">()) return *f;
        if (!desc || !out || outer || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
        if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
            // A primary buffer is described without size or format; the format comes later through
            // SetFormat.
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
            auto* primary = new (std::nothrow) PrimaryBuffer;
            if (!primary) return DSERR_OUTOFMEMORY;
            *out = primary;
            return DS_OK;
        }
        if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
        if (!IsPlayablePcm(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
        if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
        if (desc->dwBufferBytes < desc->lpwfxFormat->nBlockAlign) return DSERR_INVALIDPARAM;

        std::shared_ptr<Voice> voice;
        try {
            voice = std::make_shared<Voice>();
            voice->format = *desc->lpwfxFormat;
            // Only the fixed structure is copied, so the copy must not claim extra format bytes
            // after it.
            voice->format.cbSize = 0;
            // 8-bit samples are unsigned: their silence is 0x80.
            voice->data.assign(desc->dwBufferBytes, voice->format.wBitsPerSample == 8 ? 0x80 : 0);
        } catch (const std::bad_alloc&) {
            return DSERR_OUTOFMEMORY;
        }
        // Whole frames only: 10 bytes with a block align of 4 make 2 frames, and the last 2 bytes
        // are not played.
        voice->frames = desc->dwBufferBytes / voice->format.nBlockAlign;
        auto* buffer = new (std::nothrow) SecondaryBuffer(desc->dwFlags, voice);
        if (!buffer) return DSERR_OUTOFMEMORY;
        {
            // Added only once the buffer exists, because its destructor is what removes the voice
            // from the mixer. On the failures above the voice is freed without ever being listed.
            Mixer& mixer = Mixer::Instance();
            std::lock_guard lock(mixer.mutex);
            mixer.Add(voice);
        }
        *out = buffer;
        return DS_OK;
    }

    HRESULT SetCooperativeLevel(HWND, DWORD level) override {
        if (auto f = Fault<"IDirectSound8::SetCooperativeLevel">()) return *f;
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        return DS_OK;
    }
};

}  // namespace
}  // namespace platform::sound

HRESULT DirectSoundCreate8(const GUID*, IDirectSound8** out, IUnknown* outer) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (auto f = platform::faults::Take<"DirectSoundCreate8">()) return static_cast<HRESULT>(*f);
    if (outer) return DSERR_INVALIDPARAM;
    // The constructor starts the output if this is the first device. If the allocation fails it
    // does not run, so the device count stays right.
    auto* device = new (std::nothrow) platform::sound::DirectSound;
    if (!device) return DSERR_OUTOFMEMORY;
    *out = device;
    return DS_OK;
}

namespace platform {

// The checks build on each other: bits and channels are settled first, then the block align they
// give, then the byte rate. 16-bit stereo needs a block align of 2 * 16 / 8 = 4. The rate limit
// keeps the last product at 800000 or less, well within a DWORD.
std::string UnplayableForm(const WAVEFORMATEX& f) {
    const auto n = [](unsigned long v) { return std::to_string(v); };
    switch (f.wFormatTag) {
    case WAVE_FORMAT_PCM:
        break;
    case 0:
        return "no format";
    case 2:
        return "Microsoft ADPCM (format tag 2)";
    case 3:
        return "floating-point samples (format tag 3)";
    case 0x11:
        return "IMA ADPCM (format tag 0x11)";
    case 0x55:
        return "MPEG layer 3 (format tag 0x55)";
    case 0xFFFE:
        return "WAVE_FORMAT_EXTENSIBLE (format tag 0xFFFE)";
    default:
        return "format tag " + n(f.wFormatTag) + ", not PCM";
    }
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return n(f.wBitsPerSample) + "-bit samples";
    if (f.nChannels != 1 && f.nChannels != 2) return n(f.nChannels) + " channels";
    if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8)
        return "a block align of " + n(f.nBlockAlign) + " for " + n(f.nChannels) + " channels of " +
               n(f.wBitsPerSample) + " bits";
    if (f.nSamplesPerSec < 100 || f.nSamplesPerSec > 200000) return n(f.nSamplesPerSec) + " frames a second";
    if (f.nAvgBytesPerSec != f.nSamplesPerSec * f.nBlockAlign)
        return n(f.nAvgBytesPerSec) + " bytes a second for " + n(f.nSamplesPerSec) + " frames of " +
               n(f.nBlockAlign) + " bytes";
    return {};
}

void NameSoundBuffer(IDirectSoundBuffer* buffer, const char* name) {
    if (!buffer || !name || !host::Current().windows.RecordsDraws()) return;
    // The cast yields null for a primary buffer. RecordPlay copies the name at each Play, so a
    // name given later does not change entries already in the log.
    if (auto* secondary = dynamic_cast<sound::SecondaryBuffer*>(buffer)) secondary->SetName(name);
}

}  // namespace platform

namespace platform::headless {

std::vector<PlayedSound> PlayedSounds() {
    std::lock_guard lock(sound::g_playedMutex);
    return {sound::g_played.begin(), sound::g_played.end()};
}

// The frame count is left alone, so sounds played after a clear go on with the running frame
// numbers.
void ClearPlayedSounds() {
    std::lock_guard lock(sound::g_playedMutex);
    sound::g_played.clear();
}

}  // namespace platform::headless

namespace platform::sound {

void CountPresentedFrame() {
    std::lock_guard lock(g_playedMutex);
    ++g_presentedFrames;
}

}  // namespace platform::sound
