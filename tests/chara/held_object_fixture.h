// The object the behaviours' tests put in a player's hands, fighters and
// runners alike.
#pragma once

#include <cstdint>

#include "match/field_object.h"
#include "match/supply_items.h"

namespace charatest {

// A light object of power 10 held like a stick: it strikes from frame 10
// for 6 frames with the reach x + 5 .. x + 40 and y - 50 .. y - 20 (facing
// right), and is thrown at frame 4 + 7 with 8 frames of recovery.  A wand
// (kind 6) is its own class: its charge lives there.
inline FieldObject* Stick(int kind = 1, std::int16_t throwClass = 0) {
    FieldObject* o = kind == 6 ? new FieldObject6() : new FieldObject();
    o->kind = static_cast<std::int16_t>(kind);
    o->power = 10;
    o->throwClass = throwClass;
    o->swingStart = 10;
    o->swingLength = 6;
    o->throwStart = 4;
    o->throwRecovery = 8;
    o->swingBox[0] = -40;
    o->swingBox[1] = -50;
    o->swingBox[2] = -5;
    o->swingBox[3] = -20;
    o->bodyRect[0] = o->bodyRect[1] = -8;
    o->bodyRect[2] = o->bodyRect[3] = 8;
    return o;
}

}  // namespace charatest
