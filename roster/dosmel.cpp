// Dosmel's gaps: the swallow of a downed player and the gap throw, the gap
// sequence that lets the victim out, and her computer player.
#include "roster/dosmel.h"

#include <algorithm>
#include <cmath>

#include "chara/behaviour_steps.h"
#include "foundation/input_devices.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

using charastep::Sound;

constexpr int kGapThrow = 56, kSwallow = 57;
constexpr int kThrowAnimation = 31, kSwallowAnimation = 41;
constexpr int kSoundGap = 39;    // dosmel00.wav
constexpr int kSoundSwing = 3;   // swing00.wav

// The swallow's timeline.
constexpr int kHoldDownUntil = 5, kGapOpens = 6, kSwallowEnd = 42;

// The gap sequence, by the gap timer T as the frame begins.
constexpr std::int16_t kGapStart = 350;
// The cut happens on one frame: the timer goes from 325 to 235, inside the mash window, so presses
// on that same frame count as well.
constexpr int kShortenAt = 325, kShortenBy = 90;    // with fewer than three players in play
// The window closes well above kExitChosen. Even both buttons pressed at 51 leave 45, so mashing
// cannot jump over the frame on which the exit is chosen.
constexpr int kMashFrom = 51, kMashTo = 324, kMashStep = 3;
// The exit is chosen five frames before the victim drops out, which gives its picture time to open
// and fills exitGap before MoveVictim reads it.
constexpr int kExitChosen = 40, kVictimOut = 35;
constexpr int kSinkAbove = 330, kSinkTo = 340, kAwayAt = 330;
constexpr float kSink = 2.0f, kAwayHeight = -1200.0f;
constexpr float kMiddle[3] = {378.0f, -120.0f, 208.0f};  // the exit with no third player
// Height grows towards negative y. Over a target at y 0 the exit is at -120 and the victim appears
// at -90; over one at -100 the sum -220 is held to -165 and the victim appears at -135.
constexpr float kExitRaise = 120.0f, kExitHighest = -165.0f, kOutBelowExit = 30.0f;
constexpr int kDrainEvery = 60;

// The gap throw.
constexpr std::int16_t kThrowCooldown = 172;
constexpr int kPicturesUntil = 16, kPicturesClose = 17, kCooldownFrom = 18;
constexpr float kThrowGapAhead = 50.0f, kThrowGapRaise = 50.0f;

constexpr float kQuarterTurn = 1.5707963f;

PlayerRecord* PlayerAt(int i) { return GetPlayerManager()->GetRecord(i); }

int PlayersInPlay() {
    int n = 0;
    for (int i = 0; i < kPlayerCount; ++i) {
        const PlayerRecord* r = PlayerAt(i);
        if (r && r->state.inPlay) ++n;
    }
    return n;
}

// True on the frame the button goes down: set in the current mask and clear in the one before, so
// holding it counts once.
bool EdgeNow(const PlayerRecord* record, std::int16_t button) {
    return (record->inputMasks[0] & button) != 0 && (record->inputMasks[1] & button) == 0;
}

// One layer of a gap: a still of dosmel's effect sheet, alpha-blended,
// white, flipped by her facing.
struct GapLayer {
    // The defaults describe a full-size layer that lives one frame. Callers add it again each
    // frame while the gap is open, and give a longer life with shrinkX to the last one, which then
    // closes by itself.
    int anim = 0;
    float x = 0, y = 0, z = 0;
    float angle = 0, tilt = 0;
    float scaleX = 1, scaleY = 1;
    float pivotX = 62, pivotY = 62, offsetX = 0;
    std::int16_t life = 1;
    std::int16_t fadeStart = 0;  // 0: no fade within its life
    float shrinkX = 0;           // scale across lost a frame
};

