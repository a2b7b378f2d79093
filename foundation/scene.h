// The base of every scene: one frame at a time through Run, the finished
// frame presented with lost-device recovery, and the music stream a scene
// owns or hands on to the next one.
#pragma once

#include <cstdint>

class StreamSoundData;

class Scene {
public:
    Scene();
    // Runs after the subclass destructor's own releases: stops and deletes
    // the stream unless it is handed on.
    virtual ~Scene();

    // One frame: 0 stays, -1 reports a fatal device error, any other value
    // is the next scene id.
    virtual int Run();
    // Presents the finished frame; 0, or -1 on a fatal device error (the
    // frame then returns -1 at once).  Restores the render states and the
    // debug font after a device reset.
    virtual int Present();

    std::int32_t subState = 0;
    StreamSoundData* stream = nullptr;  // owned unless handed on
    bool handOnStream = false;
};

// Scene 1: loads the settings files on its only frame and moves on to the
// title.
class BootScene : public Scene {
public:
    BootScene();
    ~BootScene() override;
    int Run() override;
};
