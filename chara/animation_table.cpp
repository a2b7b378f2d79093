// Animation sequences and the frame lookup.
#include "chara/animation_table.h"

#include "foundation/sprite_sheet.h"

// Keeps each animation as an owned array of frames and turns a running tick into the frame to
// show. A table is filled by taking a Sequence entry and calling Alloc on it, after which
// FindFrame walks the durations without changing anything. The three free functions then turn a
// found frame into a sheet cell, a placed hurt box and a drawing shift.
void AnimSequence::Clear() {
    frames.reset();
    frameCount = 0;
    loopIndex = 0;
}

// Clear also zeroes loopIndex, so set the loop index after this call.
AnimFrame* AnimSequence::Alloc(int n) {
    Clear();
    if (n <= 0) return nullptr;
    frames = std::make_unique<AnimFrame[]>(static_cast<std::size_t>(n));
    frameCount = static_cast<std::int16_t>(n);
    return frames.get();
}

void AnimationTable::Clear() {
    for (AnimSequence& s : sequences) s.Clear();
}

AnimSequence* AnimationTable::Sequence(int animId) {
    return animId >= 0 && animId < kAnimationCount ? &sequences[animId] : nullptr;
}

const AnimSequence* AnimationTable::Sequence(int animId) const {
    return animId >= 0 && animId < kAnimationCount ? &sequences[animId] : nullptr;
}

namespace {

int Ticks(const AnimFrame& frame) { return frame.duration > 0 ? frame.duration : 0; }

}  // namespace

const AnimFrame* AnimationTable::FindFrame(int animId, std::int16_t animTick) const {
    const AnimSequence* s = Sequence(animId);
    if (!s || !s->frames || s->frameCount <= 0) return nullptr;
    const int n = s->frameCount;
    // A negative tick drops below 0 at once and shows frame 0.
    int t = animTick;
    // The first pass through every frame.
    for (int i = 0; i < n; ++i) {
        t -= Ticks(s->frames[i]);
        if (t < 0) return &s->frames[i];
    }
    // Then round the looping frames, as often as the tick reaches.
    const int loop = s->loopIndex >= 0 && s->loopIndex < n ? s->loopIndex : 0;
    int round = 0;
    for (int i = loop; i < n; ++i) round += Ticks(s->frames[i]);
    // Has to precede the modulo, which would otherwise divide by zero.
    if (round == 0) return &s->frames[n - 1];
    // Durations 5, 5, 10 with loop index 1 at tick 27: 7 is left after the first pass, the round
    // is 15, and frame 2 shows.
    t %= round;
    for (int i = loop; i < n; ++i) {
        t -= Ticks(s->frames[i]);
        if (t < 0) return &s->frames[i];
    }
    return &s->frames[n - 1];  // not reached: t was below one round
}

const SpriteCell* FrameCell(const SpriteSheet& sheet, const AnimFrame& frame) {
    if (!sheet.cells || frame.cell < 0 || frame.cell >= sheet.cellCount) return nullptr;
    return &sheet.cells[frame.cell];
}

RECT PlaceHurtBox(const AnimFrame& frame, int x, int y, bool facingRight) {
    const RECT& b = frame.hurtBox;
    if (facingRight) return RECT{x + b.left, y + b.top, x + b.right, y + b.bottom};
    // The edges swap as they mirror, so left stays below right: -10 to 20 at x 100 becomes 80 to
    // 110.
    return RECT{x - b.right, y + b.top, x - b.left, y + b.bottom};
}

float DrawOffsetX(const AnimFrame& frame, bool facingRight) {
    return facingRight ? -frame.drawOffsetX : frame.drawOffsetX;
}
