// The fighting base's movement and empty-handed attacks: walking, dashing,
// skidding, jumping, flying and falling, breaking free, the ground attacks
// on B and A with their follow-ups, and the air attacks.
#include <algorithm>
#include <cmath>

#include "chara/behaviour_steps.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/field_object.h"
#include "match/player_manager.h"
#include "match/stage_set.h"

namespace {

// Speeds past this are taken as runaway values and held there, so nothing
// downstream ever works on a huge or non-finite number.
constexpr float kSpeedLimit = 4000.0f;

using charastep::Held;

// Right is tested last, so with both directions held the character ends up facing right. With
// neither held the facing stays as it was.
void Turn(const PlayerRecord* record, MotionState& state) {
    if (Held(record, INPUT_LEFT)) CharaBehaviour::SetFacing(state, false);
    if (Held(record, INPUT_RIGHT)) CharaBehaviour::SetFacing(state, true);
}

using charastep::Sound;

// One row drives a whole ground attack. x0 to y1 are offsets from the character's position,
// written for facing right and mirrored for left. still and sliding multiply the damage, and
// rating picks both the profile rating and the points formula: 0 for B, otherwise A. The callers
// pass fixed row numbers, so the order of the rows matters.
struct GroundAttackRow {
    // boxAt must stay below endsAt, because GroundAttack tests for the end first and would leave
    // for Stand without striking.
    int animation, endsAt, boxAt, rating;
    float still, sliding;
    float x0, x1, y0, y1;
    float knockX, knockY;
    bool knockDown;
    int spark, sound;
    bool boxBeforeMove;
};
// 0 B, 1 B follow-up, 2 A, 3 A follow-up 1, 4 A follow-up 2.
constexpr GroundAttackRow kGroundAttacks[5] = {
    {6, 14, 5, 0, 1.0f, 1.2f, 5, 40, -48, -32, 1.0f, -3.0f, false, 0, 3, false},
    {7, 27, 5, 0, 1.8f, 2.0f, 0, 52, -70, -32, 0.75f, -4.5f, true, 1, 4, false},
    {8, 14, 8, 1, 1.0f, 1.2f, 25, 50, -34, -22, 1.0f, -3.0f, false, 0, 3, true},
    {9, 24, 3, 1, 1.7f, 1.9f, 5, 55, -45, -22, 1.8f, -3.2f, true, 1, 4, true},
    {10, 30, 7, 1, 1.9f, 2.1f, 5, 55, -50, -22, 3.0f, -3.0f, true, 1, 4, true},
};

// There is no end frame here: an air attack runs until HeldJumpAirStep reports a landing or a
// wall.
struct AirAttackRow {
    int animation, boxAt, rating;
    float x0, x1, y0, y1;
    int sound;
};
// 0 B, 1 A, 2 A follow-up (a box every frame from frame 1).
constexpr AirAttackRow kAirAttacks[3] = {
    {11, 5, 0, 5, 40, -48, -32, 3},
    {12, 8, 1, 25, 50, -34, -22, 3},
    {13, 1, 1, 20, 40, -28, -20, 4},
};

}  // namespace

// --- Common steps ---------------------------------------------------------------

float KakutouChara::Sane(float v) {
    // This comes before the clamp because NaN compares false with both limits and would pass
    // through it. Infinity becomes 0 as well, while 5000 becomes 4000.
    if (!std::isfinite(v)) return 0.0f;
    return std::clamp(v, -kSpeedLimit, kSpeedLimit);
}

// Launches the character backwards, away from the wall it ran into: when it faces right, the
// launch goes left.
void KakutouChara::CrashLaunch(PlayerRecord* record, const MotionState& state) {
    CrashLaunch(record, state, !state.facingRight);
}

// Builds a box by hand and sends it through the ordinary launch, action 31. The box lives on this
// stack frame, which is enough because Launched copies the values it needs during the call.
void KakutouChara::CrashLaunch(PlayerRecord* record, const MotionState&, bool towardRight) {
    AttackBox box;
    box.facingRight = towardRight ? 1 : 0;
    box.knockX = 1.0f;
    box.knockY = -4.1f;
    Launched(record, nullptr, 31, &box);
}

