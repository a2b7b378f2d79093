// The wrapped bundle (kind 14): a carried item wrapped by a special move
// into a large heavy ball.  It wears down with every blow it gives or
// takes, is pushed about on the ground by attacks, and finally bursts into
// pieces that set the item free again.  The bundle owns its item: the burst
// hands it to the global FieldObjectList, any other end of the bundle
// deletes it with the bundle.  FieldObjectList::WrapObject makes it.
#pragma once

#include <cstdint>
#include <memory>

#include "match/field_object.h"

class WrapperObject : public FieldObject {
public:
    WrapperObject() { heavy = 1; }

    void Emit() override;
    void Draw(const Camera& camera, std::uint32_t colour) override;
    void DrawShadow(const Camera& camera, std::uint32_t colour) override;
    void CheckOwnAttack() override;
    void OnStrike() override;
    void BounceOffAttacks() override;
    bool Move() override;
    void DrawSprite(const Camera& camera, float lift, const SpriteSource& source, const SpriteTransform& transform,
                    int flags, std::uint32_t colour) override;

    // The item's cell: its kind, 11 for a wand of power 11.
    int InnerCell() const;

    std::unique_ptr<FieldObject> inner;
    float lastX = 0, lastY = 0, lastZ = 0;  // the position at the start of the frame; the item is drawn there
    std::int16_t lastHitId = 0;             // the last box that pushed it; 0 none
    std::int16_t durability = 8;            // bursts at 0 or less
    std::uint8_t offGround = 1;

private:
    // Twelve pieces, the item set free; the bundle is then removed.
    void Burst();
};
