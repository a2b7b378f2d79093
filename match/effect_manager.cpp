#include "match/effect_manager.h"
