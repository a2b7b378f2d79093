// hempo's wrapped pick-up, her lift and throw, her ice field, and her
// computer player.
#include "roster/hempo.h"

#include <cmath>

#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/field_object_list.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

constexpr int kPickUp = 43;
constexpr int kLift = 40;
constexpr int kIceField = 60;
constexpr int kDown = 33;
constexpr int kCarried = 34;

// "hempo00.wav" and "swing00.wav" in the sound bank.
constexpr int kHempoSound = 50;
constexpr int kSwingSound = 3;

void Play(int index) { GetSoundEffectBank()->PlayEffect(index, 0); }

// Turns a distance ahead of the player into a world x offset; a negative d is behind.
float Forward(const MotionState& state, float d) { return state.facingRight ? d : -d; }

// --- the pick-up ------------------------------------------------------------------------

constexpr int kPickUpAnimation = 22;
// The longer end applies while weakFrames is not 0. PickUp looks at it on each frame, so the end
// moves if the value changes during the action.
constexpr int kPickUpSoundAt = 3;
constexpr int kPickUpEnds = 6;
constexpr int kPickUpEndsMarked = 18;

// --- the lift and throw -------------------------------------------------------------------

struct LiftTimeline {
    int liftedHigh;  // the partner is held up from this frame
    int throwAt;
    // Counted again from the throw:
    int swingSoundAt;
    // From the hop on the vertical step counts f - 24, so frame 31 steps as 7 and the kick's frame
    // 38 as 14.
    int hopAt;
    int kickAt;
    int hopStepBack;  // after the hop the vertical step counts this many frames less
};
constexpr LiftTimeline kLiftTimeline = {2, 5, 6, 30, 38, 24};
constexpr float kLiftHeight = 25.0f;
constexpr float kLiftBackX = -1.0f, kLiftRise = -1.5f;
constexpr float kHopX = 1.0f, kHopRise = -2.75f;
constexpr int kLiftAnimation = 22, kThrowAnimation = 42, kLyingAnimation = 18;
constexpr int kHeldAnimation = 17;

// The throw reaches the partner as a hit of its own on the next update step.
constexpr float kThrowDamage = 10.0f;
constexpr int kThrowReaction = 6;
constexpr float kThrowKnockX = 1.0f, kThrowKnockY = -6.2f;
constexpr std::int16_t kThrownStatus = 3;

// The kick on the way down from the hop; it also reaches the thrown player
// while that one flies from the throw (the throw's id in the first slot).
constexpr roster::BoxRow kKick = {
    // x    y          z       damage                   kind reaction flags       knock       spark sound id
    10, 45, -40, -30, -18, 17, roster::APoints(1, 1.6f), 2, 3, roster::kNoFlinch, 4.5f, 0.0f, 1, -1, roster::BoxId::New,
};

// --- the ice field --------------------------------------------------------------------------

constexpr int kIceAnimation = 41;
// The reach is the farthest the ice can stand from her. SpotDistance looks ahead by reach and
// margin together, 168 standing or 188 sliding, and takes the margin off again.
constexpr float kSpotReach = 126.0f;
constexpr float kSpotMargin = 42.0f, kSpotMarginSliding = 62.0f;
constexpr float kFloorProbeDrop = 10.0f, kFloorProbeStep = 3.0f;

struct IceTimeline {
    // The count restarts at 0 with each phase: leapAt belongs to the gathering, the boxes and
    // sparkles to the leap, and standAt to the landing.
    int leapAt;  // the gathering's last frame
    int boxesFrom, boxesTo;
    int sparklesUntil;
    int standAt;  // after landing
};
constexpr IceTimeline kIceTimeline = {19, 3, 7, 16, 13};
constexpr float kLeapBackX = -1.8f, kLeapRise = -3.2f;
constexpr std::int16_t kLandedTick = 100;

// Kept in scratch[1], and gone through in this order.
enum IcePhase : std::int32_t { kGathering = 0, kLeaping = 1, kLanding = 2 };

