#include "match/debug_overlay.h"

#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/input_devices.h"
#include "match/field_object_list.h"
#include "platform/core/dinput.h"

namespace {
// Frames a second of rate steps 1 to 3; step 0 is the game's own pace.
constexpr int kRates[4] = {0, 30, 10, 1};
constexpr int kFunctionKeys[7] = {DIK_F1, DIK_F2, DIK_F3, DIK_F4, DIK_F5, DIK_F6, DIK_F7};

// A key that a keyboard player has bound (the keys page and the settings
// program may give a player any key, the keypad's arrows among them).
bool BoundByAPlayer(int code) {
    for (const KeyRecord& k : GetGameInfo()->keys) {
        if (k.device != 0) continue;
        const std::uint8_t bound[] = {k.keyUp, k.keyDown, k.keyLeft, k.keyRight, k.keyA,
                                      k.keyB, k.keyC, k.keyD, k.keyPause};
        for (std::uint8_t b : bound)
            if (b == code) return true;
    }
    return false;
}

void SetRateStep(int step) {
    if (step == 0)
        GetFrameTimer()->SetGameRate();
    else if (step < 4)
        GetFrameTimer()->SetRate(kRates[step]);
}
}  // namespace

bool DebugOverlay::CreateFont(IDirect3DDevice9* device, int width, int height) {
    return font.Create(device, width, height);
}

void DebugOverlay::DrawText(const char* text, int x, int y, std::uint32_t colour) {
    font.DrawString(text, x, y, colour);
}

void DebugOverlay::HandleKeys() {
    if (keyDelay > 0) {
        --keyDelay;
        return;
    }
    BYTE keys[256] = {};
    if (!GetInputDevices()->GetKeyboardState(keys)) return;
    // A player's key is the player's, never a developer key.
    auto held = [&](int code) { return (keys[code] & 0x80) != 0 && !BoundByAPlayer(code); };
    if (held(DIK_NUMPAD1)) {
        mode = mode >= 2 ? 0 : mode + 1;
        keyDelay = 15;
    }
    if (held(DIK_NUMPAD2)) {
        rateStep = rateStep >= 4 ? 0 : rateStep + 1;
        SetRateStep(rateStep);
        keyDelay = 5;
    }
    if (held(DIK_NUMPAD7)) {
        collisionView = collisionView ? 0 : 1;
        keyDelay = 15;
    }
    if (held(DIK_NUMPAD8)) {
        showInfo = !showInfo;
        keyDelay = 15;
    }
    if (held(DIK_NUMPAD9)) {
        mode = 0;
        rateStep = 0;
        collisionView = 0;
        showInfo = false;
        SetRateStep(0);
    }
    FieldObjectList* list = GetFieldObjectList();
    for (int kind = 0; kind < 7; ++kind) {
        if (!held(kFunctionKeys[kind])) continue;
        FieldObject* item = list->CreateItem(kind);
        item->x = 500;
        item->y = -400;
        item->z = 248;
        item->inFlight = 1;
        item->airborne = 1;
        item->pickable = 0;
        item->launchPending = 0;
        list->Add(item);
        keyDelay = 5;
    }
}
