/*
 * Announces the coming event with a fading stage view, two sliding strips and a jingle. Load
 * copies the event's index and scene id out of GameInfo, fills the sheets and switches subState to
 * kShow. From then on count_ is the only clock: RunShow uses it to start the jingle, accept A and
 * end the scene, and Draw computes each fade and position from it.
 */
#include "frontend/next_event_scene.h"

#include <algorithm>

#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/pack_file.h"
#include "foundation/scene_parts.h"
#include "foundation/sound_data.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"

namespace {

constexpr char kStagePack[] = "data\\sgra.vuk";

// The stage view of each event kind (scene ids 6 to 9): one 640 x 384 cell
// from x offset `x` of the stage picture.
struct StageView {
    const char* picture;
    float x;
};
// Indexed by scene id minus 6. Ids 7 and 8 share one view, and id 9 shows the same picture from 58
// px further right.
constexpr StageView kStageViews[4] = {
    {"8map01.bmp", 960},
    {"KakutouStage00.bmp", 0},
    {"KakutouStage00.bmp", 0},
    {"KakutouStage00.bmp", 58},
};

constexpr SheetCell kLettering[2] = {
    {1, 1, 186, 36},    // number strip of the first event; each next event 37 px lower
    {1, 149, 186, 36},  // kind strip of a race; each next scene id 37 px lower
};

}  // namespace

NextEventScene::NextEventScene() { subState = kLoad; }

NextEventScene::~NextEventScene() {
    if (sheets_)
        for (int i = 0; i < 2; ++i) sheets_[i].Release();
    sheets_.reset();
    jingle_.reset();
}

int NextEventScene::Run() {
    switch (subState) {
        case kLoad: return Load();
        case kShow: return RunShow();
        default: return 0;
    }
}

int NextEventScene::Load() {
    // 1. Black while loading.
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    Present();

    // 2, 3. A programme read from elsewhere may hold any values: an event
    // index outside the programme or a scene id of no event shows no view.
    const GameInfo* info = GetGameInfo();
    eventIndex_ = static_cast<std::int16_t>(std::clamp<int>(info->progress.eventIndex, 0, 3));
    eventScene_ = info->eventScene[eventIndex_];
    // Sheet 0 is left without cells when the scene id is outside 6 to 9; Draw tests cellCount for
    // that case.
    sheets_ = std::make_unique<SpriteSheet[]>(2);
    if (eventScene_ >= 6 && eventScene_ <= 9) {
        const StageView& view = kStageViews[eventScene_ - 6];
        const SheetCell cell = {view.x, 0, 640, 384};
        LoadSheet(sheets_[0], kStagePack, view.picture, 0xFF000000u, &cell, 1);
    }
    LoadSheet(sheets_[1], "data\\image.vuk", "letteritem.bmp", 0xFFFF00FFu, kLettering, 2);

    // 4. The jingle plays at the music's volume.
    DWORD offset = 0;
    const DWORD size = PackFile().Find("data\\se.vuk", "koto.wav", offset);
    if (size > 0) {
        jingle_ = std::make_unique<SoundData>();
        jingle_->Open("data\\se.vuk", 0, size, offset);
        jingle_->SetVolume(info->option.bgmVolume * 300 - 3000);
    }
    subState = kShow;
    return 0;
}

int NextEventScene::RunShow() {
    GetInputDevices()->Poll();
    if (!GetFrameTimer()->WaitFrame()) return 0;
    if (EscapeHeld()) return 2;

    const GameInfo* info = GetGameInfo();
    InputMask word = 0;
    for (const KeyRecord& record : info->keys) word |= GetPlayerInput(record);
    // Adding 300 at count 65 or later gives at least 365, which is past kShowFrames, so an
    // accepted press ends the scene in this same call.
    if (Edge(word, previousInput_, INPUT_A) && count_ >= kJingleFrame) count_ = static_cast<std::int16_t>(count_ + 300);
    const int result = count_ >= kShowFrames ? 5 : 0;
    // Updated only on frames that run to the end, so presses are compared between such frames. The
    // starting value 0xFF makes the buttons of those bits count as held before the scene opened.
    previousInput_ = word;
    // The exact match plays the jingle once. A press taken at count 65 has already raised the
    // count to 365, so the jingle is then left out.
    if (count_ == kJingleFrame && jingle_) jingle_->Play(0, 0);
    ++count_;

    Draw();
    return Present() == -1 ? -1 : result;
}

void NextEventScene::Draw() {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    BeginMenuScene(0xFF000000u);
    const int c = count_;

    const SpriteSheet& view = sheets_[0];
    if (view.cellCount > 0) {
        const SpriteCell& cell = view.cells[0];
        // Only the top 220 rows of the view are shown, filling y 130 to 349 between the two white
        // lines.
        DrawSheetSource(view, cell.x, cell.y, cell.w, 220, 0, 130);
    }
    renderer->DrawRect(device, 0, 129, 640, 1, 0xFFFFFFFFu, 0.0f);
    renderer->DrawRect(device, 0, 350, 640, 1, 0xFFFFFFFFu, 0.0f);
    if (c < 500) {
        // The black cover over the band is solid up to count 60, then loses 2 per frame: 175 at
        // count 100 and 0 from count 188.
        const int alpha = c < 60 ? 255 : std::max(0, 375 - 2 * c);
        renderer->DrawRect(device, 0, 129, 640, 222, static_cast<D3DCOLOR>(alpha) << 24, 0.0f);
    }
    if (c >= 164) {
        // The strips close in over 120 frames while they fade in. At count 200 the slide is 42 and
        // the alpha 72, so the number strip stands at x 52 and the kind strip at 399; from count
        // 284 they rest at 10 and 441.
        const int slide = std::max(0, 60 - (c - 164) / 2);
        const int alpha = std::min(255, 2 * c - 328);
        const D3DCOLOR colour = (static_cast<D3DCOLOR>(alpha) << 24) | 0xFFFFFFu;
        DrawSheetCell(sheets_[1], 0, 0, 37.0f * eventIndex_, 10.0f + slide, 79, colour);
        if (eventScene_ >= 6 && eventScene_ <= 9)
            DrawSheetCell(sheets_[1], 1, 0, 37.0f * (eventScene_ - 6), 441.0f - slide, 370, colour);
    }
    device->EndScene();
}
