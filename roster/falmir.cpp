// Falmir's images of her jumps, her charged B with its phantom and bolt,
// and her computer player.
#include "roster/falmir.h"

#include <algorithm>

#include "chara/behaviour_steps.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sprite_renderer.h"
#include "match/camera.h"
#include "match/field_object_list.h"
#include "match/move_object_parts.h"
#include "match/move_objects.h"
#include "match/player_manager.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

using charastep::Held;
using roster::BoxId;
using roster::BoxRow;
using roster::BPoints;

// An image's timer while it is full; it fades over the frames after.
constexpr std::int16_t kImageFull = 11;
// Rising: the vertical speed is below this.
constexpr float kRising = -0.5f;

// The B attack's own scratch words (beside the charged B's 0, 3, 6, 10 and 11).
constexpr int kWordPhantomVy = 12, kWordPhantomDz = 13, kWordPhantomDx = 14;
// Heights grow downwards, so the negative speed rises. The drift gets its sign in BeginCharge and
// stays the same until the phantom lands.
constexpr float kPhantomRise = -4.2f, kPhantomDepthDrift = 0.75f;
constexpr int kPhantomHoldFrames = 5;

constexpr int kBoltKind = 100;
constexpr int kSwingAnimation = 6, kReleasedAnimation = 42;
constexpr int kChargeFull = 24;      // the frame the charge mark shows while B is held
// A release seen on frame 24 is still the plain swing although the charge mark shows on that
// frame; the bolt needs frame 25 or later.
constexpr int kEarlyReleaseBefore = 25;
// Both count from the release, because ChargeShot restarts the timeline when B is let go.
constexpr int kBoltFrame = 2, kReleasedEnds = 22;
constexpr int kSoundChargeFull = 44;  // falmir00.wav

constexpr int kCrouchAnimation = 41;  // the take-off image
constexpr int kPhantomTakeOff = 3, kPhantomRising = 4, kPhantomAfter = 5;

// The plain swing, standing and sliding.
constexpr BoxRow kSwing[2] = {
    // x        y          z          damage            kind reaction flags knock       spark sound id
    {5, 40, -48, -32, -18, 17, BPoints(0, 1.0f), 0, 0, 0, 1.0f, -3.0f, 0, -1, BoxId::None},
    {5, 40, -48, -32, -18, 17, BPoints(0, 1.2f), 0, 0, 0, 1.0f, -3.0f, 0, -1, BoxId::None},
};

// Walks the list from the node after its head and stops at the first match. The owner test keeps
// another player's bolt from turning this player's B into the plain swing.
bool BoltOut(const PlayerRecord* record) {
    for (const FieldObject* o = GetFieldObjectList()->head.next; o; o = o->next)
        if (o->kind == kBoltKind && o->owner == record->profile.playerIndex) return true;
    return false;
}

// The tint (opaque white when there is none) with an image's alpha: the
// tint's own less what the timer has faded, within 0..255.
D3DCOLOR ImageColour(std::uint32_t tint, int timer) {
    // With an opaque tint, timer 10 gives 255, 5 gives 255 - 127 = 128 and 1 gives 255 - 229 = 26.
    // At the full 11 the amount taken off is -25, so the sum can pass 255 and has to be clamped
    // before the shift.
    const int alpha = static_cast<int>(tint >> 24) - hm::Trunc(255.0f - 25.5f * static_cast<float>(timer));
    return (tint & 0xFFFFFFu) | (static_cast<D3DCOLOR>(std::clamp(alpha, 0, 255)) << 24);
}

}  // namespace

// --- The images of a jump ----------------------------------------------------------------

void KakutouCharaFalmir::Jump(PlayerRecord* record, int a) {
    // An a of -1 marks a continuing frame. The timers and the anchor are set again on each of
    // these, so the last take-off frame decides where the image stands.
    if (a == -1) {
        if (scratch[1] != 0) {
            mirrorTimer = kImageFull;
        } else {
            afterImageTimer = kImageFull;
            airFrameTally = 0;
        }
        const MotionState& s = record->state;
        anchorX = s.x;
        anchorY = s.y;
        anchorZ = s.z;
    }
    KakutouChargedB::Jump(record, a);
}

