// The computer racer: follows the course data of the section, dashes where
// dashing is wanted, jumps where the course hints, and attacks the racers
// just ahead.
#pragma once

#include <cstdint>

#include "chara/cpu_controller.h"

class RaceCPU : public CPUController {
public:
    RaceCPU() = default;

    std::uint16_t Think(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    void Reset() override;
    // Re-plans the target as the racer passes a section marker and notes
    // whether it stands where dashing is not wanted.  Always true.
    bool Plan(PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t MoveToDestination(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t Approach(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t Jump(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t UseHeldItem(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t Melee(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t AirAttack(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    std::uint16_t Struggle(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;

    float targetX = 0;
    float targetZ = 0;
    std::uint8_t noDash = 0;
    std::int16_t lastSection = -1;
};
