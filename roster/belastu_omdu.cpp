// belastu's board and scything circle, omdu's stomping, and their computer
// players.
#include "roster/belastu_omdu.h"

#include <algorithm>
#include <cmath>

#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_renderer.h"
#include "match/attack_list.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

// Index 0 is this frame's input and index 1 the one before. A button counts when it is down now
// and was up then, so with A held and B just pressed, a mask of A and B gives true.
bool PressedNow(const std::int16_t* history, std::int16_t buttons) {
    return (history[0] & buttons) & ~(history[1] & buttons);
}

// The alpha goes into the top byte with no clamping, so callers must pass 0 to 255; 255 gives
// 0xFFFFFFFF.
std::uint32_t WhiteWithAlpha(int alpha) { return static_cast<std::uint32_t>(alpha) << 24 | 0xFFFFFFu; }

void Play(int index) { GetSoundEffectBank()->PlayEffect(index, 0); }

// Turns an amount measured ahead of the player into one along x: 0.4 stays 0.4 facing right and
// becomes -0.4 facing left.
float Forward(const MotionState& state, float v) { return state.facingRight ? v : -v; }

// --- belastu --------------------------------------------------------------------------

constexpr int kAirB = 21;
constexpr int kScythe = 60;

// The stages of AirAttackB, kept in scratch[3]. The swing becomes a ride on touching ground, the
// ride a hop on a button press at speed, the hop a leap two frames later, and the leap ends in a
// fall or a landing.
enum Phase : int { kSwing = 0, kRide = 1, kHop = 2, kLeap = 3 };

constexpr int kSwingAnimation = 41;
constexpr int kRideAnimation = 42;
constexpr int kHopAnimation = 3;
constexpr int kLeapAnimation = 4;
constexpr int kScytheAnimation = 43;

// The board rests this far below the player in the air, and never lower
// than the floor's height.
constexpr float kBoardBelow = 20.0f;
// y grows downward, so "never lower" means boardY is held at 4 or less.
constexpr float kBoardFloor = 4.0f;
// Added to the board's alpha on each swing frame and capped at 255: 42, 84, and so on to 252, then
// full on the seventh.
constexpr int kSwingFadeIn = 42;
constexpr int kSwingBoxesFrom = 5;

// The ride: steering in depth, the gathering speed, the hop's threshold.
constexpr float kSteer = 0.015f, kSteerLimit = 1.0f;
constexpr float kRideGain = 0.02f, kRideGainLate = 0.75f;
constexpr int kRideGainLateFrom = 16;
constexpr float kHopNeeds = 2.0f;
constexpr float kRideHeavyAt = 6.1f;

// The hop and leap.
constexpr int kHopLeapsAt = 2;
// A rise is a negative speed because y grows downward.
constexpr float kHopBoost = 3.375f, kHopRise = -3.5f;
constexpr int kLeapFallsAt = 5;
constexpr int kJumpSound = 13;  // "jamp00.wav"

// The board crash.
constexpr float kCrashCost = 10.0f;
constexpr float kCrashLift = 12.0f;

// The coasting board.
constexpr float kCoastBrake = 0.95f, kCoastFast = 15.0f, kCoastFastBrake = 0.65f;
constexpr int kCoastFadeFrom = 6, kCoastFade = 25;

constexpr roster::BoxRow kSwingBox = {-10, 25, -35, -25, -18, 17, roster::BPoints(0, 2.8f), 0, 4, roster::kNoFlinch,
                                      2.4f, -6.7f, 1, -1, roster::BoxId::One};
// The ride's blow (harder at speed) and the sweep that knocks field objects
// out of the way.
constexpr roster::BoxRow kRideBox = {-16, 38, -17, 0, -20, 19, roster::BPoints(0, 2.8f), 0, 4, roster::kNoFlinch,
                                     2.4f, -6.7f, 1, -1, roster::BoxId::One};
constexpr roster::BoxRow kRideBoxFast = {-16, 38, -17, 0, -20, 19, roster::BPoints(0, 4.0f), 0, 4, roster::kNoFlinch,
                                         2.4f, -6.7f, 1, -1, roster::BoxId::One};
constexpr roster::BoxRow kSweepBox = {-16, 48, -35, 0, -20, 19, roster::Fixed(0), 10, 0, 0, 0, 0, 0, -1,
                                      roster::BoxId::None, roster::BoxFacing::Owner, 0, 0, 2};

// The board's pictures on the character sheet: four cells in a row.
constexpr float kBoardCellW = 128.0f, kBoardCellH = 41.0f, kBoardRow = 955.0f;

// The wake: a streak drawn from its point and stretched forward.
constexpr int kWakeAnimation = 2;
constexpr float kWakeAhead = 42.0f;
constexpr float kWakeStretch = 0.04f;
constexpr float kWakeShrink = 0.0666f;
constexpr float kWakeJitter = 0.05f;

