// Drawing the players: their sprites, the debug hurt boxes and their
// shadows on the stage below.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/error_box.h"
#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "match/debug_overlay.h"
#include "match/player_manager.h"
#include "match/stage_set.h"

namespace {

constexpr char kMissingSheets[] = "NULLポインタ";
constexpr D3DCOLOR kInfoText = 0xFFFFFF00;

// Half-transparent colours for the four known states; another value gives alpha 0 and so an
// invisible box.
D3DCOLOR HurtColour(std::int16_t hitStatus) {
    switch (hitStatus) {
    case 0: return 0x800000FF;
    case 1: return 0x80FFFFFF;
    case 2: return 0x8000FF00;
    case 3: return 0x80FFFF00;
    default: return 0;
    }
}


void DrawInfo(const PlayerRecord& record, const AnimFrame& frame, const Camera& camera, int i) {
    DebugOverlay* overlay = GetDebugOverlay();
    if (!overlay->showInfo) return;
    const MotionState& s = record.state;
    if (overlay->mode == 1) {
        std::int32_t hurt[4];
        // HitTest takes its box from the same function, so the rectangle shown is the one attacks
        // are tested against. It leaves z out, which is why z is added to the top here.
        PlayerManager::HurtRect(hurt, frame, s);
        GetSpriteRenderer()->DrawRect(GetGraphicsDevice()->device, hurt[0] - camera.x + kPlayAreaLeft,
                                      hurt[1] + s.z - camera.y + kPlayAreaTop, static_cast<float>(hurt[2] - hurt[0]),
                                      static_cast<float>(hurt[3] - hurt[1]), HurtColour(s.hitStatus), s.z);
    }
    // The text has fixed places on the screen, so just player 0 writes it; the box above is drawn
    // for each player.
    if (i != 0) return;
    char text[64];
    std::snprintf(text, sizeof text, "X:%f", s.x);
    overlay->DrawText(text, 10, 324, kInfoText);
    std::snprintf(text, sizeof text, "Y:%f", s.y);
    overlay->DrawText(text, 10, 338, kInfoText);
    std::snprintf(text, sizeof text, "Z:%f", s.z);
    overlay->DrawText(text, 10, 352, kInfoText);
    std::snprintf(text, sizeof text, "count:%d", s.actionFrames + 1);
    overlay->DrawText(text, 10, 366, kInfoText);
}

}  // namespace

// Still returns null after reporting, so callers must test the result.
const SpriteSheet* PlayerManager::FacingSheets(const PlayerRecord& record, bool facingRight) {
    const SpriteSheet* sheets = FacingSheetsQuietly(record, facingRight);
    if (!sheets) ShowErrorBox(kMissingSheets);
    return sheets;
}

const SpriteSheet* PlayerManager::FacingSheetsQuietly(const PlayerRecord& record, bool facingRight) {
    return facingRight ? record.rightSheets.get() : record.leftSheets.get();
}

void PlayerManager::DrawPlayer(const Camera& camera, int i) {
    if (!Valid(i)) return;
    PlayerRecord& record = players[i];
    CharaBehaviour* behaviour = behaviours[i].get();
    // A behaviour answering true has taken over the whole drawing: the carried object, the sprite
    // and PostDraw are all skipped.
    if (behaviour && behaviour->PreDraw(&record, camera)) return;
    FieldObject* carried = record.carried.get();
    if (carried && carried->drawBehind) carried->Draw(camera, 0xFFFFFFFF);

    const SpriteSheet* sheets = FacingSheets(record, record.state.facingRight != 0);
    if (sheets) {
        const MotionState& s = record.state;
        AnimFrame frame;
        GetAnimFrame(&frame, s, record.animations.get());
        SpriteSource source;
        GetSpriteRect(&source, frame, sheets);
        source.colour = s.tint;
        const float offsetX = DrawOffsetX(frame, s.facingRight != 0);
        const float offsetY = frame.drawOffsetY;

        IDirect3DDevice9* device = GetGraphicsDevice()->device;
        SpriteRenderer* renderer = GetSpriteRenderer();
        // These are device settings that outlive the sprite, so both the colour operation and the
        // filter are put back below; otherwise whatever is drawn next would inherit them.
        if (s.colourOp != 0 && device) device->SetTextureStageState(0, D3DTSS_COLOROP, s.colourOp);
        if (record.drawTransform) renderer->SetTextureFilter(device, 0, 2);
        // Height and depth both shift the sprite on the screen, but z alone is its drawing depth,
        // so a player in the air keeps its place among the others.
        renderer->DrawSprite(device, source, sheets[0].texture, s.x - camera.x + offsetX + kPlayAreaLeft,
                             s.y + s.z - camera.y + offsetY + kPlayAreaTop, s.z, record.drawTransform.get(),
                             DRAW_CENTER_X | DRAW_BOTTOM);
        if (record.drawTransform) renderer->SetTextureFilter(device, 0, 1);
        if (s.colourOp != 0 && device) device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        DrawInfo(record, frame, camera, i);
    }

    const bool drawn = behaviour && behaviour->PostDraw(&record, camera);
    // Read again because PostDraw gets the record and may have changed what is in the hands; the
    // earlier pointer could be stale. A true answer from it also leaves out the object in front.
    carried = record.carried.get();
    if (!drawn && carried && !carried->drawBehind) carried->Draw(camera, 0xFFFFFFFF);
}

