#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/faults.h"
#include "platform/core/files.h"
#include "tests/support/harness.h"

namespace {

TEST(WholeFileWrite, ReplacesAndNeverTruncates) {
    hmtest::RunInChild([] {
        using platform::WholeFileWrite;
        EXPECT_EQ(platform::WriteWholeFile("a.dat", "hello", 5), WholeFileWrite::Written);
        EXPECT_EQ(hmtest::ReadBytes("a.dat"), "hello");
        EXPECT_EQ(platform::WriteWholeFile("a.dat", "ab", 2), WholeFileWrite::Written);
        EXPECT_EQ(hmtest::ReadBytes("a.dat"), "ab");

        // A write that fails part way leaves the old bytes and no stray file.
        platform::faults::Arm("WriteWholeFile(a.dat)", 1, 1);
        EXPECT_EQ(platform::WriteWholeFile("a.dat", "xyz", 3), WholeFileWrite::Short);
        EXPECT_EQ(hmtest::ReadBytes("a.dat"), "ab");
        EXPECT_FALSE(hmtest::FileExists("a.dat.tmp"));
        platform::faults::Arm("WriteWholeFile(new.dat)", 0, 1);
        EXPECT_EQ(platform::WriteWholeFile("new.dat", "xyz", 3), WholeFileWrite::Short);
        EXPECT_FALSE(hmtest::FileExists("new.dat"));

        // A read-only file stays as it is, whoever runs the program.
        ASSERT_EQ(chmod("a.dat", 0444), 0);
        EXPECT_EQ(platform::WriteWholeFile("a.dat", "xyz", 3), WholeFileWrite::NotCreated);
        for (const char* mode : {"wb", "ab", "r+b", "a+"}) EXPECT_EQ(platform::OpenFile("a.dat", mode), nullptr) << mode;
        std::FILE* f = platform::OpenFile("a.dat", "rb");
        EXPECT_NE(f, nullptr);
        if (f) std::fclose(f);
        EXPECT_EQ(hmtest::ReadBytes("a.dat"), "ab");

        // Game paths use backslashes.
        ASSERT_EQ(mkdir("sub", 0755), 0);
        EXPECT_EQ(platform::WriteWholeFile("sub\\b.dat", "q", 1), WholeFileWrite::Written);
        EXPECT_EQ(hmtest::ReadBytes("sub/b.dat"), "q");
        EXPECT_EQ(platform::WriteWholeFile("nofolder\\b.dat", "q", 1), WholeFileWrite::NotCreated);

        platform::faults::Arm("OpenFile(sub\\b.dat,rb)", EACCES, 1);
        EXPECT_EQ(platform::OpenFile("sub\\b.dat", "rb"), nullptr);
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(platform::OpenFile("sub\\none.dat", "rb"), nullptr);
        EXPECT_EQ(errno, ENOENT);

        // Nor is another's file the program may not write to (as root, the
        // program runs as another user for it), though the folder would let
        // a rename replace it.
        hmtest::WriteBytes("theirs.dat", "theirs");
        const hmtest::AsAnotherUser other;
        if (other.Active()) {
            EXPECT_EQ(platform::WriteWholeFile("theirs.dat", "xyz", 3), WholeFileWrite::NotCreated);
            EXPECT_EQ(hmtest::ReadBytes("theirs.dat"), "theirs");
            EXPECT_EQ(platform::WriteWholeFile("mine.dat", "xyz", 3), WholeFileWrite::Written);
        }
    });
}

// Two programs replacing one file at once (the game and the settings
// program, or two games, saving their options): every write is whole, and
// whoever reads the file meanwhile finds one of them whole.
TEST(WholeFileWrite, TwoWritersAtOnceEachReplaceTheFileWhole) {
    hmtest::RunInChild([] {
        constexpr int kWrites = 300;
        const std::string contents[2] = {std::string(284, 'a'), std::string(284, 'b')};
        ASSERT_EQ(platform::WriteWholeFile("Option.dat", contents[0].data(), 284), platform::WholeFileWrite::Written);
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w] = fork();
            ASSERT_GE(writers[w], 0);
            if (writers[w] == 0) {
                int failed = 0;
                for (int i = 0; i < kWrites; ++i)
                    if (platform::WriteWholeFile("Option.dat", contents[w].data(), 284) != platform::WholeFileWrite::Written)
                        ++failed;
                _exit(failed == 0 ? 0 : 1);
            }
        }
        int torn = 0;
        for (int i = 0; i < kWrites; ++i) {
            const std::string read = hmtest::ReadBytes("Option.dat");
            if (read != contents[0] && read != contents[1]) ++torn;
        }
        for (pid_t writer : writers) {
            int status = 0;
            ASSERT_EQ(waitpid(writer, &status, 0), writer);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
        }
        EXPECT_EQ(torn, 0) << "reads that found neither file whole";
        const std::string last = hmtest::ReadBytes("Option.dat");
        EXPECT_TRUE(last == contents[0] || last == contents[1]);
        for (const auto& entry : std::filesystem::directory_iterator("."))
            EXPECT_EQ(entry.path().filename().string().rfind("Option.dat.", 0), std::string::npos)
                << "left behind: " << entry.path();
    });
}

