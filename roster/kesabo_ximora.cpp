// Kesabo's camouflage and thrust, ximora's spirit gauge, pickups and
// gauge-powered wave, and their computer players.
#include "roster/kesabo_ximora.h"

#include <algorithm>
#include <cmath>

#include "chara/animation_table.h"
#include "chara/behaviour_steps.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sprite_renderer.h"
#include "match/attack_list.h"
#include "match/burst_objects.h"
#include "match/camera.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

using roster::BoxId;
using roster::BoxRow;
using roster::BPoints;
using roster::kNoFlinch;

// --- Kesabo ---------------------------------------------------------------------------

constexpr int kSoundBreak = 9, kSoundThrust = 54;

// The heat a frame of an action adds while the camouflage holds; any
// action not listed adds none.
struct HeatRow {
    int from, to, gain;
};
// Set against the cooling of 3 a frame, walking loses 2, dashing gains 2, attacks gain 4 and being
// struck gains 27. HeatGain takes the first row that fits, both ends included, so the ranges have
// to stay apart.
constexpr HeatRow kHeat[] = {
    {1, 1, 1},   {5, 5, 1},                                                  // walking, taking off
    {3, 3, 5},   {6, 7, 5},   {43, 44, 5},                                   // dashing, in the air, picking up
    {12, 14, 7}, {16, 19, 7}, {22, 23, 7}, {38, 38, 7}, {40, 42, 7},         // attacks, getting up, lifting
    {45, 50, 7}, {53, 53, 7},                                                // item attacks
    {28, 29, 30}, {31, 32, 30}, {37, 37, 30},                                // struck
};
// The cap is applied before the cooling, so heat tops out at 117, not 120: struck at 40, it goes
// 67, 94, 117 and stays there. In an unlisted action it falls by 3 a frame back to 40.
constexpr int kHeatLeast = 40, kHeatMost = 120, kHeatCooling = 3;
constexpr int kBreakLoss = 30;
constexpr int kBreakFrames = 16;
constexpr std::uint32_t kGhostColour = 0x2020FF;
constexpr float kCamouflageShade = 0.1882f;

// Her current cell from the sheets of her facing, and the x offset the
// default sprite adds to it; false (the "NULLポインタ" box shown) without
// the sheets.
struct Cell {
    const SpriteSheet* sheets = nullptr;
    SpriteSource source;
    float offsetX = 0;
};
bool CurrentCell(const PlayerRecord* record, Cell& out) {
    const MotionState& s = record->state;
    out.sheets = PlayerManager::FacingSheets(*record, s.facingRight != 0);
    if (!out.sheets) return false;
    AnimFrame frame;
    PlayerManager::GetAnimFrame(&frame, s, record->animations.get());
    PlayerManager::GetSpriteRect(&out.source, frame, out.sheets);
    out.offsetX = DrawOffsetX(frame, s.facingRight != 0);
    return true;
}

int HeatGain(int action) {
    for (const HeatRow& row : kHeat)
        if (action >= row.from && action <= row.to) return row.gain;
    return 0;
}

int Channel(std::uint32_t colour, int shift) { return static_cast<int>(colour >> shift & 0xFF); }
// Keeps a value inside its own byte; a negative or too large one, shifted into a colour, would
// spill into the other channels.
std::uint32_t Byte(int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); }

// The thrust: one box a frame from frame 11 to 14, each 20 further ahead
// (step k = 0 .. 3); damage from her third rating, the counter bonus from
// her first (set where the box is made).
constexpr int kThrustAnimation = 41;
constexpr int kThrustEnd = 29;
constexpr int kFirstBox = 11, kLastBox = 14;
constexpr int kWordId = 1, kWordStep = 2;
constexpr BoxRow kThrust[4] = {
    // x        y          z          damage            kind reaction flags  knock        spark sound id
    {10, 45,   -50, -20,  -18, 17,  BPoints(2, 2.0f),  0, 3, kNoFlinch, 2.0f, -3.5f,  0, -1,  BoxId::One},
    {30, 65,   -50, -20,  -18, 17,  BPoints(2, 2.0f),  0, 3, kNoFlinch, 2.0f, -3.5f,  0, -1,  BoxId::One},
    {50, 85,   -50, -20,  -18, 17,  BPoints(2, 2.0f),  0, 3, kNoFlinch, 2.0f, -3.5f,  0, -1,  BoxId::One},
    {70, 105,  -50, -20,  -18, 17,  BPoints(2, 2.0f),  0, 3, kNoFlinch, 2.0f, -3.5f,  0, -1,  BoxId::One},
};
// Out of a dash or skid, 1.2 times as strong.
constexpr BoxRow kSlidingThrust[4] = {
    {10, 45,   -50, -20,  -18, 17,  BPoints(2, 2.4f),  0, 3, kNoFlinch, 2.0f, -3.5f,  0, -1,  BoxId::One},
    {30, 65,   -50, -20,  -18, 17,  BPoints(2, 2.4f),  0, 3, kNoFlinch, 2.0f, -3.5f,  0, -1,  BoxId::One},
    {50, 85,   -50, -20,  -18, 17,  BPoints(2, 2.4f),  0, 3, kNoFlinch, 2.0f, -3.5f,  0, -1,  BoxId::One},
    {70, 105,  -50, -20,  -18, 17,  BPoints(2, 2.4f),  0, 3, kNoFlinch, 2.0f, -3.5f,  0, -1,  BoxId::One},
};

