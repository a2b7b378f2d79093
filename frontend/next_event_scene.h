// The announcement of the coming event before its first character select: a
// band across the screen shows the event's stage, then the event's number
// and kind slide in as two lettering strips, with a jingle.  Ends after 360
// frames, or earlier on a new press of A by any seat from frame 65 on.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/input_devices.h"
#include "foundation/scene.h"

class SoundData;
class SpriteSheet;

class NextEventScene : public Scene {
public:
    enum : int { kLoad = 0, kShow = 3 };
    static constexpr int kShowFrames = 360;
    static constexpr int kJingleFrame = 65;  // also the first frame A is taken

    NextEventScene();
    ~NextEventScene() override;

    // 0 stay, 5 character select, 2 title (Escape), -1 device failure.
    int Run() override;
    int Load();
    int RunShow();

    int Count() const { return count_; }
    SoundData* Jingle() const { return jingle_.get(); }

private:
    void Draw();

    std::unique_ptr<SpriteSheet[]> sheets_;
    std::unique_ptr<SoundData> jingle_;
    InputMask previousInput_ = 0xFF;
    std::int16_t count_ = 0;
    std::int16_t eventIndex_ = 0;
    std::int16_t eventScene_ = 6;
};
