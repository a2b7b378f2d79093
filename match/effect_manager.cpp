/*
 * Keeps the short-lived visual effects of a match in one list: makes them by kind, steps them once
 * per update and draws them from sprite sheets. AllocSheets must run before LoadEffectSheet, which
 * fills sheet 0 with the cells and animations that the kinds use. Spawn picks a subclass, sets its
 * numbers and hands it to Add, which places it by z and owns it from then on. UpdateAll calls each
 * effect's Update and erases it when that returns false. Drawing looks up the cell from the
 * animation index and tick, and splits the list into two passes by the lowerLayer flag.
 */
#include "match/effect_manager.h"

#include <memory>

#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "foundation/pack_file.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/texture_loader.h"
#include "match/match_observer.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"

namespace {

constexpr float kDegree = 3.14159f / 180.0f;

// The cells of "effect.bmp".
struct CellRow {
    // Cells first to last lie in one row of the sheet, dx apart. The row {20, 23, 1, 47, 288, 48,
    // 48} puts cell 22 at x = 1 + 47 * 2 = 95, y = 288. Together the rows must cover 0 to
    // kEffectCellCount - 1.
    int first, last;
    float x, dx, y, w, h;
};
constexpr CellRow kEffectCells[] = {
    {0, 4, 0, 32, 0, 32, 32},        {5, 8, 0, 48, 32, 48, 48},       {9, 16, 0, 64, 80, 64, 64},
    {17, 17, 160, 0, 0, 32, 32},     {18, 19, 0, 130, 144, 130, 130}, {20, 23, 1, 47, 288, 48, 48},
    {24, 27, 1, 47, 335, 48, 43},    {28, 29, 2, 75, 387, 72, 72},    {30, 30, 153, 0, 387, 12, 12},
    {31, 31, 770, 0, 258, 252, 252}, {32, 33, 514, 128, 258, 124, 124}, {34, 34, 514, 0, 386, 124, 124},
    {35, 37, 642, 128, 2, 124, 124}, {38, 40, 642, 128, 130, 124, 124},
};
constexpr int kEffectCellCount = 41;
constexpr int kEffectAnimationCount = 22;

// Random values of the debris kinds by their parameter A.
struct DebrisRow {
    // The life drawn is life to 3 * life - 1 updates, so 15 gives 15 to 44.
    int life;
    // The x speed is x - 0.1 * (0 to xRange - 1): 5.5 with range 110 gives 5.5 down to -5.4, so
    // pieces fly to both sides.
    float x;
    int xRange;
    // The y speed is y + 0.1 * (0 to yRange - 1): -8 with range 60 gives -8 to -2.1. It stays
    // negative in all three rows, so pieces start upwards.
    float y;
    int yRange;
    float scale;
};
constexpr DebrisRow kDebrisLarge = {15, 5.5f, 110, -8.0f, 60, 0.3f};
constexpr DebrisRow kDebrisSmall = {8, 3.0f, 60, -4.5f, 30, 0.24f};
constexpr DebrisRow kDebrisMiddle = {10, 4.0f, 80, -6.0f, 40, 0.3f};

// A whole number from 0 to n - 1; n must not be 0.
float Rand(int n) { return static_cast<float>(hm::rand() % n); }

// The body of a piece against the stage: true when a floor caught it.
bool FloorCatches(float x, float y, float z, float vx, float vy, float vz, float halfWidth) {
    // The stage tests take a CollisionBody, so a temporary one stands in for the effect. Nothing
    // is written back; the caller decides how to react to the floor.
    CollisionBody body;
    body.x = x;
    body.y = y;
    body.z = z;
    body.vx = vx;
    body.vy = vy;
    body.vz = vz;
    body.halfWidth = halfWidth;
    body.height = 2.0f;
    body.tall = 1;
    StageSet* stage = GetStageSet();
    if (!stage->IsAirborne(body)) return true;
    return stage->HitQuadFloors(body);
}

// The speed changes before the position, so a new acceleration already counts in this step. Null
// means constant speed.
void Move(Effect& e, const float* acceleration) {
    if (acceleration)
        for (int k = 0; k < 3; ++k) e.velocity[k] += acceleration[k];
    e.x += e.velocity[0];
    e.y += e.velocity[1];
    e.z += e.velocity[2];
    e.transform->angle += e.spin;
}

}  // namespace

