/*
 * Moves, wears down, draws and bursts the bundle. Emit notes the position, places the ball's
 * sprites there and probes for ground. Move applies gravity or friction, walls and bounces, and
 * calls Burst once durability is used up. Blows reach durability through BounceOffAttacks and
 * OnStrike, but on those paths the burst itself waits for Move. The offGround flag joins them:
 * Emit raises it when the floor ends, Move clears it on coming to rest, and pushes count only
 * while it is clear.
 */
#include "match/wrapped_bundle.h"

#include <cmath>

#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"

namespace {

constexpr float kUnderside = 35.0f;  // the bundle's underside below its centre
constexpr std::uint32_t kBundleGrey = 0xFFA0A0A0;

// Both sprites take the bundle's spin, so ball and shadow turn together. The caller sets scale and
// colour, then hands the sprite to the effect manager.
SpriteEffect* BundleSprite(const WrapperObject& b, float x, float y, float z) {
    auto* e = new SpriteEffect();
    e->sheetIndex = 0;
    e->animIndex = 17;
    e->flip = b.facingRight;
    e->x = x;
    e->y = y;
    e->z = z;
    e->life = 1;
    e->fadeStart = 2;
    e->soundFrame = -1;
    e->transform->angle = b.spin;
    e->transform->pivotX = 126.0f;
    e->transform->pivotY = 126.0f;
    return e;
}

}  // namespace

// Gives -1 when there is no item, as after Burst has released it.
int WrapperObject::InnerCell() const {
    if (!inner) return -1;
    return inner->kind == 6 && inner->power == 11 ? 11 : inner->kind;
}

void WrapperObject::Emit() {
    lastX = x;
    lastY = y;
    lastZ = z;
    EffectManager* effects = GetEffectManager();
    SpriteEffect* body = BundleSprite(*this, x, y, z);
    body->transform->scaleX = body->transform->scaleY = 0.47f;
    body->colour = kBundleGrey;
    effects->Add(body);

    // The ground is probed 6 to the right and then 6 to the left of the centre, so the bundle
    // stays up while either side has floor. The probe's vy then serves as the distance down to the
    // floor and places the shadow.
    StageSet* stage = GetStageSet();
    CollisionBody probe;
    MakeBody(probe, static_cast<float>(bodyRect[2]), 0.0f);
    probe.x = x + 6.0f;
    probe.vx = probe.vz = 0.0f;
    probe.vy = 1000.0f;
    bool floor = !stage->IsAirborne(probe);
    if (!floor) {
        probe.x = x - 6.0f;
        floor = !stage->IsAirborne(probe);
    }
    // With no floor on either side the bundle starts to fall at the next Move. Returning here
    // leaves out both the shadow and the base class's Emit for this frame.
    if (!floor) {
        offGround = 1;
        return;
    }
    SpriteEffect* shadow = BundleSprite(*this, x, y + probe.vy - 5.0f, z + 17.0f);
    shadow->lowerLayer = 1;
    shadow->transform->scaleX = 0.4f;
    shadow->transform->scaleY = 0.125f;
    shadow->transform->order = 1;
    shadow->blendMode = BLEND_DARKEN;
    shadow->drawFlags = DRAW_CENTER_X | DRAW_BOTTOM;
    shadow->colour = 0xFF989898;
    effects->Add(shadow);
    FieldObject::Emit();
}