// The scything circle: the ellipse, swept 20 degrees a frame, five boxes a
// frame 5 degrees apart.
constexpr float kEllipseAcross = 223.125f, kEllipseDeep = 54.25f;
// Frames of the action. Boxes are put out from 14 to 34: the early row to 24, the plain row to 30,
// the finisher to 34. The blade's picture goes on to 37.
constexpr int kSweepFrom = 14, kSweepStatusUntil = 24, kSweepUntil = 30, kFinisherUntil = 34, kBladeUntil = 37;
constexpr int kScytheStandsAt = 64;
constexpr int kScytheVoice = 47;  // "belastu00.wav"
constexpr int kScytheSwing = 4;   // "swing01.wav"
constexpr roster::BoxRow kSweepRow = {-17, 17, -20, -10, -16, 16, roster::BPoints(0, 2.5f), 0, 4,
                                      roster::kNoFlinch | roster::kNoCounter, 0, -4.5f, 1, -1, roster::BoxId::One};
constexpr roster::BoxRow kSweepRowEarly = {-17, 17, -20, -10, -16, 16, roster::BPoints(0, 2.5f), 0, 4,
                                           roster::kNoFlinch | roster::kNoCounter, 0, -4.5f, 1, -1, roster::BoxId::One,
                                           roster::BoxFacing::Owner, 0, 3};
constexpr roster::BoxRow kFinisherRow = {-17, 17, -40, -10, -16, 16, roster::BPoints(0, 1.5f), 2, 4,
                                         roster::kNoFlinch | roster::kNoCounter, 0, -4.5f, 1, -1, roster::BoxId::One};

// The blade's picture over the sweep.
constexpr float kBladeHeight = -20.0f;
constexpr std::uint32_t kBladeColour = 0x54FFFFFF;
// This is -160 degrees in radians; DownDownSpecial adds the sweep's turn to it.
constexpr float kBladeStartAngle = -2.7925243f;
constexpr float kBladeTilt = -1.3447f;

// --- omdu -----------------------------------------------------------------------------

constexpr int kStomping = 56;
constexpr int kDowned = 33, kHeldDown = 34;

// The stages of SpecialMove56, kept in scratch[2]. HoldTarget compares them by order, holding the
// target from kStomp to kWait, so a new stage must be placed with that range in mind.
enum OmduPhase : int { kOmduLeap = 0, kStomp = 1, kRise = 2, kFinish = 3, kWait = 4, kJumpOff = 5 };

constexpr int kOmduLeapAnimation = 41;
constexpr int kStompAnimation = 42;
constexpr int kRiseAnimation = 3;
constexpr int kSpinAnimation = 43;
constexpr int kFinishAnimation = 44;
constexpr int kJumpOffAnimation = 4;

// The count starts at three, each press adds two and eleven is the cap, so four counted presses
// (5, 7, 9, 11) earn the full string and with it the rise and finisher.
constexpr int kFirstStomps = 3, kStompsEarned = 2, kMostStomps = 11;
constexpr int kPressesCountFrom = 5;  // of the leap
constexpr int kLandsOnTargetAt = 9;
constexpr int kStompEvery = 4;
// A short string enters the wait at frame 10 and jumps off at 14, four frames on. After the
// finisher the wait starts from 0 and so lasts fourteen.
constexpr int kWaitFrom = 10, kJumpOffAt = 14;
constexpr int kSpinFrom = 2, kSpinEnds = 38, kFinisherAt = 42;
constexpr float kSpin = 0.2967057f;  // 17 degrees
constexpr float kJumpOffSpeed = 4.05f, kJumpOffDepth = 1.125f, kJumpOffDiagonal = 0.785f, kJumpOffRise = -1.1f;

// Kind 6 strikes only a player lying in hit status 2: the held target.
constexpr roster::BoxRow kStompHurts = {-1, 1, -30, 20, -18, 17, roster::Fixed(1.0f, 5.0f), 6, 0, 0, 0, 0, 0, -1,
                                        roster::BoxId::None, roster::BoxFacing::Owner, 0, 0, 0, 0, 0, 0, 0, 34};
constexpr roster::BoxRow kLastStomp = {-1, 1, -30, 20, -18, 17, roster::Fixed(1.0f, 5.0f), 6, 0, 0, 0, 0, 0, -1,
                                       roster::BoxId::None, roster::BoxFacing::Owner, 0, 0, 0, 0, 0, 0, 0, 46};
// Put out on the even stomps: the same box as the hurting one, but flagged to do no damage.
constexpr roster::BoxRow kStompHolds = {-1, 1, -30, 20, -18, 17, roster::Fixed(0.0f, 5.0f), 6, 0,
                                        roster::kNoDamage | roster::kUnscaledDamage, 0, 0, 0, -1, roster::BoxId::None,
                                        roster::BoxFacing::Owner, 0, 0, 0, 0, 0, 0, 0, 34};
constexpr roster::BoxRow kStompFinisher = {-1, 1, -30, 20, -18, 17, roster::Fixed(8.0f, 5.0f), 6, 0, 0, 0, 0, 0, -1,
                                           roster::BoxId::None, roster::BoxFacing::Owner, 0, 0, 0, 0, 0, 0, 0, 42};

}  // namespace

// === belastu ==========================================================================

KakutouCharaBelastu::KakutouCharaBelastu() {
    for (std::int32_t& word : scratch) word = 0;
}

int KakutouCharaBelastu::CheckDownDownCommand(PlayerRecord* record, const MotionState& state,
                                              const std::int16_t* history, int requested) {
    return DownDownEmptyHanded(record, state, history, requested);
}

