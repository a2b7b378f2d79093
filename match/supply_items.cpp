// The supply items' own flights, boxes, reactions and looks.
#include "match/supply_items.h"

#include <algorithm>
#include <cmath>

#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"

namespace {

constexpr float kHalfPi = 3.14159265f / 2.0f;

float HalfWidthRight(const FieldObject& o) { return static_cast<float>(o.bodyRect[2]); }

// Applies the motion left in the body after the stage queries, not the object's own vx, vy, vz. A
// wall or floor thus shortens this frame's step while the stored velocity, often rewritten in the
// same frame, takes effect from the next one.
void MoveBy(FieldObject& o, const CollisionBody& body) {
    o.x += body.vx;
    o.y += body.vy;
    o.z += body.vz;
}

// An item that is neither lying ready for pickup, nor thrown, nor tumbling can only be in
// somebody's hand. The Draw methods use this to tilt it.
bool HeldInHand(const FieldObject& o) { return !o.pickable && !o.inFlight && !o.airborne; }

}  // namespace

// --- Kind 1 ------------------------------------------------------------------

bool FieldObject1::Move() {
    if (age == 0 && launchPending) {
        x -= Toward(9.5f);
        LaunchStep(29.5f, -8.0f, HalfWidthRight(*this));
    }
    MoveRule rule;
    rule.groundGravity = 0.4f;
    rule.groundGravityFrom = 7;
    rule.halfWidthFromRight = true;
    rule.footBase = 15.0f;
    rule.footStep = 7.0f;
    rule.groundHitVx = 0.2f;
    rule.spinAir = 10.0f;
    StandardMove(rule);
    return true;
}

// --- Kind 2 ------------------------------------------------------------------

bool FieldObject2::Move() {
    if (age == 0) {
        // The slope itself serves as the angle in place of its arctangent, which is close for flat
        // flights: vx 8, vy -2 gives -0.25 where the arctangent is about -0.245. The test on vx
        // also keeps the division from meeting zero.
        transform.angle = vx != 0.0f && vy != 0.0f ? vy / vx : 0.0f;
        spin = 0.0f;
        if (launchPending) LaunchStep(20.0f, 0.0f, HalfWidthRight(*this));
    }
    MoveRule rule;
    rule.halfWidthFromRight = true;
    rule.footBase = 0.0f;
    rule.footStep = 0.0f;
    rule.groundHitVx = 0.2f;
    rule.spinAir = 10.0f;
    rule.spinGround = 0.0f;
    StandardMove(rule);
    return true;
}

// --- Kind 3: the ball ----------------------------------------------------------

