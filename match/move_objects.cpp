/*
 * Runs three families of thrown objects: a bolt that bursts, a shot or shock that pulses once it
 * has stopped, and a seed that turns into a pillar. The makers at the end copy the thrower's side
 * and facing, set speed and flags, and put the object into the field list. Move then carries it
 * through launch and flight and sets a flag (exploded, landed or active) when that phase is over.
 * Alive does nothing more than pass until that flag is set, then counts frames, puts out the timed
 * attack boxes and effects, and returns false at the last frame. The sheets belong to the
 * thrower's record, so drawing checks that they still exist.
 */
#include "match/move_objects.h"

#include <algorithm>

#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"

using namespace moveobj;

namespace {

constexpr float kLaunchTilt = -0.43633196f;  // -25 degrees

// The first-frame push: 20 toward the facing and 8 up, never into a wall.
// True when a wall shortened it.
bool PushOff(FieldObject& o, float halfWidth, float height) {
    // The push has its own motion, so the flight speed is untouched and the normal move follows in
    // the same step: a bolt with speed 7 gets 27 ahead in its first step when no wall is near.
    CollisionBody push = Push(o, Ahead(o, 20.0f), -8.0f, 0.0f, halfWidth, height);
    const bool turned = WallsTurned(push);
    MoveBy(o, push);
    // Cleared so that the push happens once.
    o.launchPending = 0;
    o.pickable = 0;
    return turned;
}

// Pillars are made with launchPending at 0, so they fail this test and are placed instead of
// pushed.
bool Launching(const FieldObject& o) { return o.age == 0 && o.launchPending; }

// Loses speed at each bounce: falling at 6.5 becomes rising at 4.55. A rise above 8 is damped once
// more, so falling at 12 gives 8.4 and then 7.56.
void Rebound(FieldObject& o) {
    o.vx *= 0.4f;
    o.vy *= -0.7f;
    if (o.vy < -8.0f) o.vy *= 0.9f;
}

// Reverses the object's own speed, not a CollisionBody already built from it, so the current step
// still ends with the clipped motion and the new direction counts from the next one.
void TurnBack(FieldObject& o) {
    o.vx = -o.vx;
    o.facingRight = !o.facingRight;
}

// Each box of another side that touches the object this step, in list
// order, until `visit` returns false.
template <typename Visit>
void ForEachTouchingBox(FieldObject& o, Visit visit) {
    if (!o.boxOut) return;
    for (AttackBox* box = GetAttackList()->first; box; box = box->next) {
        // The owner is read afresh for each box. A visitor that changes it must return false, or
        // the rest of the list would be judged by the new side.
        if (box->owner == o.owner || !box->Hits(o.worldRect, o.z)) continue;
        if (!visit(*box)) return;
    }
}

// A cell returned here also proves the sheet is live, which is why the callers may then use
// moveSheet->sheet directly. There is no lower bound test, so the index must not be negative.
const SpriteCell* SheetCell(EffectSheet* sheet, int cell) {
    sheet = LiveSheet(sheet);
    if (!sheet || !sheet->sheet || !sheet->sheet->cells || cell >= sheet->sheet->cellCount) return nullptr;
    return &sheet->sheet->cells[cell];
}

}  // namespace

// ---- falmir's bolt ------------------------------------------------------------

FalmirMoveObject::FalmirMoveObject() { hidden = 0; }

// Empty because the bolt is drawn by DrawOverlay, with additive blending.
void FalmirMoveObject::Draw(const Camera&, std::uint32_t) {}

void FalmirMoveObject::DrawOverlay(const Camera& camera, std::uint32_t) {
    const SpriteCell* cell = SheetCell(moveSheet, 0);
    if (!hidden && cell) {
        const int flags = DRAW_CENTER_X | DRAW_CENTER_Y | (facingRight ? DRAW_MIRROR_X : 0);
        DrawCell(*this, camera, *moveSheet->sheet, *cell, 0xFFFFFFFF, nullptr, flags, BLEND_ADD, false);
    }
}

