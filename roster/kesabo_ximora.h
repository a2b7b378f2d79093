// Kesabo and ximora, whose particular feature is a state carried through
// the whole match, and their computer players.
//
// Kesabo (roster 29) fights under a camouflage: her own hooks draw her
// additively and nearly see-through, more visible as her heat (exertion)
// rises from 40 towards 120; once she is knocked down after losing more
// than 30 hit points since the match began the camouflage breaks for the
// rest of the match, with a blue ghost that grows and fades in 16 frames,
// and she is drawn and shadowed like everyone else.  Her B is a four-step
// thrust whose box reaches 20 further each frame.  Thrust scratch: 0 the
// frames skidded, 1 the move's attack id, 2 the thrust step (0 .. 4), 10
// and 11 the slide's speeds.
//
// Ximora (roster 26) feeds the spirit gauge of her motion state: every
// player who goes down with her as the last attacker bursts into ten
// pickups that fly to her, one point each (at most 32), shown under her
// panel.  Up-up-B with empty hands spends it on the level of a wave that
// slides away into depth.  Up-up scratch: 0 the frames skidded, 1 the
// level (0 .. 3), 10 and 11 the slide's speeds.
//
// Main thread only, like the fighting base.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

class KakutouCharaKesabo : public KakutouChara {
public:
    KakutouCharaKesabo() = default;

    // The camouflage flag: while it holds nothing of her is drawn in the
    // player pass.
    bool PreDraw(PlayerRecord* record, const Camera& camera) override;
    // The break ghost while it runs, then the camouflaged sprite with her
    // held object; true while the camouflage holds.
    bool DrawOverEffects(PlayerRecord* record, const Camera& camera) override;
    // The camouflaged shadow (true), or the default one (false).
    bool DrawShadow(PlayerRecord* record, const Camera& camera) override;
    // The four-step thrust (actions 12 and 13); a B next to a staggering
    // opponent without forward held is the base's follow-up.
    void GroundAttackB(PlayerRecord* record, int a) override;
    // Breaks the camouflage when she has lost more than 30 hit points,
    // then the base's down.
    void Down(PlayerRecord* record, int a) override;
    // Heat and start hit points while camouflaged, the break timer, then
    // the base's.
    void AfterAction(PlayerRecord* record) override;

    std::int16_t heat = 40;              // 40 .. 120
    std::uint8_t camouflaged = 1;        // 0 once broken, for the rest of the match
    std::uint8_t startTaken = 0;         // the start hit points are taken
    std::int16_t startHitPoints = 0;     // truncated, at her first frame
    std::int16_t breakTimer = 0;         // frames left of the break ghost (16 .. 0)
};

class KakutouCharaXimora : public KakutouChara {
public:
    KakutouCharaXimora() = default;

    // The spirit gauge under her panel.
    void DrawOverHud(PlayerRecord* record, const Camera& camera, int player) override;
    // Ten pickups out of the player she downed, flying to her.
    void NotifyKnockDown(int victim, int attacker) override;
    // 59 for up-up with B (or the request) with empty hands; else -1.
    int CheckUpUpCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                         int requested) override;
    // The gauge-powered wave (action 59).
    void UpUpSpecial(PlayerRecord* record, int a) override;

private:
    // The glow of the level's pictures in her hand for frame `f`.
    void GatherGlow(const PlayerRecord* record, const MotionState& state, int f) const;
};

class BattleCPUKesabo : public BattleCPU {
public:
    // B one time in 4 at an open target in the lane, a little behind to 110 ahead.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};

class BattleCPUXimora : public BattleCPU {
public:
    // With empty hands: the wave one time in 160, and again one time in 6
    // at an open target far off in depth away from the screen, 60 to 120 ahead.
    std::uint16_t UpUpSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
