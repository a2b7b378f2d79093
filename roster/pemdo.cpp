// Pemdo's doll: its strikes with the held object, its fetch across the
// arena, its return and fade when pemdo is hit, its pictures; pemdo's bomb
// set down live; and her computer player.
#include "roster/pemdo.h"

#include <algorithm>
#include <cmath>

#include "chara/behaviour_steps.h"
#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "match/supply_items.h"
#include "platform/core/crt.h"
#include "roster/cpu_tactics.h"
#include "roster/move_protocol.h"

namespace {

using charastep::Sound;
using roster::BoxId;
using roster::BoxRow;

// The ids that steer the moves: LateUpdate compares the record's action with 45 and 46,
// SetsBombDown starts 56, and 60 is what both the down-down check and the computer player ask for.
constexpr int kStrike = 45, kAirStrike = 46, kBombDown = 56, kFetch = 60;
constexpr int kStrikeAnimation = 41, kFetchAnimation = 42, kBombAnimation = 43, kAirStrikeAnimation = 44;
constexpr std::int16_t kBombKind = 5;
constexpr int kSoundSwing = 3;  // swing00.wav
constexpr float kDegree = 3.14159f / 180.0f;

// The doll's pictures: a row of 40 x 60 cells on the character sheet.
constexpr float kDollCellW = 40.0f, kDollCellH = 60.0f, kDollRowY = 946.0f;
constexpr float kDollLift = 10.0f;  // the doll flies this far above pemdo's feet
constexpr int kCellEmpty = 0, kCellFlying = 1, kCellDiving = 2, kCellSwing = 3, kCellStrike = 7, kCellPickUp = 9,
              kCellHome = 10, kCellHurt = 11;

// The strikes' scratch words: 0 the frames skidded (ground) or airborne
// before (air), 1 the jump's hold (air), 3 the running blow's id, 4 and 5
// the first and second blows' ids, 6 the blow-landed flag; 10 to 12 the
// carry-over or air speeds.
constexpr int kHoldWord = 1, kBlowIdWord = 3, kFirstIdWord = 4, kSecondIdWord = 5, kLandedWord = 6;
// The fetch's: 0 the frames skidded, 1 its id, 2 the homing counter, 3 the
// lost-target counter; 10 and 11 the carry-over speeds, 12 to 14 the doll's
// flight speeds (x, y, depth).
constexpr int kFetchIdWord = 1, kHomingWord = 2, kLostWord = 3, kFlightWord = 12;
// The bomb's: 0 the frames airborne before, 1 the held-frames value, 3 the
// may-land latch.
constexpr int kLatchWord = 3;

// The strike's cells from its eighth frame on, one a frame (three blows).
constexpr std::int16_t kStrikeCells[] = {8, 8, 9, 9, 7, 8, 9, 9, 7, 8, 9};

// The hand table: where the held object sits for a doll cell.
struct HandRow {
    std::int16_t cell;
    bool behind, mirrored;
    float dx, dy;
    float angle, angleOther;  // angle for the row's parity, and for the other parity
    std::int16_t parity;      // the parity that gives `angle`; -1 the angle is fixed
};
// Cells 0 to 2 have no row, so DollHandPose gives them its empty pose. Cells 3 to 6 are the
// turning swing, where two successive frames share a cell and differ only in parity and angle;
// cells 5 and 6 are 4 and 3 seen from the other side.
constexpr HandRow kHand[] = {
    // cell behind mirrored  dx   dy    angle  other parity
    {3,  false, false, -9,  -23, 30,   60,  1},
    {4,  true,  false, -8,  -27, -60,  -30, 1},
    {5,  true,  true,  -8,  -27, -60,  -30, 0},
    {6,  false, true,  -9,  -23, 30,   60,  0},
    {7,  false, false, -7,  -37, -130, 0,   -1},
    {8,  false, false, -10, -25, -70,  0,   -1},
    {9,  false, false, -8,  -20, -20,  0,   -1},
    {10, false, false, -7,  -20, -70,  0,   -1},
    {11, true,  false, -8,  -22, -70,  0,   -1},
};

// The strike's blows: the geometry and damage come from the held object.
//                                x      y      z         damage              kind reaction flags knock   spark sound id
constexpr BoxRow kBlow = {0, 0, 0, 0, -18, 17, roster::Fixed(0), 0, 0, 0, 1.0f, -3.0f, 0, -1, BoxId::One,
                          roster::BoxFacing::Owner, 0, /*victimStatus*/ 3};
// The fetch's swing: three boxes around the doll, one id.
constexpr BoxRow kSwing = {0, 0, 0, 0, -18, 17, roster::Fixed(0), 0, 0, roster::kNoFlinch | roster::kKnockFromCentre,
                           0.0f, -7.6f, 1, -1, BoxId::One};
// The three boxes trade width for depth. With a held object whose swingBox[0] is -40, L + 24 is
// -16, so the boxes reach 16, 12.8 and 9.28 either side, while their depth goes from -18..17 to
// -24..23 and then -26.4..25.4.
struct SwingRow {
    float reach;        // share of L + 24 the box reaches either side
    float depthShare;   // share of L the depth range widens by
    float damage;       // share of the scaled power
};
constexpr SwingRow kSwingRows[] = {
    {1.0f, 0.0f, 1.0f},
    {0.8f, 0.15f, 1.5f},
    {0.58f, 0.21f, 1.5f},
};

constexpr std::int16_t kPoisonFrames = 720;
// An eighth of a turn a frame, so the blur goes round once in the eight frames the doll's swing
// cells take to repeat.
constexpr float kFetchSpin = 45.0f * kDegree;
// In radians: 50 degrees for an object knocked loose, 20 for a bomb set down.
constexpr float kDropSpin = 0.872664f, kSetDownSpin = 0.349066f;

PlayerRecord* Players() { return GetPlayerManager()->players.get(); }

// The list is a ring closed by its own head node, so the walk stops on coming back to the head.
// DownDownSpecial needs a true result before it draws a target, because its draw repeats until a
// pickable object comes up.
bool AnyPickable(FieldObjectList* list) {
    for (FieldObject* o = list->head.next; o && o != &list->head; o = o->next)
        if (o->pickable) return true;
    return false;
}

// The doll's cell on a character sheet.
SpriteSource DollSource(const SpriteSheet& sheet, int cell) {
    // The colour stays zero here, which is fully transparent, so each caller has to set it before
    // drawing. Cell 7, for example, starts at x 280 on the sheet.
    SpriteSource source{};
    source.srcX = kDollCellW * static_cast<float>(cell);
    source.srcY = kDollRowY;
    source.srcW = kDollCellW;
    source.srcH = kDollCellH;
    source.texWidth = sheet.width;
    source.texHeight = sheet.height;
    return source;
}

// The held object's scale back to 1 x 1 in the default order.
void Unscale(FieldObject* o) {
    // Undoes the squash FollowCarried gives light objects during the swing. FollowCarried itself
    // never restores the scale, so this has to run when the object leaves the doll, whether
    // dropped or brought home.
    o->transform.scaleX = o->transform.scaleY = 1.0f;
    o->transform.order = 0;
}

}  // namespace