bool FieldObject3::Move() {
    // A wall hit in MoveSpecial clears special, so the same ball takes the ordinary path below
    // from its next Move on.
    if (special) return MoveSpecial();
    StageSet* stage = GetStageSet();
    if (age == 0 && !airborne) {
        rolling = 0;
        // Frames of rolling before the ball starts to brake. This is taken from the throw's speed,
        // so it must come before the launch overwrites vx and vy: vx 5, vy -2 gives 30 + 56 = 86.
        rollTimer = static_cast<std::int16_t>(30 + hm::Trunc(8.0f * (std::fabs(vx) + std::fabs(vy))));
        if (launchPending) {
            LaunchStep(20.0f, 0.0f, HalfWidthRight(*this));
            vx = Toward(1.0f);
            vy = -10.0f;
        }
    }
    // Gravity rests only while the ball rolls along the ground; a ball knocked up out of its roll
    // has airborne set and falls again.
    if (!(rolling && !airborne)) vy += 0.25f;

    CollisionBody body;
    MakeBody(body, HalfWidthRight(*this), 0.0f);
    const float wanted = body.vx;
    stage->HitWalls(body);
    // The queries change nothing but the body's motion, so a different vx means that a wall stood
    // in the way. The facing is flipped first because Toward takes its sign from it; the ball then
    // leaves the wall at speed 1.
    if (body.vx != wanted) {
        facingRight = facingRight ? 0 : 1;
        vx = Toward(1.0f);
        if (!airborne) vy = -2.5f;
        attackOn = 0;
        airborne = 1;
    }

    std::uint16_t slope = 0;
    // Quad floors are asked only when no box or triangle floor caught the ball, so slope stays 0
    // on flat ground and the push below applies to quad floors alone.
    const bool boxFloor = !stage->IsAirborne(body);
    const bool quadFloor = !boxFloor && stage->HitQuadFloors(body, &slope);
    if (!boxFloor && !quadFloor && rolling) {
        // The probe looks 15 further down on a copy, so a small gap under a rolling ball does not
        // count as an edge and the motion already worked out for this frame stays untouched.
        CollisionBody below = body;
        below.vx = 0.0f;
        below.vy = 15.0f;
        below.vz = 0.0f;
        if (stage->IsAirborne(below)) {
            // Rolled off an edge.
            y -= 6.0f;
            inFlight = 1;
            pickable = 0;
            bounces = 0;
            rolling = 0;
            airborne = 0;
        }
    }
    if (boxFloor || quadFloor) {
        // A thrown ball rebounds the same from any height: 6 * -0.4 gives -2.4. A ball that was
        // knocked up keeps its own fall speed and returns 0.4 of it.
        if (!airborne) vy = 6.0f;
        if (quadFloor) {
            // Slope 1, a floor rising along x, pushes towards smaller x. The first two contacts
            // push by 0.6 and later ones by 0.2, as bounces is raised only afterwards. With vx at
            // 1.5, a push of 0.6 ends at the limit of 1.8.
            const float push = (bounces >= 2 ? 0.2f : 0.6f) * (slope == 1 ? -1.0f : 1.0f);
            vx = std::clamp(vx + push, -1.8f, 1.8f);
            if (vx != 0.0f) facingRight = vx > 0.0f ? 1 : 0;
        }
        ++bounces;
        if (bounces >= 3) {
            // On the third contact a knocked ball comes to rest and can be picked up, while a
            // thrown one goes on to roll. This early return skips the step at the end of the
            // method, so the body's last motion has to be applied here.
            if (airborne) {
                vx = vy = vz = 0.0f;
                inFlight = 0;
                pickable = 1;
                MoveBy(*this, body);
                airborne = 0;
                bounces = 0;
                rolling = 0;
                return true;
            }
            y -= 1.6f;
            rolling = 1;
            vy = 0.0f;
            vx *= 1.5f;
        }
        vy *= -0.4f;
    }

    // From 0 down to -99 the roll loses 0.1 of speed per frame. Once the speed reaches or passes
    // zero the ball makes one small hop forward and loses its attack; -200 lies outside the
    // window, so the hop does not repeat.
    if (rollTimer > -100 && rollTimer <= 0) {
        vx -= Toward(0.1f);
        if (facingRight ? vx <= 0.0f : vx >= 0.0f) {
            vy = -2.3f;
            vx = Toward(1.0f);
            attackOn = 0;
            airborne = 1;
            rollTimer = -200;
        }
    }

    MoveBy(*this, body);
    // Rolling turns the ball in proportion to its speed, in whole degrees: vx 1 gives 17 per
    // frame. In the air it turns by a fixed 10.
    const float turn = airborne ? 10.0f : static_cast<float>(hm::Trunc(32.0f * std::fabs(vx) / 1.8f));
    spin += Toward(turn * kFieldDegree);
    ++age;
    // The timer runs only while rolling, and the floor of -30000 keeps the 16-bit count from
    // wrapping round to positive values.
    if (rolling && rollTimer > -30000) --rollTimer;
    return true;
}

