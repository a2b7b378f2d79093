// Four fighters' records for the tests of the fighting computer players,
// without an arena: the players a controller plans against and reads.
#pragma once

#include <cstdint>

#include "match/player_manager.h"

namespace cputest {

// Four fighters in play with 100 hit points and every rating 2, far apart
// in x and depth so that nobody is close to anybody, facing right; player 0
// is the computer player.
struct Fighters {
    PlayerRecord players[4];
    Fighters() {
        for (int i = 0; i < 4; ++i) {
            PlayerRecord& p = players[i];
            p.profile.playerIndex = static_cast<std::int16_t>(i);
            for (int& r : p.profile.ratings) r = 2;
            MotionState& s = p.state;
            s.inPlay = 1;
            s.hitPoints = 100;
            s.x = 150.0f + 150.0f * static_cast<float>(i);
            s.z = 140.0f + 40.0f * static_cast<float>(i);
            s.partner = -1;
            s.facingRight = 1;
        }
    }
    MotionState& at(int i) { return players[i].state; }
    PlayerRecord* me() { return &players[0]; }
};

}  // namespace cputest
