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
    // Actions 33, 34: lying down until the getting-up rating's time, then
    // getting up; out at no hit points.
    void Down(PlayerRecord* record, int a) override;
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
    // Action 65: out of the race, far off to the left.
    void LeaveField(PlayerRecord* record, int a);
    // Action 61: fades away and leaves play.
    void KnockedOut(PlayerRecord* record, int a);
    // The colour flash of a stat boost, after every action.
    void UpdateTint(PlayerRecord* record);

    // Level index of a rating with the boost and the burst counter taken
    // off (floored at 0), then the extra step.
    int RaceLevel(int rating, std::int16_t boost, int step) const;

    std::int16_t catchUpFrames = 0;
    std::uint8_t splashPlayed = 0;

private:
    // Ends a handler's frame on the ground: the clipped motion applied, kept
    // finite, written back and the carried things moved along.
    void Finish(PlayerRecord* record, MotionState& state, const CollisionBody& query);
    // The common air step of Airborne, Fall and the throws: true when it
    // landed (the state is then written and the landing started).
    bool AirStep(PlayerRecord* record, MotionState& state, CollisionBody& query);
};