// --- The doll ------------------------------------------------------------------------

KakutouCharaPemdo::HandPose KakutouCharaPemdo::DollHandPose(int cell, int parity) {
    for (const HandRow& row : kHand) {
        if (row.cell != cell) continue;
        HandPose pose;
        pose.valid = true;
        pose.behind = row.behind;
        pose.mirrored = row.mirrored;
        pose.dx = row.dx;
        pose.dy = row.dy;
        // The row's parity says which of the two angles comes first. Cell 3 has parity 1, so swing
        // parity 0 gives 60 degrees and parity 1 gives 30; cell 5 has parity 0, so there parity 0
        // gives -60 and parity 1 gives -30.
        pose.angle = row.parity == -1 || row.parity == parity ? row.angle : row.angleOther;
        return pose;
    }
    return {};
}

// Compares addresses only and never reads through fetchTarget, so it can be asked about an object
// that has left the list. Callers must get true from it before they look at fetchTarget's fields,
// unless the object is the one in pemdo's hands.
bool KakutouCharaPemdo::TargetInField() const {
    if (!fetchTarget) return false;
    FieldObjectList* list = GetFieldObjectList();
    for (FieldObject* o = list->head.next; o && o != &list->head; o = o->next)
        if (o == fetchTarget) return true;
    return false;
}

// Runs one step a call on dollCounter, which a new strike or fetch sets to 0. Steps 0 to 15 show
// the hurt picture at the opacity it had, 16 to 23 fade from 255 to 31 in steps of 32, and step 24
// takes the doll away. The counter stops at 30000 so it can't overflow.
void KakutouCharaPemdo::FadeDoll() {
    const int k = dollCounter;
    if (k < 16) {
        dollCell = kCellHurt;
    } else if (k < 24) {
        dollOpacity = static_cast<std::int16_t>(std::max(767 - 32 * k, 0));
    } else {
        dollOut = 0;
    }
    if (dollCounter < 30000) ++dollCounter;
}

// While the doll is out the held object hangs on the doll's hand, otherwise the base class places
// it at pemdo. The moves call this last, after dollX, dollCell and swingParity have their values
// for the frame.
void KakutouCharaPemdo::FollowCarried(PlayerRecord* record) {
    FieldObject* o = record->carried.get();
    if (!dollOut || !o) {
        KakutouChara::FollowCarried(record);
        return;
    }
    // Holding a smoking object keeps setting poisonFrames back to its full length, so the count
    // only runs down once the smoke ends or the object leaves the doll.
    if (o->smokeTimer != 0) poisonFrames = kPoisonFrames;
    o->x = dollX;
    o->y = dollY;
    o->z = dollZ;
    o->facingRight = dollFacing;
    const HandPose pose = DollHandPose(dollCell, swingParity);
    // The flip has to come before the side is chosen below, because the offset, the angle and the
    // pivot all take their sign from the object's facing, not the doll's.
    if (pose.mirrored) o->facingRight = o->facingRight ? 0 : 1;
    const float h = o->holdX;
    // Both sides mirror each other. In cell 7 with a holdX of 5, an object facing right sits at
    // dollX + 2 turned by -130 degrees, and one facing left at dollX - 2 turned by 130.
    if (o->facingRight) {
        o->x -= pose.dx + h;
        o->transform.angle = pose.angle * kDegree;
        o->transform.pivotX = h;
    } else {
        o->x += pose.dx + h;
        o->transform.angle = -pose.angle * kDegree;
        o->transform.pivotX = -h;
    }
    o->y += pose.dy + o->holdY;
    o->transform.pivotY = o->holdY;
    o->drawBehind = pose.behind ? 1 : 0;
    o->hidden = 0;
    // The swing squashes the light objects as they turn.
    if (dollCell >= kCellSwing && dollCell <= 6 && (o->kind == 0 || o->kind == 1 || o->kind == 6)) {
        // The two parities give two thicknesses, so the object seems to tumble as the angle
        // changes with it. The values stay on the object after the swing until Unscale clears
        // them.
        o->transform.scaleY = swingParity == 1 ? 0.65f : 0.85f;
        o->transform.order = 1;
    }
}