void FalmirMoveObject::DrawShadow(const Camera& camera, std::uint32_t colour) {
    if (const SpriteCell* cell = SheetCell(moveSheet, 0)) {
        SpriteTransform t = transform;
        // The shadow is the bolt's own cell squashed to about a third of its height. The angle is
        // zeroed so that it lies flat however the bolt is turned.
        t.scaleX *= 0.9f;
        t.scaleY *= 0.35f;
        t.angle = 0.0f;
        const int flags = DRAW_CENTER_X | DRAW_BOTTOM | (facingRight ? DRAW_MIRROR_X : 0);
        FlatShadow(*this, camera, colour, *moveSheet->sheet, *cell, t, flags);
    }
}

// Stops and hides the bolt and lets Alive run the burst. It leaves burstFrame and burstCount
// alone, so calling it again, as Alive does in each step from age 32, does not restart the burst.
void FalmirMoveObject::Burst() {
    vx = vy = 0.0f;
    hidden = 1;
    airborne = 1;
    attackOn = 0;
    exploded = 1;
}

void FalmirMoveObject::CheckOwnAttack() {
    if (GetAttackList()->HasActive(attackId)) Burst();
}

void FalmirMoveObject::BounceOffAttacks() {
    ForEachTouchingBox(*this, [this](AttackBox& box) {
        // A reflecting box takes the bolt over for its own side and sends it back level. The scan
        // must end here because the owner has changed.
        if (box.reflects) {
            owner = box.owner;
            vy = 0.0f;
            TurnBack(*this);
            transform.angle = 0.0f;
            return false;
        }
        // An object of guard class 2 would fly on through boxes of class 0 or lower. The maker
        // gives this bolt class 1, so a touching box that does not reflect bursts it. The scan
        // goes on, so a later reflecting box can still claim the burst.
        if (!(guardClass == 2 && box.guardClass <= 0)) Burst();
        return true;
    });
}

bool FalmirMoveObject::Move() {
    const float half = static_cast<float>(bodyRect[2]);
    const float height = static_cast<float>(bodyRect[3]);
    if (Launching(*this)) PushOff(*this, half, height);
    // The foot offset shrinks with the bounces: 10 in flight, 5 after the first, 0 from the second
    // on.
    CollisionBody body = Body(*this, half, height, bounces < 2 ? 10.0f - 5.0f * bounces : 0.0f);
    // A wall ends the bolt at once with a puff facing the other way; the burst in Alive is not
    // started.
    if (WallsTurned(body)) {
        AddEffect(moveSheet, !facingRight, x, y, z,
                  {.anim = 3, .dx = Ahead(*this, 12.0f), .dy = -17, .dz = 17, .life = 30, .fadeStart = 10,
                   .scaleX = 0, .scaleY = 0, .scaleVelocityX = 0.009f, .scaleVelocityY = 0.025f});
        return false;
    }
    if (FloorCaught(body, false)) {
        // The first touch of the floor starts the burst countdown but does not hide the bolt,
        // which goes on bouncing. The set fall speed of 6.5 makes that first rebound the same
        // however the bolt came down.
        if (!airborne) {
            vy = 6.5f;
            airborne = 1;
            attackOn = 0;
            exploded = 1;
        }
        ++bounces;
        // The third catch hands the body to Rest and returns before the move and the age count
        // below.
        if (bounces >= 3) {
            Rest(body, false);
            return true;
        }
        Rebound(*this);
    }
    // The body still holds the clipped motion from before Rebound, so the bolt reaches the floor
    // now and rises from the next step.
    MoveBy(*this, body);
    ++age;
    return true;
}

