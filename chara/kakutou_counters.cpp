// The fighting base's per-frame counters, poison, weakness, burst, tint,
// wall crashes and its level tunings.
#include <algorithm>
#include <cstdlib>

#include "chara/behaviour_steps.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"

namespace {

// Stops short of the 32767 an int16 can hold, so a counter that runs on for long stays put instead
// of wrapping to a negative value.
constexpr std::int16_t kCounterCap = 30000;
constexpr int kPoisonTick = 225;
constexpr int kActionKnockedOut = 61;
constexpr float kRunSpeeds[8] = {5.6f, 5.2f, 4.8f, 4.4f, 4.2f, 3.9f, 3.6f, 3.0f};
constexpr float kDegree = 3.14159f / 180.0f;

void CountUp(std::int16_t& counter) {
    if (counter < kCounterCap) ++counter;
}

std::uint32_t Channel(std::uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

}  // namespace

// Works on the caller's state and writes no record itself. Only counters below their cap move, so
// an action held for long keeps reading 30000.
void KakutouChara::TickCounters(MotionState& state) {
    CountUp(state.actionFrames);
    CountUp(state.animTick);
    // The count rests only while downFrames is -1 and downHits is 0; with a hit counted, -1 moves
    // on to 0 and upward.
    if (state.downFrames != -1 || state.downHits != 0) CountUp(state.downFrames);
    if (state.attackCooldown > 0) --state.attackCooldown;
    if (poisonFrames > 0) {
        --poisonFrames;
        // The pulse is read in periods of 20 and 60 frames: it turns over
        // every 60, so a poison kept up for long never runs it past its type.
        poisonPulse = static_cast<std::int16_t>((poisonPulse + 1) % 60);
        // Tested after the decrement, so a full 720 frames of poison cost one point each at 676,
        // 451, 226 and 1, four in all. No check for a knock-out is made here.
        if (poisonFrames % kPoisonTick == 1) {
            state.hitPoints -= 1.0f;
            ++poisonTrail;  // the gauge trail gets it after the action
        }
    }
    // Stands outside the branch above so that it also catches the frame on which the poison runs
    // out; the next poison then starts its pulse from 0.
    if (poisonFrames <= 0) poisonPulse = 0;
    if (weakFrames > 0) --weakFrames;
}

// The base runs first and the state is fetched after it, so what the base wrote to the record is
// kept when this copy is written back at the end.
void KakutouChara::AfterAction(PlayerRecord* record) {
    CharaBehaviour::AfterAction(record);
    MotionState state;
    record->GetState(&state);
    EffectManager* effects = GetEffectManager();
    for (; poisonTrail > 0; --poisonTrail) PushGaugeTrail(record, state, 1.0f);
    if (weakFrames != 0) {
        const float y = state.y - 62.0f + static_cast<float>(hm::rand() % 20);
        const float x = state.x + 24.0f - static_cast<float>(hm::rand() % 48);
        effects->Spawn(14, x, y, state.z + 14.0f, state.facingRight, -1, 0, 0);
    }
    // Two puffs whenever the pulse stands at 0, 20 or 40, each 23 left to 24 right of the player.
    if (poisonFrames > 0 && poisonPulse % 20 == 0)
        for (int k = 0; k < 2; ++k) {
            const float x = state.x + 24.0f - static_cast<float>(hm::rand() % 48);
            const float y = state.y - 51.0f + static_cast<float>(hm::rand() % 24);
            effects->Spawn(15, x, y, state.z + 14.0f, state.facingRight, -1, 0, 0);
        }
    const int charges = record->profile.rosterIndex == 17 ? 3 : 2;
    // The burst waits until the current action is 12 frames old. Until then the counter is left as
    // it is, so the charge is not lost, only delayed.
    if (burstCounter != 0 && state.actionFrames >= 12 && burstCounter >= charges && !OutOfTheFight(state)) {
        AttackList* list = GetAttackList();
        // This id goes into both the player's last attack and the box's follow list, while the box
        // draws a second one as its own. The two calls must stay separate.
        const std::int16_t id1 = list->NextId();
        state.hitStatus = 3;
        state.lastAttackId = id1;
        auto* box = new AttackBox;
        box->damage = 52.0f;
        box->vulnerableBonus = 18.0f;
        box->knockDown = 1;
        box->reaction = 4;
        box->kind = 8;
        box->followIds[0] = id1;
        box->wrapper = 1;
        box->noBonus = 1;
        box->attackId = list->NextId();
        box->owner = record->profile.playerIndex;
        box->facingRight = state.facingRight;
        // The box leans one unit to a side: left for animation 17 facing left or 18 facing right,
        // otherwise right. At x 100 it spans 51 to 147 or 53 to 149.
        const bool back = (state.animId == 17 && !state.facingRight) || (state.animId == 18 && state.facingRight);
        const float n = back ? -1.0f : 1.0f;
        box->x0 = state.x - 48.0f + n;
        box->x1 = state.x + 48.0f + n;
        box->y0 = box->y1 = state.y - 48.0f;
        box->z0 = state.z - 18.0f;
        box->z1 = state.z + 17.0f;
        box->knockX = 1.0f;
        box->knockY = -8.5f;
        box->sparkKind = 0;
        list->Add(box);

        auto* ring = new SpriteEffect;
        ring->x = state.x;
        ring->y = state.y - 32.0f;
        ring->z = state.z;
        ring->animIndex = 21;
        ring->flip = state.facingRight;
        ring->life = 36;
        ring->fadeStart = 15;
        ring->transform->scaleX = ring->transform->scaleY = 0.1f;
        ring->transform->pivotX = ring->transform->pivotY = 62.0f;
        ring->transform->angle = static_cast<float>(hm::rand() % 360);
        ring->scaleVelocity[0] = ring->scaleVelocity[1] = 0.15f;
        ring->scaleCap[0] = ring->scaleCap[1] = 1.2f;
        ring->spin = static_cast<float>(hm::rand() % 8 - 4) * kDegree;
        effects->Add(ring);
        // Spends all charges at once; without this the burst would fire again on the next frame.
        burstCounter = 0;
        GetSoundEffectBank()->PlayEffect(30, 0);
    }
    record->SetState(state);
}

// The flash is worked out first and kept in its own array, because the poison then mixes half of
// it into its own colour. Both read timers that other methods set.
void KakutouChara::UpdateTint(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    // Only a colour the flash or the poison put on (the additive colour
    // operation) is taken off when they are over: a tint that the action
    // itself set this frame (a fade, a vanishing move) is left as it is.
    const bool ownColour = state.colourOp == 7;
    const auto plain = [&state] {
        state.tint = 0xFFFFFFFF;
        state.flashColour = 0;
        state.colourOp = 0;
    };
    if (state.flashTimer == 60) GetSoundEffectBank()->PlayEffect(15, 0);
    // A knocked-out player fades out: its handler's alpha stays over
    // whatever colour the flash and the poison give.
    const bool fading = state.action == kActionKnockedOut;
    // Saved before the flash and poison write full alpha into the tint; taken later it would
    // always be opaque.
    const std::uint32_t fade = state.tint & 0xFF000000u;
    std::uint32_t flash[3] = {0, 0, 0};  // red, green, blue
    if (state.flashTimer != 0) {
        const int g = 60 - state.flashTimer;
        int add;
        float f;
        // A flash from 60 brightens to white-hot and fades: the added light climbs from 1 to 105
        // at step 4, is 130 at step 5 and gone by step 10, after which the colour dims by 0.02 a
        // frame. A timer set to 21 enters at step 39, with factor 0.4, and so skips the bright
        // part.
        if (g <= 4) {
            add = 26 * g + 1;
            f = static_cast<float>(g + 1) * 0.2f;
        } else if (g <= 9) {
            add = 260 - 26 * g;
            f = 1.0f;
        } else {
            add = 0;
            f = 1.0f - static_cast<float>(g - 9) * 0.02f;
        }
        for (int c = 0; c < 3; ++c) {
            const float v = f * static_cast<float>(static_cast<int>(Channel(state.flashColour, 16 - 8 * c)) + add);
            flash[c] = static_cast<std::uint32_t>(std::min(255, std::max(0, hm::Trunc(v))));
        }
        state.tint = 0xFF000000u | flash[0] << 16 | flash[1] << 8 | flash[2];
        state.colourOp = 7;
        --state.flashTimer;
    } else if (ownColour) {
        plain();
    }
    if (poisonFrames > 0) {
        int q = poisonPulse % 60;
        // Folds the pulse into a triangle, 0 up to 30 and back, which scales to 0 to 255. At the
        // peak without a flash the tint is red 76, green 0, blue 178.
        if (q >= 30) q = 60 - q;
        const float h = static_cast<float>(hm::Trunc(static_cast<float>(q) * 8.5f));
        const auto part = [](float v) { return static_cast<std::uint32_t>(std::min(255, hm::Trunc(v))); };
        const std::uint32_t red = part(static_cast<float>(flash[0]) * 0.5f + h * 0.3f);
        const std::uint32_t green = part(static_cast<float>(flash[1]) * 0.5f);
        const std::uint32_t blue = part(static_cast<float>(flash[2]) * 0.5f + h * 0.7f);
        state.tint = 0xFF000000u | red << 16 | green << 8 | blue;
        state.colourOp = 7;
    } else if (state.flashTimer == 0 && ownColour) {
        plain();
    }
    if (fading) state.tint = fade | (state.tint & 0x00FFFFFFu);
    record->SetState(state);
}

// The cooldown is counted down by TickCounters and the flash by UpdateTint, each on its own.
void KakutouChara::StartFlash(MotionState& state) {
    state.attackCooldown = 21;
    state.flashColour = 0xFF0000;
    state.flashTimer = 21;
}

// Changes only the caller's state, which the caller must write back. The trail gets the full cost
// even when KeepAlive lifts the result: 1 point less 5 is -4, kept at 0.1, with 5 in the trail.
// KeepAlive applies even when the crash was not armed.
void KakutouChara::WallCrash(PlayerRecord* record, MotionState& state, bool keepAlive, bool flash, bool light) {
    if (state.wallCrashArmed) {
        state.wallCrashArmed = 0;
        const float cost = light ? 2.0f : 5.0f;
        state.hitPoints -= cost;
        PushGaugeTrail(record, state, cost);
        if (flash) StartFlash(state);
        GetSoundEffectBank()->PlayEffect(16, 0);
    }
    if (keepAlive) KeepAlive(state);
}

void KakutouChara::KeepAlive(MotionState& state) {
    constexpr float kLeastKept = 0.1f;
    if (state.hitPoints < kLeastKept) state.hitPoints = kLeastKept;
}

void KakutouChara::FollowCarried(PlayerRecord* record) {
    CharaBehaviour::FollowCarried(record);
    // A smoking object poisons whoever holds it.
    constexpr std::int16_t kHeldPoison = 720;
    const FieldObject* held = record->carried.get();
    // Set, not added, so holding on never stacks poison; after letting go the player still has up
    // to 720 frames of it.
    if (held && held->smokeTimer != 0 && record->profile.rosterIndex != kPoisonProofRoster) poisonFrames = kHeldPoison;
}

std::int16_t KakutouChara::ReviveTime(int rating, const MotionState& state, int) {
    return static_cast<std::int16_t>(LevelIndex(rating, state.boostDefence) * 24 + 18);
}

// A lower index is faster. Poison moves it two places down after the step is taken off, no further
// than the last entry: 6 becomes 7, speed 3.0. One place above the table gives 6.0, and anything
// else outside it 0.
float KakutouChara::RunSpeed(PlayerRecord*, int rating, const MotionState& state, int step) {
    int j = LevelIndex(rating, state.boostSpeed) - step;
    if (poisonFrames > 0) j = std::min(j + 2, 7);
    if (j == -1) return 6.0f;
    if (j < 0 || j > 7) return 0.0f;
    return kRunSpeeds[j];
}

std::int16_t KakutouChara::JumpStartup(PlayerRecord*, int rating, const MotionState& state, int step) {
    // The floor at 0 keeps the startup at 3 frames or more; index 4 with step 1 gives 6.
    return static_cast<std::int16_t>(std::max(LevelIndex(rating, state.boostSpeed) - step, 0) + 3);
}

// Each call advances riseFrames, so it must run once per air frame. Gravity of 0.22 sets in only
// after riseFrames passes 5.
float KakutouChara::LaunchStep(int airFrame, float vy, int held) {
    const float e = held == 2 ? 1.0f : held > 3 ? 4.0f : static_cast<float>(held);
    float r = riseFrames > 5 ? vy + 0.22f : vy;
    // The release scaling happens once per rise, at frame 5 or when the rise reaches the hold,
    // whichever comes first; either flag blocks the other. A hold of 3 multiplies by 0.8 at frame
    // 3, a hold of 8 by 0.9 at frame 5.
    if (riseFrames == 5 && !riseFifthScaled && !riseHoldScaled) {
        riseFifthScaled = 1;
        r *= 0.5f + 0.1f * e;
    }
    if (riseFrames == held && !riseFifthScaled && !riseHoldScaled) {
        riseHoldScaled = 1;
        r *= 0.5f + 0.1f * e;
    }
    r = std::min(r, 15.0f);
    if (airFrame == 0 && riseFrames != 0) r *= 0.7f + 0.5f * e;
    CountUp(riseFrames);
    return r;
}

float KakutouChara::VerticalStep(int airFrame, float vy, int held) { return LaunchStep(airFrame, vy, held); }

float KakutouChara::FloatyVerticalStep(int airFrame, float vy, int held) {
    // The hold weighs in whole, however long: no cap at 4 as in the base rule.
    const float e = held == 2 ? 1.0f : static_cast<float>(held);
    float r = riseFrames > 5 ? vy + 0.15f : vy;
    if (!riseFifthScaled && !riseHoldScaled) {
        // Frame 5 wins when the hold is also 5, giving 0.935. A hold of 3 gives 0.805 at frame 3,
        // and one of 8 gives 1.34 at frame 5, which speeds the rise up.
        if (riseFrames == 5) {
            riseFifthScaled = 1;
            r *= 0.26f + 0.135f * e;
        } else if (riseFrames == held) {
            riseHoldScaled = 1;
            r *= 0.40f + 0.135f * e;
        }
    }
    r = std::min(r, 15.0f);
    if (airFrame == 0 && riseFrames != 0) r *= 0.7f + 0.5f * e;
    CountUp(riseFrames);
    return r;
}

namespace {

// The drift is held within 2.7 either way, within the diagonal jump's
// 2.1195 while the player also drifts in depth.
float WideLimit(float vx, float vz) {
    const float limit = vz == 0.0f ? 2.7f : 2.1195f;
    return std::clamp(vx, -limit, limit);
}

}  // namespace

// Negative vy is upward, so steering opens only once the rise has slowed enough. Without `keep`
// the drift is cut to 1.35 even when no direction is held. The history must not be null here.
float KakutouChara::WideAirControl(const std::int16_t* history, float vx, float vy, float vz, int keep) const {
    const bool left = history[0] & INPUT_LEFT, right = history[0] & INPUT_RIGHT;
    if (keep) {
        if (vy > -2.8f) {
            if (left) vx -= 0.22f;
            if (right) vx += 0.22f;
            vx = WideLimit(vx, vz);
        }
    } else if (vy > -3.7f) {
        if (left) vx -= 0.22f;
        if (right) vx += 0.22f;
        vx = std::clamp(vx, -1.35f, 1.35f);
    }
    // The vertical step has counted the rise to 1 after its first call, so this bounds the speed
    // carried into the jump even while it rises too fast to steer.
    if (riseFrames == 1) vx = WideLimit(vx, vz);
    return vx;
}

// The fighters steer in the air as the runners do.
float KakutouChara::AirControl(const std::int16_t* history, float vx, float vy, float, int keep) {
    // A null history counts as no direction held, and the depth speed plays no part.
    return charastep::AirControl(history ? history[0] : 0, vx, vy, keep != 0);
}
