// hovastri's companion, her poison, the hop and the ground burst with their
// cloud, and her computer player.
#include "roster/hovastri.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sprite_renderer.h"
#include "match/attack_list.h"
#include "match/field_object.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

constexpr float kDegree = 3.14159265358979f / 180.0f;

// --- The companion ------------------------------------------------------------------------

constexpr float kUnplaced = -1000.0f;
constexpr float kBehind = 34.0f, kAbove = 21.0f;
constexpr float kBobStep = 2.0f, kFullTurn = 360.0f;
constexpr float kEase = 0.1f;
// Nearer its target than this across it takes her facing; nearer than the
// second while facing the other way from her, it starts turning.
constexpr float kTakesHerFacing = 8.0f, kStartsTurning = 12.0f;
// A turn is set to 1 and raised to 2 within the same update, so the turning pose shows while the
// counter stands at 2 to 7, and reaching 8 puts it back to 0.
constexpr std::int16_t kLastTurnFrame = 7;

enum Pose : std::int16_t { kIdle = 0, kTurning = 1, kReeling = 2 };
// Her animations whose frames the companion follows, and the poses of
// their cells 54 to 59.
constexpr int kHopAnimation = 41, kBurstAnimation = 43;
constexpr std::int16_t kFirstFollowedCell = 54;
// Indexed by her cell less 54: cell 57 gives entry 3, pose 6. A cell outside 54 to 59 leaves the
// pose that was chosen before.
constexpr std::int16_t kCellPoses[] = {3, 4, 5, 6, 7, 7};

// Its pictures: eight 40 x 40 cells in a row at y 880 of her sheets.
constexpr float kCell = 40.0f, kCellRow = 880.0f;
constexpr float kShadowProbeUp = 20.0f;
constexpr int kShadowAlpha = 180;

// A held object smokes on: its timer goes back to 1800 at 0 and at every
// multiple of 20, before it can run out.
constexpr std::int16_t kHeldSmoke = 1800, kSmokeBeat = 20;

// --- Her poison -------------------------------------------------------------------------

constexpr float kTouchCost = 1.0f;
constexpr std::uint32_t kTouchColour = 0xFF00FF;
constexpr std::int16_t kTouchFlash = 21;
constexpr std::int16_t kLiftPoison = 720;

// --- The hop and the burst ---------------------------------------------------------------

constexpr int kHop = 60, kBurst = 57;
constexpr float kHopRise = -1.7f;
// The hop's vertical step takes a hold of 5 or more, which gives its one
// curve: -1.7 to frame 4, times 0.9 on frame 5, then 0.22 a frame down.
constexpr int kHopHold = 5;
constexpr int kHopEnds = 56, kBurstEnds = 33;
constexpr int kSlideFrames = 10;
constexpr int kHopBoxesFrom = 29, kHopBoxesTo = 39;
constexpr int kBurstBoxesFrom = 14, kBurstBoxesTo = 32;
constexpr float kBurstStep = 1.5f;
constexpr int kBurstStepsTo = 12;

// The cloud's three boxes, centred 7 behind her.
constexpr roster::BoxRow kPoisonBoxes[] = {
    // x         y         z          damage                   kind reaction flags
    {-75, 61,  -70, 0,  -18, 18,  roster::BPoints(0, 1.8f), 0, 0, roster::kNoFlinch | roster::kKnockFromCentre | roster::kNoCounter,
     1.0f, -3.0f, 0, -1, roster::BoxId::One, roster::BoxFacing::Owner, 0, 0, 0, 720},
    {-62, 48,  -70, 0,  -21, 21,  roster::BPoints(0, 1.8f), 0, 0, roster::kNoFlinch | roster::kKnockFromCentre | roster::kNoCounter,
     1.0f, -3.0f, 0, -1, roster::BoxId::One, roster::BoxFacing::Owner, 0, 0, 0, 720},
    {-47, 33,  -70, 0,  -28, 28,  roster::BPoints(0, 1.8f), 0, 0, roster::kNoFlinch | roster::kKnockFromCentre | roster::kNoCounter,
     1.0f, -3.0f, 0, -1, roster::BoxId::One, roster::BoxFacing::Owner, 0, 0, 0, 720},
};