bool FalmirMoveObject::Alive() {
    // A bolt that met nothing bursts by itself at age 32.
    if (age >= 32) Burst();
    if (!exploded) return true;
    // Counting from frame 0, the five boxes come at frames 1, 7, 13, 19 and 25. The fifth, with
    // burstCount at 4, differs in its reaction.
    if (burstFrame % 6 == 1 && burstCount < 5) {
        AttackBox* box = AreaBox(*this, x - 55.0f, y - 55.0f, z - 24.0f, x + 55.0f, y + 55.0f, z + 24.0f);
        box->damage = 6.0f;
        box->vulnerableBonus = 5.0f;
        box->attackId = attackId;
        box->reaction = burstCount == 4 ? 0 : 1;
        box->kind = 1;
        box->launchStatus = 3;
        box->sparkKind = 1;
        box->knockX = 0.75f;
        box->knockY = -1.75f;
        GetAttackList()->Add(box);
        ++burstCount;
        AddEffect(*this, moveSheet,
                  {.anim = 1, .dy = -17, .dz = 17, .life = 40, .fadeStart = 30, .scaleX = 0, .scaleY = 0,
                   .scaleVelocityX = 0.01f, .scaleVelocityY = 0.01f, .scaleCapX = 0.8f, .scaleCapY = 0.8f,
                   .scaleAccelerationX = 0.005f, .scaleAccelerationY = 0.005f});
    }
    if (burstFrame == 1) {
        GetSoundEffectBank()->PlayEffect(45, 0);
        for (int k = 0; k < 6; ++k) {
            const int r1 = hm::rand();
            const int r2 = hm::rand();
            const int r3 = hm::rand();
            const int r4 = hm::rand();
            // Growth comes out at 0.054 to 0.084 a frame and the size limit below at 0.6 to 1.35,
            // so the six pieces differ. Four draws are taken for each piece in a fixed order.
            const float grow = static_cast<float>(r1 % 16 - 8) * 0.002f + 0.07f;
            const float cap = static_cast<float>(r2 % 16 - 8) * 0.05f + 1.0f;
            AddEffect(*this, moveSheet,
                      {.anim = 2, .dy = -17, .dz = 17, .life = 45, .fadeStart = 30, .scaleX = 0, .scaleY = 0,
                       .scaleVelocityX = grow, .scaleVelocityY = grow, .scaleCapX = cap, .scaleCapY = cap,
                       .scaleAccelerationX = 0.01f, .scaleAccelerationY = 0.01f,
                       .spin = static_cast<float>(r3 % 32 - 16) * 0.2f * kDegree,
                       .angle = static_cast<float>(r4 % 360) * kDegree, .pivotX = 65, .pivotY = 65,
                       .colour = 0xFF808080, .fadeOutGrey = 128});
        }
    }
    // Tested before the count goes up, so frame 40 is the last, 15 frames after the fifth box.
    if (burstFrame == 40) return false;
    ++burstFrame;
    return true;
}

void FalmirMoveObject::PutAttackBox() {
    AttackBox* box = MakeOwnBox();
    // These fields replace what MakeOwnBox filled in, so they must be set before the box is added.
    box->kind = 1;
    box->launchStatus = 3;
    box->poison = 0;
    AddOwnBox(box);
}

// ---- gorbal's shot and shock ------------------------------------------------------

GorbalMoveObject::GorbalMoveObject() { hidden = 0; }

void GorbalMoveObject::Draw(const Camera&, std::uint32_t) {}

void GorbalMoveObject::DrawOverlay(const Camera& camera, std::uint32_t) {
    const SpriteCell* cell = SheetCell(moveSheet, 1);
    if (!hidden && cell) {
        SpriteTransform t = transform;
        // The object's scale multiplies the transform's, so the shock's growth shows in the
        // picture and, in DrawShadow, in the shadow too.
        t.scaleX *= scale;
        t.scaleY *= scale;
        t.order = 1;
        t = CentredOn(t, *cell);
        DrawCell(*this, camera, *moveSheet->sheet, *cell, 0xFFFFFFFF, &t, DRAW_CENTER_X | DRAW_BOTTOM, BLEND_ADD,
                 false);
    }
}

