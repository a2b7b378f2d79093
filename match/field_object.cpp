// The field object base: its frame, its fall and bounces, its attack box,
// the knocks it takes, its smoke, and its drawing with a shadow.
#include "match/field_object.h"

#include <algorithm>
#include <cmath>

#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_sheet.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"

namespace {

void SetFilter(DWORD filter) { GetSpriteRenderer()->SetTextureFilter(GetGraphicsDevice()->device, 0, filter); }

std::uint32_t Channel(std::uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

std::uint32_t Clamp255(int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); }

}  // namespace

FieldObject::~FieldObject() = default;

// Only the neighbours are patched. Whoever keeps a pointer to the first object of the chain has to
// move it on before the links are cleared here.
void FieldObject::Unlink() {
    if (prev) prev->next = next;
    if (next) next->prev = prev;
    next = nullptr;
    prev = nullptr;
}

const SpriteCell* FieldObject::CellOf(const SpriteSheet* art, int cell) {
    if (!art || !art->cells || cell < 0 || cell >= art->cellCount) return nullptr;
    return &art->cells[cell];
}

EffectSheet* FieldObject::OwnSheets() const {
    if (!effectSheet) return nullptr;
    // The sheets belong to the maker's record, which a new match renews:
    // an object that outlived them falls back on the manager's sheets.
    PlayerRecord* record = GetPlayerManager()->GetRecord(owner);
    // The stored pointer is only compared with the record's current sheets, never followed, so a
    // pointer to freed sheets does no harm here.
    if (!record || record->effectSheet.get() != effectSheet) return nullptr;
    return effectSheet;
}

// The body is reset first, so nothing from an earlier test carries over. The stage calls shorten
// its motion rather than the object's speed, which is why callers move the position by body.vx, vy
// and vz afterwards.
void FieldObject::MakeBody(CollisionBody& body, float halfWidth, float footOffset) const {
    body = CollisionBody{};
    body.x = x;
    body.y = y;
    body.z = z;
    body.vx = vx;
    body.vy = vy;
    body.vz = vz;
    body.halfWidth = halfWidth;
    body.height = static_cast<float>(bodyRect[3]);
    body.tall = 1;
    body.footOffset = footOffset;
}

// Only the position moves; the object's own vx and vy stay as the throw set them. Clearing
// launchPending makes the step happen once per launch.
void FieldObject::LaunchStep(float dx, float dy, float halfWidth) {
    CollisionBody body;
    MakeBody(body, halfWidth, 0.0f);
    body.vx = Toward(dx);
    body.vy = dy;
    body.vz = 0.0f;
    GetStageSet()->HitWalls(body);
    x += body.vx;
    y += body.vy;
    z += body.vz;
    launchPending = 0;
}

void FieldObject::SetColourOp(std::int32_t op) {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    if (device) device->SetTextureStageState(0, D3DTSS_COLOROP, static_cast<DWORD>(op));
}

// The quad floors are tried only when the first test finds nothing. Either test may cut the body's
// motion down to the contact, and Rest and StandardMove then use that motion.
bool FieldObject::FloorContact(CollisionBody& body, std::uint16_t* slope) {
    StageSet* stage = GetStageSet();
    if (!stage->IsAirborne(body)) return true;
    return stage->HitQuadFloors(body, slope);
}

void FieldObject::Rest(const CollisionBody& body, bool upsideDown) {
    vx = vy = vz = 0.0f;
    inFlight = 0;
    pickable = 1;
    transform.angle = 0.0f;
    transform.pivotX = 0.0f;
    transform.pivotY = 0.0f;
    // The spin must be read before it is cleared below. A turn of 200 degrees leaves the object
    // upside down; 450 degrees wraps to 90 and leaves it upright.
    if (upsideDown && spin != 0.0f) {
        const int d = std::abs(hm::Trunc(spin / kFieldDegree) % 360);
        if (d > 90 && d <= 270) transform.angle = -3.14159f;
    }
    spin = 0.0f;
    x += body.vx;
    y += body.vy;
    z += body.vz;
    airborne = 0;
}

// The old vy picks the speed, so vx has to be set before vy is overwritten. With attackOn cleared,
// Update puts out no further box for this throw.
void FieldObject::Hop() {
    vx = Toward(vy == 0.0f ? 1.0f : 2.0f);
    vy = -2.5f;
    airborne = 1;
    attackOn = 0;
}

