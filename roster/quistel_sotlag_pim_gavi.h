// Quistel (roster 6), sotlag (9), pim (13) and gavi (22): four fighters
// whose special (action 58) starts with B while landing, through the shared
// check KakutouChara::SpecialOnButtonB.
//
// Quistel rises in a crescent slash, hovers with two blades in the air, and
// blows a held object up in a swing or after a plunge.  Sotlag crouches and
// flies forward in a kick.  Pim leaps forward spinning,
// striking one victim again and again, with a starburst on every hit.
// Gavi's long forward strike throws a seed when it strikes, and her
// special plants three striking plants that live on as field objects.
// Everything of a move lives in the move scratch (gavi's two flags aside),
// so nothing else outlives an action.
//
// Their computer players press B while landing at chosen distances
// (sotlag's plays exactly as the base).  Main thread only.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

// Adds no field; the base's constructor leaves the scratch block cleared.
class KakutouCharaQuistel : public KakutouChara {
public:
    // While landing: KakutouChara::SpecialOnButtonB.
    int CheckSpecialCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history) override;
    // The rising crescent slash.
    void SpecialMove58(PlayerRecord* record, int a) override;
    // The hovering blade attack: 63 frames hovering (phase 0), then down.
    void AirAttackB(PlayerRecord* record, int a) override;
    // The swing that blows the held object up.
    void ItemAttackB(PlayerRecord* record, int a) override;
    // The plunge, then the same blast on the floor.
    void AirItemAttackB(PlayerRecord* record, int a) override;

private:
    // Frames 10 to 15 of the item attacks: the swing's boxes, the blast's
    // effects, then the recoil and blast boxes, the held object spent.
    void ItemBlast(PlayerRecord* record, MotionState& state);
    void Crescent(const PlayerRecord* record, const MotionState& state) const;
    void Blades(const PlayerRecord* record, const MotionState& state) const;
};

// Neither adds a field; the base's constructor leaves the scratch block
// cleared.
class KakutouCharaSotlag : public KakutouChara {
public:
    // While landing: KakutouChara::SpecialOnButtonB.
    int CheckSpecialCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history) override;
    // The flying kick.
    void SpecialMove58(PlayerRecord* record, int a) override;
};

class KakutouCharaPim : public KakutouChara {
public:
    // While landing: KakutouChara::SpecialOnButtonB.
    int CheckSpecialCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history) override;
    // The spinning leap: scratch word 0 its attack id, word 1 the hits so far.
    void SpecialMove58(PlayerRecord* record, int a) override;
    // A starburst on every hit of the leap, then the base's late update.
    void LateUpdate(PlayerRecord* record) override;
};

class BattleCPUQuistel : public BattleCPU {
public:
    // In the air: A while paired; else B at an open target near in the lane.
    std::uint16_t AttackHook2(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // While landing: B at a target near in the lane.
    std::uint16_t AttackHook3(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};

class KakutouCharaGavi : public KakutouChara {
public:
    // While landing: KakutouChara::SpecialOnButtonB.
    int CheckSpecialCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history) override;
    // Planting three striking plants.
    void SpecialMove58(PlayerRecord* record, int a) override;
    // The forward strike when the B attack begins with forward held, else
    // the base's B attack.
    void GroundAttackB(PlayerRecord* record, int a) override;
    // Throws the seed once the strike hit someone or something, then the
    // base's late update.
    void LateUpdate(PlayerRecord* record) override;

    // Set when the forward strike begins: a seed may be thrown; cleared when
    // it is thrown or a plain B attack begins.
    std::uint8_t seedPending = 0;
    // Set while the B attack running is the forward strike.
    std::uint8_t forwardStrike = 0;

private:
    // The long strike: scratch word 1 the strike's id, word 2 the id of
    // its box against field objects.
    void ForwardStrike(PlayerRecord* record, int a);
};

class BattleCPUGavi : public BattleCPU {
public:
    // On the ground: B+forward at an open target near in the lane.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // While landing: B at a target near in the lane.
    std::uint16_t AttackHook3(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};

// Plays exactly as the base.
class BattleCPUSotlag : public BattleCPU {};

class BattleCPUPim : public BattleCPU {
public:
    // While landing: B at a target ahead in the lane.
    std::uint16_t AttackHook3(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
