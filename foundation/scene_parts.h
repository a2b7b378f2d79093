// What the menu scenes share: sheets loaded from a pack with a table of
// cells, sprites drawn from a rectangle of a sheet, button edges, music
// started with a bounded number of tries and released with a bounded wait.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/input_devices.h"
#include "foundation/sprite_sheet.h"
#include "platform/d3d/d3d9.h"

class SpriteSheet;
class StreamSoundData;
struct SpriteTransform;

// One rectangle of a picture, in pixels.
using SheetCell = SpriteCell;

// Loads `picture` of `pack` into `sheet` with the colour key and the cells
// given.  A missing or broken picture has been reported by the pack reader
// or the texture loader; the sheet then keeps its cells and no texture, and
// draws nothing.
void LoadSheet(SpriteSheet& sheet, const char* pack, const char* picture, D3DCOLOR colourKey,
               const SheetCell* cells, int cellCount);

// A rectangle of the sheet's texture drawn at (x, y) with the draw flags of
// the sprite renderer, through the transform when one is given; nothing
// when the sheet has no texture.
void DrawSheetSource(const SpriteSheet& sheet, float sx, float sy, float sw, float sh, float x, float y,
                     D3DCOLOR colour = 0xFFFFFFFFu, float depth = 0.0f, int flags = 0,
                     const SpriteTransform* transform = nullptr);
// Cell `cell` of the sheet with its source moved by (dx, dy); nothing for a
// cell the sheet does not have.
void DrawSheetCell(const SpriteSheet& sheet, int cell, float dx, float dy, float x, float y,
                   D3DCOLOR colour = 0xFFFFFFFFu, float depth = 0.0f, int flags = 0);

// A number of 0..9999 (clamped) in four places `placeStep` apart from
// (x, y): leading zeros are not drawn, the last place always is.  Digit d is
// cell `cell` moved right digitStep * d and down dy, or, with oneFirst, the
// cell holds digit 1 and 0 comes after 9.
void DrawFourPlaces(const SpriteSheet& sheet, int cell, float digitStep, float dy, int value, float x, float y,
                    float placeStep, bool oneFirst = false);

// Clears the picture to `colour` and the depths to the farthest, and begins
// the scene with depth writes off: the menu screens draw every sprite at one
// depth, so the order of drawing alone decides what covers what.  Set anew
// every frame, as a switch of the screen mode or a device reset between two
// frames sets the renderer's states up again, depth writes on among them.
void BeginMenuScene(D3DCOLOR colour);

// True when `bit` is set in this frame's word and was clear in the last.
inline bool Edge(InputMask word, InputMask previous, InputMask bit) {
    return (word & bit) != 0 && (previous & bit) == 0;
}

// True while the keyboard's Escape key is down (after this frame's poll).
bool EscapeHeld();

// Starts the music looping, asking again every `retryMs` while its first half
// is not ready, at most `tries` times; gives up at once on a stream that can
// never play.  True when it plays.
bool StartMusicLooping(StreamSoundData* music, int tries = 50, DWORD retryMs = 100);

// Waits a bounded time for a refill under way, then stops and rewinds the
// music; the caller deletes it.
void StopMusic(StreamSoundData* music);
