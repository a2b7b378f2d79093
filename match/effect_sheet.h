// A sprite sheet with its looping animations: the shared effect picture and
// each character's own effect sheet.  An effect draws cell after cell of one
// animation.  Deleting a sheet deletes its animations (each with its frames)
// and then releases and deletes its sprite sheet.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/sprite_sheet.h"

struct EffectFrame {
    std::int16_t cell = 0;
    std::int16_t duration = 0;  // in frames
};

struct EffectAnimation {
    std::int16_t frameCount = 0;
    std::unique_ptr<EffectFrame[]> frames;

    // A new array of n frames {0, 0}; the old one is freed.
    EffectFrame* Alloc(int n);
};

struct EffectSheet {
    std::unique_ptr<SpriteSheet> sheet;
    int animationCount = 0;
    std::unique_ptr<EffectAnimation[]> animations;

    // A new array of n empty animations; the old one is freed.
    EffectAnimation* AllocAnimations(int n);

    // The frame animation animIndex shows at tick (the animation loops from
    // its first frame), or null when there is no such animation or it has no
    // frames.  Ends for any tick: an animation without ticks shows its last
    // frame; negative durations count as none.
    const EffectFrame* FindFrame(int animIndex, int tick) const;
    // The sheet's rectangle of that frame's cell; null when the cell is not
    // one of the sheet's cells (or FindFrame finds nothing).
    const SpriteCell* FindCell(int animIndex, int tick) const;
};
