// Short display names of DirectInput keyboard codes, shown on the key
// configuration page.
#pragma once

// The longest name is 10 bytes; a buffer of this size always holds it.
constexpr int kKeyNameSize = 11;

// Writes the name of `code` into `buffer` (kKeyNameSize bytes), the empty
// string for a code without a name.
void KeyName(char* buffer, int code);
