/*
 * Lets tests run a whole windowed program, or any piece of test code, on the headless platform and
 * check what it leaves behind. RunInChild gives a body its own process and temporary folder, and
 * passes its outcome back to the parent test through the exit code. RunProgram drives an entry
 * point turn by turn through the turn hook and makes sure that it ends. The generated data set is
 * made once per build of the test program and shared between processes, with file locks deciding
 * who makes it and when an old one may go. The rest are small helpers for undoing changes, files,
 * device states and message boxes.
 */
#include "tests/support/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/app_window.h"
#include "foundation/graphics_device.h"
#include "foundation/sprite_renderer.h"
#include "platform/core/backend.h"
#include "platform/core/winuser.h"
#include "platform/d3d/draw_record.h"
#include "tools/lib/manifest.h"

#if defined(__SANITIZE_THREAD__)
// The game's threads (music refill, picture loader) belong to single
// instances that live until the process ends and are never joined, as the
// program ends with its process.  A child that ends that way is no thread
// leak.
extern "C" const char* __tsan_default_options() { return "report_thread_leaks=0"; }
#endif

namespace hmtest {
namespace {
// Set to 0 by RunProgram and raised by its turn hook. A child made by fork counts in its own copy,
// so the parent does not see the child's turns.
int g_turns = 0;
// Turns a program gets between the posted window close and the forced quit in RunProgram.
constexpr int kGraceTurns = 1000;

// A child never returns into the test program: whatever ends its body (a
// fatal failure, an exception) ends the child, or it would go on to run the
// parent's other tests.
[[noreturn]] void EndChild(int code) {
    // _exit does not flush stdio, so failure messages still in the buffers would be lost without
    // these two calls. It also skips static destructors and exit handlers, which the child only
    // has as copies of the parent's.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

// Appended after the result printer, so the failure is printed first.
class EndChildAtFatalFailure : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (result.fatally_failed()) EndChild(1);
    }
};

// The child's body; its result, 1 when it failed.
int RunChildBody(const std::function<void()>& body, int before) {
    try {
        body();
    } catch (const std::exception& e) {
        // ADD_FAILURE is not fatal, so EndChildAtFatalFailure does not step in and the result is
        // returned to RunInChild as usual.
        ADD_FAILURE() << "the child threw: " << e.what();
        return 1;
    } catch (...) {
        ADD_FAILURE() << "the child threw";
        return 1;
    }
    // An EXPECT that fails lets the body run on to its end, so it has to be looked for here.
    return FailedSince(before) ? 1 : 0;
}

// The undoings of the running test (AtTestEnd), last first.
std::vector<std::function<void()>>& Undoings() {
    static std::vector<std::function<void()>> undoings;
    return undoings;
}

class UndoAtTestEnd : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        // The list is taken out before it is walked, so an undoing that itself calls AtTestEnd
        // cannot change the vector under the loop. The clear() follows because a moved-from vector
        // has no promised content.
        std::vector<std::function<void()>> undoings = std::move(Undoings());
        Undoings().clear();
        for (auto it = undoings.rbegin(); it != undoings.rend(); ++it) (*it)();
    }
};

// Null outside a running test, for instance in a suite's set-up; both callers below handle that.
const ::testing::TestResult* CurrentResult() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test != nullptr ? test->result() : nullptr;
}
}  // namespace

// A mark to hand to FailedSince later. It counts the recorded results of the running test, not
// just failures, and is 0 outside a test.
int PartsRecorded() {
    const ::testing::TestResult* result = CurrentResult();
    return result != nullptr ? result->total_part_count() : 0;
}

// Result parts are numbered from 0, so a count taken earlier is the index of the first later part:
// with 2 parts recorded before, the search starts at index 2. Fatal and non-fatal failures both
// count.
bool FailedSince(int parts) {
    const ::testing::TestResult* result = CurrentResult();
    if (result == nullptr) return false;
    for (int i = parts; i < result->total_part_count(); ++i) {
        if (result->GetTestPartResult(i).failed()) return true;
    }
    return false;
}

void AtTestEnd(std::function<void()> undo) {
    // Outside a test no OnTestEnd would follow for this undoing, so it runs at once.
    if (::testing::UnitTest::GetInstance()->current_test_info() == nullptr) {
        undo();
        return;
    }
    // The static makes the listener join once per process; a second one would be superfluous.
    // Google Test owns it from then on. A child of RunInChild leaves by _exit before its test
    // ends, so undoings copied from the parent run in the parent alone.
    static const bool listening = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new UndoAtTestEnd);
        return true;
    }();
    (void)listening;
    Undoings().push_back(std::move(undo));
}

