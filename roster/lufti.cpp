// Lufti's spirit gauge, her charge and falling strike, her rising sweep
// with its orbs, her whirlwind, and her computer player.
#include "roster/lufti.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "chara/behaviour_steps.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/scene_parts.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_renderer.h"
#include "match/attack_list.h"
#include "match/burst_objects.h"
#include "match/camera.h"
#include "match/effect_manager.h"
#include "match/move_object_parts.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "match/supply_items.h"
#include "platform/core/crt.h"
#include "foundation/error_box.h"
#include "foundation/graphics_device.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

using charastep::Held;
using charastep::Sound;
using roster::BoxId;
using roster::BoxRow;
using roster::BPoints;
using roster::kDropsPickup;
using roster::kNoCounter;
using roster::kNoFlinch;

// Gives Lufti a spirit gauge, fed by pickups that fly to her from sweep hits and knock-downs, and
// the moves around it. AfterAction halves a gauge left full too long, and the down-down whirlwind
// needs a full one and empties it. The B attack grows through ChargePhase, then restarts its
// timeline to send a wave or falls back to a plain swing. The whirlwind pulls opponents in, and
// SpinCaught takes over the position of those it has caught. The moves share one scratch array
// under different word names, so each sets its words at its start.
constexpr float kDegree = 0.01745329252f;
constexpr int kRoster = 27;
// A gauge kept full for 900 frames without a new point falls to 16, half of it.
constexpr int kFullGauge = 32, kDroppedGauge = 16;
constexpr int kFullLasts = 900;
constexpr int kAfterImageFrames = 16;
constexpr std::uint32_t kGainFlash = 0x80ff80;
constexpr int kGainFlashFrames = 24;
constexpr int kPickupCell = 9;

constexpr int kSoundSwing = 3, kSoundWind = 51, kSoundCharge = 52, kSoundStrike = 53;

// Turns a distance in front of her into a world x offset, negative when she faces left.
float Ahead(const MotionState& s, float d) { return s.facingRight ? d : -d; }

// The grey value is clamped, so callers may pass results outside 0 to 255, but alpha is shifted as
// it is and must be capped by the caller.
std::uint32_t Grey(int v, std::uint32_t alpha = 0xFF) {
    const auto g = static_cast<std::uint32_t>(std::clamp(v, 0, 255));
    return alpha << 24 | g << 16 | g << 8 | g;
}

// Two pickups from (x, y, z) flying to player `target`.
void ThrowPickups(EffectSheet* sheet, float x, float y, float z, int target) {
    roster::ThrowHomingPickups(sheet, kPickupCell, 2, x, y, z, target);
}

// --- The charged B attack ------------------------------------------------------------

constexpr int kWordFired = 3, kWordStrikeLevel = 8, kWordPowered = 9, kWordScale = 13, kWordTargetScale = 14;
constexpr int kChargeAnimation = 42, kReleaseAnimation = 43;
constexpr int kChargeLimit = 120;
// The release lasts 23 frames on the ground. In the air the picture is held at tick 17 until she
// lands.
constexpr int kStrikeEnds = 23, kHeldTick = 17;
// The level and glow reached by the frames charged; below the first the
// plain swing.
struct ChargeStep {
    int from, level;
    float scale;
};
// Searched from the top and left at the first match, so the rows must stay in falling order of
// frames. 27 frames charged, for example, skip 35 and 30 and give level 1 with scale 0.5.
constexpr ChargeStep kChargeSteps[] = {{35, 3, 0.8f}, {30, 2, 0.65f}, {25, 1, 0.5f}, {20, 0, 0.35f}};
constexpr int kFireFrom = 20;
constexpr float kPoweredScale = 0.8f;

// --- Special 56 -------------------------------------------------------------------------

constexpr int kSweep = 56, kSweepAnimation = 41, kSweepEnds = 53;
constexpr int kWordId = 1;
//                                   x        y            z        damage                kind reaction flags
constexpr BoxRow kSweepSlid = {0, 70, -68, -34, -18, 17, BPoints(0, 0.8f * 1.2f), 1, 0, kNoFlinch | kNoCounter,
                               0.4f, -7.5f, 1, -1, BoxId::One, roster::BoxFacing::Owner, 0, 3};
