// zanibe's fan sweep, summons and glow, and her computer player.
#include "roster/zanibe.h"

#include <algorithm>
#include <cmath>

#include "chara/animation_table.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sprite_renderer.h"
#include "match/attack_list.h"
#include "match/camera.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

// Both moves leave through AirborneAlt with this value: when a start is refused and when their
// frames run out. The sweep also uses it when AirWallRule ends it.
constexpr int kAirborneAlt = 10;
constexpr int kDashJump = 7;
// DrawOverEffects tests for this animation too, so giving the sweep another one also removes its
// glow.
constexpr int kSweepAnimation = 42;
constexpr int kSummonsAnimation = 41;

// Alpha must lie in 0 to 255, since a negative value would wrap into the top byte as a high alpha.
// For example, 128 gives 0x80FFFFFF.
std::uint32_t WhiteWithAlpha(int alpha) { return static_cast<std::uint32_t>(alpha) << 24 | 0xFFFFFFu; }
float Radians(float degrees) { return degrees * moveobj::kDegree; }

// --- the fan sweep ---------------------------------------------------------------------

// Refused below this height and, in the back strip, outside the middle of the arena.
constexpr float kSweepLowest = 5.0f;
// A start at a depth z below this needs x from 60 to 686.
constexpr float kBackStrip = 230.0f;
constexpr float kMiddleLeft = 60.0f, kMiddleRight = 686.0f;
// Speeds per frame. Negative y is up and smaller z is further back.
constexpr float kSweepForward = 2.4f, kSweepRise = -0.5f, kSweepDepth = 0.75f;
// It rises faster at the start: frame^2 times this lost on frames below 13.
constexpr int kLiftUntil = 13;
// The loss is stored back into word 11, so it adds up. The squares of 0 to 12 sum to 650, which
// gives 3.77 of extra upward speed before VerticalStep's share.
constexpr float kLift = 0.0058f;
constexpr int kSweepEnd = 50;
constexpr float kHighWall = -76.0f;
constexpr int kHighWallCooldown = 13;
constexpr int kSweepSound = 37;  // "zanibe00.wav"
constexpr int kSweepSoundAt = 6;

// The sweep's box, frames 6 to 33: its near edge 1.5 and its far edge 1.7
// further ahead each frame.
constexpr int kBoxFrom = 6, kBoxUntil = 33;
// Over the 27 steps from frame 6 to 33 the near edge goes from -24 to 16.5 and the far edge from
// 12 to 57.9, so the box also widens from 36 to 41.4.
constexpr float kNearSlide = 1.5f, kFarSlide = 1.7f;
constexpr roster::BoxRow kSweepBox = {
    // x        y          z          damage                   kind reaction  flags            knock       spark sound id
    -24, 12,  -42, -18,  -18, 17,  roster::BPoints(0, 3.0f), 0, 3, roster::kNoFlinch, 1.0f, -3.0f, 0, -1, roster::BoxId::One};
// This replaces the box's damage amount of 3.0 and does not multiply it.
constexpr float kDashJumpFactor = 3.4f;

// The fan: from frame 5, following the player up to frame 27.
constexpr int kFanFrom = 5, kAnchorUntil = 27;
// Counted from frame 2, the multiples of 7 inside this range are frames 9, 16, 23 and 30, so a
// full sweep releases four.
constexpr int kButterflyFrom = 3, kButterflyUntil = 34, kButterflyEvery = 7;

// --- the summons -----------------------------------------------------------------------

constexpr float kRise = 1.2f;
constexpr int kRiseUntil = 18;   // frames 0 to 17 rise
constexpr int kFallFrom = 85;
constexpr int kSummonsEnd = 109;
// This is the whole climb, 18 frames of 1.2, so the anchor already sits at the height where she
// will hang. It must change together with kRise or kRiseUntil.
constexpr float kAnchorRise = 21.6f;
// A new id on every third frame gives nine ids, on frames 46, 49 and so on up to 70.
constexpr int kPillarFrom = 46, kPillarUntil = 71, kPillarIdEvery = 3;

