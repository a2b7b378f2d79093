// lorvanthe (roster 8) and sovek (roster 16), the two fighters whose own move
// is the down-down special with empty hands, and their computer players.
//
// lorvanthe falls and steers with the floatier air rules; her down-down
// special is a stance (action 60) that A ends and B releases into a spell
// (action 56) dropping a glowing column and two rocks.  sovek shoots an arrow
// along the ground (action 60), and cancels a blow that launched an opponent
// into a rising shot (action 55) that seals it: 31 frames after the sealed
// player next takes off, an arrow of no side falls on it.  The seals live in
// sovek's fight object for the whole match.  Main thread only.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

class KakutouCharaLorvanthe : public KakutouChara {
public:
    KakutouCharaLorvanthe();

    float VerticalStep(int airFrame, float verticalSpeed, int holdFrames) override;
    float AirControl(const std::int16_t* history, float xSpeed, float verticalSpeed, float depthSpeed,
                     int keep) override;
    int CheckDownDownCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                             int requested) override;
    // The stance: word 0 the frames skidded, word 1 the end countdown (-1
    // idle), words 10 and 11 the slide.  From frame 8 an A press starts the
    // countdown (stand at 6) and a B press casts the spell.
    void DownDownSpecial(PlayerRecord* record, int a) override;
    // The spell, 31 frames in place: the rising glow, the rocks at frame 21.
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;
};

class KakutouCharaSovek : public KakutouChara {
public:
    KakutouCharaSovek();

    // The seals, then the base's end of the frame.
    void AfterAction(PlayerRecord* record) override;
    int CheckDownDownCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                             int requested) override;
    // The ground shot: word 0 the frames skidded, word 1 the arrow's attack
    // id, words 10 and 11 the slide; the arrow at frame 13, stand at 45.
    void DownDownSpecial(PlayerRecord* record, int a) override;
    // 55 on the ground, empty-handed, unpaired, without cooldown, with up
    // held now and a B press, when an opponent this blow launched is in
    // the air; the first such player (in index order) is sealed.
    int CheckCancelCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history) override;
    // The rising shot in place: word 1 the arrow's attack id; the arrow at
    // frame 12, stand at 31.
    void SpecialMove55(PlayerRecord* record, int a) override;

    // One entry per player index: the seal, its age in frames (0 on the
    // first) and the frames since the sealed player's take-off (0 before it,
    // 1 on the take-off frame).
    std::uint8_t sealed[4] = {};
    std::int16_t sealAge[4] = {};
    std::int16_t sealTrigger[4] = {};

private:
    // The mark under sealed player i (nothing over a pit).
    void DrawSealMark(PlayerRecord* record, const MotionState& sealedState, int i, int life) const;
};

class BattleCPULorvanthe : public BattleCPU {
public:
    // Empty-handed, one frame in 60: the stance.
    std::uint16_t DownDownSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // In the stance: B one frame in 80, else A one in 40.
    std::uint16_t Steer60Hook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};

class BattleCPUSovek : public BattleCPU {
public:
    // On the ground after a blow that launched the target: up + B, the
    // sealing cancel.
    std::uint16_t AttackHook4(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // Empty-handed, the open target level in depth 90 to 1000 ahead: the
    // shot on an odd draw.
    std::uint16_t DownDownSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
