/*
 * Loads one WAVE entry of a pack into a DirectSound buffer, then plays, stops and sets the volume
 * of that buffer. Open records where the entry lies and calls the virtual SetSoundData, which has
 * StartLoad read the format, reads the samples, has CreateLoadBuffer make the buffer and copies
 * the samples in. The buffer pointer is the state the rest depends on: while it is null, playing,
 * stopping and volume calls do nothing, and once it is set a further load is refused. A first load
 * that fails leaves it null, so the sound stays silent.
 */
#include "foundation/sound_data.h"
#include "foundation/error_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/pack_file.h"
#include "foundation/sound_device.h"


SoundData::SoundData() = default;

SoundData::~SoundData() {
    if (buffer) buffer->Stop();
}

// True means that a buffer was there to play; DirectSound's own result is not passed on.
bool SoundData::Play(DWORD flags, DWORD priority) {
    if (!buffer) return false;
    buffer->Play(0, priority, flags);
    return true;
}

void SoundData::StopRewind() {
    if (!buffer) return;
    buffer->Stop();
    // Stopping a DirectSound buffer keeps its play position, so the rewind is a step of its own.
    buffer->SetCurrentPosition(0);
}

bool SoundData::Stop(int) {
    if (!buffer) return false;
    buffer->Stop();
    return true;
}

bool SoundData::Open(const char* packPath, int soundTag, DWORD size, DWORD offset) {
    // A loaded sound is refused as it is: a stream's refill thread may be
    // reading through its reader and path right now.
    if (buffer) return SetSoundData();
    // A null packPath keeps the path of an earlier call, while tag, size and offset are replaced
    // regardless.
    if (packPath) {
        std::strncpy(path, packPath, sizeof path - 1);
        path[sizeof path - 1] = '\0';
    }
    reader = std::make_unique<WaveFileReader>();
    tag = soundTag;
    entrySize = size;
    packOffset = offset;
    return SetSoundData();
}

bool SoundData::SetVolume(LONG volume) {
    if (!buffer) return false;
    // Levels 0, 5 and 10 arrive as -3000, -1500 and 0: the first becomes DSBVOLUME_MIN, the second
    // passes unchanged and the last becomes DSBVOLUME_MAX.
    if (volume <= kSilentVolume)
        volume = DSBVOLUME_MIN;
    else if (volume >= 0)
        volume = DSBVOLUME_MAX;
    return SUCCEEDED(buffer->SetVolume(volume));
}

bool SoundData::CreateBuffer(DWORD size, const WAVEFORMATEX* waveFormat) {
    IDirectSound8* device = GetSoundDevice()->directSound;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = bufferFlags;
    desc.dwBufferBytes = size;
    // The descriptor wants a non-const format pointer, so it gets a local copy; a null waveFormat
    // leaves the descriptor without a format.
    WAVEFORMATEX formatCopy{};
    if (waveFormat) formatCopy = *waveFormat;
    desc.lpwfxFormat = waveFormat ? &formatCopy : nullptr;
    IDirectSoundBuffer* first = nullptr;
    if (!device || FAILED(device->CreateSoundBuffer(&desc, &first, nullptr))) {
        ShowErrorBox("サウンドバッファ作成失敗。(SoundData)");
        return false;
    }
    // The holder owns the reference from creation and drops it on either return below;
    // QueryInterface adds the separate reference that buffer keeps.
    InterfacePtr<IDirectSoundBuffer> holder(first);
    void* second = nullptr;
    if (FAILED(first->QueryInterface(IID_IDirectSoundBuffer8, &second))) {
        ShowErrorBox("IDirectSoundBuffer8インターフェイス取得失敗。");
        return false;
    }
    buffer.reset(static_cast<IDirectSoundBuffer8*>(second));
    return true;
}

bool SoundData::StartLoad() {
    if (buffer) {
        ShowErrorBox("取得エラー。::SetSoundData(0)");
        return false;
    }
    format = std::make_unique<WAVEFORMATEX>();
    if (!reader->ReadFormat(path, *format, dataChunk, entrySize, packOffset)) {
        SayRefused(reader->refusal);
        ShowErrorBox("WAVEFORMATEX設定失敗。::SetSoundData(4)");
        return false;
    }
    return true;
}

bool SoundData::CreateLoadBuffer(DWORD size) {
    if (CreateBuffer(size, format.get())) return true;
    // A file that is no WAVE reaches this step with no format read.
    const std::string form = platform::UnplayableForm(*format);
    // One reason is written, the most specific first: the reader's own refusal, then an unplayable
    // form, then the plain failure.
    if (reader->refusal)
        SayRefused(reader->refusal);
    else if (!form.empty())
        SayRefused("an unsupported WAVE form: " + form + " (the game reads 8- and 16-bit PCM, mono or stereo)");
    else
        SayRefused("its sound buffer could not be made");
    ShowErrorBox("取得エラー。::SetSoundData(1)");
    return false;
}

void SoundData::SayRefused(const std::string& why) const {
    // The sound keeps only the offset of its entry, so the name is looked up from it; without a
    // name the offset itself is printed.
    const std::string entry = PackFile().NameAt(path, packOffset);
    const std::string which = entry.empty() ? "the entry at byte " + std::to_string(packOffset) : entry;
    std::fprintf(stderr, "sound refused: %s, %s: %s\n", path, which.c_str(), why.c_str());
    std::fflush(stderr);
}

bool SoundData::SetSoundData() {
    if (!StartLoad()) return false;
    std::unique_ptr<BYTE[]> data;
    WAVEFORMATEX fileFormat{};
    // The samples are read before the buffer is made because their byte count becomes the buffer's
    // size.
    const DWORD size = reader->ReadData(path, data, fileFormat, 0, packOffset, 0, dataChunk, entrySize);
    if (size == 0) {
        SayRefused(reader->refusal ? reader->refusal : "it could not be read");
        ShowErrorBox("ファイルオープンエラー。::SetSoundData(3)");
        return false;
    }
    if (!CreateLoadBuffer(size)) return false;
    void* region = nullptr;
    DWORD regionBytes = 0;
    if (FAILED(buffer->Lock(0, 0, &region, &regionBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) {
        SayRefused("its sound buffer could not be locked");
        ShowErrorBox("バッファロック失敗。::SetSoundData(2)");
        buffer.reset();  // a sound that failed to load has no buffer
        return false;
    }
    // The copy is bounded by the smaller of the bytes read and the bytes locked.
    std::memcpy(region, data.get(), std::min(size, regionBytes));
    buffer->Unlock(region, regionBytes, nullptr, 0);
    return true;
}
