// Falmir (roster 17), the fighter of illusions, and her computer player.
//
// Her jumps leave images: a jump with a direction across shows a mirror
// twin moving the other way, reflected about the take-off point; a jump
// straight up leaves an image at the take-off point replaying her crouch.
// Her B charges while held: a phantom of her jumps from where she began,
// steered like a jump, and letting go once the charge has filled fires her
// bolt (a FalmirMoveObject, match/move_objects.h); an early release is a
// plain swing, and so is every B while a bolt of hers is still out.  Her
// burst needs one charge more than the others' (the fighting base's rule).
// Main thread only, like the fighting base.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "roster/charged_attack_b.h"

class KakutouCharaFalmir : public KakutouChargedB {
public:
    KakutouCharaFalmir() = default;

    // The mirror twin, or the phantom when it stands not in front of her;
    // false, so her sprite is drawn.
    bool PreDraw(PlayerRecord* record, const Camera& camera) override;
    // The take-off image, or the phantom when it stands in front of her; false.
    bool PostDraw(PlayerRecord* record, const Camera& camera) override;
    // The take-off (action 5): the images' timers and the anchor, then the base's.
    void Jump(PlayerRecord* record, int a) override;
    // Actions 6 and 7: the images kept full while she rises, then the base's.
    void Airborne(PlayerRecord* record, int a) override;
    // Her air B is the base's: only her ground B charges.
    void AirAttackB(PlayerRecord* record, int a) override { KakutouChara::AirAttackB(record, a); }
    // The three timers counted down, then the base's end of the action.
    void AfterAction(PlayerRecord* record) override;

    // Kept for the whole match.  The tally counts frames since a straight-up
    // take-off or since the B began and drives the images' animation; each
    // timer is the frames left of its image; the anchor is the last
    // take-off point, or the phantom's place during the B.
    std::int16_t airFrameTally = 0;
    std::int16_t mirrorTimer = 0;
    std::int16_t afterImageTimer = 0;
    std::int16_t phantomTimer = 0;
    float anchorX = 0, anchorY = 0, anchorZ = 0;

private:
    // The B's own start: the anchor at her place, the phantom's speeds, and
    // the plain swing from the start while a bolt of hers is out.
    void BeginCharge(PlayerRecord* record, MotionState& state) override;
    // The anchor slides with her.
    void AddChargeMotion(const PlayerRecord* record, MotionState& state, D3DXVECTOR3& motion) override;
    // The charge and its release, then the phantom's step.
    bool ChargePhase(PlayerRecord* record, MotionState& state) override;
    const roster::BoxRow& GroundSwingBox(bool sliding) const override;
    // Her B takes no attack id of its own: the swing's box has none.
    bool TakesMoveId() const override { return false; }
    // Her swing's box stands where she was before the frame's slide step.
    bool ActsBeforeMoving() const override { return true; }
    // Charging, releasing, the bolt on frame 2 and the stand at 22; true
    // when it has handed over (the record written).
    bool ChargeShot(PlayerRecord* record, MotionState& state);
    // The phantom's jump from the anchor, steered by her keys.
    void StepPhantom(PlayerRecord* record, const MotionState& state);

    enum class Image : std::uint8_t { Mirror, TakeOff, Phantom };
    // One image of her, drawn like her sprite but without the frame's
    // offsets, faded by its timer.
    void DrawImage(PlayerRecord* record, const Camera& camera, Image image);
};

class BattleCPUFalmir : public BattleCPU {
public:
    // While charging, B kept held or let go by the target's distance and
    // the charge's frame; otherwise B at an open target in the lane.
    std::uint16_t AttackHook1(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
