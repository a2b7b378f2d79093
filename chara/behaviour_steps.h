// Small steps the behaviour files share: whether a button is held in the
// player's input this frame, the steering in the air of fighters and runners
// alike, playing one of the match's sound effects, a
// speed or damage from a box held finite and in range, whether a box
// follows a hit, and the pivot of a spinning body.  Main thread only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_renderer.h"
#include "match/attack_list.h"
#include "match/player_manager.h"

namespace charastep {

inline bool Held(const PlayerRecord* record, std::int16_t button) { return (record->inputMasks[0] & button) != 0; }

// The next x speed in the air.  A jump that started across (`keep`) keeps
// its speed while rising and loses a tenth a frame while falling against the
// held direction; any other steers by 0.13 a frame once the rise has slowed
// past -2.0, and both limits of +-1.35 hold every such frame.
inline float AirControl(std::int16_t input, float vx, float vy, bool keep) {
    const bool left = (input & INPUT_LEFT) != 0, right = (input & INPUT_RIGHT) != 0;
    if (keep) {
        if (vy > 0.0f && ((left && vx > 0.0f) || (right && vx <= 0.0f))) vx *= 0.9f;
        return vx;
    }
    if (vy <= -2.0f) return vx;
    if (left) vx -= 0.13f;
    vx = std::max(vx, -1.35f);
    if (right) vx += 0.13f;
    return std::min(vx, 1.35f);
}

inline void Sound(int index) { GetSoundEffectBank()->PlayEffect(index, 0); }

// Finite and within -limit..limit before anything moves by it or turns it
// into a whole number; 0 when not finite.
inline float Bounded(float v, float limit) {
    if (!std::isfinite(v)) return 0.0f;
    return std::clamp(v, -limit, limit);
}

// Whether the box follows up the hit `id`: `id` is one of its ten follow
// ids (an empty entry, -1, matches an empty last id).
inline bool Follows(const AttackBox& box, std::int16_t id) {
    for (std::int16_t f : box.followIds)
        if (f == id) return true;
    return false;
}

// A flying body spins about its middle, 10 below its top unless set.
inline void SetPivot(SpriteTransform* t) {
    t->pivotFlags = 3;
    if (t->pivotY == 0.0f) t->pivotY = 10.0f;
}

}  // namespace charastep
