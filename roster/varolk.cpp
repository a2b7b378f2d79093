// Varolk's dash strike, rising stomp and shock wave, and her computer player.
#include "roster/varolk.h"

#include <algorithm>

#include "chara/behaviour_steps.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "match/attack_list.h"
#include "match/camera.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

using charastep::Held;
using roster::BoxId;
using roster::BoxRow;
using roster::BPoints;
using roster::Fixed;
using roster::kKnockFromCentre;
using roster::kNoFlinch;

constexpr int kDashStrike = 56, kAirB = 21;

// The dash strike: word 0 its id, word 1 the depth lane (0 none, 1 up, 2 down).
constexpr int kStrikeIdWord = 0, kLaneWord = 1;
constexpr int kStrikeAnimation = 41;
constexpr int kStrikeEnd = 35, kStrikeSlowFrom = 16;
constexpr int kStrikeBoxFrom = 4, kStrikeBoxTo = 12;
constexpr float kStrikeBrake = 0.05f;
constexpr int kSoundStrike = 31;  // varolk00.wav

// The air attack: word 1 its id, word 2 the phase (0 in the air, 1 landed),
// word 10 the vertical speed, word 11 the height it began at.
constexpr int kStompIdWord = 1, kPhaseWord = 2, kSpeedWord = 10, kStartWord = 11;
constexpr int kStompAnimation = 42, kPictureAnimation = 43;
constexpr float kRise = -6.0f, kRiseDamping = 0.9f, kFallSpeed = 12.0f;
constexpr int kHoverFrom = 10, kFallFrom = 26, kStompBoxFrom = 24;
constexpr float kLandingReach = 20.0f;  // the floor is found this far above the feet while falling
constexpr std::int16_t kLandedTick = 100;
constexpr int kLandedEnd = 32, kShockFrame = 2;
constexpr float kSettleStep = 14.0f;
constexpr int kSoundStomp = 32;  // varolk01.wav

constexpr BoxId kOne = BoxId::One;

//                             x         y          z        damage       kind reaction flags                       knock      spark sound id
constexpr BoxRow kStrikeBox = {-5, 45,  -35, -15, -18, 17, BPoints(0, 3.0f), 0, 3, kNoFlinch,                    3.0f, -3.5f, 0, -1, kOne};
constexpr BoxRow kStompBox  = {-20, 20, -10, 10,  -18, 17, BPoints(0, 1.8f), 0, 0, kNoFlinch | kKnockFromCentre, 0.0f, 12.0f, 0, -1, kOne};

// The shock wave's eight boxes as functions of the start height H above
// the floor and of its share f (0 at 20 or below, 1 at 50 or above): x
// half-width wBase + wPerH H; depth ±(zBase + zPerH H), or zBase..zBase
// for the first (a box of no depth, 16 in front); damage dBase + dPerF f.
// The first four throw up players lying down (kind 6), the last four slam
// standing ones down to bounce once (kind 4).
struct ShockRow {
    float wBase, wPerH;
    float zBase, zPerH;
    bool flat;
    float dBase, dPerF;
    std::int32_t kind, reaction;
    float upward;  // +1: thrown up (knock y negative, bounce positive); -1: slammed down
};
constexpr ShockRow kShockWave[] = {
    // width          depth                flat   damage     kind reaction way
    {30, 2.2f,    16, 0.0f,      true,  3, 4,   6, 3,  1},
    {48, 1.584f,  20, 0.146652f, false, 3, 0,   6, 3,  1},
    {48, 0.77f,   20, 0.293326f, false, 3, 0,   6, 3,  1},
    {30, 0.22f,   16, 0.44f,     false, 3, 0,   6, 3,  1},
    {48, 2.2f,    20, 0.0f,      false, 15, 20, 4, 1, -1},
    {48, 1.584f,  20, 0.146652f, false, 15, 20, 4, 1, -1},
    {48, 0.77f,   20, 0.293326f, false, 15, 20, 4, 1, -1},
    {48, 0.22f,   20, 0.44f,     false, 15, 20, 4, 1, -1},
};
constexpr float kShockBonus = 5.0f;
constexpr float kShockKnockBase = 5.5f, kShockKnockPerF = 5.25f;
constexpr float kShockBounceBase = 2.75f, kShockBouncePerF = 2.625f;

// The ring effect of the landed stomp.
constexpr int kRingLife = 10, kRingFadeFrom = 6;
constexpr float kRingGrowX = 0.12f, kRingGrowXPerF = 0.18f, kRingGrowY = 0.024f, kRingGrowYPerF = 0.038f;