// The two pillars: their tops below the player and how their boxes lean
// for every 18 lower.
struct Pillar {
    float across, top, lean;
};
constexpr Pillar kPillars[] = {{39.0f, -65.0f, -0.78f}, {84.0f, -30.0f, 1.56f}};
constexpr float kPillarStep = 18.0f;
constexpr roster::BoxRow kPillarBox = {
    // x       y        z          damage               kind reaction  flags                                knock       spark sound id
    -3, 3,  -6, 6,  -12, 17,  roster::Fixed(9.0f, 5.0f), 2, 3, roster::kNoFlinch | roster::kNoCounter, 0.5f, -1.2f, 0, -1,
    roster::BoxId::One, roster::BoxFacing::Owner, 0, 3};

// The four beam columns in the order of their flags (words 6 to 9): side,
// inner or outer.
struct Column {
    float sign;
    bool inner;
};
// The index here is also the offset from word 6, so reordering the rows changes which word closes
// which column.
constexpr Column kColumns[] = {{+1, true}, {-1, true}, {+1, false}, {-1, false}};
constexpr int kFirstColumnWord = 6;
// The wall probes of frame 27 reach this far.
constexpr float kInnerProbe = 45.0f, kOuterProbe = 89.0f;
struct BeamShape {
    float across, top;  // the beam's top point from the player
    int beamAnim, glowAnim, splashAnim;
    float tilt;         // radians, on the right side (mirrored on the left)
    float reach;        // L = reach - y over a floor
    float unfloored;    // L without a floor
    float splashSide;   // the splash's x from the foot, right side
};
constexpr BeamShape kInnerBeam = {39.0f, -82.0f, 1, 0, 2, 0.0523598f, 65.0f, 335.0f, -6.0f};
constexpr BeamShape kOuterBeam = {84.0f, -47.0f, 4, 3, 5, -0.1047197f, 30.0f, 300.0f, +6.0f};
// The beams end before the fall starts on frame 85, so her height is constant while they are drawn
// and probed.
constexpr int kBeamsFrom = 27, kBeamsUntil = 83;
constexpr int kBeamSound = 38;  // "zanibe01.wav"
constexpr int kBeamSoundAt = 44;
constexpr int kSplashFrom = 42, kSplashUntil = 77;
constexpr float kSourceWidth = 124.0f;
// The alpha is only 21, but a picture of life 12 is added every frame, so up to twelve overlap and
// build up the brightness.
constexpr std::uint32_t kBeamColour = 0x15FFFFFF;

// The boxes at a beam's foot; heights absolute.
constexpr roster::BoxRow kWaveBox = {
    // x         y        z          damage               kind reaction flags                                     knock       spark sound id
    -32, 32,  -8, 1,  -16, 24,  roster::Fixed(5.0f, 5.0f), 4, 0, roster::kNoCounter | roster::kKnockFromCentre, 1.0f, -3.0f, 0, -1,
    roster::BoxId::One};
constexpr roster::BoxRow kFloorBox = {
    -16, 16,  -8, 1,  -16, 20,  roster::Fixed(3.0f, 5.0f), 6, 0, roster::kNoCounter | roster::kKnockFromCentre, 0.0f, 0.0f, 0, -1,
    roster::BoxId::One, roster::BoxFacing::Owner, 0, 0, 0, 0, 0, 0, 0, 40};

// The glow over animation 42: rectangle 9 of the effect sheet, 108 pixels
// to the right for each picture further on.
constexpr int kGlowCell = 9;
constexpr float kGlowStride = 108.0f;
constexpr float kGlowLeft = 8.0f, kGlowTop = 23.0f;

