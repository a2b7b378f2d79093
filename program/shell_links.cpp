// What the shell calls of the game built on it, each declared beside its
// caller in foundation/ and given here, where the program sees every
// folder: the debug overlay's font and the player manager's reset.  The
// scene table is scene_table.cpp.
#include "foundation/debug_font.h"
#include "foundation/settings_files.h"
#include "match/debug_overlay.h"
#include "match/player_manager.h"

DebugFont* GetDebugFont() { return &GetDebugOverlay()->font; }

void ResetPlayerManager() { GetPlayerManager()->Reset(); }