// Scale starts at 1 because the kinds that set no scale of their own grow or shrink from natural
// size.
Effect::Effect() : transform(std::make_unique<SpriteTransform>()) {
    *transform = {};
    transform->scaleX = transform->scaleY = 1.0f;
}

// Replaces the cell's width and height when drawing, while the cell still gives the top left
// corner. The array is made once and reused; the effect owns it, so the returned pointer ends with
// the effect.
float* Effect::SetSourceSize(float width, float height) {
    if (!sourceSize) sourceSize = std::make_unique<float[]>(2);
    sourceSize[0] = width;
    sourceSize[1] = height;
    return sourceSize.get();
}

// Never ends the effect. The delay is tested before it is lowered: with startDelay 2, two calls
// only count down and the third is the first to age it.
bool Effect::Update() {
    const bool waited = startDelay <= 0;
    --startDelay;
    if (waited) {
        ++age;
        ++animTick;
    }
    return true;
}

// A cap of 0 means no cap on that axis. Caps limit growth only; a shrinking scale has no lower
// bound here.
void Effect::ScaleStep() {
    transform->scaleX += scaleVelocity[0];
    transform->scaleY += scaleVelocity[1];
    if (scaleCap[0] != 0.0f && scaleCap[0] < transform->scaleX) transform->scaleX = scaleCap[0];
    if (scaleCap[1] != 0.0f && scaleCap[1] < transform->scaleY) transform->scaleY = scaleCap[1];
}

// The callers raise age right after this, so the test matches in a single update and the sound
// plays once.
void Effect::SoundAtFrame() const {
    if (age == soundFrame) GetSoundEffectBank()->PlayEffect(soundIndex, 0);
}

// Fades by darkening all three channels at full alpha, which overwrites any tint. The step is a
// whole number: top 255, life 50 and fadeStart 30 give 255 / 20 = 12, so age 49 shows 255 - 12 *
// 19 = 27. Up to fadeStart the colour is left alone. The span test avoids dividing by zero.
void Effect::GreyFade(std::uint32_t top) {
    if (age <= fadeStart) return;
    const int span = life - fadeStart;
    const std::uint32_t g =
        (top - (span > 0 ? top / static_cast<std::uint32_t>(span) : 0) * static_cast<std::uint32_t>(age - fadeStart)) &
        0xFF;
    colour = 0xFF000000u | g << 16 | g << 8 | g;
}

bool SparkEffect::Update() {
    ScaleStep();
    // An effect lives through exactly life updates, since age starts the test at its old value and
    // is raised at the end.
    if (age >= life) return false;
    if (age > fadeStart) {
        const int span = life - fadeStart;
        const std::uint32_t step = span > 0 ? fadeDepth / static_cast<std::uint32_t>(span) : 0;
        const std::uint32_t alpha = (255u - step * static_cast<std::uint32_t>(age - fadeStart)) & 0xFF;
        // Fades through alpha and keeps the lower 24 bits, so a tint given at spawn survives,
        // unlike in GreyFade.
        colour = (colour & 0xFFFFFF) | alpha << 24;
    }
    Move(*this, nullptr);
    SoundAtFrame();
    ++age;
    ++animTick;
    return true;
}

bool DebrisEffect::Update() {
    ScaleStep();
    if (age >= life) return false;
    if (age > fadeStart) {
        const int span = life - fadeStart;
        const std::uint32_t step = span > 0 ? fadeDepth / static_cast<std::uint32_t>(span) : 0;
        colour = (colour & 0xFFFFFF) | ((255u - step * static_cast<std::uint32_t>(age - fadeStart)) & 0xFF) << 24;
    }
    CollisionBody walls;
    walls.x = x;
    walls.y = y;
    walls.z = z;
    walls.vx = velocity[0];
    walls.vy = velocity[1];
    walls.vz = velocity[2];
    walls.halfWidth = 16.0f;
    walls.height = 2.0f;
    walls.tall = 1;
    if (GetStageSet()->HitWalls(walls)) {
        // HitWalls reports the blocked axis by changing that speed in the body, so comparing with
        // the piece's own speed tells which one to turn back. The bounce keeps 95 percent of the
        // speed.
        if (walls.vx != velocity[0]) velocity[0] *= -0.95f;
        if (walls.vz != velocity[2]) velocity[2] *= -0.95f;
    }
    // A floor turns the vertical speed round at 80 percent and slows the sideways speed by a
    // tenth, so each bounce is weaker.
    if (FloorCatches(x, y, z, velocity[0], velocity[1], velocity[2], 16.0f)) {
        velocity[1] *= -0.8f;
        velocity[0] *= 0.9f;
    }
    Move(*this, acceleration);
    SoundAtFrame();
    ++age;
    ++animTick;
    return true;
}