// The halo's scale over the summons.
void HaloScale(int f, float* sx, float* sy) {
    // The halo first widens as a flat strip, then opens upwards. At frame 22 the height is 0.11 +
    // 0.33 = 0.44, which meets the final scale without a jump.
    if (f <= 7) {
        *sx = 0.22f + 0.031f * static_cast<float>(f);
        *sy = 0.11f;
    } else if (f <= 11) {
        *sx = 0.44f;
        *sy = 0.11f;
    } else if (f <= 22) {
        *sx = 0.44f;
        *sy = 0.11f + 0.033f * static_cast<float>(f - 12);
    } else {
        *sx = *sy = 0.44f;
    }
}

// The beam is a thin line until frame 43, swells from 0.275 to 0.53 on frames 44 to 47, then holds
// 0.36. Frames 72 to 75 climb again from 0.105 to 0.36, and after more thin frames the last one is
// wide. Each width lingers, because the beam pictures live for 12 frames.
float BeamWidth(int f) {
    if (f >= 44 && f <= 47) return 0.02f + 0.085f * static_cast<float>(f - 41);
    if (f >= 48 && f <= 71) return 0.36f;
    if (f >= 72 && f <= 75) return 0.02f + 0.085f * static_cast<float>(f - 71);
    if (f == kBeamsUntil) return 0.36f;
    return 0.02f;
}

}  // namespace

KakutouCharaZanibe::KakutouCharaZanibe() {
    for (std::int32_t& word : scratch) word = 0;
}

// Both moves call this for their own vertical speed, so a change here alters the sweep's arc and
// the fall after the summons as well as her ordinary jumps.
float KakutouCharaZanibe::VerticalStep(int airFrame, float verticalSpeed, int holdFrames) {
    return FloatyVerticalStep(airFrame, verticalSpeed, holdFrames);
}

float KakutouCharaZanibe::AirControl(const std::int16_t* history, float xSpeed, float verticalSpeed, float depthSpeed,
                                     int keep) {
    return WideAirControl(history, xSpeed, verticalSpeed, depthSpeed, keep);
}

// The action number is passed through and stored in state.action, so the move runs under the air
// attack's own action. The player array only fills the signature, as the summons does not use it.
void KakutouCharaZanibe::AirAttackB(PlayerRecord* record, int a) {
    SpecialMove57(record, a, GetPlayerManager()->players.get());
}

void KakutouCharaZanibe::AirAttackA(PlayerRecord* record, int a) {
    SpecialMove56(record, a, GetPlayerManager()->players.get());
}

// The follow-up is the same sweep again from its first frame, with a new attack id and newly read
// steering.
void KakutouCharaZanibe::AirAttackAFollowUp(PlayerRecord* record, int a) {
    SpecialMove56(record, a, GetPlayerManager()->players.get());
}

// === the fan sweep =====================================================================