// An argument of -1 carries the move on by a frame; any other value starts it. The scratch words
// hold the air frames (0), a value taken over from action 6 (1), whether action 7 came before (2),
// the stage (3), the attack id (4) and the velocity as floats (10 to 12).
void KakutouCharaBelastu::AirAttackB(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // What the player was doing is read before BeginAction and the velocity is written back
        // after it, so the jump's momentum carries into the swing.
        const int before = state.action;
        const float v[3] = {ScratchFloat(10), ScratchFloat(11), ScratchFloat(12)};
        const int airFrames = state.actionFrames + 1;
        const int held = before == 6 ? scratch[0] : 0;
        BeginAction(state);
        for (int k = 0; k < 3; ++k) SetScratchFloat(10 + k, v[k]);
        // The air time already spent is kept because BeginAction starts the action's own count
        // afresh, while VerticalStep needs the length of the whole jump.
        scratch[0] = airFrames;
        scratch[1] = held;
        scratch[2] = before == 7 ? 1 : 0;
        scratch[3] = kSwing;
        // One id serves the whole move: the swing's and the ride's blows are both put out under
        // it.
        scratch[4] = GetAttackList()->NextId();
        state.action = kAirB;
        state.animId = kSwingAnimation;
        state.vulnerable = 1;
        state.airborne = 1;
        boardSpeed = 0;
        boardCell = 0;
        boardVisible = 0;
        boardCounter = 0;
        boardAlpha = 0;
        boardFacing = state.facingRight ? 1 : 0;
        boardActive = 1;
    }
    // The state must be stored before the stage runs, as each stage method reads its own copy back
    // from the record.
    record->SetState(state);
    switch (scratch[3]) {
    case kSwing: AirSwing(record); break;
    case kRide: BoardRide(record); break;
    case kHop: BoardHop(record); break;
    default: BoardLeap(record); break;
    }
}

// Moves the player through the air with the board fading in beneath, and on touching ground
// changes to the ride within the same frame.
void KakutouCharaBelastu::AirSwing(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    float vx = ScratchFloat(10), vy = ScratchFloat(11), vz = ScratchFloat(12);
    // Air frames from before the attack are added to the action's own: 13 carried over and 4 in
    // the swing make 17.
    vy = VerticalStep(scratch[0] + state.actionFrames, vy, scratch[1]);
    SetScratchFloat(11, vy);
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {Sane(vx), Sane(vy), Sane(vz)});
    query.tall = 1;
    query.footOffset = 0;
    // HitWalls cuts vx down when a wall is in the way, so a changed value is the sign of a hit.
    // The comparison uses the query's own vx, which has already been through Sane.
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (query.vx != wanted) {
        SetScratchFloat(10, 0.0f);
        WallCrash(record, state, true, true, true);
    }
    // Landing restarts the action's count and animation for the ride. The count of 0 also keeps
    // the swing's box from being put out on this frame, because that needs 5.
    if (GroundProbe(query, state)) {
        scratch[3] = kRide;
        boardVisible = 0;
        boardCell = 0;
        state.actionFrames = 0;
        state.animTick = 0;
        state.animId = kRideAnimation;
        // A quarter of the air speed is kept and a small push forward added: 4.0 to the right
        // becomes 1.4, and a straight drop starts the ride at 0.4.
        SetScratchFloat(10, ScratchFloat(10) * 0.25f + Forward(state, 0.4f));
        SetScratchFloat(11, 0.0f);
        SetScratchFloat(12, 0.0f);
        // Arms the crash cost, so the first wall met on the ride takes hit points.
        state.wallCrashArmed = 1;
        boardActive = 1;
        boardCounter = 0;
    } else {
        boardVisible = 1;
    }
    ApplyMove(state, query);
    boardAlpha = static_cast<std::int16_t>(std::min(boardAlpha + kSwingFadeIn, 255));
    boardX = state.x;
    boardY = state.y + kBoardBelow;
    boardZ = state.z;
    boardCell = 0;
    // With the player at y -10 the board would hang at 10, so it is put at 4 and shown with cell 1
    // instead of 0.
    if (boardY > kBoardFloor) {
        boardY = kBoardFloor;
        boardCell = 1;
    }
    if (state.actionFrames >= kSwingBoxesFrom) {
        // PutBox places a box around the state it is given, so a copy moved to the board's
        // position makes the board strike and leaves the player's own state alone.
        MotionState at = state;
        at.x = boardX;
        at.y = boardY;
        at.z = boardZ;
        roster::PutBox(*this, record, at, kSwingBox, scratch[4]);
    }
    record->SetState(state);
}

// Ends a ride or hop that met a wall. It applies the move, stores the state and starts the launch
// itself, so callers must return at once; storing their own copy afterwards would overwrite the
// launch.
void KakutouCharaBelastu::BoardCrash(PlayerRecord* record, MotionState& state, const CollisionBody& query) {
    // The flag lets the ten hit points be charged once. Landing on the board and starting a hop
    // each set it again.
    if (state.wallCrashArmed) {
        state.wallCrashArmed = 0;
        state.hitPoints -= kCrashCost;
        PushGaugeTrail(record, state, kCrashCost);
    }
    KeepAlive(state);
    // Lifts the player twelve units, since up is negative y.
    state.y -= kCrashLift;
    state.pendingPoints = static_cast<std::int16_t>(state.pendingPoints - 5);
    ApplyMove(state, query);
    record->SetState(state);
    CrashLaunch(record, state);
}

