#include "match/player_manager.h"

void PlayerManager::Reset() {}