// The facing flips first, so the second line works with the new direction. The vertical speed is
// folded into the horizontal: flying left at vx -8 with vy 2 becomes vx 10 to the right. Taking
// the box's owner makes later knock passes skip that player's boxes.
void FieldObject::Reflect(const AttackBox& box) {
    owner = box.owner;
    facingRight = facingRight ? 0 : 1;
    vx = facingRight ? -vx + vy : -vx - vy;
    vy = 0.0f;
    transform.angle = 0.0f;
    skyStrike = 0;
}

// The facing has to flip before Hop, which takes its direction from it; in the other order the
// object would hop on the way it was going.
void FieldObject::Knock(AttackBox& box) {
    facingRight = facingRight ? 0 : 1;
    Hop();
    Spark();
    box.struckObject = 1;
}

// A straight throw drops its speed and hops away at 2, using the facing just flipped. An object
// already falling or bouncing keeps 60 percent of its reversed speed and its attack state.
void FieldObject::TurnAtWall() {
    vx = -vx;
    facingRight = facingRight ? 0 : 1;
    if (!airborne) {
        vx = Toward(2.0f);
        vy = -1.5f;
        airborne = 1;
        attackOn = 0;
    } else {
        vx *= 0.6f;
    }
}

void FieldObject::Spark() const {
    GetEffectManager()->Spawn(power < 18 ? 0 : 1, x, y, z, facingRight, -1, 0, 0);
}

// The timer counts down before the test, and zero gives no puff: a timer set to 60 smokes at 40
// and 20 only. Each puff lands at random from 17 left to 18 right of the object, or of the hand
// offset while carried.
void FieldObject::Emit() {
    if (smokeTimer > 0) --smokeTimer;
    if (smokeTimer == 0 || smokeTimer % 20 != 0) return;
    float px = x + 18.0f;
    if (carried) px += facingRight ? holdX : -holdX;
    for (int puff = 0; puff < 2; ++puff) {
        const int up = hm::rand() % 24;
        const int across = hm::rand() % 36;
        GetEffectManager()->Spawn(15, px - static_cast<float>(across), y - 31.0f + static_cast<float>(up), z + 14.0f,
                                  facingRight, -1, 0, 0);
    }
}

// The order matters: the object moves first, so its attack box stands at the new position. boxOut
// is cleared each step and set again only by adding a box, so worldRect is never read from an
// earlier step. The bounds and water checks come last and also apply to objects that are not in
// flight.
bool FieldObject::Update() {
    Emit();
    if (inFlight && !(skyStrike ? RunSkyStrike() : Move())) return false;
    boxOut = 0;
    if (attackOn) PutAttackBox();
    if (!Alive()) return false;
    if (x < -200.0f || x > 1600.0f || y > 700.0f || z < -100.0f) return false;
    CollisionBody body;
    MakeBody(body, std::fabs(static_cast<float>(bodyRect[0])), 0.0f);
    return !GetStageSet()->HitWater(body);
}

bool FieldObject::Move() {
    if (age == 0 && launchPending) LaunchStep(20.0f, -8.0f, static_cast<float>(bodyRect[2]));
    StandardMove(MoveRule{});
    return true;
}

