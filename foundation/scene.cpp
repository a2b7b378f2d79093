/*
 * Gives scenes their default frame, stream release and presentation; the boot scene loads the
 * settings and returns 2 as the next scene id.
 */
#include "foundation/scene.h"

#include "foundation/debug_font.h"
#include "foundation/graphics_device.h"
#include "foundation/settings_files.h"
#include "foundation/sprite_renderer.h"
#include "foundation/stream_sound.h"

Scene::Scene() : stream(nullptr), handOnStream(false) {}

Scene::~Scene() {
    // SceneManager copies a handed-on stream before deleting the scene, so it must outlive this
    // destructor.
    if (handOnStream || !stream) return;
    ReleaseStream(stream);
    stream = nullptr;
}

int Scene::Run() { return 0; }

int Scene::Present() {
    GraphicsDevice* graphics = GetGraphicsDevice();
    switch (graphics->Present()) {
    case 1: {
        GetSpriteRenderer()->InitRenderState(graphics->device);
        DebugFont* font = GetDebugFont();
        if (font->font) font->Release();
        font->Create(graphics->device, 6, 12);
        return 0;
    }
    case 2:
        // The scene goes on without the font until a later result of 1 creates it again.
        GetDebugFont()->Release();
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