bool FollowEffect::Update() {
    ScaleStep();
    if (age >= life) return false;
    GreyFade(255);
    // The record is tested before GetState so that a player who has left ends the effect instead
    // of being read.
    if (!GetPlayerManager()->GetRecord(player)) return false;  // its player is gone
    MotionState s;
    GetPlayerManager()->GetState(&s, player);
    x = s.x;
    y = s.y - 50.0f;
    // Slightly less z than the player, which sorts the effect just before the player's depth.
    z = s.z - 0.01f;
    // Over ages 0 to 19 it climbs 2 a frame and turns 0.314159 radians, about 18 degrees, so it
    // completes one full turn. The 40 of the other branch continues the climb without a jump, as
    // age 19 had reached 38.
    if (age < 20) {
        y -= 2.0f * age;
        transform->angle += 0.314159f;
    } else {
        y -= 40.0f;
    }
    if (age == 20) {
        // Kinds 6 to 9 start their mark, kinds 10 to 13, at 50 + 40 + 3 = 93 above the player, the
        // height MarkEffect then holds. Having the same z, the mark is inserted ahead of this
        // effect and gets its first update in the next walk.
        GetEffectManager()->Spawn(animIndex + 4, x, y - 3.0f, z, 1, player, 0, 0);
        scaleVelocity[0] = scaleVelocity[1] = 0.025f;
        // The cap of 1 has to go, or the slower growth that starts here would be held back at
        // once.
        scaleCap[0] = scaleCap[1] = 0.0f;
    }
    ++age;
    ++animTick;
    return true;
}

bool MarkEffect::Update() {
    ScaleStep();
    if (age >= life) return false;
    GreyFade(255);
    ++age;
    ++animTick;
    MotionState s;
    if (!GetPlayerManager()->GetRecord(player)) return false;  // its player is gone
    GetPlayerManager()->GetState(&s, player);
    // The position is copied anew each update, so the mark stays with the moving player and its
    // spawn position matters only until then.
    x = s.x;
    y = s.y - 93.0f;
    z = s.z - 0.01f;
    return true;
}

bool SpriteEffect::Update() {
    // Tested before the decrement, so a delay of 2 skips two updates. Drawing begins as soon as
    // the delay is 0, hence before the first real step.
    const bool waiting = startDelay > 0;
    --startDelay;
    if (waiting) return true;
    ScaleStep();
    // Adds growth that rises with age. It comes after the cap in ScaleStep, so the scale may pass
    // the cap by this amount until the next update.
    transform->scaleX += age * scaleAcceleration[0];
    transform->scaleY += age * scaleAcceleration[1];
    if (age >= life) return false;
    if (fadeInFrames != 0 && age < fadeInFrames) {
        // The + 1 avoids a black first frame and reaches the peak on the last one: with 10 frames
        // and no peak given, age 0 gives grey 25 and age 9 gives 255.
        const float f = static_cast<float>(age + 1) / static_cast<float>(fadeInFrames);
        const auto g = static_cast<std::uint32_t>(
            hm::TruncTo<std::int32_t>(f * (fadeInPeak ? static_cast<float>(fadeInPeak) : 255.0f)) & 0xFF);
        colour = 0xFF000000u | g << 16 | g << 8 | g;
    }
    // Runs after the fade-in and replaces its colour once age has passed fadeStart, so where the
    // two overlap the fade-out wins.
    GreyFade(fadeOutGrey != 0 ? static_cast<std::uint32_t>(fadeOutGrey) : 255u);
    // Tested only while falling (y grows downwards), so a rising sprite passes floors freely.
    // Sideways movement goes on after the stop.
    if (stopOnFloor && velocity[1] > 0.0f && FloorCatches(x, y, z, velocity[0], velocity[1], velocity[2], 2.0f))
        velocity[1] = 0.0f;
    Move(*this, acceleration);
    SoundAtFrame();
    ++age;
    ++animTick;
    return true;
}

