/*
 * Plays the program through start-up, message loop and close on the headless platform, then checks
 * the window, devices, scenes and messages it leaves. Most tests fill a GameScript, whose onTurn
 * callback posts messages or arms faults at a chosen turn, and pass it to RunGame; the assertions
 * after it read the program's singletons and the platform's records. With no message waiting, turn
 * 0 runs the boot scene, so callbacks mostly act from turn 1 and call Park where no further scene
 * may load. A started game needs a posted close, or a failing message fetch, to end. Two tests
 * drive the scene manager directly instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/app_window.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/scene.h"
#include "foundation/scene_manager.h"
#include "frontend/chara_select_scene.h"
#include "frontend/ending_scene.h"
#include "frontend/game_select_scene.h"
#include "frontend/next_event_scene.h"
#include "frontend/result_scene.h"
#include "frontend/score_scene.h"
#include "frontend/staff_roll_scene.h"
#include "frontend/team_select_scene.h"
#include "frontend/title_scene.h"
#include "chara/race_cpu_data.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "match/race_scene.h"
#include "match/debug_overlay.h"
#include "platform/core/faults.h"
#include "platform/d3d/d3d9.h"
#include "platform/d3d/draw_record.h"
#include "platform/d3d/headless_frame.h"
#include "platform/text/d3dx9font.h"
#include "tests/support/harness.h"

namespace {

// Keeps the program without a scene from the next turn on (an id that
// creates none), so no later scene loads anything in the empty folder.
void Park() { GetSceneManager()->sceneId = 8; }

TEST(AppShell, OpensTheGameWindow) {
    hmtest::RunInChild([] {
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            if (turn == 1) platform::headless::PostWindowClose();
        };
        // RunGame returns 0 after a failed start too, so this alone does not show that the game
        // ran; the window checks below do.
        EXPECT_EQ(hmtest::RunGame(script), 0);

        WNDCLASSA c{};
        ASSERT_TRUE(platform::headless::DescribeClass("kv01Harumonaria", &c));
        EXPECT_EQ(c.style, CS_HREDRAW | CS_VREDRAW);
        EXPECT_EQ(c.lpfnWndProc, &AppWindow::WndProc);
        EXPECT_NE(c.hIcon, nullptr);
        EXPECT_EQ(c.hCursor, LoadCursorA(nullptr, IDC_ARROW));
        EXPECT_EQ(c.hbrBackground, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

        HWND window = GetAppWindow()->hwnd;
        ASSERT_EQ(window, platform::headless::FirstWindow());
        platform::headless::WindowInfo info;
        ASSERT_TRUE(platform::headless::DescribeWindow(window, &info)) << "closing does not destroy the window";
        EXPECT_EQ(info.className, "kv01Harumonaria");
        EXPECT_EQ(info.title, "Harumonaria ver1.00");
        // Compared as a whole, so an added sizing border or maximize box fails too: the window can
        // be moved and minimized but not resized.
        EXPECT_EQ(info.style, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
        EXPECT_EQ(info.clientWidth, 640);
        EXPECT_EQ(info.clientHeight, 480);
        // The device draws the same 640 × 480.
        const D3DPRESENT_PARAMETERS& p = GetGraphicsDevice()->presentParameters;
        EXPECT_EQ(p.BackBufferWidth, 640u);
        EXPECT_EQ(p.BackBufferHeight, 480u);
        // Centring uses the window's full width and not the 640 of its client area. On a screen
        // 1000 wide, a window 800 wide would sit at x 100.
        EXPECT_EQ(info.x, (GetSystemMetrics(SM_CXSCREEN) - info.width) / 2);
        EXPECT_EQ(info.y, (GetSystemMetrics(SM_CYSCREEN) - info.height) / 2);
        EXPECT_EQ(info.showCommand, SW_SHOWNORMAL);
        EXPECT_TRUE(info.updated);
        // A window procedure is handed a window handle and no object, so the window itself has to
        // carry the pointer to its AppWindow.
        EXPECT_EQ(GetWindowLongA(window, GWL_USERDATA), reinterpret_cast<LONG_PTR>(GetAppWindow()));
        EXPECT_TRUE(platform::headless::MessageBoxes().empty());
    });
}

TEST(AppShell, PreviousInstanceSkipsTheClassRegistration) {
    hmtest::RunInChild([] {
        hmtest::GameScript script;
        // Any non-null handle counts as a previous instance; the module's own is simply one at
        // hand.
        script.previousInstance = GetModuleHandleA(nullptr);
        EXPECT_EQ(hmtest::RunGame(script), 0);
        EXPECT_EQ(platform::faults::CallCount("RegisterClassA"), 0);
        // The one attempt fails because the class was never registered in this process. Start-up
        // then ends silently, without an error box.
        EXPECT_EQ(platform::faults::CallCount("CreateWindowExA"), 1) << "straight to the window";
        EXPECT_EQ(hmtest::TurnsRun(), 0) << "no class: start-up ends";
        EXPECT_TRUE(platform::headless::MessageBoxes().empty());
    });
}

TEST(AppShell, CloseEndsTheProgramWithExitCodeZero) {
    hmtest::RunInChild([] {
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            if (turn == 1) {
                Park();
                platform::headless::PostWindowClose();
            }
        };
        EXPECT_EQ(hmtest::RunGame(script), 0);
        // Turns count from 0, so turns 0, 1 and 2 make three. The close only queues the quit,
        // which is why one more turn is needed to fetch it.
        EXPECT_EQ(hmtest::TurnsRun(), 3) << "close handled in turn 1, quit fetched in turn 2";
    });
}

// A held Alt+Enter repeats its key-down; only a fresh press switches.
TEST(AppShell, AltEnterTogglesOncePerPressHoweverLongItIsHeld) {
    // The mode starts at 0, windowed, and each P flips it, while the number of resets equals the
    // number of P's. PRPRRR goes 0, 1, 0 with two resets, so a repeat wrongly counted would show
    // in the resets even where the final mode happened to match.
    const struct {
        const char* name;
        const char* keyDowns;  // P a press, R an auto-repeat
        int mode;
        int resets;
    } cases[] = {
        {"one press", "P", 1, 1},
        {"one press held through two repeats", "PRR", 1, 1},
        {"two presses, each held", "PRPRRR", 0, 2},
        {"three presses", "PPP", 1, 3},
        {"a repeat alone", "R", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            int resets = 0;
            hmtest::GameScript script;
            script.onTurn = [&](int turn) {
                if (turn != 1) return;
                Park();
                // The count so far is kept as a baseline, so that only resets caused by the keys
                // are compared below.
                resets = platform::faults::CallCount("IDirect3DDevice9::Reset");
                for (const char* k = c.keyDowns; *k; ++k) platform::headless::PostAltEnter(*k == 'R');
                PostMessageA(GetAppWindow()->hwnd, WM_SYSKEYDOWN, VK_F4, 0);  // other keys do nothing
                // Queued last, so the key messages ahead of it are handled before the program
                // ends.
                platform::headless::PostWindowClose();
            };
            EXPECT_EQ(hmtest::RunGame(script), 0);
            EXPECT_EQ(GetGameInfo()->option.screenMode, c.mode);
            // The device must agree with the option: mode 0 is windowed, mode 1 full screen.
            EXPECT_EQ(GetGraphicsDevice()->presentParameters.Windowed != FALSE, c.mode == 0);
            EXPECT_EQ(platform::faults::CallCount("IDirect3DDevice9::Reset") - resets, c.resets);
            EXPECT_EQ(hmtest::ReadBytes("Option.dat")[260], 0) << "the toggle does not write the file";
        });
    }
}

// The switch resets the device, which loses its render states and the
// debug font's glyphs: both are set up again.
TEST(AppShell, AltEnterResetsTheDeviceAndSetsUpItsStatesAndFontAgain) {
    hmtest::RunInChild([] {
        ID3DXFont* before = nullptr;
        int fontsMade = 0, resets = 0;
        hmtest::GameScript script;
        script.onTurn = [&](int turn) {
            if (turn == 1) {
                Park();
                before = GetDebugOverlay()->font.font;
                ASSERT_NE(before, nullptr);
                // The extra reference keeps the old font alive past the switch. The Release at the
                // end then returns 0 only if the program has dropped its own reference, and
                // reading the count there is not a use after free.
                before->AddRef();  // to see whether the switch lets go of it
                // A marker value the program does not use here; finding it after the switch would
                // mean the states had survived.
                GetGraphicsDevice()->device->SetRenderState(D3DRS_ALPHAREF, 77);
                fontsMade = platform::faults::CallCount("D3DXCreateFontA");
                resets = platform::faults::CallCount("IDirect3DDevice9::Reset");
                platform::headless::PostAltEnter();
            }
            // The close waits a turn, so the switch posted in turn 1 is handled first.
            if (turn == 2) platform::headless::PostWindowClose();
        };
        EXPECT_EQ(hmtest::RunGame(script), 0);
        EXPECT_EQ(platform::faults::CallCount("IDirect3DDevice9::Reset"), resets + 1);
        EXPECT_FALSE(platform::headless::PresentsWindowed());
        // Starts at 1 so that a GetRenderState that fails to write cannot pass for the expected 0.
        DWORD alphaRef = 1;
        GetGraphicsDevice()->device->GetRenderState(D3DRS_ALPHAREF, &alphaRef);
        EXPECT_EQ(alphaRef, 0u) << "render states set again";
        EXPECT_EQ(hmtest::SpriteStatesNotSetUp(GetGraphicsDevice()->device), std::vector<std::string>{});
        EXPECT_EQ(platform::faults::CallCount("D3DXCreateFontA"), fontsMade + 1);
        EXPECT_NE(GetDebugOverlay()->font.font, nullptr);
        // Checked again because the assertion inside the callback leaves only the callback, and
        // the test would otherwise go on to a null pointer.
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(before->Release(), 0u) << "the old font let go";
        EXPECT_TRUE(platform::headless::MessageBoxes().empty());
    });
}

TEST(AppShell, ActivationAcquiresAndDeactivationGivesUpTheDevices) {
    hmtest::RunInChild([] {
        hmtest::GameScript script;
        script.pads = 2;
        std::vector<std::string> seen;
        // One letter per device, the keyboard and then pads 0 and 1, in capitals while acquired:
        // "KPP" is all three held, "kpp" none.
        auto state = [&] {
            return std::string(platform::headless::KeyboardAcquired() ? "K" : "k") +
                   (platform::headless::PadAcquired(0) ? "P" : "p") + (platform::headless::PadAcquired(1) ? "P" : "p");
        };
        script.onTurn = [&](int turn) {
            if (turn == 1) {
                Park();
                seen.push_back(state());
                // Handled within this turn, after the callback returns, so its effect is first
                // seen by the sample at the start of the next turn.
                platform::headless::PostActivate(false);
            }
            if (turn == 2) {
                seen.push_back(state());
                platform::headless::PostActivate(true);
            }
            if (turn == 3) {
                seen.push_back(state());
                platform::headless::PostWindowClose();
            }
        };
        EXPECT_EQ(hmtest::RunGame(script), 0);
        EXPECT_EQ(seen, (std::vector<std::string>{"KPP", "kpp", "KPP"}));
    });
}

TEST(AppShell, NoSceneTurnRunsWhileMessagesKeepArriving) {
    hmtest::RunInChild([] {
        hmtest::GameScript script;
        std::vector<bool> keyFile;
        script.onTurn = [&](int turn) {
            // Key.dat appears once the boot scene has run, which makes it the sign of a scene
            // turn. Sampling comes at the start of a turn, so a file written during turn 5 first
            // shows at index 6. Index 7 is the last turn, which fetches the quit.
            keyFile.push_back(hmtest::FileExists("Key.dat"));
            // One message for each of turns 0 to 4 keeps the queue from being empty when the loop
            // looks, which holds the scene back.
            if (turn < 5) platform::headless::PostActivate(true);
            if (turn == 6) {
                Park();
                platform::headless::PostWindowClose();
            }
        };
        EXPECT_EQ(hmtest::RunGame(script), 0);
        // Turns 0 to 4 each handle one message; turn 5 runs the boot scene.
        EXPECT_EQ(keyFile, (std::vector<bool>{false, false, false, false, false, false, true, true}));
    });
}

TEST(AppShell, WithoutASceneTheLoopWaitsForMessages) {
    hmtest::RunInChild([] {
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            if (turn == 1) Park();
            if (turn == 21) platform::headless::PostWindowClose();
        };
        EXPECT_EQ(hmtest::RunGame(script), 0);
        // Turn 21 has the close waiting, so it does not wait. The zero sleep below shows that
        // idling blocks on the queue rather than polling with a timer.
        EXPECT_EQ(platform::headless::WaitMessageCount(), 20) << "one wait in each idle turn 1 to 20";
        EXPECT_EQ(platform::headless::TotalSleptMs(), 0u);
    });
}

TEST(AppShell, FailingGetMessageEndsTheProgramAfterItsMessage) {
    hmtest::RunInChild([] {
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            if (turn == 1) {
                Park();
                // GetMessageA reports an error as -1, which a plain test for non-zero would take
                // for an ordinary message.
                platform::faults::Arm("GetMessageA", -1, 1);
                // Gives the loop something to fetch; parked with an empty queue it would wait and
                // not reach the armed call.
                platform::headless::PostActivate(true);
            }
        };
        hmtest::RunGame(script);
        // Turns 0 and 1: the loop ends in the very turn the fetch fails, with no close posted.
        EXPECT_EQ(hmtest::TurnsRun(), 2);
        auto boxes = platform::headless::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "ERROR!");
        EXPECT_EQ(boxes[0].text, "メッセージ取得失敗");
        EXPECT_EQ(boxes[0].type & MB_ICONERROR, MB_ICONERROR);
    });
}

TEST(AppShell, EveryStartUpFailureEndsTheProgramAfterItsMessage) {
    // Faults on a pad call need at least one pad connected to be reached, hence the pads column.
    // With two pads the failure must still give a single message. Texts are compared exactly,
    // including the leading space in the axis message.
    const struct {
        const char* fault;
        int pads;
        const char* box;  // null: no message
    } cases[] = {
        {"RegisterClassA", 0, nullptr},
        {"CreateWindowExA", 0, nullptr},
        {"DirectInput8Create", 0, "DirectInputオブジェクト作成失敗。"},
        {"IDirectInput8::CreateDevice/keyboard", 0, "キーボードデバイス取得失敗。"},
        {"IDirectInputDevice8::SetDataFormat/keyboard", 0, "キーボードフォーマット設定失敗。"},
        {"IDirectInputDevice8::SetCooperativeLevel/keyboard", 0, "キーボード協調モード設定失敗。"},
        {"IDirectInput8::EnumDevices", 0, "ジョイスティックの列挙失敗。"},
        {"IDirectInputDevice8::SetDataFormat/pad", 1, "ジョイスティックデータフォーマット失敗。"},
        {"IDirectInputDevice8::SetCooperativeLevel/pad", 2, "ジョイスティック強調モード設定失敗。"},
        {"IDirectInputDevice8::EnumObjects/pad", 1, " 軸モード、範囲設定失敗。"},
        {"Direct3DCreate9", 0, "Direct3Dの作成に失敗しました"},
        {"IDirect3D9::CreateDevice", 0, "Direct3Dデバイスの生成に失敗しました"},
        {"DirectSoundCreate8", 0, "DirectSoundオブジェクト作成失敗。"},
        {"IDirectSound8::SetCooperativeLevel", 0, "DirectSound強調レベル設定失敗。"},
        {"IDirect3DDevice9::SetRenderState", 0, "Zバッファ設定失敗"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        hmtest::RunInChild([&] {
            // The two cases without a message are the window class and the window, whose calls do
            // not return an HRESULT; they are armed with 1 instead of E_FAIL.
            platform::faults::Arm(c.fault, c.box ? E_FAIL : 1);
            hmtest::GameScript script;
            script.pads = c.pads;
            EXPECT_EQ(hmtest::RunGame(script), 0);
            EXPECT_EQ(hmtest::TurnsRun(), 0) << "the main loop never runs";
            auto boxes = platform::headless::MessageBoxes();
            if (!c.box) {
                EXPECT_TRUE(boxes.empty());
                // Leaves the lambda for this case only; the loop goes on with the next one.
                return;
            }
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "ERROR!");
            EXPECT_EQ(boxes[0].text, c.box);
            EXPECT_EQ(boxes[0].type & MB_ICONERROR, MB_ICONERROR);
        });
    }
}

// The debug overlay's font, made at start-up: lines 12 high, and tab stops
// eight average widths of 6 apart.
TEST(AppShell, TheDebugFontIsTwelveHighAndSixWide) {
    hmtest::RunInChild([] {
        INT lineHeight = 0;
        platform::headless::DrawnFrame drawn;
        hmtest::GameScript script;
        script.onTurn = [&](int turn) {
            if (turn != 1) return;
            Park();
            ID3DXFont* font = GetDebugOverlay()->font.font;
            ASSERT_NE(font, nullptr);
            IDirect3DDevice9* device = GetGraphicsDevice()->device;
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
            device->BeginScene();
            // The second string starts 100 lower, so the two draws can be told apart and cannot
            // overlap.
            RECT plain{0, 0, 640, 480}, tabbed{0, 100, 640, 480};
            lineHeight = font->DrawTextA(nullptr, "X", -1, &plain, DT_EXPANDTABS, 0xFFFFFFFFu);
            font->DrawTextA(nullptr, "\tX", -1, &tabbed, DT_EXPANDTABS, 0xFFFFFFFFu);
            device->EndScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
            // Read straight after this Present, before the program's own loop can present another
            // frame over it.
            drawn = platform::headless::LastDrawnFrame();
            platform::headless::PostWindowClose();
        };
        EXPECT_EQ(hmtest::RunGame(script), 0);
        // DrawTextA returns the height of the text drawn, which for a single line is the line
        // height.
        EXPECT_EQ(lineHeight, 12);
        ASSERT_EQ(drawn.draws.size(), 2u);
        // Both strings draw the same glyph, so its own offset cancels out and the tab alone is
        // left: 8 times 6 is 48 pixels.
        EXPECT_FLOAT_EQ(drawn.draws[1].Left() - drawn.draws[0].Left(), 8 * 6);
        EXPECT_FLOAT_EQ(drawn.draws[1].Top() - drawn.draws[0].Top(), 100);
    });
}

// Every scene id makes its own scene, and the ids between them none.
TEST(AppShell, EachSceneIdMakesItsScene) {
    hmtest::RunInChild([] {
        // Ids 7 and 8 fall between scenes, and Park relies on 8 staying empty; 0, -1 and 15 lie
        // just outside the range.
        const struct {
            int id;
            const std::type_info* scene;  // null: none
        } cases[] = {
            {1, &typeid(BootScene)},        {2, &typeid(TitleScene)},      {3, &typeid(TeamSelectScene)},
            {4, &typeid(GameSelectScene)},  {5, &typeid(CharaSelectScene)}, {6, &typeid(RaceScene)},
            {7, nullptr},                   {8, nullptr},                  {9, &typeid(KakutouScene)},
            {10, &typeid(ScoreScene)},      {11, &typeid(ResultScene)},    {12, &typeid(NextEventScene)},
            {13, &typeid(StaffRollScene)},  {14, &typeid(EndingScene)},    {15, nullptr},
            {0, nullptr},                   {-1, nullptr},
        };
        for (const auto& c : cases) {
            // The caller owns what CreateScene returns, so each scene is deleted before the next
            // is made.
            const std::unique_ptr<Scene> scene(GetSceneManager()->CreateScene(c.id));
            if (!c.scene) {
                EXPECT_EQ(scene, nullptr) << c.id;
                continue;
            }
            ASSERT_NE(scene, nullptr) << c.id;
            // On a reference to a polymorphic object typeid gives the dynamic type, so a different
            // class derived from Scene does not pass.
            const Scene& made = *scene;
            EXPECT_EQ(typeid(made), *c.scene) << c.id;
        }
    });
}

// The program says whether it started up (its exit code hangs on it): after
// a start and a close it did, after a failed start it did not.
TEST(AppShell, TheProgramSaysWhetherItStartedUp) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed start" : "start");
        hmtest::RunInChild([fails] {
            if (fails) platform::faults::Arm("CreateWindowExA", 1);
            hmtest::GameScript script;
            // Not called when the start fails, since the loop is never entered; RunGame then
            // returns without needing the close.
            script.onTurn = [](int turn) {
                if (turn != 0) return;
                Park();
                platform::headless::PostWindowClose();
            };
            EXPECT_EQ(hmtest::RunGame(script), 0);
            // RunGame gives 0 in both cases, so this is what tells a failed start from a normal
            // close.
            EXPECT_EQ(WinMainStartedUp(), !fails);
        });
    }
}

// A scene's end destroys the stages and the race's computer data it leaves,
// before the next scene is made.
TEST(AppShell, AScenesEndDestroysItsStagesAndTheRacesComputerData) {
    hmtest::RunInChild([] {
        // A scene that is over after one call: the id Run returns becomes the manager's next
        // sceneId, and 8 makes no scene to follow it.
        struct EndsAtOnce : Scene {
            int Run() override { return 8; }
        };
        // Both sets must be filled beforehand, or the checks after Tick would prove nothing about
        // the clean-up.
        ASSERT_TRUE(GetStageSet()->Create(1));
        ASSERT_TRUE(GetRaceCPUDataSet()->Create(1));
        SceneManager* scenes = GetSceneManager();
        scenes->Init();
        // Installed by hand after Init, with created set, so that Tick runs this scene instead of
        // making one from the scene id.
        scenes->scene = new EndsAtOnce;
        scenes->created = true;
        scenes->Tick();
        EXPECT_EQ(scenes->sceneId, 8);
        // Create doubles as the probe here: its success is taken to mean that the earlier contents
        // are gone.
        EXPECT_TRUE(GetStageSet()->Create(1)) << "no stages left";
        EXPECT_TRUE(GetRaceCPUDataSet()->Create(1)) << "no course data left";
    });
}

// The boot, reading the settings, empties every team of what a programme
// left in them.
TEST(AppShell, TheBootEmptiesTheTeams) {
    hmtest::RunInChild([] {
        PlayerManager* players = GetPlayerManager();
        // Starts from a known state, then dirties one field in each of the four teams, so clearing
        // a single team or a single field is not enough to pass.
        players->Reset();
        players->teams[2].members[3].rosterIndex = 7;
        players->teams[1].memberPoints[4] = 30;
        players->teams[3].activeMember = 2;
        players->teams[0].memberMatches[1] = 3;
        bool checked = false;
        hmtest::GameScript script;
        script.onTurn = [&](int) {
            // Scene id 2, the title, means the boot has finished. Parking at that point keeps the
            // title from loading in the empty folder.
            if (checked || GetSceneManager()->sceneId != 2) return;
            checked = true;
            Park();
            // An empty place is -1 rather than 0, since 0 is a roster index in its own right; the
            // points, matches and active member go back to 0.
            EXPECT_EQ(players->teams[2].members[3].rosterIndex, -1);
            EXPECT_EQ(players->teams[1].memberPoints[4], 0);
            EXPECT_EQ(players->teams[3].activeMember, 0);
            EXPECT_EQ(players->teams[0].memberMatches[1], 0);
            platform::headless::PostWindowClose();
        };
        EXPECT_EQ(hmtest::RunGame(script), 0);
        // Without this, a run that ended before reaching the title would pass with none of the
        // checks made.
        EXPECT_TRUE(checked);
    });
}

}  // namespace
