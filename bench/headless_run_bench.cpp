// The real program on the headless backend, on the placeholder data set, in
// two runs: boot, the title's load, its whole intro and a stretch of the main
// menu with the cursor moving, then Escape; and a fight of four computer
// players of the characters that fill the arena most (lufti's whirlwind and
// waves, sovek's shots, beams and seals, tolven's volleys and beam,
// lorvanthe's column and rocks) from its intro to its results, the program
// starting it in place of the title, played again from its load in place of
// the score until the run's fights are done (one rasterising, 20 otherwise:
// about a second of frames; a fight is 3200).  Each is run rasterising,
// without rasterising, and without rasterising or the headless host's
// recording (no draw record and no mixed audio kept: the program alone, its
// sounds still played and their cursors still moving); prints the frames per
// second of the median run and their ratio to real time (60 frames a
// second), and the ratios of the slowest and the quickest run.  Each run has
// a process of its own, as the program's single instances live once per
// process.  The fights are timed once the title's portrait loader has
// finished, so that only the fights run, and only their frames from the
// first after the load to the last of the results are timed.  The title's
// runs also print the real time from the program's start to its first frame
// presented (the title's start, its portrait loader started).
//
//   build/release/bench/headless_run_bench [title|fight] [--mode=rasterising|recording|unrecorded] [--runs=N]
//                                          [--fights=N] [--hashes]
//
// --runs: runs of each (5).  --fights: fights a run.
// --hashes: the rasterising runs also print a hash of every picture they
// present, in order, and the runs with recording one of every presented
// frame's draw record and one of the sound they mixed (a change that alters
// one pixel, one draw or one sample shows there); their times then count the
// hashing too.  Runs that do not repeat each other are said.
//
// Under callgrind (`valgrind --tool=callgrind --instr-atstart=no`) only the
// timed frames are counted: instruction counts that hold whatever the load
// of the machine (`--fights=1 --runs=1` for one fight's).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define HM_TIMED_START() CALLGRIND_START_INSTRUMENTATION
#define HM_TIMED_STOP() CALLGRIND_STOP_INSTRUMENTATION
#else
#define HM_TIMED_START()
#define HM_TIMED_STOP()
#endif

#include "chara/chara_open.h"
#include "foundation/app_window.h"
#include "foundation/game_info.h"
#include "foundation/scene_manager.h"
#include "foundation/stream_sound.h"
#include "frontend/chara_graphic_cache.h"
#include "frontend/title_scene.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/core/backend.h"
#include "platform/core/headless.h"
#include "platform/d3d/draw_record.h"
#include "platform/d3d/headless_frame.h"
#include "platform/sound/headless_audio.h"
#include "tools/lib/manifest.h"

namespace {

constexpr int kMenuFrames = 1500;
constexpr int kRuns = 5;
constexpr DWORD kLoaderWaitMs = 60000;
constexpr int kFightRosters[4] = {27, 16, 1, 8};  // lufti, sovek, tolven, lorvanthe
constexpr unsigned kFightSeed = 77;

struct Figures {
    int frames = 0;
    double seconds = 0;
    double startSeconds = 0;     // the title: real time from the program's start to its first frame
    std::uint64_t pictures = 0;  // with --hashes: of every picture presented
    std::uint64_t draws = 0;     // of every presented frame's draw record
    std::uint64_t sound = 0;     // and of the sound mixed
};

bool g_hashes = false;

constexpr std::uint64_t kHashStart = 14695981039346656037ull;
void HashWord(std::uint64_t& hash, std::uint32_t word) { hash = (hash ^ word) * 1099511628211ull; }  // FNV-1a

// The sound mixed since the run began, with --hashes.
std::uint64_t SoundHash() {
    std::uint64_t hash = kHashStart;
    if (!g_hashes) return hash;
    for (std::int16_t sample : platform::headless::TakeMixedAudio()) HashWord(hash, static_cast<std::uint16_t>(sample));
    return hash;
}

// With --hashes, takes the picture presented last (when rasterising) and its
// draw record (when recording) into the hashes once per presented frame.
class FrameHashes {
public:
    void Take() {
        if (!g_hashes || platform::headless::PresentedFrameCount() == taken_) return;
        taken_ = platform::headless::PresentedFrameCount();
        if (platform::headless::Rasterising())
            for (std::uint32_t pixel : platform::headless::LastPresentedFrame().pixels) HashWord(pictures, pixel);
        if (platform::headless::Recording()) platform::headless::MixDrawnFrame(draws, platform::headless::LastDrawnFrame());
    }

