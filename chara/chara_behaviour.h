// The root of a player's behaviour: the object that chooses and runs a
// player's actions.  Everything the rest of the game sees of a player lives
// in its PlayerRecord (above all its MotionState); the behaviour keeps only
// per-action working state.  The player manager owns one per player and
// match and calls its slots in a fixed order every frame; the fighting
// family (KakutouChara) and the race family derive from it.
//
// Every action handler follows one protocol: copy the MotionState out of
// the record; on a new action (a not -1) BeginAction, set action and
// animation, else TickCounters; move through MakeMoveQuery, the stage's
// tests and ApplyMove; write the state back; then either FollowCarried or
// hand over to the next action's handler through its slot (that handler
// reads the record afresh, so the caller does not write its copy again).
//
// The virtual operations are declared in their slot order, 0 to 64; the
// fighting family adds its own behind them.  Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/sprite_sheet.h"
#include "match/camera.h"
#include "platform/d3d/d3dx9.h"

class AttackBox;
class FieldObject;
class PlayerRecord;
class AnimationTable;
struct CollisionBody;
struct MotionState;

// One node of a player's hit-point gauge trail, the part of the gauge that
// drains a while after a hit.  The trail lives in the player record, oldest
// first; the head-up display draws it.
struct GaugeTrailSegment {
    float amount = 0;
    std::int32_t delay = 60;  // frames before it starts draining
    std::uint8_t released = 0;
    std::uint8_t shade = 0;   // alternates from segment to segment
};

class CharaBehaviour {
public:
    CharaBehaviour() = default;
    CharaBehaviour(const CharaBehaviour&) = delete;
    CharaBehaviour& operator=(const CharaBehaviour&) = delete;
    // Releases the extra sheets.  A subclass that owns more releases it in
    // its own destructor; the owner deletes through this base.
    virtual ~CharaBehaviour();

    // `history` is the player's 30 input words, newest first; `a` an action
    // id to start, or -1 to continue the current one.

