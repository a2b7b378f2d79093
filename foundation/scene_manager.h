// One scene at a time: created for the current scene id, run one frame per
// idle turn of the main loop, destroyed when a frame names another id.
#pragma once

class Scene;
class StreamSoundData;

class SceneManager {
public:
    virtual ~SceneManager() = default;

    // Scene 1 is current, no scene exists yet.
    void Init();
    // One turn: create the current id's scene if needed, run one frame of
    // it, switch scenes when the frame names another id.
    void Tick();
    // True while the current id has no scene (after -1, ids 7 and 8, and ids
    // whose scene does not exist): the main loop then waits for window
    // messages instead of turning.
    bool Idle() const { return !scene && idle; }

    // The scene object of a scene id, or null for an id without a scene.
    // The table is the program's (program/scene_table.cpp): the
    // scenes stand on this folder, which names none of them.
    virtual Scene* CreateScene(int sceneId);
    // At every change of scene, whatever the two scenes: the stage set's
    // stages and the race course data, which belong to no scene, go (beside
    // the table).
    void ReleaseBetweenScenes();

    Scene* scene = nullptr;
    int sceneId = 0;
    bool created = false;
    StreamSoundData* handedOnStream = nullptr;  // a copy, never released here
    bool idle = false;
};

SceneManager* GetSceneManager();
