#include "chara/cpu_controller.h"

CPUController::~CPUController() = default;

std::uint16_t CPUController::NoInput(std::int32_t*, PlayerRecord*, PlayerRecord*) { return 0; }

std::uint16_t CPUController::Think(std::int32_t*, PlayerRecord*, PlayerRecord*) { return 0; }
void CPUController::Reset() {}
bool CPUController::Plan(PlayerRecord*, PlayerRecord*) { return false; }

std::uint16_t CPUController::MoveToDestination(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::Approach(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::Jump(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::UseHeldItem(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::Melee(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::AirAttack(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::Struggle(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
// The search for an object at the feet comes with the computer players' own
// planning; until then the base reaches for nothing.
std::uint16_t CPUController::PickUpItem(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::AttackHook1(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::AttackHook2(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::AttackHook3(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::AttackHook4(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::DownDownSpecialHook(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) {
    return NoInput(a, r, p);
}
std::uint16_t CPUController::UpUpSpecialHook(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::Steer56Hook(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
