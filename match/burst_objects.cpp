/*
 * Flies an orb that splits into fragments, a wave that speeds up until it fades or bursts, a wave
 * that turns at walls, and four thrown shards. The makers at the end build them from the thrower's
 * state and add them to the field. Strikes and foreign boxes leave marks such as `finished`,
 * `bursting`, `fadeStep` and `hold`, which Move then acts on; a false from Move ends the object.
 * Negative vy points up.
 */
#include "match/burst_objects.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"

using namespace moveobj;

namespace {

// By size: the fragments' animation of an orb, and of a wave its damage,
// the age its fade starts at and the tokens a strike showers.
constexpr std::int16_t kFragmentAnimation[3] = {2, 3, 5};
constexpr float kWaveDamage[4] = {20.0f, 24.0f, 28.0f, 32.0f};
constexpr std::int16_t kWaveFadeAge[4] = {17, 21, 27, 35};
constexpr int kWaveTokens[4] = {2, 2, 3, 3};

// Keeps a table index in range: a size of 7 with last 3 reads entry 3, and a negative one reads
// entry 0.
int Clamped(int i, int last) { return std::clamp(i, 0, last); }

void SetRect(FieldObject& o, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    o.bodyRect[0] = l;
    o.bodyRect[1] = t;
    o.bodyRect[2] = r;
    o.bodyRect[3] = b;
}

}  // namespace

void SheetCheckedObject::Draw(const Camera& camera, std::uint32_t colour) {
    if (KeepSheet(*this)) AnimatedFieldObject::Draw(camera, colour);
}

void SheetCheckedObject::DrawOverlay(const Camera& camera, std::uint32_t colour) {
    if (KeepSheet(*this)) AnimatedFieldObject::DrawOverlay(camera, colour);
}

// ---- lufti's orb ------------------------------------------------------------------

LuftiBurstObject::LuftiBurstObject() { hidden = 0; }

void LuftiBurstObject::CheckOwnAttack() {
    if (!OwnBoxStruck(*this)) return;
    finished = 1;
    ShowerPickups(*this, animSet, 2, 9);
}

void LuftiBurstObject::Burst() {
    const std::int16_t animation = kFragmentAnimation[Clamped(sizeIndex, 2)];
    // Five fragments at 30, 60, 90, 120 and 150 degrees, each up to 4 more. The sines are
    // positive, so they set off downward, spread to both sides.
    for (int c = 30; c <= 150; c += 30) {
        const int r1 = hm::rand();
        const int r2 = hm::rand();
        const int r3 = hm::rand();
        const int r4 = hm::rand();
        const int r5 = hm::rand();
        const int r6 = hm::rand();
        const float a = static_cast<float>(c + r1 % 5) * kDegree;
        const float f1 = static_cast<float>(r2 % 20 - r3 % 20) * 0.01f + 1.0f;
        const float f2 = static_cast<float>(r4 % 20 - r5 % 20) * 0.01f + 1.0f;
        auto* f = new LuftiBurstObject();
        f->kind = kind;
        f->x = x;
        f->y = y;
        f->z = z;
        f->facingRight = facingRight;
        f->transform = transform;
        f->owner = owner;
        f->damage = damage;
        f->animSet = animSet;
        f->inFlight = 1;
        f->attackId = GetAttackList()->NextId();
        f->guardClass = 2;
        // Move adds 0.12 before the first flight step, and this takes it off beforehand: at 90
        // degrees with a factor of 1, vy starts at 0.88 and the first step uses 1.
        f->vy = f1 * std::sin(a) - 0.12f;
        f->vx = f2 * std::cos(a);
        f->vz = std::sin(static_cast<float>(r6 % 360) * kDegree) * 0.24f;
        f->fragment = 1;
        f->attackOn = 1;
        SetRect(*f, -3, -3, 3, 3);
        f->animIndex = animation;
        f->id = NextFieldId();
        AddToField(f);
    }
}

bool LuftiBurstObject::Move() {
    if (finished) return false;
    // The fragment mark keeps fragments, which are objects of the same class, from splitting
    // again.
    if (!fragment && age >= 33) {
        Burst();
        return false;
    }
    if (fragment) vy += 0.12f;
    return AnimatedFieldObject::Move();
}

// ---- lufti's wave --------------------------------------------------------------------

LuftiMoveObject::LuftiMoveObject() { hidden = 0; }