// --- The manager ----------------------------------------------------------------

bool EffectManager::AllocSheets(int n) {
    // The sheets are allocated once; a later call is refused, which keeps pointers into the array
    // valid.
    if (sheets || n <= 0) return false;
    sheets = std::make_unique<EffectSheet[]>(n);
    sheetCount = n;
    return true;
}

bool EffectManager::LoadEffectSheet() {
    if (!sheets) return false;
    std::unique_ptr<BYTE[]> data;
    const DWORD size = PackFile().Load("data\\image.vuk", "effect.bmp", data);
    EffectSheet& entry = sheets[0];
    entry.sheet = std::make_unique<SpriteSheet>();
    entry.sheet->AllocRects(kEffectCellCount);
    // Without the image the load still goes on: cells and animations are set up and the result is
    // true.
    if (size > 0 && data) {
        ::TexMemOpen(GetGraphicsDevice()->device, data.get(), size, &entry.sheet->texture, 0, nullptr, 0, 0);
        if (entry.sheet->texture) entry.sheet->QuerySize();
    }
    for (const CellRow& row : kEffectCells)
        for (int i = row.first; i <= row.last; ++i)
            entry.sheet->SetRect(row.x + row.dx * static_cast<float>(i - row.first), row.y, row.w, row.h, i);
    EffectAnimation* animations = entry.AllocAnimations(kEffectAnimationCount);
    auto fill = [](EffectAnimation& a, std::initializer_list<EffectFrame> frames) {
        EffectFrame* out = a.Alloc(static_cast<int>(frames.size()));
        for (const EffectFrame& f : frames) *out++ = f;
    };
    fill(animations[0], {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}});
    fill(animations[1], {{5, 3}, {6, 3}, {7, 3}, {8, 3}});
    fill(animations[2], {{9, 2}, {10, 2}, {11, 2}, {12, 2}, {13, 2}, {14, 2}, {15, 2}, {16, 2}});
    fill(animations[3], {{17, 2}, {0, 10000}});
    // One still cell per animation, number 14 + a: animation 4 shows cell 18 and animation 20
    // shows cell 34. Spawn uses the kind as animation index, so this order must follow the kinds.
    for (int a = 4; a <= 20; ++a) fill(animations[a], {{static_cast<std::int16_t>(14 + a), 10000}});
    fill(animations[21], {{35, 6}, {36, 6}, {37, 6}, {38, 6}, {39, 6}, {40, 6}});
    return true;
}

// Takes ownership of the pointer; null is ignored. The new effect goes before the first one whose
// z is not smaller, so it precedes those of equal z. The place is chosen once: later movement in z
// does not reorder the list.
void EffectManager::Add(Effect* effect) {
    if (!effect) return;
    auto at = effects.begin();
    while (at != effects.end() && (*at)->z < effect->z) ++at;
    effects.insert(at, std::unique_ptr<Effect>(effect));
    if (MatchObserver* observer = CurrentMatchObserver()) observer->EffectAdded(*effect);
}