// --- Ximora -----------------------------------------------------------------------------

constexpr int kSoundSwing01 = 4;
constexpr int kPickups = 10, kPickupCell = 6;
constexpr roster::GaugeCells kGaugeCells = {3, 4, 5};

constexpr int kWave = 59, kWaveAnimation = 41;
constexpr int kWaveEnd = 52, kWaveFrame = 30;
constexpr int kGlowUntil = 20, kSwingFrom = 21, kSwingTo = 29;
constexpr int kWordLevel = 1;
constexpr float kDegree = 0.01745329252f;

// The level a gauge buys and what it costs: from `least` points on (the
// last row takes whatever is left, even a gauge gone below 0).
struct WaveLevel {
    int least, level, cost;  // cost -1: the gauge is emptied
};
// The first row that fits wins, so the rows must run from the dearest down. A gauge of 40 buys
// level 3 and keeps 24, which buys level 2 and keeps 12, then level 1 and keeps 4; the next wave
// is level 0 and empties it. -32768 is the lowest 16-bit value, so a level is always found.
constexpr WaveLevel kWaveLevels[] = {{32, 3, 16}, {24, 2, 12}, {8, 1, 8}, {-32768, 0, -1}};

}  // namespace

// ---- kesabo: heat and the break ---------------------------------------------------------

void KakutouCharaKesabo::AfterAction(PlayerRecord* record) {
    if (camouflaged) {
        const int raised = std::min(heat + HeatGain(record->state.action), kHeatMost) - kHeatCooling;
        heat = static_cast<std::int16_t>(std::max(raised, kHeatLeast));
        // Taken once, on the first camouflaged frame, so Down weighs the whole loss since then and
        // not that of a single blow.
        if (!startTaken) {
            startHitPoints = static_cast<std::int16_t>(hm::Trunc(record->state.hitPoints));
            startTaken = 1;
        }
    }
    // Outside the camouflage test, because Down drops the camouflage in the same step that starts
    // this timer.
    if (breakTimer > 0) --breakTimer;
    KakutouChara::AfterAction(record);
}

void KakutouCharaKesabo::Down(PlayerRecord* record, int a) {
    // More than 30 must be gone: from 200 the camouflage survives at 170 and breaks at 169. Only
    // Down tests this, so points lost in other ways count when she next goes down. Clearing the
    // flag makes the break happen once, even if Down is called again on later frames.
    if (camouflaged && hm::Trunc(record->state.hitPoints) < startHitPoints - kBreakLoss) {
        breakTimer = kBreakFrames;
        camouflaged = 0;
        roster::PlaySound(kSoundBreak);
    }
    KakutouChara::Down(record, a);
}

// ---- kesabo: drawing --------------------------------------------------------------------

bool KakutouCharaKesabo::PreDraw(PlayerRecord*, const Camera&) { return camouflaged != 0; }