void KakutouCharaFalmir::Airborne(PlayerRecord* record, int a) {
    const bool rising = ScratchFloat(11) < kRising;
    // A timer is refilled only while it still runs, so being in the air without a take-off that
    // started an image does not create one. Once the rise slows to -0.5, AfterAction runs the
    // timer down.
    if (mirrorTimer != 0 && rising) mirrorTimer = kImageFull;
    if (afterImageTimer != 0) {
        if (rising) afterImageTimer = kImageFull;
        // Stopping at 30000 keeps the 16-bit tally from wrapping to a negative animation tick.
        airFrameTally = static_cast<std::int16_t>(std::min(airFrameTally + 1, 30000));
    }
    KakutouChargedB::Airborne(record, a);
}

void KakutouCharaFalmir::AfterAction(PlayerRecord* record) {
    // The timers stop at 0 because the drawing hooks take any other value, a negative one too, as
    // an image to show.
    for (std::int16_t* timer : {&mirrorTimer, &afterImageTimer, &phantomTimer})
        if (*timer > 0) --*timer;
    KakutouChargedB::AfterAction(record);
}

// --- The charged B ------------------------------------------------------------------------

void KakutouCharaFalmir::BeginCharge(PlayerRecord* record, MotionState& state) {
    // The anchor and the tally are shared with the jump's images; from here until the next
    // take-off they are the phantom's place and clock.
    anchorX = state.x;
    anchorY = state.y;
    anchorZ = state.z;
    airFrameTally = 0;
    SetScratchFloat(kWordPhantomVy, kPhantomRise);
    SetScratchFloat(kWordPhantomDx, 0.0f);
    // The keys are read once, as the B begins: up sends the phantom away into the depth, down
    // brings it nearer, and up wins when both are held.
    SetScratchFloat(kWordPhantomDz, Held(record, INPUT_UP)     ? -kPhantomDepthDrift
                                    : Held(record, INPUT_DOWN) ? kPhantomDepthDrift
                                                               : 0.0f);
    if (BoltOut(record)) {
        scratch[kWordPhase] = 0;
        state.animId = kSwingAnimation;
    }
}

// Her slide is added to the phantom's place across and in depth. The height is left out because
// StepPhantom alone moves it.
void KakutouCharaFalmir::AddChargeMotion(const PlayerRecord*, MotionState&, D3DXVECTOR3& motion) {
    anchorX += motion.x;
    anchorZ += motion.z;
}

const roster::BoxRow& KakutouCharaFalmir::GroundSwingBox(bool sliding) const { return kSwing[sliding ? 1 : 0]; }

bool KakutouCharaFalmir::ChargePhase(PlayerRecord* record, MotionState& state) {
    if (ChargeShot(record, state)) return true;
    // The phantom is kept full only while B is held, it is off the floor and it still rises. This
    // runs before StepPhantom, so it judges the speed and height of the frame before.
    if (scratch[kWordLevel] == 0 && anchorY != 0.0f && ScratchFloat(kWordPhantomVy) < kRising)
        phantomTimer = kImageFull;
    StepPhantom(record, state);
    return false;
}