// Same reach and depth in all three, each box higher than the last. Only the third has reaction 3
// and makes the victim drop a pickup.
constexpr BoxRow kSweepBoxes[3] = {
    {0, 70, -68, -34, -18, 17, BPoints(0, 0.8f), 1, 0, kNoFlinch | kNoCounter, 0.4f, -7.5f, 1, -1, BoxId::One,
     roster::BoxFacing::Owner, 0, 3},
    {0, 70, -100, -50, -18, 17, BPoints(0, 0.8f), 1, 0, kNoFlinch | kNoCounter, 0.4f, -7.5f, 1, -1, BoxId::One,
     roster::BoxFacing::Owner, 0, 3},
    {0, 70, -132, -66, -18, 17, BPoints(0, 0.8f), 1, 3, kNoFlinch | kNoCounter | kDropsPickup, 0.4f, -7.5f, 1, -1,
     BoxId::One, roster::BoxFacing::Owner, 0, 3},
};
constexpr int kSweepBoxFrames[3] = {17, 21, 25};
constexpr int kSweepSoundFrames[2] = {3, 20};
constexpr int kOrbFrames[3] = {16, 19, 22};
constexpr float kOrbAhead[3] = {48, 24, 62};

// --- The whirlwind ------------------------------------------------------------------------

constexpr int kWhirl = 60, kWhirlAnimation = 44;
// Caught counts take one word per player from word 2 and spin angles one per player from word 13.
// The caught run must end before words 10 and 11, where the slide is kept.
constexpr int kWordCaught = 2, kWordPull = 12, kWordSpin = 13;
constexpr int kPullFrom = 40, kPullTo = 280, kWhirlEnds = 290;
constexpr float kCatchX = 55, kCatchZ = 24;
constexpr float kHighest = -390;
constexpr int kSpinUntil = 49, kNoticeFrame = 3;
// The notice a caught player is given on its third caught frame: launched,
// no damage now, 60 when it lands, bouncing off its first landing.
constexpr BoxRow kLaunchNotice = {0, 0, 0, 0, 0, 0, roster::Fixed(0), 11, 4, kNoFlinch | roster::kNoDamage,
                                  0, 0, -1, -1, BoxId::One, roster::BoxFacing::Owner, -6.0f, 0, 0, 0, 0, 0, 60.0f};


bool OneOf(int f, const int* begin, const int* end) { return std::find(begin, end, f) != end; }

// A one-frame piece squashed to 0.32 of its width so that it looks flat on the floor. A caller
// that changes the width or its speed has to keep the same ratio for the height.
moveobj::Recipe Floor(int anim, float scale, float angle) {
    return {.anim = anim, .life = 1, .scaleX = scale, .scaleY = 0.32f * scale, .angle = angle, .pivotX = 64,
            .pivotY = 64, .order = 1, .lowerLayer = 1};
}

// A piece of her effect sheet lying on the arena floor at (x, depth z).
void FloorPiece(const PlayerRecord* record, const MotionState& s, float x, float z, const moveobj::Recipe& r) {
    moveobj::AddEffect(record->effectSheet.get(), s.facingRight != 0, x, 0.0f, z, r);
}

}  // namespace

// ---- the spirit gauge -----------------------------------------------------------------

void KakutouCharaLufti::LateUpdate(PlayerRecord* record) {
    // Word 1 holds the sweep's attack id only during the sweep, hence the test of the action
    // first. Each filled victim slot of the box found sends two pickups from 48 ahead of her back
    // to her; -1 marks an empty slot.
    const MotionState& s = record->state;
    if (s.action == kSweep) {
        if (const AttackBox* box = GetAttackList()->Find(static_cast<std::int16_t>(scratch[kWordId]))) {
            const int self = PlayerIndexOf(record);
            for (std::int16_t victim : box->victims)
                if (victim != -1) ThrowPickups(record->effectSheet.get(), s.x + Ahead(s, 48), s.y, s.z, self);
        }
    }
    KakutouChargedB::LateUpdate(record);
}

// The pickups start at the downed player and fly to the attacker, drawn from the attacker's effect
// sheet. Nothing is thrown if either record is missing.
void KakutouCharaLufti::NotifyKnockDown(int victim, int attacker) {
    PlayerManager* manager = GetPlayerManager();
    const PlayerRecord* downed = manager->GetRecord(victim);
    const PlayerRecord* own = manager->GetRecord(attacker);
    if (!downed || !own) return;
    const MotionState& v = downed->state;
    ThrowPickups(own->effectSheet.get(), v.x, v.y, v.z, attacker);
}

