// The race runner: the behaviour of every player in a race.  It runs the
// race's own actions over the root's slots: walking, dashing at the speed of
// the running rating, skidding, jumping the course's gaps, falling, being
// thrown back by a wall or a knock-back area, the walk-in before a section,
// the false start, the run after the goal, leaving the race behind the view
// and being knocked out.  The race scene forces actions 63 and 64 and gives
// the view that a runner must keep up with.
//
// Like every behaviour it keeps only per-action working state (the root's
// scratch words) and two counters that outlive actions; everything else is
// in the player's MotionState.  The player manager owns it.  Main thread
// only.
#pragma once

#include <cstdint>

#include "chara/chara_behaviour.h"
#include "match/camera.h"

class RaceChara : public CharaBehaviour {
public:
    // The root's fields cleared but mayAttack (1); both counters 0.
    RaceChara();

    // The view that runners must stay inside while the race runs: set by
    // the race scene around the frame's update, null when no runner may
    // leave (the closing frames, the results).  RunAction reads it only when
    // its context is not 0.
    static void SetView(const Camera* view);

    int ChooseAction(PlayerRecord* record) override;
    void RunAction(PlayerRecord* record, PlayerRecord* players, int action, int context) override;
    void EndFrame(PlayerRecord* record, PlayerRecord* players) override;
    void LateUpdate(PlayerRecord* record) override;
    std::int16_t ReviveTime(int rating, const MotionState& state, int step) override;
    void BeginAction(MotionState& state) override;
    bool GroundProbe(CollisionBody& query, const MotionState& state) override;
    bool StepCheck(PlayerRecord* record, CollisionBody& query, MotionState& state) override;
    void Walk(PlayerRecord* record, int a) override;
    void Dash(PlayerRecord* record, int a) override;
    void Skid(PlayerRecord* record, int a) override;
    void Jump(PlayerRecord* record, int a) override;
    void Airborne(PlayerRecord* record, int a) override;
    void Fall(PlayerRecord* record, int a) override;
    // Action 37: thrown back by a wall crash (scratch 10 the direction) or
    // forward by a knock-back area.
    void RunAction37(PlayerRecord* record, PlayerRecord* players, int a) override;
    // The hit rules of a race: which boxes reach the runner, the damage, the
    // spark and the reaction they start.
    void ReceiveHit(PlayerRecord* record, PlayerRecord* players, AttackBox* box, const std::int32_t* hurt) override;
    // Actions 12-23: the empty-handed attacks on the ground and in the air.
    void GroundAttackB(PlayerRecord* record, int a) override;
    void GroundAttackA(PlayerRecord* record, int a) override;
    void AirAttackB(PlayerRecord* record, int a) override;
    void AirAttackA(PlayerRecord* record, int a) override;
    void AirAttackAFollowUp(PlayerRecord* record, int a) override;
    // Actions 45, 46, 50, 53: swinging and throwing the held object.
    void ItemAttackB(PlayerRecord* record, int a) override;
    void AirItemAttackB(PlayerRecord* record, int a) override;
    void ItemAttackA(PlayerRecord* record, int a) override;
    void AirItemAttackA(PlayerRecord* record, int a) override;
    // Actions 28, 29, 31: flinching, staggering, flying from a hit.
    void Flinch(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    void Stagger(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    void Launched(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    // Actions 33, 34: lying down until the getting-up rating's time (A and B
    // presses shorten it), then getting up; out at no hit points.
    void Down(PlayerRecord* record, int a) override;
    // Action 43: the short pick-up pose, back into the dash it came from.
    void PickUp(PlayerRecord* record, int a) override;
    float RunSpeed(PlayerRecord* record, int rating, const MotionState& state, int step) override;
    std::int16_t JumpStartup(PlayerRecord* record, int rating, const MotionState& state, int step) override;
    float VerticalStep(int airFrame, float verticalSpeed, int holdFrames) override;
    // `history` is read for its newest word only.
    float AirControl(const std::int16_t* history, float xSpeed, float verticalSpeed, float depthSpeed,
                     int keep) override;
    void TickCounters(MotionState& state) override;
    void AfterAction(PlayerRecord* record) override;
    // 62: the run after the goal; 63: the walk-in; 64: the false start.
    void RunAction62(PlayerRecord* record, int a) override;
    void RunAction63(PlayerRecord* record, int a) override;
    void RunAction64(PlayerRecord* record, int a) override;

    // 65 once the runner has been outside the view for 300 frames in a row,
    // else -1; -1 without a view.
    int CatchUpTimer(PlayerRecord* record, const Camera* view);
    // True while the runner is knocked out: fading (action 61), or without
    // hit points in the flight or on the floor that lead to the fade
    // (actions 31 and 33).  A knocked-out runner goes out: it neither
    // leaves the field behind the view nor, past the goal, runs on.
    static bool IsKnockedOut(const MotionState& state);
    // Action 65: out of the race, far off to the left.
    void LeaveField(PlayerRecord* record, int a);
    // Action 61: fades away and leaves play.
    void KnockedOut(PlayerRecord* record, int a);
    // The colour flash of a stat boost, after every action.
    void UpdateTint(PlayerRecord* record);
    // Actions 24-27: the leaping attacks out of a dash (B, A, a swing and a
    // throw of the held object).
    void DashLeapB(PlayerRecord* record, int a);
    void DashLeapA(PlayerRecord* record, int a);
    void DashItemB(PlayerRecord* record, int a);
    void DashItemA(PlayerRecord* record, int a);
    // Action 49: the swing of a charged stat wand, raising one stat boost.
    void UseStatItem(PlayerRecord* record, int a);

    // Level index of a rating with the boost and the burst counter taken
    // off (floored at 0), then the extra step.
    int RaceLevel(int rating, std::int16_t boost, int step) const;

    std::int16_t catchUpFrames = 0;
    // The splash has sounded since the feet last came within reach of a
    // water's surface.
    std::uint8_t splashPlayed = 0;

    // The record of a player whom an attack's owner index names, when that
    // player is still in the race (in play and not left the field); null
    // otherwise, so that nothing reaches through a runner who is gone.
    static PlayerRecord* RunnerInRace(int index);

    // The rows of the blows and of the leaps.
    struct Strike;
    struct Leap;

private:
    void DashLeap(PlayerRecord* record, int a, const Leap& leap);
    void GroundAttack(PlayerRecord* record, int a, const Strike& strike);
    void AirAttack(PlayerRecord* record, int a, const Strike& strike);
    // A new box of this runner, `ahead` a..b in the facing, heights from y.
    AttackBox* MakeBox(const PlayerRecord* record, const MotionState& state, float ahead0, float ahead1, float top,
                       float bottom, float damage, int rating) const;
    // The box of a swing of the held object (null without one).
    AttackBox* SwingBox(const PlayerRecord* record, const MotionState& state, float damage, float back) const;
    // Throws the held object: k added to its weight, f the speed factor,
    // `rise` the share of the speed it falls by, `bonus` the damage added;
    // the throw's sound plays unless `air` (a throw from a jump).
    void ThrowHeld(PlayerRecord* record, MotionState& state, int k, float f, float rise, float scale, float bonus,
                   bool air, bool running);
    // A handler's first step: -1 counts the frame on (false); any other
    // action begins, the partner kept (true).
    bool ContinueOrBegin(MotionState& state, int a);
    // The start of every air attack: the jump's speeds kept, whether it
    // came from a dash jump, a new attack id.
    void BeginAirAttack(MotionState& state, int a, int animation);
    // A frame on the spot: the floor is still tested.
    void StandStill(PlayerRecord* record, MotionState& state);
    // The splash in the air as the runner's feet come to a water's
    // surface, once each time they do.
    void SplashCheck(PlayerRecord* record, const MotionState& state, CollisionBody& query);
    // The air step of the air attacks: walls bounce, landing lands (lag).
    bool AttackAirStep(PlayerRecord* record, MotionState& state, int lag);
    // Stands at the end of a flinch or a stagger.
    void StandAfterStun(PlayerRecord* record, MotionState& state);
    // Landing from a launch: a bounce, or down.
    void LaunchLanding(PlayerRecord* record, MotionState& state, CollisionBody& query);
    // The two boxes of a thrown body in flight.
    void ThrownBodyBoxes(const PlayerRecord* record, const MotionState& state) const;
    // The hit spark at the box against the hurt rectangle.
    static void HitSpark(const AttackBox& box, const MotionState& state, const std::int32_t* hurt);

    // Ends a handler's frame on the ground: the clipped motion applied, kept
    // finite, written back and the carried things moved along.
    void Finish(PlayerRecord* record, MotionState& state, const CollisionBody& query);
    // The common air step of Airborne, Fall and the throws: true when it
    // landed (the state is then written and the landing started).
    bool AirStep(PlayerRecord* record, MotionState& state, CollisionBody& query);
};
