// What the thirty characters' fight classes share beyond the fighting base:
// their attack boxes written as constexpr tables, one row a line, and the
// steps of a move that most of them repeat (the slide out of a dash, the
// ground and air steps with their wall rules, landing, standing at the end).
//
// A fight class is `KakutouChara` + the character's name, derived from
// KakutouChara; it lives with the other classes of its group in one file of
// this folder named by the group's characters (roster/bofla_ulbrosk.h holds
// KakutouCharaBofla, KakutouCharaUlbrosk, BattleCPUBofla, BattleCPUUlbrosk)
// and is made by its row of roster/chara_factory.cpp.  The groups' files:
// bofla_ulbrosk, quistel_sotlag_pim_gavi, mobrin, pemdo, dosmel, krafi,
// vask_pelutu, varolk, falmir, hovastri, kesabo_ximora, triml_bimeso, lufti,
// tolven_gorbal, wonpaler_uvo, lorvanthe_sovek, belastu_omdu, zanibe, hempo;
// the computer fighters' shared terms are roster/cpu_tactics.h, the move
// timeline their tests use tests/support/move_timeline.h.  A handler follows the
// base's protocol (chara/chara_behaviour.h): copy the state out; begin
// (BeginAction, saving any scratch word a command check left) or continue
// (TickCounters); move; put this frame's boxes into play; write the state
// back; hand over to the next handler in the same frame.
//
//   constexpr roster::BoxRow kUppercut[] = {
//       // x        y          z          damage            kind reaction     knock       spark sound id
//       {-3, 38,  -80, -20,  -18, 17,  roster::APoints(1, 2.8f), 0, 4, roster::kNoFlinch, 1.0f, -9.0f, 1, -1,
//        roster::BoxId::One},
//   };
//   roster::PutBox(*this, record, state, kUppercut[0], scratch[0]);
//
// Main thread only, like the fight itself.
#pragma once

#include <cstdint>
#include <initializer_list>

class AttackBox;
class KakutouChara;
class PlayerRecord;
struct Camera;
struct CollisionBody;
struct EffectSheet;
struct MotionState;