void LuftiMoveObject::CheckOwnAttack() {
    if (!OwnBoxStruck(*this)) return;
    airborne = 1;
    attackOn = 0;
    bursting = 1;
    ShowerPickups(*this, animSet, special ? 4 : kWaveTokens[Clamped(sizeIndex, 3)], 9);
}

void LuftiMoveObject::BounceOffAttacks() {
    if (!boxOut) return;
    for (AttackBox* box = GetAttackList()->first; box; box = box->next) {
        if (box->owner == owner || !box->Hits(worldRect, z)) continue;
        if (box->reflects) {
            vx = -vx;
            vy = 0.0f;
            transform.angle = 0.0f;
            owner = box->owner;
            // Move accelerates toward the facing, so this has to turn along with vx; otherwise the
            // wave would be pulled back the way it came.
            facingRight = !facingRight;
            return;
        }
        if (guardClass == 2 && box->guardClass <= 0) continue;
        Knock(*box);
        fadeStep = 1;
    }
}

bool LuftiMoveObject::Move() {
    if (fadeStep != 0) {
        if (fadeStep >= 5) return false;
        attackOn = 0;
        // Steps 1 to 4 give alpha 128, 96, 64 and 32, and the Move after that removes the wave.
        // Its attack is off from the first of them.
        const auto alpha = static_cast<std::uint32_t>(160 - 32 * fadeStep);
        colour = alpha << 24 | 0xFFFFFFu;
        ++fadeStep;
    }
    // A burst marked by a strike, a wall or a floor is carried out here on the following Move,
    // ahead of the flight code. The object itself is shifted first, so both effects made from it
    // share the new place.
    if (bursting) {
        y -= 16.0f;
        z += 16.0f;
        for (float grow : {0.12f, 0.06f})
            AddEffect(*this, animSet,
                      {.anim = 0, .life = 6, .fadeStart = 0, .scaleX = transform.scaleX, .scaleY = transform.scaleY,
                       .scaleVelocityX = grow, .scaleVelocityY = grow, .angle = transform.angle,
                       .pivotX = transform.pivotX, .pivotY = transform.pivotY});
        return false;
    }
    if (age == kWaveFadeAge[Clamped(sizeIndex, 3)]) fadeStep = 1;
    if (facingRight) {
        // The maker starts the wave at 0.4 against its facing, so the first step turns -0.4 into
        // 0.2, and it then gains 0.6 a step. The turning changes by one degree a step, up to 15.
        vx += 0.6f;
        if (spinRate > -15) --spinRate;
    } else {
        vx -= 0.6f;
        if (spinRate < 15) ++spinRate;
    }
    vy *= 0.9f;
    CollisionBody body = Body(*this, static_cast<float>(bodyRect[2]), static_cast<float>(bodyRect[3]));
    // Walls count from age 10 and not during the fade, while a floor bursts the wave at any age.
    // WallsTurned stands first in the test so that it runs in either case before MoveBy takes the
    // body.
    if (WallsTurned(body) && age >= 10 && fadeStep == 0) bursting = 1;
    if (FloorCaught(body, true)) bursting = 1;
    MoveBy(*this, body);
    ++age;
    transform.angle += static_cast<float>(spinRate) * kDegree;
    return true;
}

void LuftiMoveObject::PutAttackBox() {
    AttackBox* box = MakeOwnBox();
    box->knockDown = 1;
    box->reaction = 3;
    box->knockX = 1.6f;
    box->knockY = -5.4f;
    box->poison = 0;
    AddOwnBox(box);
}

// ---- ximora's wave -------------------------------------------------------------------

XimoraMoveObject::XimoraMoveObject() { hidden = 0; }

// The speed in x and z is kept: sine and cosine of the heading share the old length out between vx
// and vz. xSign picks the side, the turn of 70 degrees follows the facing from before the flip,
// and bouncesLeft stops falling at 1, level at 0.
void XimoraMoveObject::Turn(float xSign) {
    // The heading is kept in `spin`.
    const float s = std::sqrt(vx * vx + vz * vz);
    spin += facingRight ? 70.0f * kDegree : -70.0f * kDegree;
    facingRight = !facingRight;
    vx = xSign * s * std::sin(spin);
    vz = s * std::cos(spin);
    bouncesLeft = static_cast<std::int16_t>(std::max(1, bouncesLeft - 1));
    level = static_cast<std::int16_t>(std::max(0, level - 1));
}

