// A switch between window and full screen (Alt+Enter) and a device reset
// both set the renderer's states up afresh (depth writes on among them):
// every scene must draw on after either exactly as it did before.  A whole
// default programme is played twice, the second time with Alt+Enter in the
// middle of every stretch of frames that a scene spends in one step, and the
// two runs' draw records are compared frame by frame; the screens the
// programme does not show, and a device reset in each menu screen, are run
// on their own and their pictures compared too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/chara_select_scene.h"
#include "frontend/game_select_scene.h"
#include "frontend/next_event_scene.h"
#include "frontend/score_scene.h"
#include "frontend/team_select_scene.h"
#include "frontend/title_scene.h"
#include "platform/core/headless.h"
#include "platform/d3d/headless_frame.h"
#include "tests/frontend/select_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/programme.h"

namespace {

// One line of a programme's frame log.
struct LoggedFrame {
    int number = 0;
    int scene = 0;
    int step = 0;
    std::string hash;
};

// The frame presented in the turn that ends a scene is logged under the next
// scene's id without a step: it is the ending scene's.
std::vector<LoggedFrame> ReadFrameLog(const std::string& path) {
    std::vector<LoggedFrame> frames;
    std::ifstream in(path);
    LoggedFrame f;
    while (in >> f.number >> f.scene >> f.step >> f.hash) {
        if (f.step == -1 && !frames.empty()) {
            f.scene = frames.back().scene;
            f.step = frames.back().step;
        }
        frames.push_back(f);
    }
    return frames;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string TemporaryFile() {
    std::string path = (std::filesystem::temp_directory_path() / "hm-switch-XXXXXX").string();
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    return path;
}

// The programme played in a child of its own, each frame logged to `log`;
// Alt+Enter comes after each of the frames `switchAfter` numbers.
void PlayLogged(const std::string& log, const std::set<int>& switchAfter) {
    hmtest::RunInChild(
        [&] {
            hmtest::ProgrammeScript script;
            script.frameLog = log;
            int frames = 0;
            script.onFrame = [&](const platform::headless::DrawnFrame&) {
                if (switchAfter.count(++frames) != 0) platform::headless::PostAltEnter();
            };
            const hmtest::ProgrammeRun run = hmtest::PlayProgramme(script);
            EXPECT_EQ(run.result, 0);
            EXPECT_TRUE(run.boxes.empty());
        },
        900);
}

// The middle frame of every stretch of at least two frames of one scene in
// one step: Alt+Enter after it leaves the stretch's second half to compare.
std::set<int> MiddleFrames(const std::vector<LoggedFrame>& frames) {
    std::set<int> middles;
    std::size_t begin = 0;
    for (std::size_t i = 1; i <= frames.size(); ++i) {
        if (i < frames.size() && frames[i].scene == frames[begin].scene && frames[i].step == frames[begin].step)
            continue;
        if (i - begin >= 2) middles.insert(frames[begin + (i - begin) / 2 - 1].number);
        begin = i;
    }
    return middles;
}

TEST(ScreenSwitch, EveryScreenOfAProgrammeDrawsOnAfterAltEnterAsItDidWithout) {
    ASSERT_FALSE(hmtest::SharedDataSet().empty());
    const std::string plainLog = TemporaryFile(), switchedLog = TemporaryFile();
    PlayLogged(plainLog, {});
    const std::vector<LoggedFrame> plain = ReadFrameLog(plainLog);
    const std::set<int> switches = MiddleFrames(plain);
    ASSERT_GT(switches.size(), 100u) << "every step of every scene";
    PlayLogged(switchedLog, switches);
    const std::vector<LoggedFrame> switched = ReadFrameLog(switchedLog);
    std::remove(plainLog.c_str());
    std::remove(switchedLog.c_str());

    ASSERT_EQ(switched.size(), plain.size());
    // Per scene id: the frames drawn otherwise, and the first of them.
    std::map<int, std::pair<int, int>> differing;
    std::set<int> scenesSwitched;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(switched[i].scene, plain[i].scene) << "frame " << plain[i].number;
        ASSERT_EQ(switched[i].step, plain[i].step) << "frame " << plain[i].number;
        if (switches.count(plain[i].number) != 0) scenesSwitched.insert(plain[i].scene);
        if (switched[i].hash == plain[i].hash) continue;
        auto& [count, first] = differing[plain[i].scene];
        if (count++ == 0) first = plain[i].number;
    }
    EXPECT_EQ(scenesSwitched, (std::set<int>{2, 3, 5, 6, 9, 10, 11, 12, 13, 14})) << "game select is not shown";
    for (const auto& [scene, d] : differing)
        ADD_FAILURE() << "scene " << scene << ": " << d.first << " frames drawn otherwise after Alt+Enter, first frame "
                      << d.second;
}

// ---- Screens on their own -----------------------------------------------------

using namespace selecttest;

// What happens to the device between two frames of a run.
enum class Upset { kNone, kAltEnter, kReset };

const char* NameOf(Upset upset) {
    return upset == Upset::kAltEnter ? "Alt+Enter" : upset == Upset::kReset ? "a device reset" : "nothing";
}

// A pad key held (HoldPad, '.' nothing) for some frames.
struct Hold {
    int pad;
    char key;
    int frames;
};

struct ScreenCase {
    const char* name;
    bool altEnterShows;  // the screen shows the screen mode: Alt+Enter may change it
    // Inside the child: the game set as the screen expects it, the scene made.
    std::function<std::unique_ptr<Scene>()> prepare;
    int before;               // frames before the upset
    std::vector<Hold> after;  // then
};

std::unique_ptr<Scene> TitlePage(const char* taps, int page) {
    auto scene = std::make_unique<TitleScene>();
    ToPage(*scene, taps, page);
    return scene;
}

// Screens that set no state of their own at their load follow one that may
// have left depth writes off (the title does).
void AfterAScreenWithoutDepthWrites() { GetGraphicsDevice()->device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE); }

