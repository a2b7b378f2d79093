// The race runner's attacks: the B and A blows on the ground and in the air,
// the four leaps out of a dash, swinging and throwing the held object, the
// stat wand and picking things up.
#include <algorithm>
#include <cmath>

#include "chara/behaviour_steps.h"
#include "chara/race_chara.h"
#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/supply_items.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"

namespace {

// Values of state.action that are tested here or handed on to Stand, Dash, Land and Fall. The
// attacks' own numbers, such as 23 to 27, are passed as plain literals instead.
enum : int { kStand = 0, kDash = 3, kSkid = 4, kAirborne = 6, kAirborneDash = 7, kLand = 8, kFall = 9 };
enum : int { kKnockedBack = 37, kStatItem = 49, kLaunched = 31 };
// Indexes into profile.ratings. They are fixed by that array's layout, which UseStatItem also
// walks in pairs as stat * 2 and stat * 2 + 1.
enum : int { kRatingB = 0, kRatingA = 1, kRatingSwing = 2, kRatingThrow = 3, kRatingRun = 4 };
enum : int { kSoundSwing = 3, kSoundLeap = 4 };
// Indexes into scratch, whose words are shared between actions. Word 0 holds an attack id in the
// blows, the throw start in ItemAttackA and the previous action in PickUp; word 4 is a throw
// start, a recovery time or a slide length. A word is only meaningful to the action that wrote it.
enum : int { kWordId = 0, kWordConnected = 1, kWordDashJump = 2, kWordSlide = 4, kWordTakenOff = 5 };
constexpr int kEveryFrame = -1;
// The speeds and the start height are floats and must go through ScratchFloat and SetScratchFloat,
// while the wind-up is a plain integer.
enum : int { kWordWindUp = 6, kWordVx = 10, kWordVy = 11, kWordVz = 12, kWordStartY = 14 };

// In radians, about 20 degrees.
constexpr float kThrowAngle = 0.3490655f;
constexpr float kSpeedLimit = 64.0f;
// The stat wand's flash colour for each of the four boosts.
constexpr std::uint32_t kStatColours[4] = {0xC80000, 0x7D7D00, 0x0000C8, 0x00C800};
// Draws of the stat wand before it gives up looking for a boost with room.
constexpr int kStatDraws = 1000;

using charastep::Held;

float Bounded(float speed) { return charastep::Bounded(speed, kSpeedLimit); }

float Sign(const MotionState& state) { return state.facingRight ? 1.0f : -1.0f; }

using charastep::Sound;

// The held object's half height.
float HalfHeight(const FieldObject& object) {
    return static_cast<float>(object.bodyRect[3] - object.bodyRect[1]) * 0.5f;
}

}  // namespace

// The rows of the empty-handed attacks.
struct RaceChara::Strike {
    int animation;
    int boxFrame;  // -1: every frame from 1
    // Offsets from the runner: ahead is measured in the facing direction, with ahead0 the nearer
    // edge. The heights are added to y, which grows downward, so negative values lie above it.
    float ahead0, ahead1, top, bottom;
    // Index into profile.ratings; it also decides between AttackPointsB and AttackPointsA for the
    // damage.
    int rating;
    int sound;
    int soundFrame;
};

// The rows of the leaping attacks.
struct RaceChara::Leap {
    int animation;
    // boost is added to the run speed for the flight, slide is the ground speed while winding up,
    // and up is the vertical speed at take-off, negative for upward.
    float boost, slide, up;
    int item;  // 0 blow, 1 swing, 2 throw
    int rating;
    int windUpAdd;  // w = rating (or the object's frame) + this
    // The horizontal speed is multiplied by friction on each frame until it drops below the floor,
    // so it settles just under the floor instead of reaching zero.
    float friction, frictionFloor;
    int frictionFrom;          // after w
    // Both ends are inclusive; 0 to -1 is an empty range.
    int boxFrom, boxTo;        // after w
    float ahead0, ahead1, top, bottom;
    // Replaces the knock values that MakeBox fills in.
    float knockX, knockY;
    // The long lag applies when the landing is more than 8 units below the height where the leap
    // began.
    int lagLong, lagShort;
    int soundFrame;            // after w (blows), absolute (swing: rating + this)
};

// --- Boxes --------------------------------------------------------------------

