/*
 * Moves tokens that fall and bounce for a while, then home in on a target player and reward him on
 * arrival. The spawn functions fill a token and hand it to the global list, which owns it.
 * UpdateAll calls each token's Update, which moves it through the shared Fly and answers false
 * once it is collected or has run out, and the list then unlinks and deletes it. Bodies and
 * shadows are drawn in separate passes, plain tokens from the list's sheet and MovePickup from its
 * maker's.
 */
#include "match/pickup_list.h"

#include <cmath>
#include <limits>

#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "foundation/scene_parts.h"
#include "foundation/sprite_renderer.h"
#include "match/effect_manager.h"
#include "match/effect_sheet.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"

namespace {

constexpr int kFallFrames = 60;
constexpr int kLife = 180;
constexpr int kMoveLife = 300;
constexpr float kGravity = 0.2f;
constexpr float kHomingSpeed = 15.0f;
constexpr float kAimAbove = 25.0f;
constexpr std::int16_t kPointsReward = 5;
constexpr std::int16_t kMostTokens = 32;
constexpr int kFlashFrames = 60;
// Tries of the stat draw; with four stats every one has been drawn long
// before, so this only keeps a broken generator from holding the game.
constexpr int kMostStatDraws = 256;

constexpr SpriteCell kTokenCells[2] = {{36, 0, 14, 14}, {18, 0, 18, 18}};

// The four stat boosts: the two ratings they stand against, the boost, the
// colour the player flashes in.
struct StatBoost {
    int ratingA, ratingB;
    std::int16_t MotionState::*boost;
    std::uint32_t flash;
};
// The index also picks the effect in GiveStatBoost, 6 + k, so reordering the rows changes which
// effect goes with which stat.
constexpr StatBoost kStats[4] = {
    {0, 1, &MotionState::boostAttack, 0x00C80000},
    {2, 3, &MotionState::boostThrow, 0x007D7D00},
    {4, 5, &MotionState::boostSpeed, 0x000000C8},
    {6, 7, &MotionState::boostDefence, 0x0000C800},
};

// There is room while either rating is still above the boost: ratings 3 and 5 with boost 4 have
// room, with boost 5 none.
bool HasRoom(const CharaProfile& profile, const MotionState& state, int k) {
    const StatBoost& s = kStats[k];
    const int boost = state.*s.boost;
    return profile.ratings[s.ratingA] - boost > 0 || profile.ratings[s.ratingB] - boost > 0;
}

// How much a new pickup takes off the supply countdown.
int CountdownCut(int playersInPlay) { return playersInPlay == 4 ? 10 : playersInPlay == 3 ? 30 : 60; }

// The stat boost a token gives: a stat with room drawn at random, its
// boost one higher; the player flashes in the stat's colour either way.
void GiveStatBoost(const PlayerRecord& record, MotionState& state) {
    int k = 0;
    unsigned tried = 0;
    for (int draw = 0; draw < kMostStatDraws; ++draw) {
        k = hm::rand() % 4;
        tried |= 1u << k;
        // tried holds one bit for each stat drawn. Draws of 2, 0, 3 and 1, all without room, give
        // 4, 5, 13 and 15, and 15 ends the search because no stat is left. The loop can therefore
        // end on a full stat, which is why room is tested again below.
        if (HasRoom(record.profile, state, k) || tried == 0xF) break;
    }
    if (HasRoom(record.profile, state, k)) state.*kStats[k].boost = static_cast<std::int16_t>(state.*kStats[k].boost + 1);
    state.flashColour = kStats[k].flash;
    state.flashTimer = kFlashFrames;
    GetEffectManager()->Spawn(6 + k, state.x, state.y - 50.0f, state.z, 1, record.profile.playerIndex, 0, 0);
}

}  // namespace

// --- Pickup ---------------------------------------------------------------------

void Pickup::Append(Pickup* pickup) {
    if (!pickup) return;
    Pickup* last = this;
    while (last->next) last = last->next;
    // The links are overwritten, so the token must not be in a list already.
    last->next = pickup;
    pickup->prev = last;
    pickup->next = nullptr;
}

// Closes the gap and clears the token's own links but does not free it; that is left to the
// caller.
void Pickup::Unlink() {
    if (prev) prev->next = next;
    if (next) next->prev = prev;
    prev = next = nullptr;
}

PlayerRecord* Pickup::TargetRecord() const {
    if (target < 0 || target >= kPlayerCount) return nullptr;
    return GetPlayerManager()->GetRecord(target);
}

bool Pickup::TargetOutOfPlay() const {
    if (age < kFallFrames) return false;
    const PlayerRecord* record = TargetRecord();
    return record && !record->state.inPlay;
}

