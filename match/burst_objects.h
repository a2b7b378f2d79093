// Animated move objects drawn from an effect sheet: lufti's rising orb that
// bursts into a fan of falling fragments, lufti's swerving wave, ximora's
// ground wave that turns at walls, and the ice shards a hit reaction
// throws out.  Ownership as in move_objects.h: the global FieldObjectList
// owns them, they own nothing.  Main thread only.
#pragma once

#include <cstdint>

#include "match/field_object.h"

// The animated base's drawing, once the sheet's owner is known to be there.
class SheetCheckedObject : public AnimatedFieldObject {
public:
    void Draw(const Camera& camera, std::uint32_t colour) override;
    void DrawOverlay(const Camera& camera, std::uint32_t colour) override;
};

class LuftiBurstObject : public SheetCheckedObject {
public:
    LuftiBurstObject();

    // A fragment whose box struck is marked and showers two tokens per
    // player struck.
    void CheckOwnAttack() override;
    // The orb rises 33 frames and bursts into five fragments; a fragment
    // falls until a wall, a floor or its strike ends it.
    bool Move() override;

    std::int16_t sizeIndex = 0;  // 0..2
    std::uint8_t fragment = 0;

private:
    void Burst();
};

class LuftiMoveObject : public SheetCheckedObject {
public:
    LuftiMoveObject();

    void CheckOwnAttack() override;
    // As the plain knock, but a reflection keeps the height and a knock
    // starts the fade.
    void BounceOffAttacks() override;
    // Swerves forward, fades out from its size's age, bursts the frame
    // after it met a wall (from frame 10), a floor or a player.
    bool Move() override;
    void PutAttackBox() override;

    std::int16_t sizeIndex = 0;  // 0..3
    std::int16_t fadeStep = 0;   // 0 not fading, then 1..4
    std::uint8_t bursting = 0;
    std::int16_t spinRate = 0;   // whole degrees a frame, -15..15
};

class XimoraMoveObject : public AnimatedFieldObject {
public:
    XimoraMoveObject();

    // One layer per level (up to three), and their shadows on the ground.
    void DrawOverlay(const Camera& camera, std::uint32_t colour) override;
    void DrawShadow(const Camera& camera, std::uint32_t colour) override;
    // A strike holds it 4 frames, or (the last one it has) ends its box.
    void CheckOwnAttack() override;
    // Never knocked or reflected.
    void BounceOffAttacks() override;
    // Slides along the ground and turns 70 degrees at every wall; it ends
    // only by the list's bounds and water tests.
    bool Move() override;
    // Only while not held; wider by 4 a level (levels 0..2).
    void PutAttackBox() override;

    std::int16_t hold = 0;         // frames left standing; -1 strikes no more
    std::int16_t bouncesLeft = 3;  // never below 1
    std::int16_t strikes = 0;      // since the last turn
    std::int16_t level = 0;        // 0..2 widen the box and stack layers

private:
    // The turn after a wall; `xSign` the sign of the new x speed's sine term.
    void Turn(float xSign);
    void Nudge();
    void Launch();
    // The layers in the overlay pass or, darkening, on the ground plane.
    void DrawLayers(const Camera& camera, std::uint32_t colour, int blendMode, bool ground);
};

class ShatterObject : public SheetCheckedObject {
public:
    ShatterObject();

    void DrawShadow(const Camera& camera, std::uint32_t colour) override;
    // Falls and spins; shatters on a floor, or the frame after it struck,
    // was knocked or met a wall while not airborne.
    bool Move() override;

private:
    void Shatter();
};

// The makers, as in move_objects.h: null (nothing added) for no player.
namespace moveobj {

// One of lufti's orbs of size 0..2 (clamped).
LuftiBurstObject* RaiseLuftiOrb(int player, int sizeIndex);
// lufti's wave of size 0..3 (clamped) with the id its move keeps; the full
// form is `special`.
LuftiMoveObject* SendLuftiWave(int player, int sizeIndex, bool special, std::int16_t attackId);
// ximora's wave of the level the move reached.
XimoraMoveObject* SendXimoraWave(int player, int level);
// The four shards of a hit reaction of kind 5 around player `player`.
void ThrowShards(int player);

}  // namespace moveobj
