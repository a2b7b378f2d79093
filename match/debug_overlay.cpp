#include "match/debug_overlay.h"

#include "foundation/frame_timer.h"
#include "foundation/input_devices.h"
#include "match/field_object_list.h"
#include "platform/core/dinput.h"

namespace {
constexpr int kRates[4] = {60, 30, 10, 1};
constexpr int kFunctionKeys[7] = {DIK_F1, DIK_F2, DIK_F3, DIK_F4, DIK_F5, DIK_F6, DIK_F7};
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
    auto held = [&](int code) { return (keys[code] & 0x80) != 0; };
    if (held(DIK_NUMPAD1)) {
        mode = mode >= 2 ? 0 : mode + 1;
        keyDelay = 15;
    }
    if (held(DIK_NUMPAD2)) {
        rateStep = rateStep >= 4 ? 0 : rateStep + 1;
        if (rateStep < 4) GetFrameTimer()->SetRate(kRates[rateStep]);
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
        GetFrameTimer()->SetRate(60);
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
