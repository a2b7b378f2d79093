// A whole programme played by the real program on the headless backend, in
// virtual time: one scripted person on pad 0 and three computer seats, from
// the title's start through team select, every announcement, character
// select, the three races and five fights of the default programme, the
// score scene, the result, the staff roll and the ending or the title, and
// back at the title the window is closed (or the next programme starts
// there).  Used by the programme test, by the programme_run program (a
// developer's run by hand) and by the programmes' memory benchmark.
//
// The person: skips the intro with pause, starts a one-person programme
// under the default rules, picks a whole group of characters and lets D pick
// the computer seats' groups at random; waits out each announcement; taps A
// in character select, the score and result scenes; runs right and up
// through the races (still until the gun) and holds A to leave their
// results; holds A and D through the staff roll and D through the ending.
// Unless the script's `fighting` is set, each fight's computer seats are
// taken out of the arena one after another early in the fight, the leading
// computer team first (the person stays in and wins it).  With these races
// that leaves team 0 on top at the end by some 170 points.  With `fighting`
// the computer fighters fight it out as in the game while the person stands
// until knocked out, and then holds A, which runs the rest fast.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d/draw_record.h"

namespace hmtest {

struct ProgrammeScript {
    // The group the person picks: 0 holds roster index 0, which the ending
    // asks of team 0; group 1 does not.
    int group = 0;
    // When given, a file that gets one line a presented frame: its number,
    // the scene id and sub-state, and the hash of that frame's draws (to find
    // where two runs part).
    std::string frameLog;
    // When given, called with every presented frame's draws.
    std::function<void(const platform::headless::DrawnFrame&)> onFrame;
    // Programmes played one after another in the one run: back at the
    // title's menu the person starts the next, and after the last the
    // window is closed.
    int programmes = 1;
    // When given, called at the title's main menu: once before the first
    // programme (0), and once after each programme with its number (1 the
    // first), before the next starts or the window is closed.
    std::function<void(int programmesPlayed)> atMenu;
    // Whether the presented pictures are drawn (off, as the tests need only
    // the draw record).
    bool rasterising = false;
    // Whether the computer fighters fight (see above).
    bool fighting = false;
};

// One race or fight as the records showed it, seat by seat (seat t plays
// for team t).
struct MatchPlayed {
    int scene = 0;                // 6 a race, 9 a fight
    float scoreRate = 1.0f;
    int member[4] = {};           // the team member who played
    int gathered[4] = {};         // a fight's points before the places were scored
    int place[4] = {};            // a fight's places: 4 the last one standing
    int points[4] = {};           // the points the match ended with
};

struct ProgrammeRun {
    int result = -1;                 // what WinMain returned
    std::vector<int> scenes;         // scene ids in the order they became current
    int frames = 0;                  // presented frames
    int turns = 0;                   // turns of the main loop
    std::uint64_t drawHash = 0;      // over every presented frame's draw record
    std::uint64_t soundHash = 0;     // over every sample mixed
    std::uint64_t samples = 0;
    std::vector<std::string> boxes;  // message boxes shown
    // GameInfo and the teams at the end.
    int eventIndex = -1;
    int matchesPlayed = -1;
    std::uint8_t ruleFlags[4] = {};
    int eventScene[2] = {};
    int eventMatches[2] = {};
    int humanPlayers = 0;
    int teamPoints[4] = {};
    int roster[4][5] = {};
    int memberPoints[4][5] = {};
    int memberMatches[4][5] = {};
    std::vector<MatchPlayed> matches;  // in the order played
};

// Inside a child (RunInChild), once: plays the programme with rasterising
// off, the data set linked in as "data".  Stops after maxTurns turns of the
// main loop if it has not ended by then.
ProgrammeRun PlayProgramme(const ProgrammeScript& script, int maxTurns = 4000000);

// Everything of the run as text, one item a line (equal runs, equal texts).
std::string Describe(const ProgrammeRun& run);

// Mixes one presented frame's draw record (its clears, and every draw's
// texture, vertices, blending and depth states) into a running hash; start
// from 14695981039346656037.  Equal records, equal hashes.
void MixFrame(std::uint64_t& hash, const platform::headless::DrawnFrame& frame);

// Whether the staff roll's conditions for the ending hold for these results:
// team 0 alone on top, roster index 0 among its members, the default rules
// and programme.
bool EndingEarned(const ProgrammeRun& run);

}  // namespace hmtest