void XimoraMoveObject::Nudge() {
    // Changes the heading but not vx and vz, so the correction of 35 degrees near either side
    // shows at the next Turn.
    if (x > 84.0f && x < 186.0f) spin -= 35.0f * kDegree;
    else if (x > 568.0f && x < 671.0f) spin += 35.0f * kDegree;
}

void XimoraMoveObject::Launch() {
    const float half = static_cast<float>(bodyRect[2]);
    const float height = static_cast<float>(bodyRect[3]);
    CollisionBody a = Push(*this, Ahead(*this, 34.0f), 0.0f, -16.0f, half, height);
    float bx = Ahead(*this, 34.0f);
    if (WallsTurned(a, true)) {
        // A wall right behind: turn before setting off.
        MoveBy(*this, a);
        // This push has already been applied; it is zeroed so that the MoveBy below does not apply
        // it a second time.
        a.vx = a.vy = a.vz = 0.0f;
        z += 15.0f;
        Turn(1.0f);
        // Turn has flipped the facing, so the minus keeps the second push in the first direction,
        // now 49 instead of 34.
        bx = -Ahead(*this, 49.0f);
    }
    MoveBy(*this, a);
    x += Ahead(*this, 15.0f);
    CollisionBody b = Push(*this, bx, 0.0f, 0.0f, half, height);
    if (WallsTurned(b)) {
        // A wall in front: step back off it and turn at once.
        x -= b.vx;
        y -= b.vy;
        z -= b.vz;
        b.vx = b.vy = b.vz = 0.0f;
        x -= Ahead(*this, half + 5.0f);
        Turn(-1.0f);
        Nudge();
    }
    MoveBy(*this, b);
    launchPending = 0;
}

bool XimoraMoveObject::Move() {
    if (age == 0 && launchPending) Launch();
    const float half = static_cast<float>(bodyRect[2]);
    const float height = static_cast<float>(bodyRect[3]);
    // The step is taken in two pushes, across and then in depth, so that Move can tell which kind
    // of wall was met and choose the sign for Turn. The second is built after the first has
    // turned, so it uses the new vz.
    CollisionBody across = Push(*this, vx, vy, 0.0f, half, height);
    if (WallsTurned(across)) {
        MoveBy(*this, across);
        across.vx = across.vy = across.vz = 0.0f;
        Turn(-1.0f);
        Nudge();
        // A new id, with the count of strikes reset, starts the wave afresh after a turn; strikes
        // booked under the old id no longer answer HasActive.
        attackId = GetAttackList()->NextId();
        strikes = 0;
    }
    if (hold <= 0) MoveBy(*this, across);
    CollisionBody deep = Push(*this, 0.0f, vy, vz, half, height);
    if (WallsTurned(deep, true)) {
        MoveBy(*this, deep);
        deep.vx = deep.vy = deep.vz = 0.0f;
        Turn(1.0f);
        attackId = GetAttackList()->NextId();
        strikes = 0;
    }
    if (hold <= 0) MoveBy(*this, deep);
    if (hold > 0) --hold;
    ++age;
    return true;
}

void XimoraMoveObject::CheckOwnAttack() {
    if (!GetAttackList()->HasActive(attackId)) return;
    ++strikes;
    // With bouncesLeft 3 the first two strikes hold the wave still for 4 Moves and the third gives
    // -1. At -1 it travels on, but PutAttackBox, which needs 0, puts out no further box.
    hold = static_cast<std::int16_t>(strikes < bouncesLeft ? 4 : -1);
    ShowerPickups(*this, animSet, 2, 6);
}

void XimoraMoveObject::BounceOffAttacks() {}

void XimoraMoveObject::PutAttackBox() {
    if (hold != 0) return;
    AttackBox* box = MakeOwnBox();
    // Widens the box by 0, 4 or 8 on either side. The maker does not cap the level, so a wave of
    // level 4 keeps the full 8 until its third turn.
    const float w = 4.0f * static_cast<float>(Clamped(level, 2));
    box->vulnerableBonus = 5.0f;
    box->wrapper = 1;
    box->knockX = 2.0f;
    box->knockY = -2.0f;
    box->x0 -= w;
    box->x1 += w;
    AddOwnBox(box);
}