// The cloud: a ring on the floor and twenty rising particles, from 7
// behind her.
constexpr float kCloudBehind = 7.0f;
constexpr int kParticles = 20;

// The ring grows by 0.36 across and 0.1152 up. Both caps lie about 4.7 steps away, so it keeps one
// flat shape, 0.32 as high as wide, while it spreads.
void Cloud(const PlayerRecord* record, const MotionState& state) {
    EffectSheet* sheet = record->effectSheet.get();
    const bool right = state.facingRight != 0;
    const float cx = state.x + (right ? -kCloudBehind : kCloudBehind);
    moveobj::AddEffect(sheet, right, cx, state.y, state.z - 4.0f,
                       {.anim = 0, .life = 18, .fadeStart = 9, .scaleX = 0.0f, .scaleY = 0.0f,
                        .scaleVelocityX = 0.36f, .scaleVelocityY = 0.1152f, .scaleCapX = 1.7f, .scaleCapY = 0.544f,
                        .lowerLayer = 1});
    for (int k = 0; k < kParticles; ++k) {
        // Seven draws a particle in separate statements, which fixes their order. Dropping or
        // moving one hands the later draws different numbers from the generator.
        const int across = hm::rand() % 110;
        const int deep = hm::rand() % 100;
        const int speed = hm::rand() % 40;
        const int brake = hm::rand() % 10;
        const int rise = hm::rand() % 37;
        const int lasts = hm::rand() % 16;
        const int size = hm::rand() % 60;
        const float x = cx + 55.0f - static_cast<float>(across);
        // Away from the cloud's middle as seen facing right, whatever the facing.
        const float vx = (x > state.x - kCloudBehind ? 1.0f : -1.0f) * static_cast<float>(speed) * 0.1f;
        // A steady brake of 0.04 to 0.049 of the starting speed a frame: vx 3 with brake 0 gives
        // -0.12. That uses up the speed in 20 to 25 frames, so a particle living up to 31 can
        // drift back a little.
        const float ax = -(0.05f - static_cast<float>(10 - brake) * 0.001f) * vx;
        const float vy = static_cast<float>(37 - rise) * 0.1f - 5.0f;
        const int life = 16 + lasts;
        const float s = 1.0f - static_cast<float>(30 - size) * 0.01f;
        moveobj::AddEffect(sheet, right, x, state.y - 14.0f,
                           state.z + 4.0f + static_cast<float>(50 - deep) * 0.32f,
                           {.anim = 1, .life = life, .fadeStart = hm::Trunc(0.35f * static_cast<float>(life)),
                            .scaleX = 0.45f * s, .scaleY = 0.45f * s, .scaleVelocityX = 0.15f * s,
                            .scaleVelocityY = 0.15f * s, .scaleCapX = s, .scaleCapY = s, .colour = 0xFF808080,
                            .fadeOutGrey = 128, .vx = vx, .vy = vy, .ax = ax});
    }
}

// The companion's cell of a pose.
SpriteSource CompanionSource(const SpriteSheet& sheet, int pose, D3DCOLOR colour) {
    SpriteSource source{};
    source.srcX = kCell * static_cast<float>(pose);
    source.srcY = kCellRow;
    source.srcW = kCell;
    source.srcH = kCell;
    source.colour = colour;
    source.texWidth = sheet.width;
    source.texHeight = sheet.height;
    return source;
}

}  // namespace

// --- The companion ------------------------------------------------------------------------

