// Bofla (roster 0) and ulbrosk (roster 5): two fighters whose special
// (action 58) starts with A while landing, through the shared check
// KakutouChara::SpecialOnButtonA.
//
// Bofla hops up in an uppercut, and may cancel an attack whose box has
// launched someone into a vanishing dive kick (action 55) that reappears
// behind the launched player; a kind-3 object it throws flies on its
// special path.  Ulbrosk rises, dives back, hangs a moment and lunges
// forward, the lunge chaining onto the rise's hit.  Both keep everything
// of a move in the move scratch, so nothing outlives an action.
//
// Their computer players press the buttons of these commands at chosen
// distances.  Main thread only.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

// Neither adds a field; the base's constructor leaves the scratch block
// cleared.
class KakutouCharaBofla : public KakutouChara {
public:
    // While landing: KakutouChara::SpecialOnButtonA.
    int CheckSpecialCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history) override;
    // The hopping uppercut.
    void SpecialMove58(PlayerRecord* record, int a) override;
    // A kind-3 object leaves the hands on its special path.
    void OnThrowItem(PlayerRecord* record) override;
    // 55 when down and a B press follow a hit of the current action that
    // launched another player; that player's index goes to scratch word 0.
    int CheckCancelCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history) override;
    // The vanishing dive kick.
    void SpecialMove55(PlayerRecord* record, int a) override;

private:
    // Frame 8 of the dive kick: behind the target, as far as the walls allow.
    static void ReappearBehind(MotionState& state, const MotionState& target);
};

class KakutouCharaUlbrosk : public KakutouChara {
public:
    // While landing: KakutouChara::SpecialOnButtonA.
    int CheckSpecialCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history) override;
    // The rise (phase 0), then the dive and the hang (phase 1), then the
    // lunge (phase 2); scratch word 1 holds the phase.
    void SpecialMove58(PlayerRecord* record, int a) override;

private:
    void SpecialHover(PlayerRecord* record, int a);
    void SpecialLunge(PlayerRecord* record, int a);
};

class BattleCPUBofla : public BattleCPU {
public:
    // While landing: A at a target ahead in the lane.
    std::uint16_t AttackHook3(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // Down + B at a target this player has just launched: the dive kick.
    std::uint16_t AttackHook4(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};

class BattleCPUUlbrosk : public BattleCPU {
public:
    // While landing: B at a target near in the lane.
    std::uint16_t AttackHook3(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