AttackBox* RaceChara::MakeBox(const PlayerRecord* record, const MotionState& state, float ahead0, float ahead1,
                              float top, float bottom, float damage, int rating) const {
    // Allocated here and handed by the callers to the attack list. SwingBox and DashLeap overwrite
    // some of the fields before that, so the values below also serve as defaults.
    auto* box = new AttackBox();
    // The range is mirrored so that x0 stays the left edge. With x at 100 and 5 to 40 ahead,
    // facing right gives 105 to 140 and facing left gives 60 to 95.
    if (state.facingRight) {
        box->x0 = state.x + ahead0;
        box->x1 = state.x + ahead1;
    } else {
        box->x0 = state.x - ahead1;
        box->x1 = state.x - ahead0;
    }
    box->y0 = state.y + top;
    box->y1 = state.y + bottom;
    box->z0 = state.z - 18.0f;
    box->z1 = state.z + 17.0f;
    box->owner = record->profile.playerIndex;
    // The id is drawn once when the attack begins, so boxes made on several frames of one attack
    // carry the same id.
    box->attackId = static_cast<std::int16_t>(scratch[kWordId]);
    box->damage = damage;
    // A lower rating gets the larger bonus: rating 3 gives 4, rating 5 gives 2.
    box->vulnerableBonus = static_cast<float>(7 - rating);
    box->knockX = 1.0f;
    box->knockY = -3.0f;
    box->sparkKind = 0;
    box->facingRight = state.facingRight;
    return box;
}

// Takes the reach from the object instead of a table row, and returns null with empty hands, so a
// caller must check the object or the result before adding the box.
AttackBox* RaceChara::SwingBox(const PlayerRecord* record, const MotionState& state, float damage, float back) const {
    const FieldObject* held = record->carried.get();
    if (!held) return nullptr;
    const float r0 = static_cast<float>(held->swingBox[0]), r1 = static_cast<float>(held->swingBox[2]);
    // The zero reach is a filler; x0 and x1 are set below because the swing box is laid out the
    // other way round from MakeBox's ahead values.
    auto* box = MakeBox(record, state, 0.0f, 0.0f, static_cast<float>(held->swingBox[1]),
                        static_cast<float>(held->swingBox[3]), damage, record->profile.ratings[kRatingSwing]);
    // A positive back moves the box against the facing direction: 9 gives -9 when facing right and
    // +9 when facing left.
    const float shift = -back * Sign(state);
    // swingBox is stored as for a runner facing left. A range of -40 to -5 becomes x - 40 to x - 5
    // facing left, and is mirrored to x + 5 to x + 40 facing right.
    if (state.facingRight) {
        box->x0 = state.x - r1 + shift;
        box->x1 = state.x - r0 + shift;
    } else {
        box->x0 = state.x + r0 + shift;
        box->x1 = state.x + r1 + shift;
    }
    return box;
}

// Turns the held object into a flying attack. k raises the launch level above the object's
// throwClass, f and rise are the shares of the launch speed that go into vx and vy, and scale and
// bonus adjust the damage. Does nothing with empty hands.
void RaceChara::ThrowHeld(PlayerRecord* record, MotionState& state, int k, float f, float rise, float scale,
                          float bonus, bool air, bool running) {
    if (!record->carried) return;
    record->SetState(state);
    // The object leaves the record here and is held only by this pointer until the field object
    // list gets it at the end. An early return in between would lose it.
    FieldObject* object = record->TakeCarried();
    const int rating = record->profile.ratings[kRatingThrow];
    const float speed = LaunchByLevel(rating, &state, object->throwClass + k);
    object->x = state.x;
    object->y -= HalfHeight(*object);
    object->facingRight = state.facingRight;
    object->transform.angle = state.facingRight ? -kThrowAngle : kThrowAngle;
    object->transform.pivotX = 0.0f;
    object->transform.pivotY = 0.0f;
    // A launch speed of 10 with f at 0.8 and rise at 0.12 gives a vx of 8 in the facing direction
    // and a vy of 1.2.
    object->vx = Bounded(speed * f * Sign(state));
    object->vy = Bounded(speed * rise);
    object->vz = 0.0f;
    object->carried = 0;
    object->pickable = 0;  // not until it lies still again
    object->inFlight = 1;
    object->attackOn = 1;
    object->launchPending = 1;
    object->airThrow = air ? 1 : 0;
    object->dashThrow = running ? 1 : 0;
    object->owner = record->profile.playerIndex;
    object->throwLevel = static_cast<std::int16_t>(rating);
    // The throw gets an id of its own, which is why ItemAttackA can do without one in scratch.
    object->attackId = GetAttackList()->NextId();
    // The bonus is added after scaling: a scaled power of 10 with scale 1.25 and bonus 3.2 gives
    // 15.7.
    object->damage = ScaleByLevel(rating, state, object->power) * scale + bonus;
    GetFieldObjectList()->Add(object);
    if (!air) Sound(kSoundSwing);  // the throw from a jump goes silently
}

