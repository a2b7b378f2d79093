// The fighting behaviour base, the parent of the thirty characters' fight
// classes: choosing an action from the input, running it with the frame's
// bookkeeping (falling out of the arena, tint, gauge trail, points), the
// end-of-frame checks, the rule by which an attack box hits, the movement
// and empty-handed attacks, the hit reactions down to the knock-out,
// lifting, carrying and throwing downed players, and the per-frame
// counters, poison, weakness, burst and level tunings.
//
// Its own slots follow the root's 65 in declared order (65 to 85); the
// character classes replace some of them.  Main thread only.
#pragma once

#include <cstdint>

#include "chara/chara_behaviour.h"

class KakutouChara : public CharaBehaviour {
public:
    // Every field cleared but mayAttack, which is 1.
    KakutouChara();

    int ChooseAction(PlayerRecord* record) override;
    void RunAction(PlayerRecord* record, PlayerRecord* players, int action, int context) override;
    void EndFrame(PlayerRecord* record, PlayerRecord* players) override;
    void ReceiveHit(PlayerRecord* record, PlayerRecord* players, AttackBox* box, const std::int32_t* hurt) override;
    void LateUpdate(PlayerRecord* record) override;
    void DrawOverHud(PlayerRecord* record, const Camera& camera, int player) override;
    std::int16_t ReviveTime(int rating, const MotionState& state, int step) override;
    void BeginAction(MotionState& state) override;
    void Walk(PlayerRecord* record, int a) override;
    void Dash(PlayerRecord* record, int a) override;
    void Skid(PlayerRecord* record, int a) override;
    void Jump(PlayerRecord* record, int a) override;
    void Airborne(PlayerRecord* record, int a) override;
    void Fall(PlayerRecord* record, int a) override;
    void AirborneAlt(PlayerRecord* record, int a) override;
    void GroundAttackB(PlayerRecord* record, int a) override;
    void GroundAttackA(PlayerRecord* record, int a) override;
    void AirAttackB(PlayerRecord* record, int a) override;
    void AirAttackA(PlayerRecord* record, int a) override;
    void AirAttackAFollowUp(PlayerRecord* record, int a) override;
    void Flinch(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    void Stagger(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    void Launched(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    void Down(PlayerRecord* record, int a) override;
    void ReactionKind5(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    void Stunned(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) override;
    void FollowCarried(PlayerRecord* record) override;
    void ItemAttackB(PlayerRecord* record, int a) override;
    void AirItemAttackB(PlayerRecord* record, int a) override;
    void HeavyItemAttackB(PlayerRecord* record, int a) override;
    void AirHeavyItemAttackB(PlayerRecord* record, int a) override;
    void ItemAttackA(PlayerRecord* record, int a) override;
    void AirItemAttackA(PlayerRecord* record, int a) override;
    void HeavyItemAttackA(PlayerRecord* record, int a) override;
    void AirHeavyItemAttackA(PlayerRecord* record, int a) override;
    void PickUp(PlayerRecord* record, int a) override;
    void PickUpHeavy(PlayerRecord* record, int a) override;
    float RunSpeed(PlayerRecord* record, int rating, const MotionState& state, int step) override;
    std::int16_t JumpStartup(PlayerRecord* record, int rating, const MotionState& state, int step) override;
    float VerticalStep(int airFrame, float verticalSpeed, int holdFrames) override;
    float AirControl(const std::int16_t* history, float xSpeed, float verticalSpeed, float depthSpeed,
                     int keep) override;
    void TickCounters(MotionState& state) override;
    void AfterAction(PlayerRecord* record) override;

    // `requested` is the action a computer player asks for this frame, -1
    // for a person.
    // 65: consulted while landing.
    virtual int CheckSpecialCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history);
    // 66, 67: down-down and up-up specials.
    virtual int CheckDownDownCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                                     int requested);
    virtual int CheckUpUpCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                                 int requested);
    // 68: tried first in every group.
    virtual int CheckPriorityCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                                     int requested);
    // 69: action 14.
    virtual void GroundAttackBFollowUp(PlayerRecord* record, int a);
    // Slot 69 of the characters whose special is the follow-up with
    // forward held: begun (a B next to a staggering opponent) while the
    // newest input word holds forward, it begins `special` instead, action
    // 56 in slot 80 or action 57 in slot 81 (no player records); otherwise,
    // and on every continuing frame, the base's follow-up.
    void FollowUpForwardSpecial(PlayerRecord* record, int a, int special = 56);
    // 70, 71: actions 40 and 41 (downed and carried players).
    virtual void LiftDowned(PlayerRecord* record, int a);
    virtual void ThrowCarried(PlayerRecord* record, int a);
    // 72: action 58.
    virtual void SpecialMove58(PlayerRecord* record, int a);
    // 73: action 61, the knock-out fade.
    virtual void KnockedOut(PlayerRecord* record, int a);
    // 74: action 39.
    virtual void LeapAtDowned(PlayerRecord* record, int a);
    // 75, 76: actions 60 and 59.
    virtual void DownDownSpecial(PlayerRecord* record, int a);
    virtual void UpUpSpecial(PlayerRecord* record, int a);
    // 77, 78: the end checks after B attacks and after throwing a player.
    virtual bool FollowUpAfterB(PlayerRecord* record);
    virtual bool FollowUpAfterThrow(PlayerRecord* record);
    // 79: true ends EndFrame at once.
    virtual bool PreEndFrame(PlayerRecord* record, PlayerRecord* players);
    // 80 to 82: actions 56, 57 and 54.
    virtual void SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players);
    virtual void SpecialMove57(PlayerRecord* record, int a, PlayerRecord* players);
    virtual void SpecialMove54(PlayerRecord* record, int a, PlayerRecord* players);
    // 83: just before an item throw releases the item.
    virtual void OnThrowItem(PlayerRecord* record);
    // 84: consulted during ground and air attacks and action 58.
    virtual int CheckCancelCommand(PlayerRecord* record, const MotionState& state, const std::int16_t* history);
    // 85: action 55.
    virtual void SpecialMove55(PlayerRecord* record, int a);

    // The air B attack of the characters whose B charges: the air start of
    // their own ground B (slot 31), which reads the air action it breaks.
    void AirAttackAsGround(PlayerRecord* record, int a);

    // Falling after breaking free of a stun or a carry (action 11).
    void BreakFree(PlayerRecord* record, int a);
    // The A attack's combo continuations, tried as it begins: with forward
    // held action 19 on an opponent staggering in reach 2, else action 18
    // on one in reach 1.  True when one of them began.
    bool GroundAttackAContinuation(PlayerRecord* record);
    // Actions 18 and 19, the A attack's follow-ups on a staggering opponent.
    void GroundAttackAFollowUp1(PlayerRecord* record, int a);
    void GroundAttackAFollowUp2(PlayerRecord* record, int a);
    // Action 32: thrown as a projectile that strikes whom it meets.
    void ReactionKind2(PlayerRecord* record, int a, AttackBox* box);
    // Action 30: the carrier that lost its hold stumbles back.
    void HitReaction30(PlayerRecord* record, int a);
    // Action 49: a charged wand's swing spends its charge on a boost.
    void ItemAttackBFollowUp(PlayerRecord* record, int a);
    // End check after A attacks; false while no follow-up starts.
    bool FollowUpAfterA(PlayerRecord* record);
    // End checks of a launch: the carried player drops, the carrier lets go.
    void DropCarriedOnLaunch(PlayerRecord* record);
    void FreeFromCarrier(PlayerRecord* record);
    // Action 42: throwing the carried player in the air.
    void AirThrowCarried(PlayerRecord* record, int a);
    // End check of the carried player (action 34): back to lying when no
    // carrier names it any more; getting up and free once its time has come
    // while the carrier only carries it.  True when it broke free.
    bool TryGrab(PlayerRecord* record);
    // End check of getting up (action 38): in its first frame, while still
    // held up, the player hops free and its carrier stumbles back.
    bool ReleasePartner(PlayerRecord* record);
    // 40 (lift, on a B press) or 39 (leap, on an A press) when a downed
    // player lies within 36 across and 16 in depth; it becomes the partner,
    // the state written back.  Else -1.
    int CheckLiftDowned(PlayerRecord* record, const MotionState& state, const std::int16_t* history);
    int CheckGrabDowned(PlayerRecord* record, const MotionState& state, const std::int16_t* history);

    // 60 or 59 for a down-down or up-up command with the button (0 A, else
    // B) pressed now, or the computer player's request; else -1.
    int MatchDownDown(const MotionState& state, const std::int16_t* history, int requested, int button) const;
    int MatchUpUp(const MotionState& state, const std::int16_t* history, int requested, int button) const;
    // The special command of the fighters whose action 58 starts with A
    // while landing: 58 when the hands are empty, no partner, no cooldown
    // and A went down within the last three frames; else -1.
    int SpecialOnButtonA(PlayerRecord* record, const MotionState& state, const std::int16_t* history) const;
    // The down-down command with B of the characters whose special needs
    // empty hands: -1 while a field object is held, else MatchDownDown with
    // B.  The body of their slot 66.
    int DownDownEmptyHanded(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                            int requested) const;
    // The same with B, for the fighters whose action 58 starts with B while landing.
    int SpecialOnButtonB(PlayerRecord* record, const MotionState& state, const std::int16_t* history) const;
    // True when another player staggers within the reach (0, 1 or 2) ahead.
    bool OpponentInReach(PlayerRecord* record, int reach) const;
    // True while the player of this state drops back from high above the
    // arena after a fall off the stage (the launch the fall-out rule began).
    bool DroppingBackIn(const MotionState& state) const;
    // True once the player is knocked out (its fade, action 61) or out of
    // play: nothing strikes it any more and it bursts no more.
    static bool OutOfTheFight(const MotionState& state);

    // The landing special's check with the given button (INPUT_A or INPUT_B).
    static int SpecialOnButton(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                               std::int16_t button);

    // The sprite colour from the flash and the poison.
    void UpdateTint(PlayerRecord* record);
    // A crash into a wall, once per armed action.
    void WallCrash(PlayerRecord* record, MotionState& state, bool keepAlive, bool flash, bool light);
    // What a crash that must not knock the player out leaves: at least 0.1
    // hit points (0 is already out).
    static void KeepAlive(MotionState& state);
    static void StartFlash(MotionState& state);
    // A speed held within bounds: a runaway (huge or not finite) value is
    // stopped there before anything moves by it.
    static float Sane(float v);
    // The vertical rule that ignores a replaced slot 58.
    float LaunchStep(int airFrame, float verticalSpeed, int holdFrames);
    // The lighter characters' slots 58 and 59: weaker gravity and a softer
    // release of the held jump; a wider, quicker steering in the air.
    float FloatyVerticalStep(int airFrame, float verticalSpeed, int holdFrames);
    float WideAirControl(const std::int16_t* history, float xSpeed, float verticalSpeed, float depthSpeed,
                         int keep) const;

    std::int16_t riseFrames = 0;
    std::uint8_t riseHoldScaled = 0;
    std::uint8_t riseFifthScaled = 0;
    std::int16_t poisonFrames = 0;
    // The one character poison never takes: neither boxes nor smoking
    // objects she holds poison her.
    static constexpr int kPoisonProofRoster = 19;
    std::int16_t poisonPulse = 0;
    std::int16_t weakFrames = 0;
    std::int16_t poisonTrail = 0;  // poison points lost this frame, not yet in the gauge trail

