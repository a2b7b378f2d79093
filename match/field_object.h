// A field object: anything other than a player that lies on, flies over or
// is carried across a stage (supply items, the wrapped bundle, the things
// characters make).  It belongs to one owner at a time: a FieldObjectList
// while it lies or flies, the carrying PlayerRecord while held, the
// member's TeamRecord between matches.  Whoever removes it deletes it.
//
// For now only what holding, keeping and dropping need; the motion, the
// boxes and the drawing of each kind come with the items.
#pragma once

#include <cstdint>

#include "foundation/sprite_renderer.h"
#include "match/camera.h"

class SpriteSheet;

class FieldObject {
public:
    FieldObject() = default;
    FieldObject(const FieldObject&) = delete;
    FieldObject& operator=(const FieldObject&) = delete;
    virtual ~FieldObject();

    // Slots in their order.
    virtual void Emit();
    // False removes the object from its list.
    virtual bool Update();
    // The main draw pass; colour -1 the normal colour.
    virtual void Draw(const Camera& camera, std::uint32_t colour);
    virtual void DrawOverlay(const Camera& camera, std::uint32_t colour);
    virtual void DrawShadow(const Camera& camera, std::uint32_t colour);
    virtual void CheckOwnAttack();
    virtual void OnStrike();
    virtual void BounceOffAttacks();
    virtual bool Alive();
    virtual bool Move();
    virtual void PutAttackBox();

    // Joins the neighbours of its chain and clears its own links.
    void Unlink();

    std::int16_t id = 0;
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    std::uint8_t heavy = 0;       // swung and thrown with the heavy item actions
    std::uint8_t facingRight = 0;
    std::uint8_t drawBehind = 0;  // while carried, drawn before its holder
    std::int16_t kind = 0;
    std::int16_t holdX = 0, holdY = 0;  // offset from the hand while carried
    float spin = 0;                     // radians, added to the transform's angle
    std::uint8_t pickable = 1;
    std::uint8_t carried = 0;
    std::uint8_t inFlight = 0;
    std::uint8_t airborne = 0;
    std::uint8_t attackOn = 0;
    float damage = 0;
    std::uint8_t launchPending = 0;
    std::uint8_t hidden = 0;
    std::int16_t owner = -1;
    std::int16_t attackId = -1;
    // Scale 1, 1; the holder sets the angle and pivot while carrying.
    SpriteTransform transform = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0.0f};
    // What a runner's swings and throws read of the object it holds, and
    // what a throw writes back.
    std::int16_t power = 0;
    std::int16_t throwClass = 0;
    std::int16_t swingStart = 0, throwStart = 0;
    std::int16_t swingLength = 0, throwRecovery = 0;
    std::int32_t swingBox[4] = {};  // x0, y0, x1, y1 from the holder, mirrored by facing
    std::int32_t bodyRect[4] = {};  // left, top, right, bottom about the position
    std::uint8_t airThrow = 0;
    std::uint8_t dashThrow = 0;
    std::int16_t throwLevel = 0;
    std::uint8_t special = 0;
    std::uint8_t charged = 0;  // a stat wand that still holds its charge
    FieldObject* next = nullptr;
    FieldObject* prev = nullptr;
    SpriteSheet* sheet = nullptr;
};