// Follows the convention of the actions here: -1 continues the running action and another value
// begins that action. Returns true only on the beginning frame, and carries the partner across
// BeginAction.
bool RaceChara::ContinueOrBegin(MotionState& state, int a) {
    if (a == -1) {
        TickCounters(state);
        return false;
    }
    const std::int16_t partner = state.partner;
    BeginAction(state);
    state.partner = partner;
    state.action = a;
    return true;
}

// Starts an attack in mid-air without breaking the flight: the three speeds are read before
// BeginAction and written back after it.
void RaceChara::BeginAirAttack(MotionState& state, int a, int animation) {
    const float vx = ScratchFloat(kWordVx), vy = ScratchFloat(kWordVy), vz = ScratchFloat(kWordVz);
    // Must be worked out before the action number is overwritten. The flag later selects the
    // stronger damage factors and the harder throw.
    const bool dashJump = state.action == kAirborneDash || (state.action == 22 && scratch[kWordDashJump]);
    BeginAction(state);
    state.action = a;
    state.vulnerable = 1;
    state.airborne = 1;
    state.animId = animation;
    SetScratchFloat(kWordVx, vx);
    SetScratchFloat(kWordVy, vy);
    SetScratchFloat(kWordVz, vz);
    scratch[kWordDashJump] = dashJump ? 1 : 0;
    scratch[kWordId] = GetAttackList()->NextId();
}

// Runs the ground checks with no movement, so a standing attack still meets walls and steps. When
// StepCheck returns true the frame ends there, without Finish.
void RaceChara::StandStill(PlayerRecord* record, MotionState& state) {
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {0.0f, 0.0f, 0.0f});
    query.footOffset = 0;
    GetStageSet()->HitWalls(query);
    if (StepCheck(record, query, state)) return;
    Finish(record, state, query);
}

// --- The blows ------------------------------------------------------------------

namespace {

// The attack methods pick rows by fixed index, so the order matters. Rows 0 and 1 go to
// GroundAttack and rows 2 to 4 to AirAttack.
constexpr RaceChara::Strike kStrikes[5] = {
    // animation, box frame, ahead from, to, height from, to (from y), rating, sound, its frame
    {6, 5, 5, 40, -48, -32, kRatingB, kSoundSwing, 5},             // ground B
    {8, 8, 25, 50, -34, -22, kRatingA, kSoundSwing, 8},            // ground A
    {11, 5, 5, 40, -48, -32, kRatingB, kSoundSwing, 5},            // air B
    {12, 8, 25, 50, -34, -22, kRatingA, kSoundSwing, 8},           // air A
    {13, kEveryFrame, 20, 40, -28, -20, kRatingA, kSoundLeap, 1},  // air A follow-up
};


}  // namespace

void RaceChara::GroundAttackB(PlayerRecord* record, int a) {
    // Only a new attack can turn into a leap; a continuing call passes -1 and skips the test.
    if (a != -1 && record->state.action == kDash) {
        DashLeapB(record, 24);
        return;
    }
    GroundAttack(record, a, kStrikes[0]);
}

void RaceChara::GroundAttackA(PlayerRecord* record, int a) {
    if (a != -1 && record->state.action == kDash) {
        DashLeapA(record, 25);
        return;
    }
    GroundAttack(record, a, kStrikes[1]);
}

void RaceChara::AirAttackB(PlayerRecord* record, int a) { AirAttack(record, a, kStrikes[2]); }

void RaceChara::AirAttackA(PlayerRecord* record, int a) {
    // The choice depends on the previous action and its scratch word, so it comes before AirAttack
    // overwrites both. A continuing call uses the plain air A row, so the follow-up has to be
    // continued through AirAttackAFollowUp.
    if (a != -1) {
        const int before = record->state.action;
        const bool sideways = (before == kAirborne || before == kAirborneDash) && scratch[1] != 0;
        if (sideways || before == kFall || before == 10 || before == 11) {
            AirAttackAFollowUp(record, 23);
            return;
        }
    }
    AirAttack(record, a, kStrikes[3]);
}

