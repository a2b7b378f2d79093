#include "foundation/stream_sound.h"
#include "foundation/error_box.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/numeric.h"

namespace {
constexpr DWORD kThreadEndWaitMs = 5000;
constexpr int kBusyPolls = 250;  // of 20 ms
enum : DWORD { kHalf0Reached, kHalf1Reached, kStopped };

// Streams given up while their refill thread ran; never freed, so they stay
// reachable for as long as the process runs.  Main thread only.
std::vector<StreamSoundData*>& g_abandoned = *new std::vector<StreamSoundData*>;
}  // namespace

void StreamSoundData::operator delete(StreamSoundData* stream, std::destroying_delete_t) {
    if (!stream) return;
    stream->playing = false;
    if (stream->buffer) stream->buffer->Stop();
    if (!stream->EndThread()) {
        Abandon(stream);
        return;
    }
    void* block = dynamic_cast<void*>(stream);
    stream->~StreamSoundData();
    ::operator delete(block);
}

void StreamSoundData::Abandon(StreamSoundData* stream) {
    stream->quit_ = true;
    if (stream->events[kStopped]) SetEvent(stream->events[kStopped]);
    g_abandoned.push_back(stream);
}

void ReleaseStream(StreamSoundData* stream) {
    if (!stream) return;
    for (int i = 0; i < kBusyPolls && stream->busy.load(); ++i) Sleep(20);
    stream->StopRewind();
    if (stream->busy.load())
        StreamSoundData::Abandon(stream);
    else
        delete stream;
}

StreamSoundData::StreamSoundData() {
    bufferFlags |= DSBCAPS_CTRLPOSITIONNOTIFY;
}

StreamSoundData::~StreamSoundData() {
    playing = false;
    if (buffer) buffer->Stop();
    EndThread();
    // The buffer goes before the events it signals.
    notify.reset();
    buffer.reset();
    for (HANDLE& e : events) {
        if (e) CloseHandle(e);
        e = nullptr;
    }
}

bool StreamSoundData::Failed() const { return !buffer || failed_.load(); }

bool StreamSoundData::Play(DWORD flags, DWORD priority) {
    if (playing || !ready || !buffer) return false;
    // Marked first: the buffer's first notification may wake the refill
    // thread at once, and a refill that fails then stops a playing stream.
    playing = true;
    if (FAILED(buffer->Play(0, priority, flags))) {
        playing = false;
        return false;
    }
    return true;
}

void StreamSoundData::StopRewind() {
    if (!playing.exchange(false) || !buffer) return;
    buffer->Stop();
    buffer->SetCurrentPosition(0);
}

bool StreamSoundData::Stop(int mode) {
    if (!playing || !buffer) return false;
    buffer->Stop();
    playing = false;
    // The old thread ends on the stop event before a new one starts.
    if (!EndThread()) return false;
    if (mode == 1) {
        readPos = 0;
        buffer->SetCurrentPosition(0);
    }
    for (HANDLE e : events) ResetEvent(e);
    ready = false;
    return StartThread();
}

bool StreamSoundData::EndThread() {
    if (!thread) return true;
    quit_ = true;
    if (events[kStopped]) SetEvent(events[kStopped]);
    if (WaitForSingleObject(thread, kThreadEndWaitMs) != WAIT_OBJECT_0) return false;
    CloseHandle(thread);
    thread = nullptr;
    quit_ = false;
    return true;
}

bool StreamSoundData::SetLoopStart(double milliseconds) {
    if (!format) return false;
    loopStart = hm::TruncTo<DWORD>(milliseconds * 0.001 * format->nAvgBytesPerSec);
    return true;
}

bool StreamSoundData::SetSoundData() {
    if (!StartLoad()) return false;
    if (!CreateLoadBuffer(hm::TruncTo<DWORD>(format->nAvgBytesPerSec * bufferSeconds))) return false;
    void* notifyInterface = nullptr;
    if (FAILED(buffer->QueryInterface(IID_IDirectSoundNotify8, &notifyInterface))) {
        SayRefused("its sound buffer gives no notifications");
        ShowErrorBox("IDirectSoundNotify8取得失敗。::SetSoundData(2)");
        buffer.reset();
        return false;
    }
    notify.reset(static_cast<IDirectSoundNotify8*>(notifyInterface));
    for (HANDLE& e : events)
        if (!e) e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    halfSize = hm::TruncTo<DWORD>(format->nAvgBytesPerSec * bufferSeconds * 0.5);
    const DSBPOSITIONNOTIFY positions[3] = {
        {0, events[kHalf0Reached]}, {halfSize, events[kHalf1Reached]}, {DSBPN_OFFSETSTOP, events[kStopped]}};
    if (FAILED(notify->SetNotificationPositions(3, positions))) {
        SayRefused("its sound buffer takes no notification positions");
        ShowErrorBox("イベント通知位置設定失敗。::SetSoundData(3)");
        notify.reset();
        buffer.reset();
        return false;
    }
    return StartThread();
}

bool StreamSoundData::StartThread() {
    failed_ = false;
    thread = CreateThread(nullptr, 0, ThreadProc, this, 0, &threadId);
    if (!thread) {
        ShowErrorBox("スレッド作成失敗。");
        failed_ = true;
        return false;
    }
    return true;
}

