// File access for the game.  Paths are given as the game writes them
// ("data\se.vuk", "Key.dat"): backslashes separate folders and are turned
// into the host's separator; the path is relative to the working folder.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

std::string HostPath(const char* gamePath);
// fopen of HostPath(gamePath); null when it cannot be opened.
std::FILE* OpenFile(const char* gamePath, const char* mode);

}  // namespace platform