// Works on a copy of the state and stores it before the base's step, so the base sees the new
// gauge. Spending the gauge in the whirlwind also lands in the else branch, which starts the 900
// frames afresh.
void KakutouCharaLufti::AfterAction(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    if (state.collectCount >= kFullGauge) {
        // Tested before the arriving point below, so a point on the 900th frame no longer saves
        // the gauge.
        if (++fullFrames >= kFullLasts) {
            fullFrames = 0;
            state.collectCount = kDroppedGauge;
            afterImage = kAfterImageFrames;
        }
        // A point that arrives, even at a full gauge, keeps it full.
        if (state.collectFlag) {
            fullFrames = 0;
            state.flashColour = kGainFlash;
            state.flashTimer = kGainFlashFrames;
        }
    } else {
        fullFrames = 0;
        if (afterImage > 0) --afterImage;
    }
    // Cleared every frame, so one arrival is counted once.
    state.collectFlag = 0;
    record->SetState(state);
    KakutouChargedB::AfterAction(record);
}

void KakutouCharaLufti::DrawOverHud(PlayerRecord* record, const Camera&, int player) {
    roster::DrawSpiritGauge(record, player, {6, 7, 8});
}

// With an opaque tint the copy starts at alpha 136 (16/30 of 255) at its base size and ends at
// alpha 8, grown by 1.8 and 0.6 in the two directions. The result is false whether or not it was
// drawn.
bool KakutouCharaLufti::DrawOverEffects(PlayerRecord* record, const Camera& camera) {
    if (afterImage <= 0) return false;
    const int a = afterImage;
    const auto alpha = static_cast<std::uint32_t>(std::clamp(
        hm::Trunc(static_cast<float>(a) / 30.0f * static_cast<float>(record->state.tint >> 24)), 0, 255));
    const float grown = static_cast<float>(kAfterImageFrames - a);
    roster::DrawGrowingCopy(record, camera, alpha << 24 | 0x10c010u, grown * 0.12f, grown * 0.04f, 1);
    return false;
}

// ---- commands and item attacks ------------------------------------------------------

int KakutouCharaLufti::CheckDownDownCommand(PlayerRecord* record, const MotionState& state,
                                            const std::int16_t* history, int requested) {
    // Empty hands or a held kind-6 object pass; any other held object blocks the command, even
    // with a full gauge.
    if (record->carried && record->carried->kind != 6) return -1;
    if (state.collectCount < kFullGauge) return -1;
    return MatchDownDown(state, history, requested, 1);
}

// A kind-6 object that ChargedWand refuses is used for her own charged B, which BeginCharge then
// marks as powered. In the air the next method does this for every kind-6 object, without asking
// ChargedWand.
void KakutouCharaLufti::ItemAttackB(PlayerRecord* record, int a) {
    const FieldObject* held = record->carried.get();
    if (held && held->kind == 6 && !ChargedWand(held)) {
        GroundAttackB(record, a);
        return;
    }
    KakutouChargedB::ItemAttackB(record, a);
}

void KakutouCharaLufti::AirItemAttackB(PlayerRecord* record, int a) {
    const FieldObject* held = record->carried.get();
    if (held && held->kind == 6) {
        GroundAttackB(record, a);
        return;
    }
    KakutouChargedB::AirItemAttackB(record, a);
}

void KakutouCharaLufti::GroundAttackBFollowUp(PlayerRecord* record, int a) { FollowUpForwardSpecial(record, a); }

// ---- the charged B attack ------------------------------------------------------------

void KakutouCharaLufti::BeginCharge(PlayerRecord* record, MotionState& state) {
    state.animId = kChargeAnimation;
    scratch[kWordPowered] = record->carried ? 1 : 0;
    scratch[kWordFired] = 0;
    scratch[kWordStrikeLevel] = 0;
    SetScratchFloat(kWordScale, 0.0f);
    // The size the glow grows to until the first charge step, at frame 20, raises it.
    SetScratchFloat(kWordTargetScale, 0.2f);
}

bool KakutouCharaLufti::MayFollowUp(const PlayerRecord* record) const { return !record->carried; }

void KakutouCharaLufti::EndChargeFrame(PlayerRecord* record, const MotionState&) { FollowCarried(record); }

// Draws the glow and, when echoAlpha is not negative, a second copy at echoScale with the same
// angle. Callers pass -1 for no echo, and echoScale then goes unused.
void KakutouCharaLufti::ChargePicture(const PlayerRecord* record, const MotionState& s, float angle, int echoAlpha,
                                      float echoScale) const {
    const float scale = ScratchFloat(kWordScale);
    const float turn = (s.facingRight ? -angle : angle) * kDegree;
    moveobj::Recipe r{.anim = 0, .dx = Ahead(s, -4), .dy = -82, .dz = 1, .life = 1, .scaleX = scale,
                      .scaleY = scale, .angle = turn, .pivotX = 64, .pivotY = 64, .order = 1};
    moveobj::AddEffect(record->effectSheet.get(), s.facingRight != 0, s.x, s.y, s.z, r);
    if (echoAlpha < 0) return;
    r.scaleX = r.scaleY = echoScale;
    r.colour = static_cast<std::uint32_t>(echoAlpha) << 24 | 0xFFFFFFu;
    moveobj::AddEffect(record->effectSheet.get(), s.facingRight != 0, s.x, s.y, s.z, r);
}