// Returns true on arrival, and only then sets out. Without a target record state is not filled in,
// so callers use it only after a true result.
bool Pickup::Fly(PlayerRecord** out, MotionState* state) {
    PlayerRecord* record = TargetRecord();
    if (record) record->GetState(state);

    if (age < kFallFrames || !record) {
        vy += kGravity;
    } else {
        const float dx = state->x - x, dy = state->y - kAimAbove - y, dz = state->z - z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // At the aim point already (or aimed at a place that is no number)
        // the token stops where it is, which is inside the reach of arrival.
        if (length > 0.0f && std::isfinite(length)) {
            // Scales the offset to a length of 15: an offset of (30, 0, 40) is 50 long, so the
            // scale is 0.3 and the velocity (9, 0, 12). It is set anew each frame, so nothing of
            // the fall's speed remains.
            const float scale = kHomingSpeed / length;
            vx = dx * scale;
            vy = dy * scale;
            vz = dz * scale;
        } else {
            vx = vy = vz = 0.0f;
        }
    }

    // Walls and floors count only during the fall. Later a homing token passes through them, and
    // one without a target drops on until its life ends.
    if (age < kFallFrames) {
        StageSet* stage = GetStageSet();
        CollisionBody body;
        auto reset = [&] {
            body.x = x;
            body.y = y;
            body.z = z;
            body.vx = vx;
            body.vy = vy;
            body.vz = vz;
            body.halfWidth = 2.0f;
            body.height = 2.0f;
            body.tall = 1;
            body.footOffset = 0.0f;
        };
        reset();
        if (stage->HitWalls(body)) {
            // HitWalls shows the blocked axis by changing that velocity in the body, so only that
            // one is reversed: a vx of 4 becomes -3.8.
            if (body.vx != vx) vx = -0.95f * vx;
            if (body.vz != vz) vz = -0.95f * vz;
        }
        // Refills the body, which the wall test may have changed, now with the reflected velocity.
        reset();
        // Positive y is down, so reversing vy sends the token up again: vy 5 and vx 2 become -4
        // and 1.8.
        if (!stage->IsAirborne(body) || stage->HitQuadFloors(body)) {
            vy = -0.8f * vy;
            vx = 0.9f * vx;
        }
    }

    x += vx;
    y += vy;
    z += vz;

    if (!record || age < kFallFrames) return false;
    // The box is wide enough that a 15 step cannot jump over it. From 10 away the token overshoots
    // the aim point by 5, and as that point lies 25 above the player, y is at most 30 off.
    if (!(std::fabs(z - state->z) < 20.0f && std::fabs(x - state->x) < 20.0f && std::fabs(y - state->y) < 40.0f))
        return false;
    *out = record;
    return true;
}

bool Pickup::Update(std::int16_t* countdown, int playersInPlay) {
    // age rises with each call, so a token cuts the countdown at most once. A countdown of 0 is
    // left alone, but others may drop below it: 45 with two players becomes -15.
    if (countdown && age == 1 && *countdown != 0) {
        const int cut = *countdown - CountdownCut(playersInPlay);
        *countdown = static_cast<std::int16_t>(std::max<int>(cut, std::numeric_limits<std::int16_t>::min()));
    }
    if (TargetOutOfPlay()) return false;
    PlayerRecord* record = nullptr;
    MotionState state;
    if (Fly(&record, &state)) {
        if (cell == 0)
            state.pendingPoints = static_cast<std::int16_t>(state.pendingPoints + kPointsReward);
        else
            GiveStatBoost(*record, state);
        // The reward was added to a local copy, so it has to be written back.
        record->SetState(state);
        return false;
    }
    if (age >= kLife) return false;
    ++age;
    return true;
}

void Pickup::DrawFrom(const Camera& camera, const SpriteSheet* sheet) const {
    if (!sheet) return;
    DrawSheetCell(*sheet, cell, 0, 0, x - camera.x + kPlayAreaLeft, y + z - camera.y + kPlayAreaTop, 0xFFFFFFFF, z,
                  DRAW_CENTER_X | DRAW_CENTER_Y);
}

void Pickup::DrawShadowFrom(const Camera& camera, const SpriteSheet* sheet) const {
    // The cell is read directly further down, so its index is checked here first.
    if (!sheet || cell < 0 || cell >= sheet->cellCount || !sheet->cells) return;
    StageSet* stage = GetStageSet();
    CollisionBody body;
    body.x = x + 6.0f;
    body.y = y;
    body.z = z;
    body.vy = 1000.0f;
    bool ground = !stage->IsAirborne(body);
    body.x = x - 6.0f;
    // The probe stands left of the || so that it runs even when the first side found ground;
    // ground under either side is enough for a shadow.
    ground = !stage->IsAirborne(body) || ground;
    if (!ground) return;
    // Fades with what the probes left in vy: 50 gives an alpha of 150, 200 or more gives 0.
    const int alpha = std::max(0, hm::Trunc(200.0f - body.vy));
    SpriteTransform t{};
    t.scaleX = 0.9f;
    t.scaleY = 0.3f;
    const SpriteCell& c = sheet->cells[cell];
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    renderer->SetTextureFilter(device, 0, 2);
    // Leaves y out of the screen position, so the shadow stays on the floor line while the token
    // rises and falls.
    DrawSheetSource(*sheet, c.x, c.y, c.w, c.h, x - camera.x + kPlayAreaLeft, z - camera.y + kPlayAreaTop,
                    static_cast<D3DCOLOR>(alpha) << 24, 1.0f, DRAW_CENTER_X | DRAW_BOTTOM, &t);
    renderer->SetTextureFilter(device, 0, 1);
}

