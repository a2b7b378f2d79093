// Two small steps every behaviour file takes: whether a button is held in
// the player's input this frame, and playing one of the match's sound
// effects.  Main thread only.
#pragma once

#include <cstdint>

#include "foundation/sound_effect_bank.h"
#include "match/player_manager.h"

namespace charastep {

inline bool Held(const PlayerRecord* record, std::int16_t button) { return (record->inputMasks[0] & button) != 0; }

inline void Sound(int index) { GetSoundEffectBank()->PlayEffect(index, 0); }

}  // namespace charastep
