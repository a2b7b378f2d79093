// The points after an event that is not the programme's last: each team's
// total grows as a bar topped by its number, with the team's five members
// below.  A press of A completes the count; a second one goes on to the
// next event's announcement, or to the title after the last event.  The
// fanfare the match started goes on playing as the handed-on stream.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/input_devices.h"
#include "foundation/scene.h"

class SpriteSheet;

class ScoreScene : public Scene {
public:
    enum : int { kLoad = 0, kShow = 3 };
    static constexpr int kWaitFrames = 30;
    static constexpr int kBarHeight = 226;

    ScoreScene();
    ~ScoreScene() override;

    // 0 stay, 12 next event, 2 title (also Escape), -1 device failure.
    int Run() override;
    int Load();
    int RunShow();

    int Count() const { return count_; }
    bool Finished() const { return finished_; }
    // The height of team t's bar for a count and the highest total: never
    // negative and never above the full height, 0 when no total is above 0.
    static int BarHeight(int total, int count, int top);

private:
    void Draw(int top);

    std::unique_ptr<SpriteSheet[]> sheets_;
    std::unique_ptr<SpriteSheet[]> cards_;
    InputMask previousInput_ = 0xFF;
    std::int32_t wait_ = 0;
    std::int32_t count_ = 0;
    bool finished_ = false;
};
