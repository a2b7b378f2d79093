// Triml and bimeso, whose B attack takes a second form when forward is held
// as it begins, and their computer players.
//
// Triml (roster 3) charges it: holding B winds up through five strength
// levels, letting go (or the 450th frame held) strikes ahead and overhead at
// once.  Her A out of a dash or skid is a spinning dive that lasts until she
// lands and rebounds off the first player it strikes.  Bimeso (roster 15)
// swings upward and forward, her box widening and rising every third frame,
// in a fan of streaks and sparks from her effect sheet.  Each keeps a byte
// that remembers which form of the B runs, chosen afresh at every B start
// and read on every continuing frame.  Main thread only, like the fighting
// base.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

class KakutouCharaTriml : public KakutouChara {
public:
    KakutouCharaTriml() = default;

    // Action 56: a dive whose box struck a player this step rebounds (action
    // 57); then the base's late update.
    void LateUpdate(PlayerRecord* record) override;
    // Forward held as it begins: the charged strike; else the base's B.
    void GroundAttackB(PlayerRecord* record, int a) override;
    // Begun while dashing or skidding: the spinning dive; else the base's A.
    void GroundAttackA(PlayerRecord* record, int a) override;
    // The dive (action 56), begun only by GroundAttackA.
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;
    // The rebound (action 57), begun only by LateUpdate.
    void SpecialMove57(PlayerRecord* record, int a, PlayerRecord* players) override;

    // 1 while the running B is the charged strike, 0 the base's.
    std::uint8_t forwardB = 1;

private:
    void ChargedStrike(PlayerRecord* record, int a);
    // The dive's and the rebound's air step: false when she landed (the
    // record is then written and her turning freed).
    bool DiveStep(PlayerRecord* record, MotionState& state);
};

class KakutouCharaBimeso : public KakutouChara {
public:
    KakutouCharaBimeso() = default;

    // Forward held as it begins: the rising swing; else the base's B.
    void GroundAttackB(PlayerRecord* record, int a) override;

    // 1 while the running B is the rising swing, 0 the base's.
    std::uint8_t forwardB = 0;

private:
    void ForwardSwing(PlayerRecord* record, int a);
    // One streak and one spark of the fan from point (px, py, pz): `i` (0
    // to 4) picks their pictures and place, `a` is the swing's angle in
    // degrees.  Draws r(60) and then r(4).
    void SpawnSwingSparks(const PlayerRecord* record, const MotionState& state, float px, float py, float pz,
                          int i, float a) const;
};

class BattleCPUTriml : public BattleCPU {
public:
    // The base's empty-handed attacks, with B reaching 168 further out of a dash.
    std::uint16_t Melee(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // Keeps B held while charging (action 15) unless the target stands close
    // ahead and is not staggering, or behind; else B+forward in the lane.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};

class BattleCPUBimeso : public BattleCPU {
public:
    // B+forward (the rising swing) at an open target near ahead in the lane.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
