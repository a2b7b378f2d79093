// Tolven's and gorbal's moves and computer players.
#include "roster/tolven_gorbal.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "chara/behaviour_steps.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/move_object_parts.h"
#include "match/move_objects.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

using charastep::Held;
using charastep::Sound;

constexpr float kDegree = kFieldDegree;

// B went down in one of the three newest inputs.
bool PressedB(const std::int16_t* history) {
    // Each step compares an input with the next older one, so history[0] to history[3] must be
    // readable. Only the change from up to down counts: a B held through all four entries finds
    // nothing.
    for (int i = 0; i < 3; ++i)
        if ((history[i] & INPUT_B) && !(history[i + 1] & INPUT_B)) return true;
    return false;
}

// Mirrors a forward distance to the facing: 21 stays 21 to the right and becomes -21 to the left.
float Ahead(const MotionState& s, float d) { return s.facingRight ? d : -d; }

// Opaque grey with the same value in all three channels. The clamp keeps a value outside 0 to 255
// from spilling into the neighbouring channel.
std::uint32_t Grey(int v) {
    const auto g = static_cast<std::uint32_t>(std::clamp(v, 0, 255));
    return 0xFF000000u | g << 16 | g << 8 | g;
}

}  // namespace

// ---- tolven ---------------------------------------------------------------------

namespace {

constexpr int kVolleyAction = 58;
constexpr int kSoundShot = 26, kSoundBeam = 27, kSoundCharge = 28;
constexpr int kChargeLimit = 240;
constexpr int kReleasedAnimation = 42;
constexpr int kVolleyAnimation = 43;
constexpr int kBeamLevel = 5;

// The released level by the frames charged; below 40 the plain swing (0).
// Level 1 is never given.
struct ChargeStep {
    int from, level;
};
// Ordered from the longest charge down, because ChargePhase takes the first row whose start has
// been reached; in rising order each long charge would stop at level 2.
constexpr ChargeStep kChargeSteps[] = {
    {180, 5},
    {134, 4},
    {87, 3},
    {40, 2},
};
// The frames a held charge reaches the next level on, each with a mark.
constexpr int kChargeMarks[] = {40, 87, 134, 181};

using roster::Fixed;
constexpr roster::BoxId kOne = roster::BoxId::One;
constexpr roster::BoxFacing kOwn = roster::BoxFacing::Owner;
constexpr std::uint32_t kStays = roster::kNoCounter;                      // no counter bonus
constexpr std::uint32_t kLaunches = roster::kNoFlinch | roster::kNoCounter;  // and no flinch

// The shots' and the beam's boxes by level (2 to 5), the ordinary one and
// the one that ends the volley (the beam's frame 80); a launched victim
// stays open only to the move's id (hit status 3).  Level 2 fires only its
// last.
constexpr roster::BoxRow kShotBoxes[4][2] = {
    // x       y          z          damage        kind reaction flags   knock         spark sound id
    {{15, 1000, -50, -32, -16, 16, Fixed(25, 5), 1, 3, kLaunches, 1.2f, -4.6f, 1, -1, kOne, kOwn, 0, 3},
     {15, 1000, -50, -32, -16, 16, Fixed(25, 5), 1, 3, kLaunches, 1.2f, -4.6f, 1, -1, kOne, kOwn, 0, 3}},
    {{15, 1000, -60, -32, -20, 20, Fixed(13, 5), 1, 0, kStays, 1.2f, -2.8f, 1, -1, kOne, kOwn, 0, 3},
     {15, 1000, -60, -32, -20, 20, Fixed(13, 5), 1, 3, kLaunches, 1.2f, -4.6f, 1, -1, kOne, kOwn, 0, 3}},
    {{15, 1000, -70, -32, -24, 24, Fixed(11, 5), 1, 0, kStays, 1.2f, -2.8f, 1, -1, kOne, kOwn, 0, 3},
     {15, 1000, -70, -32, -24, 24, Fixed(11, 5), 1, 3, kLaunches, 1.2f, -4.6f, 1, -1, kOne, kOwn, 0, 3}},
    {{15, 1000, -120, 0, -32, 32, Fixed(9, 5), 1, 1, kStays, 1.5f, -1.5f, 1, -1, kOne, kOwn, 0, 3},
     {15, 1000, -120, 0, -32, 32, Fixed(9, 5), 1, 3, kLaunches, 1.5f, -1.5f, 1, -1, kOne, kOwn, 0, 3}},
};
// Equal to the far x of the shot boxes. DrawBeam looks for a wall over this distance, so the two
// have to change together or the picture and the hits would reach differently far.
constexpr float kShotReach = 1000.0f;

// The shots of levels 2 to 4: the first on frame 7, then every 5 frames.
constexpr int kFirstShot = 7, kShotPeriod = 5;
// Level 2 gives 1 shot, level 3 gives 3 and level 4 gives 5. Only meant for levels 2 to 4, since
// the beam counts by its own frames.
int ShotCount(int level) { return 2 * level - 3; }
// Frames 27, 37 and 47 for levels 2 to 4. The last shot of level 4 falls on frame 7 + 4 * 5 = 27,
// so its picture has 20 frames left to fade.
int VolleyEnds(int level) { return level == kBeamLevel ? 87 : 10 * level + 7; }
// The beam: a box every 5 frames from 10 to 80, its sound on frame 6.
constexpr int kBeamFirst = 10, kBeamLast = 80, kBeamSoundFrame = 6;
constexpr int kPictureFrom = 4;

// The special's volley box, ordinary and last; its rise (knock y) grows
// with the volleys made before it, n: 0.4 n - 5.5, the last 0.2 n - 10.
constexpr roster::BoxRow kVolleyBoxes[2] = {
    {-12, 39, -75, -32, -18, 17, Fixed(7, 5), 1, 0, roster::kNoFlinch, 0.2f, -5.5f, 1, -1, kOne, kOwn, 0, 3},
    {-12, 39, -75, -32, -18, 17, Fixed(7, 5), 1, 3, roster::kNoFlinch, 0.2f, -10.0f, 1, -1, kOne, kOwn, 0, 3},
};
constexpr int kVolleyStart = 3, kVolleyMax = 15, kVolleyRaise = 2;

// The special's scratch words.
constexpr int kWordVolleyId = 0, kWordVolleyLimit = 1, kWordVolleys = 2, kWordDone = 3, kWordPending = 4;
constexpr int kWordVx = 10, kWordVy = 11, kWordSpin = 12;

}  // namespace

