#include "match/stage_set.h"

void StageSet::Destroy() {}
