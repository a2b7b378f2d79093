#include "chara/kakutou_chara.h"

KakutouChara::KakutouChara() { mayAttack = 1; }