// The special ball never settles: every floor throws it up again, and only a wall ends the state,
// turning it into an ordinary knocked ball.
bool FieldObject3::MoveSpecial() {
    StageSet* stage = GetStageSet();
    if (age == 0 && !airborne) {
        rolling = 0;
        rollTimer = static_cast<std::int16_t>(30 + hm::Trunc(8.0f * (std::fabs(vx) + std::fabs(vy))));
        if (launchPending) {
            LaunchStep(20.0f, -8.0f, HalfWidthRight(*this));
            vx = Toward(1.5f);
            vy = -8.0f;
        }
    }
    if (!(rolling && !airborne)) vy += 0.25f;
    CollisionBody body;
    MakeBody(body, HalfWidthRight(*this), 22.0f);
    const float wanted = body.vx;
    stage->HitWalls(body);
    if (body.vx != wanted) {
        facingRight = facingRight ? 0 : 1;
        vx = Toward(1.0f);
        vy = -2.5f;
        attackOn = 0;
        airborne = 1;
        special = 0;
    }
    // Each landing starts a new arc with an attack id of its own. At 0.25 gravity per frame the
    // ball climbs for 32 frames, about 124 units, before it falls again.
    if (FloorContact(body)) {
        vy = -8.0f;
        attackId = GetAttackList()->NextId();
    }
    MoveBy(*this, body);
    spin += Toward(10.0f * kFieldDegree);
    ++age;
    return true;
}

void FieldObject3::CheckOwnAttack() {
    // A special ball flies on through what it hits. An ordinary one turns round and hops off as
    // soon as its attack id shows as active.
    if (special || !GetAttackList()->HasActive(attackId)) return;
    facingRight = facingRight ? 0 : 1;
    Hop();
}

void FieldObject3::PutAttackBox() {
    AttackBox* box = MakeOwnBox();
    box->wrapper = 0;
    if (special) {
        // The special ball's box grows by 15 on all four sides in x and y while its depth stays
        // the same, and its guard class is one above the ball's own.
        box->damage += 10.0f;
        box->knockDown = 1;
        box->x0 -= 15.0f;
        box->x1 += 15.0f;
        box->y0 -= 15.0f;
        box->y1 += 15.0f;
        box->guardClass = static_cast<std::int16_t>(guardClass + 1);
    }
    AddOwnBox(box);
    // A special ball cannot be knocked about.
    if (special) boxOut = 0;
}

void FieldObject3::Draw(const Camera& camera, std::uint32_t colour) {
    DrawItemCell(camera, special ? 8 : 3, pickable || rolling || bounces > 0, 0.0f, colour);
}

void FieldObject3::DrawShadow(const Camera& camera, std::uint32_t colour) {
    DrawShadowCell(camera, sheet, special ? 8 : kind, colour, 1.0f);
}

// --- Kind 4: the arrow -----------------------------------------------------------

std::int16_t FieldObject4::PierceCount() const {
    // How many hits the arrow can take before it turns back. Level 2 thrown from the air gives 7 -
    // 2 + 1 = 6: five hits pass through and the sixth stops it.
    return static_cast<std::int16_t>(7 - throwLevel + (airThrow ? 1 : 0) + (dashThrow ? 1 : 0));
}

void FieldObject4::SlowedMove(const CollisionBody& body) {
    if (slowdown <= 0) {
        MoveBy(*this, body);
        return;
    }
    // A hit holds the arrow nearly still without touching its velocity, so it resumes at full
    // speed. With vx 10, six slowed frames cover 3 units, or 1.5 with slowHalf set.
    const float share = slowHalf ? 0.025f : 0.05f;
    x += body.vx * share;
    y += body.vy * share;
    z += body.vz * share;
    --slowdown;
}

