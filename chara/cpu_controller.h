// A computer player: once a frame it gives the same 16-bit input word a
// person's keys would, and may ask for an action by id, which the
// behaviour's recognisers take as if its buttons had been pressed.  Owned
// by the player record.
//
// The slots below are the contract every computer player fulfils, in slot
// order.  Unless stated, a slot takes the out action (arriving as -1; the
// slot may write a requested action id into it), the player's own record and
// the array of all four records, and returns an input word, 0 for no input
// ("no opinion" in the hooks).  This base presses nothing.
#pragma once

#include <cstdint>

class PlayerRecord;

class CPUController {
public:
    CPUController() = default;
    CPUController(const CPUController&) = delete;
    CPUController& operator=(const CPUController&) = delete;
    virtual ~CPUController();

    // 0: this frame's input word.
    virtual std::uint16_t Think(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    // 1: forgets what it planned (a new race section).
    virtual void Reset();
    // 2: plans the frame; false gives no input at all.
    virtual bool Plan(PlayerRecord* record, PlayerRecord* players);
    // 3-9: the planned moves.
    virtual std::uint16_t MoveToDestination(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    virtual std::uint16_t Approach(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    virtual std::uint16_t Jump(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    virtual std::uint16_t UseHeldItem(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    virtual std::uint16_t Melee(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    virtual std::uint16_t AirAttack(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    virtual std::uint16_t Struggle(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    // 10: reaching for a free object at the feet.
    virtual std::uint16_t PickUpItem(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    // 11-17: the hooks the fighting computer players fill with the
    // characters' own moves.
    virtual std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    virtual std::uint16_t AttackHook2(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    virtual std::uint16_t AttackHook3(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    virtual std::uint16_t AttackHook4(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    virtual std::uint16_t DownDownSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    virtual std::uint16_t UpUpSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    virtual std::uint16_t Steer56Hook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);

    // The body of every slot that has no opinion: 0.
    std::uint16_t NoInput(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
};