DWORD StreamSoundData::ThreadProc(LPVOID param) {
    auto* stream = static_cast<StreamSoundData*>(param);
    if (!stream->Refill(0, true)) {
        if (!stream->quit_) ShowErrorBox("ストリーム再生失敗");
        return 0;
    }
    for (;;) {
        const DWORD woken = WaitForMultipleObjects(3, stream->events, FALSE, INFINITE);
        if (stream->quit_) return 0;
        switch (woken) {
        case WAIT_OBJECT_0 + kHalf0Reached:  // half 1 has been played
            if (!stream->Refill(1, false) && !stream->quit_) {
                ShowErrorBox("WAIT_OBJECT_0(1)");
                stream->StopRewind();
            }
            break;
        case WAIT_OBJECT_0 + kHalf1Reached:  // half 0 has been played
            if (!stream->Refill(0, false) && !stream->quit_) {
                ShowErrorBox("WAIT_OBJECT_0(0)");
                stream->StopRewind();
            }
            break;
        case WAIT_OBJECT_0 + kStopped:
            return 0;
        default:  // the wait itself failed: waiting again would only spin
            return 0;
        }
    }
}

DWORD StreamSoundData::FrameBytes() const { return format && format->nBlockAlign != 0 ? format->nBlockAlign : 1; }

DWORD StreamSoundData::LoopPoint() const {
    const std::uint64_t start = loopStart;
    const DWORD frame = FrameBytes();
    // On a whole sample frame: half a frame off, 16-bit stereo would swap
    // left and right on every other pass.
    std::uint64_t point = start + start % 10;
    point -= point % frame;
    const DWORD size = reader->dataSize - reader->dataSize % frame;
    if (point < size) return static_cast<DWORD>(point);
    // A loop point at or beyond the end of the data would read nothing for
    // ever: it is clamped to the data's last whole sample frame, which the
    // music then holds.
    return size >= frame ? size - frame : 0;
}

bool StreamSoundData::Refill(int half, bool initial) {
    DWORD playCursor = 0;
    DWORD writeCursor = 0;
    if (FAILED(buffer->GetCurrentPosition(&playCursor, &writeCursor))) {
        ShowErrorBox("再生カーソル取得失敗");
        failed_ = true;
        return false;
    }
    if (initial && !formatChecked) {
        // Read into a copy: the main thread reads `format` meanwhile.
        WAVEFORMATEX check{};
        WaveChunk chunk;
        if (!reader->ReadFormat(path, check, chunk, entrySize, packOffset)) {
            ShowErrorBox("ストリームデータ取得失敗（初回）");
            failed_ = true;
            return false;
        }
        formatChecked = true;
    }
    ready = false;
    busy = true;
    void* regions[2] = {};
    DWORD sizes[2] = {};
    if (FAILED(buffer->Lock(static_cast<DWORD>(half) * halfSize, halfSize, &regions[0], &sizes[0], &regions[1],
                            &sizes[1], 0))) {
        ShowErrorBox("サウンドバッファロック失敗。");
        failed_ = true;
        busy = false;
        return false;
    }
    for (int r = 0; r < 2; ++r) {
        if (!FillRegion(static_cast<BYTE*>(regions[r]), sizes[r])) {
            buffer->Unlock(regions[0], sizes[0], regions[1], sizes[1]);
            failed_ = true;
            busy = false;
            return false;
        }
    }
    buffer->Unlock(regions[0], sizes[0], regions[1], sizes[1]);
    failed_ = false;
    ready = true;
    busy = false;
    return true;
}

// Fills the region completely from readPos on, wrapping to the loop point at
// the end of the data.  Two reads in a row that give nothing mean there is
// nothing to loop: a failure.
bool StreamSoundData::FillRegion(BYTE* region, DWORD bytes) {
    DWORD filled = 0;
    bool lastReadEmpty = false;
    while (filled < bytes) {
        if (quit_) return false;
        const DWORD wanted = bytes - filled;
        const DWORD from = readPos;
        std::unique_ptr<BYTE[]> piece;
        WAVEFORMATEX pieceFormat{};
        DWORD got = reader->ReadData(path, piece, pieceFormat, wanted, packOffset, from, dataChunk, entrySize);
        // A data chunk that ends inside a frame ends, for the loop, at its
        // last whole frame: the next pass starts on a frame boundary.
        if (from + got >= reader->dataSize) got -= std::min(got, (from + got) % FrameBytes());
        if (!piece || (got == 0 && lastReadEmpty)) {
            if (quit_) return false;
            SayRefused(reader->refusal ? reader->refusal : "nothing can be read at its loop point");
            ShowErrorBox("BGMデータ読み込み失敗。");
            return false;
        }
        std::memcpy(region + filled, piece.get(), got);
        filled += got;
        lastReadEmpty = got == 0;
        if (got == wanted) {
            readPos = from + got;
            continue;
        }
        const DWORD loop = LoopPoint();
        readPos = loop;
        // When the piece just read holds all from the loop point to the end,
        // the loop is repeated from it: a short loop (a clamped loop point
        // holds one frame) would otherwise cost a file read per repeat.
        if (loop < from || loop >= from + got) continue;
        const BYTE* stretch = piece.get() + (loop - from);
        const DWORD stretchBytes = from + got - loop;
        while (filled < bytes) {
            const DWORD n = std::min(stretchBytes, bytes - filled);
            std::memcpy(region + filled, stretch, n);
            filled += n;
            readPos = n == stretchBytes ? loop : loop + n;
        }
    }
    return true;
}
