// The frames of every animation sequence as data: the sequences all
// characters share (0 to 40) and each character's own (41 to 45).
// CharaOpen::BuildAnimationTable copies them into a player's table.
#pragma once

#include <cstdint>
#include <span>

#include "platform/core/win32.h"

// One frame of a sequence; the frames of a sequence follow each other in
// order.  Fields after the hurt box default to 0 (no held-object placement,
// no sprite shift).
struct AnimFrameRow {
    std::int8_t anim;
    std::int16_t cell;
    std::int16_t ticks;
    RECT hurtBox;
    std::uint8_t itemBehind = 0;
    std::int16_t itemDx = 0;
    std::int16_t itemDy = 0;
    float itemAngle = 0;
    std::uint8_t itemMirror = 0;
    std::uint8_t itemHidden = 0;
    float drawOffsetX = 0;
    float drawOffsetY = 0;
};

struct RosterFrameRow {
    std::int8_t roster;
    AnimFrameRow frame;
};

// A character's own sequence that does not loop from its first frame.
struct RosterLoopRow {
    std::int8_t roster;
    std::int8_t anim;
    std::int16_t loopIndex;
};

std::span<const AnimFrameRow> CommonAnimationFrames();
std::span<const RosterFrameRow> RosterAnimationFrames();
std::span<const RosterLoopRow> RosterAnimationLoops();

// varolk's overlay pictures: cells 100 to 104 of both of its sheets, set
// when its table is built.
constexpr int kVarolk = 4;
constexpr int kVarolkOverlayFirstCell = 100;
constexpr int kVarolkOverlayCells = 5;