// The level word splits this in two: 0 while B is held, 1 once a full charge has been let go. The
// release frame itself returns early, so the bolt's frames are counted from the restarted
// timeline.
bool KakutouCharaFalmir::ChargeShot(PlayerRecord* record, MotionState& state) {
    const int f = state.actionFrames;
    if (scratch[kWordLevel] == 0) {
        if (!HoldsB(record)) {
            state.animId = kReleasedAnimation;
            if (f < kEarlyReleaseBefore)
                StartPlainSwing(state);
            else
                scratch[kWordLevel] = 1;
            RestartTimeline(state);
            return false;
        }
        // She may turn while charging; with both directions held the right one wins, being tested
        // last.
        if (Held(record, INPUT_LEFT)) SetFacing(state, false);
        if (Held(record, INPUT_RIGHT)) SetFacing(state, true);
        if (f == kChargeFull) {
            moveobj::AddEffect(record->effectSheet.get(), state.facingRight != 0, state.x, state.y, state.z,
                               {.anim = 3, .dx = roster::Ahead(state, -10.0f), .dy = -53, .dz = 3, .life = 25,
                                .fadeStart = 10, .scaleX = 0, .scaleY = 0, .scaleVelocityX = 0.02f,
                                .scaleVelocityY = 0.02f});
            roster::PlaySound(kSoundChargeFull);
        }
        return false;
    }
    if (f == kBoltFrame) {
        // The maker reads the thrower's place from the record.
        record->SetState(state);
        moveobj::ShootFalmirBolt(PlayerIndexOf(record));
    }
    // StandAtEnd has taken over the record here, and true makes ChargePhase leave without stepping
    // the phantom.
    if (f >= kReleasedEnds) {
        roster::StandAtEnd(*this, record, state);
        return true;
    }
    return false;
}

void KakutouCharaFalmir::StepPhantom(PlayerRecord* record, const MotionState& state) {
    airFrameTally = static_cast<std::int16_t>(std::min(airFrameTally + 1, 30000));
    // The phantom waits out the same start-up a jump of hers would have, taken from her rating.
    // With a start-up of 4, its first step comes at tally 5.
    const int n = JumpStartup(record, record->profile.ratings[5], state, 0);
    if (airFrameTally <= n) return;
    // The result is stored and fed back on the next frame, so the phantom's speed carries on from
    // its own word and not from her movement.
    const float vy = VerticalStep(airFrameTally + scratch[kWordSkid] - 1, ScratchFloat(kWordPhantomVy),
                                  kPhantomHoldFrames);
    SetScratchFloat(kWordPhantomVy, vy);
    anchorY += vy;
    anchorZ += ScratchFloat(kWordPhantomDz);
    // A height above 0 is below the floor. Returning here also skips the steering, so after
    // landing the phantom moves only when AddChargeMotion slides it with her.
    if (anchorY > 0.0f) {
        // Landed: it stays on the floor's height, wherever it is.
        anchorY = 0.0f;
        SetScratchFloat(kWordPhantomDz, 0.0f);
        return;
    }
    std::int16_t history[kInputHistory];
    record->GetInputHistory(history);
    const float dx = AirControl(history, ScratchFloat(kWordPhantomDx), vy, ScratchFloat(kWordPhantomDz), 0);
    SetScratchFloat(kWordPhantomDx, dx);
    anchorX += dx;
}

// --- The images ---------------------------------------------------------------------------

bool KakutouCharaFalmir::PreDraw(PlayerRecord* record, const Camera& camera) {
    // This depth test and the one in PostDraw are opposites, so they never both draw the phantom
    // in one frame; at equal depth it goes behind her.
    if (mirrorTimer != 0)
        DrawImage(record, camera, Image::Mirror);
    else if (phantomTimer != 0 && anchorZ <= record->state.z)
        DrawImage(record, camera, Image::Phantom);
    return false;
}

bool KakutouCharaFalmir::PostDraw(PlayerRecord* record, const Camera& camera) {
    if (afterImageTimer != 0)
        DrawImage(record, camera, Image::TakeOff);
    else if (phantomTimer != 0 && anchorZ > record->state.z)
        DrawImage(record, camera, Image::Phantom);
    return false;
}

