// One team member: the character it is, its hit points and its fixed
// ability ratings.  A plain record of fixed layout, copied whole.
#pragma once

#include <cstdint>

class FieldObject;

struct CharaProfile {
    std::int16_t playerIndex;   // the player whose team the member is in (the side)
    std::int16_t rosterIndex;   // 0..29, -1 empty
    std::int16_t maxHitPoints;
    std::int16_t hitPoints;     // carried from match to match
    std::int32_t ratings[9];    // 0 best .. 5 worst
    std::int16_t weight;        // -1, 0 or 1
    // The object the member keeps between matches.  Not owned by the profile:
    // the team record that holds the member owns it.
    FieldObject* keptObject;
};
