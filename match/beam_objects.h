// The animated move objects that leave trails and end in a burst of
// effects: sovek's horizontal shot, sovek's vertical beam (rising from her,
// or falling on a player with no side of its own) and lorvanthe's two
// spinning rocks.  The `finished` byte is their explode mark: the next Move
// bursts and removes the object.  Ownership as in move_objects.h.  Main
// thread only.
#pragma once

#include <cstdint>

#include "match/burst_objects.h"
#include "match/field_object.h"

class SovekMoveObjectA : public AnimatedFieldObject {
public:
    SovekMoveObjectA();

    // The trail and, every fourth frame, a spark.
    void Emit() override;
    void DrawOverlay(const Camera& camera, std::uint32_t colour) override;
    void CheckOwnAttack() override;
    // A reflecting box sends it back; a box of guard class 2 or more makes
    // it explode.
    void BounceOffAttacks() override;
    bool Move() override;
    void PutAttackBox() override;
};

class SovekMoveObjectB : public AnimatedFieldObject {
public:
    SovekMoveObjectB();

    void Emit() override;
    void DrawOverlay(const Camera& camera, std::uint32_t colour) override;
    // Falling or level, it explodes after its first victim; rising, it
    // passes through.
    void CheckOwnAttack() override;
    void BounceOffAttacks() override;
    // Gone 350 above the stage; explodes at a wall or a floor.
    bool Move() override;
    // From its third frame; a falling beam drives its victim down.
    void PutAttackBox() override;
};

class LorvantheMoveObject : public SheetCheckedObject {
public:
    LorvantheMoveObject();

    void Emit() override;
    void CheckOwnAttack() override;
    void BounceOffAttacks() override;
    // Falls at 4 a frame, turning; splashes at its strike, a wall or a floor.
    bool Move() override;

    // 21 droplets: type 0 both ways, 1 only toward +x, 2 only toward -x.
    void Spray(int type);

private:
    void Splash(float dy, float growX, float growY, int sprayType);
};

// The makers, as in move_objects.h: null (nothing added) for no player.
namespace moveobj {

// sovek's shot, with the id its move keeps.
SovekMoveObjectA* ShootSovekShot(int player, std::int16_t attackId);
// sovek's rising beam, with the id its move keeps.
SovekMoveObjectB* RaiseSovekBeam(int player, std::int16_t attackId);
// A beam of `player`'s (sovek's) sheet falling on player `target` from 180
// above; it belongs to no side.
SovekMoveObjectB* DropSovekBeam(int player, int target);
// lorvanthe's two rocks, the first to the right, the second to the left.
void DropLorvantheRocks(int player);

}  // namespace moveobj
