// The runners with a companion and the runners who cannot swim.
#include "chara/race_variants.h"

#include <algorithm>
#include <cmath>

#include "foundation/error_box.h"
#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "foundation/sprite_renderer.h"
#include "match/effect_manager.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"

namespace {

// Adds a step of their own to some runners' AfterAction: a companion that trails them, or leaving
// the field on touching water. The two with a companion move it first and then run the base
// AfterAction, while RaceCharaQuistel runs the base first and judges the state it leaves.
// RaceCharaKrafi shows its companion through effects handed to the effect manager.
// RaceCharaHovastri settles position, facing and pose in AfterAction, and PreDraw and DrawShadow
// draw from them.
constexpr float kUnplaced = -1000.0f;
constexpr float kDegrees = 3.14159265f / 180.0f;
constexpr int kLeaveField = 65;
constexpr int kCell = 40, kCellRow = 880;

bool Placed(const float p[3]) { return p[0] != kUnplaced || p[1] != kUnplaced || p[2] != kUnplaced; }

// Restarts at 0 instead of subtracting 360. Steps of 1, 0.75 and 2 all land on 360 exactly, where
// sine and cosine match those at 0, so the motion does not jump.
float Wrap(float angle) { return angle > 360.0f ? 0.0f : angle; }

// A puff or glow of the spirit, at its position, from the runner's own
// effect sheet.
SpriteEffect* SpiritEffect(EffectSheet* sheet, const float at[3], bool mirrored, int anim, int life,
                           std::uint32_t colour, int fade) {
    // Each effect is allocated here and handed to the effect manager by AfterAction; the sheet is
    // only borrowed from the runner's record.
    auto* e = new SpriteEffect();
    e->ownSheets = sheet;
    e->animIndex = static_cast<std::int16_t>(anim);
    e->flip = mirrored ? 1 : 0;
    e->x = at[0];
    e->y = at[1];
    e->z = at[2];
    e->life = static_cast<std::int16_t>(life);
    e->fadeStart = 1;
    e->fadeOutGrey = fade;
    e->transform->scaleX *= 0.7f;
    e->transform->scaleY *= 0.7f;
    e->colour = colour;
    return e;
}

}  // namespace

// --- The spirit ---------------------------------------------------------------

RaceCharaKrafi::RaceCharaKrafi() { std::fill(std::begin(scratch), std::end(scratch), 0); }

void RaceCharaKrafi::AfterAction(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    // The spirit goes on after its runner has left the field: its record and
    // sheets last the whole match.
    const float side = state.facingRight ? -1.0f : 1.0f;
    if (!Placed(companion) || state.repositionFlag) {
        companion[0] = state.x + 40.0f * side;
        companion[1] = state.y - 40.0f;
        companion[2] = state.z;
        // Cleared and stored at once, or the spirit would be put back at its starting place on the
        // next frame too.
        state.repositionFlag = 0;
        record->SetState(state);
    } else {
        companion[2] = state.z;
        // Closes 15 percent of the gap to a point 30 behind and 35 above the runner, plus a small
        // sway: a gap of 20 gives a step of 3. Depth is copied unsmoothed.
        companion[0] += std::sin(wobbleA * kDegrees) * 0.45f + (state.x + 30.0f * side - companion[0]) * 0.15f;
        companion[1] += std::cos(wobbleB * kDegrees) * 0.5f + ((state.y - 35.0f) - companion[1]) * 0.15f;
        wobbleA = Wrap(wobbleA + 1.0f);
        wobbleB = Wrap(wobbleB + 0.75f);
    }
    std::copy(std::begin(companion), std::end(companion), std::begin(previous));

    EffectSheet* sheet = record->effectSheet.get();
    if (sheet) {
        EffectManager* effects = GetEffectManager();
        const bool mirrored = !state.facingRight;
        // An eighth of each tint channel under full alpha, so 0xFF becomes 0x1F and the glow stays
        // faint.
        auto eighth = [&](int shift) { return ((state.tint >> shift) & 0xFFu) / 8u; };
        const std::uint32_t glow = 0xFF000000u | eighth(16) << 16 | eighth(8) << 8 | eighth(0);
        effects->Add(SpiritEffect(sheet, companion, mirrored, 1, 4, glow, 32));
        SpriteEffect* puff;
        if (state.actionFrames % 2 == 0) {
            puff = SpiritEffect(sheet, companion, mirrored, 2, 35, 0xFF303030, 48);
            // The difference of two draws from 0 to 29 favours small values and limits the
            // sideways drift to 0.435 a frame. Separate statements fix the order of the draws.
            const int left = hm::rand() % 30;
            const int right = hm::rand() % 30;
            puff->velocity[0] = static_cast<float>(left - right) * 0.015f;
            const int angle = hm::rand() % 360;
            puff->transform->angle = static_cast<float>(angle) * kDegrees;
            puff->transform->pivotX = 25.0f;
            puff->transform->pivotY = 25.0f;
        } else {
            puff = SpiritEffect(sheet, companion, mirrored, 1, 30, 0xFF0C0C0C, 12);
        }
        puff->velocity[1] = -2.1f;
        puff->scaleAcceleration[0] = puff->scaleAcceleration[1] = -0.0012f;
        effects->Add(puff);
    }
    RaceChara::AfterAction(record);
}

