// The root's input recognisers: walking, dashing (D or a double tap of
// forward), jumping (C, or A and B together), the attack buttons by the
// player's situation, and picking up what lies at the feet.  They read the
// player's input history, newest word first.
#include "chara/chara_behaviour.h"
#include "foundation/input_devices.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"

namespace {

// These ids are what the checks below return and what the handlers get as the action to start. The
// numbers must match the ones the rest of the game compares with MotionState's action.
constexpr int kActionWalk = 1;
constexpr int kActionDash = 3;
constexpr int kActionSkid = 4;
constexpr int kActionJump = 5;
constexpr int kActionPickUp = 43;
constexpr int kActionPickUpHeavy = 44;
constexpr std::int16_t kDirections = INPUT_UP | INPUT_DOWN | INPUT_LEFT | INPUT_RIGHT;
// The last input of a double tap's release lies within this many inputs.
constexpr int kDoubleTapInputs = 8;
// A+B counts when both presses lie within the three newest inputs.
constexpr int kChordInputs = 3;

// `button` may hold several bits, and one of them being down is enough. CheckDash relies on this
// when it passes left and right together.
bool Held(const std::int16_t* history, int i, std::int16_t button) { return (history[i] & button) != 0; }

// The button was pressed at input i: held there, not in the input before.
bool Edge(const std::int16_t* history, int i, std::int16_t button) {
    // Looks one input further back than i, so the history must hold at least i + 2 words.
    return Held(history, i, button) && !Held(history, i + 1, button);
}

bool EdgeWithin(const std::int16_t* history, int inputs, std::int16_t button) {
    // A press stays valid for `inputs` frames even if the button has been let go since. With 3
    // inputs the words 0 to 3 are read.
    for (int i = 0; i < inputs; ++i)
        if (Edge(history, i, button)) return true;
    return false;
}

bool ChordAB(const std::int16_t* history) {
    // The two presses need not fall on the same input: A pressed at input 0 and B at input 2 still
    // make a chord.
    return EdgeWithin(history, kChordInputs, INPUT_A) && EdgeWithin(history, kChordInputs, INPUT_B);
}

// The attack of each situation: B's action, A's action.
struct ButtonActions {
    int b, a;
};
constexpr ButtonActions kAirHeavy = {48, 51};
constexpr ButtonActions kAirLight = {46, 53};
constexpr ButtonActions kAirCarrying = {42, 42};
constexpr ButtonActions kAirFree = {21, 22};
constexpr ButtonActions kGroundHeavy = {47, 52};
constexpr ButtonActions kGroundLight = {45, 50};
constexpr ButtonActions kGroundCarrying = {41, 41};
constexpr ButtonActions kGroundDashing = {13, 17};
constexpr ButtonActions kGroundFree = {12, 16};

}  // namespace

int CharaBehaviour::CheckWalk(const MotionState&, const std::int16_t* history) const {
    return (history[0] & kDirections) ? kActionWalk : -1;
}

// A request for a dash wins without a look at the input. Otherwise forward must be held in the
// newest word, and then D held with it, fresh or not, is enough.
int CharaBehaviour::CheckDash(const MotionState& state, const std::int16_t* history, int requested) const {
    if (requested == kActionDash) return kActionDash;
    const std::int16_t forward = state.facingRight ? INPUT_RIGHT : INPUT_LEFT;
    if (!Held(history, 0, forward)) return -1;
    if (Held(history, 0, INPUT_D)) return kActionDash;
    // Looks for a gap with neither side held, directly preceded by forward. Facing right with
    // right at word 0, nothing at 1 to 3 and right at 4, i = 3 matches. The oldest word read is
    // history[9].
    for (int i = 1; i <= kDoubleTapInputs; ++i)
        if (!Held(history, i, INPUT_LEFT | INPUT_RIGHT) && Held(history, i + 1, forward)) return kActionDash;
    return -1;
}

int CharaBehaviour::CheckJump(const MotionState& state, const std::int16_t* history, int cancel) {
    if (jumpBlocked) return -1;
    // Once the startup is over, the flag turns a cancel request back into the ordinary check, so C
    // counts again. This has to come before the branch on `cancel`.
    if (jumpAfterStartup && state.actionFrames > 3) cancel = 0;
    if (cancel == 0) {
        if (Edge(history, 0, INPUT_C)) return kActionJump;
        return ChordAB(history) ? kActionJump : -1;
    }
    // The cancel form ignores C and takes the chord only up to action frame 3.
    return state.actionFrames <= 3 && ChordAB(history) ? kActionJump : -1;
}

int CharaBehaviour::CheckButton(PlayerRecord* record, const MotionState& state, const std::int16_t* history,
                                std::int16_t button, bool buttonB) const {
    // Attacks need both the per-action permission and a cooldown that has run out. This comes
    // before the input, so a press made during the cooldown counts afterwards only if it is still
    // among the three newest inputs.
    if (!mayAttack || state.attackCooldown > 0) return -1;
    if (!EdgeWithin(history, 3, button)) return -1;
    const FieldObject* held = record ? record->carried.get() : nullptr;
    const bool carrying = state.partner != -1;
    ButtonActions actions;
    // A held object decides before a carried player, and a carried player before dashing. On the
    // ground with empty hands, a B press during action 3 or 4 gives 13, and during standing 12.
    if (state.airborne)
        actions = held ? (held->heavy ? kAirHeavy : kAirLight) : carrying ? kAirCarrying : kAirFree;
    else if (held)
        actions = held->heavy ? kGroundHeavy : kGroundLight;
    else if (carrying)
        actions = kGroundCarrying;
    else
        actions = state.action == kActionDash || state.action == kActionSkid ? kGroundDashing : kGroundFree;
    return buttonB ? actions.b : actions.a;
}

int CharaBehaviour::CheckButtonB(PlayerRecord* record, const MotionState& state, const std::int16_t* history) {
    return CheckButton(record, state, history, INPUT_B, true);
}

int CharaBehaviour::CheckButtonA(PlayerRecord* record, const MotionState& state, const std::int16_t* history) {
    return CheckButton(record, state, history, INPUT_A, false);
}

int CharaBehaviour::CheckPickUp(PlayerRecord* record, const std::int16_t* history) {
    // Only a press in the newest word counts here, not the three-input window the attacks allow.
    if (!Edge(history, 0, INPUT_A) && !Edge(history, 0, INPUT_B)) return -1;
    MotionState state;
    record->GetState(&state);
    // The hands must be free before the list is asked, because an object it returns is at once
    // given to the record.
    if (state.airborne || state.partner != -1 || record->carried) return -1;
    FieldObject* object = GetFieldObjectList()->PickUp(state.x, state.y, state.z);
    if (!object) return -1;
    record->SetCarried(object);
    return kActionPickUp;
}

bool CharaBehaviour::TryPickUp(PlayerRecord* record) {
    MotionState state;
    record->GetState(&state);
    // Limited to action frame 0, so a press later in an attack cannot turn it into a pick-up.
    if (state.actionFrames != 0 || pickUpBlocked) return false;
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    if (CheckPickUp(record, history) != kActionPickUp) return false;
    // CheckPickUp answers 43 for both weights and has already put the object into the record, so
    // the choice between actions 43 and 44 is made here from the object itself.
    if (record->carried->heavy)
        PickUpHeavy(record, kActionPickUpHeavy);
    else
        PickUp(record, kActionPickUp);
    return true;
}