void RaceChara::AirAttackAFollowUp(PlayerRecord* record, int a) { AirAttack(record, a, kStrikes[4]); }

void RaceChara::GroundAttack(PlayerRecord* record, int a, const Strike& strike) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAction(state);
        state.action = a;
        state.vulnerable = 1;
        state.animId = strike.animation;
        scratch[kWordId] = GetAttackList()->NextId();
    }
    // The blow lasts 14 frames, 0 to 13. The local state is stored first because Stand gets only
    // the record.
    if (state.actionFrames >= 14) {
        record->SetState(state);
        Stand(record, kStand);
        return;
    }
    // An exact match, so the ground blow has a box on a single frame.
    if (state.actionFrames == strike.boxFrame) {
        const int rating = record->profile.ratings[strike.rating];
        const float damage = strike.rating == kRatingB ? AttackPointsB(rating, state, 0, 0)
                                                       : AttackPointsA(rating, state, 0, 0);
        GetAttackList()->Add(MakeBox(record, state, strike.ahead0, strike.ahead1, strike.top, strike.bottom, damage,
                                     rating));
    }
    if (state.actionFrames == strike.soundFrame) Sound(strike.sound);
    StandStill(record, state);
}

// Moves the runner one frame through the air and reports whether it landed. With a lag of 0 the
// landing is left to AirStep; otherwise it is handled here and the lag goes to Land.
bool RaceChara::AttackAirStep(PlayerRecord* record, MotionState& state, int lag) {
    SetScratchFloat(kWordVy, Bounded(VerticalStep(0, ScratchFloat(kWordVy), 0)));
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z},
                  {Bounded(ScratchFloat(kWordVx)), ScratchFloat(kWordVy), Bounded(ScratchFloat(kWordVz))});
    query.footOffset = 0;
    // A vx changed by HitWalls means a wall was struck. The stored speed is then reversed at three
    // quarters, 8 becoming -6, and that takes effect on the next frame because this frame's query
    // is already built.
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (query.vx != wanted) SetScratchFloat(kWordVx, ScratchFloat(kWordVx) * -0.75f);
    if (lag == 0) return AirStep(record, state, query);
    if (GroundProbe(query, state)) {
        Finish(record, state, query);
        Land(record, kLand, lag);
        return true;
    }
    Finish(record, state, query);
    return false;
}

// Has no frame limit of its own: the attack goes on until the air step or another action ends it.
void RaceChara::AirAttack(PlayerRecord* record, int a, const Strike& strike) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAirAttack(state, a, strike.animation);
    }
    // The follow-up makes a fresh box on each frame from 1 on, all under one attack id; the other
    // rows do so on one frame only.
    const bool boxNow = strike.boxFrame == kEveryFrame ? state.actionFrames >= 1 : state.actionFrames == strike.boxFrame;
    if (boxNow) {
        const int rating = record->profile.ratings[strike.rating];
        const float base = strike.rating == kRatingB ? AttackPointsB(rating, state, 0, 0)
                                                     : AttackPointsA(rating, state, 0, 0);
        // Air blows are stronger than ground ones: 10 points become 15, or 17 out of a dash jump.
        const float damage = base * (scratch[kWordDashJump] ? 1.7f : 1.5f);
        GetAttackList()->Add(MakeBox(record, state, strike.ahead0, strike.ahead1, strike.top, strike.bottom, damage,
                                     rating));
    }
    if (state.actionFrames == strike.soundFrame) Sound(strike.sound);
    AttackAirStep(record, state, 0);
}

// --- The leaps out of a dash ----------------------------------------------------

