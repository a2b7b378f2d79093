/*
 * Runs the flight and the bursting end of two beam objects and of a pair of falling rocks. The
 * makers at the bottom look up the thrower, fill a new object and hand it to the field. From then
 * on the objects share one pattern: CheckOwnAttack, and for the shot BounceOffAttacks too, sets
 * `finished`, and the next Move turns that mark into effects and returns false. Move also ends an
 * object that meets a wall or a floor, without waiting for a further step. Positive vy points
 * down, so the rising beam has a negative one.
 */
#include "match/beam_objects.h"

#include <cmath>

#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"

using namespace moveobj;

namespace {

constexpr float kQuarterTurn = 1.570795f;  // 90 degrees
// The rocks' splash is lorvanthe's own sound, "lorvanthe00.wav".
constexpr int kRockSplashSound = 40;

// A spark: grows from nothing, rotated before it is scaled, about (62, 62).
Recipe SparkRecipe(Recipe r) {
    // These fields overwrite what the caller put in the recipe, so callers give growth, spin and
    // life, and the size comes wholly from the growth speeds.
    r.scaleX = r.scaleY = 0.0f;
    r.order = 1;
    r.angle = 0.0f;
    r.pivotX = r.pivotY = 62.0f;
    return r;
}

// The trail a beam leaves behind it, one frame long.
void Trail(const AnimatedFieldObject& o, int anim, float dy, float dz, float angle) {
    const int r = hm::rand();
    AddEffect(o, o.animSet,
              {.anim = anim, .dy = dy, .dz = dz, .life = 2, .fadeStart = 0, .scaleX = 0.5f,
               .scaleY = 0.5f + 0.2f * static_cast<float>(r % 5), .angle = angle, .pivotX = 126, .pivotY = 94,
               .colour = 0xFF404040, .fadeOutGrey = 64});
}

// Four flashes scattered round the point, `d` ahead.
void Flashes(const AnimatedFieldObject& o, int anim, float d, int blendMode) {
    for (int i = 0; i < 4; ++i) {
        const int r1 = hm::rand();
        const int r2 = hm::rand();
        const int r3 = hm::rand();
        // dx falls in -23 to 24 and dy in -41 to 6; then each of the four flashes is pushed 24 to
        // its own side, so the first has dx 1 to 48 and the second -47 to 0.
        float dx = 24.0f - static_cast<float>(r1 % 48);
        float dy = -41.0f + static_cast<float>(r2 % 48);
        if (i == 0) dx += 24.0f;
        if (i == 1) dx -= 24.0f;
        if (i == 2) dy += 24.0f;
        if (i == 3) dy -= 24.0f;
        AddEffect(o, o.animSet,
                  {.anim = anim, .dx = dx + d, .dy = dy, .dz = 17, .life = 34, .fadeStart = 20, .scaleX = 0.1f,
                   .scaleY = 0.1f, .scaleVelocityX = 0.1f, .scaleVelocityY = 0.1f, .scaleCapX = 0.8f,
                   .scaleCapY = 0.8f, .pivotX = 15, .pivotY = 15, .blendMode = blendMode, .startDelay = r3 % 30});
    }
}

// Sixteen puffs of smoke drifting off the point `d` ahead.
void Puffs(const AnimatedFieldObject& o, int anim, float d, std::uint32_t colour, int grey, int blendMode) {
    for (int i = 0; i < 16; ++i) {
        const int r1 = hm::rand();
        const int r2 = hm::rand();
        const int r3 = hm::rand();
        const int r4 = hm::rand();
        // Life is 50 to 79 and the fade starts 20 before the end, so a puff of 50 begins to fade
        // at 30.
        const int life = 50 + r3 % 30;
        AddEffect(o, o.animSet,
                  {.anim = anim, .dx = d, .dy = -17, .dz = 17, .life = life, .fadeStart = life - 20, .scaleX = 0.2f,
                   .scaleY = 0.2f, .scaleVelocityX = 0.005f, .scaleVelocityY = 0.005f,
                   .spin = static_cast<float>(8 - r4 % 16) * kDegree, .angle = 0, .pivotX = 62, .pivotY = 62,
                   .order = 1, .colour = colour, .fadeOutGrey = grey, .blendMode = blendMode,
                   .vx = static_cast<float>(r1 % 100) * 0.01f - 0.5f,
                   .vy = static_cast<float>(r2 % 100) * 0.01f - 0.5f});
    }
}

// Falling or level: the first victim of its box sets the explode mark.
void ExplodeOnVictim(AnimatedFieldObject& o) {
    if (o.vy >= 0.0f && OwnBoxStruck(o)) o.finished = 1;
}

// The current frame in the overlay pass, mirrored when facing right.
void DrawBeam(AnimatedFieldObject& o, const Camera& camera, int blendMode) {
    if (o.overlayPass && !o.hidden && KeepSheet(o))
        DrawAnimFrame(o, camera, o.animIndex, o.colour, o.transform, o.drawFlags | (o.facingRight ? DRAW_MIRROR_X : 0),
                      blendMode, false);
}

// The stage stops a beam at a wall (while it moves across) or a floor.
bool Stopped(AnimatedFieldObject& o, CollisionBody& body) {
    // Walls are tested first and into a variable, so the floor test runs as well even when a wall
    // was met. A beam going straight up or down has vx 0 and skips the walls.
    const bool wall = o.vx != 0.0f && WallsTurned(body);
    return FloorCaught(body, true) || wall;
}

// The angle of a flying shot along its path (level when it does not fall).
void AlongPath(AnimatedFieldObject& o) {
    o.transform.angle = 0.0f;
    o.spin = 0.0f;
    if (o.vx != 0.0f && o.vy != 0.0f) {
        const float angle = -o.vx / o.vy;
        if (std::isfinite(angle)) o.transform.angle = angle;
    }
}

// Sets what the shot and the beam have in common. Owner, damage, attack id and speed are left to
// the makers, and the sheet is a plain pointer taken from the record, which goes on owning it.
void FillBeam(AnimatedFieldObject& o, const PlayerRecord& record) {
    o.kind = 50;
    o.inFlight = o.attackOn = o.special = 1;
    o.id = NextFieldId();
    o.animSet = record.effectSheet.get();
    o.transform.scaleX = o.transform.scaleY = 0.45f;
    o.transform.pivotX = 126.0f;
    o.transform.pivotY = 94.0f;
}

}  // namespace

