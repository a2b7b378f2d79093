// The four player records and the four teams.  (Least body for now: what
// start-up and scene switching need.)
#pragma once

class PlayerManager {
public:
    // Clears the four players and their team records.
    void Reset();
};

PlayerManager* GetPlayerManager();