void GorbalMoveObject::DrawShadow(const Camera& camera, std::uint32_t colour) {
    if (const SpriteCell* cell = SheetCell(moveSheet, 1)) {
        SpriteTransform t = transform;
        t.scaleX *= 0.9f * scale;
        t.scaleY *= 0.35f * scale;
        FlatShadow(*this, camera, colour, *moveSheet->sheet, *cell, t, DRAW_CENTER_X | DRAW_BOTTOM);
    }
}

// This and the next two are empty on purpose of the class's rules: the shot puts out no box in
// flight, is not ended by its own hits and cannot be reflected. Its damage comes from the pulses
// in Alive.
void GorbalMoveObject::CheckOwnAttack() {}
void GorbalMoveObject::BounceOffAttacks() {}
void GorbalMoveObject::PutAttackBox() {}

// The box is not yet in the attack list; the caller may still change fields, as the shock does
// with the kind, and must then add it.
AttackBox* GorbalMoveObject::PulseBox(float x0, float y0, float z0, float x1, float y1, float z1,
                                      std::int16_t id) const {
    AttackBox* box = AreaBox(*this, x0, y0, z0, x1, y1, z1);
    box->damage = 1.0f;
    box->vulnerableBonus = 5.0f;
    box->attackId = id;
    box->weakTime = 600;
    box->sparkKind = 0;
    box->knockX = 0.85f;
    box->knockY = -4.0f;
    return box;
}

// One degree a step, 50 steps one way and 50 back. From the launch tilt of -25 degrees this swings
// to +25 and returns.
void GorbalMoveObject::Rock() { transform.angle += age % 100 < 50 ? kDegree : -kDegree; }

// Uses the current scale and angle so that the flash lies exactly over the object as it is drawn
// in this step.
void GorbalMoveObject::Flash(float dy) {
    AddEffect(*this, moveSheet,
              {.anim = 1, .dy = dy, .dz = 17, .life = 15, .fadeStart = 5, .scaleX = scale, .scaleY = scale,
               .scaleVelocityX = 0.01f, .scaleVelocityY = 0.01f, .angle = transform.angle, .pivotX = 32,
               .pivotY = 32, .colour = 0x80FFFFFF, .flip = 0});
}

bool GorbalMoveObject::Move() {
    if (Launching(*this)) {
        // A wall right in front of the thrower turns the shot round at launch.
        if (PushOff(*this, 16.0f, 16.0f)) TurnBack(*this);
        transform.angle = kLaunchTilt;
        inFlight = 1;
    }
    CollisionBody body = Body(*this, 16.0f, 32.0f);
    if (WallsTurned(body)) TurnBack(*this);
    if (FloorCaught(body, false)) {
        // The body keeps its clipped motion, so MoveBy still carries the shot down to the floor in
        // this step. Clearing inFlight switches off the fall speed below.
        vx = vy = vz = 0.0f;
        landed = 1;
        inFlight = 0;
    }
    // Added after the body was built, so it counts from the next step. Starting at -1.2, the shot
    // rises for about 24 steps before it falls.
    if (inFlight) vy += 0.05f;
    MoveBy(*this, body);
    Rock();
    ++age;
    return true;
}

bool GorbalMoveObject::Alive() {
    if (!landed) return true;
    // Flashes come at landed frames 0, 25, 50 and so on up to 175.
    if (landedFrames % 25 == 0) {
        AddEffect(*this, moveSheet,
                  {.anim = 0, .dy = -33, .dz = 17, .life = 50, .fadeStart = 20, .scaleX = 0, .scaleY = 0,
                   .scaleVelocityX = 0.01f, .scaleVelocityY = 0.01f, .scaleCapX = 0.6f, .scaleCapY = 0.6f,
                   .scaleAccelerationX = 0.005f, .scaleAccelerationY = 0.005f});
        Flash(-35.0f);
    }
    // Pulses run from landed frame 7 up to and including 180, since the end is tested after the
    // box is added.
    if (landedFrames > 6) {
        // A new id every frame lets the pulse strike a player in every
        // frame it overlaps.
        GetAttackList()->Add(PulseBox(x - 31.0f, y - 44.0f, z - 24.0f, x + 31.0f, y + 12.0f, z + 24.0f,
                                      GetAttackList()->NextId()));
    }
    if (landedFrames == 180) return false;
    ++landedFrames;
    return true;
}