bool FieldObject4::Move() {
    StageSet* stage = GetStageSet();
    if (age == 0) {
        transform.angle = vx != 0.0f && vy != 0.0f ? vy / vx : 0.0f;
        spin = facingRight ? -kHalfPi : kHalfPi;
        pierce = PierceCount();
        slowdown = 0;
        bounces = 0;
        tick = 0;
        if (launchPending) LaunchStep(20.0f, 0.0f, HalfWidthRight(*this));
        pickable = 0;
    }
    // A flying arrow has no gravity and keeps a straight line; it falls only after a floor or a
    // knock has set airborne.
    if (airborne) vy += 0.25f;

    CollisionBody body;
    MakeBody(body, HalfWidthRight(*this), 0.0f);
    // Replaces the height that MakeBody set, so the arrow collides with a box placed 16 lower than
    // its own position.
    body.y = y + 16.0f;
    const float wanted = body.vx;
    stage->HitWalls(body);
    if (body.vx != wanted) TurnAtWall();
    if (FloorContact(body)) {
        // First touch of a flying arrow: it loses its attack and nearly all its speed. With vx 10
        // it keeps 1.5 here and 0.6 after the bounce below, while vy 6 becomes -3.6.
        if (!airborne) {
            vx *= 0.15f;
            vy = 6.0f;
            airborne = 1;
            attackOn = 0;
            transform.angle = 0.0f;
        }
        ++bounces;
        if (bounces >= 3) {
            Rest(body, false);
            return true;
        }
        vx *= 0.4f;
        spin = 0.0f;
        vy *= -0.6f;
        // Damps hard rebounds once more: a fall at 12 returns as -7.2 and is cut to -5.04.
        if (vy < -6.0f) vy *= 0.7f;
    }
    SlowedMove(body);
    // The arrow tumbles only while it rises from a knock, before its first bounce; as soon as it
    // falls it is shown without spin.
    if (airborne && vy < 0.0f && bounces == 0) spin += Toward(30.0f * kFieldDegree);
    if (airborne && vy > 0.0f) spin = 0.0f;
    ++age;
    ++tick;
    return true;
}

void FieldObject4::PutAttackBox() {
    // No attack box goes out during the slowed frames, so the arrow does not strike again while it
    // hangs in what it has just hit.
    if (slowdown != 0) return;
    AttackBox* box = MakeOwnBox();
    box->damage = 3.0f;
    box->wrapper = 0;
    box->kind = 1;
    box->launchStatus = 3;
    box->knockY = -1.0f;
    AddOwnBox(box);
}

void FieldObject4::CheckOwnAttack() {
    if (!GetAttackList()->HasActive(attackId)) return;
    --pierce;
    slowdown = 6;
    slowHalf = 0;
    // While pierces remain the arrow only slows down and goes on. The last one turns it round, and
    // slowdown is cleared so that the hop starts at full speed.
    if (pierce > 0) return;
    facingRight = facingRight ? 0 : 1;
    Hop();
    transform.angle = 0.0f;
    pierce = 0;
    slowdown = 0;
}

void FieldObject4::BounceOffAttacks() {
    if (!boxOut) return;
    for (AttackBox* box = GetAttackList()->first; box; box = box->next) {
        // Boxes of the arrow's own owner and boxes that miss it are passed over. The first box
        // that counts ends the walk, so one step costs at most one pierce however many attacks
        // overlap.
        if (box->owner == owner || !box->Hits(worldRect, z)) continue;
        if (box->reflects) {
            Reflect(*box);
            spin = facingRight ? -kHalfPi : kHalfPi;
            return;
        }
        // An arrow of guard class 2 ignores attacks of class 0 or below; they cost it no pierce
        // and do not slow it.
        if (guardClass == 2 && box->guardClass <= 0) continue;
        --pierce;
        slowdown = 6;
        slowHalf = 1;
        if (box->stopsPiercing) pierce = 0;
        if (pierce > 0) return;
        pierce = 0;
        // The last pierce turns the arrow back once; boxes after it in the
        // same step find it turned and harmless.
        Knock(*box);
        return;
    }
}

void FieldObject4::Draw(const Camera& camera, std::uint32_t colour) {
    int cell = 4;
    if (attackOn) cell = tick % 8 < 4 ? 9 : 10;
    DrawItemCell(camera, cell, false, HeldInHand(*this) ? Toward(0.6981311f) : 0.0f, colour);
}

// --- Kind 5: the bomb ------------------------------------------------------------