void KakutouCharaZanibe::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    // Any value but -1 starts the move under that action number; -1 continues it by one frame.
    if (a != -1) {
        const bool backStrip = state.z < kBackStrip && (state.x < kMiddleLeft || state.x > kMiddleRight);
        // y grows downwards, so this refuses a start more than 5 below the floor line. The local
        // state is still unchanged here and need not be written back.
        if (state.y > kSweepLowest || backStrip) {
            scratch[1] = 1;
            AirborneAlt(record, kAirborneAlt);
            return;
        }
        // This has to be read before state.action is overwritten below.
        const bool afterDashJump = state.action == kDashJump;
        BeginAction(state);
        scratch[2] = afterDashJump ? 1 : 0;
        state.action = a;
        state.animId = kSweepAnimation;
        state.vulnerable = 1;
        state.wallCrashArmed = 1;
        std::int16_t history[kInputHistory];
        record->GetInputHistory(history);
        // Steering is sampled once, at the start, and the depth speed then holds for the whole
        // move. Up wins if both directions are held.
        const float vz = (history[0] & INPUT_UP) ? -kSweepDepth : (history[0] & INPUT_DOWN) ? kSweepDepth : 0.0f;
        SetScratchFloat(10, roster::Ahead(state, kSweepForward));
        SetScratchFloat(11, kSweepRise);
        SetScratchFloat(12, vz);
        scratch[1] = 0;
        scratch[3] = GetAttackList()->NextId();
    } else {
        TickCounters(state);
    }
    const int f = state.actionFrames;
    // The state is stored before AirborneAlt, which works from the record and would otherwise miss
    // this frame's counters. Word 1 is set here but stays 0 when a wall ends the sweep, so the two
    // exits hand over different air control.
    if (f >= kSweepEnd) {
        scratch[1] = 1;
        record->SetState(state);
        AirborneAlt(record, kAirborneAlt);
        return;
    }
    float vy = ScratchFloat(11);
    if (f < kLiftUntil) vy -= static_cast<float>(f * f) * kLift;
    // The result is written back to word 11, so each frame's speed builds on the last one.
    vy = VerticalStep(-1, vy, 0);
    SetScratchFloat(11, vy);
    CollisionBody query;
    // The query passes from the wall rule to the floor probe and then to ApplyMove, so these three
    // steps must keep their order. A sweep stopped here at y -76 or higher up costs 13 extra
    // frames of attack cooldown.
    if (roster::AirWallRule(*this, record, state, query, ScratchFloat(10), vy, ScratchFloat(12))) {
        if (state.y <= kHighWall) state.attackCooldown = static_cast<std::int16_t>(state.attackCooldown + kHighWallCooldown);
        record->SetState(state);
        AirborneAlt(record, kAirborneAlt);
        return;
    }
    if (GroundProbe(query, state)) {
        ApplyMove(state, query);
        roster::LandAtEnd(*this, record, state, 0);
        return;
    }
    ApplyMove(state, query);

    if (f >= kBoxFrom && f <= kBoxUntil) {
        const float g = static_cast<float>(f - kBoxFrom);
        // The row is copied because the slide and the damage change per frame, while the table
        // stays constant. All 28 frames use the one id taken at the start.
        roster::BoxRow row = kSweepBox;
        row.x0 += kNearSlide * g;
        row.x1 += kFarSlide * g;
        if (scratch[2]) row.damage.amount = kDashJumpFactor;
        roster::PutBox(*this, record, state, row, scratch[3]);
    }
    if (f == kSweepSoundAt) roster::PlaySound(kSweepSound);

    EffectSheet* sheet = record->effectSheet.get();
    const bool facing = state.facingRight != 0;
    if (f >= kFanFrom) {
        // After frame 27 only the fan's height and depth stay behind, since its x below is still
        // taken from her current position.
        if (f <= kAnchorUntil) {
            anchorX = state.x;
            anchorY = state.y;
            anchorZ = state.z;
        }
        int alpha = 128;
        // The fan fades in from 21 on frame 5 to 126 on frame 10, then holds 128. The fade out
        // starts higher, at 224 on frame 27, and reaches 4 on frame 49.
        if (f <= 10) alpha = 21 * (f - 4);
        if (f >= 27) alpha = std::max(0, 494 - 10 * f);
        // The fan runs ahead of her by up to 15.8 on frame 13, then slips back 2.2 a frame,
        // passing behind her from frame 21. On frame 49 it is 63.4 behind.
        const float d = f <= 12 ? static_cast<float>(f) : 18.0f - 2.2f * static_cast<float>(f - 12);
        moveobj::AddEffect(sheet, facing, state.x + roster::Ahead(state, d), anchorY - 57.0f, anchorZ + 17.0f,
                           {.anim = 11, .life = 1, .fadeStart = 1, .colour = WhiteWithAlpha(alpha),
                            .animTick = f - kFanFrom});
    }
    if (f >= kButterflyFrom && f <= kButterflyUntil && (f - 2) % kButterflyEvery == 0) {
        // The release point runs along a flat ellipse, 54 wide and 14.04 high, by 9 degrees a
        // frame: 179 degrees on frame 9 and -10 on frame 30. The term `late` is added to y and
        // taken from z, so it leaves the sum y + z unchanged.
        const float theta = Radians(static_cast<float>(260 - 9 * f));
        const float s = 54.0f * std::sin(theta);
        const float c = 14.04f * std::cos(theta);
        const float late = static_cast<float>(f - 5);
        moveobj::AddEffect(sheet, facing, state.x + roster::Ahead(state, s), state.y - (c + 61.0f - late),
                           state.z + 17.0f - late,
                           {.anim = 10, .life = 40, .fadeStart = 28, .scaleX = 0.3f, .scaleY = 0.3f,
                            .colour = 0x80FFFFFF, .fadeOutGrey = 128, .vx = roster::Ahead(state, 2.1f),
                            .ax = roster::Ahead(state, -0.045f)});
    }
    record->SetState(state);
}