bool GorbalShockObject::Move() {
    // The shock skips PushOff, so the launch flags are cleared here. It tests neither walls nor
    // floors and moves by its plain speed.
    if (age == 0) {
        transform.angle = kLaunchTilt;
        launchPending = 0;
        pickable = 0;
    }
    // The stop comes before the move, so the shock travels in ages 0 to 25: 26 steps at -2.2 take
    // it 57.2 up, where it counts as landed in mid-air.
    if (age == 26) {
        vx = vy = vz = 0.0f;
        landed = 1;
    }
    x += vx;
    y += vy;
    z += vz;
    // Grows by a fixed amount each step, also after stopping, until scaleMax holds it.
    scale = std::min(scale + scaleGrowth, scaleMax);
    Rock();
    ++age;
    return true;
}

bool GorbalShockObject::Alive() {
    if (!landed) return true;
    // The end is tested first, so frame 46 does nothing else. Flashes fall on frames 0, 15, 30 and
    // 45, and the one large box on frame 14.
    if (landedFrames == 46) return false;
    if (landedFrames % 15 == 0) {
        AddEffect(*this, moveSheet,
                  {.anim = 0, .dy = -166, .dz = 150, .life = 50, .fadeStart = 20, .scaleX = 0, .scaleY = 0,
                   .scaleVelocityX = 0.04f, .scaleVelocityY = 0.0144f, .scaleCapX = 9.0f, .scaleCapY = 3.24f,
                   .scaleAccelerationX = 0.045f, .scaleAccelerationY = 0.0162f});
        Flash(-49.0f);
    }
    if (landedFrames == 14) {
        // The whole arena, in stage coordinates, wherever the shock is.
        AttackBox* box = PulseBox(0.0f, -1000.0f, -100.0f, 1000.0f, 50.0f, 1000.0f, 0);
        box->kind = 12;
        GetAttackList()->Add(box);
    }
    ++landedFrames;
    return true;
}

// ---- gavi's seed and pillars ----------------------------------------------------------

namespace {

// The pillar grows, stands and shrinks: the picture's x by its frame.
float PillarColumn(int frame) {
    if (frame <= 1) return 648.0f;
    if (frame <= 4) return 756.0f;
    if (frame <= 24) return 864.0f;
    if (frame <= 27) return 756.0f;
    return 648.0f;
}

// Filled as every maker of gavi's objects fills them.
GaviMoveObject* NewGaviObject(const PlayerRecord& record, const MotionState& s) {
    auto* o = new GaviMoveObject();
    o->kind = 100;
    o->guardClass = 2;
    FromThrower(*o, record, s);
    o->x = s.x;
    o->y = s.y;
    o->z = s.z;
    return o;
}

// The sheet is chosen once, when the object is made; a later turn changes the mirroring in Draw,
// not the sheet. Null when the player has no such set, and then nothing is drawn.
SpriteSheet* SheetFacing(const PlayerRecord& record, bool right) {
    const auto& sheets = right ? record.rightSheets : record.leftSheets;
    return sheets ? &sheets[0] : nullptr;
}

}  // namespace

GaviMoveObject::GaviMoveObject() { hidden = 0; }