// Every name in the folder.
std::set<std::string> Names(const char* folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A program saving `gamePath` (the host file `hostPath`) that stays inside
// the write, its temporary made, until it is killed.  Answers the process
// and the name of its temporary.
std::pair<pid_t, std::string> WriterInsideASave(const char* gamePath, const char* hostPath) {
    const pid_t writer = fork();
    if (writer == 0) {
        platform::faults::Hold(std::string("WriteWholeFile(") + gamePath + ")");
        platform::WriteWholeFile(gamePath, "late", 4);
        _exit(0);
    }
    EXPECT_GT(writer, 0);
    const std::string prefix = std::string(hostPath) + ".tmp" + std::to_string(writer) + "-";
    const std::filesystem::path path(hostPath);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    // Bounded, so that a writer that never makes one fails the test instead
    // of hanging it.
    for (int i = 0; i < 2000; ++i) {
        for (const std::string& name : Names(folder.c_str())) {
            const std::string full = folder == "." ? name : folder + "/" + name;
            if (full.rfind(prefix, 0) == 0) return {writer, name};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no temporary of " << hostPath << " appeared";
    return {writer, ""};
}

void Kill(pid_t writer) {
    kill(writer, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(writer, &status, 0), writer);
}

// A save cut off by a kill leaves its temporary beside the file; a later
// save of that file removes it once it is old, and nothing else: not the
// temporary of a program saving it at that moment, not a fresh one, not a
// temporary of another file, not a name the program never makes.
TEST(WholeFileWrite, ASaveRemovesTheTemporariesKilledSavesOfItsFileLeft) {
    hmtest::RunInChild([] {
        using platform::WholeFileWrite;
        hmtest::WriteBytes("Key.dat", "old");
        hmtest::WriteBytes("Option.dat", "old");
        ASSERT_EQ(mkdir("keys", 0755), 0);
        ASSERT_EQ(symlink("keys/Real.dat", "Linked.dat"), 0);
        hmtest::WriteBytes("keys/Real.dat", "old");
        // Each writer removes what the ones before it left, so the one that
        // keeps running starts first.
        const auto [running, runningTemp] = WriterInsideASave("Key.dat", "Key.dat");
        const auto [killed, killedTemp] = WriterInsideASave("Key.dat", "Key.dat");
        Kill(killed);
        const auto [killedOption, optionTemp] = WriterInsideASave("Option.dat", "Option.dat");
        Kill(killedOption);
        const auto [killedLinked, linkedTemp] = WriterInsideASave("Linked.dat", "keys/Real.dat");
        Kill(killedLinked);
        ASSERT_FALSE(killedTemp.empty() || optionTemp.empty() || linkedTemp.empty() || runningTemp.empty());

        const std::string dead = std::to_string(killed);
        const std::string others[] = {
            "Key.dat.tmp",           "Key.dat.tmp-1",         "Key.dat.tmp" + dead,
            "Key.dat.tmp" + dead + "-", "Key.dat.tmp" + dead + "-1x", "Key.dat.tmp" + dead + "-1.bak",
            "Key.dat.tmpx" + dead + "-1", "Key.dat.tmp12345678901-1", "Key.dat.tmp" + std::string(30, '9') + "-1",
            "key.dat.tmp" + dead + "-1",
            "xKey.dat.tmp" + dead + "-1", "Key.dat.bak",
        };
        for (const std::string& name : others) hmtest::WriteBytes(name.c_str(), "mine");
        // A writer not seen running may still be saving, from another process
        // namespace that shares the folder: only temporaries last written ten
        // minutes ago or more are taken for cut off.
        constexpr int kOld = 10 * 60 + 30, kRecent = 10 * 60 - 30;
        const std::string fresh = "Key.dat.tmp" + dead + "-900", recent = "Key.dat.tmp" + dead + "-901";
        hmtest::WriteBytes(fresh.c_str(), "live");
        hmtest::WriteBytes(recent.c_str(), "live");
        hmtest::MakeOld(recent.c_str(), kRecent);
        for (const std::string& temp : {killedTemp, optionTemp, runningTemp}) hmtest::MakeOld(temp.c_str(), kOld);
        hmtest::MakeOld(("keys/" + linkedTemp).c_str(), kOld);
        std::set<std::string> expected(std::begin(others), std::end(others));
        expected.insert({"Key.dat", "Option.dat", "keys", "Linked.dat", killedTemp, optionTemp, runningTemp, fresh, recent});
        EXPECT_EQ(Names("."), expected);

        EXPECT_EQ(platform::WriteWholeFile("Key.dat", "new", 3), WholeFileWrite::Written);
        EXPECT_EQ(hmtest::ReadBytes("Key.dat"), "new");
        expected.erase(killedTemp);
        EXPECT_EQ(Names("."), expected) << "the killed save's old temporary goes; the running one's and fresh ones stay";

        Kill(running);
        EXPECT_EQ(platform::WriteWholeFile("Key.dat", "newer", 5), WholeFileWrite::Written);
        expected.erase(runningTemp);
        EXPECT_EQ(Names("."), expected);
        EXPECT_EQ(platform::WriteWholeFile("Option.dat", "new", 3), WholeFileWrite::Written);
        expected.erase(optionTemp);
        EXPECT_EQ(Names("."), expected);
        for (const std::string& name : others) EXPECT_EQ(hmtest::ReadBytes(name.c_str()), "mine") << name;
        for (const std::string& name : {fresh, recent}) EXPECT_EQ(hmtest::ReadBytes(name.c_str()), "live") << name;

        // Through a link, beside the file it names.
        EXPECT_EQ(Names("keys"), (std::set<std::string>{"Real.dat", linkedTemp}));
        EXPECT_EQ(platform::WriteWholeFile("Linked.dat", "new", 3), WholeFileWrite::Written);
        EXPECT_EQ(Names("keys"), std::set<std::string>{"Real.dat"});
    });
}

// A settings file may be a link to one kept elsewhere, and may be private
// to its owner: a save writes the file the link names, keeps the link, and
// keeps the file's permission bits.
TEST(WholeFileWrite, ASaveWritesThroughLinksAndKeepsTheFilesMode) {
    hmtest::RunInChild([] {
        umask(022);
        ASSERT_EQ(mkdir("store", 0755), 0);
        const std::string store = std::filesystem::absolute("store").string();
        struct Case {
            const char* what;
            const char* game;                // the path saved
            std::vector<std::pair<std::string, std::string>> links;  // link, what it names
            const char* file;                // where the bytes land
            int oldMode;                     // -1: no such file before
            int mode;                        // the file's bits after
            int owner = -1;                  // given to the old file (as root): kept, with its group
        };
        const Case cases[] = {
            {"a private file", "Option.dat", {}, "Option.dat", 0600, 0600},
            {"bits the umask would take", "Key.dat", {}, "Key.dat", 0664, 0664},
            {"a new file", "New.dat", {}, "New.dat", -1, 0644},
            {"a link into a folder", "Key2.dat", {{"Key2.dat", "store/Key2.dat"}}, "store/Key2.dat", 0600, 0600},
            {"a chain of links, from their own folder and from the root",
             "Option2.dat",
             {{"Option2.dat", "store/hop"}, {"store/hop", "hop2"}, {"store/hop2", store + "/Option2.dat"}},
             "store/Option2.dat",
             0640,
             0640},
            {"a link to no file", "Made.dat", {{"Made.dat", "store/Made.dat"}}, "store/Made.dat", -1, 0644},
            // A settings file is no program.
            {"set-user, set-group and sticky bits", "Run.dat", {}, "Run.dat", 07755, 0755},
            {"another's file, saved by root", "Theirs.dat", {}, "Theirs.dat", 0640, 0640, 12345},
            {"another's file through a link, its set-user bit", "Link3.dat", {{"Link3.dat", "store/Theirs.dat"}},
             "store/Theirs.dat", 04600, 0600, 23456},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const bool root = geteuid() == 0;
            if (c.owner >= 0 && !root) continue;  // only root gives files away
            if (c.oldMode >= 0) {
                hmtest::WriteBytes(c.file, "old");
                // Before the bits: a change of owner clears set-user bits.
                if (c.owner >= 0) {
                    ASSERT_EQ(chown(c.file, static_cast<uid_t>(c.owner), static_cast<gid_t>(c.owner + 1)), 0);
                }
                ASSERT_EQ(chmod(c.file, static_cast<mode_t>(c.oldMode)), 0);
            }
            for (const auto& [link, to] : c.links) ASSERT_EQ(symlink(to.c_str(), link.c_str()), 0);
            const std::set<std::string> here = Names("."), stored = Names("store");

            EXPECT_EQ(platform::WriteWholeFile(c.game, "new", 3), platform::WholeFileWrite::Written);
            EXPECT_EQ(hmtest::ReadBytes(c.file), "new");
            struct stat st;
            ASSERT_EQ(lstat(c.file, &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.mode));
            const uid_t owner = c.owner >= 0 ? static_cast<uid_t>(c.owner) : geteuid();
            const gid_t group = c.owner >= 0 ? static_cast<gid_t>(c.owner + 1) : getegid();
            EXPECT_EQ(st.st_uid, owner);
            EXPECT_EQ(st.st_gid, group);
            for (const auto& [link, to] : c.links) {
                std::error_code error;
                EXPECT_EQ(std::filesystem::read_symlink(link, error).string(), to) << link;
            }
            std::set<std::string> made = here, madeInStore = stored;
            (std::string(c.file).rfind("store/", 0) == 0 ? madeInStore : made)
                .insert(std::filesystem::path(c.file).filename().string());
            EXPECT_EQ(Names("."), made) << "nothing but the file is left";
            EXPECT_EQ(Names("store"), madeInStore);
        }
    });
}

// What is not a regular file is never replaced by a save, straight or
// through a link: a link planted in a settings file's place could otherwise
// have a save (as root) put a file where a FIFO, a device or a folder was.
// The save is refused and the thing stays as it was, nothing left beside it.
// Nor is it read: a FIFO would hold the open until something wrote to it.
TEST(WholeFileWrite, NothingButAFileIsReplacedOrRead) {
    hmtest::RunInChild([] {
        ASSERT_EQ(mkdir("dev", 0755), 0);
        ASSERT_EQ(mkfifo("dev/fifo", 0666), 0);
        // A device node of its own where the program may make one (root), so
        // that a save that went wrong could harm nothing but the test's;
        // otherwise /dev/null, which only root could replace.
        const bool ownNode = mknod("dev/null", S_IFCHR | 0666, makedev(1, 3)) == 0;
        ASSERT_TRUE(ownNode || geteuid() != 0);
        const std::string node = ownNode ? "dev/null" : "/dev/null";
        ASSERT_EQ(mkdir("Folder.dat", 0755), 0);
        const struct {
            const char* what;
            const char* game;
            std::vector<std::pair<std::string, std::string>> links;  // link, what it names
            std::string thing;  // what the save must leave as it was
        } cases[] = {
            {"a FIFO", "dev\\fifo", {}, "dev/fifo"},
            {"a link to a FIFO", "Key.dat", {{"Key.dat", "dev/fifo"}}, "dev/fifo"},
            {"a link to a device", "Option.dat", {{"Option.dat", node}}, node},
            {"a chain of links to a device", "Chain.dat", {{"Chain.dat", "hop"}, {"hop", node}}, node},
            {"a folder", "Folder.dat", {}, "Folder.dat"},
            {"a link to a folder", "Linked.dat", {{"Linked.dat", "Folder.dat"}}, "Folder.dat"},
            {"a loop of links", "Loop.dat", {{"Loop.dat", "Loop2.dat"}, {"Loop2.dat", "Loop.dat"}}, "Loop.dat"},
        };
        // Each is refused before the save puts anything in its place, even
        // for a moment to be put back: a save that got so far would meet
        // this failing rename and be told short.
        platform::faults::Arm("renameat2", EIO);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            for (const auto& [link, to] : c.links) ASSERT_EQ(symlink(to.c_str(), link.c_str()), 0);
            struct stat before;
            ASSERT_EQ(lstat(c.thing.c_str(), &before), 0);
            const std::set<std::string> here = Names("."), inDev = Names("dev");

            EXPECT_EQ(platform::WriteWholeFile(c.game, "new", 3), platform::WholeFileWrite::NotCreated);
            struct stat after;
            ASSERT_EQ(lstat(c.thing.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
            for (const auto& [link, to] : c.links) {
                std::error_code error;
                EXPECT_EQ(std::filesystem::read_symlink(link, error).string(), to) << link;
            }
            EXPECT_EQ(Names("."), here);
            EXPECT_EQ(Names("dev"), inDev);

            std::FILE* read = platform::OpenFile(c.game, "rb");
            EXPECT_EQ(read, nullptr);
            if (read) std::fclose(read);
        }
    }, 30);
}

// Users the tests give files and links to when they run as root: the one
// hmtest::AsAnotherUser runs the program as, and a third.
constexpr uid_t kOther = 65534;
constexpr uid_t kThird = 12345;

// A folder of `owner` with the bits `mode` (sticky, shared, ...), in the
// group of the owner's number unless told.
void MakeFolder(const char* path, mode_t mode, uid_t owner, gid_t group = static_cast<gid_t>(-1)) {
    ASSERT_EQ(mkdir(path, 0700), 0) << path;
    ASSERT_EQ(chown(path, owner, group == static_cast<gid_t>(-1) ? owner : group), 0) << path;
    ASSERT_EQ(chmod(path, mode), 0) << path;
}

// A file of `owner` holding `bytes`.
void MakeFile(const char* path, const std::string& bytes, mode_t mode, uid_t owner) {
    hmtest::WriteBytes(path, bytes);
    ASSERT_EQ(chown(path, owner, owner), 0) << path;
    ASSERT_EQ(chmod(path, mode), 0) << path;
}

// A link of `owner` at `link` naming `to`.
void MakeLink(const std::string& to, const std::string& link, uid_t owner) {
    ASSERT_EQ(symlink(to.c_str(), link.c_str()), 0) << link;
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0) << link;
}

struct stat LinkStat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// In a folder everybody may write to that is sticky (as /tmp), a save
// follows a link only as the system's rule for links there has it: a link
// of the saver's own or of the folder's owner.  Run as root, another's link
// left there would otherwise replace a root file elsewhere or make one
// where it points to nothing.  Other folders' links are followed as ever.
TEST(WholeFileWrite, ALinkInAStickySharedFolderIsFollowedOnlyWhenTheSaverOrTheFolderOwnsIt) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives links to other users";
    hmtest::RunInChild([] {
        MakeFolder("root", 0755, 0);
        MakeFolder("tmp", 01777, 0);
        // Its group has the third user's number: the group is not the owner.
        MakeFolder("theirs", 01777, kOther, kThird);
        MakeFolder("open", 0777, 0);
        MakeFolder("group", 01775, 0);
        struct Link {
            uid_t owner;
            std::string link, to;
        };
        const struct {
            const char* what;
            const char* game;  // the path saved
            std::vector<Link> links;
            const char* file;  // where the links lead
            const char* old;   // what it holds before; null: there is no such file
            bool followed;
        } cases[] = {
            {"another's link to a root file", "tmp\\Option.dat", {{kOther, "tmp/Option.dat", "../root/a.dat"}},
             "root/a.dat", "root's", false},
            {"another's link to no file", "tmp\\Key.dat", {{kOther, "tmp/Key.dat", "../root/made.dat"}},
             "root/made.dat", nullptr, false},
            {"the saver's own link", "tmp\\Mine.dat", {{0, "tmp/Mine.dat", "../root/b.dat"}}, "root/b.dat", "root's",
             true},
            {"the folder owner's link", "theirs\\Option.dat", {{kOther, "theirs/Option.dat", "../root/c.dat"}},
             "root/c.dat", "root's", true},
            {"a third user's link in another's folder of the third's group", "theirs\\Key.dat",
             {{kThird, "theirs/Key.dat", "../root/d.dat"}}, "root/d.dat", "root's", false},
            {"another's link in a shared folder that is not sticky", "open\\Option.dat",
             {{kOther, "open/Option.dat", "../root/e.dat"}}, "root/e.dat", "root's", true},
            {"another's link in a sticky folder only a group may write", "group\\Option.dat",
             {{kOther, "group/Option.dat", "../root/f.dat"}}, "root/f.dat", "root's", true},
            {"the saver's link on to another's", "Chain.dat",
             {{0, "Chain.dat", "tmp/hop"}, {kOther, "tmp/hop", "../root/g.dat"}}, "root/g.dat", "root's", false},
            {"another's link as a folder on the way", "tmp\\sub\\h.dat", {{kOther, "tmp/sub", "../root"}},
             "root/h.dat", "root's", false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.old) MakeFile(c.file, c.old, 0600, 0);
            for (const Link& l : c.links) MakeLink(l.to, l.link, l.owner);
            const std::set<std::string> inRoot = Names("root"), inTmp = Names("tmp");
            const struct stat before = c.old ? LinkStat(c.file) : (struct stat){};

            EXPECT_EQ(platform::WriteWholeFile(c.game, "new", 3),
                      c.followed ? platform::WholeFileWrite::Written : platform::WholeFileWrite::NotCreated);
            for (const Link& l : c.links) {
                std::error_code error;
                EXPECT_EQ(std::filesystem::read_symlink(l.link, error).string(), l.to) << l.link;
            }
            if (c.followed) {
                EXPECT_EQ(hmtest::ReadBytes(c.file), "new");
                EXPECT_EQ(LinkStat(c.file).st_mode & 07777, 0600u);
                continue;
            }
            EXPECT_EQ(hmtest::FileExists(c.file), c.old != nullptr);
            if (c.old) {
                EXPECT_EQ(hmtest::ReadBytes(c.file), c.old);
                EXPECT_EQ(LinkStat(c.file).st_ino, before.st_ino);
            }
            EXPECT_EQ(Names("root"), inRoot) << "nothing made where the link leads";
            EXPECT_EQ(Names("tmp"), inTmp);
        }
    });
}

// A second process that swaps two names of the working folder over and over
// (an exchange, so both are always there), as `user`, until it is stopped
// or a minute has passed.  Made once it has swapped a few times.
class Swapper {
public:
    Swapper(const std::string& a, const std::string& b, uid_t user) {
        void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(memory, MAP_FAILED);
        if (memory == MAP_FAILED) return;
        shared_ = new (memory) Shared();
        pid_ = fork();
        EXPECT_GE(pid_, 0);
        if (pid_ == 0) Swap(a, b, user);
        // Bounded, so that a swapper that cannot swap fails the test.
        for (int i = 0; i < 5000 && shared_->swaps.load() < 10 && shared_->error.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GE(shared_->swaps.load(), 10) << "the swapper does not swap: errno " << shared_->error.load();
    }
    ~Swapper() {
        if (!shared_) return;
        shared_->stop.store(true);
        if (pid_ > 0) {
            int status = 0;
            EXPECT_EQ(waitpid(pid_, &status, 0), pid_);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(shared_->error.load(), 0) << "a swap failed";
        munmap(shared_, sizeof(Shared));
    }
    Swapper(const Swapper&) = delete;
    Swapper& operator=(const Swapper&) = delete;

private:
    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::atomic<int> error{0};
    };

    [[noreturn]] void Swap(const std::string& a, const std::string& b, uid_t user) {
        if (user != geteuid() && (setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0)) {
            shared_->error.store(errno);
            _exit(1);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!shared_->stop.load() && std::chrono::steady_clock::now() < end) {
            if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) {
                shared_->error.store(errno);
                _exit(1);
            }
            shared_->swaps.fetch_add(1);
        }
        _exit(0);
    }

    Shared* shared_ = nullptr;
    pid_t pid_ = -1;
};

constexpr int kSavesDuringSwaps = 100;

// Without root, in a folder others may write to that is not sticky, the
// player's settings file is swapped, over and over while the player saves,
// for another's file closed to the player or for a FIFO.  No save replaces
// what it would refuse: each is written or refused, the other thing stays
// itself, and nothing is left beside them.
TEST(WholeFileWrite, AFileSwappedMidSaveForAnothersOrAFifoIsNeverReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives files to other users";
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "another's file");
        hmtest::RunInChild([fifo] {
            ASSERT_EQ(chmod(".", 0755), 0);  // open to the swapper
            MakeFolder("shared", 0777, 0);
            MakeFile("shared/Option.dat", "mine", 0644, kOther);
            if (fifo) {
                ASSERT_EQ(mkfifo("shared/other", 0666), 0);
                ASSERT_EQ(lchown("shared/other", kThird, kThird), 0);
            } else {
                MakeFile("shared/other", "theirs", 0644, kThird);
            }
            const struct stat other = LinkStat("shared/other");
            {
                const Swapper swapper("shared/Option.dat", "shared/other", kThird);
                const hmtest::AsAnotherUser player;
                ASSERT_TRUE(player.Active());
                for (int i = 0; i < kSavesDuringSwaps; ++i) {
                    const auto result = platform::WriteWholeFile("shared\\Option.dat", "new", 3);
                    EXPECT_TRUE(result == platform::WholeFileWrite::Written || result == platform::WholeFileWrite::NotCreated)
                        << "save " << i << ": " << static_cast<int>(result);
                }
            }
            int found = 0;
            for (const char* name : {"shared/Option.dat", "shared/other"}) {
                const struct stat st = LinkStat(name);
                if (st.st_ino != other.st_ino) continue;
                ++found;
                EXPECT_EQ(st.st_mode, other.st_mode);
                EXPECT_EQ(st.st_uid, kThird);
                if (!fifo) {
                    EXPECT_EQ(hmtest::ReadBytes(name), "theirs");
                }
            }
            EXPECT_EQ(found, 1) << "the other thing is still there, itself";
            EXPECT_EQ(Names("shared"), (std::set<std::string>{"Option.dat", "other"}));
        });
    }
}

