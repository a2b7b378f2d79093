/*
 * Runs the current scene's frame and, on a nonzero result, deletes the scene and keeps the next
 * id; the following Tick creates that scene.
 */
#include "foundation/scene_manager.h"

#include "foundation/scene.h"

void SceneManager::Init() {
    sceneId = 1;
    scene = nullptr;
    created = false;
    handedOnStream = nullptr;
    idle = false;
}

void SceneManager::Tick() {
    if (!created) {
        scene = CreateScene(sceneId);
        created = true;
        if (scene && handedOnStream) scene->stream = handedOnStream;
    }
    if (!scene) {
        created = false;
        idle = true;
        return;
    }
    idle = false;
    const int next = scene->Run();
    if (next == 0) return;
    // Read before the delete, which ends the life of both fields.
    handedOnStream = scene->handOnStream ? scene->stream : nullptr;
    delete scene;
    scene = nullptr;
    created = false;
    sceneId = next;
    ReleaseBetweenScenes();
}