// Steers the board in depth, gathers speed as long as the ride lasts, and ends in a crash, a hop
// or the next frame of riding.
void KakutouCharaBelastu::BoardRide(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    float vx = ScratchFloat(10), vy = ScratchFloat(11), vz = ScratchFloat(12);
    // Up steers toward smaller z and wins if both are held. From rest the limit of 1.0 takes 67
    // frames at 0.015 each, and letting go keeps the drift as it is.
    if (history[0] & INPUT_UP)
        vz = std::max(vz - kSteer, -kSteerLimit);
    else if (history[0] & INPUT_DOWN)
        vz = std::min(vz + kSteer, kSteerLimit);
    // A vertical speed of exactly zero means riding on floor, and the fall is worked out only once
    // it is something else.
    if (vy != 0.0f) vy = VerticalStep(scratch[0] + state.actionFrames, vy, scratch[1]);
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {Sane(vx), Sane(vy), Sane(vz)});
    query.footOffset = 0;
    // The gain grows with the frame count: 0.2 at frame 10, 0.3 at 15, then 0.24 at 16 where the
    // late factor sets in. The query was built before this, so the new speed moves the board from
    // the next frame.
    const float gain = kRideGain * static_cast<float>(state.actionFrames) *
                       (state.actionFrames >= kRideGainLateFrom ? kRideGainLate : 1.0f);
    vx += Forward(state, gain);
    SetScratchFloat(10, vx);
    SetScratchFloat(11, vy);
    SetScratchFloat(12, vz);
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (query.vx != wanted) {
        BoardCrash(record, state, query);
        return;
    }
    // Past the edge of the floor a tiny downward speed breaks the exact zero, so the next frame's
    // VerticalStep starts the fall.
    if (vy == 0.0f && CharaBehaviour::NoFloorBelow(state.x, state.y, state.z)) SetScratchFloat(11, 0.01f);
    ApplyMove(state, query);
    // A button held since before does not count. Starting at 0.4, with the count rising by one a
    // frame, the speed first passes 2.0 at frame 13, where it is 2.22.
    if (std::fabs(vx) >= kHopNeeds && PressedNow(history, INPUT_A | INPUT_B | INPUT_C)) {
        scratch[3] = kHop;
        boardCell = 3;
        boardVisible = 1;
        state.actionFrames = 0;
        state.animTick = 0;
        state.animId = kHopAnimation;
        // Raises the player off the floor for the hop, which itself adds no vertical motion.
        state.y -= kCrashLift;
        state.wallCrashArmed = 1;
    }
    boardX = state.x;
    boardY = kBoardFloor;
    boardZ = state.z;
    boardSpeed = vx;
    MotionState at = state;
    at.x = boardX;
    at.y = boardY;
    at.z = boardZ;
    // From a start of 0.4 the speed is 5.875 at frame 25 and 6.265 at 26, so the harder box takes
    // over there. Both boxes keep the id of the swing.
    roster::PutBox(*this, record, at, std::fabs(vx) >= kRideHeavyAt ? kRideBoxFast : kRideBox, scratch[4]);
    roster::PutBox(*this, record, at, kSweepBox);
    Wake(record, state, state.x, state.y - 6.0f, state.z, 255, false);
    record->SetState(state);
}

// Holds the player level for a moment, then turns into the leap. The frame that makes the change
// still moves along the floor plane with the new speed; the rise begins with BoardLeap on the
// next.
void KakutouCharaBelastu::BoardHop(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    if (state.actionFrames == kHopLeapsAt) {
        scratch[3] = kLeap;
        // A hop needs a speed of at least 2.0, so when nothing has slowed it the leap leaves at
        // 5.375 or more.
        SetScratchFloat(10, ScratchFloat(10) + Forward(state, kHopBoost));
        SetScratchFloat(12, ScratchFloat(12) * 0.5f);
        SetScratchFloat(11, kHopRise);
        // The board takes the leap's speed here and from now on keeps its own, which Coast brakes
        // apart from the player's.
        boardSpeed = ScratchFloat(10);
        boardVisible = 1;
        boardAlpha = 255;
        boardCounter = 0;
        state.actionFrames = 0;
        state.animTick = 0;
        state.animId = kLeapAnimation;
        Play(kJumpSound);
    }
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {Sane(ScratchFloat(10)), 0.0f, Sane(ScratchFloat(12))});
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (query.vx != wanted) {
        BoardCrash(record, state, query);
        return;
    }
    ApplyMove(state, query);
    boardX = state.x;
    boardY = kBoardFloor;
    boardZ = state.z;
    Wake(record, state, boardX, boardY - 11.0f, boardZ, 255, false);
    record->SetState(state);
}

// Player and board part here: the player follows the jump's curve while the board slides on under
// Coast. If the player is still in the air at frame 5, the move gives way to a fall.
void KakutouCharaBelastu::BoardLeap(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    if (state.actionFrames >= kLeapFallsAt) {
        boardVisible = 0;
        // Clearing this before Fall stops AfterAction from coasting a board that is already gone.
        // A landing leaves it set, so there the board slides on.
        boardActive = 0;
        Fall(record, 9);
        return;
    }
    const float vy = VerticalStep(scratch[0] + state.actionFrames, ScratchFloat(11), scratch[1]);
    SetScratchFloat(11, vy);
    // A landing ends the leap; the board coasts on from the end of the frame.
    if (!roster::AirStep(*this, record, state, ScratchFloat(10), vy, ScratchFloat(12))) return;
    Coast(true);
    const int alpha = std::max(0, 17 * (15 - state.actionFrames));
    Wake(record, state, boardX, boardY - 11.0f, boardZ, alpha, true);
    record->SetState(state);
}

