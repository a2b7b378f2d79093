/*
 * Chains a step's attack boxes into one list that makers fill and hit tests search by id or by
 * overlap. AttackList holds the first box and passes adding and searching on to AttackBox, which
 * follows the next pointers from itself onward. Deleting the first box frees the whole chain, so
 * AttackList clears its pointer right after.
 */
#include "match/attack_list.h"

namespace {
constexpr std::int16_t kLastId = 30000;
}  // namespace

AttackBox::AttackBox()
    : next(nullptr),
      x0(0), y0(0), z0(0), x1(0), y1(0), z1(0),
      owner(-1), attackId(0), followIds{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
      damage(0), vulnerableBonus(0), guardClass(0), followDamage(0), knockDown(0), reaction(0), kind(0),
      launchStatus(0), knockX(0), knockY(0), facingRight(0), noDamage(0), sparkKind(-1), hitSound(-1),
      fromObject(0), noBonus(0), reflects(0), stopsPiercing(0), wrapper(0), dropsPickup(0), fullDamage(0),
      staggerOnly(0), launchRise(0), reviveAdjust(0), poison(0), burst(0), weakTime(0), victims{-1, -1, -1},
      struckObject(0) {}

AttackBox::~AttackBox() {
    // The rest of the chain is taken apart here, one box at a time.
    AttackBox* rest = next;
    // This box and the ones behind it are unlinked before their delete, so the destructor that
    // runs for each of them finds next null and goes no deeper.
    next = nullptr;
    while (rest) {
        AttackBox* after = rest->next;
        rest->next = nullptr;
        delete rest;
        rest = after;
    }
}

void DeleteChain(AttackBox* first) { delete first; }

void AttackBox::Append(AttackBox* box) {
    AttackBox* last = this;
    while (last->next) last = last->next;
    last->next = box;
}

bool AttackBox::Hits(const std::int32_t rect[4], float z) const {
    const float left = static_cast<float>(rect[0]);
    const float top = static_cast<float>(rect[1]);
    const float right = static_cast<float>(rect[2]);
    const float bottom = static_cast<float>(rect[3]);
    return z0 <= z && z <= z1 && right >= x0 && left <= x1 && bottom >= y0 && top <= y1;
}

AttackBox* AttackBox::Find(std::int16_t id) {
    for (AttackBox* box = this; box; box = box->next)
        if (box->attackId == id) return box;
    return nullptr;
}

bool AttackBox::HasStruck(std::int16_t id) const {
    // AddVictim fills the entries from the front, so victims[0] alone tells whether a box has
    // struck; a box with a matching id but no victim does not end the search.
    for (const AttackBox* box = this; box; box = box->next)
        if (box->attackId == id && box->victims[0] != -1) return true;
    return false;
}

bool AttackBox::AddVictim(std::int16_t player) {
    for (std::int16_t& v : victims)
        if (v == -1) {
            v = player;
            return true;
        }
    return false;
}

void AttackList::Add(AttackBox* box) {
    if (!box) return;
    if (!first)
        first = box;
    else
        first->Append(box);
}

std::int16_t AttackList::NextId() {
    // 29999 gives 30000, while 30000 or a negative value gives 1.
    nextId = nextId >= kLastId || nextId < 0 ? 1 : static_cast<std::int16_t>(nextId + 1);
    return nextId;
}

AttackBox* AttackList::Find(std::int16_t id) { return first ? first->Find(id) : nullptr; }

bool AttackList::HasActive(std::int16_t id) const { return first && first->HasStruck(id); }

void AttackList::DeleteAll() {
    DeleteChain(first);
    first = nullptr;
}

void AttackList::Clear() {
    DeleteAll();
    nextId = 0;
}