void KakutouCharaHovastri::UpdateCompanion(PlayerRecord* record, const MotionState& s) {
    // Eases the companion towards a point behind and above her, then derives its facing and pose
    // from that step. PreDraw and DrawShadow only read the result, so a second call in one frame
    // would speed up the easing, the bob and the turn.
    const float targetX = s.x + (s.facingRight ? -kBehind : kBehind);
    const float targetY = s.y - kAbove + std::sin(bobAngle * kDegree);
    const float targetZ = s.z;
    bobAngle += kBobStep;
    if (bobAngle > kFullTurn) bobAngle = 0;
    // The snapshot is set along with the position, so the first update has no distance to cover
    // and the companion appears in place instead of gliding in from -1000.
    if (companionZ == kUnplaced) {
        companionX = snapshotX = targetX;
        companionY = snapshotY = targetY;
        companionZ = snapshotZ = targetZ;
    }
    // Measured from where the last update ended: 50 away, it moves 5 and leaves 45, so it trails
    // her in a run and settles softly.
    companionX += (targetX - snapshotX) * kEase;
    companionY += (targetY - snapshotY) * kEase;
    companionZ += (targetZ - snapshotZ) * kEase;
    companionFacing = companionX > snapshotX ? 1 : 0;
    const float gap = std::fabs(targetX - snapshotX);
    if (gap < kTakesHerFacing) companionFacing = s.facingRight;
    // Only a gap from 8 up to 12 can start a turn, since nearer than 8 the facings already agree;
    // while the gap stays in that band the count starts over. If she turns on the spot, the target
    // jumps 68 to her other side, and the companion faces away from her until the gap has shrunk
    // to about 11.3.
    if (gap < kStartsTurning && companionFacing != s.facingRight) turnCounter = 1;
    if (turnCounter != 0 && ++turnCounter > kLastTurnFrame) turnCounter = 0;

    // Later tests win over earlier ones: depth, then a running turn, then her actions 28 to 34,
    // then the cells of her two poison animations.
    pose = kIdle;
    if (s.z - companionZ < -1.0f) pose = kTurning;
    if (turnCounter != 0) pose = kTurning;
    if (s.action >= 28 && s.action <= 34) pose = kReeling;
    if (s.animId == kHopAnimation || s.animId == kBurstAnimation) {
        AnimFrame frame;
        PlayerManager::GetAnimFrame(&frame, s, record->animations.get());
        const int k = frame.cell - kFirstFollowedCell;
        if (k >= 0 && k < static_cast<int>(std::size(kCellPoses))) pose = kCellPoses[k];
    }
    // Must come last: the next update takes both its distance and its direction of travel from
    // here.
    snapshotX = companionX;
    snapshotY = companionY;
    snapshotZ = companionZ;
}

void KakutouCharaHovastri::AfterAction(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    UpdateCompanion(record, state);
    // 0 counts as a multiple of 20 too, so an object whose timer stands at 0 begins to smoke once
    // she holds it.
    if (FieldObject* held = record->carried.get())
        if (held->smokeTimer % kSmokeBeat == 0) held->smokeTimer = kHeldSmoke;
    KakutouChara::AfterAction(record);
}

bool KakutouCharaHovastri::PreDraw(PlayerRecord* record, const Camera& camera) {
    const SpriteSheet* sheet = PlayerManager::FacingSheets(*record, companionFacing != 0);
    if (!sheet) return false;
    // Height and depth add up to the screen's y, so floating 21 up lifts the picture by 21 without
    // changing its depth.
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device, CompanionSource(*sheet, pose, 0xFFFFFFFF),
                                    sheet->texture, companionX - camera.x + kPlayAreaLeft,
                                    companionY + companionZ - camera.y + kPlayAreaTop, companionZ, nullptr,
                                    DRAW_CENTER_X | DRAW_BOTTOM);
    return false;
}

bool KakutouCharaHovastri::DrawShadow(PlayerRecord* record, const Camera& camera) {
    if (NoFloorBelow(companionX, companionY - kShadowProbeUp, companionZ)) return false;
    // A missing sheet is reported once a frame, by the companion's own picture.
    const SpriteSheet* sheet = PlayerManager::FacingSheetsQuietly(*record, companionFacing != 0);
    if (!sheet) return false;
    // Floating about 21 up, the shadow has alpha 180 - 21 = 159. The limit at 0 matters because
    // the value is shifted into the colour's top byte, where a negative one would give a strong
    // shadow.
    const int alpha = std::max(kShadowAlpha - hm::Trunc(std::fabs(companionY)), 0);
    SpriteTransform squash{};
    squash.scaleX = 0.7f;
    squash.scaleY = 0.2f;
    squash.pivotX = kCell / 2;
    squash.pivotY = kCell / 2;
    // The y comes from the depth alone, which keeps the shadow on the floor while the companion
    // bobs above it.
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device,
                                    CompanionSource(*sheet, pose, static_cast<D3DCOLOR>(alpha) << 24), sheet->texture,
                                    companionX - camera.x + kPlayAreaLeft, companionZ - camera.y + kPlayAreaTop, 0.0f,
                                    &squash, DRAW_CENTER_X | DRAW_BOTTOM);
    return false;
}

