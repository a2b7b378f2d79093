/*
 * Holds the shared steps by which move objects travel, strike, leave effects and are drawn.
 * Movement is a chain on one CollisionBody: Body or Push fills it, WallsTurned and FloorCaught let
 * the stage shorten its motion, and MoveBy adds what is left to the position, so the tests must
 * come before the move. Attacks are built with AreaBox and found again by attack id in
 * OwnBoxStruck and ShowerPickups. Effects, animation frames and tokens check their sheet with
 * LiveSheet first, and the drawing helpers end in DrawCell.
 */
#include "match/move_object_parts.h"

#include <cmath>

#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "foundation/sprite_sheet.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"

namespace moveobj {

CollisionBody Body(const FieldObject& o, float halfWidth, float height, float footOffset) {
    CollisionBody body = Push(o, o.vx, o.vy, o.vz, halfWidth, height);
    body.footOffset = footOffset;
    return body;
}

CollisionBody Push(const FieldObject& o, float vx, float vy, float vz, float halfWidth, float height) {
    CollisionBody body;
    body.x = o.x;
    body.y = o.y;
    body.z = o.z;
    body.vx = vx;
    body.vy = vy;
    body.vz = vz;
    body.halfWidth = halfWidth;
    body.height = height;
    body.tall = 1;
    return body;
}

bool WallsTurned(CollisionBody& body, bool depth) {
    // HitWalls changes the body's motion in place, so the wanted speed must be read first. A wall
    // that alters just the other axis gives false here, yet the body keeps that clipping for
    // MoveBy.
    const float wanted = depth ? body.vz : body.vx;
    if (!GetStageSet()->HitWalls(body)) return false;
    return (depth ? body.vz : body.vx) != wanted;
}

bool FloorCaught(CollisionBody& body, bool quads) {
    StageSet* stage = GetStageSet();
    // A box or triangle floor settles the answer at once; the four-corner floors are then not
    // tested and cannot shorten the motion further.
    if (!stage->IsAirborne(body)) return true;
    return quads && stage->HitQuadFloors(body);
}

// Changes the position alone. The object's own velocity stays as it was, so a caller that wants it
// stopped or turned must do that itself.
void MoveBy(FieldObject& o, const CollisionBody& body) {
    o.x += body.vx;
    o.y += body.vy;
    o.z += body.vz;
}

AttackBox* AreaBox(const FieldObject& o, float x0, float y0, float z0, float x1, float y1, float z1) {
    auto* box = new AttackBox();
    box->owner = o.owner;
    box->facingRight = o.facingRight;
    box->x0 = x0;
    box->y0 = y0;
    box->z0 = z0;
    box->x1 = x1;
    box->y1 = y1;
    box->z1 = z1;
    box->guardClass = 2;
    box->fromObject = box->knockDown = box->wrapper = 1;
    return box;
}

bool OwnBoxStruck(const FieldObject& o) {
    const AttackBox* box = GetAttackList()->Find(o.attackId);
    if (!box) return false;
    // A slot holding -1 has no victim, so one other value is enough.
    for (std::int16_t v : box->victims)
        if (v != -1) return true;
    return false;
}

PlayerRecord* Thrower(int player, MotionState* state) {
    // Without a record the state is left unfilled, so callers must test the result before reading
    // it.
    PlayerRecord* record = GetPlayerManager()->GetRecord(player);
    if (record) record->GetState(state);
    return record;
}

void FromThrower(FieldObject& o, const PlayerRecord& record, const MotionState& state) {
    o.facingRight = state.facingRight;
    o.owner = record.profile.playerIndex;
    o.throwLevel = static_cast<std::int16_t>(record.profile.ratings[3]);
}

void AddToField(FieldObject* o) { GetFieldObjectList()->Add(o); }

std::int16_t NextFieldId() {
    FieldObjectList* list = GetFieldObjectList();
    // The 16-bit id wraps: after 32767 comes -32768.
    list->nextId = static_cast<std::int16_t>(list->nextId + 1);
    return list->nextId;
}

// The pointer is compared with the sheets that exist now and is not followed until it matches, so
// one whose owner has gone can still be passed in.
EffectSheet* LiveSheet(EffectSheet* sheet) {
    if (!sheet) return nullptr;
    EffectManager* effects = GetEffectManager();
    for (int i = 0; i < effects->sheetCount; ++i)
        if (sheet == &effects->sheets[i]) return sheet;
    PlayerManager* manager = GetPlayerManager();
    for (int i = 0; i < kPlayerCount; ++i) {
        const PlayerRecord* record = manager->GetRecord(i);
        if (record && record->effectSheet.get() == sheet) return sheet;
    }
    return nullptr;
}

SpriteSheet* LivePlayerSheet(SpriteSheet* sheet) {
    if (!sheet) return nullptr;
    PlayerManager* manager = GetPlayerManager();
    for (int i = 0; i < kPlayerCount; ++i) {
        const PlayerRecord* record = manager->GetRecord(i);
        if (!record) continue;
        // Each facing has a pair of sheets, and a pointer to either of the pair counts. A set that
        // is not there is skipped.
        for (const auto* sheets : {record->leftSheets.get(), record->rightSheets.get()})
            if (sheets && (sheet == &sheets[0] || sheet == &sheets[1])) return sheet;
    }
    return nullptr;
}

void AddEffect(EffectSheet* sheet, bool facingRight, float x, float y, float z, const Recipe& r) {
    sheet = LiveSheet(sheet);
    if (!sheet) return;
    auto* e = new SpriteEffect();
    e->ownSheets = sheet;
    e->sheetIndex = 0;
    e->animIndex = static_cast<std::int16_t>(r.anim);
    // A negative flip takes the given facing, 0 means unflipped whatever the facing, and other
    // values mean flipped.
    e->flip = static_cast<std::uint8_t>(r.flip < 0 ? facingRight : r.flip != 0);
    e->x = x + r.dx;
    e->y = y + r.dy;
    e->z = z + r.dz;
    e->soundIndex = 0;
    e->soundFrame = -1;
    e->life = static_cast<std::int16_t>(r.life);
    e->fadeStart = static_cast<std::int16_t>(r.fadeStart);
    *e->transform = {};
    e->transform->scaleX = r.scaleX;
    e->transform->scaleY = r.scaleY;
    e->transform->angle = r.angle;
    e->transform->pivotX = r.pivotX;
    e->transform->pivotY = r.pivotY;
    e->transform->order = r.order;
    e->transform->offsetX = r.offsetX;
    e->transform->offsetY = r.offsetY;
    e->acceleration[0] = r.ax;
    e->acceleration[1] = r.ay;
    e->acceleration[2] = r.az;
    e->transform->tilt = r.tilt;
    e->scaleVelocity[0] = r.scaleVelocityX;
    e->scaleVelocity[1] = r.scaleVelocityY;
    e->scaleCap[0] = r.scaleCapX;
    e->scaleCap[1] = r.scaleCapY;
    e->scaleAcceleration[0] = r.scaleAccelerationX;
    e->scaleAcceleration[1] = r.scaleAccelerationY;
    e->spin = r.spin;
    e->colour = r.colour;
    e->fadeOutGrey = r.fadeOutGrey;
    e->blendMode = r.blendMode;
    e->startDelay = static_cast<std::int16_t>(r.startDelay);
    e->velocity[0] = r.vx;
    e->velocity[1] = r.vy;
    e->velocity[2] = r.vz;
    e->fadeInFrames = static_cast<std::int16_t>(r.fadeInFrames);
    e->fadeInPeak = r.fadeInPeak;
    e->lowerLayer = static_cast<std::uint8_t>(r.lowerLayer != 0);
    if (r.drawFlags >= 0) e->drawFlags = r.drawFlags;
    e->stopOnFloor = static_cast<std::uint8_t>(r.stopOnFloor != 0);
    e->animTick = static_cast<std::int16_t>(r.animTick);
    e->transform->pivotFlags = r.pivotFlags;
    // Both sizes must be above 0; giving just one leaves the cell's own size in use.
    if (r.sourceW > 0 && r.sourceH > 0) e->SetSourceSize(r.sourceW, r.sourceH);
    GetEffectManager()->Add(e);
}

void ShowerPickups(const FieldObject& o, EffectSheet* sheet, int perVictim, int cell) {
    const AttackBox* box = GetAttackList()->Find(o.attackId);
    if (!box) return;
    for (std::int16_t victim : box->victims) {
        if (victim == -1) continue;
        for (int k = 0; k < perVictim; ++k) {
            // Separate statements fix the order of the draws. The ranges are -2.00 to 1.99 across,
            // 1.00 to 3.99 upward (negative y is up) and -0.40 to 0.39 in depth. Two victims at
            // three tokens each take 18 draws.
            const int r1 = hm::rand();
            const int r2 = hm::rand();
            const int r3 = hm::rand();
            const float vx = static_cast<float>(r1 % 400 - 200) * 0.01f;
            const float vy = -static_cast<float>(r2 % 300 + 100) * 0.01f;
            const float vz = static_cast<float>(r3 % 80 - 40) * 0.01f;
            // A token for nobody (a thrower of no side) is drawn for but never made.
            if (IsPlayer(o.owner)) AddToken({o.x, o.y, o.z, vx, vy, vz, cell, o.owner, LiveSheet(sheet)});
        }
    }
}

// Sends a body of no width 1000 downward from 1 above the object and lets the stage shorten that
// motion. The four-corner floors are tested at the object's x, the others 6 to each side, so an
// object half over an edge still has a floor. The drop is written even when the result is false.
bool FloorBelow(const FieldObject& o, float* drop) {
    CollisionBody body = Push(o, 0.0f, 1000.0f, 0.0f, 0.0f, static_cast<float>(o.bodyRect[3]));
    body.y = o.y - 1.0f;
    StageSet* stage = GetStageSet();
    // Each test keeps the drop the earlier ones shortened.
    bool found = stage->HitQuadFloors(body);
    for (float dx : {6.0f, -6.0f}) {
        body.x = o.x + dx;
        if (!stage->IsAirborne(body)) found = true;
    }
    *drop = body.vy;
    return found;
}

SpriteTransform CentredOn(SpriteTransform t, const SpriteCell& cell) {
    // Adds to the pivot already there: a 32 by 32 cell moves it by 16 each way. The transform is a
    // copy, so the caller's own is unchanged.
    t.pivotX += cell.w * 0.5f;
    t.pivotY += cell.h * 0.5f;
    return t;
}

void DrawCell(const FieldObject& o, const Camera& camera, const SpriteSheet& sheet, const SpriteCell& cell,
              std::uint32_t colour, const SpriteTransform* transform, int flags, int blendMode, bool ground) {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    const SpriteSource source{cell.x, cell.y, cell.w, cell.h, colour, sheet.width, sheet.height};
    const float sx = o.x - camera.x + kPlayAreaLeft;
    // Height and depth share the screen's vertical. With the camera at 0, an object at y -30 and z
    // 100 is drawn 70 below the play area's top, but its ground sprite at 100, where its feet
    // would be.
    const float sy = (ground ? 0.0f : o.y) + o.z - camera.y + kPlayAreaTop;
    const float depth = ground ? 1.0f : o.z;
    if (blendMode < 0) {
        renderer->DrawSprite(device, source, sheet.texture, sx, sy, depth, transform, flags);
        return;
    }
    renderer->SetBlendMode(device, blendMode);
    renderer->SetTextureFilter(device, 0, 2);
    renderer->DrawSprite(device, source, sheet.texture, sx, sy, depth, transform, flags);
    // The renderer's state outlives this call, so it is put back for whatever is drawn next.
    renderer->SetBlendMode(device, BLEND_ALPHA);
    renderer->SetTextureFilter(device, 0, 1);
}

void DrawAnimFrame(const AnimatedFieldObject& o, const Camera& camera, int anim, std::uint32_t colour,
               const SpriteTransform& transform, int flags, int blendMode, bool ground) {
    EffectSheet* sheet = LiveSheet(o.animSet);
    if (!sheet) return;
    // The clock may lie outside the animation's frames; no cell then means nothing is drawn.
    const SpriteCell* cell = sheet->FindCell(anim, o.tick);
    if (cell) DrawCell(o, camera, *sheet->sheet, *cell, colour, &transform, flags, blendMode, ground);
}

void FlatShadow(const FieldObject& o, const Camera& camera, std::uint32_t colour, const SpriteSheet& sheet,
                const SpriteCell& cell, SpriteTransform transform, int flags) {
    float drop = 0.0f;
    if (o.hidden || !FloorBelow(o, &drop)) return;
    const int alpha = colour == 0xFFFFFFFFu ? 200 : static_cast<int>(colour >> 24);
    // The shadow fades with height: with a white colour and y at -50.7 the value is 200 - 50 =
    // 150, and from 200 up it is 0.
    int v = alpha - hm::Trunc(std::fabs(o.y));
    // A negative value would turn into a huge unsigned number and spill over all four colour bytes
    // below.
    if (v < 0) v = 0;
    const auto g = static_cast<std::uint32_t>(v);
    transform.order = 1;
    transform = CentredOn(transform, cell);
    DrawCell(o, camera, sheet, cell, g << 24 | g << 16 | g << 8 | g, &transform, flags, BLEND_DARKEN, true);
}

bool KeepSheet(AnimatedFieldObject& o) {
    // Once forgotten, the sheet is not looked for again, so the object stays undrawn even if its
    // thrower gets a new record.
    if (!LiveSheet(o.animSet)) o.animSet = nullptr;
    return o.animSet != nullptr;
}

void AddToken(const TokenShot& shot) {
    SpawnMovePickup(shot.sheet, shot.cell, shot.x, shot.y, shot.z, shot.vx, shot.vy, shot.vz, shot.target);
}

}  // namespace moveobj