// Puts back the settings that an earlier test may have changed. RunInChild calls it because a
// forked child starts with the parent's headless state.
void ResetHeadless() {
    platform::SelectBackend(platform::BackendKind::Headless);
    platform::headless::ResetAll();
    platform::headless::ClearDrawnFrames();
    platform::headless::KeepDrawnFrames(false);
    platform::headless::SetRasterising(true);
}

// The order is fixed: the device is created on the window's handle, and the renderer is given the
// device. A failed ASSERT returns from this function only, so a caller in the test process goes on
// unless it checks; within RunInChild it ends the child.
void StartWindowAndDevice() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    AppWindow* window = GetAppWindow();
    ASSERT_NE(window->RegisterWindowClass(instance, "kv01Harumonaria", 0), 0);
    ASSERT_TRUE(window->Create(instance, "kv01Harumonaria", "Harumonaria ver1.00", SW_SHOWNORMAL));
    ASSERT_TRUE(GetGraphicsDevice()->Create(window->hwnd, 640, 480));
    ASSERT_TRUE(GetSpriteRenderer()->InitRenderState(GetGraphicsDevice()->device));
}

namespace {

// Selects the device getter that SpriteStatesNotSetUp calls; Stage0 and Sampler0 ask about index
// 0.
enum class StateKind { Render, Stage0, Sampler0, Fvf };
struct StateProbe {
    const char* name;
    StateKind kind;
    // The state's number within its kind; 0 and unused for Fvf, as GetFVF takes none.
    DWORD type;
    DWORD setUp, reset;
};
using K = StateKind;
// What a sprite drawn on each state's reset value misses, beside it.
constexpr StateProbe kSpriteStateProbes[] = {
    {"the vertex format", K::Fvf, 0, 0x144, 0},                                 // nothing draws
    {"LIGHTING", K::Render, D3DRS_LIGHTING, FALSE, TRUE},                        // its colour
    {"ALPHATESTENABLE", K::Render, D3DRS_ALPHATESTENABLE, TRUE, FALSE},          // clear texels hide what
    {"ALPHAFUNC", K::Render, D3DRS_ALPHAFUNC, D3DCMP_GREATER, D3DCMP_ALWAYS},    // lies behind them
    {"ALPHABLENDENABLE", K::Render, D3DRS_ALPHABLENDENABLE, TRUE, FALSE},        // its soft edges
    {"SRCBLEND", K::Render, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    {"DESTBLEND", K::Render, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO},
    {"COLORARG2", K::Stage0, D3DTSS_COLORARG2, D3DTA_DIFFUSE, D3DTA_CURRENT},    // its tint
    {"ALPHAOP", K::Stage0, D3DTSS_ALPHAOP, D3DTOP_MODULATE, D3DTOP_SELECTARG1},  // its fading
    {"ALPHAARG2", K::Stage0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE, D3DTA_CURRENT},
    {"ADDRESSU", K::Sampler0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP},  // a cell's far edge
    {"ADDRESSV", K::Sampler0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP},  // bleeds in
    {"MIPFILTER", K::Sampler0, D3DSAMP_MIPFILTER, D3DTEXF_POINT, D3DTEXF_NONE},
};
// A probe whose two values were equal would pass on a device that was never set up, so such a row
// stops the build.
constexpr bool EveryProbeCanTell() {
    for (const StateProbe& p : kSpriteStateProbes)
        if (p.setUp == p.reset) return false;
    return true;
}
static_assert(EveryProbeCanTell());

}  // namespace

// Returns one text for each state that differs from its setUp value, so an empty list means all
// are right. LIGHTING should be 0: a value of 1 gives "LIGHTING at its reset value", and a value
// of 2 gives "LIGHTING at 2".
std::vector<std::string> SpriteStatesNotSetUp(IDirect3DDevice9* device) {
    std::vector<std::string> wrong;
    for (const StateProbe& p : kSpriteStateProbes) {
        // No probe expects this number, so a getter that leaves the variable untouched is reported
        // too.
        DWORD value = 0xDEADBEEF;
        switch (p.kind) {
        case K::Render: device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(p.type), &value); break;
        case K::Stage0: device->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(p.type), &value); break;
        case K::Sampler0: device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(p.type), &value); break;
        case K::Fvf: device->GetFVF(&value); break;
        }
        if (value != p.setUp)
            wrong.push_back(std::string(p.name) + (value == p.reset ? " at its reset value" : " at ") +
                            (value == p.reset ? "" : std::to_string(value)));
    }
    return wrong;
}