// ---- sovek's shot --------------------------------------------------------------------

SovekMoveObjectA::SovekMoveObjectA() { hidden = 0; }

void SovekMoveObjectA::Emit() {
    Trail(*this, 0, -2.0f, 2.0f, 0.0f);
    if (age % 4 == 1)
        AddEffect(*this, animSet,
                  SparkRecipe({.anim = 3, .dy = -17, .dz = 17, .life = 8, .fadeStart = 0, .scaleVelocityX = 0.03f,
                         .scaleVelocityY = 0.1f, .spin = facingRight ? -0.5585049f : 0.5585049f}));
    FieldObject::Emit();
}

bool SovekMoveObjectA::Move() {
    if (!finished) {
        // bodyRect[2] is 0 on this object, whose rectangle runs from -38 to 0, so a fixed 12 is
        // given here, where the beam takes its 26 from the rectangle.
        CollisionBody body = Body(*this, 12.0f, static_cast<float>(bodyRect[3]));
        if (Stopped(*this, body)) finished = 1;
        MoveBy(*this, body);
    }
    // A separate test rather than an else: a stop found just above bursts in this same call, and a
    // mark left by CheckOwnAttack or BounceOffAttacks bursts here without another move.
    if (finished) {
        const float d = Ahead(*this, 34.0f);
        AddEffect(*this, animSet,
                  SparkRecipe({.anim = 3, .dx = d, .dy = -17, .dz = 17, .life = 30, .fadeStart = 15,
                         .scaleVelocityX = 0.015f, .scaleVelocityY = 0.05f,
                         .spin = facingRight ? -0.314159f : 0.314159f}));
        Flashes(*this, 5, d, BLEND_ADD);
        Puffs(*this, 7, d, 0xFF101010, 16, BLEND_ADD);
        return false;
    }
    AlongPath(*this);
    ++age;
    return true;
}

