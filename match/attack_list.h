// Attack boxes and the attack list.  Every attack of a match (a blow, a
// thrown or flying object, a scene's hazard) is a box in space that lives
// for one update step: its maker fills an AttackBox and adds it to the
// single AttackList, the hit test and the field objects read it in the same
// step, and the play scene deletes every box after the step.  The same box
// type queues a hit notice for one player (PlayerRecord::hitNotices).
// Main thread only.
#pragma once

#include <cstdint>

// One box.  A box owns the rest of its chain: deleting it deletes every box
// behind it (in a loop, so a long chain costs no stack).
class AttackBox {
public:
    // Every field set: no next box, no owner, id 0, follow ids and victims
    // -1, no spark and no hit sound, everything else 0 (the maker then sets
    // the corners and the vulnerable bonus).
    AttackBox();
    AttackBox(const AttackBox&) = delete;
    AttackBox& operator=(const AttackBox&) = delete;
    virtual ~AttackBox();

    // Links `box` behind the last box of the chain that starts here.
    void Append(AttackBox* box);
    // True when the box overlaps the hurt rectangle (left, top, right,
    // bottom) at depth z; every bound inclusive, so touching edges hit.
    bool Hits(const std::int32_t rect[4], float z) const;
    // From this box along the chain: the first box with the id, or null.
    AttackBox* Find(std::int16_t id);
    // True when a box of the chain with the id has struck somebody.
    bool HasStruck(std::int16_t id) const;
    // Writes the player into the first free victims entry; false when all
    // three are taken.
    bool AddVictim(std::int16_t player);

    AttackBox* next;
    float x0, y0, z0;
    float x1, y1, z1;
    std::int16_t owner;          // the attacker's side, -1 none
    std::int16_t attackId;       // from AttackList::NextId, 0 none
    std::int16_t followIds[10];  // ids of earlier attacks this one follows, -1 empty
    float damage;
    float vulnerableBonus;
    std::int16_t guardClass;
    float followDamage;
    std::uint8_t knockDown;
    std::int32_t reaction;
    std::int32_t kind;           // hit rule kind; kind 1 is tested again every step
    std::int16_t launchStatus;
    float knockX, knockY;
    std::uint8_t facingRight;
    std::uint8_t noDamage;
    std::int16_t sparkKind;      // -1 none
    std::int16_t hitSound;       // -1 none
    std::uint8_t fromObject;
    std::uint8_t noBonus;
    std::uint8_t reflects;
    std::uint8_t stopsPiercing;
    std::uint8_t wrapper;
    std::uint8_t dropsPickup;
    std::uint8_t fullDamage;
    std::uint8_t staggerOnly;
    float launchRise;
    std::int16_t reviveAdjust;
    std::int16_t poison;
    std::uint8_t burst;
    std::int16_t weakTime;
    std::int16_t victims[3];     // players struck, in order; -1 free
    std::uint8_t struckObject;
};

// Deletes a whole chain from its first box (null is fine).
void DeleteChain(AttackBox* first);

// The current step's boxes and the attack ids.  A single instance.
class AttackList {
public:
    AttackList() = default;

    // The list owns the box from now on; it goes behind the last one.
    void Add(AttackBox* box);
    // The next attack id: 1, 2, ..., 30000, then 1 again; never 0.
    std::int16_t NextId();
    // The first box with the id, or null.
    AttackBox* Find(std::int16_t id);
    // False for an empty list; else whether a box with the id struck.
    bool HasActive(std::int16_t id) const;
    // Deletes every box; the ids go on.
    void DeleteAll();
    // Deletes every box and starts the ids again from 1.
    void Clear();

    std::int16_t nextId = 0;  // the last id handed out
    AttackBox* first = nullptr;
};

AttackList* GetAttackList();