void RunInChild(const std::function<void()>& body, int timeoutSeconds) {
    std::string pattern = (std::filesystem::temp_directory_path() / "hmtest-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer.
    const char* folder = mkdtemp(pattern.data());
    ASSERT_NE(folder, nullptr) << "no temporary folder";
    const std::string dir = folder;
    // Output still buffered at the fork would exist in both processes and be printed twice, as
    // EndChild flushes the child's copy.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        // Stays 2 when the child cannot enter its folder, which tells that apart from a failed
        // body, which gives 1.
        int code = 2;
        if (chdir(dir.c_str()) == 0) {
            // The child starts with the parent's record of the test: only
            // what fails from here on is the child's own.
            const int before = PartsRecorded();
            ::testing::UnitTest::GetInstance()->listeners().Append(new EndChildAtFatalFailure);
            ResetHeadless();
            code = RunChildBody(body, before);
        }
        EndChild(code);
    }
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // With WNOHANG waitpid returns 0 while the child still runs, so this polls every 2 ms until it
    // ends or the time is up.
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child) {
            ended = true;
            break;
        }
        if (r < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!ended) {
        // SIGKILL cannot be caught, so the blocking wait that follows collects the child instead
        // of leaving a zombie.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the child did not end within " << timeoutSeconds << " s";
    } else if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "the child ended by signal " << WTERMSIG(status);
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the child failed (exit code " << WEXITSTATUS(status) << ")";
    }
    // With the error code given, a folder that cannot be removed does not throw or fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

int RunGame(const GameScript& script) { return RunProgram(&WinMain, script); }

int RunProgram(ProgramEntry entry, const GameScript& script) {
    platform::headless::SetPadCount(script.pads);
    g_turns = 0;
    bool forced = false;
    auto onTurn = script.onTurn;
    const int maxTurns = script.maxTurns;
    // Turns count from 0. With maxTurns 10, the hook posts the window close at turn 10 and forces
    // the quit at turn 1010. onTurn runs first in each turn, and since g_turns is already raised,
    // TurnsRun() called from it gives turn + 1.
    platform::headless::SetTurnHook([&, onTurn, maxTurns] {
        const int turn = g_turns++;
        if (onTurn) onTurn(turn);
        if (turn == maxTurns) platform::headless::PostWindowClose();
        if (turn == maxTurns + kGraceTurns) {
            forced = true;
            PostQuitMessage(0);
        }
    });
    static char empty[] = "";
    const int result = entry(GetModuleHandleA(nullptr), script.previousInstance, empty, SW_SHOWNORMAL);
    // The hook refers to the local `forced`, so it must be gone before this function returns.
    platform::headless::SetTurnHook(nullptr);
    EXPECT_FALSE(forced) << "the program did not end after its window was closed";
    return result;
}

int TurnsRun() { return g_turns; }

namespace {
// Locks `path` (made if missing) and returns its descriptor, or -1 when it
// cannot be taken (at once, unless `wait`).
int LockFile(const std::string& path, int operation) {
    const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    // Waits for the lock unless `operation` has LOCK_NB. The lock belongs to this one opening of
    // the file, so a second opening conflicts with it even within the same process.
    if (flock(fd, operation) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Removes the sets of other builds that no process holds any more.
void RemoveUnheldSets(const std::string& root, const std::string& keep) {
    std::error_code ec;
    // Gathered first and removed afterwards, so that the folder does not change while it is being
    // listed.
    std::vector<std::string> stale;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("set-", 0) == 0 && entry.is_directory(ec) && name != keep) stale.push_back(entry.path().string());
    }
    for (const std::string& set : stale) {
        // A half-made "set-5.new" is guarded by the same "set-5.hold" as the finished "set-5", so
        // the ending is cut off before locking.
        std::string base = set;
        if (base.size() > 4 && base.compare(base.size() - 4, 4, ".new") == 0) base.resize(base.size() - 4);
        const int hold = LockFile(base + ".hold", LOCK_EX | LOCK_NB);
        if (hold < 0) continue;
        std::filesystem::remove_all(set, ec);
        // When "set-5.new" goes but "set-5" is still there, the hold file must stay for it.
        // PlaceDataSet calls this under making.lock and takes its own holds under it too, so no
        // other process can be opening the file as it is unlinked.
        if (!std::filesystem::exists(base, ec)) unlink((base + ".hold").c_str());
        close(hold);
    }
}
}  // namespace

