#include "chara/race_cpu_data.h"

void RaceCPUDataSet::Destroy() {}