int FieldObject::StandardMove(const MoveRule& rule) {
    StageSet* stage = GetStageSet();
    int events = 0;
    if (airborne)
        vy += rule.airGravity;
    else if (age >= rule.groundGravityFrom)
        vy += rule.groundGravity;

    float halfWidth =
        rule.halfWidthFromRight ? static_cast<float>(bodyRect[2]) : std::fabs(static_cast<float>(bodyRect[0]));
    if (age == 0 && rule.firstHalfWidth >= 0.0f) halfWidth = rule.firstHalfWidth;
    CollisionBody body;
    // The foot offset shrinks with the bounces: 10, then 5, then 0 under the default rule.
    MakeBody(body, halfWidth, bounces < 2 ? rule.footBase - rule.footStep * bounces : 0.0f);
    if (rule.wallAtBottom) body.y = y + body.height;
    const float wanted = body.vx;
    stage->HitWalls(body);
    // HitWalls reports a wall by changing the body's vx. TurnAtWall then alters the object's speed
    // for the next frame, while this frame still moves by the shortened body motion. It also sets
    // airborne, so a straight throw that meets wall and floor together reports only the wall.
    if (body.vx != wanted) {
        if (!airborne) events |= MET_WALL_STRAIGHT;
        TurnAtWall();
    }

    // The wall test may have been made at the object's bottom; the floor test needs the true
    // position again.
    body.y = y;
    if (FloorContact(body)) {
        if (!airborne) {
            events |= MET_FLOOR_STRAIGHT;
            // A straight throw may have little or no fall speed, so it is given 6.5 here. The
            // bounce below turns that into -4.55, a visible hop.
            vx *= rule.groundHitVx;
            vy = 6.5f;
            airborne = 1;
            attackOn = 0;
        }
        ++bounces;
        // Two contacts bounce and the third rests. Rest has already moved the object by the body's
        // motion, so returning here keeps it from moving twice.
        if (bounces >= 3) {
            Rest(body, rule.upsideDown);
            return events | CAME_TO_REST;
        }
        vx *= 0.4f;
        vy *= -0.7f;
        // Hard bounces are damped once more: a fall of 12 becomes -8.4 and then -7.56.
        if (vy < -8.0f) vy *= 0.9f;
    }

    x += body.vx;
    y += body.vy;
    z += body.vz;
    spin += Toward((airborne ? rule.spinAir : rule.spinGround) * kFieldDegree);
    ++age;
    return events;
}

void FieldObject::CheckOwnAttack() {
    if (GetAttackList()->HasActive(attackId)) Hop();
}

void FieldObject::OnStrike() {}

void FieldObject::BounceOffAttacks() { BounceWalk(false); }

// Without a box out, worldRect is stale, so the object cannot be knocked. Knocks add up within one
// pass: two boxes flip the facing twice, and the second hop runs at speed 2 because the first left
// vy at -2.5. A reflection ends the walk because the owner has changed, and the knocks counted
// before it are still returned.
int FieldObject::BounceWalk(bool keepSpinOnReflect) {
    if (!boxOut) return 0;
    int knocks = 0;
    for (AttackBox* box = GetAttackList()->first; box; box = box->next) {
        if (box->owner == owner || !box->Hits(worldRect, z)) continue;
        if (box->reflects) {
            Reflect(*box);
            if (!keepSpinOnReflect) spin = 0.0f;
            return knocks;
        }
        if (guardClass == 2 && box->guardClass <= 0) continue;
        Knock(*box);
        ++knocks;
    }
    return knocks;
}

bool FieldObject::Alive() { return true; }

void FieldObject::PutAttackBox() { AddOwnBox(MakeOwnBox()); }

// The caller receives a heap object and must pass it on, normally through AddOwnBox; subclasses
// can change it in between.
AttackBox* FieldObject::MakeOwnBox() const {
    auto* box = new AttackBox();
    box->damage = damage;
    box->vulnerableBonus = 7.0f - static_cast<float>(throwLevel);
    box->owner = owner;
    box->facingRight = facingRight;
    box->attackId = attackId;
    box->guardClass = guardClass;
    box->fromObject = 1;
    box->wrapper = boxFlag;
    box->knockX = 1.0f;
    box->knockY = -3.0f;
    box->sparkKind = 0;
    if (smokeTimer != 0) box->poison = 720;
    const float left = static_cast<float>(bodyRect[0]), right = static_cast<float>(bodyRect[2]);
    // The rectangle is mirrored when facing right. With left -10, right 20 and x 100, the box
    // spans 80 to 110 facing right and 90 to 120 facing left, so x0 stays the smaller edge.
    box->x0 = facingRight ? x - right : x + left;
    box->x1 = facingRight ? x - left : x + right;
    box->y0 = y + static_cast<float>(bodyRect[1]);
    box->y1 = y + static_cast<float>(bodyRect[3]);
    box->z0 = z - 16.0f;
    box->z1 = z + 16.0f;
    return box;
}

// The rectangle is copied before the box is handed to the attack list. BounceWalk later tests
// other boxes against this copy.
void FieldObject::AddOwnBox(AttackBox* box) {
    worldRect[0] = hm::Trunc(box->x0);
    worldRect[1] = hm::Trunc(box->y0);
    worldRect[2] = hm::Trunc(box->x1);
    worldRect[3] = hm::Trunc(box->y1);
    GetAttackList()->Add(box);
    boxOut = 1;
}

