// Lufti (roster 27) and her computer player.
//
// She fights around a spirit gauge of 32 points in her motion state: her
// hits knock small pickups out of the opponents they strike, the pickups fly
// back to her and each one that reaches her adds a point.  A full gauge
// lasts 900 frames after the last point arrived, then drops to 16 with a
// green after-image.  With it full, down-down-B raises a whirlwind that
// drags every other player towards her, catches those who come close, spins
// them up high and lets them fall when it ends; it empties the gauge.  Her
// B is the charged B attack with her own charge phase, which drops a
// spinning strike from above her head; a B next to a staggering opponent
// with forward held is a rising triple sweep that throws out three orbs
// bursting into falling fragments (action 56).  Holding a kind-6 supply
// drop, her B attacks are the charge at full power (on the ground once its
// bonus is spent) and the whirlwind keeps it in her hands.
//
// Scratch words: the charged B attack as in roster/charged_attack_b.h,
// except 3 (the fired flag: 0 while charging and in the plain swing), 8 the
// falling strike's level (0 .. 3), 9 the powered flag, 13 the current and
// 14 the target charge scale (floats).  Action 56: 0 the frames skidded, 1
// the move's attack id, 10 and 11 the slide's speeds.  Action 60: 0 and 1
// as for 56, 2 .. 5 each player's caught counter (0 not caught), 10 and 11
// the slide, 12 the pull speed, 13 .. 16 each player's spin angle (floats).
// Main thread only, like the fighting base.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "roster/charged_attack_b.h"

class KakutouCharaLufti : public KakutouChargedB {
public:
    KakutouCharaLufti() = default;

    // During the special 56: two pickups per victim of its box this frame;
    // then the base's.
    void LateUpdate(PlayerRecord* record) override;
    // The green after-image while it runs; false.
    bool DrawOverEffects(PlayerRecord* record, const Camera& camera) override;
    // The spirit gauge on the head-up display.
    void DrawOverHud(PlayerRecord* record, const Camera& camera, int player) override;
    // Two pickups out of a player she knocked down.
    void NotifyKnockDown(int victim, int attacker) override;
    // With a spent kind-6 object: the charged B attack; else the base's.
    void ItemAttackB(PlayerRecord* record, int a) override;
    // With any kind-6 object: the charged B attack; else the base's.
    void AirItemAttackB(PlayerRecord* record, int a) override;
    // The full gauge's timing and flash, then the base's.
    void AfterAction(PlayerRecord* record) override;
    // 60 with a full gauge, empty hands or a kind-6 object, and the
    // down-down command with B (or the request); else -1.
    int CheckDownDownCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                             int requested) override;
    // Forward held: the sweep; else the base's follow-up.
    void GroundAttackBFollowUp(PlayerRecord* record, int a) override;
    // The whirlwind (action 60).
    void DownDownSpecial(PlayerRecord* record, int a) override;
    // The rising triple sweep (action 56).
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;

    std::int16_t fullFrames = 0;  // frames the gauge has been full since the last point; 0 below 32
    std::int16_t afterImage = 0;  // frames left of the after-image (16 .. 0)

private:
    bool ChargePhase(PlayerRecord* record, MotionState& state) override;
    // Animation 42, the powered flag, the scales, the flag and level cleared.
    void BeginCharge(PlayerRecord* record, MotionState& state) override;
    // Only with empty hands.
    bool MayFollowUp(const PlayerRecord* record) const override;
    // The held object kept in her hand.
    void EndChargeFrame(PlayerRecord* record, const MotionState& state) override;
    // The charge's glow at the current scale; `angle` in degrees for facing
    // left; a second white copy when `echo` is at least 0.
    void ChargePicture(const PlayerRecord* record, const MotionState& state, float angle, int echoAlpha,
                       float echoScale) const;
    // The falling strike of the level reached.
    void FireStrike(PlayerRecord* record, const MotionState& state);
    // The catch, lift and spin of every other player.
    void SpinCaught(PlayerRecord* record, const MotionState& state);
    void SpawnWhirlwindEffects(const PlayerRecord* record, const MotionState& state) const;
    void SpawnSwirl(const PlayerRecord* record, const MotionState& state) const;
};

class BattleCPULufti : public BattleCPU {
public:
    // Keeps B held while charging unless the target stands close ahead
    // (B+back at one behind); else B+forward at a staggering target close
    // ahead, or B one time in 12, in the lane.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // In the air, B one time in 12 at an open target in the lane.
    std::uint16_t AttackHook2(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // The whirlwind one time in 40 with empty hands and a full gauge.
    std::uint16_t DownDownSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