bool KakutouCharaKesabo::DrawOverEffects(PlayerRecord* record, const Camera& camera) {
    const MotionState& s = record->state;
    const int tintAlpha = Channel(s.tint, 24);
    // Comes before the camouflage test, since the flag is already off while the timer runs.
    if (breakTimer > 0) {
        const int t = breakTimer;
        // Alpha falls from 136 (255 x 16 / 30) at 16 to 8 at 1, while the growth passed below
        // rises from 0 to 3.0 and 1.5.
        const std::uint32_t alpha = Byte(hm::Trunc(static_cast<float>(tintAlpha * t) / 30.0f));
        const float grown = static_cast<float>(kBreakFrames - t);
        roster::DrawGrowingCopy(record, camera, alpha << 24 | kGhostColour, 0.2f * grown, 0.1f * grown, 0);
    }
    if (!camouflaged) return false;

    Cell cell;
    if (!CurrentCell(record, cell)) return true;
    SpriteSource& source = cell.source;
    const float a = cell.offsetX;

    // Nearly see-through at rest, clearer as the heat rises; blue keeps the tint's.
    const float f = static_cast<float>(heat) / static_cast<float>(kHeatMost);
    const auto shade = [&](int shift) {
        return Byte(hm::Trunc(static_cast<float>(Channel(s.tint, shift)) * f * kCamouflageShade));
    };
    // With a full white tint, heat 40 gives alpha 85 with red and green 15, and heat 117 gives
    // alpha 248 with red and green 46. Blue is not scaled, so it stands out.
    const std::uint32_t colour = Byte(hm::Trunc(static_cast<float>(tintAlpha) * f)) << 24 | shade(16) << 16 |
                                 shade(8) << 8 | static_cast<std::uint32_t>(Channel(s.tint, 0));
    source.colour = colour;

    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    // The colour operation and the blend mode stay set on the device for whatever is drawn next,
    // so both are put back before the method ends. A new early return below this line would have
    // to restore them too.
    if (device) device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    renderer->SetBlendMode(device, BLEND_ADD);
    FieldObject* carried = record->carried.get();
    // The carried object gets the same colour and blending, so it is as hard to see as she is. It
    // is drawn before her when it lies behind, after her otherwise.
    if (carried && carried->drawBehind) carried->Draw(camera, colour);
    const SpriteTransform* own = record->drawTransform.get();
    if (own) renderer->SetTextureFilter(device, 0, 2);
    renderer->DrawSprite(device, source, cell.sheets[0].texture, s.x - camera.x + a + kPlayAreaLeft,
                         s.y + s.z - camera.y + kPlayAreaTop, s.z, own, DRAW_CENTER_X | DRAW_BOTTOM);
    if (own) renderer->SetTextureFilter(device, 0, 1);
    carried = record->carried.get();
    if (carried && !carried->drawBehind) carried->Draw(camera, colour);
    if (device) device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    renderer->SetBlendMode(device, BLEND_ALPHA);
    return true;
}

bool KakutouCharaKesabo::DrawShadow(PlayerRecord* record, const Camera& camera) {
    if (!camouflaged) return false;
    const MotionState& s = record->state;
    StageSet* stage = GetStageSet();
    CollisionBody right, left;
    MakeFloorProbe(right, {s.x + 6.0f, s.y, s.z});
    MakeFloorProbe(left, {s.x - 6.0f, s.y, s.z});
    const bool floorRight = !stage->IsAirborne(right);
    const bool floorLeft = !stage->IsAirborne(left);
    // One probe over floor is enough, so the shadow stays while she stands half over an edge. Over
    // a hole the answer is still true, which keeps the ordinary shadow away as well.
    if (!floorRight && !floorLeft) return true;
    const float height = floorRight ? right.vy : left.vy;

    Cell cell;
    if (!CurrentCell(record, cell)) return true;
    SpriteSource& source = cell.source;
    const float a = cell.offsetX;
    // Half the tint's alpha, scaled by heat: with alpha 255 it is 42 at heat 40 and 124 at 117.
    // Her height is then taken off, and Byte holds the result at 0 once she is higher than that.
    const int strength = hm::Trunc(0.5f * static_cast<float>(Channel(s.tint, 24)) * static_cast<float>(heat) /
                                   static_cast<float>(kHeatMost));
    source.colour = Byte(strength - hm::Trunc(height)) << 24;

    const SpriteTransform* own = record->drawTransform.get();
    SpriteTransform squash{};
    // Her own transform is folded in, so the shadow grows, shrinks and turns with her.
    squash.scaleX = (own ? own->scaleX : 1.0f) * 0.7f;
    squash.scaleY = (own ? own->scaleY : 1.0f) * 0.2f;
    squash.angle = own ? own->angle : 0.0f;
    squash.pivotX = source.srcW / 2;
    squash.pivotY = source.srcH / 2;
    squash.offsetX = -(0.7f * (own ? own->scaleX : 1.0f)) * a;

    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    renderer->SetTextureFilter(device, 0, 2);
    // On the floor level of the arena, whatever floor the probes found.
    renderer->DrawSprite(device, source, cell.sheets[0].texture, s.x - camera.x + a + kPlayAreaLeft,
                         s.z - camera.y + kPlayAreaTop, 0.0f, &squash, DRAW_CENTER_X | DRAW_BOTTOM);
    renderer->SetTextureFilter(device, 0, 1);
    return true;
}

