// Wonpaler's shock waves and lightning, her air B, uvo's whirlwind, and
// their computer players.
#include "roster/wonpaler_uvo.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "chara/behaviour_steps.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

using charastep::Sound;
using roster::BoxId;
using roster::BoxRow;
using roster::BPoints;
using roster::Fixed;
using roster::kDropsPickup;
using roster::kForcedFlinch;
using roster::kKnockFromCentre;
using roster::kNoCounter;
using roster::kNoFlinch;

// Steps two ground specials and an air attack frame by frame, and decides when the computer
// players press B for them. Each step works on a local MotionState: the counters tick on a = -1,
// the movement helper checks walls and floor, then boxes, sounds and pictures come out at fixed
// frames from the moved position, and SetState writes the result. When a movement helper returns
// false, the rest of that frame is dropped, boxes included. Press counts, hit counts, ids and
// speeds pass between steps in scratch words, whose meaning changes from move to move.
constexpr int kSpecial = 56;
constexpr float kDegrees = 0.01745327777777778f;

constexpr int kSoundSwing00 = 3, kSoundSwing01 = 4, kSoundThunder = 24, kSoundNulp = 46;

// --- Wonpaler --------------------------------------------------------------------

// The special: word 1 the B presses that speed up its picture.
constexpr int kPressWord = 1;
// At the cap the picture gains four extra ticks on each frame.
constexpr int kMaxPresses = 4;
constexpr int kShockAnimation = 42, kLightningAnimation = 43;
constexpr int kPressFrom = 3, kPressTo = 59, kSecondPicture = 60;
// Nine waves six frames apart during the first picture, then a last one at 100 during the second.
constexpr int kShockFrames[] = {6, 12, 18, 24, 30, 36, 42, 48, 54, 100};
constexpr int kLightningFrame = 120;
constexpr float kLightningReach = 92.0f;
constexpr int kSwingFrames[] = {91, 116};
constexpr int kShockEnd = 162;

// The air B: word 0 the air frames before it + 1, word 2 the dash-jump
// flag, word 3 its id, words 10 to 12 the speeds it keeps.
constexpr int kDashJumpWord = 2, kAirIdWord = 3;
constexpr int kAirBAnimation = 41;
constexpr int kAirBFrom = 11, kAirBTo = 17;

//                                x          y           z         damage        kind reaction flags
constexpr BoxRow kShockWave = {-70, 70, -10, 0,   -26, 25, Fixed(2, 5),  5, 0, kForcedFlinch,
                               0.0f, 0.0f, -1, -1, BoxId::None};
// Its x, y and z ranges are set at each victim where it is made.
constexpr std::uint32_t kLightningFlags = kNoFlinch | kKnockFromCentre | kNoCounter | kDropsPickup;
constexpr BoxRow kLightning = {0, 0, 0, 0, 0, 0, Fixed(32, 5), 0, 0, kLightningFlags,
                               2.1f, -6.0f, 0, -1, BoxId::None, roster::BoxFacing::Left, 0, 0, 2};
// The counter bonus is the rating's 7 - r0 times 1.5, set where it is made.
constexpr BoxRow kAirB = {15, 58, -68, -17, -18, 17, BPoints(0, 1.5f * 2), 0, 0, kNoFlinch,
                          1.0f, -3.0f, 1, kSoundNulp, BoxId::One};
// The same box as kAirB with the second BPoints figure raised from 3.0 to 3.4.
constexpr BoxRow kAirBDashJump = {15, 58, -68, -17, -18, 17, BPoints(0, 1.7f * 2), 0, 0, kNoFlinch,
                                  1.0f, -3.0f, 1, kSoundNulp, BoxId::One};
constexpr float kAirBBonusFactor = 1.5f;

bool OneOf(int frame, const int* begin, const int* end) { return std::find(begin, end, frame) != end; }

// --- Uvo ----------------------------------------------------------------------------

// The whirlwind: word 1 its id, word 2 the hits made.
constexpr int kWindIdWord = 1, kHitsWord = 2;
constexpr int kWindAnimation = 41;
constexpr int kWindEnd = 48;
// The hits fall on frames 10, 14, 18, 22, 26 and 30.
constexpr int kHits = 6, kFirstHit = 10, kHitEvery = 4;
// DrawWhirlwind's formulas fit only this range: at 6 the width would be zero, and at 40 the masked
// grey would jump from 11 to 254.
constexpr int kPictureFrom = 7, kPictureTo = 39;
constexpr int kPieces = 48;