void Pickup::Draw(const Camera& camera, const SpriteSheet* sheet) { DrawFrom(camera, sheet); }
void Pickup::DrawShadow(const Camera& camera, const SpriteSheet* sheet) { DrawShadowFrom(camera, sheet); }

// --- MovePickup -----------------------------------------------------------------

const SpriteSheet* MovePickup::Sheet() const {
    if (!ownSheet) return nullptr;
    // The maker's sheet goes with its player record; a token outliving it
    // draws nothing rather than reading a freed sheet.
    PlayerManager* manager = GetPlayerManager();
    for (int i = 0; i < kPlayerCount; ++i) {
        const PlayerRecord* record = manager->GetRecord(i);
        // Compares the pointers alone; ownSheet is followed only once a current record is found to
        // hold it.
        if (record && record->effectSheet.get() == ownSheet) return ownSheet->sheet.get();
    }
    return nullptr;
}

void MovePickup::Draw(const Camera& camera, const SpriteSheet*) { DrawFrom(camera, Sheet()); }
void MovePickup::DrawShadow(const Camera& camera, const SpriteSheet*) { DrawShadowFrom(camera, Sheet()); }

bool MovePickup::Update(std::int16_t*, int) {
    if (TargetOutOfPlay()) return false;
    PlayerRecord* record = nullptr;
    MotionState state;
    if (Fly(&record, &state)) {
        const int roster = record->profile.rosterIndex;
        // Other characters use the token up without gaining anything.
        if (roster == 26 || roster == 27) {
            state.collectCount = std::min<std::int16_t>(static_cast<std::int16_t>(state.collectCount + 1), kMostTokens);
            state.collectFlag = 1;
        }
        record->SetState(state);
        return false;
    }
    if (age >= kMoveLife) return false;
    ++age;
    return true;
}

// --- PickupList -----------------------------------------------------------------

PickupList::~PickupList() { Clear(); }

void PickupList::Load() {
    if (sheet) return;
    sheet = std::make_unique<SpriteSheet[]>(1);
    LoadSheet(sheet[0], "data\\image.vuk", "Item.bmp", 0xFFFF00FF, kTokenCells, 2);
}

void PickupList::Clear() {
    // Unlink moves sentinel.next on to the following token, which is what ends this loop.
    while (Pickup* pickup = sentinel.next) {
        pickup->Unlink();
        delete pickup;
    }
}

void PickupList::Add(Pickup* pickup) { sentinel.Append(pickup); }

void PickupList::UpdateAll(std::int16_t* countdown, int playersInPlay) {
    Pickup* pickup = sentinel.next;
    while (pickup) {
        // Taken before Update, since the token may be deleted below.
        Pickup* following = pickup->next;
        if (!pickup->Update(countdown, playersInPlay)) {
            pickup->Unlink();
            delete pickup;
        }
        pickup = following;
    }
}

void PickupList::DrawAll(const Camera& camera) {
    const SpriteSheet* s = sheet ? &sheet[0] : nullptr;
    for (Pickup* pickup = sentinel.next; pickup; pickup = pickup->next) pickup->Draw(camera, s);
}

void PickupList::DrawShadows(const Camera& camera) {
    const SpriteSheet* s = sheet ? &sheet[0] : nullptr;
    for (Pickup* pickup = sentinel.next; pickup; pickup = pickup->next) pickup->DrawShadow(camera, s);
}

namespace {

void Place(Pickup* pickup, int cell, float x, float y, float z, float vx, float vy, float vz, int target) {
    pickup->x = x;
    pickup->y = y;
    pickup->z = z;
    pickup->vx = vx;
    pickup->vy = vy;
    pickup->vz = vz;
    pickup->cell = static_cast<std::int16_t>(cell);
    // A target outside the player range becomes -1, which TargetRecord answers with null, so the
    // token never homes or arrives.
    pickup->target = static_cast<std::int16_t>(target >= 0 && target < kPlayerCount ? target : -1);
    GetPickupList()->Add(pickup);
}

}  // namespace

void SpawnPickup(int cell, float x, float y, float z, float vx, float vy, float vz, int target) {
    Place(new Pickup, cell, x, y, z, vx, vy, vz, target);
}

void SpawnMovePickup(EffectSheet* sheet, int cell, float x, float y, float z, float vx, float vy, float vz,
                     int target) {
    auto* pickup = new MovePickup;
    pickup->ownSheet = sheet;
    Place(pickup, cell, x, y, z, vx, vy, vz, target);
}