// ---- kesabo: the thrust -----------------------------------------------------------------

void KakutouCharaKesabo::GroundAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const std::int16_t forward = state.facingRight ? INPUT_RIGHT : INPUT_LEFT;
        const bool forwardHeld = charastep::Held(record, forward);
        const bool staggering = OpponentInReach(record, 0);
        // An opponent in reach turns the button into the follow-up, unless forward is held. The
        // hand-over returns before the thrust is set up and without saving the copy, which would
        // overwrite what the follow-up has written.
        if (staggering && !forwardHeld) {
            GroundAttackBFollowUp(record, 14);
            return;
        }
        jumpFromDash = StartSlidingAction(record, state, 12, kThrustAnimation) ? 1 : 0;
        // Word 10, the sideways momentum, decides the action here and the damage table below: a
        // standing thrust is action 12 at 2.0, a sliding one action 13 at 2.4.
        state.action = ScratchFloat(10) != 0.0f ? 13 : 12;
        scratch[kWordId] = GetAttackList()->NextId();
        scratch[kWordStep] = 0;
        // Thrust past a staggering opponent: no pick-up or lift follows it.
        pickUpBlocked = staggering ? 1 : 0;
    }
    const int f = state.actionFrames;
    if (!roster::SlidingFrame(*this, record, state, kThrustEnd, 12)) return;

    // The step is counted in word 2, not derived from the frame: frame 11 places the box 10 to 45
    // ahead, frame 14 the one 70 to 105 ahead. The test on k guards the table's end should a frame
    // number come twice.
    const int k = scratch[kWordStep];
    if (f >= kFirstBox && f <= kLastBox && k < 4) {
        const BoxRow& row = ScratchFloat(10) != 0.0f ? kSlidingThrust[k] : kThrust[k];
        // The bonus falls as the first rating rises: rating 3 gives 4. The step advances even when
        // no box comes back.
        if (AttackBox* box = roster::PutBox(*this, record, state, row, scratch[kWordId]))
            box->vulnerableBonus = static_cast<float>(7 - record->profile.ratings[0]);
        scratch[kWordStep] = k + 1;
    }
    if (f == kLastBox) roster::PlaySound(kSoundThrust);
    record->SetState(state);
}

// ---- ximora: the gauge and its pickups --------------------------------------------------

void KakutouCharaXimora::DrawOverHud(PlayerRecord* record, const Camera&, int player) {
    roster::DrawSpiritGauge(record, player, kGaugeCells);
}

void KakutouCharaXimora::NotifyKnockDown(int victim, int attacker) {
    PlayerManager* manager = GetPlayerManager();
    const PlayerRecord* downed = manager->GetRecord(victim);
    const PlayerRecord* own = manager->GetRecord(attacker);
    if (!downed || !own) return;
    const MotionState& v = downed->state;
    // The pickups start where the downed player is, but use the attacker's effect sheet and are
    // given the attacker's index.
    roster::ThrowHomingPickups(own->effectSheet.get(), kPickupCell, kPickups, v.x, v.y, v.z, attacker);
}

// ---- ximora: the gauge-powered wave -----------------------------------------------------

int KakutouCharaXimora::CheckUpUpCommand(PlayerRecord* record, const MotionState& state,
                                         const std::int16_t* history, int requested) {
    // -1 means no command. Tested before the input is matched, so a computer player's request is
    // refused too while something is carried.
    if (record->carried) return -1;
    return MatchUpUp(state, history, requested, 1);
}