protected:
    // The air step of the attacks and throws that a held jump raises: the
    // hold counted in scratch[holdWord] over the air frames before and in
    // this action (scratch[framesWord] + actionFrames), the vertical step,
    // then a wall (a light crash and the fall) or the landing end the
    // handler: true then.  Otherwise the query holds the frame's motion.
    // `landingEndsSpecial` makes the landing end the held object's special
    // throw first.
    bool HeldJumpAirStep(PlayerRecord* record, MotionState& state, CollisionBody& query, int framesWord,
                         int holdWord, bool landingEndsSpecial = false);
    // The tall body moved by the velocity in words 10 to 12 against the
    // walls; when a wall shortens the x motion, word 10 turns back (-0.75
    // times), a light crash is taken and the fall begins (record written):
    // true then.  Otherwise the query holds the frame's motion.
    bool AirMotionOrFall(PlayerRecord* record, MotionState& state, CollisionBody& query);
    // The follow-ups of a B or A attack's first frame: down held over an
    // object picks it up; else a downed player in reach is lifted (B) or
    // leapt at (A).  True when another action started.
    bool FollowUpOnDowned(PlayerRecord* record, bool buttonB);
    // BeginAction for the handlers during which a carried player stays carried.
    void BeginKeepingPartner(MotionState& state);
    // The first other player lying down (action 33, hit status 2) in grabbing
    // reach becomes the partner (written back); its index, or -1.
    int FindDowned(PlayerRecord* record, MotionState& state, bool unclaimedOnly);
    // Runs the handler of an action id (-1 continues the current action).
    void RunHandler(PlayerRecord* record, PlayerRecord* players, int action, int a);
    // The start of a ground action that slides on out of a dash or skid
    // (actions 3 and 4): the action begun, vulnerable, in `animation`; word
    // 0 the frames skidded, words 10 and 11 the slide's speed.  True when
    // it slides.
    bool StartSlidingAction(PlayerRecord* record, MotionState& state, int a, int animation);
    // The end of a pick-up or lift: back into the dash when the action
    // began in one (action 3, 13 or 17), else standing.
    void DashOnOrStand(PlayerRecord* record, int before);
    // One of the five ground attacks by its table row.
    void GroundAttack(PlayerRecord* record, int a, int row);
    // One of the three air attacks by its table row.
    void AirAttack(PlayerRecord* record, int a, int row);
    // The item actions' shared steps.  A ground start slides out of a dash
    // or skid (jumpFromDash = the slide; word 0 the frames skidded, words 10
    // and 11 the slide's speed); an air start keeps the velocity (words 10
    // to 12), word 0 the air frames before + 1, word 2 the dash-jump flag,
    // and answers the jump's hold count.
    void StartGroundItemAction(PlayerRecord* record, MotionState& state, int a, int animation);
    int StartAirItemAction(MotionState& state, int a, int animation);
    // The ground move with the slide's speed for its first frames; false
    // when the move ended the action.
    bool GroundItemMove(PlayerRecord* record, MotionState& state);
    // The air move of the item actions, the held jump's step over the air
    // frames in word 0 and the hold in scratch[holdWord]: a wall starts the
    // fall, the floor the landing (`landingEndsSpecial`: the held object's
    // special throw ends, for the air throws; a swing keeps it); false then.
    // Else true: the state has moved and the caller writes it.
    bool AirItemMove(PlayerRecord* record, MotionState& state, int holdWord, bool landingEndsSpecial);
    // One frame's box of a swing with the held object (none when the hands are empty).
    void PutSwingBox(PlayerRecord* record, const MotionState& state, std::int16_t attackId, float factor);
    // The throws' release of the held object at the thrower's x, half its
    // grip lower, turning a throw's spin each frame the thrower's way,
    // unturned, thrown, striking and on its first launch step, with the
    // given speeds (no depth speed).
    static void ReleaseThrownObject(FieldObject& o, const MotionState& state, float vx, float vy);
    // Lets go of the held object in a throw and hands it to the field.
    void ThrowHeld(PlayerRecord* record, const MotionState& state, bool air, bool heavyThrow);
    void AirSwing(PlayerRecord* record, int a, bool heavySwing);
    void GroundThrow(PlayerRecord* record, int a, bool heavyThrow);
    void AirThrow(PlayerRecord* record, int a, bool heavyThrow);
    void PickUpItem(PlayerRecord* record, int a, bool heavyItem);
    // The stat item's boost: one of the four drawn until one still lowers
    // a rating (or all four came up), raised when it does; flash and icon.
    void UseBoost(PlayerRecord* record, MotionState& state);
    // A walk's speeds from the input word (1.5 a frame, 0.75 of it both
    // ways on a diagonal); left and right turn the player.
    static void WalkStep(MotionState& state, std::int16_t in, float& vx, float& vz);
    // The temporary box that launches the player backwards off a wall.
    void CrashLaunch(PlayerRecord* record, const MotionState& state);
    // The same launch toward +x (`towardRight`) or -x, away from a wall
    // met whatever way the player faces.
    void CrashLaunch(PlayerRecord* record, const MotionState& state, bool towardRight);
    // The common air move; true when the handler is done (landed).
    bool AirMove(PlayerRecord* record, MotionState& state, CollisionBody& query, bool bounceKeepsRise);
    // One frame of falling without air control at the kept velocity.
    void FreeFall(PlayerRecord* record, MotionState& state);
    // The common ground move; false when a fall started (record written).
    // `keepsToLedge`: a fall the unmoved body would not take is taken back
    // and the handler goes on in place (StepCheckInPlace).
    bool GroundMove(PlayerRecord* record, MotionState& state, float vx, float vz, bool crashLaunch,
                    bool keepsToLedge = false);
    // The start every flying reaction shares: who struck, the speed along
    // the box, the hit status, the held object dropped.  Answers whether
    // the flight goes toward +x.
    bool StartFlight(PlayerRecord* record, MotionState& state, const AttackBox& box, int a, bool wrapperRule);
    // The frame's flight at the kept velocity (x in scratch 10) and vy:
    // the walls bounce it back (x speed -0.75 times, a light crash, the
    // picture turned).  True when it bounced.
    bool FlightStep(PlayerRecord* record, MotionState& state, CollisionBody& query, float vy);
    // Mashing A and B while down (12 frames each), unless the hit while down
    // forbids it; r is the time to get up.
    static void Mash(const PlayerRecord* record, MotionState& state, int r);
    // A body box of the flying victim.
    AttackBox* BodyBox(const PlayerRecord* record, const MotionState& state, float damage, float x0, float x1,
                       float y0, float y1) const;
    // Twelve pieces of debris around the player.
    static void Shatter(const MotionState& state, int paramA);
    // The spark of a hit at the box against the hurt rectangle.
    void SpawnSpark(const AttackBox& box, const MotionState& state, const std::int32_t* hurt);
    // Whether the box's kind and side let it reach the player.
    bool BoxApplies(PlayerRecord* record, MotionState& state, const AttackBox& box) const;
    // The reaction a landed hit starts.
    void React(PlayerRecord* record, PlayerRecord* players, MotionState& state, AttackBox* box);
};
