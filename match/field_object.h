// A field object: anything other than a player that lies on, flies over or
// is carried across a stage (supply items, the wrapped bundle, the things
// characters make).  It belongs to one owner at a time: a FieldObjectList
// while it lies or flies, the carrying PlayerRecord while held, the
// member's TeamRecord between matches.  Whoever removes it unlinks and
// deletes it.
//
// The base gives every kind its default life: falling with gravity,
// bouncing twice and coming to rest, being knocked about by attacks,
// hurting players while thrown, smoking, and drawing itself with a shadow.
// The pass slots (Draw, DrawOverlay, DrawShadow, BounceOffAttacks) act on
// this one object; the list walks its chain in a loop (the draws from the
// oldest object, the knock pass from the newest), so an object never has
// to reach its neighbours.  Main thread only.
#pragma once

#include <cstdint>

#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"
#include "match/camera.h"

struct CollisionBody;
struct EffectSheet;
class AttackBox;

// The colour argument of the passes that means "the object's own colour".
constexpr std::uint32_t kNoColour = 0xFFFFFFFF;

class FieldObject {
public:
    // Counters, flags, speeds and the transform cleared (scale 1, 1);
    // pickable, owner and attack id -1, no links, no sheet.  The maker fills
    // the position, id, kind, rectangles and the other per-kind values.
    FieldObject() = default;
    FieldObject(const FieldObject&) = delete;
    FieldObject& operator=(const FieldObject&) = delete;
    virtual ~FieldObject();

    // Slots in their order.
    // 0: per-frame emission: the smoke timer and its puffs.
    virtual void Emit();
    // 1: the frame of an object in a list; false removes it.
    virtual bool Update();
    // 2: the main draw pass; colour kNoColour the object's own colour.
    virtual void Draw(const Camera& camera, std::uint32_t colour);
    // 3: the pass after the players; the base draws nothing.
    virtual void DrawOverlay(const Camera& camera, std::uint32_t colour);
    // 4: the shadow on the floor below.
    virtual void DrawShadow(const Camera& camera, std::uint32_t colour);
    // 5: once the object's own box has struck a player.
    virtual void CheckOwnAttack();
    // 6: a holder's heavy swing struck; the base does nothing.
    virtual void OnStrike();
    // 7: knocked about by the attack boxes it touches.
    virtual void BounceOffAttacks();
    // 8: extra per-frame logic; false removes the object.
    virtual bool Alive();
    // 9: the motion while in flight; false removes the object.
    virtual bool Move();
    // 10: adds the object's box to the attack list for this step.
    virtual void PutAttackBox();
    // 11: one sprite of the object's sheet at its position, with the smoke glow.
    virtual void DrawSprite(const Camera& camera, float lift, const SpriteSource& source,
                            const SpriteTransform& transform, int flags, std::uint32_t colour);

    // Joins the neighbours of its chain and clears its own links.
    void Unlink();
    // The thrown object's fall from the sky onto a player, run instead of
    // Move while skyStrike is set; false removes the object.
    bool RunSkyStrike();

    // The object's cell on its sheet, or null when the sheet lacks the cell.
    const SpriteCell* Cell(int cell) const { return CellOf(sheet, cell); }
    static const SpriteCell* CellOf(const SpriteSheet* art, int cell);
    // The effect sheets of the object's maker, or null (the manager's) when
    // the owner is gone or no longer has the sheets the object was given.
    EffectSheet* OwnSheets() const;
    // The launch step shared by most kinds: the position moves by
    // (dx toward the facing, dy, 0) as far as the walls allow.
    void LaunchStep(float dx, float dy, float halfWidth);
    // A body at the position with the velocity as motion, bodyRect.bottom
    // high, upper corners tested.
    void MakeBody(CollisionBody& body, float halfWidth, float footOffset) const;
    // The device's colour operation of texture stage 0 for an object's
    // sprite (nothing without a device).
    static void SetColourOp(std::int32_t op);
    // A floor under the body: box or triangle floors, else a quad floor.
    static bool FloorContact(CollisionBody& body, std::uint16_t* slope = nullptr);
    // Comes to rest where the body's motion ends (the upside-down rule
    // when `upsideDown` is set).
    void Rest(const CollisionBody& body, bool upsideDown);
    // Hops off, harmless: speed 1 (vy was 0) or 2 toward the facing, vy -2.5.
    void Hop();
    // Sent back by a reflecting box, owned by the box's owner.
    void Reflect(const AttackBox& box);
    // Turned back by the box, hopping off harmless, with a spark.
    void Knock(AttackBox& box);
    // The bounce off a wall: turned back, a straight throw hops off harmless.
    void TurnAtWall();
    // The hit spark of a knock at the position.
    void Spark() const;
    // The knock pass over this step's attack list; the number of boxes
    // that knocked the object.  A reflecting box ends the walk (clearing
    // the spin unless told to keep it).
    int BounceWalk(bool keepSpinOnReflect);
    // The object's own box as the base fills it, not yet added.
    AttackBox* MakeOwnBox() const;
    // Adds the box and notes its rectangle in worldRect.
    void AddOwnBox(AttackBox* box);
    // The colour with the smoke glow while the smoke timer runs (colourOp 7),
    // else the colour as given (colourOp 0).
    std::uint32_t Glow(std::uint32_t colour);
    // One cell of the sheet drawn at the object with its transform and spin
    // (plus `turn`), lifted onto the floor when `lifted`.
    void DrawItemCell(const Camera& camera, int cell, bool lifted, float turn, std::uint32_t colour);
    // A cell of `art` as the shadow on the floor below; depth < 0 draws at
    // z; `atGround` puts it at ground level 0 instead of on the floor.
    void DrawShadowCell(const Camera& camera, const SpriteSheet* art, int cell, std::uint32_t colour, float depth,
                        bool atGround = false);
    // Toward the facing: +v facing right, -v facing left.
    float Toward(float v) const { return facingRight ? v : -v; }

