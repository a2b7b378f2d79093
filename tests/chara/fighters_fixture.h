// Base fighters on the fight stage for the fighting behaviour's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "chara/chara_open.h"
#include "chara/kakutou_chara.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"

namespace fighters {

// Inside a child: the devices and the fight stage.
inline void LoadArena() {
    titletest::StartTitle();
    StageSet* stage = GetStageSet();
    ASSERT_TRUE(stage->Create(1));
    stage->LoadKakutou();
}

// Four base fighters of rosters 0 to 3 on the floor at x 200, 300, 400,
// 500 and depth 200, facing right, with 100 hit points.
inline void SetUpPlayers(KakutouChara* behaviours[4]) {
    PlayerManager* manager = GetPlayerManager();
    manager->AllocPlayers();
    for (int i = 0; i < kPlayerCount; ++i) {
        PlayerRecord* record = manager->GetRecord(i);
        CharaOpen().GetProfile(&record->profile, i);
        record->profile.playerIndex = static_cast<std::int16_t>(i);
        auto behaviour = std::make_unique<KakutouChara>();
        behaviours[i] = behaviour.get();
        manager->behaviours[i] = std::move(behaviour);
        MotionState& s = record->state;
        s.inPlay = 1;
        s.hitPoints = 100;
        s.x = 200.0f + 100.0f * i;
        s.y = 0;
        s.z = 200;
        s.downFrames = -1;
        s.partner = -1;
        s.lastAttacker = -1;
        s.facingRight = 1;
    }
}

}  // namespace fighters