    // 0: the action to start from the input history, -1 keeps the current one.
    virtual int ChooseAction(PlayerRecord* record);
    // 1: runs the chosen action (-1: the current one) and the frame's
    // bookkeeping; `context` is the scene's pass-through value (0 in a fight).
    virtual void RunAction(PlayerRecord* record, PlayerRecord* players, int action, int context);
    // 2: end-of-frame checks, after every player ran its action.
    virtual void EndFrame(PlayerRecord* record, PlayerRecord* players);
    // 3: a box that may hit; hurt is the hurt rectangle, or null for a queued notice.
    virtual void ReceiveHit(PlayerRecord* record, PlayerRecord* players, AttackBox* box, const std::int32_t* hurt);
    // 4: after the hit pass.
    virtual void LateUpdate(PlayerRecord* record);
    // 5: before the player's sprite; true: the behaviour drew the player
    // itself, and nothing else of it is drawn in this pass (no held object,
    // no default sprite, no slot 6).
    virtual bool PreDraw(PlayerRecord* record, const Camera& camera);
    // 6: after the sprite; true keeps the held object from being drawn in
    // front of it.
    virtual bool PostDraw(PlayerRecord* record, const Camera& camera);
    // 7: once every player is drawn: in the fight before the field objects'
    // overlays and the effects, in the fight's intro after the effects.
    virtual bool DrawOverEffects(PlayerRecord* record, const Camera& camera);
    // 8: true when the behaviour drew the shadow itself.
    virtual bool DrawShadow(PlayerRecord* record, const Camera& camera);
    // 9: after the head-up display.
    virtual void DrawOverHud(PlayerRecord* record, const Camera& camera, int player);
    // 10: on the attacker's behaviour when its victim goes down.
    virtual void NotifyKnockDown(int victim, int attacker);
    // 11: frames a downed player stays down.
    virtual std::int16_t ReviveTime(int rating, const MotionState& state, int step);
    // 12: resets per-action state when a handler starts a new action.
    virtual void BeginAction(MotionState& state);
    // 13: the falling body against the floors at x + 6, failing that x - 6;
    // the query keeps the motion the floors left it.
    virtual bool GroundProbe(CollisionBody& query, const MotionState& state);
    // 14: on the ground, when no floor lies under x + 6 nor x - 6 after the
    // query's motion, starts the fall (slot 29, speeds in scratch 10..12)
    // and answers true: the fall has written the record, the caller must
    // not write its copy back.
    virtual bool StepCheck(PlayerRecord* record, CollisionBody& query, MotionState& state);
    // 15: on the ground over a slow area after the motion.
    virtual bool SpecialAreaProbe(PlayerRecord* record, CollisionBody& query, const MotionState& state);
    // 16: water within `depth` (64 when null) below; on a hit the distance
    // met goes back into `depth`.
    virtual bool ProbeType10(PlayerRecord* record, CollisionBody& query, const MotionState& state, std::int16_t* depth);
    // 17: on the ground over a knock-back area after the motion.
    virtual bool ProbeType11(PlayerRecord* record, CollisionBody& query, const MotionState& state);
    // 18: 5 when the input asks for a jump, else -1; `cancel` set asks for
    // the form used during attacks (A and B together, early only).
    virtual int CheckJump(const MotionState& state, const std::int16_t* history, int cancel);
    // 19, 20: the attack a fresh B or A press starts in the player's
    // situation, or -1.
    virtual int CheckButtonB(PlayerRecord* record, const MotionState& state, const std::int16_t* history);
    virtual int CheckButtonA(PlayerRecord* record, const MotionState& state, const std::int16_t* history);
    // 21: action 0, standing.
    virtual void Stand(PlayerRecord* record, int a);
    // 22: action 8, landing; stands after 8 + extra frames.
    virtual void Land(PlayerRecord* record, int a, int extra);
    // 23: action 38, getting up; stands from frame 10.
    virtual void GetUp(PlayerRecord* record, int a);
    // 24-43: the movement and attack handlers of the families.
    virtual void Walk(PlayerRecord* record, int a);
    virtual void Dash(PlayerRecord* record, int a);
    virtual void Skid(PlayerRecord* record, int a);
    virtual void Jump(PlayerRecord* record, int a);
    virtual void Airborne(PlayerRecord* record, int a);
    virtual void Fall(PlayerRecord* record, int a);
    virtual void AirborneAlt(PlayerRecord* record, int a);
    virtual void GroundAttackB(PlayerRecord* record, int a);
    virtual void GroundAttackA(PlayerRecord* record, int a);
    virtual void AirAttackB(PlayerRecord* record, int a);
    virtual void AirAttackA(PlayerRecord* record, int a);
    virtual void AirAttackAFollowUp(PlayerRecord* record, int a);
    virtual void ItemAttackB(PlayerRecord* record, int a);
    virtual void AirItemAttackB(PlayerRecord* record, int a);
    virtual void HeavyItemAttackB(PlayerRecord* record, int a);
    virtual void AirHeavyItemAttackB(PlayerRecord* record, int a);
    virtual void ItemAttackA(PlayerRecord* record, int a);
    virtual void AirItemAttackA(PlayerRecord* record, int a);
    virtual void HeavyItemAttackA(PlayerRecord* record, int a);
    virtual void AirHeavyItemAttackA(PlayerRecord* record, int a);
    // 44-49: the hit reactions; box is the box that caused it, or null.
    virtual void Flinch(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box);
    virtual void Stagger(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box);
    virtual void Launched(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box);
    virtual void Down(PlayerRecord* record, int a);
    virtual void ReactionKind5(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box);
    virtual void Stunned(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box);
    // 50: action 37 (race family only).
    virtual void RunAction37(PlayerRecord* record, PlayerRecord* players, int a);
    // 51, 52: actions 43 and 44, picking up a light or a heavy object.
    virtual void PickUp(PlayerRecord* record, int a);
    virtual void PickUpHeavy(PlayerRecord* record, int a);
    // 53: runs instead of the handlers while the player is out of play.
    virtual void RunInactive(PlayerRecord* record, PlayerRecord* players);
    // 54: keeps the carried player above and the held object in the hand.
    virtual void FollowCarried(PlayerRecord* record);
    // 55: the held object falls from the hand back into the field.
    virtual void DropItem(PlayerRecord* record);
    // 56-59: level-dependent tunings of the families.
    virtual float RunSpeed(PlayerRecord* record, int rating, const MotionState& state, int step);
    virtual std::int16_t JumpStartup(PlayerRecord* record, int rating, const MotionState& state, int step);
    // The next vertical speed.
    virtual float VerticalStep(int airFrame, float verticalSpeed, int holdFrames);
    // The next x speed.
    virtual float AirControl(const std::int16_t* history, float xSpeed, float verticalSpeed, float depthSpeed, int keep);
    // 60: the per-frame counters of a continuing action.
    virtual void TickCounters(MotionState& state);
    // 61: after every action frame: the stun timer.
    virtual void AfterAction(PlayerRecord* record);
    // 62-64: actions 62 to 64 (race family only).
    virtual void RunAction62(PlayerRecord* record, int a);
    virtual void RunAction63(PlayerRecord* record, int a);
    virtual void RunAction64(PlayerRecord* record, int a);

