// Vask and pelutu, who both fight with one special on action 56, and their
// computer players.
//
// Vask (roster 14) turns her B attacks in the air and out of a dash into a
// spinning leap that lasts until she lands; every strike throws her up
// again with fresh attack ids, so one spin can strike the same player
// several times.  Pelutu (roster 25) charges by holding B: letting go after
// 180 frames starts a rush across the arena, which B held again from its
// frame 31 cuts short; her computer player asks for the rush directly
// through the request value.  Main thread only, like the fighting base.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

class KakutouCharaVask : public KakutouChara {
public:
    KakutouCharaVask() = default;

    // Action 56: a strike of this step's spin or fall box bounces her up
    // and renews both ids; then the base's late update.
    void LateUpdate(PlayerRecord* record) override;
    // Out of a dash or skid the spin leaps from the ground; else the base's B.
    void GroundAttackB(PlayerRecord* record, int a) override;
    // Always the spin, keeping the jump's speeds.
    void AirAttackB(PlayerRecord* record, int a) override;
    // The spin (action 56); begun only by the two B entries above.
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;

private:
    // The spin's start shared by both entries: the state (speeds already in
    // the scratch block) in action 56, airborne, with two new ids; written
    // back and run for its first frame.
    void StartSpin(PlayerRecord* record, MotionState& state);
};

class KakutouCharaPelutu : public KakutouChara {
public:
    KakutouCharaPelutu() = default;

    // Counts the frames B is held; letting go after 180 or more starts the
    // rush.  Then the base's bookkeeping.
    void AfterAction(PlayerRecord* record) override;
    // 56 when a computer player asks for the rush, else -1.
    int CheckPriorityCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                             int requested) override;
    // The rush; it begins only standing, walking, dashing or skidding on
    // the ground, and nothing happens otherwise.
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;

    // Frames B has been held without a break; lives for the whole match.
    std::int16_t chargeCounter = 0;
};

class BattleCPUVask : public BattleCPU {
public:
    // The base's empty-handed attacks, with B reaching 64 further out of a dash.
    std::uint16_t Melee(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // Steers the spin toward the destination.
    std::uint16_t Steer56Hook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};

class BattleCPUPelutu : public BattleCPU {
public:
    // Counts the frames since her last B attack, item B attack or rush,
    // then plans as the base does.
    bool Plan(PlayerRecord* record, PlayerRecord* players) override;
    // Asks for the rush (request 56) on a target in the lane ahead once the
    // count allows it; presses nothing itself.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // B during the rush once she is at or past the destination, or deep in
    // the arena: it cuts the rush short.
    std::uint16_t Steer56Hook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;

    // Frames since the last of those attacks, counted in Plan.
    std::int16_t chargeCounter = 0;
};