void GaviMoveObject::Draw(const Camera& camera, std::uint32_t) {
    if (SpriteSheet* sheet = LivePlayerSheet(playerSheet); sheet && !hidden) {
        SpriteTransform t = transform;
        SpriteCell cell{0.0f, 959.0f, 14.0f, 17.0f};
        // The standing pillar's picture depends on its frame and its size: variant 0 uses the row
        // at 602, others the row at 430. The seed is one small cell turned about its middle, hence
        // the pivot of half its 14 by 17.
        if (active) {
            cell = {PillarColumn(activeFrame), variant == 0 ? 602.0f : 430.0f, 107.0f, 172.0f};
        } else {
            t.pivotX = 7.0f;
            t.pivotY = 8.5f;
        }
        const int flags = DRAW_CENTER_X | DRAW_BOTTOM | (facingRight ? DRAW_MIRROR_X : 0);
        DrawCell(*this, camera, *sheet, cell, 0xFFFFFFFF, &t, flags, -1, false);
    }
}

void GaviMoveObject::DrawShadow(const Camera&, std::uint32_t) {}

void GaviMoveObject::PutAttackBox() {}

void GaviMoveObject::BounceOffAttacks() {
    ForEachTouchingBox(*this, [this](AttackBox& box) {
        // Boxes that do not reflect are ignored, so ordinary attacks neither stop nor destroy the
        // seed or pillar.
        if (!box.reflects) return true;
        owner = box.owner;
        vy = 0.0f;
        TurnBack(*this);
        transform.angle = 0.0f;
        return false;
    });
}

void GaviMoveObject::CheckOwnAttack() {
    AttackList* attacks = GetAttackList();
    // The hit is remembered in struck because the follow-up waits for a later frame. Linked ids
    // count too, so a hit by one of the side pillars sets off the others; -1 marks an unused link.
    if (!struck && active) {
        bool hit = attacks->HasActive(attackId);
        for (std::int16_t id : linkedIds)
            if (id != -1 && attacks->HasActive(id)) hit = true;
        if (hit) struck = 1;
    }
    // Waits until the pillar is fully grown, then sends one new seed from 75 above its foot,
    // drifting ahead and down. It has its own attack id, so its hits are told apart from this
    // pillar's.
    if (activeFrame > 4 && struck && mayFollowUp) {
        auto* o = new GaviMoveObject();
        o->kind = 100;
        o->guardClass = 2;
        o->facingRight = facingRight;
        o->owner = owner;
        o->throwLevel = throwLevel;
        o->playerSheet = playerSheet;
        o->x = x;
        o->y = y - 75.0f;
        o->z = z;
        o->vx = Ahead(*this, 0.7f);
        o->vy = 0.5f;
        o->inFlight = o->attackOn = o->launchPending = 1;
        o->attackId = attacks->NextId();
        o->damage = 13.0f;
        o->variant = 1;
        AddToField(o);
        // Without this another seed would appear in each remaining frame.
        mayFollowUp = 0;
    }
}

// Uses the velocity once as an offset from the thrower, then clears it: a side pillar's 47 is a
// distance, not a speed. A wall in the way, or no floor below, gives false and the pillar does not
// appear.
bool GaviMoveObject::Place() {
    CollisionBody body = Body(*this, 7.0f, 7.0f);
    if (WallsTurned(body)) return false;
    x += vx;
    y += vy;
    z += vz;
    vx = vy = vz = 0.0f;
    bool floor = false;
    // Looks down 1000 from 20 above the foot, 1 to each side; a floor under either side is enough.
    // The probes ask for a floor and do not move the pillar.
    for (float dx : {1.0f, -1.0f}) {
        CollisionBody probe = Push(*this, 0.0f, 1000.0f, 0.0f, 0.0f, 0.0f);
        probe.x = x + dx;
        probe.y = y - 20.0f;
        if (!GetStageSet()->IsAirborne(probe)) floor = true;
    }
    return floor;
}

