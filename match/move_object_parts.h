// What the field objects that characters' moves make have in common: their
// collision bodies against the stage, the boxes they put out themselves,
// the sprite effects they leave, the reward tokens they shower on their
// thrower, and the few ways they are drawn.  The classes themselves are in
// move_objects.h (bolts, sinking shots, pillars), burst_objects.h (orbs,
// waves, shards) and beam_objects.h (beams, rocks).  Main thread only.
//
// A move object keeps raw pointers to its thrower's sheets, which the
// thrower's PlayerRecord owns; every use goes through LiveSheet or
// LivePlayerSheet, so an object whose thrower's record was made anew
// (character select, a new match) draws and spawns nothing instead of
// reaching into freed sheets.
#pragma once

#include <cstdint>

#include "foundation/sprite_renderer.h"
#include "match/attack_list.h"
#include "match/camera.h"
#include "match/effect_sheet.h"
#include "match/field_object.h"
#include "match/stage_set.h"

class PlayerRecord;
class SpriteSheet;
struct MotionState;

namespace moveobj {

constexpr float kDegree = kFieldDegree;

// The body of the object at its position with its velocity as motion, the
// upper corners tested.
CollisionBody Body(const FieldObject& o, float halfWidth, float height, float footOffset = 0.0f);
// A body at the object's position with a given motion.
CollisionBody Push(const FieldObject& o, float vx, float vy, float vz, float halfWidth, float height);
// StageSet::HitWalls, true when a wall changed the x motion (or, with
// `depth`, the z motion).
bool WallsTurned(CollisionBody& body, bool depth = false);
// True when a box or triangle floor caught the body or, with `quads`, a
// four-corner floor.
bool FloorCaught(CollisionBody& body, bool quads);
// The object moves by the body's (clipped) motion.
void MoveBy(FieldObject& o, const CollisionBody& body);

// x of a distance toward the facing.
inline float Ahead(const FieldObject& o, float d) { return o.facingRight ? d : -d; }

// A new box of the object's owner and facing over x0..x1, y0..y1, z0..z1,
// of guard class 2, marked as an object's box that knocks down and throws
// away from its middle; the caller fills the rest and adds it with
// AttackList::Add.
AttackBox* AreaBox(const FieldObject& o, float x0, float y0, float z0, float x1, float y1, float z1);
// True when a box of this step with the object's attack id struck somebody.
bool OwnBoxStruck(const FieldObject& o);
// Player index 0..3: a thrower that can be shown tokens or looked up.
inline bool IsPlayer(int i) { return i >= 0 && i <= 3; }

// The record of player `player` and its motion state; null outside 0..3
// or before the players exist.
PlayerRecord* Thrower(int player, MotionState* state);
// What every maker copies from its thrower: `facingRight`, `owner` (the
// profile's player index) and `throwLevel` (throw rating 3).
void FromThrower(FieldObject& o, const PlayerRecord& record, const MotionState& state);
// The object into the global list (which owns it from now on).
void AddToField(FieldObject* o);
// The global list's next id (raised by one and stored back).
std::int16_t NextFieldId();

// The sheet when it still belongs to a player's record or to the effect
// manager; null once its owner has gone.  (The base's OwnSheets asks only
// the current owner, which a reflection changes.)
EffectSheet* LiveSheet(EffectSheet* sheet);
SpriteSheet* LivePlayerSheet(SpriteSheet* sheet);

// One SpriteEffect of an object's sheet (the fields an effect recipe may
// set, in this order; unset ones keep the SpriteEffect defaults).
struct Recipe {
    int anim = 0;
    float dx = 0, dy = 0, dz = 0;  // from the given point
    int life = 0;
    int fadeStart = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    float scaleVelocityX = 0, scaleVelocityY = 0;
    float scaleCapX = 0, scaleCapY = 0;
    float scaleAccelerationX = 0, scaleAccelerationY = 0;
    float spin = 0;
    float angle = 0;
    float pivotX = 0, pivotY = 0;
    int order = 0;
    std::uint32_t colour = 0xFFFFFFFF;
    int fadeOutGrey = 0;
    int blendMode = BLEND_ADD;
    int startDelay = 0;
    float vx = 0, vy = 0, vz = 0;
    int fadeInFrames = 0;
    std::uint32_t fadeInPeak = 0;
    int flip = -1;  // -1: the given facing
    int lowerLayer = 0;  // 1: drawn in the pass beneath the field objects
    float offsetX = 0, offsetY = 0;  // the transform's
    float ax = 0, ay = 0, az = 0;    // acceleration
    int drawFlags = -1;  // -1: the effect's default (centred both ways)
    int stopOnFloor = 0;  // 1: a fall stops on the floor
    float tilt = 0;                  // radians, in depth
    int animTick = -1;      // the animation clock's start (-1: the effect's own)
    int pivotFlags = 0;     // the transform's
    float sourceW = 0, sourceH = 0;  // the draw source size replacing the cell's; 0: the cell's
};
// Adds the effect at (x, y, z) + the recipe's offset; nothing when the
// sheet's owner has gone.
void AddEffect(EffectSheet* sheet, bool facingRight, float x, float y, float z, const Recipe& r);
inline void AddEffect(const FieldObject& o, EffectSheet* sheet, const Recipe& r) {
    AddEffect(sheet, o.facingRight != 0, o.x, o.y, o.z, r);
}

// For each player the object's box struck this step, `perVictim` tokens of
// `cell` fly to the thrower (three rand() draws each, through AddToken).
// Nothing for a box not in the list; a thrower that is no player gets
// no tokens (their numbers are drawn all the same).
void ShowerPickups(const FieldObject& o, EffectSheet* sheet, int perVictim, int cell);

// The floor under the object: true with the drop to it when one lies
// within 1000 below.
bool FloorBelow(const FieldObject& o, float* drop);

// Draws one sprite of a sheet at the object's place on the screen
// (its height, or on the ground plane with `ground`, depth 1), with the
// blend mode and linear filtering, then blend mode 1 and point filtering
// again; a blend mode below 0 leaves blending and filtering as they are.
void DrawCell(const FieldObject& o, const Camera& camera, const SpriteSheet& sheet, const SpriteCell& cell,
              std::uint32_t colour, const SpriteTransform* transform, int flags, int blendMode, bool ground);
// The frame of animation `anim` of an animated object's sheet at its clock
// `tick` (nothing without a live sheet or such a frame), drawn as DrawCell.
void DrawAnimFrame(const AnimatedFieldObject& o, const Camera& camera, int anim, std::uint32_t colour,
               const SpriteTransform& transform, int flags, int blendMode, bool ground);
// The flat shadow of a cell: nothing while hidden or with no floor below;
// grey (and alpha) = (the colour's alpha or 200) - |y|, darkening.
void FlatShadow(const FieldObject& o, const Camera& camera, std::uint32_t colour, const SpriteSheet& sheet,
                const SpriteCell& cell, SpriteTransform transform, int flags);
// A transform with its pivot moved to the middle of the cell.
SpriteTransform CentredOn(SpriteTransform t, const SpriteCell& cell);

// False, and the object's animation sheet forgotten, once the sheet's
// owner has gone: the animated base then draws nothing.
bool KeepSheet(AnimatedFieldObject& o);

// A reward token for the thrower: where it starts, how it flies, its cell
// of `sheet` and the player it homes on.
struct TokenShot {
    float x, y, z;
    float vx, vy, vz;
    int cell;
    int target;
    EffectSheet* sheet;
};
// Puts the token into play (the pickup list's homing token).
void AddToken(const TokenShot& shot);

}  // namespace moveobj
