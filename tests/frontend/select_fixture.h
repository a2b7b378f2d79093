// The selection scenes' tests: four players on pads of their own (the
// default bindings: the stick, buttons 0 A, 1 B, 2 C, 3 D, 4 pause).
#pragma once

#include <string>

#include "foundation/game_info.h"
#include "foundation/sound_data.h"
#include "match/player_manager.h"
#include "tests/frontend/title_fixture.h"

namespace selecttest {

using namespace titletest;

// Pad `pad` holding one key: U N L R the stick up, down, left and right; A B
// C X P buttons A, B, C, D and pause; '.' nothing.
inline void HoldPad(int pad, char key) {
    switch (key) {
        case 'U': Pad(pad, 0, -32768, {}); break;
        case 'N': Pad(pad, 0, 32768, {}); break;
        case 'L': Pad(pad, -32768, 0, {}); break;
        case 'R': Pad(pad, 32768, 0, {}); break;
        case 'A': Pad(pad, 0, 0, {0}); break;
        case 'B': Pad(pad, 0, 0, {1}); break;
        case 'C': Pad(pad, 0, 0, {2}); break;
        case 'X': Pad(pad, 0, 0, {3}); break;
        case 'P': Pad(pad, 0, 0, {4}); break;
        case '.': PadCentred(pad); break;
        default: ADD_FAILURE() << "unknown key " << key;
    }
}

// Taps written as pairs of a pad digit and a key ("0A 1R 1A"; spaces are
// ignored): each key held for one frame and released for one.  Stops at the
// first nonzero result and returns it.
inline int PadTaps(Scene& scene, const std::string& taps) {
    std::string t;
    for (char c : taps)
        if (c != ' ') t += c;
    for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
        const int pad = t[i] - '0';
        HoldPad(pad, t[i + 1]);
        int result = Frame(scene);
        PadCentred(pad);
        if (result == 0) result = Frame(scene);
        if (result != 0) return result;
    }
    return 0;
}

// The programme's set-up as the title leaves it.
inline void SetProgramme(int humans, bool freeChoice, bool shared) {
    GameInfo* info = GetGameInfo();
    info->humanPlayers = static_cast<std::int16_t>(humans);
    info->ruleFlags[0] = freeChoice ? 1 : 0;
    info->ruleFlags[1] = shared ? 1 : 0;
}

// True while the sound's buffer plays.
inline bool SoundPlaying(const SoundData* sound) {
    DWORD status = 0;
    if (sound && sound->buffer) sound->buffer->GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
}

inline const TeamRecord& TeamOf(int player) { return GetPlayerManager()->teams[player]; }

}  // namespace selecttest