KakutouCharaTolven::KakutouCharaTolven() {
    for (std::int32_t& word : scratch) word = 0;
}

// Returns the action to start, or -1 for none. It needs an object of kind 1 in her hands, no
// partner and a finished cooldown, and only then looks for the press, so a B pressed without these
// is not answered.
int KakutouCharaTolven::CheckSpecialCommand(PlayerRecord* record, const MotionState& state,
                                            const std::int16_t* history) {
    const FieldObject* held = record->carried.get();
    if (!held || held->kind != 1) return -1;
    if (state.partner != -1 || state.attackCooldown > 0) return -1;
    return PressedB(history) ? kVolleyAction : -1;
}

// Runs in two stages, told apart by the level word: 0 while the charge is held, 2 to 5 once it is
// released. Returns true only after StandAtEnd has ended the move; on false the caller still holds
// the working state, with the changes made here.
bool KakutouCharaTolven::ChargePhase(PlayerRecord* record, MotionState& state) {
    int& level = scratch[kWordLevel];
    const int f = state.actionFrames;
    if (level == 0) {
        // Reaching frame 240 releases the charge just as letting go of B does, and then gives
        // level 5. With both directions held the right one wins, being tested second.
        if (HoldsB(record) && f < kChargeLimit) {
            if (Held(record, INPUT_LEFT)) SetFacing(state, false);
            if (Held(record, INPUT_RIGHT)) SetFacing(state, true);
            return false;
        }
        state.animId = kReleasedAnimation;
        // A release on frame 100 passes over 180 and 134 and stops at 87, which gives level 3.
        // Under 40 no row matches, so the level stays 0 and the plain swing starts.
        for (const ChargeStep& step : kChargeSteps) {
            if (f >= step.from) {
                level = step.level;
                break;
            }
        }
        if (level == 0) StartPlainSwing(state);
        // The shot, sound and end frames below count from the release, not from the start of the
        // charge, so the timeline has to begin again here.
        RestartTimeline(state);
        return false;
    }
    // Tested before any firing, so nothing is shot or drawn from this frame on. In the air she
    // cannot be stood up yet; the flag marks that landing is to end the move.
    if (f >= VolleyEnds(level)) {
        if (!state.airborne) {
            roster::StandAtEnd(*this, record, state);
            return true;
        }
        scratch[kWordLandEnds] = 1;
        return false;
    }
    bool shot = false;
    if (level == kBeamLevel) {
        if (f == kBeamSoundFrame) Sound(kSoundBeam);
        // Frames 10, 15 and so on to 80 make 15 boxes, and only the one on frame 80 uses the
        // launching row.
        if (f >= kBeamFirst && f <= kBeamLast && (f - kBeamFirst) % kShotPeriod == 0) {
            PutShot(record, state, f == kBeamLast);
            shot = true;
        }
    } else {
        // The index of the shot due. Level 3 fires on frames 7, 12 and 17, the last with k = 2.
        // Before frame 7 the division can also round to 0, which is why the frame is tested as
        // well.
        const int k = (f - kFirstShot) / kShotPeriod;
        if (f >= kFirstShot && (f - kFirstShot) % kShotPeriod == 0 && k < ShotCount(level)) {
            PutShot(record, state, k == ShotCount(level) - 1);
            Sound(kSoundShot);
            shot = true;
        }
    }
    if (f >= kPictureFrom) {
        // The burst at the wall: with the beam on every fifth frame from 10, including 85 after
        // the last box; at the lower levels only on a frame that fired.
        const bool burst = level == kBeamLevel ? f > 7 && f % 5 == 0 : shot;
        DrawBeam(record, state, burst);
    }
    return false;
}

