// An effect sheet: a sprite sheet with its looping animations (the shared
// "effect.bmp" and a character's own effect sheet).  Owns both.  For now
// only the holder that the player records and objects point at; the
// animations' frames come with the effects.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/sprite_sheet.h"

struct EffectAnimation {
    std::int16_t frameCount = 0;
    std::int16_t value = 0;
};

struct EffectSheet {
    std::unique_ptr<SpriteSheet> sheet;
    int animationCount = 0;
    std::unique_ptr<EffectAnimation[]> animations;
};