void KakutouCharaLufti::FireStrike(PlayerRecord* record, const MotionState& state) {
    const bool powered = scratch[kWordPowered] != 0;
    LuftiMoveObject* strike = moveobj::SendLuftiWave(PlayerIndexOf(record), scratch[kWordStrikeLevel], powered,
                                                     static_cast<std::int16_t>(scratch[kWordAttackId]));
    // The wave gets the size of the charge step reached, not the size the glow had grown to. If no
    // wave was made, only the sounds change.
    if (strike) {
        const float scale = powered ? kPoweredScale : ScratchFloat(kWordTargetScale);
        strike->transform.scaleX = strike->transform.scaleY = scale;
    }
    (void)state;
    GetSoundEffectBank()->StopEffect(kSoundCharge);
    Sound(kSoundStrike);
}

// Returns true only when the frame ended the action by standing. Before firing, it grows the glow
// until B is let go or frame 120 comes; after firing, the restarted frame count runs the strike.
bool KakutouCharaLufti::ChargePhase(PlayerRecord* record, MotionState& state) {
    const int f = state.actionFrames;
    const bool powered = scratch[kWordPowered] != 0;
    if (scratch[kWordFired]) {
        // Firing only switches the picture and restarts the count, so the wave leaves on frame 1
        // of the release.
        if (f == 1) FireStrike(record, state);
        if (f >= kStrikeEnds) {
            if (!state.airborne) {
                roster::StandAtEnd(*this, record, state);
                return true;
            }
            // Still airborne when the strike is over: the landing is set to end the action, and
            // the tick is written again each frame so the picture stands still.
            scratch[kWordLandEnds] = 1;
            state.animTick = kHeldTick;
        }
        return false;
    }

    const auto turn = [&] {
        if (Held(record, INPUT_LEFT)) SetFacing(state, false);
        if (Held(record, INPUT_RIGHT)) SetFacing(state, true);
    };
    const auto fire = [&] {
        state.animId = kReleaseAnimation;
        scratch[kWordFired] = 1;
        RestartTimeline(state);
    };
    if (powered) {
        if (f == 0) Sound(kSoundCharge);
        if (f <= 15) {
            SetScratchFloat(kWordScale, std::min(ScratchFloat(kWordScale) + 0.1f, kPoweredScale));
            // Five steps of 14.4 degrees make 72, after which the turn starts over; from frame 11
            // the glow is still.
            const float angle = f <= 10 ? static_cast<float>(f % 5) * 14.4f : 0.0f;
            const int k = f - 10;
            // The echo runs from frame 10 to 15, fading from 128 to 18 while it grows from 0.8 to
            // 1.45.
            ChargePicture(record, state, angle, k >= 0 ? 0x80 - 0x16 * k : -1,
                          ScratchFloat(kWordScale) + 0.13f * static_cast<float>(k));
        } else {
            SetScratchFloat(kWordScale, kPoweredScale);
            ChargePicture(record, state, 0.0f, -1, 0.0f);
        }
        // At least 15 frames pass even if B is let go at once. The strike is then always level 3,
        // however long the hold.
        if (f < 15 || (HoldsB(record) && f < kChargeLimit)) {
            turn();
            return false;
        }
        scratch[kWordStrikeLevel] = 3;
        fire();
        return false;
    }

    // Run before the release is tested, so the frame of release counts: letting go at frame 30
    // gives level 2 and scale 0.65.
    for (const ChargeStep& step : kChargeSteps) {
        if (f >= step.from) {
            SetScratchFloat(kWordTargetScale, step.scale);
            if (step.level > 0) scratch[kWordStrikeLevel] = step.level;
            break;
        }
    }
    if (f == 7) Sound(kSoundCharge);
    const bool holding = HoldsB(record) && f < kChargeLimit;
    if (holding) turn();
    if (f > 5 || !holding) {
        SetScratchFloat(kWordScale, std::min(ScratchFloat(kWordScale) + 0.06f, ScratchFloat(kWordTargetScale)));
        const float angle = f >= 15 && f <= 35 ? static_cast<float>((f - 15) % 5) * 14.4f : 0.0f;
        // Below frame 20 the remainder can be negative, which is harmless as echo is false there.
        // From 20 to 39 each group of five shows four echoes, alpha 128, 103, 78 and 53, then one
        // frame without.
        const int k = (f - 20) % 5;
        const bool echo = f >= 20 && f <= 39 && k != 4;
        ChargePicture(record, state, angle, echo ? 0x80 - 0x19 * k : -1,
                      ScratchFloat(kWordScale) + 0.12f * static_cast<float>(k));
    }
    if (holding) return false;
    if (f >= kFireFrom) {
        fire();
        return false;
    }
    // Let go before frame 20: the plain swing. The fired word stays 0, so no wave is sent.
    state.animId = kReleaseAnimation;
    StartPlainSwing(state);
    GetSoundEffectBank()->StopEffect(kSoundCharge);
    RestartTimeline(state);
    return false;
}

