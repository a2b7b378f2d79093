// The field objects in play: a chain from a sentinel, oldest first, owned
// by the list.  For now it holds, counts and drops objects; their updates,
// drawing and the supply items' own values come with the items.
#pragma once

#include <cstdint>

#include "match/field_object.h"

class FieldObjectList {
public:
    FieldObjectList() = default;
    FieldObjectList(const FieldObjectList&) = delete;
    FieldObjectList& operator=(const FieldObjectList&) = delete;
    ~FieldObjectList();

    // Appends the object behind the last one; the list owns it.  Null is ignored.
    void Add(FieldObject* object);
    // Unlinks and deletes every object.
    void Clear();
    // The number of objects.
    std::int32_t Count() const;
    // The n-th object from 1, oldest first; n <= 1 the first; null past the end.
    FieldObject* Nth(std::int32_t n);
    // The newest pickable object within 32 of x and 16 of z (height not
    // tested), taken out of the list with its motion stopped; the caller
    // owns it.  Null when none lies there.
    FieldObject* PickUp(float x, float y, float z);
    // A new supply item of the kind, in no list.
    FieldObject* CreateItem(std::int32_t kind);

    FieldObject head;  // the sentinel
    std::int16_t nextId = 0;
};

FieldObjectList* GetFieldObjectList();