void KakutouCharaTolven::EndChargeFrame(PlayerRecord* record, const MotionState& state) {
    // Marks belong to a charge still being held. Once ChargePhase has chosen a level, the frame
    // count restarts and would meet the same numbers again, so the level is tested too.
    if (scratch[kWordPhase] != 1 || scratch[kWordLevel] != 0) return;
    if (std::find(std::begin(kChargeMarks), std::end(kChargeMarks), state.actionFrames) == std::end(kChargeMarks))
        return;
    moveobj::AddEffect(record->effectSheet.get(), state.facingRight != 0, state.x, state.y, state.z,
                       {.anim = 1, .dx = Ahead(state, -21.0f), .dy = -38, .dz = 3, .life = 25, .fadeStart = 10,
                        .scaleX = 0, .scaleY = 0, .scaleVelocityX = 0.02f, .scaleVelocityY = 0.02f});
    Sound(kSoundCharge);
}

void KakutouCharaTolven::PutShot(PlayerRecord* record, const MotionState& state, bool last) {
    const int level = scratch[kWordLevel];
    // The table starts at level 2, so a level outside 2 to 5 would read beyond it. Level 4, for
    // example, uses row 2. All shots of a release share the one attack id.
    if (level < 2 || level > kBeamLevel) return;
    roster::PutBox(*this, record, state, kShotBoxes[level - 2][last ? 1 : 0], scratch[kWordAttackId]);
}

namespace {

// One piece of the beam, its left edge at x, vertically centred; `edge`
// (non-zero) pins the drawn far edge that far from x.  The body's far edge
// is pinned where the tail at a wall begins, as far beyond her whichever
// way she faces.
void BeamPiece(EffectSheet* sheet, const MotionState& s, int anim, float x, float raise, float depth, float scale,
               std::uint32_t colour, float edge) {
    // Without a sheet or memory the piece is simply left out; the hits do not depend on it.
    if (!sheet) return;
    auto* e = new (std::nothrow) SpriteEffect();
    if (!e) return;
    e->ownSheets = sheet;
    e->animIndex = static_cast<std::int16_t>(anim);
    e->flip = s.facingRight;
    e->drawFlags = DRAW_CENTER_Y;
    e->x = x;
    e->y = s.y - raise;
    e->z = s.z + depth;
    // A piece lives a single frame, so DrawBeam has to build the whole beam anew on each frame it
    // is to be seen.
    e->life = 1;
    e->colour = colour;
    e->transform->scaleX = e->transform->scaleY = scale;
    e->transform->edgeX = edge;
    GetEffectManager()->Add(e);
}

}  // namespace

