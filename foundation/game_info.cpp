#include "foundation/game_info.h"

#include <cstring>

GameInfo::GameInfo() {
    // keys, option and progress are filled later; zero them so nothing reads
    // indeterminate bytes before that.
    std::memset(keys, 0, sizeof keys);
    std::memset(&option, 0, sizeof option);
    std::memset(&progress, 0, sizeof progress);
    std::memset(reserved354, 0, sizeof reserved354);
    std::memset(reserved362, 0, sizeof reserved362);
    eventScene[0] = 6;
    eventScene[1] = 9;
    eventScene[2] = 0;
    eventScene[3] = 0;
    eventMatches[0] = 3;
    eventMatches[1] = 5;
    eventMatches[2] = 0;
    ruleFlags[0] = 0;
    ruleFlags[1] = 0;
    ruleFlags[2] = 1;
    ruleFlags[3] = 0;
    humanPlayers = 0;
}