void FieldObject::Draw(const Camera& camera, std::uint32_t colour) {
    if (!hidden) DrawItemCell(camera, kind, pickable != 0, 0.0f, colour);
}

void FieldObject::DrawItemCell(const Camera& camera, int cellIndex, bool lifted, float turn, std::uint32_t colour) {
    const SpriteCell* cell = Cell(cellIndex);
    if (!cell) return;
    SpriteSource source = {cell->x, cell->y, cell->w, cell->h, 0xFFFFFFFF, sheet->width, sheet->height};
    const float lift = lifted ? cell->h * 0.25f + 2.0f : 0.0f;
    // The pivot and angle are changed on a copy; writing to the member would add the cell's half
    // size and the spin again with every draw.
    SpriteTransform t = transform;
    t.pivotX += cell->w * 0.5f;
    t.pivotY += cell->h * 0.5f;
    t.angle += spin + turn;
    const int flags = DRAW_CENTER_X | DRAW_CENTER_Y | (facingRight ? 0 : DRAW_MIRROR_X);
    DrawSprite(camera, lift, source, t, flags, colour);
}

void FieldObject::DrawOverlay(const Camera&, std::uint32_t) {}

// Sets colourOp as well as returning the colour, so DrawSprite has to call it before looking at
// colourOp.
std::uint32_t FieldObject::Glow(std::uint32_t colour) {
    if (smokeTimer == 0) {
        colourOp = 0;
        return colour;
    }
    // The poison glow: purple pulsing on a 60-frame cycle over the colour.
    const std::uint32_t c = colour == kNoColour ? 0 : colour;
    // The pulse rises for 30 frames and falls for 30. At 15 or 45, v is 127; at 30 it is 255,
    // which without a given colour makes red 76, green 0 and blue 178. A given colour is halved
    // together with the glow, and the result is always opaque.
    const int p = smokeTimer % 60;
    const int t = p < 30 ? p : 60 - p;
    const int v = hm::Trunc(t * 8.5);
    const double k = c == 0 ? 1.0 : 0.5;
    const std::uint32_t red = Clamp255(hm::Trunc((Channel(c, 16) + 0.3 * v) * k));
    const std::uint32_t green = Clamp255(hm::Trunc(Channel(c, 8) * k));
    const std::uint32_t blue = Clamp255(hm::Trunc((Channel(c, 0) + 0.7 * v) * k));
    colourOp = 7;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

void FieldObject::DrawSprite(const Camera& camera, float lift, const SpriteSource& source,
                             const SpriteTransform& transform, int flags, std::uint32_t colour) {
    SpriteSource s = source;
    s.colour = Glow(colour);
    if (!sheet) return;
    if (colourOp != 0) SetColourOp(colourOp);
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device, s, sheet->texture, x - camera.x + kPlayAreaLeft,
                                    y + z - camera.y + kPlayAreaTop - lift, z, &transform, flags);
    // The texture stage is device state shared by later draws, so modulate is put back; otherwise
    // they would be added too.
    if (colourOp != 0) SetColourOp(D3DTOP_MODULATE);
}

void FieldObject::DrawShadow(const Camera& camera, std::uint32_t colour) {
    if (!hidden) DrawShadowCell(camera, sheet, kind, colour, -1.0f);
}