// One frame of the board sliding by itself: it slows, changes its picture, fades and moves.
// BoardLeap calls it during the leap, and AfterAction calls it once another action has taken over.
void KakutouCharaBelastu::Coast(bool leaping) {
    boardVisible = 1;
    boardSpeed *= kCoastBrake;
    // Very fast boards are braked twice outside the leap: 20 becomes 19, which is above 15, and
    // then 12.35.
    if (!leaping && std::fabs(boardSpeed) > kCoastFast) boardSpeed *= kCoastFastBrake;
    if (leaping) {
        // Up to a count of 2 the leap leaves the cell as it was, which is 3 from the start of the
        // hop; the other branch sets 3 itself.
        if (boardCounter > 8)
            boardCell = 1;
        else if (boardCounter > 2)
            boardCell = 2;
    } else {
        boardCell = boardCounter <= 2 ? 3 : boardCounter <= 8 ? 2 : 1;
    }
    // Fading starts on the count of 6. From 255 ten steps leave 5, and the eleventh, at count 16,
    // goes below zero and hides the board.
    if (boardCounter >= kCoastFadeFrom) {
        boardAlpha = static_cast<std::int16_t>(boardAlpha - kCoastFade);
        if (boardAlpha < 0) {
            boardVisible = 0;
            boardAlpha = 0;
            // AfterAction coasts the board for as long as this is set, so the finished fade must
            // clear it. During the leap the stage itself decides when the board is given up.
            if (!leaping) boardActive = 0;
        }
    }
    ++boardCounter;
    CollisionBody query;
    MakeMoveQuery(query, {boardX, boardY, boardZ}, {Sane(boardSpeed), 0.0f, 0.0f});
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    // The board passes the wall by this frame's motion, then stops.
    boardX += Sane(boardSpeed);
    if (query.vx != wanted) boardSpeed = 0;
}

// Adds the streak with a life of one frame, so it has to be called again on each frame that should
// show it.
void KakutouCharaBelastu::Wake(PlayerRecord* record, const MotionState& state, float x, float y, float z, int alpha,
                               bool shrink) const {
    // Two draws from 0 to 9 give a difference of -9 to 9, so the height flickers between 0.55 and
    // 1.45.
    const int r1 = hm::rand() % 10;
    const int r2 = hm::rand() % 10;
    float scaleY = 1.0f + kWakeJitter * static_cast<float>(r1 - r2);
    // By frame 15 this takes off about 1.0, while the callers that ask for it bring the alpha down
    // to 0 at the same frame.
    if (shrink) scaleY -= kWakeShrink * static_cast<float>(state.actionFrames);
    const bool right = state.facingRight != 0;
    // The streak is placed 42 units ahead and offsetX takes the same 42 back, so the two must
    // change together. Its length follows the board: a speed of 10 gives a scale of 1.4.
    moveobj::AddEffect(record->effectSheet.get(), right, x + Forward(state, kWakeAhead), y, z,
                       {.anim = kWakeAnimation, .life = 1, .fadeStart = 1,
                        .scaleX = std::fabs(boardSpeed) * kWakeStretch + 1.0f, .scaleY = scaleY,
                        .colour = WhiteWithAlpha(alpha), .offsetX = -Forward(state, kWakeAhead)});
}

// Keeps a left-behind board sliding while the player does something else. The wake's alpha counts
// from the new action's start, 255 at frame 0 and nothing from frame 15. The base class's step
// runs in either case.
void KakutouCharaBelastu::AfterAction(PlayerRecord* record) {
    if (boardActive && record->state.action != kAirB) {
        Coast(false);
        const MotionState& state = record->state;
        const int alpha = std::max(0, 17 * (15 - state.actionFrames));
        Wake(record, state, boardX, boardY - 11.0f, boardZ, alpha, true);
    }
    KakutouChara::AfterAction(record);
}

bool KakutouCharaBelastu::PostDraw(PlayerRecord* record, const Camera& camera) {
    if (!boardVisible) return false;
    // With no floor under the board it is drawn hanging below the player. This writes the fields
    // themselves, so the new height and cell remain after drawing.
    if (CharaBehaviour::NoFloorBelow(boardX, boardY - 4.0f, boardZ)) {
        boardCell = 0;
        boardY = record->state.y + kBoardBelow;
    }
    const SpriteSheet* sheet = PlayerManager::FacingSheets(*record, boardFacing != 0);
    if (!sheet) return false;
    // The cell picks the column, so cell 2 starts at x 256 of the sheet.
    const SpriteSource source = {static_cast<float>(boardCell) * kBoardCellW, kBoardRow, kBoardCellW, kBoardCellH,
                                 WhiteWithAlpha(std::clamp<int>(boardAlpha, 0, 255)), sheet->width, sheet->height};
    // Depth is drawn as height on the screen, hence y plus z; z is also passed on its own.
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device, source, sheet->texture,
                                    boardX - camera.x + kPlayAreaLeft, boardY + boardZ - camera.y + kPlayAreaTop,
                                    boardZ, nullptr, DRAW_CENTER_X | DRAW_BOTTOM);
    return false;
}

