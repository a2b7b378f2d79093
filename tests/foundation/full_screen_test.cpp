// Alt+Enter on the SDL host under a real X server (Xvfb), without a window
// manager and under one (openbox): full screen shows the whole picture over
// the whole display, scaled with its aspect kept, and back in a window it
// shows it 1:1 again, where the window was.  What the display shows is read
// from Xvfb's own screen file.  In a window, a picture changed only in some
// rows shows whole.
#include <gtest/gtest.h>

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/app_window.h"
#include "foundation/graphics_device.h"
#include "platform/core/backend.h"
#include "platform/host/sdl_host.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// Xvfb's screen file: an XWD picture of 32-bit pixels, least significant
// byte first, after a header of big-endian fields and a colour table.
struct ScreenFile {
    std::vector<unsigned char> bytes;
    int width = 0, height = 0;
    std::size_t start = 0, bytesPerLine = 0;

    std::uint32_t Field(int index) const {
        const std::size_t at = static_cast<std::size_t>(index) * 4;
        if (at + 4 > bytes.size()) return 0;
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
               bytes[at + 3];
    }
    void Parse() {
        const std::uint32_t headerSize = Field(0), w = Field(4), h = Field(5), bitsPerPixel = Field(11),
                            perLine = Field(12), colours = Field(19);
        start = headerSize + static_cast<std::size_t>(colours) * 12;
        bytesPerLine = perLine;
        if (bitsPerPixel != 32 || start + bytesPerLine * h > bytes.size()) return;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
    }
    bool empty() const { return width == 0; }
    // 0xRRGGBB.
    std::uint32_t At(int x, int y) const {
        const unsigned char* p = &bytes[start + static_cast<std::size_t>(y) * bytesPerLine + static_cast<std::size_t>(x) * 4];
        return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
    }
};

// Ends a server the test started: asked to end, then, when it has not
// ended within five seconds (openbox has been seen to hang on its way out),
// killed, so that no test waits on it for ever.
void StopChild(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 250; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) != 0) return;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// An X server of its own with its screen in a file, for the length of a test.
class Xvfb {
public:
    Xvfb(int width, int height) {
        folder_ = fs::temp_directory_path() / ("hm_xvfb_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(pipeFds[0]);
            const std::string fd = std::to_string(pipeFds[1]);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            std::freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-fbdir",
                   folder_.c_str(), "-br", "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        // The server writes its number and then, in a write of its own, the
        // line's end, and ends at once when that second write finds the pipe
        // closed.  So the pipe stays open until the server closes it (or a
        // bounded wait passes), not only until the number has come.
        std::string line;
        if (pid_ > 0) line = ReadUntilClosed(pipeFds[0], 10000);
        close(pipeFds[0]);
        const std::size_t end = line.find('\n');
        if (end != std::string::npos && end > 0) display_ = ':' + line.substr(0, end);
    }
    ~Xvfb() {
        StopChild(pid_);
        fs::remove_all(folder_);
    }
    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }

    // The screen as it is now; empty when it cannot be read.
    ScreenFile Screen() const {
        std::ifstream in(folder_ / "Xvfb_screen0", std::ios::binary | std::ios::ate);
        ScreenFile screen;
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
        screen.bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        in.seekg(0);
        in.read(reinterpret_cast<char*>(screen.bytes.data()), static_cast<std::streamsize>(screen.bytes.size()));
        screen.Parse();
        return screen;
    }

private:
    // What comes through `fd` until its writer closes it, or as much as has
    // come within `waitMs`.
    static std::string ReadUntilClosed(int fd, int waitMs) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd wait{fd, POLLIN, 0};
            const int ready = poll(&wait, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char part[32];
            const ssize_t n = read(fd, part, sizeof part);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got.append(part, static_cast<std::size_t>(n));
        }
        return got;
    }

    fs::path folder_;
    pid_t pid_ = -1;
    std::string display_;
};

