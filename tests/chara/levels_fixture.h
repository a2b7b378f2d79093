// The cases of the level tables' tests, fighters and runners alike: a
// rating at a level made of the rating, the boost of its kind and the burst
// charges, and what that level gives.
#pragma once

#include <cstdint>

#include "match/player_manager.h"

namespace charatest {

struct LevelCase {
    const char* name;
    int rating;
    std::int16_t boost;
    std::int16_t bursts;
    float expected;
    bool poisoned = false;
};

// The boost that lifts each rating: attack, item, speed, defence.
constexpr std::int16_t MotionState::*kBoostOf[8] = {
    &MotionState::boostAttack, &MotionState::boostAttack, &MotionState::boostThrow,   &MotionState::boostThrow,
    &MotionState::boostSpeed,  &MotionState::boostSpeed,  &MotionState::boostDefence, &MotionState::boostDefence,
};

// The case's rating in `slot` and the boost of its kind on the player; the
// caller gives the behaviour its burst charges.
inline void SetLevel(PlayerRecord& record, int slot, const LevelCase& c) {
    record.profile.ratings[slot] = c.rating;
    record.state.*kBoostOf[slot] = c.boost;
}

}  // namespace charatest