// Draws the board's own picture again in black, flattened to a fifth of its height. There is no
// shadow where there is no floor.
bool KakutouCharaBelastu::DrawShadow(PlayerRecord* record, const Camera& camera) {
    if (!boardVisible || CharaBehaviour::NoFloorBelow(boardX, boardY, boardZ)) return false;
    const SpriteSheet* sheet = PlayerManager::FacingSheets(*record, boardFacing != 0);
    if (!sheet) return false;
    // Strength is capped at 180 and loses one for each whole unit of height: an opaque board at y
    // 4 gives 176.
    const int alpha = std::max(0, std::min<int>(boardAlpha, 180) - hm::Trunc(std::fabs(boardY)));
    const SpriteSource source = {static_cast<float>(boardCell) * kBoardCellW, kBoardRow, kBoardCellW, kBoardCellH,
                                 static_cast<D3DCOLOR>(alpha) << 24, sheet->width, sheet->height};
    SpriteTransform squash{};
    squash.scaleX = 0.7f;
    squash.scaleY = 0.2f;
    // The pivot is the middle of the 128 by 41 cell, so the squash pulls in evenly from all sides.
    squash.pivotX = 64.0f;
    squash.pivotY = 20.5f;
    squash.order = 1;
    // boardY is left out of the screen position, so the shadow stays on the ground at the board's
    // depth.
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device, source, sheet->texture,
                                    boardX - camera.x + kPlayAreaLeft, boardZ - camera.y + kPlayAreaTop + 2.0f, 0.0f,
                                    &squash, DRAW_CENTER_X | DRAW_BOTTOM);
    return false;
}

// Slides along the ground while boxes run around an ellipse centred on the player, and stands up
// at frame 64. An argument of -1 carries it on, any other starts it.
void KakutouCharaBelastu::DownDownSpecial(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        StartSlidingAction(record, state, kScythe, kScytheAnimation);
        // The sweep and the finisher get an id each, so the finisher's boxes count as an attack of
        // their own.
        scratch[1] = GetAttackList()->NextId();
        scratch[2] = GetAttackList()->NextId();
    }
    const int f = state.actionFrames;
    if (f >= kScytheStandsAt) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    const roster::GroundSpeed slide = roster::SlideSpeed(*this, state);
    // When the step reports false the method leaves without storing, so its older copy of the
    // state does not replace what the record holds.
    if (!roster::GroundStep(*this, record, state, slide.vx, slide.vz, true)) return;
    if (f == kSweepFrom) Play(kScytheVoice);
    if (f >= kSweepFrom && f <= kFinisherUntil) {
        for (int k = 0; k < 5; ++k) {
            // Frame 14 covers -20 to 0 degrees and frame 15 covers 0 to 20, so neighbouring frames
            // meet with no gap. The sweep ends at 320 on frame 30 and the finisher runs on to 400
            // at frame 34.
            const float degrees = static_cast<float>(20 * f + 5 * k - 300);
            const float theta = (state.facingRight ? degrees : -degrees) * moveobj::kDegree;
            MotionState at = state;
            // Angle 0 lies straight behind the player in depth and 90 degrees lies 223 units to
            // the right. Facing left negates the angle, which mirrors the path.
            at.x = state.x + kEllipseAcross * std::sin(theta);
            at.z = state.z - kEllipseDeep * std::cos(theta);
            if (f <= kSweepUntil)
                roster::PutBox(*this, record, at, f <= kSweepStatusUntil ? kSweepRowEarly : kSweepRow, scratch[1]);
            else
                roster::PutBox(*this, record, at, kFinisherRow, scratch[2], {scratch[1]});
        }
    }
    if (f >= kSweepFrom && f <= kBladeUntil) {
        // Turns the picture at the boxes' pace of 20 degrees a frame: at frame 14 facing right the
        // turn is 80, giving -80 with the start angle. Each picture lives three frames, so
        // successive ones overlap into a trail.
        const float turn = static_cast<float>(state.facingRight ? f - 10 : 10 - f) * 20.0f * moveobj::kDegree;
        moveobj::AddEffect(record->effectSheet.get(), state.facingRight != 0, state.x, kBladeHeight, state.z,
                           {.anim = 0, .life = 3, .fadeStart = 1, .scaleX = 4.375f, .scaleY = 1.00625f,
                            .angle = kBladeStartAngle + turn, .pivotX = 64.0f, .pivotY = 64.0f, .order = 1,
                            .colour = kBladeColour, .tilt = kBladeTilt});
    }
    if (f == kSweepFrom) Play(kScytheSwing);
    record->SetState(state);
}

// === omdu ==============================================================================

KakutouCharaOmdu::KakutouCharaOmdu() {
    for (std::int32_t& word : scratch) word = 0;
}

// Starting the leap with nobody carried goes to the stomping instead. The value passed on matters
// only in not being -1, which would mean carrying on a move already begun.
void KakutouCharaOmdu::LeapAtDowned(PlayerRecord* record, int a) {
    if (a != -1 && !record->carried) {
        SpecialMove56(record, kStomping, GetPlayerManager()->players.get());
        return;
    }
    KakutouChara::LeapAtDowned(record, a);
}