// The base class drops the object only during a fetch with the doll away. In every other case,
// also when a strike's doll is not out, the toss below is used.
void KakutouCharaPemdo::DropItem(PlayerRecord* record) {
    if (!record->carried) return;
    if (fetchMode && !dollOut) {
        KakutouChara::DropItem(record);
        return;
    }
    MotionState state;
    record->GetState(&state);
    // Tossed from where it is: the doll's hand while the doll is out.
    FieldObject* o = record->TakeCarried();
    const bool right = state.lastHitFacing != 0;
    o->vx = right ? -1.0f : 1.0f;
    o->spin = right ? -kDropSpin : kDropSpin;
    o->x += right ? 9.99f : -9.99f;
    o->y -= 4.0f;
    o->vy = -3.0f;
    o->vz = 0.0f;
    o->inFlight = 1;
    o->airborne = 1;
    // The tossed object has no attack, no damage and no owner, so it can't go on striking for
    // pemdo as it falls.
    o->attackOn = 0;
    o->damage = 0.0f;
    o->owner = -1;
    Unscale(o);
    o->transform.pivotX = o->transform.pivotY = 0.0f;
    o->carried = 0;
    // Without this the running fetch would find the object back in the field list and treat it as
    // its target again. With it, the fetch takes its lost-target path.
    if (o == fetchTarget) fetchTarget = nullptr;
    GetFieldObjectList()->Add(o);
}

// Draws the doll and changes no state; the result is false on every path, also when there is no
// doll or no sheet.
bool KakutouCharaPemdo::PreDraw(PlayerRecord* record, const Camera& camera) {
    if (!dollOut) return false;
    const SpriteSheet* sheets = PlayerManager::FacingSheets(*record, dollFacing != 0);
    if (!sheets) return false;
    SpriteSource source = DollSource(sheets[0], dollCell);
    // The opacity goes into the top byte over white, so 255 draws the picture as it is and the
    // fade's last value, 31, gives 0x1FFFFFFF. The clamp keeps a stray value from spilling out of
    // that byte.
    source.colour = (static_cast<D3DCOLOR>(std::clamp<int>(dollOpacity, 0, 255)) << 24) | 0xFFFFFFu;
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device, source, sheets[0].texture,
                                    dollX - camera.x + kPlayAreaLeft, dollY + dollZ - camera.y + kPlayAreaTop, dollZ,
                                    nullptr, DRAW_CENTER_X | DRAW_BOTTOM);
    return false;
}

bool KakutouCharaPemdo::DrawShadow(PlayerRecord* record, const Camera& camera) {
    if (!dollOut) return false;
    StageSet* stage = GetStageSet();
    // Looks for a floor under the doll with a body starting 20 above its feet and falling at 1000,
    // first 6 to the right, then 6 to the left. One hit is enough, so the shadow stays while the
    // doll hangs half over an edge.
    CollisionBody probe;
    probe.x = dollX + 6.0f;
    probe.y = dollY - 20.0f;
    probe.z = dollZ;
    probe.vx = probe.vz = 0.0f;
    probe.vy = 1000.0f;
    bool floor = !stage->IsAirborne(probe);
    if (!floor) {
        probe.x = dollX - 6.0f;
        probe.vy = 1000.0f;
        floor = !stage->IsAirborne(probe);
    }
    if (!floor) return false;
    const SpriteSheet* sheets = PlayerManager::FacingSheets(*record, dollFacing != 0);
    if (!sheets) return false;
    SpriteSource source = DollSource(sheets[0], dollCell);
    const int top = std::min<int>(dollOpacity, 180);
    // The shadow is never stronger than 180 and thins by one for each unit of height: a doll at y
    // -50 gives 130, and from 180 up there is none. It also weakens with the doll's own fade.
    const int alpha = std::max(0, top - hm::Trunc(std::fabs(dollY)));
    source.colour = static_cast<D3DCOLOR>(alpha) << 24;
    // The doll's own picture in black, flattened to a fifth of its height about the middle of its
    // 40 x 60 cell. It is placed by dollZ alone, without dollY, so it stays on the ground as the
    // doll rises.
    SpriteTransform shadow{};
    shadow.scaleX = 0.7f;
    shadow.scaleY = 0.2f;
    shadow.pivotX = 20.0f;
    shadow.pivotY = 30.0f;
    shadow.order = 1;
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device, source, sheets[0].texture,
                                    dollX - camera.x + kPlayAreaLeft, dollZ - camera.y + kPlayAreaTop, 0.0f, &shadow,
                                    DRAW_CENTER_X | DRAW_BOTTOM);
    return false;
}

// --- Taking off, landing and hits ------------------------------------------------------

void KakutouCharaPemdo::DollHome(PlayerRecord* record, int inAction) {
    // Brings a strike's doll in over at most three calls, then removes it; it goes at once if
    // pemdo is already in inAction. The limit shrinks with dollCounter through 48, 32 and 16, so
    // with pemdo standing still a doll 74 ahead is pulled to 48, 32 and 16 and is gone on the
    // fourth call.
    if (!dollOut) return;
    const MotionState& s = record->state;
    const int k = dollCounter;
    if (s.action == inAction || k >= 3) {
        dollOut = 0;
        return;
    }
    // Never farther from pemdo than it was.
    const float reach = static_cast<float>((3 - k) * 16);
    const float d = s.x - dollX;
    // The doll moves only when it is at or beyond the limit. It is then put on the side it faces,
    // not the side it was on.
    if (!(std::fabs(d) < reach)) dollX = s.x + (dollFacing ? reach : -reach);
    dollY = s.y - kDollLift;
    dollZ = s.z + 0.01f;
    dollCell = kCellHome;
    ++dollCounter;
    FollowCarried(record);
}

