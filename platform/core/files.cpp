#include "platform/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/core/faults.h"

namespace platform {
namespace {

bool WritesTo(const char* mode) { return std::strpbrk(mode, "wa+") != nullptr; }

// True for an existing file that nobody may write to.
bool MarkedReadOnly(const std::string& host) {
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return a[i] == '\0' && i == b.size();
}

// The entry of `folder` whose name equals `name` in any letter case; the
// first such name in byte order.
std::optional<std::string> FindIgnoringCase(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = readdir(dir))
        if (SameIgnoringCase(entry->d_name, name) && (!best || std::strcmp(entry->d_name, best->c_str()) < 0))
            best = entry->d_name;
    closedir(dir);
    return best;
}

// A new file named after `host` that no other write uses, open for
// writing (its name in `temp`); null when none can be made.
std::FILE* CreateTemporaryBeside(const std::string& host, std::string* temp) {
    static std::atomic<unsigned> serial{0};
    constexpr int kNameTries = 100;
    for (int i = 0; i < kNameTries; ++i) {
        *temp = host + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(serial.fetch_add(1));
        const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (std::FILE* out = fdopen(fd, "wb")) return out;
            close(fd);
            std::remove(temp->c_str());
            return nullptr;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string HostPath(const char* gamePath) {
    std::string path = gamePath ? gamePath : "";
    for (char& c : path)
        if (c == '\\') c = '/';
    std::string resolved;
    std::size_t at = 0;
    if (!path.empty() && path[0] == '/') {
        resolved = '/';
        at = 1;
    }
    // Once a component matches nothing, the rest cannot exist either.
    bool searching = true;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string name = path.substr(at, end - at);
        const std::string folder = resolved;
        if (!resolved.empty() && resolved.back() != '/') resolved += '/';
        if (searching && !name.empty() && name != "." && name != ".." && !Exists(resolved + name)) {
            if (auto found = FindIgnoringCase(folder, name))
                name = *found;
            else
                searching = false;
        }
        resolved += name;
        at = end + 1;
    }
    return resolved;
}

std::FILE* OpenFile(const char* gamePath, const char* mode) {
    if (!gamePath || !mode) return nullptr;
    if (auto f = faults::Take(std::string("OpenFile(") + gamePath + "," + mode + ")"); f && *f != 0) return nullptr;
    const std::string host = HostPath(gamePath);
    if (WritesTo(mode) && MarkedReadOnly(host)) return nullptr;
    return std::fopen(host.c_str(), mode);
}

WholeFileWrite WriteWholeFile(const char* gamePath, const void* data, std::size_t size) {
    if (!gamePath || (!data && size > 0)) return WholeFileWrite::NotCreated;
    const std::string host = HostPath(gamePath);
    if (MarkedReadOnly(host)) return WholeFileWrite::NotCreated;
    std::size_t limit = size;
    if (auto f = faults::Take(std::string("WriteWholeFile(") + gamePath + ")")) {
        if (*f < 0) return WholeFileWrite::NotCreated;
        limit = static_cast<std::size_t>(*f);
        if (limit > size) limit = size;
    }
    // A temporary file of this write's own: another program (or thread)
    // replacing the same file at the same time writes to one of its own, and
    // whichever is renamed last is the file, whole.
    std::string temp;
    std::FILE* out = CreateTemporaryBeside(host, &temp);
    if (!out) return WholeFileWrite::NotCreated;
    const std::size_t written = size == 0 ? 0 : std::fwrite(data, 1, limit, out);
    bool ok = written == size && std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), host.c_str()) != 0) {
        std::remove(temp.c_str());
        return WholeFileWrite::Short;
    }
    return WholeFileWrite::Written;
}

}  // namespace platform
