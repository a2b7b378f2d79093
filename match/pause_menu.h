// Stand-in for the pause menu of a match, with only what a play scene
// reaches: it never pauses.  The menu itself replaces this file.
#pragma once

#include <cstdint>

class SpriteSheet;

class PauseMenu {
public:
    PauseMenu() = default;
    PauseMenu(const PauseMenu&) = delete;
    PauseMenu& operator=(const PauseMenu&) = delete;
    ~PauseMenu() = default;

    void Load() {}
    // True when quitting was confirmed in this call.
    bool Update() { return false; }
    void Draw(bool fullScreen) {}

    SpriteSheet* sheet = nullptr;
    std::int16_t choice = 0;
    std::int16_t confirmChoice = 0;
    std::uint8_t confirming = 0;
    std::uint8_t paused = 0;
    std::int16_t ownerPlayer = 0;
    std::int16_t previousInput[4] = {};
};
