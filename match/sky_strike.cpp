// The sky strike: a thrown object rises out of sight, hangs there while a
// target is chosen, shows a growing marker over the target and falls onto
// it from 120 above at the throw's speed.
#include <algorithm>
#include <cmath>

#include "foundation/sound_effect_bank.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "match/supply_items.h"
#include "platform/core/crt.h"

namespace {

// Runs a thrown object's strike from above as a timetable on its age. Ages 0 to 3 move it forward,
// age 4 parks it at y -1500 with its attack off, and age 154 picks a target and freezes the strike
// point. Ages 154 to 158 show the marker there, and age 159 puts the object on the point and turns
// its speed downwards. Touching a floor clears skyStrike and starts a bounce.
constexpr float kHalfPi = 3.14159265f / 2.0f;

// Up is negative y, so a player more than 150 above y 0 cannot be chosen.
bool Targetable(const MotionState& s) { return s.inPlay && s.y >= -150.0f; }

// A player in play and not too high, other than the owner; -1 with fewer
// than two such players.
int ChooseTarget(int owner) {
    PlayerManager* manager = GetPlayerManager();
    MotionState s;
    int candidates = 0;
    for (int i = 0; i < kPlayerCount; ++i) {
        if (!manager->GetRecord(i)) continue;
        manager->GetState(&s, i);
        if (Targetable(s)) ++candidates;
    }
    // The owner is counted too if targetable. With the owner out of play and one opponent left,
    // the count is 1 and nobody is chosen.
    if (candidates < 2) return -1;
    // Two candidates mean at least one that is not the owner, so the draws end.
    for (;;) {
        const int i = hm::rand() % 4;
        manager->GetState(&s, i);
        if (Targetable(s) && i != owner) return i;
    }
}

void AddMarker(const FieldObject& o, float px, float py, float pz, std::int16_t life, float scaleX, float scaleY,
               float scaleVelocityX) {
    auto* e = new SpriteEffect();
    e->ownSheets = o.OwnSheets();
    e->sheetIndex = 0;
    e->animIndex = 0;
    e->blendMode = BLEND_ALPHA;
    e->flip = o.facingRight;
    e->x = px;
    e->y = py;
    e->z = pz - 1.0f;
    e->life = life;
    e->fadeStart = static_cast<std::int16_t>(life + 1);
    e->soundFrame = -1;
    e->transform->scaleX = scaleX;
    e->transform->scaleY = scaleY;
    e->transform->pivotX = 62.0f;
    e->transform->pivotY = 62.0f;
    e->transform->angle = kHalfPi;
    e->scaleVelocity[0] = scaleVelocityX;
    GetEffectManager()->Add(e);
}

}  // namespace

bool FieldObject::RunSkyStrike() {
    // Kinds 4 and 5 are checked for their class: a character may give any
    // object those kind numbers.
    auto* arrow = kind == 4 ? dynamic_cast<FieldObject4*>(this) : nullptr;
    auto* bomb = kind == 5 ? dynamic_cast<BlastObject*>(this) : nullptr;

    if (age == 0 && launchPending) {
        if (kind == 2) transform.angle = 0.0f;
        if (arrow) {
            spin = facingRight ? -kHalfPi : kHalfPi;
            arrow->pierce = arrow->PierceCount();
            arrow->slowdown = 0;
            tick = 0;
        }
        x += Toward(20.0f);
        y -= 8.0f;
        launchPending = 0;
    }
    // Airborne with the attack off means the object has left the timetable, so the strike ends
    // without moving it or counting up its age.
    if (!attackOn && airborne) {
        skyStrike = 0;
        return true;
    }
    if (age == 154) GetSoundEffectBank()->PlayEffect(39, 0);
    if (age == 4) {
        y = -1500.0f;
        attackOn = 0;
    } else if (age == 154) {
        strikeTarget = static_cast<std::int16_t>(ChooseTarget(owner));
        if (strikeTarget >= 0) {
            MotionState s;
            GetPlayerManager()->GetState(&s, strikeTarget);
            // The point is a copy and does not follow the target. The object arrives five steps
            // later, so a target who has moved on by then is no longer under it.
            strikePoint[0] = s.x;
            strikePoint[1] = s.y - 120.0f;
            strikePoint[2] = s.z;
        } else {
            strikePoint[0] = x;
            strikePoint[1] = -120.0f;
            strikePoint[2] = z;
        }
        attackOn = 1;
        if (kind == 4) spin = 0.0f;
        if (kind == 2) spin = facingRight ? kHalfPi : -kHalfPi;
    } else if (age == 159) {
        x = strikePoint[0];
        y = strikePoint[1];
        z = strikePoint[2] + 0.1f;
        // vx still holds the throw's speed; a throw at -14 falls at 14.
        vy = std::fabs(vx);
        vx = 0.0f;
    }
    if (age >= 154 && age <= 158) {
        const float grow = static_cast<float>(age - 154);
        // Over the five steps scaleX runs 0.05, 0.25, 0.45, 0.65, 0.85 and scaleY 0.3, 0.6, 0.9,
        // 1, 1.
        AddMarker(*this, strikePoint[0], strikePoint[1], strikePoint[2], 1, std::min(1.0f, 0.05f + 0.2f * grow),
                  std::min(1.0f, 0.3f * (grow + 1.0f)), 0.0f);
    } else if (age == 159) {
        AddMarker(*this, x, y, z, 20, 1.0f, 1.0f, -0.05f);
    }

    CollisionBody body;
    MakeBody(body, static_cast<float>(bodyRect[2]), bounces < 2 ? 10.0f - 5.0f * bounces : 0.0f);
    // Only the body's copy of the motion is overridden. The object's own vx must survive the wait,
    // because the fall takes its speed from it.
    if (age < 4) {
        body.vx = Toward(11.0f);
        body.vy = 0.0f;
    } else if (age < 159) {
        body.vx = body.vy = body.vz = 0.0f;
    }
    StageSet* stage = GetStageSet();
    stage->HitWalls(body);
    // IsAirborne also shortens body.vy to end on the floor, so the move below lands there. Walls
    // go first because the floor test uses the corrected x and z.
    if (!stage->IsAirborne(body)) {
        skyStrike = 0;
        if (!airborne) {
            // The fixed 6.5 makes the first rebound -4.55 whatever the fall speed. An object
            // already airborne keeps its own vy: 12 becomes -8.4, then -7.56.
            vy = 6.5f;
            airborne = 1;
            attackOn = 0;
        }
        vx *= 0.4f;
        vy *= -0.7f;
        if (vy < -8.0f) vy *= 0.9f;
        if (bomb) bomb->armed = 1;
    }
    if (arrow) {
        arrow->SlowedMove(body);
    } else {
        x += body.vx;
        y += body.vy;
        z += body.vz;
    }
    if (kind != 2 && kind != 4) spin += Toward((airborne ? 10.0f : 30.0f) * kFieldDegree);
    ++age;
    ++tick;
    return true;
}