namespace {

// With a rating of 3 the wind-up w is 4, so the box lasts from frame 6 to 17 and friction starts
// at frame 19.
constexpr RaceChara::Leap kLeapB = {37, 4.0f, 3.0f, -2.4f, 0, kRatingB, 1, 0.92f, 3.0f, 15, 2, 13,
                                    -8, 38, -38, -12, 3.8f, -4.0f, 9, 6, 2};
constexpr RaceChara::Leap kLeapA = {38, 2.6f, 1.6f, -4.6f, 0, kRatingA, 2, 0.96f, 3.0f, 23, 1, 20,
                                    8, 36, -68, -40, 3.1f, -5.1f, 11, 8, 1};
// With a rating of 3 and a swingStart of 10, w is 3 - 6 + 10 = 7, the box lasts from frame 9 to 23
// and the sound plays on frame 7.
constexpr RaceChara::Leap kLeapSwing = {39, 3.0f, 2.0f, -3.4f, 1, kRatingSwing, -6, 0.96f, 2.4f, 17, 2, 16,
                                        0, 0, 0, 0, 4.1f, -4.6f, 12, 9, 4};
// The swing rating sets the wind-up here, while ThrowHeld uses the throw rating for speed and
// damage.
constexpr RaceChara::Leap kLeapThrow = {40, 3.0f, 2.0f, -3.4f, 2, kRatingSwing, 2, 0.96f, 2.4f, 17, 0, -1,
                                        0, 0, 0, 0, 0.0f, 0.0f, 3, 3, 0};

}  // namespace

void RaceChara::DashLeapB(PlayerRecord* record, int a) { DashLeap(record, a, kLeapB); }
void RaceChara::DashLeapA(PlayerRecord* record, int a) { DashLeap(record, a, kLeapA); }

void RaceChara::DashItemB(PlayerRecord* record, int a) {
    if (!record->carried) {
        // Without its object a leap that has left the ground falls on with
        // its speeds.
        if (record->state.airborne)
            Fall(record, kFall);
        else
            Stand(record, kStand);
        return;
    }
    DashLeap(record, a, kLeapSwing);
}

// Empty hands are no reason to stop here, since the throw itself empties them partway through the
// leap.
void RaceChara::DashItemA(PlayerRecord* record, int a) { DashLeap(record, a, kLeapThrow); }

