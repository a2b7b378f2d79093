// A player's animation table: 47 numbered sequences of frames, index = the
// motion state's animation id.  Each frame names a cell of the player's
// sprite sheets, how many ticks it shows, the player's hurt box meanwhile,
// where a held object sits in the hand and an optional shift of the sprite.
// Built at match set-up by CharaOpen::BuildAnimationTable and only read
// during the match; main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/win32.h"

class SpriteSheet;
struct SpriteCell;

constexpr int kAnimationCount = 47;
// Sequences 41 to 45 are each character's own; 46 is never filled.
constexpr int kFirstRosterAnimation = 41;
constexpr int kLastRosterAnimation = 45;
// A frame of this many ticks (or more) holds its pose until the action changes.
constexpr int kHeldPoseTicks = 1000;

struct AnimFrame {
    std::int16_t sheet = 0;     // of the player's pair of sheets; always 0
    std::int16_t cell = 0;      // cell of that sheet
    std::int16_t duration = 0;  // ticks the frame shows
    // Left, top, right, bottom in pixels from the foot point for a player
    // facing right (top is negative: y grows downward).
    RECT hurtBox{};
    std::uint8_t itemBehind = 0;  // a held object is drawn behind the player
    std::uint8_t itemMirror = 0;  // a held object faces away from the player's facing
    std::uint8_t itemHidden = 0;  // handed to the held object as its hidden flag
    std::int16_t itemDx = 0;      // the hand, from the foot point
    std::int16_t itemDy = 0;
    float itemAngle = 0;          // the held object's rotation, degrees
    float drawOffsetX = 0;        // sprite shift; x is negated for a player facing right
    float drawOffsetY = 0;
};

// One sequence.  The frame array belongs to the entry.
struct AnimSequence {
    std::int16_t frameCount = 0;  // 0: not filled
    std::int16_t loopIndex = 0;   // the frame play resumes at after the last one
    std::unique_ptr<AnimFrame[]> frames;

    // No frames, loop index 0.
    void Clear();
    // A new array of n frames, each at its defaults; the old one is freed.
    AnimFrame* Alloc(int n);
};

class AnimationTable {
public:
    // Every sequence cleared.
    void Clear();

    // Sequence animId, or null outside 0..46.
    AnimSequence* Sequence(int animId);
    const AnimSequence* Sequence(int animId) const;

    // The frame that sequence animId shows at animTick: starting at frame 0
    // each frame's ticks are taken off the tick; after the last frame play
    // goes on from the loop index; the frame that takes the tick below 0 is
    // the one shown.  Null when the sequence has no frames or animId is
    // outside the table.  The walk always ends: a loop index outside the
    // frames loops from frame 0, and when the looping frames have no ticks
    // at all the last frame holds (negative ticks count as none).
    const AnimFrame* FindFrame(int animId, std::int16_t animTick) const;

    const int count = kAnimationCount;
    AnimSequence sequences[kAnimationCount];
};

// The rectangle of the sheet that the frame shows, or null when the frame's
// cell is not one of the sheet's cells.
const SpriteCell* FrameCell(const SpriteSheet& sheet, const AnimFrame& frame);

// The frame's hurt box placed at the foot point (x, y): as it stands facing
// right, mirrored about x facing left.
RECT PlaceHurtBox(const AnimFrame& frame, int x, int y, bool facingRight);

// The frame's sprite shift across, as drawn: negated facing right.
float DrawOffsetX(const AnimFrame& frame, bool facingRight);
