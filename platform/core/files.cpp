#include "platform/core/files.h"

namespace platform {

std::string HostPath(const char* gamePath) {
    std::string path = gamePath ? gamePath : "";
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::FILE* OpenFile(const char* gamePath, const char* mode) {
    if (!gamePath || !mode) return nullptr;
    return std::fopen(HostPath(gamePath).c_str(), mode);
}

}  // namespace platform