// Runs in two phases: a slide along the ground until the wind-up w is over, then a flight until
// the ground or a wall ends it. The values both phases need are fixed in scratch on the first
// frame.
void RaceChara::DashLeap(PlayerRecord* record, int a, const Leap& leap) {
    MotionState state;
    record->GetState(&state);
    const FieldObject* held = record->carried.get();
    const int rating = record->profile.ratings[leap.rating];
    if (a == -1) {
        TickCounters(state);
    } else {
        int windUp = rating + leap.windUpAdd;
        if (leap.item == 1 && held) windUp += held->swingStart;
        if (leap.item == 2 && held) windUp += held->throwStart;
        // Kept in scratch so the throw frame does not depend on the object still being held.
        const std::int16_t windUpFrom = held && leap.item == 2 ? held->throwStart : 0;
        BeginAction(state);
        state.action = a;
        state.vulnerable = 1;
        state.animId = leap.animation;
        // The flight speed is fixed now but only used after take-off; until then the runner moves
        // at the slower slide speed.
        const float speed = RunSpeed(record, record->profile.ratings[kRatingRun], state, 0) + leap.boost;
        SetScratchFloat(kWordVx, speed * Sign(state));
        SetScratchFloat(kWordVy, leap.up);
        // Up wins when both directions are held.
        SetScratchFloat(kWordVz, Held(record, INPUT_UP) ? -1.0f : Held(record, INPUT_DOWN) ? 1.0f : 0.0f);
        SetScratchFloat(kWordStartY, state.y);
        scratch[kWordId] = GetAttackList()->NextId();
        scratch[kWordConnected] = 0;
        scratch[kWordTakenOff] = 0;
        scratch[kWordSlide] = windUpFrom;
        scratch[kWordWindUp] = windUp;
    }
    const int f = state.actionFrames, w = scratch[kWordWindUp];
    // Tested with >= because a low rating and a small swingStart can make w zero or negative, in
    // which case the leap takes off on its first frame. The flag keeps it from happening twice.
    if (!scratch[kWordTakenOff] && f >= w) {
        scratch[kWordTakenOff] = 1;
        state.airborne = 1;
        // Evens out the rating's share of the wind-up, so the flight poses start at the same tick.
        // For leap B, rating 2 takes off at frame 3 and adds 3, and rating 4 takes off at frame 5
        // and adds 1; both reach 6.
        if (leap.item == 0) state.animTick = static_cast<std::int16_t>(state.animTick + 5 - rating);
    }
    if (scratch[kWordTakenOff] && f >= w + leap.frictionFrom && std::fabs(ScratchFloat(kWordVx)) >= leap.frictionFloor)
        SetScratchFloat(kWordVx, ScratchFloat(kWordVx) * leap.friction);
    // The blow or the swing.
    if (leap.item != 2 && f >= w + leap.boxFrom && f <= w + leap.boxTo) {
        // Stays null for a swing without an object, and then nothing is added.
        AttackBox* box = nullptr;
        if (leap.item == 0) {
            const float base = leap.rating == kRatingB ? AttackPointsB(rating, state, 0, 0)
                                                       : AttackPointsA(rating, state, 0, 0);
            box = MakeBox(record, state, leap.ahead0, leap.ahead1, leap.top, leap.bottom, base * 1.68f, rating);
            box->sparkKind = 1;
        } else if (held) {
            // The swing box sits 9 units further back than in a standing swing.
            box = SwingBox(record, state, ScaleByLevel(rating, state, held->power) * 1.1f, 9.0f);
        }
        if (box) {
            box->knockDown = 1;
            box->knockX = leap.knockX;
            box->knockY = leap.knockY;
            GetAttackList()->Add(box);
        }
    }
    if (leap.item == 0 && f == w + leap.soundFrame) Sound(kSoundLeap);
    if (leap.item == 1 && f == rating + leap.soundFrame) Sound(kSoundSwing);
    // Counted from the object's throwStart and not from w, which is throwStart + rating + 2. With
    // a rating of 3 the object leaves two frames after take-off.
    if (leap.item == 2 && f == scratch[kWordSlide] + 7)
        ThrowHeld(record, state, 1, 0.8f, 0.12f, 1.1f, 3.0f, false, true);

    if (!scratch[kWordTakenOff]) {
        CollisionBody query;
        MakeMoveQuery(query, {state.x, state.y, state.z}, {leap.slide * Sign(state), 0.0f, 0.0f});
        query.footOffset = 0;
        const float wanted = query.vx;
        GetStageSet()->HitWalls(query);
        // A wall during the slide ends the leap. The position is finished first, then the reversed
        // speed is stored and the runner goes into the knocked-back action.
        if (query.vx != wanted) {
            Finish(record, state, query);
            SetScratchFloat(kWordVx, -wanted);
            RunAction37(record, nullptr, kKnockedBack);
            return;
        }
        if (StepCheck(record, query, state)) return;
        Finish(record, state, query);
        return;
    }
    // Also reached on the take-off frame itself, since the flag was set above.
    SetScratchFloat(kWordVy, Bounded(VerticalStep(0, ScratchFloat(kWordVy), 0)));
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z},
                  {Bounded(ScratchFloat(kWordVx)), ScratchFloat(kWordVy), Bounded(ScratchFloat(kWordVz))});
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    // Unlike the other air attacks, which bounce and go on, a leap that meets a wall is broken off
    // into the knocked-back action at its full reversed speed.
    if (query.vx != wanted) {
        Finish(record, state, query);
        SetScratchFloat(kWordVx, -wanted);
        RunAction37(record, nullptr, kKnockedBack);
        return;
    }
    if (GroundProbe(query, state)) {
        Finish(record, state, query);
        // Read back after Finish, so the height test below sees the landed position.
        record->GetState(&state);
        // A blow or swing with the connected flag set skips the landing lag altogether.
        if (leap.item != 2 && scratch[kWordConnected]) {
            // Landed: the dash runs on the ground, and steps off its end.
            state.airborne = 0;
            record->SetState(state);
            Dash(record, kDash);
            return;
        }
        // y grows downward: from a start at 100, landing at 109 is deep and landing at 108 is not.
        const bool deep = state.y > ScratchFloat(kWordStartY) + 8.0f;
        int lag = deep ? leap.lagLong : leap.lagShort;
        // A swing adds the object's own swingLength, so longer swings recover more slowly. The
        // record is asked again because the object may be gone by now.
        if (leap.item == 1 && record->carried) lag += record->carried->swingLength;
        Land(record, kLand, leap.item == 2 ? -3 : lag);
        return;
    }
    SplashCheck(record, state, query);
    Finish(record, state, query);
}

// --- The held object --------------------------------------------------------------