void PlayerManager::DrawShadow(const Camera& camera, int i) {
    if (!Valid(i)) return;
    PlayerRecord& record = players[i];
    CharaBehaviour* behaviour = behaviours[i].get();
    if (behaviour && behaviour->DrawShadow(&record, camera)) return;
    const MotionState& s = record.state;

    // One probe body, 1000 down; every probe shortens its fall further.
    StageSet* stage = GetStageSet();
    CollisionBody body;
    body.x = s.x;
    // Starting one unit above the feet lets a player standing exactly on a floor still meet it.
    body.y = s.y - 1.0f;
    body.z = s.z;
    body.vy = 1000.0f;
    bool ground = stage->HitQuadFloors(body);
    body.x = s.x + 6.0f;
    // The probes are joined with |= and not ||, since each must run even after a floor was found:
    // a later one may meet something nearer and shorten body.vy again.
    ground |= !stage->IsAirborne(body);
    body.x = s.x - 6.0f;
    ground |= !stage->IsAirborne(body);
    body.x = s.x + 6.0f;
    ground |= stage->HitWater(body);
    body.x = s.x - 6.0f;
    ground |= stage->HitWater(body);
    if (!ground) return;
    // What is left of the 1000 is the distance from the probe's start to the nearest surface met.
    const float d = body.vy;

    const SpriteSheet* sheets = FacingSheets(record, record.state.facingRight != 0);
    if (!sheets) return;
    AnimFrame frame;
    GetAnimFrame(&frame, s, record.animations.get());
    SpriteSource source;
    GetSpriteRect(&source, frame, sheets);
    const float o = DrawOffsetX(frame, s.facingRight != 0);

    const SpriteTransform* own = record.drawTransform.get();
    SpriteTransform shadow{};
    // Flattened to a fifth of the height, and multiplied by the player's own scale so that a
    // resized player casts a shadow to match.
    shadow.scaleX = 0.7f * (own ? own->scaleX : 1.0f);
    shadow.scaleY = 0.2f * (own ? own->scaleY : 1.0f);
    shadow.angle = own ? own->angle : 0.0f;
    shadow.pivotX = source.srcW / 2;
    shadow.pivotY = source.srcH / 2;
    shadow.order = 1;
    shadow.offsetX = -(shadow.scaleX * o);

    // The probe's one unit is taken back here: standing on the floor gives d = 1 and groundY =
    // s.y, while a floor 80 below the feet gives d = 81 and s.y + 80.
    const float groundY = s.y - 1.0f + d;
    const float top = static_cast<float>(std::min(static_cast<int>(s.tint >> 24), 200));
    // An opaque player on the ground has a shadow of alpha 200, at 80 above the floor 120, and
    // from 200 up none. A faded player starts from its own lower alpha.
    const int alpha = std::max(0, hm::Trunc(top - std::fabs(s.y - groundY)));
    // Colour zero with just an alpha makes the sprite's outline a black patch.
    source.colour = static_cast<D3DCOLOR>(alpha) << 24;
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device, source, sheets[0].texture,
                                    s.x - camera.x + o + kPlayAreaLeft, groundY + s.z - camera.y + kPlayAreaTop, s.z,
                                    &shadow, DRAW_CENTER_X | DRAW_BOTTOM);
}

void PlayerManager::DrawAboveEffects(const Camera& camera, int i) {
    if (Valid(i) && behaviours[i]) behaviours[i]->DrawOverEffects(&players[i], camera);
}

void PlayerManager::DrawAboveHud(const Camera& camera, int i) {
    if (Valid(i) && behaviours[i]) behaviours[i]->DrawOverHud(&players[i], camera, i);
}