// === the summons =======================================================================

void KakutouCharaZanibe::SpecialMove57(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a != -1) {
        // Stricter than the sweep: any start below the floor line is refused.
        if (state.y > 0.0f) {
            scratch[1] = 1;
            AirborneAlt(record, kAirborneAlt);
            return;
        }
        const std::int32_t vy = scratch[11], vz = scratch[12];
        BeginAction(state);
        scratch[11] = vy;
        scratch[12] = vz;
        state.action = a;
        state.animId = kSummonsAnimation;
        state.vulnerable = 1;
        scratch[1] = 0;
        scratch[3] = GetAttackList()->NextId();
        scratch[4] = 0;
        anchorX = state.x;
        anchorY = state.y - kAnchorRise;
        anchorZ = state.z;
        // All four columns start open; the wall probes on frame 27 may close some.
        for (int k = 0; k < 4; ++k) scratch[kFirstColumnWord + k] = 1;
    } else {
        TickCounters(state);
    }
    const int f = state.actionFrames;
    if (f >= kSummonsEnd) {
        record->SetState(state);
        AirborneAlt(record, kAirborneAlt);
        return;
    }
    // The fall must start from rest, so leftover speeds are cleared once the climb ends. Word 11
    // then stays 0 until frame 85.
    if (f == kRiseUntil) {
        SetScratchFloat(11, 0.0f);
        SetScratchFloat(12, 0.0f);
    }
    bool moves = true;
    float vy = 0, vz = 0;
    if (f < kRiseUntil) {
        vy = -kRise;
    } else if (f >= kFallFrom) {
        vy = VerticalStep(-1, ScratchFloat(11), 0);
        SetScratchFloat(11, vy);
        vz = ScratchFloat(12);
    } else {
        // While she hangs, neither walls nor floor are probed and her position does not change.
        moves = false;
    }
    if (moves) {
        CollisionBody query;
        MakeMoveQuery(query, {state.x, state.y, state.z}, {0.0f, Sane(vy), Sane(vz)});
        query.tall = 1;
        query.footOffset = 0;
        GetStageSet()->HitWalls(query);
        // Landing ends the move at once, so that frame puts no boxes and adds no pictures.
        if (GroundProbe(query, state)) {
            ApplyMove(state, query);
            roster::LandAtEnd(*this, record, state, 0);
            return;
        }
        ApplyMove(state, query);
    }

    if (f >= kPillarFrom && f <= kPillarUntil) {
        // The outgoing id is kept in word 4 and handed to PutBox beside the new one. On frame 46
        // it is the id taken at the start, which no box has used yet.
        if ((f - kPillarFrom) % kPillarIdEvery == 0) {
            scratch[4] = scratch[3];
            scratch[3] = GetAttackList()->NextId();
        }
        for (const Pillar& p : kPillars) {
            for (int j = 0;; ++j) {
                // The boxes are stacked from the pillar's top down to the floor line, so their
                // number depends on her height. Hanging at y -21.6, the inner pillar has boxes at
                // -86.6, -68.6, -50.6, -32.6 and -14.6; the next would be at 3.4 and ends the
                // loop.
                const float h = state.y + p.top + kPillarStep * static_cast<float>(j);
                if (!(h < 0.0f)) break;
                for (int k = 0; k < 2; ++k) {
                    const float side = k == 0 ? 1.0f : -1.0f;
                    // The box is placed through a copy, so her own position and facing stay
                    // untouched. The facing is set by side, right for the right pillar and left
                    // for the left one, whichever way she looks.
                    MotionState at = state;
                    at.x = state.x + side * (p.across + p.lean * static_cast<float>(j));
                    at.y = h;
                    at.facingRight = k == 0 ? 1 : 0;
                    roster::PutBox(*this, record, at, kPillarBox, scratch[3], {scratch[4]});
                }
            }
        }
    }
    // This must follow the id change above, because the boxes at the beams' feet use word 3 and so
    // share the pillars' id on each frame.
    PillarEffects(state, record);
    record->SetState(state);
}