void XimoraMoveObject::DrawLayers(const Camera& camera, std::uint32_t tint, int blendMode, bool ground) {
    const int top = Clamped(level, 2);
    for (int i = 0; i <= top; ++i) DrawAnimFrame(*this, camera, i, tint, transform, drawFlags, blendMode, ground);
}

void XimoraMoveObject::DrawOverlay(const Camera& camera, std::uint32_t) {
    if (KeepSheet(*this) && overlayPass) DrawLayers(camera, colour, BLEND_ADD, false);
}

void XimoraMoveObject::DrawShadow(const Camera& camera, std::uint32_t) {
    float drop = 0.0f;
    if (KeepSheet(*this) && overlayPass && FloorBelow(*this, &drop)) DrawLayers(camera, 0xFF808080u, BLEND_DARKEN, true);
}

// ---- the shards ---------------------------------------------------------------------------

ShatterObject::ShatterObject() { hidden = 0; }

void ShatterObject::Shatter() {
    for (int k = 0; k < 4; ++k) {
        const int r = hm::rand();
        GetEffectManager()->Spawn(18 + r % 3, x, y, z, facingRight, -1, 2, 0);
    }
}

bool ShatterObject::Move() {
    if (!attackOn) {
        Shatter();
        return false;
    }
    // Without `airborne` a shard keeps its vertical speed through age 6, then gains 0.4 a step.
    if (airborne) vy += 0.25f;
    else if (age >= 7) vy += 0.4f;
    CollisionBody body = Body(*this, static_cast<float>(bodyRect[2]), static_cast<float>(bodyRect[3]), 15.0f);
    if (WallsTurned(body)) {
        facingRight = !facingRight;
        if (airborne) {
            vx = -vx * 0.6f;
        } else {
            vx = Ahead(*this, 2.0f);
            vy = -1.5f;
            airborne = 1;
            attackOn = 0;
        }
    }
    if (FloorCaught(body, true)) {
        Shatter();
        GetSoundEffectBank()->PlayEffect(19, 0);
        return false;
    }
    MoveBy(*this, body);
    ++age;
    transform.angle += spin;
    return true;
}

void ShatterObject::DrawShadow(const Camera& camera, std::uint32_t colour) {
    float drop = 0.0f;
    if (KeepSheet(*this) && overlayPass && FloorBelow(*this, &drop)) {
        SpriteTransform t = transform;
        t.scaleY *= 0.4f;
        t.order = 1;
        // The shadow weakens with height: white starts from 200 and another colour from its own
        // alpha, less the whole part of |y|. For white, y -50.7 gives 150 and so the grey
        // 0xFF969696; from a height of 200 it is 0.
        const int alpha = colour == 0xFFFFFFFFu ? 200 : static_cast<int>(colour >> 24);
        const auto v = static_cast<std::uint32_t>(std::max(0, alpha - hm::Trunc(std::fabs(y))));
        DrawAnimFrame(*this, camera, animIndex, 0xFF000000u | v << 16 | v << 8 | v, t, drawFlags, BLEND_DARKEN, true);
    }
}

// ---- the makers ---------------------------------------------------------------------------

