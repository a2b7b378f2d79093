// A scripted fight played by the real fight scene, headless and with the
// rasteriser as the caller left it: player 0 a person on its own nine keys,
// the other three computer seats of the given roster indices, from the
// intro to the fight's result (or a cap of 5000 frames), everyone starting
// worn down to 40 hit points so the fight ends soon.  Inside a child
// (hmtest::RunInChild) after titletest::StartTitle.  Two runs from the same
// seed and script must give equal runs.
//
//   const hmtest::FightRun first = hmtest::PlayScriptedFight({23, 23, 8, 16}, 1414, PersonsWord);
//
// Main thread of the child only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "match/player_manager.h"

namespace hmtest {

struct FightRun {
    std::vector<std::size_t> drawHashes;  // one a presented frame
    std::vector<std::string> ends;        // each player's state at the end
    int result = 0, frames = 0, nextRand = 0;
    std::set<int> actions[kPlayerCount];  // every action each player was in
    // Equal draws, ends, result, length and next rand().
    bool operator==(const FightRun& o) const {
        return drawHashes == o.drawHashes && ends == o.ends && result == o.result && frames == o.frames &&
               nextRand == o.nextRand;
    }
};

// The person's word on each frame of the fight (0 the first after the intro).
using PersonsWords = std::uint16_t (*)(int frame);

FightRun PlayScriptedFight(const int (&rosters)[kPlayerCount], unsigned seed, PersonsWords personsWord);

}  // namespace hmtest
