// lorvanthe's stance and spell, sovek's shots and seals, and their computer
// players.
#include "roster/lorvanthe_sovek.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/beam_objects.h"
#include "match/move_object_parts.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

// Runs two fighters' own moves as frame timelines: a call with a starting value sets the action
// up, calls with -1 tick it, and the frame number decides what is drawn, sounded or sent out.
// Lorvanthe's stance hands over to her spell on a B press. Sovek's cancel check seals a launched
// opponent and asks for the rising shot; AfterAction then counts from the victim's take-off until
// a beam falls, or drops the seal when sovek is launched or down himself. Values of one move live
// in scratch words, seals in the fighter object. The computer players answer with an action number
// or button words.
bool PressedNow(const std::int16_t* history, std::int16_t button) {
    return (history[0] & button) && !(history[1] & button);
}

// Looks for a fresh press in the newest three frames. Each frame is compared with the one before
// it, so the history must hold at least four entries, and a button held all through them does not
// count.
bool PressedWithin3(const std::int16_t* history, std::int16_t button) {
    for (int k = 0; k < 3; ++k)
        if ((history[k] & button) && !(history[k + 1] & button)) return true;
    return false;
}

// Alpha must lie in 0 to 255: the shift drops higher bits, so 256 would come out fully
// transparent. Both callers cap it with min first.
std::uint32_t WhiteWithAlpha(int alpha) { return static_cast<std::uint32_t>(alpha) << 24 | 0xFFFFFFu; }

void Play(int index) { GetSoundEffectBank()->PlayEffect(index, 0); }

// A sound started, or one stopped and the next started, on a frame of a move.
struct SoundCue {
    int frame;
    int stop;  // -1 none
    int play;
};

// Matches the frame exactly, so a cue sounds only if the move passes in that very frame. The stop
// comes before the start, which lets one sound replace another.
void PlayCues(std::span<const SoundCue> cues, int frame) {
    for (const SoundCue& cue : cues) {
        if (cue.frame != frame) continue;
        if (cue.stop >= 0) GetSoundEffectBank()->StopEffect(cue.stop);
        Play(cue.play);
    }
}

// --- lorvanthe ---------------------------------------------------------------------

constexpr int kStance = 60;
constexpr int kSpell = 56;
constexpr int kStanceAnimation = 41;
constexpr int kSpellAnimation = 42;
// The stance reads A and B from this frame; the countdown of an A press
// stands the player when it reaches its end.
constexpr int kStanceReadsFrom = 8;
// The press frame already counts 1, because the word is set to 0 and incremented in the same call.
// An A press at frame 10 therefore stands her at frame 15.
constexpr int kStanceCountdownEnd = 6;
// The spell's own sound, "lorvanthe00.wav" in the sound bank.
constexpr int kSpellSound = 40;

struct SpellTimeline {
    int glowUntil;  // one rising glow a frame up to this frame
    int rocksAt;
    int standAt;
};
// The rocks fall at 21 while the column still glows until 23, and the action then runs on to 31
// with nothing new sent out after the bursts of frame 24.
constexpr SpellTimeline kSpellTimeline = {23, 21, 31};

// The column of light: one-frame glows rising 6 a frame to 108 and
// brightening to full.
constexpr float kGlowRise = 6.0f;
constexpr float kGlowTop = 108.0f;
// Chosen to meet the rise: 18 steps of 6 give 108 and 18 steps of 14.166667 give 255, so the glow
// is at its top and at full brightness together, on frame 17.
constexpr float kGlowBrightening = 14.166667f;

// The spell's bursts of light above the player (offsets from its feet).
struct SpellBurst {
    int frame, anim;
    float dy, dz;
    int life, fadeStart;
    float scale, growth;
};
constexpr SpellBurst kSpellBursts[] = {
    {21, 7, -108, 0, 12, 0, 0.2f, 0.08f},
    {24, 1, -108, -1, 20, 8, 1.0f, 0.0f},
    {24, 5, -108, -1, 48, 20, 1.0f, 0.0f},
};

// --- sovek -------------------------------------------------------------------------

constexpr int kShot = 60;
constexpr int kRisingShot = 55;
constexpr int kShotAnimation = 41;
constexpr int kRisingShotAnimation = 42;

struct ShotTimeline {
    int arrowAt, standAt;
};
constexpr ShotTimeline kGroundShot = {13, 45};
constexpr ShotTimeline kRising = {12, 31};
constexpr SoundCue kGroundShotSounds[] = {
    {1, -1, 42},   // "sovek00.wav"
    {14, 42, 43},  // "sovek01.wav"
};
// Here the second sound comes one frame before the arrow (11 against 12); in the ground shot it
// comes one frame after it (14 against 13).
constexpr SoundCue kRisingShotSounds[] = {
    {1, -1, 42},
    {11, 42, 43},
};