void KakutouCharaZanibe::PillarEffects(MotionState& state, PlayerRecord* record) {
    const int f = state.actionFrames;
    EffectSheet* sheet = record->effectSheet.get();
    const bool facing = state.facingRight != 0;
    // The halo and the circling pictures hang on the anchor and stay in place when she starts to
    // fall; the beams use her current position.
    if (f >= 1 && f <= 92) {
        float sx = 0, sy = 0;
        HaloScale(f, &sx, &sy);
        moveobj::AddEffect(sheet, facing, anchorX, anchorY - 33.0f, anchorZ - 1.0f,
                           {.anim = 6, .life = 4, .fadeStart = 4, .scaleX = sx, .scaleY = sy, .colour = 0x40FFFFFF,
                            .blendMode = BLEND_ALPHA, .flip = 0});
    }
    if (f >= 40 && f <= 104) {
        // Alpha climbs by 32 a frame from 32 to 192 on frame 45, and falls by 10 a frame from
        // frame 87 down to 12 on frame 104.
        int alpha = 192;
        if (f < 46) alpha = 32 * (f - 39);
        if (f > 86) alpha = 192 + 10 * (86 - f);
        // The circle's radius grows from 0.6 on frame 40 to 39 on frame 104.
        const float r = 0.6f * static_cast<float>(f - 44) + 3.0f;
        for (int sigma = 0; sigma < 2; ++sigma) {
            const float side = sigma == 0 ? 1.0f : -1.0f;
            for (int j = 0; j < 3; ++j) {
                // Three pictures 120 degrees apart circle each beam's top at 2 degrees a frame,
                // with the left side offset by 60 degrees. The outer angle is the negative of the
                // inner one, so the two circles turn in opposite directions.
                const float inner = static_cast<float>(2 * (40 - 30 * sigma - 60 * j - f));
                const float outer = static_cast<float>(2 * (f + 30 * sigma + 60 * j) - 80);
                const float ti = Radians(inner), to = Radians(outer);
                moveobj::AddEffect(sheet, facing, anchorX + r * std::sin(ti) + side * 39.0f,
                                   anchorY - (r * std::cos(ti) + 82.0f), anchorZ + 17.0f,
                                   {.anim = 7, .life = 1, .fadeStart = 1, .scaleX = 0.28f, .scaleY = 0.28f,
                                    .angle = Radians(inner - 45.0f), .colour = WhiteWithAlpha(alpha),
                                    .pivotFlags = 3});
                moveobj::AddEffect(sheet, facing, anchorX + r * std::sin(to) + side * 84.0f,
                                   anchorY - (r * std::cos(to) + 47.0f), anchorZ + 17.0f,
                                   {.anim = 8, .life = 1, .fadeStart = 1, .scaleX = 0.28f, .scaleY = 0.28f,
                                    .angle = Radians(outer + 45.0f), .colour = WhiteWithAlpha(alpha),
                                    .pivotFlags = 3});
            }
        }
    }
    if (f < kBeamsFrom || f > kBeamsUntil) return;
    if (f == kBeamSoundAt) roster::PlaySound(kBeamSound);
    StageSet* stage = GetStageSet();
    // Walls are probed once and the result is kept in words 6 to 9, so a column stays open or
    // closed for the rest of the move.
    if (f == kBeamsFrom) {
        for (int k = 0; k < 4; ++k) {
            CollisionBody probe;
            probe.x = state.x;
            probe.y = state.y;
            probe.z = state.z;
            probe.vx = kColumns[k].sign * (kColumns[k].inner ? kInnerProbe : kOuterProbe);
            probe.halfWidth = 4.0f;
            probe.height = -8.0f;
            // HitWalls cuts the probe's speed short at a wall. An exact comparison is therefore
            // enough: any change means that the column's place is blocked.
            const float wanted = probe.vx;
            stage->HitWalls(probe);
            if (probe.vx != wanted) scratch[kFirstColumnWord + k] = 0;
        }
    }
    // The glows at the beams' tops appear for all four columns, even closed ones. Only the beam,
    // its splash and its ground boxes depend on the column's word.
    for (float side : {1.0f, -1.0f}) {
        for (const BeamShape* b : {&kInnerBeam, &kOuterBeam}) {
            moveobj::AddEffect(sheet, facing, state.x + side * b->across, state.y + b->top, state.z + 17.0f,
                               {.anim = b->glowAnim, .life = 12, .fadeStart = 12, .scaleX = 0.36f, .scaleY = 0.36f,
                                .colour = kBeamColour});
        }
    }
    const float w = BeamWidth(f);
    for (int k = 0; k < 4; ++k) {
        if (!scratch[kFirstColumnWord + k]) continue;
        const Column& column = kColumns[k];
        const BeamShape& b = column.inner ? kInnerBeam : kOuterBeam;
        const float tilt = column.sign * b.tilt;
        const float topX = state.x + column.sign * b.across;
        const float topY = state.y + b.top;
        CollisionBody probe;
        // The probe starts at the beam's top, shifted sideways for the tilt, and its downward
        // speed ends exactly at y 0. For the inner beam at y -21.6 it starts at -103.6 and goes
        // down by 103.6.
        MakeMoveQuery(probe, {topX + (state.y + 17.0f) * std::sin(tilt), topY, state.z}, {0.0f, -b.top - state.y, 0.0f});
        probe.tall = 1;
        const bool floor = stage->HitFloors(probe);
        const float px = probe.x;
        // Over a floor both beams end at y -17: the inner from y - 82 with length 65 - y, the
        // outer from y - 47 with length 30 - y. Drawn 17 nearer in depth, their feet meet the
        // floor line at her own depth.
        const float length = floor ? b.reach - state.y : b.unfloored;
        moveobj::AddEffect(sheet, facing, topX, topY + length / 2.0f, state.z + 17.0f,
                           {.anim = b.beamAnim, .life = 12, .fadeStart = 12, .scaleX = w, .scaleY = 1.0f,
                            .angle = tilt, .pivotY = 2.0f, .colour = kBeamColour, .pivotFlags = 1,
                            .sourceW = kSourceWidth, .sourceH = length});
        // Over a gap the beam is drawn at its fixed length but has no splash and no ground boxes.
        if (!floor) continue;
        if (f >= kSplashFrom && f <= kSplashUntil) {
            moveobj::AddEffect(sheet, facing, px + column.sign * b.splashSide, 0.0f, state.z,
                               {.anim = b.splashAnim, .life = 6, .fadeStart = 6, .scaleX = 0.63f, .scaleY = 0.23f,
                                .angle = Radians(28.0f * static_cast<float>(f)), .order = 1, .colour = 0x20FFFFFF,
                                .lowerLayer = 1, .drawFlags = 3, .pivotFlags = 3});
        }
        if (f >= kPillarFrom && f <= kPillarUntil) {
            MotionState at = state;
            // The foot's x comes from the probe, and y is set to 0 because these boxes are
            // measured from the floor, not from her.
            at.x = px;
            at.y = 0.0f;
            roster::PutBox(*this, record, at, kWaveBox, scratch[3]);
            roster::PutBox(*this, record, at, kFloorBox, scratch[3]);
        }
    }
    // A second halo follows her current position, but only on the beams' frames because of the
    // early return above.
    moveobj::AddEffect(sheet, facing, state.x, state.y - 33.0f, state.z - 1.0f,
                       {.anim = 6, .life = 1, .fadeStart = 1, .scaleX = 0.44f, .scaleY = 0.44f,
                        .blendMode = BLEND_ALPHA, .flip = 0});
}