void SovekMoveObjectA::PutAttackBox() {
    // The fields are set after MakeOwnBox so that they win over whatever it filled in, and before
    // AddOwnBox passes the box on. The box reaches 14 to either side in depth.
    AttackBox* box = MakeOwnBox();
    box->knockDown = 1;
    box->reaction = 3;
    box->burst = 1;
    box->z0 = z - 14.0f;
    box->z1 = z + 14.0f;
    box->knockX = 2.7f;
    box->knockY = -3.4f;
    box->sparkKind = 0;
    box->wrapper = 0;
    box->poison = 0;
    AddOwnBox(box);
}

void SovekMoveObjectA::CheckOwnAttack() {
    // There is no test of vy here, unlike the beam: a strike ends the shot whichever way it flies.
    if (OwnBoxStruck(*this)) finished = 1;
}

void SovekMoveObjectA::BounceOffAttacks() {
    if (!boxOut) return;
    for (AttackBox* box = GetAttackList()->first; box; box = box->next) {
        // Boxes of the shot's own side are passed over. The shot starts with a player's index as
        // its owner, so a box owned by -1 counts as foreign.
        if (box->owner == owner || !box->Hits(worldRect, z)) continue;
        // A reflector ends the loop, so boxes behind it in the list have no effect this time,
        // whereas an exploding box lets the loop run on, and several can be marked as having
        // struck an object.
        if (box->reflects) {
            Reflect(*box);
            spin = 0.0f;
            return;
        }
        // Only a strong box (guard class 2 or more) makes it explode.
        if (box->guardClass <= 1) continue;
        finished = 1;
        Spark();
        box->struckObject = 1;
    }
}

void SovekMoveObjectA::DrawOverlay(const Camera& camera, std::uint32_t) { DrawBeam(*this, camera, BLEND_ADD); }

// ---- sovek's beam ----------------------------------------------------------------------

SovekMoveObjectB::SovekMoveObjectB() { hidden = 0; }

void SovekMoveObjectB::Emit() {
    Trail(*this, 2, 2.0f, -2.0f, transform.angle);
    if (age % 4 == 1)
        AddEffect(*this, animSet,
                  SparkRecipe({.anim = 4, .dy = -17, .dz = 17, .life = 8, .fadeStart = 0, .scaleVelocityX = 0.1f,
                         .scaleVelocityY = 0.03f, .spin = facingRight ? -0.5585049f : 0.5585049f,
                         .blendMode = BLEND_DARKEN}));
    FieldObject::Emit();
}

bool SovekMoveObjectB::Move() {
    // Flown off the top, the beam goes without a burst. Started at -46 and rising 19 a step, it
    // stands at exactly -350 after 16 steps and is kept; the 17th takes it to -369 and the next
    // Move removes it.
    if (y < -350.0f) return false;
    if (!finished) {
        CollisionBody body = Body(*this, static_cast<float>(std::abs(bodyRect[0])), static_cast<float>(bodyRect[3]));
        if (Stopped(*this, body)) finished = 1;
        MoveBy(*this, body);
    }
    if (!finished) {
        ++age;
        return true;
    }
    AddEffect(*this, animSet,
              SparkRecipe({.anim = 4, .dy = -17, .dz = 17, .life = 30, .fadeStart = 15, .scaleVelocityX = 0.05f,
                     .scaleVelocityY = 0.015f, .spin = facingRight ? -0.314159f : 0.314159f,
                     .blendMode = BLEND_DARKEN}));
    Flashes(*this, 6, 0.0f, BLEND_DARKEN);
    Puffs(*this, 8, 0.0f, 0xFF202020, 32, BLEND_DARKEN);
    return false;
}

void SovekMoveObjectB::PutAttackBox() {
    // Age goes up at the end of a Move that keeps the beam, so the box is held back at ages 0, 1
    // and 2.
    if (age < 3) return;
    AttackBox* box = MakeOwnBox();
    box->knockDown = 1;
    box->z0 = z - 14.0f;
    box->z1 = z + 14.0f;
    box->sparkKind = 1;
    box->wrapper = 0;
    box->poison = 0;
    if (vy > 0.0f) {
        // Falling: it drives the victim down.
        box->reaction = 1;
        box->knockX = 1.0f;
        box->knockY = 10.0f;
        box->launchRise = -5.0f;
    } else {
        box->reaction = 3;
        box->knockX = 2.7f;
        box->knockY = -3.4f;
    }
    AddOwnBox(box);
}

