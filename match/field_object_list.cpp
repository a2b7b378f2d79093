/*
 * Keeps heap objects in a doubly linked chain behind the sentinel head and runs whole-chain passes
 * over it for updating, hits and drawing. CreateItem and WrapObject just build and number an
 * object; it joins the chain through Add, which hands it the sheet, so Load has to come before
 * Add. Objects leave through PickUp, which passes them to the caller, or through UpdateAll and
 * Clear, which delete them.
 */
#include "match/field_object_list.h"

#include "foundation/graphics_device.h"
#include "foundation/pack_file.h"
#include "foundation/texture_loader.h"
#include "match/match_observer.h"
#include "match/supply_items.h"
#include "match/wrapped_bundle.h"
#include "platform/core/crt.h"

namespace {

struct ItemCellRow {
    int cell;
    float x, y, w, h;
};
// Each row names its own cell, so row order is free, but a cell number must stay below
// kItemCellCount, the number of rectangles Load allocates.
constexpr ItemCellRow kItemCells[] = {
    {0, 0, 18, 42, 8},   {1, 0, 26, 62, 22},   {2, 42, 14, 22, 12},  {3, 0, 0, 18, 18},   {4, 0, 78, 36, 34},
    {5, 84, 50, 20, 20}, {6, 42, 50, 42, 8},   {7, 0, 0, 0, 0},      {8, 64, 0, 50, 50},  {9, 36, 78, 36, 34},
    {10, 72, 78, 36, 34}, {11, 0, 50, 42, 10}, {12, 0, 60, 30, 14}, {13, 30, 60, 14, 8},
};

// One supply-item kind as it is made.
struct ItemKind {
    // The first powerCount entries are rolled and the table leaves the rest at zero, so too high a
    // powerCount would make items of power 0.
    std::int16_t powers[4];
    int powerCount;
    std::int16_t guardClass, throwClass;
    std::int16_t swingStart, throwStart, swingLength, throwRecovery;
    std::int16_t holdX;
    std::int32_t swingBox[4];
    std::int32_t bodyRect[4];
};
// Indexed by kind, so the row order has to agree with the cases of MakeOfKind.
constexpr ItemKind kItemKinds[kSupplyItemKinds] = {
    {{13, 15, 17}, 3, 1, 0, 8, 0, 0, 0, -15, {-60, -45, -20, -30}, {-10, -10, 10, 10}},
    {{11, 13, 15}, 3, 2, 0, 10, 2, 2, 2, -25, {-75, -50, -25, -30}, {-15, -15, 15, 15}},
    {{10, 11, 12}, 3, 1, 1, 6, 0, 0, 0, -8, {-45, -40, -15, -25}, {-10, -3, 10, 3}},
    {{14, 16}, 2, 2, 0, 8, 0, 0, 0, 0, {-40, -40, -10, -25}, {-6, -6, 6, 6}},
    {{19, 23}, 2, 2, -1, 9, 1, 5, 5, -8, {-43, -45, -15, -20}, {-12, -8, 8, 8}},
    {{10, 12, 14, 16}, 4, 2, 0, 8, 0, 0, 0, 0, {-40, -40, -10, -20}, {-6, -6, 6, 6}},
    {{11, 15}, 2, 1, 0, 8, 0, 0, 0, -15, {-60, -45, -20, -30}, {-10, -10, 10, 10}},
};

FieldObject* MakeOfKind(int kind) {
    switch (kind) {
    case 1: return new FieldObject1();
    case 2: return new FieldObject2();
    case 3: return new FieldObject3();
    case 4: return new FieldObject4();
    case 5: return new BlastObject();
    case 6: return new FieldObject6();
    // Kind 0 ends here, having no class of its own; CreateItem has already refused numbers outside
    // the table.
    default: return new FieldObject();
    }
}

}  // namespace

FieldObjectList::~FieldObjectList() { Clear(); }

void FieldObjectList::Load() {
    nextId = 0;
    // Later matches need just the id reset above. The sheet pointer is set even when the picture
    // fails to load, so loading is not tried a second time.
    if (sheet) return;
    sheet = std::make_unique<SpriteSheet[]>(1);
    SpriteSheet& s = sheet[0];
    std::unique_ptr<BYTE[]> data;
    const DWORD size = PackFile().Load("data\\image.vuk", "Item.bmp", data);
    // The rectangles are allocated and filled with or without a picture, so the cells exist even
    // when the texture does not.
    s.AllocRects(kItemCellCount);
    if (size > 0 && data) {
        ::TexMemOpen(GetGraphicsDevice()->device, data.get(), size, &s.texture, 0xFFFF00FF, nullptr, 0, 0);
        if (s.texture) s.QuerySize();
    }
    for (const ItemCellRow& row : kItemCells) s.SetRect(row.x, row.y, row.w, row.h, row.cell);
}

FieldObject* FieldObjectList::Last() {
    // Starting on the sentinel makes an empty list yield &head, so Add needs no special case.
    FieldObject* last = &head;
    while (last->next) last = last->next;
    return last;
}

std::int16_t FieldObjectList::TakeId() {
    const std::int16_t id = nextId;
    // The sum is taken as int and then narrowed, so 32767 is followed by -32768.
    nextId = static_cast<std::int16_t>(nextId + 1);
    return id;
}

void FieldObjectList::Add(FieldObject* object) {
    if (!object) return;
    FieldObject* last = Last();
    last->next = object;
    object->prev = last;
    object->next = nullptr;
    object->sheet = sheet ? &sheet[0] : nullptr;
    object->bounces = 0;
    object->age = 0;
    object->tick = 0;
    object->hidden = 0;
    object->spent = 0;
    object->carried = 0;
    // Told last, when the object is linked and its counters are reset, so the observer meets it in
    // its starting state.
    if (MatchObserver* observer = CurrentMatchObserver()) observer->FieldObjectAdded(*object);
}