void KakutouCharaTolven::DrawBeam(PlayerRecord* record, const MotionState& state, bool burstNow) {
    const int level = scratch[kWordLevel];
    const int f = state.actionFrames;
    const float toward = state.facingRight ? 1.0f : -1.0f;
    CollisionBody query;
    // Casts a body from her place to the full reach; HitWalls shortens the query's vx at a wall.
    // What is left, d, keeps its sign, so px + d is the wall on either side.
    MakeMoveQuery(query, {state.x, state.y, state.z}, {toward * kShotReach, 0.0f, 0.0f});
    query.footOffset = 0;
    const bool hit = GetStageSet()->HitWalls(query);
    const float d = query.vx;
    // A wall counts only if it shortened the path. Otherwise the beam runs to its full reach and
    // gets neither a tail nor a wall flash.
    const bool cut = hit && std::fabs(d) != kShotReach;

    // Brightness rises by 64 a frame from frame 4 and is full on frame 7. The beam fades from 255
    // on frame 77 to 0 on frame 85; level 3 fades from 255 on frame 22 to 0 on frame 35. Both
    // fades start at 255, so there is no jump.
    int ramp = std::min(255, (f - 3) * 64);
    if (level == kBeamLevel && f >= 77) ramp = std::max(0, 2719 - 32 * f);
    if (level != kBeamLevel && f >= 10 * level - 8) ramp = std::max(0, 20 * (10 * level - f) + 95);
    // Each copy carries only its share of the brightness: a fifth where five are drawn over each
    // other, a third where three are. Full brightness gives 51 for a copy of the beam. The wall
    // flash is a single picture and takes the whole ramp.
    const std::uint32_t colour =
        Grey(hm::Trunc(static_cast<float>(ramp) * (level == kBeamLevel ? 0.2f : 0.333f)));

    EffectSheet* sheet = record->effectSheet.get();
    const float px = state.x;
    const float reach = std::fabs(d);
    float s = 1.0f;
    if (level == kBeamLevel) {
        for (int i = 0; i < 5; ++i) {
            const float raise = static_cast<float>(70 - 8 * i), depth = static_cast<float>(32 - 8 * i);
            BeamPiece(sheet, state, 2, px + toward * 52.0f - 75.0f, raise, depth, 1.0f, colour, 0.0f);
            // Facing right, the body starts 226 - 99 = 127 ahead of her. With a wall at 400 the
            // edge is 400 - 127 + 20 = 293, so the body ends at 420, exactly where the tail
            // starts: 400 + 48 - 28. Changing one of these offsets alone opens a gap or an
            // overlap.
            const float bodyX = px + toward * 226.0f - 99.0f;
            BeamPiece(sheet, state, 3, bodyX, raise, depth, 1.0f, colour, reach - std::fabs(bodyX - px) + 20.0f);
            if (cut) BeamPiece(sheet, state, 4, px + d + toward * 48.0f - 28.0f, raise, depth, 1.0f, colour, 0.0f);
        }
    } else {
        const int k = level - 2;
        // Scale 0.3, 0.45 and 0.6 for levels 2 to 4. The spacing of the copies grows with the
        // start height and depth, so the lowest copy stays at raise 34 and depth -4 at every
        // level.
        s = 0.3f + 0.15f * static_cast<float>(k);
        for (int j = 0; j < 3; ++j) {
            const float step = static_cast<float>(j * (2 * k + 10));
            const float raise = static_cast<float>(54 + 4 * k) - step, depth = static_cast<float>(16 + 4 * k) - step;
            BeamPiece(sheet, state, 2, px + toward * 73.0f * s - 75.0f * s, raise, depth, s, colour, 0.0f);
            const float bodyX = px + toward * 247.0f * s - 99.0f * s;
            BeamPiece(sheet, state, 3, bodyX, raise, depth, s, colour, reach - std::fabs(bodyX - px) + 16.0f - 28.0f * s);
            if (cut) BeamPiece(sheet, state, 4, px + d + toward * 16.0f - 28.0f * s, raise, depth, s, colour, 0.0f);
        }
    }
    if (!cut) return;
    // The flash sits a little beyond the wall point. It too lives one frame; the spin comes from
    // drawing it with an angle 25 degrees further on each frame.
    const float wallX = px + d + toward * (level == kBeamLevel ? 24.0f : 8.0f);
    const bool right = state.facingRight != 0;
    moveobj::AddEffect(sheet, right, wallX, state.y, state.z,
                       {.anim = 0, .dy = -53, .dz = 17, .life = 1, .scaleX = 0.6f * 1.66667f * s,
                        .scaleY = 0.6f * 1.66667f * s, .angle = static_cast<float>(f * 25) * kDegree, .pivotX = 79,
                        .pivotY = 79, .order = 1, .colour = Grey(ramp)});
    if (burstNow)
        moveobj::AddEffect(sheet, right, wallX, state.y, state.z,
                           {.anim = 1, .dy = -53, .dz = 17, .life = 20, .fadeStart = 10, .scaleX = 0, .scaleY = 0,
                            .scaleVelocityX = 0.06f * s, .scaleVelocityY = 0.166667f * s, .pivotX = 80,
                            .pivotY = 80, .colour = Grey(ramp)});
}

