// Mobrin (roster 7): quick three-cut combinations with B on the ground, in
// the air and with a field object of kind 2 in hand, and a chase strike
// (action 54): when a thrown object of hers has just struck an opponent, a
// B attack with forward held sends her dashing at that opponent to strike,
// the harder the farther it stood.  She has no landing special.
//
// Everything of a move lives in the move scratch, so nothing outlives an
// action.  Her computer player follows a thrown object's hit with B and
// cuts at near targets in the lane.  Main thread only.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

// Adds no field; the base's constructor leaves the scratch block cleared.
class KakutouCharaMobrin : public KakutouChara {
public:
    // The chase when a target is found, the base's follow-up next to a
    // staggering opponent, else the three-cut combination (12, or 13 with
    // a slide's speed).
    void GroundAttackB(PlayerRecord* record, int a) override;
    // Three cuts in the air, until she lands or meets a wall.
    void AirAttackB(PlayerRecord* record, int a) override;
    // Three cut groups with a kind-2 object; the base's swing with any
    // other; standing at once with empty hands.
    void ItemAttackB(PlayerRecord* record, int a) override;
    void AirItemAttackB(PlayerRecord* record, int a) override;
    // The chase strike at the player the ground B attack left in scratch
    // word 0; needs no player records.
    void SpecialMove54(PlayerRecord* record, int a, PlayerRecord* players) override;

private:
    // With forward held in the newest input word: the first player of
    // another side reeling or down, last struck by an object she threw,
    // in her depth band and at most 1000 ahead.  Else -1.
    int FindChaseTarget(PlayerRecord* record) const;
    void ComboCuts(PlayerRecord* record, const MotionState& state, bool air);
    void ObjectCuts(PlayerRecord* record, const MotionState& state, float factor);
    void SlashStreak(const PlayerRecord* record, const MotionState& state, int anim) const;
};

class BattleCPUMobrin : public BattleCPU {
public:
    // B+forward (the chase) after her thrown object struck the target from
    // 80 to 1000 ahead, else a lane cut near.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // In the air: B at an open target near in the lane, one in four.
    std::uint16_t AttackHook2(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