// Run as root in a sticky folder everybody may write to, a save goes
// through a folder of another user there, which that user swaps, over and
// over while root saves, for a link to a folder of root's.  The save opens
// each folder on its way once and does all its work in it: it writes where
// the folder is or, at a link the folder's rule refuses, not at all, and
// never replaces root's file nor leaves a temporary beside it.
TEST(WholeFileWrite, AFolderSwappedMidSaveForALinkNeverTakesTheSaveElsewhere) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives folders to other users";
    hmtest::RunInChild([] {
        ASSERT_EQ(chmod(".", 0755), 0);  // open to the swapper
        MakeFolder("root", 0755, 0);
        MakeFile("root/Option.dat", "root's", 0600, 0);
        MakeFolder("shared", 01777, 0);
        MakeFolder("shared/box", 0755, kOther);
        MakeFile("shared/box/Option.dat", "theirs", 0644, kOther);
        MakeLink("../root", "shared/boxlink", kOther);
        const struct stat rootFile = LinkStat("root/Option.dat");
        {
            const Swapper swapper("shared/box", "shared/boxlink", kOther);
            for (int i = 0; i < kSavesDuringSwaps; ++i) {
                const auto result = platform::WriteWholeFile("shared\\box\\Option.dat", "new", 3);
                EXPECT_TRUE(result == platform::WholeFileWrite::Written || result == platform::WholeFileWrite::NotCreated)
                    << "save " << i << ": " << static_cast<int>(result);
            }
        }
        EXPECT_EQ(hmtest::ReadBytes("root/Option.dat"), "root's");
        EXPECT_EQ(LinkStat("root/Option.dat").st_ino, rootFile.st_ino);
        EXPECT_EQ(Names("root"), std::set<std::string>{"Option.dat"});
        const std::string box = S_ISDIR(LinkStat("shared/box").st_mode) ? "shared/box" : "shared/boxlink";
        EXPECT_EQ(Names(box.c_str()), std::set<std::string>{"Option.dat"});
        EXPECT_EQ(Names("shared"), (std::set<std::string>{"box", "boxlink"}));
    });
}

