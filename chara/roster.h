// The thirty characters of the roster.  Everything that depends on the
// character a player uses is keyed by its roster index.
#pragma once

#include <cstdint>

using RosterIndex = std::int16_t;

constexpr int kRosterCount = 30;
// The hidden extra slot, used only for the camouflage portrait.
constexpr int kRosterExtraPicture = 30;

// The character's name, the stem of all its asset names; null outside 0..29.
const char* RosterName(int roster);
