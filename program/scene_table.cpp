// Which scene each scene id makes, and what goes between any two scenes.
// The program's own: the scene manager (foundation/scene_manager.h) runs
// whatever this names, and the scenes themselves stand on the shell, on the
// match play and on the characters, so only the program above them all
// knows every one.
#include "chara/race_cpu_data.h"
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
#include "match/kakutou_scene.h"
#include "match/race_scene.h"
#include "match/stage_set.h"

Scene* SceneManager::CreateScene(int id) {
    switch (id) {
    case 1: return new BootScene;
    case 2: return new TitleScene;
    case 3: return new TeamSelectScene;
    case 4: return new GameSelectScene;
    case 5: return new CharaSelectScene;
    case 6: return new RaceScene;
    case 9: return new KakutouScene;
    case 10: return new ScoreScene;
    case 11: return new ResultScene;
    case 13: return new StaffRollScene;
    case 12: return new NextEventScene;
    case 14: return new EndingScene;
    default: return nullptr;  // 7, 8, -1 and every other id
    }
}

void SceneManager::ReleaseBetweenScenes() {
    GetStageSet()->Destroy();
    GetRaceCPUDataSet()->Destroy();
}