const ScreenCase kScreens[] = {
    {"the title's menu", false, [] { return TitlePage("", TitleScene::kMenu); }, 5, {{0, '.', 20}}},
    {"the title's key configuration page", false, [] { return TitlePage("DA", TitleScene::kKeyConfig); }, 5,
     {{0, '.', 20}}},
    {"the title's options page", true, [] { return TitlePage("DDA", TitleScene::kOptions); }, 5, {{0, '.', 20}}},
    {"team select", false,
     [] {
         SetProgramme(1, false, false);
         AfterAScreenWithoutDepthWrites();
         return std::unique_ptr<Scene>(std::make_unique<TeamSelectScene>());
     },
     5, {{0, 'N', 2}, {0, '.', 15}}},
    {"the next event's announcement", false,
     [] {
         GetGameInfo()->progress.eventIndex = 1;
         GetGameInfo()->eventScene[1] = 9;
         AfterAScreenWithoutDepthWrites();
         return std::unique_ptr<Scene>(std::make_unique<NextEventScene>());
     },
     150, {{0, '.', 30}}},
    // The raised rate's notice, then a team panel chosen by direction.
    {"character select", false,
     [] {
         FillTeams();
         SetProgramme(2, false, false);
         GameInfo* info = GetGameInfo();
         info->eventScene[0] = 9;
         info->eventMatches[0] = 3;
         info->progress.eventIndex = 0;
         info->progress.matchesPlayed = 1;
         info->ruleFlags[2] = 1;
         return std::unique_ptr<Scene>(std::make_unique<CharaSelectScene>());
     },
     60, {{0, '.', 65}, {1, 'X', 1}, {1, 'U', 10}}},
    {"game select, paused", false, [] { return std::unique_ptr<Scene>(std::make_unique<GameSelectScene>()); }, 10,
     {{0, 'P', 1}, {0, '.', 20}}},
    {"the score", false,
     [] {
         GetPlayerManager()->Reset();
         GetGameInfo()->progress.teamPoints[1] = 300;
         GetGameInfo()->progress.eventIndex = 1;
         AfterAScreenWithoutDepthWrites();
         return std::unique_ptr<Scene>(std::make_unique<ScoreScene>());
     },
     30, {{0, '.', 20}}},
};