void KakutouCharaPemdo::Jump(PlayerRecord* record, int a) {
    // The base class goes first because DollHome reads the action and position it leaves in the
    // record. The same order holds in Land.
    KakutouChara::Jump(record, a);
    DollHome(record, 6);
}

void KakutouCharaPemdo::Land(PlayerRecord* record, int a, int extra) {
    KakutouChara::Land(record, a, extra);
    DollHome(record, 0);
}

// Outside a fetch the doll stays hurt in place for eight calls, works out a third of the way to
// pemdo on the ninth, moves by it on the next two and is then removed. With pemdo still and the
// doll 60 off, the step is 20 and it vanishes 20 short. During a fetch it drops the object and
// fades instead.
void KakutouCharaPemdo::Flinch(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) {
    KakutouChara::Flinch(record, players, a, box);
    if (!dollOut) return;
    if (fetchMode) {
        // The fetched object falls where the doll holds it.
        FollowCarried(record);
        // Must follow FollowCarried, since the toss starts from the object's own position. On
        // later calls nothing is carried and DropItem returns at once, while FadeDoll goes on
        // counting.
        DropItem(record);
        FadeDoll();
        return;
    }
    const MotionState& s = record->state;
    const int k = dollCounter;
    if (k < 8) {
        dollCell = kCellHurt;
    } else if (k == 8) {
        dollStep = (s.x - dollX) / 3.0f;
    } else if (k <= 10) {
        dollY = s.y - kDollLift;
        dollZ = s.z + 0.001f;
        dollX += dollStep;
    } else {
        dollOut = 0;
    }
    ++dollCounter;
    // On the call that removes the doll this already goes to the base class, so the held object is
    // back with pemdo in the same frame.
    FollowCarried(record);
}

void KakutouCharaPemdo::Stagger(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) {
    KakutouChara::Stagger(record, players, a, box);
    if (dollOut) FadeDoll();
}

void KakutouCharaPemdo::Launched(PlayerRecord* record, PlayerRecord* players, int a, AttackBox* box) {
    KakutouChara::Launched(record, players, a, box);
    if (!dollOut) return;
    FadeDoll();
    // The fade lasts only while pemdo is in action 31; if the base class has left her in another,
    // the doll goes at once.
    if (record->state.action != 31) dollOut = 0;
}

void KakutouCharaPemdo::LateUpdate(PlayerRecord* record) {
    const int action = record->state.action;
    // The test on the action is needed because the scratch words are shared: word 3 is the running
    // blow's id here, but the lost-target counter in the fetch and the landing latch in the bomb's
    // move.
    if (action == kStrike || action == kAirStrike) {
        const AttackBox* blow = GetAttackList()->Find(static_cast<std::int16_t>(scratch[kBlowIdWord]));
        // A first victim other than -1 means the blow has hit someone. The flag then stays set for
        // the rest of the strike, and StrikeFrame stops tying the doll to pemdo's position.
        if (blow && blow->victims[0] != -1) scratch[kLandedWord] = 1;
    }
    KakutouChara::LateUpdate(record);
}

// --- The strike with the held object ----------------------------------------------------

void KakutouCharaPemdo::ItemAttackB(PlayerRecord* record, int a) { DollStrike(record, a, false); }

void KakutouCharaPemdo::AirItemAttackB(PlayerRecord* record, int a) { DollStrike(record, a, true); }

// Runs one frame of the strike; a is -1 while it goes on and the action id when it starts. It
// moves pemdo first, then lets StrikeFrame place the doll and its box from her new position, and
// last hangs the object on the doll. Without a held object it ends at once, since all its timing
// and its box come from that object.
void KakutouCharaPemdo::DollStrike(PlayerRecord* record, int a, bool air) {
    if (!record->carried) {
        dollOut = 0;
        Stand(record, 0);
        return;
    }
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        // On the ground a charged wand has its own attack, so this strike gives way before
        // anything of its own is set up.
        if (!air && ChargedWand(record->carried.get())) {
            ItemAttackBFollowUp(record, 49);
            return;
        }
        if (air) {
            scratch[kHoldWord] = StartAirItemAction(state, a, kAirStrikeAnimation);
        } else {
            StartGroundItemAction(record, state, a, kStrikeAnimation);
            jumpAfterStartup = 1;
        }
        dollCounter = 0;
        dollOpacity = 255;
        fetchMode = 0;
        // LateUpdate searches by the running id from the first frame, so that word must hold a
        // fresh id and not what an earlier move left there. The first id is kept apart as well,
        // because the later blows pass it along.
        scratch[kBlowIdWord] = scratch[kFirstIdWord] = GetAttackList()->NextId();
        scratch[kLandedWord] = 0;
    }
    const FieldObject* held = record->carried.get();
    const int f = state.actionFrames;
    // The whole strike is timed from here. With a swingStart of 12, s is 4: the doll is out from
    // frame 7 to 26, the blows begin on frames 11, 15 and 19, and on the ground the move ends at
    // frame 27 plus swingLength.
    const int s = held->swingStart - 8;
    if (air) {
        if (f >= s + 23) dollOut = 0;  // the jump goes on without it
        // Adding the frames already spent in the air lets the strike carry on the jump's arc where
        // it was instead of starting a new one.
        const float vy = VerticalStep(scratch[0] + f, ScratchFloat(11), scratch[kHoldWord]);
        SetScratchFloat(11, vy);
        // A wall turns her back into a fall and calls the doll in; the
        // floor lands her with the doll still out (the landing brings it home).
        if (!roster::AirStep(*this, record, state, ScratchFloat(10), vy, ScratchFloat(12), 0, true)) {
            if (record->state.action == 9) dollOut = 0;
            return;
        }
    } else {
        if (f >= s + held->swingLength + 23) {
            dollOut = 0;
            roster::StandAtEnd(*this, record, state);
            return;
        }
        if (f == 3) jumpFromDash = 0;
        const roster::GroundSpeed slide = roster::SlideSpeed(*this, state);
        // When the step fails, the frame ends without SetState, so the local copy doesn't
        // overwrite the record.
        if (!roster::GroundStep(*this, record, state, slide.vx, slide.vz, true)) return;
    }
    StrikeFrame(record, state, air);
    // FollowCarried gets only the record, so the new position must be stored before it runs.
    record->SetState(state);
    FollowCarried(record);
}