// A window manager (openbox) on `server` for the length of a test: it frames
// windows with a title bar, as a desktop's would.
class WindowManager {
public:
    explicit WindowManager(const Xvfb& server) {
        const fs::path started = fs::temp_directory_path() / ("hm_wm_" + std::to_string(getpid()));
        fs::remove(started);
        pid_ = fork();
        if (pid_ == 0) {
            setenv("DISPLAY", server.display().c_str(), 1);
            std::freopen("/dev/null", "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            const std::string startup = "touch " + started.string();
            execlp("openbox", "openbox", "--startup", startup.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Openbox runs its start-up command once it manages the screen.
        for (int i = 0; i < 500 && pid_ > 0 && !running_; ++i) {
            running_ = fs::exists(started);
            if (!running_) usleep(20000);
        }
        fs::remove(started);
    }
    ~WindowManager() { StopChild(pid_); }
    bool running() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};

// The picture: four quarters of their own colours, so that any part of it
// shown in the wrong place or missing tells.
constexpr D3DCOLOR kQuarter[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};

void DrawQuarters() {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    for (int q = 0; q < 4; ++q) {
        const D3DRECT r{(q % 2) * 320, (q / 2) * 240, (q % 2) * 320 + 320, (q / 2) * 240 + 240};
        device->Clear(1, &r, D3DCLEAR_TARGET, kQuarter[q], 1.0f, 0);
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

// Where the picture should stand on the screen.
struct Place {
    int x, y, w, h;
};

// Whether the screen shows the picture exactly at `place` (scaled to it) and
// black around it: sampled a little inside each quarter's corners and just
// outside the place.
::testing::AssertionResult ShowsPicture(const Xvfb& server, const Place& place, bool blackAround) {
    const ScreenFile screen = server.Screen();
    if (screen.empty()) return ::testing::AssertionFailure() << "no screen file";
    const int sw = screen.width, sh = screen.height;
    const auto at = [&](int x, int y) { return screen.At(x, y); };
    for (int q = 0; q < 4; ++q) {
        const int left = place.x + (q % 2) * place.w / 2, top = place.y + (q / 2) * place.h / 2;
        const int right = left + place.w / 2 - 1, bottom = top + place.h / 2 - 1;
        for (const auto& [x, y] : {std::pair{left + 2, top + 2}, {right - 2, top + 2}, {left + 2, bottom - 2},
                                  {right - 2, bottom - 2}}) {
            if (x < 0 || y < 0 || x >= sw || y >= sh) return ::testing::AssertionFailure() << "off the screen";
            if (at(x, y) != (kQuarter[q] & 0xFFFFFFu))
                return ::testing::AssertionFailure()
                       << "quarter " << q << " at (" << x << ", " << y << ") shows " << std::hex << at(x, y);
        }
    }
    if (blackAround)
        for (const auto& [x, y] : {std::pair{place.x - 2, place.y + place.h / 2}, {place.x + place.w + 1, place.y + 5},
                                  {place.x + 5, place.y - 2}, {place.x + place.w / 2, place.y + place.h + 1}})
            if (x >= 0 && y >= 0 && x < sw && y < sh && at(x, y) != 0)
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") outside shows " << std::hex
                                                     << at(x, y);
    return ::testing::AssertionSuccess();
}

// Presents the picture again and again, handling the window's messages,
// until the screen shows it at `place` (a bounded wait for the X server).
::testing::AssertionResult PresentUntilShown(const Xvfb& server, const Place& place, bool blackAround) {
    ::testing::AssertionResult last = ::testing::AssertionFailure();
    for (int i = 0; i < 100; ++i) {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        DrawQuarters();
        last = ShowsPicture(server, place, blackAround);
        if (last) return last;
        SDL_Delay(20);
    }
    return last;
}

// The same in the window, wherever it is (a window manager moves a window
// when it frames it); the window's place once shown.
::testing::AssertionResult PresentUntilShownInTheWindow(const Xvfb& server, SDL_Window* window, int* x, int* y) {
    ::testing::AssertionResult last = ::testing::AssertionFailure();
    for (int i = 0; i < 100; ++i) {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        DrawQuarters();
        SDL_GetWindowPosition(window, x, y);
        last = ShowsPicture(server, {*x, *y, 640, 480}, false);
        if (last) return last;
        SDL_Delay(20);
    }
    return last;
}

// In the child: the game's window and device on the SDL host, shown by
// `server`; the window (its place in x and y), or null.
SDL_Window* StartOn(const Xvfb& server, int* x, int* y) {
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    platform::SelectBackend(platform::BackendKind::Sdl);
    hmtest::StartWindowAndDevice();
    SDL_Window* window = platform::sdl_host::GameWindow();
    if (window) SDL_GetWindowPosition(window, x, y);
    return window;
}

struct ScreenCase {
    const char* name;
    int width, height;
    Place fullScreen;
};

const ScreenCase kScreens[] = {
    {"a screen of the picture's shape", 1280, 960, {0, 0, 1280, 960}},
    {"a wide screen: bars left and right", 1024, 600, {112, 0, 800, 600}},
};

TEST(FullScreen, AltEnterShowsTheWholePictureOverTheDisplayAndBack) {
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(c.name);
        const Xvfb server(c.width, c.height);
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start (scripts/deps.sh installs it)";
        hmtest::RunInChild(
            [&] {
                int x = 0, y = 0;
                SDL_Window* window = StartOn(server, &x, &y);
                ASSERT_NE(window, nullptr);
                EXPECT_TRUE(PresentUntilShown(server, {x, y, 640, 480}, false)) << "in the window at first";

                GetAppWindow()->ToggleScreenMode();
                EXPECT_TRUE(PresentUntilShown(server, c.fullScreen, true)) << "full screen";

                GetAppWindow()->ToggleScreenMode();
                SDL_GetWindowPosition(window, &x, &y);
                int w = 0, h = 0;
                SDL_GetWindowSize(window, &w, &h);
                EXPECT_EQ(w, 640);
                EXPECT_EQ(h, 480);
                EXPECT_TRUE(PresentUntilShown(server, {x, y, 640, 480}, true)) << "back in the window";
                EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS);
            },
            60);
    }
}

// Under a window manager the frame goes and comes back a while after it is
// asked to: full screen still covers the display exactly, and back in a
// window the window stands where the game puts it.
TEST(FullScreen, UnderAWindowManagerFullScreenCoversTheDisplayAndTheWindowStandsWhereItIsPut) {
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(c.name);
        const Xvfb server(c.width, c.height);
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start (scripts/deps.sh installs it)";
        const WindowManager manager(server);
        ASSERT_TRUE(manager.running()) << "openbox did not start (scripts/deps.sh installs it)";
        hmtest::RunInChild(
            [&] {
                int x = 0, y = 0;
                SDL_Window* window = StartOn(server, &x, &y);
                ASSERT_NE(window, nullptr);
                ASSERT_TRUE(PresentUntilShownInTheWindow(server, window, &x, &y)) << "in the window at first";
                for (int round = 0; round < 2; ++round) {
                    SCOPED_TRACE(round);
                    GetAppWindow()->ToggleScreenMode();
                    EXPECT_TRUE(PresentUntilShown(server, c.fullScreen, true)) << "full screen";
                    GetAppWindow()->ToggleScreenMode();
                    RECT put{};
                    ASSERT_TRUE(GetWindowRect(GetAppWindow()->hwnd, &put));
                    EXPECT_TRUE(PresentUntilShownInTheWindow(server, window, &x, &y)) << "back in the window";
                    EXPECT_EQ(x, put.left);
                    EXPECT_EQ(y, put.top);
                }
            },
            60);
    }
}

// In a window, a picture that differs from the one on show only in some rows
// shows whole, and so does the one before it again: the rows in between the
// changed ones and around them keep what they showed.
TEST(FullScreen, APictureChangedInSomeRowsShowsWholeInTheWindow) {
    const Xvfb server(1024, 768);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start (scripts/deps.sh installs it)";
    hmtest::RunInChild(
        [&] {
            int x = 0, y = 0;
            ASSERT_NE(StartOn(server, &x, &y), nullptr);
            ASSERT_TRUE(PresentUntilShown(server, {x, y, 640, 480}, false));
            IDirect3DDevice9* device = GetGraphicsDevice()->device;
            struct Point {
                int x, y;
                std::uint32_t colour;
            };
            // A band across both quarters' edge, and the right half of one row
            // further down.
            const std::vector<Point> changed = {{5, 100, 0xFF0000u}, {5, 240, 0xFFFFFFu}, {600, 270, 0xFFFFFFu},
                                                {600, 300, 0xFFFF00u}, {5, 400, 0x0000FFu}, {600, 400, 0x00FFFFu},
                                                {5, 450, 0x0000FFu}};
            const std::vector<Point> quarters = {{5, 100, 0xFF0000u}, {5, 240, 0x0000FFu}, {600, 270, 0xFFFF00u},
                                                 {600, 300, 0xFFFF00u}, {5, 400, 0x0000FFu}, {600, 400, 0xFFFF00u},
                                                 {5, 450, 0x0000FFu}};
            auto shows = [&](const std::vector<Point>& points) -> ::testing::AssertionResult {
                const ScreenFile screen = server.Screen();
                if (screen.empty()) return ::testing::AssertionFailure() << "no screen file";
                for (const Point& p : points)
                    if (screen.At(x + p.x, y + p.y) != p.colour)
                        return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ") shows " << std::hex
                                                             << screen.At(x + p.x, y + p.y);
                return ::testing::AssertionSuccess();
            };
            auto presentUntil = [&](bool band, const std::vector<Point>& points) {
                ::testing::AssertionResult last = ::testing::AssertionFailure();
                for (int i = 0; i < 100 && !last; ++i) {
                    MSG msg{};
                    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
                    if (band) {
                        const D3DRECT rows[2] = {{0, 200, 640, 280}, {320, 400, 640, 401}};
                        device->Clear(1, &rows[0], D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
                        device->Clear(1, &rows[1], D3DCLEAR_TARGET, 0xFF00FFFFu, 1.0f, 0);
                        device->Present(nullptr, nullptr, nullptr, nullptr);
                    } else {
                        DrawQuarters();
                    }
                    last = shows(points);
                    if (!last) SDL_Delay(20);
                }
                return last;
            };
            EXPECT_TRUE(presentUntil(true, changed)) << "rows changed";
            EXPECT_TRUE(presentUntil(false, quarters)) << "the quarters again";
        },
        60);
}

}  // namespace