// The hashes of a draw record (its number left out: a frame the device lost
// shifts the numbers) and of its picture.
std::string FrameHashes() {
    platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
    drawn.number = 0;
    std::uint64_t draws = 14695981039346656037ull, picture = 14695981039346656037ull;
    platform::headless::MixDrawnFrame(draws, drawn);
    for (std::uint32_t pixel : platform::headless::LastPresentedFrame().pixels)
        picture = (picture ^ pixel) * 1099511628211ull;
    return std::to_string(draws) + ' ' + std::to_string(picture);
}

// The screen's run in a child, upset as asked: a line a frame, "lost" for a
// frame that presented nothing (a load, or the device lost it).
std::vector<std::string> PlayScreen(const ScreenCase& c, Upset upset) {
    const std::string path = TemporaryFile();
    hmtest::RunInChild([&] {
        StartGame(4);
        std::vector<std::string> lines;
        // One frame; false once the scene has left.
        const auto frame = [&](Scene& scene) {
            const int presented = platform::headless::PresentedFrameCount();
            const int result = Frame(scene);
            lines.push_back(platform::headless::PresentedFrameCount() == presented ? "lost" : FrameHashes());
            return result == 0;
        };
        const std::unique_ptr<Scene> scene = c.prepare();
        ASSERT_TRUE(scene);
        bool going = true;
        for (int i = 0; i < c.before && going; ++i) going = frame(*scene);
        lines.push_back("upset");
        if (upset == Upset::kAltEnter) {
            platform::headless::PostAltEnter();
            MSG msg{};
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            EXPECT_EQ(GetGameInfo()->option.screenMode, 1);
        }
        // The next Present fails as a driver's internal error, which resets
        // the device.
        if (upset == Upset::kReset) platform::faults::Arm("IDirect3DDevice9::Present", D3DERR_DRIVERINTERNALERROR, 1);
        for (const Hold& h : c.after) {
            HoldPad(h.pad, h.key);
            for (int i = 0; i < h.frames && going; ++i) going = frame(*scene);
        }
        EXPECT_TRUE(hmtest::BoxTexts().empty()) << hmtest::BoxTexts()[0];
        std::ofstream out(path);
        for (const std::string& line : lines) out << line << '\n';
    });
    std::vector<std::string> lines = ReadLines(path);
    std::remove(path.c_str());
    return lines;
}

TEST(ScreenSwitch, EachMenuScreenDrawsOnAfterAltEnterOrADeviceResetAsItDidWithout) {
    ASSERT_FALSE(DataFolder().empty());
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> plain = PlayScreen(c, Upset::kNone);
        for (const Upset upset : {Upset::kAltEnter, Upset::kReset}) {
            if (upset == Upset::kAltEnter && c.altEnterShows) continue;
            SCOPED_TRACE(NameOf(upset));
            const std::vector<std::string> upsetRun = PlayScreen(c, upset);
            ASSERT_EQ(upsetRun.size(), plain.size());
            // Frames since the upset (0 before it), and those drawn otherwise.
            int since = 0, lost = 0, differing = 0;
            for (std::size_t i = 0; i < plain.size(); ++i) {
                if (plain[i] == "upset") {
                    ASSERT_EQ(upsetRun[i], "upset");
                    since = 1;
                    continue;
                }
                if (upsetRun[i] == "lost") {
                    lost += plain[i] != "lost";
                } else if (upsetRun[i] != plain[i] && differing++ == 0) {
                    ADD_FAILURE() << "frame " << since << " after the upset is drawn otherwise (draw record and "
                                  << "picture hashes " << upsetRun[i] << " against " << plain[i] << ")";
                }
                if (since > 0) ++since;
            }
            EXPECT_EQ(differing, 0) << "frames drawn otherwise";
            EXPECT_EQ(lost, upset == Upset::kReset ? 1 : 0) << "the frame whose Present failed";
        }
    }
}

}  // namespace