// Makes one frame's move along the ground. True means the move was made and the state stored.
// False means another action has taken over, so the caller's copy of the state is stale and must
// not be written back.
bool KakutouChara::GroundMove(PlayerRecord* record, MotionState& state, float vx, float vz, bool crashLaunch,
                              bool keepsToLedge) {
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {Sane(vx), 0.0f, Sane(vz)});
    query.footOffset = 0;
    // A wall shows itself by HitWalls changing vx, so the speed is noted after Sane has limited
    // it. A change in depth speed alone does not count as a crash.
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    const bool walled = query.vx != wanted;
    if (keepsToLedge ? StepCheckInPlace(record, query, state) : StepCheck(record, query, state)) return false;
    if (crashLaunch && walled) {
        WallCrash(record, state, true, true, false);
        state.pendingPoints = static_cast<std::int16_t>(state.pendingPoints - 5);
        ApplyMove(state, query);
        // Launched starts by reading the state from the record, so the lost 5 points and the new
        // position have to be stored before it is called.
        record->SetState(state);
        CrashLaunch(record, state);
        return false;
    }
    ApplyMove(state, query);
    record->SetState(state);
    FollowCarried(record);
    return true;
}

// Makes one frame's move through the air and returns true on landing, when Land has already taken
// over. The query's speeds serve this frame, while scratch words 10 to 12 carry the flight on to
// the next.
bool KakutouChara::AirMove(PlayerRecord* record, MotionState& state, CollisionBody& query, bool bounceKeepsRise) {
    query.vx = Sane(query.vx);
    query.vy = Sane(query.vy);
    query.vz = Sane(query.vz);
    query.tall = 1;
    query.footOffset = 0;
    const float wantedX = query.vx, wantedY = query.vy;
    GetStageSet()->HitWalls(query);
    // The rebound is written to word 10 and so takes effect next frame: 2.7 becomes -2.025. This
    // frame still uses the sideways step that HitWalls left in the query. With bounceKeepsRise the
    // vertical step from before the wall test is put back.
    if (query.vx != wantedX) {
        SetScratchFloat(10, ScratchFloat(10) * -0.75f);
        WallCrash(record, state, true, true, true);
        if (bounceKeepsRise) query.vy = wantedY;
    }
    // The probe needs the query before the move is applied. The landed position is then stored
    // ahead of Land, which works from the record.
    if (GroundProbe(query, state)) {
        ApplyMove(state, query);
        record->SetState(state);
        Land(record, 8, 0);
        return true;
    }
    ApplyMove(state, query);
    record->SetState(state);
    FollowCarried(record);
    return false;
}

// A fall without steering: the vertical speed in word 11 is stepped and stored back each frame,
// while words 10 and 12 stay constant unless AirMove bounces the character off a wall. No jump
// button lengthens it, hence the hold count of 0.
void KakutouChara::FreeFall(PlayerRecord* record, MotionState& state) {
    const float vy = VerticalStep(-1, ScratchFloat(11), 0);
    SetScratchFloat(11, vy);
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {ScratchFloat(10), vy, ScratchFloat(12)});
    AirMove(record, state, query, false);
}

// --- Walking and dashing --------------------------------------------------------

void KakutouChara::Walk(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    // The actions here share this pattern: -1 continues the running action by one frame, and any
    // other value enters it under that action number. The code after the branch runs in both
    // cases, so the entry frame already moves.
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginKeepingPartner(state);
        state.action = a;
        state.animId = IsBusy(record, state) ? 24 : 1;
    }
    const std::int16_t in = record->inputMasks[0];
    // Letting go of every direction ends the walk. Left and right together still count as walking,
    // though their speeds cancel.
    if (!(in & (INPUT_UP | INPUT_DOWN | INPUT_LEFT | INPUT_RIGHT))) {
        record->SetState(state);
        Stand(record, 0);
        return;
    }
    float vx = 0.0f, vz = 0.0f;
    WalkStep(state, in, vx, vz);
    GroundMove(record, state, vx, vz, false);
}

// Turns the held directions into speeds and sets the facing on the way. Opposite directions cancel
// to 0, and left with right leaves the character facing right.
void KakutouChara::WalkStep(MotionState& state, std::int16_t in, float& vx, float& vz) {
    vx = vz = 0.0f;
    if (in & INPUT_UP) vz = -1.5f;
    if (in & INPUT_DOWN) vz += 1.5f;
    if (in & INPUT_LEFT) {
        SetFacing(state, false);
        vx = -1.5f;
    }
    if (in & INPUT_RIGHT) {
        SetFacing(state, true);
        vx += 1.5f;
    }
    // Each axis drops from 1.5 to 1.125 on a diagonal, about 1.59 along the path, so walking
    // diagonally is hardly faster than walking straight.
    if ((in & (INPUT_UP | INPUT_DOWN)) && (in & (INPUT_LEFT | INPUT_RIGHT))) {
        vx *= 0.75f;
        vz *= 0.75f;
    }
}

