// The move timeline: one fighter's move frame by frame, as the fight plays
// it, for the roster's tests.  Inside a child (hmtest::RunInChild, after
// titletest::DataFolder() in the parent) it sets up a fight on the arena of
// the generated data (rasterising off): player 0 of the chosen roster index
// and three others (standing, scripted or computer), each of the fight
// class and computer player its roster row makes.  Every frame runs the
// fight's update step in the scene's order (input and actions, field
// objects, end of frame, hit test, late update, pickups, effects; no supply
// drops) and records:
//   - each player's motion state (action, frame counter, animation id and
//     tick, position, hit status, facing, tint, ...), its scratch block and
//     its draw transform;
//   - every attack box in play at the end of the step with all its fields,
//     its x range given as the move tables give it (offsets for a player
//     facing right, from the owner's position after its action ran: a box
//     put into play before the frame's motion shows that motion in its
//     offsets) and its y and z ranges as offsets from the owner;
//   - the effects spawned (kind) or added (own sheet or not, sheet,
//     animation, place and look: life, fades, colour, blending, scale and
//     its growth, turn, pivot, speed and acceleration, sound), the field
//     objects added and the sound effects played.
// Input goes the real way: a scripted word presses the keys of that
// player's bindings, the keyboard is polled and the player manager pushes
// the word into the input history, where the command checks read it.  A
// frame that also gives a request value hands the word and the request to
// the manager as a computer player does.
//
//   TEST(Bofla, TheUppercutBoxes) {
//       titletest::DataFolder();
//       hmtest::RunInChild([] {
//           hmtest::MoveTimeline fight({.roster = 0});
//           fight.Place(1, 260, 233, false);
//           fight.Step(INPUT_B);                 // frame 0 of the attack
//           fight.Run(0, 5);                     // five frames without input
//           const hmtest::TimelineFrame& f = fight.Frames()[5];
//           EXPECT_EQ(f.player[0].action, 12);
//           ASSERT_EQ(f.boxes.size(), 1u);
//           EXPECT_EQ(f.boxes[0].Geometry(), (hmtest::BoxGeometry{5, 40, -48, -32, -18, 17}));
//           EXPECT_EQ(f.sounds, (std::vector<int>{3}));
//       });
//   }
//
// An effect is checked against an EffectRow: which effect and where, and
// when the row gives an EffectLook, its whole look, every field the row
// does not set at a fresh sprite's default:
//
//   EXPECT_TRUE(hmtest::EffectsAre(hmtest::OwnSheetEffects(f),
//       {{.anim = 3, .x = p.x - 10, .y = p.y - 53, .z = p.z + 3,
//         .look = hmtest::EffectLook{.life = 25, .fadeStart = 10, .flip = 1,
//                                    .scaleX = 0, .scaleY = 0, .growX = 0.02f, .growY = 0.02f}}}));
//
// A failure names each field that differs, with both values.
//
// Frame numbers: Frames()[k] is the k-th frame stepped, 0 first.  Sounds
// played outside the fixture's frames (the headless record of all played
// sounds, platform/sound/headless_audio.h) are read with
// hmtest::SoundEffectsPlayed().  Main thread of the child only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/sprite_renderer.h"
#include "match/camera.h"

class AttackBox;
class PlayerRecord;
class KakutouChara;
class MatchObserver;
struct MotionState;