void RaceChara::ItemAttackB(PlayerRecord* record, int a) {
    FieldObject* held = record->carried.get();
    // Checked on each frame, not only the first, so losing the object in mid-swing ends the
    // attack.
    if (!held) {
        Stand(record, kStand);
        return;
    }
    if (a != -1) {
        // Comes before the dash test: a charged wand is used even while running, and UseStatItem
        // handles the slide itself.
        if (ChargedWand(held)) {
            UseStatItem(record, kStatItem);
            return;
        }
        if (record->state.action == kDash) {
            DashItemB(record, 26);
            return;
        }
    }
    MotionState state;
    record->GetState(&state);
    const int s = held->swingStart;
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAction(state);
        state.action = a;
        state.vulnerable = 1;
        state.animId = 29;
        scratch[kWordId] = GetAttackList()->NextId();
    }
    // With a swingStart of 12 and a swingLength of 10 the attack ends at frame 30.
    if (state.actionFrames >= s + held->swingLength + 8) {
        record->SetState(state);
        Stand(record, kStand);
        return;
    }
    // Taking back a tick holds the animation until frame s - 8; with s at 12 that covers frames 0
    // to 4.
    if (state.actionFrames <= s - 8) --state.animTick;  // the wind-up pose
    // Six frames, s to s + 5, get a box under the same id.
    if (state.actionFrames >= s && state.actionFrames <= s + 5) {
        const int rating = record->profile.ratings[kRatingSwing];
        GetAttackList()->Add(SwingBox(record, state, ScaleByLevel(rating, state, held->power), 0.0f));
    }
    if (state.actionFrames == s) Sound(kSoundSwing);
    StandStill(record, state);
}

void RaceChara::AirItemAttackB(PlayerRecord* record, int a) {
    FieldObject* held = record->carried.get();
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAirAttack(state, a, 30);
    }
    // Without an object the attack strikes nothing, but the flight goes on, since the runner
    // cannot simply stand in mid-air.
    if (held) {
        const int s = held->swingStart;
        if (state.actionFrames >= s && state.actionFrames <= s + 5) {
            const int rating = record->profile.ratings[kRatingSwing];
            const float damage = ScaleByLevel(rating, state, held->power) * (scratch[kWordDashJump] ? 1.35f : 1.25f);
            GetAttackList()->Add(SwingBox(record, state, damage, 0.0f));
        }
        if (state.actionFrames == s) Sound(kSoundSwing);
    }
    AttackAirStep(record, state, 0);
}

void RaceChara::ItemAttackA(PlayerRecord* record, int a) {
    FieldObject* held = record->carried.get();
    // The object is needed only to begin. It is gone after the throw frame, and the recovery must
    // still run to its end.
    if (a != -1) {
        if (!held) {
            Stand(record, kStand);
            return;
        }
        if (record->state.action == kDash) {
            DashItemA(record, 27);
            return;
        }
    }
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAction(state);
        state.action = a;
        state.vulnerable = 1;
        state.animId = 31;
        // The object's timings are copied while it is still in hand. Word 0 is free for this
        // because the runner makes no box of its own here.
        scratch[kWordId] = held->throwStart;
        scratch[kWordSlide] = held->throwRecovery;
    }
    const int t = scratch[kWordId], u = scratch[kWordSlide];
    // With a throw start of 10 and a recovery of 5 the object leaves on frame 17 and the action
    // ends at frame 35.
    if (state.actionFrames >= t + u + 20) {
        record->SetState(state);
        Stand(record, kStand);
        return;
    }
    if (state.actionFrames <= t) --state.animTick;
    if (state.actionFrames == t + 7) ThrowHeld(record, state, 0, 1.0f, 0.0f, 1.0f, 3.0f, false, false);
    StandStill(record, state);
}

void RaceChara::AirItemAttackA(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const FieldObject* held = record->carried.get();
        BeginAirAttack(state, a, 32);
        scratch[kWordSlide] = held ? held->throwStart : 0;
    }
    if (state.actionFrames == scratch[kWordSlide] + 7) {
        const bool dashJump = scratch[kWordDashJump] != 0;
        // A dash jump throws one launch level higher and adds slightly more damage.
        ThrowHeld(record, state, dashJump ? 2 : 1, 0.8f, 0.2f, 1.25f, dashJump ? 3.2f : 3.0f, true, dashJump);
    }
    if (state.airborne) {
        // A landing keeps an object that was never thrown, plain again.
        FieldObject* held = record->carried.get();
        // The object is noted before the step and compared afterwards, so special is cleared only
        // if the same object is still in hand.
        const bool landed = AttackAirStep(record, state, 0);
        if (landed && held && record->carried.get() == held) held->special = 0;
    }
}