// --- The runners who cannot swim ------------------------------------------------

RaceCharaQuistel::RaceCharaQuistel() { std::fill(std::begin(scratch), std::end(scratch), 0); }

void RaceCharaQuistel::AfterAction(PlayerRecord* record) {
    RaceChara::AfterAction(record);
    MotionState state;
    record->GetState(&state);
    // A runner already out of the field is skipped, so the hit points are not cut again.
    if (state.waterDistance != -1 || state.leftField) return;
    GetEffectManager()->Spawn(2, state.x, state.y - 30.0f, state.z + 20.0f, state.facingRight, -1, 0, 0);
    // Takes a fifth, so 100 becomes 80, and is stored before LeaveField, which is handed only the
    // record.
    state.hitPoints *= 0.8f;
    record->SetState(state);
    LeaveField(record, kLeaveField);
}

// --- The sprite -----------------------------------------------------------------

RaceCharaHovastri::RaceCharaHovastri() { std::fill(std::begin(scratch), std::end(scratch), 0); }

void RaceCharaHovastri::AfterAction(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    // As the spirit, the sprite goes on after its runner has left the field.
    bob = Wrap(bob + 2.0f);
    const float target[3] = {state.x + (state.facingRight ? -34.0f : 34.0f),
                             state.y - 21.0f + std::sin(bob * kDegrees), state.z};
    // previous is placed along with companion because the step below measures the gap from
    // previous.
    if (companion[2] == kUnplaced || state.repositionFlag) {
        state.repositionFlag = 0;
        std::copy(std::begin(target), std::end(target), std::begin(companion));
        std::copy(std::begin(target), std::end(target), std::begin(previous));
        record->SetState(state);
    }
    // previous still equals companion here, so this closes a tenth of the gap to the target.
    for (int k = 0; k < 3; ++k) companion[k] += (target[k] - previous[k]) * 0.1f;
    const float gap = std::fabs(companion[0] - target[0]);
    faceRight = companion[0] > previous[0] ? 1 : 0;
    // Far from its place the sprite faces the way it moves; within 8 units it takes the runner's
    // facing.
    if (gap < 8.0f) faceRight = state.facingRight;
    // A turn counts from 1 to 6 and then returns to 0, giving six frames of pose 1. It starts only
    // between 8 and 12 units, since closer in the facings already agree.
    if (turnFrames > 0) {
        if (++turnFrames > 6) turnFrames = 0;
    } else if (gap < 12.0f && faceRight != state.facingRight) {
        turnFrames = 1;
    }
    pose = 0;
    if (companion[2] - state.z > 1.0f || turnFrames > 0) pose = 1;
    // Comes last so that it overrides the turn: actions 28 to 34 run from the flinch to lying
    // down.
    if (state.action >= 28 && state.action <= 34) pose = 2;
    std::copy(std::begin(companion), std::end(companion), std::begin(previous));
    RaceChara::AfterAction(record);
}