// The ice, three boxes a frame around the spot, heights from the floor
// (height 0): two strike the others, the wide one hempo's own side alone.
// All: B-points(r0) x 3.6, reaction 5 no-flinch, no counter bonus, landing
// damage 1.0, knock-back x 0, spark 1, the move's one id.
constexpr roster::BoxRow IceBox(float x0, float x1, float y0, float y1, float z0, float z1, int kind, float knockY) {
    roster::BoxRow row = {x0, x1, y0, y1, z0, z1, roster::BPoints(0, 3.6f), kind, 5,
                          roster::kNoFlinch | roster::kNoCounter, 0.0f, knockY, 1, -1, roster::BoxId::One};
    row.landingDamage = 1.0f;
    return row;
}
constexpr roster::BoxRow kIceBoxes[] = {
    //     x          height      depth       kind knock y
    IceBox(-34, 34,  -50, 0,     -22, 20,   0,   -15.0f),  // lower
    IceBox(-16, 16,  -108, -50,  -14, 16,   0,   -13.5f),  // upper
    IceBox(-43, 43,  -58, 0,     -22, 20,   9,   -11.5f),  // wide
};

// The sparkles and the flash, on hempo's own effect sheet.
constexpr int kSparkles = 8;
constexpr int kSparkleStep = 45;  // degrees between sparkles
constexpr int kSparkleAnim = 1, kFlashAnim = 0;
constexpr std::uint32_t kSparkleColour = 0x08FFFFFF;
constexpr int kSparkleGrey = 8;
constexpr float kSparklePivot = 124.0f, kSparkleScale = 0.2f;
constexpr std::uint32_t kFlashColour = 0xC0FFFFFF;
constexpr int kFlashGrey = 192;

float Degrees(int d) { return static_cast<float>(d) * moveobj::kDegree; }
int RandomDegree() { return hm::rand() % 360; }

// The state's scratch words as floats (the move's speed, the spot).
constexpr int kVx = 10, kVy = 11, kVz = 12, kSpotX = 13, kSpotZ = 14, kSpotD = 15;

}  // namespace

KakutouCharaHempo::KakutouCharaHempo() {
    for (std::int32_t& word : scratch) word = 0;
}

int KakutouCharaHempo::CheckDownDownCommand(PlayerRecord* record, const MotionState& state,
                                            const std::int16_t* history, int requested) {
    return DownDownEmptyHanded(record, state, history, requested);
}

// === the pick-up ==========================================================================

void KakutouCharaHempo::PickUp(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // The action she came from is read before it is overwritten, because DashOnOrStand needs
        // it when the pick-up ends.
        const int before = state.action;
        BeginAction(state);
        scratch[0] = before;
        state.action = kPickUp;
        state.airborne = 0;
        state.animId = kPickUpAnimation;
        // The bundle takes the object over; hempo's hands hold the bundle.
        FieldObject* held = record->TakeCarried();
        record->SetCarried(held ? GetFieldObjectList()->WrapObject(held) : nullptr);
    }
    const int f = state.actionFrames;
    if (f == kPickUpSoundAt) Play(kHempoSound);
    if (f >= (weakFrames == 0 ? kPickUpEnds : kPickUpEndsMarked)) {
        // The state is written first because DashOnOrStand works from the record; writing it
        // afterwards would undo the action that was chosen there.
        record->SetState(state);
        DashOnOrStand(record, scratch[0]);
        return;
    }
    record->SetState(state);
    // Comes after the write so that the bundle follows her place of this frame.
    FollowCarried(record);
}

// === the lift and throw =======================================================================

namespace {

// Null for a partner of -1 or any index out of range, so callers have to test the result.
PlayerRecord* PartnerOf(const MotionState& state) {
    return state.partner >= 0 && state.partner < kPlayerCount ? GetPlayerManager()->GetRecord(state.partner)
                                                               : nullptr;
}

}  // namespace