void KakutouCharaTolven::PutVolley(PlayerRecord* record, const MotionState& state, int n, bool last) {
    AttackBox* box = roster::PutBox(*this, record, state, kVolleyBoxes[last ? 1 : 0], scratch[kWordVolleyId]);
    // The bonus goes on the placed box, not the table, and only if a box was made. Ordinary volley
    // 5 gets -5.5 + 2.0 = -3.5; a last volley with n = 2 gets -10 + 0.4 = -9.6.
    if (box) box->knockY += (last ? 0.2f : 0.4f) * static_cast<float>(n);
}

// Called with the action to start the move and with -1 on each later frame. The volley count, the
// done flag, the pending presses and the spin are not set at the start, so they must be 0 by then.
void KakutouCharaTolven::SpecialMove58(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAction(state);
        state.action = a;
        state.animId = kVolleyAnimation;
        state.vulnerable = 1;
        SetScratchFloat(kWordVx, state.facingRight ? 0.5f : -0.5f);
        SetScratchFloat(kWordVy, -3.8f);
        scratch[kWordVolleyId] = GetAttackList()->NextId();
        scratch[kWordVolleyLimit] = kVolleyStart;
        state.airborne = 1;
        state.hitStatus = 1;
    }
    const int f = state.actionFrames;
    // The limit is how many volleys will be made in all. It can still grow while the move runs,
    // which is why the last volley is known only when it fires.
    int& limit = scratch[kWordVolleyLimit];
    int& volleys = scratch[kWordVolleys];
    const bool done = scratch[kWordDone] != 0;
    // Only a fresh press counts, and only from frame 2. Each adds two volleys, so six presses take
    // the limit from 3 to its ceiling of 15. As this runs before the firing below, a press on the
    // very frame of the last volley still turns it into an ordinary one.
    if (f >= 2 && (record->inputMasks[0] & INPUT_B) && !(record->inputMasks[1] & INPUT_B)) ++scratch[kWordPending];
    while (!done && scratch[kWordPending] > 0) {
        --scratch[kWordPending];
        limit = std::min(limit + kVolleyRaise, kVolleyMax);
    }
    // The picture spins faster with every volley.
    if (state.animTick < 30 || done) {
        // Extra picture ticks, 0.2 for each volley made. Only whole ticks can be added, so the
        // fraction is kept: after four volleys the sum goes 0.8, then 1.6, which adds one tick and
        // carries 0.6.
        float spin = ScratchFloat(kWordSpin) + 0.2f * static_cast<float>(volleys);
        const int whole = hm::Trunc(spin);
        spin -= static_cast<float>(whole);
        SetScratchFloat(kWordSpin, spin);
        // The cap keeps the sum inside the 16-bit tick. While volleys remain the picture starts
        // over at 30; once done it is allowed to run on.
        state.animTick = static_cast<std::int16_t>(std::min(state.animTick + whole, 30000));
    } else {
        state.animTick = 0;
    }
    float vy = VerticalStep(-1, ScratchFloat(kWordVy), 0);
    // As long as volleys remain, 0.15 is taken off the speed each frame, against the fall; after
    // the last one she drops normally.
    if (!done) vy -= 0.15f;
    SetScratchFloat(kWordVy, vy);
    if (f == 15) state.hitStatus = 0;
    // When AirStep returns false the local state is dropped: storing it afterwards would overwrite
    // what the step left in the record.
    if (!roster::AirStep(*this, record, state, ScratchFloat(kWordVx), vy, 0.0f)) return;
    // Whole division: 5 frames for volleys 0 to 3, then 4, 3, and 2 from volley 12. With at most
    // 15 volleys it cannot reach 0. The beat counts from frame 1, not from the last volley, so the
    // gap changes when the period does: the basic three fall on frames 1, 6 and 11.
    const int period = 5 - volleys / 4;
    if (f >= 1 && (f - 1) % period == 0 && volleys < limit) {
        const bool last = volleys == limit - 1;
        // Nothing left in her hands: the volley passes without a shot.
        if (record->carried) {
            PutVolley(record, state, volleys, last);
            if (volleys == 0) Sound(kSoundShot);
        }
        // Set even when the volley passed without a shot, otherwise she would never stop floating.
        // The count then equals the limit, which no longer grows, so no further volley can follow.
        if (last) scratch[kWordDone] = 1;
        ++volleys;
    }
    // FollowCarried is given only the record, so the new place has to be stored first.
    record->SetState(state);
    FollowCarried(record);
}