// The class chosen by kind must agree with the casts in the switch below: kinds 14 and 15 are cast
// to SpriteEffect, 18 to 20 to DebrisEffect. Kinds outside 0 to 20 do nothing. paramA tints kinds
// 4 and 5, sizes kind 17 and picks the debris row; paramB is the angle of kind 17 in degrees.
void EffectManager::Spawn(int kind, float x, float y, float z, std::uint8_t flip, int player, int paramA,
                          int paramB) {
    if (kind < 0 || kind > 20) return;
    if (MatchObserver* observer = CurrentMatchObserver()) observer->EffectSpawned(kind);
    std::unique_ptr<Effect> e;
    if (kind <= 5 || kind == 16 || kind == 17)
        e = std::make_unique<SparkEffect>();
    else if (kind <= 9)
        e = std::make_unique<FollowEffect>();
    else if (kind <= 13)
        e = std::make_unique<MarkEffect>();
    else if (kind <= 15)
        e = std::make_unique<SpriteEffect>();
    else
        e = std::make_unique<DebrisEffect>();
    e->x = x;
    e->y = y;
    e->z = z;
    e->player = player;
    e->animIndex = static_cast<std::int16_t>(kind);
    // Kinds 6 to 13 ignore the caller's flip and are never mirrored.
    e->flip = kind >= 6 && kind <= 13 ? 0 : flip;
    SpriteTransform& t = *e->transform;
    switch (kind) {
    case 0: case 1:
        e->life = kind == 0 ? 9 : 11;
        e->fadeStart = kind == 0 ? 5 : 7;
        e->scaleVelocity[0] = e->scaleVelocity[1] = kind == 0 ? 0.05f : 0.03f;
        e->soundIndex = kind == 0 ? 6 : 7;
        e->soundFrame = 1;
        break;
    case 2: case 3:
        e->life = 15;
        e->fadeStart = 10;
        e->scaleVelocity[0] = e->scaleVelocity[1] = 0.5f;
        e->soundIndex = 9;
        e->soundFrame = 1;
        break;
    case 4: case 5:
        e->life = 30;
        e->fadeStart = 20;
        // Kind 4 opens from nothing to full size in four updates of 0.25. Kind 5 keeps a flat
        // height of 0.4 and widens by 0.1 an update with no cap.
        t.scaleX = 0.0f;
        if (kind == 4) {
            t.scaleY = 0.0f;
            e->scaleVelocity[0] = e->scaleVelocity[1] = 0.25f;
            e->scaleCap[0] = e->scaleCap[1] = 1.0f;
        } else {
            t.scaleY = 0.4f;
            e->scaleVelocity[0] = 0.1f;
        }
        if (paramA != 0) e->colour = 0xFFB070FF;
        break;
    case 6: case 7: case 8: case 9:
        e->life = 50;
        e->fadeStart = 30;
        t.scaleX = t.scaleY = 0.05f;
        e->scaleVelocity[0] = e->scaleVelocity[1] = 0.05f;
        e->scaleCap[0] = e->scaleCap[1] = 1.0f;
        // Half of the 48 x 48 cell, so growth and spin stay centred. The other pivots depend on
        // their cells too, and a changed cell size needs a changed pivot.
        t.pivotX = t.pivotY = 24.0f;
        break;
    case 10: case 11: case 12: case 13:
        e->life = 40;
        e->fadeStart = 20;
        e->scaleVelocity[0] = e->scaleVelocity[1] = 0.02f;
        t.pivotX = 24.0f;
        t.pivotY = 21.5f;
        break;
    case 14: case 15: {
        auto* s = static_cast<SpriteEffect*>(e.get());
        s->life = static_cast<std::int16_t>(30 + hm::rand() % 20);
        s->fadeStart = 0;
        // Growth is 0.00004 to 0.004 an update. The start scale below is 0.51 to 1, and the upward
        // speed 0.015 to 1.005.
        const float growth = static_cast<float>(100 - hm::rand() % 100) * 0.00004f;
        const float start = static_cast<float>(50 - hm::rand() % 50) * 0.01f + 0.5f;
        t.scaleX = t.scaleY = start;
        s->scaleVelocity[0] = s->scaleVelocity[1] = growth;
        s->velocity[1] = -(static_cast<float>(100 - hm::rand() % 100) * 0.01f + 0.005f);
        t.pivotX = t.pivotY = 36.5f;
        if (kind == 14) {
            s->blendMode = BLEND_DARKEN;
            s->colour = 0xFF606060;
            // The fade-out must start from the same grey as the colour above, or the sprite would
            // jump in brightness when the fade begins.
            s->fadeOutGrey = 0x60;
        }
        break;
    }
    case 16: {
        e->life = static_cast<std::int16_t>(30 + hm::rand() % 20);
        e->fadeStart = 0;
        // Spread over the drawn life, this shrinks the piece from scale 1 to 0.5, so life must be
        // set first.
        e->scaleVelocity[0] = e->scaleVelocity[1] = -0.5f / static_cast<float>(e->life);
        // Scatters x by -11 to 12 and lifts y by 1 to 12.
        e->x += 12.0f - Rand(24);
        e->y -= 12.0f - Rand(12);
        e->velocity[1] = -0.5f - 0.1f * Rand(5);
        e->spin = (Rand(5) + 3.0f) * kDegree;
        if (hm::rand() % 2) e->spin = -e->spin;
        t.pivotX = t.pivotY = 6.0f;
        break;
    }
    case 17:
        // Survives one update and is erased by the next, so a lasting picture needs a new spawn
        // each frame. With fadeStart equal to life, the fade never runs.
        e->life = 1;
        e->fadeStart = 1;
        t.scaleX = t.scaleY = paramA == 1 ? 0.55f : 0.34f;
        t.angle = static_cast<float>(paramB) * kDegree;
        t.pivotX = t.pivotY = 126.0f;
        e->colour = 0xFFA0A0A0;
        break;
    default: {  // 18 to 20
        auto* d = static_cast<DebrisEffect*>(e.get());
        const DebrisRow& row = paramA == 1 ? kDebrisLarge : paramA == 2 ? kDebrisSmall : kDebrisMiddle;
        d->life = static_cast<std::int16_t>(row.life + hm::rand() % (2 * row.life));
        d->fadeStart = 0;
        t.scaleX = t.scaleY = row.scale;
        d->x += 12.0f - Rand(24);
        d->y -= 12.0f - Rand(12);
        d->velocity[0] = row.x - 0.1f * Rand(row.xRange);
        d->velocity[1] = row.y + 0.1f * Rand(row.yRange);
        d->acceleration[2] = 0.22f;
        d->spin = (Rand(25) + 5.0f) * kDegree;
        if (hm::rand() % 2) d->spin = -d->spin;
        t.pivotX = t.pivotY = 62.0f;
        break;
    }
    }
    Add(e.release());
}

