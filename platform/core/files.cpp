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
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/faults.h"

namespace platform {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&fold](char x, char y) { return fold(x) == fold(y); });
}

namespace {

bool WritesTo(const char* mode) { return std::strpbrk(mode, "wa+") != nullptr; }

// True for a file whose permission bits let nobody write to it.
bool MarkedReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// True for an existing file that nobody may write to.
bool MarkedReadOnly(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && MarkedReadOnly(st);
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

// An open file descriptor, closed with its holder.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool Open() const { return fd_ >= 0; }
    // The descriptor, no longer closed by the holder.
    int Release() { return std::exchange(fd_, -1); }

private:
    void Reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

// The thing `name` of the opened folder `folder` is, itself (a link is not
// followed, a FIFO not opened for reading or writing); not open when there
// is nothing of that name.
Fd OpenItself(int folder, const char* name) { return Fd(openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC)); }

// Whether a save may put a file in the place of the opened `thing`, whose
// status is `st`: a regular file the program may write to, and whose bits
// let somebody write to it (which even root respects).
bool MayReplace(int thing, const struct stat& st) {
    return S_ISREG(st.st_mode) && !MarkedReadOnly(st) && faccessat(thing, "", W_OK, AT_EMPTY_PATH | AT_EACCESS) == 0;
}

bool MayReplace(int thing) {
    struct stat st;
    return fstat(thing, &st) == 0 && MayReplace(thing, st);
}

// The system's rule for links in a folder everybody may write to and whose
// sticky bit keeps each one's names their own (/tmp): a link there is
// followed only when it is the follower's own or the folder owner's, so that
// nobody can leave one there for another to follow.  Applied whether or not
// the system applies it itself, as the save follows its links itself.
bool MayFollow(const struct stat& folder, const struct stat& link) {
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// The text of the opened link `link`; empty when it cannot be read.
std::string LinkText(int link) {
    std::string to(PATH_MAX, '\0');
    const ssize_t length = readlinkat(link, "", to.data(), to.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= to.size()) return {};
    to.resize(static_cast<std::size_t>(length));
    return to;
}

// The names of a path in order, an empty one for each doubled, leading or
// trailing separator.
std::vector<std::string> PathNames(const std::string& path) {
    std::vector<std::string> names;
    std::size_t at = 0;
    for (;;) {
        const std::size_t slash = path.find('/', at);
        names.push_back(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
        if (slash == std::string::npos) return names;
        at = slash + 1;
    }
}

// Where a save of a host path goes: the folder that holds the file, opened
// once, and the file's name in it; the thing of that name, when there is
// one, opened itself.
struct SavePlace {
    Fd folder;
    std::string name;
    Fd thing;
};

// The place of `host`, found as the system finds a path, one name at a time
// in the folders opened on the way, and through links, a chain of them too,
// so that a link stays a link: the file it names is the one replaced.  None
// when the path leads to no name a file could have: a folder on the way
// missing or no folder, a chain of links too long to follow, a link the
// rule of shared folders refuses, or a path that names a folder itself.
std::optional<SavePlace> FindSavePlace(const std::string& host) {
    constexpr int kMostLinks = 40;  // as many as the system follows in a path
    if (host.empty()) return std::nullopt;
    Fd folder(open(host[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // The names still to walk, the next one last.
    std::vector<std::string> pending = PathNames(host);
    std::reverse(pending.begin(), pending.end());
    int links = 0;
    while (folder.Open() && !pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        const bool last = pending.empty();
        if (name.empty() || name == "." || name == "..") {
            if (last) return std::nullopt;
            if (name == "..") folder = Fd(openat(folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            continue;
        }
        Fd thing = OpenItself(folder.Get(), name.c_str());
        struct stat st;
        if (!thing.Open()) {
            if (errno == ENOENT && last) return SavePlace{std::move(folder), name, Fd()};
            return std::nullopt;
        }
        if (fstat(thing.Get(), &st) != 0) return std::nullopt;
        if (S_ISLNK(st.st_mode)) {
            struct stat where;
            if (++links > kMostLinks || fstat(folder.Get(), &where) != 0 || !MayFollow(where, st)) return std::nullopt;
            const std::string to = LinkText(thing.Get());
            if (to.empty()) return std::nullopt;
            if (to[0] == '/') folder = Fd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            const std::vector<std::string> more = PathNames(to);
            pending.insert(pending.end(), more.rbegin(), more.rend());
            continue;
        }
        if (last) return SavePlace{std::move(folder), name, std::move(thing)};
        if (!S_ISDIR(st.st_mode)) return std::nullopt;
        folder = std::move(thing);
    }
    return std::nullopt;
}

// The name of a temporary of `target` made by the process `pid`:
// <target>.tmp<pid>-<serial>.
std::string TemporaryName(const std::string& target, pid_t pid, unsigned serial) {
    return target + ".tmp" + std::to_string(pid) + "-" + std::to_string(serial);
}

// A new file of `folder` named after `target` that no other write uses,
// open for writing with the permission bits `mode` (its name in `temp`);
// not open when none can be made.
Fd CreateTemporaryBeside(int folder, const std::string& target, mode_t mode, std::string* temp) {
    static std::atomic<unsigned> serial{0};
    constexpr int kNameTries = 100;
    for (int i = 0; i < kNameTries; ++i) {
        *temp = TemporaryName(target, getpid(), serial.fetch_add(1));
        Fd out(openat(folder, temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (out.Open() || errno != EEXIST) return out;
    }
    return Fd();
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

// Whether `name` of `folder` was last written kStaleTemporaryAge or longer ago.
bool LongUnwritten(int folder, const char* name) {
    struct stat st;
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    const time_t now = time(nullptr);
    return now >= st.st_mtime && now - st.st_mtime >= kStaleTemporaryAge;
}

// Removes what writes of `target` cut off by a kill left beside it in
// `folder`: the temporaries named for it by processes that no longer run,
// once they are old.  Those of a process still running (another program
// saving the same file now) stay, and so do fresh ones.
void RemoveStaleTemporaries(int folder, const std::string& target) {
    const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* dir = fdopendir(listed);
    if (!dir) {
        close(listed);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const pid_t writer = WriterOfTemporary(entry->d_name, target);
        if (writer == 0 || writer == getpid() || kill(writer, 0) == 0 || errno != ESRCH) continue;
        if (LongUnwritten(folder, entry->d_name)) unlinkat(folder, entry->d_name, 0);
    }
    closedir(dir);
}

// renameat2 with `flags`; fault switch "renameat2", whose non-zero answer
// is the errno it fails with (EINVAL: as on a file system without it).
int RenameAt2(int folder, const char* from, const char* to, unsigned flags) {
    if (auto f = faults::Take<"renameat2">(); f && *f != 0) {
        errno = static_cast<int>(*f);
        return -1;
    }
    return renameat2(folder, from, folder, to, flags);
}

// Removes the name `temp` of `folder`, unless what it names now is neither
// the save's own file `mine` nor a file the save might have replaced (a
// FIFO or another's file someone else moved there meanwhile).
void RemoveTemporary(int folder, const std::string& temp, const struct stat& mine) {
    Fd thing = OpenItself(folder, temp.c_str());
    struct stat st;
    if (!thing.Open() || fstat(thing.Get(), &st) != 0) return;
    if ((st.st_dev == mine.st_dev && st.st_ino == mine.st_ino) || MayReplace(thing.Get()))
        unlinkat(folder, temp.c_str(), 0);
}

// PutInPlace on a file system that can neither exchange two names nor
// refuse to rename over one (NFS, older FAT): the thing in the name's place
// is checked once more just before a plain rename.
WholeFileWrite PutInPlaceByName(const SavePlace& place, const std::string& temp) {
    const int folder = place.folder.Get();
    Fd now = OpenItself(folder, place.name.c_str());
    if (now.Open() ? !MayReplace(now.Get()) : errno != ENOENT) return WholeFileWrite::NotCreated;
    return renameat(folder, temp.c_str(), folder, place.name.c_str()) == 0 ? WholeFileWrite::Written
                                                                           : WholeFileWrite::Short;
}

// Puts the written temporary `temp` of `place` in its name's place and
// removes what stood there.  The two are exchanged in one step and what came
// out is checked then, so the check is of the very thing replaced though
// another swap the name meanwhile: a thing the save may not replace goes
// back into its place, whole (NotCreated).
WholeFileWrite PutInPlace(const SavePlace& place, const std::string& temp) {
    const int folder = place.folder.Get();
    const char* name = place.name.c_str();
    // Bounded: each turn finds the name taken after the last found it free,
    // or the other way round, which only another's work in the folder does.
    constexpr int kTurns = 8;
    for (int i = 0; i < kTurns; ++i) {
        if (RenameAt2(folder, temp.c_str(), name, RENAME_EXCHANGE) == 0) {
            Fd old = OpenItself(folder, temp.c_str());
            if (old.Open() && MayReplace(old.Get())) {
                unlinkat(folder, temp.c_str(), 0);
                return WholeFileWrite::Written;
            }
            RenameAt2(folder, temp.c_str(), name, RENAME_EXCHANGE);
            return WholeFileWrite::NotCreated;
        }
        if (errno == EINVAL) return PutInPlaceByName(place, temp);
        if (errno != ENOENT) return WholeFileWrite::Short;
        // Nothing in the name's place (or the temporary is gone, and this
        // fails too): the file is new.
        if (RenameAt2(folder, temp.c_str(), name, RENAME_NOREPLACE) == 0) return WholeFileWrite::Written;
        if (errno == EINVAL) return PutInPlaceByName(place, temp);
        if (errno != EEXIST) return WholeFileWrite::Short;
    }
    return WholeFileWrite::Short;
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
    const bool statted = fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        const int why = !statted ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = why;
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
    // Every step works in the folder opened here, on the things opened
    // there: a folder or file swapped for a link, a FIFO or another's file
    // after it was looked at takes the save nowhere else.
    std::optional<SavePlace> place = FindSavePlace(HostPath(gamePath));
    if (!place) return WholeFileWrite::NotCreated;
    const int folder = place->folder.Get();
    // Only a file is replaced: the rename would put one in the place of a
    // FIFO, a device or a folder a link names (as root, of a system file).
    // Nor a file the program may not write: the rename would replace
    // another's file, unread, wherever the folder lets it.
    struct stat old;
    const bool replacing = place->thing.Open();
    if (replacing && (fstat(place->thing.Get(), &old) != 0 || !MayReplace(place->thing.Get(), old)))
        return WholeFileWrite::NotCreated;
    RemoveStaleTemporaries(folder, place->name);
    // A temporary file of this write's own: another program (or thread)
    // replacing the same file at the same time writes to one of its own, and
    // whichever is put in place last is the file, whole.
    std::string temp;
    Fd out = CreateTemporaryBeside(folder, place->name, replacing ? old.st_mode & 0777 : 0666, &temp);
    if (!out.Open()) return WholeFileWrite::NotCreated;
    const auto giveUp = [&](WholeFileWrite why) {
        unlinkat(folder, temp.c_str(), 0);
        return why;
    };
    std::size_t limit = size;
    if (auto f = faults::Take(std::string("WriteWholeFile(") + gamePath + ")")) {
        if (*f < 0) return giveUp(WholeFileWrite::NotCreated);
        limit = std::min(static_cast<std::size_t>(*f), size);
    }
    std::size_t written = 0;
    while (written < limit) {
        const ssize_t n = write(out.Get(), static_cast<const char*>(data) + written, limit - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    bool ok = written == size && fsync(out.Get()) == 0;
    // A file that exists keeps its owner and group where the program may
    // give them (as root), and its permission bits, which the umask may
    // have taken from the temporary; never set-user or set-group bits, as
    // a settings file is no program.  A new file gets the bits any file the
    // program makes gets.  The owner goes first: a change of owner clears
    // bits.
    if (replacing) {
        if (fchown(out.Get(), old.st_uid, old.st_gid) != 0) {
            // Not the program's to give: the file becomes the saver's.
        }
        ok = ok && fchmod(out.Get(), old.st_mode & 0777) == 0;
    }
    struct stat mine;
    ok = ok && fstat(out.Get(), &mine) == 0;
    ok = close(out.Release()) == 0 && ok;
    if (!ok) return giveUp(WholeFileWrite::Short);
    const WholeFileWrite result = PutInPlace(*place, temp);
    if (result != WholeFileWrite::Written) RemoveTemporary(folder, temp, mine);
    return result;
}

}  // namespace platform