void KakutouChara::Dash(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // Only a dash begun from action 0 may turn first. From any other action it keeps the
        // current facing, which decides the direction of the run below.
        if (state.action == 0) Turn(record, state);
        BeginKeepingPartner(state);
        state.action = a;
        state.animId = IsBusy(record, state) ? 25 : 2;
        Sound(17);
    }
    // Holding against the facing turns the dash into a skid, even on the entry frame. With left
    // and right both held from action 0, Turn faces right, left then counts as back, and the skid
    // starts at once.
    const std::int16_t back = state.facingRight ? INPUT_LEFT : INPUT_RIGHT;
    if (Held(record, back)) {
        record->SetState(state);
        Skid(record, 4);
        return;
    }
    float vz = 0.0f;
    if (Held(record, INPUT_UP)) vz -= 1.0f;
    if (Held(record, INPUT_DOWN)) vz += 1.0f;
    const float speed = RunSpeed(record, record->profile.ratings[4], state, 0);
    const float vx = state.facingRight ? speed : -speed;
    // A move begun out of the dash takes these speeds over.
    SetScratchFloat(10, vx);
    // Depth goes in word 12, the same place the air actions read it, and word 11 is left for the
    // vertical speed.
    SetScratchFloat(12, vz);
    GroundMove(record, state, vx, vz, true);
}

void KakutouChara::Skid(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginKeepingPartner(state);
        state.action = a;
        state.animId = IsBusy(record, state) ? 23 : 0;
    }
    // A skid lasts frames 0 to 9 and then gives way to Stand. GroundAttack relies on the same 10
    // frames when an attack begins in the middle of a skid.
    if (state.actionFrames >= 10) {
        record->SetState(state);
        Stand(record, 0);
        return;
    }
    float vx = state.facingRight ? 1.0f : -1.0f;
    // A nonzero scratch[0] makes the character slide against its facing instead of along it.
    if (scratch[0] != 0) vx = -vx;
    const float vz = Held(record, INPUT_UP) ? -0.25f : Held(record, INPUT_DOWN) ? 0.25f : 0.0f;
    SetScratchFloat(10, vx);
    SetScratchFloat(12, vz);
    // The last argument picks StepCheckInPlace over StepCheck, so a skid treats a ledge
    // differently from a walk or a dash.
    GroundMove(record, state, vx, vz, true, true);
}

// --- Jumping, flying, falling -----------------------------------------------------

void KakutouChara::Jump(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    const int before = state.action;
    if (a == -1) {
        TickCounters(state);
    } else {
        // jumpFromDash is saved across BeginKeepingPartner because it is needed again below and
        // when the startup ends.
        const std::uint8_t fromDash = jumpFromDash;
        BeginKeepingPartner(state);
        jumpFromDash = fromDash;
        state.action = a;
        // The startup hands its findings to Airborne through scratch: word 0 is the action it came
        // from, word 1 the sideways direction and word 2 the depth direction, each direction being
        // -1, 0 or 1.
        scratch[0] = before;
        scratch[1] = Held(record, INPUT_LEFT) ? -1 : Held(record, INPUT_RIGHT) ? 1 : 0;
        // Out of a dash (3), actions 13 and 17, or with jumpFromDash set, the jump goes where the
        // character faces, whatever direction is held.
        if (before == 3 || before == 13 || before == 17 || jumpFromDash) scratch[1] = state.facingRight ? 1 : -1;
        scratch[2] = Held(record, INPUT_UP) ? -1 : Held(record, INPUT_DOWN) ? 1 : 0;
        state.animId = 3;
    }
    int n = JumpStartup(record, record->profile.ratings[5], state, 0);
    // Poison adds two frames of startup, with 7 as the ceiling: 4 becomes 6, and 6 becomes 7.
    if (poisonFrames > 0) n = std::min(n + 2, 7);
    if (state.actionFrames < n) {
        record->SetState(state);
        FollowCarried(record);
        return;
    }
    record->SetState(state);
    // The source action is read again because the startup may have taken several frames since
    // entry. It selects action 7, which takes the running speed, or 6, which uses a fixed 2.7.
    const int from = scratch[0];
    Airborne(record, from == 3 || from == 13 || from == 17 || jumpFromDash ? 7 : 6);
    Sound(13);
}

