// One player's team for the whole programme: its five members, their points
// and match counts, and the member chosen for the current match.  A plain
// record of fixed layout; the members' kept objects belong to it while kept.
#pragma once

#include <cstdint>

#include "chara/chara_profile.h"

struct TeamRecord {
    CharaProfile members[5];
    std::int16_t memberPoints[5];   // points each member has won in the programme
    std::int16_t activeMember;      // 0..4, set by character select
    std::int16_t memberMatches[5];  // matches each member has played
};