// ---- gorbal ---------------------------------------------------------------------

namespace {

constexpr int kProjectileKind = 100;
constexpr int kKickAction = 56;
constexpr int kKickAnimation = 44;
constexpr int kKickEnds = 56, kKickFrame = 2;
constexpr float kKickReachX = 56.0f, kKickReachZ = 20.0f;
constexpr int kGorbalChargeLimit = 360;
constexpr int kSmallFrom = 40, kLargeFrom = 180;
constexpr int kSmallAnimation = 42, kLargeAnimation = 43;
constexpr int kThrowFrame = 2;
constexpr int kSmallEnds = 24, kLargeEnds = 40;
constexpr int kWalkFrom = 8;
constexpr std::int16_t kHeldStillTick = 7;

}  // namespace

KakutouCharaGorbal::KakutouCharaGorbal() {
    for (std::int32_t& word : scratch) word = 0;
}

FieldObject* KakutouCharaGorbal::OwnProjectile(const PlayerRecord* record) {
    // Starts behind the list's head, which is no object itself, and gives the first match; null
    // means she has none on the field.
    for (FieldObject* o = GetFieldObjectList()->head.next; o; o = o->next)
        if (o->kind == kProjectileKind && o->owner == record->profile.playerIndex) return o;
    return nullptr;
}

void KakutouCharaGorbal::BeginCharge(PlayerRecord* record, MotionState& state) {
    // With her projectile still out, the phase goes back to 0, so neither the charge walk nor a
    // second throw can come from this press.
    if (!OwnProjectile(record)) return;
    scratch[kWordPhase] = 0;
    state.animId = 6;
}