void KakutouChara::Airborne(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // The directions are read before scratch is put to its new use below, where words 0 and 1
        // get other meanings.
        const float xDir = static_cast<float>(scratch[1]), zDir = static_cast<float>(scratch[2]);
        float across = (a == 7 ? RunSpeed(record, record->profile.ratings[4], state, 0) : 2.7f) * xDir;
        float depth = 0.75f * zDir;
        // Both axes are scaled on a diagonal jump: 2.7 across becomes about 2.12, and 0.75 in
        // depth about 0.59.
        if (xDir != 0.0f && zDir != 0.0f) {
            across *= 0.785f;
            depth *= 0.785f;
        }
        BeginKeepingPartner(state);
        state.action = a;
        state.airborne = 1;
        state.animId = IsBusy(record, state) ? 26 : 4;
        SetScratchFloat(10, across);
        SetScratchFloat(11, -4.2f);
        SetScratchFloat(12, depth);
        scratch[0] = 0;
        // From here word 1 is a flag for a jump begun with sideways speed. AirControl receives it
        // every frame, and AirAttackA reads it to choose its follow-up.
        scratch[1] = across != 0.0f ? 1 : 0;
        // A jump purely into or out of the depth disarms the wall crash. Down arms it again.
        if (across == 0.0f && depth != 0.0f) state.wallCrashArmed = 0;
        record->FreeDrawTransform();
    }
    Turn(record, state);
    const bool both = Held(record, INPUT_A) && Held(record, INPUT_B);
    // Holding C, or A and B together, in the first five frames raises the count that VerticalStep
    // uses, so a longer press shapes the jump differently from a tap.
    if (state.actionFrames < 5 && (both || Held(record, INPUT_C))) ++scratch[0];
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    const float vy = VerticalStep(state.actionFrames, ScratchFloat(11), scratch[0]);
    const float vx = AirControl(history, ScratchFloat(10), vy, ScratchFloat(12), scratch[1]);
    SetScratchFloat(10, vx);
    SetScratchFloat(11, vy);
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {vx, vy, ScratchFloat(12)});
    AirMove(record, state, query, true);
}

void KakutouChara::Fall(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const float vx = ScratchFloat(10), vz = ScratchFloat(12);
        float vy = ScratchFloat(11);
        // On the ground word 11 need not hold a vertical speed: StartSlidingAction, for one, keeps
        // its depth speed there. A fall that starts from the ground therefore begins at -2.0,
        // slightly upward.
        if (!state.airborne) vy = -2.0f;
        BeginKeepingPartner(state);
        state.action = a;
        state.animId = IsBusy(record, state) ? 26 : 4;
        state.airborne = 1;
        SetScratchFloat(10, vx);
        SetScratchFloat(11, vy);
        SetScratchFloat(12, vz);
    }
    Turn(record, state);
    FreeFall(record, state);
}

void KakutouChara::AirborneAlt(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const float v[3] = {ScratchFloat(10), ScratchFloat(11), ScratchFloat(12)};
        // The value found in scratch[1] moves to scratch[0], from where each later frame passes it
        // to AirControl. Unlike Airborne, this flight counts no held button.
        const int keep = scratch[1];
        BeginKeepingPartner(state);
        state.action = a;
        state.animId = IsBusy(record, state) ? 26 : 4;
        state.airborne = 1;
        for (int k = 0; k < 3; ++k) SetScratchFloat(10 + k, v[k]);
        scratch[0] = keep;
    }
    Turn(record, state);
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    const float vy = VerticalStep(-1, ScratchFloat(11), 0);
    const float vx = AirControl(history, ScratchFloat(10), vy, ScratchFloat(12), scratch[0]);
    SetScratchFloat(10, vx);
    SetScratchFloat(11, vy);
    CollisionBody query;
    MakeMoveQuery(query, {state.x, state.y, state.z}, {vx, vy, ScratchFloat(12)});
    AirMove(record, state, query, false);
}