// --- Her poison -------------------------------------------------------------------------

void KakutouCharaHovastri::PoisonTouch(const PlayerRecord* record, PlayerRecord* players,
                                       const AttackBox* box) const {
    // Here `record` is the player who was hit, and the attacker is looked up through the box. A
    // null box or list ends it, so such a reaction costs nobody a point.
    if (!box || !players || box->fromObject || box->noBonus) return;
    const int attacker = box->owner;
    if (attacker < 0 || attacker >= kPlayerCount || attacker == record->profile.playerIndex) return;
    PlayerRecord& other = players[attacker];
    // The attacker's state is changed in a copy and saved once at the end; the gauge trail is
    // given the copy with the point already taken off.
    MotionState s;
    other.GetState(&s);
    s.hitPoints -= kTouchCost;
    PushGaugeTrail(&other, s, kTouchCost);
    s.flashColour = kTouchColour;
    s.flashTimer = kTouchFlash;
    other.SetState(s);
}

void KakutouCharaHovastri::Flinch(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) {
    KakutouChara::Flinch(record, players, a, box);
    PoisonTouch(record, players, box);
}

void KakutouCharaHovastri::Stagger(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) {
    KakutouChara::Stagger(record, players, a, box);
    PoisonTouch(record, players, box);
}

void KakutouCharaHovastri::Launched(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) {
    KakutouChara::Launched(record, players, a, box);
    PoisonTouch(record, players, box);
}

// The poison is set only on the call that begins the lift, as -1 marks a continuing frame; set on
// each frame, the 720 would keep starting over. A partner without a record or a KakutouChara
// behaviour is left unpoisoned, and the base's lift runs regardless.
void KakutouCharaHovastri::LiftDowned(PlayerRecord* record, int a) {
    const int partner = record->state.partner;
    PlayerManager* manager = GetPlayerManager();
    const PlayerRecord* held = manager->GetRecord(partner);
    // Another hovastri (characters shared between teams) is as proof against
    // the lift's poison as against her blows and smoking objects.
    if (a != -1 && held && held->profile.rosterIndex != kPoisonProofRoster)
        if (auto* lifted = dynamic_cast<KakutouChara*>(manager->GetBehaviour(partner)))
            lifted->poisonFrames = kLiftPoison;
    KakutouChara::LiftDowned(record, a);
}

// --- Commands ---------------------------------------------------------------------------

int KakutouCharaHovastri::CheckDownDownCommand(PlayerRecord* record, const MotionState& state,
                                               const std::int16_t* history, int requested) {
    return DownDownEmptyHanded(record, state, history, requested);
}

void KakutouCharaHovastri::GroundAttackBFollowUp(PlayerRecord* record, int a) {
    FollowUpForwardSpecial(record, a, kBurst);
}

// --- The hop and the burst ---------------------------------------------------------------

void KakutouCharaHovastri::PoisonFrame(PlayerRecord* record, const MotionState& state, int first, int last,
                                       int cloudFrame) const {
    const int f = state.actionFrames;
    if (f < first || f > last) return;
    // The boxes trade width for depth, 136 by 36, 110 by 42 and 80 by 56, and overlap into a rough
    // oval. They share one attack id, so word 1 must hold it before the first is placed.
    for (const roster::BoxRow& row : kPoisonBoxes) roster::PutBox(*this, record, state, row, scratch[1]);
    if (f == cloudFrame) Cloud(record, state);
}

