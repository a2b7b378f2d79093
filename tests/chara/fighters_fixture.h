// Base fighters on the fight stage for the fighting behaviour's tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

#include "chara/chara_open.h"
#include "chara/kakutou_chara.h"
#include "match/attack_list.h"
#include "match/field_object_list.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/support/harness.h"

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

// The four fighters' animation tables, so that blows find their hurt boxes.
inline void GiveAnimations() {
    for (int i = 0; i < kPlayerCount; ++i) CharaOpen().BuildAnimationTable(GetPlayerManager()->GetRecord(i), i);
}

// One update step of the players as a match runs it, with player i's input
// word words[i]: each chooses and runs its action, then the end-of-frame
// checks, the hits, the late update and the tokens; the step's boxes are
// gone afterwards, after `seen` has looked at them.
inline void Step(std::initializer_list<int> words = {}, const std::function<void()>& seen = {}) {
    PlayerManager* manager = GetPlayerManager();
    int w[kPlayerCount] = {};
    int i = 0;
    for (int word : words) w[i++] = word;
    for (int p = 0; p < kPlayerCount; ++p) {
        PlayerRecord* r = manager->GetRecord(p);
        CharaBehaviour* behaviour = manager->GetBehaviour(p);
        r->PushInput(static_cast<std::uint16_t>(w[p]), -1);
        const int chosen = r->state.inPlay ? behaviour->ChooseAction(r) : -1;
        behaviour->RunAction(r, manager->players.get(), chosen, 0);
    }
    manager->EndFrameAll();
    manager->HitTest();
    manager->LateUpdateAll();
    GetPickupList()->UpdateAll(nullptr, 4);
    if (seen) seen();
    GetAttackList()->DeleteAll();
}

// The four fighters with their animations; player 1 stands `gap` in front
// of player 0, its defence at level 5, so that a hit takes half its points.
inline void FaceToFace(float gap = 30) {
    KakutouChara* behaviours[4];
    SetUpPlayers(behaviours);
    GiveAnimations();
    PlayerRecord* victim = GetPlayerManager()->GetRecord(1);
    victim->state.x = GetPlayerManager()->GetRecord(0)->state.x + gap;
    victim->profile.ratings[6] = 5;
    GetAttackList()->DeleteAll();
    GetFieldObjectList()->Clear();
    GetPickupList()->Clear();
}

// Player 0 presses `press` once and the fight runs on until its action is
// over: the hit points player 1 lost.
inline float LossFromPress(int press, int frames = 40) {
    PlayerRecord* own = GetPlayerManager()->GetRecord(0);
    PlayerRecord* victim = GetPlayerManager()->GetRecord(1);
    const float before = victim->state.hitPoints;
    Step({press});
    for (int f = 1; f < frames && own->state.action != 0; ++f) Step();
    return before - victim->state.hitPoints;
}

// In a child on the fight stage, `each`(case, behaviours) for every case
// (named by its `name`) with four fresh fighters.
template <class Cases, class Each>
void ForEachCase(const Cases& cases, Each each) {
    titletest::DataFolder();
    hmtest::RunInChild([&cases, &each] {
        LoadArena();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            KakutouChara* behaviours[4];
            SetUpPlayers(behaviours);
            each(c, behaviours);
        }
    });
}

}  // namespace fighters