// The seal fires this many frames into the sealed player's jump (the
// take-off frame counts 1); its mark then lingers, as it does when sovek
// is struck off.
constexpr int kSealFiresAt = 32;
constexpr int kMarkLingers = 15;
// Alpha gained per frame of age: 0 on the seal's first frame, full at age 17 (15 * 17 = 255).
constexpr int kMarkAlphaStep = 15;
constexpr std::int16_t kSealAgeCap = 30000;

// The three rings of the seal's mark, flattened onto the floor: one still,
// two turning against each other by a degree a frame.
struct MarkRing {
    int anim;
    int turn;  // +1, -1 or 0
};
constexpr MarkRing kSealMark[] = {
    {9, 0},
    {10, +1},
    {11, -1},
};
constexpr float kMarkFlatten = 0.34f;
constexpr float kMarkPivot = 62.0f;
constexpr float kMarkDepth = -4.0f;

// The ground shot is asked for only on a target this level in depth.
constexpr roster::Band kShotLane = {-14, 14};

constexpr int kLaunched = 31;
constexpr int kDown = 33;
constexpr int kTakeOff = 5;

}  // namespace

// === lorvanthe ========================================================================

KakutouCharaLorvanthe::KakutouCharaLorvanthe() {
    for (std::int32_t& word : scratch) word = 0;
}

float KakutouCharaLorvanthe::VerticalStep(int airFrame, float verticalSpeed, int holdFrames) {
    return FloatyVerticalStep(airFrame, verticalSpeed, holdFrames);
}

float KakutouCharaLorvanthe::AirControl(const std::int16_t* history, float xSpeed, float verticalSpeed,
                                        float depthSpeed, int keep) {
    return WideAirControl(history, xSpeed, verticalSpeed, depthSpeed, keep);
}

int KakutouCharaLorvanthe::CheckDownDownCommand(PlayerRecord* record, const MotionState& state,
                                                const std::int16_t* history, int requested) {
    return DownDownEmptyHanded(record, state, history, requested);
}

// B is tested before the countdown runs, so it wins over an A press on the same frame and can
// still cast while a countdown is under way. A second A press starts the countdown again from 0.
void KakutouCharaLorvanthe::DownDownSpecial(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        StartSlidingAction(record, state, kStance, kStanceAnimation);
        // -1 means no countdown; 0 would already be a running one, so the word must be set at each
        // start.
        scratch[1] = -1;
    }
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    if (state.actionFrames >= kStanceReadsFrom) {
        if (PressedNow(history, INPUT_A)) scratch[1] = 0;
        if (PressedNow(history, INPUT_B)) {
            // SpecialMove56 reads its state back from the record, so this frame's ticked state has
            // to be stored first. The return afterwards keeps the stance's local copy from
            // overwriting the spell's.
            record->SetState(state);
            SpecialMove56(record, kSpell, GetPlayerManager()->players.get());
            return;
        }
    }
    if (scratch[1] != -1 && ++scratch[1] >= kStanceCountdownEnd) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    const roster::GroundSpeed slide = roster::SlideSpeed(*this, state);
    if (roster::GroundStep(*this, record, state, slide.vx, slide.vz, true)) record->SetState(state);
}

// Any value of a other than -1 begins the spell, which is how the stance enters it directly. There
// is no ground step here, so she keeps her place for the whole spell.
void KakutouCharaLorvanthe::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAction(state);
        state.action = kSpell;
        state.animId = kSpellAnimation;
        state.vulnerable = 1;
    }
    const int f = state.actionFrames;
    if (f >= kSpellTimeline.standAt) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    record->SetState(state);
    EffectSheet* sheet = record->effectSheet.get();
    const bool facing = state.facingRight != 0;
    if (f <= kSpellTimeline.glowUntil) {
        // Counted from 1, so that frame 0 already shows a glow 6 above her feet with alpha 14.
        const int n = f + 1;
        const float h = std::min(kGlowRise * static_cast<float>(n), kGlowTop);
        const int alpha = std::min(hm::Trunc(kGlowBrightening * static_cast<float>(n)), 255);
        moveobj::AddEffect(sheet, facing, state.x, state.y - h, state.z - 1.0f,
                           {.anim = 1, .life = 1, .fadeStart = 1, .colour = WhiteWithAlpha(alpha)});
    }
    if (f == kSpellTimeline.rocksAt) moveobj::DropLorvantheRocks(record->profile.playerIndex);
    for (const SpellBurst& b : kSpellBursts) {
        if (b.frame != f) continue;
        moveobj::AddEffect(sheet, facing, state.x, state.y + b.dy, state.z + b.dz,
                           {.anim = b.anim, .life = b.life, .fadeStart = b.fadeStart, .scaleX = b.scale,
                            .scaleY = b.scale, .scaleVelocityX = b.growth, .scaleVelocityY = b.growth});
    }
    if (f == kSpellTimeline.rocksAt) Play(kSpellSound);
}