// A missing sheet or a failed allocation drops the picture and nothing else; the gap's timing does
// not depend on it.
void AddGapLayer(EffectSheet* sheet, bool facingRight, const GapLayer& g) {
    if (!sheet) return;
    auto* e = new (std::nothrow) SpriteEffect();
    if (!e) return;
    e->ownSheets = sheet;
    e->sheetIndex = 0;
    e->animIndex = static_cast<std::int16_t>(g.anim);
    e->blendMode = BLEND_ALPHA;
    e->flip = facingRight ? 1 : 0;
    e->colour = 0xFFFFFFFF;
    e->soundFrame = -1;
    e->x = g.x;
    e->y = g.y;
    e->z = g.z;
    e->life = g.life;
    // Without a fadeStart the fade is put one frame past the life, so it does not begin while the
    // layer is shown.
    e->fadeStart = g.fadeStart != 0 ? g.fadeStart : static_cast<std::int16_t>(g.life + 1);
    e->scaleVelocity[0] = -g.shrinkX;
    SpriteTransform* t = e->transform.get();
    t->scaleX = g.scaleX;
    t->scaleY = g.scaleY;
    t->angle = g.angle;
    t->tilt = g.tilt;
    t->pivotX = g.pivotX;
    t->pivotY = g.pivotY;
    t->offsetX = g.offsetX;
    GetEffectManager()->Add(e);
}

// A scale that grows to full: never above 1.  The entry's depth starts
// below 0 (the layer upside down for its first two frames, as thin as it
// is) and only then opens.
float Growing(float v) { return std::min(v, 1.0f); }

}  // namespace

// --- Commands and reactions ----------------------------------------------------------

void KakutouCharaDosmel::ItemAttackA(PlayerRecord* record, int a) {
    // While the cooldown runs, the same command falls through to the base class and is handled
    // there as an ordinary item attack.
    if (a == 50 && throwCooldown == 0) {
        SpecialMove56(record, kGapThrow, GetPlayerManager()->players.get());
        return;
    }
    KakutouChara::ItemAttackA(record, a);
}

namespace {

// A reaction that begins while she throws a carried player lets it go.
void LetGoOfThrownPartner(PlayerRecord* record, int a) {
    // An a of -1 continues a reaction already begun, so the partner is released on the starting
    // call alone. It has to reach the record before the base handler runs, since that handler is
    // given the record and not this copy.
    if (a == -1 || record->state.action != 41) return;
    MotionState state;
    record->GetState(&state);
    state.partner = -1;
    record->SetState(state);
}

}  // namespace

void KakutouCharaDosmel::Flinch(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) {
    LetGoOfThrownPartner(record, a);
    KakutouChara::Flinch(record, players, a, box);
}

void KakutouCharaDosmel::Stagger(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) {
    LetGoOfThrownPartner(record, a);
    KakutouChara::Stagger(record, players, a, box);
}

void KakutouCharaDosmel::Launched(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) {
    LetGoOfThrownPartner(record, a);
    KakutouChara::Launched(record, players, a, box);
}

// While a gap is running the base class decides, because a second swallow would overwrite victim
// and restart the timer under the first one. Otherwise the swallow can start on frame 0 of the
// action alone, and only when CheckLiftDowned finds something to lift.
bool KakutouCharaDosmel::FollowUpAfterB(PlayerRecord* record) {
    if (gapTimer != 0) return KakutouChara::FollowUpAfterB(record);
    if (record->state.actionFrames != 0 || pickUpBlocked) return false;
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    if (CheckLiftDowned(record, record->state, history) == -1) return false;
    SpecialMove57(record, kSwallow, GetPlayerManager()->players.get());
    return true;
}

// This hook and PreEndFrame drive the same countdown, so the gap goes on for its hundreds of
// frames after the 42-frame swallow has ended, whatever she does meanwhile.
void KakutouCharaDosmel::RunInactive(PlayerRecord* record, PlayerRecord*) { RunGap(record); }

