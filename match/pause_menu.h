// The pause menu of the matches and the selection screens: any player's
// pause button opens it, and only that player (the owner) then moves it:
// resume, or quit after a confirmation.  The menu only reports a confirmed
// quit; the owning scene leaves.  Owned by its scene, main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/input_devices.h"

class SpriteSheet;

class PauseMenu {
public:
    PauseMenu();
    ~PauseMenu();
    PauseMenu(const PauseMenu&) = delete;
    PauseMenu& operator=(const PauseMenu&) = delete;

    // "pausemenu.bmp" from the image pack with its ten cells; a missing
    // picture has been reported and the menu then works undrawn.
    void Load();
    // Reads the four players' inputs itself; true exactly when quitting was
    // confirmed in this call (the scene then leaves in the same frame).  A
    // call that closes the menu notes in closingPress the presses that closed
    // it: their buttons, for every player who pressed them in this call
    // (players who share a key press it together).
    bool Update();
    // The darkened overlay and the menu, only while paused: over the whole
    // screen when fullScreen is set (the selection screens), else over the
    // part above the play scenes' status band.
    void Draw(bool fullScreen);

    std::unique_ptr<SpriteSheet> sheet;
    std::int16_t choice = 0;         // 0 resume, 1 quit
    std::int16_t confirmChoice = 0;  // 0 stay (left answer), 1 quit (right answer)
    std::uint8_t confirming = 0;
    std::uint8_t paused = 0;          // scenes skip their update while set
    std::int16_t ownerPlayer = 0;     // the player who paused, 0..3
    InputMask previousInput[4] = {};  // each player's word of the last Update
    InputMask closingPress[4] = {};   // per player; 0 but in the call that closed the menu
};