bool GaviMoveObject::Move() {
    // A seed takes the push in its first step, while a pillar made active is placed instead. Place
    // must run before the body below is built, or its offset would be used as a speed.
    if (Launching(*this)) {
        if (PushOff(*this, 16.0f, 16.0f)) TurnBack(*this);
        transform.angle = kLaunchTilt;
    } else if (age == 0 && active && !Place()) {
        return false;
    }
    CollisionBody body = Body(*this, 16.0f, 32.0f);
    if (WallsTurned(body)) TurnBack(*this);
    if (FloorCaught(body, false)) {
        vx = vy = vz = 0.0f;
        // Landing turns the seed into a pillar, and Alive starts counting activeFrame. The angle
        // is set upright below.
        active = 1;
    }
    if (!active) {
        // The fall speed grows by 0.12 a step and the seed turns 4 degrees a step toward its
        // facing, a full turn in 90 steps.
        vy += 0.12f;
        transform.angle += facingRight ? 4.0f * kDegree : -4.0f * kDegree;
    } else {
        transform.angle = 0.0f;
    }
    MoveBy(*this, body);
    ++age;
    return true;
}

bool GaviMoveObject::Alive() {
    if (!active) return true;
    // Boxes go out at frames 0, 4 and 8 under one attack id. The first two lift with -7.6; the
    // third throws higher with -11 and has its own reaction.
    if (activeFrame % 4 == 0 && activeFrame < 12) {
        const bool large = variant == 0;
        // The box fits the pillar's size: 52 wide and 130 high for variant 0, otherwise 36 wide
        // and 94 high, standing on the foot at y.
        const float half = large ? 26.0f : 18.0f;
        AttackBox* box = AreaBox(*this, x - half, y - (large ? 130.0f : 94.0f), z - 18.0f, x + half, y, z + 17.0f);
        box->damage = damage;
        box->vulnerableBonus = 5.0f;
        box->attackId = attackId;
        box->kind = 1;
        box->launchStatus = 3;
        box->sparkKind = 1;
        box->knockX = 0.0f;
        box->knockY = activeFrame >= 8 ? -11.0f : -7.6f;
        if (activeFrame >= 8) box->reaction = 3;
        GetAttackList()->Add(box);
    }
    if (activeFrame == 1) GetSoundEffectBank()->PlayEffect(49, 0);
    if (activeFrame == 30) return false;
    ++activeFrame;
    return true;
}

// ---- the makers -----------------------------------------------------------------

