// Short display names of DirectInput keyboard codes, and the text of a
// binding of a key record, as the title's key configuration page and the
// settings program show them.
#pragma once

#include <cstddef>

struct KeyRecord;

// The longest name is 10 bytes; a buffer of this size always holds it.
constexpr int kKeyNameSize = 11;

// Writes the name of `code` into `buffer` (kKeyNameSize bytes), the empty
// string for a code without a name.
void KeyName(char* buffer, int code);

// Writes the text of `code`, bound in `record` to a direction (up, down,
// left, right) or not, into `out`: for a keyboard record the key's name; for
// a pad record a stick end bound to a direction as its arrow ("↑"), any
// other code as the button's number counted from 1 ("12").
void BindingText(const KeyRecord& record, int code, bool direction, char* out, std::size_t size);