// Every hit is of kind 1, so the one id strikes the lifted victim again;
// the counter bonus is 7 - r0, set where they are made.
//                                 x         y           z         damage   kind reaction flags
constexpr BoxRow kWindSlid = {0, 70, -200, 0, -18, 17, Fixed(6), 1, 0, kNoFlinch | kNoCounter,
                              0.3f, -5.0f, 1, -1, BoxId::One, roster::BoxFacing::Owner, 0, 3};
constexpr BoxRow kWind = {0, 70, -200, 0, -18, 17, Fixed(5), 1, 0, kNoFlinch | kNoCounter,
                          0.3f, -5.0f, 1, -1, BoxId::One, roster::BoxFacing::Owner, 0, 3};
// Differs from kWind only in reaction 3 and in kDropsPickup.
constexpr BoxRow kWindLast = {0, 70, -200, 0, -18, 17, Fixed(5), 1, 3, kNoFlinch | kNoCounter | kDropsPickup,
                              0.3f, -5.0f, 1, -1, BoxId::One, roster::BoxFacing::Owner, 0, 3};

}  // namespace

// --- Wonpaler --------------------------------------------------------------------

void KakutouCharaWonpaler::GroundAttackBFollowUp(PlayerRecord* record, int a) { FollowUpForwardSpecial(record, a); }

void KakutouCharaWonpaler::SpecialMove56(PlayerRecord* record, int a, PlayerRecord* players) {
    MotionState state;
    record->GetState(&state);
    if (a == -1)
        TickCounters(state);
    else
        StartSlidingAction(record, state, kSpecial, kShockAnimation);
    const int f = state.actionFrames;
    // Tested before any movement, so frame 162 neither slides nor strikes.
    if (f >= kShockEnd) {
        roster::StandAtEnd(*this, record, state);
        return;
    }

    // Quick B presses only speed up the picture; the boxes keep their frames.
    const bool pressed = (record->inputMasks[0] & INPUT_B) && !(record->inputMasks[1] & INPUT_B);
    // A press is B down in mask 0 and up in mask 1, so holding the button counts once.
    if (pressed && f >= kPressFrom && f <= kPressTo)
        scratch[kPressWord] = std::min(scratch[kPressWord] + 1, kMaxPresses);
    // The count is added anew on each frame: after three presses the picture runs three ticks a
    // frame ahead until frame 60.
    state.animTick = static_cast<std::int16_t>(state.animTick + scratch[kPressWord]);
    // Comes after the addition above, so the second picture starts at tick 0. Clearing the count
    // lets it run at its normal pace, and presses after frame 59 no longer raise it.
    if (f == kSecondPicture) {
        state.animId = kLightningAnimation;
        state.animTick = 0;
        scratch[kPressWord] = 0;
    }

    const roster::GroundSpeed speed = roster::SlideSpeed(*this, state);
    // Moves her first, so that the boxes below are placed where she now stands. On false nothing
    // is written back here.
    if (!roster::GroundStep(*this, record, state, speed.vx, speed.vz, true)) return;

    if (OneOf(f, std::begin(kShockFrames), std::end(kShockFrames))) roster::PutBox(*this, record, state, kShockWave);
    // The strike belongs to a later step, not to the starting call, and is left out when no player
    // array is passed.
    if (f == kLightningFrame && a == -1 && players) {
        for (int i = 0; i < kPlayerCount; ++i) {
            const MotionState& victim = players[i].state;
            // Only the distance in x is compared, not the depth: with her at 300, victims in
            // action 29 from 208 to 392 are struck, each with a bolt and a box of their own.
            if (victim.action == 29 && std::fabs(victim.x - state.x) <= kLightningReach)
                StrikeWithLightning(record, state, victim);
        }
    }
    if (OneOf(f, std::begin(kSwingFrames), std::end(kSwingFrames))) Sound(kSoundSwing00);
    record->SetState(state);
}