void KakutouCharaHempo::LiftDowned(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginKeepingPartner(state);
        // One attack id is taken for the whole action: ThrowPartner puts it on the throw's hit and
        // AfterThrow hands it to the kick. scratch[1] is 0 while the partner is held and 1 from
        // the throw.
        scratch[0] = GetAttackList()->NextId();
        scratch[1] = 0;
        state.action = kLift;
        state.airborne = 1;
        state.animId = kLiftAnimation;
        // These speeds wait until the throw. The holding frames write her state without moving
        // her, and AfterThrow is the first to use them.
        SetScratchFloat(kVx, Forward(state, kLiftBackX));
        SetScratchFloat(kVy, kLiftRise);
        SetScratchFloat(kVz, 0.0f);
        if (PlayerRecord* p = PartnerOf(state)) {
            MotionState held;
            GetPlayerManager()->GetState(&held, state.partner);
            held.hitStatus = 1;
            held.airborne = 1;
            held.action = kCarried;
            held.animId = kHeldAnimation;
            held.facingRight = state.facingRight ? 0 : 1;
            p->SetState(held);
        }
    }
    if (scratch[1] == 0) {
        PlayerRecord* p = PartnerOf(state);
        if (p) {
            MotionState held;
            p->GetState(&held);
            held.x = state.x;
            // The partner is at her own height on frames 0 and 1 and 25 above it from frame 2,
            // since up is negative.
            held.y = state.actionFrames >= kLiftTimeline.liftedHigh ? state.y - kLiftHeight : state.y;
            // The tiny offset keeps the two depths from being equal, with the partner just in
            // front.
            held.z = state.z + 0.0001f;
            if (held.downFrames < 0) held.downFrames = 0;
            p->SetState(held);
        }
        // On frame 5 control falls through, so the throw and the first step of AfterThrow happen
        // in the same frame. Without a partner the timing is the same.
        if (state.actionFrames < kLiftTimeline.throwAt) {
            record->SetState(state);
            return;
        }
        ThrowPartner(record, state);
    }
    // False means AfterThrow has already written the record and started the fall; writing this
    // state again would undo it.
    if (AfterThrow(record, state)) record->SetState(state);
}

void KakutouCharaHempo::ThrowPartner(PlayerRecord* record, MotionState& state) {
    scratch[1] = 1;
    // The partner is looked up before the link is cleared, as PartnerOf works from that index.
    PlayerRecord* p = PartnerOf(state);
    state.partner = -1;
    Play(kHempoSound);
    // The frame count starts again here, which is what the later entries of the timeline rely on.
    state.actionFrames = 0;
    state.animTick = 0;
    state.animId = kThrowAnimation;
    // With no partner she still goes through the throw and the hop, and just no hit is made.
    if (!p) return;
    MotionState thrown;
    p->GetState(&thrown);
    thrown.hitStatus = 0;
    auto* hit = new AttackBox;
    hit->damage = kThrowDamage;
    hit->noBonus = 1;
    hit->reaction = kThrowReaction;
    hit->knockDown = 1;
    hit->knockX = kThrowKnockX;
    hit->knockY = kThrowKnockY;
    hit->launchStatus = kThrownStatus;
    // The throw's hit carries the same id that the kick later names in its first slot.
    hit->attackId = static_cast<std::int16_t>(scratch[0]);
    hit->owner = record->profile.playerIndex;
    hit->facingRight = state.facingRight;
    p->AddHitNotice(hit);
    p->SetState(thrown);
}

bool KakutouCharaHempo::AfterThrow(PlayerRecord* record, MotionState& state) {
    const int f = state.actionFrames;
    if (f == kLiftTimeline.swingSoundAt) Play(kSwingSound);
    if (f == kLiftTimeline.hopAt) {
        state.airborne = 1;
        SetScratchFloat(kVx, Forward(state, kHopX));
        SetScratchFloat(kVy, kHopRise);
    }
    // Tells the two landings apart: before the hop she comes to rest on her feet and waits for
    // frame 30, after it the landing ends the move in a fall.
    const bool afterHop = f > kLiftTimeline.hopAt;
    CollisionBody query;
    if (state.airborne || afterHop) {
        const float vy = VerticalStep(afterHop ? f - kLiftTimeline.hopStepBack : f, ScratchFloat(kVy), 0);
        SetScratchFloat(kVy, vy);
        MakeMoveQuery(query, {state.x, state.y, state.z}, {Sane(ScratchFloat(kVx)), Sane(vy), Sane(ScratchFloat(kVz))});
        query.footOffset = 0;
        // The walls trim the movement first, so the floor is probed along the path she can really
        // take.
        GetStageSet()->HitWalls(query);
        if (GroundProbe(query, state)) {
            if (afterHop) {
                // She turns round and lies down, and no player is left as her last attacker. The
                // record is written before Down, which starts the next action from it.
                state.facingRight = state.facingRight ? 0 : 1;
                state.animId = kLyingAnimation;
                state.lastAttacker = -1;
                ApplyMove(state, query);
                record->SetState(state);
                Down(record, kDown);
                return false;
            }
            state.airborne = 0;
            SetScratchFloat(kVx, 0.0f);
            SetScratchFloat(kVy, 0.0f);
        }
    } else {
        // At rest a query without movement is still built, because ApplyMove below needs one in
        // both cases.
        MakeMoveQuery(query, {state.x, state.y, state.z}, {0.0f, 0.0f, 0.0f});
    }
    ApplyMove(state, query);
    // Reached only if she is still in the air after the hop; a landing on or before this frame has
    // returned above, and no kick comes out.
    if (f == kLiftTimeline.kickAt) roster::PutBox(*this, record, state, kKick, 0, {scratch[0]});
    return true;
}