void FieldObjectList::Clear() {
    // The loop reads head.next afresh each time, so Unlink has to come before the delete to move
    // it on to the follower.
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
    // Counting starts at 1, so Nth(3) follows two links from the first object.
    for (std::int32_t i = 1; o && i < n; ++i) o = o->next;
    return o;
}

FieldObject* FieldObjectList::PickUp(float x, float, float z) {
    FieldObject* found = nullptr;
    // The walk does not stop at a match, so a newer object replaces an older one. For x = 100 and
    // z = 200 it accepts x from 68 to 132 and z from 184 to 216.
    for (FieldObject* o = head.next; o; o = o->next)
        if (o->pickable && o->x >= x - 32.0f && o->x <= x + 32.0f && o->z >= z - 16.0f && o->z <= z + 16.0f) found = o;
    if (!found) return nullptr;
    // It must leave the chain before the caller gets it, or Clear or UpdateAll could delete an
    // object the list no longer owns.
    found->Unlink();
    found->vx = found->vy = found->vz = 0.0f;
    found->pickable = 0;
    found->age = 0;
    found->tick = 0;
    found->airThrow = 0;
    found->dashThrow = 0;
    return found;
}

FieldObject* FieldObjectList::FindInBox(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                        float zMin, float zMax, std::uint8_t wanted) {
    FieldObject* found = nullptr;
    for (FieldObject* o = head.next; o; o = o->next) {
        if (o->pickable != wanted) continue;
        if (o->x >= static_cast<float>(left) && o->x <= static_cast<float>(right) && o->y > static_cast<float>(top) &&
            o->y < static_cast<float>(bottom) && o->z >= zMin && o->z <= zMax)
            found = o;
    }
    // As in PickUp the last match wins, but here the list keeps ownership, so the pointer is good
    // only until the object is deleted by an update or by Clear.
    return found;
}

void FieldObjectList::UpdateAll() {
    FieldObject* o = head.next;
    while (o) {
        // An update may append objects (a burst bundle frees its item), never
        // remove others, so the follower is read after it.
        const bool stays = o->Update();
        FieldObject* after = o->next;
        if (!stays) {
            // Unlinked before the delete, or its neighbours would keep pointing at freed memory.
            o->Unlink();
            delete o;
        }
        o = after;
    }
}

void FieldObjectList::BounceOffAttacks() {
    // Walking back relies on the first object's prev being &head, as Add sets it; on an empty list
    // Last gives &head and the loop ends at once.
    for (FieldObject* o = Last(); o != &head; o = o->prev) o->BounceOffAttacks();
}

void FieldObjectList::CheckOwnAttacks() {
    for (FieldObject* o = head.next; o; o = o->next) o->CheckOwnAttack();
}

void FieldObjectList::DrawAll(const Camera& camera) {
    for (FieldObject* o = head.next; o; o = o->next) o->Draw(camera, kNoColour);
}

void FieldObjectList::DrawOverlayAll(const Camera& camera) {
    for (FieldObject* o = head.next; o; o = o->next) o->DrawOverlay(camera, kNoColour);
}

void FieldObjectList::DrawShadowAll(const Camera& camera) {
    for (FieldObject* o = head.next; o; o = o->next) o->DrawShadow(camera, kNoColour);
}

FieldObject* FieldObjectList::CreateItem(std::int32_t kind) {
    if (kind < 0 || kind >= kSupplyItemKinds) return nullptr;
    const ItemKind& k = kItemKinds[kind];
    FieldObject* item = MakeOfKind(kind);
    item->kind = static_cast<std::int16_t>(kind);
    item->holdX = k.holdX;
    item->swingStart = k.swingStart;
    item->throwStart = k.throwStart;
    item->swingLength = k.swingLength;
    item->throwRecovery = k.throwRecovery;
    item->throwClass = k.throwClass;
    item->guardClass = k.guardClass;
    for (int i = 0; i < 4; ++i) {
        item->swingBox[i] = k.swingBox[i];
        item->bodyRect[i] = k.bodyRect[i];
    }
    // Picks one of the kind's powers about evenly: kind 3 has powerCount 2 and gets 14 or 16.
    const int choice = hm::rand() % k.powerCount;
    item->power = k.powers[choice];
    // The fuse is worked out from the power, so this has to follow the roll.
    if (auto* bomb = dynamic_cast<BlastObject*>(item)) bomb->fuse = BlastObject::FuseOf(item->power);
    item->id = TakeId();
    return item;
}

FieldObject* FieldObjectList::WrapObject(FieldObject* inner) {
    if (!inner) return nullptr;
    // Keeps a bundle from being wrapped in another one.
    if (inner->kind == 14 && dynamic_cast<WrapperObject*>(inner)) return inner;
    auto* bundle = new WrapperObject();
    bundle->guardClass = 2;
    bundle->swingStart = 2;
    bundle->kind = 14;
    bundle->launchPending = 1;
    bundle->pickable = 0;
    bundle->boxFlag = 1;
    bundle->throwClass = 0;
    bundle->swingLength = 6;
    bundle->holdY = -26;
    const std::int32_t swing[4] = {-45, -90, 5, -40};
    const std::int32_t body[4] = {-20, -20, 20, 20};
    for (int i = 0; i < 4; ++i) {
        bundle->swingBox[i] = swing[i];
        bundle->bodyRect[i] = body[i];
    }
    bundle->power = 26;
    // The bundle owns the object from here on, so it must not still be in a list, or two owners
    // would delete it.
    bundle->inner.reset(inner);
    bundle->id = TakeId();
    return bundle;
}
