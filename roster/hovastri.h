// hovastri (roster 19) and her computer player.
//
// A poisoner followed by a small floating companion: it eases after her,
// bobs, turns and changes pose with her actions, and is drawn behind her
// with a shadow of its own; it is only drawn, never hit.  She cannot be
// poisoned herself, and she spreads it: an object she holds keeps smoking,
// a downed player she lifts is poisoned, an attacker whose hit makes her
// flinch, stagger or fly loses a point.  Her down-down special (action 60)
// is a hop followed by a poison cloud; her B follow-up with forward held
// (action 57) a ground burst of the same cloud.  Main thread only.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

class KakutouCharaHovastri : public KakutouChara {
public:
    KakutouCharaHovastri() = default;

    // The companion, before her sprite (answers false).  Until its first
    // update it stands at -1000 and is drawn off the screen.
    bool PreDraw(PlayerRecord* record, const Camera& camera) override;
    // The companion's shadow on the floor below it, fading as it rises; none
    // over a hole.  Answers false: her own shadow is drawn as well.
    bool DrawShadow(PlayerRecord* record, const Camera& camera) override;
    // The base reactions, then the poison touch: the attacker whose box
    // (neither thrown nor without counter bonus, of another player) caused
    // it loses a point and flashes magenta.
    void Flinch(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    void Stagger(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    void Launched(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    // The companion's step and the held object's smoke kept up, then the
    // base's end of the action.
    void AfterAction(PlayerRecord* record) override;
    // 60 for down, down + B or a computer player's request, nothing held.
    int CheckDownDownCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                             int requested) override;
    // Begun with forward held: the ground burst (action 57); else the base's.
    void GroundAttackBFollowUp(PlayerRecord* record, int a) override;
    // The lifted player is poisoned, then the base's lift.
    void LiftDowned(PlayerRecord* record, int a) override;
    // The hop and the cloud (action 60): word 0 the frames skidded, word 1
    // the move's attack id, words 10 to 12 the x, vertical and depth speeds.
    void DownDownSpecial(PlayerRecord* record, int a) override;
    // The ground burst (action 57): word 0 the frames skidded, word 1 the
    // move's attack id, words 10 and 11 the x and depth momentum.
    void SpecialMove57(PlayerRecord* record, int a, PlayerRecord* players) override;

    // The companion, for the whole match.  Depth exactly -1000 means not
    // placed yet; its first update places it at its target.
    float companionX = -1000.0f, companionY = -1000.0f, companionZ = -1000.0f;
    float snapshotX = 0, snapshotY = 0, snapshotZ = 0;  // the position at the end of the last update
    std::uint8_t companionFacing = 0;                    // 1: faces right
    std::int16_t pose = 0;                               // 0 .. 7, the column of its picture
    std::int16_t turnCounter = 0;                        // 0 idle, 1 .. 7 while turning
    float bobAngle = 0;                                  // degrees, 0 .. 360

private:
    // The companion's move, facing and pose for the frame, before the
    // snapshot is taken.
    void UpdateCompanion(PlayerRecord* record, const MotionState& state);
    // The poison touch of a reaction to `box`.
    void PoisonTouch(const PlayerRecord* record, PlayerRecord* players, const AttackBox* box) const;
    // The three poison boxes and, on `cloudFrame`, the cloud, for frames
    // `first` to `last` of the move.
    void PoisonFrame(PlayerRecord* record, const MotionState& state, int first, int last, int cloudFrame) const;
};

class BattleCPUHovastri : public BattleCPU {
public:
    // The hop and cloud (request 60): now and then with a target far off
    // while the held object's smoke runs out, more rarely with one close
    // by empty-handed.
    std::uint16_t DownDownSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