    // Adds the query's motion, as the stage left it, to the position.
    static void ApplyMove(MotionState& state, const CollisionBody& query);
    // A player's body at `position` moving by `motion`: half width 10,
    // height 72, not tall; the foot offset is left to the caller.
    static void MakeMoveQuery(CollisionBody& query, const D3DXVECTOR3& position, const D3DXVECTOR3& motion);
    // A probe from `position` 1000 straight down.
    static void MakeFloorProbe(CollisionBody& query, const D3DXVECTOR3& position);
    // True when neither x + 6 nor x - 6 of the point has a floor below it
    // (the x + 6 probe first, the second only when the first finds none).
    static bool NoFloorBelow(float x, float y, float z);
    // Turns the player; a carried player turns round with it.
    static void SetFacing(MotionState& state, bool facingRight);
    // Holding a heavy object or carrying a player.
    static bool IsBusy(const PlayerRecord* record, const MotionState& state);

    // Level index of a rating (0 best .. 5 worst) lowered by the burst
    // counter and the matching boost, at least 0.
    int LevelIndex(int rating, std::int16_t boost) const;
    // Strength of a B or A attack: base + the level's entry, 2 more when
    // `strong` is 0.
    std::int16_t AttackPointsB(int rating, const MotionState& state, int base, int strong) const;
    std::int16_t AttackPointsA(int rating, const MotionState& state, int base, int strong) const;
    // value times the throw level's factor.
    float ScaleByLevel(int rating, const MotionState& state, float value) const;
    // value divided by the defence level's factor, at least 1; 0 stays 0.
    float DivideByLevel(int rating, const MotionState& state, float value) const;
    // Throw speed of the level lowered by `step` (state may be null).
    float LaunchByLevel(int rating, const MotionState* state, int step) const;

    // Appends a gauge-trail segment for a hit of `amount` (the hit points
    // already lowered); the part below 0 hit points is left out.
    static void PushGaugeTrail(PlayerRecord* record, const MotionState& state, float amount);
    // Once a frame: releases the trail in a calm action and drains it.
    static void TickGaugeTrail(PlayerRecord* record, MotionState& state);
    // Once a frame: the running points display and the match points.
    static void UpdateCombo(PlayerRecord* record, MotionState& state);

    // The held object at the hand of the state's animation frame.
    static void PlaceHeldItem(const MotionState& state, const AnimationTable* table, FieldObject* object);
    // The carried player above the carrier.
    static void PlaceCarriedPlayer(const MotionState& state);
    // The two boxes of a body that fell out and drops back from the top,
    // striking whoever it lands on: a heavy knock-down box over the body
    // and a low one of `lowDamage` at its feet, both of hit `attackId`.
    static void AddThrownBodyBoxes(const PlayerRecord* record, const MotionState& state, std::int32_t attackId,
                                   float lowDamage);

    // 1 when a direction is held, else -1.
    int CheckWalk(const MotionState& state, const std::int16_t* history) const;
    // 3 when the input (or a computer player's request) starts a dash, else -1.
    int CheckDash(const MotionState& state, const std::int16_t* history, int requested) const;
    // 43 when a fresh A or B press takes an object at the feet into the
    // hands (the record then carries it), else -1.
    int CheckPickUp(PlayerRecord* record, const std::int16_t* history);
    // In an attack's first frame: a press over an object picks it up
    // instead (the pick-up handler has run); true then.
    bool TryPickUp(PlayerRecord* record);

    // StepCheck for a handler that never walks off a ledge (the get-up, the
    // skid): when the check starts a fall while the unmoved body stands on
    // a floor, the fall is taken back (the copy, the scratch words and the
    // flags as they were) and the query keeps no motion, so the handler
    // goes on in place; true when the fall stands (the caller returns).
    bool StepCheckInPlace(PlayerRecord* record, CollisionBody& query, MotionState& state);

    // The scratch words and the per-action flags, kept to take back what a
    // handler started meanwhile (a fall the body does not take).
    struct ActionWords {
        std::int32_t scratch[20];
        std::uint8_t flags[6];
    };
    ActionWords SaveActionWords() const;
    void RestoreActionWords(const ActionWords& words);

    // A scratch word read or written as a float.
    float ScratchFloat(int word) const;
    void SetScratchFloat(int word, float value);

    std::int32_t scratch[20] = {};
    std::uint8_t jumpFromDash = 0;
    std::uint8_t jumpAfterStartup = 0;
    std::uint8_t jumpBlocked = 0;
    std::uint8_t mayAttack = 0;
    std::uint8_t specialFollowUps = 0;
    std::uint8_t pickUpBlocked = 0;
    std::int16_t burstCounter = 0;
    // Per-character extra pictures that a class may load; none by default.
    int extraSheetCount = 0;
    std::unique_ptr<SpriteSheet[]> extraSheets;

private:
    int CheckButton(PlayerRecord* record, const MotionState& state, const std::int16_t* history, std::int16_t button,
                    bool buttonB) const;
};