bool BlastObject::Alive() {
    // Returns false in the frame of the blast, which ends the bomb. An unarmed bomb just lives on.
    // Once armed, the ordinary bomb counts its fuse down to 0, while the special one counts it up
    // from the -1 set at landing.
    if (!armed) return true;
    const bool poisoned = smokeTimer != 0;
    if (!special) {
        if (fuse != 0) {
            --fuse;
            return true;
        }
        auto* box = new AttackBox();
        box->damage = 30.0f;
        box->vulnerableBonus = 5.0f;
        box->owner = owner;
        box->facingRight = facingRight;
        box->attackId = 0;
        // The blast's own attack id is 0; the id the bomb flew with is handed on as the first
        // entry of followIds.
        box->followIds[0] = attackId;
        box->guardClass = guardClass;
        box->fromObject = 1;
        box->knockDown = 1;
        box->wrapper = 1;
        box->kind = 8;
        box->reaction = 3;
        box->x0 = x - 60.0f;
        box->x1 = x + 60.0f;
        box->y0 = y - 70.0f;
        box->y1 = y + 50.0f;
        box->z0 = z - 32.0f;
        box->z1 = z + 32.0f;
        box->knockX = 2.6f;
        box->knockY = -6.0f;
        box->hitSound = 8;
        if (poisoned) box->poison = 720;
        GetAttackList()->Add(box);
        GetEffectManager()->Spawn(4, x, y - 17.0f, z + 17.0f, 1, -1, poisoned ? 1 : 0, 0);
        GetEffectManager()->Spawn(5, x, y - 17.0f, z + 17.0f, 1, -1, poisoned ? 1 : 0, 0);
        GetSoundEffectBank()->PlayEffect(5, 0);
        return false;
    }
    // From -1 the first call gives 0 and does nothing, the second gives 1 and shows the flash, and
    // the sixth gives 5 and sets off the blast.
    ++fuse;
    if (fuse == 1) {
        auto* flash = new SpriteEffect();
        // The thrower's sheets while some player record still holds them
        // (a reflected bomb has another owner by now); never a freed one.
        flash->ownSheets = moveobj::LiveSheet(blastSheet);
        flash->sheetIndex = 0;
        flash->animIndex = 0;
        flash->flip = facingRight;
        flash->x = x;
        flash->y = -50.0f;
        flash->z = z + 50.0f;
        flash->life = 25;
        flash->fadeStart = 10;
        flash->scaleVelocity[0] = flash->scaleVelocity[1] = 0.5f;
        flash->transform->scaleX = flash->transform->scaleY = 0.1f;
        flash->transform->offsetY = -38.0f;
        flash->colour = poisoned ? 0xFFB070FF : 0xFFFFFFFF;
        flash->soundFrame = -1;
        GetEffectManager()->Add(flash);
    }
    if (fuse != 5) return true;
    auto* box = new AttackBox();
    // Fixed stage coordinates rather than a box around the bomb: the blast covers x 0 to 1000 and
    // up to 1000 above the ground, wherever the bomb came down.
    box->x0 = 0.0f;
    box->x1 = 1000.0f;
    box->y0 = -1000.0f;
    box->y1 = 50.0f;
    box->z0 = -100.0f;
    box->z1 = 1000.0f;
    box->damage = 45.0f;
    box->vulnerableBonus = 5.0f;
    box->owner = owner;
    box->facingRight = facingRight;
    box->attackId = attackId;
    box->guardClass = guardClass;
    box->fromObject = 1;
    box->knockDown = 1;
    box->wrapper = 1;
    box->knockX = 0.9f;
    box->knockY = -12.0f;
    box->hitSound = 8;
    if (poisoned) box->poison = 720;
    GetAttackList()->Add(box);
    GetSoundEffectBank()->PlayEffect(30, 0);
    return false;
}

bool BlastObject::Move() {
    if (special) return MoveSpecial();
    // A bomb whose fuse has run out stays where it is until Alive blasts it. The special bomb
    // branches off before this test, since for it 0 is just one value its count passes through.
    if (fuse == 0) return true;
    if (age == 0 && launchPending) LaunchStep(20.0f, -8.0f, HalfWidthRight(*this));
    MoveRule rule;
    rule.upsideDown = false;  // a bomb always lies upright
    const int met = StandardMove(rule);
    // Either kind of contact starts the fuse. The flag is only set here, never cleared, so later
    // bounces do not stop the count.
    if (met & (MET_WALL_STRAIGHT | MET_FLOOR_STRAIGHT)) armed = 1;
    return true;
}

