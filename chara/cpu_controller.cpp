/*
 * The base of the computer players, which presses nothing. Think returns 0 and Plan returns false,
 * while the planned moves and the attack hooks go through NoInput, so a subclass overrides just
 * the slots it has an opinion on. PickUpItem is the one slot with real work: it looks for a free
 * object close to the player's feet and now and then returns an input word. No state is kept here
 * between calls, and nothing here writes to the action or the records.
 */
#include "chara/cpu_controller.h"

#include "foundation/numeric.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"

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
// A free object at the feet is reached for one frame in six.
std::uint16_t CPUController::PickUpItem(std::int32_t*, PlayerRecord* record, PlayerRecord*) {
    // A player that already holds something does not reach, and a null record is answered here
    // before its state is read.
    if (!record || record->carried) return 0;
    const MotionState& s = record->state;
    // The box's edges are whole pixels: the list compares x and depth
    // inclusive, height exclusive.
    const auto edge = [](float v) { return hm::TruncTo<std::int32_t>(v); };
    // The box reaches 32 across, 10 in height and 16 in depth to each side of the player's point:
    // at x 100.5 its edges 68.5 and 132.5 become 68 and 132.
    const FieldObject* near = GetFieldObjectList()->FindInBox(edge(s.x - 32.0f), edge(s.y - 10.0f), edge(s.x + 32.0f),
                                                              edge(s.y + 10.0f), s.z - 16.0f, s.z + 16.0f, 1);
    if (!near) return 0;
    // The roll comes after the search, so a frame with nothing near draws no random number.
    const int roll = hm::rand() % 6;
    return roll == 0 ? 0x010 : 0;
}
std::uint16_t CPUController::AttackHook1(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::AttackHook2(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::AttackHook3(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::AttackHook4(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::DownDownSpecialHook(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) {
    return NoInput(a, r, p);
}
std::uint16_t CPUController::UpUpSpecialHook(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
std::uint16_t CPUController::Steer56Hook(std::int32_t* a, PlayerRecord* r, PlayerRecord* p) { return NoInput(a, r, p); }
