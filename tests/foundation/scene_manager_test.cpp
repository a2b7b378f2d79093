/*
 * Scripted scenes run through a scene manager one tick at a time, and each creation, frame,
 * destruction and stream release is written to one shared log, which the tests compare entry by
 * entry, so a change of order fails as surely as a lost call. A scene's result steers the manager:
 * 0 keeps the scene, any other value ends it and becomes the next scene id. The later tests do
 * without the manager: they arm device faults around a bare scene's present and check the render
 * states and the font, then run the boot scene and look at the files it leaves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/debug_font.h"
#include "foundation/graphics_device.h"
#include "foundation/scene.h"
#include "foundation/scene_manager.h"
#include "foundation/stream_sound.h"
#include "platform/core/clock.h"
#include "chara/race_cpu_data.h"
#include "match/debug_overlay.h"
#include "match/stage_set.h"
#include "platform/d3d/d3d9.h"
#include "platform/text/d3dx9font.h"
#include "tests/support/harness.h"

namespace {

// Shared by the streams, the scenes and the manager below, so their entries stand in true call
// order. SetUp and Turns empty it; entries made in between stay.
std::vector<std::string> g_log;

class LoggedStream : public StreamSoundData {
public:
    explicit LoggedStream(std::string name) : name_(std::move(name)) {}
    ~LoggedStream() override { g_log.push_back("delete " + name_); }
    // Only records the call and does not pass it to the base class, so a test sees the stop and
    // the delete as two separate entries.
    void StopRewind() override { g_log.push_back("stop " + name_); }

private:
    std::string name_;
};

// A scene that answers a script of results, one per frame.
class ScriptedScene : public Scene {
public:
    ScriptedScene(int id, std::vector<int> results) : id_(id), results_(std::move(results)) {}
    ~ScriptedScene() override { g_log.push_back("destroy " + std::to_string(id_)); }
    int Run() override {
        // The stream is looked at before the hook runs: a stream that a scene gives itself in its
        // first frame is not shown, one handed to it before that frame is.
        g_log.push_back("run " + std::to_string(id_) + (stream ? " with stream" : ""));
        // The hook runs before the result is read, so what it sets on the scene is in place when
        // that result ends the scene.
        if (onRun) onRun(this);
        // A used-up script goes on answering 0, so the scene stays.
        if (frame_ >= results_.size()) return 0;
        return results_[frame_++];
    }
    std::function<void(Scene*)> onRun;

private:
    int id_;
    std::vector<int> results_;
    std::size_t frame_ = 0;
};

class TestSceneManager : public SceneManager {
public:
    // An id without a script yields null before anything is logged, so a "create" entry stands for
    // a real scene. The caller owns what is returned.
    Scene* CreateScene(int id) override {
        auto it = scripts.find(id);
        if (it == scripts.end()) return nullptr;
        g_log.push_back("create " + std::to_string(id));
        auto* scene = new ScriptedScene(id, it->second);
        if (onRun.count(id)) scene->onRun = onRun[id];
        return scene;
    }
    std::map<int, std::vector<int>> scripts;
    std::map<int, std::function<void(Scene*)>> onRun;
};

class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        hmtest::ResetHeadless();
        g_log.clear();
        manager.Init();
    }
    void TearDown() override {
        // A scene still running at the end of a test is deleted here, before the platform is
        // reset, because its destructor may still stop a stream and sleep on the headless clock.
        delete manager.scene;
        manager.scene = nullptr;
        platform::headless::ResetAll();
    }
    // Returns the log of these n ticks alone. The "turn" marks show in which tick an entry fell,
    // and that a tick did nothing when two marks stand side by side.
    std::vector<std::string> Turns(int n) {
        g_log.clear();
        for (int i = 0; i < n; ++i) {
            g_log.push_back("turn");
            manager.Tick();
        }
        return g_log;
    }
    TestSceneManager manager;
};

TEST_F(SceneManagerTest, TheNextSceneIsCreatedOneTurnLater) {
    manager.scripts[1] = {2};
    manager.scripts[2] = {0, 3};
    // Scene 1 answers 2 and is destroyed in its own turn; scene 2 comes a turn later, answers 0,
    // then 3. No scene has id 3, so the fourth turn logs nothing.
    EXPECT_EQ(Turns(4), (std::vector<std::string>{"turn", "create 1", "run 1", "destroy 1", "turn", "create 2", "run 2",
                                                  "turn", "run 2", "destroy 2", "turn"}));
    EXPECT_EQ(manager.sceneId, 3);
    EXPECT_EQ(manager.scene, nullptr);
    EXPECT_TRUE(manager.Idle());
}

TEST_F(SceneManagerTest, IdsWithoutASceneLeaveTheManagerIdle) {
    for (int id : {7, 8, -1, 4, 15}) {
        // Init puts the manager back to scene 1 for each id, and the new script map leaves 1 as
        // the only id with a scene.
        manager.Init();
        manager.scripts = {{1, {id}}};
        Turns(1);
        EXPECT_FALSE(manager.Idle()) << "the switching turn itself is not idle";
        EXPECT_EQ(Turns(3), (std::vector<std::string>{"turn", "turn", "turn"})) << id;
        EXPECT_TRUE(manager.Idle()) << id;
        EXPECT_FALSE(manager.created);
        EXPECT_EQ(manager.sceneId, id);
    }
}

// The stages and the race course data belong to no scene: they go at every
// change of scene, and stay while the scene runs on.
TEST_F(SceneManagerTest, TheStagesAndCourseDataGoAtEverySceneChange) {
    auto make = [](Scene*) {
        // The hook runs in every frame of its scene, so it drops what the frame before made before
        // creating again.
        GetStageSet()->Destroy();
        GetRaceCPUDataSet()->Destroy();
        ASSERT_TRUE(GetStageSet()->Create(1));
        ASSERT_TRUE(GetRaceCPUDataSet()->Create(1));
    };
    manager.scripts[1] = {0, 6};
    manager.scripts[6] = {0, 9};
    manager.onRun[1] = make;
    manager.onRun[6] = make;
    Turns(1);
    EXPECT_NE(GetStageSet()->stages, nullptr) << "kept while the scene runs on";
    EXPECT_NE(GetRaceCPUDataSet()->Data(), nullptr);
    for (int id : {6, 9}) {
        Turns(1);  // the switching frame: the scene makes them anew, then returns its next id
        EXPECT_EQ(manager.sceneId, id);
        EXPECT_EQ(GetStageSet()->stages, nullptr) << id;
        EXPECT_EQ(GetRaceCPUDataSet()->Data(), nullptr) << id;
        // Scene 9 has no script, so only scene 6 gets the extra turn. That turn uses up its 0, and
        // the loop's next turn reads the 9.
        if (id == 6) {
            Turns(1);  // scene 6 makes its own
            EXPECT_NE(GetStageSet()->stages, nullptr);
        }
    }
}

TEST_F(SceneManagerTest, AHandedOnStreamArrivesBeforeTheFirstFrameAndIsReleasedWithItsScene) {
    auto* fanfare = new LoggedStream("fanfare");
    manager.scripts[9] = {10};
    manager.scripts[10] = {0, 12};
    manager.onRun[9] = [fanfare](Scene* s) {
        s->stream = fanfare;
        s->handOnStream = true;
    };
    manager.sceneId = 9;
    // Nothing is stopped between "destroy 9" and "create 10", as the stream is on its way.
    // "destroy 10" precedes the stop because the derived destructor logs before the base one
    // releases the stream.
    EXPECT_EQ(Turns(3), (std::vector<std::string>{"turn", "create 9", "run 9", "destroy 9", "turn", "create 10",
                                                  "run 10 with stream", "turn", "run 10 with stream", "destroy 10",
                                                  "stop fanfare", "delete fanfare"}));
    EXPECT_EQ(manager.handedOnStream, nullptr);
}

TEST_F(SceneManagerTest, AStreamThatIsNotHandedOnIsReleasedWithItsScene) {
    manager.scripts[5] = {6};
    manager.scripts[6] = {0};
    manager.onRun[5] = [](Scene* s) { s->stream = new LoggedStream("music"); };
    manager.sceneId = 5;
    EXPECT_EQ(Turns(2), (std::vector<std::string>{"turn", "create 5", "run 5", "destroy 5", "stop music",
                                                  "delete music", "turn", "create 6", "run 6"}));
}

TEST_F(SceneManagerTest, DestructorWaitsWhileTheRefillIsBusy) {
    auto* music = new LoggedStream("music");
    music->busy = true;
    int polls = 0;
    // Plays the refill's part: the third clock step ends it. The test for exactly 3 also keeps
    // later steps from touching the stream once it is deleted.
    const int id = platform::headless::AddClockListener([&](DWORD, DWORD) {
        if (++polls == 3) music->busy = false;
    });
    platform::headless::ResetSleepRecord();
    {
        // The inner block ends the scene's life here, so the destructor's sleeps are counted
        // before the listener goes.
        Scene scene;
        scene.stream = music;
    }
    platform::headless::RemoveClockListener(id);
    EXPECT_EQ(platform::headless::TotalSleptMs(), 60u) << "three 20 ms polls";
    EXPECT_EQ(g_log, (std::vector<std::string>{"stop music", "delete music"}));
}

DWORD RenderState(D3DRENDERSTATETYPE state) {
    DWORD value = 0;
    GetGraphicsDevice()->device->GetRenderState(state, &value);
    return value;
}

TEST(ScenePresent, SetsUpAgainWhatEachDeviceResultAsks) {
    constexpr HRESULT kNone = 1;  // not armed
    const struct {
        const char* what;
        HRESULT present, cooperative, reset;
        bool fontHeld;
        int result;
        bool statesSetAgain, fontMadeAgain, fontReleased;
    } cases[] = {
        {"presented", kNone, kNone, kNone, true, 0, false, false, false},
        {"reset", D3DERR_DRIVERINTERNALERROR, kNone, kNone, true, 0, true, true, true},
        {"reset after a loss", D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, kNone, true, 0, true, true, true},
        {"reset with no font held", D3DERR_DRIVERINTERNALERROR, kNone, kNone, false, 0, true, true, false},
        {"still lost", D3DERR_DEVICELOST, D3DERR_DEVICELOST, kNone, true, 0, false, false, true},
        {"fatal", D3DERR_DRIVERINTERNALERROR, kNone, D3DERR_INVALIDCALL, true, -1, false, false, false},
    };
    hmtest::RunInChild([&] {
        hmtest::StartWindowAndDevice();
        DebugFont& font = GetDebugOverlay()->font;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // An earlier case can leave the font released, as "still lost" does before "fatal". It
            // is made before ClearAll, so that this creation does not count as one of Present's.
            if (c.fontHeld && !font.font) {
                ASSERT_TRUE(GetDebugOverlay()->CreateFont(GetGraphicsDevice()->device, 6, 12));
            }
            if (!c.fontHeld) font.Release();
            ID3DXFont* before = font.font;
            if (before) before->AddRef();  // to see whether the scene lets go of it
            // A marker unlike the 0 that the set-up writes: 77 read back means that the states
            // were not set up again.
            GetGraphicsDevice()->device->SetRenderState(D3DRS_ALPHAREF, 77);
            platform::faults::ClearAll();
            if (c.present != kNone) platform::faults::Arm("IDirect3DDevice9::Present", c.present, 1);
            if (c.cooperative != kNone) platform::faults::Arm("IDirect3DDevice9::TestCooperativeLevel", c.cooperative, 1);
            if (c.reset != kNone) platform::faults::Arm("IDirect3DDevice9::Reset", c.reset, 1);

            Scene scene;
            EXPECT_EQ(scene.Present(), c.result);
            // ALPHAREF tells whether the states were set up, not whether a
            // reset lost them: its reset value is the one set up.
            EXPECT_EQ(RenderState(D3DRS_ALPHAREF), c.statesSetAgain ? 0u : 77u);
            EXPECT_EQ(hmtest::SpriteStatesNotSetUp(GetGraphicsDevice()->device), std::vector<std::string>{});
            EXPECT_EQ(platform::faults::CallCount("D3DXCreateFontA"), c.fontMadeAgain ? 1 : 0);
            // A font is there afterwards if a new one was made, or if the old one was held and not
            // let go, as in "fatal", where the reset itself fails.
            EXPECT_EQ(font.font != nullptr, c.fontMadeAgain || (c.fontHeld && !c.fontReleased));
            if (before) {
                // Gives back the test's own reference. The count left is 0 if the scene let go of
                // the font, and 1 if the overlay still holds it.
                EXPECT_EQ(before->Release(), c.fontReleased ? 0u : 1u);
            }
        }
    });
}

TEST(BootScene, LoadsTheSettingsAndGoesToTheTitle) {
    hmtest::RunInChild([] {
        BootScene boot;
        EXPECT_EQ(boot.subState, 0);
        EXPECT_EQ(boot.stream, nullptr);
        EXPECT_FALSE(boot.handOnStream);
        EXPECT_EQ(boot.Run(), 2);
        // Four key records of 14 bytes each make the 56.
        EXPECT_EQ(hmtest::ReadBytes("Key.dat").size(), 56u);
        EXPECT_EQ(hmtest::ReadBytes("Option.dat").size(), 284u);
    });
}

}  // namespace
