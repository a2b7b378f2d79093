// The getters of the game's single instances, of every folder: here with
// the program, which sees them all.  Each instance is made on first use and
// lives until the process ends.
#include "chara/race_cpu_data.h"
#include "foundation/app_window.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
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
#include "match/stage_set.h"

namespace {
// One object of T for the whole run, made by its first getter call.
template <typename T>
T* Single() {
    static T* instance = new T();
    return instance;
}
}  // namespace

AppWindow* GetAppWindow() { return Single<AppWindow>(); }
GraphicsDevice* GetGraphicsDevice() { return Single<GraphicsDevice>(); }
SoundDevice* GetSoundDevice() { return Single<SoundDevice>(); }
SceneManager* GetSceneManager() { return Single<SceneManager>(); }
GameInfo* GetGameInfo() { return Single<GameInfo>(); }
PlayerManager* GetPlayerManager() { return Single<PlayerManager>(); }
EffectManager* GetEffectManager() { return Single<EffectManager>(); }
RaceCPUDataSet* GetRaceCPUDataSet() { return Single<RaceCPUDataSet>(); }
SoundEffectBank* GetSoundEffectBank() { return Single<SoundEffectBank>(); }
FrameTimer* GetFrameTimer() { return Single<FrameTimer>(); }
SpriteRenderer* GetSpriteRenderer() { return Single<SpriteRenderer>(); }
AttackList* GetAttackList() { return Single<AttackList>(); }
PickupList* GetPickupList() { return Single<PickupList>(); }
FieldObjectList* GetFieldObjectList() { return Single<FieldObjectList>(); }
DebugOverlay* GetDebugOverlay() { return Single<DebugOverlay>(); }
StageSet* GetStageSet() { return Single<StageSet>(); }