// ---- special 56 ----------------------------------------------------------------------

void KakutouCharaLufti::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        StartSlidingAction(record, state, kSweep, kSweepAnimation);
        // One id serves all three boxes, so LateUpdate can find whichever is out by it.
        scratch[kWordId] = GetAttackList()->NextId();
    }
    const int f = state.actionFrames;
    if (f >= kSweepEnds) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    const roster::GroundSpeed speed = roster::SlideSpeed(*this, state);
    // On false the frame stops here: no box, orb or swirl, and the local state is not stored.
    if (!roster::GroundStep(*this, record, state, speed.vx, speed.vz, true)) return;

    for (int k = 0; k < 3; ++k) {
        if (f != kSweepBoxFrames[k]) continue;
        // Only the first sweep is stronger out of a slide.
        const BoxRow& row = k == 0 && ScratchFloat(10) != 0.0f ? kSweepSlid : kSweepBoxes[k];
        roster::PutBox(*this, record, state, row, scratch[kWordId]);
    }
    if (OneOf(f, std::begin(kSweepSoundFrames), std::end(kSweepSoundFrames))) Sound(kSoundSwing);
    if (f <= 15) SpawnSwirl(record, state);
    for (int k = 0; k < 3; ++k) {
        if (f != kOrbFrames[k]) continue;
        // The orb may fail to be made, so it is placed only when there is one: 16 above her feet
        // and 48, 24 or 62 ahead.
        if (LuftiBurstObject* orb = moveobj::RaiseLuftiOrb(PlayerIndexOf(record), k)) {
            orb->x = state.x + Ahead(state, kOrbAhead[k]);
            orb->y = state.y - 16.0f;
            orb->z = state.z;
            // Its own small body for the floor and the stage.
            orb->bodyRect[0] = orb->bodyRect[1] = -3;
            orb->bodyRect[2] = orb->bodyRect[3] = 3;
        }
    }
    record->SetState(state);
}

// The piece grows to full size by frame 10 and turns from 225 degrees at frame 0 down to 15 at
// frame 14. The one at frame 15 lies at 0, so the turn ends smoothly, and it then lives 15 frames,
// spreading and fading.
void KakutouCharaLufti::SpawnSwirl(const PlayerRecord* record, const MotionState& s) const {
    const int f = s.actionFrames;
    const float x = s.x + Ahead(s, 48);
    const float z = s.z - 6.0f;
    const float sign = s.facingRight ? -1.0f : 1.0f;  // the turn's direction
    if (f == 15) {
        moveobj::Recipe r = Floor(1, 1.0f, 0.0f);
        r.life = 15;
        r.fadeStart = 1;
        r.scaleVelocityX = 0.1f;
        r.scaleVelocityY = 0.032f;
        FloorPiece(record, s, x, z, r);
        return;
    }
    const float scale = std::min(1.0f, 0.2f + 0.08f * static_cast<float>(f));
    FloorPiece(record, s, x, z, Floor(1, scale, sign * static_cast<float>(15 - f) * 15.0f * kDegree));
    if (f % 6 != 0) return;
    // The echo starts one step behind the piece, 15 degrees further from 0.
    moveobj::Recipe echo = Floor(1, scale, sign * static_cast<float>(15 - f + 1) * 15.0f * kDegree);
    echo.colour = 0x20FFFFFFu;
    echo.life = 3;
    echo.fadeStart = 1;
    echo.spin = -sign * 15.0f * kDegree;
    echo.scaleVelocityX = 0.035f;
    echo.scaleVelocityY = 0.0112f;
    FloorPiece(record, s, x, z, echo);
}

