// The settings program's key names: the game's, except that code 211
// (Delete) has no name here.
#pragma once

#include "frontend/key_name.h"

namespace config {

// Writes the name of `code` into `buffer` (kKeyNameSize bytes); the empty
// string for code 211 and every code without a name.
void KeyName(char* buffer, int code);

}  // namespace config