namespace {

// The held target kept down (phases 1 to 4) or let go (0 and 5); true when
// it has got up while held.
bool HoldTarget(int target, int phase) {
    // A target whose record is gone counts as one that got up, so the caller does not wait on it.
    PlayerManager* manager = GetPlayerManager();
    if (!manager->GetRecord(target)) return phase >= kStomp && phase <= kWait;
    MotionState t;
    manager->GetState(&t, target);
    const bool lying = t.action == kDowned || t.action == kHeldDown;
    if (phase >= kStomp && phase <= kWait) {
        if (!lying) return true;
        // Written again on each held frame: the held-down action keeps the target from rising, and
        // hit status 2 is what the stomp boxes need in order to strike.
        t.specialFlag = 1;
        t.action = kHeldDown;
        t.hitStatus = 2;
        manager->SetState(t, target);
    } else if (lying) {
        // Letting go clears the flag but leaves the action as it is.
        t.specialFlag = 0;
        t.hitStatus = 2;
        manager->SetState(t, target);
    }
    return false;
}

bool TargetLies(int target) {
    MotionState t;
    // Preset to a value that is no lying action, so if GetState leaves t unfilled the answer is
    // false.
    t.action = -1;
    GetPlayerManager()->GetState(&t, target);
    // A target already in the held-down action does not count, only one that is plainly downed.
    return t.action == kDowned;
}

}  // namespace

// Scratch holds whether she moves (1), the stage (2), the target (3), stomps made (4), stomps
// earned (5) and the velocity (10 to 12). The stages are tested in order within one call, so a
// change made by one test is seen by the later ones in the same frame.
void KakutouCharaOmdu::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // Starting from her own state means that a target GetState does not fill in lies at
        // distance zero, and she leaps straight up.
        MotionState t = state;
        // Must be read before BeginAction and before partner is set to -1 below.
        const int target = state.partner;
        GetPlayerManager()->GetState(&t, target);
        BeginAction(state);
        state.action = kStomping;
        scratch[1] = 1;
        scratch[2] = kOmduLeap;
        scratch[3] = target;
        scratch[4] = 0;
        scratch[5] = kFirstStomps;
        SetScratchFloat(11, -1.6f);
        // A tenth of the distance per frame: a target 120 units away gives 12. If the count starts
        // at 0, frames 0 to 9 make ten steps and bring her onto the target just as the landing is
        // tested.
        SetScratchFloat(10, Sane((t.x - state.x) * 0.1f));
        SetScratchFloat(12, Sane((t.z - state.z) * 0.1f));
        state.facingRight = ScratchFloat(10) >= 0.0f ? 1 : 0;
        state.partner = -1;
        state.airborne = 1;
        state.animId = kOmduLeapAnimation;
        state.vulnerable = 1;
    }
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    bool stomp = false, finisher = false;
    // A reference, so setting the stage writes straight into scratch and lasts to the next frame.
    int& phase = scratch[2];
    // Presses count from frame 5 of the leap and throughout the stomping. They are taken before
    // the count is checked below, so one on the very frame the string would end still prolongs it.
    if (phase < kRise && (state.actionFrames >= kPressesCountFrom || phase == kStomp) && PressedNow(history, INPUT_A))
        scratch[5] = std::min(scratch[5] + kStompsEarned, kMostStomps);
    if (HoldTarget(scratch[3], phase)) {
        // The target got up: the timeline waits while she drops.
        --state.actionFrames;
        --state.animTick;
        scratch[1] = 1;
    }
    if (phase == kOmduLeap && state.actionFrames == kLandsOnTargetAt) {
        // If the target has moved from the downed state, the stage stays at the leap and she
        // simply falls until she lands.
        if (TargetLies(scratch[3])) {
            phase = kStomp;
            state.actionFrames = 0;
            state.animId = kStompAnimation;
            state.animTick = 0;
            state.z += 0.01f;
        } else {
            scratch[1] = 1;
        }
    }
    if (phase == kStomp) {
        // Stomps fall on frames 0, 4, 8 and so on, the first in the same call as the landing on
        // the target.
        if (state.actionFrames % kStompEvery == 0) stomp = true;
        // Stops her movement one frame after landing, so the last step of the leap is still made.
        if (state.actionFrames == 1) scratch[1] = 0;
        // The count goes up at the end of the call, so the match shows a frame late: three stomps
        // at 0, 4 and 8 end the string at frame 9. Eleven lead to the rise, fewer to the wait.
        if (scratch[4] == scratch[5]) {
            if (scratch[4] == kMostStomps) {
                phase = kRise;
                state.actionFrames = 0;
                state.animId = kRiseAnimation;
                state.animTick = 0;
            } else {
                phase = kWait;
                state.actionFrames = kWaitFrom;
                scratch[1] = 0;
            }
        }
    }
    if (phase == kRise) {
        if (state.actionFrames == kSpinFrom) {
            state.animId = kSpinAnimation;
            state.animTick = 0;
            // From here she goes straight up, with no sideways or depth speed, so she comes down
            // where the target lies.
            SetScratchFloat(10, 0.0f);
            SetScratchFloat(12, 0.0f);
            SetScratchFloat(11, -4.5f);
            scratch[1] = 1;
        }
        if (state.actionFrames >= kSpinFrom) {
            SpriteTransform* spin = record->GetDrawTransform();
            // Adds to the angle already there, 17 degrees a frame, turning the way she faces.
            spin->angle += state.facingRight ? kSpin : -kSpin;
            spin->pivotFlags = 3;
        }
        if (state.actionFrames == kSpinEnds) {
            phase = kFinish;
            state.animId = kFinishAnimation;
            state.animTick = 0;
            // Dropping the transform ends the turning, so the finish animation is drawn upright.
            record->FreeDrawTransform();
        }
    }
    // The count still runs from the start of the rise, because the change to kFinish did not reset
    // it; the blow comes four frames after the spin ends.
    if (phase == kFinish && state.actionFrames == kFinisherAt) {
        phase = kWait;
        state.actionFrames = 0;
        scratch[1] = 0;
        finisher = true;
    }
    if (phase == kWait && state.actionFrames == kJumpOffAt) {
        // With no direction held she jumps the way she faces. Up or down alone makes the jump
        // purely one in depth, and left or right sets the sideways speed again, so two directions
        // give a diagonal.
        float vx = Forward(state, kJumpOffSpeed), vz = 0.0f;
        if (history[0] & INPUT_UP) {
            vz = -kJumpOffDepth;
            vx = 0.0f;
        }
        if (history[0] & INPUT_DOWN) {
            vz = kJumpOffDepth;
            vx = 0.0f;
        }
        if (history[0] & INPUT_LEFT) vx = -kJumpOffSpeed;
        if (history[0] & INPUT_RIGHT) vx = kJumpOffSpeed;
        // Both parts are scaled down so that a diagonal is not faster than a straight jump: 4.05
        // and 1.125 become about 3.18 and 0.88.
        if (vx != 0.0f && vz != 0.0f) {
            vx *= kJumpOffDiagonal;
            vz *= kJumpOffDiagonal;
        }
        SetScratchFloat(10, vx);
        SetScratchFloat(12, vz);
        SetScratchFloat(11, kJumpOffRise);
        state.animId = kJumpOffAnimation;
        state.animTick = 0;
        state.actionFrames = 0;
        scratch[1] = 1;
        phase = kJumpOff;
    }
    // The vertical speed goes on changing even while she is held still and it is not applied. The
    // rise and the jump-off therefore set their own speed before movement starts again.
    const float vy = VerticalStep(-1, ScratchFloat(11), 0);
    SetScratchFloat(11, vy);
    const bool moving = scratch[1] != 0;
    if (roster::AirStepKeepingOn(*this, record, state, moving ? ScratchFloat(10) : 0.0f, moving ? vy : 0.0f,
                                 moving ? ScratchFloat(12) : 0.0f)) {
        // A landing stores the state before Land takes over, and frees the transform in case it
        // cut the spin short.
        record->SetState(state);
        record->FreeDrawTransform();
        Land(record, 8, 0);
        return;
    }
    if (stomp || finisher) {
        // Odd stomps hurt and even ones hold, with the eleventh using its own row. The finisher is
        // tested first because it is number twelve and would otherwise be taken for a holding one.
        const int made = ++scratch[4];
        const roster::BoxRow& row = finisher ? kStompFinisher
                                    : made % 2 == 0 ? kStompHolds
                                    : made == kMostStomps ? kLastStomp
                                                          : kStompHurts;
        roster::PutBox(*this, record, state, row);
    }
    // The state is stored before FollowCarried, which is given only the record.
    record->SetState(state);
    FollowCarried(record);
}