// ---- the whirlwind ------------------------------------------------------------------------

void KakutouCharaLufti::DownDownSpecial(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        StartSlidingAction(record, state, kWhirl, kWhirlAnimation);
        scratch[kWordId] = GetAttackList()->NextId();
        SetScratchFloat(kWordPull, 1.0f);
        for (int i = 0; i < kPlayerCount; ++i) {
            scratch[kWordCaught + i] = 0;
            SetScratchFloat(kWordSpin + i, 0.0f);
        }
    }
    const int f = state.actionFrames;
    float pull = ScratchFloat(kWordPull);
    const float since = static_cast<float>(f - kPullFrom);
    // The gain shrinks with the square of the time. Pull climbs from 1 to about 6 near frame 182,
    // then falls, faster from frame 195, and passes below 0 at about frame 278.
    if (f >= 195) pull += 0.0524f - since * since * 0.00000316f;
    else if (f >= kPullFrom) pull += 0.0524f - since * since * 0.00000258f;
    SetScratchFloat(kWordPull, pull);

    const int self = PlayerIndexOf(record);
    PlayerManager* manager = GetPlayerManager();
    // A negative pull would push players away, so the last frames before 280 do nothing.
    if (f >= kPullFrom && f < kPullTo && pull >= 0.0f) {
        for (int i = 0; i < kPlayerCount; ++i) {
            if (i == self || scratch[kWordCaught + i] != 0) continue;
            const PlayerRecord* other = manager->GetRecord(i);
            if (!other || !other->state.inPlay) continue;
            // Another lufti in her own whirlwind stands fast.
            if (other->profile.rosterIndex == kRoster && other->state.action == kWhirl) continue;
            MotionState o = other->state;
            // The angle runs from the player to her, with sine for x and cosine for depth; depth
            // is drawn in 1.2 times as strongly.
            const float angle = std::atan2(state.x - o.x, state.z - o.z);
            o.x += std::sin(angle) * pull;
            o.z += std::cos(angle) * pull * 1.2f;
            manager->SetState(o, i);
        }
    }
    // The gauge is spent on frame 1, not when the action is set up. Her hitStatus of 1 lasts until
    // the end branch puts it back to 0; SpinCaught refuses players with that same value.
    if (f == 1) {
        state.hitStatus = 1;
        state.collectCount = 0;
    }
    SpinCaught(record, state);
    if (f >= kWhirlEnds) {
        state.hitStatus = 0;
        roster::LandAtEnd(*this, record, state, 0);
        return;
    }
    const roster::GroundSpeed speed = roster::SlideSpeed(*this, state);
    if (!roster::GroundStep(*this, record, state, speed.vx, speed.vz, true)) return;
    record->SetState(state);
    SpawnWhirlwindEffects(record, state);
    FollowCarried(record);
}