namespace hmtest {

// How a player other than the subject takes part.  Player 0 is always
// scripted (a word of 0 leaves it standing).
enum class Seat { Standing, Scripted, Computer };

struct TimelineSetup {
    int roster = 0;                  // player 0's roster index
    int others[3] = {1, 2, 3};       // players 1 to 3
    Seat seats[3] = {Seat::Standing, Seat::Standing, Seat::Standing};
    bool draw = false;               // draw and present every frame (the draw record of the fight's players)
};

// The x, y and z ranges of a box relative to its owner (x for a player
// facing right).
struct BoxGeometry {
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    bool operator==(const BoxGeometry&) const = default;
};

// One attack box as it stood at the end of the step.
struct TimelineBox {
    int maker = -1;      // the player whose action put it into play, -1 anything after the actions
    BoxGeometry relative;  // from the owner (owner -1: the world ranges)
    float worldX0 = 0, worldX1 = 0, worldY0 = 0, worldY1 = 0, worldZ0 = 0, worldZ1 = 0;
    std::int16_t owner = -1;
    std::int16_t attackId = 0;
    std::array<std::int16_t, 10> followIds{};
    float damage = 0, vulnerableBonus = 0;
    std::int16_t guardClass = 0;
    float followDamage = 0;
    std::uint8_t knockDown = 0;
    std::int32_t reaction = 0, kind = 0;
    std::int16_t launchStatus = 0;
    float knockX = 0, knockY = 0;
    std::uint8_t facingRight = 0, noDamage = 0;
    std::int16_t sparkKind = -1, hitSound = -1;
    std::uint8_t fromObject = 0, noBonus = 0, reflects = 0, stopsPiercing = 0, wrapper = 0, dropsPickup = 0,
                 fullDamage = 0, staggerOnly = 0;
    float launchRise = 0;
    std::int16_t reviveAdjust = 0, poison = 0;
    std::uint8_t burst = 0;
    std::int16_t weakTime = 0;
    std::array<std::int16_t, 3> victims{};
    std::uint8_t struckObject = 0;

    const BoxGeometry& Geometry() const { return relative; }
};

// A hit notice an action queued on a player (PlayerRecord::AddHitNotice).
struct TimelineNotice {
    int victim = -1;  // the player it was queued on
    int maker = -1;   // the player whose action queued it
    TimelineBox box;  // relative geometry not set
};

struct TimelinePlayer {
    std::int32_t action = 0;
    std::int16_t actionFrames = 0, animId = 0, animTick = 0;
    float x = 0, y = 0, z = 0;
    float hitPoints = 0;
    std::int16_t hitStatus = 0, partner = -1;
    std::uint8_t facingRight = 0, airborne = 0;
    std::uint32_t tint = 0, colourOp = 0;
    std::int16_t attackCooldown = 0;
    std::int32_t scratch[20] = {};
    bool hasTransform = false;
    SpriteTransform transform{};

