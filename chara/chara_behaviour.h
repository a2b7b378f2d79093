// The root of a player's behaviour: the object that chooses and runs a
// player's actions.  Everything the rest of the game sees of a player lives
// in its PlayerRecord; the behaviour keeps only working state.  The player
// manager owns one per player and calls its slots in a fixed order every
// frame.
//
// For now the root stands: every slot has the root's do-nothing default.
// The fighting and race families derive from it with the rest of the slots.
#pragma once

#include <cstdint>
#include <memory>

#include "match/camera.h"

class AttackBox;
class PlayerRecord;
class SpriteSheet;
struct MotionState;

// One node of a player's hit-point gauge trail, the part of the gauge that
// drains a while after a hit.  The trail lives in the player record, oldest
// first.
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
    virtual ~CharaBehaviour();

    // 0: the action to start from the input history, -1 keeps the current one.
    virtual int ChooseAction(PlayerRecord* record);
    // 1: runs the chosen action (-1: the current one) and the frame's bookkeeping.
    virtual void RunAction(PlayerRecord* record, PlayerRecord* players, int action, int context);
    // 2: end-of-frame checks, after every player ran its action.
    virtual void EndFrame(PlayerRecord* record, PlayerRecord* players);
    // 3: a box that may hit; hurt is the hurt rectangle, or null for a queued notice.
    virtual void ReceiveHit(PlayerRecord* record, PlayerRecord* players, AttackBox* box, const std::int32_t* hurt);
    // 4: after the hit pass.
    virtual void LateUpdate(PlayerRecord* record);
    // 5: true skips the default sprite.
    virtual bool PreDraw(PlayerRecord* record, const Camera& camera);
    // 6: after the sprite; true keeps the carried object from being drawn.
    virtual bool PostDraw(PlayerRecord* record, const Camera& camera);
    // 7: after the effects layer.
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

    std::int32_t scratch[20] = {};
    std::uint8_t jumpFromDash = 0;
    std::uint8_t jumpAfterStartup = 0;
    std::uint8_t jumpBlocked = 0;
    std::uint8_t mayAttack = 0;
    std::uint8_t specialFollowUps = 0;
    std::uint8_t pickUpBlocked = 0;
    std::int16_t burstCounter = 0;
    int extraSheetCount = 0;
    std::unique_ptr<SpriteSheet[]> extraSheets;
};
