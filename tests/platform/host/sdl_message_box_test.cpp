// The SDL host's message boxes and the signals that end the program: a quit
// on its way opens no box, and Ctrl+C or SIGTERM end even SDL's own simple
// box (shown under an X server of the test's own) and then do what they do
// without a box.
#include <SDL.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/core/faults.h"
#include "platform/host/sdl_host.h"
#include "tests/support/harness.h"

namespace {

using platform::sdl_host::PresentMessageBox;

constexpr UINT kError = MB_OK | MB_ICONERROR;

// Runs `body` in a child on SDL's video driver `driver` (X11 on `display`),
// the box's opened hook counting the boxes that open.  The child starts
// with Ctrl+C and SIGTERM at their default, whatever the test program was
// started with (a program run in the background by a script ignores
// Ctrl+C), but for `ignored` (0: none), which it ignores from its start.
std::atomic<int> g_opened{0};
void WithSdlVideo(const char* driver, const std::function<void()>& body, const std::string& display = "",
                  int ignored = 0) {
    hmtest::RunInChild(
        [&] {
            for (const int s : {SIGINT, SIGTERM}) signal(s, s == ignored ? SIG_IGN : SIG_DFL);
            if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
            ASSERT_TRUE(platform::sdl_host::EnsureVideo()) << SDL_GetError();
            g_opened = 0;
            platform::sdl_host::SetMessageBoxOpenedHook([](std::uint32_t) { ++g_opened; });
            body();
        },
        30);
}

void PushWindowClose(std::uint32_t id) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = id;
    SDL_PushEvent(&close);
}

int QuitsWaiting() {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT);
}

// Once Ctrl+C or SIGTERM has asked the program to end, whether it came
// while a box was up (closing it) or before, the program ends at the end
// of its turn, as it does without a box: no later box opens meanwhile, and
// the quit stays for the game's own turn to take.
TEST(SdlMessageBox, NoBoxOpensOnceTheProgramIsAskedToEnd) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        WithSdlVideo("dummy", [signal] {
            // A box that the signal closes.
            platform::sdl_host::SetMessageBoxOpenedHook([signal](std::uint32_t) {
                ++g_opened;
                kill(getpid(), signal);
            });
            EXPECT_EQ(PresentMessageBox("ERROR!", "一つ目", kError), IDOK);
            EXPECT_EQ(g_opened, 1);
            platform::sdl_host::SetMessageBoxOpenedHook([](std::uint32_t id) {
                ++g_opened;
                PushWindowClose(id);
            });
            EXPECT_EQ(PresentMessageBox("ERROR!", "二つ目", kError), IDOK);
            EXPECT_EQ(g_opened, 1) << "a box opened after the quit";
            EXPECT_EQ(QuitsWaiting(), 1);
        });
        WithSdlVideo("dummy", [signal] {
            platform::sdl_host::SetMessageBoxOpenedHook([](std::uint32_t id) {
                ++g_opened;
                PushWindowClose(id);
            });
            EXPECT_EQ(PresentMessageBox("ERROR!", "開く", kError), IDOK);
            EXPECT_EQ(g_opened, 1) << "without a quit the box opens";
            kill(getpid(), signal);
            EXPECT_EQ(PresentMessageBox("ERROR!", "開かない", kError), IDOK);
            EXPECT_EQ(g_opened, 1) << "a box opened after the quit";
            EXPECT_EQ(QuitsWaiting(), 1);
        });
    }
}

// An X server of the test's own, for as long as the object lives.
class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::freopen("/dev/null", "w", stderr);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        reader_ = fds[0];
        // The server says its number, then the line's end; it stops when it
        // finds nobody reading, so the pipe stays open as long as it runs.
        std::string said;
        pollfd wait{reader_, POLLIN, 0};
        for (char c = 0; said.find('\n') == std::string::npos && poll(&wait, 1, 10000) > 0;) {
            if (read(reader_, &c, 1) != 1) break;
            said += c;
        }
        if (said.size() > 1 && said.back() == '\n') display_ = ":" + said.substr(0, said.size() - 1);
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_ >= 0) close(reader_);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    int reader_ = -1;
    std::string display_;
};

// The processes the thread `tid` of this process started.
int ChildCount(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/children");
    int count = 0;
    for (pid_t child = 0; in >> child;) ++count;
    return count;
}

// Waits (at most 5 s) for SDL's simple box, shown by a process the thread
// `tid` started, to show; whether it did.
bool BoxShows(pid_t tid) {
    for (int i = 0; i < 500 && ChildCount(tid) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ChildCount(tid) > 0;
}

// SDL's simple box (the fallback where the box's own window cannot be
// made) waits for a process of its own, which no signal reached: Ctrl+C and
// SIGTERM now end it, and then ask the program to end as without a box.
TEST(SdlMessageBox, SignalsEndSdlsSimpleBox) {
    const XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start (scripts/deps.sh installs it)";
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        WithSdlVideo("x11", [signal] {
            platform::faults::Arm("MessageBoxWindow", 1);
            const pid_t main = static_cast<pid_t>(syscall(SYS_gettid));
            std::atomic<bool> sawBox{false};
            std::thread user([&] {
                sawBox = BoxShows(main);  // a box that never shows fails the test below
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                kill(getpid(), signal);
            });
            EXPECT_EQ(PresentMessageBox("ERROR!", "テスト", kError), IDOK);
            user.join();
            EXPECT_TRUE(sawBox) << "SDL's box did not show";
            EXPECT_EQ(ChildCount(main), 0) << "the box's process is left";
            EXPECT_EQ(QuitsWaiting(), 1);
            EXPECT_EQ(g_opened, 0);
        }, server.display());
    }
}

// A program started to ignore Ctrl+C (run in the background) or SIGTERM
// ignores it while SDL's simple box is up too: the box stays, and no quit
// comes of it.  The other signal still ends the box, and the ignored one
// is ignored still once the box has gone.
TEST(SdlMessageBox, ASignalTheProgramIgnoresLeavesSdlsSimpleBoxUp) {
    const XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start (scripts/deps.sh installs it)";
    const struct {
        int ignored, ending;
    } cases[] = {{SIGINT, SIGTERM}, {SIGTERM, SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ignored);
        WithSdlVideo("x11", [c] {
            platform::faults::Arm("MessageBoxWindow", 1);
            const pid_t main = static_cast<pid_t>(syscall(SYS_gettid));
            std::atomic<bool> sawBox{false}, upAfterIgnored{false};
            std::thread user([&] {
                sawBox = BoxShows(main);
                kill(getpid(), c.ignored);
                // The box's watcher looks every 20 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                upAfterIgnored = ChildCount(main) > 0;
                kill(getpid(), c.ending);
            });
            EXPECT_EQ(PresentMessageBox("ERROR!", "テスト", kError), IDOK);
            user.join();
            EXPECT_TRUE(sawBox) << "SDL's box did not show";
            EXPECT_TRUE(upAfterIgnored) << "the ignored signal ended the box";
            EXPECT_EQ(ChildCount(main), 0) << "the box's process is left";
            EXPECT_EQ(QuitsWaiting(), 1) << "the other signal's quit, once";
            struct sigaction now {};
            sigaction(c.ignored, nullptr, &now);
            EXPECT_EQ(now.sa_handler, SIG_IGN);
        }, server.display(), c.ignored);
    }
}

}  // namespace
