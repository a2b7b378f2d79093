#include "match/field_object.h"

FieldObject::~FieldObject() = default;

void FieldObject::Emit() {}
bool FieldObject::Update() { return true; }
void FieldObject::Draw(const Camera&, std::uint32_t) {}
void FieldObject::DrawOverlay(const Camera&, std::uint32_t) {}
void FieldObject::DrawShadow(const Camera&, std::uint32_t) {}
void FieldObject::CheckOwnAttack() {}
void FieldObject::OnStrike() {}
void FieldObject::BounceOffAttacks() {}
bool FieldObject::Alive() { return true; }
bool FieldObject::Move() { return true; }
void FieldObject::PutAttackBox() {}

void FieldObject::Unlink() {
    if (prev) prev->next = next;
    if (next) next->prev = prev;
    next = nullptr;
    prev = nullptr;
}