// The same swaps made at the last moment, while the save's rename waits:
// what then stands in the file's place is checked as it is put aside, and a
// thing the save may not replace goes back.  On a file system that cannot
// exchange two names (NFS, older FAT) the save looks at the place once more
// just before it renames.
TEST(WholeFileWrite, WhatStandsInTheFilesPlaceAtTheRenameIsCheckedThen) {
    enum class Swap { Fifo, ReadOnlyFile, WritableFile, Nothing };
    const struct {
        const char* what;
        Swap swap;
        platform::WholeFileWrite result;
    } cases[] = {
        {"a FIFO", Swap::Fifo, platform::WholeFileWrite::NotCreated},
        {"a read-only file", Swap::ReadOnlyFile, platform::WholeFileWrite::NotCreated},
        {"another file the program may write", Swap::WritableFile, platform::WholeFileWrite::Written},
        {"nothing", Swap::Nothing, platform::WholeFileWrite::Written},
    };
    for (const bool exchange : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (exchange ? "" : ", no exchange"));
            hmtest::RunInChild([&] {
                hmtest::WriteBytes("Option.dat", "old");
                hmtest::WriteBytes("other", "other");
                if (c.swap == Swap::Fifo) {
                    ASSERT_EQ(unlink("other"), 0);
                    ASSERT_EQ(mkfifo("other", 0644), 0);
                }
                if (c.swap == Swap::ReadOnlyFile) {
                    ASSERT_EQ(chmod("other", 0444), 0);
                }
                const struct stat other = LinkStat("other");
                platform::faults::Hold("renameat2");
                if (!exchange) platform::faults::Arm("renameat2", EINVAL);
                auto result = platform::WholeFileWrite::Short;
                std::thread saver([&] { result = platform::WriteWholeFile("Option.dat", "new", 3); });
                for (int i = 0; i < 5000 && platform::faults::Waiting("renameat2") == 0; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                EXPECT_EQ(platform::faults::Waiting("renameat2"), 1);
                if (c.swap == Swap::Nothing) {
                    EXPECT_EQ(unlink("Option.dat"), 0);
                } else {
                    EXPECT_EQ(rename("other", "Option.dat"), 0);
                }
                platform::faults::Release("renameat2");
                saver.join();

                EXPECT_EQ(result, c.result);
                if (c.result == platform::WholeFileWrite::Written) {
                    EXPECT_EQ(hmtest::ReadBytes("Option.dat"), "new");
                } else {
                    const struct stat after = LinkStat("Option.dat");
                    EXPECT_EQ(after.st_ino, other.st_ino) << "the thing swapped in is still in the file's place";
                    EXPECT_EQ(after.st_mode, other.st_mode);
                }
                std::set<std::string> left = {"Option.dat"};
                if (c.swap == Swap::Nothing) left.insert("other");
                EXPECT_EQ(Names("."), left) << "nothing left beside it";
            });
        }
    }
}

