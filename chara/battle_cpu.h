// The fighting computer player, the base of the thirty characters' own
// computer fighters.  Every frame it plans: a spacing mode (go to the
// target, keep a short or a long distance) rolled every rerollPeriod frames,
// a target among the other players in play (now and then a new one; the
// leader in hit points, the weak and the close draw its attention), and a
// destination from both.  Then it asks its slots in an order set by its
// player's current action, the first nonzero word winning.  The characters
// add their moves through the hooks (slots 11 to 18), which this base
// leaves without an opinion.
//
// Directions are the input bits up 0x001, down 0x002, left 0x004, right
// 0x008; A 0x010, B 0x020, C (jump) 0x040.  `players` is the array of the
// four records; the own record is one of them.  Main thread only.
#pragma once

#include <cstdint>

#include "chara/cpu_controller.h"

struct MotionState;

class BattleCPU : public CPUController {
public:
    BattleCPU() = default;

    std::uint16_t Think(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // Nothing to forget between fights.
    void Reset() override;
    // False (no input this frame) when no other player in play can be
    // targeted.  A character that replaces it still runs this one.
    bool Plan(PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t MoveToDestination(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // Requests a dash (action 3) toward a far destination or a downed
    // target; while dashing, steers and skids at the destination.
    std::uint16_t Approach(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t Jump(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t UseHeldItem(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t Melee(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t AirAttack(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t Struggle(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // Melee with the window in which B is chosen reaching `dashReach`
    // further while the player dashes (action 3); Melee is it with 0.
    std::uint16_t MeleeReaching(std::int32_t* action, PlayerRecord* record, PlayerRecord* players, float dashReach);
    // UseHeldItem, or with `doll` the habits of a fighter whose doll swings
    // the held object: a carried bomb answers A at once (after the charged
    // wand's B), and the swing reaches -(far + 8) <= d < -1.6 near instead of
    // -far <= d < 5 - near (near and far the object's two reach values).
    std::uint16_t UseHeldItemWith(std::int32_t* action, PlayerRecord* record, PlayerRecord* players, bool doll);
    // 18: steering while the player is in the down-down special (action 60).
    virtual std::uint16_t Steer60Hook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);

    // The destination of the spacing mode; set every frame in mode 0, one
    // frame in 30 in modes 1 and 2.
    void ChooseDestination(PlayerRecord* record, PlayerRecord* players);
    // The target's record; null while there is none.
    PlayerRecord* TargetRecord(PlayerRecord* players) const;
    // The target's state while it stands within the band of depth the
    // attacks reach; null otherwise.
    const MotionState* TargetInBand(PlayerRecord* players, const MotionState& own) const;

    // The arena the destinations keep to.
    static constexpr float kArenaLeft = 130.0f;
    static constexpr float kArenaRight = 624.0f;
    static constexpr float kArenaNear = 130.0f;
    static constexpr float kArenaFar = 268.0f;

    float destX = 0, destY = 0, destZ = 0;  // valid once destinationSet
    std::int16_t target = -1;               // player aimed at, -1 none yet
    std::int16_t secondIndex = -1;          // a second player a character may keep in mind
    std::uint8_t idle = 0;                  // set: only walks to the destination
    std::int16_t spacingMode = 1;           // 0 go to the target, 1 keep near, 2 keep far
    std::int16_t rerollCountdown = 0;       // frames until the mode is rolled again
    std::int16_t rerollPeriod = 240;
    std::int16_t chanceFar = 150;           // per mille: mode 2, 1 and 0 at a roll
    std::int16_t chanceNear = 150;
    std::int16_t chanceClose = 200;
    std::uint8_t destinationSet = 0;

private:
    void RollSpacing();
    // Up to `draws` draws of a player index into target; true once one is
    // another player in play.
    bool DrawTarget(PlayerRecord* record, PlayerRecord* players, int draws);
    bool IsOther(const PlayerRecord* record, int i, const PlayerRecord* players) const;
    void WatchLeader(PlayerRecord* record, PlayerRecord* players);
    void WatchWeak(PlayerRecord* record, PlayerRecord* players);
    void WatchClose(PlayerRecord* record, PlayerRecord* players);
    // Modes 1 and 2: away from a target nearer than a rolled distance,
    // else to its x; a rolled step in depth.
    void KeepDistance(const PlayerRecord* record, const PlayerRecord& aim, int spread, int base, int step,
                      float lowBase);
};
