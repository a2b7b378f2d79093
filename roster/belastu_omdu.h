// belastu (roster 21) and omdu (roster 18) and their computer players.
//
// belastu's air B summons a board: under her feet while she swings in the
// air, ridden along the ground once she lands (gathering speed without
// limit, steered in depth) until a button at speed makes her hop off and
// leap while the board shoots on; a board left behind coasts, slows and
// fades.  The board is drawn from her own character sheet by two draw
// hooks.  Her down-down special (action 60) is a wide scything circle:
// five boxes a frame on an ellipse around her, then a launching finisher.
// omdu turns the leap at a downed player into a stomping special (action
// 56): every A press earns two more stomps, eleven end in a spinning
// finisher, then she jumps off the way held.  Main thread only.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

class KakutouCharaBelastu : public KakutouChara {
public:
    KakutouCharaBelastu();

    // The board over the player's sprite; answers false.
    bool PostDraw(PlayerRecord* record, const Camera& camera) override;
    // The board's shadow; answers false, so the player's own is drawn too.
    bool DrawShadow(PlayerRecord* record, const Camera& camera) override;
    // Word 0 the interrupted air action's frames + 1, word 1 its hold (action
    // 6), word 2 1 after a dash jump, word 3 the phase (0 air swing, 1 ride,
    // 2 hop, 3 leap), word 4 the attack id, words 10 to 12 the speeds.
    void AirAttackB(PlayerRecord* record, int a) override;
    // A board left behind coasts on, then the base's end of the frame.
    void AfterAction(PlayerRecord* record) override;
    int CheckDownDownCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                             int requested) override;
    // The scything circle: word 0 the frames skidded, word 1 the sweep's
    // attack id, word 2 the finisher's, words 10 and 11 the slide.
    void DownDownSpecial(PlayerRecord* record, int a) override;

    // The board.  Hidden and inactive from construction; active from the
    // start of every air B until its fade ends or the leap ends.
    std::int16_t boardVisible = 0;
    std::uint8_t boardActive = 0;
    std::uint8_t boardFacing = 0;  // 1 right: the summoning facing, which picks the sheet
    float boardX = 0, boardY = 0, boardZ = 0;
    std::int16_t boardCell = 0;     // 0 .. 3
    std::int16_t boardCounter = 0;  // frames since it was left behind
    std::int16_t boardAlpha = 0;    // 0 .. 255
    float boardSpeed = 0;           // its own x speed

private:
    void AirSwing(PlayerRecord* record);
    void BoardRide(PlayerRecord* record);
    void BoardHop(PlayerRecord* record);
    void BoardLeap(PlayerRecord* record);
    // The ride's or hop's end at a wall: 10 points once per action (never
    // the last), lifted, motion applied, written back, launched back.
    void BoardCrash(PlayerRecord* record, MotionState& state, const CollisionBody& query);
    // The board on its own: `leaping` is the leap's version (no brake at
    // speed 15, its pictures later, its fade leaving it active).
    void Coast(bool leaping);
    // The streak behind the board, from (x, y, z), `shrink` frames narrower.
    void Wake(PlayerRecord* record, const MotionState& state, float x, float y, float z, int alpha,
              bool shrink) const;
};

class KakutouCharaOmdu : public KakutouChara {
public:
    KakutouCharaOmdu();

    // Begun with nothing held: the stomping special (action 56) instead;
    // otherwise the base's leap.
    void LeapAtDowned(PlayerRecord* record, int a) override;
    // Word 1 the move flag (this frame's motion applied), word 2 the phase (0
    // leap, 1 stomping, 2 rising, 3 finisher, 4 waiting, 5 jumping off), word
    // 3 the target, word 4 the stomps made, word 5 those allowed, words 10
    // to 12 the speeds.
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;
};

class BattleCPUBelastu : public BattleCPU {
public:
    // Empty-handed, the target 210 to 340 away along the ellipse's bearing:
    // the scything circle one frame in 50.
    std::uint16_t DownDownSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};

class BattleCPUOmdu : public BattleCPU {
public:
    // While stomping: A unless A was in the word of two frames before, then
    // one of up, down or neither and one of left, right or neither.
    std::uint16_t Steer56Hook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