// One call is one frame: -1 advances the move, another value sets it up. She flies or stands first
// and the boxes come last, so that they lie where she has just moved to.
void KakutouCharaHovastri::DownDownSpecial(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // The slide out of a dash or skid, but no depth speed: word 11 is the rise.
        StartSlidingAction(record, state, kHop, kHopAnimation);
        // Has to follow StartSlidingAction, which keeps the depth momentum of a slide in word 11;
        // set earlier, the rise would be overwritten.
        SetScratchFloat(11, kHopRise);
        SetScratchFloat(12, 0.0f);
        state.airborne = 1;
        scratch[1] = GetAttackList()->NextId();
    }
    if (state.actionFrames >= kHopEnds) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    if (state.airborne) {
        // Frames already skidded count towards the curve: after a skid of 3 the sum reaches 5 on
        // action frame 2, so the full rise ends three frames sooner.
        const float vy = VerticalStep(state.actionFrames + scratch[0], ScratchFloat(11), kHopHold);
        SetScratchFloat(11, vy);
        // A low hop: the walls meet the plain body, not the tall one.
        if (roster::AirStepKeepingOn(*this, record, state, ScratchFloat(10), vy, ScratchFloat(12), nullptr, 0, false)) {
            // Clearing the speeds along with the flag makes the ground branch hold her still from
            // the next frame on, while she waits for the cloud.
            state.airborne = 0;
            SetScratchFloat(10, 0.0f);
            SetScratchFloat(11, 0.0f);
            SetScratchFloat(12, 0.0f);
        }
    } else {
        const bool sliding = state.actionFrames < kSlideFrames - scratch[0];
        if (!roster::GroundStep(*this, record, state, sliding ? ScratchFloat(10) : 0.0f,
                                sliding ? ScratchFloat(12) : 0.0f, true, true))
            return;
    }
    PoisonFrame(record, state, kHopBoxesFrom, kHopBoxesTo, kHopBoxesFrom);
    record->SetState(state);
}

void KakutouCharaHovastri::SpecialMove57(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        StartSlidingAction(record, state, kBurst, kBurstAnimation);
        scratch[1] = GetAttackList()->NextId();
    }
    if (state.actionFrames >= kBurstEnds) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    roster::GroundSpeed v = roster::SlideSpeed(*this, state);
    // The step is added to what is left of a slide, so a burst out of a dash carries further. It
    // ends with frame 12, before the boxes open on 14.
    if (state.actionFrames <= kBurstStepsTo) v.vx += roster::Ahead(state, kBurstStep);
    // When the ground step answers false the frame ends here: no boxes are placed and the copied
    // state is not saved.
    if (!roster::GroundStep(*this, record, state, v.vx, v.vz, true)) return;
    PoisonFrame(record, state, kBurstBoxesFrom, kBurstBoxesTo, kBurstBoxesFrom);
    record->SetState(state);
}

// === The computer player =================================================================

std::uint16_t BattleCPUHovastri::DownDownSpecialHook(std::int32_t* action, PlayerRecord* record,
                                                     PlayerRecord* players) {
    constexpr std::int16_t kSmokeRunningOut = 40;
    const PlayerRecord* aim = TargetRecord(players);
    if (!aim) return 0;
    const roster::Bearing b = roster::BearingTo(record->state, aim->state);
    if (const FieldObject* held = record->carried.get()) {
        // A request needs 40 or less on the timer and a target at least 200 times b.c away.
        // AfterAction lifts a held timer back to 1800 at multiples of 20, so the window is short:
        // an object picked up at 35 leaves it on reaching 20.
        if (held->smokeTimer > kSmokeRunningOut || b.dist < 200.0f * b.c) return 0;
        if (roster::Draw(roster::OneIn(24))) *action = kHop;
    } else {
        // With empty hands the distance test turns round: the target must be within 180 times b.c.
        // The function still answers 0, as the request travels through `action` alone.
        if (b.dist > 180.0f * b.c) return 0;
        if (roster::Draw(roster::OneIn(70))) *action = kHop;
    }
    return 0;
}
