// The real program on the headless backend, on the placeholder data set:
// boot, the title's load, its whole intro and a stretch of the main menu with
// the cursor moving, then Escape.  Run once rasterising and once without;
// prints the frames per second of the intro and menu and their ratio to real
// time (60 frames a second).  Each run has a process of its own, as the
// program's single instances live once per process.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/app_window.h"
#include "foundation/scene_manager.h"
#include "frontend/title_scene.h"
#include "platform/core/backend.h"
#include "platform/core/headless.h"
#include "platform/d3d/draw_record.h"
#include "platform/d3d/headless_frame.h"
#include "tools/lib/manifest.h"

namespace {

constexpr int kMenuFrames = 1500;
constexpr int kRuns = 3;

struct Figures {
    int frames = 0;
    double seconds = 0;
};

// Inside the child: the whole program, timed from its first intro frame to
// its end.
Figures RunProgram(bool rasterising) {
    platform::SelectBackend(platform::BackendKind::Headless);
    platform::headless::ResetAll();
    platform::headless::SetRasterising(rasterising);
    using Clock = std::chrono::steady_clock;
    Clock::time_point start{};
    int startFrame = 0;
    int menuStart = -1;
    bool timing = false;
    platform::headless::SetTurnHook([&] {
        auto* title = dynamic_cast<TitleScene*>(GetSceneManager()->scene);
        if (!title) return;
        if (!timing && title->subState == TitleScene::kIntro) {
            timing = true;
            start = Clock::now();
            startFrame = platform::headless::PresentedFrameCount();
        }
        if (title->subState != TitleScene::kMenu) return;
        if (menuStart < 0) menuStart = platform::headless::PresentedFrameCount();
        const int menuFrames = platform::headless::PresentedFrameCount() - menuStart;
        // The cursor moves down every 20 frames; Escape at the end.
        platform::headless::SetKey(0xD0, menuFrames % 20 < 10);
        platform::headless::SetKey(0x01, menuFrames >= kMenuFrames);
    });
    static char empty[] = "";
    WinMain(GetModuleHandleA(nullptr), nullptr, empty, SW_SHOWNORMAL);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return Figures{platform::headless::PresentedFrameCount() - startFrame, seconds};
}

Figures RunInChild(const std::string& data, bool rasterising) {
    char pattern[] = "/tmp/hmbench-run-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) return {};
    const std::string dir = folder;
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Figures f;
        std::error_code ec;
        if (chdir(dir.c_str()) == 0) {
            std::filesystem::create_directory_symlink(data, "data", ec);
            if (!ec) f = RunProgram(rasterising);
        }
        if (write(fds[1], &f, sizeof f) != sizeof f) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Figures f;
    if (child < 0 || read(fds[0], &f, sizeof f) != sizeof f) f = {};
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return f;
}

}  // namespace

int main() {
    char pattern[] = "/tmp/hmbench-data-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return 1;
    const std::string root = made;
    const std::string data = root + "/data";
    std::string error;
    if (!hm::tools::GenerateDataSet(data, error)) {
        std::fprintf(stderr, "no data set: %s\n", error.c_str());
        return 1;
    }
    std::printf("The title's intro and %d menu frames on the headless backend, best of %d runs\n", kMenuFrames,
                kRuns);
    int status = 0;
    for (bool rasterising : {true, false}) {
        Figures best;
        for (int run = 0; run < kRuns; ++run) {
            const Figures f = RunInChild(data, rasterising);
            if (f.frames > 0 && (best.frames == 0 || f.seconds < best.seconds)) best = f;
        }
        if (best.frames == 0) {
            std::printf("%-22s the run failed\n", rasterising ? "rasterising" : "without rasterising");
            status = 1;
            continue;
        }
        const double fps = best.frames / best.seconds;
        std::printf("%-22s %6d frames in %7.3f s: %9.0f frames/s, %7.1f x real time\n",
                    rasterising ? "rasterising" : "without rasterising", best.frames, best.seconds, fps, fps / 60.0);
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return status;
}