    std::uint64_t pictures = kHashStart;
    std::uint64_t draws = kHashStart;

private:
    int taken_ = 0;
};

enum class Mode { Rasterising, Recording, Unrecorded };

constexpr Mode kModes[] = {Mode::Rasterising, Mode::Recording, Mode::Unrecorded};
constexpr const char* kModeArguments[] = {"rasterising", "recording", "unrecorded"};

const char* NameOf(Mode mode) {
    switch (mode) {
        case Mode::Rasterising: return "rasterising";
        case Mode::Recording: return "without rasterising";
        case Mode::Unrecorded: return "without rasterising or recording";
    }
    return "";
}

void StartHeadless(Mode mode) {
    platform::SelectBackend(platform::BackendKind::Headless);
    platform::headless::ResetAll();
    platform::headless::SetRasterising(mode == Mode::Rasterising);
    platform::headless::SetRecording(mode != Mode::Unrecorded);
}

// Inside the child: the whole program, timed from its first intro frame to
// its end.
Figures RunTitle(Mode mode) {
    StartHeadless(mode);
    using Clock = std::chrono::steady_clock;
    Clock::time_point start{};
    int startFrame = 0;
    int menuStart = -1;
    bool timing = false;
    FrameHashes hashes;
    const Clock::time_point programStart = Clock::now();
    double startSeconds = 0;
    platform::headless::SetTurnHook([&] {
        if (timing) hashes.Take();
        if (startSeconds == 0 && platform::headless::PresentedFrameCount() > 0)
            startSeconds = std::chrono::duration<double>(Clock::now() - programStart).count();
        auto* title = dynamic_cast<TitleScene*>(GetSceneManager()->scene);
        if (!title) return;
        if (!timing && title->subState == TitleScene::kIntro) {
            timing = true;
            HM_TIMED_START();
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
    HM_TIMED_STOP();
    return Figures{platform::headless::PresentedFrameCount() - startFrame, seconds, startSeconds, hashes.pictures,
                   hashes.draws, SoundHash()};
}


// The programme of one fight of four computer seats, as team select and
// character select leave it.
void SetUpFight() {
    GameInfo* info = GetGameInfo();
    info->eventScene[0] = 9;
    info->eventMatches[0] = 1;
    info->progress = GameProgress{};
    info->progress.scoreRate = 1.0f;
    info->humanPlayers = 0;
    PlayerManager* manager = GetPlayerManager();
    manager->Reset();
    for (int i = 0; i < kPlayerCount; ++i) {
        TeamRecord& team = manager->teams[i];
        CharaOpen().GetProfile(&team.members[0], kFightRosters[i]);
        team.members[0].playerIndex = static_cast<std::int16_t>(i);
        team.members[0].hitPoints = team.members[0].maxHitPoints;
    }
    manager->AllocPlayers();
    hm::srand(kFightSeed);
}

int g_fights = 0;  // fights a run, 0 for the mode's own number

// Fights a run: enough for a second or so of timed frames (a fight is 3200
// frames), one where the pictures are drawn.
int FightsOf(Mode mode) {
    if (g_fights > 0) return g_fights;
    return mode == Mode::Rasterising ? 1 : 20;
}

// Inside the child: the program with the fight in place of the title, timed
// from the fight's first frame after its load until it has left for the
// score (a key once the results wait for one); then the same fight again,
// from its load, in place of the score, until the run's fights are done,
// and the program ends there.  Only the fights' frames are timed.
Figures RunFight(Mode mode) {
    StartHeadless(mode);
    using Clock = std::chrono::steady_clock;
    Clock::time_point start{};
    int startFrame = -1;
    int fightsLeft = FightsOf(mode);
    bool begun = false, over = false;
    Figures figures;
    FrameHashes hashes;
    platform::headless::SetTurnHook([&] {
        if (startFrame >= 0) hashes.Take();
        SceneManager* manager = GetSceneManager();
        if (!begun) {
            if (!dynamic_cast<TitleScene*>(manager->scene)) return;
            delete manager->scene;
            manager->scene = nullptr;
            manager->created = false;
            manager->sceneId = 9;
            SetUpFight();
            begun = true;
            return;
        }
        if (over) return;
        auto* fight = dynamic_cast<KakutouScene*>(manager->scene);
        if (fight) {
            if (startFrame < 0 && fight->subState != 0) {  // its load done
                // The title's loader would share the processor with the fight.
                GetCharaGraphicCache()->WaitLoader(kLoaderWaitMs);
                HM_TIMED_START();
                start = Clock::now();
                startFrame = platform::headless::PresentedFrameCount();
            }
            platform::headless::SetKey(DIK_Z, fight->phaseFrames >= 300);
            return;
        }
        if (manager->sceneId == 9 || startFrame < 0) return;
        figures.frames += platform::headless::PresentedFrameCount() - startFrame;
        figures.seconds += std::chrono::duration<double>(Clock::now() - start).count();
        HM_TIMED_STOP();
        startFrame = -1;
        platform::headless::SetKey(DIK_Z, false);
        if (--fightsLeft > 0) {
            // The fanfare the score would have taken over, released as it
            // would release it.
            ReleaseStream(manager->handedOnStream);
            manager->handedOnStream = nullptr;
            manager->sceneId = 9;
            SetUpFight();
            return;
        }
        over = true;
        PostQuitMessage(0);
    });
    static char empty[] = "";
    WinMain(GetModuleHandleA(nullptr), nullptr, empty, SW_SHOWNORMAL);
    figures.pictures = hashes.pictures;
    figures.draws = hashes.draws;
    figures.sound = SoundHash();
    return figures;
}

using Run = Figures (*)(Mode mode);

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Figures RunInChild(const std::string& data, Run run, Mode mode) {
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
            if (!ec) f = run(mode);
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

int main(int argc, char** argv) {
    bool wanted[2] = {false, false};
    bool modeWanted[3] = {false, false, false};
    int runs = kRuns;
    const char* kPrograms[] = {"title", "fight"};
    for (int i = 1; i < argc; ++i) {
        bool known = false;
        for (int p = 0; p < 2; ++p)
            if (std::strcmp(argv[i], kPrograms[p]) == 0) known = wanted[p] = true;
        for (int m = 0; m < 3; ++m)
            if (std::strncmp(argv[i], "--mode=", 7) == 0 && std::strcmp(argv[i] + 7, kModeArguments[m]) == 0)
                known = modeWanted[m] = true;
        if (std::strcmp(argv[i], "--hashes") == 0) known = g_hashes = true;
        if (std::strncmp(argv[i], "--fights=", 9) == 0) {
            g_fights = std::atoi(argv[i] + 9);
            known = g_fights > 0;
        }
        if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            runs = std::atoi(argv[i] + 7);
            known = runs > 0;
        }
        if (!known) {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (!wanted[0] && !wanted[1]) wanted[0] = wanted[1] = true;
    if (!modeWanted[0] && !modeWanted[1] && !modeWanted[2]) modeWanted[0] = modeWanted[1] = modeWanted[2] = true;
    char pattern[] = "/tmp/hmbench-data-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return 1;
    const std::string root = made;
    const std::string data = root + "/data";
    std::string error;
    if (!hm::tools::GenerateDataSet(data, error)) {
        std::fprintf(stderr, "no data set: %s\n", error.c_str());
        std::error_code ec;
        std::filesystem::remove_all(root, ec);  // what was written of it
        return 1;
    }
    int status = 0;
    const struct {
        std::string what;
        Run run;
    } kRunsOf[] = {
        {"The title's intro and " + std::to_string(kMenuFrames) + " menu frames", RunTitle},
        {"A fight of four computer players (lufti, sovek, tolven, lorvanthe) from its intro to its results, " +
             (g_fights > 0 ? std::to_string(g_fights) + " a run"
                           : "one a run rasterising, " + std::to_string(FightsOf(Mode::Recording)) + " otherwise"),
         RunFight},
    };
    for (int p = 0; p < 2; ++p) {
        if (!wanted[p]) continue;
        const auto& program = kRunsOf[p];
        std::printf("%s on the headless backend: the median of %d runs (the lowest to the highest)\n",
                    program.what.c_str(), runs);
        for (int m = 0; m < 3; ++m) {
            if (!modeWanted[m]) continue;
            const Mode mode = kModes[m];
            std::vector<Figures> done;
            bool same = true;
            for (int run = 0; run < runs; ++run) {
                const Figures f = RunInChild(data, program.run, mode);
                if (f.frames <= 0) continue;
                if (!done.empty())
                    same = same && f.frames == done[0].frames && f.pictures == done[0].pictures &&
                           f.draws == done[0].draws && f.sound == done[0].sound;
                done.push_back(f);
            }
            if (done.empty()) {
                std::printf("%-33s the runs failed\n", NameOf(mode));
                status = 1;
                continue;
            }
            std::vector<double> fps, seconds, starts;
            for (const Figures& f : done) {
                fps.push_back(f.frames / f.seconds);
                seconds.push_back(f.seconds);
                starts.push_back(f.startSeconds);
            }
            std::sort(fps.begin(), fps.end());
            const double median = Median(fps);
            std::printf("%-33s %6d frames a run, %6.3f s: %9.0f frames/s, %7.1f x real time (%.0f to %.0f)",
                        NameOf(mode), done[0].frames, Median(seconds), median, median / 60.0, fps.front() / 60.0,
                        fps.back() / 60.0);
            if (g_hashes && mode == Mode::Rasterising)
                std::printf(", pictures %016llx", static_cast<unsigned long long>(done[0].pictures));
            if (g_hashes && mode != Mode::Unrecorded)
                std::printf(", draws %016llx, sound %016llx", static_cast<unsigned long long>(done[0].draws),
                            static_cast<unsigned long long>(done[0].sound));
            if (program.run == RunTitle) {
                std::sort(starts.begin(), starts.end());
                std::printf(", start %.0f ms (%.0f to %.0f)", Median(starts) * 1000, starts.front() * 1000,
                            starts.back() * 1000);
            }
            std::printf("\n");
            if (done.size() < static_cast<std::size_t>(runs) || !same) {
                std::printf("%-33s %zu of %d runs failed%s\n", "", runs - done.size(), runs,
                            same ? "" : "; the runs did not repeat each other");
                status = 1;
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return status;
}
