// One player's record: construction, the input history, the recent-hit
// ring, the draw transform and the carried object.
#include <cstring>

#include "match/player_manager.h"

// Keeps one player's record whole from match to match: the constructor and Renew both end in
// Construct, so a new record and a renewed one start from the same values. Renew first drops what
// the pointers own and leaves the record at its address. Input words are kept newest first by
// shifting, while hit ids go round a four-entry ring whose index marks the next slot to write.
PlayerRecord::PlayerRecord() { Construct(); }

PlayerRecord::~PlayerRecord() = default;

void PlayerRecord::Construct() {
    std::memset(&state, 0, sizeof state);
    std::memset(&profile, 0, sizeof profile);
    profile.keptObject = nullptr;
    leftSheets = std::make_unique<SpriteSheet[]>(2);
    rightSheets = std::make_unique<SpriteSheet[]>(2);
    ClearInput();
    for (std::int16_t& id : recentHits) id = 0;
    recentHitNext = 0;
    // Zero is a real player index, so the cleared state needs -1 here to mean no partner.
    state.partner = -1;
    state.tint = 0xFFFFFFFF;
    state.lastAttackId = -1;
}

void PlayerRecord::Renew() {
    hitNotices.reset();
    drawTransform.reset();
    carried.reset();
    cpu.reset();
    animations.reset();
    effectSheet.reset();
    rightSheets.reset();
    leftSheets.reset();
    gaugeTrail.clear();
    Construct();
}

void PlayerRecord::SetCarried(FieldObject* object) {
    // Released, not reset: deleting here would destroy an object that already has another owner.
    carried.release();  // the caller has taken the old one
    carried.reset(object);
    if (object) object->carried = 1;
}

void PlayerRecord::GetInputHistory(std::int16_t out[kInputHistory]) const {
    std::memcpy(out, inputMasks, sizeof inputMasks);
}

void PlayerRecord::PushInput(std::uint16_t mask, std::int32_t action) {
    // Runs from the oldest entry down so that each value is copied before it is overwritten; entry
    // 29 drops out.
    for (int k = kInputHistory - 1; k > 0; --k) {
        inputMasks[k] = inputMasks[k - 1];
        inputActions[k] = inputActions[k - 1];
    }
    inputMasks[0] = static_cast<std::int16_t>(mask);
    inputActions[0] = action;
}

void PlayerRecord::ClearInput() {
    for (int k = 0; k < kInputHistory; ++k) {
        inputMasks[k] = 0;
        inputActions[k] = -1;
    }
    heldBack = 0;
}

void PlayerRecord::PushHitId(std::int16_t id) {
    if (recentHitNext < 0 || recentHitNext > 3) recentHitNext = 0;
    recentHits[recentHitNext] = id;
    recentHitNext = static_cast<std::int16_t>((recentHitNext + 1) % 4);
}

bool PlayerRecord::WasHitBy(std::int16_t id) const {
    // Zero marks an empty slot, so without this test a fresh record would match it.
    if (id == 0) return false;
    for (std::int16_t h : recentHits)
        if (h == id) return true;
    return false;
}

bool PlayerRecord::WasHitLastBy(std::int16_t id) const {
    if (id == 0) return false;
    // The newest id lies one slot behind the write index: after four pushes the index is back at 0
    // and the newest id is in slot 3.
    const int last = recentHitNext <= 0 || recentHitNext > 3 ? 3 : recentHitNext - 1;
    return recentHits[last] == id;
}

void PlayerRecord::AddHitNotice(AttackBox* box) {
    if (!box) return;
    if (hitNotices)
        hitNotices->Append(box);
    else
        hitNotices.reset(box);
}

SpriteTransform* PlayerRecord::GetDrawTransform() {
    if (!drawTransform) {
        drawTransform = std::make_unique<SpriteTransform>();
        *drawTransform = SpriteTransform{};
        drawTransform->scaleX = 1.0f;
        drawTransform->scaleY = 1.0f;
    }
    return drawTransform.get();
}

void PlayerRecord::FreeDrawTransform() { drawTransform.reset(); }