// === the computer players ================================================================

std::uint16_t BattleCPUBelastu::DownDownSpecialHook(std::int32_t* action, PlayerRecord* record,
                                                    PlayerRecord* players) {
    // The choice goes out through action, and the returned word is 0 in each case. With no target,
    // something in hand or a failed draw, action is left untouched.
    const PlayerRecord* aim = TargetRecord(players);
    if (!roster::EmptyHanded(record) || !aim) return 0;
    const roster::Bearing b = roster::BearingTo(record->state, aim->state);
    // The target must stand between 210 and 340 units off, both scaled by b.c; the sweep's boxes
    // reach about 223 to each side.
    if (b.dist < 210.0f * b.c || b.dist > 340.0f * b.c) return 0;
    if (roster::Draw(roster::OneIn(50))) *action = kScythe;
    return 0;
}

std::uint16_t BattleCPUOmdu::Steer56Hook(std::int32_t*, PlayerRecord* record, PlayerRecord*) {
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    // SpecialMove56 counts fresh presses only, so A is left out when the earlier input already had
    // it. That lets the button come up and be pressed again, earning more stomps.
    std::uint16_t word = (history[1] & INPUT_A) ? 0 : roster::kWordA;
    // Each axis is drawn apart: 1 and 2 pick a direction and anything else picks none.
    // SpecialMove56 reads directions only at the jump-off, so the draw made on that frame decides
    // where she goes.
    const int depth = roster::R(3);
    if (depth == 1) word |= roster::kWordUp;
    if (depth == 2) word |= roster::kWordDown;
    const int across = roster::R(3);
    if (across == 1) word |= roster::kWordLeft;
    if (across == 2) word |= roster::kWordRight;
    return word;
}