// === the ice field ============================================================================

float KakutouCharaHempo::SpotDistance(const MotionState& state, float margin) const {
    // Finds how far ahead the ice may stand: first the wall shortens the distance, then the search
    // for floor does. The result can be negative, down to minus the margin, when a wall is close
    // or there is no floor ahead.
    float d = kSpotReach;
    CollisionBody wall;
    MakeMoveQuery(wall, {state.x, state.y, state.z}, {Forward(state, margin + d), 0.0f, 0.0f});
    // A probe without width measures to the wall itself, not to where her body would stop.
    wall.halfWidth = 0.0f;
    wall.tall = 1;
    // HitWalls leaves the shortened movement in vx. With a margin of 42 and a wall 100 away, d
    // becomes 58.
    if (GetStageSet()->HitWalls(wall)) d = std::fabs(wall.vx) - margin;
    // The first floor stepping back from the spot towards the player; her
    // own support is the last point tried.
    float ahead = margin + d;
    // Continuing that case, with no floor at 100 and 97 but some at 94, the loop stops at 94 and
    // the result is 94 - 42 = 52.
    for (;;) {
        CollisionBody point;
        point.x = state.x + Forward(state, ahead);
        point.y = state.y;
        point.z = state.z;
        point.vy = kFloorProbeDrop;
        if (GetStageSet()->HitFloors(point) || ahead <= 0.0f) break;
        ahead = std::fmax(ahead - kFloorProbeStep, 0.0f);
    }
    return ahead - margin;
}

void KakutouCharaHempo::DownDownSpecial(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        StartSlidingAction(record, state, kIceField, kIceAnimation);
        // The slide's depth speed moves to the move's own word for it.
        const float slideX = ScratchFloat(kVx), slideZ = ScratchFloat(kVy);
        SetScratchFloat(kVy, 0.0f);
        SetScratchFloat(kVz, slideZ);
        SetScratchFloat(kSpotX, 0.0f);
        SetScratchFloat(kSpotZ, 0.0f);
        scratch[1] = kGathering;
        // The boxes of the leap share this id: three a frame on frames 3 to 7, up to fifteen, all
        // belonging to one attack.
        scratch[2] = GetAttackList()->NextId();
        // The distance is measured now but added to her x at the leap. Sliding brings her nearer
        // to the wall or edge in between, so 20 more is kept free.
        SetScratchFloat(kSpotD, SpotDistance(state, slideX != 0.0f ? kSpotMarginSliding : kSpotMargin));
    }
    switch (scratch[1]) {
    case kGathering: IceGathering(record, state); return;
    case kLeaping: IceLeap(record, state); return;
    default:
        // The landing phase: she holds still for 13 frames, then stands.
        if (state.actionFrames >= kIceTimeline.standAt) {
            roster::StandAtEnd(*this, record, state);
            return;
        }
        record->SetState(state);
        return;
    }
}

