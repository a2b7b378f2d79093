// Wonpaler and uvo, whose special 56 is the B follow-up with forward held,
// and their computer players.
//
// A B attack next to a staggering opponent is the follow-up (action 14);
// with forward held at that moment both begin their special instead
// (KakutouChara::FollowUpForwardSpecial).  Wonpaler (roster 20) sends shock
// waves along the floor that make grounded opponents stagger, and two
// seconds later lightning strikes every staggering player near her; her air
// B is a stronger strike of seven frames.  Uvo (roster 28) raises a
// whirlwind in front of her that strikes six times, carrying a lifted
// victim up.  Main thread only, like the fighting base.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

class KakutouCharaWonpaler : public KakutouChara {
public:
    KakutouCharaWonpaler() = default;

    // A strike of seven frames that keeps the jump's speeds until she lands.
    void AirAttackB(PlayerRecord* record, int a) override;
    // Forward held: the shock waves; else the base's follow-up.
    void GroundAttackBFollowUp(PlayerRecord* record, int a) override;
    // The shock waves and the lightning (action 56); the lightning needs the
    // four player records of a continuing frame.
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;

private:
    // A lightning effect and box at the staggering player `victim`.
    void StrikeWithLightning(const PlayerRecord* record, const MotionState& own, const MotionState& victim) const;
};

class KakutouCharaUvo : public KakutouChara {
public:
    KakutouCharaUvo() = default;

    // Forward held: the whirlwind; else the base's follow-up.
    void GroundAttackBFollowUp(PlayerRecord* record, int a) override;
    // The whirlwind (action 56): six hits of one id.
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;

private:
    // The whirlwind's 48 pieces for frame `frame`.
    void DrawWhirlwind(const PlayerRecord* record, const MotionState& state, int frame) const;
};

class BattleCPUWonpaler : public BattleCPU {
public:
    // B+forward one time in 4 on a staggering target in the lane: the shock waves.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // In the air, B one time in 4 at an open target in the lane, a little ahead.
    std::uint16_t AttackHook2(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};

class BattleCPUUvo : public BattleCPU {
public:
    // B+forward on an even draw at a staggering target in the lane: the whirlwind.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
