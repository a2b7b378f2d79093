// The game's texts stand in the sources in UTF-8; the places that work on
// Shift-JIS bytes (glyph text textures, the version text of Option.dat)
// convert with these.  A character the other side cannot hold becomes "?".
#pragma once

#include <string>
#include <string_view>

namespace hm {

std::string Utf8ToSjis(std::string_view utf8);
std::string SjisToUtf8(std::string_view sjis);

}  // namespace hm