void KakutouCharaHempo::IceGathering(PlayerRecord* record, MotionState& state) {
    // The rest of this frame still runs after the change of phase, and sees the count at 0 and the
    // leap's speeds in place of the slide's.
    if (state.actionFrames == kIceTimeline.leapAt) {
        scratch[1] = kLeaping;
        state.actionFrames = 0;
        state.airborne = 1;
        SetScratchFloat(kVx, Forward(state, kLeapBackX));
        SetScratchFloat(kVy, kLeapRise);
        SetScratchFloat(kVz, 0.0f);
        // The spot's base is fixed here, as she jumps backwards from now on and the ice must not
        // move with her.
        SetScratchFloat(kSpotX, state.x);
        SetScratchFloat(kSpotZ, state.z);
        const float d = ScratchFloat(kSpotD);
        // The flash starts at a scale of 0.1 and grows by 0.15 a frame, so the cap of 0.8 is met
        // on the fifth step.
        moveobj::AddEffect(record->effectSheet.get(), state.facingRight != 0, state.x + Forward(state, d),
                           state.y - 14.0f, state.z + 15.0f,
                           {.anim = kFlashAnim, .life = 40, .fadeStart = 10, .scaleX = 0.1f, .scaleY = 0.1f,
                            .scaleVelocityX = 0.15f, .scaleVelocityY = 0.15f, .scaleCapX = 0.8f, .scaleCapY = 0.8f,
                            .colour = kFlashColour, .fadeOutGrey = kFlashGrey,
                            .offsetY = 46.0f, .drawFlags = DRAW_CENTER_X | DRAW_BOTTOM});
        Play(kHempoSound);
    }
    GatheringSparkles(record, state);
    // The frames already spent, in scratch[0], shorten the slide: with 3 there, she slides on
    // frames 0 to 6.
    const bool sliding = state.actionFrames < 10 - scratch[0];
    const float vx = sliding ? ScratchFloat(kVx) : 0.0f;
    const float vz = sliding ? ScratchFloat(kVz) : 0.0f;
    // On false the step has ended the move, so this state must not be written over the record.
    if (!roster::GroundStep(*this, record, state, vx, vz, true)) return;
    record->SetState(state);
}

void KakutouCharaHempo::IceLeap(PlayerRecord* record, MotionState& state) {
    const float vy = VerticalStep(state.actionFrames, ScratchFloat(kVy), scratch[0]);
    SetScratchFloat(kVy, vy);
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {Sane(ScratchFloat(kVx)), Sane(vy), Sane(ScratchFloat(kVz))});
    query.tall = 1;
    query.footOffset = 0;
    GetStageSet()->HitWalls(query);
    // Taken before a landing sets the count to 0, so the tests below still use this frame's
    // number.
    const int f = state.actionFrames;
    bool landed = false;
    if (GroundProbe(query, state)) {
        landed = true;
        scratch[1] = kLanding;
        state.actionFrames = 0;
        state.animTick = kLandedTick;
        state.airborne = 0;
    }
    // On landing the sparkles are drawn once more whatever the frame, and with the count now at 0
    // they form the widest ring, low over the floor.
    if (f <= kIceTimeline.sparklesUntil || landed) LeapSparkles(record, state);
    if (!landed && f >= kIceTimeline.boxesFrom && f <= kIceTimeline.boxesTo) {
        const float d = ScratchFloat(kSpotD);
        // The boxes are placed from a copy of her state moved to the spot. Its height is 0 because
        // the rows measure from the floor, not from where she is in the leap.
        MotionState spot = state;
        spot.x = ScratchFloat(kSpotX) + Forward(state, d);
        spot.y = 0.0f;
        spot.z = ScratchFloat(kSpotZ);
        for (const roster::BoxRow& row : kIceBoxes) roster::PutBox(*this, record, spot, row, scratch[2]);
    }
    // True means the step has handed over to another action, and this state is dropped.
    if (StepCheck(record, query, state)) return;
    ApplyMove(state, query);
    record->SetState(state);
}

