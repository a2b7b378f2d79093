// The level tables the behaviours turn ratings into strengths and speeds
// with, and the per-frame bookkeeping of points and the hit-point trail.
#include <algorithm>

#include "chara/chara_behaviour.h"
#include "match/player_manager.h"

namespace {

// Entries by level index 0..7; an index beyond the last uses `beyond`.
constexpr std::int16_t kAttackPoints[8] = {13, 11, 9, 7, 6, 5, 4, 3};
// Used from index 8 up. The float tables below hold their last entry instead, by way of Last.
constexpr std::int16_t kAttackPointsBeyond = 2;
constexpr float kThrowScale[8] = {2.0f, 1.75f, 1.5f, 1.25f, 1.0f, 0.8f, 0.6f, 0.5f};
constexpr float kDefenceDivisor[8] = {3.0f, 2.75f, 2.5f, 2.3f, 2.15f, 2.0f, 1.9f, 1.8f};
// Throw speeds for j = -3 .. 7; any other j is the slowest.
constexpr float kLaunchSpeed[11] = {21.0f, 17.5f, 15.0f, 12.5f, 11.0f, 9.0f, 7.5f, 6.5f, 6.0f, 5.5f, 4.5f};
constexpr float kLaunchSpeedOther = 3.0f;

constexpr int kTrailDelay = 60;
constexpr int kComboWindow = 40;   // frames within which points add to the shown run
constexpr int kPointsShownFor = 120;

// Limits only the upper end. A negative i would pass through, so callers hand in LevelIndex's
// result, which is never below 0.
int Last(int i, int count) { return i < count ? i : count - 1; }

}  // namespace

int CharaBehaviour::LevelIndex(int rating, std::int16_t boost) const {
    // A lower index is the stronger level, so the burst counter and the boost both improve it:
    // rating 3 with a burst of 1 and a boost of 1 gives index 1.
    const auto i = static_cast<std::int16_t>(rating - burstCounter - boost);
    return i < 0 ? 0 : i;
}

std::int16_t CharaBehaviour::AttackPointsB(int rating, const MotionState& state, int base, int strong) const {
    const int i = LevelIndex(rating, state.boostAttack);
    const int entry = i < 8 ? kAttackPoints[i] : kAttackPointsBeyond;
    // Rating 2 without burst or boost takes entry 9, so a base of 10 gives 19, or 21 when `strong`
    // is 0.
    return static_cast<std::int16_t>(base + entry + (strong == 0 ? 2 : 0));
}

std::int16_t CharaBehaviour::AttackPointsA(int rating, const MotionState& state, int base, int strong) const {
    return AttackPointsB(rating, state, base, strong);
}

float CharaBehaviour::ScaleByLevel(int rating, const MotionState& state, float value) const {
    return value * kThrowScale[Last(LevelIndex(rating, state.boostThrow), 8)];
}

float CharaBehaviour::DivideByLevel(int rating, const MotionState& state, float value) const {
    // Zero has to leave here, or the lower limit below would turn a harmless box into 1 point of
    // damage.
    if (value == 0.0f) return value;
    // At index 0 a value of 20 becomes about 6.7, while 1.5 would become 0.5 and is raised to 1.
    const float divided = value / kDefenceDivisor[Last(LevelIndex(rating, state.boostDefence), 8)];
    return divided < 1.0f ? 1.0f : divided;
}

float CharaBehaviour::LaunchByLevel(int rating, const MotionState* state, int step) const {
    // LevelIndex stops at 0, so only `step` can bring j below it. Rating 1 with step 3 gives j =
    // -2 and a speed of 17.5.
    const int j = LevelIndex(rating, state ? state->boostThrow : std::int16_t{0}) - step;
    return j >= -3 && j <= 7 ? kLaunchSpeed[j + 3] : kLaunchSpeedOther;
}

// --- The hit-point gauge trail ----------------------------------------------

void CharaBehaviour::PushGaugeTrail(PlayerRecord* record, const MotionState& state, float amount) {
    if (!record) return;
    // A hit of 30 that leaves -10 hit points adds a segment of 20. If the player was already below
    // 0 before the hit, the sum is negative and no segment is added.
    if (state.hitPoints < 0.0f) {
        amount += state.hitPoints;  // only what the gauge still showed
        if (amount < 0.0f) return;
    }
    GaugeTrailSegment segment;
    segment.amount = amount;
    segment.delay = kTrailDelay;
    segment.released = 0;
    // Takes the opposite shade of the newest segment, so that neighbouring hits can be told apart;
    // the first one gets 1.
    segment.shade = record->gaugeTrail.empty() ? 1 : !record->gaugeTrail.back().shade;
    record->gaugeTrail.push_back(segment);
}

void CharaBehaviour::TickGaugeTrail(PlayerRecord* record, MotionState& state) {
    auto& trail = record->gaugeTrail;
    const int action = state.action;
    // The mark is not taken back here, so a released segment goes on draining when the player
    // leaves the calm action.
    if (action == 0 || action == 6 || action == 9 || action == 33)
        for (GaugeTrailSegment& segment : trail) segment.released = 1;
    bool drained = false;
    // Stopping at the first unreleased segment is enough: a release marks the whole list, and new
    // segments join at the back. Each released segment counts its delay down even while an older
    // one drains. A lone segment of 10 first shrinks on tick 60 and is gone on tick 69.
    for (auto it = trail.begin(); it != trail.end() && it->released;) {
        --it->delay;
        if (!drained && it->delay <= 0) {
            drained = true;  // one segment drains a frame, the oldest ready one
            it->amount -= 1.0f;
            if (it->amount <= 0.0f) {
                // erase gives the next segment, so the step at the loop's end must be skipped.
                // `drained` stays set, and that next segment only counts down this frame.
                it = trail.erase(it);
                continue;
            }
        }
        ++it;
    }
    record->SetState(state);
}

// --- Points -------------------------------------------------------------------

void CharaBehaviour::UpdateCombo(PlayerRecord* record, MotionState& state) {
    // An age of 0 means no run is shown. Ageing comes before the new points, so that a fresh run
    // leaves this frame with age 1.
    if (state.pointsAge != 0) {
        ++state.pointsAge;
        if (state.pointsAge >= kPointsShownFor) {
            state.pointsShown = 0;
            state.pointsAge = 0;
        }
    }
    if (state.pendingPoints != 0) {
        // A product of 0 or less means nothing was shown or the sign changed, and both start a new
        // run. With 5 shown and 3 pending, age 39 shows 8 and age 40 shows 3.
        const bool newRun = state.pointsAge >= kComboWindow || state.pointsShown * state.pendingPoints <= 0;
        state.pointsShown = static_cast<std::int16_t>(newRun ? state.pendingPoints
                                                             : state.pointsShown + state.pendingPoints);
        // The match total takes the points whether or not the shown run starts over.
        state.matchPoints = static_cast<std::int16_t>(state.matchPoints + state.pendingPoints);
        state.pointsAge = 1;
        // Cleared so that the same points are not counted again next frame.
        state.pendingPoints = 0;
    }
    record->SetState(state);
}
