// The charged B attack of the characters whose B charges: B starts it on
// the ground or in the air, holding B charges, and letting go fires what
// the character's charge phase makes of the time held; a short press is
// an ordinary swing.  The frame is written here once; each character gives
// its charge phase and, where it differs, the hooks below.
//
// Scratch words (cleared with every action start): 0 on the ground the
// frames skidded before, in the air the broken air action's frame counter
// + 1; 1 the broken jump's hold count; 2 set after a dash jump; 3 the
// charge level (0 while charging and in the plain swing); 4 the move's
// attack id, on all its boxes; 5 set: touching the floor ends the move in
// a landing; 6 the phase (1 charging or fired, 0 the plain swing); 10, 11,
// 12 the speeds (on the ground x and depth, in the air x, vertical and
// depth).  Main thread only.
#pragma once

#include "chara/kakutou_chara.h"
#include "platform/d3d/d3dx9.h"

namespace roster {
struct BoxRow;
}

class KakutouChargedB : public KakutouChara {
public:
    // Slot 31: actions 12, 13 and 15, always begun as action 15.
    void GroundAttackB(PlayerRecord* record, int a) override;
    // Slot 33: the same move begun in the air.
    void AirAttackB(PlayerRecord* record, int a) override;

protected:
    enum Word : int {
        kWordSkid = 0,
        kWordJumpHold = 1,
        kWordDashJump = 2,
        kWordLevel = 3,
        kWordAttackId = 4,
        kWordLandEnds = 5,
        kWordPhase = 6,
        kWordSpeedX = 10,
        kWordSpeed2 = 11,
        kWordSpeed3 = 12,
    };

    // Runs while the phase is 1, after the frame's motion: charges,
    // releases (setting the level, or the plain swing through
    // StartPlainSwing, and restarting the timeline) and fires.  True when it
    // handed over to another handler, which has then written the record.
    virtual bool ChargePhase(PlayerRecord* record, MotionState& state) = 0;
    // After the common start (phase 1, level 0, animation 41): the
    // character's own start.
    virtual void BeginCharge(PlayerRecord* record, MotionState& state);
    // Whether a staggering opponent in reach makes the start the B
    // follow-up (action 14) instead; always on the ground.
    virtual bool MayFollowUp(const PlayerRecord* record) const;
    // Added to the frame's motion before the walls: a walk while charging.
    virtual void AddChargeMotion(const PlayerRecord* record, MotionState& state, D3DXVECTOR3& motion);
    // Whether a wall that shortens the ground motion crashes the player.
    virtual bool CrashesOnGround(const MotionState& state) const;
    // After the frame's state is written back (not after a hand-over).
    virtual void EndChargeFrame(PlayerRecord* record, const MotionState& state);
    // The plain swing's box on the ground (`sliding`: begun out of a dash
    // or skid and still sliding when let go).
    virtual const roster::BoxRow& GroundSwingBox(bool sliding) const;
    // Whether the start takes the move's attack id (word 4) from the list.
    virtual bool TakesMoveId() const;
    // Whether the frame's charge or swing (its box, shot and marks, at her
    // place before the step) runs before the frame's motion is applied
    // rather than after it; a hand-over then leaves that motion unapplied.
    virtual bool ActsBeforeMoving() const;

    // The release into the plain swing: phase 0, animation 6; on the ground
    // from frame 10 on the slide has stopped.  The caller restarts the
    // timeline.
    void StartPlainSwing(MotionState& state);
    static void RestartTimeline(MotionState& state);
    static bool HoldsB(const PlayerRecord* record);
    // The player's index among the four, -1 when it is none of them.
    static int PlayerIndexOf(const PlayerRecord* record);

private:
    void Begin(PlayerRecord* record, MotionState& state);
    // The frame's motion against the walls and the floor, left in `query`
    // to be applied once the frame's work is done; false when the handler
    // has ended (a crash, a fall, a landing).
    bool Move(PlayerRecord* record, MotionState& state, CollisionBody& query);
    // Its box on frame 5; on the ground the stand after frame 13 (true then).
    bool PlainSwing(PlayerRecord* record, MotionState& state);
};
