#include "match/field_object_list.h"

FieldObjectList::~FieldObjectList() { Clear(); }

void FieldObjectList::Add(FieldObject* object) {
    if (!object) return;
    FieldObject* last = &head;
    while (last->next) last = last->next;
    last->next = object;
    object->prev = last;
    object->next = nullptr;
    object->carried = 0;
    object->hidden = 0;
}

void FieldObjectList::Clear() {
    while (FieldObject* object = head.next) {
        object->Unlink();
        delete object;
    }
}

std::int32_t FieldObjectList::Count() const {
    std::int32_t n = 0;
    for (const FieldObject* o = head.next; o; o = o->next) ++n;
    return n;
}

FieldObject* FieldObjectList::Nth(std::int32_t n) {
    FieldObject* o = head.next;
    for (std::int32_t i = 1; o && i < n; ++i) o = o->next;
    return o;
}

FieldObject* FieldObjectList::PickUp(float x, float, float z) {
    FieldObject* found = nullptr;
    for (FieldObject* o = head.next; o; o = o->next)
        if (o->pickable && o->x >= x - 32.0f && o->x <= x + 32.0f && o->z >= z - 16.0f && o->z <= z + 16.0f) found = o;
    if (!found) return nullptr;
    found->Unlink();
    found->vx = found->vy = found->vz = 0.0f;
    found->pickable = 0;
    return found;
}

FieldObject* FieldObjectList::CreateItem(std::int32_t kind) {
    auto* item = new FieldObject();
    item->kind = static_cast<std::int16_t>(kind);
    item->id = ++nextId;
    return item;
}
