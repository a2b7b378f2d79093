#include "chara/cpu_controller.h"

CPUController::~CPUController() = default;

std::uint16_t CPUController::Think(std::int32_t*, PlayerRecord*, PlayerRecord*) { return 0; }

void CPUController::Reset() {}
