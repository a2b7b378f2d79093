// Tolven (roster 1) and gorbal (roster 24), the two whose B charges, with
// their computer players.
//
// Tolven's charge ends in a volley of shots that reach across the arena or,
// held three seconds, in a beam; a short press is the plain swing.  Holding
// a kind-1 field object she may leave a landing with a B press into a
// rising stream of shots that more B presses lengthen (action 58).
//
// Gorbal's charge, during which she can walk, throws a small shot that
// settles on the floor as a trap, or, held three seconds, a shock that
// rises and strikes the whole arena once.  She kicks her settled trap back
// into the air by walking into it (action 56); while one of hers is out
// her B is the plain swing.
//
// Both classes keep no state of their own beyond the base's.  Main thread
// only.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "roster/charged_attack_b.h"

class FieldObject;

class KakutouCharaTolven : public KakutouChargedB {
public:
    KakutouCharaTolven();

    // Slot 65, while landing: 58 on a B press holding a kind-1 field
    // object, unpaired and out of cooldown; else -1.
    int CheckSpecialCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history) override;
    // Slot 72, action 58: the rising volley.
    void SpecialMove58(PlayerRecord* record, int a) override;

private:
    bool ChargePhase(PlayerRecord* record, MotionState& state) override;
    // The charge marks, on the frames a held charge reaches a new level.
    void EndChargeFrame(PlayerRecord* record, const MotionState& state) override;
    // Shot k (from 0) of the fired level; `last` ends the volley.
    void PutShot(PlayerRecord* record, const MotionState& state, bool last);
    // The beam's picture for this frame, cut short by the first wall ahead.
    void DrawBeam(PlayerRecord* record, const MotionState& state, bool burstNow);
    // One volley box of the special; n the volleys made before it.
    void PutVolley(PlayerRecord* record, const MotionState& state, int n, bool last);
};

class KakutouCharaGorbal : public KakutouChargedB {
public:
    KakutouCharaGorbal();

    // Slots 21, 24 and 25: the kick when her settled trap lies at her
    // feet, else the base's stand, walk and dash.
    void Stand(PlayerRecord* record, int a) override;
    void Walk(PlayerRecord* record, int a) override;
    void Dash(PlayerRecord* record, int a) override;
    // Slot 80, action 56: the kick of her own settled trap.
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;

private:
    // The plain swing from the start while a projectile of hers is out.
    void BeginCharge(PlayerRecord* record, MotionState& state) override;
    // The walk while charging on the ground.
    void AddChargeMotion(const PlayerRecord* record, MotionState& state, D3DXVECTOR3& motion) override;
    // Only the slide crashes, never the walk of the charge.
    bool CrashesOnGround(const MotionState& state) const override;
    bool ChargePhase(PlayerRecord* record, MotionState& state) override { return SpawnProjectile(record, state); }
    // The charge, its release, the projectile on frame 2 and the stand.
    bool SpawnProjectile(PlayerRecord* record, MotionState& state);
    // True when the kick has begun (the record is then written).
    bool TryKickProjectile(PlayerRecord* record);
    // The first kind-100 field object she threw last, or null.
    static FieldObject* OwnProjectile(const PlayerRecord* record);
};

class BattleCPUTolven : public BattleCPU {
public:
    // Keeps B held while charging, unless the target stands close ahead;
    // turns back with it at a target behind.  Else B in the lane.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t AttackHook2(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // A while landing at a target close ahead in the lane.
    std::uint16_t AttackHook3(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};

class BattleCPUGorbal : public BattleCPU {
public:
    // As tolven's, but outside the charge she also attacks a target that
    // is not open once her own action has lasted 40 frames.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t AttackHook2(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
