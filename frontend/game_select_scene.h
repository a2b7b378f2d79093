// Game select: a small menu over the four teams that changes the number of
// matches of the current event, sets it to 5, or goes on to character
// select.  No scene of the game leads here; the scene manager makes it for
// its id all the same.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/input_devices.h"
#include "foundation/scene.h"

class PauseMenu;
class SpriteSheet;
class StreamSoundData;

class GameSelectScene : public Scene {
public:
    enum : int { kLoad = 0, kMenu = 3 };
    // Rows of the menu.
    enum : int { kMatchCount = 0, kResetCount = 1, kGoOn = 2 };

    GameSelectScene();
    ~GameSelectScene() override;

    // 0 stay, 5 character select, 2 title, -1 device failure.
    int Run() override;
    int Load();
    int RunMenu();

    int Cursor() const { return cursor_; }
    StreamSoundData* Music() const { return music_.get(); }
    PauseMenu* Pause() const { return pauseMenu_.get(); }

private:
    void Draw(int matches);

    std::unique_ptr<SpriteSheet[]> sheets_;
    std::unique_ptr<SpriteSheet[]> cards_;
    std::unique_ptr<StreamSoundData> music_;
    std::unique_ptr<PauseMenu> pauseMenu_;
    std::int16_t cursor_ = 0;
    InputMask previousInput_ = 0;
};