// Places the doll, picks its cell and puts out the box for one frame. The doll is steered by
// pemdo's position until a blow lands; after that it moves on from where it was.
void KakutouCharaPemdo::StrikeFrame(PlayerRecord* record, const MotionState& state, bool air) {
    const FieldObject* held = record->carried.get();
    const int f = state.actionFrames;
    const int s = held->swingStart - 8;
    const bool landed = scratch[kLandedWord] != 0;
    if (f >= s + 3 && f < s + 23) {
        dollOut = 1;
        if (!landed) {
            const int n = f - s;
            // The doll shoots out by 11 a frame from 11 to 44, creeps on by 3 to 77 at n 18, then
            // comes back by 24 a frame from 74 to 2 at n 22.
            const float forward = n < 7 ? 11.0f * static_cast<float>(n - 2)
                                : n <= 18 ? 44.0f + 3.0f * static_cast<float>(n - 7)
                                          : 74.0f - 24.0f * static_cast<float>(n - 19);
            dollFacing = state.facingRight;
            dollX = state.x + (dollFacing ? forward : -forward);
            dollY = state.y - kDollLift;
            dollZ = state.z + 0.01f;
        } else if (f <= s + 19) {
            // After a hit the doll only creeps forward by 1 a frame, even if pemdo moves. In the
            // last three frames it halves the gap each time, so 64 becomes 32, 16 and 8.
            dollX += dollFacing ? 1.0f : -1.0f;
        } else {
            dollX += (state.x - dollX) / 2.0f;
            dollY += (state.y - kDollLift - dollY) / 2.0f;
            dollZ += (state.z + 0.01f - dollZ) / 2.0f;
        }
    }
    // The table is read for f from s + 8 to s + 18, which is exactly its eleven entries; a change
    // to either bound needs a change to the table.
    if (f < s + 8)
        dollCell = kCellStrike;
    else if (f <= s + 18)
        dollCell = kStrikeCells[f - s - 8];
    else
        dollCell = kCellHome;

    // The box is out for twelve frames, four to each blow. Every blow has its own id, drawn on its
    // first frame.
    if (!dollOut || f < s + 7 || f > s + 18) return;
    AttackList* list = GetAttackList();
    // The second id is stored twice because the third blow replaces the running id but still
    // passes the first two along with its own.
    if (f == s + 11) scratch[kBlowIdWord] = scratch[kSecondIdWord] = list->NextId();
    if (f == s + 15) scratch[kBlowIdWord] = list->NextId();
    const bool chained = f >= s + 11;
    const float l = static_cast<float>(held->swingBox[0]), t = static_cast<float>(held->swingBox[1]);
    const float r = static_cast<float>(held->swingBox[2]), b = static_cast<float>(held->swingBox[3]);
    BoxRow row = kBlow;
    // The object's box is turned to point forward from the doll: edges of -40 and -10 give a range
    // from -6 to 24. Once a blow has landed it grows by 2 at the back and 10 at the top, on the
    // ground and in the air alike.
    row.x0 = -r - (landed ? 18.0f : 16.0f);
    row.x1 = -l - 16.0f;
    row.y0 = air ? t + (landed ? -6.0f : 4.0f) : t + (landed ? -1.0f : 9.0f);
    row.y1 = b + 9.0f;
    const int rating = record->profile.ratings[2];
    const bool moving = ScratchFloat(10) != 0.0f;
    // The factor is 0.8 standing and 0.88 moving on the ground, and 0.75 or 0.81 in the air.
    // Moving means that the carried-over x speed is not zero.
    const float factor = air ? (moving ? 1.35f : 1.25f) * 0.6f : 0.8f * (moving ? 1.1f : 1.0f);
    row.damage = roster::Fixed(ScaleByLevel(rating, state, static_cast<float>(held->power)) * factor,
                               static_cast<float>(7 - rating));
    if (chained) {
        row.kind = 2;
        row.flags |= roster::kNoFlinch;
    }
    if (held->smokeTimer != 0) row.poison = kPoisonFrames;
    // The box is placed from a copy standing where the doll is, so pemdo's own state, which
    // DollStrike stores afterwards, keeps her position.
    MotionState at = state;
    at.x = dollX;
    at.y = dollY;
    at.z = dollZ;
    at.facingRight = dollFacing;
    if (chained)
        roster::PutBox(*this, record, at, row, scratch[kBlowIdWord], {scratch[kFirstIdWord], scratch[kSecondIdWord]});
    else
        roster::PutBox(*this, record, at, row, scratch[kBlowIdWord]);
    if (f == s + 7 || f == s + 11 || f == s + 15) Sound(kSoundSwing);
}

