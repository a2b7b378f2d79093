// The fighting behaviour base, the parent of the thirty characters' fight
// classes.  Only its construction so far: it keeps the root's bodies of
// every slot until its own handlers, command checks and tunings are built.
#pragma once

#include "chara/chara_behaviour.h"

class KakutouChara : public CharaBehaviour {
public:
    // Every field cleared but mayAttack, which is 1.
    KakutouChara();
};
