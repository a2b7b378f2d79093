// A computer player: once a frame it gives the same 16-bit input word a
// person's keys would, and may ask for an action by id.  Owned by the
// player record.  The root for now: it presses nothing.
#pragma once

#include <cstdint>

class PlayerRecord;

class CPUController {
public:
    CPUController() = default;
    CPUController(const CPUController&) = delete;
    CPUController& operator=(const CPUController&) = delete;
    virtual ~CPUController();

    // 0: this frame's input word; may write an action id into `action`
    // (it arrives as -1).  `players` is the array of all four records.
    virtual std::uint16_t Think(std::int32_t* action, PlayerRecord* record, PlayerRecord* players);
    // 1: forgets what it planned (a new race section).
    virtual void Reset();
};