void KakutouChara::BreakFree(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const float vx = ScratchFloat(10), vz = ScratchFloat(12);
        // An upward speed is kept, and anything level or falling becomes a small rise: -4 stays
        // -4, while 3.5 becomes -2.
        const float vy = ScratchFloat(11) < 0.0f ? ScratchFloat(11) : -2.0f;
        BeginKeepingPartner(state);
        state.action = a;
        state.airborne = 1;
        state.animId = IsBusy(record, state) ? 26 : 4;
        state.hitStatus = 4;
        state.flashColour = 0xFFFFFF;
        state.flashTimer = 30;
        mayAttack = 0;
        SetScratchFloat(10, vx);
        SetScratchFloat(11, vy);
        SetScratchFloat(12, vz);
    }
    // Until this frame the character cannot attack or turn and has hit status 4. Turning works
    // from this same frame, since the test below comes after the change. The flash timer of 30 is
    // longer than this hold.
    if (state.actionFrames == 20) {
        mayAttack = 1;
        state.hitStatus = 0;
    }
    if (mayAttack) Turn(record, state);
    FreeFall(record, state);
}

// --- Ground attacks ------------------------------------------------------------

void KakutouChara::GroundAttackB(PlayerRecord* record, int a) {
    // Reach is tested on entry alone. An attack that began as a plain B stays one, even if an
    // opponent steps close during it.
    if (a != -1 && OpponentInReach(record, 0)) {
        GroundAttackBFollowUp(record, 14);
        return;
    }
    GroundAttack(record, a, 0);
}

void KakutouChara::GroundAttackBFollowUp(PlayerRecord* record, int a) { GroundAttack(record, a, 1); }

// On entry, holding forward replaces the follow-up with a special: 57 if asked for, otherwise 56.
// The closing call names the base class, so it runs the base follow-up even where a derived class
// overrides it and calls this.
void KakutouChara::FollowUpForwardSpecial(PlayerRecord* record, int a, int special) {
    if (a != -1) {
        const std::int16_t forward = record->state.facingRight ? INPUT_RIGHT : INPUT_LEFT;
        if (Held(record, forward)) {
            if (special == 57)
                SpecialMove57(record, 57, nullptr);
            else
                SpecialMove56(record, 56, nullptr);
            return;
        }
    }
    KakutouChara::GroundAttackBFollowUp(record, a);
}

// Forward selects the second follow-up and no forward the first, each with its own reach test.
// With forward held and nobody in reach 2, the first is not tried. True means a follow-up has
// started and the caller must not begin the plain attack over it.
bool KakutouChara::GroundAttackAContinuation(PlayerRecord* record) {
    const std::int16_t forward = record->state.facingRight ? INPUT_RIGHT : INPUT_LEFT;
    if (Held(record, forward)) {
        if (OpponentInReach(record, 2)) {
            GroundAttackAFollowUp2(record, 19);
            return true;
        }
    } else if (OpponentInReach(record, 1)) {
        GroundAttackAFollowUp1(record, 18);
        return true;
    }
    return false;
}

void KakutouChara::GroundAttackA(PlayerRecord* record, int a) {
    if (a != -1 && GroundAttackAContinuation(record)) return;
    GroundAttack(record, a, 2);
}

void KakutouChara::GroundAttackAFollowUp1(PlayerRecord* record, int a) { GroundAttack(record, a, 3); }
void KakutouChara::GroundAttackAFollowUp2(PlayerRecord* record, int a) { GroundAttack(record, a, 4); }

// Enters a ground attack and lets it slide when it comes out of a dash (3) or a skid (4). The old
// action and its frame count are read before BeginAction starts the new one.
bool KakutouChara::StartSlidingAction(PlayerRecord* record, MotionState& state, int a, int animation) {
    const int before = state.action;
    const bool slide = before == 3 || before == 4;
    const int skidded = before == 4 ? state.actionFrames : 0;
    float vx = 0.0f, vz = 0.0f;
    if (slide) {
        vx = state.facingRight ? 2.0f : -2.0f;
        if (Held(record, INPUT_UP))
            vz = -1.0f;
        else if (Held(record, INPUT_DOWN))
            vz = 1.0f;
    }
    BeginAction(state);
    state.action = a;
    state.animId = static_cast<std::int16_t>(animation);
    state.vulnerable = 1;
    // Frames already spent skidding are taken off the slide: an attack begun at skid frame 6
    // slides for 4 more frames, and one out of a dash for the full 10.
    scratch[0] = skidded;
    SetScratchFloat(10, vx);
    // Word 11 holds depth speed in ground attacks, not vertical speed as in the air.
    SetScratchFloat(11, vz);
    return slide;
}