bool KakutouCharaDosmel::PreEndFrame(PlayerRecord* record, PlayerRecord*) {
    RunGap(record);
    return false;
}

// --- The swallow (action 57) ---------------------------------------------------------

void KakutouCharaDosmel::SpecialMove57(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // The partner is copied into victim before BeginAction resets the state. The gap sequence
        // refers to the victim by this index long after the action is over.
        victim = state.partner;
        // The B attack this frame began keeps its slide out of a dash.
        const std::int32_t skidded = scratch[0];
        // BeginAction clears the scratch words, so the skid word and both slide speeds are saved
        // around it; without them SlideSpeed would have no slide to continue.
        const float vx = ScratchFloat(10), vz = ScratchFloat(11);
        BeginAction(state);
        scratch[0] = skidded;
        SetScratchFloat(10, vx);
        SetScratchFloat(11, vz);
        state.action = kSwallow;
        state.animId = kSwallowAnimation;
        state.vulnerable = 1;
    }
    const int f = state.actionFrames;
    if (f >= kSwallowEnd) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    PlayerRecord* held = PlayerAt(victim);
    // Action and hit status are written again on frames 0 to 5 to keep the victim down until the
    // gap opens; from then on MoveVictim does the holding.
    if (held && f <= kHoldDownUntil) {
        MotionState v;
        held->GetState(&v);
        v.action = 34;
        v.hitStatus = 1;
        held->SetState(v);
    }
    // The entry position is copied because the victim is soon moved away while the entry's
    // pictures are still being drawn there. With no victim record the timer stays 0 and no gap
    // opens.
    if (held && f == kGapOpens) {
        entryGap[0] = held->state.x;
        entryGap[1] = held->state.y;
        entryGap[2] = held->state.z;
        gapTimer = kGapStart;
        gapAge = 0;
        Sound(kSoundGap);
    }
    const roster::GroundSpeed v = roster::SlideSpeed(*this, state);
    // When GroundStep answers false the local state is not written back to the record.
    if (!roster::GroundStep(*this, record, state, v.vx, v.vz, true)) return;
    record->SetState(state);
}

// --- The gap sequence ------------------------------------------------------------------

void KakutouCharaDosmel::ChooseExit(const PlayerRecord* record) {
    if (PlayersInPlay() < 3) {
        exitTarget = -1;
        std::copy(std::begin(kMiddle), std::end(kMiddle), exitGap);
        return;
    }
    // Three in play leave at least one who is neither she nor the victim.
    const int own = record->profile.playerIndex;
    // Draws are repeated until one lands on a player in play who is neither her nor the victim, so
    // the number of hm::rand() calls varies. The loop depends on the count above to be sure that
    // such a player exists.
    for (;;) {
        const int i = hm::rand() % 4;
        const PlayerRecord* r = PlayerAt(i);
        if (!r || !r->state.inPlay || i == own || i == victim) continue;
        exitTarget = static_cast<std::int16_t>(i);
        exitGap[0] = r->state.x;
        exitGap[1] = std::max(r->state.y - kExitRaise, kExitHighest);
        exitGap[2] = r->state.z;
        return;
    }
}