namespace moveobj {

FalmirMoveObject* ShootFalmirBolt(int player) {
    MotionState s;
    PlayerRecord* record = Thrower(player, &s);
    if (!record) return nullptr;
    auto* o = new FalmirMoveObject();
    o->kind = 100;
    o->guardClass = 1;
    o->bodyRect[0] = -12;
    o->bodyRect[1] = -8;
    o->bodyRect[2] = 8;
    o->bodyRect[3] = 8;
    o->power = 9;
    // Must come before the Ahead calls below, which read the object's facing.
    FromThrower(*o, *record, s);
    o->x = s.x;
    o->y = s.y - 31.0f;
    o->z = s.z;
    o->vx = Ahead(*o, 7.0f);
    o->inFlight = o->attackOn = o->launchPending = 1;
    o->attackId = GetAttackList()->NextId();
    o->damage = 4.0f;
    o->moveSheet = record->effectSheet.get();
    // The list owns the bolt from here; the pointer used below and returned is for looking at and
    // setting, not for deleting.
    AddToField(o);
    GetSoundEffectBank()->PlayEffect(3, 0);
    AddEffect(o->moveSheet, s.facingRight != 0, s.x, s.y, s.z,
              {.anim = 3, .dx = Ahead(*o, 21.0f), .dy = -52, .dz = 17, .life = 30, .fadeStart = 10, .scaleX = 0,
               .scaleY = 0, .scaleVelocityX = 0.018f, .scaleVelocityY = 0.05f});
    return o;
}

GorbalMoveObject* ShootGorbal(int player, bool shock) {
    MotionState s;
    PlayerRecord* record = Thrower(player, &s);
    if (!record) return nullptr;
    GorbalMoveObject* o = shock ? new GorbalShockObject() : new GorbalMoveObject();
    o->kind = 100;
    o->guardClass = 2;
    FromThrower(*o, *record, s);
    o->x = s.x;
    o->y = s.y - 36.0f;
    o->z = s.z;
    // The shot drifts ahead and arcs, the shock goes straight up from a small size and grows. No
    // attack id is set, because the pulses bring their own.
    o->vx = shock ? 0.0f : Ahead(*o, 1.3f);
    o->vy = shock ? -2.2f : -1.2f;
    o->scale = shock ? 0.2f : 0.6f;
    if (shock) o->scaleGrowth = 0.04f;
    o->inFlight = o->attackOn = o->launchPending = 1;
    o->damage = 4.0f;
    o->moveSheet = record->effectSheet.get();
    AddToField(o);
    if (shock)
        AddEffect(o->moveSheet, s.facingRight != 0, s.x, s.y, s.z,
                  {.anim = 0, .dx = Ahead(*o, -4.0f), .dy = -51, .dz = 3, .life = 35, .fadeStart = 15, .scaleX = 0,
                   .scaleY = 0, .scaleVelocityX = 0.02f, .scaleVelocityY = 0.008f, .vy = -1.0f});
    else
        AddEffect(o->moveSheet, s.facingRight != 0, s.x, s.y, s.z,
                  {.anim = 0, .dx = Ahead(*o, 15.0f), .dy = -46, .dz = 3, .life = 35, .fadeStart = 15, .scaleX = 0,
                   .scaleY = 0, .scaleVelocityX = 0.006f, .scaleVelocityY = 0.02f, .vx = Ahead(*o, 0.5f)});
    return o;
}

GaviMoveObject* ThrowGaviSeed(int player, std::int16_t attackId) {
    MotionState s;
    PlayerRecord* record = Thrower(player, &s);
    if (!record) return nullptr;
    GaviMoveObject* o = NewGaviObject(*record, s);
    o->playerSheet = SheetFacing(*record, o->facingRight);
    o->y = s.y - 21.0f;
    o->vx = Ahead(*o, 2.6f);
    o->vy = -0.5f;
    o->inFlight = o->attackOn = o->launchPending = 1;
    // The id comes from the caller, so the caller can follow the hits of this seed and of the
    // pillar it becomes.
    o->attackId = attackId;
    o->damage = 8.0f;
    o->variant = 1;
    AddToField(o);
    return o;
}

namespace {

GaviMoveObject* Pillar(const PlayerRecord& record, const MotionState& s, bool right, std::int16_t id) {
    GaviMoveObject* o = NewGaviObject(record, s);
    o->facingRight = right;
    o->playerSheet = SheetFacing(record, right);
    // Active from the start with no launch pending, which sends the first Move through Place. The
    // facing is set before the sheet is chosen, since a side pillar may face away from the
    // thrower's direction.
    o->inFlight = o->attackOn = o->active = 1;
    o->launchPending = o->pickable = 0;
    o->attackId = id;
    o->damage = 13.0f;
    return o;
}

}  // namespace

GaviMoveObject* StandGaviPillar(int player, std::int16_t attackId) {
    MotionState s;
    PlayerRecord* record = Thrower(player, &s);
    if (!record) return nullptr;
    GaviMoveObject* o = Pillar(*record, s, s.facingRight != 0, attackId);
    // The large pillar sends no seed after a hit.
    o->mayFollowUp = 0;
    o->variant = 0;
    AddToField(o);
    return o;
}

void StandGaviSidePillars(int player, const std::int16_t ids[3]) {
    MotionState s;
    PlayerRecord* record = Thrower(player, &s);
    if (!record) return;
    for (int side = 0; side < 2; ++side) {
        const bool right = side == 1;
        GaviMoveObject* o = Pillar(*record, s, right, ids[1 + side]);
        o->vx = right ? 47.0f : -47.0f;
        o->linkedIds[0] = ids[0];
        // Each side links to the other two ids: the left pillar owns ids[1] and watches ids[0] and
        // ids[2], the right one owns ids[2] and watches ids[0] and ids[1].
        o->linkedIds[1] = ids[right ? 1 : 2];
        o->variant = 1;
        AddToField(o);
    }
}

}  // namespace moveobj