// === sovek ============================================================================

KakutouCharaSovek::KakutouCharaSovek() {
    for (std::int32_t& word : scratch) word = 0;
}

int KakutouCharaSovek::CheckDownDownCommand(PlayerRecord* record, const MotionState& state,
                                            const std::int16_t* history, int requested) {
    return DownDownEmptyHanded(record, state, history, requested);
}

// The arrow's attack id is drawn when the action starts and kept in word 1 until frame 13. If
// GroundStep returns false the call ends there, with no state stored and no arrow or sound for
// that frame.
void KakutouCharaSovek::DownDownSpecial(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        StartSlidingAction(record, state, kShot, kShotAnimation);
        scratch[1] = GetAttackList()->NextId();
    }
    const int f = state.actionFrames;
    if (f >= kGroundShot.standAt) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    const roster::GroundSpeed slide = roster::SlideSpeed(*this, state);
    if (!roster::GroundStep(*this, record, state, slide.vx, slide.vz, true)) return;
    record->SetState(state);
    if (f == kGroundShot.arrowAt)
        moveobj::ShootSovekShot(record->profile.playerIndex, static_cast<std::int16_t>(scratch[1]));
    PlayCues(kGroundShotSounds, f);
}

void KakutouCharaSovek::SpecialMove55(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        BeginAction(state);
        state.action = kRisingShot;
        state.animId = kRisingShotAnimation;
        state.vulnerable = 1;
        scratch[1] = GetAttackList()->NextId();
    }
    const int f = state.actionFrames;
    if (f >= kRising.standAt) {
        roster::StandAtEnd(*this, record, state);
        return;
    }
    record->SetState(state);
    PlayCues(kRisingShotSounds, f);
    if (f == kRising.arrowAt)
        moveobj::RaiseSovekBeam(record->profile.playerIndex, static_cast<std::int16_t>(scratch[1]));
}

// This check has a side effect: a return of 55 means the seal is already set, so it must not be
// called merely to probe. Only the flag is written, so a player sealed earlier keeps the age and
// take-off count already running.
int KakutouCharaSovek::CheckCancelCommand(PlayerRecord* record, const MotionState& state,
                                          const std::int16_t* history) {
    if (state.airborne || record->carried || state.partner != -1 || state.attackCooldown > 0) return -1;
    // Up has to be down now, while the B press may be up to two frames old, so the two need not
    // fall on the same frame.
    if (!(history[0] & INPUT_UP) || !PressedWithin3(history, INPUT_B)) return -1;
    const std::int16_t side = record->profile.playerIndex;
    PlayerManager* manager = GetPlayerManager();
    for (int j = 0; j < kPlayerCount; ++j) {
        CharaProfile profile;
        MotionState other;
        manager->GetProfile(&profile, j);
        manager->GetState(&other, j);
        // Three tests together tie the victim to sovek: it is in the launched action, he was its
        // last attacker, and his own state lists it as struck.
        if (profile.playerIndex == side || other.action != kLaunched || other.lastAttacker != side) continue;
        if (!state.struck[j]) continue;
        sealed[j] = 1;
        return kRisingShot;
    }
    return -1;
}