void KakutouCharaFalmir::DrawImage(PlayerRecord* record, const Camera& camera, Image image) {
    const MotionState& s = record->state;
    const bool right = s.facingRight != 0;
    const SpriteSheet* sheets = PlayerManager::FacingSheets(*record, image == Image::Mirror ? !right : right);
    if (!sheets) return;

    // The animation is changed on a copy, which leaves her own state in the record as it was.
    MotionState shown = s;
    float x = anchorX, y = anchorY, z = anchorZ;
    int timer = 0;
    switch (image) {
    case Image::Mirror:
        // Reflection about the take-off point: with the anchor at 200 and her at 230, the twin
        // stands at 170. Height and depth are her own.
        x = 2.0f * anchorX - s.x;
        y = s.y;
        z = s.z;
        timer = mirrorTimer;
        break;
    case Image::TakeOff:
        shown.animId = kCrouchAnimation;
        shown.animTick = airFrameTally;
        timer = afterImageTimer;
        break;
    case Image::Phantom: {
        // The tally is split by the start-up: below n it plays the take-off, and above the floor
        // it counts again from n, so with n = 4 tally 6 shows rising tick 2.
        const int n = JumpStartup(record, record->profile.ratings[5], s, 0);
        if (airFrameTally < n) {
            shown.animId = kPhantomTakeOff;
            shown.animTick = airFrameTally;
        } else if (anchorY < 0.0f) {
            shown.animId = kPhantomRising;
            shown.animTick = static_cast<std::int16_t>(airFrameTally - n);
        } else {
            shown.animId = kPhantomAfter;
        }
        timer = phantomTimer;
        break;
    }
    }

    AnimFrame frame;
    PlayerManager::GetAnimFrame(&frame, shown, record->animations.get());
    SpriteSource source;
    PlayerManager::GetSpriteRect(&source, frame, sheets);
    source.colour = ImageColour(s.tint, timer);

    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    // The device state is shared with the sprites drawn later, so the colour operation and the
    // filter set here are put back after the draw.
    if (s.colourOp != 0 && device) device->SetTextureStageState(0, D3DTSS_COLOROP, s.colourOp);
    if (record->drawTransform) renderer->SetTextureFilter(device, 0, 2);
    // Depth is added to the height, so a greater z is drawn lower on the screen; z also goes to
    // the renderer by itself.
    renderer->DrawSprite(device, source, sheets[0].texture, x - camera.x + kPlayAreaLeft,
                         y + z - camera.y + kPlayAreaTop, z, record->drawTransform.get(), DRAW_CENTER_X | DRAW_BOTTOM);
    if (record->drawTransform) renderer->SetTextureFilter(device, 0, 1);
    if (s.colourOp != 0 && device) device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

// --- Computer player ----------------------------------------------------------------------

namespace {

constexpr int kCharging = 15;
constexpr int kChargeFrames = 25;  // up to this frame the shot is not yet full
constexpr float kNearAhead = 90.0f, kFarAhead = 300.0f;
constexpr int kLetGo = 160;

// Outside the charge: B at an open target in the lane, 1/4.
constexpr roster::LaneAttack kFalmirB = {roster::Guard::EU, roster::kLane, roster::Target::Open,
                                         roster::Window::None, 0, 0, roster::OneIn(4), roster::kWordB};

// While charging: B held at a target far ahead (and, before the charge is
// full, turned back with it at one behind), one draw in 160 letting go;
// nothing, and so B let go, at a target near.
std::uint16_t HoldOrLetGo(const MotionState& own, const MotionState& target) {
    const float d = roster::ForwardOffset(own, target);
    // With the target 150 ahead she holds on at frame 20 and lets go at frame 26, which fires the
    // bolt. A target behind has a negative offset, so past frame 25 it makes her let go too.
    if (own.actionFrames > kChargeFrames) {
        if (d < kFarAhead) return 0;
        return roster::R(kLetGo) != 0 ? roster::kWordB : 0;
    }
    if (d < 0) return roster::R(kLetGo) != 0 ? roster::BBack(own) : 0;
    if (d < kNearAhead) return 0;
    return roster::R(kLetGo) != 0 ? roster::kWordB : 0;
}

}  // namespace

std::uint16_t BattleCPUFalmir::AttackHook1(std::int32_t*, PlayerRecord* record, PlayerRecord* players) {
    const MotionState& own = record->state;
    const PlayerRecord* aim = TargetRecord(players);
    if (!roster::EmptyHanded(record) || !roster::Unpaired(own) || !aim) return 0;
    // The charge must be handled before the lane request, since a 0 from here releases B.
    if (own.action == kCharging) return HoldOrLetGo(own, aim->state);
    return roster::LaneAttackWord(kFalmirB, record, aim);
}