void EffectManager::UpdateAll() {
    // An update may spawn effects (they go into the list at their depth and
    // may be updated in this same walk); an ended effect is erased at once.
    for (auto at = effects.begin(); at != effects.end();) {
        // Insertions during this call must leave the iterator valid, so the container has to be
        // one that guarantees it.
        if ((*at)->Update())
            ++at;
        else
            at = effects.erase(at);
    }
}

void EffectManager::Draw(const Effect& e, const Camera& camera, float depth) {
    // An effect's own sheets take precedence over the manager's. A sheet index out of range, or a
    // tick with no cell, draws nothing.
    const EffectSheet* sheet = e.ownSheets ? e.ownSheets : (sheets && e.sheetIndex >= 0 && e.sheetIndex < sheetCount
                                                                ? &sheets[e.sheetIndex]
                                                                : nullptr);
    if (!sheet || !sheet->sheet) return;
    const SpriteCell* cell = sheet->FindCell(e.animIndex, e.animTick);
    if (!cell) return;
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    renderer->SetBlendMode(device, e.blendMode);
    renderer->SetTextureFilter(device, 0, 2);
    const SpriteSource source{cell->x,  cell->y, e.sourceSize ? e.sourceSize[0] : cell->w,
                              e.sourceSize ? e.sourceSize[1] : cell->h, e.colour, sheet->sheet->width,
                              sheet->sheet->height};
    renderer->DrawSprite(device, source, sheet->sheet->texture, e.x - camera.x + 8.0f, e.y + e.z - camera.y + 24.0f,
                         depth, e.transform.get(), e.drawFlags | (e.flip ? DRAW_MIRROR_X : 0));
    // Puts blend mode and filter back, so sprites drawn afterwards do not inherit this effect's
    // settings.
    renderer->SetBlendMode(device, BLEND_ALPHA);
    renderer->SetTextureFilter(device, 0, 1);
}

void EffectManager::DrawAll(const Camera& camera) {
    for (const auto& e : effects)
        if (!e->lowerLayer && e->startDelay <= 0) Draw(*e, camera, e->z);
}

void EffectManager::DrawLayer2(const Camera& camera) {
    // The flag test is the opposite of DrawAll's, so no effect is drawn by both. Depth is a fixed
    // 0 here instead of the effect's z.
    for (const auto& e : effects)
        if (e->lowerLayer && e->startDelay <= 0) Draw(*e, camera, 0.0f);
}

// Destroys the effects at once; calling it from an effect's Update would invalidate the iterator
// UpdateAll is holding.
void EffectManager::Clear() { effects.clear(); }