void KakutouCharaGorbal::AddChargeMotion(const PlayerRecord* record, MotionState& state, D3DXVECTOR3& motion) {
    // She may walk only during the charge itself: B held, no level chosen yet, and the first 8
    // frames over.
    if (!HoldsB(record) || scratch[kWordLevel] != 0 || scratch[kWordPhase] != 1 || state.actionFrames < kWalkFrom)
        return;
    // In the air she gets no walking speed, and her picture is held on one tick.
    if (state.airborne) {
        state.animTick = kHeldStillTick;
        return;
    }
    const std::int16_t in = record->inputMasks[0];
    float vx = 0.0f, vz = 0.0f;
    WalkStep(state, in, vx, vz);
    if (!(in & (INPUT_UP | INPUT_DOWN | INPUT_LEFT | INPUT_RIGHT))) state.animTick = kHeldStillTick;
    // Added to the motion already there rather than replacing it, so a slide she still has is
    // kept.
    motion.x += vx;
    motion.z += vz;
}

bool KakutouCharaGorbal::CrashesOnGround(const MotionState& state) const {
    // With no skid this holds for frames 0 to 9; a skid word of 4 shortens it to frames 0 to 5,
    // and one of 10 or more rules it out.
    return state.actionFrames < 10 - scratch[kWordSkid] && scratch[kWordLevel] == 0;
}

// Built like tolven's ChargePhase: level 0 while charging, then 1 for the small and 2 for the
// large projectile. True is returned only once StandAtEnd has ended the move.
bool KakutouCharaGorbal::SpawnProjectile(PlayerRecord* record, MotionState& state) {
    int& level = scratch[kWordLevel];
    const int f = state.actionFrames;
    if (level == 0) {
        if (HoldsB(record) && f < kGorbalChargeLimit) {
            if (f == kSmallFrom || f == kLargeFrom)
                moveobj::AddEffect(record->effectSheet.get(), state.facingRight != 0, state.x, state.y, state.z,
                                   {.anim = 0, .dx = Ahead(state, -1.0f), .dy = -46, .dz = 10, .life = 25,
                                    .fadeStart = 10, .scaleX = 0, .scaleY = 0, .scaleVelocityX = 0.02f,
                                    .scaleVelocityY = 0.02f});
            return false;
        }
        // Released on frame 39 it is the plain swing, on 40 to 179 the small throw, from 180 the
        // large one. Holding on to frame 360 releases the large one by itself.
        if (f < kSmallFrom) {
            StartPlainSwing(state);
        } else {
            level = f < kLargeFrom ? 1 : 2;
            state.animId = level == 1 ? kSmallAnimation : kLargeAnimation;
        }
        RestartTimeline(state);
        return false;
    }
    if (f >= (level == 1 ? kSmallEnds : kLargeEnds)) {
        // Still in the air, the move waits for the floor instead of standing
        // in mid-air.
        if (state.airborne) {
            scratch[kWordLandEnds] = 1;
            return false;
        }
        roster::StandAtEnd(*this, record, state);
        return true;
    }
    if (f == kThrowFrame) {
        // The maker reads the thrower's place from the record.
        record->SetState(state);
        moveobj::ShootGorbal(PlayerIndexOf(record), level == 2);
    }
    return false;
}

bool KakutouCharaGorbal::TryKickProjectile(PlayerRecord* record) {
    const FieldObject* o = OwnProjectile(record);
    // One already in flight cannot be kicked again; SpecialMove56 sets that flag itself.
    if (!o || o->inFlight) return false;
    const MotionState& s = record->state;
    // A flat box around her, 56 to either side and 20 in depth. Height and facing are not looked
    // at.
    if (std::fabs(o->x - s.x) > kKickReachX || std::fabs(o->z - s.z) > kKickReachZ) return false;
    SpecialMove56(record, kKickAction, GetPlayerManager()->players.get());
    return true;
}

void KakutouCharaGorbal::Stand(PlayerRecord* record, int a) {
    // A true result means the kick has already begun and run its first frame, so the base must not
    // also move her. Walk and Dash keep to the same rule.
    if (!TryKickProjectile(record)) KakutouChargedB::Stand(record, a);
}

void KakutouCharaGorbal::Walk(PlayerRecord* record, int a) {
    if (!TryKickProjectile(record)) KakutouChargedB::Walk(record, a);
}

void KakutouCharaGorbal::Dash(PlayerRecord* record, int a) {
    if (!TryKickProjectile(record)) KakutouChargedB::Dash(record, a);
}