void RaceChara::UseStatItem(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const int before = state.action;
        const int skidded = before == kSkid ? state.actionFrames : 0;
        const bool sliding = before == kDash || before == kSkid;
        BeginAction(state);
        state.action = a;
        state.animId = 34;
        jumpFromDash = sliding ? 1 : 0;
        // The slide gets what is left of ten frames: a runner 4 frames into a skid slides for 6
        // more, and one past the tenth does not slide.
        scratch[kWordSlide] = sliding ? 10 - skidded : 0;
        SetScratchFloat(kWordVx, 2.0f * Sign(state));
        SetScratchFloat(kWordVz, Held(record, INPUT_UP) ? -1.0f : Held(record, INPUT_DOWN) ? 1.0f : 0.0f);
    }
    if (state.actionFrames >= 12) {
        record->SetState(state);
        Stand(record, kStand);
        return;
    }
    FieldObject* held = record->carried.get();
    FieldObject6* wand = ChargedWand(held);
    // The wand works on frame 5 only, so leaving the action or losing the wand before then spends
    // no charge.
    if (state.actionFrames == 5 && wand) {
        int stat = 0;
        bool tried[4] = {};
        bool found = false;
        // Draws at random until a boost has room, and stops early once all four have been drawn
        // without success. The last one drawn still chooses the flash and the icon, and the charge
        // is spent either way.
        for (int draw = 0; draw < kStatDraws; ++draw) {
            const int roll = hm::rand() % 4;
            stat = roll;
            tried[stat] = true;
            std::int16_t* boosts[4] = {&state.boostAttack, &state.boostThrow, &state.boostSpeed, &state.boostDefence};
            const int r0 = record->profile.ratings[stat * 2], r1 = record->profile.ratings[stat * 2 + 1];
            // A boost has room while it is below the higher of its two ratings: with ratings 3 and
            // 1 it can rise to 3.
            if (r0 - *boosts[stat] >= 1 || r1 - *boosts[stat] >= 1) {
                ++*boosts[stat];
                found = true;
                break;
            }
            if (tried[0] && tried[1] && tried[2] && tried[3]) break;
        }
        (void)found;
        // The same index selects the ratings pair, the boost, the colour and the effect number, so
        // these orders must stay in step.
        state.flashColour = kStatColours[stat];
        state.flashTimer = 60;
        // The icon follows its runner; without one it would end before it is drawn.
        GetEffectManager()->Spawn(6 + stat, state.x, state.y - 50.0f, state.z, state.facingRight,
                                  record->profile.playerIndex, 0, 0);
        wand->charged = 0;
    }
    const bool slide = state.actionFrames < scratch[kWordSlide];
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z},
                  {slide ? ScratchFloat(kWordVx) : 0.0f, 0.0f, slide ? ScratchFloat(kWordVz) : 0.0f});
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (query.vx != wanted) {
        Finish(record, state, query);
        // Thrown backward off the wall at once.
        AttackBox crash;
        // This box is never added to the attack list. It only tells Launched the direction and
        // force, and it lives no longer than this call.
        crash.owner = -1;
        crash.facingRight = state.facingRight ? 0 : 1;
        crash.knockX = 1.0f;
        crash.knockY = -4.1f;
        crash.x0 = crash.x1 = state.x;
        Launched(record, nullptr, kLaunched, &crash);
        return;
    }
    if (StepCheck(record, query, state)) return;
    Finish(record, state, query);
}

void RaceChara::PickUp(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // Must be read before BeginAction and the new number replace the old action. The
        // jumpFromDash flag, which UseStatItem sets when used out of a dash or skid, counts as a
        // dash here.
        const int before = jumpFromDash ? kDash : state.action;
        BeginAction(state);
        state.action = a;
        state.airborne = 0;
        state.animId = 22;
        scratch[0] = before;
    }
    // The pose lasts for frames 0 to 5; then the runner goes back to dashing or standing according
    // to the action it came from.
    if (state.actionFrames > 5) {
        record->SetState(state);
        const int before = scratch[0];
        if (before == kDash || before == 13 || before == 17)
            Dash(record, kDash);
        else
            Stand(record, kStand);
        return;
    }
    // No walls or steps are checked while picking up, so Finish gets a default body.
    Finish(record, state, CollisionBody{});
}