// Draws by the timer: the entry from 350 down to 333, nothing until 40, then the exit from 40 down
// to 25. Below 25 no layer is added, and those of frame 25 finish closing by themselves.
void KakutouCharaDosmel::GapPictures(PlayerRecord* record, int t) const {
    EffectSheet* sheet = record->effectSheet.get();
    const bool right = record->state.facingRight != 0;
    if (t >= 333) {
        GapLayer g;
        g.x = entryGap[0];
        g.y = entryGap[1];
        g.z = entryGap[2] - 1.0f;
        g.angle = right ? kQuarterTurn : -kQuarterTurn;
        g.tilt = -std::atan2(1.0f, 0.23f);
        if (t >= 334) {
            // The width stays at 0.05 until 346, where it jumps to 0.65, then passes 0.8 and 0.95
            // and is full from 343. The depth starts at -0.2, turns positive at 348 and is full at
            // 342.
            g.scaleX = Growing(0.05f + (t <= 346 ? 0.15f * static_cast<float>(350 - t) : 0.0f));
            g.scaleY = Growing(0.1f + 0.15f * static_cast<float>(348 - t));
            g.fadeStart = 1;
        } else {
            // One last layer with a life of 10 loses 0.1 of its width a frame, so it closes from
            // full to nothing with no further calls.
            g.life = 10;
            g.fadeStart = 11;
            g.shrinkX = 0.1f;
        }
        AddGapLayer(sheet, right, g);
        return;
    }
    if (t > kExitChosen || t < 25) return;
    GapLayer back;
    back.x = exitGap[0];
    back.y = exitGap[1];
    // The two exit layers lie one unit behind and one unit before the depth at which MoveVictim
    // puts the victim, so the victim comes out between them.
    back.z = exitGap[2] - 1.0f;
    back.angle = right ? -kQuarterTurn : kQuarterTurn;
    GapLayer front = back;
    front.anim = 1;
    front.y = exitGap[1] - 2.0f;
    front.z = exitGap[2] + 1.0f;
    front.offsetX = right ? 31.0f : -31.0f;
    front.pivotX = 31.0f;
    if (t >= 36) {
        // The width goes 0.05, 0.25, 0.45, 0.65, 0.85 from 40 to 36; at 35, when the victim drops
        // out, the default scale of 1 applies.
        const float across = 0.05f + 0.2f * static_cast<float>(kExitChosen - t);
        back.scaleX = std::min(across, 1.0f);
        front.scaleX = across;
        front.scaleY = std::min(0.1f + 0.15f * static_cast<float>(record->state.actionFrames), 1.0f);
    } else if (t == 25) {
        for (GapLayer* g : {&back, &front}) {
            g->life = 20;
            g->fadeStart = 21;
            g->shrinkX = 0.05f;
        }
    }
    AddGapLayer(sheet, right, back);
    AddGapLayer(sheet, right, front);
}

void KakutouCharaDosmel::MoveVictim(const PlayerRecord* record, int t) {
    PlayerRecord* held = PlayerAt(victim);
    if (!held) return;
    if (!held->state.inPlay) {
        // Knocked out, or a record made anew for another match: the gap lets
        // go of it and never touches it again.
        victim = -1;
        return;
    }
    MotionState v;
    held->GetState(&v);
    // Ten frames, 340 to 331, lower the victim by 20 in all; on 330 it is put far above the field,
    // out of sight until the exit.
    if (t > kSinkAbove && t <= kSinkTo) v.y += kSink;
    if (t == kAwayAt) v.y = kAwayHeight;
    // Hit status 1 is renewed on each frame before the exit, so roster::Open rejects the victim as
    // a target for that time.
    if (t > kVictimOut) {
        v.action = 34;
        v.hitStatus = 1;
        v.downFrames = static_cast<std::int16_t>(v.downFrames - 1);
    }
    // An exact match is enough here: the timer's jumps stop at 40 or above, and from there it
    // falls by one a frame, so 35 comes up once.
    if (t == kVictimOut) {
        v.x = exitGap[0];
        v.y = exitGap[1] + kOutBelowExit;
        v.z = exitGap[2];
        v.airborne = 1;
        v.action = 34;
        v.hitStatus = 0;
        v.downFrames = static_cast<std::int16_t>(v.downFrames + 20);
        // The slam: the drop is no throw, so no throw's strength adds to it.
        const int w = held->profile.weight;
        auto* notice = new (std::nothrow) AttackBox;
        // If the allocation fails the victim is still let out, just without the slam.
        if (notice) {
            notice->kind = 0;
            notice->owner = record->profile.playerIndex;
            notice->facingRight = record->state.facingRight;
            // Her first rating lowers the damage down to a floor: rating 0 gives 11, rating 3
            // gives 8, and 5 or more gives 6.
            notice->damage = static_cast<float>(std::max(1, 6 - record->profile.ratings[0]) + 5);
            notice->noDamage = 1;
            notice->noBonus = 1;
            notice->knockDown = 1;
            notice->reaction = 2;
            notice->knockX = 0.0f;
            notice->knockY = 11.0f;
            // This comes to 3 * w + 19, so a heavier victim lands harder: weight 2 gives 25.
            notice->followDamage = static_cast<float>(2 * w + (w + 14) + 5);
            notice->launchRise = -3.7f;
            held->AddHitNotice(notice);
        }
    }
    // Counted by the gap's age and not by the timer, so cutting the timer short cannot skip a
    // drain. The age starts at 0 and rises after this call, so points go at ages 1, 61, 121 and so
    // on: six over a full run of 350 frames.
    if (gapAge % kDrainEvery == 1) {
        v.hitPoints -= 1.0f;
        PushGaugeTrail(held, v, 1.0f);
    }
    held->SetState(v);
}