bool BlastObject::MoveSpecial() {
    StageSet* stage = GetStageSet();
    if (age == 0 && !airborne && launchPending) {
        x -= Toward(10.0f);
        LaunchStep(30.0f, -8.0f, HalfWidthRight(*this));
        armed = 0;
        vx = Toward(1.0f);
        vy = -9.5f;
    }
    if (!armed) vy += 0.26f;
    CollisionBody body;
    MakeBody(body, HalfWidthRight(*this), 22.0f);
    const float wanted = body.vx;
    stage->HitWalls(body);
    // Unlike the ball, which restarts at a fixed speed, the bomb keeps its sideways speed and
    // merely reverses it, losing its attack.
    if (body.vx != wanted) {
        attackOn = 0;
        vx = -vx;
        facingRight = facingRight ? 0 : 1;
    }
    if (!armed && FloorContact(body)) {
        // The body's motion is cleared along with the bomb's own because MoveBy still runs below;
        // otherwise the rest of the fall would be added to the y of 0 set here.
        vx = vy = vz = 0.0f;
        body.vx = body.vy = body.vz = 0.0f;
        y = 0.0f;
        armed = 1;
        // The landing frame's own count does not tell: the flash comes in
        // the next frame, the blast in the fifth.
        fuse = -1;
    }
    MoveBy(*this, body);
    spin += Toward(30.0f * kFieldDegree);
    ++age;
    return true;
}

// A special bomb is armed by its landing alone: armed in the air it would
// lose its gravity and its fuse would count from the wrong start.
void BlastObject::BounceOffAttacks() {
    if (BounceWalk(true) > 0 && !special) armed = 1;
}

void BlastObject::CheckOwnAttack() {
    if (!GetAttackList()->HasActive(attackId)) return;
    facingRight = facingRight ? 0 : 1;
    Hop();
    // A hit on a target starts the ordinary bomb's fuse as well, so it goes off after the hop even
    // if it meets nothing else.
    if (!special) armed = 1;
}

void BlastObject::PutAttackBox() {
    AttackBox* box = MakeOwnBox();
    box->launchStatus = 3;
    box->wrapper = 0;
    AddOwnBox(box);
}

void BlastObject::Draw(const Camera& camera, std::uint32_t colour) {
    DrawItemCell(camera, kind, pickable != 0, HeldInHand(*this) ? Toward(0.8726639f) : 0.0f, colour);
}

// --- Kind 6: the wand ------------------------------------------------------------

void FieldObject6::Emit() {
    // The counter runs from 0 to 180 and also times the glow in Draw. A charged wand gives off an
    // effect at each multiple of 10, shifted back by 12 while it is carried.
    if (++cycle > 180) cycle = 0;
    if (charged && cycle % 10 == 0) {
        const float px = carried ? x - Toward(12.0f) : x;
        GetEffectManager()->Spawn(16, px, y, z + 5.0f, facingRight, -1, 0, 0);
    }
    FieldObject::Emit();
}

bool FieldObject6::Move() {
    if (age == 0 && launchPending) {
        LaunchStep(20.0f, -8.0f, HalfWidthRight(*this));
        // Set after LaunchStep so that every thrown wand leaves with the same arc, whatever
        // velocity it was given before.
        vx = Toward(3.4f);
        vy = -5.2f;
    }
    MoveRule rule;
    rule.airGravity = 0.2f;
    rule.groundGravity = 0.2f;
    rule.halfWidthFromRight = true;
    rule.firstHalfWidth = 1.0f;
    rule.footBase = 15.0f;
    rule.footStep = 7.0f;
    rule.wallAtBottom = false;
    rule.groundHitVx = 0.2f;
    rule.spinAir = 10.0f;
    StandardMove(rule);
    return true;
}

namespace {

// Where the streamer hangs from the wand, by its cell.
struct StreamerHang {
    // a and e shift the streamer's pivot, b is the point along the wand that swings with its
    // rotation, and c and d offset the hanging point down and forward. Draw mirrors a, b and d
    // with the facing.
    float a, b, c, d, e;
};
constexpr StreamerHang kStreamer = {12.0f, 16.0f, 2.0f, 3.0f, 2.0f};
constexpr StreamerHang kStreamerPower11 = {2.0f, 0.0f, 1.0f, -2.0f, 1.0f};

}  // namespace