PlayerRecord* Players() { return GetPlayerManager()->players.get(); }

// H: how high above the floor the attack began; f its share of the reach.
float StartHeight(const KakutouChara& self) { return -self.ScratchFloat(kStartWord); }
float ReachShare(float h) { return std::max(0.0f, (std::min(h, 50.0f) - 20.0f) / 30.0f); }

}  // namespace

// --- The dash strike -------------------------------------------------------------------

void KakutouCharaVarolk::GroundAttackB(PlayerRecord* record, int a) {
    const std::int32_t own = record->state.action;
    if (a != -1 && (own == 3 || own == 4)) {
        SpecialMove56(record, kDashStrike, Players());
        return;
    }
    KakutouChara::GroundAttackB(record, a);
}

void KakutouCharaVarolk::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAction(state);
        state.action = a;
        state.animId = kStrikeAnimation;
        state.vulnerable = 1;
        jumpFromDash = 1;
        specialFollowUps = 1;
        scratch[kStrikeIdWord] = GetAttackList()->NextId();
        scratch[kLaneWord] = Held(record, INPUT_UP) ? 1 : Held(record, INPUT_DOWN) ? 2 : 0;
    }
    const int f = state.actionFrames;
    if (f >= kStrikeEnd) {
        roster::StandAtEnd(*this, record, state);
        return;
    }

    float vx = roster::Ahead(state, RunSpeed(record, record->profile.ratings[4], state, 0));
    float vz = scratch[kLaneWord] == 1 ? -1.0f : scratch[kLaneWord] == 2 ? 1.0f : 0.0f;
    if (f >= kStrikeSlowFrom) {
        const float slow = static_cast<float>(kStrikeEnd - f) * kStrikeBrake;
        vx *= slow;
        vz *= slow;
    }
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {Sane(vx), 0.0f, Sane(vz)});
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    // A wall stops her across for the frame; she takes no crash from it.
    if (query.vx != wanted) query.vx = 0.0f;
    if (StepCheck(record, query, state)) return;
    ApplyMove(state, query);

    if (f >= kStrikeBoxFrom && f <= kStrikeBoxTo) roster::PutBox(*this, record, state, kStrikeBox, scratch[kStrikeIdWord]);
    if (f == kStrikeBoxFrom) roster::PlaySound(kSoundStrike);
    record->SetState(state);
    FollowCarried(record);
}

// --- The rising stomp ------------------------------------------------------------------

void KakutouCharaVarolk::AirAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAction(state);
        state.action = a;
        state.animId = kStompAnimation;
        state.vulnerable = 1;
        SetScratchFloat(kSpeedWord, kRise);
        SetScratchFloat(kStartWord, state.y);
        scratch[kStompIdWord] = GetAttackList()->NextId();
        scratch[kPhaseWord] = 0;
        settleDrops = 0;
    }
    const int f = state.actionFrames;

    if (scratch[kPhaseWord] == 0) {
        float vy = ScratchFloat(kSpeedWord);
        if (f < kHoverFrom)
            vy *= kRiseDamping;
        else if (f < kFallFrom)
            vy = 0.0f;
        else
            vy = kFallSpeed;
        SetScratchFloat(kSpeedWord, vy);
        // The wall rule turns word 10 (here the vertical speed) back; the
        // walls meet the plain body, not the tall one.
        const float reach = f >= kFallFrom ? kLandingReach : 0.0f;
        if (roster::AirStepKeepingOn(*this, record, state, 0.0f, vy, 0.0f, nullptr, reach, false)) {
            scratch[kPhaseWord] = 1;
            state.actionFrames = 0;
            state.animTick = kLandedTick;
            roster::PlaySound(kSoundStomp);
        } else if (f >= kStompBoxFrom) {
            roster::PutBox(*this, record, state, kStompBox, scratch[kStompIdWord]);
        }
        record->SetState(state);
        return;
    }

    if (f >= kLandedEnd) {
        Stand(record, 0);  // this frame's changes are not kept
        return;
    }
    if (state.airborne && f % 2 == 0) {
        CollisionBody query;
        MakeMoveQuery(query, {state.x, state.y, state.z}, {0.0f, kSettleStep, 0.0f});
        if (GroundProbe(query, state)) state.airborne = 0;
        ApplyMove(state, query);
        ++settleDrops;
    }
    if (f == kShockFrame) PutShockWave(record, state);
    if (f == 1 || f == 5 || f == 8) {
        const float share = ReachShare(StartHeight(*this));
        moveobj::AddEffect(record->effectSheet.get(), state.facingRight != 0, state.x, 0.0f, state.z,
                           {.anim = 0, .life = kRingLife, .fadeStart = kRingFadeFrom, .scaleX = 0.0f, .scaleY = 0.0f,
                            .scaleVelocityX = kRingGrowX + kRingGrowXPerF * share,
                            .scaleVelocityY = kRingGrowY + kRingGrowYPerF * share, .lowerLayer = 1});
    }
    record->SetState(state);
}