bool WrapperObject::Move() {
    StageSet* stage = GetStageSet();
    // The launch belongs to the first step only; age is counted up at the end of a normal step.
    if (age == 0) {
        offGround = 1;
        if (launchPending) LaunchStep(24.0f, -8.0f, static_cast<float>(bodyRect[2]));
    }
    // The airborne flag is used up here: it becomes offGround, which is what the rest of this
    // class tests.
    if (airborne) {
        offGround = 1;
        inFlight = 1;
        airborne = 0;
    }
    if (offGround)
        vy += 0.2f;
    else
        vx *= 0.97f;

    CollisionBody body;
    MakeBody(body, static_cast<float>(bodyRect[2]), bounces < 2 ? 10.0f - 5.0f * bounces : 0.0f);
    const float wanted = body.vx;
    // HitWalls may cut body.vx short, and a changed value is how a wall is noticed. This frame
    // still moves by the shortened body.vx; the reversed vx, at 80 %, counts from the next frame.
    stage->HitWalls(body);
    if (body.vx != wanted) vx *= -0.8f;

    if (offGround) {
        // The floor is tested at the underside rather than the centre, so the offset is added for
        // the test and taken off again below, or by y when the bundle comes to rest.
        body.vy += kUnderside;
        if (FloorContact(body)) {
            // Only the first landing wears the bundle, say from 8 to 6.
            if (bounces == 0) durability = static_cast<std::int16_t>(durability - 2);
            ++bounces;
            // The third contact ends the bouncing. The spin is saved around Rest so the bundle
            // keeps the angle it landed at. This return comes before the durability check, so a
            // burst would wait for the next Move.
            if (bounces >= 3) {
                const float keepSpin = spin;
                attackOn = 0;
                offGround = 0;
                Rest(body, true);
                spin = keepSpin;
                y -= kUnderside;
                return true;
            }
            vx *= 0.6f;
            vy *= -0.3f;
            // Tames only very hard landings: falling at 30 gives -9, which becomes -8.1, while
            // falling at 20 gives -6 and is left alone.
            if (vy < -8.0f) vy *= 0.9f;
        }
        body.vy -= kUnderside;
    }

    // Tested before the position changes, so the pieces and the item start where the bundle was
    // last.
    if (durability <= 0) {
        Burst();
        return false;
    }

    // The bundle strikes only at a sideways speed of 1 or more; a slower roll is harmless.
    attackOn = std::fabs(vx) >= 1.0f ? 1 : 0;
    if (std::fabs(vx) <= 0.2f && !offGround) inFlight = 0;
    x += body.vx;
    y += body.vy;
    z += body.vz;
    const float speed = std::fabs(vx);
    // The turn grows in steps with speed: at 1.0 it is 4 times kFieldDegree a frame.
    const float step = speed > 1.2f ? 5.0f : speed > 0.9f ? 4.0f : speed > 0.6f ? 3.0f : speed > 0.3f ? 2.0f : 1.0f;
    spin += (vx > 0.0f ? step : -step) * kFieldDegree;
    ++age;
    return true;
}

void WrapperObject::Burst() {
    EffectManager* effects = GetEffectManager();
    constexpr int kRingPieces[3] = {5, 4, 3};
    for (int r = 0; r < 3; ++r) {
        for (int n = 0; n < kRingPieces[r]; ++n) {
            auto* piece = new SpriteEffect();
            piece->sheetIndex = 0;
            piece->animIndex = static_cast<std::int16_t>(18 + hm::rand() % 3);
            piece->flip = facingRight;
            piece->x = x;
            piece->y = y;
            piece->z = z;
            piece->life = static_cast<std::int16_t>(10 + hm::rand() % 20);
            // A piece lives 10 to 29 frames and fades over its last 10.
            piece->fadeStart = static_cast<std::int16_t>(piece->life - 10);
            piece->velocity[0] = 5.0f - 0.1f * static_cast<float>(hm::rand() % 100);
            // Up is negative. The random part adds 0 to 2.9, so ring 0 starts between -4 and -1.1
            // and ring 2 between -3 and -0.1: every piece first flies upward.
            piece->velocity[1] = 0.1f * static_cast<float>(hm::rand() % 30) + 0.5f * static_cast<float>(r) - 4.0f;
            piece->acceleration[1] = 0.05f;
            piece->transform->scaleX = piece->transform->scaleY = 0.2625f * static_cast<float>(r);
            piece->transform->angle = static_cast<float>(hm::rand() % 360);
            piece->spin = static_cast<float>(15 + hm::rand() % 15) * kFieldDegree;
            piece->transform->pivotX = 62.0f;
            piece->transform->pivotY = 62.0f;
            piece->colour = kBundleGrey;
            piece->soundFrame = -1;
            effects->Add(piece);
        }
    }
    if (inner) {
        // Ownership leaves the bundle here and passes to the list. From now on inner is null,
        // which the drawing methods test for. The item pops up from the burst and cannot be picked
        // up at first.
        FieldObject* item = inner.release();
        item->x = x;
        item->y = y - 1.0f;
        item->z = z;
        item->vx = 0.0f;
        item->vy = -2.5f;
        item->vz = 0.0f;
        item->inFlight = 1;
        item->airborne = 1;
        item->pickable = 0;
        item->launchPending = 0;
        GetFieldObjectList()->Add(item);
    }
    GetSoundEffectBank()->PlayEffect(19, 0);
}