// One frame of the gap, worked on a local t: shortening, mashing and the decided fight may lower
// it, then the exit is chosen, drawn and used, and t - 1 is stored. At 0 FollowUpAfterB may start
// a new swallow.
void KakutouCharaDosmel::RunGap(PlayerRecord* record) {
    if (gapTimer > 0) {
        int t = gapTimer;
        if (t == kShortenAt && PlayersInPlay() < 3) t -= kShortenBy;
        const PlayerRecord* held = PlayerAt(victim);
        if (held && t >= kMashFrom && t <= kMashTo) {
            // Each button is tested on its own, so pressing both on one frame takes off 6.
            for (std::int16_t button : {INPUT_A, INPUT_B})
                if (EdgeNow(held, button)) t = std::max(t - kMashStep, kExitChosen);
        }
        // A fight that is decided freezes everyone soon after: the last one
        // standing must not be left inside the gap, so its exit opens now.
        if (held && held->state.inPlay && t > kExitChosen && PlayersInPlay() < 2) t = kExitChosen;
        // ChooseExit has to run before the two calls below, since both read exitGap from this
        // frame on.
        if (t == kExitChosen) {
            Sound(kSoundGap);
            ChooseExit(record);
        }
        GapPictures(record, t);
        MoveVictim(record, t);
        gapTimer = static_cast<std::int16_t>(t - 1);
        // The cap keeps the counter inside its 16 bits.
        gapAge = static_cast<std::int16_t>(std::min(gapAge + 1, 30000));
    }
    // Outside the gap's block, so the throw's cooldown runs down whether or not a gap is open.
    if (throwCooldown > 0) --throwCooldown;
}

// --- The gap throw (action 56) -----------------------------------------------------------

void KakutouCharaDosmel::GapThrow(PlayerRecord* record, const MotionState& state) {
    OnThrowItem(record);
    // The throw's hook may have taken the object.
    if (!record->carried) return;
    FieldObject* o = record->carried.get();
    // A slide speed left in word 10 means she throws while still sliding. That raises the launch
    // level by one and multiplies the scaled damage by 1.1: a scaled 20 gives 30 instead of 28
    // with the fixed 8 added.
    const bool carriedOver = ScratchFloat(10) != 0.0f;
    int level = o->throwClass;
    if (carriedOver) ++level;
    o->dashThrow = carriedOver ? 1 : 0;
    const int rating = record->profile.ratings[3];
    const float speed = LaunchByLevel(rating, &state, level);
    ReleaseThrownObject(*o, state, state.facingRight ? speed : -speed, 0.0f);
    o->skyStrike = 1;  // into the gap
    o->owner = record->profile.playerIndex;
    o->throwLevel = static_cast<std::int16_t>(std::max(0, rating - state.boostThrow));
    o->attackId = GetAttackList()->NextId();
    const float scaled = ScaleByLevel(rating, state, static_cast<float>(o->power));
    o->damage = scaled * (carriedOver ? 1.1f : 1.0f) + 8.0f;
    o->effectSheet = record->effectSheet.get();
    // The object is filled in completely before it leaves the record, so the list receives it with
    // owner, attack id and damage already set.
    GetFieldObjectList()->Add(record->TakeCarried());
    Sound(kSoundSwing);
}

