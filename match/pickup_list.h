// Pickups: small reward tokens that pop out of a match (a player hit, downed
// or knocked out, some characters' moves), fall and bounce for a second, then
// fly to the player they belong to and give it 5 points, one step of a stat
// boost, or (tokens of a character's own sheet) a point of its spirit gauge.
// A token whose player has gone out of play by then goes unclaimed.
//
// The pickups live in one PickupList, a chain from a sentinel, oldest first;
// the list owns them from Add until they are removed, and deletes them.  The
// play scenes update the list every step and draw it with the field objects
// and its shadows after the players.  Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/sprite_sheet.h"
#include "match/camera.h"

struct EffectSheet;
struct MotionState;
class PlayerRecord;

class Pickup {
public:
    Pickup() = default;
    Pickup(const Pickup&) = delete;
    Pickup& operator=(const Pickup&) = delete;
    virtual ~Pickup() = default;

    // This pickup's picture from `sheet` (the list's); nothing without one.
    virtual void Draw(const Camera& camera, const SpriteSheet* sheet);
    // Its shadow on the floor below, when there is a floor below.
    virtual void DrawShadow(const Camera& camera, const SpriteSheet* sheet);
    // One step.  `countdown` is the fight's supply countdown that a new
    // pickup shortens (null: none, as in the race); `playersInPlay` sets by
    // how much.  False when the pickup is to be removed (collected,
    // expired, or done falling for a player out of play).
    virtual bool Update(std::int16_t* countdown, int playersInPlay);

    // Links `pickup` behind the last one of this chain.
    void Append(Pickup* pickup);
    // Joins the neighbours and clears the links.
    void Unlink();

    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    std::int16_t cell = 0;    // 0 points, 1 a stat boost; a MovePickup's cell of its own sheet
    std::int16_t target = -1; // the player it flies to, -1 none
    std::int16_t age = 0;     // updates survived
    Pickup* next = nullptr;
    Pickup* prev = nullptr;
    // The character effect sheet a MovePickup is drawn from; null otherwise.
    // Not owned.
    EffectSheet* ownSheet = nullptr;

protected:
    // The shared flight of every pickup: falling and bouncing for 60
    // updates, then homing on the target.  True when it reached the target
    // this step, with the target's record and state in the out values.
    bool Fly(PlayerRecord** record, MotionState* state);
    // The picture or its shadow from a sheet, as Draw and DrawShadow say.
    void DrawFrom(const Camera& camera, const SpriteSheet* sheet) const;
    void DrawShadowFrom(const Camera& camera, const SpriteSheet* sheet) const;

    // The record of the target while it is one of the four players of the
    // match; null for -1 or a record that is not there.
    PlayerRecord* TargetRecord() const;
    // Whether the token, done falling, would now fly to a player who has
    // gone out of play.  Such a token goes unclaimed there and then: the
    // body it would follow has been taken away (far above the stage), it
    // could never arrive, and the fight's end would wait for it to expire.
    bool TargetOutOfPlay() const;
};

// A token of a character's own effect sheet: it rewards only the two
// characters that gather them (a point of the spirit gauge, up to 32) and
// lasts 300 updates.  It cuts no countdown.
class MovePickup : public Pickup {
public:
    void Draw(const Camera& camera, const SpriteSheet* sheet) override;
    void DrawShadow(const Camera& camera, const SpriteSheet* sheet) override;
    bool Update(std::int16_t* countdown, int playersInPlay) override;

private:
    // The sheet through ownSheet while it is still a player's effect sheet.
    const SpriteSheet* Sheet() const;
};

class PickupList {
public:
    PickupList() = default;
    PickupList(const PickupList&) = delete;
    PickupList& operator=(const PickupList&) = delete;
    ~PickupList();

    // "Item.bmp" with the two token cells, once; it stays loaded across
    // matches.  A missing picture has been reported; the tokens then draw
    // nothing.
    void Load();
    // Unlinks and deletes every pickup.
    void Clear();
    // Appends the pickup; the list owns it.  Null is ignored.
    void Add(Pickup* pickup);
    // Every pickup in chain order; one answering false is removed and the
    // walk goes on with the one that followed it.
    void UpdateAll(std::int16_t* countdown, int playersInPlay);
    void DrawAll(const Camera& camera);
    void DrawShadows(const Camera& camera);
    // True while no pickup is in play.
    bool Empty() const { return sentinel.next == nullptr; }

    Pickup sentinel;  // heads the chain; never drawn or updated
    std::unique_ptr<SpriteSheet[]> sheet;  // one sheet, null before Load
};

PickupList* GetPickupList();

// A stat or points token of `cell` flying to `target` (-1 none), added to
// the list.
void SpawnPickup(int cell, float x, float y, float z, float vx, float vy, float vz, int target);
// A token of `sheet` (a character's effect sheet) and its cell flying to
// `target`, added to the list.
void SpawnMovePickup(EffectSheet* sheet, int cell, float x, float y, float z, float vx, float vy, float vz,
                     int target);
