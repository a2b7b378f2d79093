// Dosmel (roster 11), who opens gaps, and her computer player.
//
// Her B attack on a downed player (action 57) swallows it into a gap under
// it; the gap holds it for up to 315 frames (less when it mashes A and B,
// or with no third player in play) and drops it with a slam out of a second
// gap above another player, or above the middle of the arena.  Her A throw
// (action 56) sends the held object into a gap in front of her, from which
// it falls onto another player; it is the plain throw again until 172
// frames after her last frame of it with the object still on its way.  The gap
// sequence runs once a frame from the end-of-frame hook while she is in
// play and from the out-of-play hook once she is out, so a swallowed player
// always comes out.  Main thread only, like the fighting base.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

class KakutouCharaDosmel : public KakutouChara {
public:
    KakutouCharaDosmel() = default;

    // The A item throw is the gap throw while its cooldown is 0.
    void ItemAttackA(PlayerRecord* record, int a) override;
    // A reaction that interrupts her throw of a carried player lets it go first.
    void Flinch(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    void Stagger(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    void Launched(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    // The gap sequence while she is out of play.
    void RunInactive(PlayerRecord* record, PlayerRecord* players) override;
    // Swallowing (action 57) a downed player a B attack's first frame finds
    // in reach; while a gap runs, the base's follow-up.
    bool FollowUpAfterB(PlayerRecord* record) override;
    // The gap sequence while she is in play; false: the base's end checks go on.
    bool PreEndFrame(PlayerRecord* record, PlayerRecord* players) override;
    // Action 56, the gap throw.
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;
    // Action 57, the swallow; the partner the command chose is the victim.
    void SpecialMove57(PlayerRecord* record, int a, PlayerRecord* players) override;

    // One frame of the gap sequence (nothing while the gap timer is 0) and
    // the throw cooldown's count; `record` is dosmel's.
    void RunGap(PlayerRecord* record);

    // Where the swallow's gap opened and where the victim comes out.
    float entryGap[3] = {};
    float exitGap[3] = {};
    std::int16_t victim = -1;      // player index swallowed, -1 none
    std::int16_t exitTarget = -1;  // player above whom the exit opens, -1 none
    std::int16_t throwCooldown = 0;  // frames until the gap throw may be used again
    std::int16_t gapTimer = 0;       // 0: no gap; 350 when the swallow's gap opens
    std::int16_t gapAge = 0;         // frames since the gap opened

private:
    // Lets go of the held object into the gap (the throw's release frame).
    void GapThrow(PlayerRecord* record, const MotionState& state);
    // The victim's frame of the gap sequence at timer t.
    void MoveVictim(const PlayerRecord* record, int t);
    // The gap pictures of timer t.
    void GapPictures(PlayerRecord* record, int t) const;
    // The exit's place, chosen at timer 40.
    void ChooseExit(const PlayerRecord* record);
};

class BattleCPUDosmel : public BattleCPU {
public:
    // With an object in the hands, A one time in 24; otherwise nothing.
    std::uint16_t UseHeldItem(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