void KakutouCharaDosmel::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // The object's timings are copied into scratch words because the object leaves her hands
        // in mid-action while the end frame still depends on them. They are stored after
        // StartSlidingAction, as starting an action clears those words. With no object both are 0.
        const FieldObject* o = record->carried.get();
        const int n = o ? o->throwStart : 0, q = o ? o->throwRecovery : 0;
        jumpFromDash = StartSlidingAction(record, state, kGapThrow, kThrowAnimation) ? 1 : 0;
        scratch[1] = n;
        scratch[2] = q;
    }
    const int f = state.actionFrames, n = scratch[1], q = scratch[2];
    // With n = 10 and q = 5 the object leaves on frame 17 and the action ends on frame 35.
    if (f >= n + q + 20) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    if (f <= n) --state.animTick;  // the pose waits for the throw
    const roster::GroundSpeed v = roster::SlideSpeed(*this, state);
    if (!roster::GroundStep(*this, record, state, v.vx, v.vz, true)) return;
    if (f == 1) Sound(kSoundGap);
    // The carried test covers an action that has no object at this point; the move then runs on
    // without a throw.
    if (f == n + 7 && record->carried) GapThrow(record, state);

    if (f <= kPicturesClose) {
        EffectSheet* sheet = record->effectSheet.get();
        const bool right = state.facingRight != 0;
        GapLayer back;
        back.x = state.x + (right ? kThrowGapAhead : -kThrowGapAhead);
        back.y = state.y - kThrowGapRaise;
        back.z = state.z - 1.0f;
        if (f <= kPicturesUntil) {
            // The height is full from frame 6, while the width stays at 0.05 through frame 3 and
            // is full from frame 13. Frame 17 adds the closing layers, which shrink away over 10
            // frames.
            back.scaleY = std::min(0.1f + 0.15f * static_cast<float>(f), 1.0f);
            back.scaleX = std::min(0.05f + (f >= 4 ? 0.1f * static_cast<float>(f - 3) : 0.0f), 1.0f);
        } else {
            back.life = 10;
            back.fadeStart = 11;
            back.shrinkX = 0.1f;
        }
        GapLayer front = back;
        front.anim = 1;
        front.z = state.z + 1.0f;
        front.offsetX = right ? 31.0f : -31.0f;
        front.pivotX = front.pivotY = 0.0f;
        AddGapLayer(sheet, right, back);
        AddGapLayer(sheet, right, front);
    }
    // The list is searched on each frame from 18 to the end, because a slow object may leave later
    // than 18. While her object is in the list the cooldown is set back to 172, so it counts down
    // from the last frame it was seen here. The action lasts at least 20 frames, so the search
    // does run.
    if (f >= kCooldownFrom) {
        const std::int16_t own = record->profile.playerIndex;
        for (FieldObject* o = GetFieldObjectList()->head.next; o; o = o->next)
            if (o->skyStrike && o->owner == own) throwCooldown = kThrowCooldown;
    }
    record->SetState(state);
}

// --- Her computer player ----------------------------------------------------------------

std::uint16_t BattleCPUDosmel::UseHeldItem(std::int32_t*, PlayerRecord* record, PlayerRecord*) {
    // Empty hands answer before the draw, so no random number is used; with an object, each call
    // has a chance of one in 24 to press A.
    if (!record->carried) return 0;
    return roster::Draw(roster::OneIn(24)) ? roster::kWordA : 0;
}