void KakutouCharaHempo::GatheringSparkles(PlayerRecord* record, const MotionState& state) const {
    // The ring widens by 3 a frame, from 0 to 54 at frame 18. A random start angle, with eight
    // sparkles 45 degrees apart, covers the circle without repeating the same places.
    const float r = 3.0f * static_cast<float>(state.actionFrames);
    const float d = ScratchFloat(kSpotD);
    const int life = state.actionFrames + 16;
    int a1 = RandomDegree();
    for (int k = 0; k < kSparkles; ++k, a1 += kSparkleStep) {
        const int a2 = RandomDegree();
        const int angle = RandomDegree();
        const float across = r * std::sin(Degrees(a1)) + 24.0f * std::sin(Degrees(a2)) + d;
        // The factor 0.26 flattens the circle into an ellipse, so it looks as if it lay on the
        // floor.
        const float depth = 0.26f * (r * std::cos(Degrees(a1)) + 92.0f * std::cos(Degrees(a2))) + 12.0f;
        moveobj::AddEffect(record->effectSheet.get(), state.facingRight != 0, state.x + Forward(state, across),
                           state.y - 18.0f, state.z + depth,
                           {.anim = kSparkleAnim, .life = life, .fadeStart = state.actionFrames + 8,
                            .scaleX = kSparkleScale, .scaleY = kSparkleScale, .angle = Degrees(angle),
                            .pivotX = kSparklePivot, .pivotY = kSparklePivot, .colour = kSparkleColour,
                            .fadeOutGrey = kSparkleGrey});
    }
}

void KakutouCharaHempo::LeapSparkles(PlayerRecord* record, const MotionState& state) const {
    const int f = state.actionFrames;
    // Here the ring closes in, from 60 at frame 0 to 12 at frame 16, around the spot saved at the
    // leap.
    const float r = 3.0f * static_cast<float>(20 - f);
    const float d = ScratchFloat(kSpotD);
    const float spotX = ScratchFloat(kSpotX), spotZ = ScratchFloat(kSpotZ);
    int a1 = RandomDegree();
    for (int k = 0; k < kSparkles; ++k, a1 += kSparkleStep) {
        const int a2 = RandomDegree();
        const float fall = f >= 4 ? static_cast<float>(hm::rand() % 50) * 0.01f : 0.0f;
        // Between 58 and 73 frames at the start of the leap and between 50 and 65 at frame 16; the
        // fade takes up the last 8.
        const int life = 58 + hm::rand() % 16 - f / 2;
        const int angle = RandomDegree();
        // A whole number of degrees from -2 to 2, so some sparkles do not turn.
        const int spin = 2 - hm::rand() % 5;
        const float across = r * std::sin(Degrees(a1)) + 24.0f * std::sin(Degrees(a2)) + d;
        // An absolute height, not one relative to her. The middle climbs 4.5 a frame, from -16 to
        // -61 at frame 10, with up to 32 of scatter either way.
        const float height = -(16.0f + 4.5f * static_cast<float>(f) + 32.0f * std::sin(Degrees(a2)));
        const float depth = 0.26f * (r * std::cos(Degrees(a1)) + 128.0f * std::cos(Degrees(a2)));
        moveobj::AddEffect(record->effectSheet.get(), state.facingRight != 0, spotX + Forward(state, across), height,
                           spotZ + depth,
                           {.anim = kSparkleAnim, .life = life, .fadeStart = life - 8, .scaleX = kSparkleScale,
                            .scaleY = kSparkleScale, .spin = Degrees(spin), .angle = Degrees(angle),
                            .pivotX = kSparklePivot, .pivotY = kSparklePivot, .colour = kSparkleColour,
                            .fadeOutGrey = kSparkleGrey, .vy = fall, .stopOnFloor = 1});
    }
}

// === the computer player ==========================================================================

namespace {

// With nothing in the way the spot is 126 ahead and the lower box reaches 34 to both sides, 92 to
// 160, which nearly matches the window asked for here.
constexpr roster::LaneAttack kIceFieldRequest = {roster::Guard::E, roster::kLane, roster::Target::Open,
                                                 roster::Window::Forward, 90, 158, roster::Odd(), 0, 0, 0,
                                                 kIceField};

}  // namespace

std::uint16_t BattleCPUHempo::DownDownSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    // The action pointer is passed on because this request names an action, the ice field, where
    // Falmir's B request names a key word.
    return roster::LaneAttackWord(kIceFieldRequest, record, TargetRecord(players), action);
}
