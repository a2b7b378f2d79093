// The seven supply items that fall from the sky in a fight and lie along
// the race course.  Kind 0 is a plain FieldObject; kinds 1 to 6 replace the
// operations in which they differ: a heavy throw that drops after a flat
// flight, a dart, a ball that rolls, an arrow that pierces, a bomb, and a
// charged wand with a streamer.  FieldObjectList::CreateItem makes them
// with their kind's values.  Main thread only.
#pragma once

#include <cstdint>

#include "match/field_object.h"

// Kind 1: flies flat for 7 frames after a straight throw, then drops.
class FieldObject1 : public FieldObject {
public:
    bool Move() override;
};

// Kind 2: the dart, tilted along its path, turning only while airborne.
class FieldObject2 : public FieldObject {
public:
    bool Move() override;
};

// Kind 3: the ball: lobbed, bounces, rolls (pushed by slopes), hops to a
// stop; a special throw bounces it without end until a wall.
class FieldObject3 : public FieldObject {
public:
    void Draw(const Camera& camera, std::uint32_t colour) override;
    void DrawShadow(const Camera& camera, std::uint32_t colour) override;
    void CheckOwnAttack() override;
    bool Move() override;
    void PutAttackBox() override;
    bool MoveSpecial();

    std::uint8_t rolling = 0;
    std::int16_t rollTimer = -10000;
};

// Kind 4: the arrow: pierces several players, creeping after each hit,
// and turns back at the last.
class FieldObject4 : public FieldObject {
public:
    void Draw(const Camera& camera, std::uint32_t colour) override;
    void CheckOwnAttack() override;
    void BounceOffAttacks() override;
    bool Move() override;
    void PutAttackBox() override;

    // Hits before it turns back: 7 - throw level, one more for an air
    // throw and one more for a dash throw.
    std::int16_t PierceCount() const;
    // Moves by the body's motion, or by 5 % (2.5 % when slowHalf) of it
    // while slowed.
    void SlowedMove(const CollisionBody& body);

    std::int16_t slowdown = 0;
    std::int16_t pierce = 0;
    std::uint8_t slowHalf = 0;
};

// Kind 5: the bomb: armed by a hit, a knock or a hard landing, blasts when
// its fuse is out; a special throw blasts the whole arena.
class BlastObject : public FieldObject {
public:
    void Draw(const Camera& camera, std::uint32_t colour) override;
    void CheckOwnAttack() override;
    void BounceOffAttacks() override;
    bool Alive() override;
    bool Move() override;
    void PutAttackBox() override;
    bool MoveSpecial();

    // A new bomb's fuse: 300 at power 10, else 1.
    static std::int16_t FuseOf(std::int16_t power) { return power == 10 ? 300 : 1; }

    std::int16_t fuse = 0;
    std::uint8_t armed = 0;
    EffectSheet* blastSheet = nullptr;  // the thrower's sheets for the arena blast's flash
};

// Kind 6: the charged wand: sparkles and glows until its charge is used,
// always thrown as a lob, drawn with a trailing streamer.
class FieldObject6 : public FieldObject {
public:
    void Emit() override;
    void Draw(const Camera& camera, std::uint32_t colour) override;
    bool Move() override;

    std::uint8_t charged = 1;
    float anchorX = 0, anchorY = 0;
    float turnX = 0, turnY = 0;
    float streamerAngle = 0;
    std::uint8_t lastFacing = 0;
    std::int16_t cycle = 0;  // 0..180 of the sparkle and glow
};

// The object when it is a wand that still holds its charge, else null.
FieldObject6* ChargedWand(FieldObject* object);
inline const FieldObject6* ChargedWand(const FieldObject* object) {
    return ChargedWand(const_cast<FieldObject*>(object));
}

// A supply item of the kind dropped from the sky over the fight's arena
// (x 120..635, depth 154..235, 400 above), falling, into the global list.
// A kind outside 0..6 drops nothing.
void DropSupplyItem(int kind);
// The kind of a timed drop: 0..6, a drawn 6 standing one time in three.
int DrawSupplyKind();

// A carried item as its member keeps it for the next match: as an item
// lies to be picked up, with nothing of this match's doings on it.  A bomb
// is unarmed, its fuse set again and the thrower's sheets for its blast
// forgotten; any kind loses the mark of a special throw, its smoke, a fall
// into the gap and the sheets of the player who threw it last.  A wand
// keeps what is left of its charge.
void KeepForNextMatch(FieldObject& item);
