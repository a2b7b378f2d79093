// The debug overlay, a developer aid always active in the play scenes: keys
// of the numeric keypad switch on information texts, the box and collision
// views and a slower frame rate; F1 to F7 drop supply items.  Those of them
// that a player has bound are the player's only.  It holds the switches
// that the drawing of the players, the stage and the scenes consults, and
// the font every debug text is drawn with.  The switches last the whole
// run.  Main thread only.
#pragma once

#include <cstdint>

#include "foundation/debug_font.h"

class DebugOverlay {
public:
    DebugOverlay() = default;

    // Makes the debug font (DebugFont::Create).
    bool CreateFont(IDirect3DDevice9* device, int width, int height);
    // One text through the font.
    void DrawText(const char* text, int x, int y, std::uint32_t colour);
    // Once a frame, before the scene's update: while the delay runs only
    // counts it down; otherwise every held key acts in this order and sets
    // the delay: Numpad1 mode (15), Numpad2 frame rate 30, 10, 1, stays, then
    // the game's own 16 ms frames again (5), Numpad7 collision view (15),
    // Numpad8 information texts (15), Numpad9 everything off at the game's
    // own pace (delay unchanged), F1..F7 a supply item of kind 0..6 falling
    // at (500, -400, 248) (5).  A key that a keyboard player has bound (in
    // GameInfo's keys) is that player's and does none of this.
    void HandleKeys();

    std::int32_t keyDelay = 0;
    bool showInfo = false;
    std::int32_t mode = 0;           // 0..2; 1 adds the hurt-box and attack-box views
    std::int32_t rateStep = 0;       // 0..4
    std::int32_t collisionView = 0;  // 0 or 1
    DebugFont font;
};

// The single instance, made on first use and never destroyed.
DebugOverlay* GetDebugOverlay();
