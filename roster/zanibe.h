// zanibe (roster 10) and her computer player.  She has no command checks of
// her own: her air attacks are replaced.  Air A (actions 22 and 23) is a
// gliding fan sweep; air B (action 21) is a summons: she rises, hangs while
// two pairs of beams come down around her and strike the ground, and
// pillars of light rise on both sides.  A glow is drawn over her animation
// 42.  She falls and steers with the floatier air rules.  Main thread only.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

class KakutouCharaZanibe : public KakutouChara {
public:
    KakutouCharaZanibe();

    // The glow over animation 42; false.
    bool DrawOverEffects(PlayerRecord* record, const Camera& camera) override;
    // Air B runs the summons, air A (and its follow-up) the fan sweep, in
    // the action they were begun with.
    void AirAttackB(PlayerRecord* record, int a) override;
    void AirAttackA(PlayerRecord* record, int a) override;
    void AirAttackAFollowUp(PlayerRecord* record, int a) override;
    float VerticalStep(int airFrame, float verticalSpeed, int holdFrames) override;
    float AirControl(const std::int16_t* history, float xSpeed, float verticalSpeed, float depthSpeed,
                     int keep) override;
    // The fan sweep: word 1 the air-control flag handed to the airborne
    // variant, word 2 the dash-jump flag, word 3 the attack id, words 10 to
    // 12 the speeds.  Refused below height 5 and in the back strip outside
    // x 60..686; the airborne variant with wide steering on frame 50.
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;
    // The summons: word 1 the air-control flag, words 3 and 4 the pillars'
    // current and previous ids, words 6 to 9 the beam columns at +39, -39,
    // +84, -84 (1 open), words 11 and 12 the speeds.  Refused below the
    // floor line; the airborne variant on frame 109.
    void SpecialMove57(PlayerRecord* record, int a, PlayerRecord* players) override;

    // Where the moves draw their pictures; each move writes it before reading it.
    float anchorX = 0, anchorY = 0, anchorZ = 0;

private:
    // The summons' pictures, sound and the beams' ground boxes.
    void PillarEffects(MotionState& state, PlayerRecord* record);
};

class BattleCPUZanibe : public BattleCPU {
public:
    // In the wide lane, the target open or down, one frame in 4: air A
    // (or, one in 4 of those, air B).
    std::uint16_t AttackHook2(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
