// The fight (scene 9): a four-player melee on the fight stage.  It loads,
// runs a three-second intro, then the fight until three players are out of
// play; the order of going out gives the places and the points, which are
// written into the TeamRecords and GameInfo, and the fanfare is handed on
// to the score scene after the programme's first event.  Supply items drop
// from two timers while few are on the field.  Main thread only.
#pragma once

#include <cstdint>

#include "match/play_scene.h"

class KakutouScene : public PlayScene {
public:
    KakutouScene();
    ~KakutouScene() override;

    // 0 stay; 2 title (Escape, or quitting through the pause menu); 5 more
    // matches in this event; 10 score (the first event is over, the fanfare
    // goes on playing there); 11 result (the last event is over); -1 when
    // presenting reported a fatal device error.
    int Run() override;

    void Load();
    int RunIntro();
    int RunFight();
    // Follows the players across; the view never moves in height.
    void UpdateCamera();

    // Points of the places 1 to 4.
    static int PlacePoints(int place);

    std::int32_t dropTickA = 0;
    std::int16_t dropDelayA = 0;
    std::int32_t dropTickB = 0;
    std::int16_t dropDelayB = 0;

private:
    // One update step of the fight with `out` players out of play.
    void UpdateStep(int out);
    void RunSupplyTimers(int out);
    // The results written after the end sequence; the scene to go to.
    int WriteResults();
    void DrawFight(int out);
    // The debug view of every attack box of the step.
    void DrawAttackBoxes();
    // Player indices by decreasing depth.
    void DrawOrder(int order[4]) const;
};

// One update step of a fight without the supply drops, in the scene's
// order: every player's input and action, the field objects, the
// end-of-frame checks, the hit test, the late updates, the objects' own
// hits, the pickups (`pickupDelay` their drop delay, `out` the players out
// of play) and the effects.  The step's boxes stay in the attack list.
void RunFightUpdate(std::int16_t* pickupDelay, int out);
