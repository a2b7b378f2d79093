// Krafi (roster 12), a sword fighter with a companion spirit, and her
// computer player.
//
// The spirit is a glow floating behind her, drawn every frame as short-lived
// effects (a body and a trail particle); it never fights.  On the ground A
// is her counter stance: a blow that meets her early in it is parried (no
// damage in that frame's hit test) and answered by a two-box strike, and a
// weapon thrown at her is caught out of the air.  With a held weapon
// (objects of kinds 0, 1 and 6) A is a weapon stance whose answer guards as
// it strikes, and B out of a dash is a dashing slash; a held kind-0 object
// also quickens her dash and take-off by one level.  Main thread only.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

class AttackBox;
class FieldObject;

class KakutouCharaKrafi : public KakutouChara {
public:
    KakutouCharaKrafi() = default;

    // Actions 16, 17 and 20: the counter stance (after the base's combo
    // continuations).
    void GroundAttackA(PlayerRecord* record, int a) override;
    // Action 45 out of a dash or skid with a held weapon: the dashing slash.
    void ItemAttackB(PlayerRecord* record, int a) override;
    // Action 50 with a held weapon: the weapon stance; else the base's throw.
    void ItemAttackA(PlayerRecord* record, int a) override;
    // The base's values, one level better while a kind-0 object is held.
    float RunSpeed(PlayerRecord* record, int rating, const MotionState& state, int step) override;
    std::int16_t JumpStartup(PlayerRecord* record, int rating, const MotionState& state, int step) override;
    // The spirit, then the base's step.
    void AfterAction(PlayerRecord* record) override;
    // The stances' parry tests; false.
    bool PreEndFrame(PlayerRecord* record, PlayerRecord* players) override;
    // Action 56, the dashing slash; action 57, the catch pose.
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;
    void SpecialMove57(PlayerRecord* record, int a, PlayerRecord* players) override;

    // The stances' parries: true when a box was parried this frame.
    bool ParryInStance(PlayerRecord* record);
    bool ParryInItemStance(PlayerRecord* record);

    // The spirit's position (all -1000: not yet placed) and its two wobbles
    // in degrees.
    float spirit[3] = {-1000.0f, -1000.0f, -1000.0f};
    float wobbleAcross = 0;
    float wobbleDown = 0;

private:
    // The catch of a thrown weapon in the counter stance's reach; true when
    // it began the catch pose.
    bool CatchThrown(PlayerRecord* record, MotionState& state);
    void CounterStance(PlayerRecord* record, int a);
    // The stances' waiting frame: the time-out, the grey flash, the dash
    // flag cleared and the slide out of a dash.  False when the frame ended
    // the action (it stood, fell off an edge or crashed into a wall).
    bool Wait(PlayerRecord* record, MotionState& state, std::int16_t flashFrames);
    void WeaponStance(PlayerRecord* record, int a);
    // The parry of the first box the rectangle meets; `weapon` selects the
    // weapon stance's wider rectangle and its skipping rule.
    bool Parry(PlayerRecord* record, bool weapon);
    void Spirit(const PlayerRecord* record);
    void SlashTrail(const PlayerRecord* record, const MotionState& state) const;

    // Set when action 50 began as the weapon stance (not the base's throw).
    bool weaponStance = false;
};

class BattleCPUKrafi : public BattleCPU {
public:
    // A in the lane, the target open and not reeling, within 95 either side,
    // one time in 32.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};

namespace roster {
// True for the held objects krafi fights with as weapons: kinds 0, 1 and 6.
bool IsKrafiWeapon(const FieldObject* object);
}  // namespace roster