void KakutouChara::GroundAttack(PlayerRecord* record, int a, int rowIndex) {
    const GroundAttackRow& row = kGroundAttacks[rowIndex];
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        StartSlidingAction(record, state, a, row.animation);
    }
    if (state.actionFrames >= row.endsAt) {
        record->SetState(state);
        Stand(record, 0);
        return;
    }
    auto makeBox = [&](const MotionState& s) {
        const int rating = record->profile.ratings[row.rating];
        auto* box = new AttackBox;
        // Word 10 keeps its value after the slide has stopped, so an attack begun out of a dash
        // has the sliding factor even if its box comes late. For plain B, 10 points become 12.
        const float points = row.rating == 0 ? AttackPointsB(rating, s, 0, 0) : AttackPointsA(rating, s, 0, 0);
        // A sliding attack keeps its slide's speed in word 10 (never 0).
        box->damage = points * (ScratchFloat(10) != 0.0f ? row.sliding : row.still);
        box->vulnerableBonus = static_cast<float>(7 - rating);
        box->owner = record->profile.playerIndex;
        box->facingRight = s.facingRight;
        // The near and far offsets swap when facing left, so x0 stays the smaller edge. For plain
        // B at x 100 the box spans 105 to 140 facing right and 60 to 95 facing left.
        box->x0 = s.facingRight ? s.x + row.x0 : s.x - row.x1;
        box->x1 = s.facingRight ? s.x + row.x1 : s.x - row.x0;
        box->y0 = s.y + row.y0;
        box->y1 = s.y + row.y1;
        box->z0 = s.z - 18.0f;
        box->z1 = s.z + 17.0f;
        box->knockX = row.knockX;
        box->knockY = row.knockY;
        box->knockDown = row.knockDown ? 1 : 0;
        box->dropsPickup = row.knockDown ? 1 : 0;
        box->sparkKind = static_cast<std::int16_t>(row.spark);
        // The box is not deleted here; it is handed over to the attack list.
        GetAttackList()->Add(box);
        Sound(row.sound);
    };
    const bool boxNow = state.actionFrames == row.boxAt;
    // The A rows place their box before the move, so it comes out even if that move ends the
    // attack. The B rows place it afterwards, at the new position, and lose it when GroundMove
    // returns false.
    if (boxNow && row.boxBeforeMove) makeBox(state);
    const bool sliding = state.actionFrames < 10 - scratch[0];
    const float vx = sliding ? ScratchFloat(10) : 0.0f, vz = sliding ? ScratchFloat(11) : 0.0f;
    if (!GroundMove(record, state, vx, vz, true)) return;
    if (boxNow && !row.boxBeforeMove) makeBox(state);
}

// --- Air attacks ---------------------------------------------------------------

void KakutouChara::AirAttackB(PlayerRecord* record, int a) { AirAttack(record, a, 0); }

void KakutouChara::AirAttackA(PlayerRecord* record, int a) {
    if (a != -1) {
        const int before = record->state.action;
        // The follow-up replaces plain A in a jump begun with sideways speed, and in actions 9 and
        // 11. A jump straight up gives the plain attack. scratch[1] is checked with the action
        // because its meaning depends on it.
        if (((before == 6 || before == 7) && scratch[1] == 1) || before == 9 || before == 11) {
            AirAttackAFollowUp(record, 23);
            return;
        }
    }
    AirAttack(record, a, 1);
}

void KakutouChara::AirAttackAFollowUp(PlayerRecord* record, int a) { AirAttack(record, a, 2); }

void KakutouChara::AirAttackAsGround(PlayerRecord* record, int a) { GroundAttackB(record, a); }
// Prepares an air move and handles a wall. False leaves the query ready but not applied, for the
// caller to finish. True means Fall has taken over with the rebound speed, and the caller must
// stop.
bool KakutouChara::AirMotionOrFall(PlayerRecord* record, MotionState& state, CollisionBody& query) {
    MakeMoveQuery(query, {state.x, state.y, state.z},
                  {Sane(ScratchFloat(10)), Sane(ScratchFloat(11)), Sane(ScratchFloat(12))});
    query.tall = 1;
    query.footOffset = 0;
    const float wanted = query.vx;
    GetStageSet()->HitWalls(query);
    if (query.vx == wanted) return false;
    SetScratchFloat(10, ScratchFloat(10) * -0.75f);
    WallCrash(record, state, true, true, true);
    record->SetState(state);
    Fall(record, 9);
    return true;
}

