// hempo (roster 23) and her computer player.
//
// Whatever field object hempo picks up she wraps at once, so she always
// carries the heavy wrapped bundle (match/wrapped_bundle.h).  She lifts a
// downed player and throws it up and away as she hops back, waits, hops
// forward with a kick and ends the move lying down herself.  Her down-down
// special with empty hands (action 60) gathers frost at a spot ahead of her,
// as far as the walls and the floor's edge allow, then she leaps back while
// ice erupts there, the ice striking her own side too.  The class keeps no
// state of its own beyond the base's.  Main thread only.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

class KakutouCharaHempo : public KakutouChara {
public:
    KakutouCharaHempo();

    // The pick-up with the held object wrapped: word 0 the action left;
    // the sound on frame 3, a dash or stand from frame 6 (18 while a mark
    // runs).
    void PickUp(PlayerRecord* record, int a) override;
    int CheckDownDownCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                             int requested) override;
    // The lift and throw of the downed partner: word 0 the throw's attack
    // id, word 1 the phase (0 holding, 1 thrown), words 10 to 12 the speed.
    // The throw on frame 5, the kick 38 frames later; she lies down on
    // landing from the hop.
    void LiftDowned(PlayerRecord* record, int a) override;
    // The ice field: word 0 the frames skidded, word 1 the phase (0
    // gathering, 1 leap, 2 landing), word 2 the move's attack id, words 10
    // to 12 the speed, 13 and 14 the spot's x and depth, 15 the distance to
    // the spot (floats).
    void DownDownSpecial(PlayerRecord* record, int a) override;

private:
    // The distance D from the player to the ice spot: at most 126, the
    // margin short of a wall or of the floor's end in the way.
    float SpotDistance(const MotionState& state, float margin) const;
    void IceGathering(PlayerRecord* record, MotionState& state);
    void IceLeap(PlayerRecord* record, MotionState& state);
    // The eight sparkles of a frame of the gathering and of the leap.
    void GatheringSparkles(PlayerRecord* record, const MotionState& state) const;
    void LeapSparkles(PlayerRecord* record, const MotionState& state) const;
    void ThrowPartner(PlayerRecord* record, MotionState& state);
    // The thrower's flight after the throw; false when she went down.
    bool AfterThrow(PlayerRecord* record, MotionState& state);
};

class BattleCPUHempo : public BattleCPU {
public:
    // Empty-handed, an open target in the lane 90 to 158 ahead: the ice
    // field on an odd draw.
    std::uint16_t DownDownSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