void FieldObject6::Draw(const Camera& camera, std::uint32_t colour) {
    const bool strong = power == 11;
    const SpriteCell* body = Cell(strong ? 11 : 6);
    const SpriteCell* tail = Cell(strong ? 13 : 12);
    if (!body) return;

    std::uint32_t c = colour;
    bool glowing = false;
    if (charged) {
        const int p = cycle % 180;
        // The brightness rises for 90 steps and falls for 90: p 60 and p 120 both add 84, p 90
        // adds the most, 127.
        const int t = p < 90 ? p : 180 - p;
        const int v = hm::Trunc(t * 1.4166666);
        // The object's own colour is white here: its glow never falls below 204.
        const double k = colour == kNoColour || colour == 0 ? 1.0 : 0.5;
        auto channel = [&](int shift) {
            // A white wand at full glow would reach (255 + 127) * 0.8 = 305, hence the clamp to
            // 255. A tinted channel of 128 reaches (128 + 127) * 0.5 * 0.8 = 102.
            const int value = hm::Trunc((static_cast<int>((colour >> shift) & 0xFF) + v) * k * 0.8);
            return static_cast<std::uint32_t>(std::clamp(value, 0, 255));
        };
        c = 0xFF000000u | channel(16) << 16 | channel(8) << 8 | channel(0);
        glowing = true;
    }
    c = Glow(c);
    if (glowing) colourOp = 7;

    SpriteRenderer* renderer = GetSpriteRenderer();
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    if (colourOp != 0) SetColourOp(colourOp);
    // A wand on the ground is drawn higher by a quarter of its height plus 2; with a height of 40
    // that is 12. The streamer uses the same lift, so the two stay together.
    const float lift = pickable ? body->h * 0.25f + 2.0f : 0.0f;
    const int flags = DRAW_CENTER_X | DRAW_CENTER_Y | (facingRight ? 0 : DRAW_MIRROR_X);
    // Works on a copy: the pivot and spin added here would otherwise pile up in the object's
    // transform with every frame drawn.
    SpriteTransform t = transform;
    t.pivotX += body->w * 0.5f;
    t.pivotY += body->h * 0.5f;
    t.angle += spin;
    const float depth = z;
    SpriteSource source = {body->x, body->y, body->w, body->h, c, sheet->width, sheet->height};
    renderer->DrawSprite(device, source, sheet->texture, x - camera.x + kPlayAreaLeft,
                         y + z - camera.y + kPlayAreaTop - lift, depth, &t, flags);

    if (tail) {
        const StreamerHang hang = strong ? kStreamerPower11 : kStreamer;
        const float side = facingRight ? 1.0f : -1.0f;
        const float a = hang.a * side, b = hang.b * side, d = hang.d * side;
        SpriteTransform st = t;
        st.pivotX = tail->w * 0.5f + a;
        st.pivotY = tail->h * 0.5f - hang.e;
        const float theta = t.angle;
        const float p = transform.pivotX;
        // How far the wand's rotation carries the hanging point from its unrotated place. At angle
        // 0 both parts are 0; with b 16, p 0 and a quarter turn they are -16 and 16.
        const float turnNowX = std::cos(theta) * (b - p) - b + p;
        const float turnNowY = std::sin(theta) * (b - p);
        const float ax = x + d + turnNowX;
        const float ay = y + hang.c + turnNowY;
        if (facingRight != lastFacing) anchorX -= 2.0f * hang.d;

        // The lying wand keeps these values, and a weight of 1 drops the old angle entirely, so
        // its streamer lies flat at once.
        float target = 0.0f, weight = 1.0f;
        if (pickable) {
        } else if (vx != 0.0f) {
            target = vy != 0.0f ? vy / vx : 0.0f;
            weight = 8.0f;
        } else {
            // With no sideways speed of its own, the wand's streamer follows how the hanging point
            // moved since the last Draw: quickly (4) when the wand itself turned, slowly (20) when
            // it was only carried along.
            const float dx = ax - anchorX, dy = ay - anchorY;
            if (dx != 0.0f) {
                target = dy / dx;
                weight = turnX == turnNowX && turnY == turnNowY ? 20.0f : 4.0f;
            } else {
                // No sideways movement leaves a quarter turn up or down as the target. A wand that
                // has not moved at all takes the highest weight, 30, so its streamer settles
                // gradually.
                target = dy > 0.0f ? -kHalfPi : kHalfPi;
                weight = dy == 0.0f ? 30.0f : 16.0f;
                if (facingRight) target = -target;
            }
        }
        // Moves the angle one weight-th of the way to the target: from 0 towards 0.8 with weight 8
        // it becomes 0.1. The smallest weight is 1, so the division is always defined.
        streamerAngle = (target + (weight - 1.0f) * streamerAngle) / weight;
        if (streamerAngle != 0.0f) {
            // Keeps whole degrees within one turn: 0.1 radians is 5.7 degrees and becomes 5.
            // Angles under one degree drop to 0, which ends the slow approach to rest.
            const auto degrees = static_cast<std::int16_t>(hm::Trunc(streamerAngle / kFieldDegree) % 360);
            streamerAngle = static_cast<float>(degrees) * kFieldDegree;
        }
        st.angle = streamerAngle;
        // The next Draw measures movement against these values, so the streamer advances once per
        // drawn frame and an extra Draw would move it further.
        anchorX = ax;
        anchorY = ay;
        turnX = turnNowX;
        turnY = turnNowY;
        lastFacing = facingRight;
        const SpriteSource streamer = {tail->x, tail->y, tail->w, tail->h, c, sheet->width, sheet->height};
        renderer->DrawSprite(device, streamer, sheet->texture, ax - camera.x + kPlayAreaLeft,
                             ay + z - camera.y + kPlayAreaTop - lift, depth, &st, flags);
    }
    // The colour operation is device state; without this reset the sprites drawn afterwards would
    // be blended the same way.
    if (colourOp != 0) SetColourOp(D3DTOP_MODULATE);
}