namespace moveobj {

LuftiBurstObject* RaiseLuftiOrb(int player, int sizeIndex) {
    MotionState s;
    PlayerRecord* record = Thrower(player, &s);
    if (!record) return nullptr;
    auto* o = new LuftiBurstObject();
    o->kind = 50;
    FromThrower(*o, *record, s);
    o->throwLevel = 0;
    o->sizeIndex = static_cast<std::int16_t>(Clamped(sizeIndex, 2));
    o->x = s.x + Ahead(*o, 48.0f);
    o->y = s.y - 16.0f;
    o->z = s.z;
    o->vy = -4.5f;
    const CharaBehaviour* behaviour = GetPlayerManager()->GetBehaviour(player);
    // A player without a behaviour gives damage 0; 10 points give 15. The orb itself has its
    // attack off and id -1, and hands this damage to its fragments.
    const int points = behaviour ? behaviour->AttackPointsB(record->profile.ratings[0], s, 0, 0) : 0;
    o->damage = 1.5f * static_cast<float>(points);
    o->animIndex = 4;
    o->transform.scaleX = o->transform.scaleY = 0.5f;
    o->transform.angle = 0.0f;
    o->transform.pivotX = o->transform.pivotY = 32.0f;
    o->inFlight = 1;
    o->attackOn = 0;
    o->attackId = -1;
    o->guardClass = 0;
    o->animSet = record->effectSheet.get();
    AddToField(o);
    return o;
}

LuftiMoveObject* SendLuftiWave(int player, int sizeIndex, bool special, std::int16_t attackId) {
    MotionState s;
    PlayerRecord* record = Thrower(player, &s);
    if (!record) return nullptr;
    const int n = Clamped(sizeIndex, 3);
    auto* o = new LuftiMoveObject();
    o->kind = 50;
    FromThrower(*o, *record, s);
    o->throwLevel = 0;
    o->sizeIndex = static_cast<std::int16_t>(n);
    o->special = special;
    // The body reaches 8, 14, 20 or 26 each way for sizes 0 to 3.
    const std::int32_t r = 8 + 6 * n;
    SetRect(*o, -r, -r, r, r);
    o->guardClass = 1;
    o->damage = kWaveDamage[n];
    o->inFlight = o->attackOn = 1;
    o->attackId = attackId;
    o->animIndex = 0;
    o->x = s.x + Ahead(*o, -4.0f);
    o->y = s.y - 82.0f;
    o->z = s.z;
    o->vx = Ahead(*o, -0.4f);
    o->vy = 5.5f;
    o->transform.scaleX = o->transform.scaleY = 0.8f;
    o->transform.angle = 0.0f;
    o->transform.pivotX = o->transform.pivotY = 64.0f;
    o->animSet = record->effectSheet.get();
    o->id = NextFieldId();
    AddToField(o);
    return o;
}

XimoraMoveObject* SendXimoraWave(int player, int level) {
    MotionState s;
    PlayerRecord* record = Thrower(player, &s);
    if (!record) return nullptr;
    auto* o = new XimoraMoveObject();
    o->kind = 50;
    FromThrower(*o, *record, s);
    o->guardClass = 0;
    SetRect(*o, -15, -9, 15, 9);
    o->damage = 20.0f;
    o->vz = -5.0f;
    o->x = s.x;
    o->y = s.y - 20.0f;
    o->z = s.z;
    o->transform.scaleX = 0.5f;
    o->transform.scaleY = 0.19f;
    o->inFlight = o->attackOn = o->launchPending = 1;
    o->attackId = GetAttackList()->NextId();
    o->level = static_cast<std::int16_t>(level);
    o->animSet = record->effectSheet.get();
    o->id = NextFieldId();
    AddToField(o);
    return o;
}

void ThrowShards(int player) {
    MotionState s;
    PlayerRecord* record = Thrower(player, &s);
    if (!record) return;
    EffectManager* effects = GetEffectManager();
    for (int k = 0; k < 4; ++k) {
        auto* o = new ShatterObject();
        o->kind = 50;
        SetRect(*o, -8, -8, 8, 8);
        o->guardClass = 2;
        o->damage = 20.0f;
        o->attackId = GetAttackList()->NextId();
        o->attackOn = 1;
        o->special = 1;
        o->inFlight = 1;
        const int r1 = hm::rand();
        o->animIndex = static_cast<std::int16_t>(18 + r1 % 3);
        o->x = s.x;
        o->y = s.y - 4.0f;
        o->z = s.z;
        const int r2 = hm::rand();
        // vx runs from -3.9 to 4, vy from -8.4 to -4.5 and vz from -1.9 to 2, so the shards go up
        // and scatter both across and in depth.
        o->vx = 4.0f - 0.1f * static_cast<float>(r2 % 80);
        const int r3 = hm::rand();
        o->vy = -4.5f - 0.1f * static_cast<float>(r3 % 40);
        o->spin = 0.13962622f;
        const int r4 = hm::rand();
        o->vz = 2.0f - 0.1f * static_cast<float>(r4 % 40);
        hm::rand();  // drawn and dropped
        const int r6 = hm::rand();
        o->transform.angle = static_cast<float>(r6 % 360) * kDegree;
        o->transform.scaleX = o->transform.scaleY = 0.5f;
        o->transform.pivotX = o->transform.pivotY = 62.0f;
        o->owner = record->profile.playerIndex;
        // Without a loaded sheet the shard is still added to the field, with a null animSet.
        o->animSet = effects->sheets ? effects->sheets.get() : nullptr;
        o->id = NextFieldId();
        AddToField(o);
    }
}

}  // namespace moveobj