void KakutouCharaGorbal::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // Only the dash slides on: the kick never starts out of a skid.
        StartSlidingAction(record, state, a, kKickAnimation);
    }
    if (state.actionFrames >= kKickEnds) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    const roster::GroundSpeed slide = roster::SlideSpeed(*this, state);
    if (!roster::GroundStep(*this, record, state, slide.vx, slide.vz, true)) return;
    if (state.actionFrames == kKickFrame) {
        // Looked up again, because the projectile may have vanished since the kick began; then
        // only the effect appears.
        if (FieldObject* o = OwnProjectile(record)) {
            o->vy = -3.4f;
            // The height speed is replaced but the sideways speed is added to: one rolling ahead
            // at 0.5 leaves at 1.7, one coming at her at 1.2 stops dead sideways.
            o->vx += Ahead(state, 1.2f);
            o->inFlight = 1;
        }
        moveobj::AddEffect(record->effectSheet.get(), state.facingRight != 0, state.x, state.y, state.z,
                           {.anim = 0, .dx = Ahead(state, 15.0f), .dy = -46, .dz = 3, .life = 35, .fadeStart = 15,
                            .scaleX = 0, .scaleY = 0, .scaleVelocityX = 0.006f, .scaleVelocityY = 0.02f,
                            .vx = Ahead(state, 0.5f) + 0.3f * ScratchFloat(10)});
    }
    record->SetState(state);
    FollowCarried(record);
}

// ---- the computer players ----------------------------------------------------------

namespace {

using roster::Guard;
using roster::Target;
using roster::Window;

// Outside the charge: B one time in 8 at a target in the lane (gorbal's
// also once her own action has lasted 40 frames, open or not).
constexpr roster::LaneAttack kTolvenB = {Guard::EU, roster::kLane, Target::Open, Window::None, 0, 0,
                                         roster::OneIn(8), roster::kWordB};
// Differs from tolven's row only in the target test.
constexpr roster::LaneAttack kGorbalB = {Guard::EU, roster::kLane, Target::OpenOrLate, Window::None, 0, 0,
                                         roster::OneIn(8), roster::kWordB};
// In the air (slot 12), both: B one time in 8 at an open target in the
// lane, empty-handed and unpaired.
constexpr roster::LaneAttack kAirB = {Guard::EU, roster::kLane, Target::Open, Window::None, 0, 0,
                                      roster::OneIn(8), roster::kWordB};
// Tolven landing: A at a target close ahead.
constexpr roster::LaneAttack kTolvenLandingA = {Guard::None, roster::kLane, Target::Open, Window::Forward, 0, 80,
                                                roster::OneIn(8), roster::kWordA};

// The charged-B holders' slot 11: the charge held, else the lane attack.
std::uint16_t ChargeOrAttack(const roster::LaneAttack& row, const PlayerRecord* record, const PlayerRecord* aim) {
    const MotionState& own = record->state;
    // The target is tested before its state is read below; 0 means no button is pressed. An object
    // in hand or a partner stops even a charge from being held on.
    if (!roster::EmptyHanded(record) || !roster::Unpaired(own) || !aim) return 0;
    if (own.action == 15) return roster::HoldCharge(own, aim->state, 95.0f, 240);
    return roster::LaneAttackWord(row, record, aim);
}

}  // namespace

// The action pointer is left alone here and in the hooks below, so these computer players act only
// through the button word they return.
std::uint16_t BattleCPUTolven::AttackHook1(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return ChargeOrAttack(kTolvenB, record, TargetRecord(players));
}

std::uint16_t BattleCPUTolven::AttackHook2(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kAirB, record, TargetRecord(players));
}

std::uint16_t BattleCPUTolven::AttackHook3(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kTolvenLandingA, record, TargetRecord(players));
}

std::uint16_t BattleCPUGorbal::AttackHook1(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return ChargeOrAttack(kGorbalB, record, TargetRecord(players));
}

std::uint16_t BattleCPUGorbal::AttackHook2(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kAirB, record, TargetRecord(players));
}
