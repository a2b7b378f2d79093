// Carrying: the held object in the hand of the animation frame, a carried
// player above its carrier, turning round with them, and dropping the held
// object back into the field.
#include "chara/chara_behaviour.h"
#include "match/attack_list.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"

namespace {

// Keeps whatever a player holds attached to it and releases it again. FollowCarried takes one copy
// of the player's state and uses it to place a carried player and a held object. A carried player
// is changed by fetching its state from the player manager, editing the copy and storing it back,
// so an edit without SetState is lost. Dropping passes ownership of the object from the record to
// the field object list. The last method adds the attack boxes of a thrown body to the attack
// list.
constexpr float kDegrees = 3.14159f / 180.0f;
constexpr float kDropSpin = 0.8727f;

// The carried player's index, or -1 when there is none to reach.
int CarriedPlayer(const MotionState& state) {
    const int partner = state.partner;
    if (partner < 0 || partner >= kPlayerCount || !GetPlayerManager()->GetRecord(partner)) return -1;
    return partner;
}

}  // namespace

void CharaBehaviour::SetFacing(MotionState& state, bool facingRight) {
    const std::uint8_t facing = facingRight ? 1 : 0;
    // This early return matters because the partner's facing is flipped below, not set: without
    // it, repeated calls with the same facing would turn the partner round each time.
    if (state.facingRight == facing) return;
    state.facingRight = facing;
    const int carried = CarriedPlayer(state);
    if (carried < 0) return;
    PlayerManager* manager = GetPlayerManager();
    MotionState other;
    manager->GetState(&other, carried);
    // Flipping keeps the two as they were to each other, whether they faced the same way or
    // opposite ways.
    other.facingRight = other.facingRight ? 0 : 1;
    manager->SetState(other, carried);
}

bool CharaBehaviour::IsBusy(const PlayerRecord* record, const MotionState& state) {
    // Any partner value other than -1 counts, even one outside the player range. A held object
    // counts only when it is heavy.
    if (state.partner != -1) return true;
    return record && record->carried && record->carried->heavy;
}

void CharaBehaviour::FollowCarried(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    PlaceCarriedPlayer(state);
    PlaceHeldItem(state, record->animations.get(), record->carried.get());
}

void CharaBehaviour::PlaceCarriedPlayer(const MotionState& state) {
    const int carried = CarriedPlayer(state);
    if (carried < 0) return;
    PlayerManager* manager = GetPlayerManager();
    MotionState other;
    manager->GetState(&other, carried);
    other.x = state.x;
    other.z = state.z + 0.0001f;  // drawn in front of the carrier
    // y grows downward, so subtracting lifts the carried player above the foot point, 10 less in
    // actions 5 and 8.
    other.y = state.y - (state.action == 5 || state.action == 8 ? 48.0f : 58.0f);
    if (state.action == 1) {
        // Tick 60 falls on 18 of the 42-tick cycle, so the carried player is drawn one pixel
        // higher.
        const int t = state.animTick % 42;
        if ((t >= 12 && t <= 20) || t >= 33) other.y -= 1.0f;  // the walk's steps lift it
    } else if (state.action == 3) {
        const int t = state.animTick % 30;
        // Here the offset is downward: tick 40 falls on 10 of the 30-tick cycle and lowers the
        // carried player by 2.
        if ((t >= 9 && t <= 14) || t >= 24) other.y += 2.0f;
    }
    manager->SetState(other, carried);
}

void CharaBehaviour::PlaceHeldItem(const MotionState& state, const AnimationTable* table, FieldObject* object) {
    if (!object) return;
    AnimFrame frame;
    PlayerManager::GetAnimFrame(&frame, state, table);
    object->x = state.x;
    object->y = state.y;
    object->z = state.z;
    object->facingRight = frame.itemMirror ? !state.facingRight : state.facingRight;
    const float h = object->holdX;
    // Tests the object's own facing, set just above, so a mirrored object also moves to the other
    // side of the player. With holdX 10 and itemDx -25 it sits at x + 15 facing right and x - 15
    // facing left.
    if (object->facingRight) {
        object->x -= h + frame.itemDx;
        object->transform.angle = frame.itemAngle * kDegrees;
        object->transform.pivotX = h;
    } else {
        object->x += h + frame.itemDx;
        object->transform.angle = -frame.itemAngle * kDegrees;
        object->transform.pivotX = -h;
    }
    object->y += object->holdY + frame.itemDy;
    object->transform.pivotY = object->holdY;
    object->drawBehind = frame.itemBehind;
    object->hidden = frame.itemHidden;
    // Comes last, once position, angle, pivot and flags belong to this frame.
    object->Emit();
}

void CharaBehaviour::DropItem(PlayerRecord* record) {
    if (!record->carried) return;
    MotionState state;
    record->GetState(&state);
    // The record lets go before the list takes it, so the object always has
    // exactly one owner.
    FieldObject* object = record->TakeCarried();
    object->x = state.x;  // height and depth stay where the hand held it
    // A heavy object gets no sideways speed; a light one moves left when lastHitFacing is set, and
    // its spin takes the same sign.
    object->vx = object->heavy ? 0.0f : state.lastHitFacing ? -1.0f : 1.0f;
    object->vy = -3.0f;
    object->vz = 0.0f;
    object->spin = state.lastHitFacing ? -kDropSpin : kDropSpin;
    object->inFlight = 1;
    object->airborne = 1;
    // The attack flag, damage and owner are cleared so that nothing from its time in the hand goes
    // with the object into the field.
    object->attackOn = 0;
    object->damage = 0.0f;
    object->owner = -1;
    object->transform.pivotX = 0.0f;
    object->transform.pivotY = 0.0f;
    object->carried = 0;
    GetFieldObjectList()->Add(object);
}

void CharaBehaviour::AddThrownBodyBoxes(const PlayerRecord* record, const MotionState& state, std::int32_t attackId,
                                        float lowDamage) {
    const float w = static_cast<float>(record->profile.weight);
    const float left = state.x - 15.0f, right = state.facingRight ? state.x + 15.0f : state.x + 25.0f;
    // Two boxes share the same x and depth ranges: the first covers the 40 pixels above the foot
    // point, the second a thin strip from 5 above to 8 below it.
    for (int k = 0; k < 2; ++k) {
        auto* body = new AttackBox;
        body->owner = record->profile.playerIndex;
        body->attackId = static_cast<std::int16_t>(attackId);
        body->facingRight = state.facingRight;
        body->guardClass = 3;
        body->vulnerableBonus = 5.0f;
        body->x0 = left;
        body->x1 = right;
        body->z0 = state.z - 18.0f;
        body->z1 = state.z + 17.0f;
        body->sparkKind = 1;
        if (k == 0) {
            // Grows with the thrower's weight: 20 gives (20 + 14) * 3 = 102. The second box takes
            // the caller's lowDamage instead.
            body->damage = (w + 14.0f) * 3.0f;
            body->knockDown = 1;
            body->wrapper = 1;
            body->y0 = state.y - 40.0f;
            body->y1 = state.y;
            body->knockX = 1.3f;
            body->knockY = 5.2f;
        } else {
            body->damage = lowDamage;
            body->kind = 6;
            body->y0 = state.y - 5.0f;
            body->y1 = state.y + 8.0f;
        }
        // The raw pointer is handed to the list here, and this method does not delete it.
        GetAttackList()->Add(body);
    }
}
