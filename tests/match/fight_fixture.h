// The fight scene's tests on the generated data: the programme of a first
// event of one fight, player 0 a person, every team's first member the base
// fighter of roster i.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "chara/battle_cpu.h"
#include "chara/chara_open.h"
#include "chara/kakutou_chara.h"
#include "foundation/game_info.h"
#include "match/attack_list.h"
#include "match/field_object.h"
#include "match/player_manager.h"
#include "match/stage_set.h"

namespace fighttest {

// The same programme with player i playing roster rosters[i] and `humans`
// seats at the keys.
inline void SetUpRosters(const int (&rosters)[kPlayerCount], int humans) {
    GameInfo* info = GetGameInfo();
    info->eventScene[0] = 9;
    info->eventMatches[0] = 1;
    info->progress = GameProgress{};
    info->progress.scoreRate = 1.0f;
    info->humanPlayers = humans;
    PlayerManager* manager = GetPlayerManager();
    manager->Reset();
    for (int i = 0; i < kPlayerCount; ++i) {
        TeamRecord& team = manager->teams[i];
        CharaOpen().GetProfile(&team.members[0], rosters[i]);
        team.members[0].playerIndex = static_cast<std::int16_t>(i);
        team.members[0].hitPoints = team.members[0].maxHitPoints;
    }
    manager->AllocPlayers();
}

// Adds `object` to the current stage's objects, after the others.
inline void AddStageObject(const StageObject& object) {
    StageData* stage = GetStageSet()->Current();
    ASSERT_NE(stage, nullptr);
    auto objects = std::make_unique<StageObject[]>(stage->objectCount + 1);
    for (int i = 0; i < stage->objectCount; ++i) objects[i] = stage->objects[i];
    objects[stage->objectCount] = object;
    stage->objects = std::move(objects);
    ++stage->objectCount;
}

// A wall across the arena's whole depth at x, up to 150 high, added to the
// current stage.
inline void AddWall(float x) {
    StageObject wall{};
    wall.type = STAGE_AXIS_WALL;
    wall.x = x;
    wall.y = 16;
    wall.z = 100;
    wall.hasPayload = true;
    wall.payload.wall = {300, -150, 0};
    AddStageObject(wall);
}

// A box floor at height y from x to xMax across the arena's whole depth,
// added to the current stage.
inline void AddFloor(float x, float xMax, float y) {
    StageObject floor{};
    floor.type = STAGE_BOX_FLOOR;
    floor.x = x;
    floor.y = y;
    floor.z = 100;
    floor.hasPayload = true;
    floor.payload.box = {xMax, 400};
    AddStageObject(floor);
}

inline void SetUpTeams() { SetUpRosters({0, 1, 2, 3}, 1); }

// After the scene's load: every player the fighting base and every computer
// seat its base computer fighter, whatever the roster's rows make, for the
// tests of the scene's own rules and the base's moves.
inline void UseBaseFighters() {
    PlayerManager* manager = GetPlayerManager();
    for (int i = 0; i < kPlayerCount; ++i) {
        manager->behaviours[i] = std::make_unique<KakutouChara>();
        PlayerRecord* record = manager->GetRecord(i);
        if (record->cpu) record->cpu = std::make_unique<BattleCPU>();
    }
}

// What a throw from player 0's hand hands the object: in flight and
// striking from its next update, under a new attack id, 10 of damage.
inline void HandOverFromPlayer0(FieldObject* o) {
    o->inFlight = 1;
    o->attackOn = 1;
    o->launchPending = 1;
    o->owner = 0;
    o->attackId = GetAttackList()->NextId();
    o->damage = 10;
}

}  // namespace fighttest