// --- The bomb set down --------------------------------------------------------------------

bool KakutouCharaPemdo::SetsBombDown(PlayerRecord* record, int a) {
    // Only the start of an attack with a held object of kind 5 is taken over. The first frame of
    // action 56 then runs at once, and true tells the caller to leave out the base attack.
    if (a == -1 || !record->carried || record->carried->kind != kBombKind) return false;
    SpecialMove56(record, kBombDown, Players());
    return true;
}

void KakutouCharaPemdo::ItemAttackA(PlayerRecord* record, int a) {
    if (!SetsBombDown(record, a)) KakutouChara::ItemAttackA(record, a);
}

void KakutouCharaPemdo::AirItemAttackA(PlayerRecord* record, int a) {
    if (!SetsBombDown(record, a)) KakutouChara::AirItemAttackA(record, a);
}

void KakutouCharaPemdo::SpecialMove56(PlayerRecord* record, int a, PlayerRecord*) {
    MotionState state;
    record->GetState(&state);
    if (a == -1) {
        TickCounters(state);
    } else {
        if (state.airborne) {
            StartAirItemAction(state, a, kBombAnimation);
            jumpBlocked = 1;
        } else {
            StartGroundItemAction(record, state, a, kBombAnimation);
        }
        // The arc in the air is held by the object's throw frame.
        scratch[kHoldWord] = record->carried ? record->carried->throwStart : 0;
        scratch[kLatchWord] = 0;
    }
    const int f = state.actionFrames;
    // The move lasts 30 frames. On the ground it then ends; in the air it waits for the floor, and
    // setting the latch before the step below lets a landing in this same frame count.
    if (f > 30) {
        if (!state.airborne) {
            roster::StandAtEnd(*this, record, state);
            return;
        }
        scratch[kLatchWord] = 1;
    }
    if (state.airborne) {
        const float vy = VerticalStep(scratch[0] + f, ScratchFloat(11), scratch[kHoldWord]);
        SetScratchFloat(11, vy);
        bool wall = false;
        // Kept so that hitting a wall can put her back where the frame began before the fall
        // starts.
        const float before[3] = {state.x, state.y, state.z};
        const bool floor =
            roster::AirStepKeepingOn(*this, record, state, ScratchFloat(10), vy, ScratchFloat(12), &wall);
        if (wall) {
            // Turned back with a light crash: the fall starts where she was.
            state.x = before[0];
            state.y = before[1];
            state.z = before[2];
            record->SetState(state);
            Fall(record, 9);
            return;
        }
        if (floor) {
            if (scratch[kLatchWord]) {
                roster::LandAtEnd(*this, record, state);
                return;
            }
            // On the ground from now on; the move goes on standing still.
            state.airborne = 0;
            scratch[0] = 0;
            for (int k = 10; k <= 12; ++k) SetScratchFloat(k, 0.0f);
        }
    } else {
        // The carried-over speed lasts through frame 9, after which she stands still.
        const float vx = f < 10 ? ScratchFloat(10) : 0.0f, vz = f < 10 ? ScratchFloat(11) : 0.0f;
        if (!roster::GroundStep(*this, record, state, vx, vz, true)) return;
    }
    // The bomb leaves her hands on this one frame, so a move broken off earlier leaves it carried.
    // It gets no speed, only spin, and takes her as owner and an attack id of its own.
    if (f == 13 && record->carried) {
        FieldObject* o = record->carried.get();
        if (auto* bomb = dynamic_cast<BlastObject*>(o)) {
            bomb->armed = 1;
            bomb->blastSheet = record->effectSheet.get();
        }
        o->spin = state.facingRight ? -kSetDownSpin : kSetDownSpin;
        o->x = state.x;
        o->y += static_cast<float>(o->holdX) * 0.5f;
        o->vx = o->vy = o->vz = 0.0f;
        o->transform.angle = 0.0f;
        o->transform.pivotX = o->transform.pivotY = 0.0f;
        o->inFlight = 1;
        o->airborne = 1;
        o->owner = record->profile.playerIndex;
        o->throwLevel = static_cast<std::int16_t>(record->profile.ratings[3]);
        o->attackId = GetAttackList()->NextId();
        o->effectSheet = record->effectSheet.get();
        // From here nothing is carried, so the code above and FollowCarried below must not count
        // on the object for the rest of the move.
        GetFieldObjectList()->Add(record->TakeCarried());
        Sound(kSoundSwing);
    }
    record->SetState(state);
    FollowCarried(record);
}

// --- The fetch ------------------------------------------------------------------------------

int KakutouCharaPemdo::CheckDownDownCommand(PlayerRecord* record, const MotionState& state,
                                            const std::int16_t* history, int requested) {
    // Returns 60 only for the matching command with empty hands and something pickable on the
    // field, otherwise -1. DownDownSpecial tests the list again for itself, which also covers the
    // computer player, whose hook asks for 60 without looking at it.
    if (MatchDownDown(state, history, requested, 1) != kFetch) return -1;
    if (record->carried) return -1;
    FieldObjectList* list = GetFieldObjectList();
    if (list->Count() == 0 || !AnyPickable(list)) return -1;
    return kFetch;
}