void KakutouCharaSovek::DrawSealMark(PlayerRecord* record, const MotionState& s, int i, int life) const {
    CollisionBody probe;
    // Probes 1000 downward from the player's position, so the mark still shows while the player is
    // in the air. When no floor is met, nothing is drawn.
    MakeMoveQuery(probe, {s.x, s.y, s.z}, {0.0f, 1000.0f, 0.0f});
    probe.tall = 1;
    if (!GetStageSet()->HitFloors(probe)) return;
    const float age = static_cast<float>(sealAge[i]);
    const std::uint32_t colour = WhiteWithAlpha(std::min(kMarkAlphaStep * sealAge[i], 255));
    for (const MarkRing& ring : kSealMark) {
        const float turn = static_cast<float>(ring.turn);
        // A mark of life 1 is redrawn every frame and turns through the angle taken from its age;
        // the spin keeps the same one-degree turn going during the 15 frames of the last mark.
        // Depth 0.0f is the floor height, not the player's own, and the fixed facing stops the
        // rings mirroring with the player.
        moveobj::AddEffect(record->effectSheet.get(), true, s.x, 0.0f, s.z + kMarkDepth,
                           {.anim = ring.anim, .life = life, .fadeStart = 1, .scaleX = 1.0f, .scaleY = kMarkFlatten,
                            .spin = turn * moveobj::kDegree, .angle = turn * age * moveobj::kDegree,
                            .pivotX = ring.turn ? kMarkPivot : 0.0f, .pivotY = ring.turn ? kMarkPivot : 0.0f,
                            .order = ring.turn ? 1 : 0, .colour = colour, .flip = 1, .lowerLayer = 1});
    }
}

// Runs for every seal each frame, whatever sovek is doing. The order inside the loop matters: draw
// and fire with the current counts, then advance them, then clear, so that a cleared seal starts
// again from 0.
void KakutouCharaSovek::AfterAction(PlayerRecord* record) {
    const int own = record->state.action;
    const bool struckOff = own == kLaunched || own == kDown;
    PlayerManager* manager = GetPlayerManager();
    for (int i = 0; i < kPlayerCount; ++i) {
        if (!sealed[i]) continue;
        MotionState s;
        manager->GetState(&s, i);
        // Only the first take-off starts the count. With take-off on frame T the test below sees 1
        // on T, 2 on T+1 and 32 on T+31, which is when the beam falls.
        if (sealTrigger[i] == 0 && s.action == kTakeOff) sealTrigger[i] = 1;
        const bool fires = sealTrigger[i] >= kSealFiresAt;
        // The last mark must outlive the seal, since no later frame redraws it.
        DrawSealMark(record, s, i, fires || struckOff ? kMarkLingers : 1);
        if (fires) moveobj::DropSovekBeam(record->profile.playerIndex, i);
        // A seal on a player who never jumps ages for the whole match: held
        // short of the counter's end, so its mark never turns transparent.
        if (sealAge[i] < kSealAgeCap) ++sealAge[i];
        if (sealTrigger[i] != 0) ++sealTrigger[i];
        // If both happen on one frame the beam has already been dropped above, so the seal still
        // fires.
        if (fires || struckOff) {
            sealed[i] = 0;
            sealAge[i] = 0;
            sealTrigger[i] = 0;
        }
    }
    KakutouChara::AfterAction(record);
}

// === the computer players ================================================================

std::uint16_t BattleCPULorvanthe::DownDownSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord*) {
    if (roster::EmptyHanded(record) && roster::Draw(roster::OneIn(60))) *action = kStance;
    return 0;
}

// B is drawn first, so A's real chance is 79/80 of 1/40. The stance ignores either word before
// frame 8.
std::uint16_t BattleCPULorvanthe::Steer60Hook(std::int32_t*, PlayerRecord*, PlayerRecord*) {
    if (roster::Draw(roster::OneIn(80))) return roster::kWordB;
    if (roster::Draw(roster::OneIn(40))) return roster::kWordA;
    return 0;
}

// Repeats the victim tests of CheckCancelCommand, but for the current target only, and returns the
// buttons that check looks for.
std::uint16_t BattleCPUSovek::AttackHook4(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    const MotionState& own = record->state;
    if (!roster::EmptyHanded(record) || !roster::Unpaired(own) || own.airborne) return 0;
    const PlayerRecord* aim = TargetRecord(players);
    if (!aim) return 0;
    const std::int16_t side = aim->profile.playerIndex;
    if (aim->state.action != kLaunched || aim->state.lastAttacker != record->profile.playerIndex) return 0;
    // The index is used on the struck array, so its range is checked first.
    if (side < 0 || side >= kPlayerCount || !own.struck[side]) return 0;
    return roster::kWordUp | roster::kWordB;
}

std::uint16_t BattleCPUSovek::DownDownSpecialHook(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    const PlayerRecord* aim = TargetRecord(players);
    if (!roster::EmptyHanded(record) || !aim) return 0;
    const MotionState& own = record->state;
    if (!roster::InBand(own, aim->state, kShotLane) || !roster::Open(aim->state)) return 0;
    const bool window = roster::Within(roster::ForwardOffset(own, aim->state), 90.0f, 1000.0f);
    // The draw stands before the distance test, so one is taken even when the target is out of
    // range.
    if (roster::Draw(roster::Odd()) && window) *action = kShot;
    return 0;
}
