// Projectiles of the characters' moves that are built on the plain field
// object: falmir's bolt that bursts into a ring of blasts, gorbal's shot
// that sinks, settles and pulses and its rising shock that reaches the whole
// arena, and gavi's seed and the pillars that stand up out of the floor.
//
// A maker fills the object and hands it to the global FieldObjectList,
// which owns it from then on; the objects own nothing themselves (their
// sheets belong to the thrower's PlayerRecord, see move_object_parts.h).
// Main thread only.
#pragma once

#include <cstdint>

#include "match/field_object.h"

class AttackBox;
struct EffectSheet;
class SpriteSheet;

class FalmirMoveObject : public FieldObject {
public:
    FalmirMoveObject();

    void Draw(const Camera& camera, std::uint32_t colour) override;
    void DrawOverlay(const Camera& camera, std::uint32_t colour) override;
    void DrawShadow(const Camera& camera, std::uint32_t colour) override;
    // Its box struck a player: it bursts where it is.
    void CheckOwnAttack() override;
    // A reflecting box sends it back; any other box (but a weak one
    // against a class-2 bolt) bursts it.
    void BounceOffAttacks() override;
    // The burst: five blasts 6 frames apart, removed 40 frames on.
    bool Alive() override;
    // Flies straight; a wall removes it, a floor makes it hop and burst.
    bool Move() override;
    void PutAttackBox() override;

    EffectSheet* moveSheet = nullptr;  // the thrower's effect sheet
    std::uint8_t exploded = 0;
    std::int16_t burstFrame = 0;
    std::int16_t burstCount = 0;

private:
    void Burst();
};

class GorbalMoveObject : public FieldObject {
public:
    GorbalMoveObject();

    void Draw(const Camera& camera, std::uint32_t colour) override;
    void DrawOverlay(const Camera& camera, std::uint32_t colour) override;
    void DrawShadow(const Camera& camera, std::uint32_t colour) override;
    // Never reacts to a box of its own, is never knocked and puts out no
    // box of its own: its boxes are the pulses of Alive.
    void CheckOwnAttack() override;
    void BounceOffAttacks() override;
    void PutAttackBox() override;
    // Once landed: pulses with a new id every frame from frame 7 to 180.
    bool Alive() override;
    // Sinks slowly, turns at walls and stops on a floor.
    bool Move() override;

    EffectSheet* moveSheet = nullptr;
    float scale = 1.0f;
    float scaleMax = 1.0f;
    float scaleGrowth = 0.0f;
    std::uint8_t landed = 0;
    std::int16_t landedFrames = 0;

protected:
    // The flash of the projectile itself `dy` above it.
    void Flash(float dy);
    // The slow rock of the angle, one degree a frame.
    void Rock();
    // A pulse box of the landed shot over the extent (the shock's too).
    AttackBox* PulseBox(float x0, float y0, float z0, float x1, float y1, float z1, std::int16_t id) const;
};

// The rising shock: grows for 26 frames, then strikes the whole arena once.
class GorbalShockObject : public GorbalMoveObject {
public:
    bool Alive() override;
    bool Move() override;
};

class GaviMoveObject : public FieldObject {
public:
    GaviMoveObject();

    // The pillar (or the seed) from the thrower's own sprite sheet.
    void Draw(const Camera& camera, std::uint32_t colour) override;
    void DrawShadow(const Camera& camera, std::uint32_t colour) override;
    // Once its own or a sibling's box struck, after frame 4, one small
    // pillar follows (at most one per pillar).
    void CheckOwnAttack() override;
    // Only a reflecting box of another side turns it.
    void BounceOffAttacks() override;
    // While standing: its boxes on frames 0, 4 and 8; gone at frame 30.
    bool Alive() override;
    bool Move() override;
    void PutAttackBox() override;

    SpriteSheet* playerSheet = nullptr;  // the thrower's sheet for the facing
    std::uint8_t active = 0;
    std::int16_t activeFrame = 0;
    std::int16_t linkedIds[2] = {-1, -1};
    std::uint8_t struck = 0;
    std::uint8_t mayFollowUp = 1;
    std::int16_t variant = 0;  // 0 large pillar, 1 small

private:
    // A standing pillar's first frame: false when it would stand behind a
    // wall or over a gap.
    bool Place();
};

// The makers of the characters' moves, for player `player` (0..3); each
// adds its object to the global list and returns it, or null (adding
// nothing) when there is no such player.
namespace moveobj {

// falmir's bolt, with its sound and muzzle flash.
FalmirMoveObject* ShootFalmirBolt(int player);
// gorbal's sinking shot (`shock` false) or rising shock, with its puff.
GorbalMoveObject* ShootGorbal(int player, bool shock);
// gavi's seed, with the id its move keeps.
GaviMoveObject* ThrowGaviSeed(int player, std::int16_t attackId);
// gavi's centre pillar and two side pillars with the move's three ids.
GaviMoveObject* StandGaviPillar(int player, std::int16_t attackId);
void StandGaviSidePillars(int player, const std::int16_t ids[3]);

}  // namespace moveobj