const SpriteSheet* RaceCharaHovastri::CompanionSheet(const PlayerRecord* record) const {
    const SpriteSheet* sheet = faceRight ? record->rightSheets.get() : record->leftSheets.get();
    if (!sheet) ShowErrorBox("NULLポインタ");
    return sheet;
}

bool RaceCharaHovastri::PreDraw(PlayerRecord* record, const Camera& camera) {
    if (companion[2] == kUnplaced) return false;
    const SpriteSheet* sheet = CompanionSheet(record);
    if (!sheet) return false;
    // The three poses lie side by side in one row, so pose 2 is read from x = 80.
    SpriteSource source = {static_cast<float>(pose * kCell), static_cast<float>(kCellRow), kCell, kCell, 0xFFFFFFFF,
                           sheet->width, sheet->height};
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device, source, sheet->texture,
                                    companion[0] - camera.x + kPlayAreaLeft,
                                    companion[1] + companion[2] - camera.y + kPlayAreaTop, companion[2], nullptr,
                                    DRAW_CENTER_X | DRAW_BOTTOM);
    return false;
}

bool RaceCharaHovastri::DrawShadow(PlayerRecord* record, const Camera& camera) {
    if (companion[2] == kUnplaced) return false;
    StageSet* stage = GetStageSet();
    CollisionBody probe;
    probe.x = companion[0];
    // The search for a floor starts 20 above the companion and reaches 1000 down; vy then holds
    // the distance found.
    probe.y = companion[1] - 20.0f;
    probe.z = companion[2];
    probe.vy = 1000.0f;
    bool floor = stage->HitQuadFloors(probe);
    // Without a quad floor, points 6 to either side are tried on a copy, so a failed try leaves
    // probe unchanged for the next.
    for (float side : {6.0f, -6.0f}) {
        if (floor) break;
        CollisionBody under = probe;
        under.x = companion[0] + side;
        if (!stage->IsAirborne(under)) {
            probe.vy = under.vy;
            floor = true;
        }
    }
    if (!floor) return false;
    const SpriteSheet* sheet = CompanionSheet(record);
    if (!sheet) return false;
    CollisionBody water;
    water.x = companion[0];
    water.y = companion[1] - 20.0f;
    water.z = companion[2];
    water.vy = 1000.0f;
    water.halfWidth = 6.0f;
    water.height = 20.0f;
    // Over water the shadow is drawn 32 higher.
    const float lift = stage->HitWater(water) ? -32.0f : 0.0f;
    SpriteTransform squash{};
    squash.scaleX = 0.7f;
    squash.scaleY = 0.2f;
    squash.pivotX = 20.0f;
    squash.pivotY = 20.0f;
    squash.order = 1;
    // The shadow fades with the companion's height: y = -60 gives 120, and from 180 on it is
    // invisible. A negative value would spoil the shift into the alpha byte below.
    const int alpha = std::max(0, 180 - hm::Trunc(std::fabs(companion[1])));
    // Only the alpha byte is set, so the colour is black and the companion's own cell serves as
    // its shadow.
    SpriteSource source = {static_cast<float>(pose * kCell), static_cast<float>(kCellRow), kCell, kCell,
                           static_cast<D3DCOLOR>(alpha) << 24, sheet->width, sheet->height};
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device, source, sheet->texture,
                                    companion[0] - camera.x + kPlayAreaLeft,
                                    lift + probe.vy + companion[2] - camera.y + companion[1] + 4.0f, companion[2],
                                    &squash, DRAW_CENTER_X | DRAW_BOTTOM);
    return false;
}