// One frame of flight for an action begun in mid-jump, with the two word arguments naming the
// scratch slots it uses. True means it has ended in a landing or a fall. On false the caller still
// has to apply the query and store the state.
bool KakutouChara::HeldJumpAirStep(PlayerRecord* record, MotionState& state, CollisionBody& query, int framesWord,
                                   int holdWord, bool landingEndsSpecial) {
    // Frames flown before the action count too, so the hold window is not opened afresh: with 3
    // frames already flown, it covers just the first two frames of the attack.
    const int f = state.actionFrames + scratch[framesWord];
    const bool both = Held(record, INPUT_A) && Held(record, INPUT_B);
    if (f < 5 && (both || Held(record, INPUT_C))) ++scratch[holdWord];
    const float vy = VerticalStep(f, ScratchFloat(11), scratch[holdWord]);
    SetScratchFloat(11, vy);
    if (AirMotionOrFall(record, state, query)) return true;
    if (GroundProbe(query, state)) {
        ApplyMove(state, query);
        record->SetState(state);
        if (landingEndsSpecial && record->carried) record->carried->special = 0;
        Land(record, 8, 0);
        return true;
    }
    return false;
}

void KakutouChara::AirAttack(PlayerRecord* record, int a, int rowIndex) {
    const AirAttackRow& row = kAirAttacks[rowIndex];
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        const int before = state.action;
        const float v[3] = {ScratchFloat(10), ScratchFloat(11), ScratchFloat(12)};
        // The hold count is carried over from jump 6, and for the follow-up from 7 as well.
        // Elsewhere scratch[0] may mean something else, so the count starts at 0.
        const int held = before == 6 || (rowIndex == 2 && before == 7) ? scratch[0] : 0;
        const int airFrames = state.actionFrames + 1;
        BeginAction(state);
        state.airborne = 1;
        for (int k = 0; k < 3; ++k) SetScratchFloat(10 + k, v[k]);
        scratch[0] = airFrames;
        scratch[1] = held;
        scratch[2] = before == 7 ? 1 : 0;
        // The follow-up puts out a new box each frame. One id taken at the start marks them all as
        // the same attack.
        if (rowIndex == 2) scratch[3] = GetAttackList()->NextId();
        state.action = a;
        state.animId = static_cast<std::int16_t>(row.animation);
        state.vulnerable = 1;
    }
    CollisionBody query;
    if (HeldJumpAirStep(record, state, query, 0, 1)) return;
    ApplyMove(state, query);
    const bool due = rowIndex == 2 ? state.actionFrames >= 1 : state.actionFrames == row.boxAt;
    if (due) {
        const int rating = record->profile.ratings[row.rating];
        auto* box = new AttackBox;
        const float points =
            row.rating == 0 ? AttackPointsB(rating, state, 0, 0) : AttackPointsA(rating, state, 0, 0);
        // An attack out of the running jump, action 7, does 1.7 times its points and the others
        // 1.5 times: 10 points give 17 or 15.
        box->damage = points * (scratch[2] ? 1.7f : 1.5f);
        box->vulnerableBonus = static_cast<float>(7 - rating);
        box->owner = record->profile.playerIndex;
        box->facingRight = state.facingRight;
        box->attackId = rowIndex == 2 ? static_cast<std::int16_t>(scratch[3]) : 0;
        box->x0 = state.facingRight ? state.x + row.x0 : state.x - row.x1;
        box->x1 = state.facingRight ? state.x + row.x1 : state.x - row.x0;
        box->y0 = state.y + row.y0;
        box->y1 = state.y + row.y1;
        box->z0 = state.z - 18.0f;
        box->z1 = state.z + 17.0f;
        box->knockX = 1.0f;
        box->knockY = -3.0f;
        box->sparkKind = 0;
        GetAttackList()->Add(box);
        // The follow-up adds a box on every frame from 1 on but sounds on the first alone.
        if (rowIndex != 2 || state.actionFrames == 1) Sound(row.sound);
    }
    record->SetState(state);
}