void KakutouCharaWonpaler::StrikeWithLightning(const PlayerRecord* record, const MotionState& own,
                                               const MotionState& victim) const {
    // Only the picture needs the sheet and the allocation; the box below is made without them, so
    // the strike does not depend on what can be drawn.
    if (EffectSheet* sheet = record->effectSheet.get()) {
        auto* e = new (std::nothrow) SpriteEffect();
        if (e) {
            e->ownSheets = sheet;
            e->animIndex = 0;
            e->flip = 0;
            e->drawFlags = DRAW_CENTER_X | DRAW_BOTTOM;
            e->x = victim.x;
            e->y = 24.0f;
            e->z = victim.z + 8.0f;
            e->life = 28;
            e->fadeStart = 20;
            e->soundIndex = kSoundThunder;
            e->soundFrame = 4;
            GetEffectManager()->Add(e);
        }
    }
    // Made first and added last, because the ranges are set in arena coordinates around the victim
    // and not from her own position as the row's would be.
    AttackBox* box = roster::MakeBox(*this, record, own, kLightning);
    if (!box) return;
    // One toward her, so a victim at her very x is still knocked away from her.
    const float toward = own.x >= victim.x ? 1.0f : -1.0f;
    // With her at 250 and the victim at 200 the box runs from 141 to 261. Its centre, 201, lies on
    // her side of the victim, so the knock from the centre drives the victim away from her.
    box->x0 = victim.x - 60.0f + toward;
    box->x1 = victim.x + 60.0f + toward;
    box->y0 = -1000.0f;
    box->y1 = 50.0f;
    // The box covers 32 of depth either way and 60 of width, so another player close to the victim
    // can stand inside it too.
    box->z0 = victim.z - 32.0f;
    box->z1 = victim.z + 32.0f;
    GetAttackList()->Add(box);
}

// Has no last frame of its own: the move goes on until AirStep returns false at a wall or the
// floor.
void KakutouCharaWonpaler::AirAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // The jump's speeds kept (words 10 to 12), its frames + 1 in word 0,
        // the dash-jump flag in word 2.
        StartAirItemAction(state, a, kAirBAnimation);
        // Drawn once at the start, so the seven frames on which the box is out share one id.
        scratch[kAirIdWord] = GetAttackList()->NextId();
    }
    const float vy = VerticalStep(-1, ScratchFloat(11), 0);
    // Stored before the step, so the next frame goes on from this vertical speed.
    SetScratchFloat(11, vy);
    // A wall: a light crash and the fall; the floor: the landing.
    if (!roster::AirStep(*this, record, state, ScratchFloat(10), vy, ScratchFloat(12), 0, true)) return;

    const int f = state.actionFrames;
    if (f >= kAirBFrom && f <= kAirBTo) {
        // The flag was set when the attack began, so the choice of row stays the same throughout
        // the swing.
        const BoxRow& row = scratch[kDashJumpWord] ? kAirBDashJump : kAirB;
        // Scaled on the finished box, whose bonus already follows her rating: 4 becomes 6. Setting
        // it beforehand would need the rating here.
        if (AttackBox* box = roster::PutBox(*this, record, state, row, scratch[kAirIdWord]))
            box->vulnerableBonus *= kAirBBonusFactor;
        if (f == kAirBFrom) Sound(kSoundSwing01);
    }
    record->SetState(state);
}

// --- Uvo ----------------------------------------------------------------------------

void KakutouCharaUvo::GroundAttackBFollowUp(PlayerRecord* record, int a) { FollowUpForwardSpecial(record, a); }

void KakutouCharaUvo::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        StartSlidingAction(record, state, kSpecial, kWindAnimation);
        // A new id for each whirlwind, shared by its six hits.
        scratch[kWindIdWord] = GetAttackList()->NextId();
        scratch[kHitsWord] = 0;
    }
    const int f = state.actionFrames;
    if (f >= kWindEnd) {
        roster::StandAtEnd(*this, record, state);
        return;
    }

    const roster::GroundSpeed speed = roster::SlideSpeed(*this, state);
    if (!roster::GroundStep(*this, record, state, speed.vx, speed.vz, true)) return;

    const int hits = scratch[kHitsWord];
    // The count of hits made gives the next frame: after two hits it is 10 + 4 x 2 = 18. Since the
    // count moves on at once, a frame seen twice does not strike twice; but the test is for
    // equality, so a skipped hit frame would hold up the hits after it.
    if (hits < kHits && f == kFirstHit + kHitEvery * hits) {
        // The first hit is stronger when she slid into it out of a dash or skid.
        const BoxRow& row = hits == 0           ? (ScratchFloat(10) != 0.0f ? kWindSlid : kWind)
                            : hits == kHits - 1 ? kWindLast
                                                : kWind;
        // Replaces the bonus outright, where her colleague's air B scales it: a rating of 3 gives
        // 4.
        if (AttackBox* box = roster::PutBox(*this, record, state, row, scratch[kWindIdWord]))
            box->vulnerableBonus = static_cast<float>(7 - record->profile.ratings[0]);
        Sound(kSoundSwing01);
        // Counted even when no box could be made, so the later hits keep their frames.
        scratch[kHitsWord] = hits + 1;
    }
    if (f >= kPictureFrom && f <= kPictureTo) DrawWhirlwind(record, state, f);
    record->SetState(state);
}