void WrapperObject::BounceOffAttacks() {
    if (offGround) return;
    FieldObject::BounceOffAttacks();
    const std::int32_t cx = hm::Trunc(x), cy = hm::Trunc(y);
    const std::int32_t rect[4] = {cx - bodyRect[2] - 12, cy + bodyRect[1] - 12, cx - bodyRect[0] + 12,
                                  cy + bodyRect[3] + 12};
    bool pushed = false;
    for (AttackBox* box = GetAttackList()->first; box; box = box->next) {
        // Boxes from the bundle's own, or from the last one that pushed it,
        // on were made before it moved away from them.
        if (box->attackId == attackId || (lastHitId != 0 && box->attackId == lastHitId)) break;
        if (!box->Hits(rect, z)) continue;
        // A knockX of 2 adds 5 to the speed. A box marked wrapper pushes away from its own centre,
        // other boxes push the way they face.
        const float push = 2.5f * box->knockX;
        if (box->wrapper)
            vx += (box->x0 + box->x1) * 0.5f < x ? push : -push;
        else
            vx += box->facingRight ? push : -push;
        attackOn = 0;
        owner = box->owner;
        inFlight = 1;
        Spark();
        durability = static_cast<std::int16_t>(durability - 1);
        // The loop tests this id too, so a following box of the same attack ends the scan and does
        // not wear the bundle again.
        if (box->attackId != 0) lastHitId = box->attackId;
        pushed = true;
    }
    // However many boxes pushed, one new id is taken, after the scan that still compares with the
    // old one.
    if (pushed) attackId = GetAttackList()->NextId();
}

void WrapperObject::CheckOwnAttack() {
    // A speed of 2.0 falls to 1.0 and then 0.5, at which Move turns the attack off.
    if (GetAttackList()->HasActive(attackId)) vx *= 0.5f;
}

void WrapperObject::OnStrike() {
    // A fresh bundle lasts two strikes: 8 to 4, then 4 to 0.
    durability = static_cast<std::int16_t>(durability - 4);
    if (durability <= 0) spent = 1;
}

// Draws only the item inside, turned by the bundle's spin; the ball around it is the sprite from
// Emit.
void WrapperObject::Draw(const Camera& camera, std::uint32_t colour) {
    if (hidden || !inner) return;
    const SpriteCell* cell = CellOf(inner->sheet, InnerCell());
    if (!cell) return;
    const SpriteSource source = {cell->x, cell->y, cell->w, cell->h, 0xFFFFFFFF, inner->sheet->width,
                                 inner->sheet->height};
    SpriteTransform t = transform;
    t.pivotX = cell->w * 0.5f;
    t.pivotY = cell->h * 0.5f;
    t.angle = spin;
    const int flags = DRAW_CENTER_X | DRAW_CENTER_Y | (facingRight ? 0 : DRAW_MIRROR_X);
    DrawSprite(camera, 0.0f, source, t, flags, colour);
}

void WrapperObject::DrawSprite(const Camera& camera, float lift, const SpriteSource& source,
                               const SpriteTransform& transform, int flags, std::uint32_t colour) {
    if (!inner || !inner->sheet) return;
    const SpriteSheet& art = *inner->sheet;
    SpriteSource s = source;
    s.colour = Glow(colour);
    SpriteRenderer* renderer = GetSpriteRenderer();
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    if (colourOp != 0) SetColourOp(colourOp);
    // The position noted in Emit is used, not x and y, which Move may have changed since;
    // otherwise the item would slip out of its ball.
    const float sx = -camera.x + kPlayAreaLeft, sy = lastZ - camera.y + kPlayAreaTop - lift;
    renderer->DrawSprite(device, s, art.texture, lastX + sx, lastY + sy, lastZ, &transform, flags);
    if (inner->kind == 6) {
        const bool strong = inner->power == 11;
        if (const SpriteCell* tail = CellOf(&art, strong ? 13 : 12)) {
            // The streamer hangs at the bundle's turn, without lagging.
            const float side = facingRight ? 1.0f : -1.0f;
            const float a = (strong ? 2.0f : 12.0f) * side, b = (strong ? 0.0f : 16.0f) * side;
            const float c = strong ? 1.0f : 2.0f, d = (strong ? 2.0f : 3.0f) * side, e = strong ? 1.0f : 2.0f;
            SpriteTransform st = transform;
            st.pivotX = tail->w * 0.5f + a;
            st.pivotY = tail->h * 0.5f - e;
            st.angle = spin;
            // The anchor circles with the spin. Facing right without power 11, b is 16: at no turn
            // the offset is just (3, 2), at a quarter turn it is (-13, 18).
            const float ax = lastX + d + b * (std::cos(spin) - 1.0f);
            const float ay = lastY + c + b * std::sin(spin);
            const SpriteSource streamer = {tail->x, tail->y, tail->w, tail->h, s.colour, art.width, art.height};
            renderer->DrawSprite(device, streamer, art.texture, ax + sx, ay + sy, lastZ, &st, flags);
        }
    }
    // The device keeps its colour operation, so it is set back for whatever is drawn next.
    if (colourOp != 0) SetColourOp(D3DTOP_MODULATE);
}

void WrapperObject::DrawShadow(const Camera& camera, std::uint32_t colour) {
    if (hidden || !inner) return;
    DrawShadowCell(camera, inner->sheet, InnerCell(), colour, 1.0f, true);
}
