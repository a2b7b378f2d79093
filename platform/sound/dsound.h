// DirectSound 8 as the game uses it, with our own declarations: the device,
// the primary buffer, secondary buffers with volume, play cursor and
// notification positions.  Every secondary buffer that plays is mixed by our
// own mixer into 44.1 kHz 16-bit stereo (platform/sound/mixer.cpp).
//
// Failure switches (platform/core/faults.h) asked by the stand-ins, each with
// the result it answers instead of doing its work:
//   "DirectSoundCreate8"
//   "IDirectSound8::SetCooperativeLevel"
//   "IDirectSound8::CreateSoundBuffer"            (primary and secondary)
//   "IDirectSoundBuffer::QueryInterface(IDirectSoundBuffer8)"
//   "IDirectSoundBuffer::QueryInterface(IDirectSoundNotify8)"
//   "IDirectSoundBuffer::SetFormat"
//   "IDirectSoundBuffer::Lock"
//   "IDirectSoundBuffer::GetCurrentPosition"
//   "IDirectSoundBuffer::Play"
//   "IDirectSoundBuffer::SetVolume"
//   "IDirectSoundNotify8::SetNotificationPositions"
#pragma once

#include <memory>
#include <string>

#include "platform/core/win32.h"

// ---- Wave formats -------------------------------------------------------------
#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

constexpr WORD WAVE_FORMAT_PCM = 1;

// ---- Results -------------------------------------------------------------------
constexpr HRESULT DS_OK = S_OK;
constexpr HRESULT DSERR_GENERIC = E_FAIL;
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_NOINTERFACE = E_NOINTERFACE;
constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);

// ---- Cooperative levels ------------------------------------------------------
constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSSCL_EXCLUSIVE = 3;
constexpr DWORD DSSCL_WRITEPRIMARY = 4;

// ---- Buffer description --------------------------------------------------------
constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr DWORD DSBCAPS_STATIC = 0x00000002;
constexpr DWORD DSBCAPS_LOCHARDWARE = 0x00000004;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x00000008;
constexpr DWORD DSBCAPS_CTRL3D = 0x00000010;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
constexpr DWORD DSBCAPS_STICKYFOCUS = 0x00004000;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;
    GUID guid3DAlgorithm;
};
using LPCDSBUFFERDESC = const DSBUFFERDESC*;

// ---- Playing, locking, volume, status ------------------------------------------
constexpr DWORD DSBPLAY_LOOPING = 0x00000001;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x00000001;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;

// ---- Notification positions ----------------------------------------------------
constexpr DWORD DSBPN_OFFSETSTOP = 0xFFFFFFFFu;
struct DSBPOSITIONNOTIFY {
    DWORD dwOffset;
    HANDLE hEventNotify;
};
using LPCDSBPOSITIONNOTIFY = const DSBPOSITIONNOTIFY*;

// ---- Interfaces ------------------------------------------------------------------
extern const GUID IID_IDirectSoundBuffer;
extern const GUID IID_IDirectSoundBuffer8;
extern const GUID IID_IDirectSoundNotify8;

struct IDirectSoundBuffer : IUnknown {
    // Byte offsets of the play cursor and of the write cursor (a little ahead).
    virtual HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    // One region, or two when the range wraps past the end of the buffer.
    // The memory handed out is the caller's until Unlock, which stores it.
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** audio1, DWORD* bytes1, void** audio2,
                         DWORD* bytes2, DWORD flags) = 0;
    // On a playing buffer Play changes only the looping flag and playback
    // goes on from where it is.
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    // Primary buffer only: the format the game asks the output for.
    virtual HRESULT SetFormat(LPCWAVEFORMATEX format) = 0;
    // Hundredths of a decibel, DSBVOLUME_MIN (silent) to DSBVOLUME_MAX.
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Unlock(void* audio1, DWORD bytes1, void* audio2, DWORD bytes2) = 0;
};
struct IDirectSoundBuffer8 : IDirectSoundBuffer {};

// An offset's event is signalled when the play cursor reaches that offset
// (offset 0 also when playback starts at 0); a DSBPN_OFFSETSTOP event when
// the buffer stops, by Stop or at the end of a sound played once.  Set only
// while the buffer is stopped.  The events must outlive the buffer.
struct IDirectSoundNotify8 : IUnknown {
    virtual HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) = 0;
};

struct IDirectSound8 : IUnknown {
    virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer,
                                      IUnknown* outer) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
};

using LPDIRECTSOUND8 = IDirectSound8*;
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;
using LPDIRECTSOUNDBUFFER8 = IDirectSoundBuffer8*;
using LPDIRECTSOUNDNOTIFY8 = IDirectSoundNotify8*;

// device null: the default output.  On the SDL host the output is the
// audio device; when none can be opened the game goes on silent (cursors
// still advance in real time).  On the headless host the mixer advances
// with the virtual clock (platform/sound/headless_audio.h).
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** out, IUnknown* outer);

namespace platform {

// Names a secondary buffer for the headless record of played sounds
// (platform/sound/headless_audio.h); the name stays with the buffer.  Does
// nothing for a null buffer, a primary buffer or on the SDL backend.
void NameSoundBuffer(IDirectSoundBuffer* buffer, const char* name);

// Which form of sound a secondary buffer refuses, in words ("24-bit
// samples"), or an empty text for one it plays: PCM (format tag 1) of 8 or
// 16 bits, one or two channels, 100 to 200000 frames a second, with the
// block align and bytes a second those give.
std::string UnplayableForm(const WAVEFORMATEX& format);

}  // namespace platform

// Holds one reference of an interface and releases it.
struct ReleaseInterface {
    void operator()(IUnknown* object) const {
        if (object) object->Release();
    }
};
template <typename T>
using InterfacePtr = std::unique_ptr<T, ReleaseInterface>;