// The first loop catches free players within 55 across and 24 in depth; the second moves everyone
// caught, including those caught a moment ago. The word per player is 0 while free, then the
// number of the caught frame, starting at 1.
void KakutouCharaLufti::SpinCaught(PlayerRecord* record, const MotionState& state) {
    const int f = state.actionFrames;
    const int self = PlayerIndexOf(record);
    PlayerManager* manager = GetPlayerManager();
    if (f >= kPullFrom && f < kPullTo) {
        for (int i = 0; i < kPlayerCount; ++i) {
            if (i == self || scratch[kWordCaught + i] != 0) continue;
            const PlayerRecord* other = manager->GetRecord(i);
            if (!other || !other->state.inPlay) continue;
            MotionState o = other->state;
            if (o.hitStatus == 1) continue;
            if (std::fabs(o.x - state.x) > kCatchX || std::fabs(o.z - state.z) > kCatchZ) continue;
            scratch[kWordCaught + i] = 1;
            const float angle = std::atan2(state.x - o.x, state.z - o.z);
            SetScratchFloat(kWordSpin + i, angle);
            // Turns the victim toward her. This facing also picks the spin direction below, so it
            // decides which way the victim circles.
            SetFacing(o, std::sin(angle) > 0.0f);
            manager->SetState(o, i);
        }
    }
    for (int i = 0; i < kPlayerCount; ++i) {
        const int g = scratch[kWordCaught + i];
        if (g == 0) continue;
        PlayerRecord* other = manager->GetRecord(i);
        // One knocked out or gone from play is left to its own end.
        if (!other || !other->state.inPlay || other->state.action == 61) continue;
        MotionState o = other->state;
        const float gf = static_cast<float>(g);
        // Up is negative y. The lift is 6.49 on the first caught frame and grows slowly; from
        // frame 46 the extra term makes it 33.54, so the victim shoots up to the ceiling of -390.
        o.y -= 0.09f * gf + 6.4f;
        if (g >= 46) o.y -= 0.5f * gf;
        o.y = std::max(o.y, kHighest);
        if (g <= kSpinUntil) {
            // 24 degrees a frame for 49 frames is a little over three turns. The radius across
            // grows from 55 to about 175, so the circle widens as the victim rises.
            float angle = ScratchFloat(kWordSpin + i) + (o.facingRight ? 24.0f : -24.0f) * kDegree;
            SetScratchFloat(kWordSpin + i, angle);
            // The smaller factor pulls the depth radius in from about 58 at frame 41 to 33 at
            // frame 42.
            const float c = g <= 41 ? 0.02f : 0.005f;
            const D3DXVECTOR3 offset{-std::sin(angle) * (55.0f + 0.05f * gf * gf), 0.0f,
                                     -std::cos(angle) * (24.0f + c * gf * gf)};
            CollisionBody query;
            MakeMoveQuery(query, {state.x, state.y, state.z}, offset);
            // The walls may shorten the planned offset. The victim is placed from what is left of
            // it, so the circle is cut off at a wall; on the last spinning frame a blocked one is
            // set at half that distance.
            GetStageSet()->HitWalls(query);
            const float share = g == kSpinUntil && query.vx != offset.x ? 0.5f : 1.0f;
            o.x = state.x + share * query.vx;
            o.z = state.z + share * query.vz;
        }
        if (g == kNoticeFrame) {
            if (AttackBox* notice = roster::MakeBox(*this, record, state, kLaunchNotice, scratch[kWordId]))
                other->AddHitNotice(notice);
        }
        manager->SetState(o, i);
        // Counting goes on after the spin, so the lift keeps acting until the whirlwind ends.
        scratch[kWordCaught + i] = g + 1;
    }
}

