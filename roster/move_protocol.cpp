/*
 * Turns constexpr box rows into live attack boxes and carries out the steps of a move that the
 * fight classes share. A handler works on a copy of the motion state and keeps its speeds and
 * attack id in the scratch words: BeginMove or the slide's start fills them, and later frames read
 * them back. The step functions resolve a motion against walls and floor in a CollisionBody before
 * applying it to that copy. When a step ends the move it writes the record and starts the next
 * handler itself, so the caller must then leave its copy alone. The drawing helpers at the end
 * read the record without changing it.
 */
#include "roster/move_protocol.h"

#include <algorithm>
#include <new>

#include "chara/kakutou_chara.h"
#include "foundation/graphics_device.h"
#include "foundation/scene_parts.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_renderer.h"
#include "match/attack_list.h"
#include "match/camera.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"

namespace roster {

namespace {

// Gives 1 for right and 0 for left. Owner leaves the switch and shares the last return, as would
// any value outside the enum.
std::uint8_t FacingOf(BoxFacing facing, const MotionState& state) {
    switch (facing) {
    case BoxFacing::Opposite: return state.facingRight ? 0 : 1;
    case BoxFacing::Right: return 1;
    case BoxFacing::Left: return 0;
    case BoxFacing::Owner: break;
    }
    return state.facingRight ? 1 : 0;
}

std::uint8_t Flag(const BoxRow& row, std::uint32_t bit) { return (row.flags & bit) ? 1 : 0; }

}  // namespace

// The box is only built here, not entered in the attack list, so a caller that does not hand it on
// must delete it.
AttackBox* MakeBox(const KakutouChara& self, const PlayerRecord* record, const MotionState& state, const BoxRow& row,
                   std::int32_t oneId) {
    auto* box = new (std::nothrow) AttackBox;
    if (!box) return nullptr;
    // Facing left, the two ends swap as well as change sign, which keeps x0 the smaller. A row of
    // -3 to 38 at x 100 gives 97 to 138 facing right and 62 to 103 facing left.
    box->x0 = state.facingRight ? state.x + row.x0 : state.x - row.x1;
    box->x1 = state.facingRight ? state.x + row.x1 : state.x - row.x0;
    box->y0 = state.y + row.y0;
    box->y1 = state.y + row.y1;
    box->z0 = state.z + row.z0;
    box->z1 = state.z + row.z1;
    box->owner = record->profile.playerIndex;
    box->facingRight = FacingOf(row.facing, state);

    const Damage& d = row.damage;
    // A fixed row does not look at the profile, so its rating field has no effect.
    if (d.points == Points::Fixed) {
        box->damage = d.amount;
        box->vulnerableBonus = d.bonus;
    } else {
        // The row holds an index into the ratings and this is the value found there. With a value
        // of 5, a factor of 2.8 and 10 points from the level function, the damage is 28 and the
        // bonus 7 - 5 = 2.
        const int rating = record->profile.ratings[d.rating];
        const std::int16_t points = d.points == Points::B ? self.AttackPointsB(rating, state, 0, 0)
                                                          : self.AttackPointsA(rating, state, 0, 0);
        box->damage = static_cast<float>(points) * d.amount;
        box->vulnerableBonus = static_cast<float>(7 - rating);
    }

    // Boxes of one move that share oneId count as one attack. New draws a fresh id for each box,
    // so two such rows in one move can each hit the same victim.
    switch (row.id) {
    case BoxId::None: box->attackId = 0; break;
    case BoxId::One: box->attackId = static_cast<std::int16_t>(oneId); break;
    case BoxId::New: box->attackId = GetAttackList()->NextId(); break;
    }
    box->kind = row.kind;
    box->reaction = row.reaction;
    box->knockX = row.knockX;
    box->knockY = row.knockY;
    box->sparkKind = row.spark;
    box->hitSound = row.sound;
    // Row flags and box fields go by different names, so a new flag needs its pairing added here
    // or it has no effect.
    box->knockDown = Flag(row, kNoFlinch);
    box->wrapper = Flag(row, kKnockFromCentre);
    box->noBonus = Flag(row, kNoCounter);
    box->noDamage = Flag(row, kNoDamage);
    box->reflects = Flag(row, kNotBounceable);
    box->staggerOnly = Flag(row, kForcedFlinch);
    box->fullDamage = Flag(row, kUnscaledDamage);
    box->dropsPickup = Flag(row, kDropsPickup);
    box->launchRise = row.bounce;
    box->launchStatus = row.victimStatus;
    box->guardClass = row.strikePower;
    box->poison = row.poison;
    box->burst = row.burst;
    box->weakTime = row.mark;
    box->followDamage = row.landingDamage;
    box->reviveAdjust = row.downTime;
    return box;
}

AttackBox* PutBox(const KakutouChara& self, const PlayerRecord* record, const MotionState& state, const BoxRow& row,
                  std::int32_t oneId, std::initializer_list<std::int32_t> idSlots) {
    AttackBox* box = MakeBox(self, record, state, row, oneId);
    if (!box) return nullptr;
    int slot = 0;
    for (std::int32_t id : idSlots) {
        // Tested before the write, so an eleventh id ends the loop instead of running past the
        // last slot.
        if (slot == 10) break;
        box->followIds[slot++] = static_cast<std::int16_t>(id);
    }
    GetAttackList()->Add(box);
    return box;
}

// With 3 frames skidded the slide moves on frames 0 to 6 and stands still from frame 7. A skid of
// 10 or more leaves no moving frame at all.
GroundSpeed SlideSpeed(const KakutouChara& self, const MotionState& state) {
    if (state.actionFrames >= 10 - self.scratch[0]) return {};
    return {self.ScratchFloat(10), self.ScratchFloat(11)};
}

// The speeds are read before BeginAction and put back after it, because the scratch words do not
// outlive the start of an action.
void BeginKeepingSpeeds(KakutouChara& self, MotionState& state) {
    const float v[3] = {self.ScratchFloat(10), self.ScratchFloat(11), self.ScratchFloat(12)};
    self.BeginAction(state);
    for (int k = 0; k < 3; ++k) self.SetScratchFloat(10 + k, v[k]);
}

bool SlidingFrame(KakutouChara& self, PlayerRecord* record, MotionState& state, int endsAt, int plain) {
    // The end is tested first, so with endsAt at 3 or less the move stands up without ever
    // changing to the plain action.
    if (state.actionFrames >= endsAt) {
        StandAtEnd(self, record, state);
        return false;
    }
    if (state.actionFrames == 3) {
        self.jumpFromDash = 0;
        state.action = plain;
    }
    const GroundSpeed slide = SlideSpeed(self, state);
    return GroundStep(self, record, state, slide.vx, slide.vz, true);
}

bool GroundStep(KakutouChara& self, PlayerRecord* record, MotionState& state, float vx, float vz,
                bool slideWallRule, bool lightCrash) {
    CollisionBody query;
    if (!GroundResolve(self, record, state, vx, vz, slideWallRule, query, lightCrash)) return false;
    CharaBehaviour::ApplyMove(state, query);
    return true;
}

bool GroundResolve(KakutouChara& self, PlayerRecord* record, MotionState& state, float vx, float vz,
                   bool slideWallRule, CollisionBody& query, bool lightCrash) {
    CharaBehaviour::MakeMoveQuery(query, {state.x, state.y, state.z},
                                  {KakutouChara::Sane(vx), 0.0f, KakutouChara::Sane(vz)});
    query.footOffset = 0;
    // Taken from the query and not from vx, so that a speed altered by Sane is not mistaken for a
    // wall. Any later change of query.vx counts as a wall hit.
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (slideWallRule && query.vx != wanted) {
        self.WallCrash(record, state, true, true, lightCrash);
        // The points and the shortened motion must be in the state before SetState, since Launched
        // works from the record and knows nothing of this copy.
        state.pendingPoints = static_cast<std::int16_t>(state.pendingPoints - 5);
        CharaBehaviour::ApplyMove(state, query);
        record->SetState(state);
        // Launched back off the wall by a box of no side, facing away.
        AttackBox box;
        box.facingRight = state.facingRight ? 0 : 1;
        // The knock runs along the box's facing, so a fighter facing right is sent toward smaller
        // x. Negative y is upward.
        box.knockX = 1.0f;
        box.knockY = -4.1f;
        self.Launched(record, nullptr, 31, &box);
        return false;
    }
    // StepCheck returning true means the move is over. The caller must then not apply the query.
    return !self.StepCheck(record, query, state);
}

bool AirWallRule(KakutouChara& self, PlayerRecord* record, MotionState& state, CollisionBody& query, float vx,
                 float vy, float vz, bool tall) {
    CharaBehaviour::MakeMoveQuery(query, {state.x, state.y, state.z},
                                  {KakutouChara::Sane(vx), KakutouChara::Sane(vy), KakutouChara::Sane(vz)});
    query.tall = tall ? 1 : 0;
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (query.vx == wanted) return false;
    // A speed of 4 becomes -3 in the scratch word. This frame still uses the shortened motion in
    // the query; the rebound shows once the move reads word 10 again.
    self.SetScratchFloat(10, self.ScratchFloat(10) * -0.75f);
    self.WallCrash(record, state, true, true, true);
    return true;
}

bool AirStep(KakutouChara& self, PlayerRecord* record, MotionState& state, float vx, float vy, float vz,
             int landingExtra, bool fallAtWall) {
    CollisionBody query;
    // AirWallRule must stay the left operand: it fills the query that the floor test below needs,
    // even when fallAtWall is false. On the fall the record is written without this frame's
    // motion.
    if (AirWallRule(self, record, state, query, vx, vy, vz) && fallAtWall) {
        record->SetState(state);
        self.Fall(record, 9);
        return false;
    }
    // A wall hit without fallAtWall also comes here, so one frame can both crash and land.
    if (self.GroundProbe(query, state)) {
        CharaBehaviour::ApplyMove(state, query);
        LandAtEnd(self, record, state, landingExtra);
        return false;
    }
    CharaBehaviour::ApplyMove(state, query);
    return true;
}

bool AirStepKeepingOn(KakutouChara& self, PlayerRecord* record, MotionState& state, float vx, float vy, float vz,
                      bool* metWall, float probeFurther, bool tall) {
    CollisionBody query;
    const bool wall = AirWallRule(self, record, state, query, vx, vy, vz, tall);
    if (metWall) *metWall = wall;
    // The same amount is added for the probe and taken off afterwards. With vy 3 and 5 further,
    // the probe sees 8; if it cuts that to 6, the body moves down by 1, and if it leaves it alone,
    // by the original 3.
    query.vy += probeFurther;
    const bool floor = self.GroundProbe(query, state);
    query.vy -= probeFurther;
    CharaBehaviour::ApplyMove(state, query);
    return floor;
}

float Ahead(const MotionState& state, float speed) { return state.facingRight ? speed : -speed; }

bool StillInTheArena(int i) {
    PlayerManager* manager = GetPlayerManager();
    const PlayerRecord* record = manager->GetRecord(i);
    if (!record || KakutouChara::OutOfTheFight(record->state)) return false;
    // A behaviour that is not a KakutouChara gives null from the cast and counts as in the arena,
    // since it has no drop back to ask about.
    const auto* fighter = dynamic_cast<const KakutouChara*>(manager->GetBehaviour(i));
    return !fighter || !fighter->DroppingBackIn(record->state);
}

void PlaySound(int index) { GetSoundEffectBank()->PlayEffect(index, 0); }

// The scratch words are set after BeginAction, which would otherwise undo them. The sign of word
// 10 is fixed by the facing at this moment, so turn the fighter first: a forward speed of 4 is
// stored as -4 facing left, and turning later does not mirror it.
void BeginMove(KakutouChara& self, MotionState& state, int a, int animation, float forward, float vy) {
    self.BeginAction(state);
    state.action = a;
    state.animId = static_cast<std::int16_t>(animation);
    state.vulnerable = 1;
    self.SetScratchFloat(10, Ahead(state, forward));
    self.SetScratchFloat(11, vy);
    self.scratch[0] = GetAttackList()->NextId();
}

// Stand is given only the record, so the state has to be written back before it or this frame's
// changes are lost.
void StandAtEnd(KakutouChara& self, PlayerRecord* record, const MotionState& state) {
    record->SetState(state);
    self.Stand(record, 0);
}

void LandAtEnd(KakutouChara& self, PlayerRecord* record, const MotionState& state, int extra) {
    record->SetState(state);
    self.Land(record, 8, extra);
}

// ---- What the gauge holders and the self-drawn fighters share ----------------------------

void ThrowHomingPickups(EffectSheet* sheet, int cell, int count, float x, float y, float z, int target) {
    for (int k = 0; k < count; ++k) {
        // Separate statements fix the order of the draws. Inside one argument list C++ would leave
        // the order open, and the same random sequence could give other speeds.
        const int r1 = hm::rand();
        const int r2 = hm::rand();
        const int r3 = hm::rand();
        // Sideways speed runs from -0.75 to 0.74, the rise from -4.50 to -6.49 and the depth speed
        // from -0.40 to 0.39.
        const float vx = static_cast<float>(r1 % 150 - 75) * 0.01f;
        const float vy = -static_cast<float>(r2 % 200 + 450) * 0.01f;
        const float vz = static_cast<float>(r3 % 80 - 40) * 0.01f;
        SpawnMovePickup(sheet, cell, x, y, z, vx, vy, vz, target);
    }
}

void DrawSpiritGauge(const PlayerRecord* record, int player, GaugeCells cells) {
    constexpr int kFull = 32;
    const EffectSheet* effects = record->effectSheet.get();
    if (!effects || !effects->sheet) return;
    const SpriteSheet& sheet = *effects->sheet;
    const float left = static_cast<float>(157 * player);
    DrawSheetCell(sheet, cells.frame, 0, 0, left + 39, 380, 0xFFFFFFFFu, 1000.0f);
    // A count above 32 is treated as full, which also keeps the bar from being stretched past its
    // frame.
    const int g = std::min<int>(record->state.collectCount, kFull);
    if (g == kFull) {
        DrawSheetCell(sheet, cells.full, 0, 0, left + 65, 378, 0xFFFFFFFFu, 1000.0f);
    } else if (g > 0 && sheet.cells && sheet.cellCount > cells.bar) {
        const SpriteCell& bar = sheet.cells[cells.bar];
        SpriteTransform t{};
        // The cast comes before the division, as whole numbers would give 0 for every partial
        // gauge. A count of 8 gives a quarter of the bar's width.
        t.scaleX = static_cast<float>(g) / kFull;
        t.scaleY = 1.0f;
        DrawSheetSource(sheet, bar.x, bar.y, bar.w, bar.h, left + 69, 397, 0xFFFFFFFFu, 1000.0f, 0, &t);
    }
}

void DrawGrowingCopy(const PlayerRecord* record, const Camera& camera, std::uint32_t colour, float growX,
                     float growY, int order) {
    const MotionState& s = record->state;
    const SpriteSheet* sheets = PlayerManager::FacingSheets(*record, s.facingRight != 0);
    if (!sheets) return;
    AnimFrame frame;
    PlayerManager::GetAnimFrame(&frame, s, record->animations.get());
    SpriteSource source;
    PlayerManager::GetSpriteRect(&source, frame, sheets);
    source.colour = colour;
    const SpriteTransform* own = record->drawTransform.get();
    SpriteTransform t{};
    // Growth is added to the scale, not multiplied: growing by 0.5 takes 1 to 1.5 and 2 to 2.5.
    t.scaleX = (own ? own->scaleX : 1.0f) + growX;
    t.scaleY = (own ? own->scaleY : 1.0f) + growY;
    t.angle = own ? own->angle : 0.0f;
    t.pivotX = source.srcW / 2;
    t.pivotY = source.srcH / 2;
    t.order = order;
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    // Blend mode and filter are renderer settings that outlast this draw, so both are put back
    // below; otherwise later sprites would be drawn additively too.
    renderer->SetBlendMode(device, BLEND_ADD);
    if (own) renderer->SetTextureFilter(device, 0, 2);
    renderer->DrawSprite(device, source, sheets[0].texture, s.x - camera.x + kPlayAreaLeft,
                         s.y + s.z - camera.y + kPlayAreaTop, s.z - 0.1f, &t, DRAW_CENTER_X | DRAW_BOTTOM);
    if (own) renderer->SetTextureFilter(device, 0, 1);
    renderer->SetBlendMode(device, BLEND_ALPHA);
}

}  // namespace roster