// --- Drops -----------------------------------------------------------------------

int DrawSupplyKind() {
    // Kind 6 is kept only one time in three and otherwise drawn again from all seven, so it comes
    // up about once in 19 draws and every other kind about 3 times in 19.
    int kind = hm::rand() % 7;
    while (kind == 6) {
        const int keep = hm::rand() % 3;
        if (keep == 0) break;
        kind = hm::rand() % 7;
    }
    return kind;
}

void DropSupplyItem(int kind) {
    FieldObjectList* list = GetFieldObjectList();
    FieldObject* item = list->CreateItem(kind);
    if (!item) return;
    // The item starts at a random x of 120 to 635 and z of 154 to 235, 400 above the ground line.
    const int across = hm::rand() % 516;
    const int deep = hm::rand() % 82;
    item->x = static_cast<float>(120 + across);
    item->y = -400.0f;
    item->z = static_cast<float>(154 + deep);
    // Marked as already tumbling and with no launch pending, the item skips the throw set-up in
    // the Move methods and simply falls. It joins the list only once all its fields are set.
    item->inFlight = 1;
    item->airborne = 1;
    item->pickable = 0;
    item->launchPending = 0;
    list->Add(item);
}

FieldObject6* ChargedWand(FieldObject* object) {
    // Null, another kind or an uncharged wand all give null. The pointer returned is the same
    // object, so the caller gains no ownership.
    if (!object || object->kind != 6) return nullptr;
    auto* wand = dynamic_cast<FieldObject6*>(object);
    return wand && wand->charged ? wand : nullptr;
}

// Strips what belongs to the finished match: special and smoke states, the strike and its target,
// and the sheet pointers, which must not outlive the player records that hold the sheets.
void KeepForNextMatch(FieldObject& item) {
    item.special = 0;
    item.smokeTimer = 0;
    item.skyStrike = 0;
    item.strikeTarget = -1;
    item.effectSheet = nullptr;
    if (auto* bomb = dynamic_cast<BlastObject*>(&item)) {
        // A bomb that was already ticking goes back to unarmed with the full fuse of its power, so
        // it does not go off early in the next match.
        bomb->armed = 0;
        bomb->fuse = BlastObject::FuseOf(bomb->power);
        bomb->blastSheet = nullptr;
    }
}