// Builds the column anew on each frame from 48 pieces that live for one frame, so it follows her
// position and needs no clearing when the move is broken off.
void KakutouCharaUvo::DrawWhirlwind(const PlayerRecord* record, const MotionState& state, int frame) const {
    float strength = 1.0f;
    std::uint32_t grey = 128;
    if (frame <= 11) {
        // Grows in over frames 7 to 11: the width factor from 1/6 to 5/6 and the grey from 16 to
        // 80, before the full 1 and 128 at frame 12.
        strength = static_cast<float>(frame - 6) / 6.0f;
        grey = static_cast<std::uint32_t>(16 * frame - 96);
    } else if (frame > 30) {
        strength = 1.0f + 0.1f * static_cast<float>(frame - 30);
        // The sum is negative here and the mask brings it back into a byte: frame 31 gives -397,
        // which becomes 115, and frame 39 gives -501, which becomes 11. So the column darkens by
        // 13 a frame while its width factor rises from 1.1 to 1.9.
        grey = static_cast<std::uint32_t>(6 - 13 * frame) & 0xFF;
    }
    const std::uint32_t colour = 0xFF000000u | grey << 16 | grey << 8 | grey;
    EffectSheet* sheet = record->effectSheet.get();
    for (int k = 0; k < kPieces; ++k) {
        // The jitter is drawn for every piece, even one that cannot be shown.
        const int across = hm::rand() % 16 - 8;
        const int up = hm::rand() % 16 - 8;
        // Skipping only after both draws keeps the number of rand calls at 96 a frame with or
        // without a sheet, so later random numbers do not depend on it.
        if (!sheet) continue;
        auto* e = new (std::nothrow) SpriteEffect();
        if (!e) continue;
        e->ownSheets = sheet;
        e->animIndex = 0;
        e->flip = state.facingRight ? 1 : 0;
        e->x = state.x + (state.facingRight ? 30.0f : -30.0f);
        // Negative is up: the lowest piece sits 32 above her y and the last, k = 47, 220 above it.
        e->y = state.y - static_cast<float>(4 * k + 32);
        e->z = state.z + 17.0f;
        e->transform->order = 1;
        // A funnel: without jitter the width scale grows from 0.1 at the bottom to about 0.45 at
        // the top. The jitter adds -0.04 to 0.035, and strength widens or narrows the sum; the
        // height scale below is left out of that.
        e->transform->scaleX =
            (static_cast<float>(across) * 0.005f + 0.0075f * static_cast<float>(k) + 0.1f) * strength;
        e->transform->scaleY = static_cast<float>(up) * 0.005f + 0.15f;
        e->transform->pivotX = 80.0f;
        e->transform->pivotY = 80.0f;
        // Turns 70 degrees a frame, with each piece 3 degrees behind the one beneath it, so the
        // top trails the bottom by 141.
        e->transform->angle = static_cast<float>(70 * frame - 3 * k) * kDegrees;
        e->life = 1;
        e->colour = colour;
        GetEffectManager()->Add(e);
    }
}

// --- The computer players ----------------------------------------------------------

namespace {

using roster::LaneAttack;

constexpr LaneAttack kWonpalerOnStagger = {roster::Guard::EU, roster::kLane, roster::Target::Staggering,
                                           roster::Window::None, 0, 0, roster::OneIn(4),
                                           roster::kWordB | roster::kWordForward};
// The window opens at -15, so a target slightly behind her still counts as in reach.
constexpr LaneAttack kWonpalerAirB = {roster::Guard::EU, roster::kLane, roster::Target::Open, roster::Window::Forward,
                                      -15, 82, roster::OneIn(4), roster::kWordB};
// Matches Wonpaler's stagger entry except for the odds, even instead of one in four.
constexpr LaneAttack kUvoOnStagger = {roster::Guard::EU, roster::kLane, roster::Target::Staggering,
                                      roster::Window::None, 0, 0, roster::Even(),
                                      roster::kWordB | roster::kWordForward};

}  // namespace

// Answers with keys alone and leaves the action value untouched, so her special starts through the
// same B entry a human player uses.
std::uint16_t BattleCPUWonpaler::AttackHook1(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kWonpalerOnStagger, record, TargetRecord(players));
}

std::uint16_t BattleCPUWonpaler::AttackHook2(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kWonpalerAirB, record, TargetRecord(players));
}

std::uint16_t BattleCPUUvo::AttackHook1(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    return roster::LaneAttackWord(kUvoOnStagger, record, TargetRecord(players));
}