void KakutouCharaVarolk::PutShockWave(const PlayerRecord* record, const MotionState& state) const {
    const float h = StartHeight(*this);
    const float share = ReachShare(h);
    const std::int32_t id = GetAttackList()->NextId();
    const float knock = kShockKnockBase + kShockKnockPerF * share;
    const float bounce = kShockBounceBase + kShockBouncePerF * share;
    for (const ShockRow& r : kShockWave) {
        const float w = r.wBase + r.wPerH * h;
        const float depth = r.zBase + r.zPerH * h;
        BoxRow row = {-w, w, -2, 7, r.flat ? depth : -depth, depth, Fixed(r.dBase + r.dPerF * share, kShockBonus),
                      r.kind, r.reaction, kNoFlinch | kKnockFromCentre, 0.0f, -r.upward * knock, 1, -1, BoxId::One};
        row.bounce = r.upward * bounce;
        roster::PutBox(*this, record, state, row, id);
    }
}

// --- The pictures of the air attack -------------------------------------------------------

bool KakutouCharaVarolk::PreDraw(PlayerRecord* record, const Camera& camera) {
    DrawPicture(record, camera, false);
    return false;
}

bool KakutouCharaVarolk::PostDraw(PlayerRecord* record, const Camera& camera) {
    DrawPicture(record, camera, true);
    return false;
}

void KakutouCharaVarolk::DrawPicture(PlayerRecord* record, const Camera& camera, bool front) const {
    const MotionState& s = record->state;
    if (s.action != kAirB) return;
    const int phase = scratch[kPhaseWord];
    const int f = s.actionFrames;
    if (!(phase == 0 && f >= kHoverFrom) && !(phase == 1 && f <= 7)) return;
    const SpriteSheet* sheets = PlayerManager::FacingSheets(*record, s.facingRight != 0);
    if (!sheets) return;

    MotionState shown = s;
    shown.animId = kPictureAnimation;
    AnimFrame frame;
    PlayerManager::GetAnimFrame(&frame, shown, record->animations.get());
    SpriteSource source;
    PlayerManager::GetSpriteRect(&source, frame, sheets);
    if (front) source.srcY += 64.0f;

    constexpr float kDrops[] = {30, 16, 4};
    const float drop = phase == 0 ? 40.0f : settleDrops >= 0 && settleDrops < 3 ? kDrops[settleDrops] : 0.0f;
    int alpha = 255;
    if (phase == 0 && f < 20) alpha = hm::Trunc(static_cast<float>(f - kHoverFrom) * 25.5f);
    source.colour = (static_cast<D3DCOLOR>(alpha) << 24) | 0xFFFFFFu;

    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    if (s.colourOp != 0 && device) device->SetTextureStageState(0, D3DTSS_COLOROP, s.colourOp);
    if (record->drawTransform) renderer->SetTextureFilter(device, 0, 2);
    renderer->DrawSprite(device, source, sheets[0].texture, s.x - camera.x + kPlayAreaLeft,
                         s.y + s.z - camera.y + drop + kPlayAreaTop, s.z, record->drawTransform.get(),
                         DRAW_CENTER_X | DRAW_BOTTOM);
    if (record->drawTransform) renderer->SetTextureFilter(device, 0, 1);
    if (s.colourOp != 0 && device) device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

// --- Computer player ----------------------------------------------------------------------

namespace {

// Dashing, empty-handed and unpaired at an open target in the lane, d in [-15, 110).
constexpr roster::LaneAttack kDashStrikeB = {roster::Guard::EUDash, roster::kLane, roster::Target::Open,
                                             roster::Window::Forward, -15, 110, roster::OneIn(4), roster::kWordB};
// In the air at a target open or down in the wide lane, level offset in [-90, 90).
constexpr roster::LaneAttack kStompB = {roster::Guard::EU, roster::kWideLane, roster::Target::OpenOrDown,
                                        roster::Window::Level, -90, 90, roster::OneIn(4), roster::kWordB};

}  // namespace

std::uint16_t BattleCPUVarolk::AttackHook1(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kDashStrikeB, record, TargetRecord(players));
}

std::uint16_t BattleCPUVarolk::AttackHook2(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kStompB, record, TargetRecord(players));
}