void SovekMoveObjectB::CheckOwnAttack() { ExplodeOnVictim(*this); }
void SovekMoveObjectB::BounceOffAttacks() {}
void SovekMoveObjectB::DrawOverlay(const Camera& camera, std::uint32_t) { DrawBeam(*this, camera, BLEND_DARKEN); }

// ---- lorvanthe's rocks ----------------------------------------------------------------

LorvantheMoveObject::LorvantheMoveObject() { hidden = 0; }

void LorvantheMoveObject::Emit() {
    const int r = hm::rand();
    AddEffect(*this, animSet,
              {.anim = 8, .life = 16, .fadeStart = 6, .angle = static_cast<float>(r % 360) * kDegree, .pivotX = 30,
               .pivotY = 30, .colour = 0xFF808080, .fadeOutGrey = 128, .vy = -2.0f});
}

void LorvantheMoveObject::CheckOwnAttack() { ExplodeOnVictim(*this); }
void LorvantheMoveObject::BounceOffAttacks() {}

void LorvantheMoveObject::Spray(int type) {
    for (int i = 0; i < 21; ++i) {
        // Six numbers are drawn for a droplet in a fixed order, the last unused; taking one out
        // would shift what later callers get from the generator.
        const int r1 = hm::rand();
        const int r2 = hm::rand();
        const int r3 = hm::rand();
        const int r4 = hm::rand();
        const int r5 = hm::rand();
        hm::rand();  // drawn and dropped
        float u = static_cast<float>(r1 % 200) * 0.01f - 1.0f;
        // u runs from -1 to 0.99, and a speed toward the barred side becomes 0, so with type 1 a u
        // of -0.5 gives a droplet that rises straight up.
        if (type == 1 && u < 0.0f) u = 0.0f;
        if (type == 2 && u > 0.0f) u = 0.0f;
        // A stagger of 0 to 13 frames goes into the fade-in, the fade start and the life alike:
        // with t 13 the droplet fades in over 13, starts to fade out at 19 and ends at 29.
        const int t = r5 % 14;
        AddEffect(*this, animSet,
                  {.anim = 8, .dx = static_cast<float>(r3 % 8000) * 0.01f - 40.0f, .dy = 4,
                   .dz = static_cast<float>(r4 % 1600) * 0.01f + 4.0f, .life = t + 16, .fadeStart = t + 6,
                   .angle = transform.angle, .pivotX = 30, .pivotY = 30, .colour = 0xFF808080, .fadeOutGrey = 128,
                   .vx = u, .vy = -0.5f - static_cast<float>(r2 % 250) * 0.01f, .fadeInFrames = t,
                   .fadeInPeak = 128});
    }
}

void LorvantheMoveObject::Splash(float dy, float growX, float growY, int sprayType) {
    AddEffect(*this, animSet,
              {.anim = 7, .dy = dy, .life = 10, .fadeStart = 1, .scaleX = 0.2f, .scaleY = 0.2f,
               .scaleVelocityX = growX, .scaleVelocityY = growY});
    Spray(sprayType);
    GetSoundEffectBank()->PlayEffect(kRockSplashSound, 0);
}

bool LorvantheMoveObject::Move() {
    if (finished) {
        Splash(0.0f, 0.12f, 0.12f, 0);
        return false;
    }
    CollisionBody body = Body(*this, static_cast<float>(bodyRect[2]), static_cast<float>(bodyRect[3]), 20.0f);
    if (vx != 0.0f && WallsTurned(body)) {
        // The spray flies back from the wall.
        Splash(0.0f, 0.12f, 0.12f, vx > 0.0f ? 2 : 1);
        return false;
    }
    // Neither stop moves the rock first: MoveBy runs just when both tests let it pass, and a wall
    // is answered before the floor is looked at.
    if (!FloorCaught(body, true)) {
        MoveBy(*this, body);
        ++age;
        // About 11 degrees a step, so a full turn takes some 33 steps.
        transform.angle += facingRight ? 0.19198605f : -0.19198605f;
        return true;
    }
    Splash(20.0f, 0.15f, 0.03f, 0);
    return false;
}

// ---- the makers ----------------------------------------------------------------------

