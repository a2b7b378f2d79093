// A player's animation table: 47 numbered sequences of frames, each frame
// naming a cell of the player's sprite sheets, how long it shows, the hurt
// box while it shows, where a held object sits and a drawing offset.  The
// behaviours pick a sequence with MotionState::animId; animTick picks the
// frame (PlayerManager::GetAnimFrame).  Owned by the player record.
#pragma once

#include <cstdint>
#include <memory>

struct AnimFrame {
    std::int16_t sheet;        // index into the player's pair of sheets
    std::int16_t cell;
    std::int16_t duration;     // ticks; 1000 holds the pose until the action changes
    std::int32_t hurtBox[4];   // left, top, right, bottom from the foot point, facing right
    std::uint8_t itemBehind;
    std::uint8_t itemMirror;
    std::uint8_t itemHidden;
    std::int16_t itemDx, itemDy;
    float itemAngle;           // degrees
    float drawOffsetX, drawOffsetY;  // x is negated for a player facing right; 0 none
};

// One sequence; owns its frames.
struct AnimSequence {
    std::int16_t frameCount = 0;
    std::int16_t loopIndex = 0;
    std::unique_ptr<AnimFrame[]> frames;
};

constexpr int kAnimationCount = 47;

struct AnimationTable {
    int count = 0;
    std::unique_ptr<AnimSequence[]> sequences;
};