    // Scratch words 10, 11 and 12 as the floats the moves keep there.
    float Speed(int axis) const;
    float ScratchFloat(int word) const;
};

// How an added effect will be drawn and how it moves and changes, as it
// stood when it was added.  The defaults are those of a fresh sprite effect
// (white, additive, centred both ways, silent, scale 1, nothing moving), so
// a row states only what its move sets.
struct EffectLook {
    int life = 0, fadeStart = 0;
    std::uint32_t colour = 0xFFFFFFFF;
    int fadeOutGrey = 0;                      // sprite effects; 0: from 255
    int fadeInFrames = 0;                     // sprite effects
    std::uint32_t fadeInPeak = 0;             // sprite effects; 0: 255
    int blendMode = BLEND_ADD, drawFlags = DRAW_CENTER_X | DRAW_CENTER_Y;
    int flip = 0, lowerLayer = 0, animTick = -1, startDelay = 0;
    int soundIndex = 0, soundFrame = -1;      // -1: silent
    float scaleX = 1, scaleY = 1;
    float growX = 0, growY = 0;               // scale speed a frame
    float capX = 0, capY = 0;                 // the growth's limit, 0 none
    float growthX = 0, growthY = 0;           // sprite effects: the scale speed's own growth
    float angle = 0, spin = 0, tilt = 0;      // radians; spin a frame
    float pivotX = 0, pivotY = 0;
    int pivotFlags = 0, order = 0;
    float offsetX = 0, offsetY = 0, edgeX = 0;
    float sourceW = 0, sourceH = 0;           // 0: the cell's own size
    float vx = 0, vy = 0, vz = 0;             // speed
    float ax = 0, ay = 0, az = 0;             // sprite and debris effects: acceleration
    int stopOnFloor = 0;                      // sprite effects
};

struct TimelineEffect {
    int kind = -1;        // spawned by kind, or -1: built by the move and added
    bool ownSheet = false;  // drawn from an effect sheet of its own (a character's)
    int sheet = 0, anim = 0;
    float x = 0, y = 0, z = 0;
    EffectLook look{};
    // Which effect and where: the look is left to the tests that read it
    // (or to an EffectRow that states it).
    bool operator==(const TimelineEffect& o) const {
        return kind == o.kind && ownSheet == o.ownSheet && sheet == o.sheet && anim == o.anim && x == o.x &&
               y == o.y && z == o.z;
    }
};

// An effect as a test expects it: which effect and where, and, when the
// row states it, its whole look.  The defaults are a sprite the move built
// from the character's own effect sheet.
struct EffectRow {
    int kind = -1;
    bool ownSheet = true;
    int sheet = 0, anim = 0;
    float x = 0, y = 0, z = 0;
    std::optional<EffectLook> look{};  // unstated: kind, sheet, animation and place only
};

// Whether the effect is the row: kind, sheet, animation and place always,
// every field of the look when the row states one.  Numbers are compared
// to a few parts in a hundred thousand; the message names every field that
// differs, with both values.
::testing::AssertionResult EffectIs(const TimelineEffect& effect, const EffectRow& row);
// The effects in order, one row each (the message names the effect's index).
::testing::AssertionResult EffectsAre(const std::vector<TimelineEffect>& effects, const std::vector<EffectRow>& rows);

struct TimelineObject {
    int kind = 0;
    int owner = -1;
    float x = 0, y = 0, z = 0;
};

struct TimelineFrame {
    std::array<TimelinePlayer, 4> player;
    std::vector<TimelineBox> boxes;
    std::vector<TimelineNotice> notices;
    std::vector<TimelineEffect> effects;
    std::vector<TimelineObject> objects;
    std::vector<int> sounds;  // sound-effect indices in the order played
};

// The effects of a frame drawn from a character's own sheet (of one
// animation, or of any with -1), in the order added.
std::vector<TimelineEffect> OwnSheetEffects(const TimelineFrame& frame, int anim = -1);

// A scripted frame of one player: the word its keys give, and a request
// value (-1 none) that makes the word reach the history as a computer
// player's does.
struct TimelineInput {
    std::uint16_t word = 0;
    std::int32_t request = -1;
};

class MoveTimeline {
public:
    explicit MoveTimeline(const TimelineSetup& setup);
    ~MoveTimeline();
    MoveTimeline(const MoveTimeline&) = delete;
    MoveTimeline& operator=(const MoveTimeline&) = delete;

    // Puts player i on the floor at (x, 0, z) facing the given way.
    void Place(int i, float x, float z, bool facingRight);
    PlayerRecord& Record(int i);
    MotionState& State(int i);
    // Player i's fight class (null for a roster index outside the roster).
    KakutouChara* Behaviour(int i);

    // One frame: player 0's word (and request), the scripted others' from
    // `others` (ignored for standing and computer seats).
    const TimelineFrame& Step(std::uint16_t word = 0, std::int32_t request = -1);
    const TimelineFrame& Step(const TimelineInput (&inputs)[4]);
    // `frames` frames of the same word for player 0.
    void Run(std::uint16_t word, int frames);

    const std::vector<TimelineFrame>& Frames() const { return frames_; }
    const TimelineFrame& Last() const { return frames_.back(); }
    // Player i's action id frame by frame, consecutive repeats folded.
    std::vector<int> Actions(int i = 0) const;

    Camera camera{66, 0};

private:
    class Watcher;
    void PressKeys(int player, std::uint16_t word);
    void Draw();

    TimelineSetup setup_;
    std::unique_ptr<Watcher> watcher_;
    std::vector<TimelineFrame> frames_;
    std::int16_t dropDelay_ = 0;
};

// The sound effects the headless record holds (platform/sound/headless_audio.h)
// as bank indices with their frames; a played sound that is no effect of
// the bank has index -1.
struct PlayedEffect {
    int index = -1;
    int frame = 0;
    bool operator==(const PlayedEffect&) const = default;
};
std::vector<PlayedEffect> SoundEffectsPlayed();

}  // namespace hmtest
