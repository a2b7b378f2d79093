#include "match/player_manager.h"

#include <cstring>

void PlayerManager::Reset() {
    // Kept objects of the old teams go with them once field objects exist.
    teams = std::make_unique<TeamRecord[]>(4);
    for (int i = 0; i < 4; ++i) {
        TeamRecord& team = teams[i];
        std::memset(&team, 0, sizeof team);
        for (CharaProfile& member : team.members) member.rosterIndex = -1;
    }
}
