// The field objects in play: a chain from a sentinel, oldest first, owned
// by the list, with the ids it hands out and the "Item.bmp" sheet the
// supply items are drawn from.  The list updates its objects once per
// update step, walks them for the knock and own-hit passes and draws them
// in three passes.  It also makes the seven supply items and wraps a
// carried object into a bundle.  The global list and its sheet live until
// the program ends; some character moves keep a list of their own.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/sprite_sheet.h"
#include "match/field_object.h"

// Cells of "Item.bmp": one per supply-item kind (cell 7 unused), the
// alternate looks from 8 on.
constexpr int kItemCellCount = 14;
constexpr int kSupplyItemKinds = 7;

class FieldObjectList {
public:
    FieldObjectList() = default;
    FieldObjectList(const FieldObjectList&) = delete;
    FieldObjectList& operator=(const FieldObjectList&) = delete;
    ~FieldObjectList();

    // Before each match: ids from 0 again; the sheet is loaded the first
    // time (a missing picture is reported by the loaders, and the items are
    // then drawn without one).
    void Load();
    // Appends the object behind the last one; the list owns it.  Gives it
    // the list's sheet and clears its bounces, age, tick, hidden, spent and
    // carried marks.  Null is ignored.
    void Add(FieldObject* object);
    // Unlinks and deletes every object; the sheet stays.
    void Clear();
    // The number of objects.
    std::int32_t Count() const;
    // The n-th object from 1, oldest first; n <= 1 the first; null past the end.
    FieldObject* Nth(std::int32_t n);
    // The newest pickable object within 32 of x and 16 of z (bounds
    // included, height not tested), taken out of the list with its motion,
    // age, tick and throw marks cleared; the caller owns it.  Null when none.
    FieldObject* PickUp(float x, float y, float z);
    // The newest object whose pickable flag equals `wanted` with
    // left <= x <= right, top < y < bottom, zMin <= z <= zMax; it stays in
    // the list.  Null when none.
    FieldObject* FindInBox(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, float zMin,
                           float zMax, std::uint8_t wanted);

    // Every object's frame from the oldest; those that end are deleted and
    // the walk goes on behind them (objects added meanwhile are updated too).
    void UpdateAll();
    // The knock pass, newest object first.
    void BounceOffAttacks();
    // The own-hit pass, oldest object first.
    void CheckOwnAttacks();
    // The three draw passes, oldest object first.
    void DrawAll(const Camera& camera);
    void DrawOverlayAll(const Camera& camera);
    void DrawShadowAll(const Camera& camera);

    // A new supply item of kind 0..6 with its kind's values and the next
    // id, in no list; null (no id used) for any other kind.
    FieldObject* CreateItem(std::int32_t kind);
    // The bundle wrapping the object, with the next id; an object that is
    // a bundle already comes back as it is; null for null.  The caller puts
    // the result in the carrier's hands in place of the object.
    FieldObject* WrapObject(FieldObject* inner);

    FieldObject head;  // the sentinel, never updated or drawn
    std::unique_ptr<SpriteSheet[]> sheet;  // one sheet once loaded
    std::int16_t nextId = 0;

private:
    FieldObject* Last();
    std::int16_t TakeId();
};

FieldObjectList* GetFieldObjectList();
