#include "platform/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "platform/core/faults.h"

namespace platform {
namespace {

bool WritesTo(const char* mode) { return std::strpbrk(mode, "wa+") != nullptr; }

// True for a file whose permission bits let nobody write to it.
bool MarkedReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// True for an existing file that nobody may write to.
bool MarkedReadOnly(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && MarkedReadOnly(st);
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

// The name of a temporary of `target` made by the process `pid`:
// <target>.tmp<pid>-<serial>.
std::string TemporaryName(const std::string& target, pid_t pid, unsigned serial) {
    return target + ".tmp" + std::to_string(pid) + "-" + std::to_string(serial);
}

// A new file named after `target` that no other write uses, open for
// writing with the permission bits `mode` (its name in `temp`); null when
// none can be made.
std::FILE* CreateTemporaryBeside(const std::string& target, mode_t mode, std::string* temp) {
    static std::atomic<unsigned> serial{0};
    constexpr int kNameTries = 100;
    for (int i = 0; i < kNameTries; ++i) {
        *temp = TemporaryName(target, getpid(), serial.fetch_add(1));
        const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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

// The process a name of TemporaryName's form for `target` was made by, or 0
// for any other name.
pid_t WriterOfTemporary(const std::string& name, const std::string& target) {
    const std::string prefix = target + ".tmp";
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    std::size_t at = prefix.size();
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < name.size() && at - from < 10 && name[at] >= '0' && name[at] <= '9') ++at;
        return name.substr(from, at - from);
    };
    const std::string pid = digits();
    if (pid.empty() || at >= name.size() || name[at] != '-') return 0;
    ++at;
    if (digits().empty() || at != name.size()) return 0;
    const long value = std::stol(pid);
    return value > 0 && value <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(value) : 0;
}

// A temporary younger than this may be a live save's even when its writer
// seems gone: a copy of the program in another process namespace sharing
// the folder is not seen by kill(), and its process ids mean nothing here.
// No save takes minutes.
constexpr time_t kStaleTemporaryAge = 10 * 60;

// Whether the file was last written kStaleTemporaryAge or longer ago.
bool LongUnwritten(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    const time_t now = time(nullptr);
    return now >= st.st_mtime && now - st.st_mtime >= kStaleTemporaryAge;
}

// Removes what writes of `target` cut off by a kill left beside it: the
// temporaries named for it by processes that no longer run, once they are
// old.  Those of a process still running (another program saving the same
// file now) stay, and so do fresh ones.
void RemoveStaleTemporaries(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = target.substr(folder.size());
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const pid_t writer = WriterOfTemporary(entry->d_name, name);
        if (writer == 0 || writer == getpid() || kill(writer, 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + entry->d_name;
        if (LongUnwritten(path)) unlink(path.c_str());
    }
    closedir(dir);
}

// The file the bytes of `host` go to: the one a symbolic link names, through
// every link of a chain, so that a link stays a link.  A link to nowhere
// names the file it would make.
std::string FollowLinks(const std::string& host) {
    constexpr int kMostLinks = 40;  // as many as the system follows in a path
    std::string path = host;
    for (int i = 0; i < kMostLinks; ++i) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string to(PATH_MAX, '\0');
        const ssize_t length = readlink(path.c_str(), to.data(), to.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= to.size()) break;
        to.resize(static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    return path;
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
    if (auto f = faults::Take(std::string("OpenFile(") + gamePath + "," + mode + ")"); f && *f != 0) {
        errno = static_cast<int>(*f);
        return nullptr;
    }
    const std::string host = HostPath(gamePath);
    if (WritesTo(mode)) {
        if (!MarkedReadOnly(host)) return std::fopen(host.c_str(), mode);
        errno = EACCES;
        return nullptr;
    }
    // Only a file is read: a FIFO in a game file's place would hold the open
    // until something wrote to it, and a device or a folder is no game file.
    const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    std::FILE* file = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? fdopen(fd, mode) : nullptr;
    if (!file) {
        const int why = errno;
        close(fd);
        errno = why;
    }
    return file;
}

WholeFileWrite WriteWholeFile(const char* gamePath, const void* data, std::size_t size) {
    if (!gamePath || (!data && size > 0)) return WholeFileWrite::NotCreated;
    const std::string target = FollowLinks(HostPath(gamePath));
    // Only a file is replaced: the rename would put one in the place of a
    // FIFO, a device or a folder a link names (as root, of a system file),
    // and of a link left at the end of a chain too long to follow.
    // Nor a file the program may not write: the rename would replace
    // another's file, unread, wherever the folder lets it.
    struct stat old;
    const bool replacing = lstat(target.c_str(), &old) == 0;
    if (replacing && (!S_ISREG(old.st_mode) || MarkedReadOnly(old) ||
                      faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
        return WholeFileWrite::NotCreated;
    RemoveStaleTemporaries(target);
    // A temporary file of this write's own: another program (or thread)
    // replacing the same file at the same time writes to one of its own, and
    // whichever is renamed last is the file, whole.
    std::string temp;
    std::FILE* out = CreateTemporaryBeside(target, replacing ? old.st_mode & 0777 : 0666, &temp);
    if (!out) return WholeFileWrite::NotCreated;
    std::size_t limit = size;
    if (auto f = faults::Take(std::string("WriteWholeFile(") + gamePath + ")")) {
        if (*f < 0) {
            std::fclose(out);
            std::remove(temp.c_str());
            return WholeFileWrite::NotCreated;
        }
        limit = std::min(static_cast<std::size_t>(*f), size);
    }
    const std::size_t written = size == 0 ? 0 : std::fwrite(data, 1, limit, out);
    bool ok = written == size && std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    // A file that exists keeps its owner and group where the program may
    // give them (as root), and its permission bits, which the umask may
    // have taken from the temporary; never set-user or set-group bits, as
    // a settings file is no program.  A new file gets the bits any file the
    // program makes gets.  The owner goes first: a change of owner clears
    // bits.
    if (replacing) {
        if (fchown(fileno(out), old.st_uid, old.st_gid) != 0) {
            // Not the program's to give: the file becomes the saver's.
        }
        ok = ok && fchmod(fileno(out), old.st_mode & 0777) == 0;
    }
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return WholeFileWrite::Short;
    }
    return WholeFileWrite::Written;
}

}  // namespace platform
