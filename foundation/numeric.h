// The game's conversions of floating-point values to integers (hm::Trunc,
// hm::TruncTo): the platform layer's own, which its mixer converts with too.
#pragma once

#include "platform/core/numeric.h"