void FieldObject::DrawShadowCell(const Camera& camera, const SpriteSheet* art, int cellIndex, std::uint32_t colour,
                                 float depth, bool atGround) {
    const SpriteCell* cell = CellOf(art, cellIndex);
    if (!cell) return;
    StageSet* stage = GetStageSet();
    CollisionBody probe;
    MakeBody(probe, std::fabs(static_cast<float>(bodyRect[0])), 0.0f);
    // The drop is measured from one unit above the object, so the floor lies at y - 1 + drop.
    probe.y = y - 1.0f;
    probe.vx = 0.0f;
    probe.vy = 1000.0f;
    probe.vz = 0.0f;
    // All three probes run, each shortening the drop to a nearer floor.
    bool floor = stage->HitQuadFloors(probe);
    probe.x = x + 6.0f;
    if (!stage->IsAirborne(probe)) floor = true;
    probe.x = x - 6.0f;
    if (!stage->IsAirborne(probe)) floor = true;
    // No floor within the 1000 unit drop means no shadow, even when atGround is set.
    if (!floor) return;
    const float drop = probe.vy;

    SpriteTransform t = transform;
    t.scaleX *= 0.9f;
    t.scaleY *= 0.35f;
    t.pivotX += cell->w * 0.5f;
    t.pivotY += cell->h * 0.5f;
    t.angle += spin;
    t.order = 1;
    const int flags = DRAW_CENTER_X | DRAW_BOTTOM | (facingRight ? 0 : DRAW_MIRROR_X);
    const int top = colour == kNoColour ? 200 : static_cast<int>(colour >> 24);
    // The shadow fades by one step of alpha per unit of height. With the default 200, a drop of 51
    // puts the floor 50 below and gives 150; from 200 below it is fully transparent.
    const int alpha = std::max(0, top - hm::Trunc((y - 1.0f + drop) - y));
    const SpriteSource source = {cell->x, cell->y, cell->w, cell->h, static_cast<std::uint32_t>(alpha) << 24,
                                 art->width, art->height};

    CollisionBody wet;
    MakeBody(wet, std::fabs(static_cast<float>(bodyRect[0])), 0.0f);
    wet.vy = 1000.0f;
    float sy = z - camera.y + kPlayAreaTop;
    if (!atGround) {
        sy += y + drop;
        // Over water the shadow is drawn 32 higher than the floor that the probes found.
        if (stage->HitWater(wet)) sy -= 32.0f;
    }
    SetFilter(2);
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device, source, art->texture,
                                    x - camera.x + kPlayAreaLeft, sy, depth < 0.0f ? z : depth, &t, flags);
    SetFilter(1);
}

void AnimatedFieldObject::DrawFrame(const Camera& camera) {
    if (!animSet || !animSet->sheet) return;
    const EffectFrame* frame = animSet->FindFrame(animIndex, tick);
    const SpriteSheet& art = *animSet->sheet;
    // A frame can name a cell the sheet lacks, so the index is checked before use and nothing is
    // drawn for a bad one.
    if (!frame || frame->cell < 0 || frame->cell >= art.cellCount || !art.cells) return;
    const SpriteCell& cell = art.cells[frame->cell];
    const SpriteSource source = {cell.x, cell.y, cell.w, cell.h, colour, art.width, art.height};
    SpriteRenderer* renderer = GetSpriteRenderer();
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    renderer->SetBlendMode(device, BLEND_ADD);
    SetFilter(2);
    const SpriteTransform t = transform;
    renderer->DrawSprite(device, source, art.texture, x - camera.x + kPlayAreaLeft, y + z - camera.y + kPlayAreaTop,
                         z, &t, drawFlags);
    // Blend mode and filter are renderer state; both are set back so that sprites drawn next are
    // not added or filtered like this one.
    renderer->SetBlendMode(device, BLEND_ALPHA);
    SetFilter(1);
}

// Draw and DrawOverlay test overlayPass in opposite ways, so the projectile appears in exactly one
// of the two passes. Both ignore the colour argument and use the object's own colour.
void AnimatedFieldObject::Draw(const Camera& camera, std::uint32_t) {
    if (!overlayPass) DrawFrame(camera);
}

void AnimatedFieldObject::DrawOverlay(const Camera& camera, std::uint32_t) {
    if (overlayPass) DrawFrame(camera);
}

void AnimatedFieldObject::DrawShadow(const Camera&, std::uint32_t) {}

// Ends on the first wall or floor instead of bouncing, and leaves the position where it was before
// the contact. A projectile with no sideways speed skips the wall test. No gravity is added, so vx
// and vy stay as the maker set them.
bool AnimatedFieldObject::Move() {
    if (finished) return false;
    StageSet* stage = GetStageSet();
    CollisionBody body;
    MakeBody(body, static_cast<float>(bodyRect[2]), 0.0f);
    if (vx != 0.0f) {
        const float wanted = body.vx;
        stage->HitWalls(body);
        if (body.vx != wanted) return false;
    }
    if (FloorContact(body)) return false;
    x += body.vx;
    y += body.vy;
    z += body.vz;
    transform.angle = 0.0f;
    spin = 0.0f;
    if (vx != 0.0f && vy != 0.0f) transform.angle = -vx / vy;
    ++age;
    return true;
}
