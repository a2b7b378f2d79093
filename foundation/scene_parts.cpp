/*
 * Gives menu scenes their sheet loading, drawing and music control. Drawing runs from
 * DrawFourPlaces through DrawSheetCell to DrawSheetSource, which passes a source rectangle to the
 * shared sprite renderer. One cell serves a whole row of digits, as each digit only shifts the
 * source sideways. Starting and stopping music can block the calling thread, as both wait by
 * sleeping.
 */
#include "foundation/scene_parts.h"

#include <memory>

#include "foundation/graphics_device.h"
#include "foundation/pack_file.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"
#include "foundation/stream_sound.h"
#include "foundation/texture_loader.h"

namespace {
// How long a scene's end waits for the refill thread to finish a half:
// 250 polls of 20 ms.
constexpr int kBusyPolls = 250;
}  // namespace

void LoadSheet(SpriteSheet& sheet, const char* pack, const char* picture, D3DCOLOR colourKey,
               const SheetCell* cells, int cellCount) {
    sheet.Release();
    std::unique_ptr<BYTE[]> bytes;
    PackFile file;
    const DWORD size = file.Load(pack, picture, bytes);
    sheet.AllocRects(cellCount);
    for (int c = 0; c < cellCount; ++c) sheet.SetRect(cells[c].x, cells[c].y, cells[c].w, cells[c].h, c);
    // A failed load may still leave a buffer, so the size is tested too.
    if (size == 0 || !bytes) return;
    ::TexMemOpen(GetGraphicsDevice()->device, bytes.get(), size, &sheet.texture, colourKey, nullptr, 0, 0);
    if (sheet.texture) sheet.QuerySize();
}

void BeginMenuScene(D3DCOLOR colour) {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
}

void DrawSheetSource(const SpriteSheet& sheet, float sx, float sy, float sw, float sh, float x, float y,
                     D3DCOLOR colour, float depth, int flags, const SpriteTransform* transform) {
    if (!sheet.texture) return;
    SpriteSource src{};
    src.srcX = sx;
    src.srcY = sy;
    src.srcW = sw;
    src.srcH = sh;
    src.colour = colour;
    src.texWidth = sheet.width;
    src.texHeight = sheet.height;
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device, src, sheet.texture, x, y, depth, transform, flags);
}

void DrawSheetCell(const SpriteSheet& sheet, int cell, float dx, float dy, float x, float y, D3DCOLOR colour,
                   float depth, int flags) {
    if (cell < 0 || cell >= sheet.cellCount) return;
    const SpriteCell& c = sheet.cells[cell];
    DrawSheetSource(sheet, c.x + dx, c.y + dy, c.w, c.h, x, y, colour, depth, flags);
}

void DrawFourPlaces(const SpriteSheet& sheet, int cell, float digitStep, float dy, int value, float x, float y,
                    float placeStep, bool oneFirst) {
    const int v = value < 0 ? 0 : value > 9999 ? 9999 : value;
    // 42 gives 0, 0, 4, 2: the first two are skipped and the others land at x + 2 * placeStep and
    // x + 3 * placeStep.
    const int digits[4] = {v / 1000, v / 100 % 10, v / 10 % 10, v % 10};
    bool leading = true;
    for (int i = 0; i < 4; ++i) {
        const int d = digits[i];
        // The first drawn digit ends the skipping, so 1005 keeps its inner zeros.
        if (d == 0 && leading && i < 3) continue;
        leading = false;
        // With oneFirst, 7 takes slot 6 and 0 takes slot 9.
        const int slot = oneFirst ? (d == 0 ? 9 : d - 1) : d;
        DrawSheetCell(sheet, cell, digitStep * slot, dy, x + placeStep * i, y);
    }
}

bool EscapeHeld() {
    // Zeroed so that Escape reads as up if the call fills nothing in.
    BYTE keys[256] = {};
    GetInputDevices()->GetKeyboardState(keys);
    return keys[1] != 0;
}

bool StartMusicLooping(StreamSoundData* music, int tries, DWORD retryMs) {
    if (!music) return false;
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (music->Play(DSBPLAY_LOOPING, 0)) return true;
        if (music->Failed()) return false;  // the stream has reported why
        // Also follows the last try: the defaults wait about 5 seconds (50 * 100 ms) before giving
        // up.
        Sleep(retryMs);
    }
    return false;
}

void StopMusic(StreamSoundData* music) {
    if (!music) return;
    // After about 5 seconds the music is stopped even if still busy.
    for (int i = 0; i < kBusyPolls && music->busy.load(); ++i) Sleep(20);
    music->StopRewind();
}