void KakutouCharaXimora::UpUpSpecial(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        StartSlidingAction(record, state, kWave, kWaveAnimation);
        // Level and price are settled once, at the start, so points gathered during the move
        // cannot raise this wave. Word 1 keeps the level for GatherGlow and for the wave on frame
        // 30.
        for (const WaveLevel& row : kWaveLevels) {
            if (state.collectCount < row.least) continue;
            scratch[kWordLevel] = row.level;
            state.collectCount = static_cast<std::int16_t>(row.cost < 0 ? 0 : state.collectCount - row.cost);
            break;
        }
    }
    const int f = state.actionFrames;
    if (f >= kWaveEnd) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    const roster::GroundSpeed slide = roster::SlideSpeed(*this, state);
    if (!roster::GroundStep(*this, record, state, slide.vx, slide.vz, true)) return;

    if (f == kWaveFrame) {
        // The wave sets off from where the state in the player list stands.
        record->SetState(state);
        // Is given only the player's index and the level, which is why the copy has to be saved
        // first; otherwise the wave would start from her place of the frame before.
        moveobj::SendXimoraWave(record->profile.playerIndex, scratch[kWordLevel]);
        roster::PlaySound(kSoundSwing01);
    }
    if (f <= kSwingTo) GatherGlow(record, state, f);
    record->SetState(state);
}

void KakutouCharaXimora::GatherGlow(const PlayerRecord* record, const MotionState& s, int f) const {
    const int level = scratch[kWordLevel];
    // Level 0 shows one sprite, level 1 two, levels 2 and 3 three, laid over one another at the
    // same spot.
    const int top = std::min(level, 2);
    // With a life of 1 and a fade that would begin at 2, a sprite lasts one frame unfaded; the
    // glow goes on only because UpUpSpecial calls this again each frame.
    moveobj::Recipe r{.life = 1, .fadeStart = 2, .scaleX = 0.4f, .scaleY = 0.4f};
    float x = 0, y = 0;
    if (f <= kGlowUntil) {
        // Held before her, closer in the higher the level.
        const float u = static_cast<float>(std::max(2 - level, 0));
        // The offset runs against her facing: 38 at level 0, 40 at level 1 and 42 from level 2 on,
        // at heights of 58, 60 and 62.
        x = s.x + roster::Ahead(s, -(42.0f - 2.0f * u));
        y = s.y - (62.0f - 2.0f * u);
    } else if (f >= kSwingFrom) {
        // Swung over on an arc, stretching across and flattening.
        const float theta = (s.facingRight ? 490.0f - 20.0f * static_cast<float>(f)
                                           : 20.0f * static_cast<float>(f) - 170.0f) * kDegree;
        // Facing right, theta runs from 70 degrees on frame 21 to -90 on frame 29. That carries
        // the glow from about 26 behind her to 53 ahead, dipping to about 11 above s.y between
        // frames 24 and 25.
        x = s.facingRight ? s.x + 12.0f - 41.0f * std::sin(theta) : s.x - 41.0f * std::sin(theta) - 12.0f;
        y = s.y - (39.0f - 28.0f * std::cos(theta));
        // From 0.4 by 0.4 on frame 21 to 0.48 by 0.128 on frame 29.
        r.scaleX = 0.4f + 0.01f * static_cast<float>(f - kSwingFrom);
        r.scaleY = 0.4f - 0.034f * static_cast<float>(f - kSwingFrom);
    }
    for (int i = 0; i <= top; ++i) {
        r.anim = i;
        moveobj::AddEffect(record->effectSheet.get(), s.facingRight != 0, x, y, s.z, r);
    }
}

// ---- the computer players ---------------------------------------------------------------

namespace {

using roster::LaneAttack;

// The far end of the window, 110, lies just past the 105 that the thrust's last box reaches.
constexpr LaneAttack kKesaboThrust = {roster::Guard::EU, roster::kLane, roster::Target::Open, roster::Window::Forward,
                                      -15, 110, roster::OneIn(4), roster::kWordB};
// A target far off in depth, away from the screen, a little ahead: the wave's way.
constexpr LaneAttack kXimoraWaveAimed = {roster::Guard::None, {-1000, -36}, roster::Target::Open,
                                         roster::Window::Forward, 60, 120, roster::OneIn(6), 0, 0, 0, kWave};

}  // namespace

std::uint16_t BattleCPUKesabo::AttackHook1(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kKesaboThrust, record, TargetRecord(players));
}

std::uint16_t BattleCPUXimora::UpUpSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    // CheckUpUpCommand refuses the wave while she carries something, so no draw is made then.
    if (!roster::EmptyHanded(record)) return 0;
    // An unaimed wave, one call in 160, wherever the target stands. The aimed row is tried
    // afterwards in either case and can ask for the same action.
    if (roster::Draw(roster::OneIn(160))) *action = kWave;
    return roster::LaneAttackWord(kXimoraWaveAimed, record, TargetRecord(players), action);
}
