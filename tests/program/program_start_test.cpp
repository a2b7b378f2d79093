// The game program itself, started as a player starts it: without a display
// it must say so and end at once with a failure, never play on unseen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Finished {
    bool ended = false;  // false: still running after the wait, killed
    int status = -1;     // the exit status when it ended by itself
    std::string errors;  // standard error
};

// Runs the built game in an empty folder with `environment` changed
// ("NAME=value" sets, "NAME" removes); kills it when it is still running
// after `waitSeconds`.
Finished RunGameProgram(const std::vector<std::string>& environment, int waitSeconds) {
    const fs::path folder = fs::temp_directory_path() / ("hm_start_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path errors = folder / "stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) _exit(121);
        dup2(fd, 2);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        // The sanitised build's leak report would stand for the status.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        for (const std::string& change : environment) {
            const auto equals = change.find('=');
            if (equals == std::string::npos)
                unsetenv(change.c_str());
            else
                setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
        }
        const std::string program = HM_BINARY_DIR "/harumonaria";
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(122);
    }
    Finished result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (status != -1 && WIFEXITED(status)) {
        result.ended = true;
        result.status = WEXITSTATUS(status);
    }
    std::ifstream in(errors);
    result.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove_all(folder);
    return result;
}

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> environment;
};

// No display reachable: SDL would fall back to a driver that shows nothing.
// The wait only keeps a game that plays on from hanging the suite.
TEST(ProgramStart, WithoutADisplayItSaysSoAndEndsWithAFailure) {
    const NoDisplayCase cases[] = {
        {"no display named", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},
        {"a display no server answers", {"DISPLAY=:4093", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},
    };
    for (const NoDisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished run = RunGameProgram(c.environment, 20);
        ASSERT_TRUE(run.ended) << "the game played on without a display";
        EXPECT_NE(run.status, 0);
        // Once, though the start asks for the display more than once.
        const std::string said = "the game window cannot be opened";
        const std::size_t first = run.errors.find(said);
        EXPECT_NE(first, std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find(said, first + 1), std::string::npos) << run.errors;
    }
}

}  // namespace
