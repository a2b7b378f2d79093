// What each scene costs the machine as the player sees it: the real game on
// the SDL host (a display is needed: run it under Xvfb), one scene at a time
// at its own pace, in the working folder's data set (build/release/run after
// ./play.sh).  For each scene it prints the share of one core the whole
// process used (every thread) over a stretch of real time after a warm-up,
// and the highest share over any half second of it (a burst of busy frames
// shows there).
//
//   xvfb-run -a build/release/bench/scene_cpu_bench [--seconds=10] [scene ...]
//
// Scenes: title, teamselect, race, fight, result, staffroll (all by default),
// and busyfight: a fight of four computer players of the characters that fill
// the arena most (lufti, sovek, tolven, lorvanthe, as in headless_run_bench),
// from a seed that brings many large glows; --seconds=60 measures it whole.
// Each runs in a process of its own, as the game's single instances live once
// per process.  On a shared machine compare two versions one run after the
// other, scene by scene.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chara/chara_open.h"
#include "chara/race_cpu_data.h"
#include "foundation/app_window.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/message_loop.h"
#include "foundation/scene_manager.h"
#include "foundation/settings_files.h"
#include "foundation/sound_device.h"
#include "foundation/sprite_renderer.h"
#include "match/attack_list.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "platform/core/backend.h"
#include "platform/core/crt.h"

namespace {

struct SceneCase {
    const char* name;
    int sceneId;
    double warmUpSeconds;  // from the scene's start to the measured stretch
    bool busy = false;     // the fight of the four busiest computer players
    bool byDefault = true;
};

constexpr SceneCase kScenes[] = {
    {"title", 2, 12.0},  // the menu, after the intro
    {"teamselect", 3, 3.0},
    {"race", 6, 4.0},
    {"fight", 9, 4.0},
    {"result", 11, 8.0},  // the show, after the intro
    {"staffroll", 13, 30.0},
    {"busyfight", 9, 1.0, true, false},
};
constexpr int kBusyRosters[4] = {27, 16, 1, 8};  // lufti, sovek, tolven, lorvanthe
constexpr unsigned kBusySeed = 1;                 // a fight with many large glows
constexpr double kBurstSeconds = 0.5;

bool StartDevices() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    AppWindow* window = GetAppWindow();
    return window->RegisterWindowClass(instance, "kv01Harumonaria", 0) &&
           window->Create(instance, "kv01Harumonaria", "Harumonaria ver1.00", SW_SHOWNORMAL) &&
           GetGraphicsDevice()->Create(window->hwnd, 640, 480) && InitDInput(instance) &&
           InitKeyDevice(window->hwnd) && InitJoyDevice(window->hwnd) && GetSoundDevice()->Init(window->hwnd) &&
           GetSpriteRenderer()->InitRenderState(GetGraphicsDevice()->device);
}

// The programme of the whole default game half played: one person, teams of
// five with points, the first member of each team set for a match; or for
// the busy fight, four computer seats of the busiest characters.
void SetUpProgramme(int matchScene, bool busy) {
    GameInfo* info = GetGameInfo();
    info->eventScene[0] = matchScene == 9 ? 9 : 6;
    info->eventMatches[0] = 3;
    info->eventScene[1] = 9;
    info->eventMatches[1] = 5;
    info->progress = GameProgress{};
    info->progress.scoreRate = 1.0f;
    info->humanPlayers = 1;
    PlayerManager* manager = GetPlayerManager();
    manager->Reset();
    for (int t = 0; t < 4; ++t) {
        TeamRecord& team = manager->teams[t];
        for (int m = 0; m < 5; ++m) {
            CharaOpen().GetProfile(&team.members[m], busy && m == 0 ? kBusyRosters[t] : 5 * t + m);
            team.members[m].hitPoints = team.members[m].maxHitPoints;
            team.memberPoints[m] = static_cast<std::int16_t>(10 * (t + 1) + m);
        }
        team.members[0].playerIndex = static_cast<std::int16_t>(t);
        info->progress.teamPoints[t] = static_cast<std::int16_t>(100 * (t + 1));
    }
    if (busy) info->humanPlayers = 0;
    manager->AllocPlayers();
    if (busy) hm::srand(kBusySeed);
    GetAttackList()->Clear();
    GetFieldObjectList()->Clear();
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Inside the child: the scene in the game's own main loop.
int RunScene(const SceneCase& c, double seconds) {
    platform::SelectBackend(platform::BackendKind::Sdl);
    if (!StartDevices()) {
        std::fprintf(stderr, "%s: the devices could not be started (is there a display?)\n", c.name);
        return 1;
    }
    LoadSettings();
    SetUpProgramme(c.sceneId, c.busy);
    SceneManager* scenes = GetSceneManager();
    scenes->Init();
    scenes->sceneId = c.sceneId;
    // The title sets the frame pace before any other scene runs; without it
    // a scene entered directly would draw as fast as it can.
    GetFrameTimer()->Reset();
    timeBeginPeriod(1);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    bool measuring = false;
    double cpuStart = 0;
    double wallStart = 0;
    double burstCpu = 0, burstWall = 0, peak = 0;
    MSG msg{};
    while (elapsed() < c.warmUpSeconds + seconds) {
        if (!measuring && elapsed() >= c.warmUpSeconds) {
            measuring = true;
            cpuStart = burstCpu = CpuSeconds();
            wallStart = burstWall = elapsed();
        }
        if (measuring && elapsed() - burstWall >= kBurstSeconds) {
            const double now = elapsed(), cpu = CpuSeconds();
            peak = std::max(peak, (cpu - burstCpu) / (now - burstWall));
            burstCpu = cpu;
            burstWall = now;
        }
        const MessageTurn turn = DispatchWaitingMessage(&msg);
        if (turn == MessageTurn::Quit) break;
        if (turn == MessageTurn::Handled) continue;
        scenes->Tick();
        if (scenes->sceneId != c.sceneId) {
            std::fprintf(stderr, "%s: the scene ended after %.1f s\n", c.name, elapsed());
            break;
        }
    }
    const double wall = elapsed() - wallStart;
    const double cpu = CpuSeconds() - cpuStart;
    std::printf("%-11s %5.0f%% of one core, at most %4.0f%% over half a second  (%.1f s, %d frames in the last second)\n",
                c.name, 100.0 * cpu / wall, 100.0 * peak, wall, GetFrameTimer()->fps);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    std::vector<const SceneCase*> chosen;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            seconds = std::atof(argv[i] + 10);
            continue;
        }
        bool found = false;
        for (const SceneCase& c : kScenes)
            if (std::strcmp(argv[i], c.name) == 0) {
                chosen.push_back(&c);
                found = true;
            }
        if (!found) {
            std::fprintf(stderr, "unknown scene %s\n", argv[i]);
            return 2;
        }
    }
    if (chosen.empty())
        for (const SceneCase& c : kScenes)
            if (c.byDefault) chosen.push_back(&c);
    int failures = 0;
    for (const SceneCase* c : chosen) {
        const pid_t child = fork();
        if (child == 0) _exit(RunScene(*c, seconds));
        int status = 0;
        waitpid(child, &status, 0);
        failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return failures == 0 ? 0 : 1;
}
