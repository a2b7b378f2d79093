/*
 * Builds the animation and frame arrays of an effect sheet and turns an animation index and a tick
 * into the cell to draw. FindCell relies on FindFrame and then checks the cell against the sprite
 * sheet, so a bad index gives null. Each Alloc frees the old array first, so pointers from an
 * earlier call or lookup go stale.
 */
#include "match/effect_sheet.h"

EffectFrame* EffectAnimation::Alloc(int n) {
    frames.reset();
    frameCount = 0;
    if (n <= 0) return nullptr;
    frames = std::make_unique<EffectFrame[]>(static_cast<std::size_t>(n));
    frameCount = static_cast<std::int16_t>(n);
    return frames.get();
}

EffectAnimation* EffectSheet::AllocAnimations(int n) {
    animations.reset();
    animationCount = 0;
    if (n <= 0) return nullptr;
    animations = std::make_unique<EffectAnimation[]>(static_cast<std::size_t>(n));
    animationCount = n;
    return animations.get();
}

const EffectFrame* EffectSheet::FindFrame(int animIndex, int tick) const {
    if (!animations || animIndex < 0 || animIndex >= animationCount) return nullptr;
    const EffectAnimation& a = animations[animIndex];
    if (!a.frames || a.frameCount <= 0) return nullptr;
    auto ticks = [](const EffectFrame& f) { return f.duration > 0 ? f.duration : 0; };
    int round = 0;
    for (int i = 0; i < a.frameCount; ++i) round += ticks(a.frames[i]);
    if (round == 0) return &a.frames[a.frameCount - 1];
    // With durations 3 and 2, tick 8 wraps to 3; taking off 3 leaves 0, taking off 2 leaves -2, so
    // the second frame shows.
    int t = tick % round;
    if (t < 0) t = 0;
    for (int i = 0; i < a.frameCount; ++i) {
        t -= ticks(a.frames[i]);
        if (t < 0) return &a.frames[i];
    }
    return &a.frames[a.frameCount - 1];
}

const SpriteCell* EffectSheet::FindCell(int animIndex, int tick) const {
    const EffectFrame* frame = FindFrame(animIndex, tick);
    if (!frame || !sheet || !sheet->cells || frame->cell < 0 || frame->cell >= sheet->cellCount) return nullptr;
    return &sheet->cells[frame->cell];
}
