// Pemdo (roster 2), who fights through a doll, and her computer player.
//
// The doll is no field object and no actor of its own: pemdo's fight class
// keeps it in the fields below, moves it from her move handlers and draws
// it (and its shadow) in her draw hooks.  It is out only while she uses a
// field object: in her item B attacks it carries the held object forward
// and strikes three times with it; in the down-down special it flies to a
// loose object anywhere in the arena, picks it up and swings it on the way
// back.  Hits on pemdo call it back or make it fade.  A held bomb is not
// thrown with A but set down live (action 56).  Main thread only, like the
// fighting base.
#pragma once

#include <cstdint>

#include "chara/battle_cpu.h"
#include "chara/kakutou_chara.h"

class FieldObject;

class KakutouCharaPemdo : public KakutouChara {
public:
    KakutouCharaPemdo() = default;

    // Actions 45 and 46: the running blow's box struck a player: the blow
    // has landed.  Then the base's late update.
    void LateUpdate(PlayerRecord* record) override;
    // The doll and its shadow while it is out; pemdo's own sprite and
    // shadow are drawn as usual (false).
    bool PreDraw(PlayerRecord* record, const Camera& camera) override;
    bool DrawShadow(PlayerRecord* record, const Camera& camera) override;
    // Taking off and landing bring the doll home within three frames.
    void Land(PlayerRecord* record, int a, int extra) override;
    void Jump(PlayerRecord* record, int a) override;
    // The doll strikes with the held object (actions 45 and 46).
    void ItemAttackB(PlayerRecord* record, int a) override;
    void AirItemAttackB(PlayerRecord* record, int a) override;
    // A held bomb is set down (action 56) instead of thrown.
    void ItemAttackA(PlayerRecord* record, int a) override;
    void AirItemAttackA(PlayerRecord* record, int a) override;
    // Hit reactions: the doll returns after a flinch, fades otherwise.
    void Flinch(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    void Stagger(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    void Launched(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    // While the doll is out the held object sits in the doll's hand.
    void FollowCarried(PlayerRecord* record) override;
    // The held object is tossed from where it is (the doll's hand while out).
    void DropItem(PlayerRecord* record) override;
    // 60 (the fetch) for down, down + B or a computer player's request,
    // with empty hands and a loose object in the arena; else -1.
    int CheckDownDownCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                             int requested) override;
    // The fetch (action 60).
    void DownDownSpecial(PlayerRecord* record, int a) override;
    // The bomb set down live (action 56).
    void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) override;

    // Where the held object sits in the doll's hand for a doll cell, as an
    // animation frame places a held object: drawn behind the doll,
    // mirrored, offsets and angle in degrees.  Cells 0 to 2 (the doll's
    // empty-handed pictures) and any other value have no entry (`valid`
    // false).
    struct HandPose {
        bool valid = false, behind = false, mirrored = false;
        float dx = 0, dy = 0, angle = 0;
    };
    static HandPose DollHandPose(int cell, int parity);

    // The doll, for the whole match.  Only dollOut is set before a doll
    // move sets the rest.
    std::uint8_t dollOut = 0;
    float dollX = 0, dollY = 0, dollZ = 0;
    std::uint8_t dollFacing = 0;       // 1: faces right
    std::int16_t dollCounter = 0;      // frames of the return and fade sequences
    std::int16_t dollCell = 0;         // 0 to 11 of the doll's row
    std::int16_t swingParity = 0;      // alternates during the fetch swing
    std::int16_t dollOpacity = 255;
    float dollStep = 0;                // x step of the return after a flinch
    std::uint8_t fetchMode = 0;        // 1 from the start of the fetch, 0 from an item B attack
    // The loose object the doll flies to; after the pick-up the one pemdo
    // carries.  Read only while it is still in the arena's list or in her
    // hands (it may be gone: picked up by another or removed).
    FieldObject* fetchTarget = nullptr;

private:
    // One step of the doll's fade; at its end the doll is in.
    void FadeDoll();
    // The item B attacks on the ground and in the air.
    void DollStrike(PlayerRecord* record, int a, bool air);
    // The doll's flight, cell and boxes of a strike frame.
    void StrikeFrame(PlayerRecord* record, const MotionState& state, bool air);
    // Take-off and landing: the doll comes home.
    void DollHome(PlayerRecord* record, int inAction);
    // At the start of an A use with a bomb held: the bomb is set down
    // (action 56) instead of thrown; true then.
    bool SetsBombDown(PlayerRecord* record, int a);
    // Whether the fetch target is still in the arena's list.
    bool TargetInField() const;
};

class BattleCPUPemdo : public BattleCPU {
public:
    // The base's use of a held object, a bomb always set down (A) and the
    // swing's reach measured for the doll.
    std::uint16_t UseHeldItem(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
    // Asks for the fetch (request 60) empty-handed, the target far enough
    // across, now and then.
    std::uint16_t DownDownSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) override;
};