void KakutouCharaPemdo::DownDownSpecial(PlayerRecord* record, int a) {
    MotionState state;
    record->GetState(&state);
    FieldObjectList* list = GetFieldObjectList();
    if (a == -1) {
        TickCounters(state);
    } else {
        const int count = list->Count();
        // Returns before anything is set up or stored, so a fetch with nothing to take leaves
        // pemdo's state as it was.
        if (count == 0 || !AnyPickable(list)) return;
        // Drawn until a loose one comes up (0 and 1 both the first).
        FieldObject* target = nullptr;
        for (;;) {
            // The draw runs from 0 to count, so with three pickable objects the first comes up
            // half the time and the others a quarter each. It is sure to have something to find
            // only because of the test above.
            const int pick = hm::rand() % (count + 1);
            target = list->Nth(pick);
            if (target && target->pickable) break;
        }
        jumpFromDash = StartSlidingAction(record, state, a, kFetchAnimation) ? 1 : 0;
        fetchTarget = target;
        dollX = state.x;
        dollY = state.y - kDollLift;
        dollZ = state.z;
        dollCounter = 0;
        dollOpacity = 255;
        fetchMode = 1;
        scratch[kFetchIdWord] = GetAttackList()->NextId();
        // A fifteenth of the way a frame, flown on frames 6 to 19: for a target 150 away that is
        // 10 a frame and 140 covered. The 1.44 downward adds up to about 20 over those fourteen
        // frames.
        const float vx = (target->x - state.x) / 15.0f, vz = (target->z - state.z) / 15.0f;
        SetScratchFloat(kFlightWord, vx);
        SetScratchFloat(kFlightWord + 1, 1.44f);
        SetScratchFloat(kFlightWord + 2, vz);
        dollCell = static_cast<std::int16_t>(vz < -1.9f ? kCellDiving : kCellFlying);
        dollFacing = vx >= 0.0f ? 1 : 0;
        scratch[kHomingWord] = 0;
        scratch[kLostWord] = 0;
    }
    const int f = state.actionFrames;

    // Home: pemdo keeps her last picture and stands on the third frame after.
    if (scratch[kHomingWord] >= 1 &&
        (std::fabs(state.z - dollZ) + std::fabs(state.x - dollX) <= 12.0f || !dollOut)) {
        // Reached once the way home has begun and the doll is within 12 of pemdo, x and depth
        // added together. Clearing dollOut keeps the condition true on the following frames, and
        // the counter goes from 1 through 2, 3 and 4 to 5, where the move ends.
        if (record->carried) Unscale(record->carried.get());
        dollOut = 0;
        state.animTick = 1000;
        ++scratch[kHomingWord];
        if (scratch[kHomingWord] >= 5) {
            fetchTarget = nullptr;
            roster::StandAtEnd(*this, record, state);
            return;
        }
    }

    if (f == 3) jumpFromDash = 0;
    const roster::GroundSpeed slide = roster::SlideSpeed(*this, state);
    if (!roster::GroundStep(*this, record, state, slide.vx, slide.vz, true)) return;

    float vx = ScratchFloat(kFlightWord), vy = ScratchFloat(kFlightWord + 1), vz = ScratchFloat(kFlightWord + 2);
    auto fly = [&] {
        dollX += vx;
        dollY += vy;
        dollZ += vz;
    };
    if (f >= 6 && f <= 8) {
        dollOut = 1;
        fly();
    }
    FieldObject* held = record->carried.get();
    const bool carrying = held && held == fetchTarget;
    // The order matters: fetchTarget is read only after TargetInField has found it. If someone
    // else takes the object before frame 20, this fails and the doll turns to the empty-handed
    // return.
    if (carrying || (TargetInField() && fetchTarget->pickable)) {
        if (f >= 9 && f <= 19) fly();
        if (f == 20) {
            dollCell = kCellPickUp;
            FieldObject* got = list->PickUp(fetchTarget->x, fetchTarget->y, fetchTarget->z);
            // Whatever was picked up becomes the target, so the next frame counts as carrying. If
            // nothing was, the null target sends the next frame to the lost path.
            fetchTarget = got;
            if (got) record->SetCarried(got);
        }
        if (f >= 21 && f <= 28) {
            // The speed is stored again at the end of each frame, so the cut builds up: 10 falls
            // to 7.5 and, after eight frames, to about 1. Meanwhile the doll rises 21.6, roughly
            // what it sank on the way out.
            vx *= 0.75f;
            vz *= 0.75f;
            CollisionBody query;
            MakeMoveQuery(query, {dollX, dollY, dollZ}, {vx, -2.7f, vz});
            const float wantX = query.vx, wantZ = query.vz;
            GetStageSet()->HitWalls(query);
            // HitWalls changes the query's speed when a wall is in the way. The doll then only
            // rises for that frame.
            if (query.vx != wantX || query.vz != wantZ) {
                dollY -= 2.7f;
            } else {
                dollX += vx;
                dollY -= 2.7f;
                dollZ += vz;
            }
        }
        if (f == 29) {
            scratch[kHomingWord] = 1;
            // The course is set once, at 14 a frame, and not corrected later. A gap of 30 in x and
            // 40 in depth gives 8.4 and 11.2. The home zone is at least about 17 across, even on
            // the diagonal, so the doll can't step over a pemdo who stands still.
            const float angle = std::atan2(state.x - dollX, state.z - dollZ);
            vx = 14.0f * std::sin(angle);
            vz = 14.0f * std::cos(angle);
        }
        if (f >= 30) {
            dollX += vx;
            dollZ += vz;
        }
        if (f >= 25) {
            // Each cell lasts two frames: frame 25 gives cell 3 with parity 0, 26 the same cell
            // with parity 1, 27 cell 4, and 33 starts again at cell 3.
            const int n = (f - 25) % 8;
            dollCell = static_cast<std::int16_t>(kCellSwing + n / 2);
            swingParity = static_cast<std::int16_t>(n % 2);
        }
    } else {
        // Lost: the doll comes back empty-handed.
        dollCell = kCellEmpty;
        // The doll first waits unseen through counts 0 to 9, and on 9 its speed is set to an
        // eighth of the way home. From 80 away it then flies 10 a frame and, with pemdo still, is
        // within the home distance after seven frames.
        const int lost = scratch[kLostWord];
        if (lost == 9) {
            scratch[kHomingWord] = 1;
            vx = (state.x - dollX) / 8.0f;
            vy = (state.y - dollY - kDollLift) / 8.0f;
            vz = (state.z - dollZ) / 8.0f;
        }
        if (lost >= 10) {
            fly();
            dollCell = static_cast<std::int16_t>(vz < -1.9f ? kCellDiving : kCellFlying);
            dollFacing = vx >= 0.0f ? 1 : 0;
        }
        if (lost < 30000) ++scratch[kLostWord];
    }
    SetScratchFloat(kFlightWord, vx);
    SetScratchFloat(kFlightWord + 1, vy);
    SetScratchFloat(kFlightWord + 2, vz);

    // Read again because the pickup above may have changed what is carried since the first look.
    held = record->carried.get();
    // From frame 25 until the doll is home the swing is out on every frame. All three boxes keep
    // the one id drawn at the start of the fetch.
    if (f >= 25 && dollOut && held) {
        const int rating = record->profile.ratings[2];
        const float scaled = ScaleByLevel(rating, state, static_cast<float>(held->power));
        const float l = static_cast<float>(held->swingBox[0]), t = static_cast<float>(held->swingBox[1]);
        const float b = static_cast<float>(held->swingBox[3]);
        MotionState at = state;
        at.x = dollX;
        at.y = dollY;
        at.z = dollZ;
        for (const SwingRow& swing : kSwingRows) {
            BoxRow row = kSwing;
            // The box reaches equally far to both sides of the doll, so it doesn't matter that the
            // copied state still has pemdo's facing and not the doll's.
            row.x0 = swing.reach * (l + 24.0f);
            row.x1 = -swing.reach * (l + 24.0f);
            row.y0 = t + 12.0f;
            row.y1 = b + 12.0f;
            row.z0 = -18.0f + swing.depthShare * l;
            row.z1 = 17.0f - swing.depthShare * l;
            row.damage = roster::Fixed(scaled * swing.damage, static_cast<float>(7 - rating));
            if (held->smokeTimer != 0) row.poison = kPoisonFrames;
            roster::PutBox(*this, record, at, row, scratch[kFetchIdWord]);
        }
        // The swing's blur turning with the doll.
        auto* blur = new SpriteEffect();
        blur->ownSheets = record->effectSheet.get();
        blur->sheetIndex = 0;
        blur->animIndex = 1;
        // The blur lives one frame and a new one is made each frame, so its turn must come from
        // the frame number and not from a spin of its own.
        blur->life = 1;
        blur->colour = 0x80FFFFFF;
        blur->flip = dollFacing;
        blur->x = dollX;
        blur->y = dollY - 28.0f;
        blur->z = dollZ;
        // Matches the blur to the object: kinds 2 to 5 get 0.6 of the size and kind 1 gets 1.35,
        // so kind 1 draws it at 1.35 by 0.54.
        const float k = held->kind >= 2 && held->kind <= 5 ? 0.6f : held->kind == 1 ? 1.35f : 1.0f;
        blur->transform->scaleX = 1.0f * k;
        blur->transform->scaleY = 0.4f * k;
        blur->transform->angle = (dollFacing ? -kFetchSpin : kFetchSpin) * static_cast<float>(f);
        blur->transform->pivotX = 64.0f;
        blur->transform->pivotY = 64.0f;
        blur->transform->order = 1;
        GetEffectManager()->Add(blur);
    }
    record->SetState(state);
    FollowCarried(record);
}

// --- Computer player ------------------------------------------------------------------------

std::uint16_t BattleCPUPemdo::UseHeldItem(std::int32_t* action, PlayerRecord* record, PlayerRecord* players) {
    return UseHeldItemWith(action, record, players, true);
}

std::uint16_t BattleCPUPemdo::DownDownSpecialHook(std::int32_t* action, PlayerRecord* record,
                                                  PlayerRecord* players) {
    // Asks for the fetch only with empty hands and a target far enough off. The result is 0 on
    // every path; the choice is passed on only through action, which stays untouched when a test
    // fails.
    if (!roster::EmptyHanded(record)) return 0;
    const PlayerRecord* aim = TargetRecord(players);
    if (!aim) return 0;
    const float dx = std::fabs(aim->state.x - record->state.x);
    // The distance asked for is drawn anew on each call and is at least 100 plus the two draws.
    // The one-in-six draw comes only after the distance test has passed.
    const int first = roster::R(110);
    const int second = roster::R(110);
    if (!(dx >= static_cast<float>(100 + first + second))) return 0;
    if (!roster::Draw(roster::OneIn(6))) return 0;
    *action = kFetch;
    return 0;
}