void KakutouCharaLufti::SpawnWhirlwindEffects(const PlayerRecord* record, const MotionState& s) const {
    const int f = s.actionFrames;
    const float ff = static_cast<float>(f);
    const float z = s.z - 6.0f;
    const float left = s.facingRight ? 1.0f : -1.0f;  // angles negated facing left
    if (f <= 14) {
        // Five pieces, 72 degrees apart, spread from the centre and reach radius 76 on frame 10.
        const float r = std::min(8.0f * ff, 76.0f);
        const float scale = std::min(0.2f + 0.08f * ff, 0.85f);
        for (int k = 0; k < 5; ++k) {
            const float a = static_cast<float>(72 * k) * kDegree;
            FloorPiece(record, s, s.x + r * std::sin(a), z - 0.32f * r * std::cos(a), Floor(1, scale, 0.0f));
        }
    } else if (f <= 39) {
        const float t = ff - 15.0f;
        const float radius = std::max(0.0f, 76.0f - 3.04f * t);
        // Crossfade of two pictures: the first falls from 255 at frame 15 to 0 at frame 32 while
        // the second takes the rest of 255.
        const int v = std::max(0, 15 * (32 - f));
        const auto b = static_cast<std::uint32_t>(std::max(52, 390 - 9 * f));
        const float scale = std::min(0.85f + 0.04f * t, 1.6f);
        for (int k = 0; k < 5; ++k) {
            // At frame 15 this gives 0, 72, 144 and so on, the angles of the opening ring, so the
            // pieces carry on without a jump. From there they circle 8 degrees a frame while the
            // radius closes.
            const float phi = static_cast<float>(8 * (f + 9 * k) - 120) * kDegree;
            const float x = s.x + left * radius * std::sin(phi);
            const float depth = z - 0.32f * radius * std::cos(phi);
            moveobj::Recipe r = Floor(1, scale, left * 2.88f * t * kDegree);
            r.colour = Grey(v, std::min<std::uint32_t>(b, 255));
            FloorPiece(record, s, x, depth, r);
            r.anim = 0;
            r.colour = Grey(255 - v, std::min<std::uint32_t>(b, 255));
            FloorPiece(record, s, x, depth, r);
        }
    } else if (f < kPullTo) {
        moveobj::Recipe column = Floor(0, 1.6f, left * (ff - 40.0f) * 5.76f * kDegree);
        column.scaleY = 0.576f;
        FloorPiece(record, s, s.x, z, column);
        // Rings on four frames of each eight: 44 to 47, 52 to 55 and so on.
        if ((f - 40) % 8 >= 4) {
            const float q = std::min(0.04f * ScratchFloat(kWordPull), 0.15f);
            // 136 is the sum of 1 to 16. With a shrink that grows by q each frame over a life of
            // 16, a ring starting at 1 + 136q closes to about scale 1; a stronger pull starts it
            // wider, up to the cap on q.
            moveobj::Recipe ring = Floor(0, 1.0f + 136.0f * q, left * (ff - 24.0f) * 5.76f * kDegree);
            ring.colour = 0x0EFFFFFFu;
            ring.life = 16;
            ring.fadeStart = 16;
            ring.fadeInFrames = 16;
            ring.fadeInPeak = 0x0E;
            ring.scaleAccelerationX = -q;
            ring.scaleAccelerationY = -0.32f * q;
            FloorPiece(record, s, s.x, z, ring);
        }
    } else {
        // The column shrinks by a tenth a frame: 0.9 at frame 280 and 0 at 289, the last frame
        // before the end.
        const float shrink = std::max(0.0f, 1.0f - 0.1f * (ff - 279.0f));
        moveobj::Recipe column = Floor(0, 1.6f * shrink, left * (ff - 40.0f) * 5.76f * kDegree);
        column.scaleY = 0.576f * shrink;
        column.colour = Grey(534 - f);
        FloorPiece(record, s, s.x, z, column);
    }
    // Two flying pieces in every three frames; even and odd frames use different pictures and turn
    // opposite ways. The jitter runs from -8 to 7.
    if (f >= kPullFrom && f < kPullTo && f % 3 != 0) {
        const int j1 = hm::rand() % 16 - 8;
        const int j2 = hm::rand() % 16 - 8;
        const int j3 = hm::rand() % 16 - 8;
        const int j4 = hm::rand() % 16 - 8;
        const float turn = (f % 2 == 0 ? -1.0f : 1.0f);
        moveobj::Recipe p{.anim = f % 2 == 0 ? 6 : 7, .dy = -19, .dz = 17, .life = 28, .fadeStart = 21,
                          .scaleX = 1.0f + 0.012f * static_cast<float>(j1),
                          .scaleY = 0.5f + 0.028f * static_cast<float>(j2), .scaleAccelerationX = 0.0092f,
                          .scaleAccelerationY = 0.002944f, .spin = turn * 8.0f * kDegree,
                          .angle = turn * 14.4f * ff * kDegree, .pivotX = static_cast<float>(64 + j3),
                          .pivotY = static_cast<float>(64 + j4), .order = 1, .colour = 0xFF606060u,
                          .fadeOutGrey = 0x60, .vy = -10.5f};
        moveobj::AddEffect(record->effectSheet.get(), s.facingRight != 0, s.x, s.y, s.z, p);
    }
    if (f == 2) Sound(kSoundSwing);
    if (f == 42) Sound(kSoundWind);
}

// ---- the computer player ---------------------------------------------------------------

namespace {

using roster::Guard;
using roster::Target;
using roster::Window;

constexpr roster::LaneAttack kLaneB = {Guard::EU, roster::kLane, Target::Open, Window::None, 0, 0,
                                       roster::OneIn(12), roster::kWordB};
constexpr float kHoldReach = 75.0f;
constexpr int kLetGo = 60;

}  // namespace

// Once action 15 is running the answer is left to HoldCharge; otherwise a lane test comes before
// both the sweep and the random B.
std::uint16_t BattleCPULufti::AttackHook1(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    const PlayerRecord* aim = TargetRecord(players);
    const MotionState& own = record->state;
    if (!roster::EmptyHanded(record) || !roster::Unpaired(own) || !aim) return 0;
    if (own.action == 15) return roster::HoldCharge(own, aim->state, kHoldReach, kLetGo);
    const MotionState& target = aim->state;
    if (!roster::InLane(own, target) || !roster::Open(target)) return 0;
    // A staggering target close ahead: the sweep, with no draw.
    if (target.action == 29 && roster::Within(roster::ForwardOffset(own, target), -15, 70))
        return roster::BForward(own);
    return roster::Draw(roster::OneIn(12)) ? roster::kWordB : 0;
}

std::uint16_t BattleCPULufti::AttackHook2(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kLaneB, record, TargetRecord(players));
}

std::uint16_t BattleCPULufti::DownDownSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord*) {
    // Asks for empty hands, though the command itself would also allow a held kind-6 object. The
    // request goes out through action, so the returned button word stays 0.
    if (!roster::EmptyHanded(record) || record->state.collectCount < kFullGauge) return 0;
    if (roster::R(40) == 0) *action = kWhirl;
    return 0;
}
