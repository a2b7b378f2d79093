// The four player records and the four teams of the programme.  A single
// instance that lives until the process ends; main thread only.  The teams
// are made by Reset (at boot and at the start of every programme) and owned
// here.
#pragma once

#include <memory>

#include "match/team_record.h"

class PlayerManager {
public:
    // New player records, behaviours and teams: every member empty (roster
    // index -1, the rest 0), points, active member and match counts 0.
    void Reset();

    // The four teams, players 0 to 3; null before the first Reset.
    std::unique_ptr<TeamRecord[]> teams;
};

PlayerManager* GetPlayerManager();
