// Varolk (roster 4) and her computer player.
//
// Varolk's B attack begun out of a dash or skid is a charging strike
// (action 56) that slows to a stop; her air B rises, hovers and stomps
// down, and on landing sends out a ring-shaped shock wave that reaches the
// further the higher the attack began.  While the air attack runs two draw
// hooks paint animation 43 of her sheet behind and in front of her.  Main
// thread only, like the fighting base.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

class KakutouCharaVarolk : public KakutouChara {
public:
    KakutouCharaVarolk() = default;

    // The back picture of the air attack; false, so her sprite is drawn.
    bool PreDraw(PlayerRecord* record, const Camera& camera) override;
    // The front picture of the air attack; false.
    bool PostDraw(PlayerRecord* record, const Camera& camera) override;
    // Begun while still dashing or skidding: the dash strike; else the base's B.
    void GroundAttackB(PlayerRecord* record, int a) override;
    // The rising stomp with its shock wave.
    void AirAttackB(PlayerRecord* record, int a) override;
    // The dash strike; begun only by GroundAttackB.
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;

    // Settle steps taken since the stomp landed; set when the air attack
    // begins and read only while it runs.
    std::int16_t settleDrops = 0;

private:
    // The landed stomp's eight boxes, from the height the attack began at.
    void PutShockWave(const PlayerRecord* record, const MotionState& state) const;
    // One of the two pictures (the front one 64 down the sheet).
    void DrawPicture(PlayerRecord* record, const Camera& camera, bool front) const;
};

class BattleCPUVarolk : public BattleCPU {
public:
    // B while dashing at a target in the lane ahead: the dash strike.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // B in the air over a target near in level: the stomp.
    std::uint16_t AttackHook2(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