// Data copied from Windows keeps whatever case its names had there; the
// game finds it as Windows would.
TEST(GamePaths, NamesOfAnyCaseAreFoundAsWindowsFindsThem) {
    hmtest::RunInChild([] {
        for (const char* folder : {"DATA", "Sub/Deeper"}) std::filesystem::create_directories(folder);
        for (const char* file : {"DATA/SOUND.VUK", "DATA/se.vuk", "DATA/image.VUK", "DATA/Image.vuk",
                                 "DATA/IMAGE.VUK", "DATA/Stage.vuk", "DATA/stage.vuk", "DATA/\xc3\x84ra.bin",
                                 "key.DAT", "Sub/Deeper/x.bin"})
            std::ofstream(file) << file;  // each file holds its own name
        const struct {
            const char* game;
            const char* host;
            bool found;
        } cases[] = {
            {"data\\Sound.vuk", "DATA/SOUND.VUK", true},
            {"data\\se.vuk", "DATA/se.vuk", true},
            {"DATA\\SE.VUK", "DATA/se.vuk", true},
            {"data\\image.vuk", "DATA/IMAGE.VUK", true},  // of several, the first in byte order
            {"data\\stage.vuk", "DATA/stage.vuk", true},  // the exact name before any other
            {"data\\STAGE.vuk", "DATA/Stage.vuk", true},
            {"Key.dat", "key.DAT", true},
            {"sub\\deeper\\X.BIN", "Sub/Deeper/x.bin", true},
            {"./Key.dat", "./key.DAT", true},
            {"data\\Sound.vuk2", "DATA/Sound.vuk2", false},
            {"data\\sound", "DATA/sound", false},
            {"nodata\\se.vuk", "nodata/se.vuk", false},
            {"sub\\deeper\\x.bin\\y", "Sub/Deeper/x.bin/y", false},
            {"data\\\xc3\xa4ra.bin", "DATA/\xc3\xa4ra.bin", false},  // letters beyond ASCII keep their case
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.game);
            EXPECT_EQ(platform::HostPath(c.game), c.host);
            std::FILE* f = platform::OpenFile(c.game, "rb");
            EXPECT_EQ(f != nullptr, c.found);
            if (!f) continue;
            char text[64] = {};
            EXPECT_EQ(std::string(text, std::fread(text, 1, sizeof text, f)),
                      std::filesystem::path(c.host).lexically_normal().string());
            std::fclose(f);
        }

        // Writing replaces the file of the other case; a new file gets the
        // game's name, in the folder of any case.
        EXPECT_EQ(platform::WriteWholeFile("Key.dat", "new", 3), platform::WholeFileWrite::Written);
        EXPECT_EQ(hmtest::ReadBytes("key.DAT"), "new");
        EXPECT_FALSE(hmtest::FileExists("Key.dat"));
        EXPECT_EQ(platform::WriteWholeFile("data\\Option.dat", "o", 1), platform::WholeFileWrite::Written);
        EXPECT_EQ(hmtest::ReadBytes("DATA/Option.dat"), "o");
        std::FILE* made = platform::OpenFile("data\\Made.bin", "wb");
        ASSERT_NE(made, nullptr);
        std::fclose(made);
        EXPECT_TRUE(hmtest::FileExists("DATA/Made.bin"));
    });
}

}  // namespace