// Returns the folder of the set, or an empty string with `error` filled in. Processes that ask at
// the same time queue on making.lock; the first makes the set and the others find it there.
std::string PlaceDataSet(const std::string& root, const std::string& build, const DataSetMaker& make,
                         std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    const int lock = LockFile(root + "/making.lock", LOCK_EX);
    if (lock < 0) {
        error = "no lock for the data set in " + root;
        return std::string();
    }
    const std::string name = "set-" + build;
    const std::string set = root + "/" + name;
    std::string placed;
    if (!std::filesystem::is_directory(set, ec)) {
        // A maker that was interrupted leaves a ".new" folder behind. Only a finished set is
        // renamed, so a folder without that ending is complete.
        std::filesystem::remove_all(set + ".new", ec);
        if (make(set + ".new", error)) {
            std::filesystem::rename(set + ".new", set, ec);
            if (ec) error = "the data set cannot be put in place: " + ec.message();
        }
    }
    if (std::filesystem::is_directory(set, ec)) {
        // Held until this process ends (the descriptor stays open, its
        // children share it): a newer build leaves the set alone till then.
        if (LockFile(set + ".hold", LOCK_SH) >= 0) {
            placed = set;
        } else {
            error = "the data set in " + set + " cannot be held";
        }
    }
    RemoveUnheldSets(root, name);
    // A child forked meanwhile shares this lock through its copy of the descriptor, so closing
    // alone might not release it; the explicit unlock does.
    flock(lock, LOCK_UN);
    close(lock);
    return placed;
}

// Worked out once per process, and a failure is kept as well: later callers get the empty string
// without another try or another recorded failure.
const std::string& SharedDataSet() {
    static const std::string folder = [] {
        struct stat program {};
        char self[4096];
        // readlink adds no terminating zero, so one byte is left free for it.
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0 || stat("/proc/self/exe", &program) != 0) {
            ADD_FAILURE() << "the test program cannot be found";
            return std::string();
        }
        self[length] = 0;
        // The program's file name is part of the path, so test programs with different names do
        // not clear away each other's sets.
        const std::string root =
            std::string(HM_BINARY_DIR) + "/test-data/" + std::filesystem::path(self).filename().string();
        // The build of the program the data set was made by.
        const std::string build = std::to_string(program.st_mtim.tv_sec) + "." +
                                  std::to_string(program.st_mtim.tv_nsec) + "." + std::to_string(program.st_size);
        std::string error;
        std::string placed = PlaceDataSet(root, build, &hm::tools::GenerateDataSet, error);
        if (placed.empty()) ADD_FAILURE() << "no data set: " << error;
        return placed;
    }();
    return folder;
}

// A file that cannot be opened gives an empty string, just as an empty file does; FileExists tells
// a missing one apart.
std::string ReadBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const char* path) { return std::filesystem::exists(path); }

void WriteBytes(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets both the access and the modification time, so 3600 makes the file look an hour old. For a
// symbolic link the link itself is changed, not its target.
void MakeOld(const char* path, int seconds) {
    const timespec then{std::time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    EXPECT_EQ(utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Root passes file permission checks, so a test of refused access needs another user. Does nothing
// when the process is not root.
AsAnotherUser::AsAnotherUser() {
    if (geteuid() != 0) return;
    constexpr uid_t kAnother = 65534;
    // Must come before the switch, as giving a folder away takes root's rights. Without it the
    // other user could not write in a folder open to root alone, such as the one RunInChild makes.
    EXPECT_EQ(chown(".", kAnother, kAnother), 0);
    active_ = seteuid(kAnother) == 0;
    EXPECT_TRUE(active_);
}

AsAnotherUser::~AsAnotherUser() {
    if (!active_) return;
    // Possible because seteuid changed the effective user only; the real one is still root.
    EXPECT_EQ(seteuid(0), 0);
    // A change of user closes the process to the leak checker's look.
    prctl(PR_SET_DUMPABLE, 1);
}

// Turns pairs of hex digits into bytes and skips spaces between pairs: "41 0042" gives the three
// bytes 0x41, 0x00 and 0x42. A zero byte is kept, so compare by the string's size, not as a C
// string.
std::string Hex(const char* hex) {
    std::string out;
    for (const char* p = hex; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : platform::headless::MessageBoxes()) texts.push_back(box.text);
    return texts;
}

}  // namespace hmtest
