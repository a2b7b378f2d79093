// The program's start-up and main loop.
#include "chara/race_cpu_data.h"
#include "foundation/error_box.h"
#include "foundation/app_window.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/message_loop.h"
#include "foundation/scene_manager.h"
#include "foundation/sound_device.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_renderer.h"
#include "match/attack_list.h"
#include "match/debug_overlay.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"

namespace {

constexpr const char* kClassName = "kv01Harumonaria";
constexpr const char* kTitle = "Harumonaria ver1.00";
bool g_startedUp = false;

// Calling a getter makes its object on the first call, so these calls settle which instances exist
// before start-up and in what order. The debug overlay and the stage set are not asked for here
// and come into being at their own first use.
void CreateSingleInstances() {
    GetAppWindow();
    GetGraphicsDevice();
    GetInputDevices();
    GetSoundDevice();
    GetSceneManager();
    GetSpriteRenderer();
    GetAttackList();
    GetPlayerManager();
    GetEffectManager();
    GetFrameTimer();
    GetSoundEffectBank();
    GetGameInfo();
    GetPickupList();
    GetFieldObjectList();
    GetRaceCPUDataSet();
}

// Window, devices and render states; false at the first step that fails
// (each device step has shown its own message).
bool StartUp(HINSTANCE instance, HINSTANCE previousInstance, int showCommand) {
    // The order matters: the window comes first because graphics, keyboard, joystick and sound are
    // all given its handle, and the sprite renderer comes last because it needs the finished
    // graphics device.
    AppWindow* window = GetAppWindow();
    // Win32 passes a null previousInstance, so the class is registered on each run before Create
    // uses its name.
    if (!previousInstance && !window->RegisterWindowClass(instance, kClassName, 0)) return false;
    if (!window->Create(instance, kClassName, kTitle, showCommand)) return false;
    GraphicsDevice* graphics = GetGraphicsDevice();
    if (!graphics->Create(window->hwnd, 640, 480)) return false;
    if (!InitDInput(instance)) return false;
    if (!InitKeyDevice(window->hwnd)) return false;
    if (!InitJoyDevice(window->hwnd)) return false;
    if (!GetSoundDevice()->Init(window->hwnd)) return false;
    if (!GetSpriteRenderer()->InitRenderState(graphics->device)) return false;
    return true;
}

}  // namespace

// Tells a failed start from a normal exit, since WinMain can return 0 for both.
bool WinMainStartedUp() { return g_startedUp; }

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR, int showCommand) {
    CreateSingleInstances();
    g_startedUp = false;
    if (!StartUp(instance, previousInstance, showCommand)) return 0;
    g_startedUp = true;
    GetSceneManager()->Init();
    // Asks Windows for one-millisecond timer resolution.
    timeBeginPeriod(1);
    GetDebugOverlay()->CreateFont(GetGraphicsDevice()->device, 6, 12);

    // One message per turn; the scene manager runs only when the queue is
    // empty.  While no scene exists the loop sleeps until a message comes.
    MSG msg{};
    for (;;) {
        const MessageTurn turn = DispatchWaitingMessage(&msg);
        if (turn == MessageTurn::Quit) break;
        // Going straight back empties the queue before the next tick, so a burst of messages
        // delays the scene instead of piling up.
        if (turn == MessageTurn::Handled) continue;
        SceneManager* scenes = GetSceneManager();
        scenes->Tick();
        if (scenes->Idle()) WaitMessage();
    }
    // For WM_QUIT, wParam holds the code given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}