namespace roster {

// Where a box's damage comes from: the level function of a rating of the
// character's profile times a factor (the counter bonus is then 7 minus that
// rating's value), or a fixed amount with a fixed bonus.
enum class Points : std::uint8_t { Fixed, B, A };
struct Damage {
    Points points = Points::Fixed;
    std::int8_t rating = 0;  // which of the nine ratings (0 .. 8)
    float amount = 0;        // the factor, or the fixed damage
    float bonus = 0;         // Fixed only
};
constexpr Damage BPoints(int rating, float factor) { return {Points::B, static_cast<std::int8_t>(rating), factor, 0}; }
constexpr Damage APoints(int rating, float factor) { return {Points::A, static_cast<std::int8_t>(rating), factor, 0}; }
constexpr Damage Fixed(float damage, float bonus = 0) { return {Points::Fixed, 0, damage, bonus}; }

// The attack id a box carries: none (0, tested every step), the move's one
// id (taken once when the move begins, passed to PutBox: each victim hit
// once per move), or a new id for this box alone.
enum class BoxId : std::uint8_t { None, One, New };

// Which way the box faces (and so knocks): the owner's way unless a row
// says otherwise.
enum class BoxFacing : std::uint8_t { Owner, Opposite, Right, Left };

// Flag bits of a row.
enum : std::uint32_t {
    kNoFlinch = 1u << 0,         // a light hit does not merely flinch or stagger
    kKnockFromCentre = 1u << 1,  // knocked away from the middle of the x range (at the middle: toward smaller x)
    kNoCounter = 1u << 2,        // never a counter-hit
    kNoDamage = 1u << 3,
    kNotBounceable = 1u << 4,    // a flying object that meets it is knocked back
    kForcedFlinch = 1u << 5,     // the victim flinches or staggers, whatever the hit
    kUnscaledDamage = 1u << 6,   // the victim's defence does not lower it
    kDropsPickup = 1u << 7,      // a stat pickup pops out of the victim toward the owner
};

// One box of a move table.  x is given for a player facing right, as
// offsets from its x (mirrored facing left: x - x1 .. x - x0); y and z are
// offsets from its height and depth.
struct BoxRow {
    float x0, x1, y0, y1, z0, z1;
    Damage damage;
    std::int32_t kind;
    std::int32_t reaction;
    std::uint32_t flags;
    float knockX, knockY;        // knockX along the box's facing
    std::int16_t spark;          // effect kind at the hit, -1 none
    std::int16_t sound;          // hit sound, -1 none
    BoxId id;
    BoxFacing facing = BoxFacing::Owner;
    float bounce = 0;            // the launched victim's y speed off its first landing, 0 none
    std::int16_t victimStatus = 0;  // hit status of a launched victim, 0 meaning 1
    std::int16_t strikePower = 0;   // against field objects
    std::int16_t poison = 0;     // frames
    std::uint8_t burst = 0;      // charges
    std::int16_t mark = 0;       // frames
    float landingDamage = 0;
    std::int16_t downTime = 0;   // down-time override, 0 none
};

// A new box from a row at the state's position and facing, owned by the
// record's side; `oneId` is the move's id for a row of BoxId::One (a row of
// BoxId::New takes its own from the attack list).  The caller owns it until
// it hands it to the attack list.  Null when it cannot be allocated.
AttackBox* MakeBox(const KakutouChara& self, const PlayerRecord* record, const MotionState& state, const BoxRow& row,
                   std::int32_t oneId = 0);
// MakeBox, the id slots filled in order (up to ten; more are dropped), and
// the box handed to the attack list.  Answers the box (the list owns it;
// valid until the end of the update step), null when none was made.
AttackBox* PutBox(const KakutouChara& self, const PlayerRecord* record, const MotionState& state, const BoxRow& row,
                  std::int32_t oneId = 0, std::initializer_list<std::int32_t> idSlots = {});

// The ground speed of a frame of a move begun with
// KakutouChara::StartSlidingAction: words 10 and 11 while the frame counter
// is below 10 minus the frames skidded (word 0), then standing still.
struct GroundSpeed {
    float vx = 0, vz = 0;
};
GroundSpeed SlideSpeed(const KakutouChara& self, const MotionState& state);

// The ground step of a move: the body moved by (vx, vz) against the walls.
// False when the move is over: with the slide wall rule (`slideWallRule`)
// a wall shortened the x motion (crash, points - 5, motion applied,
// launched back), or else a fall off an edge began; the record is written
// then.  The wall comes first, so a slide into a wall over an edge crashes
// and does not fall.  With `lightCrash` that crash is the light one (2
// points).
// Otherwise the motion is applied to `state`, which the caller writes back.
bool GroundStep(KakutouChara& self, PlayerRecord* record, MotionState& state, float vx, float vz, bool slideWallRule,
                bool lightCrash = false);
// GroundStep for a move that acts before it moves: the same tests, but
// the resolved motion is left in `query` for the caller to apply.
bool GroundResolve(KakutouChara& self, PlayerRecord* record, MotionState& state, float vx, float vz,
                   bool slideWallRule, CollisionBody& query, bool lightCrash = false);

// The air step of a move with the body's tall flag set: when a wall
// shortens the x motion, word 10 is multiplied by -0.75 and a light crash
// (kept alive, flash) is taken; with `fallAtWall` the move then falls
// instead (action 9, record written, false).  A floor met lands it
// (motion applied, written back, landing with `landingExtra` frames: false).
// Otherwise the motion is applied to `state` (true).
bool AirStep(KakutouChara& self, PlayerRecord* record, MotionState& state, float vx, float vy, float vz,
             int landingExtra = 0, bool fallAtWall = false);

// The air wall rule alone: the body moved by (vx, vy, vz) against the
// walls into `query`, its top corners tested too unless `tall` is false;
// when a wall shortens the x motion, word 10 is multiplied by -0.75 and a
// light crash (kept alive, flash) is taken: true.
bool AirWallRule(KakutouChara& self, PlayerRecord* record, MotionState& state, CollisionBody& query, float vx,
                 float vy, float vz, bool tall = true);

// The air step's motion and wall rule without its landing, for a move that
// hangs in the air or rests on a floor until its timeline lets it land:
// true when a floor was met.  The motion is applied to `state` either way;
// `metWall`, when given, tells whether the wall rule turned it back.  With
// `probeFurther` the floor test looks that much further down than the
// motion (a floor is then met that far above the feet) and the motion is
// shortened by it again before it is applied.  A move whose walls meet
// only the body's feet passes `tall` false.
bool AirStepKeepingOn(KakutouChara& self, PlayerRecord* record, MotionState& state, float vx, float vy, float vz,
                      bool* metWall = nullptr, float probeFurther = 0, bool tall = true);

// A speed along the facing: as given facing right, negated facing left.
float Ahead(const MotionState& state, float speed);

// Whether a move may go to where player i is: a player of the fight in
// play, not knocked out (fading) and not dropping back from high above the
// arena after a fall off the stage.  A fading player is leaving and nothing
// strikes it; a knocked-out or fallen player's place is far off the screen.
bool StillInTheArena(int i);

// Sound effect `index` of the bank, as the moves play it.
void PlaySound(int index);

// The start of a move that sets off at a speed with one attack id: the
// action begun (BeginAction), the attack flag set, its animation, words 10
// and 11 the speed (x along the facing), word 0 the move's id.
void BeginMove(KakutouChara& self, MotionState& state, int a, int animation, float forward, float vy);

// One frame of a ground move begun with KakutouChara::StartSlidingAction
// in the dash form of its action (13 for 12): from frame `endsAt` the
// stand; on frame 3 the dash-momentum flag cleared and the action back to
// `plain`; then the slide's ground step with the slide wall rule.  False
// when the move is over (stood, fell or launched off a wall: the record is
// written); otherwise `state` has moved and the caller goes on.
bool SlidingFrame(KakutouChara& self, PlayerRecord* record, MotionState& state, int endsAt, int plain);

// BeginAction with the speeds of words 10 to 12 kept, for a move that flies
// on at the velocity of the one it breaks.
void BeginKeepingSpeeds(KakutouChara& self, MotionState& state);

// Stand at the end: the state written back and the stand handler begun in
// the same frame.
void StandAtEnd(KakutouChara& self, PlayerRecord* record, const MotionState& state);
// The landing handed over with extra frames, after writing the state back.
void LandAtEnd(KakutouChara& self, PlayerRecord* record, const MotionState& state, int extra = 0);

// ---- What the gauge holders and the self-drawn fighters share ----------------------------

// `count` homing pickups of cell `cell` of `sheet` from (x, y, z) flying to
// player `target` (each adds a point to the spirit gauge of a gauge holder
// it reaches); three draws each, r(150), r(200) and r(80) for its speed,
// made even when no pickup can be.
void ThrowHomingPickups(EffectSheet* sheet, int cell, int count, float x, float y, float z, int target);

// Cells of a character's effect sheet that show the spirit gauge under a
// player's panel.
struct GaugeCells {
    int frame, bar, full;
};
// The gauge of the record's motion state (at most 32) under player
// `player`'s panel: the frame at (157 i + 39, 380); below 32 the bar
// scaled across by gauge / 32 at (157 i + 69, 397), none at 0; at 32 the
// full picture at (157 i + 65, 378) instead.  White, depth 1000, from their
// top-left corners; nothing without the sheet.
void DrawSpiritGauge(const PlayerRecord* record, int player, GaugeCells cells);

// The player's current cell once more over the sprites, at its usual place
// without the frame's offsets (centred across, standing on its bottom
// edge, depth z - 0.1), additively in `colour`: its own draw transform's
// scale (1, 1 without one) grown by `growX` and `growY`, and its angle,
// around the cell's centre, `order` the transform's order flags; linear
// filtering while it has a draw transform.  A missing sheet gives the
// "NULLポインタ" box and nothing is drawn.
void DrawGrowingCopy(const PlayerRecord* record, const Camera& camera, std::uint32_t colour, float growX,
                     float growY, int order);

}  // namespace roster
