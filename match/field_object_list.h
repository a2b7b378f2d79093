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
    // A new supply item of the kind, in no list.
    FieldObject* CreateItem(std::int32_t kind);

    FieldObject head;  // the sentinel
    std::int16_t nextId = 0;
};

FieldObjectList* GetFieldObjectList();