// === the glow ==========================================================================

bool KakutouCharaZanibe::DrawOverEffects(PlayerRecord* record, const Camera& camera) {
    const MotionState& s = record->state;
    // Every path returns false, whether or not the glow is drawn.
    if (s.animId != kSweepAnimation) return false;
    EffectSheet* effects = moveobj::LiveSheet(record->effectSheet.get());
    if (!effects || !effects->sheet) return false;
    const SpriteSheet& sheet = *effects->sheet;
    if (!sheet.cells || sheet.cellCount <= kGlowCell) return false;
    AnimFrame frame;
    PlayerManager::GetAnimFrame(&frame, s, record->animations.get());
    // Cells 54 to 59 use pictures 0 to 5, and from 60 on the count goes back by two: cell 60
    // reuses picture 4, cell 61 picture 5, and cell 62 is the first to use picture 6.
    const int i = frame.cell < 60 ? frame.cell - 54 : frame.cell - 56;
    const SpriteCell& cell = sheet.cells[kGlowCell];
    const SpriteSource source{cell.x + kGlowStride * static_cast<float>(i), cell.y, cell.w, cell.h, 0xFFFFFFFF,
                              sheet.width, sheet.height};
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    renderer->SetBlendMode(device, BLEND_ADD);
    renderer->SetTextureFilter(device, 0, 2);
    if (device) device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // The picture is mirrored when she faces right, but the 8 pixel offset below is the same for
    // both facings.
    const int flags = s.facingRight ? DRAW_CENTER_X | DRAW_BOTTOM | DRAW_MIRROR_X : DRAW_CENTER_X | DRAW_BOTTOM;
    renderer->DrawSprite(device, source, sheet.texture, s.x - camera.x + kGlowLeft, s.y + s.z - camera.y + kGlowTop,
                         s.z + 1.0f, nullptr, flags);
    // The renderer is shared, so the filter and blend mode are put back for whatever is drawn
    // next.
    renderer->SetTextureFilter(device, 0, 1);
    renderer->SetBlendMode(device, BLEND_ALPHA);
    if (device) device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    return false;
}

// === the computer player =================================================================

namespace {
// Air A at a target in the wide lane, open or down; one in four of those air B.
constexpr roster::LaneAttack kAirAttack = {roster::Guard::EU, roster::kWideLane, roster::Target::OpenOrDown,
                                           roster::Window::None, 0, 0, roster::OneIn(4), roster::kWordB, 4,
                                           roster::kWordA};
}  // namespace

// Only a button word is returned; the action pointer is left alone. With the target in place, a
// draw of one in 4 and then one in 4 for B gives air B on 1 frame in 16 and air A on 3 in 16.
std::uint16_t BattleCPUZanibe::AttackHook2(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kAirAttack, record, TargetRecord(players));
}