    // How a kind falls, meets walls and floors, and turns in flight.
    struct MoveRule {
        float airGravity = 0.25f;
        float groundGravity = 0.0f;  // while not airborne, from groundGravityFrom frames on
        std::int16_t groundGravityFrom = 0;
        bool halfWidthFromRight = false;  // bodyRect.right, else |bodyRect.left|
        float firstHalfWidth = -1.0f;     // at age 0 when not negative
        float footBase = 10.0f, footStep = 5.0f;  // foot offset while under 2 bounces
        bool wallAtBottom = true;  // the wall test at the object's bottom
        float groundHitVx = 1.0f;  // vx factor when a straight throw meets the floor
        float spinAir = 20.0f, spinGround = 30.0f;  // degrees a frame
        bool upsideDown = true;
    };
    // What StandardMove met this frame.
    enum MoveEvent : int { MET_WALL_STRAIGHT = 1, MET_FLOOR_STRAIGHT = 2, CAME_TO_REST = 4 };
    // Gravity, walls, bounces and rest by the rule, after the launch step;
    // the MoveEvent bits it met.
    int StandardMove(const MoveRule& rule);

    std::int16_t id = 0;
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    std::uint8_t heavy = 0;       // swung and thrown with the heavy item actions
    std::uint8_t spent = 0;       // worn out: the next heavy swing drops it
    std::uint8_t facingRight = 0;
    std::uint8_t drawBehind = 0;  // while carried, drawn before its holder
    std::uint8_t boxFlag = 0;     // the `wrapper` flag of its box
    std::int16_t kind = 0;        // 0..6 supply items (the cell of Item.bmp), 14 bundle, 100 made by a character
    std::int16_t power = 0;
    std::int16_t throwClass = 0;
    std::int16_t swingStart = 0;  // the swing's hit lasts 6 frames from here
    std::int16_t throwStart = 0;  // a throw lets go at throwStart + 7
    std::int16_t swingLength = 0;
    std::int16_t throwRecovery = 0;
    std::int32_t swingBox[4] = {};  // x0, y0, x1, y1 from the holder, mirrored by facing
    std::int32_t bodyRect[4] = {};  // left, top, right, bottom from the position
    std::uint8_t boxOut = 0;        // the box is in this step's list; worldRect valid
    std::int32_t worldRect[4] = {};
    std::int16_t holdX = 0, holdY = 0;  // offset from the hand while carried
    float spin = 0;                     // radians, added to the transform's angle
    std::int16_t guardClass = 0;        // 2: knocked only by boxes of guard class 1 or more
    std::uint8_t airThrow = 0;
    std::uint8_t dashThrow = 0;
    std::int16_t throwLevel = 0;  // the thrower's throw rating; the box's bonus is 7 - it
    std::int16_t age = 0;         // frames of motion since it was put in flight
    std::int16_t tick = 0;
    std::uint8_t pickable = 1;
    std::uint8_t carried = 0;
    std::uint8_t inFlight = 0;
    std::uint8_t airborne = 0;  // gravity applies; a floor is a bounce
    std::uint8_t attackOn = 0;
    float damage = 0;
    std::int16_t owner = -1;  // the thrower, or the last player whose box hit it; -1 none
    std::int16_t attackId = -1;
    std::int16_t bounces = 0;
    std::uint8_t launchPending = 0;
    std::uint8_t hidden = 0;
    std::int32_t colourOp = 0;  // 7 (add) while glowing
    std::uint8_t special = 0;
    std::int16_t smokeTimer = 0;  // smoke, purple glow and poisoning boxes while it runs
    std::uint8_t skyStrike = 0;
    std::int16_t strikeTarget = -1;
    EffectSheet* effectSheet = nullptr;  // the maker's effect sheets; read through OwnSheets
    float strikePoint[3] = {};
    // Scale 1, 1; the holder sets the angle and pivot while carrying.
    SpriteTransform transform = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0.0f};
    FieldObject* next = nullptr;
    FieldObject* prev = nullptr;
    SpriteSheet* sheet = nullptr;  // the list's Item.bmp
};

// A projectile drawn from an animation of an effect sheet that flies
// straight, without gravity, until a wall or a floor ends it.
class AnimatedFieldObject : public FieldObject {
public:
    AnimatedFieldObject() { pickable = 0; }

    void Draw(const Camera& camera, std::uint32_t colour) override;
    void DrawOverlay(const Camera& camera, std::uint32_t colour) override;
    void DrawShadow(const Camera& camera, std::uint32_t colour) override;
    bool Move() override;

    // The current frame of the animation at `tick` (no mirroring added).
    void DrawFrame(const Camera& camera);

    EffectSheet* animSet = nullptr;  // null draws nothing
    std::uint32_t colour = 0xFFFFFFFF;
    std::uint8_t overlayPass = 1;  // drawn after the players, else in the main pass
    std::int16_t animIndex = 0;
    std::int32_t drawFlags = DRAW_CENTER_X | DRAW_CENTER_Y;
    std::uint8_t finished = 0;  // the next Move removes it
};

// Degrees to radians.
constexpr float kFieldDegree = 0.01745327777777778f;