namespace moveobj {

namespace {

// Builds a beam but does not add it to the field: the caller still has to set vy, damage, attack
// id, angle and owner, then call AddToField. facingRight goes in first because Ahead works from
// the object.
SovekMoveObjectB* NewBeam(const PlayerRecord& record, const MotionState& at, float dy, float dz) {
    auto* o = new SovekMoveObjectB();
    o->facingRight = at.facingRight;
    o->x = at.x + Ahead(*o, 4.0f);
    o->y = at.y + dy;
    o->z = at.z + dz;
    o->bodyRect[0] = -26;
    o->bodyRect[1] = -24;
    o->bodyRect[2] = 26;
    o->bodyRect[3] = 24;
    o->guardClass = 3;
    o->animIndex = 1;
    o->colour = kNoColour;
    FillBeam(*o, record);
    return o;
}

}  // namespace

SovekMoveObjectA* ShootSovekShot(int player, std::int16_t attackId) {
    MotionState s;
    PlayerRecord* record = Thrower(player, &s);
    if (!record) return nullptr;
    auto* o = new SovekMoveObjectA();
    o->facingRight = s.facingRight;
    o->owner = record->profile.playerIndex;
    o->x = s.x + Ahead(*o, 4.0f);
    o->y = s.y - 46.0f;
    o->z = s.z - 1.0f;
    o->vx = Ahead(*o, 19.0f);
    o->bodyRect[0] = -38;
    o->bodyRect[1] = -2;
    o->bodyRect[2] = 0;
    o->bodyRect[3] = 2;
    o->guardClass = 2;
    o->damage = 18.0f;
    o->attackId = attackId;
    o->animIndex = 0;
    FillBeam(*o, *record);
    AddToField(o);
    return o;
}

SovekMoveObjectB* RaiseSovekBeam(int player, std::int16_t attackId) {
    MotionState s;
    PlayerRecord* record = Thrower(player, &s);
    if (!record) return nullptr;
    SovekMoveObjectB* o = NewBeam(*record, s, -46.0f, -1.0f);
    o->vy = -19.0f;
    o->damage = 25.0f;
    o->attackId = attackId;
    // The quarter turn stands the beam upright. Its sign follows the facing, since DrawBeam
    // mirrors the picture when facing right, and DropSovekBeam uses the opposite sign for the way
    // down.
    o->transform.angle = o->facingRight ? -kQuarterTurn : kQuarterTurn;
    o->owner = record->profile.playerIndex;
    AddToField(o);
    return o;
}

SovekMoveObjectB* DropSovekBeam(int player, int target) {
    MotionState s, on;
    PlayerRecord* record = Thrower(player, &s);
    // Both players must be found before anything is allocated. The sheet comes from the first,
    // while place and facing come from the target.
    if (!record || !Thrower(target, &on)) return nullptr;
    SovekMoveObjectB* o = NewBeam(*record, on, -180.0f, 1.0f);
    o->vy = 19.0f;
    o->damage = 17.0f;
    o->attackId = GetAttackList()->NextId();
    o->transform.angle = o->facingRight ? kQuarterTurn : -kQuarterTurn;
    o->owner = -1;
    AddToField(o);
    return o;
}

void DropLorvantheRocks(int player) {
    MotionState s;
    PlayerRecord* record = Thrower(player, &s);
    if (!record) return;
    // Both rocks start at the same point and part through vx 8 and -8. Each draws its own attack
    // id, so a search of the list by id tells them apart.
    for (int side = 0; side < 2; ++side) {
        auto* o = new LorvantheMoveObject();
        o->kind = 50;
        o->inFlight = o->attackOn = o->special = 1;
        o->id = NextFieldId();
        o->animSet = record->effectSheet.get();
        o->facingRight = side == 0;
        o->x = s.x;
        o->y = s.y - 112.0f;
        o->z = s.z;
        o->vx = side == 0 ? 8.0f : -8.0f;
        o->vy = 4.0f;
        o->bodyRect[0] = o->bodyRect[1] = -18;
        o->bodyRect[2] = o->bodyRect[3] = 18;
        o->guardClass = 2;
        o->damage = 48.0f;
        o->attackId = GetAttackList()->NextId();
        o->animIndex = 6;
        o->transform.scaleX = o->transform.scaleY = 0.5f;
        o->transform.pivotX = o->transform.pivotY = 62.0f;
        o->owner = record->profile.playerIndex;
        AddToField(o);
    }
}

}  // namespace moveobj
