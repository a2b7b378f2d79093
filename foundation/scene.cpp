#include "foundation/scene.h"

#include "foundation/graphics_device.h"
#include "foundation/settings_files.h"
#include "foundation/sprite_renderer.h"
#include "foundation/stream_sound.h"
#include "match/debug_overlay.h"
#include "platform/core/win32.h"

namespace {
// How long the destructor waits for the refill thread to finish a half:
// 250 polls of 20 ms.
constexpr int kBusyPolls = 250;
}  // namespace

Scene::Scene() : stream(nullptr), handOnStream(false) {}

Scene::~Scene() {
    if (handOnStream || !stream) return;
    for (int i = 0; i < kBusyPolls && stream->busy.load(); ++i) Sleep(20);
    stream->StopRewind();
    delete stream;
    stream = nullptr;
}

int Scene::Run() { return 0; }

int Scene::Present() {
    GraphicsDevice* graphics = GetGraphicsDevice();
    switch (graphics->Present()) {
    case 1: {
        GetSpriteRenderer()->InitRenderState(graphics->device);
        DebugOverlay* overlay = GetDebugOverlay();
        if (overlay->font.font) overlay->font.Release();
        overlay->CreateFont(graphics->device, 6, 12);
        return 0;
    }
    case 2:
        GetDebugOverlay()->font.Release();
        return 0;
    case -1:
        return -1;
    default:
        return 0;
    }
}

BootScene::BootScene() { subState = 0; }

BootScene::~BootScene() = default;

int BootScene::Run() {
    if (subState == 0) LoadSettings();
    return 2;
}
